// Decoding and the register data instructions of the H8 interpreter.
#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <utility>

#include "cpu/iss_move.h"

namespace iss {
namespace {

enum AluOp { kAdd, kSub, kCmp, kAddx, kSubx, kOr, kXor, kAnd, kMov };

template <int S>
constexpr std::uint32_t Mask() {
    return S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
template <int S>
constexpr std::uint32_t Sign() {
    return S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;
}
template <int S, class C>
inline std::uint32_t Get(const C& c, unsigned f) {
    if constexpr (S == 1) return GetB(c, f);
    else if constexpr (S == 2) return GetW(c, f);
    else return c.reg[f & 7];
}
template <int S, class C>
inline std::uint32_t Kn(const C& c, unsigned f) {
    if constexpr (S == 1) return KnB(c, f);
    else if constexpr (S == 2) return KnW(c, f);
    else return c.known[f & 7];
}
template <int S, class C>
inline void Set(C& c, unsigned f, std::uint32_t v, std::uint32_t k) {
    if constexpr (S == 1) SetB(c, f, v, k);
    else if constexpr (S == 2) SetW(c, f, v, k);
    else SetL(c, f, v, k);
}

// Rd = Rd op src for the arithmetic and logic families; src_known is the source's known mask.
template <int S, class C>
ISS_HOT void Alu(C& c, unsigned rd, std::uint32_t src, std::uint32_t src_known, AluOp op) {
    constexpr std::uint32_t m = Mask<S>(), s = Sign<S>();
    const std::uint32_t d = Get<S>(c, rd);
    if (op == kMov) {
        Set<S>(c, rd, src, src_known);
        SetNZV0(c, src, (src_known & m) == m, s);
        return;
    }
    bool known = (Kn<S>(c, rd) & m) == m && (src_known & m) == m;
    std::uint32_t r = 0;
    switch (op) {
        case kAdd:
            r = (d + src) & m;
            SetFlags(c, r, known, d, src, s | 0x2F, kPlainAddition);
            break;
        case kSub:
        case kCmp:
            r = (d - src) & m;
            SetFlags(c, r, known, d, src, s | 0x2F, kPlainSubtraction);
            if (op == kCmp) return;
            break;
        case kAddx:
        case kSubx: {
            const std::uint32_t carry = Flag(c, ISS_C);
            known = known && FlagKnown(c, ISS_C);
            r = (op == kAddx ? d + src + carry : d - src - carry) & m;
            // The older classes leave Z alone for a zero result (so that a chain of bytes tests
            // the whole value) and clear it for any other; the H8S sets it from the result.
            const std::uint32_t fw = (!c.h8s && r == 0) ? (s | 0x2B) : (s | 0x2F);
            SetFlags(c, r, known, d, src, fw, op == kAddx ? kAddition : kSubtraction);
            break;
        }
        case kOr: r = d | src; SetNZV0(c, r, known, s); break;
        case kXor: r = d ^ src; SetNZV0(c, r, known, s); break;
        case kAnd: r = d & src; SetNZV0(c, r, known, s); break;
        case kMov: break;
    }
    Set<S>(c, rd, r, known ? m : 0);
}

// INC and DEC: N Z V as Rd + n or Rd - n; H and C untouched.
template <int S, class C>
ISS_HOT void IncDec(C& c, unsigned rd, std::uint32_t n, bool dec) {
    constexpr std::uint32_t m = Mask<S>(), s = Sign<S>();
    const std::uint32_t d = Get<S>(c, rd);
    const bool known = (Kn<S>(c, rd) & m) == m;
    const std::uint32_t r = (dec ? d - n : d + n) & m;
    SetFlags(c, r, known, d, n, s | ISS_N | ISS_Z | ISS_V, dec ? kPlainSubtraction : kPlainAddition);
    Set<S>(c, rd, r, known ? m : 0);
}

// ADDS and SUBS: whole address register, no flags.
template <class C>
inline void AddsSubs(C& c, unsigned r, std::uint32_t n, bool sub) {
    r &= 7;
    c.reg[r] = (sub ? c.reg[r] - n : c.reg[r] + n) & c.width_mask;
    c.known[r] = RegKnown(c, r) ? kAll : 0;
}

template <int S, class C>
inline void Unary(C& c, unsigned rd, unsigned op) {
    constexpr std::uint32_t m = Mask<S>(), s = Sign<S>();
    const std::uint32_t d = Get<S>(c, rd);
    const bool known = (Kn<S>(c, rd) & m) == m;
    std::uint32_t r;
    if (op == 0) {  // NOT
        r = ~d & m;
        SetNZV0(c, r, known, s);
    } else {  // NEG
        r = (0 - d) & m;
        SetFlags(c, r, known, 0, d, s | 0x2F, kPlainSubtraction);
    }
    Set<S>(c, rd, r, known ? m : 0);
}

// EXTU/EXTS: widen the low half of the operand into the whole.
template <int S, class C>
inline void Extend(C& c, unsigned rd, bool sign) {
    constexpr std::uint32_t m = Mask<S>(), s = Sign<S>();
    constexpr std::uint32_t half = S == 2 ? 0xFFu : 0xFFFFu;
    constexpr std::uint32_t hsign = S == 2 ? 0x80u : 0x8000u;
    const std::uint32_t d = Get<S>(c, rd) & half;
    const bool known = (Kn<S>(c, rd) & half) == half;
    const std::uint32_t r = (sign && (d & hsign)) ? (d | (m & ~half)) : d;
    SetNZV0(c, r, known, s);
    Set<S>(c, rd, r, known ? m : 0);
}

// One step of a shift or rotate. family 0 SHLL/SHAL, 1 SHLR/SHAR, 2 ROTXL/ROTL, 3 ROTXR/ROTR;
// second selects the second instruction of the pair.
template <int S, unsigned family, class C>
ISS_HOT void Shift1(C& c, unsigned rd, bool second) {
    constexpr std::uint32_t m = Mask<S>(), s = Sign<S>();
    const std::uint32_t d = Get<S>(c, rd);
    bool known = (Kn<S>(c, rd) & m) == m;
    const std::uint32_t cin = Flag(c, ISS_C);
    std::uint32_t r, cout;
    switch (family) {
        case 0:
            cout = (d & s) != 0;
            r = (d << 1) & m;
            break;
        case 1:
            cout = d & 1;
            r = (d >> 1) | (second ? (d & s) : 0);
            break;
        case 2:
            cout = (d & s) != 0;
            if (second) {
                r = ((d << 1) | cout) & m;
            } else {
                r = ((d << 1) | cin) & m;
                known = known && FlagKnown(c, ISS_C);
            }
            break;
        default:
            cout = d & 1;
            if (second) {
                r = (d >> 1) | (cout ? s : 0);
            } else {
                r = (d >> 1) | (cin ? s : 0);
                known = known && FlagKnown(c, ISS_C);
            }
            break;
    }
    SetNZV0(c, r, known, s);
    PutFlag(c, ISS_C, cout != 0);
    if (family == 0 && second) PutFlag(c, ISS_V, ((r & s) != 0) != (cout != 0));
    Set<S>(c, rd, r, known ? m : 0);
}

template <int S, unsigned family, class C>
ISS_HOT void Shift(C& c, unsigned rd, bool second, int times) {
    Shift1<S, family>(c, rd, second);
    if (times == 2) Shift1<S, family>(c, rd, second);
}

template <unsigned family, class C>
ISS_HOT int ExecShift(C& c, std::uint32_t lo) {
    const bool second = (lo & 0x80) != 0;
    const unsigned rd = lo & 0xF;
    switch ((lo >> 4) & 7) {
        case 0: Shift<1, family>(c, rd, second, 1); return 0;
        case 1:
            if (!c.extended) return 1;
            Shift<2, family>(c, rd, second, 1);
            return 0;
        case 3:
            if (!c.extended || (rd & 8)) return 1;
            Shift<4, family>(c, rd, second, 1);
            return 0;
        case 4:
            if (!c.h8s) return 1;
            Shift<1, family>(c, rd, second, 2);
            return 0;
        case 5:
            if (!c.h8s) return 1;
            Shift<2, family>(c, rd, second, 2);
            return 0;
        case 7:
            if (!c.h8s || (rd & 8)) return 1;
            Shift<4, family>(c, rd, second, 2);
            return 0;
        default: return 1;
    }
}

template <class C>
void Daa(C& c, unsigned rd) {
    const std::uint32_t v = GetB(c, rd);
    const bool cf = Flag(c, ISS_C), hf = Flag(c, ISS_H);
    const bool low = (v & 0x0F) > 9;
    std::uint32_t add = 0;
    bool cout = cf;
    if (cf) {
        add = (!hf && !low) ? 0x60 : 0x66;
    } else if (!hf) {
        if (!low) {
            if (v >= 0xA0) { add = 0x60; cout = true; }
        } else if (v >= 0x90) {
            add = 0x66; cout = true;
        } else {
            add = 0x06;
        }
    } else if (v >= 0xA0) {
        add = 0x66; cout = true;
    } else {
        add = 0x06;
    }
    const std::uint32_t r = (v + add) & 0xFF;
    const bool known = KnB(c, rd) == 0xFF && FlagKnown(c, ISS_C) && FlagKnown(c, ISS_H);
    SetFlags(c, r, known, 0, 0, 0x80 | ISS_N | ISS_Z, kLogic);
    PutFlag(c, ISS_C, cout);
    SetB(c, rd, r, KB(known));
}

template <class C>
void Das(C& c, unsigned rd) {
    const std::uint32_t v = GetB(c, rd);
    std::uint32_t sub = 0;
    if (Flag(c, ISS_H)) sub += 0x06;
    if (Flag(c, ISS_C)) sub += 0x60;
    const std::uint32_t r = (v - sub) & 0xFF;
    const bool known = KnB(c, rd) == 0xFF && FlagKnown(c, ISS_C) && FlagKnown(c, ISS_H);
    SetFlags(c, r, known, 0, 0, 0x80 | ISS_N | ISS_Z, kLogic);
    SetB(c, rd, r, KB(known));
}

// ORC, XORC, ANDC, LDC #xx:8 on CCR.
template <class C>
void CcrImmediate(C& c, unsigned op, std::uint32_t imm) {
    std::uint32_t v = Ccr(c);
    auto&& k = c.known[ISS_CCR];
    switch (op) {
        case 4: v = (v | imm) & 0xFF; k |= imm; break;
        case 5: v = (v ^ imm) & 0xFF; break;
        case 6: v = (v & imm) & 0xFF; k |= ~imm & 0xFF; break;
        default: v = imm; k = 0xFF; break;
    }
    SetCcr(c, v);
}

// The bit operations on a register byte (60-63, 67, 70-77).
template <unsigned hi, class C>
ISS_HOT int ExecBitRegister(C& c, std::uint32_t lo) {
    const unsigned rd = lo & 0xF;
    if (hi >= 0x70 && hi <= 0x73 && (lo & 0x80)) return 1;
    std::uint32_t bit;
    bool bit_known;
    const std::uint32_t op = BitDecode(c, hi, lo, bit, bit_known);
    std::uint32_t v = GetB(c, rd), k = KnB(c, rd);
    bool write = false;
    if (BitOp(c, op, bit, bit_known, v, k, write)) return 1;
    if (write) SetB(c, rd, v, k);
    return 0;
}

}  // namespace

// MULXU/MULXS/DIVXU/DIVXS: the byte forms (50, 51) take a byte source and a word destination,
// the word forms (52, 53) a word source and a long destination.
template <class C>
int ExecMulDiv(C& c, std::uint32_t op, std::uint32_t lo, bool sign) {
    const unsigned rs = lo >> 4, rd = lo & 0xF;
    const bool word = op >= 0x52;
    if (word ? (!c.extended || (rd & 8)) : (!c.extended && rd >= 8)) return 1;
    const unsigned bits = word ? 16 : 8;
    const std::uint32_t sm = word ? 0xFFFFu : 0xFFu;   // source size
    const std::uint32_t dm = word ? kAll : 0xFFFFu;    // destination size
    const std::uint32_t s = word ? GetW(c, rs) : GetB(c, rs);
    const bool sk = (word ? KnW(c, rs) : KnB(c, rs)) == sm;
    const std::uint32_t d = word ? c.reg[rd] : GetW(c, rd);
    const std::uint32_t dk = word ? c.known[rd] : KnW(c, rd);
    auto sx = [](std::uint32_t v, unsigned n) {
        return std::int64_t(std::int32_t(v << (32 - n)) >> (32 - n));
    };
    auto put = [&](std::uint32_t v, bool k) {
        if (word) {
            SetL(c, rd, v, KL(k));
        } else {
            SetW(c, rd, v, KW(k));
        }
    };
    if (!(op & 1)) {  // multiply the low half of the destination by the source
        const bool k = sk && (dk & sm) == sm;
        const std::uint32_t p =
            (sign ? std::uint32_t(sx(d & sm, bits) * sx(s, bits)) : (d & sm) * s) & dm;
        if (sign) SetFlags(c, p, k, 0, 0, (word ? 0x80000000u : 0x8000u) | ISS_N | ISS_Z, kLogic);
        put(p, k);
        return 0;
    }
    if (s == 0) {  // the destination stays as it was
        PutFlag(c, ISS_Z, true);
        PutFlagKnown(c, ISS_Z, sk);
        return 0;
    }
    const bool k = sk && (dk & dm) == dm;
    const std::int64_t dv = sign ? sx(d, 2 * bits) : std::int64_t(d & dm);
    const std::int64_t sv = sign ? sx(s, bits) : std::int64_t(s);
    const std::int64_t q = dv / sv, r = dv % sv;
    put(((std::uint32_t(r) & sm) << bits) | (std::uint32_t(q) & sm), k);
    PutFlag(c, ISS_Z, false);
    PutFlag(c, ISS_N, (q & (std::int64_t(1) << (bits - 1))) != 0);
    PutFlagKnown(c, ISS_Z | ISS_N, k);
    return 0;
}

namespace {

template <class C>
int ExecEepmov(C& c, std::uint32_t w1) {
    const std::uint32_t w2 = Fetch(c);
    if (w2 != 0x598F) return 1;
    const bool word = w1 == 0x7BD4;
    if (word && !c.extended) return 1;
    const std::uint32_t count = word ? GetW(c, 4) : GetB(c, 12);
    if (count == 0) return 0;
    if (word) {
        SetW(c, 4, count - 1, KnW(c, 4));
        std::uint32_t k = 0;
        const std::uint32_t v = Read16(c, c.reg[5], c.known[5], k);
        Write16(c, c.reg[6], c.known[6], v, k);
    } else {
        SetB(c, 12, count - 1, KnB(c, 12));
        std::uint32_t k = 0;
        const std::uint32_t v = Read8(c, c.reg[5], c.known[5], k);
        Write8(c, c.reg[6], c.known[6], v, k);
    }
    const std::uint32_t unit = word ? 2 : 1;
    c.reg[5] = (c.reg[5] + unit) & c.width_mask;
    c.reg[6] = (c.reg[6] + unit) & c.width_mask;
    c.reg[ISS_PC] = (c.reg[ISS_PC] - 4) & c.width_mask;
    return 0;
}

// One instruction whose first byte is HI (a constant, so each table entry below keeps only its
// own case of the switches).
template <unsigned HI, class C, unsigned LOH = 16>
int ExecFirst(C& c, std::uint32_t word) {
    // Below 16, LOH is the high nibble of the second byte, for which a decoded instruction chose
    // this handler: every field and check that depends on it folds away.
    const std::uint32_t lo = LOH < 16 ? ((word & 0x0F) | (LOH << 4)) : (word & 0xFF);
    const std::uint32_t w1 = (HI << 8) | lo;
    if constexpr ((HI >= 0x68 && HI <= 0x6F) || HI == 0x78) return ExecMoveT<HI, 0>(c, w1);
    constexpr std::uint32_t hi = HI;
    const unsigned rs = lo >> 4, rd = lo & 0xF;
    switch (hi >> 4) {
        case 0x2: {  // MOV.B @aa:8,Rd
            std::uint32_t k = 0;
            const std::uint32_t v = Read8(c, 0xFFFF00u | lo, kAll, k);
            SetB(c, hi & 0xF, v, k);
            SetNZV0(c, v, k == 0xFF, 0x80);
            return 0;
        }
        case 0x3: {  // MOV.B Rs,@aa:8
            const std::uint32_t v = GetB(c, hi & 0xF), k = KnB(c, hi & 0xF);
            Write8(c, 0xFFFF00u | lo, kAll, v, k);
            SetNZV0(c, v, k == 0xFF, 0x80);
            return 0;
        }
        case 0x4:  // Bcc d:8
            if (Condition(c, hi & 0xF)) {
                c.reg[ISS_PC] = (c.reg[ISS_PC] + Sext8(lo)) & c.width_mask;
            }
            return 0;
        case 0x8: Alu<1>(c, hi & 0xF, lo, kAll, kAdd); return 0;
        case 0x9: Alu<1>(c, hi & 0xF, lo, kAll, kAddx); return 0;
        case 0xA: Alu<1>(c, hi & 0xF, lo, kAll, kCmp); return 0;
        case 0xB: Alu<1>(c, hi & 0xF, lo, kAll, kSubx); return 0;
        case 0xC: Alu<1>(c, hi & 0xF, lo, kAll, kOr); return 0;
        case 0xD: Alu<1>(c, hi & 0xF, lo, kAll, kXor); return 0;
        case 0xE: Alu<1>(c, hi & 0xF, lo, kAll, kAnd); return 0;
        case 0xF: Alu<1>(c, hi & 0xF, lo, kAll, kMov); return 0;
        default: break;
    }
    const bool ew = !c.extended && (rs >= 8 || rd >= 8);  // a word operand names an E register
    switch (hi) {
        case 0x00: return w1 == 0 ? 0 : 1;
        case 0x01: return ExecPrefix01(c, w1);
        case 0x02:
        case 0x03: {
            const bool ld = hi == 0x03;
            switch (rs) {
                case 0:
                    if (ld) {
                        SetCcr(c, GetB(c, rd));
                        c.known[ISS_CCR] = KnB(c, rd);
                    } else {
                        SetB(c, rd, Ccr(c), c.known[ISS_CCR]);
                    }
                    return 0;
                case 1:
                    if (!c.h8s) return 1;
                    if (ld) {
                        c.reg[ISS_EXR] = GetB(c, rd);
                        c.known[ISS_EXR] = KnB(c, rd);
                    } else {
                        SetB(c, rd, c.reg[ISS_EXR], c.known[ISS_EXR]);
                    }
                    return 0;
                case 2:
                case 3: {
                    if (!c.h8s || (rd & 8)) return 1;
                    const int mac = rs == 2 ? ISS_MACH : ISS_MACL;
                    if (ld) {
                        c.reg[mac] = c.reg[rd] & c.width_mask;
                        c.known[mac] = c.known[rd] & c.width_mask;
                    } else {
                        c.reg[rd] = c.reg[mac] & c.width_mask;
                        c.known[rd] = c.known[mac] & c.width_mask;
                    }
                    return 0;
                }
                default: return 1;
            }
        }
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07: CcrImmediate(c, hi, lo); return 0;
        case 0x08: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kAdd); return 0;
        case 0x09:
            if (ew) return 1;
            Alu<2>(c, rd, GetW(c, rs), KnW(c, rs), kAdd);
            return 0;
        case 0x0A:
            if (rs == 0) {
                IncDec<1>(c, rd, 1, false);
                return 0;
            }
            if (!(lo & 0x80) || (lo & 8) || !c.extended) return 1;
            Alu<4>(c, rd, c.reg[rs & 7], c.known[rs & 7], kAdd);
            return 0;
        case 0x0B:
        case 0x1B: {
            const bool sub = hi == 0x1B;
            switch (rs) {
                case 0x0: if (rd & 8) return 1; AddsSubs(c, rd, 1, sub); return 0;
                case 0x8: if (rd & 8) return 1; AddsSubs(c, rd, 2, sub); return 0;
                case 0x9:
                    if ((rd & 8) || !c.extended) return 1;
                    AddsSubs(c, rd, 4, sub);
                    return 0;
                case 0x5:
                case 0xD:
                    if (!c.extended) return 1;
                    IncDec<2>(c, rd, rs == 5 ? 1 : 2, sub);
                    return 0;
                case 0x7:
                case 0xF:
                    if (!c.extended || (rd & 8)) return 1;
                    IncDec<4>(c, rd, rs == 7 ? 1 : 2, sub);
                    return 0;
                default: return 1;
            }
        }
        case 0x0C: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kMov); return 0;
        case 0x0D:
            if (ew) return 1;
            Alu<2>(c, rd, GetW(c, rs), KnW(c, rs), kMov);
            return 0;
        case 0x0E: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kAddx); return 0;
        case 0x0F:
            if (rs == 0) {
                Daa(c, rd);
                return 0;
            }
            if (!(lo & 0x80) || (lo & 8) || !c.extended) return 1;
            Alu<4>(c, rd, c.reg[rs & 7], c.known[rs & 7], kMov);
            return 0;
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13: return ExecShift<hi & 3>(c, lo);
        case 0x14: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kOr); return 0;
        case 0x15: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kXor); return 0;
        case 0x16: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kAnd); return 0;
        case 0x17:
            switch (rs) {
                case 0x0: Unary<1>(c, rd, 0); return 0;
                case 0x8: Unary<1>(c, rd, 1); return 0;
                case 0x1:
                case 0x9:
                    if (!c.extended) return 1;
                    Unary<2>(c, rd, rs >> 3);
                    return 0;
                case 0x3:
                case 0xB:
                    if (!c.extended || (rd & 8)) return 1;
                    Unary<4>(c, rd, rs >> 3);
                    return 0;
                case 0x5:
                case 0xD:
                    if (!c.extended) return 1;
                    Extend<2>(c, rd, rs == 0xD);
                    return 0;
                case 0x7:
                case 0xF:
                    if (!c.extended || (rd & 8)) return 1;
                    Extend<4>(c, rd, rs == 0xF);
                    return 0;
                default: return 1;
            }
        case 0x18: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kSub); return 0;
        case 0x19:
            if (ew) return 1;
            Alu<2>(c, rd, GetW(c, rs), KnW(c, rs), kSub);
            return 0;
        case 0x1A:
            if (rs == 0) {
                IncDec<1>(c, rd, 1, true);
                return 0;
            }
            if (!(lo & 0x80) || (lo & 8) || !c.extended) return 1;
            Alu<4>(c, rd, c.reg[rs & 7], c.known[rs & 7], kSub);
            return 0;
        case 0x1C: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kCmp); return 0;
        case 0x1D:
            if (ew) return 1;
            Alu<2>(c, rd, GetW(c, rs), KnW(c, rs), kCmp);
            return 0;
        case 0x1E: Alu<1>(c, rd, GetB(c, rs), KnB(c, rs), kSubx); return 0;
        case 0x1F:
            if (rs == 0) {
                Das(c, rd);
                return 0;
            }
            if (!(lo & 0x80) || (lo & 8) || !c.extended) return 1;
            Alu<4>(c, rd, c.reg[rs & 7], c.known[rs & 7], kCmp);
            return 0;
        case 0x50:
        case 0x51: return ExecMulDiv(c, hi, lo, false);
        case 0x52:
        case 0x53:
            if (!c.extended) return 1;
            return ExecMulDiv(c, hi, lo, false);
        case 0x54: case 0x55: case 0x56: case 0x57: case 0x58: case 0x59:
        case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
            return ExecControl(c, w1);
        case 0x60:
        case 0x61:
        case 0x62:
        case 0x63:
        case 0x67:
        case 0x70: case 0x71: case 0x72: case 0x73:
        case 0x74: case 0x75: case 0x76: case 0x77:
            return ExecBitRegister<hi>(c, lo);
        case 0x64:
        case 0x65:
        case 0x66: {
            if (!c.extended) return 1;
            const AluOp op = hi == 0x64 ? kOr : hi == 0x65 ? kXor : kAnd;
            Alu<2>(c, rd, GetW(c, rs), KnW(c, rs), op);
            return 0;
        }
        case 0x79: {
            if (rs > 6) return 1;
            if (!c.extended && (rs != 0 || rd >= 8)) return 1;
            static const AluOp ops[7] = {kMov, kAdd, kCmp, kSub, kOr, kXor, kAnd};
            const std::uint32_t imm = Fetch(c);
            Alu<2>(c, rd, imm, kAll, ops[rs]);
            return 0;
        }
        case 0x7A: {
            if (rs > 6 || (rd & 8) || !c.extended) return 1;
            static const AluOp ops[7] = {kMov, kAdd, kCmp, kSub, kOr, kXor, kAnd};
            const std::uint32_t imm = Fetch32(c);
            Alu<4>(c, rd, imm, kAll, ops[rs]);
            return 0;
        }
        case 0x7B:
            if (w1 != 0x7B5C && w1 != 0x7BD4) return 1;
            return ExecEepmov(c, w1);
        case 0x7C:
        case 0x7D: {
            if (lo & 0x8F) return 1;
            const unsigned r = rs & 7;
            return ExecBitMemory(c, c.reg[r] & c.width_mask, c.known[r], hi == 0x7D);
        }
        case 0x7E:
        case 0x7F: return ExecBitMemory(c, 0xFFFF00u | lo, kAll, hi == 0x7F);
        default: return 1;
    }
}

