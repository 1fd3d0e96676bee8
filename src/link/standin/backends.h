// Stand-ins for the back ends of later work: the monitor line and the driver DLL. Each answers
// that no far end is there (status 255), so selecting one is visible.
#pragma once
#include <cstdint>

struct LinkMessage;

int LINK_MonitorBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
int LINK_DllBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
