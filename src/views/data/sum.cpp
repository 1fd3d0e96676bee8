// Data.SUM: the kinds' steps over blocks of the range, the message line and the kept result.
#include "views/data/sum.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "debug/access.h"
#include "link/emu_state.h"
#include "views/data/pattern.h"
#include "views/data_args.h"
#include "win/msgline.h"

namespace {

// Sums target memory over an inclusive address range with a selectable checksum kind, prints the
// result and keeps it for later queries. The command resets the kind, parses range and options,
// then reads memory in blocks and feeds them to a running accumulator whose state carries over
// from one block to the next. The chosen kind travels through a file-level variable, so the
// options must be parsed before the accumulator is built. The kept result changes only when a run
// has covered its whole range, or on the test reset.
constexpr std::uint32_t kBlock = 4096;
constexpr std::uint32_t kCrc16Poly = 0x1021, kCrc32Poly = 0x8005;

std::uint32_t g_last = 0;
int g_kind = SUM_XORWORD9;

int SetKind(CommandValue v) {
    g_kind = static_cast<int>(v);
    return 1;
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "B", "BYTE", "  Byte   ", SUM_BYTE, SetKind, nullptr},
    {K, "W", "WORD", "  Word   ", SUM_WORD, SetKind, nullptr},
    {K, "L", "LONG", "  Long   ", SUM_LONG, SetKind, nullptr},
    {K, "XW9", "XORWORD9", "XorWord9 ", SUM_XORWORD9, SetKind, nullptr},
    {K, "RW9", "ROTWORD9", "RotWord9 ", SUM_ROTWORD9, SetKind, nullptr},
    {K, "E", "EVEN", "  Even   ", SUM_EVEN, SetKind, nullptr},
    {K, "O", "ODD", "   Odd   ", SUM_ODD, SetKind, nullptr},
    {K, "CRC16", nullptr, "  CRC16  ", SUM_CRC16, SetKind, nullptr},
    {K, "CRC32", nullptr, "  CRC32  ", SUM_CRC32, SetKind, nullptr},
    {K, "RB", "ROTBYTE", " RotByte ", SUM_ROTBYTE, SetKind, nullptr},
    {K, "RW", "ROTWORD", " RotWord ", SUM_ROTWORD, SetKind, nullptr},
    {K, "RL", "ROTLONG", " RotLong ", SUM_ROTLONG, SetKind, nullptr},
    kEnd,
};
// Indexed by the SumKind value, so the order must follow the enum and not the option table: CRC32
// is 11 and stands last.
const char* const kNames[] = {"BYTE", "XORWORD9", "ROTWORD9", "EVEN", "ODD", "WORD",
                              "LONG", "CRC16", "ROTBYTE", "ROTWORD", "ROTLONG", "CRC32"};

// Reads big-endian. An odd last byte becomes the high half: the bytes 12 34 56 give 1234 and then
// 5600.
std::uint32_t Word(const std::uint8_t* b, std::uint32_t i, std::uint32_t n) {
    return (static_cast<std::uint32_t>(b[i]) << 8) | (i + 1 < n ? b[i + 1] : 0u);
}
std::uint32_t Long(const std::uint8_t* b, std::uint32_t i, std::uint32_t n) {
    std::uint32_t v = 0;
    for (std::uint32_t k = 0; k < 4; ++k) v = (v << 8) | (i + k < n ? b[i + k] : 0u);
    return v;
}
// Masking `v` first drops a carry from the caller's addition. A width of 32 has its own mask
// because shifting a 32-bit 1 by 32 is undefined. Example: 81 hex rotated by 1 in 8 bits gives 03.
std::uint32_t Rotl(std::uint32_t v, int by, int bits) {
    const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    v &= mask;
    return ((v << by) | (v >> (bits - by))) & mask;
}
// The byte enters at bits 8 to 15, high bit first. Bits pushed past bit 15 stay in the accumulator
// but never move back down, so they can't disturb the test of bit 15.
std::uint32_t Crc(std::uint32_t acc, std::uint8_t b, std::uint32_t poly) {
    acc ^= static_cast<std::uint32_t>(b) << 8;
    for (int k = 0; k < 8; ++k) acc = (acc & 0x8000u) ? (acc << 1) ^ poly : acc << 1;
    return acc;
}

}  // namespace

Checksum::Checksum(int kind) : kind_(kind), acc_(kind == SUM_XORWORD9 ? 0xFFFFu : 0u) {}

