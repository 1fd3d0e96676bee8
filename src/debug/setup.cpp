#include "debug/setup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/address.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "script/vlq.h"
#include "win/msgline.h"
#include "win/setup.h"

namespace {

SetupSettings g_setup;

const char* OnOff(int on) { return on ? "ON" : "OFF"; }

void ShowSwitch(const char* text, int on) { WIN_PrintStatus((std::string(text) + OnOff(on)).c_str()); }

int StepBreakCommand(CommandValue) {
    ShowSwitch("step before go on breakpoint ", g_setup.stepBreak);
    CBF_ReadLastOnOff(&g_setup.stepBreak);
    ShowSwitch("step before go on breakpoint ", g_setup.stepBreak);
    return 1;
}

int StepByStepCommand(CommandValue) {
    ShowSwitch("stepping HLL lines by steps ", g_setup.stepByStep);
    CBF_ReadLastOnOff(&g_setup.stepByStep);
    ShowSwitch("stepping HLL lines by steps ", g_setup.stepByStep);
    return 1;
}

void ShowMasks() {
    const SystemSettings& s = EMU_Settings();
    WIN_PrintStatus((std::string("software interrupt mask ASM:") + OnOff(s.imaskAsm) + " HLL:" + OnOff(s.imaskHll)).c_str());
}

int ImaskCommand(CommandValue which) {
    ShowMasks();
    SystemSettings& s = EMU_Settings();
    CBF_ReadLastOnOff(which ? &s.imaskHll : &s.imaskAsm);
    ShowMasks();
    return 1;
}

// An optional number checked against lower..upper; false when absent.
bool ReadBounded(const CommandEntry* prompt, std::int64_t lower, std::int64_t upper, std::int32_t* out) {
    char buffer[8] = {};
    if (CBF_ReadOptionalNumber(prompt, buffer) == PAR_BIT_EMPTY) return false;
    std::int64_t v = PAR_Result().value.i;
    if (v < lower) CBF_RaiseError("##cbf_valtoosmall");
    if (v > upper) CBF_RaiseError("##cbf_valtoolarge");
    *out = static_cast<std::int32_t>(v);
    return true;
}

const CommandEntry kFactorPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<factor> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kFetchPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <fetch> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kAlignPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <align> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int TimeoutCommand(CommandValue) {
    std::int32_t v = g_setup.timeoutFactor;
    bool given = ReadBounded(kFactorPrompt, 1, 15, &v);
    CBF_EndOfArguments();
    if (given) g_setup.timeoutFactor = v;
    return 1;
}

void ShowPrefetch() {
    char text[80];
    std::snprintf(text, sizeof text, "Prefetch: %d. Alignment: %d.", g_setup.prefetch, g_setup.alignment);
    WIN_PrintStatus(text);
}

int PrefetchCommand(CommandValue) {
    ShowPrefetch();
    std::int32_t fetch = g_setup.prefetch, align = g_setup.alignment;
    ReadBounded(kFetchPrompt, INT32_MIN, INT32_MAX, &fetch);
    ReadBounded(kAlignPrompt, 1, 32, &align);
    CBF_EndOfArguments();
    g_setup.prefetch = fetch;
    g_setup.alignment = align;
    ShowPrefetch();
    return 1;
}

int ListClickCommand(CommandValue) {
    EMU_ParseArg(PAR_BIT_STRING);
    std::string text = PAR_Result().value.s;
    if (text.size() >= 30) CBF_RaiseError("##cbf_serror");
    CBF_EndOfArguments();
    g_setup.listClick = text;
    return 1;
}

int EmuPathCommand(CommandValue) {
    std::vector<std::string> texts;
    while (texts.size() < 10) {
        if (EMU_ParseArg(PAR_BIT_STRING | PAR_BIT_EMPTY) == PAR_BIT_EMPTY) break;
        std::string text = PAR_Result().value.s;
        if (text.size() >= 80) CBF_RaiseError("##cbf_valtoolarge");
        if (text.empty()) break;
        texts.push_back(text);
    }
    CBF_EndOfArguments();
    g_setup.emulatePath = texts;
    return 1;
}

// SETUP.DIS and SETUP.StepTrace belong to the disassembly service: without it they only check
// their arguments.
int NoDisassemblySetup(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}

// The entries whose units come later accept their line and change nothing.
int LaterSetup(CommandValue) {
    while (*CBF_Cursor() && *CBF_Cursor() != '\n') CBF_SetCursor(CBF_Cursor() + 1);
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kSetupTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "DUMP", nullptr, "  DUMP   ", 0, LaterSetup, "emu:setup.dump"},
    {S, "DIS", nullptr, "   DIS   ", 0, NoDisassemblySetup, "emu:setup.dis"},
    {S, "V", "VAR", "   Var   ", 0, LaterSetup, "emu:setup.v"},
    {S, "VP", "VARPTR", " VarPtr  ", 0, LaterSetup, "emu:setup.vp"},
    {S, "VC", "VARCALL", " VarCall ", 0, LaterSetup, "emu:setup.vc"},
    {S, "Y", "SYMBOL", " sYmbol  ", 0, LaterSetup, "emu:setup.y"},
    {S, "ALIST", nullptr, "  ALIST  ", 0, LaterSetup, "emu:setup.alist"},
    {S, "ST", "STEPTRACE", "StepTrace", 0, NoDisassemblySetup, "emu:setup.steptrace"},
    {S, "SB", "STEPBREAK", "StepBreak", 0, StepBreakCommand, "emu:setup.stepbre"},
    {S, "SBS", "STEPBYSTEP", "StepByStep", 0, StepByStepCommand, "emu:setup.sbs"},
    {S, "IMASKASM", nullptr, "IMASKASM ", 0, ImaskCommand, "emu:setup.imaskas"},
    {S, "IMASKHLL", nullptr, "IMASKHLL ", 1, ImaskCommand, "emu:setup.imaskhl"},
    {S, "EMUPATH", nullptr, " EMUPATH ", 0, EmuPathCommand, "emu:setup.emupath"},
    {S, "PF", "PREFETCH", " PreFetch", 0, PrefetchCommand, "emu:setup.prefetc"},
    {S, "TIMEOUT", nullptr, " TIMEOUT ", 0, TimeoutCommand, "emu:setup.timeout"},
    {S, "LISTCLICK", nullptr, "LISTCLICK", 0, ListClickCommand, "emu:setup.listcli"},
    // The general SETUP commands (QUITDO, BAKfile, TabSize ...) behind the debugger's prompt too.
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", CBF_TableValue(SETUP_GroupTable()), nullptr, ":setup"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

void EMU_SetSetupCommand(const char* keyword, CommandHandler handler) {
    for (CommandEntry* e = kSetupTable; e->flags; ++e)
        if (e->keyword && std::strcmp(e->keyword, keyword) == 0) e->handler = handler ? handler : LaterSetup;
}

namespace {

CommandEntry kOnTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "SYSUP", nullptr, "  SYSUP  ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "SYSDOWN", nullptr, " SYSDOWN ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "TRIGGER", nullptr, " TRIGGER ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "PBREAK", nullptr, " PBREAK  ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "RESET", nullptr, "  RESET  ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "POWERUP", nullptr, " POWERUP ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kPbreakAt[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "PBREAKAT", nullptr, "PBREAKAT ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kPcPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "  <pc>   ", 0, nullptr, nullptr},
                                  {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

}  // namespace

SetupSettings& EMU_Setup() { return g_setup; }
int EMU_SetupStepBreak() { return g_setup.stepBreak; }

int EMU_SetupGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kSetupTable)); }

int EMU_OnCommand(std::intptr_t) {
    if (CBF_TryKeyword(kPbreakAt)) {
        std::string name = "PBREAKAT";
        char buffer[8] = {};
        if (CBF_ReadOptionalNumber(kPcPrompt, buffer) != PAR_BIT_EMPTY) {
            char text[32];
            std::snprintf(text, sizeof text, "PBREAKAT 0x%llX", static_cast<unsigned long long>(PAR_Result().value.u));
            name = text;
        }
        return VLQ_OnKeywordEvent(name.c_str());
    }
    return VLQ_ReadOnKeyword(kOnTable);
}

void EMU_SignalSysUpEvent() { VLQ_TriggerEvent("SYSUP"); }
void EMU_SignalSysDownEvent() { VLQ_TriggerEvent("SYSDOWN"); }
void EMU_SignalPowerUpEvent() { VLQ_TriggerEvent("POWERUP"); }
void EMU_SignalResetEvent() { VLQ_TriggerEvent("RESET"); }
void EMU_SignalTriggerEvent() { VLQ_TriggerEvent("TRIGGER"); }
void EMU_SignalABreakEvent() { VLQ_TriggerEvent("ABREAK"); }

void EMU_ResetSetupForTests() { g_setup = SetupSettings{}; }
