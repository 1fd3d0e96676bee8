// The Var group's one-shot commands: the evaluation with its result on the message line, Var.Call,
// Var.Assign, Var.SHADOW, Var.PRINT and Var.WRITE, Var.IF and Var.WHILE, and the SETUP entries
// of the display format, the pointer ranges and the call address.
#include "hll/hll_varcmds.h"

#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/address.h"
#include "debug/setup.h"
#include "expr/expr.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_framewin.h"
#include "hll/hll_parse.h"
#include "hll/hll_print.h"
#include "hll/hll_runcond.h"
#include "hll/hll_varbreak.h"
#include "hll/hll_vardialog.h"
#include "hll/hll_vardraw.h"
#include "hll/hll_varlog.h"
#include "hll/hll_varnew.h"
#include "hll/hll_value.h"
#include "hll/hll_varwin.h"
#include "script/vlq.h"
#include "script/vlq_io.h"
#include "win/area.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/winmgr.h"

namespace {

// Evaluates expressions given on the command line and sends their values to the message line, an
// area, a file or the script's control flow. A command resets the current format, reads its
// arguments, closes the line and acts in execute mode alone; printing goes through a CellLine,
// which diverts the output device into a buffer. The last selected expression and the facts
// learned about it are shared state, filled by HLL_ShowExpressionValue and read through the
// selection functions. The command tables near the middle tie keywords to handlers and to the
// number each handler receives.
constexpr int kLineCells = 4096;
// Must not exceed WIN_ML_CELLS, the size of the buffer ShowLine copies this many cells into.
constexpr int kMessageCells = 254;
constexpr int kMaxExpressions = 40;

// Outlives the commands because the message line is handed a draw function instead of the cells,
// so the cells must still be there when it draws.
struct VarCommandState {
    VarCallAddress call{};
    ScreenCell message[WIN_ML_CELLS] = {};
    int messageCount = 0;
};
VarCommandState g_var;

// Used inside the callbacks of HLL_RunExpression, after the evaluation has stored its result in
// the current context.
HllValue* Result() { return static_cast<HllValue*>(HLL_Current()->result); }

// Prints into a line of cells; the output device is restored afterwards.
class CellLine {
  public:
    // The device is saved before it is redirected, since the destructor puts back this copy.
    // Blanks fill the whole buffer first, so cells the printer skips still hold a character and a
    // colour. Copying is deleted because a second destructor would restore the device once more,
    // at the wrong time.
    explicit CellLine(const HllColourSet& colours) : saved_(WIN_Output()) {
        std::fill(std::begin(cells_), std::end(cells_), WIN_MakeCell(' ', colours.byFlags[0]));
        WIN_OutputToCells(cells_, kLineCells);
        HLL_SetColours(colours);
        HLL_BeginValueLine();
    }
    ~CellLine() { WIN_Output() = saved_; }
    CellLine(const CellLine&) = delete;
    CellLine& operator=(const CellLine&) = delete;
    // The column can lie outside the buffer, so it is clamped before it serves as a length: -1
    // gives 0 and 5000 gives 4096.
    int Count() const {
        const int c = WIN_Output().column;
        return c < 0 ? 0 : c > kLineCells ? kLineCells : c;
    }
    const ScreenCell* Cells() const { return cells_; }

