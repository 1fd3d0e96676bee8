// Dialog definitions, their windows, the control procedures and the DIALOG commands.
#include "win/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "expr/expr.h"
#include "script/vlq.h"
#include "win/area.h"
#include "win/compile_entry.h"
#include "win/dialog_internal.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/file_browse.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kDialogWindowId = 0x4C414945;   // "LAIE"

struct DialogState {
    std::vector<std::unique_ptr<DialogDefinition>> definitions;
    DialogDefinition* cached = nullptr;
    DialogDefinition* current = nullptr;
    DialogDefinition* active = nullptr;
    std::map<WindowRecord*, DialogDefinition*> windows;
    std::unique_ptr<DialogDefinition> compiled;   // the last compile's result, until taken
    bool boxScriptRunning = false;
    std::string areaName;
};
DialogState g_dlg;

const EditorDescriptor kDialogDescriptor{"DIALOG", 20 | CBF_FILE_DEFAULTNAME, DIALOG_CompileText};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Frees definitions that are neither cached, current, active nor shown.
void Collect() {
    auto& v = g_dlg.definitions;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](const std::unique_ptr<DialogDefinition>& d) {
                               return d.get() != g_dlg.cached && d.get() != g_dlg.current &&
                                      d.get() != g_dlg.active && d->useCount <= 0;
                           }),
            v.end());
}

DialogDefinition* Adopt(std::unique_ptr<DialogDefinition> d) {
    g_dlg.definitions.push_back(std::move(d));
    return g_dlg.definitions.back().get();
}

std::string Replaced(const std::string& command, const std::string& value) {
    std::string out;
    for (char c : command) {
        if (c == '*') out += value;
        else out += c;
    }
    return out;
}

DialogControl* ControlOf(const FormField* f) { return static_cast<DialogControl*>(f->variable); }

