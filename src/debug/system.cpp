#include "debug/data_hooks.h"
#include "debug/system.h"
#include "debug/java_hooks.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/store.h"
#include "core/timing.h"
#include "cpu/cpucode.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "debug/cts_hooks.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/hostcalls.h"
#include "link/scan.h"
#include "link/services.h"
#include "debug/empty.h"
#include "debug/onchip.h"
#include "debug/system_windows.h"
#include "debug/target_groups.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/options.h"
#include "link/target.h"
#include "debug/runcond_hooks.h"
#include "debug/trbus.h"
#include "debug/voth.h"
#include "win/msgline.h"

namespace {

// Property rows of the CPU table.
enum CpuClass { PLAIN, FAMILY_2100, FAMILY_2600, CORE_ONLY, FLASH, FLASH_BLOCKS, FLASH_ALTMAP, H8300 };

struct CpuRow {
    const char* name;
    int code;
    const char* group;
    CpuClass cls;
};

const CpuRow kCpus[] = {
    {"H8300", 0, "300", H8300}, {"H83001", 100, "3001", PLAIN}, {"H83002", 101, "3002", PLAIN},
    {"H83003", 102, "3003", PLAIN}, {"H83004", 103, "3005", PLAIN}, {"H83005", 104, "3005", PLAIN},
    {"H83030", 105, "3032", PLAIN}, {"H83031", 106, "3032", PLAIN}, {"H83032", 107, "3032", PLAIN},
    {"H83040", 108, "3042", PLAIN}, {"H83041", 109, "3042", PLAIN}, {"H83042", 110, "3042", PLAIN},
    {"H83044", 111, "3048", PLAIN}, {"H83045", 112, "3048", PLAIN}, {"H83047", 113, "3048", PLAIN},
    {"H83048", 114, "3048", PLAIN}, {"H83048F", 115, "3048", PLAIN}, {"H83065", 116, "3067", PLAIN},
    {"H83066", 117, "3067", PLAIN}, {"H83067", 118, "3067", PLAIN},
    {"H8S2120", 20, "2128", FAMILY_2100}, {"H8S2122", 22, "2128", FAMILY_2100}, {"H8S2123", 23, "2128", FAMILY_2100},
    {"H8S2124", 24, "2128", FAMILY_2100}, {"H8S2126", 26, "2128", FAMILY_2100}, {"H8S2127", 27, "2128", FAMILY_2100},
    {"H8S2128", 28, "2128", FAMILY_2100}, {"H8S2130", 30, "2148", FAMILY_2100}, {"H8S2132", 32, "2148", FAMILY_2100},
    {"H8S2133", 33, "2148", FAMILY_2100}, {"H8S2134", 34, "2148", FAMILY_2100}, {"H8S2137", 37, "2148", FAMILY_2100},
    {"H8S2138", 38, "2148", FAMILY_2100}, {"H8S2142", 12, "2148", FAMILY_2100}, {"H8S2143", 13, "2148", FAMILY_2100},
    {"H8S2144", 14, "2148", FAMILY_2100}, {"H8S2147", 17, "2148", FAMILY_2100}, {"H8S2148", 18, "2148", FAMILY_2100},
    {"H8S2223", 83, "2238", FAMILY_2600}, {"H8S2225", 85, "2238", FAMILY_2600}, {"H8S2227", 87, "2238", FAMILY_2600},
    {"H8S2233", 93, "2238", FAMILY_2600}, {"H8S2235", 95, "2238", FAMILY_2600}, {"H8S2236", 96, "2238", FAMILY_2600},
    {"H8S2237", 97, "2238", FAMILY_2600}, {"H8S2238", 98, "2238", FAMILY_2600}, {"H8S2239", 99, "2238", FAMILY_2600},
    {"H8S2240", 40, "2246", CORE_ONLY}, {"H8S2241", 41, "2246", CORE_ONLY}, {"H8S2242", 42, "2246", CORE_ONLY},
    {"H8S2243", 43, "2246", CORE_ONLY}, {"H8S2244", 44, "2246", CORE_ONLY}, {"H8S2245", 45, "2246", CORE_ONLY},
    {"H8S2246", 46, "2246", CORE_ONLY}, {"H8S2319", 90, "2338", FLASH_BLOCKS}, {"H8S2322", 72, "2338", CORE_ONLY},
    {"H8S2323", 74, "2338", CORE_ONLY}, {"H8S2327", 77, "2338", CORE_ONLY}, {"H8S2328", 78, "2338", CORE_ONLY},
    {"H8S2329", 79, "2338", FLASH}, {"H8S2332", 82, "2338", CORE_ONLY}, {"H8S2337", 88, "2338", CORE_ONLY},
    {"H8S2338", 89, "2338", FAMILY_2600}, {"H8S2339", 80, "2338", FLASH}, {"H8S2340", 70, "2345", CORE_ONLY},
    {"H8S2341", 71, "2345", CORE_ONLY}, {"H8S2343", 73, "2345", CORE_ONLY}, {"H8S2345", 75, "2345", CORE_ONLY},
    {"H8S2350", 50, "2351", CORE_ONLY}, {"H8S2351", 51, "2351", CORE_ONLY}, {"H8S2352", 52, "2357", CORE_ONLY},
    {"H8S2353", 53, "2355", CORE_ONLY}, {"H8S2355", 55, "2355", CORE_ONLY}, {"H8S2357", 57, "2357", CORE_ONLY},
    {"H8S2367", 91, "2367", FLASH_ALTMAP}, {"H8S2377", 92, "2377", FLASH_ALTMAP},
    {"H8S2611", -103, "2612", FAMILY_2600}, {"H8S2612", -102, "2612", FAMILY_2600},
    {"H8S2621", 61, "2623", FAMILY_2600}, {"H8S2622", 62, "2623", FAMILY_2600}, {"H8S2623", 64, "2623", FAMILY_2600},
    {"H8S2631", 58, "2633", FAMILY_2600}, {"H8S2632", 59, "2633", FAMILY_2600}, {"H8S2633", 66, "2633", FAMILY_2600},
    {"H8S2636", 67, "2623", FAMILY_2600}, {"H8S2646", 68, "2623", FAMILY_2600}, {"H8S2653", 63, "2655", CORE_ONLY},
    {"H8S2655", 65, "2655", CORE_ONLY},
};
constexpr int kCpuCount = sizeof kCpus / sizeof kCpus[0];
static_assert(kCpuCount == 88);

struct SystemState {
    SystemSettings settings;
    CpuProperties props;
    std::string description = "  H83001  3001";
    int forcingDown = 0;
    // The interface image waiting for the debug interface (a placeholder per variant until
    // PLOAD brings a real one) and the image downloaded last (null: none).
    const std::uint8_t* pendingImage = nullptr;
    std::uint32_t pendingImageLength = 1;
    const std::uint8_t* loadedImage = nullptr;
    // The images PLOAD and ALOAD read last (the trace module's waits for the analyzer unit).
    std::vector<std::uint8_t> interfaceImage, traceImage;
    std::string gdiConfig, mdiConfig;
};
SystemState g_sys;

// The interface images per variant (0, 1, 2). Their contents are hardware data of the debug
// interface that this system does not have: each is a placeholder of length 1, which downloads
// nothing.
const std::uint8_t kImagePlaceholders[3][1] = {};

const std::uint8_t* Placeholder(int variant) { return kImagePlaceholders[variant >= 0 && variant < 3 ? variant : 2]; }

int SelectCpu(CommandValue value);

// The CPU keyword table, built once from the rows (labels padded to nine characters).
struct CpuTable {
    std::string labels[kCpuCount];
    std::vector<CommandEntry> entries;
    CpuTable() {
        entries.push_back({CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"});
        for (int i = 0; i < kCpuCount; ++i) {
            std::size_t n = std::strlen(kCpus[i].name);
            std::size_t left = (9 - n) / 2;
            labels[i] = std::string(left, ' ') + kCpus[i].name + std::string(9 - n - left, ' ');
            entries.push_back({CMD_SUBCOMMAND, kCpus[i].name, nullptr, labels[i].c_str(), kCpus[i].code, SelectCpu,
                               "emu:sys.cpu"});
        }
        entries.push_back({0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    }
};
CpuTable& Cpus() {
    static CpuTable table;
    return table;
}

const CpuRow* FindCpu(int code) {
    for (const CpuRow& r : kCpus)
        if (r.code == code) return &r;
    return nullptr;
}

int ModeCommand(CommandValue value);
int ModeGroup(CommandValue);
int OptionGroup(CommandValue);
int CpuGroup(CommandValue);
int MemAccessGroup(CommandValue);
int CpuAccessGroup(CommandValue);
int PortCommand(CommandValue);
int JtagClockCommand(CommandValue);
int ResetCommand(CommandValue);
int ViewCommand(CommandValue);
int SetMemAccess(CommandValue);
int SetCpuAccess(CommandValue);
int SetClockSource(CommandValue);
int OptionOnOff(CommandValue);
int OptionBrkVector(CommandValue);
int OptionKeyCode(CommandValue);
int MultiCoreGroup(CommandValue);
int MultiCoreView(CommandValue);
int LoadImageFile(CommandValue);
int MultiCoreNumber(CommandValue);
int MultiCoreOnOff(CommandValue);
int ConfigText(CommandValue);
int PortCommandSend(CommandValue);

CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "D", "DOWN", "  Down   ", 0, ModeCommand, "+SYS_M_D"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "ND", "NODEBUG", " NoDebug ", 10, ModeCommand, "+SYS_M_ND"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "G", "GO", "   Go    ", 2, ModeCommand, "+SYS_M_G"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "A", "ATTACH", " Attach  ", 4, ModeCommand, "+SYS_M_A"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "SB", "STANDBY", " StandBy ", 1, ModeCommand, "+SYS_M_SB"},
    {CMD_SUBCOMMAND, "U", "UP", "   Up    ", 11, ModeCommand, "+SYS_M_U"},
    {CMD_SUBCOMMAND, "AI", "ALONEINT", "         ", 11, ModeCommand, nullptr},
    {CMD_SUBCOMMAND, "AE", "ALONEEXT", "         ", 11, ModeCommand, nullptr},
    {CMD_SUBCOMMAND, "EI", "EMULINT", "         ", 11, ModeCommand, nullptr},
    {CMD_SUBCOMMAND, "EE", "EMULEXT", "         ", 11, ModeCommand, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry kMemAccessTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND | CMD_DISABLED, "CPU", nullptr, "   CPU   ", 2, SetMemAccess, "+SYS_MA_CPU"},
    {CMD_SUBCOMMAND, "D", "DENIED", " Denied  ", 3, SetMemAccess, "+SYS_MA_D"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kCpuAccessTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "E", "ENABLE", " Enable  ", 1, SetCpuAccess, "+SYS_CA_E"},
    {CMD_SUBCOMMAND, "D", "DENIED", " Denied  ", 0, SetCpuAccess, "+SYS_CA_D"},
    {CMD_SUBCOMMAND, "N", "NONSTOP", " Nonstop ", 2, SetCpuAccess, "+SYS_CA_N"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kExtTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "EXT", nullptr, "   EXT   ", 1, SetClockSource, "+SYS_JC_EXT"},
    {CMD_SUBCOMMAND, "EXT/2", nullptr, "  EXT/2  ", 2, SetClockSource, "+SYS_JC_EXT"},
    {CMD_SUBCOMMAND, "EXT/4", nullptr, "  EXT/4  ", 3, SetClockSource, "+SYS_JC_EXT"},
    {CMD_SUBCOMMAND, "EXT/8", nullptr, "  EXT/8  ", 4, SetClockSource, "+SYS_JC_EXT"},
    {CMD_SUBCOMMAND, "EXT/16", nullptr, " EXT/16  ", 5, SetClockSource, "+SYS_JC_EXT"},
    {CMD_SUBCOMMAND, "EXT/32", nullptr, " EXT/32  ", 6, SetClockSource, "+SYS_JC_EXT"},
    {CMD_SUBCOMMAND, "EXT/64", nullptr, " EXT/64  ", 7, SetClockSource, "+SYS_JC_EXT"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Option records carry the offset of their byte in the settings record.

const CommandEntry kOptionTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "IMASKASM", "IMASKASM", "IMASKASM ", offsetof(SystemSettings, imaskAsm), OptionOnOff, "+SYS_O_IMASKASM"},
    {CMD_SUBCOMMAND, "IMASKHLL", nullptr, "IMASKHLL ", offsetof(SystemSettings, imaskHll), OptionOnOff, "+SYS_O_IMASKHLL"},
    {CMD_SUBCOMMAND, "BV", "BRKVECTOR", "BrkVector", 0, OptionBrkVector, nullptr},
    {CMD_SUBCOMMAND, "A", "ADVANCED", "Advanced ", offsetof(SystemSettings, advanced), OptionOnOff, nullptr},
    {CMD_SUBCOMMAND, "EXR", nullptr, "   EXR   ", offsetof(SystemSettings, exr), OptionOnOff, nullptr},
    {CMD_SUBCOMMAND, "KEYCODE", nullptr, " KEYCODE ", 0, OptionKeyCode, nullptr},
    {CMD_SUBCOMMAND, "DIAG", nullptr, "  DIAG   ", offsetof(SystemSettings, diag), OptionOnOff, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// MultiCore numbers: the word's offset in the settings record, and its upper bound (0: none).
struct MultiCoreWord {
    std::size_t offset;
    std::uint32_t upper;
};
const MultiCoreWord kMultiCoreWords[] = {
    {offsetof(SystemSettings, irPre), 0}, {offsetof(SystemSettings, irPost), 0},
    {offsetof(SystemSettings, drPre), 0}, {offsetof(SystemSettings, drPost), 0},
    {offsetof(SystemSettings, tapState), 15}, {offsetof(SystemSettings, tckLevel), 1},
};

const CommandEntry kMultiCoreTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  view   ", 0, MultiCoreView, nullptr},
    {CMD_SUBCOMMAND, "IRPRE", nullptr, "  IRPRE  ", 0, MultiCoreNumber, nullptr},
    {CMD_SUBCOMMAND, "IRPOST", nullptr, " IRPOST  ", 1, MultiCoreNumber, nullptr},
    {CMD_SUBCOMMAND, "DRPRE", nullptr, "  DRPRE  ", 2, MultiCoreNumber, nullptr},
    {CMD_SUBCOMMAND, "DRPOST", nullptr, " DRPOST  ", 3, MultiCoreNumber, nullptr},
    {CMD_SUBCOMMAND, "TS", "TRISTATE", "TriState ", offsetof(SystemSettings, triState), MultiCoreOnOff, nullptr},
    {CMD_SUBCOMMAND, "S", "SLAVE", "  Slave  ", offsetof(SystemSettings, slave), MultiCoreOnOff, nullptr},
    {CMD_SUBCOMMAND, "TAPS", "TAPSTATE", "TAPState ", 4, MultiCoreNumber, nullptr},
    {CMD_SUBCOMMAND, "TCKL", "TCKLEVEL", "TCKLevel ", 5, MultiCoreNumber, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry kSystemTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  view   ", 0, ViewCommand, "emu:sys."},
    {CMD_SUBCOMMAND, "U", "UP", "   Up    ", 11, ModeCommand, "+SYS_M_U"},
    {CMD_SUBCOMMAND, "D", "DOWN", "  Down   ", 0, ModeCommand, "+SYS_M_D"},
    {CMD_SUBCOMMAND, "M", "MODE", "  Mode   ", 0, ModeGroup, "emu:sys.m"},
    {CMD_SUBCOMMAND, "O", "OPTION", " Option  ", 0, OptionGroup, "emu:sys.o"},
    {CMD_SUBCOMMAND, "CPU", nullptr, "   CPU   ", 0, CpuGroup, "emu:sys.cpu"},
    {CMD_SUBCOMMAND, "MA", "MEMACCESS", "MemAccess", 0, MemAccessGroup, "emu:sys.ma"},
    {CMD_SUBCOMMAND, "CA", "CPUACCESS", "CpuAccess", 0, CpuAccessGroup, "emu:sys.ca"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "PORT", nullptr, "  PORT   ", 0, PortCommand, "emu:sys.port"},
    {CMD_SUBCOMMAND, "JC", "JTAGCLOCK", "JtagClock", 0, JtagClockCommand, "emu:sys.jc"},
    {CMD_SUBCOMMAND, "BC", "BDMCLOCK", "         ", 0, JtagClockCommand, "emu:sys.bc"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "GDI", "GDICONFIG", "GDIconfig", 0, ConfigText, "emu:sys.gdi"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "MDI", "MDICONFIG", "MDIconfig", 1, ConfigText, "emu:sys.mdi"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "MDIC", "MDICOMMAND", "MDICommand", 0, PortCommandSend, "emu:sys.mdic"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "DLLC", "DLLCOMMAND", "DLLCommand", 0, PortCommandSend, "emu:sys.dllc"},
    {CMD_SUBCOMMAND, "MC", "MULTICORE", "MultiCore", 0, MultiCoreGroup, "+SYS_MC"},
    {CMD_SUBCOMMAND, "LOCK", nullptr, "  LOCK   ", 0, EMU_SystemLock, "+SYS_LOCK"},
    {CMD_SUBCOMMAND, "PLOAD", nullptr, "         ", 0, LoadImageFile, nullptr},
    {CMD_SUBCOMMAND, "ALOAD", nullptr, "         ", 1, LoadImageFile, nullptr},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:sys.res"},
    {CMD_SUBCOMMAND, "A", "ACCESS", "         ", 0, MemAccessGroup, "emu:sys.a"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::uint8_t& OptionByte(CommandValue value) {
    return *(reinterpret_cast<std::uint8_t*>(&g_sys.settings) + value);
}

void PrintSystemMode() {
    WIN_PrintSettingKeyword("emulation mode: ", kModeTable, EMU_State().systemState);
}

int ModeCommand(CommandValue value) {
    CBF_EndOfArguments();
    EMU_SetModeWorker(static_cast<std::uint32_t>(value));
    LINK_PollEmulatorState(0);
    PrintSystemMode();
    return 1;
}

int ModeGroup(CommandValue) {
    if (*CBF_Cursor() == 0) {
        CBF_EndOfArguments();
        PrintSystemMode();
        return 1;
    }
    return CBF_ReadKeywordAndRun(kModeTable);
}

int OptionGroup(CommandValue) { return CBF_ReadKeywordAndRun(kOptionTable); }
int CpuGroup(CommandValue) { return CBF_ReadKeywordAndRun(Cpus().entries.data()); }
int MemAccessGroup(CommandValue) { return CBF_ReadKeywordAndRun(kMemAccessTable); }
int CpuAccessGroup(CommandValue) { return CBF_ReadKeywordAndRun(kCpuAccessTable); }

int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) EMU_SystemWindow();
    return 1;
}

// Stores an access setting, applies it and prints it with its keyword.
int StoreAccess(std::uint8_t& setting, CommandValue value, const char* text, const CommandEntry* table) {
    setting = static_cast<std::uint8_t>(value);
    EMU_ApplySystemSettings();
    WIN_PrintSettingKeyword(text, table, static_cast<int>(value));
    return 1;
}

int SetMemAccess(CommandValue value) {
    CBF_EndOfArguments();
    return StoreAccess(g_sys.settings.memAccess, value, "access: ", kMemAccessTable);
}

int SetCpuAccess(CommandValue value) {
    CBF_EndOfArguments();
    if (value == 2) EMU_DisableStopBreakpoints();
    return StoreAccess(g_sys.settings.cpuAccess, value, "cpuaccess: ", kCpuAccessTable);
}

int SetClockSource(CommandValue value) {
    CBF_EndOfArguments();
    g_sys.settings.clockSource = static_cast<std::uint8_t>(value);
    EMU_ApplySystemSettings();
    return 1;
}

int JtagClockCommand(CommandValue) {
    if (CBF_TryKeywordAndRun(kExtTable)) return 1;
    std::uint64_t hz = 0;
    int kind = CBF_ReadFrequencyArg(&hz);
    CBF_EndOfArguments();
    if (kind == 0 || hz == 0) return 1;
    static const std::uint64_t kDividers[] = {1, 2, 4, 8, 16, 32, 64};
    for (int i = 0; i < 7; ++i) {
        if (hz == kDividers[i]) {
            g_sys.settings.clockSource = static_cast<std::uint8_t>(i + 1);
            EMU_ApplySystemSettings();
            return 1;
        }
    }
    if (hz < 1000) CBF_RaiseValueTooSmall();
    if (hz > 25000000) CBF_RaiseValueTooLarge();
    g_sys.settings.jtagClock = static_cast<std::uint32_t>(hz);
    g_sys.settings.clockSource = 0;
    EMU_ApplySystemSettings();
    return 1;
}

int OptionOnOff(CommandValue value) {
    CBF_ReadLastOnOff(&OptionByte(value));
    EMU_ApplySystemSettings();
    return 1;
}

int OptionBrkVector(CommandValue) {
    if (CBF_ReadLastNumberArg() != PAR_BIT_EMPTY) {
        std::int64_t v = PAR_Result().value.i;
        if (v < 0 || v > 3) CBF_RaiseValueTooLarge();
        g_sys.settings.brkVector = static_cast<std::uint32_t>(v);
    }
    EMU_ApplySystemSettings();
    return 1;
}

int OptionKeyCode(CommandValue) {
    g_sys.settings.keyCode =
        CBF_ReadLastNumberArg() == PAR_BIT_EMPTY ? 0 : static_cast<std::uint32_t>(PAR_Result().value.u);
    EMU_ApplySystemSettings();
    return 1;
}

int MultiCoreView(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) EMU_MultiCoreWindow();
    return 1;
}

int MultiCoreGroup(CommandValue value) {
    if (*CBF_Cursor() == 0) return MultiCoreView(value);
    return CBF_ReadKeywordAndRun(kMultiCoreTable);
}

// PLOAD and ALOAD: an Intel-hex image for the debug interface, or the trace module's.
int LoadImageFile(CommandValue value) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, 0);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    std::vector<std::uint8_t> image;
    image.resize(EMU_ReadIntelHexImage(name, image));
    if (value == 1) {
        g_sys.traceImage = std::move(image);
        return 1;
    }
    g_sys.interfaceImage = std::move(image);
    g_sys.pendingImage = nullptr;
    g_sys.pendingImageLength = 0;
    g_sys.loadedImage = nullptr;
    EMU_DownloadInterfaceImage(g_sys.interfaceImage.data(), static_cast<std::uint32_t>(g_sys.interfaceImage.size()));
    return 1;
}

int MultiCoreNumber(CommandValue value) {
    const MultiCoreWord& w = kMultiCoreWords[value];
    if (CBF_ReadLastNumberArg() != PAR_BIT_EMPTY) {
        std::int64_t v = PAR_Result().value.i;
        if (w.upper && v < 0) CBF_RaiseValueTooSmall();
        if (w.upper && v > static_cast<std::int64_t>(w.upper)) CBF_RaiseValueTooLarge();
        std::uint32_t word = static_cast<std::uint32_t>(v);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&g_sys.settings) + w.offset, &word, sizeof word);
    }
    EMU_ApplySystemSettings();
    return 1;
}

