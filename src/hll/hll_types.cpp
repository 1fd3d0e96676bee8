// Type lookup, the temporary types of a parse and an evaluation, and the C operators on values.
#include <cstring>
#include <strings.h>

#include "hll/hll_frame.h"
#include "hll/hll_value.h"

namespace {

constexpr int kPrefixedNameSize = 260;

// Base of nearly all temporary types. They live in scratch memory, and flag 0x01 is set on each.
// The canonical text is asked for last because it is derived from the filled-in type, so callers
// must complete their bounds record before they call. Without a text the name stays null.
HllType* NewType(std::uint8_t kind, std::uint32_t size, void* kindData, std::uint32_t count) {
    auto* t = static_cast<HllType*>(HLL_ScratchAlloc(sizeof(HllType)));
    std::memset(t, 0, sizeof *t);
    t->typeKind = kind;
    t->typeFlags = 0x01;
    t->size = size;
    t->kindData = kindData;
    t->count = count;
    char text[256];
    const int n = SYM_TypeCanonicalText(t, text);
    if (n > 0) {
        t->name = HLL_ScratchCopyText(text, static_cast<std::size_t>(n));
        t->nameLength = static_cast<std::uint16_t>(n);
    }
    return t;
}

// Slot 16 gives the size of a pointer to a function, slot 15 that of a pointer to data. A language
// lacking the slot raises an error in HLL_Builtin.
int PointerSize(const HllType* target) {
    const HllType* p = HLL_Builtin(target && target->typeKind == HK_FUNCTION ? 16 : 15);
    return p ? static_cast<int>(p->size) : 4;
}
// The result goes into the count field of pointer and reference types, which here holds the
// address class and no number of elements.
std::uint32_t PointerClass(const HllType* target) {
    return target && target->typeKind == HK_FUNCTION ? SYM_PROGRAM_CLASS : SYM_DATA_CLASS;
}


bool IsInt(const HllType* t) { return t->typeKind == HK_SIGNED || t->typeKind == HK_UNSIGNED; }
bool IsNumber(const HllType* t) { return IsInt(t) || t->typeKind == HK_REAL; }
bool IsPointer(const HllType* t) { return t->typeKind == HK_POINTER; }
// Chooses between the 32-bit and the 64-bit paths of the operators below.
bool Wide(const HllValue* v) { return v->type->size > 4; }

HllType* PointedTo(const HllType* t) { return HLL_Resolve(static_cast<HllType*>(t->kindData)); }
// A missing target or one of size 0 counts as one byte: such a pointer steps by single bytes, and
// HLL_Subtract never divides by zero.
std::uint32_t TargetSize(const HllType* pointer) {
    const HllType* t = PointedTo(pointer);
    const std::uint32_t n = t ? t->size : 0;
    return n ? n : 1;
}

// The pointer's address word (low 32 bits: the offset).
std::uint32_t PointerWord(HllValue* p) { return static_cast<std::uint32_t>(HLL_ValueObjectToInt64(p)); }

// Pointer arithmetic wraps in the pointer's width, as the target's address arithmetic does.
HllValue* PointerPlus(HllValue* p, std::uint64_t delta) {
    // The sum goes into a new value of the same pointer type, the operand stays unchanged.
    HllValue* r = HLL_NewValue(p->type);
    // A negative distance arrives as its two's complement, of which the low 32 bits are enough:
    // 0x1000 plus -4 gives 0xFFC. The sum is stored zero-extended, so 0xFFFFFFFF plus 1 is 0.
    if (p->type->size <= 4) HLL_StoreInt64(r, static_cast<std::uint32_t>(PointerWord(p) + static_cast<std::uint32_t>(delta)));
    else HLL_StoreInt64(r, static_cast<std::int64_t>(static_cast<std::uint64_t>(HLL_ValueObjectToInt64(p)) + delta));
    return r;
}

// The byte distance of n elements of the pointer's target.
std::uint64_t Elements(HllValue* n, const HllType* pointer) {
    // Unsigned multiplication keeps negative counts usable: -3 elements of 4 bytes become 2^64 -
    // 12, and adding that moves back by 12.
    return static_cast<std::uint64_t>(HLL_ValueObjectToInt64(n)) * TargetSize(pointer);
}

}  // namespace

