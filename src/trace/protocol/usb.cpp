// The full-speed USB decoder: bit timing from the spacing of transitions on D+ and D-, NRZI and
// bit stuffing undone, bytes least significant bit first, with end-of-packet, gap, reset and
// error events; a PRE packet switches to low-speed timing for the rest of its packet.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "trace/protocol/bits.h"
#include "trace/protocol/engine.h"

namespace {

constexpr std::int64_t kFullBit = PROTO_UNITS_PER_SECOND / 12000000, kLowBit = PROTO_UNITS_PER_SECOND / 1500000;
constexpr int kAbortEvery = 4096;
// kUnsynchronised is chosen above both other limits, so an interval given this length counts as a
// reset when both lines are low and as a gap otherwise.
constexpr std::int64_t kUnsynchronised = 100, kResetBits = 50, kIdleBits = 9;

// An item carries a single flag; no flag at all means a data byte.
enum : std::uint8_t { USB_BIT_ERROR = 0x01, USB_GAP = 0x02, USB_STUFF_ERROR = 0x04, USB_EOP = 0x08, USB_EOP_ERROR = 0x10, USB_RESET = 0x20 };
enum : std::uint8_t {
    PID_OUT = 0xE1, PID_IN = 0x69, PID_SOF = 0xA5, PID_SETUP = 0x2D, PID_DATA0 = 0xC3, PID_DATA1 = 0x4B, PID_ACK = 0xD2,
    PID_NAK = 0x5A, PID_STALL = 0x1E, PID_PRE = 0x3C, SYNC_BYTE = 0x80,
};

// For a byte, index is its place in the packet: 0 for sync, 1 for the packet identifier, 2 and up
// for what follows. Event items have index 0 too, so flags must be tested before index.
struct UsbItem {
    std::int64_t time;
    std::uint8_t index, flags, value, zero[5];
};
static_assert(sizeof(UsbItem) == 16);

// A packet's name in the list; its statistic class is the name without the blank in front.
struct PidName {
    std::uint8_t pid;
    const char* list;
    int findClass;
};
constexpr PidName kPids[] = {
    {PID_OUT, " #out", 9},       {PID_IN, " #in", 8},          {PID_SOF, " sof", 5},     {PID_SETUP, " #setup", 6},
    {PID_DATA0, " #data0", 14}, {PID_DATA1, " #data1", 13}, {PID_ACK, " #ack", 10},   {PID_NAK, " #nak", 11},
    {PID_STALL, " #stall", 12}, {PID_PRE, " #pre", 7},
};
// Has the leading blank like the names in the table, because UsbClass skips the first character of
// both.
constexpr const char* kOtherPacket = " #other";
// Returns null for a value that is no known packet identifier; the callers treat that as an
// illegal or other packet.
const PidName* FindPid(std::uint8_t value) {
    for (const PidName& p : kPids)
        if (p.pid == value) return &p;
    return nullptr;
}

struct Bit {
    std::int64_t time;
    int value;
};

// Holds the state of one decode run. Interval turns the time between two transitions into bits,
// AddBit removes the stuff bits and gathers eight at a time, and Emit writes the items. pending
// holds the bits of the unfinished byte, and ones counts across byte borders because stuffing
// does.
struct UsbDecoder {
    UsbDecoder(UsbItem* items, int size) : out(items), capacity(size) {}
    UsbItem* out;
    int capacity;
    int count = 0;
    bool overflow = false;
    std::int64_t bitTime = kFullBit;
    bool synchronised = false;
    std::vector<Bit> pending;
    int ones = 0;
    std::uint8_t byteIndex = 0;

