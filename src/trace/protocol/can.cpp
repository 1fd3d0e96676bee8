// The CAN decoder: bits from the spacing of level changes on one bus line, stuff bits removed,
// the CAN 2.0 frame fields (standard and extended) as one level of items.
#include <cstdint>
#include <vector>

#include "trace/protocol/bits.h"
#include "trace/protocol/engine.h"

namespace {

// Decodes one CAN line into a flat list of timed items and prints them. CanDecode turns the time
// between level changes into a number of equal bits and hands each run to CanDecoder::Interval,
// which removes the start-of-frame and stuff bits and queues the rest. Advance is called after
// each queued bit and takes a field from the queue once it is complete, so the state, the queue
// and the stuffing flags carry a frame across intervals. PROTO_SetupCan reads the arguments and
// registers the decoder and CanPrint, which formats a single item.
constexpr int kAbortEvery = 4096;
// Well above the longest field, the 18-bit identifier extension. As Advance runs after each bit,
// the queue stays shorter than that field.
constexpr int kMaxPending = 31;
// Longer intervals add nothing: a frame never holds more equal bits than its end and the pause after it.
constexpr std::int64_t kMaxIntervalBits = 64;

enum : std::uint8_t {
    CAN_STUFF_ERROR = 1, CAN_SOF = 16, CAN_SOF_ERROR = 17, CAN_ID = 32, CAN_ID_EXT = 34, CAN_R0_ERROR = 39,
    CAN_R1_ERROR = 41, CAN_RTR = 48, CAN_IDE = 64, CAN_DLC = 80, CAN_DATA = 96, CAN_CRC = 112,
    CAN_CRC_DELIMITER_ERROR = 115, CAN_ACK = 128, CAN_ACK_ERROR = 129, CAN_EOF = 144, CAN_EOF_ERROR = 145,
    CAN_IFS = 160, CAN_IFS_ERROR = 161,
};
// The items the default view keeps; ALL keeps every one.
bool KeptByDefault(std::uint8_t type) {
    // Keeps the start of frame, the identifiers, RTR, the data bytes and the error items.
    return !(type == CAN_IDE || type == CAN_DLC || type == CAN_CRC || type == CAN_ACK || type == CAN_EOF || type == CAN_IFS);
}

// The settings of one decoder, filled by PROTO_SetupCan and only read while decoding; a nonzero
// all keeps every item.
struct CanData {
    std::uint32_t rate = 1000000, all = 0;
};

// One record of the output buffer. The meaning of value depends on type, and number is used for
// the index of a data byte, counted from 0.
struct CanItem {
    std::int64_t time;
    std::uint32_t value;
    std::uint8_t type, number, zero[2];
};
// The record size is also given to PROTO_AddDecoder; the explicit filler bytes leave no hidden
// padding.
static_assert(sizeof(CanItem) == 16);

// START waits for a long recessive run before a frame is accepted, and IDLE waits for the dominant
// start bit. The others each name the field collected next; standard and extended frames split
// after IDENT_END and meet again in CONTROL.
enum State { START, IDLE, IDENT, IDENT_END, STD_IDE, EXT_IDE, EXTENSION, EXT_RTR, CONTROL, DATA, CRC, ACK, END_OF_FRAME, INTERFRAME };

struct Bit {
    std::int64_t time;
    int value;
};

// The working state of one decoding pass. CanDecode creates it anew, so each pass has to find the
// idle line again first.
struct CanDecoder {
    CanDecoder(const CanData* data, CanItem* items, int size) : d(data), out(items), capacity(size) {}
    const CanData* d;
    CanItem* out;
    int capacity;
    int count = 0;
    bool overflow = false;
    State state = START;
    // The frame's bits without start and stuff bits, oldest first.
    std::vector<Bit> pending;
    // stuffNext carries over from one interval to the next: the last run reached five bits, so the
    // first bit of the opposite level is a stuff bit.
    bool stuffing = false, stuffNext = false, remote = false;
    int dataBytes = 0, dataDone = 0;
    // Unlike pending, this includes the start and stuff bits; its low eight bits become the value
    // of a stuffing error.
    std::uint32_t history = 0;   // the bits received, newest in bit 0

