// The DORORur's hardware sampling on the wire: the messages that configure the controller's
// sampler, read its status and upload its samples, the 16-byte sample record, and the run-length
// code of an upload (each of the 16 byte positions of a block of records one stream after the
// other).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint8_t LINK_CMD_SNOOP_UPLOAD = 90, LINK_CMD_SNOOP_PROGRAM = 91, LINK_CMD_SNOOP_STATUS = 92;
// Requests of the program message (its sub-code).
inline constexpr std::uint8_t LINK_SNOOP_CONFIGURE = 0xFF, LINK_SNOOP_OFF = 0, LINK_SNOOP_ARM = 1, LINK_SNOOP_DISABLE = 4,
                              LINK_SNOOP_INIT = 5;
// The configuration: a header of 16 bytes, then one 40-byte entry per object.
inline constexpr int LINK_SNOOP_HEADER = 16, LINK_SNOOP_ENTRY = 40, LINK_SNOOP_OBJECTS = 16;
inline constexpr std::uint8_t LINK_SNOOP_STACK = 1, LINK_SNOOP_CHANGES = 2, LINK_SNOOP_SLAVE = 4, LINK_SNOOP_DCC = 8;
// The status answer's offsets.
inline constexpr int LINK_SNOOP_COUNT = 0, LINK_SNOOP_STATE = 5, LINK_SNOOP_TRIGGER = 8, LINK_SNOOP_MAXGAP = 16,
                     LINK_SNOOP_STATUS_SIZE = 24;
// An upload: 128 records of 16 bytes, value in bytes 0-7, time stamp in 8-14 (both least
// significant byte first), the object in 15.
inline constexpr int LINK_SNOOP_BLOCK = 128, LINK_SNOOP_RECORD = 16;

// The code of count records (count x 16 bytes) and its decoding; false when the code ends early
// or runs past the space given.
std::vector<std::uint8_t> LINK_SnoopEncode(const std::uint8_t* records, int count);
bool LINK_SnoopDecode(const std::uint8_t* code, std::size_t length, std::uint8_t* records, int count);
