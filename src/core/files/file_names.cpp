// Operations of the file layer on names: delete, rename, directories, status, links, directory
// search and pipes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/files/file.h"
#include "core/files/file_object.h"
#include "core/files/file_request.h"
#include "core/files/hostconv.h"

namespace {

struct NameState {
    FileStatus status;
    char searchPath[FILE_PATH_MAX] = {};
    std::uint32_t searchMask = 0;
};

NameState& Names() {
    static NameState state;
    return state;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Expands name in the current directory; a refused name records error 16 under the mask.
bool Expand(char* out, const char* name, std::uint32_t raiseMask) {
    if (!FILE_ExpandInCurrentDir(out, name ? name : "")) return true;
    FILE_SetError(FILE_ERR_SYNTAX, raiseMask, name);
    return false;
}

int Result(const FileReply& reply, std::uint32_t raiseMask, const char* path) {
    if (reply.Status() == 0) return 1;
    FILE_SetError(reply.Status(), raiseMask, path);
    return -1;
}

int PathRequest(std::uint8_t code, const char* name, std::uint32_t raiseMask) {
    char path[FILE_PATH_MAX];
    if (!Expand(path, name, raiseMask)) return -1;
    FILE_BeginRequest(code).Text(path, FILE_PATH_MAX - 1);
    return Result(FILE_SendRequest(), raiseMask, path);
}

}  // namespace

int FILE_Delete(const char* name, std::uint32_t raiseMask) {
    return PathRequest(FREQ_DELETE, name, raiseMask);
}

int FILE_Rename(const char* oldName, const char* newName, std::uint32_t raiseMask) {
    char from[FILE_PATH_MAX], to[FILE_PATH_MAX];
    if (!Expand(from, oldName, raiseMask) || !Expand(to, newName, raiseMask)) return -1;
    FileRequest& r = FILE_BeginRequest(FREQ_RENAME);
    r.Text(from, FILE_PATH_MAX - 1);
    r.Text(to, FILE_PATH_MAX - 1);
    return Result(FILE_SendRequest(), raiseMask, from);
}

int FILE_MakeDirectory(const char* name, std::uint32_t raiseMask) {
    return PathRequest(FREQ_MAKE_DIR, name, raiseMask);
}

int FILE_RemoveDirectory(const char* name, std::uint32_t raiseMask) {
    return PathRequest(FREQ_REMOVE_DIR, name, raiseMask);
}

int FILE_ChangeDirectory(const char* name, std::uint32_t raiseMask) {
    int r = PathRequest(FREQ_CHANGE_DIR, name, raiseMask);
    if (r == 1) FILE_GetCurrentDirectory();
    return r;
}

int FILE_Stat(const char* name, std::uint32_t raiseMask, FileStatus* out) {
    char path[FILE_PATH_MAX];
    if (!Expand(path, name, raiseMask)) return -1;
    FILE_BeginRequest(FREQ_STAT).Text(path, FILE_PATH_MAX - 1);
    FileReply reply = FILE_SendRequest();
    if (reply.Status() == 0 && reply.AfterLength() < 12) {
        FILE_SetError(FILE_ERR_PHYSICAL, raiseMask, path);
        return -1;
    }
    if (Result(reply, raiseMask, path) < 0) return -1;
    FileStatus s;
    const std::uint8_t* p = reply.After();
    s.kind = static_cast<int>(HOST_GetU32(p));
    s.size = HOST_GetU32(p + 4);
    s.stamp = HOST_GetU32(p + 8);
    if (reply.AfterLength() >= 12 + 18) {
        const std::uint8_t* d = p + 12;
        s.hasDate = true;
        s.second = HOST_GetU16(d);
        s.minute = HOST_GetU16(d + 2);
        s.hour = HOST_GetU16(d + 4);
        s.day = HOST_GetU16(d + 6);
        s.month = HOST_GetU16(d + 8) % 12;
        s.year = HOST_GetU16(d + 10);
        if (s.year < 100) s.year += s.year <= 50 ? 2000 : 1900;
        s.weekday = HOST_GetU16(d + 12);
        int textRoom = reply.AfterLength() - 30;
        int textLength = textRoom > 0 ? static_cast<int>(strnlen(reinterpret_cast<const char*>(d + 18),
                                                                   static_cast<std::size_t>(textRoom)))
                                      : 0;
        if (textLength > 0) {
            std::snprintf(s.dateText, sizeof s.dateText, "%.*s", std::min(textLength, 32),
                          reinterpret_cast<const char*>(d + 18));
        } else {
            std::snprintf(s.dateText, sizeof s.dateText, "%s %d %02d:%02d:%02d %04d",
                          kMonths[s.month], s.day % 100, s.hour % 100, s.minute % 100,
                          s.second % 100, s.year % 10000);
        }
    }
    Names().status = s;
    if (out) *out = s;
    return s.kind;
}

const FileStatus& FILE_LastStatus() { return Names().status; }

int FILE_ResolveShortcut(char* name) {
    char path[FILE_PATH_MAX];
    if (!Expand(path, name, 0)) return 0;
    FILE_BeginRequest(FREQ_RESOLVE_LINK).Text(path, FILE_PATH_MAX - 1);
    FileReply reply = FILE_SendRequest();
    if (reply.Status() != 0) {
        FILE_SetError(reply.Status(), 0, path);
        return 0;
    }
    int n = reply.AfterLength();
    const char* target = reinterpret_cast<const char*>(reply.After());
    std::size_t length = n > 0 ? strnlen(target, static_cast<std::size_t>(n)) : 0;
    if (length == 0) return 0;
    if (length >= FILE_PATH_MAX) {
        FILE_SetError(FILE_ERR_SYNTAX, 0, path);
        return 0;
    }
    std::memcpy(name, target, length);
    name[length] = 0;
    return 1;
}

int FILE_FindFirst(const char* directory, const char* pattern, std::uint32_t raiseMask) {
    NameState& s = Names();
    char dir[FILE_PATH_MAX];
    if (!Expand(dir, directory, raiseMask)) return -1;
    if (FILE_ExpandPath(s.searchPath, pattern ? pattern : "", dir))
        std::snprintf(s.searchPath, sizeof s.searchPath, "%s", dir);
    s.searchMask = raiseMask;
    FileRequest& r = FILE_BeginRequest(FREQ_FIND_FIRST);
    r.Text(dir, 256);
    r.Text(pattern ? pattern : "", 256);
    return Result(FILE_SendRequest(), raiseMask, s.searchPath);
}

int FILE_FindNext(int* bytesOut, std::uint8_t* buffer, int wanted, int room) {
    NameState& s = Names();
    int used = 0;
    int entries = 0;
    while (entries < wanted && room - used > 4096) {
        FILE_BeginRequest(FREQ_FIND_NEXT).U16(static_cast<std::uint32_t>(wanted - entries));
        FileReply reply = FILE_SendRequest();
        if (reply.Status() != 0) {
            FILE_SetError(reply.Status(), s.searchMask, s.searchPath);
            return -1;
        }
        if (reply.AfterLength() < 2) break;
        int count = HOST_GetU16(reply.After());
        if (count == 0) break;
        int bytes = reply.AfterLength() - 2;
        if (bytes > room - used) bytes = room - used;
        std::memcpy(buffer + used, reply.After() + 2, static_cast<std::size_t>(bytes));
        used += bytes;
        entries += count;
    }
    if (bytesOut) *bytesOut = used;
    if (entries == 0) {
        FILE_SetError(FILE_ERR_NOT_FOUND, s.searchMask, s.searchPath);
        return -1;
    }
    return entries;
}

void FILE_FindClose() {
    FILE_BeginRequest(FREQ_FIND_CLOSE);
    FILE_SendRequest();
}

// ---- pipes ---------------------------------------------------------------------------------

namespace {

// Pipe reads and writes name no position: {u32 handle, u32 -1, u16 count}.
FileRequest& PipeTransfer(std::uint8_t code, int handle, int count) {
    FileRequest& r = FILE_BeginRequest(code);
    r.U32(static_cast<std::uint32_t>(handle));
    r.U32(0xFFFFFFFFu);
    r.U16(static_cast<std::uint32_t>(count));
    return r;
}

int PipeFailed(const FileReply& reply) {
    FILE_SetError(reply.length ? reply.Status() : FILE_ERR_PHYSICAL, 0, "pipe");
    return -1;
}

}  // namespace

int FILE_PipeOpen(const char* name, std::uint32_t flags) {
    FileRequest& r = FILE_BeginRequest(FREQ_PIPE_OPEN);
    r.U16(flags >> 16);
    r.Text(name ? name : "", FILE_PATH_MAX - 1);
    FileReply reply = FILE_SendRequest();
    if (reply.Status() != 0 || reply.AfterLength() < 4) return PipeFailed(reply);
    return static_cast<int>(HOST_GetU32(reply.After()));
}

int FILE_PipeClose(int handle, std::uint32_t flags) {
    FileRequest& r = FILE_BeginRequest(FREQ_PIPE_CLOSE);
    r.U16(flags >> 16);
    r.U32(static_cast<std::uint32_t>(handle));
    FileReply reply = FILE_SendRequest();
    return reply.Status() == 0 ? 0 : PipeFailed(reply);
}

int FILE_PipeRead(int handle, void* buffer, int n) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    int done = 0;
    while (done < n) {
        int chunk = std::min(n - done, FILE_BLOCK_SIZE);
        PipeTransfer(FREQ_PIPE_READ, handle, chunk);
        FileReply reply = FILE_SendRequest();
        if (reply.Status() != 0) return PipeFailed(reply);
        int got = std::min(reply.AfterLength(), chunk);
        std::memcpy(out + done, reply.After(), static_cast<std::size_t>(got));
        done += got;
        if (got < chunk) break;
    }
    return done;
}

int FILE_PipeWrite(int handle, const void* data, int n) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    int done = 0;
    while (done < n) {
        int chunk = std::min(n - done, FILE_BLOCK_SIZE);
        PipeTransfer(FREQ_PIPE_WRITE, handle, chunk).Bytes(in + done, static_cast<std::size_t>(chunk));
        FileReply reply = FILE_SendRequest();
        if (reply.Status() != 0) return PipeFailed(reply);
        done += chunk;
    }
    return n;
}
