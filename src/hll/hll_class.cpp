// C++ class objects: data members searched through the base classes, base-class qualifiers and this.
#include "hll/hll_class.h"

#include <cstring>
#include <string>

#include "hll/hll_call.h"
#include "hll/hll_demangle.h"
#include "hll/hll_format.h"
#include "hll/hll_frame.h"
#include "sym/sym_frame.h"

namespace {

// Where the search of a class stands: its own class, a public base, or a private base (whose
// bases are not searched).
enum BaseMode { kOwn = 0, kBase = 1, kPrivateBase = 2 };
// Bits of a member's or base's attributes; kVirtual and kStatic are tested in a method's flags
// too. kThroughTable matters only for a virtual base, where it says that the base is found by a
// distance stored in a table.
constexpr std::uint8_t kPrivate = 0x02, kVirtual = 0x04, kStatic = 0x08, kThroughTable = 0x40;
// Stands in place of a member index when a virtual base has no member holding its pointer.
constexpr std::uint32_t kNoMember = 0xFFFF;

const HllMember* Members(const HllType* t) { return static_cast<const HllMember*>(t->kindData); }
// Only the low 16 bits of the count field are the number of members.
int Count(const HllType* t) { return static_cast<int>(t->count & 0xFFFF); }
// The member array starts with the base classes, so indexes below this number are bases and the
// rest are data members. Loops over data members stop at this bound. A type without a class header
// has no bases.
int Bases(const HllType* t) {
    const HllClassHeader* h = SYM_ClassHeader(t);
    return h ? h->baseCount : 0;
}
// Unnamed members never match. The member's name is compared by its stored length, not by a
// terminator.
bool Named(const HllMember& m, const char* name) {
    return m.name && HLL_NamesEqual(m.name, m.nameLength, name, static_cast<int>(std::strlen(name)));
}

bool IsClassType(const HllType* t) { return t && (t->typeKind == HK_STRUCT || t->typeKind == HK_UNION); }

// The virtual base k of the class at `offset` in the object: where the member holding the base's
// pointer says. Through a table, the pointer addresses the object's table, whose entry at the
// base's table index holds the base's distance from that member. Null when the class records no
// such member.
HllValue* VirtualBaseValue(const HllType* t, int k, HllValue* object, int offset) {
    const HllMember* m = Members(t);
    if (!(m[k].attributes & kVirtual)) return nullptr;
    // For a virtual base the low half of bitOffset is no position but the index of the member that
    // holds the base's pointer. It is checked against the member count before it is used as an
    // index.
    const std::uint32_t holder = m[k].bitOffset & 0xFFFF;
    if (holder == kNoMember || static_cast<int>(holder) >= Count(t)) return nullptr;
    HllType* pt = HLL_Resolve(m[holder].type);
    HllType* base = HLL_Resolve(m[k].type);
    if (!pt || !base) return nullptr;
    // Position of the pointer member from the start of the object value; the offset covers the
    // bases already entered on the way to t.
    const int p = offset + static_cast<int>(m[holder].bitOffset / 8);
    const std::uint8_t* b = HLL_ValueBytes(object, p, static_cast<int>(pt->size));
    if (!b) HLL_RaiseError("#hll_faterr");
    const std::uint64_t word = HLL_ValueToInteger(pt, b, object->little);
    // The low 32 bits of the decoded value are the address and the high 32 bits its access class,
    // which is used for reading the table or for the base itself.
    const auto pointer = static_cast<std::uint32_t>(word);
    const auto cls = static_cast<std::uint32_t>(word >> 32);
    // The table is read only for a nonzero, allowed address held in a pointer type. In the other
    // cases the stored value is taken as the address of the base, at the end of the function.
    if ((m[k].attributes & kThroughTable) && pointer && HLL_IsPointerAllowed(pointer) && pt->typeKind == HK_POINTER) {
        HllType* element = HLL_Resolve(static_cast<HllType*>(pt->kindData));
        // A pointer to an array of entries is reduced to the entry type, so that the index below
        // is scaled by one entry and not by the whole table.
        if (element && element->typeKind == HK_ARRAY) element = HLL_Resolve(static_cast<HllArrayBounds*>(element->kindData)->element);
        // The upper limit is the size of the local entry buffer; a zero size would make each index
        // point to the same place.
        if (!element || element->size == 0 || element->size > 8) HLL_RaiseError("#hll_faterr");
        std::uint8_t entry[8] = {};
        // bitSize serves as the table index here: index 2 with 4-byte entries reads at pointer +
        // 8. The product is computed as signed, so a negative index reads in front of the address.
        const std::uint32_t at = pointer + static_cast<std::uint32_t>(m[k].bitSize * static_cast<int>(element->size));
        if (HLL_ReadTargetChecked(at, cls, entry, static_cast<int>(element->size)) != 0) HLL_RaiseError("#hll_faterr");
        // A copy of the entry type made signed, because the distance can be negative. The shared
        // type record must stay as it is.
        HllType word32 = *element;
        word32.typeKind = HK_SIGNED;
        const std::int32_t h = HLL_ValueToInteger32(&word32, entry, object->little);
        // The distance counts from the pointer member, not from the object's start: an object at
        // 0x1000 with the pointer at 4 and a distance of 8 has the base at 0x100C.
        const std::uint32_t start = object->address + static_cast<std::uint32_t>(object->offset + p + h);
        return HLL_NewMemoryValue(base, start, object->accessClass);
    }
    return HLL_NewMemoryValue(base, pointer, cls);
}

// A virtual base that the class's data cannot locate is an inconsistency of the class.
HllValue* LocatedVirtualBase(const HllType* t, int k, HllValue* object, int offset) {
    HllValue* v = VirtualBaseValue(t, k, object, offset);
    if (!v) HLL_RaiseError("#hll_faterr");
    return v;
}

// Searches the data members of t first and then its bases, depth first, so a member of the derived
// class hides one of the same name in a base. The offset is where t starts within object, and mode
// says how t was reached. Null means not found; a static member that cannot be used raises an
// error instead.
HllValue* FindDataMember(HllValue* object, const char* name, int offset, const HllType* t, int mode) {
    const HllMember* m = Members(t);
    const int bases = Bases(t);
    for (int i = Count(t); i-- > bases;) {
        // Private members are found only in the object's own class; in a base they are passed over
        // and the search goes on.
        if (!Named(m[i], name) || (mode != kOwn && (m[i].attributes & kPrivate))) continue;
        // A static member has its own symbol and needs neither object nor offset.
        if (m[i].attributes & kStatic) {
            if (!m[i].staticItem || m[i].bitSize) HLL_RaiseErrorWithText("#hll_smemnfd", name);
            return HLL_SymbolValue(m[i].staticItem);
        }
        return HLL_MemberValue(object, offset, i, t);
    }
    // The members of a private base have been searched by now, but the search does not go up from
    // there.
    if (mode == kPrivateBase) return nullptr;
    for (int i = bases; i-- > 0;) {
        HllType* base = HLL_Resolve(m[i].type);
        if (!IsClassType(base)) continue;
        const int next = (m[i].attributes & kPrivate) ? kPrivateBase : kBase;
        // A virtual base comes back as an object value of its own, so the offset starts again at
        // 0.
        if (m[i].attributes & kVirtual) {
            if (HllValue* v = FindDataMember(LocatedVirtualBase(t, i, object, offset), name, 0, base, next)) return v;
            continue;
        }
        // An ordinary base is part of the same object, so the offsets add up: a base at bit offset
        // 64 in a class at offset 4 is searched at 4 + 8 = 12.
        if (HllValue* v = FindDataMember(object, name, offset + static_cast<int>(m[i].bitOffset / 8), base, next)) return v;
    }
    return nullptr;
}

// The FUNCTION item of a method by its encoded name ("#hll_methnfd" when there is none).
SymbolItem* MethodBySymbol(const HllMethod& m) {
    // The linkage name is given with a length; the copy supplies the terminator the lookup and the
    // error text need.
    const std::string linkage(m.linkageName, m.linkageLength);
    SymbolItem* item = SYM_ResolvePath(linkage.c_str());
    if (!item || item->kind != SYM_KIND_FUNCTION) HLL_RaiseErrorWithText("#hll_methnfd", linkage.c_str());
    return item;
}

// The method entry of that name: among several the one whose parameters fit the arguments, else
// the last declared; null when the class has none of the name.
const HllMethod* ChooseMethod(const HllClassHeader* h, const char* name, HllValue* const* args, int n) {
    const HllMethod* first = nullptr;
    // Going backwards makes the first hit the last declared method, which is kept as the answer
    // when no signature fits. With null args the signatures are not compared at all.
    for (int i = h->methodCount; i-- > 0;) {
        const HllMethod& m = h->methods[i];
        if (!m.name || !HLL_NamesEqual(m.name, m.nameLength, name, static_cast<int>(std::strlen(name)))) continue;
        if (!first) first = &m;
        // Without a linkage name there is no parameter list to compare, so such a method can only
        // be the fallback.
        if (args && m.linkageName && HLL_MatchSignature(m.linkageName, m.linkageLength, args, n)) return &m;
    }
    return first;
}

// The function Class::name of a class without method records (COFF keeps the tag under its
// symbol name, the compiler's prefix character in front), or null.
SymbolItem* QualifiedFunction(const HllType* t, const char* name) {
    const char* cls = HLL_TypeBaseName(t);
    if (!cls) return nullptr;
    const char prefix = SYM_Settings().prefix;
    // With the prefix '_' the tag "_Shape" is looked up as "Shape::name". A tag consisting of the
    // prefix alone is kept, since nothing would be left of it.
    if (prefix && cls[0] == prefix && cls[1]) ++cls;
    const std::string path = std::string(cls) + "::" + name;
    SymbolItem* item = SYM_ResolvePath(path.c_str());
    return item && item->kind == SYM_KIND_FUNCTION ? item : nullptr;
}

// A method takes this as its first parameter; one without it is static.
bool TakesThis(const SymbolItem* function) {
    // The first item after the scope's head is the first parameter if there is one. A function
    // without a record or scope counts as not taking this.
    const FunctionRecord* f = SYM_FindFunction(function->start);
    const SymbolItem* first = f && f->scope ? f->scope->next : nullptr;
    return first && (first->itemClass & SYM_CLASS_PARAMETER) && first->nameLength == 4 && std::memcmp(first->name, "this", 4) == 0;
}

// Follows references and pointers until some other kind is reached, so a reference to a pointer to
// a structure takes two steps. The result need not be a class; callers check its kind.
HllValue* ClassObject(HllValue* object) {
    HllValue* o = object;
    for (;;) {
        HllType* t = HLL_Resolve(o->type);
        if (t->typeKind == HK_REFERENCE) o = HLL_Convert(o, false);
        else if (t->typeKind == HK_POINTER) o = HLL_Dereference(o);
        else return o;
    }
}

}  // namespace

