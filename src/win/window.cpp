// The window list, the slot-id table, creation of records and their destruction.
#include "win/window.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/module.h"
#include "win/store_win.h"
#include "win/display/dlist.h"
#include "win/display/graphic.h"
#include "win/display/palette_field.h"
#include "win/display/screen_state.h"
#include "win/form.h"
#include "win/marks.h"
#include "win/wincmd_internal.h"
#include "win/page.h"
#include "win/refresh.h"
#include "win/scrollbar_char.h"
#include "win/window_alloc.h"
#include "win/window_internal.h"
#include "win/winmgr.h"

namespace {

// Keeps the window records in one shared state, g_win. A record is in two tables: the list, in
// z-order with the front-most window at 0, and the slots, whose index stays the same for the
// window's life. Commands first leave placement, prefix and creation mode in g_win;
// WIN_CreateWindow then gets a record from WIN_AllocWindowRecord, fills it from them and makes it
// current. WIN_DestroyWindow takes the record out of both tables and lets other modules forget it
// before deleting it. Changes of the order leave redraw flags for the drawing code.
WinState g_win;

// The low byte of a cell is its character, here a blank in both constants; the header cell differs
// in the bits above it.
constexpr ScreenCell kHeaderCell = (2u << 24) | 0xCC00u | 32u;
constexpr ScreenCell kBodyCell = 32u;

// Has to follow every change of the order: listPosition mirrors the index, and RemoveFromList
// trusts it without searching.
void Renumber() {
    for (int i = 0; i < g_win.count; ++i) g_win.list[i]->listPosition = i;
}

// The record must be in the list. Removing B from A, B, C gives A, C and a null in the freed last
// place. The record itself stays alive and keeps its slot.
void RemoveFromList(WindowRecord* w) {
    const int at = w->listPosition;
    for (int i = at; i + 1 < g_win.count; ++i) g_win.list[i] = g_win.list[i + 1];
    g_win.list[--g_win.count] = nullptr;
    Renumber();
}

// The position must lie between 0 and the count, and there must be room for one more. Entries move
// from the end downward so that none is overwritten.
void InsertInList(WindowRecord* w, int at) {
    for (int i = g_win.count; i > at; --i) g_win.list[i] = g_win.list[i - 1];
    g_win.list[at] = w;
    ++g_win.count;
    Renumber();
}

// Freed slots are given out again, lowest first, so a slot number names a window only while that
// window exists.
int LowestFreeSlot() {
    for (int s = 0; s < WIN_MAX_WINDOWS; ++s) {
        if (!g_win.slots[s]) return s;
    }
    return -1;
}

// Harmless defaults for a new record, so that its procedure pointers can be called before the
// creator installs its own.
int DefaultCheck(WindowRecord*) { return 0; }
int DrawNothing(WindowRecord*) { return 0; }
int ReturnZero(WindowRecord*, int) { return 0; }
int NoRawInput(WindowRecord*, std::uint16_t) { return 0; }
int LeaveAllowed(WindowRecord*) { return 1; }
const LocalMenuEntry* NoItem(WindowRecord*) { return nullptr; }
// Scroll events leave relative deltas for thumbs and the wheel as well, so both kinds apply alike.
void DefaultScroll(WindowRecord* w, int) { WIN_ScrollWindowBy(w); }
void StoreWinpos(WindowRecord* w) { COM_StoreWindowLine(w); }
void StoreWinposPan(WindowRecord* w) { COM_StoreWindowPan(w); }
// Holds nothing but the end entry, so a window without softkeys still has a table that can be
// walked.
const LocalMenuEntry kEmptyTable[1] = {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// With several of these flags set, the first test that fits decides. A result of 0 means that the
// window gets no graphic buffer.
int GraphicCellSize(std::uint32_t flags) {
    if (flags & WIN_CF_GRAPHIC12) return 12;
    if (flags & WIN_CF_GRAPHIC128) return 128;
    if (flags & WIN_CF_GRAPHIC76) return 76;
    if (flags & WIN_CF_GRAPHIC60) return 60;
    if (flags & WIN_CF_GRAPHIC28) return 28;
    return 0;
}

// Size 12 falls into the default and gets 0; such windows get their own set of procedures in
// WIN_CreateWindow.
int GraphicFormat(int size) {
    switch (size) {
        case 28: return 129;
        case 60: return 135;
        case 76: return 143;
        case 128: return 255;
        default: return 0;
    }
}

// In GUI mode an open window that shows the command being typed is brought up instead of a new one.
WindowRecord* FindReusable() {
    // Without a command text, for example when no command is executing, nothing can be compared
    // and no window is reused.
    const char* command = WIN_CreationCommandText();
    if (!command || !*command) return nullptr;
    for (int i = 0; i < g_win.count; ++i) {
        WindowRecord* w = g_win.list[i];
        // Windows that are not shown, frozen ones (freeze bits 1 and 4) and temporary ones are
        // never offered for reuse.
        if (w->visibility || (w->freeze & 5) || (w->creationFlags & WIN_CF_TEMPORARY)) continue;
        if (w->device != HOST_CurrentDevice()) continue;
        // The title holds the prompt in front of the command: "B::Data.List" is compared as
        // "Data.List". A title with a prefix such as "wb." behind the prompt does not match, as
        // the command text comes without such prefixes.
        const std::size_t sep = w->title.find("::");
        const std::string text = sep == std::string::npos ? w->title : w->title.substr(sep + 2);
        if (text == command) return w;
    }
    return nullptr;
}

// Used in place of creating a window. The window goes back to the geometry of its shown copy, and
// the pending placement is dropped so that it cannot reach a later window. No window is current
// afterwards, and the creating functions return null, which tells the caller that there is nothing
// to fill.
void BringUp(WindowRecord* w) {
    w->geometry = w->shownCopy.geometry;
    WIN_BringToFront(w);
    WIN_ResetNextWindowPos();
    g_win.current = nullptr;
}

}  // namespace

WinState& WIN_State() { return g_win; }

// Overwrites the whole state without freeing records, so existing windows must be deleted first,
// as WIN_ResetWindowRecords does.
void WIN_InitWindowRecords() {
    WIN_ResetOutputDevice();
    const WinDisplayInfo& d = WIN_DisplayInfo();
    g_win = WinState{};
    g_win.area.columns = g_win.area.usableColumns = d.columns;
    g_win.area.lines = g_win.area.usableLines = d.lines;
    WIN_ResetNextWindowPos();
    WIN_ResetDisplayWriter();
    WIN_ResetPages();
}

void WIN_ResetWindowRecords() {
    // Whoever keeps a window is told it goes, as a destroyed window tells them.
    for (int i = 0; i < g_win.count; ++i)
        if (g_win.list[i]->destroyNotify) g_win.list[i]->destroyNotify(g_win.list[i]);
    // A second loop, so that every notification runs while all records still exist and a callback
    // may look at other windows.
    for (int i = 0; i < g_win.count; ++i) delete g_win.list[i];
    g_win.count = 0;
    WIN_InitWindowRecords();
}

int WIN_WindowCount() { return g_win.count; }
// The position changes with the z-order, so it must not be kept across calls that raise, hide or
// destroy windows. The slot does not change.
WindowRecord* WIN_WindowAt(int p) { return p >= 0 && p < g_win.count ? g_win.list[p] : nullptr; }
WindowRecord* WIN_WindowBySlot(int s) { return s >= 0 && s < WIN_MAX_WINDOWS ? g_win.slots[s] : nullptr; }
WindowRecord* WIN_CurrentWindow() { return g_win.current; }
void WIN_SetCurrentWindow(WindowRecord* w) { g_win.current = w; }
WindowRecord* WIN_ActiveWindow() { return g_win.active; }
void WIN_SetActiveWindow(WindowRecord* w) { g_win.active = w; }
std::uint32_t WIN_RedrawFlags() { return g_win.redrawFlags; }
// Adds flags to those already set, despite its name; they go away through WIN_ClearRedrawFlags.
void WIN_SetRedrawFlags(std::uint32_t f) { g_win.redrawFlags |= f; }
void WIN_ClearRedrawFlags(std::uint32_t f) { g_win.redrawFlags &= ~f; }
const WinScreenArea& WIN_ScreenArea() { return g_win.area; }
void WIN_SetScreenArea(const WinScreenArea& a) {
    g_win.area = a;
    if (!WIN_DisplayGui()) return;
    // A grown frame lets the windows made in a smaller one grow with it, as far as their cells
    // reach; a frame made smaller leaves them as large as they may be.
    for (int i = 0; i < g_win.count; ++i) {
        WindowRecord* w = g_win.list[i];
        // The area less 2 columns, limited by the cells the buffer has behind the fixed columns.
        // With 200 usable columns and a body of 158, a maximum width of 78 grows to 158.
        const int width = std::min(a.usableColumns - 2, w->bufferColumns - w->maxFixedColumns);
        const int height = std::min(a.lines - 2, w->bufferLines - w->maxHeaderLines);
        // Taking the larger value means that the maximum never shrinks here.
        w->maxWidth = static_cast<std::int16_t>(std::max<int>(w->maxWidth, width));
        w->maxHeight = static_cast<std::int16_t>(std::max<int>(w->maxHeight, height));
    }
}
void WIN_SetDefaultWindowSize(int columns, int lines) {
    g_win.defaultColumns = columns;
    g_win.defaultLines = lines;
}
void WIN_SetCreationPrefix(int flags) { g_win.prefix = flags; }
int WIN_CreationPrefix() { return g_win.prefix; }
void WIN_SetCreationMode(int mode) { g_win.creationMode = mode; }
int WIN_CreationMode() { return g_win.creationMode; }

// Hands out the state itself: commands write into it, and the next window picks it up.
WinPendingPlacement& WIN_NextWindowPos() { return g_win.pending; }
void WIN_ResetNextWindowPos() { g_win.pending = WinPendingPlacement{}; }
// Numbers count as set from 0 on, so a position of 0 is a real request. A pending placement keeps
// WIN_CreateWindow from reusing an open window.
bool WIN_NextWindowPosPending() {
    const WinPendingPlacement& p = g_win.pending;
    return p.pixelX >= 0 || p.pixelY >= 0 || p.width >= 0 || p.height >= 0 || p.fixedColumns >= 0 ||
           p.headerLines >= 0 || p.state >= 0 || !p.name.empty() || !p.layoutText.empty() || p.duplicate;
}

namespace {

// The window prefixes that a title writes itself, in their short form, are left out of the
// command it shows; else a title replayed by STOre's lines would gain one more prefix each time.
const char* SkipWindowPrefixes(const char* text) {
    static const char* const kPrefixes[] = {"W", "WIN", "WF", "WINFREEZE", "WB", "WINBACK", "WR", "WINRESIST"};
    // Starts over after each prefix taken off, since they can be stacked in any order:
    // "WinBack.wr.Data.List" becomes "Data.List".
    for (bool skipped = true; skipped;) {
        skipped = false;
        for (const char* prefix : kPrefixes) {
            const std::size_t n = std::strlen(prefix);
            // The dot must follow at once, so "W" does not match the start of "WIN.". Letters may
            // be in either case.
            if (strncasecmp(text, prefix, n) == 0 && text[n] == '.') {
                text += n + 1;
                skipped = true;
                break;
            }
        }
    }
    return text;
}

}  // namespace

// Returns a pointer into the execution buffer, not a copy, so it holds only as long as that buffer
// is unchanged. Null when no command is executing.
const char* WIN_CreationCommandText() {
    const char* buffer = CBF_ExecutionBuffer();
    if (CBF_ExecuteMode() == 0 || !buffer) return nullptr;
    // The prompt's end is kept between 0 and the length of the text, so the pointer cannot leave
    // the string.
    const std::size_t promptEnd = static_cast<std::size_t>(std::max(0, CBF_PromptEnd()));
    return SkipWindowPrefixes(buffer + std::min(promptEnd, std::strlen(buffer)));
}

void WIN_BuildTitle(WindowRecord* w) {
    w->title.clear();
    // A window without header lines gets no title, and FindReusable can therefore not find it.
    if (w->maxHeaderLines <= 0) return;
    const char* command = WIN_CreationCommandText();
    if (!command) return;
    const std::size_t promptEnd = static_cast<std::size_t>(std::max(0, CBF_PromptEnd()));
    // Starts with the prompt, then adds the prefixes from the window's flags and not as typed:
    // behind the prompt "B::", "WinBack.Data.List" becomes "B::wb.Data.List" in GUI mode. The kind
    // and the flags must be set before this runs.
    std::string title(CBF_ExecutionBuffer(), std::min(promptEnd, std::strlen(CBF_ExecutionBuffer())));
    if (w->kind == 1 && !WIN_DisplayGui()) title += "w.";
    if (w->freeze) title += "wf.";
    if (w->backFlag) title += "wb.";
    if (w->resistFlag) title += "wr.";
    title += command;
    if (title.size() > WIN_TITLE_MAX) title.resize(WIN_TITLE_MAX);
    w->title = title;
}

void WIN_SetFontClass(WindowRecord* w, int fontClass) {
    // An unknown class falls back to 0, the display's own cell size, which also keeps the index
    // into the font tables valid.
    if (fontClass < 0 || fontClass > 2) fontClass = 0;
    const WinDisplayInfo& d = WIN_DisplayInfo();
    w->fontClass = fontClass;
    w->cellWidth = fontClass == 0 ? d.cellWidth : d.fontWidth[fontClass];
    w->cellHeight = fontClass == 0 ? d.cellHeight : d.fontHeight[fontClass];
    // Only cells wider than 8 or higher than 16 are halved: a width of 10 gives 5, while 8 stays
    // 8.
    w->halfCellWidth = w->cellWidth > 8 ? w->cellWidth / 2 : w->cellWidth;
    w->halfCellHeight = w->cellHeight > 16 ? w->cellHeight / 2 : w->cellHeight;
}

WindowRecord* WIN_AllocWindowRecord(int extensionSize, std::size_t cellCount) {
    // The window table is checked before anything is allocated.
    if (g_win.count >= WIN_MAX_WINDOWS) WIN_RaiseError("#win_toomany");
    const int slot = LowestFreeSlot();
    if (slot < 0) WIN_RaiseError("#win_toomany");
    WindowRecord* w = new WindowRecord;
    // The size is rounded up to a multiple of 4, so 5 bytes become 8. A negative size counts as 0,
    // and the bytes start as zero.
    w->extension.assign(static_cast<std::size_t>((std::max(extensionSize, 0) + 3) & ~3), 0);
    // GUI mode needs room for two sets of cells: the present ones and, behind them, the previous
    // ones.
    w->cellStore.assign(WIN_DisplayGui() ? 2 * cellCount : cellCount, kBodyCell);
    w->slotId = slot;
    g_win.slots[slot] = w;
    // From here on the record is in the list, at the front, although WIN_CreateWindow has yet to
    // fill it.
    InsertInList(w, 0);
    g_win.current = w;
    // What is kept beside the record by slot starts afresh for the slot's new window.
    WIN_ResetWindowMark(w);
    WIN_SetCursorCellOffset(w, 0, 0);
    return w;
}

// The store writer is replaced by the one with the pan position even when there are no header
// lines, a case in which WIN_CreateWindow installs none.
WindowRecord* WIN_CreateWindowWithViewProc(int fixedColumns, int headerLines, int creatorValue1, int creatorValue2,
                                           int extensionSize) {
    WindowRecord* w = WIN_CreateWindow(0, fixedColumns, headerLines, creatorValue1, creatorValue2, extensionSize);
    if (w) w->storeWriter = StoreWinposPan;
    return w;
}

WindowRecord* WIN_CreateWindow(std::uint32_t flags, int fixedColumns, int headerLines, int creatorValue1,
                               int creatorValue2, int extensionSize) {
    const bool gui = WIN_DisplayGui();
    // An open window is reused only for a plain command: no prefix, no pending placement, not a
    // temporary window, and a creation mode other than 0. The null result then means that a window
    // was brought up, not that creation failed.
    if (gui && (flags & WIN_CF_REUSE) && g_win.creationMode != 0 && !(flags & WIN_CF_TEMPORARY) && g_win.prefix == 0 &&
        !WIN_NextWindowPosPending()) {
        if (WindowRecord* w = FindReusable()) {
            BringUp(w);
            return nullptr;
        }
    }
    // A temporary window is created in mode 3 whatever started the command, and never takes the
    // place of a window whose command is being edited.
    if (flags & WIN_CF_TEMPORARY) WIN_EndCommandEdit();
    const int mode = (flags & WIN_CF_TEMPORARY) ? 3 : g_win.creationMode;
    if (fixedColumns < 0) fixedColumns = 0;
    if (headerLines < 0) headerLines = 0;
    const WinDisplayInfo& d = WIN_DisplayInfo();
    // The cells reach as far as the largest screen, so that the window can grow with the frame.
    int columns = std::max(d.columns, d.maxColumns) + fixedColumns - 2, lines = std::max(d.lines, d.maxLines) + headerLines - 2;
    // Keeps both sizes at 1 or more, so that there is at least one cell.
    if (columns < 1) columns = 1;
    if (lines < 1) lines = 1;

    // A window may have to enter a window mode of its own: the mode stack is checked first.
    if (WIN_ModeDepth() >= WIN_MODE_STACK) WIN_RaiseError("#win_stackov");
    // With a largest screen of 80 by 50, 10 fixed columns and 2 header lines this is 88 times 50,
    // or 4400 cells.
    const std::size_t n = static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines);
    WindowRecord* w = WIN_AllocWindowRecord(extensionSize, n);
    const int slot = w->slotId;

