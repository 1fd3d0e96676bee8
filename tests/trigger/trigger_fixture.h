// The trigger-program tests: the debugger up on the simulator, and a compiler runner that answers
// the raised key with its position in the program text.
#pragma once
#include <string>

#include "../views/list_fixture.h"
#include "core/error.h"
#include "expr/expr.h"
#include "expr/par_diag.h"
#include "trigger/flow.h"
#include "trigger/frontend.h"
#include "win/compile_entry.h"

class TriggerTest : public SimViews {
protected:
    void SetUp() override {
        SimViews::SetUp();
        PAR_SetDiagOption(0);
        FANA_ResetForTests();
        ANA_ResetTriggerFrontEndForTests();
        FANA_State().generation = 6;
    }
    void TearDown() override {
        PAR_SetDiagOption(0);
        PAR_SetRadixMode(16);
        SimViews::TearDown();
    }
    // "" after a good compile, else the key; `column` and `line` where the editor marks it.
    static std::string Flow(const std::string& text, int* line = nullptr, int* column = nullptr) {
        CBF_ResetErrorState();
        EDIT_ClearCompileError();
        const bool ok = CBF_RunCatching([&] { FANA_CompileText(text.c_str(), false); }) != 0;
        if (line) *line = EDIT_LastCompileError().line;
        if (column) *column = EDIT_LastCompileError().column;
        if (ok) return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }
public:
    static std::uint32_t Word(int block, std::uint32_t address) {
        return FANA_State().ram.at(static_cast<std::size_t>(block) * FANA_BLOCK_WORDS + address);
    }
protected:
    static std::uint32_t Blocks() { return static_cast<std::uint32_t>(FANA_State().ram.size() / FANA_BLOCK_WORDS); }
    static bool HasWarning(const std::string& key) {
        for (const auto& w : FANA_Warnings())
            if (w.key == key) return true;
        return false;
    }
};
