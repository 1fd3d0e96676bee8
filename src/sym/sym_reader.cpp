// The source line reader: positioned on the line records that start at an address, it hands out
// their source lines from the source text cache, one at a time.
#include <cstring>

#include "core/files/file.h"
#include "sym/sym_internal.h"
#include "win/msgline.h"
#include "win/output.h"

namespace {

struct Reader {
    FileObject* file = nullptr;
    std::int32_t position = -1;
    LineRecord* record = nullptr;
    std::uint32_t slot = 0;  // line-index slot of the record
    int line = 0;
    int leftInRecord = 0;
    int leftTotal = 0;
    int recordLines = 0;
    bool cut = false;
    bool first = false;
    int codeFlag = 0;
    int limit = 0;
    bool firstOfRecord = false;  // the next line is the record's first shown one
};
Reader g_reader;

struct Keyword {
    int value;
    int length;
    char text[32];
};
constexpr int kBuckets = 1021;
Keyword* g_keywords = nullptr;

int Lines(const LineRecord* r) { return r->lastLine - r->firstLine + 1 > 0 ? r->lastLine - r->firstLine + 1 : 0; }

int EffectiveLimit(int limit) {
    const int cut = SYM_Settings().cutLine;
    if (limit > 0 && cut > 0) return limit < cut ? limit : cut;
    return limit > 0 ? limit : cut;
}

void MarkFailed(LineRecord* r) {
    r->textOffset = -1;
    g_reader.position = -1;
}

// Takes the record as the current one: its offset, its lines, the cut to the limit.
void TakeRecord(LineRecord* r) {
    Reader& rd = g_reader;
    SourceRecord* src = SYM_LineSource(r);
    rd.record = r;
    rd.firstOfRecord = true;
    rd.file = src && src->state == 1 ? SYM_SourceCacheFile() : nullptr;
    rd.position = rd.file ? r->textOffset : -1;
    rd.line = r->firstLine;
    rd.recordLines = Lines(r);
    rd.leftInRecord = rd.recordLines;
    if (rd.position >= 0 && FILE_Seek(rd.file, rd.position) < 0) {
        FILE_ShowLastError();
        MarkFailed(r);
    }
    if (rd.limit > 0 && rd.recordLines > rd.limit) {
        const int skip = rd.recordLines - rd.limit;
        rd.line += skip;
        rd.leftInRecord = rd.limit;
        if (rd.position >= 0) {
            int moved = 0;
            if (FILE_SeekLines(rd.file, skip, &moved) < 0 && FILE_LastError() != FILE_ERR_EOF) {
                FILE_ShowLastError();
                MarkFailed(r);
            }
        }
        rd.cut = true;
    }
}

void EnsureText(SourceRecord* src) {
    if (src->state != -1) return;
    if (SYM_LoadSourceText(src) != 1 || src->state != 1) {
        // The file error once on the message line; the lines then print empty.
        if (const char* key = FILE_LastErrorKey(); key && *key) WIN_ShowMessage(key);
        src->state = -2;
    }
}

// Reads the next line of the current record into buf; false without text.
bool ReadText(char* buf, int* len) {
    Reader& rd = g_reader;
    *len = 0;
    if (rd.position < 0 || !rd.file) return false;
    const int r = FILE_ReadText(rd.file, buf, 4000);
    if (r <= 0) {
        if (r < 0 && FILE_LastError() != FILE_ERR_EOF) FILE_ShowLastError();
        MarkFailed(rd.record);
        return false;
    }
    *len = buf[r - 1] == 0 ? r - 1 : r;
    buf[*len] = 0;
    return true;
}

void Advance(int* lastLine) {
    Reader& rd = g_reader;
    if (rd.leftInRecord == 1 && lastLine) *lastLine = rd.line;
    ++rd.line;
    rd.firstOfRecord = false;
    --rd.leftInRecord;
    --rd.leftTotal;
}

bool NextIfNeeded() {
    Reader& rd = g_reader;
    if (rd.leftTotal <= 0) return false;
    if (rd.leftInRecord <= 0) SYM_SourceNextRecord();
    return rd.leftInRecord > 0;
}

// Attributes of the coloured source text (window palette entries, shifted into the cell's
// attribute byte): keyword classes 1 to 4, comments; class 5 highlights the current attribute.
constexpr std::uint32_t kKeywordAttribute[5] = {0x0100, 0x0200, 0x0300, 0x0400, 0x8000};
constexpr std::uint32_t kCommentAttribute = 0x0500;
// The dimmed text outside a statement's columns (the next palette entry).
constexpr std::uint32_t kDimmedAttribute = 0x0600;

// Statement columns of a line (include-file line mode, a record with a column range): the
// characters of columns from..to print normally, the others dimmed; a whole line may be dimmed.
struct Columns {
    bool active = false;
    bool allDimmed = false;
    int from = 1;
    int to = 0x7FFFFFFF;
    bool tabExpands = false;  // a tab counts as the blanks it expands to, else as one column
    int column = 1;           // of the next character
    bool Dimmed() const { return active && (allDimmed || column < from || column > to); }
};

Columns StatementColumns() {
    const Reader& rd = g_reader;
    Columns c;
    if (!SYM_LineMode() || !rd.record) return c;
    const auto* r = static_cast<const LineRecordLong*>(rd.record);
    if (r->firstColumn <= 0 && r->lastColumn <= 0) return c;
    const std::uint32_t options = SYM_LoadOptions();
    c.active = true;
    c.tabExpands = (options & 0x14) != 0;
    const bool fromFirst = (options & 0x20) != 0;
    const bool rangeLine = fromFirst ? rd.firstOfRecord : rd.line == r->lastLine;
    if (rangeLine) {
        if (r->firstColumn > 0) c.from = r->firstColumn;
        if (r->lastColumn > 0) c.to = r->lastColumn;
    } else {
        // Before the range's line the statement has not begun (dimmed unless it starts at the
        // line's start); after it the statement has ended (dimmed unless it runs on).
        c.allDimmed = fromFirst ? r->lastColumn > 0 : r->firstColumn > 0;
    }
    return c;
}

void Put(int c, int& column, int tab) {
    if (c == '\t') {
        do {
            WIN_PutChar(' ');
            ++column;
        } while (column % tab);
        return;
    }
    WIN_PutChar(c);
    ++column;
}

// One cached line: the colour marks switch strings and comments; with ColorCode on, keywords and
// brackets outside them take their attributes.
void PrintColoured(const char* buf, int len, Columns columns) {
    Reader& rd = g_reader;
    const std::uint32_t normal = WIN_Output().attribute;
    // Each character in its attribute, or dimmed outside the statement's columns.
    std::uint32_t current = normal;
    auto setAttribute = [&](std::uint32_t a) {
        current = a;
        WIN_SetAttribute(a);
    };
    auto put = [&](int c, int& column, int tab) {
        if (columns.active) {
            WIN_SetAttribute(columns.Dimmed() ? kDimmedAttribute : current);
            const int before = column;
            Put(c, column, tab);
            columns.column += c == '\t' && columns.tabExpands ? column - before : 1;
            WIN_SetAttribute(current);
            return;
        }
        Put(c, column, tab);
    };
    const int tab = WIN_Output().tabWidth > 0 ? WIN_Output().tabWidth : 8;
    const bool colour = SYM_Settings().colorCode;
    bool inString = false, inComment = false;
    int column = 0;
    for (int i = 0; i < len;) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c >= 5 && c <= 8) {
            inString = c == 5 ? true : (c == 6 ? false : inString);
            inComment = c == 7 ? true : (c == 8 ? false : inComment);
            setAttribute(inComment ? kCommentAttribute : normal);
            ++i;
            continue;
        }
        if (colour && !inString && !inComment && SYM_IsIdentifierChar(c)) {
            int j = i;
            std::uint32_t hash = 0;
            while (j < len && SYM_IsIdentifierChar(static_cast<unsigned char>(buf[j]))) hash = 2 * hash + static_cast<unsigned char>(buf[j++]);
            const int cls = SYM_SourceKeywordClass(hash, buf + i, buf + j);
            if (cls >= 1 && cls <= 5) setAttribute(cls == 5 ? normal | kKeywordAttribute[4] : kKeywordAttribute[cls - 1]);
            for (; i < j; ++i) put(static_cast<unsigned char>(buf[i]), column, tab);
            setAttribute(normal);
            continue;
        }
        const bool bracket = colour && !inString && !inComment && std::strchr("()[]{}", c) && c;
        if (bracket) setAttribute(kKeywordAttribute[3]);
        if (!inString && !inComment && c != ' ' && c != '\t' && !SYM_IsIdentifierChar(c)) rd.codeFlag = 1;
        put(c, column, tab);
        if (bracket) setAttribute(normal);
        ++i;
    }
    setAttribute(normal);
}

}  // namespace

