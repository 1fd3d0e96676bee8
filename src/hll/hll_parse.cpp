// The C/C++ expression lexer and grammar. The grammar is parsed by recursive descent with one token
// of lookahead in place of parse tables; it accepts the same language with the same precedences and
// emits the same postfix code, and fails where the tables would: at the first token that cannot
// continue the input, with the column behind that token.
#include "hll/hll_parse.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "core/softfloat.h"
#include "hll/hll_frame.h"
#include "hll/hll_lex.h"
#include "hll/hll_parse_pascal.h"
#include "hll/hll_value.h"
#include "hll/hll_varnew.h"

namespace {

// Nesting beyond this fails as a parser stack overflow would.
constexpr int kMaxDepth = 500;
// Beyond this written exponent every literal is infinite or zero in all target formats.
constexpr int kLiteralExponentMax = 9999;

// Single-character tokens are returned as their own character code, which the lexer keeps below
// 127, so the named tokens start at 256 and cannot collide with them. T_END is 0, the value of the
// text's terminator.
enum Token : int {
    T_END = 0, T_INT = 256, T_LONG_INT, T_UINT, T_LLONG, T_ULLONG, T_CHAR, T_FLOAT, T_STRING, T_IDENT, T_FUNC,
    T_LINE, T_TYPE, T_PTRQ, T_KW_INT, T_KW_ENUM, T_KW_LONG, T_KW_UNION, T_KW_SHORT, T_KW_STRUCT, T_KW_SIGNED,
    T_KW_SIZEOF, T_KW_UNSIGNED, T_THIS, T_ASSIGN_OP, T_RANGE, T_INC, T_DEC, T_ARROW, T_ANDAND, T_OROR, T_SCOPE,
    T_SHL, T_SHR, T_EQ, T_NE, T_LE, T_GE
};

// Which fields count depends on the token. Lex clears the whole record before each token, so
// whoever needs a field after Next must copy it first.
struct TokenValue {
    // The constant's value for integer and character tokens, the operation number for T_ASSIGN_OP
    // and the pointer kind (1 to 4) for T_PTRQ.
    std::uint64_t number = 0;
    std::uint32_t words[4] = {};
    // For a string this points into the input with escapes still unread; for a name it is a
    // scratch copy.
    const char* text = nullptr;
    int length = 0;
    SymbolItem* item = nullptr;
    HllType* type = nullptr;
    LineRecord* line = nullptr;
    // The lookup error of a name that resolved to nothing. It is kept rather than raised, because
    // the name may still turn out to be a member name, where no symbol is needed.
    const char* key = nullptr;
    int column = 0;
};

struct Lexer : HllLexCursor {
    TokenValue value;
};
// The one lexer state shared by all functions here. HLL_ParseExpr resets it on entry, so a second
// parse started before the first has finished would overwrite the first one's position and token.
Lexer g_lex;

// HLL_RaiseError takes no position, so the read position has to be published here before it is
// called.
void Sync() { g_lex.Sync(g_lex.read); }
[[noreturn]] void Syntax() {
    Sync();
    HLL_RaiseError("##hll_syntax");
}
// For errors that belong to a known spot, such as the start of a bad literal, instead of the
// current read position.
[[noreturn]] void RaiseAt(const char* key, const char* at) { g_lex.RaiseAt(key, at); }

// The backslash counts as a name character, so a whole symbol path such as \module\name is lexed
// as one name.
bool NameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c == '@' || c == '\\';
}
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
// The characters that extend a number. The underscore is included so that 12_3 stays one token and
// fails as a bad digit instead of splitting into a number and a name.
bool Alnum(char c) { return Digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

int IntSize() { return static_cast<int>(HLL_Builtin(5)->size); }

// --- Escapes ------------------------------------------------------------------------------------

}  // namespace

// Reads one possibly escaped character and moves the cursor behind it. Ordinary results are 0 to
// 255; a backslash before a newline gives -2, which no character can produce. The lexer uses it
// for character constants only.
int HLL_ReadEscape(const char** cursor) {
    const char* p = *cursor;
    int c = static_cast<unsigned char>(*p);
    // At the end of the text the cursor stays on its zero: a caller's loop stops there.
    if (c != '\\') {
        *cursor = p + (c ? 1 : 0);
        return c;
    }
    ++p;
    c = static_cast<unsigned char>(*p);
    if (c >= '0' && c <= '7') {
        int v = 0;
        // At most three octal digits are taken: \101 gives 1*64 + 0*8 + 1 = 65. Three digits can
        // reach 511, hence the mask to one byte on return.
        for (int i = 0; i < 3 && *p >= '0' && *p <= '7'; ++i) v = v * 8 + (*p++ - '0');
        *cursor = p;
        return v & 0xFF;
    }
    // Control notation: \^A reads 'A' (0x41) and masks it with 0x9F to 1. The character after the
    // caret is read by recursion, so it may itself be an escape. \^? is handled apart because the
    // mask cannot produce 127.
    if (c == '^') {
        ++p;
        if (*p == '?') {
            *cursor = p + 1;
            return 127;
        }
        const int x = HLL_ReadEscape(&p);
        *cursor = p;
        return x & 0x9F;
    }
    *cursor = p + (c ? 1 : 0);
    // Characters without a meaning of their own stand for themselves, which is how a quote or a
    // backslash is written.
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case '\n': return -2;
    default: return c;
    }
}

