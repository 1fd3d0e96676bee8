// What the generator offers the units that join it: the counter's input line on the module bus,
// its field and STOre line, the analog readings of the profile chart, and the label list of the
// forms' line choices.
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/module.h"
#include "core/store.h"
#include "instruments/stimuli/stimuli.h"

namespace {

constexpr int kType16CounterLines = 8;
constexpr int kMillivolts = 10000;

// The bus owner gives the counter line back.
int ReleaseCounterLine(std::uint32_t) {
    STG().state.counterLine = STG_NO_LINE;
    STG().changed |= 1;
    STG_SendConfig();
    return 1;
}

}  // namespace

int STG_SelectCounterLine(int line) {
    CBF_EndOfArguments();
    if (line >= STG_FIRST_PORT || (STG().kind16 && line >= kType16CounterLines)) CBF_RaiseAtArgument("##cbf_serror");
    if (!CBF_ExecuteMode()) return 1;
    StgState& s = STG().state;
    const std::uint8_t wanted = line < 0 ? STG_NO_LINE : static_cast<std::uint8_t>(line);
    if (wanted != s.counterLine) HOST_ReleaseModuleBus();
    if (line >= 0) {
        s.counterLine = wanted;
        HOST_ClaimModuleBus(ReleaseCounterLine, 1, STG_Lines()[line].label);
    }
    STG().changed |= 1;
    STG_SendConfig();
    return 1;
}

int STG_CounterSelectCommand(CommandValue) { return STG_SelectCounterLine(STG_ReadLineArg(STG_TABLE_ALL)); }

std::string STG_CounterLineLabel() {
    const std::uint8_t line = STG().state.counterLine;
    return line == STG_NO_LINE ? "" : STG_Lines()[line].label;
}

void STG_StoreCounterSelect() {
    const std::uint8_t line = STG().state.counterLine;
    if (line == STG_NO_LINE) return;
    COM_StoreLine((std::string("COUNT.SELECT ") + static_cast<char>('A' + line / 8) + static_cast<char>('0' + line % 8)).c_str());
}

int STG_AnalogMillivolts(std::uint16_t code) {
    const int channel = code & 7;
    const int value = STG_ReadAnalogInput(channel, STG().state.analogModes[static_cast<std::size_t>(channel)]);
    return (value * kMillivolts + STG_VOLT_STEPS / 2) / STG_VOLT_STEPS;
}

int STG_ReadAnalogInputArg() { return STG_ReadLineArg(STG_TABLE_INPUTS); }
