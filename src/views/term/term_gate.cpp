// The host services of TERM.GATE terminals: request frames parsed out of the target's output and
// answered with reply frames that go out before any other input: host files, a temporary name,
// the tick count and the time.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general.h"
#include "core/timing.h"
#include "views/term/term_internal.h"

namespace {

constexpr std::uint8_t kStx = 2, kEtx = 3;
constexpr std::uint8_t kOk = 0, kFailed = 255;
// The most a read answers: the status byte and the data must fit the length byte.
constexpr int kReadMax = 254;
constexpr int kLastOpenMode = 11;
enum : std::uint8_t {
    kOpen = 1, kClose = 2, kRead = 3, kWrite = 4, kSeek = 5, kTell = 6, kLength = 7, kTempName = 8,
    kRemove = 17, kRename = 18, kTicks = 33, kTime = 34,
};
// A frame whose checksum failed still owns its end byte: frame bytes are never shown.
enum : int { kIdle = 0, kLengthNext = 1, kPayload = 2, kEndNext = 3, kBadEndNext = 4 };
constexpr std::uint32_t kSeekValue = 0x3FFFFFFFu;   // under the origin bits 31-30

struct Reply {
    std::uint8_t data[255];
    int n = 0;
    void Byte(int v) {
        if (n < 255) data[n++] = static_cast<std::uint8_t>(v);
    }
    void Word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void Bytes(const void* p, int count) {
        count = std::min(count, 255 - n);
        std::memcpy(data + n, p, static_cast<std::size_t>(count));
        n += count;
    }
};

std::uint32_t Word(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

FileObject** FileSlot(TermChannel& t, int handle) {
    if (handle < TERM_FIRST_FILE || handle >= TERM_FIRST_FILE + TERM_GATE_FILES) return nullptr;
    FileObject** f = &t.files[handle - TERM_FIRST_FILE];
    return *f ? f : nullptr;
}

std::string Text(const std::uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(std::max(0, n))); }

bool Open(TermChannel& t, const std::uint8_t* q, int length, Reply& r) {
    if (length < 3 || q[1] > kLastOpenMode) return false;
    const int mode = q[1];
    FileObject** slot = std::find(std::begin(t.files), std::end(t.files), nullptr);
    if (slot == std::end(t.files)) return false;
    std::uint32_t flags = FILE_FLAG_READ;
    switch (mode / 2) {
    case 1: flags |= FILE_FLAG_WRITE; break;
    case 2:
    case 3: flags |= FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_OPEN_ALWAYS; break;
    case 4:
    case 5: flags |= FILE_FLAG_WRITE | FILE_FLAG_OPEN_ALWAYS; break;
    default: break;
    }
    if (!(mode & 1)) flags |= FILE_FLAG_TEXT;
    const std::string name = Text(q + 3, length - 3);
    FileObject* f = FILE_Open(name.c_str(), flags);
    if (!f) return false;
    if (mode / 2 >= 4) FILE_Seek(f, FILE_GetSize(f));
    *slot = f;
    r.Byte(kOk);
    r.Byte(TERM_FIRST_FILE + static_cast<int>(slot - std::begin(t.files)));
    return true;
}

bool Seek(FileObject* f, std::uint32_t word, Reply& r) {
    std::int64_t position = 0;
    switch (word >> 30) {
    case 0: position = word; break;
    case 1: position = FILE_Tell(f); break;
    case 2: {
        // The low 30 bits as a signed offset from the current position.
        std::int64_t offset = word & kSeekValue;
        if (offset & 0x20000000) offset -= 0x40000000;
        position = FILE_Tell(f) + offset;
        break;
    }
    default: position = static_cast<std::int64_t>(FILE_GetSize(f)) + static_cast<std::int32_t>(word); break;
    }
    const std::int32_t at = FILE_Seek(f, std::max<std::int64_t>(0, position));
    if (at < 0) return false;
    r.Byte(kOk);
    r.Word(static_cast<std::uint32_t>(at));
    return true;
}

// Serves one request; false answers the failure status.
bool Serve(TermChannel& t, const std::uint8_t* q, int length, Reply& r) {
    if (length < 1) return false;
    const int handle = length > 1 ? q[1] : -1;
    FileObject** f = FileSlot(t, handle);
    switch (q[0]) {
    case kOpen: return Open(t, q, length, r);
    case kClose:
        if (!f) return false;
        FILE_Close(*f);
        *f = nullptr;
        r.Byte(kOk);
        return true;
    case kRead: {
        if (length < 3) return false;
        r.Byte(kOk);
        if (handle == 0) return true;
        if (!f) return false;
        std::uint8_t data[kReadMax];
        const int n = FILE_Read(*f, data, std::min<int>(q[2], kReadMax));
        if (n < 0) return false;
        r.Bytes(data, n);
        return true;
    }
    case kWrite: {
        const int n = length - 2;
        if (handle == 1 || handle == 2) {
            TERM_ProcessData(t, q + 2, n, false);
        } else if (!f || FILE_Write(*f, q + 2, n) != n) {
            return false;
        }
        r.Byte(kOk);
        r.Byte(n);
        return true;
    }
    case kSeek: return f && length >= 6 && Seek(*f, Word(q + 2), r);
    case kTell:
    case kLength:
        if (!f) return false;
        r.Byte(kOk);
        r.Word(q[0] == kTell ? static_cast<std::uint32_t>(FILE_Tell(*f)) : FILE_GetSize(*f));
        return true;
    case kTempName: {
        char name[FILE_PATH_MAX] = {}, full[FILE_PATH_MAX] = {};
        FILE_MakeTempName(name);
        FILE_ExpandInTempDir(full, name);
        r.Byte(kOk);
        r.Bytes(full, static_cast<int>(std::strlen(full)));
        return true;
    }
    case kRemove: {
        const std::string name = Text(q + 1, length - 1);
        if (name.empty() || name.find_first_of("?*") != std::string::npos) return false;
        if (FILE_Delete(name.c_str(), 0) != 1) return false;
        r.Byte(kOk);
        return true;
    }
    case kRename: {
        if (length < 2 || 2 + q[1] > length) return false;
        const std::string from = Text(q + 2, q[1]), to = Text(q + 2 + q[1], length - 2 - q[1]);
        if (from.empty() || to.empty() || FILE_Rename(from.c_str(), to.c_str(), 0) != 1) return false;
        r.Byte(kOk);
        return true;
    }
    case kTicks:
    case kTime:
        r.Byte(kOk);
        r.Word(q[0] == kTicks ? HOST_GetTickCount() : static_cast<std::uint32_t>(COM_ReadTimeStamp()));
        return true;
    default: return false;
    }
}

// Frames the reply, which the channel sends before any other input.
void QueueReply(TermChannel& t, const Reply& r) {
    int sum = r.n;
    t.reply[0] = kStx;
    t.reply[1] = static_cast<std::uint8_t>(r.n);
    std::memcpy(t.reply + 2, r.data, static_cast<std::size_t>(r.n));
    for (int i = 0; i < r.n; ++i) sum += r.data[i];
    t.reply[2 + r.n] = static_cast<std::uint8_t>(sum);
    t.reply[3 + r.n] = kEtx;
    t.replyLength = r.n + 4;
    t.replySent = 0;
}

}  // namespace

bool TERM_FrameByte(TermChannel& t, std::uint8_t byte) {
    switch (t.frameState) {
    case kIdle:
        if (byte != kStx) return false;
        t.frameState = kLengthNext;
        return true;
    case kLengthNext:
        t.frameLength = byte;
        t.frameChecksum = byte;
        t.frameIndex = 0;
        t.frameState = kPayload;
        return true;
    case kPayload:
        if (t.frameIndex < t.frameLength) {
            t.request[t.frameIndex++] = byte;
            t.frameChecksum += byte;
            return true;
        }
        t.frameState = byte == (t.frameChecksum & 0xFF) ? kEndNext : kBadEndNext;
        return true;
    default: {
        const bool good = t.frameState == kEndNext;
        t.frameState = kIdle;
        if (good && byte == kEtx) {
            Reply r;
            FILE_ClearError();
            if (!Serve(t, t.request, t.frameLength, r)) {
                r.n = 0;
                r.Byte(kFailed);
            }
            QueueReply(t, r);
        }
        return true;
    }
    }
}

void TERM_CloseGateFiles(TermChannel& t) {
    for (FileObject*& f : t.files)
        if (f) {
            FILE_Close(f);
            f = nullptr;
        }
}