// Follows typedefs and modifiers down to the real type. The guard ends a chain that loops after 64
// steps, and a link without a target is returned itself. Null gives null, so callers that can meet
// an unknown type must test the result.
HllType* HLL_Resolve(HllType* t) {
    for (int guard = 0; t && (t->typeKind == HK_TYPEDEF || t->typeKind == HK_MODIFIER) && t->kindData && guard < 64; ++guard)
        t = static_cast<HllType*>(t->kindData);
    // The hook runs on the end of the chain, not on the typedefs passed on the way, and before a
    // caller reads size or members.
    if (t && (t->typeFlags & 0x10) && SYM_Hooks().completeType) SYM_Hooks().completeType(t);
    return t;
}

// A format counts as a language only when builtin slot 5 is filled. HLL_Less relies on this when
// it reads that slot without a test of its own. Null means that no loaded program has a language.
ProgramFormat* HLL_Language() {
    ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
    if (f && f->builtin[5]) return f;
    // The language of the code at the PC, else of the first program that has one.
    if (SymbolModule* m = SYM_FindModuleAt(SYM_CurrentPC()))
        if (ProgramFormat* g = SYM_Format(static_cast<int>(m->formatIndex)); g && g->builtin[5]) return g;
    for (int i = 0; i < SYM_FormatCount(); ++i)
        if (ProgramFormat* g = SYM_Format(i); g && g->builtin[5]) return g;
    return nullptr;
}

// Raises an error instead of returning null, so the operators use the result directly. The
// language is looked up on each call and can change with the current format or the PC, so a type
// from here should not be kept.
HllType* HLL_Builtin(int slot) {
    ProgramFormat* f = HLL_Language();
    if (!f || !f->builtin[slot]) HLL_RaiseErrorAt("#hll_nolang", 0);
    return f->builtin[slot];
}

// --- Temporary types ------------------------------------------------------------------------------

HllType* HLL_NewPointerTypeSized(HllType* target, int size) {
    // The target goes into kindData, where PointedTo and the type printer look for it.
    return NewType(HK_POINTER, static_cast<std::uint32_t>(size), target, PointerClass(target));
}
HllType* HLL_NewPointerType(HllType* target) { return HLL_NewPointerTypeSized(target, PointerSize(target)); }
HllType* HLL_NewPointerType4(HllType* target) { return HLL_NewPointerTypeSized(target, 4); }
// Built like a pointer, with the same size and address class; only the kind differs.
HllType* HLL_NewReferenceType(HllType* target) {
    return NewType(HK_REFERENCE, static_cast<std::uint32_t>(PointerSize(target)), target, PointerClass(target));
}
HllType* HLL_NewFunctionType(HllType* result) { return NewType(HK_FUNCTION, 1, result, 0); }

// The bounds are 0..n-1, and the size covers all elements: 10 elements of 4 bytes make 40. An
// unknown element type gives size 0.
HllType* HLL_NewArrayType(HllType* element, int n) {
    auto* b = static_cast<HllArrayBounds*>(HLL_ScratchAlloc(sizeof(HllArrayBounds)));
    b->lower = 0;
    b->upper = n - 1;
    b->element = element;
    b->index = nullptr;
    return NewType(HK_ARRAY, static_cast<std::uint32_t>(n) * (element ? element->size : 0), b, 1);
}

// Describes the elements first..last of a base. The bounds lower..upper span the whole stretch the
// value's bytes come from, and the size follows them, not the extract: elements 2..5 of a pointer
// to 4-byte items give bounds 0..5 and a size of 24.
HllType* HLL_NewExtractType(HllType* base, int first, int last) {
    auto* b = static_cast<HllExtractBounds*>(HLL_ScratchAlloc(sizeof(HllExtractBounds)));
    // The pointer and the scalar case below leave lower and index unset and count on these zeros.
    std::memset(b, 0, sizeof *b);
    base = HLL_Resolve(base);
    std::uint8_t flags = 0;
    // A pointer has no bounds of its own, so the stretch runs from 0 to last. An array or an
    // earlier extract passes its bounds on, so its lower bound stays in force. Any other base acts
    // as the element itself, and flag 0x20 marks that case.
    if (base->typeKind == HK_POINTER) {
        b->element = PointedTo(base);
        b->upper = last;
    } else if (base->typeKind == HK_ARRAY || base->typeKind == HK_EXTRACT) {
        *static_cast<HllArrayBounds*>(b) = *static_cast<HllArrayBounds*>(base->kindData);
    } else {
        b->element = base;
        b->upper = last;
        flags = 0x20;
    }
    if (last < first) last = first;
    b->first = first;
    b->last = last;
    // At least one element remains, so the element count in the size below cannot become negative.
    if (b->upper < b->lower) b->upper = b->lower;
    const std::uint32_t es = b->element ? b->element->size : 0;
    // The record must be complete here, since NewType derives the name from it.
    HllType* t = NewType(HK_EXTRACT, static_cast<std::uint32_t>(b->upper - b->lower + 1) * es, b, 1);
    t->typeFlags |= flags;
    return t;
}

