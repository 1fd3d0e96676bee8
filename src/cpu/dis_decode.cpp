// The H8 decode tree: first byte, then nibbles of the following bytes. Each leaf names the
// mnemonic, fills the operand slots, the length, the data accesses and the stack delta.
#include "cpu/cpucode.h"
#include "cpu/dis.h"

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

const char* const kCond[16] = {"bra", "bf",  "bhi", "bls", "bcc", "bcs", "bne", "beq",
                               "bvc", "bvs", "bpl", "bmi", "bge", "blt", "bgt", "ble"};

struct Decoder {
    DisDecodeState& st;
    const u8* p;
    bool adv;  // H8/300H or H8S
    bool s;    // H8S
    int pw;    // pointer width

    u32 be16(int i) const { return u32(p[i]) << 8 | p[i + 1]; }
    u32 be24(int i) const { return u32(p[i]) << 16 | be16(i + 1); }
    u32 be32(int i) const { return u32(p[i]) << 24 | be24(i + 1); }

    bool bad() {
        st.invalid = 1;
        return false;
    }
    void mn(const char* m) { st.plain = m; }
    // Mnemonic whose size suffix the H8/300 class drops.
    void mn300(const char* m, const char* plain300) { st.plain = adv ? m : plain300; }
    void op(int i, DisOperandKind k, u32 v = 0, u32 x = 0) { st.slot[i] = {k, v, x}; }
    void acc(int i, u8 dir, u8 size) { st.access[i] = {dir, size}; }
    void len(u32 n) { st.length = n; }
    // A word-register field: the e registers exist only in the advanced classes.
    bool w(u32 f) const { return adv || f < 8; }

    bool decode();
    bool low(u8 b0, u8 b1);
    bool prefix01();
    bool bitOrMove(const u8* q, int& inner_len);
    bool memMove32(int at, bool ldc, bool exr);
    bool bitPrefix(u8 b0, u8 b1);
};