template <class C>
using Handler = int (*)(C&, std::uint32_t);

template <class C, std::size_t... I>
constexpr std::array<Handler<C>, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
    return {&ExecFirst<unsigned(I), C>...};
}
template <class C>
constexpr std::array<Handler<C>, 256> kFirstByte = MakeTable<C>(std::make_index_sequence<256>{});

// The first bytes whose second byte's high nibble names registers or forms that the handler,
// inlined whole, decodes: a decoded instruction takes a handler made for its nibble.
constexpr bool ByNibble(unsigned hi) { return (hi >= 0x02 && hi <= 0x1F) || (hi >= 0x60 && hi <= 0x7A); }

// The entry of the instruction at PC. A PC beyond the address space (a relative branch may wrap
// past it) takes the full path, so that an entry's PC behind it is always the one it computes.
inline const Decoded* EntryAt(std::uint32_t pc, std::uint32_t address_mask) {
    if (pc & (~address_mask | 1)) return g_undecoded;
    return &g_decodes.block[pc >> ISS_BLOCK_SHIFT][(pc & ISS_BLOCK_MASK) >> 1];
}

// Runs the entry n and, through its handler, the chain behind it, which may run left
// instructions in all. PC stands at n.
ISS_HOT int Enter(IssRun& c, const Decoded* n, std::uint32_t left) {
    // Its words are direct fetches of the budget too; when they would overrun it, the full path
    // takes the instruction and the routines the rest.
    std::uint32_t budget;
    if (left == 0 || __builtin_sub_overflow(c.direct_left, std::uint32_t(n->count), &budget)) {
        c.left = left;
        return kChainEnd;
    }
    c.direct_left = budget;
    if (c.recorder) [[unlikely]] LogEntry(c, n);
    return n->run(c, n, left - 1);
}

