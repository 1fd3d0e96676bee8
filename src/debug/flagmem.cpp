/*
 * Writes the emulator's read and write flags over address ranges, and stores the flags that are
 * set as commands. Commands and other callers pass ranges to EMU_FlagWriteRange or
 * EMU_FlagWriteMapped, which cut them into blocks; WriteMessage cuts each block again at MMU pages
 * and at the region bounds and sends one link message per piece. The bounds are shared state that
 * callers fill through EMU_VothRegionBounds. Storing reads the flag memory block by block and
 * joins equal neighbours into runs.
 */
#include "debug/flagmem.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/store.h"
#include "core/timing.h"
#include "debug/commands.h"
#include "debug/mapper.h"
#include "debug/mmu.h"
#include "debug/view_hooks.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"

namespace {

constexpr std::uint32_t kBlock = 4096;            // bytes per flag-write block and per read
constexpr std::uint32_t kMappedPiece = 0x10000;   // the walk over the map writes at most this
constexpr int kFlagWriteLength = LINK_HEADER_SIZE + 2;
// The error raised when the MMU translation leaves an address without an access class.
constexpr std::uint8_t kProtected = 125;
constexpr std::uint32_t kBreakCheckBlocks = 64;   // STOre looks for a user break this often

VothRegionBounds g_bounds;

// ---- The flag-write message ------------------------------------------------------------------

// value under mask over [address, address + length): cut at MMU pages and internal areas; every
// piece but the last is waited for, the last one completed (a bad status raises).
void WriteMessage(std::uint8_t value, std::uint8_t mask, AddressValue address, std::uint32_t length) {
    while (length > 0) {
        // Translation and clipping rewrite the offset and class, so they work on a copy. The
        // original address advances by the length sent and is translated anew for each piece.
        AddressValue a = address;
        std::uint32_t n = length;
        if (EMU_MmuOn()) {
            std::uint32_t remaining = 0;
            const std::uint32_t translated = EMU_LogicalToPhysical(&a.offset, &a.access, &remaining);
            if (a.access == 0) {
                EMU_SetError(kProtected);
                EMU_RaiseError();
            }
            // If the translation holds for only 0x400 of 0x1000 bytes, this round sends at most
            // 0x400 and the next one translates the address behind them. A result of 0 sets no
            // limit.
            if (translated && translated < n) n = translated;
        }
        EMU_ClipFlagRange(&a, &n);
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_FLAG_WRITE;
        m->bytes[LM_SUBCODE] = 0;
        LINK_Put32(m, LM_ADDRESS, a.offset);
        LINK_Put32(m, LM_ACCESS, a.access);
        LINK_Put32(m, LM_LENGTH, n);
        m->data()[0] = value;
        m->data()[1] = mask;
        LINK_Transmit(m, LINK_Lengths(kFlagWriteLength, 16), 28);
        address.offset += n;
        length -= n;
        // An error raises from here, and the pieces written before it stay written.
        EMU_CompleteOrRaise(m);
    }
}

bool Interrupted() {
    if (!HOST_CheckBreak(0)) return false;
    HOST_ReportInterrupted();
    return true;
}

// ---- Arguments ---------------------------------------------------------------------------------

std::uint8_t g_optionMask = 0;   // the flags the /FLAG option named

int FlagReadKeyword(CommandValue v) {
    // The bits add up, so "/FLAG READ WRITE" names both.
    g_optionMask |= static_cast<std::uint8_t>(v);
    return 1;
}
const CommandEntry kFlagKinds[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "R", "READ", "  Read   ", FLAG_READ, FlagReadKeyword, nullptr},
    {CMD_KEYWORD, "W", "WRITE", "  Write  ", FLAG_WRITE, FlagReadKeyword, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Takes keywords up to the end of the line or the next option's slash. With no keyword the mask
// stays 0, which SetCommand reads as both flags.
int FlagOption(CommandValue) {
    for (;;) {
        const int c = CBF_SkipBlanks();
        if (c == 0 || c == '/' || c == '\n') break;
        if (!CBF_TryKeywordAndRun(kFlagKinds)) CBF_RaiseError("##cbf_invkeyw");
    }
    return 1;
}
const CommandEntry kSetOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "F", "FLAG", "  Flag   ", 0, FlagOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Set (value 1) and Delete (0).
int SetCommand(CommandValue set) {
    // The mask is static and would otherwise still hold the flags of the previous command.
    g_optionMask = 0;
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    // The result is copied before the options are read, so later parsing cannot change it.
    const ExprValue r = PAR_Result();
    CBF_ReadOptions(kSetOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const std::uint8_t mask = g_optionMask ? g_optionMask : FLAG_BOTH;
    // Set with /FLAG READ writes FLAG_READ under mask FLAG_READ; Delete writes 0 under the same
    // mask.
    const std::uint8_t value = set ? mask : 0;
    if (type == PAR_BIT_ADDRESS) {
        AddressValue a{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        EMU_ApplyProgramClass(&a);
        // The same address as start and end makes a range of one byte, because the end is
        // inclusive.
        EMU_FlagWriteRange(value, mask, a, a);
    } else if (type == PAR_BIT_ADDRRANGE) {
        const ParAddrRange& list = r.value.adrr;
        // Starts and ends alternate in the list: four elements are two ranges, at i = 0 and 2. An
        // element without a partner is passed over, and the index stays within the array.
        for (std::uint32_t i = 0; i + 1 < list.elnumber && i + 1 < PAR_ADDRRANGE_MAX; i += 2) {
            AddressValue s{static_cast<std::uint32_t>(list.elemente[i].address), list.elemente[i].access};
            AddressValue e{static_cast<std::uint32_t>(list.elemente[i + 1].address), list.elemente[i + 1].access};
            EMU_ApplyProgramClass(&s);
            EMU_ApplyProgramClass(&e);
            EMU_FlagWriteRange(value, mask, s, e);
        }
    } else if (!set) {
        // Delete without an address clears the flags over the mapped regions; Set without one
        // writes nothing.
        EMU_FlagWriteMapped(0, mask);
    }
    return 1;
}

int InitCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    EMU_FlagLockGroup();
    EMU_FlagWriteMapped(0, FLAG_BOTH);
    return 1;
}

int ListCommand(CommandValue value) { return EMU_ViewHooks().flagList(value); }

constexpr std::uint32_t C = CMD_COMMAND;
const CommandEntry kFlagTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "L", "LIST", "  List   ", 0, ListCommand, "emu:f.l"},
    {C, "LM", "LISTMODULE", "ListModule", FLAG_LIST_MODULES, ListCommand, "emu:f.lm"},
    {C | CMD_HIDDEN, "LISTMODUL", nullptr, "ListModul", FLAG_LIST_MODULES, ListCommand, "emu:f.lm"},
    {C, "LF", "LISTFUNC", "ListFunc ", FLAG_LIST_FUNCTIONS, ListCommand, "emu:f.lf"},
    {C, "LV", "LISTVAR", " ListVar ", FLAG_LIST_VARIABLES, ListCommand, "emu:f.lv"},
    {C, "S", "SET", "   Set   ", 1, SetCommand, "emu:f.s"},
    {C, "D", "DELETE", " Delete  ", 0, SetCommand, "emu:f.d"},
    {C, "I", "INIT", "  Init   ", 0, InitCommand, "emu:f.i"},
    {C, "RES", "RESET", "  RESet  ", 0, InitCommand, "emu:f.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// ---- STOre -------------------------------------------------------------------------------------

void StoreRun(std::uint32_t start, std::uint32_t end, std::uint8_t flags) {
    // A run without flags needs no line because the stored commands begin with a reset. 0xFF marks
    // a run with no flag value to store, including the one StoreRun gets before the first real
    // run.
    if (flags == 0 || flags == 0xFF) return;
    char range[64];
    EMU_FormatRange(range, AddressValue{start, ACCESS_P}, AddressValue{end, ACCESS_P});
    std::string line = std::string("F.S ") + range + " /FLAG";
    if (flags & FLAG_READ) line += " READ";
    if (flags & FLAG_WRITE) line += " WRITE";
    COM_StoreLine(line.c_str());
}

}  // namespace

VothRegionBounds& EMU_VothRegionBounds() { return g_bounds; }

// Shortens the range so that it lies wholly on one side of a bound, and sets the access class
// inside the known areas. The length must not be 0, since the last address is computed as a + n -
// 1. Callers loop over what was cut off.
int EMU_ClipFlagRange(AddressValue* address, std::uint32_t* length) {
    const VothRegionBounds& b = g_bounds;
    const std::uint32_t a = address->offset, n = *length, e = a + n - 1;
    if (a < b.internalLimit) {
        address->access = VOTH_CLASS_ROM;
        // The limit is exclusive: with a limit of 0x1000, address 0xFF0 and length 0x20, 0x10
        // bytes remain.
        if (a + n > b.internalLimit) *length = b.internalLimit - a;
        return 1;
    }
    // Region ends are inclusive, and the first region that overlaps decides. With a region from
    // 0x2000 to 0x2FFF, a range at 0x1FF0 is cut just before 0x2000 and keeps its class, while
    // 0x10 bytes at 0x2FF8 become 8 with the RAM class.
    for (const auto& [start, end] : {std::pair{b.region1Start, b.region1End}, std::pair{b.region2Start, b.region2End}}) {
        if (e < start || a > end) continue;
        if (a < start) {
            *length = start - a;
        } else {
            address->access = VOTH_CLASS_RAM;
            if (e > end) *length = end - a + 1;
        }
        return 1;
    }
    return 1;
}

void EMU_ClassifyAccessRange(AddressValue* address, std::uint32_t* length) {
    // Only a class with the top bit set is sorted into an area, and only on VOTH; otherwise
    // address and length stay untouched.
    if ((address->access & 0x80000000u) && (LINK_SystemKind() & SK_VOTH)) EMU_ClipFlagRange(address, length);
}

void EMU_FlagWriteRange(std::uint8_t value, std::uint8_t mask, AddressValue start, AddressValue end) {
    HOST_ShowBusy();
    // The count is 64 bits wide because a range over all 32-bit addresses has 0x100000000 bytes.
    // The start must not lie above the end.
    std::uint64_t left = static_cast<std::uint64_t>(end.offset - start.offset) + 1;
    AddressValue at = start;
    while (left > 0) {
        const std::uint32_t n = static_cast<std::uint32_t>(left < kBlock ? left : kBlock);
        WriteMessage(value, mask, at, n);
        at.offset += n;
        left -= n;
        // A break is looked for only while blocks remain, so a finished write is not reported as
        // interrupted. Blocks already written stay written.
        if (left > 0 && HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            CBF_StopQuietly();
        }
    }
}

void EMU_FlagWriteMapped(std::uint8_t value, std::uint8_t mask) {
    const std::vector<MapTableRegion> regions = EMU_MapRegions();
    for (const MapTableRegion& r : regions) {
        if (!(r.flags & (MAPF_READFLAG | MAPF_WRITEFLAG))) continue;
        // The 64-bit counter can pass a region that ends at 0xFFFFFFFF. A region from 0 to 0x17FFF
        // is taken as one piece of 16 blocks and one of 8.
        for (std::uint64_t at = r.start; at <= r.end;) {
            const std::uint64_t last = std::min<std::uint64_t>(r.end, at + kMappedPiece - 1);
            HOST_ShowBusy();
            bool broken = false;
            for (std::uint64_t p = at; p <= last && !broken; p += kBlock) {
                const std::uint64_t n = std::min<std::uint64_t>(kBlock, last - p + 1);
                WriteMessage(value, mask, AddressValue{static_cast<std::uint32_t>(p), ACCESS_P}, static_cast<std::uint32_t>(n));
                broken = p + n <= last && Interrupted();
            }
            at = last + 1;
        }
    }
}

// Clears one flag over the ranges, the write flag for an odd kind and the read flag for an even
// one. Returns -1, with nothing written, on other systems or for another argument type.
int EMU_FlagSetRanges(int kind, std::uint32_t type, const void* ranges) {
    if (!(LINK_SystemKind() & SK_VOTH) || type != PAR_BIT_ADDRRANGE) return -1;
    ParAddrRange list;
    std::memcpy(&list, ranges, sizeof list);
    const std::uint8_t mask = (kind & 1) ? FLAG_WRITE : FLAG_READ;
    for (std::uint32_t i = 0; i + 1 < list.elnumber && i + 1 < PAR_ADDRRANGE_MAX; i += 2) {
        AddressValue s{static_cast<std::uint32_t>(list.elemente[i].address), list.elemente[i].access};
        AddressValue e{static_cast<std::uint32_t>(list.elemente[i + 1].address), list.elemente[i + 1].access};
        EMU_ApplyProgramClass(&s);
        EMU_ApplyProgramClass(&e);
        EMU_FlagWriteRange(0, mask, s, e);
    }
    return 0;
}

void EMU_FlagLockGroup() {
    CBF_LockCommand(EMU_DebuggerCommands(), "F", !(LINK_SystemKind() & SK_VOTH));
}

int EMU_FlagGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kFlagTable)); }

