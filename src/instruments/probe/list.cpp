// The device's record displays over its sources: the record-range routines, the List window of
// its display items, and REF, GOTO and Find.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "expr/genfunc_neighbours.h"
#include "instruments/pattern/probe_pattern.h"
#include "instruments/probe/items.h"
#include "instruments/probe/probe.h"
#include "trace/list.h"
#include "trace/source.h"
#include "core/general.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// The decimal length of the largest 32-bit magnitude, 2147483648. Record numbers are padded to at
// least this many digits, so a field of up to ten characters can be cut from their right end.
constexpr int kDigits = 10;

// The state of one open List window, which the redraw, the pop-up and the menu commands share. An
// end of the range that was not given stays ZB_NOT_GIVEN here and is resolved at each use, so the
// window follows a source whose first and last record change.
struct ListWindow {
    ProbeSource* source = nullptr;
    std::vector<TraceItem> items;
    std::int32_t from = ZB_NOT_GIVEN, to = ZB_NOT_GIVEN;
    std::int32_t popupRecord = ZB_NOT_GIVEN;   // the record line the pop-up was opened on
};
// Keyed by the window itself: ZB_ListCommand adds the entry once the window is open and Destroyed
// removes it. Lookups go through find, so a window without an entry is passed over rather than
// given an empty one.
std::map<const WindowRecord*, ListWindow> g_lists;
// The terms of the last Find, kept for a Find without any. There is one set for all sources, so a
// search can be repeated on another source.
std::vector<TraceItem> g_lastTerms;

