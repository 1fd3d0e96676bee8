// DWARF 2 type DIEs as type records: the DIE table with its placeholders for forward
// references, base types, pointers, arrays, structures, unions, enumerations and qualifiers.
#include <cstring>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "load/dwarf/dbg_types.h"
#include "load/dwarf/dwarf2_internal.h"
#include "load/dwarf/dwarf_names.h"
#include "load/load.h"

namespace {

// Turns DWARF 2 type DIEs into type records and keeps the table from DIE index to record.
// DW2_ReadTypeDie hands each tag to its reader, which collects the attributes, builds a template
// record and passes it to DW2_RegisterType for the DIE's slot. A type asked for before it is read
// gets a placeholder from DW2_TypeOfDie; registering the DIE later fills that same record, so
// pointers taken earlier stay right. Structures register before reading their members for the same
// reason. Static data members are tied to the linker's labels through a hash built on first use,
// and the table, hash and current unit all live in the shared Dw2State.
Dw2State& D() { return DW2_State(); }

// Takes a text out of the attribute buffer into memory that lasts as long as the types. With
// length 0 the source is not touched, and the result is an empty string.
const char* CopyText(const char* text, int length) {
    auto* t = static_cast<char*>(DBG_Alloc(static_cast<std::size_t>(length) + 1));
    if (length) std::memcpy(t, text, static_cast<std::size_t>(length));
    t[length] = 0;
    return t;
}

// Doubles past the wanted index, so 5000 gives 10002 slots, and refuses more than 100000000. In
// global-types mode the table already covers the whole info section, so an index outside it is an
// error. The sum is done in 64 bits and cannot wrap before the test.
void Grow(std::int64_t index) {
    Dw2State& d = D();
    if (DW2_Options().globTypes) LOAD_Error("#load_typeov");
    const std::uint64_t capacity = 2ull * static_cast<std::uint64_t>(index) + 2;
    if (capacity > 100000000) LOAD_Error("#load_typeov");
    d.dies.resize(static_cast<std::size_t>(capacity), nullptr);
}

// Grows the table when needed and notes the highest index used. The reference points into the
// vector, so it must not be held across another call that may grow the table.
HllType*& Slot(std::uint32_t index) {
    Dw2State& d = D();
    if (index >= d.dies.size()) Grow(index);
    if (index > d.lastDie) d.lastDie = index;
    return d.dies[index];
}

// Two nameless records count as having the same name, which DW2_RegisterType relies on for unnamed
// qualifiers.
bool SameName(const HllType* t, const char* name, int length) {
    return t->nameLength == length && (length == 0 || std::memcmp(t->name, name, static_cast<std::size_t>(length)) == 0);
}

}  // namespace

// The common end of every type tag: the record goes into the DIE's slot.
HllType* DW2_RegisterType(std::uint32_t index, const HllType& templ, const char* name, int length) {
    // Three cases: an empty slot gets a new record, a typedef node or placeholder made ahead of
    // its DIE is completed, and a slot that already holds a finished type is an error, since a DIE
    // defines its type once.
    HllType*& slot = Slot(index);
    auto add = [&]() { return length ? DBG_AddNamedType(&templ, name, length) : DBG_AddType(&templ); };
    if (!slot) {
        slot = add();
        return slot;
    }
    HllType* t = slot;
    // Qualifier may have turned this DIE's placeholder into a typedef node. If typedef T took the
    // slot of DIE 0x40 and that DIE turns out to be struct S, S gets a record of its own, T is
    // pointed at it, and the slot now leads to S.
    if (t->typeKind == HK_TYPEDEF && !SameName(t, name, length)) {
        HllType* made = add();
        t->kindData = made;
        slot = made;
        return made;
    }
    // Fills the record in place, because others may already point to it. The kind is written last,
    // after the contents it describes, and flag bit 0 of the template is not taken over.
    if (t->typeKind == HK_TYPEDEF || t->typeKind == HK_PLACEHOLDER) {
        if (length) {
            t->name = CopyText(name, length);
            t->nameLength = static_cast<std::uint16_t>(length);
        }
        t->size = templ.size;
        t->count = templ.count;
        t->kindData = templ.kindData;
        t->spare = templ.spare;
        t->typeFlags |= templ.typeFlags & ~1;
        t->typeKind = templ.typeKind;
        return t;
    }
    LOAD_ErrWrongItem();
}

