// The print job's state, lists and destinations, and the start, pages and end of every job.
#include "commands/print/prt_job.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "commands/print/prt_format.h"
#include "commands/print/prt_graphic.h"
#include "commands/print/prt_settings.h"
#include "core/driver.h"
#include "core/files/file.h"
#include "core/store_backup.h"
#include "core/timing.h"
#include "win/display/dlist.h"
#include "win/display/graphic.h"
#include "win/plot.h"
#include "win/window.h"
#include "win/msgline.h"

namespace {

constexpr int kPackedColumns = 250;
constexpr int kUnpagedLines = 50;
constexpr const char* kDefaultFile = "zq7.lst";
constexpr const char* kError = "#prt_error";

const std::uint8_t kPlainCells[12] = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};

std::vector<PrinterListEntry> BuiltInFormats() {
    auto own = [](std::uint8_t mode, int columns, int lines, const char* name, const char* description) {
        return PrinterListEntry{PRT_MakeEntry(mode, 0, columns, lines, kPlainCells, name, description), PRT_SEL_OWN_FORMAT, ""};
    };
    return {own(PRT_FMT_ASCIIE, 0, 0, "ASCIIE", "ASCII ENHANCED"), own(PRT_FMT_ASCII, 0, 0, "ASCII", "ASCII"),
            own(PRT_FMT_ASCIIP, 80, 66, "ASCIIP", "ASCII PAGED"), own(PRT_FMT_WS, 80, 66, "WS", "WORDSTAR"),
            own(PRT_FMT_WSX, 80, 66, "WSX", "WORDSTAR SPECIAL")};
}

// One state for all commands. The lists, selections, page size, offsets and file name outlast a
// job; jobFile, format and stream belong to the running job, except that PRinTer.OPEN keeps its
// format until the file is closed.
struct Job {
    bool built = false;
    std::vector<PrinterListEntry> lists[3];
    int selected[3] = {-1, -1, -1};
    PrinterDestination destination = PRT_TO_FILE;
    int columns = 80, lines = 66;
    bool packed = false, paging = true;
    int offsetColumns = 0, offsetLines = 0;
    std::string fileName = kDefaultFile;
    FileObject* openFile = nullptr;       // PRinTer.OPEN's file, or the file of the running job
    FileObject* jobFile = nullptr;
    // The first failure of a job; while it is not 0, PRT_PrintPage prints nothing.
    std::uint16_t error = 0;
    std::unique_ptr<FormatJob> format;    // the running own-format job (and an open file's)
    std::unique_ptr<PrinterStream> stream;
};
Job g_job;

// Null when nothing is selected. The pointer leads into the list itself, so it goes stale when the
// list is rebuilt.
const PrinterListEntry* Selected(PrinterKind kind) {
    const int i = g_job.selected[kind];
    return i >= 0 && i < static_cast<int>(g_job.lists[kind].size()) ? &g_job.lists[kind][static_cast<std::size_t>(i)] : nullptr;
}

// The selection whose entry the current destination prints with.
const PrinterListEntry* Current() {
    switch (g_job.destination) {
    case PRT_TO_PRINTER: return Selected(PRT_KIND_PRINTER);
    case PRT_TO_CLIPBOARD: return Selected(PRT_KIND_CLIP);
    default: return Selected(PRT_KIND_FILE);
    }
}

void SetError(std::uint16_t code) {
    // The first code wins, and a code of 0 is stored as PRT_OUTPUT_FAILED, so a failure cannot
    // look like success.
    if (!g_job.error) g_job.error = code ? code : PRT_OUTPUT_FAILED;
}

void ShowFileError() {
    // Checked before SetError records the failure, so a job that fails on write after write shows
    // one message.
    if (!g_job.error) WIN_ShowMessageKey(FILE_LastErrorKey());
    SetError(PRT_OUTPUT_FAILED);
}

