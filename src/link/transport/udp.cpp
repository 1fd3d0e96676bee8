#include "link/transport/udp.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/driver.h"
#include "core/services.h"
#include "link/message.h"
#include "link/transport/adapter_driver.h"

namespace {

constexpr int kConnectAttempts = 10, kSyncReceives = 20, kReportAfter = 20, kDisconnects = 5;
constexpr int kBytesPerBlock = 12000;

struct UdpState {
    int fd = -1;
    sockaddr_in dest{};
    std::uint16_t hostPort = 0;
    int packetLength = UDP_DEFAULT_PACKET;
    std::uint16_t sendSeq = 1, expectSeq = 0, streamSeq = 0;
    UdpStreamReceiver receiver = nullptr;
    std::uint8_t toggle = 0;
    int kind = 1;
    int resyncs = 0;
    std::vector<std::uint8_t> in = std::vector<std::uint8_t>(UDP_MAX_MESSAGE + UDP_HEADER);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(UDP_MAX_MESSAGE + UDP_HEADER);
};
UdpState g_udp;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

bool HasProduct(const std::uint8_t* d, int n) { return n >= UDP_CONTROL && std::memcmp(d + 8, IF_PRODUCT, 8) == 0; }

bool SendTo(const std::uint8_t* d, int n) {
    return sendto(g_udp.fd, d, static_cast<std::size_t>(n), 0, reinterpret_cast<const sockaddr*>(&g_udp.dest),
                  sizeof g_udp.dest) == n;
}

bool SendControl(std::uint8_t type, std::uint16_t seq) {
    std::uint8_t d[UDP_CONTROL] = {type, 0};
    Put16(d + 2, seq);
    std::memcpy(d + 8, IF_PRODUCT, 8);
    return SendTo(d, UDP_CONTROL);
}

// One datagram of the interface; datagrams of anyone else are dropped. -1 on silence.
int Receive(std::uint8_t* buffer, int room) {
    for (;;) {
        sockaddr_in from{};
        const int n = LINK_ReceiveDatagram(g_udp.fd, buffer, room, UDP_RECEIVE_MS, &from);
        if (n < 0) return -1;
        if (LINK_SameEndpoint(from, g_udp.dest)) return n;
    }
}

bool Resync() {
    if (!SendControl(UDP_SYNC, g_udp.sendSeq)) return false;
    std::uint8_t d[UDP_DEFAULT_PACKET];
    for (int i = 0; i < kSyncReceives; ++i) {
        const int n = Receive(d, sizeof d);
        if (n <= 0) return false;
        if (n != UDP_CONTROL || !HasProduct(d, n)) continue;
        if (d[0] == UDP_SYNC_AGAIN) {
            if (!SendControl(UDP_SYNC, g_udp.sendSeq)) return false;
            continue;
        }
        if (d[0] != UDP_SYNC_ANSWER) continue;
        g_udp.expectSeq = Get16(d + 2);
        return SendControl(UDP_SYNC_CONFIRM, g_udp.sendSeq);
    }
    return false;
}

// The refusal texts by the address the interface names.
std::string RefusalText(const std::uint8_t* a) {
    const std::uint32_t address = std::uint32_t{a[0]} << 24 | a[1] << 16 | a[2] << 8 | a[3];
    switch (address) {
    case 0: return "QUARNEX access refused";
    case 0x01010101: return "QUARNEX already in use by Fiber Optic Interface";
    case 0x01010102: return "QUARNEX already in use by Parallel Interface";
    case 0x01010103: return "QUARNEX already in use by IrDA Interface";
    case 0x01010104: return "QUARNEX already in use by USB Interface";
    case 0x0101010B: return "this QUARNEX unit cannot work with host resident software (FLASH update possible ?)";
    default: break;
    }
    sockaddr_in holder = LINK_SocketAddress(address, 0);
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&holder), sizeof holder, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        std::snprintf(host, sizeof host, "unknown");
    char text[NI_MAXHOST + 64];
    std::snprintf(text, sizeof text, "QUARNEX already in use by %s (%d.%d.%d.%d)", host, a[0], a[1], a[2], a[3]);
    return text;
}

