// The channels the emulator moves itself (mode 1): their announcement to the emulator, and the
// one exchange message per poll cycle that carries the host queues' data in and the emulator's
// data out for all of them.
#include <algorithm>
#include <cstring>

#include "link/emu_state.h"
#include "link/message.h"
#include "link/services.h"
#include "views/fdx/fdx_internal.h"
#include "win/msgline.h"

namespace {

constexpr std::uint8_t kExchange = 0;
constexpr int kRequestMax = 12288;
constexpr int kReserve = 4100;   // room the emulator keeps for one message and its framing
// In the reply's flag byte, the first three bits each announce two 32-bit numbers behind it; the
// others carry no data.
enum : std::uint8_t {
    kTotals = 0x1, kUsed = 0x2, kHeld = 0x4, kActivity = 0x10, kFull = 0x20, kOverflow = 0x40,
};

struct Writer {
    std::uint8_t* p;
    int n = 0;
    void Byte(int v) { p[n++] = static_cast<std::uint8_t>(v); }
    void U16(int v) {
        Byte(v & 0xFF);
        Byte((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
};

// Reads past the end give 0, so a reply that runs out shows no flags and a zero length.
struct Reader {
    const std::uint8_t* p;
    int n, at = 0;
    bool Has(int k) const { return at + k <= n; }
    int Byte() { return Has(1) ? p[at++] : 0; }
    int U16() {
        const int lo = Byte();
        return lo | (Byte() << 8);
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return v;
    }
};

void UpdateEmulatorFree(FdxChannel& c) {
    // Each held message costs two bytes for its length: of a 65536-byte buffer holding 3 messages
    // of 100 bytes together, 65536 - 6 - 100 - 4100 = 61330 are free.
    c.emulatorFree = std::max(0, c.emulatorBufferSize - 2 * c.emulatorHeldMessages - c.emulatorHeldBytes - kReserve);
}

// The channel's part of the request; false when the requesting channel's data did not all fit.
bool PutChannel(FdxChannel& c, Writer& w) {
    w.Byte(c.emulatorChannel);
    w.Byte(c.state & 0xFF);
    if (c.direction == FDX_OUT) {
        const int pending = c.chunkPending ? 1 : 0;
        // An OutChannel sends the room in its host queue instead of data; a pending chunk counts
        // as one more length word.
        w.U32(static_cast<std::uint32_t>(
            std::max(0, static_cast<int>(c.queue.size()) - 2 * (c.queuedMessages + pending) - c.queuedBytes - kReserve)));
        return true;
    }
    bool all = true;
    while (c.state) {
        const int n = FDX_QueueNextLength(c);
        if (n < 0) break;
        // Nothing is taken before this test, so a message that does not fit stays queued for a
        // later exchange. With 100 bytes free, 95 pass and 96 wait.
        if (n >= c.emulatorFree - 4 || w.n + n + 4 >= kRequestMax) {
            all = false;
            break;
        }
        w.U16(n);
        FDX_QueueTake(c, w.p + w.n, n);
        w.n += n;
        // The next turn of the loop must see the smaller room; the reply later replaces this
        // estimate.
        c.emulatorFree -= n + 2;
        c.changed = 1;
    }
    w.U16(0);
    return all;
}

void TakeReply(FdxChannel& c, Reader& r) {
    const int flags = r.Byte();
    // The fields have no tags, so they must be read in exactly this order. Totals are increments
    // and stay as they are when absent, while absent used and held counts mean zero.
    if (flags & kTotals) {
        c.targetTotalBytes += r.U32();
        c.targetTotalMessages += r.U32();
    }
    c.targetUsedBytes = (flags & kUsed) ? static_cast<int>(r.U32()) : 0;
    c.targetUsedMessages = (flags & kUsed) ? static_cast<int>(r.U32()) : 0;
    c.emulatorHeldBytes = (flags & kHeld) ? static_cast<int>(r.U32()) : 0;
    c.emulatorHeldMessages = (flags & kHeld) ? static_cast<int>(r.U32()) : 0;
    if (flags & kActivity) c.targetActivity = c.changed = 1;
    if (flags & kFull) c.full = 1;
    if (flags & kOverflow) c.overflow = 1;
    UpdateEmulatorFree(c);
    if (c.direction != FDX_OUT) return;
    for (int n; r.Has(2) && (n = r.U16()) != 0;) {
        if (!r.Has(n)) break;
        FDX_QueuePut(c, r.p + r.at, n);
        r.at += n;
        c.changed = 1;
    }
}

}  // namespace

bool FDX_AnnounceChannel(FdxChannel& c, int operation) {
    std::uint32_t channel = static_cast<std::uint32_t>(c.emulatorChannel);
    const int s = LINK_SetupFdxChannel(c.buffer.offset, c.buffer.access, static_cast<std::uint8_t>(c.direction),
                                       c.protocol, static_cast<std::uint32_t>(c.dataSize),
                                       static_cast<std::uint32_t>(c.emulatorBufferSize), operation, &channel);
    if (s != 1) {
        EMU_ShowError();
        return false;
    }
    // Only opening assigns a number; the other operations pass the one the channel already has.
    if (operation == 1) c.emulatorChannel = static_cast<int>(channel);
    if (operation != 2) UpdateEmulatorFree(c);
    return true;
}

int FDX_Exchange(FdxChannel* requesting, std::uint32_t wait) {
    FdxChannel* order[FDX_MAX_CHANNELS];
    int count = 0;
    // The requesting channel gets the limited request space first. TakeReply later walks the same
    // array, because the reply is read in the order of the request.
    if (requesting && requesting->mode == 1) order[count++] = requesting;
    for (int i = 0; i < FDX_SlotsInUse(); ++i)
        if (FdxChannel* c = FDX_ChannelAt(i); c && c != requesting && c->mode == 1) order[count++] = c;
    if (!count) return 0;
    LinkMessage* m = LINK_GetMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    Writer w{m->data()};
    bool requestDone = false;
    for (int i = 0; i < count; ++i) {
        const bool all = PutChannel(*order[i], w);
        if (order[i] == requesting) requestDone = all;
    }
    // A zero in place of a channel number closes the list.
    w.Byte(0);
    m->bytes[LM_COMMAND] = LINK_CMD_FDX_SETUP;
    m->bytes[LM_SUBCODE] = kExchange;
    // The wait is passed on only when all the requesting channel's data went out; otherwise these
    // header fields keep the zeros from the memset.
    if (requesting && requesting->mode == 1 && requestDone) {
        LINK_Put16(m, LM_ADDRESS, static_cast<std::uint16_t>(wait));
        m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(requesting->emulatorChannel);
    }
    int s = LINK_Transmit(m, LINK_Lengths(static_cast<std::uint32_t>(LINK_HEADER_SIZE + w.n), LINK_HEADER_SIZE + LINK_DATA_SIZE),
                          LINK_HEADER_SIZE);
    if (s == 0) s = LINK_WaitResult(m);
    if (s != 1) {
        EMU_ShowError();
        return 0;
    }
    // The reader's limit is the whole data area, not the length of the reply; the flags and zero
    // lengths decide where each channel's part ends.
    Reader r{m->data(), static_cast<int>(LINK_DATA_SIZE)};
    for (int i = 0; i < count; ++i) TakeReply(*order[i], r);
    return 1;
}
