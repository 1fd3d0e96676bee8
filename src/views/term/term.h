// Terminal windows: a character terminal between the target program and the host. The target
// writes into an agreed place (target memory, the emulator's channel, a simulation model, a
// serial port behind the host gate) and the window shows it; typed keys, TERM.Out, files and
// pipes go the other way. This header is the group's face to the rest of the program.
#pragma once
#include <cstdint>

struct CommandEntry;

CommandEntry* TERM_CommandTable();
// TERM.LINE(out-address, line): a line of that terminal's screen, trailing blanks removed.
void TERM_LineFunction(void* result, void* const* arguments);

// Run control: the terminals served at a stop (with atStop, only the C methods at their stop
// address; without, all), and after a stop of a C-method terminal (1 when the target no longer
// runs). The defaults, at system reset and by TERM.RESet.
void TERM_ServiceAtStop(int atStop);
int TERM_PollAfterStop();
void TERM_Reset();
// Bit 0 of the current protocol value, which the link's mode sequence asks.
int TERM_StateFlag();
// The debug communication channel's value: never any data here.
int TERM_ReadDccValue();

// The simulation models' terminal services: a character to show (-1 while the last one waits),
// a typed character (-1 none), the status (2 display free + 1 input waiting; 16 no SIM terminal).
int TERM_SimPutOutput(std::uint32_t address, int character);
int TERM_SimGetInput(std::uint32_t address);
int TERM_SimChannelStatus(std::uint32_t address);
// The memory-mapped terminals' {input, output} address pairs; the number of words written.
int TERM_GetMappedChannels(std::uint32_t* words, int max);

void TERM_ResetForTests();
