// The memory moves of the interpreter (68-6F, 78 and their 0100/0140/0141-prefixed forms),
// instantiated per first byte and prefix so that each form is decoded with constants.
#pragma once
#include "cpu/iss_internal.h"

namespace iss {

// Decodes one move between a register and memory and carries it out. ExecMoveT checks the
// encoding, works out size, direction and effective address, then transfers the value through the
// sized helpers and sets the flags. Values and addresses travel with masks of their known bits, so
// an unknown operand also makes the flags unknown. Control-register moves branch off to
// MoveControl, and the bit operations that share first byte 6A go to ExecBitAbsolute; both are
// defined in iss_ops.cpp. A return of 0 means executed, 1 means the encoding was refused.
template <class C>
int ExecBitAbsolute(C& c, std::uint32_t lo);
// LDC.W/STC.W with a memory operand.
template <class C>
int MoveControl(C& c, bool store, int creg, std::uint32_t a, std::uint32_t ak);

// 0xFF80 becomes 0xFFFFFF80, so a 16-bit absolute address with its top bit set lands at the top of
// the address space once address_mask is applied.
inline std::uint32_t Sext16(std::uint32_t v) { return std::uint32_t(std::int32_t(std::int16_t(v))); }

inline std::uint32_t SizeMask(int size) {
    return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
inline std::uint32_t SizeSign(int size) {
    return size == 1 ? 0x80u : size == 2 ? 0x8000u : 0x80000000u;
}
template <class C>
inline std::uint32_t GetReg(const C& c, int size, unsigned f, std::uint32_t& k) {
    if (size == 1) {
        k = KnB(c, f);
        return GetB(c, f);
    }
    if (size == 2) {
        k = KnW(c, f);
        return GetW(c, f);
    }
    k = c.known[f & 7];
    return c.reg[f & 7];
}
template <class C>
inline void PutReg(C& c, int size, unsigned f, std::uint32_t v, std::uint32_t k) {
    if (size == 1) SetB(c, f, v, k);
    else if (size == 2) SetW(c, f, v, k);
    else SetL(c, f, v, k);
}
template <class C>
inline std::uint32_t ReadSized(C& c, int size, std::uint32_t a, std::uint32_t ak,
                               std::uint32_t& k) {
    if (size == 1) return Read8(c, a, ak, k);
    if (size == 2) return Read16(c, a, ak, k);
    return Read32(c, a, ak, k);
}
template <class C>
inline void WriteSized(C& c, int size, std::uint32_t a, std::uint32_t ak,
                       std::uint32_t v, std::uint32_t k) {
    if (size == 1) Write8(c, a, ak, v, k);
    else if (size == 2) Write16(c, a, ak, v, k);
    else Write32(c, a, ak, v, k);
}

// w is the move word; PREFIX 0 none, 1 long (0100), 2 CCR (0140), 3 EXR (0141).
template <unsigned HI, int PREFIX, class C>
inline int ExecMoveT(C& c, std::uint32_t w) {
    const std::uint32_t lo = w & 0xFF;
    int size;
    std::uint32_t w2 = 0;
    if constexpr (HI == 0x78) {
        w2 = Fetch(c);
        if (!c.extended || (lo & 0x0F)) return 1;
        const std::uint32_t h2 = w2 >> 8;
        // The long move repeats its store bit in the top bit of the register byte; the byte and
        // word moves and the control-register moves keep that bit clear.
        if ((lo & 0x80) != (PREFIX == 1 ? (w2 & 0x80) : 0)) return 1;
        if ((w2 & 0x70) != 0x20 || (h2 != 0x6A && h2 != 0x6B)) return 1;
        if (h2 == 0x6A && PREFIX != 0) return 1;
        size = PREFIX == 1 ? 4 : h2 == 0x6A ? 1 : 2;
    } else {
        if constexpr (!(HI & 1) && PREFIX != 0) return 1;
        size = PREFIX == 1 ? 4 : (HI & 1) ? 2 : 1;
    }
    constexpr int creg = PREFIX == 2 ? ISS_CCR : PREFIX == 3 ? ISS_EXR : -1;
    // The data register field and the store bit.
    const std::uint32_t dl = HI == 0x78 ? (w2 & 0xFF) : lo;
    const bool store = (dl & 0x80) != 0;
    const unsigned dr = dl & 0xF;
    const unsigned ar = (lo >> 4) & 7;
    if (creg >= 0 && dr != 0) return 1;
    // Long moves name ER0-ER7 with three bits, so bit 3 must be clear.
    if (size == 4 && (dr & 8)) return 1;
    if (size == 2 && creg < 0 && dr >= 8 && !c.extended) return 1;

    std::uint32_t a = 0, ak = kAll;
    std::uint32_t disp = 0;
    const int step = creg >= 0 ? 2 : size;
    constexpr bool from_reg = HI != 0x6A && HI != 0x6B;
    if constexpr (HI == 0x6A || HI == 0x6B) {
        const unsigned mode = (lo >> 4) & 7;
        // 6A1x and 6A3x are not moves. They leave before any further fetch because ExecBitAbsolute
        // fetches the address itself.
        if (HI == 0x6A && (mode == 1 || mode == 3) && PREFIX == 0) return ExecBitAbsolute(c, lo);
        if (mode == 0) {
            a = Sext16(Fetch(c));
        } else if (mode == 2) {
            a = Fetch32(c);
            if (!c.extended) return 1;
        } else {
            return 1;
        }
    } else if constexpr (HI == 0x6C || HI == 0x6D) {
        // Pre-decrement applies to stores only; a load uses the register as it stands and
        // increments it afterwards.
        disp = store ? std::uint32_t(-step) : 0;
    } else if constexpr (HI == 0x6E || HI == 0x6F) {
        disp = Sext16(Fetch(c));
    } else if constexpr (HI == 0x78) {
        disp = Fetch32(c);
    } else {
        static_assert(HI == 0x68 || HI == 0x69, "not a move");
    }
    if constexpr (from_reg) {
        // Must run before the register is updated below, since disp is relative to its old value.
        if (store ? c.expected_store != 0 : c.expected_load != 0) TraceCheck(c, ar, disp, store);
        ak = c.known[ar];
        if constexpr (HI == 0x6C || HI == 0x6D) {
            if (store) {
                // The mask makes the register wrap at its own width instead of borrowing into bits
                // it does not have.
                c.reg[ar] = (c.reg[ar] - step) & c.width_mask;
                a = c.reg[ar];
            } else {
                a = c.reg[ar];
                c.reg[ar] = (c.reg[ar] + step) & c.width_mask;
            }
        } else {
            a = c.reg[ar] + disp;
        }
    }
    a &= c.address_mask;
    if constexpr (creg >= 0) {
        if (creg == ISS_EXR && !c.h8s) return 1;
        return MoveControl(c, store, creg, a, ak);
    } else {
        std::uint32_t v, k;
        if (store) {
            // Read after the pre-decrement, so storing the address register itself writes the
            // lowered value. A load into its own address register likewise replaces the
            // incremented one.
            v = GetReg(c, size, dr, k);
            WriteSized(c, size, a, ak, v, k);
        } else {
            v = ReadSized(c, size, a, ak, k);
            PutReg(c, size, dr, v, k);
        }
        // The flags count as known only when every bit of the operand is: a word needs k to cover
        // 0xFFFF.
        const std::uint32_t m = SizeMask(size);
        SetNZV0(c, v, (k & m) == m, SizeSign(size));
        return 0;
    }
}

}  // namespace iss