HllValue* HLL_MemberOfObject(HllValue* object, const char* name, const char* key) {
    HllValue* o = ClassObject(object);
    HllType* t = HLL_Resolve(o->type);
    // The caller supplies the error key for an operand that is no class or union, so that the
    // message fits the operator it is handling.
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) HLL_RaiseErrorWithText(key, name);
    if (HllValue* v = FindDataMember(o, name, 0, t, kOwn)) return v;
    // The message depends on the type: a missing member for a type with a class header, a missing
    // field for a plain structure.
    HLL_RaiseErrorWithText(SYM_ClassHeader(t) ? "#hll_nomember" : "#hll_nofield", name);
}

// Looks at the direct bases only. A more distant base is reached by one call for each level.
HllValue* HLL_CastToBase(HllValue* object, const HllType* base) {
    HllValue* o = ClassObject(object);
    HllType* t = HLL_Resolve(o->type);
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) HLL_RaiseError("#hll_faterr");
    const HllMember* m = Members(t);
    const char* name = HLL_TypeBaseName(base);
    for (int i = Bases(t); i-- > 0;) {
        HllType* bt = HLL_Resolve(m[i].type);
        const char* bn = bt ? HLL_TypeBaseName(bt) : nullptr;
        // The same base may be described by more than one type record, so equal names count as a
        // match as well as equal pointers.
        if (bt != base && !(bn && name && HLL_NamesEqual(bn, static_cast<int>(std::strlen(bn)), name, static_cast<int>(std::strlen(name)))))
            continue;
        if (m[i].attributes & kVirtual) return LocatedVirtualBase(t, i, o, 0);
        // The caller's value stays as it was. The copy takes the base's type and size, moves to
        // the base's offset, and is marked stale because its position has changed.
        HllValue* v = HLL_CopyValue(o);
        v->type = bt;
        v->size = static_cast<std::int32_t>(bt->size);
        v->offset += static_cast<std::int32_t>(m[i].bitOffset / 8);
        v->stale = 1;
        return v;
    }
    HLL_RaiseErrorWithText("#hll_nosuchbase", name ? name : "");
}

