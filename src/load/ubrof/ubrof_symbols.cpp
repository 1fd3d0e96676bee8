// The UBROF symbols, scopes, types and line records: statics, functions with their bodies and
// blocks, locals with their locations, the type records and their resolution at the end, and the
// work on the finished program (parameters, "return" variables, validity ranges).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "load/load.h"
#include "load/ubrof/ubrof_internal.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

// Builds the symbol side of a program from the file's records: types, statics, functions, nested
// scopes, locals and line records. Type records fill a table by index and may refer to types not
// read yet, so such references wait in lists until UB_ResolveTypes. Symbols enter through
// AddSymbol, which registers functions by name and module; a later body or scope record finds the
// function, opens its scopes and takes addresses from the location counter. UB_FinishProgram runs
// after UB_ResolveTypes, because "return" variables and variable ends need resolved types. UbState
// carries the tables, open scopes and current function between the calls.
UbState& S() { return UB_State(); }

// Limits both the type table and the name table, so that a bad index or an endless run of records
// cannot claim unlimited memory.
constexpr std::uint32_t kTypeLimit = 1000000;
// While the types are read, an HK_MODIFIER record stands for the type whose index it holds in
// `spare`, and an HK_TYPEDEF record of the name-table forms takes over its target at the end.
constexpr std::uint32_t kEnumUnsigned = 0x2000000u;
// One bit for each function record form: bit 9 comes from byte 2 of the short form, bit 21 from
// byte 6 of the long form. The long form masks bit 9 out, so it cannot set it by accident.
constexpr std::uint32_t kBankBits = 0x200200u;
// "return" register codes by the value's size, with and without the alternative registers.
constexpr std::uint32_t kReturn16 = 9, kReturn32 = 0x38, kReturnOther = 0x2A;
constexpr std::uint32_t kAltReturn16 = 0x0E, kAltReturn32Wide = 6, kAltReturn32 = 0x3D, kAltReturnOther = 0x34;

HllType* NewType(std::uint8_t kind, std::uint32_t size, const char* name = "", std::uint32_t count = 0) {
    HllType t{};
    t.typeKind = kind;
    t.size = size;
    t.count = count;
    return SYM_AddNamedType(&t, name, static_cast<int>(std::strlen(name)));
}

// A loader-only record: kept in the table, never in the program's type list.
HllType* LoaderType(std::uint8_t kind, std::uint32_t index, std::uint32_t count, std::uint32_t size) {
    auto* t = static_cast<HllType*>(SYM_Alloc(sizeof(HllType)));
    *t = HllType{};
    t->typeKind = kind;
    t->spare = index;
    t->count = count;
    t->size = size;
    return t;
}

// Gives the table slot and grows the table to twice the index when needed, so an index above
// 500000 that needs growth is refused. The reference dies with the next growth: do not hold it
// across another Slot or UB_Type call.
HllType*& Slot(std::uint32_t index) {
    UbState& s = S();
    if (index >= s.types.size()) {
        const std::size_t grown = std::size_t{2} * index;
        if (grown > kTypeLimit) LOAD_Error("#load_typeov");
        s.types.resize(grown, nullptr);
    }
    return s.types[index];
}

// Goes through at most one HK_MODIFIER record. `first` gets the record before that step, so the
// caller can still read the attribute held in the modifier.
HllType* Resolve(std::uint32_t index, HllType** first = nullptr) {
    HllType* t = UB_Type(index);
    if (first) *first = t;
    if (t->typeKind == HK_MODIFIER) t = UB_Type(t->spare);
    return t;
}

// Maps the file's register numbers to the program's codes. A value with two different halves is a
// pair: 0x00040005 gives ((5 - 1) & 7) + 0x38 = 0x3C. Otherwise the low byte decides: 0x31 gives
// 1, 0x21 gives 9, 3 gives 0x2F and 0x0B gives 0x2E. Bytes 0x10 to 0x1F have no code and keep
// `previous`.
std::uint32_t RegisterCode(std::uint32_t v, std::uint32_t previous) {
    if (v >= 0x10000 && (v >> 16) != (v & 0xFFFF)) return ((v - 1) & 7) + 0x38;
    const std::uint32_t r = v & 0xFF;
    if (r >= 0x30) return r & 7;
    if (r >= 0x20) return (r & 0x0F) + 8;
    if (r < 0x08) return 2 * r + 0x29;
    if (r < 0x10) return 2 * (r & 7) + 0x28;
    return previous;
}

// A register value: an index into the register map when the file has one, else its code.
std::uint32_t RegisterOf(std::uint32_t v, std::uint32_t previous) {
    const std::vector<std::uint32_t>& map = S().registerMap;
    if (map.empty()) return RegisterCode(v, previous);
    // With a map present the value is an index in the order in which UB_RegisterDescription added
    // the entries.
    if (v >= map.size()) LOAD_ErrWrongItem();
    return map[v];
}

// Values below UB_LOW_LIMIT are moved up by a distance that depends on the CPU; others are taken
// as full addresses.
std::uint32_t LowAddress(std::uint32_t value) {
    if (value < UB_LOW_LIMIT) return value + (SYM_CpuIs32Bit() ? UB_LOW_SHIFT_WIDE : UB_LOW_SHIFT);
    return value;
}

// ---- Symbols -------------------------------------------------------------------------------------

