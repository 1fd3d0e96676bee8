/*
 * Feeds events of the graphical display into the input queue and checks what the dispatcher makes
 * of them. An event is a code word followed by its parameters, often a window slot first;
 * dispatching must take all of its words, or the next event would start in the wrong place. Small
 * callbacks record which handler ran and what the command line held at that moment, since the
 * dispatcher puts the line back afterwards. Some events take effect as they arrive, through the
 * early call, and the tests make that call directly. Hooks, modes, pages and help keys are global
 * and are reset around the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/help/help.h"
#include "core/module.h"
#include "input_support.h"
#include "win/form.h"
#include "win/page.h"
#include "win/winmgr.h"

namespace {

using namespace inputsupport;

// What the callbacks noted down. Tests that loop over cases assign a fresh record before each one.
struct Seen {
    std::vector<int> messages;
    std::vector<CommandValue> handled;
    std::vector<std::string> lines;   // the command-line text each operation saw
    int controlIndex = -1;
    int deselects = 0;
};
// The callbacks are plain functions without a context pointer, so they share this one record.
Seen& S() {
    static Seen s;
    return s;
}

// Stands in for the window procedure. The control index is read during message 103, the message
// that tells a form which control was used.
int Record(WindowRecord*, int message) {
    S().messages.push_back(message);
    if (message == 103) S().controlIndex = WIN_GuiControlIndex();
    return 1;
}
// Keeps both the entry's value and the command-line text at the time of the call, because that
// text may be replaced once the event is done.
int Handler(CommandValue v) {
    S().handled.push_back(v);
    S().lines.push_back(CBF_CommandLineText());
    return 1;
}
int Enter(WindowRecord*) {
    S().lines.push_back(std::string("enter:") + CBF_CommandLineText());
    return 1;
}
int EditorCommand(WindowRecord*) {
    S().lines.push_back(std::string("editor:") + CBF_CommandLineText());
    return 1;
}
void Deselect() { ++S().deselects; }

// Packs bytes two to a word, low byte first.
std::vector<std::uint16_t> Packed(const std::string& text) {
    // An odd length is rounded up and its last high byte stays 0: abc becomes 0x6261, 0x0063.
    std::vector<std::uint16_t> words((text.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < text.size(); ++i)
        words[i / 2] |= static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) << ((i & 1) * 8));
    return words;
}

// Buttons: two separators, one of them the default.
const LocalMenuEntry kButtons[] = {
    {CMD_SOFTKEY, "", nullptr, " first   ", 10, Handler, nullptr},
    {CMD_CHOICE, "", nullptr, "", 0, nullptr, nullptr},
    {CMD_SOFTKEY, "", nullptr, " second  ", 20, Handler, ":second"},
    {CMD_CHOICE, "", nullptr, " default ", 1, Handler, nullptr},
    {CMD_SOFTKEY, "LOG.OPEN x", nullptr, " third   ", 30, Handler, nullptr},
    {CMD_SOFTKEY, "PRINT \"from the button\"", nullptr, " fourth  ", 40, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const LocalMenuEntry kInputKeys[] = {
    {CMD_SOFTKEY, "", nullptr, " key0    ", 100, Handler, ":key0"},
    {CMD_SOFTKEY, "", nullptr, " key1    ", 101, Handler, ":key1"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Starts a graphical display and one window that has both a button menu and an input record, so
// that a test can reach either by the event it posts.
class GuiInputTest : public InputTest {
protected:
    WindowRecord* w = nullptr;
    WinInputRecord input;
    void SetUp() override {
        InputTest::SetUp();
        Start(Capabilities(66, 0x20));
        HOST_ResetModules();
        CBF_ResetInterpreter();
        HELP_Reset();
        WIN_ResetPages();
        w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->windowProc = Record;
        w->buttonMenu = kButtons;
        input.enter = Enter;
        input.editorCommand = EditorCommand;
        input.softkeys = kInputKeys;
        w->inputRecord = &input;
        S() = Seen{};
    }
    void TearDown() override {
        // The input record belongs to the fixture and the window outlives it, so the pointer is
        // cleared. w is null when a test has reset the window records itself.
        if (w) w->inputRecord = nullptr;
        WIN_ResetPages();
        HELP_Reset();
        InputTest::TearDown();
    }
    void Post(std::vector<std::uint16_t> words) { WIN_PostEvent(words.data(), static_cast<int>(words.size())); }
    // The first call fetches the event code, and the dispatcher then takes the parameters from the
    // queue.
    int DispatchNext() { return WIN_DispatchGuiEvent(WIN_GetInputEvent()); }
    std::uint16_t Slot() const { return static_cast<std::uint16_t>(w->slotId); }
    // 0x6211 {slot, length, cursor, kind, text}
    std::vector<std::uint16_t> InputLine(const std::string& text, int kind, int length = -1) {
        // A length given by the caller replaces the real one, so that a test can claim more text
        // than it sends.
        std::vector<std::uint16_t> e = {0x6211, Slot(), static_cast<std::uint16_t>(length < 0 ? text.size() : length),
                                        0, static_cast<std::uint16_t>(kind)};
        for (std::uint16_t v : Packed(text)) e.push_back(v);
        return e;
    }
};

// Code 0x4100 plus the tab number selects a page. Tab 5 with a single page creates page 1 and no
// more. The cases build on one another, which is why the page count is asserted before each.
TEST_F(GuiInputTest, APageTabBeyondTheLastPageCreatesExactlyOnePageAndSelectsIt) {
    struct Case { int tab, pagesBefore, pagesAfter, current; } cases[] = {
        {5, 1, 2, 1},     // far beyond: one page only
        {0, 2, 2, 0},
        {1, 2, 2, 1},
        {2, 2, 3, 2},     // the next tab
    };
    for (const Case& c : cases) {
        ASSERT_EQ(WIN_PageCount(), c.pagesBefore) << c.tab;
        Post({static_cast<std::uint16_t>(0x4100 + c.tab)});
        EXPECT_EQ(DispatchNext(), 1) << c.tab;
        EXPECT_EQ(WIN_PageCount(), c.pagesAfter) << c.tab;
        EXPECT_EQ(WIN_CurrentPage(), c.current) << c.tab;
    }
    // The highest tab code; with every page in use nothing more is created.
    while (WIN_CreatePage() >= 0) {}
    // Tab 21, the highest one. With no page left to create, the last page is selected.
    Post({0x4115});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(WIN_PageCount(), WIN_MAX_PAGES);
    EXPECT_EQ(WIN_CurrentPage(), WIN_MAX_PAGES - 1);
}

bool PageListSent() {
    // The first four bytes come before the opcodes, so a list that starts with the page list has
    // its code at index 4.
    for (const auto& list : winsupport::Sent())
        if (list.size() > 4 && list[4] == DL_PAGE_LIST) return true;
    return false;
}

TEST_F(GuiInputTest, WindowInitialisationStartsWithPageZeroListedOnceTheDisplayAnswered) {
    WIN_CreatePage();
    winsupport::Sent().clear();
    WIN_ResetWindowRecords();   // initialises the window records again
    // The old record must not be touched again, not even by TearDown.
    w = nullptr;
    EXPECT_EQ(WIN_PageCount(), 1);
    EXPECT_EQ(WIN_CurrentPage(), 0);
    EXPECT_TRUE(PageListSent());
    // Before the display answered its start-up query nothing is sent.
    WIN_ResetScreenState();
    winsupport::Sent().clear();
    WIN_ResetWindowRecords();
    EXPECT_FALSE(PageListSent());
    EXPECT_STREQ(WIN_PageSelector()[0].label, "P000     ");
}

TEST_F(GuiInputTest, APageTabBringsBackThePagesCommandLine) {
    CBF_SetCommandLine("LOG.OPEN", 8);
    Post({0x4101});   // creates page 1 and leaves page 0 with its line
    DispatchNext();
    // Empties the line on page 1, so that the text seen later must come from what page 0 kept.
    CBF_SetCommandLine("", 0);
    Post({0x4100});
    DispatchNext();
    EXPECT_STREQ(CBF_CommandLineText(), "LOG.OPEN");
}

TEST_F(GuiInputTest, MenuAndFileHistoryCodesAreNotTakenYet) {
    // These codes go straight to the dispatcher, and 0 means that the event was not taken. 0x4116
    // is the first code after the highest page tab.
    for (std::uint16_t code : {0x4180, 0x41FF, 0x4200, 0x4FFF, 0x4116}) {
        EXPECT_EQ(WIN_DispatchGuiEvent(code), 0) << std::hex << code;
    }
    EXPECT_EQ(WIN_PageCount(), 1);
}

// The index counts the softkey entries alone: 0x8001 reaches value 20 although a separator stands
// between it and value 10. Low byte 255 picks the separator that has a handler, the default. Index
// 4 lies behind the last softkey and runs nothing, but its event is still used up.
TEST_F(GuiInputTest, LocalButtonsCountNoSeparatorsAnd255IsTheDefault) {
    struct Case { int index; std::vector<CommandValue> handled; } cases[] = {
        {0x8000, {10}}, {0x8001, {20}}, {0x80FF, {1}}, {0x8004, {}}, {0x8002, {30}},
    };
    for (const Case& c : cases) {
        S() = Seen{};
        Post({0x620A, Slot(), static_cast<std::uint16_t>(c.index)});
        EXPECT_EQ(DispatchNext(), 1);
        EXPECT_EQ(S().handled, c.handled) << std::hex << c.index;
        EXPECT_TRUE(WIN_QueueEmpty());
    }
    // Bit 15 does not matter outside forms; a window without buttons takes nothing.
    S() = Seen{};
    Post({0x620A, Slot(), 1});
    DispatchNext();
    EXPECT_EQ(S().handled, (std::vector<CommandValue>{20}));
    w->buttonMenu = nullptr;
    Post({0x620A, Slot(), 0});
    DispatchNext();
    // The record was not reset, so the count of 1 is the earlier press and this one added nothing.
    EXPECT_EQ(S().handled.size(), 1u);
}

// Index 3 is the PRINT entry. It has no handler, so its keyword text is run and the result shows
// up in the message area.
TEST_F(GuiInputTest, AButtonWithoutHandlerRunsItsKeywordAsAWindowCommand) {
    Post({0x620A, Slot(), 0x8003});
    DispatchNext();
    const std::string area = AREA_Text();
    EXPECT_NE(area.find("from the button"), std::string::npos) << area;
    EXPECT_TRUE(S().handled.empty());
}

// The window title without its colons becomes the command line, with a blank behind it, and the
// event's column becomes the cursor position. The window is remembered as the one to recreate.
TEST_F(GuiInputTest, ASystemMenuColumnEditsTheWindowsCommand) {
    w->title = "::AREA";
    Post({0x6208, Slot(), 2});
    DispatchNext();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    EXPECT_STREQ(CBF_CommandLineText(), "AREA ");
    EXPECT_EQ(CBF_CommandLineCursor(), 2);
    EXPECT_EQ(WIN_RecreatedWindow(), w);
    WIN_ResetWindowModes();
    WIN_ResetCommandEdit();
}

// In a form window bit 15 decides who gets the press: without it index 7 goes to the form's
// controls, with it index 0 is the first entry of the button menu.
TEST_F(GuiInputTest, AFormWindowsButtonGoesToTheFormAsMessage103) {
    w->creationFlags |= WIN_CF_FORM;
    Post({0x620A, Slot(), 7});
    DispatchNext();
    EXPECT_EQ(S().messages, (std::vector<int>{103}));
    EXPECT_EQ(S().controlIndex, 7);
    EXPECT_TRUE(S().handled.empty());
    // With bit 15 set the button menu answers.
    Post({0x620A, Slot(), 0x8000});
    DispatchNext();
    EXPECT_EQ(S().handled, (std::vector<CommandValue>{10}));
}

// The early call lets waiting code notice its button before the queue is worked through. The whole
// index must match, so 0x8001 does not acknowledge 0x8002. Returning 0 leaves the event to be
// queued as usual.
TEST_F(GuiInputTest, APressOfThePendingButtonIsAcknowledgedAsItArrives) {
    WIN_SetPendingButton(w, 0x8002);
    const std::uint16_t other[3] = {0x620A, Slot(), 0x8001};
    EXPECT_EQ(WIN_ApplyGuiEventEarly(other, 3), 0);
    EXPECT_FALSE(WIN_ButtonAcknowledged());
    const std::uint16_t stop[3] = {0x620A, Slot(), 0x8002};
    EXPECT_EQ(WIN_ApplyGuiEventEarly(stop, 3), 0);   // still dispatched in turn
    EXPECT_TRUE(WIN_ButtonAcknowledged());
}

// Kind 0 calls the input's enter operation, kind 1 its editor command, and 256 + n runs softkey n.
// So 257 reaches value 101, whose handler sees the typed text, while 261 is beyond the two
// softkeys and runs nothing.
TEST_F(GuiInputTest, WindowInputLineKinds) {
    // Text that belongs to the command line itself. Each case borrows the line for the window's
    // text and has to give this back.
    CBF_SetCommandLine("typed", 5);
    struct Case { int kind; std::vector<std::string> lines; std::vector<CommandValue> handled; } cases[] = {
        {0, {"enter:abc"}, {}},
        {1, {"editor:abc"}, {}},
        {0x8000, {"enter:abc"}, {}},   // bit 15 is no kind
        {257, {"abc"}, {101}},         // softkey 1 of the window's input
        {256 + 5, {}, {}},             // beyond its softkeys
        {2, {}, {}},
    };
    for (const Case& c : cases) {
        S() = Seen{};
        Post(InputLine("abc", c.kind));
        EXPECT_EQ(DispatchNext(), 1);
        EXPECT_EQ(S().lines, c.lines) << c.kind;
        EXPECT_EQ(S().handled, c.handled) << c.kind;
        EXPECT_TRUE(WIN_QueueEmpty());
        EXPECT_EQ(WIN_CurrentWindow(), w);
        // The window stays the input owner after the dispatch, until another event comes in.
        EXPECT_EQ(WIN_InputOwner(), w);
        // The command line gets its own text and context back.
        EXPECT_STREQ(CBF_CommandLineText(), "typed");
        EXPECT_EQ(CBF_InputContextKind(), CBF_INPUT_COMMANDLINE);
    }
    // The next event clears the owner.
    Post({0x621B});
    DispatchNext();
    EXPECT_EQ(WIN_InputOwner(), nullptr);
}

// For a form the kind is not decoded but handed on as the control index, and the form reads the
// text from the command line during message 103.
TEST_F(GuiInputTest, AFormWindowsInputLineSetsTheControlAndKeepsTheText) {
    w->creationFlags |= WIN_CF_FORM;
    // Replaces the usual recorder because this test also needs the command-line text as the form
    // sees it.
    w->windowProc = [](WindowRecord*, int message) {
        S().messages.push_back(message);
        S().controlIndex = WIN_GuiControlIndex();
        S().lines.push_back(CBF_CommandLineText());
        return 1;
    };
    Post(InputLine("12", 4));
    DispatchNext();
    EXPECT_EQ(S().messages, (std::vector<int>{103}));
    EXPECT_EQ(S().controlIndex, 4);
    EXPECT_EQ(S().lines, (std::vector<std::string>{"12"}));
}

TEST_F(GuiInputTest, TextLengthsAreClampedToWhatWasQueued) {
    // Claims 500 bytes, carries 4: the enter operation sees the 4, the key behind stays queued.
    std::vector<std::uint16_t> e = InputLine("wxyz", 0, 500);
    WIN_PostEvent(e.data(), static_cast<int>(e.size()));
    DispatchNext();
    EXPECT_EQ(S().lines, (std::vector<std::string>{"enter:wxyz"}));
    EXPECT_TRUE(WIN_QueueEmpty());
    // Lengths of the fixed-size events, cut where the queue ends.
    struct Case { std::vector<std::uint16_t> event; int available, length; } cases[] = {
        {{0x620A}, 9, 3}, {{0x621D}, 9, 3}, {{0x6212}, 9, 5}, {{0x621C}, 9, 2}, {{0x6214}, 9, 1},
        {{0x621B}, 9, 1}, {{0x620A}, 2, 2}, {{0x6211, 0, 40}, 6, 6},
    };
    // The second number is how many words are available and caps the result. A 0x6211 event
    // claiming 40 characters would take 5 + 20 = 25 words, so with 6 available it gives 6.
    for (const Case& c : cases) {
        std::vector<std::uint16_t> ev = c.event;
        ev.resize(8, 0);
        EXPECT_EQ(WIN_GuiEventLength(ev.data(), c.available), c.length) << std::hex << ev[0];
    }
    // A button event cut short keeps the queue in step.
    Post({0x620A, Slot()});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_TRUE(WIN_QueueEmpty());
}

// The words after the slot are width, height and number of softkeys. The early call returns 1, as
// the event is finished on arrival, and asks for the frames to be redrawn.
TEST_F(GuiInputTest, AResizedInputWindowStoresItsSizeAndSoftkeys) {
    const std::uint16_t e[5] = {0x6212, Slot(), 33, 7, 6};
    EXPECT_EQ(WIN_ApplyGuiEventEarly(e, 5), 1);
    EXPECT_EQ(w->geometry.width, 33);
    EXPECT_EQ(w->geometry.height, 7);
    EXPECT_EQ(input.softkeyCount, 6);
    EXPECT_TRUE(input.softkeysPending);
    EXPECT_NE(WIN_RedrawFlags() & WIN_RF_FRAMES, 0u);
    // A window without an input record keeps its size.
    w->inputRecord = nullptr;
    // The event is still taken, but the new size 50 by 9 is ignored.
    const std::uint16_t again[5] = {0x6212, Slot(), 50, 9, 2};
    EXPECT_EQ(WIN_ApplyGuiEventEarly(again, 5), 1);
    EXPECT_EQ(w->geometry.width, 33);
}

struct EditorSeen {
    WindowRecord* window = nullptr;
    std::uint32_t position = 0;
    std::string text;
};
EditorSeen g_editor;
// Copies the text by its length, so that it can be checked after the call has returned.
void TakeEditorText(WindowRecord* window, std::uint32_t position, const char* text, int length) {
    g_editor = EditorSeen{window, position, std::string(text, static_cast<std::size_t>(length))};
}

TEST_F(GuiInputTest, EditorTextsGoToTheEditorHookWithTheWindowCurrent) {
    WIN_SetEditorTextHook(TakeEditorText);
    g_editor = EditorSeen{};
    // The position comes as two words, low word first: 0x0002 and 0x0001 make 0x10002. The text
    // length follows in characters, not words.
    std::vector<std::uint16_t> e = {0x620D, Slot(), 0x0002, 0x0001, 3};
    for (std::uint16_t v : Packed("abc")) e.push_back(v);
    EXPECT_EQ(WIN_ApplyGuiEventEarly(e.data(), static_cast<int>(e.size())), 1);
    EXPECT_EQ(g_editor.window, w);
    EXPECT_EQ(g_editor.position, 0x10002u);
    EXPECT_EQ(g_editor.text, "abc");
    EXPECT_EQ(WIN_ActiveWindow(), w);
    // Posted straight to the queue it is dispatched the same way, its length from its text.
    g_editor = EditorSeen{};
    // A word that belongs to the next event. Three characters fill two words, so the editor event
    // is seven words long and this one must still be in the queue afterwards.
    e.push_back(0x0041);
    WIN_PostEvent(e.data(), static_cast<int>(e.size()));
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(g_editor.text, "abc");
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
    WIN_SetEditorTextHook(nullptr);
}

TEST_F(GuiInputTest, DeselectingEveryWindow) {
    WIN_SetDeselectAllHook(Deselect);
    Post({0x621B});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(S().deselects, 1);
    // Posts an empty line by another route than 0x621B, and the same hook must run.
    WIN_PostCommandLine("", 1);   // Enter on the command line deselects too
    DispatchNext();
    EXPECT_EQ(S().deselects, 2);
    WIN_SetDeselectAllHook(nullptr);
}

ModuleDescriptor g_device = [] {
    ModuleDescriptor d{};
    std::snprintf(d.prompt, sizeof d.prompt, "B::");
    d.stateLineWindow = "_emu_stateline";
    return d;
}();

TEST_F(GuiInputTest, HelpIdsResolveToTheirKeys) {
    struct Case { int id; const char* key; } cases[] = {
        {1, "_WIN_MDIAREA"}, {3, "_WIN_MESSAGELINE"}, {24, "_WIN_WIN_SCROLL"},
        {124, "_WIN_SYSMENU_FONT"}, {1001, "_WIN_PAGEMENU"},
    };
    for (const Case& c : cases) {
        HELP_SetCurrentKey("");
        Post({0x621C, static_cast<std::uint16_t>(c.id)});
        EXPECT_EQ(DispatchNext(), 1);
        EXPECT_STREQ(HELP_CurrentKey(), c.key) << c.id;
    }
    // Unknown areas and menu items change nothing.
    for (std::uint16_t id : {0, 6, 0x4200, 0x4FFF}) {
        // A marker key: if it is still there after the dispatch, no lookup took place.
        HELP_SetCurrentKey("_before");
        Post({0x621C, id});
        DispatchNext();
        EXPECT_STREQ(HELP_CurrentKey(), "_before") << id;
    }
    // The message line's key while it shows an error; the device's state-line key.
    WIN_ShowMessageKey(2, "#win_nopan");
    Post({0x621C, 3});
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), "#win_nopan");
    ModuleDescriptor* before = HOST_CurrentDevice();
    HOST_SetCurrentDevice(&g_device);
    Post({0x621C, 5});
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), "_emu_stateline");
    // A device without a state-line window falls back to the general key.
    ModuleDescriptor plain{};
    HOST_SetCurrentDevice(&plain);
    Post({0x621C, 5});
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), "_WIN_STATUSLINE");
    // plain is a local object, so the previous device has to be current again before the test
    // ends.
    HOST_SetCurrentDevice(before);
}

// The three steps go from the lowest rank to the highest. The topic set in the second step is
// still there in the third, where the message key wins over it.
TEST_F(GuiInputTest, ContextHelpTakesTheMessageKeyThenTheTopicThenNoinfo) {
    CBF_ClearHelpTopics();
    WIN_ResetMessageLine();
    Post({0x6214});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_STREQ(HELP_CurrentKey(), "_noinfo");
    WIN_ResetMessageLine();
    CBF_SetHelpTopic(":log.open");
    Post({0x6214});
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), ":log.open");
    WIN_ShowMessageKey(2, "##cbf_invcomm");
    Post({0x6214});
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), "##cbf_invcomm");
}

// The ids follow the numbering of button presses, separators left out. An entry without its own
// key gets one from its keyword: LOG.OPEN x leads to :log.open, in small letters and without the
// parameter.
TEST_F(GuiInputTest, ButtonHelpForButtonsAndInputSoftkeys) {
    struct Case { int id; const char* key; } cases[] = {
        {0x8001, ":second"},      // its own key
        {0x8002, ":log.open"},    // the command its keyword names
        {256 + 1, ":key1"},       // the window input's softkey
    };
    for (const Case& c : cases) {
        HELP_SetCurrentKey("");
        Post({0x621D, Slot(), static_cast<std::uint16_t>(c.id)});
        EXPECT_EQ(DispatchNext(), 1);
        EXPECT_STREQ(HELP_CurrentKey(), c.key) << std::hex << c.id;
    }
    // No key: nothing is looked up.
    HELP_SetCurrentKey("_before");
    // The first button has neither a help key nor a keyword.
    Post({0x621D, Slot(), 0x8000});
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), "_before");
}

const CommandEntry kCheckEntry = {CMD_SOFTKEY, "", nullptr, " check   ", 0, nullptr, ":check"};
// The last member is the field's own help topic, and a row with a zero mask ends the form. The
// second field's text points to a command entry instead of characters, so its help can come from
// there.
const FormField kFields[] = {
    {1, -1, -1, 0, 0, 4, nullptr, 0, 0, "label", nullptr, nullptr, ":own"},
    {1, -1, -1, 0, 1, 1, nullptr, 0, 0, &kCheckEntry, nullptr, nullptr, nullptr},
    {1, -1, -1, 0, 2, 4, nullptr, 0, 0, "plain", nullptr, nullptr, nullptr},
    {0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

// The id is the field's place in the form. Its own topic comes first, then the key of the command
// entry it shows, then the window's help key, as for the plain third field.
TEST_F(GuiInputTest, HelpForAFormFieldTakesItsTopicItsEntrysOrTheWindows) {
    w->creationFlags |= WIN_CF_FORM;
    w->form = const_cast<FormField*>(kFields);
    w->helpKey = "_window";
    struct Case { int id; const char* key; } cases[] = {{0, ":own"}, {1, ":check"}, {2, "_window"}};
    for (const Case& c : cases) {
        HELP_SetCurrentKey("");
        Post({0x621D, Slot(), static_cast<std::uint16_t>(c.id)});
        DispatchNext();
        EXPECT_STREQ(HELP_CurrentKey(), c.key) << c.id;
    }
    w->form = nullptr;
}

// The second entry carries another table in its value, so choosing it opens that table instead of
// running something.
const LocalMenuEntry kMainKeys[] = {
    {CMD_SOFTKEY, "", nullptr, " main0   ", 0, Handler, ":main0"},
    {CMD_INCLUDE, "", nullptr, " more    ", CBF_TableValue(kInputKeys), nullptr, ":more"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

TEST_F(GuiInputTest, HelpForTheMainSoftkeysEntersSubTablesAndShowsTheOthers) {
    CBF_ResetArguments();
    CBF_TopArgument()->description = kMainKeys;
    HELP_SetCurrentKey("_before");
    // Slot 0xFFFF stands for the main softkey line instead of a window. Even a help request opens
    // the sub-table, since its keys could not be reached otherwise.
    Post({0x621D, 0xFFFF, 256 + 1});   // a sub-table: entered, no help
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), "_before");
    // The same id 256 gives :key0 here and :main0 after the reset below, which shows that the line
    // really changed tables.
    Post({0x621D, 0xFFFF, 256 + 0});   // the line now shows the sub-table's keys
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), ":key0");
    CBF_ResetArguments();
    CBF_TopArgument()->description = kMainKeys;
    Post({0x621D, 0xFFFF, 256 + 0});
    DispatchNext();
    EXPECT_STREQ(HELP_CurrentKey(), ":main0");
    EXPECT_TRUE(S().handled.empty());   // help only: nothing ran
}

}  // namespace
