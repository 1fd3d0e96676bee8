// The coding of trigger-RAM images on the link (message 83): 32-bit words in blocks, each with a
// 32-bit big-endian header: a run (bit 15 set, the length in the low bits, then the word once) or
// that many literal words. Runs shorter than 3 stay literal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint8_t LINK_CMD_TRIGGER_RAM = 83, LINK_CMD_TRIGGER_BLOCK = 84;
inline constexpr std::uint32_t LINK_TRIGGER_CHUNK = 8192, LINK_TRIGGER_CONTROL = 56;
inline constexpr std::uint32_t LINK_TRIGGER_RUN = 0x8000;

std::vector<std::uint32_t> LINK_PackTriggerWords(const std::uint32_t* words, std::size_t count);
// The `limit` words a coded chunk of at most `count` words gives; empty when it is malformed or
// gives fewer or a block runs past the limit.
std::vector<std::uint32_t> LINK_UnpackTriggerWords(const std::uint32_t* coded, std::size_t count, std::size_t limit);
