// The driver-library back end: a host library named by the link option DLL takes every
// LinkMessage through its entry "QUARNEX_Link" (message, lengths) and answers in the message.
#pragma once
#include <cstdint>

struct LinkMessage;

int LINK_DllBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
void LINK_UnloadDriverDll();