// 0x00-0x1F: register and immediate forms, all of length 2.
bool Decoder::low(u8 b0, u8 b1) {
    const u32 hi = b1 >> 4, lo = b1 & 15;
    switch (b0) {
    case 0x00:
        if (b1) return bad();
        mn("nop");
        return true;
    case 0x02:
    case 0x03: {
        const bool ld = b0 == 3;
        if (hi == 0 || (hi == 1 && s)) {
            mn300(ld ? "ldc.b" : "stc.b", ld ? "ldc" : "stc");
            const DisOperandKind cr = hi ? OPK_EXR : OPK_CCR;
            op(ld ? 1 : 0, cr);
            op(ld ? 0 : 1, OPK_REG8, lo);
            return true;
        }
        if ((hi == 2 || hi == 3) && s && lo < 8) {
            mn(ld ? "ldmac" : "stmac");
            const DisOperandKind mr = hi == 2 ? OPK_MACH : OPK_MACL;
            op(ld ? 1 : 0, mr);
            op(ld ? 0 : 1, OPK_REG32, lo);
            return true;
        }
        return bad();
    }
    case 0x04: case 0x05: case 0x06: case 0x07: {
        static const char* const n[4] = {"orc", "xorc", "andc", "ldc.b"};
        if (b0 == 7)
            mn300("ldc.b", "ldc");
        else
            mn(n[b0 - 4]);
        op(0, OPK_IMM, b1);
        op(1, OPK_CCR);
        return true;
    }
    case 0x08: case 0x0C: case 0x0E: case 0x14: case 0x15: case 0x16:
    case 0x18: case 0x1C: case 0x1E: {
        static const char* names[32] = {};
        names[0x08] = "add.b", names[0x0C] = "mov.b", names[0x0E] = "addx.b", names[0x14] = "or.b",
        names[0x15] = "xor.b", names[0x16] = "and.b", names[0x18] = "sub.b", names[0x1C] = "cmp.b",
        names[0x1E] = "subx.b";
        mn(names[b0]);
        op(0, OPK_REG8, hi);
        op(1, OPK_REG8, lo);
        return true;
    }
    case 0x09: case 0x0D: case 0x19: case 0x1D: {
        if (!w(hi) || !w(lo)) return bad();
        mn(b0 == 0x09 ? "add.w" : b0 == 0x0D ? "mov.w" : b0 == 0x19 ? "sub.w" : "cmp.w");
        op(0, OPK_REG16, hi);
        op(1, OPK_REG16, lo);
        return true;
    }
    case 0x0A: case 0x1A:
        if (hi == 0) {
            mn(b0 == 0x0A ? "inc.b" : "dec.b");
            op(0, OPK_REG8, lo);
            return true;
        }
        if (hi >= 8 && adv && lo < 8) {
            mn(b0 == 0x0A ? "add.l" : "sub.l");
            op(0, OPK_REG32, hi & 7);
            op(1, OPK_REG32, lo);
            return true;
        }
        return bad();
    case 0x0B: case 0x1B: {
        const bool up = b0 == 0x0B;
        int n = 0;
        if (lo >= 8 && (hi & 7) != 5) return bad();  // only inc.w/dec.w take e registers
        if (hi == 0 || hi == 8 || (hi == 9 && adv)) {
            n = hi == 0 ? 1 : hi == 8 ? 2 : 4;
            if (adv) {
                mn(up ? "adds.l" : "subs.l");
                op(1, OPK_REG32, lo);
            } else {
                mn(up ? "adds.w" : "subs.w");
                op(1, OPK_REG16, lo);
            }
        } else if (adv && (hi == 5 || hi == 0xD || hi == 7 || hi == 0xF)) {
            n = hi & 8 ? 2 : 1;
            const bool l = (hi & 7) == 7;
            mn(up ? (l ? "inc.l" : "inc.w") : (l ? "dec.l" : "dec.w"));
            op(1, l ? OPK_REG32 : OPK_REG16, lo);
        } else {
            return bad();
        }
        op(0, OPK_IMMCOUNT, u32(n));
        if (lo == 7) st.stack_delta = up ? n : -n;
        return true;
    }
    case 0x0F: case 0x1F:
        if (hi == 0) {
            mn(b0 == 0x0F ? "daa" : "das");
            op(0, OPK_REG8, lo);
            return true;
        }
        if (hi >= 8 && adv && lo < 8) {
            mn(b0 == 0x0F ? "mov.l" : "cmp.l");
            op(0, OPK_REG32, hi & 7);
            op(1, OPK_REG32, lo);
            return true;
        }
        return bad();
    case 0x10: case 0x11: case 0x12: case 0x13: {
        static const char* const base[4][2] = {
            {"shll", "shal"}, {"shlr", "shar"}, {"rotxl", "rotl"}, {"rotxr", "rotr"}};
        const u32 size = hi & 3;  // 0 byte, 1 word, 3 long
        const bool by2 = hi & 4;
        if (size == 2) return bad();
        if (by2 && !s) return bad();
        if (size != 0 && !adv) return bad();
        if (size == 3 && lo >= 8) return bad();
        static const char* const sfx[4] = {".b", ".w", "", ".l"};
        st.plain = std::string(base[b0 - 0x10][hi >> 3]) + sfx[size];
        const DisOperandKind rk = size == 0 ? OPK_REG8 : size == 1 ? OPK_REG16 : OPK_REG32;
        if (by2) {
            op(0, OPK_IMMCOUNT, 2);
            op(1, rk, lo);
        } else {
            op(0, rk, lo);
        }
        return true;
    }
    case 0x17: {
        static const char* const n[16] = {"not.b", "not.w", nullptr, "not.l", nullptr, "extu.w",
                                          nullptr, "extu.l", "neg.b", "neg.w", nullptr, "neg.l",
                                          nullptr, "exts.w", nullptr, "exts.l"};
        if (!n[hi]) return bad();
        const u32 size = hi & 3;
        if (size != 0 && !adv) return bad();
        if (size == 3 && lo >= 8) return bad();
        mn(n[hi]);
        op(0, size == 0 ? OPK_REG8 : size == 1 ? OPK_REG16 : OPK_REG32, lo);
        return true;
    }
    default:
        return bad();
    }
}