int MultiCoreOnOff(CommandValue value) {
    CBF_ReadLastOnOff(&OptionByte(value));
    EMU_ApplySystemSettings();
    return 1;
}

// The rest of the line as it stands.
std::string RestOfLine() {
    const char* text = CBF_Cursor();
    std::string rest(text);
    CBF_SetCursor(text + rest.size());
    CBF_EndOfArguments();
    return rest;
}

int ConfigText(CommandValue value) {
    (value ? g_sys.mdiConfig : g_sys.gdiConfig) = RestOfLine();
    return 1;
}

int PortCommandSend(CommandValue) {
    std::string text = RestOfLine();
    if (text.size() > LINK_DATA_SIZE - 1) text.resize(LINK_DATA_SIZE - 1);
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_TARGET_COMMAND;
    m->bytes[LM_SUBCODE] = 1;
    std::memcpy(m->data(), text.c_str(), text.size() + 1);
    LINK_Transmit(m, LINK_Lengths(LINK_HEADER_SIZE + static_cast<std::uint32_t>(text.size()) + 1, 20), 28);
    return 1;
}

int PortCommand(CommandValue) {
    const char* text = CBF_Cursor();
    std::snprintf(g_sys.settings.portText, sizeof g_sys.settings.portText, "%s", text);
    CBF_SetCursor(text + std::strlen(text));
    CBF_EndOfArguments();
    return 1;
}

}  // namespace

