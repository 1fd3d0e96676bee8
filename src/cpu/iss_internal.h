// Inline helpers shared by the interpreter's source files: register fields, known bits, flags,
// fetches and memory accesses. Not for use outside the interpreter.
#pragma once
#include "cpu/iss.h"

// Helpers on the path of every instruction are always inlined.
#define ISS_HOT inline __attribute__((always_inline))

namespace iss {

// Thrown by a fetch that finds no memory; ISS_Execute turns it into "invalid". Every handler
// fetches all its words before it changes anything, so nothing is half done.
struct FetchFault {};

constexpr std::uint32_t kAll = 0xFFFFFFFF;

std::int32_t FlatFetch();
void FlatRead(std::uint32_t address, int width, std::uint32_t* value, std::uint32_t address_known,
              std::uint32_t* value_known);
void FlatWrite(std::uint32_t address, int width, std::uint32_t value, std::uint32_t address_known,
               std::uint32_t value_known);

extern IssContext g_ctx;

// ---- registers -------------------------------------------------------------------------------
// Byte field: 0-7 RnH (bits 15-8 of ERn), 8-15 RnL (bits 7-0).
ISS_HOT std::uint32_t GetB(const IssContext& c, unsigned f) {
    return f < 8 ? (c.reg[f] >> 8) & 0xFF : c.reg[f - 8] & 0xFF;
}
ISS_HOT std::uint32_t KnB(const IssContext& c, unsigned f) {
    return f < 8 ? (c.known[f] >> 8) & 0xFF : c.known[f - 8] & 0xFF;
}
ISS_HOT void SetB(IssContext& c, unsigned f, std::uint32_t v, std::uint32_t k) {
    if (f < 8) {
        c.reg[f] = (c.reg[f] & ~0xFF00u) | ((v & 0xFF) << 8);
        c.known[f] = (c.known[f] & ~0xFF00u) | ((k & 0xFF) << 8);
    } else {
        c.reg[f - 8] = (c.reg[f - 8] & ~0xFFu) | (v & 0xFF);
        c.known[f - 8] = (c.known[f - 8] & ~0xFFu) | (k & 0xFF);
    }
}
// Word field: 0-7 Rn (bits 15-0), 8-15 En (bits 31-16).
ISS_HOT std::uint32_t GetW(const IssContext& c, unsigned f) {
    return f < 8 ? c.reg[f] & 0xFFFF : c.reg[f - 8] >> 16;
}
ISS_HOT std::uint32_t KnW(const IssContext& c, unsigned f) {
    return f < 8 ? c.known[f] & 0xFFFF : c.known[f - 8] >> 16;
}
ISS_HOT void SetW(IssContext& c, unsigned f, std::uint32_t v, std::uint32_t k) {
    if (f < 8) {
        c.reg[f] = (c.reg[f] & 0xFFFF0000u) | (v & 0xFFFF);
        c.known[f] = (c.known[f] & 0xFFFF0000u) | (k & 0xFFFF);
    } else {
        c.reg[f - 8] = (c.reg[f - 8] & 0xFFFF) | (v << 16);
        c.known[f - 8] = (c.known[f - 8] & 0xFFFF) | (k << 16);
    }
}
ISS_HOT void SetL(IssContext& c, unsigned f, std::uint32_t v, std::uint32_t k) {
    c.reg[f & 7] = v;
    c.known[f & 7] = k;
}

// Known masks of an operand size: all ones of the size when every input is fully known.
inline std::uint32_t KB(bool known) { return known ? 0xFF : 0; }
inline std::uint32_t KW(bool known) { return known ? 0xFFFF : 0; }
inline std::uint32_t KL(bool known) { return known ? kAll : 0; }
// A register used as an address is fully known (only the low 16 bits count on the H8/300).
ISS_HOT bool RegKnown(const IssContext& c, unsigned r) {
    return (c.known[r] & c.width_mask) == c.width_mask;
}
ISS_HOT bool FlagKnown(const IssContext& c, std::uint32_t bit) {
    return (c.known[ISS_CCR] & bit) != 0;
}
ISS_HOT std::uint32_t Flag(const IssContext& c, std::uint32_t bit) {
    return (c.reg[ISS_CCR] & bit) ? 1 : 0;
}
ISS_HOT void PutFlag(IssContext& c, std::uint32_t bit, bool on) {
    if (on) {
        c.reg[ISS_CCR] |= bit;
    } else {
        c.reg[ISS_CCR] &= ~bit;
    }
}
inline void PutFlagKnown(IssContext& c, std::uint32_t bit, bool known) {
    if (known) {
        c.known[ISS_CCR] |= bit;
    } else {
        c.known[ISS_CCR] &= ~bit;
    }
}

// ---- condition codes -------------------------------------------------------------------------
ISS_HOT void SetFlags(IssContext& c, std::uint32_t a, bool known, std::uint32_t x, std::uint32_t y,
                     std::uint32_t fw, int kind) {
    const std::uint32_t s = fw & ~0x7Fu;
    const std::uint32_t upd = fw & 0x2F;
    std::uint32_t bits = 0;
    if (kind == 1) {
        const std::uint32_t carry = ((x | y) & ~a) | (x & y);
        if (carry & s) bits |= ISS_C;
        if (carry & (s >> 4)) bits |= ISS_H;
        if (((~x & ~y & a) | (x & y & ~a)) & s) bits |= ISS_V;
    } else if (kind == 2) {
        const std::uint32_t borrow = ((a | y) & ~x) | (a & y);
        if (borrow & s) bits |= ISS_C;
        if (borrow & (s >> 4)) bits |= ISS_H;
        if (((x & ~y & ~a) | (~x & y & a)) & s) bits |= ISS_V;
    } else if (fw & 0x10) {
        bits |= ISS_C;
    }
    if (a == 0) bits |= ISS_Z;
    if (a & s) bits |= ISS_N;
    c.reg[ISS_CCR] = (c.reg[ISS_CCR] & ~upd) | (bits & upd);
    if (known) {
        c.known[ISS_CCR] |= upd;
    } else {
        c.known[ISS_CCR] &= ~upd;
    }
}
// N and Z from a value, V cleared (moves and logic).
ISS_HOT void SetNZV0(IssContext& c, std::uint32_t a, bool known, std::uint32_t sign) {
    SetFlags(c, a, known, 0, 0, sign | ISS_N | ISS_Z | ISS_V, 0);
}

// ---- branches --------------------------------------------------------------------------------
inline std::uint32_t Sext8(std::uint32_t v) { return std::uint32_t(std::int32_t(std::int8_t(v))); }
// The sixteen conditions of Bcc (low bit set: the inverse of the even one before it).
inline bool Condition(std::uint32_t ccr, unsigned cond) {
    const bool cf = ccr & ISS_C, v = ccr & ISS_V, z = ccr & ISS_Z, n = ccr & ISS_N;
    bool r;
    switch (cond >> 1) {
        case 0: r = true; break;                 // BRA / BRN
        case 1: r = !(cf || z); break;           // BHI / BLS
        case 2: r = !cf; break;                  // BCC / BCS
        case 3: r = !z; break;                   // BNE / BEQ
        case 4: r = !v; break;                   // BVC / BVS
        case 5: r = !n; break;                   // BPL / BMI
        case 6: r = n == v; break;               // BGE / BLT
        default: r = !(z || (n != v)); break;    // BGT / BLE
    }
    return (cond & 1) ? !r : r;
}

// ---- fetches ---------------------------------------------------------------------------------
// Fetches outside the window: flat memory, a direct block (either becomes the window) or the
// fetch routine.
std::uint32_t FetchMiss(IssContext& c);
ISS_HOT std::uint32_t Fetch(IssContext& c) {
    const std::uint32_t off = (c.reg[ISS_PC] & c.address_mask) - c.fetch_base;
    if (off < c.fetch_limit && c.direct_left) {
        --c.direct_left;
        c.reg[ISS_PC] = (c.reg[ISS_PC] + 2) & c.width_mask;
        return (std::uint32_t(c.fetch_window[off]) << 8) | c.fetch_window[off + 1];
    }
    return FetchMiss(c);
}
ISS_HOT std::uint32_t Fetch32(IssContext& c) {
    const std::uint32_t hi = Fetch(c);
    return (hi << 16) | Fetch(c);
}

// ---- memory ----------------------------------------------------------------------------------
// The bytes of an access of size bytes to a block off the kind's direct path, when the granule it
// lies in (it must not cross the granule's end) takes no routine; null otherwise.
inline std::uint8_t* GranuleDirect(const IssPages& p, const std::uint64_t* slow, std::uint32_t a,
                                   std::uint32_t size) {
    const std::uint32_t b = (a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK;
    const std::uint32_t off = a & ISS_BLOCK_MASK;
    if (!p.bytes[b] || (off & ISS_GRANULE_MASK) + size > ISS_GRANULE_MASK + 1) return nullptr;
    if ((slow[b] >> (off >> ISS_GRANULE_SHIFT)) & 1) return nullptr;
    return p.bytes[b] + off;
}

ISS_HOT std::uint32_t Read8(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t& k) {
    a &= c.address_mask;
    if (c.read == FlatRead) {
        k = 0xFF;
        if (a < c.flat_size) return c.flat[a];
        ++c.flat_faults;
        return 0;
    }
    if (c.pages && c.direct_left) {
        if (const std::uint8_t* p = c.pages->read[(a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK]) {
            --c.direct_left;
            k = 0xFF;
            return p[a & ISS_BLOCK_MASK];
        }
        if (const std::uint8_t* p = GranuleDirect(*c.pages, c.pages->read_slow, a, 1)) {
            --c.direct_left;
            k = 0xFF;
            return *p;
        }
    }
    std::uint32_t v = 0, vk = 0;
    if (c.read) c.read(a, 1, &v, ak, &vk);
    k = vk & 0xFF;
    return v & 0xFF;
}
ISS_HOT std::uint32_t Read16(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t& k) {
    a &= c.address_mask;
    if (c.read == FlatRead) {
        k = 0xFFFF;
        if (a + 1 < c.flat_size) return (std::uint32_t(c.flat[a]) << 8) | c.flat[a + 1];
        ++c.flat_faults;
        return 0;
    }
    if (c.pages && c.direct_left) {
        const std::uint8_t* p = c.pages->read[(a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK];
        if (p && (a & ISS_BLOCK_MASK) != ISS_BLOCK_MASK) {
            --c.direct_left;
            k = 0xFFFF;
            return (std::uint32_t(p[a & ISS_BLOCK_MASK]) << 8) | p[(a & ISS_BLOCK_MASK) + 1];
        }
        if (const std::uint8_t* g = GranuleDirect(*c.pages, c.pages->read_slow, a, 2)) {
            --c.direct_left;
            k = 0xFFFF;
            return (std::uint32_t(g[0]) << 8) | g[1];
        }
    }
    std::uint32_t v = 0, vk = 0;
    if (c.read) c.read(a, 2, &v, ak, &vk);
    k = vk & 0xFFFF;
    return v & 0xFFFF;
}
// A long access is two word accesses, high word first.
inline std::uint32_t Read32(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t& k) {
    std::uint32_t kh = 0, kl = 0;
    const std::uint32_t hi = Read16(c, a, ak, kh);
    const std::uint32_t lo = Read16(c, a + 2, ak, kl);
    k = (kh << 16) | kl;
    return (hi << 16) | lo;
}
ISS_HOT void Write8(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t v,
                   std::uint32_t vk) {
    a &= c.address_mask;
    if (c.write == FlatWrite) {
        if (a < c.flat_size) {
            c.flat[a] = std::uint8_t(v);
        } else {
            ++c.flat_faults;
        }
        return;
    }
    if (c.pages && c.direct_left) {
        if (std::uint8_t* p = c.pages->write[(a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK]) {
            --c.direct_left;
            p[a & ISS_BLOCK_MASK] = std::uint8_t(v);
            return;
        }
        if (std::uint8_t* p = GranuleDirect(*c.pages, c.pages->write_slow, a, 1)) {
            --c.direct_left;
            *p = std::uint8_t(v);
            return;
        }
    }
    if (c.write) c.write(a, 1, v & 0xFF, ak, vk & 0xFF);
}
ISS_HOT void Write16(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t v,
                    std::uint32_t vk) {
    a &= c.address_mask;
    if (c.write == FlatWrite) {
        if (a + 1 < c.flat_size) {
            c.flat[a] = std::uint8_t(v >> 8);
            c.flat[a + 1] = std::uint8_t(v);
        } else {
            ++c.flat_faults;
        }
        return;
    }
    if (c.pages && c.direct_left) {
        std::uint8_t* p = c.pages->write[(a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK];
        if (p && (a & ISS_BLOCK_MASK) != ISS_BLOCK_MASK) {
            --c.direct_left;
            p[a & ISS_BLOCK_MASK] = std::uint8_t(v >> 8);
            p[(a & ISS_BLOCK_MASK) + 1] = std::uint8_t(v);
            return;
        }
        if (std::uint8_t* g = GranuleDirect(*c.pages, c.pages->write_slow, a, 2)) {
            --c.direct_left;
            g[0] = std::uint8_t(v >> 8);
            g[1] = std::uint8_t(v);
            return;
        }
    }
    if (c.write) c.write(a, 2, v & 0xFFFF, ak, vk & 0xFFFF);
}
inline void Write32(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t v,
                    std::uint32_t vk) {
    Write16(c, a, ak, v >> 16, vk >> 16);
    Write16(c, a + 2, ak, v, vk);
}

// ---- stack -----------------------------------------------------------------------------------
inline void Push16(IssContext& c, std::uint32_t v, std::uint32_t vk) {
    c.reg[ISS_SP] = (c.reg[ISS_SP] - 2) & c.width_mask;
    Write16(c, c.reg[ISS_SP], c.known[ISS_SP], v, vk);
}
inline void Push32(IssContext& c, std::uint32_t v, std::uint32_t vk) {
    c.reg[ISS_SP] = (c.reg[ISS_SP] - 4) & c.width_mask;
    Write32(c, c.reg[ISS_SP], c.known[ISS_SP], v, vk);
}
inline std::uint32_t Pop16(IssContext& c, std::uint32_t& k) {
    const std::uint32_t v = Read16(c, c.reg[ISS_SP], c.known[ISS_SP], k);
    c.reg[ISS_SP] = (c.reg[ISS_SP] + 2) & c.width_mask;
    return v;
}
inline std::uint32_t Pop32(IssContext& c, std::uint32_t& k) {
    const std::uint32_t v = Read32(c, c.reg[ISS_SP], c.known[ISS_SP], k);
    c.reg[ISS_SP] = (c.reg[ISS_SP] + 4) & c.width_mask;
    return v;
}

// ---- bit operations --------------------------------------------------------------------------
// The bit number of a bit instruction (the low three bits of a register byte for 60-63, else
// bits 6-4 of the second byte) and the operation word for BitOp (0x100 marks the inverting forms).
inline std::uint32_t BitDecode(const IssContext& c, std::uint32_t op, std::uint32_t lo,
                               std::uint32_t& bit, bool& known) {
    if (op <= 0x63) {
        const unsigned rn = lo >> 4;
        bit = GetB(c, rn) & 7;
        known = KnB(c, rn) == 0xFF;
        return op;
    }
    bit = (lo >> 4) & 7;
    known = true;
    return op | ((lo & 0x80) ? 0x100u : 0u);
}
// One bit operation on the byte v (known mask k): op is the first byte of the bit instruction
// (60-63, 67, 70-77) plus 0x100 for the inverting forms. write tells that v changed.
ISS_HOT int BitOp(IssContext& c, std::uint32_t op, std::uint32_t bit, bool bit_known,
                  std::uint32_t& v, std::uint32_t& k, bool& write) {
    const bool inv = (op & 0x100) != 0;
    const std::uint32_t m = 1u << bit;
    const bool b = ((v & m) != 0) != inv;
    switch (op & 0xFF) {
        case 0x60: case 0x70:  // BSET
            v |= m;
            k = bit_known ? (k | m) : 0;
            write = true;
            return 0;
        case 0x61: case 0x71:  // BNOT
            v ^= m;
            if (!bit_known) k = 0;
            write = true;
            return 0;
        case 0x62: case 0x72:  // BCLR
            v &= ~m;
            k = bit_known ? (k | m) : 0;
            write = true;
            return 0;
        case 0x63: case 0x73:  // BTST
            PutFlag(c, ISS_Z, (v & m) == 0);
            PutFlagKnown(c, ISS_Z, bit_known && (k & m));
            return 0;
        case 0x67: {  // BST / BIST
            const bool cf = Flag(c, ISS_C) != inv;
            v = cf ? (v | m) : (v & ~m);
            k = FlagKnown(c, ISS_C) && bit_known ? (k | m) : (bit_known ? (k & ~m) : 0);
            write = true;
            return 0;
        }
        case 0x74: PutFlag(c, ISS_C, Flag(c, ISS_C) || b); return 0;           // BOR / BIOR
        case 0x75: PutFlag(c, ISS_C, (Flag(c, ISS_C) != 0) != b); return 0;   // BXOR / BIXOR
        case 0x76: PutFlag(c, ISS_C, Flag(c, ISS_C) && b); return 0;          // BAND / BIAND
        case 0x77: PutFlag(c, ISS_C, b); return 0;                            // BLD / BILD
        default: return 1;
    }
}

// ---- family handlers (return 0 executed, 1 invalid) --------------------------------------------
int ExecPrefix01(IssContext& c, std::uint32_t w1);
int ExecMove(IssContext& c, std::uint32_t w, int prefix);  // prefixed moves; prefix 1-3
int ExecControl(IssContext& c, std::uint32_t w1);         // 40-4F, 54-5F
int ExecBitMemory(IssContext& c, std::uint32_t address, std::uint32_t address_known,
                  bool writable);
// MULXU/DIVXU (sign false) and MULXS/DIVXS (true); op is 50-53, lo the register byte.
int ExecMulDiv(IssContext& c, std::uint32_t op, std::uint32_t lo, bool sign);
void PushExceptionFrame(IssContext& c);
// Trace address check of a register-based address: fixes the register from the expected
// address (load or store) when one is set.
void TraceCheck(IssContext& c, unsigned reg, std::uint32_t disp, bool store);

}  // namespace iss