  private:
    OutputDevice saved_;
    ScreenCell cells_[kLineCells];
};

void DrawMessageCells() { WIN_PutCells(g_var.message, g_var.messageCount); }

// The line on the message line (cut) and in area 0; into the selected area when one is chosen.
void ShowLine(const ScreenCell* cells, int count, bool toSelectedArea) {
    // Area 0 counts as no choice and takes the message line path. A line of 300 cells then puts
    // 254 on the message line and all 300 in area 0.
    const int area = toSelectedArea ? AREA_Selected() : 0;
    if (area > 0) {
        AREA_PutCells(area, cells, count);
        return;
    }
    g_var.messageCount = count < kMessageCells ? count : kMessageCells;
    std::memcpy(g_var.message, cells, static_cast<std::size_t>(g_var.messageCount) * sizeof(ScreenCell));
    WIN_SetMessageLineState(DrawMessageCells, WIN_ML_RESULT, "");
    AREA_PutCells(0, cells, count);
}

// Evaluates one argument under its format with the side-effect mode of the Open byte and runs
// `print` on the result; an HLL error is reported at the expression.
template <class P>
void EvaluateArgument(const VarArgument& a, int open, P&& print) {
    // The whole format is copied first and the two switches are set on the copy; the other way
    // round the copy would overwrite them.
    HLL_CurrentFormat() = a.format;
    HLL_CurrentFormat().sw[VF_OPEN] = static_cast<std::int8_t>(open);
    HLL_CurrentFormat().sw[VF_SPOTLIGHT] = 0;
    HLL_SetOwningFormat(&HLL_DefaultFormat());
    const int r = HLL_RunExpression(a.text.c_str(), a.text.size(), open, [&] {
        HLL_ParseAndEvaluateLvalue();
        print(Result());
    });
    // -1 means no memory and 0 an HLL error, in which case `print` may not have run. The position
    // a.at points into the command line, so the error is marked where the user typed the
    // expression.
    if (r == -1) CBF_RaiseError("!out of memory");
    if (r == 0) HLL_ReportErrorAt(a.at);
}

// Var (default), Var.Call, Var.Assign.
int CmdEvaluate(CommandValue mode) {
    // The reset comes before reading, because HLL_ReadVarArguments copies the current format into
    // the arguments it returns.
    HLL_ResetFormat();
    std::vector<VarArgument> args = HLL_ReadVarArguments(1);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || args.empty()) return 0;
    const VarArgument& a = args[0];
    // Var.Assign (2) evaluates for the effect alone and needs no line. Var.Call (1) and plain Var
    // (0) both print, but under different Open modes.
    if (mode == 2) {
        EvaluateArgument(a, VAR_OPEN_EFFECT, [](HllValue*) {});
        return 0;
    }
    CellLine line(HLL_MessageColours());
    EvaluateArgument(a, mode == 1 ? VAR_OPEN_CALL : VAR_OPEN_EFFECT, [&](HllValue* v) { HLL_PrintEntryLine(a.text.c_str(), v); });
    const int n = line.Count() < WIN_ML_CELLS ? line.Count() : WIN_ML_CELLS;
    ShowLine(line.Cells(), n, false);
    return 0;
}

// The facts describe this text, so whoever replaces it must also reset g_facts, as both
// HLL_SelectExpression and HLL_ShowExpressionValue do.
std::string g_selected;
HllSelectionFacts g_facts;
// The Modula-2, Pascal, PL/M, Ada and CHILL flags of a language.
constexpr std::uint32_t kPascalLikeFlags = 0xBC;

// Var.SHADOW: the expression is only checked.
int CmdShadow(CommandValue) {
    HLL_ResetFormat();
    std::vector<VarArgument> args = HLL_ReadVarArguments(1);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || args.empty()) return 0;
    const VarArgument& a = args[0];
    // Names resolve in the type-only pass, which neither reads nor writes the target.
    const int r = HLL_RunExpression(a.text.c_str(), a.text.size(), VAR_OPEN_SELECTION, [] {
        HLL_CheckSyntax();
        HLL_ParseAndEvaluateTypeOnly();
    });
    if (r == -1) CBF_RaiseError("!out of memory");
    if (r == 0) HLL_ReportErrorAt(a.at);
    return 0;
}

// Var.PRINT (0) and Var.WRITE (1): the values one behind the other on one line.
int CmdPrint(CommandValue write) {
    // The file number stands before the expressions on the line, so it is read first; Var.PRINT
    // has none and keeps -1.
    const int file = write ? VLQ_ReadFileNumber() : -1;
    HLL_ResetFormat();
    std::vector<VarArgument> args = HLL_ReadVarArguments(kMaxExpressions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Declared outside the block so that the text survives the line buffer, and the output device
    // is restored before the file is written.
    std::string text;
    {
        CellLine line(HLL_MessageColours());
        // One CellLine serves the whole list, so each value continues at the column where the last
        // one ended. An empty list is not turned away here, unlike in CmdEvaluate.
        for (const VarArgument& a : args) EvaluateArgument(a, VAR_OPEN_EFFECT, [](HllValue* v) { HLL_PrintFormattedValue(v); });
        if (!write) {
            ShowLine(line.Cells(), line.Count(), true);
            return 0;
        }
        char plain[kLineCells];
        HLL_CellsToText(line.Cells(), line.Count(), plain, kLineCells);
        text = plain;
    }
    VLQ_WriteFileNumber(file, text, true);
    return 0;
}

// Var.IF (0) and Var.WHILE (1) on the low 32 bits of the expression's value.
int CmdIfWhile(CommandValue loop) {
    HLL_ResetFormat();
    std::vector<VarArgument> args = HLL_ReadVarArguments(1);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || args.empty()) return 0;
    std::int64_t v = 0;
    EvaluateArgument(args[0], VAR_OPEN_EFFECT, [&](HllValue* r) { v = HLL_ValueObjectToInt64(r); });
    // The upper half is dropped: 0x100000000 counts as false, while -1 and 0x100000001 count as
    // true.
    const bool condition = static_cast<std::uint32_t>(v) != 0;
    if (loop) VLQ_ExecuteWhile(condition);
    else VLQ_ExecuteIf(condition);
    return 0;
}

