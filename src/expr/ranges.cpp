// Ranges and address ranges as sets, the range constructors ++ and --, and address arithmetic.
#include <cstddef>
#include <cstring>
#include <utility>

#include "expr/par_internal.h"

namespace {

// Does set algebra by unpacking each operand into a flat list of start and end pairs, working on
// the lists and packing the outcome into the right operand. Address ranges use the same lists
// through their offsets, after a check that both sides belong together, and take type and access
// back from the first address of the left operand. Address arithmetic replaces offset bits only.
// Most failures return as small codes whose meaning differs between the function groups;
// PAR_RangeConstruct, which builds a range from g.left and g.result, calls PAR_Error itself.
ParState& g = g_par;

constexpr std::uint64_t kMax = ~std::uint64_t{0};

// Bounds being worked on: pairs start, end; room for two operands before merging.
struct Bounds {
    // Counts single bounds, not pairs, so it stays even; both bounds of a pair belong to the
    // range.
    std::uint32_t n = 0;
    std::uint64_t b[2 * PAR_RANGE_MAX + 4];
};

void Sort(Bounds& s) {
    for (std::uint32_t i = 0; i + 1 < s.n; i += 2)
        for (std::uint32_t j = i + 2; j + 1 < s.n; j += 2)
            if (s.b[j] < s.b[i]) {
                std::swap(s.b[i], s.b[j]);
                std::swap(s.b[i + 1], s.b[j + 1]);
            }
}

// Joins overlapping and adjacent pairs of a sorted list; an end at the top joins everything after.
void Merge(Bounds& s) {
    // Without this exit an empty list would come out with n 2 and unset bounds.
    if (s.n == 0) return;
    std::uint32_t out = 0;
    for (std::uint32_t i = 2; i + 1 < s.n; i += 2) {
        std::uint64_t end = s.b[out + 1];
        // The top is tested first because end + 1 would wrap to 0. With 1..3 and 4..9 the test 4
        // <= 4 holds and the pair becomes 1..9.
        if (end == kMax || s.b[i] <= end + 1) {
            if (s.b[i + 1] > end) s.b[out + 1] = s.b[i + 1];
        } else {
            out += 2;
            s.b[out] = s.b[i];
            s.b[out + 1] = s.b[i + 1];
        }
    }
    s.n = out + 2;
}

void Normalise(Bounds& s) {
    Sort(s);
    Merge(s);
}

Bounds FromRange(const ExprValue& v) {
    Bounds s;
    s.n = v.value.r.elnumber;
    std::memcpy(s.b, v.value.r.elemente, s.n * sizeof s.b[0]);
    return s;
}

// 0 ok, 1 too many bounds.
int StoreRange(ExprValue& v, const Bounds& s) {
    if (s.n > PAR_RANGE_MAX) return 1;
    v.type = PAR_RANGE;
    v.value.r.elnumber = s.n;
    std::memcpy(v.value.r.elemente, s.b, s.n * sizeof s.b[0]);
    PAR_SetRangeLength(v);
    return 0;
}

// Takes copies, since both lists are sorted and merged in place. For 1..5, 8..12 and 4..9 it finds
// 4..5, moves on in a, finds 8..9 and stops when b runs out.
Bounds Intersect(Bounds a, Bounds b) {
    Normalise(a);
    Normalise(b);
    Bounds out;
    std::uint32_t i = 0, j = 0;
    while (i < a.n && j < b.n) {
        std::uint64_t lo = a.b[i] > b.b[j] ? a.b[i] : b.b[j];
        std::uint64_t hi = a.b[i + 1] < b.b[j + 1] ? a.b[i + 1] : b.b[j + 1];
        if (lo <= hi) {
            out.b[out.n++] = lo;
            out.b[out.n++] = hi;
        }
        // The pair that ends first cannot meet anything further in the other list, so it is
        // dropped.
        if (a.b[i + 1] < b.b[j + 1]) i += 2;
        else j += 2;
    }
    return out;
}

// Complement over 0..top; an empty result is returned as n 0.
Bounds Complement(Bounds s, std::uint64_t top) {
    // The list must be merged first, so that a gap lies between neighbouring pairs. For 10..19
    // with top 255 the result is 0..9 and 20..255.
    Normalise(s);
    Bounds out;
    if (s.n == 0) {
        out.b[0] = 0;
        out.b[1] = top;
        out.n = 2;
        return out;
    }
    if (s.b[0] > 0) {
        out.b[out.n++] = 0;
        out.b[out.n++] = s.b[0] - 1 < top ? s.b[0] - 1 : top;
    }
    for (std::uint32_t i = 0; i < s.n; i += 2) {
        if (s.b[i] > top) break;
        std::uint64_t end = s.b[i + 1];
        // Nothing remains above this pair, and leaving here also keeps end + 1 from wrapping.
        if (end >= top) break;
        std::uint64_t next = i + 2 < s.n ? s.b[i + 2] - 1 : top;
        if (next > top) next = top;
        if (end + 1 <= next && out.n < 2 * PAR_RANGE_MAX + 2) {
            out.b[out.n++] = end + 1;
            out.b[out.n++] = next;
        }
    }
    return out;
}

Bounds Union(const Bounds& a, const Bounds& r) {
    Bounds out = r;
    for (std::uint32_t i = 0; i < a.n; ++i) out.b[out.n++] = a.b[i];
    Normalise(out);
    return out;
}

// Exclusive or; returns false when a step is empty.
bool Exclusive(const Bounds& a, const Bounds& r, Bounds* out) {
    // Works as union without intersection: 1..10 with 5..15 gives 1..15 and 5..10, whose
    // complement is 0..4 and 11..top, leaving 1..4 and 11..15.
    Bounds u = Union(a, r);
    Bounds i = Intersect(a, r);
    if (u.n == 0) return false;
    if (i.n == 0) {
        *out = u;
        return true;
    }
    Bounds c = Complement(i, kMax);
    if (c.n == 0) return false;
    *out = Intersect(u, c);
    return out->n != 0;
}

// --- address ranges: set algebra on offset keys ---

std::uint64_t Key(const ParAddress& a) {
    // Just the low 16 bits are the offset in this group; the upper half must be equal in both
    // operands, which CheckAddrPair tests, and StoreAddrRange puts it back.
    if (PAR_AddrGroup(a.type, a.access) == ADRG_REAL) return a.address & 0xFFFF;
    return a.address;
}

Bounds AddrBounds(const ExprValue& v) {
    Bounds s;
    if (v.type == PAR_ADDRESS) {
        s.b[0] = s.b[1] = Key(v.value.adr);
        s.n = 2;
        return s;
    }
    s.n = v.value.adrr.elnumber;
    for (std::uint32_t i = 0; i < s.n; ++i) s.b[i] = Key(v.value.adrr.elemente[i]);
    return s;
}

const ParAddress& FirstAddr(const ExprValue& v) {
    return v.type == PAR_ADDRESS ? v.value.adr : v.value.adrr.elemente[0];
}

// 0 ok, else a failure code: 2 type not implemented, 3 types differ, 4 classes differ, 5 segments.
int CheckAddrPair(const ExprValue& a, const ExprValue& r) {
    // The first address of each operand stands for the rest, because the ranges built here share
    // type and class throughout.
    const ParAddress& x = FirstAddr(a);
    const ParAddress& y = FirstAddr(r);
    if (x.type != y.type) return 3;
    if (!PAR_AddrTypeKnown(x.type)) return 2;
    if ((x.access & PAR_CLASS_MASK) != (y.access & PAR_CLASS_MASK)) return 4;
    ParAddrGroup grp = PAR_AddrGroup(x.type, x.access);
    if (grp == ADRG_REAL && ((x.address ^ y.address) & 0xFFFF0000u)) return 5;
    if (grp == ADRG_SEGMENT) {
        const AddressDescriptor* d = PAR_CurrentDescriptor();
        // The low 16 bits of access count as the segment here and matter only if the descriptor
        // has segments set; without a descriptor they are not compared.
        if (d && d->segments && ((x.access ^ y.access) & 0xFFFF)) return 5;
    }
    return 0;
}

// 0 ok, 1 more than 40 addresses.
int StoreAddrRange(ExprValue& v, const Bounds& s, const ParAddress& proto) {
    if (s.n > PAR_ADDRRANGE_MAX) return 1;
    v.type = PAR_ADDRRANGE;
    v.value.adrr.elnumber = s.n;
    for (std::uint32_t i = 0; i < s.n; ++i) {
        ParAddress a = proto;
        if (PAR_AddrGroup(proto.type, proto.access) == ADRG_REAL)
            a.address = (proto.address & 0xFFFF0000u) | (s.b[i] & 0xFFFF);
        else
            a.address = s.b[i];
        a.spare = 0;
        v.value.adrr.elemente[i] = a;
    }
    PAR_SetAddrRangeLength(v);
    return 0;
}

// Highest offset of the current address space for an address of type t; false without descriptor.
bool TopOffset(const ParAddress& a, std::uint64_t* top) {
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    if (!d) return false;
    ParAddrGroup grp = PAR_AddrGroup(a.type, a.access);
    if (grp == ADRG_64)
        *top = (static_cast<std::uint64_t>(d->highest64_hi) << 32) | d->highest64_lo;
    else if (grp == ADRG_REAL)
        *top = 0xFFFF;
    else
        *top = d->highest;
    return true;
}

// These are the bits that arithmetic may change; ComputeOffset keeps the rest, so the upper half
// of a real-mode address survives.
std::uint64_t OffsetMask(const ParAddress& a) {
    switch (PAR_AddrGroup(a.type, a.access)) {
        case ADRG_64: return kMax;
        case ADRG_REAL: return 0xFFFF;
        default: return 0xFFFFFFFFu;
    }
}

// Non-float operands pass as their raw 64 bits; a float must fit a signed 32-bit integer, so 3e9
// gives error 304.
std::int64_t FloatOperand(const ExprValue& v, const char* pos) {
    if (v.type != PAR_FLOAT) return static_cast<std::int64_t>(v.value.u);
    SoftFloat f = v.value.f;
    if (FLOAT_Less(FLOAT_FromInt64(2147483647), f)) PAR_Error(304, pos);
    if (FLOAT_Less(f, FLOAT_FromInt64(-2147483648LL))) PAR_Error(305, pos);
    return FLOAT_ToInt64(f);
}

bool IsIntClass(std::uint32_t t) {
    return t == PAR_BINARY || t == PAR_HEX || t == PAR_INTEGER || t == PAR_ASCII;
}

}  // namespace

