/*
 * Starts the display against scripted drivers and checks the state that start-up leaves behind. A
 * test builds the display's answer block, has start-up read it through the fake SCREEN driver, and
 * then compares WIN_Screen, the display code's own state, and WIN_DisplayInfo, the window system's
 * view of it. Both are shared by the whole program, so the tests of resizing, sound, progress
 * text, invalidation and redraw begin with a start of their own. One test puts the headless front
 * end's driver in the slot instead, configured by text lines before the start.
 */
#include <gtest/gtest.h>

#include "front/headless/gui.h"
#include "input_support.h"

namespace {

using namespace inputsupport;
using winsupport::Sent;

class StartupTest : public InputTest {};

TEST_F(StartupTest, GuiAnswerSelectsGuiModeSizesAndDoubleByteTable) {
    Bytes a = Capabilities(66, 0x73, 100, 40, 8, 16);
    // Two width and height pairs, 6 x 9 and 10 x 20: the first turns up as class 0 and the second
    // as class 1, whose width 10 is also fontWidth[2].
    a[88] = 6, a[89] = 9, a[90] = 10, a[91] = 20;
    a[77] = 0x20;          // low five bits 0: one-byte graphic form, printer option 1
    a[82] = 3;
    // The lead byte table starts at offset 113 with one byte per character code, so this entry is
    // byte 113 + 129 = 242 of the answer.
    a[113 + 0x81] = 1;     // 0x81 starts a two-byte character
    Start(a);
    const WinScreenState& s = WIN_Screen();
    EXPECT_EQ(s.guiMode, 2);
    EXPECT_EQ(s.pointerMode, 4);   // forced in GUI mode
    EXPECT_FALSE(s.absentPointer);
    EXPECT_EQ(s.columns, 100);
    EXPECT_EQ(s.maxLines, 40);
    EXPECT_EQ(s.pixelWidth, 800);
    EXPECT_EQ(s.pixelHeight, 640);
    // The pointer limits are the last pixels inside the screen, one below the sizes: 100 * 8 - 1 =
    // 799 and 40 * 16 - 1 = 639.
    EXPECT_EQ(s.pointerRight, 799);
    EXPECT_EQ(s.pointerBottom, 639);
    EXPECT_EQ(s.classWidth[0], 6);
    EXPECT_EQ(s.classHeight[1], 20);
    EXPECT_TRUE(s.doubleByte);
    EXPECT_EQ(s.leadBytes[0x81], 1);
    EXPECT_EQ(s.graphicRowOption, 0);
    EXPECT_EQ(s.printerRowOption, 1);
    // What the screen update reads: the one-byte graphic form and the lead bytes.
    EXPECT_EQ(WIN_DisplayInfo().graphicRowOption, 0);
    EXPECT_EQ(WIN_DisplayInfo().leadBytes[0x81], 1);
    EXPECT_TRUE(WIN_DoubleByteInUse());
    EXPECT_EQ(s.barMode, 3);
    EXPECT_TRUE(s.feature49 && s.feature52);
    EXPECT_EQ(s.replyText.size(), 1050u);
    EXPECT_EQ(static_cast<std::uint8_t>(s.replyText[0]), 255);
    EXPECT_TRUE(s.image.empty());
    // The window system sees the same display.
    EXPECT_TRUE(WIN_DisplayInfo().gui);
    EXPECT_EQ(WIN_DisplayInfo().version, 66);
    EXPECT_EQ(WIN_DisplayInfo().fontWidth[2], 10);
    EXPECT_TRUE(WIN_GuiMode());
}

TEST_F(StartupTest, CharacterModeAnswerBuildsTheScreenImage) {
    Bytes a = Capabilities(50, 0x01, 40, 12, 8, 8);
    a.resize(200);   // a short answer carries no double-byte table
    // Offset 118 still lies inside the 200 bytes. A start-up that read whatever part of the table
    // arrived would turn double-byte mode on here.
    a[113 + 5] = 1;
    Start(a);
    const WinScreenState& s = WIN_Screen();
    EXPECT_EQ(s.guiMode, 0);
    EXPECT_EQ(s.pointerMode, 1);
    EXPECT_EQ(s.classWidth[0], 8);
    EXPECT_EQ(s.classHeight[1], 8);
    EXPECT_FALSE(s.doubleByte);
    EXPECT_FALSE(WIN_GuiMode());
    // The image has one cell more than the screen shows: 40 * 12 + 1 = 481.
    ASSERT_EQ(s.image.size(), 40u * 12u + 1);
    EXPECT_EQ(s.image[0], 0x0420u);
    EXPECT_EQ(s.image[8 * 40 + 39], 0x0420u);
    EXPECT_EQ(s.image[9 * 40], 0x6020u);     // the last three lines
    EXPECT_EQ(s.image[11 * 40 + 39], 0x6020u);
    // No drawn cell has all bits set, so the first comparison of image and shadow finds every such
    // cell changed and sends it.
    EXPECT_EQ(s.shadow[17], 0xFFFFFFFFu);
}

TEST_F(StartupTest, NoAnswerGivesTheCharacterModeDefaults) {
    // An empty answer is a valid case: start-up goes on with 80 x 24 cells of width 1 and leaves
    // answered false.
    Start(Bytes{});
    const WinScreenState& s = WIN_Screen();
    EXPECT_FALSE(s.answered);
    EXPECT_EQ(s.guiMode, 0);
    EXPECT_EQ(s.columns, 80);
    EXPECT_EQ(s.lines, 24);
    EXPECT_EQ(s.cellWidth, 1);
    EXPECT_TRUE(s.absentPointer);
    EXPECT_EQ(s.softkeySeparator, 4);
    EXPECT_EQ(s.styleB, 0x1000);
    EXPECT_EQ(s.styleE, 0x7E00);
    EXPECT_EQ(s.sourceStyle[3], 0x1C00);
    EXPECT_EQ(s.markerCells[0], 0);
    EXPECT_EQ(s.markerGlyphs[0][0], 0);
}

TEST_F(StartupTest, GlyphsAndStyleWordsFollowTheDisplayVersion) {
    // One row per display version with the values it must produce. Neighbouring rows show where a
    // value changes: the separator goes from 32 to 4 exactly between 16 and 17, while styleE is
    // only known to change somewhere above 17 and not later than 48.
    struct Case {
        int version;
        int separator, formMark;
        std::uint16_t styleA, styleD, styleE, source1, marker3, pattern11, pattern13, glyph14;
    } cases[] = {
        {16, 32, 24, 0x1C00, 0x7E00, 0x7E00, 0x1C00, 0xC410, 0xC410, 0, 0x27},
        {17, 4, 26, 0x0800, 0x7600, 0x7E00, 0x1C00, 0xC410, 0xC410, 0, 0x27},
        {48, 4, 26, 0x0800, 0x7600, 0x0E00, 0x2400, 0xC410, 0x0C2E, 0, 0x27},
        {55, 4, 26, 0x0800, 0x7600, 0x0E00, 0x2400, 0x0C14, 0x0C2E, 0, 0xA2},
        {57, 4, 26, 0x0800, 0x7600, 0x0E00, 0x2400, 0x0C14, 0x0C16, 0x0C16, 0xA2},
        {66, 4, 26, 0x0800, 0x1800, 0x0E00, 0x2400, 0x0C85, 0x0C16, 0x0C85, 0x92},
    };
    for (const Case& c : cases) {
        // The display is started again on top of the previous row's state, so a value that
        // start-up failed to set anew would show up as a leftover of the lower version.
        Start(Capabilities(c.version, 0x01));
        const WinScreenState& s = WIN_Screen();
        EXPECT_EQ(s.softkeySeparator, c.separator) << c.version;
        EXPECT_EQ(s.formMark, c.formMark) << c.version;
        EXPECT_EQ(s.styleA, c.styleA) << c.version;
        EXPECT_EQ(s.styleD, c.styleD) << c.version;
        EXPECT_EQ(s.styleE, c.styleE) << c.version;
        EXPECT_EQ(s.sourceStyle[1], c.source1) << c.version;
        EXPECT_EQ(s.markerCells[3], c.marker3) << c.version;
        EXPECT_EQ(s.patternCells[1][1], c.pattern11) << c.version;
        EXPECT_EQ(s.patternCells[1][3], c.pattern13) << c.version;
        EXPECT_EQ(s.markerGlyphs[0][4], c.glyph14) << c.version;
    }
    // Kind cells depend on the mode.
    EXPECT_EQ(WIN_Screen().kindCells[2], 0xC411);
    // The version stays at 66 as in the last row and only the mode flags differ, so the other cell
    // value is due to the mode alone.
    Start(Capabilities(66, 0x20));
    EXPECT_EQ(WIN_Screen().kindCells[2], 0x0C10);
}

TEST_F(StartupTest, GuiDisplayBelowVersion33GetsTheIncompatibilityScreenAndQuits) {
    // The answer is set by hand and WIN_StartDisplay called directly, because leaving through
    // ProcessExit is the expected result here.
    Fake().screenAnswer = Capabilities(32, 0x20);
    EXPECT_THROW(WIN_StartDisplay(), ProcessExit);
    auto screen = RequestsTo(HOST_SLOT_SCREEN);
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(screen[0].code, DRV_QUERY);
    EXPECT_EQ(screen[1].code, 254);
    // The paint list: opcode 5, position (5, 14), attribute 0, the text.
    ASSERT_FALSE(Sent().empty());
    const Bytes& list = Sent().front();
    const std::string bytes(list.begin(), list.end());
    // Opcodes start at index 4: two length bytes and two more bytes come before them.
    EXPECT_EQ(list[4], DL_PAINT);
    EXPECT_NE(bytes.find("SOFTWARE VERSION NOT COMPATIBLE \x03\x03!"), std::string::npos);
    EXPECT_EQ(list.back(), DL_END);
    // Version 33 is accepted.
    Fake() = FakeDrivers{};
    Fake().screenAnswer = Capabilities(33, 0x20);
    EXPECT_NO_THROW(WIN_StartDisplay());
    EXPECT_EQ(WIN_Screen().guiMode, 1);
}

TEST_F(StartupTest, KeyRecordsAndMouseAnswer) {
    Bytes keys(112 + 3 * 16, 0);
    // Writes key record i: a 112-byte header, then 16 bytes per record with the key at 0, nine
    // label characters at 1, the value at 10 and the code at 12. Record 1 starts at 128 and has
    // its code at 140. The label is copied without a terminator, so the argument must have at
    // least nine characters.
    auto put = [&](int i, int key, const char* label, int value, int code) {
        std::uint8_t* r = keys.data() + 112 + 16 * i;
        r[0] = static_cast<std::uint8_t>(key);
        std::memcpy(r + 1, label, 9);
        HOST_PutU16(r + 10, static_cast<std::uint32_t>(value));
        HOST_PutU16(r + 12, static_cast<std::uint32_t>(code));
    };
    put(0, 0x41, "F1 label ", 1, 0x4001);
    put(1, 0x42, "F2 label ", 2, 0x4002);   // record 2 stays 0: the end
    Fake().keyAnswer = keys;
    Fake().mouseAnswer = Bytes(100, 0);
    Start(Capabilities(66, 0x01));
    EXPECT_EQ(WIN_Screen().keys.size(), 2u);
    // The result is the zero-based record index, which is why a miss is -1 and not 0.
    EXPECT_EQ(WIN_FindKey(0x4002), 1);
    EXPECT_EQ(WIN_FindKey(0x4003), -1);
    EXPECT_STREQ(WIN_KeyLabel(0x4001), "F1 label ");
    // An unknown code gives nine blanks, as wide as a real label, and not an empty string.
    EXPECT_STREQ(WIN_KeyLabel(0x4009), "         ");
    EXPECT_EQ(WIN_Screen().markAnimation, 3);
}

TEST_F(StartupTest, ResizeIsClampedToTheMaximumAndAtLeast40By10) {
    Start(Capabilities(66, 0x01, 120, 50, 8, 16));
    struct Case { int columns, lines, wantColumns, wantLines; } cases[] = {
        {30, 5, 40, 10}, {200, 99, 120, 50}, {81, 30, 81, 30}, {39, 10, 40, 10}};
    for (const Case& c : cases) {
        // The limits are those of the start, not of the size before: after the first case has
        // shrunk the screen to 40 x 10, the second still reaches 120 x 50.
        WIN_ResizeScreen(c.columns, c.lines);
        EXPECT_EQ(WIN_Screen().columns, c.wantColumns) << c.columns;
        EXPECT_EQ(WIN_Screen().lines, c.wantLines) << c.lines;
        EXPECT_EQ(WIN_Screen().pixelWidth, c.wantColumns * 8);
        EXPECT_EQ(WIN_DisplayInfo().columns, c.wantColumns);
        // The image is allocated anew with its spare cell, 401 cells for 40 x 10. Code that keeps
        // a pointer or an index into it across a resize would use the old layout.
        EXPECT_EQ(WIN_Screen().image.size(), static_cast<std::size_t>(c.wantColumns * c.wantLines + 1));
        // Windows go between the state line and the command line, message line and softkeys.
        EXPECT_EQ(WIN_ScreenArea().line, 1);
        EXPECT_EQ(WIN_ScreenArea().lines, c.wantLines - 4);
        EXPECT_EQ(WIN_ScreenArea().columns, c.wantColumns);
    }
}

TEST_F(StartupTest, SoundRequestsAboveTheLevelAreDropped) {
    Start(Capabilities(66, 0x20));
    // 261 is 0x0105 and 768 is 0x0300. The one request that reaches the driver carries 5, the low
    // byte of the first.
    WIN_SoundRequest(261);
    WIN_SoundRequest(768);
    auto sound = RequestsTo(HOST_SLOT_SOUND);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0].code, 16);
    EXPECT_EQ(sound[0].payload, (Bytes{5, 13}));
}

