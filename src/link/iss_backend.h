// The built-in simulator as a message back end: the debugger's messages are answered by the H8
// interpreter over the simulation memory map; a running target is simulated in bounded slices
// during the status polls.
#pragma once
#include <cstdint>

#include "cpu/iss.h"

struct LinkMessage;

int ISS_HandleMessage(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
// The names the back-end table and the debugger use for the same entry.
inline int ISS_MessageBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address) {
    return ISS_HandleMessage(message, lengths, address);
}
inline int ISS_BackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address) {
    return ISS_HandleMessage(message, lengths, address);
}

// A controller's register write (the ring kinds outside monitor mode): the address is the word's
// offset in the full register answer (ER0-ER7, PC, CCR, EXR, MACH, MACL); length 0 writes nothing.
void ISS_WriteControllerRegister(const LinkMessage* message);

// One instruction; an invalid one moves PC back and stops the processor.
void ISS_StepOne();

// A far end that watches the simulator's accesses (the VOTH controller's flag memory) adjusts
// the routines and the direct memory after every install; null takes them as they are.
using IssRoutineOverlay = void (*)(IssContext& context);
void ISS_SetRoutineOverlay(IssRoutineOverlay overlay);
// A far end that counts the executed instructions by address (the VOTH controller's PC-snoop
// counters) is called with PC before each one; null for none.
using IssPcObserver = void (*)(std::uint32_t pc);
void ISS_SetPcObserver(IssPcObserver observer);
// The instructions the back end has run since the program started.
std::uint64_t ISS_InstructionsRun();

// The run-slice length in milliseconds (the display update interval; 0 unlimited = 10 ms).
void ISS_SetRunSliceMs(std::uint32_t ms);
std::uint32_t ISS_RunSliceMs();

void ISS_ResetBackEndForTests();
