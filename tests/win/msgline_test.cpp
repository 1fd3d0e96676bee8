/*
 * Checks the message line: which texts may replace which, how keys become texts, when a text is
 * cleared or expires, and how option and setting tables are turned into text. Each test puts a
 * text on the line through one of the show or print functions and reads back its cells, flags,
 * help key or redraw procedure. The fixture starts a display and marks commands as typed, because
 * status texts are dropped otherwise. Expiry depends on the test clock and on the order of
 * drawing, waiting and dispatching a key.
 */
#include <gtest/gtest.h>

#include "core/cmd.h"
#include "core/files/files_fixture.h"
#include "core/help/help.h"
#include "core/help/help_build.h"
#include "input_support.h"

namespace {

using namespace inputsupport;

class MessageLineTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        Start(Capabilities(66, 0x20));
        CBF_SetStringExecution(0);   // results of typed commands are shown
    }
    // Takes the low byte of each cell, so comparisons see the characters without their attributes.
    std::string Cells() {
        std::string s;
        for (int i = 0; i < WIN_MessageCellCount(); ++i) s += static_cast<char>(WIN_MessageCell(i) & 0xFF);
        return s;
    }
};

// Each row puts one kind of text on the line and then offers another; the return value tells
// whether the second was taken. A refusal needs an exact kind: a result combined with the menu bit
// replaces the error that a plain result cannot.
TEST_F(MessageLineTest, PromptsAndResultsAreRefusedWhileAnErrorOrTransientTextIsShown) {
    struct Case {
        std::uint32_t shown, asked;
        int taken;
    } cases[] = {
        {WIN_ML_ERROR, WIN_ML_RESULT, 0},    {WIN_ML_ERROR, WIN_ML_PROMPT, 0},
        {WIN_ML_TRANSIENT, WIN_ML_RESULT, 0}, {WIN_ML_ERROR, WIN_ML_WARNING, 1},
        {WIN_ML_ERROR, WIN_ML_RESULT | WIN_ML_MENU, 1},   // not exactly a result text
        {WIN_ML_WARNING, WIN_ML_RESULT, 1},  {0, WIN_ML_PROMPT, 1},
    };
    for (const Case& c : cases) {
        // The mask with every bit set removes what the previous row left, whatever its kind.
        WIN_ClearMessageLine(0xFFFFFFFFu);
        if (c.shown) WIN_SetMessageLineState(WIN_StandardMessageRedraw, c.shown, "first");
        EXPECT_EQ(WIN_SetMessageLineState(WIN_StandardMessageRedraw, c.asked, "second"), c.taken)
            << c.shown << " " << c.asked;
    }
}

TEST_F(MessageLineTest, ARefusedResultStillReachesArea0) {
    // Only what is appended after this point is compared, so earlier output in the area does not
    // matter.
    const std::string before = AREA_Text();
    WIN_ShowMessageKey("!!bad thing");
    EXPECT_EQ(WIN_MessageLineFlags(), WIN_ML_ERROR);
    EXPECT_TRUE(WIN_ErrorShown());
    EXPECT_EQ(Cells(), "bad thing");
    // The return value is the length of the text, 8, even though the line refused it.
    EXPECT_EQ(WIN_PrintInfo("result 7"), 8);
    EXPECT_EQ(Cells(), "bad thing");        // refused on the line
    EXPECT_EQ(AREA_Text().substr(before.size()), "bad thing\nresult 7\n");
    // The error beeped once.
    EXPECT_EQ(RequestsTo(HOST_SLOT_SOUND).size(), 1u);
}

