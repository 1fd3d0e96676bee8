// C++ class objects: data members searched through the base classes, base-class qualifiers and this.
#include "hll/hll_class.h"

#include <cstring>
#include <string>

#include "hll/hll_frame.h"
#include "sym/sym_frame.h"

namespace {

// Where the search of a class stands: its own class, a public base, or a private base (whose
// bases are not searched).
enum BaseMode { kOwn = 0, kBase = 1, kPrivateBase = 2 };
constexpr std::uint8_t kPrivate = 0x02, kVirtual = 0x04, kStatic = 0x08;

const HllMember* Members(const HllType* t) { return static_cast<const HllMember*>(t->kindData); }
int Count(const HllType* t) { return static_cast<int>(t->count & 0xFFFF); }
int Bases(const HllType* t) {
    const HllClassHeader* h = SYM_ClassHeader(t);
    return h ? h->baseCount : 0;
}
bool Named(const HllMember& m, const char* name) {
    return m.name && HLL_NamesEqual(m.name, m.nameLength, name, static_cast<int>(std::strlen(name)));
}

HllValue* FindDataMember(HllValue* object, const char* name, int offset, const HllType* t, int mode) {
    const HllMember* m = Members(t);
    const int bases = Bases(t);
    for (int i = Count(t); i-- > bases;) {
        if (!Named(m[i], name) || (mode != kOwn && (m[i].attributes & kPrivate))) continue;
        if (m[i].attributes & kStatic) {
            if (!m[i].staticItem || m[i].bitSize) HLL_RaiseErrorWithText("#hll_smemnfd", name);
            return HLL_SymbolValue(m[i].staticItem);
        }
        return HLL_MemberValue(object, offset, i, t);
    }
    if (mode == kPrivateBase) return nullptr;
    for (int i = bases; i-- > 0;) {
        // A virtual base sits where the object's base pointer says, which this search cannot follow.
        if (m[i].attributes & kVirtual) HLL_RaiseError("#hll_faterr");
        HllType* base = HLL_Resolve(m[i].type);
        if (!base || (base->typeKind != HK_STRUCT && base->typeKind != HK_UNION)) continue;
        const int at = offset + static_cast<int>(m[i].bitOffset / 8);
        if (HllValue* v = FindDataMember(object, name, at, base, (m[i].attributes & kPrivate) ? kPrivateBase : kBase)) return v;
    }
    return nullptr;
}

// The FUNCTION item of the class's method of that name, or null.
SymbolItem* MethodFunction(const HllType* t, const char* name) {
    if (const HllClassHeader* h = SYM_ClassHeader(t)) {
        for (int i = h->methodCount; i-- > 0;) {
            const HllMethod& m = h->methods[i];
            if (!m.name || !HLL_NamesEqual(m.name, m.nameLength, name, static_cast<int>(std::strlen(name))) || !m.linkageName) continue;
            const std::string linkage(m.linkageName, m.linkageLength);
            if (SymbolItem* item = SYM_ResolvePath(linkage.c_str()); item && item->kind == SYM_KIND_FUNCTION) return item;
        }
    }
    const char* cls = HLL_TypeBaseName(t);
    if (!cls) return nullptr;
    // COFF keeps the tag under its symbol name, the compiler's prefix character in front.
    const char prefix = SYM_Settings().prefix;
    if (prefix && cls[0] == prefix && cls[1]) ++cls;
    const std::string path = std::string(cls) + "::" + name;
    SymbolItem* item = SYM_ResolvePath(path.c_str());
    return item && item->kind == SYM_KIND_FUNCTION ? item : nullptr;
}

// A method takes this as its first parameter; one without it is static.
bool TakesThis(const SymbolItem* function) {
    const FunctionRecord* f = SYM_FindFunction(function->start);
    const SymbolItem* first = f && f->scope ? f->scope->next : nullptr;
    return first && (first->itemClass & SYM_CLASS_PARAMETER) && first->nameLength == 4 && std::memcmp(first->name, "this", 4) == 0;
}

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
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) HLL_RaiseErrorWithText(key, name);
    if (HllValue* v = FindDataMember(o, name, 0, t, kOwn)) return v;
    HLL_RaiseErrorWithText(SYM_ClassHeader(t) ? "#hll_nomember" : "#hll_nofield", name);
}

HllValue* HLL_CastToBase(HllValue* object, const HllType* base) {
    HllValue* o = ClassObject(object);
    HllType* t = HLL_Resolve(o->type);
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) HLL_RaiseError("#hll_faterr");
    const HllMember* m = Members(t);
    const char* name = HLL_TypeBaseName(base);
    for (int i = Bases(t); i-- > 0;) {
        HllType* bt = HLL_Resolve(m[i].type);
        const char* bn = bt ? HLL_TypeBaseName(bt) : nullptr;
        if (bt != base && !(bn && name && HLL_NamesEqual(bn, static_cast<int>(std::strlen(bn)), name, static_cast<int>(std::strlen(name)))))
            continue;
        if (m[i].attributes & kVirtual) HLL_RaiseError("#hll_faterr");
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
    if (SymbolItem* item = SYM_FindThis()) return HLL_SymbolValue(item);
    if (HllType* c = SYM_CurrentMethodClass()) return HLL_NewTypeOnlyValue(c, HLL_STORE_NONE);
    HLL_RaiseError("#hll_faterr");
}

