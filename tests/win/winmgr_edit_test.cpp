// Command edit and re-creation of a window, window commands, title brackets, window text mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/module.h"
#include "input_support.h"
#include "win/winmgr.h"
#include "winmgr_support.h"

namespace {

using namespace inputsupport;

// What a test command saw while it ran: its text, the creation mode and the current device. VIEW
// and NOTE record it, so an empty log also proves that neither was executed.
struct Ran {
    std::string command;
    int creationMode;
    ModuleDescriptor* device;
};
std::vector<Ran> g_ran;
std::vector<std::pair<WindowRecord*, WindowRecord*>> g_finished;
std::vector<int> g_messages;

// VIEW n: shows a window n lines high with one header line.
int View(CommandValue) {
    char word[32] = {};
    // The argument is read before the execute check, so it is consumed in either case. The limit
    // of 31 leaves the last byte of the zeroed buffer as the terminator.
    CBF_ReadWordArg(31, nullptr, word);
    // Outside execute mode the command returns without any effect, so the log and the window count
    // reflect real runs only.
    if (!CBF_ExecuteMode()) return 1;
    g_ran.push_back({std::string("VIEW ") + word, WIN_CreationMode(), HOST_CurrentDevice()});
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    w->contentHeight = std::atoi(word);
    w->contentWidth = 30;
    WIN_ShowNewWindow();
    return 1;
}

// TEMP: a temporary window (a list opened from the command line in character mode).
int Temp(CommandValue) {
    if (!CBF_ExecuteMode()) return 1;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_TEMPORARY, 0, 1, 0, 0, 0);
    w->contentHeight = 3;
    w->contentWidth = 10;
    WIN_ShowNewWindow();
    return 1;
}

int Fail(CommandValue) {
    // The error is raised only on execution, so the line itself is accepted and the failure
    // happens while the command runs.
    if (CBF_ExecuteMode()) CBF_RaiseError("#win_nopan");
    return 1;
}

// Leaves a record of its run but opens no window, which lets a test tell a finished command from
// one that replaced something.
int Note(CommandValue) {
    if (CBF_ExecuteMode()) g_ran.push_back({"NOTE", WIN_CreationMode(), HOST_CurrentDevice()});
    return 1;
}

