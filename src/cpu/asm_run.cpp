// The assembler's parse loop: one instruction per line, operands classified into kind bits as
// they are read, the candidate row advanced after each operand, the code generated from the
// winning row's template and encoder operations.
#include <cctype>
#include <cstdint>
#include <map>

#include "core/cmd.h"
#include "core/error.h"
#include "expr/expr.h"
#include "cpu/asm.h"
#include "cpu/asm_expr.h"
#include "cpu/cpucode.h"

namespace {

// Turns assembler text into machine code, line by line, against one shared context.
// ASS_AssembleText makes a Line for each source line; its run() reads an optional label, the
// mnemonic and the operands, operand() reduces an operand to kind bits, choose() moves on to the
// first opcode row that accepts the bits so far, and generate() copies that row's template for
// encode() to fill. The context carries the read position, code, ranges and hooks from line to
// line, so input and start address must be set before a run. ASS_AssembleSource repeats the run
// until its labels settle.
struct AsmModule {
    AsmContext ctx;
    int pass = 0;  // 0: first (undefined labels are placeholders), >0: labels must be known
};
// The single state behind the functions below. ASS_Context hands out a reference into it, so hooks
// and results stay in place until they are replaced or reset.
AsmModule g_asm;

// Raised through raise() and not through semantic(), so a syntax error is reported even when no
// code is wanted.
const char* const kSyntax = "##ASS_Syntax_Error";

// One operand as read. kind is a set of bits, as the same text can suit several row kinds;
// choose() tests it against the rows, and encode() later takes value, reg and reg2. pos points at
// the operand's first character for error reports.
struct Operand {
    std::uint32_t kind = ASK_NONE;
    std::int64_t value = 0;
    std::uint8_t reg = 0;
    std::uint8_t reg2 = 0;
    const char* pos = nullptr;
    bool memory = false;  // the register is an address register
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == 0 || c == '\n' || c == '\r'; }
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Register number of a register code as it goes into a nibble.
std::uint8_t Nibble(std::uint8_t code) {
    // SP is ER7 in the instruction but has its own code. Without this line the mask below would
    // turn 0x48 into 0, which is ER0.
    if (code == 0x48) return 7;
    if (code >= 0x40) return code & 7;
    return code & 0xF;
}
// The upper digit of a register code gives its width: 0x1x byte, 0x2x word, 0x4x long. Within the
// byte and word groups, bit 3 marks the L or E half.
bool IsByteReg(std::uint8_t c) { return c >= 0x10 && c <= 0x1F; }
bool IsWordReg(std::uint8_t c) { return c >= 0x20 && c <= 0x2F; }
bool IsLongReg(std::uint8_t c) { return c >= 0x40 && c <= 0x48; }

class Line {
public:
    Line(AsmContext& c, std::uint32_t address) : ctx(c), pc(address) {}

    // Parses and generates one line starting at ctx.input; leaves ctx.input at the line end.
    void run();

    std::vector<std::uint8_t> code;  // the line's code

private:
    AsmContext& ctx;
    std::uint32_t pc;
    const char* p = nullptr;
    int keyword = -1;
    const char* mnemonicPos = nullptr;
    // run() accepts two operands at most. The spare slots let it note a position after the last
    // operand, and a row has four kind slots to compare with.
    Operand ops[4];
    int count = 0;
    // Index into the keyword's candidate list, not into the opcode rows. It only moves forward
    // while a line is read.
    std::size_t cand = 0;
    bool dead = false;  // a suppressed error ended the checking of this line

    // The check-help mode never produces code. Otherwise a null code_wanted pointer counts as
    // wanted.
    bool codeWanted() const {
        if (ctx.run_mode == ASM_RUN_CHECK_HELP) return false;
        return !ctx.code_wanted || *ctx.code_wanted;
    }
    [[noreturn]] void raise(const char* key, const char* at) { ASS_RaiseAt(key, at); }
    // An error other than a syntax error: raised when code is wanted, else this line is only
    // checked for syntax from here on.
    void semantic(const char* key, const char* at) {
        // When no code is wanted this returns normally, so the callers must be able to carry on or
        // return. The dead flag then keeps choose() and generate() from working with a row that
        // may not fit.
        if (codeWanted()) raise(key, at);
        dead = true;
    }
    void assist(int event) {
        // The hook gets no position argument; it finds the current one in ctx.token.
        ctx.token = p;
        if (ctx.assist) ctx.assist(event, keyword, int(cand));
    }
    void skipBlanks() {
        while (IsBlank(*p)) ++p;
    }
    bool atEnd() const { return IsLineEnd(*p) || *p == ';'; }

