// The EPROM simulator's eXception group: the polarities of the RESET and NMI lines its modules
// drive (the access layer builds every control byte from them) and five switches that this
// group shows but cannot set.
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/store.h"
#include "debug/exception.h"
#include "instruments/esi/esi.h"
#include "win/form_builder.h"

namespace {

struct Switches {
    std::uint8_t nmiBreak = 0, resDtr = 0, resRts = 0, nmiDtr = 0, nmiRts = 0;
};
Switches g_switches;

int ResetPolCommand(CommandValue) {
    EMU_ReadPolarity(&ESI().modules.resetPol);
    // The modules go down with the reset line asserted under the new polarity.
    if (CBF_ExecuteMode()) ESI_SelectModule(0);
    return 1;
}

int NmiPolCommand(CommandValue) {
    EMU_ReadPolarity(&ESI().modules.nmiPol);
    if (CBF_ExecuteMode() && ESI_Running()) ESI_SendControlLines(1, 0, 0);
    return 1;
}

int SwitchCommand(CommandValue offset) {
    CBF_ReadLastOnOff(reinterpret_cast<std::uint8_t*>(&g_switches) + offset);
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    ESI().modules.resetPol = ESI().modules.nmiPol = 1;
    g_switches = Switches{};
    ESI_SelectModule(0);
    return 1;
}

std::vector<FormField> g_form;
FormField* Form() {
    g_form.clear();
    ModuleState& m = ESI().modules;
    FormBuilder f{g_form};
    EMU_ExceptionLineFields(f, {&m.resetPol, &m.nmiPol, &g_switches.nmiBreak, &g_switches.resDtr, &g_switches.resRts,
                                &g_switches.nmiDtr, &g_switches.nmiRts},
                            true);
    return f.Done();
}

int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) WIN_OpenFormWindow(Form(), "eXception", -1, nullptr);
    return 1;
}

#define SW(field) static_cast<CommandValue>(offsetof(Switches, field))
constexpr std::uint32_t C = CMD_SUBCOMMAND, L = CMD_SUBCOMMAND | CMD_LOCKED;
// The switch entries stay locked: what they should do in the modules is not the simulator's.
const CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "VIEW", "  view   ", 0, ViewCommand, "esi:x."},
    {C, "RESETPOL", "RESPOL", "RESetPOL ", 0, ResetPolCommand, "esi:x.respol"},
    {C, "NMIPOL", nullptr, " NMIPOL  ", 0, NmiPolCommand, "esi:x.nmipol"},
    {L, "NMIBREAK", nullptr, "NMIBREAK ", SW(nmiBreak), SwitchCommand, "esi:x.nmibreak"},
    {L, "RESDTR", nullptr, " RESDTR  ", SW(resDtr), SwitchCommand, "esi:x.resdtr"},
    {L, "RESRTS", nullptr, " RESRTS  ", SW(resRts), SwitchCommand, "esi:x.resrts"},
    {L, "NMIDTR", nullptr, " NMIDTR  ", SW(nmiDtr), SwitchCommand, "esi:x.nmidtr"},
    {L, "NMIRTS", nullptr, " NMIRTS  ", SW(nmiRts), SwitchCommand, "esi:x.nmirts"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "esi:x.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef SW

}  // namespace

int ESI_ExceptionGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kTable)); }

int ESI_StoreException(std::intptr_t) {
    const ModuleState& m = ESI().modules;
    COM_StoreLine("EXCEPTION.RESET");
    COM_StoreLine(m.resetPol ? "EXCEPTION.RESETPOL - " : "EXCEPTION.RESETPOL + ");
    COM_StoreLine(m.nmiPol ? "EXCEPTION.NMIPOL - " : "EXCEPTION.NMIPOL + ");
    COM_StoreOnOff("EXCEPTION.NMIBREAK", g_switches.nmiBreak);
    COM_StoreBlankLine();
    return 1;
}

void ESI_ResetExceptionForTests() { g_switches = Switches{}; }
