/*
 * Feeds configuration lines to the Qt front end and checks what they change, both in the binary
 * reply to DL_QUERY and in the tables behind GUI_Settings(). Replies start with a 16-bit length;
 * for a refused line the error column and a zero-terminated text follow. Settings pile up from
 * line to line until GUI_ResetSettings.
 */
#include <cstring>

#include "qt_fixture.h"

using qttest::QtFront;

namespace {

std::string ErrorText(const std::vector<std::uint8_t>& r) { return std::string(reinterpret_cast<const char*>(r.data() + 4)); }
int ErrorColumn(const std::vector<std::uint8_t>& r) { return HOST_GetU16(r.data() + 2); }

}  // namespace

TEST_F(QtFront, CapabilityRecordOfTheDefaults) {
    const auto r = Run({DL_QUERY});
    ASSERT_EQ(HOST_GetU16(r.data()), 369);
    // The length does not count its own two bytes: the last byte checked below is p[113 + 255],
    // which is p[368] of 369.
    const std::uint8_t* p = r.data() + 2;
    EXPECT_EQ(p[0], 0x20);
    EXPECT_EQ(p[1], 0x42);
    EXPECT_EQ(p[2], 0x76);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 3), "WINDOWS");
    EXPECT_EQ(p[66], 8);
    EXPECT_EQ(p[67], 16);
    EXPECT_EQ(p[85], 1);   // MDI
    EXPECT_EQ(p[86], 0x73);
    // Without COLUMNS and LINES the full-screen size in small cells decides, kept to 255.
    EXPECT_EQ(p[64], 1280 / 6 > 255 ? 255 : 1280 / 6);
    EXPECT_EQ(p[65], 977 / 9);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(p[113 + b], 0) << b;
}

TEST_F(QtFront, ScreenKeysAndTheirErrors) {
    struct Case {
        const char* line;
        int column;   // -1: accepted
    };
    // Columns count from 0: in "ATTR 7 = 12x" the x stands at 11, in "ATTR 7=1" the "=" at 6,
    // where a blank is needed. Keys match exactly, so "font=SMALL" and "MWI " with its trailing
    // blank fail at 0 like an unknown key.
    const Case cases[] = {
        {"COLUMNS=x", 8},        {"COLUMNS=81", -1},     {"LINES=30", -1},       {"NOSUCHKEY", 0},
        {"PALETTE 48 = 1,2,3", 8}, {"ATTR 256 = 5", 5},  {"ATTR 7 = 12x", 11},   {"ATTR 7=1", 6},
        {"PALETTE 47 = 1,2,3,", 18}, {"PALETTE 46 = 1,2,3 4 5 6", -1},          {"FONT=SMALL", -1},
        {"font=SMALL", 0},       {"FONT=Small", -1},     {"MWI", -1},            {"MWI ", 0},
    };
    for (const Case& c : cases) {
        qtfe::GUI_ResetSettings();
        const auto r = Config(c.line);
        if (c.column < 0) {
            EXPECT_EQ(HOST_GetU16(r.data()), 0) << c.line;
        } else {
            ASSERT_EQ(HOST_GetU16(r.data()), 32) << c.line;
            EXPECT_EQ(ErrorColumn(r), c.column) << c.line;
            EXPECT_EQ(ErrorText(r), "syntax error");
        }
    }
}

TEST_F(QtFront, SettingsReachTheRecordAndTheTables) {
    Config("COLUMNS=81");
    Config("FONT=SMALL");
    Config("MWI");
    Config("ATTR 7 = 84148480");
    Config("PALETTE 46 = 1,2,3 4 5 6");
    const auto r = Run({DL_QUERY});
    const std::uint8_t* p = r.data() + 2;
    // The 81 columns asked for are reported as 84.
    EXPECT_EQ(p[64], 84);
    EXPECT_EQ(p[66], 7);
    EXPECT_EQ(p[67], 13);
    EXPECT_EQ(p[85], 0);
    const qtfe::DisplaySettings& s = qtfe::GUI_Settings();
    EXPECT_EQ(s.attributes[7], 84148480u);
    EXPECT_EQ(s.palette[46].colour, QColor(1, 2, 3));
    // The line names entry 46 only; its second triple runs on into 47.
    EXPECT_EQ(s.palette[47].colour, QColor(4, 5, 6));
    EXPECT_FALSE(s.palette[47].derived);

    // A face name in mixed case after FONT= is a face, not the small size.
    qtfe::GUI_ResetSettings();
    Config("FONT=Small");
    EXPECT_EQ(qtfe::GUI_Settings().normalWidth, 8);
    EXPECT_EQ(qtfe::GUI_Settings().fonts[3].face, "Small");
}

TEST_F(QtFront, RefusedPaletteLineChangesNothing) {
    // Held by value, so the comparison below is with the old colour. The first triple is valid by
    // itself and must still not be stored.
    const QColor before = qtfe::GUI_Settings().palette[46].colour;
    Config("PALETTE 46 = 1,2,3 4 5 6,7,8,9");   // a third triple has no entry 48
    EXPECT_EQ(qtfe::GUI_Settings().palette[46].colour, before);
}
