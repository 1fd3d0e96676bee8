// The Pascal/Modula-2 and PL/M expression grammars: their own lexer (upper-case keywords, the
// number suffixes of the languages, both quotes for strings) and a recursive descent over the
// precedence levels, emitting the same postfix expression code as the C grammar.
#include "hll/hll_parse_pascal.h"

#include <cstring>
#include <string>

#include "core/softfloat.h"
#include "hll/hll_frame.h"
#include "hll/hll_lex.h"
#include "hll/hll_parse.h"
#include "hll/hll_value.h"
#include "hll/hll_varnew.h"
#include "sym/sym.h"

namespace {

// Turns the text of a Pascal/Modula-2 or PL/M expression into postfix code words: a lexer fills
// one shared state with a token and its value, and a recursive descent emits operands before their
// operators. Control runs from the entry through Input and Assign down Binary, Unary and Postfix
// to Primary, and each rule leaves the first token it does not use as the current one. The state
// is a single global, so the entry replaces it and resets the parse stacks before the first token
// is read. Where a rule has to look ahead, it copies the whole state and puts it back before
// anything has been emitted.
constexpr int kMaxDepth = 10000;
constexpr int kLiteralExponentMax = 9999;
// The longest keywords in the tables (FLOAT, MINUS, TRUNC) have five letters. A longer one added
// there would never match until this limit is raised.
constexpr std::size_t kKeywordLimit = 6;   // names this long or longer are never keywords
constexpr int kCharacterSlot = 2;           // the language's character type
constexpr int kIntSlot = 5, kUnsignedSlot = 10, kDoubleSlot = 14;

// A single-character operator is its own character code, so the named tokens start at 256 to stay
// clear of them. T_END is 0, which also marks the unused entries at the end of a row in the level
// tables.
enum Token : int {
    T_END = 0, T_INT = 256, T_CHAR, T_FLOAT, T_STRING, T_NAME, T_TYPE, T_ASSIGN, T_NE, T_LE, T_GE, T_RANGE,
    T_AND, T_OR, T_XOR, T_DIV, T_MOD, T_NOT, T_IN, T_INC, T_DEC, T_SIZE, T_PLUS, T_MINUS, T_RESERVED
};

struct Keyword {
    const char* text;
    int token;
};
// Names are compared as written, so "and" in lower case is an ordinary name. No rule accepts
// T_RESERVED: ABS or MAX in an expression ends as a syntax error, unless it stands in backquotes.
const Keyword kPascalKeywords[] = {
    {"AND", T_AND}, {"OR", T_OR}, {"DIV", T_DIV}, {"MOD", T_MOD}, {"NOT", T_NOT}, {"IN", T_IN}, {"INC", T_INC},
    {"DEC", T_DEC}, {"SIZE", T_SIZE}, {"ABS", T_RESERVED}, {"CAP", T_RESERVED}, {"CHR", T_RESERVED},
    {"EXCL", T_RESERVED}, {"FLOAT", T_RESERVED}, {"HIGH", T_RESERVED}, {"INCL", T_RESERVED}, {"MAX", T_RESERVED},
    {"MIN", T_RESERVED}, {"ODD", T_RESERVED}, {"ORD", T_RESERVED}, {"TRUNC", T_RESERVED}, {"VAL", T_RESERVED},
};
const Keyword kPlmKeywords[] = {
    {"AND", T_AND}, {"OR", T_OR}, {"XOR", T_XOR}, {"NOT", T_NOT}, {"MOD", T_MOD}, {"PLUS", T_PLUS}, {"MINUS", T_MINUS},
};

// Lex replaces the whole value for each token, so a rule that still needs it after Next must copy
// it first.
struct Value {
    std::uint32_t number = 0;
    std::uint32_t words[4] = {};
    std::string text;
    const char* at = nullptr;
    HllType* type = nullptr;
};

struct Lexer : HllLexCursor {
    bool plm = false;
    int sign = 1;          // -1 while the operand of a unary minus is read
    Value value;
} g_lx;

void Sync(const char* at) { g_lx.Sync(at); }
[[noreturn]] void RaiseAt(const char* key, const char* at) { g_lx.RaiseAt(key, at); }
[[noreturn]] void Syntax() {
    // The error points at the start of the current token, not at the place behind it where the
    // lexer has stopped. Before a first token there is no start yet, and the read position is
    // used.
    Sync(g_lx.value.at ? g_lx.value.at : g_lx.read);
    HLL_RaiseError("##hll_syntax");
}

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// In PL/M the @ is the address operator that Unary handles, so it must not be swallowed into a
// name there.
bool NameStart(char c) { return Letter(c) || c == '_' || c == '$' || c == '\\' || (!g_lx.plm && c == '@'); }
bool NameChar(char c) { return NameStart(c) || Digit(c); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int DigitValue(char c) {
    if (Digit(c)) return c - '0';
    const char u = Upper(c);
    // 99 lies above every base, so the one test against the base in LexNumber also refuses
    // characters that are no digits at all, such as an H in the middle of a number.
    return u >= 'A' && u <= 'F' ? u - 'A' + 10 : 99;
}

// Takes the longest run that could belong to a number and finds the base afterwards from its last
// letter. Pascal reads 17B as octal 15, 1FH as 31 and 12C as the character with code 10; PL/M
// reads 101B as binary 5.
int LexNumber(const char* s) {
    const char* p = s;
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex) p += 2;
    for (;;) {
        const char c = *p;
        const char u = Upper(c);
        if (Digit(c) || (u >= 'A' && u <= 'F') || u == 'H' || (g_lx.plm && (u == 'O' || u == 'Q'))) {
            ++p;
        } else if (!hex && u == 'E' && (p[1] == '+' || p[1] == '-' || Digit(p[1]))) {
            p += 2;
        } else if (c == '.' && p[1] != '.') {
            // A second point behind this one means a range: "1..5" gives 1 here and leaves ".."
            // for the next token.
            ++p;
        } else {
            break;
        }
    }
    g_lx.read = p;
    std::string digits(s, static_cast<std::size_t>(p - s));
    int base = 10;
    bool character = false;
    // A bare "0x" does not count as hex. It goes through the suffix rule, finds no suffix and is
    // refused because x is no decimal digit.
    if (hex && digits.size() >= 3) {
        base = 16;
        digits.erase(0, 2);
    } else {
        const char last = Upper(digits.back());
        if (g_lx.plm) base = last == 'B' ? 2 : last == 'D' ? 10 : last == 'H' ? 16 : last == 'O' || last == 'Q' ? 8 : 0;
        else base = last == 'B' || last == 'C' ? 8 : last == 'H' ? 16 : 0;
        character = !g_lx.plm && last == 'C';
        // A last letter that is no suffix of the language stays among the digits, so 1A is refused
        // below as a bad decimal digit.
        if (base) digits.pop_back();
        else base = 10;
    }
    if (digits.find('.') != std::string::npos) {
        SoftFloat f;
        const char* end = nullptr;
        // A number with a point must be decimal and must be used up to its last character by the
        // float parser.
        if (base != 10 || FLOAT_ParseWide(digits.c_str(), &f, &end, kLiteralExponentMax) || !end || *end)
            RaiseAt("##hll_invdigit", s);
        std::memcpy(g_lx.value.words, &f, sizeof f);
        return T_FLOAT;
    }
    if (digits.empty()) RaiseAt("##hll_invdigit", s);
    std::uint32_t v = 0;
    for (char c : digits) {
        const int d = DigitValue(c);
        if (d >= base) RaiseAt("##hll_invdigit", s);
        v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    }
    g_lx.value.number = v;
    return character ? T_CHAR : T_INT;
}

// Between double or single quotes: one character is a character constant, any other length a
// string (its text kept as written, the evaluator decodes the escapes).
int LexQuoted(const char* s) {
    const char quote = *s;
    const char* p = s + 1;
    int characters = 0;
    int code = 0;
    while (*p && *p != quote) {
        // Characters are counted after decoding, so a quoted \n is one character although it is
        // written with two.
        code = HLL_ReadEscape(&p);
        ++characters;
    }
    if (*p != quote) RaiseAt("##hll_invccons", s);
    g_lx.read = p + 1;
    if (characters == 1) {
        g_lx.value.number = static_cast<std::uint32_t>(code);
        return T_CHAR;
    }
    g_lx.value.text.assign(s + 1, static_cast<std::size_t>(p - s - 1));
    return T_STRING;
}

// A name in backquotes is taken as it stands, operators and blanks included, and is never a
// keyword, though it may still name a type. Without a closing backquote it runs to the end of the
// text.
int LexName(const char* s) {
    const char* p = s;
    if (*p == '`') {
        ++p;
        while (*p && *p != '`') ++p;
        g_lx.value.text.assign(s + 1, static_cast<std::size_t>(p - s - 1));
        if (*p == '`') ++p;
    } else {
        while (NameChar(*p)) ++p;
        g_lx.value.text.assign(s, static_cast<std::size_t>(p - s));
    }
    g_lx.read = p;
    const std::string& n = g_lx.value.text;
    if (*s != '`' && n.size() < kKeywordLimit) {
        if (g_lx.plm) {
            for (const Keyword& k : kPlmKeywords)
                if (n == k.text) return k.token;
        } else {
            for (const Keyword& k : kPascalKeywords)
                if (n == k.text) return k.token;
        }
    }
    // A symbol wins over a type of the same name: types are looked up only when the name resolves
    // to no symbol.
    if (HllType* t = SYM_ResolvePath(n.c_str()) ? nullptr : HLL_FindType(n.c_str(), true)) {
        g_lx.value.type = t;
        return T_TYPE;
    }
    return T_NAME;
}

int Lex() {
    g_lx.value = Value{};
    const char* p = g_lx.read;
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    g_lx.read = p;
    g_lx.value.at = p;
    const char c = *p;
    // The read position stays on the terminator, so reading on at the end gives T_END again.
    if (!c) return T_END;
    auto two = [&](int token) {
        g_lx.read = p + 2;
        return token;
    };
    // The two-character operators come before the single ones; otherwise "<=" would be read as '<'
    // followed by '='.
    if (c == ':' && p[1] == '=') return two(T_ASSIGN);
    if (c == '<' && p[1] == '>') return two(T_NE);
    if (c == '<' && p[1] == '=') return two(T_LE);
    if (c == '>' && p[1] == '=') return two(T_GE);
    if (const int bracket = g_lx.Bracket(p, T_RANGE); bracket != HLL_NO_TOKEN) return bracket;
    if (c == '.') return LexNumber(p);
    if (c == '\'' || c == '"') return LexQuoted(p);
    if (Digit(c)) return LexNumber(p);
    if (NameStart(c) || c == '`') return LexName(p);
    // The end of the text has returned above. This matters because strchr also finds the
    // terminating zero.
    if (std::strchr(g_lx.plm ? "#&*+-/=[]^{}~<>@," : "#&*+-/=[]^{}~<>,", c)) {
        g_lx.read = p + 1;
        return c;
    }
    Sync(p);
    HLL_RaiseError("##hll_invchar");
}

void Next() { g_lx.Next(Lex); }
void Expect(int token) {
    if (g_lx.token != token) Syntax();
    Next();
}

// Primary, Unary and Binary each hold one of these for the length of their call. One pair of
// parentheses takes eight: six for Binary, from the loosest level down to -1, then Unary and
// Primary.
struct Depth : HllNesting {
    Depth() : HllNesting(g_lx, kMaxDepth, Syntax) {}
};

// The operator word stands on both sides of the count: for n = 3 the code gets op, 3, op.
void EmitCount(std::uint32_t op, int n) {
    HLL_EmitWord(op);
    HLL_EmitWord(static_cast<std::uint32_t>(n));
    HLL_EmitWord(op);
}
void EmitText(std::uint32_t op, const std::string& text) { HLL_EmitBracketedText(op, text.c_str(), static_cast<int>(text.size())); }

// A name as the C grammar emits it: a debugger variable, a symbol, or unresolved with the
// resolver's key and column (a source line is no token here: it stays unresolved).
void EmitName(const std::string& name, const char* at) {
    if (const std::uint32_t id = HLL_FindDebuggerVariable(name.c_str(), static_cast<int>(name.size()))) {
        HLL_EmitDebuggerVariable(id);
        return;
    }
    if (SymbolItem* item = SYM_ResolvePath(name.c_str())) {
        HLL_EmitSymbol(item);
        return;
    }
    HLL_EmitUnresolved(SYM_PendingErrorKey() ? SYM_PendingErrorKey() : "##sym_notfnd", static_cast<int>(at - g_lx.start),
                       name.c_str(), static_cast<int>(name.size()));
}

void Assign();

// element: expr, or expr ".." expr.
void Element() {
    Assign();
    if (g_lx.token == T_RANGE) {
        Next();
        Assign();
        HLL_EmitWord(HOP_RANGE);
    }
}

// A list up to the closing token, counted on the argument-count stack.
int List(int close) {
    // The count needs a stack because an element may hold a list itself: in f(a, g(b, c)) the
    // inner list counts to 2 while the outer one waits at 1.
    HLL_PushArgCount();
    if (g_lx.token != close) {
        for (;;) {
            Element();
            HLL_CountArg();
            if (g_lx.token != ',') break;
            Next();
        }
    }
    Expect(close);
    return HLL_PopArgCount();
}

HllType* Type() {
    // Each ^ wraps the type that follows it, so ^^T is a pointer to a pointer to T.
    if (!g_lx.plm && g_lx.token == '^') {
        Next();
        return HLL_NewPointerType(Type());
    }
    if (g_lx.token != T_TYPE) Syntax();
    HllType* t = g_lx.value.type;
    Next();
    return t;
}

void Unary();

void Primary() {
    Depth guard;
    // Copied because the cases call Next, which overwrites the current value, before they emit.
    const Value v = g_lx.value;
    switch (g_lx.token) {
    case T_INT:
        Next();
        // The constant is emitted without its sign: -5 becomes a signed 5 followed by HOP_NEG,
        // while a plain 5 is unsigned.
        HLL_EmitIntConstant(HLL_Builtin(g_lx.sign < 0 ? kIntSlot : kUnsignedSlot), v.number);
        return;
    case T_CHAR:
        Next();
        HLL_EmitIntConstant(HLL_Builtin(kCharacterSlot), v.number);
        return;
    case T_FLOAT:
        Next();
        HLL_EmitWord(HOP_FLOAT);
        HLL_EmitPointer(HLL_Builtin(kDoubleSlot));
        HLL_EmitFourWords(v.words);
        HLL_EmitWord(HOP_FLOAT);
        return;
    case T_STRING:
        Next();
        EmitText(HOP_STRING, v.text);
        return;
    case T_NAME:
        Next();
        EmitName(v.text, v.at);
        return;
    case '(':
        Next();
        Assign();
        Expect(')');
        return;
    case '[':
        if (g_lx.plm) Syntax();
        Next();
        // The count word of a set is one less than its elements: [1, 3..5] has two elements and
        // emits 1.
        EmitCount(HOP_SET, List(']') - 1);
        return;
    case T_INC: case T_DEC: {
        const bool inc = g_lx.token == T_INC;
        Next();
        Expect('(');
        Assign();
        if (g_lx.token == ',') {
            Next();
            Assign();
            Expect(')');
            // INC(x, n) becomes the assignment operator x += n, with HOP_ADD standing in the place
            // of the count.
            EmitCount(HOP_OPASSIGN, inc ? HOP_ADD : HOP_SUB);
            return;
        }
        Expect(')');
        HLL_EmitWord(inc ? HOP_PREINC : HOP_PREDEC);
        return;
    }
    case T_TYPE: case '^': {
        HllType* t = Type();
        Expect('(');
        Assign();
        Expect(')');
        HLL_EmitBracketed(HOP_CAST, t);
        return;
    }
    default: Syntax();
    }
}

void Postfix() {
    Primary();
    for (;;) {
        switch (g_lx.token) {
        case '^': Next(); HLL_EmitWord(HOP_DEREF); break;
        case '.': {
            Next();
            // A member whose name reads as a keyword must be written in backquotes to arrive as
            // T_NAME.
            if (g_lx.token != T_NAME) Syntax();
            const std::string name = g_lx.value.text;
            Next();
            EmitText(HOP_DOT, name);
            break;
        }
        case '[': {
            // One subscript indexes as in C; several go to the multiple index.
            Next();
            const int n = List(']');
            if (n == 1) HLL_EmitWord(HOP_INDEX);
            else EmitCount(HOP_MINDEX, n);
            break;
        }
        case '(':
            Next();
            // PL/M writes calls and subscripts alike with parentheses, so the code keeps both
            // meanings open.
            EmitCount(g_lx.plm ? HOP_CALLINDEX : HOP_CALL, List(')'));
            break;
        default: return;
        }
    }
}

void Unary() {
    Depth guard;
    switch (g_lx.token) {
    case '-': {
        // The operand's integer constants are signed.
        const int saved = g_lx.sign;
        g_lx.sign = -1;
        Next();
        Unary();
        g_lx.sign = saved;
        HLL_EmitWord(HOP_NEG);
        return;
    }
    case '+': Next(); Unary(); HLL_EmitWord(HOP_UPLUS); return;
    case T_NOT: Next(); Unary(); HLL_EmitWord(HOP_NOT); return;
    case '~':
        // An operator of the other language leaves the switch and reaches Primary, which raises
        // the syntax error.
        if (g_lx.plm) break;
        Next();
        Unary();
        HLL_EmitWord(HOP_NOT);
        return;
    case '@': case '.':
        if (!g_lx.plm) break;
        Next();
        Unary();
        HLL_EmitWord(HOP_ADDR);
        return;
    case T_SIZE: {
        if (g_lx.plm) break;
        Next();
        // SIZE(type) folds to the type's size; SIZE of an expression is the expression's.
        if (g_lx.token == '(' && g_lx.read) {
            // Only the token behind the parenthesis tells a type from an expression. If it is no
            // type, the copy goes back and Unary reads the parenthesis again.
            const Lexer saved = g_lx;
            Next();
            if (g_lx.token == T_TYPE || g_lx.token == '^') {
                HllType* t = Type();
                Expect(')');
                HLL_EmitIntConstant(HLL_Builtin(kIntSlot), HLL_Resolve(t)->size);
                return;
            }
            g_lx = saved;
        }
        Unary();
        HLL_EmitWord(HOP_SIZEOF);
        return;
    }
    default: break;
    }
    Postfix();
}

// The binary levels, tightest first; every level is left-associative.
struct BinaryOp {
    int token;
    std::uint32_t op;
};
// The row number is the level, and the comparisons bind loosest: a = 1 AND b = 2 reads as (a = (1
// AND b)) = 2, so conditions joined by AND need parentheses.
const BinaryOp kPascalLevels[][8] = {
    {{'*', HOP_MUL}, {'/', HOP_DIV}, {T_DIV, HOP_DIVKW}, {T_MOD, HOP_MOD}},
    {{'+', HOP_ADD}, {'-', HOP_SUB}},
    {{T_AND, HOP_ANDAND}, {'&', HOP_ANDAND}},
    {{T_OR, HOP_OROR}},
    {{'=', HOP_EQ}, {T_NE, HOP_NE}, {'#', HOP_NE}, {T_LE, HOP_LE}, {T_GE, HOP_GE}, {'<', HOP_LT}, {'>', HOP_GT}, {T_IN, HOP_IN}},
};
const BinaryOp kPlmLevels[][8] = {
    {{'*', HOP_MUL}, {'/', HOP_DIV}, {T_MOD, HOP_MOD}},
    {{'+', HOP_ADD}, {T_PLUS, HOP_ADD}, {'-', HOP_SUB}, {T_MINUS, HOP_SUB}},
    {{T_AND, HOP_ANDAND}},
    {{T_XOR, HOP_LXOR}, {T_OR, HOP_OROR}},
    {{'=', HOP_EQ}, {T_NE, HOP_NE}, {T_LE, HOP_LE}, {T_GE, HOP_GE}, {'<', HOP_LT}, {'>', HOP_GT}},
};
// Both tables must have this many rows, as Assign starts at the last one.
constexpr int kLevels = 5;

std::uint32_t OperatorAt(int level) {
    const BinaryOp* ops = g_lx.plm ? kPlmLevels[level] : kPascalLevels[level];
    // The bound of 8 is needed: the Pascal comparisons fill their row and leave no zero entry to
    // stop at.
    for (int i = 0; i < 8 && ops[i].token; ++i)
        if (ops[i].token == g_lx.token) return ops[i].op;
    return 0;
}

void Binary(int level) {
    Depth guard;
    if (level < 0) {
        Unary();
        return;
    }
    // The tighter level is read first and the loop then takes operators of this level from left to
    // right: a - b - c emits a, b, SUB, c, SUB.
    Binary(level - 1);
    while (const std::uint32_t op = OperatorAt(level)) {
        Next();
        Binary(level - 1);
        HLL_EmitWord(op);
    }
}

// := is not associative: a second one in the expression is a syntax error.
void Assign() {
    Binary(kLevels - 1);
    if (g_lx.token != T_ASSIGN) return;
    Next();
    Binary(kLevels - 1);
    if (g_lx.token == T_ASSIGN) Syntax();
    HLL_EmitWord(HOP_ASSIGN);
}

void Input() {
    if (g_lx.token == T_TYPE || (!g_lx.plm && g_lx.token == '^')) {
        // A type may stand alone or begin a cast such as T(x). If more text follows the type, the
        // state goes back and the text is read as an expression.
        const Lexer saved = g_lx;
        HllType* t = Type();
        if (g_lx.token == T_END) {
            HLL_EmitBracketed(HOP_TYPE, t);
            return;
        }
        g_lx = saved;
    }
    Assign();
    if (g_lx.token != T_END) Syntax();
}

}  // namespace

HllCode* HLL_ParsePascalExpr(const char** cursor, bool plm) {
    const char* text = *cursor;
    g_lx = Lexer{};
    // The language must be set before the first Next, because names, number suffixes and keywords
    // depend on it.
    g_lx.plm = plm;
    g_lx.start = g_lx.read = text;
    Sync(text);
    HLL_ResetParseStacks(std::strlen(text));
    HLL_BeginCode();
    Next();
    Input();
    // The caller's cursor is written only behind this step, so an expression that raises an error
    // leaves it unmoved.
    HllCode* code = HLL_ReorderCode(HLL_CurrentCode());
    *cursor = g_lx.read;
    return code;
}
