// Var.Frame and Var.Local. A frame window unwinds a copy of the current register block one frame
// at a time and prints, per frame, the function with its parameters as passed, optionally its
// locals and the calling source line; each variable is located in its own frame's registers.
#include "hll/hll_framewin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "debug/regcmds.h"
#include "hll/hll_entries.h"
#include "hll/hll_format.h"
#include "hll/hll_frame.h"
#include "hll/hll_print.h"
#include "hll/hll_value.h"
#include "link/emu_state.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"
#include "win/form.h"
#include "win/numprint.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kFrameClass = 62;
constexpr int kLocalClass = 63;
constexpr int kLevelColumns = 5;  // "-", three digits and the level's colour cell
constexpr std::uint32_t kWindowFlags = 0x80009;
constexpr std::uint32_t kBaseAttribute = 0x4000;
constexpr std::uint32_t kNameAttribute = 0x1C00;
constexpr std::uint32_t kFailAttribute = 0x7800;
constexpr std::uint32_t kEndAttribute = 0x7E00;
constexpr std::uint32_t kMarkAttribute = 0xC400;
constexpr std::uint32_t kDeepLevelCell = 0xC410;
// The level cells of the first five frames; deeper frames share one.
constexpr std::uint32_t kLevelCells[5] = {0xA420, 0xB420, 0x9420, 0xD420, 0xE420};
constexpr int kMaxLevels = 1000;

// Unwinding statuses that end the list with their own text.
constexpr int kBusError = 16;
constexpr int kDtackError = 17;
constexpr int kNoData = 22;
constexpr int kNotAvailable = 37;

struct FrameWindow {
    VarFormat format;
    SymbolItem* lastFunction = nullptr;
    std::uint8_t options = HLL_FRAME_ARGS;
    bool local = false;
};
std::map<WindowRecord*, FrameWindow> g_frames;

std::uint32_t FullPC(const SymRegisterBlock& b) { return b.r[SYM_REG_PP]; }

bool InRange(const SymbolLocal* v, std::uint32_t pc) { return v->liveStart <= pc && pc <= v->liveEnd; }

bool SameName(const SymbolItem* a, const SymbolItem* b) {
    return a->nameLength == b->nameLength && std::equal(a->name, a->name + a->nameLength, b->name);
}

// The end of a function's items: a block outside its code is the next function's scope.
const SymbolItem* g_function = nullptr;
bool EndsFunction(const SymbolItem* i) {
    return !i || (i->kind == SYM_KIND_BLOCK && (i->start < g_function->start || i->start > g_function->end));
}

// One variable with several locations is a run of items of one name with live ranges; the instance
// whose range holds the PC is used, a later one preferred when it starts later or ends earlier, and
// an empty range always given up. `item` moves to the run's last item.
SymbolLocal* ChooseInstance(SymbolItem*& item, std::uint32_t pc) {
    auto* chosen = static_cast<SymbolLocal*>(item);
    const bool ranged = item->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME);
    while (ranged && !EndsFunction(item->next) && item->next->kind == SYM_KIND_VARIABLE && SameName(item->next, item)) {
        item = item->next;
        auto* v = static_cast<SymbolLocal*>(item);
        if (!InRange(v, pc)) continue;
        const bool empty = chosen->liveStart > chosen->liveEnd;
        if (empty || !InRange(chosen, pc) || v->liveStart > chosen->liveStart || v->liveEnd < chosen->liveEnd) chosen = v;
    }
    return chosen;
}

// Whether the variable can be shown in the frame: alive at its PC and its register kept there.
bool Shown(const SymbolLocal* v, const SymRegisterBlock& b) {
    const std::uint8_t cls = v->itemClass;
    if (!(cls & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME)) || (cls & SYM_CLASS_STATIC)) return true;
    if (!InRange(v, FullPC(b))) return false;
    // A frame-relative variable's base is restored by the unwinding; a register one lives only
    // where no callee has taken its register.
    return !(cls & SYM_CLASS_REGISTER) || SYM_RegisterValidInFrame(&b, static_cast<int>(v->start)) != 0;
}

// "name=value" of the variable in the frame's registers; "?" when it cannot be shown.
void PrintVariable(SymbolLocal* v, const SymRegisterBlock& b) {
    WIN_PutChars(v->name, v->nameLength);
    if (!Shown(v, b)) {
        WIN_SetAttribute(kEndAttribute);
        WIN_PutString("=?");
        WIN_SetAttribute(kBaseAttribute);
        return;
    }
    WIN_PutChar('=');
    HLL_SetFrameRegisters(&b);
    const int r = HLL_RunExpression(v->name, v->nameLength, 0, [&] { HLL_PrintFormattedValue(HLL_SymbolValue(v)); });
    HLL_SetFrameRegisters(nullptr);
    WIN_SetAttribute(kBaseAttribute);
    if (r != 1) WIN_PutChar('?');
}