// Counts the used bounds only, 8 bytes each, so pushing the value copies no unused elements.
void PAR_SetRangeLength(ExprValue& v) {
    v.length = static_cast<std::uint32_t>(offsetof(ParRange, elemente) + v.value.r.elnumber * 8);
}

void PAR_SetAddrRangeLength(ExprValue& v) {
    v.length = static_cast<std::uint32_t>(offsetof(ParAddrRange, elemente) +
                                          v.value.adrr.elnumber * sizeof(ParAddress));
}

// Expects lo <= hi; the bounds are stored unchecked in the order given.
void PAR_SetRange1(ExprValue& v, std::uint64_t lo, std::uint64_t hi) {
    v.type = PAR_RANGE;
    v.value.r.elnumber = 2;
    v.value.r.elemente[0] = lo;
    v.value.r.elemente[1] = hi;
    PAR_SetRangeLength(v);
}

// Types 5 and 7 depend on an access bit, in opposite senses: the set bit makes type 5 flat but
// type 7 real-mode. Unlisted types yield ADRG_NONE, which CheckAddrPair and ComputeOffset refuse.
ParAddrGroup PAR_AddrGroup(std::uint32_t type, std::uint32_t access) {
    switch (type) {
        case 2: case 3: case 4: case 8: case 9: case 10: case 11: case 13: case 14: case 16:
        case 17: case 19: case 21: case 22: case 23: case 24: case 25: case 27: case 28: case 29:
            return ADRG_FLAT;
        case 1: case 12: case 15: case 18: case 20: case 26:
            return ADRG_SEGMENT;
        case 5: return (access & 0x40000000u) ? ADRG_FLAT : ADRG_REAL;
        case 7: return (access & 0x00200000u) ? ADRG_REAL : ADRG_FLAT;
        case 154: return ADRG_64;
        default: return ADRG_NONE;
    }
}