// The PostScript printers of the prolog file; "#prt_errpshead" when it holds no valid list.
std::vector<PrinterListEntry> PrologPrinters() {
    std::vector<PrinterListEntry> out;
    const std::string path = PRT_FindPrologFile();
    // No file, or one that cannot be opened, gives an empty list without a message; a bad list in
    // it is reported.
    if (path.empty()) return out;
    FileObject* f = FILE_Open(path.c_str(), FILE_FLAG_READ);
    if (!f) return out;
    std::vector<std::uint8_t> head(PRT_PROLOG_PIECE);
    const int n = FILE_Read(f, head.data(), PRT_PROLOG_PIECE);
    FILE_Close(f);
    std::vector<PrinterEntry> entries;
    if (n < 0 || !PRT_ParsePrologPrinters(head.data(), static_cast<std::size_t>(n), &entries)) {
        WIN_ShowMessageKey("#prt_errpshead");
        return out;
    }
    for (const PrinterEntry& e : entries) out.push_back({e, PRT_SEL_OWN_FORMAT, ""});
    return out;
}

// Every printer driver's entries in slot order; a driver with an empty list offers the prolog's
// printers. An entry name an earlier driver offered too is also reachable as "NAME-<n>".
std::vector<PrinterListEntry> DriverPrinters(const std::vector<PrinterListEntry>& prolog) {
    std::vector<PrinterListEntry> list;
    int drivers = 0;
    for (int slot = 0; slot < HOST_SLOT_COUNT; ++slot) {
        if (HOST_Slot(slot).cls != PRT_PRINTER_CLASS) continue;
        // The first word counts the bytes behind it, low byte first: slot, request and end mark
        // make 3.
        std::uint8_t request[5] = {3, 0, static_cast<std::uint8_t>(slot), DRV_QUERY, PRT_REQUEST_END};
        HOST_SendDriverRequest(request);
        std::vector<std::uint8_t> reply(PRT_QUERY_REPLY_MAX + 2);
        // The reply buffer starts with the room behind its length word, so it is allocated two
        // bytes larger.
        HOST_PutU16(reply.data(), PRT_QUERY_REPLY_MAX);
        const int n = HOST_ReadDriverReply(reply.data());
        const std::size_t before = list.size();
        std::vector<PrinterListEntry> offered;
        // Offsets count from behind the length word, hence the 2 added at each access. An entry
        // that starts with a zero byte or does not fit whole ends the list.
        for (int at = PRT_HEADER_SIZE; n > 0 && at + PRT_ENTRY_SIZE <= n && reply[2 + static_cast<std::size_t>(at)]; at += PRT_ENTRY_SIZE) {
            PrinterListEntry e;
            std::memcpy(e.entry.bytes, reply.data() + 2 + at, PRT_ENTRY_SIZE);
            // The slot takes the low byte, where PRT_StartJob and WritePrinter read it back with
            // 0xFF.
            e.slotFlags = static_cast<std::uint32_t>(slot) | (e.entry.bytes[PRT_E_FLAGS] & PRT_FLAG_DIALOG ? PRT_SEL_DIALOG : 0);
            offered.push_back(e);
        }
        // A driver that answered with a header but no entries gets the prolog's printers; one that
        // did not answer that much gets none.
        if (n >= PRT_HEADER_SIZE && offered.empty())
            for (PrinterListEntry e : prolog) {
                e.slotFlags = static_cast<std::uint32_t>(slot) | PRT_SEL_OWN_FORMAT;
                offered.push_back(e);
            }
        for (PrinterListEntry& e : offered) {
            // Compared with earlier drivers' entries, not with this driver's own. The number is
            // this driver's place among the printer drivers, so a name repeated by the second one
            // becomes NAME-2.
            for (std::size_t i = 0; i < before; ++i)
                if (list[i].entry.Name() == e.entry.Name()) e.unique = e.entry.Name() + "-" + std::to_string(1 + drivers);
            if (list.size() < PRT_LIST_MAX) list.push_back(e);
        }
        ++drivers;
    }
    return list;
}

