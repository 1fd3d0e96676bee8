/*
 * Keeps one datagram peer connected, in sequence and supplied with fragmented messages. Receives
 * go through LINK_AssistReceivePacket, which deals with connects and disconnects itself and hands
 * the peer's other datagrams on. Taking a new client runs the synchronisation from inside that
 * receive, so the caller sees -1 only after the handshake has succeeded or the peer was dropped.
 * LINK_AssistTransactSend builds on this: after a failed send it resynchronises and repeats the
 * message. The connection state lives in the caller's AssistPeer.
 */
#include "link/drivers/assist_peer.h"

#include <arpa/inet.h>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "core/driver.h"
#include "core/timing.h"
#include "link/drivers/assist_trace.h"
#include "link/drivers/netassist.h"
#include "link/transport/interface.h"
#include "link/transport/sockets.h"
#include "link/transport/udp.h"

namespace {

constexpr int kControl = 16, kHeader = 4, kReceiveMs = 500, kConfirmReceives = 3;
constexpr int kMoreFlag = 1;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// The length is tested first, so bytes 8 to 15 are compared only when the datagram really filled
// them.
bool HasProduct(const std::uint8_t* d, int n) { return n >= kControl && std::memcmp(d + 8, IF_PRODUCT, 8) == 0; }

bool SendToPeer(const AssistPeer& p, const std::uint8_t* d, int n, const char* purpose) {
    const bool ok = sendto(p.fd, d, static_cast<std::size_t>(n), 0, reinterpret_cast<const sockaddr*>(&p.peer), sizeof p.peer) == n;
    LINK_AssistTraceSent(purpose, p.peer, d, n, ok);
    return ok;
}

// A control datagram is 16 bytes: the type at 0, the number at 2 with its low byte first, the
// product mark at 8, zeros elsewhere.
bool SendControl(const AssistPeer& p, std::uint8_t type, std::uint16_t seq, const char* purpose) {
    std::uint8_t d[kControl] = {type};
    Put16(d + 2, seq);
    std::memcpy(d + 8, IF_PRODUCT, 8);
    return SendToPeer(p, d, kControl, purpose);
}

// The peer sends from its transmit port and receives on its receive port: both are its own.
bool FromPeer(const AssistPeer& p, const sockaddr_in& from) {
    if (!p.connected || from.sin_addr.s_addr != p.peer.sin_addr.s_addr) return false;
    const std::uint16_t port = ntohs(from.sin_port);
    return port == ntohs(p.peer.sin_port) || port == p.transmitPort;
}

// The connect's own answer: the datagram back with type 0x13.
void AnswerConnect(const AssistPeer& p, std::uint8_t* d, int n, const char* purpose) {
    // The type is changed in the receive buffer itself, so the caller's datagram is no longer a
    // connect afterwards.
    d[0] = ASSIST_CONNECT_ANSWER;
    SendToPeer(p, d, n < p.packetLength ? n : p.packetLength, purpose);
}

void AcceptClient(AssistPeer& p, std::uint8_t* d, int n, const sockaddr_in& from) {
    p.transmitPort = Get16(d + 4);
    const std::uint16_t receivePort = Get16(d + 6);
    p.peer = from;
    // A connect that names no receive port is answered where it came from.
    if (receivePort) p.peer.sin_port = htons(receivePort);
    // Without this, a connect that names no transmit port would leave 0 here, and FromPeer would
    // not know the port the peer sends from.
    if (!p.transmitPort) p.transmitPort = ntohs(from.sin_port);
    // Must be set before the resynchronisation, which runs only for a connected peer and whose
    // receives drop datagrams that FromPeer does not accept.
    p.connected = true;
    p.sendSeq = 1;
    p.tries = ASSIST_TRIES;
    LINK_AssistTrace("receive port: %d, transmit port: %d\n", receivePort, p.transmitPort);
    AnswerConnect(p, d, n, "connect response send");
    // The result is not needed: a failure drops the peer, so p.connected tells the outcome.
    LINK_AssistResync(p);
}

// RCL and IC instances let a new client replace the present one; the others take one only while
// they have none. The syncing test also keeps a receive inside the handshake from starting a
// second handshake.
bool TakesNewClients(const AssistPeer& p) {
    return !p.syncing && (p.mode == ASSIST_MODE_RCL || p.mode == ASSIST_MODE_IC || !p.connected);
}

}  // namespace

