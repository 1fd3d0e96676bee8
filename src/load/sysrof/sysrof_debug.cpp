// The SYSROF debug symbols and type descriptions: variables with their register, stack and memory
// locations, labels, functions with their frame descriptions and first blocks, typedef and tag
// names, the per-unit type table with its forward references, the built-in types, and the work on
// the finished program (types of untyped locals, unusable locals, "return" variables).
#include <cstring>
#include <string>
#include <vector>

#include "load/load.h"
#include "load/sysrof/sysrof_internal.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

SrState& S() { return SR_State(); }

// The table starts with 1000 slots and grows on demand. The limit is tested only when an index
// falls outside the table.
constexpr std::uint32_t kTypeTable = 1000, kTypeLimit = 100000;
// Descriptions nest by recursion: deeper than this they are malformed, not a stack to exhaust.
constexpr int kNestingLimit = 256;
// A temporary mark in an item's kind: Variable sets it and TypeUntypedLocals clears it. While it
// is set, comparing kind with a SYM_KIND value fails.
constexpr std::uint8_t kUntyped = 0x20;
// Shares the count field of an enum type with the number of constants, so that count must be
// masked before it is used as a number.
constexpr std::uint32_t kEnumUnsigned = 0x2000000u;
constexpr std::uint8_t kOwnName = 0x04, kClassFlags = 0x38;
// Frame description flag words: the H8/300, the 32-bit CPUs, and the 32-bit CPUs with 4-byte
// pointers.
constexpr std::uint32_t kFlagsShort = 0x41A3, kFlagsWide = 0x4123, kFlagsWidePointers = 0x14123;
// "return" locations: registers by the value's size, the frame pointer register for memory.
constexpr std::uint32_t kReturnR0 = 8, kReturnEr0 = 0, kReturnR0L = 0x28, kReturnEr7 = 7, kReturnR7 = 15;
// Built-in type slots of the language descriptor.
enum : int {
    SLOT_VOID = 0, SLOT_BOOLEAN = 1, SLOT_CHARACTER = 2, SLOT_CHAR = 3, SLOT_SHORT = 4, SLOT_INT = 5, SLOT_LONG = 6,
    SLOT_LONG2 = 7, SLOT_UCHAR = 8, SLOT_USHORT = 9, SLOT_UINT = 10, SLOT_ULONG = 11, SLOT_ULONG2 = 12, SLOT_FLOAT = 13,
    SLOT_DOUBLE = 14, SLOT_POINTER = 15, SLOT_POINTER2 = 16,
};

