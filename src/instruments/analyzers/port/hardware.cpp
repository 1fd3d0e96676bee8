/*
 * Exchanges fixed-layout messages with the emulator controller and keeps a local copy of the trace
 * records it returns. A configure message carries a whole PortConfig out and, on status 1, brings
 * the adjusted values back at the same offsets. State commands and the state query take the same
 * path through Message and Exchange. Records come on demand: PORT_StoreRecord checks the valid
 * map, ReadBlock requests the span around the index and Decode unpacks the replies into the one
 * shared store. PORT_AllocateStore has to set a depth before a record can be had.
 */
#include "instruments/analyzers/port/hardware.h"

#include <algorithm>
#include <cstring>

#include "link/column_code.h"
#include "link/message.h"

namespace {

// The configure record (offsets in the message).
enum ConfigOffset : int {
    // Slots take two bytes each, so the 32 of them fill 144 to 207 and the line mask follows at
    // 208. PC_BYTES is also the length sent.
    PC_COMMAND = 16, PC_ENABLE = 17, PC_RATE_KIND = 18, PC_STACK = 19, PC_RATE = 20, PC_SIZE = 24, PC_100MHZ = 28,
    PC_LATCH = 29, PC_CLOCK_BIT = 30, PC_ASYNC_DATA_MASK = 32, PC_ASYNC_DATA = 33, PC_ASYNC_CLOCK_MASK = 34,
    PC_ASYNC_CLOCK = 35, PC_ASYNC_MODE = 36, PC_ASYNC_CLOCK_POL = 37, PC_ASYNC_DATA_POL = 38, PC_ASYNC_TIME = 40,
    PC_TSYNC_DONTCARE = 48, PC_TSYNC_LEVEL = 56, PC_TSELECT_BUS = 64, PC_TSYNC_ACTIVE = 68, PC_TSELECT_ASYNC = 69,
    PC_TPREDELAY_SHARE = 70, PC_TDELAY_TIME = 72, PC_TWIDTH = 80, PC_TCOUNT = 88, PC_TSYNC_EDGE = 92,
    PC_TDELAY_KIND = 100, PC_TSELECT_TRIGGER = 104, PC_TSELECT_BREAK = 105, PC_TOUT = 106, PC_SLOTS = 144,
    PC_LINE_MASK = 208, PC_BYTES = 216,
};
// The state reply.
enum StateOffset : int {
    PS_COUNT = 144, PS_WRAPPED = 148, PS_STATE = 149, PS_ACTIVITY = 151, PS_LEVELS = 152, PS_CHANGES = 160,
    PS_PROGRESS = 168, PS_TIME = 176, PS_TRIGGER = 184, PS_DEPTH = 188, PS_BYTES = 192,
};
// Lengths count from the message start: a command's byte sits at offset 16, so 17 bytes carry it,
// while a state query ends before it.
constexpr int kCommandSent = 17, kBareSent = 16, kReadSent = 24;
constexpr std::uint8_t kReadSubcode = 1;
constexpr std::uint8_t kValid = 1;
constexpr std::uint32_t kAnswer = LINK_HEADER_SIZE + LINK_DATA_SIZE;

void Put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t Get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
// The top byte is widened to unsigned before its shift; as an int, 0x80 or more would run into the
// sign bit.
std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

// The header is cleared from the command byte on, so a header field that a request leaves alone
// goes out as zero and not as a remnant of an earlier message.
LinkMessage* Message(std::uint8_t code) {
    LinkMessage* m = LINK_GetMessage();
    std::memset(m->bytes + LM_COMMAND, 0, LINK_HEADER_SIZE - LM_COMMAND);
    m->bytes[LM_COMMAND] = code;
    return m;
}

// Sends and waits: the status.
int Exchange(LinkMessage* m, int sent) {
    // Zero from the transmit means that the answer is still to come and LINK_Complete gives the
    // final status; another value is final already. The callers here take 1 as success.
    const int status = LINK_Transmit(m, LINK_Lengths(static_cast<std::uint32_t>(sent), kAnswer), sent);
    return status == 0 ? LINK_Complete(m) : status;
}

void PutConfig(std::uint8_t* b, const PortConfig& c) {
    b[PC_COMMAND] = PORT_CMD_CONFIGURE;
    b[PC_ENABLE] = c.enable;
    b[PC_RATE_KIND] = c.rateKind;
    b[PC_STACK] = c.stack;
    std::memcpy(b + PC_RATE, &c.rate, 4);
    std::memcpy(b + PC_SIZE, &c.size, 4);
    b[PC_100MHZ] = c.mhz100;
    b[PC_LATCH] = c.latch;
    b[PC_CLOCK_BIT] = static_cast<std::uint8_t>(c.clockBit);
    b[PC_ASYNC_DATA_MASK] = c.asyncDataMask;
    b[PC_ASYNC_DATA] = c.asyncData;
    b[PC_ASYNC_CLOCK_MASK] = c.asyncClockMask;
    b[PC_ASYNC_CLOCK] = c.asyncClock;
    b[PC_ASYNC_MODE] = c.asyncMode;
    b[PC_ASYNC_CLOCK_POL] = c.asyncClockPol;
    b[PC_ASYNC_DATA_POL] = c.asyncDataPol;
    Put64(b + PC_ASYNC_TIME, c.asyncTime);
    Put64(b + PC_TSYNC_DONTCARE, c.tsyncDontCare);
    Put64(b + PC_TSYNC_LEVEL, c.tsyncLevel);
    std::memcpy(b + PC_TSELECT_BUS, c.tselectBus.data(), c.tselectBus.size());
    b[PC_TSYNC_ACTIVE] = c.tsyncActive;
    b[PC_TSELECT_ASYNC] = c.tselectAsync;
    b[PC_TPREDELAY_SHARE] = c.preDelayIsShare ? c.preDelayShare : 0;
    Put64(b + PC_TDELAY_TIME, c.delayTime);
    Put64(b + PC_TWIDTH, c.width);
    std::memcpy(b + PC_TCOUNT, &c.count, 4);
    Put64(b + PC_TSYNC_EDGE, c.tsyncEdge);
    std::memcpy(b + PC_TDELAY_KIND, &c.delayKind, 4);
    b[PC_TSELECT_TRIGGER] = c.tselectTrigger;
    b[PC_TSELECT_BREAK] = c.tselectBreak;
    std::memcpy(b + PC_TOUT, c.tout.data(), c.tout.size());
    for (int i = 0; i < PORT_SLOTS; ++i) {
        const auto v = static_cast<std::uint16_t>(c.slots[static_cast<std::size_t>(i)]);
        b[PC_SLOTS + 2 * i] = static_cast<std::uint8_t>(v);
        b[PC_SLOTS + 2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    Put64(b + PC_LINE_MASK, c.lineMask);
}

// The values the controller adjusted.
void TakeBack(const std::uint8_t* b, PortConfig* c) {
    c->rate = Get32(b + PC_RATE);
    c->asyncTime = Get64(b + PC_ASYNC_TIME);
    // For DEFAULT or a time the share was sent as 0, so the byte in the reply says nothing and is
    // ignored.
    if (c->preDelayIsShare) c->preDelayShare = b[PC_TPREDELAY_SHARE];
    c->delayTime = Get64(b + PC_TDELAY_TIME);
    std::int32_t kind;
    std::memcpy(&kind, b + PC_TDELAY_KIND, 4);
    // A negative kind in the reply leaves the one that was sent; a share of 0 or more replaces it,
    // even where a time was sent.
    if (kind >= 0) c->delayKind = kind;
    c->width = Get64(b + PC_TWIDTH);
    c->count = Get32(b + PC_TCOUNT);
}

// 128 records of a reply, coded column by column, into the store.
bool Decode(const LinkMessage* m, std::uint32_t first) {
    // The data holds 16 columns, one for each byte of a record: column 0 has byte 0 of all 128
    // records, written with a stride of 16. For first = 256 the output starts at byte 4,096 of the
    // store.
    PortStore& s = PORT_Store();
    std::uint8_t* out = s.records.data() + std::size_t{first} * PORT_RECORD_BYTES;
    std::size_t at = 0;
    // Shared by all columns and not reset between them, so they have to be unpacked in order.
    std::uint8_t last = 0;
    for (int column = 0; column < PORT_RECORD_BYTES; ++column) {
        const long used = LINK_UnpackColumn(m->data() + at, LINK_DATA_SIZE - at, out + column, PORT_READ_RECORDS,
                                            PORT_RECORD_BYTES, &last);
        if (used < 0) return false;
        at += static_cast<std::size_t>(used);
    }
    // Set only after the last column: a reply that fails half way does not mark its block.
    s.valid[first / PORT_READ_RECORDS] = kValid;
    return true;
}

// The block of 1,024 records around index: 128 records a request, two requests in flight.
bool ReadBlock(std::uint32_t index) {
    const PortStore& s = PORT_Store();
    // Index 3,000 gives the span 2,048 to 3,071, hence eight requests, or fewer when the depth
    // ends inside it.
    std::uint32_t next = index / PORT_READ_SPAN * PORT_READ_SPAN;
    const std::uint32_t end = std::min<std::uint32_t>(next + PORT_READ_SPAN, s.depth);
    struct Slot {
        LinkMessage* m = nullptr;
        std::uint32_t first = 0;
        int status = 0;
    } slots[2];
    auto send = [&](Slot& slot) {
        slot.m = nullptr;
        // With nothing left to request the slot stays empty; two empty slots end the loop below.
        if (next >= end) return;
        LinkMessage* m = Message(PORT_MSG_READ);
        m->bytes[LM_SUBCODE] = kReadSubcode;
        LINK_Put32(m, LM_ADDRESS, next);
        LINK_Put32(m, LM_ACCESS, PORT_READ_RECORDS);
        slot = Slot{m, next, LINK_TransmitAsync(m, LINK_Lengths(kReadSent, kAnswer), kReadSent)};
        next += PORT_READ_RECORDS;
    };
    send(slots[0]);
    send(slots[1]);
    bool ok = true;
    while (slots[0].m || slots[1].m) {
        for (Slot& slot : slots) {
            if (!slot.m) continue;
            const int status = slot.status == 0 ? LINK_WaitResult(slot.m) : slot.status;
            if (status != 1 || !Decode(slot.m, slot.first)) ok = false;
            if (slot.status == 0) LINK_Complete(slot.m);
            else slot.m->bytes[LM_COMMAND] = 0;   // answered at once: the slot is free again
            // After a failure no new request goes out, but the loop runs on until the other slot
            // is collected too, so no message is left in flight.
            if (ok) send(slot);
            else slot.m = nullptr;
        }
    }
    return ok;
}

}  // namespace

bool PORT_Configure(PortConfig* config) {
    LinkMessage* m = Message(PORT_MSG_COMMAND);
    PutConfig(m->bytes, *config);
    if (Exchange(m, PC_BYTES) != 1) return false;
    TakeBack(m->bytes, config);
    return true;
}

int PORT_SendCommand(std::uint8_t command) {
    LinkMessage* m = Message(PORT_MSG_COMMAND);
    m->bytes[PC_COMMAND] = command;
    return Exchange(m, kCommandSent);
}

bool PORT_ReadState(PortStateReply* out) {
    LinkMessage* m = Message(PORT_MSG_STATE);
    // A failure returns before *out is written, so values preset by the caller stay.
    // RefreshTriggerView relies on this for its progress of -1.
    if (Exchange(m, kBareSent) != 1) return false;
    const std::uint8_t* b = m->bytes;
    PortStateReply r;
    r.count = Get32(b + PS_COUNT);
    r.wrapped = b[PS_WRAPPED] != 0;
    r.state = b[PS_STATE];
    r.activity = b[PS_ACTIVITY];
    r.levels[0] = Get32(b + PS_LEVELS);
    r.levels[1] = Get32(b + PS_LEVELS + 4);
    std::memcpy(r.changes, b + PS_CHANGES, 8);
    std::memcpy(r.progress, b + PS_PROGRESS, 8);
    r.time = Get64(b + PS_TIME);
    std::memcpy(&r.triggerIndex, b + PS_TRIGGER, 4);
    r.depth = Get32(b + PS_DEPTH);
    static_assert(PS_DEPTH + 4 == PS_BYTES);
    *out = r;
    return true;
}

PortStore& PORT_Store() {
    static PortStore store;
    return store;
}

void PORT_AllocateStore(std::uint32_t depth) {
    PortStore& s = PORT_Store();
    // The same depth keeps both records and marks; to force a new read, call PORT_InvalidateStore.
    if (s.depth == depth) return;
    s.depth = depth;
    // Decode writes 128 records even when the depth ends inside the request. With a depth of 1,000
    // the last request starts at 896 and fills up to 1,023, within the 1,127 records allocated.
    s.records.assign((std::size_t{depth} + PORT_READ_RECORDS - 1) * PORT_RECORD_BYTES, 0);
    s.valid.assign(depth / PORT_READ_RECORDS + 1, 0);
}

void PORT_InvalidateStore() {
    std::fill(PORT_Store().valid.begin(), PORT_Store().valid.end(), 0);
}

const std::uint8_t* PORT_StoreRecord(std::uint32_t index) {
    PortStore& s = PORT_Store();
    if (index >= s.depth) return nullptr;
    if (!s.valid[index / PORT_READ_RECORDS] && !ReadBlock(index)) return nullptr;
    if (!s.valid[index / PORT_READ_RECORDS]) return nullptr;
    // Points into the store's own vector: a change of depth can invalidate it and a later block
    // read can overwrite the bytes, so copy what must last.
    return s.records.data() + std::size_t{index} * PORT_RECORD_BYTES;
}
