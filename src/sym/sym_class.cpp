// Class headers: the record in front of the member array of a structure or class with bases or
// member functions.
#include <cstring>

#include "sym/sym.h"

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
    if (!type || !(type->typeFlags & 0x08) || !type->kindData || (type->typeKind != 6 && type->typeKind != 7))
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