// The copy gets a closing zero that is not part of the length, hence the extra byte.
const char* CopyText(const char* text, std::uint32_t length) {
    auto* copy = static_cast<char*>(SYM_Alloc(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The description is built in a local, so callers must keep the returned pointer. For HK_REAL
// types, count tells float (1) from double (2).
HllType* NewType(std::uint8_t kind, std::uint32_t size, void* data = nullptr, std::uint32_t count = 0, const char* name = "") {
    HllType t{};
    t.typeKind = kind;
    t.size = size;
    t.kindData = data;
    t.count = count;
    return SYM_AddNamedType(&t, name, static_cast<int>(std::strlen(name)));
}

// Returns a reference into the vector, so a later call with a larger index can move the storage
// and leave it dangling. Finish with the reference before reading further types. Index 1500 in a
// table of 1000 grows it to 3000 entries.
HllType*& Slot(std::uint32_t index) {
    std::vector<HllType*>& table = S().types;
    if (index >= table.size()) {
        if (index > kTypeLimit) LOAD_Error("#load_typeov");
        table.resize(std::size_t{2} * index, nullptr);
    }
    return table[index];
}

// The register code of a register's text: Rn, En, ERn, RnH, RnL; other texts give 0.
std::uint32_t RegisterCode(const char* t, std::uint32_t n) {
    // The digit's character code is turned into the register code directly: R0 gives 0x30 - 0x28 =
    // 8 and R7 gives 15, the values of kReturnR0 and kReturnR7.
    if (n == 2 && t[0] == 'R') return static_cast<std::uint32_t>(t[1] - 0x28);
    if (n == 2 && t[0] == 'E') return static_cast<std::uint32_t>(t[1] - 0x20);
    // ER0 to ER7 give 0 to 7, so ER0 has the same code as a text that is not recognised.
    if (n == 3 && t[0] == 'E') return static_cast<std::uint32_t>(t[2] - 0x30);
    // Each register takes two codes, low half first: R0L is 0x60 - 0x38 = 0x28, R0H is 0x29, R1L
    // is 0x2A.
    if (n == 3 && t[0] == 'R') return static_cast<std::uint32_t>(2 * t[1] - (t[2] == 'H' ? 0x37 : 0x38));
    return 0;
}

// The parts of a debug symbol record: sub-kind, type index, name and the descriptor's offset.
struct Symbol {
    std::uint8_t sub;
    std::uint32_t type;
    const char* name;
    std::uint32_t length;
    std::uint32_t d;
};

// The name is not copied here, so a caller that needs it after moving to another record must copy
// it first, as FunctionSymbol, Typedef and Tag do.
Symbol ReadSymbol() {
    Symbol y{};
    y.sub = *SR_At(0, 1) >> 1;
    y.type = SR_U16(1);
    y.length = *SR_At(3, 1);
    y.name = reinterpret_cast<const char*>(SR_At(4, y.length));
    // The descriptor lies behind four fixed bytes and the name, with two more bytes in between for
    // SR_CPU_LONG: a name of 3 characters gives 7, or 9 there.
    y.d = 4 + y.length + (S().cpuCode == SR_CPU_LONG ? 2u : 0u);
    return y;
}

HllType* DefaultType(std::uint32_t size) {
    const SrState& s = S();
    return s.builtin[size == 1 ? SLOT_UCHAR : size == 2 ? SLOT_USHORT : SLOT_UINT];
}

template <class T>
void Live(T& l) {
    l.liveStart = S().blockStart;
    l.liveEnd = S().blockEnd;
}

// A variable descriptor: the item made (none for an empty name).
SymbolItem* ReadVariable(const Symbol& y) {
    // The record must still be the current one, so callers run this before TypeFollows. The item
    // returned is already in its list, and they replace its default type through the pointer.
    SrState& s = S();
    const LoadOptions& o = LOAD_Options();
    const std::uint32_t a = s.addressWidth, d = y.d;
    const std::uint8_t kind = *SR_At(d, 1);
    const std::uint32_t size = SR_Address(d + 1);
    if (!y.length) return nullptr;
    SymbolLocal l{};
    l.kind = SYM_KIND_VARIABLE;
    l.type = DefaultType(size);
    l.parent = s.block;
    Live(l);
    switch (kind) {
        case SR_LOC_REGISTER: {
            const std::uint32_t n = *SR_At(d + a + 1, 1);
            l.start = RegisterCode(reinterpret_cast<const char*>(SR_At(d + a + 2, n)), n);
            // For code 0 this wraps to 0xFFFFFFFF.
            l.end = l.start - 1;
            l.location = o.dataClass;
            l.itemClass = 0x14;
            return SYM_AddLocal(&l, y.name, static_cast<int>(y.length));
        }
        case SR_LOC_STATIC: case SR_LOC_LOCAL_STATIC: case SR_LOC_LOCAL_STATIC2: {
            SymbolTyped t{};
            // Only the SymbolItem part is copied. The type is set separately, and the live range
            // set above stays behind with the local.
            static_cast<SymbolItem&>(t) = l;
            t.type = l.type;
            // The record holds an offset within a section: offset 0x20 in a section starting at
            // 0x1000, with size 2, covers 0x1020 to 0x1021.
            t.start = SR_Address(d + a + 3) + SR_Section(SR_U16(d + a + 1))->start;
            t.end = t.start + size - 1;
            t.location = o.dataClass;
            // A local static belongs to the open block only inside a function (0x44). Outside one
            // it goes to the module as 0x42.
            if (kind == SR_LOC_STATIC) t.itemClass = 0x41, t.parent = s.module;
            else if (s.function) t.itemClass = 0x44, t.parent = s.block;
            else t.itemClass = 0x42, t.parent = s.module;
            return SYM_AddStatic(&t, y.name, static_cast<int>(y.length));
        }
        case SR_LOC_STACK: {
            std::uint32_t offset = SR_Address(d + a + 1);
            // Frame offsets of the 2-byte form are signed: locals lie below the frame pointer.
            if (a == 2) offset = static_cast<std::uint32_t>(static_cast<std::int16_t>(offset));
            // In the 2-byte form, offset 0xFFFC with size 2 becomes 0xFFFFFFFC to 0xFFFFFFFD, that
            // is -4 to -3 in unsigned arithmetic.
            l.start = offset;
            l.end = offset + size - 1;
            l.location = static_cast<std::uint32_t>(SYM_Settings().frameRegister);
            l.itemClass = 0x24;
            return SYM_AddLocal(&l, y.name, static_cast<int>(y.length));
        }
        default:
            // The item class stays 0, which marks the item for RemoveUnusable. It is still listed,
            // so the caller can give it a type and TypeUntypedLocals can pass that type on before
            // the item goes.
            l.start = 0;
            l.end = 0xFFFFFFFFu;
            return SYM_AddLocal(&l, y.name, static_cast<int>(y.length));
    }
}

HllType* ReadType(std::uint32_t index);

HllType* ReadDerivations(HllType* base);

// Reads the next record: true when it opens a type description.
bool TypeFollows() {
    // This moves on even when the answer is false. The record read is then current: loops go on
    // with it, while the handlers of whole symbols must call SR_PutBack or the next symbol is
    // lost.
    SR_Next();
    if (S().record.type == SR_TYPE) return true;
    return false;
}

// The same record type both opens and closes a group, and this bit of the first byte tells which.
bool Closes() { return (*SR_At(0, 1) & SR_CLOSE) != 0; }

HllType* Array(HllType* base) {
    SrState& s = S();
    // The element type is described by the records after this one, but the array types are built
    // around it. So the record is set aside, the element read, and the record brought back for its
    // dimensions.
    const SrRecord saved = s.record;
    HllType* element = ReadDerivations(base);
    const SrRecord current = s.record;
    s.record = saved;
    const std::uint32_t a = s.addressWidth;
    std::uint32_t size = SR_Address(0);
    const std::uint32_t dimensions = *SR_At(a, 1);
    // An entry is two flag bytes, the element count, a third flag byte and one more address-sized
    // field: 7 bytes for 2-byte addresses, 11 for 4-byte ones.
    const std::uint32_t entry = 2 * a + 3;
    SR_At(a + 1, dimensions * entry);
    // Runs from the last dimension to the first, so that each array type wraps the one inside it.
    // For 2-byte elements and dimensions [2][3], the inner type has 6 bytes and bounds 0 to 2, the
    // outer 12 bytes and bounds 0 to 1.
    for (std::uint32_t k = dimensions; k-- > 0;) {
        const std::uint32_t at = a + 1 + k * entry;
        const std::uint8_t* e = SR_At(at, entry);
        if ((e[0] & SR_DIM_FLAG0) || (e[1] & SR_DIM_FLAG1) || (e[2 + a] & SR_DIM_FLAG2)) LOAD_ErrWrongItem();
        const std::uint32_t count = SR_Address(at + 2);
        size *= count;
        auto* bounds = static_cast<HllArrayBounds*>(SYM_Alloc(sizeof(HllArrayBounds)));
        *bounds = HllArrayBounds{0, static_cast<std::int32_t>(count) - 1, element, nullptr};
        element = NewType(HK_ARRAY, size, bounds, 1);
    }
    // Reading has to go on from where the element's description ended, not from the array record.
    s.record = current;
    return element;
}

HllType* FunctionType(HllType* base) {
    SrState& s = S();
    // The loop has no step of its own: each path leaves the next record current, through
    // TypeFollows when no type comes and through SR_Next after one.
    for (SR_Next();;) {
        const std::uint8_t type = s.record.type;
        if ((type == SR_FUNCTION || type == SR_FUNCTION2) && Closes()) {
            // The parameters come first. What follows the closing record describes the result,
            // which becomes the function type's kindData, where ReturnVariable looks for it.
            HllType* result = ReadDerivations(base);
            return NewType(HK_FUNCTION, 0, result);
        }
        if (type != SR_DEBUG_SYMBOL) LOAD_ErrWrongItem();
        const Symbol y = ReadSymbol();
        const std::uint32_t own = y.type;
        SymbolItem* p = ReadVariable(y);
        // ReturnVariable uses this bit to find the end of the parameters.
        if (p && y.sub == SR_SYM_PARAMETER) p->itemClass |= SYM_CLASS_PARAMETER;
        if (!TypeFollows()) continue;
        HllType* t = ReadType(own);
        if (p) static_cast<SymbolTyped*>(p)->type = t;
        SR_Next();
    }
}

HllType* Enumerators(HllType* base) {
    SrState& s = S();
    std::vector<HllEnumConstant> entries;
    const HllType* last = nullptr;
    for (SR_Next();;) {
        if (s.record.type == SR_ENUMERATORS && Closes()) break;
        if (s.record.type != SR_DEBUG_SYMBOL || *SR_At(0, 1) != SR_ENUMERATOR) LOAD_ErrWrongItem();
        const std::uint32_t own = SR_U16(1), n = *SR_At(3, 1);
        const char* name = CopyText(reinterpret_cast<const char*>(SR_At(4, n)), n);
        const std::uint32_t c = *SR_At(4 + n, 1);
        const std::uint8_t* v = SR_At(5 + n, c);
        std::uint32_t value = 0;
        // The highest byte comes first: 01 02 gives 258. A value of another length is read past
        // and counts as 0.
        if (c == 1 || c == 2 || c == 4)
            for (std::uint32_t i = 0; i < c; ++i) value = value << 8 | v[i];
        entries.push_back({static_cast<std::int32_t>(value), name, static_cast<std::uint16_t>(n)});
        if (!TypeFollows()) continue;
        last = ReadType(own);
        SR_Next();
    }
    if (!entries.empty()) {
        auto* copy = static_cast<HllEnumConstant*>(SYM_Alloc(sizeof(HllEnumConstant) * entries.size()));
        std::memcpy(copy, entries.data(), sizeof(HllEnumConstant) * entries.size());
        base->kindData = copy;
        base->count = static_cast<std::uint32_t>(entries.size());
        if (last) {
            // The last type given with a constant settles the enum's size and signedness. Without
            // one, the size from the base record stands.
            if (last->typeKind == HK_UNSIGNED) base->count |= kEnumUnsigned;
            base->size = last->size;
        }
    }
    return ReadDerivations(base);
}

HllType* Members(HllType* base) {
    SrState& s = S();
    const std::uint32_t a = s.addressWidth;
    std::vector<HllMember> members;
    std::uint32_t privateCount = 0;
    for (SR_Next(); s.record.type == SR_DEBUG_SYMBOL; SR_Next()) {
        const std::uint32_t own = SR_U16(1), n = *SR_At(3, 1);
        const char* name = reinterpret_cast<const char*>(SR_At(4, n));
        const std::uint32_t m = 6 + n;
        HllMember member{};
        // Offsets are kept in bits. A bit field adds its position within the storage unit: byte
        // offset 2 and bit 3 give 19.
        member.bitOffset = 8 * SR_Address(m + a + 1);
        if (*SR_At(m, 1) & SR_MEMBER_BITS) {
            member.bitSize = static_cast<std::int8_t>(*SR_At(m + a, 1));
            member.bitOffset += SR_Address(m + 2 * a + 1);
        }
        // This count matters only in the cfront case, where it sets how many spare entries are
        // allocated behind the real members.
        if (n >= 4 && std::memcmp(name, "__p_", 4) == 0) ++privateCount;
        member.name = CopyText(name, n);
        member.nameLength = static_cast<std::uint16_t>(n);
        if (!TypeFollows()) LOAD_ErrWrongItem();
        member.type = ReadType(own);
        members.push_back(member);
    }
    if (s.record.type != SR_MEMBERS || !Closes()) LOAD_ErrWrongItem();
    const auto count = static_cast<std::uint32_t>(members.size());
    if (count) {
        // A struct and a union arrive alike. Two or more members with the last at offset 0 can
        // only overlap, so that is a union; a single member at offset 0 leaves a struct. Tag later
        // picks its keyword by this kind.
        if (count > 1 && members.back().bitOffset == 0) base->typeKind = HK_UNION;
        HllMember* array;
        if (s.cfront) {
            HllClassHeader h{};
            h.virtualTableMember = -1;
            h.kind = 4;
            h.spareCount = static_cast<std::uint8_t>(privateCount);
            array = SYM_AllocClassMembers(count + privateCount, h);
            base->typeFlags |= kClassFlags;
        } else {
            array = static_cast<HllMember*>(SYM_Alloc(sizeof(HllMember) * count));
        }
        for (std::uint32_t i = 0; i < count; ++i) array[i] = members[i];
        base->kindData = array;
        // The spare entries are not counted.
        base->count = count;
    }
    return ReadDerivations(base);
}

// Every level of a description passes through ReadDerivations, so counting there bounds the
// recursion through pointers, arrays, parameters and members alike. Starting from 0, 256 levels
// are accepted and the next one is refused.
struct Nesting {
    Nesting() {
        if (S().nesting >= kNestingLimit) LOAD_ErrWrongItem();
        ++S().nesting;
    }
    ~Nesting() { --S().nesting; }
};

// Derivations come outermost first, so each one wraps what the recursion returns for the records
// behind it. For an array of pointers to int the records are array, pointer, close: the close
// returns int, the pointer wraps it, and the array takes that as its element.
HllType* ReadDerivations(HllType* base) {
    SrState& s = S();
    const Nesting nesting;
    SR_Next();
    switch (s.record.type) {
        case SR_TYPE:
            if (!Closes()) LOAD_ErrWrongItem();
            return base;
        case SR_POINTER: return NewType(HK_POINTER, s.pointerSize, ReadDerivations(base));
        case SR_ARRAY: return Array(base);
        case SR_FUNCTION: case SR_FUNCTION2:
            if (Closes()) LOAD_ErrWrongItem();
            return FunctionType(base);
        case SR_ENUMERATORS:
            // Enumerators and Members write into the base itself. The kind test keeps them from
            // changing a built-in type that other symbols share.
            if (Closes() || base->typeKind != HK_ENUM) LOAD_ErrWrongItem();
            return Enumerators(base);
        case SR_MEMBERS:
            if (Closes() || base->typeKind != HK_STRUCT) LOAD_ErrWrongItem();
            return Members(base);
        default: return base;
    }
}

// An unnamed, empty type that holds the slot of a type referred to before its description.
// ReadType later fills this same object.
HllType* Placeholder() { return NewType(HK_VOID, 0); }

// One type description (opened by the record just read): its base and derivations.
HllType* ReadType(std::uint32_t index) {
    SrState& s = S();
    SR_Next();
    if (s.record.type != SR_BASE) LOAD_ErrWrongItem();
    const std::uint32_t a = s.addressWidth;
    const std::uint8_t kind = *SR_At(0, 1);
    const std::uint32_t size = SR_Address(1);
    const bool isUnsigned = (*SR_At(a + 1, 1) & SR_B_UNSIGNED) != 0;
    const std::uint8_t flags = *SR_At(a + 1, 1);
    HllType* const* b = s.builtin;
    HllType* base;
    switch (kind) {
        case SR_B_VOID: case SR_B_VOID2: base = b[SLOT_VOID]; break;
        // A plain char is a character, as the other loaders give it (its value shows quoted).
        case SR_B_CHAR: base = b[isUnsigned ? SLOT_UCHAR : SLOT_CHARACTER]; break;
        // Sizes other than 1, 2 and 4 give the type named "UNKNOWN TYPE".
        case SR_B_INTEGER:
            if (size == 1) base = b[isUnsigned ? SLOT_UCHAR : SLOT_CHARACTER];
            else if (size == 2) base = b[isUnsigned ? SLOT_USHORT : SLOT_SHORT];
            else if (size == 4) base = b[isUnsigned ? SLOT_ULONG : SLOT_LONG];
            else base = s.unknownType;
            break;
        case SR_B_REAL: base = b[(flags & SR_B_REAL_FORMAT) == SR_B_DOUBLE ? SLOT_DOUBLE : SLOT_FLOAT]; break;
        case SR_B_ENUM: case SR_B_STRUCT: {
            // The slot is filled before the members are read. A struct with a pointer to itself
            // therefore finds its own entry through SR_B_INDEX while its members are still being
            // read.
            HllType*& slot = Slot(index);
            HllType fresh{};
            fresh.typeKind = kind == SR_B_ENUM ? HK_ENUM : HK_STRUCT;
            fresh.size = size;
            if (slot) {
                // A placeholder of an earlier reference keeps its identity: those references see the type.
                fresh.name = slot->name;
                fresh.nameLength = slot->nameLength;
                // The whole object is overwritten next, so its list link has to be carried over or
                // the types behind it would drop out of the list.
                fresh.next = slot->next;
                *slot = fresh;
            } else {
                slot = SYM_AddType(&fresh);
            }
            base = slot;
            break;
        }
        case SR_B_INDEX: case SR_B_INDEX2: {
            // The reference may name a type not yet described. Its slot then gets a placeholder,
            // and the pointer handed out stays good once the description arrives.
            HllType*& slot = Slot(SR_U16(a + 2));
            if (!slot) slot = Placeholder();
            base = slot;
            break;
        }
        default: LOAD_ErrWrongItem();
    }
    return ReadDerivations(base);
}

// Changes the type object itself, so everything that points to it shows the new name.
void NameType(HllType* t, const char* text, std::uint32_t length) {
    t->name = CopyText(text, length);
    t->nameLength = static_cast<std::uint16_t>(length);
}

// ---- Debug symbols ------------------------------------------------------------------------------------

void Variable(const Symbol& y) {
    SymbolItem* item = ReadVariable(y);
    if (!TypeFollows()) {
        // Only the local list is searched for the type at the end: a static of a block keeps its default.
        if (item && (item->itemClass & SYM_CLASS_BLOCK_LOCAL) && item->itemClass != 0x44) item->kind |= kUntyped;
        // The record just read belongs to the next symbol.
        SR_PutBack();
        return;
    }
    HllType* t = ReadType(y.type);
    // The description is read even when there is no item, so that its records are not taken for
    // symbols.
    if (!item) return;
    static_cast<SymbolTyped*>(item)->type = t;
    if (item->itemClass != 0x44) return;
    // A block static with a type is entered a second time, as a local with the block's live range,
    // beside its entry among the statics.
    SymbolLocal l{};
    static_cast<SymbolTyped&>(l) = *static_cast<SymbolTyped*>(item);
    // The copied link belongs to the list of statics and must not be taken along.
    l.next = nullptr;
    Live(l);
    SYM_AddLocal(&l, item->name, item->nameLength);
}

void Label(const Symbol& y) {
    SrState& s = S();
    const std::uint32_t a = s.addressWidth;
    const std::uint8_t kind = *SR_At(y.d, 1);
    switch (kind) {
        case SR_LOC_STATIC: case SR_LOC_LOCAL_STATIC: case SR_LOC_LOCAL_STATIC2: {
            SymbolItem l{};
            l.start = SR_Address(y.d + a + 3) + SR_Section(SR_U16(y.d + a + 1))->start;
            // A label covers no bytes, so its end is one below its start.
            l.end = l.start - 1;
            l.location = LOAD_Options().programClass;
            l.kind = SYM_KIND_LABEL;
            l.itemClass = kind == SR_LOC_STATIC ? 0x41 : 0x42;
            l.parent = s.module;
            SYM_AddStatic(&l, y.name, static_cast<int>(y.length));
            break;
        }
        // These kinds are accepted but make no label. A type that follows is still read.
        case 0: case SR_LOC_REGISTER: case SR_LOC_STATIC2: case SR_LOC_NONE: break;
        default: LOAD_ErrWrongItem();
    }
    // The type is read only to pass over its records.
    if (TypeFollows()) ReadType(y.type);
    else SR_PutBack();
}

void FunctionSymbol(const Symbol& y) {
    SrState& s = S();
    const std::uint32_t a = s.addressWidth;
    const std::uint8_t kind = *SR_At(y.d, 1);
    // Relies on the SR_LOC values of the static kinds being consecutive.
    if (kind < SR_LOC_STATIC || kind > SR_LOC_LOCAL_STATIC2) LOAD_ErrWrongItem();
    // SR_LOC_STATIC2 makes no function item: its records are read and nothing is entered.
    const bool makes = kind != SR_LOC_STATIC2;
    std::uint32_t start = 0;
    if (makes) start = SR_Address(y.d + a + 3) + SR_Section(SR_U16(y.d + a + 1))->start;
    // Copied now, because the loop below may move on to another record before the name is used.
    const std::string name(y.name, y.length);
    // The class byte behind the address may lie in a continuation of the record.
    std::uint32_t at = y.d + 2 * a + 3;
    while (at >= (s.record.length > SR_CHECK_BYTE ? s.record.length - SR_CHECK_BYTE : 0)) {
        // Subtract the length of the current record before SR_Next replaces it. With 30 usable
        // bytes and an offset of 32, the class byte is byte 2 of the next record.
        at -= s.record.length > SR_CHECK_BYTE ? s.record.length - SR_CHECK_BYTE : 0;
        SR_Next();
        if (s.record.type != SR_DEBUG_SYMBOL) LOAD_ErrWrongItem();
    }
    const std::uint8_t classByte = s.record.data[at];
    if (makes) {
        auto* frame = static_cast<FunctionFrameInfo*>(SYM_Alloc(32));
        std::memset(frame, 0, 32);
        frame->flags = !SYM_CpuIs32Bit() ? kFlagsShort : s.pointerSize == 4 ? kFlagsWidePointers : kFlagsWide;
        SymbolFunctionStatic f{};
        f.start = start;
        f.end = start - 1;
        f.location = LOAD_Options().programClass;
        f.kind = SYM_KIND_FUNCTION;
        f.itemClass = classByte == 2 ? 0x41 : 0x42;
        f.parent = s.module;
        // Stays in place when no type follows, and makes ReturnVariable enter nothing.
        f.type = s.voidFunctionType;
        auto* item = static_cast<SymbolTyped*>(SYM_AddStatic(&f, name.data(), static_cast<int>(name.size())));
        s.functions.push_back({item, frame, nullptr});
        // Set again after each push, since it points into the list of functions.
        s.function = &s.functions.back();
        s.depth = 1;
        SR_Push(item);
        // The first block must be open before the type is read below: FunctionType enters the
        // parameters with s.block as their parent, and ReturnVariable expects them right behind
        // this block.
        s.function->firstBlock = s.block = SYM_OpenBlock(0, 0, LOAD_Options().programClass, item);
        s.blockStart = s.blockEnd = 0;
    }
    if (!TypeFollows()) {
        SR_PutBack();
        return;
    }
    HllType* t = ReadType(y.type);
    if (makes) s.function->item->type = t;
}

void Typedef(const Symbol& y) {
    const std::string name(y.name, y.length);
    if (!TypeFollows()) {
        SR_PutBack();
        return;
    }
    HllType* t = ReadType(y.type);
    // A type that already has a name, such as a built-in "unsigned short", is entered anew and the
    // new entry gets the typedef name. Otherwise the type would be renamed for all its users. An
    // unnamed type is named in place.
    if (t->nameLength) t = SYM_AddType(t);
    t->typeFlags |= kOwnName;
    NameType(t, name.data(), static_cast<std::uint32_t>(name.size()));
}

void Tag(const Symbol& y) {
    const std::string name(y.name, y.length);
    if (!TypeFollows()) {
        SR_PutBack();
        return;
    }
    HllType* t = ReadType(y.type);
    // Chosen after ReadType, since only reading the members shows that a struct is a union.
    const char* keyword = t->typeKind == HK_UNION ? "union" : t->typeKind == HK_ENUM ? "enum" : "struct";
    // An unnamed tag shows the bare keyword and does not get the kOwnName flag.
    if (name.empty()) {
        NameType(t, keyword, static_cast<std::uint32_t>(std::strlen(keyword)));
        return;
    }
    t->typeFlags |= kOwnName;
    // For cfront programs the name stands alone ("point"); otherwise the keyword goes before it
    // ("struct point").
    const std::string text = S().cfront ? name : std::string(keyword) + " " + name;
    NameType(t, text.data(), static_cast<std::uint32_t>(text.size()));
}

// ---- The finished program -------------------------------------------------------------------------

bool SameName(const SymbolItem* a, const SymbolItem* b) {
    return a->nameLength == b->nameLength && std::memcmp(a->name, b->name, a->nameLength) == 0;
}

// An untyped local takes its type from the first earlier entry of the same name. The search starts
// behind the last block item, so names of other blocks do not match. With no match the default
// type by size remains.
void TypeUntypedLocals(SymList& list) {
    SymbolItem* stretch = static_cast<SymbolItem*>(list.head);
    for (auto* i = static_cast<SymbolItem*>(list.head); i; i = i->next) {
        if (i->kind == SYM_KIND_BLOCK) {
            stretch = i->next;
            continue;
        }
        if (!(i->kind & kUntyped)) continue;
        // Cleared whether or not a match is found, so that the mark does not outlive this pass.
        i->kind &= static_cast<std::uint8_t>(~kUntyped);
        for (SymbolItem* j = stretch; j && j != i; j = j->next)
            if (SameName(i, j)) {
                static_cast<SymbolTyped*>(i)->type = static_cast<SymbolTyped*>(j)->type;
                break;
            }
    }
}

// The list is singly linked, so the last kept item is remembered and does not advance when an item
// is dropped. Head, tail and count are kept in step; an emptied list ends with both pointers null.
void RemoveUnusable(SymList& list) {
    SymbolItem* before = nullptr;
    for (auto* i = static_cast<SymbolItem*>(list.head); i;) {
        SymbolItem* next = i->next;
        // Bit 0x80 is left out of the test: an item with only that bit has no location class and
        // goes too.
        if (i->itemClass & 0x7F) {
            before = i;
        } else {
            if (before) before->next = next;
            else list.head = next;
            if (list.tail == i) list.tail = before;
            --list.count;
        }
        i = next;
    }
}

void ReturnVariable(const SrFunction& f) {
    const SrState& s = S();
    const HllType* ft = f.item->type;
    auto* result = ft ? static_cast<HllType*>(ft->kindData) : nullptr;
    if (!result || result->typeKind == HK_VOID || result->typeKind == HK_VOID13 || result->typeKind == HK_PLACEHOLDER) return;
    SymbolItem* last = f.firstBlock;
    // Stops at the last parameter, so that "return" is inserted after the parameters and before
    // the other locals.
    for (SymbolItem* i = last->next; i && (i->itemClass & SYM_CLASS_PARAMETER); i = i->next) last = i;
    SymbolLocal l{};
    l.kind = SYM_KIND_VARIABLE;
    l.parent = f.firstBlock;
    // The variable is visible only at the function's last two addresses.
    l.liveStart = f.item->end - 1;
    l.liveEnd = f.item->end;
    const std::uint32_t size = result->size;
    // Structs, unions and values wider than a pointer are taken from memory: with 2-byte pointers
    // a long already is, with 4-byte pointers a double is.
    if (result->typeKind == HK_STRUCT || result->typeKind == HK_UNION || size > s.pointerSize) {
        l.itemClass = 0x24;
        // With 4-byte pointers, a 12-byte struct gets offsets 4 to 15 from register code 7. The
        // variable is given a reference to the result type, not the type itself.
        l.start = s.pointerSize;
        l.end = l.start + size - 1;
        l.location = s.pointerSize != 2 ? kReturnEr7 : kReturnR7;
        HllType ref{};
        ref.typeKind = HK_REFERENCE;
        ref.size = s.pointerSize;
        ref.kindData = result;
        l.type = SYM_AddType(&ref);
    } else {
        l.itemClass = 0x14;
        // Sizes other than 2 and 4 are taken from R0L. Size 4 comes here only with 4-byte
        // pointers.
        l.start = l.end = size == 2 ? kReturnR0 : size == 4 ? kReturnEr0 : kReturnR0L;
        l.type = result;
    }
    SYM_InsertLocal(&l, "return", 6, last);
}

}  // namespace

// Only the slots are emptied. The type objects stay, and symbols already entered keep pointing to
// them. A table that has grown goes back to its first size.
void SR_ClearTypes() { S().types.assign(kTypeTable, nullptr); }

void SR_BuiltinTypes() {
    // The pointer and int sizes must be set before this runs, and the types must exist before the
    // first description is read. Void comes early because the function and pointer types refer to
    // it.
    SrState& s = S();
    HllType** b = s.builtin;
    s.unknownType = NewType(HK_VOID, 0, nullptr, 0, "UNKNOWN TYPE");
    b[SLOT_VOID] = NewType(HK_VOID13, 0, nullptr, 0, "void");
    s.voidFunctionType = NewType(HK_FUNCTION, 0, b[SLOT_VOID], 0, "void ()");
    b[SLOT_POINTER] = b[SLOT_POINTER2] = NewType(HK_POINTER, s.pointerSize, b[SLOT_VOID]);
    b[SLOT_CHARACTER] = NewType(HK_CHAR, 1, nullptr, 0, "char");
    b[SLOT_BOOLEAN] = NewType(HK_BOOL, 1, nullptr, 0, "boolean");
    b[SLOT_CHAR] = NewType(HK_SIGNED, 1, nullptr, 0, "char");
    b[SLOT_UCHAR] = NewType(HK_UNSIGNED, 1, nullptr, 0, "unsigned char");
    b[SLOT_SHORT] = NewType(HK_SIGNED, 2, nullptr, 0, "short");
    b[SLOT_USHORT] = NewType(HK_UNSIGNED, 2, nullptr, 0, "unsigned short");
    b[SLOT_INT] = NewType(HK_SIGNED, s.intSize, nullptr, 0, "int");
    b[SLOT_UINT] = NewType(HK_UNSIGNED, s.intSize, nullptr, 0, "unsigned int");
    b[SLOT_LONG] = b[SLOT_LONG2] = NewType(HK_SIGNED, 4, nullptr, 0, "long");
    b[SLOT_ULONG] = b[SLOT_ULONG2] = NewType(HK_UNSIGNED, 4, nullptr, 0, "unsigned long");
    b[SLOT_FLOAT] = NewType(HK_REAL, 4, nullptr, 1, "float");
    b[SLOT_DOUBLE] = NewType(HK_REAL, 8, nullptr, 2, "double");
}

void SR_DebugSymbol() {
    const Symbol y = ReadSymbol();
    switch (y.sub) {
        case SR_SYM_VARIABLE: case SR_SYM_PARAMETER: Variable(y); return;
        case SR_SYM_LABEL: Label(y); return;
        case SR_SYM_FUNCTION: case SR_SYM_FUNCTION2: FunctionSymbol(y); return;
        case SR_SYM_TYPEDEF: Typedef(y); return;
        case SR_SYM_TAG: Tag(y); return;
        case SR_SYM_NONE: return;
        default:
            // An unknown kind is not fatal: its type description is passed over so that reading
            // continues at the next symbol.
            LOAD_WarnWrongItem();
            if (TypeFollows()) ReadType(y.type);
            else SR_PutBack();
    }
}

void SR_FinishProgram() {
    SrState& s = S();
    SymList& locals = SYM_CurrentProgram()->lists[SYM_LIST_LOCALS];
    // Types are handed on before unusable locals are removed, because an entry about to go may be
    // the one that carries the type. The "return" variables come last, when the list is otherwise
    // final.
    TypeUntypedLocals(locals);
    RemoveUnusable(locals);
    for (const SrFunction& f : s.functions)
        if (f.firstBlock) ReturnVariable(f);
}
