// The input event queue and its reader.
#include "win/input_queue.h"

#include <cstring>

#include "core/driver.h"
#include "core/cmdend.h"
#include "win/window_system.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/guievent.h"

namespace {

// One spare word behind the queue: the overflow marker of a record that did not fit always has
// room, however full the queue was.
constexpr int kWords = WIN_QUEUE_WORDS + 1;

struct EventQueue {
    std::uint16_t w[kWords] = {WIN_EV_NONE, WIN_EV_NONE};
    int fill = 2;
    bool breakFlag = false;
    bool answered = false;
    int moveColumns = 0, moveLines = 0;
    int speedX = 0, speedY = 0;
    bool nothingTyped = false;
    bool alternate[2] = {false, false};
    bool everyMove = false;
    bool captured = false;
    int capturedX = 0, capturedY = 0;
};
EventQueue g_q;

int Pending() { return g_q.fill - 2; }
void Terminate() { g_q.w[g_q.fill] = 0; }

// A record that did not fit: the overflow marker in its place. After any record that fitted the
// fill count is at most QUEUE_WORDS - 1, so the first marker fits; a full queue already ends with one.
// A break event also raises the core's break flag, which long operations and the script runner
// poll; taking the event out of the queue hands it to the dispatcher instead.
void NoteBreak(const std::uint16_t* words) {
    if (words[0] != WIN_EV_BREAK) return;
    g_q.breakFlag = true;
    HOST_SetBreakPending(true);
}

void MarkOverflow(const std::uint16_t* words) {
    NoteBreak(words);
    if (g_q.fill < WIN_QUEUE_WORDS) g_q.w[g_q.fill++] = WIN_EV_OVERFLOW;
    Terminate();
}

// Appends one record; returns false when it became the overflow marker.
bool Append(const std::uint16_t* words, int count) {
    if (count <= 0) return true;
    if (g_q.fill + count >= WIN_QUEUE_WORDS) {
        MarkOverflow(words);
        return false;
    }
    NoteBreak(words);
    std::memcpy(g_q.w + g_q.fill, words, static_cast<std::size_t>(count) * 2);
    g_q.fill += count;
    Terminate();
    return true;
}

// Appends a record and lets the window manager apply it at once when it can.
void AppendRecord(const std::uint8_t* record) {
    const int count = HOST_GetU16(record) / 2;
    if (count <= 0) return;
    static std::uint16_t words[WIN_QUEUE_WORDS];
    const int n = count < WIN_QUEUE_WORDS ? count : WIN_QUEUE_WORDS;
    for (int i = 0; i < n; ++i) words[i] = HOST_GetU16(record + 2 + 2 * i);
    if (n < count) {   // cannot fit whatever is queued: the marker only
        MarkOverflow(words);
        return;
    }
    const int start = g_q.fill;
    if (!Append(words, n)) return;
    if (WIN_ApplyGuiEventEarly(g_q.w + start, n)) {
        g_q.w[start] = WIN_EV_HANDLED;
        g_q.fill = start + 1;
        Terminate();
    }
}

// Moves the first pending word into the current event (0x6101 when nothing is pending). The fill
// count decides what is pending, so a code word 0 from a display reply is read, not taken for the
// terminator with everything behind it lost.
void Shift() {
    if (g_q.fill <= 2) {
        g_q.w[2] = WIN_EV_NONE;
        g_q.fill = 3;
    }
    if (g_q.w[1] != WIN_EV_NONE) g_q.w[0] = g_q.w[1];
    g_q.w[1] = g_q.w[2];
    WIN_ConsumeGuiEvent(1);
}

int Biased(std::uint16_t v) { return static_cast<int>(v & 0x3FFF) - 8192; }

// Absolute pointer position -> cell, with the edge rule for positions beyond the screen.
void AbsoluteCell(std::uint16_t raw, int cell, int cells, int* index, int* offset) {
    const int v = raw & 0x3FFF;
    int i = v / cell;
    *offset = v % cell;
    if (i >= cells) i = (raw & 0x2000) ? 0 : cells - 1;
    *index = i;
}

// The word index behind the command-line entries (0x6202) at the front of the pending events.
int EndOfLeadingCommandLines() {
    int i = 2;
    while (i < g_q.fill && g_q.w[i] == WIN_EV_COMMAND_LINE) {
        const int bytes = i + 1 < g_q.fill ? g_q.w[i + 1] : 0;
        i += 4 + (bytes + 1) / 2;
    }
    return i < g_q.fill ? i : g_q.fill;
}

}  // namespace

// ---- Filling -------------------------------------------------------------------------------

bool WIN_PostEvent(const std::uint16_t* words, int count) { return Append(words, count); }
bool WIN_PostKey(std::uint16_t code) { return Append(&code, 1); }

