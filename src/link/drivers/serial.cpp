#include "link/drivers/serial.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct BaudRow {
    std::uint32_t baud;
    speed_t speed;
};
constexpr BaudRow kBauds[] = {
    {300, B300},         {600, B600},         {1200, B1200},       {2400, B2400},
    {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},
    {921600, B921600},
};

bool Number(const char* value, long low, long high, long* out) {
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    if (end == value || (*end && *end != ' ' && *end != '\t')) return false;
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

}  // namespace

int LINK_ParseSerialSettings(const char* text, SerialSettings* s) {
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        const char* eq = std::strchr(p, '=');
        if (!eq) return 0;
        const std::size_t keyLength = static_cast<std::size_t>(eq - p);
        const char* value = eq + 1;
        long v = 0;
        auto is = [&](const char* key) { return keyLength == std::strlen(key) && !strncasecmp(p, key, keyLength); };
        if (is("baud")) {
            if (!Number(value, 1, 4000000, &v)) return 0;
            s->baud = static_cast<std::uint32_t>(v);
        } else if (is("data")) {
            if (!Number(value, 5, 8, &v)) return 0;
            s->dataBits = static_cast<int>(v);
        } else if (is("stop")) {
            if (!std::strncmp(value, "1.5", 3)) s->stopBits = 2;
            else if (Number(value, 1, 2, &v)) s->stopBits = static_cast<int>(v);
            else return 0;
        } else if (is("parity")) {
            const char c = static_cast<char>(*value & ~0x20);
            if (!std::strchr("NEOMS", c) || !c) return 0;
            s->parity = c;
        } else {
            return 0;
        }
        p = value;
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    return 1;
}

int LINK_ApplySerialSettings(int fd, const SerialSettings& s, int handshake) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return -1;
    cfmakeraw(&t);
    const BaudRow* row = nullptr;
    for (const BaudRow& r : kBauds)
        if (r.baud == s.baud) row = &r;
    if (!row || cfsetispeed(&t, row->speed) != 0 || cfsetospeed(&t, row->speed) != 0) return -1;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL;
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[s.dataBits - 5];
    switch (s.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    if (handshake & SERIAL_RTS_CTS) t.c_cflag |= CRTSCTS;
    if (handshake & SERIAL_XON_XOFF) t.c_iflag |= IXON | IXOFF;
    // Reads never block in the driver: the callers wait with poll and their own time-outs.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : -1;
}

int LINK_OpenSerialLine(const char* name) {
    const int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (ioctl(fd, TIOCEXCL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
