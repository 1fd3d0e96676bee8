// The output buffer of a formatted job and the plain-text formats: ASCII, ASCIIE and WordStar.
#include <cstring>

#include "commands/print/prt_format.h"
#include "commands/print/prt_tables.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"

namespace {

// Cells the display draws as bars, separators and graphics: plain ASCII shows them as '*'.
bool DrawnCell(std::uint8_t attribute) {
    constexpr std::uint8_t kDrawn[] = {0x0C, 0x0D, 0x56, 0x57, 0xCA, 0xCB, 0xDC, 0xDD};
    if (attribute >= 0xF0 || (attribute >= 0xC0 && attribute <= 0xC3)) return true;
    for (std::uint8_t d : kDrawn)
        if (attribute == d) return true;
    return false;
}

bool Printable(std::uint8_t c) { return c >= ' ' && c <= '~'; }

std::string Trimmed(std::string line, char c) {
    line.erase(line.find_last_not_of(c) + 1);
    return line;
}

bool Blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// ASCIIE's flags of an attribute.
enum : std::uint16_t { kAsBlank = 0x08, kAsHash = 0x80, kDots = 0x10, kBoxFold = 0x40, kUnderline = 0x01 };
std::uint16_t EnhancedFlags(std::uint8_t attribute) {
    std::uint16_t f = PRT_AttributeFlags(attribute) & PRT_ATTR_UNDERLINE ? kUnderline : 0;
    if ((attribute & 0xFE) == 0x56) f |= kBoxFold;
    if (attribute >= 0xF0) f |= kAsHash;
    return f;
}

char EnhancedChar(ScreenCell cell) {
    const std::uint16_t f = EnhancedFlags(WIN_CellAttribute(cell));
    std::uint8_t c = WIN_CellChar(cell);
    if (f & kAsBlank) return ' ';
    if (f & kAsHash) return '#';
    if ((f & kDots) && !Printable(c)) return '.';
    if ((f & kBoxFold) && c < 32) c = static_cast<std::uint8_t>(PRT_FOLD_SECOND[c]);
    if (c < 32) c = static_cast<std::uint8_t>(PRT_FOLD_FIRST[c]);
    if (c == 255) return f & kUnderline ? '_' : ' ';
    if (!Printable(c)) return '*';
    if (c == ' ' && (f & kUnderline)) return '_';
    return static_cast<char>(c);
}

// WordStar: the print control of an attribute (1 none, 2 underline) and its control characters.
int WordStarControl(std::uint8_t attribute) { return PRT_AttributeFlags(attribute) & PRT_ATTR_UNDERLINE ? 2 : 1; }
constexpr std::uint8_t kControlChars[7] = {0, 0, 0x13, 0x18, 0x04, 0x02, 0x19};
constexpr std::uint8_t kEsc = 0x1B, kEscEnd = 0x1C, kShade = 0xB1;
// Codes below 32 left after folding: the ones a WordStar file cannot hold become blanks.
std::uint8_t WordStarLow(std::uint8_t c) {
    constexpr std::uint32_t kBlanked = (1u << 2) | (1u << 4) | (0xFu << 6) | (1u << 14) | (1u << 15);
    return (kBlanked >> c) & 1 ? ' ' : c;
}

}  // namespace

// ---- Output buffer -------------------------------------------------------------------------

void FormatJob::Flush() {
    if (!buffer_.empty() && !failed_ && destination_.write(destination_.context, buffer_.data(), buffer_.size()) < 0)
        failed_ = true;
    buffer_.clear();
}

void FormatJob::Bytes(const void* data, std::size_t n) {
    if (failed_) return;
    if (buffer_.size() + n + 2 >= PRT_OUTPUT_BUFFER) Flush();
    const auto* p = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + n);
}

void FormatJob::Line(const std::string& text) {
    const HostConventions& c = FILE_Conventions();
    Bytes(text.data(), text.size());
    Bytes(c.lineEnd, static_cast<std::size_t>(c.lineEndLength));
}

void FormatJob::EmptyLines(int n) {
    for (int i = 0; i < n; ++i) Line("");
}

bool FormatJob::Begin(const PrinterEntry& entry, const FormatDestination& destination) {
    destination_ = destination;
    mode_ = entry.bytes[PRT_E_MODE];
    modeWord_ = entry.ModeWord();
    failed_ = false;
    pages_ = 0;
    buffer_.clear();
    buffer_.reserve(PRT_OUTPUT_BUFFER);
    if (!(mode_ & PRT_FMT_POSTSCRIPT)) return true;
    const std::string prolog = PRT_FindPrologFile();
    FileObject* f = prolog.empty() ? nullptr : FILE_Open(prolog.c_str(), FILE_FLAG_READ);
    if (!f) {
        if (prolog.empty()) FILE_SetError(FILE_ERR_NOT_FOUND, 0, PRT_PROLOG_FILE);
        failed_ = true;
        return false;
    }
    std::vector<std::uint8_t> piece(PRT_PROLOG_PIECE);
    for (int n; (n = FILE_Read(f, piece.data(), PRT_PROLOG_PIECE)) > 0;) {
        Flush();
        if (!failed_ && destination_.write(destination_.context, piece.data(), static_cast<std::size_t>(n)) < 0)
            failed_ = true;
    }
    FILE_Close(f);
    return !failed_;
}