// 1 accepted, 0 no answer, -1 refused (text set).
int OpenConnection(std::string* refusal) {
    g_udp.sendSeq = 1;
    std::vector<std::uint8_t> d(static_cast<std::size_t>(g_udp.packetLength), 0);
    d[0] = UDP_CONNECT;
    d[1] = 1;
    Put16(&d[2], 1);
    Put16(&d[4], ntohs(g_udp.dest.sin_port));
    Put16(&d[6], g_udp.hostPort);
    std::memcpy(&d[8], IF_PRODUCT, 8);
    if (!SendTo(d.data(), g_udp.packetLength)) return 0;
    const int n = Receive(d.data(), g_udp.packetLength);
    if (n < UDP_CONTROL || !HasProduct(d.data(), n)) return 0;
    g_udp.expectSeq = Get16(&d[2]);
    switch (d[0]) {
    case UDP_ACCEPTED_2: g_udp.kind = 2; break;
    case UDP_ACCEPTED_3: g_udp.kind = 3; break;
    case UDP_ACCEPTED: break;
    case UDP_REFUSED_HOST: {
        const std::uint8_t host[4] = {1, 1, 1, 11};
        *refusal = RefusalText(host);
        return -1;
    }
    case UDP_REFUSED: *refusal = RefusalText(&d[4]); return -1;
    default: return 0;
    }
    g_udp.packetLength = n;
    return 1;
}

LinkOpenResult SocketFailure(const char* text) {
    LinkOpenResult r{ADAPTER_OPEN_SOCKET, text};
    LINK_AppendSocketError(r.text);
    return r;
}

