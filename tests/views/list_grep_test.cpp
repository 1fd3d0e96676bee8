/*
 * Runs Data.GREP commands on the list program and checks the result window's hit count, header and
 * rows, then the code list that a double click on a hit opens. Both tests load the image and its
 * symbols before they search. They are built only where ZQ7_LISTPROG is defined.
 */
#include "views/grep.h"

#include "list_fixture.h"
#include "list_program.h"
#include "views/list.h"

namespace {

class GrepWindowTest : public SimViews {
protected:
    void TearDown() override {
        SYM_Reset();
        SimViews::TearDown();
    }
    WindowRecord* Search(const std::string& line) {
        WIN_NextWindowPos().height = 20;
        WIN_NextWindowPos().width = 100;
        EXPECT_EQ(Run(line), "");
        WindowRecord* w = Newest();
        // The search advances with the redraws, so drawing repeats until its state reads 0. The
        // limit of 20 draws keeps an unfinished search from hanging the test.
        for (int i = 0; w && i < 20 && GREP_SearchState(w) != 0; ++i) Draw(w);
        return w;
    }
};

#ifdef ZQ7_LISTPROG
TEST_F(GrepWindowTest, HitsOfAllSourceFilesUnderTheirFileRow) {
    LoadProgram();
    BuildSymbols(LoadReference());
    const std::vector<std::string> file = SourceFileLines();
    struct Case {
        const char* command;
        int hits;
    };
    const Case cases[] = {
        {"Data.GREP \"counter\" \"*\"", 3},        // the declaration and the two uses
        {"Data.GREP \"COUNTER\"", 3},              // letters match in either case
        {"Data.GREP \"COUNTER\" /Case", 0},
        {"Data.GREP \"sum\" /Word", 5},            // not "sum" inside another word
        {"Data.GREP \"next\" \"nomodule\"", 0},    // the file pattern names no module
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WindowRecord* w = Search(c.command);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(GREP_SearchState(w), 0);
        EXPECT_EQ(GREP_HitCount(w), c.hits);
        EXPECT_EQ(HeaderLine(w, 1), "                 line hits:    " + std::to_string(c.hits));
        if (c.hits) {
            EXPECT_EQ(Line(w, 0), "list_prog.c");
            EXPECT_EQ(GREP_RowAddress(w, 0), 0u);
            const std::string row = Line(w, 1, true);
            // Columns 11 to 20 of the fixed part hold the line number, which indexes the file's
            // lines directly; stoi skips the leading blanks.
            const int number = std::stoi(row.substr(11, 10));
            EXPECT_EQ(Line(w, 1), file[static_cast<std::size_t>(number)]);
        }
        WIN_DestroyWindow(w);
    }
}

TEST_F(GrepWindowTest, ADoubleClickListsTheHitsAddress) {
    LoadProgram();
    BuildSymbols(LoadReference());
    WindowRecord* w = Search("Data.GREP \"counter++\"");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(GREP_HitCount(w), 1);
    // Row 0 names the file, so the single hit is on row 1.
    const std::uint32_t address = GREP_RowAddress(w, 1);
    EXPECT_EQ(address, 0x150u);   // line 19, as the reference listing places it
    // The cursor row and current window are set first, as they tell the message which hit was
    // clicked.
    w->cursorLine = static_cast<std::int16_t>(1);
    WIN_SetCurrentWindow(w);
    w->windowProc(w, 4);
    WindowRecord* list = Newest();
    ASSERT_NE(list, w);
    Draw(list);
    ASSERT_FALSE(LIST_Rows(list).empty());
    EXPECT_EQ(LIST_Rows(list)[0].address, 0x150u);
}
#endif

}  // namespace