SymbolItem* AddSymbol(const std::uint8_t* h, const char* name, int length) {
    UbState& s = S();
    const LoadOptions& o = LOAD_Options();
    // UB_Type puts a placeholder into an empty slot, so `type` is not null even when its record
    // has not been read.
    HllType* type = UB_Type(UB_U16(h + UB_H_TYPE));
    const std::uint8_t kind = h[UB_H_KIND];
    std::uint32_t value = UB_U32(h + UB_H_VALUE);
    std::uint8_t itemClass;
    std::uint32_t location = 0;
    switch (kind) {
        case UB_SYM_PUBLIC: case UB_SYM_PUBLIC2: case UB_SYM_STATIC: case UB_SYM_STATIC2: {
            // Class 0x41 is for the public kinds, 0x44 for a static inside a block and 0x42 for
            // the other statics.
            itemClass = kind <= UB_SYM_PUBLIC2 ? 0x41 : h[UB_H_IN_BLOCK] ? 0x44 : 0x42;
            const std::uint8_t segment = h[UB_H_SEGMENT];
            if (segment == UB_SEG_CODE) location = o.programClass;
            else if (segment <= UB_SEG_DATA_LAST) location = o.dataClass;
            else if (segment == UB_SEG_LOW) location = UB_LOW_CLASS, value = LowAddress(value);
            else location = o.defaultClass;
            break;
        }
        case UB_SYM_IGNORED: case UB_SYM_IGNORED2: case UB_SYM_IGNORED3: return nullptr;
        case UB_SYM_TYPENAME: {
            // Looks for a space behind a five- or six-letter keyword: "union u" has it at index 5,
            // "struct s" at index 6. A name of just six characters is tested at index 5 alone,
            // which keeps the read inside the name.
            const bool tagged = length >= 6 && (name[6 < length ? 6 : 5] == ' ' || name[5] == ' ');
            if (tagged) {
                // The tag names the type itself (a type record is no item: its name is set here).
                auto* text = static_cast<char*>(SYM_Alloc(static_cast<std::size_t>(length) + 1));
                std::memcpy(text, name, static_cast<std::size_t>(length));
                text[length] = 0;
                type->name = text;
                type->nameLength = static_cast<std::uint16_t>(length);
                type->typeFlags |= 4;
            } else {
                // A plain type name gets a record of its own that shares the kind data, so the
                // original keeps its name. `next` is cleared because it belongs to the original's
                // place in the list.
                HllType copy = *type;
                copy.next = nullptr;
                copy.typeFlags |= 4;
                SYM_AddNamedType(&copy, name, length);
            }
            return nullptr;
        }
        case UB_SYM_STACK: case UB_SYM_STACK2:
            itemClass = 0x24;
            location = static_cast<std::uint32_t>(SYM_Settings().frameRegister);
            break;
        case UB_SYM_REGISTER:
            itemClass = 0x14;
            value = RegisterOf(value, value);
            break;
        default: LOAD_ErrWrongItem();
    }
    SymbolLocal t{};
    t.start = value;
    // The range is empty for now. UB_FinishProgram sets the end of variables from their type size,
    // and UB_BlockEnd sets that of functions.
    t.end = value - 1;
    t.location = location;
    t.itemClass = itemClass;
    t.parent = UB_Top();
    if (UB_U16(h + UB_H_TYPE) == 0) {
        t.kind = SYM_KIND_LABEL;
    } else {
        // Items point at the real type; the modifier record is known to the loader alone and must
        // not reach the program.
        if (type->typeKind == HK_MODIFIER) type = UB_Type(type->spare);
        // A function type under a name that starts with '?' becomes a label, so it gets neither a
        // frame nor a function record.
        t.kind = type->typeKind == HK_FUNCTION ? (length && name[0] == '?' ? SYM_KIND_LABEL : SYM_KIND_FUNCTION) : SYM_KIND_VARIABLE;
        t.type = type;
    }
    const bool isStatic = itemClass == 0x41 || itemClass == 0x42 || itemClass == 0x44;
    if (isStatic) {
        if (length >= 2 && name[0] == '?' && name[1] >= '0' && name[1] <= '9') return nullptr;
        if (t.kind == SYM_KIND_FUNCTION) {
            auto* frame = static_cast<FunctionFrameInfo*>(SYM_Alloc(32));
            std::memset(frame, 0, 32);
            frame->useMask = SYM_CpuIs32Bit() ? 0x606060 : 0x6000;
            // Bit 0x8000 is set in advance and taken back by UB_FinishProgram when no exit line
            // was read.
            frame->flags = s.functionFlags | 0x8000 | (SYM_CpuIs32Bit() ? FRAME_FAR : 0u);
            // This looks at the size of int at this moment, so a size record that changes it must
            // come before the functions.
            if (UB_Type(UB_TI_INT)->size == 4) frame->flags |= FRAME_LONG_ARGS;
            if ((type->count & kBankBits) && !SYM_CpuIs32Bit()) {
                frame->flags |= FRAME_BANKED;
                s.banked = true;
            }
            SymbolFunctionStatic f{};
            static_cast<SymbolTyped&>(f) = t;
            // The static goes in first and the function record is copied from the stored item, so
            // both share its name and id fields. The copy then enters another list, hence the
            // cleared `next`.
            auto* item = static_cast<SymbolTyped*>(SYM_AddStatic(&f, name, length));
            FunctionRecord r{};
            static_cast<SymbolTyped&>(r) = *item;
            r.next = nullptr;
            r.frame = frame;
            auto* fn = new UbFunction{item, SYM_AddFunction(&r), frame, nullptr};
            s.functions.push_back(fn);
            // The module is part of the key because two modules may each have a function of the
            // same name. UB_FunctionBody searches with the same pair.
            s.functionHash[{std::string(name, static_cast<std::size_t>(length)), s.module}] = fn;
            return item;
        }
        SymbolItem* item = SYM_AddStatic(&t, name, length);
        // A static inside a block is entered twice: as a static, and as a local that reuses the
        // stored name so that it is found in its block.
        if (itemClass != 0x44) return item;
        SymbolLocal l = t;
        return SYM_AddLocal(&l, item->name, item->nameLength);
    }
    return SYM_AddLocal(&t, name, length);
}

// A location list: register entries give the item (or copies of it) its registers by range.
void ReadLocations(SymbolItem* item) {
    UbState& s = S();
    std::uint8_t n[2];
    UB_Read(n, 2);
    const std::uint32_t count = UB_U16(n);
    SymbolLocal* previous = nullptr;
    bool first = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t e[UB_LOCATION_ENTRY];
        UB_Read(e, UB_LOCATION_ENTRY);
        const std::uint32_t address = UB_U32(e + 2);
        // Each entry ends the range before it, and this comes before the tests below, so an entry
        // without effect closes a range too. Entries at 0x100 and 0x120 give the first range 0x100
        // to 0x11F.
        if (previous) previous->liveEnd = address - 1;
        if (UB_LocationWithoutEffect(e[6])) continue;
        if (e[6] != UB_LOC_REGISTER) LOAD_ErrWrongItem();
        // A symbol that made no item may still have a list, as long as the list holds no register
        // entry.
        if (!item) LOAD_ErrWrongItem();
        if (!(item->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME))) continue;
        auto* target = static_cast<SymbolLocal*>(item);
        // From UB_VERSION_OWN_LOCATION on, the first register entry changes the item itself. Later
        // entries, and all register entries of older files, go to copies.
        if (!(first && s.version >= UB_VERSION_OWN_LOCATION)) {
            target = static_cast<SymbolLocal*>(SYM_CloneLocal(previous ? previous : item));
            // Class 0 marks a copy until MergeRangeClones gives it its final class;
            // UB_FinishProgram relies on it to leave copies out of the parameter count.
            target->itemClass = 0;
            s.clones = true;
        }
        first = false;
        target->start = target->end = RegisterOf(UB_U32(e + 9), target->start);
        target->liveStart = address;
        target->liveEnd = 0;
        previous = target;
    }
}

// Reads `count` symbols into the scope opened last, so the block must be open before this call.
void Locals(std::uint32_t count, bool withLocations) {
    std::uint8_t h[UB_H_SIZE + 1] = {};
    char name[256];
    for (std::uint32_t i = 0; i < count; ++i) {
        UB_Read(h, UB_SYMBOL_HEAD);
        UB_Read(reinterpret_cast<std::uint8_t*>(name), h[UB_H_NAME_LENGTH]);
        // In the file the type index stands behind the name; it is put at its header place for
        // AddSymbol.
        UB_Read(h + UB_H_TYPE, 2);
        h[UB_H_IN_BLOCK] = 1;
        SymbolItem* item = AddSymbol(h, name, h[UB_H_NAME_LENGTH]);
        if (withLocations) ReadLocations(item);
    }
}

// Opens a block at the location counter with start and end equal; UB_BlockEnd sets the real end.
// The first block opened for a function becomes its scope, so s.function must be set before this
// call.
SymbolItem* AddBlock(int kind) {
    UbState& s = S();
    SymbolItem* block = SYM_OpenBlock(s.locationCounter, s.locationCounter, LOAD_Options().programClass, UB_Top());
    if (s.function && !s.function->firstBlock) s.function->firstBlock = block;
    s.scopes.push_back({block, kind});
    return block;
}

