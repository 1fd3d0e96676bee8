// BUSTEST: writes a counting or random pattern into a bus range, reads it back and compares, for a
// number of cycles. FOUND() tells whether the last test found a failure.
#include <cstring>

#include "commands/diag/bus.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/timing.h"
#include "expr/genfunc.h"
#include "expr/genfunc_neighbours.h"

namespace {

// The counting bytes run from 0 to 252 and start again. As 253 is not a power of two, bytes 256
// apart differ: offset 0 holds 0, offset 256 holds 3.
constexpr int kPatternPeriod = 253;
// A counting chunk is a slice of this buffer from any offset below the period.
constexpr int kPatternBytes = BUS_PIECE + kPatternPeriod;
// Cycle count that the test loop leaves as it is instead of counting down.
constexpr int kEndless = -1;

// Random takes a new seed for each cycle; PseudoRandom starts each cycle from seed 1 and so
// repeats the same bytes.
enum class Data { Counting, Random, PseudoRandom };

// Filled by Option while the command line is read, and reset at the start of each BUSTEST so that
// no option carries over.
struct TestOptions {
    Data data = Data::Counting;
    std::int64_t cycles = 1;
    bool readOnly = false, writeOnly = false, noBreak = false;
    int width = 1;
} g_opt;

// The rand48 step: the output is the upper half of the new state.
struct Rand48 {
    std::uint64_t state = 0;
    void Seed(std::uint32_t seed) { state = seed; }
    std::uint32_t Next() {
        // Unsigned overflow drops the bits above 64, so no mask is needed. From seed 1 the new
        // state is 0x5DEF7E66D and the output 5.
        state = state * 0x5DEECE66DULL + 0xB0000ULL;
        return static_cast<std::uint32_t>(state >> 32);
    }
    void Fill(std::uint8_t* out, int bytes) {
        for (int i = 0; i < bytes; i += 4) {
            // Each value gives four bytes, lowest first, so an output of 5 becomes 05 00 00 00. A
            // shorter tail still uses up one value.
            const std::uint32_t v = Next();
            for (int b = 0; b < 4 && i + b < bytes; ++b) out[i + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
    }
};

int Option(CommandValue v) {
    switch (v) {
    case 0: g_opt.data = Data::Counting; break;
    case 1: g_opt.data = Data::Random; break;
    case 2: g_opt.data = Data::PseudoRandom; break;
    case 3: {
        static const CommandEntry kRepeat[] = {{CMD_REMEMBER, nullptr, nullptr, "<repeat> ", 0, nullptr, nullptr},
                                               {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
        const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kRepeat);
        // REPEAT without a number runs until a failure or a break.
        g_opt.cycles = type & PAR_BITS_INTCLASS ? CBF_Result().value.i : kEndless;
        break;
    }
    case 4: g_opt.readOnly = true; break;
    case 5: g_opt.writeOnly = true; break;
    case 6: g_opt.noBreak = true; break;
    // The table's values are chosen so that subtracting 6 gives the width in bytes: 7 is 1, 8 is
    // 2, 10 is 4 and 14 is 8.
    default: g_opt.width = static_cast<int>(v - 6); break;   // 7 byte .. 14 quad
    }
    return 1;
}

const CommandEntry kOptions[] = {
    {CMD_KEYWORD, "T", "TOGGLE", " Toggle  ", 0, Option, nullptr},
    {CMD_KEYWORD, "P", "PRIME", "  Prime  ", 0, Option, nullptr},
    {CMD_KEYWORD, "RANDOM", nullptr, " RANDOM  ", 1, Option, nullptr},
    {CMD_KEYWORD, "PRANDOM", nullptr, " PRANDOM ", 2, Option, nullptr},
    {CMD_KEYWORD, "R", "REPEAT", " Repeat  ", 3, Option, nullptr},
    {CMD_KEYWORD, "RO", "READONLY", "ReadOnly ", 4, Option, nullptr},
    {CMD_KEYWORD, "WO", "WRITEONLY", "WriteOnly", 5, Option, nullptr},
    {CMD_KEYWORD, "NB", "NOBREAK", " NoBreak ", 6, Option, nullptr},
    {CMD_KEYWORD, "B", "BYTE", "  Byte   ", 7, Option, nullptr},
    {CMD_KEYWORD, "W", "WORD", "  Word   ", 8, Option, nullptr},
    {CMD_KEYWORD, "L", "LONG", "  Long   ", 10, Option, nullptr},
    {CMD_KEYWORD, "Q", "QUAD", "  Quad   ", 14, Option, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Expected comes before read: 0x12 wanted and 0x34 found gives "fail 12/34 at " and the address.
void Fail(const BusAddress& at, std::uint8_t expected, std::uint8_t read) {
    char address[16];
    BUS_FormatAddress(at, address);
    static const char kHex[] = "0123456789ABCDEF";
    const char text[] = {'f', 'a', 'i', 'l', ' ', kHex[expected >> 4], kHex[expected & 15], '/', kHex[read >> 4],
                         kHex[read & 15], ' ', 'a', 't', ' ', 0};
    DIAG_ShowLine(std::string(text) + address);
}

// Polled after each piece of both passes. The NoBreak option does not turn this off; it only drops
// the comparison.
void PollBreak() {
    if (HOST_CheckBreak(0)) {
        HOST_ReportInterrupted();
        CBF_StopQuietly();
    }
}

}  // namespace

int DIAG_BusTest(CommandValue) {
    g_opt = TestOptions{};
    const BusArgument a = DIAG_ReadBusArgument(DIAG_ARG_RANGE);
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    const std::uint32_t width = static_cast<std::uint32_t>(g_opt.width);
    // The range must begin and end on a unit boundary: with Long, 0x1000 to 0x10FF passes and
    // 0x1002 to 0x10FF does not. For an end of 0xFFFFFFFF the sum wraps to 0, which fits each
    // width.
    if (a.start.address % width || (a.end.address + 1) % width) CBF_RaiseError("##cbf_serror");
    if (!CBF_ExecuteMode()) return 0;
    // Cleared before the first access, so FOUND() does not report the failure of an earlier test.
    PAR_Neighbours().found = 0;
    // Without comparison a single cycle would end at once, so NoBreak keeps the bus busy until a
    // break.
    if (g_opt.noBreak && g_opt.cycles == 1) g_opt.cycles = kEndless;
    HOST_ShowBusyMessage(-1, "Testing...");
    // Needs 64 bits: the full address range has 2^32 bytes.
    const std::int64_t total = static_cast<std::int64_t>(a.end.address) - a.start.address + 1;
    static std::uint8_t pattern[kPatternBytes];
    for (int j = 0; j < kPatternBytes; ++j) pattern[j] = static_cast<std::uint8_t>(j % kPatternPeriod);
    std::uint8_t random[BUS_PIECE], expected[BUS_PIECE], read[BUS_PIECE];
    Rand48 generator;
    std::uint32_t written = 0;   // cycles written so far: the counting pattern's shift
    for (std::int64_t cycle = g_opt.cycles; cycle != 0; cycle = cycle == kEndless ? kEndless : cycle - 1) {
        PAR_RandomNext();
        const auto r = static_cast<std::uint32_t>(PAR_RandomNext());
        const std::uint32_t seed = g_opt.data == Data::PseudoRandom ? 1 : r;
        const bool counting = g_opt.data == Data::Counting;
        // Seeded here and again before the read pass, so the expected bytes are generated anew
        // instead of being stored for the whole range.
        generator.Seed(seed);
        BusAddress at = a.start;
        int offset = static_cast<int>(written % kPatternPeriod);
        // The whole range is written before any of it is read back, so a write that also lands on
        // an earlier cell shows up in the comparison.
        for (std::int64_t left = total; left > 0;) {
            const int n = static_cast<int>(std::min<std::int64_t>(left, BUS_PIECE));
            const std::uint8_t* data = pattern + offset;
            if (!counting) {
                generator.Fill(random, BUS_PIECE);
                data = random;
            }
            if (!g_opt.readOnly) DIAG_WriteBus(at, data, n, g_opt.width);
            PollBreak();
            at.address += static_cast<std::uint32_t>(n);
            left -= n;
            // Carries the counting sequence on across pieces: byte k of the range holds (written +
            // k) % 253 wherever the pieces divide it.
            offset = (offset + BUS_PIECE) % kPatternPeriod;
        }
        generator.Seed(seed);
        at = a.start;
        offset = static_cast<int>(written % kPatternPeriod);
        for (std::int64_t left = total; left > 0;) {
            const int n = static_cast<int>(std::min<std::int64_t>(left, BUS_PIECE));
            if (!g_opt.writeOnly) {
                DIAG_ReadBus(at, read, n, g_opt.width);
                const std::uint8_t* want = pattern + offset;
                if (!counting) {
                    // Rounded up to whole values, so n = 5 fills 8 bytes. The write pass always
                    // filled a full piece, but only the last piece can be shorter, so both passes
                    // draw the same values for the same addresses.
                    generator.Fill(expected, (n + 3) / 4 * 4);
                    want = expected;
                }
                if (!g_opt.noBreak && std::memcmp(read, want, static_cast<std::size_t>(n)) != 0) {
                    // memcmp found a difference within n bytes, so the search below ends inside
                    // the buffers.
                    int i = 0;
                    while (read[i] == want[i]) ++i;
                    BusAddress failed = at;
                    failed.address += static_cast<std::uint32_t>(i);
                    PAR_Neighbours().found = 1;
                    Fail(failed, want[i], read[i]);
                    // The first mismatch ends the test, whatever cycles remain.
                    return 1;
                }
            }
            PollBreak();
            at.address += static_cast<std::uint32_t>(n);
            left -= n;
            offset = (offset + BUS_PIECE) % kPatternPeriod;
        }
        // Raised only after the read pass, which needs the same shift as the write pass. In a
        // read-only test it stays 0, so each cycle expects 0, 1, 2 and so on from the start of the
        // range.
        if (!g_opt.readOnly) ++written;
    }
    // NoBreak compared nothing, so it gives no verdict.
    if (!g_opt.noBreak) DIAG_ShowLine("test passed.");
    return 1;
}