int CopyOut(char* buffer, const char* text) {
    const int n = static_cast<int>(std::min<std::size_t>(std::strlen(text), WIN_FORM_TEXT_MAX));
    std::memcpy(buffer, text, static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

// The action of a control whose value is `value`: a block runs with it as parameter text, a
// command with '*' replaced by it is handed back to be run (1).
int ActWithValue(DialogControl* c, char* buffer, const std::string& value, bool replace) {
    if (c->action.kind == DialogAction::Block) {
        DIALOG_RunAction(c->action, value.c_str());
        return 0;
    }
    if (c->action.kind == DialogAction::Command) {
        CopyOut(buffer, (replace ? Replaced(c->action.text, value) : c->action.text).c_str());
        return 1;
    }
    return 0;
}

void StoreValue(std::vector<char>& into, const char* text) {
    const std::size_t room = into.size() ? into.size() - 1 : 0;
    const std::size_t n = std::min(std::strlen(text), room);
    std::fill(into.begin(), into.end(), 0);
    std::memcpy(into.data(), text, n);
}

int ButtonProc(const FormField* f, char* buffer, std::uint8_t* state) {
    DialogControl* c = ControlOf(f);
    const int query = c->checked + (c->disabled ? 2 : 0);
    if (!buffer) return query;
    if (*state != 1) {
        *state = static_cast<std::uint8_t>(query);
        return CopyOut(buffer, c->text.data());
    }
    DIALOG_SetActive(c->owner);
    switch (c->kind) {
        case 12:
            c->checked = !c->checked;
            if (c->action.kind == DialogAction::Block) {
                DIALOG_RunAction(c->action, c->checked ? "1" : "0");
                return 0;
            }
            return ActWithValue(c, buffer, c->checked ? "ON" : "OFF", true);
        case 13:
            DIALOG_Choose(c);
            return ActWithValue(c, buffer, c->checked ? "1" : "0", false);
        default:
            if (c->action.kind == DialogAction::Block) {
                DIALOG_RunAction(c->action, nullptr);
                return 0;
            }
            return ActWithValue(c, buffer, "", false);
    }
}

int EditProc(const FormField* f, char* buffer, std::uint8_t* state) {
    DialogControl* c = ControlOf(f);
    if (!buffer) return c->disabled ? 2 : 0;
    if (*state != 1) {
        *state = c->disabled ? 2 : 0;
        return CopyOut(buffer, c->text.data());
    }
    DIALOG_SetActive(c->owner);
    StoreValue(c->text, buffer);
    return ActWithValue(c, buffer, c->text.data(), true);
}

// Pulldowns and combo boxes: a text not beginning with byte 1 becomes the value.
int ListChoiceProc(const FormField* f, char* buffer, std::uint8_t* state) {
    DialogControl* c = ControlOf(f);
    if (!buffer) return c->disabled ? 2 : 0;
    if (*state != 1) {
        *state = c->disabled ? 2 : 0;
        return CopyOut(buffer, c->value.data());
    }
    DIALOG_SetActive(c->owner);
    if (buffer[0] != '\1') StoreValue(c->value, buffer);
    return ActWithValue(c, buffer, c->value.data(), true);
}

// List boxes: a text beginning with ',' runs the action with the current value; another text
// becomes the value (a dynamic list takes a text with ',' as its new list).
int ListProc(const FormField* f, char* buffer, std::uint8_t* state) {
    DialogControl* c = ControlOf(f);
    if (!buffer) return c->disabled ? 2 : 0;
    if (*state != 1) {
        *state = c->disabled ? 2 : 0;
        return CopyOut(buffer, c->value.data());
    }
    DIALOG_SetActive(c->owner);
    if (buffer[0] == ',') return ActWithValue(c, buffer, c->value.data(), true);
    if (c->kind == 32 && std::strchr(buffer, ',')) {
        StoreValue(c->text, buffer);
        StoreValue(c->value, "");
    } else {
        StoreValue(c->value, buffer);
    }
    return 0;
}

int TextProc(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    if (*state == 1) return 0;
    *state = 0;
    return CopyOut(buffer, static_cast<const char*>(f->text));
}

int CloseQuery(WindowRecord* w) {
    auto it = g_dlg.windows.find(w);
    if (it == g_dlg.windows.end() || it->second->closeAction.kind == DialogAction::None) return 1;
    const DialogAction& a = it->second->closeAction;
    WIN_SetCurrentWindow(w);
    if (a.kind == DialogAction::Block) DIALOG_RunAction(a, nullptr);
    else WIN_RunWindowCommand(a.text.c_str());
    return 0;
}

void Destroyed(WindowRecord* w) {
    auto it = g_dlg.windows.find(w);
    if (it == g_dlg.windows.end()) return;
    DialogDefinition* d = it->second;
    g_dlg.windows.erase(it);
    if (d->window == w) d->window = nullptr;
    --d->useCount;
    if (d != g_dlg.cached && d->useCount <= 0) {
        if (g_dlg.active == d) g_dlg.active = nullptr;
        if (g_dlg.current == d) g_dlg.current = nullptr;
    }
    Collect();
}

void Complete(WindowRecord* w, DialogDefinition* d) {
    w->windowId = kDialogWindowId;
    w->form = d->fields.data();
    w->helpKey = ":dialog.-W";
    w->title = d->title.empty() ? "Dialog" : d->title;
    w->changeFlags |= WIN_CH_TITLE;
    const WinFormSize size = WIN_MeasureFormArray(d->fields.data(), true);
    w->contentWidth = size.width;
    w->contentHeight = size.height;
    w->closeQuery = CloseQuery;
    w->destroyNotify = Destroyed;
    ++d->useCount;
    d->window = w;
    g_dlg.windows[w] = d;
}

// ---- Commands --------------------------------------------------------------------------------

// A window name and a colon in front of a label select that window's dialog.
DialogDefinition* DefinitionForLabel(std::string* label) {
    const std::size_t colon = label->find(':');
    if (colon == std::string::npos) return g_dlg.active;
    const std::string window = Upper(label->substr(0, colon));
    *label = label->substr(colon + 1);
    for (auto& [w, d] : g_dlg.windows) {
        if (Upper(w->name) == window) {
            WIN_SetCurrentWindow(w);
            return d;
        }
    }
    return nullptr;
}

// Compiles (or takes the cached definition) and makes it current; false after a compile error.
bool CompileForShow() {
    const bool haveCached = g_dlg.cached != nullptr;
    const int result = EDIT_ProgramCommand(haveCached ? 1 : 0, "zq7.dlg", &kDialogDescriptor, DIALOG_CompileText, 1);
    if (result == 4 || result < 0) return false;
    if (result == 0) {
        g_dlg.current = g_dlg.cached;
        return g_dlg.current != nullptr;
    }
    DialogDefinition* d = g_dlg.current;
    if (result != 1 && (!g_dlg.cached || g_dlg.cached->useCount <= 0)) g_dlg.cached = d;
    Collect();
    return d != nullptr;
}

int DialogView(CommandValue) {
    if (!CBF_ExecuteMode()) {
        char name[FILE_PATH_MAX];
        CBF_ReadFileArg(name, 20 | CBF_FILE_OPTIONAL);
        CBF_EndOfArguments();
        return 0;
    }
    if (!CompileForShow()) return 1;
    DIALOG_SetActive(g_dlg.current);
    DIALOG_CreateWindow();
    return 1;
}

int DialogArea(CommandValue) {
    char name[AREA_NAME_LENGTH + 1] = {};
    AREA_ReadNameArg(name);
    if (!CBF_ExecuteMode()) {
        char file[FILE_PATH_MAX];
        CBF_ReadFileArg(file, 20 | CBF_FILE_OPTIONAL);
        CBF_EndOfArguments();
        return 0;
    }
    if (!CompileForShow()) return 1;
    DialogDefinition* d = g_dlg.current;
    DIALOG_SetActive(d);
    static DialogDefinition* pending;
    pending = d;
    AREA_OpenFormWindow(name, [](WindowRecord* w) {
        Complete(w, pending);
        w->title = pending->title.empty() ? w->title : pending->title;
    });
    return 1;
}

int DialogReProgram(CommandValue) {
    if (!CBF_ExecuteMode()) {
        char name[FILE_PATH_MAX];
        CBF_ReadFileArg(name, 20 | CBF_FILE_OPTIONAL);
        CBF_EndOfArguments();
        return 0;
    }
    const int result = EDIT_ProgramCommand(0, "zq7.dlg", &kDialogDescriptor, DIALOG_CompileText, 1);
    if (result == 4 || result <= 0) return 1;
    if (!g_dlg.cached || g_dlg.cached->useCount <= 0) g_dlg.cached = g_dlg.current;
    Collect();
    return 1;
}

int DialogSelect(CommandValue) {
    char name[20] = {};
    CBF_ReadWordArg(19 | 0x8000, nullptr, name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!*name) {
        g_dlg.active = nullptr;
        return 1;
    }
    for (auto& [w, d] : g_dlg.windows) {
        if (Upper(w->name) == Upper(name)) {
            WIN_SetCurrentWindow(w);
            DIALOG_SetActive(d);
            return 1;
        }
    }
    CBF_RaiseError("#com_notfnd");
}

// Joins the list of a list control as the control keeps it.
void StoreList(DialogControl* c, std::string list) {
    if (c->kind == 19 || c->kind == 34 || c->kind == 36 || c->kind == 38 || c->kind == 39) {
        std::replace(list.begin(), list.end(), ',', '\1');
    }
    if (c->text.size() < list.size() + 1) c->text.resize(list.size() + 1);
    StoreValue(c->text, list.c_str());
}

int DialogSet(CommandValue) {
    std::string label = DIALOG_ReadLabel(64);
    DialogControl* c = CBF_ExecuteMode() ? DIALOG_FindControl(label.c_str()) : nullptr;
    const bool boolean = c && (c->kind == 12 || c->kind == 13 || c->kind == 14 || c->kind == 27);
    std::string value;
    static const CommandEntry kOnOff[] = {
        {CMD_KEYWORD, "ON", nullptr, "   ON    ", 1, nullptr, nullptr},
        {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    CBF_SkipBlanks();
    if ((boolean || !c) && CBF_TryKeyword(kOnOff)) {
        value = CBF_LastKeyword()->value ? "ON" : "OFF";
    } else {
        const std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_STRING | (boolean || !c ? PAR_BIT_BOOLEAN : 0), nullptr);
        if (type & PAR_BIT_BOOLEAN) value = PAR_Result().value.u ? "ON" : "OFF";
        else if (type & PAR_BIT_STRING) value = PAR_Result().value.s;
    }
    bool hasList = false;
    std::string list;
    CBF_SkipBlanks();
    if (*CBF_Cursor()) {
        hasList = !(CBF_ReadStringArg() & PAR_BIT_EMPTY);
        if (hasList) list = PAR_Result().value.s;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    switch (c->kind) {
        case 12: case 14: case 27: {
            const std::string v = Upper(value);
            c->checked = v.empty() || v == "ON";
            break;
        }
        case 13:
            DIALOG_Choose(c);
            break;
        case 16: case 28:
            DIALOG_SetEditValue(c, value);
            return 1;
        case 19: case 31: case 32: case 33: case 34: case 36: case 38: case 39:
            if (hasList) StoreList(c, list);
            StoreValue(c->value, value.c_str());
            break;
        default:
            CBF_RaiseError("#com_dlglabne");
    }
    // The field's text may have moved with a longer list.
    for (FormField& f : c->owner->fields)
        if (f.variable == c) f.text = c->text.data();
    if (c->owner->window) c->owner->window->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int DialogExecute(CommandValue) {
    std::string label = DIALOG_ReadLabel(64);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    DialogControl* c = DIALOG_FindControl(label.c_str());
    if (c->kind != 14 && c->kind != 27) CBF_RaiseError("#com_dlglabne");
    DIALOG_SetActive(c->owner);
    DIALOG_RunAction(c->action, nullptr);
    return 1;
}

int DialogEnable(CommandValue disable) {
    std::string label = DIALOG_ReadLabel(32);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    DialogControl* c = DIALOG_FindControl(label.c_str());
    c->disabled = disable ? 1 : 0;
    if (c->owner->window) c->owner->window->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int DialogEnd(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    DialogDefinition* d = g_dlg.active;
    if (!d) CBF_RaiseError("#com_noadlg");
    g_dlg.active = nullptr;
    if (WindowRecord* w = d->window) {
        auto it = g_dlg.windows.find(w);
        if (it != g_dlg.windows.end() && it->second == d) WIN_DestroyWindow(w);
    }
    Collect();
    return 1;
}

const FormField kOkForm[] = {
    {2, -1, -1, 0, 0, 14, nullptr, 0, 0, "OK", nullptr, nullptr, nullptr},
    {0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};
const FormField kYesNoForm[] = {
    {2, -1, -1, 0, 0, 14, nullptr, 0, 0, "Yes", nullptr, nullptr, nullptr},
    {2, -1, -1, 8, 0, 14, nullptr, 0, 0, "No", nullptr, nullptr, nullptr},
    {0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

void BoxAnswer(int answer, bool yesNo) {
    if (g_dlg.boxScriptRunning && VLQ_ScriptLoaded()) VLQ_SetRunning();
    g_dlg.boxScriptRunning = false;
    if (yesNo) VLQ_SetEntryText(answer == 3 ? "1==1" : "1==0");
}

int DialogBox(CommandValue yesNo) {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            CBF_SkipBlanks();
            if (!*CBF_Cursor()) break;
        }
        const std::uint32_t type = CBF_ReadStringArg();
        if (type & PAR_BIT_EMPTY) break;
        if (i > 0) text += '\n';
        text += PAR_Result().value.s;
        if (text.size() > 4199) CBF_RaiseValueTooLarge();
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !WIN_DisplayGui()) return 1;
    WIN_ResetNextWindowPos();
    g_dlg.boxScriptRunning = VLQ_ScriptRunning();
    if (g_dlg.boxScriptRunning) VLQ_Halt();
    WIN_MessageBox(0, yesNo ? kYesNoForm : kOkForm, 0, 0, 0, 0, 0, text.c_str(),
                   yesNo ? [](int answer) { BoxAnswer(answer, true); } : [](int answer) { BoxAnswer(answer, false); });
    return 1;
}

int DialogProgram(CommandValue) {
    EDIT_OpenEditorWindow(&kDialogDescriptor);
    return 1;
}

const CommandEntry kDialogTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", " [file]  ", 0, DialogView, ":dialog."},
    {CMD_SUBCOMMAND, "AREA", nullptr, "  AREA   ", 0, DialogArea, ":dialog.area"},
    {CMD_SUBCOMMAND, "P", "PROGRAM", " Program ", 0, DialogProgram, ":dialog.p"},
    {CMD_SUBCOMMAND, "RP", "REPROGRAM", "ReProgram", 0, DialogReProgram, ":dialog.rp"},
    {CMD_SUBCOMMAND, "SEL", "SELECT", " SELect  ", 0, DialogSelect, ":dialog.sel"},
    {CMD_SUBCOMMAND, "S", "SET", "   Set   ", 0, DialogSet, ":dialog.s"},
    {CMD_SUBCOMMAND, "SETFILE", nullptr, " SetFile ", WIN_DIALOG_OPEN, DIALOG_SetFileCommand, ":dialog.setfile"},
    {CMD_SUBCOMMAND, "SETFILEW", nullptr, "SetFileW ", WIN_DIALOG_SAVE, DIALOG_SetFileCommand, ":dialog.setfilew"},
    {CMD_SUBCOMMAND, "SETDIR", nullptr, " SetDIR  ", WIN_DIALOG_DIRECTORY, DIALOG_SetFileCommand, ":dialog.setdir"},
    {CMD_SUBCOMMAND, "EX", "EXECUTE", " EXecute ", 0, DialogExecute, ":dialog.ex"},
    {CMD_SUBCOMMAND, "E", "ENABLE", " Enable  ", 0, DialogEnable, ":dialog.e"},
    {CMD_SUBCOMMAND, "D", "DISABLE", " Disable ", 1, DialogEnable, ":dialog.d"},
    {CMD_SUBCOMMAND, "END", nullptr, "   END   ", 0, DialogEnd, ":dialog.end"},
    {CMD_SUBCOMMAND, "F", "FILE", "  File   ", WIN_DIALOG_OPEN, DIALOG_FileCommand, ":dialog.file"},
    {CMD_SUBCOMMAND, "FILEW", nullptr, "  FileW  ", WIN_DIALOG_SAVE, DIALOG_FileCommand, ":dialog.filew"},
    {CMD_SUBCOMMAND, "DIR", nullptr, "   DIR   ", WIN_DIALOG_DIRECTORY, DIALOG_FileCommand, ":dialog.dir"},
    {CMD_SUBCOMMAND, "OK", nullptr, "   OK    ", 0, DialogBox, ":dialog.ok"},
    {CMD_SUBCOMMAND, "YESNO", nullptr, "  YESNO  ", 1, DialogBox, ":dialog.yesno"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// ---- Shared with the compiler ----------------------------------------------------------------

void DIALOG_SetActive(DialogDefinition* d) {
    g_dlg.active = d;
    Collect();
}

std::string DIALOG_ReadLabel(int length) {
    static const CommandEntry kLabelPrompt[] = {
        {CMD_REMEMBER, nullptr, nullptr, " <label> ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    char label[72] = {};
    CBF_ReadWordArg(length, kLabelPrompt, label);
    return label;
}

void DIALOG_SetEditValue(DialogControl* c, const std::string& value) {
    if (c->text.size() < value.size() + 1) c->text.resize(value.size() + 1);
    StoreValue(c->text, value.c_str());
    // The field's text may have moved with a longer value.
    for (FormField& f : c->owner->fields)
        if (f.variable == c) f.text = c->text.data();
    if (c->owner->window) c->owner->window->changeFlags |= WIN_CH_REDRAW;
}

void DIALOG_RunValueAction(DialogControl* c, const std::string& value) {
    if (c->action.kind == DialogAction::Block) DIALOG_RunAction(c->action, value.c_str());
    else if (c->action.kind == DialogAction::Command) WIN_RunWindowCommand(Replaced(c->action.text, value).c_str());
}

void DIALOG_RunAction(const DialogAction& a, const char* parameter) {
    if (a.kind == DialogAction::Block) {
        VLQ_RunText(a.text.data(), a.lines, static_cast<int>(a.text.size()));
        if (parameter) VLQ_SetEntryText(parameter);
    } else if (a.kind == DialogAction::Command) {
        WIN_RunWindowCommand(a.text.c_str());
    }
}

void DIALOG_Choose(DialogControl* c) {
    const std::string group = c->name.substr(0, c->name.find('.') == std::string::npos ? c->name.size() : c->name.find('.') + 1);
    const bool grouped = c->name.find('.') != std::string::npos;
    for (DialogControl& other : c->owner->controls) {
        if (other.kind != 13) continue;
        if (&other == c) continue;
        if (grouped ? other.name.compare(0, group.size(), group) == 0 : other.name == c->name) other.checked = 0;
    }
    c->checked = 1;
    if (c->owner->window) c->owner->window->changeFlags |= WIN_CH_REDRAW;
}

FormFieldProc DIALOG_FieldProcedure(int kind) {
    switch (kind) {
        case 12: case 13: case 14: case 27: return ButtonProc;
        case 16: case 28: case 29: case 30: return EditProc;
        case 19: case 34: case 36: case 38: case 39: return ListChoiceProc;
        case 31: case 32: case 33: return ListProc;
        case 17: case 37: return TextProc;
        default: return nullptr;
    }
}

// ---- Interfaces --------------------------------------------------------------------------------

void DIALOG_CompileText(const char*, const char* text) {
    std::unique_ptr<DialogDefinition> d = DIALOG_Compile(text);
    g_dlg.current = Adopt(std::move(d));
}

DialogDefinition* DIALOG_Current() { return g_dlg.current; }
DialogDefinition* DIALOG_Cached() { return g_dlg.cached; }
DialogDefinition* DIALOG_Active() { return g_dlg.active; }

WindowRecord* DIALOG_CreateWindow() {
    DialogDefinition* d = g_dlg.current;
    if (!d) return nullptr;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_FORM | WIN_CF_FINE_GRID, 0, 0, 0, 0, 0);
    if (!w) return nullptr;
    Complete(w, d);
    WIN_ShowNewWindow();
    return w;
}

DialogControl* DIALOG_FindControl(const char* text) {
    std::string label = text;
    DialogDefinition* d = DefinitionForLabel(&label);
    if (!d) CBF_RaiseError("#com_noadlg");
    const std::string wanted = Upper(label);
    for (DialogControl& c : d->controls)
        if (!c.name.empty() && c.name == wanted) return &c;
    CBF_RaiseError("#com_dlglabnf");
}

std::string DIALOG_StringValue(const char* label) {
    DialogControl* c = DIALOG_FindControl(label);
    switch (c->kind) {
        case 16: case 28: return c->text.data();
        case 19: case 31: case 32: case 33: case 34: case 36: case 38: case 39: return c->value.data();
        default: CBF_RaiseError("#com_dlglabne");
    }
}

int DIALOG_BooleanValue(const char* label) {
    DialogControl* c = DIALOG_FindControl(label);
    if (c->kind != 12 && c->kind != 13) CBF_RaiseError("#com_dlglabne");
    return c->checked;
}

const CommandEntry* DIALOG_GroupTable() { return kDialogTable; }
int DIALOG_Group(CommandValue subTable) { return CBF_DispatchGroup(subTable); }

void DIALOG_Reset() { g_dlg = DialogState{}; }