    void Emit(std::int64_t time, std::uint32_t value, std::uint8_t type, std::uint8_t number = 0) {
        // A field with many error bits may give more items than the margin the pass keeps.
        if (count >= capacity) {
            // Stays set for the rest of the pass and makes CanDecode return -1.
            overflow = true;
            return;
        }
        out[count] = CanItem{time, value, type, number, {}};
        // An item that is not kept has been written all the same, but as count stays put, the next
        // item overwrites it.
        if (d->all || KeptByDefault(type)) ++count;
    }
    // Removes the n oldest bits and returns them with the first one received as the most
    // significant: 1, 0, 1 gives 5. The caller must have checked Have(n).
    std::uint32_t Take(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | static_cast<std::uint32_t>(pending[static_cast<std::size_t>(i)].value);
        pending.erase(pending.begin(), pending.begin() + n);
        return v;
    }
    bool Have(int n) const { return static_cast<int>(pending.size()) >= n; }

    // The time of the n-th pending bit: an item is stamped with its last bit, so that error
    // items inside a field never come after the field's item.
    std::int64_t At(int n) const { return pending[static_cast<std::size_t>(n - 1)].time; }
    // Runs the frame states as far as the pending bits take them.
    void Advance() {
        // Each case returns while its field is short of bits, leaving them queued for the next
        // call. After a complete field the loop goes on with the next state.
        for (;;) {
            switch (state) {
                case START:
                // No field is open here, so whatever is still queued belongs to no frame.
                case IDLE: pending.clear(); return;
                case IDENT:
                    if (!Have(11)) return;
                    Emit(At(11), Take(11), CAN_ID);
                    state = IDENT_END;
                    break;
                case IDENT_END: {
                    if (!Have(2)) return;
                    // The time has to be read before Take removes the bits it belongs to.
                    const std::int64_t t = At(2);
                    const std::uint32_t two = Take(2);
                    // Two recessive bits mark an extended frame, whose real RTR bit only comes
                    // after the 18-bit extension. Otherwise the first bit is RTR: 10 is a standard
                    // remote frame, 00 a standard data frame.
                    if (two == 3) {
                        Emit(t, 1, CAN_IDE);
                        state = EXT_IDE;
                    } else {
                        remote = two >> 1;
                        Emit(t, two >> 1, CAN_RTR);
                        Emit(t, two & 1, CAN_IDE);
                        state = STD_IDE;
                    }
                    break;
                }
                case STD_IDE:
                    if (!Have(1)) return;
                    // The reserved bit is expected dominant and yields an item only when it is
                    // recessive.
                    if (const std::int64_t t = At(1); Take(1)) Emit(t, 1, CAN_R0_ERROR);
                    state = CONTROL;
                    break;
                case EXT_IDE:
                    if (!Have(18)) return;
                    Emit(At(18), Take(18), CAN_ID_EXT);
                    state = EXTENSION;
                    break;
                case EXTENSION: {
                    if (!Have(1)) return;
                    const std::int64_t t = At(1);
                    // Replaces the frame's remote flag, which CONTROL needs to decide whether data
                    // bytes follow.
                    remote = Take(1);
                    Emit(t, remote, CAN_RTR);
                    state = EXT_RTR;
                    break;
                }
                case EXT_RTR: {
                    if (!Have(2)) return;
                    const std::int64_t t1 = At(1), t2 = At(2);
                    const std::uint32_t two = Take(2);
                    // The two reserved bits are reported separately, each with its own time.
                    if (two & 2) Emit(t1, 1, CAN_R1_ERROR);
                    if (two & 1) Emit(t2, 1, CAN_R0_ERROR);
                    state = CONTROL;
                    break;
                }
                case CONTROL: {
                    if (!Have(4)) return;
                    const std::int64_t t = At(4);
                    const std::uint32_t dlc = Take(4);
                    Emit(t, dlc, CAN_DLC);
                    // A remote frame carries no data whatever its length code says. Codes 9 to 15
                    // mean 8 bytes: code 12 is emitted as 12, but 64 data bits are awaited. With
                    // no bytes the CRC follows directly.
                    dataBytes = remote ? 0 : static_cast<int>(dlc > 8 ? 8 : dlc);
                    dataDone = 0;
                    state = dataBytes ? DATA : CRC;
                    break;
                }
                case DATA:
                    if (!Have(8)) return;
                    Emit(At(8), Take(8), CAN_DATA, static_cast<std::uint8_t>(dataDone));
                    if (++dataDone == dataBytes) state = CRC;
                    break;
                case CRC: {
                    if (!Have(16)) return;
                    const std::int64_t t = At(16);
                    // 15 CRC bits with the delimiter in bit 0: a CRC of 0x1234 and a recessive
                    // delimiter give 0x2469.
                    const std::uint32_t v = Take(16);
                    // Stuffing ends with the CRC. Interval tests this flag for each bit, so the
                    // change already holds for the rest of the current run.
                    stuffing = false;
                    Emit(t, v, CAN_CRC);
                    if (!(v & 1)) Emit(t, 0, CAN_CRC_DELIMITER_ERROR);
                    state = ACK;
                    break;
                }
                case ACK: {
                    // The slot is the bit before the first recessive one that follows it.
                    while (Have(2) && pending[1].value == 0) pending.erase(pending.begin());
                    if (!Have(2)) return;
                    const std::int64_t t = At(2);
                    // The second bit is recessive by now. Bits 0, 0, 1 shrink to 01, an
                    // acknowledged frame with value 1; 11 means that no node pulled the slot
                    // dominant, which gives the error item and value 3.
                    if (pending[0].value) Emit(t, 1, CAN_ACK_ERROR);
                    Emit(t, Take(2), CAN_ACK);
                    state = END_OF_FRAME;
                    break;
                }
                case END_OF_FRAME: {
                    if (!Have(7)) return;
                    // Each dominant bit among the seven gives its own error item, ahead of the
                    // field's item.
                    for (int i = 0; i < 7; ++i)
                        if (!pending[static_cast<std::size_t>(i)].value) Emit(pending[static_cast<std::size_t>(i)].time, 0, CAN_EOF_ERROR);
                    Emit(At(7), Take(7), CAN_EOF);
                    state = INTERFRAME;
                    break;
                }
                case INTERFRAME: {
                    if (!Have(3)) return;
                    for (int i = 0; i < 3; ++i)
                        if (!pending[static_cast<std::size_t>(i)].value) Emit(pending[static_cast<std::size_t>(i)].time, 0, CAN_IFS_ERROR);
                    Emit(At(3), Take(3), CAN_IFS);
                    // On the next turn of the loop IDLE clears the queue, and Interval looks for a
                    // start bit again.
                    state = IDLE;
                    break;
                }
            }
        }
    }

