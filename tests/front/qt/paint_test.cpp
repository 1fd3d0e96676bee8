#include <QImage>

#include <fstream>
#include <string>

#include "front/headless/screen_model.h"
#include "win/display/graphic.h"
#include "win/window.h"
#include "qt_fixture.h"

using qttest::QtFront;

namespace {

constexpr int W = 8, H = 16;

QImage Paint(const std::vector<std::uint8_t>& list, qtfe::CellGrid* grid = nullptr, int columns = 16, int lines = 5) {
    return qtfe::GUI_PaintToImage(list, columns, lines, W, H, grid);
}

// Pixels of one colour inside a cell.
int Count(const QImage& img, int column, int line, QColor c) {
    int n = 0;
    for (int y = line * H; y < (line + 1) * H; ++y)
        for (int x = column * W; x < (column + 1) * W; ++x) n += QColor(img.pixel(x, y)) == c;
    return n;
}

// Attribute word: text colour, background colour, font entry, flag bits.
std::uint32_t Word(int text, int back, int font = 0, std::uint32_t flags = 0) {
    return (static_cast<std::uint32_t>(back) << 24) | (static_cast<std::uint32_t>(text) << 16) |
           (static_cast<std::uint32_t>(font) << 8) | flags;
}

const QColor kWhite(255, 255, 255);

}  // namespace

TEST_F(QtFront, CharactersAtAPositionInTheirAttribute) {
    Config("ATTR 7 = " + std::to_string(Word(57, 60)));   // red on blue
    qtfe::CellGrid grid;
    const QImage img = Paint({DL_POSITION, 10, 3, DL_ATTRIBUTE, 7, 'A', 'B', DL_END_PAINT}, &grid);
    for (int c : {10, 11}) {
        EXPECT_GT(Count(img, c, 3, QColor(0, 0, 255)), 40) << c;   // background
        EXPECT_GT(Count(img, c, 3, QColor(255, 0, 0)), 2) << c;    // ink
        EXPECT_GT(W * H - Count(img, c, 3, QColor(0, 0, 255)), 8) << c;
    }
    EXPECT_EQ(Count(img, 9, 3, kWhite), W * H);
    EXPECT_EQ(Count(img, 12, 3, kWhite), W * H);
    EXPECT_EQ(grid.At(10, 3), (7u << 8) | 'A');
    EXPECT_EQ(grid.At(11, 3), (7u << 8) | 'B');

    // The escape draws 2 as a character instead of moving.
    Paint({DL_CHAR_ESCAPE, DL_POSITION, 'x', DL_END_PAINT}, &grid);
    EXPECT_EQ(grid.At(0, 0) & 0xFF, 2u);
    EXPECT_EQ(grid.At(1, 0) & 0xFF, static_cast<std::uint32_t>('x'));
}

TEST_F(QtFront, LongAttributeFormSelectsTheUpperEntries) {
    qtfe::GUI_Settings().attributes[0x105] = Word(0, 58);   // green background
    qtfe::GUI_Settings().attributes[0x109] = Word(0, 59);   // yellow
    qtfe::CellGrid grid;
    const QImage img = Paint({DL_ATTRIBUTE, DL_ATTRIBUTE16, 0x05, 0x01, 'a', DL_ATTRIBUTE, 0x09, 'b', DL_END_PAINT}, &grid);
    EXPECT_GT(Count(img, 0, 0, QColor(0, 255, 0)), 40);
    EXPECT_GT(Count(img, 1, 0, QColor(255, 255, 0)), 40);
    EXPECT_EQ(grid.At(1, 0) >> 8, 0x109u);
}

TEST_F(QtFront, RunsInTextAndGraphicModes) {
    qtfe::CellGrid grid;
    const QImage img = Paint({DL_REPEAT, 5, '-', DL_END_PAINT}, &grid);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid.At(c, 0) & 0xFF, static_cast<std::uint32_t>('-'));
        EXPECT_GT(Count(img, c, 0, QColor(0, 0, 0)), 0) << c;
    }
    EXPECT_EQ(grid.At(5, 0), 0x20u);

    // Mode 2 bitmap cell: plane 1, rows 0-15 all set, no options (0x40): repeated five times.
    qtfe::GUI_Settings().attributes[9] = Word(0, 1, 0, 0xC0);
    // Header: plane 1, option 0x40; group byte: row 0, 16 rows; 16 rows of all columns; plane end.
    std::vector<std::uint8_t> list;
    list.reserve(32);
    for (int b : std::initializer_list<int>{DL_ATTRIBUTE, 9, DL_REPEAT, 5, 0x41, 0x00}) list.push_back(static_cast<std::uint8_t>(b));
    for (int i = 0; i < 16; ++i) list.push_back(0xFF);
    list.push_back(0xF0);
    list.push_back(DL_END_PAINT);
    const QImage bits = Paint(list, &grid);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Count(bits, c, 0, QColor(0, 0, 0)), W * H) << c;
    EXPECT_EQ(Count(bits, 5, 0, kWhite), W * H);
}

