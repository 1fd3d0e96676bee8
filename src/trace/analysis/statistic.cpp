/*
 * Reads the statistic commands, opens their windows and draws the tables. A command resets the
 * shared g_opt, fills it while its columns and options are read, and copies it into a StatView
 * once it is sure to execute. OpenView moves that view into g_windows, where the window callbacks
 * look it up by window. Redraw analyses only when the context holds no finished result, and Check
 * resets the context once the source's stamp has changed. Clicks pick an entry, from which the
 * menus build command texts to run; sort, prefetch and mark commands act on the open windows
 * together.
 */
#include "trace/analysis/statistic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/store.h"
#include "debug/address.h"
#include "sym/sym.h"
#include "trace/analysis/distribution.h"
#include "trace/analysis/duration.h"
#include "trace/analysis/list_config.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/stat_instrument.h"
#include "trace/analysis/stat_columns.h"
#include "trace/analysis/task_states.h"
#include "trace/list.h"
#include "trace/protocol/engine.h"
#include "trace/display/actions.h"
#include "trace/display/text_lines.h"
#include "trace/source.h"
#include "views/data_dialogs.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

// Offsets in the status line: the total starts at 20 and the message at 56. Padded cuts as well as
// fills, so a longer text in front loses its end rather than moving these columns.
constexpr int kStatusColumn = 20, kMessageColumn = 56;
constexpr std::size_t kFooterSymbol = 60;

// Task modes of the function statistics (task awareness gives the switches; without it the whole
// trace runs in no particular task, the "(root)").
enum : std::uint8_t { kNoTasks = 0, kPerTask = 1, kTasksOnly = 2, kServices = 3 };

// What the command being read has been given so far. The option callbacks have no other place to
// leave their results, so a command must call ResetOptions before it reads anything, or the words
// of the previous command would still count.
struct Options {
    bool accumulate = false, track = false, cts = false, before = false;
    std::vector<SearchTerm> filter;
    std::string filterText;
    std::uint8_t intrMode = STAT_INTR_DEFAULT;
    StatView view;
    bool columnsGiven = false;
};
Options g_opt;

// A std::map leaves its values in place while others come and go. That is needed because g_last
// and the list-config dialog hold the address of a view, not a copy.
std::map<const WindowRecord*, StatView> g_windows;
StatView* g_last = nullptr;

// The numbers are those in the value field of the option tables. Three tables share this function,
// so a number must mean the same in each of them.
int SetOption(CommandValue v) {
    switch (v) {
        case 0: g_opt.accumulate = true; break;
        case 1: g_opt.accumulate = false; break;   // INCremental and FULL: how the window draws
        case 2: g_opt.track = true; break;
        case 3: g_opt.cts = true; break;
        case 4: g_opt.intrMode = STAT_INTR; break;
        case 5: g_opt.intrMode = STAT_INTRTASK; break;
        // This changes the current source itself, not g_opt, and does so while the options are
        // being read. A command therefore has to fetch its source after CBF_ReadOptions, or FILE
        // would have no effect on it.
        case 6: TRACE_CurrentSource() = TRACE_MethodFileSource(); break;
        case 7: g_opt.before = true; break;
        case 8: g_opt.before = false; break;
        default: break;
    }
    return 1;
}