    // A full buffer sets overflow instead of writing past the end; UsbDecode turns that into its
    // -1 result.
    void Emit(std::int64_t time, std::uint8_t index, std::uint8_t flags, std::uint8_t value) {
        if (count >= capacity) {
            overflow = true;
            return;
        }
        out[count++] = UsbItem{time, index, flags, value, {}};
    }
    // Ends a packet and returns to full-speed timing. Clearing synchronised makes the next
    // interval count as very long, whatever its measured length, so the idle line after a packet
    // is taken as a gap.
    void Restart() {
        bitTime = kFullBit;
        pending.clear();
        ones = 0;
        byteIndex = 0;
        synchronised = false;
    }
    // Bit 0 is the oldest pending bit. With n below 8 the missing upper bits are zero: 1, 0, 1
    // gives 0x05.
    std::uint8_t ByteOf(std::size_t n) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(pending[i].value) << i;
        return static_cast<std::uint8_t>(v);
    }
    // The bits left at full-speed spacing when PRE switches to low speed, re-sampled: the first
    // zero bit found from each starting position.
    void Resample() {
        const std::size_t u = pending.size();
        if (u < 7) Emit(pending.empty() ? 0 : pending.front().time, 0, USB_STUFF_ERROR, 0);
        std::vector<Bit> kept;
        auto firstZero = [&](std::size_t from, std::size_t stop) {
            std::size_t k = from;
            while (k < stop && pending[k].value != 0) ++k;
            if (k < u) kept.push_back(pending[k]);
        };
        if (u > 0 && u < 12) firstZero(u / 2, u - 1);
        else if (u >= 12) {
            firstZero(u / 4, u / 2 - 1);
            firstZero(u / 2 + u / 4, u - 1);
        }
        pending = kept;
        byteIndex = 0;
    }
    void AddBit(std::int64_t time, int value, std::int64_t intervalStart) {
        // After six ones the sender inserts a zero, which carries no data. A seventh one is
        // therefore an error, and the unfinished byte is thrown away.
        if (ones == 6) {
            ones = 0;
            if (value == 0) return;   // the stuff bit
            Emit(intervalStart, 0, USB_STUFF_ERROR, 0);
            pending.clear();
            return;
        }
        ones = value ? ones + 1 : 0;
        pending.push_back(Bit{time, value});
        if (pending.size() < 8) return;
        const std::uint8_t v = ByteOf(8);
        // The byte is given the time of its first bit, not that of the bit that completes it.
        Emit(pending.front().time, byteIndex, 0, v);
        pending.erase(pending.begin(), pending.begin() + 8);
        // The index is compared before it is increased, so only the second byte of a packet, its
        // identifier, can switch the speed.
        if (byteIndex++ == 1 && v == PID_PRE) {
            bitTime = kLowBit;
            Resample();
        }
    }
    void Interval(int state, std::int64_t start, std::int64_t length, int now) {
        // Rounds to the nearest whole number of bits: an interval of 2.4 bit times counts as 2,
        // one of 2.6 as 3.
        std::int64_t n = (length + bitTime / 2) / bitTime;
        const std::int64_t error = std::llabs(length - n * bitTime);
        // The first interval of a run or after a Restart has no reliable start, so its measured
        // length is replaced.
        if (!synchronised) n = kUnsynchronised, synchronised = true;
        if (state == 0) {   // SE0
            // Both lines low for more than 50 bits is a bus reset. Anything shorter ends the
            // packet, and a length other than 2 bits adds an error item after the end-of-packet
            // item.
            if (n > kResetBits) Emit(start, 0, USB_RESET, 0);
            else {
                // Bits that don't fill a byte are still shown, as a short byte ahead of the
                // end-of-packet item.
                if (!pending.empty()) Emit(pending.front().time, byteIndex, 0, static_cast<std::uint8_t>(ByteOf(pending.size())));
                Emit(start, 0, USB_EOP, 0);
                if (n != 2) Emit(start, 0, USB_EOP_ERROR, 0);
            }
            Restart();
            return;
        }
        if (error >= bitTime / 2 && n <= kIdleBits) {
            Emit(start, 0, USB_BIT_ERROR, 0);
            pending.clear();
        }
        // Bit stuffing forces a transition at least every 7 bits, so more than 9 without one is
        // idle line. The gap drops all packet state, and n = 1 keeps just the zero of the
        // transition that ends it: the first bit of the next sync.
        if (n > kIdleBits) {
            if (now != 0) Emit(start, 0, USB_GAP, 0);
            pending.clear();
            ones = 0;
            byteIndex = 0;
            n = 1;
        }
        // In NRZI a held level is a one and a transition a zero, so n bit times give n - 1 ones
        // and then a zero: 3 give 1, 1, 0.
        for (std::int64_t j = 0; j + 1 < n; ++j) AddBit(PROTO_BitAt(start, j, bitTime), 1, start);
        // The zero of the transition that ends the interval, unless it ends the packet.
        if (now != 0) AddBit(PROTO_BitAt(start, n - 1, bitTime), 0, start);
    }
};

