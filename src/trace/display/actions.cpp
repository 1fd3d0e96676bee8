/*
 * Maps the buttons, menu entries and drops of the trace windows to commands and runs them. A table
 * entry carries only an action number; TRACE_RunAction joins it with the source and record held in
 * g_selection, then steps the view, opens a dialog or runs the text built for it. The selection
 * therefore has to be set before an entry is used, and it counts only while its window is the
 * current one. The other functions choose among the constant tables, build the local menu or step
 * the mode bits of a list.
 */
#include "trace/display/actions.h"

#include <cstring>
#include <vector>

#include "debug/popup.h"

#include "trace/display/view.h"
#include "trace/list.h"
#include "trace/protocol/commands.h"
#include "trace/search/dialogs.h"
#include "trace/source.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// The list modes the detail steps go through.
constexpr std::uint32_t kAsm = 0x2, kHll = 0x4, kNoFetch = 0x40, kAlignRight = 0x200, kNoDummy = 0x400,
                        kHideDummyLines = 0x10000, kTime = 0x100000;

// One selection is shared by the trace windows, and each new one replaces the last. The pointers
// are kept without ownership.
struct Selection {
    const WindowRecord* window = nullptr;
    TraceSource* source = nullptr;
    std::int32_t record = 0;
} g_selection;

std::string Number(std::int32_t record) { return std::to_string(record) + "."; }

// A trace time as a time literal: whole nanoseconds (a trace unit is 5/64 ns), which is what
// ZERO keeps.
std::string TimeLiteral(std::int64_t units) {
    // Ties the factor 5/64 below to the unit constant: a change of the trace unit stops the build
    // here instead of giving wrong times.
    static_assert(TRACE_UNITS_PER_SECOND * 5 == 64 * 1000000000ull);
    const std::int64_t scaled = units * 5;
    // Rounds to the nearest nanosecond, halves away from zero; the offset follows the sign because
    // the division truncates. 100 units scale to 500, and 532 / 64 gives 8; -100 units give -8.
    const std::int64_t ns = scaled >= 0 ? (scaled + 32) / 64 : (scaled - 32) / 64;
    return std::to_string(ns) + ".ns";
}

// An empty result makes TRACE_RunAction return 0 without running a command. The range is checked
// before the record is read.
std::string SetZero(const TraceSource* s, std::int32_t record) {
    if (record < *s->firstRecord || record > *s->lastRecord) return "";
    TraceRecord r{};
    s->readRecord(record, &r);
    if (!TRACE_HasTime(r.time)) return "";
    const std::uint64_t zero = TRACE_HasTime(*s->zeroTime) ? *s->zeroTime : 0;
    // The time is taken relative to the zero in force, or to 0 when that has no time. A record
    // before the zero wraps in the unsigned difference, and the cast turns it into a negative
    // time.
    return "ZERO " + TimeLiteral(static_cast<std::int64_t>(r.time - zero));
}

int Action(CommandValue action) { return TRACE_RunAction(static_cast<int>(action)); }
// A protocol list steps its decoding level, a trace list its detail.
int MoreLess(CommandValue less) {
    // The protocol list is asked first; the trace list steps only when that call answers false.
    if (!PROTO_ListMoreLess(less != 0)) TRACE_ListMoreLess(less != 0);
    return 1;
}

// Both macros put the action number into the entry's value, which Action receives; they differ in
// the prompt, blank for a menu entry.
#define TA_BUTTON(prompt, label, action) {CMD_SOFTKEY, "", "", prompt, action, Action, label}
#define TA_ENTRY(label, action) {CMD_SOFTKEY, "", "", "         ", action, Action, label}
// Zero flags end a table: TRACE_ListLocalMenu copies entries until it meets them, so a separator
// needs flags other than zero.
constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr CommandEntry kSeparator = {CMD_CHOICE, "", "", "", 0, nullptr, nullptr};
constexpr CommandEntry kSetup = TA_BUTTON(" Setup   ", "[:aconfig]Setup...", TA_SETUP);
constexpr CommandEntry kGoto = TA_BUTTON("  Goto   ", "[:jumpto]Goto...", TA_GOTO);
constexpr CommandEntry kFind = TA_BUTTON("  Find   ", "[:find]Find...", TA_FIND);
constexpr CommandEntry kMore = {CMD_SOFTKEY, "", "", " [More]  ", 0, MoreLess, "[:zoominx]More"};
constexpr CommandEntry kLess = {CMD_SOFTKEY, "", "", " [Less]  ", 1, MoreLess, "[:zoomoutx]Less"};

