// Cross-instance tracking (Analyzer.XTrack): while it is on, a change of the zero time goes to the
// other program instance named through InterCom, so that its trace windows measure from the same
// moment.
#pragma once
#include "core/cmd.h"

// XTrack [<name>]: with a name, tracking on towards that instance ("#win_icnnf" when no InterCom
// name resolves, tracking then as it was); without one, tracking off.
int ANA_XTrackCommand(CommandValue);
// Tracking off and its target forgotten (the Analyzer's reset).
void ANA_ResetXTrack();
