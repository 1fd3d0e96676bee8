// Closing a window with its title bar's close button or with Escape closes that window and no
// other, for windows with and without a button bar.
#include <algorithm>
#include <cstdio>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

std::string DumpAnchor() {
    char text[16];
    std::snprintf(text, sizeof text, "D:%06X", xh::Symbol(ZQ7_DEMO_PROGRAM, "_values"));
    return text;
}

// Four windows side by side, none covering another, each with a text of its own.
xh::SessionOptions FourWindows() {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript(
        "Break.Set main\n"
        "WinPOS 0. 0. 34. 6.\nRegister\n"
        "WinPOS 39. 0. 34. 6.\nBreak.List\n"
        "WinPOS 0. 12. 34. 6.\nAREA\nPRINT \"area-anchor\"\nPRINT \" \"\n"
        "WinPOS 39. 12. 34. 6.\nData.dump values\n");
    return o;
}

struct CloseCase {
    const char* how;
    int window;   // index into the windows below
};

std::string CaseName(const ::testing::TestParamInfo<CloseCase>& info) {
    static const char* const names[] = {"Register", "BreakList", "Area", "DataDump"};
    return std::string(info.param.how) + names[info.param.window];
}

class Closing : public GuiTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, ClosesExactlyTheWindowItWasGivenTo) {
    GUI_START(FourWindows());
    const QRect frame = session->FrameRect();
    const QImage before = session->Shot();
    // A point inside each window: on a text of its own.
    std::vector<QPoint> inside;
    for (const std::string& anchor : {std::string("ER0"), std::string("Program"), std::string("area-anchor"), DumpAnchor()}) {
        const auto p = reader.Find(before, anchor, frame);
        ASSERT_TRUE(p) << "no window shows " << anchor;
        inside.push_back(*p + QPoint(2, 4));
    }
    const std::vector<QPoint> buttons = xh::CloseButtons(before, frame);
    std::vector<QPoint> own;
    for (const QPoint& p : inside) {
        const auto b = xh::CloseButtonOf(buttons, p);
        ASSERT_TRUE(b) << "no title bar above " << p.x() << "," << p.y() << " among " << buttons.size();
        own.push_back(*b);
    }
    const std::size_t target = static_cast<std::size_t>(GetParam().window);
    if (std::string(GetParam().how) == "button") {
        session->Click(own[target]);
    } else {
        session->Click(inside[target]);
        session->Key("Escape");
    }
    // The window's title bar goes, and only it.
    std::vector<QPoint> expected = buttons;
    expected.erase(std::find(expected.begin(), expected.end(), own[target]));
    std::vector<QPoint> now;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return (now = xh::CloseButtons(s, frame)) == expected; }))
        << now.size() << " title bars left of " << buttons.size();
}

INSTANTIATE_TEST_SUITE_P(Windows, Closing,
                         ::testing::Values(CloseCase{"button", 0}, CloseCase{"button", 1}, CloseCase{"button", 2}, CloseCase{"button", 3},
                                           CloseCase{"escape", 0}, CloseCase{"escape", 1}, CloseCase{"escape", 2}, CloseCase{"escape", 3}),
                         CaseName);

}  // namespace
