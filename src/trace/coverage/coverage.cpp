/*
 * Turns the fetches of a recorded trace into a per-address execution map and shows that map as
 * runs, modules or functions. COV_AddTrace groups fetches into instructions and hands them to a
 * CoverageMarker, which marks the map; the set, delete, load and init commands change or replace
 * the same map. The list windows hold no coverage data: they build their lines from the map at
 * each redraw and remember only the start address of each line, which the mouse and menu handling
 * then uses.
 */
#include "trace/coverage/coverage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/popup.h"
#include "sym/sym.h"
#include "trace/coverage/coverage_map.h"
#include "trace/display/actions.h"
#include "trace/list.h"
#include "views/data_dialogs.h"
#include "views/disasm.h"
#include "win/msgline.h"
#include "trace/display/text_lines.h"
#include "win/output.h"
#include "win/guievent.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr int kCoverageFileKind = 18;   // the ".acd" extension of the file readers
constexpr int kDecodeBytes = 16, kMaxInstruction = 10;
constexpr std::int32_t kBreakPollEvery = 256;
constexpr std::int64_t kProgressWhole = 200;   // the busy display's unit: two-hundredths
constexpr const char* kProcessing = "Processing Coverage...";
constexpr int kShareBar = 20;

// The one map of the program; null while none exists.
std::unique_ptr<CoverageMap> g_map;
std::uint32_t g_generation = 0;

// Creates the map on first need, for the commands that write or save it. The displays read g_map
// directly and treat null as an empty map, so looking at coverage does not create one.
CoverageMap& Map() {
    if (!g_map) {
        g_map = std::make_unique<CoverageMap>();
        ++g_generation;
    }
    return *g_map;
}

void FreeMap() {
    g_map.reset();
    ++g_generation;
}

struct Instruction {
    std::uint32_t length, flow;
};

// Walks the fetches of a source as instructions: a fetch that does not continue the instruction
// before starts one, decoded (once per address) from the program memory.
class InstructionWalk {
public:
    // Results are kept for the life of the walk, including the fallback for unreadable memory: 2
    // bytes long with unmarked flow. Code that changes during one walk would therefore keep its
    // first decoding.
    Instruction At(std::uint32_t a) {
        if (auto it = cache_.find(a); it != cache_.end()) return it->second;
        std::uint8_t code[kDecodeBytes] = {};
        const AddressValue at{a, TRACE_ACCESS_P};
        Instruction ins{2, COV_FLOW_UNMARKED};
        if (EMU_ReadMemoryAnyWidth(at, code, sizeof code) == 1) {
            const DisResult d = DIS_Disassemble(at, code, kMaxInstruction, DIS_ANALYSIS);
            // At least 2, since COV_AddTrace advances in steps of 2 bytes and must get past the
            // address it has just decoded.
            ins = {std::max<std::uint32_t>(d.length, 2), d.flow};
        }
        return cache_[a] = ins;
    }

private:
    std::unordered_map<std::uint32_t, Instruction> cache_;
};

void Show(const std::string& text) { WIN_ShowMessageText(text.c_str()); }

