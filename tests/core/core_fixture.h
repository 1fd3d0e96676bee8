// Puts every piece of the runtime core that the interpreter and main-loop tests touch back into
// its start state, so tests do not see each other's devices, messages or queued events.
#pragma once
#include <gtest/gtest.h>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/mainloop.h"
#include "core/memory.h"
#include "core/module.h"
#include "core/standin/remote_standin.h"
#include "core/standin/script_standin.h"
#include "core/standin/services_standin.h"
#include "core/standin/standin_log.h"
#include "core/standin/window_standin.h"

#include <cstdio>

// A device with the prompt "<name>::", a command table and no hooks besides its select hook.
inline ModuleDescriptor MakeTestDevice(const char* name, const CommandEntry* table,
                                       CommandHandler select = HOST_SelectByPrefixValue) {
    ModuleDescriptor d{};
    std::snprintf(d.prompt, sizeof d.prompt, "%s::", name);
    std::snprintf(d.longPrompt, sizeof d.longPrompt, "%s::", name);
    d.helpPrefix = "t:";
    std::snprintf(d.shortName, sizeof d.shortName, "%s", name);
    std::snprintf(d.name, sizeof d.name, "%s", name);
    std::snprintf(d.label, sizeof d.label, "    %-5s", name);
    d.selectHook = select;
    d.commandTable = table;
    return d;
}

inline void ResetCore() {
    CBF_ResetInterpreter();
    CBF_ResetArgumentStacks();
    CBF_ResetErrorState();
    HOST_ResetModules();
    HOST_ResetMainLoop();
    WIN_ResetStandin();
    STANDIN_ResetCalls();
    COM_StandinReset();
    VLQ_StandinReset();
    WIN_StandinRemoteReset();
    MEM_FreeTemp();
    MEM_SetFailAfter(-1);
}

struct CoreTest : ::testing::Test {
    void SetUp() override { ResetCore(); }
    void TearDown() override { ResetCore(); }
};