TEST_F(QtFront, PrintableFamilyShowsStackedHexDigits) {
    qtfe::GUI_Settings().attributes[3] = Word(0, 1, 1);   // font entry 1: the printable family
    const QImage img = Paint({DL_ATTRIBUTE, 3, 0x1A, ' ', DL_END_PAINT});
    int top = 0, bottom = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) (y < H / 2 ? top : bottom) += QColor(img.pixel(x, y)) != kWhite;
    EXPECT_GT(top, 3);
    EXPECT_GT(bottom, 3);
    EXPECT_EQ(Count(img, 1, 0, kWhite), W * H);
}

TEST_F(QtFront, GlyphShapesAndMarkerWidths) {
    qtfe::GUI_Settings().attributes[4] = Word(0, 1, 0, 0x24);   // decorated glyph cells
    const QColor ink = qtfe::GUI_PaletteColour(0), level = qtfe::GUI_PaletteColour(42), mark = qtfe::GUI_PaletteColour(24);
    const QImage img = Paint({DL_ATTRIBUTE, 4, 124, 46, 22, DL_CHAR_ESCAPE, 2, DL_CHAR_ESCAPE, 3, DL_END_PAINT});
    // 124: a bar of 4 pixels in the middle rows.
    int bar = 0;
    for (int x = 0; x < W; ++x) bar += QColor(img.pixel(x, H / 2)) == ink;
    EXPECT_EQ(bar, 4);
    // 46 keeps its whole bar (x + 1 .. x + 1 + (W + 1) / 3) in the level colour; 22 only its first column.
    const int barWidth = (W + 1) / 3;
    for (int k = 0; k < barWidth; ++k) EXPECT_EQ(QColor(img.pixel(W + 1 + k, 2)), level) << k;
    EXPECT_EQ(QColor(img.pixel(2 * W + 1, 2)), level);
    for (int k = 1; k < barWidth; ++k) EXPECT_EQ(QColor(img.pixel(2 * W + 1 + k, 2)), mark) << k;
    // 2 and 3 make one triangle whose point is on their boundary: filled on both sides of it.
    const QColor fill = qtfe::GUI_PaletteColour(3);
    const int m = H / 2 - W / 4 + 1;
    EXPECT_EQ(QColor(img.pixel(4 * W - 1, m)), fill);
    EXPECT_EQ(QColor(img.pixel(4 * W, m)), fill);
    EXPECT_NE(QColor(img.pixel(3 * W + 1, H / 2 + W / 4)), fill);
}

// The headless screen model and the Qt cell windows read the same lists into the same cells.
TEST_F(QtFront, SameCellsAsTheHeadlessModel) {
    qtfe::FrameWindow* f = Frame();
    GUI_ModelReset();
    std::vector<std::uint8_t> create;
    create.reserve(64);
    for (int b : std::initializer_list<int>{DL_CREATE_CHILD, 5, 0, 0}) create.push_back(static_cast<std::uint8_t>(b));
    for (int i = 0; i < DL_CHILD_BLOCK; ++i)
        create.push_back(i == DL_CHILD_WIDTH ? 30 : i == DL_CHILD_HEIGHT ? 6 : 0);
    for (char c : std::string("B::List")) create.push_back(static_cast<std::uint8_t>(c));
    create.push_back(0);
    create.push_back(0);
    const std::vector<std::uint8_t> paint{
        DL_CONTENTS, 5, DL_ATTRIBUTE, 3, 'a', 'b', DL_POSITION, 4, 2, DL_ATTRIBUTE, DL_ATTRIBUTE16, 0x07, 0x01, 'x',
        DL_ATTRIBUTE, 0x02, DL_REPEAT, 6, '=', DL_CHAR_ESCAPE, 1, DL_POSITION, 0, 5, 'e', 'n', 'd', DL_END_PAINT,
        DL_END};
    for (const auto& ops : {create, paint}) {
        Run(ops);
        ASSERT_TRUE(GUI_ModelApplyOpcodes(ops.data(), ops.size()));
    }
    const ScreenModelWindow* model = GUI_ModelWindow(5);
    ASSERT_NE(model, nullptr);
    const qtfe::CellGrid& grid = f->Cell(5)->Grid();
    for (int line = 0; line < 6; ++line)
        for (int column = 0; column < 30; ++column)
            EXPECT_EQ(grid.At(column, line), model->Cell(column, line)) << column << "," << line;
}