    // Printing goes before everything else. Otherwise creation mode 0 or a GUI display makes kind
    // 1, and any other mode on a character screen makes kind 3, a temporary window.
    w->kind = g_win.printing == 1 ? 4 : (mode == 0 || gui) ? 1 : 3;
    if (!g_win.pending.name.empty()) {
        w->name = g_win.pending.name.substr(0, WIN_NAME_MAX);
        // Cleared once used, else the next window would get the same name.
        g_win.pending.name.clear();
    } else {
        char name[16];
        // A window without a given name is named after its slot: slot 7 gives "W007".
        std::snprintf(name, sizeof name, "W%03d", slot);
        w->name = name;
    }
    w->windowProc = ReturnZero;
    w->checkProc = DefaultCheck;
    w->redraw = DrawNothing;
    w->rawInput = NoRawInput;
    w->leaveEdit = LeaveAllowed;
    w->scrollProc = DefaultScroll;
    w->itemAtCursor = NoItem;
    // A window without header lines gets no store writer.
    w->storeWriter = headerLines ? (flags & WIN_CF_STORE_PAN ? StoreWinposPan : StoreWinpos) : nullptr;
    w->windowSoftkeys = w->secondSoftkeys = kEmptyTable;
    // The topic is cut to 29 characters so that the key with its ending has at most 31.
    if (const char* topic = CBF_HelpTopic(); topic && *topic) w->helpKey = std::string(topic).substr(0, 29) + "-W";
    w->device = HOST_CurrentDevice();
    w->page = WIN_CurrentPage();
    w->layoutText = g_win.pending.layoutText;
    g_win.pending.layoutText.clear();
    w->creationFlags = flags;
    w->creatorValue1 = static_cast<std::int16_t>(creatorValue1);
    w->creatorValue2 = static_cast<std::int16_t>(creatorValue2);
    if (flags & WIN_CF_FORM) {
        // Comes after the defaults so that the form's procedures replace them.
        WIN_InstallFormProcedures(w);
        if (!(flags & 0x78)) {
            w->creatorValue1 = 0;
            w->creatorValue2 = -1;
        }
    }
    WIN_SetFontClass(w, g_win.defaultFontClass);