HllValue* HLL_ThisValue() {
    // Outside a frame with a this symbol, the class of the current method still gives a type, but
    // the value has no storage to read.
    if (SymbolItem* item = SYM_FindThis()) return HLL_SymbolValue(item);
    if (HllType* c = SYM_CurrentMethodClass()) return HLL_NewTypeOnlyValue(c, HLL_STORE_NONE);
    HLL_RaiseError("#hll_faterr");
}

HllValue* HLL_QualifiedName(HllType* type, const char* name) {
    HllType* t = HLL_Resolve(type);
    const char* cls = HLL_TypeBaseName(t);
    if (cls) {
        const std::string path = std::string(cls) + "::" + name;
        // A symbol named Class::name comes first, whatever its kind except a label.
        if (SymbolItem* item = SYM_ResolvePath(path.c_str()); item && item->kind != SYM_KIND_LABEL) return HLL_SymbolValue(item);
    }
    if (t->typeKind == HK_STRUCT || t->typeKind == HK_UNION) {
        const HllMember* m = Members(t);
        // Without an object only static members that have a symbol can be named. Base classes are
        // not searched here.
        for (int i = Count(t); i-- > Bases(t);)
            if (Named(m[i], name) && (m[i].attributes & kStatic) && m[i].staticItem) return HLL_SymbolValue(m[i].staticItem);
    }
    HLL_RaiseErrorWithText("#hll_nofield", name);
}

