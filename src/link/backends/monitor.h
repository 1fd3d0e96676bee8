// The monitor back end: a small debug monitor on the target, reached over a serial line or UDP,
// takes the LinkMessages it knows as framed requests of its byte protocol. What went wrong in an
// exchange is kept in a log of 2-byte entries that travels back in the message.
#pragma once
#include <cstdint>

struct LinkMessage;

// Log entry codes.
enum : std::uint8_t {
    MONLOG_RESYNC_BYTE = 0, MONLOG_NOT_READY = 1, MONLOG_NOT_ACCEPTED = 2, MONLOG_WRONG_ID = 3,
    MONLOG_EXCEPTION = 4, MONLOG_TOO_LONG = 5, MONLOG_CHECKSUM = 6, MONLOG_TIMEOUT = 8,
    MONLOG_SEND_FAILED = 9, MONLOG_RETRIES_USED = 10,
};
inline constexpr int MONITOR_LOG_LIMIT = 600;     // resynchronisation stops at this many log bytes
inline constexpr int MONITOR_LOG_ROOM = 640;      // the limit and the closing entries
inline constexpr int MONITOR_PIECE = 240;         // bytes of memory per request
inline constexpr int MONITOR_MAX_ACCESS = 4096;
inline constexpr std::uint16_t MONITOR_DEFAULT_PORT = 20000;

struct MonitorLog {
    std::uint8_t bytes[2 + MONITOR_LOG_ROOM] = {};   // the 16-bit count, then the entries
    int count = 0;
    void Add(std::uint8_t code, std::uint8_t value);
    void Close();            // stores the count in front of the entries
};

int LINK_MonitorBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);

// The line. Opening puts an error text into the message data when it fails (result 0).
int LINK_OpenMonitorLine(LinkMessage* message, const char* linkName);
void LINK_CloseMonitorLine();
int LINK_MonitorSend(const std::uint8_t* bytes, int count);
// Waits for count bytes up to the time-out; the bytes received (0 on a time-out), -1 on failure.
int LINK_MonitorReceive(std::uint8_t* buffer, int count, int timeoutMs);
void LINK_MonitorSetTimeout(int ms);
void LINK_MonitorResetPulse(const LinkMessage* message);
int LINK_MonitorBreakPulse(const LinkMessage* message);   // 0 when the line has no break wiring
void LINK_MonitorSetLines(const LinkMessage* message, int resetActive, int breakActive);

// Tests: the line's byte transfer replaced (null: the real line again).
using MonitorSendFn = int (*)(const std::uint8_t* bytes, int count);
using MonitorReceiveFn = int (*)(std::uint8_t* buffer, int count, int timeoutMs);
void LINK_MonitorSetLineForTests(MonitorSendFn send, MonitorReceiveFn receive);

// 0 done (room := the answer length), an exception code, or -1 (the log holds why).
int LINK_MonitorExchange(const std::uint8_t* request, int length, std::uint8_t* answer, int* room,
                         MonitorLog* log);
// 0 still running, the stop code (1 or an exception code), or -1 (the log holds why).
int LINK_MonitorCheckStop(int wait, MonitorLog* log);
// The link status of a monitor exception code (16 a time-out when it answers an access).
int LINK_MonitorStatusOfException(int code);
