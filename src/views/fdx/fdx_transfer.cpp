// Moving messages between the host queues and the target buffers: the OutChannel reader, the
// InChannel writer with its view of the target's read position, and the poller that runs them.
#include <algorithm>
#include <cstring>

#include "core/timing.h"
#include "debug/access.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "views/fdx/fdx_internal.h"
#include "win/msgline.h"

namespace {

// Byte offsets in the buffer's header; the data area follows at FDX_HEADER.
constexpr int kStateWord = 0, kHostReadWord = 4, kTargetReadWord = 6;
constexpr int kStripLength = 20;
// Twenty columns of 500 ms make each strip cover about ten seconds.
constexpr std::uint32_t kStripInterval = 500;
constexpr char kStripMark = '\n';

// The offset counts from the start of the header, so callers add FDX_HEADER to a data position.
AddressValue At(const FdxChannel& c, int offset) {
    const std::uint32_t access = c.buffer.access | ((c.protocol & FDX_P_RUNTIME) ? FDX_RUNTIME_CLASS : 0);
    return AddressValue{c.buffer.offset + static_cast<std::uint32_t>(offset), access};
}

void PollStateFirst(const FdxChannel& c) {
    if (LINK_IsSimulatorKind() || (c.protocol & FDX_P_POLL_STATE)) LINK_PollEmulatorState(0);
}

void Disable(FdxChannel& c) {
    // From here on StateWritten returns false, which ends both transfer directions for the channel
    // before they touch its data.
    c.state = 0;
    c.changed = 1;
}

void MemoryFailed(FdxChannel& c) {
    Disable(c);
    EMU_ShowError();
}

// Data-area bytes [pos, pos + n) read in the aligned 32-bit words around them, the words cut to the
// buffer so that nothing outside it is touched.
bool ReadData(FdxChannel& c, int pos, int n, std::uint8_t* out) {
    // With the buffer at 0x1000, pos 5 and n 3, the bytes 0x1015 to 0x1017 are wanted: the word at
    // 0x1014 is read and the copy starts at its second byte.
    const std::uint32_t first = c.buffer.offset + FDX_HEADER + static_cast<std::uint32_t>(pos);
    const std::uint32_t from = std::max(first & ~3u, c.buffer.offset + FDX_HEADER);
    const std::uint32_t end = first + static_cast<std::uint32_t>(n);
    const std::uint32_t to = std::min((end + 3) & ~3u, c.buffer.offset + static_cast<std::uint32_t>(c.bufferSize));
    // The longest request is a full message plus the code behind it, 4097 bytes; alignment adds at
    // most three at either end.
    std::uint8_t words[FDX_MAX_MESSAGE + 16];
    if (EMU_ReadMemoryAnyWidth(At(c, static_cast<int>(from - c.buffer.offset)), words, to - from) != 1) {
        MemoryFailed(c);
        return false;
    }
    std::memcpy(out, words + (first - from), static_cast<std::size_t>(n));
    return true;
}

bool WriteBytes(FdxChannel& c, int offset, const std::uint8_t* data, int n) {
    if (EMU_WriteMemoryBlock(At(c, offset), static_cast<std::uint32_t>(n), 1, data, 0) == 1) return true;
    MemoryFailed(c);
    return false;
}

bool WriteWord(FdxChannel& c, int offset, int value) {
    // Header words are stored high byte first, unlike the message lengths in the data area, which
    // have the low byte first.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return WriteBytes(c, offset, b, 2);
}

// The state word, when the channel writes it and it changed; false when the transfer ends here.
bool StateWritten(FdxChannel& c) {
    // A stopped channel still gets its 0 written once before the transfer ends. The initial
    // writtenState of -1 makes the first call write.
    if (c.writeState && c.state != c.writtenState) {
        if (!WriteWord(c, kStateWord, c.state)) {
            // The failed write has already set the state to 0; recording 0 as written keeps later
            // calls from trying the same memory again.
            c.writtenState = 0;
            return false;
        }
        c.writtenState = c.state;
    }
    return c.state != 0;
}

void BufferError(FdxChannel& c) {
    Disable(c);
    FDX_ShowBufferError(c);
}

int BufferFailure(FdxChannel& c) {
    BufferError(c);
    return 0;
}

void Moved(FdxChannel& c) {
    c.targetActivity = 1;
    c.changed = 1;
}

}  // namespace