// The first line of a redraw is line 0, each later one the line after the last printed.
bool g_firstLine = true;
void NextLine() {
    WIN_SetPosition(0, g_firstLine ? 0 : WIN_Output().line + 1);
    g_firstLine = false;
}

// The function line of a frame: its name, its parameters in parentheses and, with Locals, its
// other variables one a line (those not alive or not kept left out).
void PrintFrameVariables(FunctionRecord* f, const SymRegisterBlock& b, std::uint8_t options) {
    WIN_SetAttribute(kNameAttribute);
    SYM_PrintSymbolName(f->name, f->nameLength);
    WIN_SetAttribute(kBaseAttribute);
    WIN_PutChar('(');
    g_function = f;
    SymbolItem* i = f->scope ? f->scope->next : nullptr;
    const std::uint32_t pc = FullPC(b);
    if (options & (HLL_FRAME_ARGS | HLL_FRAME_LOCALS)) {
        const bool multiLine = HLL_CurrentFormat().sw[VF_OPEN] > 0;
        const int indent = WIN_Output().column;
        bool first = true;
        for (; !EndsFunction(i); i = i->next) {
            if (i->kind == SYM_KIND_BLOCK) continue;
            if (i->kind != SYM_KIND_VARIABLE || !(i->itemClass & SYM_CLASS_PARAMETER)) break;
            SymbolLocal* v = ChooseInstance(i, pc);
            if (!first) {
                WIN_PutChar(',');
                if (multiLine) WIN_SetPosition(indent, WIN_Output().line + 1);
                else WIN_PutChar(' ');
            }
            first = false;
            PrintVariable(v, b);
        }
    }
    WIN_PutChar(')');
    if (!(options & HLL_FRAME_LOCALS)) return;
    for (; !EndsFunction(i); i = i->next) {
        if (i->kind != SYM_KIND_VARIABLE) continue;
        SymbolLocal* v = ChooseInstance(i, pc);
        if (!Shown(v, b)) continue;
        NextLine();
        WIN_PutString("  ");
        PrintVariable(v, b);
    }
}

// The level column of the lines from `first` to the current one.
void MarkLevel(int first, int level) {
    const int last = WIN_Output().line;
    WIN_SelectOutputArea(2);
    for (int line = first; line <= last; ++line) {
        WIN_SetPosition(0, line);
        WIN_SetAttribute(kBaseAttribute);
        WIN_PutChar('-');
        WIN_PrintDec3(static_cast<std::uint32_t>(level));
        WIN_PutCell(level < 5 ? kLevelCells[level] : kDeepLevelCell);
    }
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, last);
}

// The calling source line of a frame; false when the source cannot be positioned.
bool PrintCallerLine(std::uint32_t pc) {
    int count = 0;
    const LineRecord* l = SYM_FindLine(pc - 1, &count, 1);
    if (!l) return true;
    LineRecord* record = nullptr;
    int line = SYM_SourceSeekLine(l->start, nullptr, &record, 0, 0);
    if (line <= 0 || !record) return false;
    NextLine();
    WIN_SetAttribute(kNameAttribute);
    for (int guard = 0; line > 0 && guard < 64; ++guard) {
        NextLine();
        line = SYM_SourceReadLine(0, nullptr);
    }
    WIN_SetAttribute(kBaseAttribute);
    return true;
}

void EndOfFrame(std::uint32_t attribute) {
    NextLine();
    WIN_SetAttribute(attribute);
    WIN_PutString("end of frame");
    const int line = WIN_Output().line;
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(kMarkAttribute);
    WIN_PutString("----");
    WIN_SelectOutputArea(3);
}

void Fail(std::uint32_t attribute, const char* text) {
    NextLine();
    WIN_SetAttribute(attribute);
    WIN_PutString(text);
}

