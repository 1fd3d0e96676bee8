// Shared set-up of the expression tests: a clean parser on the debugger device (H8 descriptor)
// in Hex radix mode, and helpers that evaluate a text or catch the raised key and its column.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/error.h"
#include "expr/expr.h"
#include "expr/par_host.h"
#include "support/symbol_table.h"

// A compact text of a completed result, so that cases can be tables of strings.
inline std::string Render(const ExprValue& r) {
    char buf[64];
    auto hex = [&](std::uint64_t v) {
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
        return std::string(buf);
    };
    auto addr = [&](const ParAddress& a) { return hex(a.access) + ":" + hex(a.address); };
    switch (r.type) {
        case PAR_BIT_BOOLEAN: return r.value.u ? "B:1" : "B:0";
        case PAR_BIT_BINARY: return "Bin:" + hex(r.value.u);
        case PAR_BIT_HEX: return "Hex:" + hex(r.value.u);
        case PAR_BIT_INTEGER: return "Int:" + std::to_string(r.value.i);
        case PAR_BIT_ASCII: return "Asc:" + hex(r.value.u);
        case PAR_BIT_FLOAT: {
            char f[80];
            int n = FLOAT_FormatDefault(f, r.value.f);
            return "Float:" + std::string(f, static_cast<std::size_t>(n));
        }
        case PAR_BIT_STRING: return "Str:" + std::string(r.value.s);
        case PAR_BIT_RANGE: {
            std::string out = "R:";
            for (std::uint32_t i = 0; i < r.value.r.elnumber; i += 2) {
                if (i) out += ',';
                out += hex(r.value.r.elemente[i]) + "-" + hex(r.value.r.elemente[i + 1]);
            }
            return out;
        }
        case PAR_BIT_ADDRESS: return "A" + std::to_string(r.value.adr.type) + ":" + addr(r.value.adr);
        case PAR_BIT_ADDRRANGE: {
            std::string out = "AR:";
            for (std::uint32_t i = 0; i < r.value.adrr.elnumber; i += 2) {
                if (i) out += ',';
                out += addr(r.value.adrr.elemente[i]) + "-" + hex(r.value.adrr.elemente[i + 1].address);
            }
            return out;
        }
        case PAR_BIT_TIME: return "T:" + std::to_string(r.value.t.time);
        case PAR_BIT_TIMERANGE: return "TR:" + std::to_string(r.value.tr.start) + "-" + std::to_string(r.value.tr.end);
        case PAR_BIT_BITMASK: return "M:" + hex(r.value.bitmask.value_bits) + "/" + hex(r.value.bitmask.mask_bits);
        case PAR_BIT_EMPTY: return r.value.adr.access ? "Empty:" + hex(r.value.adr.access) : "Empty";
        case PAR_BIT_ERROR: return std::string("Error:") + r.value.error.search_item;
        default: return "type " + hex(r.type);
    }
}

// One evaluation case: the text and either the rendered result or "##key@column".
struct EvalCase {
    const char* text;
    const char* expect;
};

struct Raised {
    bool raised = false;
    std::string key;  // empty for a silent unwind
    long column = -1;
};

class ExprTest : public ::testing::Test {
protected:
    void SetUp() override {
        PAR_Reset();
        PAR_HostReset();
        TEST_ClearSymbols();
        TEST_SetExtraFunctions(nullptr);
        PAR_SetGeneralFunctionTable(nullptr);
        PAR_SetDeviceFunctionTable(TEST_DebuggerFunctionTable());
        PAR_SetRadixMode(16);
        CBF_ClearFailed();
    }

    // Evaluating pass alone; the result record afterwards.
    const ExprValue& Interpret(const std::string& text, std::uint32_t switches = 0) {
        text_ = text;
        PAR_Interpret(text_.c_str(), switches);
        return PAR_Result();
    }

    // PAR_Interpret (or the syntax-check pass) expected to raise.
    Raised InterpretRaise(const std::string& text, std::uint32_t switches = 0, bool syntax = false) {
        text_ = text;
        Raised r;
        int ok = CBF_RunCatching([&] {
            if (syntax) PAR_Syntaxcheck(text_.c_str(), switches);
            else PAR_Interpret(text_.c_str(), switches);
        });
        if (!ok) Fill(r);
        return r;
    }

    // PAR_Evaluate at a cursor on text; returns the result-type bit, or the raise.
    Raised Evaluate(const std::string& text, std::uint32_t mask, std::uint32_t switches,
                    std::uint32_t* type = nullptr) {
        text_ = text;
        PAR_HostSetCursor(text_.c_str());
        Raised r;
        std::uint32_t t = 0;
        int ok = CBF_RunCatching([&] { t = PAR_Evaluate(mask, switches); });
        if (!ok) Fill(r);
        if (type) *type = t;
        return r;
    }

    // Interprets text in execute mode; renders the result or "key@column" of the raise.
    std::string Outcome(const std::string& text, std::uint32_t switches = 0) {
        Raised r = InterpretRaise(text, switches);
        if (r.raised) return r.key + "@" + std::to_string(r.column);
        return Render(PAR_Result());
    }

    void RunCases(const EvalCase* cases, std::size_t n, int radix = 16) {
        PAR_SetRadixMode(static_cast<std::uint8_t>(radix));
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].text);
            std::string got = Outcome(cases[i].text);
            std::string want = cases[i].expect;
            if (want.find('@') == std::string::npos && got.find('@') != std::string::npos)
                got = got.substr(0, got.find('@'));  // a key expected without a column
            if (want.rfind("##", 0) == 0 && want.find('@') == std::string::npos)
                got = got.substr(0, got.find('@'));
            EXPECT_EQ(got, want);
        }
    }

    long CursorColumn() const { return PAR_HostCursor() - text_.c_str(); }
    const char* Text() const { return text_.c_str(); }

    std::string text_;

private:
    void Fill(Raised& r) {
        r.raised = true;
        const char* key = CBF_Failed() ? CBF_LastRaisedKey() : nullptr;
        r.key = key ? key : "";
        const char* pos = PAR_HostErrorPosition();
        r.column = pos ? pos - text_.c_str() : -1;
        CBF_ClearFailed();
    }
};
