// Data.PATTERN: counters, walking ones, pseudo-random data or blocks that name their own address.
#include "views/data/pattern.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "debug/access.h"
#include "views/data_args.h"

namespace {

// Fills ranges of target memory with generated data. DATA_PatternCommand reads the ranges, then
// the options, and for each range takes bytes from a Generator in blocks of up to 4,096 bytes and
// writes them with an optional check. The Generator keeps its place between blocks, so splitting a
// range leaves no seam in the data. The random kinds draw on g_state, which outlives a command and
// moves on with every call of DATA_Random; PRANDOM resets it first.
constexpr std::uint64_t kMultiplier = 0x5DEECE66Dull, kAddend = 0xBull << 16;
constexpr std::uint32_t kBlock = 4096;
constexpr int kAddressUnit = 16;

// The low digit of a shift kind is its element size in bytes, and Generator relies on shift kinds
// being 0x11 or higher.
enum Kind : int {
    kAddress = 0, kByteCount = 1, kWordCount = 2, kRandom = 3, kLongCount = 4, kPseudoRandom = 5,
    kByteShift = 0x11, kWordShift = 0x12, kLongShift = 0x14,
};

std::uint64_t g_state = 0;

// A width of 0 means that no access width was asked for; verify is 1 for VERIFY and 2 for COMPARE.
struct Options {
    int kind = kAddress, width = 0, verify = 0;
} g_options;

int SetKind(CommandValue v) {
    g_options.kind = static_cast<int>(v);
    return 1;
}
int SetWidth(CommandValue v) {
    g_options.width = static_cast<int>(v);
    return 1;
}
int SetVerify(CommandValue v) {
    g_options.verify = static_cast<int>(v);
    return 1;
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "V", "VERIFY", " Verify  ", 1, SetVerify, nullptr},
    {K, "CP", "COMPARE", " ComPare ", 2, SetVerify, nullptr},
    {K, "BC", "BYTECOUNT", "ByteCount", kByteCount, SetKind, nullptr},
    {K, "WC", "WORDCOUNT", "WordCount", kWordCount, SetKind, nullptr},
    {K, "LC", "LONGCOUNT", "LongCount", kLongCount, SetKind, nullptr},
    {K, "RANDOM", nullptr, " RANDOM  ", kRandom, SetKind, nullptr},
    {K, "PRANDOM", nullptr, " PRANDOM ", kPseudoRandom, SetKind, nullptr},
    {K, "BS", "BYTESHIFT", "ByteShift", kByteShift, SetKind, nullptr},
    {K, "WS", "WORDSHIFT", "WordShift", kWordShift, SetKind, nullptr},
    {K, "LS", "LONGSHIFT", "LongShift", kLongShift, SetKind, nullptr},
    {K, "B", "BYTE", "  Byte   ", 1, SetWidth, nullptr},
    {K, "W", "WORD", "  Word   ", 2, SetWidth, nullptr},
    {K, "L", "LONG", "  Long   ", 4, SetWidth, nullptr},
    {K, "Q", "QUAD", "  Quad   ", 8, SetWidth, nullptr},
    {K, "TB", "TBYTE", "  TByte  ", 3, SetWidth, nullptr},
    {K, "TW", "TWORD", "  TWord  ", 6, SetWidth, nullptr},
    kEnd,
};

// The bytes of the pattern, element by element; an element cut by a range's end is dropped at
// the next range, while counters and the generator go on.
class Generator {
public:
    // Walking ones must start at 1, since shifting 0 would give nothing but zeros; counters start
    // at 0.
    explicit Generator(int kind) : kind_(kind), value_(kind >= kByteShift ? 1 : 0) {}
    // Making the two equal forces a new element at the next byte, while value_ stays, so a count
    // goes on.
    void StartRange() { used_ = size_ = 0; }
    // An element may be split between two calls, as used_ remembers how much of it went out. Next
    // gets the address of the element's first byte.
    void Fill(std::uint8_t* out, std::uint32_t n, std::uint32_t address) {
        for (std::uint32_t i = 0; i < n; ++i) {
            if (used_ == size_) Next(address + i);
            out[i] = element_[used_++];
        }
    }

private:
    // Big-endian, cut to the given bytes: 0x0102 as two bytes gives 01 02, and a byte count of
    // 0x100 gives 00 again.
    void Put(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) element_[i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
        size_ = bytes;
        used_ = 0;
    }
    void Next(std::uint32_t address) {
        switch (kind_) {
        // Eight ASCII digits, then a single bit walking through eight bytes: at 0x1000 the text
        // 00001000 followed by 01 02 04 up to 80. The ninth character of digits holds the
        // terminator.
        case kAddress: {
            char digits[9];
            std::snprintf(digits, sizeof digits, "%08X", address);
            for (int i = 0; i < 8; ++i) element_[i] = static_cast<std::uint8_t>(digits[i]);
            for (int i = 0; i < 8; ++i) element_[8 + i] = static_cast<std::uint8_t>(1u << i);
            size_ = kAddressUnit;
            used_ = 0;
            return;
        }
        case kRandom:
        case kPseudoRandom: Put(static_cast<std::uint32_t>(DATA_Random()), 4); return;
        case kByteCount: Put(value_++, 1); return;
        case kWordCount: Put(value_++, 2); return;
        case kLongCount: Put(value_++, 4); return;
        default: {
            // Walking ones: the element's width bits, then the first again.
            const int bytes = kind_ & 0xF;
            Put(value_, bytes);
            // For WordShift, 0x8000 becomes 0x10000; shifted right by 16 bits that is 1, not 0, so
            // the walk restarts at 1.
            value_ <<= 1;
            if (value_ >> (8 * bytes)) value_ = 1;
            return;
        }
        }
    }
    int kind_;
    std::uint64_t value_;
    std::uint8_t element_[kAddressUnit] = {};
    int size_ = 0, used_ = 0;
};