const CommandEntry kListBar[] = {
    kSetup, kGoto, kFind, TA_BUTTON(" [Chart] ", "[:achart]Chart", TA_CHART), kMore, kLess, kEnd,
};
const CommandEntry kShortBar[] = {kSetup, kGoto, kFind, kEnd};
const CommandEntry kPortBar[] = {kSetup, kGoto, kFind, kMore, kLess, kEnd};
// Its chart is TA_CPU_CHART, whose command carries /CTS, where the list bar charts symbols.
const CommandEntry kCpuStateBar[] = {
    kSetup, TA_BUTTON("  CTS    ", "[:aconfig]CTS...", TA_CTS), kGoto, kFind, TA_BUTTON(" [TREE]  ", "[:perf]TREE", TA_TREE),
    TA_BUTTON(" [Chart] ", "[:achart]Chart", TA_CPU_CHART), kMore, kLess, kEnd,
};

// The menu offers to ignore a record the statistics use, and to use one they ignore.
#define TA_LIST_MENU(statistic)                                                                          \
    {                                                                                                    \
        TA_ENTRY("[:setref]Set Ref", TA_SET_REF), TA_ENTRY("[:setzero]Set Zero", TA_SET_ZERO), kSeparator, \
            TA_ENTRY("[:cts]Set CTS", TA_SET_CTS), TA_ENTRY("[:aview]View", TA_VIEW),                       \
            TA_ENTRY("[:alist]List", TA_LIST), TA_ENTRY("[:atiming]Timing", TA_TIMING), kSeparator,         \
            statistic, kEnd,                                                                             \
    }
const CommandEntry kViewMenu[] = {
    TA_ENTRY("[:aconfig]Setup...", TA_SETUP), TA_ENTRY("[:jumpto]Goto...", TA_GOTO), TA_ENTRY("[:find]Find...", TA_FIND),
    TA_ENTRY("[:up3d]Prev", TA_PREV), TA_ENTRY("[:down3d]Next", TA_NEXT), TA_ENTRY("[:alist]List", TA_LIST),
    TA_ENTRY("[:atiming]Timing", TA_TIMING), kEnd,
};
const CommandEntry kUsedRecordMenu[] = TA_LIST_MENU(TA_ENTRY("Ignore in Statistic", TA_IGNORE));
const CommandEntry kIgnoredRecordMenu[] = TA_LIST_MENU(TA_ENTRY("Use in Statistic", TA_USE));
#undef TA_LIST_MENU
#undef TA_BUTTON
#undef TA_ENTRY

}  // namespace

std::string TRACE_SourceCommandPrefix(const TraceSource* s) {
    // Indexed by the source's kind, so the order of the words must follow the kind numbers. A null
    // source or a kind past the table falls back to "Port".
    static const char* const kWords[] = {"Analyzer", "Port", "DORORUR", "Logger", "Onchip", "Integrator", "Probe"};
    return s && s->kind < std::size(kWords) ? kWords[s->kind] : "Port";
}

std::string TRACE_FileSuffix(const TraceSource* s) { return s && s->origin == 0 ? " /FILE" : ""; }

std::string TRACE_SourceSuffixes(const TraceSource* s) {
    return TRACE_FileSuffix(s) + (s && (s->viewFlags & 1) ? " /HT" : "");
}