// SETUP.Var: the switches become the default format; without any, the format dialog edits it.
int SetupVar(CommandValue) {
    HLL_ResetFormat();
    const int any = HLL_ReadFormatArgs(1);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Switches the user did not name keep what HLL_ResetFormat gave them, as the current format
    // replaces the default as a whole.
    if (any) HLL_SetDefaultFormat(HLL_CurrentFormat());
    else HLL_FormatDialog(nullptr, nullptr);
    return 0;
}

// SETUP.VarPtr: the ranges pointers may be followed into; without a range they stay.
int SetupVarPtr(CommandValue) {
    // Pairs of low and high bound: range number n lies at b[2 * n] and b[2 * n + 1].
    std::uint32_t b[2 * VAR_PTR_RANGES];
    int count = 0;
    bool tooMany = false;
    while (*CBF_Cursor()) {
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | CBF_ARG_EMPTY);
        if (!(type & (PAR_BIT_ADDRRANGE | PAR_BIT_RANGE))) break;
        const ExprValue& r = PAR_Result();
        const bool address = type & PAR_BIT_ADDRRANGE;
        const std::uint32_t bounds = address ? r.value.adrr.elnumber : r.value.r.elnumber;
        // Elements are taken two at a time and an unpaired last one is ignored: 5 elements give
        // the pairs 0-1 and 2-3. Writing i + 1 < bounds instead of i < bounds - 1 keeps a count of
        // 0 from wrapping.
        for (std::uint32_t i = 0; i + 1 < bounds; i += 2) {
            if (count == VAR_PTR_RANGES) {
                // Noted here and raised after the line is read, in execute mode alone. The break
                // leaves the inner loop, so the remaining arguments are still parsed but not
                // stored.
                tooMany = true;
                break;
            }
            b[2 * count] = static_cast<std::uint32_t>(address ? r.value.adrr.elemente[i].address : r.value.r.elemente[i]);
            b[2 * count + 1] = static_cast<std::uint32_t>(address ? r.value.adrr.elemente[i + 1].address : r.value.r.elemente[i + 1]);
            ++count;
        }
        CBF_SkipBlanks();
        // The comma is optional; blanks alone also separate two ranges.
        if (*CBF_Cursor() == ',') CBF_SetCursor(CBF_Cursor() + 1);
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (tooMany) CBF_RaiseError("##cbf_valtoolarge");
    if (count) HLL_SetPointerRanges(b, count);
    return 0;
}

// SETUP.VarCall: the address target function calls run at.
int SetupVarCall(CommandValue) {
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | CBF_ARG_EMPTY);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const ExprValue& r = PAR_Result();
    // An address brings its own access class, while a plain number starts with class 0;
    // EMU_ApplyProgramClass then works on either. With no argument the call address goes back to
    // its default, the state HLL_ResetVarCommands also sets.
    if (type & PAR_BIT_ADDRESS) {
        AddressValue a{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        EMU_ApplyProgramClass(&a);
        g_var.call = VarCallAddress{a.offset, a.access};
    } else if (type & PAR_BITS_INTCLASS) {
        AddressValue a{static_cast<std::uint32_t>(r.value.u), 0};
        EMU_ApplyProgramClass(&a);
        g_var.call = VarCallAddress{a.offset, a.access};
    } else {
        g_var.call = VarCallAddress{};
    }
    return 0;
}

