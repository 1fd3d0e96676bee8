// The expression under the pointer: from the pointed cell the scan walks over names, member
// operators and bracket groups to both sides, as a click on any part of a.b[i](x)[j] takes it all.
#include "hll/hll_select.h"

#include <algorithm>

namespace {

struct Line {
    const ScreenCell* cells;
    int last;
    char At(int c) const { return c >= 0 && c <= last ? static_cast<char>(WIN_CellChar(cells[c])) : 0; }
};

bool Identifier(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}
// Identifier characters, '.', "::", "->".
bool ExpressionCell(const Line& l, int c) {
    const char ch = l.At(c);
    if (Identifier(ch) || ch == '.') return true;
    if (ch == ':') return l.At(c - 1) == ':' || l.At(c + 1) == ':';
    if (ch == '-') return l.At(c + 1) == '>';
    if (ch == '>') return l.At(c - 1) == '-';
    return false;
}
bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Closing(char c) { return c == ']' || c == ')'; }

// From an opening bracket at `c` to its closing one (any of the two kinds counted); last + 1 when
// none closes.
int MatchRight(const Line& l, int c) {
    int depth = 0;
    for (int k = c; k <= l.last; ++k) {
        const char ch = l.At(k);
        if (ch == '(' || ch == '[') ++depth;
        if (ch == ')' || ch == ']') --depth;
        if (depth == 0) return k;
    }
    return l.last + 1;
}

// From a closing bracket at `c` to its opening one; -1 when none opens (the walk ran off column 0).
int MatchLeft(const Line& l, int c) {
    int depth = 0;
    for (int k = c; k >= 0; --k) {
        const char ch = l.At(k);
        if (ch == ')' || ch == ']') ++depth;
        if (ch == '(' || ch == '[') --depth;
        if (depth == 0) return k;
    }
    return -1;
}

// The first column of an expression whose text left of `c` (inclusive) ends with a bracket group:
// over the group, one blank, and the names before it; again while another group closes there.
int StartBeforeGroups(const Line& l, int c) {
    for (;;) {
        const int open = MatchLeft(l, c);
        if (open <= 0) return 0;
        int k = open - 1;
        if (Blank(l.At(k)) && k > 0) --k;
        while (k >= 0 && ExpressionCell(l, k)) --k;
        if (k >= 0 && Closing(l.At(k))) {
            c = k;
            continue;
        }
        return k + 1;
    }
}

}  // namespace

int HLL_ExpressionAtCursor(const ScreenCell* cells, int p, int lastColumn, HllCellFilter filter, int* first, int* last) {
    const Line l{cells, lastColumn};
    if (p < 0 || p > lastColumn || (filter && !filter(cells[p]))) return 0;
    const char ch = l.At(p);
    if (ExpressionCell(l, p)) {
        int e = p;
        while (e + 1 <= lastColumn && Identifier(l.At(e + 1))) ++e;
        int s = p;
        while (s - 1 >= 0 && ExpressionCell(l, s - 1)) --s;
        const char stop = l.At(s - 1);
        if (s > 0 && stop == ']') s = StartBeforeGroups(l, s - 1);
        else if (s > 0 && stop == ')') s = std::max(MatchLeft(l, s - 1), 0);
        *first = s;
        *last = e;
        return 1;
    }
    switch (ch) {
        case '(':
            *first = p;
            *last = MatchRight(l, p);
            return 1;
        case ')':
            *last = p;
            *first = std::max(MatchLeft(l, p), 0);
            return 1;
        case '[': {
            int k = p > 0 ? p - 1 : p;
            if (Blank(l.At(k)) && k > 0) --k;
            while (k >= 0 && ExpressionCell(l, k)) --k;
            *first = k >= 0 && Closing(l.At(k)) ? StartBeforeGroups(l, k) : k + 1;
            *last = MatchRight(l, p);
            return 1;
        }
        case ']':
            *last = p;
            *first = StartBeforeGroups(l, p);
            return 1;
        case '*': case '&': case '@': case '!': {
            *first = p;
            const char next = l.At(p + 1);
            if (next == '(') {
                *last = MatchRight(l, p + 1);
            } else if (Blank(next) || p + 1 > lastColumn) {
                *last = p;
            } else {
                int e = p + 1;
                while (e + 1 <= lastColumn && Identifier(l.At(e + 1))) ++e;
                *last = e;
            }
            return 1;
        }
        default:
            return 0;
    }
}