int EMU_SystemLock(CommandValue) {
    std::uint8_t on = g_sys.settings.lock;
    CBF_ReadLastOnOff(&on);
    if (on == g_sys.settings.lock) return 1;
    if (!on) g_sys.settings.lock = 0;
    LINK_SetLinkLock(0);
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_LOCK_TRBUS;
    m->bytes[LM_SUBCODE] = on;
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(EMU_State().runState);
    LINK_Transmit(m, LINK_Lengths(16, 16), 16);
    g_sys.settings.lock = on;
    LINK_SetLinkLock(on);
    return 1;
}

namespace {

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_SystemReset();
    return 1;
}

void EnsureInterfaceImage() {
    if (!(LINK_SystemKind() & SK_INTERFACE) || g_sys.pendingImageLength == 0) return;
    if (g_sys.pendingImageLength <= 1) {
        EMU_SetError(EMU_ERR_CNF);
        WIN_ShowMessageKey(EMU_PendingErrorKey());
        EMU_RaiseError();
    }
    EMU_DownloadInterfaceImage(g_sys.pendingImage, g_sys.pendingImageLength);
}

int SelectCpu(CommandValue value) {
    CBF_EndOfArguments();
    if (g_sys.settings.cpu == static_cast<std::int8_t>(value)) return 1;
    EMU_SetModeWorker(256);
    g_sys.settings.cpu = static_cast<std::int8_t>(value);
    EMU_SetupCpu();
    LINK_SelectBackEnd(LINK_SystemKind());
    EnsureInterfaceImage();
    EMU_ApplySystemSettings();
    // The units that depend on the CPU start again for the new one (the trace method and item
    // tables and the name tables have no unit yet).
    EMU_OnchipReset();
    if (EMU_FlashHooks().reset) EMU_FlashHooks().reset();
    LINK_UnitHooks().anaConfigureTrace();
    return 1;
}

