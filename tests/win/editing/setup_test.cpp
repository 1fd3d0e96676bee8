// SETUP: the update rate and the colour palette written into the configuration file.
#include <gtest/gtest.h>

#include "core/files/file_request.h"
#include "front/headless/gui.h"
#include "win/edit_buffer.h"
#include "win/output.h"
#include "win/editing/edit_fixture.h"
#include "win/setup.h"

namespace {

// Checks that SETUP commands change the settings, report them on the message line and, for
// colours, rewrite the configuration file and pass the palette to the display. SetUp puts the GUI
// screen driver into its slot and points the configuration path at a file of the test, which each
// colour test writes first. The failing write goes through a FILE driver that runs out of room and
// is swapped in around one command only.
struct Setup : EditTest {
    void SetUp() override {
        EditTest::SetUp();
        HOST_SetSlot(HOST_SLOT_SCREEN, GUI_ScreenDriver);
        SETUP_SetConfigFile(Path("config.zq7").c_str());
    }
};

TEST_F(Setup, UpdateRate) {
    // The order matters: the third case has no value and shows the 10. set by the second. A time
    // is taken as the period, so 50 ms gives 1000 / 50 = 20 updates per second.
    struct Case {
        const char* command;
        const char* shown;
    } cases[] = {
        {"SETUP.URATE 0", "update rate: unlimited"},
        {"SETUP.URATE 10.", "update rate: 10. updates per second"},
        {"SETUP.URATE", "update rate: 10. updates per second"},
        {"SETUP.URATE 50.ms", "update rate: 20. updates per second"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Cmd(c.command)) << c.command << " " << Key();
        EXPECT_EQ(WIN_MessageLineText(), c.shown) << c.command;
    }
    EXPECT_FALSE(Cmd("SETUP.URATE 1001."));
    EXPECT_STREQ(Key(), "##cbf_valtoolarge");
}

TEST_F(Setup, ColourGoesToTheFileAndTheDisplay) {
    Write("config.zq7", "OS=\nID=T\n\nSCREEN=\nFONT=SMALL\nPALETTE 5 = 1 2 3\n\nKEY=\n");
    // The new entry is put in front of PALETTE 5, by number, and the other lines of the file stay
    // as they were.
    ASSERT_TRUE(Cmd("SETUP.COLOR 3 100 200 300")) << Key();
    EXPECT_EQ(ReadFile(Path("config.zq7")),
              "OS=\nID=T\n\nSCREEN=\nFONT=SMALL\nPALETTE 3 = 100 200 300\nPALETTE 5 = 1 2 3\n\nKEY=\n");
    const std::vector<std::string>& lines = GUI_ConfigLines();
    ASSERT_GE(lines.size(), 3u);
    // Only the last three lines are compared, as the list may begin with others; the size check
    // above keeps end() - 3 valid.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"PALETTE", "PALETTE 3 = 100 200 300", "PALETTE 5 = 1 2 3"}));
    // Without values the entry returns to its default.
    ASSERT_TRUE(Cmd("SETUP.COLOR 5"));
    EXPECT_EQ(ReadFile(Path("config.zq7")), "OS=\nID=T\n\nSCREEN=\nFONT=SMALL\nPALETTE 3 = 100 200 300\n\nKEY=\n");
    EXPECT_TRUE(SETUP_Colour(5).isDefault);
    EXPECT_FALSE(Cmd("SETUP.COLOR 48"));
    EXPECT_STREQ(Key(), "##cbf_valtoolarge");
    EXPECT_FALSE(Cmd("SETUP.COLOR 1 0 0 65536."));
    EXPECT_STREQ(Key(), "##cbf_valtoolarge");
    ASSERT_TRUE(Cmd("SETUP.COLOR 47. 1 1 1"));
}

TEST_F(Setup, AFileWithoutScreenSectionGainsOne) {
    Write("config.zq7", "OS=\nID=T\n");
    ASSERT_TRUE(Cmd("SETUP.COLOR 0 7 8 9"));
    EXPECT_EQ(ReadFile(Path("config.zq7")), "OS=\nID=T\n\nSCREEN=\nPALETTE 0 = 7 8 9\n");
}

// A FILE driver whose disk is full once `room` bytes were written.
std::size_t g_room = 0;
// Passes requests on to the real driver, except a write longer than the room left. That one is
// answered with the no-space error and takes nothing from g_room, so a shorter write may still
// succeed later.
void FullDisk(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord) {
    if (request[2] == FREQ_WRITE) {
        const std::size_t n = HOST_GetU16(request + 11);
        if (n > g_room) {
            HOST_PutU16(reply, 2);
            HOST_PutU16(reply + 2, FILE_ERR_NO_SPACE);
            return;
        }
        g_room -= n;
    }
    FILE_DriverEntry(request, reply, slotWord);
}

TEST_F(Setup, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    std::string old = "OS=\nID=T\n\nSCREEN=\n";
    // The lines make about 38900 bytes, so with room for 20000 the disk fills up roughly half way
    // through the save.
    for (int i = 0; i < 2000; ++i) old += "; comment line " + std::to_string(i) + "\n";
    Write("config.zq7", old);
    for (bool backups : {false, true}) {
        Cmd(backups ? "SETUP.BAKfile ON" : "SETUP.BAKfile OFF");
        // Set again on each pass because FullDisk counts it down.
        g_room = 20000;
        FILE_SetDriverOverride(FullDisk);
        Cmd("SETUP.COLOR 3 1 2 3");
        FILE_SetDriverOverride(FILE_DriverEntry);
        EXPECT_EQ(ReadFile(Path("config.zq7")), old) << backups;
        EXPECT_NE(WIN_MessageLineText(), "file " + Path("config.zq7") + " saved.");
        EXPECT_EQ(ReadFile(Path("config.zq7.zq7-new")), "") << "no partial file is left";
    }
    // The same edit buffer save with room enough.
    ASSERT_TRUE(Cmd("SETUP.COLOR 3 1 2 3"));
    EXPECT_NE(ReadFile(Path("config.zq7")).find("PALETTE 3 = 1 2 3\n"), std::string::npos);
    // The last pass of the loop left backups on, so this save keeps the old text as config.bak.
    EXPECT_EQ(ReadFile(Path("config.bak")), old);
}

}  // namespace

TEST_F(Setup, TabSizeIsShownAndSetWithinItsRange) {
    ASSERT_TRUE(Cmd("SETUP.TabSize")) << Key();
    EXPECT_EQ(WIN_MessageLineText(), "tabsize: 8.");
    ASSERT_TRUE(Cmd("SETUP.TS 4.")) << Key();
    EXPECT_EQ(WIN_MessageLineText(), "tabsize: 4.");
    EXPECT_EQ(WIN_Output().tabWidth, 4);
    EXPECT_FALSE(Cmd("SETUP.TS 21."));
    EXPECT_STREQ(Key(), "##cbf_valtoolarge");
    EXPECT_FALSE(Cmd("SETUP.TS 0."));
    EXPECT_STREQ(Key(), "##cbf_valtoosmall");
    // Both refused values, 21. and 0., leave the width at the 4 set before.
    EXPECT_EQ(WIN_Output().tabWidth, 4);
    // Puts back the width the test began with, so no changed value is left behind.
    WIN_SetTabWidth(8);
}