    w->graphicCellSize = GraphicCellSize(flags);
    w->graphicFormat = GraphicFormat(w->graphicCellSize);
    if (w->graphicCellSize) {
        const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines);
        // One entry of graphicCellSize bytes for each cell of the whole buffer, fixed columns and
        // header lines included.
        w->graphicBuffer.assign(cells * static_cast<std::size_t>(w->graphicCellSize), 0);
        if (gui) w->previousGraphic.assign(w->graphicBuffer.size(), 0);
        // The procedures that send such cells; a creator may install others.
        if (w->graphicCellSize == 12) WIN_InstallGraphicProcs12(w);
        else WIN_InstallGraphicProcsWide(w);
    }

    w->bufferColumns = static_cast<std::int16_t>(columns);
    w->bufferLines = static_cast<std::int16_t>(lines);
    w->maxWidth = static_cast<std::int16_t>(g_win.area.usableColumns - 2);
    w->maxHeight = static_cast<std::int16_t>(g_win.area.lines - 2);
    w->maxFixedColumns = static_cast<std::int16_t>(fixedColumns);
    w->maxHeaderLines = static_cast<std::int16_t>(headerLines);
    // A GUI window other than a printer window shows one header line less than its buffer holds: 3
    // lines give 2 shown, and 0 stays 0. maxHeaderLines keeps the full number.
    int shownHeader = headerLines;
    if (gui && w->kind != 4) shownHeader = headerLines > 0 ? headerLines - 1 : 0;
    w->geometry.fixedColumns = static_cast<std::int16_t>(fixedColumns);
    w->geometry.headerLines = static_cast<std::int16_t>(shownHeader);
    w->geometry.width = static_cast<std::int16_t>(g_win.area.columns - 2);
    w->geometry.height = static_cast<std::int16_t>(g_win.area.lines - 2);
    w->geometry.column = static_cast<std::int16_t>(g_win.area.column);
    w->geometry.line = static_cast<std::int16_t>(g_win.area.line);

    w->cells = w->cellStore.data();
    // The body starts behind the header lines and fixed columns: with 88 columns, 2 header lines
    // and 10 fixed columns at cell 186. These are pointers into cellStore, so the vector must not
    // be resized while they are in use.
    w->bodyOrigin = w->cells + static_cast<std::size_t>(headerLines) * columns + fixedColumns;
    if (gui) {
        w->previousCells = w->cells + n;
        // No cell starts with this value, so the previous cells differ from the present ones
        // everywhere.
        std::fill(w->previousCells, w->previousCells + n, 0xFFFFFFFFu);
    }
    // Only the first header line gets the header cell; the others start as blank body cells.
    if (headerLines > 0) std::fill(w->cells, w->cells + columns, kHeaderCell);

    // The freeze prefix is stored as 4, not as bit 1, which is the bit that panning, searching and
    // WIN_RedrawWindowNow refuse.
    if (g_win.prefix & 1) w->freeze = 4;
    if (g_win.prefix & 2) w->resistFlag = 1;
    if (g_win.prefix & 4) w->backFlag = 1;
    if (g_win.prefix & 8) w->trans = 1;
    WIN_BuildTitle(w);
    if (w->kind == 3) g_win.temporaryOpen = true;
    // Created but not yet open on the display: raise and close messages are sent only for stage 2.
    w->stage = 1;
    return w;
}