    const AsmKeyword* name(const char*& end) {
        end = p;
        while (IsNameChar(*end)) ++end;
        return ASS_FindKeyword(p, std::size_t(end - p));
    }
    // Reads the expression at p and moves p past it. signed_start: the text may begin with a
    // sign (the offset of "*"); class_allowed: an address written with an access class is
    // taken (absolute addresses, branch targets).
    std::int64_t value(const Operand& op, bool class_allowed, bool signed_start = false);
    const char* valueEnd(const char* s) const;
    int suffix();  // 0 none, 8, 16, 24
    void operand(Operand& op);
    void classifyRegister(Operand& op, const AsmKeyword* k);
    void choose(int n);
    void generate();
    void encode(const AsmOpcode& row, std::vector<std::uint8_t>& b);
    void store(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
        // Writes the high byte first: 0x1234 in two bytes gives 12 34. Higher bits of v are
        // dropped, so range checks must come before the call.
        for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (bytes - 1 - i)));
    }
};

// Where the evaluator's text ends: at a size suffix (the first ":" that does not follow an
// access-class name, outside quotes and before any "("), else at the end of the line.
const char* Line::valueEnd(const char* s) const {
    const char* lineEnd = s;
    while (!IsLineEnd(*lineEnd)) ++lineEnd;
    char quote = 0;
    for (const char* q = s; q < lineEnd; ++q) {
        const char c = *q;
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(' || c == ',' || c == ';' || IsBlank(c)) {
            break;
        } else if (c == ':') {
            // In "10:8" the text before the colon names no access class, so the expression ends
            // there and suffix() can read ":8". If the text does name a class, the colon belongs
            // to the address and the search goes on.
            const std::string head(s, q);
            if (head.empty() || PAR_LookupAccessClass(head.c_str()) < 0) return q;
        }
    }
    // The breaks above also lead here. They end only the search for a suffix; the evaluator gets
    // the text up to the line end and reports through its end pointer where it stopped.
    return lineEnd;
}

std::int64_t Line::value(const Operand& op, bool class_allowed, bool signed_start) {
    // the parse table has no transition into an expression that begins with these
    const bool sign = *p == '+' || *p == '-';
    if ((sign && !signed_start) || *p == '(' || IsBlank(*p) || atEnd() || *p == ',')
        raise(kSyntax, p);
    AsmLabelLookup lookup = [this](const std::string& nm, std::uint32_t* v) -> int {
        // Register and mnemonic names are refused as labels, whatever the label hook might know
        // about them.
        if (ASS_FindKeyword(nm.c_str(), nm.size())) return -1;
        if (ctx.label_value && ctx.label_value(nm, v)) return 1;
        // From the second pass on, the earlier pass has entered the labels defined in the text, so
        // a name still unknown is an error.
        if (g_asm.pass > 0) return -1;
        *v = pc + 4;  // a displacement of 2 until the label is known
        return 0;
    };
    const AsmExpr e = ASS_ReadExpression(p, valueEnd(p), lookup, ctx.access_class);
    p = e.end;
    if (e.undefined) ctx.second_pass_needed = true;
    // operand values are 32-bit words of the target, signed or not
    if (e.value < -0x80000000ll || e.value > 0xFFFFFFFFll) semantic("##ASS_Const_to_larg", op.pos);
    // an immediate or a displacement is no address of a class (labels carry the run's class)
    if (e.address && !class_allowed && e.access != 0 && e.access != ctx.access_class)
        semantic("##ASS_Unkn_Adr_Art", op.pos);
    return e.value;
}

int Line::suffix() {
    if (*p != ':') return 0;
    const char* at = p;
    ++p;
    int n = 0;
    // Digits stop being added once n has reached 100, which keeps a long run of them from
    // overflowing. A colon without digits leaves n at 0 and fails the test below, with the error
    // placed at the colon.
    while (std::isdigit(static_cast<unsigned char>(*p)))
        if (n < 100) n = n * 10 + (*p++ - '0');
        else ++p;
    if (n != 8 && n != 16 && n != 24) raise(kSyntax, at);
    return n;
}

