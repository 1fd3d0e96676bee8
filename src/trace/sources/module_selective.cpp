// The older module's selective trace: the hardware records a group of up to eight bus cycles with
// the count of the group in each record's last bytes, and the host walks the groups from the
// newest record back to find the records the trigger logic selected.
#include <algorithm>

#include "link/trace_module_wire.h"
#include "trace/sources/module_bus.h"

namespace {
constexpr int kGroup = 8;
constexpr std::uint8_t kSelected = 0x08, kGroupStart = 0x01;
constexpr int kCountByte = TMOLD_ADDRESS + 4, kTailByte = TMOLD_DATA + 4;
}  // namespace

std::vector<std::uint32_t> ANA_SelectiveIndex(std::uint32_t count, bool posttrace,
                                              const std::uint8_t* (*record)(std::uint32_t)) {
    std::vector<std::uint32_t> index;
    if (count == 0) return index;
    std::int64_t b = record(count - 1)[kCountByte] & 7;
    std::int64_t d = std::int64_t{count} - b - 1;
    int n = static_cast<int>(b) + 1;
    std::uint8_t flags = 0;
    while (d >= 0) {
        const std::int64_t at = b + d;
        // A group's count read from a damaged record may point past the newest one.
        const bool inside = at < std::int64_t{count};
        if (inside && ((flags & kSelected) || posttrace)) index.push_back(static_cast<std::uint32_t>(at));
        static const std::uint8_t kNone[TM_OLDER_RECORD] = {};
        const std::uint8_t* rec = inside ? record(static_cast<std::uint32_t>(at)) : kNone;
        flags = rec[TMOLD_FLAGS];
        const int x = rec[kCountByte] & 0xF, y = rec[kTailByte] & 0xF;
        if (flags & kGroupStart) {
            d -= kGroup;
            n = kGroup;
            b = y & 7;
        } else if ((x == 8 && y == 7) || (x == 0 && y == 0xF)) {
            d -= kGroup;
            n = kGroup;
            b = 7;
        } else {
            b = (b + 7) % kGroup;
            if (--n == 0) {
                d -= kGroup;
                n = kGroup;
                b = 7;
            }
        }
    }
    // Oldest first, as the live numbering counts.
    std::reverse(index.begin(), index.end());
    return index;
}