int LINK_AssistReceivePacket(AssistPeer& p, std::uint8_t* d, int room, int ms, const char* purpose) {
    for (;;) {
        sockaddr_in from{};
        const int n = LINK_ReceiveDatagram(p.fd, d, room, ms, &from);
        LINK_AssistTraceReceived(purpose, room, from, d, n);
        if (n < 0) return 0;
        // The type and the number are read from the first four bytes, so anything shorter is
        // dropped.
        if (n < kHeader) continue;
        if (!FromPeer(p, from)) {
            if (d[0] == ASSIST_CONNECT && HasProduct(d, n) && TakesNewClients(p)) {
                AcceptClient(p, d, n, from);
                return -1;
            }
            continue;   // nobody's we know
        }
        if (d[0] == ASSIST_NOTIFY) continue;
        // A connect or disconnect without the product mark is passed on like data; the callers
        // here then reject it by its type.
        if ((d[0] != ASSIST_CONNECT && d[0] != ASSIST_DISCONNECT) || !HasProduct(d, n)) return n;
        if (d[0] == ASSIST_DISCONNECT) {
            LINK_AssistDropPeer(p);
            return -1;
        }
        // A repeated connect from the present peer restarts the outgoing numbers and is answered,
        // but starts no handshake here.
        p.sendSeq = 1;
        AnswerConnect(p, d, n, "connect2 response send");
        return -1;
    }
}

bool LINK_AssistDataWaiting(const AssistPeer& p, int ms) {
    if (p.fd < 0) return false;
    pollfd f{p.fd, POLLIN, 0};
    return poll(&f, 1, ms) > 0;
}

void LINK_AssistPollConnect(AssistPeer& p) {
    if (p.connected || !LINK_AssistDataWaiting(p, 0)) return;
    std::uint8_t d[UDP_DEFAULT_PACKET];
    LINK_AssistReceivePacket(p, d, sizeof d, 0, "receive poll");
}

namespace {

// The REMOTE instance's peer is the one it exists for: it waits for its connect in the program's
// own wait, which a datagram at the watched socket ends, until the peer connects (and has been
// synchronised with) or the user breaks.
void WaitForConnect(AssistPeer& p) {
    // A peer whose handshake fails has been dropped again by the time the poll returns, so the
    // loop goes on waiting for another connect.
    while (!p.connected) {
        HOST_WaitForMessages(kReceiveMs);
        if (HOST_CheckBreak(0)) return;
        LINK_AssistPollConnect(p);
    }
}

}  // namespace

// The peer opens with its sync, whose number becomes the next one expected: after a sync with 7,
// the first data fragment must carry 7. The answer tells it our next number, and its confirm ends
// the handshake.
bool LINK_AssistWaitSync(AssistPeer& p) {
    if (!p.connected && p.mode == ASSIST_MODE_REMOTE) {
        // Taking the connect synchronises with the peer.
        WaitForConnect(p);
        return p.connected;
    }
    if (!p.connected) return false;
    p.syncing = true;
    std::uint8_t d[UDP_DEFAULT_PACKET];
    bool synchronised = false;
    const int n = LINK_AssistReceivePacket(p, d, sizeof d, kReceiveMs, "receive");
    if (n == kControl && d[0] == ASSIST_SYNC && HasProduct(d, n)) {
        p.expectSeq = Get16(d + 2);
        if (SendControl(p, ASSIST_SYNC_ANSWER, p.sendSeq, "transmit sync")) {
            // A stray datagram or a silent wait uses up one of the three receives without ending
            // the handshake.
            for (int i = 0; i < kConfirmReceives && !synchronised; ++i) {
                const int m = LINK_AssistReceivePacket(p, d, sizeof d, kReceiveMs, "receive");
                synchronised = m == kControl && d[0] == ASSIST_SYNC_CONFIRM && HasProduct(d, m);
            }
        }
    }
    // Reached on success and failure alike; a return before it would shut out new clients for
    // good.
    p.syncing = false;
    return synchronised;
}

bool LINK_AssistResync(AssistPeer& p) {
    // A peer that stays silent costs 20 receives of 500 ms, about ten seconds. A peer that
    // disconnects meanwhile ends the loop at once and is not reported as an error.
    for (int i = 0; i < ASSIST_TRIES && p.connected; ++i)
        if (LINK_AssistWaitSync(p)) return true;
    if (!p.connected) return false;
    HOST_ReportLinkError(p.mode == ASSIST_MODE_REMOTE ? "REMOTE SYNCHRONISATION FAILED" : "ASSIST SYNCHRONISATION FAILED");
    LINK_AssistDropPeer(p);
    return false;
}

