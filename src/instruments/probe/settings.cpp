// The analyzer's settings: what every setup command recomputes from them (rate flags, tick,
// multiplexer slots, the line map, the trigger masks) before the configuration goes out, and the
// analyzer reset that restores the defaults and brings the probe up.
#include <algorithm>

#include "core/module.h"
#include "instruments/probe/probe.h"

namespace {

constexpr std::uint32_t kHalfRateLimit = 50000000;
constexpr std::uint64_t kTickUnits = 12800;

std::int32_t MapEntry(int bit, int byte) { return (1 << (bit & 7)) | byte << 8 | bit << 16; }

bool Recorded(std::int32_t line) { return line >= 0 && line < ZB_LINES && ZB().d.lineMap[static_cast<std::size_t>(line)] >= 0; }

// Another module takes the module bus the clock line used: the clock line goes. The probe's own
// claim again, at every recomputation, keeps it.
bool g_reclaiming = false;
int ReleaseClockBus(std::uint32_t) {
    if (g_reclaiming) return 1;
    ZB().s.clockLine = -1;
    ZB_UpdateDeviceSettings();
    return 1;
}

// Mux rate records every SOC line of the layout's slots: a record's upper lanes hold one slot's
// 32 lines, and the records of a run give the slots in turn (data word 1 + slot). The hardware
// sees a SOC line at the position of its number within the slot.
void MuxLineMap() {
    ZbDerived& d = ZB().d;
    d.slots.clear();
    d.positions.fill(-1);
    std::fill(d.lineMap.begin() + ZB_SELECT_SLOTS, d.lineMap.end(), -1);
    for (int k = 0; k < d.slotCount; ++k) d.slots.push_back(k);
    for (std::int32_t line = ZB_SELECT_SLOTS; line < ZB_SELECT_SLOTS * (1 + d.slotCount) && line < ZB_LINES; ++line) {
        const int n = line - ZB_SELECT_SLOTS;
        d.lineMap[static_cast<std::size_t>(line)] = (1 << (n & 7)) | (4 + n / 8) << 8 | (ZB_SELECT_SLOTS + (n & 31)) << 16;
    }
}

void BuildLineMap() {
    ZbProbe& p = ZB();
    ZbDerived& d = p.d;
    d.lineMap.fill(-1);
    d.positions.fill(-1);
    d.slots.clear();
    for (int i = 0; i < (d.directLines >> d.shift); ++i) d.lineMap[static_cast<std::size_t>(i)] = MapEntry(i, i / 8);
    if (!p.id.soc) return;
    auto selected = [&](std::int32_t line) {
        return std::find(p.s.select.begin(), p.s.select.end(), line) != p.s.select.end();
    };
    std::vector<std::int32_t> order;
    for (const AmodTsyncLine& t : p.s.tsync)
        if (t.line >= 32 && selected(t.line) && std::find(order.begin(), order.end(), t.line) == order.end())
            order.push_back(t.line);
    std::vector<std::int32_t> rest;
    for (std::int32_t line : p.s.select)
        if (line >= 32 && std::find(order.begin(), order.end(), line) == order.end()) rest.push_back(line);
    std::stable_sort(rest.begin(), rest.end(), [](std::int32_t a, std::int32_t b) { return (a & 31) < (b & 31); });
    order.insert(order.end(), rest.begin(), rest.end());
    for (std::size_t pos = 0; pos < order.size() && pos < ZB_SELECT_SLOTS; ++pos) {
        const int bitPos = static_cast<int>(pos);
        d.lineMap[static_cast<std::size_t>(order[pos])] = (1 << (bitPos & 7)) | (4 + bitPos / 8) << 8 | bitPos << 16;
        d.positions[pos] = order[pos];
        const int slot = (order[pos] - 32) / 32;
        if (std::find(d.slots.begin(), d.slots.end(), slot) == d.slots.end()) d.slots.push_back(slot);
    }
    std::sort(d.slots.begin(), d.slots.end());
    if (p.s.rateMode == ZB_RATE_MUX) MuxLineMap();
}

// Pairs whose line is no longer recorded go, line and condition together; the rest close up.
void TakeConditions() {
    ZbProbe& p = ZB();
    ZbDerived& d = p.d;
    std::array<AmodTsyncLine, ZB_TSYNC_PAIRS> kept{};
    std::size_t n = 0;
    for (const AmodTsyncLine& t : p.s.tsync)
        if (t.line >= 0 && Recorded(t.line)) kept[n++] = t;
    p.s.tsync = kept;
    d.tsyncCare = d.tsyncLevel = d.tsyncEdge = 0;
    d.edgeConditions = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int bit = ZB_MapBit(d.lineMap[static_cast<std::size_t>(kept[i].line)]);
        if (bit < 0 || bit >= 64) continue;
        const std::uint64_t b = std::uint64_t{1} << bit;
        d.tsyncCare |= b;
        if (kept[i].condition & 1) d.tsyncLevel |= b;
        if (kept[i].condition & 2) {
            d.tsyncEdge |= b;
            ++d.edgeConditions;
        }
    }
}

