// The mapper's translation of target addresses into the addresses of the emulation-memory modules
// that serve the map's emulation-ROM regions, and the detection of those modules at attach.
#include "debug/mapper.h"

#include <algorithm>

#include "link/modules.h"

namespace {

constexpr std::uint64_t kMaxPiece = 0x40000000u;
constexpr std::uint32_t kPageBank = 0x4000;     // the bytes of one PAGE bank in a module
constexpr std::uint32_t kModuleWindow = 0x10000;   // a module message stays inside one 64 KB window
constexpr std::uint32_t kModuleIndex = 0xFF;

std::uint32_t Piece(std::uint64_t n) { return static_cast<std::uint32_t>(std::min(n, kMaxPiece)); }

// The bytes of a module half by its entry's size bits.
std::uint32_t HalfSize(std::uint32_t entry) {
    if (entry & MOD_8MB) return 0x800000;
    if (entry & MOD_KIND2) return 0x100000;
    if (entry & MOD_1MB) return 0x80000;
    return 0x20000;
}

}  // namespace

std::uint32_t EMU_TranslateAddress(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* remaining) {
    const std::uint32_t o = *offset;
    *remaining = Piece((1ull << 32) - o);
    // An address already in a module half: bounded by the half's size.
    if ((*access & MOD_CLASS) && (*access & kModuleIndex)) {
        const std::uint32_t n = *access & kModuleIndex;
        const std::vector<std::uint32_t>& entries = EMU_Modules().entries;
        if (n > entries.size()) {
            *access = 0;
            return 0;
        }
        const std::uint32_t size = HalfSize(entries[n - 1]);
        if (o >= size) *access = 0;
        else *remaining = size - o;
        return 0;
    }
    const MapTableRegion* r = EMU_MapFindRegion(o);
    if (!r) return 0;
    std::uint32_t result = (r->flags & MAPF_BONCHIP) ? 2 : 0;
    const std::uint64_t toEnd = static_cast<std::uint64_t>(r->end) - o + 1;
    const bool rom = (r->flags & MAPF_ROM) && !(r->flags & MAPF_GAP);
    if (!rom || !r->firstModule || !r->moduleCount) {
        *remaining = toEnd > kMaxPiece ? static_cast<std::uint32_t>(kMaxPiece) : static_cast<std::uint32_t>(toEnd);
        return result;
    }
    std::uint32_t out = r->moduleBase + (o - r->start);
    if (r->flags & MAPF_PAGE) out += r->bank * kPageBank;
    *offset = out;
    *access = (MOD_CLASS + r->firstModule) | (r->moduleCount > 1 ? r->moduleCount << 16 : 0);
    *remaining = std::min(Piece(toEnd), kModuleWindow - (out & (kModuleWindow - 1)));
    return result | 1;
}

int EMU_DetectEmulationMemory() {
    EMU_ScanModules();
    return EMU_Modules().entries.empty() ? 0 : 1;
}