// The first bytes whose instructions fetch words behind their first.
constexpr bool MayFetch(unsigned hi) {
    return hi == 0x01 || hi == 0x58 || hi == 0x5A || hi == 0x5C || hi == 0x5E || hi == 0x6A || hi == 0x6B ||
           hi == 0x6E || hi == 0x6F || (hi >= 0x78 && hi <= 0x7F);
}


// Goes on behind e, an instruction on registers alone, which leaves PC's word where it was: PC
// is set only where the chain ends, since nothing reads it on the way.
ISS_HOT int Straight(IssRun& c, const Decoded* e, std::uint32_t left) {
    const Decoded* const n = e->after;
    std::uint32_t budget;
    if (left == 0 || __builtin_sub_overflow(c.direct_left, std::uint32_t(n->count), &budget)) {
        c.reg[ISS_PC] = e->next;
        c.left = left;
        if (c.recorder) LogNotRun(c, n);
        return kChainEnd;
    }
    c.direct_left = budget;
    return n->run(c, n, left - 1);
}

// The first bytes whose instructions, unless a routine does, never move PC themselves: all but
// the branches, calls, returns and exceptions, and EEPMOV, which runs itself again.
constexpr bool KeepsPc(unsigned hi) { return (hi < 0x40 || hi > 0x5F) && hi != 0x7B; }

