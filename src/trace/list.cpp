#include "trace/list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/access.h"
#include "sym/sym.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/stat_context.h"
#include "trace/analyzer.h"
#include "trace/display/actions.h"
#include "trace/items.h"
#include "trace/names.h"
#include "trace/source.h"
#include "trace/timing/timing.h"
#include "views/disasm.h"
#include "views/list.h"
#include "win/guievent.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::size_t kRecordWidth = TRACE_RECORD_COLUMNS;
constexpr int kWalkBack = 256;        // records searched back for a branch target to decode from
constexpr int kMaxInstruction = 10;   // bytes of the longest instruction

struct ListWindow {
    TraceSource* source = nullptr;
    std::vector<TraceItem> items;
    std::int32_t first = TRACE_NOT_GIVEN, last = TRACE_NOT_GIVEN;
    bool track = false;
    std::uint32_t modes = 0;                 // the list modes, which More and Less step
    std::vector<std::int32_t> lineRecords;   // the record of each line drawn
    // The function nesting its FUNC and ti.FUNC columns print, of the data stamped.
    std::shared_ptr<StatContext> nesting;
    SourceStamp stamp;
};

// Whether an item is one of the columns of the function nesting or of the marks.
bool NestingColumn(const TraceItem& item) {
    const std::string k = TRACE_ItemKeywordLabel(item);
    return k == "func" || k == "funcr" || k == "ti.func" || k == "ti.funcin" || k.rfind("ti.mark", 0) == 0;
}