// Set by the option handlers while the command line is read. The handlers can only switch an
// option on, so AddCommand clears both variables before reading the options; otherwise a choice
// would carry over into the next ADD.
std::uint32_t g_addMarks = 0;   // the marker breakpoint ADD sets on the code it covers first
bool g_addDiagnostic = false;   // ADD tells the count of its doubts about the records
int MarkOption(CommandValue type) {
    g_addMarks = static_cast<std::uint32_t>(type);
    return 1;
}
int DiagnosticOption(CommandValue) {
    g_addDiagnostic = true;
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
constexpr std::uint32_t kAlphaMark = 0x20;
const CommandEntry kAddOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 0, TRACE_FileSourceOption, nullptr},
    {K, "A", "ALPHA", "  Alpha  ", kAlphaMark, MarkOption, nullptr},
    {K, "DIAG", nullptr, nullptr, 0, DiagnosticOption, nullptr},   // typed, never offered
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int AddCommand(CommandValue) {
    g_addMarks = 0;
    g_addDiagnostic = false;
    CBF_ReadOptions(kAddOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TraceSource* s = TRACE_CurrentSource();
    // Readability is checked and the source's state queried before COV_AddTrace takes the first
    // and last record numbers from it.
    TRACE_CheckReadable(s);
    s->queryState(0);
    const std::int64_t doubts = COV_AddTrace(s, Map(), g_addMarks);
    ++g_generation;
    if (g_addDiagnostic && doubts != COV_INTERRUPTED) Show(std::to_string(doubts) + ".");
    return 1;
}

// An address or range argument: its bounds; false when none was given.
bool ReadRange(std::uint32_t* start, std::uint32_t* end) {
    CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BITS_INTCLASS | CBF_ARG_EMPTY);
    const ExprValue& v = CBF_Result();
    if (v.type == PAR_BIT_EMPTY) return false;
    if (v.type == PAR_BIT_ADDRRANGE) {
        *start = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        *end = static_cast<std::uint32_t>(v.value.adrr.elemente[v.value.adrr.elnumber > 1 ? 1 : 0].address);
    } else {
        *start = *end = static_cast<std::uint32_t>(v.type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
    }
    return true;
}

int SetCommand(CommandValue set) {
    std::uint32_t start = 0, end = 0;
    const bool given = ReadRange(&start, &end);
    CBF_EndOfArguments();
    // Without an argument nothing is changed: set and delete have no default range, unlike the
    // list command.
    if (!CBF_ExecuteMode() || !given) return 0;
    CoverageMap& m = Map();
    // The counter is 64 bits wide because end may be 0xFFFFFFFF; a 32-bit one would wrap to 0
    // there and never leave the loop.
    for (std::uint64_t a = start; a <= end; ++a) {
        // The user's break is polled only at page boundaries, to keep the byte loop fast. Bytes
        // written before a break stay written.
        if ((a & (COV_PAGE - 1)) == 0 && HOST_CheckBreakSilent(0)) return 1;
        *m.Write(static_cast<std::uint32_t>(a)) = set ? COV_EXECUTED : 0;
    }
    ++g_generation;
    return 1;
}

int InitCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FreeMap();
    return 1;
}

