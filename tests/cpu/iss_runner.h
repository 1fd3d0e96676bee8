// Runs a flat binary image (built from tests/cpu/programs) in the interpreter until SLEEP.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/cpucode.h"
#include "cpu/iss.h"

namespace issrun {

constexpr std::uint32_t kLoad = 0x100;      // where the images are linked
constexpr std::uint32_t kResults = 0xF000;  // results[0] = count, then the values
constexpr std::size_t kMemory = 0x10000;

struct Outcome {
    std::uint64_t steps = 0;
    bool stopped = false;  // reached SLEEP
    bool invalid = false;  // an invalid instruction ended the run
};

inline bool ReadImage(const std::string& path, std::vector<std::uint8_t>& image) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !image.empty();
}

// Sets up the class, a clean context and flat memory holding the image.
inline void Load(CpuClass cls, const std::vector<std::uint8_t>& image,
                 std::vector<std::uint8_t>& mem) {
    CPU_Select(cls, true);
    ISS_Reset();
    mem.assign(kMemory, 0);
    std::copy(image.begin(), image.end(), mem.begin() + kLoad);
    ISS_BindFlat(mem.data(), mem.size());
    IssContext& c = ISS_Context();
    for (auto& k : c.known) k = 0xFFFFFFFF;
    c.reg[ISS_PC] = kLoad;
    c.run = 1;
}

inline Outcome Run(std::uint64_t max_steps) {
    Outcome o;
    IssContext& c = ISS_Context();
    while (o.steps < max_steps) {
        std::uint32_t done = 0;
        const std::uint64_t left = max_steps - o.steps;
        const int r = ISS_ExecuteRound(std::uint32_t(left < 100000 ? left : 100000), &done);
        o.steps += done;
        if (r != 0) {
            o.invalid = true;
            return o;
        }
        if (c.run == 0) {
            o.stopped = true;
            return o;
        }
    }
    return o;
}

inline std::vector<std::uint32_t> Results(const std::vector<std::uint8_t>& mem) {
    auto word = [&](std::uint32_t a) {
        return (std::uint32_t(mem[a]) << 24) | (std::uint32_t(mem[a + 1]) << 16) |
               (std::uint32_t(mem[a + 2]) << 8) | mem[a + 3];
    };
    std::vector<std::uint32_t> out;
    const std::uint32_t n = word(kResults);
    for (std::uint32_t i = 0; i < n && i < 250; ++i) out.push_back(word(kResults + 4 + 4 * i));
    return out;
}

}  // namespace issrun
