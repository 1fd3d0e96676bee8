// Terminal and FDX channels through the program on the built-in simulator: a test program built
// by the cross compiler for the H8/300 and the H8S writes a VT100 stream and host-service requests
// into a buffered terminal, streams framed messages into an FDX OutChannel and echoes what an
// InChannel brings; the captured files and screens must be what the program's generator and the
// requests give.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

#ifdef ZQ7_E2E_PROGRAMS
// Each test checks this at run time, so the bodies compile in both configurations and a build
// without the target programs reports the tests as skipped.
constexpr bool kHavePrograms = true;
#else
constexpr bool kHavePrograms = false;
// Job names the macro unconditionally, so it needs a definition here too; the skip comes before
// any job is built from it.
#define ZQ7_E2E_PROGRAMS ""
#endif

namespace {

// The suffix selects the COFF file, the cpu name goes into SYStem.CPU and labels failures; the two
// must describe the same target.
struct ClassRow {
    const char* suffix;
    const char* cpu;
};
const ClassRow kClasses[] = {{"h8300", "H8300"}, {"h8300s", "H8S2377"}};

// The mode byte is stored after the load and before the body, so the body's Go starts a program
// that already has its mode. The body must also wait for the stop, because the word at 0xE002 is
// read straight after it.
std::string Job(const ClassRow& c, int mode, const std::string& body) {
    return "SYStem.Down\nSYStem.CPU " + std::string(c.cpu) + "\nSYStem.Up\n" + "Data.LOAD.COFF " +
           std::string(ZQ7_E2E_PROGRAMS) + "/channels-" + c.suffix + ".coff\n" + "Register.Set PC 0x100\n" +
           "Data.Set D:0xE000 %Byte " + std::to_string(mode) + "\n" + body + "PRINT \"DONE\"\nPRINT Data.Word(D:0xE002)\nENDDO\n";
}

Result RunJob(const Dir& dir) {
    return RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO job.cmm\nQUIT\n", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 120);
}

// The line printed after a marker line.
std::string After(const std::string& out, const std::string& marker) {
    // Only a whole line equal to the marker counts, and the first one wins. A marker on the last
    // line gives an empty string, just like a blank line after it; a missing marker gives a text
    // such as "(no L1)", so it can't pass for an empty screen line.
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line == marker) return std::getline(in, line) ? line : std::string();
    return "(no " + marker + ")";
}

// The program's generator of FDX messages.
std::string Generated(int messages) {
    // Must agree with the table in the target program. One round of eight is 8692 bytes, so 40
    // messages make 43460.
    static const int kLengths[8] = {1, 250, 251, 4096, 17, 1000, 3000, 77};
    std::string out;
    // Bytes wrap modulo 256: message 3, offset 20 gives 21 + 260 = 281, stored as 25.
    for (int k = 0; k < messages; ++k)
        for (int j = 0; j < kLengths[k % 8]; ++j) out += static_cast<char>(static_cast<unsigned char>(k * 7 + j * 13));
    return out;
}