namespace {

// --- Lexer --------------------------------------------------------------------------------------

struct Op {
    const char* text;
    int token;
    int value;
};
// These must be tried before the two-character operators, otherwise >>= would be lexed as >>
// followed by =. The number is the operation that Assign emits between its two HOP_OPASSIGN words.
constexpr Op kOps3[] = {{">>=", T_ASSIGN_OP, 7}, {"<<=", T_ASSIGN_OP, 6}};
constexpr Op kOps2[] = {
    {"+=", T_ASSIGN_OP, 1}, {"-=", T_ASSIGN_OP, 2}, {"*=", T_ASSIGN_OP, 3}, {"/=", T_ASSIGN_OP, 4},
    {"%=", T_ASSIGN_OP, 5}, {"|=", T_ASSIGN_OP, 12}, {"&=", T_ASSIGN_OP, 11}, {"^=", T_ASSIGN_OP, 13},
    {"++", T_INC, 0}, {"--", T_DEC, 0}, {"->", T_ARROW, 0}, {"&&", T_ANDAND, 0}, {"||", T_OROR, 0},
    {"::", T_SCOPE, 0}, {"<<", T_SHL, 0}, {">>", T_SHR, 0}, {"==", T_EQ, 0}, {"!=", T_NE, 0},
    {"<=", T_LE, 0}, {">=", T_GE, 0}};

struct Keyword {
    const char* text;
    int token;
    int value;
};
// Matched exactly, in lower case. The four pointer qualifiers share one token and differ only in
// the value that Declarator hands to HLL_PushPointerKind.
constexpr Keyword kKeywords[] = {
    {"int", T_KW_INT, 0}, {"enum", T_KW_ENUM, 0}, {"long", T_KW_LONG, 0}, {"union", T_KW_UNION, 0},
    {"short", T_KW_SHORT, 0}, {"struct", T_KW_STRUCT, 0}, {"signed", T_KW_SIGNED, 0}, {"sizeof", T_KW_SIZEOF, 0},
    {"unsigned", T_KW_UNSIGNED, 0}, {"tiny", T_PTRQ, 1}, {"near", T_PTRQ, 2}, {"far", T_PTRQ, 3}, {"huge", T_PTRQ, 4}};

// Takes the longest run that can belong to a number first and only then checks its digits, so a
// bad digit is reported for the whole literal. The prefix 0x means hexadecimal and 0y binary; a
// leading 0 means octal.
int LexNumber(const char* s) {
    const char* p = s;
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    const bool bin = p[0] == '0' && (p[1] == 'y' || p[1] == 'Y');
    bool isFloat = false, seenE = false;
    for (;;) {
        const char c = *p;
        if (Alnum(c)) {
            // Only the first e of a number that is neither hexadecimal nor binary starts an
            // exponent, and only there does a sign join the token: 1e+5 is one number, while
            // 0x1e+5 is 0x1e plus 5.
            if (!hex && !bin && !seenE && (c == 'e' || c == 'E')) {
                seenE = isFloat = true;
                ++p;
                if (*p == '+' || *p == '-') ++p;
                continue;
            }
            ++p;
        } else if (c == '.' && !hex && p[1] != '.') {
            // A dot followed by another dot does not get here, so 1..5 ends the number at 1 and
            // leaves the range operator intact. In a binary number a dot only separates digits:
            // 0y10.01 is 9.
            if (!bin) isFloat = true;
            ++p;
        } else {
            break;
        }
    }
    g_lex.read = p;
    const int n = static_cast<int>(p - s);
    if (isFloat) {
        const std::string text(s, static_cast<std::size_t>(n));
        SoftFloat f;
        const char* end = nullptr;
        // The copy ends exactly where the token does, so a character left over at end means the
        // run was not a complete floating-point number.
        if (FLOAT_ParseWide(text.c_str(), &f, &end, kLiteralExponentMax) || !end || *end) RaiseAt("##hll_invdigit", s);
        std::memcpy(g_lex.value.words, &f, sizeof f);
        return T_FLOAT;
    }
    // A prefix counts only with something behind it. A bare 0x has two characters, falls through
    // to octal and fails on the x as a digit.
    int base = 10;
    const char* d = s;
    if (n >= 3 && hex) base = 16, d += 2;
    else if (n >= 3 && bin) base = 2, d += 2;
    else if (s[0] == '0' && n > 1) base = 8;  // the leading 0 is a digit too: 0u and 0L are zero
    int token = T_INT;
    const char* last = p;
    const char lc = p[-1];
    // One suffix letter is removed from the digits. L and U are not hexadecimal digits, so this
    // cannot cut a digit off a hexadecimal number.
    if (lc == 'l' || lc == 'L') token = T_LONG_INT, last = p - 1;
    else if (lc == 'u' || lc == 'U') token = T_UINT, last = p - 1;
    std::uint64_t v = 0;
    bool wide = false;
    // Catches a prefix followed by nothing but a suffix, such as 0xL, where no digit remains.
    if (d >= last) RaiseAt("##hll_invdigit", s);
    for (const char* q = d; q < last; ++q) {
        const char c = *q;
        if (c == '.' && base == 2) continue;
        int digit = Digit(c) ? c - '0' : (c >= 'a' && c <= 'z') ? c - 'a' + 10 : (c >= 'A' && c <= 'Z') ? c - 'A' + 10 : 99;
        if (digit >= base) RaiseAt("##hll_invdigit", s);
        const std::uint64_t next = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Once set, wide stays set, so the type follows from the largest value reached on the way.
        // 4294967295 stays narrow and 4294967296 becomes wide.
        if (!wide && next > 0xFFFFFFFFull) wide = true;
        v = next;
    }
    g_lex.value.number = v;
    // A value beyond 32 bits overrides the suffix, except that U selects the unsigned wide type:
    // 4294967296L is T_LLONG and 4294967296u is T_ULLONG.
    if (wide) return token == T_UINT ? T_ULLONG : T_LLONG;
    return token;
}

// Handles both kinds of quotes. A character constant is decoded here and must hold exactly one
// character or escape; a string is only delimited, and its text is passed on undecoded.
void LexQuoted(const char* s, int* token) {
    const char* p = s + 1;
    if (*s == '\'') {
        if (!*p || *p == '\'') RaiseAt("##hll_invccons", s);
        const int c = HLL_ReadEscape(&p);
        if (*p != '\'') RaiseAt("##hll_invccons", s);
        g_lex.read = p + 1;
        g_lex.value.number = static_cast<std::uint64_t>(static_cast<std::int64_t>(c));
        *token = T_CHAR;
        return;
    }
    // Escapes are stepped over only so that an escaped quote does not end the string. The length
    // therefore counts source characters: "a\n" has length 3.
    while (*p && *p != '"') {
        if (*p == '\\') {
            ++p;
            if (!*p) break;
            if (Digit(*p)) {
                ++p;
                if (Digit(*p)) {
                    ++p;
                    if (Digit(*p)) ++p;
                }
            } else {
                ++p;
            }
            continue;
        }
        ++p;
    }
    if (*p != '"') RaiseAt("##hll_invccons", s);
    g_lex.value.text = s + 1;
    g_lex.value.length = static_cast<int>(p - s - 1);
    g_lex.read = p + 1;
    *token = T_STRING;
}

// The longest type name at the name: template arguments and "::" parts as far as they name a type.
HllType* LexTypeName(const char* s, const char* e) {
    // The read position moves only when a longer piece names a type. A failed attempt leaves it
    // behind the last piece that matched, or behind the plain name.
    HllType* found = nullptr;
    std::string text(s, static_cast<std::size_t>(e - s));
    if ((found = HLL_FindType(text.c_str(), true))) g_lex.read = e;
    const char* p = e;
    if (*p == '<') {
        // Counts nested angle brackets to find the partner of the first one, so in a<b<c>> the
        // name runs to the second closing bracket. If the text up to there is no type, the < is
        // left to be an operator.
        int depth = 0;
        const char* q = p;
        for (; *q; ++q) {
            if (*q == '<') ++depth;
            else if (*q == '>' && --depth == 0) break;
        }
        if (*q == '>') {
            std::string t(s, static_cast<std::size_t>(q + 1 - s));
            if (HllType* x = HLL_FindType(t.c_str(), true)) {
                found = x;
                g_lex.read = p = q + 1;
            }
        }
    }
    // Stops at the first part that is not a type and leaves its :: unread. With A::B a type and f
    // a member, A::B::f becomes the type A::B, then T_SCOPE, then f, which is the sequence Primary
    // expects.
    while (found && p[0] == ':' && p[1] == ':' && NameStart(p[2])) {
        const char* q = p + 2;
        while (NameChar(*q)) ++q;
        std::string t(s, static_cast<std::size_t>(q - s));
        HllType* x = HLL_FindType(t.c_str(), true);
        if (!x) break;
        found = x;
        g_lex.read = p = q;
    }
    return found;
}

// The order of the lookups decides what a name means: keyword, this, debugger variable, symbol,
// source line, then type. A symbol thus hides a type of the same name. A name that matches nothing
// is still returned as T_IDENT.
int LexName(const char* s) {
    const char* e = s;
    // A backquoted name may contain any character and keeps its quotes in the text, so it cannot
    // match a keyword. Without a closing quote it runs to the end of the input.
    if (*e == '`') {
        ++e;
        while (*e && *e != '`') ++e;
        if (*e == '`') ++e;
    } else {
        while (NameChar(*e)) ++e;
    }
    g_lex.read = e;
    const int n = static_cast<int>(e - s);
    for (const Keyword& k : kKeywords)
        if (static_cast<int>(std::strlen(k.text)) == n && std::memcmp(k.text, s, static_cast<std::size_t>(n)) == 0) {
            g_lex.value.number = static_cast<std::uint64_t>(k.value);
            return k.token;
        }
    const char* name = HLL_TokenText(s, n);
    g_lex.value.text = HLL_ScratchCopyText(name, static_cast<std::size_t>(n));
    g_lex.value.length = n;
    // Where SYM_FindThis finds nothing, this is looked up like any other name.
    if (n == 4 && std::memcmp(s, "this", 4) == 0 && SYM_FindThis()) return T_THIS;
    // A debugger variable goes before a symbol path of the same name.
    if (s[0] == '\\' && !std::memchr(s + 1, '\\', static_cast<std::size_t>(n - 1)) && HLL_FindDebuggerVariable(s, n)) return T_IDENT;
    SymbolItem* item = SYM_ResolvePath(name);
    if (item) {
        g_lex.value.item = item;
        return item->kind == SYM_KIND_FUNCTION ? T_FUNC : T_IDENT;
    }
    // This asks about the path that SYM_ResolvePath has just failed on, so it has to come directly
    // after that call.
    if (LineRecord* line = SYM_PathLineResult()) {
        g_lex.value.line = line;
        return T_LINE;
    }
    // The error is recorded before the type lookup and without raising it. Only PrimaryName uses
    // it, when the name is needed as a value; TakeName ignores it.
    g_lex.value.key = SYM_PendingErrorKey() ? SYM_PendingErrorKey() : "##sym_notfnd";
    g_lex.value.column = static_cast<int>(s - g_lex.start) + (SYM_PendingErrorColumn() > 0 ? SYM_PendingErrorColumn() : 0);
    if (HllType* t = LexTypeName(s, e)) {
        g_lex.value.type = t;
        return T_TYPE;
    }
    return T_IDENT;
}

// Skips blanks, then tries the longer operators before the shorter ones and the operators before
// single characters. At the end of the text it does not advance, so further calls keep returning
// T_END.
int Lex() {
    g_lex.value = TokenValue{};
    const char* p = g_lex.read;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == '\t' || c == '\n') {
            ++p;
            continue;
        }
        break;
    }
    g_lex.read = p;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0) return T_END;
    for (const Op& o : kOps3)
        if (std::strncmp(p, o.text, 3) == 0) {
            g_lex.read = p + 3;
            g_lex.value.number = static_cast<std::uint64_t>(o.value);
            return o.token;
        }
    for (const Op& o : kOps2)
        if (p[0] == o.text[0] && p[1] == o.text[1]) {
            g_lex.read = p + 2;
            g_lex.value.number = static_cast<std::uint64_t>(o.value);
            return o.token;
        }
    // Tab and newline were skipped above; other control characters, such as a carriage return, are
    // rejected here along with '#', ';' and everything from 127 up.
    if ((c >= 1 && c <= 8) || (c >= 11 && c <= 31) || c == '#' || c == ';' || c >= 127) {
        g_lex.read = p;
        Sync();
        HLL_RaiseError("##hll_invchar");
    }
    if (const int bracket = g_lex.Bracket(p, T_RANGE); bracket != HLL_NO_TOKEN) return bracket;
    if (c == '.') return LexNumber(p);
    if (c == '\'' || c == '"') {
        int token = 0;
        LexQuoted(p, &token);
        return token;
    }
    if (Digit(static_cast<char>(c))) return LexNumber(p);
    if (NameStart(static_cast<char>(c)) || c == '`') return LexName(p);
    // Any other character becomes its own token. One that no rule uses fails later in the parser
    // as a syntax error.
    g_lex.read = p + 1;
    return c;
}

