// The load tests' fixture: the debugger over the host-memory back end, a fresh temporary folder
// for the files of a test, and commands run as typed.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
        SYM_Reset();   // closes the source caches, so that their temporary files go
        if (std::system(("rm -rf " + dir).c_str()) != 0) ADD_FAILURE();
        DebugFixture::TearDown();
    }
    static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A file of the cross compiler's fixtures (the demo of each class, the types object and what
    // the fixture writers made of them).
    static std::string CrossFixture(const std::string& name) {
#ifdef ZQ7_COFFFIX_DIR
        return std::string(ZQ7_COFFFIX_DIR) + "/" + name;
#else
        return name;
#endif
    }
    // Host memory of the back end: read, and filled with 0xEE before a load.
    std::vector<std::uint8_t> Memory(std::uint32_t address, std::uint32_t n) {
        LinkMessage* m = LINK_ReadHostMemory(address, 0, n, 1);
        return std::vector<std::uint8_t>(m->data(), m->data() + n);
    }
    void Fill(std::uint32_t address, std::uint32_t n) {
        const std::vector<std::uint8_t> b(n, 0xEE);
        LINK_WriteHostMemory(address, 0, n, 1, b.data());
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
