// The Data.dump dialog and the "Modify Memory" dialog: form windows whose fields keep their
// state here and whose Ok, Execute and Cancel buttons build the command line and run it.
#include "views/data_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/history.h"
#include "debug/address.h"
#include "link/backend.h"
#include "views/data_search.h"
#include "views/dump.h"
#include "win/form.h"
#include "win/form_dialog.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kDumpDialogId = 0x44554D50;   // "DUMP"
constexpr std::uint32_t kModifyDialogId = 0x4D4F4448;  // "MODH"
constexpr std::uint32_t kFindDialogId = 0x46494E44;   // "FIND": the find and goto dialogs share it
constexpr int kTextSize = 256;

struct DialogsState {
    DumpDialogState dump;
    ModifyDialogState modify;
    char dumpAddress[kTextSize] = {};
    char target[kTextSize] = {}, address[kTextSize] = {}, data[kTextSize] = {};
    char gotoAddress[kTextSize] = {};
    std::uint8_t up = 0;   // the find dialog's direction
};
DialogsState g_dlg;

// "--" or "++" outside back quotes: a range.
bool LooksLikeRange(const std::string& text) {
    bool quoted = false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '`') quoted = !quoted;
        if (!quoted && (text.compare(i, 2, "--") == 0 || text.compare(i, 2, "++") == 0)) return true;
    }
    return false;
}

void Remember(const std::string& text, bool hll) {
    if (hll) COM_AddHllRecall(text.c_str());
    else if (LooksLikeRange(text)) COM_AddRangeRecall(text.c_str());
    else COM_AddAddressRecall(text.c_str());
}

int CopyText(char* buffer, const char* text) {
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text);
    return static_cast<int>(std::strlen(buffer));
}

// ---- Field procedures ----------------------------------------------------------------------
// The field's parameter names what it shows: a text (its buffer in `variable`), a flag byte, a
// choice (the byte in `variable`, the value in `value`) or a button.

enum FieldRole : std::int32_t {
    kText = 1, kFlag, kChoice, kDumpOk, kModifyOk, kModifyExecute, kCancel,
    kFindPattern, kFindRange, kFindDirection, kFindNext, kFindFirst, kFindClear, kGoto
};

void Run(const std::string& command) { WIN_RunWindowCommand(command.c_str()); }
std::string Back() { return g_dlg.up ? " /b" : ""; }

// The find dialog's fields: what they show, and what editing or pressing them runs.
int FindField(const FormField* f, char* buffer, std::uint8_t* state) {
    const char* label = static_cast<const char*>(f->text);
    if (!buffer) return f->parameter == kFindDirection ? (g_dlg.up == f->value ? 1 : 0) : 0;
    if (*state != 1) {
        *state = 0;   // editable: the plain state greys a GUI control
        if (f->parameter == kFindPattern) return CopyText(buffer, DATA_FindPatternText().c_str());
        if (f->parameter == kFindRange) return CopyText(buffer, DATA_FindRangeText().c_str());
        return CopyText(buffer, label);
    }
    const std::string typed = buffer;
    switch (f->parameter) {
        case kFindPattern: Run("Data.Find " + DATA_FindRangeText() + " " + typed + " /nf" + Back()); break;
        case kFindRange: Run("Data.Find " + typed + " " + DATA_FindPatternText() + " /nf" + Back()); break;
        case kFindDirection:
            g_dlg.up = static_cast<std::uint8_t>(f->value);
            Run("Data.Find , /nf" + Back());
            break;
        case kFindNext:
            if (DATA_FindHasPattern()) Run("Data.Find" + Back());
            break;
        case kFindFirst:
            if (DATA_FindHasPattern()) Run("Data.Find " + DATA_FindRangeText() + " " + DATA_FindPatternText() + Back());
            break;
        case kFindClear:
            DATA_ClearFind();
            g_dlg.up = 0;
            break;
        case kGoto: Run("Data.GOTO " + std::string(g_dlg.gotoAddress)); break;
        default: break;
    }
    if (WindowRecord* w = WIN_CurrentWindow()) w->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    if (int shown = 0; WIN_DialogStandardField(f, buffer, state, &shown)) return shown;
    WindowRecord* w = WIN_CurrentWindow();
    std::string command;
    bool close = true;
    if (f->parameter == kDumpOk) {
        g_dlg.dump.address = g_dlg.dumpAddress;
        command = DATA_DumpDialogCommand(g_dlg.dump);
        if (!g_dlg.dump.address.empty()) Remember(g_dlg.dump.address, g_dlg.dump.hll);
    } else if (f->parameter == kModifyOk || f->parameter == kModifyExecute) {
        ModifyDialogState& m = g_dlg.modify;
        m.target = g_dlg.target;
        m.address = g_dlg.address;
        m.data = g_dlg.data;
        command = DATA_ModifyDialogCommand(m, &close);
        if (!m.target.empty()) Remember(m.target, m.targetHll);
        if (f->parameter == kModifyExecute) close = false;
    }
    // The dialog's field records are static: closing the window leaves nothing the form still reads.
    if (!command.empty()) WIN_RunWindowCommand(command.c_str());
    bool listed = false;
    for (int i = 0; i < WIN_WindowCount(); ++i) listed = listed || WIN_WindowAt(i) == w;
    if (close && listed) WIN_DestroyWindow(w);
    return 0;
}

