// The Host driver of slot 0: configuration, query, exit, pipes, date and time, parameters,
// environment, addresses, version texts and the display and poll forwarding.
#include "core/diag.h"
#include "core/services.h"
#include "core/hostdriver.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/config.h"
#include "core/driver.h"
#include "core/driver_names.h"

namespace {

struct HostDriverState {
    bool noPipe = false;
    bool selfTest = false;
    bool shellConfigured = false;
    std::string shell;
    bool exitArmed = false;
    bool exitRequested = false;
    bool displayPending = false;         // a SCREEN reply waits for the next code-33 request
    std::uint8_t displayReply[4] = {0xFF, 0xFF, 0xFF, 0xFF};
};
HostDriverState g_host;

constexpr int kPipeChunk = 4096;

int Capacity() { return static_cast<int>(HOST_TRANSFER_AREA) - 2; }

void SetLength(std::uint8_t* reply, int n) { HOST_PutU16(reply, static_cast<std::uint32_t>(n)); }

void ErrorReply(std::uint8_t* reply, int length, const char* text) {
    std::memset(reply + 2, 0, static_cast<std::size_t>(length));
    HOST_PutU16(reply + 2, 0);
    std::strncpy(reinterpret_cast<char*>(reply + 4), text, static_cast<std::size_t>(length - 2));
    SetLength(reply, length);
}

bool ConfigLine(const std::string& line) {
    auto value = [&](const char* key) -> const char* {
        std::size_t n = std::strlen(key);
        return line.compare(0, n, key) == 0 ? line.c_str() + n : nullptr;
    };
    if (line == "NOPIPE") {
        g_host.noPipe = true;
    } else if (line == "NOSELFTEST") {
        g_host.selfTest = true;
    } else if (const char* v = value("SHELL=")) {
        g_host.shell = v;
        g_host.shellConfigured = true;
    } else if (const char* v = value("ID=")) {
        std::string id = std::strcmp(HOST_InstanceId(), "zq7") == 0 ? std::string(v)
                                                                    : std::string(HOST_InstanceId()) + v;
        if (std::strlen(v) >= 40 || id.size() >= 40) return false;
        HOST_SetInstanceId(id.c_str());
    } else if (const char* v = value("SYS=")) {
        if (std::strlen(v) >= 80) return false;
        HOST_SetSystemDir(v);
    } else if (const char* v = value("TMP=")) {
        if (std::strlen(v) >= 80) return false;
        HOST_SetTempDir(v);
    } else if (const char* v = value("DIAGSERVICE=")) {
        // Four numbers (C notation) separated by commas.
        std::uint32_t values[4];
        const char* p = v;
        for (int i = 0; i < 4; ++i) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(p, &end, 0);
            if (end == p || n > 0xFFFFFFFFul || *end != (i < 3 ? ',' : '\0')) return false;
            values[i] = static_cast<std::uint32_t>(n);
            p = end + 1;
        }
        COM_SetDiagServiceCombination(values);
    } else {
        return false;
    }
    return true;
}

void Query(std::uint8_t* reply) {
    std::uint8_t* p = reply + 2;
    std::memset(p, 0, 88);
    p[0] = 1;
    p[1] = 21;
    p[2] = 38;
    std::memcpy(p + 3, "Linux", 5);
    p[64] = 2;
    p[65] = 0;
    const char* classes = HOST_ClassString();
    std::size_t n = std::strlen(classes);
    if (n > HOST_SLOT_COUNT) n = HOST_SLOT_COUNT;
    std::memcpy(p + 66, classes, n);   // followed by the two zero bytes of the memset
    SetLength(reply, 88);
}

void Pipe(const std::uint8_t* request, std::uint8_t* reply) {
    int mode = HOST_GetU16(request) >= 2 ? request[3] : 0;
    if (mode == 0) {
        int got = HOST_ReadPipe(reply + 3, kPipeChunk);
        if (got < 0) {
            HOST_PutU16(reply + 2, 1);
            std::memcpy(reply + 4, "Error in File", 13);
            SetLength(reply, 15);
            return;
        }
        reply[2] = 0;
        SetLength(reply, got + 1);
        return;
    }
    HOST_ClosePipe();
    std::string text = HOST_EntryText(request, 1);
    int result;
    if (mode == 1) {
        result = HOST_Front().runProgram(text.c_str(), false);
    } else {
        result = HOST_RunIntoPipe(text.c_str());
    }
    HOST_PutU32(reply + 2, 1);
    HOST_PutU32(reply + 6, static_cast<std::uint32_t>(result));
    SetLength(reply, 8);
}

