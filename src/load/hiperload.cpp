// HIPERLOAD: load data goes in packets to a host-side server driver instead of through the
// emulator link: the NETLINK driver, which sends each record as a datagram to a network node whose
// agent writes them into the target and answers each packet with its acknowledgement. A packet is a sequence of records {length, type, 0, sequence number, address,
// data}, big-endian, closed by two zero bytes; the server acknowledges the sequence numbers.
#include <cstdlib>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/error.h"
#include "link/emu_state.h"
#include "load/load_internal.h"

namespace {

constexpr std::uint32_t kRecordData = 1012;
constexpr std::uint32_t kHeader = 12;
enum : std::uint8_t { kProbe = 5, kOpen = 9, kSend = 4 };
constexpr int kProbeOpened = 0, kNameOpened = 6;

struct HiperState {
    int slot = -1;
    std::uint32_t handle = 0;
    std::uint32_t nextSequence = 1;   // kept across commands
    std::uint32_t firstUnacked = 0;
    std::uint32_t lastSent = 0;
    std::uint8_t* packet = nullptr;
    std::uint32_t packetRoom = 0;
    std::uint32_t packetLength = 0;
    int retries = 0;
    bool done = false;
    std::uint32_t blockSize = 4096;
};
HiperState g_h;

void PutBE(std::uint8_t* p, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}
std::uint32_t GetBE(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

int FindServer() {
    for (int i = 4; i < HOST_SLOT_COUNT; ++i)
        if (HOST_Slot(i).entry && HOST_Slot(i).cls == '5') return i;
    return -1;
}

// A request to the server: the payload after {length, slot, code}; the reply's bytes after its
// length word go to `reply` (at most room bytes); returns the reply's length.
std::uint8_t* g_reply = nullptr;
int g_replyRoom = 0, g_replyLength = 0;
int TakeReply(std::uint8_t* reply) {
    g_replyLength = HOST_GetU16(reply);
    int n = g_replyLength < g_replyRoom ? g_replyLength : g_replyRoom;
    if (n > 0) std::memcpy(g_reply, reply + 2, static_cast<std::size_t>(n));
    return g_replyLength;
}
int Request(std::uint8_t code, const std::uint8_t* payload, std::uint32_t length, std::uint8_t* reply, int room) {
    std::uint8_t* buf = HOST_GetRequestBuffer();
    HOST_PutU16(buf, 2 + length);
    buf[2] = static_cast<std::uint8_t>(g_h.slot);
    buf[3] = code;
    if (length) std::memcpy(buf + 4, payload, length);
    g_reply = reply;
    g_replyRoom = room;
    g_replyLength = 0;
    HOST_SendBufferedRequest(TakeReply);
    return g_replyLength;
}

void OnReply(const std::uint8_t* reply, int length) {
    LoadWriterSettings& w = LOAD_Writer();
    if (length >= 4 && reply[2] == 1) {
        bool all = true;
        for (std::uint32_t s = g_h.firstUnacked; s <= g_h.lastSent && all; ++s) {
            bool seen = false;
            for (int at = 4; at + 4 <= length && !seen; at += 4) seen = GetBE(reply + at) == s;
            all = seen;
        }
        if (all) {
            g_h.done = true;
            g_h.firstUnacked = g_h.lastSent + 1;
            return;
        }
    } else if (length >= 4 && reply[2] != 0) {
        w.writeError = 1;
        EMU_SetError(reply[2]);
        EMU_ShowError();
        g_h.done = true;
        return;
    }
    if (g_h.retries <= 0) {
        w.writeError = 1;
        LOAD_Warning("#emu_hiperfail");
        g_h.done = true;
    }
}

// Sends the packet built in the buffer until it is acknowledged or its five sends are used up.
void SendPacket() {
    g_h.retries = 5;
    g_h.done = false;
    static std::uint8_t payload[4 + 70000];
    static std::uint8_t ack[4096];
    while (!g_h.done) {
        --g_h.retries;
        PutBE(payload, g_h.handle, 4);
        std::memcpy(payload + 4, g_h.packet, g_h.packetLength);
        int n = Request(kSend, payload, 4 + g_h.packetLength, ack, sizeof ack);
        OnReply(ack, n > static_cast<int>(sizeof ack) ? static_cast<int>(sizeof ack) : n);
    }
}

}  // namespace

std::uint32_t HIPER_PacketRoom(std::uint32_t blockSize) {
    // Every record of at most 1012 data bytes carries a 12-byte header, and the packet ends with
    // two zero bytes: a fixed allowance runs short for large blocks.
    const std::uint32_t records = (blockSize + kRecordData - 1) / kRecordData;
    return blockSize + records * kHeader + 2 + 256;
}

int HIPER_Active() { return g_h.handle != 0; }
std::uint32_t HIPER_BlockSize() { return g_h.blockSize; }
void HIPER_SetBlockSize(std::uint32_t bytes) { g_h.blockSize = bytes ? bytes : 4096; }

int HIPER_Start() {
    if (g_h.slot < 0 || !HOST_Slot(g_h.slot).entry) CBF_RaiseError("#emu_hiperhost");
    g_h.packetRoom = HIPER_PacketRoom(g_h.blockSize);
    std::free(g_h.packet);
    g_h.packet = static_cast<std::uint8_t*>(std::malloc(g_h.packetRoom));
    if (!g_h.packet) LOAD_ErrOutOfMemory();
    std::uint8_t* r = g_h.packet;
    PutBE(r, 8, 2);
    r[2] = 0x80;
    r[3] = 0;
    PutBE(r + 4, g_h.nextSequence, 4);
    PutBE(r + 8, 0, 4);
    r[12] = r[13] = 0;
    g_h.packetLength = 14;
    g_h.firstUnacked = g_h.lastSent = g_h.nextSequence++;
    SendPacket();
    return LOAD_Writer().writeError ? 0 : 1;
}

int HIPER_SendBlock(std::uint32_t address, std::uint32_t length, const std::uint8_t* data) {
    if (length < 1) return 1;
    for (std::uint32_t done = 0; done < length;) {
        if (LOAD_Writer().writeError) return -1;
        std::uint32_t at = 0;
        std::uint8_t* last = nullptr;
        while (done < length) {
            std::uint32_t n = length - done < kRecordData ? length - done : kRecordData;
            if (at + kHeader + n + 2 > g_h.packetRoom) break;
            std::uint8_t* r = g_h.packet + at;
            PutBE(r, kHeader + n, 2);
            r[2] = 1;
            r[3] = 0;
            PutBE(r + 4, g_h.nextSequence, 4);
            PutBE(r + 8, address + done, 4);
            std::memcpy(r + kHeader, data + done, n);
            if (!last) g_h.firstUnacked = g_h.nextSequence;
            g_h.lastSent = g_h.nextSequence++;
            last = r;
            at += kHeader + n;
            done += n;
        }
        if (last) last[2] |= 0x80;
        g_h.packet[at] = g_h.packet[at + 1] = 0;
        g_h.packetLength = at + 2;
        SendPacket();
    }
    return LOAD_Writer().writeError ? -1 : 1;
}

void HIPER_Finish() {
    std::free(g_h.packet);
    g_h.packet = nullptr;
    g_h.handle = 0;
}

void HIPER_ResetForTests() {
    HIPER_Finish();
    g_h = HiperState{};
}

int LOAD_OptHiperLoad(CommandValue) {
    static const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                               {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    char name[64] = {};
    CBF_ReadWordArg(50, kNamePrompt, name);
    if (!name[0] || !CBF_ExecuteMode()) return 0;
    g_h.slot = FindServer();
    if (g_h.slot < 0) CBF_RaiseError("#emu_hipernotav");
    // The server's status is its reply's length: 0 for a probe that opened it, 6 for the open of a
    // name it knows, whose reply holds the connection handle (the node's network address, as the
    // send requests pass it on) and a 16-bit value.
    std::uint8_t reply[64] = {};
    const std::uint8_t pad[2] = {0, 0};
    if (Request(kProbe, pad, 2, reply, sizeof reply) != kProbeOpened) CBF_RaiseError("#emu_hipernnf");
    const int n = Request(kOpen, reinterpret_cast<const std::uint8_t*>(name),
                          static_cast<std::uint32_t>(std::strlen(name) + 1), reply, sizeof reply);
    if (n != kNameOpened) CBF_RaiseError("#emu_hipernnf");
    g_h.handle = GetBE(reply);
    return 0;
}