// Access 0 is enough, as the access bits only choose between two groups and never lead to
// ADRG_NONE.
bool PAR_AddrTypeKnown(std::uint32_t type) { return PAR_AddrGroup(type, 0) != ADRG_NONE; }

int PAR_sort_Range(ExprValue& v) {
    Bounds s = FromRange(v);
    Sort(s);
    return StoreRange(v, s);
}

// Does no sorting itself, so the pairs must already be in order, for instance from PAR_sort_Range.
int PAR_komp_Range(ExprValue& v) {
    Bounds s = FromRange(v);
    Merge(s);
    return StoreRange(v, s);
}

// The right operand r also takes the result. Code 2 means too many bounds; 1 is kept for an empty
// result in the sibling operations.
int PAR_Range_Union(const ExprValue& a, ExprValue& r) {
    return StoreRange(r, Union(FromRange(a), FromRange(r))) ? 2 : 0;
}

int PAR_Range_Intersect(const ExprValue& a, ExprValue& r) {
    Bounds s = Intersect(FromRange(a), FromRange(r));
    if (s.n == 0) return 1;
    return StoreRange(r, s) ? 2 : 0;
}

int PAR_Range_Complement(ExprValue& r) {
    Bounds s = Complement(FromRange(r), kMax);
    if (s.n == 0) return 1;
    return StoreRange(r, s) ? 2 : 0;
}