void Line::classifyRegister(Operand& op, const AsmKeyword* k) {
    const std::uint8_t c = k->register_code;
    op.reg = c;
    const bool h300 = ctx.class_mask == ASM_CLASS_300;
    if (IsByteReg(c)) {
        op.kind = ASK_REG8;
        if (c == 0x18) op.kind |= ASK_EXR;  // EXR has the code of R0L
        if (c == 0x19) op.kind |= ASK_CCR;  // CCR that of R1L
    } else if (IsWordReg(c)) {
        // The E halves have bit 3 set (E0 is 0x28) and are refused for this CPU class.
        if (h300 && (c & 8)) semantic("##ASS_Register", op.pos);
        op.kind = ASK_REG16;
    } else if (c == 0x38) {
        op.kind = ASK_PC;
    } else if (IsLongReg(c)) {
        op.kind = ASK_REG32;
    } else {
        op.kind = ASK_REG32 | ASK_MACH | ASK_MACL;
    }
}

void Line::operand(Operand& op) {
    op.pos = p;
    const char* end;
    if (*p == '#') {
        ++p;
        const std::int64_t v = value(op, false);
        const int sz = suffix();
        op.value = v;
        // A written size fixes the kind. Without one, the value decides: each mask for a smaller
        // range contains the bits of the masks for the larger ranges, down to 0x1800. A 1 gets
        // 0x1FC0 and so can match bit-number and count rows as well as wider immediates, while
        // 0x1234 gets only 0x1800.
        if (sz == 8) op.kind = ASK_IMM8;
        else if (sz == 16) op.kind = ASK_IMM16;
        else if (sz == 24) op.kind = ASK_IMM32;
        else if (v >= 0 && v <= 1) op.kind = 0x1FC0;
        else if (v >= 2 && v <= 3) op.kind = 0x1F80;
        else if (v >= 4 && v <= 7) op.kind = 0x1F00;
        else if (v >= -0x100 && v <= 0xFF) op.kind = 0x1C00;
        else if (v >= -0x10000 && v <= 0xFFFF) op.kind = 0x1800;
        else op.kind = ASK_IMM32;
        if ((sz == 8 && (v < -0x100 || v > 0xFF)) || (sz == 16 && (v < -0x8000 || v > 0x7FFF)) ||
            (sz == 24 && (v < -0x800000 || v > 0x7FFFFF)))
            semantic("##ASS_Const_to_larg", op.pos);
        return;
    }
    if (*p == '(') {
        // register list (ERm-ERn)
        ++p;
        const AsmKeyword* a = name(end);
        if (!a || a->token_kind != ASM_TK_REGISTER) raise(kSyntax, p);
        p = end;
        if (*p != '-') raise(kSyntax, p);
        ++p;
        const AsmKeyword* b = name(end);
        if (!b || b->token_kind != ASM_TK_REGISTER) raise(kSyntax, p);
        p = end;
        if (*p != ')') raise(kSyntax, p);
        ++p;
        op.kind = ASK_REGLIST;
        op.reg = a->register_code;
        op.reg2 = b->register_code;
        if (!IsLongReg(op.reg) || !IsLongReg(op.reg2)) semantic("##ASS_Register", op.pos);
        return;
    }
    if (*p == '@') {
        ++p;
        if (*p == '@') {
            ++p;
            op.value = value(op, true);
            // The suffix is read for its syntax only; the range check below applies with or
            // without it.
            suffix();
            op.kind = ASK_MEMIND;
            if (op.value < 0 || op.value > 0xFF) semantic("##ASS_Const_to_larg", op.pos);
            return;
        }
        if (*p == '-') {
            ++p;
            const AsmKeyword* k = name(end);
            if (!k || k->token_kind != ASM_TK_REGISTER) raise(kSyntax, p);
            p = end;
            op.reg = k->register_code;
            op.memory = true;
            // Only R0 to R7 can hold a 16-bit address, so the E halves fall through to the error.
            // Any long register passes here; the rows that need the stack pointer itself check
            // that in encode().
            if (IsWordReg(op.reg) && !(op.reg & 8)) op.kind = ASK_PREDEC_R;
            else if (IsLongReg(op.reg)) op.kind = ASK_SP_PREDEC;
            else semantic("##ASS_Register", op.pos);
            return;
        }
        if (*p == '(') {
            ++p;
            const std::int64_t d = value(op, false);
            if (*p != ',') raise(kSyntax, p);
            ++p;
            const AsmKeyword* k = name(end);
            if (!k || k->token_kind != ASM_TK_REGISTER) raise(kSyntax, p);
            p = end;
            if (*p != ')') raise(kSyntax, p);
            ++p;
            op.reg = k->register_code;
            op.value = d;
            op.memory = true;
            const bool h300 = ctx.class_mask == ASM_CLASS_300;
            if (IsLongReg(op.reg) && !h300) {
                // The short form is taken when the displacement fits a signed 16-bit word: 0x7FFF
                // stays short, 0x8000 becomes long.
                op.kind = d >= -0x8000 && d <= 0x7FFF ? ASK_DISP16 : ASK_DISP32;
            } else if (IsWordReg(op.reg) && !(op.reg & 8) && h300) {
                op.kind = ASK_DISP16 | ASK_STAR8;
            } else {
                semantic("##ASS_Register", op.pos);
            }
            return;
        }
        // A name that is no register falls through to the absolute address below, so "@" followed
        // by a label is read by value().
        const AsmKeyword* k = name(end);
        if (k && k->token_kind == ASM_TK_REGISTER) {
            p = end;
            op.reg = k->register_code;
            op.memory = true;
            const bool inc = *p == '+';
            if (inc) ++p;
            if (IsWordReg(op.reg)) {
                if (op.reg & 8) semantic("##ASS_Register", op.pos);
                op.kind = inc ? ASK_POSTINC_R : ASK_IND_R;
            } else if (IsLongReg(op.reg)) {
                op.kind = inc ? ASK_REG32 | ASK_MACOP | ASK_SP_POSTINC | ASK_IMM16 : ASK_IND_ER;
            } else {
                op.kind = ASK_IND_REG8;
            }
            return;
        }
        const std::int64_t v = value(op, true);
        const int sz = suffix();
        const std::uint32_t a = std::uint32_t(v);
        op.value = a;
        if (sz == 8) op.kind = 0x1A000;
        else if (sz == 16) op.kind = 0x18000;
        else if (sz == 24) op.kind = ASK_ABS24;
        else op.kind = a <= 0xFF ? 0x1A000 : a <= 0xFFFF ? 0x18000 : std::uint32_t(ASK_ABS24);
        if ((sz == 8 && (v < -0x100 || v > 0xFF)) || (sz == 16 && (v < -0x8000 || v > 0x7FFF)) ||
            (sz == 24 && (v < -0x800000 || v > 0x7FFFFF)))
            semantic("##ASS_Const_to_larg", op.pos);
        else if (ctx.class_mask != ASM_CLASS_S && a > 0xFFFFFF)
            semantic("##ASS_Const_to_larg", op.pos);
        return;
    }
    if (*p == '*') {
        ++p;
        std::int64_t off = 0;
        // the offset is read with its sign, so that *-2+1 is one before the instruction
        if (*p == '+' || *p == '-') off = value(op, false, true);
        const int sz = suffix();
        op.value = std::int64_t(pc) + off;
        // The displacement counts from the end of a two-byte branch, hence the 2. A plain "*"
        // gives -2, which is short: BRA * assembles to 40 FE.
        const std::int64_t d = off - 2;
        if (sz == 8) op.kind = ASK_STAR8;
        else if (sz == 16) op.kind = ASK_STAR16;
        else if (sz == 24) op.kind = ASK_STAR24;
        else op.kind = d >= -128 && d <= 127 ? ASK_STAR8 : d >= -0x8000 && d <= 0x7FFF ? ASK_STAR16 : ASK_STAR24;
        return;
    }
    const AsmKeyword* k = name(end);
    if (k && k->token_kind == ASM_TK_REGISTER) {
        p = end;
        classifyRegister(op, k);
        return;
    }
    // A mnemonic cannot stand as an operand; only unknown names go on to be read as labels.
    if (k) raise(kSyntax, p);
    // a branch target written as an address
    op.value = value(op, true);
    const int sz = suffix();
    // Measured from the end of the short form. With pc 0x100, a target of 0x181 gives 127 and
    // stays short, while 0x182 gives 128 and takes the long kind.
    const std::int64_t d = op.value - (std::int64_t(pc) + 2);
    const std::uint32_t shortKind = 0x801A000, longKind = 0x10018000;
    if (sz == 8) op.kind = shortKind;
    else if (sz == 16) op.kind = longKind;
    else op.kind = d >= -128 && d <= 127 ? shortKind : longKind;
}