namespace {

HllType* Register(std::uint32_t index, const HllType& templ, const char* name, int length) {
    return DW2_RegisterType(index, templ, name, length);
}

// A tag name in C: "struct S"; unnamed: "struct" (not flagged as the type's own name).
std::string TagName(const char* prefix, const Dw2Attributes& a, std::uint8_t* flags) {
    if (!a.name) return prefix;
    *flags |= 0x04;
    // Language codes below C++ get the prefix, so the same DIE is "struct S" in a C unit and "S"
    // in a C++ unit. An unnamed one returns above without flag 0x04.
    if (D().unitLanguage < DW_LANG_C_plus_plus)
        return std::string(prefix) + " " + std::string(a.name, static_cast<std::size_t>(a.nameLength));
    return std::string(a.name, static_cast<std::size_t>(a.nameLength));
}

// The readers that call this do not read nested DIEs. Going on with a DIE that has some would
// leave the cursor in front of children that the caller takes for siblings.
void NoChildren(bool children) {
    if (children) LOAD_ErrWrongItem();
}

HllType* Void() { return D().voidType; }

// Builds a scalar from encoding and byte size. The name generated on the way is used only when the
// DIE has none.
void BaseType(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    NoChildren(children);
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.size = a.byteSize;
    const char* generated = "undef";
    switch (a.encoding) {
        case DW_ATE_address: t.typeKind = HK_POINTER; t.kindData = Void(); generated = "address"; break;
        case DW_ATE_boolean: t.typeKind = HK_BOOL; generated = "bool"; break;
        case DW_ATE_float:
            t.typeKind = HK_REAL;
            // Count 2 for 8 bytes and 1 otherwise matches the built-in double and float records.
            t.count = a.byteSize == 8 ? 2 : 1;
            generated = a.byteSize == 4 ? "float" : "double";
            break;
        // A signed type of size 0 is taken as void, under the generated name "void" if it has none
        // of its own.
        case DW_ATE_signed: case DW_ATE_signed_char:
            // A signed character keeps the character kind, so that its value shows as a character.
            t.typeKind = a.byteSize == 0 ? HK_VOID13 : a.encoding == DW_ATE_signed_char && a.byteSize == 1 ? HK_CHAR : HK_SIGNED;
            generated = a.byteSize == 0 ? "void" : a.byteSize == 1 ? "char" : a.byteSize == 2 ? "short" : "int";
            break;
        case DW_ATE_unsigned: case DW_ATE_unsigned_char:
            t.typeKind = HK_UNSIGNED;
            generated = a.byteSize == 1 ? "unsigned char" : a.byteSize == 2 ? "unsigned short" : "unsigned int";
            break;
        default: t.typeKind = HK_VOID; break;
    }
    // Only a name from the DIE sets flag 0x04; a generated name is stored without it, so the two
    // can be told apart later.
    if (a.name) {
        t.typeFlags = 0x04;
        Register(index, t, a.name, a.nameLength);
    } else {
        Register(index, t, generated, static_cast<int>(std::strlen(generated)));
    }
}

void PointerLike(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t tag, std::uint32_t index) {
    NoChildren(children);
    Dw2Attributes a;
    // Set before the attributes are read, so that a DIE without a byte size keeps the target's
    // pointer size.
    a.byteSize = D().pointerSize;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    switch (tag) {
        case DW_TAG_pointer_type: case DW_TAG_reference_type:
            t.typeKind = tag == DW_TAG_pointer_type ? HK_POINTER : HK_REFERENCE;
            // A pointer without a type attribute is a pointer to void.
            t.kindData = a.type ? a.type : Void();
            t.size = a.byteSize;
            break;
        case DW_TAG_ptr_to_member_type:
            // The kind of the target decides whether this is a pointer to a method or to a data
            // member. The count says whether the containing class is known.
            t.typeKind = a.type && a.type->typeKind == HK_FUNCTION ? HK_METHODPTR : HK_MEMBERPTR;
            t.kindData = a.type;
            t.count = a.containingType ? 1 : 0;
            t.memberClass = a.containingType;
            t.size = D().pointerSize;
            break;
        default:  // DW_TAG_set_type
            t.typeKind = HK_SET;
            t.kindData = a.type;
            t.size = a.byteSize;
            break;
    }
    if (a.name) t.typeFlags = 0x04;
    Register(index, t, a.name, a.name ? a.nameLength : 0);
}

// Typedefs and the const, packed and volatile qualifiers all become typedef nodes that refer to
// their target. Flags 0x06 mark a real typedef and 0x04 a qualifier with a name.
// DBG_ResolveClassLayouts later replaces each node by what it stands for.
void Qualifier(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t tag, std::uint32_t index) {
    NoChildren(children);
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.typeKind = HK_TYPEDEF;
    t.typeFlags = tag == DW_TAG_typedef ? 0x06 : a.name ? 0x04 : 0;
    t.kindData = a.type ? a.type : Void();
    const int length = a.name ? a.nameLength : 0;
    HllType* target = a.type;
    // The shortcuts below let two DIE slots share one record. They are taken only when pack is
    // negative, the value DW2_BeginPass sets for global-types mode.
    if (target && DW2_Options().pack < 0) {
        HllType*& slot = Slot(index);
        // An empty slot is required: if this DIE was referenced earlier, its slot holds a
        // placeholder that others point to, and Register has to fill that one.
        if (target->typeKind == HK_PLACEHOLDER && !slot) {
            // The referenced DIE is not read yet: its placeholder becomes this node.
            if (length) {
                target->name = CopyText(a.name, length);
                target->nameLength = static_cast<std::uint16_t>(length);
            }
            target->typeFlags |= 0x04;
            target->typeKind = HK_TYPEDEF;
            // The target is open until its own DIE is read. DW2_RegisterType then either points
            // this node at a new record or, if the names agree, turns the node itself into the
            // type.
            target->kindData = nullptr;
            slot = target;
            return;
        }
        // A typedef with the name of its target, as in typedef struct S S in C++, adds nothing, so
        // its slot simply leads to the target.
        if (length && SameName(target, a.name, length) && !slot) {
            slot = target;
            return;
        }
    }
    Register(index, t, a.name, length);
}

// Registers the range as a type and also leaves the attributes in a, from which Array takes the
// bounds of a dimension.
void Subrange(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index, Dw2Attributes& a) {
    NoChildren(children);
    DW2_ReadAttributes(c, spec, a);
    auto* r = static_cast<HllRangeBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
    std::memset(r, 0, sizeof(HllArrayBounds));
    // A count wins over explicit bounds: 10 elements give 0 to 9. Without one the DIE's lower and
    // upper bounds are used.
    r->lower = a.count ? 0 : a.lowerBound;
    r->upper = a.count ? static_cast<std::int32_t>(a.count) - 1 : a.upperBound;
    r->base = a.type ? a.type : Void();
    HllType t{};
    t.typeKind = HK_RANGE;
    t.kindData = r;
    t.count = 1;
    Register(index, t, a.name, a.name ? a.nameLength : 0);
}

// Reads the dimensions from the children and registers the array after them, since the bounds must
// be complete when DBG_ArrayBounds builds its record.
void Array(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    // An array that names no element type is taken as an array of char.
    HllType* element = a.type ? a.type : D().fundamental[1];
    // Copied before any child is read, because the children's attributes go through the same
    // shared text buffer.
    const std::string name = a.name ? std::string(a.name, static_cast<std::size_t>(a.nameLength)) : "";
    std::vector<DbgArrayDimension> dims;
    if (children) {
        std::uint32_t child;
        const std::uint8_t* e = DW2_ReadCode(c, &child);
        if (!e) LOAD_ErrWrongItem();
        while (e) {
            std::uint32_t tag;
            bool grand;
            const std::uint8_t* s = DW2_AbbrevSpec(e, &tag, &grand);
            Dw2Attributes b;
            // Subranges are read here and not through DW2_ReadDieTree, because their bounds are
            // needed at once. Other children are read just for the types they define.
            if (tag == DW_TAG_subrange_type) {
                Subrange(c, s, grand, child, b);
            } else {
                DW2_ReadDieTree(c, e, child);
            }
            // For int a[3][4] the two children give 0 to 2 and 0 to 3. Ten dimensions are recorded
            // at most; further ones are still read, so that the cursor ends up behind the array.
            if (dims.size() < 10) dims.push_back({b.count ? 0 : b.lowerBound,
                                                  b.count ? static_cast<std::int32_t>(b.count) - 1 : b.upperBound});
            e = DW2_ReadCode(c, &child);
        }
    }
    HllType t{};
    t.typeKind = HK_ARRAY;
    t.count = 1;
    // Without dimensions the array keeps its byte size; with them the size comes from the bounds.
    if (dims.empty()) t.size = a.byteSize;
    t.kindData = DBG_ArrayBounds(dims, element);
    Register(index, t, name.c_str(), static_cast<int>(name.size()));
}

void Enumeration(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    Dw2Attributes a;
    // The size for an enumeration whose DIE gives none.
    a.byteSize = 1;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.typeKind = HK_ENUM;
    t.size = a.byteSize;
    const std::string name = TagName("enum", a, &t.typeFlags);
    std::vector<HllEnumConstant> values;
    // Taken as unsigned until a constant shows otherwise, so an enumeration without constants
    // counts as unsigned.
    bool isUnsigned = true;
    if (children) {
        std::uint32_t child;
        for (const std::uint8_t* e = DW2_ReadCode(c, &child); e; e = DW2_ReadCode(c, &child)) {
            std::uint32_t tag;
            bool grand;
            const std::uint8_t* s = DW2_AbbrevSpec(e, &tag, &grand);
            // Anything else nested here is read as an ordinary DIE and adds no constant.
            if (tag != DW_TAG_enumerator) {
                DW2_ReadDieTree(c, e, child);
                continue;
            }
            NoChildren(grand);
            Dw2Attributes b;
            DW2_ReadAttributes(c, s, b);
            // The attribute reader delivers a constant's value in the location field.
            const auto v = static_cast<std::int32_t>(b.location.value);
            if (b.signedConstant) isUnsigned = false;
            // In a 1- or 2-byte enumeration a negative value within the signed range makes the
            // type signed even when its form did not say so: -1 in one byte does, 200 does not.
            if ((a.byteSize == 1 && v >= -128 && v < 0) || (a.byteSize == 2 && v >= -32768 && v < 0)) isUnsigned = false;
            const int n = b.name ? b.nameLength : 0;
            values.push_back({v, CopyText(b.name ? b.name : "", n), static_cast<std::uint16_t>(n)});
        }
    }
    // One entry more than needed, so that an enumeration without constants does not ask for zero
    // bytes.
    auto* list = static_cast<HllEnumConstant*>(DBG_Alloc(sizeof(HllEnumConstant) * (values.size() + 1)));
    for (std::size_t i = 0; i < values.size(); ++i) list[i] = values[i];
    t.kindData = list;
    // The count shares its word with the sign: three unsigned constants give 0x2000003. Code that
    // reads the number of constants has to mask out bit 0x2000000.
    t.count = static_cast<std::uint32_t>(values.size()) | (isUnsigned ? 0x2000000u : 0u);
    Register(index, t, name.c_str(), static_cast<int>(name.size()));
}

// ---- Static members ----------------------------------------------------------------------------

// The labels static data members are found by: in mode 1 the labels of the member__<n>class form,
// in mode 0 those of a '_' and a digit, both losing their leading '_'; the labels of the current
// C++ form (_ZN...E) are entered as they stand in either mode.
void BuildStaticMemberHash(int mode) {
    Dw2State& d = D();
    // The hash is built once in a pass, and later calls return here whatever their mode. A reset
    // of the state clears the mark.
    if (d.staticLabelsBuilt) return;
    d.staticLabelsBuilt = true;
    SymbolProgram* p = SYM_CurrentProgram();
    for (auto* i = static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head); i; i = i->next) {
        if (i->kind != SYM_KIND_LABEL || i->nameLength < 2 || i->name[0] != '_') continue;
        const std::string_view n(i->name, i->nameLength);
        // These keep their underscore because it belongs to the encoded name, and the lookups ask
        // for it.
        if (n.size() > 3 && n.substr(0, 3) == "_ZN") {
            d.staticLabels.emplace(std::string(n), i);
            continue;
        }
        bool wanted;
        if (mode == 1) {
            // The first double underscore must be followed by a digit: _count__3Box qualifies and
            // is entered as count__3Box, while a name that has a letter there is left alone.
            const std::size_t at = n.find("__");
            wanted = at != std::string_view::npos && at + 2 < n.size() && n[at + 2] >= '0' && n[at + 2] <= '9';
        } else {
            wanted = n[1] >= '0' && n[1] <= '9';
        }
        if (!wanted) continue;
        // Shortens the label itself and not just the key, so the symbol list shows the name
        // without the underscore as well. When two labels give the same key, emplace keeps the
        // first.
        ++i->name;
        --i->nameLength;
        d.staticLabels.emplace(std::string(i->name, i->nameLength), i);
    }
}