int SYM_SourceSeekLine(std::uint32_t address, int* slot, LineRecord** out, int followSlot, int limit) {
    Reader& rd = g_reader;
    rd = Reader{};
    rd.limit = EffectiveLimit(limit);
    if (out) *out = nullptr;
    if (SYM_Hooks().autoLoadEntriesExist()) SYM_Hooks().autoLoadForAddress(address);
    for (int attempt = 0; attempt < 2; ++attempt) {
        LineRecord* r = nullptr;
        int total = 0;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
        if (slot && followSlot && *slot >= 0 && static_cast<std::uint32_t>(*slot) < ix.count &&
            static_cast<LineRecord*>(ix.items[*slot])->start == address) {
            r = static_cast<LineRecord*>(ix.items[*slot]);
            rd.slot = static_cast<std::uint32_t>(*slot);
            for (std::uint32_t i = rd.slot; i < ix.count && ix.keys[i] == address; ++i)
                total += Lines(static_cast<LineRecord*>(ix.items[i]));
        } else {
            r = SYM_FindLineStart(address, &total, 0);
            rd.slot = SYM_LineCursorSlot();
        }
        if (!r) return 0;
        SourceRecord* src = SYM_LineSource(r);
        if (src && src->reader) {
            if (SYM_RefreshSourceLines(src, 0, 0xFFFFFFFFu) == -1) return 0;
            continue;
        }
        if (src) EnsureText(src);
        if (!followSlot) {
            while (rd.slot + 1 < ix.count && ix.keys[rd.slot + 1] == address) {
                total -= Lines(static_cast<LineRecord*>(ix.items[rd.slot]));
                ++rd.slot;
            }
            r = static_cast<LineRecord*>(ix.items[rd.slot]);
        }
        rd.cut = false;
        TakeRecord(r);
        // Lines left in total: those after the cut of every record from here on at the address.
        int left = 0;
        for (std::uint32_t i = rd.slot; i < ix.count && ix.keys[i] == address; ++i) {
            const int n = Lines(static_cast<LineRecord*>(ix.items[i]));
            left += rd.limit > 0 && n > rd.limit ? rd.limit : n;
        }
        (void)total;
        rd.leftTotal = left;
        rd.first = true;
        if (out) *out = r;
        return rd.line;
    }
    return 0;
}

