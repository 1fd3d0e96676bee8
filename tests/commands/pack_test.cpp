// PACK, UNPACK, ZIP and UNZIP on real files, with gzip and zip as the outside reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "commands_fixture.h"
#include "core/timing.h"
#include "support/tool_output.h"

namespace {

struct Packers : CommandsTest {
    std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }
    // The text is the same in each run and about 56 KB long, more than deflate's 32 KB window. Its
    // lines repeat every 97, so it compresses well.
    static std::string Text() {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += "line " + std::to_string(i % 97) + " of the log\n";
        return s;
    }
};

TEST_F(Packers, ZipWritesAGzipFileTheToolReads) {
    const std::string text = Text();
    WriteFile(Path("log.txt"), text);
    ASSERT_EQ(Run("ZIP log.txt log.gz"), 1) << RaisedKey();
    // "gzip -t" checks the stored checksum and length, and the next line compares the content
    // itself.
    EXPECT_EQ(std::system(("gzip -t " + Quoted("log.gz")).c_str()), 0);
    EXPECT_EQ(TEST_ToolOutput("gzip -dc " + Quoted("log.gz")), text);
    const std::string gz = ReadFile(Path("log.gz"));
    ASSERT_GE(gz.size(), 10u);
    // The length 10 is given because the header contains zero bytes. Without it the expected
    // string would end after the third byte.
    EXPECT_EQ(gz.substr(0, 10), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10));
}

TEST_F(Packers, UnzipReadsWhatGzipWritesAtEveryLevelAndJoinedMembers) {
    const std::string text = Text();
    WriteFile(Path("src.txt"), text);
    for (const char* level : {"-1", "-9"}) {
        ASSERT_EQ(std::system(("gzip -c " + std::string(level) + " " + Quoted("src.txt") + " > " + Quoted("l.gz")).c_str()), 0);
        // The second level unpacks over the out.txt of the first, so replacing an existing
        // destination is covered as well.
        ASSERT_EQ(Run("UNZIP l.gz out.txt"), 1) << RaisedKey();
        EXPECT_EQ(ReadFile(Path("out.txt")), text) << level;
    }
    WriteFile(Path("b.txt"), "second member\n");
    // Gzip files joined end to end are a valid gzip file, so the decoder has to go on after the
    // first member's trailer.
    ASSERT_EQ(std::system(("(gzip -c " + Quoted("src.txt") + "; gzip -c " + Quoted("b.txt") + ") > " + Quoted("two.gz")).c_str()), 0);
    ASSERT_EQ(Run("UNZIP two.gz"), 1) << RaisedKey();   // in place
    EXPECT_EQ(ReadFile(Path("two.gz")), text + "second member\n");
    EXPECT_FALSE(Exists(Path("two.$$$")));
}

TEST_F(Packers, UnzipOfAZipArchiveFailsAndLeavesEverythingAsItWas) {
    WriteFile(Path("a.txt"), "archived\n");
    // The shell changes into the directory first so that the archive stores the bare name. The
    // test process keeps its own working directory.
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && zip -q a.zip a.txt").c_str()), 0);
    const std::string archive = ReadFile(Path("a.zip"));
    WriteFile(Path("old.txt"), "keep me");
    // A decoder failure is shown as a message and not raised: the command still returns 1, and the
    // key is read from the message line instead of RaisedKey.
    ASSERT_EQ(Run("UNZIP a.zip old.txt"), 1);
    EXPECT_EQ(WIN_MessageHelpKey(), "#com_unpackf");
    EXPECT_EQ(ReadFile(Path("a.zip")), archive);
    EXPECT_EQ(ReadFile(Path("old.txt")), "keep me");   // an existing destination is replaced only when complete
}