SymbolItem* FindStaticMemberLabel(const std::string& key) {
    auto it = D().staticLabels.find(key);
    return it == D().staticLabels.end() ? nullptr : it->second;
}

// The VARIABLE a static data member stands for.
SymbolItem* AddStaticMember(const Dw2Attributes& m, std::uint32_t address, std::uint8_t locationKind, bool deref,
                            const char* name, int length) {
    // An external member, or one read with no current module, is global (class 1, under the global
    // module); the others get class 2 and the current module.
    Dw2State& d = D();
    const bool global = m.external || !d.module;
    SymbolTyped t{};
    t.kind = SYM_KIND_VARIABLE;
    t.start = address;
    // The range stays empty until DW2_FinishFunctions computes it from the type's size. That step
    // also drops a label of the same name at the same address in favour of this variable, unless
    // noMerge is set.
    t.end = address - 1;
    t.location = LOAD_Options().dataClass;
    t.itemClass = static_cast<std::uint8_t>((global ? 1 : 2) | locationKind);
    t.parent = global ? static_cast<SymbolItem*>(d.global) : d.module;
    // With deref set, the type is wrapped in a reference, so the variable is followed to the
    // object.
    t.type = deref && m.type ? DW2_MakeReferenceType(m.type) : m.type;
    return SYM_AddStatic(&t, name, length);
}

