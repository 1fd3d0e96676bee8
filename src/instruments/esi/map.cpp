// The EPROM simulator's MAP group: its own region table over the target's address space, the
// region engine that splits and merges it, the allocation of its ROM regions to the simulator's
// lanes (the memory-module allocation the debugger's map uses, on the simulator's modules), the
// communication area, the list and state windows and the settings' script lines.
#include <algorithm>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/store.h"
#include "core/timing.h"
#include "debug/map_windows.h"
#include "debug/modalloc.h"
#include "expr/expr.h"
#include "instruments/esi/esi.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kRomBits = MAPF_ROM | MAPF_WORD | MAPF_PAGE | MAPF_FRAG | MAPF_GAP;
constexpr std::uint32_t kSmallArea = 0x400, kLargeArea = 0x1000;

struct EsiMap {
    std::vector<MapTableRegion> regions;
    std::int32_t groupCounter = -1;
    std::uint32_t defaultWidth = 1;
    std::uint32_t monitorStart = 0, monitorEnd = 0;
    int flagMemory = 1;
};
EsiMap g_map;

std::uint32_t Mask() { return ESI().addressMask; }

MapTableRegion WholeSpace() {
    MapTableRegion r{};
    r.end = Mask();
    return r;
}

// After every change: the lanes follow the ROM regions, the changed bits are cleared, the pieces
// of equal attributes merge. The simulator has no mapper hardware to program.
void Update() {
    auto& rs = g_map.regions;
    EMU_AllocateModules(rs, ESI().modules);
    HOST_ShowBusyMessage(-1, "Setting Mapper...");
    HOST_ClearBusy();
    for (MapTableRegion& r : rs) r.changed = 0;
    EMU_MapMergeNeighbours(rs);
}

struct Pending {
    std::int32_t group;
    std::uint32_t page = 0, fragOffset = 0;
};

void Apply(bool whole, std::uint32_t start, std::uint32_t end, std::uint32_t mask, std::uint32_t value,
           const Pending& p) {
    start &= Mask();
    end &= Mask();
    if (end < start) std::swap(start, end);
    EMU_MapSplitAt(g_map.regions, start);
    if (end < Mask()) EMU_MapSplitAt(g_map.regions, end + 1);
    const bool initialise = !whole || (value & MAPF_RAM);
    for (MapTableRegion& r : g_map.regions) {
        if (r.start < start || r.end > end) continue;
        if (initialise && (value & kRomBits) && !(r.flags & MAPF_ROM)) {
            r.changed |= MAPF_ROM;
            r.flags |= MAPF_ROM;
            if (!(r.flags & MAPF_BUS)) r.flags |= g_map.defaultWidth;
            r.group = p.group;
            r.moduleBase = r.start - start + p.fragOffset;
        }
        std::uint32_t flags = value | (r.flags & ~mask);
        const std::uint32_t width = flags & MAPF_BUS;
        if ((flags & MAPF_WORD) && (width == 1 || width == 3)) flags = (flags & ~MAPF_BUS) | (width + 1);
        if (!(flags & MAPF_ROM)) flags &= ~kRomBits;
        if (!(flags & MAPF_RAM)) flags &= ~(MAPF_INTERN | MAPF_PROTECT);
        r.changed |= r.flags ^ flags;
        r.flags = flags;
        if (value & MAPF_PAGE) r.bank = p.page;
        if (value & (MAPF_FRAG | MAPF_GAP)) {
            r.group = p.group;
            r.moduleBase = r.start - start + p.fragOffset;
        }
        // A region that is no ROM any more belongs to no group, so that it merges with its
        // neighbours again.
        if (!(flags & MAPF_ROM)) r.group = 0, r.bank = 0, r.moduleBase = 0;
    }
    Update();
}

struct Range {
    bool whole;
    std::uint32_t start, end;
};

Range ReadRange() {
    const std::uint32_t type = ESI_ReadAddressArg(PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY | CBF_ARG_SIMPLE);
    const ExprValue& r = PAR_Result();
    if (type == PAR_BIT_ADDRRANGE)
        return {false, static_cast<std::uint32_t>(r.value.adrr.elemente[0].address),
                static_cast<std::uint32_t>(r.value.adrr.elemente[1].address)};
    return {true, 0, Mask()};
}

