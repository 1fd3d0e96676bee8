// The "WINDOWS" printer driver: the printer stream drawn on the printer the front end's print
// dialog chose, through its drawing surface (win/print_hooks.h). Text goes out word by word at
// cell positions; the screen's graphic codes 0-31 are drawn as lines into their cells, and the cells
// of graphic windows on a grid of 24 x 24 dots.
#include <algorithm>
#include <cstring>
#include <string>

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_graphic.h"
#include "commands/print/prt_spool.h"
#include "commands/print/prt_stream.h"
#include "commands/print/prt_tables.h"
#include "core/driver.h"
#include "win/print_hooks.h"

namespace {

// Turns a driver request into drawing calls on the print canvas. PRT_WindowsDriver walks the
// request's bytes; text in it is decoded through kWindowsSink, whose handlers gather characters in
// g_win and draw words, boxes and graphic cells at a pen that moves in whole cells. Pen, cell
// size, style and gathered text stay in g_win between requests, so a handler that draws or moves
// the pen flushes the gathered text first. A mode has to be selected before the job starts,
// because the cell is measured then.
constexpr const char* kDocumentName = "QUARNEX Printout";
constexpr const char* kCellText = "XXXXXXXXXX";
constexpr int kCellTextLength = 10;
constexpr int kMaxDrawn = 512;
constexpr int kPointsPerInch = 72;
constexpr int kBlack = 0;

struct Mode {
    const char* name;
    const char* description;
    const char* face;
    int points;   // 0: the printer's default size
};
// Mode numbers 1-9 index this table from 1.
constexpr Mode kModes[] = {
    {"WIN", "Windows Default", "Courier", 0},
    {"WINS6", "Windows Swiss 6pt", "Swiss", 6},      {"WINS8", "Windows Swiss 8pt", "Swiss", 8},
    {"WINS10", "Windows Swiss 10pt", "Swiss", 10},   {"WINS12", "Windows Swiss 12pt", "Swiss", 12},
    {"WINC6", "Windows Courier 6pt", "Courier", 6},  {"WINC8", "Windows Courier 8pt", "Courier", 8},
    {"WINC10", "Windows Courier 10pt", "Courier", 10}, {"WINC12", "Windows Courier 12pt", "Courier", 12},
};
constexpr int kModeCount = static_cast<int>(sizeof kModes / sizeof kModes[0]);
const std::uint8_t kCells[12] = {24, 24, 24, 1, 24, 24, 0xFF, 0, 0, 0, 0, 0};

struct WindowsJob {
    int mode = 1;
    int cellWidth = 1, cellHeight = 1;
    int x = 0, y = 0;
    int style = 0;
    std::string line;   // characters gathered since the pen's position
} g_win;

PrintCanvas& Canvas() { return WIN_PrintCanvas(); }

// Mode numbers are stored as they arrive and clamped here: 0 gives the first entry, 200 the ninth.
const Mode& CurrentMode() { return kModes[std::clamp(g_win.mode, 1, kModeCount) - 1]; }

// Points become canvas dots through the page's resolution: 10 points at 300 dpi give 10 * 300 / 72
// = 41. The default mode's 0 points stay 0.
int FontHeight() {
    int width = 0, height = 0, dpi = 0;
    Canvas().pageSize(&width, &height, &dpi);
    return CurrentMode().points * dpi / kPointsPerInch;
}

void SelectFont(int style) { Canvas().selectFont(CurrentMode().face, FontHeight(), style); }

// The mode's plain font and the cell it measures.
void CreateFonts() {
    SelectFont(0);
    int width = 0, height = 0;
    Canvas().measureText(kCellText, &width, &height);
    // The width is averaged over ten characters, so 125 dots give a cell of 12. The floor of 1
    // keeps the divisions in PRT_FillPrinterRecord valid.
    g_win.cellWidth = std::max(1, width / kCellTextLength);
    g_win.cellHeight = std::max(1, height);
    // Must agree with the plain font just selected, or Attribute would take a needed font change
    // for no change.
    g_win.style = 0;
}

// Draws the gathered characters at the pen, padded with blanks to their cells' width.
void Flush() {
    if (g_win.line.empty()) return;
    const int n = static_cast<int>(g_win.line.size());
    std::string text = g_win.line;
    for (;;) {
        int width = 0, height = 0;
        Canvas().measureText(text.c_str(), &width, &height);
        // Blanks are added one at a time until the text covers its n cells: three characters in
        // cells of 12 need 36 dots. The length limit ends the loop if blanks add no width.
        if (width >= n * g_win.cellWidth || static_cast<int>(text.size()) >= kMaxDrawn) break;
        text += ' ';
    }
    Canvas().drawText(g_win.x, g_win.y, text.c_str(), false);
    // The pen moves by cells, not by the measured width, so a proportional font cannot shift the
    // columns that follow.
    g_win.x += n * g_win.cellWidth;
    g_win.line.clear();
}

// Draws one graphic code into the cell at the pen. The caller has flushed before, or the pen would
// still stand at the start of the gathered text. A code without a shape draws nothing but still
// takes up its cell.
void DrawBox(std::uint8_t code) {
    const int cw = g_win.cellWidth, ch = g_win.cellHeight, x = g_win.x, y = g_win.y;
    if (code == PRT_BOX_CIRCLE) {
        Canvas().fillCircle(x + cw / 2, y + ch / 2, std::min(cw, ch) / 2 * 7 / 10);
    } else if (code == PRT_BOX_HORIZONTAL_BAR) {
        // Centred on the cell's middle: with ch = 20 the bar starts at y + 8 and is 4 high.
        Canvas().fillRect(x, y + ch / 2 - ch / 10, cw, 2 * (ch / 10), kBlack);
    } else if (code == PRT_BOX_VERTICAL_BAR) {
        Canvas().fillRect(x + cw / 2 - cw / 7, y, 2 * (cw / 7), ch, kBlack);
    } else if (code < PRT_BOX_STROKES) {
        const PrtBoxStroke& s = PRT_BOX_STROKE[code];
        // Room for six x/y pairs, so a stroke may have no more points than that. Its coordinates
        // are percentages of the cell: 50 in a cell 12 wide lies 6 dots from the left edge.
        int points[12];
        for (int i = 0; i < s.points; ++i) {
            points[2 * i] = x + s.xy[2 * i] * cw / 100;
            points[2 * i + 1] = y + s.xy[2 * i + 1] * ch / 100;
        }
        Canvas().polyline(points, s.points, (cw + ch) / 20);
    }
    g_win.x += cw;
}

int Character(void*, std::uint8_t v, const std::uint8_t**, const std::uint8_t*) {
    // Codes below 32 are graphic codes and must not be folded; a character that folds to a value
    // below 32 is drawn as a box too.
    const std::uint8_t c = v < 32 ? v : PRT_FoldPlain(v);
    if (c < 32) {
        Flush();
        DrawBox(c);
        return 0;
    }
    // Every word starts at its own cell, whatever the font's widths.
    if (c != ' ' && !g_win.line.empty() && g_win.line.back() == ' ') Flush();
    // Blanks stay with the word before them: in "ab  cd" the c flushes "ab  " and so starts four
    // cells further on.
    g_win.line += static_cast<char>(c);
    return 0;
}

// Of the attribute only underlining shows. The gathered text is flushed before the font changes,
// or it would be drawn in the new style. The cell keeps the size measured with the plain font.
int Attribute(void*, std::uint8_t attribute) {
    const int style = PRT_AttributeFlags(attribute) & PRT_ATTR_UNDERLINE ? 1 : 0;
    if (style == g_win.style) return 0;
    Flush();
    g_win.style = style;
    SelectFont(style);
    return 0;
}

// An empty line moves the pen as well: Flush returns early, and y still grows by one cell.
int LineEnd(void*) {
    Flush();
    g_win.x = 0;
    g_win.y += g_win.cellHeight;
    return 0;
}

// Graphic cells on a grid of 24 x 24 dots per character cell.
constexpr int kGrid = 24;
constexpr int kGrey = 128, kWhite = 255;

int DotX(int d) { return d * g_win.cellWidth / kGrid; }
int DotY(int d) { return d * g_win.cellHeight / kGrid; }
void FillDots(int x, int fromColumn, int toColumn, int fromRow, int toRow, int shade) {
    if (fromColumn >= toColumn || fromRow >= toRow) return;
    // Sizes are differences of scaled edges, not scaled sizes, so neighbouring runs meet without
    // gaps: in a cell 30 wide, dots 0 to 3 come out 1, 1, 1 and 2 wide.
    Canvas().fillRect(x + DotX(fromColumn), g_win.y + DotY(fromRow), DotX(toColumn) - DotX(fromColumn),
                      DotY(toRow) - DotY(fromRow), shade);
}

// Equal neighbouring rows as one band, each band's runs of equal dots as one rectangle.
void PaintPixelCell(const PrtGraphicCell& cell, int x) {
    for (int r = 0; r < kGrid;) {
        int e = r + 1;
        while (e < kGrid && cell.rows[e] == cell.rows[r]) ++e;
        for (int c = 0; c < kGrid;) {
            // Bit 0 is the leftmost dot. Runs of clear dots are painted white as well, so the cell
            // covers what lay beneath it.
            const bool on = (cell.rows[r] >> c) & 1;
            int d = c + 1;
            while (d < kGrid && ((cell.rows[r] >> d) & 1) == on) ++d;
            FillDots(x, c, d, r, e, on ? kBlack : kWhite);
            c = d;
        }
        r = e;
    }
}

// Columns with the same planes and lines as one stretch of bars.
void PaintTextCell(const PrtGraphicCell& cell, int x) {
    // The order matters: white clears the cell, the grey and black bars go over it, and a frame
    // line then covers the bars at full height.
    FillDots(x, 0, kGrid, 0, kGrid, kWhite);
    for (int c = 0; c < kGrid;) {
        const int set = PRT_TextColumnSet(cell, c);
        int d = c + 1;
        while (d < kGrid && PRT_TextColumnSet(cell, d) == set) ++d;
        const PrtColourBars& bars = PRT_ColourBars(set & 7);
        FillDots(x, c, d, bars.grey[0], bars.grey[1], kGrey);
        for (const auto& b : bars.black) FillDots(x, c, d, b[0], b[1], kBlack);
        if (set & PRT_FRAME_BITS) FillDots(x, c, d, 0, kGrid, set & 0x40 ? kBlack : kGrey);
        c = d;
    }
}

// Draws the same cell count times side by side. The pen stays put during the loop and moves once
// at the end.
int Graphic(void*, const PrtGraphicCell& cell, int count) {
    Flush();
    for (int i = 0; i < count; ++i) {
        const int x = g_win.x + i * g_win.cellWidth;
        if (cell.pixel) PaintPixelCell(cell, x);
        else PaintTextCell(cell, x);
        if (cell.character) {
            const char text[2] = {static_cast<char>(PRT_FoldPlain(cell.character)), 0};
            // Comes after the painting, which would otherwise cover the character.
            Canvas().drawText(x, g_win.y, text, true);
        }
    }
    g_win.x += count * g_win.cellWidth;
    return 0;
}

const CharDriverSink kWindowsSink = {nullptr, Attribute, Character, LineEnd, [](void*) { return 0; }, Graphic};

}  // namespace

