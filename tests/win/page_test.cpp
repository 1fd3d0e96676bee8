/*
 * Checks window pages through the page calls: only the selected page's windows are shown, and each
 * page can keep its own device and command line. Every test starts from reset display, module,
 * interpreter and page state, then opens windows and pages and switches between them. Results are
 * read from three places: the window and page records, the selector menu table, and the lists
 * captured in Sent(). Since Sent() and the change flags accumulate, tests clear them before a step
 * whose own effects they examine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/cmdline.h"
#include "core/module.h"
#include "win/page.h"
#include "win_support.h"

namespace {

using namespace winsupport;

// Value initialisation leaves every field except the two prompts zero; snprintf cuts a long prompt
// to fit and still terminates it.
ModuleDescriptor MakeDevice(const char* prompt) {
    ModuleDescriptor d{};
    std::snprintf(d.prompt, sizeof d.prompt, "%s", prompt);
    std::snprintf(d.longPrompt, sizeof d.longPrompt, "%s", prompt);
    return d;
}

// Pages refer to devices by address and the tests compare those addresses, so both descriptors
// live at namespace scope and outlast each test.
ModuleDescriptor g_devA = MakeDevice("A::");
ModuleDescriptor g_devB = MakeDevice("B::");

WindowRecord* Open() {
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    WIN_ShowNewWindow();
    return w;
}

// Leaves text on the command line without executing it, which is the state a page switch has to
// save. The device is set before the module is selected, and the text goes in last.
void Type(ModuleDescriptor* device, const std::string& text) {
    HOST_SetCurrentDevice(device);
    CBF_SelectModule();
    CBF_SetCommandLine(text.c_str(), static_cast<int>(text.size()));
}

// True when some captured list carries the window-state request {47, slot, state}.
bool SentWindowState(const WindowRecord* w, int state) {
    const Bytes want = L({47, w->slotId, state});
    return std::any_of(Sent().begin(), Sent().end(),
                       [&](const Bytes& b) { return std::search(b.begin(), b.end(), want.begin(), want.end()) != b.end(); });
}

// Looks only at the byte at index 4 of each list, so an opcode further along is not found; the
// size test keeps shorter lists from being read past their end.
bool SentOpcode(int opcode) {
    return std::any_of(Sent().begin(), Sent().end(), [&](const Bytes& b) { return b.size() > 4 && b[4] == opcode; });
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        FreshDisplay();
        HOST_ResetModules();
        CBF_ResetInterpreter();
        WIN_ResetPages();
        // Cleared last, so that nothing captured during the resets counts for the test.
        Sent().clear();
    }
    void TearDown() override {
        WIN_ResetWindowRecords();
        WIN_ResetPages();
        HOST_ResetModules();
        CBF_ResetInterpreter();
    }
};

TEST_F(Pages, SwitchingHidesTheOldPageShowsTheNewAndCarriesResistWindows) {
    WindowRecord* first = Open();
    WindowRecord* resist = Open();
    // A window with this flag moves along to whichever page is selected, so it is expected on page
    // 1 and later back on page 0.
    resist->resistFlag = 1;
    ASSERT_EQ(WIN_CreatePage(), 1);
    WIN_SelectPage(1, false);
    EXPECT_EQ(WIN_CurrentPage(), 1);
    WindowRecord* second = Open();
    EXPECT_EQ(second->page, 1);
    // Bit 0 of visibility set means hidden.
    EXPECT_EQ(first->visibility & 1, 1u);
    EXPECT_EQ(resist->page, 1);
    EXPECT_EQ(resist->visibility & 1, 0u);
    EXPECT_TRUE(SentWindowState(first, 0));
    EXPECT_TRUE(SentWindowState(resist, 1));
    EXPECT_TRUE(SentOpcode(DL_PAGE_LIST));
    EXPECT_TRUE(SentOpcode(DL_QUERY_PLACEMENTS));

    Sent().clear();
    first->changeFlags = second->changeFlags = 0;
    WIN_SelectPage(0, false);
    EXPECT_EQ(first->visibility & 1, 0u);
    EXPECT_NE(first->changeFlags & WIN_CH_VISIBILITY, 0u);
    EXPECT_EQ(second->visibility & 1, 1u);
    EXPECT_EQ(resist->page, 0);
    EXPECT_TRUE(SentWindowState(first, 1));
    EXPECT_TRUE(SentWindowState(second, 0));
    // The shown page's windows come first in the sorted list.
    EXPECT_EQ(WIN_WindowAt(WIN_WindowCount() - 1), second);
}

TEST_F(Pages, TwentyTwoPagesAtMostWithGeneratedNamesAndSelector) {
    EXPECT_STREQ(WIN_Page(0)->name, "P000     ");
    for (int i = 1; i < WIN_MAX_PAGES; ++i) ASSERT_EQ(WIN_CreatePage(), i);
    EXPECT_EQ(WIN_CreatePage(), -1);
    EXPECT_EQ(WIN_PageCount(), WIN_MAX_PAGES);
    EXPECT_STREQ(WIN_Page(21)->name, "P021     ");
    EXPECT_EQ(WIN_Page(22), nullptr);

    // A full table has 24 entries: 22 pages at 0 to 21, the create entry at 22, and an end entry
    // with flags 0 at 23.
    const LocalMenuEntry* s = WIN_PageSelector();
    for (int i = 0; i < WIN_MAX_PAGES; ++i) {
        EXPECT_EQ(s[i].flags, 12u);
        EXPECT_STREQ(s[i].keyword, "");
        EXPECT_STREQ(s[i].label, WIN_Page(i)->name);
        EXPECT_EQ(s[i].value, i);
        EXPECT_NE(s[i].handler, nullptr);
    }
    EXPECT_EQ(s[22].flags, 12u);
    EXPECT_STREQ(s[22].keyword, "WPAGE.C");
    EXPECT_STREQ(s[22].label, "[Create] ");
    EXPECT_EQ(s[22].handler, nullptr);
    EXPECT_STREQ(s[22].help, ":wpage.c");
    EXPECT_EQ(s[23].flags, 0u);
}

TEST_F(Pages, SelectorEntrySelectsItsPage) {
    ASSERT_EQ(WIN_CreatePage(), 1);
    const LocalMenuEntry& entry = WIN_PageSelector()[1];
    entry.handler(entry.value);
    EXPECT_EQ(WIN_CurrentPage(), 1);
}

TEST_F(Pages, SelectingTheCurrentPageWithoutSaveChangesNothing) {
    WindowRecord* w = Open();
    w->changeFlags = 0;
    Type(&g_devA, "r.s pc 0");
    Sent().clear();
    WIN_SelectPage(0, false);
    EXPECT_EQ(w->visibility, 0u);
    EXPECT_EQ(w->changeFlags, 0u);
    EXPECT_STREQ(CBF_CommandLineText(), "r.s pc 0");
    EXPECT_FALSE(SentOpcode(DL_WINDOW_STATE));
    EXPECT_FALSE(SentOpcode(DL_PAGE_LIST));
}

TEST_F(Pages, AdjacentPagesSkipEmptyPagesAndWrap) {
    EXPECT_EQ(WIN_AdjacentPage(1), 0);   // no window at all
    for (int i = 1; i <= 3; ++i) WIN_CreatePage();
    Open();
    WIN_SelectPage(3, false);
    // Now only pages 0 and 3 have windows. From 3, a step forward wraps to 0, and a step back
    // passes 2 and 1 to reach 0 as well.
    Open();
    EXPECT_EQ(WIN_AdjacentPage(1), 0);
    EXPECT_EQ(WIN_AdjacentPage(-1), 0);
    WIN_SelectNextPage(false);
    EXPECT_EQ(WIN_CurrentPage(), 0);
    EXPECT_EQ(WIN_AdjacentPage(1), 3);
    WIN_SelectPreviousPage(false);
    EXPECT_EQ(WIN_CurrentPage(), 3);
    WIN_SelectPage(1, false);   // a page without windows in between
    EXPECT_EQ(WIN_AdjacentPage(1), 3);
    EXPECT_EQ(WIN_AdjacentPage(-1), 0);
}

TEST_F(Pages, EachPageKeepsItsDeviceAndUnexecutedCommandLine) {
    const std::string longText(300, 'x');
    Type(&g_devA, "d.l 0x100");
    ASSERT_EQ(WIN_CreatePage(), 1);
    // A new page takes the current device when it is created, before it is ever selected.
    EXPECT_EQ(WIN_Page(1)->device, &g_devA);
    WIN_SelectPage(1, true);
    Type(&g_devB, longText);
    // Passing true stores page 1's device and text on leaving and restores those of page 0.
    WIN_SelectPage(0, true);
    EXPECT_EQ(HOST_CurrentDevice(), &g_devA);
    EXPECT_STREQ(CBF_PromptBuffer(), "A::");
    EXPECT_STREQ(CBF_CommandLineText(), "d.l 0x100");
    EXPECT_EQ(CBF_CommandLineCursor(), 9);

    WIN_SelectNextPage(true);   // no windows anywhere: stays on page 0
    EXPECT_EQ(WIN_CurrentPage(), 0);
    WIN_SelectPage(1, true);
    EXPECT_EQ(HOST_CurrentDevice(), &g_devB);
    EXPECT_STREQ(CBF_PromptBuffer(), "B::");
    // The saved text is limited to its first WIN_PAGE_TEXT_MAX characters.
    EXPECT_EQ(std::string(CBF_CommandLineText()), longText.substr(0, WIN_PAGE_TEXT_MAX));
    EXPECT_EQ(WIN_Page(0)->prompt, "A::");
}

TEST_F(Pages, RemovingAPageShiftsTheLaterOnesAndKeepsTheCurrentOne) {
    for (int i = 1; i <= 3; ++i) WIN_CreatePage();
    WIN_SetPageName(3, "LAST");
    WIN_SelectPage(3, false);
    // P000, P001, P002, LAST becomes P000, P002, LAST: names move with their pages instead of
    // being renumbered, and the current index drops from 3 to 2.
    WIN_RemovePage(1);
    EXPECT_EQ(WIN_PageCount(), 3);
    EXPECT_STREQ(WIN_Page(1)->name, "P002     ");
    EXPECT_STREQ(WIN_Page(2)->name, "LAST     ");
    EXPECT_EQ(WIN_CurrentPage(), 2);
    const LocalMenuEntry* s = WIN_PageSelector();
    EXPECT_STREQ(s[2].label, "LAST     ");
    EXPECT_EQ(s[2].value, 2);
    EXPECT_STREQ(s[3].keyword, "WPAGE.C");
    EXPECT_EQ(s[4].flags, 0u);

    WIN_RemovePage(2);   // the current and last page: the one before takes over
    EXPECT_EQ(WIN_CurrentPage(), 1);
    WIN_RemovePage(0);
    WIN_RemovePage(0);   // the only page stays
    EXPECT_EQ(WIN_PageCount(), 1);
    EXPECT_EQ(WIN_CurrentPage(), 0);
    EXPECT_STREQ(WIN_Page(0)->name, "P002     ");
}

}  // namespace
