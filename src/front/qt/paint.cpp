// Cell painting with QPainter.
#include "front/qt/paint.h"

#include <algorithm>
#include <QFontMetrics>
#include <cstring>

#include "front/qt/settings.h"

namespace qtfe {

// Draws a paint list into character cells and, if a grid is given, records what each cell holds.
// CellPainter::Run reads the codes, SelectCode turns an attribute into colours, font and mode, and
// text bytes gather in raw_ until Flush hands them to DrawRun as one run. In a graphic mode
// RunGraphic reads and paints whole stretches of pixel cells instead. The pen position x_, y_ is
// in pixels and moves on after a run or stretch is drawn, so pending text has to be flushed before
// the attribute or the position changes.
void CellGrid::Resize(int c, int l) {
    columns = c;
    lines = l;
    // Each cell starts as 0x20, a blank with attribute 0. The character is in the low byte and the
    // attribute code above it.
    cells.assign(static_cast<std::size_t>(c) * static_cast<std::size_t>(l), 0x20);
}
std::uint32_t CellGrid::At(int column, int line) const {
    // Outside the grid a cell reads as blank, and Put drops writes there, so callers need not
    // clip.
    if (column < 0 || line < 0 || column >= columns || line >= lines) return 0x20;
    return cells[static_cast<std::size_t>(line) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)];
}
void CellGrid::Put(int column, int line, std::uint32_t cell) {
    if (column < 0 || line < 0 || column >= columns || line >= lines) return;
    cells[static_cast<std::size_t>(line) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)] = cell;
}

namespace {

// Bits of the attribute word. These names fit text cells; PaintLineCells reads the same low bits
// as choices of ink and background.
constexpr std::uint32_t kBox = 1u << 0, kGlyph = 1u << 2, kButton = 1u << 3, kSunken = 1u << 4, kDecorated = 1u << 5;
const QColor kStandard[15] = {QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
                              QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(192, 192, 192),
                              QColor(128, 128, 128), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
                              QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255)};

// Picks the cell type from bits 7, 6 and 5: 0 is text, 1 line cells, 2 to 5 bitmap cells. For
// example 0x80 gives 1, 0xC0 gives 2 and 0xE8 gives 4.
int ModeOf(std::uint32_t w) {
    const bool b5 = w & kDecorated, b6 = w & 0x40, b7 = w & 0x80;
    if (b7 && !b6) return 1;
    if (b7 && b6) return !b5 ? 2 : (w & kGlyph) ? 5 : (w & kButton) ? 4 : 3;
    return 0;
}

}  // namespace

// One decoded cell, at most 16 rows by 8 columns. In bitmap cells the low byte of a pixel is the
// sum of its planes and the higher bits are flags that override its colour.
struct CellPainter::GraphicCell {
    std::uint16_t px[16][8] = {};   // bitmap cells: pixel values; line cells: row 0 holds column codes
    // -1 means that no character lies over the cell.
    int character = -1;
    bool hasLayer11 = false, hasLayer10 = false;
};

CellPainter::CellPainter(QPainter& painter, int cellWidth, int cellHeight, CellGrid* grid)
    : p_(painter), w_(cellWidth), h_(cellHeight), grid_(grid) {
    // Backgrounds are filled cell by cell; text is always drawn over them.
    p_.setBackgroundMode(Qt::TransparentMode);
    // Sets colours, font and translation table, so that a list may draw before its first attribute
    // code.
    SelectCode(0);
}

QColor CellPainter::Pal(int i) const { return GUI_PaletteColour(i); }

// Unpacks the word of an attribute: bits 16 to 21 are the text colour, 24 to 29 the background, 8
// to 12 the font entry, and the low byte decides mode and decoration. A word of 0x01000200 is
// colour 0 on colour 1 in font 2, mode 0.
void CellPainter::SelectCode(int code) {
    const DisplaySettings& s = GUI_Settings();
    code_ = code & 0xFFFF;
    std::uint32_t w = s.attributes[code & 0x1FF];
    if (!(w & (kSunken | 0x8000u))) {
        if (code & 0x1000) w |= 1u << 14;
        if (code & 0x2000) w |= 1u << 13;
    }
    word_ = w;
    text_ = Pal(static_cast<int>((w >> 16) & 63));
    back_ = Pal(static_cast<int>((w >> 24) & 63));
    fontEntry_ = static_cast<int>((w >> 8) & 31);
    const CellFontEntry& f = s.fonts[fontEntry_ < kFontEntries ? fontEntry_ : 0];
    mode_ = ModeOf(w);
    family_ = f.family == Translation::Graphics ? 1 : f.family == Translation::Printable ? 2 : 0;
    table_ = GUI_TranslationTable(h_ == s.normalHeight ? f.normal : f.small);
    const int entry = f.face.empty() ? 0 : fontEntry_;
    // The painter's font is set just when the entry changes, so code that sets another font for a
    // while has to put the old one back, as DrawHexPairs does.
    if (entry != selectedFont_) {
        selectedFont_ = entry;
        p_.setFont(GUI_CellFont(entry, w_, h_));
        baseline_ = GUI_CellFontBaseline(entry, w_, h_);
    }
}

