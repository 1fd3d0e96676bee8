// Opening and closing FileObjects, the list of open files and command-scoped files.
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/files/file.h"
#include "core/files/file_object.h"
#include "core/files/file_request.h"
#include "core/files/hostconv.h"

namespace {

struct OpenState {
    FileObject* head = nullptr;  // newest first
    bool commandFiles = false;   // a command-scoped file was opened since the last clean-up
};

OpenState& Open() {
    static OpenState state;
    return state;
}

constexpr std::uint32_t kMaxSets = 4096;

std::uint32_t RequestFlags(std::uint32_t flags) {
    std::uint32_t r = flags | FILE_FLAG_READ;
    if (flags & FILE_FLAG_CREATE) r |= FILE_FLAG_HANDLE_ONLY;
    if (flags & FILE_FLAG_TEMPORARY) r |= FILE_FLAG_HOST_TEMP;
    return r;
}

std::uint32_t SetsFor(std::uint32_t flags, std::uint32_t size) {
    std::uint32_t blocks = (size + FILE_BLOCK_SIZE - 1) / FILE_BLOCK_SIZE;
    std::uint64_t f = 1;
    while (f < blocks) f <<= 1;
    std::uint64_t n = f;
    if ((flags & FILE_FLAG_WRITE) || f > 64) n = 64;
    if ((flags & FILE_FLAG_CACHE_ALL) && f >= n) n = f;
    if ((flags & FILE_FLAG_TEMPORARY) && n <= 256) return 256;
    return static_cast<std::uint32_t>(n < kMaxSets ? n : kMaxSets);
}

// One allocation: the object, its 2 x sets block records, then their data.
FileObject* Allocate(std::uint32_t sets) {
    std::size_t records = 2 * static_cast<std::size_t>(sets);
    std::size_t head = (sizeof(FileObject) + 63) & ~std::size_t{63};
    std::size_t table = (records * sizeof(BlockRecord) + 63) & ~std::size_t{63};
    void* memory = std::malloc(head + table + records * FILE_BLOCK_SIZE);
    if (!memory) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(memory);
    auto* file = new (bytes) FileObject();
    file->blocks = reinterpret_cast<BlockRecord*>(bytes + head);
    for (std::size_t i = 0; i < records; ++i) {
        BlockRecord* b = new (file->blocks + i) BlockRecord();
        b->data = bytes + head + table + i * FILE_BLOCK_SIZE;
    }
    file->file.sets = sets;
    return file;
}

void Free(FileObject* file) {
    if (!file) return;
    file->magic = 0;
    file->~FileObject();
    std::free(file);
}

// Closes a host handle of an object that never came to life.
void CloseHandle(std::uint32_t requestFlags, std::uint32_t handle) {
    FileRequest& r = FILE_BeginRequest(FREQ_CLOSE);
    r.U16((requestFlags >> 16) | 0x10);
    r.U32(handle);
    FILE_SendRequest();
}

}  // namespace

FileObject* FILE_OpenIn(const char* name, std::uint32_t flags, const char* baseDirectory) {
    char path[FILE_PATH_MAX];
    if (FILE_ExpandPath(path, name ? name : "", baseDirectory)) {
        FILE_SetError(FILE_ERR_SYNTAX, flags, name);
        return nullptr;
    }
    std::uint32_t requestFlags = RequestFlags(flags);
    // A file that is being created has size 0 and needs no answer to size its cache, so its
    // memory is taken first: a failed allocation must not cost the caller an emptied file.
    FileObject* file = nullptr;
    if (flags & FILE_FLAG_CREATE) {
        file = Allocate(SetsFor(flags, 0));
        if (!file) {
            FILE_SetError(FILE_ERR_NO_SPACE, FILE_RAISE_MASK, path);
            return nullptr;
        }
    }
    FileRequest& r = FILE_BeginRequest(FREQ_OPEN);
    r.U16(requestFlags >> 16);
    r.Text(path, FILE_PATH_MAX - 1);
    FileReply reply = FILE_SendRequest();
    std::uint32_t status = reply.Status();
    bool handleOnly = (requestFlags & FILE_FLAG_HANDLE_ONLY) != 0;
    if (status == 0 && reply.AfterLength() < (handleOnly ? 4 : 12)) {
        // A reply cut short behind the handle still opened the file on the host.
        if (reply.AfterLength() >= 4) CloseHandle(requestFlags, HOST_GetU32(reply.After()));
        status = FILE_ERR_PHYSICAL;
    }
    if (status != 0) {
        Free(file);
        FILE_SetError(status, flags, path);
        return nullptr;
    }
    std::uint32_t handle = HOST_GetU32(reply.After());
    std::uint32_t size = 0, stamp = 0;
    if (!(flags & FILE_FLAG_CREATE) && !handleOnly) {
        size = HOST_GetU32(reply.After() + 4);
        stamp = HOST_GetU32(reply.After() + 8);
    }
    if (!file) {
        file = Allocate(SetsFor(flags, size));
        if (!file) {
            CloseHandle(requestFlags, handle);
            FILE_SetError(FILE_ERR_NO_SPACE, FILE_RAISE_MASK, path);
            return nullptr;
        }
    }
    file->flags = flags;
    file->fileRecord = &file->file;
    file->file.mode = requestFlags & FILE_MODE_BITS;
    file->file.handle = handle;
    file->file.size = size;
    file->file.hostLength = size;
    file->file.stamp = stamp;
    std::memcpy(file->file.path, path, sizeof path);
    file->magic = FILE_MAGIC;
    OpenState& s = Open();
    file->next = s.head;
    if (s.head) s.head->previous = file;
    s.head = file;
    if (flags & FILE_FLAG_COMMAND) s.commandFiles = true;
    return file;
}

