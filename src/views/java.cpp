/*
 * Keeps an address map whose entries carry attribute flags and, for VM ranges, a descriptor of
 * where the VM instruction pointer is found. The commands edit the map through Apply, which
 * splits, changes and merges entries, and the queries look addresses up with a binary search.
 * After a register read, JAVA_UpdateAtStop follows the descriptor of the entry holding the PC to
 * fetch the instruction pointer, and the stepping functions depend on that value being current.
 * They advance the VM by running the target from one VM stop to the next. All of it shares g_java.
 */
#include "views/java.h"

#include <algorithm>
#include <cctype>

#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/go.h"
#include "debug/regcmds.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "sym/sym.h"
#include "views/disasm.h"
#include "win/output.h"
#include "win/window.h"

namespace {

// Once filled, the map is sorted by start and its entries cover 0 to addressMask with no gap or
// overlap. SplitAt, Merge and Covering rely on this, so an edit has to keep it.
struct JavaState {
    std::vector<JavaMapEntry> map;
    VmType type = VmType::J2ME;
    std::uint8_t on = 0;
    std::uint32_t addressMask = 0xFFFFFFFFu;
    // The VM instruction pointer found at the last register read.
    std::uint32_t ipValid = 0;
    // Keeps its old value when a later update fails, so it means something only while ipValid is
    // set.
    std::uint32_t ip = 0;
};
JavaState g_java;

bool Same(const JavaMapEntry& a, const JavaMapEntry& b) {
    return a.flags == b.flags && a.ipKind == b.ipKind && a.ipRegister == b.ipRegister && a.ipOffset == b.ipOffset;
}

void Ensure() {
    // An empty map stands for one entry over the whole space with no flags; it is created on first
    // use.
    if (g_java.map.empty()) g_java.map.push_back(JavaMapEntry{0, g_java.addressMask, 0, 0, 0, 0});
}

// Makes the address the start of an entry, with both halves keeping the attributes. Splitting 0 to
// 0xFFFFFFFF at 0x1000 gives 0 to 0xFFF and 0x1000 to 0xFFFFFFFF. An address that already starts
// an entry, 0 included, changes nothing.
void SplitAt(std::uint32_t at) {
    auto& m = g_java.map;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i].start < at && m[i].end >= at) {
            JavaMapEntry upper = m[i];
            upper.start = at;
            m[i].end = at - 1;
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(i) + 1, upper);
            return;
        }
    }
}

void Merge() {
    auto& m = g_java.map;
    // The index stays put after a merge, because the widened entry may also match its new
    // neighbour.
    for (std::size_t j = 0; j + 1 < m.size();) {
        if (m[j].end + 1 == m[j + 1].start && Same(m[j], m[j + 1])) {
            m[j].end = m[j + 1].end;
            m.erase(m.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        } else {
            ++j;
        }
    }
}

// Cuts the map at both ends of the range, so that each entry lies wholly inside or outside it,
// changes those inside, then joins equal neighbours again. On a fresh map, setting JAVA_VMSTOP for
// 0x1000 to 0x1FFF leaves three entries, the middle one with flags 0x3. A reversed range matches
// no entry and changes nothing.
void Apply(std::uint32_t start, std::uint32_t end, std::uint32_t bit, bool set, const JavaMapEntry* ip = nullptr) {
    Ensure();
    start &= g_java.addressMask;
    end &= g_java.addressMask;
    SplitAt(start);
    // When the range reaches the top of the space there is nothing above to cut off, and end + 1
    // could wrap to 0.
    if (end < g_java.addressMask) SplitAt(end + 1);
    for (JavaMapEntry& e : g_java.map) {
        if (e.start < start || e.end > end) continue;
        std::uint32_t value = set ? bit : 0;
        // A VM stop lies in VM code by definition here, so setting it sets JAVA_VM as well;
        // clearing it leaves JAVA_VM alone.
        if (bit == JAVA_VMSTOP && set) value |= JAVA_VM;
        // An instruction pointer descriptor is kept only for ranges already marked as VM, so the
        // VM attribute has to be given first.
        if (bit == JAVA_IP && !(e.flags & JAVA_VM)) continue;
        e.flags = value | (e.flags & ~bit);
        if (bit == JAVA_IP) {
            // Clearing zeroes the descriptor, so that Same can merge the entry with neighbours
            // that never had one.
            e.ipKind = set && ip ? ip->ipKind : 0;
            e.ipRegister = set && ip ? ip->ipRegister : 0;
            e.ipOffset = set && ip ? ip->ipOffset : 0;
        }
    }
    Merge();
}

// A range, a single address, or the whole space.
void ReadRange(std::uint32_t* start, std::uint32_t* end) {
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_EMPTY | CBF_ARG_SIMPLE);
    const ExprValue& r = PAR_Result();
    if (type == PAR_BIT_ADDRESS) {
        *start = *end = static_cast<std::uint32_t>(r.value.adr.address);
    } else if (type == PAR_BIT_ADDRRANGE) {
        *start = static_cast<std::uint32_t>(r.value.adrr.elemente[0].address);
        *end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
    } else {
        *start = 0;
        *end = g_java.addressMask;
    }
}

