// Editor windows on edit buffers, and the buffer list window.
#include "win/editor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "expr/expr.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/edit_buffer.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/header_lines.h"
#include "win/msgline.h"
#include "win/output.h"
#include "script/vlq.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// Puts edit buffers into windows and serves the keys, buttons, compiling and buffer list that go
// with them. The map in g_ed ties a window record to its buffer, and the window procedures and
// commands find their state through it. Two marks steer the text between buffer and front end: the
// buffer's owner is the window whose control may hold newer text, and the version tells whether a
// window shows the current one. A buffer can be closed or its place reused while a window still
// points to it, so Stale is asked before the buffer's text is used. In character mode RawInput
// changes the buffer text directly.
struct EditorWindow {
    EditBuffer* buffer = nullptr;
    const EditorDescriptor* descriptor = nullptr;
    // The buffer's id at the time the window opened. Stale compares it with the id there now,
    // which reveals a buffer that has since been replaced although the pointer is unchanged.
    std::int32_t id = 0;
    // The buffer version this window was last given. It starts at 0, and WindowProc sends the text
    // again on activation when it differs from the buffer's version.
    std::uint32_t version = 0;
    std::string message;
    // Both count from 0 and may lie beyond the text, for example after the last line was removed;
    // RawInput adds the missing lines or blanks when the next character is typed.
    int caretLine = 0, caretColumn = 0;   // character-mode editing
    bool overwrite = true;
    bool lineFailed = false;   // the message line shows the last line check's error
};

struct EditorState {
    // A std::map leaves an entry at its address while others come and go, so a pointer from Editor
    // holds until that window's own entry is erased.
    std::map<WindowRecord*, EditorWindow> windows;
    WindowRecord* listWindow = nullptr;
};
EditorState g_ed;

// Null for a window of another kind, and also for a null record, since neither has an entry;
// callers can pass WIN_CurrentWindow() straight in.
EditorWindow* Editor(WindowRecord* w) {
    auto it = g_ed.windows.find(w);
    return it == g_ed.windows.end() ? nullptr : &it->second;
}

// The order counts: the id and the name are read through the pointer, so the null test must come
// first. An empty name marks a buffer that was closed.
bool Stale(const EditorWindow& e) { return !e.buffer || e.buffer->id != e.id || e.buffer->name.empty(); }

// Line breaks plus one, so an empty text has 1 line and two lines that both end in a break make 3,
// the last one empty.
int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

int Redraw(WindowRecord* w) {
    EditorWindow* e = Editor(w);
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    if (!e || Stale(*e)) {
        WIN_SetPosition(0, 0);
        WIN_PutString("not loaded");
        return 1;
    }
    const std::string& t = e->buffer->text;
    std::size_t at = 0;
    int line = 0;
    // Finds the first shown line by counting breaks from the start. When the text has fewer lines
    // than scrollLine, the walk stops on the last one, and `line` holds the line really reached.
    while (at < t.size() && line < w->scrollLine) {
        std::size_t n = t.find('\n', at);
        if (n == std::string::npos) break;
        at = n + 1;
        ++line;
    }
    // The body's lines are the text's: the first shown is the scrolled-to line.
    for (int row = 0; row < w->geometry.height && at <= t.size(); ++row) {
        std::size_t n = t.find('\n', at);
        if (n == std::string::npos) n = t.size();
        std::string text = t.substr(at, n - at);
        WIN_SetPosition(0, line + row);
        WIN_PutString(text.c_str());
        // After a final break this equals the text size, which still passes the loop test and
        // draws the empty last line. One step later it is size + 1 and the loop ends.
        at = n + 1;
    }
    return 1;
}

// Turns the buffer's EDIT_REDRAW flag into a low-priority change of this window. The flag is left
// set, so other windows on the same buffer find it too.
int Check(WindowRecord* w) {
    EditorWindow* e = Editor(w);
    if (e && !Stale(*e) && (e->buffer->flags & EDIT_REDRAW)) w->changeFlags |= WIN_CH_LOW_PRIORITY;
    return 0;
}

