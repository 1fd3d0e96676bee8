// The controls of a run given by mouse and keyboard: Run > Break and the toolbar's Break stop the
// running program; the toolbar's Stop ends busy work such as a running script, and is greyed while
// there is none.
#include <fstream>
#include <functional>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunInput : public GuiTest {
public:
    // The demo run once to its end: main returns into the start-up code's sleep, where that run
    // stops; from there a Go runs the endless loop behind it.
    bool StartDemo() {
        xh::SessionOptions o;
        o.startScript = guitest::DemoScript("Register.Set PC _start\nGo\nWAIT !STATE.RUN() 5.s\n");
        return Start(o);
    }
    // Whether the target runs, as STATE.RUN() tells: written into a fresh file by a script, so
    // that the answer also waits for every input given before it. Empty when no answer came.
    std::optional<bool> TargetRuns() {
        const std::filesystem::path file = session->Folder() / ("state" + std::to_string(++queries_) + ".txt");
        const std::filesystem::path script = session->Folder() / "state.cmm";
        std::ofstream(script) << "OPEN #1 " << file.string() << " /Create\nWRITE #1 \"run=\" STATE.RUN()\nCLOSE #1\nENDDO\n";
        session->Command("DO " + script.string());
        std::string text;
        if (!xh::WaitFor([&] { return (text = ReadAll(file)).find('\n') != std::string::npos; })) return std::nullopt;
        return text.find("run=TRUE") != std::string::npos;
    }
    // Waits until the target's state is that one.
    bool Runs(bool running) {
        return xh::WaitFor([&] { return TargetRuns() == running; }, std::chrono::seconds(20));
    }
    QRect Toolbar() {
        const QRect f = session->FrameRect();
        return QRect(f.left(), f.top(), f.width(), 80);
    }
    std::optional<QPoint> Button(const char* icon) { return guitest::FindIcon(session->Shot(), Toolbar(), icon); }

private:
    int queries_ = 0;
};

struct BreakCase {
    const char* name;
    std::function<void(RunInput&, xh::Session&)> input;
};

class Breaks : public RunInput, public ::testing::WithParamInterface<BreakCase> {};

// The program runs after Go; the input stops it.
TEST_P(Breaks, StopTheRunningProgram) {
    if (!StartDemo()) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    session->Command("Go");
    ASSERT_TRUE(Runs(true)) << "Go did not start the program";
    GetParam().input(*this, *session);
    EXPECT_TRUE(Runs(false)) << "the program still runs";
}

INSTANTIATE_TEST_SUITE_P(Cases, Breaks,
                         ::testing::Values(BreakCase{"RunMenuBreak",
                                                     [](RunInput&, xh::Session& s) {
                                                         s.Key("alt+r");
                                                         s.Key("b");
                                                     }},
                                           BreakCase{"ToolbarBreak",
                                                     [](RunInput& t, xh::Session& s) {
                                                         const auto button = t.Button("BRK");
                                                         ASSERT_TRUE(button) << "no Break button on the toolbar";
                                                         s.Click(*button);
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Idle, the Stop button is drawn greyed (its icon's colours are not on the toolbar); while a script
// runs it shows them, and a click on it ends the script, after which it is greyed again.
TEST_F(RunInput, StopIsEnabledWhileAScriptRunsAndEndsIt) {
    if (!StartDemo()) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    const QRect bar = Toolbar();
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return guitest::FindIcon(s, bar, "GO").has_value(); }))
        << "the toolbar is not shown";
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return !guitest::FindIcon(s, bar, "STOP"); }))
        << "the Stop button looks enabled while nothing runs";

    const std::filesystem::path script = session->Folder() / "loop.cmm";
    std::ofstream(script) << "&n=0\nWHILE 1==1\n(\n  &n=&n+1\n)\nENDDO\n";
    session->Command("DO " + script.string());
    std::optional<QPoint> stop;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return (stop = guitest::FindIcon(s, bar, "STOP")).has_value(); }))
        << "the Stop button stays greyed while the script runs";
    ASSERT_TRUE(stop);
    session->Click(*stop);
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return !guitest::FindIcon(s, bar, "STOP"); }))
        << "the script still runs";
    // Commands are taken again: the script has ended.
    EXPECT_EQ(TargetRuns(), false);
}

}  // namespace
