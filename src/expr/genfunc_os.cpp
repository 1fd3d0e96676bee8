// General functions on host files and directories (through the file layer's status request), the
// well-known directories, the host environment and node name (Host driver requests) and the
// host clock (through the general device's date and time routines).
//
// A missing file is no error here: it gives FALSE, 0 or the empty string.
#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "core/config.h"
#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general.h"
#include "expr/genfunc_internal.h"
#include "expr/par_host.h"

using namespace genf;

namespace {

// The name expanded relative to the current directory; as written when the expansion fails.
// False (and out empty) when neither fits a host path: a cut name could name another file.
bool Expanded(char (&out)[FILE_PATH_MAX], const void* arg) {
    const char* name = Text(arg);
    if (FILE_ExpandInCurrentDir(out, name) == nullptr) return true;
    std::size_t n = TextLength(arg);
    out[0] = 0;
    if (n >= FILE_PATH_MAX) return false;
    std::memcpy(out, name, n + 1);
    return true;
}

// The file status of the argument; false when it does not exist (nothing raised).
bool Status(const void* arg, FileStatus* status) {
    char path[FILE_PATH_MAX];
    return Expanded(path, arg) && FILE_Stat(path, 0, status) > 0;
}

bool IsChecking() { return PAR_HostExecuteMode() == 0; }

// Sends a Host driver request {code, text} and returns the reply's payload length (0: nothing).
int HostRequest(std::uint8_t code, const char* text) {
    static std::uint8_t request[8 + PAR_TEXT_MAX + 1];
    std::size_t n = text ? strnlen(text, PAR_TEXT_MAX) : 0;
    request[2] = HOST_SLOT_HOST;
    request[3] = code;
    if (text) {
        std::memcpy(request + 4, text, n);
        request[4 + n] = 0;
        ++n;
    }
    HOST_PutU16(request, static_cast<std::uint32_t>(2 + n));
    return HOST_SendDriverRequest(request);
}

const char* ReplyPayload() { return reinterpret_cast<const char*>(HOST_GetReplyBuffer() + 2); }

}  // namespace

// ---- Files -----------------------------------------------------------------------------------

GENF_HANDLER(GENF_OsDir) {
    FileStatus s;
    PutBool(result, Status(args[0], &s) && s.kind == 1);
}

GENF_HANDLER(GENF_OsFile) {
    FileStatus s;
    PutBool(result, Status(args[0], &s) && s.kind != 1);
}

GENF_HANDLER(GENF_OsFileTime) {
    FileStatus s;
    if (!Status(args[0], &s) || !s.hasDate) return PutText(result, "", 0);
    char text[16];
    int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d", s.hour % 100, s.minute % 100,
                          s.second % 100);
    PutText(result, text, static_cast<std::size_t>(n));
}

GENF_HANDLER(GENF_OsFileDate) {
    FileStatus s;
    if (!Status(args[0], &s) || !s.hasDate) return PutText(result, "", 0);
    PutText(result, s.dateText);
}

GENF_HANDLER(GENF_OsFileDate2) {
    FileStatus s;
    if (!Status(args[0], &s) || !s.hasDate) return PutText(result, "", 0);
    int year = s.year < 1900 ? s.year + 1900 : s.year;
    char text[32];
    int n = std::snprintf(text, sizeof text, "%d/%02d/%02d", year % 100000, s.month % 12 + 1,
                          s.day % 100);
    PutText(result, text, static_cast<std::size_t>(n));
}

GENF_HANDLER(GENF_OsFileSize) {
    FileStatus s;
    PutInt(result, Status(args[0], &s) ? static_cast<std::int64_t>(s.size) : 0);
}

GENF_HANDLER(GENF_OsFilePath) {
    char path[FILE_PATH_MAX], directory[FILE_PATH_MAX], name[FILE_PATH_MAX];
    if (!Expanded(path, args[0])) return PutText(result, "", 0);
    FILE_SplitPath(path, directory, name);
    PutText(result, directory);
}

GENF_HANDLER(GENF_OsFileName) {
    char path[FILE_PATH_MAX];
    if (!Expanded(path, args[0])) return PutText(result, "", 0);
    PutText(result, FILE_GetNamePart(path));
}

GENF_HANDLER(GENF_OsFileExtension) {
    const char* dot = FILE_FindExtension(Text(args[0]));
    PutText(result, dot ? dot : "");
}

GENF_HANDLER(GENF_OsFileLink) {
    char name[FILE_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", Text(args[0]));
    // While the line is only checked nothing is asked of the host; a name that is no link
    // stays as written.
    if (!IsChecking()) FILE_ResolveShortcut(name);
    PutText(result, name);
}

GENF_HANDLER(GENF_OsTmpFile) {
    if (IsChecking()) return PutText(result, "", 0);
    char name[FILE_PATH_MAX + 16], path[FILE_PATH_MAX];
    FILE_MakeTempName(name);
    if (FILE_ExpandInTempDir(path, name) != nullptr) return PutText(result, "", 0);
    PutText(result, path);
}

// ---- Directories and identity ----------------------------------------------------------------

GENF_HANDLER(GENF_OsPwd) { PutText(result, FILE_CurrentDirectory()); }
GENF_HANDLER(GENF_OsPsd) { PutText(result, FILE_SystemDirectory()); }
GENF_HANDLER(GENF_OsPhd) { PutText(result, FILE_HomeDirectory()); }
GENF_HANDLER(GENF_OsPtd) { PutText(result, FILE_TempDirectory()); }

GENF_HANDLER(GENF_OsPpd) { PutText(result, HOST_Script().scriptDirectory()); }

GENF_HANDLER(GENF_OsId) {
    const char* id = FILE_InstanceId();
    PutText(result, *id ? id : HOST_InstanceId());
}

// ---- Host driver -----------------------------------------------------------------------------

GENF_HANDLER(GENF_OsEnv) {
    int n = HostRequest(11, Text(args[0]));
    if (n <= 0) return PutText(result, "", 0);
    PutText(result, ReplyPayload(), strnlen(ReplyPayload(), static_cast<std::size_t>(n)));
}

GENF_HANDLER(GENF_NodeName) {
    int n = HostRequest(16, nullptr);
    if (n <= 0) return PutText(result, "", 0);
    PutText(result, ReplyPayload(), strnlen(ReplyPayload(), static_cast<std::size_t>(n)));
}

// ---- Clock (the general device's date and time routines) -----------------------------------

GENF_HANDLER(GENF_ClockUnix) { PutInt(result, COM_ReadTimeStamp()); }
GENF_HANDLER(GENF_ClockSeconds) { PutInt(result, COM_ReadTimeOfDay()); }

GENF_HANDLER(GENF_ClockTime) {
    DateTimeRecord t;
    COM_ReadDateTime(&t);
    char text[16] = {};
    COM_FormatTimeText(text, t);
    PutText(result, text);
}

GENF_HANDLER(GENF_ClockDate) {
    DateTimeRecord t;
    COM_ReadDateTime(&t);
    char text[32] = {};
    COM_FormatDateText(text, t);
    PutText(result, text);
}