// The time the emulator's hardware takes to settle after a clock or a mode change. The built-in
// simulator has none to wait for.
constexpr std::uint32_t kClockSettleMs = 50;
constexpr std::uint32_t kModeSettleMs = 200;
void SettleHardware(std::uint32_t ms) {
    if (!(LINK_SystemKind() & SK_SIMULATOR)) HOST_Sleep(ms);
}

void SendInterfaceClock() {
    const SystemSettings& s = g_sys.settings;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_CONFIG_ALT;
    std::uint8_t* d = m->data();
    std::memset(d, 0, 12);
    d[0] = s.clockSource;
    std::uint32_t divider = s.jtagClock ? 10000000u / s.jtagClock : 0;
    d[4] = static_cast<std::uint8_t>(divider);
    d[5] = static_cast<std::uint8_t>(divider >> 8);
    for (int i = 0; i < 4; ++i) d[8 + i] = static_cast<std::uint8_t>(s.jtagClock >> (8 * i));
    int parlen = EMU_BuildInterfaceOptions(m);
    int status = LINK_Transmit(m, LINK_Lengths(156, 0), parlen);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) {
        EMU_SetError(status);
        EMU_ShowError();
    }
    SettleHardware(kClockSettleMs);
}

}  // namespace

SystemSettings& EMU_Settings() { return g_sys.settings; }
const CpuProperties& EMU_CpuProperties() { return g_sys.props; }
bool EMU_CpuHasExr() { return g_sys.props.h8sCore && g_sys.settings.exr; }

