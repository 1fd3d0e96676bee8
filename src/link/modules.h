// Emulation-memory modules of the module-bus emulators: the EPROM-simulator modules found on the
// module bus and tested, two entries per module (its L and H half), the mapping word each entry
// is programmed with, the target's RESET and NMI lines the modules drive, the communication area
// of a target monitor, and the memory messages a module or several interleaved modules serve.
// The debugger's map assigns the modules to its emulation-ROM regions and fills the image.
#pragma once
#include <cstdint>
#include <vector>

struct LinkMessage;

// Entry bits.
inline constexpr std::uint32_t MOD_SELECT = 0xFFFF, MOD_1MB = 0x10000, MOD_LANE8 = 0x20000, MOD_LANE16 = 0x40000,
                               MOD_KIND1 = 0x100000, MOD_KIND2 = 0x200000, MOD_KIND4 = 0x400000, MOD_8MB = 0x800000;
inline constexpr int MOD_MAX_ENTRIES = 32;
// The access class of module entry n (1-based) is MOD_CLASS + n.
inline constexpr std::uint32_t MOD_CLASS = 0x200000;

// Module messages.
enum : std::uint8_t { MODMSG_WORD = 1, MODMSG_KIND_SETUP = 8, MODMSG_READ = 10, MODMSG_WRITE = 11, MODMSG_IDENTIFY = 12 };
inline constexpr std::uint8_t MODMSG_CONTROL_SUBCODE = 16;

struct ModuleState {
    std::vector<std::uint32_t> entries;               // L, H, L, H, ...
    std::uint32_t image[MOD_MAX_ENTRIES] = {};        // the mapping word per entry, 0 unused
    std::uint8_t control[MOD_MAX_ENTRIES] = {};       // the last control byte per module (even entries)
    std::uint8_t laneReversed = 1, scannedOrder = 1;
    std::uint8_t resetPol = 1, nmiPol = 1, nmiBreak = 0;   // 1: active low ("-")
    std::uint8_t selectedMode = 0;
    std::int32_t firstModuleAddress = -1;
    // The communication area: its start inside the module memory, its size, and once placed the
    // module-bus address of the module holding it and its target range.
    std::uint32_t comStart = 0x1000;
    std::uint8_t com1K = 0;
    std::int32_t comModule = -1;
    std::uint32_t comTargetStart = 0, comTargetClass = 0, comTargetEnd = 0;
    int configured = 0;
};
ModuleState& EMU_Modules();

// The module list of the adapter's identification and the self test of every entry. The EPROM
// simulator device drives the same modules with a state of its own: the routines that take a
// state work on the one given. The module-bus emulator's last slot is its own controller; the
// simulator's list takes every slot.
void EMU_ScanModules();
void EMU_ReadModuleList(ModuleState& state = EMU_Modules(), bool lastIsAdapter = true);
void EMU_ModuleSelfTest(ModuleState& state = EMU_Modules());
// The mapping words of the image to the modules (sub-code `mode` for used entries).
void EMU_ProgramModuleWords(int mode);
void EMU_SetModuleLines(ModuleState& state, int run, int reset, int nmi);
int EMU_SelectMapperModule(int mode);
int EMU_PulseNmiBreak();
void EMU_ApplyNmiPolarity();
// A memory message whose class names module entry n (with the interleave count in bits 16-19).
void EMU_SendMemoryToModules(ModuleState& state, LinkMessage* message);
inline void EMU_SendMemoryToModules(LinkMessage* message) { EMU_SendMemoryToModules(EMU_Modules(), message); }
int EMU_MemoryModulesConfigured();
void EMU_ResetModulesForTests();