// Values: the attribute bit, with 0x100 for the No forms.
int MapAttribute(CommandValue value) {
    std::uint32_t start, end;
    ReadRange(&start, &end);
    CBF_EndOfArguments();
    // The low byte is the attribute bit and 0x100 turns the call into a clear: 0x102 clears
    // JAVA_VMSTOP.
    Apply(start, end, static_cast<std::uint32_t>(value & 0xFF), !(value & 0x100));
    return 1;
}

int MapReset(CommandValue) {
    CBF_EndOfArguments();
    JAVA_Reset();
    return 1;
}

int OnOff(CommandValue value) {
    CBF_EndOfArguments();
    g_java.on = static_cast<std::uint8_t>(value);
    return 1;
}

CommandEntry kVmTypes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "J2ME", nullptr, "  J2ME   ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "PEARL90", nullptr, " PEARL90 ", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int VmTypeCommand(CommandValue) {
    const CommandEntry* k = CBF_ReadKeywordArg(kVmTypes);
    CBF_EndOfArguments();
    g_java.type = k->value ? VmType::PEARL90 : VmType::J2ME;
    return 1;
}

CommandEntry kIpKinds[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "NONE", nullptr, "  NONE   ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "R", "REGISTER", "REGISTER ", 1, nullptr, nullptr},
    {CMD_KEYWORD, "F", "FRAME", "  FRAME  ", 2, nullptr, nullptr},
    {CMD_KEYWORD, "S", "STATIC", " STATIC  ", 3, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kRegisterPrompt[] = {
    {CMD_HEADER, nullptr, nullptr, "<register>", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The kind, then a register (REGISTER), a register and an offset (FRAME) or an address (STATIC),
// then the range.
int MapIp(CommandValue) {
    // Everything is parsed into a local descriptor first, so the map changes only after the whole
    // command line has been read.
    JavaMapEntry d{};
    d.ipKind = static_cast<int>(CBF_ReadKeywordArg(kIpKinds)->value);
    if (d.ipKind == 1 || d.ipKind == 2) {
        int index = EMU_ParseRegisterName(kRegisterPrompt);
        if (index < 0) CBF_RaiseError("##EMU_WRONGREG");
        d.ipRegister = static_cast<std::uint32_t>(index);
    }
    if (d.ipKind == 2) {
        CBF_ReadNumberArg(CBF_ValuePrompt);
        d.ipOffset = static_cast<std::uint32_t>(PAR_Result().value.u);
    }
    if (d.ipKind == 3) {
        std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_HEX | PAR_BIT_INTEGER | CBF_ARG_SIMPLE);
        const ExprValue& r = PAR_Result();
        if (type == PAR_BIT_ADDRESS) {
            d.ipRegister = static_cast<std::uint32_t>(r.value.adr.address);
            // For STATIC, ipRegister holds the address and ipOffset its access class. A plain
            // number leaves the class 0, which JAVA_UpdateAtStop replaces with ACCESS_D.
            d.ipOffset = r.value.adr.access;
        } else {
            d.ipRegister = static_cast<std::uint32_t>(r.value.u);
        }
    }
    std::uint32_t start, end;
    ReadRange(&start, &end);
    CBF_EndOfArguments();
    // NONE arrives as kind 0 and so removes the descriptor from the range.
    Apply(start, end, JAVA_IP, d.ipKind != 0, &d);
    return 1;
}

// A section's type code: the first four characters of its name after a leading dot.
bool JavaSection(const SectionRecord* s) {
    const char* n = s->name;
    int length = s->nameLength;
    if (length > 0 && n[0] == '.') ++n, --length;
    if (length < 4) return false;
    for (int i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(n[i])) != "JAVA"[i]) return false;
    return true;
}

int MapLoadAttributes(CommandValue) {
    CBF_EndOfArguments();
    JAVA_Reset();
    const SymIndex& ix = SYM_GetIndex(SYM_IX_SECTIONS);
    bool inRun = false;
    std::uint32_t runStart = 0, runEnd = 0;
    // Marks the collected run of Java sections as one bytecode range. A run goes from its first
    // start to its highest end, so gaps between its sections are marked too; a section of another
    // kind ends it.
    auto close = [&] {
        if (inRun && runEnd >= runStart) Apply(runStart, runEnd, JAVA_BYTECODE, true);
        inRun = false;
    };
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        const auto* sec = static_cast<const SectionRecord*>(ix.items[i]);
        // An empty section is skipped before the name test, so it neither extends nor ends a run.
        if (sec->end + 1 == sec->start) continue;   // no extent
        if (!JavaSection(sec)) {
            close();
            continue;
        }
        if (!inRun) runStart = sec->start;
        runEnd = inRun ? std::max(runEnd, sec->end) : sec->end;
        inRun = true;
    }
    close();
    return 1;
}

std::string Hex(std::uint32_t v) {
    char b[16];
    return std::string(b, static_cast<std::size_t>(WIN_FormatHex0x(b, v)));
}

std::string IpText(const JavaMapEntry& e) {
    if (!(e.flags & JAVA_IP)) return "";
    const int reg = static_cast<int>(e.ipRegister);
    switch (e.ipKind) {
    case 1: return std::string("REGISTER ") + EMU_RegisterNameOf(reg);
    case 2: {
        const auto offset = static_cast<std::int32_t>(e.ipOffset);
        // The offset is stored unsigned but shown with a sign: 0xFFFFFFFC becomes a minus and the
        // magnitude 4.
        std::string text = offset < 0 ? std::string("-") + Hex(0u - e.ipOffset) : Hex(e.ipOffset);
        return std::string("FRAME ") + EMU_RegisterNameOf(reg) + " " + text;
    }
    case 3: return std::string("STATIC ") + Hex(e.ipRegister);
    default: return "";
    }
}

// Cuts or pads the text to exactly the given width, which keeps the list columns aligned.
std::string Column(const std::string& text, std::size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// ---- The map window: the column header and a row per map entry, read from the map at each
// redraw so that an edit shows at the next refresh.

void PutRow(const std::string& text) {
    WIN_PutText(text);
    WIN_FillToEndOfLine(WIN_BlankCell());
}

int MapListRedraw(WindowRecord* w) {
    const std::vector<std::string> rows = JAVA_MapListRows();
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    PutRow(rows.front());
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    for (int line = std::max(0, out.clipTop); line <= out.clipBottom; ++line) {
        WIN_SetPosition(0, line);
        const std::size_t row = static_cast<std::size_t>(line) + 1;
        PutRow(row < rows.size() ? rows[row] : std::string());
    }
    std::size_t longest = 0;
    for (const std::string& row : rows) longest = std::max(longest, row.size());
    w->contentWidth = static_cast<int>(longest);
    w->contentHeight = static_cast<int>(rows.size() - 1);
    return 1;
}

int MapListChanged(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int MapList(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, 2, 0, 0, 0);
    if (!w) return 1;
    w->title = "Java.MAP.List";
    w->checkProc = MapListChanged;
    w->redraw = MapListRedraw;
    w->requestedHeight = std::max<int>(5, static_cast<int>(JAVA_Map().size()) + 1);
    WIN_ShowNewWindow();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kMapTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "VM", nullptr, "   VM    ", JAVA_VM, MapAttribute, "emu:j.map.vm"},
    {S, "NVM", "NOVM", "  NoVM   ", 0x100 | JAVA_VM, MapAttribute, "emu:j.map.nvm"},
    {S, "VMS", "VMSTOP", " VMStop  ", JAVA_VMSTOP, MapAttribute, "emu:j.map.vms"},
    {S, "NVMS", "NOVMSTOP", "NoVMStop ", 0x100 | JAVA_VMSTOP, MapAttribute, "emu:j.map.nvms"},
    {S, "BC", "BYTECODE", "ByteCode ", JAVA_BYTECODE, MapAttribute, "emu:j.map.bc"},
    {S, "NBC", "NOBYTECODE", "NoByteCode", 0x100 | JAVA_BYTECODE, MapAttribute, "emu:j.map.nbc"},
    {S, "IP", nullptr, "   IP    ", JAVA_IP, MapIp, "emu:j.map.ip"},
    {S, "LOADATTR", nullptr, "LOADATTR ", 0, MapLoadAttributes, "emu:j.map.loadattr"},
    {S, "L", "LIST", "  List   ", 0, MapList, "emu:j.map.l"},
    {S, "RES", "RESET", "  RESet  ", 0, MapReset, "emu:j.map.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int MapGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kMapTable)); }

CommandEntry kJavaTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "MAP", nullptr, "   MAP   ", 0, MapGroup, "emu:j.map"},
    {S, "VMTYPE", nullptr, " VMTYPE  ", 0, VmTypeCommand, "emu:j.vmtype"},
    {S, "ON", nullptr, "   ON    ", 1, OnOff, "emu:j.on"},
    {S, "OFF", nullptr, "   OFF   ", 0, OnOff, "emu:j.off"},
    {S, "RES", "RESET", "  RESet  ", 0, MapReset, "emu:j.map.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int JavaGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kJavaTable)); }

CommandEntry kCommands[] = {
    {CMD_GROUP, "J", "JAVA", "  Java   ", 0, JavaGroup, "emu:j"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Finds the first entry that starts above the offset and steps back one. The result is null for an
// offset above the address mask. The pointer goes into the map's storage, so it must not be kept
// across an edit.
const JavaMapEntry* Covering(std::uint32_t offset) {
    Ensure();
    auto& m = g_java.map;
    auto it = std::upper_bound(m.begin(), m.end(), offset, [](std::uint32_t v, const JavaMapEntry& e) { return v < e.start; });
    if (it == m.begin()) return nullptr;
    --it;
    return offset <= it->end ? &*it : nullptr;
}

bool Any(std::uint32_t bit) {
    for (const JavaMapEntry& e : g_java.map)
        if (e.flags & bit) return true;
    return false;
}

bool AtVmStop(std::uint32_t pc) {
    // Only the first address of a VM stop range counts as the stop, matching the breakpoints that
    // JAVA_GoWithVmStops sets.
    for (const JavaMapEntry& e : JAVA_Map())
        if ((e.flags & JAVA_VMSTOP) && e.start == pc) return true;
    return false;
}

// A register of the set by its keyword index: the word registers, or a byte half of R0-R7.
std::uint32_t RegisterValue(const RegisterBlock& r, std::uint32_t index) {
    if (index >= 0x28 && index < 0x38) {
        const std::uint32_t word = r.w[REG_R0 + (index - 0x28) / 2];
        return (index & 1) ? (word >> 8) & 0xFF : word & 0xFF;
    }
    return index < REG_WORDS ? r.w[index] : 0;
}

[[noreturn]] void Interrupted() {
    HOST_ReportInterrupted();
    CBF_StopQuietly();
}

}  // namespace

const std::vector<JavaMapEntry>& JAVA_Map() {
    Ensure();
    return g_java.map;
}

int JAVA_IsBytecodeAddress(AddressValue a) {
    // The access class decides first, so such an address counts as bytecode even while the
    // awareness is off.
    if (((a.access >> 16) & 0x3FFF) == (ACCESS_BYTECODE_CLASS >> 16)) return 1;
    if (!g_java.on || !Any(JAVA_BYTECODE)) return 0;
    const JavaMapEntry* e = Covering(a.offset);
    return e && (e->flags & JAVA_BYTECODE) ? 1 : 0;
}

int JAVA_InVmRange(AddressValue a) {
    if (!g_java.on || !Any(JAVA_VM)) return 0;
    const JavaMapEntry* e = Covering(a.offset);
    return e && (e->flags & JAVA_VM) ? 1 : 0;
}

std::uint32_t JAVA_MapLookup(AddressValue a, std::uint32_t* length) {
    const JavaMapEntry* e = Covering(a.offset);
    // The sum is done in 64 bits because an entry ending at 0xFFFFFFFF would wrap to 0. The length
    // runs from the address to the end of its entry and is capped: address 0 in a fresh map has
    // 0x100000000 bytes left and reports 0x40000000.
    std::uint64_t to = e ? static_cast<std::uint64_t>(e->end) + 1 : static_cast<std::uint64_t>(g_java.addressMask) + 1;
    std::uint64_t n = to - a.offset;
    if (length) *length = n > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(n);
    return e ? e->flags : 0;
}

VmType JAVA_VmType() { return g_java.type; }
int JAVA_AwarenessOn() { return g_java.on; }
// Clears the map only; the on state and the VM type stay as they were.
void JAVA_Reset() {
    g_java.map.clear();
    Ensure();
}

void JAVA_UpdateAtStop() {
    // Cleared first, so that every early return below leaves the instruction pointer invalid.
    g_java.ipValid = 0;
    const RegisterBlock& r = LINK_Registers(0);
    if (!g_java.on || !Any(JAVA_VM)) return;
    // Map entries are stored masked, so the PC needs the same mask before the lookup.
    const JavaMapEntry* e = Covering(r.w[REG_XPC] & g_java.addressMask);
    if (!e || !(e->flags & JAVA_VM) || !(e->flags & JAVA_IP)) return;
    std::uint32_t value = 0;
    switch (e->ipKind) {
    case 1:
        if (!r.w[REG_VALID]) return;
        value = RegisterValue(r, e->ipRegister);
        break;
    case 2:
        if (!r.w[REG_VALID]) return;
        // The sum wraps at 32 bits, which makes negative frame offsets work: a register of 0x1000
        // and an offset of 0xFFFFFFF8 read from 0xFF8.
        if (EMU_ReadLong(AddressValue{RegisterValue(r, e->ipRegister) + e->ipOffset, ACCESS_D}, &value) != 1) return;
        break;
    case 3:
        if (EMU_ReadLong(AddressValue{e->ipRegister, e->ipOffset ? e->ipOffset : ACCESS_D}, &value) != 1) return;
        break;
    default: return;
    }
    g_java.ip = value;
    g_java.ipValid = 1;
}

int JAVA_VmIpValid() { return g_java.ipValid && LINK_Registers(0).w[REG_VALID] ? 1 : 0; }
std::uint32_t JAVA_VmIp() { return g_java.ip; }

// With usable breakpoints this starts the target and does no waiting of its own, so a caller that
// needs the stop has to wait for it, as JAVA_StepOver does. The stepping fallback returns only
// once a stop is reached.
void JAVA_GoWithVmStops() {
    std::vector<AddressValue> stops;
    for (const JavaMapEntry& e : JAVA_Map())
        if (e.flags & JAVA_VMSTOP) stops.push_back(AddressValue{e.start, ACCESS_P});
    for (const AddressValue& a : stops) EMU_AddTemporaryBreakpoint(BP_PROGRAM, 0, a);
    if (EMU_State().bpValidity >= 0) {
        EMU_StartTarget(EMU_RunRequest(RunKind::Go, RUN_UNANNOUNCED));
        return;
    }
    // Without breakpoints: instruction steps until a VM stop.
    EMU_ClearTemporaryBreakpoints();
    for (;;) {
        // The step comes before the comparison, so a PC already on a VM stop moves on instead of
        // ending the run at once. With no stops in the map, only a user break ends this loop.
        EMU_StepOneInstruction();
        EMU_ReadRegistersNow();
        const std::uint32_t pc = LINK_Registers(0).w[REG_XPC];
        for (const AddressValue& a : stops)
            if (a.offset == pc) return;
        if (HOST_CheckBreak(0)) Interrupted();
    }
}

int JAVA_StepHandOver() {
    // The instruction pointer depends on the current registers, so they are read before its
    // validity is tested.
    EMU_ReadRegistersNow();
    if (!JAVA_VmIpValid()) return 0;
    JAVA_GoWithVmStops();
    return 1;
}

int JAVA_StepOver() {
    EMU_ReadRegistersNow();
    if (!JAVA_VmIpValid()) return 0;
    EmulatorState& st = EMU_State();
    if (st.bpValidity < 0) WIN_RaiseError("#emu_bpinvalid");
    AddressValue at{g_java.ip, ACCESS_D};
    DisResult d;
    // Moves the address past the current bytecode, which makes it the return point for a call.
    if (DIS_SkipBytecodeInstruction(&at, DIS_ANALYSIS, nullptr, &d) != 1) EMU_RaiseError();
    // Without this flow bit there is no call to run over, and an ordinary step does the job.
    if (!(d.flow & 0x40)) {
        EMU_Step();
        return 1;
    }
    // The bytecode after the call is reached when the VM stops with its instruction pointer
    // there: a breakpoint written into the bytecode would only corrupt it, since the CPU never
    // executes it.
    const std::uint32_t after = at.offset;
    EMU_SwapBackRegisterView();
    EMU_CountQueuedStepKeys();
    st.stepState = 2;
    for (;;) {
        JAVA_GoWithVmStops();
        while (EMU_WaitAndAfterStop(1000)) {
            if (HOST_CheckBreak(0)) {
                EMU_Break();
                Interrupted();
            }
        }
        EMU_ReadRegistersNow();
        // Passing a VM stop inside the called method is normal, so the loop runs on until the
        // instruction pointer equals the address after the call. It gives up when the pointer
        // cannot be read or when the target halted somewhere other than a VM stop, such as at a
        // user breakpoint.
        if (!JAVA_VmIpValid() || !AtVmStop(LINK_Registers(0).w[REG_XPC]) || g_java.ip == after) break;
        if (HOST_CheckBreak(0)) Interrupted();
    }
    EMU_CountQueuedStepKeys();
    return 1;
}

// The optional columns appear only if some entry has their attribute. Header and rows use the same
// widths, 22 for the address, 24 for vm with ip, 7 for vmstop and 9 for bytecode, so both must be
// changed together. Trailing blanks are cut from the rows, since the window takes its width from
// the longest one.
std::vector<std::string> JAVA_MapListRows() {
    const bool vm = Any(JAVA_VM), vmstop = Any(JAVA_VMSTOP), bytecode = Any(JAVA_BYTECODE);
    std::string header = Column("address", 22);
    if (vm) header += std::string(" vm ") + Column("ip", 20);
    if (vmstop) header += " vmstop";
    if (bytecode) header += " bytecode";
    std::vector<std::string> rows{header};
    for (const JavaMapEntry& e : JAVA_Map()) {
        char fixed[40] = {};
        int n = EMU_FormatRangeFixed(fixed, AddressValue{e.start, 0}, AddressValue{e.end, 0});
        std::string row(fixed, static_cast<std::size_t>(n));
        if (row.size() < 22) row.insert(0, 22 - row.size(), ' ');
        if (vm) row += std::string(e.flags & JAVA_VM ? " vm " : "    ") + Column(IpText(e), 20);
        if (vmstop) row += e.flags & JAVA_VMSTOP ? " vmstop" : "       ";
        if (bytecode) row += e.flags & JAVA_BYTECODE ? " bytecode" : "         ";
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}
CommandEntry* JAVA_CommandTable() { return kCommands; }
// Leaves the map empty; the next access through Ensure builds the default entry again.
void JAVA_ResetForTests() { g_java = JavaState{}; }
