// The real program under a virtual X display: make run's demo configuration opens the frame, typed
// commands open painted windows, the screenshot shows their text, and QUIT ends with code 0; a form
// opened by a script hands the value typed into it back to the script.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "qt_fixture.h"

using qttest::QtFront;

namespace {

bool Have(const char* tool) {
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::uint32_t Big32(const std::string& d, std::size_t at) {
    return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
}

// A screenshot in the window dump format of a 24-bit TrueColor screen.
QImage ReadDump(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 100) return {};
    const std::uint32_t headerSize = Big32(d, 0), width = Big32(d, 16), height = Big32(d, 20), lsbFirst = Big32(d, 28) == 0,
                        bpp = Big32(d, 44), bytesPerLine = Big32(d, 48), colours = Big32(d, 76);
    const std::size_t start = headerSize + colours * 12;
    const std::uint32_t step = bpp / 8;   // 24-bit screens are dumped with 3 bytes a pixel
    if ((bpp != 24 && bpp != 32) || d.size() < start + std::size_t(bytesPerLine) * height) return {};
    QImage img(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(d.data() + start + y * bytesPerLine + x * step);
            img.setPixel(static_cast<int>(x), static_cast<int>(y), lsbFirst ? qRgb(p[2], p[1], p[0]) : qRgb(p[step - 3], p[step - 2], p[step - 1]));
        }
    return img;
}

// Whether the text, painted as the cell windows paint it (in the attribute code, the default one
// when none), appears anywhere in the screenshot: dark and light pixels compared, a few differences
// allowed. With a code the light pixels must also show the attribute's colours, so that a value
// drawn in one attribute is not taken for the same value in another.
bool ShowsText(const QImage& shot, const std::string& text, int code = -1) {
    std::vector<std::uint8_t> list;
    if (code >= 0) list = {DL_ATTRIBUTE, DL_ATTRIBUTE16, std::uint8_t(code & 0xFF), std::uint8_t(code >> 8)};
    for (const char c : text) list.push_back(static_cast<std::uint8_t>(c));
    list.push_back(DL_END_PAINT);
    const QImage t = qtfe::GUI_PaintToImage(list, static_cast<int>(text.size()), 1, 8, 16);
    auto dark = [](QRgb c) { return qGray(c) < 128; };
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 48 && std::abs(qGreen(a) - qGreen(b)) < 48 && std::abs(qBlue(a) - qBlue(b)) < 48;
    };
    auto differs = [&](QRgb want, QRgb got) { return dark(want) != dark(got) || (code >= 0 && !dark(want) && !near(want, got)); };
    const int allowed = t.width() * t.height() / 50;
    for (int y0 = 0; y0 + t.height() <= shot.height(); ++y0)
        for (int x0 = 0; x0 + t.width() <= shot.width(); ++x0) {
            int misses = 0;
            for (int y = 0; y < t.height() && misses <= allowed; ++y)
                for (int x = 0; x < t.width() && misses <= allowed; ++x)
                    misses += differs(t.pixel(x, y), shot.pixel(x0 + x, y0 + y));
            if (misses <= allowed) return true;
        }
    return false;
}

// The tools a session needs, or the reason to skip.
std::string Missing(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (!Have(tool)) return std::string(tool) + " is missing: scripts/install-deps.sh installs it";
    return {};
}

// Runs a session script under a virtual display with the program, the examples and system
// folders, the extra arguments and a fresh output folder (the last argument); true when it ran
// to its end.
bool RunSession(const std::string& script, const std::string& extra, const std::filesystem::path& out) {
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const std::string cmd = std::string("xvfb-run -a -s '-screen 0 1024x768x24' bash '") + ZQ7_SOURCE_DIR + "/tests/front/qt/" +
                            script + "' '" + ZQ7_PROGRAM + "' '" + ZQ7_SOURCE_DIR + "/examples' '" + ZQ7_BINARY_DIR + "' " +
                            extra + "'" + out.string() + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The symbol values of a program as the cross tools' symbol lister reads them (empty without it).
std::map<std::string, std::uint32_t> Symbols(const std::string& program) {
    std::map<std::string, std::uint32_t> symbols;
    FILE* in = popen(("h8300-hms-nm '" + program + "' 2>/dev/null").c_str(), "r");
    if (!in) return symbols;
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        std::istringstream fields(line);
        std::string value, kind, name;
        if (fields >> value >> kind >> name) symbols[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
    }
    pclose(in);
    return symbols;
}

}  // namespace

TEST_F(QtFront, DemoSessionUnderAVirtualDisplay) {
    if (const std::string why = Missing({"xvfb-run", "xdotool", "xwd", "xwininfo"}); !why.empty()) GTEST_SKIP() << why;
    const std::filesystem::path out = std::filesystem::path(ZQ7_BINARY_DIR) / "xvfb_session";
    ASSERT_TRUE(RunSession("xvfb_session.sh", "", out));
    EXPECT_EQ(qttest::Read(out / "rc.txt"), "0\n");
    EXPECT_NE(qttest::Read(out / "tree.txt").find("\"QUARNEX\""), std::string::npos);

    const QImage history = ReadDump(out / "history.xwd"), area = ReadDump(out / "area.xwd");
    ASSERT_FALSE(history.isNull());
    ASSERT_FALSE(area.isNull());
    EXPECT_TRUE(ShowsText(history, "HISTory"));
    EXPECT_TRUE(ShowsText(history, "AREA"));
    EXPECT_TRUE(ShowsText(area, "hello qt"));
    EXPECT_FALSE(ShowsText(area, "HISTory"));
    // ClipSTOre put the whole settings script on the X clipboard.
    if (Have("xclip")) {
        const std::string clip = qttest::Read(out / "clip.txt");
        EXPECT_NE(clip.find("ENDDO"), std::string::npos) << clip;
    }
}

