// The pool of edit buffers: loading, saving, the GUI's copy of the text, the questions before a
// changed text is lost, and the EDIT command group.
#include "win/edit_buffer.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general.h"
#include "core/store_backup.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/editor.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/window_system.h"
#include "win/winmgr.h"

namespace {

// The records sit in a fixed array and are never moved, so an EditBuffer pointer stays usable even
// after its record is freed. A record is free when its name is empty.
struct BufferPool {
    EditBuffer buffers[EDIT_BUFFERS];
    // Raised before use, so the first buffer gets id 1 and 0 stays the mark of a freed record.
    std::int32_t loadCounter = 0;
    int saveModeSetting = EDIT_ASK;
    // True from the request until the end event; it also keeps EDIT_TakeTextFromGui from starting
    // a second transfer inside a running one.
    bool receiving = false;
    std::string transfer;   // the GUI's text while it arrives
    // Buffers whose last editor window was closed, by record and id, until the loop is idle.
    std::vector<std::pair<EditBuffer*, std::int32_t>> unused;
};
BufferPool g_pool;

// An empty name is not internal, so callers that must not touch a file test for both.
bool Internal(const std::string& name) { return !name.empty() && name[0] == '('; }

// The extension includes its dot. Names without a dot give an empty string, so two such names
// count as having equal extensions.
std::string Extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A file that cannot be examined gives 0, the same value EDIT_LoadBuffer stores when the open
// fails. A file that is still absent therefore compares as unchanged.
std::int64_t StampOf(const char* name) {
    FileStatus st;
    if (FILE_Stat(name, 0, &st) < 0) return 0;
    return st.stamp;
}

void ShowText(const std::string& text) { WIN_ShowMessageText(text.c_str()); }

// Writes the text as lines to an open file; false on a write error.
bool WriteLines(FileObject* f, const std::string& text) {
    // The '\n' ends a line rather than separating two: "a\n\n" writes "a" and one empty line,
    // "a\nb" writes "a" and "b", and an empty text writes nothing.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t e = text.find('\n', at);
        if (e == std::string::npos) e = text.size();
        if (FILE_WriteLineN(f, text.data() + at, static_cast<int>(e - at)) < 0) return false;
        at = e + 1;
    }
    return true;
}

// One question of this group: GUI answers run "::EDIT.<yes> name" or "::EDIT.<no> name".
struct Question {
    std::string name, yes, no;
};
// The answer callbacks capture nothing and find their question here, so there is one question at a
// time and a new one replaces the last.
Question g_question;

