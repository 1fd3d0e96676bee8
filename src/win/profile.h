// PROfile: chart windows of the emulator link's statistics (frames, errors, retries, cache hits
// ...), sampled about once a second into a ring per chart. Sampling runs at the start of every
// driver request while charts are open.
#pragma once

#include <cstdint>
#include <vector>

#include "core/cmd.h"

struct WindowRecord;

inline constexpr int PRO_RING = 1024;

struct ProfileSampler {
    int statistic = 0;
    std::int32_t nextSample = 0;   // tick (ms) of the next sample; 0 before the first
    std::int32_t lastValue = 0;
    std::int32_t total = 0;
    int position = 0;
    bool changed = true;
    std::uint32_t cellWord = 0;   // the bitmap cell value the chart cells are filled with
    std::vector<std::int32_t> ring = std::vector<std::int32_t>(PRO_RING, -1);
};

// Where the counters come from: the link's interface statistics. Until the link provides them
// (its interface-statistics refresh), the source answers as an absent link does: nothing
// refreshed, every counter 0. Tests give a counter source of their own.
struct ProfileCounterSource {
    void (*refresh)() = nullptr;
    std::uint32_t (*counter)(int statistic) = nullptr;   // the running total, statistics 0-10
};
void PRO_SetCounterSource(const ProfileCounterSource& source);
// The current value of a statistic (KBYTE in 1,024 bytes, WAITING in 10,000 units).
std::int32_t PRO_GetLinkStatistic(int statistic);
// Samples every chart whose time is due (called before each driver request).
void PRO_SampleStatistics();
WindowRecord* PRO_OpenChart(int statistic);
const ProfileSampler* PRO_Sampler(WindowRecord* chart);
// The chart's scale value V (in hundredths) for P pixel columns and R pixel rows of the newest
// values.
std::int64_t PRO_ScaleValue(const ProfileSampler& sampler, int columns, int rows);

const CommandEntry* PRO_CommandTable();
int PRO_Command(CommandValue value);
void PRO_Reset();
