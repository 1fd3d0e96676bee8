/*
 * Keeps the CPU, operating mode and options of the VOTH system in g_v and turns them into what the
 * controller and the memory map need. A SYStem command writes its setting and then has the
 * settings applied; EMU_BuildCpuConfig packs them into a record and, as a side effect, works out
 * the on-chip regions and the address width. EMU_VothApply sends that record and marks the regions
 * in the map, while EMU_VothModeWorker sends it with a new system mode and brings registers and
 * run state into line. The command tables are shared, changeable state: SetVisibility adjusts them
 * to CPU, pod and system state before a command is dispatched.
 */
#include "debug/voth.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/store.h"
#include "core/timing.h"
#include "cpu/cpucode.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/counter_hooks.h"
#include "debug/flagmem.h"
#include "debug/view_hooks.h"
#include "debug/mapper.h"
#include "debug/runtime.h"
#include "debug/system.h"
#include "debug/system_windows.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/boot.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/target.h"
#include "script/vlq.h"
#include "win/msgline.h"

namespace {

// ---- The CPUs ----------------------------------------------------------------------------------

struct VothCpu {
    const char* name;
    // Identifies the CPU in the commands, the pod rows and the first byte of the configuration
    // record.
    std::uint8_t code;
    // Both are indexes into VothSettings::familyFlags.
    std::uint8_t family, family2;   // family flags (0: none)
    bool h8s;
    // Sizes in bytes. A ROM size of 0 takes away the operating modes that use internal ROM.
    std::uint32_t rom, ram;
    int windowMask;
    // Null marks a CPU without properties; EMU_VothSetupCpu then ignores the rest of the row and
    // keeps its defaults.
    const char* group;
};

// These fill the h8s column of the rows below.
constexpr bool S = true, H = false;
// The position of a row is also its position among the CPU entries of CpuTable, and
// EMU_VothSystemReset relies on that. A code must occur only once, since FindCpu stops at the
// first match.
const VothCpu kCpus[] = {
    {"H8S2120", 20, 2, 0, S, 0x8000, 0x780, 7, "2128"},   {"H8S2122", 22, 2, 0, S, 0x10000, 0x780, 7, "2128"},
    {"H8S2123", 23, 2, 0, S, 0x18000, 0xF80, 7, "2128"},  {"H8S2124", 24, 2, 0, S, 0x20000, 0xF80, 7, "2128"},
    {"H8S2126", 26, 2, 0, S, 0x8000, 0x780, 7, "2128"},   {"H8S2127", 27, 2, 0, S, 0x10000, 0x780, 7, "2128"},
    {"H8S2128", 28, 2, 0, S, 0x20000, 0xF80, 7, "2128"},  {"H8S2130", 30, 1, 0, S, 0x8000, 0x780, 7, "2148"},
    {"H8S2132", 32, 1, 0, S, 0x10000, 0x780, 7, "2148"},  {"H8S2133", 33, 1, 0, S, 0x18000, 0xF80, 7, "2148"},
    {"H8S2134", 34, 1, 0, S, 0x20000, 0xF80, 7, "2148"},  {"H8S2137", 37, 1, 0, S, 0x10000, 0x780, 7, "2148"},
    {"H8S2138", 38, 1, 0, S, 0x20000, 0xF80, 7, "2148"},  {"H8S2142", 12, 3, 0, S, 0x10000, 0x780, 7, "2148"},
    {"H8S2143", 13, 3, 0, S, 0x18000, 0xF80, 7, "2148"},  {"H8S2144", 14, 3, 0, S, 0x20000, 0xF80, 7, "2148"},
    {"H8S2147", 17, 3, 0, S, 0x10000, 0x780, 7, "2148"},  {"H8S2148", 18, 3, 0, S, 0x20000, 0xF80, 7, "2148"},
    {"H8S2214", 120, 10, 0, S, 0x20000, 0x3000, 11, "2214"}, {"H8S2223", 83, 10, 0, S, 0x10000, 0x1000, 11, "2238"},
    {"H8S2225", 85, 10, 0, S, 0x20000, 0x1000, 11, "2238"}, {"H8S2227", 87, 10, 0, S, 0x20000, 0x4000, 11, "2238"},
    {"H8S2233", 93, 8, 0, S, 0x10000, 0x1000, 11, "2238"}, {"H8S2235", 95, 8, 0, S, 0x20000, 0x1000, 11, "2238"},
    {"H8S2236", 96, 8, 0, S, 0x20000, 0x2000, 11, "2238"}, {"H8S2237", 97, 8, 0, S, 0x20000, 0x4000, 11, "2238"},
    {"H8S2238", 98, 8, 0, S, 0x40000, 0x4000, 11, "2238"}, {"H8S2240", 40, 11, 0, S, 0, 0x1000, 7, "2246"},
    {"H8S2241", 41, 11, 0, S, 0x8000, 0x1000, 7, "2246"}, {"H8S2242", 42, 11, 0, S, 0, 0x2000, 7, "2246"},
    {"H8S2243", 43, 11, 0, S, 0x10000, 0x1000, 7, "2246"}, {"H8S2244", 44, 11, 0, S, 0x10000, 0x2000, 7, "2246"},
    {"H8S2245", 45, 11, 0, S, 0x20000, 0x1000, 7, "2246"}, {"H8S2246", 46, 11, 0, S, 0x20000, 0x2000, 7, "2246"},
    {"H8S2310", 110, 5, 0, S, 0, 0x800, 7, "2338"},       {"H8S2311", 111, 5, 0, S, 0x8000, 0x800, 7, "2338"},
    {"H8S2312", 112, 5, 0, S, 0, 0x2000, 7, "2338"},      {"H8S2316", 116, 5, 0, S, 0x10000, 0x2000, 7, "2338"},
    {"H8S2318", 117, 5, 0, S, 0x40000, 0x2000, 7, "2338"}, {"H8S2320", 100, 5, 0, S, 0, 0x1000, 7, "2338"},
    {"H8S2322", 72, 5, 0, S, 0, 0x2000, 7, "2338"},       {"H8S2323", 74, 5, 0, S, 0x8000, 0x2000, 7, "2338"},
    {"H8S2324", 102, 5, 0, S, 0, 0x8000, 7, "2338"},      {"H8S2327", 77, 5, 0, S, 0x20000, 0x2000, 7, "2338"},
    {"H8S2328", 78, 5, 0, S, 0x40000, 0x2000, 7, "2338"}, {"H8S2329", 104, 5, 0, S, 0x60000, 0x8000, 7, "2338"},
    {"H8S2332", 82, 4, 0, S, 0, 0x2000, 7, "2338"},       {"H8S2337", 88, 4, 0, S, 0x20000, 0x2000, 7, "2338"},
    {"H8S2338", 89, 4, 0, S, 0x40000, 0x2000, 7, "2338"}, {"H8S2339", 90, 4, 0, S, 0x60000, 0x8000, 7, "2338"},
    {"H8S2340", 70, 7, 0, S, 0, 0x800, 7, "2345"},        {"H8S2341", 71, 7, 0, S, 0x8000, 0x1000, 7, "2345"},
    {"H8S2343", 73, 7, 0, S, 0x10000, 0x800, 7, "2345"},  {"H8S2345", 75, 7, 0, S, 0x20000, 0x800, 7, "2345"},
    {"H8S2350", 50, 6, 0, S, 0, 0x800, 7, "2351"},        {"H8S2351", 51, 6, 0, S, 0x10000, 0x800, 7, "2351"},
    {"H8S2352", 52, 6, 0, S, 0, 0x400, 7, "2357"},        {"H8S2353", 53, 6, 0, S, 0x10000, 0x1000, 7, "2355"},
    {"H8S2355", 55, 6, 0, S, 0x20000, 0x1000, 7, "2355"}, {"H8S2357", 57, 6, 0, S, 0x20000, 0x2000, 7, "2357"},
    {"H8S2390", 144, 6, 0, S, 0, 0x1000, 7, "2357"},      {"H8S2392", 146, 6, 0, S, 0, 0x2000, 7, "2357"},
    {"H8S2394", 148, 6, 0, S, 0, 0x8000, 7, "2357"},      {"H8S2398", 152, 6, 0, S, 0x40000, 0x2000, 7, "2357"},
    {"H8S2611", 153, 13, 0, S, 0x10000, 0x1000, 11, "2612"}, {"H8S2612", 154, 13, 0, S, 0x20000, 0x1000, 11, "2612"},
    {"H8S2621", 61, 13, 0, S, 0x10000, 0x1000, 11, "2623"}, {"H8S2622", 62, 13, 0, S, 0x20000, 0x2000, 11, "2623"},
    {"H8S2623", 64, 13, 0, S, 0x40000, 0x3000, 11, "2623"}, {"H8S2626", 68, 13, 0, S, 0x40000, 0x3000, 11, "2623"},
    {"H8S2631", 58, 12, 0, S, 0x20000, 0x2000, 11, "2633"}, {"H8S2632", 59, 12, 0, S, 0x30000, 0x3000, 11, "2633"},
    {"H8S2633", 66, 12, 0, S, 0x40000, 0x4000, 11, "2633"}, {"H8S2636", 67, 9, 12, S, 0x20000, 0x1000, 11, "2623"},
    {"H8S2639", 69, 9, 12, S, 0x40000, 0x3000, 11, "2623"}, {"H8S2653", 63, 14, 0, S, 0x10000, 0x1000, 7, "2655"},
    {"H8S2655", 65, 14, 0, S, 0x20000, 0x1000, 7, "2655"},
    {"H8/3006", 192, 10, 0, H, 0, 0x1000, 19, "3067"},    {"H8/3007", 193, 10, 0, H, 0, 0x1000, 19, "3067"},
    {"H8/3008", 194, 10, 0, H, 0, 0x4000, 19, "3067"},    {"H8/3060", 201, 10, 0, H, 0x10000, 0x800, 19, "3062"},
    {"H8/3061", 202, 10, 0, H, 0x18000, 0x1000, 19, "3062"}, {"H8/3062", 203, 10, 0, H, 0x20000, 0x1000, 19, "3062"},
    {"H8/3064", 204, 10, 0, H, 0x40000, 0x2000, 19, "3062"}, {"H8/3065", 205, 10, 0, H, 0x10000, 0x800, 19, "3067"},
    {"H8/3066", 206, 10, 0, H, 0x18000, 0x1000, 19, "3067"}, {"H8/3067", 207, 10, 0, H, 0x20000, 0x1000, 19, "3067"},
    {"H8/3068", 208, 10, 0, H, 0x30000, 0x4000, 19, "3067"}, {"H8/3069", 209, 10, 0, H, 0x40000, 0x4000, 19, "3067"},
    // Without properties of their own.
    {"H8/3044", 195, 0, 0, S, 0, 0, 7, nullptr}, {"H8/3045", 196, 0, 0, S, 0, 0, 7, nullptr},
    {"H8/3046", 197, 0, 0, S, 0, 0, 7, nullptr}, {"H8/3047", 198, 0, 0, S, 0, 0, 7, nullptr},
    {"H8/3048", 199, 0, 0, S, 0, 0, 7, nullptr}, {"H8/3052", 200, 0, 0, S, 0, 0, 7, nullptr},
};
constexpr int kCpuCount = sizeof kCpus / sizeof kCpus[0];
// Adding or dropping a row stops the build until this number is changed as well.
static_assert(kCpuCount == 95);

// Returns null for a code without a row; callers have to test for it.
const VothCpu* FindCpu(int code) {
    for (const VothCpu& c : kCpus)
        if (c.code == code) return &c;
    return nullptr;
}

// Operating modes.
enum : std::uint8_t { H_EXP1M8, H_EXP1M16, H_EXP16M8, H_EXP16M16, H_ROM1M8, H_ROM16M8, H_SINGLE64K, H_SINGLE1M };
// Mode numbers have a meaning only together with the CPU class: 3 is EXP16M16 for the H8/300H but
// ROM64K8 for the H8S. In both lists the modes with external memory alone come first, and
// EMU_BuildCpuConfig depends on that when it compares with 3 or 2.
enum : std::uint8_t { S_EXP64K8, S_EXP16M8, S_EXP16M16, S_ROM64K8, S_ROM16M8, S_SINGLE64K, S_SINGLE16M };

struct ModeName {
    const char* name;
    std::uint8_t value;
};
// Order and values must follow the enumerators, because SetVisibility uses an enumerator as the
// position of the entry.
const ModeName kH300Modes[] = {{"EXP1M8", 0}, {"EXP1M16", 1}, {"EXP16M8", 2}, {"EXP16M16", 3},
                               {"ROM1M8", 4}, {"ROM16M8", 5}, {"SINGLE64K", 6}, {"SINGLE1M", 7}};
const ModeName kH8sModes[] = {{"EXP64K8", 0}, {"EXP16M8", 1}, {"EXP16M16", 2}, {"ROM64K8", 3},
                              {"ROM16M8", 4}, {"SINGLE64K", 5}, {"SINGLE16M", 6}};
// CpuTable computes entry positions from these counts, so they must match the lengths of the two
// lists above.
constexpr int kH300Count = 8, kH8sCount = 7;

struct VothState {
    VothSettings settings;
    // Set while EMU_VothForceSystemDown runs, so that a nested call returns at once.
    int forcingDown = 0;
    std::string description = "  H8S2240  2246";
};
VothState g_v;

VothSettings& V() { return g_v.settings; }
int PodType() { return LINK_VothCpuType(); }

int SelectCpu(CommandValue value);
int SetOperatingMode(CommandValue value);

// Centres a name in nine columns, with the odd blank on the right: EXP1M8 gets one blank before
// and two after. A name must not be longer than nine characters, or the unsigned subtraction wraps
// around.
std::string Padded(const char* name) {
    const std::size_t n = std::strlen(name), left = (9 - n) / 2;
    return std::string(left, ' ') + name + std::string(9 - n - left, ' ');
}

// SYStem.CPU of this variant: the H8/300H operating modes, the H8S ones, then the CPUs.
struct CpuTable {
    // Owns the label texts that the entries point to, so it must live as long as they do.
    std::vector<std::string> labels;
    std::vector<CommandEntry> entries;
    CpuTable() {
        // Room for all 8 + 7 + 95 = 110 labels is taken beforehand. The entries keep c_str()
        // pointers, and a short string may hold its characters inside the object, so a
        // reallocation while the list grows could leave earlier entries pointing at freed memory.
        labels.reserve(kH300Count + kH8sCount + kCpuCount);
        entries.push_back({CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"});
        auto add = [&](const char* name, CommandValue value, CommandHandler handler) {
            labels.push_back(Padded(name));
            entries.push_back({CMD_SUBCOMMAND, name, nullptr, labels.back().c_str(), value, handler, "emu:sys.cpu"});
        };
        for (const ModeName& m : kH300Modes) add(m.name, m.value, SetOperatingMode);
        for (const ModeName& m : kH8sModes) add(m.name, m.value, SetOperatingMode);
        for (const VothCpu& c : kCpus) add(c.name, c.code, SelectCpu);
        entries.push_back({0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    }
    CommandEntry* All() { return entries.data(); }
    // The 1 steps over the header entry.
    CommandEntry* H300Mode(int i) { return &entries[1 + static_cast<std::size_t>(i)]; }
    CommandEntry* H8sMode(int i) { return &entries[1 + kH300Count + static_cast<std::size_t>(i)]; }
    // CPU 0 is entry 1 + 8 + 7 = 16.
    CommandEntry* Cpu(int i) { return &entries[1 + kH300Count + kH8sCount + static_cast<std::size_t>(i)]; }
    // From SINGLE1M to the end.
    CommandEntry* FromSingle1M() { return H300Mode(H_SINGLE1M); }
};
// Built on first use and kept until the program ends, so pointers to its entries stay valid.
CpuTable& Cpus() {
    static CpuTable table;
    return table;
}

// Changes just the one flag and leaves the other flags of the entry alone.
void Disable(CommandEntry* e, bool off) {
    if (off) e->flags |= CMD_DISABLED;
    else e->flags &= ~CMD_DISABLED;
}

// The CPUs each pod type offers, with its defaults.
struct PodRow {
    int type;
    // The CPU, operating mode and two option values that a system reset selects for this pod. The
    // CPU must also be among the codes, since the reset enables no others.
    std::uint8_t cpu, mode, v33, eae;
    std::vector<int> codes;
};
// A pod type without a row keeps the general defaults of EMU_VothSystemReset and has no CPU
// enabled by it.
const std::vector<PodRow>& PodRows() {
    static const std::vector<PodRow> rows = {
        {0xF6, 153, 6, 0, 0, {153, 154}},
        {0xF7, 207, 1, 1, 0, {192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209}},
        {0xF8, 83, 1, 1, 0, {120, 83, 85, 87, 93, 95, 97, 98}},
        {0xF9, 67, 1, 0, 0, {67, 69}},
        {0xFA, 89, 1, 1, 1, {110, 111, 112, 116, 117, 100, 72, 74, 102, 77, 78, 104, 82, 88, 89, 90}},
        {0xFB, 66, 1, 0, 0, {61, 62, 64, 68, 58, 59, 66}},
        {0xFC, 83, 1, 1, 0, {83, 85, 87, 93, 95, 97, 98}},
        {0xFD, 20, 0, 0, 0, {20, 22, 23, 24, 26, 27, 28}},
        {0xFE, 12, 0, 0, 0, {30, 32, 33, 34, 37, 38, 12, 13, 14, 17, 18}},
        {0xFF, 40, 1, 0, 1, {40, 41, 42, 43, 44, 45, 46, 70, 71, 73, 75, 50, 51, 52, 53, 55, 57, 144, 146, 148, 152, 63, 65}},
    };
    return rows;
}

bool PodIn(std::initializer_list<int> types) {
    for (int t : types)
        if (t == PodType()) return true;
    return false;
}

// ---- Option and mode tables ----------------------------------------------------------------------

std::uint8_t* OptionByte(CommandValue v) { return reinterpret_cast<std::uint8_t*>(&g_v.settings) + v; }
// The command's value is a byte offset into the settings, so one handler serves many options. The
// field has to be a single byte, because the on/off reader gets a byte pointer.
std::uint8_t* SharedByte(CommandValue v) { return reinterpret_cast<std::uint8_t*>(&EMU_Settings()) + v; }

// For TPU3 the value is the offset of optTpu plus 3, so the fourth byte of that array is written.
// The settings are applied afterwards and so go out with the new value.
int OptionOnOff(CommandValue value) {
    CBF_ReadLastOnOff(OptionByte(value));
    EMU_ApplySystemSettings();
    return 1;
}
int SharedOnOff(CommandValue value) {
    CBF_ReadLastOnOff(SharedByte(value));
    EMU_ApplySystemSettings();
    return 1;
}

#define VO(field) static_cast<CommandValue>(offsetof(VothSettings, field))
#define SO(field) static_cast<CommandValue>(offsetof(SystemSettings, field))
constexpr std::uint32_t C = CMD_SUBCOMMAND;
// SetVisibility enables and disables entries by their short names, so a renamed option must be
// renamed there too.
CommandEntry kOptionTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "V33", nullptr, "   V33   ", VO(optV33), OptionOnOff, "+SYS_O_V33"},
    {C, "EAE", nullptr, "   EAE   ", VO(optEae), OptionOnOff, "+SYS_O_EAE"},
    {C, "IMASKASM", nullptr, "IMASKASM ", SO(imaskAsm), SharedOnOff, nullptr},
    {C, "IMASKHLL", nullptr, "IMASKHLL ", SO(imaskHll), SharedOnOff, nullptr},
    {C, "TPU0", nullptr, "  TPU0   ", VO(optTpu) + 0, OptionOnOff, "+SYS_O_TPU0"},
    {C, "TPU1", nullptr, "  TPU1   ", VO(optTpu) + 1, OptionOnOff, "+SYS_O_TPU1"},
    {C, "TPU2", nullptr, "  TPU2   ", VO(optTpu) + 2, OptionOnOff, "+SYS_O_TPU2"},
    {C, "TPU3", nullptr, "  TPU3   ", VO(optTpu) + 3, OptionOnOff, "+SYS_O_TPU3"},
    {C, "TPU4", nullptr, "  TPU4   ", VO(optTpu) + 4, OptionOnOff, "+SYS_O_TPU4"},
    {C, "TPU5", nullptr, "  TPU5   ", VO(optTpu) + 5, OptionOnOff, "+SYS_O_TPU5"},
    {C, "T8_0", nullptr, "  T8_0   ", VO(optT8) + 0, OptionOnOff, "+SYS_O_T8_0"},
    {C, "T8_1", nullptr, "  T8_1   ", VO(optT8) + 1, OptionOnOff, "+SYS_O_T8_1"},
    {C, "T8_2", nullptr, "  T8_2   ", VO(optT8) + 2, OptionOnOff, "+SYS_O_T8_2"},
    {C, "T8_3", nullptr, "  T8_3   ", VO(optT8) + 3, OptionOnOff, "+SYS_O_T8_3"},
    {C, "RAME", nullptr, "  RAME   ", VO(optRame), OptionOnOff, "+SYS_O_RAME"},
    {C, "SUBCLK", nullptr, " SUBCLK  ", VO(optSubClk), OptionOnOff, "+SYS_O_SUBCLK"},
    {C, "RW", "ROMWRITE", "RomWrite ", VO(optRomWrite), OptionOnOff, "+SYS_O_RW"},
    {C, "LRAM", "LARGERAM", "LargeRAM ", VO(optLargeRam), OptionOnOff, "+SYS_O_LRAM"},
    {C, "NEWMAP", nullptr, " NEWMAP  ", VO(optNewMap), OptionOnOff, "+SYS_O_NEWMAP"},
    {C, "DIAG", nullptr, "         ", SO(diag), SharedOnOff, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef VO
#undef SO

int ModeCommand(CommandValue value);
// The values are the system modes sent to the controller. Go is special: EMU_VothModeWorker
// records it as state 9, so the mode shown afterwards is EmulExt.
CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "RES", "RESET", "  RESet  ", 0, ModeCommand, nullptr},
    {C, "AI", "ALONEINT", "AloneInt ", 6, ModeCommand, nullptr},
    {C, "AE", "ALONEEXT", "AloneExt ", 7, ModeCommand, nullptr},
    {C, "EI", "EMULINT", " EmulInt ", 8, ModeCommand, nullptr},
    {C, "EE", "EMULEXT", " EmulExt ", 9, ModeCommand, nullptr},
    {C, "G", "GO", "   Go    ", 2, ModeCommand, "+SYS_M_G"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Shared by MemAccess and CpuAccess. The caller passes the byte to change and the table in which
// the keyword for the message is looked up.
int StoreAccess(std::uint8_t& setting, CommandValue value, const char* text, const CommandEntry* table) {
    CBF_EndOfArguments();
    setting = static_cast<std::uint8_t>(value);
    EMU_ApplySystemSettings();
    WIN_PrintSettingKeyword(text, table, static_cast<int>(value));
    return 1;
}
int SetMemAccess(CommandValue value);
int SetCpuAccess(CommandValue value);
// The values go into the configuration record as they stand; a system reset selects 2, Request.
CommandEntry kMemAccessTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "R", "REQUEST", " Request ", 2, SetMemAccess, "+SYS_MA_R"},
    {C, "D", "DENIED", " Denied  ", 3, SetMemAccess, "+SYS_MA_D"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kCpuAccessTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "E", "ENABLE", " Enable  ", 1, SetCpuAccess, "+SYS_CA_E"},
    {C, "D", "DENIED", " Denied  ", 0, SetCpuAccess, "+SYS_CA_D"},
    {C, "N", "NONSTOP", " Nonstop ", 2, SetCpuAccess, "+SYS_CA_N"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int SetMemAccess(CommandValue value) { return StoreAccess(EMU_Settings().memAccess, value, "access: ", kMemAccessTable); }
int SetCpuAccess(CommandValue value) { return StoreAccess(EMU_Settings().cpuAccess, value, "cpuaccess: ", kCpuAccessTable); }

void PrintMode() { WIN_PrintSettingKeyword("emulation mode: ", kModeTable, EMU_State().systemState); }

// ---- Commands ----------------------------------------------------------------------------------

int ModeCommand(CommandValue value) {
    CBF_EndOfArguments();
    int mode = static_cast<int>(value);
    // 10 and 11 are the Down and Up commands and not modes themselves. Down becomes 0, and Up
    // returns to the last mode chosen by name: after EmulInt, Down and then Up gives 8 again.
    // RESet has the value 0 and is not remembered, so it does not disturb a later Up.
    if (value == 10) mode = 0;
    else if (value == 11) mode = V().upMode;
    else if (value != 0) V().upMode = mode;
    EMU_VothModeWorker(static_cast<std::uint32_t>(mode));
    // The state is polled before it is printed, so the message shows what the system reports after
    // the change.
    LINK_PollEmulatorState(0);
    PrintMode();
    return 1;
}

int ModeGroup(CommandValue) {
    PrintMode();
    // With nothing more on the line the command only shows the current mode.
    if (*CBF_Cursor() == 0) return CBF_EndOfArguments();
    return CBF_ReadKeywordAndRun(kModeTable);
}
int OptionGroup(CommandValue) { return CBF_ReadKeywordAndRun(kOptionTable); }
int CpuGroup(CommandValue) { return CBF_ReadKeywordAndRun(Cpus().All()); }
int MemAccessGroup(CommandValue) {
    WIN_PrintSettingKeyword("access: ", kMemAccessTable, EMU_Settings().memAccess);
    return CBF_ReadKeywordAndRun(kMemAccessTable);
}
int CpuAccessGroup(CommandValue) {
    WIN_PrintSettingKeyword("cpuaccess: ", kCpuAccessTable, EMU_Settings().cpuAccess);
    return CBF_ReadKeywordAndRun(kCpuAccessTable);
}
int AutoAccess(CommandValue) {
    CBF_ReadLastOnOff(&EMU_Settings().autoAccess);
    EMU_ApplySystemSettings();
    return 1;
}
int TimeReq(CommandValue) {
    // Without a time the old value stays and nothing is sent.
    if (EMU_ParseArg(PAR_BIT_TIME | PAR_BIT_EMPTY) == PAR_BIT_EMPTY) return 1;
    const std::int64_t t = PAR_Result().value.i;
    CBF_EndOfArguments();
    V().timeReq = static_cast<std::uint64_t>(t);
    EMU_ApplySystemSettings();
    return 1;
}
int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_VothSystemReset();
    return 1;
}
int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    // The window opens only when the command is really executed; otherwise just its arguments are
    // checked.
    if (CBF_ExecuteMode()) EMU_VothSystemWindow();
    return 1;
}

// Up and Down carry 11 and 10, numbers that kModeTable does not use, so ModeCommand can tell them
// from real modes. ACCESS is a second name for MEMACCESS, with a blank label.
CommandEntry kSystemTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "VIEW", "  view   ", 0, ViewCommand, "emu:sys."},
    {C, "U", "UP", "   Up    ", 11, ModeCommand, "emu:sys.u"},
    {C, "D", "DOWN", "  Down   ", 10, ModeCommand, "emu:sys.d"},
    {C, "M", "MODE", "  Mode   ", 0, ModeGroup, "emu:sys.m"},
    {C, "O", "OPTION", " Option  ", 0, OptionGroup, "emu:sys.o"},
    {C, "CPU", nullptr, "   CPU   ", 0, CpuGroup, "emu:sys.cpu"},
    {C, "MA", "MEMACCESS", "MemAccess", 0, MemAccessGroup, "emu:sys.ma"},
    {C, "CA", "CPUACCESS", "CpuAccess", 0, CpuAccessGroup, "emu:sys.ca"},
    {C, "AA", "AUTOACCESS", "AutoAccess", 0, AutoAccess, "emu:sys.aa"},
    {C, "TR", "TIMEREQ", " TimeReq ", 0, TimeReq, "emu:sys.tr"},
    {C, "LOCK", nullptr, "  LOCK   ", 0, EMU_SystemLock, "+SYS_LOCK"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:sys.res"},
    {C, "A", "ACCESS", "         ", 0, MemAccessGroup, "emu:sys.a"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Neither the CPU nor the operating mode changes while the system is up; each class offers its
// own operating modes, those its ROM and the pod allow.
void SetVisibility() {
    VothSettings& v = V();
    CpuTable& t = Cpus();
    // Taken afresh from the system state at each call, so the locks below are released again once
    // the system is down.
    v.upFlag = EMU_State().systemState != 0;
    CBF_SetAllCommandsLocked(t.All(), v.upFlag);
    CBF_LockMarkedCommands(kSystemTable, v.upFlag);
    CBF_LockMarkedCommands(kOptionTable, v.upFlag);
    const VothCpu* cpu = FindCpu(v.vothCpu);
    const bool noRom = v.romSize == 0;
    // These two loops set or clear the flag on each mode entry, which removes what an earlier CPU
    // had disabled. They must come first, because the steps after them only disable more.
    for (int i = 0; i < kH300Count; ++i) Disable(t.H300Mode(i), v.h8s);
    for (int i = 0; i < kH8sCount; ++i) Disable(t.H8sMode(i), !v.h8s);
    const int code = cpu ? cpu->code : 0;
    if (!v.h8s) {
        // Without ROM just the four EXP modes remain, as for the H8/3006.
        for (int m : {H_ROM1M8, H_ROM16M8, H_SINGLE64K, H_SINGLE1M})
            if (noRom) Disable(t.H300Mode(m), true);
        if (code == 201 || code == 202 || code == 203 || code == 204 || code == 205 || code == 207 || code == 208 ||
            code == 209)
            Disable(t.H300Mode(H_ROM1M8), true);
        if (code >= 195 && code <= 200) Disable(t.H300Mode(H_SINGLE64K), true);
    } else {
        for (int m : {S_ROM64K8, S_ROM16M8, S_SINGLE64K, S_SINGLE16M})
            if (noRom) Disable(t.H8sMode(m), true);
        // Takes away the modes with a 64K address space. On pod 0xFA a CPU with ROM keeps EXP16M8,
        // EXP16M16, ROM16M8 and SINGLE16M.
        if (code == 57 || PodIn({0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC}))
            for (int m : {S_EXP64K8, S_ROM64K8, S_SINGLE64K}) Disable(t.H8sMode(m), true);
        // A CPU with ROM on these pods keeps EXP64K8, SINGLE64K and SINGLE16M.
        if (PodIn({0xFD, 0xFE}))
            for (int m : {S_EXP16M8, S_EXP16M16, S_ROM64K8, S_ROM16M8}) Disable(t.H8sMode(m), true);
    }
    const bool small = PodIn({0xFD, 0xFE});
    if (small) CBF_DisableCommand(kOptionTable, "EAE", 1);
    // Passing 0 as well as 1 lets these options come back when the pod type is a different one.
    for (const char* name : {"TPU0", "TPU1", "TPU2", "TPU3", "TPU4", "TPU5", "T8_0", "T8_1"})
        CBF_DisableCommand(kOptionTable, name, small ? 1 : 0);
    // Not the opposite of the small pods: 0xFA and 0xFF are in neither list, so they offer the TPU
    // options but not T8_2, T8_3 and SUBCLK.
    const bool extra = PodIn({0xF6, 0xF7, 0xF8, 0xF9, 0xFB, 0xFC});
    for (const char* name : {"T8_2", "T8_3", "SUBCLK"}) CBF_DisableCommand(kOptionTable, name, extra ? 0 : 1);
}

int SelectCpu(CommandValue value) {
    CBF_EndOfArguments();
    // Choosing the present CPU again does nothing, so no configuration is sent.
    if (value == V().vothCpu) return 1;
    V().vothCpu = static_cast<std::uint8_t>(value);
    EMU_SetupCpu();
    LINK_SelectBackEnd(LINK_SystemKind());
    EMU_ApplySystemSettings();
    return 1;
}

int SetOperatingMode(CommandValue value) {
    CBF_EndOfArguments();
    V().operatingMode = static_cast<std::uint8_t>(value);
    EMU_ApplySystemSettings();
    return 1;
}

// Mode 255 sends the settings alone: the run state stays and a failure is shown here. For a real
// mode the status is only stored by EMU_SetError, and EMU_VothModeWorker decides what to do with
// it.
void SendConfig(int mode, int parameter) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_SET_MODE;
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(mode);
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(parameter);
    // Writes straight into the message's data area and also renews the region bounds and the
    // address width.
    const int length = EMU_BuildCpuConfig(m->data());
    // A mode change ends a running program. EMU_VothModeWorker sets the state to 1 again for Go.
    if (mode != 255) EMU_State().runState = 0;
    int status = LINK_Transmit(m, LINK_Lengths(LINK_HEADER_SIZE + static_cast<std::uint32_t>(length), 16), 16);
    // Status 0 means the result is still to come, so it is waited for; 1 is success.
    if (status == 0) status = LINK_WaitResult(m);
    EMU_SetError(status);
    if (mode == 255) {
        if (status != 1) EMU_ShowError();
        return;
    }
    // A non-zero answer word calls for the CPU to be set up again.
    if (status == 1 && LINK_Get16(m, LM_ANSWER) != 0) EMU_SetupCpu();
}

// The lines of the module list (LinkCommand 25): each bank's 16 bytes, the answer word their length.
std::vector<std::uint8_t> ModuleList() {
    // The empty list makes the callers report no modules and a size of 0.
    if (!(LINK_SystemKind() & SK_VOTH)) return {};
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_MODULE_LIST;
    int status = LINK_Transmit(m, LINK_Lengths(16, LINK_HEADER_SIZE + LINK_DATA_SIZE), 16);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) return {};
    // The length comes from the answer, so it is limited to the data area before anything is
    // copied.
    const std::uint16_t n = std::min<std::uint16_t>(LINK_Get16(m, LM_ANSWER), LINK_DATA_SIZE);
    // Cuts the list to whole 16-byte entries: an answer of 40 bytes gives 32. The callers step by
    // 16 and read up to the last byte of an entry without another check.
    return std::vector<std::uint8_t>(m->data(), m->data() + n - n % 16);
}

// Puts the number together byte by byte, so neither the byte order nor the alignment rules of the
// host matter: 00 00 10 00 gives 0x100000.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

VothSettings& EMU_Voth() { return g_v.settings; }
// Points at the first CPU entry, past the operating modes; the list ends with an entry of zeros.
const CommandEntry* EMU_VothCpuTable() { return Cpus().Cpu(0); }

int EMU_VothSystemGroup() {
    SetVisibility();
    return CBF_DispatchGroup(CBF_TableValue(kSystemTable));
}

void EMU_VothForceSystemDown() {
    if (EMU_State().systemState == 0 || g_v.forcingDown) return;
    g_v.forcingDown = 1;
    // The destructor clears the mark on any way out of the function, an exception included.
    // Otherwise one failure would turn later calls into no-ops.
    struct Guard {
        ~Guard() { g_v.forcingDown = 0; }
    } guard;
    EMU_VothModeWorker(0);
}

void EMU_VothSystemReset() {
    // The system goes down before the CPU and the options change under it.
    EMU_VothForceSystemDown();
    VothSettings& v = V();
    SystemSettings& s = EMU_Settings();
    v.windowMask = -1;
    s.cpuAccess = 0;
    v.timeReq = 12800000;
    s.autoAccess = 1;
    s.memAccess = 2;
    // General defaults, replaced below when the pod has a row: CPU 40 has no ROM, and mode 1,
    // EXP16M8, needs none.
    v.vothCpu = 40;
    v.operatingMode = 1;
    v.optV33 = v.optEae = 0;
    v.optRame = 1;
    std::memset(v.optTpu, 0, sizeof v.optTpu);
    std::memset(v.optT8, 0, sizeof v.optT8);
    v.optSubClk = v.optRomWrite = v.optLargeRam = v.optNewMap = 0;
    CpuTable& t = Cpus();
    // Disables everything from SINGLE1M on, the CPUs included, so that just the CPUs of this pod
    // are offered after the loop. The operating modes caught by this are set again by
    // SetVisibility.
    CBF_DisableAllCommands(t.FromSingle1M());
    for (const PodRow& r : PodRows()) {
        if (r.type != PodType()) continue;
        v.vothCpu = r.cpu;
        v.operatingMode = r.mode;
        v.optV33 = r.v33;
        v.optEae = r.eae;
        for (int code : r.codes)
            for (int i = 0; i < kCpuCount; ++i)
                if (kCpus[i].code == code) Disable(t.Cpu(i), false);
    }
    EMU_SetupCpu();
    LINK_SelectBackEnd(LINK_SystemKind());
    EMU_ApplySystemSettings();
    // 256 is mode 0 in the low byte with parameter 1 in the next one, unlike the plain 0 of
    // EMU_VothForceSystemDown.
    EMU_VothModeWorker(256);
    LINK_IdleHook(0);
}

std::string EMU_VothSetupCpu() {
    VothSettings& v = V();
    // Old values are cleared first, and the defaults that follow remain for a CPU that is unknown
    // or has no properties.
    std::memset(v.familyFlags, 0, sizeof v.familyFlags);
    v.romSize = v.ramSize = 0;
    v.windowMask = 7;
    v.h8s = true;
    const VothCpu* c = FindCpu(v.vothCpu);
    std::string text = "  H8300H  h8325";
    if (c && c->group) {
        v.familyFlags[c->family] = 1;
        // A CPU can belong to two families: the H8S2636 sets flags 9 and 12, and it is 12 that
        // selects its RAM layout in EMU_BuildCpuConfig.
        if (c->family2) v.familyFlags[c->family2] = 1;
        v.romSize = c->rom;
        v.ramSize = c->ram;
        v.windowMask = c->windowMask;
        v.h8s = c->h8s;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "  %-8s %s", c->name, c->group);
        text = buffer;
    }
    std::uint8_t record[VOTH_CONFIG_LENGTH];
    // The record itself is thrown away here. The call must come before the next line, which
    // derives the advanced setting from the address width it stores.
    EMU_BuildCpuConfig(record);   // the layout and the address width
    EMU_Settings().advanced = EMU_Settings().addressWidth == 4 ? 1 : 0;
    CPU_Select(v.h8s ? ::CpuClass::H8S : ::CpuClass::H8_300H, EMU_Settings().advanced != 0);
    return text;
}

// The buffer needs room for VOTH_CONFIG_LENGTH bytes, which are cleared first. The region bounds
// and the address width are stored globally even if the caller has no use for the record.
int EMU_BuildCpuConfig(std::uint8_t* r) {
    const VothSettings& v = V();
    const SystemSettings& s = EMU_Settings();
    std::memset(r, 0, VOTH_CONFIG_LENGTH);
    r[0] = v.vothCpu;
    r[1] = v.operatingMode;
    r[2] = s.memAccess;
    // Stored with the lowest byte first: the reset value 12800000 is 0xC35000, so bytes 8, 9 and
    // 10 become 00, 50 and C3.
    for (int i = 0; i < 8; ++i) r[8 + i] = static_cast<std::uint8_t>(v.timeReq >> (8 * i));
    VothRegionBounds b;
    // Starts as the ROM size and is cut down below; it ends as the first address after the
    // internal ROM.
    std::uint32_t limit = v.romSize;
    const std::uint32_t m = v.operatingMode, ram = v.ramSize;
    int width = 4;
    if (!v.h8s) {
        if (v.optNewMap) {
            // With 0x1000 bytes of RAM region 1 runs from 0xFFEF20 to 0xFFFF1F.
            b.region1End = 0xFFFF1F, b.region1Start = 0xFFFF20 - ram;
            b.region2Start = 0x1000000, b.region2End = 0xFFFFFF;
        } else {
            b.region1End = 0xFFFE7F, b.region1Start = 0xFFFEE0 - ram;
            b.region2Start = 0xFFFF80, b.region2End = 0xFFFFDF;
        }
        // Modes 0 to 3 are the EXP modes, in which the internal ROM is not mapped.
        if (m <= 3) limit = 0;
        // All bits set means that the addresses stay as they are. In the modes with 1M the top
        // four of the 24 bits fall away, so 0xFFFE7F becomes 0xFFE7F.
        std::uint32_t mask = 0xFFFFFFFFu;
        if (m == H_SINGLE64K) mask = 0xFFFF;
        else if (m == H_EXP1M8 || m == H_EXP1M16 || m == H_ROM1M8 || m == H_SINGLE1M) mask = 0xFFFFF;
        if (mask != 0xFFFFFFFFu) {
            b.region1Start &= mask, b.region1End &= mask, b.region2Start &= mask, b.region2End &= mask;
            width = 2;
        }
    } else {
        if (v.familyFlags[8] || v.familyFlags[10] || v.familyFlags[12] || v.familyFlags[13]) {
            // The RAM lies in two pieces that add up to its size. For the H8S2238 with 0x4000
            // bytes they are 0xFFB000 to 0xFFEFBF and the last 0x40 bytes of the address space.
            b.region1End = 0xFFEFBF, b.region1Start = 0xFFF000 - ram;
            b.region2Start = 0xFFFFC0, b.region2End = 0xFFFFFF;
        } else {
            // The bit is set in the sizes 0x780 and 0xF80, whose CPUs have another 0x80 bytes of
            // RAM near the top of the address space.
            if (ram & 0x80) {
                b.region1End = 0xFFEFFF;
                b.region2Start = 0xFFFF00, b.region2End = 0xFFFF7F;
            } else {
                b.region1End = 0xFFFBFF;
                // The start lies above the end, which marks the region as empty.
                b.region2Start = 0xFFFFFFFFu, b.region2End = 0;
            }
            // The end is inclusive, hence the 1: 0x780 bytes up to 0xFFEFFF start at 0xFFE880.
            b.region1Start = b.region1End - ram + 1;
        }
        // For the H8S just the modes 0 to 2 are without internal ROM.
        if (m <= 2) limit = 0;
        // With EAE on, at most the first 64K count as internal ROM, so a ROM of 0x20000 ends at
        // 0x10000.
        if (v.optEae && limit > 0x10000) limit = 0x10000;
        if (m == S_EXP64K8 || m == S_ROM64K8 || m == S_SINGLE64K) {
            // A ROM of 64K or more would fill the whole address space of these modes, so it ends
            // at 0xE000 and leaves room for the RAM.
            if (limit >= 0x10000) limit = 0xE000;
            b.region1Start &= 0xFFFF, b.region1End &= 0xFFFF, b.region2Start &= 0xFFFF, b.region2End &= 0xFFFF;
            // Keeps the RAM clear of the ROM. The H8S2246 has 0x2000 bytes from 0xFFDC00, which
            // becomes 0xDC00 here; that is below 0xE000, so the region starts at 0xE400 instead.
            if (b.region1Start < limit) b.region1Start = limit + 0x400;
            width = 2;
        }
    }
    // With the internal RAM off both regions are emptied by a start one past the end;
    // EMU_VothApply skips such regions.
    if (!v.optRame) {
        b.region1Start = b.region1End + 1;
        b.region2Start = b.region2End + 1;
    }
    b.internalLimit = limit;
    // Stored after the last adjustment, because EMU_VothApply marks the map from this copy.
    EMU_VothRegionBounds() = b;
    EMU_Settings().addressWidth = width;
    r[45] = v.optV33;
    // The options follow one another from byte 45 to 58. NEWMAP has no byte of its own; it acts
    // through the region bounds.
    for (int i = 0; i < 6; ++i) r[46 + i] = v.optTpu[i];
    for (int i = 0; i < 4; ++i) r[52 + i] = v.optT8[i];
    r[56] = v.optSubClk;
    r[57] = v.optRomWrite;
    r[58] = v.optLargeRam;
    return VOTH_CONFIG_LENGTH;
}

void EMU_VothApply() {
    EMU_SetupCpu();
    SendConfig(255, 255);
    EMU_SetupCpu();
    const VothRegionBounds& b = EMU_VothRegionBounds();
    // Clears the whole 24-bit range first, so no region of an earlier CPU or mode stays marked.
    EMU_MapSetOnchipRange(0, 0xFFFFFF, 0);
    // The test also keeps the subtraction from wrapping to 0xFFFFFFFF when there is no internal
    // ROM.
    if (b.internalLimit > 0) EMU_MapSetOnchipRange(0, b.internalLimit - 1, 7);
    if (b.region1Start < b.region1End) EMU_MapSetOnchipRange(b.region1Start, b.region1End, 7);
    if (b.region2Start < b.region2End) EMU_MapSetOnchipRange(b.region2Start, b.region2End, 7);
}

// The low byte of the argument is the system mode, 0 being down, and the byte above it is a
// parameter for the controller.
void EMU_VothModeWorker(std::uint32_t mode) {
    const int system = static_cast<int>(mode & 0xFF);
    const bool up = system != 0;
    if (up) EMU_CounterHooks().startOnUp();
    HOST_ShowBusy();
    EmulatorState& st = EMU_State();
    RegisterBlock& regs = LINK_Registers(0);
    // The register contents are declared invalid before the message goes out, since they do not
    // outlast the change of mode.
    regs.w[REG_VALID] = regs.w[REG_EXT1_VALID] = regs.w[REG_EXT2_VALID] = 0;
    st.hitKind = 0;
    LINK_DebuggerHooks().initRegisterBlock(regs);
    LINK_SetRegistersSynchronised(0);
    SendConfig(system, static_cast<int>((mode >> 8) & 0xFF));
    const int error = EMU_PendingError();
    // From 128 on the change has failed: the state becomes down, and on the way up the error is
    // raised. Errors from 2 to 127 are shown and the change is completed.
    if (error >= 128) {
        st.systemState = 0;
        if (up) EMU_RaiseError();
        EMU_ShowError();
    } else if (error > 1) {
        EMU_ShowError();
    }
    // Go has no state of its own: it is recorded as 9, EmulExt, with the program running.
    st.systemState = system == 2 ? 9 : system;
    st.monitorMode = 0;
    EMU_ViewHooks().channelsPollAfterStop();
    if (up) {
        regs.w[REG_VALID] = 1;
        if (system == 2) {
            // SendConfig has set the run state to 0, so it must be set after that call. The
            // run-time counter is initialised before it is told of the start.
            st.runState = 1;
            LINK_SetRegistersSynchronised(1);
            EMU_InitRunTimeCounter();
            EMU_RunTimeOnGo();
        } else {
            // In the other up modes the target stands still, so the same work is done as after a
            // stop.
            EMU_AfterStop(1);
        }
    }
    // Comes last, so that whatever reacts to the event finds the new state in place.
    VLQ_TriggerEvent(up ? "SYSUP" : "SYSDOWN");
}

int EMU_StoreVothSystem() {
    const VothSettings& v = V();
    const SystemSettings& s = EMU_Settings();
    CpuTable& t = Cpus();
    // The order counts when the lines are run again. RESET restores the defaults and would undo
    // anything before it, the CPU decides which operating modes are offered, and MODE comes last
    // because CPU and operating mode are locked once the system is up.
    COM_StoreLine("SYSTEM.RESET");
    // The list starts with operating modes, but their values end at 7 and the CPU codes begin at
    // 12, so none is mistaken for a CPU.
    COM_StoreOption("SYSTEM.CPU ", t.FromSingle1M(), v.vothCpu);
    // The operating mode by the list of the CPU's class.
    const ModeName* modes = v.h8s ? kH8sModes : kH300Modes;
    const int count = v.h8s ? kH8sCount : kH300Count;
    for (int i = 0; i < count; ++i)
        if (modes[i].value == v.operatingMode) COM_StoreLine((std::string("SYSTEM.CPU ") + modes[i].name).c_str());
    COM_StoreOption("SYSTEM.MEMACCESS ", kMemAccessTable, s.memAccess);
    COM_StoreOption("SYSTEM.CPUACCESS ", kCpuAccessTable, s.cpuAccess);
    // EAE is written just for pods 0xFF and 0xFA, and V33 for all but 0xFA.
    if (PodType() != 0xFA) COM_StoreOnOff("SYSTEM.OPTION V33", v.optV33);
    if (PodIn({0xFF, 0xFA})) COM_StoreOnOff("SYSTEM.OPTION EAE", v.optEae);
    COM_StoreOnOff("SYSTEM.OPTION RAME", v.optRame);
    COM_StoreOption("SYSTEM.MODE ", kModeTable, EMU_State().systemState);
    COM_StoreBlankLine();
    return 1;
}

void EMU_SendVothCommand23() {
    if (!(LINK_SystemKind() & SK_VOTH)) return;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_VOTH;
    LINK_Transmit(m, LINK_Lengths(16, 16), 16);
}

void EMU_SendCounterSelect(int index, int value) {
    EMU_SetupCpu();
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_COUNTER_SELECT;
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(index);
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(value);
    int status = LINK_Transmit(m, LINK_Lengths(16, 16), 16);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) {
        // A failure is shown but not raised, so the caller carries on.
        EMU_SetError(status);
        EMU_ShowError();
    }
}

