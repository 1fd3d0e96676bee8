/*
 * Keeps the breakpoint dialog's state in one global object, shows it through a form whose fields
 * point into that object, and composes Break command lines from it. Opening resets the state,
 * fills it from a record or an address text, and builds the choice lists before the form, because
 * the form stores raw pointers to their characters. One field procedure answers for state, text
 * and edits; an edit changes the state and asks for a redraw. Ok and Set run the composed text as
 * a window command, and an existing breakpoint changed with Ok is removed first and restored if
 * that command fails.
 */
#include "views/breakdialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "core/history.h"
#include "debug/breakopts.h"
#include "debug/breakpoints.h"
#include "debug/task_hooks.h"
#include "sym/sym_browser.h"
#include "views/data_dialogs.h"
#include "win/form.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kDialogId = 0x42524B44;   // "BRKD"
constexpr int kWidth = 51, kBasicHeight = 11, kAdvancedHeight = 22;
constexpr std::size_t kTaskTextMax = 255, kTaskListMax = 2046;
// Masks over type bits. Access types are 0x400 and 0x800 for registers plus 0x1000 and 0x2000 for
// memory, markers are the five bits 0x20 to 0x200, and direct types are Program 0x1, Read 0x8 and
// Write 0x10.
constexpr std::uint32_t kAccessTypes = 0x3C00, kMarkerTypes = 0x3E0, kDirectTypes = 0x19;
// Tested against the CPU's capability word, not against a type, although 0x1000 and 0x2000 also
// occur as type bits for memory reads and writes.
constexpr std::uint32_t kMemoryAccess = 0x1000, kRegisterAccess = 0x2000, kMarkersCombine = 0x200000,
                        kDataFeature = 0x400000;

struct Action {
    const char* name;
    int value;
    std::uint32_t option;   // the option bit of a breakpoint, and the feature bit it needs (0: none)
    std::uint32_t feature;
};
// In the order of the action list; the record's option bits are looked up in the order of the values.
constexpr Action kActions[] = {
    {"stop", 0, 0, 0},
    {"Spot", 1, BPO_SPOT, 0},
    {"Alpha", 100, 0, 0},
    {"Beta", 101, 0, 0},
    {"Charly", 102, 0, 0},
    {"Delta", 103, 0, 0},
    {"Echo", 104, 0, 0},
    {"WATCH", 7, 0x2000000, 0x2000000},
    {"TraceEnable", 2, 0x4000000, 0x4000000},
    {"TraceData", 3, 0x8000000, 0x8000000},
    {"TraceON", 4, 0x10000000, 0x10000000},
    {"TraceOFF", 5, 0x20000000, 0x20000000},
    {"TraceTrigger", 6, 0x40000000, 0x40000000},
    {"BusTrigger", 8, 0x4000, 0x4000},
    {"BusCount", 9, 0x8000, 0x8000},
};
// Indexed by bit number: bit 0 is P, bit 3 is R, bit 4 is W, and bits 5 to 9 give the marker
// letters A to E.
constexpr char kTypeLetters[] = "PHSRWABCDE";
const char* const kImplementations[] = {"auto", "SOFT", "HARD", "Onchip"};
// Indexed by the width in bytes: 3 is TByte, 6 is TWord, 8 is Quad. Both readers check that the
// width is at most 8 before they index.
const char* const kWidthNames[] = {"", "Byte", "Word", "TByte", "Long", "", "TWord", "", "Quad"};

// The form's fields hold pointers to members of state and to the characters of the list strings,
// so this object must stay at one address. A list string that changes after BuildForm needs its
// field's text pointer set again, as OfferChoices does.
struct Dialog {
    BreakDialogState state;
    BreakpointRecord* current = nullptr;   // the breakpoint being changed
    std::string actionList, taskList;
    WindowRecord* window = nullptr;
    std::string* browsing = nullptr;       // the field the symbol browser fills
    std::string addressChoices, accessChoices;   // the combo boxes' lists, entries ended by byte 1
    // BuildForm writes 50 fields and an empty closing one, so one entry is left before the array
    // has to grow.
    FormField form[52] = {};
};
Dialog g_dialog;

// Gives null for a value that is not in the table. Callers that use the result unchecked rely on
// the value being 0 to 9 or 100 to 104.
const Action* ActionByValue(int value) {
    for (const Action& a : kActions)
        if (a.value == value) return &a;
    return nullptr;
}

bool IsMarker(int action) { return action >= BREAK_ACTION_MARKER; }