HllValue* HLL_MostDerivedObject(HllValue* pointer, bool typeOnly) {
    HllValue* p = HLL_Convert(pointer, true);
    HllType* t = HLL_Resolve(p->type);
    if (t->typeKind != HK_POINTER || !t->kindData) HLL_RaiseError("#hll_noptr");
    HllType* target = static_cast<HllType*>(t->kindData);
    // Answered from the declared type alone, before the pointer's value is taken.
    if (typeOnly) return HLL_NewTypeOnlyValue(target, HLL_STORE_MEMORY);
    // Passed by address below so that the lookup can move it: the whole object may start elsewhere
    // than the part the pointer addresses. The result must therefore be built from it after the
    // call.
    auto at = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(p));
    const std::uint32_t cls = SYM_TargetAccess().currentRegisters()->dataClass;
    HllType* dynamic = SYM_MostDerivedType(HLL_Resolve(target), &at, cls);
    // When no dynamic type is found, the object is shown with its declared type.
    return HLL_NewMemoryValue(dynamic ? dynamic : target, at, cls);
}

HllValue* HLL_ApplyMemberPointer(HllValue* objectPointer, HllValue* memberPointer, bool typeOnly) {
    HllType* wt = HLL_Resolve(memberPointer->type);
    HllValue* p = HLL_Convert(objectPointer, true);
    if (wt->typeKind != HK_MEMBERPTR || HLL_Resolve(p->type)->typeKind != HK_POINTER)
        HLL_RaiseErrorWithText("#hll_noptrtomem", wt->name ? wt->name : "");
    // A member pointer that records no target type gives built-in type 0.
    HllType* member = wt->kindData ? static_cast<HllType*>(wt->kindData) : HLL_Builtin(0);
    if (typeOnly) return HLL_NewTypeOnlyValue(member, HLL_STORE_MEMORY);
    // The pointer holds the member's byte offset in the object.
    const int size = static_cast<int>(wt->size) < 8 ? static_cast<int>(wt->size) : 8;
    const std::uint8_t* b = HLL_ValueBytes(memberPointer, 0, size);
    if (!b) HLL_RaiseError("#hll_faterr");
    // A local copy of a built-in type, set to the member pointer's own width, so that exactly the
    // bytes fetched are decoded. The size was limited to 8 above, the most a 64-bit result can
    // hold.
    HllType word = *HLL_Resolve(HLL_Builtin(5));
    word.size = static_cast<std::uint32_t>(size);
    const auto offset = static_cast<std::uint32_t>(HLL_ValueToInteger64(&word, b, memberPointer->little));
    const auto at = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(p));
    // An object at 0x2000 and a stored offset of 6 give the member at 0x2006.
    return HLL_NewMemoryValue(member, at + offset, SYM_TargetAccess().currentRegisters()->dataClass);
}