// The handler of a decoded instruction: what follows it is read before it runs, since it may
// drop its own entry; straight-line code takes the entry behind it without a lookup.
template <unsigned HI, unsigned LOH>
int Chained(IssRun& c, const Decoded* e, std::uint32_t left) {
    if constexpr (MayFetch(HI)) c.wp = e->words + 1;
    if constexpr (RegistersOnly(HI)) {
        const int r = ExecFirst<HI, IssRun, LOH>(c, e->words[0]);
        if (r == 0) return Straight(c, e, left);
        c.reg[ISS_PC] = e->next;
        c.left = left;
        if (c.recorder) LogNotRun(c, e->after);
        return r;
    }
    const std::uint32_t next = e->next;
    const Decoded* const after = e->after;
    c.reg[ISS_PC] = next;
    const int r = ExecFirst<HI, IssRun, LOH>(c, e->words[0]);
    if (r != 0 || c.end_chain) {
        c.left = left;
        return r != 0 ? r : kChainEnd;
    }
    if constexpr (KeepsPc(HI)) return Enter(c, after, left);
    const std::uint32_t pc = c.reg[ISS_PC];
    return Enter(c, pc == next ? after : EntryAt(pc, c.address_mask), left);
}

// Bcc with condition cond: the entry and PC it goes to were worked out when it was decoded.
template <unsigned cond>
int Branch(IssRun& c, const Decoded* e, std::uint32_t left) {
    if (!Condition(c, cond)) {
        c.reg[ISS_PC] = e->next;
        return Enter(c, e->after, left);
    }
    c.reg[ISS_PC] = e->target;
    return Enter(c, e->taken ? e->taken : EntryAt(e->target, c.address_mask), left);
}

