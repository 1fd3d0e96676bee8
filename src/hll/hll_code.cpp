// Expression code emission, the postfix-to-prefix rewrite and the macro expansion.
#include "hll/hll_code.h"

#include <cstring>

#include "hll/hll_frame.h"
#include "sym/sym.h"

namespace {

constexpr int kFirstCells = 32;
constexpr int kFirstDeclarators = 80;
constexpr int kMacroLimit = 100;

struct ArgNode {
    ArgNode* next;
    int saved;
};

struct CodeState {
    HllCode* code = nullptr;
    int capacity = 0;
    int argCount = 0;
    ArgNode* args = nullptr;
    std::int32_t* declarators = nullptr;
    int declTop = 0;
    int declCapacity = 0;
    char* token = nullptr;
};
CodeState g_code;

HllCode* NewBlock(int capacity) {
    auto* c = static_cast<HllCode*>(HLL_ScratchAlloc(sizeof(HllCode) + sizeof(HllCell) * static_cast<std::size_t>(capacity)));
    c->count = 0;
    c->second = 0;
    return c;
}

void Grow(int wanted) {
    HllCode* old = g_code.code;
    HllCode* c = NewBlock(wanted);
    std::memcpy(c, old, sizeof(HllCode) + sizeof(HllCell) * static_cast<std::size_t>(old->count));
    g_code.code = c;
    g_code.capacity = wanted;
}

int TextCells(int n) { return (n + 16) / 16; }

// Own cells and children of a node from its opcode and the word it needs (count or text length).
struct Shape {
    int own;
    int children;
};
Shape ShapeOf(std::uint32_t op, std::uint32_t word, std::uint32_t word2) {
    switch (op) {
    case HOP_INT: case HOP_INT64: case HOP_FLOAT: return {4, 0};
    case HOP_SYMBOL: case HOP_DEBUGVAR: case HOP_UNTYPED: case HOP_LINE: case HOP_TYPE: return {3, 0};
    case HOP_CAST: case HOP_QUALIFIER: return {3, 1};
    case HOP_OPASSIGN: return {3, 2};
    case HOP_MINDEX: case HOP_CALL: case HOP_CALLINDEX: case HOP_SET: return {3, static_cast<int>(word) + 1};
    case HOP_STRING: case HOP_GLOBAL: return {TextCells(static_cast<int>(word)) + 3, 0};
    case HOP_DOT: case HOP_ARROW: return {TextCells(static_cast<int>(word)) + 3, 1};
    case HOP_QUALNAME: return {TextCells(static_cast<int>(word)) + 4, 0};
    case HOP_UNRESOLVED: return {TextCells(static_cast<int>(word)) + TextCells(static_cast<int>(word2)) + 5, 0};
    case HOP_THIS: return {2, 0};
    case HOP_COND: return {1, 3};
    default: return {1, op < 37 ? 2 : 1};
    }
}

// The shape of the postfix node whose last cell is end - 1.
Shape PostfixShape(const HllCode* c, int end) {
    const std::uint32_t op = c->cells[end - 1].w[0];
    std::uint32_t word = end >= 2 ? c->cells[end - 2].w[0] : 0, word2 = 0;
    if (op == HOP_UNRESOLVED) {
        const int at = end - 4 - TextCells(static_cast<int>(word));
        word2 = at >= 0 ? c->cells[at].w[0] : 0;
    }
    const Shape s = ShapeOf(op, word, word2);
    if (s.own > end) HLL_RaiseError("#hll_faterr");
    return s;
}

int Reorder(const HllCode* in, int end, HllCode* out, int at) {
    const Shape s = PostfixShape(in, end);
    const int ownStart = end - s.own;
    std::memcpy(&out->cells[at], &in->cells[ownStart], sizeof(HllCell) * static_cast<std::size_t>(s.own));
    at += s.own;
    int* ends = static_cast<int*>(HLL_ScratchAlloc(sizeof(int) * static_cast<std::size_t>(s.children)));
    int e = ownStart;
    for (int k = s.children; k-- > 0;) {
        ends[k] = e;
        e -= HLL_NodeLength(in, e);
    }
    for (int k = 0; k < s.children; ++k) at = Reorder(in, ends[k], out, at);
    return at;
}

bool IdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c == '@' || c == '\\';
}
bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }

