// What the debugger's run control asks of Java VM awareness and VM mode above it. The views layer
// fills this record when it registers; until then there is no VM instruction pointer, no VM stop
// and no host image, so every step and go is the machine's own.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct LinkMessage;

struct EmuJavaVmHooks {
    // Java VM awareness: on (Go.Java is offered); the VM instruction pointer follows every register
    // read; while it is valid the single step runs to the next VM stop and the step over runs over
    // a bytecode call (1: the step was taken there, 0: the machine step follows); Go.Java; the
    // system reset empties the Java map.
    int (*javaAwarenessOn)();
    void (*javaUpdateAtStop)();
    int (*javaStep)();
    int (*javaStepOver)();
    void (*javaGo)();
    void (*javaReset)();
    // VM mode, while its word is on: one step, a go until one of the addresses (at most 32), and
    // a memory read from the host image (null when the image has no page there).
    void (*vmStep)();
    void (*vmGo)(const AddressValue* breaks, int count);
    LinkMessage* (*vmReadCached)(AddressValue address, std::uint32_t length, int width);
    // A system mode change ends VM mode without writing its registers back.
    void (*vmResetFlags)();
    // Runs one instruction, given as its bytes at an address, on the host's interpreter over the
    // target's registers and memory (false when there is no host interpreter).
    bool (*stepOnHost)(AddressValue address, const std::uint8_t* bytes);
};

EmuJavaVmHooks& EMU_JavaVmHooks();
void EMU_ResetJavaVmHooks();