// mov.l and ldc.w/stc.w through the 01 00 / 01 40 / 01 41 prefixes: the inner word at `at`.
bool Decoder::memMove32(int at, bool ldc, bool exr) {
    const u8 c0 = p[at], c1 = p[at + 1];
    const u32 a = c1 >> 4, r = c1 & 15;
    const bool store = a & 8;
    const u32 areg = a & 7;
    const DisOperandKind cr = exr ? OPK_EXR : OPK_CCR;
    const u8 size = ldc ? 2 : 4;
    if (ldc) {
        if (r != 0) return bad();
        mn(store ? "stc.w" : "ldc.w");
    } else {
        if (r >= 8) return bad();
        mn("mov.l");
    }
    auto data = [&](int i) {
        if (ldc)
            op(i, cr);
        else
            op(i, OPK_REG32, r);
    };
    // memory operand and data operand ordered by direction
    auto place = [&](DisOperandKind k, u32 v, u32 x = 0) {
        op(store ? 1 : 0, k, v, x);
        data(store ? 0 : 1);
        acc(0, store ? 2 : 1, size);
    };
    switch (c0) {
    case 0x69:
        place(OPK_IND, areg);
        len(at + 2);
        return true;
    case 0x6B:
        if (a == 0 || a == 8) {
            place(OPK_ABS16, be16(at + 2));
            len(at + 4);
            return true;
        }
        if (a == 2 || a == 0xA) {
            place(OPK_ABS32, be32(at + 2));
            len(at + 6);
            return true;
        }
        return bad();
    case 0x6D:
        len(at + 2);
        if (!ldc && areg == 7) {
            mn(store ? "push.l" : "pop.l");
            op(0, OPK_REG32, r);
            acc(0, store ? 2 : 1, 4);
            st.stack_delta = store ? -4 : 4;
            return true;
        }
        place(store ? OPK_PREDEC : OPK_POSTINC, areg);
        if (areg == 7) st.stack_delta = store ? -size : size;
        return true;
    case 0x6F:
        place(OPK_DISP, areg, be16(at + 2));
        len(at + 4);
        return true;
    case 0x78: {
        // 78 a0 6B (2|A)r disp32; the long move also marks a store in the top bit of a.
        if (c1 & 0x0F) return bad();
        const u8 d0 = p[at + 2], d1 = p[at + 3];
        if (d0 != 0x6B) return bad();
        const u32 dh = d1 >> 4, dr = d1 & 15;
        if (dh != 2 && dh != 0xA) return bad();
        if (ldc ? dr != 0 : dr >= 8) return bad();
        const bool st2 = dh == 0xA;
        if ((c1 & 0x80) && (ldc || !st2)) return bad();
        if (!ldc && st2 && !(c1 & 0x80)) return bad();
        mn(ldc ? (st2 ? "stc.w" : "ldc.w") : "mov.l");
        const u32 areg2 = (c1 >> 4) & 7;
        op(st2 ? 1 : 0, OPK_DISP, areg2 | DIS_DISP32, be32(at + 4));
        if (ldc)
            op(st2 ? 0 : 1, cr);
        else
            op(st2 ? 0 : 1, OPK_REG32, dr);
        acc(0, st2 ? 2 : 1, size);
        len(at + 8);
        return true;
    }
    default:
        return bad();
    }
}

