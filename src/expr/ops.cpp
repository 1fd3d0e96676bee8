// Operator rules of the evaluating pass: the left operand is in g_par.left, the right operand in
// the result record, which receives the result. Every failure raises its parse error.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "expr/par_internal.h"

namespace {

// Both operands and the result live in this shared state. Since the result record still holds the
// right operand when a rule starts, each rule must read what it needs from there before it writes.
ParState& g = g_par;

// These four types keep their number in value.u and can be mixed freely. Boolean uses the same
// field but is left out on purpose of the type rules, so it cannot be added to or compared with a
// number.
bool IsInt(std::uint32_t t) {
    return t == PAR_BINARY || t == PAR_HEX || t == PAR_INTEGER || t == PAR_ASCII;
}
bool IsAddr(std::uint32_t t) { return t == PAR_ADDRESS || t == PAR_ADDRRANGE; }

// Result type of two integer-class operands.
// The integer type of a result. Two characters stay a character only under the operators whose
// result cannot leave the character range (the bit operators); arithmetic gives Integer.
std::uint32_t IntType(std::uint32_t a, std::uint32_t b, bool arithmetic) {
    // A character next to a number takes the number's type, with either kind of operator:
    // character and Hex give Hex. Two plain numbers take the higher type, Hex and Binary giving
    // Hex, which relies on the numeric order of the type constants.
    if (a == PAR_ASCII && b == PAR_ASCII) return arithmetic ? PAR_INTEGER : PAR_ASCII;
    if (a == PAR_ASCII) return b;
    if (b == PAR_ASCII) return a;
    return a > b ? a : b;  // Binary < Hex < Integer
}

// Overwrites the right operand. Callers may still build the value from g.result in the argument
// list, because arguments are evaluated before the body runs.
void SetInt(std::uint32_t type, std::uint64_t v) {
    ExprValue& r = g.result;
    r.type = type;
    r.value.u = v;
    r.length = 8;
}

// A Boolean is stored as exactly 0 or 1 in the integer field.
void SetBool(bool b) { SetInt(PAR_BOOLEAN, b ? 1 : 0); }

// The Float is passed by value, so it may come from the record that is overwritten here.
void SetFloat(SoftFloat f) {
    ExprValue& r = g.result;
    r.type = PAR_FLOAT;
    r.value.f = f;
    r.length = 16;
}

// Integers are converted as signed, so all bits set becomes -1.0. Any type but Float is read as an
// integer, so the caller must have checked the type before.
SoftFloat AsFloat(const ExprValue& v) {
    return v.type == PAR_FLOAT ? v.value.f : FLOAT_FromInt64(static_cast<std::int64_t>(v.value.u));
}

// A Float that must fit the signed 32-bit range, truncated.
std::int64_t Float32(SoftFloat f, std::uint32_t high, std::uint32_t low, const char* pos) {
    // Both limits themselves are accepted: 2147483647 passes, 2147483648 raises the high code,
    // -2147483649 the low one. The conversion after the checks relies on PAR_Error not returning,
    // as do many rules below.
    if (FLOAT_Less(FLOAT_FromInt64(2147483647), f)) PAR_Error(high, pos);
    if (FLOAT_Less(f, FLOAT_FromInt64(-2147483648LL))) PAR_Error(low, pos);
    return FLOAT_ToInt64(f);
}

// Just Floats are checked against the 32-bit range; an integer operand passes with all its 64
// bits.
std::int64_t IntOrFloat32(const ExprValue& v, std::uint32_t high, std::uint32_t low, const char* pos) {
    if (v.type == PAR_FLOAT) return Float32(v.value.f, high, low, pos);
    return static_cast<std::int64_t>(v.value.u);
}

// --- strings ---

std::size_t TextLength(const ExprValue& v) { return v.length ? v.length - 1 : 0; }

// Joins in place. The right text moves up first, terminator included, and then the left text fills
// the gap; the other order would overwrite the right text. For "ab" and "cde" the move goes to
// offset 2 and the stored length becomes 6, as lengths count the terminator.
void PAR_Concat_String(const char* pos) {
    ExprValue& l = g.left;
    ExprValue& r = g.result;
    std::size_t ln = TextLength(l), rn = TextLength(r);
    // Must come before the move, since the joined text has to fit the record's text buffer.
    if (ln + rn > PAR_TEXT_MAX) PAR_Error(266, pos);
    std::memmove(r.value.s + ln, r.value.s, rn + 1);
    std::memcpy(r.value.s, l.value.s, ln);
    r.length = static_cast<std::uint32_t>(ln + rn + 1);
}

// Character c in front of (prepend) or behind the text of the result record.
void AddChar(char c, bool prepend, const char* pos) {
    // A zero character adds nothing, because it would end the text early. Otherwise one free place
    // is needed, so a text that is already at the limit raises 266.
    ExprValue& r = g.result;
    std::size_t n = TextLength(r);
    if (c == 0) return;
    if (n >= PAR_TEXT_MAX) PAR_Error(266, pos);
    if (prepend) {
        // Moves n + 1 bytes so that the terminator travels along; the areas overlap, hence
        // memmove.
        std::memmove(r.value.s + 1, r.value.s, n + 1);
        r.value.s[0] = c;
    } else {
        r.value.s[n] = c;
        r.value.s[n + 1] = 0;
    }
    // The old n characters, the new one and the terminator.
    r.length = static_cast<std::uint32_t>(n + 2);
}

// Repeats the last character (append) or the first (prepend) n times; the text is cut so that
// the result holds at most 4,095 characters.
void StringShift(std::int64_t count, bool left) {
    ExprValue& r = g.result;  // holds the text (copied from the left operand)
    if (count == 0) return;
    if (count < 0) {
        // A negative count repeats at the other end. INT64_MIN has no positive counterpart and
        // becomes INT64_MAX, which the limits below cut anyway.
        left = !left;
        count = count == INT64_MIN ? INT64_MAX : -count;
    }
    std::uint64_t n = static_cast<std::uint64_t>(count);
    // Huge counts shrink to a value that is still above the text limit, so the cut below applies
    // and len + n cannot overflow.
    if (n >> 32) n = 4096;
    // The result is built in the record that holds the source, so the source is copied out first.
    char text[PAR_VALUE_SIZE];
    std::size_t len = TextLength(r);
    std::memcpy(text, r.value.s, len);
    if (len == 0) {  // an empty text counts as one blank, which takes one of the places
        // With count 3 an empty text becomes one blank plus two repeats, three blanks in total.
        // The count is at least 1 here, so the decrement cannot wrap.
        text[0] = ' ';
        len = 1;
        --n;
    }
    // The repeats take precedence over the text, but at least one character of it stays. A text of
    // 10 with 4,090 repeats keeps 5 characters.
    if (len + n > PAR_TEXT_MAX) {
        if (n > PAR_TEXT_MAX - 1) n = PAR_TEXT_MAX - 1;
        std::size_t keep = PAR_TEXT_MAX - n;
        // When appending, the tail is kept, since its last character is the one repeated; when
        // prepending, the head stays where it is.
        if (left) std::memmove(text, text + (len - keep), keep);
        len = keep;
    }
    char* out = r.value.s;
    // "abc" with count 2 becomes "abccc" to the left and "aaabc" to the right.
    if (left) {
        char c = text[len - 1];
        std::memcpy(out, text, len);
        std::memset(out + len, c, n);
    } else {
        char c = text[0];
        std::memset(out, c, n);
        std::memcpy(out + n, text, len);
    }
    out[len + n] = 0;
    r.type = PAR_STRING;
    r.length = static_cast<std::uint32_t>(len + n + 1);
}

// The length decides before the content, so "b" is less than "aa". Only texts of equal length are
// compared byte by byte, and only the sign of the answer counts.
int StringCompare(const ExprValue& a, const ExprValue& b) {
    std::size_t an = TextLength(a), bn = TextLength(b);
    if (an != bn) return an < bn ? -1 : 1;
    return std::memcmp(a.value.s, b.value.s, an);
}

// --- comparisons ---

bool Ordered(std::uint32_t op) { return op != TK_EQ && op != TK_NE; }

// The type parameter decides between signed and unsigned order. The default branch stands for
// TK_GT, so no other operator may be passed in.
template <class T>
bool CompareOrdered(std::uint32_t op, T a, T b) {
    switch (op) {
        case TK_LT: return a < b;
        case TK_LE: return a <= b;
        case TK_EQ: return a == b;
        case TK_NE: return a != b;
        case TK_GE: return a >= b;
        default: return a > b;
    }
}
bool CompareSigned(std::uint32_t op, std::int64_t a, std::int64_t b) { return CompareOrdered(op, a, b); }
bool CompareUnsigned(std::uint32_t op, std::uint64_t a, std::uint64_t b) {
    return CompareOrdered(op, a, b);
}

// Works with just FLOAT_Less and FLOAT_Equal: "a <= b" is asked as "not b < a", and ">" swaps the
// operands.
bool CompareFloat(std::uint32_t op, SoftFloat a, SoftFloat b) {
    switch (op) {
        case TK_LT: return FLOAT_Less(a, b);
        case TK_LE: return !FLOAT_Less(b, a);
        case TK_EQ: return FLOAT_Equal(a, b);
        case TK_NE: return !FLOAT_Equal(a, b);
        case TK_GE: return !FLOAT_Less(a, b);
        default: return FLOAT_Less(b, a);
    }
}

// Holds inclusive bounds in pairs, first and last of each part. The count n is the number of
// bounds, not of pairs, and entries from n on are not initialized.
struct Set {
    std::uint32_t n = 0;
    std::uint64_t b[PAR_RANGE_MAX];
};

// Sorts and compacts a copy, so the operand keeps its own order. The ordered comparisons need the
// lowest bound first and the highest last, and SetAgainstSet needs one common form to compare
// bytes.
Set RangeSet(const ExprValue& v) {
    ExprValue tmp;
    tmp.value.r.elnumber = v.value.r.elnumber;
    std::memcpy(tmp.value.r.elemente, v.value.r.elemente, v.value.r.elnumber * 8);
    PAR_sort_Range(tmp);
    PAR_komp_Range(tmp);
    Set s;
    s.n = tmp.value.r.elnumber;
    std::memcpy(s.b, tmp.value.r.elemente, s.n * 8);
    return s;
}

Set AddrSet(const ExprValue& v) {
    Set s;
    if (v.type == PAR_ADDRESS) {
        s.b[0] = s.b[1] = v.value.adr.address;
        s.n = 2;
        return s;
    }
    // Only the address numbers are taken over. Class and segment are lost here, which is why
    // Compare checks them with ComparableAddresses first.
    s.n = v.value.adrr.elnumber;
    for (std::uint32_t i = 0; i < s.n; ++i) s.b[i] = v.value.adrr.elemente[i].address;
    return s;
}

// Bounds are inclusive and unsigned. In the set 2..5, 9..9 the value 9 is inside and 7 is not; an
// empty set contains nothing.
bool Inside(std::uint64_t v, const Set& s) {
    for (std::uint32_t i = 0; i + 1 < s.n; i += 2)
        if (v >= s.b[i] && v <= s.b[i + 1]) return true;
    return false;
}

// Equality means membership. The ordered operators look at the outer bounds: for the set 2..5,
// 9..9, "<" and "<=" compare with 2, ">=" and ">" with 9. So 5 is equal to the set, but neither
// "<=" nor ">=" holds.
bool ValueAgainstSet(std::uint32_t op, std::uint64_t v, const Set& s) {
    if (op == TK_EQ) return Inside(v, s);
    if (op == TK_NE) return !Inside(v, s);
    // An empty set has no bounds to read, so every ordered comparison with it is false.
    if (s.n == 0) return false;
    std::uint64_t first = s.b[0], last = s.b[s.n - 1];
    switch (op) {
        case TK_LT: return v < first;
        case TK_LE: return v <= first;
        case TK_GE: return v >= last;
        default: return v > last;
    }
}

// A set against a value is the value against the set with the operator mirrored.
bool SetAgainstValue(std::uint32_t op, const Set& s, std::uint64_t v) {
    // For example, 2..5 < 6 is asked as 6 > 2..5, which is true because 6 is above 5. Equal and
    // not equal are symmetric and stay as they are.
    switch (op) {
        case TK_LT: op = TK_GT; break;
        case TK_LE: op = TK_GE; break;
        case TK_GE: op = TK_LE; break;
        case TK_GT: op = TK_LT; break;
        default: break;
    }
    return ValueAgainstSet(op, v, s);
}

bool SetAgainstSet(std::uint32_t op, const Set& a, const Set& b) {
    // Comparing bytes is enough for equality when both sets hold their bounds in the same order.
    // Two empty sets are equal.
    bool same = a.n == b.n && std::memcmp(a.b, b.b, a.n * 8) == 0;
    if (op == TK_EQ) return same;
    if (op == TK_NE) return !same;
    if (a.n == 0 || b.n == 0) return false;
    switch (op) {
        // "<" and ">" demand that the sets do not overlap, while "<=" compares the upper ends and
        // ">=" the lower ends. So 1..5 <= 3..9 is true (5 against 9), although 1..5 < 3..9 is
        // false (5 against 3).
        case TK_LT: return a.b[a.n - 1] < b.b[0];
        case TK_LE: return a.b[a.n - 1] <= b.b[b.n - 1];
        case TK_GE: return a.b[0] >= b.b[0];
        default: return a.b[0] > b.b[b.n - 1];
    }
}

// Checks two addresses for comparison; returns true when they are comparable, false when their
// classes (or segments) differ, raising for ordered comparisons.
bool ComparableAddresses(std::uint32_t op, const ParAddress& a, const ParAddress& b, const char* pos) {
    // Different address types are an error for every operator, equality included; the message
    // carries both type numbers.
    if (a.type != b.type) {
        char text[32];
        std::snprintf(text, sizeof text, "%u %u", a.type, b.type);
        PAR_ErrorText(278, pos, text);
    }
    ParAddrGroup grp = PAR_AddrGroup(a.type, a.access);
    if (grp == ADRG_NONE) PAR_Error(224, pos);
    // Addresses of different classes have no order, so ordered operators raise 295. For the other
    // two, false lets the caller answer "not equal".
    if ((a.access & PAR_CLASS_MASK) != (b.access & PAR_CLASS_MASK)) {
        if (Ordered(op)) PAR_Error(295, pos);
        return false;
    }
    bool segdiff = false;
    // In real mode the upper 16 of the 32 bits are the segment. 0x12340010 and 0x12350000 count as
    // different here, although both give the linear address 0x12350.
    if (grp == ADRG_REAL) segdiff = ((a.address ^ b.address) & 0xFFFF0000u) != 0;
    if (grp == ADRG_SEGMENT) {
        // The low 16 bits of the access value tell segments apart, but only if the current
        // descriptor exists and has segments; otherwise they are ignored.
        const AddressDescriptor* d = PAR_CurrentDescriptor();
        segdiff = d && d->segments && ((a.access ^ b.access) & 0xFFFF);
    }
    if (PAR_AddrGroup(b.type, b.access) != grp) segdiff = true;  // real-mode against flat form
    if (segdiff) {
        if (Ordered(op)) PAR_Error(342, pos);
        return false;
    }
    return true;
}

std::uint64_t Linear(const ParAddress& a) {
    // Segment times 16 plus offset: 0x12340010 gives 0x12340 + 0x10 = 0x12350. Other groups use
    // the address as it stands.
    if (PAR_AddrGroup(a.type, a.access) == ADRG_REAL)
        return ((a.address >> 16) & 0xFFFF) * 16 + (a.address & 0xFFFF);
    return a.address;
}

// The left type picks the branch and the right type the rule within it. The answer is collected in
// res and stored at the end, because the result record is still being read as the right operand.
void Compare(std::uint32_t op, const char* pos) {
    const ExprValue& l = g.left;
    const ExprValue& r = g.result;
    std::uint32_t lt = l.type, rt = r.type;
    bool res = false;
    if (IsInt(lt)) {
        if (IsInt(rt)) {
            // Two integers compare signed, so -1 < 1 is true. Against a range the same bits are
            // unsigned, and -1 is the largest value.
            res = CompareSigned(op, static_cast<std::int64_t>(l.value.u), static_cast<std::int64_t>(r.value.u));
        } else if (rt == PAR_FLOAT) {
            res = CompareFloat(op, AsFloat(l), r.value.f);
        } else if (rt == PAR_RANGE) {
            res = ValueAgainstSet(op, l.value.u, RangeSet(r));
        } else if (rt == PAR_BITMASK) {
            if (Ordered(op)) PAR_Error(388, pos);
            // The mask bits mark places that do not matter, so they are cleared in the number
            // before comparing. With value 0x50 and mask 0x0F, 0x5A is equal and 0x6A is not. This
            // needs value bits that are 0 wherever the mask is set.
            bool eq = (l.value.u & ~r.value.bitmask.mask_bits) == r.value.bitmask.value_bits;
            res = op == TK_EQ ? eq : !eq;
        } else {
            PAR_Error(389, pos);
        }
    } else if (lt == PAR_FLOAT) {
        if (IsInt(rt) || rt == PAR_FLOAT) {
            res = CompareFloat(op, l.value.f, AsFloat(r));
        } else if (rt == PAR_RANGE) {
            // The Float is truncated before the test, so 3.7 lies in a range that contains 3. Too
            // large and too small raise the same code.
            std::int64_t v = Float32(l.value.f, 306, 306, pos);
            res = ValueAgainstSet(op, static_cast<std::uint64_t>(v), RangeSet(r));
        } else {
            PAR_Error(217, pos);
        }
    } else if (lt == PAR_STRING) {
        if (rt != PAR_STRING) PAR_Error(218, pos);
        int c = StringCompare(l, r);
        // The text order is already a sign, so comparing it with 0 applies the operator.
        res = CompareSigned(op, c, 0);
    } else if (lt == PAR_RANGE) {
        if (IsInt(rt) || rt == PAR_FLOAT) {
            std::int64_t v = IntOrFloat32(r, 306, 306, pos);
            res = SetAgainstValue(op, RangeSet(l), static_cast<std::uint64_t>(v));
        } else if (rt == PAR_RANGE) {
            res = SetAgainstSet(op, RangeSet(l), RangeSet(r));
        } else {
            PAR_Error(217, pos);
        }
    } else if (lt == PAR_ADDRESS || lt == PAR_ADDRRANGE) {
        if (!IsAddr(rt)) PAR_Error(307, pos);
        // The first element stands for a whole address range in the class and segment check.
        const ParAddress& a = lt == PAR_ADDRESS ? l.value.adr : l.value.adrr.elemente[0];
        const ParAddress& b = rt == PAR_ADDRESS ? r.value.adr : r.value.adrr.elemente[0];
        if (!ComparableAddresses(op, a, b, pos)) {
            // Reached just for equal and not equal, as the check has raised for ordered operators.
            res = op == TK_NE;
        } else if (lt == PAR_ADDRESS && rt == PAR_ADDRESS) {
            // Single addresses are compared in linear form, unsigned. The range branches below
            // compare the plain address numbers.
            res = CompareUnsigned(op, Linear(a), Linear(b));
        } else if (lt == PAR_ADDRESS) {
            res = ValueAgainstSet(op, a.address, AddrSet(r));
        } else if (rt == PAR_ADDRESS) {
            res = SetAgainstValue(op, AddrSet(l), b.address);
        } else {
            res = SetAgainstSet(op, AddrSet(l), AddrSet(r));
        }
    } else if (lt == PAR_TIME) {
        std::int64_t t = l.value.t.time;
        if (rt == PAR_TIME) {
            res = CompareSigned(op, t, r.value.t.time);
        } else if (rt == PAR_TIMERANGE) {
            std::int64_t s = r.value.tr.start, e = r.value.tr.end;
            switch (op) {
                // Against a time range, "<=" looks at the end and ">=" at the start, unlike an
                // integer against a set. For 10..20 the time 15 is "<=", ">=" and "==" at once,
                // and neither "<" nor ">".
                case TK_LT: res = t < s; break;
                case TK_LE: res = t <= e; break;
                case TK_EQ: res = s <= t && t <= e; break;
                case TK_NE: res = !(s <= t && t <= e); break;
                case TK_GE: res = t >= s; break;
                default: res = t > e;
            }
        } else {
            PAR_Error(216, pos);
        }
    } else if (lt == PAR_TIMERANGE) {
        std::int64_t s = l.value.tr.start, e = l.value.tr.end;
        if (rt == PAR_TIME) {
            std::int64_t t = r.value.t.time;
            switch (op) {
                // The mirror of the branch above: "10..20 <= 15" asks whether 15 has reached the
                // start, and "10..20 < 15" whether the range ended before it.
                case TK_LT: res = e < t; break;
                case TK_LE: res = s <= t; break;
                case TK_EQ: res = s <= t && t <= e; break;
                case TK_NE: res = !(s <= t && t <= e); break;
                case TK_GE: res = e >= t; break;
                default: res = s > t;
            }
        } else if (rt == PAR_TIMERANGE) {
            std::int64_t s2 = r.value.tr.start, e2 = r.value.tr.end;
            switch (op) {
                // Follows the rules of SetAgainstSet for a single pair of bounds each.
                case TK_LT: res = e < s2; break;
                case TK_LE: res = e <= e2; break;
                case TK_EQ: res = s == s2 && e == e2; break;
                case TK_NE: res = !(s == s2 && e == e2); break;
                case TK_GE: res = s >= s2; break;
                default: res = s > e2;
            }
        } else {
            PAR_Error(216, pos);
        }
    } else if (lt == PAR_BITMASK) {
        if (!IsInt(rt)) PAR_Error(390, pos);
        if (Ordered(op)) PAR_Error(388, pos);
        // The same test as for a number on the left, with the roles swapped.
        bool eq = (r.value.u & ~l.value.bitmask.mask_bits) == l.value.bitmask.value_bits;
        res = op == TK_EQ ? eq : !eq;
    } else {
        // Left types without a branch end here, Boolean among them.
        PAR_Error(225, pos);
    }
    SetBool(res);
}

// --- logical operators: Booleans, or set operations ---

void ToRange(ExprValue& v) {
    if (v.type == PAR_RANGE) return;
    // A single number x becomes the range x..x. It is read out first because PAR_SetRange1
    // rewrites the record it comes from.
    std::uint64_t x = v.value.u;
    PAR_SetRange1(v, x, x);
}

void ToAddrRange(ExprValue& v) {
    if (v.type == PAR_ADDRRANGE) return;
    // The address is copied out before the record is rewritten, then used as both bounds. The
    // length is set last, once the element count is known.
    ParAddress a = v.value.adr;
    v.type = PAR_ADDRRANGE;
    v.value.adrr.elnumber = 2;
    v.value.adrr.elemente[0] = a;
    v.value.adrr.elemente[1] = a;
    PAR_SetAddrRangeLength(v);
}

void Logical(std::uint32_t op, const char* pos) {
    ExprValue& l = g.left;
    ExprValue& r = g.result;
    // The index selects the operator, 0 for or, 1 for exclusive or, 2 for and, and also its entry
    // in the error tables. All tables must keep that order.
    int k = op == TK_LOR ? 0 : op == TK_LXOR ? 1 : 2;
    static const std::uint32_t kBool[3] = {201, 204, 207}, kInt[3] = {202, 205, 208},
                               kAddr[3] = {326, 333, 337}, kOther[3] = {203, 206, 209};
    // Both operands are already evaluated at this point, so nothing is skipped when the left one
    // decides the result.
    if (l.type == PAR_BOOLEAN) {
        if (r.type != PAR_BOOLEAN) PAR_Error(kBool[k], pos);
        bool a = l.value.u != 0, b = r.value.u != 0;
        SetBool(k == 0 ? (a || b) : k == 1 ? (a != b) : (a && b));
        return;
    }
    if (IsInt(l.type) || l.type == PAR_RANGE) {
        if (!(IsInt(r.type) || r.type == PAR_RANGE)) PAR_Error(kInt[k], pos);
        // Both sides are widened in place, so g.left changes as well. After that one set of range
        // functions serves numbers and ranges, and 3 || 5 is the union of 3..3 and 5..5.
        ToRange(l);
        ToRange(r);
        int rc = k == 0 ? PAR_Range_Union(l, r) : k == 1 ? PAR_Range_Exclusive(l, r) : PAR_Range_Intersect(l, r);
        if (rc == 1) PAR_Error(283, pos);
        if (rc) PAR_Error(313, pos);
        return;
    }
    if (IsAddr(l.type)) {
        if (!IsAddr(r.type)) PAR_Error(kAddr[k], pos);
        ToAddrRange(l);
        ToAddrRange(r);
        int rc = k == 0 ? PAR_AdrR_Union(l, r) : k == 1 ? PAR_AdrR_Exclusive(l, r) : PAR_AdrR_Intersect(l, r);
        // The cases have no break because PAR_Error does not return. Code 2 has an error number of
        // its own for the union.
        switch (rc) {
            case 0: break;
            case 1: PAR_Error(318, pos);
            case 2: PAR_Error(k == 0 ? 327 : 319, pos);
            case 3: PAR_Error(301, pos);
            case 4: PAR_Error(295, pos);
            case 5: PAR_Error(342, pos);
            default: PAR_Error(321, pos);
        }
        // Address results built by the arithmetic rules set this field as well.
        r.s_adr = 1;
        return;
    }
    PAR_Error(kOther[k], pos);
}

// --- bit operators ---

void Bitwise(std::uint32_t op, const char* pos) {
    ExprValue& l = g.left;
    ExprValue& r = g.result;
    bool lint = IsInt(l.type), rint = IsInt(r.type);
    // Exclusive or takes integers only, so a bit mask on either side is an error.
    if (op == TK_BXOR) {
        if (!lint) PAR_Error(213, pos);
        if (!rint) PAR_Error(212, pos);
        // Passing false lets two characters stay a character.
        SetInt(IntType(l.type, r.type, false), l.value.u ^ r.value.u);
        return;
    }
    bool band = op == TK_BAND;
    if (!lint && l.type != PAR_BITMASK) PAR_Error(band ? 215 : 211, pos);
    if (!rint && r.type != PAR_BITMASK) PAR_Error(band ? 214 : 210, pos);
    if (lint && rint) {
        SetInt(IntType(l.type, r.type, false), band ? (l.value.u & r.value.u) : (l.value.u | r.value.u));
        return;
    }
    // An integer takes part as a bit mask without open bits, so the formulas below cover every mix
    // of the two types.
    std::uint64_t av = lint ? l.value.u : l.value.bitmask.value_bits;
    std::uint64_t am = lint ? 0 : l.value.bitmask.mask_bits;
    std::uint64_t bv = rint ? r.value.u : r.value.bitmask.value_bits;
    std::uint64_t bm = rint ? 0 : r.value.bitmask.mask_bits;
    std::uint64_t v, m;
    if (band) {
        // A bit stays open if it is open on one side and open or 1 on the other; a 0 settles it.
        // Four open bits (mask 0xF, value 0) with 0x3 give value 0 and mask 0x3.
        v = av & bv;
        m = (am & (bm | bv)) | (bm & av);
    } else {
        v = av | bv;
        // Here a 1 settles the bit, so a bit stays open where neither side has a 1 and at least
        // one is open. Four open bits with 0x3 give value 0x3 and mask 0xC.
        m = ~av & ~bv & (am | bm);
    }
    // Value and mask were computed in locals because the result record is also the right operand.
    r.type = PAR_BITMASK;
    r.value.bitmask.value_bits = v;
    r.value.bitmask.mask_bits = m;
    r.length = 16;
}

// --- arithmetic ---

void AddressResult(int rc, const char* pos, std::uint32_t fallback) {
    // Code 233, raised elsewhere for a zero divisor, keeps its own message. Every other nonzero
    // code becomes the caller's fallback.
    if (rc == 233) PAR_Error(233, pos);
    if (rc) PAR_Error(fallback, pos);
}

void Additive(std::uint32_t op, const char* pos) {
    ExprValue& l = g.left;
    ExprValue& r = g.result;
    bool minus = op == TK_MINUS;
    std::uint32_t lt = l.type, rt = r.type;
    if (IsInt(lt)) {
        if (IsInt(rt)) {
            // Unsigned arithmetic wraps modulo 2^64 without undefined behaviour; 3 - 5 gives the
            // bits of -2.
            std::uint64_t v = minus ? l.value.u - r.value.u : l.value.u + r.value.u;
            SetInt(IntType(lt, rt, true), v);
            return;
        }
        if (rt == PAR_FLOAT) {
            SoftFloat a = AsFloat(l);
            // FLOAT_Subtract gets the right operand first and the left one second, here and below.
            // Swapping them would flip the sign.
            SetFloat(minus ? FLOAT_Subtract(r.value.f, a) : FLOAT_Add(a, r.value.f));
            return;
        }
        if (rt == PAR_ADDRESS) {
            // The address is changed in place in the result record, so type and length need no
            // update.
            AddressResult(PAR_Int_Compute_Adr(op, l.value.u, r.value.adr), pos, 224);
            return;
        }
        if (lt == PAR_ASCII && rt == PAR_STRING) {
            if (minus) PAR_Error(227, pos);
            // A character in front of a string is prepended: 'a' + "bc" gives "abc". Only plus is
            // allowed.
            AddChar(static_cast<char>(l.value.u), true, pos);
            return;
        }
        PAR_Error(lt == PAR_ASCII ? 228 : 226, pos);
    }
    if (lt == PAR_FLOAT) {
        if (IsInt(rt) || rt == PAR_FLOAT) {
            SoftFloat b = AsFloat(r);
            SetFloat(minus ? FLOAT_Subtract(b, l.value.f) : FLOAT_Add(l.value.f, b));
            return;
        }
        if (rt == PAR_ADDRESS) {
            // A Float offset is truncated and must fit 32 bits; 304 reports too large, 305 too
            // small.
            std::int64_t n = Float32(l.value.f, 304, 305, pos);
            AddressResult(PAR_Int_Compute_Adr(op, static_cast<std::uint64_t>(n), r.value.adr), pos, 224);
            return;
        }
        PAR_Error(229, pos);
    }
    if (lt == PAR_STRING) {
        if (rt == PAR_ASCII) {
            if (minus) PAR_Error(230, pos);
            // The character sits in the result record, which the copy of the left text is about to
            // overwrite, so it is saved first.
            char c = static_cast<char>(r.value.u);
            ExprValue& res = g.result;
            std::memcpy(res.value.s, l.value.s, TextLength(l) + 1);
            res.length = l.length;
            res.type = PAR_STRING;
            AddChar(c, false, pos);
            return;
        }
        if (rt == PAR_STRING) {
            if (minus) PAR_Error(230, pos);
            PAR_Concat_String(pos);
            return;
        }
        PAR_Error(231, pos);
    }
    if (lt == PAR_ADDRESS) {
        if (IsInt(rt) || rt == PAR_FLOAT) {
            // The number is read and the address computed in a local copy before the result
            // record, which still holds the number, is rewritten as an address.
            std::int64_t n = IntOrFloat32(r, 304, 305, pos);
            ParAddress a = l.value.adr;
            AddressResult(PAR_Adr_Compute_Int(op, a, static_cast<std::uint64_t>(n)), pos, 224);
            r.type = PAR_ADDRESS;
            r.value.adr = a;
            r.length = sizeof(ParAddress);
            r.s_adr = 1;
            return;
        }
        if (rt == PAR_ADDRESS) {
            bool hex;
            int rc = PAR_Adr_Compute_Adr(op, l.value.adr, r.value.adr, &hex);
            // These codes are error numbers already and are raised as they are; any other failure
            // is reported as an internal error.
            if (rc == 278 || rc == 224 || rc == 295 || rc == 342) PAR_Error(static_cast<std::uint32_t>(rc), pos);
            if (rc) PAR_InternalError("PAR_Adr_Compute_Adr", l.value.adr.type, pos);
            // When the flag is set, the outcome is a plain number left in the address field, and
            // the result turns from an address into Hex.
            if (hex) SetInt(PAR_HEX, r.value.adr.address);
            return;
        }
        PAR_Error(303, pos);
    }
    if (lt == PAR_TIME) {
        if (rt != PAR_TIME) PAR_Error(370, pos);
        std::int64_t a = l.value.t.time, b = r.value.t.time;
        std::int64_t v;
        // Times do not wrap like integers: an overflow in either direction raises 372.
        bool ovf = minus ? __builtin_sub_overflow(a, b, &v) : __builtin_add_overflow(a, b, &v);
        if (ovf) PAR_Error(372, pos);
        r.type = PAR_TIME;
        r.value.t.time = v;
        r.length = 8;
        return;
    }
    PAR_Error(232, pos);
}

void Multiplicative(std::uint32_t op, const char* pos) {
    ExprValue& l = g.left;
    ExprValue& r = g.result;
    std::uint32_t lt = l.type, rt = r.type;
    bool lnum = IsInt(lt) || lt == PAR_FLOAT;
    bool rnum = IsInt(rt) || rt == PAR_FLOAT;
    // The left type is checked first, so if both operands are unsuitable the left one is reported.
    if (!(lnum || lt == PAR_ADDRESS)) PAR_Error(235, pos);
    if (!(rnum || rt == PAR_ADDRESS)) PAR_Error(234, pos);
    if (IsInt(lt) && IsInt(rt)) {
        std::int64_t a = static_cast<std::int64_t>(l.value.u), b = static_cast<std::int64_t>(r.value.u);
        std::uint64_t v;
        if (op == TK_TIMES) {
            // The low 64 bits of a product are the same for signed and unsigned factors, so the
            // unsigned product serves both and wraps on overflow.
            v = l.value.u * r.value.u;
        } else {
            // Must come before the division. Quotients are cut toward zero and the remainder takes
            // the sign of the left operand: -7 and 2 give -3 and -1.
            if (b == 0) PAR_Error(233, pos);
            // The most negative value by -1 has no signed quotient: it wraps, the remainder is 0.
            if (a == INT64_MIN && b == -1) v = op == TK_DIVIDE ? static_cast<std::uint64_t>(a) : 0;
            else v = static_cast<std::uint64_t>(op == TK_DIVIDE ? a / b : a % b);
        }
        SetInt(IntType(lt, rt, true), v);
        return;
    }
    if (lnum && rnum) {  // at least one Float
        if (op == TK_MODULO) {
            // Modulo has no Float form here: both sides are truncated first, so 7.9 and 3.2 give 7
            // % 3 = 1, with type Integer.
            std::int64_t a = lt == PAR_FLOAT ? FLOAT_ToInt64(l.value.f) : static_cast<std::int64_t>(l.value.u);
            std::int64_t b = rt == PAR_FLOAT ? FLOAT_ToInt64(r.value.f) : static_cast<std::int64_t>(r.value.u);
            // Tested after truncation, so a divisor of 0.5 counts as zero for modulo, though it is
            // valid for division.
            if (b == 0) PAR_Error(233, pos);
            SetInt(PAR_INTEGER, (a == INT64_MIN && b == -1) ? 0 : static_cast<std::uint64_t>(a % b));
            return;
        }
        SoftFloat a = AsFloat(l), b = AsFloat(r);
        if (op == TK_TIMES) {
            SetFloat(FLOAT_Multiply(a, b));
        } else {
            if (FLOAT_IsZero(b)) PAR_Error(233, pos);
            // As with subtraction, the right operand, here the divisor, is passed first.
            SetFloat(FLOAT_Divide(b, a));
        }
        return;
    }
    if (lnum) {  // number op Address
        std::uint64_t n = lt == PAR_FLOAT ? static_cast<std::uint64_t>(FLOAT_ToInt64(l.value.f)) : l.value.u;
        AddressResult(PAR_Int_Compute_Adr(op, n, r.value.adr), pos, 224);
        return;
    }
    if (rnum) {  // Address op number
        std::uint64_t n = rt == PAR_FLOAT ? static_cast<std::uint64_t>(FLOAT_ToInt64(r.value.f)) : r.value.u;
        // Computed in a copy, since the result record still holds the number.
        ParAddress a = l.value.adr;
        AddressResult(PAR_Adr_Compute_Int(op, a, n), pos, 224);
        r.type = PAR_ADDRESS;
        r.value.adr = a;
        r.length = sizeof(ParAddress);
        r.s_adr = 1;
        return;
    }
    bool hex;
    int rc = PAR_Adr_Compute_Adr(op, l.value.adr, r.value.adr, &hex);
    if (rc) PAR_Error(static_cast<std::uint32_t>(rc), pos);
}

void RangeShift(std::int64_t count, bool left, const char* pos) {
    ExprValue& r = g.result;  // holds the range
    std::uint64_t n = static_cast<std::uint64_t>(count);
    if (!left) n = 0 - n;  // subtracting is adding the negation, modulo 2^64
    ExprValue out;
    out.value.r.elnumber = 0;
    std::uint32_t k = 0;
    // Each pair can split into two when it wraps, so the scratch array needs twice the room of a
    // range.
    std::uint64_t tmp[2 * PAR_RANGE_MAX];
    for (std::uint32_t i = 0; i + 1 < r.value.r.elnumber; i += 2) {
        std::uint64_t s = r.value.r.elemente[i] + n, e = r.value.r.elemente[i + 1] + n;
        // The range 0..5 moved by -2 gives a start of 2^64 - 2 and an end of 3. It is stored as
        // 0..3 and 2^64 - 2 up to the maximum.
        if (e < s) {  // one bound wrapped: split at the wrap point
            tmp[k++] = 0;
            tmp[k++] = e;
            tmp[k++] = s;
            tmp[k++] = ~std::uint64_t{0};
        } else {
            tmp[k++] = s;
            tmp[k++] = e;
        }
    }
    // Checked before the copy, because a range record has room for only PAR_RANGE_MAX bounds.
    if (k > PAR_RANGE_MAX) PAR_Error(313, pos);
    out.value.r.elnumber = k;
    std::memcpy(out.value.r.elemente, tmp, k * 8);
    // Split pairs can leave the parts out of order, so they are sorted before being compacted. The
    // count can shrink, which is why it is read again from out afterwards.
    PAR_sort_Range(out);
    PAR_komp_Range(out);
    r.type = PAR_RANGE;
    r.value.r.elnumber = out.value.r.elnumber;
    std::memcpy(r.value.r.elemente, out.value.r.elemente, out.value.r.elnumber * 8);
    PAR_SetRangeLength(r);
}

void Shift(std::uint32_t op, const char* pos) {
    ExprValue& l = g.left;
    ExprValue& r = g.result;
    if (!IsInt(r.type) && r.type != PAR_FLOAT) PAR_Error(236, pos);
    // The count is read first, since the branches below copy the left operand over the record that
    // holds it.
    std::int64_t count = IntOrFloat32(r, 304, 305, pos);
    bool left = op == TK_SHL;
    if (IsInt(l.type)) {
        // C++ leaves shifts by 64 or more undefined, so the count is held at 63. For a right shift
        // that leaves only copies of the sign bit: -8 by 100 gives -1.
        std::int64_t c = count >= 64 ? 63 : count;
        std::int64_t v = static_cast<std::int64_t>(l.value.u);
        std::uint64_t out;
        // A negative count does not reverse the direction for integers: to the left it gives 0, to
        // the right 0 or all bits set, depending on the sign.
        if (left) out = c < 0 ? 0 : (l.value.u << c);
        else out = c < 0 ? (v < 0 ? ~0ull : 0) : static_cast<std::uint64_t>(v >> c);
        // A shifted character can leave the character range, so it becomes Integer; other types
        // are kept.
        SetInt(l.type == PAR_ASCII ? PAR_INTEGER : l.type, out);
        return;
    }
    if (l.type == PAR_STRING) {
        std::memcpy(r.value.s, l.value.s, TextLength(l) + 1);
        // A record of length 0 is also an empty text; the copy gets length 1 for its terminator.
        r.length = l.length ? l.length : 1;
        r.type = PAR_STRING;
        StringShift(count, left);
        return;
    }
    if (l.type == PAR_RANGE) {
        // RangeShift works on the result record, so the left range is copied there first. Here the
        // "shift" moves all bounds by the count.
        r.value.r.elnumber = l.value.r.elnumber;
        std::memcpy(r.value.r.elemente, l.value.r.elemente, l.value.r.elnumber * 8);
        RangeShift(count, left, pos);
        return;
    }
    PAR_Error(237, pos);
}

}  // namespace

