// The Linux FILE service: dispatch, configuration, query, files, directories and status.
#include "core/files/filedriver.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/config.h"
#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/file_request.h"
#include "core/files/filedriver_internal.h"

namespace {

// One open host file. A file that replaces an existing one is written under a temporary name
// in the same directory and renamed over the original only when it is closed without a failed
// write, so an interrupted or failed write never leaves the original truncated; a new file that
// a write failed on is removed at its close.
struct SvcHandle {
    int fd = -1;
    std::string finalPath;  // non-empty while writing through a temporary name
    std::string tempPath;
    std::string createdPath;  // a file this open created: removed when the writer abandons it
    bool failed = false;
    std::uint32_t failure = 0;
    std::string temporary;  // a temporary file: removed when the driver shuts down with it open
};

// The open flag that marks a temporary file, as it travels in a request.
constexpr std::uint32_t kTemporaryFile = FILE_FLAG_HOST_TEMP >> 16;
// The close flag of a writer that throws away what it wrote.
constexpr std::uint32_t kDiscardClose = FILE_CLOSE_DISCARD >> 16;

struct ServiceState {
    std::vector<SvcHandle> handles;  // handle = index + 1
    std::uint8_t lineEndKind = 4;
    std::FILE* diag = nullptr;
    std::string configured[4];       // 49 system, 50 temporary, 57 identifier, 59 config name
    bool configuredSet[4] = {};
};

ServiceState& Svc() {
    static ServiceState state;
    return state;
}

int ConfiguredIndex(std::uint8_t code) {
    switch (code) {
        case FREQ_SYSTEM_DIR: return 0;
        case FREQ_TEMP_DIR: return 1;
        case FREQ_IDENTIFIER: return 2;
        case FREQ_CONFIG_NAME: return 3;
        default: return -1;
    }
}

SvcHandle* FindHandle(std::uint32_t handle) {
    ServiceState& s = Svc();
    if (handle == 0 || handle > s.handles.size()) return nullptr;
    SvcHandle& h = s.handles[handle - 1];
    return h.fd >= 0 ? &h : nullptr;
}

std::uint32_t NewHandle(const SvcHandle& h) {
    ServiceState& s = Svc();
    for (std::size_t i = 0; i < s.handles.size(); ++i) {
        if (s.handles[i].fd < 0) {
            s.handles[i] = h;
            return static_cast<std::uint32_t>(i + 1);
        }
    }
    s.handles.push_back(h);
    return static_cast<std::uint32_t>(s.handles.size());
}

void FailErrno(SvcCall& call) { call.Status(FILE_SvcMapError(errno)); }

void ConfigLine(SvcCall& call) {
    const char* line = call.Name(HOST_TRANSFER_AREA);
    ServiceState& s = Svc();
    if (line && std::strncmp(line, "DIAG", 4) == 0) {
        if (!s.diag) s.diag = std::fopen("diag.zq7", "w");
        call.Clear();
        return;
    }
    // "EOL=LF" selects the native LF convention of this host, "EOL=CR" lines that end at a CR.
    if (line && std::strcmp(line, "EOL=LF") == 0) {
        s.lineEndKind = 4;
        call.Clear();
        return;
    }
    if (line && std::strcmp(line, "EOL=CR") == 0) {
        s.lineEndKind = 3;
        call.Clear();
        return;
    }
    std::uint8_t text[30] = {};
    std::memcpy(text, "syntax error", 12);
    call.Status(0);
    call.PutBytes(text, sizeof text);
}

void Query(SvcCall& call) {
    std::uint8_t q[81] = {};
    q[0] = 3;
    q[1] = 21;
    std::memcpy(q + 2, "(POSIX FILE SYSTEM", 18);
    q[64] = Svc().lineEndKind;
    q[65] = '/';
    q[66] = 128;
    q[67] = 80;
    q[68] = 0;
    q[69] = 80;
    q[70] = 0;  // names kept and compared exactly
    call.Clear();
    call.PutBytes(q, sizeof q);
}

void Open(SvcCall& call) {
    std::uint32_t flags = call.U16();
    const char* path = call.Name(255);
    if (!call.ok || !path) return call.Status(FILE_ERR_SYNTAX);
    int access = SvcAccessMode(flags);
    if (access < 0) return call.Status(FILE_ERR_MODE);
    SvcHandle h;
    struct stat st {};
    bool exists = ::stat(path, &st) == 0;
    if ((flags & 0x2400) == 0x2400) {
        h.fd = ::open(path, access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } else if ((flags & 0x0400) && exists && S_ISREG(st.st_mode)) {
        if (::access(path, W_OK) != 0) return FailErrno(call);
        char resolved[PATH_MAX];
        if (!::realpath(path, resolved)) return FailErrno(call);
        h.finalPath = resolved;
        std::string pattern = h.finalPath + ".zq7-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, st.st_mode & 07777);
            if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
                // Kept by the new owner: the file still holds what was written.
            }
            h.tempPath = name.data();
            h.fd = fd;
        } else if (errno == EACCES || errno == EPERM) {
            // A directory we may not write into: the file can only be emptied in place.
            h.finalPath.clear();
            h.fd = ::open(path, access | O_TRUNC | O_CLOEXEC);
        } else {
            return FailErrno(call);
        }
    } else if (flags & 0x0400) {
        h.fd = ::open(path, access | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } else if (flags & 0x1000) {
        h.fd = ::open(path, access | O_CREAT | O_CLOEXEC, 0666);
    } else {
        h.fd = ::open(path, access | O_CLOEXEC);
    }
    if (h.fd < 0) return FailErrno(call);
    char created[PATH_MAX];
    if ((flags & 0x0400) && !exists && ::realpath(path, created)) h.createdPath = created;
    struct stat now {};
    // Sizes and positions travel as 32-bit values: a larger file cannot be served faithfully.
    std::uint32_t status = 0;
    if (::fstat(h.fd, &now) != 0) status = FILE_SvcMapError(errno);
    else if (S_ISDIR(now.st_mode)) status = FILE_ERR_IS_DIR;
    else if (now.st_size > static_cast<off_t>(0xFFFFFFFEu)) status = FILE_ERR_TOO_LARGE;
    if (status != 0) {
        ::close(h.fd);
        if (!h.tempPath.empty()) ::unlink(h.tempPath.c_str());
        return call.Status(status);
    }
    if (flags & kTemporaryFile) h.temporary = path;
    std::uint32_t handle = NewHandle(h);
    call.Status(0);
    call.PutU32(handle);
    if (!(flags & 0x0010)) {
        call.PutU32(static_cast<std::uint32_t>(now.st_size));
        call.PutU32(SvcStamp(now.st_mtim.tv_sec, now.st_mtim.tv_nsec));
    }
}

void Close(SvcCall& call) {
    std::uint32_t flags = call.U16();
    std::uint32_t handle = call.U32();
    SvcHandle* h = call.ok ? FindHandle(handle) : nullptr;
    if (!h) return call.Status(FILE_ERR_PHYSICAL);
    std::uint32_t status = 0;
    // The renamed temporary is the same inode, so its size and stamp are known before.
    struct stat st {};
    ::fstat(h->fd, &st);
    if (::close(h->fd) != 0) status = FILE_SvcMapError(errno);
    h->fd = -1;
    if (flags & kDiscardClose) {
        // Nothing of the abandoned write is kept: the original stays, a new file goes.
        if (!h->tempPath.empty()) ::unlink(h->tempPath.c_str());
        else if (!h->createdPath.empty()) ::unlink(h->createdPath.c_str());
    } else if (!h->tempPath.empty()) {
        if (h->failed || status != 0) {
            ::unlink(h->tempPath.c_str());
            if (status == 0) status = h->failure ? h->failure : FILE_ERR_PHYSICAL;
        } else if (::rename(h->tempPath.c_str(), h->finalPath.c_str()) != 0) {
            status = FILE_SvcMapError(errno);
            ::unlink(h->tempPath.c_str());
        }
    } else if (h->failed && !h->createdPath.empty()) {
        // As a replaced file keeps its contents, a file this open created goes when a write to it
        // failed: no empty or cut-off output is left behind.
        ::unlink(h->createdPath.c_str());
        if (status == 0) status = h->failure ? h->failure : FILE_ERR_PHYSICAL;
    }
    *h = SvcHandle{};
    if (status != 0) return call.Status(status);
    call.Status(0);
    if (!(flags & 0x0010)) {
        call.PutU32(0xFFFFFFFFu);
        call.PutU32(static_cast<std::uint32_t>(st.st_size));
        call.PutU32(SvcStamp(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
    }
}

// Positions the file pointer unless the request says "where it stands".
bool Position(int fd, std::uint32_t position) {
    if (position == 0xFFFFFFFFu) return true;
    return ::lseek(fd, static_cast<off_t>(position), SEEK_SET) >= 0;
}

void Read(SvcCall& call) {
    std::uint32_t handle = call.U32();
    std::uint32_t position = call.U32();
    std::uint32_t count = call.U16();
    SvcHandle* h = call.ok ? FindHandle(handle) : nullptr;
    if (!h) return call.Status(FILE_ERR_PHYSICAL);
    if (!Position(h->fd, position)) return FailErrno(call);
    // The reply must fit the transfer area, whatever count the request asks for.
    if (count > FILE_BLOCK_SIZE) count = FILE_BLOCK_SIZE;
    call.Status(0);
    std::uint8_t* data = call.reply + 4;
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(h->fd, data + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FailErrno(call);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == 0) return call.Status(FILE_ERR_EOF);
    HOST_PutU16(call.reply, static_cast<std::uint32_t>(2 + got));
}

void Write(SvcCall& call) {
    std::uint32_t handle = call.U32();
    std::uint32_t position = call.U32();
    std::uint32_t count = call.U16();
    SvcHandle* h = call.ok ? FindHandle(handle) : nullptr;
    if (!h) return call.Status(FILE_ERR_PHYSICAL);
    if (call.at + count > call.length) return call.Status(FILE_ERR_SYNTAX);
    const std::uint8_t* data = call.payload + call.at;
    std::size_t done = 0;
    int error = Position(h->fd, position) ? 0 : errno;
    while (!error && done < count) {
        ssize_t n = ::write(h->fd, data + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        else done += static_cast<std::size_t>(n);
    }
    if (done < count) {
        std::uint32_t status = FILE_SvcMapError(error);
        h->failed = true;
        if (!h->failure) h->failure = status;
        return call.Status(status);
    }
    call.Status(0);
}

// Requests that take one path and call one POSIX operation.
void PathCall(SvcCall& call, int (*op)(const char*)) {
    const char* path = call.Name(255);
    if (!path) return call.Status(FILE_ERR_SYNTAX);
    if (op(path) != 0) return FailErrno(call);
    call.Status(0);
}

int DoMakeDirectory(const char* path) { return ::mkdir(path, 0777); }
int DoChangeDirectory(const char* path) { return ::chdir(*path ? path : "/"); }

void Rename(SvcCall& call) {
    const char* from = call.Name(255);
    const char* to = call.Name(255);
    if (!from || !to) return call.Status(FILE_ERR_SYNTAX);
    // Renaming never replaces an existing file silently.
    struct stat st {};
    if (::lstat(to, &st) == 0) return call.Status(FILE_ERR_EXISTS);
    if (::rename(from, to) != 0) return FailErrno(call);
    call.Status(0);
}

void AnswerText(SvcCall& call, const char* text) {
    call.Status(0);
    call.PutBytes(text, std::strlen(text) + 1);
}

void CurrentDirectory(SvcCall& call) {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return FailErrno(call);
    AnswerText(call, buffer);
}

void HomeDirectory(SvcCall& call) {
    const char* home = std::getenv("HOME");
    if (!home) return call.Status(FILE_ERR_PHYSICAL);
    AnswerText(call, home);
}

void Configured(SvcCall& call) {
    int index = ConfiguredIndex(call.code);
    ServiceState& s = Svc();
    if (s.configuredSet[index]) return AnswerText(call, s.configured[index].c_str());
    // Otherwise what the environment and the configuration file settled before the start.
    switch (call.code) {
        case FREQ_SYSTEM_DIR: return AnswerText(call, HOST_SystemDir());
        case FREQ_TEMP_DIR: return AnswerText(call, HOST_TempDir());
        case FREQ_IDENTIFIER: return AnswerText(call, HOST_InstanceId());
        default: {
            // The configuration-file name as given, with the start script behind a ','.
            std::string name = HOST_ConfigName();
            return AnswerText(call, name.c_str());
        }
    }
}

void Stat(SvcCall& call) {
    const char* path = call.Name(255);
    if (!path) return call.Status(FILE_ERR_SYNTAX);
    struct stat st {};
    if (::stat(path, &st) != 0) return FailErrno(call);
    std::uint32_t stamp = SvcStamp(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    call.Status(0);
    if (S_ISDIR(st.st_mode)) {
        call.PutU32(1);
        call.PutU32(0);
        call.PutU32(stamp);
        return;
    }
    call.PutU32((st.st_mode & 0222) == 0 ? 6 : 2);
    call.PutU32(static_cast<std::uint32_t>(st.st_size));
    call.PutU32(stamp);
    std::tm tm {};
    time_t t = st.st_mtim.tv_sec;
    localtime_r(&t, &tm);
    const int fields[9] = {tm.tm_sec,  tm.tm_min,  tm.tm_hour, tm.tm_mday,
                           tm.tm_mon,  tm.tm_year + 1900, tm.tm_wday, 0,
                           static_cast<int>(st.st_mtim.tv_nsec / 1000000)};
    for (int f : fields) call.PutU16(static_cast<std::uint32_t>(f));
    call.PutBytes("", 1);  // no date text of the host's own
}

// Symbolic links stand in for shortcuts: a link answers its target; a name that is an existing
// file answers nothing; a missing name is tried once more as a link named name + ".lnk".
void ResolveLink(SvcCall& call) {
    const char* name = call.Name(255);
    if (!name) return call.Status(FILE_ERR_SYNTAX);
    std::string path = name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        std::size_t n = path.size();
        bool hasLnk = n >= 4 && strcasecmp(path.c_str() + n - 4, ".lnk") == 0;
        if (hasLnk) return call.Status(FILE_ERR_NOT_FOUND);
        path += ".lnk";
        if (::lstat(path.c_str(), &st) != 0) return call.Status(FILE_ERR_NOT_FOUND);
    }
    if (!S_ISLNK(st.st_mode)) {
        if (path.size() == std::strlen(name)) return call.Status(0);
        return call.Status(FILE_ERR_NOT_FOUND);  // name.lnk exists but is no link
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return AnswerText(call, resolved);
    // A dangling link still names its target, relative to the link's directory.
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return FailErrno(call);
    target[n] = 0;
    std::string answer = target;
    std::size_t slash = path.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) answer = path.substr(0, slash + 1) + answer;
    if (answer.size() > 255) return call.Status(FILE_ERR_SYNTAX);
    AnswerText(call, answer.c_str());
}

}  // namespace

std::uint32_t FILE_SvcMapError(int error) {
    ServiceState& s = Svc();
    if (s.diag) {
        std::fprintf(s.diag, "%08X\n", static_cast<unsigned>(error));
        std::fflush(s.diag);
    }
    switch (error) {
        case ENOENT: case ENOTDIR: case ENXIO: case ENODEV: case ELOOP:
            return FILE_ERR_NOT_FOUND;
        case EMFILE: case ENFILE:
            return FILE_ERR_TOO_MANY;
        case EACCES: case EPERM: case EROFS: case ETXTBSY:
            return FILE_ERR_ACCESS;
        case ENAMETOOLONG: case EINVAL:
            return FILE_ERR_SYNTAX;
        case EBUSY: case EAGAIN:
            return FILE_ERR_LOCKED;
        case ENOSPC: case EDQUOT:
            return FILE_ERR_NO_SPACE;
        case EEXIST:
            return FILE_ERR_EXISTS;
        case EISDIR:
            return FILE_ERR_IS_DIR;
        case EFBIG:
            return FILE_ERR_TOO_LARGE;
        default:
            return FILE_ERR_PHYSICAL;
    }
}

namespace {

// The program ends with its temporary files still open (caches kept for the whole session): they
// go with it.
void RemoveOpenTemporaries() {
    for (SvcHandle& h : Svc().handles) {
        if (h.fd < 0 || h.temporary.empty()) continue;
        ::close(h.fd);
        ::unlink(h.temporary.c_str());
        h = SvcHandle{};
    }
}

}  // namespace

void FILE_SvcSetConfigured(std::uint8_t code, const char* text) {
    int index = ConfiguredIndex(code);
    if (index < 0) return;
    Svc().configured[index] = text ? text : "";
    Svc().configuredSet[index] = true;
}

void FILE_SvcReset() {
    ServiceState& s = Svc();
    for (SvcHandle& h : s.handles) {
        if (h.fd >= 0) ::close(h.fd);
        if (!h.tempPath.empty()) ::unlink(h.tempPath.c_str());
    }
    s.handles.clear();
    s.lineEndKind = 4;
    if (s.diag) std::fclose(s.diag);
    s.diag = nullptr;
    for (int i = 0; i < 4; ++i) {
        s.configured[i].clear();
        s.configuredSet[i] = false;
    }
    SvcResetFind();
    SvcResetPipes();
}

void FILE_DriverEntry(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* /*slotWord*/) {
    SvcCall call;
    std::size_t length = HOST_GetU16(request);
    call.code = length >= 1 ? request[2] : 0xFF;
    call.payload = request + 3;
    call.length = length >= 1 ? length - 1 : 0;
    call.reply = reply;
    call.Clear();
    switch (call.code) {
        case FREQ_INIT: break;
        case FREQ_EXIT:
            if (Svc().diag) std::fclose(Svc().diag);
            Svc().diag = nullptr;
            RemoveOpenTemporaries();
            break;
        case FREQ_CONFIG: ConfigLine(call); break;
        case FREQ_QUERY: Query(call); break;
        case FREQ_OPEN: Open(call); break;
        case FREQ_CLOSE: Close(call); break;
        case FREQ_READ: Read(call); break;
        case FREQ_WRITE: Write(call); break;
        case FREQ_DELETE: PathCall(call, ::unlink); break;
        case FREQ_RENAME: Rename(call); break;
        case FREQ_RESERVED22: call.Status(0); break;
        case FREQ_CURRENT_DIR: CurrentDirectory(call); break;
        case FREQ_SYSTEM_DIR:
        case FREQ_TEMP_DIR:
        case FREQ_IDENTIFIER:
        case FREQ_CONFIG_NAME: Configured(call); break;
        case FREQ_FIND_FIRST: SvcFindFirst(call); break;
        case FREQ_FIND_CLOSE: SvcFindClose(call); break;
        case FREQ_FIND_NEXT: SvcFindNext(call); break;
        case FREQ_CHANGE_DIR: PathCall(call, DoChangeDirectory); break;
        case FREQ_MAKE_DIR: PathCall(call, DoMakeDirectory); break;
        case FREQ_REMOVE_DIR: PathCall(call, ::rmdir); break;
        case FREQ_HOME_DIR: HomeDirectory(call); break;
        case FREQ_STAT: Stat(call); break;
        case FREQ_RESOLVE_LINK: ResolveLink(call); break;
        case FREQ_PIPE_OPEN: SvcPipeOpen(call); break;
        case FREQ_PIPE_CLOSE: SvcPipeClose(call); break;
        case FREQ_PIPE_READ: SvcPipeRead(call); break;
        case FREQ_PIPE_WRITE: SvcPipeWrite(call); break;
        default: call.Status(0xFFFF); break;
    }
}
