// The access log's ring, its window and local menu.
#include "views/data/accesslog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kStoppedByUser = 1;
// Errors that leave the log running: a user break and a running target.
constexpr int kIgnoredErrors[] = {4, 6};
constexpr int kRangeWidth = 18;
constexpr std::uint32_t kStopAttribute = 0x78;
constexpr std::uint8_t kMoreMarker = 0x1D;
const char* const kKindNames[] = {"READ  ", "WRITE ", "GO    ", "RESET ", "BREAK ", "SOFTBP"};

// Recording writes at `next`, and `newest` remembers that slot so that the data bytes can follow
// in a second call. `full` turns true at the first wrap and tells where the oldest entry lies.
// `stop` is 0 while recording, 1 after the Stop button, otherwise the code of the error that froze
// the log.
struct LogState {
    std::vector<AccessLogEntry> ring = std::vector<AccessLogEntry>(DATA_LOG_DEFAULT_SIZE);
    std::uint32_t next = 0, newest = 0;
    bool full = false;
    std::uint32_t stop = 0;
    AddressValue last{0, 0};
    std::int32_t generation = 0;   // counts the changes, so that open windows redraw after each
};
LogState g_log;

// The window's copy of the generation it last drew (word 0 holds the title brackets).
std::int32_t& DrawnOf(WindowRecord* w) { return w->creatorWords[1]; }