void SYM_SourceNextRecord() {
    Reader& rd = g_reader;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    if (rd.slot + 1 >= ix.count) {
        rd.leftInRecord = 0;
        rd.leftTotal = 0;
        return;
    }
    ++rd.slot;
    auto* r = static_cast<LineRecord*>(ix.items[rd.slot]);
    if (SourceRecord* src = SYM_LineSource(r)) EnsureText(src);
    TakeRecord(r);
}

int SYM_SourceReadLine(int flags, int* lastLine) {
    Reader& rd = g_reader;
    rd.codeFlag = 0;
    if (!NextIfNeeded()) return 0;
    char buf[4096];
    int len = 0;
    const bool have = ReadText(buf, &len);
    if (have && rd.cut) {
        WIN_PutString("...");
        rd.codeFlag = 2;
        rd.cut = false;
    } else if (have) {
        PrintColoured(buf, len, StatementColumns());
    }
    (void)flags;
    rd.first = false;
    Advance(lastLine);
    return rd.leftTotal > 0 ? rd.line : 0;
}

int SYM_SourceReadLineAt(int wanted, char* buffer, int length) {
    Reader& rd = g_reader;
    buffer[0] = 0;
    if (!NextIfNeeded()) return 0;
    if (wanted > rd.line) {
        const int skip = wanted - rd.line;
        if (skip >= rd.leftInRecord) return 0;
        if (rd.position >= 0) {
            int moved = 0;
            FILE_SeekLines(rd.file, skip, &moved);
        }
        rd.line += skip;
        rd.leftInRecord -= skip;
        rd.leftTotal -= skip;
    }
    char buf[4096];
    int len = 0;
    if (ReadText(buf, &len)) {
        const int tab = WIN_Output().tabWidth > 0 ? WIN_Output().tabWidth : 8;
        int k = 0;
        const int room = length - 10;
        for (int i = 0; i < len && k < room; ++i) {
            const unsigned char c = static_cast<unsigned char>(buf[i]);
            if (c == '\t') {
                do buffer[k++] = ' ';
                while (k % tab && k < room);
            } else if (c >= 32) {
                buffer[k++] = static_cast<char>(c);
            }
        }
        buffer[k] = 0;
    }
    rd.cut = false;
    Advance(nullptr);
    return rd.leftTotal > 0 ? rd.line : 0;
}