void CellPainter::Record(int ch) {
    // x_ stays at the start of the run until Flush, so the column is that of x_ plus the
    // characters already gathered. The grid gets the byte from the list, before translation.
    if (grid_) grid_->Put(x_ / w_ + n_, y_ / h_, (static_cast<std::uint32_t>(code_) << 8) | static_cast<std::uint32_t>(ch & 0xFF));
}

void CellPainter::Collect(int ch) {
    // A longer run is drawn in pieces of 256, the size of the buffers in DrawRun.
    if (n_ == 256) Flush();
    Record(ch);
    raw_[n_++] = static_cast<std::uint8_t>(ch);
}

void CellPainter::Flush() {
    if (n_) DrawRun(raw_, n_);
    n_ = 0;
}

// In a graphic mode a byte that is not a list code is the header of a cell, otherwise it is a
// character. The mode changes just after a Flush, so no text is waiting when RunGraphic starts.
void CellPainter::Run(DlReader& r) {
    while (!r.bad) {
        const int code = r.U8();
        switch (code) {
            // The byte after the escape is taken as it is, which lets characters with the value of
            // a list code be shown.
            case DL_CHAR_ESCAPE:
                if (mode_) RunGraphic(r, r.U8(), 1);
                else Collect(r.U8());
                break;
            case DL_ATTRIBUTE: {
                Flush();
                const int a = r.U8();
                int full;
                if (a == DL_ATTRIBUTE16) {
                    full = r.U16();
                    high_ = full >> 8;
                } else {
                    // A short attribute keeps the high byte of the last 16 bit one: after 0x1105,
                    // a short 0x07 selects 0x1107.
                    full = a | (high_ << 8);
                }
                SelectCode(full);
                break;
            }
            case DL_POSITION:
                Flush();
                x_ = r.U8() * w_;
                y_ = r.U8() * h_;
                break;
            case DL_REPEAT: {
                const int count = r.U8();
                if (mode_) {
                    RunGraphic(r, r.U8(), count);
                } else {
                    const int c = r.U8();
                    for (int i = 0; i < count; ++i) Collect(c);
                }
                break;
            }
            case DL_END_PAINT:
                Flush();
                return;
            default:
                if (mode_) RunGraphic(r, code, 1);
                else Collect(code);
                break;
        }
    }
    // A list that breaks off without an end code still shows the text gathered so far.
    Flush();
}

// ---- Text runs ------------------------------------------------------------------------------

void CellPainter::DrawText(const std::uint8_t* t, int n, int x, bool transparent) {
    if (!transparent) p_.fillRect(x, y_, n * w_, h_, back_);
    run_.resize(n);
    QChar* s = run_.data();
    bool blank = true;
    for (int i = 0; i < n; ++i) {
        s[i] = QChar(t[i] <= 32 ? ' ' : t[i]);
        blank = blank && t[i] <= 32;
    }
    if (blank) return;   // nothing to draw over the background
    // Asks the painter for its pen instead of remembering the colour, since the line drawing
    // methods change the pen in between.
    if (p_.pen().color() != text_) p_.setPen(text_);
    p_.drawText(x, y_ + baseline_, run_);
}

// The rulers of graphic windows: in their attribute, 0x40 + offset is a major tick and 0x60 +
// offset a minor one at that pixel of an eight-pixel cell.
constexpr int kRulerAttribute = 0xCA;
constexpr std::uint8_t kMajorTick = 0x40, kMinorTick = 0x60, kTickOffsets = 0x20, kRulerPixels = 8;

// Returns false before painting anything if the run is not a ruler, and DrawRun then treats it as
// text.
bool CellPainter::DrawRulerMarks(const std::uint8_t* raw, int n) {
    if ((code_ & 0x1FF) != kRulerAttribute) return false;
    // A ruler row carries blanks between its ticks: a run of ticks and blanks is still a ruler.
    auto tick = [](std::uint8_t c) { return c >= kMajorTick && c < kMinorTick + kTickOffsets; };
    bool ticks = false;
    for (int i = 0; i < n; ++i) {
        if (raw[i] != ' ' && !tick(raw[i])) return false;
        ticks = ticks || tick(raw[i]);
    }
    if (!ticks) return false;
    p_.fillRect(x_, y_, n * w_, h_, back_);
    p_.setPen(text_);
    for (int i = 0; i < n; ++i) {
        if (!tick(raw[i])) continue;
        const int offset = raw[i] & (kTickOffsets - 1);
        // Scales the eight-pixel offset to the cell width: 0x44 is offset 4, so 4 pixels into a
        // cell of 8 and 8 into a cell of 16. Offsets above 7 are held at 7.
        const int x = x_ + i * w_ + std::min(offset, kRulerPixels - 1) * w_ / kRulerPixels;
        // A major tick runs the full cell height, a minor one the lower half.
        p_.drawLine(x, raw[i] < kMinorTick ? y_ : y_ + h_ / 2, x, y_ + h_ - 1);
    }
    return true;
}

// The ticks of a value scale (charts, pictures): in their attribute, 0x67 + row is a tick at that
// pixel row of the cell, counted from its top in the window's rows per cell.
constexpr int kScaleTickAttribute = 0x0C;
constexpr std::uint8_t kScaleTick = 0x67, kScaleTickRows = 16;

