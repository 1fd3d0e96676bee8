// The probe trace method: the logic probe driven by the debugger as its Trace method Probe, with
// the command group Probe. It is the second user of the probe beside the device "ZB::" and runs
// the same settings, configuration, upload and file routines on settings and recordings of its own
// (ZbUserScope), on the analyzer modules' frame for its states, automatic arming and sources.
//
// A record of its sources: data bytes 0-7 the lanes 0-7; raw words 0-8 the lanes 0-3, the lanes
// 4-7 and, in Mux rate, the multiplexer words that follow; aux bytes 0-3 the stamp and the flag
// byte; status 0 the kind byte 1, status 1 the origin byte (6, 38 in Mux rate; the file's 134,
// 166), status 2 the flag byte; cycle class 111.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "instruments/analyzers/module.h"
#include "trace/source.h"

inline constexpr std::uint32_t PROBE_METHOD_CYCLE_CLASS = 111;
inline constexpr std::uint8_t PROBE_METHOD_KIND_BYTE = 1;
inline constexpr std::uint8_t PROBE_LIVE_INPUTS_ORIGIN = 70;

AmodModule& PROBE_Module();
int PROBE_Group(CommandValue);
int PROBE_RunCommand(const char* keyword);
void PROBE_SelectSources();
int PROBE_Present();

// The debugger's reset sequence (kind 0 no load and no test, 1 quick, 2 full).
void PROBE_Reset(int kind);
int PROBE_Store(CommandValue);
// Locks the method's commands while the device holds the probe (1) and frees them (0).
void PROBE_Lock(int on);
// Current levels of the lanes for the live views; 0 in Mux rate.
int PROBE_ReadLiveInputs(TraceRecord* out);

// Hooks of the debugger around a run and of the trace displays.
void PROBE_AutoArmOnGo();
void PROBE_AutoStopOnBreak();
void PROBE_PollWhileRunning();
void PROBE_StatePolled();
void PROBE_SuspendAutoTest();

void PROBE_ResetForTests();
