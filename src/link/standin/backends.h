// Stand-in for the driver-DLL back end of later work: it answers that no far end is there
// (status 255), so selecting it is visible.
#pragma once
#include <cstdint>

struct LinkMessage;

int LINK_DllBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