bool WIN_PostCommandLine(const char* text, int kind) {
    // A line is never cut to a shorter one that would run: one longer than the command line can
    // hold is posted at the full size of the line buffer, which the interpreter refuses as too long.
    int n = static_cast<int>(strnlen(text, WIN_COMMAND_LINE_CHARS));
    std::uint16_t words[4 + WIN_COMMAND_LINE_CHARS / 2] = {};
    words[0] = WIN_EV_COMMAND_LINE;
    words[1] = static_cast<std::uint16_t>(n);
    words[2] = static_cast<std::uint16_t>(n & 0xFF);
    words[3] = static_cast<std::uint16_t>(kind);
    for (int i = 0; i < n; ++i) {
        auto c = static_cast<std::uint8_t>(text[i]);
        words[4 + i / 2] |= static_cast<std::uint16_t>((i & 1) ? c << 8 : c);
    }
    return Append(words, 4 + (n + 1) / 2);
}

void WIN_QueueDisplayReply(const std::uint8_t* reply) {
    AppendRecord(reply);
    if (HOST_GetU16(reply)) g_q.answered = true;
}

bool WIN_DisplayAnswered() { return g_q.answered; }

void WIN_QueueGuiEvent(const std::uint8_t* record) {
    const bool empty = HOST_GetU16(record) < 2;
    AppendRecord(record);
    if (WIN_GuiEventsHeld()) return;
    if (WIN_RequestsInFlight() == 0) HOST_Loop().serveInterComRequests();
    const std::uint16_t first = Pending() > 0 ? g_q.w[2] : 0;
    if (Pending() == 0 || (WIN_GuiEventLength(g_q.w + 2, Pending()) == 0 && first != WIN_EV_NONE &&
                           first != WIN_EV_HANDLED)) {
        if (empty && WIN_RequestsInFlight() == 0) HOST_FinishCommand(0);
        return;
    }
    WIN_GetInputEvent();
    HOST_DelayPoll();
    WIN_DispatchGuiEvent(WIN_CurrentEvent());
    HOST_FinishCommand(0);
}

void WIN_ReleaseGuiEvents() { WIN_SetGuiEventHold(false); }

// ---- Reading -------------------------------------------------------------------------------

namespace {
WinInputEventObserver g_eventObserver = nullptr;
}  // namespace

void WIN_SetInputEventObserver(WinInputEventObserver observer) { g_eventObserver = observer; }