// Messages lie upward in the data area, each behind its code. The loop advances readPosition in
// the host only, and the target learns of it when an end code is met at the start of a turn.
int FDX_ReadTargetOut(FdxChannel& c) {
    c.targetUsedBytes = c.targetUsedMessages = 0;
    PollStateFirst(c);
    if (!StateWritten(c)) return 0;
    int result = 1;
    // A wrap needs a message between it and the next one, and one read takes at most as many
    // bytes of codes and messages as the data area holds: frames that lead back to where they
    // began end the read with the buffer's error.
    bool wrapped = false;
    int walked = 0;
    for (;;) {
        std::uint8_t code = 0;
        if (!ReadData(c, c.readPosition, 1, &code)) return 0;
        int header = 1, length = code;
        if (code == FDX_CODE_END) {
            // The write is skipped when the target already has this position; -1 after
            // initialisation forces the first one.
            if (c.readPosition != c.reportedPosition) {
                if (!WriteWord(c, kHostReadWord, c.readPosition)) return 0;
                c.reportedPosition = c.readPosition;
            }
            return result;
        }
        if (code == FDX_CODE_WRAP) {
            if (wrapped) return BufferFailure(c);
            wrapped = true;
            ++walked;
            c.readPosition = 0;
            continue;
        }
        if (code == FDX_CODE_ESCAPE) {
            std::uint8_t l[2];
            if (c.readPosition + 3 > c.dataSize) return BufferFailure(c);
            if (!ReadData(c, c.readPosition + 1, 2, l)) return 0;
            // The bytes 0x2C 0x01 give 300.
            length = l[0] | (l[1] << 8);
            header = 3;
            if (length > FDX_MAX_MESSAGE) return BufferFailure(c);
        } else if (code == FDX_CODE_SPECIAL) {
            c.full = 1;
            length = 0;
        } else if (code > FDX_SHORT_MAX) {
            return BufferFailure(c);
        }
        // The code behind the message must lie in the data area too. With 64 bytes, position 60
        // and a one-byte code, length 2 passes with the next code at 63, and length 3 fails.
        if (c.readPosition + header + length >= c.dataSize) return BufferFailure(c);
        if (walked + header + length > c.dataSize) return BufferFailure(c);
        // readPosition still points at this message's code, so the next call reads it again once
        // the queue has room.
        if (length && !FDX_QueueFits(c, length)) {
            c.overflow = 1;
            return result;
        }
        std::uint8_t message[FDX_MAX_MESSAGE + 1];
        // One byte more than the message brings the next code along.
        if (!ReadData(c, c.readPosition + header, length + 1, message)) return 0;
        // A special marker carries no data: it only raises the full flag.
        if (length) {
            FDX_QueuePut(c, message, length);
            c.targetTotalBytes += static_cast<std::uint32_t>(length);
            ++c.targetTotalMessages;
            c.targetUsedBytes += length;
            ++c.targetUsedMessages;
        }
        c.readPosition += header + length;
        walked += header + length;
        // A special marker carries no data: it is no message between two wraps.
        if (length) wrapped = false;
        result = 2;
        Moved(c);
        // The end code is already known, so no further read is needed. The new position is
        // reported by the next call, which starts on that end code.
        if (message[length] == FDX_CODE_END) return 2;
    }
}

namespace {

// The target's read position from the header, and what it has not read yet of what the host
// wrote: walked in the host's copy from there down to the write position.
int RefreshTargetRead(FdxChannel& c) {
    std::uint8_t w[2];
    if (EMU_ReadMemoryAnyWidth(At(c, kTargetReadWord), w, 2) != 1) {
        MemoryFailed(c);
        return -1;
    }
    const int r = (w[0] << 8) | w[1];
    const int top = c.dataSize - 1;
    // This must come before the walk, which uses the position as an index into the mirror.
    if (r > top) {
        BufferError(c);
        return -1;
    }
    c.readPosition = r;
    int bytes = 0, messages = 0;
    bool wrapped = false;
    // InChannel messages run downward: the code is on top, its data below. From position 50 a code
    // of 5 leads to 50 - 5 - 1 = 44. An unexpected code ends the walk with the counts so far.
    for (int p = r; p != c.writePosition;) {
        const std::uint8_t code = c.mirror[static_cast<std::size_t>(p)];
        int n = code, header = 1;
        if (code == FDX_CODE_WRAP) {
            // A second wrap would repeat the same path, so the walk stops there.
            if (wrapped) break;
            wrapped = true;
            p = top;
            continue;
        }
        if (code == FDX_CODE_ESCAPE) {
            if (p < 2) break;
            n = c.mirror[static_cast<std::size_t>(p - 2)] | (c.mirror[static_cast<std::size_t>(p - 1)] << 8);
            header = 3;
        } else if (code == FDX_CODE_END || code > FDX_SHORT_MAX) {
            break;
        }
        bytes += n;
        ++messages;
        p -= n + header;
        if (p < 0) break;
    }
    c.targetUsedBytes = bytes;
    c.targetUsedMessages = messages;
    // What was unconfirmed and is no longer unread has been taken by the target: 300 bytes before
    // and 100 now add 200 to the total.
    c.targetTotalBytes += static_cast<std::uint32_t>(std::max(0, c.unconfirmedBytes - bytes));
    c.targetTotalMessages += static_cast<std::uint32_t>(std::max(0, c.unconfirmedMessages - messages));
    c.unconfirmedBytes = bytes;
    c.unconfirmedMessages = messages;
    return r;
}

}  // namespace