const CommandEntry kTable[] = {
    {CMD_COMMAND, "VIEW", nullptr, "  VIEW   ", 0, View, nullptr},
    {CMD_COMMAND, "FAIL", nullptr, "  FAIL   ", 0, Fail, nullptr},
    {CMD_COMMAND, "TEMP", nullptr, "  TEMP   ", 0, Temp, nullptr},
    {CMD_COMMAND, "NOTE", nullptr, "  NOTE   ", 0, Note, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Builds a device whose prompt is its name and two colons, such as T::, the same form that window
// titles start with. The value initialisation leaves the remaining fields zero, and snprintf cuts
// a name that is too long for its field.
ModuleDescriptor MakeDevice(const char* name) {
    ModuleDescriptor d{};
    std::snprintf(d.prompt, sizeof d.prompt, "%s::", name);
    std::snprintf(d.longPrompt, sizeof d.longPrompt, "%s::", name);
    std::snprintf(d.shortName, sizeof d.shortName, "%s", name);
    std::snprintf(d.name, sizeof d.name, "%s", name);
    std::snprintf(d.label, sizeof d.label, "    %-5s", name);
    d.selectHook = HOST_SelectByPrefixValue;
    d.commandTable = kTable;
    return d;
}
// Both devices share one command table, so a command line runs on either and only the recorded
// device tells them apart. They are global because the device table and the window records keep
// pointers to them.
ModuleDescriptor g_t = MakeDevice("T");
ModuleDescriptor g_u = MakeDevice("U");

void Finished(WindowRecord* created, WindowRecord* old) { g_finished.emplace_back(created, old); }

// Logs each message and reports only the press as handled. Text mode sends a press and then the
// clicked message, and the log shows the order.
int Handles2(WindowRecord*, int message) {
    g_messages.push_back(message);
    return message == WIN_MSG_PRESS;
}

class CommandEditTest : public InputTest {
protected:
    // Three of the four entries get filled; the last stays null and ends the table. The array
    // belongs to the fixture, so TearDown has to take it out of use before the fixture is gone.
    ModuleDescriptor* devices[4] = {};
    WindowRecord* old = nullptr;
    void SetUp() override {
        InputTest::SetUp();
        Start(Capabilities(66, 0x01, 80, 25, 8, 16));   // character mode
        Reset();
        devices[0] = HOST_GeneralDevice();
        devices[1] = &g_t;
        devices[2] = &g_u;
        HOST_SetDeviceTable(devices);
        HOST_NumberDevices();
        HOST_SetCurrentDevice(&g_t);
        // The module is selected after the device changes, so that command lines are looked up in
        // the table of the new current device.
        CBF_SelectModule();
        old = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        // The command edit starts from this title and splits it into the prompt T:: and the
        // command VIEW 5. The window is never shown; its geometry and stage are set by hand, which
        // gives the tests fixed numbers to look for in the replacement.
        old->title = "T::VIEW 5";
        old->geometry.column = 3, old->geometry.line = 4, old->geometry.width = 33, old->geometry.height = 9;
        old->geometry.headerLines = 1;
        old->stage = 2;
        old->changeFlags = 0;
    }
    void TearDown() override {
        Reset();
        HOST_SetDeviceTable(nullptr);
        InputTest::TearDown();
    }
    // Runs before and after each test, because the window manager's state and the three logs are
    // global.
    void Reset() {
        winmgrsupport::ResetWindowManager();
        g_ran.clear();
        g_finished.clear();
        g_messages.clear();
    }
    // Starts the edit with the general device current, so the prompt T:: can only come from the
    // window, and the return to the general device can be checked later. A failed assertion here
    // leaves this helper only; the calling test goes on.
    void StartEdit() {
        WIN_SetCurrentWindow(old);
        HOST_SetCurrentDevice(HOST_GeneralDevice());
        CBF_SelectModule();
        ASSERT_EQ(WIN_StartCommandEdit(-1, Finished), 1);
    }
};

TEST_F(CommandEditTest, TheEditShowsTheWindowsCommandBehindItsDevicePrompt) {
    StartEdit();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    EXPECT_EQ(WIN_InputFlags(), 0x6440);
    EXPECT_STREQ(CBF_PromptBuffer(), "T::");
    EXPECT_STREQ(CBF_CommandLineText(), "VIEW 5 ");   // a blank appended
    // With -1 the cursor goes to the end, behind the appended blank: VIEW 5 and the blank are 7
    // characters.
    EXPECT_EQ(CBF_CommandLineCursor(), 7);
    EXPECT_EQ(WIN_CreationMode(), 2);
    EXPECT_EQ(WIN_RecreatedWindow(), old);
}

TEST_F(CommandEditTest, ATemporaryWindowNeverReplacesTheEditedOne) {
    StartEdit();
    CBF_SetCommandLine("TEMP ", 5);
    WIN_EnterCommandEdit();
    EXPECT_EQ(WIN_RecreatedWindow(), nullptr);
    // The temporary window stands beside the old one instead of taking its place, and the edit no
    // longer has a window to replace.
    ASSERT_EQ(WIN_WindowCount(), 2);
    EXPECT_NE(WIN_WindowBySlot(old->slotId), nullptr);   // still there, to be drawn again
    EXPECT_TRUE(old->changeFlags & WIN_CH_REDRAW);
    EXPECT_TRUE(g_finished.empty());
}

TEST_F(CommandEditTest, EnteringTheEditedCommandReplacesTheWindowInPlace) {
    // The slot number is kept because the record is destroyed when the edit succeeds, after which
    // old must not be dereferenced.
    const int oldSlot = old->slotId;
    StartEdit();
    CBF_SetCommandLine("VIEW 40 ", 8);
    EXPECT_EQ(WIN_EnterCommandEdit(), 1);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].command, "VIEW 40");
    EXPECT_EQ(g_ran[0].creationMode, 2);
    EXPECT_EQ(WIN_WindowBySlot(oldSlot), nullptr);   // the old window is gone
    ASSERT_EQ(WIN_WindowCount(), 1);
    WindowRecord* created = WIN_WindowAt(0);
    EXPECT_EQ(created->geometry.column, 3);
    EXPECT_EQ(created->geometry.line, 4);
    EXPECT_EQ(created->geometry.width, 33);
    EXPECT_EQ(created->geometry.height, 9);
    // The stored and the shown copy of the geometry have to follow the move too, or they would
    // still describe the place the command first chose.
    EXPECT_EQ(created->storeCopy.geometry.column, 3);
    EXPECT_EQ(created->shownCopy.geometry.height, 9);
    EXPECT_EQ(created->visibility, 0u);
    ASSERT_EQ(g_finished.size(), 1u);
    EXPECT_EQ(g_finished[0].first, created);
    // The edit ended: mode, creation mode, device and prompt are back.
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(WIN_CreationMode(), 0);
    EXPECT_EQ(WIN_RecreatedWindow(), nullptr);
    EXPECT_EQ(HOST_CurrentDevice(), HOST_GeneralDevice());
    EXPECT_STREQ(CBF_PromptBuffer(), "::");
}

