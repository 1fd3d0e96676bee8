// The general device ("::"): its descriptor and hooks, the os commands, QUIT, ABORT, the zero point.
#include "core/general.h"
#include "core/general_version.h"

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
#include "core/cmdend.h"
#include "core/module.h"
#include "core/services.h"
#include "core/store.h"

namespace {

struct GeneralState {
    std::int64_t zero = 0;
    void (*zeroChanged)() = nullptr;
    std::string quitScript;
    bool quitScriptRan = false;
    std::string restartScript;
    bool holdDirectory = false;
    bool warnStop = false;
    const CommandEntry* table = nullptr;   // installed by the composition root
};
GeneralState g_gen;

int SelectGeneral(CommandValue) { return CBF_RunModuleCommand(HOST_GeneralDevice()); }

void GeneralStartupDone() { HOST_SetDisplayInterval(100); }

// Script files still open (a halted script's WRITE output) are flushed and closed with the logs.
void GeneralExit() {
    COM_CloseLog();
    HOST_Display().closeScreenLog();
    HOST_Script().closeAllFiles();
}

void FormatStateLine(char* buffer, int size) { std::snprintf(buffer, static_cast<std::size_t>(size), "zq7"); }

int StateLineKey(int) { return 0; }

int GeneralEventHook(int code) {
    if (code > 0) return 0;
    if (code == -4) GEN_AddVersionLines();
    // QUIT and ABORT: changed editor texts are asked for first (the exit may be abandoned).
    if (code == 0 || code == -1) HOST_Display().querySaveOnExit(code == -1);
    return 1;
}

const CommandEntry kReturnCodePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "  <ret>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The optional return code and nothing behind it; false in check mode.
bool ReadReturnCode(int* code) {
    std::uint32_t type = CBF_ReadNumberArg(kReturnCodePrompt);
    *code = type == PAR_BIT_EMPTY ? 0 : static_cast<int>(CBF_Result().value.i);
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

const CommandEntry* COM_OsCommandTable() { return kOsTable; }

const CommandEntry* CBF_GeneralCommandTable() { return g_gen.table; }
void CBF_SetGeneralCommandTable(const CommandEntry* table) {
    g_gen.table = table;
    g_general.commandTable = table;
}
void GEN_SetGeneralFunctionTable(const void* table) { g_general.functionTable = table; }

ModuleDescriptor* GEN_GeneralDescriptor() {
    g_general.commandTable = g_gen.table;
    return &g_general;
}

void COM_PrintResult(const char* text) {
    HOST_Display().showMessageText(text);
    if (CBF_StringExecution() == 0) HOST_Display().areaPrint(text);
}

void HOST_ExitWithHooks(int) {
    HOST_BroadcastExit();
    // The front end's quit path shuts every started driver down from the highest slot and ends
    // the process with 0; the return code does not reach the exit code.
    HOST_ExitProgram();
}

void HOST_QuitProgram(int code) {
    if (!HOST_Script().running()) g_gen.quitScriptRan = false;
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
    // The display gets the last picture: a script that ends with QUIT has had no command end
    // that drew the windows it opened, and commands that came while more input waited had their
    // changed windows put off to an idle pass that never came.
    HOST_Display().refreshWindows(1);
    HOST_Display().updateScreen();
    HOST_BroadcastEvent(0);
    HOST_ExitWithHooks(code);
}

void HOST_AbortProgram(int) {
    HOST_BroadcastEvent(-1);
    HOST_Display().saveWindowPlacements();
    HOST_ExitProgram();
}

void COM_SetQuitScript(const char* name) {
    g_gen.quitScript = name ? name : "";
    g_gen.quitScriptRan = false;
}
const char* COM_QuitScript() { return g_gen.quitScript.c_str(); }
bool COM_QuitScriptHasRun() { return g_gen.quitScriptRan; }
void COM_SetRestartScript(const char* name) { g_gen.restartScript = name ? name : ""; }
const char* COM_RestartScript() { return g_gen.restartScript.c_str(); }
void COM_SetHoldDirectory(bool on) { g_gen.holdDirectory = on; }
bool COM_HoldDirectory() { return g_gen.holdDirectory; }
void COM_SetWarnStop(bool on) { g_gen.warnStop = on; }
bool COM_WarnStop() { return g_gen.warnStop; }

std::int64_t COM_ZeroPoint() { return g_gen.zero; }
void COM_AddToZeroPoint(std::int64_t delta) {
    g_gen.zero += delta;
    if (g_gen.zeroChanged) g_gen.zeroChanged();
}
void COM_SetZeroChangedHook(void (*hook)()) { g_gen.zeroChanged = hook; }

void GEN_ResetGeneral() {
    const CommandEntry* table = g_gen.table;
    g_gen = GeneralState{};
    g_gen.table = table;
    COM_ClearVersionLines();
    COM_ClearSearchPath();
}
