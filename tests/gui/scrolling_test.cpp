// Scrolling the dump and list windows with the wheel, the scroll bar's arrow, the page button of
// the right bar, Page Down and Down: the window's first address moves by the step each means, also
// in a list that follows the PC and was drawn while the target ran.
#include <cstdio>
#include <optional>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

constexpr int kLines = 8;          // window height: a header line and seven lines of data
constexpr int kPageLines = kLines - 1 - 2;   // a page keeps two lines of the last one in sight
constexpr int kWheelLines = 3;     // one notch

enum class Action { WheelDown, ArrowUp, PageButton, PageDownKey, DownKey };

struct ScrollCase {
    const char* name;
    Action action;
    int lines;   // how far the first line moves
};

std::string Hex(const char* form, std::uint32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, form, v);
    return text;
}

struct Window {
    const char* command;
    const char* form;        // the address column's form
    std::uint32_t first;     // the address of the first row the test reads
    int arrowUpLine;         // the line of the scroll bar's arrow up, counted from the first address's
    const char* typed;       // typed once the window is up, before the test reads it (or null)
};

class Scrolling : public GuiTest, public ::testing::WithParamInterface<std::tuple<int, ScrollCase>> {};

// The address at the start of a window row read from the screen (-1 when unreadable).
long long AddressAt(const xh::ScreenReader& reader, const QImage& shot, QPoint row) {
    const std::string text = reader.ReadRow(shot, row, 8);
    if (text.size() < 8 || text[1] != ':') return -1;
    return std::strtoll(text.c_str() + 2, nullptr, 16);
}

TEST_P(Scrolling, MovesTheFirstAddressByItsStep) {
    const std::uint32_t values = xh::Symbol(ZQ7_DEMO_PROGRAM, "_values"), start = xh::Symbol(ZQ7_DEMO_PROGRAM, "_start");
    // The list without an address follows the PC and is drawn while the demo runs after the Go
    // (its code unreadable then); the demo stops behind the SLEEP at _start_stop, and the window
    // shows that row under its head margin of one row.
    const std::uint32_t stopped = xh::Symbol(ZQ7_DEMO_PROGRAM, "_start_stop") + 2;
    const Window windows[] = {{"Data.dump values", "D:%06X", values, 3, nullptr},
                              {"Data.List _start", "P:%06X", start, 0, nullptr},
                              {"Register.Set PC _start\nData.ListAsm", "P:%06X", stopped, -1, "Go"}};
    const Window& w = windows[std::get<0>(GetParam())];
    const ScrollCase& c = std::get<1>(GetParam());
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0. 40. " + std::to_string(kLines) + ".\n" + w.command + "\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    if (w.typed) session->Command(w.typed);
    QImage before;
    std::optional<QPoint> first;
    session->WaitForShot([&](const QImage& s) {
        before = s;
        first = reader.Find(s, Hex(w.form, w.first), frame);
        return first.has_value();
    });
    ASSERT_TRUE(first) << w.command << " does not start at " << Hex(w.form, w.first);
    // The addresses of the lines in sight; list lines differ in length, so a move is counted in
    // lines: after moving by k lines, the old line k is the first one (or the old first line is
    // line -k).
    auto rows = [&](const QImage& s) {
        std::vector<long long> a;
        for (int l = 0; l < kLines - 2; ++l) a.push_back(AddressAt(reader, s, *first + QPoint(0, l * 16)));
        return a;
    };
    const std::vector<long long> old = rows(before);
    ASSERT_GT(old[1], old[0]);
    const auto close = xh::CloseButtonOf(xh::CloseButtons(before, frame), *first);
    ASSERT_TRUE(close);
    // The right bar lies under the close button: the dump's page buttons (page up, drag box,
    // page down) from the first data line on, then the scroll bar with its arrow up.
    const int bar = close->x() + 1;
    switch (c.action) {
        case Action::WheelDown: session->Wheel(*first + QPoint(20, 8), true); break;
        case Action::ArrowUp: session->Click(QPoint(bar, first->y() + w.arrowUpLine * 16 + 8)); break;
        case Action::PageButton: session->Click(QPoint(bar, first->y() + 2 * 16 + 8)); break;
        case Action::PageDownKey:
            session->Click(*first + QPoint(20, 8));
            session->Key("Next");
            break;
        case Action::DownKey:
            session->Click(*close - QPoint(80, 0));   // the title bar: the window takes the keys
            session->Key("Down");
            break;
    }
    const std::size_t k = static_cast<std::size_t>(std::abs(c.lines));
    std::vector<long long> now;
    auto moved = [&](const QImage& s) {
        now = rows(s);
        return c.lines > 0 ? now[0] == old[k] : now[k] == old[0];
    };
    EXPECT_TRUE(session->WaitForShot(moved, std::chrono::seconds(5)))
        << c.name << ": first address " << Hex("%X", static_cast<std::uint32_t>(now[0])) << " was "
        << Hex("%X", static_cast<std::uint32_t>(old[0]));
}

const ScrollCase kWheel{"Wheel", Action::WheelDown, kWheelLines}, kArrowUp{"ArrowUp", Action::ArrowUp, -1},
    kPageButton{"PageButton", Action::PageButton, kPageLines}, kPageDown{"PageDown", Action::PageDownKey, kPageLines},
    kDown{"Down", Action::DownKey, 1};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, ScrollCase>>& info) {
    constexpr const char* kNames[] = {"Dump", "List", "PcList"};
    return kNames[std::get<0>(info.param)] + std::string(std::get<1>(info.param).name);
}

// The list window has no page buttons.
INSTANTIATE_TEST_SUITE_P(Dump, Scrolling,
                         ::testing::Combine(::testing::Values(0), ::testing::Values(kWheel, kArrowUp, kPageButton, kPageDown, kDown)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(List, Scrolling, ::testing::Combine(::testing::Values(1, 2), ::testing::Values(kWheel, kArrowUp, kPageDown, kDown)),
                         CaseName);

}  // namespace