int EMU_FlagStore(std::intptr_t) {
    if (!(LINK_SystemKind() & SK_VOTH)) return 1;
    COM_StoreLine("FLAG.RESET");
    std::vector<std::uint8_t> flags(kBlock);
    std::uint32_t runStart = 0;
    // The 0xFF start value makes the first StoreRun call write nothing, so the end address it
    // gets, which wraps below 0, is not used.
    std::uint8_t runFlags = 0xFF;
    // Covers the 24-bit address space: 4096 blocks, with a look for a user break before every
    // 64th.
    const std::uint64_t top = std::uint64_t{0xFFFFFF} + 1;
    for (std::uint64_t at = 0; at < top; at += kBlock) {
        if ((at / kBlock) % kBreakCheckBlocks == 0 && Interrupted()) CBF_StopQuietly();
        const int s = LINK_ReadFlagMemory(flags.data(), static_cast<std::uint32_t>(at), ACCESS_P, kBlock);
        if (s != 1) {
            EMU_SetError(s);
            EMU_RaiseError();
        }
        for (std::uint32_t i = 0; i < kBlock; ++i) {
            // Other bits are masked off so they cannot split a run, but 0xFF is kept whole as a
            // marker.
            const std::uint8_t f = flags[i] == 0xFF ? 0xFF : flags[i] & (FLAG_READ | FLAG_WRITE);
            if (f == runFlags) continue;
            StoreRun(runStart, static_cast<std::uint32_t>(at + i - 1), runFlags);
            runStart = static_cast<std::uint32_t>(at + i);
            runFlags = f;
        }
    }
    // A run is written only when the flags change, so the last one has to be written after the
    // loop.
    StoreRun(runStart, static_cast<std::uint32_t>(top - 1), runFlags);
    COM_StoreBlankLine();
    return 1;
}

// Only renews the lock on the F group; unlike the INIT and RESET commands it writes no flags.
void EMU_FlagReset() { EMU_FlagLockGroup(); }
