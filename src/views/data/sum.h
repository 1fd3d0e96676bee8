// Data.SUM: checksums and CRCs over target memory; the last result for DATA.SUM().
#pragma once
#include <cstdint>
#include <vector>

// The twelve checksum kinds.
enum SumKind : int {
    SUM_BYTE = 0, SUM_XORWORD9 = 1, SUM_ROTWORD9 = 2, SUM_EVEN = 3, SUM_ODD = 4, SUM_WORD = 5, SUM_LONG = 6,
    SUM_CRC16 = 7, SUM_ROTBYTE = 8, SUM_ROTWORD = 9, SUM_ROTLONG = 10, SUM_CRC32 = 11,
};

// A running checksum over consecutive blocks of one range; a unit cut by the range's end counts
// its missing bytes as 0.
class Checksum {
public:
    explicit Checksum(int kind);
    // `offset` is the block's distance from the range start (EVEN and ODD count from there).
    void Add(const std::uint8_t* bytes, std::uint32_t n, std::uint64_t offset);
    std::uint32_t Result() const;

private:
    int kind_;
    std::uint32_t acc_;
};

int DATA_SumCommand(std::intptr_t);
std::uint32_t DATA_SumValue();
void DATA_ResetSumForTests();
