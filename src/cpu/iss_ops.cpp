// Memory operands, control flow and the 01-prefixed instructions of the H8 interpreter.
#include "cpu/iss_move.h"

namespace iss {
namespace {


// Pushes the return address of a call.
template <class C>
void PushReturn(C& c) {
    // PC must already stand behind the whole instruction, so callers fetch any extension word
    // before they push.
    if (c.advanced) {
        Push32(c, c.reg[ISS_PC], c.known[ISS_PC]);
    } else {
        Push16(c, c.reg[ISS_PC] & 0xFFFF, c.known[ISS_PC] & 0xFFFF);
    }
}
// PC's known state is all or nothing: it is known when every bit inside address_mask is. With a
// 24-bit mask, known 0x00FFFFFF is enough and becomes kAll, while one unknown address bit makes
// the whole PC unknown.
template <class C>
void JumpTo(C& c, std::uint32_t target, std::uint32_t known) {
    c.reg[ISS_PC] = target & c.address_mask & c.width_mask;
    c.known[ISS_PC] = known == kAll || (known & c.address_mask) == c.address_mask ? kAll : 0;
}


}  // namespace

// The H8S prefixes 6A1x/6A3x: bit operations on @aa:16 and @aa:32.
template <class C>
int ExecBitAbsolute(C& c, std::uint32_t lo) {
    // Leaves 10, 18, 30 and 38, apart from bit 6, which ExecMoveT has already excluded through its
    // mode test. Bit 5 selects the 32-bit address and bit 3 the operations that may write: 6A18 is
    // a modifying one on @aa:16, 6A30 a testing one on @aa:32.
    if (!c.h8s || (lo & 0x87)) return 1;
    const std::uint32_t a = (lo & 0x20) ? Fetch32(c) : Sext16(Fetch(c));
    return ExecBitMemory(c, a, kAll, (lo & 0x08) != 0);
}

// Control register moves: LDC.W/STC.W with a memory operand carry the register in the word's
// high byte (and, when stored, in both bytes, as exception frames do).
template <class C>
int MoveControl(C& c, bool store, int creg, std::uint32_t a, std::uint32_t ak) {
    if (store) {
        // A CCR of 0x84 is stored as 0x8484, and its known bits are doubled the same way so that
        // both bytes keep their state.
        const std::uint32_t v = (creg == ISS_CCR ? Ccr(c) : c.reg[creg]) & 0xFF, k = c.known[creg] & 0xFF;
        Write16(c, a, ak, (v << 8) | v, (k << 8) | k);
    } else {
        std::uint32_t k = 0;
        const std::uint32_t v = Read16(c, a, ak, k);
        if (creg == ISS_CCR) SetCcr(c, v >> 8);
        else c.reg[creg] = v >> 8;
        c.known[creg] = k >> 8;
    }
    return 0;
}

namespace {

// Saves or restores two to four consecutive registers on the stack. The count comes from the first
// word (0110 gives 2, 0130 gives 4) and the direction and named register from the second, which
// must address through ER7.
template <class C>
int ExecLdmStm(C& c, std::uint32_t w1) {
    const std::uint32_t w2 = Fetch(c);
    if (!c.h8s) return 1;
    const int count = int((w1 >> 4) & 0xF) + 1;
    if ((w2 & 0xFF08) != 0x6D00 || ((w2 & 0x70) != 0x70)) return 1;
    const bool store = (w2 & 0x80) != 0;
    // With four registers, a store may start at ER4 at the latest and a load must end at ER3 or
    // higher.
    const unsigned r0 = w2 & 7;
    // the list lies within ER0-ER7: it does not wrap around
    if (store ? r0 + unsigned(count) > 8 : r0 + 1 < unsigned(count)) return 1;
    if (store) {
        // The list starts at the named register; they are pushed in ascending order.
        if (c.expected_store) TraceCheck(c, ISS_SP, std::uint32_t(-4), true);
        for (int i = 0; i < count; ++i) {
            const unsigned r = (r0 + i) & 7;
            Push32(c, c.reg[r], c.known[r]);
        }
    } else {
        // The list ends at the named register; they are popped in descending order.
        if (c.expected_load) TraceCheck(c, ISS_SP, 0, false);
        // Runs opposite to the store loop, so what was pushed as ER4, ER5, ER6 comes back as ER6,
        // ER5, ER4, each into its own register.
        for (int i = 0; i < count; ++i) {
            const unsigned r = (r0 - i) & 7;
            std::uint32_t k = 0;
            const std::uint32_t v = Pop32(c, k);
            SetL(c, r, v, k);
        }
    }
    return 0;
}

// Multiplies the words at two post-incremented pointers and adds the product to the accumulator
// kept in MACH and MACL.
template <class C>
int ExecMac(C& c) {
    const std::uint32_t w2 = Fetch(c);
    if ((w2 & 0xFF88) != 0x6D00) return 1;
    const unsigned n = (w2 >> 4) & 7, m = w2 & 7;
    if (c.expected_load) TraceCheck(c, n, 0, false);
    std::uint32_t k1 = 0, k2 = 0;
    const std::uint32_t a = Read16(c, c.reg[n], c.known[n], k1);
    c.reg[n] = (c.reg[n] + 2) & c.width_mask;
    // Read only after the first pointer has moved. If n and m name the same register holding
    // 0x1000, the operands come from 0x1000 and 0x1002 and it ends at 0x1004.
    const std::uint32_t b = Read16(c, c.reg[m], c.known[m], k2);
    c.reg[m] = (c.reg[m] + 2) & c.width_mask;
    // Signed words into a 42-bit signed accumulator (MACH holds its top 10 bits).
    const std::int64_t product = std::int64_t(std::int16_t(a)) * std::int16_t(b);
    std::int64_t acc = (std::int64_t(c.reg[ISS_MACH] & 0x3FF) << 32) | c.reg[ISS_MACL];
    // Bit 41 is the sign: MACH 0x3FF with MACL 0xFFFFFFFF gives 2^42 - 1 here, which becomes -1.
    if (acc & (std::int64_t(1) << 41)) acc -= std::int64_t(1) << 42;
    std::int64_t sum = acc + product;
    const std::int64_t lim = std::int64_t(1) << 41;
    // On overflow the sum wraps within 42 bits, so 2^41 - 1 plus 1 turns into -2^41. The overflow
    // bit is sticky: later MACs leave it set and 01A0 clears it.
    if (sum >= lim || sum < -lim) {
        c.reg[ISS_MACOVF] |= 2;
        sum &= (std::int64_t(1) << 42) - 1;
        if (sum & lim) sum -= std::int64_t(1) << 42;
    }
    const std::uint64_t u = std::uint64_t(sum);
    std::uint32_t mach = std::uint32_t(u >> 32) & 0x3FF;
    // Bit 9 is copied upwards, so 0x200 becomes 0xFFFFFE00 and the N flag can be taken from bit
    // 31.
    if (mach & 0x200) mach |= 0xFFFFFC00u;
    // A carry can spread one unknown bit through the whole sum, so the result is known entirely or
    // not at all.
    const bool known = k1 == 0xFFFF && k2 == 0xFFFF && c.known[ISS_MACH] == kAll &&
                       c.known[ISS_MACL] == kAll;
    c.reg[ISS_MACH] = mach & c.width_mask;
    c.reg[ISS_MACL] = std::uint32_t(u) & c.width_mask;
    c.known[ISS_MACH] = c.known[ISS_MACL] = known ? kAll : 0;
    PutFlag(c, ISS_V, (c.reg[ISS_MACOVF] & 2) != 0);
    PutFlag(c, ISS_Z, sum == 0);
    PutFlag(c, ISS_N, (mach & 0x80000000u) != 0);
    return 0;
}

// 01C0 goes with the multiplications (50, 52) and 01D0 with the divisions (51, 53); a crossed pair
// such as 01C0 51xx is refused.
template <class C>
int ExecMulDivSigned(C& c, std::uint32_t w1, std::uint32_t w2) {
    const std::uint32_t op = w2 >> 8;
    const bool ok = w1 == 0x01C0 ? (op == 0x50 || op == 0x52) : (op == 0x51 || op == 0x53);
    return ok ? ExecMulDiv(c, op, w2 & 0xFF, true) : 1;
}

template <class C>
int ExecTas(C& c, std::uint32_t w2) {
    if ((w2 & 0xFF8F) != 0x7B0C) return 1;
    const unsigned r = (w2 >> 4) & 7;
    if (c.expected_load) TraceCheck(c, r, 0, false);
    std::uint32_t k = 0;
    const std::uint32_t a = c.reg[r] & c.width_mask;
    const std::uint32_t v = Read8(c, a, c.known[r], k);
    // The flags describe the byte before bit 7 is set, so a program can tell whether it was set
    // already. A byte of 0x00 gives Z and is written back as 0x80.
    SetNZV0(c, v, k == 0xFF, 0x80);
    // Bit 7 is known after the write even if the byte read was not.
    Write8(c, a, c.known[r], v | 0x80, k | 0x80);
    return 0;
}

}  // namespace

// Fetches the operation word itself, so it must be called after the address words have been
// fetched. The byte is read in either case and written back only if BitOp asks for it.
template <class C>
int ExecBitMemory(C& c, std::uint32_t address, std::uint32_t address_known,
                  bool writable) {
    const std::uint32_t w = Fetch(c);
    const std::uint32_t op = w >> 8, lo = w & 0xFF;
    if (lo & 0x0F) return 1;
    bool ok;
    if (writable) {
        // For 70-73 bit 7 of the low byte must be clear. For 67 and 74-77 it is let through, as it
        // selects the inverted form there.
        ok = op == 0x60 || op == 0x61 || op == 0x62 || op == 0x67 ||
             ((op == 0x70 || op == 0x71 || op == 0x72) && !(lo & 0x80));
    } else {
        ok = op == 0x63 || (op == 0x73 && !(lo & 0x80)) || (op >= 0x74 && op <= 0x77);
    }
    if (!ok) return 1;
    std::uint32_t bit;
    bool bit_known;
    const std::uint32_t bop = BitDecode(c, op, lo, bit, bit_known);
    std::uint32_t k = 0;
    std::uint32_t v = Read8(c, address, address_known, k);
    bool write = false;
    BitOp(c, bop, bit, bit_known, v, k, write);
    if (write) Write8(c, address, address_known, v, k);
    return 0;
}

// Turns prefix and first byte into template arguments: 6D70 with prefix 2 gives key 0x26D and runs
// ExecMoveT<0x6D, 2>. A form without its own case here is refused.
template <class C>
int ExecMove(C& c, std::uint32_t w, int prefix) {
    // Only the prefixed forms come here; the plain ones are dispatched directly.
    switch ((w >> 8) | (unsigned(prefix) << 8)) {
        case 0x169: return ExecMoveT<0x69, 1>(c, w);
        case 0x16B: return ExecMoveT<0x6B, 1>(c, w);
        case 0x16D: return ExecMoveT<0x6D, 1>(c, w);
        case 0x16F: return ExecMoveT<0x6F, 1>(c, w);
        case 0x178: return ExecMoveT<0x78, 1>(c, w);
        case 0x269: return ExecMoveT<0x69, 2>(c, w);
        case 0x26B: return ExecMoveT<0x6B, 2>(c, w);
        case 0x26D: return ExecMoveT<0x6D, 2>(c, w);
        case 0x26F: return ExecMoveT<0x6F, 2>(c, w);
        case 0x278: return ExecMoveT<0x78, 2>(c, w);
        case 0x369: return ExecMoveT<0x69, 3>(c, w);
        case 0x36B: return ExecMoveT<0x6B, 3>(c, w);
        case 0x36D: return ExecMoveT<0x6D, 3>(c, w);
        case 0x36F: return ExecMoveT<0x6F, 3>(c, w);
        case 0x378: return ExecMoveT<0x78, 3>(c, w);
        default: return 1;
    }
}

template <class C>
int ExecPrefix01(C& c, std::uint32_t w1) {
    // Tested before the extended check, so SLEEP works on every model while the other 01 forms
    // need an extended one.
    if (w1 == 0x0180) {  // SLEEP
        StopRun(c);
        return 0;
    }
    if (!c.extended) return 1;
    switch (w1) {
        case 0x0100: {
            const std::uint32_t w2 = Fetch(c);
            const std::uint32_t h2 = w2 >> 8;
            if (h2 != 0x69 && h2 != 0x6B && h2 != 0x6D && h2 != 0x6F && h2 != 0x78) return 1;
            return ExecMove(c, w2, 1);
        }
        case 0x0110:
        case 0x0120:
        case 0x0130: return ExecLdmStm(c, w1);
        case 0x0140:
        case 0x0141: {
            const std::uint32_t w2 = Fetch(c);
            const std::uint32_t h2 = w2 >> 8;
            if (w1 == 0x0141 && !c.h8s) return 1;
            // The immediate operations on EXR: OR, XOR, AND and load. Only the load makes the
            // whole byte known; the other three leave its known bits as they were.
            if (w1 == 0x0141 && h2 >= 0x04 && h2 <= 0x07) {
                std::uint32_t& v = c.reg[ISS_EXR];
                const std::uint32_t imm = w2 & 0xFF;
                switch (h2) {
                    case 4: v = (v | imm) & 0xFF; break;
                    case 5: v = (v ^ imm) & 0xFF; break;
                    case 6: v = (v & imm) & 0xFF; break;
                    default: v = imm; c.known[ISS_EXR] = 0xFF; break;
                }
                return 0;
            }
            if (h2 != 0x69 && h2 != 0x6B && h2 != 0x6D && h2 != 0x6F && h2 != 0x78) return 1;
            return ExecMove(c, w2, w1 == 0x0140 ? 2 : 3);
        }
        case 0x0160: return ExecMac(c);
        case 0x01A0:
            c.reg[ISS_MACH] = c.reg[ISS_MACL] = 0;
            c.known[ISS_MACH] = c.known[ISS_MACL] = kAll;
            // Clears the sticky overflow too, otherwise the next MAC would report V again.
            c.reg[ISS_MACOVF] &= ~2u;
            return 0;
        case 0x01C0:
        case 0x01D0: {
            const std::uint32_t w2 = Fetch(c);
            return ExecMulDivSigned(c, w1, w2);
        }
        case 0x01E0: return ExecTas(c, Fetch(c));
        case 0x01F0: {
            const std::uint32_t w2 = Fetch(c);
            const std::uint32_t h2 = w2 >> 8;
            // 64, 65 and 66 are the long OR, XOR and AND. Bits 3 and 7 must be clear because both
            // fields name ER0-ER7.
            if (h2 < 0x64 || h2 > 0x66 || (w2 & 0x88)) return 1;
            const unsigned s = (w2 >> 4) & 7, d = w2 & 7;
            const std::uint32_t r = h2 == 0x64 ? (c.reg[d] | c.reg[s])
                                  : h2 == 0x65 ? (c.reg[d] ^ c.reg[s])
                                               : (c.reg[d] & c.reg[s]);
            const bool k = c.known[d] == kAll && c.known[s] == kAll;
            SetNZV0(c, r, k, 0x80000000u);
            SetL(c, d, r, KL(k));
            return 0;
        }
        default: return 1;
    }
}

// Branches, calls, returns and traps. Calls push the return address before PC is overwritten, and
// targets carry their known bits into JumpTo.
template <class C>
int ExecControl(C& c, std::uint32_t w1) {
    const std::uint32_t hi = w1 >> 8, lo = w1 & 0xFF;
    if (hi < 0x50) {  // Bcc d:8
        if (Condition(c, hi & 0xF)) {
            // Relative to the instruction behind the branch: at 0x100 a displacement of 0xFE is -2
            // from 0x102 and so branches to itself.
            c.reg[ISS_PC] = (c.reg[ISS_PC] + Sext8(lo)) & c.width_mask;
        }
        return 0;
    }
    switch (hi) {
        case 0x54: {  // RTS
            if (lo != 0x70) return 1;
            if (c.expected_load) TraceCheck(c, ISS_SP, 0, false);
            std::uint32_t k = 0;
            const std::uint32_t v = c.advanced ? Pop32(c, k) : Pop16(c, k);
            // A 16-bit return address has no upper half to be unknown. Without the filled bits, an
            // address_mask wider than 16 bits would make PC unknown.
            JumpTo(c, v, c.advanced ? k : (k | 0xFFFF0000u));
            return 0;
        }
        case 0x55:  // BSR d:8
            PushReturn(c);
            c.reg[ISS_PC] = (c.reg[ISS_PC] + Sext8(lo)) & c.width_mask;
            return 0;
        case 0x56: {
            // 56F0, like 5770 below, ends the run and touches neither stack nor PC here.
            if (lo == 0xF0) {
                StopRun(c);
                return 0;
            }
            if (lo != 0x70) return 1;
            // RTE
            if (c.expected_load) TraceCheck(c, ISS_SP, 0, false);
            std::uint32_t k = 0, v;
            // The EXR word lies on top of the frame, so it has to come off before CCR and PC.
            if (c.exr_frame) {
                v = Pop16(c, k);
                c.reg[ISS_EXR] = v & 0xFF;
                c.known[ISS_EXR] = k & 0xFF;
            }
            if (c.advanced) {
                v = Pop32(c, k);
                // One long holds both: 0x80012345 gives CCR 0x80 and PC 0x012345. The CCR byte's
                // known bits are forced on for the jump so that they cannot make PC unknown.
                SetCcr(c, v >> 24);
                c.known[ISS_CCR] = k >> 24;
                JumpTo(c, v & 0xFFFFFF, (k & 0xFFFFFF) | 0xFF000000u);
            } else {
                v = Pop16(c, k);
                SetCcr(c, v & 0xFF);
                c.known[ISS_CCR] = k & 0xFF;
                v = Pop16(c, k);
                JumpTo(c, v, k | 0xFFFF0000u);
            }
            return 0;
        }
        case 0x57: {
            if (lo == 0x70) {
                StopRun(c);
                return 0;
            }
            if (!c.extended) return 1;
            // TRAPA #n
            const std::uint32_t n = (lo >> 4) & 3;
            // Must come before JumpTo, while PC still holds the address to return to.
            PushExceptionFrame(c);
            std::uint32_t k = 0, v;
            if (c.advanced) {
                // Vectors are 4 bytes apart in advanced mode and 2 otherwise: TRAPA #2 reads 0x28
                // or 0x14.
                v = Read32(c, 0x20 + 4 * n, kAll, k);
            } else {
                v = Read16(c, 0x10 + 2 * n, kAll, k);
                k |= 0xFFFF0000u;
            }
            JumpTo(c, v, k);
            return 0;
        }
        case 0x58: {  // Bcc d:16
            const std::uint32_t d = Fetch(c);
            if (!c.extended || (lo & 0x0F)) return 1;
            if (Condition(c, lo >> 4)) {
                c.reg[ISS_PC] = (c.reg[ISS_PC] + Sext16(d)) & c.width_mask;
            }
            return 0;
        }
        case 0x5C: {  // BSR d:16
            const std::uint32_t d = Fetch(c);
            if (!c.extended || lo != 0) return 1;
            // The displacement has been fetched by now, so the pushed address lies behind it.
            PushReturn(c);
            c.reg[ISS_PC] = (c.reg[ISS_PC] + Sext16(d)) & c.width_mask;
            return 0;
        }
        case 0x59:
        case 0x5D: {  // JMP / JSR @ERn
            if (lo & 0x8F) return 1;
            const unsigned r = lo >> 4;
            const bool whole = c.advanced && c.extended;
            // Taken before PushReturn, because the push lowers the stack pointer and JSR @ER7
            // would otherwise jump to the changed value.
            const std::uint32_t t = whole ? c.reg[r] : c.reg[r] & 0xFFFF;
            const std::uint32_t k = whole ? c.known[r] : c.known[r] | 0xFFFF0000u;
            if (hi == 0x5D) PushReturn(c);
            JumpTo(c, t, k);
            return 0;
        }
        case 0x5A:
        case 0x5E: {  // JMP / JSR @aa:24
            const std::uint32_t low = Fetch(c);
            if (!c.extended && lo != 0) return 1;
            if (hi == 0x5E) PushReturn(c);
            // The low byte of the first word supplies bits 16-23: 5A01 2345 jumps to 0x012345.
            JumpTo(c, (lo << 16) | low, kAll);
            return 0;
        }
        case 0x5B:
        case 0x5F: {  // JMP / JSR @@aa:8
            const std::uint32_t p = lo & c.address_mask & 0xFF;
            std::uint32_t k = 0, v;
            if (c.advanced) {
                // The pointer is read before the return address is pushed, so a stack that
                // overlaps the table cannot change this target.
                v = Read32(c, p, kAll, k);
            } else {
                v = Read16(c, p, kAll, k);
                k |= 0xFFFF0000u;
            }
            if (hi == 0x5F) PushReturn(c);
            JumpTo(c, v, k);
            return 0;
        }
        default: return 1;
    }
}

// The template bodies live in this source file, so other files can link only to the instantiations
// listed here. A further shared function or context type needs its own entry.
#define ISS_BOTH(C)                                                                           \
    template int ExecBitAbsolute<C>(C&, std::uint32_t);                                       \
    template int MoveControl<C>(C&, bool, int, std::uint32_t, std::uint32_t);                 \
    template int ExecBitMemory<C>(C&, std::uint32_t, std::uint32_t, bool);                    \
    template int ExecMove<C>(C&, std::uint32_t, int);                                         \
    template int ExecPrefix01<C>(C&, std::uint32_t);                                          \
    template int ExecControl<C>(C&, std::uint32_t);
ISS_BOTH(IssContext)
ISS_BOTH(IssRun)
#undef ISS_BOTH

}  // namespace iss