// A column or line count of 0 is a mode, not a size: it switches packing on or paging off, and a
// fixed size is used instead.
void ApplyPage(const PrinterEntry& e) {
    g_job.packed = e.bytes[PRT_E_COLUMNS] == 0;
    g_job.columns = g_job.packed ? kPackedColumns : e.bytes[PRT_E_COLUMNS];
    g_job.paging = e.bytes[PRT_E_LINES] != 0;
    g_job.lines = g_job.paging ? e.bytes[PRT_E_LINES] : kUnpagedLines;
}

void BuildLists() {
    // Runs once until PRT_InitPrinterSettings clears the flag, so an unreadable prolog is not
    // tried again before that.
    if (g_job.built) return;
    g_job.built = true;
    const std::vector<PrinterListEntry> prolog = PrologPrinters();
    g_job.lists[PRT_KIND_CLIP] = {BuiltInFormats().front()};
    g_job.selected[PRT_KIND_CLIP] = 0;
    g_job.lists[PRT_KIND_FILE] = BuiltInFormats();
    for (const PrinterListEntry& e : prolog)
        if (g_job.lists[PRT_KIND_FILE].size() < PRT_LIST_MAX) g_job.lists[PRT_KIND_FILE].push_back(e);
    g_job.selected[PRT_KIND_FILE] = 0;
    g_job.destination = PRT_TO_FILE;
    // The file page applies first and stays if no driver has a printer; otherwise the first
    // printer takes over destination and page below.
    ApplyPage(g_job.lists[PRT_KIND_FILE][0].entry);
    g_job.lists[PRT_KIND_PRINTER] = DriverPrinters(prolog);
    if (!g_job.lists[PRT_KIND_PRINTER].empty()) {
        g_job.selected[PRT_KIND_PRINTER] = 0;
        g_job.destination = PRT_TO_PRINTER;
        ApplyPage(g_job.lists[PRT_KIND_PRINTER][0].entry);
    }
}

// ---- Destinations of formatted bytes -------------------------------------------------------

int WriteFileBytes(void* file, const std::uint8_t* data, std::size_t n) {
    if (FILE_Write(static_cast<FileObject*>(file), data, static_cast<int>(n)) == static_cast<int>(n)) return 0;
    ShowFileError();
    return -1;
}
int WriteClipboard(void*, const std::uint8_t* data, std::size_t n) {
    // Code 1 is text in between; PRT_StartJob sends 0 to begin and PRT_EndJob 2 to end.
    WIN_SendClipboardText(1, data, n);
    return 0;
}
// PostScript for a printer: raw output requests to the "PS" driver.
int WritePrinter(void*, const std::uint8_t* data, std::size_t n) {
    // The slot is looked up again for each call, so destination and selection must stay put while
    // a job runs.
    const PrinterListEntry* e = Current();
    const std::uint8_t slot = static_cast<std::uint8_t>(e ? e->slotFlags & 0xFF : 0);
    constexpr std::size_t kPiece = PRT_TRANSFER_CAPACITY - 8;
    for (std::size_t at = 0; at < n; at += kPiece) {
        const std::size_t k = std::min(kPiece, n - at);
        std::vector<std::uint8_t> request(4 + k);
        // Counts slot, request code and data but not itself: 100 data bytes give 102 in a request
        // of 104.
        HOST_PutU16(request.data(), static_cast<std::uint32_t>(2 + k));
        request[2] = slot;
        request[3] = PRT_RAW_OUTPUT;
        std::memcpy(request.data() + 4, data + at, k);
        HOST_SendDriverRequest(request.data());
        std::uint8_t reply[PRT_REPLY_BUFFER] = {PRT_REPLY_BUFFER - 2, 0};
        // A reply longer than 0 reports an error, with its code behind the length word. The rest
        // of the data is then not sent.
        if (HOST_ReadDriverReply(reply) > 0) {
            if (!g_job.error) WIN_ShowMessageKey(kError);
            SetError(HOST_GetU16(reply + 2));
            return -1;
        }
    }
    return 0;
}