// For a static member bitOffset holds the address of its variable and not an offset in the object.
// Attribute 0x08 tells the two apart, and the class layout skips such entries when it looks for
// the end of the data.
HllMember StaticMemberRecord(SymbolItem* item, const char* name, int length, std::uint8_t flags, HllType* type) {
    HllMember r{};
    r.bitOffset = item->start;
    r.name = CopyText(name, length);
    r.nameLength = static_cast<std::uint16_t>(length);
    r.attributes = static_cast<std::uint8_t>(flags | 0x08);
    r.type = type;
    r.staticItem = item;
    return r;
}

// A data member without a location: a static member, found by its label (member__<n>class, or the
// current form _ZN<n>class<n>memberE). Returns false when no label names it.
bool StaticDataMember(const Dw2Attributes& m, const std::string& member, const std::string& className,
                      std::vector<HllMember>& members) {
    BuildStaticMemberHash(1);
    // For member count of class Box the first key is count__3Box and the second _ZN3Box5countE.
    // The first has no leading underscore because the hash removes it from that form.
    std::string key = member + "__" + std::to_string(className.size()) + className;
    SymbolItem* label = FindStaticMemberLabel(key);
    if (!label) {
        key = "_ZN" + std::to_string(className.size()) + className + std::to_string(member.size()) + member + "E";
        label = FindStaticMemberLabel(key);
    }
    if (!label) return false;
    // The address comes from the label, and the variable takes the key as its name, while the
    // class member keeps the short one.
    SymbolItem* item = AddStaticMember(m, label->start, 0x40, false, key.c_str(), static_cast<int>(key.size()));
    members.push_back(StaticMemberRecord(item, member.c_str(), static_cast<int>(member.size()), m.flags, m.type));
    return true;
}

