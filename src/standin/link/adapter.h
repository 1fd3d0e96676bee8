// Stand-in for the module-bus adapter access: the senders that reach the controller and the
// modules. Without an adapter nothing answers (status 255); a test plugs a far end in.
#pragma once
#include <cstdint>

struct LinkMessage;

// The far end a test installs: it answers the message in place.
using LinkFarEnd = void (*)(LinkMessage* message, std::uint32_t lengths, std::int32_t address);

// Adapter request 18 to the controller; bytes 128-143 go out as zeros.
int LINK_SendControllerMessage(LinkMessage* message, std::uint32_t lengths);
int LINK_SendModuleMessage(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
int LINK_SendAdapterMessageTo(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
// The null back end of the module bus: status 1, and 147 for command 1 with a nonzero sub-code.
int LINK_NullBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
int LINK_AdapterGeneration();          // 1 without an adapter
int LINK_AdapterIsDebugInterface();    // the adapter is a USB or Ethernet debug interface
std::int32_t LINK_AdapterUseMask();    // the USE= mask; -1 takes every module

// Tests.
void LINK_StandinSetFarEnd(LinkFarEnd controller, LinkFarEnd modules);
void LINK_StandinSetAdapter(int generation, int debugInterface);
int LINK_StandinControllerSends();
void LINK_StandinResetAdapter();
