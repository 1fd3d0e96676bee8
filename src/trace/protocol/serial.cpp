// The I2C and asynchronous serial decoders: one level each.
#include <algorithm>
#include <cstring>
#include <vector>

#include "trace/protocol/bits.h"
#include "trace/protocol/engine.h"

namespace {

// The abort check runs once per this many samples, at index 4095, 8191 and so on, to keep its cost
// out of the sample loop.
constexpr int kAbortEvery = 4096;
constexpr char kFill3[] = "\x05\x05\x05";

// ---- I2C ------------------------------------------------------------------------------------

enum : std::uint8_t { I2C_START = 2, I2C_STOP = 3, I2C_WAIT_ACK = 5, I2C_ACK = 13, I2C_NACK = 15 };

// One decoded event in the engine's buffer. value and number are filled for bytes only; start and
// stop leave them zero.
struct I2cItem {
    std::int64_t time;
    std::uint8_t kind, zero[3];
    std::uint32_t value, number, spare;
};
// The engine is given sizeof(I2cItem) as the item size; the explicit zero and spare fields leave
// no hidden padding.
static_assert(sizeof(I2cItem) == 24);

// Returns the number of items, -1 when the buffer has no room left, or -2 on an abort. A bit is
// sampled when the clock rises but counted only when it falls, because a data change in between
// turns the clock pulse into a start or stop. Eight bits make a pending byte, and the ninth
// decides its acknowledge kind.
int I2cDecode(ProtoContext* c, void* outBuffer, int capacity, const void*, int samples, std::intptr_t) {
    auto* out = static_cast<I2cItem*>(outBuffer);
    enum { IDLE, STARTED, TRANSFER } state = IDLE;
    int count = 0, bits = 0, sampled = 1;
    bool phaseHigh = false;
    std::uint32_t value = 0, number = 0;
    I2cItem pending{};
    // One zero item always follows the last: the printer of a missed acknowledge looks at it.
    auto emit = [&](const I2cItem& item) { out[count++] = item; };
    for (int i = 0; i < samples; ++i) {
        // A sample adds at most one item, so this check at the top keeps the last slot free for
        // the zero item.
        if (count >= capacity - 1) return -1;
        if (i % kAbortEvery == kAbortEvery - 1 && PROTO_CheckAbort(c)) return -2;
        std::int64_t t = 0;
        // Both lines are preset high, the level of an idle bus. Index 0 is SDA and 1 is SCL,
        // following the order in which PROTO_SetupI2c reads the lines.
        std::int32_t level[2] = {1, 1};
        PROTO_GetSample(c, i, &t, level);
        const int sda = level[0], scl = level[1];
        switch (state) {
            case IDLE:
                if (sda == 0 && scl == 1) {
                    emit(I2cItem{t, I2C_START, {}, 0, 0, 0});
                    state = STARTED;
                }
                break;
            case STARTED:
                // The clock high of the start condition itself is not a data bit, so sampling
                // begins after the first fall.
                if (scl == 0) state = TRANSFER, phaseHigh = false;
                break;
            case TRANSFER:
                if (scl == 1 && !phaseHigh) {
                    phaseHigh = true;
                    sampled = sda;
                } else if (scl == 1) {
                    if (sampled != sda) {
                        // Data changing while the clock is high: a stop, or a repeated start
                        // that waits for the clock to fall like the first.
                        emit(I2cItem{t, static_cast<std::uint8_t>(sda ? I2C_STOP : I2C_START), {}, 0, 0, 0});
                        state = sda ? IDLE : STARTED;
                        // A byte cut short, or one still waiting for its acknowledge, is dropped
                        // so that its bits don't leak into the next transfer.
                        bits = 0;
                        value = 0;
                        pending.kind = 0;
                        sampled = sda;
                    }
                } else if (phaseHigh) {
                    phaseHigh = false;
                    // The ninth clock: data low is an acknowledge, high is none. The item takes
                    // the time of this falling edge, not that of the eighth bit.
                    if (pending.kind == I2C_WAIT_ACK) {
                        pending.kind = sampled ? I2C_NACK : I2C_ACK;
                        pending.time = t;
                        emit(pending);
                        pending.kind = 0;
                    } else {
                        // The most significant bit comes first: 1, 0, 1, 0 and four zeros build up
                        // to 0xA0.
                        value = value << 1 | static_cast<std::uint32_t>(sampled & 1);
                        if (++bits == 8) {
                            // number runs on through the whole decode and isn't reset by a start,
                            // so it numbers the bytes of the recording and not of one transfer.
                            pending = I2cItem{t, I2C_WAIT_ACK, {}, value & 0xFF, number++, 0};
                            bits = 0;
                            value = 0;
                        }
                    }
                }
                break;
        }
    }
    return count;
}

void I2cPrint(ProtoContext* c, const void* p, std::intptr_t) {
    const auto* item = static_cast<const I2cItem*>(p);
    switch (item->kind) {
        case I2C_START:
        case I2C_STOP:
            PROTO_OutputControl(c, 1);
            PROTO_Printf(c, " %s %s ", kFill3, item->kind == I2C_START ? "Start Condition" : "Stop Condition");
            PROTO_OutputControl(c, PROTO_OUT_FILL);
            break;
        case I2C_ACK:
        case I2C_NACK:
            PROTO_OutputControl(c, PROTO_OUT_PLAIN);
            PROTO_Printf(c, "%02x", item->value);
            PROTO_OutputControl(c, PROTO_OUT_DATA);
            PROTO_Printf(c, " Data #%01x", item->number);
            // A byte without acknowledge is normal when a stop follows, as at the end of a read,
            // so the error appears only when the next item is something else. Looking at item[1]
            // is why the decoder keeps one slot free after its last item.
            if (item->kind == I2C_ACK) {
                PROTO_OutputControl(c, PROTO_OUT_DATA);
                PROTO_Printf(c, " \x05 ack ");
            } else if (item[1].kind != I2C_STOP) {
                PROTO_OutputControl(c, PROTO_OUT_ERROR);
                PROTO_Printf(c, " %s Error: Missed Ack ", kFill3);
            }
            break;
        default: break;
    }
    PROTO_OutputControl(c, PROTO_OUT_PLAIN);
}

// ---- ASYNC ----------------------------------------------------------------------------------

constexpr std::uint8_t kStopError = 0x01, kParityError = 0x02, kLineBreak = 0x04, kStringItem = 0x08;
// The longest frame: 1 start, 8 data, 1 parity and 2 stop bits make 12. A level held this long
// can't lie within a frame that starts and ends properly.
constexpr int kMaxIntervalBits = 12;
// A string reaching this many characters is closed before the next one is appended.
constexpr std::uint32_t kStringPiece = 40;

// Settings and string storage shared by the decoder and the printer through the data word.
// PROTO_SetupAsync fills in the settings; AsyncDecode resets used and characters on each run but
// keeps the string buffer for reuse.
struct AsyncData {
    std::uint32_t rate = 9600, dataBits = 8, polarity = 1, parity = 0, stopBits = 1, stringMode = 0;
    char* string = nullptr;
    std::uint32_t capacity = 0, used = 0, characters = 0;
};

// offset has two meanings: for a string item it is the position in AsyncData::string, otherwise
// the running number of the character. A position is stored and not a pointer, because the buffer
// moves when it grows.
struct AsyncItem {
    std::int64_t time;
    std::uint8_t character, flags, zero[2];
    std::uint32_t length, offset, spare;
};
static_assert(sizeof(AsyncItem) == 24);

// Turns runs of equal line level into characters. Interval waits for an idle line, then collects
// the bits after each start bit; a full frame goes to Character, which checks it and either writes
// an item or appends to the open string. The open string is the range from stringStart to d->used.
struct AsyncDecoder {
    AsyncDecoder(ProtoContext* context, AsyncData* data, AsyncItem* items) : c(context), d(data), out(items) {}
    ProtoContext* c;
    AsyncData* d;
    AsyncItem* out;
    int count = 0;
    std::int64_t bitTime = 0;
    bool idleSeen = false, inCharacter = false;
    std::int64_t characterTime = 0;
    std::vector<int> bits;
    std::uint32_t stringStart = 0;