using ChainHandler = int (*)(IssRun&, const Decoded*, std::uint32_t);
template <std::size_t... I>
constexpr std::array<ChainHandler, sizeof...(I)> MakeFormTable(std::index_sequence<I...>) {
    return {&Chained<unsigned(I >> 4), ByNibble(unsigned(I >> 4)) ? unsigned(I & 15) : 16u>...};
}
// Indexed by the first word's top twelve bits.
constexpr std::array<ChainHandler, 4096> kForm = MakeFormTable(std::make_index_sequence<4096>{});
template <std::size_t... I>
constexpr std::array<ChainHandler, sizeof...(I)> MakeBranchTable(std::index_sequence<I...>) {
    return {&Branch<unsigned(I)>...};
}
constexpr std::array<ChainHandler, 16> kBranch = MakeBranchTable(std::make_index_sequence<16>{});

inline int Exec(IssContext& c) {
    const std::uint32_t w1 = Fetch(c);
    return kFirstByte<IssContext>[w1 >> 8](c, w1);
}

}  // namespace

template int ExecMulDiv<IssContext>(IssContext&, std::uint32_t, std::uint32_t, bool);
template int ExecMulDiv<IssRun>(IssRun&, std::uint32_t, std::uint32_t, bool);

}  // namespace iss

