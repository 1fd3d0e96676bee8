// The icon text format and the bitmap editor's round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/store_backup.h"
#include "front/headless/screen_model.h"
#include "win/input_queue.h"
#include "win/viewers.h"
#include "win/bitmap_edit.h"
#include "win/editing/edit_fixture.h"
#include "win/form.h"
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

// The cursor keys as the display sends them (scroll events of the arrow keys), wrapping at the
// edges.
TEST_F(Bitmap, CursorKeysMoveThePixelCursorAroundTheEdges) {
    Write("k.men", "[\n16r\n]\n");
    ASSERT_TRUE(Cmd("BITMAPEDIT " + Path("k.men")));
    WindowRecord* w = WIN_CurrentWindow();
    BitmapEditState* s = BMP_State(w);
    struct Case {
        std::uint16_t key;   // 81 right, 82 down, 84 left, 88 up
        int column, row;
    };
    const Case cases[] = {{84, 15, 0}, {88, 15, 15}, {81, 0, 15}, {82, 0, 0}, {82, 0, 1}, {81, 1, 1}};
    for (const Case& c : cases) {
        std::uint16_t event[] = {0x6204, static_cast<std::uint16_t>(w->slotId), c.key, 0};
        WIN_PostEvent(event, 4);
        Events();
        EXPECT_EQ(s->cursorColumn, c.column) << c.key;
        EXPECT_EQ(s->cursorRow, c.row) << c.key;
    }
    EXPECT_EQ(w->scrollLine, 0);   // the keys moved the cursor, not the view
}

// The header as the screen model shows it: the title label, the context lines of the loaded icon;
// Show opens the preview whose button carries the icon; Find... searches the file and the editor
// loads the icon that holds the match.
TEST_F(Bitmap, TheHeaderShowsTheContextPreviewsAndFindsIcons) {
    Write("m.men", "\t; a toolbar\n[\n16r\n1r\n]\nTOOLITEM \"[16g]Load\"\n");
    ASSERT_TRUE(Cmd("BITMAPEDIT " + Path("m.men")));
    WindowRecord* w = WIN_CurrentWindow();
    BitmapEditState* s = BMP_State(w);
    auto refresh = [&] {
        for (int i = 0; i < WIN_WindowCount(); ++i) WIN_WindowAt(i)->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
        WIN_UpdateGuiScreen();
        Events();
    };
    auto field = [&](WindowRecord* in, const char* label) {
        for (const FormField* f = static_cast<const FormField*>(in->form); f && f->mask; ++f)
            if (f->text && f->kind != 4 && std::string(static_cast<const char*>(f->text)) == label) return f;
        return static_cast<const FormField*>(nullptr);
    };
    auto activate = [&](WindowRecord* in, const char* label, const char* typed = "") {
        CBF_SetCommandLine(typed, static_cast<int>(std::strlen(typed)));
        WIN_SetCurrentWindow(in);
        ASSERT_NE(field(in, label), nullptr) << label;
        WIN_ActivateField(in, field(in, label));
        refresh();
    };
    // Without an icon Find... does nothing.
    activate(w, "[:FIND]Find...");
    EXPECT_EQ(WIN_WindowCount(), 1);
    ASSERT_TRUE(BMP_LoadIcon(w, 1));
    refresh();
    EXPECT_EQ(s->context, (std::array<std::string, 3>{"        ; a toolbar", "[", "16r"}));
    const std::string model = GUI_ModelText();
    EXPECT_NE(model.find("form: [[:left]] [[:right]] [[:up]] [[:down]] \x14 Bitmap \x16 [[:up3d]] [[:down3d]] [Find...]"),
              std::string::npos) << model;
    EXPECT_NE(model.find("form: <        ; a toolbar>\nform: <[>\nform: <16r>\n"), std::string::npos) << model;

    // Show: a small window titled Bitmap with one button, the icon's rows in front of "Test".
    BMP_TypePixel(w, 'G');
    activate(w, "Show ");
    ASSERT_EQ(WIN_WindowCount(), 2);
    WindowRecord* preview = WIN_CurrentWindow();
    EXPECT_EQ(preview->title, "Bitmap");
    EXPECT_EQ(preview->contentWidth, 13);
    EXPECT_EQ(preview->contentHeight, 3);
    const std::string text = BMP_PreviewText(s->pixels);
    std::string rows = "G" + std::string(15, 'r') + ",r" + std::string(15, ' ');
    for (int r = 2; r < ICON_SIZE; ++r) rows += "," + std::string(16, ' ');
    EXPECT_EQ(text, "[" + rows + "]Test");
    EXPECT_NE(GUI_ModelText().find("form: [" + text + "]"), std::string::npos) << GUI_ModelText();

    // Modified: no search; saved, Find... finds "Load" in the second icon's line and that icon loads.
    activate(w, "[:FIND]Find...");
    EXPECT_EQ(WIN_WindowCount(), 2);
    BMP_SaveIcon(w);
    activate(w, "[:FIND]Find...");
    ASSERT_EQ(WIN_WindowCount(), 3);
    WindowRecord* dialog = WIN_CurrentWindow();
    const FormField* textField = nullptr;
    int edits = 0;
    for (const FormField* f = static_cast<const FormField*>(dialog->form); f->mask; ++f)
        if (f->kind == 16 && edits++ == 1) textField = f;
    ASSERT_NE(textField, nullptr);
    CBF_SetCommandLine("Load", 4);
    WIN_SetCurrentWindow(dialog);
    WIN_ActivateField(dialog, textField);
    activate(dialog, "Find Next");
    EXPECT_EQ(s->icon, 2);
    EXPECT_EQ(s->pixels[0][0], 'g');
    EXPECT_EQ(s->context[2], "TOOLITEM \"[16g]Load\"");
}

}  // namespace