HllValue* HLL_MemberPointerConstant(HllType* type, const char* name, HllType* expected) {
    HllType* t = HLL_Resolve(type);
    // The expected type is optional. Only a member pointer changes the result; with another kind
    // the constant gets a type made here.
    HllType* x = expected ? HLL_Resolve(expected) : nullptr;
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) HLL_RaiseErrorWithText("#hll_notclass", t->name ? t->name : "");
    const HllMember* m = Members(t);
    for (int i = Count(t); i-- > Bases(t);) {
        if (!Named(m[i], name)) continue;
        // A static member has an address of its own, so the result is that address and not an
        // offset.
        if (m[i].attributes & kStatic) {
            if (!m[i].staticItem || m[i].bitSize) HLL_RaiseErrorWithText("#hll_smemnfd", name);
            return HLL_SymbolAddress(m[i].staticItem);
        }
        // A bit field has no byte offset of its own that a member pointer could hold.
        if (m[i].bitSize) HLL_RaiseError("#hll_nolvalue");
        if (x && x->typeKind == HK_MEMBERPTR) {
            // A pointer to a member of a derived class: the member's offset there, its class being
            // a base of that one (a class that is none keeps the member's own offset).
            std::int64_t d = m[i].bitOffset / 8;
            const HllType* r = x->memberClass ? HLL_Resolve(x->memberClass) : nullptr;
            // Applies only when the expected class differs from the one named. A member at 4 in a
            // base that starts at 8 in the expected class gives 12.
            if (r && r != t && t->name) {
                const std::int32_t at = SYM_BaseClassOffset(r, t->name, t->nameLength, 0);
                if (at > 0) d += at;
            }
            HllValue* v = HLL_NewValue(x);
            HLL_StoreInt64(v, d);
            return v;
        }
        // No expected type: a member-pointer type is built in scratch memory, with the width of
        // built-in type 15 and the member's type as its target.
        auto* pointer = static_cast<HllType*>(HLL_ScratchAlloc(sizeof(HllType)));
        *pointer = HllType{};
        pointer->typeKind = HK_MEMBERPTR;
        pointer->typeFlags = 0x01;
        pointer->size = HLL_Resolve(HLL_Builtin(15))->size;
        pointer->kindData = m[i].type;
        HllValue* v = HLL_NewValue(pointer);
        HLL_StoreInt64(v, static_cast<std::int64_t>(m[i].bitOffset / 8));
        // The value is a constant with no place on the target, so its whole width is declared
        // present in the cache.
        v->storage = HLL_STORE_NONE;
        v->cacheStart = 0;
        v->cacheLength = v->size;
        return v;
    }
    HLL_RaiseErrorWithText("#hll_nofield", name);
}

namespace {

// A pointer to a member function as its parts: the function's address, the adjustment of this,
// and the virtual-function index (-1: none).
struct MethodPointer {
    // The defaults describe a null, non-virtual pointer. ReadMethodPointer fills in only what the
    // representation holds, so an index of -1 afterwards means that address is to be used.
    std::uint32_t address = 0;
    std::int32_t adjustment = 0;
    int index = -1;
};

// Reads the piece at byte `at` with the width and signedness of built-in type `slot`. At most 32
// bits are decoded; callers cast the result to the width they need.
std::int64_t Part(HllValue* w, int at, int slot) {
    HllType* t = HLL_Builtin(slot);
    const std::uint8_t* b = HLL_ValueBytes(w, at, static_cast<int>(HLL_Resolve(t)->size));
    if (!b) HLL_RaiseError("#hll_faterr");
    return static_cast<std::int64_t>(HLL_ValueToInteger32(HLL_Resolve(t), b, w->little));
}

// The g++ form: a record {__pfn, __delta}, the function's address (odd: one more than the byte
// offset of the virtual-table entry) and the adjustment of this.
bool IsPfnRecord(const HllType* t) {
    // The low 16 bits of the count must be exactly 2, and the first member must be named __pfn.
    // The second member's name is not checked.
    if (t->typeKind != HK_STRUCT || (t->count & 0xFFFF) != 2) return false;
    const HllMember* m = Members(t);
    return m[0].name && m[0].nameLength == 5 && std::memcmp(m[0].name, "__pfn", 5) == 0;
}

// The stored parts by the type's representation (its flags & 0x78).
MethodPointer ReadMethodPointer(HllValue* w) {
    HllType* t = HLL_Resolve(w->type);
    MethodPointer r;
    // Size of built-in type 16, the function address in the forms below; an adjustment stored
    // after the address begins at this byte.
    const int code = static_cast<int>(HLL_Resolve(HLL_Builtin(16))->size);
    if (IsPfnRecord(t)) {
        const std::uint32_t pfn = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(HLL_MemberByIndex(w, 0)));
        r.adjustment = HLL_ValueObjectToInt32(HLL_MemberByIndex(w, 1));
        const int entry = static_cast<int>(HLL_Resolve(HLL_Builtin(15))->size);
        // With 4-byte entries a stored 9 means entry (9 - 1) / 4 = 2. An even value, zero
        // included, is the function's address.
        if (pfn & 1) r.index = static_cast<int>((pfn - 1) / static_cast<std::uint32_t>(entry));
        else r.address = pfn;
        return r;
    }
    switch (t->typeFlags & 0x78) {
    case 0:
        // The 8-byte form holds a 16-bit adjustment at byte 0, a 16-bit index at byte 2 and the
        // address at byte 4. An index of zero or less leaves -1, so the address counts.
        if (t->size == 8) {
            r.adjustment = static_cast<std::int16_t>(Part(w, 0, 4));
            const int index = static_cast<std::int16_t>(Part(w, 2, 4));
            if (index > 0) r.index = index;
            r.address = static_cast<std::uint32_t>(Part(w, 4, 16));
        } else {
            r.address = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(w));
        }
        break;
    case 8: r.address = static_cast<std::uint32_t>(Part(w, 0, 16)); break;
    case 16: case 24:
        r.address = static_cast<std::uint32_t>(Part(w, 0, 16));
        r.adjustment = static_cast<std::int32_t>(Part(w, code, 5));
        break;
    // Other representations keep the defaults: address 0, no adjustment, no index.
    default: break;
    }
    return r;
}