// Gives back what EDIT_OpenEditor took. The text is fetched while the window still has its entry,
// then the ownership and the use count are returned. For a stale window the entry goes but the
// buffer is not touched, because it no longer belongs to this window.
void Destroyed(WindowRecord* w) {
    EditorWindow* e = Editor(w);
    if (!e) return;
    if (!Stale(*e)) {
        EDIT_TakeTextFromGui(e->buffer);
        // Later calls follow the owner pointer to fetch text, so it must not outlive the window.
        if (e->buffer->owner == w) e->buffer->owner = nullptr;
        // The last window closes the buffer only in WIN_MODE_NONE; in another window mode the
        // count drops to 0 and the buffer stays.
        if (--e->buffer->users == 0 && WIN_WindowMode() == WIN_MODE_NONE) EDIT_CloseWhenUnused(e->buffer);
    }
    g_ed.windows.erase(w);
}

// Activation: another window's copy is taken first; a window showing an older version gets the
// text again.
int WindowProc(WindowRecord* w, int message) {
    EditorWindow* e = Editor(w);
    if (!e) return 0;
    if (message == WIN_MSG_FOCUS_OUT) return 1;
    if (message != WIN_MSG_FOCUS_IN) return 0;
    if (Stale(*e)) return 1;
    EditBuffer* b = e->buffer;
    // When the file check reports a change, activation ends here, before this procedure moves the
    // ownership or sends text.
    if (EDIT_CheckFileChanged(b)) return 1;
    if (b->owner && b->owner != w) EDIT_TakeTextFromGui(b);
    // Equal versions mean the control already shows this text, so only the ownership moves. A
    // window at version 3 on a buffer at version 5 gets the text sent, and EDIT_SendTextToGui then
    // sets both marks.
    if (e->version == b->version) b->owner = w;
    else EDIT_SendTextToGui(w);
    return 1;
}

// The text's lines and back.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // A break ends a line instead of starting one: an empty text gives no lines, and no empty line
    // follows a final break. LineCount would count 1 more in both cases.
    while (at < text.size()) {
        std::size_t e = text.find('\n', at);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(at, e - at));
        at = e + 1;
    }
    return lines;
}

// Every line gets a break, also a last one that had none. The first changing key in RawInput
// therefore completes an unfinished last line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The language's check of one line. A failing check shows its error as a compile does; once the
// line checks clean again, that error goes from the message line.
void CheckLine(EditorWindow& e, void (*check)(const char*), const std::string& line) {
    if (!check) return;
    // The function that runs the check gets a single pointer, so the check and its text travel
    // together in this struct. It lives on the stack, as does the need for it: both end with the
    // call.
    struct Call {
        void (*check)(const char*);
        const char* line;
    } call{check, line.c_str()};
    const bool ok = CBF_RunOverText("", [](void* p) { static_cast<Call*>(p)->check(static_cast<Call*>(p)->line); }, &call) != 0;
    // Cleared only on the step from failing to passing, so messages from elsewhere survive
    // ordinary typing.
    if (ok && e.lineFailed) WIN_ClearMessageLine();
    e.lineFailed = !ok;
}