std::uint16_t WIN_GetInputEvent() {
    WinScreenState& s = WIN_Screen();
    g_q.moveColumns = g_q.moveLines = 0;
    g_q.breakFlag = false;
    int moveTime = 0, deltaX = 0, deltaY = 0;
    for (;;) {
        Shift();
        std::uint16_t code = g_q.w[1];
        if (code >= 0xC000) {
            // Merge this and every directly following pointer move.
            const int column0 = s.cursorColumn, line0 = s.cursorLine;
            int column = column0, line = line0;
            for (;;) {
                moveTime += code & 0x3FFF;
                std::uint16_t p[4] = {};
                for (int i = 0; i < 4 && i < Pending(); ++i) p[i] = g_q.w[2 + i];
                if (WIN_AbsolutePointer()) {
                    if (static_cast<std::int32_t>(PLAT_Clock().TickMs() - s.cursorDeadline) >= 0) {
                        AbsoluteCell(p[2], s.cellWidth, s.columns, &column, &s.cellOffsetX);
                        AbsoluteCell(p[3], s.cellHeight, s.lines, &line, &s.cellOffsetY);
                        s.pointerX = p[2] & 0x3FFF;
                        s.pointerY = p[3] & 0x3FFF;
                    }
                } else {
                    const int dx = Biased(p[0]), dy = Biased(p[1]);
                    deltaX += dx;
                    deltaY += dy;
                    s.pointerX += dx;
                    s.pointerY += dy;
                    int ox = s.cellOffsetX + dx, oy = s.cellOffsetY + dy;
                    while (ox < 0) ox += s.cellWidth, --column;
                    while (ox >= s.cellWidth) ox -= s.cellWidth, ++column;
                    while (oy < 0) oy += s.cellHeight, --line;
                    while (oy >= s.cellHeight) oy -= s.cellHeight, ++line;
                    s.cellOffsetX = ox;
                    s.cellOffsetY = oy;
                    if (g_q.captured) {
                        g_q.capturedX += Biased(p[2]);
                        g_q.capturedY += Biased(p[3]);
                    }
                }
                WIN_ConsumeGuiEvent(4);
                if (Pending() == 0 || g_q.w[2] < 0xC000) break;
                Shift();
                code = g_q.w[1];
            }
            g_q.moveColumns = column - column0;
            g_q.moveLines = line - line0;
            if (g_q.moveColumns == 0 && g_q.moveLines == 0 && !g_q.everyMove) {
                if (!WIN_AbsolutePointer() && !g_q.captured) WIN_SendInputMode();
                g_q.w[1] = g_q.w[0];
                continue;
            }
            break;
        }
        // Button codes: combined press/release codes become their parts.
        switch (code) {
            case 0x0B: case 0x18: case 0x19: code = 0x2121; break;
            case 0x2015: code = 0x2011; WIN_PushEvent(0x2013); break;
            case 0x2017: code = g_q.alternate[0] ? 0x2012 : 0x2011; break;
            case 0x2018: code = 0x2011; WIN_PushEvent(0x2014); WIN_PushEvent(0x2013); break;
            case 0x2025: code = 0x2021; WIN_PushEvent(0x2023); break;
            case 0x2027: code = g_q.alternate[1] ? 0x2022 : 0x2021; break;
            case 0x2028: code = 0x2021; WIN_PushEvent(0x2024); WIN_PushEvent(0x2023); break;
            default: break;
        }
        g_q.w[1] = code;
        if (code == 0x3111 || code == 0x3112 || code == 0x3114 || code == 0x3118) {
            if (code == 0x3111) ++g_q.moveColumns;
            if (code == 0x3112) ++g_q.moveLines;
            if (code == 0x3114) --g_q.moveColumns;
            if (code == 0x3118) --g_q.moveLines;
            WIN_CenterCursorInCell();
            if (Pending() > 0 && (g_q.w[2] & 0xFF00) == 0x3100) continue;
            if (g_q.moveColumns == 0 && g_q.moveLines == 0) continue;
        }
        break;
    }
    if (g_q.w[1] == WIN_EV_BREAK) HOST_SetBreakPending(false);
    if (g_q.w[1] == WIN_EV_NONE) g_q.nothingTyped = true;
    else if (g_eventObserver) g_eventObserver(g_q.w[1]);
    if (moveTime > 0) {
        const int mx = WIN_AbsolutePointer() ? g_q.moveColumns : deltaX;
        const int my = WIN_AbsolutePointer() ? g_q.moveLines : deltaY;
        g_q.speedX = mx * 65536 / s.cellWidth / moveTime;
        g_q.speedY = my * 65536 / s.cellHeight / moveTime;
    } else {
        g_q.speedX = g_q.speedY = 0;
    }
    return g_q.w[1];
}

std::uint16_t WIN_CurrentEvent() { return g_q.w[1]; }
std::uint16_t WIN_PreviousEvent() { return g_q.w[0]; }
void WIN_SetCurrentEvent(std::uint16_t code) { g_q.w[1] = code; }
bool WIN_QueueEmpty() { return Pending() == 0; }
int WIN_QueueLength() { return Pending(); }
std::uint16_t WIN_PeekQueue(int index) { return index >= 0 && index < Pending() ? g_q.w[2 + index] : 0; }

void WIN_ConsumeGuiEvent(int n) {
    if (n <= 0) return;
    if (Pending() <= n) {
        g_q.fill = 2;
    } else {
        std::memmove(g_q.w + 2, g_q.w + 2 + n, static_cast<std::size_t>(Pending() - n) * 2);
        g_q.fill -= n;
    }
    Terminate();
}

int WIN_TakeEventWords(std::uint16_t* out, int n) {
    const int k = n < Pending() ? n : Pending();
    if (k <= 0) return 0;
    std::memcpy(out, g_q.w + 2, static_cast<std::size_t>(k) * 2);
    WIN_ConsumeGuiEvent(k);
    return k;
}

int WIN_ReadEventIfInRange(int n, std::uint16_t low, std::uint16_t high) {
    WIN_ConsumeGuiEvent(n);
    if (Pending() == 0 || g_q.w[2] < low || g_q.w[2] > high) return 0;
    WIN_GetInputEvent();
    return 1;
}

void WIN_MoveToFront(int index) {
    if (index <= 0 || index >= Pending()) return;
    static std::uint16_t head[WIN_QUEUE_WORDS];
    std::memcpy(head, g_q.w + 2, static_cast<std::size_t>(index) * 2);
    std::memmove(g_q.w + 2, g_q.w + 2 + index, static_cast<std::size_t>(Pending() - index) * 2);
    std::memcpy(g_q.w + 2 + Pending() - index, head, static_cast<std::size_t>(index) * 2);
}