// Writes one message per call, below the current write position; Cycle repeats the call while it
// returns 2.
int FDX_WriteTargetIn(FdxChannel& c) {
    PollStateFirst(c);
    if (!StateWritten(c)) return 0;
    const int n = FDX_QueueNextLength(c);
    if (n < 0) {
        // With nothing to send, the target is still read while it may hold unread messages, so
        // that the used counts and totals catch up.
        if (c.writePosition != c.readPosition || c.unconfirmedMessages) RefreshTargetRead(c);
        return 0;
    }
    const int h = n > FDX_SHORT_MAX ? 3 : 1;
    const int top = c.dataSize - 1;
    // The test runs first on the last known read position, and target memory is read only when
    // that says no. After a failed read the state is 0, which the callers turn into result 0;
    // otherwise the buffer is full and they return 1.
    auto refreshed = [&](auto fits) {
        if (fits()) return true;
        if (RefreshTargetRead(c) < 0) return false;
        if (fits()) return true;
        c.full = 1;
        return false;
    };
    // Code, data and a spare position must fit below the write position. From 20, a message of 18
    // bytes still fits, one of 19 wraps to the top.
    if (c.writePosition - h - n - 1 < 0) {
        // The top is free only when the reader is not below the writer. It must not stand on the
        // top itself either, or the new write position would equal it and look like an empty
        // buffer.
        if (!refreshed([&] { return c.readPosition >= c.writePosition && c.readPosition < top; })) return c.state ? 1 : 0;
        const std::uint8_t zero = 0, wrap = FDX_CODE_WRAP;
        // The end code goes to the top before the wrap code is written, so a target that follows
        // the wrap finds an end there and not old data.
        if (!WriteBytes(c, FDX_HEADER + top, &zero, 1) || !WriteBytes(c, FDX_HEADER + c.writePosition, &wrap, 1)) return 0;
        // The mirror must repeat every write, because RefreshTargetRead walks it instead of target
        // memory.
        c.mirror[static_cast<std::size_t>(top)] = 0;
        c.mirror[static_cast<std::size_t>(c.writePosition)] = FDX_CODE_WRAP;
        c.writePosition = top;
    }
    const int w = c.writePosition;
    // The reader must not stand in the range about to be overwritten: for w 50 and 10 bytes,
    // positions 38 to 49 block. Equality with w means all was read.
    if (!refreshed([&] { return !(c.readPosition < w && c.readPosition >= w - h - n - 1); })) return c.state ? 1 : 0;
    if (w - h - n < 0) {
        // A message longer than the whole data area can never be written.
        c.full = 1;
        return 1;
    }
    std::uint8_t* m = c.mirror.data();
    const int low = w - h - n;
    // The new end code lies directly below the data and becomes the next write position.
    m[low] = 0;
    FDX_QueueTake(c, m + low + 1, n);
    if (h == 3) {
        // A length of 300 is stored as 44, 1 and the escape code, the order RefreshTargetRead
        // expects below the code.
        m[w - 2] = static_cast<std::uint8_t>(n);
        m[w - 1] = static_cast<std::uint8_t>(n >> 8);
        m[w] = FDX_CODE_ESCAPE;
    } else {
        m[w] = static_cast<std::uint8_t>(n);
    }
    // The write is widened to whole words, for low 39 and w 50 to bytes 36 up to 52, exclusive.
    // The neighbouring bytes come from the mirror.
    const int from = low & ~3;
    const int to = std::min((w + 4) & ~3, c.dataSize);
    if (!WriteBytes(c, FDX_HEADER + from, m + from, to - from)) return 0;
    c.targetUsedBytes += n;
    c.unconfirmedBytes += n;
    ++c.targetUsedMessages;
    ++c.unconfirmedMessages;
    c.writePosition = low;
    Moved(c);
    return 2;
}

