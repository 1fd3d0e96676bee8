// Window pages as a user switches them: the page shown holds its own windows and none of the other
// pages' (the placements the display reports at each switch used to raise, and so show, every
// window, those of the pages not shown included).
#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class Pages : public GuiTest {};

TEST_F(Pages, EachPageShowsOnlyItsOwnWindows) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript(
        "WinPAGE.Create one\nWinPOS 0. 0.\nRegister\n"
        "WinPAGE.Create two\nWinPOS 0. 20. 40. 10.\nData.dump 0x100\n"
        "WinPAGE.Create three\nWinPOS 50. 20. 60. 10.\nData.List\n");
    GUI_START(o);
    // What each page shows: the register window's first register, the dump's first row, the code
    // list's header.
    const char* const kTexts[] = {"ER0 ", "D:000100", "addr/line"};
    auto shows = [&](const QImage& shot, int page) { return reader.Find(shot, kTexts[page], session->FrameRect()).has_value(); };
    // Every page visited from every other one, each switch checked once the command has run.
    const struct {
        const char* page;
        int index;
    } kSteps[] = {{"one", 0}, {"two", 1}, {"three", 2}, {"two", 1}, {"one", 0}, {"three", 2}, {"one", 0}};
    for (const auto& step : kSteps) {
        session->Command(std::string("WinPAGE ") + step.page);
        session->StoreWindows();
        std::string shown;
        EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
            shown.clear();
            for (int page = 0; page < 3; ++page)
                if (shows(s, page)) shown += kTexts[page] + std::string(";");
            return shown == kTexts[step.index] + std::string(";");
        })) << "on page " << step.page << " the frame shows: " << shown;
    }
}

}  // namespace