// The count is shown in the radix it was typed in: 16 appears as "0x10" or as "16." with a
// trailing dot. The decimal form is signed, so 0xFFFFFFFF reads "-1.".
std::string CountText(const BreakDialogState& s) {
    char number[32];
    if (s.countRadix == 16) std::snprintf(number, sizeof number, "0x%X", s.count);
    else std::snprintf(number, sizeof number, "%d.", static_cast<std::int32_t>(s.count));
    return number;
}

// The command text: every double quote doubled, each line a CMD option of its own.
std::string CommandOptions(const std::string& text) {
    // A text of two lines, a"b and c, becomes /CMD "a""b" /CMD "c".
    std::string out = " /CMD \"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') out += "\"\"";
        else if (text[i] == '\n') {
            // A newline at the very end opens no further option, so a closing line break does not
            // add an empty command.
            if (i + 1 < text.size()) out += "\" /CMD \"";
        } else out += text[i];
    }
    return out + "\"";
}

// The HLL spelling does not tell registers from memory: 0x400 and 0x1000 both give /VarRead. The
// last name in each chain is the fallback, so the caller has to make sure that an access type is
// set.
std::string AccessPart(const BreakDialogState& s) {
    const std::uint32_t t = s.type;
    const bool read = t == 0x1000 || t == 0x400, write = t == 0x2000 || t == 0x800;
    if (s.accessHll) return std::string(read ? " /VarRead " : write ? " /VarWrite " : " /VarReadWrite ") + "(" + s.access + ");";
    const char* name = t == 0x1000   ? " /MemoryRead "
                       : t == 0x2000 ? " /MemoryWrite "
                       : t == 0x3000 ? " /MemoryReadWrite "
                       : t == 0x400  ? " /RegisterRead "
                       : t == 0x800  ? " /RegisterWrite "
                                     : " /RegisterReadWrite ";
    return name + s.access;
}

// A text typed in "--", "++" or ".." names a range.
void Remember(const BreakDialogState& s) {
    if (s.addressHll) COM_AddHllRecall(s.address.c_str());
    else if (s.address.find("--") != std::string::npos || s.address.find("++") != std::string::npos ||
             s.address.find("..") != std::string::npos)
        COM_AddRangeRecall(s.address.c_str());
    else COM_AddAddressRecall(s.address.c_str());
}

// ---- Opening -----------------------------------------------------------------------------------

std::string RangeText(AddressValue start, AddressValue end) {
    char text[96];
    if (start.offset == end.offset) EMU_FormatAddress(text, start);
    else EMU_FormatRange(text, start, end);
    return text;
}

// Expects a freshly reset state, since it leaves whatever the record lacks at its default. Access,
// count, task, condition and command also switch the advanced view on: their fields lie there, and
// EMU_BreakDialogText drops the last four while that view is off.
void FillFromRecord(BreakDialogState& s, const BreakpointRecord& r) {
    s.editing = 1;
    if (r.types & kAccessTypes) {
        s.access = RangeText(r.accessStart, r.accessEnd);
        s.accessHll = 0;
        s.advanced = 1;
    }
    s.address = RangeText(r.start, r.end);
    s.addressHll = 0;
    // The marker bits are taken out because they become the action further down.
    s.type = r.types & BP_ALL & ~kMarkerTypes;
    s.temporary = (r.options & BPO_TEMPORARY) != 0;
    s.disable = (r.options & BPO_DISABLED) != 0;
    s.disableHit = (r.options & 0x2) != 0;
    s.exclude = (r.options & BPO_EXCLUDE) != 0;
    s.nomark = (r.options & 0x4) != 0;
    if (r.options & BPO_COUNT) {
        // If the count entry cannot be found, the count stays 1, which adds no /COUNT to the
        // command.
        if (const BreakCount* c = EMU_BreakCountEntry(r.count)) s.count = c->value;
        s.advanced = 1;
    }
    s.action = 0;
    // The lowest matching value wins when several option bits are set, so Spot comes before the
    // trace actions. The pointer needs no check because the table holds every value from 1 to 9.
    for (int value = 1; value <= 9 && !s.action; ++value)
        if (const Action* a = ActionByValue(value); a->option & r.options) s.action = value;
    // Only a single marker bit is recognised: 0x40 gives 101, Beta, while 0x60 equals none of the
    // five and leaves the action at stop.
    if (!s.action) {
        for (int i = 0; i < 5; ++i)
            if ((r.types & kMarkerTypes) == (0x20u << i)) s.action = BREAK_ACTION_MARKER + i;
    }
    // Should more than one of these bits be set, SOFT wins over HARD and HARD over Onchip.
    s.implementation = (r.options & BPO_SOFT) ? 1 : (r.options & BPO_HARD) ? 2 : (r.options & BPO_ONCHIP) ? 3 : 0;
    if (r.options & BPO_DATA) {
        if (const BreakData* d = EMU_BreakDataEntry(r.data)) {
            char text[512];
            text[EMU_FormatBreakData(text, *d, 0)] = 0;
            s.data = text;
            s.dataWidth = static_cast<std::uint8_t>(d->width);
        }
    }
    if (r.options & BPO_TASK) {
        char name[256] = {};
        EMU_TaskHooks().taskName(r.task, name, sizeof name);
        // A name that begins with a digit is passed on bare, like 0x12; other names are put in
        // quotes, so that idle becomes "idle".
        s.task = name[0] >= '0' && name[0] <= '9' ? std::string(name) : "\"" + std::string(name) + "\"";
        s.advanced = 1;
    }
    if (r.options & BPO_COND) {
        if (const char* c = EMU_BreakConditionText(r.condition)) s.condition = c;
        s.vcond = static_cast<std::uint8_t>(EMU_BreakConditionIsHll(r.condition) ? 1 : 0);
        s.advanced = 1;
    }
    if (r.options & BPO_CMD) {
        if (const char* c = EMU_BreakCommandText(r.command)) s.command = c;
        s.resume = static_cast<std::uint8_t>(EMU_BreakCommandResume(r.command) ? 1 : 0);
        s.advanced = 1;
    }
    // A marker keeps the Program, Read and Write bits it stops on in its options.
    if (const std::uint32_t direct = r.options & kDirectTypes) s.type = direct == kDirectTypes ? 0 : direct;
}

