// The IEEE-695 C++ class records (miscellaneous code 80): class descriptions with their bases,
// data and static members and methods rewrite the structure types already read; reference
// parameters and references turn pointer types into reference types; member functions are bound
// to their class at the end of their module.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "load/ieee695/ieee695_internal.h"
#include "load/load.h"
#include "load/load_internal.h"

namespace {

// IEEE_ClassRecord reads a record's field count and kind letter and hands the remaining fields to
// one handler through a Fields counter. The handlers look up types and variables by name in the
// current program's lists, so those must have been entered before. A class description is
// collected in a ClassBuilder, which replaces the type's member array only when it finishes. The
// reference handlers give single variables or members a new type and leave the shared pointer type
// alone. IEEE_BindMemberFunctions works on the classMembers table and has to follow the records
// that search a function's locals.
IeeeState& S() { return IEEE_State(); }

// Record flags of a class member field; the member attributes they give.
constexpr std::uint32_t kFieldSkipped = 0x10, kFieldVirtual = 0x02, kFieldStatic = 0x04;
constexpr std::uint8_t kAttrProtected = 0x01, kAttrPrivate = 0x02, kAttrVirtual = 0x04, kAttrCopied = 0x10,
                       kAttrStatic = 0x28;
// Set on types that carry class data: structures whose members come with a class header, and
// pointers to members.
constexpr std::uint8_t kClassInfo = 0x08;
constexpr std::uint8_t kMemberFunctionClass = 68;
// A pointer-to-member record holds exactly its variable, a second name, the class and the kind.
constexpr std::int64_t kPointerToMemberFields = 4;

// ---- Fields -----------------------------------------------------------------------------------------

std::uint32_t Value() {
    // A value field is an assignment to a numbered variable. The first number is only the
    // variable's index and is dropped; the second is the value.
    IEEE_Expect(IEEE_AS);
    IEEE_Expect(IEEE_VAR_N);
    IEEE_Number();
    return IEEE_Number();
}

std::string FieldName() {
    // A name field has an index and two further bytes in front of its text. They are read only to
    // get to the name.
    IEEE_Expect(IEEE_AT);
    IEEE_Expect(IEEE_VAR_N);
    IEEE_Number();
    IEEE_Byte();
    IEEE_Byte();
    char text[IEEE_NAME_MAX + 1];
    const int length = IEEE_Name(text);
    return std::string(text, static_cast<std::size_t>(length));
}

// The fields left of a record, one by one: n counts them down.
struct Fields {
    // Signed, because the Take methods count down without a test. A record that ends inside an
    // item drives it below zero, which the loops treat as finished.
    std::int64_t left;
    std::uint32_t TakeValue() {
        --left;
        return Value();
    }
    std::string TakeName() {
        --left;
        return FieldName();
    }
    void SkipRest() {
        for (; left > 0; --left) {
            // The next byte tells the two field forms apart. The rest has to be read even when it
            // is not wanted, since the following record starts right behind it.
            if (IEEE_Peek() == IEEE_AS) Value();
            else FieldName();
        }
    }
};

const char* Copy(const std::string& text) {
    // Types and symbols keep bare pointers to their names, so the text must move out of the
    // short-lived string. The closing zero is copied too.
    auto* p = static_cast<char*>(SYM_Alloc(text.size() + 1));
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

bool Named(const char* name, std::uint32_t length, const std::string& text) {
    return length == text.size() && std::memcmp(name, text.data(), length) == 0;
}

// A structure or union by its name, with or without the keyword in front.
HllType* FindClassType(const std::string& name, bool isUnion) {
    // Both "struct Foo" and "Foo" match, because ClassDescription strips the keyword from a type
    // it has handled and later records must still find it. The bare form matches structures and
    // unions alike.
    const std::string full = std::string(isUnion ? "union " : "struct ") + name;
    for (auto* t = static_cast<HllType*>(SYM_CurrentProgram()->lists[SYM_LIST_TYPES].head); t; t = t->next) {
        if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) continue;
        if (Named(t->name, t->nameLength, full) || Named(t->name, t->nameLength, name)) return t;
    }
    return nullptr;
}

HllType* ReferenceTo(const HllType* pointer) {
    // Works on a copy, as other variables may share the pointer type. The list link is cleared
    // because it belongs to the original.
    HllType r = *pointer;
    r.typeKind = HK_REFERENCE;
    r.next = nullptr;
    return SYM_AddType(&r);
}

std::uint8_t AccessOf(std::uint32_t flags) {
    // The two access bits trade places: record flag 0x01 gives attribute 0x02 (private), and flag
    // 0x02 gives 0x01 (protected).
    return static_cast<std::uint8_t>((flags & 0x02 ? kAttrProtected : 0) | (flags & 0x01 ? kAttrPrivate : 0));
}

// ---- Class descriptions ---------------------------------------------------------------------------

struct ClassBuilder {
    HllType* type;
    std::string className;
    // The type's members as they were read before; taken runs parallel to it and marks those that
    // a data item has claimed.
    std::vector<HllMember> old;
    std::vector<bool> taken;
    // The new list, in record order, with the unclaimed old members behind. Virtual bases and the
    // header refer to entries by their index here, so the order must not change afterwards.
    std::vector<HllMember> members;
    std::vector<HllMethod> methods;
    std::uint16_t bases = 0;
    std::int16_t vptr = -1;
    // Closes the member list: once a method was seen the old members have been copied, and a
    // further base or data item is an error.
    bool methodSeen = false;
    std::size_t lastMatch = 0;