CommandEntry* EMU_SystemTable() { return kSystemTable; }
CommandEntry* EMU_CpuTable() { return Cpus().entries.data(); }

int EMU_SystemGroup(std::intptr_t value) {
    if (LINK_SystemKind() & SK_VOTH) return EMU_VothSystemGroup();
    return CBF_DispatchGroup(value ? value : CBF_TableValue(kSystemTable));
}

int EMU_SetModeWorker(std::uint32_t mode) {
    HOST_ShowBusy();
    EMU_RunConditionHooks().cancel();   // a mode change ends a run condition
    EMU_JavaVmHooks().vmResetFlags();
    EMU_CtsHooks().leave();
    g_sys.settings.lock = 0;
    LINK_SetLinkLock(0);
    if (EMU_State().systemState != 0 && mode != 4 && mode != 10) {
        LINK_SetSystemMode(0);
        SettleHardware(kModeSettleMs);
    }
    EnsureInterfaceImage();
    EMU_ApplySystemSettings();
    EMU_DataHooks().systemModeChanged();
    return LINK_SetSystemMode(mode);
}

void EMU_ForceSystemDown() {
    if (LINK_SystemKind() & SK_VOTH) {
        EMU_VothForceSystemDown();
        return;
    }
    if (g_sys.forcingDown) return;
    g_sys.loadedImage = nullptr;
    g_sys.forcingDown = 1;
    struct Guard {
        ~Guard() { g_sys.forcingDown = 0; }
    } guard;
    EMU_SetModeWorker(0);
}

