// Devices of the command space and their hooks: the ModuleDescriptor record, the device table,
// the broadcasts, device numbering and prefix records, the default device and the module-bus owner.
#pragma once
#include <cstdint>

#include "core/cmd.h"

struct ModuleDescriptor {
    std::uint32_t reserved;          // 0
    std::uint32_t deviceWord1;       // owner-defined
    std::uint32_t deviceWord2;
    std::uint32_t instance;          // ~n for instance n (1..15); anything else: no instance
    char prompt[12];                 // "B::"
    char longPrompt[12];             // "B::", "STG::"
    const char* helpPrefix;          // "emu:"
    char shortName[8];               // "B"; keyword of the prefix record ("" for the general device)
    char name[8];                    // "B"; alias of the prefix record
    char label[10];                  // 9 characters
    int (*eventHandler)(int event);  // the device's own state events
    void (*formatStateLine)(char* buffer, int size);
    const char* stateLineWindow;     // "_emu_stateline"
    int (*stateLineKey)(int key);
    void (*afterCommand)(int completed);
    void (*cleanup)();
    void (*startupDone)();
    void (*exitHook)();
    int (*eventHook)(int code);      // -4 version, -3/-2 link versions, 0 QUIT, -1 ABORT, >0 remote
    CommandHandler selectHook;       // handler of the device's prefix record
    const CommandEntry* commandTable;
    const void* functionTable;       // the device's expression functions
    std::uint32_t addressSpace;
    const char* banner;
};

// ---- Device table -------------------------------------------------------------------------
// The built-in table is the general device followed by the registered devices, in the order of
// registration (the composition root registers them at start). A device registered twice stays
// where it was.
void HOST_RegisterDevice(ModuleDescriptor* device);
// The null-terminated device table in force.
ModuleDescriptor* const* HOST_DeviceTable();
// Installs another table (tests); null restores the built-in one. The prefix records are rebuilt
// by the next HOST_NumberDevices.
void HOST_SetDeviceTable(ModuleDescriptor* const* table);
ModuleDescriptor* HOST_GeneralDevice();   // first entry of the table in force

// The device whose table and functions are in force, and the one whose prompt the command line shows.
ModuleDescriptor* HOST_CurrentDevice();
void HOST_SetCurrentDevice(ModuleDescriptor* device);
ModuleDescriptor* HOST_CommandLineDevice();
void HOST_SetCommandLineDevice(ModuleDescriptor* device);

// The devices table of the command language: two records of the general device, then one prefix
// record per numbered device; ended by a zero record.
const CommandEntry* HOST_DevicesTable();

// ---- Operations ---------------------------------------------------------------------------
void HOST_NumberDevices();
void HOST_BroadcastCommandDone(int completed);
void HOST_BroadcastCleanup();
void HOST_BroadcastStartupDone();
void HOST_BroadcastExit();
void HOST_BroadcastEvent(int code);
int HOST_OfferEvent(int code);
int HOST_CollectBanners(const char** out);
ModuleDescriptor* HOST_DefaultDevice();
// A select hook for any descriptor: the device-prefix records carry their descriptor in the value
// word, so this runs CBF_RunModuleCommand with it.
int HOST_SelectByPrefixValue(CommandValue value);
// Counters other modules count up while a command level runs; HOST_BroadcastCommandDone counts down.
int* HOST_CommandLevelCounter(int index);  // index 0..2

// Module-bus owner.
using ModuleBusRelease = int (*)(std::uint32_t value);
void HOST_ClaimModuleBus(ModuleBusRelease release, std::uint32_t value, const char* label);
int HOST_ReleaseModuleBus();
const char* HOST_ModuleBusLabel();
// The owner's value: the prescale of the input it routes to the adapter's counter (1 when idle).
std::uint32_t HOST_ModuleBusValue();

// The last step of the process start: numbering, delay calibration, temporary count 0, main loop.
void HOST_Start();

// Tests: built-in table, numbering undone, bus idle.
void HOST_ResetModules();
