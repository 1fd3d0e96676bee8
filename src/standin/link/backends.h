// Stand-ins for the back ends of later work: the monitor line, the driver DLL and the built-in
// simulator. Each answers that no far end is there (status 255), so selecting one is visible.
#pragma once
#include <cstdint>

struct LinkMessage;

int LINK_MonitorBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
int LINK_DllBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
int ISS_MessageBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
int LINK_LinkIsDll();                 // the link option was DLL
const char* LINK_LinkName();          // the link name of the monitor or DLL options

// Tests.
void LINK_StandinSetLinkIsDll(int on);
