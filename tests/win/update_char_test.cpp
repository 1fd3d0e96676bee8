/*
 * Checks the character-mode update from window contents down to the bytes the display receives.
 * Windows are composed into the image, the image is compared with the shadow of what was sent, and
 * the differences leave as opcode lists, which CaptureScreen stores in place of the driver.
 * CharDisplay plays such lists back, so a test can compare the picture on the display with the
 * image. The fixture sends one full screen and then empties the store; whatever a test finds there
 * is the result of its own changes. The softkey and scroll bar layouts are also tested as plain
 * calculations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/module.h"
#include "platform/clock.h"
#include "win/display/diff_line.h"
#include "win/display/graphic.h"
#include "win/display/startup.h"
#include "win/display/update_char.h"
#include "win/msgline.h"
#include "win/scrollbar_char.h"
#include "win_support.h"

namespace {

using namespace winsupport;

constexpr int kColumns = 40, kLines = 12, kCellW = 8, kCellH = 16;

// Lists the SCREEN driver receives directly: the entry sees {u16 length - 1, opcodes}.
std::vector<Bytes>& ScreenLists() {
    // One store for all tests, because the driver entry is a plain function and has no fixture to
    // write to. Lists pile up until a test or Start clears them.
    static std::vector<Bytes> lists;
    return lists;
}
void CaptureScreen(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    // The length word counts the bytes behind it. The request is copied because the caller owns
    // the buffer.
    const int n = HOST_GetU16(request);
    ScreenLists().emplace_back(request + 2, request + 2 + n);
    HOST_PutU16(reply, 0);
}
// The update lists (first opcode 15), without the bare polls.
std::vector<Bytes> Updates() {
    // The lists that continue a long update begin with DL_FIRST as well, so one large update gives
    // several entries.
    std::vector<Bytes> out;
    for (const Bytes& l : ScreenLists())
        if (!l.empty() && l[0] == DL_FIRST) out.push_back(l);
    return out;
}

// A small reader of the character-mode opcodes: paints into a picture of the display and keeps
// the rectangle and the cursor opcodes it met.
struct CharDisplay {
    // Only painted cells get an entry. The map survives from one Apply to the next, so the lists
    // of a continued update add up to one picture.
    std::map<std::pair<int, int>, std::uint32_t> cells;   // (column, line) -> attribute << 8 | char
    std::vector<int> rectangle;
    Bytes cursorOps;   // opcodes 8, 9, 10, 18 with their operands
    // True only if each opcode is known and the end code, 13 or 14, is the very last byte; bytes
    // behind it make the list wrong as well.
    bool Apply(const Bytes& l) {
        std::size_t i = 0;
        // Reading past the end gives -1 and does not advance. The loop then stops, and the list
        // fails for want of an end code.
        auto u8 = [&] { return i < l.size() ? l[i++] : -1; };
        auto u16 = [&] {
            const int lo = u8();
            return lo | (u8() << 8);
        };
        while (i < l.size()) {
            const int op = u8();
            if (op == 13 || op == 14) return i == l.size();
            if (op == 15) continue;
            if (op == 12) {
                rectangle.clear();
                for (int k = 0; k < 4; ++k) rectangle.push_back(u16());
            } else if (op == 11) {
                // Eight operand bytes that no test looks at. They must still be stepped over, or
                // the reader would take them for opcodes.
                i += 8;
            } else if (op == 5) {
                if (!Paint(l, i)) return false;
            } else if (op == 8 || op == 9 || op == 10 || op == 18) {
                // Opcode 8 has a single state byte, the others two 16-bit coordinates, low byte
                // first.
                const std::size_t n = op == 8 ? 1 : 4;
                cursorOps.push_back(static_cast<std::uint8_t>(op));
                for (std::size_t k = 0; k < n; ++k) cursorOps.push_back(static_cast<std::uint8_t>(u8()));
            } else {
                // Without knowing the opcode its operand length is unknown too, so nothing behind
                // it can be read.
                return false;
            }
        }
        return false;   // no end code
    }
    // Reads one paint run up to code 4 and leaves i behind it. Position and attribute start at 0
    // for each run, so a run has to bring its own.
    bool Paint(const Bytes& l, std::size_t& i) {
        int column = 0, line = 0;
        std::uint32_t attribute = 0;
        // Drawing moves one column to the right and does not wrap, so a new line always needs a
        // position code.
        auto draw = [&](int ch) { cells[{column++, line}] = attribute << 8 | static_cast<std::uint32_t>(ch); };
        while (i < l.size()) {
            const int code = l[i++];
            if (code == 4) return true;
            if (i >= l.size() && code <= 3) return false;
            switch (code) {
                // Code 0 quotes the next byte, which lets the characters 0 to 4 be drawn: 0, 3
                // draws character 3 instead of starting a repeat.
                case 0: draw(l[i++]); break;
                case 1:
                    // 247 introduces a full 16-bit attribute, low byte first; any other value
                    // replaces only the low byte. The bytes 1, 247, 0x34, 0x12 set 0x1234, and 1,
                    // 0x56 after them gives 0x1256.
                    if (l[i] == 247) {
                        attribute = static_cast<std::uint32_t>(l[i + 1] | l[i + 2] << 8);
                        i += 3;
                    } else {
                        attribute = (attribute & 0xFF00u) | l[i++];
                    }
                    break;
                case 2: column = l[i], line = l[i + 1], i += 2; break;
                // Count first, then the character: 3, 5, '-' draws five dashes.
                case 3: {
                    const int count = l[i], value = l[i + 1];
                    i += 2;
                    for (int k = 0; k < count; ++k) draw(value);
                    break;
                }
                default: draw(code); break;
            }
        }
        return false;
    }
    std::uint32_t At(int column, int line) const {
        const auto it = cells.find({column, line});
        // A painted cell has at most 24 bits, so all bits set cannot be mistaken for one.
        return it == cells.end() ? 0xFFFFFFFFu : it->second;
    }
};

// A character-mode display of 40 x 12 cells of 8 x 16 pixels with a relative pointer, frame
// style 1, sent once in full.
class CharUpdateTest : public ::testing::Test {
protected:
    ManualClock clock;
    std::uint32_t savedMode = 0;
    void SetUp() override {
        savedMode = WIN_InputModeWord();
        Start(0, 1);
    }
    void TearDown() override {
        // The clock is a member of the fixture and is destroyed with it, so the program must let
        // go of it here.
        PLAT_SetClock(nullptr);
        WIN_SetInputModeWord(savedMode);
        WIN_SetNothingTyped(false);
    }
    // Builds the display from nothing and sends it once. A test that needs another pointer mode,
    // frame style or size calls it again; everything set up before, windows included, is then
    // gone.
    void Start(int pointerMode, int frameStyle, int columns = kColumns, int lines = kLines) {
        FreshDisplay(false, columns, lines);
        PLAT_SetClock(&clock);
        HOST_SetSlot(HOST_SLOT_SCREEN, CaptureScreen);
        CBF_ResetInterpreter();
        WIN_ResetMessageLine();
        WIN_ResetCharUpdate();
        WIN_ResetCharScrollBars();
        WinDisplayInfo d = WIN_DisplayInfo();
        d.frameStyle = frameStyle;
        WIN_SetDisplayInfo(d);
        std::uint8_t caps[WIN_CAPABILITY_BYTES] = {};
        caps[0] = ' ';
        caps[1] = 66;
        // Columns and lines are single bytes in the answer, so neither may exceed 255.
        caps[64] = static_cast<std::uint8_t>(columns);
        caps[65] = static_cast<std::uint8_t>(lines);
        caps[66] = kCellW;
        caps[67] = kCellH;
        caps[77] = 1;   // graphic cells in their full form
        caps[86] = static_cast<std::uint8_t>(pointerMode);
        // A failed ASSERT leaves only Start, not the test that called it, so a failure here is
        // followed by others.
        ASSERT_TRUE(WIN_ApplyCapabilities(caps, WIN_CAPABILITY_BYTES));
        WIN_ResetWindowRecords();
        WIN_SetInputModeWord(0);
        WIN_SetNothingTyped(false);
        WIN_SetCursorPos(2, lines - 3);
        // The full screen and the cursor go out now. The store is cleared after that, not before,
        // so that these lists do not count as a test's own.
        Refresh();
        ScreenLists().clear();
    }
    void Refresh() { WIN_RefreshScreen(); }
    ScreenCell Image(int column, int line) {
        // The line length is the current screen's, not kColumns, since one test runs with 200
        // columns. The coordinates are not checked.
        return WIN_Screen().image[static_cast<std::size_t>(line * WIN_Screen().columns + column)];
    }
    void SetImage(int column, int line, ScreenCell cell) {
        // Writes past the windows straight into the image. The tests that do so then call the
        // update or the line comparison directly, without composing windows first.
        WIN_Screen().image[static_cast<std::size_t>(line * WIN_Screen().columns + column)] = cell;
    }
    // A window whose body is placed at (10, 2), 12 x 6 cells with one header line.
    WindowRecord* MakeWindow(const char* title) {
        WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        // More content than the body can show in both directions, so that both scroll bars have a
        // thumb.
        w->contentWidth = 100;
        w->contentHeight = 50;
        w->title = title;
        WIN_ShowNewWindow();
        w->geometry.column = 10;
        w->geometry.line = 2;
        w->geometry.width = 12;
        w->geometry.height = 6;
        w->geometry.headerLines = 1;
        return w;
    }
    void Print(WindowRecord* w, int column, int line, const char* text) {
        // The current window comes first, because the area, attribute, position and text that
        // follow are meant for it.
        WIN_SetCurrentWindow(w);
        WIN_SelectOutputArea(3);
        WIN_SetAttribute(0x0500);
        WIN_SetPosition(column, line);
        WIN_PutString(text);
        w->changeFlags |= WIN_CH_STATE1;
    }
};

TEST_F(CharUpdateTest, ComposedWindowLandsInTheImageAndOnTheDisplay) {
    WindowRecord* w = MakeWindow("dump");
    Print(w, 0, 0, "hello");
    Print(w, 2, 2, "xy");
    Refresh();
    // body: header line at line 2, the first scrolled line below it
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Image(10 + i, 3), 0x0500u | static_cast<std::uint8_t>("hello"[i]));
    EXPECT_EQ(Image(12, 5), 0x0500u | 'x');
    // frame one cell around the body, with the title on its top line
    const std::uint32_t base = WIN_FrameAttribute(w);
    const WinFrameGlyphs& g = WIN_FrameGlyphs(0);
    EXPECT_EQ(Image(9, 1), base + g.topLeft);
    EXPECT_EQ(Image(22, 1), base + g.topRight);
    EXPECT_EQ(Image(9, 8), base + g.bottomLeft);
    EXPECT_EQ(Image(9, 5), base + g.vertical);
    // The title takes 6 cells: the left mark at 10, "dump" at 11 to 14, the right mark at 15.
    EXPECT_EQ(Image(10, 1), base + g.titleLeft);
    EXPECT_EQ(Image(11, 1), base + 'd');
    EXPECT_EQ(Image(15, 1), base + g.titleRight);
    // both scroll bars carry a thumb at the start of their tracks, behind the step arrow
    ASSERT_EQ(WIN_CharScrollBar(w, 0).start, 11);
    ASSERT_EQ(WIN_CharScrollBar(w, 1).start, 3);
    EXPECT_EQ(Image(11, 8), base + g.thumb);
    EXPECT_EQ(Image(10, 8), base + g.back);
    EXPECT_EQ(Image(22, 3), base + g.thumb);
    EXPECT_EQ(Image(22, 2), base + g.up);
    // what the display received draws the same cells
    const std::vector<Bytes> lists = Updates();
    ASSERT_EQ(lists.size(), 1u);
    CharDisplay display;
    ASSERT_TRUE(display.Apply(lists[0]));
    for (int line = 1; line <= 8; ++line)
        for (int column = 9; column <= 22; ++column)
            EXPECT_EQ(display.At(column, line), Image(column, line) & 0xFFFFFF) << column << "," << line;
    EXPECT_EQ(display.At(0, 0), 0xFFFFFFFFu);   // the state line had been sent before
}

TEST_F(CharUpdateTest, WindowsOverlapInListOrder) {
    WindowRecord* back = MakeWindow("back");
    Print(back, 0, 0, "BBBBBBBBBBBB");
    WindowRecord* front = MakeWindow("front");
    // Moved by four columns, so columns 10 to 12 show only the back window and the bodies share 14
    // to 21.
    front->geometry.column = 14;
    Print(front, 0, 0, "FFFF");
    ASSERT_EQ(WIN_WindowAt(0), front);
    Refresh();
    EXPECT_EQ(Image(11, 3) & 0xFF, 'B');
    EXPECT_EQ(Image(14, 3) & 0xFF, 'F');
    // Only the back window changes: the front one still covers it.
    Print(back, 0, 0, "bbbbbbbbbbbb");
    Refresh();
    EXPECT_EQ(Image(11, 3) & 0xFF, 'b');
    EXPECT_EQ(Image(14, 3) & 0xFF, 'F');
}

TEST_F(CharUpdateTest, UnchangedScreenSendsOnlyWhatTheCursorNeeds) {
    Refresh();
    EXPECT_TRUE(Updates().empty());   // nothing changed, the cursor stayed

    // A refresh and the input mode alone send the moved cursor the same way, once.
    void (*const senders[])() = {WIN_RefreshScreen, WIN_SendInputMode};
    // Column 5 is sent by the refresh and column 6 by the input mode. Each expects opcode 9 with
    // the cell's corner in pixels: for column 5 that is x = 40 and y = 9 * 16 = 144.
    for (int column = 5; column < 7; ++column) {
        void (*const send)() = senders[column - 5];
        WIN_SetCursorPos(column, kLines - 3);
        ScreenLists().clear();
        send();
        const int x = column * kCellW, y = (kLines - 3) * kCellH;
        ASSERT_EQ(Updates().size(), 1u);
        EXPECT_EQ(Updates()[0], L({15, 9, x & 0xFF, x >> 8, y & 0xFF, y >> 8, 8, 0, 13}));
        ScreenLists().clear();
        // Whichever of the two sent the cursor must also have noted its new position, or this
        // refresh would send it again.
        Refresh();
        EXPECT_TRUE(Updates().empty());
    }
}

TEST_F(CharUpdateTest, RelativePointerFollowsWithMovesWhileNothingWasTyped) {
    WIN_SetNothingTyped(true);
    WIN_SetCursorPos(4, kLines - 3);
    Refresh();
    ASSERT_EQ(Updates().size(), 1u);
    // Opcode 10 carries a distance, not a position: from column 2, where Start left the cursor, to
    // column 4 is 16 pixels.
    EXPECT_EQ(Updates()[0], L({15, 10, 2 * kCellW, 0, 0, 0, 8, 0, 13}));
}

TEST_F(CharUpdateTest, RectangleCoversExactlyTheChangedLines) {
    SetImage(3, 4, 0x0700 | 'a');
    SetImage(30, 6, 0x0700 | 'b');
    WIN_UpdateCharScreen();
    ASSERT_EQ(Updates().size(), 1u);
    CharDisplay display;
    ASSERT_TRUE(display.Apply(Updates()[0]));
    EXPECT_EQ(display.rectangle, (std::vector<int>{kColumns * kCellW - 1, 7 * kCellH - 1, 0, 4 * kCellH}));
    EXPECT_EQ(display.At(3, 4), 0x0700u | 'a');
    EXPECT_EQ(display.At(30, 6), 0x0700u | 'b');
    // the cursor state follows every screen change
    EXPECT_EQ(display.cursorOps, L({8, 0}));
}

TEST_F(CharUpdateTest, ScreenDiffBridgesShortGapsOfTheSameAttribute) {
    // X stands at (2, 1) and Y at the second position. A position code takes three bytes, so
    // sending up to two unchanged cells again is shorter than jumping over them. With Y at column
    // 5 the cells 3 and 4 are repeated; at column 6 the jump 2, 6, 1 is used.
    struct Case {
        const char* name;
        int secondColumn, secondLine;
        ScreenCell gapCell;   // what the gap cells hold (unchanged)
        Bytes expected;
    };
    const ScreenCell kA = 0x0300;
    const Case cases[] = {
        {"two unchanged cells bridged", 5, 1, kA | 'g', L({2, 2, 1, 1, 3, 'X', 'g', 'g', 'Y'})},
        {"one unchanged cell bridged", 4, 1, kA | 'g', L({2, 2, 1, 1, 3, 'X', 'g', 'Y'})},
        {"three unchanged cells: position code", 6, 1, kA | 'g', L({2, 2, 1, 1, 3, 'X', 2, 6, 1, 'Y'})},
        {"other attribute in the gap", 5, 1, 0x0400 | 'g', L({2, 2, 1, 1, 3, 'X', 2, 5, 1, 'Y'})},
        {"next line", 3, 2, kA | 'g', L({2, 2, 1, 1, 3, 'X', 2, 3, 2, 'Y'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinScreenState& s = WIN_Screen();
        for (int col = 0; col < kColumns; ++col) {
            SetImage(col, 1, c.gapCell);
            SetImage(col, 2, c.gapCell);
        }
        // Image and shadow are made equal first, so that X and Y are the only differences.
        std::copy(s.image.begin(), s.image.end(), s.shadow.begin());
        SetImage(2, 1, kA | 'X');
        SetImage(c.secondColumn, c.secondLine, kA | 'Y');
        WIN_BeginDisplayList();
        // The list may already hold bytes from its beginning, so the comparison starts from here.
        const std::size_t start = WIN_ListLength();
        // Forgets the last position and attribute, which makes each case begin with both codes
        // whatever the case before it sent.
        WIN_ResetUpdateState();
        WIN_DiffScreenLine(1, 0, kColumns - 1);
        WIN_DiffScreenLine(2, 0, kColumns - 1);
        // Characters are held back while a repeat may still grow. Without the flush the last ones
        // would be missing from the list.
        WIN_FlushRunLength();
        const Bytes got(WIN_ListStart() + start, WIN_ListStart() + WIN_ListLength());
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(s.shadow[static_cast<std::size_t>(kColumns + 2)], kA | 'X');   // the shadow took it
    }
}

TEST_F(CharUpdateTest, BottomLinesCarryTheirAttributesAndSoftkeyTags) {
    CBF_SetCommandLine("data", 4);
    WIN_ShowMessageText("ok");
    ModuleDescriptor device{};
    device.formatStateLine = [](char* buffer, int size) { std::snprintf(buffer, static_cast<std::size_t>(size), "run"); };
    ModuleDescriptor* saved = HOST_CurrentDevice();
    HOST_SetCurrentDevice(&device);
    WIN_DrawBottomLines();
    // The descriptor is a local variable and must not stay the current device after the test.
    HOST_SetCurrentDevice(saved);
    EXPECT_EQ(Image(0, WIN_StateLineRow()), 0xD000u | 'r');
    const std::string prompt = CBF_PromptBuffer();
    const int row = WIN_CommandLineRow();
    ASSERT_FALSE(prompt.empty());
    EXPECT_EQ(Image(0, row), 0xA800u | static_cast<std::uint8_t>(prompt[0]));
    const int p = static_cast<int>(prompt.size());
    // The typed text starts right behind the prompt, whatever its length, in an attribute of its
    // own.
    EXPECT_EQ(Image(p, row), 0xA400u | 'd');
    EXPECT_EQ(Image(p + 4, row), 0xA400u | ' ');
    EXPECT_EQ(Image(kColumns - 1, row), 0xA400u | ' ');
    EXPECT_EQ(Image(0, WIN_MessageLineRow()), 0x8000u | 'o');
    EXPECT_EQ(Image(5, WIN_MessageLineRow()), 0x8000u | ' ');
    EXPECT_EQ(Image(kColumns - 1, WIN_StateLineRow()), 0xD000u | ' ');

    // 40 columns: four softkeys of 10 cells, the last one's right edge at the end of the line
    const WinSoftkeyLayout layout = WIN_SoftkeyFields(kColumns);
    ASSERT_EQ(layout.count, 4);
    const int keys = WIN_SoftkeyRow();
    for (int i = 0; i < 3; ++i) {
        const ScreenCell cell = Image(layout.column[i], keys);
        // The cell itself names its softkey: tag 1, and the softkey's number in bits 16 to 23.
        EXPECT_EQ(WIN_CellTag(cell), 1) << i;
        EXPECT_EQ((cell >> 16) & 0xFF, static_cast<unsigned>(i));
        EXPECT_EQ(WIN_CellAttribute(cell), 0x01);
        // Each field is ten cells wide and its tenth cell is the separator, at columns 9, 19 and
        // 29.
        EXPECT_EQ(Image(layout.column[i] + 9, keys), 0x6000u + static_cast<unsigned>(WIN_Screen().softkeySeparator));
    }
    // the last softkey steps back to an earlier argument, and there is none: disabled, untagged
    const ScreenCell previous = Image(layout.column[3], keys);
    // The whole cell is compared, so this also shows that no tag or number is set above the
    // attribute.
    EXPECT_EQ(previous, 0x0200u | 'p');
    EXPECT_EQ(Image(kColumns - 1, keys), 0x6000u + static_cast<unsigned>(WIN_Screen().softkeyRight));
}

TEST(CharSoftkeyLayout, LeftoverCellsGiveTheEdges) {
    struct Case {
        int columns, count, first;
        bool left, right;
    } const cases[] = {{80, 8, 0, false, true}, {85, 8, 1, true, true}, {49, 4, 1, true, true}, {40, 4, 0, false, true}};
    for (const Case& c : cases) {
        // The layout is calculated from the column count with the screen state reset. 85 columns
        // hold eight fields of ten with five cells left over, so the first field moves to column 1
        // and both edges appear; 80 leave nothing over and have only the right edge.
        WIN_ResetScreenState();
        const WinSoftkeyLayout l = WIN_SoftkeyFields(c.columns);
        EXPECT_EQ(l.count, c.count) << c.columns;
        EXPECT_EQ(l.column[0], c.first) << c.columns;
        EXPECT_EQ(l.column[l.count - 1], c.first + 10 * (c.count - 1)) << c.columns;
        EXPECT_EQ(l.leftEdge, c.left) << c.columns;
        EXPECT_EQ(l.rightEdge, c.right) << c.columns;
    }
}

TEST_F(CharUpdateTest, FramelessWindowHasNoScrollBarsAndNoFrame) {
    Start(0, 0);
    WindowRecord* w = MakeWindow("plain");
    Print(w, 0, 0, "abc");
    Refresh();
    // A range of -1 means that there is no bar, although the content is larger than the body.
    EXPECT_EQ(WIN_CharScrollBar(w, 0).range, -1);
    EXPECT_EQ(WIN_CharScrollBar(w, 1).range, -1);
    EXPECT_EQ(Image(9, 1), 0x0420u);    // around the body the cleared screen stays
    EXPECT_EQ(Image(22, 5), 0x0420u);
    EXPECT_EQ(Image(10, 3), 0x0500u | 'a');
}

TEST_F(CharUpdateTest, FrameAttributeFollowsTheWindowState) {
    WindowRecord* w = MakeWindow("a");
    // The states are piled up in rising priority: activity 2 wins over the active window's
    // attribute, and freeze wins over both, since nothing is taken back in between.
    WIN_SetActiveWindow(nullptr);
    EXPECT_EQ(WIN_FrameAttribute(w), 0xC200u);
    WIN_SetActiveWindow(w);
    EXPECT_EQ(WIN_FrameAttribute(w), 0xC000u);
    w->activity = 2;
    EXPECT_EQ(WIN_FrameAttribute(w), 0xC300u);
    w->freeze = 1;
    EXPECT_EQ(WIN_FrameAttribute(w), 0xC100u);
}

TEST_F(CharUpdateTest, AbsolutePointerGetsThePlacedCursorCentre) {
    Start(1, 1);
    WIN_SetInputModeWord(0x4003);
    WIN_PlaceCursor(3, 2);
    Refresh();
    ASSERT_EQ(Updates().size(), 1u);
    const int x = 3 * kCellW, y = 2 * kCellH, cx = x + kCellW / 2, cy = y + kCellH / 2;
    // The cursor is given twice: opcode 9 with the cell's corner (24, 32) and opcode 18 with its
    // centre (28, 40). The state byte between them is 3, the low part of 0x4003.
    EXPECT_EQ(Updates()[0], L({15, 9, x, 0, y, 0, 8, 3, 18, cx, 0, cy, 0, 13}));
}

TEST_F(CharUpdateTest, DamageReportedByTheDisplayIsSentAgain) {
    // A non-polled display's reply marks the whole screen damaged; the next refresh repaints it.
    HOST_SetSlot(HOST_SLOT_SCREEN, [](std::uint8_t*, std::uint8_t* reply, std::uint32_t*) {
        HOST_PutU16(reply, 4);
        reply[2] = 2;
    });
    WIN_SendEmptyDisplayList();
    // Capturing resumes only after the damage reply has been taken, so that the repaint is
    // recorded.
    HOST_SetSlot(HOST_SLOT_SCREEN, CaptureScreen);
    Refresh();
    ASSERT_EQ(Updates().size(), 1u);
    CharDisplay display;
    ASSERT_TRUE(display.Apply(Updates()[0]));
    // The two opposite corners stand for the whole screen. The mask drops the top byte, which the
    // lists do not carry.
    EXPECT_EQ(display.At(0, 0), Image(0, 0) & 0xFFFFFF);
    EXPECT_EQ(display.At(kColumns - 1, kLines - 1), Image(kColumns - 1, kLines - 1) & 0xFFFFFF);
}

TEST_F(CharUpdateTest, LargeUpdatesContinueInFurtherLists) {
    Start(0, 1, 200, 60);
    // every cell its own attribute change: far more than one list holds
    for (int line = 0; line < 60; ++line)
        for (int column = 0; column < 200; ++column)
            SetImage(column, line, static_cast<ScreenCell>(((column + line) % 2 ? 0x0700 : 0x0600) | 'a'));
    WIN_UpdateCharScreen();
    const std::vector<Bytes> lists = Updates();
    ASSERT_GE(lists.size(), 3u);
    CharDisplay display;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_LE(lists[i].size() + 3, WIN_BLOCK_SIZE);
        // Each list but the last ends with the code that announces another one.
        EXPECT_EQ(lists[i].back(), i + 1 < lists.size() ? DL_CONTINUED : DL_END);
        EXPECT_TRUE(display.Apply(lists[i])) << i;
        if (i == 0) {   // the first list claims the whole screen
            EXPECT_EQ(display.rectangle, (std::vector<int>{200 * kCellW - 1, 60 * kCellH - 1, 0, 0}));
        }
    }
    // ASSERT stops at the first wrong cell instead of reporting thousands.
    for (int line = 0; line < 60; ++line)
        for (int column = 0; column < 200; ++column)
            ASSERT_EQ(display.At(column, line), Image(column, line) & 0xFFFFFF) << column << "," << line;
}

// Thumb cells of character-mode scroll bars, frame origin 9 (a body at column 10).
TEST(CharScrollBar, ThumbCellsByStyle) {
    // Range 0 means a bar with a thumb, -1 none and -2 that all content is visible. In style 1 an
    // extent of 20 gives thumb cells 11 to 23, 12 steps: position 40 of the 80 that can be
    // scrolled gives 11 + 40 * 12 / 80 = 17. The ends are exact: position 1 already moves to 12
    // even in a million lines, and the vertical bar reaches its last cell at position 90 but not
    // at 80.
    struct Case {
        const char* name;
        int style, direction, extent;
        std::int32_t total, position, visible;
        int range, start, end, scale;
    } const cases[] = {
        {"style 1 at the start", 1, 0, 20, 100, 0, 20, 0, 11, 11, 1},
        {"style 1 scrolled by one", 1, 0, 20, 100, 1, 20, 0, 12, 12, 1},
        {"style 1 in the middle", 1, 0, 20, 100, 40, 20, 0, 17, 17, 1},
        {"style 1 at the end", 1, 0, 20, 100, 80, 20, 0, 23, 23, 1},
        {"style 1 coarse steps", 1, 0, 20, 10000, 5000, 20, 0, 17, 17, 2},
        {"style 1 short distance", 1, 0, 20, 30, 5, 20, 0, 17, 17, 0},
        {"style 1 one line in a million", 1, 0, 20, 1000000, 1, 20, 0, 12, 12, 2},
        {"style 1 all visible", 1, 0, 20, 10, 0, 20, -2, -1, -1, 0},
        {"style 1 too narrow", 1, 0, 6, 100, 0, 6, -1, -1, -1, 0},
        {"style 1 vertical before the end", 1, 1, 10, 100, 80, 10, 0, 9 + 2 + 4, 9 + 2 + 4, 1},
        {"style 1 vertical at the end", 1, 1, 10, 100, 90, 10, 0, 9 + 2 + 5, 9 + 2 + 5, 1},
        {"style 2 span", 2, 0, 20, 100, 40, 20, 0, 18, 20, 1},
        {"style 2 span widened to a cell", 2, 0, 20, 1000, 0, 1, 0, 12, 12, 1},
        {"proportional", 4, 0, 20, 100, 40, 20, 0, 18, 21, 1},
        {"proportional at the end", 4, 0, 20, 100, 80, 20, 0, 26, 29, 1},
        {"no content", 4, 0, 20, 0, 0, 20, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        const WinCharScrollBar b =
            WIN_ComputeCharScrollBar(c.style, c.direction, c.extent, 9, c.total, c.position, c.visible);
        EXPECT_EQ(b.range, c.range) << c.name;
        EXPECT_EQ(b.start, c.start) << c.name;
        EXPECT_EQ(b.end, c.end) << c.name;
        // The scale is compared only where a thumb exists.
        if (c.range == 0) {
            EXPECT_EQ(b.scaleMode, c.scale) << c.name;
        }
    }
}

TEST(CharScrollBar, DragFactorScalesAThumbMoveBackToContent) {
    // 100 lines shown 20 at a time on a 12-cell track: one cell is about 6.7 lines (x 256)
    const WinCharScrollBar b = WIN_ComputeCharScrollBar(1, 0, 20, 9, 100, 0, 20);
    // With whole-number division 80 * 256 / 12 is 1706, and the rounding term 10 does not change
    // the result: 1706 / 256 is about 6.7 lines per cell.
    EXPECT_EQ(b.dragFactor, (10 + 20 * (80 * 256 / 12)) / 20);
    const WinCharScrollBar s = WIN_ComputeCharScrollBar(1, 0, 20, 9, 30, 0, 20);
    // Only 10 lines can be scrolled on 12 cells, so the factor is turned over to cells per line:
    // 12 * 256 / 10 = 307, about 1.2 x 256.
    EXPECT_EQ(s.dragFactor, 20 * (12 * 256 / 10) / 20);
}

}  // namespace

namespace {

TEST_F(CharUpdateTest, GraphicCellsGoThroughTheProceduresOfTheirWindow) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_GRAPHIC12, 0, 1, 0, 0, 0);
    w->contentWidth = 6;
    w->contentHeight = 2;
    WIN_InstallGraphicProcs12(w);
    WIN_ShowNewWindow();
    w->geometry = WindowGeometry{10, 3, 6, 3, 0, 1};
    // Twelve data bytes per cell, so the two cells written below need 24.
    ASSERT_GE(w->graphicBuffer.size(), 24u);
    for (int c = 0; c < 2; ++c) {
        // The cell holds the window's slot in its low byte and not a character; that is how the
        // update finds the window whose procedures supply the data.
        w->bodyOrigin[c] = 0xF000u | static_cast<ScreenCell>(w->slotId);
        w->graphicBuffer[static_cast<std::size_t>(c) * 12] = 0x11;
    }
    w->changeFlags |= WIN_CH_STATE1;
    Refresh();
    const std::vector<Bytes> first = Updates();
    ASSERT_EQ(first.size(), 1u);
    const Bytes& l = first[0];
    // behind the frame's left column: the graphic attribute and both cells' data (header 9, g0)
    const Bytes start = L({1, 0xF0, 9, 0x11, 9, 0x11});
    // The frame is drawn in the same list, so the bytes are searched for and not compared from the
    // start. Header 9 is 8 | 1, where bit 0 announces g0.
    const auto at = std::search(l.begin(), l.end(), start.begin(), start.end());
    EXPECT_NE(at, l.end());

    // Only the data of the second cell change (the cells say so in bit 7): only it is sent.
    ScreenLists().clear();
    w->graphicBuffer[12 + 1] = 0x05;
    // The comparison looks at cells, not at graphic data, so changed data alone would go
    // unnoticed. Both cells are flipped, yet the first is not sent because its data are the same
    // as before.
    for (int c = 0; c < 2; ++c) w->bodyOrigin[c] ^= 0x80;
    w->changeFlags |= WIN_CH_STATE1;
    Refresh();
    const std::vector<Bytes> second = Updates();
    ASSERT_EQ(second.size(), 1u);
    // rectangle of line 4; the run's position code, the changed cell's own, its data (g0, g1)
    EXPECT_EQ(second[0], L({15, 12, 63, 1, 79, 0, 0, 0, 64, 0, 5, 2, 10, 4, 2, 11, 4, 1, 0xF0, 8 | 1 | 2, 0x11, 0x05,
                            4, 8, 0, 13}));
}

}  // namespace
