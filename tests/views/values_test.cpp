// The value views (Data.View, Data.Print, Data.REF) on the simulator, read back from the screen
// model.
#include "core/cmd.h"
#include "data_fixture.h"
#include "link/message.h"
#include "views/data/values.h"
#include "win/winmgr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test opens its view, redraws it with Refresh and compares the text that ValueAt cuts out of
// the screen row.
class ValueViews : public DataViews {
protected:
    // The value column of the row that shows an address: the text behind the hex cells.
    static std::string ValueAt(const ScreenModelWindow* m, const std::string& address) {
        const int row = FindRow(m, address);
        // A missing row comes back as text, so the comparison fails with the address in its output
        // instead of indexing row -1.
        if (row < 0) return "<no row " + address + ">";
        std::string text = Row(m, row);
        // Skips the address, one separator and 13 columns of hex cells. The value then ends at the
        // first blank, or at the row's end if there is none.
        text = text.substr(text.find(address) + address.size() + 1 + 13);
        return text.substr(0, text.find(' '));
    }
};

TEST_F(ValueViews, ViewShowsWholeElementsInTheirFormat) {
    // Words are read high byte first: FF FE is -2, 00 05 is 5 and 80 00 is -32768.
    Write(0x100, {0xFF, 0xFE, 0x00, 0x05, 0x80, 0x00, 0x12, 0x34});
    ASSERT_EQ(Run("Data.View %DECIMAL %WORD 0x100--0x105"), "");
    Refresh();
    const ScreenModelWindow* m = Model();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ValueAt(m, "D:000100"), "-2.");
    EXPECT_EQ(ValueAt(m, "D:000102"), "5.");
    EXPECT_EQ(ValueAt(m, "D:000104"), "-32768.");
    EXPECT_LT(FindRow(m, "D:000106"), 0) << "a line past the range";
    // A range of five bytes holds two longs: the second runs past the range's end.
    WIN_ResetWindowRecords();
    GUI_ModelReset();
    ASSERT_EQ(Run("Data.View %LONG 0x100--0x104"), "");
    Refresh();
    // The model was reset, so the window is fetched again rather than read through the earlier
    // pointer.
    m = Model();
    // A hex value that begins with a letter gets a leading 0; 80001234 begins with a digit and
    // gets none.
    EXPECT_EQ(ValueAt(m, "D:000100"), "0FFFE0005");
    EXPECT_EQ(ValueAt(m, "D:000104"), "80001234");
    EXPECT_LT(FindRow(m, "D:000108"), 0);
    // Formats of one byte per line.
    struct Case {
        const char* format;
        const char* value;
    };
    // The same byte 0xFF in each format: 255 unsigned, -1 signed.
    const Case cases[] = {{"%HEX", "0FF"}, {"%DECIMALU", "255."}, {"%BINARY", "11111111"}, {"%DECIMAL", "-1."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        WIN_ResetWindowRecords();
        GUI_ModelReset();
        ASSERT_EQ(Run(std::string("Data.View ") + c.format + " 0x100"), "");
        Refresh();
        EXPECT_EQ(ValueAt(Model(), "D:000100"), c.value);
    }
}

TEST_F(ValueViews, ViewAndPrintRefuseWhatTheyCannotShow) {
    EXPECT_EQ(Run("Data.View 0x100--0x1FF /TRACK"), "#cbf_optconf");
    EXPECT_EQ(Run("Data.View %NOSUCH 0x100"), "##cbf_invkeyw");
    EXPECT_EQ(Run("Data.Print"), "##cbf_morearg");
}