void EMU_SetCpuProperties() {
    SystemSettings& s = g_sys.settings;
    CpuProperties& p = g_sys.props;
    std::uint32_t kind = LINK_SystemKind();
    p = CpuProperties{};
    p.breakOpcode[0] = 0x57;
    p.breakOpcode[1] = (kind & SK_SIMULATOR) ? 0x70 : static_cast<std::uint8_t>(s.brkVector << 4);
    s.extendedCpu = 1;
    s.formMask = 7;
    if (kind & (SK_CONTROLLER | SK_INTERFACE)) s.formMask = 11;
    if (kind & SK_MONITOR) s.formMask = 19;
    const CpuRow* row = FindCpu(s.cpu);
    if (!row) {
        g_sys.description = "  H8300H  h8325";
        p.assemblerClass = 2;
        CPU_Select(::CpuClass::H8_300H, s.advanced != 0);
        if (EMU_FlashHooks().reset) EMU_FlashHooks().reset();
        return;
    }
    switch (row->cls) {
    case H8300: s.extendedCpu = 0; s.advanced = 0; break;
    case PLAIN: break;
    case FAMILY_2100: p.h8sCore = 1; p.breakCapabilities = 0x1; p.breakUnitCheck = 1; break;
    case FAMILY_2600: p.h8sCore = 1; p.stepQuirk = 1; p.breakUnitCheck = 2; break;
    case CORE_ONLY: p.h8sCore = 1; break;
    case FLASH_ALTMAP: p.altRegisterMap = 1; [[fallthrough]];
    case FLASH_BLOCKS: p.onchipFlashBlocks = 1; [[fallthrough]];
    case FLASH: p.h8sCore = 1; p.flashDevice = 1; p.breakCapabilities = 0x400001; p.breakUnitCheck = 3; break;
    }
    p.assemblerClass = p.h8sCore ? 15 : s.extendedCpu ? 2 : 1;
    // The decoder, the assembler and the simulator follow the selection.
    CPU_Select(p.h8sCore ? ::CpuClass::H8S : s.extendedCpu ? ::CpuClass::H8_300H : ::CpuClass::H8_300,
               s.advanced != 0);
    char text[32];
    std::snprintf(text, sizeof text, "  %-8s%s", row->name, row->group);
    g_sys.description = text;
    // The flash sectors follow the CPU: its on-chip flash blocks are predefined.
    if (EMU_FlashHooks().reset) EMU_FlashHooks().reset();
}

