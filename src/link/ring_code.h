// The byte coding of the ring-kind emulator's trace upload, and the triple coding it shares with
// the analyzer data file's packed blocks: a record's three words X, Y, Z either repeat an entry of
// a 64-entry table (picked by a hash of the triple) or name the bytes that changed. The upload
// adds a fourth word W (the low 32 bits of the time in 20 ns steps, of which a record sends 1, 2
// or 4 bytes) and a base (the time's bits above W) that a reset code sets.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using LinkTriple = std::array<std::uint32_t, 3>;

// Little-endian values taken from a run of bytes that knows its end.
struct LinkByteReader {
    const std::uint8_t* p;
    std::size_t left;
    // false (and nothing taken) when fewer bytes are left.
    bool Take(std::uint32_t* v, int bytes);
};
inline constexpr unsigned LINK_TRIPLE_TABLE = 64;

// Appends the low `bytes` bytes of v, least significant first.
void LINK_PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes);
// XOR of the six 6-bit groups of X ^ Y ^ Z.
unsigned LINK_TripleHash(const LinkTriple& t);
// The bytes of now that differ from before, appended to out (X, Y, Z, each from byte 0 up); their
// masks go to bits 4-7 of *code (X) and bits 0-3 (Y) and 4-7 (Z) of *mask.
void LINK_PutTripleBytes(const LinkTriple& now, const LinkTriple& before, std::uint8_t* code, std::uint8_t* mask,
                         std::vector<std::uint8_t>* out);
// Replaces the bytes the masks name from the reader; false when they are not there.
bool LINK_TakeTripleBytes(std::uint8_t code, std::uint8_t mask, LinkByteReader* in, LinkTriple* t);

// The upload: blocks of 512 records; a decoded record is 20 bytes: X, Y, Z (little-endian), a zero
// byte, W and the base's low three bytes, so that bytes 12-19 read as the 64-bit time.
inline constexpr std::uint32_t LINK_RING_BLOCK = 512, LINK_RING_RECORD = 20;
inline constexpr int LINK_RING_TIME = 12;
struct RingRecord {
    std::uint32_t x = 0, y = 0, z = 0;
    std::uint64_t time = 0;   // trace time units; the hardware keeps it in whole 20 ns steps
};
// What the trace hardware puts in the words: X the bus address, Y data lanes 0-3, Z the access
// kind, the size in bytes and the lanes that carry data (a byte each, from byte 0 up).
enum : int { RING_Z_KIND = 0, RING_Z_SIZE = 8, RING_Z_LANES = 16 };
// The 20 bytes of a record as the host decodes it.
void LINK_RingRawRecord(const RingRecord& r, std::uint8_t* out);
// The coded block of n records (the coder's state starts fresh with a reset code).
std::vector<std::uint8_t> LINK_RingPackBlock(const RingRecord* records, std::size_t n);
// Decodes up to `expected` records of 20 bytes into out; `exact` when the bytes ended right after
// the expected count.
struct RingUnpacked {
    std::size_t records = 0;
    bool exact = false;
};
RingUnpacked LINK_RingUnpackBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                  std::size_t expected);
