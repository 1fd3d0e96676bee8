// The debugger's share of InterCom requests from other instances: those of class 0x10, by the
// sub-code in their second byte (2 SYnch, 3 the extension debug stub); others are ignored.
#pragma once
#include <cstdint>

inline constexpr std::uint8_t EMU_REMOTE_SERVICE = 0x10;
inline constexpr std::uint8_t EMU_REMOTE_SYNCH = 2, EMU_REMOTE_EXTENSION_STUB = 3;

int EMU_RemoteServiceHandler(const std::uint8_t* request, int length, const std::uint8_t* sender);