// ---- Types ------------------------------------------------------------------------------------------

std::uint16_t Index16() {
    std::uint8_t b[2];
    UB_Read(b, 2);
    return UB_U16(b);
}

// Keeps the target as an index and not as a pointer, because a later type record may put another
// type into that slot.
HllType* Pending(std::uint8_t kind, std::uint32_t size, std::uint32_t index, const char* name = "") {
    HllType* t = NewType(kind, size, name);
    S().pendingTypes.push_back({t, index, false});
    return t;
}

// A structure or union: its tag, size and members (a union's members have no offset).
HllType* Aggregate(bool isUnion) {
    UbState& s = S();
    char tag[256], name[256];
    const int length = UB_Name(tag);
    std::uint8_t h[6];
    UB_Read(h, 6);
    const std::uint32_t count = UB_U16(h + 4);
    // Allocates room for at least one member, so an empty structure still has a member array.
    auto* members = static_cast<HllMember*>(SYM_Alloc(sizeof(HllMember) * (count ? count : 1)));
    for (std::uint32_t i = 0; i < count; ++i) {
        HllMember& m = members[i];
        m = HllMember{};
        std::uint8_t offset[4] = {};
        if (!isUnion) UB_Read(offset, 4);
        const int n = UB_Name(name);
        auto* text = static_cast<char*>(SYM_Alloc(static_cast<std::size_t>(n) + 1));
        std::memcpy(text, name, static_cast<std::size_t>(n) + 1);
        m.name = text;
        m.nameLength = static_cast<std::uint16_t>(n);
        m.bitOffset = 8 * UB_U32(offset);
        // The pointer into the member array stays good until UB_ResolveTypes, since the array is
        // allocated at its full size and not moved.
        s.pendingMembers.push_back({&m, Index16()});
    }
    HllType t{};
    t.typeKind = isUnion ? HK_UNION : HK_STRUCT;
    t.size = UB_U32(h);
    t.count = count;
    t.kindData = members;
    if (length) t.typeFlags = 4;
    const char* keyword = isUnion ? "union" : "struct";
    return length ? SYM_AddNamedType(&t, tag, length) : SYM_AddNamedType(&t, keyword, static_cast<int>(std::strlen(keyword)));
}

// The text of a name-table entry for a type record: an index at the table's allocated size names
// nothing; `aliases` follows an entry that holds another entry's index to the text.
std::pair<const char*, std::uint32_t> TypeName(std::uint32_t index, bool aliases) {
    const std::vector<UbName>& names = S().names;
    // The vector's capacity takes part in this test, so reserving or shrinking `names` would
    // change which index stands for no name.
    if (index == std::max(names.size(), names.capacity())) return {"", 0};
    if (index >= names.size()) LOAD_ErrWrongItem();
    const UbName* n = &names[index];
    // One alias step is taken. An alias that leads to another alias ends at the null text test
    // below and gives no name.
    if (!n->text && aliases) {
        if (n->lengthOrAlias >= names.size()) LOAD_ErrWrongItem();
        n = &names[n->lengthOrAlias];
    }
    if (!n->text) return {"", 0};
    return {n->text, n->lengthOrAlias};
}

// Puts the keyword before the name, so "point" becomes "struct point"; a type without a name is
// entered under the keyword alone.
HllType* KeywordNamed(HllType& t, const char* keyword, std::uint32_t nameIndex) {
    const auto [text, length] = TypeName(nameIndex, true);
    if (!length) return SYM_AddNamedType(&t, keyword, static_cast<int>(std::strlen(keyword)));
    t.typeFlags |= 4;
    const std::string full = std::string(keyword) + " " + std::string(text, length);
    return SYM_AddNamedType(&t, full.data(), static_cast<int>(full.size()));
}

HllType* NamedAggregate() {
    UbState& s = S();
    std::uint8_t h[UB_NAMED_STRUCT_HEAD];
    UB_Read(h, UB_NAMED_STRUCT_HEAD);
    const bool isUnion = (h[7] & 3) == UB_NAMED_UNION;
    const std::uint32_t count = UB_U32(h + 12);
    // The count comes from the file, so it is checked against the entry size before it decides how
    // much is allocated.
    UB_CheckCount(count, UB_NAMED_MEMBER);
    auto* members = static_cast<HllMember*>(SYM_Alloc(sizeof(HllMember) * (count ? count : 1)));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t e[UB_NAMED_MEMBER];
        UB_Read(e, UB_NAMED_MEMBER);
        const auto [text, length] = TypeName(UB_U32(e + 4), false);
        HllMember& m = members[i];
        m = HllMember{};
        m.bitOffset = 8 * UB_U32(e);
        // The name is not copied: it points at the name table's text. An alias entry is not
        // followed here and gives "untagged", like an entry without text.
        m.name = length ? text : "untagged";
        m.nameLength = static_cast<std::uint16_t>(length ? length : std::strlen("untagged"));
        s.pendingMembers.push_back({&m, UB_U16(e + 8)});
    }
    HllType t{};
    t.typeKind = isUnion ? HK_UNION : HK_STRUCT;
    t.size = UB_U32(h + 8);
    t.count = count;
    t.kindData = members;
    return KeywordNamed(t, isUnion ? "union" : "struct", UB_U32(h));
}

HllType* NamedEnumeration() {
    UbState& s = S();
    std::uint8_t h[UB_NAMED_ENUM_HEAD];
    UB_Read(h, UB_NAMED_ENUM_HEAD);
    const std::uint32_t count = UB_U32(h + 6);
    UB_CheckCount(count, UB_NAMED_ENUM_ENTRY);
    auto* constants = static_cast<HllEnumConstant*>(SYM_Alloc(sizeof(HllEnumConstant) * (count ? count : 1)));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t e[UB_NAMED_ENUM_ENTRY];
        UB_Read(e, UB_NAMED_ENUM_ENTRY);
        const auto [text, length] = TypeName(UB_U32(e), false);
        constants[i] = HllEnumConstant{static_cast<std::int32_t>(UB_U32(e + 4)), text, static_cast<std::uint16_t>(length)};
    }
    HllType e{};
    e.typeKind = HK_ENUM;
    e.count = count;
    e.kindData = constants;
    HllType* t = KeywordNamed(e, "enum", UB_U32(h + 2));
    // The leading index names the type that the enumeration is stored as; UB_ResolveTypes takes
    // the size and signedness from it.
    s.pendingTypes.push_back({t, UB_U16(h), false});
    return t;
}

// Makes an HK_TYPEDEF record that has just its name. UB_ResolveTypes later copies kind, size and
// data from the target into this same record, so pointers to it stay valid.
HllType* NamedReference() {
    std::uint8_t h[UB_NAMED_HEAD];
    UB_Read(h, UB_NAMED_HEAD);
    const auto [text, length] = TypeName(UB_U32(h + 2), true);
    HllType* t = Pending(HK_TYPEDEF, 0, UB_U16(h), "");
    t->name = text;
    t->nameLength = static_cast<std::uint16_t>(length);
    t->typeFlags = 4;
    return t;
}

