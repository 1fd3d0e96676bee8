// The Trace group: the instrument-neutral face of the trace methods, dispatching to the chosen
// method's group; and its method functions.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "core/exprvalue.h"

enum : std::uint8_t { TRACE_METHOD_ANALYZER = 0, TRACE_METHOD_LOGGER = 1, TRACE_METHOD_DORORUR = 2, TRACE_METHOD_ONCHIP = 3,
       TRACE_METHOD_INTEGRATOR = 4, TRACE_METHOD_PROBE = 5 };

std::uint8_t TRACE_Method();
void TRACE_SelectDefaultMethod();
// The Trace method of an instrument module: its METHOD keyword unlocked while the instrument is
// there; the default method again when it goes while chosen.
void TRACE_EnableMethod(std::uint8_t method, bool on);
int TRACE_Group(CommandValue);
CommandEntry* TRACE_CommandTable();
FunctionEntry* TRACE_Functions();
void TRACE_ResetMethodForTests();
