// The "LJ" (PCL laser printers) and "NEC" (24-pin dot-matrix printers) drivers: the text of the
// printer stream with the family's escape sequences for the page set-up and the underline, and the
// cells of graphic windows in dot graphics.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_graphic.h"
#include "commands/print/prt_spool.h"
#include "commands/print/prt_stream.h"
#include "commands/print/prt_tables.h"
#include "core/driver.h"
#include "core/driver_names.h"

namespace {

constexpr char kEsc = 0x1B;

struct Family;

// One driver's job state.
struct CharJob {
    explicit CharJob(const Family* f) : family(f) {}
    const Family* family;
    std::uint8_t mode = 1;
    bool option = false;       // LJ: the IBM symbol set; NEC: no reverse feed
    std::uint16_t flags = 0;   // the attribute's flags to print with
    std::uint16_t sent = 0;    // the flags the printer has
    int column = 0, line = 0;
    // NEC: what a line's graphic cells leave for its second pass, each with its column: the
    // characters over them and the dot bytes of their lower rows.
    std::vector<std::pair<int, std::uint8_t>> overlay;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> lowerRows;
};

struct Family {
    const char* longName;
    std::uint8_t b1, b2;
    const PrinterEntry* entries;
    int count;
    const char* optionPrefix;
    std::string (*start)(const CharJob&);
    const char* end;
    const char* underlineOn;
    const char* underlineOff;
    bool ibmFold;
    std::string (*lineEnd)(CharJob&);
    std::string (*cursorLead)(const CharJob&);
};

// ---- LJ ------------------------------------------------------------------------------------

const std::uint8_t kLjCells[12] = {8, 16, 8, 1, 8, 16, 0xFF, 0, 0, 0, 0, 0};
const PrinterEntry kLjEntries[] = {
    PRT_MakeEntry(1, 0x01, 92, 64, kLjCells, "LJP", "HP-LJ+ PORTRAIT 12CPI"),
    PRT_MakeEntry(2, 0, 131, 85, kLjCells, "LJPC", "HP-LJ+ PORTRAIT 17CPI"),
    PRT_MakeEntry(3, 0, 184, 102, kLjCells, "LJPX", "HP-LJ+ PORTRAIT 24CPI"),
    PRT_MakeEntry(4, 0, 128, 45, kLjCells, "LJL", "HP-LJ+ LANDSCAPE 12CPI"),
    PRT_MakeEntry(5, 0, 182, 60, kLjCells, "LJLC", "HP-LJ+ LANDSCAPE 17CPI"),
    PRT_MakeEntry(6, 0, 255, 70, kLjCells, "LJLX", "HP-LJ+ LANDSCAPE 24CPI"),
};
// Per mode: vertical motion index, pitch and horizontal motion index.
constexpr const char* kLjVmi[3] = {"8", "6", "5"};
constexpr const char* kLjPitch[3] = {"12", "16", "24"};
constexpr const char* kLjHmi[3] = {"10", "07", "05"};

int ModeIndex(const CharJob& j, int count) { return j.mode >= 1 && j.mode <= count ? j.mode - 1 : 0; }

std::string LjStart(const CharJob& j) {
    const int m = ModeIndex(j, 6), pitch = m % 3;
    std::string s = std::string{kEsc} + "E" + kEsc + "&l" + (m < 3 ? "0" : "1") + "O" + kEsc + "&l" + kLjVmi[pitch] + "C" +
                    kEsc + "(s" + kLjPitch[pitch] + "H\r" + kEsc + "&a0R" + kEsc + "&a0C";
    if (j.option) s += std::string{kEsc} + "(10U";
    return s + kEsc + "&k" + kLjHmi[pitch] + "H";
}
std::string LjLineEnd(CharJob&) { return "\r\n"; }

// A graphic code as a dot glyph in raster graphics at the character's place, the cursor put back
// after it. Per mode: the raster resolution, decipoints per line, whether the column is set, the
// bytes of a raster row, and which glyph rows make the raster rows (each dot widened to fill the
// row's bytes).
struct LjRaster {
    int resolution, decipointsPerLine;
    bool column;
    int bytes;
    std::vector<int> rows;
};
std::vector<int> Rows(std::initializer_list<int> rows) { return rows; }
const LjRaster& RasterOf(const CharJob& j) {
    static const LjRaster kModes[6] = {
        {100, 120, false, 2, Rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15})},
        {300, 90, false, 3, Rows({0, 0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 12, 12, 13, 14, 14, 15})},
        {300, 75, false, 2, Rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
        {100, 120, true, 3, Rows({0, 2, 4, 6, 8, 10, 12, 14, 15})},
        {300, 90, true, 5, Rows({0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 14, 15})},
        {300, 75, true, 4, Rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
    };
    return kModes[ModeIndex(j, 6)];
}

// An 8 x 16 dot pattern (bit 7 the first dot of a row) as a raster glyph at the column.
std::string LjGlyph(const CharJob& j, const std::uint8_t* glyph, int column) {
    const LjRaster& r = RasterOf(j);
    const std::string esc(1, kEsc);
    std::string s = esc + "*t" + std::to_string(r.resolution) + "R" + esc + "&a" + std::to_string(j.line * r.decipointsPerLine) + "V";
    if (r.column) s += esc + "&a" + std::to_string(column + 1) + "C";
    s += esc + "*r1A";
    const int dots = 8 * r.bytes;
    for (int row : r.rows) {
        s += esc + "*b" + std::to_string(r.bytes) + "W";
        std::string bytes(static_cast<std::size_t>(r.bytes), '\0');
        for (int d = 0; d < dots; ++d)
            if (glyph[row] & (0x80 >> (d * 8 / dots))) bytes[static_cast<std::size_t>(d / 8)] |= static_cast<char>(0x80 >> (d % 8));
        s += bytes;
    }
    return s + esc + "*rB" + esc + "&a" + std::to_string(j.line) + "R" + esc + "&a" + std::to_string(column) + "C";
}
std::string LjBoxGlyph(const CharJob& j, std::uint8_t code, int column) {
    std::uint8_t glyph[16];
    PRT_BoxGlyph(code, glyph);
    return LjGlyph(j, glyph, column);
}
std::string LjCursorLead(const CharJob&) { return "\r"; }

// ---- NEC -----------------------------------------------------------------------------------

const std::uint8_t kNecCells[8][12] = {
    {15, 30, 15, 1, 15, 30, 0xFF}, {30, 30, 30, 1, 30, 30, 0xFF}, {21, 30, 21, 1, 14, 30, 0xFF}, {21, 30, 21, 1, 21, 30, 0xFF},
    {15, 30, 15, 1, 15, 30, 0xFF}, {30, 30, 30, 1, 30, 30, 0xFF}, {21, 30, 14, 1, 21, 30, 0xFF}, {21, 30, 21, 1, 21, 30, 0xFF},
};
const PrinterEntry kNecEntries[] = {
    PRT_MakeEntry(1, 0x01, 96, 66, kNecCells[0], "P5D", "NEC-P5 12-CPI DRAFT"),
    PRT_MakeEntry(2, 0, 96, 66, kNecCells[1], "P5LQ", "NEC-P5 12-CPI LQ"),
    PRT_MakeEntry(3, 0, 132, 66, kNecCells[2], "P5DC", "NEC-P5 17-CPI DRAFT"),
    PRT_MakeEntry(4, 0, 132, 66, kNecCells[3], "P5LQC", "NEC-P5 17-CPI LQ"),
    PRT_MakeEntry(5, 0, 150, 66, kNecCells[4], "P9D", "NEC-P9 12-CPI DRAFT"),
    PRT_MakeEntry(6, 0, 150, 66, kNecCells[5], "P9LQ", "NEC-P9 12-CPI LQ"),
    PRT_MakeEntry(7, 0, 200, 66, kNecCells[6], "P9DC", "NEC-P9 17-CPI DRAFT"),
    PRT_MakeEntry(8, 0, 200, 66, kNecCells[7], "P9LQC", "NEC-P9 17-CPI LQ"),
};

std::string NecStart(const CharJob& j) {
    const int m = ModeIndex(j, 8);
    const char pitch = (m % 4) < 2 ? 0x01 : 0x04;   // 12 or 17 characters per inch
    const char quality = m % 2 ? 1 : 0;              // draft or letter quality
    return std::string("\r") + kEsc + "@" + kEsc + "!" + pitch + kEsc + "x" + quality;
}
// The mode's bit-image command and the dot columns of its graphic cells.
std::string NecBitImage(const CharJob& j, int columns) {
    const int m = ModeIndex(j, 8);
    const char density = m == 0 || m == 4 ? 0x27 : 0x28;
    return std::string{kEsc, '*', density, static_cast<char>(columns & 0xFF), static_cast<char>(columns >> 8)};
}
int NecCellColumns(const CharJob& j) { return kNecEntries[ModeIndex(j, 8)].bytes[PRT_E_COLOUR_DOTS]; }

// The line's second pass: the characters over its graphic cells, then their lower dot rows.
std::string NecLineEnd(CharJob& j) {
    std::string s = "\r";
    auto to = [&s](int& at, int column) {
        if (column > at) s.append(static_cast<std::size_t>(column - at), ' ');
        at = std::max(at, column);
    };
    if (!j.overlay.empty()) {
        if (!j.option) s += std::string{kEsc, 'j', 0};
        s += std::string{kEsc, 'S', 0};
        int at = 0;
        for (const auto& [column, c] : j.overlay) {
            to(at, column);
            s += static_cast<char>(c);
            ++at;
        }
        s += std::string{kEsc, 'T'} + "\r";
    }
    const bool graphics = !j.lowerRows.empty();
    if (graphics) {
        if (!j.option) s += std::string{kEsc, 'j', 0} + "\r";
        s += std::string{kEsc, 'J', 6};
        int at = 0;
        for (const auto& [column, dots] : j.lowerRows) {
            to(at, column);
            s += NecBitImage(j, static_cast<int>(dots.size()));
            for (std::uint8_t d : dots) s += std::string{0, 0, static_cast<char>(d)};
            ++at;
        }
        s += j.option ? std::string("\r") + kEsc + "J" + char(24) + "\r" : std::string{kEsc, 'j', 6} + "\r\n";
    } else {
        s += "\n";
    }
    j.overlay.clear();
    j.lowerRows.clear();
    return s;
}
std::string NecCursorLead(const CharJob& j) { return j.option ? "\r" : std::string("\r\n") + kEsc + "j" + char(30); }

const Family kLj = {"HP LASERJET+", 0x11, 0x17, kLjEntries, 6, "IBM", LjStart, "\x1B" "E",
                    "\x1B&dD", "\x1B&d@", false, LjLineEnd, LjCursorLead};
const Family kNec = {"NEC PRINTER", 0x11, 0x16, kNecEntries, 8, "NOR", NecStart, "\x1B@\r",
                     "\x1B-1", "\x1B-0", true, NecLineEnd, NecCursorLead};

CharJob g_lj{&kLj}, g_nec{&kNec};

int Text(const std::string& s) { return PRT_SpoolBlock(s.data(), s.size()); }

// Sends the underline change the next character needs; nothing when the printer has it.
int SyncAttributes(CharJob& j, std::uint16_t wanted) {
    if ((wanted ^ j.sent) & PRT_ATTR_UNDERLINE) {
        if (Text(wanted & PRT_ATTR_UNDERLINE ? j.family->underlineOn : j.family->underlineOff) < 0) return -1;
    }
    j.sent = wanted;
    return 0;
}

int Character(void* context, std::uint8_t v, const std::uint8_t** p, const std::uint8_t* end) {
    CharJob& j = *static_cast<CharJob*>(context);
    const std::uint8_t c = j.family->ibmFold || j.option ? PRT_FoldIbm(v) : PRT_FoldPlain(v);
    // Without the printer's own box characters a graphic code is drawn, and a blank printed over it.
    if (j.family == &kLj && !j.option && v < 32) {
        if (SyncAttributes(j, 0) < 0 || Text(LjBoxGlyph(j, v, j.column)) < 0) return -1;
        ++j.column;
        return PRT_SpoolByte(' ');
    }
    if (SyncAttributes(j, j.flags) < 0) return -1;
    ++j.column;
    if (c == 0) return 0;
    if (!(j.flags & PRT_ATTR_DOUBLE)) return PRT_SpoolByte(c);
    if (*p < end && **p > PRT_SUB_END) ++*p;   // the character's second cell
    ++j.column;
    return PRT_SpoolByte(c) < 0 ? -1 : PRT_SpoolByte(' ');
}

// A graphic cell: LJ prints it as a raster glyph with its character (or a blank) over it; NEC
// prints its upper 24 dot rows at once and keeps the rest and the character for the line's second
// pass.
int Graphic(void* context, const PrtGraphicCell& cell, int count) {
    CharJob& j = *static_cast<CharJob*>(context);
    constexpr int kLjWidth = 8, kLjRows = 16, kNecPins = 24, kNecRows = 30;
    const bool lj = j.family == &kLj;
    const PrinterEntry& e = j.family->entries[ModeIndex(j, j.family->count)];
    const int native = cell.pixel ? e.bytes[PRT_E_RASTER_WIDTH] : e.bytes[PRT_E_COLOUR_DOTS];
    const int columns = lj ? kLjWidth : NecCellColumns(j);
    std::uint32_t rows[kNecRows];
    PRT_GraphicCellDots(cell, native, columns, lj ? kLjRows : kNecRows, rows);
    if (SyncAttributes(j, 0) < 0) return -1;
    for (int i = 0; i < count; ++i) {
        if (lj) {
            std::uint8_t glyph[kLjRows];
            for (int r = 0; r < kLjRows; ++r) {
                int b = 0;
                for (int d = 0; d < kLjWidth; ++d) b |= ((rows[r] >> d) & 1) << (7 - d);
                glyph[r] = static_cast<std::uint8_t>(b);
            }
            if (Text(LjGlyph(j, glyph, j.column)) < 0) return -1;
            const std::uint8_t c = cell.character ? (j.option ? PRT_FoldIbm(cell.character) : PRT_FoldPlain(cell.character)) : ' ';
            if (PRT_SpoolByte(c ? c : ' ') < 0) return -1;
            ++j.column;
            continue;
        }
        std::string image = NecBitImage(j, columns);
        std::vector<std::uint8_t> lower(static_cast<std::size_t>(columns), 0);
        for (int d = 0; d < columns; ++d) {
            std::uint32_t pins = 0;
            for (int r = 0; r < kNecPins; ++r) pins |= ((rows[r] >> d) & 1) << (kNecPins - 1 - r);
            image += std::string{static_cast<char>(pins >> 16), static_cast<char>(pins >> 8), static_cast<char>(pins)};
            for (int r = kNecPins; r < kNecRows; ++r) lower[static_cast<std::size_t>(d)] |= static_cast<std::uint8_t>(((rows[r] >> d) & 1) << (7 - (r - kNecPins)));
        }
        if (Text(image) < 0) return -1;
        if (std::any_of(lower.begin(), lower.end(), [](std::uint8_t b) { return b != 0; }))
            j.lowerRows.emplace_back(j.column, std::move(lower));
        if (cell.character) j.overlay.emplace_back(j.column, PRT_FoldIbm(cell.character));
        ++j.column;
    }
    return 0;
}

int LineEnd(void* context) {
    CharJob& j = *static_cast<CharJob*>(context);
    if (SyncAttributes(j, 0) < 0) return -1;
    j.column = 0;
    ++j.line;
    return Text(j.family->lineEnd(j));
}

int CursorMark(CharJob& j, const std::uint8_t* mark) {
    const int column = mark[0], shape = mark[4];
    if (!shape) return 0;
    if (Text(j.family->cursorLead(j)) < 0 || Text(std::string(static_cast<std::size_t>(column), ' ')) < 0) return -1;
    if (SyncAttributes(j, 0) < 0) return -1;
    j.column = 0;
    return PRT_SpoolByte(j.family == &kLj && !j.option ? 0xFC : 0xFE);
}

void Driver(CharJob& j, std::uint8_t* request, std::uint8_t* reply) {
    PRT_SpoolSelect(HOST_CurrentSlot());
    PRT_ReplyDone(reply);
    const std::uint8_t* p = request + 2;
    const std::uint8_t* end = request + 2 + HOST_GetU16(request);
    if (p >= end) return;
    switch (*p) {
    case DRV_SHUTDOWN: return PRT_SpoolShutdown();
    case DRV_CONFIG: {
        const std::string line = HOST_EntryText(request);
        if (line.rfind(j.family->optionPrefix, 0) == 0) {
            j.option = true;
            return;
        }
        return PRT_SpoolConfigure(line, reply);
    }
    case DRV_QUERY: return PRT_SpoolQuery(reply, j.family->longName, j.family->b1, j.family->b2, j.family->entries, j.family->count);
    default: break;
    }
    const CharDriverSink sink = {
        &j,
        [](void* c, std::uint8_t a) { static_cast<CharJob*>(c)->flags = PRT_AttributeFlags(a); return 0; },
        Character,
        LineEnd,
        [](void* c) { return (static_cast<CharJob*>(c)->flags & PRT_ATTR_KEEP_BLANKS) ? 0 : 1; },
        Graphic,
    };
    while (p < end) {
        int rc = 0;
        switch (*p++) {
        case DRV_INIT: break;
        case PRT_CURSOR:
            if (end - p < 5) return;
            rc = CursorMark(j, p);
            p += 5;
            break;
        case PRT_TEXT:
        case PRT_TEXT_MORE: rc = PRT_DecodeText(sink, &p, end); break;
        case PRT_PAGE_START: j.line = 0; break;
        case PRT_PAGE_END: rc = PRT_SpoolBlock("\x0C\r", 2); break;
        case PRT_JOB_START:
            j.flags = j.sent = 0;
            j.column = j.line = 0;
            j.overlay.clear();
            j.lowerRows.clear();
            rc = PRT_SpoolOpen() < 0 ? -1 : Text(j.family->start(j));
            break;
        case PRT_JOB_END:
            rc = Text(j.family->end);
            if (PRT_SpoolClose() < 0) rc = -1;
            break;
        case PRT_SELECT_MODE:
            if (p < end) j.mode = *p++;
            break;
        case PRT_ANSWER_ZERO: return PRT_ReplyZeroByte(reply);
        default: return;
        }
        if (rc < 0) return PRT_ReplyFailed(reply);
    }
}

}  // namespace

void PRT_LjDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) { Driver(g_lj, request, reply); }
void PRT_NecDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) { Driver(g_nec, request, reply); }
void PRT_ResetCharDrivers() {
    g_lj = CharJob{&kLj};
    g_nec = CharJob{&kNec};
}