TEST_F(Packers, UnzipOfAFileThatIsNotGzipShowsTheDecoderFailure) {
    // Short and long, converted in place and into a destination that is not there yet: the
    // decoder's failure, never a file error.
    struct Case {
        // Three bytes are fewer than a gzip header has, and 5000 are plenty for one, so the input
        // is refused both for being short and for its content.
        std::size_t size;
        const char* command;
    } const cases[] = {{3, "UNZIP plain.bin"}, {5000, "UNZIP plain.bin"}, {3, "UNZIP plain.bin new.bin"},
                       {5000, "UNZIP plain.bin new.bin"}};
    for (const Case& c : cases) {
        const std::string bytes(c.size, 'z');
        WriteFile(Path("plain.bin"), bytes);
        ASSERT_EQ(Run(c.command), 1) << c.command;
        EXPECT_EQ(WIN_MessageHelpKey(), "#com_unpackf") << c.command << " " << c.size;
        EXPECT_EQ(ReadFile(Path("plain.bin")), bytes) << c.command;
        // The next case needs the destination to be absent again. Removing a file that does not
        // exist, as after the in-place cases, is no error.
        std::filesystem::remove(Path("new.bin"));
    }
}

TEST_F(Packers, PackInPlaceRoundTripsThroughUnpackAndLeavesNoTemporary) {
    // The seed is fixed, so the data is the same everywhere. With six letters each byte carries
    // about 2.6 bits, which leaves ample room for the size check below.
    std::mt19937 rng(3);
    std::string data;
    for (int i = 0; i < 50000; ++i) data += static_cast<char>('a' + rng() % 6);
    WriteFile(Path("trace.bin"), data);
    ASSERT_EQ(Run("PACK trace.bin"), 1) << RaisedKey();
    EXPECT_FALSE(Exists(Path("trace.$$$")));
    const std::string packed = ReadFile(Path("trace.bin"));
    ASSERT_GE(packed.size(), 8u);
    EXPECT_EQ(packed.substr(0, 4), std::string("ZQ7\0", 4));
    EXPECT_LT(packed.size(), data.size());
    // Unpacking to a second name leaves trace.bin packed and lets the result be compared with the
    // data kept in memory.
    ASSERT_EQ(Run("UNPACK trace.bin plain.bin"), 1) << RaisedKey();
    EXPECT_EQ(ReadFile(Path("plain.bin")), data);
}

TEST_F(Packers, UnpackWithoutTheMagicShowsTheFailureAndLeavesAnEmptyNewDestination) {
    WriteFile(Path("notpacked.bin"), "just some bytes");
    ASSERT_EQ(Run("UNPACK notpacked.bin out.bin"), 1);
    EXPECT_EQ(WIN_MessageHelpKey(), "#com_unpackf");
    // The new destination exists although nothing was unpacked. Only its emptiness and the message
    // tell of the failure.
    EXPECT_TRUE(Exists(Path("out.bin")));
    EXPECT_EQ(ReadFile(Path("out.bin")), "");
    EXPECT_EQ(ReadFile(Path("notpacked.bin")), "just some bytes");
}

TEST_F(Packers, AnInterruptedPackLeavesTheSourceAndKeepsTheTemporary) {
    WriteFile(Path("big.bin"), std::string(50000, 'q'));
    // The break is already pending when the command starts, so the interruption does not depend on
    // timing.
    HOST_SetBreakPending(true);
    Run("PACK big.bin");
    EXPECT_EQ(WIN_MessageLineText(), "interrupted");
    EXPECT_EQ(ReadFile(Path("big.bin")), std::string(50000, 'q'));
    // After a completed PACK the temporary is gone. After a break it stays beside the untouched
    // source.
    EXPECT_TRUE(Exists(Path("big.$$$")));
}

TEST_F(Packers, FileErrorsOfPackAndZipAreRaisedAtTheArgument) {
    for (const char* line : {"PACK missing.bin", "ZIP missing.bin out.gz"}) {
        // Unlike a decoder failure, a file error makes the command return 0 and leaves a raised
        // key.
        EXPECT_EQ(Run(line), 0) << line;
        EXPECT_EQ(RaisedKey(), "#FILE_ERRNFD") << line;
    }
    WriteFile(Path("x.txt"), "x");
    EXPECT_EQ(Run("ZIP x.txt nodir/x.gz"), 0);
    // The name kept with the error is the destination's full path, since it was the missing
    // directory that failed and not the source.
    EXPECT_EQ(std::string(FILE_LastErrorName()), Path("nodir/x.gz"));
}

}  // namespace
