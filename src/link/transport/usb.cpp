#include "link/transport/usb.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "core/services.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/interface.h"
#include "link/transport/named_lock.h"
#include "link/transport/usb_pipes.h"

namespace {

constexpr int kStatusWaitMs = 5000, kControlWaitMs = 1000, kWriteWaitMs = 10000, kReadWaitMs = 10000;
constexpr int kReads = 1000, kQuietReads = 2;
constexpr std::uint8_t kQuietCodes[] = {12, 1};

struct UsbState {
    UsbPipes* pipes = nullptr;   // null: the system's
    int (*ask)(const char*) = nullptr;
    bool open = false;
    int instance = 0;
    std::int32_t mask = -1;
    int largestPacket = USB_SMALL_PACKET;
    std::uint8_t flags = 0;
    std::uint8_t toggle = 0;
    bool waitForWrite = false;
    int resyncs = 0;
    int lock = -1;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(USB_HEADER + 16544 + 1);
    std::vector<std::uint8_t> in = std::vector<std::uint8_t>(USB_DEFAULT_ANSWER + 64);
};
UsbState g_usb;

UsbPipes* Pipes() { return g_usb.pipes ? g_usb.pipes : LINK_SystemUsbPipes(); }

bool WriteBytes(std::initializer_list<std::uint8_t> bytes, int* written = nullptr) {
    const std::vector<std::uint8_t> b(bytes);
    const int n = Pipes()->Write(b.data(), static_cast<int>(b.size()), kControlWaitMs);
    if (written) *written = n;
    return n == static_cast<int>(b.size());
}

void Release() {
    if (g_usb.open) Pipes()->Close();
    g_usb.open = false;
    LINK_ReleaseNamedLock(g_usb.lock);
}

LinkOpenResult Failure(int result, const std::string& text) {
    Release();
    return {result, text};
}

std::string Numbered(const char* form, int a, int b) {
    char text[96];
    std::snprintf(text, sizeof text, form, a, b);
    return text;
}

int Exchange(int kind, std::uint16_t address, std::uint8_t code, std::uint8_t* buffer, int length) {
    return LINK_UsbExchange(kind, address, code, buffer, length, 0);
}

// The interface's status after it was opened: true when it is ready for the connect.
bool StatusHandshake(LinkOpenResult* r) {
    std::uint8_t* in = g_usb.in.data();
    bool resetSent = false;
    int n;
    for (;;) {
        n = Pipes()->Read(in, USB_DEFAULT_ANSWER, kStatusWaitMs);
        if (n > 0) break;
        if (resetSent) return *r = Failure(40, "QUARNEX communication error (not responding after reset)"), false;
        if (!WriteBytes({USB_RESET, USB_RESET})) return *r = Failure(40, "QUARNEX communication error (not responding)"), false;
        resetSent = true;
    }
    if (n != 4 && n != 8) {
        n = Pipes()->Read(in, USB_DEFAULT_ANSWER, kControlWaitMs);
        if (n != 3 && n != 4 && n != 7 && n != 8) return *r = Failure(40, "QUARNEX communication error (receiving garbage)"), false;
    }
    int written = 0;
    switch (in[0]) {
    case 8: case 7:
        if (in[3] != 0) return *r = Failure(40, "this QUARNEX unit cannot work with host resident software"), false;
        if (in[0] == 8 && !WriteBytes({USB_ACK}, &written))
            return *r = Failure(40, Numbered("QUARNEX communication error (1,%d,%d)", written >= 0, written)), false;
        if (in[0] == 7 && !WriteBytes({USB_ACK7}, &written))
            return *r = Failure(40, Numbered("QUARNEX communication error (2,%d,%d)", written >= 0, written)), false;
        break;
    case 1:
        break;
    case 12: case 13:
        LINK_UsbCancelRetry(1);
        break;
    default:
        return *r = Failure(40, "QUARNEX connection error"), false;
    }
    return true;
}

int ConnectCommand(const std::string* path, int* state) {
    return LINK_InterfaceConnectCommand(Exchange, g_usb.mask, path, state);
}

}  // namespace

