// The bus integrator's data file: an 80-byte head ("quarnex calvenor data", the zero time, the
// sample period, the rate kind, the double-sampling flag, the record size, count, last and
// reference record numbers), then 43-byte records (time, 32 data bytes, status word, flags),
// little-endian. With the double flag each record holds two samples.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int INTEG_FILE_HEAD = 80, INTEG_FILE_RECORD = 43;

struct IntegFileHead {
    std::uint64_t zeroTime = 0, period = 0;
    std::uint8_t rateKind = 0, doubleFlag = 0;
    std::uint32_t count = 0;
    std::int32_t last = 0, ref = 0;
};

struct IntegSample {
    std::uint64_t time = 0;
    std::uint8_t data[32] = {};
    std::uint16_t status = 0;
    std::uint8_t flags = 0;
};

void INTEG_PutFileHead(const IntegFileHead& head, std::uint8_t* out);
void INTEG_PutFileRecord(const IntegSample& sample, std::uint8_t* out);
// The head of a file's bytes: false for another file's magic, another record size, or fewer
// records than the head counts.
bool INTEG_ParseFileHead(const std::uint8_t* bytes, std::size_t size, IntegFileHead* out);
// The sample of a file record number from first on; with the double flag the two samples of each
// stored record (the earlier one from data bytes 4-7, 64 time units before). False outside.
bool INTEG_FileSample(const std::vector<std::uint8_t>& bytes, const IntegFileHead& head, std::int64_t index,
                      IntegSample* out);
