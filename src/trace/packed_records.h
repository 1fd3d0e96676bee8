// The byte coding of trace records in blocks of up to 512: each record five 32-bit words A, B
// (the time stamp) and X, Y, Z (the rest); a record repeats a triple of a 64-entry table or names
// the bytes of X, Y and Z that changed, and the time follows as nothing, a 16-bit step or whole.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint32_t TRACE_PACK_BLOCK = 512;   // records of one block

using PackedRecord = std::array<std::uint32_t, 5>;   // A, B, X, Y, Z

// The block's coded bytes (the coder's state starts fresh).
std::vector<std::uint8_t> TRACE_PackBlock(const std::vector<PackedRecord>& records);
// Decodes up to max records from length bytes; stops at the end of the bytes, at max records,
// or at a record the bytes do not hold whole.
std::vector<PackedRecord> TRACE_UnpackBlock(const std::uint8_t* bytes, std::size_t length, std::size_t max);
