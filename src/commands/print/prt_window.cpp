// The jobs that print what the window system shows: the screen, the current window's visible
// part, a window's whole contents page by page, and the copy of a window to the clipboard.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/print/prt_job.h"
#include "commands/print/prt_settings.h"
#include "core/cmd.h"
#include "core/timing.h"
#include "win/display/dlist.h"
#include "win/display/screen_image.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/form.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/window.h"
#include "win/window_alloc.h"
#include "win/winmgr.h"

namespace {

int VisibleColumns(const WindowRecord* w) { return std::max(0, std::min<int>(w->geometry.width, w->bufferColumns)); }
int VisibleRows(const WindowRecord* w) { return std::max(0, std::min<int>(w->geometry.height, w->bufferLines)); }

// The display's cursor shape: the low byte of the input mode it was sent with the cursor.
int CursorShape() { return static_cast<int>(WIN_InputModeWord() & 0xFF); }

// The current window's cursor as a cell of its buffer; no shape when the cursor is not on it.
PrintCursor WindowCursor(const WindowRecord* w) {
    PrintCursor c;
    if (!WIN_LocateCursorInWindow() || WIN_CursorPosition().bufferColumn < 0) return c;
    c.column = WIN_CursorPosition().bufferColumn;
    c.row = WIN_CursorPosition().bufferLine;
    if (WIN_DisplayGui()) {
        c.x = WIN_CursorCellOffsetX(w);
        c.y = WIN_CursorCellOffsetY(w);
        c.cellWidth = w->cellWidth;
        c.cellHeight = w->cellHeight;
    } else {
        const WinScreenState& s = WIN_Screen();
        c.x = s.cellOffsetX;
        c.y = s.cellOffsetY;
        c.cellWidth = s.cellWidth;
        c.cellHeight = s.cellHeight;
    }
    c.shape = CursorShape();
    return c;
}

// Rows from `first` to the last visible one, with the window's marks as the display shows them.
// `skip` columns after the fixed ones were printed by the strip before (a window that could scroll
// right by less than a strip): the rows leave them out. Graphic cells print whole rows. A cursor
// is a cell of the window's buffer.
void PrintRows(WindowRecord* w, int first, int skip = 0, const PrintCursor* cursor = nullptr) {
    WIN_ApplyPendingMarks(w);
    const PrintGraphicSource graphic{w, first};
    const int columns = VisibleColumns(w), rows = VisibleRows(w) - first;
    const ScreenCell* from = w->cells + static_cast<std::ptrdiff_t>(first) * w->bufferColumns;
    const int fixed = std::min<int>(w->geometry.fixedColumns, columns);
    skip = std::min(skip, columns - fixed);
    if (skip <= 0 || w->graphicCellSize || rows <= 0) {
        PrintCursor onPage;
        if (cursor) {
            onPage = *cursor;
            onPage.row -= first;
        }
        PRT_PrintPage(from, w->bufferColumns, columns, rows, w->graphicCellSize ? &graphic : nullptr,
                      cursor ? &onPage : nullptr);
    } else {
        const int kept = columns - skip;
        std::vector<ScreenCell> part(static_cast<std::size_t>(kept) * static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            const ScreenCell* row = from + static_cast<std::ptrdiff_t>(r) * w->bufferColumns;
            ScreenCell* to = part.data() + static_cast<std::ptrdiff_t>(r) * kept;
            std::copy(row, row + fixed, to);
            std::copy(row + fixed + skip, row + columns, to + fixed);
        }
        PRT_PrintPage(part.data(), kept, kept, rows);
    }
    WIN_ApplyPendingMarks(w);
}

// The window's contents drawn into its cells as the refresh would draw them.
int Draw(WindowRecord* w) {
    WindowRecord* saved = WIN_CurrentWindow();
    // A form window prints its fields as text, also where the display shows them as controls; a
    // form bar above the contents draws nothing into the cells: the contents are what prints.
    if (w->form && !(w->creationFlags & WIN_CF_HEADER_FORM)) {
        WIN_SetCurrentWindow(w);
        WIN_DrawFormText(true);
        WIN_SetCurrentWindow(saved);
        return 1;
    }
    if (!w->redraw) return 1;
    WIN_SetCurrentWindow(w);
    WIN_SetAttribute(0);
    int result;
    constexpr int kNotFinished = 3;
    do {
        result = w->redraw(w);
    } while (result == kNotFinished);
    WIN_SetCurrentWindow(saved);
    return result;
}

// A row that fills the last visible column may go on beyond it.
bool FilledToTheRight(const WindowRecord* w) {
    const int last = VisibleColumns(w) - 1;
    for (int r = w->geometry.headerLines; last >= 0 && r < VisibleRows(w); ++r)
        if (WIN_CellChar(w->cells[r * w->bufferColumns + last]) != ' ') return true;
    return false;
}

// Scrolls down by rows, or to the top and right by columns; true when it went that way.
bool ScrollDown(WindowRecord* w, int rows) {
    if (!w->scrollProc) return false;
    const int line = w->scrollLine;
    WIN_SetPendingScroll(0, rows);
    w->scrollProc(w, 1);
    return w->scrollLine > line;
}
bool ScrollToNextStrip(WindowRecord* w, int columns) {
    if (!w->scrollProc) return false;
    const int column = w->scrollColumn;
    WIN_SetPendingScroll(columns, -w->scrollLine);
    w->scrollProc(w, 1);
    return w->scrollColumn > column;
}

// What waits for the print dialog's answer: a hard copy, a window, or a command line that prints.
struct PendingDialog {
    bool hardCopy = false;
    WindowRecord* window = nullptr;
    std::string windowName;   // the window may be closed before the answer comes
    std::string commandLine;
    bool answering = false;   // the answer runs what waited: it prints without asking again
} g_dialog;

constexpr std::size_t kDeferredLineMax = 4200;
constexpr int kPrintDialogKind = 5;

// The print dialog comes first when the printer is the destination and its entry asks for it.
// Without a GUI there is no dialog, and such an entry prints nothing.
bool NeedsDialog() {
    const PrinterListEntry* e = PRT_Selection(PRT_KIND_PRINTER);   // builds the lists first
    if (g_dialog.answering || PRT_Destination() != PRT_TO_PRINTER) return false;
    return e && (e->slotFlags & PRT_SEL_DIALOG);
}

bool StillOpen(const WindowRecord* w, const std::string& name) {
    for (int i = 0; const WindowRecord* open = WIN_WindowAt(i); ++i)
        if (open == w) return w->name == name;
    return false;
}

void RequestDialog() {
    const PrinterListEntry* e = PRT_Selection(PRT_KIND_PRINTER);
    const char mode[2] = {static_cast<char>(e ? e->entry.bytes[PRT_E_MODE] : 1), 0};
    WIN_RequestFileDialog("", "", "", mode, kPrintDialogKind, nullptr);
}

}  // namespace