int PAR_Range_Exclusive(const ExprValue& a, ExprValue& r) {
    Bounds s;
    if (!Exclusive(FromRange(a), FromRange(r), &s)) return 1;
    return StoreRange(r, s) ? 2 : 0;
}

// Address-range set operations: 0 ok, 1 empty, 2 not implemented, 3 types differ,
// 4 classes differ, 5 segments differ, 6 too many addresses.
int PAR_AdrR_Union(const ExprValue& a, ExprValue& r) {
    if (int rc = CheckAddrPair(a, r)) return rc;
    ParAddress proto = FirstAddr(a);
    return StoreAddrRange(r, Union(AddrBounds(a), AddrBounds(r)), proto) ? 6 : 0;
}

int PAR_AdrR_Intersect(const ExprValue& a, ExprValue& r) {
    if (int rc = CheckAddrPair(a, r)) return rc;
    ParAddress proto = FirstAddr(a);
    Bounds s = Intersect(AddrBounds(a), AddrBounds(r));
    if (s.n == 0) return 1;
    return StoreAddrRange(r, s, proto) ? 6 : 0;
}

int PAR_AdrR_Exclusive(const ExprValue& a, ExprValue& r) {
    if (int rc = CheckAddrPair(a, r)) return rc;
    ParAddress proto = FirstAddr(a);
    Bounds s;
    if (!Exclusive(AddrBounds(a), AddrBounds(r), &s)) return 1;
    return StoreAddrRange(r, s, proto) ? 6 : 0;
}

// Complements: 0 ok, 1 nothing left, 2 not implemented type, 3 no descriptor, 4 too many.
int PAR_AdrR_Complement(ExprValue& r) {
    // Must be a copy: FirstAddr refers into r, which StoreAddrRange overwrites while it still
    // reads proto.
    ParAddress proto = FirstAddr(r);
    if (!PAR_AddrTypeKnown(proto.type)) return 2;
    std::uint64_t top;
    if (!TopOffset(proto, &top)) return 3;
    Bounds s = AddrBounds(r);
    Bounds c = Complement(s, top);
    if (c.n == 0) return 1;
    return StoreAddrRange(r, c, proto) ? 4 : 0;
}

