// The trigger bus of the host adapter (the TrBus group: arm, mode, connection, which breaks go to
// and come from the bus, a manual trigger, the poll of the line) and the interface option block
// that start, stop and configuration messages carry.
#pragma once
#include <cstdint>
#include <string>

struct LinkMessage;

struct TrBusSettings {
    std::uint8_t arm = 1, mode = 0, connect = 0;
    std::uint8_t setBreak = 0, setABreak = 0, setATrigger = 0;
    std::uint8_t outBreak = 0, outABreak = 0, outATrigger = 0;
    std::int32_t mask = 0;   // 0 until the first TrBus command: nothing is polled before
    std::int32_t seen = -1;
    std::uint8_t level = 0;
    std::int32_t triggerMark = 0;
};
TrBusSettings& EMU_TrBus();

// The configuration byte of the adapter (pulse: the first message of a manual trigger).
std::uint8_t EMU_TrBusConfigByte(int pulse);
void EMU_SendTrBusConfig(int trigger);
void EMU_PollTrBus();
void EMU_TrBusTriggerCheck();
void EMU_TrBusReset();
// Header bytes 28-31; returns the parameter length 40.
int EMU_BuildInterfaceOptions(LinkMessage* message);

int EMU_TrBusGroup(std::intptr_t value);
void EMU_ResetTrBusForTests();