// The class holding the virtual-table pointer: the one the class records, else the first base's.
const HllType* VptrClass(const HllType* t) {
    // Asks in a fixed order: the recorded holder, then the class's own table member, then the
    // bases, depth first in declared order. Null means that no table pointer was found, and
    // callers must check for it.
    const HllClassHeader* h = SYM_ClassHeader(t);
    if (!h) return nullptr;
    // A recorded holder counts only if it resolves to a structure; otherwise the search goes on
    // with the class itself.
    if (h->virtualTableHolder && HLL_Resolve(h->virtualTableHolder)->typeKind == HK_STRUCT) return HLL_Resolve(h->virtualTableHolder);
    if (h->virtualTableMember >= 0) return t;
    for (int i = 0; i < h->baseCount; ++i)
        if (const HllType* v = VptrClass(HLL_Resolve(Members(t)[i].type))) return v;
    return nullptr;
}

// Entry `index` of the object's virtual-function table: the object as its part of the class
// holding the table pointer, the pointer read, the entry taken.
HllValue* VirtualTableEntry(HllValue*& object, const HllType* cls, int index) {
    const HllType* v = VptrClass(cls);
    if (!v) HLL_RaiseErrorWithText("#hll_novptr", HLL_TypeBaseName(cls) ? HLL_TypeBaseName(cls) : "");
    const HllClassHeader* h = SYM_ClassHeader(v);
    // The cast between pointer types moves the address to the part that holds the table pointer.
    // The object is passed by reference, so the caller goes on with that part, and its later
    // adjustment counts from there.
    if (HLL_Resolve(object->type) != v) {
        HllType* part = const_cast<HllType*>(v);
        object = HLL_Dereference(HLL_Cast(HLL_NewPointerType(part), HLL_AddressOf(object)));
    }
    if (!h || h->virtualTableMember < 0) HLL_RaiseError("#hll_faterr");
    HllValue* table = HLL_Convert(HLL_MemberValue(object, 0, h->virtualTableMember, v), true);
    HllType* tt = HLL_Resolve(table->type);
    if (tt->typeKind != HK_POINTER) HLL_RaiseError("#hll_faterr");
    // A pointer to an array is dereferenced first; indexing the pointer itself would step by whole
    // tables instead of single entries.
    if (tt->kindData && HLL_Resolve(static_cast<HllType*>(tt->kindData))->typeKind == HK_ARRAY) table = HLL_Dereference(table);
    return HLL_Index(table, HLL_NewIntValue(HLL_Builtin(5), index), nullptr);
}

// The function a virtual method's table entry names, the object moved by the entry's adjustment.
// Tables of {adjustment, index, function} records and of member-function pointers say it; plain
// function pointers carry no adjustment, which is no table of this kind.
HllValue* VirtualMethod(HllValue*& object, const HllMethod& m, const HllType* cls) {
    // This call may move object to the part holding the table pointer, and the entry's adjustment
    // is added to that position. The two steps cannot be exchanged.
    HllValue* entry = VirtualTableEntry(object, cls, m.vtableIndex);
    HllType* et = HLL_Resolve(entry->type);
    std::uint32_t address;
    std::int32_t adjustment;
    // In a record of three or more members, member 0 is the adjustment and member 2 the function's
    // address; the index between them is not needed.
    if (et->typeKind == HK_STRUCT && static_cast<int>(et->count & 0xFFFF) >= 3) {
        adjustment = HLL_ValueObjectToInt32(HLL_MemberByIndex(entry, 0));
        address = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(HLL_MemberByIndex(entry, 2)));
    } else if (et->typeKind == HK_METHODPTR) {
        const MethodPointer w = ReadMethodPointer(entry);
        adjustment = w.adjustment;
        address = w.address;
    } else {
        HLL_RaiseError("#hll_notptm");
    }
    // Copied before the offset changes, so that other holders of the same value do not see it
    // move.
    object = HLL_CopyValue(object);
    object->offset += adjustment;
    object->stale = 1;
    HllValue* f = HLL_NewIntValue(HLL_NewPointerType(m.type ? m.type : HLL_Builtin(0)), 0);
    HLL_StoreInt64(f, address);
    return f;
}

}  // namespace