std::uint32_t ReadNumber() {
    ESI_ReadAddressArg(PAR_BIT_HEX | PAR_BIT_INTEGER);
    return static_cast<std::uint32_t>(PAR_Result().value.u);
}

std::uint32_t ReadGroupNumber() {
    ESI_ReadAddressArg(PAR_BIT_HEX | PAR_BIT_INTEGER);
    const std::int64_t v = PAR_Result().value.i;
    if (v < 1) CBF_RaiseAtArgument("##cbf_valtoosmall");
    if (v > 255) CBF_RaiseAtArgument("##cbf_valtoolarge");
    return static_cast<std::uint32_t>(v);
}

// Set (mask and value the bits), clear (value 0) and the bus widths (mask 7).
int MapCommand(std::uint32_t mask, std::uint32_t value) {
    Pending p{0};
    if (value & MAPF_PAGE) p.page = ReadNumber();
    if (value & (MAPF_FRAG | MAPF_GAP)) {
        p.group = static_cast<std::int32_t>(ReadGroupNumber());
        if (value & MAPF_FRAG) p.fragOffset = ReadNumber();
    } else {
        p.group = g_map.groupCounter--;
    }
    const Range r = ReadRange();
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) Apply(r.whole, r.start, r.end, mask, value, p);
    return 1;
}

int SetAttribute(CommandValue v) { return MapCommand(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v)); }
int ClearAttribute(CommandValue v) { return MapCommand(static_cast<std::uint32_t>(v), 0); }
int BusCommand(CommandValue v) { return MapCommand(MAPF_BUS, static_cast<std::uint32_t>(v)); }
int FlagCommand(CommandValue v) { return MapCommand(MAPF_READFLAG | MAPF_WRITEFLAG, static_cast<std::uint32_t>(v)); }
int LockedCommand(CommandValue) { CBF_RaiseError("##cbf_lockcomm"); }

std::string Hex(std::uint32_t v) {
    char b[16];
    return std::string(b, static_cast<std::size_t>(WIN_FormatHex0x(b, v)));
}

std::string ComAreaText() {
    const ModuleState& s = ESI().modules;
    const std::uint32_t size = s.com1K ? kSmallArea : kLargeArea;
    std::string text = "communication area: relative " + Hex(s.comStart) + "--" + Hex(s.comStart + size - 1);
    if (s.comModule != -1)
        text += ", absolute: " + ESI_FormatRangeCompact({s.comTargetStart, ESI_PLAIN_CLASS}, {s.comTargetEnd, ESI_PLAIN_CLASS});
    return text;
}

int ComStartCommand(CommandValue) {
    if (CBF_ExecuteMode()) WIN_ShowMessageText(ComAreaText().c_str());
    const std::uint32_t type = ESI_ReadAddressArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_SIMPLE);
    const ExprValue& r = PAR_Result();
    std::uint32_t start, size;
    if (type == PAR_BIT_ADDRESS) {
        start = static_cast<std::uint32_t>(r.value.adr.address);
        size = kLargeArea;
        if (start & (kLargeArea - 1)) CBF_RaiseAtArgument("##cbf_serror");
    } else {
        start = static_cast<std::uint32_t>(r.value.adrr.elemente[0].address);
        size = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address) - start + 1;
        const bool large = size == kLargeArea && !(start & (kLargeArea - 1));
        const bool small = size == kSmallArea && (start & 0x7FF) == kSmallArea;
        if (!large && !small) CBF_RaiseAtArgument("##cbf_serror");
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    ModuleState& s = ESI().modules;
    s.comStart = start;
    s.com1K = size < 0x800;
    Update();
    WIN_ShowMessageText(ComAreaText().c_str());
    return 1;
}