// A variable DIE inside a class (a static data member declared the newer way).
void StaticMemberVariable(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::vector<HllMember>& members) {
    NoChildren(children);
    Dw2Attributes v;
    // The access used when the DIE does not state one.
    v.flags = 0x02;
    DW2_ReadAttributes(c, spec, v);
    if (!v.name) return;
    const std::string name(v.name, static_cast<std::size_t>(v.nameLength));
    // Without a linkage name the variable is entered among the statics if it has a location, but
    // the class gets no member for it.
    if (!v.linkage) {
        if (v.hasLocation)
            AddStaticMember(v, v.location.value, v.location.kind, v.location.deref, name.c_str(), v.nameLength);
        return;
    }
    if (!v.type) return;
    const std::string linkage(v.linkage, static_cast<std::size_t>(v.linkageLength));
    std::uint32_t address = v.location.value;
    std::uint8_t kind = v.location.kind;
    if (!v.hasLocation) {
        BuildStaticMemberHash(0);
        // Labels of the digit form lost their underscore in the hash, so _3Box.count is looked up
        // as 3Box.count first. The second try, with the name unchanged, finds the _ZN labels. If
        // neither exists the member is left out.
        SymbolItem* label = FindStaticMemberLabel(linkage.substr(1));
        if (!label) label = FindStaticMemberLabel(linkage);
        if (!label) return;
        address = label->start;
        kind = 0x40;
    }
    SymbolItem* item = AddStaticMember(v, address, kind, v.hasLocation && v.location.deref, linkage.c_str(),
                                       static_cast<int>(linkage.size()));
    members.push_back(StaticMemberRecord(item, name.c_str(), static_cast<int>(name.size()), v.flags, v.type));
}

// ---- Structures, unions and classes -------------------------------------------------------------

struct ClassBuild {
    // The first bases entries are the base classes in the order they were read; data and static
    // members follow them. The class layout relies on this split.
    std::vector<HllMember> members;
    std::vector<HllMethod> methods;
    std::size_t bases = 0;
    std::size_t virtualBases = 0;
    // Data members without an accessibility are private only in a class; a struct's or a union's
    // are public (the compilers leave the attribute out there).
    std::uint8_t defaultAccess = 0;
};