int PAR_Address_Complement(ExprValue& r) { return PAR_AdrR_Complement(r); }

// Address arithmetic: return 0, or a parse error number (233 for a zero divisor). The offset
// works modulo its width (32 bits, 16 in the real-mode group, 64 for type 154); the other
// operand contributes its low 32 bits (all 64 for type 154).
static int ComputeOffset(std::uint32_t op, ParAddress& a, std::uint64_t n, bool address_first) {
    ParAddrGroup grp = PAR_AddrGroup(a.type, a.access);
    if (grp == ADRG_NONE) return 224;
    std::uint64_t mask = OffsetMask(a);
    std::uint64_t off = a.address & mask;
    std::uint64_t m = grp == ADRG_64 ? n : (n & 0xFFFFFFFFu);
    // Operand order matters for minus, divide and modulo, so the offset becomes the left or the
    // right side as the caller asks.
    std::uint64_t x = address_first ? off : m, y = address_first ? m : off;
    std::uint64_t v;
    switch (op) {
        case TK_PLUS: v = x + y; break;
        case TK_MINUS: v = x - y; break;
        case TK_TIMES: v = x * y; break;
        case TK_DIVIDE: if (!y) return 233; v = x / y; break;
        case TK_MODULO: if (!y) return 233; v = x % y; break;
        default: return 224;
    }
    // Only offset bits are replaced: real-mode offset 0xFFFF plus 1 wraps to 0 and the upper half
    // stays, with no carry into it.
    a.address = (a.address & ~mask) | (v & mask);
    return 0;
}

int PAR_Adr_Compute_Int(std::uint32_t op, ParAddress& a, std::uint64_t n) {
    return ComputeOffset(op, a, n, true);
}

int PAR_Int_Compute_Adr(std::uint32_t op, std::uint64_t n, ParAddress& a) {
    return ComputeOffset(op, a, n, false);
}

// a op b into b; a minus gives the offset difference as a Hex integer (*hexresult).
int PAR_Adr_Compute_Adr(std::uint32_t op, const ParAddress& a, ParAddress& b, bool* hexresult) {
    *hexresult = false;
    if (a.type != b.type) return 278;
    ParAddrGroup grp = PAR_AddrGroup(a.type, a.access);
    if (grp == ADRG_NONE) return 224;
    if ((a.access & PAR_CLASS_MASK) != (b.access & PAR_CLASS_MASK)) return 295;
    if (grp == ADRG_REAL && ((a.address ^ b.address) & 0xFFFF0000u)) return 342;
    std::uint64_t mask = OffsetMask(a);
    // Working on a copy keeps b unchanged when the arithmetic fails.
    ParAddress out = a;
    int rc = PAR_Adr_Compute_Int(op, out, b.address & mask);
    if (rc) return rc;
    if (op == TK_MINUS) *hexresult = true;
    b = out;
    return 0;
}