WindowRecord* WIN_CreateWindowOnce(std::uint32_t flags, int fixedColumns, int headerLines, int creatorValue1,
                                   int creatorValue2, int extensionSize, std::uint32_t windowId) {
    // The id 0 stands for no id and always leads to a new window. On a character screen the id is
    // stored but not searched for. As in WIN_CreateWindow, null means that an open window was
    // brought up.
    if (WIN_DisplayGui() && windowId != 0) {
        for (int i = 0; i < g_win.count; ++i) {
            if (g_win.list[i]->windowId == windowId) {
                BringUp(g_win.list[i]);
                return nullptr;
            }
        }
    }
    WindowRecord* w = WIN_CreateWindow(flags, fixedColumns, headerLines, creatorValue1, creatorValue2, extensionSize);
    if (w) w->windowId = windowId;
    return w;
}

WindowRecord* WIN_DestroyWindow(WindowRecord* w) {
    // A null pointer or a record that no longer owns its slot is ignored. The slot number is read
    // from the record itself, so the pointer must still point to a living one.
    if (!w || w->slotId < 0 || g_win.slots[w->slotId] != w) return g_win.current;
    WindowRecord* before = g_win.current;
    // Read before WIN_HideWindow sets the bit, as it decides further down whether the frames need
    // a redraw.
    const bool wasShown = (w->visibility & 2) == 0;
    WIN_HideWindow(w);
    g_win.current = w;
    // Called while the record is complete, in both tables and current, so the callback can still
    // use it.
    if (w->destroyNotify) w->destroyNotify(w);
    if (WindowRecord* owned = w->previous) {
        // The links are cut before the owned window is destroyed, so that the nested call cannot
        // come back to this one.
        w->previous = nullptr;
        if (owned->next == w) owned->next = nullptr;
        WIN_DestroyWindow(owned);
        g_win.current = w;
    }
    if (w->next && w->next->previous == w) w->next->previous = nullptr;
    // The active window is a bare pointer and must not outlive its record.
    if (g_win.active == w) g_win.active = nullptr;
    if (WIN_DisplayGui() && w->stage == 2) WIN_SendWindowClosed(w);
    if (wasShown) g_win.redrawFlags |= WIN_RF_FRAMES | WIN_RF_LIST;
    RemoveFromList(w);
    // The slot becomes free here, before the other modules drop what they keep for this window;
    // the record itself must last until they are done.
    g_win.slots[w->slotId] = nullptr;
    WIN_ForgetCharScrollBars(w);
    WIN_ForgetWindowExtras(w);
    WIN_ForgetWindowSelection(w);
    WIN_ForgetFindWindow(w);
    delete w;
    g_win.current = before == w ? nullptr : before;
    return g_win.current;
}

