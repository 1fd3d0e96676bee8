// What the FDX commands set for channels opened later, and the channel table's operations that
// the commands and the window share.
#pragma once
#include <cstdint>

#include "views/fdx/fdx_internal.h"

inline constexpr int FDX_DEFAULT_QUEUE = 65536;

struct FdxSettings {
    std::uint32_t protocol = FDX_BUFFERE;
    std::uint32_t stopPc = 0;
    int rate = 0;
    int queueSize = FDX_DEFAULT_QUEUE;
};
FdxSettings& FDX_Settings();

// The transfer mode a protocol gets on the attached system: 0 the host reads and writes the
// target buffer, 1 the emulator moves the data, 2 the debug communication channel.
int FDX_ModeFor(std::uint32_t protocol);
// The protocol's text of the settings line and the window.
void FDX_FormatProtocol(char* out, std::size_t size, std::uint32_t protocol, std::uint32_t stopPc);

// A new channel in the first free slot (null when all are taken), positions and queue cleared.
FdxChannel* FDX_AddChannel(int direction, AddressValue buffer, int size);
// After a channel got its window: the idle poll runs, the simulator's map learns the buffer.
void FDX_ChannelOpened(FdxChannel& c);
void FDX_RemoveChannel(FdxChannel& c);
FdxChannel* FDX_ChannelOfWindow(const WindowRecord* w);
void FDX_CloseRedirection(FdxChannel& c);
void FDX_CloseAllRedirections();
// The redirection's share of a window update: file or pipe data into or out of the queue.
void FDX_FileTransfer(FdxChannel& c);
void FDX_EnsureIdlePoll();
// The channel window.
WindowRecord* FDX_OpenWindow(FdxChannel& c);