void PRT_OnPrinterDialogAnswer(int ok, const std::uint8_t* page8) {
    PendingDialog pending = std::move(g_dialog);
    g_dialog = PendingDialog{};
    if (!ok) return;
    PRT_ApplyDialogPage(page8);
    struct Answering {
        Answering() { g_dialog.answering = true; }
        ~Answering() { g_dialog.answering = false; }
    } answering;
    if (pending.hardCopy) {
        PRT_StartHardCopy();
    } else if (pending.window) {
        if (StillOpen(pending.window, pending.windowName)) {
            WindowRecord* before = WIN_CurrentWindow();
            WIN_SetCurrentWindow(pending.window);
            PRT_PrintCurrentWindow();
            WIN_SetCurrentWindow(before);
        }
    } else if (!pending.commandLine.empty()) {
        CBF_ExecuteCommand(pending.commandLine.c_str());
    }
}

void PRT_ResetPrinterDialog() { g_dialog = PendingDialog{}; }

void PRT_StartHardCopy() {
    if (NeedsDialog()) {
        if (WIN_DisplayGui()) {
            g_dialog.hardCopy = true;
            RequestDialog();
        }
        return;
    }
    const ScreenCell* image = WIN_BuildScreenImage();
    if (!image) return;
    const WinScreenState& s = WIN_Screen();
    const PrintCursor cursor{s.cursorColumn, s.cursorLine, s.cellOffsetX, s.cellOffsetY, s.cellWidth, s.cellHeight, CursorShape()};
    if (PRT_StartJob()) PRT_PrintPage(image, s.columns, s.columns, s.lines, nullptr, &cursor);
    PRT_EndJob();
    WIN_FreeScreenImage();
}

