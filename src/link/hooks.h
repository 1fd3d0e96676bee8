// What the link asks of the debugger above it. The debugger fills this record when it starts;
// until then every entry answers as a debugger without that work would.
#pragma once
#include <cstdint>

struct LinkMessage;
struct RegisterBlock;

struct LinkDebuggerHooks {
    void (*forceSystemDown)();
    void (*beginRun)();   // the debugger's notice that the target starts running
    void (*afterStop)(int clearTemporaries);
    void (*classifyStop)(int reason);
    void (*broadcastStop)(int a);
    void (*afterStopDecision)(int* restarted);
    int (*breakCore)(int mode);
    int (*waitForStop)(std::uint32_t word);   // 1 still running, 0 stopped
    void (*startTarget)(std::uint32_t flags);
    void (*go)(std::uint32_t flags);
    int (*fillModeRecord)(std::uint8_t* record);
    int (*fillModeRecordAlt)(std::uint8_t* record);
    void (*applyCpuRecord)(const std::uint8_t* record);
    int (*cpuHasExr)();
    int (*cpuNormalMode)();                    // 64 KB mode: the PC travels as 16 bits
    std::uint32_t (*cpuAccess)();              // 0 Denied, 1 Enable, 2 Nonstop
    std::uint32_t (*deniedWhileRunning)();     // the memory-access setting as the link reads it
    int (*runtimeAccess)();
    int (*autoAccess)();
    std::uint32_t (*breakpointAt)(std::uint32_t offset, std::uint32_t access);  // program types there
    // Fills header bytes 28-31 of a start, stop or configuration message; the parameter length.
    int (*buildInterfaceOptions)(LinkMessage* message);
    // The memory map: the region flags at the address and the bytes to the region's end (0: no
    // region holds it).
    std::uint32_t (*mapRegionLookup)(std::uint32_t offset, std::uint32_t access, std::uint32_t* remaining);
    // A register set at the CPU's reset values.
    void (*initRegisterBlock)(RegisterBlock& block);
    // The spare register set becomes the current one on the target, the current one the spare.
    void (*swapRegisterSets)();
    // The current register set was just filled from a register reply and marked valid.
    void (*registersRead)();
    // Makes sure the debug interface holds its image before the controller's memory is used.
    void (*loadInterfaceImage)();
    // The controller boots again: the debug interface's image must be downloaded anew.
    void (*forgetCpuRecord)();
    // The run-time counter: started afresh by the mode sequences, and the stop the poll saw.
    void (*runTimeInit)();
    void (*runTimeStop)();
    // An error ends the command: the answer owed to a SYnch master goes out first (cut short).
    void (*sendOwedAnswer)(int cut);
    // The emulator error code just set, and the periodic poll of the emulator's state.
    void (*errorSet)(int code);
    void (*statePolled)();
    // A mode change went to the target (the target was reset).
    void (*resetSent)();
    // The SETUP.TIMEOUT factor that stretches the waits of a monitor line (1-15).
    int (*timeoutFactor)();
};

LinkDebuggerHooks& LINK_DebuggerHooks();
void LINK_ResetDebuggerHooks();