void DateTime(std::uint8_t* reply) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::uint8_t* p = reply + 2;
    std::memset(p, 0, 49);
    HOST_PutU32(p, static_cast<std::uint32_t>(now));
    const int fields[9] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon,
                           tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst > 0 ? 1 : 0};
    for (int i = 0; i < 9; ++i) HOST_PutU16(p + 4 + 2 * i, static_cast<std::uint32_t>(fields[i]));
    char text[32] = {};
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm);
    std::memcpy(p + 22, text, 24);
    SetLength(reply, 49);
}

void Parameters(std::uint8_t* reply) {
    int count = HOST_ArgCount() > 0 ? HOST_ArgCount() - 1 : 0;
    int pos = 2;
    for (int i = 1; i <= count; ++i) {
        const char* word = HOST_Arg(i);
        int n = static_cast<int>(std::strlen(word)) + 1;
        if (pos + n > Capacity()) {
            count = i - 1;
            break;
        }
        std::memcpy(reply + 2 + pos, word, static_cast<std::size_t>(n));
        pos += n;
    }
    HOST_PutU16(reply + 2, static_cast<std::uint32_t>(count));
    SetLength(reply, pos);
}

void Environment(const std::uint8_t* request, std::uint8_t* reply) {
    std::string name = HOST_EntryText(request);
    const char* value = std::getenv(name.c_str());
    if (!value) return;
    int n = static_cast<int>(std::strlen(value)) + 1;
    if (n > Capacity()) n = Capacity();
    std::memcpy(reply + 2, value, static_cast<std::size_t>(n));
    reply[2 + n - 1] = 0;
    SetLength(reply, n);
}

void EthernetAddress(std::uint8_t* reply) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_halen != 6) continue;
        bool zero = true;
        for (int i = 0; i < 6; ++i) zero = zero && ll->sll_addr[i] == 0;
        if (zero) continue;
        std::memset(reply + 2, 0, 8);
        std::memcpy(reply + 2, ll->sll_addr, 6);
        SetLength(reply, 8);
        break;
    }
    freeifaddrs(list);
}

void Version(std::uint8_t* reply) {
    char path[260] = {};
    int n = HOST_Front().getModulePath(path);
    int pos = 0;
    std::memcpy(reply + 2, path, static_cast<std::size_t>(n) + 1);
    pos += n + 1;
    const char* banner = __DATE__ "   Host";
    std::size_t b = std::strlen(banner) + 1;
    std::memcpy(reply + 2 + pos, banner, b);
    pos += static_cast<int>(b);
    int blockLength = 0;
    const std::uint8_t* block = HOST_Link().versionBlock(&blockLength);
    if (block && blockLength > 0 && pos + blockLength <= Capacity()) {
        std::memcpy(reply + 2 + pos, block, static_cast<std::size_t>(blockLength));
        pos += blockLength;
    }
    SetLength(reply, pos);
}

// Calls every poll driver with the request; each appends its reply at `pos`.
int AppendPollReplies(std::uint8_t* request, std::uint8_t* reply, int pos) {
    std::uint8_t part[1024];
    for (int i = 0; i < HOST_PollListCount(); ++i) {
        int slot = HOST_PollListSlot(i);
        DriverSlot& s = HOST_Slot(slot);
        if (!s.entry) continue;
        HOST_PutU16(part, 0);
        s.entry(request, part, &s.slotWord);
        int n = HOST_GetU16(part);
        if (n > static_cast<int>(sizeof part) - 2) n = static_cast<int>(sizeof part) - 2;
        if (pos + n > Capacity()) break;
        std::memcpy(reply + 2 + pos, part + 2, static_cast<std::size_t>(n));
        pos += n;
    }
    return pos;
}

void ReceiveAll(std::uint8_t* reply, int waitMs) { HOST_LinkReceiveAll(reply, waitMs); }