// Changes the list alone. A list position below 0 means that the record is in no list.
void WIN_MoveToFront(WindowRecord* w) {
    if (!w || w->listPosition < 0) return;
    RemoveFromList(w);
    InsertInList(w, 0);
    g_win.redrawFlags |= WIN_RF_LIST;
}

// Also tells the display to raise the window, which WIN_MoveToFront leaves out; the display knows
// it only from stage 2 on.
void WIN_BringToFront(WindowRecord* w) {
    if (!w || w->listPosition < 0) return;
    WIN_MoveToFront(w);
    if (WIN_DisplayGui() && w->stage == 2) WIN_SendRaiseWindow(w);
}

// The back means behind the visible windows but in front of the first hidden one: with A, B, C
// visible and H hidden, sending A back gives B, C, A, H. The window is taken out first, so it is
// not counted itself.
void WIN_SendToBack(WindowRecord* w) {
    if (!w || w->listPosition < 0) return;
    RemoveFromList(w);
    int at = 0;
    while (at < g_win.count && (g_win.list[at]->visibility & 2) == 0) ++at;
    InsertInList(w, at);
    g_win.redrawFlags |= WIN_RF_LIST;
}

// Hiding sets one bit and keeps the others. The window lands where the visible windows end, so it
// becomes the first of the hidden ones.
void WIN_HideWindow(WindowRecord* w) {
    if (!w) return;
    WIN_SendToBack(w);
    w->visibility |= 2;
}

