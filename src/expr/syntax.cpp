// The syntax-check pass: the same grammar over the same tokens, computing for every operand the
// set of result-type bits it could have. Nothing is converted, looked up or called.
#include <initializer_list>

#include "core/error.h"
#include "expr/par_host.h"
#include "expr/par_diag.h"
#include "expr/par_internal.h"

namespace {

ParState& g = g_par;

constexpr std::uint32_t B = PAR_BIT_BOOLEAN, N = PAR_BITS_INTCLASS, F = PAR_BIT_FLOAT,
                        S = PAR_BIT_STRING, R = PAR_BIT_RANGE, A = PAR_BIT_ADDRESS,
                        AR = PAR_BIT_ADDRRANGE, T = PAR_BIT_TIME, TR = PAR_BIT_TIMERANGE,
                        M = PAR_BIT_BITMASK;
constexpr std::uint32_t BIN = PAR_BIT_BINARY, HEX = PAR_BIT_HEX, INT = PAR_BIT_INTEGER,
                        ASC = PAR_BIT_ASCII;

std::uint32_t Prefix();
std::uint32_t Primary();

// A character that a shift can take out of the character range becomes an Integer.
std::uint32_t CharacterToInteger(std::uint32_t set) { return (set & ASC) ? (set & ~ASC) | INT : set; }

// Integer rule for the bit operators.
std::uint32_t IntegerRule(std::uint32_t l, std::uint32_t r) {
    std::uint32_t out = 0;
    // A Binary left takes on the type of the right, and an Ascii right gives Binary: BIN with
    // HEX|ASC gives HEX|BIN.
    if (l & BIN) out |= (r & (BIN | HEX | INT)) | ((r & ASC) ? BIN : 0);
    if (l & HEX) out |= (r & INT) ? INT : HEX;
    if (l & INT) out |= INT;
    // An Ascii left takes the right set as it is, so Ascii with Ascii stays Ascii here, while
    // IntPair turns that pair into Integer.
    if (l & ASC) out |= r & N;
    return out;
}

// Result of integer-class left with integer-class right under + - * / % (Ascii pairs: Integer,
// as their value can leave the character range).
std::uint32_t IntPair(std::uint32_t lbit, std::uint32_t r) {
    std::uint32_t out = 0;
    // The higher rank wins: a HEX left with BIN|INT on the right gives HEX|INT. Ascii is handled
    // by the branches before rank is asked, so the -1 is never compared.
    auto rank = [](std::uint32_t bit) { return bit == BIN ? 0 : bit == HEX ? 1 : bit == INT ? 2 : -1; };
    for (std::uint32_t rb : {BIN, HEX, INT, ASC}) {
        if (!(r & rb)) continue;
        if (lbit == ASC && rb == ASC) out |= INT;
        else if (lbit == ASC) out |= rb;
        else if (rb == ASC) out |= lbit;
        else out |= rank(lbit) >= rank(rb) ? lbit : rb;
    }
    return out;
}

// Builds the union over the left bits, each paired with the right set. The blocks share res, and
// the string checks raise an error only while res is still empty, so moving a block changes which
// inputs are rejected and with which number.
std::uint32_t Additive(std::uint32_t op, std::uint32_t l, std::uint32_t r, const char* pos) {
    bool minus = op == TK_MINUS;
    std::uint32_t res = 0;
    for (std::uint32_t lb : {BIN, HEX, INT}) {
        if (!(l & lb)) continue;
        res |= IntPair(lb, r);
        if (r & F) res |= F;
        if (r & A) res |= A;
    }
    if (l & F) {
        if (r & (N | F)) res |= F;
        if (r & A) res |= A;
    }
    if (l & ASC) {
        res |= IntPair(ASC, r);
        if (r & F) res |= F;
        if (r & A) res |= A;
        // A character plus a string is a string. Under minus the pair is an error only if nothing
        // else fitted: ASC minus ASC|S already has INT from IntPair, so the string possibility
        // just drops out.
        if (r & S) {
            if (!minus) res |= S;
            else if (!res) PAR_Error(227, pos);
        }
    }
    if (l & A) {
        if (r & (N | F)) res |= A;
        // The difference of two addresses is a Hex number, their sum an address. A left A minus a
        // right A|INT therefore gives A|HEX.
        if (r & A) res |= minus ? HEX : A;
    }
    if (l & S) {
        if (r & (ASC | S)) {
            if (!minus) res |= S;
            else if (!res) PAR_Error(230, pos);
        } else if (!res) {
            PAR_Error(231, pos);
        }
    }
    if ((l & T) && (r & T)) res |= T;
    // Nothing combined. The message depends on the left set: no time bit gives 229, time alone
    // 370, time among other types 371.
    if (!res) PAR_Error(!(l & T) ? 229 : l == T ? 370 : 371, pos);
    return res;
}

std::uint32_t Multiplicative(std::uint32_t op, std::uint32_t l, std::uint32_t r) {
    std::uint32_t res = 0;
    for (std::uint32_t lb : {BIN, HEX, INT, ASC})
        if (l & lb) res |= IntPair(lb, r);
    // A float on either side makes the result Float, except under modulo, where it is Integer.
    if (((l & F) && (r & (N | F))) || ((l & N) && (r & F))) res |= op == TK_MODULO ? INT : F;
    if (((l & (N | F | A)) && (r & A)) || ((l & A) && (r & (N | F)))) res |= A;
    return res;
}

// Picks the message when both operands of a logical operator are acceptable alone but share no
// kind. It needs a left set that has already passed Binary's kLeft check, because the last column
// of each table stands for whatever remains.
std::uint32_t LogicalCombinationError(std::uint32_t op, std::uint32_t l) {
    int k = op == TK_LOR ? 0 : op == TK_LXOR ? 1 : 2;
    static const std::uint32_t kMayB[3][3] = {{323, 324, 201}, {330, 331, 204}, {334, 335, 207}};
    static const std::uint32_t kNotB[3][3] = {{326, 325, 202}, {333, 332, 205}, {337, 336, 208}};
    // The columns differ between the tables. With Boolean possible they mean integer or range as
    // well, address as well, Boolean alone; without it they mean address only, both, integer or
    // range only. A left B|N under TK_LXOR gives 330, a left N|A gives 332.
    if (l & B) return (l & (N | R)) ? kMayB[k][0] : (l & (A | AR)) ? kMayB[k][1] : kMayB[k][2];
    return !(l & (N | R)) ? kNotB[k][0] : (l & (A | AR)) ? kNotB[k][1] : kNotB[k][2];
}

// Returns if some left type can be compared with some right type, else raises an error. The left
// set is tested in a fixed order (numbers and ranges, strings, addresses, then times and masks),
// so each block may assume that the earlier kinds are absent. Code 225 is reported at the
// operator, the others at the right operand.
void Compare(std::uint32_t l, std::uint32_t r, const char* oppos, const char* rpos) {
    const std::uint32_t TT = T | TR, AA = A | AR;
    auto fail = [&](std::uint32_t code) { PAR_Error(code, code == 225 ? oppos : rpos); };
    if (l & (N | F | R)) {
        if (r & (N | F | R | M)) return;
        // The code tells which other kinds the left could have been: c1 for neither address nor
        // time, c2 for time, c3 for address, c2 + 1 for both. A left N|S|A against a Boolean gives
        // 287; with a time bit added it gives 357.
        std::uint32_t c1 = 389, c2 = 354, c3 = 309;
        if (l & S) {
            c1 = 308, c2 = 356, c3 = 287;
            if (r & S) return;
        }
        if (l & AA) {
            if (r & AA) return;
            if (!(l & TT)) fail(c3);
            if (r & TT) return;
            fail(c2 + 1);
        }
        if (!(l & TT)) fail(c1);
        if (r & TT) return;
        fail(c2);
    }
    if (l & S) {
        if ((r & S) || ((l & M) && (r & N)) || ((l & TT) && (r & TT)) || ((l & AA) && (r & AA))) return;
        std::uint32_t code = (l & AA) ? ((l & TT) ? 353 : 310) : ((l & TT) ? 352 : 218);
        // A possible mask on the left moves the code chosen above to its counterpart: 218 becomes
        // 394, 310 becomes 396, 353 becomes 397 and 352 becomes 395.
        if (l & M) code = code == 310 ? 396 : code == 353 ? 397 : code == 218 ? 394 : 395;
        fail(code);
    }
    if (l & AA) {
        if ((r & AA) || ((l & M) && (r & N)) || ((l & TT) && (r & TT))) return;
        std::uint32_t code = (l & TT) ? 351 : 307;
        if (l & M) code = code == 307 ? 392 : 393;
        fail(code);
    }
    // Only time, mask or something not comparable is left. A Boolean left fails with 225; a mask
    // alone needs an integer-class right, so mask against mask fails with 390.
    if (!(l & TT)) {
        if (!(l & M)) fail(225);
        if (r & N) return;
        fail(390);
    }
    if ((r & TT) || ((l & M) && (r & N))) return;
    fail((l & M) ? 391 : 216);
}

// First checks that each side has at least one type the operator accepts, then combines the sets.
// Unaccepted types are dropped silently as long as an accepted one remains. The position of the
// right operand is needed by Compare alone.
std::uint32_t Binary(std::uint32_t op, std::uint32_t l, std::uint32_t r, const char* oppos,
                     const char* rpos) {
    switch (op) {
        case TK_LOR: case TK_LXOR: case TK_LAND: {
            const std::uint32_t acc = B | N | R | A | AR;
            int k = op == TK_LOR ? 0 : op == TK_LXOR ? 1 : 2;
            static const std::uint32_t kLeft[3] = {203, 206, 209}, kRight[3] = {284, 285, 286};
            if (!(l & acc)) PAR_Error(kLeft[k], oppos);
            if (!(r & acc)) PAR_Error(kRight[k], oppos);
            std::uint32_t res = 0;
            if ((l & B) && (r & B)) res |= B;
            // Integers count as ranges and addresses as address ranges in logical operators. B|INT
            // with INT gives only R, since the right side cannot be Boolean.
            if ((l & (N | R)) && (r & (N | R))) res |= R;
            if ((l & (A | AR)) && (r & (A | AR))) res |= AR;
            if (!res) PAR_Error(LogicalCombinationError(op, l), oppos);
            return res;
        }
        case TK_BAND: case TK_BOR: {
            bool band = op == TK_BAND;
            if (!(l & (N | M))) PAR_Error(band ? 215 : 211, oppos);
            if (!(r & (N | M))) PAR_Error(band ? 214 : 210, oppos);
            std::uint32_t res = IntegerRule(l & N, r & N);
            // A possible mask on either side adds a mask to the integer results: BIN with HEX|M
            // gives HEX|M.
            if ((l & M) || (r & M)) res |= M;
            return res;
        }
        case TK_BXOR:
            if (!(l & N)) PAR_Error(213, oppos);
            if (!(r & N)) PAR_Error(212, oppos);
            return IntegerRule(l & N, r & N);
        case TK_LT: case TK_LE: case TK_EQ: case TK_NE: case TK_GE: case TK_GT:
            Compare(l, r, oppos, rpos);
            return B;
        case TK_PLUS: case TK_MINUS: {
            const std::uint32_t acc = N | F | S | A | T;
            if (!(l & acc)) PAR_Error(232, oppos);
            if (!(r & acc)) PAR_Error(228, oppos);
            return Additive(op, l & acc, r & acc, oppos);
        }
        case TK_TIMES: case TK_DIVIDE: case TK_MODULO: {
            const std::uint32_t acc = N | F | A;
            if (!(l & acc)) PAR_Error(235, oppos);
            if (!(r & acc)) PAR_Error(234, oppos);
            return Multiplicative(op, l & acc, r & acc);
        }
        // Level passes on only its own operators, so only TK_SHL and TK_SHR arrive here. The right
        // operand must be numeric but does not shape the result: ASC|HEX shifted gives INT|HEX.
        default: {  // shifts
            const std::uint32_t lacc = N | F | S | R;
            if (!(l & lacc)) PAR_Error(237, oppos);
            if (!(r & (N | F))) PAR_Error(236, oppos);
            return CharacterToInteger(l & lacc);
        }
    }
}

// One precedence level: Next parses the tighter level and Ops are the operators taken here. The
// loop folds from the left, so a - b - c is (a - b) - c. With once set, a second operator stays in
// g.token for the caller; inside parentheses, a second comparison thus ends in error 246.
template <std::uint32_t (*Next)(), std::uint32_t... Ops>
std::uint32_t Level(bool once) {
    std::uint32_t l = Next();
    for (;;) {
        std::uint32_t op = g.token;
        if (((op != Ops) && ...)) return l;
        // Both positions must be saved around the scan, since scanning moves g.tokstart to the
        // next token.
        const char* oppos = g.tokstart;
        PAR_Scan_Syntaxcheck();
        const char* rpos = g.tokstart;
        std::uint32_t r = Next();
        l = Binary(op, l, r, oppos, rpos);
        if (once) return l;
    }
}

// The chain runs from tightest to loosest, and each level names the one above it as Next. Shifts
// bind tighter than multiplication, so 2 * 3 shifted by 1 shifts the 3 first. Comparisons bind
// tighter than the bit operators: in a & b == c the right side of & is Boolean, which gives 214.
std::uint32_t Shift() { return Level<Prefix, TK_SHL, TK_SHR>(false); }
std::uint32_t Mul() { return Level<Shift, TK_TIMES, TK_DIVIDE, TK_MODULO>(false); }
std::uint32_t Add() { return Level<Mul, TK_PLUS, TK_MINUS>(false); }
std::uint32_t Cmp() { return Level<Add, TK_LT, TK_LE, TK_EQ, TK_NE, TK_GE, TK_GT>(true); }
std::uint32_t Band() { return Level<Cmp, TK_BAND>(false); }
std::uint32_t Bxor() { return Level<Band, TK_BXOR>(false); }
std::uint32_t Bor() { return Level<Bxor, TK_BOR>(false); }
std::uint32_t Land() { return Level<Bor, TK_LAND>(false); }
std::uint32_t Lxor() { return Level<Land, TK_LXOR>(false); }
std::uint32_t Lor() { return Level<Lxor, TK_LOR>(false); }

// Both ends are Primary operands, so a range binds tighter than a prefix and does not chain. A
// minus before a numeric range applies to the whole range and fails with 291; a signed right end
// needs parentheses, since Primary rejects the sign with 253.
std::uint32_t RangeLevel() {
    std::uint32_t l = Primary();
    std::uint32_t op = g.token;
    if (op != TK_RANGELEN && op != TK_RANGEBND) return l;
    const char* oppos = g.tokstart;
    PAR_Scan_Syntaxcheck();
    std::uint32_t r = Primary();
    const std::uint32_t acc = N | F | A | T;
    if (!(l & acc)) PAR_Error(244, oppos);
    if (!(r & acc)) PAR_Error(248, oppos);
    std::uint32_t res = 0;
    if ((l & (N | F)) && (r & (N | F))) res |= R;
    if ((l & T) && (r & T)) res |= TR;
    // An address can be followed by a number in both forms, but by a second address only as a
    // bound. Address and address under TK_RANGELEN gives 247.
    if ((l & A) && (op == TK_RANGELEN ? (r & (N | F)) : (r & (N | F | A)))) res |= AR;
    if (!res) PAR_Error(247, oppos);
    return res;
}

std::uint32_t Prefix() {
    std::uint32_t op = g.token;
    if (op != TK_PLUS && op != TK_MINUS && op != TK_LNOT && op != TK_BNOT) return RangeLevel();
    const char* oppos = g.tokstart;
    g.first_operand = false;
    PAR_Scan_Syntaxcheck();
    // The recursion lets prefixes stack and applies the innermost first.
    std::uint32_t s = Prefix();
    switch (op) {
        case TK_PLUS: case TK_MINUS:
            if (!(s & (N | F | T))) PAR_Error(op == TK_PLUS ? 290 : 291, oppos);
            return s & (N | F | T);
        case TK_LNOT: {
            if (!(s & (B | N | R | A | AR))) PAR_Error(288, oppos);
            // Logical not keeps Boolean and range sets and lifts integers to ranges and addresses
            // to address ranges, as the logical operators do: B|INT gives B|R.
            std::uint32_t res = s & (B | R | AR);
            if (s & N) res |= R;
            if (s & A) res |= AR;
            return res;
        }
        default:
            if (!(s & N)) PAR_Error(289, oppos);
            return s & N;
    }
}

std::uint32_t Primary() {
    switch (g.token) {
        case TK_BINARY: case TK_HEXNUM: case TK_DECIMAL: case TK_FLOAT: case TK_TIME:
        case TK_CHAR: case TK_STRING: case TK_MASK: case TK_HEXMASK: {
            // The type must be read before the scan, because the next literal is delivered in the
            // same g.result.
            std::uint32_t set = PAR_TypeBit(g.result.type);
            g.first_operand = false;
            PAR_Scan_Syntaxcheck();
            return set;
        }
        case TK_FUNC: {
            g.first_operand = false;
            std::uint32_t set = PAR_Syntax_FunctionCall();
            PAR_Scan_Syntaxcheck();
            return set;
        }
        case TK_LPAREN: case TK_LBRACE: {
            // The opening kind is noted before the scan replaces the token. A bracket must be
            // closed by its own kind: a missing ) gives 246, a missing } gives 252.
            bool paren = g.token == TK_LPAREN;
            g.first_operand = false;
            PAR_Scan_Syntaxcheck();
            std::uint32_t set = Lor();
            if (g.token != (paren ? TK_RPAREN : TK_RBRACE)) PAR_Error(paren ? 246 : 252, g.tokstart);
            PAR_Scan_Syntaxcheck();
            return set;
        }
        case TK_PROG: case TK_LINE: case TK_LINEPATH: case TK_SYMBOL: case TK_PATHPART:
        case TK_PROGPATH: {
            g.first_operand = false;
            std::uint32_t set = PAR_Syntax_SymbolPath();
            PAR_Scan_Syntaxcheck();
            return set;
        }
        case TK_QUESTION:
            PAR_Error(220, g.tokstart);
        case TK_CLASSNAME: case TK_SEGNUM: case TK_BANKNUM:
            return PAR_Syntax_AccessClass();
        default:
            PAR_Error(253, g.tokstart);
    }
}

void SyntaxBody(const char* input, std::uint32_t switches) {
    g.input_start = input;
    g.pos = input;
    g.switches = switches;
    PAR_Init();
    ExprValue& r = g.result;
    PAR_Scan_Syntaxcheck();
    std::uint32_t t = g.token;
    // These tokens in first place mean that there is no expression, which is a result of its own
    // and not an error. For a leading divide, p_ib points at that token; for the others it is the
    // scanner's position.
    if (t == TK_END || t == TK_BLANK || t == TK_COMMA || t == TK_SEMI || t == TK_EOL ||
        t == TK_DIVIDE) {
        if (t == TK_END && PAR_HostExecuteMode() == 0) CBF_Unwind();
        r.f_types = PAR_BIT_EMPTY;
        r.p_ib = t == TK_DIVIDE ? g.tokstart : g.pos;
    } else {
        // Set only once the first token is in; Prefix clears it when it takes an operator, and
        // Primary before it handles a literal, call, bracket or path.
        g.first_operand = true;
        std::uint32_t set = Lor();
        PAR_CheckEnd();
        r.f_types = set;
        // With PAR_SW_SKIPEND the caller resumes after the terminator, otherwise at its start.
        // skipped_LF below is 1 only when that terminator was a line end and was skipped.
        r.p_ib = (switches & PAR_SW_SKIPEND) ? g.pos : g.tokstart;
    }
    r.scaninfo.last_symbol = g.token;
    r.scaninfo.skipped_LF = (g.token == TK_EOL && (switches & PAR_SW_SKIPEND)) ? 1 : 0;
    r.scaninfo.s_segment_scanned = g.segment_scanned;
    r.scaninfo.s_bankno_scanned = g.bankno_scanned;
}

}  // namespace

// Parses from the loosest level and stops at the first token that no level takes. Unlike
// SyntaxBody it makes no end check, so its caller has to look at g.token.
std::uint32_t PAR_Syntax_Level1() { return Lor(); }
std::uint32_t PAR_Syntax_PrimaryForClass() { return Primary(); }

void PAR_Syntaxcheck(const char* input, std::uint32_t switches) {
    try {
        SyntaxBody(input, switches);
    } catch (const ParQuietError&) {
        // The exception leaves SyntaxBody early, past its writes to p_ib and scaninfo. Other
        // exception types go on to the caller, and the diagnostic call below is then not reached.
        g.result.f_types = PAR_BIT_ERROR;
    }
    PAR_DiagIfOn(PAR_DIAG_SYNTAX, input, switches);
}