// Bit 0 is the first signal and bit 1 the second, as PROTO_SetupUsb reads them. The result 0 means
// both lines low, the SE0 state that Interval tests for.
int LineState(const std::int32_t* level) { return (level[0] & 1) | (level[1] & 1) << 1; }

// Returns the item count, 0 for no samples, -1 when the buffer is too small and -2 on an abort.
// The first sample only sets the starting state; after it, samples that leave both lines unchanged
// are skipped.
int UsbDecode(ProtoContext* c, void* outBuffer, int capacity, const void*, int samples, std::intptr_t) {
    UsbDecoder u(static_cast<UsbItem*>(outBuffer), capacity);
    if (samples == 0) return 0;
    std::int64_t t = 0;
    std::int32_t level[2] = {0, 0};
    PROTO_GetSample(c, 0, &t, level);
    int intervalState = LineState(level), current = intervalState;
    std::int64_t intervalStart = t;
    for (int i = 1; i < samples; ++i) {
        if (u.count >= capacity - 10 || u.overflow) return -1;
        if (i % kAbortEvery == kAbortEvery - 1 && PROTO_CheckAbort(c)) return -2;
        PROTO_GetSample(c, i, &t, level);
        const int now = LineState(level);
        if (now == current) continue;
        current = now;
        // A transition within half a bit of the last counted one is a glitch (the lines of a
        // pair never change at quite the same moment): the interval takes over the new state.
        const std::int64_t length = PROTO_Interval(intervalStart, t);
        if (length <= u.bitTime / 2) {
            intervalState = now;
            continue;
        }
        u.Interval(intervalState, intervalStart, length, now);
        intervalState = now;
        intervalStart = t;
    }
    return u.overflow ? -1 : u.count;
}

void UsbPrint(ProtoContext* c, const void* p, std::intptr_t) {
    const auto* item = static_cast<const UsbItem*>(p);
    PROTO_OutputControl(c, PROTO_OUT_INDENT);
    const std::uint8_t f = item->flags;
    if (f & USB_BIT_ERROR) PROTO_OutputControl(c, PROTO_OUT_ERROR), PROTO_Printf(c, "error:bit ");
    else if (f & USB_STUFF_ERROR) PROTO_OutputControl(c, PROTO_OUT_ERROR), PROTO_Printf(c, "error:stuffing ");
    else if (f & USB_RESET) PROTO_OutputControl(c, 1), PROTO_Printf(c, "BUS RESET "), PROTO_OutputControl(c, PROTO_OUT_FILL);
    else if (f & USB_EOP_ERROR) PROTO_OutputControl(c, PROTO_OUT_ERROR), PROTO_Printf(c, "error:eop ");
    else if (f & USB_EOP) PROTO_Printf(c, "eop");
    else if (f & USB_GAP) PROTO_OutputControl(c, 1), PROTO_Printf(c, "gap "), PROTO_OutputControl(c, PROTO_OUT_FILL);
    else {
        PROTO_OutputControl(c, PROTO_OUT_DATA);
        // The number shown counts from the first byte after the identifier, so index 2 prints as
        // 00; sync and identifier show dashes.
        if (item->index < 2) PROTO_Printf(c, " -- ");
        else PROTO_Printf(c, " %02x ", item->index - 2);
        PROTO_OutputControl(c, PROTO_OUT_PLAIN);
        PROTO_Printf(c, "%02x", item->value);
        PROTO_OutputControl(c, 1);
        if (item->index == 0) {
            // Seven zeros and a one, least significant bit first, make 0x80; any other first byte
            // is reported as a sync error.
            if (item->value == SYNC_BYTE) PROTO_Printf(c, " sync");
            else PROTO_OutputControl(c, PROTO_OUT_ERROR), PROTO_Printf(c, " error:sync");
        } else if (item->index == 1) {
            if (const PidName* pid = FindPid(item->value)) PROTO_Printf(c, "%s", pid->list);
            else PROTO_OutputControl(c, PROTO_OUT_ERROR), PROTO_Printf(c, " error:illegal packet");
        }
    }
    PROTO_OutputControl(c, 0);
}

