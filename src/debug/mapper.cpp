#include "debug/mapper.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/store.h"
#include "core/timing.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/map_windows.h"
#include "debug/modalloc.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/modules.h"
#include "sim/memmap.h"

namespace {

// What the hardware mapper answered while it was programmed: a wider range it needs, or an error.
struct HardwareReport {
    bool lower = false, higher = false, refused = false;
    std::uint32_t lowest = 0, highest = 0;
    int error = 0;   // the status of the refusing request
};

struct MapState {
    std::vector<MapTableRegion> regions;
    std::uint32_t addressMask = 0xFFFFFFFFu;
    std::uint32_t defaultWidth = 1;
    std::int32_t groupCounter = -1;
    std::uint32_t pendingValue = 0;   // wait count, bank, group
    std::uint32_t fragmentOffset = 0;
    int flagMemory = 0;
    std::uint32_t monitorStart = 0, monitorEnd = 0;
    HardwareReport hardware;
};
MapState g_map;

bool SameAttributes(const MapTableRegion& a, const MapTableRegion& b) {
    bool modules = a.flags & (MAPF_ROM | MAPF_FRAG | MAPF_GAP);
    return a.flags == b.flags && (!modules || b.moduleBase == a.moduleBase + (b.start - a.start)) &&
           a.group == b.group && a.bank == b.bank && a.addressDelay == b.addressDelay && a.waits == b.waits;
}

void SplitAt(std::uint32_t at) { EMU_MapSplitAt(g_map.regions, at); }

}  // namespace

void EMU_MapSplitAt(std::vector<MapTableRegion>& rs, std::uint32_t at) {
    for (std::size_t i = 0; i < rs.size(); ++i) {
        if (rs[i].start < at && rs[i].end >= at) {
            MapTableRegion upper = rs[i];
            upper.start = at;
            upper.moduleBase += at - rs[i].start;
            rs[i].end = at - 1;
            rs.insert(rs.begin() + static_cast<std::ptrdiff_t>(i) + 1, upper);
            return;
        }
    }
}