// Unlike a ruler, a scale run must consist of ticks throughout; one blank makes it ordinary text.
bool CellPainter::DrawScaleTicks(const std::uint8_t* raw, int n) {
    if ((code_ & 0x1FF) != kScaleTickAttribute) return false;
    for (int i = 0; i < n; ++i)
        if (raw[i] < kScaleTick || raw[i] >= kScaleTick + kScaleTickRows) return false;
    // The window's rows per cell, as the window system derives them from the cell height.
    const int rows = std::clamp(h_ > kScaleTickRows ? h_ / 2 : h_, 1, static_cast<int>(kScaleTickRows));
    p_.fillRect(x_, y_, n * w_, h_, back_);
    p_.setPen(text_);
    for (int i = 0; i < n; ++i) {
        const int y = y_ + std::min(raw[i] - kScaleTick, rows - 1) * h_ / rows;
        p_.drawLine(x_ + i * w_, y, x_ + (i + 1) * w_ - 1, y);
    }
    return true;
}

// Draws one run in the current attribute and moves x_ past it on both ways out. Glyphs and symbols
// are chosen by the raw bytes, text by the translated ones in t.
void CellPainter::DrawRun(const std::uint8_t* raw, int n) {
    if (DrawRulerMarks(raw, n) || DrawScaleTicks(raw, n)) {
        x_ += n * w_;
        return;
    }
    std::uint8_t t[256];
    for (int i = 0; i < n; ++i) t[i] = table_[raw[i]];
    const std::uint32_t w = word_;
    if (w & kDecorated) {
        if (w & kGlyph) {
            p_.fillRect(x_, y_, n * w_, h_, back_);
            for (int i = 0; i < n; ++i) DrawGlyph(raw[i], x_ + i * w_);
            if (w & kBox) {
                p_.setPen(Pal(0));
                p_.drawLine(x_, y_ + h_ - 1, x_ + n * w_ - 1, y_ + h_ - 1);
            }
        } else if (w & kButton) {
            p_.fillRect(x_, y_, n * w_, h_, back_);
            // A button spans separate runs: one that starts with 8 draws the left edge, any other
            // the right edge. Top and bottom lines join the two.
            const bool left = raw[0] == 8;
            Edge(x_, y_, n * w_, h_, w & kSunken, true, left, true, !left);
        } else if (w & kBox) {
            p_.fillRect(x_, y_, n * w_, h_, back_);
            Edge(x_, y_, n * w_, h_, w & kSunken, true, false, true, false);
            // Drawn transparently, because filling the background now would wipe out the edge
            // lines.
            DrawText(t, n, x_, true);
        } else {
            DrawText(t, n, x_, false);
        }
    } else {
        bool special = false;
        // Codes 16 to 31, and 127 in family 2, have no character of their own here. They are drawn
        // as blanks first, which keeps the text in place, and their signs are put on top
        // afterwards.
        if (family_ == 1 || family_ == 2)
            for (int i = 0; i < n && !special; ++i) special = (raw[i] >= 16 && raw[i] < 32) || (family_ == 2 && raw[i] == 127);
        if (special) {
            std::uint8_t blanks[256];
            for (int i = 0; i < n; ++i) {
                const bool s = (raw[i] >= 16 && raw[i] < 32) || (family_ == 2 && raw[i] == 127);
                blanks[i] = s ? ' ' : t[i];
            }
            DrawText(blanks, n, x_, false);
            if (family_ == 1) DrawSymbols(raw, n);
            else DrawHexPairs(raw, n);
        } else {
            DrawText(t, n, x_, false);
        }
        if (w & (kGlyph | kButton)) {
            p_.setPen(Pal(0));
            p_.drawLine(x_, y_ + h_ - 1, x_ + n * w_ - 1, y_ + h_ - 1);
        }
    }
    x_ += n * w_;
}

// Light lines at the top and left with dark ones at the bottom and right look raised; sunken swaps
// the two colours. The dark lines come last and so own the shared corners.
void CellPainter::Edge(int x, int y, int w, int h, bool sunken, bool top, bool left, bool bottom, bool right) {
    const QColor light = sunken ? Pal(3) : Pal(15), dark = sunken ? Pal(15) : Pal(3);
    p_.setPen(light);
    if (top) p_.drawLine(x, y, x + w - 1, y);
    if (left) p_.drawLine(x, y, x, y + h - 1);
    p_.setPen(dark);
    if (bottom) p_.drawLine(x, y + h - 1, x + w - 1, y + h - 1);
    if (right) p_.drawLine(x + w - 1, y, x + w - 1, y + h - 1);
}

