// The button bars of the windows as the front end sees them: what the bar shows comes from the
// window's button menu alone, and a click on a button, posted as the front end posts it, runs that
// button's command. Windows whose menu is a pop-up only show no bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "trace_fixture.h"
#include "front/headless/menu_model.h"
#include "front/headless/screen_model.h"
#include "hll/hll_varwin_internal.h"
#include "trace/profile/profile.h"
#include "views/data/accesslog.h"
#include "win/display/update.h"
#include "win/refresh.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/mouse_event.h"

namespace {

class WindowBars : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        GUI_ModelReset();
        ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/runctl-h8300s.coff /INT16"), "");
    }
    // What the front end was sent for the window: the texts of its bar.
    static std::vector<std::string> Bar(const WindowRecord* w) {
        WIN_RefreshAllWindows();
        WIN_UpdateGuiScreen();
        for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
        winsupport::Sent().clear();
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        return m ? m->menu : std::vector<std::string>{};
    }
    static int Click(const WindowRecord* w, int button) {
        const std::uint16_t event[] = {0x620A, static_cast<std::uint16_t>(w->slotId), static_cast<std::uint16_t>(0x8000 + button)};
        WIN_PostEvent(event, 3);
        return WIN_DispatchGuiEvent(WIN_GetInputEvent());
    }
};

TEST_F(WindowBars, EachBarShowsItsButtonsAndAClickRunsTheOneClicked) {
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string text = dir + "/zq7-window-bars.txt";
    std::ofstream(text) << "one\ntwo\n";
    int windows = 0;
    const auto opened = [&windows] { return WIN_WindowCount() == windows + 1; };
    struct Case {
        std::string open;
        const char* first;   // the bar's first button; null: no bar
        int button;
        std::function<void(WindowRecord*)> before;
        std::function<bool()> ran;
    } cases[] = {
        {"Var.Watch counter", "Format...", 1, [](WindowRecord* w) { w->windowProc(w, 2); },
         [] {
             WindowRecord* watch = WIN_WindowAt(0);
             return HLL_VarWindowOf(watch) && HLL_VarWindowOf(watch)->count == 0;
         }},
        {"Var.View counter", "Format...", -1, nullptr, nullptr},
        {"Data.TestList", "dump", 0, nullptr, opened},
        {"Data.LOG", "Start", 1, nullptr, [] { return DATA_LogStopWord() == 1u; }},
        {"Trace.COVerage.List", "Setup...", 0, nullptr, opened},
        {"Data.PROfile D:0x2000", "Hold", 0, nullptr, [] { return PROF_ChartOf(WIN_WindowAt(0))->hold; }},
        {"Data.dump 0x1000", nullptr, -1, nullptr, nullptr},
        {"Register.view", nullptr, -1, nullptr, nullptr},
        {"sYmbol.Browse.sYmbol", nullptr, -1, nullptr, nullptr},
        {"sYmbol.AutoLoad.List", nullptr, -1, nullptr, nullptr},
        {"DIR " + dir, nullptr, -1, nullptr, nullptr},
        {"TYPE " + text, nullptr, -1, nullptr, nullptr},
        {"DUMP " + text, nullptr, -1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        WindowRecord* w = Open(c.open, 10);
        ASSERT_NE(w, nullptr);
        // A right click on the first line opens the pop-up and leaves the bar as it is.
        WIN_HandleMouseEvent(w->slotId, 1, w->geometry.fixedColumns * w->cellWidth + 1, w->geometry.headerLines * w->cellHeight + 1);
        const std::vector<std::string> bar = Bar(w);
        std::string popup;
        for (const GuiMenuNode& n : GUI_MenuModel().popup) popup += n.label + "|";
        EXPECT_NE(popup, "");
        if (!c.first) {
            EXPECT_TRUE(bar.empty()) << bar.front();
            EXPECT_EQ(w->buttonMenu, nullptr);
            continue;
        }
        ASSERT_FALSE(bar.empty());
        EXPECT_NE(bar.front().find(c.first), std::string::npos) << bar.front();
        EXPECT_NE(popup.find(c.first), std::string::npos) << popup;   // the bar below the pop-up's own entries
        if (c.button < 0) continue;
        if (c.before) c.before(w);
        windows = WIN_WindowCount();
        Click(w, c.button);
        EXPECT_TRUE(c.ran());
    }
    std::filesystem::remove(text);
}

}  // namespace