    // The bits of one interval of equal levels: inside a frame the first one after a run of
    // five is a stuff bit, and a sixth equal bit is a stuffing error. Only the bits received
    // while stuffing is on count, so a run that goes on past the CRC is no error.
    void Interval(int level, std::int64_t start, std::int64_t n, std::int64_t bitTime) {
        if (state == START) {
            // Stuffing allows at most five equal bits inside a frame, so seven or more recessive
            // ones can only be the end of a frame or a pause. An equally long dominant run is
            // reported, and the decoder keeps waiting; shorter runs are ignored.
            if (n > 6) {
                if (level) state = IDLE;
                else Emit(start, 0, CAN_SOF_ERROR);
            }
            return;
        }
        if (state == IDLE && level) return;
        int run = 0;
        for (std::int64_t k = 0; k < n; ++k) {
            history = history << 1 | static_cast<std::uint32_t>(level);
            bool skip = false;
            if (state == IDLE) {
                // Reached when the frame ended within this same recessive run; its remaining bits
                // are just idle line.
                if (level) continue;
                Emit(start, 0, CAN_SOF);
                state = IDENT;
                // The start bit is the first one subject to stuffing: it counts in the run below
                // but is not queued as a field bit.
                stuffing = true;
                remote = false;
                skip = true;   // the start-of-frame bit
            } else if (k == 0 && stuffing && stuffNext) {
                // Dropped from the queue but still counted below, as it is the first bit of the
                // new run. After five dominant bits, three recessive ones queue two bits and leave
                // a run of three.
                skip = true;   // a stuff bit
            }
            // Testing for exactly six gives one error per run, however long it is.
            if (stuffing && ++run == 6) Emit(PROTO_BitAt(start, k, bitTime), history & 0xFF, CAN_STUFF_ERROR);
            if (skip || static_cast<int>(pending.size()) >= kMaxPending) continue;
            pending.push_back(Bit{PROTO_BitAt(start, k, bitTime), level});
            // Called bit by bit, because a field that ends in the middle of a run can switch
            // stuffing off or end the frame for the bits after it.
            Advance();
        }
        // Evaluated after the run, so it is false once the CRC has been taken, and the next run
        // then loses no bit.
        stuffNext = stuffing && run >= 5;
    }
};

// Returns the number of items, -1 when the output buffer is too small for them, or -2 when the
// pass was aborted.
int CanDecode(ProtoContext* c, void* outBuffer, int capacity, const void*, int samples, std::intptr_t data) {
    const auto* d = reinterpret_cast<const CanData*>(data);
    CanDecoder can(d, static_cast<CanItem*>(outBuffer), capacity);
    // At 1,000,000 baud a bit lasts 12800 time units. The rate must not be 0; the argument range
    // in PROTO_SetupCan starts at 1000.
    const std::int64_t bitTime = PROTO_UNITS_PER_SECOND / d->rate;
    int last = -1;
    std::int64_t lastTime = 0;
    for (int i = 0; i < samples; ++i) {
        // Stops ten items short of the end, as one interval can add several; Emit catches the case
        // where even that is not enough.
        if (can.count >= capacity - 10 || can.overflow) return -1;
        if (i % kAbortEvery == kAbortEvery - 1 && PROTO_CheckAbort(c)) return -2;
        std::int64_t t = 0;
        std::int32_t level = 1;
        PROTO_GetSample(c, i, &t, &level);
        const int now = level & 1;
        // The first sample only sets the reference level and time.
        if (last < 0) last = now, lastTime = t;
        // Samples without a level change add nothing, except the last one, which closes the final
        // run so that its bits are decoded too.
        if (now == last && i != samples - 1) continue;
        // At 12800 units per bit, 38400 units give 3 bits. 4000 units are under a third of a bit
        // and give 0, as does a time that runs backwards, and the interval is then skipped.
        if (const std::int64_t n = PROTO_IntervalBits(lastTime, t, bitTime, kMaxIntervalBits)) can.Interval(last, lastTime, n, bitTime);
        // Moved on even when the interval gave no bits, so the next one is measured from this
        // change.
        last = now;
        lastTime = t;
    }
    return can.overflow ? -1 : can.count;
}

void Fill3(ProtoContext* c) { PROTO_Printf(c, "\x05\x05\x05"); }

void CanPrint(ProtoContext* c, const void* p, std::intptr_t) {
    const auto* item = static_cast<const CanItem*>(p);
    const std::uint32_t v = item->value;
    PROTO_OutputControl(c, PROTO_OUT_PLAIN);
    // Prints the value in the plain style, then switches to the given code for the text. The
    // format must contain exactly one conversion for an unsigned value.
    auto field = [&](const char* format, int code, const char* text) {
        PROTO_Printf(c, format, v);
        PROTO_OutputControl(c, code);
        PROTO_Printf(c, "%s", text);
    };
    switch (item->type) {
        case CAN_STUFF_ERROR: field("   %02x", PROTO_OUT_ERROR, " Bitstuffing Error "); break;
        case CAN_SOF:
            PROTO_OutputControl(c, 1);
            Fill3(c);
            PROTO_Printf(c, " ");
            PROTO_OutputControl(c, PROTO_OUT_PLAIN);
            PROTO_Printf(c, "%01x", v);
            PROTO_OutputControl(c, 1);
            PROTO_Printf(c, " ");
            Fill3(c);
            PROTO_Printf(c, " Start of Frame ");
            PROTO_OutputControl(c, PROTO_OUT_FILL);
            break;
        case CAN_SOF_ERROR:
            PROTO_OutputControl(c, PROTO_OUT_ERROR);
            PROTO_Printf(c, "Error: Start of Frame Error");
            break;
        case CAN_ID: field("  %03x", 1, " Ident. 11 bit"); break;
        case CAN_ID_EXT: field("%05x", 1, " Ident. 18 bit"); break;
        case CAN_R0_ERROR: field("    %01x", PROTO_OUT_ERROR, " Reserved Bit 0 Error "); break;
        case CAN_R1_ERROR: field("    %01x", PROTO_OUT_ERROR, " Reserved Bit 1 Error "); break;
        case CAN_RTR: field("    %01x", 1, v == 1 ? " RTR -> Remote Frame" : " RTR -> Data Frame"); break;
        case CAN_IDE: field("    %01x", 1, v == 1 ? " IDE -> Extended CAN" : " IDE -> Standard CAN"); break;
        case CAN_DLC:
            field("    %01x", 1, " DLC -> ");
            // Shows the number of bytes the decoder awaits for a data frame, so codes above 8
            // print as 8.
            PROTO_Printf(c, "%01x data bytes", v > 8 ? 8u : v);
            break;
        case CAN_DATA:
            field("   %02x", PROTO_OUT_DATA, " Data #");
            PROTO_Printf(c, "%01x", item->number);
            break;
        case CAN_CRC: field(" %04x", 1, " CRC-Code + Delimiter"); break;
        case CAN_CRC_DELIMITER_ERROR: field("    %01x", PROTO_OUT_ERROR, " CRC Delimiter Error "); break;
        // The second bit of the pair is recessive when the item is made, so 3 means the slot was
        // recessive too.
        case CAN_ACK: field("    %01x", 1, v == 3 ? " not acknowledged Frame" : " acknowledged Frame"); break;
        case CAN_ACK_ERROR:
            PROTO_OutputControl(c, PROTO_OUT_ERROR);
            PROTO_Printf(c, "Error: No Acknowledge");
            break;
        case CAN_EOF: field("   %02x", 1, " End of Frame"); break;
        case CAN_EOF_ERROR:
            PROTO_OutputControl(c, PROTO_OUT_ERROR);
            PROTO_Printf(c, "Error: End of Frame Error");
            break;
        case CAN_IFS: field("    %01x", 1, " Interframe Space"); break;
        case CAN_IFS_ERROR:
            PROTO_OutputControl(c, PROTO_OUT_ERROR);
            PROTO_Printf(c, "Error: Interframe-Space Error");
            break;
        default: break;
    }
    // Leaves the output in the plain style whichever item was printed.
    PROTO_OutputControl(c, PROTO_OUT_PLAIN);
}

}  // namespace

