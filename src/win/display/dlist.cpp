// The display-list writer: list heads, the paint stream with its run and escape rules, and the
// begin / end / send life cycle in the driver request area.
#include "win/display/dlist.h"

#include <algorithm>
#include <cstring>

#include "core/driver.h"
#include "win/window_system.h"
#include "win/input_queue.h"
#include "platform/clock.h"
#include "win/display/screen_state.h"
#include "win/slog.h"

namespace {

struct Writer {
    std::size_t pos = 0;        // offset of the next byte in the request area
    std::size_t headEnd = 0;
    bool open = false;
    int inFlight = 0;
    bool hold = false;
    int continuationSlot = 0;
    std::uint32_t lastSubmit = 0;
    // stream state
    int lastValue = -1;
    int repeat = 0;
    std::size_t lastValueBytes = 0;
    int attribute = -1;
    int lastLine = WIN_NO_LINE;
    int lastColumn = -1;
    bool extended = false;
    WinDisplayDamage damage;
};
Writer g_w;

constexpr std::size_t kListStart = 2;   // behind the length word

std::uint8_t* Area() {
    if (std::uint8_t* area = HOST_GetRequestBuffer()) return area;
    HOST_AllocTransferBuffers();
    return HOST_GetRequestBuffer();
}

void PutRaw(int v) {
    if (g_w.pos < HOST_TRANSFER_AREA) Area()[g_w.pos] = static_cast<std::uint8_t>(v);
    ++g_w.pos;
}

// Writes a value of the paint stream with its escape; returns the bytes written.
std::size_t PutValue(int v) {
    if (v >= 0 && v <= 4) {
        PutRaw(DL_CHAR_ESCAPE);
        PutRaw(v);
        return 2;
    }
    PutRaw(v);
    return 1;
}

void WriteHead() {
    const WinDisplayInfo& d = WIN_DisplayInfo();
    if (d.gui) {
        PutRaw(HOST_SLOT_HOST);
        PutRaw(DL_REQUEST_GUI);
    } else if (d.polled) {
        const std::uint32_t mode = WIN_InputModeWord();
        PutRaw(HOST_SLOT_HOST);
        PutRaw(DL_REQUEST_POLLED);
        PutRaw(16);
        PutRaw(static_cast<int>((mode >> 8) & 0xFF));
    } else {
        PutRaw(HOST_SLOT_SCREEN);
    }
}

void SetLength() { HOST_PutU16(Area(), static_cast<std::uint32_t>(g_w.pos - kListStart)); }

void Submit(int (*handler)(std::uint8_t*)) {
    SetLength();
    // The screen log keeps every list as it goes out, slot byte first. Its file writes are
    // requests built in this same area, so the log is given a copy and the list is put back
    // before it is sent.
    static std::uint8_t kept[HOST_TRANSFER_AREA];
    const std::size_t size = std::min<std::size_t>(kListStart + HOST_GetU16(Area()), HOST_TRANSFER_AREA);
    std::memcpy(kept, Area(), size);
    WIN_SlogRecord(kept + kListStart, size - kListStart);
    std::memcpy(Area(), kept, size);
    ++g_w.inFlight;
    g_w.open = false;
    g_w.lastSubmit = PLAT_Clock().TickMs();
    HOST_SendBufferedRequest(handler);
}

// Event words of a reply go to the input queue (which replaces what overflows it).
void PostReplyEvents(const std::uint8_t* words, int count) {
    if (count <= 0) return;
    static std::uint16_t events[WIN_QUEUE_WORDS];
    const int n = count < WIN_QUEUE_WORDS ? count : WIN_QUEUE_WORDS;
    for (int i = 0; i < n; ++i) events[i] = HOST_GetU16(words + 2 * i);
    WIN_PostEvent(events, n);
}

void CharReply(const std::uint8_t* reply) {
    const int length = HOST_GetU16(reply);
    if (length == 0) return;
    WinDisplayDamage& d = g_w.damage;
    if (!WIN_DisplayInfo().polled) {
        d.wholeScreen = true;
        if (reply[2] == 1) d.newColumns = reply[3], d.newLines = reply[4];
        return;
    }
    const int kind = reply[2];
    if (kind == 1) {
        d.newColumns = reply[3];
        d.newLines = reply[4];
    } else if (kind == 2 || kind == 3) {
        d.wholeScreen = true;
    } else if (kind >= 4 && kind != 255) {
        if (kind > d.right) d.right = kind;
        if (reply[3] > d.bottom) d.bottom = reply[3];
        if (reply[4] < d.left) d.left = reply[4];
        if (reply[5] < d.top) d.top = reply[5];
    }
    // A length beyond the reply area is cut to what the area can hold.
    const int room = static_cast<int>((HOST_TRANSFER_AREA - 6) / 2);
    const int words = (length - 4) / 2;
    PostReplyEvents(reply + 6, words < room ? words : room);
}

int CharReplyHandler(std::uint8_t* reply) {
    if (g_w.inFlight > 0) --g_w.inFlight;
    CharReply(reply);
    return 0;
}

}  // namespace

