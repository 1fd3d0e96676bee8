/*
 * Parses a search text, an optional file pattern and options, then opens a window whose redraws do
 * the searching. Each redraw runs the search for one time slice, paints the hits found so far and
 * flags the window for another redraw until the search state reaches 0. The search data lives in
 * g_grep, keyed by the window record, and is dropped when the window is destroyed. Source lines
 * are read from their files only when a painted row needs them, and are then kept with the window.
 */
#include "views/grep.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "sym/sym.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr int kMaxHits = 1000;
constexpr std::uint32_t kSliceMs = 100;
constexpr int kFixedColumns = 22;
constexpr std::uint32_t kPlain = 0x2000000, kFileAttribute = 0x2001400, kSourceAttribute = 0x2001C00,
                        kBusyAttribute = 0x2007E00;
constexpr int kWord = 0x01, kCase = 0x02;

// The state runs 1, 2, 0, and index is the resume point within the current phase. The hits vector
// is sized up front because the search writes through its raw data pointer; used bounds the rows
// that may be read, while count is just the number shown in the header.
struct GrepWindow {
    std::string text, pattern;
    int flags = 0;
    int state = 1;
    std::int32_t index = 0;
    std::vector<SymSourceHit> hits = std::vector<SymSourceHit>(kMaxHits);
    int used = 0, count = 0;
    std::map<std::uint32_t, std::vector<std::string>> files;   // source id -> its lines
};

struct GrepState {
    std::map<const WindowRecord*, GrepWindow> windows;
    int flags = 0;
};
GrepState g_grep;

GrepWindow* WindowOf(const WindowRecord* w) {
    auto it = g_grep.windows.find(w);
    return it == g_grep.windows.end() ? nullptr : &it->second;
}

const char* Filter(const GrepWindow& g) { return g.pattern == "*" ? "" : g.pattern.c_str(); }

// Runs the search for at most one slice: locating the module sources first, then the text.
void Continue(GrepWindow& g) {
    const std::uint32_t deadline = HOST_GetTickCount() + kSliceMs;
    // The signed difference keeps the test right when the tick counter wraps: with a deadline of
    // 0x10 and a tick of 0xFFFFFFF0 it is -0x20, so the slice goes on. The time is checked between
    // calls only, so one long call can overrun the slice.
    while (g.state != 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) < 0) {
        if (g.state == 1) {
            g.index = SYM_LocateNextModuleSource(static_cast<std::uint32_t>(g.index), Filter(g));
            // A negative index ends a phase. The text search must start from 0, not from that end
            // mark, and may begin within the same slice.
            if (g.index < 0) g.state = 2, g.index = 0;
        } else {
            g.index = SYM_SearchSourceText(static_cast<std::uint32_t>(g.index), Filter(g), g.text.c_str(), g.flags,
                                           g.hits.data(), &g.used, kMaxHits, &g.count);
            if (g.index < 0) g.state = 0;
        }
    }
}

