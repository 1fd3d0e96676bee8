// What the debugger's commands ask of units above it (the symbol database, the HLL engine, task
// awareness, the breakpoint dialog and the register window). A higher layer fills the entries it
// provides; until then each answers as a debugger without that unit does.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct CommandEntry;
struct LinkMessage;

// One register of a task's saved context: kind 0 the value itself, 1, 2 or 4 a byte, word or long
// at the value as a data address; a negative kind is skipped.
struct TaskRegister {
    const char* name;   // null ends the list
    int kind;
    std::uint32_t value;
};

struct EmuLaterUnits {
    // Symbol database.
    int (*findLine)(AddressValue address, AddressValue* start, AddressValue* end);   // 1 found
    int (*formatLine)(AddressValue address, char* buffer, int size);                 // "" none
    int (*findFunction)(AddressValue address, AddressValue* start, AddressValue* end);
    // The exit point of the function holding the address (its final return instruction).
    int (*functionExit)(AddressValue address, AddressValue* exit);
    // The return address `levels` frames up (0 levels: of the function holding `function`).
    int (*unwind)(int levels, const AddressValue* function, AddressValue* returnAddress);
    // Moves the address to the start of the next (or, backwards, the previous) line; 1 moved.
    int (*nextLineAddress)(std::uint32_t* address, int backwards);
    // HLL expressions: an lvalue (its range, location kind 1 register, 2 whole space; text width)
    // and the end of an expression; both raise "no HLL expression available" when absent.
    int (*hllEvaluateLvalue)(AddressValue scope, AddressValue* start, AddressValue* end, int* kind);
    int (*hllScanExprEnd)(char* text, int size);
    // Task awareness: a task argument and the name of a task.
    std::uint32_t (*parseTask)();
    void (*taskName)(std::uint32_t task, char* buffer, int size);
    std::uint32_t (*currentTask)();
    // The saved registers of a task (null when the task has no known context).
    const TaskRegister* (*readTaskContext)(std::uint32_t task);
    // The breakpoint dialog.
    void (*openBreakDialog)(const char* text, AddressValue address, std::uint32_t types, std::uint32_t options);
    // SETUP.DIS and SETUP.StepTrace of the disassembly service.
    int (*setupDis)(std::intptr_t value);
    int (*setupStepTrace)(std::intptr_t value);
    // Java VM awareness: on, and the command groups of the views layer.
    int (*javaAwarenessOn)();
    // The windows of Register (alone) and Break.List: command handlers reading their own options.
    int (*registerWindow)(std::intptr_t value);
    int (*breakList)(std::intptr_t value);
    // A step of the target starts at the PC (the step history of the list windows).
    void (*stepStarted)(std::uint32_t pc, std::uint32_t access);
    // VM mode, while its word is on: one step, a go until one of the addresses (at most 32), and
    // a memory read from the host image (null when the image has no page there).
    void (*vmStep)();
    void (*vmGo)(const AddressValue* breaks, int count);
    LinkMessage* (*vmReadCached)(AddressValue address, std::uint32_t length, int width);
    // A system mode change ends VM mode without writing its registers back.
    void (*vmResetFlags)();
    // Java VM awareness: the VM instruction pointer follows every register read; while it is
    // valid the single step runs to the next VM stop and the step over runs over a bytecode call
    // (1: the step was taken there, 0: the machine step follows); Go.Java.
    void (*javaUpdateAtStop)();
    int (*javaStep)();
    int (*javaStepOver)();
    void (*javaGo)();
    // The system reset empties the Java map.
    void (*javaReset)();
};
// The command table the views layer adds to the debugger's commands.
void EMU_SetViewsCommands(CommandEntry* table);

EmuLaterUnits& EMU_LaterUnits();
void EMU_ResetLaterUnits();