TEST_F(StartupTest, ProgressTextIsCopiedAndSentOnEveryPoll) {
    // Version 36 does not get progress text: the call leaves the state at -1 and the text empty.
    Start(Capabilities(36, 0x20));
    WIN_ShowProgress(50, "old display");
    EXPECT_EQ(WIN_Screen().progress, -1);
    EXPECT_EQ(WIN_Screen().progressText, "");

    Start(Capabilities(66, 0x20));
    {
        std::string text = "Loading...";
        WIN_ShowProgress(40, text.c_str());
        text.assign(100, 'x');   // the caller's memory changes before the poll
    }
    // The string has been overwritten and destroyed by now, so the list can only be right if
    // WIN_ShowProgress kept a copy.
    WIN_DisplayPoll();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], winsupport::WithLength(winsupport::L(
                             {0, 35, DL_PROGRESS, 40, 'L', 'o', 'a', 'd', 'i', 'n', 'g', '.', '.', '.', 0, DL_END})));
    // The moving indicator advances with each poll.
    WIN_ShowProgress(-1, "busy");
    // The value -1 is sent as 254 followed by a position, 20 in the first poll and 25 in the
    // second.
    WIN_DisplayPoll();
    WIN_DisplayPoll();
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent()[1], winsupport::WithLength(winsupport::L({0, 35, DL_PROGRESS, 254, 20, 0, 'b', 'u', 's', 'y', 0, DL_END})));
    EXPECT_EQ(Sent()[2][6], 25);
    // Cleared: one list with 255, then idle polls send empty lists.
    WIN_ShowProgress(0, nullptr);
    WIN_DisplayPoll();
    EXPECT_EQ(Sent()[3], winsupport::WithLength(winsupport::L({0, 35, DL_PROGRESS, 255, 0, DL_END})));
    WIN_DisplayPoll();
    // The index is 4, the place of the first opcode. An end code there means that the list is
    // empty.
    EXPECT_EQ(Sent()[4][4 - 1 + 1], DL_END);
}