// Past a quoted text starting at p (a backslash takes the next character; none in backquotes);
// null when it is not closed.
const char* SkipQuoted(const char* p) {
    const char q = *p++;
    while (*p && *p != q) {
        if (q != '`' && *p == '\\' && p[1]) ++p;
        ++p;
    }
    return *p ? p + 1 : nullptr;
}


}  // namespace

void HLL_BeginCode() {
    g_code.code = NewBlock(kFirstCells + 1);
    g_code.capacity = kFirstCells;
}
HllCode* HLL_CurrentCode() { return g_code.code; }

void HLL_EmitCell(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) {
    if (g_code.code->count >= g_code.capacity) Grow(g_code.capacity * 2);
    HllCell& c = g_code.code->cells[g_code.code->count++];
    c.w[0] = w0;
    c.w[1] = w1;
    c.w[2] = w2;
    c.w[3] = w3;
}
void HLL_EmitWord(std::uint32_t w) { HLL_EmitCell(w, 0, 0, 0); }
void HLL_EmitPointer(const void* p) {
    HLL_EmitCell(0, 0, 0, 0);
    g_code.code->cells[g_code.code->count - 1].p = p;
}
void HLL_EmitTwoWords(std::uint32_t lo, std::uint32_t hi) { HLL_EmitCell(lo, hi, 0, 0); }
void HLL_EmitFourWords(const std::uint32_t w[4]) { HLL_EmitCell(w[0], w[1], w[2], w[3]); }

void HLL_EmitText(const char* bytes, int n) {
    const int cells = TextCells(n);
    const int need = g_code.code->count + cells + 1;
    if (need >= g_code.capacity) Grow(need > 2 * g_code.capacity ? need + 10 : 2 * g_code.capacity);
    HllCell* at = &g_code.code->cells[g_code.code->count];
    std::memset(at, 0, sizeof(HllCell) * static_cast<std::size_t>(cells));
    std::memcpy(at->text, bytes, static_cast<std::size_t>(n));
    g_code.code->count += cells;
    HLL_EmitWord(static_cast<std::uint32_t>(n));
}
void HLL_EmitString(const char* text) { HLL_EmitText(text, static_cast<int>(std::strlen(text))); }

void HLL_ResetParseStacks(std::size_t textLength) {
    g_code.argCount = 0;
    g_code.args = nullptr;
    g_code.declarators = nullptr;
    g_code.declTop = 0;
    g_code.declCapacity = 0;
    g_code.token = static_cast<char*>(HLL_ScratchAlloc(textLength + 1));
}

char* HLL_TokenText(const char* text, int n) {
    std::memcpy(g_code.token, text, static_cast<std::size_t>(n));
    g_code.token[n] = 0;
    return g_code.token;
}

void HLL_PushArgCount() {
    auto* node = static_cast<ArgNode*>(HLL_ScratchAlloc(sizeof(ArgNode)));
    node->next = g_code.args;
    node->saved = g_code.argCount;
    g_code.args = node;
    g_code.argCount = 0;
}
int HLL_PopArgCount() {
    const int n = g_code.argCount;
    if (g_code.args) {
        g_code.argCount = g_code.args->saved;
        g_code.args = g_code.args->next;
    }
    return n;
}
void HLL_CountArg() { ++g_code.argCount; }