std::string SelectionText() {
    const PrinterListEntry* e = Current();
    const std::string name = e ? e->entry.Name() : "";
    switch (g_job.destination) {
    case PRT_TO_PRINTER: return "selected: printer (" + name + ")";
    case PRT_TO_CLIPBOARD: return "selected: clipboard (" + name + ")";
    case PRT_TO_OPEN_FILE: return std::string("selected: open-file ") + FILE_GetObjectNamePart(g_job.openFile) + " (" + name + ")";
    default: return "selected: file " + g_job.fileName + " (" + name + ")";
    }
}

bool BeginFormat(const PrinterEntry& entry, FormatDestination destination) {
    // Kept even when Begin fails: the recorded error stops the pages, and EndFormat later drops
    // it.
    g_job.format = std::make_unique<FormatJob>();
    if (g_job.format->Begin(entry, destination)) return true;
    if (FILE_LastError() && !g_job.error) WIN_ShowMessageKey(FILE_LastErrorKey());
    SetError(PRT_OUTPUT_FAILED);
    return false;
}

void EndFormat() {
    if (g_job.format && !g_job.format->End()) SetError(PRT_OUTPUT_FAILED);
    g_job.format.reset();
}

}  // namespace

// ---- Lists and selections ------------------------------------------------------------------

const std::vector<PrinterListEntry>& PRT_List(PrinterKind kind) {
    BuildLists();
    return g_job.lists[kind];
}
const PrinterListEntry* PRT_Selection(PrinterKind kind) {
    BuildLists();
    return Selected(kind);
}
PrinterDestination PRT_Destination() { return g_job.destination; }
const std::string& PRT_FileName() { return g_job.fileName; }
std::uint16_t PRT_JobError() { return g_job.error; }

void PRT_ApplyDialogPage(const std::uint8_t* page8) {
    BuildLists();
    const int i = g_job.selected[PRT_KIND_PRINTER];
    if (i < 0 || i >= static_cast<int>(g_job.lists[PRT_KIND_PRINTER].size())) return;
    PrinterEntry& e = g_job.lists[PRT_KIND_PRINTER][static_cast<std::size_t>(i)].entry;
    // Overwrites eight bytes of the entry in the list, from its columns on, so the new page lasts
    // for later jobs until the settings are reset.
    std::memcpy(e.bytes + PRT_E_COLUMNS, page8, 8);
    if (g_job.destination == PRT_TO_PRINTER) ApplyPage(e);
}

void PRT_CurrentPageSize(int* columns, int* lines) {
    BuildLists();
    if (columns) *columns = g_job.columns;
    if (lines) *lines = g_job.lines;
}

// Counts up the last number in the file part of the path: zq7.lst becomes zq8.lst, a19.lst becomes
// a20.lst and a99.lst becomes a00.lst, with the width kept.
std::string PRT_AdvanceFileNumber(const std::string& name) {
    std::string out = name;
    const std::size_t part = out.find_last_of('/');
    const std::size_t first = part == std::string::npos ? 0 : part + 1;
    std::size_t at = out.find_last_of("0123456789");
    // Digits in a directory name do not count; a file part without any comes back unchanged.
    if (at == std::string::npos || at < first) return out;
    // Carry to the left through the number; a number of nines only wraps round to zeros.
    for (;;) {
        if (out[at] != '9') {
            ++out[at];
            break;
        }
        out[at] = '0';
        if (at == first || out[at - 1] < '0' || out[at - 1] > '9') break;
        --at;
    }
    return out;
}

// ---- Jobs ----------------------------------------------------------------------------------