void CellPainter::DrawSymbols(const std::uint8_t* raw, int n) {
    // With a height of 16, D is 2: code 21 is then a short tick over rows 14 to 11 and code 22 a
    // long one over rows 14 to 2.
    const int W = w_, H = h_, M = y_ + H / 2, D = (H / 2 - H / 5) / 2;
    p_.setPen(text_);
    const int base = y_ + baseline_;
    for (int i = 0; i < n; ++i) {
        const int x = x_ + i * W, y = y_;
        switch (raw[i]) {
            case 16: case 17: case 18: p_.drawLine(x + W - 2, y, x + W - 2, y + H - 1); break;
            case 21: p_.drawLine(x + W / 2, y + H - 2, x + W / 2, y + H - D - 3); break;
            case 22: p_.drawLine(x + W / 2, y + H - 2, x + W / 2, y + D); break;
            case 23: p_.drawText(x, base, QStringLiteral("+")); break;
            case 24: p_.fillRect(x, M - 1, W, 3, text_); break;
            case 25: p_.fillRect(x + W / 2 - 1, y, 3, H, text_); break;
            case 26: {
                // Neighbouring hatch cells are drawn as one clipped block; i then jumps to the
                // last of them.
                int k = i;
                while (k < n && raw[k] == 26) ++k;
                p_.save();
                p_.setClipRect(x, y, (k - i) * W, H);
                // The start is chosen so that x + y on each line is a multiple of 8, which makes
                // the hatching run on across blocks and rows. With x 20, y 16 and H 16 the first
                // line goes from (16, 16) to (0, 32), a sum of 32.
                for (int q = x - (y % 8) - (x % 8) - H; q < x + (k - i) * W; q += 8) p_.drawLine(q + H, y, q, y + H);
                p_.restore();
                i = k - 1;
                break;
            }
            case 27: {
                const int shift = W <= 7 ? 1 : 0;
                p_.drawText(x, base + (W <= 7 ? 1 : 0), QStringLiteral("="));
                p_.drawLine(x + shift, y + W / 2 - 1, x + shift + W / 2 - 1, y);
                p_.drawLine(x + shift + W / 2 - 1, y, x + shift + W - 1, y + W / 2);
                break;
            }
            case 28: p_.drawText(x, base, QStringLiteral(">")); break;
            case 29:
                p_.drawText(x - (W <= 7 ? 1 : D), base, QStringLiteral("."));
                p_.drawText(x + (W <= 7 ? 2 : D), base, QStringLiteral("."));
                break;
            case 30:
                // Three copies one pixel apart make the sign bolder.
                for (int d = -1; d <= 1; ++d) p_.drawText(x, base + d, QStringLiteral("^"));
                break;
            case 31: p_.drawText(x, base, QStringLiteral("V")); break;
            default: break;
        }
    }
}

// Shows a code as two small hex digits, one above the other: 0x1F is a 1 over an F, and 127 a 7
// over an F.
void CellPainter::DrawHexPairs(const std::uint8_t* raw, int n) {
    static const char kHex[] = "0123456789ABCDEF";
    p_.setPen(text_);
    QFont small = p_.font();
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    small.setPixelSize(h_ / 2 + 1);
    const QFont saved = p_.font();
    p_.setFont(small);
    for (int i = 0; i < n; ++i) {
        if (!((raw[i] >= 16 && raw[i] < 32) || raw[i] == 127)) continue;
        const int x = x_ + i * w_;
        for (int half = 0; half < 2; ++half) {
            const int digit = half == 0 ? raw[i] >> 4 : raw[i] & 15;
            // The lower half takes the odd pixel when the cell height is odd.
            const QRect clip(x, y_ + half * (h_ / 2), w_, half == 0 ? h_ / 2 : h_ - h_ / 2);
            p_.save();
            p_.setClipRect(clip);
            p_.drawText(clip, Qt::AlignCenter, QString(QChar(kHex[digit])));
            p_.restore();
        }
    }
    // SelectCode does not set the font again while the entry stays the same, so without this later
    // text would come out small.
    p_.setFont(saved);
}

// ---- Glyph cells ----------------------------------------------------------------------------

void CellPainter::Hatch(int x0, int y0, int x1, int y1) {
    p_.setPen(Pal(59));
    const int w = x1 - x0, mid = (y0 + y1) / 2;
    p_.save();
    p_.setClipRect(x0, y0, w, y1 - y0);
    for (int k = -1; k <= 1; ++k) {
        const int top = mid - w / 2 + 3 * k;
        p_.drawLine(x0, top, x1 - 1, top + w - 1);
    }
    p_.restore();
}

// Fills a narrow strip near the right side of the cell. Each group of codes is the one before it
// plus 16, as in 146, 162, 178 and 194, and other codes draw nothing.
void CellPainter::Strip(int code, int x) {
    const int y = y_, W = w_, H = h_;
    const QRect strip(x + W - 4, y + 1, 3, H - 1);
    switch (code) {
        case 146: case 151: case 205: case 153:
            p_.fillRect(strip, Pal(49));
            Hatch(strip.left(), strip.top(), strip.right() + 1, strip.bottom() + 1);
            break;
        case 162: case 167: case 221: case 169: p_.fillRect(strip, Pal(24)); break;
        case 178: case 183: case 237: case 185: p_.fillRect(strip, Pal(3)); break;
        case 194: case 199: case 253: case 201: p_.fillRect(strip, Pal(52)); break;
        default: break;
    }
}

// Draws a bar at the left whose colour follows the code, then covers all but its first column for
// codes 20 to 31 and 132 to 143. At a width of 8 the bar takes columns 1 to 3 and the cover 2 and
// 3. Code 23 thus shows one column of colour 42 beside colour 3.
void CellPainter::MarkerBar(int code, int x) {
    const int barWidth = (w_ + 1) / 3;
    int level = -1;
    switch (code) {
        case 22: case 23: case 46: case 134: case 135: level = 42; break;
        case 24: case 25: case 58: case 136: case 137: level = 43; break;
        case 26: case 27: case 36: case 138: case 139: level = 44; break;
        case 28: case 29: case 35: case 140: case 141: level = 45; break;
        case 30: case 31: case 62: case 142: case 143: level = 46; break;
        default: break;
    }
    if (level >= 0) p_.fillRect(x + 1, y_, barWidth, h_, Pal(level));
    const QRect rest(x + 2, y_, barWidth - 1, h_);
    if (code >= 20 && code <= 31) {
        p_.fillRect(rest, Pal(code % 2 == 0 ? 24 : 3));
    } else if (code >= 132 && code <= 143) {
        if (code % 2 == 0) {
            p_.fillRect(rest, Pal(52));
        } else {
            p_.fillRect(rest, Pal(49));
            Hatch(rest.left(), rest.top(), rest.right() + 1, rest.bottom() + 1);
        }
    }
    p_.setPen(text_);
    p_.drawLine(x + w_ - 2, y_, x + w_ - 2, y_ + h_ - 1);
}

