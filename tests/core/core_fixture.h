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
