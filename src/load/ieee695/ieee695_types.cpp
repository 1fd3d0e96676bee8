// The IEEE-695 types: the table from type indexes to type records, the built-in types, the TY
// records, merging of equal types across compilation units and the post-processing at the end.
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "load/dwarf/dbg_types.h"
#include "load/ieee695/ieee695_internal.h"
#include "load/load.h"

namespace {

IeeeState& S() { return IEEE_State(); }

// The two limits belong together: Grow reserves twice the index, so 500000 asks for exactly
// 1000000 slots and passes, while 500001 would exceed the limit. Changing one means changing the
// other.
constexpr std::uint32_t kIndexGrowLimit = 1000000, kDefineLimit = 500001;
constexpr std::size_t kMaxMembers = 4000;
constexpr int kEnumNameMax = 200;
// Shares the count field of an enumeration with the number of constants, so three constants
// without a negative value are stored as 0x2000003. Readers of count must mask it off.
constexpr std::uint32_t kEnumNonNegative = 0x2000000u;
constexpr std::uint8_t kOwnName = 0x04, kTypedefCopy = 0x06;

// Typedef copies of types not defined yet: completed with them.
std::vector<std::pair<HllType*, HllType*>> g_links;

// Temporary records go to the open unit's DBG types and are later replaced by committed ones. The
// rest go straight to the program's symbol types.
HllType* AddType(const HllType& t, const char* name, int length, bool temporary) {
    return temporary ? DBG_AddNamedType(&t, name, length) : SYM_AddNamedType(&t, name, length);
}

// Indexes below firstUnitType outlive a compilation unit, so they are added as permanent types
// even while merging is on.
bool Merged(std::uint32_t index) { return DBG_Merging() && index >= S().firstUnitType; }

// In limited mode the table keeps its size, so a caller must compare the index with the size again
// before using the slot. Growing may move the vector's storage, which invalidates references to
// slots.
void Grow(std::uint32_t index) {
    IeeeState& s = S();
    if (index < s.types.size()) return;
    if (s.options.limited) return;
    const std::size_t count = std::size_t{2} * index;
    if (count > kIndexGrowLimit) LOAD_Error("#load_typeov");
    s.types.resize(count, nullptr);
}

// Fills in a description and adds it, but leaves the table alone: IEEE_ResolveType stores the
// result when the table has a slot for it. Pointer and function types resolve the type they refer
// to first, so this can recurse back into IEEE_ResolveType.
HllType* Builtin(std::uint32_t index) {
    const std::uint32_t intSize = S().options.intSize;
    HllType t{};
    const char* name = "";
    char digits[12];
    switch (index) {
        case IEEE_T_UNKNOWN: name = "UNKNOWN"; break;
        case IEEE_T_VOID: case IEEE_T_VOID2: name = "void", t.typeKind = HK_VOID13; break;
        case IEEE_T_CHAR: case IEEE_T_CHAR2: name = "char", t.typeKind = HK_CHAR, t.size = 1; break;
        case IEEE_T_UCHAR: name = "unsigned char", t.typeKind = HK_UNSIGNED, t.size = 1; break;
        case IEEE_T_SHORT: case IEEE_T_SHORT2: case IEEE_T_SHORT3: case IEEE_T_SHORT4:
            name = "short", t.typeKind = HK_SIGNED, t.size = 2;
            break;
        case IEEE_T_USHORT: case IEEE_T_USHORT2: name = "unsigned short", t.typeKind = HK_UNSIGNED, t.size = 2; break;
        case IEEE_T_LONG: case IEEE_T_LONG2: name = "long", t.typeKind = HK_SIGNED, t.size = 4; break;
        case IEEE_T_ULONG: name = "unsigned long", t.typeKind = HK_UNSIGNED, t.size = 4; break;
        case IEEE_T_LLONG: name = "long long", t.typeKind = HK_SIGNED, t.size = 8; break;
        case IEEE_T_ULLONG: name = "unsigned long long", t.typeKind = HK_UNSIGNED, t.size = 8; break;
        case IEEE_T_FLOAT: name = "float", t.typeKind = HK_REAL, t.size = 4, t.count = 1; break;
        case IEEE_T_DOUBLE: case IEEE_T_LDOUBLE: name = "double", t.typeKind = HK_REAL, t.size = 8, t.count = 2; break;
        case IEEE_T_INT: name = "int", t.typeKind = HK_SIGNED, t.size = intSize; break;
        case IEEE_T_UINT: case IEEE_T_UINT2: name = "unsigned int", t.typeKind = HK_UNSIGNED, t.size = intSize; break;
        case IEEE_T_CHARACTER: name = "character", t.typeKind = HK_CHAR, t.size = 1; break;
        case IEEE_T_BIT: name = "bit", t.typeKind = HK_BOOL, t.size = 1; break;
        case IEEE_T_ASM_FUNCTION:
            name = "asm_function", t.typeKind = HK_FUNCTION, t.kindData = IEEE_ResolveType(IEEE_T_VOID);
            break;
        case IEEE_T_UNKNOWN_INT: name = "unknown", t.typeKind = HK_SIGNED, t.size = intSize; break;
        case IEEE_T_POINTER_VOID_A: case IEEE_T_POINTER_VOID_B:
            t.typeKind = HK_POINTER, t.size = 4, t.kindData = IEEE_ResolveType(IEEE_T_VOID);
            break;
        default:
            // Within this range the distance from the base is the index of the pointed-to type:
            // base + 5 is a pointer to type 5.
            if (index >= IEEE_T_POINTER_BASE && index <= IEEE_T_POINTER_LAST) {
                t.typeKind = HK_POINTER, t.size = 4, t.kindData = IEEE_ResolveType(index - IEEE_T_POINTER_BASE);
            } else {
                // An index without a case of its own becomes a type of size 0 named by its decimal
                // digits, padded to three; 42 would give "042".
                std::snprintf(digits, sizeof digits, "%03u", index);
                name = digits;
            }
            break;
    }
    // Unnamed pointers do not get the flag. IEEE_EndGlobalTypes sets pack to -1, so built-in types
    // made after it don't get it either.
    if (*name && S().options.pack >= 0) t.typeFlags = kOwnName;
    return AddType(t, name, static_cast<int>(std::strlen(name)), Merged(index));
}

// ---- TY records ----------------------------------------------------------------------------------

struct NewType {
    HllType t{};
    const char* name = "";
    int length = 0;
    // The name field may point into this buffer, so a NewType must be passed by reference; a
    // copy's name would still point into the first object.
    char buffer[IEEE_NAME_MAX + 16] = {};
    bool defined = true;
    // Set by Typedef when the target is still a placeholder. Store then records the pair in
    // g_links so that the copy is completed later.
    HllType* typedefOf = nullptr;
};

// Builds names such as "struct point", or the bare keyword when the record has no name. The length
// is measured on the buffer because snprintf may have shortened the text.
void Named(NewType& n, const char* keyword) {
    const IeeeState& s = S();
    if (!s.nameLength) {
        n.name = keyword;
        n.length = static_cast<int>(std::strlen(keyword));
        return;
    }
    std::snprintf(n.buffer, sizeof n.buffer, "%s %s", keyword, s.name);
    n.name = n.buffer;
    n.length = static_cast<int>(std::strlen(n.buffer));
}

// Uses the record's bare name where there is one. The pointer refers to the shared name in the
// state, so the type has to be stored before another name is read there.
void Default(NewType& n, const char* fallback) {
    const IeeeState& s = S();
    if (s.nameLength) {
        n.name = s.name;
        n.length = s.nameLength;
    } else {
        n.name = fallback;
        n.length = static_cast<int>(std::strlen(fallback));
    }
}

// Both bounds are inclusive: 0 to 9 gives 10 elements, and 0 to -1 gives none. The size uses the
// element as it is now, and a placeholder still has size 0.
void Array(NewType& n, std::uint32_t element, std::int32_t lower, std::int32_t upper) {
    HllType* e = IEEE_ResolveType(element);
    const std::uint32_t elements = static_cast<std::uint32_t>(upper - lower + 1);
    // A bit-field type keeps its width in bits in size, so its arrays are packed and the total is
    // rounded up to whole bytes: 10 elements of 3 bits are 30 bits, (30 + 7) / 8 = 4 bytes.
    if (e->typeKind == HK_BITFIELD) {
        auto* b = static_cast<HllPackedBounds*>(DBG_Alloc(sizeof(HllPackedBounds)));
        *b = HllPackedBounds{};
        b->lower = lower;
        b->upper = upper;
        b->element = static_cast<HllType*>(e->kindData);
        b->bitsPerElement = e->size;
        n.t.typeKind = HK_PACKED;
        n.t.size = (elements * e->size + 7) / 8;
        n.t.kindData = b;
    } else {
        auto* b = static_cast<HllArrayBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
        *b = HllArrayBounds{lower, upper, e, nullptr};
        n.t.typeKind = HK_ARRAY;
        n.t.size = elements * e->size;
        n.t.kindData = b;
    }
    n.t.count = 1;
    Default(n, "");
}

// An enumeration constant's name; its length, -1 when the byte ends the list.
int EnumName(int first, char* out, bool explicitValues) {
    if (first == IEEE_NAME_EMPTY) {
        out[0] = 0;
        return 0;
    }
    if (first >= 1 && first <= IEEE_NUMBER_SHORT_LAST) return IEEE_NameFrom(first, out);
    if (first == IEEE_NAME_LONG8) {
        // The length is only peeked at, because IEEE_NameFrom still has to read that byte itself.
        const int length = IEEE_Peek();
        if (!explicitValues && length > kEnumNameMax) LOAD_ErrWrongItem();
        return IEEE_NameFrom(first, out);
    }
    if (first == IEEE_NAME_LONG16) {
        if (!explicitValues) LOAD_ErrWrongItem();
        return IEEE_NameFrom(first, out);
    }
    return -1;
}

// Without explicit values, a size byte comes first and the constants are numbered by position.
// With explicit values, each name is followed by its number and the size starts as the configured
// int size.
void Enumeration(NewType& n, bool explicitValues) {
    IeeeState& s = S();
    std::vector<HllEnumConstant> constants;
    std::uint32_t size = explicitValues ? s.options.intSize : static_cast<std::uint32_t>(IEEE_Byte());
    bool negative = false;
    char text[IEEE_NAME_MAX + 1];
    for (;;) {
        const int c = IEEE_Peek();
        // In the explicit form this byte introduces the size instead of a constant. Constants
        // collected up to here are dropped and the list starts again.
        if (explicitValues && (c == 0 || c == IEEE_NAME_EMPTY)) {
            IEEE_Byte();
            size = IEEE_Number();
            constants.clear();
            continue;
        }
        // The byte has only been peeked at, so one that cannot start a name stays unread for
        // whatever follows the record.
        if (c < 0 || !((c >= 1 && c <= IEEE_NAME_EMPTY) || c == IEEE_NAME_LONG8 || c == IEEE_NAME_LONG16)) break;
        IEEE_Byte();
        int length = EnumName(c, text, explicitValues);
        if (length < 0) break;
        // An empty name is stored too and uses up a position, so the constants after it keep their
        // values: A, an empty name and C get 0, 1 and 2.
        std::int32_t value = static_cast<std::int32_t>(constants.size());
        if (explicitValues) {
            // Long names are cut at their first "__" if that lies within the limit, otherwise at
            // the limit. A 230-character name with "__" at position 40 keeps 40 characters;
            // without "__" it keeps 200.
            if (length > kEnumNameMax) {
                const char* cut = std::strstr(text, "__");
                length = cut && cut - text < kEnumNameMax ? static_cast<int>(cut - text) : kEnumNameMax;
            }
            value = static_cast<std::int32_t>(IEEE_Number());
        }
        negative |= value < 0;
        constants.push_back({value, DBG_CopyText(text, length), static_cast<std::uint16_t>(length)});
    }
    // At least one element is allocated, so an empty enumeration still has an array behind
    // kindData.
    auto* a = static_cast<HllEnumConstant*>(DBG_Alloc(sizeof(HllEnumConstant) * (constants.empty() ? 1 : constants.size())));
    std::copy(constants.begin(), constants.end(), a);
    n.t.typeKind = HK_ENUM;
    n.t.kindData = a;
    n.t.count = static_cast<std::uint32_t>(constants.size()) | (negative ? 0 : kEnumNonNegative);
    n.t.size = size;
    // The size here follows from the number of constants, not from their values: 255 constants
    // take 1 byte, 256 take 2. From 65536 on, the size that was read stays.
    if (s.options.noclr && constants.size() < 65536) n.t.size = constants.size() < 256 ? 1 : 2;
    if (explicitValues) Named(n, "enum");
    else Default(n, "enum");
}

// Reads members until a byte that cannot start a name. With bitMembers, offsets are in bits and
// each member carries its width; otherwise offsets are in bytes and there is no width. Member
// names go to a local buffer, because the structure's own name is needed at the end.
void Structure(NewType& n, std::uint8_t kind, bool bitMembers) {
    IeeeState& s = S();
    n.t.typeKind = kind;
    n.t.size = IEEE_Number();
    std::vector<HllMember> members;
    char text[IEEE_NAME_MAX + 1];
    for (;;) {
        const int c = IEEE_Peek();
        if (c < 0 || !IsIeeeNameStart(c) || (bitMembers && c == 0)) break;
        IEEE_Byte();
        const int length = IEEE_NameFrom(c, text);
        HllMember m{};
        const std::uint32_t typeIndex = IEEE_Number();
        const std::uint32_t offset = IEEE_Number();
        if (bitMembers) {
            const std::uint32_t bits = IEEE_Number();
            HllType* t = IEEE_ResolveType(typeIndex);
            // The width is kept in the member itself, so the member refers directly to the base
            // type. IEEE_FinishTypes then finds no bit-field type left to unwrap here.
            if (t->typeKind == HK_BITFIELD) t = static_cast<HllType*>(t->kindData);
            m.type = t;
            m.bitOffset = offset;
            // A member that fills its type and starts on a byte boundary remains an ordinary one:
            // 32 bits of a 4-byte type at offset 64. The same 32 bits at offset 67 are marked as a
            // bit field.
            if (t && t->size && (bits != 8 * t->size || offset % 8)) m.bitSize = static_cast<std::int8_t>(bits);
        } else {
            // Unnamed members are left out only after their type index and offset have been read,
            // which keeps the reader in step with the record.
            if (c == 0 || c == IEEE_NAME_EMPTY) continue;
            m.type = IEEE_ResolveType(typeIndex);
            // For a bit-field type the number read is already in bits. IEEE_FinishTypes divides it
            // by 8 again once the type is known: 19 becomes 152 here and 19 there.
            m.bitOffset = offset * 8;
        }
        m.name = DBG_CopyText(text, length);
        m.nameLength = static_cast<std::uint16_t>(length);
        if (members.size() >= kMaxMembers) LOAD_Error("#load_overflow");
        members.push_back(m);
    }
    HllMember* a;
    if (s.options.cfront && kind == HK_STRUCT) {
        // The class header counts the members whose names begin with "__p_" and starts with no
        // virtual table member.
        HllClassHeader h{};
        h.virtualTableMember = -1;
        h.kind = 8;
        for (const HllMember& m : members)
            h.countWord += m.nameLength > 3 && std::memcmp(m.name, "__p_", 4) == 0;
        a = SYM_AllocClassMembers(static_cast<std::uint32_t>(members.size()), h, DBG_Alloc);
        // These flags include 0x08, by which IEEE_FinishTypes recognises such structures and
        // leaves their members alone.
        n.t.typeFlags |= 0x38;
    } else {
        a = static_cast<HllMember*>(DBG_Alloc(sizeof(HllMember) * (members.empty() ? 1 : members.size())));
    }
    std::copy(members.begin(), members.end(), a);
    n.t.kindData = a;
    n.t.count = static_cast<std::uint32_t>(members.size());
    const char* keyword = s.headerState == 5 ? "record" : kind == HK_STRUCT ? "struct" : "union";
    if (s.options.cfront && s.nameLength) Default(n, keyword);
    else Named(n, keyword);
}

// The numbers must be read in exactly this order. The extended form adds two numbers before the
// result type and, after the parameters, one number and an optional class name.
void Procedure(NewType& n, bool extended) {
    IeeeState& s = S();
    const std::uint32_t attribute = IEEE_Number();
    std::uint32_t attributeByte = 0, count = 0;
    if (extended) {
        attributeByte = IEEE_Number();
        count = IEEE_Number();
    }
    HllType* result = IEEE_ResolveType(IEEE_Number());
    // A function returns a whole value, so a bit-field result becomes the built-in bit type. A
    // result type that is still undefined is handled in IEEE_FinishTypes.
    if (result->typeKind == HK_BITFIELD) result = IEEE_ResolveType(IEEE_T_BIT);
    const std::uint32_t parameters = IEEE_Number();
    std::uint32_t stored = 0;
    // This value means that no parameter list follows, so nothing may be read for it. Otherwise
    // the parameter types are read past and only their number is kept, without a trailing
    // ellipsis: three entries ending in one count as 2.
    if (parameters != 0xFFFFFFFFu) {
        std::uint32_t last = 0;
        for (std::uint32_t i = 0; i < parameters; ++i) last = IEEE_Number();
        stored = parameters && last == IEEE_T_ELLIPSIS ? parameters - 1 : parameters;
    }
    if (extended) {
        IEEE_Number();
        char text[IEEE_NAME_MAX + 1];
        // The class name waits in the state because the type index is not known here;
        // IEEE_ReadType files it under that index.
        if (IsIeeeNameStart(IEEE_Peek())) s.procedureClass.assign(text, static_cast<std::size_t>(IEEE_Name(text)));
    }
    n.t.typeKind = HK_FUNCTION;
    // Three values share the size field: attribute 1, attribute byte 2 and 3 parameters give
    // 0x03020001. Only the low 8 bits of the parameter count fit.
    n.t.size = (attribute & 0xFFFF) | (attributeByte & 0xFF) << 16 | (stored & 0xFF) << 24;
    n.t.count = count;
    n.t.kindData = result;
    // Clears the own-name flag that IEEE_ReadType set in advance, since a function type is stored
    // without a name.
    n.t.typeFlags = 0;
}

void Range(NewType& n) {
    IeeeState& s = S();
    const auto lower = static_cast<std::int32_t>(IEEE_Number());
    const auto upper = static_cast<std::int32_t>(IEEE_Number());
    const int sign = IEEE_Byte();
    const std::uint32_t size = static_cast<std::uint32_t>(IEEE_Byte());
    n.t.size = size;
    // The name is set before the boolean case returns early, so that type gets it as well.
    Default(n, "range");
    if (s.headerState == 5 && size == 1) {
        if (lower == 0 && upper == 1) {
            n.t.typeKind = HK_BOOL;
            n.t.count = 0;
            return;
        }
    }
    // The base type follows from size and sign: an unsigned range of size 2 is based on unsigned
    // short. Sizes other than 1 and 2 use the long types.
    HllType* base;
    if (s.headerState == 5 && size == 1) base = IEEE_ResolveType(IEEE_T_CHARACTER);
    else if (size == 1) base = IEEE_ResolveType(sign ? IEEE_T_CHAR : IEEE_T_UCHAR);
    else if (size == 2) base = IEEE_ResolveType(sign ? IEEE_T_SHORT : IEEE_T_USHORT);
    else base = IEEE_ResolveType(sign ? IEEE_T_LONG : IEEE_T_ULONG);
    auto* b = static_cast<HllRangeBounds*>(DBG_Alloc(sizeof(HllRangeBounds)));
    *b = HllRangeBounds{lower, upper, base};
    n.t.typeKind = HK_RANGE;
    n.t.kindData = b;
    n.t.count = 1;
}

// The copy shares the target's kindData, so both refer to the same members or bounds. The list
// link must be cleared, because it belongs to the target's place in its own list.
void Typedef(NewType& n) {
    HllType* target = IEEE_ResolveType(IEEE_Number());
    n.t = *target;
    n.t.next = nullptr;
    n.t.typeFlags = static_cast<std::uint8_t>(target->typeFlags | kTypedefCopy);
    if (S().nameLength) {
        n.name = S().name;
        n.length = S().nameLength;
    } else {
        n.name = target->name ? target->name : "";
        n.length = target->nameLength;
    }
    if (target->typeKind == HK_PLACEHOLDER) n.typedefOf = target;
}

void Simple(NewType& n, std::uint8_t kind, std::uint32_t size, std::uint32_t count, const char* fallback) {
    n.t.typeKind = kind;
    n.t.size = size;
    n.t.count = count;
    Default(n, fallback);
}

// Reads the rest of the record for its letter and returns false when the letter defines no type.
// Each case must consume exactly its own numbers and bytes, or the next record would be read from
// the wrong position.
bool Letter(NewType& n, int letter) {
    IeeeState& s = S();
    switch (letter) {
        case '!': IEEE_Number(); return false;
        case '?': return false;
        case 'A': {
            // The numbers are read into variables one after another, since C++ leaves the
            // evaluation order of function arguments open.
            const std::uint32_t e = IEEE_Number();
            const auto lower = static_cast<std::int32_t>(IEEE_Number());
            Array(n, e, lower, static_cast<std::int32_t>(IEEE_Number()));
            return true;
        }
        case 'Z': {
            const std::uint32_t e = IEEE_Number();
            Array(n, e, 0, static_cast<std::int32_t>(IEEE_Number()));
            return true;
        }
        case 'B': Simple(n, s.headerState == 5 ? HK_CHAR : HK_SIGNED, 1, 0, "char"); return true;
        case 'C': Simple(n, HK_UNSIGNED, 1, 0, "character"); return true;
        case 'H': Simple(n, HK_SIGNED, 2, 0, "short"); return true;
        case 'I': Simple(n, HK_UNSIGNED, 2, 0, "unsigned short"); return true;
        case 'L': Simple(n, HK_SIGNED, 4, 0, "long"); return true;
        case 'M': Simple(n, HK_UNSIGNED, 4, 0, "unsigned long"); return true;
        case 'F': Simple(n, HK_REAL, 4, 1, "float"); return true;
        case 'D': Simple(n, HK_REAL, 8, 2, "double"); return true;
        case 'p':
            // These six numbers are not used, but they have to be read past.
            for (int i = 0; i < 6; ++i) IEEE_Number();
            Simple(n, HK_REAL, 4, 1, "");
            return true;
        case 'V': Simple(n, HK_VOID13, 0, 0, ""); return true;
        case 'E': Enumeration(n, false); return true;
        case 'N': Enumeration(n, true); return true;
        case 'O': case 'P':
            n.t.typeKind = HK_POINTER;
            n.t.size = letter == 'O' ? 2 : 4;
            n.t.kindData = IEEE_ResolveType(IEEE_Number());
            Default(n, "");
            return true;
        case 'R': Range(n); return true;
        case 'S': Structure(n, HK_STRUCT, false); return true;
        case 'G': Structure(n, HK_STRUCT, true); return true;
        case 'U': Structure(n, HK_UNION, false); return true;
        case 'T': Typedef(n); return true;
        case 'X': Procedure(n, false); return true;
        case 'x': Procedure(n, true); return true;
        case 'f':
            n.t.typeKind = HK_FILE;
            n.t.size = 4;
            n.t.kindData = IEEE_ResolveType(IEEE_Number());
            Default(n, "");
            return true;
        case 's':
            n.t.typeKind = HK_SET;
            n.t.size = IEEE_Number();
            n.t.kindData = IEEE_ResolveType(IEEE_Number());
            Default(n, "");
            return true;
        case 'g': {
            const int sign = IEEE_Byte();
            const std::uint32_t bits = static_cast<std::uint32_t>(IEEE_Byte());
            // The sign selects int or unsigned int as the default, which the optional number may
            // replace.
            std::uint32_t base = sign ? IEEE_T_INT : IEEE_T_UINT;
            IEEE_OptionalNumber(&base);
            n.t.typeKind = HK_BITFIELD;
            n.t.size = bits;
            n.t.kindData = IEEE_ResolveType(base);
            n.name = "?";
            n.length = 1;
            return true;
        }
        case ',': case 0xAE: Simple(n, HK_BOOL, 1, 0, "bit"); return true;
        default: LOAD_ErrWrongItem();
    }
}

// An index that already has a record is completed in place, because other types may hold pointers
// to that record. Only an empty slot gets a new one.
void Store(std::uint32_t index, NewType& n) {
    IeeeState& s = S();
    HllType*& slot = s.types[index];
    const bool temporary = Merged(index);
    if (slot) {
        HllType* t = slot;
        // Has to be read before complete() runs, which overwrites the kind.
        const bool wasUndefined = t->typeKind == HK_PLACEHOLDER;
        auto complete = [&](HllType* r, bool ownName) {
            if (ownName && n.length) {
                r->name = DBG_CopyText(n.name, n.length);
                r->nameLength = static_cast<std::uint16_t>(n.length);
            }
            r->size = n.t.size;
            r->count = n.t.count;
            r->kindData = n.t.kindData;
            r->spare = n.t.spare;
            r->typeKind = n.t.typeKind;
            // Existing flags are kept and the two lowest bits of the new ones are not taken over,
            // so a typedef copy's 0x06 adds only 0x04 here.
            r->typeFlags = static_cast<std::uint8_t>(r->typeFlags | (n.t.typeFlags & ~3u));
        };
        complete(t, true);
        if (wasUndefined) {
            // Typedef copies were made while this type was empty, so they receive the same
            // contents now. A copy with its own name keeps it; an unnamed one takes this type's
            // name.
            for (auto& link : g_links)
                if (link.first == t) complete(link.second, link.second->nameLength == 0);
        }
        return;
    }
    HllType* made = AddType(n.t, n.name, n.length, temporary);
    if (n.typedefOf) g_links.emplace_back(n.typedefOf, made);
    slot = made;
}

}  // namespace