// Called after each operand, with n as its index. It keeps the current candidate if that still
// fits, else moves on. The CPU mask is not looked at here: the first row that fits by kind wins,
// and generate() then rejects it if the CPU lacks it. Row order in the table therefore decides the
// result.
void Line::choose(int n) {
    if (dead) return;
    const auto& cands = ASS_Candidates(keyword);
    const auto& rows = ASS_Opcodes();
    while (cand < cands.size()) {
        const AsmOpcode& r = rows[std::size_t(cands[cand])];
        bool ok = true;
        // The earlier operands are tested again because a candidate reached just now has not yet
        // been compared with them.
        for (int j = 0; j <= n && ok; ++j) ok = (r.kinds[j] & ops[j].kind) != 0;
        if (ok) return;
        ++cand;
    }
    // An operand without a kind is the empty slot after a trailing comma; one with a kind was read
    // but fits no remaining row.
    if (ops[n].kind == ASK_NONE)
        semantic("##ASS_No_More_Input", ops[n].pos);
    else
        semantic("##ASS_Unkn_Adr_Art", ops[n].pos);
}

// Puts the operands into b, which starts as a copy of the row's template. Entry j of the row's enc
// list belongs to operand j in source order, and its pos is a byte index into b. Register and bit
// numbers are ORed in because they share bytes with fixed template bits, so the template must hold
// zeros in those places.
void Line::encode(const AsmOpcode& row, std::vector<std::uint8_t>& b) {
    const bool h8s = ctx.class_mask == ASM_CLASS_S;
    for (int j = 0; j < count; ++j) {
        const AsmEnc en = row.enc[j];
        const Operand& o = ops[j];
        const std::size_t at = en.pos;
        const std::int64_t v = o.value;
        switch (en.op) {
        case AEN_NONE:
        // A count such as the 2 in ADDS #2 is already part of the template; its value did its work
        // in choosing the row.
        case AEN_COUNT: break;
        case AEN_REG_LO: b[at] |= Nibble(o.reg); break;
        case AEN_REG_LO7:
            if (Nibble(o.reg) & 8) return semantic("##ASS_Register", o.pos);
            b[at] |= Nibble(o.reg);
            break;
        // An address register is cut to three bits so that the top bit of the byte stays as the
        // template has it. The store forms of MOV keep their 0x80 there.
        case AEN_REG_HI: b[at] |= std::uint8_t((o.memory ? Nibble(o.reg) & 7 : Nibble(o.reg)) << 4); break;
        case AEN_IMM8: b[at] = std::uint8_t(v); break;
        case AEN_IMM16:
            if (v < -0x10000 || v > 0xFFFF) return semantic("##ASS_Const_to_larg", o.pos);
            store(b, at, std::uint64_t(v), 2);
            break;
        case AEN_IMM32: store(b, at, std::uint64_t(v), 4); break;
        case AEN_ADDR24:
            if (std::uint32_t(v) > 0xFFFFFF) return semantic("##ASS_Const_to_larg", o.pos);
            store(b, at, std::uint64_t(v), 3);
            break;
        case AEN_ADDR32:
            if (!h8s && std::uint32_t(v) > 0xFFFFFF) return semantic("##ASS_Const_to_larg", o.pos);
            store(b, at, std::uint64_t(v) & (h8s ? 0xFFFFFFFFu : 0xFFFFFFu), 4);
            break;
        case AEN_ABS8: b[at] = std::uint8_t(v); break;
        case AEN_ABS16: store(b, at, std::uint64_t(v), 2); break;
        case AEN_BRANCH8: {
            // The branch counts from the end of the instruction, and b already has its full
            // length: 2 here, 4 for the long form below. The range is tested again because a size
            // suffix can ask for the short form whatever the distance.
            const std::int64_t d = v - (std::int64_t(pc) + std::int64_t(b.size()));
            if (d < -128 || d > 127) return semantic("##ASS_Addr_to_far", o.pos);
            b[at] = std::uint8_t(d);
            break;
        }
        case AEN_BRANCH16: {
            const std::int64_t d = v - (std::int64_t(pc) + std::int64_t(b.size()));
            if (d < -0x8000 || d > 0x7FFF) return semantic("##ASS_Addr_to_far", o.pos);
            store(b, at, std::uint64_t(d), 2);
            break;
        }
        case AEN_DISP:
            b[at] |= std::uint8_t((Nibble(o.reg) & 7) << 4);
            // The row's kind decides the layout, not the operand's. The register goes to byte at;
            // a 16-bit displacement follows directly, while a 32-bit one starts three bytes on,
            // behind the inner opcode word. With at = 1 those are bytes 2 and 4.
            if (row.kinds[j] & ASK_DISP16) {
                if (v < -0x8000 || v > 0xFFFF) return semantic("##ASS_Addr_to_far", o.pos);
                store(b, at + 1, std::uint64_t(v), 2);
            } else {
                if (!h8s && (v < -0x800000 || v > 0xFFFFFF))
                    return semantic("##ASS_AddrDisp", o.pos);
                store(b, at + 3, std::uint64_t(v), 4);
            }
            break;
        case AEN_BITNUM:
            // trapa takes the vectors 0-3; the other values are other instructions
            if (row.templ[0] == 0x57 && (v < 0 || v > 3))
                return semantic("##ASS_Const_to_larg", o.pos);
            b[at] |= std::uint8_t((v & 7) << 4);
            break;
        case AEN_REGLIST_STM:
        case AEN_REGLIST_LDM: {
            // Two registers must start at an even number, three or four at ER0 or ER4. A reversed
            // list gives n below 1 and is refused. STM.L (ER4-ER6),@-SP has n = 3, which makes
            // byte 1 0x20 and byte 3 0xF4: 01 20 6D F4.
            const int first = Nibble(o.reg), last = Nibble(o.reg2), n = last - first + 1;
            const bool ok = (n == 2 && first % 2 == 0) || ((n == 3 || n == 4) && (first == 0 || first == 4));
            if (!ok) return semantic("##ASS_Register", o.pos);
            b[1] = std::uint8_t((n - 1) << 4);
            // the store names the first register, the load the last
            b[3] |= std::uint8_t(en.op == AEN_REGLIST_STM ? first : last);
            break;
        }
        case AEN_SP:
            // Compares the register code and not the nibble, so SP (0x48) passes and ER7 (0x47)
            // does not, though both have the number 7.
            if (o.reg != 0x48) return semantic("##ASS_Register", o.pos);
            break;
        case AEN_MAC:
            if (o.reg == 0x51) b[at] |= 0x10;
            break;
        }
    }
}