// Reads the index, the form code and the body, and puts the result into the slot of that index.
// Modifier and bit-field forms store their loader record and return early, so they bypass the
// assignment at the end.
void TypeRecord() {
    UbState& s = S();
    const std::uint32_t index = Index16();
    const int code = UB_Byte();
    std::uint8_t b[16];
    HllType* t = nullptr;
    switch (code) {
        case UB_T_POINTER: t = Pending(HK_POINTER, s.pointerSize, Index16()); break;
        case UB_T_REFERENCE: t = Pending(HK_REFERENCE, s.pointerSize, Index16()); break;
        case UB_T_ARRAY: case UB_T_ARRAY2: {
            const std::uint32_t n = code == UB_T_ARRAY ? 8 : 10;
            UB_Read(b, n);
            const std::uint32_t count = code == UB_T_ARRAY ? UB_U16(b + 6) : UB_U32(b + 6);
            // A lower bound of 1 means that the element type is still open. Ten elements start as
            // 1 to 9, and UB_ResolveTypes makes them 0 to 9 when it sets the element.
            auto* bounds = static_cast<HllArrayBounds*>(SYM_Alloc(sizeof(HllArrayBounds)));
            *bounds = HllArrayBounds{1, static_cast<std::int32_t>(count) - 1, nullptr, nullptr};
            t = Pending(HK_ARRAY, 0, UB_U16(b));
            t->count = 1;
            t->kindData = bounds;
            break;
        }
        case UB_T_STRUCT: t = Aggregate(false); break;
        case UB_T_UNION: t = Aggregate(true); break;
        case UB_T_NAMED_STRUCT: t = NamedAggregate(); break;
        case UB_T_NAMED_ENUM: t = NamedEnumeration(); break;
        case UB_T_NAMED: t = NamedReference(); break;
        case UB_T_ENUM: {
            UB_Read(b, 3);
            char name[256];
            UB_Read(reinterpret_cast<std::uint8_t*>(name), b[2]);
            std::uint8_t n4[4];
            UB_Read(n4, 4);
            const std::uint32_t count = UB_U32(n4);
            UB_CheckCount(count, 5);
            auto* constants = static_cast<HllEnumConstant*>(SYM_Alloc(sizeof(HllEnumConstant) * (count ? count : 1)));
            for (std::uint32_t i = 0; i < count; ++i) {
                char text[256];
                const int n = UB_Name(text);
                UB_Read(n4, 4);
                char* copy = static_cast<char*>(SYM_Alloc(static_cast<std::size_t>(n) + 1));
                std::memcpy(copy, text, static_cast<std::size_t>(n) + 1);
                constants[i] = HllEnumConstant{static_cast<std::int32_t>(UB_U32(n4)), copy, static_cast<std::uint16_t>(n)};
            }
            HllType e{};
            e.typeKind = HK_ENUM;
            e.count = count;
            e.kindData = constants;
            t = b[2] ? SYM_AddNamedType(&e, name, b[2]) : SYM_AddNamedType(&e, "enum", 4);
            s.pendingTypes.push_back({t, UB_U16(b), false});
            break;
        }
        case UB_T_FUNCTION: case UB_T_FUNCTION2: {
            const std::uint32_t n = code == UB_T_FUNCTION ? 4 : 8;
            UB_Read(b, n);
            const std::uint32_t parameters = code == UB_T_FUNCTION ? b[3] : b[7];
            // The parameter types are read to get past them; parameters are recognised later by
            // their number and their place among the locals.
            for (std::uint32_t i = 0; i < parameters; ++i) Index16();
            t = Pending(HK_FUNCTION, 0, UB_U16(b));
            // The low byte is the number of parameters, which UB_FinishProgram reads back. The
            // bits above it hold the attributes tested with kBankBits.
            t->count = code == UB_T_FUNCTION ? (static_cast<std::uint32_t>(b[2]) << 8 | b[3])
                                             : (static_cast<std::uint32_t>(b[6]) << 16 | (b[2] & 0xFDu) << 8 | b[7]);
            break;
        }
        case UB_T_DATA_ATTRIBUTE: case UB_T_CODE_ATTRIBUTE: {
            UB_Read(b, 8);
            for (int i = 0; i < b[7]; ++i) UB_Byte();
            // Bit 0x100 marks a data attribute and 0x200 a code attribute. A code attribute of 3
            // is kept as 0x203, and a pointer to this type then takes its size from
            // codePointerSizes[3].
            Slot(index) = LoaderType(HK_MODIFIER, UB_U16(b + 1), b[0] | (code == UB_T_DATA_ATTRIBUTE ? 0x100u : 0x200u), 0);
            return;
        }
        case UB_T_QUALIFIER: case UB_T_QUALIFIER2: {
            std::uint32_t qualifier;
            if (code == UB_T_QUALIFIER) {
                qualifier = static_cast<std::uint32_t>(UB_Byte()) & 0x7F;
            } else {
                UB_Read(b, 4);
                qualifier = UB_U32(b);
            }
            const std::uint32_t target = Index16();
            if ((qualifier & 0x1F0) == 0x40) t = NewType(HK_BOOL, 1, "bit");
            else {
                // The count of 0 tells UB_ResolveTypes that this modifier has no say in the size
                // of a pointer to it.
                Slot(index) = LoaderType(HK_MODIFIER, target, 0, qualifier);
                return;
            }
            break;
        }
        case UB_T_BITFIELD: {
            // The base type's index goes to `spare`, byte 1 to `count` and the width in bits to
            // `size`; UB_ResolveTypes works out the bit position from these.
            UB_Read(b, 4);
            Slot(index) = LoaderType(HK_BITFIELD, UB_U16(b + 2), b[1], b[0]);
            return;
        }
        default:
            if (code >= UB_T_DATA_POINTER_FIRST && code <= UB_T_DATA_POINTER_LAST) {
                t = Pending(HK_POINTER, s.dataPointerSizes[code - UB_ATTR_DATA], Index16());
            } else if ((code >= UB_T_CODE_POINTER_FIRST && code <= UB_T_CODE_POINTER_LAST) ||
                       (code >= UB_T_CODE_POINTER2_FIRST && code <= UB_T_CODE_POINTER2_LAST)) {
                t = Pending(HK_POINTER, s.codePointerSizes[code - UB_ATTR_CODE], Index16());
            } else {
                LOAD_ErrWrongItem();
            }
    }
    Slot(index) = t;
}

// Adds a local called "return" behind the parameters, placed in the register that holds the
// result. It needs the resolved function type, the body block and the final end of the function.
void ReturnVariable(UbFunction* f, SymbolItem* lastParameter) {
    UbState& s = S();
    const HllType* ft = f->item->type;
    if (!ft || ft->typeKind != HK_FUNCTION || !ft->kindData) return;
    auto* result = static_cast<HllType*>(ft->kindData);
    if (result->typeKind == HK_VOID || result->typeKind == HK_VOID13 || result->typeKind == HK_PLACEHOLDER) return;
    // Structures, unions and values above 4 bytes are shown through a reference. An 8-byte result
    // with 2-byte pointers therefore has size 2 and uses the 16-bit register.
    if (result->typeKind == HK_STRUCT || result->typeKind == HK_UNION || result->size > 4) {
        HllType ref{};
        ref.typeKind = HK_REFERENCE;
        ref.size = s.pointerSize;
        ref.kindData = result;
        result = SYM_AddType(&ref);
    }
    const std::uint32_t size = result->size;
    std::uint32_t code;
    if (!s.altReturnRegisters) code = size == 2 ? kReturn16 : size == 4 ? kReturn32 : kReturnOther;
    else code = size == 2 ? kAltReturn16 : size == 4 ? (SYM_CpuIs32Bit() ? kAltReturn32Wide : kAltReturn32) : kAltReturnOther;
    SymbolLocal l{};
    l.kind = SYM_KIND_VARIABLE;
    l.itemClass = 0x14;
    l.start = l.end = code;
    l.type = result;
    l.parent = f->firstBlock;
    // The value is live from the first exit line noted for the function or, when there is none,
    // from two bytes before its end.
    l.liveStart = f->frame->exits ? f->frame->exits->address : f->item->end - 2;
    l.liveEnd = f->item->end;
    SYM_InsertLocal(&l, "return", 6, lastParameter);
}