void DataMember(Dw2Cursor& c, const std::uint8_t* s, bool children, bool isUnion, const std::string& className,
                ClassBuild& b) {
    Dw2Attributes m;
    // C has no access control, so the flags start at 0 there.
    m.flags = D().unitLanguage < DW_LANG_C_plus_plus ? 0 : b.defaultAccess;
    // A structure member starts with 0xFFFFFFFF as the mark for no offset, while a union's members
    // lie at 0 unless the DIE says otherwise. Both must be set before the attributes are read.
    m.location.value = isUnion ? 0 : 0xFFFFFFFFu;
    m.location.kind = 255;
    m.byteSize = 4;
    DW2_ReadAttributes(c, s, m);
    // The name goes out of the shared buffer before the member's own children are read.
    const std::string name = m.name ? std::string(m.name, static_cast<std::size_t>(m.nameLength)) : "";
    const bool named = m.name != nullptr;
    if (children) {
        std::uint32_t g;
        for (const std::uint8_t* ge = DW2_ReadCode(c, &g); ge; ge = DW2_ReadCode(c, &g)) {
            std::uint32_t gtag;
            bool grand;
            const std::uint8_t* gs = DW2_AbbrevSpec(ge, &gtag, &grand);
            // A member among a member's children is a further member of the structure.
            if (gtag == DW_TAG_member) DataMember(c, gs, grand, isUnion, className, b);
            else DW2_ReadDieTree(c, ge, g);
        }
    }
    // A member without a name is dropped only after its children are read, so that nested members
    // are kept and the cursor stands behind them.
    if (!named) return;
    // Static: no location of its own (a constant's value is no offset).
    if (m.location.value == 0xFFFFFFFFu || (!isUnion && !m.hasLocation)) {
        // The result is not needed: a member for which no label exists is left out of the class.
        StaticDataMember(m, name, className, b.members);
        return;
    }
    HllMember r{};
    // Offsets are kept in bits. Byte offset 4 with bit offset 3 gives 35, and a bit size of 0
    // marks an ordinary member.
    r.bitOffset = m.location.value * 8;
    if (m.bitSize) {
        r.bitOffset += m.bitOffset;
        r.bitSize = static_cast<std::int8_t>(m.bitSize);
    }
    r.name = CopyText(name.c_str(), static_cast<int>(name.size()));
    r.nameLength = static_cast<std::uint16_t>(name.size());
    r.attributes = m.flags;
    r.type = m.type;
    b.members.push_back(r);
}

void Inheritance(Dw2Cursor& c, const std::uint8_t* s, bool children, HllType* record, ClassBuild& b) {
    NoChildren(children);
    Dw2Attributes m;
    m.flags = 0x02;  // a base without an accessibility is a private one, in a struct too
    m.location.value = 0;
    // A virtual base's offset is computed at run time from the object; the class-layout step gives
    // the member its place, so an expression that is not a plain offset is no fault here.
    m.quietLocation = true;
    DW2_ReadAttributes(c, s, m);
    // A virtual base (0x04) may have a location that cannot be computed here; for any other base a
    // failed location is worth a warning, because its offset is then unknown.
    if (m.locationFailed && !(m.flags & 0x04)) LOAD_WarnWrongItem();
    HllMember r{};
    r.bitOffset = m.location.value * 8;
    r.name = "";
    r.attributes = m.flags;
    r.type = m.type;
    if ((m.flags & 0x04) && m.virtualBaseEntry) {
        // Reached through the object's table: the entry's index there (the table pointer's member
        // is the class-layout step's to name).
        const int entry = static_cast<int>(D().pointerSize ? D().pointerSize : 4);
        r.attributes |= 0x40;
        // The location is a negative byte offset in the table, turned into a positive index: -12
        // with 4-byte pointers gives 3. Attribute 0x40 tells LayOutVirtualBases to use the table
        // pointer for this base.
        r.bitSize = static_cast<std::int8_t>(-static_cast<int>(m.location.value) / entry);
        r.bitOffset = 0xFFFFFFFFu;
    }
    // Inserted behind the bases already there, even if data members were read before, which keeps
    // bases at the front. It shifts the later entries, so member indexes are final only when all
    // children are read.
    b.members.insert(b.members.begin() + static_cast<std::ptrdiff_t>(b.bases), r);
    ++b.bases;
    if (m.flags & 0x04) ++b.virtualBases;
    record->typeFlags |= 0x10;
}