std::vector<std::string> EMU_VothModuleLines() {
    static const char* const kTypes[] = {"         SYNC", "          ZBT", "        ASYNC"};
    std::vector<std::string> lines;
    const std::vector<std::uint8_t> list = ModuleList();
    for (std::size_t at = 0; at < list.size(); at += 16) {
        const std::uint8_t* e = list.data() + at;
        char line[128];
        // The shift turns bytes into K: 0x100000 prints as 1024K. Byte 9 selects the type name,
        // and values from 3 on print UNKNOWN instead of reading past the list.
        std::snprintf(line, sizeof line, "%5uK %5uK %5uK %5uK %5u  %5u%s%3uns", Le32(e) >> 10, Le32(e + 12) >> 10,
                      Le32(e) >> 10, Le32(e + 4) >> 10, e[10], e[11], e[9] < 3 ? kTypes[e[9]] : "      UNKNOWN", e[8]);
        lines.push_back(line);
    }
    return lines;
}

std::uint64_t EMU_VothRamSize() {
    const std::vector<std::uint8_t> list = ModuleList();
    // Adds the first word of the entries in 64 bits, so several large modules do not overflow the
    // sum.
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < list.size(); at += 16) sum += Le32(list.data() + at);
    return sum;
}

void EMU_FnMapRamSize(void* result, void* const*) {
    const std::int64_t v = static_cast<std::int64_t>(EMU_VothRamSize());
    std::memcpy(result, &v, sizeof v);
}

void EMU_ResetVothForTests() {
    // Saved first, because the next line replaces the whole record.
    const std::int32_t upMode = g_v.settings.upMode;   // never reset
    g_v = VothState{};
    g_v.settings.upMode = upMode;
    CBF_EnableAllCommands(kOptionTable);   // the pods that hide EAE never give it back
}