constexpr std::uint32_t C = CMD_COMMAND;
constexpr std::uint32_t S = CMD_SUBCOMMAND;
// In these tables the number in a row is the value its handler receives, so one handler can serve
// several keywords. A row with flags 0 ends a table.
const CommandEntry kVarStep[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "T", "TILL", "  Till   ", 2, HLL_ArmVarTill, "emu:v.s.t"},
    {S, "C", "CHANGE", " Change  ", 1, HLL_ArmVarChange, "emu:v.s.c"},
    {S, "BT", "BACKTILL", "BackTill ", 3, HLL_ArmVarTill, "emu:v.s.bt"},
    {S, "BC", "BACKCHANG", "BackChang", 2, HLL_ArmVarChange, "emu:v.s.bc"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kVarGo[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "DIRECT", " direct  ", 2, HLL_CmdBreak, "emu:v.g."},
    {S, "T", "TILL", "  Till   ", 1, HLL_ArmVarTill, "emu:v.g.t"},
    {S, "C", "CHANGE", " Change  ", 0, HLL_ArmVarChange, "emu:v.g.c"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The numbers for HLL_CmdBreak are its kinds: 3 direct, 0 set, 1 delete, and 2 for the direct
// entry of kVarGo. HLL_ArmVarTill and HLL_ArmVarChange number their modes separately.
const CommandEntry kVarBreak[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "DIRECT", " direct  ", 3, HLL_CmdBreak, "emu:v.b."},
    {S, "S", "SET", "   Set   ", 0, HLL_CmdBreak, "emu:v.b.s"},
    {S, "D", "DELETE", " Delete  ", 1, HLL_CmdBreak, "emu:v.b.d"},
    {S, "P", "PASS", "  Pass   ", 0, HLL_ArmVarTill, "emu:v.b.p"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The value of a group row is its table, packed by CBF_TableValue, so it goes to the dispatcher as
// it is.
int Group(CommandValue table) { return CBF_DispatchGroup(table); }

// Not const, because HLL_SetVarDumpHandler fills in the handler of DUMP, which is null until then.
CommandEntry g_varCommands[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "SET", "   set   ", 0, CmdEvaluate, "emu:v."},
    {C, "F", "FRAME", "  Frame  ", 0, HLL_OpenFrameWindow, "emu:v.f"},
    {C, "L", "LOCAL", "  Local  ", 1, HLL_OpenFrameWindow, "emu:v.l"},
    {C, "V", "VIEW", "  View   ", HLL_VARWIN_VIEW, HLL_OpenVarWindow, "emu:v.v"},
    {C, "W", "WATCH", "  Watch  ", HLL_VARWIN_WATCH, HLL_OpenVarWindow, "emu:v.w"},
    {C, "AW", "ADDWATCH", "AddWatch ", 0, HLL_CmdWatchList, "emu:v.aw"},
    {C, "R", "REF", "   Ref   ", HLL_VARWIN_REF, HLL_OpenVarWindow, "emu:v.r"},
    {C, "TYPE", nullptr, "  TYPE   ", HLL_VARWIN_TYPE, HLL_OpenVarWindow, "emu:v.type"},
    {C, "INFO", nullptr, "  INFO   ", HLL_VARWIN_INFO, HLL_OpenVarWindow, "emu:v.info"},
    {C, "TAB", "TABLE", "  TABle  ", HLL_VARWIN_TABLE, HLL_OpenVarWindow, "emu:v.tab"},
    {C, "FTAB", "FIXEDTABLE", "FixedTABle", HLL_VARWIN_FTABLE, HLL_OpenVarWindow, "emu:v.ftab"},
    {C, "CHAIN", nullptr, "  CHAIN  ", HLL_VARWIN_CHAIN, HLL_OpenVarWindow, "emu:v.chain"},
    {C, "FCHAIN", "FIXEDCHAIN", "FixedCHAIN", HLL_VARWIN_FCHAIN, HLL_OpenVarWindow, "emu:v.fchain"},
    {C, "DW", "DELWATCH", "DelWatch ", 1, HLL_CmdWatchList, "emu:v.dw"},
    {CMD_GROUP, "S", "STEP", "  Step   ", CBF_TableValue(kVarStep), Group, "emu:v.s"},
    {CMD_GROUP, "G", "GO", "   Go    ", CBF_TableValue(kVarGo), Group, "emu:v.g"},
    {CMD_GROUP, "B", "BREAK", "  Break  ", CBF_TableValue(kVarBreak), Group, "emu:v.b"},
    {C, "C", "CALL", "  Call   ", 1, CmdEvaluate, "emu:v.c"},
    {C, "A", "ASSIGN", " Assign  ", 2, CmdEvaluate, "emu:v.a"},
    {C, "DRAW", nullptr, "  DRAW   ", 0, HLL_CmdDraw, "emu:v.draw"},
    {C, "DUMP", nullptr, "  DUMP   ", 1, nullptr, "emu:v.dump"},
    {C, "LOG", nullptr, "   LOG   ", 0, HLL_CmdLog, "emu:v.log"},
    {C, "PRINT", nullptr, "  PRINT  ", 0, CmdPrint, "emu:v.print"},
    {C, "WRITE", nullptr, "  WRITE  ", 1, CmdPrint, "emu:v.write"},
    {C, "IF", nullptr, "   IF    ", 0, CmdIfWhile, "emu:v.if"},
    {C, "WHILE", nullptr, "  WHILE  ", 1, CmdIfWhile, "emu:v.while"},
    {C, "NEW", nullptr, "   NEW   ", 0, HLL_CmdNew, "emu:v.new"},
    {C, "SHADOW", nullptr, nullptr, 0, CmdShadow, "emu:v.shadow"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// Reads up to `limit` pairs of format switches and expression, and may return none. Text and
// format are copied, since the next pass reads new switches into the current format; `at` still
// points into the command line and is valid only as long as that line.
std::vector<VarArgument> HLL_ReadVarArguments(int limit) {
    std::vector<VarArgument> out;
    while (static_cast<int>(out.size()) < limit) {
        // A slash starts the command's options, which are left for the caller, as HLL_CmdBreak
        // needs.
        if (!HLL_ReadFormatArgs(0) || *CBF_Cursor() == '/') break;
        const char* start = nullptr;
        const int n = HLL_ScanExprEnd(&start);
        if (n <= 0) break;
        out.push_back(VarArgument{std::string(start, static_cast<std::size_t>(n)), start, HLL_CurrentFormat()});
    }
    return out;
}

const CommandEntry* HLL_VarCommands() { return g_varCommands; }

namespace {

// What the evaluated selection is: its kind, the bounds and element of an array, extract or packed
// array, the target of a pointer, and where it lies in memory.
void TakeFacts(HllValue* v) {
    // Must run inside the HLL_RunExpression callback: HLL_GetLvalueRange below takes no value and
    // works on the evaluation in progress.
    const HllType* t = HLL_Resolve(v->type);
    if (!t) return;
    g_facts.resultKind = t->typeKind;
    if (t->typeKind == HK_ARRAY || t->typeKind == HK_PACKED || t->typeKind == HK_EXTRACT) {
        const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
        g_facts.lower = b->lower;
        // Widened to 64 bits before subtracting, as the bounds can span the full 32-bit range.
        // Bounds -2 to 5 give 5 + 2 + 1 = 8 elements.
        g_facts.count = static_cast<std::int64_t>(b->upper) - b->lower + 1;
        // An extract reports the selected part in place of the array's bounds: indexes 10 to 14 of
        // an array 0 to 99 give lower 10 and count 5. The element type still comes from the array
        // part of the bounds.
        if (t->typeKind == HK_EXTRACT) {
            const auto* x = static_cast<const HllExtractBounds*>(t->kindData);
            g_facts.lower = x->first;
            g_facts.count = static_cast<std::int64_t>(x->last) - x->first + 1;
        }
        if (const HllType* e = HLL_Resolve(b->element)) {
            g_facts.elementKind = e->typeKind;
            g_facts.elementSize = e->size;
        }
    } else if (t->typeKind == HK_POINTER) {
        if (const HllType* e = HLL_Resolve(static_cast<HllType*>(t->kindData))) {
            g_facts.elementKind = e->typeKind;
            g_facts.elementSize = e->size;
        }
    }
    AddressValue start{};
    // Size 0 means the value has no range in memory, and `memory` keeps its reset state. The end
    // is inclusive: 8 bytes at 0x2000 end at 0x2007.
    if (const std::uint32_t size = HLL_GetLvalueRange(&start)) {
        g_facts.memory = true;
        g_facts.start = start;
        g_facts.end = AddressValue{start.offset + size - 1, start.access};
    }
}

}  // namespace

// Makes `text` the selection and shows its value. The selection is stored before the evaluation,
// so it stays selected even when that fails; the facts then hold the format and whatever was
// gathered up to the error. Unlike EvaluateArgument it raises no error but clears the message line
// and returns -1.
int HLL_ShowExpressionValue(const std::string& text, const VarFormat& format) {
    g_selected = text;
    g_facts = HllSelectionFacts{};
    g_facts.format = HLL_SwitchesOf(format);
    g_facts.hasFormat = true;
    HLL_CurrentFormat() = HLL_SwitchesOf(format);
    HLL_CurrentFormat().sw[VF_OPEN] = static_cast<std::int8_t>(VAR_OPEN_SELECTION);
    HLL_CurrentFormat().sw[VF_SPOTLIGHT] = 0;
    HLL_SetOwningFormat(&HLL_DefaultFormat());
    CellLine line(HLL_MessageColours());
    const int r = HLL_RunExpression(text.c_str(), text.size(), VAR_OPEN_SELECTION, [&] {
        HLL_ParseAndEvaluateLvalue();
        TakeFacts(Result());
        HLL_PrintEntryLine(text.c_str(), Result());
    });
    if (r != 1) {
        WIN_ClearMessageLine();
        return -1;
    }
    ShowLine(line.Cells(), line.Count() < WIN_ML_CELLS ? line.Count() : WIN_ML_CELLS, false);
    return 0;
}

const std::string& HLL_SelectedExpression() { return g_selected; }
// Selects without evaluating, so the result facts stay at their defaults until
// HLL_ShowExpressionValue runs.
void HLL_SelectExpression(const std::string& text) {
    g_selected = text;
    g_facts = HllSelectionFacts{};
}
bool HLL_SelectionIsPointer() { return g_facts.resultKind == HK_POINTER; }
const HllSelectionFacts& HLL_SelectionFacts() { return g_facts; }
// Like HLL_SetSelectionKind, adds to the facts of the current selection; call it after selecting,
// since a new selection resets them.
void HLL_SetSelectionProgramAddress(std::uint32_t address) {
    g_facts.hasProgramAddress = true;
    g_facts.programAddress = address;
}
void HLL_SetSelectionKind(int kind) { g_facts.kind = kind; }

// Evaluates the selection anew, under a reset format and not the one kept in the facts, and leaves
// the message line alone. On false, `out` is unchanged.
bool HLL_SelectionValueText(std::string* out) {
    if (g_selected.empty()) return false;
    HLL_ResetFormat();
    HLL_CurrentFormat().sw[VF_OPEN] = static_cast<std::int8_t>(VAR_OPEN_SELECTION);
    HLL_CurrentFormat().sw[VF_SPOTLIGHT] = 0;
    HLL_SetOwningFormat(&HLL_DefaultFormat());
    CellLine line(HLL_MessageColours());
    const int r = HLL_RunExpression(g_selected.c_str(), g_selected.size(), VAR_OPEN_SELECTION, [&] {
        HLL_ParseAndEvaluateLvalue();
        HLL_PrintEntryLine(g_selected.c_str(), Result());
    });
    if (r != 1) return false;
    // One more than the line holds, so that 4096 cells and the closing zero fit.
    char text[kLineCells + 1];
    HLL_CellsToText(line.Cells(), line.Count(), text, sizeof text);
    *out = text;
    return true;
}

// False when no language is set.
bool HLL_PascalLike() {
    const ProgramFormat* f = HLL_Language();
    return f && (f->languageFlags & kPascalLikeFlags);
}

void HLL_SetVarDumpHandler(CommandHandler handler) {
    // The header row has a null keyword, which strcmp must not be given.
    for (CommandEntry* e = g_varCommands; e->flags; ++e)
        if (e->keyword && std::strcmp(e->keyword, "DUMP") == 0) e->handler = handler;
}

void HLL_InstallVarSetup() {
    EMU_SetSetupCommand("V", SetupVar);
    EMU_SetSetupCommand("VP", SetupVarPtr);
    EMU_SetSetupCommand("VC", SetupVarCall);
}

VarCallAddress HLL_CallAddress() { return g_var.call; }

// Forgets the selection and the call address. A message count of 0 makes DrawMessageCells put out
// nothing if it is still called. The pointer ranges and the DUMP handler are not touched.
void HLL_ResetVarCommands() {
    g_selected.clear();
    g_facts = HllSelectionFacts{};
    g_var.call = VarCallAddress{};
    g_var.messageCount = 0;
}
