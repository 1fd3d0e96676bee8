// The EPROM-simulator modules on the module bus: their type codes and the fields of their status
// reply, which the simulator device reads and the module model fills. The messages themselves are
// the memory modules' (link/modules.h).
#pragma once
#include <cstdint>

enum : int { ESI_TYPE_PLAIN = 254, ESI_TYPE_KIND1 = 170, ESI_TYPE_KIND3 = 171, ESI_TYPE_KIND7 = 172 };

// The status reply (command 12) in the data area: the lane's width code, then the module's run
// bit (the simulated memory drives the target) and the target's power bit.
enum : int { ESI_STATUS_WIDTH = 0, ESI_STATUS_RUN = 1, ESI_STATUS_POWER = 2, ESI_STATUS_BYTES = 3 };
// Width codes (the low two bits are the module's own).
inline constexpr std::uint8_t ESI_WIDTH_8 = 0x00, ESI_WIDTH_16 = 0x04, ESI_WIDTH_BOTH = 0x20;

// Module addresses: bit 19 selects the H lane; a lane's offset is bits 0-18 with bits 20-22
// above them.
inline constexpr std::uint32_t ESI_HIGH_LANE = 0x80000;
inline constexpr std::uint32_t ESI_LaneOffset(std::uint32_t moduleAddress) {
    return (moduleAddress & 0x7FFFF) | ((moduleAddress >> 20) & 7) << 19;
}
