// Data.IMAGE on the scripted controller: the pixels of each format in the window's graphic cells,
// the palettes, BottomUp, what is read, and the failures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../win/win_support.h"
#include "debug/debug_fixture.h"
#include "front/headless/screen_model.h"
#include "views/graph/image.h"
#include "win/display/palette_field.h"
#include "win/display/startup.h"
#include "win/plot.h"
#include "win/refresh.h"

namespace {

struct Read {
    std::uint32_t address, length;
};

class DataImage : public DebugFixture {
protected:
    std::vector<Read> reads;

    void SetUp() override {
        DebugFixture::SetUp();
        winsupport::FreshDisplay(true, 132, 40);
        WIN_Screen().graphicCellOption = 1;   // full graphic cells, as the headless and Qt displays ask
        GUI_ModelReset();
        DATA_ResetImagesForTests();
        Up();
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] == 10) reads.push_back({LINK_Get32(m, LM_ADDRESS), LINK_Get32(m, LM_LENGTH)});
        };
    }
    void TearDown() override {
        winsupport::FreshDisplay();
        DebugFixture::TearDown();
    }
    void Poke(std::uint32_t address, const std::vector<int>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) emu.memory[address + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(bytes[i]);
    }
    // Opens the picture and runs one update pass; the window is the front one.
    WindowRecord* Open(const std::string& args, int width = -1, int height = -1) {
        if (width > 0) {
            WIN_NextWindowPos().width = width;
            WIN_NextWindowPos().height = height;
        }
        EXPECT_EQ(DebugCommand("Data.IMAGE " + args), "");
        WindowRecord* w = WIN_WindowAt(0);
        EXPECT_NE(w, nullptr);
        reads.clear();
        Pass(w);
        return w;
    }
    static void Pass(WindowRecord* w) {
        w->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
        WIN_UpdateGuiScreen();
        // The headless screen model takes the picture's cells as it takes every other list.
        for (const winsupport::Bytes& l : winsupport::Sent()) EXPECT_TRUE(GUI_ModelApplyList(l.data(), l.size()));
        winsupport::Sent().clear();
    }
    static std::string Pixels(const WindowRecord* w, int y, int n) {
        std::string s;
        for (int x = 0; x < n; ++x) s += static_cast<char>("0123456789ABCDEF"[DATA_ImagePixel(w, x, y) & 0xF]);
        return s;
    }
    // The same row as the headless screen model received it.
    static std::string ModelPixels(const WindowRecord* w, int y, int n) {
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        std::string s;
        for (int x = 0; m && x < n; ++x) s += static_cast<char>("0123456789ABCDEF"[m->Pixel(x, y) & 0xF]);
        return s;
    }
    static std::vector<int> Entry(const WindowRecord* w, int n) {
        const std::int32_t* p = DATA_ImagePalette(w);
        return {p[3 * n], p[3 * n + 1], p[3 * n + 2]};
    }
};

TEST_F(DataImage, EachFormatPutsItsPixelsIntoTheCellPlanes) {
    struct Case {
        const char* options;
        int width;
        std::vector<int> line;
        const char* pixels;   // the first row as colour indexes
        std::uint32_t readLength;
    };
    const Case cases[] = {
        // A width of 12 reads two bytes and draws all their 16 bits, in two cells.
        {"/MONO", 12, {0xA5, 0x0F}, "1010010100001111", 2},
        // Bits 3-7 of an RGB byte are ignored.
        {"/RGB", 4, {0x07, 0xF9, 0x02, 0x04}, "7124", 4},
        // Width 3 reads two bytes; the fourth nibble lies in the same cell and is shown.
        {"/CGA", 3, {0x1F, 0xA3}, "1FA3", 2},
    };
    for (const Case& c : cases) {
        Poke(0x1000, c.line);
        WindowRecord* w = Open("0x1000 " + std::to_string(c.width) + ". 1. " + c.options);
        const int n = static_cast<int>(std::string(c.pixels).size());
        EXPECT_EQ(Pixels(w, 0, n), c.pixels) << c.options;
        EXPECT_EQ(ModelPixels(w, 0, n), c.pixels) << c.options;
        ASSERT_EQ(reads.size(), 1u) << c.options;
        EXPECT_EQ(reads[0].address, 0x1000u);
        EXPECT_EQ(reads[0].length, c.readLength) << c.options;
        // The picture's cells are graphic cells of the window's kind, changed at every pass.
        const ScreenCell cell = w->bodyOrigin[0];
        EXPECT_TRUE(WIN_IsGraphicCell(cell)) << c.options;
        EXPECT_EQ(cell & 0x7F, static_cast<ScreenCell>(w->slotId));
        Pass(w);
        EXPECT_EQ((w->bodyOrigin[0] ^ cell) & 0xFFFF, 0x80u) << c.options;
        WIN_DestroyWindow(w);
    }
    // A 1 x 1 MONO picture reads one byte and shows its top bit only.
    Poke(0x2000, {0x80});
    WindowRecord* w = Open("0x2000 1. 1.");
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].length, 1u);
    EXPECT_EQ(DATA_ImagePixel(w, 0, 0), 1);
    EXPECT_EQ(DATA_ImagePixel(w, 1, 0), 0);
}