bool g_fileOption = false;
int FileOption(CommandValue) {
    g_fileOption = true;
    return 1;
}
int TrackOption(CommandValue) { return 1; }
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kListOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 0, FileOption, nullptr},
    {K, "T", "TRACK", "  Track  ", 0, TrackOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kFileOption[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 0, FileOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The options of a display command; /FILE makes the file source current for it.
void ReadOptions(const CommandEntry* table) {
    // The option's handler can only set the flag, so it is cleared here; otherwise one /FILE would
    // hold for the commands after it.
    g_fileOption = false;
    CBF_ReadOptions(table);
    // Assigned without /FILE too, so that an earlier command's choice does not last. Callers must
    // therefore take ZB_CurrentSource() after the options are read, not before.
    ZB_CurrentSource() = g_fileOption ? ZB_FileSource() : ZB_GroupSource();
}

// Strips the blanks on both sides, then pads on the left: " 1F " at width 4 gives "  1F".
// All-blank text becomes empty and then pure padding. Text longer than the width is returned
// whole, which pushes the columns behind it to the right.
std::string RightAligned(std::string text, int width) {
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    const std::size_t w = static_cast<std::size_t>(std::max(0, width));
    return text.size() >= w ? text : std::string(w - text.size(), ' ') + text;
}

std::string Header(const std::vector<TraceItem>& items) {
    // Nine characters, as wide as ZB_NUMBER_COLUMNS, so the labels stand over their columns. Items
    // without a print function are left out both here and in Columns; the two must skip the same
    // items.
    std::string h = "   record";
    for (const TraceItem& item : items)
        if (item.print) h += " " + RightAligned(std::string(item.label, strnlen(item.label, TI_LABEL_SIZE)), item.width);
    return h;
}

// The item columns of a record, each behind a blank.
std::string Columns(const std::vector<TraceItem>& items, const ItemRow& row) {
    std::string text;
    for (const TraceItem& item : items)
        if (item.print) text += " " + RightAligned(item.print(item, row), item.width);
    return text;
}

}  // namespace

std::string ZB_RecordLine(const std::vector<TraceItem>& items, ProbeSource* s, std::int32_t n) {
    if (n > *s->last) return "+********";
    if (n < *s->first) return "-********";
    ProbeRecord r{};
    r.time = ZB_NO_TIME;
    r.flags = 0;
    s->read(n, &r);
    if (!r.flags) return " ????????";
    // The records beside it, for the time columns.
    TraceRecord record{}, previous{}, next{};
    ZB_ToTraceRecord(r, n, s, &record);
    // Gives null beyond either end of the recording, so the first record has no previous one and
    // the last no next one. The results point into this function's locals and hold only until the
    // line is built.
    const auto neighbour = [&](std::int32_t at, TraceRecord* out) -> const TraceRecord* {
        if (at < *s->first || at > *s->last) return nullptr;
        ProbeRecord p{};
        p.time = ZB_NO_TIME;
        s->read(at, &p);
        ZB_ToTraceRecord(p, at, s, out);
        return out;
    };
    const ItemRow row{ZB_TraceSourceOf(s), n, &record, neighbour(n - 1, &previous), neighbour(n + 1, &next)};
    return ZB_FormatRecordNumber(n, static_cast<int>(ZB_NUMBER_COLUMNS)) + Columns(items, row);
}

// Dresses the live levels up as a record so that the same column code prints them. When the levels
// cannot be read, the output string is left untouched.
bool ZB_LiveColumns(const std::vector<TraceItem>& items, std::string* out) {
    std::uint64_t levels = 0;
    if (!ZB_ReadLiveInputs(&levels)) return false;
    ProbeRecord r{};
    // The 64 level bits are split over two data words: bits 0 to 31 go to the first, 32 to 63 to
    // the second.
    r.data[0] = static_cast<std::uint32_t>(levels);
    r.data[1] = static_cast<std::uint32_t>(levels >> 32);
    r.time = ZB_NO_TIME;
    r.flags = ZB_REC_SAMPLE | ZB_REC_LIVE;
    ProbeSource* s = ZB_LiveSource();
    TraceRecord record{};
    // The levels belong to no record, so the number is ZB_NOT_GIVEN and the row below has no
    // neighbours.
    ZB_ToTraceRecord(r, ZB_NOT_GIVEN, s, &record);
    *out = Columns(items, ItemRow{ZB_TraceSourceOf(s), ZB_NOT_GIVEN, &record, nullptr, nullptr});
    return true;
}

namespace {

int Redraw(WindowRecord* w) {
    auto it = g_lists.find(w);
    if (it == g_lists.end()) return 0;
    ListWindow& lw = it->second;
    // The current source is shared with the commands and the other lists, and the last of them may
    // have left a different one there.
    ZB_CurrentSource() = lw.source;
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    // Positions are content lines: the header stays on the view's first line, content line c
    // below it shows record from + c - 1.
    const int top = w->scrollLine;
    WIN_SetPosition(0, top);
    WIN_PutText(Header(lw.items));
    // Without readable records only the header and one status line are drawn, and the content size
    // stays as the last full redraw set it.
    if (lw.source->state(1) == -1) {
        WIN_SetPosition(0, top + 1);
        WIN_PutText(ZB().processing ? "PROCESSING" : "");
        return 1;
    }
    // Resolved in copies: writing the defaults back to the window would freeze its range at this
    // moment's recording.
    std::int32_t from = lw.from, to = lw.to;
    ZB_DefaultRange(lw.source, &from, &to);
    for (int line = top + 1; line < top + w->bufferLines; ++line) {
        WIN_SetPosition(0, line);
        WIN_PutText(ZB_RecordLine(lw.items, lw.source, from + line - 1));
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // A window's height more than the range, so that the lines below its end show that they lie
    // past the recording's end.
    w->contentHeight = std::max(1, to - from + 2) + std::max(0, w->geometry.height - 2);
    w->contentWidth = 120;
    return 1;
}

// Without this, a later window at the same address would find the old window's state.
void Destroyed(WindowRecord* w) { g_lists.erase(w); }

// ---- Menus ----------------------------------------------------------------------------------
// The window's commands name its group: the pattern generator's steps are "P.", the rest "A.".
bool PatternList(const ListWindow& lw) { return lw.source != ZB_LiveSource() && lw.source != ZB_FileSource(); }

ListWindow* CurrentList() {
    auto it = g_lists.find(WIN_CurrentWindow());
    return it == g_lists.end() ? nullptr : &it->second;
}

// A command on the pop-up's record: the group's letter, the command, the record and, for the
// loaded file, its option.
int RecordCommand(CommandValue verb) {
    ListWindow* lw = CurrentList();
    if (!lw || lw->popupRecord == ZB_NOT_GIVEN) return 1;
    // The verb is the address of a string literal, packed into the command value by ZB_VERB. Set
    // Ref on record -15 of the loaded file runs "A.REF -15. /FILE".
    std::string text = std::string(PatternList(*lw) ? "P." : "A.") + reinterpret_cast<const char*>(verb) + " " +
                       std::to_string(lw->popupRecord) + ".";
    if (lw->source == ZB_FileSource()) text += " /FILE";
    return WIN_RunWindowCommand(text.c_str());
}

// Set Zero moves the zero point onto the record's time.
int SetZero(CommandValue) {
    ListWindow* lw = CurrentList();
    if (!lw || lw->popupRecord == ZB_NOT_GIVEN) return 1;
    ProbeRecord r{};
    r.time = ZB_NO_TIME;
    lw->source->read(lw->popupRecord, &r);
    if (r.time == ZB_NO_TIME) return 1;
    char time[64] = {};
    // The time is taken relative to the present zero point. The difference is signed, so a record
    // before that point gives a negative time.
    WIN_FormatTimeLongTrimmed(time, static_cast<std::int64_t>(r.time) - COM_ZeroPoint());
    std::string text = time;
    text.erase(0, text.find_first_not_of(' '));
    return WIN_RunWindowCommand(("ZERO " + text).c_str());
}

int MenuCommand(CommandValue which) {
    ListWindow* lw = CurrentList();
    if (!lw) return 1;
    const bool pattern = PatternList(*lw);
    switch (which) {
    case 0: return WIN_RunWindowCommand(pattern ? "Pattern" : "Analyzer");
    // Goto and Find take their arguments on the command line.
    case 1: return WIN_EditCommandText("", pattern ? "P.GOTO " : "A.GOTO ", -1);
    default: return WIN_EditCommandText("", pattern ? "P.F " : "A.F ", -1);
    }
}

constexpr std::uint32_t M = CMD_SOFTKEY;
// The button bar; the pop-up shows it below the record's commands.
const LocalMenuEntry kButtons[] = {
    {M, "", "", " Setup   ", 0, MenuCommand, "[:aconfig]Setup..."},
    {M, "", "", "  Goto   ", 1, MenuCommand, "[:jumpto]Goto..."},
    {M, "", "", "  Find   ", 2, MenuCommand, "[:find]Find..."},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#define ZB_VERB(v) reinterpret_cast<CommandValue>(v)
// kStepPopup copies entries 0, 1, 3 and 4 of this table by index, so a change of order here must
// be carried over there.
const LocalMenuEntry kRecordPopup[] = {
    {M, "", "", "Set Ref  ", ZB_VERB("REF"), RecordCommand, "[:setref]Set Ref"},
    {M, "", "", "Set Zero ", 0, SetZero, "[:setzero]Set Zero"},
    {M, "", "", "  View   ", ZB_VERB("V"), RecordCommand, "[:aview]View"},
    {M, "", "", "  List   ", ZB_VERB("L"), RecordCommand, "[:alist]List"},
    {M, "", "", " Timing  ", ZB_VERB("T"), RecordCommand, "[:atiming]Timing"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The pattern generator's steps have no View.
const LocalMenuEntry kStepPopup[] = {
    kRecordPopup[0], kRecordPopup[1], kRecordPopup[3], kRecordPopup[4],
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef ZB_VERB

// The pop-up opens on a record line with that record's commands; elsewhere the bar's alone.
int ListProc(WindowRecord* w, int message) {
    auto it = g_lists.find(w);
    if (it == g_lists.end() || message != WIN_MSG_CONTEXT) return 0;
    ListWindow& lw = it->second;
    // Cleared before the checks below, so that a pop-up opened off the records cannot act on the
    // record of an earlier one.
    lw.popupRecord = ZB_NOT_GIVEN;
    w->localMenu = nullptr;
    int line = 0;
    // The view's first line, at scrollLine, is the header and stands for no record.
    if (!WIN_CursorContentCell(w, nullptr, &line, nullptr) || line <= w->scrollLine || lw.source->state(0) == -1) return 0;
    std::int32_t from = lw.from, to = lw.to;
    ZB_DefaultRange(lw.source, &from, &to);
    // The same mapping from line to record as in Redraw; the two must change together, or the
    // pop-up acts on another record than the one shown.
    const std::int32_t n = from + line - 1;
    if (n < *lw.source->first || n > *lw.source->last) return 0;
    lw.popupRecord = n;
    w->localMenu = PatternList(lw) ? kStepPopup : kRecordPopup;
    return 0;
}

// A record argument and the options: the record, or false when none was given.
bool ReadRecordArg(std::int32_t* n) {
    // Receives the second end of a range, which is then dropped: only the first record counts.
    std::int32_t to = ZB_NOT_GIVEN;
    ZB_ReadRangeArg(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS | CBF_ARG_EMPTY | PAR_BIT_EMPTY, n, &to);
    ReadOptions(kFileOption);
    CBF_EndOfArguments();
    return *n != ZB_NOT_GIVEN;
}

// The commands call this once they really execute and before they use the source's records.
void Readable(ProbeSource* s) {
    if (s->state(0) == -1) CBF_RaiseError(s->hardware ? "#ana_isarmed" : "#ana_notload");
}

}  // namespace

// Pads to ten digits, keeps the last width characters and overwrites the first of them with the
// sign. At width 9, -15 becomes "-00000015" and 0 becomes "T00000000"; eight digits remain for the
// number. The width must lie between 1 and 10.
std::string ZB_FormatRecordNumber(std::int32_t n, int width) {
    // Widened before negating, as the lowest 32-bit number has no positive counterpart in 32 bits.
    const std::int64_t v = n < 0 ? -static_cast<std::int64_t>(n) : n;
    std::string digits = std::to_string(v);
    digits.insert(0, static_cast<std::size_t>(std::max(0, kDigits - static_cast<int>(digits.size()))), '0');
    std::string shown = digits.substr(digits.size() - static_cast<std::size_t>(width));
    shown[0] = n < 0 ? '-' : n > 0 ? '+' : 'T';
    return shown;
}

// The trace commands' range reader: its not-given marker is this device's.
static_assert(ZB_NOT_GIVEN == TRACE_NOT_GIVEN);
void ZB_ReadRangeArg(std::uint32_t flags, std::int32_t* from, std::int32_t* to) {
    *from = *to = ZB_NOT_GIVEN;
    // With no flags nothing is parsed, and both ends stay not given.
    if (flags) TRACE_ParseRecordRange(flags, from, to);
}

// Fills in only the missing ends; a given end may still lie outside the recording until
// ZB_ClampRange is applied.
void ZB_DefaultRange(const ProbeSource* s, std::int32_t* from, std::int32_t* to) {
    if (*from == ZB_NOT_GIVEN) *from = *s->first;
    if (*to == ZB_NOT_GIVEN) *to = *s->last;
}

// A range wholly outside the recording comes out reversed: 200 to 300 on records 0 to 99 becomes
// 200 to 99, over which a counting loop runs zero times.
void ZB_ClampRange(const ProbeSource* s, std::int32_t* from, std::int32_t* to) {
    *from = std::max(*from, *s->first);
    *to = std::min(*to, *s->last);
}

// The stored record outlasts the request: REF without an argument and Find without terms take it
// up again.
void ZB_TrackRecord(ProbeSource* s, std::int32_t n) {
    *s->requested = n;
    *s->request = 1;
}

int ZB_ListCommand(CommandValue) {
    ListWindow lw;
    const ZbItemArgs args = ZB_ReadItemList(1, TIP_LIST);
    lw.items = args.items;
    lw.from = args.first;
    lw.to = args.last;
    ReadOptions(kListOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    lw.source = ZB_CurrentSource();
    // A single record given is a range of that one record, not one from there to the end.
    if (lw.from != ZB_NOT_GIVEN && lw.to == ZB_NOT_GIVEN) lw.to = lw.from;
    ZB_SuspendDeviceAutoTest();
    lw.source->state(1);
    const char* title = lw.source == ZB_PatternSource() ? "ZB::Pattern.List" : "ZB::Analyzer.List";
    if (WindowRecord* w = TRACE_OpenTextWindow(title, 0, 0, 120, Redraw, Destroyed, kButtons)) {
        // The window is the key, so its state can only be stored after it has been opened; a
        // redraw before this point finds no entry and draws nothing.
        g_lists[w] = lw;
        w->windowProc = ListProc;
    }
    return 1;
}

// Without an argument the reference goes to the record requested last, for instance by GOTO or
// Find.
int ZB_RefCommand(CommandValue) {
    std::int32_t n = ZB_NOT_GIVEN;
    const bool given = ReadRecordArg(&n);
    if (!CBF_ExecuteMode()) return 0;
    ProbeSource* s = ZB_CurrentSource();
    Readable(s);
    *s->ref = given ? n : *s->requested;
    if (s == ZB_LiveSource()) ZB_RefreshLiveTimeMarks();
    ZB_MarkChanged();
    return 1;
}

int ZB_GotoCommand(CommandValue) {
    std::int32_t n = ZB_NOT_GIVEN;
    if (!ReadRecordArg(&n) || !CBF_ExecuteMode()) return 0;
    ProbeSource* s = ZB_CurrentSource();
    Readable(s);
    // A record outside the recording goes to its nearest end: 500 on records 0 to 99 gives 99. The
    // inner maximum keeps the bounds in order for std::clamp when the source is empty, and the
    // first record results.
    ZB_TrackRecord(s, std::clamp(n, *s->first, std::max(*s->first, *s->last)));
    return 1;
}

int ZB_FindCommand(CommandValue) {
    const ZbItemArgs args = ZB_ReadItemList(1, TIP_SEARCH);
    const std::int32_t from = args.first, to = args.last;
    std::vector<TraceItem> terms = args.items;
    ReadOptions(kFileOption);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ProbeSource* s = ZB_CurrentSource();
    Readable(s);
    // Copies, because the test for a continued search below must still see whether a start was
    // given.
    std::int32_t low = from, high = to;
    ZB_DefaultRange(s, &low, &high);
    ZB_ClampRange(s, &low, &high);
    // Find without terms searches on behind the record found last.
    if (terms.empty()) {
        terms = g_lastTerms;
        // With record 40 found last, the search resumes at 41. A given start wins, and a last
        // record before the range does not pull the start out of it.
        if (from == ZB_NOT_GIVEN && *s->requested >= low) low = *s->requested + 1;
    }
    g_lastTerms = terms;
    if (terms.empty()) {
        WIN_ShowMessageText("not setup");
        return 1;
    }
    std::int32_t found = ZB_NOT_GIVEN;
    ProbeRecord r{};
    TraceRecord t{};
    for (std::int32_t n = low; n <= high && found == ZB_NOT_GIVEN; ++n) {
        r.time = ZB_NO_TIME;
        s->read(n, &r);
        ZB_ToTraceRecord(r, n, s, &t);
        if (TRACE_ItemsMatch(terms, t)) found = n;
    }
    // Reads for instance "found in (41)--(99) at 57" or "not found in (41)--(99)", with the range
    // really searched.
    std::string text = std::string(found != ZB_NOT_GIVEN ? "" : "not ") + "found in (" + std::to_string(low) + ")--(" +
                       std::to_string(high) + ")";
    if (found != ZB_NOT_GIVEN) text += " at " + std::to_string(found);
    WIN_ShowMessageText(text.c_str());
    // Written on a miss too, so that an earlier hit does not linger.
    PAR_Neighbours().found = found != ZB_NOT_GIVEN ? 1 : 0;
    if (found != ZB_NOT_GIVEN) ZB_TrackRecord(s, found);
    return 1;
}

// Accepts exactly one single-line item numbered 0 to ZB_LINES - 1 that is not a port line, and
// returns its number. For anything else it returns -1 with the cursor put back, so the caller can
// read the same text in another way.
int ZB_TryLineItem() {
    const char* at = CBF_Cursor();
    ZbItemScope scope;
    const std::vector<TraceItem> items = TRACE_ReadItemAtCursor(TIP_LIST);
    if (items.size() == 1 && (items[0].flags & TI_SINGLE_LINE) && items[0].line >= 0 && items[0].line < ZB_LINES &&
        !(items[0].flags & TI_PORT_LINE))
        return items[0].line;
    CBF_SetCursor(at);
    return -1;
}

// Drops the lists' state without closing windows; one still open then finds no entry, and Redraw
// leaves it alone.
void ZB_ResetDisplaysForTests() {
    g_lists.clear();
    g_lastTerms.clear();
}
