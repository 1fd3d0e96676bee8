/*
 * Matches timed memory accesses against the data breakpoint ranges and remembers the latest hit.
 * Ranges, units and hit live in one global state, and the setter replaces both lists together. A
 * match needs the access kind, an address overlap and the value test, in that order; only then is
 * a covering unit looked up for the hit.
 */
#include "sim/access_break.h"

#include <utility>

namespace {

struct AccessBreakState {
    std::vector<SimAccessBreak> ranges;
    std::vector<SimBreakUnit> units;
    SimAccessBreakHit hit;
};
AccessBreakState g_ab;

bool Passes(const SimAccessBreak& r, std::uint32_t value) {
    if (!r.dataCondition) return true;
    for (const SimDataTest& t : r.tests) {
        // Bits set in the mask are ignored: first 0x1200 with mask 0xFF accepts 0x1234.
        const bool pass = t.kind == 0 ? ((value ^ t.first) & ~t.second) == 0
                                      : (value >= t.first && value <= t.second);
        if (pass) return true;
    }
    return false;
}

}  // namespace

void SIM_SetAccessBreakRanges(std::vector<SimAccessBreak> ranges, std::vector<SimBreakUnit> units) {
    g_ab.ranges = std::move(ranges);
    g_ab.units = std::move(units);
    g_ab.hit.unit = 0;
}

const std::vector<SimAccessBreak>& SIM_AccessBreakRanges() { return g_ab.ranges; }

int SIM_MatchAccessBreak(std::uint32_t address, std::uint32_t value, std::uint32_t length, int isWrite) {
    const std::uint32_t wanted = isWrite ? SIM_BREAK_WRITE : SIM_BREAK_READ;
    for (const SimAccessBreak& r : g_ab.ranges) {
        if (!(r.kinds & wanted) || r.end < address || r.start >= address + length) continue;
        if (!Passes(r, value)) continue;
        const std::uint32_t at = r.start > address ? r.start : address;
        // Unit 0 stays unless a unit covers this address; the first one listed wins.
        g_ab.hit = SimAccessBreakHit{at, 0};
        for (const SimBreakUnit& u : g_ab.units) {
            if ((u.kinds & wanted) && u.start <= at && u.end >= at) {
                g_ab.hit.unit = u.unit;
                break;
            }
        }
        return 1;
    }
    return 0;
}

SimAccessBreakHit& SIM_LastAccessBreakHit() { return g_ab.hit; }

void SIM_ResetAccessBreaksForTests() { g_ab = AccessBreakState{}; }
