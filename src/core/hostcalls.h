// The host callback table: numbered procedure slots through which the diagnostic bus commands,
// the JTAG programming glue, the DIAG commands and the probe reach the controller and the modules
// without knowing the link. The link fills the slots when the debugger device starts.
//
// Every slot has the same shape; each slot reads the words it needs (the link's table says which):
// an address, a second word (access, space or stage), a buffer (destination or data), a length and
// a last word (width or "answer wanted").
#pragma once
#include <cstdint>

inline constexpr int HOST_CALLBACK_SLOTS = 16;

using HostCallback = int (*)(std::uint32_t address, std::uint32_t word, std::uint8_t* buffer, std::uint32_t length,
                             std::uint32_t last);

// Slots outside 0..15 are ignored by the setter and read as empty.
void HOST_SetHostCallback(int slot, HostCallback procedure);
HostCallback HOST_GetHostCallback(int slot);
// The slot's result; -1 for an empty or bad slot.
int HOST_CallHostCallback(int slot, std::uint32_t address, std::uint32_t word, std::uint8_t* buffer,
                          std::uint32_t length, std::uint32_t last);
void HOST_ResetHostCallbacks();