bool PRT_StartJob() {
    // Pages go out between this call and PRT_EndJob, which releases what is opened here and clears
    // the busy display.
    BuildLists();
    HOST_ShowBusy();
    const PrinterListEntry* e = Current();
    if (!e) return false;
    switch (g_job.destination) {
    case PRT_TO_CLIPBOARD:
        HOST_ShowBusyMessage(0, "Copying to clipboard...");
        g_job.error = 0;
        WIN_SendClipboardText(0, nullptr, 0);
        return BeginFormat(e->entry, {WriteClipboard, nullptr});
    case PRT_TO_OPEN_FILE:
        HOST_ShowBusyMessage(0, "Saving to file...");
        // OpenFile has already opened the file and begun its format, so there is nothing to start.
        // The error is not cleared, so an earlier failure on the file keeps later jobs from
        // printing.
        return !g_job.error;
    case PRT_TO_FILE:
        HOST_ShowBusyMessage(0, "Saving to file...");
        g_job.error = 0;
        // The backup is made before the open with FILE_FLAG_CREATE may replace the file.
        COM_MakeBackupFile(g_job.fileName.c_str());
        g_job.jobFile = FILE_Open(g_job.fileName.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE);
        if (!g_job.jobFile) {
            ShowFileError();
            return false;
        }
        return BeginFormat(e->entry, {WriteFileBytes, g_job.jobFile});
    case PRT_TO_PRINTER: {
        HOST_ShowBusyMessage(0, "Printing...");
        g_job.error = 0;
        g_job.stream = std::make_unique<PrinterStream>(static_cast<int>(e->slotFlags & 0xFF));
        // An own-format printer uses the stream for start and end codes alone; the formatted bytes
        // go through WritePrinter, and pages pick the format because it is tested first.
        if (e->slotFlags & PRT_SEL_OWN_FORMAT) {
            g_job.stream->SendCode(PRT_JOB_START);
            if (g_job.stream->Error()) SetError(g_job.stream->Error());
            return !g_job.error && BeginFormat(e->entry, {WritePrinter, nullptr});
        }
        g_job.stream->SendCode(PRT_SELECT_MODE, e->entry.bytes[PRT_E_MODE]);
        g_job.stream->SendCode(PRT_JOB_START);
        if (g_job.stream->Error()) SetError(g_job.stream->Error());
        return !g_job.error;
    }
    }
    return false;
}

namespace {

// The run of equal graphic cells from column c handed to its window's print procedure; returns the
// run's last column, or -1 when the window has no graphic data there.
int PrintGraphicRun(const PrintGraphicSource& g, const ScreenCell* row, int line, int c, int columns) {
    WindowRecord* w = g.window;
    const int size = w->graphicCellSize;
    // The graphic buffer leaves out header lines and fixed columns, so a cell there comes out
    // negative and is turned down.
    const int gl = g.firstLine + line - w->maxHeaderLines, gc = c - w->maxFixedColumns;
    if (!w->graphicProcs[3] || size <= 0 || gl < 0 || gc < 0) return -1;
    int e = c;
    while (e + 1 < columns && row[e + 1] == row[c]) ++e;
    const std::size_t at = (static_cast<std::size_t>(gl) * static_cast<std::size_t>(w->bufferColumns) +
                            static_cast<std::size_t>(gc)) * static_cast<std::size_t>(size);
    // The whole run must lie in the buffer, as the procedure gets a bare pointer.
    if (at + static_cast<std::size_t>(e - c + 1) * static_cast<std::size_t>(size) > w->graphicBuffer.size()) return -1;
    w->graphicProcs[3](c, e, line, row[c], w->graphicBuffer.data() + at, nullptr, size, size, w);
    return e;
}

PrtGraphicForm CurrentForm() {
    const PrinterListEntry* e = Current();
    return e ? PRT_GraphicFormOf(e->entry) : PrtGraphicForm{};
}

}  // namespace

// The PostScript format draws a text-style cell as 8 x 16 dots.
constexpr int kFormatCellWidth = 8, kFormatCellRows = 16;

