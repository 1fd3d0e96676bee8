// The simulated emulator controller behind the simulated adapter: it answers the boot messages
// (boot memory, control actions, the boot loader and the self test), the second-stage blocks,
// the coredump handshake and the version request as the controller firmware does.
#pragma once
#include <cstdint>
#include <vector>

struct LinkMessage;

void LINK_SimControllerAnswer(LinkMessage* message, std::uint32_t lengths);

struct SimControllerSettings {
    std::uint8_t ident[4] = {0x37, 0x80, 0x01, 0x00};   // the identification word
    int selfTestPolls = 3;        // self-test polls answered "still running"
    std::uint8_t selfTestResult = 0;
    int answers = 1;              // 0: the boot loader and the self test never finish
    int dumpable = 0;             // the firmware agrees to dump itself
    // The identification blocks (256 bytes) that the reads of command 56 answer, one per read;
    // when they are used up a read fails with status 6. None: every read answers the
    // controller's own valid block.
    std::vector<std::vector<std::uint8_t>> identBlocks;
};
SimControllerSettings& LINK_SimController();
// Tests: the byte sum of the boot memory the controller holds in [address, address + length).
std::uint32_t LINK_SimControllerSum(std::uint32_t address, std::uint32_t length);
int LINK_SimControllerBlocks();   // second-stage records accepted
int LINK_SimControllerIdentReads();   // reads of the identification block
void LINK_ResetSimControllerForTests();
