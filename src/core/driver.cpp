// Driver table, router, send operations and the start, query and shut-down sequences.
#include "core/services.h"
#include "core/driver.h"

#include <cstring>

#include "core/driver_names.h"

namespace {

struct DriverState {
    DriverSlot slots[HOST_SLOT_COUNT];
    int started = 0;
    int current = 0;
    char classes[HOST_SLOT_COUNT + 1] = {};
    int pollList[HOST_SLOT_COUNT + 1] = {};
    int pollCount = 0;
    std::uint32_t requests = 0;
    bool linkError = false;
    bool displayInFlight = false;
    bool eventPending = false;
    int remoteControlCount = 0;
    bool assist = false;
    bool interCom = false;
    int remoteSlot = 0;
    int remoteClient = -1;
    // Both transfer buffers live for the whole run: the start sequence sends before the main loop
    // (which "allocates" them) starts.
    std::uint8_t requestBuffer[HOST_TRANSFER_SIZE] = {};
    std::uint8_t replyBuffer[HOST_TRANSFER_SIZE] = {};
};
DriverState g_drv;

void DefaultTable() {
    for (auto& s : g_drv.slots) s = DriverSlot{};
    g_drv.slots[HOST_SLOT_HOST].entry = HOST_HostDriver;
    g_drv.slots[HOST_SLOT_BOOT].entry = HOST_NullDriver;
    g_drv.slots[HOST_SLOT_LINK].entry = HOST_NullDriver;
    g_drv.slots[HOST_SLOT_FILE].entry = HOST_DefaultFileDriver();
    g_drv.slots[HOST_SLOT_SCREEN].entry = [](std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Front().screenDriver(q, r, w); };
    g_drv.slots[HOST_SLOT_MOUSE].entry = [](std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Front().mouseDriver(q, r, w); };
    g_drv.slots[HOST_SLOT_KEY].entry = [](std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Front().keyDriver(q, r, w); };
    g_drv.slots[HOST_SLOT_SOUND].entry = [](std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Front().soundDriver(q, r, w); };
    g_drv.slots[HOST_SLOT_ADAPTER].entry = HOST_AdapterDriver;
    g_drv.slots[HOST_SLOT_NETLINK].entry = HOST_NetLinkDriver;
}

struct TableInit {
    TableInit() { DefaultTable(); }
} g_tableInit;

// Every link instance the router pumps, in its order.
template <class F>
void ForEachLinkInstance(F f) {
    for (int i = 0; i < g_drv.remoteControlCount; ++i) f(i);
    if (g_drv.assist) f(9);
    if (g_drv.interCom) f(10);
}

// Sends a short request {code, optional byte} to a slot through the router.
int SendShort(int slot, std::uint8_t code, int extra = -1) {
    std::uint8_t req[6] = {};
    HOST_PutU16(req, extra >= 0 ? 3 : 2);
    req[2] = static_cast<std::uint8_t>(slot);
    req[3] = code;
    if (extra >= 0) req[4] = static_cast<std::uint8_t>(extra);
    return HOST_SendDriverRequest(req);
}

}  // namespace

namespace {

std::string TextOf(const std::uint8_t* bytes, int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
        char c = static_cast<char>(bytes[i]);
        if (!c) break;
        text += c;
    }
    return text;
}

}  // namespace

std::string HOST_EntryText(const std::uint8_t* request, int offset) {
    return TextOf(request, 3 + offset, 2 + HOST_GetU16(request));
}
std::string HOST_ReplyText(const std::uint8_t* reply, int offset) {
    return TextOf(reply, 2 + offset, 2 + HOST_GetU16(reply));
}

void HOST_ResetDrivers() {
    DefaultTable();
    g_drv.started = 0;
    g_drv.current = 0;
    std::memset(g_drv.classes, 0, sizeof g_drv.classes);
    g_drv.pollCount = 0;
    g_drv.pollList[0] = -1;
    g_drv.requests = 0;
    g_drv.linkError = false;
    g_drv.displayInFlight = false;
    g_drv.eventPending = false;
    g_drv.remoteControlCount = 0;
    g_drv.assist = g_drv.interCom = false;
    g_drv.remoteSlot = 0;
    g_drv.remoteClient = -1;
}