void PRT_JobTextCell(const std::uint8_t* cell, WindowRecord* w) {
    std::uint8_t out[PRT_GRAPHIC_CELL_MAX];
    if (g_job.format) {
        // A form made for the format: 8 colour dots make the encoder write the dot form even if
        // the selected entry asks for code bytes.
        const PrtGraphicForm form{kFormatCellWidth, true, kFormatCellWidth, kFormatCellRows};
        const std::uint8_t* p = out;
        auto read = std::make_unique<PrtGraphicCell>();
        // Coding and reading back turn the cell's pixels into masks 8 dots wide. The encoder runs
        // while the arguments are evaluated, before the reader looks at out.
        if (!PRT_ReadGraphicCell(&p, out + PRT_EncodeTextCell(cell, WIN_PixelsPerByte(w), form, out), read.get())) return;
        std::uint32_t dots[kFormatCellRows];
        PRT_GraphicCellDots(*read, kFormatCellWidth, kFormatCellWidth, kFormatCellRows, dots);
        std::uint8_t rows[kFormatCellRows];
        for (int r = 0; r < kFormatCellRows; ++r) {
            int b = 0;
            // The masks have the leftmost dot in bit 0 and the format's rows have it in bit 7:
            // 0x01 becomes 0x80.
            for (int d = 0; d < kFormatCellWidth; ++d) b |= ((dots[r] >> d) & 1) << (7 - d);
            rows[r] = static_cast<std::uint8_t>(b);
        }
        g_job.format->GraphicCell(rows, kFormatCellRows, kFormatCellWidth, read->character);
        return;
    }
    if (g_job.stream) g_job.stream->GraphicCell(out, PRT_EncodeTextCell(cell, WIN_PixelsPerByte(w), CurrentForm(), out));
}

void PRT_JobPixelCell(const std::uint8_t* cell, int planeMask, WindowRecord* w) {
    const WinPixelCell pixels = WIN_ReadPixelCell(cell, planeMask, w);
    if (g_job.format) {
        std::uint8_t rows[16];
        // Moves the pixels to the top of the byte: at 5 columns the shift is 3, and the first
        // pixel lands in bit 7.
        for (int r = 0; r < pixels.rows; ++r) rows[r] = static_cast<std::uint8_t>(pixels.bits[r] << (8 - pixels.columns));
        g_job.format->GraphicCell(rows, pixels.rows, pixels.columns, pixels.character);
        return;
    }
    std::uint8_t out[PRT_GRAPHIC_CELL_MAX];
    if (g_job.stream) g_job.stream->GraphicCell(out, PRT_EncodePixelCell(pixels, CurrentForm(), out));
}

void PRT_JobGraphicRepeat(int count) {
    // The format goes first, as an own-format printer job has a stream as well.
    if (g_job.format) g_job.format->GraphicRepeat(count);
    else if (g_job.stream) g_job.stream->GraphicRepeat(count, PRT_GRAPHIC_CELL_MAX);
}

namespace {

// The cursor mark in the printer's dots: the entry's cell size scales the offsets inside the cell;
// the column counts the page's offset columns, which the text lines begin with.
void MarkCursor(PrinterStream& s, const PrintCursor& c) {
    const PrinterListEntry* e = Current();
    if (!e) return;
    // With a printer cell 12 dots wide and a window cell of 8, offset 4 lands on dot 6; a window
    // cell size of 0 divides by 1 instead.
    const int x = e->entry.bytes[PRT_E_CELL_WIDTH] * c.x / std::max(1, c.cellWidth);
    const int y = e->entry.bytes[PRT_E_CELL_HEIGHT] * c.y / std::max(1, c.cellHeight);
    s.CursorMark(std::min(c.column + g_job.offsetColumns, 255), std::min(c.row, 255), x & 0xFF, y & 0xFF, c.shape & 0xFF);
}

}  // namespace