TEST_F(StartupTest, InvalidateRectIsClippedToTheScreen) {
    Start(Capabilities(66, 0x01, 40, 10, 8, 16));
    WinScreenState& s = WIN_Screen();
    // Start-up leaves the shadow marked as unsent, which would hide what the call does, so it is
    // cleared to a value that invalidation does not write.
    for (ScreenCell& c : s.shadow) c = 0;
    WIN_InvalidateRect(100, 1, -5, -1);
    EXPECT_EQ(s.shadow[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.shadow[1 * 40 + 39], 0xFFFFFFFFu);
    EXPECT_EQ(s.shadow[2 * 40], 0u);
    EXPECT_EQ(s.shadow[40 * 10], 0u);   // the spare cell is never touched
}

// The headless front end's SCREEN driver answers what start-up needs.
void ScreenConfig(const char* line) {
    // The request is a length word, the code and the text. "COLUMNS=81" has ten characters and
    // gives the length 12. The buffer takes at most 64 characters of text, and its zeros end a
    // shorter line.
    std::uint8_t request[2 + 1 + 64] = {};
    const std::size_t n = std::strlen(line);
    HOST_PutU16(request, static_cast<std::uint32_t>(n + 2));
    request[2] = DRV_CONFIG;
    std::memcpy(request + 3, line, n);
    std::uint8_t reply[64] = {};
    GUI_ScreenDriver(request, reply, nullptr);
    EXPECT_EQ(HOST_GetU16(reply), 0) << line;
}

TEST_F(StartupTest, TheHeadlessScreenDriverStartsAnExtendedGuiDisplay) {
    GUI_ResetDrivers();
    HOST_SetSlot(HOST_SLOT_SCREEN, GUI_ScreenDriver);
    ScreenConfig("COLUMNS=81");
    ScreenConfig("LINES=30");
    WIN_StartDisplay();
    const WinScreenState& s = WIN_Screen();
    EXPECT_EQ(s.version, 66);
    EXPECT_EQ(s.guiMode, 2);
    // The 81 columns asked for arrive as 84, while the 30 lines stay as configured.
    EXPECT_EQ(s.columns, 84);
    EXPECT_EQ(s.lines, 30);
    EXPECT_EQ(s.cellWidth, 8);
    EXPECT_EQ(s.classWidth[0], 6);
    EXPECT_EQ(s.classHeight[0], 9);
    EXPECT_EQ(s.graphicRowOption, 8);
    EXPECT_FALSE(s.doubleByte);
    // Configured older than the GUI needs: the incompatibility screen.
    ScreenConfig("VERSION=32");
    EXPECT_THROW(WIN_StartDisplay(), ProcessExit);
    // The settings stay in the driver between calls, so VERSION=32 would otherwise be met by
    // whatever uses the driver next.
    GUI_ResetDrivers();
}

}  // namespace

namespace {

using namespace inputsupport;

TEST_F(StartupTest, AFullRedrawForgetsWhatWasSent) {
    Start(Capabilities(66, 0x01, 40, 10, 8, 16));
    WinScreenState& s = WIN_Screen();
    // Shadow, displayState and thumbProportion get values as if everything had been sent. The
    // redraw must replace each by a value that forces sending: all bits set, or -3 for the thumb.
    for (ScreenCell& c : s.shadow) c = 0x0420;
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    w->displayState = 5;
    w->thumbProportion[1] = 40;
    // The start has already sent requests, so only the growth from here on counts.
    const std::size_t lists = RequestsTo(HOST_SLOT_SCREEN).size();
    WIN_ForceFullRedraw();
    // Character mode clears the display twice, each in a list of its own.
    EXPECT_GE(RequestsTo(HOST_SLOT_SCREEN).size(), lists + 2);
    EXPECT_EQ(s.shadow[123], 0xFFFFFFFFu);
    EXPECT_EQ(w->displayState, 0xFFFFFFFFu);
    EXPECT_EQ(w->thumbProportion[1], -3);
}

}  // namespace
