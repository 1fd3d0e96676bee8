// The MAP group's windows on the simulator: the region list with a column for each attribute in
// use, and the module state window.
#include <algorithm>

#include "debug/mapper.h"
#include "win/output.h"
#include "list_fixture.h"

namespace {

class MapWindows : public SimViews {
protected:
    // The separator glyphs between the columns as '|'.
    static std::string Ruled(std::string text) {
        std::replace(text.begin(), text.end(), static_cast<char>(WIN_GLYPH_SEPARATOR), '|');
        return text;
    }
    void SetUp() override {
        SimViews::SetUp();
        ASSERT_EQ(Run("MAP.RESet"), "");
    }
    void TearDown() override {
        Run("MAP.RESet");
        SimViews::TearDown();
    }
};

TEST_F(MapWindows, ListShowsARowPerRegionAndAColumnPerAttributeInUse) {
    WindowRecord* w = Open("MAP.List", 10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "MAP.List");
    EXPECT_EQ(w->maxFixedColumns, 23);   // the 22 columns of the range and a rule
    // An unmapped map: one region, the columns that are always there, the rest of the rows blank.
    EXPECT_EQ(Ruled(HeaderLine(w, 1)), "       address        |type   |bus    |attributes");
    EXPECT_EQ(Ruled(Lines(w, 3, true)), "      C:000000--FFFFFF|       |       |\n\n\n");

    ASSERT_EQ(Run("MAP.PROTECT 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.BUS16 0x8000--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.CONST C:0x8000--0x8FFF"), "");
    ASSERT_EQ(Run("MAP.Wait 3 0x9000--0x9FFF"), "");
    Draw(w);
    EXPECT_EQ(Ruled(HeaderLine(w, 1)), "       address        |type   |bus    |const|waits  |attributes");
    EXPECT_EQ(Ruled(Lines(w, 6, true)),
              "      C:000000--007FFF|       |       |     |0.     |protect\n"
              "      C:008000--008FFF|       |bus16  |const|0.     |protect\n"
              "      C:009000--009FFF|       |bus16  |     |3.     |protect\n"
              "      C:00A000--00FFFF|       |bus16  |     |0.     |protect\n"
              "      C:010000--FFFFFF|       |       |     |0.     |\n"
              "\n");
}

TEST_F(MapWindows, OnchipAndRomRegionsShowTheirKindAndSource) {
    EMU_MapSetOnchipRange(0xFFC000, 0xFFEFFF, 1);
    ASSERT_EQ(EMU_MapApply(0, 0x20000, 0x2FFFF, MAPF_ROM, MAPF_ROM), 1);
    ASSERT_EQ(EMU_MapApply(0, 0x40000, 0x4FFFF, MAPF_ROM | MAPF_WORD | MAPF_GAP, MAPF_ROM | MAPF_WORD | MAPF_GAP), 1);
    WindowRecord* w = Open("MAP.List", 10);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> rows;
    for (int i = 0; i < 7; ++i) rows.push_back(Line(w, i));
    EXPECT_EQ(Ruled(rows[1]), " rom   |bus8   |byte, ERROR");   // no emulation-memory module serves it
    // A gap ends behind its group: nothing serves it.
    EXPECT_EQ(Ruled(rows[3]), " rom   |bus16  |word, gap  00/--------");
    EXPECT_EQ(Ruled(rows[5]), " onchip|       | onchip");
}

TEST_F(MapWindows, MapAloneOpensTheModuleStateWindow) {
    WindowRecord* w = Open("MAP", 10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->requestedWidth, 61);
    EXPECT_EQ(w->requestedHeight, 4);   // no module: the four lines are blank
    EXPECT_EQ(Ruled(HeaderLine(w, 1)), "   ram   used| break   used|blocks   used|         type|speed");
    EXPECT_EQ(Lines(w, 4), "\n\n\n\n");
}

}  // namespace
