// The USB transport of the debug interface: the status handshake, the firmware boot and the
// connect of a program instance, then one packet exchange per call with resynchronisation.
#pragma once
#include <cstdint>

#include "link/transport/sockets.h"

class UsbPipes;

// Packet codes and raw control bytes.
enum : std::uint8_t {
    USB_PACKET = 5, USB_PACKET_PADDED = 6, USB_ANSWER = 3, USB_BUSY = 1,
    USB_ACK = 0x0A, USB_ACK7 = 0x0B, USB_RESYNC_END = 0x0D, USB_RESET = 0xBB, USB_DISCONNECT = 0xAA,
};
inline constexpr int USB_HEADER = 8;
inline constexpr int USB_SMALL_PACKET = 64, USB_HIGH_SPEED_PACKET = 512;
inline constexpr int USB_DEFAULT_ANSWER = 16128;
inline constexpr std::uint8_t USB_REPEAT = 0x08;
inline constexpr std::uint8_t USB_HIGH_SPEED = 0x20;

LinkOpenResult LINK_UsbConnect(int instance, std::int32_t sharingMask);
// Sends the payload and returns the answer payload's length, the answer in the buffer; a
// largest answer of 0 is 16,128 bytes.
int LINK_UsbExchange(int kind, std::uint16_t address, std::uint8_t code, std::uint8_t* buffer, int length,
                     int largestAnswer);
void LINK_UsbCancelRetry(int skipWrite);
void LINK_UsbDisconnect(int instance);
// An adapter request over the interface (the adapter layer's transport), as the UDP one.
int LINK_UsbAdapterRequest(int kind, int requestCode, std::uint8_t* payload, int length, int largestAnswer,
                           std::int32_t address);
int LINK_UsbSendFirmware(const std::uint8_t* data, int length);
int LINK_UsbReadVersionText(std::uint8_t* buffer);
int LINK_UsbResyncCount();
int LINK_UsbConnected();
int LINK_UsbHighSpeed();

// The pipes the transport uses (null: the system's).
void LINK_UsbSetPipes(UsbPipes* pipes);
// The question whether to take over an interface another host uses; without an asker the
// answer is no, which ends the program.
void LINK_UsbSetAsker(int (*ask)(const char* question));

void LINK_ResetUsbForTests();