bool SameText(const SymbolItem* a, const SymbolItem* b) {
    return a->nameLength == b->nameLength && std::memcmp(a->name, b->name, a->nameLength) == 0;
}

// Settles the class-0 copies made by ReadLocations. A copy whose range encloses that of the item
// before it is folded into that item and unlinked; another copy stays as a register item of its
// own.
void MergeRangeClones() {
    SymbolProgram* p = SYM_CurrentProgram();
    SymList& list = p->lists[SYM_LIST_LOCALS];
    SymbolItem* source = nullptr;
    SymbolItem* before = nullptr;
    for (auto* i = static_cast<SymbolItem*>(list.head); i;) {
        SymbolItem* next = i->next;
        // `source` is the last item that has a class. Until one has been seen there is nothing to
        // merge with, so the item is passed over.
        if (i->itemClass != 0 || i->kind != SYM_KIND_VARIABLE || !source) {
            if (i->itemClass != 0) source = i;
            before = i;
            i = next;
            continue;
        }
        auto* copy = static_cast<SymbolLocal*>(i);
        auto* src = static_cast<SymbolLocal*>(source);
        // An item live from 0x110 to 0x11F is replaced by a copy live from 0x100 to 0x13F, as the
        // copy covers all of it. The names must match too, since the item before may be another
        // variable.
        const bool encloses = (src->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME)) && SameText(copy, src) &&
                              src->liveStart >= copy->liveStart && src->liveEnd <= copy->liveEnd;
        // The result lives in a register, so the frame class 0x24 turns into 0x14, while bit 0x80
        // is kept if it was set.
        const std::uint8_t merged = static_cast<std::uint8_t>((src->itemClass & 0x94) | 0x14);
        if (encloses) {
            src->start = copy->start;
            src->end = copy->end;
            src->liveStart = copy->liveStart;
            src->liveEnd = copy->liveEnd;
            src->itemClass = merged;
            // `before` stays where it is because its successor has changed; the list tail and
            // count must follow the removal.
            before->next = next;
            if (list.tail == copy) list.tail = before;
            --list.count;
        } else {
            copy->itemClass = merged;
            before = i;
        }
        i = next;
    }
}

// Makes the register variables of one block follow each other without overlap. In a shared
// register, a variable live from 0x100 ends at 0x11F when the next starts at 0x120, and the last
// one lasts until the latest end in the block.
void FixLifetimes() {
    SymbolProgram* p = SYM_CurrentProgram();
    for (auto* b = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].head); b; b = b->next) {
        if (b->kind != SYM_KIND_BLOCK) continue;
        std::vector<SymbolLocal*> vars;
        bool fits = true;
        // The block's own variables stand directly behind it, so the walk ends at the first item
        // of another kind.
        for (SymbolItem* i = b->next; i && i->kind == SYM_KIND_VARIABLE; i = i->next) {
            if (!(i->itemClass & SYM_CLASS_REGISTER)) continue;
            if (i->start >= 1024) fits = false;
            vars.push_back(static_cast<SymbolLocal*>(i));
        }
        if (!fits || vars.size() > 1024 || vars.empty()) continue;
        // The stable order leaves variables with the same start as they stand in the list, so the
        // result does not change from run to run.
        std::stable_sort(vars.begin(), vars.end(), [](const SymbolLocal* x, const SymbolLocal* y) { return x->liveStart < y->liveStart; });
        // The latest end is taken before the loop below shortens any range.
        std::uint32_t latest = 0;
        for (const SymbolLocal* v : vars) latest = std::max(latest, v->liveEnd);
        std::map<std::uint32_t, SymbolLocal*> last;
        for (SymbolLocal* v : vars) {
            if (SymbolLocal*& prev = last[v->start]) prev->liveEnd = v->liveStart - 1;
            last[v->start] = v;
        }
        for (auto& [code, v] : last) v->liveEnd = latest;
    }
}

}  // namespace

// ---- Entry points ------------------------------------------------------------------------------------

HllType* UB_Type(std::uint32_t index) {
    HllType*& slot = Slot(index);
    if (!slot) slot = NewType(HK_PLACEHOLDER, 0);
    return slot;
}

// Makes the basic types and enters them under their fixed indexes. s.types must already reach the
// highest of these, since the table is written without Slot.
void UB_BuiltinTypes() {
    UbState& s = S();
    struct Row {
        const char* name;
        std::uint8_t kind;
        std::uint32_t size, count;
        std::uint32_t indexes[3];
    };
    const Row rows[] = {
        {"char", 18, 1, 0, {UB_TI_CHAR3, UB_TI_CHAR2, UB_TI_CHAR}}, {"short", 2, 2, 0, {UB_TI_SHORT2, UB_TI_SHORT, 0}},
        {"int", 2, 2, 0, {UB_TI_INT, 0, 0}},                         {"long", 2, 4, 0, {UB_TI_LONG, 0, 0}},
        {"long long", 2, 8, 0, {UB_TI_LLONG, 0, 0}},                 {"unsigned char", 3, 1, 0, {UB_TI_UCHAR, 0, 0}},
        {"unsigned short", 3, 2, 0, {UB_TI_USHORT, 0, 0}},           {"unsigned int", 3, 2, 0, {UB_TI_UINT, 0, 0}},
        {"unsigned long", 3, 4, 0, {UB_TI_ULONG, 0, 0}},             {"unsigned long long", 3, 8, 0, {UB_TI_ULLONG, 0, 0}},
        {"float", 8, 4, 1, {UB_TI_FLOAT, 0, 0}},                     {"double", 8, 8, 2, {UB_TI_DOUBLE, UB_TI_LDOUBLE, 0}},
        {"void", 13, 0, 0, {UB_TI_VOID, 0, 0}},
    };
    s.types[UB_TI_UNKNOWN] = NewType(HK_VOID, 0, "UNKNOWN TYPE");
    // Data and code pointers get separate records with the same name, so that UB_MemoryModel can
    // give them different sizes.
    HllType* unknownPointer = NewType(HK_POINTER, s.pointerSize, "UNKNOWN TYPE *");
    HllType* codePointer = NewType(HK_POINTER, s.pointerSize, "UNKNOWN TYPE *");
    s.types[UB_TI_UNKNOWN_POINTER] = unknownPointer;
    HllType* made[sizeof rows / sizeof rows[0]];
    int k = 0;
    for (const Row& r : rows) {
        HllType* t = NewType(r.kind, r.size, r.name, r.count);
        made[k++] = t;
        // One record can serve up to three indexes, and 0 fills the places not used.
        for (std::uint32_t i : r.indexes)
            if (i) s.types[i] = t;
    }
    ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
    if (!f) return;
    // The order is fixed by position: UB_MemoryModel reaches the two pointers as entries 15 and
    // 16.
    HllType* const slots[SYM_BUILTIN_TYPES] = {made[12], made[0], made[0], made[0], made[1], made[2], made[3], made[3], made[5],
                                               made[6], made[7], made[8], made[8], made[10], made[11], unknownPointer, codePointer};
    for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) f->builtin[i] = slots[i];
}

