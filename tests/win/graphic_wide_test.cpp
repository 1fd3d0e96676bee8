/*
 * Checks the byte coding of larger graphic cells and the display lists that carry it. Fixed cells
 * are encoded and compared with exact bytes, and random cells must survive a round trip through a
 * separate decoder. The window tests then follow a cell from the graphic buffer through an update
 * or a run procedure into a list, where unchanged cells are left out and equal neighbours share
 * one coding. Screen state, display version and print services are global, so the fixtures and
 * tests put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

#include "platform/clock.h"
#include "win/display/graphic.h"
#include "win/print_hooks.h"
#include "win/display/startup.h"
#include "win_support.h"

namespace {

using namespace winsupport;

// A reader of the larger-cell coding, written from the coding rules: rebuilds the planes and the
// marker bytes of a cell (display version 56 and above) and reports how many bytes it used, or 0
// when the bytes are not a well-formed cell.
struct DecodedCell {
    // Plane k starts at byte 16 * k, so eight planes of 16 rows fill the array. Rows that the
    // coding leaves out stay zero.
    std::uint8_t bytes[128] = {};
    std::size_t used = 0;
};

// Example with mask 0x81: in 41 02 11 22 F2 F0 (hex) bit 0 of the flags announces plane 0, header
// 02 starts at row 0 with two literals, F2 repeats 22 for two more rows and F0 ends the plane. Bit
// 6 of the flags says that no second flags byte follows.
DecodedCell DecodeWide(const std::uint8_t* b, std::size_t size, int mask, int rows) {
    DecodedCell d;
    std::size_t i = 0;
    // At the end of the input this gives -1 without advancing, so a cut-off plane is noticed and i
    // stays within size.
    auto next = [&]() -> int { return i < size ? b[i++] : -1; };
    const int flags = next();
    if (flags < 0) return d;
    // With eight planes all flag bits name planes. Otherwise the low four do, and the high four
    // describe the marker bytes.
    const bool eight = (mask & 0x40) != 0;
    const int planeFlags = eight ? flags : (flags & 0x0F);
    for (int k = 0; k < 8; ++k) {
        if (!(planeFlags & (1 << k))) continue;
        std::uint8_t* plane = d.bytes + 16 * k;
        for (;;) {
            const int h = next();
            if (h < 0) return d;
            // Read as a header, 0xF0 would mean 16 rows from row 15, which no cell can hold, so
            // the value is free to end a plane.
            if (h == 0xF0) break;
            const int start = h >> 4;
            // The count has four bits, so 16 is written as 0: header 0x00 means sixteen literals
            // from row 0.
            const int count = (h & 15) ? (h & 15) : 16;
            int row = start, last = 0;
            for (int n = 0; n < count; ++n) {
                last = next();
                if (last < 0 || row >= rows) return d;
                plane[row++] = static_cast<std::uint8_t>(last);
            }
            // Bytes from 0xF2 up repeat the last literal 2 to 15 more times. 0xF1 is left out
            // because it is a real header, one literal at row 15. This is why two equal bytes stay
            // literals: a single repetition has no code.
            if (i < size && b[i] > 0xF1) {
                const int repeat = next() - 0xF0;
                for (int n = 0; n < repeat; ++n) {
                    if (row >= rows) return d;
                    plane[row++] = static_cast<std::uint8_t>(last);
                }
            }
        }
    }
    if (!eight && (mask & 0x80)) {
        // The markers follow the planes the mask provides, whether or not these were sent: at byte
        // 16 for mask 0x81, 48 for 0x87 and 64 for 0x8F.
        std::uint8_t* m = d.bytes + 16 * std::popcount(static_cast<unsigned>(mask & 0x0F));
        if (flags & 0x80) m[0] = static_cast<std::uint8_t>(next());
        if (flags & 0x10) m[1] = static_cast<std::uint8_t>(next());
        if (flags & 0x20) m[2] = static_cast<std::uint8_t>(next());
        if (!(flags & 0x40)) {
            const int second = next();
            if (second < 0) return d;
            // Bits 0 to 2 bring m3, m4 and m5 singly, while bits 3 and 4 bring three bytes at a
            // time, zeros included. Second byte 0x18 followed by 1 0 0 2 0 3 therefore gives m6 =
            // 1, m9 = 2 and m11 = 3.
            for (int bit = 0; bit < 3; ++bit)
                if (second & (1 << bit)) m[3 + bit] = static_cast<std::uint8_t>(next());
            if (second & 8)
                for (int k = 6; k <= 8; ++k) m[k] = static_cast<std::uint8_t>(next());
            if (second & 0x10)
                for (int k = 9; k <= 11; ++k) m[k] = static_cast<std::uint8_t>(next());
        }
    }
    d.used = i <= size ? i : 0;
    return d;
}

// Calls the encoder directly, without a real window or list. Tests choose the display version
// themselves, since the coding depends on it.
class WideCellTest : public ::testing::Test {
protected:
    WindowRecord w;   // only its cell geometry is read
    void SetUp() override {
        WIN_ResetScreenState();
        WIN_Screen().graphicCellOption = 1;
        w.halfCellWidth = 8;
        w.halfCellHeight = 16;
    }
    void TearDown() override {
        WIN_ResetScreenState();
        WIN_ResetDisplayInfo();
    }
    void Version(int v) {
        WinDisplayInfo d;
        d.version = v;
        WIN_SetDisplayInfo(d);
    }
    Bytes Encode(const std::uint8_t* cell, int mask) {
        std::uint8_t out[WIN_WIDE_CELL_MAX];
        return Bytes(out, out + WIN_EncodeGraphicCellWide(cell, mask, &w, out));
    }
};

// The expected bytes fix the coding itself and not just that it can be read back. A zero row costs
// nothing but splits a run: rows 0 and 2 holding 1 and 2 give 01 01 21 02, where 21 means row 2,
// one literal. Cells with markers also carry flag 8 with a bare 0xF0, which reads as an empty
// plane 3.
TEST_F(WideCellTest, EncoderRules) {
    struct Case {
        const char* what;
        int mask, version;
        std::vector<int> set;   // pairs (byte index, value)
        Bytes out;
    };
    // Row r holds r + 1, so there is neither a zero nor a repeat and all sixteen rows fit in one
    // run.
    std::vector<int> sixteen;
    for (int r = 0; r < 16; ++r) sixteen.insert(sixteen.end(), {r, r + 1});
    const Case cases[] = {
        {"a repeated byte becomes 0xF0 + n and ends its run", 0x81, 56, {0, 0x11, 1, 0x22, 2, 0x22, 3, 0x22},
         L({0x41, 0x02, 0x11, 0x22, 0xF2, 0xF0})},
        {"two equal bytes stay literals", 0x81, 56, {4, 0x22, 5, 0x22, 6, 0x33}, L({0x41, 0x43, 0x22, 0x22, 0x33, 0xF0})},
        {"a zero row ends a run, the next starts at its row", 0x81, 56, {0, 1, 2, 2},
         L({0x41, 0x01, 1, 0x21, 2, 0xF0})},
        {"after a repeat the next byte starts a new run", 0x81, 56, {0, 5, 1, 5, 2, 5, 3, 6},
         L({0x41, 0x01, 5, 0xF2, 0x31, 6, 0xF0})},
        {"sixteen literals from row 0 take the header 0", 0x81, 56, sixteen,
         [] {
             Bytes b{0x41, 0x00};
             for (int r = 1; r <= 16; ++r) b.push_back(static_cast<std::uint8_t>(r));
             b.push_back(0xF0);
             return b;
         }()},
        {"an empty plane adds nothing", 0x87, 56, {16 + 5, 0x80}, L({0x42, 0x51, 0x80, 0xF0})},
        {"eight planes: flags of 4 or less get 0xF0 and flag 8", 0xFF, 66, {32, 0x0F},
         L({0x0C, 0x01, 0x0F, 0xF0, 0xF0})},
        {"an empty cell of eight planes", 0xFF, 66, {}, L({0x08, 0xF0})},
        {"eight planes above 4 need no extra end", 0xFF, 66, {112, 1}, L({0x80, 0x01, 1, 0xF0})},
        {"markers from version 56", 0x81, 56, {0, 1, 16, 0x33, 20, 0x44},
         L({0x89, 0x01, 0x01, 0xF0, 0xF0, 0x33, 0x02, 0x44})},
        {"marker groups of three", 0x81, 56, {16 + 6, 1, 16 + 9, 2, 16 + 11, 3},
         L({0x08, 0xF0, 0x18, 1, 0, 0, 2, 0, 3})},
        {"a row marker of rows 8-15 alone is kept", 0x81, 56, {16 + 11, 4}, L({0x08, 0xF0, 0x10, 0, 0, 4})},
        {"m1 and m2 only: no second flags byte", 0x8F, 66, {64 + 1, 7, 64 + 2, 9}, L({0x78, 0xF0, 7, 9})},
        {"below version 56 m2..m6 go into the first plane", 0x81, 55, {0, 1, 16, 0x33, 20, 0x44},
         L({0x41, 0x02, 0x45, 0x44, 0xFE, 0xF0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Version 55 merges m4 = 0x44 into every row of the plane: row 0 becomes 0x01 | 0x44 =
        // 0x45, the next is the literal 0x44, and 0xFE repeats it for the other 14 rows. m0 = 0x33
        // is not sent.
        Version(c.version);
        std::uint8_t cell[128] = {};
        for (std::size_t i = 0; i + 1 < c.set.size(); i += 2) cell[c.set[i]] = static_cast<std::uint8_t>(c.set[i + 1]);
        EXPECT_EQ(Encode(cell, c.mask), c.out);
    }
}

TEST_F(WideCellTest, RowsPerCellLimitThePlane) {
    Version(66);
    w.halfCellHeight = 4;
    std::uint8_t cell[28] = {};
    cell[2] = 9;
    cell[6] = 9;   // beyond the cell's four rows
    EXPECT_EQ(Encode(cell, 0x81), L({0x41, 0x21, 9, 0xF0}));
}

// A cell shrinks to one byte. Marker 0xC1 goes out as 0x41; without a marker the result is 0x80
// plus bit 0 of the first four rows. Rows 01, 00, 03, 02 give the bits 1010 and so 0x8A, and row 5
// does not count.
TEST_F(WideCellTest, OneByteForm) {
    Version(66);
    WIN_Screen().graphicCellOption = 0;
    w.halfCellWidth = 4;
    struct Case {
        const char* what;
        int mask;
        std::vector<int> set;
        int out;
    };
    const Case cases[] = {
        {"the byte after the planes", 0x81, {0, 1, 16, 0xC1}, 0x41},
        {"low bits of the first rows, first row highest", 0x81, {0, 0x01, 2, 0x03, 3, 0x02, 5, 1}, 0x8A},
        {"the last present plane counts", 0x87, {0, 0xFF, 1, 0xFF, 32, 1, 35, 1}, 0x89},
        {"no plane", 0x40, {}, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t cell[128] = {};
        for (std::size_t i = 0; i + 1 < c.set.size(); i += 2) cell[c.set[i]] = static_cast<std::uint8_t>(c.set[i + 1]);
        EXPECT_EQ(Encode(cell, c.mask), L({c.out}));
    }
}

// Cells of every size read back unchanged, whatever runs, repeats and markers they hold.
TEST_F(WideCellTest, EncodedCellsDecodeBack) {
    Version(66);
    // The fixed seed makes a failing round come up again in the next run.
    std::mt19937 random(7);
    // The zeros make gaps between runs. 0xF0, 0xF1, 0xF2 and 0xFF are also control codes, so as
    // cell data they show that literals are told apart from codes by position.
    const int values[] = {0, 0, 0, 0x11, 0x22, 0xF0, 0xF1, 0xF2, 0xFF, 1};
    // Sizes are 16 bytes a plane plus 12 marker bytes, for example 3 * 16 + 12 = 60 for mask 0x87.
    // Eight planes take 128 bytes and have no markers.
    const struct { int mask, size; } kinds[] = {{0x81, 28}, {0x87, 60}, {0x8F, 76}, {0xFF, 128}};
    for (const auto& k : kinds) {
        for (int round = 0; round < 300; ++round) {
            std::uint8_t cell[128] = {};
            for (int i = 0; i < k.size; ++i) {
                // Picks 10 and 11 copy the byte before, which produces runs long enough for the
                // repeat code.
                const int pick = static_cast<int>(random() % 12);
                cell[i] = pick < 10 ? static_cast<std::uint8_t>(values[pick])
                                    : (i > 0 ? cell[i - 1] : static_cast<std::uint8_t>(random()));
            }
            const Bytes out = Encode(cell, k.mask);
            const DecodedCell d = DecodeWide(out.data(), out.size(), k.mask, 16);
            // Equal lengths show that the decoder neither gave up early nor left bytes over.
            ASSERT_EQ(d.used, out.size()) << "mask " << k.mask << " round " << round;
            ASSERT_EQ(0, std::memcmp(d.bytes, cell, static_cast<std::size_t>(k.size)))
                << "mask " << k.mask << " round " << round;
        }
    }
}

// A 28-byte graphic window of one line, already sent once.
class WideWindowTest : public ::testing::Test {
protected:
    WindowRecord* w = nullptr;
    // The cell value that marks a body cell as graphic and names the window's slot; its pixels lie
    // in graphicBuffer.
    ScreenCell value = 0;
    void SetUp() override {
        FreshDisplay();
        WIN_ResetScreenState();
        WIN_Screen().graphicCellOption = 1;
        w = WIN_CreateWindow(WIN_CF_GRAPHIC28, 0, 1, 0, 0, 0);
        w->contentWidth = 6;
        w->contentHeight = 1;
        WIN_InstallGraphicProcsWide(w);
        WIN_ShowNewWindow();
        value = 0xF000u | static_cast<ScreenCell>(w->slotId);
        // Plain text goes out first, so that the tests start from a window the display already
        // knows.
        for (int c = 0; c < 6; ++c) w->bodyOrigin[c] = 'a';
        Update();
    }
    void TearDown() override { WIN_ResetScreenState(); }
    std::uint8_t* Graphic(int column) { return w->graphicBuffer.data() + static_cast<std::size_t>(column) * 28; }
    Bytes Update() {
        w->changeFlags |= WIN_CH_STATE1;
        Sent().clear();
        WIN_UpdateGuiScreen();
        // Anything but exactly one list gives an empty result, which is also how a test sees that
        // nothing was sent.
        if (Sent().size() != 1) return {};
        const Bytes& l = Sent()[0];
        // from opcode 31 to the end of the paint list
        const auto at = std::find(l.begin() + 4, l.end(), DL_CONTENTS);
        return at == l.end() ? Bytes{} : Bytes(at, l.end() - 1);
    }
};

TEST_F(WideWindowTest, ARunGoesOutOnceBehindTheRepeatCodeAndReadsBack) {
    for (int c = 0; c < 4; ++c) {
        w->bodyOrigin[c] = value;
        Graphic(c)[0] = 0x18;
        Graphic(c)[1] = 0x18;
        Graphic(c)[16] = 0x40;   // m0
    }
    // Flags 0xC9 are m0 (80), no second flags byte (40), the empty plane 3 (08) and plane 0 (01).
    // Header 02 covers the two rows of 0x18, and m0 = 0x40 comes last.
    const Bytes encoded = L({0xC9, 0x02, 0x18, 0x18, 0xF0, 0xF0, 0x40});
    Bytes expected = L({31, 0, 2, 0, 0, 1, 0xF0, 3, 4});
    expected.insert(expected.end(), encoded.begin(), encoded.end());
    expected.push_back(4);
    const Bytes got = Update();
    EXPECT_EQ(got, expected);
    const std::size_t cellAt = 9;
    ASSERT_GT(got.size(), cellAt);
    const DecodedCell d = DecodeWide(got.data() + cellAt, got.size() - cellAt, 0x81, 16);
    EXPECT_EQ(0, std::memcmp(d.bytes, Graphic(0), 28));
    EXPECT_EQ(std::memcmp(w->previousGraphic.data(), w->graphicBuffer.data(), 4 * 28), 0);

    // The data of cell 2 changes (bit 7 of the cell value says so): only that cell is sent.
    Graphic(2)[3] = 0x81;
    // All four cell values change, yet cells 0, 1 and 3 still match previousGraphic and are
    // skipped. A second position code leads to column 2, where row 3 adds the run 31 81.
    for (int c = 0; c < 4; ++c) w->bodyOrigin[c] ^= 0x80;
    EXPECT_EQ(Update(), L({31, 0, 2, 0, 0, 2, 2, 0, 1, 0xF0, 0xC9, 0x02, 0x18, 0x18, 0x31, 0x81, 0xF0, 0xF0, 0x40, 4}));

    // Nothing changed: nothing is sent, not even a stray position code.
    for (int c = 0; c < 4; ++c) w->bodyOrigin[c] ^= 0x80;
    EXPECT_EQ(Update(), Bytes{});
}

TEST_F(WideWindowTest, ColumnAndPrintProcedures) {
    for (int c = 0; c < 3; ++c) Graphic(c)[0] = 0x01;
    WIN_BeginDisplayList();
    const std::size_t start = WIN_ListLength();
    w->graphicProcs[2](0, 1, 5, value, Graphic(0), w->previousGraphic.data(), 28, 28, w);
    const Bytes cell = L({0x41, 0x01, 0x01, 0xF0});
    Bytes expected = L({2, 5, 0, 1, 0xF0});
    expected.insert(expected.end(), cell.begin(), cell.end());
    expected.insert(expected.end(), {2, 5, 1});
    expected.insert(expected.end(), cell.begin(), cell.end());
    EXPECT_EQ(Bytes(WIN_ListStart() + start, WIN_ListStart() + WIN_ListLength()), expected);

    // Printing hands the run's cells to the print job one by one, identical ones behind their count.
    static std::vector<std::string> printed;
    // The list is static because the hooks below are lambdas without captures, so it must be
    // emptied before use.
    printed.clear();
    const WinPrintServices saved = WIN_PrintServices();
    WIN_PrintServices().emitRepeat = [](int n) { printed.push_back("repeat " + std::to_string(n)); };
    WIN_PrintServices().emitGraphicLine = [](const std::uint8_t* c, int mask, WindowRecord*) {
        printed.push_back("pixels " + std::to_string(c[0]) + " mask " + std::to_string(mask));
    };
    WIN_PrintServices().emitTextLine = [](const std::uint8_t* c, WindowRecord*) {
        printed.push_back("text " + std::to_string(c[0]));
    };
    // Cells 0 to 2 are equal and give one repeat 3 with one cell. After cell 1 changes, cells 0
    // and 1 are printed separately.
    w->graphicProcs[3](0, 2, 0, value, Graphic(0), nullptr, 28, 28, w);
    Graphic(1)[0] = 0x02;
    w->graphicProcs[3](0, 1, 0, value, Graphic(0), nullptr, 28, 28, w);
    std::uint8_t g12[12] = {0x05};
    WIN_GraphicPrintRun12(0, 0, 0, value, g12, nullptr, 12, 12, w);
    // The hooks are global, so they are restored before the results are checked.
    WIN_PrintServices() = saved;
    EXPECT_EQ(printed, (std::vector<std::string>{"repeat 3", "pixels 1 mask 129", "pixels 1 mask 129",
                                                 "pixels 2 mask 129", "text 5"}));

    // The printer sees one plane with the marker lines in it, and the character a cell carries.
    std::uint8_t* g = Graphic(3);
    g[0] = 0x80;
    g[5] = 0x01;
    g[16] = 'Q';        // the character (first marker byte)
    g[16 + 2] = 0x10;   // a marker line
    const WinPixelCell p = WIN_ReadPixelCell(g, WIN_GraphicPlaneMask(w), w);
    EXPECT_EQ(p.character, 'Q');
    EXPECT_EQ(p.bits[0], 0x90);
    EXPECT_EQ(p.bits[5], 0x11);
    EXPECT_EQ(p.bits[1], 0x10);
    EXPECT_TRUE(p.highestPlaneSet);
}

// A line of larger cells that outgrows the list goes on in the next list, behind a position code.
TEST_F(WideWindowTest, ALongRunContinuesInTheNextList) {
    std::vector<std::uint8_t> cells(40 * 28, 0);
    // Neighbouring rows and cells differ and no byte is zero, so no repeat code shortens the run
    // and each cell takes the same number of bytes.
    for (int c = 0; c < 40; ++c)
        for (int r = 0; r < 16; ++r) cells[static_cast<std::size_t>(c) * 28 + r] = static_cast<std::uint8_t>(c + r + 1);
    std::vector<std::uint8_t> previous(cells.size(), 0);
    WIN_BeginDisplayList();
    WIN_SetContinuationSlot(w->slotId);
    // Leaves under 600 bytes in the list, while 40 cells of 19 bytes need 760, so the run has to
    // break.
    const std::vector<std::uint8_t> filler(WIN_BLOCK_SIZE - 600, 7);
    WIN_ListPutBytes(filler.data(), filler.size());
    Sent().clear();
    WIN_GraphicSendRunWide(0, 39, 2, value, cells.data(), previous.data(), 28, 28, w);
    ASSERT_EQ(Sent().size(), 1u);
    const Bytes& first = Sent()[0];
    EXPECT_LE(first.size(), WIN_BLOCK_SIZE);
    EXPECT_EQ(Bytes(first.end() - 2, first.end()), L({4, 14}));
    // The cells of the first list and of the next one read back as the cells in their order.
    const std::size_t cellBytes = 1 + 17 + 1;   // flags, one run of 16 literals, plane end
    // Takes off the two closing bytes, the four in front of the list, the filler and the pair 1,
    // 0xF0. What remains is whole cells.
    const std::size_t inFirst = (first.size() - 2 - 4 - filler.size() - 2) / cellBytes;
    const Bytes next(WIN_ListStart(), WIN_ListStart() + WIN_ListLength());
    ASSERT_GE(next.size(), 9u);
    EXPECT_EQ(Bytes(next.begin(), next.begin() + 7),
              L({0, 35, 31, static_cast<int>(w->slotId), 2, static_cast<int>(inFirst), 2}));
    EXPECT_EQ(Bytes(next.begin() + 7, next.begin() + 9), L({1, 0xF0}));
    // Nine bytes reopen the contents at the right column. Both parts adding up to 40 shows that
    // the break neither loses nor doubles a cell.
    EXPECT_EQ(inFirst + (next.size() - 9) / cellBytes, 40u);
    const DecodedCell d = DecodeWide(next.data() + 9, next.size() - 9, 0x81, 16);
    EXPECT_EQ(0, std::memcmp(d.bytes, cells.data() + inFirst * 28, 16));
    EXPECT_EQ(previous, cells);
}

// The cell is encoded before its repeat count is known, so 3 and the count are slipped in at its
// start. The three cell bytes move up by two and the 7 in front stays.
TEST(RepeatCode, InsertedInFrontOfTheCell) {
    FreshDisplay();
    WIN_BeginDisplayList();
    WIN_ListPut8(7);
    const std::size_t at = WIN_ListLength();
    WIN_ListPutBytes("\x41\x01\x01", 3);
    WIN_InsertRepeatCode(at, 9);
    EXPECT_EQ(Bytes(WIN_ListStart() + at - 1, WIN_ListStart() + WIN_ListLength()), L({7, 3, 9, 0x41, 1, 1}));
}

}  // namespace