// Returns a record even for an index that has no definition yet: a placeholder is stored in the
// table, and Store fills it in later. This lets types refer forward, or to themselves.
HllType* IEEE_ResolveType(std::uint32_t index) {
    IeeeState& s = S();
    if (index >= kIndexGrowLimit) {
        LOAD_SetErrorContext();
        LOAD_Warning("#load_typeov");
        static HllType empty{};
        // The record is shared by all such calls, so it is wiped each time. An index from here
        // down to 500001 that lies outside the table fails in Grow instead, unless the mode is
        // limited.
        empty = HllType{};
        return &empty;
    }
    if (index >= s.types.size()) {
        // The limited table does not grow. Built-in types are made on request without being
        // stored, and other indexes share one empty record.
        if (s.options.limited && index >= s.types.size()) {
            if (index >= IEEE_T_BUILTIN_END) {
                static HllType none{};
                return &none;
            }
            return Builtin(index);
        }
        Grow(index);
    }
    HllType*& slot = s.types[index];
    if (slot) return slot;
    if (index < IEEE_T_BUILTIN_END) {
        HllType* t = Builtin(index);
        // The slot is looked up again after Builtin, which may have resolved other types and so
        // moved the table.
        return s.types[index] = t;
    }
    HllType t{};
    t.typeKind = HK_PLACEHOLDER;
    HllType* made = AddType(t, "", 0, Merged(index));
    s.types[index] = made;
    return made;
}

