// The UDP transport of the Ethernet debug interface: connect (with refusals), synchronisation of
// the sequence numbers, the firmware boot, and exchanges of fragmented messages with
// resynchronisation and repeat; a second direction carries stream blocks from the interface.
#pragma once
#include <cstdint>

#include "link/transport/interface.h"
#include "link/transport/sockets.h"

// Datagram types.
enum : std::uint8_t {
    UDP_SYNC = 2, UDP_CONNECT = 3, UDP_DISCONNECT = 4, UDP_SYNC_AGAIN = 5, UDP_REQUEST = 8,
    UDP_SYNC_ANSWER = 0x12, UDP_REFUSED_HOST = 0x13, UDP_ANSWER = 0x18, UDP_STREAM = 0x19,
    UDP_SYNC_CONFIRM = 0x22, UDP_REFUSED = 0x23, UDP_ACCEPTED_2 = 0x33, UDP_ACCEPTED_3 = 0x43,
    UDP_ACCEPTED = 0x53, UDP_DISCOVER = 0xAA, UDP_DISCOVERED = 0xBB,
};
inline constexpr int UDP_HEADER = 4;             // fragment header
inline constexpr int UDP_CONTROL = 16;           // control datagrams
inline constexpr int UDP_DEFAULT_PACKET = 1024;
inline constexpr int UDP_MAX_PAYLOAD = 16544;
inline constexpr int UDP_MAX_MESSAGE = 16640;
inline constexpr int UDP_SOCKET_BUFFER = 18000;
inline constexpr int UDP_RECEIVE_MS = 500;

using UdpStreamReceiver = void (*)(const std::uint8_t* block, int length);

LinkOpenResult LINK_UdpConnect(int instance, std::int32_t sharingMask);
int LINK_UdpExchange(int kind, std::uint16_t address, std::uint8_t code, std::uint8_t* buffer, int length);
void LINK_UdpDisconnect();
// An adapter request over the interface (the adapter layer's transport): the payload of the kind
// goes out and its answer comes back in its place; the answer length.
int LINK_UdpAdapterRequest(int kind, int requestCode, std::uint8_t* payload, int length, int largestAnswer,
                           std::int32_t address);
int LINK_UdpConnected();
int LINK_UdpSendFirmware(const std::uint8_t* data, int length);   // 0, or 1 when a chunk is refused
// Interface command 4: the version record (the flash version text at byte 52).
int LINK_UdpReadVersionText(std::uint8_t* buffer);
void LINK_UdpSetStreamReceiver(UdpStreamReceiver receiver);
int LINK_UdpReceiveStream();
int LINK_UdpEnsureReceiveBuffer(int count);
int LINK_UdpInterfaceKind();
int LINK_UdpPacketLength();
int LINK_UdpResyncCount();

void LINK_ResetUdpForTests();