constexpr FormField kEnd{};

FormField Text(int column, int line, int width, char* text) {
    return WIN_DialogText(column, line, width, text, kTextSize, Field, kText);
}
FormField Flag(int column, int line, const char* label, std::uint8_t* byte) {
    return WIN_DialogFlag(column, line, label, byte, Field, kFlag);
}
FormField Choice(int column, int line, const char* label, std::uint8_t* byte, std::uint32_t value) {
    return WIN_DialogChoice(column, line, label, byte, value, Field, kChoice);
}
FormField Button(int column, int line, const char* label, FieldRole role) {
    return WIN_DialogButton(column, line, label, Field, role);
}
FormField Group(int column, int line, int width, int height, const char* label) {
    return WIN_DialogFrame(column, line, width, height, label);
}
WindowRecord* OpenForm(const FormField* form, const char* title, std::uint32_t id) {
    return WIN_OpenDialogForm(form, title, id);
}

}  // namespace

std::string DATA_DumpDialogCommand(const DumpDialogState& s) {
    if (s.address.empty() && !s.track) return "";
    std::string text = s.hll ? "Var.dump " : "Data.dump ";
    if (s.access == 1) text += s.hll ? "%e " : "e:";
    if (!s.address.empty()) text += "(" + s.address + ")";
    static const char* const kWidths[] = {"", " /Byte", " /Word", " /Long"};
    if (s.width > 0 && s.width < 4) text += kWidths[s.width];
    if (!s.orient) text += " /NoOrient";
    if (s.spot && !s.spotDefault) text += " /SpotLight";
    if (!s.spot && s.spotDefault) text += " /NoSpotLight";
    if (s.track) text += " /Track";
    if (s.flagRead) text += " /FLAG Read";
    if (s.flagWrite) text += " /FLAG Write";
    return text + " /DIALOG";
}

std::string DATA_ModifyDialogCommand(const ModifyDialogState& s, bool* complete) {
    *complete = true;
    if (s.target.empty()) return "";
    static const char* const kOperations[] = {"Set ", "PATTERN ", "Test ", "COPY ", "ComPare ", "SUM "};
    std::string text = std::string("Data.") + kOperations[s.operation > 5 ? 0 : s.operation];
    text += s.targetHll ? "v.range(" + s.target + ")" : s.target;
    switch (s.operation) {
        case 0: {
            static const char* const kWidthNames[] = {"", "Byte", "Word", "TByte", "Long", "", "TWord", "", "Quad"};
            if (s.width > 0 && s.width <= 8 && *kWidthNames[s.width]) text += std::string(" %") + kWidthNames[s.width];
            text += " " + s.data;
            break;
        }
        case 2: text += " /Prime"; break;
        case 5: text += " /CRC16"; break;
        case 3:
        case 4:
            if (s.address.empty()) {
                *complete = false;
                return "";
            }
            text += " " + (s.addressHll ? "v.address(" + s.address + ")" : s.address);
            break;
        default: break;
    }
    return text;
}

DumpDialogState& DATA_DumpDialogState() { return g_dlg.dump; }
ModifyDialogState& DATA_ModifyDialogState() { return g_dlg.modify; }