// Replaces both token and value, so callers save what they need from g_lex.value first.
void Next() { g_lex.Next(Lex); }
void Expect(int token) {
    if (g_lex.token != token) Syntax();
    Next();
}

// Declared as a local in Unary, Declarator and Direct, so nested parentheses and chains of prefix
// operators are counted against the limit.
struct Depth : HllNesting {
    Depth() : HllNesting(g_lex, kMaxDepth, Syntax) {}
};

// --- Emission -----------------------------------------------------------------------------------

void EmitOp(std::uint32_t op) { HLL_EmitWord(op); }

// --- Types --------------------------------------------------------------------------------------

bool StartsType(int t) {
    return t == T_TYPE || t == T_KW_INT || t == T_KW_LONG || t == T_KW_SHORT || t == T_KW_UNSIGNED || t == T_KW_SIGNED ||
           t == T_KW_STRUCT || t == T_KW_UNION || t == T_KW_ENUM;
}

// Accepts a name whatever it resolved to, because behind '.', "->" or "::" it names a member even
// if a function or type shares the name. The text is copied before Next clears it.
std::string TakeName() {
    if (g_lex.token != T_IDENT && g_lex.token != T_FUNC && g_lex.token != T_LINE && g_lex.token != T_TYPE) Syntax();
    std::string name(g_lex.value.text ? g_lex.value.text : "", static_cast<std::size_t>(g_lex.value.length));
    Next();
    return name;
}