HllValue* HLL_QualifiedName(HllType* type, const char* name) {
    HllType* t = HLL_Resolve(type);
    const char* cls = HLL_TypeBaseName(t);
    if (cls) {
        const std::string path = std::string(cls) + "::" + name;
        if (SymbolItem* item = SYM_ResolvePath(path.c_str()); item && item->kind != SYM_KIND_LABEL) return HLL_SymbolValue(item);
    }
    if (t->typeKind == HK_STRUCT || t->typeKind == HK_UNION) {
        const HllMember* m = Members(t);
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
    if (typeOnly) return HLL_NewTypeOnlyValue(target, HLL_STORE_MEMORY);
    auto at = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(p));
    const std::uint32_t cls = SYM_TargetAccess().currentRegisters()->dataClass;
    HllType* dynamic = SYM_MostDerivedType(HLL_Resolve(target), &at, cls);
    return HLL_NewMemoryValue(dynamic ? dynamic : target, at, cls);
}

HllValue* HLL_ApplyMemberPointer(HllValue* objectPointer, HllValue* memberPointer, bool typeOnly) {
    HllType* wt = HLL_Resolve(memberPointer->type);
    HllValue* p = HLL_Convert(objectPointer, true);
    if (wt->typeKind != HK_MEMBERPTR || HLL_Resolve(p->type)->typeKind != HK_POINTER)
        HLL_RaiseErrorWithText("#hll_noptrtomem", wt->name ? wt->name : "");
    HllType* member = wt->kindData ? static_cast<HllType*>(wt->kindData) : HLL_Builtin(0);
    if (typeOnly) return HLL_NewTypeOnlyValue(member, HLL_STORE_MEMORY);
    // The pointer holds the member's byte offset in the object.
    const int size = static_cast<int>(wt->size) < 8 ? static_cast<int>(wt->size) : 8;
    const std::uint8_t* b = HLL_ValueBytes(memberPointer, 0, size);
    if (!b) HLL_RaiseError("#hll_faterr");
    HllType word = *HLL_Resolve(HLL_Builtin(5));
    word.size = static_cast<std::uint32_t>(size);
    const auto offset = static_cast<std::uint32_t>(HLL_ValueToInteger64(&word, b, memberPointer->little));
    const auto at = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(p));
    return HLL_NewMemoryValue(member, at + offset, SYM_TargetAccess().currentRegisters()->dataClass);
}

HllValue* HLL_MemberPointerConstant(HllType* type, const char* name) {
    HllType* t = HLL_Resolve(type);
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) HLL_RaiseErrorWithText("#hll_notclass", t->name ? t->name : "");
    const HllMember* m = Members(t);
    for (int i = Count(t); i-- > Bases(t);) {
        if (!Named(m[i], name)) continue;
        if (m[i].attributes & kStatic) {
            if (!m[i].staticItem || m[i].bitSize) HLL_RaiseErrorWithText("#hll_smemnfd", name);
            return HLL_SymbolAddress(m[i].staticItem);
        }
        if (m[i].bitSize) HLL_RaiseError("#hll_nolvalue");
        auto* pointer = static_cast<HllType*>(HLL_ScratchAlloc(sizeof(HllType)));
        *pointer = HllType{};
        pointer->typeKind = HK_MEMBERPTR;
        pointer->typeFlags = 0x01;
        pointer->size = HLL_Resolve(HLL_Builtin(15))->size;
        pointer->kindData = m[i].type;
        HllValue* v = HLL_NewValue(pointer);
        HLL_StoreInt64(v, static_cast<std::int64_t>(m[i].bitOffset / 8));
        v->storage = HLL_STORE_NONE;
        v->cacheStart = 0;
        v->cacheLength = v->size;
        return v;
    }
    HLL_RaiseErrorWithText("#hll_nofield", name);
}

HllValue* HLL_FindMethod(HllValue* object, const char* name, HllValue** self) {
    HllValue* o = ClassObject(object);
    HllType* t = HLL_Resolve(o->type);
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) return nullptr;
    if (SymbolItem* function = MethodFunction(t, name)) {
        if (self) *self = TakesThis(function) ? HLL_AddressOf(o) : nullptr;
        return HLL_SymbolValue(function);
    }
    const HllMember* m = Members(t);
    for (int i = Bases(t); i-- > 0;) {
        HllType* base = HLL_Resolve(m[i].type);
        if (!base || (m[i].attributes & kVirtual) || (base->typeKind != HK_STRUCT && base->typeKind != HK_UNION)) continue;
        if (HllValue* f = HLL_FindMethod(HLL_CastToBase(o, base), name, self)) return f;
    }
    return nullptr;
}
