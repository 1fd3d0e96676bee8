// Printing primitives on the current output device, and the character translation table.
#include <cstring>
#include <vector>

#include "win/output.h"

namespace {

struct TranslationState {
    std::uint8_t table[256];
    int flags = -1;
    bool blankFill = false;
    std::uint8_t fillCharacter = ' ';
};
TranslationState g_tr;

void BuildTable(int flags) {
    for (int i = 0; i < 256; ++i) {
        int c = i;
        if (flags & 1) c &= 0x7F;
        if ((flags & 2) && (c < 32 || c > 126)) c = '.';
        g_tr.table[i] = static_cast<std::uint8_t>(c);
    }
    g_tr.flags = flags;
}

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

}  // namespace

void WIN_SetCharTranslation(int flags) { BuildTable(flags); }
int WIN_CharTranslationFlags() { return g_tr.flags < 0 ? 0 : g_tr.flags; }
std::uint8_t WIN_TranslateChar(std::uint8_t byte) {
    if (g_tr.flags < 0) BuildTable(0);
    return g_tr.table[byte];
}
void WIN_SetBlankFill(bool on, std::uint8_t fillCharacter) {
    g_tr.blankFill = on;
    g_tr.fillCharacter = fillCharacter;
}

void WIN_TabToColumn(int target) {
    OutputDevice& d = WIN_Output();
    const int gap = target - d.column;
    if (gap <= 0) {
        d.column = target;
    } else if (gap <= 8) {
        for (int i = 0; i < gap; ++i) WIN_PutCell(WIN_BlankCell());
    } else {
        WIN_FillRect(target - 1, d.line, d.column, d.line, WIN_BlankCell());
        WIN_SetPosition(target, d.line);
    }
}

void WIN_FillToEndOfLine(ScreenCell cell) {
    const OutputDevice& d = WIN_Output();
    if (d.column <= d.clipRight) WIN_FillRect(d.clipRight, d.line, d.column, d.line, cell);
}

void WIN_EndLine() {
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetPosition(0, WIN_Output().line + 1);
}

void WIN_ClearToBottom() {
    const OutputDevice& d = WIN_Output();
    if (d.line <= d.clipBottom) WIN_FillRect(d.clipRight, d.clipBottom, d.clipLeft, d.line, WIN_BlankCell());
}

void WIN_ClearArea() {
    const OutputDevice& d = WIN_Output();
    WIN_FillRect(d.clipRight, d.clipBottom, d.clipLeft, d.clipTop, WIN_BlankCell());
}

void WIN_PrintPadded(const char* text, int n) {
    const int length = Length(text);
    if (length >= n) {
        WIN_PutChars(text, n);
        return;
    }
    WIN_PutChars(text, length);
    WIN_TabToColumn(WIN_Output().column + n - length);
}

void WIN_PrintTail(const char* text, int n) {
    const int length = Length(text);
    if (length <= n || n < 1) {
        WIN_PrintPadded(text, n);
        return;
    }
    WIN_PutChar(WIN_GLYPH_CONTINUED_LEFT);
    WIN_PutChars(text + length - (n - 1), n - 1);
}

std::uint8_t WIN_CompanionCode(std::uint8_t c) {
    static const std::uint8_t k90[] = {0x1c, 0x1e, 0x3c, 0x3e, 0x5b, 0x5c, 0x5d, 0x7b, 0x7c, 0x7d, 0x9b};
    static const std::uint8_t kA0[] = {0x9c, 0x9d, 0x9e, 0x9f, 0xa9, 0xaa, 0xab, 0xac, 0xad};
    if (c >= 0x20 && c <= 0x3f) return c == 0x3c || c == 0x3e ? ' ' : static_cast<std::uint8_t>(c - 0x20);
    if (c >= 0x40 && c <= 0x5f) return c >= 0x5b && c <= 0x5d ? ' ' : static_cast<std::uint8_t>(c + 0x80);
    if (c >= 0x60 && c <= 0x7f) {
        if (c == 0x61) return 0xfd;
        return c >= 0x7c && c <= 0x7e ? ' ' : static_cast<std::uint8_t>(c + 0x80);
    }
    if (c >= 0x80 && c <= 0x8f) return static_cast<std::uint8_t>(c + 0x30);
    if (c >= 0x90 && c <= 0x9a) return k90[c - 0x90];
    if (c >= 0xa0 && c <= 0xa8) return kA0[c - 0xa0];
    if (c == 0xe1) return 0xfe;
    return ' ';
}

void WIN_PrintTextWithCharAttributes(const char* text) {
    for (const char* p = text; *p; ++p) {
        const std::uint8_t c = static_cast<std::uint8_t>(*p);
        WIN_PutChar(c);
        WIN_PutChar(WIN_CompanionCode(c));
    }
}

void WIN_PrintWithAttribute(const char* text, int n, std::uint32_t attribute, std::uint32_t step) {
    if (n <= 0) return;
    if (g_tr.blankFill || step != 0) {
        std::vector<ScreenCell> cells(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const std::uint8_t c = static_cast<std::uint8_t>(text[i]);
            if (g_tr.blankFill && c == ' ') {
                cells[i] = ((attribute & ~0xFC00u) & 0xFFFFFF00u) | g_tr.fillCharacter;
            } else {
                cells[i] = (attribute & 0xFFFFFF00u) | WIN_TranslateChar(c);
            }
            attribute += step;
        }
        WIN_PutCells(cells.data(), n);
        return;
    }
    OutputDevice& d = WIN_Output();
    const std::uint32_t saved = d.attribute;
    d.attribute = attribute;
    WIN_PutChars(text, n);
    d.attribute = saved;
}

void WIN_RepeatTextToBottom(const char* text) {
    OutputDevice& d = WIN_Output();
    const int column = d.column;
    int line = d.line < d.clipTop ? d.clipTop : d.line;
    for (; line <= d.clipBottom; ++line) {
        WIN_SetPosition(column, line);
        WIN_PutString(text);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SetPosition(0, line);
}

void WIN_ClearColumnToBottom() {
    OutputDevice& d = WIN_Output();
    if (d.line < d.clipTop) WIN_SetPosition(0, d.clipTop);
    while (d.line <= d.clipBottom) {
        WIN_TabToColumn(d.clipRight + (d.column - d.clipLeft));
        WIN_PutChar(WIN_GLYPH_SEPARATOR);
        WIN_SetPosition(0, d.line + 1);
    }
}