    // The existing member of that name (from the last match on, then from the start); -1 and a
    // warning when there is none.
    int Find(const std::string& name) {
        // The first pass starts at the last match, which suits records that name members in
        // structure order; the second covers the whole list from the start.
        for (std::size_t pass = 0; pass < 2; ++pass)
            for (std::size_t i = pass ? 0 : lastMatch; i < old.size(); ++i)
                if (Named(old[i].name, old[i].nameLength, name)) {
                    lastMatch = i;
                    return static_cast<int>(i);
                }
        std::snprintf(LOAD_State().messageArgs[0], sizeof LOAD_State().messageArgs[0], "%s", name.c_str());
        LOAD_Warning("#load_nomatch");
        return -1;
    }

    void CopyUntaken() {
        for (std::size_t i = 0; i < old.size(); ++i)
            if (!taken[i]) {
                HllMember m = old[i];
                // The mark tells these entries from described ones; NewIndex relies on it when it
                // looks for a generated entry.
                m.attributes |= kAttrCopied;
                members.push_back(m);
            }
    }

    void Base(std::uint32_t flags, const std::string& base, const std::string& member) {
        if (methodSeen) LOAD_ErrWrongItem();
        if (flags & kFieldSkipped) return;
        const bool isVirtual = flags & kFieldVirtual;
        // A base that is not virtual can be placed only through its member, so without a name
        // there is nothing to enter.
        if (!isVirtual && member.empty()) return;
        // A virtual base without a member name is looked up through a pointer named "P" and the
        // base: for base Shape that is "PShape".
        const int i = Find(member.empty() ? "P" + base : member);
        if (i < 0) return;
        HllMember e{};
        e.name = Copy(base);
        e.nameLength = static_cast<std::uint16_t>(base.size());
        e.attributes = flags & 0x01 ? kAttrPrivate : 0;
        // The member a base is found through stays in the class, as a generated entry.
        const HllMember& found = old[static_cast<std::size_t>(i)];
        if (isVirtual && found.type && found.type->typeKind == HK_POINTER) {
            e.type = static_cast<HllType*>(found.type->kindData);
            // For the moment this is an index into the old list, not an offset.
            // ResolveVirtualBases turns it into an index into the new list, which is not complete
            // yet.
            e.bitOffset = static_cast<std::uint32_t>(i);
            e.attributes |= kAttrVirtual;
        } else if (!isVirtual || (found.type && (found.type->typeKind == HK_STRUCT || found.type->typeKind == HK_UNION))) {
            if (isVirtual && member.empty()) LOAD_ErrWrongItem();
            // An embedded base takes type and offset from its member. Even if the record calls it
            // virtual it does not get the virtual attribute, so its offset stays a real one.
            e.type = found.type;
            e.bitOffset = found.bitOffset;
        } else {
            LOAD_ErrWrongItem();
        }
        members.push_back(e);
        ++bases;
    }

