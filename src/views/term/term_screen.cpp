// The terminal's screen: a ring of rows written by the five modes (ASCII, RAW, VT100, STRING and
// HEX), with VT100's cursor, erase and attribute sequences.
#include <algorithm>

#include "link/backend.h"
#include "views/term/term_internal.h"

namespace {

constexpr std::uint8_t kBs = 8, kTab = 9, kLf = 10, kCr = 13, kCan = 24, kEsc = 27;
constexpr int kTabStop = 8;
// The attribute of each combination of bold (1), underline (2), blink (4) and reverse (8).
constexpr std::uint32_t kVtAttributes[16] = {0x5000, 0x5200, 0xAC00, 0xAE00, 0x4400, 0x4600, 0x4400, 0x4600,
                                             0x5100, 0x5300, 0xAD00, 0xAF00, 0x4500, 0x4700, 0x4500, 0x4700};
enum : int { kBold = 1, kUnderline = 2, kBlink = 4, kReverse = 8 };

bool g_monitorAttention = false;

void ScrollUp(TermChannel& t) {
    t.topRow = (t.topRow + 1) % t.lines;
    ScreenCell* row = TERM_Row(t, t.lines - 1);
    std::fill(row, row + t.columns, TERM_BLANK);
}

void NewLine(TermChannel& t) {
    if (t.cursorLine < t.lines - 1) ++t.cursorLine;
    else ScrollUp(t);
}

void PutChars(TermChannel& t, const std::uint8_t* text, int n) {
    for (int i = 0; i < n; ++i) {
        TERM_Row(t, t.cursorLine)[t.cursorColumn] = text[i] | t.attribute;
        if (++t.cursorColumn >= t.columns) {
            t.cursorColumn = 0;
            NewLine(t);
        }
    }
}

void Tab(TermChannel& t) { t.cursorColumn = std::min(t.columns - 1, (t.cursorColumn / kTabStop + 1) * kTabStop); }

void Back(TermChannel& t) {
    if (t.cursorColumn > 0) {
        --t.cursorColumn;
    } else if (t.cursorLine > 0) {
        --t.cursorLine;
        t.cursorColumn = t.columns - 1;
    }
}

// Blanks cells [from, to] of the screen counted row by row from the top line.
void Blank(TermChannel& t, int from, int to) {
    for (int i = from; i <= to; ++i) TERM_Row(t, i / t.columns)[i % t.columns] = TERM_BLANK;
}

void Attributes(TermChannel& t, int count) {
    for (int i = 0; i < count; ++i) {
        const int v = t.escParams[i];
        int bit = 0;
        switch (v) {
        case 0: t.vtFlags = 0; break;
        case 1: bit = kBold; break;
        case 4: bit = kUnderline; break;
        case 5: bit = kBlink; break;
        case 7: bit = kReverse; break;
        case 21: t.vtFlags &= ~kBold; break;
        case 24: t.vtFlags &= ~kUnderline; break;
        case 25: t.vtFlags &= ~kBlink; break;
        case 27: t.vtFlags &= ~kReverse; break;
        default: break;
        }
        if (bit) t.vtFlags = i == 0 ? bit : t.vtFlags | bit;
    }
    t.attribute = kVtAttributes[t.vtFlags & 15];
}

void FinalCharacter(TermChannel& t, std::uint8_t c) {
    const int count = t.escState - 1;
    const int p1 = t.escParams[0], p2 = count > 1 ? t.escParams[1] : 0;
    const int n = p1 ? p1 : 1;
    const int cursor = t.cursorLine * t.columns + t.cursorColumn, last = t.lines * t.columns - 1;
    switch (c) {
    case 'A': t.cursorLine = std::max(0, t.cursorLine - n); break;
    case 'B': t.cursorLine = std::min(t.lines - 1, t.cursorLine + n); break;
    case 'C': t.cursorColumn = std::min(t.columns - 1, t.cursorColumn + n); break;
    case 'D': t.cursorColumn = std::max(0, t.cursorColumn - n); break;
    case 'H':
    case 'f':
        t.cursorLine = std::clamp((p1 ? p1 : 1) - 1, 0, t.lines - 1);
        t.cursorColumn = std::clamp((p2 ? p2 : 1) - 1, 0, t.columns - 1);
        break;
    case 'J':
        if (p1 == 0) Blank(t, cursor, last);
        else if (p1 == 1) Blank(t, 0, cursor);
        else if (p1 == 2) Blank(t, 0, last);
        break;
    case 'K': {
        const int start = t.cursorLine * t.columns;
        if (p1 == 0) Blank(t, cursor, start + t.columns - 1);
        else if (p1 == 1) Blank(t, start, cursor);
        else if (p1 == 2) Blank(t, start, start + t.columns - 1);
        break;
    }
    case 'm': Attributes(t, count); break;
    default: break;
    }
}

// One byte while an escape is open.
void EscapeByte(TermChannel& t, std::uint8_t c) {
    if (t.escState == 1) {
        t.escState = 0;
        if (c == '[') {
            t.escState = 2;
            std::fill(std::begin(t.escParams), std::end(t.escParams), 0);
        } else if (c == 'D') {
            ScrollUp(t);
        }
        return;
    }
    if (c >= '0' && c <= '9') {
        int& p = t.escParams[t.escState - 2];
        p = std::min(p * 10 + (c - '0'), 0xFFFF);
        return;
    }
    if (c == ';') {
        if (++t.escState - 1 > TERM_VT_PARAMETERS) t.escState = 0;
        return;
    }
    if (c != kCan) FinalCharacter(t, c);
    t.escState = 0;
}

// The bytes of one mode, runs of printable bytes written at once.
void Emulate(TermChannel& t, const std::uint8_t* bytes, int n) {
    for (int i = 0; i < n;) {
        const std::uint8_t c = bytes[i];
        if (t.mode == TERM_VT100 && t.escState) {
            EscapeByte(t, c);
            ++i;
            continue;
        }
        if (t.mode == TERM_RAW) {
            PutChars(t, &c, 1);
            if (c == kLf) {
                t.cursorColumn = 0;
                NewLine(t);
            }
            ++i;
            continue;
        }
        if (c >= 32) {
            int run = i + 1;
            while (run < n && bytes[run] >= 32) ++run;
            PutChars(t, bytes + i, run - i);
            i = run;
            continue;
        }
        switch (c) {
        case kBs: Back(t); break;
        case kTab: Tab(t); break;
        case kLf:
            if (t.mode == TERM_STRING) t.cursorColumn = 0;
            NewLine(t);
            break;
        case kCr:
            if (t.mode != TERM_STRING) t.cursorColumn = 0;
            break;
        case kEsc:
            if (t.mode == TERM_VT100) t.escState = 1;
            else PutChars(t, &c, 1);
            break;
        default: PutChars(t, &c, 1); break;
        }
        ++i;
    }
}

void Hex(TermChannel& t, const std::uint8_t* bytes, int n) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
        const std::uint8_t text[3] = {' ', static_cast<std::uint8_t>(kDigits[bytes[i] >> 4]),
                                      static_cast<std::uint8_t>(kDigits[bytes[i] & 15])};
        PutChars(t, text, 3);
    }
    t.cursorColumn = 0;
    NewLine(t);
}

