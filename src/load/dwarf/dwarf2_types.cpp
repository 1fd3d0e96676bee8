// DWARF 2 type DIEs as type records: the DIE table with its placeholders for forward
// references, base types, pointers, arrays, structures, unions, enumerations and qualifiers.
#include <cstring>
#include <string>
#include <vector>

#include "load/dwarf/dbg_types.h"
#include "load/dwarf/dwarf2_internal.h"
#include "load/load.h"

namespace {

Dw2State& D() { return DW2_State(); }

const char* CopyText(const char* text, int length) {
    auto* t = static_cast<char*>(DBG_Alloc(static_cast<std::size_t>(length) + 1));
    if (length) std::memcpy(t, text, static_cast<std::size_t>(length));
    t[length] = 0;
    return t;
}

void Grow(std::int64_t index) {
    Dw2State& d = D();
    if (DW2_Options().globTypes) LOAD_Error("#load_typeov");
    const std::uint64_t capacity = 2ull * static_cast<std::uint64_t>(index) + 2;
    if (capacity > 100000000) LOAD_Error("#load_typeov");
    d.dies.resize(static_cast<std::size_t>(capacity), nullptr);
}

HllType*& Slot(std::uint32_t index) {
    Dw2State& d = D();
    if (index >= d.dies.size()) Grow(index);
    if (index > d.lastDie) d.lastDie = index;
    return d.dies[index];
}

bool SameName(const HllType* t, const char* name, int length) {
    return t->nameLength == length && (length == 0 || std::memcmp(t->name, name, static_cast<std::size_t>(length)) == 0);
}

}  // namespace

// The common end of every type tag: the record goes into the DIE's slot.
HllType* DW2_RegisterType(std::uint32_t index, const HllType& templ, const char* name, int length) {
    HllType*& slot = Slot(index);
    auto add = [&]() { return length ? DBG_AddNamedType(&templ, name, length) : DBG_AddType(&templ); };
    if (!slot) {
        slot = add();
        return slot;
    }
    HllType* t = slot;
    if (t->typeKind == 12 && !SameName(t, name, length)) {
        HllType* made = add();
        t->kindData = made;
        slot = made;
        return made;
    }
    if (t->typeKind == 12 || t->typeKind == 15) {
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
    if (D().unitLanguage < 4) return std::string(prefix) + " " + std::string(a.name, static_cast<std::size_t>(a.nameLength));
    return std::string(a.name, static_cast<std::size_t>(a.nameLength));
}

void NoChildren(bool children) {
    if (children) LOAD_ErrWrongItem();
}

HllType* Void() { return D().voidType; }

void BaseType(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    NoChildren(children);
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.size = a.byteSize;
    const char* generated = "undef";
    switch (a.encoding) {
        case 1: t.typeKind = 1; t.kindData = Void(); generated = "address"; break;
        case 2: t.typeKind = 19; generated = "bool"; break;
        case 4:
            t.typeKind = 8;
            t.count = a.byteSize == 8 ? 2 : 1;
            generated = a.byteSize == 4 ? "float" : "double";
            break;
        case 5: case 6:
            t.typeKind = a.byteSize ? 2 : 13;
            generated = a.byteSize == 0 ? "void" : a.byteSize == 1 ? "char" : a.byteSize == 2 ? "short" : "int";
            break;
        case 7: case 8:
            t.typeKind = 3;
            generated = a.byteSize == 1 ? "unsigned char" : a.byteSize == 2 ? "unsigned short" : "unsigned int";
            break;
        default: t.typeKind = 0; break;
    }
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
    a.byteSize = D().pointerSize;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    switch (tag) {
        case 0x0f: case 0x10:
            t.typeKind = tag == 0x0f ? 1 : 20;
            t.kindData = a.type ? a.type : Void();
            t.size = a.byteSize;
            break;
        case 0x1f:
            t.typeKind = a.type && a.type->typeKind == 11 ? 26 : 25;
            t.kindData = a.type;
            t.count = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(a.containingType) ? 1 : 0);
            t.size = D().pointerSize;
            break;
        default:  // set
            t.typeKind = 17;
            t.kindData = a.type;
            t.size = a.byteSize;
            break;
    }
    if (a.name) t.typeFlags = 0x04;
    Register(index, t, a.name, a.name ? a.nameLength : 0);
}

void Qualifier(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t tag, std::uint32_t index) {
    NoChildren(children);
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.typeKind = 12;
    t.typeFlags = tag == 0x16 ? 0x06 : a.name ? 0x04 : 0;
    t.kindData = a.type ? a.type : Void();
    const int length = a.name ? a.nameLength : 0;
    HllType* target = a.type;
    if (target && DW2_Options().pack < 0) {
        HllType*& slot = Slot(index);
        if (target->typeKind == 15 && !slot) {
            // The referenced DIE is not read yet: its placeholder becomes this node.
            if (length) {
                target->name = CopyText(a.name, length);
                target->nameLength = static_cast<std::uint16_t>(length);
            }
            target->typeFlags |= 0x04;
            target->typeKind = 12;
            target->kindData = nullptr;
            slot = target;
            return;
        }
        if (length && SameName(target, a.name, length) && !slot) {
            slot = target;
            return;
        }
    }
    Register(index, t, a.name, length);
}

