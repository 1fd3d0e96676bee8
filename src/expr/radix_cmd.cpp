// RADIX: shows and sets the radix mode of number input.
#include "expr/radix_cmd.h"

#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/general.h"
#include "expr/expr.h"

namespace {

// Parses an optional keyword against one table and passes the value of the matching entry to
// PAR_SetRadixMode as the new mode.
const CommandEntry kRadixTable[] = {
    {CMD_KEYWORD, "H", "HEX", "   Hex   ", 16, nullptr, ":radix"},
    {CMD_KEYWORD, "D", "DECIMAL", " Decimal ", 10, nullptr, ":radix"},
    {CMD_KEYWORD, "C", "CLASSIC", " Classic ", 0, nullptr, ":radix"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void ShowRadix() {
    std::uint8_t mode = PAR_RadixMode();
    COM_PrintResult(mode == 16 ? "radixmode: Hex" : mode == 10 ? "radixmode: Decimal" : "radixmode: Classic");
}

int Radix(CommandValue) {
    // Runs before the keyword is parsed, so setting a mode prints the old one first and the new
    // one after.
    if (CBF_ExecuteMode()) ShowRadix();
    CBF_PushArgument(kRadixTable);
    if (!CBF_TryKeyword(kRadixTable)) {
        if (*CBF_Cursor()) CBF_RaiseError("##cbf_invkeyw");
        return 1;
    }
    CBF_SetArgumentRecord(CBF_LastKeyword());
    CBF_EndOfArguments();
    // When the line is only checked, the keyword is validated but the mode stays unchanged.
    if (!CBF_ExecuteMode()) return 0;
    PAR_SetRadixMode(static_cast<std::uint8_t>(CBF_LastKeyword()->value));
    ShowRadix();
    return 1;
}

}  // namespace

int PAR_RadixCommand(CommandValue value) { return Radix(value); }