int MonitorCommand(CommandValue) {
    const std::uint32_t type = ESI_ReadAddressArg(PAR_BIT_ADDRRANGE | CBF_ARG_SIMPLE);
    const ExprValue& v = PAR_Result();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || type != PAR_BIT_ADDRRANGE) return 1;
    g_map.monitorStart = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
    g_map.monitorEnd = static_cast<std::uint32_t>(v.value.adrr.elemente[1].address);
    Apply(true, 0, Mask(), MAPF_MONITOR, 0, Pending{0});
    Apply(false, g_map.monitorStart, g_map.monitorEnd, MAPF_MONITOR, MAPF_MONITOR, Pending{0});
    return 1;
}

int SwapCommand(CommandValue reversed) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) ESI().modules.laneReversed = static_cast<std::uint8_t>(reversed);
    return 1;
}

int RelocateCommand(CommandValue) {
    ESI_ReadAddressArg(PAR_BIT_ADDRESS);
    ReadRange();
    CBF_EndOfArguments();
    CBF_RaiseError("##notimp");
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) ESI_MapReset();
    return 1;
}

std::string RangeColumn(const MapTableRegion& r) {
    return ESI_FormatRange({r.start, ESI_PLAIN_CLASS}, {r.end, ESI_PLAIN_CLASS});
}
int ListRedraw(WindowRecord* w) { return EMU_DrawMapList(w, g_map.regions, RangeColumn); }
int ListWindow(CommandValue) { return EMU_OpenMapListWindow(ListRedraw, static_cast<int>(g_map.regions.size())); }

std::vector<std::string> StateLines() { return EMU_ModuleStateLines(ESI().modules, ESI_ModuleSizeText); }
int StateRedraw(WindowRecord* w) { return EMU_DrawMapState(w, StateLines()); }
int StateWindow(CommandValue) { return EMU_OpenMapStateWindow(StateRedraw, ESI_LaneCount()); }