// The builtin code of an integer keyword sequence (short, int, long, long long, each with an
// optional trailing int), its tokens taken; 0 when none starts here. The unsigned forms are 5 on.
constexpr int kUnsignedOffset = 5;
int IntKindCode() {
    switch (g_lex.token) {
    case T_KW_INT: Next(); return 5;
    case T_KW_SHORT: Next(); if (g_lex.token == T_KW_INT) Next(); return 4;
    case T_KW_LONG: {
        Next();
        // Distinguishes long int (6) from long long int (7) by looking at one more token after the
        // first long.
        const bool longLong = g_lex.token == T_KW_LONG;
        if (longLong) Next();
        if (g_lex.token == T_KW_INT) Next();
        return longLong ? 7 : 6;
    }
    default: return 0;
    }
}

// Returns null without consuming anything when no integer type starts here; the caller decides
// whether that means plain int or an error.
HllType* IntKind() {
    if (g_lex.token == T_TYPE) {
        HllType* t = g_lex.value.type;
        Next();
        return t;
    }
    const int code = IntKindCode();
    return code ? HLL_Builtin(code) : nullptr;
}

HllType* TypeSpec() {
    switch (g_lex.token) {
    case T_KW_STRUCT: case T_KW_UNION: case T_KW_ENUM: {
        const char* prefix = g_lex.token == T_KW_STRUCT ? "struct " : g_lex.token == T_KW_UNION ? "union " : "enum ";
        Next();
        const std::string name = TakeName();
        return HLL_FindPrefixedType(prefix, name.c_str());
    }
    case T_KW_UNSIGNED: {
        Next();
        if (g_lex.token == T_TYPE) {
            HllType* t = g_lex.value.type;
            Next();
            // A named type after unsigned is looked up by its combined name, since words such as
            // char are not keywords of this lexer.
            return HLL_FindPrefixedType("unsigned ", t->name ? t->name : "");
        }
        const int code = IntKindCode();
        // Plain unsigned counts as unsigned int: 5 + 5 = 10. In the same way unsigned short is 9
        // and unsigned long long is 12.
        return HLL_Builtin((code ? code : 5) + kUnsignedOffset);
    }
    case T_KW_SIGNED: {
        Next();
        HllType* t = IntKind();
        return t ? t : HLL_Builtin(5);
    }
    default: {
        HllType* t = IntKind();
        if (!t) Syntax();
        return t;
    }
    }
}

void Declarator();
void ParamTypes();
HllType* TypeName();