void FDX_InitChannel(FdxChannel& c) {
    c.nextStripTime = HOST_GetTickCount();
    c.hostActivity = c.overflow = c.targetActivity = c.full = 0;
    for (auto& s : c.strips) {
        std::memset(s, ' ', kStripLength);
        s[kStripLength] = 0;
    }
    c.targetUsedBytes = c.targetUsedMessages = 0;
    c.unconfirmedBytes = c.unconfirmedMessages = 0;
    c.targetTotalBytes = c.targetTotalMessages = 0;
    c.takenBytes = c.takenMessages = 0;
    FDX_QueueClear(c);
    // For an InChannel, both positions at 0 mean empty, and the first message finds no room below
    // and wraps to the top.
    c.writePosition = c.readPosition = 0;
    c.reportedPosition = -1;
    c.chunkPending = false;
    c.dccHeld = 0;
    c.dccLength = -1;
    std::fill(c.mirror.begin(), c.mirror.end(), 0);
    // These must be zero before the announcement, which computes emulatorFree from them.
    c.emulatorHeldBytes = c.emulatorHeldMessages = 0;
    if (c.mode == 1 && c.emulatorChannel) FDX_AnnounceChannel(c, 3);
    c.changed = 1;
}

namespace {

void ShiftStrips(FdxChannel& c, std::uint32_t now) {
    const int flags[4] = {c.hostActivity, c.overflow, c.targetActivity, c.full};
    for (int i = 0; i < 4; ++i) {
        // The oldest column drops out on the left and the new one enters at index 19; the
        // terminator at 20 stays.
        std::memmove(c.strips[i], c.strips[i] + 1, kStripLength - 1);
        c.strips[i][kStripLength - 1] = flags[i] ? kStripMark : ' ';
    }
    c.hostActivity = c.overflow = c.targetActivity = c.full = 0;
    // Counting from now means that a late poll adds one column, not one for each interval missed.
    c.nextStripTime = now + kStripInterval;
}

// One cycle over the channels, the requesting one first; done is set when the request is met.
int Cycle(FdxChannel* requesting, std::uint32_t wait, bool* done) {
    // All mode 1 channels are served here, so both loops below skip that mode.
    FDX_Exchange(requesting, wait);
    FdxChannel* order[FDX_MAX_CHANNELS];
    int n = 0;
    if (requesting) order[n++] = requesting;
    for (int i = 0; i < FDX_SlotsInUse(); ++i)
        if (FdxChannel* c = FDX_ChannelAt(i); c && c != requesting && c->mode != 1) order[n++] = c;
    int result = 0;
    for (int i = 0; i < n; ++i) {
        FdxChannel& c = *order[i];
        if (c.direction != FDX_IN || c.mode != 0) continue;
        int r;
        while ((r = FDX_WriteTargetIn(c)) == 2) {}
        // Only a full target buffer sets this bit; it keeps FDX_Poll cycling while time remains.
        result |= r & 1;
        // Zero means the requesting channel's queue is empty or the channel stopped, so more
        // waiting would gain nothing.
        if (&c == requesting && r == 0) {
            *done = true;
            return result;
        }
    }
    for (int i = 0; i < n; ++i) {
        FdxChannel& c = *order[i];
        if (c.direction != FDX_OUT || c.mode == 1) continue;
        result |= c.mode == 2 ? FDX_ReadDccOut(c) : FDX_ReadTargetOut(c);
    }
    if (requesting && requesting->direction == FDX_OUT && result == 2) *done = true;
    return result;
}

}  // namespace

void FDX_Poll(FdxChannel* requesting, std::uint32_t wait) {
    const std::uint32_t deadline = HOST_GetTickCount() + wait;
    for (;;) {
        bool done = false;
        const int result = Cycle(requesting, wait, &done);
        // A result of 0 means no channel handled here has anything to wait for. With mode 1
        // channels alone this ends after one cycle, the exchange having passed the wait on.
        if (done || wait == 0 || result == 0) break;
        // The signed difference stays right when the tick counter wraps: at 0xFFFFFFF0 with a
        // deadline of 0x10 it is -32, so polling goes on.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0) break;
    }
    const std::uint32_t now = HOST_GetTickCount();
    for (int i = 0; i < FDX_SlotsInUse(); ++i)
        if (FdxChannel* c = FDX_ChannelAt(i); c && static_cast<std::int32_t>(now - c->nextStripTime) >= 0) ShiftStrips(*c, now);
}