// Tries the class's method records, then a function named Class::name, then each base in turn from
// the last to the first. A null self asks for the function without an object; otherwise *self
// receives the address to pass as this, or null for a static method. Null is returned when neither
// the class nor a base has the name.
HllValue* HLL_FindMethod(HllValue* object, const char* name, HllValue* const* args, int n, HllValue** self) {
    HllValue* o = ClassObject(object);
    HllType* t = HLL_Resolve(o->type);
    if (!IsClassType(t)) return nullptr;
    SymbolItem* function = nullptr;
    if (const HllClassHeader* h = SYM_ClassHeader(t)) {
        if (const HllMethod* m = ChooseMethod(h, name, args, n)) {
            if (m->flags & kVirtual) {
                // Only the type is wanted: the table is not read.
                if (!self) return HLL_NewTypeOnlyValue(HLL_NewPointerType(m->type ? m->type : HLL_Builtin(0)), HLL_STORE_NONE);
                // Moves o to the object the chosen function expects, so the address for self has
                // to be taken afterwards.
                HllValue* f = VirtualMethod(o, *m, t);
                if (self) *self = HLL_AddressOf(o);
                return f;
            }
            // A method without a linkage name leaves function null, and the lookup by qualified
            // name below gets its turn.
            if (m->linkageName) function = MethodBySymbol(*m);
            if (function && self) *self = (m->flags & kStatic) ? nullptr : HLL_AddressOf(o);
        }
    }
    // Reached without a usable method record. No flags tell here whether the method is static, so
    // its first parameter decides.
    if (!function && (function = QualifiedFunction(t, name)) && self) *self = TakesThis(function) ? HLL_AddressOf(o) : nullptr;
    if (function) return HLL_SymbolValue(function);
    const HllMember* m = Members(t);
    for (int i = Bases(t); i-- > 0;) {
        HllType* base = HLL_Resolve(m[i].type);
        if (!IsClassType(base)) continue;
        // The object is narrowed to the base part before the recursion, so self becomes the
        // address of that part and not of the derived object.
        HllValue* part = (m[i].attributes & kVirtual) ? LocatedVirtualBase(t, i, o, 0) : HLL_CastToBase(o, base);
        if (HllValue* f = HLL_FindMethod(part, name, args, n, self)) return f;
    }
    return nullptr;
}

// Compares the demangled parameter list, as text, with the type names of the arguments. For
// "f(int, char)" and arguments of types int and char it passes "int", then the comma and blank,
// then "char", and must end at the closing parenthesis. No conversions are considered, and a name
// that does not demangle never matches.
bool HLL_MatchSignature(const char* encoded, int length, HllValue* const* args, int n) {
    std::string name(encoded, static_cast<std::size_t>(length));
    // COFF's underscore in front of the compiler's name.
    if (name.rfind("__Z", 0) == 0) name.erase(0, 1);
    const char* text = HLL_Demangle(name.c_str(), 1);
    const char* p = text ? std::strchr(text, '(') : nullptr;
    if (!p) return false;
    ++p;
    // Without arguments both "(void)" and "()" fit.
    if (n == 0) return std::strncmp(p, "void)", 5) == 0 || *p == ')';
    for (int k = 0; k < n; ++k) {
        const HllType* t = args[k]->type;
        // A reference argument is compared by the name of the type it refers to; the parameter's
        // own & is skipped below, so passing by value or by reference makes no difference.
        if (t->typeKind == HK_REFERENCE && t->kindData) t = static_cast<const HllType*>(t->kindData);
        const char* tn = HLL_TypeBaseName(t);
        if (!tn) return false;
        const std::size_t len = std::strlen(tn);
        if (std::strncmp(p, tn, len) != 0) return false;
        p += len;
        if (std::strncmp(p, " &", 2) == 0) p += 2;
        else if (*p == '&') ++p;
        if (k + 1 < n) {
            if (*p++ != ',') return false;
            while (*p == ' ') ++p;
        }
    }
    // A further parameter, or a rest such as the * of a pointer, leaves another character here and
    // the match fails.
    return *p == ')';
}

