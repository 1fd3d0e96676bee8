// The command group "Integrator": the bus integrator as an analyzer-type module, its set-up
// commands, its live and file trace sources, its reset, its STOre item and its DIAG hook.
#pragma once
#include <cstdint>

#include "core/cmd.h"

struct AmodModule;
struct TraceRecord;

// Integrator states.
enum : std::int8_t { INTEG_OFF = 0, INTEG_ARMED = 1, INTEG_STOPPED = 2, INTEG_TRIGGERED = 4, INTEG_DISABLED = 5,
                     INTEG_ABSENT = 6 };
inline constexpr std::uint8_t INTEG_ORIGIN_LIVE = 5, INTEG_ORIGIN_FILE = 133, INTEG_ORIGIN_INPUTS = 69;

AmodModule& INTEG_Module();
int INTEG_Group(CommandValue);
int INTEG_RunCommand(const char* keyword);
// The reset of a reset kind: 0 plain, 1 with the quick self test, 2 with the full one.
void INTEG_Reset(int kind);
int INTEG_StoreSettings(CommandValue);
// A record of the live source by number, and its state operation.
void INTEG_ReadLive(std::int32_t n, TraceRecord* out);
// The current levels of the integrator's lines (the state reply's data bytes and status word), no
// time; 0 when no integrator answers.
int INTEG_ReadLiveInputs(TraceRecord* out);
int INTEG_LiveState(int sliced);
void INTEG_ResetForTests();