void WIN_PushEvent(std::uint16_t code) {
    if (g_q.fill >= WIN_QUEUE_WORDS) return;   // full: nothing can go in front
    std::memmove(g_q.w + 3, g_q.w + 2, static_cast<std::size_t>(Pending()) * 2);
    g_q.w[2] = code;
    ++g_q.fill;
    Terminate();
}

void WIN_PushEnterKey() { WIN_PushEvent(WIN_EV_ENTER); }

void WIN_ClearQueue() {
    g_q.fill = 2;
    Terminate();
}

void WIN_ResetEventQueue() {
    const bool alternate0 = g_q.alternate[0], alternate1 = g_q.alternate[1];
    std::memset(g_q.w, 0, sizeof g_q.w);
    g_q.w[0] = g_q.w[1] = WIN_EV_NONE;
    g_q.fill = 2;
    g_q.breakFlag = false;
    HOST_SetBreakPending(false);
    g_q.moveColumns = g_q.moveLines = 0;
    g_q.alternate[0] = alternate0;
    g_q.alternate[1] = alternate1;
}

// ---- Queue services ------------------------------------------------------------------------

void WIN_DrainInputEvents() {
    if (WIN_DisplayGui()) return;
    do {
        WIN_DisplayPoll();
        WIN_WaitRequestsDone();
    } while (WIN_GetInputEvent() != WIN_EV_NONE);
}

int WIN_CountQueuedEvents(std::uint16_t code) {
    int n = 0;
    for (int i = 2; i < g_q.fill; ++i) {
        if (g_q.w[i] == code) ++n;
        if (g_q.w[i] > 0x6FFF) break;
    }
    return n;
}

void WIN_BufferTypeAhead() {
    if (WIN_DisplayGui() || g_q.fill <= 4) return;
    static std::uint16_t kept[WIN_QUEUE_WORDS];
    int n = 0;
    // Moving the events is no new break: both flags stay as they were.
    const bool brk = g_q.breakFlag, pending = HOST_BreakPending();
    while (Pending() > 0) {
        const std::uint16_t code = WIN_GetInputEvent();
        if (code < 0xC000 && code != WIN_EV_NONE) kept[n++] = code;
    }
    g_q.fill = 2;
    Append(kept, n);
    g_q.breakFlag = brk;
    HOST_SetBreakPending(pending);
}

void WIN_TrimEventQueue() {
    if (!WIN_DisplayGui()) return;
    if (g_q.w[1] == WIN_EV_DISPLAY_RESET) WIN_ForceRedraw();
    const int i = EndOfLeadingCommandLines();
    if (i < g_q.fill) {
        g_q.fill = i;
        Terminate();
    }
}

void WIN_DropQueuedCommands() {
    if (!WIN_DisplayGui()) return;
    const int i = EndOfLeadingCommandLines();
    WIN_ConsumeGuiEvent(i - 2);
}

std::uint16_t WIN_SkipRepeatEvents() {
    while (Pending() > 0 && (g_q.w[2] == 0x2016 || g_q.w[2] == 0x2026 || g_q.w[2] == 0x2036)) WIN_GetInputEvent();
    return Pending() > 0 ? g_q.w[2] : 0;
}

// ---- What the reader leaves behind ---------------------------------------------------------

bool WIN_BreakFlag() { return g_q.breakFlag; }
void WIN_SetBreakFlag(bool on) { g_q.breakFlag = on; }
int WIN_CursorMoveColumns() { return g_q.moveColumns; }
int WIN_CursorMoveLines() { return g_q.moveLines; }
int WIN_PointerSpeedX() { return g_q.speedX; }
int WIN_PointerSpeedY() { return g_q.speedY; }
bool WIN_NothingTyped() { return g_q.nothingTyped; }
void WIN_SetNothingTyped(bool on) { g_q.nothingTyped = on; }
void WIN_SetButtonAlternate(int button, bool on) {
    if (button == 0 || button == 1) g_q.alternate[button] = on;
}
void WIN_SetEveryPointerMove(bool on) { g_q.everyMove = on; }
void WIN_SetPointerCaptured(bool on) { g_q.captured = on; }
int WIN_CapturedPointerX() { return g_q.capturedX; }
int WIN_CapturedPointerY() { return g_q.capturedY; }

int HOST_EventLength(int index) {
    std::uint16_t code = WIN_PeekQueue(index);
    if (code >= 0x7000 && code <= 0x7FFF) return 1 + ((code & 0xFF) + 1) / 2;
    // A GUI event with a payload is stepped over whole: the words of its text are no codes.
    if (code >= 0x6200 && code <= 0x62FF && index < Pending()) {
        const int n = WIN_GuiEventLength(g_q.w + 2 + index, Pending() - index);
        if (n > 0) return n;
    }
    return 1;
}