// Every block but the last needs a length divisible by 4. Otherwise a word or long would be cut at
// the block's edge and padded with zeros in the middle of the range; kBlock meets this.
void Checksum::Add(const std::uint8_t* b, std::uint32_t n, std::uint64_t offset) {
    std::uint32_t acc = acc_;
    switch (kind_) {
    case SUM_BYTE:
        for (std::uint32_t i = 0; i < n; ++i) acc += b[i];
        break;
    case SUM_EVEN:
    case SUM_ODD: {
        // Index of the first byte to count, by its distance from the range start and not by its
        // address. For ODD, a block at offset 0 starts at b[1], one at offset 1 at b[0].
        const std::uint32_t first = static_cast<std::uint32_t>((offset + (kind_ == SUM_ODD ? 1 : 0)) & 1);
        for (std::uint32_t i = first; i < n; i += 2) acc += b[i];
        break;
    }
    case SUM_XORWORD9:
        for (std::uint32_t i = 0; i < n; i += 2) acc ^= Word(b, i, n);
        break;
    case SUM_ROTWORD9:
        for (std::uint32_t i = 0; i < n; i += 2) {
            const std::uint32_t b1 = i + 1 < n ? b[i + 1] : 0u;
            const std::uint32_t t = ((b[i] + acc) << ((b1 + 8) % 32)) & 0xFFFFu;
            const int by = static_cast<int>(t & 0xF);
            acc = by ? ((t >> by) | (t << (16 - by))) & 0xFFFFu : t;
        }
        break;
    case SUM_WORD:
        for (std::uint32_t i = 0; i < n; i += 2) acc += Word(b, i, n);
        break;
    case SUM_LONG:
        for (std::uint32_t i = 0; i < n; i += 4) acc += Long(b, i, n);
        break;
    case SUM_CRC16:
        for (std::uint32_t i = 0; i < n; ++i) acc = Crc(acc, b[i], kCrc16Poly);
        break;
    case SUM_CRC32:
        for (std::uint32_t i = 0; i < n; ++i) acc = Crc(acc, b[i], kCrc32Poly);
        break;
    case SUM_ROTBYTE:
        for (std::uint32_t i = 0; i < n; ++i) acc = Rotl(acc + b[i], 1, 8);
        break;
    case SUM_ROTWORD:
        for (std::uint32_t i = 0; i < n; i += 2) acc = Rotl(acc + Word(b, i, n), 1, 16);
        break;
    case SUM_ROTLONG:
        for (std::uint32_t i = 0; i < n; i += 4) acc = Rotl(acc + Long(b, i, n), 1, 32);
        break;
    default: break;
    }
    acc_ = acc;
}

// CRC16 leaves shifted-out bits above bit 15 in the accumulator between blocks; they are cut off
// here.
std::uint32_t Checksum::Result() const {
    return kind_ == SUM_XORWORD9 || kind_ == SUM_CRC16 ? acc_ & 0xFFFFu : acc_;
}

int DATA_SumCommand(std::intptr_t) {
    // Without this, a command that names no kind would reuse the one of the previous command.
    g_kind = SUM_XORWORD9;
    const DataRange r = DATA_ReadRange();
    if (!r.given) CBF_RaiseError("##cbf_morearg");
    CBF_SkipBlanks();
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const std::uint32_t start = std::min(r.start.offset, r.end), end = std::max(r.start.offset, r.end);
    HOST_ShowBusy();
    Checksum sum(g_kind);
    std::uint8_t block[kBlock];
    // `end` is inclusive, and the full range 0 to FFFFFFFF has 2^32 bytes, which would wrap to 0
    // in 32 bits.
    const std::uint64_t total = static_cast<std::uint64_t>(end - start) + 1;
    for (std::uint64_t done = 0; done < total;) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, total - done));
        const AddressValue at{start + static_cast<std::uint32_t>(done), r.start.access};
        if (EMU_ReadMemoryBlock(at, n, EMU_AutoWidth(at.offset, n, 4), block) != 1) EMU_RaiseError();
        sum.Add(block, n, done);
        done += n;
        // Not asked after the last block, so a finished sum is still reported.
        if (done < total && HOST_CheckBreak(0)) DATA_Interrupted();
    }
    g_last = sum.Result();
    char range[80], text[160];
    int n = EMU_FormatRangeFixed(range, AddressValue{start, r.start.access}, AddressValue{end, r.start.access});
    while (n > 0 && range[n - 1] == ' ') --n;
    range[n] = 0;
    std::snprintf(text, sizeof text, "%s: %s = %08X (%u)", kNames[g_kind], range, g_last, g_last);
    WIN_PrintInfo(text);
    return 1;
}

std::uint32_t DATA_SumValue() { return g_last; }
void DATA_ResetSumForTests() { g_last = 0; }