// Finds a breakpoint that starts exactly at the address and has a non-zero state. One that starts
// earlier and merely covers the address gives null, and the dialog then opens for a new
// breakpoint.
BreakpointRecord* RecordStartingAt(AddressValue address) {
    if (!EMU_FindBreakpointOfType(address, BP_ALL)) return nullptr;
    for (BreakpointRecord* r : EMU_MainBreakpointList().sorted)
        if (r->state && r->start.offset == address.offset) return r;
    return nullptr;
}

// A blank entry and the names of the tasks (task awareness separates them by the byte 1 and
// quotes the text names, which is how /TASK takes them).
void BuildTaskList() {
    std::vector<char> names(kTaskListMax + 1, 0);
    // The buffer starts zeroed, so it reads as an empty list when the hook writes nothing.
    EMU_TaskHooks().listTaskNames(names.data(), static_cast<int>(names.size()));
    std::string list(names.data());
    std::replace(list.begin(), list.end(), '\x01', ',');
    g_dialog.taskList = " ";
    if (!list.empty()) g_dialog.taskList += "," + list;
}

// A name whose capability bit the CPU lacks stays in the list with byte 2 in front of it. The
// string must be finished before BuildForm takes its character pointer.
void BuildActionList(std::uint32_t caps) {
    std::string& list = g_dialog.actionList;
    list.clear();
    for (const Action& a : kActions) {
        if (!list.empty()) list += ',';
        if (a.feature && !(caps & a.feature)) list += '\x02';
        list += a.name;
    }
}

// ---- The form ------------------------------------------------------------------------------------

enum Role : std::int32_t {
    // The role is stored in a field's parameter and also settles what the field's variable points
    // to: a string for kText and kSymbols, a byte for kFlag, kAddressHll and kAdvanced. The casts
    // in Field, Shown and Change depend on that pairing.
    kText = 1, kFlag, kType, kAddressHll, kImplementation, kAction, kDataWidth, kCount, kAdvanced,
    kOk, kSet, kDelete, kCancel, kTask, kSymbols
};

// Cuts the text to the form buffer and returns the length really stored, which the result of
// snprintf would overstate for a cut text.
int Copy(char* buffer, const std::string& text) {
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
    return static_cast<int>(std::strlen(buffer));
}

