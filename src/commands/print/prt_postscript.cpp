// The PostScript format: the page operators of the prolog's vocabulary, and the printer list the
// prolog file carries.
#include <cstring>

#include "commands/print/prt_format.h"
#include "commands/print/prt_tables.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"

namespace {

// Style word: underline 0x01, outline 0x20, font bits 0x5E.
enum : int { kStyleUnderline = 0x01, kStyleOutline = 0x20, kStyleFont = 0x5E, kStylePageStart = 94 };
// Blank runs up to this length stay in the string as spaces. A longer one ends the string and
// becomes a column move, and so does any run in a proportional font or at the row's end.
constexpr int kLongestSkippedBlanks = 4;
// Two letters for each code from 0 to 31, found at twice the code: 13 reads offset 26, "CR".
constexpr const char kControlNames[] = "NUSHSXEXETEQAKBLBSHTLFVTFFCRSOSIDLT1T2T3T4NKSYTBCNEMSBSCFSGSRSUS";

int StyleOf(std::uint8_t attribute) {
    int style = PRT_AttributeFlags(attribute) & PRT_ATTR_UNDERLINE ? kStyleUnderline : 0;
    if (attribute == 0xCC || attribute == 0xCD) style |= 0x02;   // window headers in the bold font
    return style;
}

// The font bits count as one combination, not bit by bit; a combination without a case, such as
// 0x44, falls back to f0.
const char* FontOperator(int fontBits) {
    switch (fontBits) {
    case 0x02: return "f1";
    case 0x04: return "f2";
    case 0x06: return "f3";
    case 0x10: return "f4";
    case 0x40: return "f5";
    case 0x08: return "f6";
    case 0x42: return "f7";
    default: return "f0";
    }
}

// The mask drops the lowest bit, so 0x56 and 0x57 both pass.
bool BoxAttribute(std::uint8_t attribute) { return (attribute & 0xFE) == 0x56; }

}  // namespace

void FormatJob::PostScriptPage(const FormatPage& page) {
    ++pages_;
    const std::string n = std::to_string(pages_);
    Line("");
    Line("%%BeginSetup");
    Line("%%EndSetup");
    Line("%%Page: " + n + " " + n);
    // The save is undone by the restore after showpage, so nothing a page sets reaches the next
    // one; the mark lets cleartomark drop whatever the rows left on the stack.
    Line("/saveobj save def");
    Line("mark");
    Line(n + " " + std::to_string(mode_ & 0x1F) + " printer");
    // This value has every font bit set and the underline and outline bits clear. StyleOf never
    // yields it, so the first setStyle of a page always sends a font operator: style 0 gives f0,
    // style 0x02 gives f1.
    style_ = kStylePageStart;
    proportional_ = (modeWord_ >> 9) & 1;
    for (int i = 0; i < page.offsetLines; ++i) Line("crlf");
    for (int r = 0; r < page.rows; ++r)
        PostScriptRow(page.cells + static_cast<std::ptrdiff_t>(r) * page.rowLength, r, page);
    Line("");
    Line("cleartomark");
    Line("showpage");
    Line("saveobj restore");
    Line("%%EndPage: " + n + " " + n);
}

// Prints one dot image at the current place, wrapped in a repeat when a count is pending. The
// count serves a single call and is cleared here. PostScriptRow sets graphicColumn_ before the
// run, and each call moves it on by the cells it covered.
void FormatJob::GraphicCell(const std::uint8_t* rows, int count, int width, std::uint8_t character) {
    const int k = graphicRepeat_ ? graphicRepeat_ : 1;
    graphicRepeat_ = 0;
    std::string one = "/Graphic <";
    char hex[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", rows[i]);
        one += hex;
    }
    one += "> def " + std::to_string(width) + " " + std::to_string(count) + " g";
    Line(k > 1 ? std::to_string(k) + " { " + one + " } r" : one);
    // Each repeated cell gets its own overlay entry: a count of 3 at column 10 leaves the
    // character at 10, 11 and 12. Character 0 leaves none.
    for (int i = 0; character && i < k; ++i) overlay_.emplace_back(graphicColumn_ + i, character);
    graphicColumn_ += k;
}

