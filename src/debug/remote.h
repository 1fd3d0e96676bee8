// Remote-control requests: a client's binary requests (registers, memory, breakpoints, run
// control, the state, trace records, the pass-through to the emulator) performed with the
// debugger's own operations, one reply each; stop notifications to the clients that asked.
#pragma once
#include <cstdint>
#include <string>

// Request codes.
enum : std::uint8_t {
    REMOTE_STATE = 0x10, REMOTE_UP = 0x11, REMOTE_EVENTS = 0x12, REMOTE_CPU = 0x13, REMOTE_EVAL = 0x14,
    REMOTE_MESSAGE = 0x15, REMOTE_MAPPED = 0x16,
    REMOTE_READ_REGS = 0x20, REMOTE_WRITE_REGS = 0x21, REMOTE_PC = 0x22,
    REMOTE_READ = 0x30, REMOTE_WRITE = 0x31, REMOTE_WRITE_ASYNC = 0x32,
    REMOTE_BP_TYPES = 0x40, REMOTE_BP_SET = 0x41, REMOTE_BP_DELETE = 0x42,
    REMOTE_STEP = 0x50, REMOTE_GO = 0x51, REMOTE_BREAK = 0x52, REMOTE_MODE = 0x53, REMOTE_MODE_STEP = 0x54,
    REMOTE_LINE_AT = 0x60, REMOTE_LINE_PC = 0x61, REMOTE_SYMBOL = 0x62, REMOTE_CODE63 = 0x63,
    REMOTE_TRACE_STATE = 0x80, REMOTE_TRACE_RECORD = 0x81,
    REMOTE_PASS = 0x90, REMOTE_PASS_BURST = 0x91, REMOTE_PASS_COMPLETE = 0x92, REMOTE_PASS_COMPLETE_BURST = 0x93,
    REMOTE_ADDRESS = 0xA0, REMOTE_CHANNEL_READ = 0xA2, REMOTE_CHANNEL_READ_AT = 0xA3, REMOTE_CHANNEL_PUT = 0xA4,
    REMOTE_CHANNEL_FLUSH = 0xA5,
};
// The most a reply carries: longer reads are refused.
inline constexpr int REMOTE_REPLY_ROOM = 4096;
inline constexpr std::uint8_t REMOTE_REFUSED = 0xFF;

// What the requests need of the layers above the debugger: source lines and symbols, and the
// fast-data-exchange channels (views/register.cpp fills it). Without it no line or symbol is found
// and every channel refuses.
struct EmuRemoteHooks {
    // The source line holding a program address: its line number and file name.
    bool (*lineAt)(std::uint32_t address, std::uint32_t* line, std::string* file) = nullptr;
    // A name's start, size and the symbol's location word; false when it names no address.
    bool (*resolve)(const char* name, std::uint32_t* start, std::uint32_t* size, std::uint32_t* word) = nullptr;
    // A channel's message out (its length) or one into it (the length taken); -1 when refused.
    int (*channelRead)(std::uint32_t channel, std::uint8_t* destination, int maxLength, int noWait) = nullptr;
    int (*channelWrite)(std::uint32_t channel, const std::uint8_t* data, int length, int noWait) = nullptr;
};
EmuRemoteHooks& EMU_RemoteHooks();

// The request as the event server hands it over (code, id, parameters); 1 for the pass-through
// requests, 0 for the others.
int EMU_DispatchRemoteRequest(const std::uint8_t* request, int length);
// A notification to every client whose bit is set (the run poll saw the target stop).
void EMU_SendRemoteEvents();
// Where notifications go (the Host driver's event request; tests watch it).
void EMU_SetRemoteNotifier(void (*notify)(int client));

void EMU_ResetRemoteForTests();