void IEEE_ReadType() {
    IeeeState& s = S();
    // Comes first because choosing a language can itself create built-in types in the table.
    if (!s.languageSelected) IEEE_SelectLanguage();
    const std::uint32_t index = IEEE_Number();
    if (index >= kDefineLimit) LOAD_Error("#load_typeov");
    if (index > s.highestType) s.highestType = index;
    if (index >= s.types.size()) Grow(index);
    IEEE_Expect(IEEE_TY_FORM);
    IEEE_Number();
    NewType n;
    n.t.typeFlags = s.nameLength ? kOwnName : 0;
    const int letter = IEEE_Byte();
    const bool defines = Letter(n, letter);
    // A name applies to one record only; left set, it would pass to the next unnamed type. The new
    // type already holds its own pointer and length.
    s.nameLength = 0;
    if (!s.procedureClass.empty()) s.classMembers[index].className = std::move(s.procedureClass);
    // A moved-from string has no specified contents, and a leftover name would be filed under the
    // next type.
    s.procedureClass.clear();
    // The record has been read to its end even when nothing is stored, so reading can continue
    // with the next one.
    if (!defines || s.options.limited || index >= s.types.size()) return;
    Store(index, n);
}

void IEEE_ResetTypes(std::uint32_t capacity) {
    IeeeState& s = S();
    s.types.assign(capacity, nullptr);
    s.highestType = 0;
    g_links.clear();
}