// The base type travels in kindData; the size is a fixed 8 whatever the base is.
HllType* HLL_NewRangeType(HllType* base) { return NewType(HK_RANGEVALUE, 8, base, 0); }

// Type and text share one allocation, the text directly behind the type, so both live equally
// long. The length is given, so zero bytes inside the text survive. The added terminator is not
// part of size. NewType is not used, so the type has no name.
HllType* HLL_NewStringType(const char* text, int n) {
    auto* t = static_cast<HllType*>(HLL_ScratchAlloc(sizeof(HllType) + static_cast<std::size_t>(n) + 1));
    std::memset(t, 0, sizeof *t);
    t->typeKind = HK_STRING;
    t->typeFlags = 0x01;
    t->size = static_cast<std::uint32_t>(n);
    char* copy = reinterpret_cast<char*>(t + 1);
    std::memcpy(copy, text, static_cast<std::size_t>(n));
    copy[n] = 0;
    t->kindData = copy;
    return t;
}

// --- Lookup ---------------------------------------------------------------------------------------

HllType* HLL_FindBuiltinType(const char* name, int length) {
    ProgramFormat* f = HLL_Language();
    if (!f) return nullptr;
    // Slots 15 and 16 are left out: they serve PointerSize. With equal names the lowest slot wins.
    for (int i = 0; i <= 14; ++i) {
        const HllType* t = f->builtin[i];
        if (t && t->name && HLL_NamesEqual(t->name, t->nameLength, name, length)) return f->builtin[i];
    }
    return nullptr;
}

// Names carry lengths and need no terminator. Comparing the lengths first keeps both comparisons
// within the shorter text, and a mere prefix never matches.
bool HLL_NamesEqual(const char* a, int na, const char* b, int nb) {
    if (na != nb) return false;
    return SYM_Settings().caseSensitive ? std::memcmp(a, b, static_cast<std::size_t>(na)) == 0
                                        : strncasecmp(a, b, static_cast<std::size_t>(na)) == 0;
}

// The program's types are searched before the builtin ones, so a program type of the same name
// hides the builtin. With nullAllowed a failed search returns null, else it raises an error.
HllType* HLL_FindType(const char* name, bool nullAllowed) {
    if (HllType* t = SYM_FindTypeByName(name, 0)) return t;
    if (HllType* t = HLL_FindBuiltinType(name, static_cast<int>(std::strlen(name)))) return t;
    if (nullAllowed) return nullptr;
    HLL_RaiseErrorWithText("#hll_nostype", name);
}

// Tries the full text such as "struct node" first and then, for the three tag prefixes, the bare
// tag. It never returns null: a failed search ends in an error that shows the name without its
// prefix.
HllType* HLL_FindPrefixedType(const char* prefix, const char* name) {
    char text[kPrefixedNameSize];
    const std::size_t np = std::strlen(prefix), nn = std::strlen(name);
    // A name that does not fit cannot name a type of the database (its names are shorter).
    if (np + nn >= sizeof text) HLL_RaiseErrorWithText("#hll_nostype", name);
    std::memcpy(text, prefix, np);
    // One more than the name's length is copied to take the terminator along.
    std::memcpy(text + np, name, nn + 1);
    if (HllType* t = HLL_FindType(text, true)) return t;
    // COFF keeps a C tag under its symbol name, the compiler's prefix character in front.
    const std::uint8_t kind = !std::strcmp(prefix, "struct ") ? HK_STRUCT : !std::strcmp(prefix, "union ") ? HK_UNION
                            : !std::strcmp(prefix, "enum ")   ? HK_ENUM : HK_VOID;
    // The buffer is used again for the tag with its prefix character, so room is needed for that
    // character, the name and the terminator.
    if (kind != HK_VOID && nn + 1 < sizeof text) {
        text[0] = SYM_Settings().prefix;
        std::memcpy(text + 1, name, nn + 1);
        // Without a prefix character text would be an empty string, so the plain name takes its
        // place. Both lookups also demand the kind asked for, so a typedef or a union called node
        // does not answer for "struct node".
        const char* const candidates[] = {text[0] ? text : name, name};
        for (const char* candidate : candidates)
            if (HllType* t = SYM_FindTypeByName(candidate, 0); t && t->typeKind == kind) return t;
    }
    HLL_RaiseErrorWithText("#hll_nostype", name);
}