int SaveCommand(CommandValue) {
    char name[4096] = {};
    CBF_ReadFileArg(name, kCoverageFileKind | CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    COV_SaveFile(name, Map());
    return 1;
}

int LoadCommand(CommandValue) {
    char name[4096] = {};
    CBF_ReadFileArg(name, kCoverageFileKind | CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Filled apart from the live map, which is replaced only after COV_LoadFile has returned; a
    // missing or malformed file leaves the present coverage in place.
    auto loaded = std::make_unique<CoverageMap>();
    COV_LoadFile(name, loaded.get());
    g_map = std::move(loaded);
    ++g_generation;
    return 1;
}

// ---- Windows -------------------------------------------------------------------------------------

enum CoverageWindowKind { kRuns, kModules, kFunctions };
constexpr std::int64_t kNoAddress = -1;
struct CoverageWindow {
    CoverageWindowKind kind = kRuns;
    std::uint32_t from = 0, to = 0xFFFFFFFFu;
    std::vector<std::int64_t> starts;   // the start address of each line as drawn last
};
// Keyed by the window's record; Destroyed drops the entry when the window goes. The handlers that
// look a window up tolerate a missing entry.
std::map<const WindowRecord*, CoverageWindow> g_windows;

std::string Hex(std::uint32_t a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "P:%08X", a);
    return buf;
}

// The second address loses its "P:" prefix: 0x1000 to 0x10FF becomes "P:00001000--000010FF".
std::string RangeText(std::uint32_t start, std::uint32_t end) { return Hex(start) + "--" + Hex(end).substr(2); }

// The open flags name the direction not seen yet, so an open fall-through reads "branch taken" and
// an open taken path "branch not taken". With both set the first test wins. The texts are padded
// to 16 characters to keep the function names after them in one column.
std::string RunText(std::uint8_t key) {
    if (!(key & COV_EXECUTED)) return "never executed  ";
    if (key & COV_FALL_OPEN) return "branch taken    ";
    if (key & COV_TAKEN_OPEN) return "branch not taken";
    return "ok              ";
}

std::string SummaryLine(const CoverageMap* m, std::uint32_t start, std::uint32_t end, const std::string& name) {
    std::string line = RangeText(start, end) + "  ";
    char field[48];
    std::snprintf(field, sizeof field, "%-24s", name.c_str());
    line += field;
    const std::uint32_t length = end - start + 1;
    static const CoverageMap kEmpty;
    const CoverageMap& map = m ? *m : kEmpty;
    const CoverageCounts c = COV_Count(map, start, end);
    char share[32] = {};
    // The share is in thousandths of a percent and the bar in twentieths, both rounded down: 3 of
    // 8 bytes give 37500 and 7 cells, so a full bar needs every byte covered. The products are 64
    // bits wide, as 32 bits would overflow from 42950 covered bytes on.
    WIN_FormatPercentMilli(share, static_cast<std::uint32_t>(std::uint64_t{c.covered} * 100000 / length));
    const int cells = static_cast<int>(std::uint64_t{c.covered} * kShareBar / length);
    // Branches less those with a direction still open gives the branches seen going that way: of 5
    // branches with 2 takenOpen, the taken column shows 3.
    std::snprintf(field, sizeof field, " %8u %8u", c.branches - c.takenOpen, c.branches - c.fallOpen);
    return line + COV_Rating(map, start, length) + " " + share + " " + std::string(static_cast<std::size_t>(cells), '#') +
           std::string(static_cast<std::size_t>(kShareBar - cells), ' ') + field;
}

std::string DisplayName(const SymbolItem* item) {
    char buf[300] = {};
    SYM_DisplayName(buf, item->name);
    return buf;
}

// The window's lines, and with starts the start address of each (none for the header).
std::vector<std::string> WindowLines(const CoverageWindow& w, std::vector<std::int64_t>* starts = nullptr) {
    std::vector<std::string> out;
    // The header takes index 0 with no address. Each line added to out below needs its entry in
    // at, or clicks would resolve to the wrong line.
    std::vector<std::int64_t> at = {kNoAddress};
    if (w.kind == kRuns) {
        out.push_back("   address   to");
        for (const CoverageRun& r : g_map ? COV_Runs(*g_map) : std::vector<CoverageRun>{}) {
            // Only runs ending before the requested address are dropped; one that contains it is
            // shown whole. From 0x1010, a run of 0x20 bytes at 0x1000 is still listed from 0x1000.
            // The sum is 64 bits wide for runs reaching the top of the address space.
            if (std::uint64_t{r.start} + r.length - 1 < w.from) continue;
            std::string line = RangeText(r.start, static_cast<std::uint32_t>(std::uint64_t{r.start} + r.length - 1)) + "  " + RunText(r.key);
            if (const FunctionRecord* f = SYM_FindFunction(r.start)) line += "  " + DisplayName(f);
            out.push_back(line);
            at.push_back(r.start);
        }
    } else {
        out.push_back(std::string(20, ' ') + "  " + std::string(24, ' ') + "coverage  executed" + std::string(kShareBar, ' ') + "   taken nottaken");
        const SymbolItem* const* items = reinterpret_cast<const SymbolItem* const*>(SYM_GetIndex(w.kind == kModules ? SYM_IX_MODULES : SYM_IX_FUNCTIONS).items);
        for (std::uint32_t i = 0; items && items[i]; ++i) {
            const SymbolItem* it = items[i];
            // An end below the start would spoil the length SummaryLine divides by. The other two
            // tests keep the items that overlap the window's range, even partly.
            if (it->end < it->start || it->end < w.from || it->start > w.to) continue;
            out.push_back(SummaryLine(g_map.get(), it->start, it->end, DisplayName(it)));
            at.push_back(it->start);
        }
    }
    if (starts) *starts = std::move(at);
    return out;
}

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    // Storing the starts with the lines being drawn keeps LineAddress in step with the screen,
    // even if the map changes before the next redraw.
    const std::vector<std::string> lines = WindowLines(it->second, &it->second.starts);
    return TRACE_DrawLines(w, lines);
}