// At each compilation unit: the previous unit's types are merged, the unit's indexes start empty.
void IEEE_BeginUnitTypes() {
    IeeeState& s = S();
    // Must happen before the slots are emptied, since committing rewrites the table entries and
    // links to the merged records.
    IEEE_CommitUnitTypes();
    DBG_StartUnitTypes();
    s.unitOpen = DBG_Merging();
    // Indexes below firstUnitType stay valid across units; the rest are defined anew by each unit.
    for (std::size_t i = s.firstUnitType; i < s.types.size(); ++i) s.types[i] = nullptr;
    g_links.clear();
}

void IEEE_EndGlobalTypes() {
    IeeeState& s = S();
    IEEE_CommitUnitTypes();
    DBG_CloseTypes();
    s.options.pack = -1;
    IEEE_ResetTypes(1024);
}

// Merging can replace a unit's temporary records, so table and links are redirected to the
// committed ones in the callback. The unitOpen check makes a second call do nothing.
void IEEE_CommitUnitTypes() {
    IeeeState& s = S();
    if (!s.unitOpen) return;
    DBG_CommitUnitTypes([] {
        for (HllType*& t : S().types) t = DBG_CommittedType(t);
        for (auto& link : g_links) link.first = DBG_CommittedType(link.first), link.second = DBG_CommittedType(link.second);
    });
    s.unitOpen = false;
}