// Whether a field may be changed, by the CPU's breakpoint features and the view.
bool Enabled(const FormField* f) {
    const BreakDialogState& s = g_dialog.state;
    const std::uint32_t caps = EMU_BreakCapabilities();
    // 0xC00 covers both register bits, so RegisterRead 0x400 asks for the register feature and
    // MemoryRead 0x1000 for the memory one.
    if (f->parameter == kType && (f->value & kAccessTypes))
        return (caps & ((f->value & 0xC00) ? kRegisterAccess : kMemoryAccess)) != 0;
    if (f->variable == &s.access) return (caps & (kMemoryAccess | kRegisterAccess)) && s.advanced;
    if (f->variable == &s.accessHll || (f->parameter == kSymbols && f->variable == &s.access))
        return (caps & (kMemoryAccess | kRegisterAccess)) != 0;
    if (f->variable == &s.data || f->parameter == kDataWidth) return (caps & kDataFeature) != 0;
    if (f->parameter == kCount) return s.advanced != 0;
    // A breakpoint names its task only where task awareness knows which task runs.
    AddressValue currentTask{0, 0};
    if (f->parameter == kTask) return s.advanced && EMU_TaskHooks().getMagic(&currentTask) != 0;
    // Condition and command can be edited only while the action is stop, so choosing another
    // action disables these four fields.
    if (f->variable == &s.condition || f->variable == &s.vcond || f->variable == &s.command || f->variable == &s.resume)
        return s.advanced && s.action == 0;
    return true;
}

std::string Shown(const FormField* f) {
    const BreakDialogState& s = g_dialog.state;
    switch (f->parameter) {
        case kText: return *static_cast<const std::string*>(f->variable);
        // The mask keeps the index within the four names.
        case kImplementation: return kImplementations[s.implementation & 3];
        case kAction: return ActionByValue(s.action) ? ActionByValue(s.action)->name : "stop";
        case kDataWidth: return kWidthNames[s.dataWidth <= 8 ? s.dataWidth : 0];
        case kCount: return CountText(s);
        case kTask: return s.task;
        default: return static_cast<const char*>(f->text);
    }
}

// The feature names must be compared before the marker letters: BusTrigger also begins with B and
// would otherwise come out as Beta, 101. A named action whose capability bit is missing falls back
// to 0, stop.
int ActionOf(const std::string& text) {
    if (text == "Spot") return 1;
    for (const Action& a : kActions)
        if (a.feature && text == a.name) return (EMU_BreakCapabilities() & a.feature) ? a.value : 0;
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'E') return BREAK_ACTION_MARKER + (text[0] - 'A');
    return 0;
}

// The first letter decides, except that TByte and TWord need the second one: W gives 6, anything
// else 3. Unknown texts and the blank entry give 0, the automatic width.
std::uint8_t WidthOf(const std::string& text) {
    switch (text.empty() ? 0 : text[0]) {
        case 'B': return 1;
        case 'W': return 2;
        case 'L': return 4;
        case 'Q': return 8;
        case 'T': return text.size() > 1 && text[1] == 'W' ? 6 : 3;
        default: return 0;
    }
}

// The form holds the fields of both views all the time. Changing the content height alone brings
// the lower ones into view or leaves them outside.
void Resize() {
    WindowRecord* w = g_dialog.window;
    if (!w) return;
    w->contentWidth = kWidth;
    w->contentHeight = g_dialog.state.advanced ? kAdvancedHeight : kBasicHeight;
    w->changeFlags |= WIN_CH_REDRAW;
}

// Serves both combo boxes. Assigning the new list may move the string's characters, so the field's
// text pointer is set again afterwards. Casting const away is permitted because the fields lie in
// the non-const g_dialog.form.
void OfferChoices(const FormField* f) {
    const BreakDialogState& s = g_dialog.state;
    const bool hll = f->variable == &s.address ? s.addressHll : s.accessHll;
    static char buffer[COM_RECALL_ENTRIES * 257 * 2 + 1];
    buffer[0] = 0;
    if (hll) COM_ListHllRecall(buffer);
    else DATA_AddressChoiceText("\1", buffer, sizeof buffer);
    std::string& choices = f->variable == &s.address ? g_dialog.addressChoices : g_dialog.accessChoices;
    choices = buffer;
    // The list record shows the field's own text.
    const_cast<FormField*>(f)->text = choices.c_str();
    if (g_dialog.window) g_dialog.window->changeFlags |= WIN_CH_REDRAW;
}