void PAR_Binary(std::uint32_t op, const char* oppos, const char* rightpos) {
    (void)rightpos;
    // Each group of operators has one rule function. Everything not listed goes to Shift, which
    // treats any operator but TK_SHL as a right shift, so only binary operators may be passed.
    switch (op) {
        case TK_LOR: case TK_LXOR: case TK_LAND: Logical(op, oppos); return;
        case TK_BOR: case TK_BXOR: case TK_BAND: Bitwise(op, oppos); return;
        case TK_LT: case TK_LE: case TK_EQ: case TK_NE: case TK_GE: case TK_GT: Compare(op, oppos); return;
        case TK_PLUS: case TK_MINUS: Additive(op, oppos); return;
        case TK_TIMES: case TK_DIVIDE: case TK_MODULO: Multiplicative(op, oppos); return;
        default: Shift(op, oppos); return;
    }
}

// Works in place on the result record; the left operand is not used.
void PAR_Unary(std::uint32_t op, const char* pos) {
    ExprValue& r = g.result;
    std::uint32_t t = r.type;
    if (t == PAR_BOOLEAN) {
        if (op != TK_LNOT) PAR_Error(238, pos);
        SetBool(r.value.u == 0);
        return;
    }
    if (IsInt(t)) {
        switch (op) {
            case TK_PLUS: return;
            // Subtracting from an unsigned 0 wraps, so INT64_MIN stays itself without undefined
            // behaviour.
            case TK_MINUS: r.value.u = 0 - r.value.u; return;
            case TK_BNOT: r.value.u = ~r.value.u; return;
            default: {
                std::uint64_t v = r.value.u;
                // Logical not on a number means every value but this one: !5 is built from the
                // range 5..5 and its complement, so the result is a range and not a Boolean.
                PAR_SetRange1(r, v, v);
                if (PAR_Range_Complement(r)) PAR_Error(283, pos);
                return;
            }
        }
    }
    switch (t) {
        case PAR_FLOAT:
            if (op == TK_PLUS) return;
            if (op == TK_MINUS) {
                r.value.f = FLOAT_Negate(r.value.f);
                return;
            }
            PAR_Error(240, pos);
        // The case above ends in PAR_Error, which does not return, so no Float gets here.
        case PAR_RANGE:
            if (op != TK_LNOT) PAR_Error(241, pos);
            if (PAR_Range_Complement(r)) PAR_Error(283, pos);
            return;
        case PAR_ADDRESS: {
            if (op != TK_LNOT) PAR_Error(317, pos);
            // A single address is widened to a range of one first, as the complement is an address
            // range. The return codes are mapped one by one, with 321 for those not named.
            ToAddrRange(r);
            int rc = PAR_Address_Complement(r);
            if (rc == 2) PAR_Error(315, pos);
            if (rc == 3) PAR_Error(316, pos);
            if (rc == 1) PAR_Error(318, pos);
            if (rc) PAR_Error(321, pos);
            return;
        }
        case PAR_ADDRRANGE: {
            if (op != TK_LNOT) PAR_Error(322, pos);
            int rc = PAR_AdrR_Complement(r);
            // Indexed by the return code, so PAR_AdrR_Complement must stay within 0 to 4; entry 0
            // is only a placeholder for success.
            static const std::uint32_t kCodes[5] = {0, 318, 319, 320, 321};
            if (rc) PAR_Error(kCodes[rc], pos);
            return;
        }
        case PAR_TIME:
            if (op == TK_PLUS) return;
            if (op == TK_MINUS) {
                // The most negative time has no positive counterpart, so it raises the same
                // overflow error as time addition.
                if (r.value.t.time == INT64_MIN) PAR_Error(372, pos);
                r.value.t.time = -r.value.t.time;
                return;
            }
            PAR_Error(338, pos);
        default:
            PAR_Error(242, pos);
    }
}
