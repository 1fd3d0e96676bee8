#include "link/transport/adapter_driver.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/driver.h"
#include "core/general_version.h"
#include "link/adapter.h"
#include "link/boot.h"
#include "link/options.h"
#include "link/simbus.h"
#include "link/transport/interface.h"
#include "link/transport/named_lock.h"
#include "link/transport/udp.h"
#include "link/transport/driver_reply.h"
#include "link/transport/usb.h"
#include "sim/flashchip.h"

namespace {

constexpr int kDebugMutexWaitMs = 1000000;
constexpr std::uint8_t kQueryClass = 1, kQueryKind = 0x12;
constexpr char kQueryName[] = "&RXN";

struct DriverState {
    AdapterConfig config;
    std::uint32_t statistics[ADAPTER_STATISTICS] = {};
    int instance = 0;
    int adapterLock = -1, instanceLock = -1;
};
DriverState g_drv;

bool Digits(const char* p) {
    if (!*p) return false;
    for (; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// "00-11-22-33-44-55" or with colons: six hexadecimal groups, each at most 256.
bool EtherAddress(const char* p, std::uint8_t* out) {
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
        const unsigned long v = std::strtoul(p, &end, 16);
        if (v > 256) return false;
        out[i] = static_cast<std::uint8_t>(v);
        p = end;
        if (i < 5) {
            if (*p != '-' && *p != ':') return false;
            ++p;
        }
    }
    return *p == 0;
}

// 1 when the line was an adapter keyword, 0 when it is a syntax error.
int Keyword(const char* line) {
    AdapterConfig& c = g_drv.config;
    auto value = [&](const char* key) -> const char* {
        const std::size_t n = std::strlen(key);
        return std::strncmp(line, key, n) == 0 ? line + n : nullptr;
    };
    auto is = [&](const char* key) { return std::strcmp(line, key) == 0; };
    const char* v = nullptr;
    if ((v = value("NUMBER="))) {
        const std::int32_t n = HOST_ParseConfigNumber(v);
        if (n == 0) return 0;
        c.deviceNumber = n - 1;
    } else if ((v = value("DEV="))) {
        if (!*v || std::strlen(v) > 39) return 0;
        c.device = v;
    } else if ((v = value("ADDRESS="))) {
        const std::int32_t n = HOST_ParseConfigNumber(v);
        if (n == 0) return 0;
        c.portAddress = static_cast<std::uint32_t>(n);
    } else if ((v = value("PARPORT="))) {
        const std::int32_t n = HOST_ParseConfigNumber(v);
        if (n == 0) return 0;
        c.parallelPort = n;
        if (c.kind == ADAPTER_KIND_ISA) c.kind = ADAPTER_KIND_FAST;
    } else if ((v = value("USE="))) {
        if (!*v) return 0;
        std::int32_t mask = 0;
        for (int i = 0; v[i]; ++i) {
            if (v[i] != '0' && v[i] != '1') return 0;
            if (i < 32 && v[i] == '1') mask |= static_cast<std::int32_t>(1u << i);
        }
        c.sharingMask = mask;
    } else if (is("DEBUG")) {
        c.mutexWaitMs = kDebugMutexWaitMs;
    } else if (is("USB")) {
        c.debugInterface = c.usb = true;
        c.portAddress = 0;
        c.kind = ADAPTER_KIND_DEBUG_INTERFACE;
    } else if (is("NET")) {
        c.debugInterface = c.ethernet = true;
        c.compress = false;
        c.kind = ADAPTER_KIND_DEBUG_INTERFACE;
    } else if ((v = value("PACKLEN="))) {
        if (!Digits(v) || std::atoi(v) < 64 || std::atoi(v) > 65000) return 0;
        c.packetLength = std::atoi(v);
    } else if ((v = value("PORT="))) {
        if (!Digits(v)) return 0;
        c.netPort = static_cast<std::uint16_t>(std::atoi(v));
    } else if ((v = value("HOSTPORT="))) {
        if (!Digits(v)) return 0;
        c.hostPort = static_cast<std::uint16_t>(std::atoi(v));
    } else if (is("LPT1") || is("LPT2") || is("LPT3")) {
        static const std::uint32_t kPorts[] = {0x378, 0x278, 0x3BC};
        c.portAddress = kPorts[line[3] - '1'];
        if (c.kind == ADAPTER_KIND_ISA) c.kind = ADAPTER_KIND_FAST;
    } else if (is("SLOW")) {
        c.kind = ADAPTER_KIND_SLOW;
    } else if (is("EPP")) {
        c.kind = ADAPTER_KIND_EPP;
    } else if (is("FAST")) {
        c.kind = ADAPTER_KIND_FAST;
    } else if (is("ECP")) {
        c.kind = ADAPTER_KIND_ECP;
    } else if (is("NOWARP")) {
        c.noWarp = true;
    } else if (is("NOPIPE")) {
        c.noPipe = true;
    } else if (is("NOCOMPRESS")) {
        c.compress = false;
    } else if (is("COMPRESS")) {
        c.compress = true;
    } else if ((v = value("NODE="))) {
        if (std::strlen(v) > 78) return 0;
        c.node = v;
    } else if ((v = value("POOL="))) {
        c.nodes.clear();
        for (const char* p = v; *p;) {
            const char* comma = std::strchr(p, ',');
            const std::size_t n = comma ? static_cast<std::size_t>(comma - p) : std::strlen(p);
            if (n) c.nodes.emplace_back(p, n);
            p += n + (comma ? 1 : 0);
        }
        if (c.nodes.empty()) return 0;
        c.node = c.nodes.front();
        c.pool = true;
    } else if (is("BROADCAST")) {
        c.broadcast = true;
    } else if ((v = value("ETHERADDRESS="))) {
        if (!EtherAddress(v, c.etherAddress)) return 0;
        c.etherGiven = true;
    } else if ((v = value("BIND="))) {
        c.bind = v;
    } else if ((v = value("USBID="))) {
        unsigned vendor = 0, product = 0;
        char rest = 0;
        if (std::sscanf(v, "%4x:%4x%c", &vendor, &product, &rest) != 2) return 0;
        c.usbVendor = static_cast<std::uint16_t>(vendor);
        c.usbProduct = static_cast<std::uint16_t>(product);
    } else if (is("DIAG")) {
        LINK_AdapterOpenDiag("diag.zq7");
    } else if ((v = value("SUPPORT="))) {
        LINK_SetSupportAddress(v);
    } else {
        return 0;
    }
    return 1;
}

// The adapter check's codes that end the program, with their texts; 0 is fine, and 3 a version-3
// parallel adapter, which works.
struct CheckText {
    int code;
    const char* text;
};
constexpr CheckText kCheckTexts[] = {
    {1, "Cannot access PC Parallel Adapter.\nCheck port address in configuration file."},
    {2, "Cannot access SOLTIX Adapter.\nCheck cabling, power supply and BIOS settings."},
    {4, "ECP mode not working.\nTry standard mode or change BIOS setting."},
    {5, "EPP mode not working.\nTry standard mode or change BIOS setting."},
    {6, "SOLTIX Version 2 Adapter cannot work in ECP mode.\nUse standard mode or upgrade to Version 3"},
    {7, "Cannot control data on Parallel Adapter.\nCheck port and cable."},
    {8, "Cannot control strobes on Parallel Adapter.\nCheck port and cable."},
    {9, "Cannot access SOLTIX Adapter or Device.\nCheck cabling, power supply and BIOS settings."},
    {14, "Device driver Ioctl failed: "},
    {15, "Mutex access failed."},
    {16, "Parallel Port Busy."},
    {17, "No such parallel port."},
};
constexpr int kCheckFine = 0, kCheckVersion3 = 3;
constexpr char kInterfaceVersionMismatch[] =
    "Version of fcc.zq7 file does not match program version.\nMake shure that new fcc.zq7 file is in QUARNEX system directory.";

// The first instance checks the adapter; a code that is not fine ends the program with its text.
void CheckAdapter() {
    const int code = LINK_CheckAdapter();
    if (code == kCheckFine || code == kCheckVersion3) return;
    for (const CheckText& t : kCheckTexts)
        if (t.code == code) LINK_FatalAdapterExit(t.text);
    char text[64];
    std::snprintf(text, sizeof text, "Unknown return code (%d) from hardware driver", code);
    LINK_FatalAdapterExit(text);
}

// An open failure: the result word and its text (success leaves the reply empty, which the
// start-up takes as an adapter that opened).
void PutResult(std::uint8_t* reply, int result, const std::string& text) {
    HOST_PutU16(reply + 2, static_cast<std::uint32_t>(result));
    std::memcpy(reply + 4, text.c_str(), text.size() + 1);
    HOST_PutU16(reply, static_cast<std::uint32_t>(2 + text.size() + 1));
}

}  // namespace

// The locks that tell program instances apart: the adapter's, and with shared use one per
// further instance, the first free number being this instance's.
int LINK_AdapterTakeInstanceLocks(std::string* failure) {
    const AdapterConfig& c = g_drv.config;
    g_drv.adapterLock = LINK_TakeNamedLock(LINK_AdapterLockName(0), 0);
    if (g_drv.adapterLock == NAMED_LOCK_ERROR) return *failure = "CANNOT ACCESS MUTEX", ADAPTER_OPEN_PROTOCOL;
    g_drv.instance = 0;
    if (g_drv.adapterLock >= 0) return ADAPTER_OPEN_OK;
    if (c.sharingMask == -1) {
        if (c.usb) return ADAPTER_OPEN_OK;   // the interface's own lock decides
        return *failure = "QUARNEX already in use", ADAPTER_OPEN_PROTOCOL;
    }
    for (int instance = 1;; ++instance) {
        g_drv.instanceLock = LINK_TakeNamedLock(LINK_AdapterLockName(instance), 0);
        if (g_drv.instanceLock == NAMED_LOCK_ERROR) return *failure = "CANNOT ACCESS MUTEX", ADAPTER_OPEN_PROTOCOL;
        if (g_drv.instanceLock >= 0) {
            g_drv.instance = instance;
            return ADAPTER_OPEN_OK;
        }
    }
}

namespace {

void Open(std::uint8_t* reply) {
    const AdapterConfig& c = g_drv.config;
    LINK_AdapterSetSharing(c.sharingMask, c.mutexWaitMs);
    LINK_AdapterSetCompression(c.compress);
    // Only the USB interface is a device that other programs on this machine share: the card
    // and parallel-port adapters are simulated in each program, and the Ethernet interface
    // refuses a second host itself.
    std::string failure;
    if (c.usb) {
        const int result = LINK_AdapterTakeInstanceLocks(&failure);
        if (result != ADAPTER_OPEN_OK) return PutResult(reply, result, failure);
    }
    if (c.debugInterface && LINK_AdapterEnabled()) {
        const LinkOpenResult r = c.usb ? LINK_UsbConnect(g_drv.instance, c.sharingMask)
                                       : LINK_UdpConnect(g_drv.instance, c.sharingMask);
        if (r.result != ADAPTER_OPEN_OK) return PutResult(reply, r.result, r.text);
        LINK_AdapterSetTransport(c.usb ? LINK_UsbAdapterRequest : LINK_UdpAdapterRequest);
        if (g_drv.instance == 0) CheckAdapter();
        if (LINK_CheckAdapterVersion()) LINK_FatalAdapterExit(kInterfaceVersionMismatch);
    }
}

void Close(std::uint8_t* reply) {
    LINK_AdapterSetTransport(nullptr);
    if (g_drv.config.usb) LINK_UsbDisconnect(g_drv.instance);
    else LINK_UdpDisconnect();
    LINK_ReleaseNamedLock(g_drv.instanceLock);
    LINK_ReleaseNamedLock(g_drv.adapterLock);
    HOST_PutU16(reply, 2);
    HOST_PutU16(reply + 2, ADAPTER_OPEN_OK);
}

}  // namespace

const AdapterConfig& LINK_AdapterConfiguration() { return g_drv.config; }
AdapterConfig& LINK_AdapterConfigurationForTests() { return g_drv.config; }
int LINK_AdapterInstance() { return g_drv.instance; }

std::string LINK_AdapterLockName(int instance) {
    const AdapterConfig& c = g_drv.config;
    char name[96];
    if (instance == 0)
        std::snprintf(name, sizeof name, "quarnex-icd-rxn-%u-%d-mutex", c.portAddress, c.deviceNumber);
    else
        std::snprintf(name, sizeof name, "quarnex-icd-rxn-%u-%d-%d-mutex", c.portAddress, c.deviceNumber, instance);
    return name;
}

int LINK_AdapterKeyword(const char* line) {
    const int accepted = Keyword(line);
    if (accepted) {
        LINK_AdapterSetSharing(g_drv.config.sharingMask, g_drv.config.mutexWaitMs);
        LINK_AdapterSetCompression(g_drv.config.compress);
    }
    return accepted;
}

void LINK_AdapterDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    HOST_PutU16(reply, 0);
    switch (request[2]) {
    case DRV_INIT: Open(reply); break;
    case DRV_SHUTDOWN: Close(reply); break;
    case DRV_CONFIG: {
        const std::string line = HOST_EntryText(request);
        if (!LINK_SimAdapterConfigLine(line.c_str()) && !LINK_SimBusConfigLine(line.c_str()) && !SIM_FlashConfigLine(line.c_str()) && !LINK_AdapterKeyword(line.c_str()))
            LINK_PutSyntaxError(reply);
        break;
    }
    case DRV_QUERY:
        std::memset(reply + 2, 0, ADAPTER_QUERY_SIZE);
        reply[2] = kQueryClass;
        reply[3] = kQueryKind;
        std::memcpy(reply + 4, kQueryName, sizeof kQueryName - 1);
        HOST_PutU16(reply, ADAPTER_QUERY_SIZE);
        break;
    default:
        HOST_PutU16(reply, 1);
        reply[2] = request[2];
        break;
    }
}