// The socket, once: bound to the address that reaches the first destination (or BIND=), so that
// only its network can send here.
LinkOpenResult OpenSocket(const AdapterConfig& c, const sockaddr_in& towards) {
    g_udp.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (g_udp.fd < 0) return SocketFailure("cannot create socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(c.hostPort);
    if (!c.bind.empty()) inet_pton(AF_INET, c.bind.c_str(), &local.sin_addr);
    else local.sin_addr = LINK_LocalAddressFor(towards);
    if (bind(g_udp.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return SocketFailure("cannot bind socket");
    socklen_t size = sizeof local;
    if (getsockname(g_udp.fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return SocketFailure("cannot identify port");
    g_udp.hostPort = ntohs(local.sin_port);
    const int receive = LINK_SocketBufferSize(g_udp.fd, SO_RCVBUF);
    if (receive > 0 && receive < g_udp.packetLength) g_udp.packetLength = receive;
    if (!LINK_RaiseSocketBuffer(g_udp.fd, SO_RCVBUF, UDP_SOCKET_BUFFER)) return SocketFailure("cannot alloc buffer for rcvsocket");
    if (!LINK_RaiseSocketBuffer(g_udp.fd, SO_SNDBUF, UDP_SOCKET_BUFFER)) return SocketFailure("cannot alloc buffer for sndsocket");
    return {};
}

// A discovery request to every interface on the port: by name (the node name behind the
// template) or by Ethernet address (the IPv4 address to give it and its Ethernet address). The
// answer may come from any address: it names the interface's. -1 when none came.
std::int64_t Discover(const AdapterConfig& c, bool byEther, const std::string& name, std::uint32_t give, LinkOpenResult* r) {
    const int on = 1;
    if (setsockopt(g_udp.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        *r = SocketFailure("cannot broadcast on socket");
        return -1;
    }
    std::vector<std::uint8_t> d(UDP_CONTROL, 0);
    d[0] = UDP_DISCOVER;
    d[4] = byEther ? 1 : 0;
    Put16(&d[6], g_udp.hostPort);
    std::memcpy(&d[8], IF_PRODUCT, 8);
    if (byEther) {
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(give >> (24 - 8 * i)));
        d.insert(d.end(), c.etherAddress, c.etherAddress + 6);
    } else {
        d.insert(d.end(), name.begin(), name.end());
        d.push_back(0);
    }
    const sockaddr_in all = LINK_SocketAddress(INADDR_BROADCAST, c.netPort);
    if (sendto(g_udp.fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&all), sizeof all) != static_cast<ssize_t>(d.size())) {
        *r = SocketFailure("cannot send broadcast");
        return -1;
    }
    std::uint8_t answer[UDP_DEFAULT_PACKET];
    for (;;) {
        const int n = LINK_ReceiveDatagram(g_udp.fd, answer, sizeof answer, UDP_RECEIVE_MS, nullptr);
        if (n < 0) break;
        if (n >= UDP_CONTROL && answer[0] == UDP_DISCOVERED && HasProduct(answer, n))
            return std::uint32_t{answer[4]} << 24 | answer[5] << 16 | answer[6] << 8 | answer[7];
    }
    *r = {ADAPTER_OPEN_SOCKET, byEther ? "no response to broadcast etheraddress" : "no response to broadcast name (" + name + ")"};
    return -1;
}

// Finds the interface of the name (by a broadcast or the resolver, and with ETHERADDRESS= gives
// it the address found) and connects: 1 accepted, else the result is set.
int Reach(const AdapterConfig& c, const std::string& name, LinkOpenResult* r) {
    const bool broadcast = c.broadcast || c.etherGiven;
    std::uint32_t address = 0;
    if (!c.broadcast) {
        address = LINK_ResolveNodeAddress(name.c_str(), r);
        if (address == 0xFFFFFFFFu) return 0;
    }
    if (g_udp.fd < 0) {
        *r = OpenSocket(c, LINK_SocketAddress(broadcast ? INADDR_BROADCAST : address, c.netPort));
        if (r->result) return 0;
    }
    if (c.broadcast) {
        const std::int64_t found = Discover(c, false, name, 0, r);
        if (found < 0) return 0;
        address = static_cast<std::uint32_t>(found);
    }
    if (c.etherGiven && Discover(c, true, name, address, r) < 0) return 0;
    g_udp.dest = LINK_SocketAddress(address, c.netPort);
    std::string refusal;
    int opened = 0;
    for (int attempt = 0; attempt < kConnectAttempts && opened == 0; ++attempt) opened = OpenConnection(&refusal);
    if (opened < 0) *r = {ADAPTER_OPEN_SOCKET, refusal};
    if (opened == 0) *r = {ADAPTER_OPEN_MISSING, "QUARNEX (" + name + ") not responding"};
    return opened > 0;
}

int Exchange(int kind, std::uint16_t address, std::uint8_t code, std::uint8_t* buffer, int length) {
    return LINK_UdpExchange(kind, address, code, buffer, length);
}

int ConnectCommand(std::int32_t mask, const std::string* path, int* state) {
    return LINK_InterfaceConnectCommand(Exchange, mask, path, state);
}

LinkOpenResult Protocol(const std::string& text) { return {ADAPTER_OPEN_PROTOCOL, text}; }

}  // namespace

LinkOpenResult LINK_UdpConnect(int, std::int32_t mask) {
    const AdapterConfig& c = LINK_AdapterConfiguration();
    LinkOpenResult r;
    if (g_udp.fd < 0) {
        g_udp.packetLength = c.packetLength;
        LINK_NetStartup(&r);
    }
    // A pool's names are tried in turn with the one socket; each outcome is shown.
    const std::vector<std::string> names = c.pool ? c.nodes : std::vector<std::string>{c.node};
    bool reached = false;
    for (const std::string& name : names) {
        r = {};
        reached = Reach(c, name, &r);
        if (c.pool) HOST_Front().warningBox((name + ": " + (reached ? std::string("connected.") : r.text)).c_str());
        if (reached) break;
    }
    if (!reached) {
        LINK_NetCloseSocket(g_udp.fd);
        return r;
    }
    while (!Resync()) HOST_ReportLinkError("Communication with QUARNEX failed, trying...");

    int state = 0;
    int got = ConnectCommand(mask, nullptr, &state);
    if (got != 1) {
        char text[64];
        std::snprintf(text, sizeof text, "synchronization problem (10,%d,%d)", got, state);
        return Protocol(text);
    }
    if ((state & 0x0F) == 2) return Protocol("selected devices already in use");
    std::string path, recorded;
    if ((state & 0x0F) != 1) {
        path = LINK_BootInterfaceFirmware(Exchange, g_udp.kind, &recorded);
        if (ConnectCommand(mask, nullptr, &state) != 1) return Protocol("synchronization problem 07");
        if (state == 2) return Protocol("selected devices already in use");
    }
    if (ConnectCommand(mask, &path, &state) != 1) return Protocol("synchronization problem 07a");
    if ((state & 0x0F) != 1 && (state & 0x0F) != 2) return Protocol("synchronization problem 07b");
    LINK_QueryInterfaceVersions(Exchange);
    if (const char* text = LINK_InterfaceLoopbackTest(Exchange)) return Protocol(text);
    if (!recorded.empty()) return Protocol(recorded);
    return {};
}

int LINK_UdpExchange(int kind, std::uint16_t address, std::uint8_t code, std::uint8_t* buffer, int length) {
    std::vector<std::uint8_t>& out = g_udp.out;
    const int total = length + IF_MESSAGE_HEADER;
    out[UDP_HEADER + 0] = static_cast<std::uint8_t>(g_udp.toggle << 4);
    Put16(&out[UDP_HEADER + 1], static_cast<std::uint32_t>(total));
    out[UDP_HEADER + 3] = static_cast<std::uint8_t>(kind);
    Put16(&out[UDP_HEADER + 4], address);
    out[UDP_HEADER + 6] = code;
    out[UDP_HEADER + 7] = 0;
    std::memcpy(&out[UDP_HEADER + IF_MESSAGE_HEADER], buffer, static_cast<std::size_t>(length));
    while (g_udp.receiver) LINK_UdpReceiveStream();
    int failures = 0;
    for (;;) {
        // The message goes in fragments of at most a packet; each fragment header is written in
        // front of its piece of the one copy of the message.
        bool sent = true;
        const int piece = g_udp.packetLength - UDP_HEADER;
        for (int at = 0; at < total && sent; at += piece) {
            const int n = total - at < piece ? total - at : piece;
            std::uint8_t saved[UDP_HEADER];
            std::uint8_t* d = &out[static_cast<std::size_t>(at)];
            std::memcpy(saved, d, UDP_HEADER);
            d[0] = UDP_REQUEST;
            d[1] = at + n < total ? 1 : 0;
            Put16(d + 2, g_udp.sendSeq++);
            sent = SendTo(d, n + UDP_HEADER);
            std::memcpy(d, saved, UDP_HEADER);
        }
        // Each answer fragment lands just behind the data before it; its header covers the last
        // bytes of that data, which are saved and put back, so the answer needs no copying.
        std::uint8_t* const base = &g_udp.in[UDP_HEADER];
        int received = 0;
        bool ok = sent, more = true;
        while (ok && more) {
            std::uint8_t* d = base + received - UDP_HEADER;
            std::uint8_t saved[UDP_HEADER];
            std::memcpy(saved, d, UDP_HEADER);
            int room = UDP_MAX_PAYLOAD + IF_MESSAGE_HEADER + UDP_HEADER - received;
            if (room > g_udp.packetLength) room = g_udp.packetLength;
            const int n = Receive(d, room);
            const std::uint8_t type = n > UDP_HEADER ? d[0] : 0;
            more = n > UDP_HEADER && d[1] != 0;
            const std::uint16_t seq = n > UDP_HEADER ? Get16(d + 2) : 0;
            std::memcpy(d, saved, UDP_HEADER);
            if (n <= UDP_HEADER || (type != UDP_ANSWER && type != UDP_STREAM)) {
                ok = false;
            } else if (type == UDP_STREAM || seq != g_udp.expectSeq) {
                more = true;   // a stream fragment or an old answer: not this answer
            } else if (received == 0 && n < UDP_HEADER + IF_MESSAGE_HEADER) {
                ok = false;
            } else {
                ++g_udp.expectSeq;
                received += n - UDP_HEADER;
                if (received > UDP_MAX_MESSAGE) ok = false;
            }
        }
        if (ok && received >= IF_MESSAGE_HEADER && Get16(base + 1) == received &&
            (base[0] & IF_TOGGLE) == (g_udp.toggle << 4)) {
            g_udp.toggle ^= 1;
            std::memcpy(buffer, base + IF_MESSAGE_HEADER, static_cast<std::size_t>(received - IF_MESSAGE_HEADER));
            return received - IF_MESSAGE_HEADER;
        }
        for (;;) {
            ++g_udp.resyncs;
            if (Resync()) break;
            if (++failures > kReportAfter) HOST_ReportLinkError("Communication with QUARNEX failed, retrying...");
        }
        out[UDP_HEADER] |= IF_REPEAT;
    }
}

int LINK_UdpAdapterRequest(int kind, int code, std::uint8_t* payload, int length, int, std::int32_t address) {
    return LINK_UdpExchange(kind, static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(code), payload, length);
}

void LINK_UdpDisconnect() {
    if (g_udp.fd < 0) return;
    for (int i = 0; i < kDisconnects; ++i) SendControl(UDP_DISCONNECT, 0);
    LINK_NetCloseSocket(g_udp.fd);
}

int LINK_UdpConnected() { return g_udp.fd >= 0; }

int LINK_UdpSendFirmware(const std::uint8_t* data, int length) { return LINK_SendInterfaceFlash(Exchange, data, length); }

int LINK_UdpReadVersionText(std::uint8_t* buffer) {
    buffer[0] = 0;
    return LINK_UdpExchange(IF_KIND_COMMAND, IF_NO_ADDRESS, IF_CMD_VERSION, buffer, 1);
}

void LINK_UdpSetStreamReceiver(UdpStreamReceiver receiver) {
    g_udp.receiver = receiver;
    g_udp.streamSeq = static_cast<std::uint16_t>(g_udp.expectSeq * 256);
}

int LINK_UdpReceiveStream() {
    const std::uint16_t start = g_udp.streamSeq;
    std::uint8_t* const base = &g_udp.in[UDP_HEADER];
    int received = 0;
    for (;;) {
        int room = UDP_MAX_PAYLOAD - received;
        if (room > g_udp.packetLength) room = g_udp.packetLength;
        std::uint8_t* d = base + received - UDP_HEADER;
        std::uint8_t saved[UDP_HEADER];
        std::memcpy(saved, d, UDP_HEADER);
        const int n = room > UDP_HEADER ? Receive(d, room) : -1;
        const std::uint8_t type = n > UDP_HEADER ? d[0] : 0, more = n > UDP_HEADER ? d[1] : 0;
        const std::uint16_t seq = n > UDP_HEADER ? Get16(d + 2) : 0;
        std::memcpy(d, saved, UDP_HEADER);
        if (n <= UDP_HEADER || type != UDP_STREAM || more > 1) break;
        if (seq != g_udp.streamSeq) continue;
        ++g_udp.streamSeq;
        received += n - UDP_HEADER;
        if (received > UDP_MAX_MESSAGE) break;
        if (more) continue;
        if (received < 2 || Get16(base + received - 2) != start) break;
        g_udp.receiver(base, received - 2);
        return 1;
    }
    ++g_udp.resyncs;
    if (g_udp.receiver) g_udp.receiver(nullptr, 0);
    g_udp.receiver = nullptr;
    return -1;
}

int LINK_UdpEnsureReceiveBuffer(int count) {
    return g_udp.fd >= 0 && LINK_RaiseSocketBuffer(g_udp.fd, SO_RCVBUF, count * kBytesPerBlock) ? count : 0;
}

int LINK_UdpInterfaceKind() { return g_udp.kind; }
int LINK_UdpPacketLength() { return g_udp.packetLength; }
int LINK_UdpResyncCount() { return g_udp.resyncs; }

void LINK_ResetUdpForTests() {
    if (g_udp.fd >= 0) close(g_udp.fd);
    g_udp = UdpState{};
}
