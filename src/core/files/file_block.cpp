// The block cache of a FileObject: 16,384-byte blocks in sets of two ways, least recently
// used way replaced; byte and block access, writing with write-back of the changed block.
#include <algorithm>
#include <cstring>

#include "core/files/file.h"
#include "core/files/file_object.h"
#include "core/files/file_request.h"

namespace {

struct BlockState {
    std::uint32_t useCounter = 0;  // running counter stamped on every block access
};

BlockState& Blocks() {
    static BlockState state;
    return state;
}

constexpr std::uint32_t kBlockMask = ~static_cast<std::uint32_t>(FILE_BLOCK_SIZE - 1);
constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;

std::uint32_t NamedPosition(const FileRecord& r, std::uint32_t position) {
    return r.hostPosition == static_cast<std::int32_t>(position) ? kNoPosition : position;
}

void TransferFailed(FileRecord& r, std::uint32_t status) {
    r.hostPosition = -1;
    if (!r.pendingError) r.pendingError = status;
}

void TransferRead(FileRecord& r, BlockRecord* block, std::uint32_t position, std::uint32_t count) {
    if (r.handle == kNoPosition) {
        if (!r.pendingError) r.pendingError = FILE_ERR_NOT_FOUND;
        return;
    }
    FileRequest& q = FILE_BeginRequest(FREQ_READ);
    q.U32(r.handle);
    q.U32(NamedPosition(r, position));
    q.U16(count);
    FileReply reply = FILE_SendRequest();
    if (reply.Status() != 0) {
        TransferFailed(r, reply.Status());
        return;
    }
    std::uint32_t got = std::min<std::uint32_t>(reply.AfterLength(), count);
    std::memcpy(block->data, reply.After(), got);
    if (got < count) std::memset(block->data + got, 0, count - got);
    r.hostPosition = static_cast<std::int32_t>(position + got);
}

bool TransferWrite(FileRecord& r, const std::uint8_t* data, std::uint32_t position,
                   std::uint32_t count) {
    if (r.handle == kNoPosition) {
        if (!r.pendingError) r.pendingError = FILE_ERR_NOT_FOUND;
        return false;
    }
    FileRequest& q = FILE_BeginRequest(FREQ_WRITE);
    q.U32(r.handle);
    q.U32(NamedPosition(r, position));
    q.U16(count);
    q.Bytes(data, count);
    FileReply reply = FILE_SendRequest();
    if (reply.Status() != 0) {
        TransferFailed(r, reply.Status());
        return false;
    }
    r.hostPosition = static_cast<std::int32_t>(position + count);
    return true;
}

void MarkChanged(FileObject* file) {
    if (file->currentBlock) file->currentBlock->flags |= FILE_CHANGED;
    file->file.mode |= FILE_CHANGED;
}

// After bytes were written up to the cursor: the valid data and the size grow with them.
void Extend(FileObject* file) {
    if (file->cursor > file->end) file->end = file->cursor;
    std::uint32_t reach = file->blockBase + static_cast<std::uint32_t>(file->end - file->dataStart);
    if (reach > file->file.size) file->file.size = reach;
}

}  // namespace

std::uint32_t FILE_Position(const FileObject* file) {
    if (file->dataStart)
        return file->blockBase + static_cast<std::uint32_t>(file->cursor - file->dataStart);
    return file->blockBase + file->blockOffset;
}

void FILE_Unmap(FileObject* file) {
    if (!file->dataStart) return;
    file->blockOffset = static_cast<std::uint32_t>(file->cursor - file->dataStart);
    file->dataStart = file->cursor = file->end = nullptr;
}

void FILE_RecordObjectError(FileObject* file, std::uint32_t error) {
    FILE_SetError(error, file->flags, file->file.path);
}

void FILE_WriteBack(FileObject* file) {
    BlockRecord* block = file->currentBlock;
    if (!block || !(block->flags & FILE_CHANGED)) return;
    FileRecord& r = file->file;
    std::uint32_t position = static_cast<std::uint32_t>(block->position);
    if (position > r.hostLength) return;  // stays changed
    std::uint32_t count = std::min<std::uint32_t>(r.size - position, FILE_BLOCK_SIZE);
    if (TransferWrite(r, block->data, position, count))
        r.hostLength = std::max(r.hostLength, position + count);
    block->flags &= ~FILE_CHANGED;
    r.mode &= ~FILE_CHANGED;
}

