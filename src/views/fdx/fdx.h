// Fast data exchange: channels that carry messages between the target program and the host while
// the target runs. An OutChannel carries the target's messages into a host queue; an InChannel
// carries the host queue's messages into the target. This header is the group's face to the rest
// of the program: the command group, the expression function, and the services of run control,
// remote control and the simulation memory map.
#pragma once
#include <cstdint>

struct CommandEntry;

CommandEntry* FDX_CommandTable();
// FDX.INSTRING(channel): the next message of an OutChannel that no file or pipe takes.
void FDX_InString(void* result, void* const* arguments);

// Run control: after a stop at a PC, the channels served there (BufferC); 1, or 0 without a
// valid stop. The module's defaults, run at system reset and by FDX.RESet.
int FDX_ServiceAtStop();
void FDX_Reset();

// Remote control: one message of the OutChannel at that buffer (length, 0 when none) and a
// message into an InChannel (length, 0 when not taken); -1 for no such channel, one of the other
// direction or one redirected to a file or pipe.
int FDX_RemoteRead(std::uint32_t buffer, std::uint8_t* destination, int maxLength, int noWait);
int FDX_RemoteWrite(std::uint32_t buffer, const std::uint8_t* data, int length, int noWait);

// The simulation memory map: {start, end} of every memory-mapped channel buffer into words (at
// most max words); the number of words written.
int FDX_GetMappedBuffers(std::uint32_t* words, int max);

// Tests: every channel closed, the defaults back.
void FDX_ResetForTests();
