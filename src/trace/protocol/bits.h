// Bit recovery shared by the decoders that read a line at a bit rate: the time between two level
// changes as a whole number of bits.
#pragma once
#include <cstdint>

inline constexpr std::int64_t PROTO_UNITS_PER_SECOND = 12800000000;

// The interval from..to (times of any value: a recording may run backwards or jump) without
// overflow, held within a day of time units so that rounding it cannot overflow either.
inline std::int64_t PROTO_Interval(std::int64_t from, std::int64_t to) {
    constexpr std::int64_t kLongest = PROTO_UNITS_PER_SECOND * 86400;
    const std::int64_t d = static_cast<std::int64_t>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
    return d > kLongest ? kLongest : d < -kLongest ? -kLongest : d;
}

// The bits of an interval: none when it is a third of a bit or shorter, else its length rounded
// to bits, at most limit.
inline std::int64_t PROTO_IntervalBits(std::int64_t from, std::int64_t to, std::int64_t bitTime, std::int64_t limit) {
    const std::int64_t interval = PROTO_Interval(from, to);
    if (interval <= bitTime / 3) return 0;
    const std::int64_t n = (interval + bitTime / 2) / bitTime;
    return n < limit ? n : limit;
}

// The time of bit j of an interval that starts at start (wrapping as the recorded times may).
inline std::int64_t PROTO_BitAt(std::int64_t start, std::int64_t j, std::int64_t bitTime) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(j) * static_cast<std::uint64_t>(bitTime));
}