TEST_F(QtFront, FormValueReachesTheScriptUnderAVirtualDisplay) {
    if (const std::string why = Missing({"xvfb-run", "xdotool", "xwd"}); !why.empty()) GTEST_SKIP() << why;
    const std::filesystem::path out = std::filesystem::path(ZQ7_BINARY_DIR) / "xvfb_form";
    ASSERT_TRUE(RunSession("xvfb_dialog.sh", std::string("'") + ZQ7_SOURCE_DIR + "/tests/front/qt/name.dlg' ", out));
    EXPECT_EQ(qttest::Read(out / "rc.txt"), "0\n");
    const QImage form = ReadDump(out / "form.xwd"), value = ReadDump(out / "value.xwd");
    ASSERT_FALSE(value.isNull());
    // The typed value stands in the form's field (a Qt control, not cells) and comes back from
    // the script function into the area and the message line.
    EXPECT_FALSE(ShowsText(form, "<typed42>"));
    EXPECT_TRUE(ShowsText(value, "<typed42>"));
}

#ifdef ZQ7_DEMO_PROGRAM
// The debugger windows on the demo program: the register, list and dump windows show the target's
// state, and the registers that the first instruction (the stack set-up) changes are drawn in the
// newest SpotLight attribute after one Step, while those it leaves alone keep the normal one.
TEST_F(QtFront, StepHighlightsTheChangedRegistersUnderAVirtualDisplay) {
    if (const std::string why = Missing({"xvfb-run", "xdotool", "xwd"}); !why.empty()) GTEST_SKIP() << why;
    if (!std::filesystem::exists(ZQ7_DEMO_PROGRAM)) GTEST_SKIP() << "no demo program";
    const std::map<std::string, std::uint32_t> symbols = Symbols(ZQ7_DEMO_PROGRAM);
    if (!symbols.count("_start") || !symbols.count("_stack_top") || !symbols.count("_values")) GTEST_SKIP() << "the demo's symbols are unreadable";
    const std::string attrs = std::string(ZQ7_SOURCE_DIR) + "/tests/front/qt/spotlight.screen";
    // The test paints with the same attribute table as the session's display.
    std::istringstream lines(qttest::Read(attrs));
    for (std::string line; std::getline(lines, line);) {
        std::uint8_t reply[64] = {};
        qtfe::GUI_ParseScreenConfig(line.c_str(), reply);
        ASSERT_EQ(reply[0], 0) << line;
    }
    const std::filesystem::path out = std::filesystem::path(ZQ7_BINARY_DIR) / "xvfb_debug";
    ASSERT_TRUE(RunSession("xvfb_debug.sh", "'" + attrs + "' ", out));
    EXPECT_EQ(qttest::Read(out / "rc.txt"), "0\n");
    const QImage before = ReadDump(out / "before.xwd"), after = ReadDump(out / "after.xwd");
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());

    auto hex = [](const char* form, std::uint32_t v) {
        char text[32];
        std::snprintf(text, sizeof text, form, v);
        return std::string(text);
    };
    constexpr int kNormal = 0x00, kSpotLight4 = 0x5E;
    const std::uint32_t start = symbols.at("_start"), stackTop = symbols.at("_stack_top");
    const std::string stack = hex(" %08X", stackTop), zero = hex(" %08X", 0);
    // Before the step: the registers in the normal attribute, the PC at the entry; the list window
    // shows the entry's instruction (mov.l #_stack_top,er7), the dump window the array's address.
    EXPECT_TRUE(ShowsText(before, "PC " + hex(" %08X", start), kNormal));
    EXPECT_TRUE(ShowsText(before, "ER7" + zero, kNormal));
    EXPECT_TRUE(ShowsText(before, "SP>", 0x7E));   // the stack's labels are shadowed
    EXPECT_TRUE(ShowsText(before, hex("P:%06X|7A07", start) + hex("%08X", stackTop)));
    EXPECT_TRUE(ShowsText(before, hex("D:%06X", symbols.at("_values"))));
    // After it: PC and ER7 changed and show the newest highlight; ER6 stayed 0 in the normal one.
    EXPECT_TRUE(ShowsText(after, hex(" %08X", start + 6), kSpotLight4));   // behind the 6-byte mov.l
    EXPECT_TRUE(ShowsText(after, stack, kSpotLight4));
    EXPECT_FALSE(ShowsText(after, "ER7" + stack, kNormal));
    EXPECT_TRUE(ShowsText(after, "ER6" + zero, kNormal));
    EXPECT_FALSE(ShowsText(before, stack, kSpotLight4));
}
#endif
