// The command log and the LOG command group.
#include "core/log.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/argstack.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/general.h"
#include "core/cmdend.h"
#include "core/services.h"
#include "core/store_backup.h"

namespace {

struct LogState {
    FileObject* file = nullptr;
    std::string name;
    int suspension = 1;  // logging only at 0
    bool comment = false;
};
LogState g_log;

constexpr std::uint32_t kWriteFlags =
    FILE_RAISE_MASK | FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_TEXT;

int LogType(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // The file viewer shows the log; with no log open its window is empty.
    return HOST_Display().openTextViewer(g_log.file ? g_log.name.c_str() : "") ? 1 : 0;
}

int LogOpen(CommandValue) {
    char name[FILE_PATH_MAX];
    CBF_ReadFileArg(name, 2 | CBF_FILE_DEFAULTNAME);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (g_log.file) CBF_RaiseError("#com_logdef");
    COM_MakeBackupFile(name);
    FileObject* f = FILE_Open(name, kWriteFlags);
    if (!f) CBF_RaiseError(FILE_LastErrorKey());
    g_log.file = f;
    g_log.name = FILE_GetName(f);
    CBF_SuppressLogging(true);
    g_log.suspension = 0;
    HOST_WriteHeaderLine(f);
    FILE_Flush(f);
    return 1;
}

int LogClose(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) COM_CloseLog();
    return 1;
}

int LogOn(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (g_log.file && g_log.suspension > 0) --g_log.suspension;
    COM_LogAsComment();
    return 1;
}

int LogOff(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (g_log.file) ++g_log.suspension;
    return 1;
}

const CommandEntry kLogTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "TYPE", nullptr, "  TYPE   ", 0, LogType, ":log.type"},
    {CMD_SUBCOMMAND, "OPEN", nullptr, "  OPEN   ", 0, LogOpen, ":log.open"},
    {CMD_SUBCOMMAND, "CLOSE", nullptr, "  CLOSE  ", 0, LogClose, ":log.close"},
    {CMD_SUBCOMMAND, "ON", nullptr, "   ON    ", 0, LogOn, ":log.on"},
    {CMD_SUBCOMMAND, "OFF", nullptr, "   OFF   ", 0, LogOff, ":log.off"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void ShowStatus() {
    char text[FILE_PATH_MAX + 64];
    COM_LogStatusText(text);
    COM_PrintResult(text);
}

}  // namespace

void COM_LogCommand(const char* line) {
    bool comment = g_log.comment;
    g_log.comment = false;
    if (!g_log.file || g_log.suspension != 0) return;
    std::string text = std::string(comment ? "//" : "") + " " + line;
    FILE_WriteLine(g_log.file, text.c_str());
    // Each line reaches the file at once: the LOG window reads it from there, and a program that
    // ends without closing the log keeps what it logged.
    FILE_Flush(g_log.file);
}

void COM_LogAsComment() { g_log.comment = true; }
void COM_ResetLogComment() { g_log.comment = false; }

void COM_CloseLog() {
    FileObject* f = g_log.file;
    g_log.file = nullptr;
    g_log.name.clear();
    g_log.suspension = 1;
    if (f) FILE_Close(f);
}

bool COM_LogIsOpen() { return g_log.file != nullptr; }
int COM_LogSuspension() { return g_log.suspension; }
const char* COM_LogFileName() { return g_log.name.c_str(); }

void COM_LogStatusText(char* buffer) {
    if (!g_log.file) {
        std::strcpy(buffer, "log closed.");
        return;
    }
    std::string text = "log to " + g_log.name;
    for (int i = 0; i < g_log.suspension && i < 10; ++i) text += " OFF";
    std::snprintf(buffer, FILE_PATH_MAX + 64, "%s", text.c_str());
}

const CommandEntry* COM_LogGroupTable() { return kLogTable; }

int COM_LogGroup(CommandValue subTable) {
    if (CBF_ExecuteMode()) ShowStatus();
    int result = CBF_DispatchGroup(subTable);
    if (CBF_ExecuteMode()) ShowStatus();
    return result;
}

void COM_ResetLog() {
    if (g_log.file && FILE_IsOpen(g_log.file)) FILE_Close(g_log.file);
    g_log = LogState{};
}
