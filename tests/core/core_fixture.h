// Puts every piece of the runtime core that the interpreter and main-loop tests touch back into
// its start state, so tests do not see each other's devices, messages or queued events.
#pragma once
#include <gtest/gtest.h>

#include "core/argstack.h"
#include "core/reset.h"
#include "core/cmd.h"
#include "core/error.h"
#include "app/mainloop.h"
#include "core/memory.h"
#include "core/module.h"
#include "support/recorder.h"
#include "script/vlq.h"
#include "core/cmdline.h"
#include "core/general.h"
#include "core/history.h"
#include "core/log.h"
#include "support/recorder.h"
#include "core/store.h"
#include "support/recorder.h"
#include "win/window_system.h"

#include <cstdio>
#include <string>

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

// A loaded, halted script whose line 1 is the GOSUB handler of the ON event `event`.
inline void LoadEventHandler(const char* event) {
    static const char text[] = "ENDDO\0";
    VLQ_RunText(text, 2, 6);
    std::string on = std::string("ON ") + event + " GOSUB 1";
    EXPECT_EQ(CBF_ExecuteCommand(on.c_str()), 1);
    VLQ_Halt();
}

// Every module's registered reset, then the test recorders.
inline void ResetCore() {
    HOST_ResetAll();
    TEST_ResetRecorders();
}

struct CoreTest : ::testing::Test {
    void SetUp() override { ResetCore(); }
    void TearDown() override { ResetCore(); }
};