// Runs once all types are known and settles what could not be decided while reading, when a
// referenced type might still have been a placeholder.
void IEEE_FinishTypes() {
    IeeeState& s = S();
    SymbolProgram* p = SYM_CurrentProgram();
    for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
        if (t->typeKind == HK_POINTER || t->typeKind == HK_REFERENCE) {
            auto* target = static_cast<HllType*>(t->kindData);
            // A modifier of size 0 is bypassed: the pointer takes over its target and its count.
            if (target && target->typeKind == HK_MODIFIER && target->size == 0) {
                t->kindData = target->kindData;
                t->count = target->count;
            }
        } else if (t->typeKind == HK_STRUCT && t->kindData && !(t->typeFlags & 0x08)) {
            auto* m = static_cast<HllMember*>(t->kindData);
            for (std::uint32_t i = 0; i < t->count; ++i) {
                if (!m[i].type || m[i].type->typeKind != HK_BITFIELD) continue;
                const HllType* bits = m[i].type;
                // The member takes the base type and the width from the bit-field type, and its
                // offset returns to the bits that were read.
                m[i].type = static_cast<HllType*>(bits->kindData);
                m[i].bitOffset /= 8;
                m[i].bitSize = static_cast<std::int8_t>(bits->size);
            }
        } else if (t->typeKind == HK_FUNCTION) {
            auto* result = static_cast<HllType*>(t->kindData);
            if (result && result->typeKind == HK_BITFIELD) t->kindData = IEEE_ResolveType(IEEE_T_BIT);
        }
    }
    SYM_Hooks().selectDefaultLanguage();
    SYM_NameAndSizeTypes(s.headerState == 5 ? 1 : 0);
}