int LINK_InterfaceCommand(std::uint8_t code, std::uint8_t* buffer, int length, int* hostResyncs) {
    if (g_drv.config.usb && LINK_UsbConnected()) {
        if (hostResyncs) *hostResyncs = LINK_UsbResyncCount();
        return LINK_UsbExchange(IF_KIND_COMMAND, IF_NO_ADDRESS, code, buffer, length, 0);
    }
    if (g_drv.config.ethernet && LINK_UdpConnected()) {
        if (hostResyncs) *hostResyncs = LINK_UdpResyncCount();
        return LINK_UdpExchange(IF_KIND_COMMAND, IF_NO_ADDRESS, code, buffer, length);
    }
    return -1;
}

int LINK_SendInterfaceFirmware(const std::uint8_t* data, int length) {
    if (g_drv.config.usb && LINK_UsbConnected()) return LINK_UsbSendFirmware(data, length);
    if (g_drv.config.ethernet && LINK_UdpConnected()) return LINK_UdpSendFirmware(data, length);
    return -1;
}

void LINK_ReadInterfaceStatistics() {
    std::uint8_t record[UDP_MAX_PAYLOAD] = {};
    int hostResyncs = 0;
    const int n = LINK_InterfaceCommand(IF_CMD_STATISTICS, record, 1, &hostResyncs);
    if (n < 0) return;
    for (int i = 0; i < ADAPTER_STATISTICS; ++i)
        g_drv.statistics[i] = 4 * i + 4 <= n ? HOST_GetU32(record + 4 * i) : 0;
    g_drv.statistics[1] += static_cast<std::uint32_t>(hostResyncs);
}