void Subrange(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index, Dw2Attributes& a) {
    NoChildren(children);
    DW2_ReadAttributes(c, spec, a);
    auto* r = static_cast<HllRangeBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
    std::memset(r, 0, sizeof(HllArrayBounds));
    r->lower = a.count ? 0 : a.lowerBound;
    r->upper = a.count ? static_cast<std::int32_t>(a.count) - 1 : a.upperBound;
    r->base = a.type ? a.type : Void();
    HllType t{};
    t.typeKind = 14;
    t.kindData = r;
    t.count = 1;
    Register(index, t, a.name, a.name ? a.nameLength : 0);
}

void Array(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType* element = a.type ? a.type : D().fundamental[1];
    const std::string name = a.name ? std::string(a.name, static_cast<std::size_t>(a.nameLength)) : "";
    struct Dim {
        std::int32_t lower, upper;
    };
    std::vector<Dim> dims;
    if (children) {
        std::uint32_t child;
        const std::uint8_t* e = DW2_ReadCode(c, &child);
        if (!e) LOAD_ErrWrongItem();
        while (e) {
            std::uint32_t tag;
            bool grand;
            const std::uint8_t* s = DW2_AbbrevSpec(e, &tag, &grand);
            Dw2Attributes b;
            if (tag == 0x21) {
                Subrange(c, s, grand, child, b);
            } else {
                DW2_ReadDieTree(c, e, child);
            }
            if (dims.size() < 10) dims.push_back({b.count ? 0 : b.lowerBound,
                                                  b.count ? static_cast<std::int32_t>(b.count) - 1 : b.upperBound});
            e = DW2_ReadCode(c, &child);
        }
    }
    HllType t{};
    t.typeKind = 4;
    t.count = 1;
    if (dims.empty()) {
        auto* b = static_cast<HllArrayBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
        *b = HllArrayBounds{0, -1, element, nullptr};
        t.kindData = b;
        t.size = a.byteSize;
        Register(index, t, name.c_str(), static_cast<int>(name.size()));
        return;
    }
    HllType* inner = element;
    for (std::size_t i = dims.size(); i-- > 1;) {
        auto* b = static_cast<HllArrayBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
        *b = HllArrayBounds{dims[i].lower, dims[i].upper, inner, nullptr};
        HllType u{};
        u.typeKind = 4;
        u.count = 1;
        u.kindData = b;
        inner = DBG_AddType(&u);
    }
    auto* b = static_cast<HllArrayBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
    *b = HllArrayBounds{dims[0].lower, dims[0].upper, inner, nullptr};
    t.kindData = b;
    Register(index, t, name.c_str(), static_cast<int>(name.size()));
}

void Enumeration(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    Dw2Attributes a;
    a.byteSize = 1;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.typeKind = 9;
    t.size = a.byteSize;
    const std::string name = TagName("enum", a, &t.typeFlags);
    std::vector<HllEnumConstant> values;
    bool isUnsigned = true;
    if (children) {
        std::uint32_t child;
        for (const std::uint8_t* e = DW2_ReadCode(c, &child); e; e = DW2_ReadCode(c, &child)) {
            std::uint32_t tag;
            bool grand;
            const std::uint8_t* s = DW2_AbbrevSpec(e, &tag, &grand);
            if (tag != 0x28) {
                DW2_ReadDieTree(c, e, child);
                continue;
            }
            NoChildren(grand);
            Dw2Attributes b;
            DW2_ReadAttributes(c, s, b);
            const auto v = static_cast<std::int32_t>(b.location.value);
            if (b.signedConstant) isUnsigned = false;
            if ((a.byteSize == 1 && v >= -128 && v < 0) || (a.byteSize == 2 && v >= -32768 && v < 0)) isUnsigned = false;
            const int n = b.name ? b.nameLength : 0;
            values.push_back({v, CopyText(b.name ? b.name : "", n), static_cast<std::uint16_t>(n)});
        }
    }
    auto* list = static_cast<HllEnumConstant*>(DBG_Alloc(sizeof(HllEnumConstant) * (values.size() + 1)));
    for (std::size_t i = 0; i < values.size(); ++i) list[i] = values[i];
    t.kindData = list;
    t.count = static_cast<std::uint32_t>(values.size()) | (isUnsigned ? 0x2000000u : 0u);
    Register(index, t, name.c_str(), static_cast<int>(name.size()));
}