void UB_GlobalSymbols(std::uint8_t tag) {
    std::uint8_t h[UB_H_SIZE + 1] = {};
    char name[256];
    UB_Read(h, UB_SYMBOL_HEAD);
    UB_Read(reinterpret_cast<std::uint8_t*>(name), h[UB_H_NAME_LENGTH]);
    UB_Read(h + UB_H_TYPE, 2);
    SymbolItem* item = AddSymbol(h, name, h[UB_H_NAME_LENGTH]);
    if (tag == UB_GLOBAL_LOCATIONS) ReadLocations(item);
    const int text = UB_Byte();
    // The counted bytes behind the symbol are not used, but must be read for the next record to
    // start at the right place.
    for (int i = 0; i < text; ++i) UB_Byte();
}

void UB_BlockStart(std::uint8_t tag) {
    std::uint8_t n[2];
    UB_Read(n, 2);
    // The block is opened first so that UB_Top gives it as the parent of the locals that follow.
    AddBlock(UB_SCOPE_BLOCK);
    Locals(UB_U16(n), tag == UB_BLOCK_LOCATIONS);
}

// Starts the body of a function that a symbol record announced earlier. It opens two scopes, the
// function and its body block, and UB_BlockEnd closes both with one end record.
void UB_FunctionBody(std::uint8_t tag) {
    UbState& s = S();
    // A body belongs directly under the two outer scopes. Scopes left open above them are dropped
    // with a warning, so the new function is not nested in an old one.
    if (s.scopes.size() != 2) {
        LOAD_WarnWrongItem();
        if (s.scopes.size() > 2) s.scopes.erase(s.scopes.begin() + 2, s.scopes.end());
    }
    char name[256];
    const int length = UB_Name(name);
    std::uint8_t b[UB_FUNCTION_TAIL];
    UB_Read(b, UB_FUNCTION_TAIL);
    const auto it = s.functionHash.find({std::string(name, static_cast<std::size_t>(length)), s.module});
    if (it == s.functionHash.end()) LOAD_Error("#load_incons");
    UbFunction* f = it->second;
    // A first block shows that this function already had a body, so a second one contradicts the
    // file.
    if (f->firstBlock) LOAD_Error("#load_incons");
    s.function = f;
    s.scopes.push_back({f->item, UB_SCOPE_FUNCTION});
    SymbolTyped* item = f->item;
    // A body that begins before the symbol's address, or 64 or more bytes behind it, moves the
    // function there and leaves a "_entry" label at the old address. For a symbol at 0x1000, a
    // body at 0x1010 changes nothing, while one at 0x1040 moves it.
    if (item->start != 0xFFFFFFFFu && (s.locationCounter < item->start || s.locationCounter - item->start >= 64)) {
        char entry[300];
        std::snprintf(entry, sizeof entry, "%.*s_entry", length, name);
        SymbolTyped l{};
        l.start = item->start;
        l.end = item->start - 1;
        l.location = item->location;
        l.kind = SYM_KIND_LABEL;
        l.itemClass = item->itemClass;
        l.parent = item->parent;
        SYM_AddStatic(&l, entry, static_cast<int>(std::strlen(entry)));
        item->start = s.locationCounter;
    } else if (item->start == 0xFFFFFFFFu) {
        item->start = s.locationCounter;
    }
    AddBlock(UB_SCOPE_BODY)->parent = item;
    Locals(UB_U16(b + 8), tag == UB_FUNCTION_LOCATIONS);
}

void UB_BlockEnd() {
    UbState& s = S();
    // The outermost scope is not closed by a block end, so a surplus end record is an error.
    if (s.scopes.size() <= 1) LOAD_ErrWrongItem();
    const UbScope top = s.scopes.back();
    s.scopes.pop_back();
    SymbolItem* block = top.item;
    block->end = s.locationCounter - 1;
    // Goes through the items added since the block was opened, nested ones included. Inner blocks
    // have closed by now and filled theirs, so a limit that is still 0 takes the bounds of this
    // block.
    for (SymbolItem* i = block; i; i = i->next) {
        if (!(i->itemClass & SYM_CLASS_BLOCK_LOCAL) || i->kind != SYM_KIND_VARIABLE) continue;
        auto* l = static_cast<SymbolLocal*>(i);
        if (!l->liveStart) l->liveStart = block->start;
        if (!l->liveEnd) l->liveEnd = block->end;
    }
    // The end of a body block also ends the function, whose scope lies directly below it on the
    // stack.
    if (top.kind != UB_SCOPE_BODY || s.scopes.size() <= 1) return;
    SymbolItem* fn = s.scopes.back().item;
    s.scopes.pop_back();
    fn->end = s.locationCounter - 1;
    s.function = nullptr;
    UB_WidenModule(fn->start, fn->end);
}

void UB_TypeRecords() { TypeRecord(); }

// The first byte is a type index if that slot is filled, and otherwise may select a pointer
// attribute; the second byte is the size. The pointer tables must be complete before
// UB_MemoryModel reads them.
void UB_SizeRecord() {
    UbState& s = S();
    std::uint8_t b[2];
    UB_Read(b, 2);
    if (b[0] < s.types.size() && s.types[b[0]]) {
        HllType* t = s.types[b[0]];
        // When the record and the pointer size in use disagree, the larger one is taken after a
        // warning.
        if (t->typeKind == HK_POINTER && b[1] != s.pointerSize) {
            LOAD_Warning("#load_onmatch");
            t->size = std::max<std::uint32_t>(b[1], s.pointerSize);
            return;
        }
        t->size = b[1];
        // A real of 4 bytes gets count 1, as the built-in float has. The cleared flag affects
        // functions added from now on, because AddSymbol copies functionFlags into each new frame.
        if (t->typeKind == HK_REAL && b[1] == 4) {
            t->count = 1;
            s.functionFlags &= ~0x08u;
        }
        return;
    }
    if (b[0] >= UB_ATTR_DATA && b[0] < UB_ATTR_CODE) s.dataPointerSizes[b[0] - UB_ATTR_DATA] = b[1];
    else if (b[0] >= UB_ATTR_CODE && b[0] <= UB_ATTR_CODE_END) s.codePointerSizes[b[0] - UB_ATTR_CODE] = b[1];
}

// Picks the default pointer sizes from the tables that the size records filled. UB_BuiltinTypes
// must have run, since entries 15 and 16 are changed in place.
void UB_MemoryModel() {
    UbState& s = S();
    std::uint8_t m[UB_MEMORY_MODEL_SIZE];
    UB_Read(m, UB_MEMORY_MODEL_SIZE);
    std::uint32_t data, code;
    if (s.version >= UB_VERSION_OWN_LOCATION) {
        data = m[3] & 31;
        // Both numberings of the code model lead to one index: 10 and 2 both give 2. The mask
        // keeps it below 32.
        code = (m[4] >= 8 ? m[4] - 8u : m[4]) & 31;
    } else {
        data = (m[3] - UB_ATTR_DATA) & 31;
        code = (m[4] - UB_ATTR_CODE) & 31;
    }
    s.pointerSize = s.dataPointerSizes[data];
    if (ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex())) {
        f->builtin[15]->size = s.pointerSize;
        f->builtin[16]->size = s.codePointerSizes[code];
    }
}

