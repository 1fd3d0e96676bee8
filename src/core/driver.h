// The 16-slot driver table, driver requests and replies, the router and the Host driver.
//
// A request as a caller builds it: {u16 length, u8 slot, u8 code, payload}; the length counts the
// bytes behind it. The entry receives it one byte further on as {u16 length - 1, u8 code, payload}.
// A reply is {u16 payload length, payload}; error replies carry {u16 length, u16 status, text}.
// All multi-byte fields are little-endian and go through the helpers below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Thrown by every path that ends the process (GUI_ExitProcess, GUI_Quit); caught only by
// GUI_ProcessStart, which returns the code to main. Deliberately unrelated to CbfUnwind: a recovery
// point must never swallow the end of the program.
struct ProcessExit {
    int code;
};

// Little-endian byte helpers for everything that crosses the driver interface.
inline std::uint16_t HOST_GetU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t HOST_GetU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline void HOST_PutU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void HOST_PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The text at payload offset `offset` of a request in the entry's form or of a reply (the length
// word counts the code byte in a request), up to its zero or the end of the record.
std::string HOST_EntryText(const std::uint8_t* request, int offset = 0);
std::string HOST_ReplyText(const std::uint8_t* reply, int offset = 2);

constexpr int HOST_SLOT_COUNT = 16;
constexpr std::size_t HOST_TRANSFER_SIZE = 16672;   // each of the two transfer buffers
constexpr std::size_t HOST_TRANSFER_HEADER = 10;    // area in front of the request and the reply
constexpr std::size_t HOST_TRANSFER_AREA = HOST_TRANSFER_SIZE - HOST_TRANSFER_HEADER;

// Slots of the default table.
enum : int {
    HOST_SLOT_HOST = 0,
    HOST_SLOT_BOOT = 1,
    HOST_SLOT_LINK = 2,
    HOST_SLOT_FILE = 3,
    HOST_SLOT_SCREEN = 4,
    HOST_SLOT_MOUSE = 5,
    HOST_SLOT_KEY = 6,
    HOST_SLOT_SOUND = 7,
    HOST_SLOT_ADAPTER = 8,
    HOST_SLOT_NETLINK = 9,
};

// Request codes common to all drivers.
enum : std::uint8_t { DRV_INIT = 0, DRV_SHUTDOWN = 1, DRV_CONFIG = 2, DRV_QUERY = 3 };

// Driver entry: request in the entry's form, the reply buffer, the slot word.
using DriverEntry = void (*)(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);

struct DriverSlot {
    DriverEntry entry = nullptr;
    std::uint32_t slotWord = 0;
    std::uint8_t cls = 0xFF;   // class answered to the query, 0xFF without reply
};

// Table maintenance (tests and the configuration reader).
void HOST_ResetDrivers();                       // default table, nothing started, buffers kept
DriverSlot& HOST_Slot(int slot);
void HOST_SetSlot(int slot, DriverEntry entry, std::uint32_t slotWord = 0);
int HOST_StartedCount();
int HOST_CurrentSlot();
void HOST_SetCurrentSlot(int slot);
const char* HOST_ClassString();                 // class bytes of the started slots, zero-terminated
std::uint32_t HOST_RequestCount();
bool HOST_LinkErrorFlag();
void HOST_SetLinkErrorFlag(bool on);
int HOST_PollListCount();
// Link instances the router pumps: remote-control clients 0..count-1, ASSIST (9), InterCom (10).
void HOST_SetLinkInstances(int remoteControlCount, bool assist, bool interCom);
int HOST_RemoteSlot();                          // slot of the REMOTE section, 0 when none
void HOST_SetRemoteSlot(int slot);
// The remote-control client whose requests are being served, as the client-mark event (kind
// 0x77) of merged clients names it; -1 while requests come from one client only. Answers to a
// numbered client carry its number.
int HOST_RemoteClient();
void HOST_SetRemoteClient(int client);

// Transfer buffers.
void HOST_AllocTransferBuffers();
std::uint8_t* HOST_GetRequestBuffer();          // request area (behind the 10-byte header)
std::uint8_t* HOST_GetReplyBuffer();            // reply area

// Sending.
int HOST_SendDriverRequest(const std::uint8_t* request);
int HOST_SendDriverRequestCb(const std::uint8_t* request, int (*callback)(std::uint8_t* reply));
int HOST_SendBufferedRequest(int (*callback)(std::uint8_t* reply));
// buffer's first u16 is its capacity; payload is copied behind it. Returns the length or -1.
int HOST_ReadDriverReply(std::uint8_t* buffer);
void HOST_RouteRequest(std::uint8_t* request, std::uint8_t* reply);
void HOST_CallCurrentDriver(std::uint8_t* request, std::uint8_t* reply);
void HOST_PutGuiEvent(const std::uint16_t* words, int count);

// Sequences.
void HOST_StartDrivers();
void HOST_QueryDrivers();
void HOST_ShutdownDrivers(int exitCode);
void HOST_SelectDriver(const char* name, int slot);
[[noreturn]] void HOST_FatalExit(const char* text);
void HOST_ReportLinkError(const char* text);
void HOST_ShowFatalMessage(const char* text);
int HOST_PollDriverEvents();
void HOST_SetDriverEventPending(bool on);
std::int32_t HOST_ParseConfigNumber(const char* text);
[[noreturn]] void HOST_ExitProgram();

// Drivers of this layer.
void HOST_NullDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void HOST_QueryOnlyDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void HOST_RedirectDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void HOST_HostDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void HOST_ResetHostDriver();                    // tests: forget pipe, shell, flags