// Walks the row once, gathering characters into one open string. Whatever else must be written
// closes that string first, so the output keeps the order of the cells. Characters over graphic
// cells wait in overlay_ until the row is done.
void FormatJob::PostScriptRow(const ScreenCell* row, int r, const FormatPage& page) {
    std::string text;   // the open string's characters
    auto closeString = [&] {
        if (!stringOpen_) return;
        Line("(" + text + ") s");
        text.clear();
        stringOpen_ = false;
    };
    auto setStyle = [&](int next) {
        if (next == style_) return;
        // The gathered text belongs to the old style, so it has to go out before the operators
        // that change it.
        closeString();
        const int changed = next ^ style_;
        if (changed & kStyleUnderline) Line(next & kStyleUnderline ? "u1" : "u0");
        if (changed & kStyleOutline) Line(next & kStyleOutline ? "o1" : "o0");
        if (changed & kStyleFont) Line(FontOperator(next & kStyleFont));
        style_ = next;
    };
    // Moves are only noted in needMove_ and written when something printable follows, so blanks at
    // the row's end cost no output.
    auto moveIfNeeded = [&](int column) {
        if (!needMove_) return;
        closeString();
        Line(std::to_string(page.offsetColumns + column) + " sc");
        needMove_ = false;
    };
    // A run of equal cells from column c: its length.
    auto runLength = [&](int c) {
        int k = 1;
        while (c + k < page.columns && row[c + k] == row[c]) ++k;
        return k;
    };
    needMove_ = page.offsetColumns > 0;
    overlay_.clear();
    for (int c = 0; c < page.columns;) {
        const std::uint8_t attribute = WIN_CellAttribute(row[c]);
        const std::uint8_t ch = WIN_CellChar(row[c]);
        const int style = StyleOf(attribute);
        if (WIN_IsGraphicCell(row[c]) && page.graphicRun) {
            setStyle(style);
            moveIfNeeded(c);
            closeString();
            graphicColumn_ = page.offsetColumns + c;
            // The answer is the last column the run covered: 9 for a run from 5 resumes at 10. An
            // answer below c means nothing was taken, and the cell goes on as text.
            const int e = page.graphicRun(page.graphicContext, r, c);
            if (e >= c) {
                c = e + 1;
                continue;
            }
        }
        if (ch == ' ' && !(PRT_AttributeFlags(attribute) & PRT_ATTR_KEEP_BLANKS)) {
            int k = 1;
            while (c + k < page.columns && WIN_CellChar(row[c + k]) == ' ' &&
                   !(PRT_AttributeFlags(WIN_CellAttribute(row[c + k])) & PRT_ATTR_KEEP_BLANKS))
                ++k;
            // In a fixed-pitch font, four blanks between words fall through and are added one at a
            // time, while five are skipped with a move.
            if (proportional_ || k > kLongestSkippedBlanks || c + k == page.columns) {
                closeString();
                needMove_ = true;
                c += k;
                continue;
            }
        }
        setStyle(style);
        moveIfNeeded(c);
        if (ch < 32) {
            // Box-drawing and control characters are operators of their own.
            closeString();
            const int k = runLength(c);
            const std::string one = BoxAttribute(attribute)
                                        ? std::to_string(ch) + " sg"
                                        : "(" + std::string(kControlNames + 2 * ch, 2) + ") scg";
            Line(k > 1 ? std::to_string(k) + " { " + one + " } r" : one);
            // The repeated operator need not advance by whole columns in a proportional font, so
            // the next item is placed explicitly.
            if (proportional_) needMove_ = true;
            c += k;
            continue;
        }
        stringOpen_ = true;
        if (ch == '(' || ch == ')' || ch == '\\') text += '\\';
        if (ch > '~') {
            char octal[5];
            // A backslash, three octal digits and the terminator fill the five bytes exactly: 0xE9
            // becomes \351.
            std::snprintf(octal, sizeof octal, "\\%03o", ch);
            text += octal;
        } else {
            text += static_cast<char>(ch);
        }
        ++c;
    }
    closeString();
    // The characters that stand on graphic cells go over them, in their own style.
    if (!overlay_.empty()) setStyle(0x40);
    // Neighbouring columns share one string: entries at 3, 4, 5 and 9 give a string at 3 and
    // another at 9. The columns already include the page offset.
    for (std::size_t i = 0; i < overlay_.size();) {
        std::size_t e = i + 1;
        while (e < overlay_.size() && overlay_[e].first == overlay_[e - 1].first + 1) ++e;
        std::string run;
        for (std::size_t k = i; k < e; ++k) {
            const char c = static_cast<char>(overlay_[k].second);
            if (c == '(' || c == ')' || c == '\\') run += '\\';
            run += c;
        }
        Line(std::to_string(overlay_[i].first) + " sc");
        Line("(" + run + ") s");
        i = e;
    }
    overlay_.clear();
    setStyle(0);
    Line("crlf");
}