    // The start bit isn't counted, since Interval never stores it: 8 data bits, no parity and 1
    // stop bit give 9.
    std::size_t FrameBits() const { return d->dataBits + (d->parity ? 1 : 0) + d->stopBits; }

    void CloseString(std::int64_t time) {
        // Nothing collected since the last close, so no empty item is written.
        if (d->used == stringStart) return;
        out[count++] = AsyncItem{time, 0, kStringItem, {}, d->used - stringStart, stringStart, 0};
        stringStart = d->used;
    }
    void Append(char ch) {
        if (d->used == d->capacity) {
            // Capacity goes from 0 to 4096 and then to 12288. The old text is copied before its
            // buffer is freed; when no memory is available, the character is dropped and the old
            // buffer stays valid.
            const std::uint32_t grown = 2 * d->capacity + 4096;
            char* bigger = static_cast<char*>(PROTO_Alloc(c, grown));
            if (!bigger) return;
            if (d->string) std::memcpy(bigger, d->string, d->used);
            PROTO_Free(c, d->string);
            d->string = bigger;
            d->capacity = grown;
        }
        d->string[d->used++] = ch;
    }
    // Needs a full frame in bits. It adds up to two items: the string closed by this character and
    // the character itself.
    void Character() {
        std::uint32_t ch = 0;
        int ones = 0;
        for (std::uint32_t b = 0; b < d->dataBits; ++b) {
            // The least significant bit is sent first, so the bit at position b has weight 2^b.
            ch |= static_cast<std::uint32_t>(bits[b]) << b;
            ones += bits[b];
        }
        std::uint8_t flags = 0;
        std::size_t at = d->dataBits;
        if (d->parity) {
            const int parityBit = bits[at++];
            const bool odd = d->parity == 1;
            // ones counts the data bits only. For 0x41 with its two ones, odd parity needs a
            // parity bit of 1 and even parity a 0.
            if (odd ? parityBit == (ones & 1) : parityBit != (ones & 1)) flags |= kParityError;
        }
        for (std::uint32_t s = 0; s < d->stopBits; ++s)
            if (!bits[at++]) flags |= kStopError;
        if (d->stringMode) {
            // A newline closes the string before it is appended, so it becomes the first character
            // of the next one. A faulty character also closes the string and then gets its own
            // item, which keeps the items in order.
            if (d->used - stringStart >= kStringPiece || ch == '\n' || flags) CloseString(characterTime);
            if (!flags) Append(static_cast<char>(ch));
        }
        if (!d->stringMode || flags)
            out[count++] = AsyncItem{characterTime, static_cast<std::uint8_t>(ch), flags, {}, 0, d->characters, 0};
        ++d->characters;
        inCharacter = false;
    }
    // Takes n bit times of one level. Character 0x41 in 8N1 arrives as low 1, high 1, low 5, high
    // 1, low 1, high: the first low is the start bit, the next runs give 1, 00000, 1, 0, and the
    // last gives the stop bit.
    void Interval(int level, std::int64_t start, std::int64_t n) {
        // Decoding can begin in the middle of a character, where any low level looks like a start
        // bit. Only a high level as long as a whole frame proves that the next low is a real one.
        if (!idleSeen) {
            if (n >= kMaxIntervalBits) {
                if (level) idleSeen = true;
                else out[count++] = AsyncItem{start, 0, kLineBreak, {}, 0, 0, 0};
            }
            return;
        }
        std::int64_t j = 0;
        if (!inCharacter) {
            if (level) return;
            inCharacter = true;
            characterTime = start;
            bits.clear();
            j = 1;   // the start bit
        }
        // Stops at a full frame, so the idle time that follows the stop bit in the same interval
        // isn't taken for data.
        for (; j < n && bits.size() < FrameBits(); ++j) bits.push_back(level);
        if (bits.size() >= FrameBits()) Character();
    }
};

// Cuts the samples into intervals between level changes and passes each to AsyncDecoder::Interval.
// The results -1 and -2 mean the same as in I2cDecode.
int AsyncDecode(ProtoContext* c, void* outBuffer, int capacity, const void*, int samples, std::intptr_t data) {
    auto* d = reinterpret_cast<AsyncData*>(data);
    d->used = 0;
    d->characters = 0;
    AsyncDecoder a(c, d, static_cast<AsyncItem*>(outBuffer));
    a.bitTime = PROTO_UNITS_PER_SECOND / d->rate;
    int last = -1;
    std::int64_t lastTime = 0;
    for (int i = 0; i < samples; ++i) {
        // An interval completes at most one character, hence at most two items, so the ten spare
        // slots cover the pass through the loop.
        if (a.count >= capacity - 10) return -1;
        if (i % kAbortEvery == kAbortEvery - 1 && PROTO_CheckAbort(c)) return -2;
        std::int64_t t = 0;
        std::int32_t level = 1;
        PROTO_GetSample(c, i, &t, &level);
        // With polarity 0 the level is inverted, so the decoder always sees idle as 1.
        const int now = d->polarity ? (level & 1) : !(level & 1);
        if (last < 0) last = now, lastTime = t;
        // The last sample ends the running interval even without a level change; otherwise the
        // final character, whose stop bit runs into idle, would be lost.
        if (now == last && i != samples - 1) continue;
        if (const std::int64_t n = PROTO_IntervalBits(lastTime, t, a.bitTime, kMaxIntervalBits)) a.Interval(last, lastTime, n);
        last = now;
        lastTime = t;
    }
    if (a.count >= capacity) return -1;
    // Writes out the string still open at the end of the recording.
    a.CloseString(lastTime);
    return a.count;
}

void PutFill3(ProtoContext* c, const char* text) { PROTO_Printf(c, "%s%s", kFill3, text); }

void AsyncPrint(ProtoContext* c, const void* p, std::intptr_t data) {
    const auto* item = static_cast<const AsyncItem*>(p);
    const auto* d = reinterpret_cast<const AsyncData*>(data);
    // Line break and string are compared for equality, as they never share an item with an error
    // flag. Characters with errors take the last branch and get their error text appended below.
    if (item->flags == kLineBreak) {
        PROTO_OutputControl(c, 1);
        PutFill3(c, " Line Break ");
        PROTO_OutputControl(c, PROTO_OUT_FILL);
    } else if (item->flags == kStringItem) {
        PROTO_OutputControl(c, PROTO_OUT_TEXT);
        const char* s = d->string + item->offset;
        std::uint32_t from = 0;
        // The %.*s format stops at a zero byte, so the text is printed in pieces around each zero,
        // which is shown by a control code instead: "ab", zero, "c" takes two prints.
        for (std::uint32_t i = 0; i < item->length; ++i)
            if (s[i] == 0) {
                PROTO_Printf(c, "%.*s", static_cast<int>(i - from), s + from);
                PROTO_OutputControl(c, PROTO_OUT_ZERO);
                from = i + 1;
            }
        PROTO_Printf(c, "%.*s", static_cast<int>(item->length - from), s + from);
    } else {
        PROTO_OutputControl(c, PROTO_OUT_DATA);
        PROTO_Printf(c, "Hex: ");
        PROTO_OutputControl(c, PROTO_OUT_PLAIN);
        PROTO_Printf(c, "%02x ", item->character);
        PROTO_OutputControl(c, PROTO_OUT_DATA);
        PROTO_Printf(c, "--");
        PROTO_OutputControl(c, PROTO_OUT_PLAIN);
        PROTO_Printf(c, " ");
        PROTO_OutputControl(c, PROTO_OUT_TEXT);
        PROTO_Printf(c, "'");
        if (item->character) PROTO_Printf(c, "%c", item->character);
        else PROTO_OutputControl(c, PROTO_OUT_ZERO);
        PROTO_OutputControl(c, PROTO_OUT_TEXT);
        PROTO_Printf(c, "'");
        PROTO_OutputControl(c, PROTO_OUT_PLAIN);
        PROTO_Printf(c, " ");
        PROTO_OutputControl(c, PROTO_OUT_DATA);
        PROTO_Printf(c, "-- Data #0x%x", item->offset);
    }
    if (item->flags & kParityError) {
        PROTO_OutputControl(c, PROTO_OUT_ERROR);
        PutFill3(c, "Parity Error");
        PROTO_OutputControl(c, PROTO_OUT_PLAIN);
    }
    if (item->flags & kStopError) {
        PROTO_OutputControl(c, PROTO_OUT_ERROR);
        PutFill3(c, "Stop Bit Error");
        PROTO_OutputControl(c, PROTO_OUT_PLAIN);
    }
}

}  // namespace