const std::vector<std::string>& Lines(GrepWindow& g, SourceRecord* src) {
    // The entry is made before the file is opened, so a file that cannot be opened is remembered
    // as having no lines and is not tried again at each redraw. The returned reference survives
    // later insertions, since map nodes do not move.
    auto [it, fresh] = g.files.try_emplace(src->id);
    if (!fresh) return it->second;
    if (FileObject* f = SYM_OpenSourceFile(src)) {
        std::string all;
        char buffer[4096];
        for (int n; (n = FILE_Read(f, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
        FILE_Close(f);
        std::size_t at = 0;
        while (at < all.size()) {
            std::size_t nl = all.find('\n', at);
            if (nl == std::string::npos) nl = all.size();
            std::string line = all.substr(at, nl - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            it->second.push_back(line);
            // Stepping past the newline means a final one adds no empty line: "a\r\nb\n" gives "a"
            // and "b".
            at = nl + 1;
        }
    }
    return it->second;
}

void Put(const std::string& text, std::uint32_t attribute) {
    WIN_SetAttribute(attribute);
    WIN_PutChars(text.c_str(), static_cast<int>(text.size()));
}

int Redraw(WindowRecord* w) {
    GrepWindow* g = WindowOf(w);
    if (!g) return 0;
    Continue(*g);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    char header[32];
    if (g->state == 1) Put("load files ", kBusyAttribute);
    else if (g->state == 2) std::snprintf(header, sizeof header, "hits:%5d ", g->count), Put(header, kBusyAttribute);
    else std::snprintf(header, sizeof header, "hits:%5d", g->count), Put(header, kPlain);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    Put(std::string(10, ' ') + "       line ", kPlain);
    const int lines = std::max(1, w->geometry.height - w->geometry.headerLines);
    // Rows past the last hit are painted too, as blanks, so that old text does not stay on the
    // screen.
    for (int row = 0; row < lines; ++row) {
        const int entry = w->scrollLine + row;
        std::string fixed(kFixedColumns - 1, ' '), body;
        std::uint32_t attribute = kPlain;
        if (entry < g->used) {
            const SymSourceHit& h = g->hits[static_cast<std::size_t>(entry)];
            SourceRecord* src = SYM_LineSource(h.record);
            if (h.line < 0) {
                body = src ? std::string(src->name, src->nameLength) : "";
                attribute = kFileAttribute;
            } else {
                const int number = h.record->firstLine + h.line;
                char digits[16];
                std::snprintf(digits, sizeof digits, "%10d", number);
                // The number fills columns 11 to 20, right-aligned under the word "line", and the
                // bar lands in column 21, the last of the 22 fixed columns.
                fixed.replace(11, 10, digits);
                if (src) {
                    const std::vector<std::string>& text = Lines(*g, src);
                    if (number >= 1 && static_cast<std::size_t>(number) <= text.size())
                        body = text[static_cast<std::size_t>(number - 1)];
                }
                attribute = kSourceAttribute;
            }
        }
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, entry);
        Put(fixed + "|", kPlain);
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, entry);
        Put(body, attribute);
        WIN_SetAttribute(kPlain);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = std::max(1, g->used);
    if (g->state != 0) w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int Check(WindowRecord* w) {
    if (GrepWindow* g = WindowOf(w); g && g->state != 0) w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int WindowProc(WindowRecord* w, int message) {
    if (message != WIN_MSG_DOUBLE) return 0;
    // GREP_RowAddress adds the scroll position itself, so the cursor line is first made relative
    // to the window.
    const std::uint32_t address = GREP_RowAddress(w, w->cursorLine - w->scrollLine);
    if (!address) return 1;
    char text[64];
    std::snprintf(text, sizeof text, "Data.List 0x%X", address);
    WIN_RunWindowCommand(text);
    return 1;
}

void Destroyed(WindowRecord* w) { g_grep.windows.erase(w); }

int Flag(CommandValue value) {
    g_grep.flags |= static_cast<int>(value);
    return 1;
}
CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "W", "WORD", "  Word   ", kWord, Flag, nullptr},
    {CMD_KEYWORD, "C", "CASE", "  Case   ", kCase, Flag, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::string StringArgument(bool optional) {
    CBF_SkipBlanks();
    if (optional && (!*CBF_Cursor() || *CBF_Cursor() == '/' || *CBF_Cursor() == '\n')) return "";
    EMU_ParseArg(PAR_BIT_STRING);
    std::string s = PAR_Result().value.s;
    // A string of 255 characters still passes; 256 raises the error.
    if (s.size() > 255) CBF_RaiseAtArgument("##cbf_toolongspec");
    return s;
}

}  // namespace

int GREP_Command(std::intptr_t) {
    GrepWindow g;
    g.text = StringArgument(false);
    g.pattern = StringArgument(true);
    // Flag only ORs bits in, so options from an earlier command would stick without this reset.
    g_grep.flags = 0;
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g.flags = g_grep.flags;
    WindowRecord* w = WIN_CreateWindow(0x80008, kFixedColumns, 2, 0, 0, 0);
    if (!w) return 1;
    // The search must be registered before the window is shown, because Redraw paints nothing for
    // a window it cannot find in the map.
    g_grep.windows[w] = std::move(g);
    w->kindNumber = 33;
    w->title = "Data.GREP";
    w->contentWidth = 256;
    w->contentHeight = 1;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    WIN_ShowNewWindow();
    return 1;
}

int GREP_SearchState(const WindowRecord* w) {
    const GrepWindow* g = WindowOf(w);
    return g ? g->state : -1;
}
int GREP_HitCount(const WindowRecord* w) {
    const GrepWindow* g = WindowOf(w);
    return g ? g->count : 0;
}
// The row counts from the top visible line. File rows have a negative line and give 0, as do rows
// outside the hits found so far.
std::uint32_t GREP_RowAddress(const WindowRecord* w, int row) {
    const GrepWindow* g = WindowOf(w);
    const int entry = w->scrollLine + row;
    if (!g || entry < 0 || entry >= g->used || g->hits[static_cast<std::size_t>(entry)].line < 0) return 0;
    return g->hits[static_cast<std::size_t>(entry)].record->start;
}
void GREP_ResetForTests() { g_grep = GrepState{}; }