TEST_F(MessageLineTest, KeysShowTheirTextOrTheMissingKeyNote) {
    TempDir dir;
    std::vector<std::uint8_t> db;
    std::string error;
    ASSERT_TRUE(HELP_BuildDatabase("##cbf_invcomm  unknown command\n", &db, &error)) << error;
    WriteFile(dir / "man.zq7", std::string(db.begin(), db.end()));
    // The override must be in place before the manual is opened, and it is taken back at the end
    // together with the manual, so that later tests start without either.
    FILE_SetDriverOverride(FILE_DriverEntry);
    ASSERT_EQ(HELP_OpenManualFile((dir / "man.zq7").c_str()), 1);
    EXPECT_EQ(WIN_MessageKeyText("!!literal"), "literal");
    EXPECT_EQ(WIN_MessageKeyText("##cbf_invcomm"), "unknown command");
    EXPECT_EQ(WIN_MessageKeyText("#no_such_key"), "#no_such_key (not in help database)");
    WIN_ShowMessageKey("#no_such_key");
    EXPECT_EQ(WIN_MessageHelpKey(), "#no_such_key");
    // Shifting out the character leaves the attribute, 0x80 for this kind of text.
    EXPECT_EQ(WIN_MessageCell(0) >> 8, 0x80u);
    HELP_Reset();
    FILE_SetDriverOverride(nullptr);
}

// Without a manual every key, known or not, shows the manual's state; literal texts still show.
TEST_F(MessageLineTest, WithoutAManualEveryMessageIsNotReady) {
    HELP_Reset();
    for (const char* key : {"##cbf_invcomm", "#no_such_key", ""})
        EXPECT_EQ(WIN_MessageKeyText(key), "online manual not ready") << key;
    EXPECT_EQ(WIN_MessageKeyText("!!literal"), "literal");
    WIN_ShowMessageKey("##cbf_invcomm");
    EXPECT_EQ(Cells(), "online manual not ready");
    EXPECT_EQ(WIN_MessageHelpKey(), "##cbf_invcomm");
    // The form with a leading number finds its text in the same way, so it shows the same note.
    WIN_ShowMessageKey(2, "#vlq_labnotfnd");
    EXPECT_EQ(WIN_MessageLineText(), "online manual not ready");
}

TEST_F(MessageLineTest, FatalErrorsAreCutTo255CellsWithTheirOwnAttribute) {
    // The text is longer than the line holds: 300 characters become 255 cells, the last at index
    // 254.
    const std::string text(300, 'f');
    WIN_ShowFatalError(text.c_str());
    EXPECT_EQ(WIN_MessageCellCount(), 255);
    EXPECT_EQ(WIN_MessageCell(254), 0x8500u | 'f');
    EXPECT_EQ(WIN_MessageHelpKey(), "_win_fatalerror");
    EXPECT_EQ(WIN_MessageLineFlags(), WIN_ML_ERROR);
    EXPECT_EQ(WIN_MessageLineText().size(), 255u);
}

TEST_F(MessageLineTest, ClearingByMask) {
    WIN_PrintWarning("careful");
    EXPECT_EQ(WIN_ClearMessageLine(WIN_ML_ERROR), WIN_ML_WARNING);   // other bits: kept
    EXPECT_EQ(WIN_MessageCellCount(), 7);
    // A mask that includes the shown kind clears the cells, the flags and the redraw procedure
    // together; the extra error bit does no harm.
    EXPECT_EQ(WIN_ClearMessageLine(WIN_ML_ERROR | WIN_ML_WARNING), 0u);
    EXPECT_EQ(WIN_MessageCellCount(), 0);
    EXPECT_EQ(WIN_MessageLineFlags(), 0u);
    EXPECT_EQ(WIN_MessageLineRedraw(), nullptr);
    WIN_PrintAlert("alert");
    EXPECT_EQ(WIN_MessageCell(0) >> 8, 0x84u);
}

