// What the debugger asks of the adapter's counter, whose module sits in the instruments layer
// above it: the Count group's sub-commands, the adapter check at attach, the start mark of a
// system-up sequence, the restart at the end of a run, the STOre item COUNT and the BNC switch
// of the trigger bus's COUNTER.
#pragma once
#include <cstdint>

struct EmuCounterHooks {
    int (*dispatchGroup)();              // runs the Count group's sub-command
    void (*checkAdapter)();              // attach: the counter's reset with the adapter check
    void (*startOnUp)();                 // a system-up sequence starts
    void (*updateIfActive)();            // a run of the target ended
    int (*store)(std::intptr_t);         // the STOre item COUNT
    int (*out)();                        // the trigger bus's COUNTER: the counter's BNC switch
};
EmuCounterHooks& EMU_CounterHooks();