void Line::generate() {
    if (keyword < 0 || dead) return;
    const auto& cands = ASS_Candidates(keyword);
    if (cand >= cands.size()) raise("##ASS_Intern_Error", mnemonicPos);
    const AsmOpcode& row = ASS_Opcodes()[std::size_t(cands[cand])];
    // Looks at the row's slots that got no operand. A slot that accepts ASK_NONE may stay empty;
    // any other means the line ended too early. This is also the only operand check for a line
    // with none, as choose() has not run then.
    for (int j = count; j < 4; ++j) {
        if (row.kinds[j] & ASK_NONE) continue;
        if (j > 0) return semantic("##ASS_WaitFor_Comma", ops[j - 1].pos);
        return semantic("##ASS_Operand_w", p);
    }
    if (!(row.cpu_mask & ctx.class_mask))
        return semantic("##ASS_CPU_Type", count ? ops[0].pos : mnemonicPos);
    const std::string m = row.mnemonic;
    if (m == "EQU") return;
    if (m == "ORG") {
        if (!codeWanted()) return;
        AsmContext& c = ctx;
        // The first ORG also enters the range that began at the start address. Starting at 0x100
        // with four bytes before ORG 0x200, the list becomes 0x100 to 0x104, then 0x200 with its
        // end still open. ASS_AssembleText closes the last range.
        if (c.range_count == 0) c.ranges[c.range_count++] = {c.start_address, 0};
        c.ranges[c.range_count - 1].end = pc;
        if (c.range_count >= ASM_MAX_RANGES) raise("##ASS_ToMuchRanges", ops[0].pos);
        c.ranges[c.range_count++] = {std::uint32_t(ops[0].value), 0};
        pc = std::uint32_t(ops[0].value);
        return;
    }
    // Works on a copy, since the rows are shared by the whole program. The line's code is set only
    // at the end, so a line that fails leaves it empty.
    std::vector<std::uint8_t> b(row.templ, row.templ + row.templ_length);
    ctx.last_row = cands[cand];
    encode(row, b);
    if (dead || !codeWanted()) return;
    if (ctx.code.size() + b.size() > ASM_CODE_MAX) raise("##ASS_CodeToLong", mnemonicPos);
    code = b;
}