bool Decoder::prefix01() {
    const u8 b1 = p[1];
    if (b1 == 0x80) {
        mn("sleep");
        return true;
    }
    if (!adv) return bad();
    const u8 c0 = p[2], c1 = p[3];
    const u32 ch = c1 >> 4, cl = c1 & 15;
    switch (b1) {
    case 0x00:
        return memMove32(2, false, false);
    case 0x10: case 0x20: case 0x30: {
        // ldm.l / stm.l: the stm field names the first register, the ldm field the last.
        if (!s || c0 != 0x6D || cl >= 8 || (ch != 7 && ch != 0xF)) return bad();
        const u32 n = (b1 >> 4) + 1;
        const bool store = ch == 0xF;
        const u32 first = store ? cl : cl - (n - 1);
        if (!store && cl < n - 1) return bad();
        if (first + n - 1 > 7) return bad();
        mn(store ? "stm.l" : "ldm.l");
        op(store ? 0 : 1, OPK_REGLIST, first, first + n - 1);
        op(store ? 1 : 0, store ? OPK_PREDEC : OPK_POSTINC, 7);
        acc(0, store ? 2 : 1, u8(4 * n));
        st.stack_delta = store ? -int(4 * n) : int(4 * n);
        len(4);
        return true;
    }
    case 0x40:
        return memMove32(2, true, false);
    case 0x41:
        if (!s) return bad();
        if (c0 >= 0x04 && c0 <= 0x07) {
            static const char* const n[4] = {"orc", "xorc", "andc", "ldc.b"};
            mn(n[c0 - 4]);
            op(0, OPK_IMM, c1);
            op(1, OPK_EXR);
            len(4);
            return true;
        }
        return memMove32(2, true, true);
    case 0x60:
        if (c0 != 0x6D || (c1 & 0x88)) return bad();
        mn("mac");
        op(0, OPK_POSTINC, ch);
        op(1, OPK_POSTINC, cl);
        st.stack_delta = (ch == 7 ? 2 : 0) + (cl == 7 ? 2 : 0);
        len(4);
        return true;
    case 0xA0:
        mn("clrmac");
        return true;
    case 0xC0: case 0xD0: {
        const bool mul = b1 == 0xC0;
        if (c0 == (mul ? 0x50 : 0x51)) {
            mn(mul ? "mulxs.b" : "divxs.b");
            op(0, OPK_REG8, ch);
            op(1, OPK_REG16, cl);
        } else if (c0 == (mul ? 0x52 : 0x53) && cl < 8) {
            mn(mul ? "mulxs.w" : "divxs.w");
            op(0, OPK_REG16, ch);
            op(1, OPK_REG32, cl);
        } else {
            return bad();
        }
        len(4);
        return true;
    }
    case 0xE0:
        if (!s || c0 != 0x7B || cl != 0xC || ch >= 8) return bad();
        mn("tas");
        op(0, OPK_IND, ch);
        len(4);
        return true;
    case 0xF0:
        if (c0 < 0x64 || c0 > 0x66 || (c1 & 0x88)) return bad();
        mn(c0 == 0x64 ? "or.l" : c0 == 0x65 ? "xor.l" : "and.l");
        op(0, OPK_REG32, ch);
        op(1, OPK_REG32, cl);
        len(4);
        return true;
    default:
        return bad();
    }
}

// The inner word of a bit-operation prefix. `modifying` prefixes (7D, 7F, 6A 18, 6A 38) take the
// bit instructions that write their operand, the others those that only read it.
bool bitInner(Decoder& d, const u8* q, bool modifying) {
    const u8 c0 = q[0], c1 = q[1];
    const u32 ch = c1 >> 4, cl = c1 & 15;
    if (cl != 0) return d.bad();
    static const char* const regForms[4] = {"bset", "bnot", "bclr", "btst"};
    if (c0 >= 0x60 && c0 <= 0x63) {
        if ((c0 == 0x63) == modifying) return d.bad();
        d.mn(regForms[c0 - 0x60]);
        d.op(0, OPK_REG8, ch);
        return true;
    }
    if (c0 >= 0x70 && c0 <= 0x73) {
        if ((c0 == 0x73) == modifying || (ch & 8)) return d.bad();
        d.mn(regForms[c0 - 0x70]);
        d.op(0, OPK_IMMBIT, ch);
        return true;
    }
    if (c0 >= 0x74 && c0 <= 0x77) {
        if (modifying) return d.bad();
        static const char* const n[4][2] = {
            {"bor", "bior"}, {"bxor", "bixor"}, {"band", "biand"}, {"bld", "bild"}};
        d.mn(n[c0 - 0x74][ch >> 3]);
        d.op(0, OPK_IMMBIT, ch & 7);
        return true;
    }
    if (c0 == 0x67) {
        if (!modifying) return d.bad();
        d.mn(ch & 8 ? "bist" : "bst");
        d.op(0, OPK_IMMBIT, ch & 7);
        return true;
    }
    return d.bad();
}

bool Decoder::bitPrefix(u8 b0, u8 b1) {
    bool modifying;
    int plen;
    if (b0 >= 0x7C) {
        modifying = b0 & 1;
        plen = 2;
        if (b0 <= 0x7D) {
            if (b1 & 0x8F) return bad();
            op(1, OPK_IND, b1 >> 4);
        } else {
            op(1, OPK_ABS8, b1);
        }
    } else {
        // 6A 10/18 aaaa, 6A 30/38 aaaaaaaa
        if (!s) return bad();
        modifying = b1 & 8;
        if (b1 & 0x20) {
            op(1, OPK_ABS32, be32(2));
            plen = 6;
        } else {
            op(1, OPK_ABS16, be16(2));
            plen = 4;
        }
    }
    if (!bitInner(*this, p + plen, modifying)) return false;
    acc(0, 1, 1);
    acc(1, 2, 1);
    len(plen + 2);
    return true;
}