    void Data(std::uint32_t flags, const std::string& name, const std::string& stored) {
        if (methodSeen) LOAD_ErrWrongItem();
        if (flags & kFieldSkipped) return;
        HllMember e{};
        e.attributes = AccessOf(flags);
        if (flags & kFieldStatic) {
            e.name = Copy(name);
            e.nameLength = static_cast<std::uint16_t>(name.size());
            e.attributes |= kAttrStatic;
            // A static member has no place in the structure, so this field holds the length of the
            // stored name instead of a bit size.
            e.bitSize = static_cast<std::int8_t>(stored.size());
            // Linked through the stored name. The loop does not stop at a match, so the last
            // variable of that name counts; with none the link stays null.
            for (auto* v = static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_STATICS].head); v; v = v->next)
                if (v->kind == SYM_KIND_VARIABLE && Named(v->name, v->nameLength, stored)) e.staticItem = v;
            members.push_back(e);
            return;
        }
        const int i = Find(stored);
        if (i >= 0) {
            const HllMember& found = old[static_cast<std::size_t>(i)];
            // Without this CopyUntaken would enter the same member a second time.
            taken[static_cast<std::size_t>(i)] = true;
            e.bitOffset = found.bitOffset;
            e.bitSize = found.bitSize;
            e.type = found.type;
            e.name = found.name;
            e.nameLength = found.nameLength;
            // The described name replaces the stored one only when it is shorter: "count" wins
            // over "count__3Foo". Otherwise the existing text is shared, not copied.
            if (name.size() < stored.size()) {
                e.name = Copy(name);
                e.nameLength = static_cast<std::uint16_t>(name.size());
            }
        } else {
            // Find has already warned. The member still appears under its name, but without type
            // or position.
            e.name = Copy(name);
            e.nameLength = static_cast<std::uint16_t>(name.size());
        }
        if (name == "__vptr") {
            // Taken before the push, so it is the index this entry is about to get: 2 when two
            // members precede it.
            vptr = static_cast<std::int16_t>(members.size());
            e.attributes |= kAttrCopied;
        }
        members.push_back(e);
    }

    void Method(std::uint32_t flags, const std::string& name, const std::string& second, bool isVirtual, std::uint32_t slot) {
        // Comes before the test for skipped methods, so even a skipped one completes and closes
        // the member list.
        if (!methodSeen) CopyUntaken();
        methodSeen = true;
        if (flags & kFieldSkipped) return;
        std::string text = name;
        // Constructors and destructors come under fixed names and are shown as in the source: for
        // class Foo, "__ct" becomes "Foo" and "__dt" becomes "~Foo".
        if (name == "__ct") text = className;
        else if (name == "__dt") text = "~" + className;
        HllMethod m{};
        m.name = Copy(text);
        m.nameLength = static_cast<std::uint16_t>(text.size());
        m.linkageName = Copy(second);
        m.linkageLength = static_cast<std::uint16_t>(second.size());
        m.kind = 2;
        // The access bits are exchanged as in AccessOf: a virtual method with record flag 0x01
        // gets 0x04 | 0x02 = 0x06.
        m.flags = static_cast<std::uint8_t>((isVirtual ? kAttrVirtual : 0) | (flags & 0x01 ? 0x02 : 0) | (flags & 0x02 ? 0x01 : 0));
        m.vtableIndex = static_cast<std::int16_t>(isVirtual ? slot : 0);
        m.owner = type;
        methods.push_back(m);
    }

    // The index in the new list of the entry named as the old member, or of a generated one.
    int NewIndex(const char* name, std::uint16_t length, bool generated) const {
        for (std::size_t j = 0; j < members.size(); ++j)
            if (members[j].nameLength == length && std::memcmp(members[j].name, name, length) == 0 &&
                (!generated || members[j].attributes & kAttrCopied))
                return static_cast<int>(j);
        return -1;
    }

    // A virtual base's offset word: the index of the pointer member it is reached through, and in
    // the upper half the index of the generated 'O' entry of the base, when the class has one.
    void ResolveVirtualBases() {
        for (HllMember& e : members) {
            if (!(e.attributes & kAttrVirtual)) continue;
            // Needs the complete new list, since the pointer member usually gets there only
            // through CopyUntaken.
            const HllMember& through = old[e.bitOffset];
            const int pointer = NewIndex(through.name, through.nameLength, false);
            if (pointer < 0) continue;
            e.bitOffset = static_cast<std::uint32_t>(pointer);
            const std::string object = "O" + std::string(e.name, e.nameLength);
            const int entry = NewIndex(object.c_str(), static_cast<std::uint16_t>(object.size()), true);
            // With the pointer at index 5 and the generated entry at index 7 the word becomes
            // 0x00070005. Without such an entry the upper half stays 0.
            if (entry >= 0) e.bitOffset |= static_cast<std::uint32_t>(entry) << 16;
        }
    }

    void Finish() {
        // A class without methods has not had its unclaimed members copied yet.
        if (!methodSeen) CopyUntaken();
        ResolveVirtualBases();
        const auto count = static_cast<std::uint32_t>(members.size());
        HllMember* array;
        // Only a class with bases or methods gets a header, and the type flag is set along with
        // it. A plain structure keeps a bare member array.
        if (bases || !methods.empty()) {
            HllClassHeader h{};
            h.baseCount = bases;
            h.methodCount = static_cast<std::uint16_t>(methods.size());
            h.virtualTableMember = vptr;
            auto* m = static_cast<HllMethod*>(SYM_Alloc(sizeof(HllMethod) * (methods.empty() ? 1 : methods.size())));
            std::copy(methods.begin(), methods.end(), m);
            h.methods = m;
            array = SYM_AllocClassMembers(count, h);
            type->typeFlags |= kClassInfo;
        } else {
            // At least one entry is allocated, so an empty structure still asks for a non-zero
            // size.
            array = static_cast<HllMember*>(SYM_Alloc(sizeof(HllMember) * (count ? count : 1)));
        }
        std::copy(members.begin(), members.end(), array);
        // Array and count change together, and only here; until then the type shows its former
        // members.
        type->kindData = array;
        type->count = count;
    }
};