// Character-mode editing: one key on the caret.
int RawInput(WindowRecord* w, std::uint16_t code) {
    EditorWindow* e = Editor(w);
    // In GUI mode the front end's control does the editing. The 0 is the same answer as for a key
    // without a meaning here.
    if (!e || Stale(*e) || WIN_DisplayGui()) return 0;
    EditBuffer* b = e->buffer;
    // Each key works on a fresh split of the text. Only a key that sets `changed` writes the lines
    // back, so moving the caret leaves text and flags as they were.
    std::vector<std::string> lines = Lines(b->text);
    // References into the window's state, so a caret move lasts also where a case returns early.
    int& line = e->caretLine;
    int& column = e->caretColumn;
    // Makes the line when it is not there yet, which lets typing start in an empty text. Growing
    // the vector moves its strings, so a reference from an earlier call must not be used after a
    // call that may grow it.
    auto at = [&](int n) -> std::string& {
        if (static_cast<int>(lines.size()) <= n) lines.resize(static_cast<std::size_t>(n) + 1);
        return lines[static_cast<std::size_t>(n)];
    };
    bool changed = false;
    if ((code >= 1 && code <= 255) || code == 0x2260) {
        const char c = code == 0x2260 ? '\t' : static_cast<char>(code);
        std::string& l = at(line);
        // A caret beyond the line's end fills the gap with blanks: at column 5 on a line of 2
        // characters, 3 blanks are added and the key lands at index 5.
        if (static_cast<int>(l.size()) < column) l.resize(static_cast<std::size_t>(column), ' ');
        // Overwriting needs a character under the caret. At the end of the line the key is
        // inserted in both modes.
        if (!e->overwrite || column >= static_cast<int>(l.size())) l.insert(static_cast<std::size_t>(column), 1, c);
        else l[static_cast<std::size_t>(column)] = c;
        ++column;
        changed = true;
    } else {
        switch (code) {
            case 0x2250: e->overwrite = !e->overwrite; return 1;
            case 0x2100:
                // At column 0 the line is joined to the one above. The caret column is read from
                // that line before the text is appended: "ab" and "cd" become "abcd" with the
                // caret at 2.
                if (column == 0) {
                    if (line == 0) {
                        WIN_Beep();
                        return 1;
                    }
                    std::string rest = at(line);
                    column = static_cast<int>(at(line - 1).size());
                    at(line - 1) += rest;
                    lines.erase(lines.begin() + line);
                    --line;
                } else {
                    std::string& l = at(line);
                    // With the caret further right than the line's end there is no character to
                    // remove, and the key just moves the caret back by one.
                    if (column <= static_cast<int>(l.size())) l.erase(static_cast<std::size_t>(column - 1), 1);
                    --column;
                }
                changed = true;
                break;
            case 0x2110: {
                std::string& l = at(line);
                // Removal under the caret stops at the line's end; the next line is not pulled up.
                if (column >= static_cast<int>(l.size())) {
                    WIN_Beep();
                    return 1;
                }
                l.erase(static_cast<std::size_t>(column), 1);
                changed = true;
                break;
            }
            case 0x2121:
                // The size is tested directly, because at() would first create a missing line.
                if (line < static_cast<int>(lines.size())) lines.erase(lines.begin() + line);
                changed = true;
                break;
            case 0x2200: {
                // The kind's own procedure can refuse the split by returning 0. It is asked before
                // the text changes, so a refusal leaves nothing to undo.
                if (e->descriptor && e->descriptor->enter && !e->descriptor->enter(w)) return 1;
                std::string& l = at(line);
                // Limits the cut to the line, since substr throws for a start beyond the end. At
                // column 2, "abcd" keeps "ab" and "cd" moves to the new line.
                const std::size_t cut = std::min<std::size_t>(static_cast<std::size_t>(column), l.size());
                const std::string rest = l.substr(cut);
                l.resize(cut);
                lines.insert(lines.begin() + line + 1, rest);
                ++line;
                column = 0;
                changed = true;
                break;
            }
            case 0x3041: column = static_cast<int>(at(line).size()); return 1;
            case 0x3044: column = 0; return 1;
            case 0x2014:
                // EDIT_CompileBuffer works on the current window, so this one must become current
                // first.
                WIN_SetCurrentWindow(w);
                EDIT_CompileBuffer();
                return 1;
            default:
                return 0;
        }
    }
    if (changed) {
        b->text = Joined(lines);
        // Assigned, not added: flags such as EDIT_NO_ASK are dropped by an edit. EDIT_DRAFT then
        // stays until a compile succeeds.
        b->flags = EDIT_REDRAW | EDIT_EDITED | EDIT_DRAFT;
        w->changeFlags |= WIN_CH_REDRAW;
    }
    w->cursorLine = static_cast<std::int16_t>(line);
    w->cursorColumn = static_cast<std::int16_t>(column);
    if (changed && e->descriptor && e->descriptor->change) {
        std::string before;
        for (int n = 0; n < line && n < static_cast<int>(lines.size()); ++n) before += lines[static_cast<std::size_t>(n)] + "\n";
        before += at(line).substr(0, std::min<std::size_t>(static_cast<std::size_t>(column), at(line).size()));
        e->descriptor->change(w, before);
    }
    if (changed && e->descriptor) {
        // After a split the finished line is the one above the caret. After other changes the
        // caret's own line is checked, as one still being typed.
        if (code == 0x2200) CheckLine(*e, e->descriptor->checkFinished, at(line - 1));
        else CheckLine(*e, e->descriptor->checkTyped, at(line));
    }
    return 1;
}

void InfoPrinter(WindowRecord* w) {
    WIN_PutString(EDIT_StateLine(w).c_str());
}

