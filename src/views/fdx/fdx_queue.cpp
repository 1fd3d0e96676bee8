// The host queue of an FDX channel: a byte ring of entries, each a 16-bit length in host order
// and the message. A length of 0xFFFF sends the reader back to the start of the ring.
#include <algorithm>
#include <cstring>

#include "views/fdx/fdx_internal.h"

namespace {

int Size(const FdxChannel& c) { return static_cast<int>(c.queue.size()); }

std::uint16_t LengthAt(const FdxChannel& c, int at) {
    std::uint16_t v;
    std::memcpy(&v, c.queue.data() + at, sizeof v);
    return v;
}
void StoreLength(FdxChannel& c, int at, std::uint16_t v) { std::memcpy(c.queue.data() + at, &v, sizeof v); }

// Where the next entry starts once the writer wrapped, or -1 when the message does not fit.
int PlaceFor(const FdxChannel& c, int n, bool* wraps) {
    int write = c.queueWrite;
    *wraps = false;
    if (write + n + 4 > Size(c)) {
        if (c.queueRead > write || c.queueRead == 0) return -1;
        *wraps = true;
        write = 0;
    }
    return write < c.queueRead && write + n + 2 >= c.queueRead ? -1 : write;
}

}  // namespace

bool FDX_QueueFits(const FdxChannel& c, int n) {
    bool wraps;
    return n < FDX_QUEUE_WRAP && PlaceFor(c, n, &wraps) >= 0;
}

int FDX_QueuePut(FdxChannel& c, const std::uint8_t* data, int n) {
    bool wraps = false;
    const int at = n < FDX_QUEUE_WRAP ? PlaceFor(c, n, &wraps) : -1;
    // The writer wraps even when the message then still does not fit: the reader follows the
    // marker to the start.
    if (wraps) {
        StoreLength(c, c.queueWrite, FDX_QUEUE_WRAP);
        c.queueWrite = 0;
    }
    if (at < 0) {
        c.overflow = 1;
        return 1;
    }
    StoreLength(c, at, static_cast<std::uint16_t>(n));
    if (n) std::memcpy(c.queue.data() + at + 2, data, static_cast<std::size_t>(n));
    c.queueWrite = at + n + 2;
    c.putSinceEmpty += n + 2;
    c.queuedBytes += n;
    ++c.queuedMessages;
    return 0;
}

int FDX_QueueNextLength(FdxChannel& c) {
    if (c.queueRead == c.queueWrite) {
        c.putSinceEmpty = 0;
        return -1;
    }
    if (LengthAt(c, c.queueRead) == FDX_QUEUE_WRAP) {
        c.queueRead = 0;
        if (c.queueRead == c.queueWrite) {
            c.putSinceEmpty = 0;
            return -1;
        }
    }
    return LengthAt(c, c.queueRead);
}

int FDX_QueueTake(FdxChannel& c, std::uint8_t* destination, int max) {
    const int n = FDX_QueueNextLength(c);
    if (n < 0 || !destination) return n;
    const int copied = std::min(n, max);
    std::memcpy(destination, c.queue.data() + c.queueRead + 2, static_cast<std::size_t>(copied));
    c.queueRead += n + 2;
    c.queuedBytes -= n;
    --c.queuedMessages;
    c.takenBytes += static_cast<std::uint32_t>(copied);
    ++c.takenMessages;
    c.hostActivity = 1;
    return copied;
}

void FDX_QueueClear(FdxChannel& c) {
    c.queueWrite = c.queueRead = 0;
    c.queuedBytes = c.queuedMessages = 0;
    c.putSinceEmpty = 0;
}
