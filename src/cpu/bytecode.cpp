/*
 * Decodes a single bytecode instruction into operand text, a byte length, flow bits and, for Java
 * branches, a target address. The entry point picks the Java or Pearl decoder by VM type. The
 * chosen decoder reads big-endian operands with the small byte readers, collects them in a Builder
 * as two parallel string lists, and lets Finish join them into the result. Both decoders write
 * through a reference to the same result, so Finish has to run last. Encodings that a decoder
 * rejects take a separate path that wipes the partial result and emits an "unused" line.
 */
#include "cpu/bytecode.h"

#include <cstdio>
#include <vector>

namespace {

// Indexed directly by opcode, 0x00 to 0xC9, so the order of the names is the encoding. Inserting
// or dropping a name shifts every later mnemonic, and a short list would leave null pointers at
// the end, which must not reach the std::string built from an entry.
const char* const kJava[0xCA] = {
    "nop", "aconst_null", "iconst_m1", "iconst_0", "iconst_1", "iconst_2", "iconst_3", "iconst_4", "iconst_5",
    "lconst_0", "lconst_1", "fconst_0", "fconst_1", "fconst_2", "dconst_0", "dconst_1", "bipush", "sipush", "ldc",
    "ldc_w", "ldc2_w", "iload", "lload", "fload", "dload", "aload", "iload_0", "iload_1", "iload_2", "iload_3",
    "lload_0", "lload_1", "lload_2", "lload_3", "fload_0", "fload_1", "fload_2", "fload_3", "dload_0", "dload_1",
    "dload_2", "dload_3", "aload_0", "aload_1", "aload_2", "aload_3", "iaload", "laload", "faload", "daload",
    "aaload", "baload", "caload", "saload", "istore", "lstore", "fstore", "dstore", "astore", "istore_0",
    "istore_1", "istore_2", "istore_3", "lstore_0", "lstore_1", "lstore_2", "lstore_3", "fstore_0", "fstore_1",
    "fstore_2", "fstore_3", "dstore_0", "dstore_1", "dstore_2", "dstore_3", "astore_0", "astore_1", "astore_2",
    "astore_3", "iastore", "lastore", "fastore", "dastore", "aastore", "bastore", "castore", "sastore", "pop",
    "pop2", "dup", "dup_x1", "dup_x2", "dup2", "dup2_x1", "dup2_x2", "swap", "iadd", "ladd", "fadd", "dadd",
    "isub", "lsub", "fsub", "dsub", "imul", "lmul", "fmul", "dmul", "idiv", "ldiv", "fdiv", "ddiv", "irem",
    "lrem", "frem", "drem", "ineg", "lneg", "fneg", "dneg", "ishl", "lshl", "ishr", "lshr", "iushr", "lushr",
    "iand", "land", "ior", "lor", "ixor", "lxor", "iinc", "i2l", "i2f", "i2d", "l2i", "l2f", "l2d", "f2i", "f2l",
    "f2d", "d2i", "d2l", "d2f", "i2b", "i2c", "i2s", "lcmp", "fcmpl", "fcmpg", "dcmpl", "dcmpg", "ifeq", "ifne",
    "iflt", "ifge", "ifgt", "ifle", "if_icmpeq", "if_icmpne", "if_icmplt", "if_icmpge", "if_icmpgt", "if_icmple",
    "if_acmpeq", "if_acmpne", "goto", "jsr", "ret", "tableswitch", "lookupswitch", "ireturn", "lreturn",
    "freturn", "dreturn", "areturn", "return", "getstatic", "putstatic", "getfield", "putfield", "invokevirtual",
    "invokespecial", "invokestatic", "invokeinterface", "unused", "new", "newarray", "anewarray", "arraylength",
    "athrow", "checkcast", "instanceof", "monitorenter", "monitorexit", "wide", "multianewarray", "ifnull",
    "ifnonnull", "goto_w", "jsr_w",
};
// Continues the numbering at 0xCA, so the index is op - 0xCA. The 22 names cover 0xCA to 0xDF,
// which is why DecodeJava turns away 0xE0 and above before the lookup. Extending this list means
// moving that limit too.
const char* const kJavaFast[] = {
    "breakpoint", "getfield_fast", "getfieldp_fast", "getfield2_fast", "putfield_fast", "putfield2_fast",
    "getstatic_fast", "getstaticp_fast", "getstatic2_fast", "putstatic_fast", "putstatic2_fast", "unused",
    "invokevirtual_fast", "invokespecial_fast", "invokestatic_fast", "invokeinterface_fast", "new_fast",
    "anewarray_fast", "multianewarray_fast", "checkcast_fast", "instanceof_fast", "customcode",
};

// Also indexed by opcode. The "undef" entries are placeholders that keep later names in position;
// an opcode landing on one is still decoded with operands and is not routed to Invalid.
const char* const kPearl[0x98] = {
    "TOREAL", "MOVU", "(ADDF)", "(ADDD)", "(SUBF)", "(SUBD)", "(MULX)", "(MULD)", "(DIVX)", "(DIVD)", "VARW",
    "VARX", "VARF", "VARD", "INVW", "INVX", "INVF", "INVD", "CALL", "EPAR", "SHFS", "SHFL", "CVXF", "CVWD",
    "CVXD", "CVFD", "CATC", "PUT", "GET", "ENTR", "EFR2", "EFR3", "PAGE", "XFOR", "RLFO", "EALW", "EALX", "EALF",
    "EALD", "EADU", "EACL", "LBRK", "RBRK", "FESP", "FACT", "AFOL", "LIFO", "SKFO", "OPN3", "RWND", "SYNC",
    "APND", "EORL", "CSHL", "IOBS", "CSHS", "SEEK", "SAVP", "CVTO", "NEBS", "NECS", "undef", "undef", "EQUD",
    "SUSE", "CVFM", "NEQD", "undef", "undef", "undef", "undef", "undef", "LTST", "(LTHF)", "(LTHD)", "undef",
    "undef", "undef", "undef", "undef", "undef", "undef", "undef", "POWW", "POWX", "POWF", "POWD", "TERM",
    "PREV", "CONT", "LIMV", "ODAT", "CDAT", "WCON", "TCON", "ACTI", "WACT", "TACT", "WRES", "TRES", "STSC",
    "ATCL", "AFTR", "ALLD", "UNIL", "DUDU", "WHEV", "WRIT", "READ", "undef", "undef", "EOLI", "RFEN", "EACS",
    "FFOR", "undef", "undef", "undef", "EQBS", "EQCS", "MVBS", "MVCS", "ARNS", "ARBS", "ARCS", "BFOR", "DFOR",
    "TFOR", "undef", "undef", "undef", "(MULF)", "(DIVF)", "EORW", "(CVWF)", "(LDAD)", "(STAD)", "DMYD", "DMYI",
    "MPXF", "(ABSF)", "(ABSD)", "(ENTI)", "(ROUN)", "(SIGN)", "undef", "undef", "undef", "undef", "undef",
    "undef", "undef",
};

std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}
// Prints sign and magnitude, so -16 becomes "-0x10" instead of a two's complement pattern.
// Negating is well defined here because the callers pass values that started as 32 bits or fewer,
// far from the int64 minimum.
std::string SignedHex(std::int64_t v) {
    char b[24];
    if (v < 0) std::snprintf(b, sizeof b, "-0x%llX", static_cast<unsigned long long>(-v));
    else std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(v));
    return b;
}

