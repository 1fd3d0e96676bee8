// The NETASSIST driver of the RCL=, REMOTE=, ASSIST= and IC= sections: one UDP socket per
// instance (bound to 127.0.0.1 unless the section's BIND= names an address). The IC instance
// exchanges InterCom datagrams with other program instances: those that arrive become InterCom
// input events in the host's reply, and the program's own InterCom packets go out through it.
#pragma once
#include <cstdint>

inline constexpr int ASSIST_QUERY_SIZE = 68;
inline constexpr int ASSIST_INSTANCES = 11;       // RCL 0-7, REMOTE 8, ASSIST 9, IC 10
inline constexpr int ASSIST_IC = 10;
inline constexpr std::uint8_t INTERCOM_DATAGRAM = 0x44;
inline constexpr std::uint16_t INTERCOM_EVENT = 0x7E04;
enum : std::uint8_t {
    ASSIST_SEND = 4, ASSIST_RECEIVE = 5, ASSIST_WAIT_SYNC = 6, ASSIST_SEND_AGAIN = 7, ASSIST_RESOLVE = 9,
    ASSIST_INTERCOM = 10,
};

void LINK_AssistDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
// The pump before each routed request. The IC instance notes whether the request is one of the
// Host driver's whose replies carry input events (the poll, the display list, the waits, the
// screen request). A peer's instance takes a waiting connect while it has no peer; with one it
// forwards the answers to remote requests (the first client the plain ones, each client the ones
// numbered for it) and notes a display request whose reply a waiting client request joins.
void LINK_AssistSend(int instance, const std::uint8_t* request);
// The pump after each routed request: InterCom datagrams join such a reply as input events; with
// a wait (microseconds) it waits that long for the first. A peer's message (a display status and
// input events) joins the reply of the request the send pump noted.
void LINK_AssistReceive(int instance, std::uint8_t* reply, int waitUs);
// The stop notification to an RCL instance's client.
void LINK_AssistSendNotify(int instance);
// The modes the drivers' start gives: RCL clients (the second one on marks each client's
// events), the ASSIST display, the InterCom endpoint. Each starts without a peer.
void LINK_AssistSetModeNotify(int instance);
void LINK_AssistSetModeDirect(int instance);
void LINK_AssistSetModeMerge(int instance);
// An InterCom packet to the target (IPv4 address, u16 sub-port | instance << 8, u16 port).
void LINK_InterComSend(const std::uint8_t* packet, int length, const std::uint8_t* target);
// "name:port[.subport]" (the sub-port in binary digits) into a target; false when unresolved.
bool LINK_InterComResolve(const char* text, std::uint8_t* target);
std::uint16_t LINK_AssistPort(int instance);   // the port as bound, 0 when not open

// Gives every open instance socket not yet watched to the front end's wait.
void LINK_WatchSockets();
void LINK_ResetAssistForTests();