void UB_Macro() {
    char name[256];
    const int length = UB_Name(name);
    std::uint8_t n[2];
    UB_Read(n, 2);
    const std::uint32_t size = UB_U16(n);
    // The extra zero byte ends the text and keeps the buffer from being empty when the size is 0.
    std::vector<std::uint8_t> value(size + std::size_t{1});
    UB_Read(value.data(), size);
    // The value has been read by now even when macros are switched off, so the file position is
    // right either way.
    if (LOAD_Options().macro) SYM_AddMacro(name, length, reinterpret_cast<const char*>(value.data()), static_cast<int>(size));
}

// Turns a line record into address and line ranges. Depending on the previous line it widens that
// record, closes it and opens a new one, or ignores the new line.
void UB_LineRecord() {
    UbState& s = S();
    std::uint8_t l[UB_LINE_SIZE];
    UB_Read(l, UB_LINE_SIZE);
    if (!s.source) UB_ImplicitSource();
    const std::int32_t line = UB_U16(l), second = UB_U16(l + 2);
    if ((l[8] == UB_LINE_EXIT || l[8] == UB_LINE_EXIT2) && s.function) {
        s.exitLines = true;
        auto* node = static_cast<FrameExit*>(SYM_Alloc(sizeof(FrameExit)));
        *node = FrameExit{nullptr, s.locationCounter};
        // Exits are appended at the end, so the first one in the list is the first one read;
        // ReturnVariable starts the life of the result there.
        FrameExit** at = &s.function->frame->exits;
        while (*at) at = &(*at)->next;
        *at = node;
    }
    const LoadOptions& o = LOAD_Options();
    LineRecord* p = s.lastLine;
    std::int32_t first = line, last = line;
    std::int16_t column = -1;
    if (s.puzzled) {
        last = second;
    } else if (!p) {
        first = 1;
    } else if (p->start == s.locationCounter) {
        if (line > p->lastLine) {
            p->lastLine = line;
            p->sourceId = s.source->id;
        }
        return;
    } else if (line > p->lastLine) {
        p->end = s.locationCounter - 1;
        first = p->lastLine + 1;
    } else if (line == p->lastLine && o.columns) {
        p->end = s.locationCounter - 1;
        static_cast<LineRecordLong*>(p)->lastColumn = static_cast<std::int16_t>(second - 1);
        column = static_cast<std::int16_t>(second);
    } else {
        return;
    }
    s.lastLine = SYM_AppendLine(s.source, s.locationCounter, first, last);
    if (SYM_LineMode()) static_cast<LineRecordLong*>(s.lastLine)->firstColumn = column;
    s.savedLine = nullptr;
}

// Fills in what the type records had to leave open, and runs when no more type records follow.
// Pointers, arrays, enumerations and functions come first, then the named references, and members
// last, as a bit-field needs the size of its base type.
void UB_ResolveTypes() {
    UbState& s = S();
    for (const UbPendingType& p : s.pendingTypes) {
        HllType* t = p.type;
        HllType* first;
        HllType* target = Resolve(p.index, &first);
        switch (t->typeKind) {
            case HK_POINTER: case HK_REFERENCE:
                t->kindData = target;
                // An attribute on the target decides the pointer size: 0x203 takes
                // codePointerSizes[3], 0x103 takes dataPointerSizes[3]. A plain qualifier has
                // count 0 and changes nothing.
                if (first->typeKind == HK_MODIFIER && first->count) {
                    const std::uint32_t w = first->count;
                    t->size = (w & 0x200) ? s.codePointerSizes[w & 7] : s.dataPointerSizes[w & 7];
                    t->count = 0;
                }
                break;
            case HK_ARRAY: {
                auto* b = static_cast<HllArrayBounds*>(t->kindData);
                // The bound of 1 is the mark set by TypeRecord; clearing it with the element keeps
                // a second pass from changing the array.
                if (b->lower == 1) b->lower = 0, b->element = target;
                break;
            }
            case HK_ENUM:
                t->size = target->size;
                if (target->typeKind == HK_UNSIGNED) t->count |= kEnumUnsigned;
                break;
            case HK_FUNCTION: t->kindData = target; break;
            default: break;
        }
    }
    // Named references last: their targets are complete by now.
    for (const UbPendingType& p : s.pendingTypes) {
        HllType* t = p.type;
        if (t->typeKind != HK_TYPEDEF) continue;
        const HllType* target = Resolve(p.index);
        // A reference that resolves to itself has nothing to take over and stays an HK_TYPEDEF.
        if (target == t) continue;
        t->typeKind = target->typeKind;
        t->typeFlags = static_cast<std::uint8_t>(target->typeFlags | 4);
        t->size = target->size;
        t->count = target->count;
        t->kindData = target->kindData;
    }
    for (const UbPendingMember& p : s.pendingMembers) {
        HllType* m = Resolve(p.index);
        if (m->typeKind == HK_BITFIELD) {
            HllType* base = UB_Type(m->spare);
            p.member->type = base;
            // The position is counted from the other end of the base type. With a 2-byte base,
            // count 3 and width 4, the member moves by 16 - 3 - 4 = 9 bits.
            p.member->bitOffset += 8 * base->size - m->count - m->size;
            p.member->bitSize = static_cast<std::int8_t>(m->size);
        } else {
            p.member->type = m;
        }
    }
}