// Points into the type's own name and is no copy. The prefix is cut only where the name really
// starts with it; other kinds have an empty prefix and return the name whole. Null for a type
// without a name.
const char* HLL_TypeBaseName(const HllType* t) {
    if (!t->name) return nullptr;
    const char* prefix = t->typeKind == HK_STRUCT ? "struct " : t->typeKind == HK_UNION ? "union " : t->typeKind == HK_ENUM ? "enum " : "";
    const std::size_t n = std::strlen(prefix);
    return std::strncmp(t->name, prefix, n) == 0 ? t->name + n : t->name;
}

// The index counts from the start of the member array, bases included, so it can be used on
// kindData directly. The type must be resolved already: a typedef raises the error for
// non-structures even when raise is false.
int HLL_FindMemberIndex(const HllType* t, const char* name, bool raise) {
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) HLL_RaiseErrorWithText("#hll_smnotstr", name);
    const auto* m = static_cast<const HllMember*>(t->kindData);
    const int n = static_cast<int>(t->count & 0xFFFF);
    const HllClassHeader* h = SYM_ClassHeader(t);
    const int bases = h ? h->baseCount : 0;
    const int len = static_cast<int>(std::strlen(name));
    // Runs backwards, so the last of several equal names wins, and stops above the base entries:
    // with 5 entries and 2 bases it visits 4, 3, 2.
    for (int i = n; i-- > bases;)
        if (m[i].name && HLL_NamesEqual(m[i].name, m[i].nameLength, name, len)) return i;
    if (raise) HLL_RaiseErrorWithText("#hll_nofield", name);
    return -1;
}

// With a strip length set, the wanted name is cut to it before comparing: at 8, STATE_RUNNING is
// looked up as STATE_RU. The error still shows the full name.
std::int32_t HLL_EnumConstantValue(const HllType* t, const char* name, int length) {
    const int strip = SYM_Settings().strip;
    if (strip > 0 && length > strip) length = strip;
    const auto* c = static_cast<const HllEnumConstant*>(t->kindData);
    for (std::uint32_t i = 0; c && i < (t->count & 0xFFFF); ++i)
        if (HLL_NamesEqual(c[i].name, c[i].nameLength, name, length)) return c[i].value;
    HLL_RaiseErrorWithText("#hll_nosenmem", name);
}

// --- Operators --------------------------------------------------------------------------------

HllValue* HLL_Add(HllValue* a, HllValue* b) {
    // The kinds are tested after the conversion. An integer on either side of a pointer is scaled
    // by the target size: 0x1000 plus 3 with 4-byte elements is 0x100C. Two pointers fall through
    // to HLL_Arithmetic, which rejects them.
    a = HLL_Convert(a, true);
    b = HLL_Convert(b, true);
    if (IsPointer(a->type) && IsInt(b->type)) return PointerPlus(a, Elements(b, a->type));
    if (IsPointer(b->type) && IsInt(a->type)) return PointerPlus(b, Elements(a, b->type));
    return HLL_Arithmetic(a, b, 1);
}

// Unlike the sum this is not symmetric: an integer minus a pointer goes to HLL_Arithmetic and
// raises an error there. Two pointers need equal target sizes, not equal types.
HllValue* HLL_Subtract(HllValue* a, HllValue* b) {
    a = HLL_Convert(a, true);
    b = HLL_Convert(b, true);
    if (!IsPointer(a->type)) return HLL_Arithmetic(a, b, 2);
    if (IsInt(b->type)) return PointerPlus(a, 0 - Elements(b, a->type));
    if (IsPointer(b->type) && TargetSize(a->type) == TargetSize(b->type)) {
        // The difference is made signed before the division, and the divisor too, else C++ would
        // divide unsigned: 0x1000 - 0x1010 is -16, or -4 elements of 4 bytes.
        const std::int32_t d = static_cast<std::int32_t>(PointerWord(a) - PointerWord(b));
        return HLL_NewIntValue(HLL_Builtin(6), d / static_cast<std::int32_t>(TargetSize(a->type)));
    }
    HLL_RaiseError("#hll_incoptr");
}

