// The load tests' fixture: the debugger over the host-memory back end, a fresh temporary folder
// for the files of a test, and commands run as typed.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/module.h"
#include "debug/debug_fixture.h"
#include "load/load.h"
#include "sym/sym.h"
#include "win/msgline.h"

class LoadFixture : public DebugFixture {
protected:
    std::string dir;

    void SetUp() override {
        DebugFixture::SetUp();
        LINK_InitLinkState();
        EMU_State().systemState = 11;
        SYM_Reset();
        LOAD_ResetForTests();
        char pattern[] = "/tmp/zq7loadXXXXXX";
        dir = mkdtemp(pattern);
        static bool numbered = false;
        if (!numbered) {
            CBF_ResetInterpreter();
            CBF_ResetArgumentStacks();
            HOST_ResetModules();
            HOST_NumberDevices();
            numbered = true;
        }
    }
    void TearDown() override {
        LOAD_ResetForTests();
        if (std::system(("rm -rf " + dir).c_str()) != 0) ADD_FAILURE();
        DebugFixture::TearDown();
    }
    // Runs a command of the debugger; "" when it completed, else the key raised.
    std::string Run(const std::string& line) {
        HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
        CBF_SelectModule();
        CBF_ResetErrorState();
        WIN_ResetMessageLine();
        if (CBF_ExecuteCommand(line.c_str())) return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }
};