WindowRecord* DATA_OpenDumpDialog(int hll) {
    g_dlg.dump = DumpDialogState{};
    g_dlg.dump.hll = hll ? 1 : 0;
    g_dlg.dumpAddress[0] = 0;
    DumpDialogState& s = g_dlg.dump;
    const bool flags = (LINK_SystemKind() & (0x40 | 0x400)) != 0;
    static FormField form[24];
    int n = 0;
    form[n++] = Group(0, 0, 44, 3, "Address / Expression");
    form[n++] = Text(1, 1, 32, g_dlg.dumpAddress);
    form[n++] = Flag(35, 1, "HLL", &s.hll);
    form[n++] = Group(0, 3, 44, 2, "Width");
    form[n++] = Choice(1, 4, "default", &s.width, 0);
    form[n++] = Choice(11, 4, "Byte", &s.width, 1);
    form[n++] = Choice(19, 4, "Word", &s.width, 2);
    form[n++] = Choice(27, 4, "Long", &s.width, 3);
    form[n++] = Group(0, 5, 44, 2, "Access");
    form[n++] = Choice(1, 6, "default", &s.access, 0);
    form[n++] = Choice(11, 6, "E", &s.access, 1);
    form[n++] = Group(0, 7, 44, 2, "Options");
    form[n++] = Flag(1, 8, "Track", &s.track);
    form[n++] = Flag(11, 8, "Orient", &s.orient);
    form[n++] = Flag(21, 8, "SpotLight", &s.spot);
    if (flags) {
        form[n++] = Group(0, 9, 44, 2, "Flag");
        form[n++] = Flag(1, 10, "Read", &s.flagRead);
        form[n++] = Flag(11, 10, "Write", &s.flagWrite);
    }
    form[n++] = Button(1, 12, "Ok", kDumpOk);
    form[n++] = Button(11, 12, "Cancel", kCancel);
    form[n] = kEnd;
    return OpenForm(form, "Data.dump", kDumpDialogId);
}

WindowRecord* DATA_OpenModifyDialog(int hll, int width) {
    g_dlg.modify = ModifyDialogState{};
    g_dlg.modify.targetHll = hll ? 1 : 0;
    g_dlg.modify.width = static_cast<std::uint8_t>(width);
    g_dlg.target[0] = g_dlg.address[0] = g_dlg.data[0] = 0;
    ModifyDialogState& s = g_dlg.modify;
    static FormField form[32];
    int n = 0;
    form[n++] = Group(0, 0, 48, 2, "Target");
    form[n++] = Text(1, 1, 36, g_dlg.target);
    form[n++] = Flag(39, 1, "HLL", &s.targetHll);
    form[n++] = Group(0, 2, 48, 2, "Address / Expression");
    form[n++] = Text(1, 3, 36, g_dlg.address);
    form[n++] = Flag(39, 3, "HLL", &s.addressHll);
    form[n++] = Group(0, 4, 48, 3, "Data");
    form[n++] = Text(1, 5, 36, g_dlg.data);
    form[n++] = Choice(1, 6, "Byte", &s.width, 1);
    form[n++] = Choice(8, 6, "Word", &s.width, 2);
    form[n++] = Choice(15, 6, "Long", &s.width, 4);
    form[n++] = Choice(22, 6, "Quad", &s.width, 8);
    form[n++] = Choice(29, 6, "TByte", &s.width, 3);
    form[n++] = Choice(37, 6, "TWord", &s.width, 6);
    form[n++] = Group(0, 7, 48, 2, "Operation");
    static const char* const kNames[] = {"Fill", "Pattern", "Test", "Copy", "Compare", "Sum"};
    for (int i = 0; i < 6; ++i) form[n++] = Choice(1 + 8 * i, 8, kNames[i], &s.operation, static_cast<std::uint32_t>(i));
    form[n++] = Button(1, 10, "Ok", kModifyOk);
    form[n++] = Button(9, 10, "Execute", kModifyExecute);
    form[n++] = Button(20, 10, "Cancel", kCancel);
    form[n] = kEnd;
    return OpenForm(form, "Modify Memory", kModifyDialogId);
}