// Register-operand bit instructions and the word logic forms (60-67, 70-77).
bool Decoder::bitOrMove(const u8* q, int& inner_len) {
    const u8 c0 = q[0], c1 = q[1];
    const u32 ch = c1 >> 4, cl = c1 & 15;
    inner_len = 2;
    static const char* const regForms[4] = {"bset", "bnot", "bclr", "btst"};
    if (c0 <= 0x63) {
        mn(regForms[c0 - 0x60]);
        op(0, OPK_REG8, ch);
        op(1, OPK_REG8, cl);
        return true;
    }
    if (c0 <= 0x66) {
        if (!adv) return bad();
        mn(c0 == 0x64 ? "or.w" : c0 == 0x65 ? "xor.w" : "and.w");
        op(0, OPK_REG16, ch);
        op(1, OPK_REG16, cl);
        return true;
    }
    if (c0 == 0x67) {
        mn(ch & 8 ? "bist" : "bst");
        op(0, OPK_IMMBIT, ch & 7);
        op(1, OPK_REG8, cl);
        return true;
    }
    if (c0 <= 0x73) {
        if (ch & 8) return bad();
        mn(regForms[c0 - 0x70]);
        op(0, OPK_IMMBIT, ch);
        op(1, OPK_REG8, cl);
        return true;
    }
    static const char* const n[4][2] = {
        {"bor", "bior"}, {"bxor", "bixor"}, {"band", "biand"}, {"bld", "bild"}};
    mn(n[c0 - 0x74][ch >> 3]);
    op(0, OPK_IMMBIT, ch & 7);
    op(1, OPK_REG8, cl);
    return true;
}