// Record 12 of a Port source with origin 0 and the /HT flag clear gives "Port.REF 12. /FILE" for
// TA_SET_REF. Commands that end in TRACE_FileSuffix leave out /HT even when the source has the
// flag.
std::string TRACE_ActionCommand(int action, const TraceSource* s, std::int32_t r) {
    const std::string p = TRACE_SourceCommandPrefix(s);
    switch (action) {
        case TA_SETUP: return p;
        case TA_OFF: return p + ".OFF";
        case TA_ARM: return p + ".ARM";
        case TA_TEST: return p + ".TEST";
        case TA_NAME: return "NAME";
        case TA_CTS: return p + ".CTS";
        case TA_SET_REF: return p + ".REF " + Number(r) + TRACE_SourceSuffixes(s);
        case TA_SET_ZERO: return SetZero(s, r);
        case TA_SET_CTS: return p + ".CTS.GOTO " + Number(r) + TRACE_FileSuffix(s);
        case TA_VIEW: return TRACE_ActionOpenView(s, r, 'V');
        case TA_LIST: return TRACE_ActionOpenView(s, r, 'L');
        case TA_TIMING: return TRACE_ActionOpenView(s, r, 'T');
        case TA_IGNORE: return p + ".STAT.I " + Number(r) + TRACE_FileSuffix(s);
        case TA_USE: return p + ".STAT.U " + Number(r) + TRACE_FileSuffix(s);
        case TA_TREE: return p + ".STAT.TREE /CTS" + TRACE_FileSuffix(s);
        case TA_CHART: return p + ".Chart.sYmbol" + TRACE_FileSuffix(s);
        case TA_CPU_CHART: return p + ".Chart /CTS" + TRACE_FileSuffix(s);
        // Goto, Find, Prev and Next end here with no text; TRACE_RunAction handles them before it
        // asks for a command.
        default: return "";
    }
}

std::string TRACE_ActionOpenView(const TraceSource* s, std::int32_t r, char letter) {
    std::string text = TRACE_SourceCommandPrefix(s) + "." + letter + " " + Number(r);
    // Only List and Timing get ALL: letter L on record 5 of an Analyzer source gives "Analyzer.L
    // 5. ALL" before the suffixes.
    if (letter == 'L' || letter == 'T') text += " ALL";
    return text + TRACE_SourceSuffixes(s);
}

std::string TRACE_ActionFindAddress(const TraceSource* s, const std::string& dropped) {
    // An address is written with its access class (":" first, "A" second or third: "P:A..."
    // comes as ":A" or "D:A"); anything else is a symbol or an HLL expression.
    const bool address = !dropped.empty() && dropped[0] == ':' &&
                         ((dropped.size() > 1 && dropped[1] == 'A') || (dropped.size() > 2 && dropped[2] == 'A'));
    // A dropped main becomes V.RANGE("main"), while :A1000 goes into the command as it is.
    const std::string what = address ? dropped : "V.RANGE(\"" + dropped + "\")";
    return TRACE_SourceCommandPrefix(s) + ".F , Y " + what + " /NF" + TRACE_SourceSuffixes(s);
}

std::string TRACE_ProtocolChartCommand(const TraceSource* s, const std::string& listCommand) {
    // The arguments: from the first blank up to the options, trailing blanks removed.
    std::string args;
    if (const std::size_t blank = listCommand.find(' '); blank != std::string::npos) {
        // The slash is looked for from the blank on, so the length cannot fall below zero. Without
        // a slash the length is huge and substr stops at the end of the text. "X a b  /Y" gives "a
        // b"; a command without a blank leaves the arguments empty.
        args = listCommand.substr(blank + 1, listCommand.find('/', blank) - blank - 1);
        while (!args.empty() && args.back() == ' ') args.pop_back();
    }
    return TRACE_SourceCommandPrefix(s) + ".PROtocol.Chart " + args;
}

// One call makes one step, and the order of the tests sets the sequence. From 0x2, less goes
// through 0x402, 0x442 and 0x100444 to 0x110444 and stays there. More then goes through 0x100644,
// 0x646 and 0x606 to 0x206: the way back does not clear kHll and kAlignRight, so it need not end
// at the starting bits.
std::uint32_t TRACE_StepListDetail(std::uint32_t m, bool less) {
    if (less) {
        if (!(m & kNoDummy)) return m | kNoDummy;
        if (!(m & kNoFetch)) return m | kNoFetch;
        // Leaving assembler switches HLL and time on together; the step back in
        // TRACE_StepListDetail's second half clears only the time.
        if (m & kAsm) return (m & ~kAsm) | kHll | kTime;
        if (!(m & kHideDummyLines)) return (m | kHideDummyLines) & ~kAlignRight;
        return m;
    }
    if (m & kHideDummyLines) return (m & ~kHideDummyLines) | kAlignRight;
    if (!(m & kAsm)) return (m | kAsm) & ~kTime;
    if (m & kNoFetch) return m & ~kNoFetch;
    if (m & kNoDummy) return m & ~kNoDummy;
    return m;
}

void TRACE_SelectActionRecord(const WindowRecord* w, TraceSource* s, std::int32_t record) { g_selection = Selection{w, s, record}; }

