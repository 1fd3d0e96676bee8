// LinkMessages: the one shape of every exchange with a target. A message is a 144-byte header
// (a wire format: 32-bit words little-endian) followed by the data area. Senders take a message,
// fill it and transmit it; the installed back end writes the answer into the same message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int LINK_HEADER_SIZE = 144;
inline constexpr int LINK_DATA_SIZE = 16400;
inline constexpr int LINK_SLOT_SIZE = 16568;      // 24-byte prefix + header + data, as the controller counts
inline constexpr int LINK_RING_SLOTS = 6;

// Header offsets.
enum : int {
    LM_FLAGS = 6, LM_PARLEN = 7, LM_COMMAND = 8, LM_SUBCODE = 9, LM_PARAM1 = 10, LM_PARAM2 = 11,
    LM_STATUS = 12, LM_DETAIL = 13, LM_ANSWER = 14, LM_ADDRESS = 16, LM_ACCESS = 20, LM_LENGTH = 24,
    LM_WIDTH = 28, LM_PWORD1 = 32, LM_PWORD2 = 36, LM_PWORD3 = 40, LM_PARAMS = 44, LM_HOST1 = 128,
    LM_USER = 132, LM_COMPLETION = 136, LM_HOST2 = 140, LM_DATA = 144,
};
// State bits of a controller's status answer (data byte 0 of command 2).
enum : std::uint8_t { LINK_STATE_RUNNING = 0x01, LINK_STATE_POWER = 0x02 };
// LinkCommand: the command byte (LM_COMMAND) of a message to the emulator.
enum LinkCommand : std::uint8_t {
    LINK_CMD_SET_MODE = 1,            // system mode; the configuration record (sub-code 255)
    LINK_CMD_STATUS = 2,              // emulator status; a firmware block in the controller's boot stage
    LINK_CMD_CONTROLLER_MEMORY = 3,   // read controller memory; the power probe of the status poll
    LINK_CMD_COUNTER = 4,             // the run-time counter: now and at the last go (u64 each)
    LINK_CMD_START_FIRMWARE = 5,
    LINK_CMD_VERIFY_BLOCK = 6,        // a loaded firmware block against its byte sum
    LINK_CMD_VCO = 7,                 // the emulator clock (u32 frequency in and out)
    LINK_CMD_CONFIG_ALT = 8,          // alternate configuration record, interface clock
    LINK_CMD_EXCEPTION_LINES = 9,     // sub-code 0 the line record; 1 and 2 a single pulse
    LINK_CMD_READ = 10,               // target memory
    LINK_CMD_WRITE = 11,
    LINK_CMD_MODULE_DATA = 12,        // a block of the interface image; an emulator module's state
    LINK_CMD_MODULE_READ = 13,
    LINK_CMD_MODULE_ACCESS = 14,      // module memory read or write
    LINK_CMD_MODULE_WRITE = 15,
    LINK_CMD_LOCK_TRBUS = 17,         // link lock; the trigger-bus configuration bits
    LINK_CMD_TRBUS_STATUS = 18,
    LINK_CMD_CODE19 = 19,             // sent by other parts; the back ends only acknowledge it
    LINK_CMD_PLAN = 21,               // the breakpoint table; mapper requests
    LINK_CMD_COUNTER_SELECT = 22,
    LINK_CMD_VOTH = 23,               // the VOTH command at reset and exit
    LINK_CMD_VERSION = 24,            // the controller's version block, the identification text
    LINK_CMD_MODULE_LIST = 25,        // the emulation-memory banks (16 bytes each)
    LINK_CMD_READ_CPU_STATE = 29,
    LINK_CMD_READ_REGISTERS = 30,
    LINK_CMD_WRITE_REGISTER = 31,
    LINK_CMD_CODE32 = 32,             // sent by other parts; the simulator refuses them
    LINK_CMD_CODE33 = 33,
    LINK_CMD_MONITOR = 34,
    LINK_CMD_OUT_OF_RESET = 39,       // has the target come out of reset
    LINK_CMD_STEP = 41,
    LINK_CMD_GO = 44,
    LINK_CMD_BREAK = 45,
    LINK_CMD_TARGET_COMMAND = 52,
    LINK_CMD_WINDOW_READ = 54,        // through the window of an emulator module
    LINK_CMD_CHANNEL = 55,            // a target communication channel
    LINK_CMD_CONTROLLER_READ = 56,
    LINK_CMD_CONTROLLER_WRITE = 57,
    LINK_CMD_INTERFACE_OPTIONS = 58,
    LINK_CMD_SEQUENCE = 59,           // an access sequence the controller runs itself
    LINK_CMD_SOFT_BREAK = 64,
    LINK_CMD_FLAG_READ = 70,
    LINK_CMD_FLAG_WRITE = 71,         // data: the flag value and mask over the block
    LINK_CMD_ANALYZER = 81,           // sub-code 4: the analyzer head's kind
    LINK_CMD_FDX_SETUP = 93,
    LINK_CMD_BOOT_READ = 210,         // controller memory in the boot space
    LINK_CMD_BOOT_WRITE = 211,
    LINK_CMD_JTAG = 212,              // a JTAG data block to a module
    LINK_CMD_JTAG_ANSWER = 213,       // the same, returning the answer
    LINK_CMD_INTERFACE_BOOT = 214,
    LINK_CMD_COREDUMP_PREPARE = 215,
    LINK_CMD_SELF_TEST_POLL = 216,
    LINK_CMD_RESTART_STEP = 217,
    LINK_CMD_BOOT_START = 218,
    LINK_CMD_INTERFACE_COREDUMP_PREPARE = 219,
};
// The adapter's own messages (to the adapter, not through it).
enum AdapterCommand : std::uint8_t {
    ADAPTER_CMD_CHECK = 0, ADAPTER_CMD_VERSION = 1, ADAPTER_CMD_SELECT = 2, ADAPTER_CMD_IDENTIFY = 3,
    // The adapter's counter: a reading (sub-code 1 only when one is ready), a start (sub-code the
    // mode), the presence check, events running and held, the system-up mark.
    ADAPTER_CMD_COUNTER_READ = 4, ADAPTER_CMD_COUNTER_START = 5, ADAPTER_CMD_COUNTER_CHECK = 6,
    ADAPTER_CMD_COUNTER_RUN = 7, ADAPTER_CMD_COUNTER_HOLD = 8, ADAPTER_CMD_COUNTER_STARTUP = 11,
};
// Fields of the counter messages: the BNC switch of a start, the gate words sent with it, the
// three 16-bit counter words, the status bits and the time stamp of a reading.
enum : int {
    CNTMSG_BNC = LM_PARAM1, CNTMSG_GATE_COUNT = 16, CNTMSG_PRESCALER = 18, CNTMSG_WORDS = 16,
    CNTMSG_STATUS = 22, CNTMSG_STAMP = 24,
};
inline constexpr std::uint8_t CNTMSG_READY = 0x01, CNTMSG_LEVEL = 0x02;
// Flag bits of byte 6.
inline constexpr std::uint8_t LM_FLAG_SLOTMASK = 0x07;
inline constexpr std::uint8_t LM_FLAG_DEBUG = 0x20;
inline constexpr std::uint8_t LM_FLAG_POLL = 0x40;
inline constexpr std::uint8_t LM_FLAG_ASYNC = 0x80;