// Entries always locked in the simulator, and those that need modules.
enum Lock : std::uint8_t { L_NONE, L_ALWAYS, L_MODULES, L_FLAG };
struct MapEntry {
    CommandEntry entry;
    Lock lock;
};
constexpr std::uint32_t S = CMD_SUBCOMMAND;
const MapEntry kEntries[] = {
    {{CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"}, L_NONE},
    {{S, "", "STATE", "  state  ", 0, StateWindow, "emu:map."}, L_NONE},
    {{S, "L", "LIST", "  List   ", 0, ListWindow, "emu:map.l"}, L_NONE},
    {{S, "ROM", nullptr, "   ROM   ", MAPF_ROM, SetAttribute, "emu:map.rom"}, L_MODULES},
    {{S, "NOROM", nullptr, "  NOROM  ", MAPF_ROM, ClearAttribute, "emu:map.norom"}, L_MODULES},
    {{S, "R", "RAM", "   Ram   ", MAPF_RAM, SetAttribute, "emu:map.r"}, L_ALWAYS},
    {{S, "NR", "NORAM", "  NoRam  ", MAPF_RAM, ClearAttribute, "emu:map.nr"}, L_ALWAYS},
    {{S, "F", "FLAG", "  Flag   ", MAPF_READFLAG | MAPF_WRITEFLAG, FlagCommand, "emu:map.f"}, L_FLAG},
    {{S, "RF", "READFLAG", "ReadFlag ", MAPF_READFLAG, FlagCommand, "emu:map.rf"}, L_FLAG},
    {{S, "WF", "WRITEFLAG", "WriteFlag", MAPF_WRITEFLAG, FlagCommand, "emu:map.wf"}, L_FLAG},
    {{S, "NF", "NOFLAG", " NoFlag  ", 0, FlagCommand, "emu:map.nf"}, L_FLAG},
    {{S, "BYTE", nullptr, "  BYTE   ", MAPF_WORD, ClearAttribute, "emu:map.byte"}, L_MODULES},
    {{S, "WORD", nullptr, "  WORD   ", MAPF_WORD, SetAttribute, "emu:map.word"}, L_MODULES},
    {{S, "PAGE", nullptr, "  PAGE   ", MAPF_PAGE, SetAttribute, "emu:map.page"}, L_MODULES},
    {{S, "NOPAGE", nullptr, " NOPAGE  ", MAPF_PAGE, ClearAttribute, "emu:map.nopage"}, L_MODULES},
    {{S, "FRAG", nullptr, "  FRAG   ", MAPF_FRAG, SetAttribute, "emu:map.frag"}, L_MODULES},
    {{S, "NOFRAG", nullptr, " NOFRAG  ", MAPF_FRAG, ClearAttribute, "emu:map.nofrag"}, L_MODULES},
    {{S, "GAP", nullptr, "   GAP   ", MAPF_GAP, SetAttribute, "emu:map.gap"}, L_MODULES},
    {{S, "NOGAP", nullptr, "  NOGAP  ", MAPF_GAP, ClearAttribute, "emu:map.nogap"}, L_MODULES},
    {{S, "W", "WAIT", "  Wait   ", 0, LockedCommand, "emu:map.w"}, L_ALWAYS},
    {{S, "BUS8", nullptr, "  BUS8   ", 1, BusCommand, "emu:map.bus8"}, L_NONE},
    {{S, "BUS16", nullptr, "  BUS16  ", 2, BusCommand, "emu:map.bus16"}, L_NONE},
    {{S, "BUS24", nullptr, "  BUS24  ", 3, BusCommand, "emu:map.bus24"}, L_NONE},
    {{S, "BUS32", nullptr, "  BUS32  ", 4, BusCommand, "emu:map.bus32"}, L_NONE},
    {{S | CMD_HIDDEN, "RO", "READONLY", "ReadOnly ", MAPF_BONCHIP, SetAttribute, "emu:map.bo"}, L_NONE},
    {{S, "BO", "BONCHIP", " BOnchip ", MAPF_BONCHIP, SetAttribute, "emu:map.bo"}, L_NONE},
    {{S, "NBO", "NOBONCHIP", "NoBOnchip", MAPF_BONCHIP, ClearAttribute, "emu:map.nbo"}, L_NONE},
    {{S, "DA", "DENYACCESS", "DenyAccess", MAPF_DENY, SetAttribute, "emu:map.da"}, L_NONE},
    {{S, "NDA", "NODENYACCESS", "NoDenyAcc", MAPF_DENY, ClearAttribute, "emu:map.nda"}, L_NONE},
    {{S, "I", "INTERN", " Intern  ", MAPF_INTERN, SetAttribute, "emu:map.i"}, L_ALWAYS},
    {{S, "E", "EXTERN", " Extern  ", MAPF_INTERN, ClearAttribute, "emu:map.e"}, L_ALWAYS},
    {{S, "RELOC", "RELOCATE", "RELOCate ", 0, RelocateCommand, "emu:map.reloc"}, L_MODULES},
    {{S, "SWAP", nullptr, "  SWAP   ", 1, SwapCommand, "emu:map.swap"}, L_MODULES},
    {{S, "NOSWAP", nullptr, " NOSWAP  ", 0, SwapCommand, "emu:map.swap"}, L_MODULES},
    {{S, "COMSTART", nullptr, "COMSTART ", 0, ComStartCommand, "emu:map.comstart"}, L_MODULES},
    {{S, "MONITOR", nullptr, " MONITOR ", 0, MonitorCommand, "emu:map.monitor"}, L_NONE},
    {{S, "VOLATILE", nullptr, "VOLATILE ", MAPF_VOLATILE, SetAttribute, "emu:map.volatile"}, L_NONE},
    {{S, "NVOLATILE", "NOVOLATILE", "NVOLATILE", MAPF_VOLATILE, ClearAttribute, "emu:map.nvolatile"}, L_NONE},
    {{S, "CONST", nullptr, "  CONST  ", MAPF_CONST, SetAttribute, "emu:map.const"}, L_NONE},
    {{S, "NCONST", "NOCONST", " NCONST  ", MAPF_CONST, ClearAttribute, "emu:map.nconst"}, L_NONE},
    {{S, "P", "PROTECT", " Protect ", MAPF_PROTECT, SetAttribute, "emu:map.p"}, L_ALWAYS},
    {{S, "NP", "NOPROTECT", "NoProtect", MAPF_PROTECT, ClearAttribute, "emu:map.np"}, L_ALWAYS},
    {{S, "POOL", nullptr, "  POOL   ", MAPF_POOL, SetAttribute, "emu:map.pool"}, L_NONE},
    {{S, "NPOOL", "NOPOOL", "  NPOOL  ", MAPF_POOL, ClearAttribute, "emu:map.npool"}, L_NONE},
    {{S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:map.res"}, L_NONE},
    {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}, L_NONE},
};
constexpr std::size_t kCount = sizeof kEntries / sizeof kEntries[0];
CommandEntry g_table[kCount];

CommandEntry* Table() {
    const bool modules = ESI_LaneCount() != 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        CommandEntry e = kEntries[i].entry;
        if (kEntries[i].lock == L_ALWAYS || kEntries[i].lock == L_FLAG || (kEntries[i].lock == L_MODULES && !modules))
            e.flags |= CMD_LOCKED;
        if (kEntries[i].lock == L_FLAG && !g_map.flagMemory) e.flags |= CMD_DISABLED;
        g_table[i] = e;
    }
    return g_table;
}

}  // namespace

const std::vector<MapTableRegion>& ESI_MapRegions() { return g_map.regions; }

const MapTableRegion* ESI_FindMapRegion(std::uint32_t offset) {
    const std::uint32_t a = offset & Mask();
    const auto& rs = g_map.regions;
    auto it = std::upper_bound(rs.begin(), rs.end(), a, [](std::uint32_t v, const MapTableRegion& r) { return v < r.start; });
    if (it == rs.begin()) return nullptr;
    --it;
    return a <= it->end ? &*it : nullptr;
}

void ESI_MapReset() {
    ESI_ResetModules();
    ModuleState& s = ESI().modules;
    s.comStart = kLargeArea;
    s.com1K = 0;
    g_map.regions.assign(1, WholeSpace());
    g_map.monitorStart = g_map.monitorEnd = 0;
    g_map.flagMemory = 1;
    g_map.defaultWidth = 1;
    Update();
}

int ESI_MapGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(Table())); }