void Show(TermChannel& t, const std::uint8_t* bytes, int n) {
    if (n <= 0) return;
    if (t.mode == TERM_HEX) Hex(t, bytes, n);
    else Emulate(t, bytes, n);
}

}  // namespace

ScreenCell* TERM_Row(TermChannel& t, int line) {
    return t.cells.data() + static_cast<std::size_t>((line + t.topRow) % t.lines) * static_cast<std::size_t>(t.columns);
}

void TERM_ClearScreen(TermChannel& t) {
    std::fill(t.cells.begin(), t.cells.end(), TERM_BLANK);
    t.cursorColumn = t.cursorLine = t.topRow = 0;
}

bool TERM_TakeMonitorAttention() {
    const bool on = g_monitorAttention;
    g_monitorAttention = false;
    return on;
}

void TERM_ProcessData(TermChannel& t, const std::uint8_t* bytes, int n, bool fromTarget) {
    const bool monitor = fromTarget && (LINK_SystemKind() & (SK_MODULE_EMU | SK_MONITOR)) != 0;
    const bool frames = fromTarget && t.gate;
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (monitor && bytes[i] == 0) {
            g_monitorAttention = true;
            n = i;
            break;
        }
        if (frames && TERM_FrameByte(t, bytes[i])) {
            Show(t, bytes + start, i - start);
            start = i + 1;
        }
    }
    Show(t, bytes + start, n - start);
}
