// The general device ("::"): its descriptor and hooks, its command table, QUIT, ABORT, RADIX, ZERO.
#include "core/general.h"
#include "core/general_version.h"
#include "core/general_windows.h"
#include "win/wincmd.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/history.h"
#include "core/log.h"
#include "core/mainloop.h"
#include "core/module.h"
#include "expr/genfunc.h"
#include "script/vlq.h"
#include "core/standin/window_standin.h"
#include "core/store.h"
#include "expr/expr.h"
#include "win/area.h"
#include "win/display/dlist.h"
#include "win/window.h"

namespace {

struct GeneralState {
    std::int64_t zero = 0;
    void (*zeroChanged)() = nullptr;
    std::string quitScript;
    bool quitScriptRan = false;
};
GeneralState g_gen;

int SelectGeneral(CommandValue) { return CBF_RunModuleCommand(HOST_GeneralDevice()); }

void GeneralStartupDone() { HOST_SetDisplayInterval(100); }

// Script files still open (a halted script's WRITE output) are flushed and closed with the logs.
void GeneralExit() {
    COM_CloseLog();
    VLQ_CloseAllFiles();
}

void FormatStateLine(char* buffer, int size) { std::snprintf(buffer, static_cast<std::size_t>(size), "zq7"); }

int StateLineKey(int) { return 0; }

int GeneralEventHook(int code) {
    if (code > 0) return 0;
    if (code == -4) GEN_AddVersionLines();
    return 1;
}

const CommandEntry kReturnCodePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "  <ret>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The optional return code and nothing behind it; false in check mode.
bool ReadReturnCode(int* code) {
    std::uint32_t type = CBF_ReadNumberArg(kReturnCodePrompt);
    *code = type == PAR_BIT_EMPTY ? 0 : static_cast<int>(PAR_Result().value.i);
    return CBF_EndOfArguments() && CBF_ExecuteMode();
}

int Quit(CommandValue) {
    int code = 0;
    if (!ReadReturnCode(&code)) return 0;
    HOST_QuitProgram(code);
    return 1;
}

int Abort(CommandValue) {
    int code = 0;
    if (!ReadReturnCode(&code)) return 0;
    CBF_EndCommand(1);
    HOST_AbortProgram(code);
}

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
    if (CBF_ExecuteMode()) ShowRadix();
    CBF_PushArgument(kRadixTable);
    if (!CBF_TryKeyword(kRadixTable)) {
        if (*CBF_Cursor()) CBF_RaiseError("##cbf_invkeyw");
        return 1;
    }
    CBF_SetArgumentRecord(CBF_LastKeyword());
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PAR_SetRadixMode(static_cast<std::uint8_t>(CBF_LastKeyword()->value));
    ShowRadix();
    return 1;
}

const CommandEntry kTimePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <time>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int Zero(CommandValue) {
    std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_TIME, kTimePrompt);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (type == PAR_BIT_EMPTY) return COM_OpenZeroWindow() ? 1 : 0;
    g_gen.zero += PAR_Result().value.t.time;
    if (g_gen.zeroChanged) g_gen.zeroChanged();
    WIN_ForceRedraw();
    return 1;
}

int Path(CommandValue) {
    if (CBF_ExecuteMode()) COM_ShowSearchPath();
    bool first = true;
    char dir[FILE_PATH_MAX];
    for (;;) {
        const char* at = CBF_Cursor();
        if (*at == 0 || *at == '\n') break;
        // The directory text as typed: PATH keeps a bad name out silently instead of raising.
        CBF_PushArgument(CBF_DirPrompt);
        int n = CBF_ScanArgumentWord(dir, FILE_PATH_MAX, '"');
        CBF_SkipBlanks();
        CBF_SetArgumentRecord(CBF_DirPrompt);
        if (n == 0 && CBF_Cursor() == at) break;
        if (!CBF_ExecuteMode()) continue;
        bool keep = first && !std::strcmp(dir, "+");
        if (first && !keep) COM_ClearSearchPath();
        first = false;
        if (!keep && dir[0]) COM_AddSearchPath(dir);
    }
    if (!CBF_ExecuteMode()) return 0;
    COM_ShowSearchPath();
    return 1;
}

