// Terminal windows: the screen emulation against pyte's screens and the rules of our own, the
// host services of TERM.GATE terminals with their frames, and the commands on the built-in
// simulator, the test writing the target program's side of the buffers.
// GCC 12 reports false bounds on the small byte vectors these tests build once its inliner has
// seen their constant sizes (in the Release and sanitizer builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "channel_fixture.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "link/stepping_clock.h"
#include "sim/memmap.h"
#include "views/term/term.h"
#include "views/term/term_internal.h"
#include "win/winmgr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

TermChannel Screen(int mode, int columns = 80, int lines = 24) {
    TermChannel t;
    t.mode = mode;
    t.columns = columns;
    t.lines = lines;
    t.attribute = mode == TERM_RAW ? TERM_RAW_ATTRIBUTE : 0;
    t.cells.assign(static_cast<std::size_t>(columns * lines), TERM_BLANK);
    return t;
}

void Feed(TermChannel& t, const std::string& bytes) {
    TERM_ProcessData(t, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), true);
}

std::string Line(TermChannel& t, int line) {
    const ScreenCell* row = TERM_Row(t, line);
    std::string s;
    for (int i = 0; i < t.columns; ++i) s += static_cast<char>(WIN_CellChar(row[i]));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// pyte's screen for the bytes: the cursor, then the lines.
std::vector<std::string> Pyte(const std::string& bytes) {
    std::string hex;
    char h[3];
    for (unsigned char c : bytes) {
        std::snprintf(h, sizeof h, "%02x", c);
        hex += h;
    }
    std::vector<std::string> out;
#ifdef ZQ7_TERM_PYTE
    const std::string command = std::string(ZQ7_SYSTEM_PYTHON) + " " + ZQ7_TERM_PYTE + " " + hex;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        out.push_back(s);
    }
    pclose(p);
#endif
    return out;
}

TEST(TermScreen, Vt100StreamsGiveTheScreenPyteGives) {
#ifndef ZQ7_TERM_PYTE
    GTEST_SKIP() << "no Python for the reference screens";
#endif
    const std::string streams[] = {
        "hello\r\nworld",
        "a\tb\tc\r\n\tx",
        "line1\nline2\r\nline3",
        "abc\x1b[2Dz\x1b[3Cy",
        "\x1b[5;10Hmid\x1b[2Aup\x1b[3Bdown",
        "\x1b[12;40fhere\x1b[H top",
        "0123456789\r\nabcdefghij\x1b[1;5H\x1b[K\x1b[2;3H\x1b[1K",
        "fill\r\nmore\r\nlast\x1b[2;2H\x1b[J",
        "fill\r\nmore\r\nlast\x1b[2;2H\x1b[1J",
        "fill\r\nmore\x1b[2J\x1b[3;3Hafter",
        "x\x1b[10Cy\x1b[99Dz\x1b[99Bbottom\x1b[99Atop",
        "tab\t\t\t\t\t\t\t\t\t\t\tend",
    };
    for (const std::string& s : streams) {
        SCOPED_TRACE(s);
        const std::vector<std::string> want = Pyte(s);
        ASSERT_EQ(want.size(), 25u);
        TermChannel t = Screen(TERM_VT100);
        Feed(t, s);
        int x = -1, y = -1;
        std::sscanf(want[0].c_str(), "%d %d", &x, &y);
        EXPECT_EQ(t.cursorColumn, x);
        EXPECT_EQ(t.cursorLine, y);
        for (int l = 0; l < 24; ++l) EXPECT_EQ(Line(t, l), want[static_cast<std::size_t>(l) + 1]) << l;
    }
}