struct LinkMessage;
using LinkCompletion = void (*)(LinkMessage* message, std::uintptr_t userData);

struct LinkMessage {
    alignas(8) std::uint8_t bytes[LINK_HEADER_SIZE + LINK_DATA_SIZE];
    // The completion and its user data travel in header words 132/136 only as zeros: on a 64-bit
    // host they are kept here, beside the wire bytes.
    LinkCompletion completion;
    std::uintptr_t userData;

    std::uint8_t* data() { return bytes + LM_DATA; }
    const std::uint8_t* data() const { return bytes + LM_DATA; }
    std::uint8_t& operator[](int offset) { return bytes[offset]; }
    std::uint8_t operator[](int offset) const { return bytes[offset]; }
};

// Little-endian header words.
inline std::uint32_t LINK_Get32(const LinkMessage* m, int offset) {
    const std::uint8_t* p = m->bytes + offset;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline void LINK_Put32(LinkMessage* m, int offset, std::uint32_t v) {
    std::uint8_t* p = m->bytes + offset;
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint16_t LINK_Get16(const LinkMessage* m, int offset) {
    return static_cast<std::uint16_t>(m->bytes[offset] | m->bytes[offset + 1] << 8);
}
inline void LINK_Put16(LinkMessage* m, int offset, std::uint16_t v) {
    m->bytes[offset] = static_cast<std::uint8_t>(v);
    m->bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::uint8_t LINK_Status(const LinkMessage* m) { return m->bytes[LM_STATUS]; }
// Big-endian words of the data area (register answers).
inline std::uint32_t LINK_GetBE32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline void LINK_PutBE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Transmit lengths: low 16 bits sent, high 16 bits the largest answer expected.
inline constexpr std::uint32_t LINK_Lengths(std::uint32_t send, std::uint32_t answer) {
    return (answer << 16) | (send & 0xFFFF);
}

// ---- Taking and sending --------------------------------------------------------------------
LinkMessage* LINK_GetMessage();
LinkMessage* LINK_GetModuleMessage();
LinkMessage* LINK_GetStimuliMessage();
LinkMessage* LINK_GetTraceMessage();
LinkMessage* LINK_GetProbeMessage();
LinkMessage* LINK_GetIntegratorMessage();
LinkMessage* LINK_AcquireMessageSlot();
LinkMessage* LINK_GetStaticMessage();
int LINK_IsStaticMessage(const LinkMessage* message);

int LINK_Transmit(LinkMessage* message, std::uint32_t lengths, int parameterLength);
int LINK_TransmitAsync(LinkMessage* message, std::uint32_t lengths, int parameterLength);
int LINK_TransmitDirect(LinkMessage* message, std::uint32_t lengths, int parameterLength);
int LINK_TransmitToEmulatorModule(LinkMessage* message, std::uint32_t lengths);
int LINK_WaitResult(LinkMessage* message);
int LINK_Complete(LinkMessage* message);
void LINK_SetCompletion(LinkMessage* message, LinkCompletion procedure, std::uintptr_t userData);
int LINK_PollPending(LinkMessage* message);
int LINK_IsMessagePending();
int LINK_RunOneCompletion();
void LINK_DrainCompletions();
void LINK_ReportStatus(int status, const LinkMessage* message);
void LINK_PrintLinkLog(const std::uint8_t* entries, int byteCount);
void LINK_IdleHook(int = 0);
void LINK_InitLinkState();
void LINK_AllocMessageSlots();

// ---- Link state ------------------------------------------------------------------------------
int LINK_RingIndex();
void LINK_AdvanceRing();          // the controller back end, after each send
void LINK_ResetRing();            // attach start, after a boot or a coredump
void LINK_SetAsyncMode(int on);
int LINK_AsyncMode();
void LINK_SetDebugMode(int on);   // link option DEB
void LINK_SetInterfaceTransport(int on);
int LINK_InterfaceTransport();
void LINK_SetWatchdog(int on);
int LINK_Watchdog();
void LINK_SetReattach(int on);
int LINK_Reattach();
void LINK_SetLinkLock(int on);
int LINK_LinkLock();
void LINK_SetLinkDiagnostics(int on);
int LINK_LinkUsed();
void LINK_ClearLinkUsed();
void LINK_SetAttached(int on);    // the link is attached (marked by the host attach)
int LINK_Attached();
void LINK_SetLinkUp(int on);      // set at the end of a controller boot, cleared at attach start
int LINK_SlotCount();             // slots in the store: 7 with a controller, 1 without, 0 before
LinkMessage* LINK_SlotMessage(int index);
std::uint32_t LINK_SlotBufferOffset(int index);
std::int32_t LINK_EmulatorModuleAddress();
void LINK_SetEmulatorModuleAddress(std::int32_t address);
// The texts of the remembered error context (address and access words of the failed message).
std::uint32_t LINK_ErrorAddress();
std::uint32_t LINK_ErrorAccess();
std::uint8_t LINK_ErrorDetail();
const char* LINK_ErrorText();     // "!!" text of statuses 120, 149, 153
// The address an error text shows when the failure had no message of its own.
void LINK_SetErrorContext(std::uint32_t address, std::uint32_t access);

// Tests: the whole link state back to its start values and the store freed.
void LINK_ResetForTests();
