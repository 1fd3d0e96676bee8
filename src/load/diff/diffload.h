// The differential load: the host keeps the image of the previous DIFFLOAD load, builds the new
// one during the load, and afterwards a target-resident agent compares page signatures and applies
// command packets that turn the old memory content into the new one.
#pragma once
#include <cstdint>
#include <vector>

// A 16-byte page signature of 16 KB (4096 big-endian words).
void DIFF_PageSignature(const std::uint8_t* page, std::uint8_t out[16]);

// Packets of the agent's command language that turn `oldBytes` (at `source`) into `newBytes` (at
// `destination`); each packet ends with 0xFF and holds at most `packetLimit` bytes. Empty on
// failure (too many packets).
std::vector<std::vector<std::uint8_t>> DIFF_EncodeDelta(std::uint32_t destination, std::uint32_t source,
                                                         const std::uint8_t* newBytes, const std::uint8_t* oldBytes,
                                                         std::uint32_t length, std::uint32_t packetLimit,
                                                         std::uint32_t maxPackets);
std::vector<std::vector<std::uint8_t>> DIFF_EncodeNew(std::uint32_t destination, const std::uint8_t* bytes,
                                                       std::uint32_t length, std::uint32_t packetLimit,
                                                       std::uint32_t maxPackets);

