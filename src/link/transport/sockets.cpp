#include "link/transport/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_users = 0;

struct Suffix {
    int code;
    const char* text;
};
constexpr Suffix kErrnoSuffixes[] = {
    {EINTR, " (INTR)"},
    {EMFILE, " (WSAEMFILE)"},
    {EINPROGRESS, " (INPROGRESS)"},
    {EPROTOTYPE, " (WSAEPROTOTYPE)"},
    {EPROTONOSUPPORT, " (WSAEPROTONOSUPPORT)"},
    {ESOCKTNOSUPPORT, " (WSAESOCKTNOSUPPORT)"},
    {EAFNOSUPPORT, " (WSAEAFNOSUPPORT)"},
    {ENETDOWN, " (NETDOWN)"},
    {ENOBUFS, " (WSAENOBUFS)"},
};
constexpr Suffix kResolverSuffixes[] = {
    {EAI_NONAME, " (HOST_NOT_FOUND)"},
    {EAI_AGAIN, " (TRY_AGAIN)"},
    {EAI_FAIL, " (NO_RECOVERY)"},
    {EAI_NODATA, " (NO_DATA)"},
};

}  // namespace

int LINK_NetStartup(LinkOpenResult*) {
    // The sockets need no start on this system; the count keeps the users' pairing visible.
    ++g_users;
    return 0;
}

void LINK_NetCloseSocket(int& fd) {
    if (g_users > 0) --g_users;
    if (fd >= 0) close(fd);
    fd = -1;
}

int LINK_NetUsers() { return g_users; }

void LINK_AppendSocketError(std::string& text, int resolverCode) {
    if (resolverCode) {
        for (const Suffix& s : kResolverSuffixes)
            if (s.code == resolverCode) text += s.text;
        return;
    }
    for (const Suffix& s : kErrnoSuffixes)
        if (s.code == errno) text += s.text;
}

std::uint32_t LINK_ResolveNodeAddress(const char* name, LinkOpenResult* result) {
    char own[257];
    if (!name || !*name) {
        if (gethostname(own, sizeof own - 1) != 0) own[0] = 0;
        own[sizeof own - 1] = 0;
        name = own;
    }
    unsigned a = 0, b = 0, c = 0, d = 0;
    char rest = 0;
    if (std::sscanf(name, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) == 4 && (a | b | c | d) != 0 &&
        a < 256 && b < 256 && c < 256 && d < 256)
        return a << 24 | b << 16 | c << 8 | d;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(name, nullptr, &hints, &found);
    if (code != 0 || !found) {
        if (result) {
            result->result = 20;
            result->text = std::string("node name (") + name + ") unknown";
            LINK_AppendSocketError(result->text, code);
        }
        return 0xFFFFFFFFu;
    }
    const std::uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

sockaddr_in LINK_SocketAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = htonl(address);
    s.sin_port = htons(port);
    return s;
}

in_addr LINK_LocalAddressFor(const sockaddr_in& peer) {
    in_addr local{};
    local.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return local;
    sockaddr_in probe = peer;
    if (probe.sin_port == 0) probe.sin_port = htons(9);
    sockaddr_in self{};
    socklen_t size = sizeof self;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&probe), sizeof probe) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&self), &size) == 0)
        local = self.sin_addr;
    close(fd);
    return local;
}

int LINK_SocketBufferSize(int fd, int option) {
    int value = 0;
    socklen_t size = sizeof value;
    getsockopt(fd, SOL_SOCKET, option, &value, &size);
    return value;
}

bool LINK_RaiseSocketBuffer(int fd, int option, int bytes) {
    if (LINK_SocketBufferSize(fd, option) >= bytes) return true;
    return setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes) == 0;
}

int LINK_ReceiveDatagram(int fd, std::uint8_t* buffer, int room, int ms, sockaddr_in* from) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    const ssize_t n = recvfrom(fd, buffer, static_cast<std::size_t>(room), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&sender), &size);
    if (n < 0) return -1;
    if (from) *from = sender;
    return static_cast<int>(n);
}

bool LINK_SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

void LINK_ResetSocketsForTests() { g_users = 0; }