// Applies one edit to the state. Cases that leave by break share the redraw at the end, which also
// refreshes the fields whose enabling depends on the changed one.
void Change(const FormField* f, const std::string& typed) {
    BreakDialogState& s = g_dialog.state;
    switch (f->parameter) {
        case kText:
            // A combo box asks for its choices with byte 1: the address histories (the HLL one for
            // an HLL expression); the text stays.
            if (!typed.empty() && typed[0] == '\1') {
                OfferChoices(f);
                return;
            }
            *static_cast<std::string*>(f->variable) = typed;
            break;
        case kFlag: {
            auto* flag = static_cast<std::uint8_t*>(f->variable);
            *flag = *flag ? 0 : 1;
            break;
        }
        case kAddressHll:
            s.addressHll = s.addressHll ? 0 : 1;
            // An empty address follows the flag: HLL names data, a plain address code.
            if (s.address.empty()) {
                if (s.addressHll && s.type == BP_PROGRAM) s.type = BP_READ | BP_WRITE;
                if (!s.addressHll && !(s.type & BP_PROGRAM)) s.type = BP_PROGRAM;
            }
            break;
        case kType: s.type = f->value; break;
        case kImplementation:
            // Any text but these three names, "auto" included, gives 0.
            s.implementation = typed == "SOFT" ? 1 : typed == "HARD" ? 2 : typed == "Onchip" ? 3 : 0;
            break;
        case kAction: s.action = ActionOf(typed); break;
        case kDataWidth: s.dataWidth = WidthOf(typed); break;
        case kCount: {
            // "0x10" is read as hexadecimal 16. Decimal reading stops at the first non-digit, so
            // the "12." that CountText shows reads back as 12, and a text without digits gives 0.
            const char* text = typed.c_str();
            const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            s.count = static_cast<std::uint32_t>(std::strtoul(hex ? text + 2 : text, nullptr, hex ? 16 : 10));
            s.countRadix = hex ? 16 : 10;
            break;
        }
        case kTask: s.task = typed.substr(0, kTaskTextMax); break;
        case kAdvanced:
            s.advanced = s.advanced ? 0 : 1;
            Resize();
            break;
        case kSymbols:
            // The browser hands the chosen name to the field the button stands beside.
            g_dialog.browsing = static_cast<std::string*>(f->variable);
            // Only a text with a wildcard is handed over as a pattern. The callback captures
            // nothing and finds its target through g_dialog.browsing, which points into the global
            // state and so remains valid after the window closes.
            SYM_BrowseForName(g_dialog.browsing->find_first_of("*?") != std::string::npos ? g_dialog.browsing->c_str() : "",
                              [](const char* name) {
                                  if (!g_dialog.browsing) return;
                                  *g_dialog.browsing = name;
                                  if (g_dialog.window) g_dialog.window->changeFlags |= WIN_CH_REDRAW;
                              });
            return;
        case kOk: EMU_BreakDialogCommand(BREAK_DIALOG_OK); return;
        case kSet: EMU_BreakDialogCommand(BREAK_DIALOG_SET); return;
        case kDelete: EMU_BreakDialogCommand(BREAK_DIALOG_DELETE); return;
        case kCancel:
            if (g_dialog.window) WIN_DestroyWindow(g_dialog.window);
            return;
        default: break;
    }
    if (g_dialog.window) g_dialog.window->changeFlags |= WIN_CH_REDRAW;
}

// Has three uses. Without a buffer it returns 2 for a disabled field, 1 for a set radio button or
// check box, and 0 otherwise. With a buffer, *state equal to 1 delivers an edit, and any other
// value asks for the text to show. The state pointer must be valid whenever a buffer is passed.
int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    const BreakDialogState& s = g_dialog.state;
    if (!buffer) {
        if (!Enabled(f)) return 2;
        // The radio buttons of both groups share one type, and only an equal value counts as set:
        // 0x18 marks ReadWrite but neither Read nor Write.
        if (f->parameter == kType) return s.type == f->value ? 1 : 0;
        if (f->parameter == kFlag || f->parameter == kAddressHll || f->parameter == kAdvanced)
            return *static_cast<const std::uint8_t*>(f->variable) ? 1 : 0;
        return 0;
    }
    if (*state != 1) {
        *state = 0;   // editable: the plain state greys a GUI control
        return Copy(buffer, Shown(f));
    }
    // Asking again here makes an edit of a disabled field change nothing.
    if (Enabled(f)) Change(f, buffer);
    return 0;
}