void EMU_MapMergeNeighbours(std::vector<MapTableRegion>& rs) {
    for (std::size_t j = 0; j + 1 < rs.size();) {
        if (rs[j].end + 1 == rs[j + 1].start && SameAttributes(rs[j], rs[j + 1])) {
            rs[j].end = rs[j + 1].end;
            rs.erase(rs.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        } else {
            ++j;
        }
    }
}

namespace {

// ---- The hardware mapper (the VOTH emulator's) ---------------------------------------------

// One mapper request: command 21 over [start, end] of the class; the reply holds the start, end and
// class that the hardware maps. A failed status is set and shown.
int SendMapperRequest(std::uint32_t subCode, std::uint32_t* start, std::uint32_t* end, std::uint32_t* access) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_PLAN;
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(subCode);
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(subCode >> 8);
    LINK_Put32(m, LM_ADDRESS, *start);
    LINK_Put32(m, LM_ACCESS, *end);
    LINK_Put32(m, LM_LENGTH, *access);
    int status = LINK_TransmitAsync(m, LINK_Lengths(28, 12), 28);
    if (status == 0) status = LINK_Complete(m);
    else m->bytes[LM_COMMAND] = 0;   // answered at once: the slot is free again
    if (status != 1) {
        EMU_SetError(status);
        EMU_ShowError();
    }
    *start = LINK_Get32(m, LM_DATA);
    *end = LINK_Get32(m, LM_DATA + 4);
    *access = LINK_Get32(m, LM_DATA + 8);
    return status;
}

// A run [start, end]: what the hardware answers is collected for the transaction.
void MapperRequest(std::uint32_t subCode, std::uint32_t start, std::uint32_t end, bool evaluate = true) {
    std::uint32_t s = start, e = end, access = 0x3F000000u;
    const int status = SendMapperRequest(subCode, &s, &e, &access);
    if (!evaluate) return;
    HardwareReport& h = g_map.hardware;
    if (access == 0) {
        if (!h.refused) h.refused = true, h.error = status;
        return;
    }
    if (h.refused) return;
    if (s != start && (!h.lower || s < h.lowest) && s < start) h.lower = true, h.lowest = s;
    if (e != end && (!h.higher || e > h.highest) && e > end) h.higher = true, h.highest = e;
}

// Runs of neighbouring regions that `take` accepts and `key` gives the same word.
template <typename Take, typename Key, typename Send>
void ForEachRun(Take take, Key key, Send send) {
    const auto& rs = g_map.regions;
    for (std::size_t i = 0; i < rs.size();) {
        if (!take(rs[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < rs.size() && take(rs[j + 1]) && key(rs[j + 1]) == key(rs[i])) ++j;
        send(rs[i], rs[j]);
        i = j + 1;
    }
}

// The changed regions go to the hardware mapper: RAM first, then the flag memory, then the
// attributes. Only the VOTH emulator has one.
void ProgramHardware() {
    g_map.hardware = HardwareReport{};
    if (!(LINK_SystemKind() & SK_VOTH)) return;
    HOST_ShowBusyMessage(-1, "Setting Mapper...");
    ForEachRun([](const MapTableRegion& r) { return (r.changed & MAPF_RAM) != 0; },
               [](const MapTableRegion& r) { return r.flags & MAPF_RAM; },
               [](const MapTableRegion& a, const MapTableRegion& b) { MapperRequest((a.flags & MAPF_RAM) ? 1 : 2, a.start, b.end); });
    bool flags = false;
    if (g_map.flagMemory) {
        constexpr std::uint32_t kFlagBits = MAPF_READFLAG | MAPF_WRITEFLAG | MAPF_ONCHIP;
        ForEachRun([](const MapTableRegion& r) {
                       return (r.changed & (MAPF_READFLAG | MAPF_WRITEFLAG)) && !(r.flags & MAPF_ONCHIP);
                   },
                   [](const MapTableRegion& r) { return r.flags & kFlagBits; },
                   [&](const MapTableRegion& a, const MapTableRegion& b) {
                       flags = true;
                       MapperRequest((a.flags & MAPF_WRITEFLAG) ? 18 : (a.flags & MAPF_READFLAG) ? 17 : 16, a.start, b.end);
                   });
        // On-chip memory has no range of its own in the flag memory: the hardware only learns
        // which flag kind the first flagged on-chip region uses; a failed request fails the change.
        for (const MapTableRegion& r : g_map.regions) {
            if (!(r.flags & MAPF_ONCHIP) || !(r.flags & (MAPF_READFLAG | MAPF_WRITEFLAG))) continue;
            flags = true;
            std::uint32_t s = 0xFFFFFFFFu, e = 0, access = 0x3F000000u;
            const int status = SendMapperRequest((r.flags & MAPF_WRITEFLAG) ? 18 : 17, &s, &e, &access);
            HardwareReport& h = g_map.hardware;
            if (status != 1 && !h.refused) h.refused = true, h.error = status;
            break;
        }
    }
    if (!g_map.hardware.lower && !g_map.hardware.higher) {
        constexpr std::uint32_t kAttributes = 0x10800607u;
        for (const std::uint32_t ram : {0u, MAPF_RAM}) {
            ForEachRun([ram](const MapTableRegion& r) { return (r.flags & MAPF_RAM) == ram && (r.changed & kAttributes); },
                       [](const MapTableRegion& r) { return r.flags & kAttributes; },
                       [](const MapTableRegion& a, const MapTableRegion& b) {
                           const std::uint32_t sub = 3 | ((a.flags & MAPF_INTERN) ? 0x100 : 0) |
                                                     ((a.flags & MAPF_PROTECT) ? 0x4000 : 0);
                           MapperRequest(sub, a.start, b.end, (a.flags & kAttributes) != 0);
                       });
        }
    }
    HOST_ClearBusy();
    if (flags) EMU_ReplanBreakpoints();
}

void Recompute() {
    auto& rs = g_map.regions;
    ProgramHardware();
    for (MapTableRegion& r : rs) r.changed = 0;
    EMU_MapMergeNeighbours(rs);
    EMU_AllocateModules(rs);
    EMU_ReplanBreakpoints();
    // The simulator times, narrows and protects its accesses by the map: it gets the map as it
    // stands whatever the system, so that a later attach of the simulator starts with it.
    std::vector<SimMapRegion> timed;
    for (const MapTableRegion& r : rs) {
        const bool protect = (r.flags & MAPF_PROTECT) != 0;
        if ((r.flags & MAPF_BUS) || protect || r.waits)
            timed.push_back(SimMapRegion{r.start, r.end, r.flags & MAPF_BUS, r.waits, protect});
    }
    SIM_SetMapAttributes(std::move(timed));
    if (LINK_SystemKind() & SK_SIMULATOR) SIM_RebuildAccessMap();
}

std::uint32_t Kind() { return LINK_SystemKind(); }

// ---- Commands ---------------------------------------------------------------------------------

struct Range {
    bool whole;
    std::uint32_t start, end;
};

Range ReadRange() {
    std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_EMPTY | CBF_ARG_SIMPLE);
    const ExprValue& r = PAR_Result();
    if (type == PAR_BIT_ADDRESS) {
        auto a = static_cast<std::uint32_t>(r.value.adr.address);
        return {false, a, a};
    }
    if (type == PAR_BIT_ADDRRANGE)
        return {false, static_cast<std::uint32_t>(r.value.adrr.elemente[0].address),
                static_cast<std::uint32_t>(r.value.adrr.elemente[1].address)};
    return {true, 0, g_map.addressMask};
}

void ApplyOrRaise(const Range& r, std::uint32_t mask, std::uint32_t value) {
    if (EMU_MapApply(r.whole, r.start, r.end, mask, value) != 1) EMU_RaiseError();
}

std::uint32_t ReadGroupNumber() {
    CBF_ReadNumberArg(CBF_ValuePrompt);
    std::int64_t v = PAR_Result().value.i;
    if (v < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (v > 255) CBF_RaiseError("##cbf_valtoolarge");
    return static_cast<std::uint32_t>(v);
}

// Values: the low 32 bits the flag bits; bit 32 of the command value marks a clear.
int SetAttribute(CommandValue value) {
    auto bits = static_cast<std::uint32_t>(value);
    g_map.pendingValue = static_cast<std::uint32_t>(g_map.groupCounter--);
    g_map.fragmentOffset = 0;
    if (bits == MAPF_PAGE) {
        CBF_ReadNumberArg(CBF_ValuePrompt);
        g_map.pendingValue = static_cast<std::uint32_t>(PAR_Result().value.u);
    } else if (bits == MAPF_FRAG) {
        g_map.pendingValue = ReadGroupNumber();
        CBF_ReadNumberArg(CBF_ValuePrompt);
        g_map.fragmentOffset = static_cast<std::uint32_t>(PAR_Result().value.u);
    } else if (bits == MAPF_GAP) {
        g_map.pendingValue = ReadGroupNumber();
    }
    Range r = ReadRange();
    CBF_EndOfArguments();
    ApplyOrRaise(r, bits, bits);
    return 1;
}

int ClearAttribute(CommandValue value) {
    Range r = ReadRange();
    CBF_EndOfArguments();
    ApplyOrRaise(r, static_cast<std::uint32_t>(value), 0);
    return 1;
}

int FlagCommand(CommandValue value) {
    Range r = ReadRange();
    CBF_EndOfArguments();
    auto bits = static_cast<std::uint32_t>(value);
    if (bits == (MAPF_READFLAG | MAPF_WRITEFLAG)) bits = MAPF_READFLAG;
    ApplyOrRaise(r, MAPF_READFLAG | MAPF_WRITEFLAG, bits);
    return 1;
}

int WaitCommand(CommandValue) {
    CBF_ReadNumberArg(CBF_ValuePrompt);
    g_map.pendingValue = static_cast<std::uint32_t>(PAR_Result().value.u);
    Range r = ReadRange();
    CBF_EndOfArguments();
    ApplyOrRaise(r, 0xF0000002u, 0);
    return 1;
}

int BusCommand(CommandValue value) {
    Range r = ReadRange();
    CBF_EndOfArguments();
    ApplyOrRaise(r, MAPF_BUS, static_cast<std::uint32_t>(value));
    return 1;
}

int MonitorCommand(CommandValue) {
    Range r = ReadRange();
    CBF_EndOfArguments();
    g_map.monitorStart = r.start;
    g_map.monitorEnd = r.end;
    ApplyOrRaise(Range{true, 0, g_map.addressMask}, MAPF_MONITOR, 0);
    ApplyOrRaise(r, MAPF_MONITOR, MAPF_MONITOR);
    EMU_ReplanBreakpoints();
    return 1;
}

int RelocateCommand(CommandValue) {
    EMU_ParseArg(PAR_BIT_ADDRESS);
    ReadRange();
    CBF_EndOfArguments();
    CBF_RaiseError("##notimp");
}

int NoModulesCommand(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    // The module-bus emulators find and test their modules again.
    if (Kind() & SK_MODULE_EMU) EMU_ScanModules();
    EMU_MapInit();
    return 1;
}

// Lock classes: V locked unless VOTH, M while no emulation-memory module exists,
// W unless the simulator, P unless the simulator or VOTH.
enum Lock : std::uint32_t { L_NONE = 0, L_V = 1, L_M = 2, L_W = 3, L_P = 4, L_FLAG = 5 };
struct MapEntry {
    CommandEntry entry;
    Lock lock;
};

constexpr std::uint32_t S = CMD_SUBCOMMAND;
MapEntry kMapEntries[] = {
    {{CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"}, L_NONE},
    {{S, "", nullptr, "  state  ", 0, EMU_MapStateWindow, "emu:map."}, L_NONE},
    {{S, "L", "LIST", "  List   ", 0, EMU_MapListWindow, "emu:map.l"}, L_NONE},
    {{S, "ROM", nullptr, "   ROM   ", MAPF_ROM, SetAttribute, "emu:map.rom"}, L_M},
    {{S, "NOROM", nullptr, "  NOROM  ", MAPF_ROM | MAPF_WORD | MAPF_PAGE | MAPF_FRAG | MAPF_GAP, ClearAttribute, "emu:map.norom"}, L_M},
    {{S, "R", "RAM", "   RAM   ", MAPF_RAM, SetAttribute, "emu:map.r"}, L_V},
    {{S, "NR", "NORAM", "  NORAM  ", MAPF_RAM, ClearAttribute, "emu:map.nr"}, L_V},
    {{S, "F", "FLAG", "  Flag   ", MAPF_READFLAG | MAPF_WRITEFLAG, FlagCommand, "emu:map.f"}, L_FLAG},
    {{S, "RF", "READFLAG", "ReadFlag ", MAPF_READFLAG, FlagCommand, "emu:map.rf"}, L_FLAG},
    {{S, "WF", "WRITEFLAG", "WriteFlag", MAPF_WRITEFLAG, FlagCommand, "emu:map.wf"}, L_FLAG},
    {{S, "NF", "NOFLAG", " NoFlag  ", 0, FlagCommand, "emu:map.nf"}, L_FLAG},
    {{S, "BYTE", nullptr, "  BYTE   ", MAPF_WORD, ClearAttribute, "emu:map.byte"}, L_M},
    {{S, "WORD", nullptr, "  WORD   ", MAPF_WORD, SetAttribute, "emu:map.word"}, L_M},
    {{S, "PAGE", nullptr, "  PAGE   ", MAPF_PAGE, SetAttribute, "emu:map.page"}, L_M},
    {{S, "NOPAGE", nullptr, " NOPAGE  ", MAPF_PAGE, ClearAttribute, "emu:map.nopage"}, L_M},
    {{S, "FRAG", nullptr, "  FRAG   ", MAPF_FRAG, SetAttribute, "emu:map.frag"}, L_M},
    {{S, "NOFRAG", nullptr, " NOFRAG  ", MAPF_FRAG, ClearAttribute, "emu:map.nofrag"}, L_M},
    {{S, "GAP", nullptr, "   GAP   ", MAPF_GAP, SetAttribute, "emu:map.gap"}, L_M},
    {{S, "NOGAP", nullptr, "  NOGAP  ", MAPF_GAP, ClearAttribute, "emu:map.nogap"}, L_M},
    {{S, "W", "WAIT", "  Wait   ", 0, WaitCommand, "emu:map.w"}, L_W},
    {{S, "BUS8", nullptr, "  BUS8   ", 1, BusCommand, "emu:map.bus8"}, L_NONE},
    {{S, "BUS16", nullptr, "  BUS16  ", 2, BusCommand, "emu:map.bus16"}, L_NONE},
    {{S, "BUS24", nullptr, "  BUS24  ", 3, BusCommand, "emu:map.bus24"}, L_NONE},
    {{S, "BUS32", nullptr, "  BUS32  ", 4, BusCommand, "emu:map.bus32"}, L_NONE},
    {{S, "RO", "READONLY", "ReadOnly ", MAPF_BONCHIP, SetAttribute, "emu:map.bo"}, L_NONE},
    {{S, "BO", "BONCHIP", " BOnchip ", MAPF_BONCHIP, SetAttribute, "emu:map.bo"}, L_NONE},
    {{S, "NBO", "NOBONCHIP", "NoBOnchip", MAPF_BONCHIP, ClearAttribute, "emu:map.nbo"}, L_NONE},
    {{S, "DA", "DENYACCESS", "DenyAccess", MAPF_DENY, SetAttribute, "emu:map.da"}, L_NONE},
    {{S, "NDA", "NODENYACCESS", "NoDenyAcc", MAPF_DENY, ClearAttribute, "emu:map.nda"}, L_NONE},
    {{S, "I", "INTERN", " Intern  ", MAPF_INTERN, SetAttribute, "emu:map.i"}, L_V},
    {{S, "E", "EXTERN", " Extern  ", MAPF_INTERN, ClearAttribute, "emu:map.e"}, L_V},
    {{S, "RELOC", "RELOCATE", "RELOCate ", 0, RelocateCommand, "emu:map.reloc"}, L_M},
    {{S, "SWAP", nullptr, "  SWAP   ", 1, NoModulesCommand, "emu:map.swap"}, L_M},
    {{S, "NOSWAP", nullptr, " NOSWAP  ", 0, NoModulesCommand, "emu:map.swap"}, L_M},
    {{S, "COMSTART", nullptr, "COMSTART ", 0, NoModulesCommand, "emu:map.comstart"}, L_M},
    {{S, "MONITOR", nullptr, " MONITOR ", 0, MonitorCommand, "emu:map.monitor"}, L_NONE},
    {{S, "VOLATILE", nullptr, "VOLATILE ", MAPF_VOLATILE, SetAttribute, "emu:map.volatile"}, L_NONE},
    {{S, "NVOLATILE", "NOVOLATILE", "NVOLATILE", MAPF_VOLATILE, ClearAttribute, "emu:map.nvolatile"}, L_NONE},
    {{S, "CONST", nullptr, "  CONST  ", MAPF_CONST, SetAttribute, "emu:map.const"}, L_NONE},
    {{S, "NCONST", "NOCONST", " NCONST  ", MAPF_CONST, ClearAttribute, "emu:map.nconst"}, L_NONE},
    {{S, "P", "PROTECT", " Protect ", MAPF_PROTECT, SetAttribute, "emu:map.p"}, L_P},
    {{S, "NP", "NOPROTECT", "NoProtect", MAPF_PROTECT, ClearAttribute, "emu:map.np"}, L_P},
    {{S, "POOL", nullptr, "  POOL   ", MAPF_POOL, SetAttribute, "emu:map.pool"}, L_NONE},
    {{S, "NPOOL", "NOPOOL", "  NPOOL  ", MAPF_POOL, ClearAttribute, "emu:map.npool"}, L_NONE},
    {{S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:map.res"}, L_NONE},
    {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}, L_NONE},
};
constexpr std::size_t kMapCount = sizeof kMapEntries / sizeof kMapEntries[0];
CommandEntry g_mapTable[kMapCount];

CommandEntry* MapTable() {
    std::uint32_t kind = Kind();
    for (std::size_t i = 0; i < kMapCount; ++i) {
        CommandEntry e = kMapEntries[i].entry;
        bool locked = false;
        switch (kMapEntries[i].lock) {
            case L_V: locked = !(kind & SK_VOTH); break;
            case L_M: locked = EMU_Modules().entries.empty(); break;
            case L_W: locked = !(kind & SK_SIMULATOR); break;
            case L_P: locked = !(kind & (SK_SIMULATOR | SK_VOTH)); break;
            case L_FLAG: locked = !(kind & SK_VOTH); break;
            case L_NONE: break;
        }
        if (kMapEntries[i].lock == L_FLAG && !g_map.flagMemory) e.flags |= CMD_DISABLED;
        if (locked) e.flags |= CMD_LOCKED;
        g_mapTable[i] = e;
    }
    return g_mapTable;
}

// ---- Text forms ---------------------------------------------------------------------------------

std::string Hex(std::uint32_t v) {
    char b[16];
    return std::string(b, static_cast<std::size_t>(WIN_FormatHex0x(b, v)));
}

std::string RangeText(const MapTableRegion& r) {
    char b[64];
    EMU_FormatRange(b, AddressValue{r.start, 0}, AddressValue{r.end, 0});
    return b;
}

}  // namespace

const std::vector<MapTableRegion>& EMU_MapRegions() { return g_map.regions; }

const MapTableRegion* EMU_MapFindRegion(std::uint32_t offset) {
    std::uint32_t a = offset & g_map.addressMask;
    const auto& rs = g_map.regions;
    auto it = std::upper_bound(rs.begin(), rs.end(), a,
                               [](std::uint32_t v, const MapTableRegion& r) { return v < r.start; });
    if (it == rs.begin()) return nullptr;
    --it;
    return a <= it->end ? &*it : nullptr;
}

std::uint32_t EMU_MapRegionLookup(std::uint32_t offset, std::uint32_t, std::uint32_t* remaining) {
    *remaining = 0;
    const MapTableRegion* r = g_map.regions.empty() ? nullptr : EMU_MapFindRegion(offset);
    if (!r) return 0;
    std::uint64_t n = static_cast<std::uint64_t>(r->end) - (offset & g_map.addressMask) + 1;
    *remaining = n > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(n);
    return r->flags;
}

void EMU_MapperReset() { EMU_MapInit(); }

namespace {

// One pass of a map change over [start, end]; the transaction below checks the hardware's word.
void ApplyOnce(bool everything, std::uint32_t start, std::uint32_t end, std::uint32_t mask, std::uint32_t value) {
    SplitAt(start);
    if (end < g_map.addressMask) SplitAt(end + 1);
    bool simulator = Kind() & SK_SIMULATOR;
    for (MapTableRegion& r : g_map.regions) {
        if (r.start < start || r.end > end) continue;
        // A region that becomes RAM or ROM gets the default bus width.
        if ((value & 0xF8) && !(r.flags & MAPF_ROM)) {
            r.changed |= MAPF_ROM;
            if (!(r.flags & MAPF_BUS)) r.flags |= g_map.defaultWidth ? g_map.defaultWidth : 1;
            r.group = static_cast<std::int32_t>(g_map.pendingValue);
            r.moduleBase = r.start - start + g_map.fragmentOffset;
        }
        if ((value & (MAPF_RAM | MAPF_INTERN)) && !(r.flags & MAPF_RAM)) {
            r.changed |= MAPF_RAM;
            if (!(r.flags & MAPF_BUS)) r.flags |= g_map.defaultWidth;
        }
        if (value & MAPF_RAM) r.changed |= MAPF_RAM;
        if (g_map.flagMemory && (value & MAPF_READFLAG)) r.changed |= MAPF_READFLAG;
        if (g_map.flagMemory && (value & MAPF_WRITEFLAG)) r.changed |= MAPF_WRITEFLAG;
        if (mask == 0xF0000001u) {
            r.addressDelay = g_map.pendingValue;
            continue;
        }
        if (mask == 0xF0000002u) {
            r.waits = g_map.pendingValue;
            continue;
        }
        if ((mask & MAPF_INTERN) && !(r.flags & MAPF_RAM)) continue;
        if ((mask & MAPF_PROTECT) && !(r.flags & MAPF_RAM) && !simulator) continue;
        std::uint32_t flags = (r.flags & ~mask) | value;
        std::uint32_t width = flags & MAPF_BUS;
        if ((flags & MAPF_WORD) && (width == 1 || width == 3)) flags = (flags & ~MAPF_BUS) | (width + 1);
        if (!(flags & MAPF_ROM)) flags &= ~(MAPF_WORD | MAPF_PAGE | MAPF_FRAG | MAPF_GAP);
        if (!simulator && !(flags & MAPF_RAM)) flags &= ~(MAPF_PROTECT | MAPF_INTERN);
        r.changed |= r.flags ^ flags;
        r.flags = flags;
        if (value & MAPF_PAGE) r.bank = g_map.pendingValue;
        if (value & (MAPF_FRAG | MAPF_GAP)) {
            r.group = static_cast<std::int32_t>(g_map.pendingValue);
            r.moduleBase = r.start - start + g_map.fragmentOffset;
        }
        if (!(flags & (MAPF_ROM | MAPF_FRAG | MAPF_GAP | MAPF_PAGE))) {
            r.group = 0;
            r.bank = 0;
            r.moduleBase = 0;
        }
    }
    if (everything)
        for (MapTableRegion& r : g_map.regions) r.changed = 0x10800407u;
    Recompute();
}

}  // namespace

// A map change as a transaction: the hardware mapper either takes it, or asks for a wider range
// (the change is made again over it), or refuses it (the table goes back to what it was).
int EMU_MapApply(int whole, std::uint32_t start, std::uint32_t end, std::uint32_t mask, std::uint32_t value) {
    if (g_map.regions.empty()) EMU_MapInit();
    if (whole) {
        start = 0;
        end = 0xFFFFFFFFu;
    }
    start &= g_map.addressMask;
    end &= g_map.addressMask;
    if (end < start) std::swap(start, end);
    bool redo = false;
    for (;;) {
        const std::vector<MapTableRegion> saved = g_map.regions;
        ApplyOnce(whole || redo, start, end, mask, value);
        HardwareReport& h = g_map.hardware;
        if (!h.lower && !h.higher && !h.refused) return 1;
        if (redo || whole) return EMU_SetError(h.error <= 1 ? EMU_ERR_MAPSOFT : h.error);
        if (h.lower) start = h.lowest, redo = true;
        if (h.higher) end = h.highest, redo = true;
        g_map.regions = saved;
        Recompute();
        if (g_map.hardware.refused) {
            const int error = g_map.hardware.error;
            return EMU_SetError(error <= 1 ? EMU_ERR_MAPSOFT : error);
        }
        if (!redo) return 1;
    }
}

void EMU_MapInit() {
    g_map.regions.assign(1, MapTableRegion{0, g_map.addressMask, 0, 0, 0, 0, 0, 0});
    g_map.defaultWidth = (Kind() & SK_VOTH) ? 0 : 1;
    g_map.flagMemory = 1;
    g_map.monitorStart = g_map.monitorEnd = 0;
    Recompute();
}

void EMU_MapSetOnchipRange(std::uint32_t start, std::uint32_t end, int kind) {
    std::uint32_t value = (static_cast<std::uint32_t>(kind) & 3) << 24;
    if (kind & 4) value |= MAPF_INTERNAL;
    if (EMU_MapApply(0, start, end, 0x3080000u, value) != 1) EMU_ShowError();
}

bool EMU_MapHasFlagMemory() { return g_map.flagMemory != 0; }

int EMU_MapGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(MapTable())); }

int EMU_MapStore(std::intptr_t) {
    if (g_map.regions.empty()) EMU_MapInit();
    COM_StoreLine("MAP.RESET");
    for (const MapTableRegion& r : g_map.regions) {
        std::string range = RangeText(r);
        std::uint32_t f = r.flags;
        auto line = [&](const std::string& text) { COM_StoreLine((text + range).c_str()); };
        if (f & MAPF_RAM) line("MAP.RAM ");
        if (f & MAPF_ROM) line("MAP.ROM ");
        if (f & MAPF_PAGE) line("MAP.PAGE " + Hex(r.bank) + " ");
        else if (f & MAPF_GAP) line("MAP.GAP " + Hex(static_cast<std::uint32_t>(r.group)) + " ");
        else if (f & MAPF_FRAG)
            line("MAP.FRAG " + Hex(static_cast<std::uint32_t>(r.group)) + " " + Hex(r.moduleBase) + " ");
        if (f & MAPF_WORD) line("MAP.WORD  ");
        if (f & MAPF_INTERN) line("MAP.INTERN  ");
        if (f & MAPF_PROTECT) line("MAP.PROTECT  ");
        if (f & MAPF_READFLAG) line("MAP.READFLAG  ");
        if (f & MAPF_WRITEFLAG) line("MAP.WRITEFLAG  ");
        if (f & MAPF_MONITOR) line("MAP.MONITOR ");
        if (f & MAPF_BONCHIP) line("MAP.BONCHIP ");
        if (f & MAPF_VOLATILE) line("MAP.VOLATILE ");
        if (f & MAPF_CONST) line("MAP.CONST ");
        if (f & MAPF_XBUS) line("MAP.XBUS ");
        if (f & MAPF_POOL) line("MAP.POOL ");
        if (f & MAPF_LE) line("MAP.LE ");
        if (f & MAPF_DMUX) line("MAP.DMUX ");
        if (f & MAPF_DENY) line("MAP.DENYACCESS ");
        if (r.addressDelay) line("MAP.ADELAY " + Hex(r.addressDelay) + " ");
        if (r.waits) line("MAP.WAIT " + COM_DecimalText(r.waits) + " ");
        static const char* const kBus[] = {"", "MAP.BUS8 ", "MAP.BUS16 ", "MAP.BUS24 ", "MAP.BUS32 "};
        if ((f & MAPF_BUS) >= 1 && (f & MAPF_BUS) <= 4) line(kBus[f & MAPF_BUS]);
    }
    COM_StoreBlankLine();
    return 1;
}

std::uint64_t EMU_MapRomSize() {
    constexpr std::uint64_t kKB = 1024;
    std::uint64_t total = 0;
    const std::vector<std::uint32_t>& entries = EMU_Modules().entries;
    for (std::size_t i = 0; i < entries.size(); i += 2) {
        const std::uint32_t e = entries[i];
        total += (e & MOD_8MB) ? 8192 * kKB : (e & MOD_KIND2) ? 2048 * kKB : (e & MOD_1MB) ? 1024 * kKB : 256 * kKB;
    }
    return total;
}

void EMU_FnMapRomSize(void* result, void* const*) {
    const std::int64_t v = static_cast<std::int64_t>(EMU_MapRomSize());
    std::memcpy(result, &v, sizeof v);
}

void EMU_ResetMapForTests() { g_map = MapState{}; }