DriverSlot& HOST_Slot(int slot) {
    if (slot >= 0 && slot < HOST_SLOT_COUNT) return g_drv.slots[slot];
    // No such slot: an empty one that nothing routes to, never another slot's record.
    static DriverSlot outside;
    outside = DriverSlot{};
    return outside;
}
void HOST_SetSlot(int slot, DriverEntry entry, std::uint32_t slotWord) {
    DriverSlot& s = HOST_Slot(slot);
    s.entry = entry;
    s.slotWord = slotWord;
}
int HOST_StartedCount() { return g_drv.started; }
int HOST_CurrentSlot() { return g_drv.current; }
void HOST_SetCurrentSlot(int slot) { g_drv.current = slot; }
const char* HOST_ClassString() { return g_drv.classes; }
std::uint32_t HOST_RequestCount() { return g_drv.requests; }
bool HOST_LinkErrorFlag() { return g_drv.linkError; }
void HOST_SetLinkErrorFlag(bool on) { g_drv.linkError = on; }
int HOST_PollListCount() { return g_drv.pollCount; }
int HOST_PollListSlot(int index) {
    return index >= 0 && index < g_drv.pollCount ? g_drv.pollList[index] : -1;
}
void HOST_SetLinkInstances(int remoteControlCount, bool assist, bool interCom) {
    g_drv.remoteControlCount = remoteControlCount;
    g_drv.assist = assist;
    g_drv.interCom = interCom;
}
int HOST_RemoteSlot() { return g_drv.remoteSlot; }
void HOST_SetRemoteSlot(int slot) { g_drv.remoteSlot = slot; }
int HOST_RemoteClient() { return g_drv.remoteClient; }
void HOST_SetRemoteClient(int client) { g_drv.remoteClient = client; }
bool HOST_DisplayInFlight() { return g_drv.displayInFlight; }
void HOST_SetDisplayInFlight(bool on) { g_drv.displayInFlight = on; }

void HOST_LinkReceiveAll(std::uint8_t* reply, int waitMs) {
    ForEachLinkInstance([&](int i) { HOST_Link().assistReceive(i, reply, waitMs); });
}

void HOST_AllocTransferBuffers() {
    std::memset(g_drv.requestBuffer, 0, sizeof g_drv.requestBuffer);
    std::memset(g_drv.replyBuffer, 0, sizeof g_drv.replyBuffer);
}
std::uint8_t* HOST_GetRequestBuffer() { return g_drv.requestBuffer + HOST_TRANSFER_HEADER; }
std::uint8_t* HOST_GetReplyBuffer() { return g_drv.replyBuffer + HOST_TRANSFER_HEADER; }

void HOST_RouteRequest(std::uint8_t* request, std::uint8_t* reply) {
    HOST_Display().sampleStatistics();
    g_drv.displayInFlight = false;
    ForEachLinkInstance([&](int i) { HOST_Link().assistSend(i, request); });
    int slot = request[2];
    HOST_PutU16(reply, 0);
    if (slot < HOST_SLOT_COUNT) {
        g_drv.current = slot;
        if (slot != HOST_SLOT_HOST) HOST_ClearHostDisplayPending();
        int length = HOST_GetU16(request);
        if (length >= 1) {
            HOST_PutU16(request + 1, length - 1);
            DriverSlot& s = g_drv.slots[slot];
            if (s.entry) s.entry(request + 1, reply, &s.slotWord);
        }
    }
    ForEachLinkInstance([&](int i) { HOST_Link().assistReceive(i, reply, 0); });
}

