#include "debug/modalloc.h"

#include <cstring>

#include "debug/mapper.h"
#include "link/modules.h"

namespace {

constexpr std::uint32_t kPageIndex = 64;   // size indexes of page modules: 64 + bank bits
constexpr std::uint32_t kPageSize = 0x4000;
constexpr std::uint32_t kComSmall = 0x400, kComLarge = 0x1000;

// Mapping words by size index (module size 4 KB << index), 0 ending each table.
const std::uint32_t kTableA[] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xae, 0};
const std::uint32_t kTableB[] = {0xc0, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xcf, 0};
const std::uint32_t kTableC[] = {0xc0, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0x100000cf, 0x300000cf, 0};
const std::uint32_t kTableD[] = {0xc0, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0x100000cf, 0};
const std::uint32_t kTableE[] = {0xc0, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0x100000cf, 0x300000cf,
                                 0x700000cf, 0xf00000cf, 0};
// Page-mode words by bank bits 1..6.
const std::uint32_t kPageSmall[] = {0x33, 0x34, 0x35, 0x3e, 0, 0};
const std::uint32_t kPageLarge[] = {0x53, 0x54, 0x55, 0x56, 0x57, 0x5f};

const std::uint32_t* TableOf(std::uint32_t e) {
    if (e & MOD_8MB) return kTableE;
    if (e & MOD_KIND4) return (e & MOD_KIND2) ? kTableC : kTableD;
    if (e & MOD_1MB) return kTableB;
    return kTableA;
}

std::uint32_t Word(const std::uint32_t* table, std::uint32_t k) {
    for (std::uint32_t i = 0; i <= k; ++i)
        if (!table[i]) return 0;
    return table[k];
}

bool IsRom(const MapTableRegion& r) { return (r.flags & MAPF_ROM) && !(r.flags & MAPF_GAP); }

struct Allocation {
    std::vector<MapTableRegion>& regions;
    const std::vector<std::uint32_t>& entries;
    std::uint32_t o = 1;
    bool banks[64] = {};
    bool anyBank = false;

    std::uint32_t Entry(std::uint32_t n) const { return n >= 1 && n <= entries.size() ? entries[n - 1] : 0; }
    bool Within(std::uint32_t n) const { return n >= 1 && n <= entries.size(); }
    void ToLow() {
        if (!(o & 1)) ++o;
    }

    // The page module at o takes the bank bits its highest bank needs: false when it cannot.
    bool FinishPage() {
        if (!anyBank) return true;
        int b = 63;
        while (b > 0 && !banks[b]) --b;
        std::memset(banks, 0, sizeof banks);
        anyBank = false;
        if (b < 1) return true;
        const std::uint32_t p = b < 2 ? 1 : b < 4 ? 2 : b < 8 ? 3 : b < 16 ? 4 : b < 32 ? 5 : 6;
        const std::uint32_t word = ((Entry(o) & MOD_1MB) ? kPageLarge : kPageSmall)[p - 1];
        if (!word) return false;
        for (MapTableRegion& r : regions)
            if (IsRom(r) && r.firstModule == o && r.moduleCount) r.moduleType = word, r.sizeIndex = kPageIndex + p;
        return true;
    }

