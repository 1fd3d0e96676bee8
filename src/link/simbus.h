// The simulated controller's internal buses, as the diagnostic bus commands and the JTAG loaders
// reach them: flat memories for the boot spaces 1 and 2 (messages 210/211; space 3 is the
// controller's own boot memory), the controller spaces 0-3
// (14/15) and the controller memory (57), a module without a model of its own answering 13/14 by
// sub-code, and a JTAG chain behind the controller's port (212/213). A stuck byte can be set to
// fail on, and every access is recorded.
#pragma once
#include <cstdint>
#include <vector>

#include "core/jtag_tap.h"

struct LinkMessage;

struct SimBusAccess {
    std::uint8_t command;
    std::uint32_t access, address, length, width;
    bool operator==(const SimBusAccess&) const = default;
};

struct SimBusFault {
    bool set = false;
    std::uint8_t command = 0;        // the read message it shows in
    std::uint32_t access = 0, address = 0;
    std::uint8_t value = 0;
};

// The chain: one device with a 4-bit instruction register, BYPASS, IDCODE and a 32-bit data word
// that PROGRAM writes and VERIFY reads.
struct SimJtagChain {
    std::uint32_t idcode = 0x1234A0DD;
    std::uint32_t flash = 0;
    std::uint32_t port = 0;          // the port address of the last sequence
    int portAccesses = 0;            // port access begin minus end
    int sequences = 0;
    std::vector<JtagTap> tapLog;     // each state the TAP entered, in order
};

// The controller's message, answered when it is one of the buses'; false otherwise.
bool LINK_SimBusAnswer(LinkMessage* message);
// A module message (13 read, 14 write) to a module without a model of its own.
void LINK_SimBusModuleAnswer(LinkMessage* message);
// "SIMSTUCK=FD:1005 FF": a byte that reads as the value whatever was written; "SIMTAPLOG=file":
// the name of each state the chain's TAP enters, a line each, into the file; 0 for another line
// (or a log file that cannot be written).
int LINK_SimBusConfigLine(const char* line);

SimBusFault& LINK_SimBusFault();
SimJtagChain& LINK_SimJtag();
const std::vector<SimBusAccess>& LINK_SimBusAccesses();
// The byte of a bus memory, by its read message and sub-code (tests).
std::uint8_t& LINK_SimBusByte(std::uint8_t readCommand, std::uint32_t subCode, std::uint32_t address);
void LINK_ResetSimBusForTests();