bool StartsDeclarator(int t) { return t == '*' || t == '&' || t == T_PTRQ || t == '(' || t == '['; }

void ArraySuffix() {
    Next();  // '['
    std::int32_t n = -1;
    if (g_lex.token == T_INT) {
        n = static_cast<std::int32_t>(g_lex.value.number);
        Next();
    }
    Expect(']');
    // The size goes below the code 2 because ApplyDeclarators pops the code first and the size
    // next. The size is -1 for empty brackets.
    HLL_PushDeclarator(n);
    HLL_PushDeclarator(2);
}

void FunctionSuffix() {
    Next();  // '('
    if (g_lex.token != ')') ParamTypes();
    Expect(')');
    HLL_PushDeclarator(3);
}

// A parenthesis here opens either a grouped declarator or a parameter list; the token after it
// decides. In int (*)(int) the '*' makes the first one a group, while in int (int) it is a
// parameter list.
void Direct() {
    Depth guard;
    if (g_lex.token == '[') {
        ArraySuffix();
    } else if (g_lex.token == '(') {
        Next();
        if (StartsDeclarator(g_lex.token)) {
            Declarator();
            Expect(')');
        } else {
            if (g_lex.token != ')') ParamTypes();
            Expect(')');
            HLL_PushDeclarator(3);
        }
    } else {
        Syntax();
    }
    // Suffixes are pushed after the grouped part and so are applied before it. int (*)[10] pushes
    // 0, 10, 2; popping makes the array of 10 first and then the pointer to it.
    for (;;) {
        if (g_lex.token == '[') ArraySuffix();
        else if (g_lex.token == '(') FunctionSuffix();
        else break;
    }
}

void Declarator() {
    Depth guard;
    if (g_lex.token == '*' || g_lex.token == T_PTRQ || g_lex.token == '&') {
        int kind = -1;
        if (g_lex.token == T_PTRQ) {
            // A pointer qualifier is valid only directly before '*', not before '&' or a bracket.
            kind = static_cast<int>(g_lex.value.number);
            Next();
            if (g_lex.token != '*') Syntax();
        }
        const bool reference = g_lex.token == '&';
        Next();
        // The rest is parsed before this pointer is pushed, so the pointer is popped first. int
        // *[10] pushes 10, 2, 0 and becomes an array of 10 pointers.
        if (StartsDeclarator(g_lex.token)) Declarator();
        if (reference) HLL_PushDeclarator(1);
        else if (kind > 0) HLL_PushPointerKind(kind);
        else HLL_PushDeclarator(0);
        return;
    }
    Direct();
}

// Builds the type from the base outwards by popping codes until the -1 fence that TypeName pushed.
// An open array's size is also -1, but it is popped together with its code 2 and is never taken
// for the fence.
HllType* ApplyDeclarators(HllType* t) {
    for (;;) {
        const std::int32_t item = HLL_PopDeclarator();
        switch (item) {
        case -1: return t;
        case 0: t = HLL_NewPointerType(t); break;
        case 9: t = HLL_NewPointerTypeSized(t, 1); break;
        case 10: t = HLL_NewPointerTypeSized(t, 2); break;
        case 11: case 12: t = HLL_NewPointerTypeSized(t, 4); break;
        case 1: t = HLL_NewReferenceType(t); break;
        case 2: {
            const std::int32_t n = HLL_PopDeclarator();
            // An array without a size becomes a pointer to its element type.
            t = n == -1 ? HLL_NewPointerType(t) : HLL_NewArrayType(t, n);
            break;
        }
        case 3: t = HLL_NewFunctionType(t); break;
        default: HLL_RaiseError("#hll_faterr");
        }
    }
}

HllType* TypeName() {
    HllType* base = TypeSpec();
    if (g_lex.token == T_SCOPE) {
        // Pointers to members belong to the class-object paths.
        Next();
        HLL_RaiseError("#hll_notclass");
    }
    // Declarators of a nested type name (parameters) stay apart: mark them with a fence.
    HLL_PushDeclarator(-1);
    if (StartsDeclarator(g_lex.token)) Declarator();
    return ApplyDeclarators(base);
}

// Parameter types must be valid, but their types are dropped: the caller pushes only the function
// code 3. Each TypeName consumes its own codes down to its fence, so the outer declarator's codes
// are untouched.
void ParamTypes() {
    for (;;) {
        TypeName();
        if (g_lex.token != ',') return;
        Next();
    }
}

// --- Expressions ----------------------------------------------------------------------------------

void ExprList();
void Assign();
void Unary();

// Picks the type of a constant from its token, its value and the target's int size, and emits it
// before Next replaces the value.
void EmitConstant() {
    const int t = g_lex.token;
    const std::uint64_t v = g_lex.value.number;
    const int isz = IntSize();
    switch (t) {
    case T_INT: {
        // With a 2-byte int, 32767 is an int and 32768 becomes a long. With a 4-byte int, anything
        // the lexer returns as T_INT stays int, even 0xFFFFFFFF.
        const bool fits = isz == 4 || (isz == 3 ? v <= 0x7FFFFF : v <= 0x7FFF);
        HLL_EmitIntConstant(HLL_Builtin(fits ? 5 : 6), static_cast<std::uint32_t>(v));
        break;
    }
    case T_UINT: {
        const bool fits = HLL_Builtin(10)->size == 4 || (HLL_Builtin(10)->size == 3 ? v <= 0xFFFFFF : v <= 0xFFFF);
        HLL_EmitIntConstant(HLL_Builtin(fits ? 10 : 11), static_cast<std::uint32_t>(v));
        break;
    }
    case T_LONG_INT: HLL_EmitIntConstant(HLL_Builtin(6), static_cast<std::uint32_t>(v)); break;
    case T_LLONG: case T_ULLONG:
        // Operands stand between two copies of their opcode, here the type and then the value with
        // its low word first.
        HLL_EmitWord(HOP_INT64);
        HLL_EmitPointer(HLL_Builtin(t == T_LLONG ? 7 : 12));
        HLL_EmitTwoWords(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32));
        HLL_EmitWord(HOP_INT64);
        break;
    case T_CHAR: HLL_EmitIntConstant(HLL_Builtin(3), static_cast<std::uint32_t>(v)); break;
    case T_FLOAT:
        HLL_EmitWord(HOP_FLOAT);
        HLL_EmitPointer(HLL_Builtin(14));
        HLL_EmitFourWords(g_lex.value.words);
        HLL_EmitWord(HOP_FLOAT);
        break;
    default: break;
    }
    Next();
}