TEST_F(DataImage, PalettesListedAndFromTargetMemory) {
    // Listed: value 3n, 3n+1, 3n+2 are entry n; the rest is black.
    Poke(0x1000, {0, 1});
    WindowRecord* w = Open("0x1000 2. 1. /PALETTE256 255. 0 0");
    EXPECT_EQ(Entry(w, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Entry(w, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Pixels(w, 0, 2), "01");
    EXPECT_EQ(ModelPixels(w, 0, 2), "01");
    const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
    ASSERT_EQ(m->palette.size(), 768u);
    EXPECT_EQ(std::vector<int>(m->palette.begin(), m->palette.begin() + 4), (std::vector<int>{255, 0, 0, 0}));
    // A 769th value is not stored.
    std::string many;
    for (int i = 0; i < 769; ++i) many += " 7";
    WIN_DestroyWindow(w);
    WindowRecord* full = Open("0x1000 2. 1. /P256" + many);
    EXPECT_EQ(Entry(full, 255), (std::vector<int>{7, 7, 7}));
    WIN_DestroyWindow(full);

    struct Table {
        const char* option;
        int bytesPerEntry;
        std::vector<int> entry5;
        std::vector<int> rgb;
    };
    const Table tables[] = {
        {"/P256X6", 1, {0xFF}, {255, 255, 255}},
        {"/P256X6", 1, {0x30}, {255, 0, 0}},
        {"/PALETTE256X12", 2, {0xF1, 0x2F}, {17, 34, 255}},
        {"/P256X24", 4, {0x12, 0xFF, 0x80, 0x00}, {255, 128, 0}},
    };
    for (const Table& t : tables) {
        Poke(0x4000 + 5 * static_cast<std::uint32_t>(t.bytesPerEntry), t.entry5);
        WindowRecord* p = Open("0x1000 2. 1. " + std::string(t.option) + " 0x4000");
        EXPECT_EQ(Entry(p, 5), t.rgb) << t.option;
        ASSERT_EQ(reads.size(), 2u) << t.option;
        EXPECT_EQ(reads[0].address, 0x4000u);
        EXPECT_EQ(reads[0].length, 256u * static_cast<std::uint32_t>(t.bytesPerEntry)) << t.option;
        if (&t != &tables[std::size(tables) - 1]) WIN_DestroyWindow(p);
    }
    // The table is read at every pass; only a change goes to the display again.
    WindowRecord* p = WIN_WindowAt(0);
    p->changeFlags |= WIN_CH_REDRAW;
    WIN_RefreshAllWindows();
    EXPECT_FALSE(p->changeFlags & WIN_CH_PALETTE);
    WIN_UpdateGuiScreen();
    Poke(0x4000 + 4 * 5, {0, 1, 2, 3});
    p->changeFlags |= WIN_CH_REDRAW;
    WIN_RefreshAllWindows();
    EXPECT_TRUE(p->changeFlags & WIN_CH_PALETTE);
    EXPECT_EQ(Entry(p, 5), (std::vector<int>{1, 2, 3}));
}

TEST_F(DataImage, BottomUpAndOnlyTheVisibleRowsAreRead) {
    // 8 x 40 MONO, line n = n: the window shows two cell rows (32 pixel rows).
    for (int n = 0; n < 40; ++n) Poke(0x1000 + static_cast<std::uint32_t>(n), {n});
    WindowRecord* w = Open("0x1000 8. 40.", 10, 2);
    const int rows = w->geometry.height - w->geometry.headerLines;
    const int limit = rows * WIN_RowsPerCell(w);
    ASSERT_LT(limit, 40);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].length, static_cast<std::uint32_t>(limit));
    EXPECT_EQ(Pixels(w, 5, 8), "00000101");
    WIN_DestroyWindow(w);

    // BottomUp: memory line 0 is the lowest pixel row of the drawn area.
    WindowRecord* b = Open("0x1000 8. 40. /BU", 10, 2);
    EXPECT_EQ(Pixels(b, limit - 1, 8), "00000000");
    EXPECT_EQ(Pixels(b, limit - 2, 8), "00000001");
    std::string top;   // the top row shows memory line limit - 1
    for (int bit = 7; bit >= 0; --bit) top += ((limit - 1) >> bit) & 1 ? '1' : '0';
    EXPECT_EQ(Pixels(b, 0, 8), top);
}

TEST_F(DataImage, SizesOutOfRangeAndFailedReads) {
    const std::pair<const char*, const char*> bad[] = {
        {"0x1000 0 4", "##cbf_valtoosmall"},
        {"0x1000 4 2049.", "##cbf_valtoolarge"},
        {"0x1000 2049. 4", "##cbf_valtoolarge"},
    };
    for (const auto& [args, key] : bad) EXPECT_EQ(DebugCommand(std::string("Data.IMAGE ") + args), key) << args;
    EXPECT_EQ(WIN_WindowCount(), 0);

    // A failed read shows the emulator error in the window and starts again from the top.
    emu.statusFor[10] = 16;
    WindowRecord* w = Open("0x1000 64. 64.");
    EXPECT_EQ(DATA_ImageResumeRow(w), 0);
    EXPECT_FALSE(WIN_IsGraphicCell(w->bodyOrigin[0]));
    EXPECT_NE(WIN_CellChar(w->bodyOrigin[0]), ' ');
    emu.statusFor[10] = 1;
    Poke(0x1000, {0xFF});
    Pass(w);
    EXPECT_TRUE(WIN_IsGraphicCell(w->bodyOrigin[0]));
    EXPECT_EQ(Pixels(w, 0, 8), "11111111");
}

}  // namespace
