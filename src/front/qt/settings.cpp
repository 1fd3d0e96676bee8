// SCREEN= keys, palette, attribute and cell-font tables, capability record.
#include "front/qt/settings.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstring>
#include <map>

#include "core/driver.h"
#include "front/qt/linux_answers.h"

namespace qtfe {
namespace {

// Holds the display settings in one global record and changes it one SCREEN= line at a time.
// GUI_ParseScreenConfig hands a line to ApplyLine, which stores the value or returns the failing
// column for the error reply. Palette entries are fixed, tied to a system colour or mixed from
// others; loading the defaults leaves the last two kinds without a colour until GUI_UpdatePalette
// runs. Cell fonts are built on demand from the font entries and cached by entry and cell size, so
// GUI_ResetSettings empties that cache along with the record. GUI_AnswerCapabilities reports the
// current record as bytes.
DisplaySettings g_settings;

// System colours the palette follows; fixed values so that pictures do not depend on the desktop
// theme.
enum SysColour { WINDOWTEXT, WINDOW, BTNFACE, BTNSHADOW, HIGHLIGHT, HIGHLIGHTTEXT };
QColor SystemColour(int index) {
    switch (index) {
        case WINDOWTEXT: return QColor(0, 0, 0);
        case WINDOW: return QColor(255, 255, 255);
        case BTNFACE: return QColor(240, 240, 240);
        case BTNSHADOW: return QColor(160, 160, 160);
        case HIGHLIGHT: return QColor(0, 120, 215);
        default: return QColor(255, 255, 255);   // HIGHLIGHTTEXT
    }
}

// The r, g, b values count for fixed entries alone; with a system or derived entry they are
// placeholders.
struct DefaultEntry {
    int system;   // -1: fixed
    int r, g, b;
};
constexpr int F = -1;
// Marks entries 42 to 47, whose colours GUI_UpdatePalette works out. It stays in this table:
// GUI_LoadDefaultPalette turns it into the derived flag.
constexpr int kDerived = -2;
const DefaultEntry kDefaultPalette[kPaletteEntries] = {
    {WINDOWTEXT, 0, 0, 0}, {WINDOW, 0, 0, 0}, {BTNFACE, 0, 0, 0}, {F, 128, 128, 128},
    {F, 55, 136, 136}, {F, 160, 0, 0}, {F, 160, 0, 0}, {F, 255, 255, 160},
    {F, 0, 0, 128}, {F, 0, 0, 128}, {F, 64, 64, 128}, {F, 0, 0, 128},
    {F, 0, 0, 128}, {F, 128, 128, 0}, {WINDOWTEXT, 0, 0, 0}, {F, 255, 255, 255},
    {BTNSHADOW, 0, 0, 0}, {F, 160, 160, 96}, {BTNSHADOW, 0, 0, 0}, {HIGHLIGHTTEXT, 0, 0, 0},
    {HIGHLIGHTTEXT, 0, 0, 0}, {HIGHLIGHTTEXT, 0, 0, 0}, {HIGHLIGHTTEXT, 0, 0, 0}, {HIGHLIGHTTEXT, 0, 0, 0},
    {F, 128, 0, 0}, {HIGHLIGHTTEXT, 0, 0, 0}, {HIGHLIGHTTEXT, 0, 0, 0}, {F, 192, 192, 192},
    {HIGHLIGHTTEXT, 0, 0, 0}, {HIGHLIGHT, 0, 0, 0}, {HIGHLIGHT, 0, 0, 0}, {HIGHLIGHTTEXT, 0, 0, 0},
    {F, 230, 230, 172}, {F, 234, 211, 123}, {F, 240, 177, 60}, {F, 255, 128, 0},
    {F, 255, 0, 160}, {F, 64, 64, 255}, {F, 0, 128, 0}, {F, 128, 0, 96},
    {F, 0, 128, 0}, {F, 155, 193, 193}, {kDerived, 0, 0, 0}, {kDerived, 0, 0, 0},
    {kDerived, 0, 0, 0}, {kDerived, 0, 0, 0}, {kDerived, 0, 0, 0}, {kDerived, 0, 0, 0},
    {F, 0, 0, 0}, {F, 128, 0, 0}, {F, 0, 128, 0}, {F, 128, 128, 0},
    {F, 0, 0, 128}, {F, 128, 0, 128}, {F, 0, 128, 128}, {F, 128, 128, 128},
    {F, 192, 192, 192}, {F, 255, 0, 0}, {F, 0, 255, 0}, {F, 255, 255, 0},
    {F, 0, 0, 255}, {F, 255, 0, 255}, {F, 0, 255, 255}, {F, 255, 255, 255},
};

// Four 256-byte maps from a character code to the code that is drawn. The loop fills whole tables
// first and the special ranges are written over them afterwards, so the patches must stay behind
// the loop.
struct Tables {
    std::uint8_t identity[256], printable[256], plain[256], graphics[256];
    Tables() {
        for (int i = 0; i < 256; ++i) {
            identity[i] = static_cast<std::uint8_t>(i);
            // Codes 32 to 126 stay as they are; 31 and 127 both become a dot.
            printable[i] = (i < 32 || i >= 127) ? '.' : static_cast<std::uint8_t>(i);
            const bool blank = i < 32 || i == 60 || i == 62 || (i >= 91 && i <= 93) || (i >= 124 && i <= 127) ||
                               (i >= 155 && i <= 224) || i >= 226;
            plain[i] = blank ? ' ' : static_cast<std::uint8_t>(i);
            graphics[i] = static_cast<std::uint8_t>(i);
        }
        const char* accents = "CueaaaaceeeiiiAAEeAooouuyOU";   // 128..154
        // Replaces the 27 codes the blank test above left alone, one letter each: code 129 takes
        // accents[1], 'u'. The string must keep exactly 27 letters in this order.
        for (int i = 0; i < 27; ++i) plain[128 + i] = static_cast<std::uint8_t>(accents[i]);
        plain[225] = 's';
        const std::uint8_t low[32] = {4,   62,  118, 218, 60,  196, 191, 194, 94, 192, 179,
                                      195, 217, 193, 180, 197, 179, 180, 181, 230, 46, 46,
                                      46,  241, 205, 186, 32,  61,  175, 46,  94, 251};
        // Only codes 0 to 31 differ from the identity in this table.
        std::memcpy(graphics, low, 32);
    }
};
const Tables& T() {
    // Built at the first call and never destroyed before exit, so pointers handed out by
    // GUI_TranslationTable stay valid while the program runs.
    static const Tables t;
    return t;
}

// An entry with an empty face is drawn with entry 0's font, but keeps its own translations. The
// family translation is the one SetFace copies to the other two once a face is configured.
void DefaultFonts(CellFontEntry* f) {
    using TR = Translation;
    for (int i = 0; i < kFontEntries; ++i) f[i] = CellFontEntry{};
    auto set = [f](int i, const char* face, bool bold, bool text, TR n, TR fam, TR sm) {
        f[i] = CellFontEntry{face, n, fam, sm, bold, text};
    };
    for (int i : {0, 3, 6, 7, 9, 11}) set(i, i == 0 || i == 9 ? "zq7sys" : "", false, false, TR::Identity, TR::Graphics, TR::Identity);
    // The bold flag has no effect while the face is empty, because CellFontOf then takes entry 0
    // whole; it counts once FONT= gives these entries a face.
    for (int i : {4, 12}) set(i, "", true, false, TR::Identity, TR::Graphics, TR::Identity);
    set(1, "zq7cod", false, false, TR::Identity, TR::Printable, TR::Printable);
    set(15, "zq7codb", true, false, TR::Identity, TR::Printable, TR::Printable);
    set(2, "zq7sys", false, true, TR::Identity, TR::Identity, TR::Identity);
    set(5, "zq7dbl", true, false, TR::Identity, TR::Plain, TR::Plain);
    for (int i : {8, 16, 17, 18, 19}) set(i, "", false, false, TR::Identity, TR::Identity, TR::Identity);
    set(10, "zq7sysb", true, false, TR::Identity, TR::Graphics, TR::Identity);
    set(13, "zq7hll", false, true, TR::Identity, TR::Graphics, TR::Identity);
    set(14, "zq7hllb", true, true, TR::Identity, TR::Graphics, TR::Identity);
    set(20, "zq7ssys", false, false, TR::Identity, TR::Graphics, TR::Identity);
}

// The count at the start of a reply covers the bytes behind it, not its own two.
void Reply(std::uint8_t* reply, int n) { HOST_PutU16(reply, static_cast<std::uint32_t>(n)); }

// The 32 bytes behind the count are the column in two bytes, 12 characters of text and zeros, so
// the reply buffer needs at least 34 bytes.
void SyntaxError(std::uint8_t* reply, std::size_t column) {
    std::memset(reply + 2, 0, 32);
    HOST_PutU16(reply + 2, static_cast<std::uint32_t>(column));
    std::memcpy(reply + 4, "syntax error", 12);
    Reply(reply, 32);
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A decimal value that fills the rest of the line; on failure *bad is the failing offset.
bool DecimalRest(const std::string& line, std::size_t from, int* value, std::size_t* bad) {
    // An empty value fails at the column behind the '=': "LINES=" gives 6.
    if (from >= line.size()) {
        *bad = from;
        return false;
    }
    for (std::size_t i = from; i < line.size(); ++i)
        if (!Digit(line[i])) {
            *bad = i;
            return false;
        }
    *value = HOST_ParseConfigNumber(line.c_str() + from);
    return true;
}

// A run of digits at *at (empty: 0), kept to 32 bits.
long Digits(const std::string& line, std::size_t* at) {
    long v = 0;
    while (*at < line.size() && Digit(line[*at])) {
        // Further digits are skipped but still consumed, so the caller continues behind the whole
        // run. At most nine digits count: "1234567890" yields 123456789, which fits 32 bits.
        if (v < 100000000) v = v * 10 + (line[*at] - '0');
        ++*at;
    }
    return v;
}

// "n = " behind an ATTR or PALETTE key; returns false with *bad set.
bool IndexAndEquals(const std::string& line, std::size_t* at, long* index, std::size_t* bad) {
    *index = Digits(line, at);
    // *at is never beyond the end of the line here, so compare cannot throw; a line that ends
    // early just fails to match.
    if (line.compare(*at, 3, " = ") != 0) {
        *bad = *at;
        return false;
    }
    *at += 3;
    return true;
}

bool ParseAttr(const std::string& line, std::size_t* bad) {
    std::size_t at = 5;
    long index;
    if (!IndexAndEquals(line, &at, &index, bad)) return false;
    // The index is never negative, as Digits accepts no sign. The column reported is where the
    // index starts, not where reading stopped.
    if (index >= kAttributeSettable) {
        *bad = 5;
        return false;
    }
    std::uint32_t v = 0;
    for (std::size_t i = at; i < line.size(); ++i) {
        if (!Digit(line[i])) {
            *bad = i;
            return false;
        }
        // Unsigned arithmetic, so a value too large for 32 bits wraps modulo 2^32. An empty value
        // is stored as 0.
        v = v * 10 + static_cast<std::uint32_t>(line[i] - '0');
    }
    g_settings.attributes[index] = v;
    return true;
}

bool Separator(char c) { return c == ',' || c == ' '; }

// Reads one or more colour triples for consecutive entries: "PALETTE 5 = 1,2,3 4,5,6" sets entries
// 5 and 6. Numbers are parted by exactly one comma or blank, and an empty number counts as 0.
bool ParsePalette(const std::string& line, std::size_t* bad) {
    std::size_t at = 8;
    long index;
    if (!IndexAndEquals(line, &at, &index, bad)) return false;
    if (index >= kPaletteSettable) {
        *bad = 8;
        return false;
    }
    // Work goes on in a copy, so a line that fails in a later triple leaves the palette as it was.
    PaletteEntry updated[kPaletteEntries];
    for (int i = 0; i < kPaletteEntries; ++i) updated[i] = g_settings.palette[i];
    for (long entry = index;; ++entry) {
        if (entry >= kPaletteSettable) {
            *bad = at - 1;   // a separator behind the last settable entry
            return false;
        }
        long c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = Digits(line, &at);
            const bool end = at >= line.size();
            // The first two numbers need a separator behind them; the third may also end the line.
            // A separator at the end of the line starts a new triple and so fails here.
            if (k < 2 && (end || !Separator(line[at]))) {
                *bad = at;
                return false;
            }
            if (!end && !Separator(line[at])) {
                *bad = at;
                return false;
            }
            if (k < 2) ++at;
        }
        // Without these two resets the next GUI_UpdatePalette would replace the configured colour
        // with the system or mixed one.
        updated[entry].system = -1;
        updated[entry].derived = false;
        // Components keep their low eight bits: 300 becomes 44.
        updated[entry].colour = QColor(static_cast<int>(c[0] & 0xFF), static_cast<int>(c[1] & 0xFF), static_cast<int>(c[2] & 0xFF));
        if (at >= line.size()) break;
        ++at;   // the separator before the next triple
    }
    for (int i = 0; i < kPaletteEntries; ++i) g_settings.palette[i] = updated[i];
    // Other entries can depend on a changed one: entry 47 is mixed from entry 8.
    if (g_settings.objectsCreated) GUI_UpdatePalette();
    return true;
}

void SetFace(int entry, const std::string& face) {
    CellFontEntry& f = g_settings.fonts[entry];
    // Keeps at most 31 characters of the name. The normal and small translations then follow the
    // family one, so entry 1 changes from Identity to Printable for normal text.
    f.face = face.substr(0, 31);
    f.normal = f.family;
    f.small = f.family;
}

// Applies one line; false with *bad the failing column.
bool ApplyLine(const std::string& line, std::size_t* bad) {
    DisplaySettings& s = g_settings;
    // True when the line begins with k; rfind from position 0 cannot match further on.
    auto key = [&line](const char* k) { return line.rfind(k, 0) == 0; };
    int v = 0;
    *bad = 0;
    if (key("COLUMNS=")) {
        if (!DecimalRest(line, 8, &v, bad)) return false;
        // Rounds up to a multiple of 4 and keeps eight bits: 81 gives 84, while 253 gives 0. With
        // 0, GUI_AnswerCapabilities works the number out from the screen size.
        s.columns = (v + 3) & 0xFC;
    } else if (key("LINES=")) {
        if (!DecimalRest(line, 6, &v, bad)) return false;
        s.lines = v & 0xFF;
    } else if (key("VCOLUMNS=")) {
        if (!DecimalRest(line, 9, &v, bad)) return false;
        s.frameColumns = v;
    } else if (key("VLINES=")) {
        if (!DecimalRest(line, 7, &v, bad)) return false;
        s.frameLines = v;
    } else if (line == "VICON") {
        s.frameState |= 1;
    } else if (line == "VFULL") {
        s.frameState |= 2;
    } else if (key("HEADER=")) {
        s.caption = line.substr(7, 59);
    } else if (line == "FONT=SMALL") {
        // This exact match must stay ahead of the "FONT=" prefix test, which would otherwise take
        // SMALL as a face name.
        s.normalWidth = 7;
        s.normalHeight = 13;
    } else if (key("FONT=")) {
        for (int i = 0; i < kFontEntries; ++i) SetFace(i, line.substr(5));
    } else if (key("TEXTFONT=")) {
        // These are the three entries DefaultFonts marks as text.
        for (int i : {2, 13, 14}) SetFace(i, line.substr(9));
    } else if (line == "MINCHO") {
        SetFace(2, "MS Gothic");
        SetFace(13, "MS Mincho");
        SetFace(14, "MS Mincho");
        s.textCharset = s.dialogCharset = 128;
    } else if (key("CHARSET=")) {
        if (!DecimalRest(line, 8, &v, bad)) return false;
        s.textCharset = s.dialogCharset = v;
    } else if (key("FONTSIZE=")) {
        if (!DecimalRest(line, 9, &v, bad)) return false;
    } else if (line == "MWI") {
        s.mdi = false;
    } else if (line == "MDI") {
        s.mdi = true;
    } else if (line == "NOESCAPE") {
        s.noEscape = true;
    } else if (line == "NOBITMAP") {
        s.bitmap = false;
    } else if (line == "NOGRADIENT") {
        s.gradient = false;
    } else if (line == "NORICHEDIT") {
        s.richEdit = false;
    } else if (line == "NONCPAINTFIX") {
        s.ncPaintFix = false;
    } else if (key("ATTR ")) {
        return ParseAttr(line, bad);
    } else if (line == "PALETTE") {
        GUI_LoadDefaultPalette();
        if (s.objectsCreated) GUI_UpdatePalette();
    } else if (key("PALETTE ")) {
        // The trailing blank in the key separates this form from the bare PALETTE above, which
        // loads the defaults. Failing columns count from the start of the whole line.
        return ParsePalette(line, bad);
    } else {
        // An unknown key is reported at column 0, as set at the top.
        return false;
    }
    return true;
}

// Orders by entry, then width, then height, as std::map needs a strict order. The face is not part
// of the key.
struct FontKey {
    int entry, width, height;
    bool operator<(const FontKey& o) const {
        return entry != o.entry ? entry < o.entry : width != o.width ? width < o.width : height < o.height;
    }
};
struct CellFont {
    QFont font;
    int baseline;   // from the cell top
};
// Map nodes do not move when others are added, so references to cached fonts hold until
// GUI_ResetSettings clears the map.
std::map<FontKey, CellFont>& FontCache() {
    static std::map<FontKey, CellFont> cache;
    return cache;
}

}  // namespace

DisplaySettings& GUI_Settings() { return g_settings; }

void GUI_ResetSettings() {
    g_settings = DisplaySettings{};
    DefaultFonts(g_settings.fonts);
    GUI_LoadDefaultAttributes(g_settings.attributes);
    GUI_LoadDefaultPalette();
    GUI_UpdatePalette();
    FontCache().clear();
}

void GUI_LoadDefaultPalette() {
    for (int i = 0; i < kPaletteEntries; ++i) {
        const DefaultEntry& d = kDefaultPalette[i];
        PaletteEntry& p = g_settings.palette[i];
        p.derived = d.system == kDerived;
        // Derived entries carry a system index as well, so GUI_UpdatePalette first gives them the
        // text colour and then mixes the final one.
        p.system = p.derived ? WINDOWTEXT : d.system;
        p.colour = d.system == F ? QColor(d.r, d.g, d.b) : QColor();
    }
}

// System colours are set first, because the mixes below read the palette: entry 47 needs entry 8
// to be final. Entries with system -1 and no derived flag keep their colour.
void GUI_UpdatePalette() {
    PaletteEntry* p = g_settings.palette;
    for (int i = 0; i < kPaletteEntries; ++i)
        if (p[i].system >= 0) p[i].colour = SystemColour(p[i].system);
    const QColor face = SystemColour(BTNFACE), text = SystemColour(WINDOWTEXT), window = SystemColour(WINDOW);
    auto mix = [](const QColor& a, const QColor& b, int num, int den) {
        // Integer steps from a towards b, rounded towards a. Face 240 to text 0 at 15 percent is
        // 240 - 36 = 204; the four steps give 204, 168, 132 and 96.
        return QColor(a.red() + (b.red() - a.red()) * num / den, a.green() + (b.green() - a.green()) * num / den,
                      a.blue() + (b.blue() - a.blue()) * num / den);
    };
    const int percent[4] = {15, 30, 45, 60};
    for (int k = 0; k < 4; ++k)
        if (p[42 + k].derived) p[42 + k].colour = mix(face, text, percent[k], 100);
    if (p[46].derived) p[46].colour = text;
    // One twentieth of the way from white to entry 8: with the default 0, 0, 128 this is 243, 243,
    // 249.
    if (p[47].derived) p[47].colour = mix(window, p[8].colour, 1, 20);
}

// The mask wraps any index into 0 to 63, so 64 reads entry 0.
QColor GUI_PaletteColour(int index) { return g_settings.palette[index & 63].colour; }

const std::uint8_t* GUI_TranslationTable(Translation t) {
    switch (t) {
        case Translation::Printable: return T().printable;
        case Translation::Plain: return T().plain;
        case Translation::Graphics: return T().graphics;
        default: return T().identity;
    }
}

namespace {

// Entries past the end fall back to entry 0; negative ones must not be passed.
const CellFont& CellFontOf(int entry, int cellWidth, int cellHeight) {
    entry = entry < kFontEntries ? entry : 0;
    // Done before the key is made, so entries without a face share entry 0's cached font.
    if (g_settings.fonts[entry].face.empty()) entry = 0;
    auto& cache = FontCache();
    const FontKey k{entry, cellWidth, cellHeight};
    auto it = cache.find(k);
    if (it != cache.end()) return it->second;
    const CellFontEntry& e = g_settings.fonts[entry];
    // The program's own faces map to the system's monospace font; other faces are asked for by
    // name. The font is sized so that one character fits the cell, and spaced to the cell width.
    const bool own = e.face.rfind("zq7", 0) == 0;
    QFont f(own ? QString(kCellFontFamily) : QString::fromStdString(e.face));
    f.setStyleHint(QFont::Monospace);
    f.setBold(e.bold);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Cells are drawn without smoothing, as bitmap cell fonts are: the same picture on every
    // platform plugin and desktop setting.
    f.setStyleStrategy(QFont::NoAntialias);
    // Fixed metrics: the pixel size follows the cell height alone (13 pixels in a 16-pixel cell),
    // smaller only where a character would not fit the cell's width.
    int px = std::max(5, cellHeight * 13 / 16);
    // Shrinks pixel by pixel until 'M' fits the width, but not below 5. A 13-pixel-high cell
    // starts at 13 * 13 / 16 = 10.
    for (f.setPixelSize(px); px > 5 && QFontMetricsF(f).horizontalAdvance(QLatin1Char('M')) > cellWidth; f.setPixelSize(--px)) {
    }
    QFontMetricsF m(f);
    // The gap is measured before spacing is applied and brings the advance of 'M' to the cell
    // width: 7.5 in a cell of 8 adds 0.5. It is negative if 'M' is still too wide at 5 pixels.
    f.setLetterSpacing(QFont::AbsoluteSpacing, cellWidth - m.horizontalAdvance(QLatin1Char('M')));
    const QFontMetrics metrics(f);
    // Centres the font's height in the cell: height 15 and ascent 12 in a 16-pixel cell give 1 / 2
    // + 12 = 12. A font taller than the cell moves the baseline up.
    return cache.emplace(k, CellFont{f, (cellHeight - metrics.height()) / 2 + metrics.ascent()}).first->second;
}

}  // namespace

const QFont& GUI_CellFont(int entry, int cellWidth, int cellHeight) { return CellFontOf(entry, cellWidth, cellHeight).font; }
int GUI_CellFontBaseline(int entry, int cellWidth, int cellHeight) {
    return CellFontOf(entry, cellWidth, cellHeight).baseline;
}

// Success is a reply with count 0, written before the line is applied. A null text is treated as
// an empty line, which is a syntax error at column 0.
void GUI_ParseScreenConfig(const char* text, std::uint8_t* reply) {
    std::size_t bad = 0;
    Reply(reply, 0);
    if (!ApplyLine(text ? text : "", &bad)) SyntaxError(reply, bad);
}

// The caller's buffer must hold kCapabilityBytes + 2 bytes. Offsets below are relative to p,
// behind the count; bytes not set stay zero from the memset.
void GUI_AnswerCapabilities(std::uint8_t* reply) {
    const DisplaySettings& s = g_settings;
    std::uint8_t* p = reply + 2;
    std::memset(p, 0, kCapabilityBytes);
    p[0] = 0x20;
    p[1] = 66;
    p[2] = 0x76;
    std::memcpy(p + 3, "WINDOWS", 7);
    auto cells = [](int set, int full, int cell) {
        // A configured number wins; 0 means as many whole cells as fit the screen. The result is
        // capped to fit a byte: 2560 / 8 = 320 becomes 255. The cell size must not be 0.
        const int v = set ? set : full / cell;
        return static_cast<std::uint8_t>(v > 255 ? 255 : v);
    };
    p[64] = cells(s.columns, SM_CXFULLSCREEN, s.smallWidth);
    p[65] = cells(s.lines, SM_CYFULLSCREEN, s.smallHeight);
    p[66] = static_cast<std::uint8_t>(s.normalWidth);
    p[67] = static_cast<std::uint8_t>(s.normalHeight);
    p[68] = 20;
    // Widths above 8 are halved, rounding down: 16 gives 8 and 9 gives 4, while 7 and 8 stay.
    const int half = s.normalWidth > 8 ? s.normalWidth / 2 : s.normalWidth;
    p[77] = static_cast<std::uint8_t>(half);
    p[78] = 1;
    p[79] = static_cast<std::uint8_t>(half);
    p[80] = static_cast<std::uint8_t>(s.normalHeight);
    p[83] = 2;
    p[84] = 0x40;
    p[85] = s.mdi ? 1 : 0;
    p[86] = 0x73;
    p[87] = 1;
    p[88] = static_cast<std::uint8_t>(s.smallWidth);
    p[89] = static_cast<std::uint8_t>(s.smallHeight);
    p[90] = static_cast<std::uint8_t>(s.largeWidth);
    p[91] = static_cast<std::uint8_t>(s.largeHeight);
    for (int i = 97; i <= 103; ++i) p[i] = 1;
    // One flag for each byte value, the last at offset 368, so kCapabilityBytes must be at least
    // 369.
    for (int b = 0; b < 256; ++b) p[113 + b] = IsLeadByte(b) ? 1 : 0;
    Reply(reply, kCapabilityBytes);
}

}  // namespace qtfe
