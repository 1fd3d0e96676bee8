// The real program under a virtual X display: make run's demo configuration opens the frame, typed
// commands open painted windows, the screenshot shows their text, and QUIT ends with code 0; a form
// opened by a script hands the value typed into it back to the script.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

// Whether the text, painted as the cell windows paint it (default attribute), appears anywhere in
// the screenshot: dark and light pixels compared, a few differences allowed.
bool ShowsText(const QImage& shot, const std::string& text) {
    std::vector<std::uint8_t> list(text.begin(), text.end());
    list.push_back(DL_END_PAINT);
    const QImage t = qtfe::GUI_PaintToImage(list, static_cast<int>(text.size()), 1, 8, 16);
    auto dark = [](QRgb c) { return qGray(c) < 128; };
    const int allowed = t.width() * t.height() / 50;
    for (int y0 = 0; y0 + t.height() <= shot.height(); ++y0)
        for (int x0 = 0; x0 + t.width() <= shot.width(); ++x0) {
            int misses = 0;
            for (int y = 0; y < t.height() && misses <= allowed; ++y)
                for (int x = 0; x < t.width() && misses <= allowed; ++x)
                    misses += dark(t.pixel(x, y)) != dark(shot.pixel(x0 + x, y0 + y));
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