HllValue* HLL_ResolveMethodPointer(HllValue* methodPointer, HllValue* objectPointer, HllValue** self, bool typeOnly) {
    HllValue* w = HLL_Convert(methodPointer, false);
    HllType* wt = HLL_Resolve(w->type);
    // Both the dedicated method-pointer kind and the two-member __pfn record are accepted.
    if (wt->typeKind != HK_METHODPTR && !IsPfnRecord(wt)) HLL_RaiseErrorWithText("#hll_notptm", wt->name ? wt->name : "");
    HllType* f = nullptr;
    if (wt->typeKind == HK_METHODPTR) f = static_cast<HllType*>(wt->kindData);
    else if (HllType* pfn = HLL_Resolve(Members(wt)[0].type); pfn && (pfn->typeKind == HK_POINTER || pfn->typeKind == HK_METHODPTR))
        f = static_cast<HllType*>(pfn->kindData);
    if (!f) f = HLL_Builtin(0);
    // Returns before the object is looked at; self is not written in this case.
    if (typeOnly) return HLL_NewTypeOnlyValue(HLL_NewPointerType(f), HLL_STORE_NONE);
    HllValue* p = HLL_Convert(objectPointer, true);
    const MethodPointer mp = ReadMethodPointer(w);
    // g++ moves this by the stored adjustment before the call; the other forms keep it.
    const std::int32_t move = IsPfnRecord(wt) ? mp.adjustment : 0;
    // Without a table index the stored address is the function itself. The object pointer becomes
    // this, moved by the adjustment if there is one: 0x3000 with 8 gives 0x3008, in a copy that
    // leaves p unchanged.
    if (mp.index < 0) {
        *self = p;
        if (move) {
            *self = HLL_CopyValue(p);
            HLL_StoreInt64(*self, HLL_ValueObjectToInt64(p) + move);
        }
        HllValue* fn = HLL_NewIntValue(HLL_NewPointerType(f), 0);
        HLL_StoreInt64(fn, mp.address);
        return fn;
    }
    HllType* pt = HLL_Resolve(p->type);
    if (pt->typeKind != HK_POINTER) HLL_RaiseError("#hll_noptr");
    HllValue* object = HLL_Dereference(p);
    // Added before the table is looked for, because the adjustment leads to the part of the object
    // whose table the index refers to.
    if (move) object->offset += move;
    const HllType* cls = HLL_Resolve(object->type);
    const HllType* v = VptrClass(cls);
    const HllClassHeader* h = v ? SYM_ClassHeader(v) : nullptr;
    // A __pfn record is taken at its word. For the other forms the class holding the table pointer
    // must record a virtual method with this index, or the call is refused.
    bool known = IsPfnRecord(wt);
    for (int i = h ? h->methodCount : 0; !known && i-- > 0;)
        known = (h->methods[i].flags & kVirtual) && h->methods[i].vtableIndex == mp.index;
    if (!known) HLL_RaiseError("#hll_virtnfd");
    // May move object to the part with the table pointer, which is why self is taken after it.
    HllValue* entry = VirtualTableEntry(object, cls, mp.index);
    *self = HLL_AddressOf(object);
    // A table of 8-byte entries holds the function pointer in the second half.
    const int at = entry->size == 8 ? 4 : 0;
    const std::uint8_t* b = HLL_ValueBytes(entry, at, 4 < entry->size ? 4 : entry->size);
    if (!b) HLL_RaiseError("#hll_faterr");
    HllType* word = HLL_Resolve(HLL_Builtin(16));
    HllValue* fn = HLL_NewIntValue(HLL_NewPointerType(f), 0);
    // The cast to unsigned keeps an address such as 0x80001000 from being sign-extended when it is
    // stored as 64 bits.
    HLL_StoreInt64(fn, static_cast<std::uint32_t>(HLL_ValueToInteger32(word, b, entry->little)));
    return fn;
}

namespace {

// A mangled name's demangled form without the parameter list (COFF's underscore in front
// dropped), or empty when it is not mangled.
std::string PlainName(const SymbolItem* item) {
    const char* name = item->name;
    if (std::strncmp(name, "__Z", 3) == 0) ++name;
    const char* text = HLL_Demangle(name, -1);
    // The empty text tells HLL_ChooseOverload that the name cannot have overloads to compare.
    return text ? std::string(text) : std::string();
}

}  // namespace

// Looks for a better match only when the given function's own signature does not fit. The answer
// is the given function again if nothing better is found, so it is null only for a null input.
SymbolItem* HLL_ChooseOverload(SymbolItem* function, HllValue* const* args, int n) {
    if (!function || function->kind != SYM_KIND_FUNCTION || HLL_MatchSignature(function->name, function->nameLength, args, n))
        return function;
    const std::string plain = PlainName(function);
    SymbolProgram* program = SYM_ProgramOf(function);
    if (plain.empty() || !program) return function;
    // Both tests are needed: the signature alone would accept a different function with the same
    // parameters, and the plain name alone any overload. Only the statics list of the function's
    // own program is searched, and the first match wins.
    for (auto* i = static_cast<SymbolItem*>(program->lists[SYM_LIST_STATICS].head); i; i = i->next)
        if (i != function && i->kind == SYM_KIND_FUNCTION && HLL_MatchSignature(i->name, i->nameLength, args, n) && PlainName(i) == plain)
            return i;
    return function;
}