void PrimaryName() {
    const int t = g_lex.token;
    TokenValue v = g_lex.value;
    Next();
    if (t == T_LINE) {
        HLL_EmitBracketed(HOP_LINE, v.line);
        return;
    }
    if (v.item) {
        HLL_EmitSymbol(v.item);
        return;
    }
    if (const std::uint32_t id = HLL_FindDebuggerVariable(v.text, v.length)) {
        HLL_EmitDebuggerVariable(id);
        return;
    }
    // The failure is written into the code with its column and name, and parsing goes on.
    HLL_EmitUnresolved(v.key ? v.key : "##sym_notfnd", v.column, v.text, v.length);
}

void Primary() {
    switch (g_lex.token) {
    case T_INT: case T_UINT: case T_LONG_INT: case T_LLONG: case T_ULLONG: case T_CHAR: case T_FLOAT:
        EmitConstant();
        return;
    case T_STRING: {
        const TokenValue v = g_lex.value;
        Next();
        HLL_EmitBracketedText(HOP_STRING, v.text, v.length);
        return;
    }
    case T_THIS:
        // An operand-less bracketed item: the opcode's two copies stand directly next to each
        // other.
        Next();
        EmitOp(HOP_THIS);
        EmitOp(HOP_THIS);
        return;
    case '(':
        Next();
        ExprList();
        Expect(')');
        return;
    case T_SCOPE: {
        Next();
        const std::string name = TakeName();
        HLL_EmitBracketedText(HOP_GLOBAL, name.c_str(), static_cast<int>(name.size()));
        return;
    }
    case T_IDENT: case T_FUNC: case T_LINE:
        PrimaryName();
        return;
    case T_TYPE: {
        HllType* type = g_lex.value.type;
        Next();
        // A type is no value by itself, so in an expression it can only qualify a name, as in A::f
        // or A::~A.
        if (g_lex.token != T_SCOPE) Syntax();
        Next();
        type = HLL_Resolve(type);
        if (type->typeKind != HK_STRUCT && type->typeKind != HK_UNION) HLL_RaiseErrorWithText("#hll_notclass", type->name ? type->name : "");
        bool destructor = false;
        if (g_lex.token == '~') {
            destructor = true;
            Next();
        }
        const std::string name = TakeName();
        if (destructor) {
            // The name behind '~' must be the class's own base name, compared with or without case
            // as the symbol settings say. The destructor is then emitted as the qualified name
            // followed by HOP_COMPL.
            const char* base = HLL_TypeBaseName(type);
            if (!base || (SYM_Settings().caseSensitive ? std::strcmp(base, name.c_str()) : strcasecmp(base, name.c_str())))
                HLL_RaiseErrorWithText("#hll_invdstr", name.c_str());
        }
        HLL_EmitWord(HOP_QUALNAME);
        HLL_EmitPointer(type);
        HLL_EmitText(name.c_str(), static_cast<int>(name.size()));
        HLL_EmitWord(HOP_QUALNAME);
        if (destructor) EmitOp(HOP_COMPL);
        return;
    }
    default: Syntax();
    }
}

void Member(std::uint32_t op) {
    Next();  // '.' or "->"
    if (g_lex.token == '*') {
        Next();
        Unary();
        EmitOp(op == HOP_DOT ? HOP_DOTSTAR : HOP_ARROWSTAR);
        return;
    }
    if (g_lex.token == T_TYPE) {
        // A base-class qualifier: type_spec "::" member.
        HllType* type = HLL_Resolve(g_lex.value.type);
        // Saved because the member may simply share its name with a type: only a following "::"
        // makes it a base class, and without one this text is the member name.
        TokenValue v = g_lex.value;
        Next();
        if (g_lex.token == T_SCOPE) {
            Next();
            if (type->typeKind != HK_STRUCT && type->typeKind != HK_UNION) HLL_RaiseErrorWithText("#hll_notclass", type->name ? type->name : "");
            HLL_EmitBracketed(HOP_QUALIFIER, type);
            const std::string name = TakeName();
            HLL_EmitBracketedText(op, name.c_str(), static_cast<int>(name.size()));
            return;
        }
        HLL_EmitBracketedText(op, v.text, v.length);
        return;
    }
    const std::string name = TakeName();
    HLL_EmitBracketedText(op, name.c_str(), static_cast<int>(name.size()));
}