// The log changes with the debugger's accesses, not with the window: an open log redraws when
// the ring or its stop word changed since it was drawn.
int Check(WindowRecord* w) {
    if (DrawnOf(w) != g_log.generation) w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Separator() { WIN_PutCell(0xC400u | 0x10u); }

int Redraw(WindowRecord* w) {
    DrawnOf(w) = g_log.generation;
    const std::uint32_t count = static_cast<std::uint32_t>(g_log.ring.size());
    // One row more than the ring has slots, for the stop line that may follow the last entry.
    w->contentHeight = static_cast<std::int32_t>(count + 1);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_SetAttribute(0);
    WIN_PutString("access");
    Separator();
    WIN_PutString("address");
    WIN_PutString(std::string(kRangeWidth - 7, ' ').c_str());
    Separator();
    WIN_PutString("width ");
    Separator();
    WIN_PutString("data                     ");
    Separator();
    WIN_PutString("time          ");
    Separator();
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    const std::vector<AccessLogEntry> entries = DATA_LogEntries();
    int line = 0;
    for (const AccessLogEntry& e : entries) {
        WIN_SetPosition(0, line++);
        WIN_SetAttribute(0);
        // Stored kinds 1 to 6 pick names 0 to 5; a larger kind falls back to the last name instead
        // of running past the table.
        WIN_PutString(kKindNames[std::min<std::uint32_t>(e.kind - 1, 5)]);
        Separator();
        char range[40];
        const AddressValue a{e.address, e.access};
        // The range end is inclusive: address 0x100 with length 4 ends at 0x103. Length 0 takes
        // the single-address form, as length - 1 would wrap.
        int n = e.length ? EMU_FormatRangeFixed(range, a, AddressValue{e.address + e.length - 1, e.access})
                         : EMU_FormatAddressFixed(range, a);
        while (n < kRangeWidth) range[n++] = ' ';
        WIN_PutChars(range, kRangeWidth);
        Separator();
        char text[32];
        // Read, write and go entries print a width; the rest print six blanks so that the next
        // column stays aligned.
        if (e.kind <= 3) std::snprintf(text, sizeof text, "%5u.", e.width);
        else std::snprintf(text, sizeof text, "      ");
        WIN_PutString(text);
        Separator();
        for (std::uint32_t i = 0; i < 8; ++i) {
            // Eight cells are drawn whatever the length: 3 valid bytes give three hex pairs and
            // five blank cells.
            if (i < e.length && e.dataValid) std::snprintf(text, sizeof text, "%02X ", e.data[i]);
            else std::snprintf(text, sizeof text, "   ");
            WIN_PutString(text);
        }
        WIN_PutChar(e.length > 8 ? kMoreMarker : ' ');
        Separator();
        std::snprintf(text, sizeof text, "%10u.%03u", e.time / 1000, e.time % 1000);
        WIN_PutString(text);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    if (g_log.stop) {
        WIN_SetPosition(0, line++);
        WIN_SetAttribute(kStopAttribute << 8);
        WIN_PutString(g_log.stop == kStoppedByUser ? "stopped" : EMU_ErrorInfo(static_cast<int>(g_log.stop)).text);
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SetAttribute(0);
    }
    // 1 once the ring is filled, 2 while slots are still empty.
    return entries.size() >= count ? 1 : 2;
}

int Start(CommandValue) {
    g_log.stop = 0;
    ++g_log.generation;
    return 1;
}
int Stop(CommandValue) {
    g_log.stop = kStoppedByUser;
    ++g_log.generation;
    return 1;
}
int Clear(CommandValue) {
    DATA_LogReset();
    return 1;
}
// The button bar.
const LocalMenuEntry kMenu[] = {
    {CMD_SOFTKEY, "", "", "         ", 0, Start, "[:on]Start"},
    {CMD_SOFTKEY, "", "", "         ", 0, Stop, "[:off]Stop"},
    {CMD_SOFTKEY, "", "", "         ", 0, Clear, "[:init]Clear"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kSizePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <size> ", 0, nullptr, nullptr}, kEnd};

// Closing the window empties the log and also clears the stop word, so a stopped log records
// again.
void Closed(WindowRecord*) { DATA_LogReset(); }

}  // namespace

// Appends one entry, overwriting the oldest once the ring has wrapped. A null address repeats the
// last one passed in. The entry starts with dataValid 0 until its bytes are supplied.
void DATA_LogAccess(const AddressValue* address, std::uint32_t length, int width, int kind) {
    if (g_log.stop) return;
    ++g_log.generation;
    if (address) g_log.last = *address;
    AccessLogEntry& e = g_log.ring[g_log.next];
    g_log.newest = g_log.next;
    e = AccessLogEntry{g_log.last.offset, g_log.last.access, length, static_cast<std::uint32_t>(width),
                       static_cast<std::uint32_t>(kind + 1), HOST_GetTickCount(), 0, {}};
    if (++g_log.next == g_log.ring.size()) {
        g_log.next = 0;
        g_log.full = true;
    }
}

// Fills in the entry made by the latest DATA_LogAccess, so it has to come right after that call.
// Bytes beyond the eighth are dropped, while the entry keeps its full length and the window shows
// the marker.
void DATA_LogAccessData(const std::uint8_t* data, std::uint32_t length) {
    if (g_log.stop) return;
    ++g_log.generation;
    AccessLogEntry& e = g_log.ring[g_log.newest];
    // An empty write carries no data (and may carry no buffer).
    if (length) std::memcpy(e.data, data, std::min<std::uint32_t>(length, 8));
    e.dataValid = 1;
}

void DATA_LogNoteError(int code) {
    if (std::find(std::begin(kIgnoredErrors), std::end(kIgnoredErrors), code) != std::end(kIgnoredErrors)) return;
    // Success codes let it run again; any other error freezes the events that led to it.
    g_log.stop = code <= 1 ? 0u : static_cast<std::uint32_t>(code);
    ++g_log.generation;
}

// Clearing the kinds is enough to empty the ring, since readers stop at the first kind 0. The
// ring's size and the last address survive.
void DATA_LogReset() {
    g_log.next = g_log.newest = 0;
    g_log.full = false;
    g_log.stop = 0;
    ++g_log.generation;
    for (AccessLogEntry& e : g_log.ring) e.kind = 0;
}

std::vector<AccessLogEntry> DATA_LogEntries() {
    std::vector<AccessLogEntry> out;
    const std::size_t n = g_log.ring.size();
    // After a wrap the oldest entry is the one to be overwritten next: a full ring of 4 with
    // `next` at 1 is read in slot order 1, 2, 3, 0.
    const std::size_t first = g_log.full ? g_log.next : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const AccessLogEntry& e = g_log.ring[(first + i) % n];
        if (e.kind == 0) break;
        out.push_back(e);
    }
    return out;
}
std::uint32_t DATA_LogStopWord() { return g_log.stop; }

int DATA_LogCommand(std::intptr_t) {
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kSizePrompt);
    const bool sized = !(type & PAR_BIT_EMPTY);
    const std::int64_t size = sized ? PAR_Result().value.i : 0;
    CBF_EndOfArguments();
    // Bounds are checked ahead of the execute-mode test, so a bad size is reported even when the
    // command is not run.
    if (sized && size < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (sized && size > 0x10000) CBF_RaiseError("##cbf_valtoolarge");
    if (!CBF_ExecuteMode()) return 0;
    // Only a different size discards the entries; the same size or none just shows the window. The
    // reset has to accompany the resize, because `next` and `newest` could index past a smaller
    // ring.
    if (sized && static_cast<std::size_t>(size) != g_log.ring.size()) {
        g_log.ring.assign(static_cast<std::size_t>(size), AccessLogEntry{});
        DATA_LogReset();
    }
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, 2, 0, 0, 0);
    if (!w) return 1;
    w->title = "Data.LOG";
    w->contentWidth = kRangeWidth + 57;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->destroyNotify = Closed;
    w->buttonMenu = kMenu;
    WIN_ShowNewWindow();
    return 1;
}

void DATA_ResetLogForTests() { g_log = LogState{}; }