void Destroyed(WindowRecord* w) { g_windows.erase(w); }

// The start address of the line under the mouse; false on the header or below the lines.
bool LineAddress(WindowRecord* w, AddressValue* out) {
    auto it = g_windows.find(w);
    if (it == g_windows.end() || w->cursorLine < 0 || static_cast<std::size_t>(w->cursorLine) >= it->second.starts.size()) return false;
    const std::int64_t a = it->second.starts[static_cast<std::size_t>(w->cursorLine)];
    if (a == kNoAddress) return false;
    *out = AddressValue{static_cast<std::uint32_t>(a), g_map ? g_map->space : COV_PROGRAM_CLASS};
    return true;
}

enum CoverageMenuAction : int { kMenuSetup, kMenuGoto, kMenuList, kMenuAdd, kMenuLoad, kMenuSave, kMenuInit };
AddressValue g_menuAddress{};   // the line clicked last, for Goto
// Goto acts on the remembered address through a dialog; the other entries become command text, run
// as if for the current window. An empty text means an unknown action and runs nothing.
int MenuAction(CommandValue action) {
    WindowRecord* w = WIN_CurrentWindow();
    if (action == kMenuGoto) return DATA_OpenGotoDialog(&g_menuAddress) ? 1 : 0;
    const std::string text = TRACE_CoverageMenuCommand(w, static_cast<int>(action));
    return text.empty() ? 0 : WIN_RunWindowCommand(text.c_str());
}
#define COV_ENTRY(label, action) {CMD_SOFTKEY, "", "", "         ", action, MenuAction, label}
const CommandEntry kMenu[] = {
    COV_ENTRY("[:aconfig]Setup...", kMenuSetup), COV_ENTRY("[:jumpto]Goto...", kMenuGoto), COV_ENTRY("[:coverage]List", kMenuList),
    COV_ENTRY("[:coveragenew]Add", kMenuAdd), COV_ENTRY("[:load]Load...", kMenuLoad), COV_ENTRY("[:save]Save...", kMenuSave),
    COV_ENTRY("[:init]Init", kMenuInit), {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef COV_ENTRY

// A click makes the line's address the tracked one; a double click lists the code there with its
// ratings; the pop-up is the debugger's address pop-up of the line, above the window's bar.
int WindowProc(WindowRecord* w, int message) {
    AddressValue a{};
    const bool onLine = LineAddress(w, &a);
    switch (message) {
        case WIN_MSG_CONTEXT: {
            if (onLine) {
                g_menuAddress = a;
                EMU_SelectPopupAddress(a);
            } else {
                // Dropping the earlier selection keeps the pop-up from acting on a line clicked
                // before when the mouse is now on the header or below the lines.
                EMU_ClearPopupSelection();
            }
            EMU_OpenAddressPopup();
            w->localMenu = EMU_AddressPopupMenu();
            return 0;
        }
        case WIN_MSG_PRESS:
            if (!onLine) return 0;
            g_menuAddress = a;
            EMU_SetTrackProgramAddress(a);
            return 1;
        case WIN_MSG_DOUBLE: {
            if (!onLine) return 0;
            char text[64];
            std::snprintf(text, sizeof text, "Data.List P:0x%X /COVerage", a.offset);
            return WIN_RunWindowCommand(text);
        }
        default: return 0;
    }
}

int ListCommand(CommandValue kind) {
    CoverageWindow cw;
    cw.kind = static_cast<CoverageWindowKind>(kind);
    std::uint32_t start = 0, end = 0xFFFFFFFFu;
    if (ReadRange(&start, &end)) {
        cw.from = start;
        // A runs list uses its argument only as a starting point. For modules and functions both
        // bounds count, so a single address, giving from equal to to, lists just the items that
        // contain it.
        cw.to = kind == kRuns ? 0xFFFFFFFFu : end;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    static const char* const kTitles[] = {"Trace.COVerage.List", "Trace.COVerage.ListModule", "Trace.COVerage.ListFunc"};
    if (WindowRecord* w = TRACE_OpenTextWindow(kTitles[kind], 0, 0, 120, Redraw, Destroyed, kMenu)) {
        w->windowProc = WindowProc;
        // Redraw and LineAddress find the window through this entry; until it exists they draw
        // nothing and report no address.
        g_windows[w] = cw;
    }
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
const CommandEntry kCoverageTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "ADD", nullptr, "   add   ", 0, AddCommand, "emu:a.cov."},
    {S, "L", "LIST", "  List   ", kRuns, ListCommand, "emu:a.cov.l"},
    {S, "LM", "LISTMODULE", "ListModule", kModules, ListCommand, "emu:a.cov.lm"},
    {S, "LF", "LISTFUNC", "ListFunc ", kFunctions, ListCommand, "emu:a.cov.lf"},
    {S, "S", "SET", "   Set   ", 1, SetCommand, "emu:a.cov.s"},
    {S, "D", "DELETE", " Delete  ", 0, SetCommand, "emu:a.cov.d"},
    {S, "SAVE", nullptr, "  SAVE   ", 0, SaveCommand, "emu:a.cov.save"},
    {S, "LOAD", nullptr, "  LOAD   ", 0, LoadCommand, "emu:a.cov.load"},
    {S, "I", "INIT", "  Init   ", 0, InitCommand, "emu:a.cov.i"},
    {S, "RES", "RESET", "  RESet  ", 0, InitCommand, "emu:a.cov.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

namespace {
// Carries the breakpoint types to MarkNewCode, whose signature has room only for the two bounds.
// COV_AddTrace sets it before the marker can call back.
std::uint32_t g_markTypes = 0;
void MarkNewCode(std::uint32_t start, std::uint32_t end) {
    const AddressValue to{end, TRACE_ACCESS_P};
    EMU_AddBreakpointSimple(AddressValue{start, TRACE_ACCESS_P}, &to, g_markTypes);
}
}  // namespace

// Adds the records from first to last to the map and returns the accumulated doubts, or
// COV_INTERRUPTED on a user break. For a 4-byte instruction at 0x100, next becomes 0x102 and end
// 0x104: a fetch at 0x102 continues it, and one at 0x104 starts the following instruction. Records
// that are not fetches are skipped without disturbing this state.
std::int64_t COV_AddTrace(TraceSource* s, CoverageMap& map, std::uint32_t marks) {
    g_markTypes = marks;
    CoverageMarker marker(map, marks ? MarkNewCode : nullptr);
    InstructionWalk walk;
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    const std::int64_t whole = std::int64_t{last} - first + 1;
    std::uint32_t next = 0, end = 0;   // the next fetch inside the instruction, the instruction's end
    bool started = false;
    std::int64_t doubts = 0;
    TraceRecord r;
    HOST_ShowBusyMessage(0, kProcessing);
    for (std::int32_t n = first; n <= last; ++n) {
        const std::int64_t done = std::int64_t{n} - first;
        if (done % kBreakPollEvery == 0 && n != first) {
            // Short traces of under 256 records show no progress. Otherwise done is scaled to 200
            // units: 256 of 1024 records show as 50.
            if (whole >= kBreakPollEvery) HOST_ShowBusyMessage(static_cast<int>(done * kProgressWhole / whole), kProcessing);
            if (HOST_CheckBreakSilent(0)) {
                Show("interrupted");
                // The marks made so far remain in the map; only the count of doubts is given up.
                return COV_INTERRUPTED;
            }
        }
        s->readRecord(n, &r);
        if (!TRACE_IsFetch(r)) continue;
        const std::uint32_t a = r.address.offset;
        if (started && a == next && a < end) {
            next = a + 2;
            continue;
        }
        // The instruction before was left with bytes unfetched: after 0x100 alone, a jump to 0x200
        // finds next at 0x102 below end at 0x104. It was marked when it started, and that mark is
        // kept.
        if (started && next < end) doubts += COV_BROKEN_INSTRUCTION;
        const Instruction ins = walk.At(a);
        // The last argument tells how the instruction was reached: 2 for the first of the trace,
        // with nothing known before it, 0 when it directly follows the one before, 1 when it
        // starts anywhere else.
        marker.Mark(a, ins.length, ins.flow, !started ? 2 : a == end ? 0 : 1);
        started = true;
        next = a + 2;
        end = a + ins.length;
    }
    return doubts;
}

void COV_SaveFile(const std::string& name, const CoverageMap& map) {
    // Written beside the old file and put in its place only when complete.
    const std::vector<std::uint8_t> image = COV_FileImage(map);
    const std::string temporary = name + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // Closed before the check, because buffered bytes may reach the disk only now and a full
        // disk would otherwise go unnoticed. A failed open also ends up here, as the write then
        // sets the error state.
        out.close();
        if (!out.good()) {
            std::remove(temporary.c_str());
            CBF_RaiseError("#FILE_ERRACCESS");
        }
    }
    if (std::rename(temporary.c_str(), name.c_str()) != 0) {
        std::remove(temporary.c_str());
        CBF_RaiseError("#FILE_ERRACCESS");
    }
}

void COV_LoadFile(const std::string& name, CoverageMap* out) {
    std::ifstream in(name, std::ios::binary);
    if (!in) CBF_RaiseError("#FILE_ERRNFD");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) CBF_RaiseError("#FILE_ERRPHYSICAL");
    // The failing cases have no break: they rely on CBF_RaiseError not returning.
    switch (COV_ParseImage(bytes, out)) {
        case COV_NO_MAGIC: CBF_RaiseError("#ana_invmagic");
        case COV_CUT: CBF_RaiseError("#FILE_ERREOF");
        default: break;
    }
}

int TRACE_CoverageGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kCoverageTable)); }