WindowRecord* DATA_OpenFindDialog(const AddressValue* start, const AddressValue* end) {
    if (start && end) {
        // The given range becomes the find range, the pattern stays.
        char range[64];
        EMU_FormatRange(range, *start, *end);
        const std::string pattern = DATA_FindPatternText();
        WIN_RunWindowCommand(("Data.Find " + std::string(range) + (pattern.empty() ? "" : " " + pattern) + " /nf").c_str());
    }
    g_dlg.up = static_cast<std::uint8_t>(DATA_FindBackward());
    auto field = [](int column, int line, int kind, const char* label, FieldRole role, std::uint32_t value) {
        return FormField{2, static_cast<std::int16_t>(kind == 16 ? column + 35 : -1), static_cast<std::int16_t>(kind == 16 ? line : -1),
                         static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), kind, FindField, role,
                         kind == 16 ? kTextSize : value, label, nullptr, nullptr, nullptr};
    };
    static FormField form[16];
    int n = 0;
    form[n++] = Group(0, 0, 40, 2, "Data");
    form[n++] = field(1, 1, 16, "", kFindPattern, 0);
    form[n++] = Group(0, 2, 40, 2, "Range");
    form[n++] = field(1, 3, 16, "", kFindRange, 0);
    form[n++] = field(1, 4, 13, "  Up  ", kFindDirection, 1);
    form[n++] = field(10, 4, 13, " Down ", kFindDirection, 0);
    form[n++] = field(1, 6, 14, "Find Next", kFindNext, 0);
    form[n++] = field(13, 6, 14, "Find First", kFindFirst, 0);
    form[n++] = field(1, 7, 14, "  Clear  ", kFindClear, 0);
    form[n++] = Button(13, 7, " Cancel  ", kCancel);
    form[n] = kEnd;
    return OpenForm(form, "Find in Memory", kFindDialogId);
}

WindowRecord* DATA_OpenGotoDialog(const AddressValue* address) {
    g_dlg.gotoAddress[0] = 0;
    if (address) EMU_FormatAddress(g_dlg.gotoAddress, *address);
    static FormField form[6];
    int n = 0;
    form[n++] = Group(0, 0, 40, 2, "Address");
    form[n++] = Text(1, 1, 36, g_dlg.gotoAddress);
    form[n++] = FormField{2, -1, -1, 1, 3, 14, FindField, kGoto, 0, "Goto", nullptr, nullptr, nullptr};
    form[n++] = Button(10, 3, " Cancel  ", kCancel);
    form[n] = kEnd;
    return OpenForm(form, "Goto Location", kFindDialogId);
}

namespace {

std::string SelectionChoices(bool withRange) {
    const MemoryCursor& c = DATA_MemoryCursor();
    std::string list;
    char text[64];
    if (withRange && c.state == 2) {
        text[EMU_FormatRange(text, c.rangeStart, c.rangeEnd)] = 0;
        (list += text) += '\1';
    }
    if (c.state == 1) {
        EMU_FormatAddress(text, c.address);
        (list += text) += '\1';
    }
    return list;
}

int Provide(const char* request, char* buffer, int size, std::string& kept, bool ranges) {
    if (!request[0]) return std::snprintf(buffer, static_cast<std::size_t>(size), "%s", kept.c_str());
    if (request[0] != '\1') {
        kept = request;
        return 0;
    }
    static char recall[COM_RECALL_ENTRIES * 257 + 1];
    std::string list = SelectionChoices(ranges);
    COM_ListAddressRecall(recall);
    list += recall;
    if (ranges) {
        COM_ListRangeRecall(recall);
        (list += '\1') += recall;
    }
    return std::snprintf(buffer, static_cast<std::size_t>(size), "%s", list.c_str());
}

std::string g_choiceText, g_choiceOnlyText;

}  // namespace

int DATA_AddressChoiceText(const char* request, char* buffer, int size) {
    return Provide(request, buffer, size, g_choiceText, true);
}
int DATA_AddressTextOrChoice(const char* request, char* buffer, int size) {
    return Provide(request, buffer, size, g_choiceOnlyText, false);
}

void DATA_ResetDialogsForTests() {
    g_dlg = DialogsState{};
    g_choiceText.clear();
    g_choiceOnlyText.clear();
}