std::int32_t S8(const std::uint8_t* p) { return static_cast<std::int8_t>(p[0]); }
std::uint32_t U16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::int32_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
std::int32_t S32(const std::uint8_t* p) {
    // The top byte is widened to unsigned before the shift because a byte of 0x80 or more moved up
    // 24 places would not fit in a signed int. The lower bytes stay within int after shifting.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}

struct Builder {
    BytecodeResult& r;
    // These lists must grow in step: Finish walks plain by its size and reads alt at the same
    // index. Numbers go in as hex in plain and decimal in alt, while addresses are hex in both.
    std::vector<std::string> plain, alt;
    void Imm(std::int64_t v) {
        plain.push_back(SignedHex(v));
        alt.push_back(std::to_string(v));
    }
    void Index(std::uint32_t v) {
        plain.push_back(Hex(v));
        alt.push_back(std::to_string(v));
    }
    void Branch(std::uint32_t address, std::int64_t offset) {
        // The sum is formed in 64 bits and then cut to 32, so a negative offset works and the
        // address wraps. For example, address 0x100 with offset -16 gives 0xF0.
        std::uint32_t t = static_cast<std::uint32_t>(address + offset);
        plain.push_back(Hex(t));
        alt.push_back(Hex(t));
        if (!r.hasTarget) {
            r.target = t;
            r.hasTarget = true;
        }
    }
    void Finish(const std::string& mnemonic, int pad) {
        std::string m = mnemonic;
        // Operands start at column pad, or one space after a mnemonic that already fills it:
        // "multianewarray_fast" has 19 characters, so with pad 19 it is widened to 20. Without
        // operands no trailing spaces are added.
        if (!plain.empty()) m.resize(m.size() < static_cast<std::size_t>(pad) ? pad : m.size() + 1, ' ');
        r.text = m;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (i) {
                r.text += ',';
                // r.alt is appended to, never assigned, so it must be empty on entry. It holds the
                // operands alone, whereas r.text also carries the mnemonic.
                r.alt += ',';
            }
            r.text += plain[i];
            r.alt += alt[i];
        }
    }
};

