// The counter's profile chart: the rate of the counter's events sampled at a fixed interval into a
// ring of 1,024 samples and drawn as a curve over time (gaps where no rate is known).
#pragma once
#include <cstdint>
#include <vector>

struct CounterInstance;
struct WindowRecord;

inline constexpr int CPRO_RING = 1024;

struct CounterProfile {
    CounterInstance* counter = nullptr;
    int autoscale = 1;              // 0 off, 1 on
    int hold = 0;
    int yMagnification = 0;         // -6..19
    int scale = 1;                  // b: 1, 10, 100 or 1000 (the time axis in b tenths of a second)
    std::uint32_t interval = 0;     // microseconds: b x 100,000
    std::uint32_t nextSample = 0, lastSample = 0;
    std::uint32_t lastStamp = 0;
    int write = 0;
    std::vector<std::int32_t> values = std::vector<std::int32_t>(CPRO_RING, 0);
    std::vector<std::int32_t> times = std::vector<std::int32_t>(CPRO_RING, 0);   // 0: empty
    std::vector<std::int64_t> series = std::vector<std::int64_t>(CPRO_RING, -1);  // 1/256 events/s, -1 gap
    bool unavailable = false;       // the counter does not measure continuously
};

// The chart of a window, null for another window.
CounterProfile* CNT_ProfileOf(WindowRecord* window);
// The newest chart's window (null when none is open).
WindowRecord* CNT_NewestProfileWindow();
// One sampling pass of the window's check, and the series from the oldest sample on.
void CPRO_Poll(CounterProfile& p);
void CPRO_ComputeSeries(CounterProfile& p);
void CNT_ResetProfilesForTests();
