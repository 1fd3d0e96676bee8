/*
 * Keeps one settings record for the input threshold and termination, changed by two command
 * handlers and read through ANA_Inputs and the threshold function. Each handler reads its
 * arguments into a local value first and stores it, with an update request for the trace lists,
 * only once CBF_ExecuteMode has agreed.
 */
#include "trace/analyzer_inputs.h"

#include <cstring>

#include "core/args.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "trace/list.h"

namespace {

AnalyzerInputs g_inputs;

const CommandEntry kThresholdModes[] = {
    {CMD_SUBCOMMAND, "VCC", nullptr, "   VCC   ", ANA_THRESHOLD_VCC, nullptr, nullptr},
    {CMD_SUBCOMMAND, "CLOCK", nullptr, "  CLOCK  ", ANA_THRESHOLD_CLOCK, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kVoltPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<voltage>", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

}  // namespace

AnalyzerInputs& ANA_Inputs() { return g_inputs; }
void ANA_ResetInputs() { g_inputs = AnalyzerInputs{}; }

int ANA_ThresholdCommand(CommandValue) {
    CBF_SkipBlanks();
    AnalyzerInputs next = g_inputs;
    next.thresholdSet = false;
    next.thresholdMode = ANA_THRESHOLD_VCC;
    if (CBF_TryKeyword(kThresholdModes)) {
        next.thresholdMode = static_cast<std::uint8_t>(CBF_LastKeyword()->value);
    } else if (!CBF_AtArgumentEnd()) {
        const std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_FLOAT | PAR_BITS_INTCLASS, kVoltPrompt);
        // With an integer the copy goes back to the present settings, so the command still
        // completes but changes nothing: 2 leaves the threshold as it was, while 1.5 is stored as
        // a fixed voltage.
        if (type != PAR_BIT_FLOAT) next = g_inputs;   // an integer is no voltage
        else {
            next.thresholdSet = true;
            next.threshold = CBF_Result().value.f;
            next.thresholdMode = ANA_THRESHOLD_FIXED;
        }
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_inputs = next;
    TRACE_MarkListsForUpdate();
    return 1;
}

int ANA_TerminationCommand(CommandValue) {
    // Starts from the present state, because CBF_ReadOnOff toggles it when no argument is given.
    std::uint8_t on = g_inputs.termination;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_inputs.termination = on;
    TRACE_MarkListsForUpdate();
    return 1;
}

void ANA_FnThreshold(void* result, void* const*) {
    const SoftFloat value = g_inputs.thresholdSet ? g_inputs.threshold : FLOAT_ZERO;
    std::memcpy(result, &value, sizeof value);
}