void ShowFrames(FrameWindow& fw, const SymRegisterBlock& current) {
    SymRegisterBlock b = current;
    b.validMask = 0xFFFFFFFFu;
    const int bottom = WIN_Output().clipBottom;
    // With the register view moved up the chain its frame keeps its number.
    const int top = EMU_RegisterFrameLevel() > 0 ? EMU_RegisterFrameLevel() : 0;
    for (int level = top; level < top + kMaxLevels && WIN_Output().line < bottom; ++level) {
        if (SYM_Hooks().autoLoadEntriesExist()) SYM_Hooks().autoLoadForAddress(FullPC(b));
        SymbolItem* f = SYM_FindFrameFunction(FullPC(b));
        if (!f) return EndOfFrame(kBaseAttribute);
        NextLine();
        const int first = WIN_Output().line;
        if (f->kind == SYM_KIND_FUNCTION) {
            PrintFrameVariables(static_cast<FunctionRecord*>(f), b, fw.options);
        } else {
            SYM_PrintSymbolName(f->name, f->nameLength);
            WIN_PutString("(asm)");
        }
        if (level && (fw.options & HLL_FRAME_CALLER) && !PrintCallerLine(FullPC(b))) {
            MarkLevel(first, level);
            return EndOfFrame(kFailAttribute);
        }
        MarkLevel(first, level);
        const int r = SYM_UnwindStep(f, &b);
        if (r == 1) {
            if (FullPC(b) == 0) return EndOfFrame(kEndAttribute);
            continue;
        }
        if (r == kBusError) return Fail(kFailAttribute, "BUSERR");
        if (r == kDtackError) return Fail(kFailAttribute, "DTACKERR");
        if (r == kNotAvailable) return Fail(kFailAttribute, "data not available");
        if (r == kNoData) return;
        EMU_SetError(r);
        NextLine();
        EMU_PrintErrorText();
        return;
    }
}

// Var.Local: the current function and, while it is nested in another one, the enclosing ones.
void ShowLocals(const SymRegisterBlock& current) {
    SymRegisterBlock b = current;
    b.validMask = 0xFFFFFFFFu;
    FunctionRecord* f = SYM_FindFunction(FullPC(b));
    const int bottom = WIN_Output().clipBottom;
    while (f && WIN_Output().line < bottom) {
        NextLine();
        PrintFrameVariables(f, b, HLL_FRAME_ARGS | HLL_FRAME_LOCALS);
        if (!f->parent || f->parent->kind != SYM_KIND_FUNCTION) return;
        const int r = SYM_UnwindStep(f, &b);
        if (r != 1) {
            EMU_SetError(r);
            NextLine();
            EMU_PrintErrorText();
            return;
        }
        if (SYM_Settings().frameRegister == 0 || FullPC(b) == 0) return Fail(kFailAttribute, "no frame");
        f = static_cast<FunctionRecord*>(f->parent);
    }
}

int Redraw(WindowRecord* w) {
    auto it = g_frames.find(w);
    if (it == g_frames.end()) return 0;
    FrameWindow& fw = it->second;
    WIN_SelectOutputArea(2);
    WIN_SetAttribute(kBaseAttribute);
    WIN_ClearArea();
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kBaseAttribute);
    WIN_ClearArea();
    // From the top: the frames are printed only while the output has rows left, and the last draw
    // left it at the bottom when no other window drew in between.
    WIN_SetPosition(0, 0);
    const SymRegisterBlock* current = SYM_TargetAccess().currentRegisters();
    if (!current || !current->valid) {
        EMU_SetError(current && current->lastStatus ? current->lastStatus : EMU_ERR_NOTDEF);
        WIN_SetPosition(0, 0);
        EMU_PrintErrorText();
        return -1;
    }
    SymbolItem* function = SYM_FindFrameFunction(FullPC(*current));
    if (function != fw.lastFunction) {
        HLL_FreeFormatArrays(&fw.format);
        fw.lastFunction = function;
    }
    HLL_ResetWidestColumn();
    HLL_SetColours(HLL_WindowColours());
    const VarFormat saved = HLL_SwitchesOf(HLL_CurrentFormat());
    HLL_CurrentFormat() = HLL_SwitchesOf(fw.format);
    // Values stand inline behind their names: these windows have no column for tree markers.
    HLL_CurrentFormat().sw[VF_TREE] = 0;
    HLL_SetOwningFormat(&fw.format);
    g_firstLine = true;
    const HllQuietTargetErrors quiet;
    const bool ok = CBF_RunCatching([&] { fw.local ? ShowLocals(*current) : ShowFrames(fw, *current); });
    HLL_SetOwningFormat(&HLL_DefaultFormat());
    HLL_CurrentFormat() = saved;
    if (!ok) {
        WIN_SetPosition(0, WIN_Output().line + 1);
        EMU_PrintErrorText();
    }
    w->contentHeight = std::max(WIN_Output().line + 1, w->geometry.height - w->geometry.headerLines);
    w->contentWidth = std::max(HLL_WidestColumn(), w->geometry.width - w->geometry.fixedColumns);
    return 1;
}

int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Destroyed(WindowRecord* w) {
    auto it = g_frames.find(w);
    if (it == g_frames.end()) return;
    HLL_FreeFormatArrays(&it->second.format);
    g_frames.erase(it);
}