bool LINK_AssistSendData(AssistPeer& p, const std::uint8_t* data, int length) {
    if (!p.connected) return false;
    // With a packet length of 1024 a chunk is 1020 bytes, so 2500 bytes go as 1020, 1020 and 460,
    // the first two with the more flag. The packet length must exceed the header, or the loop
    // would not advance.
    const int chunk = p.packetLength - kHeader;
    std::uint8_t d[UDP_MAX_MESSAGE + kHeader];
    int at = 0;
    // The test comes last so that an empty message still goes out, as one bare header.
    do {
        const int n = length - at < chunk ? length - at : chunk;
        d[0] = ASSIST_TO_PEER;
        d[1] = at + n < length ? kMoreFlag : 0;
        Put16(d + 2, p.sendSeq++);
        std::memcpy(d + kHeader, data + at, static_cast<std::size_t>(n));
        if (!SendToPeer(p, d, n + kHeader, "transmit")) return false;
        at += n;
    } while (at < length);
    return true;
}

std::vector<std::uint8_t> LINK_AssistReceiveData(AssistPeer& p, int firstMs) {
    std::vector<std::uint8_t> message;
    std::uint8_t d[UDP_MAX_MESSAGE + kHeader];
    for (;;) {
        const int n = LINK_AssistReceivePacket(p, d, p.packetLength, message.empty() ? firstMs : kReceiveMs, "receive");
        // Silence, a handled connect or disconnect, a bare header or another type gives up the
        // message, with the fragments gathered so far.
        if (n <= kHeader || d[0] != ASSIST_FROM_PEER) return {};
        // Waiting for 8, a repeated 7 is skipped and the message goes on; if 8 itself was lost,
        // the later numbers are skipped too until the wait runs out.
        if (Get16(d + 2) != p.expectSeq) continue;   // an old or a foreign number
        ++p.expectSeq;
        if (message.size() + static_cast<std::size_t>(n - kHeader) > UDP_MAX_MESSAGE) return {};
        message.insert(message.end(), d + kHeader, d + n);
        if (!(d[1] & kMoreFlag)) return message;
    }
}

void LINK_AssistDropPeer(AssistPeer& p) {
    p.connected = false;
    p.peer = sockaddr_in{};
    p.transmitPort = 0;
}

void LINK_AssistSendNotifyTo(AssistPeer& p) {
    if (p.connected && p.mode == ASSIST_MODE_RCL) SendControl(p, ASSIST_NOTIFY, 0, "transmit notify");
}

namespace {

// The REMOTE instance's messages go through the driver of the REMOTE slot, the others' through
// the instance itself.
bool SendMessage(AssistPeer& p, const std::vector<std::uint8_t>& message) {
    if (p.mode != ASSIST_MODE_REMOTE) return LINK_AssistSendData(p, message.data(), static_cast<int>(message.size()));
    std::vector<std::uint8_t> request(3 + message.size()), reply(HOST_TRANSFER_AREA);
    // The length counts the command byte and the message, which starts at byte 3; the driver
    // reports success by returning the message's size as the reply length.
    HOST_PutU16(request.data(), static_cast<std::uint32_t>(message.size() + 1));
    request[2] = ASSIST_SEND;
    std::memcpy(request.data() + 3, message.data(), message.size());
    HOST_CallCurrentDriver(request.data(), reply.data());
    return static_cast<std::size_t>(HOST_GetU16(reply.data())) == message.size();
}

}  // namespace

bool LINK_AssistTransactSend(AssistPeer& p, const std::uint8_t* request, int length) {
    std::vector<std::uint8_t> message(static_cast<std::size_t>(ASSIST_MESSAGE_HEADER + length), 0);
    // The toggle flips once for each request, not for each try: a repeat keeps it and adds the
    // repeat bit, which sets it apart from a new request.
    p.toggle ^= 1;
    // The total includes the header: a request of 10 bytes gives 18.
    Put16(&message[1], static_cast<std::uint32_t>(message.size()));
    std::memcpy(&message[ASSIST_MESSAGE_HEADER], request, static_cast<std::size_t>(length));
    for (bool repeat = false; p.connected; repeat = true) {
        message[0] = static_cast<std::uint8_t>((p.toggle ? IF_TOGGLE : 0) | (repeat ? IF_REPEAT : 0));
        if (SendMessage(p, message)) {
            p.tries = ASSIST_TRIES;
            return true;
        }
        // Tries are spent by failed sends and refilled by a success, a new client or the fatal
        // report.
        if (--p.tries <= 0) {
            HOST_ReportLinkError("FATAL ASSIST TRANSPORT ERROR");
            p.tries = ASSIST_TRIES;
            return false;
        }
        if (!LINK_AssistResync(p)) return false;
    }
    return false;
}