// Without any ATTR line each use the window system paints has a look of its own, taken from the
// palette entry of that use: the PC row, the breakpoint margins, the step-history ages and the
// SpotLight ages by their backgrounds, the texts of code, source and unreadable bytes by their
// colours. An ATTR line still replaces an entry.
TEST_F(QtFront, TheDefaultAttributeTableGivesEachUseItsOwnColours) {
    struct Case {
        int code;
        QColor back, text;
        const char* use;
    };
    const QColor white(255, 255, 255), black(0, 0, 0), face(240, 240, 240), shadow(160, 160, 160);
    const Case cases[] = {
        {0x00, white, black, "normal text"},
        {0x01, QColor(0, 120, 215), white, "selection"},
        {0x02, QColor(255, 255, 160), black, "marked bytes"},
        {0x10, white, QColor(55, 136, 136), "code"},
        {0x1C, white, QColor(0, 0, 128), "source lines"},
        {0x7E, white, QColor(128, 128, 128), "unreadable bytes"},
        {0xC4, face, black, "addresses"},
        {0xCC, shadow, black, "headers"},
        {0xE0, QColor(192, 192, 192), QColor(55, 136, 136), "PC row: code"},
        {0xED, QColor(192, 192, 192), QColor(0, 0, 128), "PC row under the cursor: source"},
        {0xD5, shadow, black, "PC row: address"},
        {0xA0, QColor(128, 0, 0), white, "breakpoint"},
        {0xA2, face, QColor(128, 0, 0), "disabled breakpoint"},
        {0xB0, QColor(0, 255, 0), black, "step age 1"},
        {0xB2, QColor(0, 255, 255), black, "step age 2"},
        {0xB8, QColor(155, 193, 193), black, "step age 3"},
        {0xBA, QColor(160, 160, 96), black, "step age 4"},
        {0xBC, QColor(243, 243, 249), black, "step age 5"},
        {0x58, QColor(230, 230, 172), black, "SpotLight 1"},
        {0x5A, QColor(234, 211, 123), black, "SpotLight 2"},
        {0x5C, QColor(240, 177, 60), black, "SpotLight 3"},
        {0x5E, QColor(255, 128, 0), black, "SpotLight 4"},
        {0x85, QColor(128, 0, 0), white, "error message"},
        {0x90, white, black, "AREA text"},
        // The variable printer's codes: a plain value is normal text, a marked one marked.
        {0x40, white, black, "variable value"},
        {0x42, QColor(255, 255, 160), black, "marked variable value"},
    };
    std::vector<std::uint8_t> list;
    for (const Case& c : cases) list.insert(list.end(), {DL_ATTRIBUTE, static_cast<std::uint8_t>(c.code), 'M'});
    list.push_back(DL_END_PAINT);
    const int n = static_cast<int>(std::size(cases));
    const QImage img = Paint(list, nullptr, n, 1);
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(QColor(img.pixel(i * W, 0)), c.back) << c.use;
        EXPECT_GT(Count(img, i, 0, c.text), 0) << c.use;
    }
    // The uses that mark rows and values differ from each other at a glance.
    const std::vector<int> marks = {1, 2, 8, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    for (std::size_t a = 0; a < marks.size(); ++a)
        for (std::size_t b = a + 1; b < marks.size(); ++b)
            EXPECT_NE(cases[marks[a]].back, cases[marks[b]].back) << cases[marks[a]].use << " / " << cases[marks[b]].use;

    Config("ATTR 88 = " + std::to_string(Word(0, 60)));
    const QImage replaced = Paint({DL_ATTRIBUTE, 0x58, 'M', DL_END_PAINT});
    EXPECT_EQ(QColor(replaced.pixel(0, 0)), QColor(0, 0, 255));
}