TEST_F(MessageLineTest, StatusTextsOfCommandsRunByMenusAreNotShown) {
    CBF_SetStringExecution(1);
    // A dropped status returns 0 instead of its length, and the line stays empty. The same call
    // with "typed" returns 5 below.
    EXPECT_EQ(WIN_PrintStatus("from a menu"), 0);
    EXPECT_EQ(WIN_MessageCellCount(), 0);
    CBF_SetStringExecution(0);
    EXPECT_EQ(WIN_PrintStatus("typed"), 5);
    EXPECT_EQ(Cells(), "typed");
}

TEST_F(MessageLineTest, AnErrorExpiresOnTheFirstGuiEventAfter1000MsFromItsDrawing) {
    WIN_ShowMessageKey("!!oops");
    // Not drawn yet: no time runs.
    clock.AdvanceMs(5000);
    WIN_CheckMessageExpiry();
    EXPECT_EQ(WIN_MessageLineFlags(), WIN_ML_ERROR);
    // The time starts here, so the 5,000 ms that passed before do not count.
    WIN_NoteMessageLineDrawn();
    clock.AdvanceMs(1000);
    WIN_PostKey(0x621B);
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    EXPECT_EQ(WIN_MessageLineFlags(), WIN_ML_ERROR);   // exactly 1,000 ms: stays
    // This makes 1,001 ms since the drawing, so the next event that may expire the text will clear
    // it. The two requests that follow are dispatched first to show that they do not.
    clock.AdvanceMs(1);
    // Repaint and help requests leave it alone.
    WIN_PostKey(0x6201);
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    WIN_PostKey(0x6214);
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    EXPECT_EQ(WIN_MessageLineFlags(), WIN_ML_ERROR);
    WIN_PostKey(0x621B);
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    EXPECT_EQ(WIN_MessageLineFlags(), 0u);
    EXPECT_EQ(WIN_MessageCellCount(), 0);
}

TEST_F(MessageLineTest, TheInterpretersErrorsKeepTheirKindAndDoNotBeep) {
    // The number given becomes the message state, here 16, while the flags are those of an
    // ordinary error.
    WIN_ShowMessageKey(16, "#some_key");
    EXPECT_EQ(WIN_MessageState(), 16);
    EXPECT_EQ(WIN_MessageLineFlags(), WIN_ML_ERROR);
    EXPECT_EQ(WIN_MessageHelpKey(), "#some_key");
    EXPECT_TRUE(RequestsTo(HOST_SLOT_SOUND).empty());
    WIN_ShowMessageText("TRUE");   // a literal text replaces whatever was shown
    EXPECT_EQ(WIN_MessageLineText(), "TRUE");
    EXPECT_EQ(WIN_MessageState(), 1);
    // The counter covers both messages of this test, the error and the literal text.
    EXPECT_EQ(WIN_MessageCount(), 2);
}

