#include "link/drivers/netlink.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>

#include "core/driver.h"
#include "link/transport/driver_reply.h"
#include "link/transport/sockets.h"
#include "link/transport/udp.h"

namespace {

constexpr std::uint16_t kDefaultPort = 20000;

struct NetlinkState {
    int fd = -1;
    std::uint16_t port = kDefaultPort;
    int answerWaitMs = NETLINK_ANSWER_MS;
    std::FILE* diag = nullptr;
};
NetlinkState g_nl;

void SetLength(std::uint8_t* reply, int n) { HOST_PutU16(reply, static_cast<std::uint32_t>(n)); }

// A decimal number of the configuration line, at most max; false for anything else.
bool Decimal(const char* p, std::uint32_t max, std::uint32_t* out) {
    if (!*p) return false;
    std::uint64_t v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(*p - '0');
        if (v > max) return false;
    }
    *out = static_cast<std::uint32_t>(v);
    return true;
}

void Trace(const char* purpose, const sockaddr_in& to, const std::uint8_t* d, int n) {
    if (!g_nl.diag) return;
    const std::uint32_t a = ntohl(to.sin_addr.s_addr);
    std::fprintf(g_nl.diag, "%s to: %u.%u.%u.%u len: %d msg: %x %x %x %x ..., ", purpose, a >> 24, a >> 16 & 255,
                 a >> 8 & 255, a & 255, n, n > 0 ? d[0] : 0, n > 1 ? d[1] : 0, n > 2 ? d[2] : 0, n > 3 ? d[3] : 0);
}

void Open(std::uint8_t* reply) {
    if (g_nl.fd >= 0) return;
    LinkOpenResult r;
    LINK_NetStartup(&r);
    g_nl.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    auto fail = [&](int code, const char* text) {
        std::string t = text;
        LINK_AppendSocketError(t);
        LINK_NetCloseSocket(g_nl.fd);
        std::memset(reply + 2, 0, 64);
        HOST_PutU16(reply + 2, static_cast<std::uint32_t>(code));
        std::snprintf(reinterpret_cast<char*>(reply + 4), 60, "%s", t.c_str());
        SetLength(reply, static_cast<int>(2 + t.size() + 1));
    };
    if (g_nl.fd < 0) return fail(30, "cannot create read socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (bind(g_nl.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return fail(30, "cannot bind read socket");
    socklen_t size = sizeof local;
    if (getsockname(g_nl.fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return fail(30, "cannot identify port");
    if (!LINK_RaiseSocketBuffer(g_nl.fd, SO_RCVBUF, UDP_SOCKET_BUFFER)) return fail(50, "cannot alloc buffer for rcvsocket");
    if (!LINK_RaiseSocketBuffer(g_nl.fd, SO_SNDBUF, UDP_SOCKET_BUFFER)) return fail(50, "cannot alloc buffer for sndsocket");
}

// The datagrams of the payload go to the node; the one datagram it answers from there is the
// reply. What waited before, or comes from anyone else, is no answer.
void Transfer(const std::uint8_t* payload, int length, std::uint8_t* reply) {
    SetLength(reply, 0);
    if (g_nl.fd < 0 || length < 4) return;
    std::uint8_t buffer[NETLINK_MAX_DATAGRAM];
    while (LINK_ReceiveDatagram(g_nl.fd, buffer, sizeof buffer, 0, nullptr) >= 0) {
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr.s_addr, payload, 4);
    to.sin_port = htons(g_nl.port);
    for (int at = 4; at + 2 <= length;) {
        const int n = payload[at] << 8 | payload[at + 1];
        if (n == 0) break;
        if (n < 2 || at + n > length) break;
        Trace("transmit", to, payload + at, n);
        const bool sent = sendto(g_nl.fd, payload + at, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == n;
        if (g_nl.diag) std::fprintf(g_nl.diag, sent ? "o.k.\n" : "failed\n");
        at += n;
    }
    if (g_nl.diag) std::fprintf(g_nl.diag, "receive maxlen: %d, ", NETLINK_MAX_DATAGRAM);
    for (;;) {
        sockaddr_in from{};
        const int n = LINK_ReceiveDatagram(g_nl.fd, reply + 2, NETLINK_MAX_DATAGRAM, g_nl.answerWaitMs, &from);
        if (n < 0) {
            if (g_nl.diag) std::fprintf(g_nl.diag, "failed\n");
            return;
        }
        // Only the far end answers: another program on that host, or another port, is not it.
        if (from.sin_addr.s_addr != to.sin_addr.s_addr || from.sin_port != to.sin_port) continue;
        if (g_nl.diag) {
            Trace("from", from, reply + 2, n);
            std::fprintf(g_nl.diag, "o.k.\n");
        }
        SetLength(reply, n);
        return;
    }
}

}  // namespace

void LINK_NetlinkDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    const int length = HOST_GetU16(request) - 1;
    const std::uint8_t* payload = request + 3;
    switch (request[2]) {
    case DRV_INIT:
        SetLength(reply, 0);
        break;
    case DRV_SHUTDOWN:
        if (g_nl.fd >= 0) LINK_NetCloseSocket(g_nl.fd);
        if (g_nl.diag) std::fclose(g_nl.diag);
        g_nl.diag = nullptr;
        SetLength(reply, 0);
        break;
    case DRV_CONFIG: {
        const std::string line = HOST_EntryText(request);
        std::uint32_t number = 0;
        SetLength(reply, 0);
        if (line == "DIAG") {
            if (!g_nl.diag) g_nl.diag = std::fopen("diag.zq7", "w");
        } else if (line.rfind("PORT=", 0) == 0 && Decimal(line.c_str() + 5, UINT16_MAX, &number)) {
            g_nl.port = static_cast<std::uint16_t>(number);
        } else if (!(line.rfind("PACKLEN=", 0) == 0 && Decimal(line.c_str() + 8, UINT32_MAX, &number))) {
            LINK_PutSyntaxError(reply);
        }
        break;
    }
    case DRV_QUERY:
        std::memset(reply + 2, 0, NETLINK_QUERY_SIZE);
        reply[2] = '5';
        reply[3] = reply[4] = 0x10;
        std::memcpy(reply + 5, "NETLINK", 7);
        SetLength(reply, NETLINK_QUERY_SIZE);
        break;
    case NETLINK_TRANSFER:
        Transfer(payload, length, reply);
        break;
    case NETLINK_OPEN:
        SetLength(reply, 0);
        Open(reply);
        break;
    case NETLINK_RESOLVE: {
        SetLength(reply, 0);
        const std::string name(reinterpret_cast<const char*>(payload), strnlen(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(length > 0 ? length : 0)));
        const std::uint32_t address = LINK_ResolveNodeAddress(name.c_str(), nullptr);
        if (address == 0xFFFFFFFFu) break;
        const std::uint32_t network = htonl(address);
        std::memcpy(reply + 2, &network, 4);
        sockaddr_in local{};
        socklen_t size = sizeof local;
        const std::uint16_t port = g_nl.fd >= 0 && getsockname(g_nl.fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 ? ntohs(local.sin_port) : 0;
        HOST_PutU16(reply + 6, port);
        SetLength(reply, 6);
        break;
    }
    default:
        break;
    }
}

void LINK_NetlinkSetAnswerWait(int ms) { g_nl.answerWaitMs = ms; }

void LINK_ResetNetlinkForTests() {
    if (g_nl.fd >= 0) LINK_NetCloseSocket(g_nl.fd);
    if (g_nl.diag) std::fclose(g_nl.diag);
    g_nl = NetlinkState{};
}
