// Data.PATTERN and Data.SUM on the simulator: the patterns read back from a Data.SAVE.Binary file,
// the generator against the C library's mrand48, the checksums against python3.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/timing.h"
#include "data_fixture.h"
#include "expr/expr.h"
#include "views/data/pattern.h"
#include "views/data/sum.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills simulator memory with Data.PATTERN, saves the range to a file in a private temporary
// directory and compares the bytes with patterns built here. For the checksums the same saved file
// goes to a python script, whose output has to equal the values of Data.SUM. The directory lives
// for one test: SetUp makes it and TearDown removes it with its files.
class PatternSum : public DataViews {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        DataViews::SetUp();
        char name[] = "/tmp/zq7patXXXXXX";
        // mkdtemp writes the final name over the X characters, so the name has to be a writable
        // array.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        DataViews::TearDown();
    }
    // The bytes of a range as Data.SAVE.Binary writes them.
    Bytes Saved(const std::string& range) {
        // The fixed name matters: the checksum test hands this very file to python after calling
        // Saved.
        const std::string path = (dir / "saved.bin").string();
        EXPECT_EQ(Run("Data.SAVE.Binary " + path + " " + range), "");
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string Python(const std::string& script, const std::string& file) {
        const std::string path = (dir / "sum.py").string();
        // The temporary stream closes at the end of this statement, so the script is completely on
        // disk before python starts.
        std::ofstream(path) << script;
        std::string out;
        // Only the standard output is collected. A python that cannot start gives an empty string,
        // which the caller has to check.
        if (FILE* p = popen(("python3 " + path + " " + file).c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, p)) out += line;
            pclose(p);
        }
        return out;
    }
};

// Appends whole units and then cuts the surplus, so n need not be a multiple of the unit. The unit
// must not be empty, or the loop would not end for n above 0.
Bytes Repeat(const Bytes& unit, std::size_t n) {
    Bytes out;
    while (out.size() < n) out.insert(out.end(), unit.begin(), unit.end());
    out.resize(n);
    return out;
}

