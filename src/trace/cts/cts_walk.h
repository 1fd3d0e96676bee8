// The instructions behind a recorded bus trace: each program fetch that starts an instruction,
// the words fetched for it decoded to its length and flow, and the data cycles it made up to the
// next instruction's first fetch.
#pragma once
#include <cstdint>

#include "trace/source.h"

namespace cts {

struct Cycle {
    std::uint32_t address;
    std::uint32_t value;
    std::uint8_t width;
    bool write;
    bool known;
};

inline constexpr int kMaxCycles = 32;
inline constexpr int kMaxCode = 10;

struct Instruction {
    std::int32_t record;       // the record of its first fetch
    std::int32_t next;         // the record after its cycles
    std::uint32_t address;
    std::uint8_t code[12];
    std::uint32_t length;      // the bytes fetched for it
    std::uint32_t flow;        // the decoder's flow flags
    std::uint32_t target;      // the transfer's target, 0 when none
    Cycle cycles[kMaxCycles];
    int cycleCount;
    // The next fetch is neither the next instruction nor a transfer's: an exception was taken
    // after this one (its frame pushes and vector read are among the cycles).
    bool exceptionAfter;
};

// Reads the source's records in order, keeping the ones read ahead of the instruction taken.
class Walker {
public:
    explicit Walker(const TraceSource* source) : source_(source) {}
    // The instruction whose first fetch is at or after position, before end; false when none.
    bool Next(std::int32_t position, std::int32_t end, Instruction* out);

private:
    const TraceRecord& At(std::int32_t n);
    const TraceSource* source_;
    static constexpr int kCache = 16;
    TraceRecord cache_[kCache];
    std::int32_t cached_[kCache] = {};
    bool valid_[kCache] = {};
};

}  // namespace cts