namespace iss {

namespace {
std::uint32_t FetchOutsideWindow(IssContext& c) {
    const std::uint32_t a = c.reg[ISS_PC] & c.address_mask;
    if (c.fetch == FlatFetch) {
        if (std::size_t(a) + 1 >= c.flat_size) throw FetchFault{};
        c.direct_left = 0xFFFFFFFF;   // flat memory keeps no time
        c.fetch_window = c.flat;
        c.fetch_base = 0;
        c.fetch_limit = std::uint32_t(c.flat_size - 1);
        c.reg[ISS_PC] = (c.reg[ISS_PC] + 2) & c.width_mask;
        return (std::uint32_t(c.flat[a]) << 8) | c.flat[a + 1];
    }
    if (c.pages && c.direct_left) {
        const std::uint32_t b = (a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK;
        const std::uint32_t block = a & ~std::uint32_t(ISS_BLOCK_MASK);
        const std::uint8_t* p = c.pages->read[b];
        std::uint32_t first = 0, last = ISS_BLOCK_MASK;   // the window's bytes in the block
        if (!p && GranuleDirect(*c.pages, c.pages->read_slow, a, 2)) {
            // The run of granules around PC that take no routine.
            const std::uint64_t slow = c.pages->read_slow[b];
            unsigned lo = (a & ISS_BLOCK_MASK) >> ISS_GRANULE_SHIFT, hi = lo;
            while (lo > 0 && !((slow >> (lo - 1)) & 1)) --lo;
            while (hi < 63 && !((slow >> (hi + 1)) & 1)) ++hi;
            p = c.pages->bytes[b];
            first = lo << ISS_GRANULE_SHIFT;
            last = ((hi + 1) << ISS_GRANULE_SHIFT) - 1;
        }
        if (p && (a & ISS_BLOCK_MASK) < last) {
            --c.direct_left;
            c.fetch_window = p + first;
            c.fetch_base = block + first;
            c.fetch_limit = last - first;
            c.reg[ISS_PC] = (c.reg[ISS_PC] + 2) & c.width_mask;
            const std::uint32_t w = (std::uint32_t(p[a & ISS_BLOCK_MASK]) << 8) | p[(a & ISS_BLOCK_MASK) + 1];
            if (c.recorder) [[unlikely]] Record(c, a, w, c.recorder->fetch | 2);
            return w;
        }
    }
    if (c.fetch == nullptr) throw FetchFault{};
    const std::int32_t w = c.fetch();
    if (w < 0) throw FetchFault{};
    return std::uint32_t(w) & 0xFFFF;
}
}  // namespace

std::uint32_t FetchMiss(IssContext& c) {
    ++g_fetched;
    const std::uint32_t w = FetchOutsideWindow(c);
    if (g_counting) c.fetch_limit = 0;
    return w;
}

}  // namespace iss

namespace iss {

Decoded g_undecoded[kDecodedTable];
DecodeCache g_decodes;
std::uint32_t g_fetched = 0;
bool g_counting = false;

void DropDecodesIn(Decoded* block, std::uint32_t offset, std::uint32_t size) {
    // An entry holds up to kMaxWords words from its start address on.
    const std::uint32_t reach = 2 * kMaxWords - 1;
    const std::uint32_t first = offset > reach ? offset - reach : 0;
    const std::uint32_t last = std::min(offset + size - 1, ISS_BLOCK_MASK);
    for (std::uint32_t i = (first + 1) >> 1; i <= last >> 1; ++i) block[i].run = UndecodedEntry;
}

int UndecodedEntry(IssRun& c, const Decoded* e, std::uint32_t left) {
    // Back to where the chain stood before it came here; an instruction on registers alone
    // before it left PC's word behind.
    c.reg[ISS_PC] = e->pc;
    return UnknownEntry(c, e, left);
}

int UnknownEntry(IssRun& c, const Decoded* e, std::uint32_t left) {
    if (c.recorder) {
        // Entered, it was logged last: it did not run after all. Straight on from an
        // instruction before it, nothing was: it must stop the instructions that follow there.
        IssRecorder& r = *c.recorder;
        if (r.log_next != r.log && r.log_next[-1] == reinterpret_cast<std::uintptr_t>(e)) --r.log_next;
        else LogNotRun(c, e);
    }
    c.left = left + 1;
    c.direct_left += e->count;
    return kNotDecoded;
}

namespace {
// Empties a table of decoded instructions; its entries keep their PCs.
void ClearTable(Decoded* table) {
    ISS_FlushRecords();
    for (Decoded* e = table; e != table + kDecodedTable; ++e) {
        const std::uint32_t pc = e->pc;
        *e = Decoded{};
        e->pc = pc;
    }
}


// The bindings may have changed since the last call.
void ForgetFetchWindow(IssContext& c) { c.fetch_limit = 0; }

// What decides whether an encoding runs: entries decoded for another class or mode are dropped.
std::uint32_t DecodeConfig(const IssContext& c) {
    return 1u | (c.extended ? 2u : 0u) | (c.h8s ? 4u : 0u) | (c.advanced ? 8u : 0u);
}

// The instruction at pc (masked, no entry there) on the full path. When it executed, lies wholly
// inside one block whose bytes the direct path reads, and did not change its own bytes, it is
// kept for the next time.
__attribute__((noinline)) int DecodeAndRun(IssRun& c, std::uint32_t pc) {
    const std::uint32_t b = (pc >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK;
    const std::uint32_t off = pc & ISS_BLOCK_MASK;
    const std::uint8_t* bytes = c.pages->bytes[b];
    std::uint16_t words[kMaxWords] = {};
    const std::uint32_t room = std::min<std::uint32_t>(kMaxWords, (ISS_BLOCK_MASK + 1 - off) / 2);
    if (bytes && !(pc & 1)) {
        for (std::uint32_t i = 0; i < room; ++i)
            words[i] = std::uint16_t((bytes[off + 2 * i] << 8) | bytes[off + 2 * i + 1]);
    }
    struct Counting {
        Counting() { g_counting = true, g_fetched = 0; }
        ~Counting() { g_counting = false; }
    };
    int r;
    {
        const Counting counting;
        const WholeCcr whole(c);
        ForgetFetchWindow(c);
        r = Exec(Ctx());
    }
    const std::uint32_t n = g_fetched;
    if (r != 0 || !bytes || (pc & 1) || n == 0 || n > room) return r;
    if (!c.pages->read[b] && (c.pages->read_slow[b] & ~c.pages->decode_ok[b] & GranuleSpan(off, off + 2 * n - 1))) return r;
    for (std::uint32_t i = 0; i < n; ++i)
        if (words[i] != ((bytes[off + 2 * i] << 8) | bytes[off + 2 * i + 1])) return r;
    Decoded*& block = g_decodes.block[b];
    if (block == g_undecoded) {
        Decoded* fresh = new (std::nothrow) Decoded[kDecodedTable];
        if (!fresh) return r;
        const std::uint32_t base = pc & ~ISS_BLOCK_MASK;
        for (std::uint32_t i = 0; i < kDecodedTable; ++i) fresh[i].pc = (base + 2 * i) & c.width_mask;
        block = fresh;
        g_decodes.used[g_decodes.used_count++] = std::uint16_t(b);
    }
    g_decodes.granules[b] |= GranuleSpan(off, off + 2 * n - 1);
    Decoded& e = block[off >> 1];
    // The log may name the entry with other words (a write next to code drops it, and it comes
    // back as it was).
    if (e.count && (e.count != n || !std::equal(words, words + n, e.words))) ISS_FlushRecords();
    std::copy(words, words + n, e.words);
    e.count = std::uint8_t(n);
    e.after = &block[(off >> 1) + n];
    e.next = (pc + 2 * n) & c.width_mask;
    e.run = kForm[words[0] >> 4];
    // Bcc d:8 and d:16 (it ran, so the class has it) go to their target directly.
    const unsigned hi = words[0] >> 8;
    const bool near = hi >= 0x40 && hi <= 0x4F;
    if (near || hi == 0x58) {
        e.target = (e.next + (near ? Sext8(words[0]) : Sext16(words[1]))) & c.width_mask;
        const bool here = !(e.target & (~c.address_mask | 1)) && (e.target >> ISS_BLOCK_SHIFT) == b;
        e.taken = here ? &block[(e.target & ISS_BLOCK_MASK) >> 1] : nullptr;
        e.run = kBranch[near ? hi & 0xF : (words[0] >> 4) & 0xF];
    }
    return r;
}

// The round without the known words: the simulator's memory answers every value fully known and
// nothing reads the known words, so every register counts as known throughout.
int RoundWithoutKnown(IssRun& c, std::uint32_t max, std::uint32_t* executed) {
    IssContext& full = c;
    std::fill(std::begin(full.known), std::end(full.known), kAll);
    // Entries hold the bytes of one direct memory.
    if (g_decodes.config != DecodeConfig(c) || g_decodes.pages != c.pages ||
        g_decodes.address_mask != c.address_mask || g_decodes.width_mask != c.width_mask) {
        ISS_ForgetDecodes();
        g_decodes.config = DecodeConfig(c);
        g_decodes.pages = c.pages;
        g_decodes.address_mask = c.address_mask;
        g_decodes.width_mask = c.width_mask;
    }
    // The direct memory may have sent granules to the routines since (a far end that watches
    // fetches does): their decoded code must be fetched again.
    for (std::uint32_t i = 0; i < g_decodes.used_count; ++i) {
        const std::uint32_t b = g_decodes.used[i];
        if (c.pages->read[b] || !(c.pages->read_slow[b] & ~c.pages->decode_ok[b] & g_decodes.granules[b])) continue;
        ClearTable(g_decodes.block[b]);
        g_decodes.granules[b] = 0;
    }
    // The mask does not move during a round.
    const std::uint32_t address_mask = c.address_mask;
    // Chains are kept short, so that a build without sibling calls stays within a small stack.
    constexpr std::uint32_t kChain = 256;
    std::uint32_t rest = max;   // not yet given to a chain
    c.left = 0;
    int r = 0;
    g_decodes.running = true;
    SetCcr(c, c.reg[ISS_CCR]);
    try {
        for (;;) {
            KeepLogRoom(c);
            if (c.left == 0) {
                if (rest == 0) break;
                c.left = std::min(rest, kChain);
                rest -= c.left;
            }
            const std::uint32_t given = c.left;
            c.end_chain = false;
            r = Enter(c, EntryAt(c.reg[ISS_PC], address_mask), given);
            if (r != kChainEnd && r != kNotDecoded) break;   // invalid
            r = 0;
            if ((c.run & c.keep_going) == 0) break;
            // After a chain, look again from PC (the empty entry behind a block's end leads to the
            // next block's); an entry at PC that cannot run itself goes to the full path.
            if (c.left != given) continue;
            --c.left;
            r = DecodeAndRun(c, c.reg[ISS_PC] & address_mask);
            if (r != 0 || (c.run & c.keep_going) == 0) break;
        }
    } catch (const FetchFault&) {
        r = 1;
    }
    c.reg[ISS_CCR] = Ccr(c);
    g_decodes.running = false;
    if (executed) *executed = max - rest - c.left;
    c.left = 0;
    c.end_chain = false;
    return r;
}

}  // namespace
}  // namespace iss

void iss::ForgetDecodesFor(const IssRecorder* recorder) {
    DecodeCache& d = g_decodes;
    for (Decoded*& block : d.block) {
        if (block == g_undecoded) continue;
        if (d.running) {
            // A round holds places in the tables: empty them and keep them.
            ClearTable(block);
        } else {
            ForgetTable(recorder, block);
            block = g_undecoded;
        }
    }
    std::fill(std::begin(d.granules), std::end(d.granules), 0);
    if (!d.running) d.used_count = 0;
}

void ISS_ForgetDecodes() { iss::ForgetDecodesFor(iss::Ctx().recorder); }

void ISS_CodeWritten(std::uint32_t address, std::uint32_t length) {
    // Only the 24-bit space the interpreter addresses holds decoded code.
    for (std::uint64_t at = address, end = std::uint64_t{address} + length; at < end && at <= 0xFFFFFF;) {
        const std::uint64_t next = std::min<std::uint64_t>(end, (at | ISS_BLOCK_MASK) + 1);
        iss::CodeWritten(std::uint32_t(at), std::uint32_t(next - at));
        at = next;
    }
}

int ISS_Execute() {
    IssContext& c = iss::Ctx();
    iss::ForgetFetchWindow(c);
    iss::KeepLogRoom(c);
    try {
        return iss::Exec(c);
    } catch (const iss::FetchFault&) {
        return 1;
    }
}

int ISS_ExecuteRound(std::uint32_t max, std::uint32_t* executed) {
    IssContext& c = iss::Ctx();
    iss::ForgetFetchWindow(c);
    if (c.known_unused && c.pages && !c.trace_regs && !c.expected_load && !c.expected_store)
        return iss::RoundWithoutKnown(iss::g_run, max, executed);
    std::uint32_t n = 0;
    int r = 0;
    try {
        while (n < max) {
            ++n;
            iss::KeepLogRoom(c);
            r = iss::Exec(c);
            if (r != 0 || (c.run & c.keep_going) == 0) break;
        }
    } catch (const iss::FetchFault&) {
        r = 1;
    }
    if (executed) *executed = n;
    return r;
}