// Applies suffixes left to right to what has been emitted so far, so a.b[1] takes the member first
// and then indexes it.
void Postfix() {
    Primary();
    for (;;) {
        switch (g_lex.token) {
        case T_INC: Next(); EmitOp(HOP_POSTINC); break;
        case T_DEC: Next(); EmitOp(HOP_POSTDEC); break;
        case T_ARROW: Member(HOP_ARROW); break;
        case '.': Member(HOP_DOT); break;
        case '[':
            Next();
            ExprList();
            // a[1..3] emits both bounds, joins them with HOP_RANGE and then still goes through the
            // same HOP_INDEX.
            if (g_lex.token == T_RANGE) {
                Next();
                ExprList();
                EmitOp(HOP_RANGE);
            }
            Expect(']');
            EmitOp(HOP_INDEX);
            break;
        case '(': {
            Next();
            // Counts are kept on a stack because an argument can contain a call: in f(g(1), 2) the
            // inner call pops its count of 1 before the outer one reaches 2.
            HLL_PushArgCount();
            if (g_lex.token != ')') {
                for (;;) {
                    // Assign instead of ExprList, since a comma here separates arguments and is
                    // not the comma operator.
                    Assign();
                    HLL_CountArg();
                    if (g_lex.token != ',') break;
                    Next();
                }
            }
            Expect(')');
            const int n = HLL_PopArgCount();
            HLL_EmitWord(HOP_CALL);
            HLL_EmitWord(static_cast<std::uint32_t>(n));
            HLL_EmitWord(HOP_CALL);
            break;
        }
        default: return;
        }
    }
}

// Prefix operators parse their operand first and emit their opcode after it, so !-a becomes a,
// HOP_NEG, HOP_NOT.
void Unary() {
    Depth guard;
    const int t = g_lex.token;
    switch (t) {
    case '*': case '&': {
        Next();
        // A bracket directly after '*' or '&' is a separate form with its own opcode, not an index
        // applied to an operand.
        if (g_lex.token == '[') {
            Next();
            Assign();
            Expect(']');
            EmitOp(t == '*' ? HOP_DYNDEREF : HOP_DYNOBJ);
            return;
        }
        Unary();
        EmitOp(t == '*' ? HOP_DEREF : HOP_ADDR);
        return;
    }
    case '-': Next(); Unary(); EmitOp(HOP_NEG); return;
    case '!': Next(); Unary(); EmitOp(HOP_NOT); return;
    case '~': Next(); Unary(); EmitOp(HOP_COMPL); return;
    case T_INC: Next(); Unary(); EmitOp(HOP_PREINC); return;
    case T_DEC: Next(); Unary(); EmitOp(HOP_PREDEC); return;
    case T_KW_SIZEOF: {
        Next();
        if (g_lex.token == '(') {
            const char* save = g_lex.read;
            const int depth = g_lex.depth;
            Next();
            // A type directly followed by "::" starts a qualified member such as sizeof(A::x), so
            // it is left to the expression rules. The test reads the raw text behind the type
            // token.
            if (StartsType(g_lex.token) && !(g_lex.token == T_TYPE && g_lex.read[0] == ':' && g_lex.read[1] == ':')) {
                HllType* type = TypeName();
                Expect(')');
                // The size of a type is known at once and becomes an int constant; for an
                // expression HOP_SIZEOF is emitted instead.
                HLL_EmitIntConstant(HLL_Builtin(5), type->size);
                return;
            }
            // Not a type: back to the parenthesis, parsed as an operand.
            g_lex.read = save - 1;
            // The position goes back onto the '(' itself and the saved depth already included it,
            // so one is taken off before Next reads it again.
            g_lex.depth = depth - 1;
            Next();
        }
        Unary();
        EmitOp(HOP_SIZEOF);
        return;
    }
    case '(': {
        const char* save = g_lex.read;
        const int depth = g_lex.depth;
        Next();
        if (StartsType(g_lex.token) && !(g_lex.token == T_TYPE && g_lex.read[0] == ':' && g_lex.read[1] == ':')) {
            HllType* type = TypeName();
            Expect(')');
            // The cast covers only the unary operand: (char)a + 1 converts a and then adds 1.
            Unary();
            HLL_EmitBracketed(HOP_CAST, type);
            return;
        }
        g_lex.read = save - 1;
        g_lex.depth = depth - 1;
        Next();
        // Postfix rather than ExprList, so that suffixes after the closing parenthesis, as in
        // (p)->x, are still applied.
        Postfix();
        return;
    }
    default: Postfix(); return;
    }
}

// Smaller levels bind tighter, from 3 to 12. For a token that is no binary operator it returns 0
// and leaves op alone; no level equals 0, so the loop in Binary ends there.
int Precedence(int t, std::uint32_t* op) {
    switch (t) {
    case '*': *op = HOP_MUL; return 3;
    case '/': *op = HOP_DIV; return 3;
    case '%': *op = HOP_MOD; return 3;
    case '+': *op = HOP_ADD; return 4;
    case '-': *op = HOP_SUB; return 4;
    case T_SHL: *op = HOP_SHL; return 5;
    case T_SHR: *op = HOP_SHR; return 5;
    case '<': *op = HOP_LT; return 6;
    case '>': *op = HOP_GT; return 6;
    case T_LE: *op = HOP_LE; return 6;
    case T_GE: *op = HOP_GE; return 6;
    case T_EQ: *op = HOP_EQ; return 7;
    case T_NE: *op = HOP_NE; return 7;
    case '&': *op = HOP_AND; return 8;
    case '^': *op = HOP_XOR; return 9;
    case '|': *op = HOP_OR; return 10;
    case T_ANDAND: *op = HOP_ANDAND; return 11;
    case T_OROR: *op = HOP_OROR; return 12;
    default: return 0;
    }
}

// Level n takes its operands from level n-1, down to Unary at level 2. The right operand is also
// parsed one level tighter, which makes operators group to the left: 8-4-2 emits 8, 4, HOP_SUB, 2,
// HOP_SUB.
void Binary(int level) {
    if (level == 2) {
        Unary();
        return;
    }
    Binary(level - 1);
    for (;;) {
        std::uint32_t op = 0;
        if (Precedence(g_lex.token, &op) != level) return;
        Next();
        Binary(level - 1);
        EmitOp(op);
    }
}

