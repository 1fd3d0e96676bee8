// The simulated ring-kind emulator's trace (system kind 0x8000, the controller of type 37): its
// trace memory holds bus cycles as upload records with 64-bit times, fed from the simulator's
// trace ring (or by the tests), and it answers the analyzer's messages: the configuration
// messages 81 (configuration record, with the trigger settings, the configuration read and its
// trigger-PLD number, the PLD download, the hardware code, the head reprogramming and its JTAG
// data), the record counter (82) and the upload of 512-record blocks, coded or raw (80). The CPU's
// register read (30) and write (31) it hands to the simulator.
#pragma once
#include <cstdint>
#include <vector>

#include "link/analyzer_wire.h"
#include "link/ring_code.h"

struct LinkMessage;

inline constexpr std::uint32_t LINK_RING_DEPTH = 0x1000000;

struct SimRingSettings {
    std::uint32_t depth = LINK_RING_DEPTH;   // records the trace memory holds
    std::uint8_t hardwareCode = 0x21;
    std::uint8_t pldWanted = 0;   // the trigger PLD the configuration read asks for
    // Injected faults: the hardware-code request or the upload answers an error; a coded block
    // loses its last byte.
    bool refuseCode = false, refuseUpload = false;
    bool truncateUpload = false;
};
SimRingSettings& LINK_SimRing();

struct SimRingLog {
    struct Config {
        std::uint8_t sub;
        std::vector<std::uint8_t> record;   // from the command byte on
    };
    std::vector<Config> configs;
    std::vector<std::uint8_t> pld;      // the PLD image as the downloads wrote it
    int pldPieces = 0, pldEnds = 0;
    int headStarts = 0;
    std::vector<std::vector<std::uint8_t>> jtag;
    int uploads = 0;
};
const SimRingLog& LINK_SimRingLog();

// 1 when the message is the ring trace's and was answered.
int LINK_SimRingAnswer(LinkMessage* message);
// The trace memory: records appended (the oldest first) as the hardware records them.
void LINK_SimRingFeed(const std::vector<RingRecord>& records);
// Appends the bus cycles of the simulator's trace ring, the oldest first.
void LINK_SimRingTakeSimulatorTrace();
std::uint32_t LINK_SimRingRecords();
void LINK_ResetSimRingForTests();
