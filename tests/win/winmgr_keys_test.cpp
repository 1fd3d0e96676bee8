// Key and mouse dispatch to windows, the cursor in a window, the page keys and the mode softkeys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/module.h"
#include "core/store.h"
#include "input_support.h"
#include "win/display/update_char.h"
#include "win/page.h"
#include "win/winmgr.h"
#include "winmgr_support.h"

namespace {

using namespace inputsupport;

std::vector<int> g_messages;
// Answer that Raw gives back: 1 consumes the event, 0 lets normal dispatch go on. A test changes
// it between two events, and Reset puts it back to 0.
int g_rawAnswer = 0;
std::vector<std::uint16_t> g_raw;

// Answers 1, so the dispatcher treats the message as taken and a typed character does not go on to
// the command line.
int Record(WindowRecord*, int message) {
    g_messages.push_back(message);
    return 1;
}
// Notes the message like Record but answers 0, which makes the dispatcher look for another taker,
// such as the command line for a character.
int RecordNone(WindowRecord*, int message) {
    g_messages.push_back(message);
    return 0;
}
int Raw(WindowRecord*, std::uint16_t code) {
    g_raw.push_back(code);
    return g_rawAnswer;
}
void Info(WindowRecord*) {}

// A softkey table with one key, closed by an entry whose command is 0 and whose pointers are null.
const CommandEntry kOwnKeys[] = {
    {CMD_SOFTKEY, "", "", "  [own]  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Collects the texts of the softkey line as it stands now. Empty entries, null labels and labels
// of nine blanks are dropped, and the loop stops one short of the returned count, so the last
// position is left out. An index into the result therefore equals the key's position on the line
// only while no blank key comes before it.
std::vector<std::string> Labels(int count = 12) {
    const CommandEntry* keys[CBF_SOFTKEY_MAX] = {};
    count = CBF_FillSoftkeyLine(keys, count);
    std::vector<std::string> out;
    for (int i = 0; i < count - 1; ++i)
        if (keys[i] && keys[i]->label && std::string(keys[i]->label) != "         ") out.push_back(keys[i]->label);
    return out;
}

class KeyDispatchTest : public InputTest {
protected:
    // A plain pointer that the fixture does not delete. Once a test has made the window manager
    // destroy the window, it must not be followed.
    WindowRecord* w = nullptr;
    void SetUp() override {
        InputTest::SetUp();
        Start(Capabilities(66, 0x01, 80, 25, 8, 16));   // character mode
        // Reset comes before MakeWindow, because it also puts the pages and the creation mode
        // back, and the window has to be made in that state.
        Reset();
        w = MakeWindow(0, 10, 5, 20, 6);
    }
    void TearDown() override {
        Reset();
        InputTest::TearDown();
    }
    // Runs at both ends of a test, so neither window manager state nor recorded messages pass from
    // one test to the next. g_stateKeys is not covered; the test that uses it clears it itself.
    void Reset() {
        winmgrsupport::ResetWindowManager();
        g_messages.clear();
        g_raw.clear();
        g_rawAnswer = 0;
    }
    // A window at column, line of width x height with one header line and two fixed columns.
    WindowRecord* MakeWindow(std::uint32_t flags, int column, int line, int width, int height) {
        // The 2 and 1 passed here are the fixed columns and header lines, and the geometry set
        // next repeats them. Keep both in step, since the body starts at column + 2 and line + 1.
        WindowRecord* r = WIN_CreateWindow(flags, 2, 1, 0, 0, 0);
        // The casts are needed because brace initialisation does not allow narrowing an int
        // variable to 16 bits.
        r->geometry = WindowGeometry{static_cast<std::int16_t>(column), static_cast<std::int16_t>(line),
                                     static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 2, 1};
        r->title = "::VIEW";
        r->windowProc = Record;
        r->stage = 2;
        return r;
    }
    void CursorAt(int column, int line) {
        WIN_Screen().cursorColumn = column;
        WIN_Screen().cursorLine = line;
    }
};

TEST_F(KeyDispatchTest, TheCursorIsLocatedInBodyFixedPartsAndContents) {
    // Nonzero offsets that differ make the body and content coordinates distinguishable: body cell
    // 17, 4 becomes content 100 + 17 = 117 and 50 + 4 = 54. On a fixed part the coordinate before
    // the body is -1 in both systems and is not scrolled.
    w->scrollColumn = 100, w->scrollLine = 50;
    struct Case {
        int column, line, found;
        bool body, fixed;
        int bodyColumn, bodyLine, contentColumn, contentLine;
    };
    const Case cases[] = {
        {12, 6, 1, true, false, 0, 0, 100, 50},      // the first body cell
        {29, 10, 1, true, false, 17, 4, 117, 54},    // the last
        {11, 8, 1, false, true, -1, 2, -1, 52},      // a fixed column
        {15, 5, 1, false, true, 3, -1, 103, -1},     // the header line
        {30, 6, 0, false, false, 0, 0, 0, 0},        // right of the window
        {12, 11, 0, false, false, 0, 0, 0, 0},       // below it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.line);
        WIN_SetCurrentWindow(w);
        CursorAt(c.column, c.line);
        ASSERT_EQ(WIN_LocateCursorInWindow(), c.found);
        // In the rows outside the window the remaining numbers are fillers, so they are not
        // compared.
        if (!c.found) continue;
        const WinCursorPosition& p = WIN_CursorPosition();
        EXPECT_EQ(p.inBody, c.body);
        EXPECT_EQ(p.onFixed, c.fixed);
        EXPECT_EQ(p.column, c.bodyColumn);
        EXPECT_EQ(p.line, c.bodyLine);
        EXPECT_EQ(p.contentColumn, c.contentColumn);
        EXPECT_EQ(p.contentLine, c.contentLine);
    }
    // The cursor goes back to the first body cell, which was found above, so the 0 comes from the
    // visibility and not from the position.
    w->visibility = 2;
    CursorAt(12, 6);
    EXPECT_EQ(WIN_LocateCursorInWindow(), 0);   // hidden
}

TEST_F(KeyDispatchTest, AWindowWithTypedCharacterInputGetsKeysAs256PlusTheCharacter) {
    // Covers columns 40 to 59, clear of the fixture's window, so the cursor at 45, 8 can hit no
    // other window.
    WindowRecord* typed = MakeWindow(WIN_CF_TYPED_CHARS, 40, 5, 20, 6);
    struct Case {
        std::uint16_t code;
        int message;
    };
    // Three key codes are turned into control characters before 256 is added: 0x2200 gives 269,
    // 0x2100 gives 264 and 0x2260 gives 265. 0xFF shows that a character above 127 is not
    // sign-extended: 256 + 255 = 511.
    const Case cases[] = {{'a', 256 + 'a'}, {0x2200, 256 + 13}, {0x2100, 256 + 8}, {0x2260, 256 + 9}, {0xFF, 511}};
    for (const Case& c : cases) {
        g_messages.clear();
        CursorAt(45, 8);
        EXPECT_EQ(WIN_DispatchCharEvent(c.code), 1);
        EXPECT_EQ(g_messages, std::vector<int>{c.message});
        EXPECT_EQ(WIN_CurrentWindow(), typed);
        EXPECT_EQ(WIN_ActiveWindow(), typed);
    }
    // An unhandled character goes on to the command line.
    typed->windowProc = RecordNone;
    g_messages.clear();
    // The window still gets the message first; the 1 returned here comes from the command line,
    // which took the character after the window answered 0.
    EXPECT_EQ(WIN_DispatchCharEvent('x'), 1);
    EXPECT_EQ(g_messages, std::vector<int>{256 + 'x'});
    EXPECT_STREQ(CBF_CommandLineText(), "x");
}

// The fixture's window is created with flags 0, so the character passes it by although the cursor
// is in its body.
TEST_F(KeyDispatchTest, KeysOfAWindowWithoutTypedInputAndKeysTypedOnTheCommandLineGoToTheCommandLine) {
    CursorAt(15, 8);
    EXPECT_EQ(WIN_DispatchCharEvent('q'), 1);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_STREQ(CBF_CommandLineText(), "q");
    // Now on the command line: Enter runs the line, it does not edit the window's command.
    EXPECT_TRUE(CBF_InCommandLineMode());
    // The same code at the same cell starts a command edit in EnterOnAWindowEditsItsCommand. Here
    // the typed q has already put the interpreter into command line mode, and that takes
    // precedence.
    WIN_DispatchCharEvent(0x2200);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
}

TEST_F(KeyDispatchTest, ARawInputProcedureSeesEveryEventFirst) {
    // Typed input is switched on as well, so an empty message list proves that the raw procedure
    // held the character back, not that the window takes no characters.
    w->creationFlags |= WIN_CF_TYPED_CHARS;
    w->rawInput = Raw;
    w->helpKey = "view-W";
    CursorAt(15, 8);
    g_rawAnswer = 1;
    EXPECT_EQ(WIN_DispatchCharEvent('a'), 1);
    EXPECT_EQ(g_raw, std::vector<std::uint16_t>{'a'});
    EXPECT_TRUE(g_messages.empty());
    g_rawAnswer = 0;
    EXPECT_EQ(WIN_DispatchCharEvent('b'), 1);
    EXPECT_EQ(g_messages, std::vector<int>{256 + 'b'});
    EXPECT_STREQ(CBF_HelpTopic(), "view-W");   // the window's help key is the context while it has input
}

TEST_F(KeyDispatchTest, ClicksSendPressAndFollowUpAndHeaderItemsSendTheirMessages) {
    w->activity = 1;
    CursorAt(14, 7);
    // The return value tells whether the event was used up, not whether the window was told: both
    // messages are sent and the result is still 0.
    EXPECT_EQ(WIN_DispatchKey(0x2015), 0);   // nothing else takes the click
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(g_messages, (std::vector<int>{WIN_MSG_PRESS, WIN_MSG_CLICKED}));
    // Body coordinates of the click: 14 - (10 + 2) = 2 and 7 - (5 + 1) = 1.
    EXPECT_EQ(w->cursorColumn, 2);
    EXPECT_EQ(w->cursorLine, 1);
    // A tagged cell on the header line.
    g_messages.clear();
    w->cells[static_cast<long>(0) * w->bufferColumns + 5] |= 0x05000000u;
    CursorAt(15, 5);
    EXPECT_EQ(WIN_DispatchKey(0x2011), 1);
    EXPECT_EQ(g_messages, (std::vector<int>{WIN_MSG_HEADER_PRESS, WIN_MSG_HEADER_RELEASED}));
}

TEST_F(KeyDispatchTest, TheSecondButtonEntersTextOrScaleModeAndThenShowsTheWinFindKeys) {
    w->windowSoftkeys = kOwnKeys;
    w->infoPrinter = Info;
    w->windowProc = RecordNone;   // message 117 would take the press
    CursorAt(15, 8);
    EXPECT_EQ(WIN_DispatchCharEvent(0x2021), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_TEXT);
    EXPECT_EQ(WIN_ActiveWindow(), w);
    EXPECT_EQ(w->activity, 2u);
    // The first press shows the window's own softkeys; the second, with the mode already on, swaps
    // them for the search and pan keys.
    EXPECT_EQ(Labels(), std::vector<std::string>{"  [own]  "});
    EXPECT_EQ(WIN_InfoLinePrinter(), Info);
    // The pointer is held to the body in text mode: the left limit is 10 + 2 = 12 and the bottom
    // one 5 + 6 - 1 = 10. In scale mode, further down, the left limit is 10, which lets the fixed
    // columns in.
    EXPECT_EQ(WIN_MouseLimits().left, 12);
    EXPECT_EQ(WIN_MouseLimits().bottom, 10);
    EXPECT_EQ(WIN_DispatchCharEvent(0x2021), 1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{" WinFIND ", "[wfind/b]", " [wfind] ", " [win.]  ", " [store] ",
                                                  "[recall] ", " WinPAN  ", "  [pan]  "}));
    // " WinFIND " edits a search command for the window; leaving it brings these keys back.
    EXPECT_EQ(CBF_RunSoftkeyAtCursor(0x01000000u, 12), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    EXPECT_STREQ(CBF_CommandLineText(), "WFIND \"\" ");
    // Position 7 lies between the two quotes, as WFIND and the blank fill 0 to 5 and the opening
    // quote is 6. The search text can be typed at once.
    EXPECT_EQ(CBF_CommandLineCursor(), 7);
    // The command edit was stacked on the text mode, so leaving it uncovers that mode instead of
    // ending both.
    WIN_LeaveWindowMode();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_TEXT);
    EXPECT_EQ(Labels()[0], " WinFIND ");
    // Typed characters leave the mode and go on to the command line; the softkeys come back.
    EXPECT_EQ(WIN_DispatchCharEvent('d'), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(w->activity, 0u);
    EXPECT_STREQ(CBF_CommandLineText(), "d");
    EXPECT_EQ(WIN_ModeSoftkeys(), nullptr);

    // The typed d has moved input to the command line; this takes it off again before the next
    // press.
    CBF_ResetCommandLine();
    CursorAt(11, 8);   // fixed columns
    EXPECT_EQ(WIN_DispatchCharEvent(0x2021), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_SCALE);
    EXPECT_EQ(WIN_InputFlags(), 4);
    EXPECT_EQ(WIN_MouseLimits().left, 10);
    EXPECT_EQ(WIN_DispatchCharEvent(0x2120), 1);   // cancel
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
}

TEST_F(KeyDispatchTest, InAWindowModeEventsOutsideTheActiveWindowEndTheModeAsAClickElsewhere) {
    w->kind = 3;   // a temporary window survives a click elsewhere
    WIN_SetCurrentWindow(w);
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    CursorAt(70, 20);
    // Codes that are not the windows' (a script break, the abort key) pass by the mode.
    EXPECT_EQ(WIN_RouteEventToWindowAtCursor(0x5000), 0);
    EXPECT_EQ(WIN_RouteEventToWindowAtCursor(0x22F0), 0);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_TEXT);
    // The click ends the mode, yet the slot still holds the window, in contrast to Enter below,
    // which destroys it.
    EXPECT_EQ(WIN_DispatchCharEvent(0x2015), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(WIN_WindowBySlot(w->slotId), w);
    // Enter inside the window cancels the mode and is consumed; a temporary window goes with it.
    WIN_SetCurrentWindow(w);
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    CursorAt(15, 8);
    // Saved beforehand, because w is gone after the next event and its slot can no longer be read
    // from it.
    const int slot = w->slotId;
    EXPECT_EQ(WIN_DispatchCharEvent(0x2200), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(WIN_WindowBySlot(slot), nullptr);
}

TEST_F(KeyDispatchTest, EnterOnAWindowEditsItsCommand) {
    CursorAt(15, 8);
    EXPECT_EQ(WIN_DispatchCharEvent(0x2200), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    EXPECT_EQ(WIN_RecreatedWindow(), w);
    // The fixture's title is "::VIEW"; the line offers VIEW with a blank after it, ready for
    // arguments.
    EXPECT_STREQ(CBF_CommandLineText(), "VIEW ");
    EXPECT_EQ(WIN_DispatchCharEvent(0x2120), 1);   // cancel ends the edit
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(WIN_RecreatedWindow(), nullptr);
}

std::vector<int> g_stateKeys;
// Accepts 0x3031 and declines other keys, which gives the test one taken and one refused key.
int StateKey(int key) {
    g_stateKeys.push_back(key);
    return key == 0x3031;
}

TEST_F(KeyDispatchTest, TheDevicesStateLineKeysWorkWithTheCursorOnTheStateLine) {
    ModuleDescriptor device{};
    std::snprintf(device.prompt, sizeof device.prompt, "S::");
    device.stateLineKey = StateKey;
    device.stateLineWindow = "_s_stateline";
    HOST_SetCurrentDevice(&device);
    g_stateKeys.clear();
    CursorAt(3, WIN_StateLineRow());
    EXPECT_EQ(WIN_DispatchCharEvent(0x3031), 1);
    EXPECT_STREQ(CBF_HelpTopic(), "_s_stateline");
    EXPECT_EQ(WIN_DispatchCharEvent(0x3034), 0);   // declined and nobody else takes it
    // One line higher the same key must not reach the device, which is why the list below holds
    // two keys after three dispatches.
    CursorAt(3, WIN_StateLineRow() - 1);
    WIN_DispatchCharEvent(0x3031);
    EXPECT_EQ(g_stateKeys, (std::vector<int>{0x3031, 0x3034}));
    // The descriptor is a local of this test, so the device is unset before it goes out of scope
    // and before TearDown runs.
    HOST_SetCurrentDevice(nullptr);
}

TEST_F(KeyDispatchTest, ScrollKeysReachTheWindowUnderTheCursor) {
    w->contentHeight = 100;
    CursorAt(15, 8);
    EXPECT_EQ(WIN_DispatchCharEvent(0x3042), 1);
    // Of the 6 lines one is the header, so 5 show contents and the last page starts at 100 - 5 =
    // 95.
    EXPECT_EQ(w->scrollLine, 100 - (6 - 1));   // the default scroll procedure applies it
}

TEST_F(KeyDispatchTest, TabShowsThePageSelectorAndThenStepsThroughThePages) {
    ASSERT_EQ(WIN_CreatePage(), 1);
    ASSERT_EQ(WIN_CreatePage(), 2);
    WindowRecord* other = MakeWindow(0, 0, 0, 5, 3);
    // Page 1 stays without a window. That is what lets the test see Tab step from page 0 straight
    // to 2.
    other->page = 2;
    WIN_SelectPage(0, false);
    // The last cell of the screen, in neither window, so that the page keys get the Tab.
    CursorAt(79, 24);
    EXPECT_EQ(WIN_DispatchCharEvent(0x2260), 1);
    const std::vector<std::string> labels = Labels();
    // Stops the test before labels[3] could be read past the end.
    ASSERT_GE(labels.size(), 4u);
    EXPECT_EQ(labels[0], "P000     ");
    EXPECT_EQ(labels[3], "[Create] ");
    EXPECT_EQ(WIN_CurrentPage(), 0);
    EXPECT_EQ(WIN_HandlePageKeys(0x2260), 1);   // shown already: the next page with windows
    EXPECT_EQ(WIN_CurrentPage(), 2);
    EXPECT_EQ(WIN_HandlePageKeys(0x3038), 1);
    EXPECT_EQ(WIN_CurrentPage(), 0);
    CBF_ResetArgumentsTo(0);
    // The selector is recognised by the description of the top argument. With that cleared the
    // same keys are declined with 0 and stay free for others.
    CBF_TopArgument()->description = nullptr;
    EXPECT_EQ(WIN_HandlePageKeys(0x3032), 0);   // without the selector the page keys are not these
    // Not in a window mode.
    WIN_SetCurrentWindow(w);
    WIN_EnterWindowMode(0, WIN_MODE_MOVE);
    EXPECT_EQ(WIN_HandlePageKeys(0x2260), 0);
}

TEST_F(KeyDispatchTest, MoveAndChangeModesShowTheWindowModeKeysAndTheirInformation) {
    WIN_SetCurrentWindow(w);
    w->freeze = 1;
    WIN_EnterWindowMode(0, WIN_MODE_MOVE);
    EXPECT_EQ(WIN_InfoLineText(), "move window freeze " + w->name + " automatic");
    EXPECT_EQ(Labels(), (std::vector<std::string>{" [BACK]  ", "[CHANGE] ", "[MANUAL] ", "[UPDATED]", "[REMOVE] ",
                                                  " [HEAD]  ", " [SCALE] ", " [PRINT] "}));
    // A window being moved may go anywhere, so the pointer limit is the last of the 80 columns and
    // not the window's edge.
    EXPECT_EQ(WIN_MouseLimits().right, 79);
    // The second byte from the top is the key's position counted from 0: 0x01010000 runs the key
    // at position 1, labelled [CHANGE] above, and 0x01030000 the one at position 3.
    EXPECT_EQ(CBF_RunSoftkeyAtCursor(0x01010000u, 12), 1);   // [MODUS]
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_CHANGE);
    EXPECT_EQ(WIN_InputFlags(), 8);
    EXPECT_EQ(Labels()[1], " [MOVE]  ");
    CBF_RunSoftkeyAtCursor(0x01030000u, 12);   // [FIX] unfreezes
    EXPECT_EQ(w->freeze, 0);
    EXPECT_EQ(Labels()[3], "[FREEZE] ");
    CBF_RunSoftkeyAtCursor(0x01020000u, 12);   // neighbours stop following
    EXPECT_EQ(Labels()[2], " [AUTO]  ");
    w->freeze = 2;
    // The manual setting made by the key outlives the change of mode, as the text below shows. One
    // [BACK] then reaches WIN_MODE_NONE, so no CHANGE mode is left underneath.
    WIN_StartWindowMode(0, WIN_MODE_MOVE);
    EXPECT_EQ(WIN_InfoLineText(), "move window temporary freeze " + w->name + " manual");
    CBF_RunSoftkeyAtCursor(0x01000000u, 12);   // [BACK] leaves
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(WIN_ModeSoftkeys(), nullptr);
}

TEST_F(KeyDispatchTest, LeavingAModeRestoresDeviceCommandLineAndHelp) {
    // Text, cursor and help topic get values that differ from the empty state, so that a restore
    // can be told from a plain reset.
    CBF_SetCommandLine("typed", 3);
    CBF_SetHelpTopic("_before");
    ModuleDescriptor* device = HOST_CurrentDevice();
    WIN_SetCurrentWindow(w);
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    EXPECT_STREQ(CBF_CommandLineText(), "");   // emptied for the window
    // Changed inside the mode on purpose: leaving must discard this topic and bring back the one
    // saved on entry.
    CBF_SetHelpTopic("_inside");
    WIN_LeaveWindowMode();
    EXPECT_STREQ(CBF_CommandLineText(), "typed");
    EXPECT_EQ(CBF_CommandLineCursor(), 3);
    EXPECT_STREQ(CBF_HelpTopic(), "_before");
    EXPECT_EQ(HOST_CurrentDevice(), device);
}

// Store callback whose value is a window pointer in integer form; it runs that window's own
// writer. The window must live until the store file has been written.
int StoreOne(CommandValue value) {
    WindowRecord* w = reinterpret_cast<WindowRecord*>(value);
    w->storeWriter(w);
    return 1;
}

TEST_F(KeyDispatchTest, TheDefaultStoreWritersWriteTheWindowsPositionAndPan) {
    WindowRecord* pan = WIN_CreateWindow(WIN_CF_STORE_PAN, 0, 1, 0, 0, 0);
    pan->scrollLine = 7;
    ASSERT_TRUE(w->storeWriter && pan->storeWriter);
    // Done before and after, so the searched text holds this test's lines alone and leaves nothing
    // for the next.
    COM_ResetStore();
    const StoreItem items[] = {{StoreOne, reinterpret_cast<CommandValue>(w)},
                               {StoreOne, reinterpret_cast<CommandValue>(pan)}};
    COM_WriteStoreFile(nullptr, items, 2);
    const std::string text = COM_StoreClipboardText();
    // Column, line, width, height, fixed columns and header lines, followed by the window's name.
    EXPECT_NE(text.find("WINPOS 10. 5. 20. 6. 2. 1. " + w->name), std::string::npos) << text;
    EXPECT_NE(text.find("WINPAN 0. 7."), std::string::npos) << text;
    // Equal first and last positions mean one occurrence. Two misses would be equal too, but the
    // check above has already ruled that out.
    EXPECT_EQ(text.find("WINPAN"), text.rfind("WINPAN"));   // only the window made with flag 1
    COM_ResetStore();
}

}  // namespace
