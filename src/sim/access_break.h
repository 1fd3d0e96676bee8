// The data breakpoints of a simulated run: the debugger pushes the ranges it planned, the memory
// map flags them, and every timed access to a flagged byte is matched here, without a call back
// into the debugger.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr std::uint32_t SIM_BREAK_READ = 0x1;
inline constexpr std::uint32_t SIM_BREAK_WRITE = 0x2;

// One value test of a data breakpoint: kind 0 matches value and mask (the mask's bits are ignored),
// any other kind the inclusive range first..second.
struct SimDataTest {
    std::uint32_t kind = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

struct SimAccessBreak {
    std::uint32_t start = 0;
    std::uint32_t end = 0;     // inclusive
    std::uint32_t kinds = 0;   // SIM_BREAK_READ, SIM_BREAK_WRITE
    // With a data condition a hit needs one of the tests to pass (none: it never hits).
    bool dataCondition = false;
    std::vector<SimDataTest> tests;
};

// A break unit the planner numbered, so that a hit can say which unit matched.
struct SimBreakUnit {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t kinds = 0;
    std::uint32_t unit = 0;
};

// The ranges in the order they are matched (the first that hits wins) and the units. The map is
// not rebuilt here: the caller rebuilds it when the ranges changed.
void SIM_SetAccessBreakRanges(std::vector<SimAccessBreak> ranges, std::vector<SimBreakUnit> units);
const std::vector<SimAccessBreak>& SIM_AccessBreakRanges();

// A timed access of length bytes: 1 when it hits (the hit is kept), 0 otherwise.
int SIM_MatchAccessBreak(std::uint32_t address, std::uint32_t value, std::uint32_t length, int isWrite);

struct SimAccessBreakHit {
    std::uint32_t address = 0;   // the first address of the access inside the range
    std::uint32_t unit = 0;      // 0: no unit covers it
};
SimAccessBreakHit& SIM_LastAccessBreakHit();

void SIM_ResetAccessBreaksForTests();