// The request is a 16-bit length followed by command bytes with their operands. The reply is
// marked done in advance, so a request that runs to its end needs nothing more; a failing canvas
// call replaces the reply and drops the remaining commands.
void PRT_WindowsDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    PRT_ReplyDone(reply);
    const std::uint8_t* p = request + 2;
    const std::uint8_t* end = request + 2 + HOST_GetU16(request);
    while (p < end) {
        bool ok = true;
        switch (*p++) {
        case DRV_INIT:
        case DRV_SHUTDOWN: break;
        case DRV_CONFIG: return PRT_ReplyRefused(reply, "syntax error");
        case DRV_QUERY: {
            // Entry i carries mode number i + 1, the numbering CurrentMode expects. The query
            // returns at once, so commands after it in the request are not run.
            PrinterEntry entries[kModeCount];
            for (int i = 0; i < kModeCount; ++i)
                entries[i] = PRT_MakeEntry(static_cast<std::uint8_t>(i + 1), i ? PRT_FLAG_DIALOG : PRT_FLAG_DIALOG | 1, 92,
                                           64, kCells, kModes[i].name, kModes[i].description);
            return PRT_PutQueryReply(reply, "Windows Printer", 0x11, 0x10, entries, kModeCount);
        }
        // The cursor is not drawn. Its operands are skipped, and the minimum keeps p within a
        // request that ends early.
        case PRT_CURSOR: p += std::min<std::ptrdiff_t>(5, end - p); break;
        case PRT_TEXT:
        case PRT_TEXT_MORE:
            // The decoder moves p past the text it used. The flush after it leaves no characters
            // waiting when a page or job end follows.
            PRT_DecodeText(kWindowsSink, &p, end);
            Flush();
            break;
        case PRT_PAGE_START:
            ok = Canvas().beginPage();
            g_win.x = g_win.y = 0;
            break;
        case PRT_PAGE_END: ok = Canvas().endPage(); break;
        case PRT_JOB_START:
            ok = Canvas().beginDocument(kDocumentName);
            if (ok) CreateFonts();
            break;
        case PRT_JOB_END: ok = Canvas().endDocument(); break;
        case PRT_SELECT_MODE:
            if (p < end) g_win.mode = *p++;
            break;
        case PRT_ANSWER_ZERO: return PRT_ReplyZeroByte(reply);
        default: return;   // 13, 14: the request ends
        }
        if (!ok) return PRT_ReplyFailed(reply);
    }
}

// Writes eight bytes: the page's columns and rows, then the first six of kCells. A page 2400 dots
// wide with cells of 25 has 96 columns; larger counts stop at 255, the most a byte holds. The mode
// stays selected afterwards.
void PRT_FillPrinterRecord(int mode, std::uint8_t* page8) {
    g_win.mode = mode;
    CreateFonts();
    int width = 0, height = 0, dpi = 0;
    Canvas().pageSize(&width, &height, &dpi);
    page8[0] = static_cast<std::uint8_t>(std::min(255, width / g_win.cellWidth));
    page8[1] = static_cast<std::uint8_t>(std::min(255, height / g_win.cellHeight));
    std::memcpy(page8 + 2, kCells, 6);
}

void PRT_ResetWindowsDriver() { g_win = WindowsJob{}; }