FileObject* FILE_Open(const char* name, std::uint32_t flags) {
    return FILE_OpenIn(name, flags, FILE_CurrentDirectory());
}

FileObject* FILE_OpenInSystemDir(const char* name, std::uint32_t flags) {
    return FILE_OpenIn(name, flags, FILE_SystemDirectory());
}

FileObject* FILE_OpenInTempDir(const char* name, std::uint32_t flags) {
    return FILE_OpenIn(name, flags, FILE_TempDirectory());
}

FileObject* FILE_CreateTemporary(char* nameOut, std::uint32_t flags) {
    // Only a name that does not exist yet is taken, so a stale or planted file of the same
    // name is never written through.
    std::uint32_t open = flags | FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_NEW_ONLY;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[FILE_PATH_MAX];
        FILE_MakeTempName(name);
        FileObject* file = FILE_OpenIn(name, open & ~FILE_RAISE_MASK, FILE_TempDirectory());
        if (file) {
            file->flags = open;
            if (nameOut) std::memcpy(nameOut, file->file.path, FILE_PATH_MAX);
            return file;
        }
        if (FILE_LastError() != FILE_ERR_EXISTS) break;
    }
    char failed[FILE_PATH_MAX];
    std::memcpy(failed, FILE_LastErrorName(), sizeof failed);
    FILE_SetError(FILE_LastError(), flags, failed);
    return nullptr;
}

FileObject* FILE_FindOpen(const void* candidate) {
    for (FileObject* f = Open().head; f; f = f->next)
        if (f == candidate) return f;
    return nullptr;
}

bool FILE_CheckObject(FileObject* file) {
    if (FILE_FindOpen(file)) return true;
    FILE_SetError(FILE_ERR_PHYSICAL, FILE_RAISE_MASK, "undefined");
    return false;
}

bool FILE_IsOpen(const FileObject* file) { return FILE_FindOpen(file) != nullptr; }

namespace {
int CloseFile(FileObject* file, bool discard) {
    // Looked up among the open files: nothing is read through a pointer that is not one.
    if (!FILE_FindOpen(file)) {
        FILE_SetError(FILE_ERR_PHYSICAL, FILE_RAISE_MASK, "undefined");
        return -1;
    }
    FILE_Unmap(file);
    if (!discard) FILE_WriteBack(file);
    std::uint32_t error = discard ? 0 : file->file.pendingError;
    std::uint32_t requestFlags = RequestFlags(file->flags) | (discard ? FILE_CLOSE_DISCARD : 0);
    FileRequest& r = FILE_BeginRequest(FREQ_CLOSE);
    r.U16(requestFlags >> 16);
    r.U32(file->file.handle);
    FileReply reply = FILE_SendRequest();
    if (!error && reply.Status() != 0) error = reply.Status();
    file->file.hostPosition = -1;
    char path[FILE_PATH_MAX];
    std::memcpy(path, file->file.path, sizeof path);
    if (file->flags & FILE_FLAG_TEMPORARY) {
        FILE_BeginRequest(FREQ_DELETE).Text(path, FILE_PATH_MAX - 1);
        FileReply deleted = FILE_SendRequest();
        if (!error && deleted.Status() != 0) error = deleted.Status();
    }
    std::uint32_t mask = file->flags;
    OpenState& s = Open();
    if (file->previous) file->previous->next = file->next;
    else s.head = file->next;
    if (file->next) file->next->previous = file->previous;
    Free(file);
    if (error) {
        FILE_SetError(error, mask, path);
        return -1;
    }
    return 0;
}
}  // namespace

int FILE_Close(FileObject* file) { return CloseFile(file, false); }
int FILE_Abandon(FileObject* file) { return CloseFile(file, true); }

void FILE_CloseCommandFiles() {
    OpenState& s = Open();
    if (!s.commandFiles) return;
    for (FileObject* f = s.head; f;) {
        FileObject* next = f->next;
        if (f->flags & FILE_FLAG_COMMAND) {
            f->flags &= ~FILE_RAISE_MASK;
            if (FILE_Close(f) < 0) FILE_ShowFatal(FILE_LastErrorText());
        }
        f = next;
    }
    s.commandFiles = false;
}

void FILE_ResetLayer() {
    OpenState& s = Open();
    while (s.head) {
        s.head->flags &= ~FILE_RAISE_MASK;
        FILE_Close(s.head);
    }
    s.commandFiles = false;
    FILE_ClearError();
}

std::uint32_t FILE_GetSize(FileObject* file) { return FILE_FindOpen(file) ? file->file.size : 0; }
const char* FILE_GetName(FileObject* file) { return FILE_FindOpen(file) ? file->file.path : ""; }
const char* FILE_GetObjectNamePart(FileObject* file) {
    return FILE_GetNamePart(FILE_GetName(file));
}
std::uint32_t FILE_GetStamp(FileObject* file) { return FILE_FindOpen(file) ? file->file.stamp : 0; }

int FILE_GetLineEndChar(FileObject* file) {
    if (!FILE_FindOpen(file) || !(file->flags & FILE_FLAG_TEXT)) return '\n';
    return FILE_Conventions().endsAtCR ? '\r' : '\n';
}