void ClassDescription(Fields& f) {
    const bool isUnion = (f.TakeValue() & 0xFF) == 'u';
    const std::string name = f.TakeName();
    HllType* type = FindClassType(name, isUnion);
    if (!type) {
        f.SkipRest();
        return;
    }
    // The class keeps its name without the keyword.
    if (!Named(type->name, type->nameLength, name)) {
        type->name = Copy(name);
        type->nameLength = static_cast<std::uint16_t>(name.size());
    }
    ClassBuilder b{type, name, {}, {}, {}, {}};
    const auto* m = static_cast<const HllMember*>(type->kindData);
    // The old members are copied by value, so the builder does not depend on the array that it
    // replaces.
    if (m) b.old.assign(m, m + type->count);
    b.taken.assign(b.old.size(), false);
    while (f.left > 0) {
        // Each item is a letter with a fixed run of fields. A case must take all of its fields,
        // wanted or not, or the next letter would be read from the wrong place.
        switch (f.TakeValue() & 0xFF) {
            case 'b': {
                const std::uint32_t flags = f.TakeValue();
                const std::string base = f.TakeName();
                f.TakeValue();
                b.Base(flags, base, f.TakeName());
                break;
            }
            case 'd': {
                const std::uint32_t flags = f.TakeValue();
                const std::string member = f.TakeName();
                b.Data(flags, member, f.TakeName());
                break;
            }
            case 'm': {
                // The leading value is dropped: here the flags come behind the two names, whereas
                // virtual methods have them in front.
                f.TakeValue();
                const std::string method = f.TakeName(), second = f.TakeName();
                b.Method(f.TakeValue(), method, second, false, 0);
                break;
            }
            case 'v': {
                const std::uint32_t flags = f.TakeValue();
                const std::string method = f.TakeName(), second = f.TakeName();
                const std::uint32_t slot = f.TakeValue();
                f.TakeValue();
                b.Method(flags, method, second, true, slot);
                break;
            }
            case 'o': {
                const std::uint32_t flags = f.TakeValue();
                // The flag bits decide which fields follow: 0x04 a name and a value, else 0x08 a
                // name, else nothing.
                if (flags & 0x04) f.TakeName(), f.TakeValue();
                else if (flags & 0x08) f.TakeName();
                break;
            }
            case 't': f.TakeValue(), f.TakeName(), f.TakeName(); break;
            case 'z': f.TakeName(), f.TakeValue(), f.TakeName(), f.TakeValue(); break;
            // The length of an unknown item is not known, so the rest of the record is given up.
            // What was collected so far is still entered by Finish.
            default: f.SkipRest(); break;
        }
    }
    b.Finish();
}

