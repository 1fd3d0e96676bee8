// The analyzer-type instrument modules above this layer (the probe trace method, the bus
// integrator, the port analyzer): their command groups, the Trace group's commands when the
// method is one of them, and what the trace displays tell them before they read data. The
// instruments layer fills the entries; until then each group does nothing and no module is there.
#pragma once
#include <cstdint>

#include "core/cmd.h"

struct TraceRecord;

struct TraceModuleEntry {
    int (*group)(CommandValue);               // the module's own command group
    int (*runCommand)(const char* keyword);   // the Trace group's command of that keyword
    void (*selectSources)();                  // its sources become the current ones
    int (*present)();                         // 1 when the instrument is there (its function)
    void (*suspendAutoTest)();                // a display is about to read trace data
    int (*recordingAlone)();                  // 1 while it records apart from the bus trace
    int (*liveInputs)(TraceRecord* out);      // the levels of its inputs now; 0 when unreadable
    void (*reset)();                          // its reset at Trace.RESet
};

struct TraceModuleHooks {
    TraceModuleEntry probe;
    TraceModuleEntry integrator;
    TraceModuleEntry port;
};
TraceModuleHooks& TRACE_ModuleHooks();

// Counts the trace displays' reads of data since the debugger's last state poll, which clears it.
std::uint32_t& TRACE_DisplayReads();