LinkOpenResult LINK_UsbConnect(int instance, std::int32_t mask) {
    const AdapterConfig& c = LINK_AdapterConfiguration();
    if (!Pipes()) return {50, "QUARNEX not connected"};
    if (mask == -1) {
        char name[64];
        std::snprintf(name, sizeof name, "quarnex-icd-rxn-usb-%d-mutex", c.deviceNumber);
        const int lock = LINK_TakeNamedLock(name, 0);
        if (lock == NAMED_LOCK_ERROR) return {40, "CANNOT ACCESS MUTEX"};
        if (lock == NAMED_LOCK_BUSY) return {50, "QUARNEX already in use by USB"};
        g_usb.lock = lock;
    }
    g_usb.instance = instance;
    g_usb.mask = mask;
    g_usb.largestPacket = USB_SMALL_PACKET;
    g_usb.waitForWrite = c.noPipe;
    if (!Pipes()->Open(c.deviceNumber, mask != -1)) return Failure(50, "QUARNEX not connected");
    g_usb.open = true;
    int state = 0;
    for (;;) {
        LinkOpenResult r;
        if (instance == 0 && !StatusHandshake(&r)) return r;
        int written = 0;
        if (!WriteBytes({USB_ACK}, &written))
            return Failure(40, Numbered("QUARNEX communication error (4,%d,%d)", written >= 0, written));
        const int n = ConnectCommand(nullptr, &state);
        if (n != 1) return Failure(40, Numbered("QUARNEX communication error (5,%d,%d)", state, n));
        if ((state & 0x0F) != 2) break;
        if (!(g_usb.ask && g_usb.ask("QUARNEX device already in use.\n\nReset device and connect ? "))) {
            Release();
            HOST_FrontExit(2);
        }
        if (!WriteBytes({USB_RESET, USB_RESET})) return Failure(40, "QUARNEX communication error (not responding)");
    }
    std::string path, recorded;
    if ((state & 0x0F) != 1) path = LINK_BootInterfaceFirmware(Exchange, 1, &recorded);
    if (ConnectCommand(&path, &state) != 1) return Failure(40, "synchronization problem 07a");
    if ((state & 0x0F) != 1 && (state & 0x0F) != 2) return Failure(40, "synchronization problem 07b");
    g_usb.flags = state & 0xF0;
    if (g_usb.flags & USB_HIGH_SPEED) {
        g_usb.largestPacket = USB_HIGH_SPEED_PACKET;
        LINK_AdapterSetCompression(0);
        g_usb.waitForWrite = true;
    }
    std::string file, version;
    if (Pipes()->Version(&file, &version)) LINK_AddDriverVersion(file, version);
    else LINK_AddDriverVersion("zq7usb.sys", "USB");
    LINK_QueryInterfaceVersions(Exchange);
    if (const char* text = LINK_InterfaceLoopbackTest(Exchange)) return Failure(40, text);
    if (!recorded.empty()) return {40, recorded};
    return {};
}

