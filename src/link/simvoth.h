// The simulated VOTH emulator controller: once its firmware runs, the memory, register and run
// messages go to the built-in simulator, and the controller answers the VOTH messages itself:
// the mode and its configuration record, the run-time counter (advancing with the instructions
// run at its clock), the clock, the exception lines and pulses, the mapper requests, the counter
// select (which routes the clock to the adapter's counter), the module list and the flag memory, whose read and write flags the simulator's
// accesses record per byte in the regions the mapper marked, and the break memory, whose flag
// codes drive the trigger logic's break lines: a data access stops the run where the trigger
// RAM's word for it breaks the program; and the DORORur's sampler (simsnoop.h).
#pragma once
#include <cstdint>
#include <vector>

struct LinkMessage;

// The information banks the simulated controller holds from the start: revisions, serial numbers
// and the sizes and speeds of its modules.
std::vector<std::vector<std::uint8_t>> LINK_SimVothInfoBanks();

struct SimVothSettings {
    std::uint8_t cpuType = 0xFA;   // the pod's CPU type byte, reported with the version
    // The version byte of the identification, which also tells the analyzer's generation.
    std::uint8_t version = 5;
    // The banks of emulation memory the module list reports (RAM size in bytes each).
    std::vector<std::uint32_t> banks = {0x100000, 0x100000};
    // The modules it reports with its version (LINK_ControllerModuleList's layout): the
    // controller, its trace and the H8S pod with its adapter's sub-type.
    std::vector<std::uint8_t> modules = {1, 2, 19, 1};
    // The information memory: 256 bytes per bank, bank n at n * 65,536; bank 1 the controller's,
    // then one per module in list order (the pod's adapter after the pod).
    std::vector<std::vector<std::uint8_t>> infoBanks = LINK_SimVothInfoBanks();
};
SimVothSettings& LINK_SimVoth();

// 1 when the message is one the VOTH controller answers (the firmware then runs); 0 leaves it
// to the boot stage's answers.
int LINK_SimVothAnswer(LinkMessage* message);

// What the tests read of the controller.
struct SimVothLog {
    std::vector<std::uint8_t> config;   // the last configuration record (59 bytes)
    int mode = 0;                       // the last system mode
    std::vector<std::uint8_t> lines;    // the last exception-line message's bytes 144-171
    std::vector<std::uint32_t> pulses;  // per single pulse: the line pulsed
    std::vector<std::uint32_t> pulseTimes;   // and the host milliseconds when it came
    std::vector<std::int64_t> pulseWidths;   // and the width it carried in microseconds (-1 none)
    int busTriggers = 0;                     // the triggers the controller put on the trigger bus
    struct FlagWrite {
        std::uint32_t address, length;
        std::uint8_t value, mask;
    };
    std::vector<FlagWrite> flagWrites;
    std::vector<std::uint32_t> counterSelects;   // index << 8 | value
    // Per break-memory table entry: its memory kind, range and flag bytes.
    struct BreakEntry {
        std::uint32_t kind, first, last, holderStart, holderEnd;
        std::uint8_t newFlag, oldFlag;
        std::uint16_t dataId;
    };
    std::vector<BreakEntry> breakEntries;
    std::uint32_t frequency = 0;
    // The analyzer's trigger RAM as messages 83 wrote it (chunks at their offsets) and the last
    // control block of message 84.
    std::vector<std::uint32_t> triggerRam;
    int triggerChunks = 0;
    std::vector<std::uint8_t> controlBlock;
};
const SimVothLog& LINK_SimVothLog();
// The controller's own triggers (the DORORur's TOut): a single pulse of its pulse generator (the
// width in microseconds, -1 the generator's own), and a trigger on the trigger bus.
void LINK_SimVothSinglePulse(std::int64_t width);
void LINK_SimVothDriveTriggerBus();
// Message 85: the program-counter hit counters per downloaded range.
void LINK_SimVothPcSnoop(LinkMessage* message);
void LINK_ResetSimVothPcSnoop();
// The controller counts the executed instructions (between a download's start and the switch off).
bool LINK_SimVothPcSnoopCounting();
// The flag byte of an address (bit 0 read, bit 1 written; 0xFF outside flag memory).
std::uint8_t LINK_SimVothFlag(std::uint32_t address);
void LINK_ResetSimVothForTests();
