// The graph window of Data.DRAW on the scripted controller: the value scales, the pixels each draw
// mode plots (in the window's planes and in the headless screen model), the zooms, scrolling, the
// cursor with its tracked address, the status text and failed reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../win/win_support.h"
#include "core/floatformat.h"
#include "debug/address.h"
#include "debug/debug_fixture.h"
#include "front/headless/screen_model.h"
#include "platform/clock.h"
#include "views/data/draw.h"
#include "views/data_search.h"
#include "views/dump.h"
#include "views/graph/graph.h"
#include "views/graph/value_axis.h"
#include "win/display/startup.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/menu.h"
#include "win/output.h"
#include "win/plot.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/mouse_event.h"
#include "win/winmgr.h"

namespace {

// A chart of 32 x 16 cells: 256 x 256 pixels.
constexpr int kChartColumns = 32, kChartRows = 16;

class GraphWindowTest : public DebugFixture {
protected:
    int reads = 0;

    void SetUp() override {
        DebugFixture::SetUp();
        winsupport::FreshDisplay(true, 132, 40);
        WIN_Screen().graphicCellOption = 1;
        GUI_ModelReset();
        DATA_ResetGraphsForTests();
        Up();
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] == 10) ++reads;
        };
    }
    void TearDown() override {
        winsupport::FreshDisplay();
        DebugFixture::TearDown();
    }
    void Poke(std::uint32_t address, const std::vector<int>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) emu.memory[address + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(bytes[i]);
    }
    WindowRecord* Open(const std::string& args, int columns = kChartColumns, int rows = kChartRows) {
        WIN_NextWindowPos().width = columns + 8;
        WIN_NextWindowPos().height = rows + 2;
        EXPECT_EQ(DebugCommand("Data.DRAW " + args), "") << args;
        WindowRecord* w = WIN_WindowAt(0);
        EXPECT_NE(w, nullptr);
        if (w) {
            EXPECT_EQ(DATA_GraphColumns(w), columns);
        }
        Pass(w);
        return w;
    }
    static GraphWindow& G(WindowRecord* w) { return *DATA_GraphOf(w); }
    static void Pass(WindowRecord* w) {
        w->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
        WIN_UpdateGuiScreen();
        for (const winsupport::Bytes& l : winsupport::Sent()) EXPECT_TRUE(GUI_ModelApplyList(l.data(), l.size()));
        winsupport::Sent().clear();
    }
    // The pixels of a chart row, '#' set, '.' clear, from the window's plane and from the model.
    static std::string Row(const WindowRecord* w, int y, int from, int to, int plane = 0) {
        std::string s;
        for (int x = from; x <= to; ++x) s += WIN_PixelSet(w, x, y, plane * 16) ? '#' : '.';
        return s;
    }
    static std::string ModelRow(const WindowRecord* w, int y, int from, int to) {
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        std::string s;
        for (int x = from; m && x <= to; ++x) s += m->Pixel(x + 8 * 8, y + 2 * 16) > 0 ? '#' : '.';
        return s;
    }
    static std::string Column(const WindowRecord* w, int x, int from, int to) {
        std::string s;
        for (int y = from; y <= to; ++y) s += WIN_PixelSet(w, x, y, 0) ? '#' : '.';
        return s;
    }
    // Runs a local-menu entry as the popup does: with the window current.
    static void Menu(WindowRecord* w, int (*entry)(CommandValue)) {
        WIN_SetCurrentWindow(w);
        entry(0);
    }
    static void Click(WindowRecord* w, int x, int y) {
        WIN_HandleMouseEvent(w->slotId, 2, (8 * 8 + x) * w->cellWidth / w->halfCellWidth, (2 * 16 + y) * w->cellHeight / w->halfCellHeight);
        WIN_HandleMouseEvent(w->slotId, 3, (8 * 8 + x) * w->cellWidth / w->halfCellWidth, (2 * 16 + y) * w->cellHeight / w->halfCellHeight);
    }
    static std::string Status(WindowRecord* w) {
        char text[512] = {};
        WIN_OutputToText(text, 511);
        DATA_DrawStatus(w);
        std::string s(text);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(GraphWindowTest, TheValueScaleFollowsTheFormatTheRangeAndLog) {
    struct Case {
        const char* args;
        int exponent, zoom;
    };
    const Case cases[] = {
        // 256 bytes without a range: 0..255 over 256 rows, one element per pixel.
        {"%Byte 0x1000--0x10FF", 0, 128},
        // 2^10 >= 1000 > 2^9.
        {"%Byte 0x1000--0x10FF 1000.0", 10, 128},
        {"%Decimal %Word 0x1000--0x11FF", 8, 128},
        {"%Byte 0x1000--0x1001 /LOG", -4, 32},
        // 4096 elements over 256 pixels: 16 elements per pixel.
        {"%Byte 0x1000--0x1FFF", 0, 192},
    };
    for (const Case& c : cases) {
        WindowRecord* w = Open(c.args);
        EXPECT_EQ(G(w).exponent, c.exponent) << c.args;
        EXPECT_EQ(G(w).zoom, c.zoom) << c.args;
        EXPECT_TRUE(FLOAT_IsZero(G(w).offset)) << c.args;
        WIN_DestroyWindow(w);
    }
    WindowRecord* w = Open("%Byte 0x1000--0x10FF 1000.0 24.0");
    EXPECT_EQ(FLOAT_ToInt(G(w).offset), 24);
    // The element ruler at one element a pixel: a mark every 10 elements, a label every 100,
    // centred over its mark; the first label would start left of the window.
    std::string labels, marks;
    for (int c = 0; c < kChartColumns; ++c) {
        labels += static_cast<char>(WIN_CellChar(w->bodyOrigin[c - 2 * w->bufferColumns]));
        marks += (w->bodyOrigin[c - w->bufferColumns] & 0xFFE0) == 0xCA40 ? 'L' : (w->bodyOrigin[c - w->bufferColumns] & 0xFFE0) == 0xCA60 ? 'm' : ' ';
    }
    EXPECT_EQ(labels, "<          100.         200.    ");
    EXPECT_EQ(marks, "Lmmm mmmm mmLm mmmm mmmm Lmmm mm");
}

TEST_F(GraphWindowTest, EachModePlotsItsPixels) {
    // Two elements 64 pixels apart (zoom code 32): 16 and 48 over the bottom row.
    Poke(0x1000, {16, 48});
    const int r0 = 255 - 16, r1 = 255 - 48;
    WindowRecord* w = Open("%Byte 0x1000--0x1001 /Steps");
    ASSERT_EQ(G(w).zoom, 32);
    // Steps: an L, along the first value to the second element, then up to its value.
    EXPECT_EQ(Row(w, r0, 0, 64), std::string(65, '#'));
    EXPECT_EQ(Column(w, 64, r1, r0), std::string(r0 - r1 + 1, '#'));
    EXPECT_EQ(Row(w, r1, 0, 63), std::string(64, '.'));
    EXPECT_EQ(ModelRow(w, r0, 0, 64), std::string(65, '#'));
    // Drawn cells are graphic cells of the window's kind, changed at every pass.
    const ScreenCell cell = w->bodyOrigin[0];
    EXPECT_TRUE(WIN_IsGraphicCell(cell));
    EXPECT_EQ(cell & 0xFF7F, 0xF800u + static_cast<ScreenCell>(w->slotId));
    Pass(w);
    EXPECT_EQ((w->bodyOrigin[0] ^ cell) & 0xFFFF, 0x80u);
    WIN_DestroyWindow(w);

    w = Open("%Byte 0x1000--0x1001 /Vector");
    EXPECT_TRUE(WIN_PixelSet(w, 32, (r0 + r1) / 2, 0));
    EXPECT_TRUE(WIN_PixelSet(w, 64, r1, 0));
    // Two pixels a row at a slope of one half.
    EXPECT_EQ(Row(w, r0, 0, 64), "##" + std::string(63, '.'));
    WIN_DestroyWindow(w);

    w = Open("%Byte 0x1000--0x1001 /Points");
    EXPECT_EQ(Row(w, r0, 0, 64), "#" + std::string(64, '.'));
    EXPECT_EQ(Row(w, r1, 0, 64), std::string(64, '.') + "#");
    WIN_DestroyWindow(w);

    // Impulses from the zero row; an element left of the chart draws nothing.
    w = Open("%Byte 0x1000--0x1001 /Impulses");
    EXPECT_EQ(Column(w, 0, r0, 255), std::string(255 - r0 + 1, '#'));
    EXPECT_EQ(Column(w, 64, r1, 255), std::string(255 - r1 + 1, '#'));
    EXPECT_EQ(Column(w, 32, 0, 255), std::string(256, '.'));
    G(w).xPosition = 128;   // element 0 half an element left: at column -32
    DATA_DrawRequestFull(w, G(w));
    Pass(w);
    EXPECT_EQ(Column(w, 0, 0, 255), std::string(256, '.'));
    EXPECT_EQ(Column(w, 32, r1, 255), std::string(255 - r1 + 1, '#'));
}

TEST_F(GraphWindowTest, ElementValuesSignAndLog) {
    // Signed 0xFFFF is -1: nine rows over the bottom at offset -10, range 1.
    Poke(0x1000, {0xFF, 0xFF});
    WindowRecord* w = Open("%Decimal %Word 0x1000--0x1001 1.0 -10.0 /Points");
    EXPECT_TRUE(WIN_PixelSet(w, 0, 255 - 9, 0));
    EXPECT_EQ(FLOAT_ToInt(G(w).minimum), -1);
    WIN_DestroyWindow(w);
    // Unsigned it is 65535, far over the chart.
    w = Open("%DecimalU %Word 0x1000--0x1001 1.0 -10.0 /Points");
    EXPECT_EQ(Column(w, 0, 0, 255), std::string(256, '.'));
    EXPECT_EQ(FLOAT_ToInt(G(w).maximum), 65535);
    WIN_DestroyWindow(w);
    // log10(100) = 2, 16 rows a unit.
    Poke(0x1000, {100, 100});
    w = Open("%Byte 0x1000--0x1001 /LOG /Points");
    EXPECT_TRUE(WIN_PixelSet(w, 0, 255 - 32, 0));
    EXPECT_EQ(Column(w, 0, 0, 255).find('#'), static_cast<std::size_t>(255 - 32));
}

// Var.DRAW's float channels: the target's IEEE bytes, most significant first, as values.
TEST_F(GraphWindowTest, FloatChannelsReadTheTargetFormat) {
    Poke(0x1000, {0x3F, 0xC0, 0, 0, 0xC0, 0, 0, 0});   // 1.5, -2.0
    DrawParameters p;
    p.count = 1;
    p.ranges[0] = {AddressValue{0x1000, ACCESS_D}, 0x1004};
    p.elementSize = p.step = 4;
    p.format = DRAW_FORMAT_FLOAT | FLOATFMT_IEEE;
    p.scale = FLOAT_ONE;
    p.offset = FLOAT_FromInt(-10);
    p.scaleGiven = p.offsetGiven = p.variable = true;
    p.style = DRAW_POINTS;
    WIN_NextWindowPos().width = kChartColumns + 8;
    WIN_NextWindowPos().height = kChartRows + 2;
    DATA_OpenDrawWindow(p);
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(DATA_GraphOf(w), nullptr);
    EXPECT_EQ(G(w).bits, 0);
    Pass(w);
    EXPECT_TRUE(WIN_PixelSet(w, 0, 255 - 11, 0));
    ASSERT_EQ(G(w).zoom, 32);   // two elements, 64 pixels apart
    EXPECT_TRUE(WIN_PixelSet(w, 64, 255 - 8, 0));
    EXPECT_EQ(FLOAT_ToInt(G(w).minimum), -2);
}

TEST_F(GraphWindowTest, ChannelsDrawIntoTheirPlanes) {
    Poke(0x1000, {10, 10});
    Poke(0x2000, {20, 20});
    Poke(0x3000, {30, 30});
    WindowRecord* w = Open("%Byte 0x1000--0x1001 0x2000--0x2001 0x3000--0x3001 /Points");
    EXPECT_EQ(w->graphicCellSize, 60);
    EXPECT_EQ(w->bodyOrigin[0] & 0xFF00, 0xFC00u);
    for (int c = 0; c < 3; ++c) {
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(WIN_PixelSet(w, 0, 255 - 10 * (other + 1), c * 16), c == other) << c << " " << other;
    }
    const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Pixel(64, 32 + 255 - 20), 2);
    EXPECT_EQ(m->Pixel(64, 32 + 255 - 30), 4);
}