// The nesting of the list's source, analysed anew for new data; the list's statistic while it draws.
struct NestingScope {
    explicit NestingScope(ListWindow& lw) {
        if (!lw.nesting) return;
        if (TRACE_SourceStamp(lw.source) != lw.stamp) {
            TRACE_ResetStatContext(*lw.nesting, true);
            TRACE_IndexMarks(*lw.nesting);
            lw.stamp = TRACE_SourceStamp(lw.source);
        }
        if (!lw.nesting->closed) TRACE_AnalyseFully(*lw.nesting);
        TRACE_ListedStatistic() = lw.nesting.get();
    }
    ~NestingScope() { TRACE_ListedStatistic() = nullptr; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};
std::map<const WindowRecord*, ListWindow> g_windows;

bool IsFetch(const TraceRecord& r) { return (r.cycleClass & TRACE_CYCLE_PROGRAM) != 0; }

TraceRecord Read(std::int32_t n) {
    TraceRecord r;
    TRACE_CurrentSource()->readRecord(n, &r);
    return r;
}


// Per record of first..last: the disassembly when it is the first fetch of an instruction, ""
// for the further fetches of one, and a null entry for the records that are no fetch.
struct Decoded {
    bool fetch = false, start = false;
    std::string text;
    std::vector<std::string> source;   // the source lines that begin at the instruction
};

std::vector<Decoded> DecodeFetches(std::int32_t first, std::int32_t last, bool withSource) {
    const TraceSource* s = TRACE_CurrentSource();
    // Decode from a branch target (a fetch not behind the one before), or the oldest record.
    std::int32_t from = first;
    for (std::int32_t n = first, left = kWalkBack; n > *s->firstRecord && left > 0; --n, --left) {
        const TraceRecord r = Read(n);
        if (!IsFetch(r)) continue;
        std::int32_t m = n - 1;
        TraceRecord before{};
        while (m >= *s->firstRecord && !IsFetch(before = Read(m))) --m;
        from = n;
        if (m < *s->firstRecord || before.address.offset + 2 != r.address.offset) break;
    }
    std::vector<Decoded> out(static_cast<std::size_t>(std::max(0, last - first + 1)));
    std::uint32_t next = 0, end = 0;   // the next fetch expected inside the instruction, its end
    for (std::int32_t n = from; n <= last; ++n) {
        const TraceRecord r = Read(n);
        Decoded d;
        d.fetch = IsFetch(r);
        if (d.fetch) {
            const std::uint32_t a = r.address.offset;
            if (a == next && a < end) {
                next = a + 2;
            } else {
                std::uint8_t code[16] = {};
                AddressValue at = r.address;
                at.access = TRACE_ACCESS_P;
                EMU_ReadMemoryAnyWidth(at, code, sizeof code);
                const DisResult dr = DIS_Disassemble(at, code, kMaxInstruction, 0);
                d.start = true;
                d.text = dr.text;
                std::vector<std::pair<int, std::string>> lines;
                std::uint32_t lineEnd = 0;
                if (withSource && n >= first && LIST_SourceLines(a, &lines, &lineEnd))
                    for (const auto& l : lines) d.source.push_back(l.second);
                next = a + 2;
                end = a + std::max<std::uint32_t>(dr.length, 2);
            }
        }
        if (n >= first) out[static_cast<std::size_t>(n - first)] = d;
    }
    return out;
}

constexpr std::uint8_t kModeMix = 0xFE;
constexpr std::uint32_t kModeAsm = 0x2, kModeHll = 0x4;

// The list modes the list-mode items of a list set.
std::uint32_t Modes(const std::vector<TraceItem>& items) {
    std::uint32_t modes = 0;
    for (const TraceItem& i : items)
        if (i.flags & TI_LIST_MODE) modes |= i.parameter[0] == kModeMix ? kModeAsm | kModeHll : 1u << i.parameter[0];
    return modes;
}

bool Mixed(std::uint32_t modes) { return (modes & kModeAsm) != 0; }

std::string LineText(const std::vector<TraceItem>& items, std::uint32_t modes, std::int32_t n, const Decoded& d) {
    const TraceSource* s = TRACE_CurrentSource();
    const TraceRecord r = Read(n);
    TraceRecord before{}, after{};
    const bool hasBefore = n > *s->firstRecord, hasAfter = n < *s->lastRecord;
    if (hasBefore) before = Read(n - 1);
    if (hasAfter) after = Read(n + 1);
    const ItemRow row{s, n, &r, hasBefore ? &before : nullptr, hasAfter ? &after : nullptr};
    std::string line = TRACE_PrintRecordNumber(n, static_cast<int>(kRecordWidth));
    for (const TraceItem& item : items) {
        if ((item.flags & TI_LIST_MODE) || !item.print) continue;
        std::string c = item.print(item, row);
        c.resize(static_cast<std::size_t>(std::max(0, item.width)), ' ');
        line += " " + c;
    }
    // With the nesting columns the instructions are indented by the nesting depth.
    const StatContext* nesting = TRACE_ListedStatistic();
    const std::string indent = nesting && d.start ? std::string(2 * static_cast<std::size_t>(std::max(0, TRACE_NestingDepth(*nesting, n) - 1)), ' ') : "";
    if (Mixed(modes)) line += " " + (d.start ? indent + d.text : std::string());
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

constexpr int kSourceIndent = static_cast<int>(kRecordWidth) + 1;   // source rows start behind the record number

// The rows of a record: none for the further fetches of an instruction in Mix, the source lines
// that begin at an instruction in front of it.
std::vector<std::string> Rows(const std::vector<TraceItem>& items, std::uint32_t modes, std::int32_t n, const Decoded& d) {
    if (Mixed(modes) && d.fetch && !d.start) return {};
    std::vector<std::string> rows;
    for (const std::string& s : d.source) {
        rows.push_back(std::string(kSourceIndent, ' ') + s);
        while (rows.back().back() == ' ') rows.back().pop_back();
    }
    rows.push_back(LineText(items, modes, n, d));
    return rows;
}

constexpr const char* kStatusRecord = "     record";

// The header line: the column labels over their columns, and at the right the status corner.
void DrawHeader(WindowRecord* w, const std::vector<TraceItem>& items) {
    WIN_SelectOutputArea(1);
    WIN_ClearArea();
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    const std::string labels = TRACE_ListHeader(items);
    WIN_PutText(labels);
    const int corner = static_cast<int>(std::char_traits<char>::length(kStatusRecord));
    // The right edge of what the window shows.
    const int right = w->scrollColumn + std::min<int>(w->geometry.width - w->geometry.fixedColumns, w->contentWidth);
    WIN_SetPosition(std::max(static_cast<int>(labels.size()) + 1, right - corner), w->maxHeaderLines - 1);
    WIN_PutText(kStatusRecord);
}

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    TraceSource* s = it->second.source;
    TRACE_CurrentSource() = s;
    DrawHeader(w, it->second.items);
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    if (!s || s->queryState(0) == -1) return 1;   // nothing to read: the header's status alone
    std::int32_t first = it->second.first, last = it->second.last;
    TRACE_DefaultRecordRange(s, &first, &last);
    TRACE_ClampRecordRange(s, &first, &last);
    const std::int32_t top = first + w->scrollLine;
    const std::int32_t bottom = std::min(last, top + w->bufferLines);
    ListWindow& lw = it->second;
    const NestingScope nesting(lw);
    const std::vector<Decoded> decoded = DecodeFetches(top, bottom, Mixed(lw.modes));
    int line = 0;
    lw.lineRecords.clear();
    for (std::int32_t n = top; n <= bottom && line < w->bufferLines; ++n)
        for (const std::string& text : Rows(lw.items, lw.modes, n, decoded[static_cast<std::size_t>(n - top)])) {
            lw.lineRecords.push_back(n);
            WIN_SetPosition(0, w->scrollLine + line++);   // the body's positions are content lines
            WIN_PutText(text);
            WIN_FillToEndOfLine(WIN_BlankCell());
        }
    // Below the source's last record: the line that marks its end.
    if (bottom == *s->lastRecord && line < w->bufferLines) {
        WIN_SetPosition(0, w->scrollLine + line);
        WIN_PutText("+" + std::string(kRecordWidth - 1, '*'));
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = std::max(1, last - first + 1);
    w->contentWidth = 120;
    return 1;
}

void Destroyed(WindowRecord* w) { g_windows.erase(w); }

// A click or the local menu: the record under the cursor becomes the one the actions act on.
int WindowProc(WindowRecord* w, int message) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    if (message == 106) return TRACE_DropOnList(it->second.source, WIN_SharedText());
    if (message != 1 && message != 2) return 0;
    const int row = w->cursorLine - w->scrollLine;
    const std::vector<std::int32_t>& records = it->second.lineRecords;
    if (row < 0 || row >= static_cast<int>(records.size())) return message == 2 ? 1 : 0;
    const std::int32_t record = records[static_cast<std::size_t>(row)];
    TRACE_SelectActionRecord(w, it->second.source, record);
    w->localMenu = TRACE_ListLocalMenu(TRACE_IsRecordMarked(it->second.source, record) == 1);
    return message == 2 ? 1 : 0;   // the pop-up is the window system's to open
}

constexpr std::uint32_t K = CMD_KEYWORD;
int TrackOption(CommandValue) { return 1; }
// The source option FILE: the method's file source for this command.
int FileOption(CommandValue) {
    TRACE_CurrentSource() = TRACE_MethodFileSource();
    return 1;
}
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TRACK", nullptr, "  Track  ", 0, TrackOption, nullptr},
    {K, "FILE", nullptr, "  FILE   ", 0, FileOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

std::vector<TraceItem> TRACE_DefaultItems() { return TRACE_ItemsOf("DEFault"); }

std::string TRACE_PrintRecordNumber(std::int32_t n, int width) {
    char buf[16];
    if (n == 0) std::snprintf(buf, sizeof buf, "T0000000000");
    else std::snprintf(buf, sizeof buf, "%c%010lld", n < 0 ? '-' : '+', static_cast<long long>(n < 0 ? -static_cast<std::int64_t>(n) : n));
    // A narrower column keeps the sign (or T) and the low digits.
    const std::string s = buf;
    if (width < 1 || width >= static_cast<int>(s.size())) return s;
    return s.substr(0, 1) + s.substr(s.size() - static_cast<std::size_t>(width - 1));
}

std::string TRACE_ListHeader(const std::vector<TraceItem>& items) {
    std::string line(kRecordWidth, ' ');
    for (const TraceItem& item : items) {
        if ((item.flags & TI_LIST_MODE) || !item.print) continue;
        std::string label(item.label, strnlen(item.label, TI_LABEL_SIZE));
        label.resize(static_cast<std::size_t>(std::max(0, item.width)), ' ');
        line += " " + label;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::vector<std::string> TRACE_ListLines(const std::vector<TraceItem>& items, std::int32_t first, std::int32_t last) {
    std::vector<std::string> out;
    if (last < first) return out;
    const std::uint32_t modes = Modes(items);
    const std::vector<Decoded> decoded = DecodeFetches(first, last, Mixed(modes));
    for (std::int32_t n = first; n <= last; ++n) {
        const std::vector<std::string> rows = Rows(items, modes, n, decoded[static_cast<std::size_t>(n - first)]);
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

int TRACE_ListCommand(CommandValue) {
    ListWindow lw;
    TraceItemList items;
    TraceDisplayArgs& args = TRACE_DisplayArgs();
    args.items = &items;
    args.mode = TIP_LIST;
    TRACE_ParseDisplayArgs(1);
    lw.first = args.first, lw.last = args.last;
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    lw.source = TRACE_CurrentSource();
    if (!ANA_Present() || !lw.source) CBF_RaiseError("no Analyzer");
    if (items.slots.empty()) TRACE_DefaultItemList();
    lw.items = items.slots;
    lw.modes = Modes(lw.items);
    if (std::any_of(lw.items.begin(), lw.items.end(), NestingColumn)) {
        lw.nesting = std::make_shared<StatContext>();
        TRACE_InitStatContext(*lw.nesting, lw.source, STAT_FUNC, false);
        lw.nesting->logEvents = true;
    }
    if (!lw.source->origin) TRACE_CheckReadable(lw.source);
    ANA_BreakAutoTest();
    if (WindowRecord* w = TRACE_OpenTextWindow("Trace.List", 0, 1, 120, Redraw, Destroyed)) {
        w->windowProc = WindowProc;
        w->buttonMenu = TRACE_ListButtonBar(lw.source);
        w->localMenu = TRACE_ListLocalMenu(false);
        g_windows[w] = lw;
    }
    return 1;
}

void TRACE_ListMoreLess(bool less) {
    WindowRecord* w = WIN_CurrentWindow();
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return;
    it->second.modes = TRACE_StepListDetail(it->second.modes, less);
    w->changeFlags |= WIN_CH_REDRAW;
}

std::uint32_t TRACE_ListModes(const WindowRecord* w) {
    auto it = g_windows.find(w);
    return it == g_windows.end() ? 0 : it->second.modes;
}

WindowRecord* TRACE_OpenTextWindow(const char* title, int fixedColumns, int headerLines, int width,
                                   int (*redraw)(WindowRecord*), void (*destroyed)(WindowRecord*)) {
    WindowRecord* w = WIN_CreateWindow(0x80008, fixedColumns, headerLines, 0, 0, 0);
    if (!w) return nullptr;
    w->title = title;
    w->contentWidth = width;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->redraw = redraw;
    w->destroyNotify = destroyed;
    WIN_ShowNewWindow();
    return w;
}

void TRACE_MarkListsForUpdate() {
    for (auto& [w, lw] : g_windows) const_cast<WindowRecord*>(w)->changeFlags |= WIN_CH_REDRAW;
    TRACE_MarkTimingForUpdate();
}

void TRACE_ClearRecordCaches() {}

void TRACE_ResetListsForTests() {
    g_windows.clear();
    TRACE_SelectActionRecord(nullptr, nullptr, 0);
}
