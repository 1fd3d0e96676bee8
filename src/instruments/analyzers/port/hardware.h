// The port analyzer's side of the emulator controller: the configure record with the values the
// controller adjusts, the state commands, the state reply and the block reads of records, two
// requests in flight.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

enum PortMessageCode : std::uint8_t { PORT_MSG_READ = 100, PORT_MSG_COMMAND = 101, PORT_MSG_STATE = 102 };
// Commands of message 101.
enum PortCommand : std::uint8_t {
    PORT_CMD_SLAVE = 0, PORT_CMD_OFF = 1, PORT_CMD_ARM = 2, PORT_CMD_TRIGGER = 3, PORT_CMD_BREAK = 4,
    PORT_CMD_INIT = 5, PORT_CMD_CONFIGURE = 255,
};

inline constexpr int PORT_RECORD_BYTES = 16;
enum PortRecordOffset : int { PREC_LANES = 0, PREC_MUX_LANES = 4, PREC_TIME = 8, PREC_FLAGS = 15 };
inline constexpr int PORT_READ_RECORDS = 128;   // records of one request
inline constexpr int PORT_READ_SPAN = 1024;     // records of one block read
inline constexpr std::uint32_t PORT_DEFAULT_DEPTH = 65536;
inline constexpr int PORT_SLOTS = 32;

// What the configure record carries; the controller's adjusted values come back into it.
struct PortConfig {
    std::uint8_t enable = 0, rateKind = 0, stack = 0, mhz100 = 0, latch = 0;
    std::uint32_t rate = 0, size = 0;
    std::int8_t clockBit = -1;
    std::uint8_t asyncDataMask = 0xFF, asyncData = 0, asyncClockMask = 0xFF, asyncClock = 0;
    std::uint8_t asyncMode = 0, asyncClockPol = 1, asyncDataPol = 0;
    std::uint64_t asyncTime = 0;
    std::uint64_t tsyncDontCare = ~std::uint64_t{0}, tsyncLevel = 0, tsyncEdge = 0;
    std::array<std::uint8_t, 4> tselectBus{};   // BusA-BusD
    std::uint8_t tsyncActive = 0, tselectAsync = 0, tselectTrigger = 0, tselectBreak = 0;
    std::uint8_t preDelayShare = 0;             // a percentage, 0 for DEFAULT or a time
    bool preDelayIsShare = false;
    std::uint64_t delayTime = 0, width = 0;
    std::int32_t delayKind = -1;                // -1 DEFAULT, -2 a time, else the share
    std::uint32_t count = 0;
    std::array<std::uint8_t, 5> tout{};         // BusA-BusD, Trigger
    std::array<std::int16_t, PORT_SLOTS> slots{};   // line - 32, or -1
    std::uint64_t lineMask = ~std::uint64_t{0};
};

struct PortStateReply {
    std::uint32_t count = 0;
    bool wrapped = false;
    std::uint8_t state = 0, activity = 0;
    std::uint32_t levels[2] = {};      // lanes 0-3 and 4-7
    std::uint8_t changes[8] = {};
    std::int32_t progress[2] = {};
    std::uint64_t time = 0;
    std::int32_t triggerIndex = 0;
    std::uint32_t depth = 0;
};

// Message 101 with the configure record: false for a failed status (the record stays as sent).
bool PORT_Configure(PortConfig* config);
// Message 101 with a state command: the status.
int PORT_SendCommand(std::uint8_t command);
// Message 102; false when the controller does not answer.
bool PORT_ReadState(PortStateReply* out);

// The record store, newest first, with a valid map of 128-record blocks.
struct PortStore {
    std::vector<std::uint8_t> records;
    std::vector<std::uint8_t> valid;
    std::uint32_t depth = 0;
};
PortStore& PORT_Store();
void PORT_AllocateStore(std::uint32_t depth);
void PORT_InvalidateStore();
// The record at store index (0 the newest), its block read when needed; null outside the store
// or when a read fails.
const std::uint8_t* PORT_StoreRecord(std::uint32_t index);