void DisplayList(std::uint8_t* request, std::uint8_t* reply) {
    int length = HOST_GetU16(request);
    request[2] = 0x20;
    int pos = AppendPollReplies(request, reply, 4);
    if (g_host.displayPending) {
        std::memcpy(reply + 2, g_host.displayReply, 4);
        g_host.displayPending = false;
    } else {
        std::memset(reply + 2, 0xFF, 4);
    }
    SetLength(reply, pos);
    ReceiveAll(reply, 0);
    if (length < 2) return;
    // The display list: the payload, its first byte the SCREEN driver's code.
    std::uint8_t* list = request + 1;
    HOST_PutU16(list, static_cast<std::uint32_t>(length - 1));
    std::uint8_t screenReply[64] = {};
    DriverSlot& screen = HOST_Slot(HOST_SLOT_SCREEN);
    if (screen.entry) {
        screen.entry(list, screenReply, &screen.slotWord);
        std::memcpy(g_host.displayReply, screenReply + 2, 4);
        if (HOST_GetU16(screenReply) < 4) {
            for (int i = HOST_GetU16(screenReply); i < 4; ++i) g_host.displayReply[i] = 0xFF;
        }
        g_host.displayPending = true;
    }
}

void ScreenRequest(std::uint8_t* request, std::uint8_t* reply) {
    HOST_SetLinkErrorFlag(false);
    int length = HOST_GetU16(request);
    if (length < 2) return;
    std::uint8_t* inner = request + 1;
    HOST_PutU16(inner, static_cast<std::uint32_t>(length - 1));
    DriverSlot& screen = HOST_Slot(HOST_SLOT_SCREEN);
    if (screen.entry) screen.entry(inner, reply, &screen.slotWord);
    ReceiveAll(reply, 0);
}

}  // namespace

bool HOST_SelfTestFlag() { return g_host.selfTest; }
bool HOST_NoPipe() { return g_host.noPipe; }
const std::string& HOST_ShellCommand() { return g_host.shell; }
void HOST_ClearHostDisplayPending() { g_host.displayPending = false; }

void HOST_ResetHostDriver() {
    HOST_PipeReset();
    g_host = HostDriverState{};
}

void HOST_HostDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    SetLength(reply, 0);
    int code = request[2];
    switch (code) {
        case 0:
            HOST_ClosePipe();
            // Commands run through the POSIX shell unless the section named another.
            if (!g_host.shellConfigured) g_host.shell = "/bin/sh";
            break;
        case 1:
            // Nothing to answer, but the private pipe directory must not outlive the program.
            HOST_PipeReset();
            break;
        case 2:
            if (!ConfigLine(HOST_EntryText(request))) ErrorReply(reply, 32, "syntax error");
            break;
        case 3:
            Query(reply);
            break;
        case 4: {
            int exitCode = static_cast<int>(HOST_GetU32(request + 3));
            HOST_ShutdownDrivers(0);
            HOST_FrontExit(exitCode);
        }
        case 5:
            Pipe(request, reply);
            break;
        case 6:
            DateTime(reply);
            break;
        case 8:
            g_host.exitArmed = true;
            break;
        case 9:
            if (g_host.exitArmed) {
                int exitCode = static_cast<int>(HOST_GetU32(request + 3));
                HOST_ShutdownDrivers(0);
                HOST_FrontExit(exitCode);
            }
            g_host.exitRequested = true;
            break;
        case 10:
            Parameters(reply);
            break;
        case 11:
            Environment(request, reply);
            break;
        case 12: {
            std::int32_t address = HOST_Link().resolveNodeAddress(nullptr, reply);
            if (address != -1) {
                HOST_PutU32(reply + 2, static_cast<std::uint32_t>(address));
                SetLength(reply, 4);
            } else {
                SetLength(reply, 0);
            }
            break;
        }
        case 13:
            EthernetAddress(reply);
            break;
        case 14:
            Version(reply);
            break;
        case 16: {
            const char* node = HOST_Link().nodeName();
            int n = static_cast<int>(std::strlen(node));
            std::memcpy(reply + 2, node, static_cast<std::size_t>(n));
            SetLength(reply, n);
            break;
        }
        case 17:
            HOST_Link().comPortIo(request, reply);
            break;
        case 32:
            HOST_SetLinkErrorFlag(false);
            SetLength(reply, AppendPollReplies(request, reply, 0));
            break;
        case 33:
            DisplayList(request, reply);
            break;
        case 34:
        case 37:
            std::memset(reply + 2, 0xFF, 4);
            SetLength(reply, 4);
            if (HOST_PollDriverEvents()) {
                HOST_PutU16(reply + 6, 0x6101);
                SetLength(reply, 6);
            }
            ReceiveAll(reply, 20000);
            break;
        case 35:
            ScreenRequest(request, reply);
            break;
        case 36:
            HOST_Link().assistSendNotify(request[3]);
            break;
        case 255:
            HOST_Front().warningBox("selftest in progress, please be patient...");
            reply[2] = g_host.selfTest ? 1 : 0;
            SetLength(reply, 1);
            break;
        default:
            break;
    }
}