void Invalid(BytecodeResult& r, Builder& b, std::uint32_t shown, std::uint32_t length) {
    // Since b.r refers to this same object, the reset also clears any target or length set before
    // the failure. The operand lists are separate and need their own clearing, or stale operands
    // would be printed before the shown value.
    r = BytecodeResult{};
    b.plain.clear();
    b.alt.clear();
    r.length = length;
    r.flow = 0x80;
    b.Index(shown);
    b.Finish("unused", 19);
}

bool LocalAccess(std::uint8_t op) { return (op >= 0x15 && op <= 0x19) || (op >= 0x36 && op <= 0x3A) || op == 0xA9; }

void DecodeJava(std::uint32_t address, const std::uint8_t* c, BytecodeResult& r) {
    Builder b{r, {}, {}};
    std::uint8_t op = c[0];
    r.length = 1;
    // 0xBA and 0xD5 lie inside the name tables but are rejected here, so they consume one byte and
    // show the opcode as their operand.
    if (op >= 0xE0 || op == 0xBA || op == 0xD5) return Invalid(r, b, op, 1);
    std::string mnemonic = op < 0xCA ? kJava[op] : kJavaFast[op - 0xCA];
    switch (op) {
        case 0x10: b.Imm(S8(c + 1)); r.length = 2; break;
        case 0x11: b.Imm(S16(c + 1)); r.length = 3; break;
        case 0x12: b.Index(c[1]); r.length = 2; break;
        case 0x13: case 0x14: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xBD: case 0xC0: case 0xC1:
        case 0xB6: case 0xB7: case 0xB8: case 0xBB: case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4:
        case 0xD6: case 0xD7: case 0xD8: case 0xDA: case 0xDB: case 0xDD: case 0xDE:
            b.Index(U16(c + 1));
            r.length = 3;
            break;
        case 0x84: b.Index(c[1]); b.Imm(S8(c + 2)); r.length = 3; break;
        case 0xA9: b.Index(c[1]); r.length = 2; break;
        // The operands occupy four bytes: a 16-bit index, a count byte, and a last byte that is
        // skipped but still counted in the length.
        case 0xB9: case 0xD9: b.Index(U16(c + 1)); b.Index(c[3]); r.length = 5; break;
        case 0xBC: b.Index(c[1]); r.length = 2; break;
        case 0xC5: case 0xDC: b.Index(U16(c + 1)); b.Imm(S8(c + 3)); r.length = 4; break;
        case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF: b.Imm(S16(c + 1)); r.length = 3; break;
        case 0xC8: case 0xC9: b.Branch(address, S32(c + 1)); r.length = 5; break;
        case 0xAA: case 0xAB: {
            // Switch operands begin at the next multiple of four strictly after the opcode. At
            // 0x1001 aligned is 0x1004 and pad is 3; at 0x1000 pad is 4, not 0, because the opcode
            // itself takes a byte. The result therefore depends on address being the instruction's
            // real location.
            std::uint32_t aligned = (address + 4) & ~3u;
            std::uint32_t pad = aligned - address;
            const std::uint8_t* p = c + pad;
            if (op == 0xAA) {
                std::int32_t low = S32(p + 4), high = S32(p + 8);
                // The span is computed in 64 bits because high - low can overflow 32 bits on
                // arbitrary data. Capping it at 256 entries keeps random bytes from producing a
                // huge length, and makes the 32-bit subtraction for r.length below harmless.
                if (high < low || static_cast<std::int64_t>(high) - low + 1 > 256) return Invalid(r, b, op, 1);
                b.Branch(address, S32(p));
                b.Imm(low);
                b.Imm(high);
                // Twelve bytes hold the default offset, low and high, followed by four per entry.
                // With pad 3, low 1 and high 3 the length is 3 + 12 + 12 = 27. The entries
                // themselves are skipped; just the default becomes the target.
                r.length = pad + 12 + 4 * static_cast<std::uint32_t>(high - low + 1);
            } else {
                std::int32_t count = S32(p + 4);
                // An empty table is rejected along with negative and oversized counts. Accepted
                // ones occupy eight bytes per match and offset pair after the eight-byte header.
                if (count <= 0 || count > 256) return Invalid(r, b, op, 1);
                b.Branch(address, S32(p));
                b.Imm(count);
                r.length = pad + 8 + 8 * static_cast<std::uint32_t>(count);
            }
            break;
        }
        case 0xC4: {
            // The prefix doubles operand widths of the instruction that follows: the local index
            // becomes 16 bits, and for 0x84 the increment does too, giving six bytes instead of
            // four. Other inner opcodes are rejected.
            std::uint8_t inner = c[1];
            if (inner == 0x84) {
                mnemonic = "wide";
                b.Index(U16(c + 2));
                b.Imm(S16(c + 4));
                r.length = 6;
            } else if (LocalAccess(inner)) {
                mnemonic = std::string("wide ") + kJava[inner];
                b.Index(U16(c + 2));
                r.length = 4;
            } else {
                return Invalid(r, b, op, 1);
            }
            break;
        }
        default:
            if ((op >= 0x15 && op <= 0x19) || (op >= 0x36 && op <= 0x3A)) {
                b.Index(c[1]);
                r.length = 2;
            } else if ((op >= 0x99 && op <= 0xA8) || op == 0xC6 || op == 0xC7) {
                // The offset counts from the opcode's own address, not from the end of the
                // instruction. This range includes 0xA7 and 0xA8, whose four-byte-offset forms are
                // handled above.
                b.Branch(address, S16(c + 1));
                r.length = 3;
            }
            break;
    }
    // Flow is set after the switch, so rejected encodings, which return early, keep the 0x80 from
    // Invalid. Opcodes matching none of these tests leave r.flow at its initial value.
    if (op == 0xA7 || op == 0xC8) r.flow = 0x1;
    else if ((op >= 0x99 && op <= 0xA6) || op == 0xC6 || op == 0xC7) r.flow = 0x2;
    else if (op == 0xA8 || op == 0xC9) r.flow = 0x41;
    else if (op == 0xA9) r.flow = 0x14;
    else if (op == 0xAA || op == 0xAB) r.flow = 0x4;
    else if ((op >= 0xB6 && op <= 0xB9) || (op >= 0xD6 && op <= 0xD9)) r.flow = 0x44;
    else if (op == 0xCA) r.flow = 0x100;
    b.Finish(mnemonic, 19);
}