// Picture cells as the window system encodes them for this display (the full cell form): each kind shows its colour indexes in the
// colours of its kind, the palette kind through the window's brushes.
// The ruler cells of graphic windows are ticks at their pixel: a major one down the whole cell, a
// minor one in its lower half; not the characters of their codes.
TEST_F(QtFront, RulerCellsAreTicks) {
    const QColor ink = qtfe::GUI_PaletteColour(static_cast<int>((qtfe::GUI_Settings().attributes[0xCA] >> 16) & 63));
    const QImage img = Paint({DL_ATTRIBUTE, 0xCA, 0x40, 0x64, DL_END_PAINT});
    auto inked = [&](int x, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) n += QColor(img.pixel(x, y)) == ink;
        return n;
    };
    EXPECT_EQ(inked(0, 0, H), H);
    EXPECT_EQ(inked(W + 4, H / 2, H), H / 2);
    EXPECT_EQ(inked(W + 4, 0, H / 2), 0);
    int elsewhere = 0;
    for (int x = 1; x < 2 * W; ++x)
        if (x != W + 4) elsewhere += inked(x, 0, H);
    EXPECT_EQ(elsewhere, 0);
    // A ruler row carries blanks between its ticks: they stay empty and the ticks stay ticks.
    const QImage gaps = Paint({DL_ATTRIBUTE, 0xCA, 0x40, ' ', 0x64, DL_END_PAINT});
    int ink2 = 0;
    for (int x = 0; x < 3 * W; ++x)
        for (int y = 0; y < H; ++y) ink2 += QColor(gaps.pixel(x, y)) == ink;
    EXPECT_EQ(QColor(gaps.pixel(0, 0)), ink);
    EXPECT_EQ(QColor(gaps.pixel(2 * W + 4, H - 1)), ink);
    EXPECT_EQ(ink2, H + H / 2);
}

TEST_F(QtFront, PictureCellsShowTheColoursOfTheirKind) {
    const QColor text = qtfe::GUI_PaletteColour(0), back = qtfe::GUI_PaletteColour(1);
    QColor brushes[256];
    for (int i = 0; i < 256; ++i) brushes[i] = QColor(i, 255 - i, 7);
    struct Kind {
        int code, cellSize;
        std::vector<int> indexes;   // of pixel columns 0..
        std::vector<QColor> colours;
    };
    const Kind kinds[] = {
        {0xF8, 28, {0, 1}, {back, text}},
        {0xFC, 60, {0, 1, 6, 7}, {back, QColor(128, 0, 0), QColor(0, 128, 128), text}},
        {0xFE, 76, {0, 1, 9, 15}, {QColor(0, 0, 0), QColor(128, 0, 0), QColor(255, 0, 0), kWhite}},
        {0xFF, 128, {0, 5, 200, 255}, {brushes[0], brushes[5], brushes[200], brushes[255]}},
    };
    for (const Kind& k : kinds) {
        WindowRecord w;
        w.graphicCellSize = k.cellSize;
        std::vector<std::uint8_t> cell(static_cast<std::size_t>(k.cellSize), 0);
        for (std::size_t x = 0; x < k.indexes.size(); ++x)
            for (int plane = 0; plane < 8; ++plane)
                if (k.indexes[x] & (1 << plane))
                    for (int row = 0; row < 16; ++row) cell[static_cast<std::size_t>(plane * 16 + row)] |= static_cast<std::uint8_t>(0x80 >> x);
        std::vector<std::uint8_t> list = {DL_ATTRIBUTE, static_cast<std::uint8_t>(k.code)};
        std::uint8_t encoded[WIN_WIDE_CELL_MAX];
        const std::size_t n = WIN_EncodeGraphicCellWideAs(cell.data(), WIN_GraphicPlaneMask(&w), &w, false, encoded);
        list.insert(list.end(), encoded, encoded + n);
        list.push_back(DL_END_PAINT);
        const QImage img = qtfe::GUI_PaintToImage(list, 4, 1, W, H, nullptr, brushes);
        for (std::size_t x = 0; x < k.indexes.size(); ++x)
            EXPECT_EQ(QColor(img.pixel(static_cast<int>(x), 5)), k.colours[x]) << std::hex << k.code << " index " << k.indexes[x];
    }
}