void PRT_PrintCurrentWindow() {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w || !w->cells) return;
    if (NeedsDialog()) {
        if (WIN_DisplayGui()) {
            g_dialog.window = w;
            g_dialog.windowName = w->name;
            RequestDialog();
        }
        return;
    }
    // Drawn now, so that a window made by the command before is printed with its contents.
    Draw(w);
    const PrintCursor cursor = WindowCursor(w);
    if (PRT_StartJob()) PrintRows(w, 0, 0, &cursor);
    PRT_EndJob();
}

int PRT_DeferWindowCommand() {
    if (!CBF_ExecuteMode() || !NeedsDialog() || !WIN_DisplayGui() || !g_dialog.commandLine.empty()) return 0;
    g_dialog.commandLine.assign(CBF_LineStart(), strnlen(CBF_LineStart(), kDeferredLineMax));
    RequestDialog();
    return 1;
}

void PRT_PrintWindowByPages(WindowRecord* w) {
    if (!w) return;
    if (PRT_StartJob()) {
        if (w->checkProc) w->checkProc(w);
        // Each round prints what the window shows that was not printed yet; the window's end
        // stops it.
        int first = 0;
        int skip = 0;         // columns of this strip that the strip before printed
        bool wider = false;   // the strip has rows that go on to the right
        for (;;) {
            constexpr int kMoreContents = 2;
            const bool more = Draw(w) == kMoreContents;
            if (HOST_CheckBreak(0)) {
                HOST_ReportInterrupted();
                break;
            }
            PrintRows(w, first, skip);
            wider = wider || FilledToTheRight(w);
            if (PRT_JobError()) break;
            const int header = w->geometry.headerLines;
            const int rows = std::max(1, VisibleRows(w) - header);
            const int line = w->scrollLine;
            // A window that knows its height has more below while that height is not reached.
            const bool below = more || (w->contentHeight != WIN_UNKNOWN_SIZE && line + rows < w->contentHeight);
            if (below && ScrollDown(w, rows)) {
                first = header + std::max(0, rows - (w->scrollLine - line));
                continue;
            }
            // The window's lower end: the next strip to the right, from the top.
            const int width = std::max(1, VisibleColumns(w) - w->geometry.fixedColumns);
            first = 0;
            const bool right = w->contentWidth == WIN_UNKNOWN_SIZE ? wider : w->contentWidth > w->scrollColumn + width;
            wider = false;
            const int column = w->scrollColumn;
            if (right && ScrollToNextStrip(w, width)) {
                skip = std::max(0, width - (w->scrollColumn - column));
                continue;
            }
            break;
        }
    }
    WIN_DestroyWindow(w);
    PRT_EndJob();
}

void PRT_CopyWindowToClipboard() {
    const PrinterDestination before = PRT_Destination();
    prt_detail::SetDestination(PRT_TO_CLIPBOARD);
    PRT_PrintCurrentWindow();
    prt_detail::SetDestination(before == PRT_TO_OPEN_FILE ? PRT_TO_FILE : before);
}