// The option tables hold the addresses of these bytes, and an option counts as set when its byte
// is not zero.
std::uint8_t g_on = 1, g_off = 0;
// Only A and B qualify. A is listed under its long name, and B has none and appears under its
// short one. C is off, D is disabled and E has no label, which gives "ALPHA B".
const CommandEntry kOptions[] = {
    {12, "A", "ALPHA", "label", reinterpret_cast<CommandValue>(&g_on), nullptr, nullptr},
    {12, "B", nullptr, "label", reinterpret_cast<CommandValue>(&g_on), nullptr, nullptr},
    {12, "C", "CHARLIE", "label", reinterpret_cast<CommandValue>(&g_off), nullptr, nullptr},
    {12 | CMD_DISABLED, "D", nullptr, "label", reinterpret_cast<CommandValue>(&g_on), nullptr, nullptr},
    {12, "E", nullptr, nullptr, reinterpret_cast<CommandValue>(&g_on), nullptr, nullptr},   // no label
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kNoneSet[] = {
    {12, "C", nullptr, "label", reinterpret_cast<CommandValue>(&g_off), nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

TEST_F(MessageLineTest, OptionsListNamesTheSetOptions) {
    WIN_PrintOptionsList("options: ", kOptions);
    EXPECT_EQ(WIN_MessageLineText(), "options: ALPHA B");
    WIN_PrintOptionsList("options: ", kNoneSet);
    EXPECT_EQ(WIN_MessageLineText(), "options: nothing");
}

// Only the low byte of a value is compared, so 0x105 here answers to a search for 5.
const CommandEntry kInner[] = {
    {16, "LOW", nullptr, nullptr, 0x105, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The first entry has the value 2 as well, but its kind is passed over and the search goes on to
// ENABLE. The entry of kind 7 leads into the sub-table. As with options, the long name is
// preferred and OFF stands in where there is none.
const CommandEntry kSettings[] = {
    {5, "SKIPPED", nullptr, nullptr, 2, nullptr, nullptr},   // not a setting kind
    {7, nullptr, nullptr, nullptr, CBF_TableValue(kInner), nullptr, nullptr},
    {1, "ON", "ENABLE", nullptr, 2, nullptr, nullptr},
    {2, "OFF", nullptr, nullptr, 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// A search for 0x302 finds ENABLE through its low byte 2. When nothing matches, as for 7, the
// result is 0 and the buffer still holds the prefix.
TEST_F(MessageLineTest, SettingKeywordFromTheTableAndItsSubTables) {
    char buffer[280];
    struct Case { int value; int found; const char* text; } cases[] = {
        {2, 1, "mode ENABLE"}, {0, 1, "mode OFF"}, {0x302, 1, "mode ENABLE"}, {5, 1, "mode LOW"}, {7, 0, "mode "}};
    for (const Case& c : cases) {
        EXPECT_EQ(WIN_FormatSettingKeyword(buffer, "mode ", kSettings, c.value), c.found) << c.value;
        EXPECT_STREQ(buffer, c.text) << c.value;
    }
    // The sub-table, where it stands, comes before the later entries.
    const CommandEntry first[] = {kSettings[1], {1, "FIVE", nullptr, nullptr, 5, nullptr, nullptr}, kSettings[4]};
    WIN_FormatSettingKeyword(buffer, "", first, 5);
    EXPECT_STREQ(buffer, "LOW");
    WIN_PrintSettingKeyword("mode ", kSettings, 0);
    EXPECT_EQ(WIN_MessageLineText(), "mode OFF");
}

TEST_F(MessageLineTest, RedrawPutsThePendingCellsCutToTheClipAndTakesTheFirstCellsAttribute) {
    ScreenCell cells[12] = {};
    WIN_OutputToCells(cells, 12);
    WIN_SetAttribute(0x1200);
    WIN_RedrawMessageLine();   // nothing pending: nothing drawn, the attribute stays
    EXPECT_EQ(cells[0], 0u);
    EXPECT_EQ(WIN_Output().attribute, 0x1200u);

    WIN_ShowMessageText("result text too wide");
    // The target is set again so that drawing begins at column 0 with a limit of 12 cells; the
    // text is cut there, after "result text ".
    WIN_OutputToCells(cells, 12);
    WIN_RedrawMessageLine();
    std::string drawn;
    for (ScreenCell c : cells) drawn += static_cast<char>(WIN_CellChar(c));
    EXPECT_EQ(drawn, "result text ");
    EXPECT_EQ(WIN_Output().column, 12);
    // Masking out the low byte removes the character and keeps the attribute bits to compare.
    EXPECT_EQ(WIN_Output().attribute, WIN_MessageCell(0) & ~0xFFu);
    EXPECT_EQ(WIN_CellAttribute(cells[0]), WIN_CellAttribute(WIN_MessageCell(0)));

    // The standard procedure of the line is this redraw.
    ScreenCell again[12] = {};
    WIN_OutputToCells(again, 12);
    // The first pair of parentheses fetches the procedure and the second calls it.
    WIN_MessageLineRedraw()();
    EXPECT_EQ(WIN_CellChar(again[0]), 'r');
}

}  // namespace