void WIN_ResetDisplayWriter() {
    g_w = Writer{};
    WIN_PendingDisplay() = WinPendingDisplay{};
}

void WIN_BeginDisplayList() {
    g_w.pos = kListStart;
    WriteHead();
    g_w.headEnd = g_w.pos;
    g_w.open = true;
    WIN_ResetUpdateState();
}

std::uint8_t* WIN_ListStart() { return Area() + kListStart; }
std::size_t WIN_ListLength() { return g_w.pos - kListStart; }
bool WIN_ListEmpty() { return g_w.pos == g_w.headEnd; }
bool WIN_ListNearlyFull(std::size_t headroom) { return WIN_ListLength() + headroom >= WIN_BLOCK_SIZE; }

void WIN_ListPut8(int v) { PutRaw(v); }
void WIN_ListPut16(int v) {
    PutRaw(v & 0xFF);
    PutRaw((v >> 8) & 0xFF);
}
void WIN_ListPut32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) PutRaw(static_cast<int>((v >> (8 * i)) & 0xFF));
}
void WIN_ListPutText(const char* text, std::size_t maxLength) {
    for (std::size_t i = 0; text && text[i] && i < maxLength; ++i) PutRaw(static_cast<std::uint8_t>(text[i]));
    PutRaw(0);
}
void WIN_ListPutBytes(const void* bytes, std::size_t n) {
    const std::uint8_t* b = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < n; ++i) PutRaw(b[i]);
}
void WIN_ListUnwrite(std::size_t n) { g_w.pos = n > g_w.pos - g_w.headEnd ? g_w.headEnd : g_w.pos - n; }

void WIN_ResetUpdateState() {
    g_w.lastValue = -1;
    g_w.repeat = 0;
    g_w.attribute = -1;
    g_w.lastLine = WIN_NO_LINE;
    g_w.lastColumn = -1;
}

void WIN_FlushRunLength() {
    if (g_w.lastValue >= 0) {
        if (g_w.repeat == 1) {
            PutValue(g_w.lastValue);
        } else if (g_w.repeat >= 2) {
            g_w.pos -= g_w.lastValueBytes;
            PutRaw(DL_REPEAT);
            PutRaw(g_w.repeat + 1);
            PutRaw(g_w.lastValue);
        }
    }
    g_w.lastValue = -1;
    g_w.repeat = 0;
}

void WIN_EmitUpdateValue(int v) {
    v &= 0xFF;
    if (v == g_w.lastValue && g_w.repeat < 254) {
        ++g_w.repeat;
        return;
    }
    // A value not repeated yet is in the list already: nothing to flush.
    if (g_w.repeat != 0) WIN_FlushRunLength();
    g_w.lastValueBytes = PutValue(v);
    g_w.lastValue = v;
}

void WIN_EmitAttributeChange(std::uint16_t attribute) {
    WIN_FlushRunLength();
    const int low = attribute & 0xFF, high = attribute >> 8;
    const bool highChanged = g_w.attribute < 0 || ((g_w.attribute >> 8) & 0xFF) != high;
    PutRaw(DL_ATTRIBUTE);
    // A low byte of 247 would read as the 16-bit form's marker, so it always takes that form.
    if ((g_w.extended && highChanged) || low == DL_ATTRIBUTE16) {
        PutRaw(DL_ATTRIBUTE16);
        PutRaw(low);
        PutRaw(high);
    } else {
        PutRaw(low);
    }
    g_w.attribute = attribute;
}

void WIN_EmitTextCells(const ScreenCell* cells, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint16_t attribute = WIN_CellAttribute16(cells[i]);
        if (attribute != g_w.attribute) WIN_EmitAttributeChange(attribute);
        WIN_EmitUpdateValue(WIN_CellChar(cells[i]));
    }
}