void Line::run() {
    p = ctx.input;
    assist(1);
    skipBlanks();
    const char* end;
    if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
        const AsmKeyword* k = name(end);
        // The colon right after the name makes it a label. It is tested before the keyword, so
        // that a mnemonic or register name used as a label is refused.
        if (*end == ':') {
            const std::string label(p, end);
            if (k) raise(kSyntax, p);
            // The label gets the address at which this line starts, before the instruction is
            // generated or an ORG moves pc.
            if (ctx.label_define) ctx.label_define(label, pc);
            ctx.labels_created = true;
            p = end + 1;
            skipBlanks();
            k = std::isalpha(static_cast<unsigned char>(*p)) ? name(end) : nullptr;
            if (!k && !atEnd()) raise(kSyntax, p);
        }
        if (k && k->token_kind == ASM_TK_MNEMONIC) {
            keyword = k->number;
            mnemonicPos = p;
            cand = 0;
            // Name characters include the point, so "ADD.B" was taken whole; whatever follows must
            // separate it from the operands.
            if (!IsBlank(*end) && !IsLineEnd(*end) && *end != ';') raise(kSyntax, end);
            // Called while p is still at the mnemonic, so that a hook that raises an error here
            // marks the mnemonic. Event 1 is the line start and 2 the mnemonic; operand k then
            // reports 2k+1, and a comma after it 2k+2.
            assist(2);
            p = end;
            skipBlanks();
            if (!atEnd()) {
                for (;;) {
                    // Reached only after a comma, so this refuses a third operand.
                    if (count == 2) raise(kSyntax, p);
                    Operand& op = ops[count];
                    operand(op);
                    ++count;
                    assist(2 * count + 1);
                    choose(count - 1);
                    skipBlanks();
                    if (*p == ',') {
                        ++p;
                        assist(2 * count + 2);
                        skipBlanks();
                        if (atEnd()) {
                            ops[count].pos = p;
                            // The empty slot still has the kind ASK_NONE. choose() may report it,
                            // but a row with fewer operands accepts it, so the raise below ends
                            // the line in either case.
                            choose(count);
                            raise("##ASS_No_More_Input", p);
                        }
                        continue;
                    }
                    if (atEnd()) break;
                    raise(kSyntax, p);
                }
            }
            // Gives the slot after the last operand a position.
            if (count < 4) ops[count].pos = p;
            generate();
        } else if (!atEnd()) {
            raise(kSyntax, p);
        }
    } else if (!atEnd()) {
        raise(kSyntax, p);
    }
    // p stands at the line end or at a comment; skipping the comment leaves ctx.input where
    // ASS_AssembleText expects it, on the line end.
    if (*p == ';')
        while (!IsLineEnd(*p)) ++p;
    ctx.input = p;
}

}  // namespace

