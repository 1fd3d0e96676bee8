// The breakpoint markers of the trigger programs: the breakpoint types whose marks a program's
// conditions test, and the marks its address declarations place.
#pragma once
#include <cstdint>
#include <vector>

#include "trigger/lang.h"

// AlphaBreak, BetaBreak, CharlyBreak, DeltaBreak, EchoBreak, ReadBreak, SpotBreak, WriteBreak.
extern const char* const TRIG_MarkerNames[8];
extern const std::uint32_t TRIG_MarkerTypes[8];

// Replaces the marks of every declared marker type by the declarations' ranges and plans the
// breakpoints without recompiling the trigger program.
void TRIG_PlaceMarks(const std::vector<TrigDecl>& decls, const TrigLanguage& language);
