#include "views/java.h"

#include <algorithm>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "expr/expr.h"

namespace {

struct JavaState {
    std::vector<JavaMapEntry> map;
    VmType type = VmType::J2ME;
    std::uint8_t on = 0;
    std::uint32_t addressMask = 0xFFFFFFFFu;
};
JavaState g_java;

bool Same(const JavaMapEntry& a, const JavaMapEntry& b) {
    return a.flags == b.flags && a.ipKind == b.ipKind && a.ipRegister == b.ipRegister && a.ipOffset == b.ipOffset;
}

void Ensure() {
    if (g_java.map.empty()) g_java.map.push_back(JavaMapEntry{0, g_java.addressMask, 0, 0, 0, 0});
}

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
    for (std::size_t j = 0; j + 1 < m.size();) {
        if (m[j].end + 1 == m[j + 1].start && Same(m[j], m[j + 1])) {
            m[j].end = m[j + 1].end;
            m.erase(m.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        } else {
            ++j;
        }
    }
}

void Apply(std::uint32_t start, std::uint32_t end, std::uint32_t bit, bool set) {
    Ensure();
    start &= g_java.addressMask;
    end &= g_java.addressMask;
    SplitAt(start);
    if (end < g_java.addressMask) SplitAt(end + 1);
    for (JavaMapEntry& e : g_java.map) {
        if (e.start < start || e.end > end) continue;
        std::uint32_t value = set ? bit : 0;
        if (bit == JAVA_VMSTOP && set) value |= JAVA_VM;
        if (bit == JAVA_IP && !(e.flags & JAVA_VM)) continue;
        e.flags = value | (e.flags & ~bit);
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

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kMapTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "VM", nullptr, "   VM    ", JAVA_VM, MapAttribute, "emu:j.map.vm"},
    {S, "NVM", "NOVM", "  NoVM   ", 0x100 | JAVA_VM, MapAttribute, "emu:j.map.nvm"},
    {S, "VMS", "VMSTOP", " VMStop  ", JAVA_VMSTOP, MapAttribute, "emu:j.map.vms"},
    {S, "NVMS", "NOVMSTOP", "NoVMStop ", 0x100 | JAVA_VMSTOP, MapAttribute, "emu:j.map.nvms"},
    {S, "BC", "BYTECODE", "ByteCode ", JAVA_BYTECODE, MapAttribute, "emu:j.map.bc"},
    {S, "NBC", "NOBYTECODE", "NoByteCode", 0x100 | JAVA_BYTECODE, MapAttribute, "emu:j.map.nbc"},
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

}  // namespace

const std::vector<JavaMapEntry>& JAVA_Map() {
    Ensure();
    return g_java.map;
}

int JAVA_IsBytecodeAddress(AddressValue a) {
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
    std::uint64_t to = e ? static_cast<std::uint64_t>(e->end) + 1 : static_cast<std::uint64_t>(g_java.addressMask) + 1;
    std::uint64_t n = to - a.offset;
    if (length) *length = n > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(n);
    return e ? e->flags : 0;
}

VmType JAVA_VmType() { return g_java.type; }
int JAVA_AwarenessOn() { return g_java.on; }
void JAVA_Reset() {
    g_java.map.clear();
    Ensure();
}
CommandEntry* JAVA_CommandTable() { return kCommands; }
void JAVA_ResetForTests() { g_java = JavaState{}; }
