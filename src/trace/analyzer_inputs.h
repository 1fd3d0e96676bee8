// The Analyzer's input lines: their threshold (a voltage, or following the target's VCC or its
// CLOCK) and their termination, which Analyzer.THreshold and Analyzer.TERMination set and the
// state window shows. No trace hardware of this system takes them: they are kept and shown only.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "core/softfloat.h"

enum : std::uint8_t { ANA_THRESHOLD_FIXED = 0, ANA_THRESHOLD_VCC = 1, ANA_THRESHOLD_CLOCK = 2 };

struct AnalyzerInputs {
    std::uint8_t thresholdMode = ANA_THRESHOLD_VCC;
    bool thresholdSet = false;   // the voltage is unset while the mode follows VCC or CLOCK
    SoftFloat threshold = FLOAT_ZERO;
    std::uint8_t termination = 1;
};
AnalyzerInputs& ANA_Inputs();
// The defaults: threshold unset following VCC, termination on.
void ANA_ResetInputs();

// THreshold [VCC|CLOCK|<voltage>]: none unsets the voltage and follows VCC; only a floating-point
// voltage sets one.
int ANA_ThresholdCommand(CommandValue);
// TERMination [ON|OFF]: none toggles.
int ANA_TerminationCommand(CommandValue);
// A.THRESHOLD(): the threshold voltage (0 while unset).
void ANA_FnThreshold(void* result, void* const* args);