// The buttons build command lines from the name, and a blank in it would otherwise end the
// argument.
std::string Quoted(const std::string& name) {
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

// The buttons of the editor windows. The current window is the one whose button was chosen.
EditorWindow* Current(EditBuffer** buffer) {
    EditorWindow* e = Editor(WIN_CurrentWindow());
    if (!e || Stale(*e)) return nullptr;
    EDIT_TakeTextFromGui(e->buffer);
    *buffer = e->buffer;
    return e;
}

void CloseCurrent() {
    // The current window is asked for again, because the command run just before may have changed
    // it. A window that is not an editor is left open.
    if (WindowRecord* w = WIN_CurrentWindow(); w && Editor(w)) WIN_DestroyWindow(w);
}

int Button(CommandValue which) {
    EditBuffer* b = nullptr;
    EditorWindow* e = Current(&b);
    if (!e) return 1;
    // A copy, so the name is still good after a command that closes the buffer.
    const std::string name = Quoted(b->name);
    switch (which) {
        case 0:   // Save
            CBF_ExecuteCommand(("::EDIT.SAVE " + name).c_str());
            break;
        case 1:   // Save+Close
            CBF_ExecuteCommand(("::EDIT.CLOSE " + name).c_str());
            CloseCurrent();
            break;
        case 2:   // Quit+Close: a changed text is not dropped without asking
            if (b->flags & EDIT_EDITED) {
                // The answer's handler captures nothing, so the window and the name reach it
                // through statics. A later question overwrites both.
                static WindowRecord* closing;
                closing = WIN_CurrentWindow();
                static std::string asked;
                asked = name;
                WIN_MessageBox(0, EDIT_GuiQuestionButtons(), 0, 0, 0, 0, 0,
                               ("The text in the " + b->name + " file has changed.\n\nDo you want to save the changes ?").c_str(),
                               [](int answer) {
                                   // Answer 1 leaves window and text alone, 3 saves first, and
                                   // another answer discards the changes. The window is looked up
                                   // again before it is destroyed, as it may have gone while the
                                   // question was open.
                                   if (answer == 1) return;
                                   CBF_ExecuteCommand(((answer == 3 ? "::EDIT.SAVE " : "::EDIT.QUIT ") + asked).c_str());
                                   if (Editor(closing)) WIN_DestroyWindow(closing);
                               });
            } else {
                CloseCurrent();
            }
            break;
        case 3:   // Save+Comp
            CBF_ExecuteCommand(("::EDIT.SAVE " + name).c_str());
            EDIT_CompileBuffer();
            break;
        case 4:   // Compile
            EDIT_CompileBuffer();
            break;
        case 5:   // Save+Do
            CBF_ExecuteCommand(("::EDIT.SAVE " + name).c_str());
            CBF_ExecuteCommand(("::DO " + name).c_str());
            break;
        case 6:   // Do
        case 7:   // Debug: stops at the first line
            // Runs the text in the buffer, not the file, so unsaved changes take part.
            VLQ_RunEditText(b->text.data(), static_cast<int>(b->text.size()), b->name.c_str());
            if (which == 7) {
                VLQ_SetSingleStepRequest(1);
                CBF_ExecuteCommand("::WR.PLIST");
            }
            break;
        default:
            break;
    }
    return 1;
}

// Saves (when asked), compiles and closes the current editor window when the text compiled.
int CompileAndClose(bool save) {
    EditBuffer* b = nullptr;
    if (!Current(&b)) return 0;
    if (save) CBF_ExecuteCommand(("::EDIT.SAVE " + Quoted(b->name)).c_str());
    // The result is 1 also for a kind without a compiler, so such a window closes as well.
    if (!EDIT_CompileBuffer()) return 0;
    CloseCurrent();
    return 1;
}

// The number in a row is the value handed to Button and matches the EDIT_BUTTON values of the
// header where one exists. The row of nulls ends the table.
const LocalMenuEntry kTextButtons[] = {
    {CMD_SOFTKEY, "", "", " Save    ", 0, Button, "Save"},
    {CMD_SOFTKEY, "", "", "Save As  ", 8, Button, "Save As..."},
    {CMD_SOFTKEY, "", "", "SaveClose", 1, Button, "Save+Close"},
    {CMD_SOFTKEY, "", "", "QuitClose", 2, Button, "Quit+Close"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const LocalMenuEntry kProgramButtons[] = {
    {CMD_SOFTKEY, "", "", " Save    ", 0, Button, "Save"},
    {CMD_SOFTKEY, "", "", "Save As  ", 8, Button, "Save As..."},
    {CMD_SOFTKEY, "", "", "SaveClose", 1, Button, "Save+Close"},
    {CMD_SOFTKEY, "", "", "QuitClose", 2, Button, "Quit+Close"},
    {CMD_SOFTKEY, "", "", "Save+Comp", 3, Button, "Save+Comp"},
    {CMD_SOFTKEY, "", "", " Compile ", 4, Button, "Compile"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const LocalMenuEntry kScriptButtons[] = {
    {CMD_SOFTKEY, "", "", " Save    ", 0, Button, "Save"},
    {CMD_SOFTKEY, "", "", "Save As  ", 8, Button, "Save As..."},
    {CMD_SOFTKEY, "", "", "SaveClose", 1, Button, "Save+Close"},
    {CMD_SOFTKEY, "", "", "QuitClose", 2, Button, "Quit+Close"},
    {CMD_SOFTKEY, "", "", " Save+Do ", 5, Button, "Save+Do"},
    {CMD_SOFTKEY, "", "", "   Do    ", 6, Button, "Do"},
    {CMD_SOFTKEY, "", "", " Debug   ", 7, Button, "Debug"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// Recognised by its address: EDIT_OpenEditor compares with this very object to choose
// kScriptButtons, so a copy would not get them.
const EditorDescriptor EDIT_ScriptDescriptor{"VELQUIST", 5, nullptr};

int EDIT_EditorButton(CommandValue which) { return Button(which); }
int EDIT_SaveCompileAndClose() { return CompileAndClose(true); }
int EDIT_CompileAndClose() { return CompileAndClose(false); }

void EDIT_OpenScriptEditor() {
    CBF_SkipBlanks();
    // Falls back to the loaded script's file only when no argument follows and that script has a
    // file name. Otherwise the common argument reading takes over.
    if (!*CBF_Cursor() && VLQ_ScriptLoaded() && *VLQ_CurrentFileName()) {
        CBF_EndOfArguments();
        if (CBF_ExecuteMode()) EDIT_OpenEditor(VLQ_CurrentFileName(), &EDIT_ScriptDescriptor, 0);
        return;
    }
    EDIT_OpenEditorWindow(&EDIT_ScriptDescriptor);
}

EditBuffer* EDIT_WindowBuffer(WindowRecord* w) {
    EditorWindow* e = Editor(w);
    return e && !Stale(*e) ? e->buffer : nullptr;
}

void EDIT_NoteWindowVersion(WindowRecord* w, std::uint32_t version) {
    if (EditorWindow* e = Editor(w)) e->version = version;
}

void EDIT_SendTextToGui(WindowRecord* w) {
    EditorWindow* e = Editor(w);
    if (!e) return;
    if (Stale(*e)) {
        // A stale window shows this 14-character notice as 1 line, and it becomes neither owner
        // nor up to date.
        if (WIN_DisplayGui()) WIN_SendEditorText(w, "NO FILE LOADED", 14, 1, false);
        return;
    }
    EditBuffer* b = e->buffer;
    if (WIN_DisplayGui())
        WIN_SendEditorText(w, b->text.data(), b->text.size(), static_cast<std::uint32_t>(LineCount(b->text)), false);
    // Set in character mode too, where nothing was sent, so that WindowProc can compare versions
    // the same way in both modes.
    e->version = b->version;
    b->owner = w;
    b->flags &= ~EDIT_NO_ASK;
}

// Each send makes its window the owner, so the last one visited keeps the ownership; by then the
// windows hold the same text.
void EDIT_ResendToWindows(EditBuffer* b) {
    for (auto& [w, e] : g_ed.windows)
        if (e.buffer == b && !Stale(e)) {
            EDIT_SendTextToGui(w);
            w->changeFlags |= WIN_CH_REDRAW;
        }
}

void EDIT_ReopenOwnerWindow(EditBuffer* b) {
    WindowRecord* w = b ? b->owner : nullptr;
    EditorWindow* e = w ? Editor(w) : nullptr;
    if (!e || Stale(*e) || e->buffer != b) return;
    // As the opening command given the new name alone: from the first line.
    const EditorDescriptor* d = e->descriptor;
    WIN_DestroyWindow(w);
    EDIT_OpenEditor(b->name.c_str(), d, 0);
}

EditBuffer* EDIT_OpenEditor(const char* name, const EditorDescriptor* d, int line) {
    EditBuffer* b = EDIT_FindOrLoadBuffer(name, d);
    // The buffer may already be open elsewhere with newer text in that window's control. Fetching
    // it first lets the new window start from that text.
    EDIT_TakeTextFromGui(b);
    const bool compilable = d && d->compile;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_EDITOR | (compilable ? 0x200 : 0), 0, 0, 0, 0, 0);
    // Without a window the loaded buffer is still returned, and no use is counted for it.
    if (!w) return b;
    EditorWindow& e = g_ed.windows[w];
    e.buffer = b;
    e.descriptor = d;
    e.id = b->id;
    e.version = 0;
    // Matched by the decrement in Destroyed; the two must stay paired or the buffer closes too
    // early or not at all.
    ++b->users;
    w->windowId = 0x45444954;   // "EDIT"
    w->inputFlags = 0x6040;
    w->kindNumber = compilable ? 12 : 11;
    w->helpKey = compilable ? ":program-W" : ":edit-W";
    w->title = name;
    w->contentWidth = 256;
    w->contentHeight = LineCount(b->text);
    w->redraw = Redraw;
    w->checkProc = Check;
    w->destroyNotify = Destroyed;
    w->windowProc = WindowProc;
    w->infoPrinter = InfoPrinter;
    w->rawInput = RawInput;
    // A button row from the descriptor comes first, then the script kind by its address, then the
    // choice between program and plain text.
    w->buttonMenu = d && d->buttons             ? d->buttons
                    : d == &EDIT_ScriptDescriptor ? kScriptButtons
                    : compilable                  ? kProgramButtons
                                                  : kTextButtons;
    w->localMenu = d && d->localMenu ? d->localMenu : w->buttonMenu;
    if (d && d->language) w->windowSoftkeys = d->language;
    // The kind's procedure runs on a filled record before the window is shown, so it can still
    // replace what was set above.
    if (d && d->show) d->show(w);
    WIN_ShowNewWindow();
    EDIT_SendTextToGui(w);
    WIN_SetCurrentWindow(w);
    if (line > 0) w->scrollLine = std::min(line - 1, std::max(0, LineCount(b->text) - 1));
    EDIT_CheckFileChanged(b);
    return b;
}

EditBuffer* EDIT_OpenEditorWindow(const EditorDescriptor* d) {
    static const CommandEntry kLinePrompt[] = {
        {CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    static std::uint8_t saveOption;
    static const CommandEntry kOptions[] = {
        {CMD_KEYWORD, "AS", "AUTOSAVE", "AutoSave ", EDIT_AUTOSAVE, nullptr, nullptr},
        {CMD_KEYWORD, "NS", "NOSAVE", " NoSave  ", EDIT_NOSAVE, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    (void)saveOption;
    // Preset from the kind before the options are read, so that AutoSave or NoSave on the command
    // line replaces it.
    EDIT_SetSaveModeSetting((d->fileKind & 0xFF) == 5 ? EDIT_AUTOSAVE : EDIT_ASK);
    CBF_SetHelpTopic(d->compile ? ":program" : ":edit");
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, d->fileKind & 0x3FF);
    int line = 0;
    CBF_SkipBlanks();
    // A slash here starts an option and must not be read as a line number.
    if (*CBF_Cursor() && *CBF_Cursor() != '/') {
        const std::uint32_t type = CBF_ReadOptionalNumber(kLinePrompt, nullptr);
        if (!(type & PAR_BIT_EMPTY)) line = static_cast<int>(PAR_Result().value.i);
    }
    CBF_SkipBlanks();
    while (*CBF_Cursor() == '/') {
        CBF_SetCursor(CBF_Cursor() + 1);
        const CommandEntry* option = CBF_ReadKeywordArg(kOptions);
        if (option) EDIT_SetSaveModeSetting(static_cast<int>(option->value));
        CBF_SkipBlanks();
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return nullptr;
    return EDIT_OpenEditor(name, d, line);
}

int EDIT_CompileBuffer() {
    WindowRecord* w = WIN_CurrentWindow();
    EditorWindow* e = Editor(w);
    if (!e || Stale(*e) || !e->descriptor || !e->descriptor->compile) return 1;
    EditBuffer* b = e->buffer;
    EDIT_TakeTextFromGui(b);
    EDIT_ClearCompileError();
    struct Job {
        EditCompiler compile;
        const char* name;
        const char* text;
    } job{e->descriptor->compile, b->name.c_str(), b->text.c_str()};
    // The failure mark also serves the command that led here. It is kept, cleared so that this
    // compile alone decides, and put back afterwards.
    const bool failedBefore = CBF_Failed();
    CBF_ClearFailed();
    const int ok = CBF_RunCatching(
        [](void* p) {
            Job& j = *static_cast<Job*>(p);
            j.compile(j.name, j.text);
        },
        &job);
    // A compile fails either by leaving through an error, which gives 0 from CBF_RunCatching, or
    // by returning with the failure mark set.
    const bool failed = !ok || CBF_Failed();
    CBF_SetFailed(failedBefore);
    // Looked up again, since the compile may have closed the window and erased the entry. The
    // result is reported even then.
    e = Editor(w);
    if (!e) return failed ? 0 : 1;
    if (failed) {
        const EditCompileError& err = EDIT_LastCompileError();
        w->changeFlags |= WIN_CH_REDRAW;
        // An error with a negative line puts the caret on the first line.
        const int line = err.line < 0 ? 0 : err.line;
        w->cursorLine = static_cast<std::int16_t>(line);
        w->cursorColumn = static_cast<std::int16_t>(err.column);
        WIN_SendEditorPosition(w, line, err.column, false);
        e->message = WIN_MessageLineText();
        return 0;
    }
    e->message = "compiled successfully.";
    WIN_ShowMessageText(e->message.c_str());
    // EDIT_EDITED stays set, because compiling does not save.
    b->flags &= ~EDIT_DRAFT;
    return 1;
}

std::string EDIT_StateLine(WindowRecord* w) {
    EditorWindow* e = Editor(w);
    if (!e || Stale(*e)) return "not loaded";
    const EditBuffer* b = e->buffer;
    std::string s = "file: " + b->name + "  mode: " + (e->descriptor ? e->descriptor->name : "TEXT");
    if (b->flags & EDIT_EDITED) s += " (EDITED)";
    // Typing sets EDIT_DRAFT for every kind, so it is shown just for those that can compile.
    if ((b->flags & EDIT_DRAFT) && e->descriptor && e->descriptor->compile) s += " (DRAFT)";
    s += "  line:" + std::to_string(w->cursorLine + 1) + " col:" + std::to_string(w->cursorColumn + 1);
    if (b->saveMode == EDIT_AUTOSAVE) s += " AS";
    return s;
}

const std::string& EDIT_WindowMessage(WindowRecord* w) {
    // Gives a reference something lasting to refer to when the window has no entry.
    static const std::string none;
    EditorWindow* e = Editor(w);
    return e ? e->message : none;
}

void EDIT_OpenListWindow() {
    WindowRecord* w = WIN_CreateWindow(0, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return;
    w->title = "EDIT.List";
    w->contentWidth = 80;
    w->contentHeight = EDIT_BUFFERS;
    w->redraw = [](WindowRecord* r) {
        WIN_SetAttribute(0);
        const std::string text = EDIT_ListText();
        // The first line of the list is its heading. It goes to the lowest header line in area 1,
        // and the rows after the break go to area 3.
        std::size_t at = text.find('\n') + 1;
        WIN_SelectOutputArea(1);
        WIN_SetPosition(0, r->maxHeaderLines - 1);
        WIN_PutString(text.substr(0, at - 1).c_str());
        WIN_SelectOutputArea(3);
        for (int row = 0; row < EDIT_BUFFERS && at < text.size(); ++row) {
            const std::size_t n = text.find('\n', at);
            WIN_SetPosition(0, row);
            WIN_PutString(text.substr(at, n - at).c_str());
            at = n + 1;
        }
        return 1;
    };
    WIN_ShowNewWindow();
}

void EDIT_ResetEditors() { g_ed = EditorState{}; }

void EDIT_InstallHooks() {
    // The hook passes the position before the text, while EDIT_ReceiveText takes the text first.
    WIN_SetEditorTextHook([](WindowRecord* w, std::uint32_t position, const char* text, int length) {
        EDIT_ReceiveText(w, text, position, length);
    });
}