TEST_F(GraphWindowTest, ScrollingShiftsTheDrawnColumnsAndReadsOnlyTheNewOnes) {
    std::vector<int> ramp(4096);
    for (int i = 0; i < 4096; ++i) ramp[static_cast<std::size_t>(i)] = i & 0xFF;
    Poke(0x1000, ramp);
    WindowRecord* w = Open("%Byte 0x1000--0x1FFF /Points");
    Menu(w, DATA_DrawZoomInX);
    Menu(w, DATA_DrawZoomInX);
    Menu(w, DATA_DrawZoomInX);
    Menu(w, DATA_DrawZoomInX);
    Pass(w);
    ASSERT_EQ(G(w).zoom, 128);
    const std::int64_t before = G(w).xPosition;
    const std::string row = Row(w, 255 - 200, 0, 255);
    WIN_SetCurrentWindow(w);
    WIN_SetPendingScroll(2, 0);
    DATA_DrawScroll(w, 1);
    EXPECT_EQ(G(w).xPosition, before + 16 * 256);
    // The completed view is read again at the next pass; a scroll reads only what it uncovers.
    G(w).completion = 0;
    reads = 0;
    Pass(w);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Row(w, 255 - 200, 0, 255 - 16), row.substr(16));
    // Scrolling to the start and to the end.
    WIN_SetPendingScroll(-WIN_SCROLL_END, 0);
    DATA_DrawScroll(w, 1);
    EXPECT_EQ(G(w).xPosition, 0);
    WIN_SetPendingScroll(WIN_SCROLL_END, 0);
    DATA_DrawScroll(w, 1);
    EXPECT_EQ(G(w).xPosition, 4095 * 256 - 255 * 256);
}

