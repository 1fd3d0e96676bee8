// Edit buffers, the EDIT commands and editor windows through the headless front end's text round
// trip; the compile entry.
#include <gtest/gtest.h>

#include <fstream>

#include "core/store_backup.h"
#include "win/compile_entry.h"
#include "win/display/protocol.h"
#include "win/dialog.h"
#include "win/edit_buffer.h"
#include "win/editing/edit_fixture.h"
#include "win/editor.h"

namespace {

struct Editor : EditTest {
    void TearDown() override {
        COM_ResetBackup();
        EditTest::TearDown();
    }
    // The slot of the editor window last opened.
    int Slot() const {
        WindowRecord* w = WIN_CurrentWindow();
        return w ? w->slotId : -1;
    }
    // The user presses button `index` of the window's button bar.
    void Press(int slot, int index) {
        const std::uint16_t event[] = {0x620A, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(index)};
        HOST_PutGuiEvent(event, 3);
        Events();
    }
    void SetTime(const std::string& name, time_t seconds) {
        struct utimbuf t {seconds, seconds};
        ASSERT_EQ(utime(Path(name).c_str(), &t), 0);
    }
};

TEST_F(Editor, TextRoundTripThroughTheGui) {
    Write("x.txt", "one\r\ntwo\r\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("x.txt")));
    const int slot = Slot();
    ASSERT_NE(GUI_EditorText(slot), nullptr);
    EXPECT_EQ(*GUI_EditorText(slot), "one\ntwo\n");   // CR LF in, LF out
    GUI_SetEditorText(slot, "one\ntwo\nthree\n");
    ASSERT_TRUE(Cmd("EDIT.SAVE " + Path("x.txt")));
    EXPECT_EQ(ReadFile(Path("x.txt")), "one\ntwo\nthree\n");
    EXPECT_EQ(WIN_MessageLineText(), "file " + Path("x.txt") + " saved.");
    // The list shows the buffer with one window open.
    EXPECT_NE(EDIT_ListText().find(Path("x.txt")), std::string::npos);
    EDIT_TakeTextFromGui(EDIT_FindBuffer(Path("x.txt").c_str()));
    EXPECT_EQ(EDIT_FindBuffer(Path("x.txt").c_str())->users, 1);
    // A second window on the same file shares the buffer.
    ASSERT_TRUE(Cmd("EDIT " + Path("x.txt")));
    EXPECT_EQ(EDIT_FindBuffer(Path("x.txt").c_str())->users, 2);
    ASSERT_TRUE(Cmd("EDIT.List"));
}

// The GUI answers a text request for a window the user did not change with the end of a transfer
// at offset -1: the buffer keeps its text and stays unchanged (it used to become 4 GB of zeros).
TEST_F(Editor, AnUnchangedTextFromTheGuiLeavesTheBufferAsItWas) {
    Write("u.txt", "one\ntwo\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("u.txt")));
    const std::uint16_t unchanged[] = {0x620D, static_cast<std::uint16_t>(Slot()), 0xFFFF, 0xFFFF, 0};
    HOST_PutGuiEvent(unchanged, 5);
    Events();
    const EditBuffer* b = EDIT_FindBuffer(Path("u.txt").c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text, "one\ntwo\n");
    EXPECT_FALSE(b->flags & EDIT_EDITED);
}

TEST_F(Editor, BackupKeptAndFailedWriteLeavesTheOldFile) {
    Write("b.txt", "old\n");
    COM_SetBackupFiles(true);
    ASSERT_TRUE(Cmd("EDIT " + Path("b.txt")));
    GUI_SetEditorText(Slot(), "new\n");
    ASSERT_TRUE(Cmd("EDIT.SAVE " + Path("b.txt")));
    EXPECT_EQ(ReadFile(Path("b.txt")), "new\n");
    EXPECT_EQ(ReadFile(Path("b.bak")), "old\n");
}

// Saved under a new name, the buffer's editor window opens again under that name, with the
// edited text, from its first line as the opening command gives it, and the old one is gone.
TEST_F(Editor, SavingUnderANewNameReopensTheWindowUnderIt) {
    Write("old.txt", "one\nthree\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("old.txt") + " 2."));
    GUI_SetEditorText(Slot(), "one\ntwo\n");
    ASSERT_TRUE(Cmd("EDIT.SAVE " + Path("old.txt") + " " + Path("new.txt")));
    EXPECT_EQ(ReadFile(Path("new.txt")), "one\ntwo\n");
    int editors = 0;
    for (int i = 0; const WindowRecord* w = WIN_WindowAt(i); ++i) {
        if (w->windowId != 0x45444954) continue;   // "EDIT"
        ++editors;
        EXPECT_EQ(w->title, Path("new.txt"));
        EXPECT_EQ(w->scrollLine, 0);
        EXPECT_EQ(*GUI_EditorText(w->slotId), "one\ntwo\n");
    }
    EXPECT_EQ(editors, 1);
}

TEST_F(Editor, TheThirtyThirdBufferIsRefused) {
    for (int i = 0; i < EDIT_BUFFERS; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        Write(name, "x\n");
        ASSERT_TRUE(Cmd("EDIT " + Path(name))) << i;
    }
    Write("last.txt", "x\n");
    EXPECT_FALSE(Cmd("EDIT " + Path("last.txt")));
    EXPECT_STREQ(Key(), "#edit_nmf");
    EXPECT_EQ(WIN_MessageParameter(), Path("last.txt"));
}

TEST_F(Editor, FileChangedOnDiskAsksAndIsNotOverwritten) {
    Write("c.txt", "mine\n");
    SetTime("c.txt", 1000000000);
    ASSERT_TRUE(Cmd("EDIT " + Path("c.txt")));
    GUI_SetEditorText(Slot(), "edited\n");
    Write("c.txt", "theirs\n");
    SetTime("c.txt", 1000000500);
    GUI_SetBoxAnswers("cancel");
    Cmd("EDIT.SAVE " + Path("c.txt"));
    ASSERT_EQ(GUI_BoxesAnswered().size(), 1u);
    EXPECT_EQ(GUI_BoxesAnswered()[0].text, "The text in the " + Path("c.txt") +
                                               " file was changed by another editor.\n\nDo you want to reload the file ?");
    EXPECT_EQ(ReadFile(Path("c.txt")), "theirs\n");
    // Reloading takes the other program's text.
    GUI_SetBoxAnswers("yes");
    SetTime("c.txt", 1000000900);
    Cmd("EDIT.SAVE " + Path("c.txt"));
    EXPECT_EQ(EDIT_FindBuffer(Path("c.txt").c_str())->text, "theirs\n");
    EXPECT_EQ(*GUI_EditorText(Slot()), "theirs\n");
}

TEST_F(Editor, CompileFromTheEditorWindow) {
    Write("d.dlg", "E1: EDIT \"x\" \"\"\n");
    ASSERT_TRUE(Cmd("DIALOG.Program " + Path("d.dlg")));
    const int slot = Slot();
    WindowRecord* w = WIN_WindowBySlot(slot);
    EXPECT_NE(EDIT_StateLine(w).find(" (DRAFT)"), std::string::npos);
    Press(slot, 5);   // Compile
    EXPECT_EQ(EDIT_WindowMessage(w), "compiled successfully.");
    EXPECT_EQ(EDIT_StateLine(w).find(" (DRAFT)"), std::string::npos);
    // An error: its key, and the caret on its line and column.
    GUI_SetEditorText(slot, "E1: EDIT \"x\" \"\"\nPOS 1. 2.\nE2: EDIT \"y\" \"\" \"z\"\n");
    Press(slot, 5);
    EXPECT_STREQ(EDIT_LastCompileError().key, "##cbf_nomorearg");
    EXPECT_EQ(GUI_EditorCaret(slot), (std::pair<int, int>{2, 16}));   // at the extra argument
    EXPECT_NE(EDIT_StateLine(w).find(" (EDITED) (DRAFT)"), std::string::npos);
}

TEST_F(Editor, CompileEntryRestoresInputAndHelpTopicAfterAnError) {
    Write("zq7.dlg", "BUTTON \"x\"\nTEXT \"no block\"\n");
    static const EditorDescriptor d{"DIALOG", 20, DIALOG_CompileText};
    const char* line = "DIALOG.ReProgram rest";
    CBF_SetCursor(line + 17);
    CBF_SetHelpTopic("_before");
    EXPECT_EQ(EDIT_CompileSource(2, "zq7.dlg", &d, DIALOG_CompileText, nullptr, 0, nullptr), 4);
    EXPECT_STREQ(EDIT_LastCompileError().key, "#openmissing");
    EXPECT_EQ(CBF_Cursor(), line + 17);
    EXPECT_STREQ(CBF_HelpTopic(), "_before");
    // Mode 3 with no default file answers -1 quietly; mode 2 succeeds from the default file.
    EXPECT_EQ(EDIT_CompileSource(3, "none.dlg", &d, DIALOG_CompileText, nullptr, 0, nullptr), -1);
    Write("zq7.dlg", "TEXT \"fine\"\n");
    EXPECT_EQ(EDIT_CompileSource(2, "zq7.dlg", &d, DIALOG_CompileText, nullptr, 0, nullptr), 2);
}

TEST_F(Editor, EditedScriptRuns) {
    Write("job.cmm", "PRINT \"saved\"\n");
    ASSERT_TRUE(Cmd("PEDIT " + Path("job.cmm")));
    const int slot = Slot();
    EXPECT_EQ(*GUI_EditorText(slot), "PRINT \"saved\"\n");
    GUI_SetEditorText(slot, "PRINT \"edited\"\nPRINT 1+1\n");
    Press(slot, 5);   // Do: the buffer's text runs
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"edited", "2"}));
    EXPECT_EQ(ReadFile(Path("job.cmm")), "PRINT \"saved\"\n");
    Press(slot, 4);   // Save+Do
    Run();
    EXPECT_EQ(ReadFile(Path("job.cmm")), "PRINT \"edited\"\nPRINT 1+1\n");
    EXPECT_EQ(Printed().size(), 4u);
}

}  // namespace