std::uint32_t LINK_InterfaceStatistic(int index) {
    return index >= 0 && index < ADAPTER_STATISTICS ? g_drv.statistics[index] : 0;
}

void LINK_AddAdapterVersionLines() {
    // Only an adapter that is there has lines (the hardware adapters are simulated here).
    if (!LINK_AdapterEnabled() || !LINK_AdapterConfigured()) return;
    const AdapterConfig& c = g_drv.config;
    char line[96];
    if (c.kind == ADAPTER_KIND_DEBUG_INTERFACE) {
        // The interface's flash version is the text at byte 52 of its version record.
        auto flashLine = [](const char* label, int (*read)(std::uint8_t*)) {
            std::vector<std::uint8_t> record(UDP_MAX_PAYLOAD + 1, 0);
            const int n = read(record.data());
            record[static_cast<std::size_t>(n > IF_VERSION_TEXT_AT ? n : IF_VERSION_TEXT_AT)] = 0;
            COM_AddVersionLine((std::string(label) + reinterpret_cast<const char*>(record.data() + IF_VERSION_TEXT_AT)).c_str());
        };
        if (c.usb) {
            COM_AddVersionLine("Dravik/USB");
            if (LINK_UsbConnected()) flashLine("   USB-Flash V", LINK_UsbReadVersionText);
        } else {
            static const char* const kNames[] = {"Dravik/ETH", "Dravik/ETH", "TARVEN", "LUDMER"};
            const int kind = LINK_UdpInterfaceKind();
            COM_AddVersionLine(kNames[kind >= 0 && kind <= 3 ? kind : 0]);
            if (LINK_UdpConnected()) flashLine("   Flash V", LINK_UdpReadVersionText);
        }
        for (const auto& [file, version] : LINK_DriverVersions()) {
            COM_AddVersionEntry(file.c_str());
            COM_AddIndentedVersionLine(version.c_str());
        }
        return;
    }
    if (c.kind == ADAPTER_KIND_ISA) {
        COM_AddVersionLine("VIMRA");
    } else {
        std::snprintf(line, sizeof line, "SOLTIX%s", LINK_AdapterGeneration() == 2 ? " V2" : "");
        COM_AddVersionLine(line);
        static const char* const kModes[] = {"", "   SPP mode SLOW access", "   EPP mode", "   SPP mode", "", "   ECP mode"};
        COM_AddVersionLine(kModes[c.kind]);
    }
    if (c.parallelPort) std::snprintf(line, sizeof line, "   PARPORT=%d (0x%x,0x%x)", c.parallelPort, c.portAddress, c.portAddress + 0x400);
    else std::snprintf(line, sizeof line, "   ADDRESS=0x%04x", c.portAddress);
    COM_AddVersionLine(line);
}

void LINK_ResetAdapterDriverForTests() {
    LINK_ReleaseNamedLock(g_drv.instanceLock);
    LINK_ReleaseNamedLock(g_drv.adapterLock);
    g_drv = DriverState{};
}