void DecodePearl(std::uint32_t address, const std::uint8_t* c, BytecodeResult& r) {
    Builder b{r, {}, {}};
    std::uint8_t op = c[0];
    // Pearl instructions start with an opcode byte and an operand-kind byte, so an unknown one
    // consumes both and shows them as one 16-bit value.
    if (op >= 0x98) return Invalid(r, b, U16(c), 2);
    static const std::uint8_t kZero[] = {0x00, 0x13, 0x16, 0x17, 0x18, 0x19, 0x29, 0x2A, 0x2B, 0x2E,
                                         0x62, 0x63, 0x64, 0x6D, 0x70, 0x86, 0x8C, 0x8D};
    static const std::uint8_t kTwo[] = {0x01, 0x14, 0x15, 0x1E, 0x35, 0x36, 0x37, 0x38, 0x39, 0x5F,
                                        0x60, 0x61, 0x71, 0x73, 0x7D, 0x7E, 0x7F, 0x8B};
    static const std::uint8_t kThree[] = {0x1C, 0x1F, 0x30, 0x3B, 0x3C, 0x6B, 0x6C, 0x6E, 0x72, 0x75,
                                          0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x91, 0x92};
    static const std::uint8_t kFour[] = {0x1A, 0x1B, 0x3A, 0x41, 0x74};
    auto in = [op](const std::uint8_t* t, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (t[i] == op) return true;
        return false;
    };
    // An opcode in none of the four lists takes one operand, so a new opcode with another count
    // must be added to the matching list. The count decides how many bytes are consumed, and a
    // wrong one misplaces the next instruction.
    int count = in(kZero, sizeof kZero) ? 0 : in(kTwo, sizeof kTwo) ? 2 : in(kThree, sizeof kThree) ? 3
                : in(kFour, sizeof kFour) ? 4 : 1;
    std::uint8_t kinds = c[1];
    std::uint32_t at = 2;
    for (int i = 0; i < count; ++i) {
        // Each operand has a two-bit kind, first operand in the top bits. With three operands,
        // kinds 0xC4 reads as 3, 0, 1: four bytes, then two, then two, for a length of 10
        // including the two leading bytes. Unused low bits are ignored, and four operands is the
        // most one byte can describe.
        int kind = (kinds >> (6 - 2 * i)) & 3;
        if (kind == 3) {
            std::uint32_t a = static_cast<std::uint32_t>(S32(c + at));
            b.plain.push_back(Hex(a));
            b.alt.push_back(Hex(a));
            at += 4;
            continue;
        }
        std::uint32_t raw = U16(c + at);
        at += 2;
        if (kind == 2) {
            std::uint32_t t = address + raw + 2;
            b.plain.push_back(Hex(t) + "(pc)");
            b.alt.push_back(Hex(t) + "(pc)");
        } else {
            // Kinds 0 and 1 hold a signed displacement, so raw 0xFFFC prints as "-0x4(a5)"; kind 1
            // wraps the same text in another pair of parentheses.
            std::int32_t v = static_cast<std::int16_t>(raw);
            std::string p = SignedHex(v) + "(a5)", a = std::to_string(v) + "(a5)";
            if (kind == 1) {
                p = "(" + p + ")";
                a = "(" + a + ")";
            }
            b.plain.push_back(p);
            b.alt.push_back(a);
        }
    }
    r.length = at;
    r.flow = 0;
    b.Finish(kPearl[op], 19);
}

}  // namespace

// No buffer size is passed, so code must stay readable past the opcode for as far as the decoder
// looks: up to 18 bytes for a Pearl instruction with four 32-bit operands, and 16 for a Java table
// switch with full padding.
BytecodeResult DIS_DecodeBytecode(std::uint32_t address, const std::uint8_t* code, std::uint32_t flags, VmType type) {
    BytecodeResult r;
    if (type == VmType::PEARL90) DecodePearl(address, code, r);
    else DecodeJava(address, code, r);
    if ((flags & 1) && (r.flow & 0x3) && !r.hasTarget) r.flow = (r.flow & ~0x3u) | ((r.flow & 0x3u) << 2);
    return r;
}