// Clears all visibility bits, not just the one that WIN_HideWindow sets.
void WIN_RestoreWindow(WindowRecord* w) {
    if (!w) return;
    w->visibility = 0;
    WIN_BringToFront(w);
}

void WIN_SortWindowList() {
    WindowRecord* sorted[WIN_MAX_WINDOWS];
    int n = 0;
    const int page = WIN_CurrentPage();
    // Each call appends the windows that fit, in their present order, so the order within a group
    // is kept. The four conditions exclude each other and together cover every window, so none is
    // lost or taken twice.
    auto take = [&](auto&& pick) {
        for (int i = 0; i < g_win.count; ++i) {
            if (pick(g_win.list[i])) sorted[n++] = g_win.list[i];
        }
    };
    take([&](WindowRecord* w) { return w->page == page && !(w->visibility & 2) && !w->backFlag; });
    take([&](WindowRecord* w) { return w->page == page && !(w->visibility & 2) && w->backFlag; });
    take([&](WindowRecord* w) { return w->page == page && (w->visibility & 2); });
    take([&](WindowRecord* w) { return w->page != page; });
    std::memcpy(g_win.list, sorted, sizeof(WindowRecord*) * static_cast<std::size_t>(n));
    Renumber();
    g_win.redrawFlags |= WIN_RF_LIST;
}