// The order of the two lines fixes their index in the samples: SDA is 0 and SCL is 1.
int PROTO_SetupI2c(ProtoContext* c, int) {
    PROTO_ReadArg(c, nullptr, "<sda>", PROTO_ARG_LINE);
    PROTO_ReadArg(c, nullptr, "<scl>", PROTO_ARG_LINE);
    PROTO_AddDecoder(c, I2cDecode, 0, sizeof(I2cItem), 1);
    PROTO_AddPrinter(c, I2cPrint, 0, 1);
    return 1;
}

// The settings block is passed as the data word to both decoder and printer, so the printer finds
// the string text that the decoder collected.
int PROTO_SetupAsync(ProtoContext* c, int mode) {
    PROTO_ReadArg(c, nullptr, "<asyline>", PROTO_ARG_LINE);
    auto* d = static_cast<AsyncData*>(PROTO_Alloc(c, sizeof(AsyncData)));
    *d = AsyncData{};
    // The first element holds the preset rate and receives the result; the other two bound it.
    std::int32_t rate[3] = {9600, 1000, 100000000};
    PROTO_ReadArg(c, rate, "<baudrate>", PROTO_ARG_FREQUENCY | PROTO_ARG_OPTIONAL | PROTO_ARG_RANGE);
    // Presets for optional arguments, given as positions in the choice lists: bits 3 selects "8"
    // and stops 0 selects "1STOP". The conversions below add 5 and 1 to get the real counts, while
    // parity keeps its position, 1 for odd and 2 for even.
    std::int32_t polarity = 1, parity = 0, bits = 3, stops = 0, output = 0;
    const std::uint32_t choice = PROTO_ARG_CHOICE | PROTO_ARG_OPTIONAL;
    PROTO_ReadArg(c, &polarity, "-,+", choice);
    PROTO_ReadArg(c, &parity, "NONE,ODD,EVEN", choice);
    PROTO_ReadArg(c, &bits, "5,6,7,8", choice);
    PROTO_ReadArg(c, &stops, "1STOP,2STOP", choice);
    // Only the list can ask for strings. In the other modes output stays 0 and each character is
    // an item of its own.
    if (mode == PROTO_MODE_LIST) PROTO_ReadArg(c, &output, "CHAR,STRING", choice);
    d->rate = static_cast<std::uint32_t>(rate[0]);
    d->polarity = static_cast<std::uint32_t>(polarity);
    d->parity = static_cast<std::uint32_t>(parity);
    d->dataBits = static_cast<std::uint32_t>(bits) + 5;
    d->stopBits = static_cast<std::uint32_t>(stops) + 1;
    d->stringMode = static_cast<std::uint32_t>(output);
    const auto word = reinterpret_cast<std::intptr_t>(d);
    PROTO_AddDecoder(c, AsyncDecode, word, sizeof(AsyncItem), 1);
    PROTO_AddPrinter(c, AsyncPrint, word, 1);
    return 1;
}