void HLL_PushDeclarator(std::int32_t word) {
    if (g_code.declTop >= g_code.declCapacity) {
        const int cap = g_code.declCapacity ? 2 * g_code.declCapacity : kFirstDeclarators;
        g_code.declarators = static_cast<std::int32_t*>(
            HLL_ScratchRealloc(g_code.declarators, sizeof(std::int32_t) * static_cast<std::size_t>(cap),
                               sizeof(std::int32_t) * static_cast<std::size_t>(g_code.declTop)));
        g_code.declCapacity = cap;
    }
    g_code.declarators[g_code.declTop++] = word;
}
void HLL_PushPointerKind(int kind) {
    if (kind < 1 || kind > 4) HLL_RaiseError("#hll_faterr");
    HLL_PushDeclarator(8 + kind);
}
std::int32_t HLL_PopDeclarator() { return g_code.declTop ? g_code.declarators[--g_code.declTop] : -1; }
std::int32_t HLL_PopDeclaratorOrZero() { return g_code.declTop ? g_code.declarators[--g_code.declTop] : 0; }

int HLL_NodeLength(const HllCode* code, int end) {
    const Shape s = PostfixShape(code, end);
    int e = end - s.own, total = s.own;
    for (int k = 0; k < s.children; ++k) {
        const int n = HLL_NodeLength(code, e);
        e -= n;
        total += n;
        if (e < 0) HLL_RaiseError("#hll_faterr");
    }
    return total;
}

int HLL_PrefixNodeLength(const HllCode* code, int pc) {
    const HllCell* c = code->cells;
    const std::uint32_t op = c[pc].w[0];
    std::uint32_t word = 0, word2 = 0;
    switch (op) {
    case HOP_MINDEX: case HOP_CALL: case HOP_CALLINDEX: case HOP_SET: word = c[pc + 1].w[0]; break;
    case HOP_STRING: case HOP_GLOBAL: case HOP_DOT: case HOP_ARROW:
        word = static_cast<std::uint32_t>(strnlen(c[pc + 1].text, 16 * static_cast<std::size_t>(code->count - pc - 1)));
        break;
    case HOP_QUALNAME: word = static_cast<std::uint32_t>(std::strlen(c[pc + 2].text)); break;
    case HOP_UNRESOLVED: {
        word2 = static_cast<std::uint32_t>(std::strlen(c[pc + 1].text));
        word = static_cast<std::uint32_t>(std::strlen(c[pc + 1 + TextCells(static_cast<int>(word2)) + 2].text));
        break;
    }
    default: break;
    }
    const Shape s = ShapeOf(op, word, word2);
    int at = pc + s.own;
    for (int k = 0; k < s.children; ++k) at += HLL_PrefixNodeLength(code, at);
    return at - pc;
}

HllCode* HLL_ReorderCode(HllCode* code) {
    const std::size_t bytes = sizeof(HllCode) + sizeof(HllCell) * static_cast<std::size_t>(code->count);
    auto* copy = static_cast<HllCode*>(HLL_ScratchAlloc(bytes));
    std::memcpy(copy, code, bytes);
    if (code->count > 0) Reorder(copy, copy->count, code, 0);
    return code;
}

// --- Macros ------------------------------------------------------------------------------------

