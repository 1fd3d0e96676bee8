// The LZW coder and decoder, checked against a plain reference decoder of the code stream, and
// PackedFiles through the file layer.
#include <map>
#include <random>
#include <string>

#include "core/files/packed_fixture.h"
#include "core/files/packed.h"
#include "win/window_system.h"
#include "core/timing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

Bytes TextBytes(std::size_t n) {
    static const char* words[] = {"break", "set", "the", "memory", "window", "register", "step",
                                  "go", "program", "counter", "0x1000", "trace", "list", "\n"};
    std::mt19937 rng(7);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % 14];
        b.insert(b.end(), w, w + std::strlen(w));
        b.push_back(' ');
    }
    b.resize(n);
    return b;
}

// Codes the data as the file writer does: first byte, 4,096-byte pieces, end.
Bytes Pack(const Bytes& data) {
    Bytes out;
    if (data.empty()) return out;
    EXPECT_EQ(COM_LzwBegin(data[0]), 1);
    Bytes piece(COM_LzwCompressBound(COM_LZW_PIECE));
    for (std::size_t at = 1; at < data.size(); at += COM_LZW_PIECE) {
        int n = static_cast<int>(std::min<std::size_t>(COM_LZW_PIECE, data.size() - at));
        int k = COM_LzwCompress(data.data() + at, piece.data(), n);
        out.insert(out.end(), piece.begin(), piece.begin() + k);
    }
    int k = COM_LzwEnd(piece.data());
    out.insert(out.end(), piece.begin(), piece.begin() + k);
    return out;
}

// Decodes with input handed over in `chunk`-byte buffers; stops at `size` bytes. The output
// buffer is exactly limit + the longest string, so an overrun trips the sanitizer.
int Unpack(const Bytes& stream, std::size_t size, Bytes& out, int chunk = 4096, int limit = 4096) {
    LzwExpander* s = COM_LzwCreateExpander();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(limit) + COM_LZW_MAX_STRING);
    out.clear();
    int result = 0;
    for (std::size_t at = 0; at < stream.size() && out.size() < size; at += chunk) {
        int n = static_cast<int>(std::min<std::size_t>(chunk, stream.size() - at));
        const std::uint8_t* in = stream.data() + at;
        do {
            int r = COM_LzwExpand(s, in, n, buffer.data(), limit, static_cast<int>(buffer.size()));
            in = nullptr;
            n = 0;
            if (r < 0) {
                result = -1;
                break;
            }
            out.insert(out.end(), buffer.begin(), buffer.begin() + r);
        } while (COM_LzwPendingInput(s) > 0);
        if (result < 0) break;
    }
    COM_LzwFreeExpander(s);
    if (result == 0 && out.size() > size) out.resize(size);
    return result;
}

// Reference reading of a code stream: codes with their widths and, for data codes, the length of
// the string they stand for, following the dictionary rules with plain strings.
struct Code {
    int value;
    int width;
    std::size_t length;  // 0 for control codes
};
std::vector<Code> Parse(const Bytes& stream, std::size_t size) {
    std::vector<Code> codes;
    std::vector<std::string> dict;
    auto clear = [&] {
        dict.assign(258, "");
        for (int i = 0; i < 256; ++i) dict[i] = std::string(1, static_cast<char>(i));
    };
    clear();
    int width = 9;
    std::size_t bitPos = 0, produced = 0;
    std::string prev;
    bool havePrev = false;
    while (produced < size && bitPos + width <= stream.size() * 8) {
        int v = 0;
        for (int i = 0; i < width; ++i, ++bitPos)
            v |= ((stream[bitPos / 8] >> (bitPos % 8)) & 1) << i;
        if (v == 256) {
            codes.push_back({v, width, 0});
            ++width;
            continue;
        }
        if (v == 257) {
            codes.push_back({v, width, 0});
            width = 9;
            clear();
            havePrev = false;
            continue;
        }
        std::string cur;
        if (v < static_cast<int>(dict.size()))
            cur = dict[v];
        else if (havePrev && v == static_cast<int>(dict.size()))
            cur = prev + prev[0];
        else
            return codes;  // undefined: the caller's round trip fails too
        if (havePrev) dict.push_back(prev + cur[0]);
        codes.push_back({v, width, cur.size()});
        produced += cur.size();
        prev = cur;
        havePrev = true;
    }
    return codes;
}

struct RoundTrip {
    const char* name;
    Bytes data;
};

