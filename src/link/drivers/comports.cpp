/*
 * Serves open, transfer and close requests for serial lines held in a table of nine descriptors.
 * LINK_ComPortIo first sets the reply length to 0, and a handler fills it in only on success, so
 * an early return is the failure answer. The port number from a successful open is what later
 * transfers and closes must carry.
 */
#include "link/drivers/comports.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/driver.h"
#include "link/drivers/serial.h"

namespace {

constexpr int kPayload = 3;
constexpr int kWriteLimitMs = 1000;
constexpr std::uint16_t kTransferMark = 0x1000;
constexpr int kReplyRoom = 16384;

// Holds the descriptors, -1 for a free slot; requests and replies count ports from 1, so port 1 is
// slot 0.
int g_ports[COMPORT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

void Reply(std::uint8_t* reply, int index, int length) {
    HOST_PutU16(reply, static_cast<std::uint32_t>(length));
    reply[2] = static_cast<std::uint8_t>(index);
    reply[3] = 0;
}

// Values out of range fall back to 8 data bits, one stop bit and no parity: the bytes 9, 0, 7 give
// 8N1.
SerialSettings SettingsOf(const std::uint8_t* p) {
    SerialSettings s;
    s.baud = HOST_GetU32(p + 2);
    s.dataBits = p[6] >= 5 && p[6] <= 8 ? p[6] : 8;
    s.stopBits = p[7] == 2 || p[7] == 3 ? 2 : 1;   // one and a half goes as two
    static const char kParity[] = {'N', 'E', 'O', 'S', 'M'};
    s.parity = p[8] >= 1 && p[8] <= 4 ? kParity[p[8]] : 'N';
    return s;
}

void Open(const std::uint8_t* p, int length, std::uint8_t* reply) {
    int slot = 0;
    while (slot < COMPORT_COUNT && g_ports[slot] >= 0) ++slot;
    // The name starts at byte 10, so 11 bytes are the least that hold one character.
    if (slot == COMPORT_COUNT || length < 11) return;
    // The name may fill the request without a closing zero, so the search for its end is bounded.
    const std::string name(reinterpret_cast<const char*>(p + 10), strnlen(reinterpret_cast<const char*>(p + 10), static_cast<std::size_t>(length - 10)));
    const int fd = LINK_OpenSerialLine(name.c_str());
    if (fd < 0) return;
    int handshake = 0;
    if (p[9] & 1) handshake |= SERIAL_RTS_CTS;
    if (p[9] & 2) handshake |= SERIAL_DTR_DSR;
    if (p[9] & 4) handshake |= SERIAL_XON_XOFF;
    if (LINK_ApplySerialSettings(fd, SettingsOf(p), handshake) != 0) {
        close(fd);
        return;
    }
    // The slot is taken only once the settings are applied; the failure path above has closed the
    // descriptor and left the slot free.
    g_ports[slot] = fd;
    Reply(reply, slot + 1, 2);
}

bool WriteAll(int fd, const std::uint8_t* bytes, int count) {
    // The waiting time is a budget for the whole write, about a second in steps of 10 ms; progress
    // does not refill it.
    int done = 0, waited = 0;
    while (done < count) {
        const ssize_t n = write(fd, bytes + done, static_cast<std::size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (waited >= kWriteLimitMs) return false;
        pollfd w{fd, POLLOUT, 0};
        poll(&w, 1, 10);
        waited += 10;
    }
    return true;
}

void Transfer(const std::uint8_t* p, int length, std::uint8_t* reply) {
    const int index = p[1];
    if (index < 1 || index > COMPORT_COUNT || g_ports[index - 1] < 0 || length < 10) return;
    const int fd = g_ports[index - 1];
    const int toWrite = HOST_GetU16(p + 6);
    int toRead = HOST_GetU16(p + 8);
    // The byte count comes from the request and must fit in it: to write 5 bytes the payload needs
    // at least 15.
    if (10 + toWrite > length) return;
    if (toWrite > 0 && !WriteAll(fd, p + 10, toWrite)) return;
    // The data goes in from byte 6, so the reply buffer must hold 6 bytes more than this limit.
    if (toRead > kReplyRoom) toRead = kReplyRoom;
    int got = 0;
    if (toRead > 0) {
        // Reads take what is there and never wait.
        const ssize_t n = read(fd, reply + 6, static_cast<std::size_t>(toRead));
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return;
        got = n > 0 ? static_cast<int>(n) : 0;
    }
    // The length counts the port, a zero, the two mark bytes and the data: 5 bytes read give 9,
    // and an empty read still succeeds with 4.
    Reply(reply, index, got + 4);
    HOST_PutU16(reply + 4, kTransferMark);
}

}  // namespace

void LINK_ComPortIo(std::uint8_t* request, std::uint8_t* reply) {
    HOST_PutU16(reply, 0);
    // The request's length counts the command byte before the payload, hence the one less.
    const int length = HOST_GetU16(request) - 1;
    const std::uint8_t* p = request + kPayload;
    if (length < 2) return;
    switch (p[0]) {
    case COMPORT_OPEN: Open(p, length, reply); break;
    case COMPORT_TRANSFER: Transfer(p, length, reply); break;
    case COMPORT_CLOSE: {
        const int index = p[1];
        if (index < 1 || index > COMPORT_COUNT) return;
        // Closing a port that is not open succeeds as well.
        if (g_ports[index - 1] >= 0) close(g_ports[index - 1]);
        g_ports[index - 1] = -1;
        Reply(reply, index, 2);
        break;
    }
    default:
        break;
    }
}

void LINK_ResetComPortsForTests() {
    for (int& fd : g_ports) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}