void PRT_PrintPage(const ScreenCell* cells, int rowLength, int columns, int rows, const PrintGraphicSource* graphic,
                   const PrintCursor* cursor) {
    // After a failure the remaining pages of the job are skipped, while PRT_EndJob still closes
    // it.
    if (g_job.error || !cells) return;
    columns = std::min(columns, g_job.columns);
    if (g_job.format) {
        FormatPage page;
        page.cells = cells;
        page.rowLength = rowLength;
        page.columns = columns;
        page.rows = rows;
        page.packed = g_job.packed;
        page.paging = g_job.paging;
        page.offsetColumns = g_job.offsetColumns;
        page.offsetLines = g_job.offsetLines;
        // The callback's context lives in this frame, so it is valid for the Page call alone; the
        // lambda captures nothing and finds what it needs through the pointer.
        struct Source {
            const PrintGraphicSource* graphic;
            const ScreenCell* cells;
            int rowLength, columns;
        } source{graphic, cells, rowLength, columns};
        if (graphic) {
            page.graphicContext = &source;
            page.graphicRun = [](void* context, int r, int c) {
                const Source& s = *static_cast<Source*>(context);
                return PrintGraphicRun(*s.graphic, s.cells + static_cast<std::ptrdiff_t>(r) * s.rowLength, r, c, s.columns);
            };
        }
        g_job.format->Page(page);
        if (g_job.format->Failed()) SetError(PRT_OUTPUT_FAILED);
        return;
    }
    if (!g_job.stream) return;
    PrinterStream& s = *g_job.stream;
    s.BeginPage();
    for (int i = 0; i < g_job.offsetLines; ++i) s.LineEnd();
    for (int r = 0; r < rows; ++r) {
        const ScreenCell* row = cells + static_cast<std::ptrdiff_t>(r) * rowLength;
        // -1 stands for no attribute yet, so the first cell of a row sends its own, unless the
        // offset columns have just sent the same 0.
        int attribute = -1;
        if (g_job.offsetColumns) {
            s.Attribute(0);
            attribute = 0;
            for (int i = 0; i < g_job.offsetColumns; ++i) s.Cell(' ');
        }
        for (int c = 0; c < columns; ++c) {
            const int a = WIN_CellAttribute(row[c]);
            if (a != attribute) s.Attribute(static_cast<std::uint8_t>(attribute = a));
            if (!WIN_IsGraphicCell(row[c])) {
                s.Cell(WIN_CellChar(row[c]));
                continue;
            }
            const int e = graphic ? PrintGraphicRun(*graphic, row, r, c, columns) : -1;
            if (e >= 0) {
                c = e;
                continue;
            }
            // Without its window's data a graphic cell prints as the character it carries.
            std::uint8_t coded[2];
            // This form takes at most two bytes, a header and the character.
            s.GraphicCell(coded, PRT_EncodeCharacterCell(WIN_CellChar(row[c]), CurrentForm(), coded));
        }
        // The mark goes out behind the row's cells and before its line end; a shape with a zero
        // low byte, or a column cut off above, gives none.
        if (cursor && (cursor->shape & 0xFF) && cursor->row == r && cursor->column >= 0 && cursor->column < columns)
            MarkCursor(s, *cursor);
        s.LineEnd();
    }
    s.EndPage();
    if (s.Error()) SetError(s.Error());
}

void PRT_EndJob() {
    switch (g_job.destination) {
    case PRT_TO_CLIPBOARD:
        // The format ends before the closing 2, so whatever it still writes falls inside the
        // clipboard text.
        EndFormat();
        WIN_SendClipboardText(2, nullptr, 0);
        WIN_PrintWarning(("printout send to: " + SelectionText()).c_str());
        break;
    // The file and its format stay for the next print; PRT_ClosePrinterOutput ends them.
    case PRT_TO_OPEN_FILE: break;
    case PRT_TO_PRINTER:
        EndFormat();
        WIN_PrintWarning(("printout send to: " + SelectionText()).c_str());
        if (g_job.stream) {
            const bool failed = g_job.error != 0;
            // Tried after a failure as well, so a started job gets its end code.
            g_job.stream->SendCode(PRT_JOB_END);
            if (g_job.stream->Error()) SetError(g_job.stream->Error());
            if (failed || g_job.error) WIN_ShowMessageKey(kError);
        }
        g_job.stream.reset();
        break;
    case PRT_TO_FILE:
        EndFormat();
        WIN_PrintStatus(SelectionText().c_str());
        // Closed after the format has ended, since its bytes go to this file; a failing close
        // counts as a print error.
        if (g_job.jobFile && FILE_Close(g_job.jobFile) < 0) ShowFileError();
        g_job.jobFile = nullptr;
        // After zq7.lst the next job writes zq8.lst, even if this one failed.
        g_job.fileName = PRT_AdvanceFileNumber(g_job.fileName);
        break;
    }
    HOST_ClearBusy();
}