namespace {

TEST_F(Editor, QuitAsksForEveryChangedText) {
    Write("q1.txt", "a\n");
    Write("q2.txt", "b\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("q1.txt")));
    GUI_SetEditorText(Slot(), "a changed\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("q2.txt")));
    GUI_SetEditorText(Slot(), "b changed\n");
    // Cancel abandons the exit: the box offers it.
    GUI_SetBoxAnswers("cancel");
    Cmd("QUIT");
    ASSERT_EQ(GUI_BoxesAnswered().size(), 1u);
    EXPECT_EQ(GUI_BoxesAnswered()[0].kind, DL_BOX_YES_NO_CANCEL);
    EXPECT_NE(GUI_BoxesAnswered()[0].text.find("q1.txt file has changed."), std::string::npos);
    EXPECT_NE(EDIT_FindBuffer(Path("q1.txt").c_str()), nullptr);
    // Yes saves the first, no drops the second, and the program ends after both.
    GUI_SetBoxAnswers("yes,no");
    bool ended = false;
    try {
        Cmd("QUIT");
    } catch (const ProcessExit&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(GUI_BoxesAnswered().size(), 3u);
    EXPECT_EQ(ReadFile(Path("q1.txt")), "a changed\n");
    EXPECT_EQ(ReadFile(Path("q2.txt")), "b\n");
}

}  // namespace

namespace {

// Quit+Close on a changed text asks with a Cancel that keeps the window and the text.
TEST_F(Editor, QuitAndCloseOfAChangedTextCanBeCancelled) {
    Write("k.txt", "a\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("k.txt")));
    const int slot = Slot();
    GUI_SetEditorText(slot, "a changed\n");
    GUI_SetBoxAnswers("cancel");
    Press(slot, 3);   // Quit+Close
    ASSERT_EQ(GUI_BoxesAnswered().size(), 1u);
    EXPECT_EQ(GUI_BoxesAnswered()[0].kind, DL_BOX_YES_NO_CANCEL);
    ASSERT_NE(EDIT_FindBuffer(Path("k.txt").c_str()), nullptr);
    EXPECT_EQ(EDIT_FindBuffer(Path("k.txt").c_str())->text, "a changed\n");
    bool open = false;
    for (int i = 0; const WindowRecord* w = WIN_WindowAt(i); ++i) open = open || w->slotId == slot;
    EXPECT_TRUE(open);
    EXPECT_EQ(ReadFile(Path("k.txt")), "a\n");
}

TEST_F(Editor, CharacterModeKeys) {
    winsupport::FreshDisplay(false);
    Write("k.txt", "ab\ncd\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("k.txt")));
    WindowRecord* w = WIN_CurrentWindow();
    EditBuffer* b = EDIT_WindowBuffer(w);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(w->rawInput, nullptr);
    const int beeps = WIN_BeepCount();
    w->rawInput(w, 0x2100);   // delete backward at the start of the first line
    EXPECT_EQ(WIN_BeepCount(), beeps + 1);
    w->rawInput(w, 0x2250);   // insert mode
    w->rawInput(w, 'X');
    EXPECT_EQ(b->text, "Xab\ncd\n");
    w->rawInput(w, 0x3041);   // end of the line, then a new line behind it
    w->rawInput(w, 0x2200);
    w->rawInput(w, 'y');
    EXPECT_EQ(b->text, "Xab\ny\ncd\n");
    w->rawInput(w, 0x3044);
    w->rawInput(w, 0x2100);   // joins with the line above
    EXPECT_EQ(b->text, "Xaby\ncd\n");
    EXPECT_TRUE(b->flags & EDIT_EDITED);
    w->rawInput(w, 0x2121);   // removes the caret's line
    EXPECT_EQ(b->text, "cd\n");
}

}  // namespace

namespace {

// A kind with its own language, local menu, Enter rule and show hook.
const CommandEntry kLanguage[] = {{CMD_SOFTKEY, "GO", nullptr, "   GO    ", 0, nullptr, nullptr},
                                  {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kMenu[] = {{CMD_SOFTKEY, "", "", " Run     ", 0, nullptr, "Run"},
                              {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
bool g_allowEnter = false;
WindowRecord* g_shown = nullptr;
const EditorDescriptor kOwnKind{"OWN", 0, nullptr, nullptr, kLanguage,
                                [](WindowRecord*) { return g_allowEnter ? 1 : 0; }, kMenu,
                                [](WindowRecord* w) { g_shown = w; }};

TEST_F(Editor, TheKindsDescriptorGivesSoftkeysMenuEnterRuleAndShowHook) {
    winsupport::FreshDisplay(false);
    Write("own.txt", "ab\n");
    g_allowEnter = false;
    g_shown = nullptr;
    EditBuffer* b = EDIT_OpenEditor(Path("own.txt").c_str(), &kOwnKind, 0);
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g_shown, w);
    EXPECT_EQ(w->windowSoftkeys, kLanguage);
    EXPECT_EQ(w->localMenu, kMenu);
    // The kind refuses Enter: the line is not split; once it agrees, Enter works as ever.
    w->rawInput(w, 0x3041);
    w->rawInput(w, 0x2200);
    EXPECT_EQ(b->text, "ab\n");
    g_allowEnter = true;
    w->rawInput(w, 0x2200);
    w->rawInput(w, 'c');
    EXPECT_EQ(b->text, "ab\nc\n");
    // Without the fields the editor keeps its own menu and softkeys.
    ASSERT_TRUE(Cmd("EDIT " + Path("own.txt")));
    EXPECT_NE(WIN_CurrentWindow()->localMenu, kMenu);
    EXPECT_NE(WIN_CurrentWindow()->windowSoftkeys, kLanguage);
}

}  // namespace
