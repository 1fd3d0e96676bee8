// What the debugger's commands ask of the symbol database above it: lines, functions, the frames
// to unwind, HLL expressions and the automatic relocation while the target runs. The symbol layer fills this record when it registers; until then
// each entry answers as a debugger without symbols does.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct EmuLineHooks {
    int (*findLine)(AddressValue address, AddressValue* start, AddressValue* end);   // 1 found
    int (*formatLine)(AddressValue address, char* buffer, int size);                 // "" none
    int (*findFunction)(AddressValue address, AddressValue* start, AddressValue* end);
    // The exit point of the function holding the address (its final return instruction).
    int (*functionExit)(AddressValue address, AddressValue* exit);
    // The return address `levels` frames up (0 levels: of the function holding `function`).
    int (*unwind)(int levels, const AddressValue* function, AddressValue* returnAddress);
    // The frame and stack pointers (ER6, ER7) and the program counter `levels` frames up; 1 done.
    int (*unwindRegisters)(int levels, std::uint32_t* er6, std::uint32_t* er7, AddressValue* pc);
    // Moves the address to the start of the next (or, backwards, the previous) line; 1 moved.
    int (*nextLineAddress)(std::uint32_t* address, int backwards);
    // HLL expressions: an lvalue (its range, location kind 1 register, 2 whole space; text width)
    // and the end of an expression; both raise "no HLL expression available" when absent.
    int (*hllEvaluateLvalue)(AddressValue scope, AddressValue* start, AddressValue* end, int* kind);
    int (*hllScanExprEnd)(char* text, int size);
    // A symbol argument ending in '*' at the column: 2 when the symbol browser took the command
    // over (the command ends), 1 in the syntax check, 0 not taken.
    int (*browseWildcard)(const char* text, int column);
    // The poll of the running target: the symbol database follows the programs the target's
    // operating system has moved (automatic relocation, when it is on).
    void (*pollWhileRunning)();
    // The source file and line number of the line at the address; 1 found.
    int (*sourceLine)(AddressValue address, char* file, int size, int* line);
    // The name of the static variable at the address, as a command names it; 1 found.
    int (*variableAt)(AddressValue address, char* name, int size);
    // The function (else the symbol) holding the address, with the offset into it; "" none.
    int (*functionAt)(AddressValue address, char* text, int size);
};

EmuLineHooks& EMU_LineHooks();
void EMU_ResetLineHooks();