// Where our emulation has rules of its own.
TEST(TermScreen, RulesOfOurOwn) {
    struct Case {
        const char* what;
        int mode, columns, lines;
        std::string bytes;
        std::vector<std::string> screen;
        int column, line;
    };
    const Case cases[] = {
        {"the right edge wraps at once", TERM_VT100, 4, 3, "abcd", {"abcd", ""}, 0, 1},
        {"backspace in column 0", TERM_ASCII, 4, 3, "ab\r\nc\r\b\bx", {"abx", "c"}, 3, 0},
        {"backspace on the top line", TERM_ASCII, 4, 3, "\bq", {"q"}, 1, 0},
        {"ESC D scrolls", TERM_VT100, 4, 3, "a\r\nb\x1b" "Dc", {"b", " c", ""}, 2, 1},
        {"CAN cancels", TERM_VT100, 8, 2, "\x1b[3\x18" "Cx", {"Cx"}, 2, 0},
        {"more than 10 parameters", TERM_VT100, 8, 2, "\x1b[1;1;1;1;1;1;1;1;1;1;1Hx", {"1Hx"}, 3, 0},
        {"ESC [ 5 A on line 2", TERM_VT100, 8, 4, "\n\n\x1b[5Ax", {"x"}, 1, 0},
        {"HEX", TERM_HEX, 20, 3, "A0", {" 41 30", ""}, 0, 1},
        {"STRING: CR LF ends a line once", TERM_STRING, 8, 3, "ab\r\ncd", {"ab", "cd"}, 2, 1},
        {"ASCII: LF keeps the column", TERM_ASCII, 8, 3, "ab\ncd", {"ab", "  cd"}, 4, 1},
        {"RAW: LF printed, then a new line", TERM_RAW, 8, 3, "a\nb\r", {"a\n", "b\r"}, 2, 1},
        {"tab stops at the last column", TERM_ASCII, 10, 2, "\t\t\tx", {"         x", ""}, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TermChannel t = Screen(k.mode, k.columns, k.lines);
        Feed(t, k.bytes);
        for (std::size_t l = 0; l < k.screen.size(); ++l) EXPECT_EQ(Line(t, static_cast<int>(l)), k.screen[l]) << l;
        EXPECT_EQ(t.cursorColumn, k.column);
        EXPECT_EQ(t.cursorLine, k.line);
    }
    // HEX: the next piece starts on a new line.
    TermChannel hex = Screen(TERM_HEX, 20, 3);
    Feed(hex, "A");
    Feed(hex, "0");
    EXPECT_EQ(Line(hex, 0), " 41");
    EXPECT_EQ(Line(hex, 1), " 30");
}

TEST(TermScreen, AttributesFollowTheFlags) {
    struct Case {
        const char* bytes;
        std::uint32_t attribute;
    };
    const Case cases[] = {
        {"\x1b[1m\x1b[4mx", 0xAC00}, {"\x1b[1;4mx", 0xAE00}, {"\x1b[1;4m\x1b[24mx", 0x5200},
        {"\x1b[7;5mx", 0x4500},       {"\x1b[1;4m\x1b[mx", 0x5000}, {"x", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bytes);
        TermChannel t = Screen(TERM_VT100);
        Feed(t, k.bytes);
        EXPECT_EQ(TERM_Row(t, 0)[0], 'x' | k.attribute);
    }
    TermChannel raw = Screen(TERM_RAW);
    Feed(raw, "\x1b");
    EXPECT_EQ(TERM_Row(raw, 0)[0], 0x1Bu | 0x7000u);
}

// ---- Host services -------------------------------------------------------------------------------

class TermGate : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("zq7_termgate_" + std::to_string(::getpid()));
    fs::path saved;
    TermChannel t = Screen(TERM_ASCII);

    void SetUp() override {
        fs::create_directories(dir);
        saved = fs::current_path();
        fs::current_path(dir);
        FILE_ResetLayer();
        t.gate = 1;
    }
    void TearDown() override {
        TERM_CloseGateFiles(t);
        FILE_ResetLayer();
        fs::current_path(saved);
        fs::remove_all(dir);
    }
    static std::string Frame(const Bytes& payload, int checksumDelta = 0) {
        std::string f = "\x02";
        f += static_cast<char>(payload.size());
        int sum = static_cast<int>(payload.size());
        for (std::uint8_t b : payload) {
            f += static_cast<char>(b);
            sum += b;
        }
        f += static_cast<char>(sum + checksumDelta);
        f += '\x03';
        return f;
    }
    static Bytes Req(std::initializer_list<int> head, const std::string& tail = "") {
        Bytes b;
        for (int v : head) b.push_back(static_cast<std::uint8_t>(v));
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    }
    // Serves one request and gives the reply payload; checks the reply's framing.
    Bytes Ask(const Bytes& payload) {
        t.replyLength = 0;
        Feed(t, Frame(payload));
        EXPECT_GE(t.replyLength, 5);
        if (t.replyLength < 5) return {};
        const int n = t.reply[1];
        EXPECT_EQ(t.replyLength, n + 4);
        int sum = n;
        for (int i = 0; i < n; ++i) sum += t.reply[2 + i];
        EXPECT_EQ(t.reply[0], 2);
        EXPECT_EQ(t.reply[2 + n], static_cast<std::uint8_t>(sum));
        EXPECT_EQ(t.reply[3 + n], 3);
        return Bytes(t.reply + 2, t.reply + 2 + n);
    }
    static std::uint32_t Word(const Bytes& r, int at) {
        return r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (static_cast<std::uint32_t>(r[at + 3]) << 24);
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(TermGate, FileServicesOpenWriteSeekReadAndClose) {
    const Bytes opened = Ask(Req({1, 5, 0}, "data.bin"));   // create, binary
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_EQ(opened[0], 0);
    const int h = opened[1];
    EXPECT_EQ(h, 10);
    EXPECT_EQ(Ask(Req({4, h}, "0123456789")), (Bytes{0, 10}));
    struct Seek {
        std::uint32_t word;
        std::uint32_t position;
    };
    const Seek seeks[] = {{2, 2}, {0x40000000u, 2}, {0x80000003u, 5}, {0xBFFFFFFFu, 4}, {0xFFFFFFFEu, 8}, {0x7FFFFFFFu >> 2, 10}};
    for (const Seek& s : seeks) {
        SCOPED_TRACE(s.word);
        const Bytes r = Ask(Req({5, h, int(s.word & 0xFF), int((s.word >> 8) & 0xFF), int((s.word >> 16) & 0xFF), int(s.word >> 24)}));
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(Word(r, 1), s.position);
        EXPECT_EQ(Word(Ask(Req({6, h})), 1), s.position);
    }
    EXPECT_EQ(Word(Ask(Req({7, h})), 1), 10u);
    Ask(Req({5, h, 3, 0, 0, 0}));
    EXPECT_EQ(Ask(Req({3, h, 4})), (Bytes{0, '3', '4', '5', '6'}));
    EXPECT_EQ(Ask(Req({2, h})), Bytes{0});
    EXPECT_EQ(Ask(Req({2, h})), Bytes{255});
    EXPECT_EQ(Slurp(dir / "data.bin"), "0123456789");
    // Append (mode 9) goes on at the end.
    const int a = Ask(Req({1, 9, 0}, "data.bin"))[1];
    Ask(Req({4, a}, "AB"));
    Ask(Req({2, a}));
    EXPECT_EQ(Slurp(dir / "data.bin"), "0123456789AB");
}

TEST_F(TermGate, ReadsAtMost254BytesAndHandleZeroGivesNoData) {
    {
        std::ofstream(dir / "big.bin", std::ios::binary) << std::string(300, 'q');
    }
    const int h = Ask(Req({1, 1, 0}, "big.bin"))[1];
    const Bytes r = Ask(Req({3, h, 255}));
    EXPECT_EQ(r.size(), 255u);
    EXPECT_EQ(t.reply[1], 255);
    EXPECT_EQ(Ask(Req({3, 0, 10})), Bytes{0});
}

TEST_F(TermGate, NamesTicksAndTime) {
    const Bytes temp = Ask(Req({8}));
    ASSERT_GT(temp.size(), 1u);
    EXPECT_EQ(temp[0], 0);
    const Bytes second = Ask(Req({8}));
    EXPECT_NE(temp, second);
    { std::ofstream(dir / "old.txt") << "x"; }
    const std::string rename = std::string(1, char(7)) + "old.txtnew.txt";
    EXPECT_EQ(Ask(Req({18}, rename)), Bytes{0});
    EXPECT_TRUE(fs::exists(dir / "new.txt"));
    EXPECT_FALSE(fs::exists(dir / "old.txt"));
    // Renaming or removing what is not there fails, and a wildcard is never removed.
    EXPECT_EQ(Ask(Req({18}, rename)), Bytes{255});
    EXPECT_EQ(Ask(Req({17}, "*")), Bytes{255});
    EXPECT_EQ(Ask(Req({17}, "new.txt")), Bytes{0});
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
    EXPECT_EQ(Ask(Req({17}, "new.txt")), Bytes{255});
    EXPECT_EQ(Ask(Req({33})).size(), 5u);
    EXPECT_EQ(Ask(Req({34})).size(), 5u);
    EXPECT_EQ(Ask(Req({99})), Bytes{255});
    EXPECT_EQ(Ask(Req({1, 12, 0}, "x")), Bytes{255});
    EXPECT_EQ(Ask(Req({1, 0})), Bytes{255});
}

TEST_F(TermGate, ThirtyThirdOpenFails) {
    for (int i = 0; i < 32; ++i) ASSERT_EQ(Ask(Req({1, 5, 0}, "f" + std::to_string(i)))[1], 10 + i);
    EXPECT_EQ(Ask(Req({1, 5, 0}, "f32")), Bytes{255});
}

TEST_F(TermGate, FramesAreNeverShownAndBadOnesAreNotAnswered) {
    Feed(t, "ab" + Frame(Req({33}), 1) + "cd");
    EXPECT_EQ(t.replyLength, 0);
    EXPECT_EQ(Line(t, 0), "abcd");
    // A frame that lacks its end byte is dropped too; the byte after it is the emulation's.
    std::string f = Frame(Req({33}));
    f.back() = 'z';
    Feed(t, f);
    EXPECT_EQ(t.replyLength, 0);
    EXPECT_EQ(Line(t, 0), "abcd");
    // Text written to handle 1 shows, and its STX starts no frame.
    EXPECT_EQ(Ask(Req({4, 1}, std::string("x\x02y", 3))), (Bytes{0, 3}));
    EXPECT_EQ(Line(t, 0).substr(0, 4), "abcd");
    EXPECT_EQ(WIN_CellChar(TERM_Row(t, 0)[4]), 'x');
    EXPECT_EQ(WIN_CellChar(TERM_Row(t, 0)[6]), 'y');
    EXPECT_EQ(t.frameState, 0);
}

// Random bytes through the frame parser and the emulation: replies stay framed, the cursor
// inside the screen.
TEST_F(TermGate, ParserFuzzKeepsTheScreenAndRepliesWhole) {
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        std::string s;
        const int n = 1 + static_cast<int>(rng() % 200);
        for (int i = 0; i < n; ++i) s += static_cast<char>(rng() % 5 == 0 ? rng() % 4 : rng());
        t.mode = static_cast<int>(rng() % 5);
        Feed(t, s);
        ASSERT_GE(t.cursorColumn, 0);
        ASSERT_LT(t.cursorColumn, t.columns);
        ASSERT_GE(t.cursorLine, 0);
        ASSERT_LT(t.cursorLine, t.lines);
        if (t.replyLength) {
            ASSERT_EQ(t.replyLength, t.reply[1] + 4);
            ASSERT_EQ(t.reply[t.replyLength - 1], 3);
        }
    }
}

// ---- Commands on the simulator ------------------------------------------------------------------

constexpr std::uint32_t kOut = 0x6000, kIn = 0x6100;

class Term : public ChannelViews {
protected:
    void SetUp() override {
        ChannelViews::SetUp();
        TERM_ResetForTests();
    }
    void TearDown() override {
        TERM_ResetForTests();
        ChannelViews::TearDown();
    }
    void Open(const std::string& protocol = "BUFFERE") {
        ASSERT_EQ(Run("TERM.Protocol " + protocol), "");
        ASSERT_EQ(Run("TERM.view D:0x6000 D:0x6100"), "");
    }
    // The target's buffered output: n bytes from byte 4, then the count into byte 0.
    void TargetWrites(const std::string& text) {
        Write(kOut + 4, Bytes(text.begin(), text.end()));
        Write(kOut, {static_cast<std::uint8_t>(text.size())});
    }
    static std::string ScreenLine(int line) { return Typed("PRINT TERM.LINE(D:0x6000," + std::to_string(line) + ".)"); }
};

TEST_F(Term, BufferedOutputIsReadFromByte4AndTheCountCleared) {
    Open();
    const std::string text(255, 'k');
    TargetWrites(text);
    EXPECT_EQ(ScreenLine(0), std::string(80, 'k'));
    EXPECT_EQ(ScreenLine(3), std::string(15, 'k'));
    EXPECT_EQ(Read(kOut, 1), Bytes{0});
    TargetWrites("\r\nend");
    EXPECT_EQ(ScreenLine(4), "end");
    EXPECT_EQ(ScreenLine(-1), "");
    EXPECT_EQ(ScreenLine(-20), "end");
    EXPECT_EQ(ScreenLine(24), "");
}

TEST_F(Term, SingleCharactersAndInputBoundedTo252Bytes) {
    Open("SINGLEE");
    Write(kOut, {'Q'});
    EXPECT_EQ(ScreenLine(0), "Q");
    EXPECT_EQ(Read(kOut, 1), Bytes{0});
    // The first went in; the target never takes it, so the second is not delivered in time.
    const int beeps = WIN_BeepCount();
    ASSERT_EQ(Run("TERM.Out D:0x6100 \"ab\""), "");
    EXPECT_EQ(Read(kIn, 1), Bytes{'a'});
    EXPECT_EQ(WIN_BeepCount(), beeps + 1);
    ASSERT_EQ(Run("TERM.RESet"), "");
    TERM_ResetForTests();
    Write(kIn, {0});
    Open("BUFFERE");
    ASSERT_EQ(Run("TERM.Out D:0x6100 \"" + std::string(255, 'z') + "\""), "");
    EXPECT_EQ(Read(kIn, 1), Bytes{252});
    EXPECT_EQ(Read(kIn + 4, 252), Bytes(252, 'z'));
}

TEST_F(Term, WriteFileSplitsAtCarriageReturnsAndReadSendsLineEndsAsCr) {
    const fs::path out = fs::temp_directory_path() / "zq7_term_out.txt", in = fs::temp_directory_path() / "zq7_term_keys.txt";
    { std::ofstream(in) << "run\nstop\n"; }
    Open();
    ASSERT_EQ(Run("TERM.WRITE D:0x6000 " + out.string()), "");
    TargetWrites("one\r\ntwo\r");
    ScreenLine(0);
    TargetWrites("\nthree\r");
    ScreenLine(0);
    ASSERT_EQ(Run("TERM.CLOSE"), "");
    std::ifstream f(out);
    std::stringstream got;
    got << f.rdbuf();
    EXPECT_EQ(got.str(), "one\ntwo\nthree\n");
    ASSERT_EQ(Run("TERM.READ D:0x6100 " + in.string()), "");
    EXPECT_EQ(Read(kIn, 1), Bytes{4});
    EXPECT_EQ(Read(kIn + 4, 4), (Bytes{'r', 'u', 'n', 13}));
    fs::remove(out);
    fs::remove(in);
}

TEST_F(Term, PipeBothWays) {
    const fs::path fifo = fs::temp_directory_path() / ("zq7_term_fifo_" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Open();
    ASSERT_EQ(Run("TERM.PIPE D:0x6000 D:0x6100 " + fifo.string()), "");
    TargetWrites("ping");
    ScreenLine(0);   // the output went into the pipe, and came back out of it as input
    TermChannel* t = TERM_At(0);
    ASSERT_NE(t, nullptr);
    TERM_ServiceChannel(*t, 0);
    EXPECT_EQ(Read(kIn, 1), Bytes{4});
    EXPECT_EQ(Read(kIn + 4, 4), (Bytes{'p', 'i', 'n', 'g'}));
    ASSERT_EQ(Run("TERM.CLOSE D:0x6000"), "");
    fs::remove(fifo);
}

TEST_F(Term, OpeningChecksSlotsAddressesAndProtocols) {
    Open();
    EXPECT_EQ(Run("TERM.view D:0x7000 D:0x6100"), "#emu_termexist");
    for (int i = 1; i < 10; ++i) ASSERT_EQ(Run("TERM.view D:0x" + std::to_string(7000 + i * 10) + " D:0x" + std::to_string(8000 + i * 10)), "") << i;
    EXPECT_EQ(Run("TERM.view D:0x9000 D:0x9100"), "#emu_tmterms");
    EXPECT_EQ(Run("TERM.Protocol CHORUS"), "##cbf_invcomm");
    EXPECT_EQ(Run("TERM.Protocol SERIAL"), "##cbf_invcomm");
    EXPECT_EQ(Run("TERM.Protocol SIM"), "");
    EXPECT_EQ(Run("TERM.Out D:0x1234 1"), "#emu_nosuchterm");
    std::uint32_t words[40];
    EXPECT_EQ(TERM_GetMappedChannels(words, 40), 20);
    EXPECT_EQ(words[0], kIn);
    EXPECT_EQ(words[1], kOut);
    // Both addresses of a memory terminal end the simulator's time slice when the target reads them.
    int marked = 0;
    for (const MemoryAttribute& m : SIM_Attributes())
        if ((m.start == kIn || m.start == kOut) && m.end == m.start) marked += (m.readFlags & SIM_ENDS_SLICE) ? 1 : 0;
    EXPECT_EQ(marked, 2);
}

TEST_F(Term, SettingsLineAndRates) {
    ASSERT_EQ(Run("TERM.Mode VT100"), "");
    EXPECT_EQ(Typed("TERM.Protocol BUFFERE"), "mode: VT100, protocol: BUFFERE, size: 80.*24., rate: polling");
    EXPECT_EQ(Typed("TERM.Protocol BUFFERC 0x1234"), "mode: VT100, protocol: BUFFERC(PC=1234), size: 80.*24., rate: polling");
    EXPECT_EQ(Typed("TERM.Protocol COM ttyS1 19200. 7 EVEN 2STOP RTSCTS"),
              "mode: VT100, protocol: COM ttyS1, 19200 baud, 7 bits, even parity, 2 stop bits, rts/cts handshake, size: 80.*24., rate: polling");
}

TEST_F(Term, SimServicesAndThePoll) {
    const int freeSlot = HOST_FindPollCallback(nullptr);
    EXPECT_EQ(TERM_SimChannelStatus(5), 16);
    ASSERT_EQ(Run("TERM.Protocol SIM"), "");
    ASSERT_EQ(Run("TERM.view 5 6"), "");
    EXPECT_EQ(TERM_SimChannelStatus(5), 2);
    // The window's update takes the character; without one in between the second waits.
    EXPECT_EQ(TERM_SimPutOutput(5, 'h'), 'h');
    EXPECT_EQ(TERM_SimPutOutput(5, 'i'), 'i');
    TermChannel* t = TERM_At(0);
    t->simOutput = 'x';
    EXPECT_EQ(TERM_SimPutOutput(5, 'y'), -1);
    EXPECT_EQ(TERM_SimGetInput(6), -1);
    // The background poll took a slot, and leaves it when the last terminal closed.
    EXPECT_NE(HOST_FindPollCallback(nullptr), freeSlot);
    WIN_DestroyWindow(t->window);
    EXPECT_EQ(TERM_At(0), nullptr);
    HOST_CallPollCallbacks(1);
    EXPECT_EQ(HOST_FindPollCallback(nullptr), freeSlot);
}

// A break request first serves the terminals that talk at a stop; finding the target stopped, it
// is done instead of refusing a break of a target that does not run.
TEST_F(Term, ABreakServesTheStopTerminalsFirst) {
    ASSERT_EQ(Run("Register.Set PC 0x1234"), "");
    Run("Break");
    const std::string refused = Message();
    EXPECT_NE(refused, "");
    ASSERT_EQ(Run("TERM.Protocol BUFFERC 0x1234"), "");
    ASSERT_EQ(Run("TERM.view D:0x6000 D:0x6100"), "");
    TargetWrites("at stop");
    EXPECT_EQ(Run("Break"), "");
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(Read(kOut, 1), Bytes{0});   // served: the count taken
    EXPECT_EQ(ScreenLine(0), "at stop");
}

// With SCROLL on, new output moves the view to the cursor; a scroll of the user's holds the view
// for two seconds.
TEST_F(Term, ScrollFollowsTheCursorUnlessTheUserJustScrolled) {
    SteppingClock clock;
    PLAT_SetClock(&clock);
    ASSERT_EQ(Run("TERM.SCROLL ON"), "");
    Open();
    WindowRecord* w = TERM_At(0)->window;
    w->geometry.height = 6;
    w->geometry.headerLines = 0;
    TargetWrites("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
    w->checkProc(w);
    EXPECT_EQ(w->scrollLine, 9 - 6 + 1);   // the cursor's line at the bottom
    WIN_SetPendingScroll(0, -100);
    w->scrollProc(w, 0);
    EXPECT_EQ(w->scrollLine, 0);
    TargetWrites("\r\n11");
    w->checkProc(w);
    EXPECT_EQ(w->scrollLine, 0);            // held
    clock.us += 3'000'000;
    TargetWrites("\r\n12");
    w->checkProc(w);
    EXPECT_EQ(w->scrollLine, 11 - 6 + 1);
    ASSERT_EQ(Run("TERM.SCROLL OFF"), "");
    PLAT_SetClock(nullptr);
}

}  // namespace
