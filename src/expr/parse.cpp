// The evaluating pass (one routine per precedence level) and the evaluation entry points.
#include <cstring>

#include "core/error.h"
#include "expr/par_host.h"
#include "expr/par_diag.h"
#include "expr/par_internal.h"

namespace {

// Evaluates an expression by recursive descent on the shared parser state: each level leaves its
// value in g.result and the token that stopped it in g.token. PAR_Evaluate and
// PAR_Evaluate_Bounded take the text at the host cursor, run the syntax check unless it is
// switched off, then PAR_Interpret unless only the syntax is wanted, and finally move the cursor
// through FinishEvaluation. While parsing runs, the result type is a type number; afterwards it is
// a type bit that is tested against the caller's mask. Quiet errors unwind the recursion by
// exception and come back as an Error result.
ParState& g = g_par;

using Level = void (*)();

void ParsePrefix();
void ParseRange();
// `sign` (a prefix operator, 0 none) applies to the end bound of a bounds range as well.
void ParseRangeRest(std::uint32_t sign = 0, const char* signpos = nullptr);

// A left-associative two-operand level over the operators in ops.
template <Level Next, std::uint32_t... Ops>
void TwoOperand(bool once) {
    Next();
    // Looping here makes the level left-associative: in 10-4-3 the first round leaves 6 in
    // g.result and the second takes 3 from it.
    for (;;) {
        std::uint32_t op = g.token;
        if (((op != Ops) && ...)) return;
        const char* oppos = g.tokstart;
        PAR_Scan();
        const char* rightpos = g.tokstart;
        Next();
        // By now g.result holds the right operand and the stack top the left one, so the pop must
        // come after Next() and before PAR_Binary.
        PAR_Pop_Left();
        std::uint32_t leftvar = g.left.s_variable;
        PAR_Binary(op, oppos, rightpos);
        if (leftvar) g.result.s_variable = 1;
        if (once) return;
    }
}

// Shifts bind tighter than multiplication and addition, unlike in C: 1 plus 1 shifted left by 3 is
// 1 + 8 = 9.
void ParseShift() { TwoOperand<ParsePrefix, TK_SHL, TK_SHR>(false); }
void ParseMul() { TwoOperand<ParseShift, TK_TIMES, TK_DIVIDE, TK_MODULO>(false); }
void ParseAdd() { TwoOperand<ParseMul, TK_PLUS, TK_MINUS>(false); }
void ParseCompare() {
    TwoOperand<ParseAdd, TK_LT, TK_LE, TK_EQ, TK_NE, TK_GE, TK_GT>(true);
}
void ParseBand() { TwoOperand<ParseCompare, TK_BAND>(false); }
void ParseBxor() { TwoOperand<ParseBand, TK_BXOR>(false); }
void ParseBor() { TwoOperand<ParseBxor, TK_BOR>(false); }
void ParseLand() { TwoOperand<ParseBor, TK_LAND>(false); }
void ParseLxor() { TwoOperand<ParseLand, TK_LXOR>(false); }
void ParseLor() { TwoOperand<ParseLxor, TK_LOR>(false); }

void ParsePrefix() {
    std::uint32_t op = g.token;
    if (op == TK_PLUS || op == TK_MINUS || op == TK_LNOT || op == TK_BNOT) {
        const char* oppos = g.tokstart;
        // Must be worked out before first_operand is cleared: the special reading holds for a sign
        // in front of the very first operand only.
        const bool signedStart = g.first_operand && (g.switches & PAR_SW_SIGNEDSTART) && (op == TK_PLUS || op == TK_MINUS);
        g.first_operand = false;
        PAR_Scan();
        // A record range's leading sign is its bounds': "-20.--15." runs from -20 to -15, as the
        // prefix minus of a whole range would, where the plain grammar refuses to negate a range.
        if (signedStart) {
            PAR_ParsePrimary();
            PAR_Unary(op, oppos);
            ParseRangeRest(op, oppos);
            return;
        }
        ParsePrefix();
        PAR_Unary(op, oppos);
        return;
    }
    ParseRange();
}

void ParseRange() {
    PAR_ParsePrimary();
    ParseRangeRest();
}

void ParseRangeRest(std::uint32_t sign, const char* signpos) {
    std::uint32_t op = g.token;
    if (op != TK_RANGELEN && op != TK_RANGEBND) return;
    const char* oppos = g.tokstart;
    // Devices with the empty descriptor (type 0) have no bit addresses to ask about.
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    bool bitclass = op == TK_RANGEBND && g.result.type == PAR_ADDRESS && d && d->type != 0 &&
                    PAR_Bitaddress_AccessMode(g.result.value.adr.access);
    std::uint8_t keep = g.bankno;
    // The changed bankno covers just the one scan that reads the start of the end bound and is put
    // back before the bound is parsed.
    if (bitclass) g.bankno = 1;
    PAR_Scan();
    g.bankno = keep;
    // The right side is a single primary, so 10++5*2 forms the range from 10 and 5 before the
    // multiplication is looked at.
    PAR_ParsePrimary();
    // A length stays a length.
    if (sign && op == TK_RANGEBND) PAR_Unary(sign, signpos);
    PAR_Pop_Left();
    std::uint32_t leftvar = g.left.s_variable;
    PAR_RangeConstruct(op, oppos);
    if (leftvar) g.result.s_variable = 1;
}

void RecordScanInfo(ExprValue& r) {
    r.scaninfo.last_symbol = g.token;
    r.scaninfo.skipped_LF = (g.token == TK_EOL && (g.switches & PAR_SW_SKIPEND)) ? 1 : 0;
    r.scaninfo.s_segment_scanned = g.segment_scanned;
    r.scaninfo.s_bankno_scanned = g.bankno_scanned;
}

bool EmptyStart(std::uint32_t t) {
    return t == TK_BLANK || t == TK_COMMA || t == TK_SEMI || t == TK_EOL || t == TK_DIVIDE;
}

void InterpretBody(const char* input, std::uint32_t switches) {
    // The switches must be stored before PAR_Init, which derives bankno from them, and the first
    // scan must follow PAR_Init, because that clears the token.
    g.input_start = input;
    g.pos = input;
    g.switches = switches;
    PAR_Init();
    PAR_Scan();
    ExprValue& r = g.result;
    if (g.token == TK_END || EmptyStart(g.token)) {
        if (g.token == TK_END && PAR_HostExecuteMode() == 0) CBF_Unwind();
        r.type = PAR_BIT_EMPTY;
        r.s_variable = 0;
        r.value.adr.type = 0;
        r.value.adr.access = 0;
        r.value.adr.address = 0;
        // A leading slash is not consumed: reading resumes at it, while the other empty starts
        // resume at the scan position.
        r.p_ib = g.token == TK_DIVIDE ? g.tokstart : g.pos;
        RecordScanInfo(r);
        return;
    }
    g.first_operand = true;
    PAR_ParseLevel1();
    PAR_CheckEnd();
    r.p_ib = (switches & PAR_SW_SKIPEND) ? g.pos : g.tokstart;
    // Until here r.type is a type number, and numbers above PAR_BITMASK are refused as a final
    // result; the step below turns it into a type bit.
    if (r.type > PAR_BITMASK) PAR_Error(277, input);
    // An access class alone keeps its class in the address words of the Empty result.
    r.type = PAR_TypeBit(r.type);
    RecordScanInfo(r);
}

// Raises a "##STDPAR_" failure at the argument's start, or makes it the quiet Error result.
std::uint32_t Fail(std::uint32_t code, const char* key, std::uint32_t switches, const char* start) {
    if (switches & PAR_SW_QUIET) {
        ExprValue& r = g.result;
        r.type = r.f_types = PAR_BIT_ERROR;
        r.length = 4;
        r.value.error.no = code;
        r.value.error.p_position = start;
        r.p_ib = start;
        PAR_CopyText(r.value.error.search_item, sizeof r.value.error.search_item, key);
        return PAR_BIT_ERROR;
    }
    PAR_HostRaise(key, start);
}

// Steps 1 and 2 of an evaluation; returns 0 to go on, else the type to return at once.
std::uint32_t CheckAndInterpret(std::uint32_t mask, std::uint32_t switches, const char* start,
                                bool* done) {
    ExprValue& r = g.result;
    *done = false;
    if (!(switches & PAR_SW_NOSYNTAX)) {
        // Afterwards f_types is read as a set of possible types, so the tests below reject an
        // expression when none of them fits the mask; the exact test on the one real type follows
        // after the evaluation.
        PAR_Syntaxcheck(start, switches);
        if (r.f_types == PAR_BIT_ERROR) {
            PAR_HostSetCursor(r.p_ib);
            *done = true;
            return PAR_BIT_ERROR;
        }
        if ((r.f_types & PAR_BIT_EMPTY) && !(mask & PAR_BIT_EMPTY)) {
            *done = true;
            return Fail(100, "##STDPAR_100", switches, start);
        }
        if (!(r.f_types & mask)) {
            *done = true;
            return Fail(101, "##STDPAR_101", switches, start);
        }
    }
    if (!(switches & PAR_SW_SYNTAXONLY)) {
        PAR_Interpret(start, switches);
        std::uint32_t t = r.type;
        if (t == PAR_BIT_ERROR) {
            if (switches & PAR_SW_QUIET) {
                *done = true;
                return PAR_BIT_ERROR;
            }
            if (switches & PAR_SW_QUIETSYMBOL) {
                *done = true;
                return PAR_BIT_ERROR;
            }
            PAR_HostRaise(g.errkey[0] ? g.errkey : r.value.error.search_item, r.value.error.p_position);
        }
        if (t == PAR_BIT_EMPTY && !(mask & PAR_BIT_EMPTY)) {
            *done = true;
            return Fail(100, "##STDPAR_100", switches, start);
        }
        // A valid result has exactly one bit set; t & (t - 1) clears the lowest, so 0x18 gives
        // 0x10 and fails with 102.
        if (t == 0 || (t & (t - 1)) != 0) {
            *done = true;
            return Fail(102, "##STDPAR_102", switches, start);
        }
        if (!(t & mask)) {
            *done = true;
            return Fail(101, "##STDPAR_101", switches, start);
        }
    }
    return 0;
}

std::uint32_t FinishEvaluation(std::uint32_t switches) {
    ExprValue& r = g.result;
    PAR_HostSetCursor(r.p_ib);
    if ((switches & PAR_SW_SKIPEND) && r.scaninfo.last_symbol == TK_EOL)
        PAR_HostAddConsumedLineEnds(r.scaninfo.skipped_LF);
    return (switches & PAR_SW_SYNTAXONLY) ? r.f_types : r.type;
}

}  // namespace