FormField Item(int column, int line, int right, std::intptr_t kind, Role role, std::uint32_t value, const char* text,
               void* variable = nullptr) {
    // A negative right edge stores -1 for both right and bottom, which leaves the field without an
    // explicit size. Otherwise it covers one line from column to right.
    const bool sized = right >= 0;
    return FormField{2, static_cast<std::int16_t>(sized ? right : -1), static_cast<std::int16_t>(sized ? line : -1),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), kind, Field, role, value,
                     text, nullptr, variable, nullptr};
}
FormField Frame(int column, int line, int right, int bottom, const char* title) {
    return FormField{2, static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), 4, nullptr, 0, 0, title,
                     nullptr, nullptr, nullptr};
}
// A line of static text that heads the fields below it (an empty one keeps the column's rhythm).
FormField Heading(int column, int line, int right, const char* text) {
    return FormField{2, static_cast<std::int16_t>(right), static_cast<std::int16_t>(line),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), 0, nullptr, 0, 0, text,
                     nullptr, nullptr, nullptr};
}

constexpr std::intptr_t kEditKind = 16, kCheckKind = 12, kRadioKind = 13, kButtonKind = 14, kPullDownKind = 20,
                         kChoiceComboKind = 38;

// Takes pointers to state members and to the characters of the list strings, so BuildActionList
// and BuildTaskList have to run first.
void BuildForm() {
    BreakDialogState& s = g_dialog.state;
    FormField* form = g_dialog.form;
    int n = 0;
    auto text = [&](int column, int line, int right, std::string* variable) {
        form[n++] = Item(column, line, right, kEditKind, kText, 4096, "", variable);
    };
    auto check = [&](int column, int line, const char* label, std::uint8_t* flag, Role role = kFlag) {
        form[n++] = Item(column, line, -1, kCheckKind, role, 1, label, flag);
    };
    auto radio = [&](int column, int line, const char* label, std::uint32_t type) {
        form[n++] = Item(column, line, -1, kRadioKind, kType, type, label);
    };
    auto button = [&](int column, const char* label, Role role) {
        form[n++] = Item(column, 10, -1, kButtonKind, role, 0, label);
    };
    form[n++] = Frame(0, 0, 50, 2, "address / expression");
    form[n++] = Item(1, 1, 40, kChoiceComboKind, kText, 4096, g_dialog.addressChoices.c_str(), &s.address);
    form[n++] = Item(41, 1, -1, kButtonKind, kSymbols, 0, "[:symbols]", &s.address);
    check(45, 1, "HLL", &s.addressHll, kAddressHll);
    form[n++] = Frame(0, 3, 11, 9, "type");
    radio(1, 4, "Program", BP_PROGRAM);
    radio(1, 5, "ReadWrite", BP_READ | BP_WRITE);
    radio(1, 6, "Read", BP_READ);
    radio(1, 7, "Write", BP_WRITE);
    radio(1, 8, "any", 0);
    form[n++] = Frame(13, 3, 37, 9, "options");
    check(14, 4, "EXclude", &s.exclude);
    check(14, 5, "NOMARK", &s.nomark);
    check(27, 4, "Temporary", &s.temporary);
    check(27, 5, "DISable", &s.disable);
    check(27, 6, "DISableHIT", &s.disableHit);
    form[n++] = Heading(13, 7, 37, "DATA");
    text(14, 8, 28, &s.data);
    form[n++] = Item(29, 8, 37, kPullDownKind, kDataWidth, 64, " ,Byte,Word,Long,Quad,TByte,TWord");
    form[n++] = Frame(39, 3, 50, 9, "implementation");
    form[n++] = Item(40, 4, 50, kPullDownKind, kImplementation, 64, "auto,SOFT,HARD,Onchip");
    form[n++] = Heading(39, 5, 50, "action");
    form[n++] = Item(40, 6, 50, kPullDownKind, kAction, 256, g_dialog.actionList.c_str());
    form[n++] = Heading(39, 7, 50, "");
    check(40, 8, "[:advdown]advanced,[:advup]advanced", &s.advanced, kAdvanced);
    button(1, "Ok", kOk);
    button(14, "Set", kSet);
    button(27, "Delete", kDelete);
    button(40, "Cancel", kCancel);
    form[n++] = Frame(0, 11, 11, 21, "");
    const char* const kAccessNames[] = {"MemoryReadWrite", "MemoryRead", "MemoryWrite",
                                        "RegisterReadWrite", "RegisterRead", "RegisterWrite"};
    // Runs parallel to kAccessNames. Change stores the value as the type; 0x3000 and 0xC00 join
    // the read and write bits of memory and registers.
    const std::uint32_t kAccessValues[] = {0x3000, 0x1000, 0x2000, 0xC00, 0x400, 0x800};
    for (int i = 0; i < 6; ++i) radio(1, 12 + i, kAccessNames[i], kAccessValues[i]);
    form[n++] = Frame(13, 11, 50, 13, "memory / register / var");
    form[n++] = Item(14, 12, 40, kChoiceComboKind, kText, 4096, g_dialog.accessChoices.c_str(), &s.access);
    form[n++] = Item(41, 12, -1, kButtonKind, kSymbols, 0, "[:symbols]", &s.access);
    check(45, 12, "HLL", &s.accessHll);
    form[n++] = Frame(13, 14, 37, 16, "TASK");
    form[n++] = Item(14, 15, 37, kPullDownKind, kTask, kTaskTextMax + 1, g_dialog.taskList.c_str());
    form[n++] = Frame(39, 14, 50, 16, "COUNT");
    form[n++] = Item(40, 15, 50, kEditKind, kCount, 32, "");
    form[n++] = Frame(13, 17, 50, 21, "CONDition");
    text(14, 18, 42, &s.condition);
    check(43, 18, "HLL", &s.vcond);
    form[n++] = Heading(13, 19, 50, "CMD");
    text(14, 20, 42, &s.command);
    check(43, 20, "RESUME", &s.resume);
    // The empty field marks the end of the form; n is 50 here.
    form[n] = FormField{};
}