// Registers the record first, collects the children in a ClassBuild and attaches the finished
// member list at the end. The list is allocated once with its final size, which is why the
// children are gathered in vectors.
void Structure(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t tag, std::uint32_t index) {
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.typeKind = tag == DW_TAG_union_type ? HK_UNION : HK_STRUCT;
    t.size = a.byteSize;
    // The definition of a structure declared elsewhere (the form DWARF 2 gives the classes of a C++
    // namespace): it is named by the declaration, which takes its layout at the end, so that the
    // variables and pointers typed by the declaration see the members.
    HllType* declaration = nullptr;
    if (a.specification != 0xFFFFFFFFu) {
        // The declaration may not be read yet, in which case a placeholder comes back and is not
        // used. A structure that already has members is not treated as a declaration either.
        HllType* d = DW2_TypeOfDie(a.specification);
        if ((d->typeKind == HK_STRUCT || d->typeKind == HK_UNION) && d->count == 0) declaration = d;
    }
    std::string name;
    if (declaration && !a.name) {
        name.assign(declaration->name, declaration->nameLength);
        t.typeFlags |= declaration->typeFlags & 0x04;
    } else {
        name = TagName(tag == DW_TAG_structure_type ? "struct"
                       : tag == DW_TAG_union_type   ? "union"
                                                    : "class",
                       a, &t.typeFlags);
    }
    ClassBuild b;
    b.defaultAccess = tag == DW_TAG_class_type ? 0x02 : 0;
    // Register first, so that members pointing back at the structure find its record.
    HllType* record = Register(index, t, name.c_str(), static_cast<int>(name.size()));
    if (children) {
        std::uint32_t child;
        for (const std::uint8_t* e = DW2_ReadCode(c, &child); e; e = DW2_ReadCode(c, &child)) {
            std::uint32_t ctag;
            bool grand;
            const std::uint8_t* s = DW2_AbbrevSpec(e, &ctag, &grand);
            if (ctag == DW_TAG_member) {
                DataMember(c, s, grand, tag == DW_TAG_union_type, name, b);
            } else if (ctag == DW_TAG_inheritance) {
                Inheritance(c, s, grand, record, b);
            } else if (ctag == DW_TAG_variable) {
                StaticMemberVariable(c, s, grand, b.members);
            } else if (ctag == DW_TAG_subprogram) {
                DW2_ReadDieTree(c, e, child);
                // Reading the subprogram leaves a note about the method in the state. It becomes a
                // method only if the note is complete and has a type.
                const Dw2MethodNote& m = D().method;
                if (m.made && m.type) {
                    HllMethod r{};
                    r.name = m.name;
                    r.nameLength = static_cast<std::uint16_t>(m.nameLength);
                    r.linkageName = m.linkage;
                    r.linkageLength = static_cast<std::uint16_t>(m.linkageLength);
                    r.kind = 2;
                    r.type = m.type;
                    r.flags = m.flags;
                    r.vtableIndex = static_cast<std::int16_t>(m.vtableIndex);
                    b.methods.push_back(r);
                }
                // Cleared after each subprogram, so that the next one, if it leaves no note, does
                // not repeat this method.
                D().method = Dw2MethodNote{};
            } else {
                DW2_ReadDieTree(c, e, child);
            }
        }
    }
    const auto count = static_cast<std::uint32_t>(b.members.size());
    HllMember* list;
    // Only a class with bases or methods gets a header before its list. Flag 0x08 records that,
    // and code that wants the header has to test it first.
    if (b.bases || !b.methods.empty()) {
        // Two spare entries per virtual base, filled by the class-layout step after the load.
        HllClassHeader h{};
        h.baseCount = static_cast<std::uint16_t>(b.bases);
        h.methodCount = static_cast<std::uint16_t>(b.methods.size());
        h.virtualTableMember = -1;
        // The compiler's own member that holds the virtual-table pointer ("_vptr.Class").
        for (std::size_t i = b.bases; i < b.members.size(); ++i)
            if (b.members[i].nameLength >= 5 && std::memcmp(b.members[i].name, "_vptr", 5) == 0) {
                // The index is taken now that all bases are inserted, so it no longer moves. If
                // several members carry the prefix, the last one is kept.
                h.virtualTableMember = static_cast<std::int16_t>(i);
                h.virtualTableHolder = record;
            }
        h.spareCount = static_cast<std::uint8_t>(2 * b.virtualBases);
        if (!b.methods.empty()) {
            h.methods = static_cast<HllMethod*>(DBG_Alloc(sizeof(HllMethod) * b.methods.size()));
            std::copy(b.methods.begin(), b.methods.end(), h.methods);
        }
        // The spare entries lie behind the real members and are not part of count;
        // LayOutVirtualBases fills them and raises the count. Two virtual bases give four spares.
        list = SYM_AllocClassMembers(count + h.spareCount, h, DBG_Alloc);
        record->typeFlags |= 0x08;
    } else {
        list = static_cast<HllMember*>(DBG_Alloc(sizeof(HllMember) * (count + 1)));
    }
    std::copy(b.members.begin(), b.members.end(), list);
    record->kindData = list;
    record->count = count;
    // A structure without members and methods gets size 0 whatever its DIE says.
    if (b.members.empty() && b.methods.empty()) record->size = 0;
    // Both records now share one member list. Variables and pointers that were typed by the
    // declaration keep their record and see the full layout through it; flag bit 0 is not carried
    // over.
    if (declaration && declaration != record) {
        declaration->size = record->size;
        declaration->count = record->count;
        declaration->kindData = record->kindData;
        declaration->spare = record->spare;
        declaration->typeFlags |= record->typeFlags & ~1;
        declaration->typeKind = record->typeKind;
    }
}

