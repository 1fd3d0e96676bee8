// The peer side of a NETASSIST instance that is no InterCom endpoint (RCL, REMOTE, ASSIST): a peer
// connects, the sequence numbers are synchronised, and messages go both ways in fragments. Only
// the peer that connected is heard: every other sender's datagrams are dropped, but a connect
// where the instance takes new clients.
#pragma once
#include <cstdint>
#include <netinet/in.h>
#include <vector>

enum : std::uint8_t {
    ASSIST_TO_PEER = 1, ASSIST_FROM_PEER = 0x11, ASSIST_SYNC = 2, ASSIST_SYNC_ANSWER = 0x12,
    ASSIST_SYNC_CONFIRM = 0x22, ASSIST_CONNECT = 3, ASSIST_CONNECT_ANSWER = 0x13, ASSIST_DISCONNECT = 4,
    ASSIST_NOTIFY = 6,
};
enum : int { ASSIST_MODE_REMOTE = 0, ASSIST_MODE_ASSIST = 1, ASSIST_MODE_RCL = 2, ASSIST_MODE_IC = 3 };
// The header of a message to the peer: flags (toggle and repeat bits), the total length, zeros.
inline constexpr int ASSIST_MESSAGE_HEADER = 8;
// A peer's answer: the length of the rest at byte 10 (status and data), the status at 12, the
// data (input events) from 16.
inline constexpr int ASSIST_ANSWER_LENGTH_AT = 10, ASSIST_ANSWER_STATUS_AT = 12, ASSIST_ANSWER_DATA_AT = 16;
inline constexpr int ASSIST_TRIES = 20;

struct AssistPeer {
    int fd = -1;
    int mode = ASSIST_MODE_RCL;
    int instance = 0;
    int packetLength = 1024;
    bool connected = false;
    sockaddr_in peer{};                       // the peer's receive port: where datagrams go
    std::uint16_t transmitPort = 0;           // the port it sends from
    std::uint16_t sendSeq = 1, expectSeq = 0;
    std::uint8_t toggle = 0;
    int tries = ASSIST_TRIES;
    bool syncing = false;                     // no second client is taken while one synchronises
};

// One datagram for the instance within ms: its length, 0 on silence, -1 when it was a connect or
// a disconnect that the instance handled.
int LINK_AssistReceivePacket(AssistPeer& p, std::uint8_t* buffer, int room, int ms, const char* purpose = "receive");
// Takes a connect that is waiting without waiting for one.
void LINK_AssistPollConnect(AssistPeer& p);
bool LINK_AssistWaitSync(AssistPeer& p);
// Synchronises up to 20 times; reports and forgets the peer when none succeeds.
bool LINK_AssistResync(AssistPeer& p);
bool LINK_AssistSendData(AssistPeer& p, const std::uint8_t* data, int length);
// One message of the peer (empty when none came or it was malformed): its first fragment within
// firstMs (0 when the caller saw a datagram waiting, which may be a stranger's), the others
// within the receive time-out.
std::vector<std::uint8_t> LINK_AssistReceiveData(AssistPeer& p, int firstMs = 500);
// Sends the host request as a message, resynchronising and repeating it while tries remain. What
// the peer sends of its own accord is received as one message (LINK_AssistReceiveData): a peer
// whose fragment was lost sends the message again itself.
bool LINK_AssistTransactSend(AssistPeer& p, const std::uint8_t* request, int length);
void LINK_AssistDropPeer(AssistPeer& p);
void LINK_AssistSendNotifyTo(AssistPeer& p);
// True when a datagram waits on the socket within ms.
bool LINK_AssistDataWaiting(const AssistPeer& p, int ms);