TEST_F(ValueViews, PrintKeepsTwentyEntriesAndActivatingBuildsTheSetCommand) {
    std::string line = "Data.Print";
    // The decimal digits are read as hex, so the addresses jump from 0x2009 to 0x2010, but all 21
    // differ.
    for (int i = 0; i < 21; ++i) line += " 0x" + std::to_string(2000 + i);
    ASSERT_EQ(Run(line), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    // 21 addresses were given, one more than the window keeps.
    EXPECT_EQ(w->contentHeight, 20);
    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("Data.Print %B 0x1000 %W 0x1002 %TB 0x1004 %L 0x1008 %TW 0x1010 %Q 0x1018 %A 0x1020"), "");
    Refresh();
    w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    const char* want[] = {"D.S D:0x1000 %B ", "D.S D:0x1002 %W ", "D.S D:0x1004 %TB ",
                          "D.S D:0x1008 %L ", "D.S D:0x1010 %TW ", "D.S D:0x1018 %Q "};
    for (int l = 0; l < 6; ++l) {
        // Emptied on each pass, so that text left by the previous entry cannot satisfy the
        // comparison.
        CBF_SetCommandLine("", 0);
        w->cursorLine = static_cast<std::int16_t>(l);
        ASSERT_EQ(w->windowProc(w, 4), 1);
        EXPECT_STREQ(CBF_CommandLineText(), want[l]);
    }
    // An ASCII element has no Set command.
    CBF_SetCommandLine("", 0);
    w->cursorLine = 6;
    // The activation still returns 1; only the untouched command line shows that nothing was
    // built.
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_STREQ(CBF_CommandLineText(), "");
}

TEST_F(ValueViews, RefListsNoReferencesOnThisFamily) {
    ASSERT_EQ(Run("Data.REF"), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->contentHeight, 0);
    // The list must stay empty after the target has moved as well, not just when the window opens.
    ASSERT_EQ(Run("Step"), "");
    Refresh();
    EXPECT_EQ(w->contentHeight, 0);
}

}  // namespace

namespace {

// On the scripted controller one address answers with a bus error.
class ValueErrors : public DataViews {
protected:
    void SetUp() override {
        // Calls DebugFixture directly, passing over DataViews::SetUp, and prepares the display and
        // the controller itself.
        DebugFixture::SetUp();
        winsupport::FreshDisplay(true, 132, 60);
        GUI_ModelReset();
        Up();
        emu.onMessage = [this](LinkMessage* m) {
            const std::uint32_t a = LINK_Get32(m, LM_ADDRESS), n = LINK_Get32(m, LM_LENGTH);
            // Status 16 answers a read whose range a to a+n-1 holds 0x2002: 4 bytes at 0x2000
            // fail, 1 byte there succeeds. Setting 1 otherwise keeps an error from sticking to
            // later reads.
            if (m->bytes[LM_COMMAND] == 10) emu.statusFor[10] = a <= 0x2002 && a + n > 0x2002 ? 16 : 1;
        };
    }
    void TearDown() override {
        winsupport::FreshDisplay();
        DebugFixture::TearDown();
    }
};

TEST_F(ValueErrors, ABusErrorShowsOnItsElementOnly) {
    emu.memory[0x2000] = 0x12;
    emu.memory[0x2004] = 0x56;
    // One read across all three elements would fail as a whole, so the neighbours can show their
    // values only if they are read without 0x2002.
    ASSERT_EQ(Run("Data.Print %HEX %BYTE 0x2000 %HEX %BYTE 0x2002 %HEX %BYTE 0x2004"), "");
    Refresh();
    const ScreenModelWindow* m = Model();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(Row(m, FindRow(m, "D:002002")).find("BUSERR"), std::string::npos) << GUI_ModelText();
    EXPECT_EQ(Row(m, FindRow(m, "D:002000")).find("BUSERR"), std::string::npos);
    EXPECT_NE(Row(m, FindRow(m, "D:002004")).find("56"), std::string::npos);
    const int row = FindRow(m, "D:002002");
    // The text position serves as the screen column, so the attribute checked is that of the first
    // letter of BUSERR.
    const int column = static_cast<int>(Row(m, row).find("BUSERR"));
    EXPECT_EQ(Attribute(m, column, row), 0x44);
}

}  // namespace