TEST(LzwCoder, RoundTripsRandomRepetitiveAndText) {
    Bytes period;
    for (int i = 0; i < 300000; ++i) period.push_back(static_cast<std::uint8_t>("abcab"[i % 5]));
    Bytes mixed = TextBytes(50000);
    Bytes noise = RandomBytes(20000, 3);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    const RoundTrip cases[] = {
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"random", RandomBytes(200000, 1)},
        {"equal bytes", Bytes(100000, 0x55)},
        {"short period", period},
        {"text", TextBytes(150000)},
        {"text then noise", mixed},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = Pack(c.data);
        for (int chunk : {4096, 7, 1}) {
            if (chunk == 1 && c.data.size() > 20000) continue;
            Bytes back;
            ASSERT_EQ(Unpack(stream, c.data.size(), back, chunk), 0) << "chunk " << chunk;
            EXPECT_EQ(back, c.data) << "chunk " << chunk;
        }
        // The reference reading agrees on every string length.
        std::size_t total = 0;
        for (const Code& code : Parse(stream, c.data.size())) total += code.length;
        EXPECT_EQ(total, c.data.size());
    }
    EXPECT_LT(Pack(TextBytes(150000)).size(), 150000u / 2);
    EXPECT_FALSE(COM_LzwActive());
}

TEST(LzwCoder, OneByteIsOneNineBitCode) {
    EXPECT_EQ(Pack({0x41}), (Bytes{0x41, 0x00}));
    EXPECT_EQ(Pack({0xFF}), (Bytes{0xFF, 0x00}));
    // Two codes of 9 bits: 18 bits in 3 bytes, low bits first.
    EXPECT_EQ(Pack({0xFF, 0x01}), (Bytes{0xFF, 0x02, 0x00}));
}

// After a reset the next entry is 258: 254 data codes bring it to 512 (then 256, 10-bit codes),
// 512 more to 1,024 (then 257 in 10 bits, 9-bit codes again).
TEST(LzwCoder, WidensAt512AndResetsAt1024) {
    Bytes data = RandomBytes(60000, 11);
    Bytes stream = Pack(data);
    std::vector<Code> codes = Parse(stream, data.size());
    int dataSinceReset = 0, widens = 0, resets = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Code& c = codes[i];
        if (c.value == 256) {
            ++widens;
            EXPECT_EQ(dataSinceReset, 254) << "code " << i;
            EXPECT_EQ(c.width, 9);
            ASSERT_LT(i + 1, codes.size());
            EXPECT_EQ(codes[i + 1].width, 10);
        } else if (c.value == 257) {
            ++resets;
            EXPECT_EQ(dataSinceReset, 766) << "code " << i;
            EXPECT_EQ(c.width, 10);
            if (i + 1 < codes.size()) {
                EXPECT_EQ(codes[i + 1].width, 9);
            }
            dataSinceReset = 0;
        } else {
            // At most the entry the reader is about to add.
            EXPECT_LT(c.value, dataSinceReset == 0 ? 256 : 258 + dataSinceReset)
                << "code " << i << " refers past the dictionary";
            ++dataSinceReset;
            EXPECT_EQ(c.width, dataSinceReset <= 254 ? 9 : 10) << "code " << i;
        }
    }
    EXPECT_GE(resets, 2);
    EXPECT_EQ(widens, resets + (dataSinceReset > 254 ? 1 : 0));
}

TEST(LzwCoder, NoCodeStandsForMoreThan28Bytes) {
    Bytes run(20000, 'x');
    Bytes stream = Pack(run);
    std::vector<Code> codes = Parse(stream, run.size());
    std::size_t longest = 0, total = 0;
    for (const Code& c : codes) {
        longest = std::max(longest, c.length);
        total += c.length;
    }
    EXPECT_EQ(longest, 28u);
    EXPECT_EQ(total, run.size());
    // 1 + 2 + ... + 28 bytes, then 28 bytes per code.
    EXPECT_EQ(codes[27].length, 28u);
    EXPECT_EQ(codes[28].length, 28u);
}

TEST(LzwExpander, StopsPastTheLimitAndKeepsTheRestOfItsInput) {
    Bytes data = TextBytes(3000);
    Bytes stream = Pack(data);
    LzwExpander* s = COM_LzwCreateExpander();
    Bytes out(100 + COM_LZW_MAX_STRING);
    int r = COM_LzwExpand(s, stream.data(), static_cast<int>(stream.size()), out.data(), 100,
                          static_cast<int>(out.size()));
    EXPECT_GT(r, 100);
    EXPECT_LE(r, 100 + 28);
    EXPECT_GT(COM_LzwPendingInput(s), 0);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + r, data.begin()));
    COM_LzwFreeExpander(s);
}

