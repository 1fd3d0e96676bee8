// Data.MSYS with the test formatter libraries on the scripted controller, whose memory messages
// show how the library's word writes went out.
#include <dlfcn.h>

#include "core/timing.h"
#include "debug/debug_fixture.h"
#include "expr/genfunc_neighbours.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

// Runs formatter jobs through Data.MSYS and compares the memory messages that reach the controller
// with an expected list. The message hook appends to a list that Job empties before each command,
// so an expectation covers one job. The found value carries the library's return code, which shows
// that the job went through to its end.
struct Sent {
    int command;
    std::uint32_t address, length;
    bool operator==(const Sent&) const = default;
};

class Msys : public DebugFixture {
protected:
    std::vector<Sent> sent;
    void SetUp() override {
        DebugFixture::SetUp();
        Up();
        // Hooked in after Up(), so the messages of the bring-up are not recorded. Command 11 is a
        // write, 10 a read.
        emu.onMessage = [this](LinkMessage* m) {
            const int c = m->bytes[LM_COMMAND];
            if (c == 10 || c == 11) sent.push_back({c, LINK_Get32(m, LM_ADDRESS), LINK_Get32(m, LM_LENGTH)});
        };
    }
    std::string Job(const std::string& library, const std::string& command) {
        sent.clear();
        return DebugCommand("Data.MSYS " + std::string(ZQ7_MSYS_LIBS) + "/" + library + ".so " + command);
    }
    static int Found() { return PAR_Neighbours().found; }
};

TEST_F(Msys, WordWritesGoOutInBlocksOfUpTo4096Bytes) {
    ASSERT_EQ(Job("fmtfull", "WORDS 2048"), "");
    EXPECT_EQ(sent, (std::vector<Sent>{{11, 0, 4096}}));
    // DFormatEntry would have given 101.
    EXPECT_EQ(Found(), 1);
    ASSERT_EQ(Job("fmtfull", "WORDS 2049"), "");
    EXPECT_EQ(sent, (std::vector<Sent>{{11, 0, 4096}, {11, 4096, 2}}));
    // Word 2048 is 0x0800, so its low byte at 4097 is 0.
    EXPECT_EQ(emu.memory[4097], 0);
    EXPECT_EQ(emu.memory[4095], 0xFF);   // word 2047, big-endian
    // A read flushes first; a block that continues the run joins it.
    ASSERT_EQ(Job("fmtfull", "MIXED"), "");
    // The word at 0x200 is still pending when the last read comes and therefore goes out before
    // it.
    EXPECT_EQ(sent, (std::vector<Sent>{{11, 0, 4}, {10, 0, 2}, {11, 4, 8}, {11, 0x200, 2}, {10, 0, 4}}));
    EXPECT_EQ(Found(), 2);
    // Longer blocks go in pieces.
    ASSERT_EQ(Job("fmtfull", "BIG"), "");
    // 3000 words are 6000 bytes: 4096 and 1904.
    EXPECT_EQ(sent, (std::vector<Sent>{{11, 0, 4096}, {11, 4096, 1904}}));
    EXPECT_EQ(Found(), 3);
}

TEST_F(Msys, PrintsProgressAndBreaks) {
    AREA_ResetForTests();
    ASSERT_EQ(Job("fmtfull", "PRINT"), "");
    EXPECT_STREQ(HOST_BusyText(), "Formatting...");
    // Index 0 is the newest line.
    EXPECT_EQ(AREA_LineText(0, 0), "two");
    EXPECT_EQ(AREA_LineText(0, 1), "one");
    EXPECT_EQ(Found(), 4);
    // Set before the job starts, so progress returns -1 and LOOP ends with 5 instead of -4.
    HOST_SetBreakPending(true);
    ASSERT_EQ(Job("fmtfull", "LOOP"), "");
    HOST_SetBreakPending(false);
    EXPECT_EQ(Found(), 5);
}

TEST_F(Msys, MissingLibrariesAndEntriesShowTheSystemsText) {
    // Cleared so that the text found below comes from this command.
    WIN_ClearMessageLine();
    ASSERT_EQ(Job("fmtnone", "WORDS 1"), "");
    EXPECT_NE(WIN_MessageLineText().find("fmtnone.so"), std::string::npos) << WIN_MessageLineText();
    EXPECT_EQ(Found(), 0);
    WIN_ClearMessageLine();
    ASSERT_EQ(Job("fmtnoinit", "WORDS 1"), "");
    EXPECT_NE(WIN_MessageLineText().find("InitDformatAPI"), std::string::npos) << WIN_MessageLineText();
    EXPECT_EQ(Found(), 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(DebugCommand("Data.MSYS"), "##cbf_morearg");
}

}  // namespace