const char* EMU_SetupCpu() {
    std::uint32_t kind = LINK_SystemKind();
    if (kind & SK_VOTH) {
        g_sys.description = EMU_VothSetupCpu();
        CpuProperties& p = g_sys.props;
        p = CpuProperties{};
        p.breakOpcode[0] = 0x57;
        p.breakOpcode[1] = 0x70;
        p.h8sCore = EMU_Voth().h8s ? 1 : 0;
        p.assemblerClass = p.h8sCore ? 15 : 2;
        return g_sys.description.c_str();
    }
    if (g_sys.pendingImageLength) {
        g_sys.pendingImage = Placeholder(LINK_ScanResult().interfaceVariant);
        g_sys.pendingImageLength = 1;
    }
    for (CommandEntry* e = kModeTable + 1; e->flags; ++e)
        if (e->value == 10 || e->value == 2 || e->value == 4 || e->value == 1) e->flags |= CMD_LOCKED;
    if (kind & SK_MODULE_EMU) {
        CBF_LockCommand(kModeTable, "GO", 0);
        CBF_LockCommand(kModeTable, "NODEBUG", 0);
    }
    if (kind & SK_MONITOR) {
        CBF_LockCommand(kModeTable, "GO", 0);
        CBF_LockCommand(kModeTable, "ATTACH", 0);
    }
    CBF_DisableCommand(kMemAccessTable, "CPU", (kind & (SK_SIMULATOR | 0x4000)) ? 0 : 1);
    EMU_SetCpuProperties();
    if (g_sys.settings.formMask == 11) CBF_LockCommand(kModeTable, "GO", 0);
    if (kind & SK_SIMULATOR) {
        g_sys.props.breakUnitCheck = 4;
        g_sys.props.breakCapabilities = 0x400000;
        g_sys.props.onchipWhileRunning = 1;   // the access map changes between two slices of the run
    }
    return g_sys.description.c_str();
}

int EMU_CopyCpuName(char* buffer) {
    const char* d = g_sys.description.c_str();
    while (*d == ' ') ++d;
    int n = 0;
    while (d[n] && d[n] != ' ') buffer[n] = d[n], ++n;
    buffer[n] = 0;
    return n;
}

int EMU_CopyCpuSubName(char* buffer) {
    const char* d = g_sys.description.c_str();
    while (*d == ' ') ++d;
    while (*d && *d != ' ') ++d;
    while (*d == ' ') ++d;
    std::strcpy(buffer, d);
    return static_cast<int>(std::strlen(buffer));
}

void EMU_ApplySystemSettings() {
    SystemSettings& s = g_sys.settings;
    s.deniedWhileRunning = s.memAccess == 3 ? 1 : 0;
    s.cpuAccessEnabled = s.cpuAccess == 1 ? 1 : 0;
    s.runtimeAccess[0] = s.runtimeAccess[1] = (LINK_RuntimeAccessMark() && !s.deniedWhileRunning) ? 1 : 0;
    s.addressWidth = s.advanced ? 4 : 2;
    LINK_SetLinkDiagnostics(s.diag);
    EMU_SetupCpu();
    std::uint32_t kind = LINK_SystemKind();
    if (kind & SK_CONTROLLER) {
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_SET_MODE;
        m->bytes[LM_SUBCODE] = 255;
        m->bytes[LM_PARAM1] = 255;
        int length = EMU_FillModeRecord(m->data());
        int status = LINK_Transmit(m, LINK_Lengths(LINK_HEADER_SIZE + static_cast<std::uint32_t>(length), 16), 40);
        if (status == 0) status = LINK_WaitResult(m);
        if (status != 1) {
            EMU_SetError(status);
            EMU_ShowError();
        } else if (LINK_Get16(m, LM_ANSWER) != 0) {
            EMU_ApplyCpuRecord(m->data());
        }
    } else if (kind & (SK_SIMULATOR | 0x80 | SK_INTERFACE | 0x1000)) {
        EMU_SetupCpu();
        SendInterfaceClock();
    } else if (kind & SK_VOTH) {
        EMU_VothApply();
    }
}

int EMU_FillModeRecord(std::uint8_t* r) {
    const SystemSettings& s = g_sys.settings;
    std::memset(r, 0, 52);
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    r[0] = static_cast<std::uint8_t>(s.cpu);
    r[2] = s.memAccess;
    put(8, s.jtagClock);
    r[13] = static_cast<std::uint8_t>(s.cpu);
    r[14] = s.clockSource;
    put(16, 0xFFFFFFFFu);
    put(20, s.irPre);
    put(24, s.irPost);
    put(28, s.drPre);
    put(32, s.drPost);
    r[40] = 1;
    put(48, s.keyCode);
    return 52;
}