// Draws half of a small box that spans two cells. The left half carries the horizontal stroke,
// plus a vertical one for the closed codes, which makes a plus sign.
void CellPainter::TreeBox(int code, int x) {
    // S is made odd so that the box has a middle column. At a width of 8, J is 4: the sides are at
    // column 1 of both cells, 8 pixels apart, and the stroke at column 5 is halfway.
    const int W = w_, M = y_ + h_ / 2, S = W | 1, J = S / 2, E = W & ~1;
    const bool leftPart = code == 43 || code == 171 || code == 187 || code == 45 || code == 173 || code == 189;
    p_.setPen(Pal(3));
    if (leftPart) {
        const bool closed = code == 43 || code == 171 || code == 187;
        p_.drawLine(x + 1, M - J, x + 1, M + J);
        p_.drawLine(x + 1, M - J, x + W, M - J);
        p_.drawLine(x + 1, M + J, x + W, M + J);
        p_.drawLine(x + 3, M, x + E, M);
        if (closed) p_.drawLine(x + J + 1, M - J + 2, x + J + 1, M + J - 1);
    } else {
        Strip(code, x);
        // Strip may have left the hatch colour in the pen.
        p_.setPen(Pal(3));
        p_.drawLine(x, M - J, x + S - W, M - J);
        p_.drawLine(x + S - W, M - J, x + S - W, M + J);
        p_.drawLine(x + S - W, M + J, x - 1, M + J);
    }
}