TEST_F(PatternSum, PatternsFillTheRangesAndNoByteBehind) {
    struct Case {
        const char* options;
        std::uint32_t length;
        Bytes want;
    };
    // The default pattern has units of 16 bytes: the unit's address as eight hex digits, then
    // eight bytes with one walking bit. The unit at 0x1010 starts with "00001010", followed by 01,
    // 02, 04 up to 80.
    Bytes address;
    for (std::uint32_t unit : {0x1000u, 0x1010u}) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", unit);
        address.insert(address.end(), digits, digits + 8);
        for (int i = 0; i < 8; ++i) address.push_back(static_cast<std::uint8_t>(1 << i));
    }
    Bytes longShift;
    // 34 longs give the 136 bytes of the case below; the last two repeat bits 0 and 1 and so cover
    // the wrap after bit 31.
    for (int i = 0; i < 34; ++i) {
        const std::uint32_t v = 1u << (i % 32);
        // Shifting from the top byte down gives big-endian bytes whatever the host's byte order.
        for (int k = 3; k >= 0; --k) longShift.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    // The lengths are chosen for the edges: 10 bytes end within the second unit of eight, and
    // 0x102 bytes take the byte counter past 255 back to 0 and 1.
    const Case cases[] = {
        {"", 0x20, address},
        {"/BYTESHIFT", 10, Repeat({1, 2, 4, 8, 16, 32, 64, 128}, 10)},
        {"/LONGSHIFT", 136, longShift},
        {"/WORDCOUNT /LONG", 8, {0, 0, 0, 1, 0, 2, 0, 3}},
        {"/LONGCOUNT", 7, {0, 0, 0, 0, 0, 0, 0}},   // the last unit cut at the end
        {"/BYTECOUNT", 0x102, [] {
             Bytes b;
             for (int i = 0; i < 0x102; ++i) b.push_back(static_cast<std::uint8_t>(i));
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The fill reaches beyond the longest case, so a byte written behind the range replaces an
        // 0xEE.
        Write(0x1000, Bytes(0x200, 0xEE));
        char range[40];
        // The number behind "++" is the length less one: 0x1000++0x1F covers 32 bytes. The second
        // range below leaves out the "- 1" and thus reads one guard byte more.
        std::snprintf(range, sizeof range, "0x1000++0x%X", c.length - 1);
        ASSERT_EQ(Run(std::string("Data.PATTERN ") + range + " " + c.options), "");
        Bytes want = c.want;
        want.push_back(0xEE);
        std::snprintf(range, sizeof range, "0x1000++0x%X", c.length);
        EXPECT_EQ(Saved(range), want);
    }
    // The counter goes on from range to range.
    ASSERT_EQ(Run("Data.PATTERN 0x1000--0x1001 0x1010--0x1011 /BYTECOUNT"), "");
    // The first range took 0 and 1.
    EXPECT_EQ(Saved("0x1010--0x1011"), (Bytes{2, 3}));
}

TEST_F(PatternSum, PseudoRandomRepeatsTheCLibrarysSequence) {
    unsigned short zero[3] = {0, 0, 0};
    // Puts the library's generator at a known state, so the expected sequence does not depend on
    // earlier calls.
    seed48(zero);
    Bytes want;
    for (int i = 0; i < 0x2000 / 4; ++i) {
        // mrand48 returns a signed value; the cast keeps its 32 bits for the unsigned shifts.
        const auto v = static_cast<std::uint32_t>(mrand48());
        for (int k = 3; k >= 0; --k) want.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    ASSERT_EQ(Run("Data.PATTERN 0x10000--0x11FFF /PRANDOM"), "");
    EXPECT_EQ(Saved("0x10000--0x11FFF"), want);
    // A second run has to give the same bytes, so the generator must start anew with each command,
    // while /RANDOM below must not repeat itself.
    ASSERT_EQ(Run("Data.PATTERN 0x10000--0x11FFF /PRANDOM"), "");
    EXPECT_EQ(Saved("0x10000--0x11FFF"), want);
    ASSERT_EQ(Run("Data.PATTERN 0x10000--0x1001F /RANDOM"), "");
    const Bytes first = Saved("0x10000--0x1001F");
    ASSERT_EQ(Run("Data.PATTERN 0x10000--0x1001F /RANDOM"), "");
    EXPECT_NE(Saved("0x10000--0x1001F"), first);
}

// The kinds' rules in python, over the bytes of the file; the words and longs of a cut last unit
// take zeros for the missing bytes.
constexpr const char* kSumScript = R"(import sys, binascii
d = open(sys.argv[1], 'rb').read()
M = 0xFFFFFFFF
def units(n):
    p = d + bytes(-len(d) % n)
    return [int.from_bytes(p[i:i+n], 'big') for i in range(0, len(p), n)]
def rotl(v, bits): v &= (1 << bits) - 1; return ((v << 1) | (v >> (bits - 1))) & ((1 << bits) - 1)
def crc(poly):
    a = 0
    for b in d:
        a ^= b << 8
        for _ in range(8): a = ((a << 1) ^ poly if a & 0x8000 else a << 1) & M
    return a
def rw9():
    a = 0
    p = d + bytes(len(d) % 2)
    for i in range(0, len(p), 2):
        t = ((p[i] + a) << ((p[i+1] + 8) % 32)) & 0xFFFF
        s = t & 15
        a = ((t >> s) | (t << (16 - s))) & 0xFFFF if s else t
    return a
def fold(f, xs, a=0):
    for x in xs: a = f(a, x)
    return a
r = {
 'BYTE': sum(d) & M, 'WORD': sum(units(2)) & M, 'LONG': sum(units(4)) & M,
 'XORWORD9': fold(lambda a, w: a ^ w, units(2), 0xFFFF) & 0xFFFF, 'ROTWORD9': rw9(),
 'EVEN': sum(d[0::2]) & M, 'ODD': sum(d[1::2]) & M,
 'CRC16': binascii.crc_hqx(d, 0), 'CRC32': crc(0x8005),
 'ROTBYTE': fold(lambda a, b: rotl(a + b, 8), d), 'ROTWORD': fold(lambda a, w: rotl(a + w, 16), units(2)),
 'ROTLONG': fold(lambda a, l: rotl(a + l, 32), units(4)),
}
for k in sorted(r): print('%s %08X' % (k, r[k]))
)";

TEST_F(PatternSum, EveryKindEqualsPythonOverTheSavedBytes) {
    // The first range has 0x100003 bytes, so its last word lacks one byte and its last long too.
    // The second starts at an odd address: units count from the start of the range, as they do in
    // the file python reads.
    const char* kinds[] = {"BYTE", "WORD", "LONG", "XORWORD9", "ROTWORD9", "EVEN",
                           "ODD", "CRC16", "CRC32", "ROTBYTE", "ROTWORD", "ROTLONG"};
    // 1 MB and a few bytes of pseudo-random data: blocks of 4,096 bytes and a cut last word.
    for (const char* range : {"0x100000--0x200002", "0x100001--0x100FFF"}) {
        SCOPED_TRACE(range);
        ASSERT_EQ(Run("Data.PATTERN 0x100000--0x200003 /PRANDOM"), "");
        const Bytes saved = Saved(range);
        const std::string file = (dir / "saved.bin").string();
        const std::string want = Python(kSumScript, file);
        ASSERT_FALSE(want.empty());
        std::string got;
        for (const char* kind : kinds) {
            ASSERT_EQ(Run(std::string("Data.SUM ") + range + " /" + kind), "");
            char line[64];
            // The same layout as the script's print, since the two texts are compared as a whole.
            std::snprintf(line, sizeof line, "%s %08X\n", kind, DATA_SumValue());
            got += line;
        }
        // python lists them sorted by name
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < got.size();) {
            const std::size_t nl = got.find('\n', at);
            lines.push_back(got.substr(at, nl - at + 1));
            at = nl + 1;
        }
        // Whole lines sort like the bare names here: the blank behind ROTWORD comes before the 9
        // of ROTWORD9, just as the shorter name comes first in python.
        std::sort(lines.begin(), lines.end());
        std::string sorted;
        for (const std::string& l : lines) sorted += l;
        EXPECT_EQ(sorted, want);
    }
}

TEST_F(PatternSum, SumShowsItsKindAndKeepsTheResult) {
    Write(0x1000, {'a', 'b', 'c', 0x12, 0x34});
    ASSERT_EQ(Run("Data.SUM 0x1000--0x1002 /CRC16"), "");
    EXPECT_EQ(Message(), "CRC16:   D:001000--001002 = 00009DD6 (40406)");
    ASSERT_NE(EMU_ParseValueString("DATA.SUM()", PAR_BITS_INTCLASS) & PAR_BITS_INTCLASS, 0u);
    EXPECT_EQ(PAR_Result().value.u, 0x9DD6u);
    ASSERT_EQ(Run("Data.SUM 0x1000--0x1002 /CRC32"), "");
    // The script's rule for this kind tests bit 15 but keeps 32 bits, so bits shifted out of the
    // low half stay in the upper one.
    EXPECT_EQ(DATA_SumValue(), 0xBDC7CADBu);
    ASSERT_EQ(Run("Data.SUM 0x1003--0x1004"), "");
    // 0xFFFF XOR 0x1234 is 0xEDCB.
    EXPECT_EQ(DATA_SumValue(), 0xEDCBu);   // XORWORD9 by default
    ASSERT_EQ(Run("Data.SUM 0x1000--0x1000 /BYTE"), "");
    EXPECT_EQ(DATA_SumValue(), 0x61u);
    // A user break keeps the last result.
    HOST_SetBreakPending(true);
    // The range differs from the one before, so a sum that ran on would not leave 0x61 standing by
    // itself.
    ASSERT_EQ(Run("Data.SUM 0x100000--0x120000 /BYTE"), "");
    HOST_SetBreakPending(false);
    EXPECT_EQ(Message(), "interrupted");
    EXPECT_EQ(DATA_SumValue(), 0x61u);
    EXPECT_EQ(Run("Data.SUM"), "##cbf_morearg");
}

}  // namespace