void Conditional() {
    Binary(12);
    if (g_lex.token != '?') return;
    Next();
    Assign();
    Expect(':');
    // Recursion on the last branch groups to the right: a ? b : c ? d : e reads as a ? b : (c ? d
    // : e). The three operands precede HOP_COND.
    Conditional();
    EmitOp(HOP_COND);
}

// Groups to the right by calling itself: a = b = c emits a, b, c and then HOP_ASSIGN twice. The
// left side is not checked here for being assignable.
void Assign() {
    Conditional();
    if (g_lex.token == '=') {
        Next();
        Assign();
        EmitOp(HOP_ASSIGN);
    } else if (g_lex.token == T_ASSIGN_OP) {
        // Taken before Next, which clears it. For a += b the code is a, b, then HOP_OPASSIGN, 1,
        // HOP_OPASSIGN.
        const std::uint32_t sub = static_cast<std::uint32_t>(g_lex.value.number);
        Next();
        Assign();
        HLL_EmitWord(HOP_OPASSIGN);
        HLL_EmitWord(sub);
        HLL_EmitWord(HOP_OPASSIGN);
    }
}

void ExprList() {
    Assign();
    while (g_lex.token == ',') {
        Next();
        Assign();
        EmitOp(HOP_COMMA);
    }
}

// The input may be a bare type name instead of an expression, but then nothing may follow it.
void Input() {
    if (StartsType(g_lex.token) && !(g_lex.token == T_TYPE && g_lex.read[0] == ':' && g_lex.read[1] == ':')) {
        HllType* t = TypeName();
        if (g_lex.token == T_END) {
            HLL_EmitBracketed(HOP_TYPE, t);
            return;
        }
        Syntax();
    }
    ExprList();
    if (g_lex.token != T_END) Syntax();
}

}  // namespace

HllCode* HLL_ParseExpr(const char** cursor) {
    const char* text = *cursor;
    // Nothing carries over from an earlier parse, including one that ended in an error and left
    // the lexer midway.
    g_lex = Lexer{};
    g_lex.start = g_lex.read = text;
    Sync();
    if (!HLL_Language()) HLL_RaiseErrorAt("#hll_nolang", 0);
    if (!*text) HLL_RaiseErrorAt("#hll_noexpr", 0);
    const std::uint32_t flags = HLL_Language()->languageFlags;
    // The other grammars take over before the C parse stacks and code are started; they receive
    // the untouched cursor and advance it themselves.
    if (flags & (HLL_LANG_PLM | HLL_LANG_PASCAL_GRAMMAR)) return HLL_ParsePascalExpr(cursor, (flags & HLL_LANG_PLM) != 0);
    HLL_ResetParseStacks(std::strlen(text));
    HLL_BeginCode();
    // Loads the first lookahead token, which Input and everything below it expect to be present
    // already.
    Next();
    Input();
    HllCode* code = HLL_ReorderCode(HLL_CurrentCode());
    *cursor = g_lex.read;
    return code;
}

// Macros are expanded first, so the positions reported from here on refer to the expanded text.
HllCode* HLL_ParseExpression(const char* text) {
    const char* expanded = HLL_ExpandMacros(text);
    const char* cursor = expanded;
    HllCode* code = HLL_ParseExpr(&cursor);
    const char c = *cursor;
    if (c && c != ' ' && c != '\t' && c != ';') {
        // Moves the error position to the first character that was left over, wherever the
        // grammar's lexer had stopped.
        g_lex.read = cursor;
        Sync();
        HLL_RaiseError("#hll_eolexp");
    }
    return code;
}

// Finds where an expression ends without parsing it: at ';', at the end of the text or, unless
// spaces is set, at a space outside parentheses. In "f(a, b) c" it stops after 7 characters. The
// return value omits a trailing assignment sign, while walked tells how far the scan got.
int HLL_ExpressionLength(const char* text, bool spaces, int* walked) {
    const char* p = text;
    int depth = 0;
    for (; *p && *p != ';'; ++p) {
        const char c = *p;
        if (c == '"' || c == '\'') {
            const char* q = p + 1;
            // Quoted text is skipped whole, so a ';', space or parenthesis in it does not count.
            // An unclosed quote takes the rest of the text.
            while (*q && *q != c) {
                if (*q == '\\' && q[1]) ++q;
                ++q;
            }
            if (!*q) {
                p = q;
                break;
            }
            p = q;
            continue;
        }
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (c == ' ' && depth <= 0 && !spaces) {
            const char* q = p;
            while (*q == ' ') ++q;
            // A space before '=' or ":=" does not end the expression, nor does one space after it:
            // "x = 5 rest" gives "x = 5". Setting p to q - 1 lets the loop's increment land on q.
            if (*q == '=' || (q[0] == ':' && q[1] == '=')) {
                q += *q == '=' ? 1 : 2;
                if (*q == ' ') ++q;
                p = q - 1;
                continue;
            }
            // A lone ':' that ends the text is walked over here and trimmed off below.
            if (q[0] == ':' && q[1] == 0) {
                p = q - 1;
                continue;
            }
            break;
        }
    }
    int n = static_cast<int>(p - text);
    if (walked) *walked = n;
    // The order peels a dangling " := " from the right, one character at a time. For "x = " walked
    // is 4 and the result is 1.
    if (n > 0 && text[n - 1] == ' ') --n;
    if (n > 0 && text[n - 1] == '=') --n;
    if (n > 0 && text[n - 1] == ':') --n;
    if (n > 0 && text[n - 1] == ' ') --n;
    return n;
}
