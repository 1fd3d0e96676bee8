// The screen benchmarks' debugger session: command lines run on the debugger device, the
// refresh and screen update after them, and the simulator brought up for SYStem.CPU H8S2377.
#pragma once
#include <benchmark/benchmark.h>

#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "counting_screen.h"
#include "debug/device.h"
#include "link/options.h"
#include "win/refresh.h"

inline bool BENCH_Run(const std::string& line) {
    HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
    CBF_SelectModule();
    CBF_ResetErrorState();
    return CBF_ExecuteCommand(line.c_str()) != 0;
}

inline void BENCH_Refresh() {
    WIN_CommitRefreshBits();
    WIN_RefreshAllWindows();
    WIN_UpdateGuiScreen();
}

// A counting screen (160 x 60 unless given) and the simulator up; false (the case skipped) when it
// is not.
inline bool BENCH_StartSimulator(benchmark::State& state, int columns = 160, int lines = 60) {
    BENCH_CountingScreen(columns, lines);
    CBF_ResetInterpreter();
    CBF_ResetArgumentStacks();
    HOST_ResetModules();
    HOST_NumberDevices();
    if (LINK_ParseLinkOptions("SIM") != 1) {
        state.SkipWithError("no simulator link");
        return false;
    }
    EMU_AttachHost(1);
    if (!BENCH_Run("SYStem.CPU H8S2377") || !BENCH_Run("SYStem.Up")) {
        const char* key = CBF_LastRaisedKey();
        state.SkipWithError(("the simulator did not come up: " + std::string(key ? key : "")).c_str());
        return false;
    }
    return true;
}
