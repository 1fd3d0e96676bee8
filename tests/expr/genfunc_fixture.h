// Set-up of the general-function tests: the expression fixture with the general function table
// installed and its state cleared.
#pragma once

#include "expr/genfunc.h"
#include "expr/genfunc_neighbours.h"
#include "expr_fixture.h"

#include <cstring>

#define GENF_RUN(cases) RunCases(cases, sizeof(cases) / sizeof(cases[0]))

class GenFuncTest : public ExprTest {
protected:
    void SetUp() override {
        ExprTest::SetUp();
        PAR_InstallGeneralFunctions();
        PAR_ResetGeneralFunctions();
    }
    void TearDown() override {
        PAR_ResetGeneralFunctions();
        PAR_SetGeneralFunctionTable(nullptr);
    }

    // Calls a general function's handler directly with text arguments, as the parser does, and
    // returns its String result; for states in which the parser itself stops early.
    std::string CallText(const char* name, const char* argument = nullptr) {
        const FunctionEntry* e = nullptr;
        EXPECT_EQ(PAR_Find_Function(name, &e), 0) << name;
        if (!e) return "<none>";
        alignas(8) static char area[PAR_VALUE_SIZE], copy[PAR_VALUE_SIZE];
        std::snprintf(copy, sizeof copy, "%s", argument ? argument : "");
        void* args[5] = {copy};
        std::memset(area, 'x', sizeof area);
        area[sizeof area - 1] = 0;
        e->handler(area, args);
        return area;
    }

    // The text of a String result, or a marker that shows what came instead.
    std::string Str(const std::string& text) {
        std::string got = Outcome(text);
        return got.rfind("Str:", 0) == 0 ? got.substr(4) : "<" + got + ">";
    }
};