void TakeClockLine() {
    ZbProbe& p = ZB();
    std::int32_t& line = p.s.clockLine;
    p.d.clockCode = -1;
    if (line < 0) return;
    if (line >= ZB_CLOCK_TRIGGER) {
        p.d.clockCode = 64 + (line - ZB_CLOCK_TRIGGER);
    } else if (Recorded(line)) {
        const int bit = ZB_MapBit(p.d.lineMap[static_cast<std::size_t>(line)]);
        p.d.clockCode = line < p.d.directLines ? bit : 32 + bit;
    } else {
        line = -1;
        return;
    }
    g_reclaiming = true;
    HOST_ClaimModuleBus(ReleaseClockBus, line == ZB_CLOCK_CLOCK ? 20 : 1, "ZB clock");
    g_reclaiming = false;
}

}  // namespace

void ZB_UpdateDeviceSettings() {
    ZbProbe& p = ZB();
    ZbSettings& s = p.s;
    ZbDerived& d = p.d;
    d.directLines = p.id.soc ? 32 : ZB_DIRECT_LINES;
    if (s.rateMode == ZB_RATE_FIX && (s.rate > kHalfRateLimit || s.clockMode >= ZB_CLOCK_200)) s.clockMode = ZB_CLOCK_100;
    d.half = s.clockMode == ZB_CLOCK_50;
    d.dbl = s.clockMode >= ZB_CLOCK_200;
    d.quad = s.clockMode == ZB_CLOCK_400;
    d.shift = d.quad ? 2 : d.dbl ? 1 : 0;
    d.tick = kTickUnits / (d.half ? 50 : 100);
    d.slotCount = p.id.soc ? 1 << (s.layout & 0xF) : 0;
    d.slotBits = p.id.soc ? ((s.layout >> 4) & 0xF) * 8 : 0;
    d.recordFlags = s.rateMode == ZB_RATE_MUX ? ZB_REC_SAMPLE | ZB_REC_EXTENDED : ZB_REC_SAMPLE;
    BuildLineMap();
    // Without line states from the channel names every recorded line is present and none clocks.
    d.present = 0;
    for (int i = 0; i < ZB_LINES; ++i) {
        const int bit = ZB_MapBit(d.lineMap[static_cast<std::size_t>(i)]);
        if (bit >= 0 && bit < 64) d.present |= std::uint64_t{1} << bit;
    }
    d.syncLines = 0;
    d.keepMask = 0;
    TakeConditions();
    TakeClockLine();
    ZB_Configure(0);
    ZB_MarkChanged();
}

void ZB_ResetDeviceSettings(int mode) {
    ZbProbe& p = ZB();
    if (ZB_OtherClaim() == 1) {
        ZB_Traits().lock(1);
        return;
    }
    const std::int8_t asyncMode = p.s.asyncMode;
    p.s = ZbSettings{};
    p.s.asyncMode = asyncMode;
    p.s.select.fill(-1);
    p.id.state = ZB_NO_PROBE;
    if (mode == 1 && (ZB_OwnClaim() || ZB_OtherClaim())) mode = 0;
    if (!ZB_DetectProbe(mode)) {
        p.id.state = ZB_NO_PROBE;
        p.id.address = -1;
    }
    if (!p.id.soc)
        for (int k = 0; k < ZB_SELECT_SLOTS; ++k) p.s.select[static_cast<std::size_t>(k)] = 32 + k;
    p.s.size = p.id.depth ? static_cast<std::int32_t>(p.id.depth) - 1 : 0;
    ZB_UpdateDeviceSettings();
    ZB_Init();
    ZB_ClearHistory();
    if (!ZB_Available()) return;
    ZB_AllocateRecordCache();
    p.id.state = ZB_DISABLED;
    ZB_Program(0);
    CBF_LockCommand(ZB_Traits().table(), "P", 1);
    CBF_LockCommand(ZB_Traits().table(), "RP", 1);
}