// One real operand makes the calculation real, else one operand above 4 bytes makes it 64-bit,
// else it is 32-bit. The op numbers mean the same in each path, so a new one must be considered in
// all the switches; a number that a path does not list raises an error. Pointers are refused at
// the start.
HllValue* HLL_Arithmetic(HllValue* a, HllValue* b, int op) {
    a = HLL_Convert(a, true);
    b = HLL_Convert(b, true);
    if (!IsNumber(a->type) || !IsNumber(b->type)) HLL_RaiseError("#hll_nonumber");
    if (a->type->typeKind == HK_REAL || b->type->typeKind == HK_REAL) {
        const SoftFloat x = HLL_ValueObjectToFloat(a), y = HLL_ValueObjectToFloat(b);
        SoftFloat r;
        switch (op) {
        case 1: r = FLOAT_Add(x, y); break;
        // The right operand is passed first here and in the division, unlike in the sum and the
        // product. Turning the order round would flip the sign or invert the quotient.
        case 2: r = FLOAT_Subtract(y, x); break;
        case 3: r = FLOAT_Multiply(x, y); break;
        case 4: r = FLOAT_Divide(y, x); break;
        default: HLL_RaiseError("#hll_invop");
        }
        return HLL_NewFloatValue(HLL_Builtin(14), r);
    }
    // Tested ahead of the split, so it covers both integer widths before any of them divides.
    const bool zeroRight = HLL_ValueObjectToInt64(b) == 0;
    if ((op == 4 || op == 5) && zeroRight) HLL_RaiseError("#sym_divzero");
    if (!Wide(a) && !Wide(b)) {
        // Only an unsigned operand of the full 4 bytes makes the operation unsigned. Narrower ones
        // are promoted to signed int as in C, so an unsigned char 200 minus 201 gives -1.
        const bool u = (a->type->typeKind == HK_UNSIGNED && a->type->size == 4) ||
                       (b->type->typeKind == HK_UNSIGNED && b->type->size == 4);
        if (u) {
            const std::uint32_t x = static_cast<std::uint32_t>(HLL_ValueObjectToInt32(a));
            const std::uint32_t y = static_cast<std::uint32_t>(HLL_ValueObjectToInt32(b));
            std::uint32_t r;
            switch (op) {
            case 1: r = x + y; break;
            case 2: r = x - y; break;
            case 3: r = x * y; break;
            case 4: r = x / y; break;
            case 5: r = x % y; break;
            // A shift by 32 or more is undefined in C++, so the count is reduced to 0..31:
            // shifting by 33 shifts by 1.
            case 6: r = x << (y & 31); break;
            case 7: r = x >> (y & 31); break;
            case 8: r = x && y; break;
            case 9: r = x || y; break;
            case 10: case 13: r = x ^ y; break;
            case 11: r = x & y; break;
            case 12: r = x | y; break;
            case 25: r = x < y ? x : y; break;
            case 26: r = x > y ? x : y; break;
            default: HLL_RaiseError("#hll_invop");
            }
            // Slot 11 types the unsigned result, slot 6 the signed one below. The type matters to
            // a following operator, which chooses its path by it.
            return HLL_NewIntValue(HLL_Builtin(11), static_cast<std::int32_t>(r));
        }
        const std::int32_t x = HLL_ValueObjectToInt32(a), y = HLL_ValueObjectToInt32(b);
        // Sum, difference, product and left shift are worked out on these unsigned copies, since
        // signed overflow is undefined in C++ while unsigned arithmetic wraps.
        const std::uint32_t ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
        std::int32_t r;
        switch (op) {
        case 1: r = static_cast<std::int32_t>(ux + uy); break;
        case 2: r = static_cast<std::int32_t>(ux - uy); break;
        case 3: r = static_cast<std::int32_t>(ux * uy); break;
        // The one signed quotient that does not fit: 2^31 has no int32 form, and the division
        // could trap in the debugger itself. It wraps to INT32_MIN, and the remainder is 0.
        case 4: r = (x == INT32_MIN && y == -1) ? x : x / y; break;
        case 5: r = (x == INT32_MIN && y == -1) ? 0 : x % y; break;
        case 6: r = static_cast<std::int32_t>(ux << (uy & 31)); break;
        case 7: r = x >> (uy & 31); break;
        case 8: r = x && y; break;
        case 9: r = x || y; break;
        case 10: r = (x != 0) != (y != 0); break;
        case 11: r = x & y; break;
        case 12: r = x | y; break;
        case 13: r = x ^ y; break;
        case 25: r = x < y ? x : y; break;
        case 26: r = x > y ? x : y; break;
        default: HLL_RaiseError("#hll_invop");
        }
        return HLL_NewIntValue(HLL_Builtin(6), r);
    }
    const std::int64_t x = HLL_ValueObjectToInt64(a), y = HLL_ValueObjectToInt64(b);
    const std::uint64_t ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
    // Needed for quotient and remainder only: the low 64 bits of sum, difference and product are
    // the same for signed and unsigned operands.
    const bool u = a->type->typeKind == HK_UNSIGNED || b->type->typeKind == HK_UNSIGNED;
    std::uint64_t r;
    switch (op) {
    case 1: r = ux + uy; break;
    case 2: r = ux - uy; break;
    case 3: r = ux * uy; break;
    case 4: r = u ? ux / uy : (x == INT64_MIN && y == -1) ? ux : static_cast<std::uint64_t>(x / y); break;
    case 5: r = u ? ux % uy : (x == INT64_MIN && y == -1) ? 0 : static_cast<std::uint64_t>(x % y); break;
    // Counts are not masked here as in the 32-bit path: 64 or more shifts every bit out. A
    // negative count reads as a huge unsigned one and gives 0 as well.
    case 6: r = uy >= 64 ? 0 : ux << uy; break;
    case 7:
        // The left operand alone decides between zero fill and sign fill. A signed value shifted
        // too far uses a count of 63, which leaves 0 or -1.
        if (a->type->typeKind == HK_UNSIGNED) r = uy >= 64 ? 0 : ux >> uy;
        else r = static_cast<std::uint64_t>(x >> (uy >= 64 ? 63 : uy));
        break;
    case 8: r = x && y; break;
    case 9: r = x || y; break;
    case 10: r = (x != 0) != (y != 0); break;
    case 11: r = ux & uy; break;
    case 12: r = ux | uy; break;
    case 13: r = ux ^ uy; break;
    default: HLL_RaiseError("#hll_invop");
    }
    return HLL_NewInt64Value(HLL_Builtin(7), static_cast<std::int64_t>(r));
}