enum class ColumnSet { kFunctions, kTree, kTasks };
void ReadColumns(ColumnSet set);
// The columns of a distribution follow its List option.
int ListOption(CommandValue) {
    // The columns end at the next slash, which ReadColumns leaves unread, so the reading of
    // options can go on from there.
    ReadColumns(ColumnSet::kFunctions);
    return 1;
}
int FilterOption(CommandValue) {
    TRACE_ReadFilter(&g_opt.filter, &g_opt.filterText);
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 6, SetOption, nullptr},
    {K, "CTS", nullptr, "   CTS   ", 3, SetOption, nullptr},
    {K, "INTR", nullptr, "  INTR   ", 4, SetOption, nullptr},
    {K, "INTRTASK", nullptr, "INTRTASK ", 5, SetOption, nullptr},
    {K, "A", "ACCUMULATE", "Accumulate", 0, SetOption, nullptr},
    {K, "INC", "INCREMENTAL", "INCremental", 1, SetOption, nullptr},
    {K, "FULL", nullptr, "  FULL   ", 1, SetOption, nullptr},
    {K, "T", "TRACK", "  Track  ", 2, SetOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kDistributionOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 6, SetOption, nullptr},
    {K, "BEFORE", nullptr, " BEFORE  ", 7, SetOption, nullptr},
    {K, "AFTER", nullptr, "  AFTER  ", 8, SetOption, nullptr},
    {K, "L", "LIST", "  List   ", 0, ListOption, nullptr},
    {K, "F", "FILTER", " Filter  ", 0, FilterOption, nullptr},
    {K, "A", "ACCUMULATE", "Accumulate", 0, SetOption, nullptr},
    {K, "INC", "INCREMENTAL", "INCremental", 1, SetOption, nullptr},
    {K, "FULL", nullptr, "  FULL   ", 1, SetOption, nullptr},
    {K, "T", "TRACK", "  Track  ", 2, SetOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Stand for whole lists of columns. The readers replace them by the columns of the list, so
// neither value ever reaches view.columns.
enum : int { kColDefault = -1, kColAll = -2 };
// A bar word without a suffix means the logarithmic bar: CBAR gives the same column as CBAR.LOG,
// and only CBAR.LIN asks for the linear one.
const CommandEntry kColumns[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", kColDefault, nullptr, nullptr},
    {K, "ALL", nullptr, "   ALL   ", kColAll, nullptr, nullptr},
    {K, "NAME", nullptr, "  NAME   ", SC_NAME, nullptr, nullptr},
    {K, "TREE", nullptr, "  TREE   ", SC_TREE, nullptr, nullptr},
    {K, "TI", "TIME", "  TIme   ", SC_TIME, nullptr, nullptr},
    {K, "MIN", nullptr, "   MIN   ", SC_MIN, nullptr, nullptr},
    {K, "MAX", nullptr, "   MAX   ", SC_MAX, nullptr, nullptr},
    {K, "AVR", "AVERAGE", " AVeRage ", SC_AVR, nullptr, nullptr},
    {K, "I", "INTERNAL", "Internal ", SC_INTERNAL, nullptr, nullptr},
    {K, "IAVR", "IAVERAGE", "IAVeRage ", SC_IAVR, nullptr, nullptr},
    {K, "IMIN", nullptr, "  IMIN   ", SC_IMIN, nullptr, nullptr},
    {K, "IMAX", nullptr, "  IMAX   ", SC_IMAX, nullptr, nullptr},
    {K, "E", "EXTERNAL", "External ", SC_EXTERNAL, nullptr, nullptr},
    {K, "EAVR", "EAVERAGE", "EAVeRage ", SC_EAVR, nullptr, nullptr},
    {K, "EMIN", nullptr, "  EMIN   ", SC_EMIN, nullptr, nullptr},
    {K, "EMAX", nullptr, "  EMAX   ", SC_EMAX, nullptr, nullptr},
    {K, "MAXI", "MAXINTR", " MAXIntr ", SC_MAXINTR, nullptr, nullptr},
    {K, "MAXT", "MAXTASK", " MAXTask ", SC_MAXTASK, nullptr, nullptr},
    {K, "C", "COUNT", "  Count  ", SC_COUNT, nullptr, nullptr},
    {K, "TR", "TRATIO", " TRatio  ", SC_TRATIO, nullptr, nullptr},
    {K, "R", "RATIO", "  Ratio  ", SC_RATIO, nullptr, nullptr},
    {K, "CR", "CRATIO", " CRatio  ", SC_CRATIO, nullptr, nullptr},
    {K, "CBAR.LIN", "CBAR.LINEAR", nullptr, SC_CBAR_LIN, nullptr, nullptr},
    {K, "CBAR.LOG", nullptr, nullptr, SC_CBAR_LOG, nullptr, nullptr},
    {K, "TBAR.LOG", nullptr, nullptr, SC_TBAR_LOG, nullptr, nullptr},
    {K, "BAR.LOG", nullptr, nullptr, SC_BAR_LOG, nullptr, nullptr},
    {K, "CBAR", nullptr, "  CBAR   ", SC_CBAR_LOG, nullptr, nullptr},
    {K, "TBAR.LIN", "TBAR.LINEAR", nullptr, SC_TBAR_LIN, nullptr, nullptr},
    {K, "TBAR", nullptr, "  TBAR   ", SC_TBAR_LOG, nullptr, nullptr},
    {K, "BAR.LIN", "BAR.LINEAR", nullptr, SC_BAR_LIN, nullptr, nullptr},
    {K, "BAR", nullptr, "   BAR   ", SC_BAR_LOG, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The time per task: no call times to take apart.
const CommandEntry kTaskColumns[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", kColDefault, nullptr, nullptr},
    {K, "ALL", nullptr, "   ALL   ", kColAll, nullptr, nullptr},
    {K, "TI", "TIME", "  TIme   ", SC_TIME, nullptr, nullptr},
    {K, "AVR", "AVERAGE", " AVeRage ", SC_AVR, nullptr, nullptr},
    {K, "MAXI", "MAXINTR", " MAXIntr ", SC_MAXINTR, nullptr, nullptr},
    {K, "C", "COUNT", "  Count  ", SC_COUNT, nullptr, nullptr},
    {K, "R", "RATIO", "  Ratio  ", SC_RATIO, nullptr, nullptr},
    {K, "BAR.LOG", nullptr, nullptr, SC_BAR_LOG, nullptr, nullptr},
    {K, "BAR.LIN", "BAR.LINEAR", nullptr, SC_BAR_LIN, nullptr, nullptr},
    {K, "BAR", nullptr, "   BAR   ", SC_BAR_LOG, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

enum : int { kFmtDefault, kFmtLen, kFmtTimeAuto, kFmtTimeFixed };
const CommandEntry kFormats[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", kFmtDefault, nullptr, nullptr},
    {K, "LEN", nullptr, "   LEN   ", kFmtLen, nullptr, nullptr},
    {K, "TA", "TIMEAUTO", "TimeAuto ", kFmtTimeAuto, nullptr, nullptr},
    {K, "TF", "TIMEFIXED", "TimeFixed", kFmtTimeFixed, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kLenPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <width> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Both limits are themselves allowed widths: 4 and 80 pass, 3 and 81 raise an error.
constexpr int kMinLen = 4, kMaxLen = 80;

const std::vector<int> kDefaultColumns = {SC_TIME, SC_MIN, SC_MAX, SC_AVR, SC_COUNT, SC_RATIO, SC_BAR_LOG};
const std::vector<int> kAllColumns = {SC_TIME, SC_MIN,     SC_MAX,   SC_AVR,   SC_INTERNAL, SC_IAVR,
                                      SC_EXTERNAL, SC_EAVR, SC_MAXINTR, SC_MAXTASK, SC_COUNT, SC_RATIO,
                                      SC_BAR_LOG, SC_TRATIO, SC_TBAR_LOG};
const std::vector<int> kTaskDefaultColumns = {SC_TIME, SC_AVR, SC_MAXINTR, SC_COUNT, SC_RATIO, SC_BAR_LOG};

// The limit is checked before each column, so a list can fail half way through. Columns are not
// compared with those already there: DEFAULT adds 7, and DEFAULT COUNT makes 8 with the count
// shown twice.
void AddColumns(const std::vector<int>& columns) {
    for (int c : columns) {
        if (static_cast<int>(g_opt.view.columns.size()) >= STAT_MAX_COLUMNS) CBF_RaiseError("##cbf_tmitems");
        g_opt.view.columns.push_back(c);
    }
}

void ReadFormat() {
    // The cursor stands on the percent sign, which is not part of the keyword. A format holds for
    // the whole view and not just for the columns after it, so the last one wins: %LEN 10 %LEN 20
    // leaves 20.
    CBF_SetCursor(CBF_Cursor() + 1);
    if (!CBF_TryKeyword(kFormats)) CBF_RaiseError("##cbf_serror");
    switch (CBF_LastKeyword()->value) {
        case kFmtDefault: g_opt.view.len = 0; g_opt.view.timeFixed = false; break;
        case kFmtLen: {
            CBF_ReadNumberArg(kLenPrompt);
            const std::int64_t v = CBF_Result().value.i;
            if (v < kMinLen) CBF_RaiseError("##cbf_valtoosmall");
            if (v > kMaxLen) CBF_RaiseError("##cbf_valtoolarge");
            g_opt.view.len = static_cast<int>(v);
            break;
        }
        case kFmtTimeAuto: g_opt.view.timeFixed = false; break;
        default: g_opt.view.timeFixed = true; break;
    }
}

// Columns and formats up to the options.
void ReadColumns(ColumnSet set) {
    const bool tasks = set == ColumnSet::kTasks;
    for (;;) {
        CBF_SkipBlanks();
        // A slash begins the options and is left for CBF_ReadOptions. An empty argument ends here
        // at once, and the empty column list then tells the command to use its own defaults.
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
        if (*CBF_Cursor() == '%') {
            ReadFormat();
            continue;
        }
        if (!CBF_TryKeyword(tasks ? kTaskColumns : kColumns)) CBF_RaiseError("##cbf_serror");
        g_opt.columnsGiven = true;
        const int c = static_cast<int>(CBF_LastKeyword()->value);
        if (c == kColDefault || c == kColAll) {
            // DEFAULT and ALL bring the tree column along at the front. With columns named one by
            // one it is not added here; ShownColumns puts it in when the window is drawn.
            if (set == ColumnSet::kTree) AddColumns({SC_TREE});
            // For the time per task ALL is the default.
            AddColumns(tasks ? kTaskDefaultColumns : c == kColAll ? kAllColumns : kDefaultColumns);
        } else {
            AddColumns({c});
        }
    }
}

void ResetOptions() {
    g_opt = Options{};
    // The list must be empty whatever a new StatView starts with, since the commands take an empty
    // list to mean that no columns were given.
    g_opt.view.columns.clear();
}

int Redraw(WindowRecord* w);
// The claim and the dialog's pointer are given up while the view still exists; the erase comes
// last because it ends the view they refer to. Without the g_last test TRACE_LastStatView would
// hand out a dangling pointer.
void Destroyed(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return;
    TRACE_ReleaseStatClaim(it->second.ctx);
    TRACE_ForgetListConfigView(&it->second);
    if (g_last == &it->second) g_last = nullptr;
    g_windows.erase(it);
}

const char* TitleOf(std::uint8_t kind, bool linkage) {
    if (linkage) return "Trace.STATistic.LINKage";
    return kind == STAT_TREE ? "Trace.STATistic.TREE" : "Trace.STATistic.Func";
}

void OpenView(StatView&& view, const char* title);

// The current source, once a statistic command is sure to read it: the instrument is there, the
// source readable and the automatic test of the analyzer over.
TraceSource* ReadableSource() {
    if (!TRACE_StatInstrumentPresent()) CBF_RaiseError("!!no Analyzer");
    TraceSource* s = TRACE_CurrentSource();
    TRACE_CheckReadable(s);
    TRACE_StopStatAutoTest();
    return s;
}

// The function statistic kinds: the tree flag and the task mode in the command's value.
enum : std::intptr_t { kFlat = 0, kLinkage = 1, kPerTaskFlat = 2, kTree = 8 };

// The value is a set of bits: bit 0 asks for linkage, bits 1 and 2 hold the task mode, bit 3 asks
// for the tree. TASKTREE is 8 | 2 = 10, which gives the tree and (10 >> 1) & 3 = 1, per task; TASK
// is 4 and gives mode 2, TASKSRV is 6 and gives mode 3.
int FunctionStatistic(CommandValue v) {
    ResetOptions();
    // The typed value is kept because v may gain the per-task bit below. The INTRTASK check needs
    // it: TASKFUNC refuses that option, while a FUNC made per task by the task awareness still
    // takes it.
    const CommandValue asked = v;
    // With the task awareness the function statistics are per task.
    if ((v == kFlat || v == kTree) && TRACE_TaskAwarenessConfigured()) v |= 2;
    const bool tree = (v & kTree) != 0;
    const bool linkage = (v & kLinkage) != 0;
    std::uint32_t linkStart = 0, linkEnd = 0;
    if (linkage) {
        CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BITS_INTCLASS);
        const ExprValue& a = CBF_Result();
        // The argument may be a range, an address or a plain number; the last two give a range of
        // one address.
        linkStart = static_cast<std::uint32_t>(a.type == PAR_BIT_ADDRRANGE ? a.value.adrr.elemente[0].address
                                               : a.type == PAR_BIT_ADDRESS ? a.value.adr.address
                                                                           : a.value.u);
        linkEnd = a.type == PAR_BIT_ADDRRANGE ? static_cast<std::uint32_t>(a.value.adrr.elemente[1].address) : linkStart;
        // A start inside a known function widens to that function, even when a range was given.
        // With a function recorded from 0x100 to 0x1FF the argument 0x120 becomes 0x100 to 0x1FF;
        // where no function is found the addresses stay as typed.
        if (const FunctionRecord* f = SYM_FindFunction(linkStart)) {
            linkStart = f->start;
            linkEnd = f->end;
        }
    }
    const bool tasksOnly = ((v >> 1) & 3) == kTasksOnly;
    ReadColumns(tasksOnly ? ColumnSet::kTasks : tree ? ColumnSet::kTree : ColumnSet::kFunctions);
    CBF_ReadOptions(kOptions);
    // Functions per task keep the interrupts apart from the tasks they break into.
    if (asked == kPerTaskFlat && g_opt.intrMode == STAT_INTRTASK) CBF_RaiseError("##cbf_serror");
    CBF_EndOfArguments();
    // Up to here the line has only been read and checked. When it is not to be executed the
    // command leaves now, before the source is asked for or a window is opened.
    if (!CBF_ExecuteMode()) return 0;
    TraceSource* s = ReadableSource();
    StatView view = g_opt.view;
    if (view.columns.empty()) {
        // The tree column goes in first so that the default columns follow the names.
        if (tree) view.columns.push_back(SC_TREE);
        const std::vector<int>& defaults = tasksOnly ? kTaskDefaultColumns : kDefaultColumns;
        view.columns.insert(view.columns.end(), defaults.begin(), defaults.end());
    }
    view.accumulate = g_opt.accumulate;
    view.cts = g_opt.cts;
    TRACE_InitStatContext(view.ctx, s, tree ? STAT_TREE : STAT_FUNC, g_opt.accumulate);
    view.ctx.intrMode = g_opt.intrMode;
    view.ctx.cts = g_opt.cts;
    view.ctx.linkage = linkage;
    view.ctx.linkStart = linkStart;
    view.ctx.linkEnd = linkEnd;
    view.ctx.taskMode = static_cast<std::uint8_t>((v >> 1) & 3);
    // TitleOf may still read view.ctx.kind although std::move stands beside it: OpenView takes a
    // reference, so nothing is moved before its body runs. Were the parameter a StatView by value,
    // the kind could be read from a view already emptied.
    OpenView(std::move(view), TitleOf(view.ctx.kind, linkage));
    return 1;
}

// The items a distribution classifies by, with the bytes their values take.
const CommandEntry kDistItems[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "A", "ADDRESS", " Address ", SI_ADDRESS | (4 << 8), nullptr, nullptr},
    {K, "D.B", "DATA.BYTE", " Data.Byte", SI_DATA | (1 << 8), nullptr, nullptr},
    {K, "D", "DATA", "  Data   ", SI_DATA | (2 << 8), nullptr, nullptr},
    {K, "CY", "CYCLE", "  CYcle  ", SI_CYCLE | (1 << 8), nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Opens the window of a prepared view.
// New trace data make a window compute anew (on top of its results with Accumulate). A window
// shown while its source recorded computed nothing: it draws again until the source can be read.
int Check(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    StatView& v = it->second;
    // Nothing else would bring the window back to life, as an unreadable source gives no finished
    // result whose stamp could differ. Each call asks for another drawing until
    // TRACE_StatViewLines finds the source readable and clears the flag.
    if (v.unreadable) w->changeFlags |= WIN_CH_REDRAW;
    // An open context has no finished result that could be out of date; the next drawing carries
    // out its analysis anyway.
    if (!v.ctx.closed) return 0;
    if (TRACE_SourceStamp(v.ctx.source) == v.stamp) return 0;
    // The results must be saved as the base before the reset takes them away. The second argument
    // of the reset is false for an accumulating window, unlike the menu's Init, which passes true
    // for every window.
    if (v.accumulate) TRACE_SaveStatBase(v.ctx);
    TRACE_ResetStatContext(v.ctx, !v.accumulate);
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int MenuAction(CommandValue action);
int WindowProc(WindowRecord* w, int message);

// The action number is the entry's value, and MenuAction gets it as its argument. The window is
// not part of the entry, so MenuAction has to ask which one is current.
#define SM_ENTRY(label, action) {CMD_SOFTKEY, "", "", "         ", action, MenuAction, label}
const CommandEntry kWindowMenu[] = {
    SM_ENTRY("[:aconfig]Setup...", SM_SETUP), SM_ENTRY("[:wconfig]Config...", SM_CONFIG),
    SM_ENTRY("[:jumpto]Goto...", SM_GOTO),    SM_ENTRY("[:perf]List all", SM_LIST_ALL),
    SM_ENTRY("[:alist]Nesting", SM_NESTING),  SM_ENTRY("[:achart]Chart", SM_CHART),
    SM_ENTRY("[:init]Init", SM_INIT),         {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The distributions and task states: no nesting to list.
const CommandEntry kClassMenu[] = {
    SM_ENTRY("[:aconfig]Setup...", SM_SETUP), SM_ENTRY("[:wconfig]Config...", SM_CONFIG),
    SM_ENTRY("[:jumpto]Goto...", SM_GOTO),    SM_ENTRY("[:perf]List all", SM_LIST_ALL),
    SM_ENTRY("[:achart]Chart", SM_CHART),     SM_ENTRY("[:init]Init", SM_INIT),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kLineMenu[] = {
    SM_ENTRY("[:alist]List first", SM_LIST_FIRST),   SM_ENTRY("[:alist]List max", SM_LIST_MAX),
    SM_ENTRY("[:perf]Linkage Analysis", SM_LINKAGE), SM_ENTRY("[:perf]Duration Analysis", SM_DURATION),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef SM_ENTRY

// The status line: the address of the entry picked last and its symbol.
void Footer(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return;
    const StatView& v = it->second;
    // picked is an index into the entries, not a line. It outlives a reset, after which there may
    // be fewer entries, so both ends are checked before it is used.
    if (v.picked < 0 || v.picked >= static_cast<int>(v.ctx.entries.size())) return;
    // These classes stand for item values or protocol contents, so there is no address to show for
    // them.
    if (v.ctx.kind == STAT_DISTRIBUTION && (v.ctx.distKind == DIST_ITEMS || v.ctx.protocol)) return;
    const StatEntry& e = v.ctx.entries[static_cast<std::size_t>(v.picked)];
    char address[16] = {}, symbol[300] = {};
    // An entry without an access class is shown as a program address.
    EMU_FormatAddressFixed(address, AddressValue{e.address, e.cls ? e.cls : ACCESS_P});
    SYM_FormatAddressSymbol(symbol, e.address);
    // The address is cut at 10 characters and the symbol at 60; strnlen also stops at a shorter
    // address's end.
    WIN_PutText(std::string(address, strnlen(address, 10)) + "  " + std::string(symbol).substr(0, kFooterSymbol));
}

void OpenView(StatView&& view, const char* title) {
    // The function statistics have their menus and act on the line clicked.
    const bool functions = view.ctx.kind == STAT_FUNC || view.ctx.kind == STAT_TREE;
    // A protocol's statistic has no command of its own to list or chart.
    const CommandEntry* menu = functions ? kWindowMenu : view.ctx.protocol ? nullptr : kClassMenu;
    // The title passes through TRACE_StatWindowTitle, so within an instrument's scope a name
    // beginning with Trace takes that instrument's group instead.
    WindowRecord* w = TRACE_OpenTextWindow(TRACE_StatWindowTitle(title).c_str(), 0, 0, 120, Redraw, Destroyed, menu);
    if (!w) return;
    w->checkProc = Check;
    w->footerProc = Footer;
    if (functions) {
        w->windowProc = WindowProc;
        w->localMenu = kLineMenu;
    }
    // The callbacks look their window up in g_windows and do nothing while it is missing, so a
    // call made before this line has no effect. The view is moved only now that the window exists;
    // if none could be opened it is dropped with the caller's variable.
    g_last = &(g_windows[w] = std::move(view));
}

int DistributionStatistic(CommandValue kind) {
    ResetOptions();
    StatView view;
    const StatInstrument* instrument = TRACE_StatInstrument();
    CBF_SkipBlanks();
    // The item text is kept as typed, from here to where the items end, because the menu's List
    // all and Chart repeat it in the commands they build.
    const char* itemsFrom = CBF_Cursor();
    if (kind == DIST_ITEMS && instrument) {
        // With an instrument in scope its own reader takes over the item words completely; the
        // address, data and cycle words below then do not apply.
        instrument->readItems(&view.ctx.items, &view.ctx.itemWidths);
        if (view.ctx.items.size() > DIST_MAX_ITEMS) CBF_RaiseError("#ana_overflow");
    } else if (kind == DIST_ITEMS) {
        // The bus cycle's fields, or the source's display items (a port analyzer's lines).
        for (;;) {
            CBF_SkipBlanks();
            if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
            if (CBF_TryKeyword(kDistItems)) {
                const std::intptr_t v = CBF_LastKeyword()->value;
                // The table value packs the item in its low byte and the width in the byte above.
                // DATA is SI_DATA | (2 << 8), so it gives SI_DATA with width 2, and DATA.BYTE
                // gives the same item with width 1. Both lists grow together, since the width at
                // an index belongs to the item at that index.
                view.ctx.items.push_back(SearchTerm{static_cast<std::uint8_t>(v & 0xFF)});
                view.ctx.itemWidths.push_back(static_cast<std::uint8_t>(v >> 8));
            } else {
                const std::vector<TraceItem> shown = TRACE_ReadItemAtCursor(TIP_COMPARE);
                // A word that is no display item either ends the list without an error here; it is
                // left to the reading of options and the end-of-arguments check.
                if (shown.empty()) break;
                TRACE_AppendStatItems(shown, &view.ctx.items, &view.ctx.itemWidths);
            }
            // Checked after the append because one display word may stand for several items at
            // once.
            if (view.ctx.items.size() > DIST_MAX_ITEMS) CBF_RaiseError("#ana_overflow");
        }
    }
    std::string itemText(itemsFrom, CBF_Cursor());
    while (!itemText.empty() && itemText.back() == ' ') itemText.pop_back();
    CBF_ReadOptions(kDistributionOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TraceSource* s = ReadableSource();
    // The items were read into the view before the options, and the assignment from g_opt.view
    // below replaces the whole view. Taking them out first is what saves them; they go back once
    // the context has been set up.
    std::vector<SearchTerm> items = std::move(view.ctx.items);
    std::vector<std::uint8_t> widths = std::move(view.ctx.itemWidths);
    view = g_opt.view;
    if (view.columns.empty()) view.columns = kDefaultColumns;
    view.accumulate = g_opt.accumulate;
    TRACE_InitStatContext(view.ctx, s, STAT_DISTRIBUTION, g_opt.accumulate);
    // DistriB without any item classes by address.
    view.ctx.distKind = kind == DIST_ITEMS && items.empty() ? DIST_ADDRESS : static_cast<std::uint8_t>(kind);
    view.ctx.items = std::move(items);
    view.ctx.itemWidths = std::move(widths);
    view.ctx.fits = instrument ? instrument->fits : nullptr;
    view.ctx.sort = instrument ? instrument->sort : nullptr;
    view.ctx.before = g_opt.before;
    view.ctx.filter = g_opt.filter;
    view.itemText = kind == DIST_ITEMS ? itemText : "";
    view.filterText = g_opt.filterText;
    // Indexed by the command's DIST_ value, so the empty strings hold the places of kinds that do
    // not come through here. The order must follow those numbers: Line stands at 3 and sYmbol at
    // 7.
    static const char* const kTitles[] = {"Trace.STATistic.DistriB", "Trace.STATistic.DistriB", "",
                                          "Trace.STATistic.Line", "", "", "", "Trace.STATistic.sYmbol"};
    OpenView(std::move(view), kTitles[kind]);
    return 1;
}

}  // namespace

// The view's context takes over the protocol, which then lives as long as the window's view. No
// readable source is demanded first: an unreadable one gives an empty window that Check draws
// again later.
void TRACE_OpenProtocolStatistic(std::unique_ptr<ProtocolContext> protocol) {
    StatView view;
    view.columns = kDefaultColumns;
    TRACE_InitStatContext(view.ctx, TRACE_CurrentSource(), STAT_DISTRIBUTION, false);
    view.ctx.distKind = DIST_PROTOCOL;
    view.ctx.protocol = std::move(protocol);
    OpenView(std::move(view), "Analyzer.PROtocol.STATistic");
}

namespace {

// The columns of the task-state statistic: a state measure with a state behind a period (all five
// without one), the ratio and its bar.
enum : int { kStateTime = 13, kStateMax = 18, kStateAvr = 23, kStateCount = 28 };
// Builds the keyword table on the first call and returns the same one afterwards, so pointers into
// it stay good between commands.
const std::vector<CommandEntry>& TaskStateColumns() {
    static std::vector<std::string> words;
    static std::vector<CommandEntry> table;
    if (!table.empty()) return table;
    const char* const kMeasures[][3] = {{"TI", "TIME", "  TIme   "}, {"MAX", "MAX", "   MAX   "},
                                        {"AVR", "AVERAGE", " AVeRage "}, {"C", "COUNT", "  Count  "}};
    const char* const kStates[] = {"UND", "RUN", "RDY", "WAIT", "SUSP"};
    // The table keeps pointers to the characters of these strings. A short string holds them
    // inside the object, so a growing vector would move them and leave the pointers dangling. 4
    // measures by 5 states by 2 forms make 40 words, which fit into the 64 reserved; more measures
    // or states must keep within that.
    words.reserve(64);
    table.push_back({CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"});
    table.push_back({K, "DEF", "DEFAULT", " DEFault ", kColDefault, nullptr, nullptr});
    table.push_back({K, "ALL", nullptr, "   ALL   ", kColAll, nullptr, nullptr});
    for (int m = 0; m < 4; ++m) {
        for (int st = 0; st < 5; ++st) {
            words.push_back(std::string(kMeasures[m][0]) + "." + kStates[st]);
            const char* shortForm = words.back().c_str();
            words.push_back(std::string(kMeasures[m][1]) + "." + kStates[st]);
            // Columns are numbered measure by measure, five states each: AVR.WAIT has m = 2 and st
            // = 3 and becomes 13 + 10 + 3 = 26. The enum's values have to stay 5 apart for this to
            // match them.
            table.push_back({K, shortForm, words.back().c_str(), nullptr, kStateTime + 5 * m + st, nullptr, nullptr});
        }
        // A measure without a state is stored as minus 100 minus its first column, which keeps it
        // clear of the real columns and of DEFAULT and ALL. MAX gives -(100 + 13 + 5) = -118.
        table.push_back({K, kMeasures[m][0], kMeasures[m][1], kMeasures[m][2], -(100 + kStateTime + 5 * m), nullptr, nullptr});
    }
    table.push_back({K, "R", "RATIO", "  Ratio  ", SC_RATIO, nullptr, nullptr});
    table.push_back({K, "BAR.LIN", "BAR.LINEAR", nullptr, SC_BAR_LIN, nullptr, nullptr});
    table.push_back({K, "BAR", nullptr, "   BAR   ", SC_BAR_LOG, nullptr, nullptr});
    table.push_back({0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    return table;
}

std::vector<int> AllStateColumns() {
    std::vector<int> cols;
    // Runs from 13 to 32, the 20 state columns; with the ratio and its bar the list has 22.
    for (int c = kStateTime; c < kStateCount + 5; ++c) cols.push_back(c);
    cols.push_back(SC_RATIO);
    cols.push_back(SC_BAR_LOG);
    return cols;
}

int TaskStateStatistic(CommandValue) {
    ResetOptions();
    const CommandEntry* table = TaskStateColumns().data();
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
        if (*CBF_Cursor() == '%') {
            ReadFormat();
            continue;
        }
        if (!CBF_TryKeyword(table)) CBF_RaiseError("##cbf_serror");
        const int c = static_cast<int>(CBF_LastKeyword()->value);
        // DEFAULT and ALL mean the same here and are tested first. A value of -100 or less is a
        // whole measure, turned back into its five columns: -118 gives 18 to 22, the MAX of each
        // state.
        if (c == kColDefault || c == kColAll) AddColumns(AllStateColumns());
        else if (c <= -100) AddColumns({-c - 100, -c - 99, -c - 98, -c - 97, -c - 96});
        else AddColumns({c});
    }
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TraceSource* s = ReadableSource();
    StatView view = g_opt.view;
    if (view.columns.empty()) view.columns = AllStateColumns();
    view.accumulate = g_opt.accumulate;
    TRACE_InitStatContext(view.ctx, s, STAT_TASK_STATES, g_opt.accumulate);
    // The context is marked as tasks only, although the kind already says that states are counted.
    view.ctx.taskMode = kTasksOnly;
    OpenView(std::move(view), "Trace.STATistic.TASKState");
    return 1;
}

const CommandEntry kSortModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "OFF", nullptr, "   OFF   ", 0, nullptr, nullptr},
    {K, "A", "ADDRESS", " Address ", 1, nullptr, nullptr},
    {K, "Y", "SYMBOL", " sYmbol  ", 2, nullptr, nullptr},
    {K, "R", "RATIO", "  Ratio  ", 3, nullptr, nullptr},
    {K, "C", "COUNT", "  Count  ", 4, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void MarkWindows(std::uint32_t) {
    // Only sets the flag; the tables are built again when the windows are next drawn. The map's
    // keys point to const records, hence the cast.
    for (auto& [w, v] : g_windows) const_cast<WindowRecord*>(w)->changeFlags |= WIN_CH_REDRAW;
}

void Resort() {
    // A new order needs no new analysis, as sorting works on the entries already there. Each
    // context uses its own sort setting if it has one, so a command for one instrument leaves the
    // order of the others as it was.
    for (auto& [w, v] : g_windows) TRACE_SortStatEntries(v.ctx);
    MarkWindows(0x1000);
}

// Every window computes anew (new prefetch or ignore marks).
void Recompute() {
    // Throws the results away without saving them as a base first, unlike Check: they were counted
    // under the old marks and must not be added to the new ones.
    for (auto& [w, v] : g_windows) TRACE_ResetStatContext(v.ctx, !v.accumulate);
    MarkWindows(0x20);
}

int SortCommand(CommandValue) {
    const CommandEntry* mode = CBF_ReadKeywordArg(kSortModes);
    CBF_SkipBlanks();
    // All that follows the mode is taken as the pattern list, blanks included, and the cursor is
    // set to the end so that the check for left-over arguments passes. SORT RATIO main* isr* gives
    // mode 3 with the pattern main* isr*; SORT RATIO alone clears an earlier pattern.
    std::string rest = CBF_Cursor();
    CBF_SetCursor(CBF_Cursor() + rest.size());
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const StatInstrument* instrument = TRACE_StatInstrument();
    // Within a scope the instrument's own setting is changed and the trace's stays as it is.
    StatSettings& settings = instrument ? *instrument->sort : TRACE_StatSettings();
    settings.sortMode = static_cast<std::uint8_t>(mode->value);
    settings.pattern = rest;
    Resort();
    return 1;
}

const CommandEntry kCyclesPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "<cycles> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
constexpr std::int64_t kMaxPrefetchCycles = 10;

int PreFetchCommand(CommandValue) {
    std::uint8_t on = TRACE_StatSettings().prefetch;
    CBF_ReadOnOff(&on);
    // Without a number the cycles go back to 0, whatever was set before. A given number may be 0
    // to 10.
    std::int64_t cycles = 0;
    CBF_SkipBlanks();
    if (!CBF_AtArgumentEnd()) {
        CBF_ReadNumberArg(kCyclesPrompt);
        cycles = CBF_Result().value.i;
        if (cycles < 0) CBF_RaiseError("##cbf_valtoosmall");
        if (cycles > kMaxPrefetchCycles) CBF_RaiseError("##cbf_valtoolarge");
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TRACE_StatSettings().prefetch = on;
    TRACE_StatSettings().prefetchCycles = static_cast<std::uint8_t>(cycles);
    // The bitmaps are cleared before Recompute so that the new analyses do not start from records
    // marked under the old setting. The file source is included only when there is one.
    TRACE_ClearRecordBitmap(TRACE_AnalyzerSource());
    if (TraceSource* f = TRACE_MethodFileSource()) TRACE_ClearRecordBitmap(f);
    Recompute();
    return 1;
}

const CommandEntry kSourceOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 6, SetOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Ignore (set) or Use (clear) the marks of records: all, one, or a range.
int MarkCommand(CommandValue set) {
    std::int32_t start = TRACE_NOT_GIVEN, end = TRACE_NOT_GIVEN;
    CBF_SkipBlanks();
    // With a slash straight after the command only an option follows, so both ends stay unset and
    // the command covers the default range.
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/') TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, &start, &end);
    CBF_ReadOptions(kSourceOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TraceSource* s = TRACE_CurrentSource();
    // A source must have both the marks and the flag that goes with them; both pointers are used
    // further down.
    if (!s->recordMarks || !s->marksFlag) CBF_RaiseError("##cbf_lockcomm");
    TRACE_CheckReadable(s);
    s->queryState(0);
    // One number means one record. This has to come before the default range is filled in, or a
    // missing end could be taken as left open.
    if (start != TRACE_NOT_GIVEN && end == TRACE_NOT_GIVEN) end = start;
    TRACE_DefaultRecordRange(s, &start, &end);
    TRACE_ClampRecordRange(s, &start, &end);
    // Clamping can leave nothing, with the end before the start, and then no mark is touched.
    // Otherwise the third argument is a count: records 10 to 12 give 3.
    if (end >= start) TRACE_SetRecordMarks(s, start, end - start + 1, set != 0);
    *s->marksFlag = 1;
    Recompute();
    return 1;
}

}  // namespace

int TRACE_ListConfigCommand(CommandValue) {
    ResetOptions();
    // The view comes first because its kind decides how DEFAULT and ALL are read: for a tree
    // window they include the tree column.
    StatView* v = TRACE_ListConfigView();
    ReadColumns(v && v->ctx.kind == STAT_TREE ? ColumnSet::kTree : ColumnSet::kFunctions);
    CBF_EndOfArguments();
    // With no window behind the dialog the words are still read and checked, but nothing is
    // changed.
    if (!CBF_ExecuteMode() || !v) return 0;
    // The columns only choose what is shown of results already computed, so the window is drawn
    // again without a new analysis.
    v->columns = g_opt.view.columns;
    TRACE_FillListConfigLists();
    MarkWindows(0x1000);
    return 1;
}

namespace {

constexpr std::uint32_t S = CMD_SUBCOMMAND;
// Not const, because TRACE_StatisticGroup sets the hidden flag in these entries. The values of the
// function statistics are the bit sets that FunctionStatistic takes apart, those of DistriB, Line
// and sYmbol are the DIST_ kinds.
CommandEntry kStatTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "F", "FUNC", "  Func   ", kFlat, FunctionStatistic, "emu:a.stat.func"},
    {S, "TREE", nullptr, "  TREE   ", kTree, FunctionStatistic, "emu:a.stat.tree"},
    {S, "LINK", "LINKAGE", " LINKage ", kLinkage, FunctionStatistic, "emu:a.stat.linkage"},
    {S, "TASKF", "TASKFUNC", "TASKFunc ", 2, FunctionStatistic, "emu:a.stat.taskfunc"},
    {S, "TASKTREE", nullptr, "TASKTREE ", kTree | 2, FunctionStatistic, "emu:a.stat.tasktree"},
    {S, "TASK", nullptr, "  TASK   ", 4, FunctionStatistic, "emu:a.stat.task"},
    {S, "TASKSRV", nullptr, " TASKSRV ", 6, FunctionStatistic, "emu:a.stat.tasksrv"},
    {S, "TASKS", "TASKSTATE", "TASKState", 0, TaskStateStatistic, "emu:a.stat.tasks"},
    {S, "DUR", "DURATION", "DURation ", 0, TRACE_DurationCommand, "emu:a.stat.dur"},
    {S, "DIS", "DISTANCE", "DIStance ", 1, TRACE_DurationCommand, "emu:a.stat.dis"},
    {S, "DB", "DISTRIB", " DistriB ", DIST_ITEMS, DistributionStatistic, "emu:a.stat.db"},
    {S, "L", "LINE", "  Line   ", DIST_LINE, DistributionStatistic, "emu:a.stat.l"},
    {S, "Y", "SYMBOL", " sYmbol  ", DIST_SYMBOL, DistributionStatistic, "emu:a.stat.l"},
    {S, "S", "SORT", "  Sort   ", 0, SortCommand, "emu:a.stat.sort"},
    {S, "PF", "PREFETCH", "PreFetch ", 0, PreFetchCommand, "emu:a.stat.prefetch"},
    {S, "I", "IGNORE", " Ignore  ", 1, MarkCommand, "emu:a.stat.ignore"},
    {S, "U", "USE", "   Use   ", 0, MarkCommand, "emu:a.stat.use"},
    {S, "LISTCONFIG", nullptr, nullptr, 0, TRACE_ListConfigCommand, "emu:a.stat.listconfig"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::string Padded(std::string s, int width, bool right) {
    const std::size_t w = static_cast<std::size_t>(width);
    // A left-aligned text loses its end. A right-aligned one keeps its end behind a mark character
    // that uses up one column: abcdefg in width 5 becomes the mark and defg. That branch needs a
    // width of at least 1, since width 0 would make substr start beyond the text.
    if (s.size() > w) return right ? "\x1D" + s.substr(s.size() - w + 1) : s.substr(0, w);
    return right ? std::string(w - s.size(), ' ') + s : s + std::string(w - s.size(), ' ');
}

int TreeDepth(const StatContext& c, int i) {
    int depth = 0;
    // Counts the parents up to a root. The bound of STAT_FRAMES also ends the walk should the
    // parent links ever form a ring.
    for (int p = c.entries[static_cast<std::size_t>(i)].treeParent; p >= 0 && depth < STAT_FRAMES;
         p = c.entries[static_cast<std::size_t>(p)].treeParent)
        ++depth;
    return depth;
}

std::string NameColumn(const StatView& v, int i, int column) {
    const StatEntry& e = v.ctx.entries[static_cast<std::size_t>(i)];
    // One column less than the others, because the caller puts two blanks after a name and one
    // after any other column; the line stays level with its title.
    const int width = TRACE_ColumnWidth(column, v.len, v.timeFixed) - 1;
    std::string name = (e.interrupt ? "!" : "") + e.name;
    if (column == SC_TREE) {
        // Each level is indented by two blanks, and the box shows whether the entry can be opened:
        // + for collapsed, - for expanded, blanks for a leaf.
        const char* box = e.treeState == STAT_LEAF ? "  " : e.treeState == STAT_COLLAPSED ? "+ " : "- ";
        return Padded(std::string(static_cast<std::size_t>(2 * TreeDepth(v.ctx, i)), ' ') + box + name, width, false);
    }
    return Padded(name, width, true);
}

// Without time stamps only the columns that need none are shown.
std::vector<int> ShownColumns(const StatView& v) {
    std::vector<int> cols = v.columns;
    // Bit 8 of a column's flags marks one that can be shown without time stamps.
    if (!TRACE_HasTimeStamps(v.ctx.source))
        std::erase_if(cols, [](int c) { return (TRACE_ColumnItem(c).flags & 8) == 0; });
    // Done after the filter, so that a table has its names even when the filter or the user left
    // them out.
    if (std::find(cols.begin(), cols.end(), SC_NAME) == cols.end() && std::find(cols.begin(), cols.end(), SC_TREE) == cols.end())
        cols.insert(cols.begin(), v.ctx.kind == STAT_TREE ? SC_TREE : SC_NAME);
    return cols;
}

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    // This is more than formatting: the first drawing after opening or after a reset also runs the
    // whole analysis.
    const std::vector<std::string> lines = TRACE_StatViewLines(it->second);
    return TRACE_DrawLines(w, lines);
}

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// The entry of a window line: the title line stands above the entries.
int EntryAtLine(const StatView& v, int line) {
    const int at = line - 1;
    return at >= 0 && at < static_cast<int>(v.ctx.order.size()) ? v.ctx.order[static_cast<std::size_t>(at)] : -1;
}

int WindowProc(WindowRecord* w, int message) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    StatView& v = it->second;
    switch (message) {
        case WIN_MSG_CONTEXT: case WIN_MSG_PRESS:
            // The line menu and the footer work on the picked entry, so it is set before the
            // pop-up can open.
            v.picked = EntryAtLine(v, w->cursorLine);
            return message == WIN_MSG_PRESS ? 1 : 0;   // the pop-up is the window system's to open
        case WIN_MSG_DOUBLE: {
            v.picked = EntryAtLine(v, w->cursorLine);
            const std::string text = TRACE_StatMenuCommand(v, SM_DATA_LIST);
            if (!text.empty()) WIN_RunWindowCommand(text.c_str());
            return 1;
        }
        case WIN_MSG_CLICKED:
            // Tracking: the picked function's address is the one the other windows follow.
            v.picked = EntryAtLine(v, w->cursorLine);
            if (v.picked >= 0) EMU_SetTrackProgramAddress(AddressValue{v.ctx.entries[static_cast<std::size_t>(v.picked)].address, ACCESS_P});
            return 1;
        case WIN_MSG_RELEASED: {
            v.picked = EntryAtLine(v, w->cursorLine);
            // A release opens or closes a branch, which only a tree has; for other windows it is
            // taken as handled without effect.
            if (v.picked < 0 || v.ctx.kind != STAT_TREE) return 1;
            std::uint8_t& state = v.ctx.entries[static_cast<std::size_t>(v.picked)].treeState;
            // A leaf has nothing to fold, and treating it as collapsed would show a box that opens
            // onto nothing.
            if (state == STAT_LEAF) return 1;
            state = state == STAT_EXPANDED ? STAT_COLLAPSED : STAT_EXPANDED;
            // The order holds just the visible entries, so it must be built again after folding.
            // The pick survives this, being an index into the entries and not a line.
            TRACE_SortStatEntries(v.ctx);
            w->changeFlags |= WIN_CH_REDRAW;
            return 1;
        }
        default: return 0;
    }
}

int MenuAction(CommandValue action) {
    // The three actions handled here act on the window directly; every other one is turned into a
    // command text, and an empty text means that the action does not apply.
    WindowRecord* w = WIN_CurrentWindow();
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    if (action == SM_CONFIG) {
        TRACE_OpenListConfigDialog(&it->second);
        return 1;
    }
    if (action == SM_INIT) {
        // Passing true also drops what an accumulating window had gathered, so it starts from
        // nothing.
        TRACE_ResetStatContext(it->second.ctx, true);
        w->changeFlags |= WIN_CH_REDRAW;
        return 1;
    }
    if (action == SM_GOTO) return DATA_OpenGotoDialog(nullptr) ? 1 : 0;
    const std::string text = TRACE_StatMenuCommand(it->second, static_cast<int>(action));
    return text.empty() ? 0 : WIN_RunWindowCommand(text.c_str());
}

}  // namespace

namespace {
// The menu commands of the distribution and task-state windows.
std::string ClassMenuCommand(const StatView& v, int action) {
    const TraceSource* s = v.ctx.source;
    const std::string p = TRACE_SourceCommandPrefix(s), file = TRACE_FileSuffix(s);
    const std::string accumulate = v.accumulate ? " /Accumulate" : "";
    if (action == SM_SETUP) return p;
    if (action != SM_LIST_ALL && action != SM_CHART) return "";
    const bool list = action == SM_LIST_ALL;
    if (v.ctx.kind == STAT_TASK_STATES) return p + (list ? ".STAT.TASKSTATE ALL" + accumulate : ".Chart.TASKSTATE") + file;
    // Builds a command that opens the same distribution again. With the items A D and BEFORE the
    // prefix is followed by .STAT.DistriB A D /BEFORE /List ALL for the list and by .Chart.DistriB
    // A D for the chart, which takes neither BEFORE nor the column list.
    std::string text = p + (list ? ".STAT" : ".Chart");
    text += v.ctx.distKind == DIST_LINE ? ".Line" : v.ctx.distKind == DIST_SYMBOL ? ".sYmbol" : ".DistriB";
    if (!v.itemText.empty()) text += " " + v.itemText;
    if (list && v.ctx.before) text += " /BEFORE";
    if (!v.ctx.filter.empty()) text += " /Filter " + v.filterText;
    if (list) text += " /List ALL" + accumulate;
    return text + file;
}
}  // namespace

// Returns the command text for a menu action or an empty string where the action does not apply.
// Nothing is run here. The actions of the first switch concern the whole window; those of the
// second need a picked entry.
std::string TRACE_StatMenuCommand(const StatView& v, int action) {
    const TraceSource* s = v.ctx.source;
    const std::string p = TRACE_SourceCommandPrefix(s), file = TRACE_FileSuffix(s);
    const std::string accumulate = v.accumulate ? " /Accumulate" : "", cts = v.cts ? " /CTS" : "";
    const bool tree = v.ctx.kind == STAT_TREE;
    // Indexed by the task mode, 0 to 3, so the order must follow the kNoTasks to kServices values.
    static const char* const kByTaskMode[] = {".FUNC", ".TASKFUNC", ".TASK", ".TASKSRV"};
    const char* kind = kByTaskMode[v.ctx.taskMode & 3];
    const StatEntry* e = v.picked >= 0 && v.picked < static_cast<int>(v.ctx.entries.size())
                             ? &v.ctx.entries[static_cast<std::size_t>(v.picked)]
                             : nullptr;
    if (v.ctx.kind == STAT_DISTRIBUTION || v.ctx.kind == STAT_TASK_STATES) return ClassMenuCommand(v, action);
    switch (action) {
        case SM_SETUP: return p;
        case SM_LIST_ALL: {
            std::string what = tree ? (v.ctx.taskMode == 1 ? ".TASKTREE" : ".TREE") : kind;
            // Linkage overrides the name chosen above and needs its address, or the command would
            // not list the same window.
            if (v.ctx.linkage) what = ".LINK " + Hex(v.ctx.linkStart);
            return p + ".STAT" + what + " ALL" + accumulate + cts + file;
        }
        case SM_CHART: return p + ".Chart" + kind + accumulate + cts + file;
        case SM_NESTING:
            if (v.cts) return p + ".ListCts" + file;
            return p + (v.ctx.taskMode == 1 ? ".List FUNC DEF L.TASK" : v.ctx.taskMode == 2 ? ".List DEF L.TASK" : ".List FUNC DEF") + file;
        default: break;
    }
    if (!e) return "";
    // A symbol with a real extent gives its bounds; otherwise the entry's address serves as both
    // ends, as in 0x100--0x100.
    const std::uint32_t low = e->symEnd > e->symStart ? e->symStart : e->address;
    const std::uint32_t high = e->symEnd > e->symStart ? e->symEnd : e->address;
    const std::string range = Hex(low) + "--" + Hex(high);
    switch (action) {
        case SM_LIST_FIRST:
        case SM_LIST_MAX: {
            const std::int32_t record = action == SM_LIST_FIRST ? e->firstRecord : e->maxRecord;
            // The entry may have no such record, and then there is nothing to list.
            if (record == TRACE_NOT_GIVEN) return "";
            return p + ".List " + std::to_string(record) + "." + TRACE_SourceSuffixes(s);
        }
        case SM_LINKAGE: return p + ".STAT.LINK " + Hex(e->address) + accumulate + cts;
        case SM_DURATION:
            // The A and the B marker are both set on the same range, that of the picked entry.
            return p + ".STAT.DUR /FA MARK.A ON A " + range + " /FB MARK.B ON A " + range + accumulate;
        // Only modes 0 and 1 have functions as entries, so a double click in a task or service
        // window lists nothing.
        case SM_DATA_LIST: return v.ctx.taskMode <= 1 ? "Data.List P:" + Hex(e->address) : "";
        default: return "";
    }
}

// Decides which columns are shown, whether the status line has a total and whether the TASK
// commands are offered. An analyzer has time stamps only while the two lowest view flags are both
// clear.
bool TRACE_HasTimeStamps(const TraceSource* s) {
    switch (s->kind) {
        case TRACE_KIND_ANALYZER: return (s->viewFlags & 3) == 0;
        case TRACE_KIND_LOGGER:
        case TRACE_KIND_ONCHIP: return false;
        default: return true;
    }
}

std::vector<std::string> TRACE_StatViewLines(StatView& v) {
    TraceSource* s = v.ctx.source;
    std::vector<std::string> out;
    // The result is kept in the view because Check reads it to ask for another drawing. Until the
    // source can be read the window stays without lines, not even a title.
    v.unreadable = s->queryState(0) == -1;
    if (v.unreadable) return out;
    if (!v.ctx.closed) {
        // The stamp is taken before the analysis. Records that arrive meanwhile then leave a stamp
        // that no longer matches, and Check has them counted; taken afterwards, it would hide
        // them.
        v.stamp = TRACE_SourceStamp(s);
        TRACE_AnalyseFully(v.ctx);
    }
    v.samples = v.ctx.samples;
    const std::vector<int> cols = ShownColumns(v);
    std::string title;
    for (int c : cols) {
        const int width = TRACE_ColumnWidth(c, v.len, v.timeFixed);
        const char* name = v.ctx.kind == STAT_TASK_STATES ? "task" : v.ctx.kind != STAT_DISTRIBUTION ? "range"
                           : v.ctx.distKind == DIST_ITEMS ? "  class" : v.ctx.distKind == DIST_PROTOCOL ? "protocol" : "address";
        std::string t = c == SC_NAME ? name : TRACE_ColumnItem(c).title;
        title += Padded(t, width, c == SC_NAME) + " ";
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    out.push_back(title);
    for (int i : v.ctx.order) {
        std::string line;
        for (int c : cols) {
            const int width = TRACE_ColumnWidth(c, v.len, v.timeFixed);
            // The name is one column narrower and gets two blanks instead of one, so every cell
            // takes its width plus one. Of the others, the count and the plain and TBAR bars are
            // aligned left, which makes a bar start at the left edge; the rest are aligned right.
            if (c == SC_NAME || c == SC_TREE) line += NameColumn(v, i, c) + "  ";
            else line += Padded(TRACE_ColumnText(c, v.ctx.entries[static_cast<std::size_t>(i)], v.samples, v.timeFixed), width, c != SC_COUNT && c != SC_BAR_LOG && c != SC_BAR_LIN && c != SC_TBAR_LOG && c != SC_TBAR_LIN) + " ";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
    }
    // The number is that of the lines shown, so entries that were merged or lie under a collapsed
    // branch do not count.
    std::string status = (v.ctx.taskMode == kTasksOnly || v.ctx.kind == STAT_TASK_STATES ? "tasks: " : "funcs: ") + std::to_string(v.ctx.order.size()) + ".";
    if (TRACE_HasTimeStamps(s)) {
        char buf[64] = {};
        WIN_FormatTime(buf, static_cast<std::int64_t>(v.ctx.analysed));
        status = Padded(status, kStatusColumn, false) + "total: " + buf;
        // The interrupt time appears only when some was found.
        if (v.ctx.intrTotal) {
            WIN_FormatTime(buf, static_cast<std::int64_t>(v.ctx.intrTotal));
            status += std::string("  intr:") + buf;
        }
    }
    // ACCUMULATE gives way to any status other than STAT_OK, so that a problem is not covered up
    // by the mode.
    const std::string message = v.accumulate && v.ctx.status == STAT_OK ? "ACCUMULATE" : TRACE_StatStatusText(v.ctx);
    if (!message.empty()) status = Padded(status, kMessageColumn, false) + message;
    out.push_back(status);
    return out;
}

StatView* TRACE_LastStatView() { return g_last; }

int TRACE_DistributionCommand(CommandValue kind) { return DistributionStatistic(kind); }
int TRACE_StatSortCommand(CommandValue v) { return SortCommand(v); }

int TRACE_StatisticGroup(CommandValue) {
    const bool hide = !TRACE_HasTimeStamps(TRACE_CurrentSource());
    // Starts behind the header and ends at the entry whose flags are 0. The comparison covers the
    // first four letters of the short form, so it meets TASK, TASKF, TASKTREE, TASKSRV and TASKS
    // alike.
    for (CommandEntry* e = kStatTable + 1; e->flags; ++e)
        if (hide && e->keyword && std::strncmp(e->keyword, "TASK", 4) == 0) e->flags |= CMD_HIDDEN;
    return CBF_DispatchGroup(CBF_TableValue(kStatTable));
}

void ANA_StoreStatisticSettings() {
    static const char* const kModes[] = {"OFF", "ADDRESS", "SYMBOL", "RATIO", "COUNT"};
    const StatSettings& st = TRACE_StatSettings();
    // The names stand in the order of the values in kSortModes, so the two must be changed
    // together. Mode 3 with the pattern main* is stored as ANALYZER.STATISTIC.SORT RATIO main*,
    // which SortCommand reads back. An instrument's own setting is not part of this.
    std::string line = std::string("ANALYZER.STATISTIC.SORT ") + kModes[st.sortMode];
    if (!st.pattern.empty()) line += " " + st.pattern;
    COM_StoreLine(line.c_str());
    COM_StoreLine(st.prefetch ? "ANALYZER.STATISTIC.PREFETCH ON" : "ANALYZER.STATISTIC.PREFETCH OFF");
}

void TRACE_ResetStatisticSettings() { TRACE_StatSettings() = StatSettings{}; }

void TRACE_ResetStatisticsForTests() {
    g_windows.clear();
    // The view it pointed to has just gone with the map.
    g_last = nullptr;
    TRACE_ResetStatisticSettings();
    // The hidden flags sit in a static table and would otherwise carry over from one test to the
    // next.
    for (CommandEntry* e = kStatTable + 1; e->flags; ++e) e->flags &= ~CMD_HIDDEN;
}