void PAR_ParseLevel1() { ParseLor(); }

// On entry g.token starts the operand, and on return it is the token after it, which the levels
// then test for their operators. Literals need no work here beyond the next scan.
void PAR_ParsePrimary() {
    ExprValue& r = g.result;
    switch (g.token) {
        case TK_BINARY: case TK_HEXNUM: case TK_DECIMAL: case TK_FLOAT: case TK_TIME:
        case TK_CHAR: case TK_STRING: case TK_MASK: case TK_HEXMASK:
            g.first_operand = false;
            PAR_Scan();
            return;
        case TK_FUNC:
            g.first_operand = false;
            PAR_FunctionCallPrimary();
            PAR_Scan();
            return;
        case TK_LPAREN: case TK_LBRACE: {
            bool paren = g.token == TK_LPAREN;
            g.first_operand = false;
            PAR_Scan();
            PAR_ParseLevel1();
            if (g.token != (paren ? TK_RPAREN : TK_RBRACE)) PAR_Error(paren ? 246 : 252, g.tokstart);
            if (!paren) r.s_variable = 0;  // braces: the value no longer counts as a variable
            PAR_Scan();
            return;
        }
        case TK_PROG: case TK_LINE: case TK_LINEPATH: case TK_SYMBOL: case TK_PATHPART:
        case TK_PROGPATH:
            g.first_operand = false;
            PAR_SymbolPathPrimary();
            PAR_Scan();
            return;
        case TK_QUESTION:
            PAR_Error(220, g.tokstart);
        case TK_CLASSNAME: case TK_SEGNUM: case TK_BANKNUM:
            // No PAR_Scan follows, unlike in the other operand cases, so PAR_AccessClassPrimary
            // itself must leave g.token on the token after the operand.
            PAR_AccessClassPrimary();
            return;
        default:
            PAR_Error(253, g.tokstart);
    }
}