void Subroutine(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.typeKind = HK_FUNCTION;
    t.kindData = a.type ? a.type : Void();
    Register(index, t, a.name, a.name ? a.nameLength : 0);
    if (children) {
        // The parameter DIEs are not read here: the new level is opened for them, and the current
        // function is cleared first, so that they are not taken for those of the function read
        // before.
        D().function = nullptr;
        DW2_PushLevel(nullptr, nullptr, 17);
    }
}

}  // namespace

// Gives the record for a DIE index, read or not. A DIE not read yet gets a placeholder in its slot
// that DW2_RegisterType fills later. Of the negative indexes, -14 yields the unknown type with a
// warning and the others are errors.
HllType* DW2_TypeOfDie(std::int64_t index) {
    Dw2State& d = D();
    if (index < 0) {
        if (index == -14) {
            LOAD_Warning("#load_compbug");
            return d.unknown;
        }
        LOAD_Error("#load_needglobt");
    }
    HllType*& slot = Slot(static_cast<std::uint32_t>(index));
    if (slot) return slot;
    // Index 0 stands for no type; unless its slot is filled, it leads to the unknown type and no
    // placeholder is made.
    if (index == 0) return d.unknown;
    HllType t{};
    t.typeKind = HK_PLACEHOLDER;
    // The placeholder keeps its DIE index in the size field until it is filled; DW2_Finish clears
    // the field in those that remain.
    t.size = static_cast<std::uint32_t>(index);
    slot = DBG_AddType(&t);
    return slot;
}

// Makes a new record on each call and does not look for an existing reference to the same type.
HllType* DW2_MakeReferenceType(HllType* type) {
    HllType t{};
    t.typeKind = HK_REFERENCE;
    t.kindData = type;
    t.size = D().pointerSize;
    return DBG_AddType(&t);
}

// Lists the same tags that DW2_ReadTypeDie handles. A tag added to one has to be added to the
// other, or it is announced as a type and then not read.
bool DW2_IsTypeTag(std::uint32_t tag) {
    switch (tag) {
        case DW_TAG_array_type: case DW_TAG_class_type: case DW_TAG_enumeration_type: case DW_TAG_pointer_type:
        case DW_TAG_reference_type: case DW_TAG_structure_type: case DW_TAG_subroutine_type: case DW_TAG_typedef:
        case DW_TAG_union_type: case DW_TAG_ptr_to_member_type: case DW_TAG_set_type: case DW_TAG_subrange_type:
        case DW_TAG_base_type: case DW_TAG_const_type: case DW_TAG_packed_type: case DW_TAG_volatile_type:
            return true;
        default: return false;
    }
}

// Each reader consumes the attributes, and those that accept children read them too, apart from
// Subroutine, which leaves them to the level it opens. Another tag returns with the cursor
// unmoved, so the caller should ask DW2_IsTypeTag first.
void DW2_ReadTypeDie(Dw2Cursor& c, const std::uint8_t* spec, std::uint32_t tag, bool children, std::uint32_t index) {
    switch (tag) {
        case DW_TAG_base_type: BaseType(c, spec, children, index); return;
        case DW_TAG_pointer_type: case DW_TAG_reference_type: case DW_TAG_ptr_to_member_type: case DW_TAG_set_type:
            PointerLike(c, spec, children, tag, index);
            return;
        case DW_TAG_typedef: case DW_TAG_const_type: case DW_TAG_packed_type: case DW_TAG_volatile_type:
            Qualifier(c, spec, children, tag, index);
            return;
        case DW_TAG_subrange_type: {
            // The attributes matter only to Array; for a subrange that stands alone they are
            // dropped once the type is registered.
            Dw2Attributes a;
            Subrange(c, spec, children, index, a);
            return;
        }
        case DW_TAG_array_type: Array(c, spec, children, index); return;
        case DW_TAG_enumeration_type: Enumeration(c, spec, children, index); return;
        case DW_TAG_structure_type: case DW_TAG_union_type: case DW_TAG_class_type:
            Structure(c, spec, children, tag, index);
            return;
        case DW_TAG_subroutine_type: Subroutine(c, spec, children, index); return;
        default: return;
    }
}