void WIN_EmitPosition(int column, int line) {
    WIN_FlushRunLength();
    PutRaw(DL_POSITION);
    PutRaw(column > 255 ? 255 : column);
    PutRaw(line > 255 ? 255 : line);
    g_w.lastLine = line;
    g_w.lastColumn = column - 1;
}

void WIN_SetExtendedAttributes(bool on) { g_w.extended = on; }
int WIN_StreamAttribute() { return g_w.attribute; }
int WIN_StreamLastLine() { return g_w.lastLine; }
int WIN_StreamLastColumn() { return g_w.lastColumn; }
void WIN_NoteEmittedCell(int column, int line) {
    g_w.lastColumn = column;
    g_w.lastLine = line;
}
void WIN_SetContinuationSlot(int slot) { g_w.continuationSlot = slot; }

void WIN_SendUpdate(int kind) {
    if (!g_w.open) WIN_BeginDisplayList();
    WIN_FlushRunLength();
    const bool gui = WIN_DisplayInfo().gui;
    const bool empty = g_w.pos == g_w.headEnd || (g_w.pos == g_w.headEnd + 1 && Area()[g_w.headEnd] == DL_FIRST);
    if (kind == 0) {
        PutRaw(DL_END_PAINT);
        PutRaw(DL_CONTINUED);
    } else if (kind == 1 && !(gui && empty)) {
        // An empty GUI update goes out as its head alone: a poll that returns queued input.
        PutRaw(DL_END);
    } else if (kind == 2) {
        PutRaw(DL_CONTINUED);
    }
    if (gui) {
        Submit(WIN_GuiReplyHandler);
        if (kind == 1) return;
        WIN_BeginDisplayList();
        if (kind == 0) {
            PutRaw(DL_CONTENTS);
            PutRaw(g_w.continuationSlot);
        }
        return;
    }
    const bool polled = WIN_DisplayInfo().polled;
    if (!empty || polled || PLAT_Clock().TickMs() - g_w.lastSubmit > 1000) Submit(CharReplyHandler);
    WIN_BeginDisplayList();
    PutRaw(DL_FIRST);
}

void WIN_SendBuiltList() { Submit(WIN_GuiReplyHandler); }

bool WIN_IsDisplayListHead(const std::uint8_t* body, std::size_t n) {
    const WinDisplayInfo& d = WIN_DisplayInfo();
    if (!d.gui && !d.polled) return n >= 1 && body[0] == HOST_SLOT_SCREEN;
    return n >= 2 && body[0] == HOST_SLOT_HOST && body[1] == (d.gui ? DL_REQUEST_GUI : DL_REQUEST_POLLED);
}

void WIN_SendRawList(const std::uint8_t* body, std::size_t n) {
    if (n + kListStart > HOST_TRANSFER_AREA) return;
    std::memcpy(Area() + kListStart, body, n);
    g_w.pos = kListStart + n;
    Submit(WIN_DisplayInfo().gui ? WIN_GuiReplyHandler : CharReplyHandler);
}

void WIN_SendEmptyDisplayList() {
    WIN_BeginDisplayList();
    PutRaw(DL_END);
    Submit(WIN_DisplayInfo().gui ? WIN_GuiReplyHandler : CharReplyHandler);
}

void WIN_HoldGuiEvents() { g_w.hold = true; }
bool WIN_GuiEventsHeld() { return g_w.hold; }
void WIN_SetGuiEventHold(bool on) { g_w.hold = on; }
int WIN_RequestsInFlight() { return g_w.inFlight; }
// Every submission returns after its reply handler ran, so outside one there is nothing to wait
// for; reached from inside one (a nested pump) it must not wait on itself either.
void WIN_WaitRequestsDone() {}
std::uint32_t WIN_LastSubmitTick() { return g_w.lastSubmit; }

int WIN_GuiReplyHandler(std::uint8_t* reply) {
    if (g_w.inFlight > 0) --g_w.inFlight;
    WIN_QueueDisplayReply(reply);
    return 0;
}

int WIN_CountingReplyHandler(std::uint8_t*) {
    if (g_w.inFlight > 0) --g_w.inFlight;
    return 0;
}

const WinDisplayDamage& WIN_DisplayDamage() { return g_w.damage; }
void WIN_ResetDisplayDamage() { g_w.damage = WinDisplayDamage{}; }

WinPendingDisplay& WIN_PendingDisplay() {
    static WinPendingDisplay pending;
    return pending;
}