void FormatJob::Page(const FormatPage& page) {
    if (failed_) return;
    if (mode_ == PRT_FMT_ASCIIE) EnhancedPage(page);
    else if (mode_ & PRT_FMT_PLAIN_BIT) AsciiPage(page);
    else if (mode_ & PRT_FMT_WORDSTAR_BIT) WordStarPage(page);
    else PostScriptPage(page);
}

// ---- ASCII, ASCIIP, ASCIIE -----------------------------------------------------------------

void FormatJob::AsciiPage(const FormatPage& page) {
    int empty = 0;
    for (int r = 0; r < page.rows; ++r) {
        const ScreenCell* row = page.cells + static_cast<std::ptrdiff_t>(r) * page.rowLength;
        std::string line;
        for (int c = 0; c < page.columns; ++c) {
            const ScreenCell cell = row[c];
            const std::uint8_t ch = WIN_CellChar(cell);
            line += DrawnCell(WIN_CellAttribute(cell)) || !Printable(ch) ? '*' : static_cast<char>(ch);
        }
        if (page.packed) line = Trimmed(line, ' ');
        if (Blank(line)) {
            ++empty;
            continue;
        }
        EmptyLines(empty);
        empty = 0;
        Line(line);
    }
    EmptyLines(page.paging ? 5 : page.offsetLines);
}

void FormatJob::EnhancedPage(const FormatPage& page) {
    int empty = 0;
    for (int r = 0; r < page.rows; ++r) {
        const ScreenCell* row = page.cells + static_cast<std::ptrdiff_t>(r) * page.rowLength;
        std::string line;
        for (int c = 0; c < page.columns; ++c) line += EnhancedChar(row[c]);
        line = Trimmed(line, !line.empty() && line.back() == '_' ? '_' : ' ');
        if (Blank(line)) {
            ++empty;
            continue;
        }
        EmptyLines(empty);
        empty = 0;
        Line(line);
    }
    EmptyLines(page.paging ? 5 : page.offsetLines);
}

// ---- WordStar ------------------------------------------------------------------------------

void FormatJob::WordStarPage(const FormatPage& page) {
    const bool framed = mode_ == PRT_FMT_WSX;
    static constexpr std::uint8_t kPageHead[] = {0x06, '<', '\r', '\n'};
    static constexpr std::uint8_t kPageTail[] = {0x06, '>', '\r', '\n', 0x1A};
    if (framed) Bytes(kPageHead, sizeof kPageHead);
    for (int r = 0; r < page.rows; ++r) {
        const ScreenCell* row = page.cells + static_cast<std::ptrdiff_t>(r) * page.rowLength;
        int last = page.columns - 1;
        while (last >= 0 && WIN_CellChar(row[last]) == ' ') --last;
        std::string line;
        int control = 1;
        auto setControl = [&](int next) {
            if (next == control) return;
            if (control > 1) line += static_cast<char>(kControlChars[control]);
            if (next > 1) line += static_cast<char>(kControlChars[next]);
            control = next;
        };
        for (int c = 0; c <= last; ++c) {
            const int next = WordStarControl(WIN_CellAttribute(row[c]));
            setControl(next);
            std::uint8_t ch = WIN_CellChar(row[c]);
            if (framed && ch == ' ' && control > 3) {
                line += {static_cast<char>(kEsc), static_cast<char>(kShade), static_cast<char>(kEscEnd)};
                continue;
            }
            if (ch < 32) ch = WordStarLow(ch);
            if (ch < 32 || ch > 127) line += {static_cast<char>(kEsc), static_cast<char>(ch), static_cast<char>(kEscEnd)};
            else line += static_cast<char>(ch);
        }
        setControl(1);
        line += "\r\n";
        Bytes(line.data(), line.size());
    }
    if (framed) Bytes(kPageTail, sizeof kPageTail);
}

bool FormatJob::End() {
    if (mode_ & PRT_FMT_POSTSCRIPT && !failed_) {
        Line("");
        Line("%%Trailer");
        Line("%%Pages: " + std::to_string(pages_));
        Line("%%EOF");
    }
    Flush();
    buffer_ = {};
    return !failed_;
}