// ---- The prolog's printers -----------------------------------------------------------------

namespace {

// Skips blanks, then reads digits and leaves p behind them. Reading stops once the value reaches
// 100000, so it cannot overflow; a missing number returns false and leaves value alone.
bool ReadNumber(const char*& p, const char* end, int* value) {
    while (p < end && *p == ' ') ++p;
    if (p >= end || *p < '0' || *p > '9') return false;
    long v = 0;
    while (p < end && *p >= '0' && *p <= '9' && v < 100000) v = v * 10 + (*p++ - '0');
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

// Reads printer lines such as "% 3 132 66 P NAME description": mode, columns, lines, a letter
// where P means proportional, name and description. The out list is replaced only on success and
// stays untouched on false.
bool PRT_ParsePrologPrinters(const std::uint8_t* text, std::size_t n, std::vector<PrinterEntry>* out) {
    if (!text || n == 0) return false;
    const char* begin = reinterpret_cast<const char*>(text);
    const char* end = begin + n;
    if (const void* zero = std::memchr(begin, 0, n)) end = static_cast<const char*>(zero);
    // The marker must lie wholly within this first piece; the printer lines after it are read up
    // to the end of the text.
    const std::size_t head = std::min<std::size_t>(static_cast<std::size_t>(end - begin), PRT_PROLOG_PIECE);
    const std::string first(begin, head);
    const std::size_t marker = first.find(PRT_PROLOG_PRINTERS);
    if (marker == std::string::npos) return false;
    static const std::uint8_t kCells[12] = {8, 16, 8, 1, 8, 16, 0xFF, 0, 0, 0, 0, 0};
    std::vector<PrinterEntry> entries;
    for (const char* p = begin + marker; p + 1 < end; ++p) {
        if (p[0] != '%' || p[1] != ' ') continue;
        const char* q = p + 2;
        int mode = 0, columns = 0, lines = 0;
        // A "% " that does not lead to three numbers is taken for an ordinary comment, and the
        // scan goes on from the next character.
        if (!ReadNumber(q, end, &mode) || !ReadNumber(q, end, &columns) || !ReadNumber(q, end, &lines)) continue;
        while (q < end && *q == ' ') ++q;
        // Modes stop at 31 because PostScriptPage keeps only the low five bits. The length test
        // comes before q[1] so that the read stays inside the text.
        if (mode < 1 || mode > 31 || columns > 255 || lines > 255 || end - q < 2 || q[1] != ' ') continue;
        const bool proportional = *q == 'P';
        q += 2;
        const char* name = q;
        while (q < end && *q != ' ' && *q != '\r' && *q != '\n') ++q;
        const std::size_t nameLength = static_cast<std::size_t>(q - name);
        if (q < end && *q == ' ') ++q;
        const char* description = q;
        while (q < end && *q != '\r' && *q != '\n') ++q;
        const std::size_t descriptionLength = static_cast<std::size_t>(q - description);
        // Unlike the mismatches above, a bad name or description length rejects the whole list.
        if (nameLength < 1 || nameLength > 6 || descriptionLength > 31) return false;
        entries.push_back(PRT_MakeEntry(static_cast<std::uint8_t>(PRT_FMT_POSTSCRIPT | mode),
                                        proportional ? PRT_FLAG_PROPORTIONAL : 0, columns, lines, kCells,
                                        std::string(name, nameLength).c_str(),
                                        std::string(description, descriptionLength).c_str()));
        // The loop's own increment then lands on the line end, so the description is not scanned
        // for another "% ".
        p = q - 1;
    }
    *out = std::move(entries);
    // A marker with no usable lines after it still succeeds, with an empty list.
    return true;
}

// The current directory wins over the system directory. A path counts only if it expanded and
// FILE_Stat answers above zero; otherwise the result is an empty string.
std::string PRT_FindPrologFile() {
    char path[FILE_PATH_MAX];
    // The expanders answer null when the name expanded.
    if (!FILE_ExpandInCurrentDir(path, PRT_PROLOG_FILE) && FILE_Stat(path, 0) > 0) return path;
    if (!FILE_ExpandInSystemDir(path, PRT_PROLOG_FILE) && FILE_Stat(path, 0) > 0) return path;
    return "";
}