// Names the class of an item for the statistic. Each byte after sync counts under its packet's
// name, so a long packet adds more to its class than a short one.
const char* UsbClass(ProtoContext*, const void* p, std::intptr_t) {
    const auto* item = static_cast<const UsbItem*>(p);
    if (item->flags & USB_RESET) return "busreset";
    if (item->flags & USB_GAP) return "gap";
    if (item->flags & USB_EOP) return "eop";
    // What remains here are the bit, stuffing and end-of-packet errors, since the three other
    // flags have already returned.
    if (item->flags) return "errors";
    if (item->index == 0) return "sync";
    // Steps back to the identifier, which has index 1: from the byte with index 4 that is three
    // items. This relies on the bytes of a packet being neighbours in the buffer.
    const UsbItem* pidItem = item - (item->index - 1);
    const PidName* pid = FindPid(pidItem->value);
    // The + 1 skips the leading blank, so " #in" is returned as "#in".
    return (pid ? pid->list : kOtherPacket) + 1;
}

// Unlike UsbClass, it matches a packet only at its identifier byte. Later bytes return 0, so a
// search stops once per packet.
int UsbMatch(ProtoContext*, const void* p, std::intptr_t data) {
    const auto* item = static_cast<const UsbItem*>(p);
    int klass;
    if (item->flags & USB_RESET) klass = 0;
    else if (item->flags & USB_GAP) klass = 1;
    else if (item->flags & USB_EOP) klass = 3;
    else if (item->flags) klass = 4;
    else if (item->index == 0) klass = 2;
    else if (item->index == 1) {
        const PidName* pid = FindPid(item->value);
        klass = pid ? pid->findClass : 15;
    } else return 0;
    return klass == *reinterpret_cast<const std::int32_t*>(data);
}

}  // namespace

// One cell holding the wanted class serves as the data word of all four callbacks, though only
// UsbMatch reads it. The argument is read in find mode alone.
int PROTO_SetupUsb(ProtoContext* c, int mode) {
    PROTO_ReadArg(c, nullptr, "<+signal>", PROTO_ARG_LINE);
    PROTO_ReadArg(c, nullptr, "<-signal>", PROTO_ARG_LINE);
    auto* findClass = static_cast<std::int32_t*>(PROTO_Alloc(c, sizeof(std::int32_t)));
    // The choice is stored as its position in this list, BUSRESET 0 to #OTHER 15, which are the
    // numbers used in UsbMatch and kPids.
    if (mode == PROTO_MODE_FIND)
        PROTO_ReadArg(c, findClass, "BUSRESET,GAP,SYNC,EOP,ERRORS,SOF,#SETUP,#PRE,#IN,#OUT,#ACK,#NAK,#STALL,#DATA1,#DATA0,#OTHER",
                      PROTO_ARG_CHOICE);
    const auto word = reinterpret_cast<std::intptr_t>(findClass);
    PROTO_AddDecoder(c, UsbDecode, word, sizeof(UsbItem), 1);
    PROTO_AddPrinter(c, UsbPrint, word, 1);
    PROTO_SetStatistic(c, UsbClass, word, 1);
    PROTO_SetFindMatch(c, UsbMatch, word, 1);
    return 1;
}
