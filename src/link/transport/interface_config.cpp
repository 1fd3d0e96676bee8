#include "link/transport/interface_config.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/driver.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/interface.h"
#include "link/transport/udp.h"
#include "link/transport/usb.h"

namespace {

// Offsets of the read record and of the written one.
enum : int {
    kIp = 0, kPhy = 4, kKept = 10, kRarp = 14, kBootp = 15, kDhcp = 16, kFullDuplex = 17, kName = 20, kHostIp = 36,
    kHostPhy = 40, kSpeed = 46, kDuplex = 47,
};
enum : int { kWIp = 0, kWKept = 4, kWRarp = 8, kWBootp = 9, kWFullDuplex = 10, kWDhcp = 11, kWName = 16 };

bool AllZero(const std::uint8_t* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace

InterfaceConfig LINK_ReadInterfaceConfig() {
    InterfaceConfig c;
    std::uint8_t r[UDP_MAX_PAYLOAD] = {};
    if (LINK_InterfaceCommand(IF_CMD_CONFIG, r, 1) < IFCONFIG_RECORD) return c;
    std::memcpy(c.ip, r + kIp, 4);
    std::memcpy(c.phy, r + kPhy, 6);
    c.kept = HOST_GetU32(r + kKept);
    c.rarp = r[kRarp] ? 1 : 0;
    c.bootp = r[kBootp] ? 1 : 0;
    c.dhcp = r[kDhcp] ? 1 : 0;
    c.fullDuplex = r[kFullDuplex] ? 1 : 0;
    std::memcpy(c.name, r + kName, IFCONFIG_NAME);   // not always terminated on the wire
    std::memcpy(c.hostIp, r + kHostIp, 4);
    std::memcpy(c.hostPhy, r + kHostPhy, 6);
    c.speed = r[kSpeed] ? 1 : 0;
    c.duplex = r[kDuplex] ? 1 : 0;
    return c;
}

void LINK_WriteInterfaceConfig(const InterfaceConfig& c) {
    std::uint8_t w[IFCONFIG_WRITE] = {};
    std::memcpy(w + kWIp, c.ip, 4);
    HOST_PutU32(w + kWKept, c.kept);
    w[kWRarp] = c.rarp == 1;
    w[kWBootp] = c.bootp == 1;
    w[kWFullDuplex] = c.fullDuplex == 1;
    w[kWDhcp] = c.dhcp == 1;
    std::memcpy(w + kWName, c.name, strnlen(c.name, IFCONFIG_NAME));
    LINK_InterfaceCommand(IF_CMD_SET_CONFIG, w, IFCONFIG_WRITE);
}

std::string LINK_InterfaceLinkType(const InterfaceConfig& c) {
    const AdapterConfig& a = LINK_AdapterConfiguration();
    if (a.usb && LINK_UsbConnected()) return LINK_UsbHighSpeed() ? "USB2" : "USB";
    if (!a.ethernet || !LINK_UdpConnected() || c.speed == IFCONFIG_NOT_AVAILABLE) return "";
    return std::string(c.speed ? "100BT" : "10BT") + (c.duplex ? "/FDX" : "/HDX");
}

std::string IFCONFIG_FormatIp(const std::uint8_t* ip) {
    if (AllZero(ip, 4)) return "";
    char t[20];
    std::snprintf(t, sizeof t, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    return t;
}

std::string IFCONFIG_FormatPhy(const std::uint8_t* phy) {
    if (AllZero(phy, 6)) return "";
    char t[20];
    std::snprintf(t, sizeof t, "%02X-%02X-%02X-%02X-%02X-%02X", phy[0], phy[1], phy[2], phy[3], phy[4], phy[5]);
    return t;
}

bool IFCONFIG_ParseIp(const char* text, std::uint8_t* ip) {
    auto blanks = [&] {
        while (*text == ' ' || *text == '\t') ++text;
    };
    blanks();
    std::uint8_t out[4] = {};
    if (*text) {
        for (int i = 0; i < 4; ++i) {
            if (i) {
                if (*text++ != '.') return false;
                blanks();
            }
            if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
            unsigned v = 0;
            while (std::isdigit(static_cast<unsigned char>(*text)) && v < 256) v = v * 10 + static_cast<unsigned>(*text++ - '0');
            if (v > 255) return false;
            out[i] = static_cast<std::uint8_t>(v);
            blanks();
        }
        if (*text) return false;
    }
    std::memcpy(ip, out, 4);
    return true;
}