AsmContext& ASS_Context() { return g_asm.ctx; }

// The position must be recorded before raising, as control does not come back from the error.
void ASS_RaiseAt(const char* key, const char* at) {
    ASS_MarkError(at);
    CBF_RaiseError(key);
}

void ASS_MarkError(const char* at) {
    AsmContext& ctx = g_asm.ctx;
    ctx.input = at;
    // The offset is relative to text_start, so at must point into the text being assembled.
    ctx.error_offset = std::size_t(at - ctx.text_start);
    ctx.error_line = ctx.line;
    // A line typed on the command line marks the failing operand through the command cursor.
    const auto ls = reinterpret_cast<std::uintptr_t>(CBF_LineStart());
    // The addresses are compared as integers, because at may point into a different buffer, for
    // which ordering the pointers themselves would have no defined meaning.
    const auto pos = reinterpret_cast<std::uintptr_t>(at);
    if (ls && pos >= ls && pos < ls + CBF_LINE_SIZE) CBF_SetCursor(at);
}

// An assist hook that acts on event 2 only, once the mnemonic is known. It raises an error at the
// mnemonic when none of its rows exists for the current CPU, before any operand is read.
void ASS_AssistHookPlain(int event, int keyword, int) {
    if (event != 2 || keyword < 0) return;
    const std::uint8_t mask = g_asm.ctx.class_mask;
    for (auto row : ASS_Candidates(keyword))
        if (ASS_Opcodes()[std::size_t(row)].cpu_mask & mask) return;
    ASS_RaiseAt("##ASS_Mnemo_CPU", g_asm.ctx.token);
}
void ASS_ResetContext() {
    g_asm = AsmModule{};
    // The reset has cleared the CPU class as well, so it is set again from the current CPU.
    ASS_SetCpuClass();
}

void ASS_SetCpuClass() {
    const CpuCode& cpu = CPU_Current();
    // The h8s flag is tested first and wins over advanced.
    g_asm.ctx.class_mask = cpu.h8s ? ASM_CLASS_S : cpu.advanced ? ASM_CLASS_300H : ASM_CLASS_300;
}

