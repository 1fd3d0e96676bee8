// What the debugger core asks of the trace layer above it around a go and a stop, at its poll
// while the target runs and in its reset sequence; the trace layer fills the record.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct CommandEntry;
struct FunctionEntry;

struct EmuTraceHooks {
    void (*beforeGo)();        // before the go engine starts the target
    void (*programStarts)();   // the program starts running
    void (*pollWhileRunning)();
    void (*targetStopped)();
    void (*reset)();           // the debugger's reset sequence
    int (*storeAnalyzer)(std::intptr_t);   // the Analyzer's STOre lines
    int (*storeNames)(std::intptr_t);      // the line names' STOre lines
    int (*storePerf)(std::intptr_t);       // the performance analysis' STOre lines
    int (*storeSnoop)(std::intptr_t);      // the DORORur's STOre lines
    int (*storePod)(std::intptr_t);        // the pod thresholds' STOre lines
    int (*storeTrPod)(std::intptr_t);      // the trigger pod's STOre lines
    void (*statePolled)();                 // the debugger's state poll
    int (*storePort)(std::intptr_t);       // the port analyzer's STOre lines
    int (*storeIntegrator)(std::intptr_t); // the bus integrator's STOre lines
    int (*storeProbe)(std::intptr_t);      // the probe trace method's STOre lines
    // Gives a selected address the access class by which the analyzer's setting reaches memory
    // (the address pop-up's commands); leaves it as it is without an analyzer.
    void (*applyAccessClass)(AddressValue* address);
    // The program counter of the running target for the line under the state line: 1 with it
    // while the analyzer's PC switch is on and the analyzer can sample it, else 0.
    int (*samplePc)(AddressValue* pc);
    // The trace hardware's own code, which the hardware listing shows after its name; -1 without.
    int (*traceHardwareCode)();
    // The analyzer's detection found trace hardware of the emulator (trace modules, the
    // ring-kind emulator's trace): the trigger bus can trigger and break it.
    bool (*traceHardwareFound)();
};
EmuTraceHooks& EMU_TraceHooks();
void EMU_ResetTraceHooks();

// The trace layer's command groups and functions join the debugger's tables.
void EMU_SetTraceCommands(CommandEntry* table);
void EMU_SetTraceFunctions(FunctionEntry* table);
