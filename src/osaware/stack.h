// TASK.STacK: per task the stack range, the stack pointer and how much of the stack was ever used,
// found by the fill pattern the unused part still holds or, on emulators with flag memory, by the
// first byte that was ever written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

struct TaskStackEntry {
    bool inUse = false, hasRange = false;
    std::uint32_t id = 0;
    std::uint32_t low = 0, lowClass = 0, high = 0, highClass = 0;
    std::uint32_t sp = 0;
    bool spKnown = false;
    bool scanDone = false;
    std::uint32_t scanPosition = 0;   // the lowest address found in use so far
    bool used = false;                // the scan found a used byte
};
inline constexpr std::size_t TASK_MAX_STACKS = 256;
inline constexpr std::uint32_t TASK_STACK_BLOCK = 256;   // bytes per target read of a scan

// The entries of the stack window (empty without one).
std::vector<TaskStackEntry>& TASK_StackEntries();
// Scans the stacks for at most the time given (ms); true when every scan finished.
bool TASK_ScanStacks(std::uint32_t budgetMs);
// The fill pattern of pattern mode, and the text TASK.STacK.PATtern shows.
const std::vector<std::uint8_t>& TASK_StackPattern();
std::string TASK_StackPatternText();
void TASK_SetStackPattern(std::vector<std::uint8_t> pattern);

int TASK_StackGroup(CommandValue);
void TASK_ResetStacks();