TEST_F(CommandEditTest, InGuiModeTheReplacementIsSentWithItsNewPlace) {
    Start(Capabilities(66, 0x20));   // GUI mode
    // The fixture's window was made in character mode, so one created in GUI mode takes its place
    // before the edit starts.
    WIN_DestroyWindow(old);
    old = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    old->title = "T::VIEW 5";
    old->geometry.column = 3, old->geometry.line = 4, old->geometry.width = 33, old->geometry.height = 9;
    old->stage = 2;
    StartEdit();
    // The GUI command line runs the text itself and then leaves the edit.
    EXPECT_EQ(CBF_ExecuteWithPrompt("VIEW 7"), 1);
    EXPECT_EQ(g_ran.at(0).creationMode, 2);
    // Running the text has only created the new window. The replacement takes place when the mode
    // is left, which WIN_EnterCommandEdit does by itself in the other tests.
    WIN_LeaveWindowMode();
    ASSERT_EQ(WIN_WindowCount(), 1);
    WindowRecord* created = WIN_WindowAt(0);
    // Only the addresses are compared. The new record was created while the old one still existed,
    // so they differ even though the old one is destroyed by now.
    EXPECT_NE(created, old);
    EXPECT_EQ(created->geometry.width, 33);
    EXPECT_EQ(created->geometry.height, 9);
    EXPECT_EQ(g_finished.size(), 1u);
}

TEST_F(CommandEditTest, LeavingWithoutANewWindowRedrawsTheOldOne) {
    StartEdit();
    WIN_CancelWindowMode();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(WIN_WindowBySlot(old->slotId), old);
    // The mask is compared as a whole, so all of its bits must be set, not just one of them.
    EXPECT_EQ(old->changeFlags & 0x20e, 0x20eu);
    EXPECT_EQ(WIN_RecreatedWindow(), nullptr);
    EXPECT_TRUE(g_finished.empty());
}

TEST_F(CommandEditTest, AFailingCommandKeepsTheEditAndTheOldWindow) {
    StartEdit();
    CBF_SetCommandLine("FAIL ", 5);
    WIN_EnterCommandEdit();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    // The edit is still open on the same window after the error, so the next command line can be
    // entered without starting it again.
    EXPECT_EQ(WIN_RecreatedWindow(), old);
    // A command that shows nothing ends the edit without replacing anything.
    CBF_SetCommandLine("NOTE ", 5);
    WIN_EnterCommandEdit();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(WIN_WindowBySlot(old->slotId), old);
    EXPECT_TRUE(g_finished.empty());
}

TEST_F(CommandEditTest, DestroyingTheOldWindowDuringTheEditEndsTheReCreation) {
    StartEdit();
    WIN_DestroyWindow(old);
    // Destroying the window has to clear this reference, as the later Enter would otherwise use a
    // destroyed record. With no old window left, the finish callback is not called.
    EXPECT_EQ(WIN_RecreatedWindow(), nullptr);
    CBF_SetCommandLine("VIEW 3 ", 7);
    WIN_EnterCommandEdit();
    EXPECT_EQ(WIN_WindowCount(), 1);   // the new window stays where its command put it
    EXPECT_TRUE(g_finished.empty());
}