// The GUI form carries no commands, because there the box's callback runs them from g_question.
// The all-zero row ends the form.
const FormField kQuestionForm[] = {
    {2, -1, -1, 0, 0, 14, nullptr, 0, 0, "Yes", nullptr, nullptr, nullptr},
    {2, -1, -1, 8, 0, 14, nullptr, 0, 0, "No", nullptr, nullptr, nullptr},
    {2, -1, -1, 16, 0, 14, nullptr, 0, 0, "Cancel", nullptr, nullptr, nullptr},
    {0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

std::string Quoted(const std::string& name) {
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

// The question's buttons. In character mode there is no answer procedure: the buttons carry the
// commands themselves (the exit command is then given again by the user).
const FormField* QuestionForm(const std::string& yes, const std::string& no) {
    // The form points into these strings, so both must outlive the call while the box is up. The
    // next call overwrites them.
    static std::string commands[2];
    static FormField form[4];
    commands[0] = yes;
    commands[1] = no;
    // An empty command becomes a null pointer, leaving the button without a command of its own.
    form[0] = FormField{2, -1, -1, 0, 0, 14, nullptr, 0, 0, "Yes", commands[0].empty() ? nullptr : commands[0].c_str(), nullptr, nullptr};
    form[1] = FormField{2, -1, -1, 8, 0, 14, nullptr, 0, 0, "No", commands[1].empty() ? nullptr : commands[1].c_str(), nullptr, nullptr};
    form[2] = FormField{2, -1, -1, 16, 0, 14, nullptr, 0, 0, "Cancel", nullptr, nullptr, nullptr};
    form[3] = FormField{};
    return WIN_DisplayGui() ? EDIT_GuiQuestionButtons() : form;
}

// yes and no must not be null, since they are dereferenced; an empty string means that the answer
// runs nothing. Only topic may be null.
void Ask(const std::string& text, const std::string& name, const char* yes, const char* no, const char* topic) {
    g_question = Question{name, yes, no};
    if (topic) CBF_SetHelpTopic(topic);
    const std::string prefix = "::EDIT.";
    const FormField* form = QuestionForm(*yes ? prefix + yes + " " + Quoted(name) : std::string(),
                                         *no ? prefix + no + " " + Quoted(name) : std::string());
    WIN_MessageBox(0, form, 0, 0, 0, 0, 0, text.c_str(), [](int answer) {
        // Works on a copy, because the command run below may put up another question and overwrite
        // g_question.
        const Question q = g_question;
        // With yes "LOAD" and the name "my file.prg", answer 3 runs ::EDIT.LOAD "my file.prg". Any
        // answer other than 3 or 2 leaves the buffer as it is.
        if (answer == 3 && !q.yes.empty()) CBF_ExecuteCommand(("::EDIT." + q.yes + " " + Quoted(q.name)).c_str());
        else if (answer == 2 && !q.no.empty()) CBF_ExecuteCommand(("::EDIT." + q.no + " " + Quoted(q.name)).c_str());
    });
}

EditBuffer* FreeRecord() {
    for (EditBuffer& b : g_pool.buffers)
        if (b.name.empty()) return &b;
    return nullptr;
}

}  // namespace

const EditorDescriptor EDIT_TextDescriptor{"TEXT", 0, nullptr};

EditBuffer* EDIT_Buffer(int index) {
    return index >= 0 && index < EDIT_BUFFERS ? &g_pool.buffers[index] : nullptr;
}

// The name must match exactly, including case. A null or empty name finds nothing, so a free
// record is never returned.
EditBuffer* EDIT_FindBuffer(const char* name) {
    if (!name || !*name) return nullptr;
    for (EditBuffer& b : g_pool.buffers)
        if (!b.name.empty() && b.name == name) return &b;
    return nullptr;
}

// An internal name takes over an internal buffer of the same extension: opening "(b).prg" while
// "(a).prg" exists renames that record and keeps its text and flags, with no load. The name must
// not be null.
EditBuffer* EDIT_FindOrLoadBuffer(const char* name, const EditorDescriptor*) {
    if (Internal(name)) {
        for (EditBuffer& b : g_pool.buffers) {
            if (Internal(b.name) && Extension(b.name) == Extension(name)) {
                b.name = name;
                return &b;
            }
        }
    }
    if (EditBuffer* b = EDIT_FindBuffer(name)) return b;
    EditBuffer* b = FreeRecord();
    // The raise must not return here, as the code below writes through b.
    if (!b) {
        WIN_SetMessageParameter(name);
        CBF_RaiseError("#edit_nmf");
    }
    *b = EditBuffer{};
    // The name comes before the load, which reads it to find the file; it also marks the record as
    // taken.
    b->name = name;
    b->id = ++g_pool.loadCounter;
    b->saveMode = g_pool.saveModeSetting;
    EDIT_LoadBuffer(b);
    return b;
}

EditBuffer* EDIT_FindOrLoadText(const char* name) { return EDIT_FindOrLoadBuffer(name, &EDIT_TextDescriptor); }

// Loading drops the EDITED mark first. An internal or nameless buffer gets no more than this reset
// and keeps its text.
void EDIT_LoadBuffer(EditBuffer* b) {
    b->flags = EDIT_REDRAW | EDIT_DRAFT;
    b->readOnly = false;
    if (b->name.empty() || Internal(b->name)) return;
    const std::int32_t id = b->id;
    // The id is -1 only while the text is incomplete; both ways out below put the old id back, so
    // a reload keeps the buffer's identity.
    b->id = -1;
    b->text.clear();
    FileObject* f = FILE_Open(b->name.c_str(), FILE_FLAG_READ | FILE_FLAG_TEXT);
    if (!f) {
        // A missing file is no error: the buffer stays empty under its name and a later save
        // creates the file. Other failures show their message.
        b->fileTime = 0;
        b->id = id;
        if (FILE_LastError() != FILE_ERR_NOT_FOUND) WIN_ShowMessageKey(FILE_LastErrorKey());
        return;
    }
    char line[1002];
    for (;;) {
        const int n = FILE_ReadText(f, line, 998);
        if (n <= 0) break;
        line[n < 998 ? n : 998] = 0;
        std::size_t len = std::strlen(line);
        // The '\n' is taken off before the '\r' is looked for, so "ab\r\n" is stored as "ab" plus
        // a single '\n'.
        const bool ended = len && line[len - 1] == '\n';
        if (ended) --len;
        if (len && line[len - 1] == '\r') --len;
        b->text.append(line, len);
        // A full read of 998 without '\n' is treated as part of a longer line and gets no line
        // end. A shorter one is the end of the text, so a last line without '\n' gains one.
        if (ended || n < 998) b->text += '\n';
    }
    FILE_Close(f);
    // The stamp the external change check compares with.
    b->fileTime = StampOf(b->name.c_str());
    FileStatus st;
    if (FILE_Stat(b->name.c_str(), 0, &st) == 6) b->readOnly = true;
    b->id = id;
    ShowText("file " + b->name + (b->readOnly ? " (readonly)" : "") + " loaded.");
}

// Internal and nameless buffers report success with nothing written and their flags unchanged. A
// read-only buffer raises an error instead of returning false.
bool EDIT_SaveBuffer(EditBuffer* b) {
    if (b->name.empty() || Internal(b->name)) return true;
    if (b->readOnly) {
        WIN_SetMessageParameter(b->name.c_str());
        CBF_RaiseError("#edit_readonly");
    }
    // The new text goes to a file of its own in the same folder; only a complete file replaces
    // the old one, so that a failed write (a full disk) leaves the old text whole.
    const std::string temp = b->name + ".zq7-new";
    // Removes what an earlier interrupted save may have left under the temporary name.
    FILE_Delete(temp.c_str(), 0);
    FileObject* f = FILE_Open(temp.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_TEXT);
    bool ok = f && WriteLines(f, b->text);
    // Closing counts as part of the write, since buffered data may fail only then.
    if (f && FILE_Close(f) < 0) ok = false;
    if (!ok) {
        // The key is fetched before the delete, which could replace the last error with its own.
        const char* key = FILE_LastErrorKey();
        FILE_Delete(temp.c_str(), 0);
        WIN_ShowMessageKey(key ? key : "#FILE_ERRPHYSICAL");
        return false;
    }
    COM_RenameToBackup(b->name.c_str());
    FileStatus st;
    // If the backup step left the old file under its name, it is deleted to free that name for the
    // rename.
    if (FILE_Stat(b->name.c_str(), 0, &st) >= 0) FILE_Delete(b->name.c_str(), 0);
    if (FILE_Rename(temp.c_str(), b->name.c_str(), 0) < 0) {
        WIN_ShowMessageKey(FILE_LastErrorKey());
        return false;
    }
    // The stamp is renewed after the rename; otherwise EDIT_CheckFileChanged would take this save
    // for another editor's change.
    b->fileTime = StampOf(b->name.c_str());
    ShowText("file " + b->name + " saved.");
    b->flags &= ~EDIT_EDITED;
    return true;
}

// Emptying the name frees the record. The id falls to 0, which lets CloseUnusedBuffers recognise
// an entry that has gone stale.
void EDIT_DiscardBuffer(EditBuffer* b) {
    *b = EditBuffer{};
    b->id = 0;
}

// Name, id and owner stay. With the stamp at 0, an existing file with a nonzero stamp counts as
// changed at the next check.
void EDIT_ClearBuffer(EditBuffer* b) {
    b->text.clear();
    b->flags = EDIT_REDRAW | EDIT_DRAFT;
    b->fileTime = 0;
}

void EDIT_SetBufferText(EditBuffer* b, const std::string& text) {
    b->text = text;
    b->flags = EDIT_REDRAW | EDIT_EDITED | EDIT_DRAFT;
    // An editor window's GUI copy would be taken back over the new text: it gets the new one.
    ++b->version;
    EDIT_ResendToWindows(b);
}

// Flags and version stay as they are, so an append alone neither marks the buffer EDITED nor
// resends it to windows. The line is passed without its '\n'.
void EDIT_AppendLine(EditBuffer* b, const char* line) {
    b->text += line;
    b->text += '\n';
}

void EDIT_TakeTextFromGui(EditBuffer* b) {
    if (!b || !b->owner || !WIN_DisplayGui() || g_pool.receiving) return;
    WindowRecord* w = b->owner;
    // Set before the request, because the end event clears it and the wait below runs until then.
    g_pool.receiving = true;
    WIN_RequestEditorText(w);
    WIN_FlushDisplay();
    // The text comes as text-transfer events with the replies of the following lists (they are
    // applied as they arrive); the transfer ends with an event of no text.
    for (int i = 0; i < 10000 && g_pool.receiving; ++i) WIN_SendEmptyDisplayList();
    // If no end event came within 10000 lists, the wait is given up. The buffer then keeps its
    // previous text, as only a finished transfer replaces it.
    g_pool.receiving = false;
}

// The end of a transfer at this position: the GUI's copy was not changed, the buffer keeps its text.
constexpr std::uint32_t kTextUnchanged = 0xFFFFFFFFu;

void EDIT_ReceiveText(WindowRecord* w, const char* chunk, std::uint32_t position, int count) {
    EditBuffer* b = EDIT_WindowBuffer(w);
    if (!b) return;
    std::string& t = g_pool.transfer;
    if (count == 0 && position == kTextUnchanged) {
        t.clear();
        g_pool.receiving = false;
    } else if (count == 0) {
        // The end event's position is the total length: "ab" at 0, "cd" at 2 and an end at 4 give
        // "abcd", to which the closing '\n' is added.
        t.resize(position);
        if (t.empty() || t.back() != '\n') t += '\n';
        // The GUI sends its whole copy: only a text that differs is a change (a text taken back
        // unchanged after a save must not make the buffer EDITED again).
        if (t != b->text) {
            b->text = t;
            b->flags = EDIT_REDRAW | EDIT_EDITED | EDIT_DRAFT;
        }
        t.clear();
        g_pool.receiving = false;
    } else {
        // A gap before the chunk is filled with spaces. A chunk may overlap the end: "XY" at 3
        // over "abcd" replaces one character and gives "abcXY".
        if (t.size() < position) t.resize(position, ' ');
        t.replace(position, std::min<std::size_t>(t.size() - position, static_cast<std::size_t>(count)), chunk,
                  static_cast<std::size_t>(count));
    }
    // Every event, even a middle chunk, raises the version, and it is noted for the sending window
    // at once because that window's copy is the source.
    ++b->version;
    EDIT_NoteWindowVersion(w, b->version);
}

// A deleted file counts as changed too, since its stamp becomes 0.
int EDIT_CheckFileChanged(EditBuffer* b) {
    if (Internal(b->name) || b->name.empty()) return 0;
    const std::int64_t now = StampOf(b->name.c_str());
    if (now == b->fileTime) return 0;
    // The new stamp is stored before the question, so each change is asked about once. Without
    // this, answering SAVE would run the same check and ask again.
    b->fileTime = now;
    Ask("The text in the " + b->name + " file was changed by another editor.\n\nDo you want to reload the file ?",
        b->name, "LOAD", "SAVE", "_EDIT_CONS");
    return 1;
}

void EDIT_QuerySaveOnExit(bool abort) {
    for (EditBuffer& b : g_pool.buffers) {
        if (b.name.empty()) continue;
        // The GUI may hold changes the buffer has not seen, so the text is fetched before the
        // EDITED flag is tested.
        EDIT_TakeTextFromGui(&b);
        if (!(b.flags & EDIT_EDITED) || (b.flags & EDIT_NO_ASK)) continue;
        // Static because the callback has no captures and may run after this function has been
        // left.
        static bool exitAbort;
        exitAbort = abort;
        // The commands stay empty, as this box's own callback builds them; only the name is
        // needed.
        g_question = Question{b.name, "", ""};
        CBF_SetHelpTopic("_EDIT_ABORT");
        const FormField* form = QuestionForm("::EDIT.SAVE " + Quoted(b.name), "::EDIT.QUIT " + Quoted(b.name));
        WIN_MessageBox(0, form, 0, 0, 0, 0, 0,
                       ("The text in the " + b.name + " file has changed.\n\nDo you want to save the changes ?").c_str(),
                       [](int answer) {
                           const std::string name = Quoted(g_question.name);
                           if (answer == 1) return;
                           // After SAVE or QUIT the exit command is given again below and comes
                           // back here for the next changed buffer. With two changed buffers the
                           // user thus gets two questions, one per round.
                           if (answer == 3) {
                               CBF_ExecuteCommand(("::EDIT.SAVE " + name).c_str());
                           } else if (!exitAbort) {
                               CBF_ExecuteCommand(("::EDIT.QUIT " + name).c_str());
                           } else if (EditBuffer* q = EDIT_FindBuffer(g_question.name.c_str())) {
                               // On ABORT, "No" keeps the buffer and its text but marks it, so
                               // that the repeated ::ABORT passes over it.
                               q->flags |= EDIT_NO_ASK;
                           }
                           CBF_ExecuteCommand(exitAbort ? "::ABORT" : "::QUIT");
                       });
        // Leaves the exit command while the question is up; the loop does not go on to another
        // buffer in this round.
        WIN_AbortToCommandLoop();
    }
}

const FormField* EDIT_GuiQuestionButtons() { return kQuestionForm; }

namespace {

// Runs in the main loop's idle round, outside the window destruction that scheduled it: a buffer
// that asks before it is dropped and was not changed is discarded once no window shows it.
int CloseUnusedBuffers(int idle) {
    if (idle != 1) return 0;
    // The callback runs once per registration; EDIT_CloseWhenUnused registers it again when
    // needed.
    HOST_RemoveCurrentPollCallback();
    std::vector<std::pair<EditBuffer*, std::int32_t>> unused;
    // The list is emptied before the work, so entries added meanwhile wait for the next round
    // instead of disturbing this loop.
    unused.swap(g_pool.unused);
    for (auto [b, id] : unused) {
        // The record may have changed since it was queued. If it was queued with id 7 and now
        // holds a buffer with id 8, it is skipped, as is one that a window has opened again.
        if (b->id != id || b->name.empty() || b->users > 0 || b->saveMode != EDIT_ASK) continue;
        EDIT_TakeTextFromGui(b);
        if (!(b->flags & EDIT_EDITED)) EDIT_DiscardBuffer(b);
    }
    return 0;
}

}  // namespace

void EDIT_CloseWhenUnused(EditBuffer* b) {
    g_pool.unused.emplace_back(b, b->id);
    // Several windows closed in one round share a single registration.
    if (HOST_FindPollCallback(CloseUnusedBuffers) < 0) HOST_AddPollCallback(CloseUnusedBuffers);
}

namespace {
constexpr int kListNameWidth = 30;
}  // namespace

void EDIT_SetSaveModeSetting(int mode) { g_pool.saveModeSetting = mode; }
int EDIT_SaveModeSetting() { return g_pool.saveModeSetting; }

// Also returns the save mode setting to ask, restarts the ids and forgets buffers waiting to be
// closed.
void EDIT_ResetBuffers() { g_pool = BufferPool{}; }

std::string EDIT_ListText() {
    // The name's column is as wide as the names the rows leave room for.
    std::string out = "file";
    out.resize(kListNameWidth, ' ');
    out += "   size      open    edit\n";
    for (const EditBuffer& b : g_pool.buffers) {
        if (b.name.empty()) {
            // A free record still gives an empty line, so the row position tells the record: index
            // 0 is always the line right below the titles.
            out += '\n';
            continue;
        }
        char line[400];
        std::snprintf(line, sizeof line, "%-*s%10zu%10d", kListNameWidth, b.name.c_str(), b.text.size(), b.users);
        out += line;
        if (b.flags & EDIT_EDITED) out += " EDITED";
        if (b.saveMode == EDIT_AUTOSAVE) out += " AUTOSAVE";
        if (b.saveMode == EDIT_NOSAVE) out += " NOSAVE";
        if (b.owner) out += " INUSE";
        out += '\n';
    }
    return out;
}

// ---- Commands --------------------------------------------------------------------------------

namespace {

// An optional file name as the EDIT commands read it; empty when none.
std::string ReadOptionalName() {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_OPTIONAL);
    return name;
}

// Raises "#edit_notfnd" for an unknown name, so callers use the result without a null check.
EditBuffer* Required(const std::string& name) {
    EditBuffer* b = EDIT_FindBuffer(name.c_str());
    if (!b) {
        WIN_SetMessageParameter(name.c_str());
        CBF_RaiseError("#edit_notfnd");
    }
    return b;
}

// The value comes from kEditTable: 1 for CLOSE, which saves first, and 0 for QUIT, which drops the
// changes. Without a name, all buffers in use are closed.
int EditClose(CommandValue save) {
    const std::string name = ReadOptionalName();
    CBF_EndOfArguments();
    // Arguments are read in either mode, but buffers are touched only in execute mode.
    if (!CBF_ExecuteMode()) return 0;
    for (EditBuffer& b : g_pool.buffers) {
        if (b.name.empty() || (!name.empty() && b.name != name)) continue;
        EDIT_TakeTextFromGui(&b);
        if (save) EDIT_SaveBuffer(&b);
        EDIT_DiscardBuffer(&b);
    }
    return 1;
}

int EditSave(CommandValue) {
    const std::string name = ReadOptionalName();
    std::string newName;
    if (!name.empty()) newName = ReadOptionalName();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (name.empty()) {
        for (EditBuffer& b : g_pool.buffers) {
            if (b.name.empty()) continue;
            EDIT_TakeTextFromGui(&b);
            // The question is now up, so the command ends here; the answer starts a new LOAD or
            // SAVE for this buffer.
            if (EDIT_CheckFileChanged(&b)) WIN_AbortToCommandLoop();
            EDIT_SaveBuffer(&b);
        }
        return 1;
    }
    EditBuffer* b = Required(name);
    EDIT_TakeTextFromGui(b);
    if (EDIT_CheckFileChanged(b)) WIN_AbortToCommandLoop();
    if (!newName.empty()) {
        // Renamed after the change check, which concerns the old file, and before the save, which
        // writes to the new name. The read-only mark belonged to the old file and is dropped.
        b->name = newName;
        b->readOnly = false;
    }
    EDIT_SaveBuffer(b);
    if (!newName.empty()) EDIT_ReopenOwnerWindow(b);
    return 1;
}

int EditLoad(CommandValue) {
    const std::string name = ReadOptionalName();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Called only for its error; the loop below finds the buffer again and, without a name,
    // reloads all.
    if (!name.empty()) Required(name);
    for (EditBuffer& b : g_pool.buffers) {
        if (b.name.empty() || (!name.empty() && b.name != name)) continue;
        EDIT_LoadBuffer(&b);
        // As in EDIT_SetBufferText, the windows get the new text so that an older GUI copy is not
        // taken back over it.
        ++b.version;
        EDIT_ResendToWindows(&b);
    }
    return 1;
}

int EditList(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    EDIT_OpenListWindow();
    return 1;
}

// Unlike the other handlers, it neither reads arguments nor tests the mode before its call.
int EditOpen(CommandValue) {
    EDIT_OpenEditorWindow(&EDIT_TextDescriptor);
    return 1;
}

// The questions above build commands from the names SAVE, LOAD and QUIT, so renaming one of these
// rows means changing those strings too.
const CommandEntry kEditTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "OPEN", " [file]  ", 0, EditOpen, ":edit."},
    {CMD_SUBCOMMAND, "CLOSE", nullptr, "  CLOSE  ", 1, EditClose, ":edit.close"},
    {CMD_SUBCOMMAND, "QUIT", nullptr, "  QUIT   ", 0, EditClose, ":edit.quit"},
    {CMD_SUBCOMMAND, "SAVE", nullptr, "  SAVE   ", 0, EditSave, ":edit.save"},
    {CMD_SUBCOMMAND, "LOAD", nullptr, "  LOAD   ", 0, EditLoad, ":edit.load"},
    {CMD_SUBCOMMAND, "L", "LIST", "  List   ", 0, EditList, ":edit.l"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* EDIT_GroupTable() { return kEditTable; }
int EDIT_Group(CommandValue subTable) { return CBF_DispatchGroup(subTable); }