int EMU_FillModeRecordAlt(std::uint8_t* r) {
    const SystemSettings& s = g_sys.settings;
    std::memset(r, 0, 43);
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    r[0] = 0x80;
    r[2] = s.memAccess;
    put(20, s.irPre);
    put(24, s.irPost);
    put(28, s.drPre);
    put(32, s.drPost);
    r[36] = s.triState;
    r[37] = static_cast<std::uint8_t>(s.tapState);
    r[38] = static_cast<std::uint8_t>(s.tckLevel);
    r[39] = s.slave;
    return 43;
}

void EMU_ApplyCpuRecord(const std::uint8_t* r) {
    g_sys.settings.jtagClock = r[8] | r[9] << 8 | std::uint32_t{r[10]} << 16 | std::uint32_t{r[11]} << 24;
    EMU_SetupCpu();
}

int EMU_KeepEmulatorKind() { return 1; }

void EMU_SystemReset() {
    if (LINK_SystemKind() & SK_VOTH) return EMU_VothSystemReset();
    if (EMU_State().systemState != 0) EMU_SetModeWorker(256);
    SystemSettings& s = g_sys.settings;
    std::uint32_t kind = LINK_SystemKind();
    s.formMask = -1;
    CBF_LockCommand(kSystemTable, "PORT", (kind & SK_MONITOR) ? 0 : 1);
    CBF_LockCommand(kSystemTable, "DLLC", ((kind & SK_MONITOR) && LINK_LinkIsDll()) ? 0 : 1);
    CBF_LockCommand(kSystemTable, "GDI", (kind & 0x200) ? 0 : 1);
    CBF_LockCommand(kSystemTable, "MDI", (kind & 0x10000) ? 0 : 1);
    CBF_LockCommand(kSystemTable, "MDIC", (kind & 0x10000) ? 0 : 1);
    s.memAccess = (kind & (SK_SIMULATOR | 0x4000)) ? 2 : 3;
    s.irPre = s.irPost = s.drPre = s.drPost = 0;
    s.triState = 0;
    s.slave = (kind & 0x40000) ? 1 : 0;
    s.tapState = 7;
    s.tckLevel = 0;
    s.cpuAccess = 0;
    s.clockSource = 0;
    s.jtagClock = 20000000;
    s.autoAccess = 1;
    s.imaskAsm = s.imaskHll = 0;
    s.keyCode = 0xFFFFFFFFu;
    s.advanced = 1;
    s.exr = 1;
    s.cpu = 100;
    CommandEntry* cpus = Cpus().entries.data();
    CBF_EnableAllCommands(cpus);
    if (kind & SK_CONTROLLER) {
        s.cpu = 80;
        CBF_DisableAllCommands(cpus);
        for (const char* name : {"H8S2319", "H8S2329", "H8S2339", "H8S2367", "H8S2377"})
            CBF_DisableCommand(cpus, name, 0);
    }
    s.brkVector = (kind & SK_CONTROLLER) ? 7 : 0;
    EMU_SetupCpu();
    LINK_SelectBackEnd(kind);
    EnsureInterfaceImage();
    EMU_SetModeWorker(256);
    LINK_IdleHook(0);
}

void EMU_DownloadInterfaceImage(const std::uint8_t* image, std::uint32_t length) {
    if (image == g_sys.loadedImage) return;
    g_sys.loadedImage = nullptr;
    if (length > 1) LINK_WriteInterfaceImage(image, length);
    g_sys.loadedImage = image;
}

void EMU_LoadInterfaceImage() {
    const std::uint32_t kind = LINK_SystemKind();
    const LinkScanResult& scan = LINK_ScanResult();
    const bool interfaceKind =
        (kind & SK_INTERFACE) || ((kind & (SK_CONTROLLER | 0x80000)) && scan.controllerBehindInterface);
    if (interfaceKind && scan.interfaceVariant != 2)
        EMU_DownloadInterfaceImage(Placeholder(scan.interfaceVariant), 1);
}

void EMU_ForgetInterfaceImage() { g_sys.loadedImage = nullptr; }
const std::uint8_t* EMU_LoadedInterfaceImage() { return g_sys.loadedImage; }
const std::vector<std::uint8_t>& EMU_TraceModuleImage() { return g_sys.traceImage; }

void EMU_ResetSystemForTests() {
    g_sys = SystemState{};
    CBF_EnableAllCommands(Cpus().entries.data());
}

int EMU_StoreSystem(CommandValue) {
    if (LINK_SystemKind() & SK_VOTH) return EMU_StoreVothSystem();
    const SystemSettings& s = g_sys.settings;
    COM_StoreLine("SYSTEM.RESET");
    // Only where the CPU keyword of MemAccess is offered.
    if (!(kMemAccessTable[1].flags & CMD_DISABLED)) COM_StoreOption("SYSTEM.MEMACCESS ", kMemAccessTable, s.memAccess);
    COM_StoreOption("SYSTEM.CPUACCESS ", kCpuAccessTable, s.cpuAccess);
    COM_StoreOption("SYSTEM.CPU ", EMU_CpuTable(), s.cpu);
    COM_StoreOnOff("SYSTEM.OPTION ADVANCED", s.advanced);
    if (LINK_SystemKind() & (SK_MODULE_EMU | SK_MONITOR)) COM_StoreHexText("SYSTEM.OPTION BRKVECTOR", s.brkVector, "");
    COM_StoreOption("SYSTEM.MODE ", kModeTable, EMU_State().systemState);
    COM_StoreBlankLine();
    return 1;
}
