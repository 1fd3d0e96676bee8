// The debug interface's network configuration (interface command 6 reads it, 7 writes it) and
// the link type the host sees.
#pragma once
#include <cstdint>
#include <string>

inline constexpr std::uint8_t IFCONFIG_NOT_AVAILABLE = 2;
inline constexpr int IFCONFIG_RECORD = 48, IFCONFIG_WRITE = 32, IFCONFIG_NAME = 16;

struct InterfaceConfig {
    std::uint8_t ip[4] = {}, phy[6] = {};
    std::uint32_t kept = 0;   // the interface's own word, written back unchanged
    // 0 off, 1 on, 2 not available.
    std::uint8_t rarp = IFCONFIG_NOT_AVAILABLE, bootp = IFCONFIG_NOT_AVAILABLE, dhcp = IFCONFIG_NOT_AVAILABLE,
                 fullDuplex = IFCONFIG_NOT_AVAILABLE;
    char name[IFCONFIG_NAME + 1] = {};   // the DHCP host name
    std::uint8_t hostIp[4] = {}, hostPhy[6] = {};
    std::uint8_t speed = IFCONFIG_NOT_AVAILABLE, duplex = IFCONFIG_NOT_AVAILABLE;   // 1: 100 Mbit/s, full
};

// Without a debug interface: zero addresses, every switch and link value not available.
InterfaceConfig LINK_ReadInterfaceConfig();
void LINK_WriteInterfaceConfig(const InterfaceConfig& config);
// "USB2" or "USB", "100BT/FDX" ... "10BT/HDX" on Ethernet, empty otherwise.
std::string LINK_InterfaceLinkType(const InterfaceConfig& config);

// Addresses as texts: an all-zero one is empty; IPv4 dotted decimal, Ethernet as hex pairs
// separated by '-'.
std::string IFCONFIG_FormatIp(const std::uint8_t* ip);
std::string IFCONFIG_FormatPhy(const std::uint8_t* phy);
// Four decimal numbers below 256 separated by points, blanks around them allowed; an empty
// text is 0.0.0.0. False for anything else.
bool IFCONFIG_ParseIp(const char* text, std::uint8_t* ip);
