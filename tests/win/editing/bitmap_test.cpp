// The icon text format and the bitmap editor's round trip.
#include <gtest/gtest.h>

#include <random>

#include "core/store_backup.h"
#include "win/bitmap_edit.h"
#include "win/editing/edit_fixture.h"
#include "win/icon_text.h"

namespace {

std::string Row(const IconPixels& p, int r) { return std::string(p[static_cast<std::size_t>(r)].data(), ICON_SIZE); }

TEST(IconText, RowsOccurrencesAndEncodings) {
    std::array<char, ICON_SIZE> row{};
    ICON_ParseRow("16r", &row);
    EXPECT_EQ(std::string(row.data(), 16), std::string(16, 'r'));
    ICON_ParseRow("1r", &row);
    EXPECT_EQ(std::string(row.data(), 16), "r" + std::string(15, ' '));
    ICON_ParseRow("2b3 12X", &row);   // 12 X pixels cut to the row's end
    EXPECT_EQ(std::string(row.data(), 16), "bb   XXXXXXXXXXX");
    EXPECT_EQ(ICON_WriteRow(row, ICON_RLE), "2b3 11X");
    EXPECT_EQ(ICON_WriteRow(row, ICON_NATIVE), "bb   XXXXXXXXXXX");
    // Inline: "Load" is no icon, 16r,16R is one; a block counts too.
    IconOccurrence icon;
    const std::string text = "MENUITEM \"[Load]x\" \"\"\nTOOLITEM \"[16r,16R]t\"\n[\n 3g\n]\n";
    ASSERT_TRUE(ICON_Find(text, 1, &icon));
    EXPECT_FALSE(icon.block);
    EXPECT_EQ(icon.encoding, ICON_RLE);
    EXPECT_EQ(Row(icon.pixels, 1), std::string(16, 'R'));
    EXPECT_EQ(Row(icon.pixels, 2), std::string(16, ' '));
    ASSERT_TRUE(ICON_Find(text, 2, &icon));
    EXPECT_TRUE(icon.block);
    EXPECT_EQ(Row(icon.pixels, 0), " ggg" + std::string(12, ' '));
    EXPECT_FALSE(ICON_Find(text, 3, &icon));
}

TEST(IconText, SignatureRoundTrips) {
    EXPECT_EQ(ICON_EncodeSignature(ICON_Blank()), "");
    EXPECT_EQ(ICON_Write(ICON_Blank(), ICON_SIGNATURE, false), "");
    std::mt19937 rng(7);
    const std::string colours[] = {" @", " rgb", "XW", "sS@ rR", "c"};
    for (const std::string& set : colours) {
        for (int k = 0; k < 5; ++k) {
            IconPixels p = ICON_Blank();
            for (auto& row : p)
                for (char& c : row) c = set[rng() % set.size()];
            if (k == 4) p[3] = p[9];   // copied rows
            const std::string encoded = ICON_EncodeSignature(p);
            EXPECT_EQ(ICON_DecodeSignature(encoded), p) << set << " " << encoded;
        }
    }
    // A 16 x 16 single colour (no planes) reads back unchanged too.
    IconPixels full;
    for (auto& row : full) row.fill('G');
    EXPECT_EQ(ICON_DecodeSignature(ICON_EncodeSignature(full)), full);
}

using Bitmap = EditTest;

TEST_F(Bitmap, EditAndSaveKeepsTheBackup) {
    const std::string original = "TOOLBAR\n(\n TOOLITEM \"tip\" \"[2r,,3b]\" \"PRINT 1\"\n)\n";
    Write("t.men", original);
    COM_SetBackupFiles(true);
    ASSERT_TRUE(Cmd("BITMAPEDIT " + Path("t.men")));
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_TRUE(BMP_LoadIcon(w, 1));
    BitmapEditState* s = BMP_State(w);
    EXPECT_EQ(Row(s->pixels, 2), "bbb" + std::string(13, ' '));
    BMP_TypePixel(w, 'G');
    BMP_TypePixel(w, 'Q');   // no pixel: ignored
    EXPECT_TRUE(s->modified);
    BMP_SaveIcon(w);
    EXPECT_EQ(ReadFile(Path("t.men")), "TOOLBAR\n(\n TOOLITEM \"tip\" \"[Gr,,3b,,,,,,,,,,,,,]\" \"PRINT 1\"\n)\n");
    EXPECT_EQ(ReadFile(Path("t.bak")), original);
    EXPECT_FALSE(s->modified);
    // In SIGNATURE and back: the pixels survive.
    const IconPixels before = s->pixels;
    BMP_SetEncoding(w, ICON_SIGNATURE);
    BMP_SaveIcon(w);
    ASSERT_TRUE(BMP_LoadIcon(w, 1));
    EXPECT_EQ(s->encoding, ICON_SIGNATURE);
    EXPECT_EQ(s->pixels, before);
    for (int i = 0; i < 16; ++i) BMP_Rotate(w, -1, 0);
    EXPECT_EQ(s->pixels, before);
    COM_ResetBackup();
}

}  // namespace