int TRACE_DropOnList(TraceSource* s, const std::string& dropped) {
    if (dropped.empty()) return 0;
    const std::string text = TRACE_ActionFindAddress(s, dropped);
    // The command runs before the dialog opens, so the search is already set up when the dialog
    // appears.
    WIN_RunWindowCommand(text.c_str());
    // The dialog shows the search set up: the terms between the prefix and the options.
    const std::string head = TRACE_SourceCommandPrefix(s) + ".F , ";
    // The head must match the start of the text from TRACE_ActionFindAddress, since its size is
    // the cut. The last " /NF" is taken, so that the same characters inside the dropped text do
    // not end the expression early. A dropped main leaves Y V.RANGE("main").
    const std::string expression = text.substr(head.size(), text.rfind(" /NF") - head.size());
    return TRACE_OpenFindDialog(WIN_CurrentWindow(), s, &expression) ? 1 : 0;
}

int TRACE_RunAction(int action) {
    // The selection of the window the action is in; another window's acts on the current source.
    const bool own = g_selection.source && g_selection.window == WIN_CurrentWindow();
    // Without a selection of its own, the window acts on the current source at that source's
    // current record; with no source at all nothing runs.
    TraceSource* s = own ? g_selection.source : TRACE_CurrentSource();
    if (!s) return 0;
    const std::int32_t record = own ? g_selection.record : *s->currentRecord;
    if (action == TA_PREV || action == TA_NEXT) {
        TRACE_ViewStep(WIN_CurrentWindow(), action == TA_PREV ? -1 : 1);
        return 1;
    }
    if (action == TA_GOTO) return TRACE_OpenGotoDialog(s) ? 1 : 0;
    if (action == TA_FIND) return TRACE_OpenFindDialog(WIN_CurrentWindow(), s) ? 1 : 0;
    // A protocol list charts its own protocol.
    const std::string* protocol = action == TA_CHART ? PROTO_ListCommandText(WIN_CurrentWindow()) : nullptr;
    // The protocol text is null for actions other than TA_CHART and for a window without a
    // protocol list; both take the ordinary command.
    const std::string text = protocol ? TRACE_ProtocolChartCommand(s, *protocol) : TRACE_ActionCommand(action, s, record);
    if (text.empty()) return 0;
    return WIN_RunWindowCommand(text.c_str());
}

const CommandEntry* TRACE_ButtonBar(int bar) {
    switch (bar) {
        case TRACE_BAR_SHORT: return kShortBar;
        case TRACE_BAR_PORT: return kPortBar;
        case TRACE_BAR_CPU_STATE: return kCpuStateBar;
        default: return kListBar;
    }
}

const CommandEntry* TRACE_ListButtonBar(const TraceSource* s) {
    // A null source gets the list bar. The port bar differs from it by having no Chart button.
    const bool port = s && (s->kind == TRACE_KIND_PORT || s->kind == TRACE_KIND_DORORUR);
    return TRACE_ButtonBar(port ? TRACE_BAR_PORT : TRACE_BAR_LIST);
}

const CommandEntry* TRACE_ViewButtons() { return kViewMenu; }

// Takes the record from g_selection without comparing windows, so TRACE_SelectActionRecord must
// have been called for the clicked line first.
const CommandEntry* TRACE_ListLocalMenu(bool ignored) {
    // The debugger's address pop-up on the record's address follows the list's own entries.
    const TraceSource* s = g_selection.source;
    const std::int32_t n = g_selection.record;
    if (s && n >= *s->firstRecord && n <= *s->lastRecord) {
        TraceRecord r{};
        s->readRecord(n, &r);
        EMU_SelectPopupAddress(r.address);
    } else {
        // With no source or a record out of range, the address selection is cleared, so that one
        // made for an earlier record is not left standing.
        EMU_ClearPopupSelection();
    }
    EMU_OpenAddressPopup();
    // Static, so that the entries outlive the call; the next call clears and refills own, which
    // makes a menu good only until then.
    static std::vector<CommandEntry> own, menu;
    own.clear();
    for (const CommandEntry* e = ignored ? kIgnoredRecordMenu : kUsedRecordMenu; e->flags; ++e) own.push_back(*e);
    own.push_back(kSeparator);
    own.push_back(kEnd);
    return EMU_MenuWithAddressPopup(own.data(), menu);
}