// A bit writer for crafted streams.
struct Writer {
    Bytes bytes;
    std::size_t bits = 0;
    int width = 9;
    Writer& Put(int code) {
        for (int i = 0; i < width; ++i, ++bits) {
            if (bits / 8 >= bytes.size()) bytes.push_back(0);
            if ((code >> i) & 1) bytes[bits / 8] |= static_cast<std::uint8_t>(1u << (bits % 8));
        }
        if (code == 256) ++width;
        if (code == 257) width = 9;
        return *this;
    }
};

Writer GrowingChain(int links) {
    // 'a', then always the entry about to be added: strings of 2, 3, 4 ... bytes.
    Writer w;
    w.Put('a');
    for (int n = 0; n < links; ++n) w.Put(258 + n);
    return w;
}

Writer FullDictionary() {
    Writer w;
    w.Put('a');
    for (int next = 258; next < 1024; ++next) {
        w.Put('a');
        if (next + 1 == 512) w.Put(256);
    }
    w.Put('a');  // would be node 1024
    return w;
}

TEST(LzwExpander, RefusesCraftedStreamsWithoutWritingPastTheBuffer) {
    struct Crafted {
        const char* name;
        Bytes stream;
    };
    const Crafted cases[] = {
        {"undefined first code", Writer().Put(300).bytes},
        {"node of before the reset", Writer().Put('a').Put('b').Put(258).Put(257).Put(258).bytes},
        {"code two past the dictionary", Writer().Put('a').Put(259).bytes},
        {"widened past 10 bits", Writer().Put(256).Put(256).Put('a').bytes},
        {"string longer than the coder makes", GrowingChain(40).bytes},
        {"dictionary full without a reset", FullDictionary().bytes},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_EQ(Unpack(c.stream, 1u << 20, out, 4096, 16), -1);
        EXPECT_EQ(Unpack(c.stream, 1u << 20, out, 3, 16), -1);
    }
    // The longest string the coder can make is still accepted.
    Bytes out;
    EXPECT_EQ(Unpack(GrowingChain(27).bytes, 1u << 20, out, 4096, 16), 0);
    EXPECT_EQ(out, Bytes(1 + (2 + 28) * 27 / 2, 'a'));
}

TEST(LzwExpander, RefusesAStringThatDoesNotFitTheGivenCapacity) {
    Bytes stream = GrowingChain(20).bytes;  // strings up to 22 bytes
    LzwExpander* s = COM_LzwCreateExpander();
    Bytes out(30);
    // Room for 30 bytes only: "a", "aa", ... "aaaaaaa" fill 28, the next string does not fit.
    EXPECT_EQ(COM_LzwExpand(s, stream.data(), static_cast<int>(stream.size()), out.data(), 1000,
                            static_cast<int>(out.size())),
              -1);
    COM_LzwFreeExpander(s);
}

TEST(CountBits, CountsEveryByte) {
    const std::pair<std::uint32_t, int> cases[] = {
        {0, 0}, {1, 1}, {0x80000000u, 1}, {0xFFFFFFFFu, 32}, {0x12345678u, 13}, {0x00FF00F0u, 12}};
    for (auto [v, n] : cases) EXPECT_EQ(COM_CountBits(v), n) << std::hex << v;
}

// PackedFiles on disk through the file layer.
class PackedFiles : public FileLayerTest {
  protected:
    void TearDown() override {
        COM_LzwReset();
        FileLayerTest::TearDown();
    }
    // Packs a host file into another: the result of COM_PackFile.
    int PackHost(const std::string& from, const std::string& to) {
        FileObject* in = FILE_Open(from.c_str(), FILE_FLAG_READ);
        FileObject* out = FILE_Open(to.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE);
        EXPECT_TRUE(in && out);
        int r = COM_PackFile(in, out);
        FILE_Close(in);
        FILE_Close(out);
        return r;
    }
    int UnpackHost(const std::string& from, const std::string& to) {
        FileObject* in = FILE_Open(from.c_str(), FILE_FLAG_READ);
        FileObject* out = FILE_Open(to.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE);
        EXPECT_TRUE(in && out);
        int r = COM_UnpackFile(in, out);
        FILE_Close(in);
        FILE_Close(out);
        return r;
    }
};

