// The monitor's line: a serial device or a UDP socket. Both are read as a byte stream; on UDP the
// datagrams of the peer are queued byte by byte, so that the monitor may send its answer in any
// pieces, and datagrams from anyone else are dropped.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "link/backends/monitor.h"
#include "link/drivers/serial.h"
#include "link/hooks.h"
#include "link/message.h"
#include "platform/clock.h"

namespace {

constexpr int kSocketBuffer = 6000;
constexpr int kMaxSerialTimeoutMs = 3000;
constexpr char kDefaultSerial[] = "baud=9600 parity=N data=8 stop=1 ";
// Control-line bits of message bytes 30 (reset) and 31 (break).
constexpr std::uint8_t kOnRts = 0x01, kOnDtr = 0x02, kActiveHigh = 0x80;
constexpr int kResetPulseMs = 200, kBreakPulseMs = 10;

struct Line {
    int fd = -1;
    bool udp = false;
    sockaddr_in peer{};
    std::deque<std::uint8_t> queued;   // UDP bytes not yet read
    int timeoutMs = -1;
    int perCharMs = 1;
};
Line g_line;
MonitorSendFn g_testSend = nullptr;
MonitorReceiveFn g_testReceive = nullptr;

void Fail(LinkMessage* m, const std::string& text) {
    std::snprintf(reinterpret_cast<char*>(m->data()), 200, "%s", text.c_str());
    LINK_CloseMonitorLine();
}

int OpenUdp(LinkMessage* m, const std::string& params) {
    std::string host = params;
    std::uint16_t port = MONITOR_DEFAULT_PORT;
    if (const std::size_t colon = params.find(':'); colon != std::string::npos) {
        host = params.substr(0, colon);
        port = static_cast<std::uint16_t>(std::strtoul(params.c_str() + colon + 1, nullptr, 10));
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return Fail(m, "node name (" + host + ") unknown"), 0;
    sockaddr_in peer{};
    std::memcpy(&peer, found->ai_addr, sizeof peer);
    freeaddrinfo(found);
    peer.sin_port = htons(port);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(m, "cannot create socket"), 0;
    g_line.fd = fd;
    g_line.udp = true;
    g_line.peer = peer;
    // The local address that reaches the peer, not every interface: the monitor is the only one
    // this socket talks to.
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return Fail(m, "cannot bind socket"), 0;
    sockaddr_in none{};
    none.sin_family = AF_UNSPEC;
    connect(fd, reinterpret_cast<const sockaddr*>(&none), sizeof none);
    local.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return Fail(m, "cannot bind socket"), 0;
    size = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return Fail(m, "cannot identify port"), 0;
    for (const int option : {SO_RCVBUF, SO_SNDBUF}) {
        int value = 0;
        socklen_t vs = sizeof value;
        getsockopt(fd, SOL_SOCKET, option, &value, &vs);
        if (value < kSocketBuffer) {
            value = kSocketBuffer;
            if (setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) != 0)
                return Fail(m, option == SO_RCVBUF ? "cannot alloc buffer for rcvsocket"
                                                   : "cannot alloc buffer for sndsocket"), 0;
        }
    }
    return 1;
}

int OpenSerial(LinkMessage* m, const std::string& name, const std::string& params) {
    const int fd = LINK_OpenSerialLine(name.c_str());
    if (fd < 0) return Fail(m, "Cannot open communication port"), 0;
    g_line.fd = fd;
    termios t{};
    if (tcgetattr(fd, &t) != 0) return Fail(m, "Cannot get com parameters"), 0;
    SerialSettings settings;
    if (!LINK_ParseSerialSettings((kDefaultSerial + params).c_str(), &settings))
        return Fail(m, "Cannot set communication parameters"), 0;
    if (LINK_ApplySerialSettings(fd, settings, 0) != 0) return Fail(m, "Cannot set communication parameters"), 0;
    LINK_MonitorSetLines(m, 0, 0);
    g_line.perCharMs = static_cast<int>(10000 / settings.baud);
    if (g_line.perCharMs < 1) g_line.perCharMs = 1;
    return 1;
}

void SetModemLine(int bit, bool on) {
    // A pty has no modem lines: the ioctl fails and the line simply stays as it is.
    ioctl(g_line.fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

// Drives the lines that the control byte names to the given level.
void Drive(std::uint8_t control, bool active) {
    const bool high = (control & kActiveHigh) ? active : !active;
    if (control & kOnRts) SetModemLine(TIOCM_RTS, high);
    if (control & kOnDtr) SetModemLine(TIOCM_DTR, high);
}

// The line's waits are real time: they bound what the far end may take, whatever clock the
// debugger runs on.
int ElapsedMs(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start).count());
}

// Waits until the descriptor is readable or the time is up.
bool WaitReadable(int ms) {
    pollfd p{g_line.fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// Moves the datagrams of the peer that are waiting into the queue; false on a socket error.
bool DrainDatagrams() {
    std::uint8_t buffer[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = recvfrom(g_line.fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &size);
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (from.sin_addr.s_addr != g_line.peer.sin_addr.s_addr || from.sin_port != g_line.peer.sin_port) continue;
        g_line.queued.insert(g_line.queued.end(), buffer, buffer + n);
    }
}

}  // namespace

int LINK_OpenMonitorLine(LinkMessage* m, const char* linkName) {
    LINK_CloseMonitorLine();
    std::string text = linkName;
    const std::size_t cut = text.find_first_of(" \t");
    const std::string first = text.substr(0, cut);
    std::string params = cut == std::string::npos ? "" : text.substr(cut);
    params.erase(0, params.find_first_not_of(" \t") == std::string::npos ? params.size() : params.find_first_not_of(" \t"));
    if (!strcasecmp(first.c_str(), "NET")) return OpenUdp(m, params);
    return OpenSerial(m, first, params);
}

void LINK_CloseMonitorLine() {
    if (g_line.fd >= 0) close(g_line.fd);
    g_line = Line{};
}

void LINK_MonitorSetLineForTests(MonitorSendFn send, MonitorReceiveFn receive) {
    g_testSend = send;
    g_testReceive = receive;
}

int LINK_MonitorSend(const std::uint8_t* bytes, int count) {
    if (g_testSend) return g_testSend(bytes, count);
    if (g_line.fd < 0) return -1;
    if (g_line.udp) {
        const ssize_t n = sendto(g_line.fd, bytes, static_cast<std::size_t>(count), 0,
                                 reinterpret_cast<const sockaddr*>(&g_line.peer), sizeof g_line.peer);
        return n == count ? 0 : -1;
    }
    // Writes may take the per-character time of every byte and 200 ms more.
    const int limit = 200 + g_line.perCharMs * count;
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (done < count) {
        const ssize_t n = write(g_line.fd, bytes + done, static_cast<std::size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
        if (ElapsedMs(start) > limit) return -1;
        pollfd p{g_line.fd, POLLOUT, 0};
        poll(&p, 1, 10);
    }
    return 0;
}

void LINK_MonitorSetTimeout(int ms) {
    if (ms == g_line.timeoutMs) return;
    g_line.timeoutMs = ms;
}

int LINK_MonitorReceive(std::uint8_t* buffer, int count, int timeoutMs) {
    if (g_testReceive) return g_testReceive(buffer, count, timeoutMs);
    if (g_line.fd < 0) return -1;
    LINK_MonitorSetTimeout(timeoutMs);
    int limit;
    if (g_line.udp) {
        limit = g_line.timeoutMs == 0 ? 10 : g_line.timeoutMs;
    } else {
        int total = g_line.timeoutMs * LINK_DebuggerHooks().timeoutFactor();
        if (total > kMaxSerialTimeoutMs) total = kMaxSerialTimeoutMs;
        limit = g_line.timeoutMs == 0 ? 0 : total + g_line.perCharMs * count;
    }
    const auto start = std::chrono::steady_clock::now();
    int got = 0;
    for (;;) {
        if (g_line.udp) {
            if (!DrainDatagrams()) return -1;
            while (got < count && !g_line.queued.empty()) {
                buffer[got++] = g_line.queued.front();
                g_line.queued.pop_front();
            }
        } else {
            const ssize_t n = read(g_line.fd, buffer + got, static_cast<std::size_t>(count - got));
            if (n > 0) got += static_cast<int>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return -1;
        }
        if (got >= count) return got;
        const int left = limit - ElapsedMs(start);
        if (left <= 0 || !WaitReadable(left)) return got;
    }
}

void LINK_MonitorSetLines(const LinkMessage* m, int resetActive, int breakActive) {
    if (g_line.fd < 0 || g_line.udp) return;
    Drive(m->bytes[LM_WIDTH + 2], resetActive != 0);
    Drive(m->bytes[LM_WIDTH + 3], breakActive != 0);
}

void LINK_MonitorResetPulse(const LinkMessage* m) {
    if (g_line.udp || !(m->bytes[LM_WIDTH + 2] & (kOnRts | kOnDtr))) return;
    LINK_MonitorSetLines(m, 1, 0);
    PLAT_Clock().SleepMs(kResetPulseMs);
    LINK_MonitorSetLines(m, 0, 0);
}

int LINK_MonitorBreakPulse(const LinkMessage* m) {
    if (g_line.udp) return 1;
    if (!(m->bytes[LM_WIDTH + 3] & (kOnRts | kOnDtr))) return 0;
    LINK_MonitorSetLines(m, 0, 1);
    PLAT_Clock().SleepMs(kBreakPulseMs);
    LINK_MonitorSetLines(m, 0, 0);
    return 1;
}