TEST_F(CommandEditTest, EditedTextsGetACursorAndALengthLimit) {
    WIN_SetCurrentWindow(old);
    // The cursor index is taken as given: WFIND, the blank and the first quote are 7 characters.
    ASSERT_EQ(WIN_EditCommandText("find:", "WFIND \"\"", 7), 1);
    EXPECT_STREQ(CBF_CommandLineText(), "WFIND \"\" ");
    EXPECT_EQ(CBF_CommandLineCursor(), 7);   // between the quotes
    EXPECT_EQ(WIN_CommandEditPrompt(), "find:");
    WIN_LeaveWindowMode();
    EXPECT_EQ(WIN_CommandEditPrompt(), "");

    // "T::" + 4187 + 10 = 4200: too long, nothing changes.
    WIN_SetCurrentWindow(old);
    const std::string text(4187, 'x');
    EXPECT_EQ(WIN_EditCommandText("", text.c_str(), -1), 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#cbf_linetoolong");
    // The length is checked before the mode is entered, so a refused text leaves no mode to go
    // back from.
    EXPECT_EQ(WIN_ModeDepth(), 0);
    // One character less gives 3 + 4186 + 10 = 4199, the longest line that is still accepted.
    EXPECT_EQ(WIN_EditCommandText("", text.substr(1).c_str(), -1), 1);
}

TEST_F(CommandEditTest, WindowCommandsRunWithTheWindowsDeviceAndALengthLimit) {
    // The title still says T, so a run on device U shows that the window's device field decides.
    old->device = &g_u;
    WIN_SetCurrentWindow(old);
    HOST_SetCurrentDevice(&g_t);
    EXPECT_EQ(WIN_RunWindowCommand("NOTE"), 1);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].device, &g_u);
    // The window's device is used only during the command; the one that was current before is put
    // back.
    EXPECT_EQ(HOST_CurrentDevice(), &g_t);
    EXPECT_TRUE(old->changeFlags & WIN_CH_REDRAW);

    // The text has 5 + 4192 = 4197 characters, and the prompt U:: adds 3. Unlike the edit, this
    // check adds no reserve of 10.
    const std::string text = "NOTE " + std::string(4199 - 3 - 5 + 1, 'x');   // "U::" + text = 4200
    EXPECT_EQ(WIN_RunWindowCommand(text.c_str()), 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#cbf_linetoolong");
    EXPECT_EQ(g_ran.size(), 1u);   // nothing ran
}

TEST_F(CommandEditTest, TitleBracketsRequestAFrameRedrawOnlyWhenTheyChange) {
    WIN_SetCurrentWindow(old);
    WIN_ClearRedrawFlags(0xFFFFFFFFu);
    // The flags were cleared first and no brackets are shown, so this call must request nothing.
    WIN_ClearTitleBrackets();
    EXPECT_EQ(WIN_RedrawFlags() & WIN_RF_FRAMES, 0u);
    WIN_SetTitleBrackets();
    EXPECT_TRUE(WIN_TitleBracketsShown(old));
    EXPECT_TRUE(WIN_RedrawFlags() & WIN_RF_FRAMES);
    EXPECT_TRUE(old->changeFlags & WIN_CH_STATE1);
    WIN_ClearTitleBrackets();
    EXPECT_FALSE(WIN_TitleBracketsShown(old));
}

TEST_F(CommandEditTest, WindowTextModePutsTheCursorOnTheFirstBodyCellAsAClick) {
    old->geometry.fixedColumns = 2;
    old->windowProc = Handles2;
    WIN_SetCurrentWindow(old);
    WIN_EnterWindowTextMode(0);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_TEXT);
    EXPECT_EQ(WIN_ActiveWindow(), old);
    EXPECT_EQ(WIN_Screen().cursorColumn, 5);
    EXPECT_EQ(WIN_Screen().cursorLine, 5);
    EXPECT_EQ(g_messages, (std::vector<int>{WIN_MSG_PRESS, WIN_MSG_CLICKED}));
}

}  // namespace