// Two ways to an element: an array that does not lie in target memory has it cut out of its own
// bytes, anything else goes through pointer arithmetic and a dereference. The lower argument is
// used only for a base that is no array, since an array brings its own bound.
HllValue* HLL_Index(HllValue* base, HllValue* index, const std::int32_t* lower) {
    HllType* t = HLL_Resolve(base->type);
    std::int64_t i = HLL_ValueObjectToInt64(index);
    // The index counts from the lower bound; like the address arithmetic it wraps.
    auto from = [&i](std::int64_t lower) {
        i = static_cast<std::int64_t>(static_cast<std::uint64_t>(i) - static_cast<std::uint64_t>(lower));
    };
    if (t->typeKind == HK_ARRAY) {
        const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
        // With bounds 1..10, index 3 becomes 2, the distance from the first element.
        from(b->lower);
        // There is no address to run past the array with, so the index must stay inside the value.
        // An array in memory is not checked against its bounds, as in C.
        if (base->storage != HLL_STORE_MEMORY) {
            HllType* e = HLL_Resolve(b->element);
            std::int64_t off = 0;
            // Catches an overflowing product, a negative index and an element that ends behind the
            // array: of 4 elements of 4 bytes, index 3 ends at 16 and passes, index 4 would end at
            // 20 and raises the error.
            if (__builtin_mul_overflow(i, static_cast<std::int64_t>(e->size), &off) || off < 0 ||
                static_cast<std::uint64_t>(off) + e->size > t->size)
                HLL_RaiseError("#hll_aidxovf");
            HllValue* r = HLL_NewValue(e);
            const std::uint8_t* bytes = HLL_ValueBytes(base, static_cast<int>(off), static_cast<int>(e->size));
            // The cache takes at most HLL_CACHE_SIZE bytes, however large the element is.
            if (bytes) std::memcpy(r->cache, bytes, r->size < HLL_CACHE_SIZE ? static_cast<std::size_t>(r->size) : HLL_CACHE_SIZE);
            r->storage = base->storage == HLL_STORE_HOST ? HLL_STORE_HOST : HLL_STORE_NONE;
            r->address = base->address;
            // The offset adds to that of the base, so repeated indexing works: with rows of 3
            // four-byte items, [2][1] is at 24 + 4 = 28.
            r->offset = base->offset + static_cast<std::int32_t>(off);
            r->flags = base->flags;
            return r;
        }
    } else if (lower) {
        from(*lower);
    }
    // The index already counts from the first element here, and HLL_Add multiplies it by the
    // element size, so neither may be done before.
    HllValue* r = HLL_Dereference(HLL_Add(base, HLL_NewInt64Value(HLL_Builtin(6), i)));
    r->flags = base->flags;
    return r;
}