TEST_F(PackedFiles, PackAndUnpackRoundTrip) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4097},
                             std::size_t{70001}}) {
        SCOPED_TRACE(size);
        Bytes data = TextBytes(size);
        WriteFile(dir / "src", std::string(data.begin(), data.end()));
        ASSERT_EQ(PackHost(dir / "src", dir / "packed"), 1);
        std::string packed = ReadFile(dir / "packed");
        ASSERT_GE(packed.size(), 8u);
        EXPECT_EQ(packed.substr(0, 4), std::string("ZQ7\0", 4));
        EXPECT_EQ(HOST_GetU32(reinterpret_cast<const std::uint8_t*>(packed.data()) + 4), size);
        if (size == 1) {
            EXPECT_EQ(packed.size(), 10u);
        }
        ASSERT_EQ(UnpackHost(dir / "packed", dir / "back"), 1);
        EXPECT_EQ(ReadFile(dir / "back"), std::string(data.begin(), data.end()));
    }
}

TEST_F(PackedFiles, RefusesBadHeadersAndShortData) {
    Bytes data = RandomBytes(9000, 5);
    WriteFile(dir / "src", std::string(data.begin(), data.end()));
    ASSERT_EQ(PackHost(dir / "src", dir / "packed"), 1);
    std::string good = ReadFile(dir / "packed");

    std::string larger = good;
    larger[4] = static_cast<char>(larger[4] + 1);  // one byte more announced than coded
    std::string magic = good;
    magic[2] = '8';
    const std::pair<const char*, std::string> cases[] = {
        {"size larger than the data", larger},
        {"wrong magic", magic},
        {"header cut short", good.substr(0, 6)},
        {"data cut short", good.substr(0, good.size() / 2)},
        {"garbage codes", good.substr(0, 8) + std::string(3000, '\xFF')},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        WIN_ResetWindowSystem();
        WriteFile(dir / "bad", content);
        EXPECT_EQ(UnpackHost(dir / "bad", dir / "out"), -1);
        EXPECT_EQ(WIN_MessageHelpKey(), "#com_unpackf");
    }
}

TEST_F(PackedFiles, UserBreakInterruptsUnpacking) {
    Bytes data = RandomBytes(20000, 9);
    WriteFile(dir / "src", std::string(data.begin(), data.end()));
    ASSERT_EQ(PackHost(dir / "src", dir / "packed"), 1);
    HOST_SetBreakPending(true);
    EXPECT_EQ(UnpackHost(dir / "packed", dir / "out"), -1);
    EXPECT_EQ(WIN_MessageLineText(), "interrupted");
    EXPECT_LT(ReadFile(dir / "out").size(), data.size());
}

}  // namespace

namespace {

struct Drawn {
    std::string signs;
    int column = -1, line = -1, attribute = -1, redraws = 0;
    void* form = nullptr;
};
Drawn g_drawn;

TEST(Spinner, CharacterModeCyclesTheSignsGuiModeRedrawsTheForm) {
    WIN_ResetWindowSystem();
    HOST_ResetSpinner();
    g_drawn = Drawn{};
    SpinnerHooks hooks;
    hooks.drawCell = [](int column, int line, char c, int attribute) {
        g_drawn.signs.push_back(c);
        g_drawn.column = column;
        g_drawn.line = line;
        g_drawn.attribute = attribute;
    };
    hooks.redrawForm = [](void* form) {
        ++g_drawn.redraws;
        g_drawn.form = form;
    };
    HOST_SetSpinnerHooks(hooks);
    WIN_SetGuiMode(false);
    for (int i = 0; i < 6; ++i) HOST_ShowSpinnerForm(nullptr, 7, 3);
    EXPECT_EQ(g_drawn.signs, "|/-\\|/");
    EXPECT_EQ(g_drawn.column, 7);
    EXPECT_EQ(g_drawn.line, 3);
    EXPECT_EQ(g_drawn.attribute, 0);
    EXPECT_EQ(g_drawn.redraws, 0);
    int form = 0;
    WIN_SetGuiMode(true);
    HOST_ShowSpinnerForm(&form, 7, 3);
    EXPECT_EQ(g_drawn.redraws, 1);
    EXPECT_EQ(g_drawn.form, &form);
    EXPECT_EQ(g_drawn.signs.size(), 6u);
    WIN_ResetWindowSystem();
    HOST_ResetSpinner();
}

}  // namespace