// The window may already be gone while g_dialog.window still holds its address, for instance after
// Cancel. The pointer is therefore only compared with the listed windows, and used only when it is
// among them.
void CloseWindow() {
    WindowRecord* w = g_dialog.window;
    bool listed = false;
    for (int i = 0; i < WIN_WindowCount(); ++i) listed = listed || WIN_WindowAt(i) == w;
    if (w && listed) WIN_DestroyWindow(w);
    g_dialog.window = nullptr;
}

}  // namespace

int EMU_FormatTypeLetters(char* buffer, std::uint32_t type) {
    int n = 0;
    // 0x18 has bits 3 and 4 set and gives " /R /W" with length 6. Ten bits at three characters
    // each and the closing zero need a buffer of 31 bytes.
    for (int bit = 0; bit < 10; ++bit) {
        if (!(type & (1u << bit))) continue;
        buffer[n++] = ' ';
        buffer[n++] = '/';
        buffer[n++] = kTypeLetters[bit];
    }
    buffer[n] = 0;
    return n;
}

// For the address main, type 0x1 and disable set, Set gives "Break.Set main /P /DISable".
// Temporary changes the verb to "Break", and an HLL address gives "Var.Break.Set (main); /P
// /DISable".
std::string EMU_BreakDialogText(const BreakDialogState& s, int button, std::uint32_t caps) {
    if (s.address.empty()) return "";
    std::string text = s.addressHll ? "Var." : "";
    text += button == BREAK_DIALOG_DELETE ? "Break.Delete " : s.temporary ? "Break " : "Break.Set ";
    text += s.addressHll ? "(" + s.address + ");" : s.address;
    // An access type takes the place of the type letters. A marker is joined by type letters only
    // when the CPU can combine the two.
    if (s.type & kAccessTypes) {
        text += AccessPart(s);
    } else if (s.type && (!IsMarker(s.action) || (caps & kMarkersCombine))) {
        char letters[32];
        text += std::string(letters, static_cast<std::size_t>(EMU_FormatTypeLetters(letters, s.type)));
    }
    // Deleting is by address and type alone, so no options follow.
    if (button == BREAK_DIALOG_DELETE) return text;
    // Markers go by letter, so 102 gives /C. Other actions go by their table name.
    if (IsMarker(s.action)) text += std::string(" /") + static_cast<char>('A' + s.action - BREAK_ACTION_MARKER);
    else if (s.action) text += std::string(" /") + ActionByValue(s.action)->name;
    if (s.implementation) text += std::string(" /") + kImplementations[s.implementation & 3];
    if (s.disable) text += " /DISable";
    if (s.disableHit) text += " /DISableHIT";
    if (s.exclude) text += " /EXclude";
    if (s.nomark) text += " /NOMARK";
    if (!s.data.empty()) {
        const char* width = s.dataWidth <= 8 ? kWidthNames[s.dataWidth] : "";
        text += std::string(" /DATA") + (*width ? std::string(".") + width + " " : " ") + s.data;
        if (s.addressHll) text += ";";
    }
    // Count, task, condition and command stay in the state when the advanced view is closed, but
    // they are not sent.
    if (!s.advanced) return text;
    if (s.count > 1) text += " /COUNT " + CountText(s);
    if (!s.task.empty()) text += " /TASK " + s.task;
    if (!s.condition.empty()) text += s.vcond ? " /VCOND (" + s.condition + ")" : " /COND " + s.condition;
    if (!s.command.empty()) {
        text += CommandOptions(s.command);
        if (s.resume) text += " /RESUME";
    }
    return text;
}