// Only ParQuietError is caught here, with the Error value already in g.result; the scan
// information is added so that this way out fills it too.
void PAR_Interpret(const char* input, std::uint32_t switches) {
    try {
        InterpretBody(input, switches);
    } catch (const ParQuietError&) {
        RecordScanInfo(g.result);
    }
    PAR_DiagIfOn(PAR_DIAG_INTERPRET, input, switches);
}

std::uint32_t PAR_Evaluate(std::uint32_t mask, std::uint32_t switches) {
    const char* start = PAR_HostCursor();
    // Cleared so that an error raised below is not reported with the key of an earlier evaluation.
    g.errkey[0] = 0;
    bool done;
    std::uint32_t t = CheckAndInterpret(mask, switches, start, &done);
    if (done) return t;
    return FinishEvaluation(switches);
}

// Accepts values from lower to upper, both included, and returns 0 for them. With report set, 1
// means below and 2 above, and FinishEvaluation, which moves the cursor, is then skipped.
int PAR_Evaluate_Bounded(std::uint32_t lower, std::uint32_t upper, std::uint32_t mask, int report,
                         std::uint32_t switches) {
    const char* start = PAR_HostCursor();
    std::uint32_t sw = switches & ~PAR_SW_QUIET;  // bound failures always raise
    bool done;
    g.errkey[0] = 0;
    std::uint32_t t = CheckAndInterpret(mask, sw, start, &done);
    if (done) return 0;
    ExprValue& r = g.result;
    if (t == 0) t = r.type;
    if (r.type == PAR_BIT_BINARY || r.type == PAR_BIT_HEX || r.type == PAR_BIT_INTEGER ||
        r.type == PAR_BIT_ASCII) {
        // The comparison is unsigned on the low 32 bits, so -1 counts as 0xFFFFFFFF and lies above
        // an upper bound of 100.
        std::uint32_t v = static_cast<std::uint32_t>(r.value.u);
        if (v < lower) {
            if (report) return 1;
            PAR_HostRaise("##STDPAR_103", start);
        }
        if (v > upper) {
            if (report) return 2;
            PAR_HostRaise("##STDPAR_104", start);
        }
    } else if (r.type != PAR_BIT_EMPTY) {
        PAR_HostRaise("##STDPAR_105", start);
    }
    FinishEvaluation(sw);
    return 0;
}

void PAR_Reset() {
    const FunctionEntry* general = g.general_table;
    std::memset(static_cast<void*>(&g.result), 0, sizeof g.result);
    std::memset(static_cast<void*>(&g.left), 0, sizeof g.left);
    g.stack_count = 0;
    g.radix_mode = 16;
    // Zeroed before PAR_Init runs, so bankno comes out as 0.
    g.switches = 0;
    g.msgparam[0] = g.routine_key[0] = g.errkey[0] = 0;
    g.device_table = nullptr;
    g.device_override = false;
    g.general_table = general;
    g.input_start = g.pos = g.tokstart = "";
    PAR_SetDiagOption(0);
    PAR_Init();
}

void PAR_SetRadixMode(std::uint8_t mode) { g.radix_mode = mode; }
std::uint8_t PAR_RadixMode() { return g.radix_mode; }