const CommandEntry kOsTable[] = {
    {CMD_COMMAND, "PATH", nullptr, "  PATH   ", 0, Path, ":path"},
    {CMD_COMMAND, "ABORT", nullptr, "  ABORT  ", 0, Abort, ":abort"},
    {CMD_COMMAND, "QUIT", nullptr, "  QUIT   ", 0, Quit, ":quit"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

ModuleDescriptor g_general = {
    0, 0, 0, 0, "::", "::", ":", "", "", "   ::    ",
    nullptr, FormatStateLine, "_logo", StateLineKey,
    nullptr, nullptr, GeneralStartupDone, GeneralExit, GeneralEventHook,
    SelectGeneral, nullptr, nullptr, 0, "Operation System",
};

}  // namespace

const CommandEntry* CBF_GeneralCommandTable() {
    static const CommandEntry table[] = {
        {CMD_INCLUDE, nullptr, nullptr, " devices ", CBF_TableValue(HOST_DevicesTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "   os    ", CBF_TableValue(kOsTable), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, " windows ", CBF_TableValue(WIN_WindowCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "velquist ", CBF_TableValue(VLQ_CommandTable()), nullptr, nullptr},
        {CMD_GROUP, "HIST", "HISTORY", " HISTory ", CBF_TableValue(COM_HistoryGroupTable()), COM_HistoryGroup, ":hist"},
        {CMD_GROUP, "LOG", nullptr, "   LOG   ", CBF_TableValue(COM_LogGroupTable()), COM_LogGroup, ":log"},
        {CMD_GROUP, "AREA", nullptr, "  AREA   ", CBF_TableValue(COM_AreaGroupTable()), COM_AreaGroup, ":area"},
        {CMD_COMMAND, "STO", "STORE", "  STOre  ", 0, COM_StoreCommand, ":sto"},
        {CMD_COMMAND, "ASTO", "AUTOSTORE", "AutoSTOre", 1, COM_StoreCommand, ":asto"},
        {CMD_COMMAND, "CSTO", "CLIPSTORE", "ClipSTOre", 2, COM_StoreCommand, ":csto"},
        {CMD_COMMAND, "ZERO", nullptr, "  ZERO   ", 0, Zero, ":zero"},
        {CMD_COMMAND, "CLOCK", nullptr, "  CLOCK  ", 0, COM_ClockCommand, ":clock"},
        {CMD_COMMAND, "RADIX", nullptr, "  RADIX  ", 0, Radix, ":radix"},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return table;
}

ModuleDescriptor* GEN_GeneralDescriptor() {
    g_general.commandTable = CBF_GeneralCommandTable();
    g_general.functionTable = PAR_GeneralFunctions();
    return &g_general;
}

void COM_PrintResult(const char* text) {
    WIN_ShowMessageText(text);
    if (CBF_StringExecution() == 0) AREA_Print(text);
}

void HOST_ExitWithHooks(int) {
    HOST_BroadcastExit();
    // The front end's quit path shuts every started driver down from the highest slot and ends
    // the process with 0; the return code does not reach the exit code.
    HOST_ExitProgram();
}

void HOST_QuitProgram(int code) {
    if (!VLQ_ScriptRunning()) g_gen.quitScriptRan = false;
    COM_WriteArmedAutoStore();
    if (!g_gen.quitScript.empty() && !g_gen.quitScriptRan) {
        char name[FILE_PATH_MAX];
        std::snprintf(name, sizeof name, "%s", g_gen.quitScript.c_str());
        if (FileObject* f = COM_OpenOnSearchPath(name, 0)) {
            FILE_Close(f);
            g_gen.quitScriptRan = true;
            std::string command = std::string("do ") + name;
            CBF_ExecuteCommand(command.c_str());
            return;
        }
    }
    HOST_BroadcastEvent(0);
    HOST_ExitWithHooks(code);
}

void HOST_AbortProgram(int) {
    HOST_BroadcastEvent(-1);
    WIN_QueryWindowPlacements();
    WIN_SortWindowList();
    HOST_ExitProgram();
}

void COM_SetQuitScript(const char* name) {
    g_gen.quitScript = name ? name : "";
    g_gen.quitScriptRan = false;
}
const char* COM_QuitScript() { return g_gen.quitScript.c_str(); }
bool COM_QuitScriptHasRun() { return g_gen.quitScriptRan; }

std::int64_t COM_ZeroPoint() { return g_gen.zero; }
void COM_SetZeroChangedHook(void (*hook)()) { g_gen.zeroChanged = hook; }

void GEN_ResetGeneral() {
    g_gen = GeneralState{};
    COM_SetCounterTimeBase(false, 0);
    COM_ClearVersionLines();
    COM_ClearSearchPath();
}