int HOST_SendDriverRequest(const std::uint8_t* request) {
    std::size_t length = HOST_GetU16(request);
    std::uint8_t* buf = HOST_GetRequestBuffer();
    std::uint8_t* reply = HOST_GetReplyBuffer();
    if (length < 2 || length + 2 > HOST_TRANSFER_AREA) {
        // A request that cannot hold a slot and a code, or does not fit the buffer, is not sent.
        HOST_PutU16(reply, 0);
        return 0;
    }
    if (buf != request) std::memmove(buf, request, length + 2);
    ++g_drv.requests;
    g_drv.linkError = false;
    HOST_RouteRequest(buf, reply);
    return HOST_GetU16(reply);
}

int HOST_SendDriverRequestCb(const std::uint8_t* request, int (*callback)(std::uint8_t* reply)) {
    HOST_SendDriverRequest(request);
    return callback(HOST_GetReplyBuffer());
}

int HOST_SendBufferedRequest(int (*callback)(std::uint8_t* reply)) {
    std::uint8_t* buf = HOST_GetRequestBuffer();
    std::size_t length = HOST_GetU16(buf);
    if (length < 2 || length + 2 > HOST_TRANSFER_AREA) {
        HOST_PutU16(HOST_GetReplyBuffer(), 0);
    } else {
        HOST_RouteRequest(buf, HOST_GetReplyBuffer());
    }
    return callback(HOST_GetReplyBuffer());
}

int HOST_ReadDriverReply(std::uint8_t* buffer) {
    const std::uint8_t* reply = HOST_GetReplyBuffer();
    int capacity = HOST_GetU16(buffer);
    int length = HOST_GetU16(reply);
    if (capacity >= length) {
        std::memcpy(buffer + 2, reply + 2, static_cast<std::size_t>(length));
        HOST_PutU16(buffer, static_cast<std::uint32_t>(length));
        return length;
    }
    std::memcpy(buffer + 2, reply + 2, static_cast<std::size_t>(capacity));
    HOST_PutU16(buffer, 0xFFFF);
    return -1;
}

void HOST_CallCurrentDriver(std::uint8_t* request, std::uint8_t* reply) {
    HOST_PutU16(reply, 0);
    int slot = g_drv.remoteSlot;
    if (slot <= 0 || slot >= HOST_SLOT_COUNT) return;
    DriverSlot& s = g_drv.slots[slot];
    if (s.entry && s.entry != HOST_RedirectDriver) s.entry(request, reply, &s.slotWord);
}

void HOST_StartDrivers() {
    for (int slot = 0; slot < HOST_SLOT_COUNT && g_drv.slots[slot].entry; ++slot) {
        g_drv.current = slot;
        if (SendShort(slot, DRV_INIT) != 0) {
            std::string text = "FATAL ERROR from device-driver: " + HOST_ReplyText(HOST_GetReplyBuffer());
            HOST_ShutdownDrivers(2);
            HOST_ShowFatalMessage(text.c_str());
            HOST_FrontExit(2);
        }
        g_drv.started = slot + 1;
    }
    g_drv.classes[g_drv.started] = 0;
    for (int i = 0; i < g_drv.remoteControlCount; ++i) HOST_Link().assistSetModeNotify(i);
    HOST_RemoteStartHook();
    if (g_drv.assist) HOST_Link().assistSetModeDirect(9);
    if (g_drv.interCom) HOST_Link().assistSetModeMerge(10);
    HOST_QueryDrivers();
}

void HOST_QueryDrivers() {
    g_drv.pollCount = 0;
    for (int slot = 0; slot < g_drv.started; ++slot) {
        std::uint8_t cls = 0xFF;
        if (SendShort(slot, DRV_QUERY) > 0) cls = HOST_GetReplyBuffer()[2];
        g_drv.slots[slot].cls = cls;
        g_drv.classes[slot] = static_cast<char>(cls);
        if (cls == '!' || cls == '1') g_drv.pollList[g_drv.pollCount++] = slot;
    }
    g_drv.classes[g_drv.started] = 0;
    g_drv.pollList[g_drv.pollCount] = -1;
}

void HOST_ShutdownDrivers(int exitCode) {
    while (g_drv.started > 0) {
        int slot = --g_drv.started;
        if (g_drv.slots[slot].entry) {
            g_drv.current = slot;
            SendShort(slot, DRV_SHUTDOWN, exitCode & 0xFF);
        }
    }
}