// A real is tested as a real, since an integer conversion could turn 0.5 into zero.
int HLL_IsZero(HllValue* v) {
    v = HLL_Convert(v, true);
    if (v->type->typeKind == HK_REAL) return FLOAT_IsZero(HLL_ValueObjectToFloat(v));
    return HLL_ValueObjectToInt64(v) == 0;
}

namespace {
bool SameBytes(HllValue* a, HllValue* b) {
    // Values of different sizes are an error and not merely unequal.
    if (a->size != b->size) HLL_RaiseError("#hll_invop");
    for (int at = 0; at < a->size; at += HLL_CACHE_SIZE) {
        const int n = a->size - at < HLL_CACHE_SIZE ? a->size - at : HLL_CACHE_SIZE;
        std::uint8_t x[HLL_CACHE_SIZE];
        const std::uint8_t* p = HLL_ValueBytes(a, at, n);
        if (!p) HLL_RaiseError("#hll_invop");
        // The bytes of the first value are copied before the second is read, so the comparison
        // does not depend on p outliving another HLL_ValueBytes call.
        std::memcpy(x, p, static_cast<std::size_t>(n));
        const std::uint8_t* q = HLL_ValueBytes(b, at, n);
        if (!q || std::memcmp(x, q, static_cast<std::size_t>(n)) != 0) return false;
    }
    return true;
}
}  // namespace

// The order of the cases matters: integers exactly, then mixed numbers as reals, then pointers by
// address, and last other values of one kind by their bytes. Pairs that fit none of these raise an
// error.
int HLL_Equal(HllValue* a, HllValue* b) {
    a = HLL_Convert(a, true);
    b = HLL_Convert(b, true);
    const HllType *ta = a->type, *tb = b->type;
    if (IsInt(ta) && IsInt(tb)) {
        // At 32 bits the bit patterns are compared, so -1 equals an unsigned 0xFFFFFFFF as in C.
        // With a wide operand both are compared as 64-bit values.
        if (Wide(a) || Wide(b)) return HLL_ValueObjectToInt64(a) == HLL_ValueObjectToInt64(b);
        return HLL_ValueObjectToInt32(a) == HLL_ValueObjectToInt32(b);
    }
    if (IsNumber(ta) && IsNumber(tb)) return FLOAT_Equal(HLL_ValueObjectToFloat(a), HLL_ValueObjectToFloat(b));
    if ((IsPointer(ta) && (IsPointer(tb) || tb->typeKind == HK_SIGNED)) || (IsPointer(tb) && ta->typeKind == HK_SIGNED))
        return PointerWord(a) == PointerWord(b);
    // For structures this includes the padding between members, so two with equal members can
    // still differ.
    if (ta->typeKind == tb->typeKind && !IsPointer(ta)) return SameBytes(a, b);
    HLL_RaiseError("#hll_invop");
}

// The only ordering test here. Integers follow C's signedness rules, other numbers compare as
// reals, and pointers by address.
int HLL_Less(HllValue* a, HllValue* b) {
    a = HLL_Convert(a, true);
    b = HLL_Convert(b, true);
    const HllType *ta = a->type, *tb = b->type;
    if (IsInt(ta) && IsInt(tb)) {
        // C's promotions come first: an unsigned operand narrower than int, or narrower than the
        // other operand, compares as a signed value ((signed char)-5 < (unsigned char)200).
        const ProgramFormat* language = HLL_Language();
        // Slot 5 supplies the size of int; without a language 4 bytes are assumed.
        const std::uint32_t intSize = language ? language->builtin[5]->size : 4;
        auto unsignedAfterPromotion = [intSize](const HllType* t, const HllType* other) {
            return t->typeKind == HK_UNSIGNED && t->size >= intSize && t->size >= other->size;
        };
        // Either operand can make the comparison unsigned. A 4-byte unsigned against a signed int
        // does, so -1 < 1u is false; against an 8-byte signed value it does not, as it is the
        // narrower one.
        const bool u = unsignedAfterPromotion(ta, tb) || unsignedAfterPromotion(tb, ta);
        if (Wide(a) || Wide(b)) {
            const std::int64_t x = HLL_ValueObjectToInt64(a), y = HLL_ValueObjectToInt64(b);
            return u ? static_cast<std::uint64_t>(x) < static_cast<std::uint64_t>(y) : x < y;
        }
        const std::int32_t x = HLL_ValueObjectToInt32(a), y = HLL_ValueObjectToInt32(b);
        return u ? static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(y) : x < y;
    }
    if (IsNumber(ta) && IsNumber(tb)) return FLOAT_Less(HLL_ValueObjectToFloat(a), HLL_ValueObjectToFloat(b));
    // Addresses compare unsigned, so 0x80000000 lies above 0x7FFFFFFF.
    if ((IsPointer(ta) && (IsPointer(tb) || IsInt(tb))) || (IsPointer(tb) && IsInt(ta))) return PointerWord(a) < PointerWord(b);
    HLL_RaiseError("#hll_invop");
}