// Windows that are not shown get 255, free ones 0, those touched by a window in front 1, and
// overlapped ones 2. Only entries before the window in the list can cover it, so the list must be
// in z-order.
void WIN_ComputeCoverage() {
    const int extra = WIN_DisplayInfo().frameStyle ? 1 : 0;
    for (int i = 0; i < g_win.count; ++i) {
        WindowRecord* w = g_win.list[i];
        if (w->visibility) {
            w->coverage = 255;
            continue;
        }
        const WindowGeometry& a = w->geometry;
        w->coverage = 0;
        // Stops at 2, the highest result. A mere touch goes on looking, as a later window may
        // still overlap.
        for (int j = 0; j < i && w->coverage < 2; ++j) {
            const WindowRecord* f = g_win.list[j];
            if (f->visibility) continue;
            const WindowGeometry& b = f->geometry;
            // Strict comparisons, so windows that meet at an edge do not overlap: with one at
            // columns 0 to 9 and the next from 10 on, 10 < 10 fails. The touch test below accepts
            // 10 <= 10.
            const bool overlap = b.column < a.column + a.width && a.column < b.column + b.width &&
                                 b.line < a.line + a.height && a.line < b.line + b.height;
            const bool touch = b.column <= a.column + a.width + extra && a.column <= b.column + b.width + extra &&
                               b.line <= a.line + a.height + extra && a.line <= b.line + b.height + extra;
            if (overlap) w->coverage = 2;
            else if (touch) w->coverage = 1;
        }
    }
}