// ---- PRinTer settings the commands change --------------------------------------------------

namespace prt_detail {

void Select(PrinterKind kind, int index) {
    // The index has to be a valid one in a list already built: the entry below is taken without a
    // check.
    g_job.selected[kind] = index;
    g_job.destination = kind == PRT_KIND_PRINTER ? PRT_TO_PRINTER : kind == PRT_KIND_FILE ? PRT_TO_FILE : PRT_TO_CLIPBOARD;
    ApplyPage(g_job.lists[kind][static_cast<std::size_t>(index)].entry);
    WIN_PrintStatus(SelectionText().c_str());
}

void SetDestination(PrinterDestination d) {
    g_job.destination = d;
    if (const PrinterListEntry* e = Current()) ApplyPage(e->entry);
}

void SetSize(int columns, int lines) {
    // A negative count leaves its setting alone; 0 selects packed columns or, below, no paging.
    if (columns >= 0) {
        g_job.packed = columns == 0;
        g_job.columns = g_job.packed ? kPackedColumns : columns;
    }
    if (lines >= 0) {
        g_job.paging = lines != 0;
        g_job.lines = g_job.paging ? lines : kUnpagedLines;
    }
}
void SizeText(char* out, std::size_t n) {
    // The temporary strings live until the call ends, so their c_str pointers hold.
    std::snprintf(out, n, "columns: %s, lines: %s", g_job.packed ? "packed" : std::to_string(g_job.columns).c_str(),
                  g_job.paging ? std::to_string(g_job.lines).c_str() : "no paging");
}
void SetOffset(int columns, int lines) {
    if (columns >= 0) g_job.offsetColumns = columns;
    if (lines >= 0) g_job.offsetLines = lines;
    const std::string text = "columns: " + std::to_string(g_job.offsetColumns) + ", lines: " + std::to_string(g_job.offsetLines);
    WIN_PrintStatus(text.c_str());
}
void SetFileName(const std::string& name) { g_job.fileName = name; }
bool FileOpen() { return g_job.openFile != nullptr; }

// PRinTer.OPEN: the file stays open over every print until CLOSE; the file type's head now.
bool OpenFile(const char* name) {
    COM_MakeBackupFile(name);
    FileObject* f = FILE_Open(name, FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    if (!f) return false;
    g_job.openFile = f;
    g_job.fileName = name;
    g_job.destination = PRT_TO_OPEN_FILE;
    // Cleared here because PRT_StartJob does not do it for an open file.
    g_job.error = 0;
    const PrinterListEntry* e = Selected(PRT_KIND_FILE);
    if (e) {
        ApplyPage(e->entry);
        // A failure is not in the result: it stays in the error, and PRT_StartJob then returns
        // false for this file.
        BeginFormat(e->entry, {WriteFileBytes, f});
    }
    return true;
}

}  // namespace prt_detail

void PRT_ClosePrinterOutput() {
    if (g_job.openFile) {
        // When an error is already recorded, closing adds no message of its own.
        const bool shown = g_job.error != 0;
        if (g_job.format && !g_job.format->End() && !shown) WIN_ShowMessageKey(FILE_LastErrorKey());
        g_job.format.reset();
        if (FILE_Close(g_job.openFile) < 0 && !shown) WIN_ShowMessageKey(FILE_LastErrorKey());
        g_job.openFile = nullptr;
        g_job.destination = PRT_TO_FILE;
        if (const PrinterListEntry* e = Selected(PRT_KIND_PRINTER)) ApplyPage(e->entry);
    }
}

void PRT_InitPrinterSettings() {
    // Comes first: it needs the format, which the next line drops, to finish an open file.
    PRT_ClosePrinterOutput();
    g_job.format.reset();
    g_job.stream.reset();
    // Closed by hand, as the new Job would just overwrite the pointer.
    if (g_job.jobFile) FILE_Close(g_job.jobFile);
    // Also clears the built flag, so the lists are made afresh at the next use.
    g_job = Job{};
}