int NaturalUnit(int kind) {
    switch (kind) {
    case kAddress: return kAddressUnit;
    case kWordCount: return 2;
    case kLongCount: return 4;
    case kWordShift: return 2;
    case kLongShift: return 4;
    default: return 1;
    }
}

}  // namespace

// The addend sits 16 bits up, so the state's upper 48 bits act as the generator and 64-bit
// overflow does the modulo. After a seed of 0 the first value is 0 and the second 0x0040942D.
std::int64_t DATA_Random() {
    g_state = g_state * kMultiplier + kAddend;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(g_state >> 32));
}
void DATA_SeedRandom(std::uint32_t value) { g_state = value; }

void DATA_Interrupted() {
    HOST_ReportInterrupted();
    CBF_StopQuietly();
}

int DATA_PatternCommand(std::intptr_t) {
    // The options are static, so those of the previous command have to be cleared first.
    g_options = Options{};
    std::vector<DataRange> ranges;
    for (DataRange r = DATA_ReadRange(); r.given; r = DATA_ReadRange()) ranges.push_back(r);
    CBF_SkipBlanks();
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || ranges.empty()) return 1;
    // PRANDOM therefore writes the same data each time, while RANDOM goes on from the current
    // state.
    if (g_options.kind == kPseudoRandom) DATA_SeedRandom(0);
    const std::uint32_t unit = static_cast<std::uint32_t>(std::max(NaturalUnit(g_options.kind), g_options.width));
    std::uint64_t total = 0, done = 0;
    for (const DataRange& r : ranges) total += static_cast<std::uint64_t>(r.end - r.start.offset) + 1;
    // One generator serves all ranges, so counters run on from one range into the next.
    Generator pattern(g_options.kind);
    std::vector<std::uint8_t> block(kBlock + kAddressUnit);
    HOST_ShowBusyMessage(0, "Setting...");
    for (const DataRange& r : ranges) {
        const std::uint32_t end = std::max(r.end, r.start.offset);
        pattern.StartRange();
        for (std::uint32_t at = r.start.offset;;) {
            // Blocks of whole units that fit into one transfer.
            const std::uint32_t span = kBlock / unit * unit;
            // Subtracting before comparing avoids overflow near the top of the address space. With
            // a span of 4096, the range 0x1000 to 0x2800 gives 0x1000 to 0x1FFF, then 0x2000 to
            // 0x2800.
            const std::uint32_t last = end - at < span ? end : at + span - 1;
            const std::uint32_t n = last - at + 1;
            pattern.Fill(block.data(), n, at);
            // The access width only where whole accesses fit.
            const int width = g_options.width && at % g_options.width == 0 && n % g_options.width == 0 ? g_options.width : 0;
            EMU_WriteMemoryChecked(AddressValue{at, r.start.access}, n, width, block.data(), g_options.verify);
            done += n;
            HOST_ShowBusyMessage(static_cast<int>(done * 100 / std::max<std::uint64_t>(total, 1)), "Setting...");
            // Leaving before the step keeps the address from wrapping to 0 when a range ends at
            // 0xFFFFFFFF.
            if (last == end || last + 1 == 0) break;
            // A break is noticed between blocks, so the blocks already written stay in memory.
            if (HOST_CheckBreak(0)) DATA_Interrupted();
            at = last + 1;
        }
    }
    return 1;
}
