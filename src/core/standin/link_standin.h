// Stand-in for the emulator link's services to the core: UDP assist instances, link options,
// address resolution, serial ports and the link drivers of the driver-name table. Every call is
// recorded so tests can see what the core asked of the link.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

void LINK_AssistSend(int instance, const std::uint8_t* request);
void LINK_AssistReceive(int instance, std::uint8_t* reply, int waitMs);
void LINK_AssistSetModeNotify(int instance);
void LINK_AssistSetModeDirect(int instance);
void LINK_AssistSetModeMerge(int instance);
void LINK_AssistSendNotify(int instance);
std::int32_t LINK_ResolveNodeAddress(const char* name, std::uint8_t* reply);
void LINK_ComPortIo(std::uint8_t* request, std::uint8_t* reply);
int LINK_ParseLinkOptions(const char* text);
const char* LINK_NodeName();                        // debug-interface node, "" when none
const std::uint8_t* LINK_VersionBlock(int* length); // recorded at connect; length 0 when none

// Driver entries of the link (slot 8 adapter, "NET", "NETASSIST", "NETLINK"): stand-ins that answer
// init, shut-down, configuration lines and the query with empty replies.
void LINK_OpenAdapter(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void LINK_NetDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void LINK_NetAssistDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void LINK_NetLinkDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);

// Recording.
struct LinkCall {
    std::string what;   // "send", "receive", "notify", "direct", "merge", "sendnotify", "options", ...
    int instance;
    int value;          // wait for receive, request code for send, ...
    std::string text;
};
const std::vector<LinkCall>& LINK_StandinCalls();
void LINK_StandinReset();
// Tests: the result LINK_ParseLinkOptions gives.
void LINK_StandinSetOptionsResult(int result);