// A cell column that stands for more elements than one pass has time to read: each pass goes on
// where the last one stopped, and the chart ends as one pass without a deadline draws it.
TEST_F(GraphWindowTest, AColumnLongerThanAPassIsDrawnOnFromWhereThePassStopped) {
    std::vector<int> noise(0x4000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<int>((i * 37 + i / 97 * 11) & 0xFF);
    Poke(0x10000, noise);
    auto chart = [](const WindowRecord* w) {
        std::string all;
        for (int y = 0; y < 256; ++y) all += Row(w, y, 0, 255);
        return all;
    };
    WindowRecord* w = Open("%Byte 0x10000--0x13FFF /Vector");
    for (int k = 0; G(w).completion != 1 && k < 100; ++k) Pass(w);
    ASSERT_EQ(G(w).completion, 1);
    const std::string whole = chart(w);
    WIN_DestroyWindow(w);
    // Every read takes longer than a pass may: each pass stops after its first hundred elements.
    ManualClock slow;
    PLAT_SetClock(&slow);
    emu.onMessage = [&](LinkMessage* m) {
        if (m->bytes[LM_COMMAND] == 10) slow.AdvanceMs(100);
    };
    w = Open("%Byte 0x10000--0x13FFF /Vector");
    int passes = 1;
    for (; G(w).completion != 1 && passes < 1000; ++passes) Pass(w);
    PLAT_SetClock(nullptr);
    emu.onMessage = nullptr;
    EXPECT_GT(passes, 32);   // more passes than columns: columns were left half drawn
    EXPECT_EQ(G(w).completion, 1);
    EXPECT_EQ(chart(w), whole);
}

TEST_F(GraphWindowTest, ZoomCodesOfTheMenuAndTheWheel) {
    WindowRecord* w = Open("%Byte 0x1000--0x10FF");
    struct Case {
        int from;
        int (*entry)(CommandValue);
        int to;
    };
    const Case cases[] = {
        {48, DATA_DrawZoomInX, 32}, {32, DATA_DrawZoomInX, 32}, {232, DATA_DrawZoomOutX, 240}, {240, DATA_DrawZoomOutX, 240},
        {100, DATA_DrawZoomOutX, 112}, {100, DATA_DrawZoomInX, 96},
    };
    for (const Case& c : cases) {
        G(w).zoom = c.from;
        Menu(w, c.entry);
        EXPECT_EQ(G(w).zoom, c.to) << c.from;
        EXPECT_EQ(G(w).xScale, DATA_ZoomFactor(c.to));
    }
    // The wheel: four single steps per notch, out for a positive count.
    const std::pair<int, int> wheel[] = {{120, 104}, {-240, 92}};
    for (const auto& [value, code] : wheel) {
        G(w).zoom = 100;
        const std::uint16_t words[] = {0x6204, static_cast<std::uint16_t>(w->slotId), 52, static_cast<std::uint16_t>(value)};
        WIN_PostEvent(words, 4);
        WIN_DispatchGuiEvent(WIN_GetInputEvent());
        EXPECT_EQ(G(w).zoom, code) << value;
    }
    // The factors: 64 pixels per element, one, 128 elements per pixel.
    EXPECT_EQ(DATA_ZoomFactor(32), 1024);
    EXPECT_EQ(DATA_ZoomFactor(128), 65536);
    EXPECT_EQ(DATA_ZoomFactor(240), 128 * 65536);
    // A zoom keeps the element under the cursor in its column.
    G(w).zoom = 128;
    G(w).xScale = DATA_ZoomFactor(128);
    G(w).xPosition = 0;
    Click(w, 100, 10);
    ASSERT_EQ(G(w).cursorColumn, 100);
    Menu(w, DATA_DrawZoomInX);
    EXPECT_EQ(G(w).xPosition + 100 * G(w).xScale / 256, 100 * 256);
}

TEST_F(GraphWindowTest, ValueZoomsAndScrollLimits) {
    Poke(0x1000, std::vector<int>(256, 77));
    WindowRecord* w = Open("%Byte 0x1000--0x10FF");
    // Full over equal values: exponent 0, offset 0.
    G(w).exponent = 3;
    Menu(w, DATA_DrawZoomFullY);
    EXPECT_EQ(G(w).exponent, 0);
    EXPECT_TRUE(FLOAT_IsZero(G(w).offset));
    // Full over 10..40: 30 fits 255 rows at 2^-3.
    Poke(0x1000, std::vector<int>(256, 25));
    Poke(0x1000, {10, 40});
    Pass(w);
    Pass(w);
    Menu(w, DATA_DrawZoomFullY);
    EXPECT_EQ(G(w).exponent, -3);
    EXPECT_EQ(FLOAT_ToInt(G(w).offset), 10);
    // In and Out keep the bottom row's value without a cursor, the cursor row's value with one.
    Menu(w, DATA_DrawZoomOutY);
    EXPECT_EQ(G(w).exponent, -2);
    EXPECT_EQ(FLOAT_ToInt(G(w).offset), 10);
    G(w).cursorColumn = 5;
    G(w).cursorRow = 255 - 64;   // 10 + 64 / 4 = 26
    Menu(w, DATA_DrawZoomInY);
    EXPECT_EQ(G(w).exponent, -3);
    EXPECT_EQ(FLOAT_ToInt(G(w).offset), 26 - 8);
    WIN_DestroyWindow(w);

    // An unsigned byte chart of 128 rows scrolls up until 255 is on its top row.
    w = Open("%Byte 0x1000--0x10FF", kChartColumns, 8);
    WIN_SetCurrentWindow(w);
    for (int i = 0; i < 20; ++i) {
        WIN_SetPendingScroll(0, -1);
        DATA_DrawScroll(w, 1);
    }
    EXPECT_EQ(FLOAT_ToInt(G(w).offset), 128);
    WIN_SetPendingScroll(0, 3);
    DATA_DrawScroll(w, 1);
    EXPECT_EQ(FLOAT_ToInt(G(w).offset), 128 - 3 * 16);
    WIN_SetPendingScroll(0, WIN_SCROLL_END);
    DATA_DrawScroll(w, 1);
    EXPECT_EQ(FLOAT_ToInt(G(w).offset), 0);
    // A signed word chart stops at -32768.
    WIN_DestroyWindow(w);
    w = Open("%Decimal %Word 0x1000--0x10FF");
    WIN_SetCurrentWindow(w);
    WIN_SetPendingScroll(0, 1000);
    DATA_DrawScroll(w, 1);
    EXPECT_EQ(FLOAT_ToInt(G(w).offset), -32768);
}

TEST_F(GraphWindowTest, ClicksSetTheCursorAndTrackTheAddress) {
    WindowRecord* dump = nullptr;
    EXPECT_EQ(DebugCommand("Data.dump /Track"), "");
    dump = WIN_WindowAt(0);
    // Words at 0x1000 with a stride of 2: element 40 lies at 0x1050.
    WindowRecord* w = Open("%Word 0x1000--0x11FF");
    ASSERT_EQ(G(w).zoom, 128);
    Click(w, 40, 100);
    EXPECT_EQ(G(w).cursorColumn, 40);
    EXPECT_EQ(G(w).cursorRow, 100);
    AddressValue t{};
    ASSERT_TRUE(EMU_TrackDataAddress(&t));
    EXPECT_EQ(t.offset, 0x1050u);
    EXPECT_EQ(t.access, G(w).starts[0].access);
    Pass(w);
    EXPECT_EQ(DATA_DumpOf(dump)->cursor.offset, 0x1050u);
    EXPECT_NE(Status(w).find(" | index: 40. | 1 entries/pixel"), std::string::npos) << Status(w);
    // A click right of the chart changes nothing.
    Click(w, 300, 100);
    EXPECT_EQ(G(w).cursorColumn, 40);
    const std::pair<int, const char*> scales[] = {{112, " | 2 pixels/entry"}, {144, " | 2 entries/pixel"}};
    for (const auto& [code, tail] : scales) {
        G(w).zoom = code;
        G(w).xScale = DATA_ZoomFactor(code);
        const std::string status = Status(w), end = tail;
        EXPECT_EQ(status.substr(status.size() - end.size()), end) << status;
    }

    // An address tracked elsewhere moves the cursor to its element and centres it.
    Menu(w, DATA_DrawZoomOutX);
    EMU_SetTrackDataAddress(AddressValue{0x1000 + 2 * 200, t.access});
    Pass(w);
    EXPECT_EQ(G(w).xPosition, 0);
    G(w).trackState = GRAPH_TRACK_FOLLOW;
    G(w).zoom = 128;
    G(w).xScale = DATA_ZoomFactor(128);
    EMU_SetTrackDataAddress(AddressValue{0x1000 + 2 * 200, t.access});
    Pass(w);
    EXPECT_EQ(G(w).xPosition, (200 - 128) * 256);
    EXPECT_EQ(G(w).cursorColumn, 128);
}

TEST_F(GraphWindowTest, AZoomWindowSelectionFillsTheChart) {
    WindowRecord* w = Open("%Byte 0x1000--0x10FF");
    Click(w, 64, 10);
    Menu(w, DATA_DrawZoomWindow);
    EXPECT_TRUE(G(w).xSelecting);
    EXPECT_EQ(DATA_DrawPopupMenu(true)[0].flags & WIN_MENU_ENTRY_CHECKED, WIN_MENU_ENTRY_CHECKED);
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(DATA_DrawWindowProc(w, 1), 0);
    EXPECT_EQ(w->localMenu, DATA_DrawPopupMenu(true));
    Click(w, 96, 10);
    Menu(w, DATA_DrawZoomWindow);
    EXPECT_FALSE(G(w).xSelecting);
    // 32 elements over 256 pixels: 8 pixels an element, elements 64..96 in view.
    EXPECT_EQ(G(w).zoom, 80);
    EXPECT_EQ(G(w).xPosition, 64 * 256);
    Pass(w);
    // A cancel ends a selection in progress.
    Menu(w, DATA_DrawZoomWindow);
    DATA_DrawWindowProc(w, 7);
    EXPECT_FALSE(G(w).xSelecting);
}

// Goto edits "D.GOTO " for the window, which follows the address while the edit is open; Find
// takes channel 0's range as the find range.
// The bar as the front end runs it: its buttons are the window's menu, also once the pop-up with
// Zoom Window has been asked for.
TEST_F(GraphWindowTest, TheBarRunsTheWindowsMenuBeforeAndAfterThePopUp) {
    WindowRecord* w = Open("%Byte 0x1000--0x10FF");
    auto click = [w](int button) {
        const std::uint16_t event[] = {0x620A, static_cast<std::uint16_t>(w->slotId), static_cast<std::uint16_t>(button)};
        WIN_PostEvent(event, 3);
        WIN_DispatchGuiEvent(WIN_GetInputEvent());
    };
    ASSERT_EQ(G(w).zoom, 128);
    click(2);   // In
    EXPECT_EQ(G(w).zoom, 112);
    EXPECT_EQ(DATA_DrawWindowProc(w, WIN_MSG_CONTEXT), 0);
    EXPECT_EQ(w->localMenu, DATA_DrawPopupMenu(false));
    click(3);   // Out
    EXPECT_EQ(G(w).zoom, 128);
    EXPECT_FALSE(G(w).xSelecting);
    click(0);   // Goto
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    EXPECT_STREQ(CBF_CommandLineText(), "D.GOTO ");
    WIN_ResetWindowModes();
    WIN_ResetCommandEdit();
}

TEST_F(GraphWindowTest, GotoFollowsWhileItsEditIsOpenAndFindTakesTheChannel) {
    WindowRecord* w = Open("%Word 0x1000--0x11FF");
    Menu(w, DATA_DrawGoto);
    EXPECT_EQ(G(w).trackState, GRAPH_TRACK_GOTO);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    EXPECT_STREQ(CBF_CommandLineText(), "D.GOTO ");
    EMU_SetTrackDataAddress(AddressValue{0x1000 + 2 * 60, G(w).starts[0].access});
    Pass(w);
    EXPECT_EQ(G(w).cursorColumn, 60);
    WIN_LeaveWindowMode();
    EXPECT_EQ(G(w).trackState, GRAPH_TRACK_NONE);
    EXPECT_FALSE(WIN_TitleBracketsShown(w));
    Menu(w, DATA_DrawFind);
    EXPECT_EQ(DATA_FindRangeText(), "D:0x1000--0x11FE");   // up to the last element
}

TEST_F(GraphWindowTest, AFailedReadShowsTheErrorAndTheNextUpdateRetries) {
    emu.statusFor[10] = 16;
    WindowRecord* w = Open("%Byte 0x1000--0x10FF");
    EXPECT_FALSE(WIN_IsGraphicCell(w->bodyOrigin[0]));
    EXPECT_NE(WIN_CellChar(w->bodyOrigin[0]), ' ');
    emu.statusFor[10] = 1;
    Poke(0x1000, {0x80});
    Pass(w);
    EXPECT_TRUE(WIN_IsGraphicCell(w->bodyOrigin[0]));
    EXPECT_TRUE(WIN_PixelSet(w, 0, 255 - 0x80, 0));
}

TEST_F(GraphWindowTest, TheValueAxisGoesToItsHooksWhenFilled) {
    static int bars = 0, scales = 0, bits = 0;
    bars = scales = bits = 0;
    const ChartValueAxisHooks saved = DATA_ChartValueAxis();
    DATA_ChartValueAxis().updateScrollBar = [](WindowRecord*, int b, int, int, SoftFloat, SoftFloat) {
        ++bars;
        bits = b;
    };
    DATA_ChartValueAxis().paintScale = [](WindowRecord*, int, int, int, int, int, SoftFloat, SoftFloat, char*) { ++scales; };
    WindowRecord* w = Open("%Word 0x1000--0x10FF");
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(scales, 1);
    EXPECT_EQ(bits, 16);
    Pass(w);
    EXPECT_EQ(bars, 1) << "the frame is drawn again only when it changed";
    DATA_ChartValueAxis() = saved;
}

}  // namespace
