// The adapter driver of driver slot 8: the lines of the RXN= section configure the host adapter
// (which kind, which port, which debug interface and how it is found), the init request opens
// it, the query describes it, and the version lines tell what was found.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Adapter kinds.
enum : int {
    ADAPTER_KIND_ISA = 0, ADAPTER_KIND_SLOW = 1, ADAPTER_KIND_EPP = 2, ADAPTER_KIND_FAST = 3,
    ADAPTER_KIND_ECP = 5, ADAPTER_KIND_DEBUG_INTERFACE = 6,
};
// AdapterOpenResult words.
enum : int { ADAPTER_OPEN_OK = 0, ADAPTER_OPEN_SOCKET = 20, ADAPTER_OPEN_PROTOCOL = 40, ADAPTER_OPEN_MISSING = 50 };
inline constexpr std::uint16_t ADAPTER_DEFAULT_NET_PORT = 20000;
inline constexpr int ADAPTER_QUERY_SIZE = 64;

struct AdapterConfig {
    int kind = ADAPTER_KIND_ISA;
    std::uint32_t portAddress = 0x350;
    int parallelPort = 0;                  // 0: none
    std::string device = "DrvRxnNt";
    int deviceNumber = 0;                  // NUMBER= counts from 1
    std::int32_t sharingMask = -1;         // all ones: exclusive use
    int mutexWaitMs = 10000;
    bool debugInterface = false, usb = false, ethernet = false, compress = true;
    bool noPipe = false, noWarp = false, broadcast = false, pool = false;
    bool etherGiven = false;
    std::uint8_t etherAddress[6] = {};
    std::uint16_t netPort = ADAPTER_DEFAULT_NET_PORT, hostPort = 0;
    // PACKLEN=: the datagram length the Ethernet interface's connect starts from (the
    // interface's connect answer may shorten it).
    int packetLength = 1024;
    std::string node = "zq7";
    std::vector<std::string> nodes;        // POOL=
    // Our own lines: the address the host side's sockets bind (BIND=), and the USB device ids
    // of the interface (USBID=vvvv:pppp, hexadecimal).
    std::string bind;
    std::uint16_t usbVendor = 0x1209, usbProduct = 0x7A71;
};
const AdapterConfig& LINK_AdapterConfiguration();
AdapterConfig& LINK_AdapterConfigurationForTests();

// Takes the adapter's lock (and with shared use an instance's); 0, or the open result with the
// failure text.
int LINK_AdapterTakeInstanceLocks(std::string* failure);
// The open adapter: the instance number among the programs that share it.
int LINK_AdapterInstance();
// The lock names: the adapter's and, for a further instance, the instance's.
std::string LINK_AdapterLockName(int instance);

// One interface command to the USB or the Ethernet debug interface: the answer's length in the
// buffer, -1 without a connected interface. The transport's own resynchronisations so far go to
// hostResyncs when given.
int LINK_InterfaceCommand(std::uint8_t code, std::uint8_t* buffer, int length, int* hostResyncs = nullptr);
// A firmware image to the USB or the Ethernet debug interface in its flash chunks: 0 sent, 1 when
// a chunk was refused, -1 without a connected interface.
int LINK_SendInterfaceFirmware(const std::uint8_t* data, int length);
// The debug interface's statistics (interface command 5): resyncs, retries (the host's own
// resynchronisations added), errors, sent and received packets, collisions, bytes; all 0
// without a debug interface.
inline constexpr int ADAPTER_STATISTICS = 7;
void LINK_ReadInterfaceStatistics();
std::uint32_t LINK_InterfaceStatistic(int index);

// The adapter's lines of the version display.
void LINK_AddAdapterVersionLines();

void LINK_ResetAdapterDriverForTests();