namespace {

[[noreturn]] void MacroError() { HLL_RaiseError("#hll_macexperr"); }

// Splits the text between delimiters at commas (quoted texts as units when `quotes`).
int SplitList(const char* from, const char* to, const char** starts, const char** ends, int capacity, bool quotes) {
    int n = 0;
    const char* s = from;
    for (const char* p = from;; ) {
        if (p == to || *p == ',') {
            if (n >= capacity) MacroError();
            starts[n] = s;
            ends[n++] = p;
            if (p == to) break;
            s = ++p;
            continue;
        }
        if (quotes && (*p == '"' || *p == '\'' || *p == '`')) {
            const char* q = SkipQuoted(p);
            p = q && q <= to ? q : to;
            continue;
        }
        ++p;
    }
    return n;
}

char* Join(const char* a, std::size_t na, const char* b, std::size_t nb, const char* c, std::size_t nc) {
    char* out = static_cast<char*>(HLL_ScratchAlloc(na + nb + nc + 1));
    std::memcpy(out, a, na);
    std::memcpy(out + na, b, nb);
    std::memcpy(out + na + nb, c, nc);
    out[na + nb + nc] = 0;
    return out;
}

// The body with the formal parameters replaced, rescanning from the start after each replacement.
char* Substitute(const char* body, std::size_t bodyLength, const char* const* formal, const char* const* formalEnd,
                 const char* const* actual, const char* const* actualEnd, int n) {
    char* text = HLL_ScratchCopyText(body, bodyLength);
    for (int replaced = 0;;) {
        bool any = false;
        for (const char* p = text; *p;) {
            if (*p == '"') {
                const char* q = SkipQuoted(p);
                if (!q) break;
                p = q;
                continue;
            }
            if (!IdentStart(*p)) {
                ++p;
                continue;
            }
            const char* e = p;
            while (IdentChar(*e)) ++e;
            int k = 0;
            while (k < n && !(static_cast<std::size_t>(formalEnd[k] - formal[k]) == static_cast<std::size_t>(e - p) &&
                              std::memcmp(formal[k], p, static_cast<std::size_t>(e - p)) == 0))
                ++k;
            if (k == n || formal[k] == formalEnd[k]) {
                p = e;
                continue;
            }
            if (++replaced >= kMacroLimit) MacroError();
            text = Join(text, static_cast<std::size_t>(p - text), actual[k], static_cast<std::size_t>(actualEnd[k] - actual[k]),
                        e, std::strlen(e));
            any = true;
            break;
        }
        if (!any) return text;
    }
}

}  // namespace

const char* HLL_ExpandMacros(const char* text) {
    if (SYM_GetIndex(SYM_IX_MACROS).count == 0) return text;
    for (int expansions = 0;;) {
        const char* p = text;
        const MacroRecord* m = nullptr;
        const char* idEnd = nullptr;
        while (*p) {
            if (*p == '"' || *p == '\'' || *p == '`') {
                p = SkipQuoted(p);
                if (!p) return text;
                continue;
            }
            if (!IdentStart(*p)) {
                ++p;
                continue;
            }
            idEnd = p;
            while (IdentChar(*idEnd)) ++idEnd;
            m = SYM_FindMacro(p, static_cast<int>(idEnd - p));
            if (m) break;
            p = idEnd;
        }
        if (!m) return text;
        if (++expansions >= kMacroLimit) MacroError();
        const char* paren = static_cast<const char*>(std::memchr(m->name, '(', m->nameLength));
        if (!paren) {
            text = Join(text, static_cast<std::size_t>(p - text), m->value, m->valueLength, idEnd, std::strlen(idEnd));
            continue;
        }
        const char* a = idEnd;
        while (*a == ' ' || *a == '\t' || *a == '\r' || *a == '\n') ++a;
        if (*a != '(') MacroError();
        const char* close = a + 1;
        while (*close && *close != ')') {
            if (*close == '"' || *close == '\'' || *close == '`') {
                close = SkipQuoted(close);
                if (!close) MacroError();
                continue;
            }
            ++close;
        }
        if (!*close) MacroError();
        const char* formalClose = static_cast<const char*>(std::memchr(paren, ')', m->nameLength - static_cast<std::size_t>(paren - m->name)));
        if (!formalClose) MacroError();
        const char *fs[kMacroLimit], *fe[kMacroLimit], *as[kMacroLimit], *ae[kMacroLimit];
        const int nf = SplitList(paren + 1, formalClose, fs, fe, kMacroLimit, false);
        const int na = SplitList(a + 1, close, as, ae, kMacroLimit, true);
        if (nf != na) MacroError();
        char* body = Substitute(m->value, m->valueLength, fs, fe, as, ae, nf);
        text = Join(text, static_cast<std::size_t>(p - text), body, std::strlen(body), close + 1, std::strlen(close + 1));
    }
}
