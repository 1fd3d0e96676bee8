// The trigger-program tests: the debugger up on the simulator, and a compiler runner that answers
// the raised key with its position in the program text.
#pragma once
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../views/list_fixture.h"
#include "core/error.h"
#include "expr/expr.h"
#include "expr/par_diag.h"
#include "trigger/flow.h"
#include "trigger/frontend.h"
#include "trigger/icd.h"
#include "trigger/small.h"
#include "trigger/timing.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"

class TriggerTest : public SimViews {
protected:
    void SetUp() override {
        SimViews::SetUp();
        PAR_SetDiagOption(0);
        FANA_ResetForTests();
        ANAICD_ResetForTests();
        ZBTA_ResetForTests();
        ANA_ResetTriggerFrontEndForTests();
        FANA_State().generation = 6;
    }
    void TearDown() override {
        // The editors' buffers would stand in for the files of the next test.
        EDIT_ResetEditors();
        EDIT_ResetBuffers();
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

// The value of an expression, or the key it raised.
inline std::string Evaluate(const std::string& expression) {
    std::string out;
    CBF_ResetErrorState();
    if (!CBF_RunOverText(expression.c_str(), [](void* p) {
            PAR_Evaluate(PAR_BIT_INTEGER | PAR_BIT_TIME, 0);
            *static_cast<std::string*>(p) = std::to_string(PAR_Result().value.i);
        }, &out))
        return CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "(quiet)";
    return out;
}

// The entries of a four-level image.
inline std::uint64_t SmallEntry(const std::uint8_t* image, int block, int address) {
    std::uint64_t e = 0;
    std::memcpy(&e, image + 8 * (block * SMALL_ENTRIES + address), 8);
    return e;
}
// A compile of a four-level analyzer: "" or the raised key.
template <class F>
std::string SmallRun(F&& compile) {
    CBF_ResetErrorState();
    EDIT_ClearCompileError();
    if (CBF_RunCatching(compile)) return "";
    const char* key = CBF_LastRaisedKey();
    return key ? key : "(quiet)";
}
// Runs fn in the directory of a fresh temporary folder.
struct InTempDir {
    std::string dir, saved;
    InTempDir() {
        char buf[4096];
        saved = getcwd(buf, sizeof buf) ? buf : ".";
        char tmpl[] = "/tmp/zq7trigXXXXXX";
        dir = mkdtemp(tmpl);
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InTempDir() {
        EXPECT_EQ(chdir(saved.c_str()), 0);
        std::filesystem::remove_all(dir);
    }
    std::uintmax_t Size(const char* name) const { return std::filesystem::file_size(dir + "/" + name); }
};
