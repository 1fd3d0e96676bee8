// What the debugger's run control and memory access ask of the trace context (the processor
// state rebuilt from a recorded trace) while it is shown in place of the target. The trace layer
// fills the record when it registers; until then the context is never shown, so nothing here is
// asked but the absent answers keep every caller safe.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct LinkMessage;

struct EmuCtsHooks {
    // A memory read answered from the rebuilt memory (null: take the normal path).
    LinkMessage* (*readMemory)(AddressValue address, std::uint32_t length, int width);
    // Step, Step.Over and Step.Back over the trace (line: a source line instead of an
    // instruction); Go until one of the addresses; Step.Back answers 0 when there is no trace.
    void (*step)(int line);
    void (*stepOver)(int line);
    int (*stepBack)(int line);
    void (*goUntil)(const AddressValue* breaks, int count);
    // The state line's text while the context is shown.
    void (*stateLineText)(char* text, int size);
    // The number of the record whose state is shown; -1 when the context shows no record.
    std::int32_t (*shownRecord)();
    // The known bits of a register word (its RegisterBlock index) of the shown context: all ones
    // where the trace pinned the value down.
    std::uint32_t (*knownBits)(int word);
    // Hides the context: the target's own registers again (a change of the system mode).
    void (*leave)();
};

EmuCtsHooks& EMU_CtsHooks();
void EMU_ResetCtsHooks();