// The first operand must be of an extract type, as its bounds are read without a test. The second
// is another extract, compared element by element, or a single value that every element of the
// first must equal.
int HLL_ExtractEqual(HllValue* a, HllValue* b) {
    const auto* xa = static_cast<const HllExtractBounds*>(a->type->kindData);
    HllType* e = HLL_Resolve(xa->element);
    const int es = static_cast<int>(e->size);
    b = HLL_Convert(b, false);
    const int count = xa->last - xa->first + 1;
    if (b->type->typeKind == HK_EXTRACT) {
        const auto* xb = static_cast<const HllExtractBounds*>(b->type->kindData);
        const int nb = xb->last - xb->first + 1;
        // Stops at the shorter of the two: 5 elements against 3 compare only the first 3.
        for (int k = 0; k < count && k < nb; ++k) {
            std::uint8_t x[HLL_CACHE_SIZE];
            const int n = es < HLL_CACHE_SIZE ? es : HLL_CACHE_SIZE;
            // The value's bytes start at the lower bound, not at the extract: with bounds 1..10
            // and an extract from 3 of 2-byte elements, the first one is at byte 4.
            const std::uint8_t* p = HLL_ValueBytes(a, (xa->first - xa->lower + k) * es, n);
            if (!p) return 0;
            std::memcpy(x, p, static_cast<std::size_t>(n));
            const std::uint8_t* q = HLL_ValueBytes(b, (xb->first - xb->lower + k) * es, n);
            if (!q || std::memcmp(x, q, static_cast<std::size_t>(n)) != 0) return 0;
        }
        return 1;
    }
    // Cast once to the element type, so that each element can be compared with it byte for byte.
    HllValue* c = HLL_Cast(e, b);
    const std::uint8_t* want = HLL_ValueBytes(c, 0, es < HLL_CACHE_SIZE ? es : HLL_CACHE_SIZE);
    if (!want) return 0;
    std::uint8_t x[HLL_CACHE_SIZE];
    // Copied out before the loop reads the elements of the first operand.
    std::memcpy(x, want, static_cast<std::size_t>(es < HLL_CACHE_SIZE ? es : HLL_CACHE_SIZE));
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* p = HLL_ValueBytes(a, (xa->first - xa->lower + k) * es, es < HLL_CACHE_SIZE ? es : HLL_CACHE_SIZE);
        if (!p || std::memcmp(x, p, static_cast<std::size_t>(es < HLL_CACHE_SIZE ? es : HLL_CACHE_SIZE)) != 0) return 0;
    }
    return 1;
}

// The result keeps the type of the converted operand, where HLL_Arithmetic picks a builtin type.
// The integer is subtracted from 0 unsigned, so the most negative value wraps to itself and does
// not overflow.
HllValue* HLL_Negate(HllValue* v) {
    v = HLL_Convert(v, false);
    if (v->type->typeKind == HK_REAL) return HLL_NewFloatValue(v->type, FLOAT_Negate(HLL_ValueObjectToFloat(v)));
    if (!IsInt(v->type)) HLL_RaiseError("#hll_nonumber");
    if (Wide(v)) return HLL_NewInt64Value(v->type, static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(HLL_ValueObjectToInt64(v))));
    return HLL_NewIntValue(v->type, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(HLL_ValueObjectToInt32(v))));
}

// Works on integers only; reals and pointers raise an error. The type is kept here too, so the
// width of the operand decides how many bits are turned.
HllValue* HLL_Complement(HllValue* v) {
    v = HLL_Convert(v, false);
    if (!IsInt(v->type)) HLL_RaiseError("#hll_nonumber");
    if (Wide(v)) return HLL_NewInt64Value(v->type, ~HLL_ValueObjectToInt64(v));
    return HLL_NewIntValue(v->type, ~HLL_ValueObjectToInt32(v));
}