bool Decoder::decode() {
    const u8 b0 = p[0], b1 = p[1];
    const u32 hi = b1 >> 4, lo = b1 & 15;
    if (b0 == 0x01) return prefix01();
    if (b0 < 0x20) return low(b0, b1);
    if (b0 >= 0x80) {
        static const char* const n[8] = {"add.b", "addx.b", "cmp.b", "subx.b",
                                         "or.b",  "xor.b",  "and.b", "mov.b"};
        mn(n[(b0 >> 4) - 8]);
        op(0, OPK_IMM, b1);
        op(1, OPK_REG8, b0 & 15);
        return true;
    }
    if (b0 < 0x30) {
        mn("mov.b");
        op(0, OPK_ABS8, b1);
        op(1, OPK_REG8, b0 & 15);
        acc(0, 1, 1);
        return true;
    }
    if (b0 < 0x40) {
        mn("mov.b");
        op(0, OPK_REG8, b0 & 15);
        op(1, OPK_ABS8, b1);
        acc(0, 2, 1);
        return true;
    }
    if (b0 < 0x50) {
        mn(kCond[b0 & 15]);
        op(0, OPK_BRANCH8, b1);
        st.flow = (b0 & 15) == 0 ? DIS_FLOW_BRA : DIS_FLOW_BCC;
        return true;
    }
    const u8 pwb = u8(pw);
    switch (b0) {
    case 0x50: case 0x51:
        if (!w(lo)) return bad();
        mn300(b0 == 0x50 ? "mulxu.b" : "divxu.b", b0 == 0x50 ? "mulxu" : "divxu");
        op(0, OPK_REG8, hi);
        op(1, OPK_REG16, lo);
        return true;
    case 0x52: case 0x53:
        if (!adv || lo >= 8) return bad();
        mn(b0 == 0x52 ? "mulxu.w" : "divxu.w");
        op(0, OPK_REG16, hi);
        op(1, OPK_REG32, lo);
        return true;
    case 0x54:
        if (b1 != 0x70) return bad();
        mn("rts");
        st.flow = DIS_FLOW_RETURN;
        acc(0, 1, pwb);
        return true;
    case 0x55:
        mn("bsr");
        op(0, OPK_BRANCH8, b1);
        st.flow = 0x241;
        acc(0, 2, pwb);
        return true;
    case 0x56:
        if (b1 != 0x70 && b1 != 0xF0) return bad();
        mn(b1 == 0x70 ? "rte" : "rtb");
        st.flow = DIS_FLOW_RETURN;
        acc(0, 1, pwb);
        return true;
    case 0x57:
        if (b1 == 0x70) {
            mn("brk");
            st.flow = 0x108;
            return true;
        }
        // every other second byte is a trapa, shown with its whole high nibble
        if (!adv) return bad();
        mn("trapa");
        op(0, OPK_IMMBIT, hi);
        acc(0, 2, pwb);
        return true;
    case 0x58:
        if (!adv || lo != 0) return bad();
        mn(kCond[hi]);
        op(0, OPK_BRANCH16, be16(2));
        st.flow = hi == 0 ? DIS_FLOW_BRA : DIS_FLOW_BCC;
        len(4);
        return true;
    case 0x59: case 0x5D:
        if (b1 & 0x8F) return bad();
        mn(b0 == 0x59 ? "jmp" : "jsr");
        op(0, OPK_IND, hi);
        st.flow = b0 == 0x59 ? DIS_FLOW_INDIRECT : 0x044;
        if (b0 == 0x5D) acc(0, 2, pwb);
        return true;
    case 0x5A: case 0x5E:
        if (!adv && b1 != 0) return bad();
        mn(b0 == 0x5A ? "jmp" : "jsr");
        op(0, OPK_ABS24, be24(1));
        st.flow = b0 == 0x5A ? 0x201 : 0x241;
        if (b0 == 0x5E) acc(0, 2, pwb);
        len(4);
        return true;
    case 0x5B: case 0x5F:
        mn(b0 == 0x5B ? "jmp" : "jsr");
        op(0, OPK_MEMIND, b1);
        st.flow = b0 == 0x5B ? DIS_FLOW_INDIRECT : 0x041;
        acc(0, 1, pwb);
        if (b0 == 0x5F) acc(1, 2, pwb);
        return true;
    case 0x5C:
        if (!adv || b1 != 0) return bad();
        mn("bsr");
        op(0, OPK_BRANCH16, be16(2));
        st.flow = 0x241;
        acc(0, 2, pwb);
        len(4);
        return true;
    case 0x60: case 0x61: case 0x62: case 0x63:
    case 0x64: case 0x65: case 0x66: case 0x67:
    case 0x70: case 0x71: case 0x72: case 0x73:
    case 0x74: case 0x75: case 0x76: case 0x77: {
        int n = 2;
        return bitOrMove(p, n);
    }
    case 0x68: case 0x69: case 0x6C: case 0x6D: {
        const bool word = b0 & 1;
        if (word && !w(lo)) return bad();
        const bool store = hi & 8;
        const u32 a = hi & 7;
        const DisOperandKind dk = word ? OPK_REG16 : OPK_REG8;
        const bool incdec = b0 >= 0x6C;
        const u8 size = word ? 2 : 1;
        if (b0 == 0x6D && a == 7) {
            mn300(store ? "push.w" : "pop.w", store ? "push" : "pop");
            op(0, OPK_REG16, lo);
            acc(0, store ? 2 : 1, 2);
            st.stack_delta = store ? -2 : 2;
            return true;
        }
        mn(word ? "mov.w" : "mov.b");
        const DisOperandKind mk = !incdec ? OPK_IND : store ? OPK_PREDEC : OPK_POSTINC;
        op(store ? 1 : 0, mk, a);
        op(store ? 0 : 1, dk, lo);
        acc(0, store ? 2 : 1, size);
        if (incdec && a == 7) st.stack_delta = store ? -2 : 2;
        return true;
    }
    case 0x6A: case 0x6B: {
        const bool word = b0 == 0x6B;
        if (!word && (hi == 1 || hi == 3) && (lo == 0 || lo == 8)) return bitPrefix(b0, b1);
        if (word && !w(lo)) return bad();
        const DisOperandKind dk = word ? OPK_REG16 : OPK_REG8;
        const bool store = hi & 8;
        const u32 form = hi & 7;
        const u8 size = word ? 2 : 1;
        if (form == 0 || (form == 4 && !word)) {
            mn(form == 4 ? (store ? "movtpe" : "movfpe") : word ? "mov.w" : "mov.b");
            op(store ? 1 : 0, OPK_ABS16, be16(2));
            op(store ? 0 : 1, dk, lo);
            if (form == 0) acc(0, store ? 2 : 1, size);
            len(4);
            return true;
        }
        if (form == 2 && adv) {
            mn(word ? "mov.w" : "mov.b");
            op(store ? 1 : 0, OPK_ABS32, be32(2));
            op(store ? 0 : 1, dk, lo);
            acc(0, store ? 2 : 1, size);
            len(6);
            return true;
        }
        return bad();
    }
    case 0x6E: case 0x6F: {
        const bool word = b0 == 0x6F;
        if (word && !w(lo)) return bad();
        const bool store = hi & 8;
        mn(word ? "mov.w" : "mov.b");
        op(store ? 1 : 0, OPK_DISP, hi & 7, be16(2));
        op(store ? 0 : 1, word ? OPK_REG16 : OPK_REG8, lo);
        acc(0, store ? 2 : 1, word ? 2 : 1);
        len(4);
        return true;
    }
    case 0x78: {
        // 78 a0 6A/6B (2|A)r disp32
        if (!adv || (b1 & 0x8F)) return bad();
        const u8 c0 = p[2], c1 = p[3];
        if (c0 != 0x6A && c0 != 0x6B) return bad();
        const u32 ch = c1 >> 4, cl = c1 & 15;
        if (ch != 2 && ch != 0xA) return bad();
        const bool word = c0 == 0x6B;
        if (word && !w(cl)) return bad();
        const bool store = ch == 0xA;
        mn(word ? "mov.w" : "mov.b");
        op(store ? 1 : 0, OPK_DISP, hi | DIS_DISP32, be32(4));
        op(store ? 0 : 1, word ? OPK_REG16 : OPK_REG8, cl);
        acc(0, store ? 2 : 1, word ? 2 : 1);
        len(8);
        return true;
    }
    case 0x79: {
        if (hi > 6 || (hi != 0 && !adv) || !w(lo)) return bad();
        static const char* const n[7] = {"mov.w", "add.w", "cmp.w", "sub.w",
                                         "or.w",  "xor.w", "and.w"};
        mn(n[hi]);
        const u32 imm = be16(2);
        op(0, OPK_IMM16, imm);
        op(1, OPK_REG16, lo);
        if (lo == 7 && hi == 1) st.stack_delta = std::int32_t(imm);
        if (lo == 7 && hi == 3) st.stack_delta = -std::int32_t(imm);
        len(4);
        return true;
    }
    case 0x7A: {
        if (hi > 6 || !adv || lo >= 8) return bad();
        static const char* const n[7] = {"mov.l", "add.l", "cmp.l", "sub.l",
                                         "or.l",  "xor.l", "and.l"};
        mn(n[hi]);
        const u32 imm = be32(2);
        op(0, OPK_IMM32, imm);
        op(1, OPK_REG32, lo);
        // Negated as an unsigned word: #0x80000000 moves SP by -2^31, which has no int32 negation.
        if (lo == 7 && hi == 1) st.stack_delta = std::int32_t(imm);
        if (lo == 7 && hi == 3) st.stack_delta = std::int32_t(0u - imm);
        len(6);
        return true;
    }
    case 0x7B:
        if (p[2] != 0x59 || p[3] != 0x8F) return bad();
        if (b1 == 0x5C)
            mn300("eepmov.b", "eepmov");
        else if (b1 == 0xD4 && adv)
            mn("eepmov.w");
        else
            return bad();
        len(4);
        return true;
    case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        return bitPrefix(b0, b1);
    default:
        return bad();
    }
}

}  // namespace

void DIS_DecodeH8() {
    DisDecodeState& st = DIS_State();
    st.invalid = 0;
    st.flow = 0;
    st.plain.clear();
    st.alt.clear();
    st.length = 2;
    for (auto& sl : st.slot) sl = {};
    st.access[0] = st.access[1] = {};
    st.alt_worth_keeping = false;
    const CpuCode& cpu = CPU_Current();
    Decoder d{st, st.code, cpu.advanced, cpu.h8s, cpu.pointer_width};
    if (!d.decode()) {
        st.invalid = 1;
        st.plain.clear();
        st.length = 2;
        st.slot[0] = {OPK_DATAWORD, d.be16(0), 0};
        st.slot[1] = st.slot[2] = {};
        st.access[0] = st.access[1] = {};
    }
}
