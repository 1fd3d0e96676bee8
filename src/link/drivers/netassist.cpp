#include "link/drivers/netassist.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/socket.h>

#include "core/driver.h"
#include "core/timing.h"
#include "link/drivers/assist_peer.h"
#include "link/drivers/assist_trace.h"
#include "link/transport/driver_reply.h"
#include "link/transport/sockets.h"
#include "link/transport/udp.h"

namespace {

constexpr std::uint16_t kDefaultPort = 20000;
constexpr int kMinBuffer = 6000;
constexpr int kHostRoom = 16000;   // the part of the host's reply InterCom events may fill
constexpr int kInterComRoom = 1000;  // an InterCom datagram is read into this much, a longer one cut
const char* const kModeNames[] = {"REMOTE", "ASSIST", "RCL", "IC"};

struct Instance {
    AssistPeer link;                     // the socket, and the peer of the non-InterCom modes
    bool watched = false;                // the front end's wait watches the socket
    std::uint16_t port = kDefaultPort;   // PORT=
    std::uint16_t bound = 0;
    std::string bind = "127.0.0.1";      // BIND=: where peers may reach this instance
    int pending = 0;                     // the host request whose answer the peer owes
};
Instance g_instances[ASSIST_INSTANCES];
bool g_merging = false;                  // several RCL clients: each one's events are marked
// The request being routed is one the Host driver answers with input events: the poll, the
// display list, the waits and the screen request. InterCom events go behind what the reply holds:
// the display list and the waits bring the display's 4 answer bytes themselves, while the poll and
// a GUI display's screen request are events from their start.
bool g_hostEvents = false;
constexpr std::uint8_t kHostSlot = 0, kScreenSlot = 4, kHostPoll = 32, kDisplayList = 33, kRemoteAnswer = 34,
                       kScreenRequest = 35, kNumberedAnswer = 37;
constexpr int kDisplayAnswer = 4;
constexpr int kHeldLimit = 4352, kReplyLimit = 8704;
constexpr std::uint16_t kQueueOverflow = 0x2000, kClientMark = 0x7701;
// Pending kinds besides the request codes: an answer asked for later, to the first client or
// to the numbered one.
constexpr int kAskLater = 0x100, kAskLaterNumbered = 0x101;
bool AnswersWithEvents(std::uint8_t code) { return (code >= kHostPoll && code <= kScreenRequest) || code == kNumberedAnswer; }

int ModeOf(int instance) {
    if (instance == ASSIST_IC) return ASSIST_MODE_IC;
    if (instance == 9) return ASSIST_MODE_ASSIST;
    if (instance == 8) return ASSIST_MODE_REMOTE;
    return ASSIST_MODE_RCL;
}

Instance* Of(std::uint32_t* word) { return *word < ASSIST_INSTANCES ? &g_instances[*word] : nullptr; }

void SetLength(std::uint8_t* reply, int n) { HOST_PutU16(reply, static_cast<std::uint32_t>(n)); }

void Failure(std::uint8_t* reply, Instance& in, int code, std::string text) {
    LINK_AppendSocketError(text);
    LINK_NetCloseSocket(in.link.fd);
    HOST_PutU16(reply + 2, static_cast<std::uint32_t>(code));
    std::snprintf(reinterpret_cast<char*>(reply + 4), 64, "%s", text.c_str());
    SetLength(reply, static_cast<int>(2 + text.size() + 1));
}

void Init(Instance& in, std::uint8_t* reply) {
    if (in.link.fd >= 0) return;
    LINK_AssistTrace("init client %d\n", in.link.instance);
    LinkOpenResult r;
    LINK_NetStartup(&r);
    in.link.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (in.link.fd < 0) return Failure(reply, in, 20, "cannot create read socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(in.port);
    if (inet_pton(AF_INET, in.bind.c_str(), &local.sin_addr) != 1 ||
        bind(in.link.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return Failure(reply, in, 20, "cannot bind read socket");
    socklen_t size = sizeof local;
    if (getsockname(in.link.fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return Failure(reply, in, 20, "cannot identify port");
    in.bound = ntohs(local.sin_port);
    const int receive = LINK_SocketBufferSize(in.link.fd, SO_RCVBUF);
    if (receive > 0 && receive < in.link.packetLength) in.link.packetLength = receive;
    if (!LINK_RaiseSocketBuffer(in.link.fd, SO_RCVBUF, kMinBuffer)) return Failure(reply, in, 20, "cannot allocate buffer for socket");
    LINK_WatchSockets();
}

void Close(Instance& in) {
    if (in.link.fd < 0) return;
    if (in.watched) HOST_UnwatchSocket(in.link.fd);
    in.watched = false;
    LINK_NetCloseSocket(in.link.fd);
    LINK_AssistCloseTrace();
}

bool Config(Instance& in, const std::string& line) {
    auto digits = [](const char* p) { return *p && std::strspn(p, "0123456789") == std::strlen(p); };
    if (line.rfind("PORT=", 0) == 0 && digits(line.c_str() + 5)) in.port = static_cast<std::uint16_t>(std::atoi(line.c_str() + 5));
    else if (line.rfind("PACKLEN=", 0) == 0 && digits(line.c_str() + 8)) in.link.packetLength = std::atoi(line.c_str() + 8);
    else if (line.rfind("BIND=", 0) == 0) in.bind = line.substr(5);
    // The trace of every instance: the file named, or standard output.
    else if (line == "DIAG" || line.rfind("DIAG=", 0) == 0) return LINK_AssistOpenTrace(line.size() > 5 ? line.substr(5) : "");
    else return false;
    return true;
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

void LINK_AssistDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* word) {
    SetLength(reply, 0);
    Instance* in = Of(word);
    if (!in) return;
    const int length = HOST_GetU16(request) - 1;
    const std::uint8_t* payload = request + 3;
    switch (request[2]) {
    case DRV_INIT:
        in->link.instance = static_cast<int>(*word);
        in->link.mode = ModeOf(in->link.instance);
        Init(*in, reply);
        break;
    case DRV_SHUTDOWN: Close(*in); break;
    case DRV_CONFIG:
        if (!Config(*in, HOST_EntryText(request))) LINK_PutSyntaxError(reply);
        break;
    case DRV_QUERY: {
        std::memset(reply + 2, 0, ASSIST_QUERY_SIZE);
        const int mode = ModeOf(static_cast<int>(*word));
        std::snprintf(reinterpret_cast<char*>(reply + 2), 60, "%c$@Sockets-%s", '0' + mode, kModeNames[mode]);
        const std::uint8_t tail[4] = {0x00, 0x11, 0x00, 0x64};
        std::memcpy(reply + 2 + 64, tail, 4);
        SetLength(reply, ASSIST_QUERY_SIZE);
        break;
    }
    case ASSIST_RESOLVE: {
        const std::string name(reinterpret_cast<const char*>(payload), strnlen(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(length > 0 ? length : 0)));
        const std::uint32_t a = LINK_ResolveNodeAddress(name.c_str(), nullptr);
        if (a == 0xFFFFFFFFu) break;
        const std::uint32_t network = htonl(a);
        std::memcpy(reply + 2, &network, 4);
        SetLength(reply, 4);
        break;
    }
    case ASSIST_SEND:
    case ASSIST_SEND_AGAIN:
        if (length > 0 && LINK_AssistSendData(in->link, payload, length)) SetLength(reply, length);
        break;
    case ASSIST_RECEIVE: {
        const std::vector<std::uint8_t> message = LINK_AssistReceiveData(in->link);
        if (!message.empty()) std::memcpy(reply + 2, message.data(), message.size());
        SetLength(reply, static_cast<int>(message.size()));
        break;
    }
    case ASSIST_WAIT_SYNC:
        reply[2] = LINK_AssistWaitSync(in->link) ? 1 : 0;
        SetLength(reply, 1);
        break;
    case ASSIST_INTERCOM:
        // {target (8 bytes), the packet}
        if (length >= 8) LINK_InterComSend(payload + 8, length - 8, payload);
        break;
    default:
        SetLength(reply, 1);
        reply[2] = request[2];
        break;
    }
}

void LINK_AssistSend(int instance, const std::uint8_t* request) {
    if (instance == ASSIST_IC) {
        g_hostEvents = request[2] == kHostSlot && AnswersWithEvents(request[3]);
        return;
    }
    if (instance < 0 || instance >= ASSIST_INSTANCES) return;
    Instance& in = g_instances[instance];
    AssistPeer& p = in.link;
    in.pending = 0;
    if (p.fd < 0) return;
    if (!p.connected) return LINK_AssistPollConnect(p);
    const int length = HOST_GetU16(request) + 2;
    const std::uint8_t slot = request[2], code = request[3];
    if (slot == kHostSlot && (code == kDisplayList || code == kScreenRequest)) {
        if (p.mode == ASSIST_MODE_ASSIST) {
            in.pending = code;
        } else if (length < kHeldLimit && LINK_AssistDataWaiting(p, 0)) {
            // A client's request waits: the display's own reply takes it, nothing goes out.
            in.pending = code;
            return;
        }
    } else if (slot == kHostSlot && code == kRemoteAnswer) {
        in.pending = instance == 0 ? kAskLater : 0;
    } else if (slot == kHostSlot && code == kNumberedAnswer) {
        in.pending = length > 4 && request[4] == instance ? kAskLaterNumbered : 0;
    } else if (slot == kScreenSlot && code > 3 && p.mode == ASSIST_MODE_ASSIST) {
        in.pending = kScreenSlot;
    }
    if (!in.pending) return;
    if (in.pending == kAskLaterNumbered) {
        // The peer takes it as a plain answer: without the client number.
        std::vector<std::uint8_t> plain(request, request + length);
        plain.erase(plain.begin() + 4);
        HOST_PutU16(plain.data(), static_cast<std::uint32_t>(length - 3));
        plain[3] = kRemoteAnswer;
        LINK_AssistTransactSend(p, plain.data(), length - 1);
    } else {
        LINK_AssistTransactSend(p, request, length);
    }
}

namespace {

// A display list's damage: the peer's answer status merged into the display's; false when the
// merge ends the answer.
bool MergeDisplayStatus(std::uint8_t* reply, const std::uint8_t* status) {
    if (status[0] == 0xFF || reply[2] == 1) return true;
    if (status[0] == 1) {
        reply[2] = 2;
        return false;
    }
    if (reply[2] == 0xFF) {
        std::memcpy(reply + 2, status, 4);
        return true;
    }
    reply[2] = std::max(reply[2], status[0]);
    reply[3] = std::max(reply[3], status[1]);
    reply[4] = std::min(reply[4], status[2]);
    reply[5] = std::min(reply[5], status[3]);
    return true;
}

// Puts data behind the reply's own; beyond the reply's room the reply keeps the display's answer
// and the queue-overflow event alone.
void AppendToReply(std::uint8_t* reply, const std::uint8_t* data, int n, int overflowAt) {
    int pos = HOST_GetU16(reply);
    if (pos + n > kReplyLimit) {
        HOST_PutU16(reply + 2 + overflowAt, kQueueOverflow);
        SetLength(reply, overflowAt + 2);
        return;
    }
    std::memcpy(reply + 2 + pos, data, static_cast<std::size_t>(n));
    SetLength(reply, pos + n);
}

void InterComReceive(std::uint8_t* reply, int waitUs);

void PeerReceive(int instance, std::uint8_t* reply, int waitUs) {
    Instance& in = g_instances[instance];
    AssistPeer& p = in.link;
    const int pending = in.pending;
    in.pending = 0;
    if (pending == kAskLater || pending == kAskLaterNumbered) {
        if (!LINK_AssistDataWaiting(p, waitUs > 0 ? (waitUs + 999) / 1000 : 0)) return;
    } else if (pending != kDisplayList && pending != kScreenRequest) {
        return;
    }
    // Only the assisting display was asked for an answer; the others' data were seen waiting.
    const bool asked = p.mode == ASSIST_MODE_ASSIST && (pending == kDisplayList || pending == kScreenRequest);
    const std::vector<std::uint8_t> answer = LINK_AssistReceiveData(p, asked ? UDP_RECEIVE_MS : 0);
    if (answer.size() < ASSIST_ANSWER_DATA_AT) return;
    const int rest = HOST_GetU16(answer.data() + ASSIST_ANSWER_LENGTH_AT);
    // A length past the answer's own bytes is the peer's fault: only what came is read.
    const int room = static_cast<int>(answer.size()) - ASSIST_ANSWER_STATUS_AT;
    const int length = rest < room ? rest : room;
    if (pending == kDisplayList && !MergeDisplayStatus(reply, answer.data() + ASSIST_ANSWER_STATUS_AT)) return;
    if (pending == kScreenRequest && p.mode == ASSIST_MODE_ASSIST) {
        // The assisting display's input, status bytes included, behind the reply's.
        if (length > 0) AppendToReply(reply, answer.data() + ASSIST_ANSWER_STATUS_AT, length, 0);
        return;
    }
    if (length <= 4) return;
    std::vector<std::uint8_t> events;
    if (instance < 8 && g_merging) {
        // The client mark: a one-byte client event naming the instance whose events follow.
        events.resize(4);
        HOST_PutU16(events.data(), kClientMark);
        HOST_PutU16(events.data() + 2, static_cast<std::uint32_t>(instance));
        LINK_AssistTrace("merging client %d, length: %d\n", instance, length - 4);
    }
    events.insert(events.end(), answer.begin() + ASSIST_ANSWER_DATA_AT, answer.begin() + ASSIST_ANSWER_STATUS_AT + length);
    AppendToReply(reply, events.data(), static_cast<int>(events.size()), kDisplayAnswer);
}

}  // namespace

void LINK_AssistReceive(int instance, std::uint8_t* reply, int waitUs) {
    if (instance == ASSIST_IC) return InterComReceive(reply, waitUs);
    if (instance >= 0 && instance < ASSIST_INSTANCES && g_instances[instance].link.fd >= 0) PeerReceive(instance, reply, waitUs);
}

void LINK_AssistSendNotify(int instance) {
    if (instance >= 0 && instance < ASSIST_INSTANCES) LINK_AssistSendNotifyTo(g_instances[instance].link);
}

namespace {
void SetMode(int instance, int mode) {
    if (instance < 0 || instance >= ASSIST_INSTANCES) return;
    AssistPeer& p = g_instances[instance].link;
    p.mode = mode;
    p.tries = ASSIST_TRIES;
    LINK_AssistDropPeer(p);
}
}  // namespace

void LINK_AssistSetModeNotify(int instance) {
    SetMode(instance, ASSIST_MODE_RCL);
    if (instance > 0) g_merging = true;
}
void LINK_AssistSetModeDirect(int instance) { SetMode(instance, ASSIST_MODE_ASSIST); }
void LINK_AssistSetModeMerge(int instance) { SetMode(instance, ASSIST_MODE_IC); }

namespace {

void InterComReceive(std::uint8_t* reply, int waitUs) {
    // Only a reply that is a list of input events takes them: any other keeps its own shape.
    if (g_instances[ASSIST_IC].link.fd < 0 || !g_hostEvents) return;
    Instance& in = g_instances[ASSIST_IC];
    std::uint8_t d[kInterComRoom];
    // A wait for input waits for the first datagram; the rest are taken as they are queued.
    int waitMs = waitUs > 0 ? (waitUs + 999) / 1000 : 0;
    for (;; waitMs = 0) {
        int pos = HOST_GetU16(reply);
        sockaddr_in from{};
        const int n = LINK_ReceiveDatagram(in.link.fd, d, kInterComRoom, waitMs, &from);
        if (n < 0) return;
        LINK_AssistTraceReceived("receive merge", kInterComRoom, from, d, n);
        // Not an InterCom datagram, or one longer than an input event holds: skipped.
        if (n < 4 || d[0] != INTERCOM_DATAGRAM || INTERCOM_EVENT + n > 0x7EFF) continue;
        const int record = (2 + 4 + 2 + 2 + (n - 4) + 1) & ~1;
        if (pos + record > kHostRoom) return;   // the rest waits for the next reply
        std::uint8_t* out = reply + 2 + pos;
        HOST_PutU16(out, static_cast<std::uint32_t>(INTERCOM_EVENT + n));
        std::memcpy(out + 2, &from.sin_addr.s_addr, 4);
        HOST_PutU16(out + 6, static_cast<std::uint32_t>((d[1] >> 4) << 8 | (d[1] & 0x0F)));
        HOST_PutU16(out + 8, Get16(d + 2));
        std::memcpy(out + 10, d + 4, static_cast<std::size_t>(n - 4));
        if ((n - 4) & 1) out[10 + n - 4] = 0;
        SetLength(reply, pos + record);
    }
}

}  // namespace

void LINK_InterComSend(const std::uint8_t* packet, int length, const std::uint8_t* target) {
    Instance& in = g_instances[ASSIST_IC];
    std::uint32_t network;
    std::memcpy(&network, target, 4);
    if (in.link.fd < 0 || network == 0xFFFFFFFFu || length < 0 || length + 4 > UDP_MAX_MESSAGE) return;
    std::uint8_t d[UDP_MAX_MESSAGE];
    const int subport = target[4] & 0x0F;
    const int ownInstance = 0;   // the current module's index: the debugger is instance 0
    d[0] = INTERCOM_DATAGRAM;
    d[1] = static_cast<std::uint8_t>(ownInstance << 4 | subport);
    HOST_PutU16(d + 2, in.port);
    std::memcpy(d + 4, packet, static_cast<std::size_t>(length));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = network;
    to.sin_port = htons(Get16(target + 6));
    const bool ok = sendto(in.link.fd, d, static_cast<std::size_t>(length + 4), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == length + 4;
    LINK_AssistTraceSent("transmit intercom", to, d, length + 4, ok);
}

bool LINK_InterComResolve(const char* text, std::uint8_t* target) {
    std::memset(target, 0xFF, 4);
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    const std::string name(text, static_cast<std::size_t>(colon - text));
    const char* p = colon + 1;
    if (*p < '0' || *p > '9') return false;
    unsigned port = 0, subport = 0;
    while (*p >= '0' && *p <= '9') port = port * 10 + static_cast<unsigned>(*p++ - '0');
    if (*p == '.') {
        ++p;
        while (*p == '0' || *p == '1') subport = subport * 2 + static_cast<unsigned>(*p++ - '0');
    } else {
        subport = 0;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p || port > 0xFFFF) return false;
    const std::uint32_t a = LINK_ResolveNodeAddress(name.c_str(), nullptr);
    if (a == 0xFFFFFFFFu) return false;
    const std::uint32_t network = htonl(a);
    std::memcpy(target, &network, 4);
    HOST_PutU16(target + 4, subport & 0x0F);
    HOST_PutU16(target + 6, port);
    return true;
}

std::uint16_t LINK_AssistPort(int instance) {
    return instance >= 0 && instance < ASSIST_INSTANCES && g_instances[instance].link.fd >= 0 ? g_instances[instance].bound : 0;
}

void LINK_WatchSockets() {
    for (Instance& in : g_instances) {
        if (in.link.fd < 0 || in.watched) continue;
        HOST_WatchSocket(in.link.fd);
        in.watched = true;
    }
}

void LINK_ResetAssistForTests() {
    g_hostEvents = false;
    g_merging = false;
    for (Instance& in : g_instances) {
        Close(in);
        in = Instance{};
    }
}