// Completes the program once the records are read and the types resolved: function records,
// parameters, "return" variables, sorted lists and end addresses. The steps build on each other,
// so their order matters.
void UB_FinishProgram() {
    UbState& s = S();
    for (UbFunction* f : s.functions) {
        FunctionRecord* r = f->record;
        // The body may have moved the item after its function record was copied, so the final
        // range and scope are carried over here.
        r->start = f->item->start;
        r->end = f->item->end;
        r->scope = f->firstBlock;
        // Without a single exit line in the program the flag set by AddSymbol has no basis, so it
        // is removed.
        if (!s.exitLines) f->frame->flags &= ~0x8000u;
        if (!f->firstBlock) continue;
        std::uint32_t p = f->item->type ? f->item->type->count & 0xFF : 0;
        SymbolItem* last = f->firstBlock;
        // The first variables of the body are its parameters, as many as the low byte of the
        // type's count says. Copies of class 0 stand for a variable already counted and are passed
        // over.
        for (SymbolItem* i = f->firstBlock->next; p && i && i->kind == SYM_KIND_VARIABLE; i = i->next) {
            if (!i->itemClass) continue;
            i->itemClass |= SYM_CLASS_PARAMETER;
            last = i;
            --p;
        }
        ReturnVariable(f, last);
    }
    SYM_NameAndSizeTypes(0);
    SymbolProgram* prog = SYM_CurrentProgram();
    for (SymListIndex l : {SYM_LIST_FUNCTIONS, SYM_LIST_MODULES}) {
        SymList& list = prog->lists[l];
        SYM_SortByAddress(list.count, reinterpret_cast<SymbolItem**>(&list.head), reinterpret_cast<SymbolItem**>(&list.tail), nullptr);
    }
    // After sorting, a module that runs into the next one is cut: 0x100 to 0x1FF before a module
    // at 0x180 ends at 0x17F. Modules with an empty range are left alone.
    for (auto* m = static_cast<SymbolItem*>(prog->lists[SYM_LIST_MODULES].head); m && m->next; m = m->next)
        if (m->start <= m->end && m->end >= m->next->start && m->next->start <= m->next->end) m->end = m->next->start - 1;
    // This must wait until the parameters are marked, because merging takes away the class 0 by
    // which copies are recognised.
    if (s.clones) MergeRangeClones();
    // Replaces the empty range from AddSymbol by the real one; a type of size 0 leaves it empty.
    for (auto* i = static_cast<SymbolItem*>(prog->lists[SYM_LIST_STATICS].head); i; i = i->next)
        if (i->kind == SYM_KIND_VARIABLE && static_cast<SymbolTyped*>(i)->type)
            i->end = i->start + static_cast<SymbolTyped*>(i)->type->size - 1;
    for (auto* i = static_cast<SymbolItem*>(prog->lists[SYM_LIST_LOCALS].head); i; i = i->next)
        if (i->kind == SYM_KIND_VARIABLE && i->itemClass != 0x10 && static_cast<SymbolTyped*>(i)->type)
            i->end = i->start + static_cast<SymbolTyped*>(i)->type->size - 1;
    if (s.fixLifetimes) FixLifetimes();
}

// ---- The name-table record forms ----------------------------------------------------------------------

void UB_NameEntry() {
    UbState& s = S();
    if (s.names.size() >= kTypeLimit) LOAD_Error("#load_typeov");
    std::uint8_t h[UB_NAME_HEAD], b[8];
    UB_Read(h, UB_NAME_HEAD);
    UbName n{0, "", nullptr};
    switch (h[4]) {
        case UB_NAME_TEXT: {
            UB_Read(b, 4);
            const std::uint32_t length = UB_U32(b);
            if (length > UB_NAME_MAX) LOAD_ErrWrongItem();
            auto* text = static_cast<char*>(SYM_Alloc(length + 1));
            UB_Read(reinterpret_cast<std::uint8_t*>(text), length);
            text[length] = 0;
            UB_Read(b, 4);
            n = UbName{length, text, nullptr};
            break;
        }
        // A null text marks an alias, and the number is then the index of another entry. It may
        // point ahead to a name not read yet, so it is checked where it is used.
        case UB_NAME_ALIAS:
            UB_Read(b, 4);
            n = UbName{UB_U32(b), nullptr, nullptr};
            UB_Read(b, 2);
            break;
        case UB_NAME_EMPTY: UB_Read(b, 8); break;
        default: LOAD_ErrWrongItem();
    }
    s.names.push_back(n);
}

// Reads a symbol whose name is an index into the name table, brings its header into the common
// layout and passes it to AddSymbol.
void UB_NamedSymbol() {
    UbState& s = S();
    std::uint8_t g[UB_NAMED_SYMBOL_HEAD];
    UB_Read(g, UB_NAMED_SYMBOL_HEAD);
    std::uint32_t index = UB_U32(g + 11);
    if (index >= s.names.size()) LOAD_ErrWrongItem();
    UbName* entry = &s.names[index];
    const UbName* holder = entry;
    // One alias step must lead to a text; a symbol cannot go without a name, unlike a type.
    if (!holder->text) {
        if (holder->lengthOrAlias >= s.names.size()) LOAD_ErrWrongItem();
        holder = &s.names[holder->lengthOrAlias];
        if (!holder->text) LOAD_ErrWrongItem();
    }
    // The header of the other symbol records: kind, segment, value, in-block flag, type index.
    std::uint8_t h[UB_H_SIZE + 1] = {};
    std::memcpy(h, g + 4, UB_NAMED_SYMBOL_HEAD - 4);
    h[UB_H_TYPE] = g[15];
    h[UB_H_TYPE + 1] = g[16];
    SymbolItem* item = AddSymbol(h, holder->text, static_cast<int>(holder->lengthOrAlias));
    // The item is kept at the entry the record named, not at the one holding the text, because
    // UB_ScopeStart looks it up by that same index.
    entry->item = item;
    ReadLocations(item);
    if (UB_Byte() != 0) LOAD_ErrWrongItem();
}

// Opens a scope by name index. A function item opens the function and its body as UB_FunctionBody
// does; the nested mark, or a name without a function, opens a plain block.
void UB_ScopeStart() {
    UbState& s = S();
    std::uint8_t b[4];
    UB_Read(b, 4);
    const std::uint32_t index = UB_U32(b);
    if (index == UB_NESTED_BLOCK) {
        if (!s.function) LOAD_ErrWrongItem();
        AddBlock(UB_SCOPE_BLOCK);
        return;
    }
    if (index >= s.names.size()) LOAD_ErrWrongItem();
    SymbolItem* item = s.names[index].item;
    if (!item || item->kind != SYM_KIND_FUNCTION) {
        AddBlock(UB_SCOPE_BLOCK);
        return;
    }
    // The latest function of the item: its scope usually follows its record closely, so from the back.
    UbFunction* f = nullptr;
    for (auto c = s.functions.rbegin(); c != s.functions.rend() && !f; ++c)
        if ((*c)->item == item) f = *c;
    // A second scope for the same function contradicts the file, just as a second body does.
    if (!f || f->firstBlock) LOAD_Error("#load_incons");
    s.function = f;
    s.scopes.push_back({item, UB_SCOPE_FUNCTION});
    AddBlock(UB_SCOPE_BODY)->parent = item;
}

// Adds one entry to the register map: a single register or a group of two to four packed into a
// word. RegisterOf finds it by its position, so entries must stay in file order.
void UB_RegisterDescription() {
    UbState& s = S();
    if (s.registerMap.size() >= UB_REGISTER_MAP) LOAD_ErrWrongItem();
    UB_Vnum();
    const std::uint32_t flags = UB_Vnum();
    if (flags & 1) UB_Vnum();
    if (!(flags & 2)) UB_Vnum();
    std::uint32_t k = (flags >> 2) & 15;
    if (k > 5) LOAD_ErrWrongItem();
    // Up to here `k` is the number of registers less one, and 5 says that the number itself
    // follows. A 0 there wraps to the highest value and is refused by the next test, as is a
    // direct 4.
    if (k == 5) k = UB_Vnum() - 1;
    if (k > 3) LOAD_ErrWrongItem();
    std::uint32_t r[4] = {};
    for (std::uint32_t i = 0; i <= k; ++i) r[i] = UB_Vnum() & 0xFF;
    static constexpr std::uint32_t kTags[4] = {0, UB_REGS_2, UB_REGS_3, UB_REGS_4};
    std::uint32_t word = kTags[k];
    // The first register goes into the highest byte used: 0x24 and 0x25 give 0x2425, combined with
    // the tag for a group of two.
    for (std::uint32_t i = 0; i <= k; ++i) word |= r[i] << (8 * (k - i));
    s.registerMap.push_back(k == 0 ? r[0] : word);
}
