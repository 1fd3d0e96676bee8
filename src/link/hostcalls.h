// The link's slots of the host callback table (core/hostcalls.h) and the later units they reach:
// the integrator module's memory and the analyzer's trace memory and head. Until those units are
// built, their hooks answer as absent units do.
#pragma once
#include <cstdint>

struct LinkMessage;

// Slot numbers of the table.
enum : int {
    HCB_MODULE_READ_WIDTH = 0, HCB_HEAD_HOLD = 1, HCB_CONTROLLER_READ = 3, HCB_CONTROLLER_COMMAND3 = 4,
    HCB_TRACE_READ = 5, HCB_TRACE_WRITE = 6, HCB_BOOT_READ = 8, HCB_MODULE_WRITE = 9,
    HCB_MODULE_WRITE_WIDTH = 10, HCB_MODULE_READ = 12, HCB_JTAG_EXCHANGE = 13, HCB_CONTROLLER_WRITE = 14,
    HCB_BOOT_WRITE = 15,
};

// Fills the link's slots; called when the debugger device starts.
void LINK_InstallHostCallbacks();

struct LinkUnitHooks {
    // Integrator-module memory (controller addresses from 0x1000000); a failed read fills 0xDE.
    void (*integReadModuleMemory)(std::uint32_t address, std::uint8_t* destination, std::uint32_t length);
    void (*integWriteModuleMemory)(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
    // Trace memory, direction 0 read, 1 write: the analyzer's result (0 without an analyzer).
    int (*anaTransferTraceMemory)(int direction, std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);
    // The module-bus address of the first trace module (-1 without one).
    std::int32_t (*traceModuleAddress)();
    void (*anaStartHeadReprogram)();
    void (*anaStartHeadReprogramCfg)();
    void (*anaConfigureTrace)();
    // A JTAG data block for the analyzer head, through the emulator (SystemKind 0x8000).
    int (*anaSendHeadJtagData)(LinkMessage* message, std::uint32_t length, int answerWanted);
    // Bit 0 of the terminal channels' state: set, a memory-only system keeps its link mode when it
    // comes up (0 without terminals).
    int (*termStateFlag)();
};
LinkUnitHooks& LINK_UnitHooks();
void LINK_ResetUnitHooks();

// The trace module's module message: the status (255 without a trace module).
int LINK_SendTraceMessage(LinkMessage* message, std::uint32_t lengths);

// The analyzer-head hold mark: no status polls while a JTAG programming sequence owns the
// controller.
int LINK_HeadHoldMark();
void LINK_ResetHostCallbacksForTests();