TEST(ChannelsE2e, TerminalShowsTheVt100StreamAndServesTheHostRequests) {
    if (!kHavePrograms) GTEST_SKIP() << "the H8 cross tools were not found";
    for (const ClassRow& c : kClasses) {
        SCOPED_TRACE(c.cpu);
        Dir dir;
        dir.CopyDemoStart();
        std::string prints;
        // Each screen line gets its own marker, which After looks up later.
        for (int l : {0, 1, 2, 3, 4, 5, 6}) prints += "PRINT \"L" + std::to_string(l) + "\"\nPRINT TERM.LINE(D:0xA600," + std::to_string(l) + ".)\n";
        dir.Write("job.cmm", Job(c, 1,
                                 "TERM.Mode VT100\nTERM.Protocol BUFFERE\nTERM.GATE D:0xA600 D:0xA800\n"
                                 "TERM.WRITE D:0xA600 out.txt\nGo\nWAIT !STATE.RUN() 30.s\n" +
                                     prints + "TERM.CLOSE\nData.SAVE.Binary replies.bin 0xE100--0xE33F\n"));
        const Result r = RunJob(dir);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(After(r.out, "DONE"), "600D") << r.out;
        EXPECT_EQ(After(r.out, "L0"), "zq7 terminal   up");
        EXPECT_EQ(After(r.out, "L1"), "");
        EXPECT_EQ(After(r.out, "L2"), "         middle");
        EXPECT_EQ(After(r.out, "L3"), "bold    TAB");
        EXPECT_EQ(After(r.out, "L4"), "era!");
        EXPECT_EQ(After(r.out, "L5").substr(0, 3), "via");
        EXPECT_EQ(After(r.out, "L6"), "bye");
        // The replies as the program stored them: open, write, seek, tell, length, close, rename,
        // a refused remove.
        const std::string rep = Read(dir.path / "replies.bin");
        // 0xE100--0xE33F is 0x240 = 576 bytes: nine slots of 64, of which slots 0 to 7 are
        // checked.
        ASSERT_EQ(rep.size(), 9u * 64u);
        // Byte 1 of a slot is the payload length and the payload starts at byte 2. The unsigned
        // cast keeps a length above 127 from turning negative.
        auto payload = [&](int slot) {
            const std::string f = rep.substr(static_cast<std::size_t>(slot) * 64, 64);
            return f.substr(2, static_cast<unsigned char>(f[1]));
        };
        // The explicit lengths matter: a plain literal would end at its first zero byte.
        EXPECT_EQ(payload(0), std::string("\0\x0A", 2));
        EXPECT_EQ(payload(1), std::string("\0\x07", 2));
        // A zero status, then the position 2 as four bytes, lowest first; the length 7 in slot 4
        // is laid out alike and matches the seven characters of "from H8".
        EXPECT_EQ(payload(2), std::string("\0\x02\0\0\0", 5));
        EXPECT_EQ(payload(3), std::string("\0\x02\0\0\0", 5));
        EXPECT_EQ(payload(4), std::string("\0\x07\0\0\0", 5));
        EXPECT_EQ(payload(5), std::string("\0", 1));
        EXPECT_EQ(payload(6), std::string("\0", 1));
        EXPECT_EQ(payload(7), std::string("\xFF", 1));
        EXPECT_EQ(Read(dir.path / "kept.txt"), "from H8");
        // The WRITE file holds the stream split at its carriage returns, frames and all.
        const std::string written = Read(dir.path / "out.txt");
        // Twelve characters and the newline; "up", which the screen shows on the same row, is not
        // part of this line.
        EXPECT_EQ(written.substr(0, 13), "zq7 terminal\n");
        EXPECT_NE(written.find("bye\n"), std::string::npos);
    }
}

TEST(ChannelsE2e, FdxFileCapturesTheStreamedMessagesInOrder) {
    if (!kHavePrograms) GTEST_SKIP() << "the H8 cross tools were not found";
    for (const ClassRow& c : kClasses) {
        SCOPED_TRACE(c.cpu);
        Dir dir;
        dir.CopyDemoStart();
        // The capture file is opened before Go, so the first message is not missed. The stream is
        // far larger than the channel's range, so it has to be drained while the program runs.
        dir.Write("job.cmm", Job(c, 2,
                                 "FDX.OutChannel D:0x8000++0x200F\nFDX.FILE D:0x8000 capture.bin\nGo\n"
                                 "WAIT !STATE.RUN() 60.s\nRPT 200. SCREEN\nFDX.CLOSE\n"));
        const Result r = RunJob(dir);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(After(r.out, "DONE"), "600D") << r.out;
        const std::string got = Read(dir.path / "capture.bin"), want = Generated(40);
        EXPECT_EQ(got.size(), want.size());
        // Compared as a bool, so a mismatch does not print the binary data.
        EXPECT_TRUE(got == want);
    }
}

TEST(ChannelsE2e, FdxInChannelDataComesBackThroughTheEcho) {
    if (!kHavePrograms) GTEST_SKIP() << "the H8 cross tools were not found";
    for (const ClassRow& c : kClasses) {
        SCOPED_TRACE(c.cpu);
        Dir dir;
        dir.CopyDemoStart();
        std::string feed;
        // The period of 26 does not divide 64, so the ten 64-byte blocks all start at different
        // letters and a lost or swapped block shows.
        for (int i = 0; i < 640; ++i) feed += static_cast<char>('A' + i % 26);
        dir.Write("feed.bin", feed);
        // "go" is sent and read back before echo.bin is opened, so the file must hold the feed
        // alone. The output file is opened ahead of the input file, so the first echo is captured.
        dir.Write("job.cmm", Job(c, 3,
                                 "FDX.InChannel D:0xA100++0x40F\nFDX.OutChannel D:0x8000++0x200F\nGo\n"
                                 "FDX.Out D:0xA100 \"go\" 0x0\nPRINT \"E0\"\nPRINT FDX.INSTRING(D:0x8000)\n"
                                 "FDX.FILE D:0x8000 echo.bin\nFDX.FILE D:0xA100 feed.bin 64.\n"
                                 "WAIT !STATE.RUN() 30.s\nRPT 100. SCREEN\nFDX.CLOSE\n"));
        const Result r = RunJob(dir);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(After(r.out, "DONE"), "600D") << r.out;
        EXPECT_EQ(After(r.out, "E0"), "go");
        EXPECT_EQ(Read(dir.path / "echo.bin"), feed);
    }
}

}  // namespace