int LINK_UsbExchange(int kind, std::uint16_t address, std::uint8_t code, std::uint8_t* buffer, int length,
                     int largestAnswer) {
    if (largestAnswer == 0) largestAnswer = USB_DEFAULT_ANSWER;
    std::uint8_t* out = g_usb.out.data();
    int total = length + USB_HEADER;
    // A packet of a whole number of 64-byte pieces gets a pad byte: the device would wait for
    // a short piece to end it.
    const bool pad = total % USB_SMALL_PACKET == 0;
    if (pad) ++total;
    out[0] = pad ? USB_PACKET_PADDED : USB_PACKET;
    HOST_PutU16(out + 1, static_cast<std::uint32_t>(total));
    out[3] = static_cast<std::uint8_t>(kind);
    HOST_PutU16(out + 4, address);
    out[6] = code;
    out[7] = static_cast<std::uint8_t>((g_usb.instance + 1) | g_usb.toggle << 4);
    std::memcpy(out + USB_HEADER, buffer, static_cast<std::size_t>(length));
    if (pad) out[total - 1] = 0;
    const int room = largestAnswer + 15 < static_cast<int>(g_usb.in.size()) ? largestAnswer + 15 : static_cast<int>(g_usb.in.size());
    for (;;) {
        int written = Pipes()->Write(out, total, kWriteWaitMs);
        while (g_usb.waitForWrite && written != total) {
            LINK_UsbCancelRetry(0);
            written = Pipes()->Write(out, total, kWriteWaitMs);
        }
        std::uint8_t* in = g_usb.in.data();
        bool resend = false;
        for (int i = 0; i < kReads; ++i) {
            const int n = Pipes()->Read(in, room, kReadWaitMs);
            if (n < 0) break;
            if (n == 0) continue;
            const int field = n >= 3 ? HOST_GetU16(in + 1) : -1;
            if (field != n) {
                if ((out[7] & USB_REPEAT) && n == 3 && in[0] == USB_ANSWER && field == 0) {
                    out[7] &= static_cast<std::uint8_t>(~USB_REPEAT);
                    resend = true;
                }
                break;
            }
            if (in[0] == USB_BUSY) continue;
            if (in[0] == USB_ANSWER && n >= USB_HEADER) {
                g_usb.toggle ^= 1;
                std::memcpy(buffer, in + USB_HEADER, static_cast<std::size_t>(n - USB_HEADER));
                return n - USB_HEADER;
            }
            break;
        }
        if (!resend) out[7] |= USB_REPEAT;
        LINK_UsbCancelRetry(0);
    }
}

void LINK_UsbCancelRetry(int) {
    // The pipes' transfers are synchronous: no write stays pending, so whether to wait for one
    // changes nothing here.
    for (;;) {
        ++g_usb.resyncs;
        Pipes()->Cancel();
        int quiet = 0;
        while (quiet < kQuietReads) {
            const int n = Pipes()->Read(g_usb.in.data(), USB_DEFAULT_ANSWER, kControlWaitMs);
            if (n < 0) {
                // The pipe is broken: opened again, the user being asked whether to go on.
                Pipes()->Close();
                do HOST_ReportLinkError("Communication with QUARNEX failed, retrying...");
                while (!Pipes()->Open(LINK_AdapterConfiguration().deviceNumber, g_usb.mask != -1));
                quiet = 0;
                continue;
            }
            const bool isQuiet = n == 0 || g_usb.in[0] == kQuietCodes[0] || g_usb.in[0] == kQuietCodes[1];
            quiet = isQuiet ? quiet + 1 : 0;
        }
        if (WriteBytes({USB_RESYNC_END})) return;
    }
}

void LINK_UsbDisconnect(int instance) {
    if (!g_usb.open) return;
    WriteBytes({USB_DISCONNECT, static_cast<std::uint8_t>(instance + 1)});
    Release();
}

int LINK_UsbAdapterRequest(int kind, int code, std::uint8_t* payload, int length, int largestAnswer, std::int32_t address) {
    return LINK_UsbExchange(kind, static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(code), payload, length,
                            largestAnswer);
}

int LINK_UsbSendFirmware(const std::uint8_t* data, int length) { return LINK_SendInterfaceFlash(Exchange, data, length); }

int LINK_UsbReadVersionText(std::uint8_t* buffer) {
    buffer[0] = 0;
    return Exchange(IF_KIND_COMMAND, IF_NO_ADDRESS, IF_CMD_VERSION, buffer, 1);
}

int LINK_UsbResyncCount() { return g_usb.resyncs; }
int LINK_UsbConnected() { return g_usb.open ? 1 : 0; }
int LINK_UsbHighSpeed() { return (g_usb.flags & USB_HIGH_SPEED) ? 1 : 0; }
void LINK_UsbSetPipes(UsbPipes* pipes) { g_usb.pipes = pipes; }
void LINK_UsbSetAsker(int (*ask)(const char*)) { g_usb.ask = ask; }

void LINK_ResetUsbForTests() {
    Release();
    UsbPipes* pipes = g_usb.pipes;
    g_usb = UsbState{};
    g_usb.pipes = pipes;
}
