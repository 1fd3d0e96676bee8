// The bus integrator's hardware interface: its module-bus address, its messages and their
// statuses, the state reply, the PLD load, the trace-memory self test, the module memory and the
// trace-memory transfer of the bus analyzer.
#pragma once
#include <cstddef>
#include <cstdint>

struct LinkMessage;

// The state a reply reports.
enum : std::int8_t { INTEG_HW_NONE = 0, INTEG_HW_ARMED = 1, INTEG_HW_STOPPED = 2, INTEG_HW_TRIGGERED = 4 };

struct IntegStateReply {
    std::int8_t state = INTEG_HW_NONE;
    std::uint32_t count = 0;        // records written (24 bits)
    bool wrapped = false;
    std::uint8_t activity = 0;
    std::uint64_t startTime = 0;    // in stamp base units
    std::uint32_t triggerCounter = 0;
    std::int32_t preDelayProgress = -1, delayProgress = -1;
    std::uint8_t levels[34] = {};   // the 32 data bytes and the status word
};

std::int32_t& INTEG_Address();      // -1: no integrator
LinkMessage* INTEG_Message(std::uint8_t code, std::uint8_t subcode);
inline constexpr int INTEG_BARE_SENT = 16;   // a message without parameters
// Sends length bytes; the status.
int INTEG_Send(LinkMessage* message, int length);
// The status message of a configuration or state command ("#zmbx_..."); false for a failure.
bool INTEG_CheckStatus(const LinkMessage* message);
// Message 21; false when the integrator does not answer.
bool INTEG_ReadState(IntegStateReply* out);
// The fine stamp base of a reply's start time.
inline constexpr int INTEG_START_TIME_SHIFT = 7;

// A PLD image of a variant in chunks of 16,384 bytes: false (and "!!ULDA PLD load error") when a
// chunk is refused.
bool INTEG_SendPld(const std::uint8_t* image, std::size_t size, std::uint8_t variant);

// Module memory: a failed read fills the buffer with 0xDE.
void INTEG_ReadModuleMemory(std::uint32_t address, std::uint8_t* destination, std::uint32_t length);
void INTEG_WriteModuleMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
