// The host commands (OS.SCREEN, OS.Window, OS.Hidden, OS.Area) and ChDir.
#include <cstring>
#include <string>
#include <vector>

#include "commands/shell/shell.h"
#include "commands/shell/version.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general.h"
#include "expr/genfunc_neighbours.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

// Host driver request 5: its modes.
enum : std::uint8_t { kHostRun = 5, kFetch = 0, kConsole = 1, kCaptured = 2 };
// These values travel through kOsTable into OsCommand, which picks the run mode and the place for
// the output by them.
enum OsKind : int { kScreen = 0, kWindow = 1, kHidden = 2, kArea = 3 };

// One request 5 to the Host driver; the reply's payload.
std::vector<std::uint8_t> HostRun(std::uint8_t mode, const std::string& text) {
    // The first two bytes keep room for the length, which is filled in once the text is complete
    // and does not count itself. The text "ls" makes 8 bytes: two for the length, slot, request,
    // mode, two letters and the closing 0, so the length is 6.
    std::vector<std::uint8_t> request = {0, 0, HOST_SLOT_HOST, kHostRun, mode};
    request.insert(request.end(), text.begin(), text.end());
    request.push_back(0);
    HOST_PutU16(request.data(), static_cast<std::uint32_t>(request.size() - 2));
    HOST_SendDriverRequest(request.data());
    const std::uint8_t* reply = HOST_GetReplyBuffer();
    // The reply starts with its own two-byte length, which is left out here. The caller gets a
    // copy and so does not hold on to the reply buffer.
    return std::vector<std::uint8_t>(reply + 2, reply + 2 + HOST_GetU16(reply));
}

int OsCommand(CommandValue value) {
    CBF_SkipBlanks();
    const std::string text = CBF_Cursor();
    if (text.empty()) CBF_RaiseError("##cbf_morearg");
    // The whole rest of the line belongs to the host command. The cursor moves past it before the
    // check-mode return, so that it is consumed in both modes.
    CBF_SetCursor(CBF_Cursor() + text.size());
    if (!CBF_ExecuteMode()) return 0;
    // Taken before the command runs, because it is what the directory is set back to afterwards.
    const std::string directory = FILE_CurrentDirectory();
    const std::vector<std::uint8_t> started = HostRun(value == kScreen ? kConsole : kCaptured, text);
    constexpr std::size_t kExitCodeAt = 4;
    // The exit code takes bytes 4 to 7 of the payload; a shorter reply leaves osReturn as it was.
    if (started.size() >= kExitCodeAt + 4) PAR_Neighbours().osReturn = static_cast<std::int32_t>(HOST_GetU32(started.data() + kExitCodeAt));
    // With SETUP.HOLDDIR a directory change inside the host command does not stay.
    if (COM_HoldDirectory()) FILE_ChangeDirectory(directory.c_str(), 0);
    FILE_GetCurrentDirectory();
    // Hidden runs in captured mode like Window and Area, but its output is not fetched.
    if (value == kScreen || value == kHidden) return 1;
    // The captured output, piece by piece until a reply of at most one byte.
    std::string pending;
    char temporary[FILE_PATH_MAX] = {};
    // Only Window collects into a file. If out is null, for Window as well, the output is printed
    // to the area.
    FileObject* out = value == kWindow ? FILE_CreateTemporary(temporary, FILE_FLAG_WRITE | FILE_FLAG_CREATE) : nullptr;
    // The last character of the host's line end: for CR LF that is LF, and the CR left before it
    // is removed further down.
    const char lineEnd = FILE_Conventions().lineEnd[FILE_Conventions().lineEndLength - 1];
    for (;;) {
        const std::vector<std::uint8_t> piece = HostRun(kFetch, "");
        if (piece.size() <= 1) break;
        // The first byte of a piece is not output, which is why a piece of one byte ends the loop.
        const char* data = reinterpret_cast<const char*>(piece.data() + 1);
        const std::size_t n = piece.size() - 1;
        if (out) {
            FILE_Write(out, data, static_cast<int>(n));
            continue;
        }
        pending.append(data, n);
        // A line may be split between pieces, so the unfinished tail waits in pending. "ab\ncd"
        // followed by "e\n" prints "ab" and then "cde".
        for (std::size_t at; (at = pending.find(lineEnd)) != std::string::npos; pending.erase(0, at + 1)) {
            std::string line = pending.substr(0, at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            AREA_Print(line.c_str());
        }
    }
    // A last line without a line end is still waiting here. Output written to the file never
    // enters pending.
    if (!pending.empty()) AREA_Print(pending.c_str());
    if (out) {
        // Closed first, because the text window opens the file again by its name.
        FILE_Close(out);
        if (!COM_OpenFileTextWindow(temporary)) WIN_ShowMessageKey(FILE_LastErrorKey());
    }
    return 1;
}

const CommandEntry kOsTable[] = {
    {CMD_SUBCOMMAND, "", "SCREEN", " SCREEN  ", kScreen, OsCommand, ":os."},
    {CMD_SUBCOMMAND, "W", "WINDOW", " Window  ", kWindow, OsCommand, ":os.w"},
    {CMD_SUBCOMMAND, "H", "HIDDEN", " Hidden  ", kHidden, OsCommand, ":os.h"},
    {CMD_SUBCOMMAND, "A", "AREA", "  Area   ", kArea, OsCommand, ":os.a"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Serves both CD and PWD: without a name nothing changes and the current directory is just shown.
int ChangeDirectory(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadDirectoryArg(name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (name[0]) {
        FILE_ChangeDirectory(name, FILE_RAISE_MASK);
        FILE_GetCurrentDirectory();
    }
    WIN_PrintInfo(FILE_CurrentDirectory());
    return 1;
}

// CD.<command>: the command runs in the directory of its first file name.
int InFileDirectory(CommandValue) {
    const CommandEntry* table = CBF_TopArgument()->description;
    if (!CBF_ExecuteMode()) return CBF_DispatchCommand(table);
    // The destructor resets the switch on every way out of the scope, an exception included, so
    // that later commands do not inherit it. Check mode dispatches above without ever setting it.
    struct Clear {
        ~Clear() { CBF_SetChangeToFileDirectory(false); }
    } clear;
    CBF_SetChangeToFileDirectory(true);
    return CBF_DispatchCommand(table);
}

// CD stands here twice: as the prefix of another command, handled by InFileDirectory, and as a
// command of its own.
const CommandEntry kTable[] = {
    {CMD_GROUP, "OS", nullptr, "   OS    ", CBF_TableValue(kOsTable), CBF_DispatchGroup, ":os."},
    {CMD_PREFIX, "CD", "CHDIR", "  ChDir  ", 0, InFileDirectory, ":cd"},
    {CMD_COMMAND, "CD", "CHDIR", "  ChDir  ", 0, ChangeDirectory, ":cd"},
    {CMD_COMMAND, "PWD", nullptr, "   PWD   ", 0, ChangeDirectory, ":cd"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* COM_OsShellCommandTable() { return kTable; }