// The form bar's check boxes: Args off takes Locals with it, Locals on brings Args; Caller alone.
enum Role : std::int32_t { kUp = 1, kDown, kArgs, kLocals, kCaller };

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    auto it = g_frames.find(WIN_CurrentWindow());
    if (it == g_frames.end()) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    std::uint8_t& o = it->second.options;
    const std::uint8_t bit = f->parameter == kArgs ? HLL_FRAME_ARGS : f->parameter == kLocals ? HLL_FRAME_LOCALS
                             : f->parameter == kCaller ? HLL_FRAME_CALLER : 0;
    if (!buffer) return (o & bit) ? 1 : 0;
    if (*state != 1) {
        *state = 3;
        std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", static_cast<const char*>(f->text));
        return static_cast<int>(std::strlen(buffer));
    }
    if (!bit) return 1;  // Up and Down run their commands
    o ^= bit;
    if (bit == HLL_FRAME_ARGS && !(o & HLL_FRAME_ARGS)) o &= static_cast<std::uint8_t>(~HLL_FRAME_LOCALS);
    if (bit == HLL_FRAME_LOCALS && (o & HLL_FRAME_LOCALS)) o |= HLL_FRAME_ARGS;
    WIN_CurrentWindow()->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

constexpr FormField Item(int column, std::intptr_t kind, Role role, const char* text, const char* command) {
    return FormField{1, -1, -1, static_cast<std::int16_t>(column), 0, kind, Field, role, 0, text, command, nullptr, nullptr};
}

const FormField kHeaderForm[] = {
    Item(0, 14, kUp, "[:BACKTREE]Up", "r.up"),
    Item(6, 14, kDown, "[:DOWNTREE]Down", "r.down"),
    Item(14, 12, kArgs, "Args", nullptr),
    Item(21, 12, kLocals, "Locals", nullptr),
    Item(30, 12, kCaller, "Caller", nullptr),
    FormField{},
};

int OptionValue(CommandValue v) { return static_cast<int>(v); }
constexpr std::uint32_t K = CMD_KEYWORD;
// Values: the option bits kept (low byte) and set (second byte).
const CommandEntry kFrameOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "NV", "NOVAR", "  NoVar  ", 0xFC, OptionValue, nullptr},
    {K, "A", "ARGS", "  Args   ", 0x1FC, OptionValue, nullptr},
    {K, "L", "LOCALS", " Locals  ", 0x3FC, OptionValue, nullptr},
    {K, "NC", "NOCALLER", "NoCaller ", 0xFB, OptionValue, nullptr},
    {K, "C", "CALLER", " Caller  ", 0x4FF, OptionValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int HLL_OpenFrameWindow(CommandValue kind) {
    const bool local = kind == 1;
    HLL_ResetFormat();
    HLL_ReadFormatArgs(0);
    std::uint8_t options = HLL_FRAME_ARGS;
    std::string optionText;
    while (!local && *CBF_Cursor() == '/') {
        const char* at = CBF_Cursor();
        CBF_SetCursor(at + 1);
        const std::uint32_t v = static_cast<std::uint32_t>(CBF_ReadTableKeyword(kFrameOptions));
        options = static_cast<std::uint8_t>((options & (v & 0xFF)) | (v >> 8));
        for (const CommandEntry* e = kFrameOptions + 1; e->flags; ++e)
            if (static_cast<std::uint32_t>(e->value) == v) optionText += std::string(" /") + e->alias;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(kWindowFlags, kLevelColumns, 0, 0, 0, 0);
    if (!w) return 0;
    FrameWindow fw;
    fw.format = HLL_SwitchesOf(HLL_CurrentFormat());
    fw.options = options;
    fw.local = local;
    w->title = std::string(CBF_PromptBuffer()) + (local ? "Var.Local" : "Var.Frame");
    std::string switches;
    HLL_AppendFormatSwitches(switches, &fw.format, "");
    if (!switches.empty()) w->title += " " + switches.substr(0, switches.size() - 1);
    w->title += optionText;
    w->kindNumber = local ? kLocalClass : kFrameClass;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->destroyNotify = Destroyed;
    g_frames[w] = fw;
    if (!local) WIN_AttachHeaderForm(w, kHeaderForm, 0);
    WIN_ShowNewWindow();
    return 1;
}

const FormField* HLL_FrameHeaderForm() { return kHeaderForm; }

std::uint8_t HLL_FrameOptions(WindowRecord* window) {
    auto it = g_frames.find(window);
    return it == g_frames.end() ? 0 : it->second.options;
}