void HOST_SelectDriver(const char* name, int slot) {
    DriverEntry entry = HOST_FindNamedDriver(name, slot < 8 ? slot : 8);
    if (!entry) {
        std::string text = std::string("FATAL ERROR selecting device-driver ") + name;
        HOST_ShutdownDrivers(2);
        HOST_ShowFatalMessage(text.c_str());
        HOST_FrontExit(2);
    }
    HOST_Slot(slot).entry = entry;
}

void HOST_FatalExit(const char* text) {
    HOST_ShutdownDrivers(2);
    HOST_ShowFatalMessage(text);
    HOST_FrontExit(2);
}

void HOST_ShowFatalMessage(const char* text) {
    if (g_drv.started < 5) {
        HOST_Front().warningBox(text);
        return;
    }
    // Straight to the SCREEN slot's entry: the router and the transfer buffers may be in use.
    std::uint8_t req[2 + 100] = {};
    std::uint8_t reply[HOST_TRANSFER_AREA > 512 ? 512 : HOST_TRANSFER_AREA] = {};
    HOST_PutU16(req, 100);
    req[2] = 255;
    std::strncpy(reinterpret_cast<char*>(req + 3), text, 98);
    DriverSlot& s = g_drv.slots[HOST_SLOT_SCREEN];
    if (s.entry) {
        s.entry(req, reply, &s.slotWord);
    } else {
        HOST_Front().warningBox(text);
    }
}

void HOST_ReportLinkError(const char* text) {
    if (!text) {
        HOST_ShowFatalMessage("");
        return;
    }
    g_drv.linkError = true;
    std::string shown = std::string("LINK ERROR: ") + text;
    HOST_ShowFatalMessage(shown.c_str());
    std::uint8_t req[4] = {};
    std::uint8_t reply[512] = {};
    HOST_PutU16(req, 2);
    req[2] = 255;
    DriverSlot& key = g_drv.slots[HOST_SLOT_KEY];
    if (key.entry) key.entry(req, reply, &key.slotWord);
    // No answer at all is taken as go on: nobody asked to stop.
    if (HOST_GetU16(reply) == 0 || reply[2] == 0) return;
    HOST_ShutdownDrivers(1);
    HOST_ShowFatalMessage("terminated by user");
    HOST_FrontExit(1);
}

void HOST_SetDriverEventPending(bool on) { g_drv.eventPending = on; }

int HOST_PollDriverEvents() {
    if (g_drv.eventPending) return 1;
    for (int i = 0; i < g_drv.pollCount; ++i) {
        int slot = g_drv.pollList[i];
        DriverSlot& s = g_drv.slots[slot];
        if (!s.entry) continue;
        std::uint8_t req[3] = {};
        std::uint8_t reply[512] = {};
        HOST_PutU16(req, 1);
        req[2] = 34;
        s.entry(req, reply, &s.slotWord);
        if (HOST_GetU16(reply) != 0) return 1;
    }
    return 0;
}

std::int32_t HOST_ParseConfigNumber(const char* text) {
    std::uint32_t value = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (const char* p = text + 2; *p; ++p) {
            int d;
            if (*p >= '0' && *p <= '9') d = *p - '0';
            else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
            else return 0;
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        return static_cast<std::int32_t>(value);
    }
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<std::uint32_t>(*p - '0');
    return static_cast<std::int32_t>(value);
}

void HOST_ExitProgram() { HOST_FrontQuit(0); }

void HOST_NullDriver(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); }

void HOST_QueryOnlyDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    HOST_PutU16(reply, 0);
    if (request[2] == DRV_QUERY) {
        HOST_PutU16(reply, 1);
        reply[2] = 0xFF;
    }
}

// Requests of a redirected slot go to the remote client, which answers them itself: locally the
// slot produces no reply.
void HOST_RedirectDriver(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); }

void HOST_RemoteStartHook() {}