// Makes the first window with this id current and returns 1; without a match the current window
// stays as it was.
int WIN_SelectWindowById(std::uint32_t id) {
    for (int i = 0; i < g_win.count; ++i) {
        if (g_win.list[i]->windowId == id) {
            g_win.current = g_win.list[i];
            return 1;
        }
    }
    return 0;
}

WindowRecord* WIN_FindWindowOfKind(int kindNumber) {
    // The active window wins even when another of the same kind lies in front of it.
    if (g_win.active && g_win.active->kindNumber == kindNumber) return g_win.active;
    // The list is in z-order, so the first match is the front-most one; with a single match it is
    // also the only one.
    for (int i = 0; i < g_win.count; ++i) {
        if (g_win.list[i]->kindNumber == kindNumber) return g_win.list[i];
    }
    return nullptr;
}

// Compares exactly: "abc" and "ABC" are two names here, while WIN_FindNamedWindow takes them as
// one.
bool WIN_WindowNameExists(const char* name) {
    for (int i = 0; i < g_win.count; ++i) {
        if (g_win.list[i]->name == name) return true;
    }
    return false;
}

// Overwrites what is remembered of the last output with the value that WIN_CreateWindow starts
// from. Windows without previous cells skip that step, but the change flags and scroll bar state
// are set for them too.
void WIN_InvalidateWindowCells(WindowRecord* w) {
    if (w->previousCells) {
        const std::size_t n = static_cast<std::size_t>(w->bufferColumns) * static_cast<std::size_t>(w->bufferLines);
        std::fill(w->previousCells, w->previousCells + n, 0xFFFFFFFFu);
    }
    // Forms also remember the state of their controls, which has to go along with the cells.
    if (w->creationFlags & WIN_CF_FORM) std::fill(w->controlState.begin(), w->controlState.end(), 0xFF);
    w->changeFlags |= 0x2a0800;
    w->scrollBarSent[0][0] = w->scrollBarSent[1][0] = INT32_MIN;
    w->thumbProportion[0] = w->thumbProportion[1] = -3;
}