int PROTO_SetupCan(ProtoContext* c, int mode) {
    PROTO_ReadArg(c, nullptr, "<canline>", PROTO_ARG_LINE);
    auto* d = static_cast<CanData*>(PROTO_Alloc(c, sizeof(CanData)));
    *d = CanData{};
    // The default rate, followed by the lowest and highest rate accepted.
    std::int32_t rate[3] = {1000000, 1000, 100000000};
    PROTO_ReadArg(c, rate, "<baudrate>", PROTO_ARG_FREQUENCY | PROTO_ARG_OPTIONAL | PROTO_ARG_RANGE);
    d->rate = static_cast<std::uint32_t>(rate[0]);
    std::int32_t view = 0;
    // The view is asked for only in list mode; in other modes it stays 0 and the default selection
    // applies.
    if (mode == PROTO_MODE_LIST) PROTO_ReadArg(c, &view, "DEFault,ALL", PROTO_ARG_CHOICE | PROTO_ARG_OPTIONAL);
    d->all = static_cast<std::uint32_t>(view);
    // The settings travel as an integer and CanDecode casts them back, so the block must outlive
    // the registered decoder.
    const auto word = reinterpret_cast<std::intptr_t>(d);
    PROTO_AddDecoder(c, CanDecode, word, sizeof(CanItem), 1);
    PROTO_AddPrinter(c, CanPrint, word, 1);
    return 1;
}