// ---- Pointers to members ----------------------------------------------------------------------------

// A global pointer variable becomes a pointer to a data member (kind 0) or to a member function
// (kinds 10 and 20) of the class.
void PointerToMember(Fields& f) {
    const std::string variable = f.TakeName();
    f.TakeName();
    const std::string className = f.TakeName();
    const std::uint32_t kind = f.TakeValue();
    if (kind != 0 && kind != 10 && kind != 20) {
        f.SkipRest();
        return;
    }
    if (variable.rfind("__", 0) == 0) return;
    SymbolTyped* v = nullptr;
    for (auto* i = static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_STATICS].head); i && !v; i = i->next)
        if (i->kind == SYM_KIND_VARIABLE && (i->itemClass & SYM_CLASS_GLOBAL) && Named(i->name, i->nameLength, variable))
            v = static_cast<SymbolTyped*>(i);
    HllType* cls = FindClassType(className, false);
    // A variable or class that cannot be found, or a variable that is no pointer, is left as it is
    // without a warning.
    if (!v || !v->type || v->type->typeKind != HK_POINTER || !cls) return;
    // The new type starts as a copy, so other users of the same pointer type keep theirs.
    HllType t = *v->type;
    t.next = nullptr;
    t.typeKind = kind == 0 ? HK_MEMBERPTR : HK_METHODPTR;
    t.memberClass = cls;
    if (kind == 0 || t.size == 4) t.typeFlags |= kClassInfo;
    v->type = SYM_AddType(&t);
}

// ---- References -----------------------------------------------------------------------------------

// The locals of the current function: the items behind its scope block.
SymbolItem* FunctionLocals() {
    IeeeState& s = S();
    // Searches from the innermost open block outwards for the one that belongs directly to the
    // function. This works only while the block is open and still has the function as its parent.
    for (auto b = s.blocks.rbegin(); b != s.blocks.rend(); ++b)
        if (b->item && b->item->parent == s.function && s.function) return b->item->next;
    return nullptr;
}

void MakeReference(SymbolItem* item) {
    auto* v = static_cast<SymbolTyped*>(item);
    // Anything that is not a pointer variable stays unchanged, so naming an item twice does no
    // harm: after the first time its type is a reference.
    if (v->kind == SYM_KIND_VARIABLE && v->type && v->type->typeKind == HK_POINTER) v->type = ReferenceTo(v->type);
}

void ReferenceParameters(Fields& f) {
    IeeeState& s = S();
    f.TakeName();
    const std::uint32_t entries = f.TakeValue();
    // These leading entries are only read past. Kinds 2 and 3 carry a name, kind 1 a value, and
    // kind 4 a value only with the old compiler; reading one field too many or too few would shift
    // the positions that follow.
    for (std::uint32_t i = 0; i < entries && f.left > 0; ++i) {
        const std::uint32_t kind = f.TakeValue();
        if (kind == 1 || (kind == 4 && s.oldCompiler)) f.TakeValue();
        else if (kind == 2 || kind == 3) f.TakeName();
    }
    while (f.left > 0) {
        const std::uint32_t p = f.TakeValue();
        SymbolItem* item = FunctionLocals();
        // A leading "return" item is not a parameter and must not be counted.
        if (item && Named(item->name, item->nameLength, "return")) item = item->next;
        // Positions count from 1, so position 3 takes two steps. Position 0, the end of the list
        // or a nested block means that there is no such parameter; this gives a warning and the
        // loop goes on with the next.
        for (std::uint32_t k = 1; item && k < p; ++k) item = item->next;
        if (!item || p == 0 || item->kind == SYM_KIND_BLOCK) {
            LOAD_WarnWrongItem();
            continue;
        }
        MakeReference(item);
    }
}