// Drops the hooks but leaves the rest of the context as it is, unlike ASS_ResetContext.
void ASS_ResetForCpu() {
    ASS_SetCpuClass();
    g_asm.ctx.assist = nullptr;
    g_asm.ctx.label_define = nullptr;
    g_asm.ctx.label_value = nullptr;
}

void ASS_AssembleText() {
    AsmContext& c = g_asm.ctx;
    if (!c.text_start) c.text_start = c.input;
    std::uint32_t pc = c.start_address;
    while (true) {
        Line line(c, pc);
        const std::size_t before = c.code.size();
        // An ORG shows only in the range count, as it adds no code. The count is noted before the
        // line so that the address can then follow the new range and not the code length.
        const int rangesBefore = c.range_count;
        line.run();
        c.code.insert(c.code.end(), line.code.begin(), line.code.end());
        // an ORG moves the address to the new range
        if (c.range_count != rangesBefore)
            pc = c.ranges[c.range_count - 1].start;
        else
            pc += std::uint32_t(c.code.size() - before);
        const char* q = c.input;
        if (*q == 0) break;
        // "\r\n" counts as one line end; a lone "\r" or "\n" also ends a line.
        if (*q == '\r' && q[1] == '\n') ++q;
        c.input = q + 1;
        ++c.line;
        // A final newline does not open another, empty line.
        if (*c.input == 0) break;
    }
    // Without an ORG the range list stays empty, and next_address alone tells where the code ends.
    if (c.range_count > 0) c.ranges[c.range_count - 1].end = pc;
    c.next_address = pc;
}

std::vector<std::uint8_t> ASS_AssembleLine(const std::string& line, std::uint32_t address) {
    AsmContext& c = g_asm.ctx;
    c.code.clear();
    c.range_count = 0;
    c.start_address = address;
    c.run_mode = ASM_RUN_LINE;
    c.input = c.text_start = line.c_str();
    c.line = 1;
    g_asm.pass = 1;  // labels must be known
    ASS_AssembleText();
    // Cleared because the pointer is into the caller's string; a later ASS_AssembleText then takes
    // its own input as the text start.
    c.text_start = nullptr;
    return c.code;
}

namespace {
std::map<std::string, std::uint32_t>& SourceLabels() {
    static std::map<std::string, std::uint32_t> labels;
    return labels;
}
}  // namespace

// The labels of the last ASS_AssembleSource call. The next call clears the map behind this
// reference.
const std::map<std::string, std::uint32_t>& ASS_SourceLabels() { return SourceLabels(); }

std::vector<std::uint8_t> ASS_AssembleSource(const std::string& text, std::uint32_t address) {
    AsmContext& c = g_asm.ctx;
    auto& labels = SourceLabels();
    labels.clear();
    const auto saveDefine = c.label_define;
    const auto saveValue = c.label_value;
    // The hooks work on the static map, which is not cleared between passes: a forward label is
    // found with the address it had in the pass before.
    c.label_define = [](const std::string& n, std::uint32_t a) { SourceLabels()[n] = a; };
    c.label_value = [](const std::string& n, std::uint32_t* v) {
        auto it = SourceLabels().find(n);
        if (it == SourceLabels().end()) return false;
        *v = it->second;
        return true;
    };
    // A forward label can move when a branch to it needs its long form, so passes repeat until
    // every label keeps its address.
    std::vector<std::uint8_t> code;
    std::map<std::string, std::uint32_t> before;
    for (int pass = 0; pass < 8; ++pass) {
        g_asm.pass = pass;
        c.code.clear();
        c.range_count = 0;
        c.second_pass_needed = false;
        c.labels_created = false;
        c.start_address = address;
        c.run_mode = ASM_RUN_TEXT;
        c.input = c.text_start = text.c_str();
        c.line = 1;
        // Comparing whole maps also catches new names, so a text that defines a label takes at
        // least two passes.
        before = labels;
        try {
            ASS_AssembleText();
        } catch (...) {
            c.label_define = saveDefine;
            c.label_value = saveValue;
            c.text_start = nullptr;
            throw;
        }
        // With BRA X at 0x100 and 200 bytes before X, the first pass assumes a short branch and
        // puts X at 0x1CA. The second finds the distance of 200 too far, takes the long form and
        // moves X to 0x1CC. The third changes nothing, so the loop ends.
        if (!c.second_pass_needed && labels == before) break;
    }
    c.label_define = saveDefine;
    c.label_value = saveValue;
    c.text_start = nullptr;
    return c.code;
}