void CellPainter::DrawGlyph(int code, int x) {
    const int y = y_, W = w_, H = h_, M = y + H / 2, Q = H / 5, D = (H / 2 - H / 5) / 2;
    const bool sunken = word_ & kSunken;
    // In a sunken cell the strokes and shapes drawn through pen and fill take colour 31, whatever
    // entry was asked for.
    auto pen = [this, sunken](int e) { p_.setPen(Pal(sunken ? 31 : e)); };
    auto fill = [this, sunken](int e) { return Pal(sunken ? 31 : e); };
    auto line = [this](int x0, int y0, int x1, int y1) { p_.drawLine(x0, y0, x1, y1); };
    auto poly = [this](const QColor& c, std::initializer_list<QPoint> pts) {
        p_.setPen(c);
        p_.setBrush(c);
        p_.drawPolygon(pts.begin(), static_cast<int>(pts.size()));
        // The brush is switched off again so that later shapes are not filled by accident.
        p_.setBrush(Qt::NoBrush);
    };
    auto separator = [&] { line(x + W - 2, y, x + W - 2, y + H - 1); };
    const int K = W / 4;
    switch (code) {
        case 1:
        case 4: {
            const bool right = code == 1;
            if (sunken) {
                p_.fillRect(x, y, W, H, Pal(2));
                p_.fillRect(right ? QRect(x + 1, y + 2, W - 5, H - 4) : QRect(x + 3, y + 1, W - 5, H - 3), Pal(3));
            }
            const int baseX = right ? x : x + W - 2, tip = right ? x + W - 5 : x + 3;
            poly(Pal(0), {QPoint(tip, M), QPoint(baseX, M - (W - 5)), QPoint(baseX, M + (W - 5))});
            p_.setPen(Pal(0));
            if (right) separator();
            const int fx = right ? x : x + 2;
            Edge(fx, y + 1, W - 2 - (right ? 1 : 0), H - 2, false, true, true, true, true);
            break;
        }
        // Codes 2 and 3 are the halves of a triangle pointing down, meeting at the border of two
        // cells; 8 and 9 form one pointing up. At a width of 8, K is 2 and each half reaches 4
        // pixels from its side.
        case 2: poly(fill(3), {QPoint(x + W - 1, M + K), QPoint(x + W - 1, M - K), QPoint(x + W - 1 - 2 * K, M - K)}); break;
        case 3: poly(fill(3), {QPoint(x, M + K), QPoint(x, M - K), QPoint(x + 2 * K, M - K)}); break;
        case 8: poly(fill(3), {QPoint(x + W - 1, M - K), QPoint(x + W - 1, M + K), QPoint(x + W - 1 - 2 * K, M + K)}); break;
        case 9: poly(fill(3), {QPoint(x, M - K), QPoint(x, M + K), QPoint(x + 2 * K, M + K)}); break;
        case 16: case 17: case 18: case 19: {
            const int e[4] = {52, 2, 24, 49};
            const QRect box(x + 2, y + 1, W - 4, H - 2);
            // Colour 49 goes together with the hatching here, as it does in Strip and MarkerBar.
            p_.fillRect(box, Pal(e[code - 16]));
            if (code == 19) Hatch(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
            p_.setPen(Pal(0));
            line(x + W - 2, y, x + W - 2, y + H - 2);
            line(x + 1, y + H - 1, x + W - 2, y + H - 1);
            p_.setPen(Pal(1));
            line(x + 1, y, x + W - 2, y);
            line(x + 1, y, x + 1, y + H - 2);
            break;
        }
        case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 31:
        case 35: case 36: case 46: case 58: case 62:
            MarkerBar(code, x);
            break;
        case 43: case 171: case 187: case 45: case 173: case 189:
        case 34: case 146: case 162: case 178: case 194: case 39: case 151: case 167: case 183: case 199:
            TreeBox(code, x);
            break;
        case 40: case 168: case 184: p_.fillRect(x + W - 3, M - 1, 3, 3, fill(3)); break;
        case 91: case 219: case 235: p_.fillRect(x + W - 4, M - 2, 4, 5, fill(3)); break;
        case 93: case 205: case 221: case 237: case 253:
            p_.fillRect(x, M - 2, 1, 5, fill(3));
            Strip(code, x);
            break;
        case 153: case 169: case 185: case 201: Strip(code, x); break;
        case 48: pen(0); line(x, y + H - Q - 1, x + W - 1, y + H - Q - 1); break;
        case 49: pen(0); line(x, y + Q, x + W - 1, y + Q); break;
        // The slanted stroke crosses into the next cell by D pixels. DrawRun has filled the
        // background of the whole run beforehand, so the next cell does not erase it. A following
        // code 94 draws the same slant from its own side, and 92 pairs with 95 in the same way.
        case 47: pen(0); line(x, M + 2 * D, x + W - D, M + 2 * D); line(x + W - D, M + 2 * D, x + W + D, M - 2 * D); break;
        case 92: pen(0); line(x, M - 2 * D, x + W - D, M - 2 * D); line(x + W - D, M - 2 * D, x + W + D, M + 2 * D); break;
        case 94: pen(0); line(x + W - 1, M - 2 * D, x + D, M - 2 * D); line(x + D, M - 2 * D, x - D, M + 2 * D); break;
        case 95: pen(0); line(x + W - 1, M + 2 * D, x + D, M + 2 * D); line(x + D, M + 2 * D, x - D, M - 2 * D); break;
        // Both strokes of codes 92 and 47 in one cell; code 88 likewise joins 95 and 94.
        case 120:
            pen(0);
            line(x, M - 2 * D, x + W - D, M - 2 * D); line(x + W - D, M - 2 * D, x + W + D, M + 2 * D);
            line(x, M + 2 * D, x + W - D, M + 2 * D); line(x + W - D, M + 2 * D, x + W + D, M - 2 * D);
            break;
        case 88:
            pen(0);
            line(x + W - 1, M + 2 * D, x + D, M + 2 * D); line(x + D, M + 2 * D, x - D, M - 2 * D);
            line(x + W - 1, M - 2 * D, x + D, M - 2 * D); line(x + D, M - 2 * D, x - D, M + 2 * D);
            break;
        default:
            if ((code >= 64 && code <= 71) || (code >= 96 && code <= 103)) {
                // The offset from the first code of the group is the pixel column of the tick,
                // doubled in width and position from 9 pixels on. In a cell of 8 by 16, code 67
                // stands at column 3 over rows 14 to 6, and 99 at the same column over rows 14 to
                // 12.
                const int n = code - (code >= 96 ? 96 : 64), end = code >= 96 ? y + H - D - 2 : y + H - H / 2 - 2;
                pen(0);
                for (int k = 0; k < (W >= 9 ? 2 : 1); ++k) line(x + n * (W >= 9 ? 2 : 1) + k, y + H - 2, x + n * (W >= 9 ? 2 : 1) + k, end);
            } else if ((code >= 72 && code <= 87) || (code >= 104 && code <= 119)) {
                // The same for rows, 0 to 15, with ticks going left from the separator line. Code
                // 74 is row 2, and from a cell height of 17 on it covers rows 4 and 5.
                const int n = code - (code >= 104 ? 104 : 72), end = code >= 104 ? x + W - D - 3 : x + W - W / 2 - 3;
                pen(0);
                separator();
                for (int k = 0; k < (H >= 17 ? 2 : 1); ++k) line(x + W - 2, y + n * (H >= 17 ? 2 : 1) + k, end, y + n * (H >= 17 ? 2 : 1) + k);
            } else if (code >= 121 && code <= 128) {
                if (sunken) p_.fillRect(x, y, W, H, Pal(30));
                // The code gives the length of the bar, 1 to 8 pixels: 124 is 4 pixels long and,
                // at a height of 16, 6 high.
                p_.fillRect(x, M - Q, code - 120, 2 * Q, Pal(0));
            }
            break;
    }
}

// ---- Graphic cells --------------------------------------------------------------------------

namespace {
int MostSignificant(int w) { return w == 8 ? 7 : w == 7 ? 6 : 5; }
}  // namespace

// Decodes one cell into pixel values. Any width other than 7 or 8 is read as 6 columns. False
// means that the data ran out, and RunGraphic then drops the cell.
bool CellPainter::ReadCell(DlReader& r, int h, GraphicCell& c) {
    const int cw = (w_ == 8 || w_ == 7) ? w_ : 6, top = MostSignificant(cw);
    auto columns = [&](int bits, auto&& apply) {
        for (int col = 0; col < cw; ++col)
            if (bits & (1 << (top - col))) apply(col);
    };
    if (mode_ >= 2) {
        DlGraphicCell g;
        DL_ReadGraphicCell(r, h, mode_ == 5, g);
        for (int plane = 0; plane < 8; ++plane)
            for (int row = 0; row < 16; ++row)
                columns(g.rows[plane][row], [&](int col) { c.px[row][col] = static_cast<std::uint16_t>(c.px[row][col] + (1 << plane)); });
        auto flagColumns = [&](int bits, std::uint16_t flag, int rows) {
            columns(bits, [&](int col) {
                for (int row = 0; row < 16; ++row)
                    if (rows & (1 << row)) c.px[row][col] |= flag;
            });
        };
        c.character = g.character;
        // The point holds its row in the high four bits and its column in the low three, so 0x53
        // is row 5, column 3. A negative value means no point.
        if (const int m = g.markPoint; m >= 0 && (m >> 4) < 16 && (m & 7) < cw) c.px[m >> 4][m & 7] |= 0x100;
        if (g.markColumns >= 0) flagColumns(g.markColumns, 0x200, 0xFFFF);
        if (g.groups & 1) flagColumns(g.groupColumns[0], 0x400, 0xFFFF);
        if (g.groups & 2) flagColumns(g.groupColumns[1], 0x800, 0xFFFF);
        if (g.groups & 4) flagColumns(g.groupColumns[2], 0x1000, 0xFFFF);
        if (g.groups & 8) {
            flagColumns(g.groupColumns[3], 0x2000, 0xFFFF);
            for (int row = 0; row < 16; ++row)
                if (g.groupRows[0] & (1 << row))
                    for (int col = 0; col < cw; ++col) c.px[row][col] |= 0x2000;
        }
        // This group marks its columns just in the rows given by the second row mask, not over the
        // full height.
        if (g.groups & 16) flagColumns(g.groupColumns[4], 0x4000, g.groupRows[1]);
    } else {
        // Line cells: one code per pixel column, in row 0. Layers 10 and 11 are the cell's planes
        // 11 and 10; plane 7 is the character over the cell.
        static constexpr int kLayerOf[12] = {0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 11, 10};
        DlLineCell l;
        DL_ReadLineCell(r, h, l);
        for (int plane = 0; plane < 12; ++plane)
            if (kLayerOf[plane] >= 0 && (l.sent & (1 << plane)))
                columns(l.planes[plane], [&](int col) { c.px[0][col] |= static_cast<std::uint16_t>(1 << kLayerOf[plane]); });
        c.hasLayer10 = (l.sent & (1 << 11)) != 0;
        c.hasLayer11 = (l.sent & (1 << 10)) != 0;
        if (l.sent & (1 << DL_LINE_CELL_CHARACTER)) {
            c.character = l.planes[DL_LINE_CELL_CHARACTER];
            // Code 7 in the low bits of each column draws the top and bottom points, so a
            // character gets a line above and below it.
            for (int col = 0; col < cw; ++col) c.px[0][col] = static_cast<std::uint16_t>((c.px[0][col] & ~7) | 7);
        }
    }
    return !r.bad;
}

// Gathers neighbouring graphic cells, then paints them together. The first header has been read by
// Run already, and the repeat count applies to that cell alone.
void CellPainter::RunGraphic(DlReader& r, int first, int repeat) {
    std::vector<GraphicCell> cells;
    int header = first;
    while (!r.bad) {
        GraphicCell c;
        if (!ReadCell(r, header, c)) break;
        for (int k = 0; k < repeat; ++k) cells.push_back(c);
        repeat = 1;
        if (r.at >= r.n) break;
        // The next byte is looked at without being taken, so that a list code that ends the
        // stretch is still there for Run.
        header = r.p[r.at];
        if (header == DL_REPEAT) {
            r.U8();
            repeat = r.U8();
            header = r.U8();
        } else if (header <= DL_END_PAINT) {
            break;   // a paint-list code ends the stretch
        } else {
            r.U8();
        }
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The grid records graphic cells as blanks with their attribute; characters lying over
        // them do not appear in it.
        if (grid_) grid_->Put(x_ / w_ + static_cast<int>(i), y_ / h_, (static_cast<std::uint32_t>(code_) << 8) | 0x20);
    }
    if (mode_ >= 2) PaintBitmapCells(cells);
    else PaintLineCells(cells);
    x_ += static_cast<int>(cells.size()) * w_;
}

void CellPainter::CellCharacter(const GraphicCell& c, int x, int colour) {
    if (c.character < 0) return;
    const std::uint8_t t = table_[c.character & 0xFF];
    const QColor saved = text_;
    // DrawText takes its colour from text_, so the colour is swapped in for the call and put back
    // afterwards.
    text_ = Pal(colour);
    DrawText(&t, 1, x, true);
    text_ = saved;
}

void CellPainter::PaintBitmapCells(const std::vector<GraphicCell>& cells) {
    const int cw = (w_ == 8 || w_ == 7) ? w_ : 6;
    const bool altWord = word_ & kSunken;
    auto colour = [&](std::uint16_t v) -> QColor {
        // The low byte picks the brush directly, so a brush table needs 256 entries. Without one
        // the 15 standard colours repeat.
        if (mode_ == 5) return brushes_ ? brushes_[v & 0xFF] : kStandard[(v & 0xFF) % 15];
        // The first flag that matches wins, so a pixel with both 0x2000 and 0x400 is shown in
        // colour 8. The flags come before the plane value.
        if (v & 0x2000) return Pal(8);
        if (v & 0x1000) return kStandard[3];
        if (v & 0x800) return kStandard[2];
        if (v & 0x400) return kStandard[1];
        if (v & 0x200) return Pal(3);
        const int plain = v & 0xFF;
        // The mark point is visible just where no plane is set.
        if ((v & 0x100) && !plain) return Pal(3);
        const bool alt = altWord || (v & 0x4000);
        if (plain == 0) return alt ? Pal(27) : (mode_ == 4 ? QColor(0, 0, 0) : Pal(1));
        if (mode_ == 2) return Pal(0);
        if (plain == 7) return mode_ == 4 ? kStandard[7] : Pal(0);
        // This test also keeps the index below within the 15 entries of kStandard.
        if (plain >= 15) return mode_ == 4 ? QColor(255, 255, 255) : Pal(0);
        return kStandard[plain];
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int x = x_ + static_cast<int>(i) * w_;
        for (int row = 0; row < h_ && row < 16; ++row) {
            int col = 0;
            while (col < cw) {
                const std::uint16_t v = cells[i].px[row][col];
                // Equal neighbours are filled in one step: a row 3, 3, 3, 0, 0, 0, 0, 0 takes two
                // fills instead of eight.
                int end = col + 1;
                while (end < cw && cells[i].px[row][end] == v) ++end;
                p_.fillRect(x + col, y_ + row, end - col, 1, colour(v));
                col = end;
            }
        }
        // Cell data covers 16 rows; what lies below them in a taller cell gets the colour of an
        // empty pixel.
        if (h_ > 16) p_.fillRect(x, y_ + 16, w_, h_ - 16, colour(0));
        CellCharacter(cells[i], x, 8);
    }
}

// Paints each pixel column from its code: layer 11 as a backdrop, then the shape in the low three
// bits, the layer 10 point at the bottom, and last a colour that covers the column.
void CellPainter::PaintLineCells(const std::vector<GraphicCell>& cells) {
    const int cw = (w_ == 8 || w_ == 7) ? w_ : 6;
    const std::uint32_t w = word_;
    const QColor background = Pal((w & kSunken) ? 30 : (w & kGlyph) ? 7 : 1);
    const QColor ink = Pal((w & kSunken) ? 31 : (w & 2) ? 3 : (w & 1) ? 36 : 0);
    const int top = y_ + 2, low = y_ + h_ - 3;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int x = x_ + static_cast<int>(i) * w_;
        p_.fillRect(x, y_, w_, h_, background);
        for (int col = 0; col < cw; ++col) {
            const int code = cells[i].px[0][col], px = x + col;
            if (cells[i].hasLayer11 && (code & 0x800)) p_.fillRect(px, y_, 1, h_, Pal(27));
            p_.setPen(ink);
            switch (code & 7) {
                case 1: p_.drawPoint(px, low); p_.drawPoint(px, low - 1); break;
                case 2: p_.drawPoint(px, top); break;
                case 3: p_.fillRect(px, top, 1, low - top + 1, ink); break;
                case 4: p_.fillRect(px, top, 1, low - top + 1, Pal(3)); break;
                case 5: p_.drawPoint(px, low); p_.fillRect(px, y_ + h_ - 6, 1, 3, Pal(24)); break;
                case 6: p_.drawPoint(px, top); p_.fillRect(px, y_ + 3, 1, 3, Pal(24)); break;
                case 7: p_.drawPoint(px, low); p_.drawPoint(px, top); break;
                default: break;
            }
            if (cells[i].hasLayer10 && (code & 0x400)) {
                p_.setPen(Pal(3));
                p_.drawPoint(px, y_ + h_ - 1);
            }
            const QColor* over = nullptr;
            QColor c;
            // The first match wins and fills the full height over what was drawn before: a column
            // code of 0x203 draws its stroke and then ends up entirely in kStandard[3].
            if (code & 0x40) c = Pal(8), over = &c;
            else if (code & 0x200) c = kStandard[3], over = &c;
            else if (code & 0x100) c = kStandard[2], over = &c;
            else if (code & 0x20) c = kStandard[1], over = &c;
            else if (code & 0x10) c = Pal(3), over = &c;
            if (over) p_.fillRect(px, y_, 1, h_, *over);
        }
        CellCharacter(cells[i], x, (w & kSunken) ? 23 : 8);
    }
}

// Paints a list into a new image. Cells that the list does not touch stay white and, in the grid,
// blank. Without brushes the standard colours are used.
QImage GUI_PaintToImage(const std::vector<std::uint8_t>& list, int columns, int lines, int cellWidth, int cellHeight,
                        CellGrid* grid, const QColor* brushes) {
    QImage image(columns * cellWidth, lines * cellHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Has to come before Run, since records outside the grid's current size are dropped.
    if (grid) grid->Resize(columns, lines);
    QPainter painter(&image);
    CellPainter cp(painter, cellWidth, cellHeight, grid);
    cp.SetBrushes(brushes);
    DlReader r(list.data(), list.size());
    cp.Run(r);
    return image;
}

}  // namespace qtfe