int FILE_FillBlock(FileObject* file, FileIntent intent) {
    FILE_WriteBack(file);
    FileRecord& r = file->file;
    std::uint32_t position = FILE_Position(file);
    file->dataStart = file->cursor = file->end = nullptr;
    file->blockBase = position & kBlockMask;
    file->blockOffset = position - file->blockBase;
    std::int32_t base = static_cast<std::int32_t>(file->blockBase);

    BlockRecord* block = file->currentBlock;
    if (!block || block->position != base) {
        std::uint32_t set = (file->blockBase / FILE_BLOCK_SIZE) & (r.sets - 1);
        BlockRecord* ways = file->blocks + 2 * set;
        if (ways[0].position == base) block = &ways[0];
        else if (ways[1].position == base) block = &ways[1];
        else {
            block = ways[1].lastUse < ways[0].lastUse ? &ways[1] : &ways[0];
            block->flags = r.mode & 0xFFFF0000u;
            block->position = base;
            if (file->blockBase < r.size)
                TransferRead(r, block, file->blockBase,
                             std::min<std::uint32_t>(r.size - file->blockBase, FILE_BLOCK_SIZE));
        }
    }
    block->lastUse = ++Blocks().useCounter;
    file->currentBlock = r.current = block;
    r.mappedPosition = base;
    if (intent == FileIntent::Write) MarkChanged(file);

    if (r.pendingError) {
        block->flags |= r.pendingError & FILE_BLOCK_ERRORS;
        r.pendingError = 0;
    }
    if (block->flags & FILE_BLOCK_ERRORS) {
        FILE_RecordObjectError(file, block->flags & FILE_BLOCK_ERRORS);
        return -1;
    }
    if (position > r.size) {
        FILE_RecordObjectError(file, FILE_ERR_EOF);
        return -1;
    }
    file->dataStart = block->data;
    file->cursor = block->data + file->blockOffset;
    std::uint32_t valid = std::min<std::uint32_t>(r.size - file->blockBase, FILE_BLOCK_SIZE);
    file->end = block->data + valid;
    return position < r.size ? 1 : 0;
}

// ---- byte and block access -----------------------------------------------------------------

int FILE_ReadByte(FileObject* file) {
    if (!FILE_CheckObject(file)) return -1;
    if (!file->dataStart || file->cursor >= file->end) {
        if (FILE_FillBlock(file, FileIntent::Read) <= 0) return -1;
    }
    return *file->cursor++;
}

int FILE_Read(FileObject* file, void* buffer, int n) {
    if (!FILE_CheckObject(file) || n < 0) return -1;
    auto* out = static_cast<std::uint8_t*>(buffer);
    int done = 0;
    while (done < n) {
        if (!file->dataStart || file->cursor >= file->end) {
            int r = FILE_FillBlock(file, FileIntent::Read);
            if (r < 0) return -1;
            if (r == 0) break;
        }
        int k = std::min<int>(n - done, static_cast<int>(file->end - file->cursor));
        std::memcpy(out + done, file->cursor, k);
        file->cursor += k;
        done += k;
    }
    return done;
}

int FILE_ReadInPlace(FileObject* file, const std::uint8_t** out, int n) {
    if (!FILE_CheckObject(file)) return -1;
    if (!file->dataStart || file->cursor >= file->end) {
        int r = FILE_FillBlock(file, FileIntent::Read);
        if (r <= 0) return r;
    }
    int k = std::min<int>(n, static_cast<int>(file->end - file->cursor));
    *out = file->cursor;
    file->cursor += k;
    return k;
}

int FILE_WriteInPlace(FileObject* file, std::uint8_t** out, int n) {
    if (!FILE_CheckObject(file)) return -1;
    if (!file->dataStart || file->cursor == file->dataStart + FILE_BLOCK_SIZE) {
        if (FILE_FillBlock(file, FileIntent::Write) < 0) return -1;
    }
    int k = std::min<int>(n, static_cast<int>(file->dataStart + FILE_BLOCK_SIZE - file->cursor));
    MarkChanged(file);
    *out = file->cursor;
    file->cursor += k;
    Extend(file);
    return k;
}

int FILE_Write(FileObject* file, const void* data, int n) {
    if (!FILE_CheckObject(file) || n < 0) return -1;
    const auto* in = static_cast<const std::uint8_t*>(data);
    int done = 0;
    while (done < n) {
        if (!file->dataStart || file->cursor == file->dataStart + FILE_BLOCK_SIZE) {
            if (FILE_FillBlock(file, FileIntent::Write) < 0) return -1;
        }
        int k = std::min<int>(n - done,
                              static_cast<int>(file->dataStart + FILE_BLOCK_SIZE - file->cursor));
        std::memcpy(file->cursor, in + done, k);
        file->cursor += k;
        done += k;
        MarkChanged(file);
        Extend(file);
    }
    return n;
}

int FILE_WriteChar(FileObject* file, int c) {
    std::uint8_t byte = static_cast<std::uint8_t>(c);
    return FILE_Write(file, &byte, 1) == 1 ? byte : -1;
}

int FILE_Flush(FileObject* file) {
    if (!FILE_CheckObject(file)) return -1;
    FILE_WriteBack(file);
    return 0;
}

void FILE_MarkDirty(FileObject* file) {
    if (FILE_CheckObject(file)) MarkChanged(file);
}

std::int32_t FILE_Seek(FileObject* file, std::int64_t position) {
    if (!FILE_CheckObject(file)) return -1;
    std::int64_t size = file->file.size;
    std::uint32_t p = static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, size));
    if (file->dataStart && p >= file->blockBase &&
        p <= file->blockBase + static_cast<std::uint32_t>(file->end - file->dataStart)) {
        file->cursor = file->dataStart + (p - file->blockBase);
        return static_cast<std::int32_t>(p);
    }
    FILE_Unmap(file);
    file->blockBase = p & kBlockMask;
    file->blockOffset = p - file->blockBase;
    return static_cast<std::int32_t>(p);
}

std::int32_t FILE_Tell(FileObject* file) {
    if (!FILE_CheckObject(file)) return -1;
    return static_cast<std::int32_t>(FILE_Position(file));
}