int ESI_StoreMap(std::intptr_t) {
    COM_StoreLine("MAP.RESET");
    for (const MapTableRegion& r : g_map.regions) {
        const std::string range = ESI_FormatRangeCompact({r.start, ESI_PLAIN_CLASS}, {r.end, ESI_PLAIN_CLASS});
        const std::uint32_t f = r.flags;
        auto line = [&](const std::string& text) { COM_StoreLine((text + range).c_str()); };
        if (f & MAPF_RAM) line("MAP.RAM ");
        if (f & MAPF_ROM) line("MAP.ROM ");
        if (f & MAPF_PAGE) line("MAP.PAGE " + Hex(r.bank) + " ");
        else if (f & MAPF_GAP) line("MAP.GAP " + Hex(static_cast<std::uint32_t>(r.group)) + " ");
        else if (f & MAPF_FRAG) line("MAP.FRAG " + Hex(static_cast<std::uint32_t>(r.group)) + " " + Hex(r.moduleBase) + " ");
        static const std::pair<std::uint32_t, const char*> kWords[] = {
            {MAPF_WORD, "MAP.WORD "},          {MAPF_INTERN, "MAP.INTERN "},     {MAPF_PROTECT, "MAP.PROTECT "},
            {MAPF_READFLAG, "MAP.READFLAG  "}, {MAPF_WRITEFLAG, "MAP.WRITEFLAG  "}, {MAPF_MONITOR, "MAP.MONITOR "},
            {MAPF_BONCHIP, "MAP.BONCHIP "},    {MAPF_VOLATILE, "MAP.VOLATILE "}, {MAPF_CONST, "MAP.CONST "},
            {MAPF_POOL, "MAP.POOL "},          {MAPF_DENY, "MAP.DENYACCESS "},
        };
        for (const auto& [bit, word] : kWords)
            if (f & bit) line(word);
        static const char* const kBus[] = {"", "MAP.BUS8 ", "MAP.BUS16 ", "MAP.BUS24 ", "MAP.BUS32 "};
        if ((f & MAPF_BUS) >= 1 && (f & MAPF_BUS) <= 4) line(kBus[f & MAPF_BUS]);
    }
    COM_StoreBlankLine();
    return 1;
}

void ESI_ResetMapForTests() { g_map = EsiMap{}; }
