#include "core/standin/link_standin.h"

#include "core/driver.h"

namespace {

struct LinkStandinState {
    std::vector<LinkCall> calls;
    int optionsResult = 0;
};
LinkStandinState g_link;

void Record(const char* what, int instance, int value, const char* text = "") {
    g_link.calls.push_back(LinkCall{what, instance, value, text ? text : ""});
}

// Common driver behaviour of the link stand-ins: every request is answered with an empty reply.
void EmptyReply(std::uint8_t* reply) { HOST_PutU16(reply, 0); }

}  // namespace

void LINK_AssistSend(int instance, const std::uint8_t* request) {
    Record("send", instance, request ? request[3] : -1);
}
void LINK_AssistReceive(int instance, std::uint8_t*, int waitMs) { Record("receive", instance, waitMs); }
void LINK_AssistSetModeNotify(int instance) { Record("notify", instance, 2); }
void LINK_AssistSetModeDirect(int instance) { Record("direct", instance, 1); }
void LINK_AssistSetModeMerge(int instance) { Record("merge", instance, 3); }
void LINK_AssistSendNotify(int instance) { Record("sendnotify", instance, 0); }

std::int32_t LINK_ResolveNodeAddress(const char* name, std::uint8_t*) {
    Record("resolve", 0, 0, name);
    return -1;
}

void LINK_ComPortIo(std::uint8_t* request, std::uint8_t* reply) {
    Record("comport", 0, request ? request[2] : -1);
    EmptyReply(reply);
}

int LINK_ParseLinkOptions(const char* text) {
    Record("options", 0, g_link.optionsResult, text);
    return g_link.optionsResult;
}

const char* LINK_NodeName() { return ""; }

const std::uint8_t* LINK_VersionBlock(int* length) {
    if (length) *length = 0;
    return nullptr;
}

void LINK_OpenAdapter(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    Record("adapter", 0, request[2]);
    EmptyReply(reply);
}
void LINK_NetDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord) {
    Record("net", static_cast<int>(*slotWord), request[2]);
    EmptyReply(reply);
}
void LINK_NetAssistDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord) {
    Record("netassist", static_cast<int>(*slotWord), request[2]);
    EmptyReply(reply);
}
void LINK_NetLinkDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord) {
    Record("netlink", static_cast<int>(*slotWord), request[2]);
    EmptyReply(reply);
}

const std::vector<LinkCall>& LINK_StandinCalls() { return g_link.calls; }
void LINK_StandinReset() { g_link = LinkStandinState{}; }
void LINK_StandinSetOptionsResult(int result) { g_link.optionsResult = result; }
