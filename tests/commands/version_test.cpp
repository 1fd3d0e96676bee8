// The bar switches as the display and STOre see them, the VERSION window of the devices' lines,
// and the text-file windows on real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/shell/version.h"
#include "commands_fixture.h"
#include "core/general_version.h"
#include "core/module.h"
#include "win/display/protocol.h"
#include "win/form.h"
#include "win/output.h"
#include "win/window.h"
#include "win/win_support.h"

namespace {

// Runs the shell's display commands and reads back what they leave behind: bytes sent to the
// display, lines written by STOre, and the text and fields of the windows they open. The fixture
// gives each test a fresh display before its first command. Two tests install a device table built
// from local descriptors. They take it out again before asserting on the command's result, because
// the host keeps using the table while the descriptors end with the test.
struct Bars : CommandsTest {
    void SetUp() override {
        CommandsTest::SetUp();
        winsupport::FreshDisplay(true);
    }
    // Scans the sent lists byte by byte instead of decoding their records. An operand byte can
    // equal DL_TOOLBAR_SHOWN by chance, so a hit counts only when DL_END stands three bytes
    // further on, right after the two state bytes.
    static std::vector<std::vector<std::uint8_t>> BarStates() {
        std::vector<std::vector<std::uint8_t>> states;
        for (const auto& list : winsupport::Sent())
            for (std::size_t i = 0; i + 2 < list.size(); ++i)
                if (list[i] == DL_TOOLBAR_SHOWN && i + 3 < list.size() && list[i + 3] == DL_END)
                    states.push_back({list[i + 1], list[i + 2]});
        return states;
    }
};

TEST_F(Bars, EachSwitchSendsTheBarStateAndStoreWritesItBack) {
    ASSERT_EQ(Run("TOOLBAR OFF"), 1) << RaisedKey();
    ASSERT_EQ(Run("TOOLBAR ON"), 1) << RaisedKey();
    ASSERT_EQ(Run("STATUSBAR OFF"), 1) << RaisedKey();
    // Each pair is the toolbar, then the status bar, and carries both states even when one switch
    // changed: TOOLBAR OFF gives {0, 1}, TOOLBAR ON {1, 1}, STATUSBAR OFF {1, 0}.
    EXPECT_EQ(BarStates(), (std::vector<std::vector<std::uint8_t>>{{0, 1}, {1, 1}, {1, 0}}));
    ASSERT_EQ(Run("STOre " + Path("s.cmm") + " Win"), 1) << RaisedKey();
    const std::string stored = ReadFile(Path("s.cmm"));
    EXPECT_NE(stored.find(" TOOLBAR ON\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find(" STATUSBAR OFF\n"), std::string::npos);
    ASSERT_EQ(Run("SOFTKEYS OFF"), 1);
    EXPECT_FALSE(COM_SoftkeysShown());
    // Still the three states from above: the softkeys switch changes its own flag and sends no bar
    // state.
    EXPECT_EQ(BarStates().size(), 3u);
}

// Two devices that give their lines when asked for the software versions.
int FirstLines(int code) {
    if (code == -4) {
        COM_AddVersionLine("first device");
        COM_AddIndentedVersionLine("its part");
    }
    return 0;
}
int SecondLines(int code) {
    if (code == -4) {
        // The result is the number of lines so far. The first device has already added two, so 3
        // also shows that the hooks run in table order and share one list.
        EXPECT_EQ(COM_AddVersionLine("second device"), 3);
    }
    return 0;
}

TEST_F(Bars, VersionSoftwareListsTheDevicesLinesInDeviceOrder) {
    ModuleDescriptor first = MakeTestDevice("A", nullptr), second = MakeTestDevice("B", nullptr);
    first.eventHook = FirstLines;
    second.eventHook = SecondLines;
    ModuleDescriptor* table[] = {HOST_GeneralDevice(), &first, &second, nullptr};
    ModuleDescriptor* general = HOST_GeneralDevice();
    auto hook = general->eventHook;
    general->eventHook = nullptr;   // the host's own lines left out
    HOST_SetDeviceTable(table);
    const int ran = Run("VERSION.SOFTWARE");
    // The hook and the table go back before the first ASSERT, which leaves the function when it
    // fails. Otherwise later tests would meet a general device without its hook and a table of
    // dead locals.
    general->eventHook = hook;
    HOST_SetDeviceTable(nullptr);
    ASSERT_EQ(ran, 1) << RaisedKey();
    EXPECT_EQ(COM_VersionLines(), (std::vector<std::string>{"first device", "   its part", "second device"}));
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    const DrawnWindow drawn(w, 3);
    EXPECT_EQ(drawn.Line(0), "first device");
    EXPECT_EQ(drawn.Line(2), "second device");
}

TEST_F(Bars, ATextFileWindowDrawsTheFileAndReportsItsEnd) {
    WriteFile(Path("empty.txt"), "");
    WindowRecord* w = COM_OpenFileTextWindow(Path("empty.txt").c_str());
    ASSERT_NE(w, nullptr);
    w->geometry.height = 4;
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(COM_DrawFileText(w), 1);
    EXPECT_EQ(DrawnWindow(w, 1).Line(0), "");
    WriteFile(Path("text.txt"), "one\n\ttab\nthree\nfour\nfive\nsix\n");
    w = COM_OpenFileTextWindow(Path("text.txt").c_str());
    ASSERT_NE(w, nullptr);
    w->geometry.height = 3;
    const DrawnWindow first(w, 2);
    EXPECT_EQ(first.Line(0), "one");
    // The tab at the line's start is expanded to eight blanks.
    EXPECT_EQ(first.Line(1), "        tab");
    w->scrollLine = 4;
    EXPECT_EQ(COM_ScrollFileText(w), 2);
    EXPECT_EQ(DrawnWindow(w, 1).Line(0), "five");
    w->scrollLine = 10;
    EXPECT_EQ(COM_ScrollFileText(w), 1);
    EXPECT_EQ(COM_OpenFileTextWindow(Path("missing.txt").c_str()), nullptr);
}

// The information form: the product, the devices' banners with the build beside the first, the
// directories; its buttons open the version lists and close the form.
TEST_F(Bars, TheVersionFormShowsTheBannersAndItsButtonsRunTheirCommands) {
    ModuleDescriptor first = MakeTestDevice("A", nullptr), second = MakeTestDevice("B", nullptr);
    first.banner = "FIRST DEVICE";
    second.banner = "SECOND DEVICE";
    ModuleDescriptor* table[] = {HOST_GeneralDevice(), &first, &second, nullptr};
    HOST_SetDeviceTable(table);
    const char* banners[8] = {};
    const int count = HOST_CollectBanners(banners);
    const int ran = Run("VERSION");
    HOST_SetDeviceTable(nullptr);
    ASSERT_EQ(ran, 1) << RaisedKey();
    WindowRecord* form = WIN_WindowAt(0);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->form, nullptr);
    std::vector<std::string> labels;
    std::vector<std::pair<int, int>> places;
    const FormField* software = nullptr;
    const FormField* close = nullptr;
    // The field array ends at an entry whose mask is 0. Fields of kind 0 are the plain labels,
    // kept in form order; the two buttons are found by their text, padding blanks included.
    for (const FormField* f = static_cast<const FormField*>(form->form); f->mask; ++f) {
        const std::string text = WIN_FieldLabel(f);
        if (f->kind == 0) {
            labels.push_back(text);
            places.emplace_back(f->column, f->line);
        }
        if (text == "Software ") software = f;
        if (text == "  Close  ") close = f;
    }
    ASSERT_GE(count, 2);
    // Two heading labels, the first banner, the build, the other banners and "ID:" make count + 4.
    // With three banners they stand at 2, 4 and 5, so the last is at count + 2 and "ID:" at 6.
    ASSERT_GE(labels.size(), static_cast<std::size_t>(count + 4));
    EXPECT_EQ(labels[0], "[:ZQ7]QUARNEX");
    EXPECT_EQ(labels[1], "\tIN-CIRCUIT EMULATION SYSTEM");   // a tab keeps the blanks in the GUI
    EXPECT_EQ(labels[2], std::string("\t") + banners[0]);
    EXPECT_EQ(labels[3], "\tBuild 1084");
    EXPECT_EQ(places[3].second, places[2].second);   // beside the first banner
    EXPECT_EQ(labels[static_cast<std::size_t>(count + 2)], "\tSECOND DEVICE");
    EXPECT_EQ(labels[static_cast<std::size_t>(count + 3)], "ID:");
    ASSERT_NE(software, nullptr);
    ASSERT_NE(close, nullptr);
    WIN_SetCurrentWindow(form);
    WIN_ActivateField(form, software);
    EXPECT_NE(WIN_WindowAt(0), form);   // the list window in front
    // Counted with the list window already open, so closing the form must take away exactly one
    // window.
    const int windows = WIN_WindowCount();
    WIN_SetCurrentWindow(form);
    WIN_BringToFront(form);
    WIN_ActivateField(form, close);
    EXPECT_EQ(WIN_WindowCount(), windows - 1);
}

}  // namespace