int SYM_SourceSkipLines(int count) {
    Reader& rd = g_reader;
    while (rd.leftTotal > 0 && count >= rd.leftInRecord) {
        count -= rd.leftInRecord;
        rd.leftTotal -= rd.leftInRecord;
        rd.leftInRecord = 0;
        if (rd.leftTotal <= 0) return 0;
        SYM_SourceNextRecord();
    }
    if (rd.leftTotal <= 0) return 0;
    if (count > 0 && rd.position >= 0) {
        int moved = 0;
        FILE_SeekLines(rd.file, count, &moved);
    }
    rd.line += count;
    rd.leftInRecord -= count;
    rd.leftTotal -= count;
    rd.cut = false;
    return rd.leftTotal > 0 ? rd.line : 0;
}

int SYM_SourceCodeFlag() { return g_reader.codeFlag; }

// --- Keywords ---------------------------------------------------------------------------------

namespace {
std::uint32_t HashOf(const char* w, int n) {
    std::uint32_t h = 0;
    for (int i = 0; i < n; ++i) h = 2 * h + static_cast<unsigned char>(w[i]);
    return h;
}
}  // namespace

void SYM_InitSourceKeywords() {
    delete[] g_keywords;
    g_keywords = new Keyword[kBuckets]();
    for (const char* w : {"if", "else", "do", "while", "for", "break", "continue", "switch", "case", "default", "goto",
                          "return"})
        SYM_AddSourceKeyword(w, 1);
}

void SYM_AddSourceKeyword(const char* word, int value) {
    if (!g_keywords) SYM_InitSourceKeywords();
    const int n = static_cast<int>(std::strlen(word));
    if (n <= 0 || n >= 32) return;
    std::uint32_t b = HashOf(word, n) % kBuckets;
    for (int probe = 0; probe < 32; ++probe, b = (b + 17) % kBuckets) {
        Keyword& k = g_keywords[b];
        if (k.length == n && std::memcmp(k.text, word, static_cast<std::size_t>(n)) == 0) {
            k.value = value;
            return;
        }
        if (k.length == 0) {
            k.length = n;
            k.value = value;
            std::memcpy(k.text, word, static_cast<std::size_t>(n));
            return;
        }
    }
}

int SYM_SourceKeywordClass(std::uint32_t hash, const char* start, const char* end) {
    if (!g_keywords) return -1;
    const int n = static_cast<int>(end - start);
    std::uint32_t b = hash % kBuckets;
    for (int probe = 0; probe < 32; ++probe, b = (b + 17) % kBuckets) {
        const Keyword& k = g_keywords[b];
        if (k.length == 0) return -1;
        if (k.length == n && std::memcmp(k.text, start, static_cast<std::size_t>(n)) == 0) return k.value;
    }
    return -1;
}
