// Class headers: the record in front of the member array of a structure or class with bases or
// member functions; base offsets and the dynamic type of an object by its virtual-table pointer.
#include <cstring>
#include <string>

#include "sym/sym.h"
#include "sym/sym_frame.h"

namespace {

// The header takes a multiple of the member alignment, so the members behind it stay aligned.
constexpr std::size_t kHeaderRoom = (sizeof(HllClassHeader) + alignof(HllMember) - 1) / alignof(HllMember) * alignof(HllMember);

}  // namespace

HllMember* SYM_AllocClassMembers(std::uint32_t entries, const HllClassHeader& header, void* (*alloc)(std::size_t)) {
    const std::size_t bytes = kHeaderRoom + sizeof(HllMember) * (entries ? entries : 1);
    auto* block = static_cast<unsigned char*>(alloc(bytes));
    std::memset(block, 0, bytes);
    std::memcpy(block, &header, sizeof header);
    return reinterpret_cast<HllMember*>(block + kHeaderRoom);
}

HllClassHeader* SYM_ClassHeader(const HllType* type) {
    if (!type || !(type->typeFlags & 0x08) || !type->kindData || (type->typeKind != HK_STRUCT && type->typeKind != HK_UNION))
        return nullptr;
    return reinterpret_cast<HllClassHeader*>(static_cast<unsigned char*>(type->kindData) - kHeaderRoom);
}

HllMember* SYM_CopyClassMembers(const HllType* type, void* (*alloc)(std::size_t)) {
    const auto* from = static_cast<const HllMember*>(type->kindData);
    if (const HllClassHeader* h = SYM_ClassHeader(type)) {
        const std::uint32_t n = type->count + h->spareCount;
        HllMember* m = SYM_AllocClassMembers(n, *h, alloc);
        if (n) std::memcpy(m, from, sizeof(HllMember) * n);
        return m;
    }
    auto* m = static_cast<HllMember*>(alloc(sizeof(HllMember) * (type->count ? type->count : 1)));
    if (type->count) std::memcpy(m, from, sizeof(HllMember) * type->count);
    return m;
}

std::int32_t SYM_BaseClassOffset(const HllType* type, const char* name, int length, std::int32_t offset) {
    const HllClassHeader* h = SYM_ClassHeader(type);
    if (!h) return -1;
    const auto* m = static_cast<const HllMember*>(type->kindData);
    for (int i = 0; i < h->baseCount && i < static_cast<int>(type->count & 0xFFFF); ++i) {
        if (m[i].attributes & 0x04) continue;  // a virtual base sits where the object says
        const HllType* base = m[i].type;
        const std::int32_t at = offset + static_cast<std::int32_t>(m[i].bitOffset / 8);
        const char* bn = base && base->name ? base->name : m[i].name;
        const int bl = base && base->name ? base->nameLength : m[i].nameLength;
        if (bn && bl == length && std::memcmp(bn, name, static_cast<std::size_t>(length)) == 0) return at;
        if (base) {
            const std::int32_t inner = SYM_BaseClassOffset(base, name, length, at);
            if (inner >= 0) return inner;
        }
    }
    return -1;
}

HllType* SYM_MostDerivedType(HllType* type, std::uint32_t* address, std::uint32_t accessClass) {
    const HllClassHeader* h = SYM_ClassHeader(type);
    if (!h || !type->name) return nullptr;
    const HllType* holder = h->virtualTableHolder ? h->virtualTableHolder : type;
    const HllClassHeader* hh = SYM_ClassHeader(holder);
    // A class without a pointer of its own shares the one of its primary base (the first, at
    // offset 0), as a class derived from a polymorphic one does.
    while (hh && hh->virtualTableMember < 0 && hh->baseCount > 0 && (holder->count & 0xFFFF) > 0) {
        const HllMember& primary = static_cast<const HllMember*>(holder->kindData)[0];
        if ((primary.attributes & 0x04) || primary.bitOffset != 0 || !primary.type) break;
        holder = primary.type;
        hh = SYM_ClassHeader(holder);
        if (hh && hh->virtualTableHolder) {
            holder = hh->virtualTableHolder;
            hh = SYM_ClassHeader(holder);
        }
    }
    if (!hh || hh->virtualTableMember < 0 || hh->virtualTableMember >= static_cast<int>(holder->count & 0xFFFF)) return nullptr;
    const HllMember& vptr = static_cast<const HllMember*>(holder->kindData)[hh->virtualTableMember];
    const int size = vptr.type && vptr.type->size >= 1 && vptr.type->size <= 4 ? static_cast<int>(vptr.type->size) : 4;
    std::uint8_t bytes[4];
    if (SYM_TargetAccess().readMemory(*address + vptr.bitOffset / 8, accessClass, bytes, size) != 1) return nullptr;
    std::uint32_t table = 0;
    for (int i = 0; i < size; ++i) table = table << 8 | bytes[i];
    const SymbolItem* symbol = SYM_FindSymbolBelow(table);
    if (!symbol) return nullptr;
    // The table's name: "vtable for D" (the current form) or "D::..." (the older ones).
    const std::string stored(symbol->name, symbol->nameLength);
    const char* shown = SYM_Demangler().demangle ? SYM_Demangler().demangle(stored.c_str(), 0) : nullptr;
    std::string name = shown ? shown : stored;
    if (const std::size_t f = name.find(" for "); f != std::string::npos) name = name.substr(f + 5);
    else if (const std::size_t q = name.find("::"); q != std::string::npos) name.resize(q);
    HllType* found = SYM_FindTypeByName(name.c_str(), 0);
    if (!found || !SYM_ClassHeader(found)) return nullptr;
    if (found == type) return found;
    const std::int32_t offset = SYM_BaseClassOffset(found, type->name, type->nameLength, 0);
    if (offset < 0) return nullptr;
    *address -= static_cast<std::uint32_t>(offset);
    return found;
}