void Structure(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t tag, std::uint32_t index) {
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.typeKind = tag == 0x17 ? 7 : 6;
    t.size = a.byteSize;
    const std::string name = TagName(tag == 0x13 ? "struct" : tag == 0x17 ? "union" : "class", a, &t.typeFlags);
    const bool cLanguage = D().unitLanguage < 4;
    std::vector<HllMember> members;
    std::size_t bases = 0;
    int methods = 0;
    // Register first, so that members pointing back at the structure find its record.
    HllType* record = Register(index, t, name.c_str(), static_cast<int>(name.size()));
    if (children) {
        std::uint32_t child;
        for (const std::uint8_t* e = DW2_ReadCode(c, &child); e; e = DW2_ReadCode(c, &child)) {
            std::uint32_t ctag;
            bool grand;
            const std::uint8_t* s = DW2_AbbrevSpec(e, &ctag, &grand);
            if (ctag == 0x0d) {
                Dw2Attributes m;
                m.flags = cLanguage ? 0 : 0x02;
                m.location.value = tag == 0x17 ? 0 : 0xFFFFFFFFu;
                m.location.kind = 255;
                m.byteSize = 4;
                DW2_ReadAttributes(c, s, m);
                if (grand) {
                    // A member's own children are read and dropped.
                    std::uint32_t g;
                    for (const std::uint8_t* ge = DW2_ReadCode(c, &g); ge; ge = DW2_ReadCode(c, &g))
                        DW2_ReadDieTree(c, ge, g);
                }
                if (!m.name) continue;
                if (m.location.value == 0xFFFFFFFFu) continue;  // a static member without its label
                HllMember r{};
                r.bitOffset = m.location.value * 8;
                if (m.bitSize) {
                    r.bitOffset += m.bitOffset;
                    r.bitSize = static_cast<std::int8_t>(m.bitSize);
                }
                r.name = CopyText(m.name, m.nameLength);
                r.nameLength = static_cast<std::uint16_t>(m.nameLength);
                r.attributes = m.flags;
                r.type = m.type;
                members.push_back(r);
            } else if (ctag == 0x1c) {
                NoChildren(grand);
                Dw2Attributes m;
                m.flags = 0x02;
                m.location.value = 0;
                DW2_ReadAttributes(c, s, m);
                HllMember r{};
                r.bitOffset = m.location.value * 8;
                r.name = "";
                r.attributes = m.flags;
                r.type = m.type;
                members.insert(members.begin() + static_cast<std::ptrdiff_t>(bases), r);
                ++bases;
                record->typeFlags |= 0x10;
            } else if (ctag == 0x2e) {
                DW2_ReadDieTree(c, e, child);
                ++methods;
            } else {
                DW2_ReadDieTree(c, e, child);
            }
        }
    }
    auto* list = static_cast<HllMember*>(DBG_Alloc(sizeof(HllMember) * (members.size() + 1)));
    for (std::size_t i = 0; i < members.size(); ++i) list[i] = members[i];
    record->kindData = list;
    record->count = static_cast<std::uint32_t>(members.size());
    if (members.empty() && !methods) record->size = 0;
}

void Subroutine(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    HllType t{};
    t.typeKind = 11;
    t.kindData = a.type ? a.type : Void();
    Register(index, t, a.name, a.name ? a.nameLength : 0);
    if (children) {
        D().function = nullptr;
        DW2_PushLevel(nullptr, nullptr, 17);
    }
}

}  // namespace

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
    if (index == 0) return d.unknown;
    HllType t{};
    t.typeKind = 15;
    t.size = static_cast<std::uint32_t>(index);
    slot = DBG_AddType(&t);
    return slot;
}

HllType* DW2_MakeReferenceType(HllType* type) {
    HllType t{};
    t.typeKind = 20;
    t.kindData = type;
    t.size = D().pointerSize;
    return DBG_AddType(&t);
}

bool DW2_IsTypeTag(std::uint32_t tag) {
    switch (tag) {
        case 0x01: case 0x02: case 0x04: case 0x0f: case 0x10: case 0x13: case 0x15: case 0x16: case 0x17:
        case 0x1f: case 0x20: case 0x21: case 0x24: case 0x26: case 0x2d: case 0x35: return true;
        default: return false;
    }
}

void DW2_ReadTypeDie(Dw2Cursor& c, const std::uint8_t* spec, std::uint32_t tag, bool children, std::uint32_t index) {
    switch (tag) {
        case 0x24: BaseType(c, spec, children, index); return;
        case 0x0f: case 0x10: case 0x1f: case 0x20: PointerLike(c, spec, children, tag, index); return;
        case 0x16: case 0x26: case 0x2d: case 0x35: Qualifier(c, spec, children, tag, index); return;
        case 0x21: {
            Dw2Attributes a;
            Subrange(c, spec, children, index, a);
            return;
        }
        case 0x01: Array(c, spec, children, index); return;
        case 0x04: Enumeration(c, spec, children, index); return;
        case 0x13: case 0x17: case 0x02: Structure(c, spec, children, tag, index); return;
        case 0x15: Subroutine(c, spec, children, index); return;
        default: return;
    }
}
