// The simulated VOTH emulator's analyzer: its trace memory records the simulator's bus cycles
// while the target runs as 32-byte records (data lanes, address, cycle bits, time stamp, status,
// strobes) and answers the analyzer messages: the configuration and the depth query (81), the
// record count (82), the upload of 128-record blocks in column code (80) and the status (86): the
// trigger level, the counters and the record count.
#pragma once
#include <cstdint>
#include <vector>

#include "link/analyzer_wire.h"

struct LinkMessage;

struct SimVothTraceSettings {
    std::uint32_t depth = 0x10000;   // records the trace memory holds
    bool refuseCount = false;        // an injected fault: the record count answers an error
    // Its port analyzer records on its own: the records travel without their extra field.
    bool portAlone = false;
    // The trigger unit's level and the trigger program's four counters as its logic leaves them
    // (the model does not run the trigger program; the status reports these).
    std::uint8_t level = 0;
    // A program whose levels follow the code running: while the program counter lies in one of
    // these ranges the unit is at its level, elsewhere at `level`.
    struct LevelRange {
        std::uint32_t start, end;
        std::uint8_t level;
    };
    std::vector<LevelRange> levelRanges;
    bool refuseStatus = false;   // an injected fault: the status request answers an error
    std::uint64_t counters[ANA_STATUS_COUNTERS] = {};
    bool triggered = false;   // the trigger program has triggered
};
SimVothTraceSettings& LINK_SimVothTrace();

// What the tests read of it: the configuration records in the order they came, and the blocks
// uploaded.
struct SimVothTraceLog {
    std::vector<std::vector<std::uint8_t>> configs;
    int uploads = 0;
};
const SimVothTraceLog& LINK_SimVothTraceLog();

// 1 when the message is the analyzer's and was answered.
int LINK_SimVothTraceAnswer(LinkMessage* message);
// The run control tells the trace: a go starts the recording when armed or when AutoArm is set;
// once the target stopped it ends.
void LINK_SimVothTraceGo();
void LINK_SimVothTraceFollow(bool running);
// The analyzer's state the status poll reports: 0 off, 1 armed, 3 triggered, 2 ended (with the
// target, or the Stack memory full).
std::uint8_t LINK_SimVothTraceState();
// The records of the trace memory, oldest first, each followed by its extension (for tests).
const std::vector<std::uint8_t>& LINK_SimVothTraceMemory();
void LINK_ResetSimVothTraceForTests();
