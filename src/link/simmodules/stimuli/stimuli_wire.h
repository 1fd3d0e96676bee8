// The stimuli generator's messages on the module bus: the wire format that the "STG::" device
// sends and the generator model answers. Offsets are from the start of the message.
#pragma once
#include <cstdint>

inline constexpr int STIM_TYPE_16 = 16, STIM_TYPE_17 = 17, STIM_TYPE_28 = 28;

enum StimMessageCode : std::uint8_t {
    STIM_MSG_START = 1,
    STIM_MSG_LEDS = 3,
    STIM_MSG_CONFIG = 4,
    STIM_MSG_POLL = 5,
    STIM_MSG_ANALOG_OUT = 6,
    STIM_MSG_ANALOG_IN = 7,
    STIM_MSG_PULSE = 8,
    STIM_MSG_SINGLE_PULSE = 9,
    STIM_MSG_PLD = 12,
};
// The sub-code of every message but the PLD data: the module's kind.
inline constexpr std::uint8_t STIM_SUB_KIND16 = 0x01, STIM_SUB_KIND28 = 0x02;
// The PLD chunk's position in the sub-code; offset and length in the address and length words.
enum : std::uint8_t { STIM_PLD_FIRST = 1, STIM_PLD_MIDDLE = 2, STIM_PLD_LAST = 4 };
inline constexpr int STIM_PLD_CHUNK = 4096;
inline constexpr std::uint8_t STIM_STATUS_OK = 1;

// Messages 3, 4 and 5 (the poll sends the masks and the last input data the same way).
enum StimConfigOffset : int {
    SCFG_LINE_SELECT = 16, SCFG_PORT_SELECT = 17, SCFG_IN = 18, SCFG_OUT_ENABLE = 19, SCFG_COUNTER = 20,
    SCFG_EDGE = 21, SCFG_WAIT = 22, SCFG_COUNTER_AGAIN = 23, SCFG_DATA = 24, SCFG_FALL = 32, SCFG_COUNTED = 33,
};
inline constexpr int STIM_LEDS_LENGTH = 24, STIM_CONFIG_LENGTH = 34, STIM_START_LENGTH = 32;
// The poll's reply.
enum StimPollOffset : int { SPOLL_STATUS = 16, SPOLL_LEVEL = 17, SPOLL_CONFLICT = 18, SPOLL_WAIT = 22, SPOLL_DATA = 24 };
// Messages 6 and 7: the channel, then the value (6) or the input mode (7); the reply of 7 the value.
enum : int { SANALOG_CHANNEL = 16, SANALOG_VALUE = 17, SANALOG_MODE = 17, SANALOG_READING = 16 };
inline constexpr int STIM_ANALOG_LENGTH = 20;
inline constexpr int STIM_PORTS = 8, STIM_ANALOG_INPUTS = 8, STIM_ANALOG_OUTPUTS = 4;
// Message 8: the pulse settings (bytes 16-31); message 9 carries nothing.
inline constexpr int STIM_PULSE_LENGTH = 32, STIM_SINGLE_PULSE_LENGTH = 16;