void IEEE_SetLanguage(const char* name, std::uint32_t id) {
    ProgramFormat f{};
    f.languageFlags = id;
    std::snprintf(f.name, sizeof f.name, "%s", name);
    SYM_SelectFormat(&f);
    ProgramFormat* current = SYM_Format(SYM_CurrentFormatIndex());
    if (!current) return;
    // The order must match the builtin array of the format, entry by entry; some of its slots
    // share a type, so the long types appear twice.
    static constexpr std::uint32_t kSlots[SYM_BUILTIN_TYPES] = {
        IEEE_T_VOID, IEEE_T_BIT, IEEE_T_CHARACTER, IEEE_T_CHAR, IEEE_T_SHORT, IEEE_T_INT, IEEE_T_LONG, IEEE_T_LONG,
        IEEE_T_UCHAR, IEEE_T_USHORT, IEEE_T_UINT, IEEE_T_ULONG, IEEE_T_ULONG, IEEE_T_FLOAT, IEEE_T_DOUBLE,
        IEEE_T_POINTER_VOID_A, IEEE_T_POINTER_VOID_B};
    for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) current->builtin[i] = IEEE_ResolveType(kSlots[i]);
}

// Only the pointers are dropped here; the type records belong to the DBG and SYM storage.
void IEEE_FreeTypes() {
    IeeeState& s = S();
    s.types = {};
    g_links = {};
    s.unitOpen = false;
}