std::string TRACE_CoverageRating(std::uint32_t address, std::uint32_t length, bool* ok) {
    static const CoverageMap kEmpty;
    return COV_Rating(g_map ? *g_map : kEmpty, address, length, ok);
}

// Builds the lines as a redraw would, but without storing their starts, so the click positions of
// the window on screen are not affected.
std::vector<std::string> TRACE_CoverageLines(const WindowRecord* w) {
    auto it = g_windows.find(w);
    return it == g_windows.end() ? std::vector<std::string>{} : WindowLines(it->second);
}

// The command prefix comes from the trace source current at the time of the click, not from the
// one the window was opened with. A module window, like a window not registered here, gets the
// plain list.
std::string TRACE_CoverageMenuCommand(const WindowRecord* w, int action) {
    auto it = g_windows.find(w);
    const std::string p = TRACE_SourceCommandPrefix(TRACE_CurrentSource());
    switch (action) {
        case kMenuSetup: return p;
        case kMenuList: return p + (it != g_windows.end() && it->second.kind == kFunctions ? ".COV.LISTFUNC" : ".COV.LIST");
        case kMenuAdd: return p + ".COV.ADD";
        case kMenuLoad: return p + ".COV.LOAD *";
        case kMenuSave: return p + ".COV.SAVE *";
        case kMenuInit: return p + ".COV.I";
        default: return "";
    }
}

// Null while no map exists. The pointer is good only until the next init, load or reset, which
// destroy the map it points to.
CoverageMap* TRACE_CoverageMap() { return g_map.get(); }

// Forgets the window entries as well, so a window still open draws nothing from here on.
void TRACE_ResetCoverage() {
    g_map.reset();
    g_windows.clear();
}