// Left comes from g.left and right from g.result, which also receives the range. Each branch
// therefore reads what it needs from the right operand before it writes the new value.
void PAR_RangeConstruct(std::uint32_t op, const char* oppos) {
    ExprValue& l = g.left;
    ExprValue& r = g.result;
    bool bylength = op == TK_RANGELEN;
    std::uint32_t lt = l.type, rt = r.type;
    bool lnum = IsIntClass(lt) || lt == PAR_FLOAT, rnum = IsIntClass(rt) || rt == PAR_FLOAT;
    if (lnum) {
        if (!rnum) PAR_Error(243, oppos);
        std::uint64_t s = static_cast<std::uint64_t>(FloatOperand(l, oppos));
        std::uint64_t x = static_cast<std::uint64_t>(FloatOperand(r, oppos));
        Bounds out;
        if (bylength) {
            // The right side is a distance, not a count: 10 with 5 gives 10..15. If the sum wraps,
            // as for start -2 and distance 5, the range is split into 0..3 and the two topmost
            // values.
            std::uint64_t end = s + x;
            if (x == kMax) {
                out.b[0] = 0, out.b[1] = kMax, out.n = 2;
            } else if (end < s) {
                out.b[0] = 0, out.b[1] = end, out.b[2] = s, out.b[3] = kMax, out.n = 4;
            } else {
                out.b[0] = s, out.b[1] = end, out.n = 2;
            }
        } else if (x < s) {
            if (s == x + 1) {
                out.b[0] = 0, out.b[1] = 0x7FFFFFFFFFFFFFFFull, out.n = 2;
            } else {
                // Bounds are unsigned here, so a range from -5 to 5 has its start above its end
                // and is stored as 0..5 and the stretch from 2^64 - 5 to the top, low part first.
                out.b[0] = 0, out.b[1] = x, out.b[2] = s, out.b[3] = kMax, out.n = 4;
            }
        } else {
            out.b[0] = s, out.b[1] = x, out.n = 2;
        }
        StoreRange(r, out);
        return;
    }
    if (lt == PAR_ADDRESS) {
        ParAddress start = l.value.adr;
        ParAddress end = start;
        std::uint64_t mask = OffsetMask(start);
        if (rnum) {
            std::uint64_t x = static_cast<std::uint64_t>(FloatOperand(r, oppos));
            std::uint64_t off = start.address & mask;
            if (bylength) {
                // The first test keeps the sum from wrapping in the 16-bit and 32-bit groups; the
                // last catches wrapping in the 64-bit group.
                if (x > mask || off + x > mask || off + x < off) PAR_Error(251, oppos);
                end.address = (start.address & ~mask) | (off + x);
            } else {
                if (PAR_AddrGroup(start.type, start.access) == ADRG_REAL && x > 0xFFFF)
                    PAR_Error(302, oppos);
                std::uint64_t e = x & mask;
                if (e < off) PAR_Error(255, oppos);
                end.address = (start.address & ~mask) | e;
            }
        } else if (rt == PAR_ADDRESS) {
            if (bylength) PAR_Error(254, oppos);
            const ParAddress& b = r.value.adr;
            if (b.type != start.type) PAR_Error(278, oppos);
            if (!PAR_AddrTypeKnown(start.type)) PAR_Error(224, oppos);
            if ((b.access & PAR_CLASS_MASK) != (start.access & PAR_CLASS_MASK)) PAR_Error(250, oppos);
            if (PAR_AddrGroup(start.type, start.access) == ADRG_REAL &&
                ((b.address ^ start.address) & 0xFFFF0000u))
                PAR_Error(342, oppos);
            if ((b.address & mask) < (start.address & mask)) PAR_Error(255, oppos);
            end = b;
        } else {
            PAR_Error(bylength ? 254 : 249, oppos);
        }
        r.type = PAR_ADDRRANGE;
        r.value.adrr.elnumber = 2;
        r.value.adrr.elemente[0] = start;
        r.value.adrr.elemente[1] = end;
        r.s_adr = 1;
        PAR_SetAddrRangeLength(r);
        return;
    }
    if (lt == PAR_TIME) {
        if (rt != PAR_TIME) PAR_Error(292, oppos);
        std::int64_t s = l.value.t.time, x = r.value.t.time;
        if (s < 0 || x < 0) PAR_Error(311, oppos);
        std::int64_t end;
        if (bylength) {
            // Written as a subtraction so that the check itself cannot overflow; this relies on
            // the test for negative values above.
            if (s > 0x7FFFFFFFFFFFFFFFLL - x) PAR_Error(312, oppos);
            end = s + x;
        } else {
            if (x < s) PAR_Error(313, oppos);
            end = x;
        }
        r.type = PAR_TIMERANGE;
        r.value.tr.start = s;
        r.value.tr.end = end;
        r.length = 16;
        return;
    }
    // Reached when the left operand is neither a number, an address nor a time.
    PAR_Error(244, oppos);
}