BreakDialogState& EMU_BreakDialogState() { return g_dialog.state; }

WindowRecord* EMU_OpenBreakDialog(int hll, const char* addressText, const AddressValue* address, std::uint32_t type,
                                  std::uint32_t, BreakpointRecord* record) {
    // Without a record from the caller, a breakpoint that already starts at the address is opened
    // for changing.
    if (!record && address && addressText && *addressText) record = RecordStartingAt(*address);
    BreakDialogState& s = g_dialog.state;
    s = BreakDialogState{};
    s.addressHll = static_cast<std::uint8_t>(hll ? 1 : 0);
    const std::uint32_t direct = type & kDirectTypes;
    const bool dataClass = address && (address->access & 0x30000000u) == 0x20000000u;
    // Exactly Program, Read or Write is taken over. For anything else, 0x18 included, an HLL
    // request or a data class in the address gives ReadWrite and the rest Program. FillFromRecord
    // replaces this choice when there is a record.
    s.type = direct == BP_PROGRAM || direct == BP_READ || direct == BP_WRITE ? direct
             : (hll || dataClass)                                             ? BP_READ | BP_WRITE
                                                                              : BP_PROGRAM;
    g_dialog.current = record;
    if (record) {
        FillFromRecord(s, *record);
    } else if (addressText) {
        s.address = addressText;
    }
    const std::uint32_t caps = EMU_BreakCapabilities();
    BuildActionList(caps);
    BuildTaskList();
    // One dialog for new breakpoints; a change gets a window of its own.
    if (!record) {
        // Going downwards keeps a window that leaves the list from shifting the ones still to be
        // visited.
        for (int i = WIN_WindowCount() - 1; i >= 0; --i)
            if (WindowRecord* o = WIN_WindowAt(i); o && o->windowId == kDialogId) WIN_DestroyWindow(o);
    }
    BuildForm();
    WindowRecord* w = WIN_CreateWindow(WIN_CF_FORM, 0, 0, 0, 0, 0);
    if (!w) return nullptr;
    w->windowId = kDialogId;
    w->form = g_dialog.form;
    WIN_InstallFormProcedures(w);
    w->title = record ? "Change Breakpoint" : "Break.Set";
    w->changeFlags |= WIN_CH_TITLE;
    g_dialog.window = w;
    // Resize works on g_dialog.window, so the pointer has to be set before this call.
    Resize();
    WIN_ShowNewWindow();
    return w;
}

int EMU_BreakDialogCommand(int button) {
    BreakDialogState& s = g_dialog.state;
    // With no address there is nothing to run, which counts as success; only Ok also closes the
    // window.
    if (s.address.empty()) {
        if (button == BREAK_DIALOG_OK) CloseWindow();
        return 1;
    }
    // Done before the command runs, so an address that is then refused can still be picked from
    // the history.
    Remember(s);
    // Changing a breakpoint replaces it: the old record goes first and comes back when the new
    // command is refused, so a typing error never loses the breakpoint.
    std::optional<BreakpointRecord> replaced;
    // Set replaces nothing: it leaves the old record alone and runs the command next to it. Ok and
    // Delete take the old record out first.
    if (s.editing && button != BREAK_DIALOG_SET && g_dialog.current) {
        if (BreakpointRecord* r = EMU_LocateBreakpoint(g_dialog.current)) {
            // The copy must come before the delete, because r is not to be used afterwards.
            replaced = *r;
            EMU_DeleteOneBreakpoint(r);
        }
        g_dialog.current = nullptr;
        // When changing a breakpoint, Delete ends here and runs no command line.
        if (button == BREAK_DIALOG_DELETE) return 1;
    }
    if (g_dialog.window) WIN_SetCurrentWindow(g_dialog.window);
    const int ok = WIN_RunWindowCommand(EMU_BreakDialogText(s, button, EMU_BreakCapabilities()).c_str());
    if (!ok && replaced) EMU_RestoreBreakpoint(*replaced);
    // A refused command leaves the window open with its entries, ready for correction.
    if (ok && button == BREAK_DIALOG_OK) CloseWindow();
    return ok ? 1 : 0;
}

// Only forgets the window and does not destroy it.
void EMU_ResetBreakDialogForTests() {
    g_dialog.state = BreakDialogState{};
    g_dialog.current = nullptr;
    g_dialog.window = nullptr;
}