    bool Region(std::size_t at) {
        MapTableRegion& r = regions[at];
        r.moduleCount = r.sizeIndex = r.moduleType = r.firstModule = 0;
        if (!IsRom(r)) return true;
        for (std::size_t i = 0; i < at; ++i) {
            const MapTableRegion& p = regions[i];
            if (IsRom(p) && p.moduleCount && p.group == r.group) {
                r.moduleCount = p.moduleCount, r.sizeIndex = p.sizeIndex, r.moduleType = p.moduleType;
                r.firstModule = p.firstModule;
                return true;
            }
        }
        std::uint64_t total = 0;
        for (const MapTableRegion& g : regions)
            if ((g.flags & MAPF_ROM) && g.group == r.group) total += std::uint64_t{g.end} - g.start + 1;
        const std::uint32_t w = r.flags & MAPF_BUS;
        if (w == 0) return false;
        const std::uint64_t g = total / w;
        std::uint32_t i = 11;
        while (i < 24 && (std::uint64_t{1} << i) < g) ++i;
        if (i < 12 || (std::uint64_t{1} << i) < g) return false;
        const std::uint32_t k = i - 12;
        const std::uint32_t* table = TableOf(Entry(o));
        std::uint32_t h = Word(table, k);
        if (!h) return false;
        if (r.flags & MAPF_PAGE) {
            if (g != kPageSize || w != 1 || (r.flags & MAPF_WORD)) return false;
            if (r.bank < 64 && banks[r.bank]) {
                if (!FinishPage()) return false;
                o += 2;
            }
            ToLow();
            if (!Within(o)) return false;
            banks[r.bank & 63] = anyBank = true;
            r.moduleCount = 1, r.sizeIndex = k, r.moduleType = h, r.firstModule = o;
            return true;
        }
        if (!FinishPage()) return false;
        if (w > 1 && !Word(table, k + 1)) {
            const std::uint32_t e = Entry(o);
            if (h == 0xcf && (e & MOD_KIND2) && !(e & MOD_KIND4)) h = 0x20cf;
            else return false;
        }
        if (w >= 2) ToLow();
        const bool word = r.flags & MAPF_WORD;
        auto all = [&](std::uint32_t from, std::uint32_t n, std::uint32_t bit, std::uint32_t step) {
            for (std::uint32_t j = 0; j < n; j += step)
                if (!(Entry(from + j) & bit)) return false;
            return true;
        };
        r.firstModule = o;
        switch (w) {
            case 1:
                if (!Within(o)) return false;
                if (!(Entry(o) & MOD_LANE8)) {
                    if (!(Entry(o + 1) & MOD_LANE8)) return false;
                    r.firstModule = ++o;
                }
                r.moduleType = h & ~0x80u;
                r.moduleCount = 1;
                o += (h & 0x8) ? 2 : 1;
                break;
            case 2:
                if (!Within(o + 1)) return false;
                if (word ? !all(o, 1, MOD_LANE16, 1) : !all(o, 2, MOD_LANE8, 1)) return false;
                r.moduleType = word ? h | 0x8 : h;
                r.moduleCount = 2;
                o += 2;
                break;
            case 3:
                if (!Within(o + 2) || !all(o, 3, MOD_LANE8, 1)) return false;
                r.moduleType = h;
                r.moduleCount = 3;
                o += 3;
                break;
            default:
                if (!Within(o + 3)) return false;
                if (word ? !all(o, 3, MOD_LANE16, 2) : !all(o, 4, MOD_LANE8, 1)) return false;
                r.moduleType = word ? h | 0x8 : h;
                r.moduleCount = 4;
                o += 4;
                break;
        }
        r.sizeIndex = k;
        return true;
    }
};

}  // namespace

void EMU_AllocateModules(std::vector<MapTableRegion>& regions) { EMU_AllocateModules(regions, EMU_Modules()); }

void EMU_AllocateModules(std::vector<MapTableRegion>& regions, ModuleState& m) {
    Allocation a{regions, m.entries};
    std::uint32_t image[MOD_MAX_ENTRIES] = {};
    m.comModule = -1;
    bool failed = false;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (!failed && a.Region(i)) continue;
        failed = true;
        regions[i].moduleCount = regions[i].sizeIndex = regions[i].moduleType = regions[i].firstModule = 0;
    }
    if (!failed && !a.FinishPage()) failed = true;
    if (failed) {
        std::memset(m.image, 0, sizeof m.image);
        m.configured = 0;
        return;
    }
    for (const MapTableRegion& r : regions) {
        if (!IsRom(r) || !r.moduleCount) continue;
        for (std::uint32_t j = 0; j < r.moduleCount && r.firstModule + j <= MOD_MAX_ENTRIES; ++j)
            image[r.firstModule + j - 1] = r.moduleType;
    }
    // The communication area lies in the first region whose module memory holds its start.
    for (const MapTableRegion& r : regions) {
        if (!IsRom(r) || !r.moduleCount) continue;
        const std::uint64_t at = std::uint64_t{m.comStart} * r.moduleCount;
        if (at < r.moduleBase || at > std::uint64_t{r.moduleBase} + (r.end - r.start)) continue;
        m.comModule = static_cast<std::int32_t>(m.entries[r.firstModule - 1] & MOD_SELECT);
        m.comTargetStart = r.start + static_cast<std::uint32_t>(at) - r.moduleBase;
        m.comTargetClass = 0;
        m.comTargetEnd = m.comTargetStart + (m.com1K ? kComSmall : kComLarge) * r.moduleCount - 1;
        break;
    }
    if (std::memcmp(image, m.image, sizeof image) != 0) m.configured = 0;
    std::memcpy(m.image, image, sizeof image);
}