void References(Fields& f) {
    IeeeState& s = S();
    if (f.left < 2) LOAD_ErrWrongItem();
    const std::uint32_t kind = f.TakeValue();
    if (kind > 3) LOAD_ErrWrongItem();
    // Kind 2 names locals, which can be found only inside a function. Kind 3 names members of a
    // class, and kinds 0 and 1 look in the static list.
    if (kind == 2 && !s.function) LOAD_ErrWrongItem();
    HllType* type = nullptr;
    if (kind == 3) {
        type = FindClassType(f.TakeName(), false);
        if (!type) {
            f.SkipRest();
            return;
        }
    }
    while (f.left > 0) {
        const std::string name = f.TakeName();
        if (kind == 3) {
            auto* m = static_cast<HllMember*>(type->kindData);
            // Each member of that name is changed, while for variables only the first match is.
            for (std::uint32_t i = 0; m && i < type->count; ++i)
                if (Named(m[i].name, m[i].nameLength, name) && m[i].type) m[i].type = ReferenceTo(m[i].type);
            continue;
        }
        SymbolItem* first = kind == 2 ? FunctionLocals() : static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_STATICS].head);
        for (SymbolItem* i = first; i; i = i->next)
            if (Named(i->name, i->nameLength, name)) {
                MakeReference(i);
                break;
            }
    }
}

}  // namespace

void IEEE_ClassRecord() {
    Fields f{static_cast<std::int64_t>(IEEE_Number())};
    std::uint32_t ignored;
    IEEE_OptionalNumber(&ignored);
    // The count includes two more than the fields, and the letter takes another one: a count of 7
    // leaves 5, then 4, which is just what a pointer-to-member record needs.
    f.left -= 2;
    if (f.left-- <= 0) LOAD_ErrWrongItem();
    const std::uint32_t letter = Value() & 0xFF;
    // With limited information the fields are still read, but no type is touched.
    if (S().options.limited) f.SkipRest();
    else if (letter == 'T') ClassDescription(f);
    else if (letter == 'B') ReferenceParameters(f);
    else if (letter == 'R') References(f);
    else if (letter == 'z' && f.left == kPointerToMemberFields) PointerToMember(f);
    else f.SkipRest();
    char text[IEEE_NAME_MAX + 1];
    // A name may follow the fields. It is read and dropped so that the next record is found.
    if (IsIeeeNameStart(IEEE_Peek())) IEEE_Name(text);
}

void IEEE_BindMemberFunctions() {
    IeeeState& s = S();
    for (auto& [index, entry] : s.classMembers) {
        if (entry.className.empty() || !entry.function) continue;
        SymbolItem* found = nullptr;
        // The items behind the function are tried first and the whole function list only after
        // that, so a nearby match wins over an earlier one of the same name.
        for (SymbolItem* i = entry.function->next; i && !found; i = i->next)
            if (i != entry.function && Named(i->name, i->nameLength, entry.className)) found = i;
        for (auto* i = static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_FUNCTIONS].head); i && !found; i = i->next)
            if (Named(i->name, i->nameLength, entry.className)) found = i;
        if (!found) continue;
        entry.function->itemClass = kMemberFunctionClass;
        entry.function->parent = found;
        for (auto* l = static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_LOCALS].head); l; l = l->next)
            if (l->kind == SYM_KIND_BLOCK && l->parent == entry.function) {
                // The function's scope block moves to the same parent. From then on FunctionLocals
                // no longer recognizes it, so the reference records must have been handled before.
                l->parent = found;
                break;
            }
    }
    // Emptied so that the entries of this module are not bound again with the next one.
    s.classMembers.clear();
}
