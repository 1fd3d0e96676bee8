// PROfile charts: up to three quantities sampled at a fixed period while the target runs, their
// recent history drawn as curves in a graphic window, one colour plane per channel. The sources:
// the event rate of a counter module's copy, the rates or ratios of analyzer counters, the share
// of run time spent in PERF ranges, the values of target variables and the levels of an
// instrument's analog inputs.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "debug/address.h"

struct WindowRecord;

inline constexpr int PROF_RING = 1024;
inline constexpr int PROF_CHANNELS = 3;
inline constexpr std::int64_t PROF_NO_VALUE = -1;

enum ProfileSource : int { PROF_COUNTER = 0, PROF_ANALYZER = 1, PROF_PERF = 2, PROF_DATA = 5, PROF_INPUT = 6 };
// Autoscaling: off, on, on and the scale must grow, on and the scale must shrink.
enum : int { PROF_AUTO_OFF = 0, PROF_AUTO_ON = 1, PROF_AUTO_GROW = 2, PROF_AUTO_SHRINK = 3 };
inline constexpr int PROF_TIME_MIN = -4, PROF_TIME_MAX = 0, PROF_VALUE_MIN = -6, PROF_VALUE_MAX = 19;

// What a counter chart reads: the copy of the counter module it was opened on (the module sits
// above this layer and hands its routines over).
struct ProfileCounter {
    void* counter = nullptr;
    bool (*active)(void* counter) = nullptr;                             // measures continuously
    std::int64_t (*read)(void* counter, std::uint32_t* stamp) = nullptr;  // stamp in us, 0: none
};

// What an input chart reads: the instrument's analog inputs, named as arguments (the reader gives
// the next one's key, -1 when none follows), each sampled as its level in millivolts.
struct ProfileInputs {
    int (*readInput)() = nullptr;
    std::int32_t (*millivolts)(int input) = nullptr;
};

struct ProfileChart {
    std::uint32_t cellWord = 0;
    int cursorX = -1, cursorY = -1;   // pixel of the last click in the chart, -1 none
    int plotWidth = 0, plotHeight = 0;   // the chart's pixels at the last drawing
    int autoscale = PROF_AUTO_ON;
    bool hold = false;
    int timeExponent = 0;
    int valueExponent = 0;
    int source = PROF_DATA;
    ProfileCounter counter;
    ProfileInputs inputs;
    bool ratio = false;
    int channels = 1;
    std::array<AddressValue, PROF_CHANNELS> addresses{};
    std::array<int, PROF_CHANNELS> counters{};          // counter index with its kind bits, or input key
    std::array<std::string, PROF_CHANNELS> names;       // the counter names as typed
    int width = 1;                                      // Data: the access width in bytes
    int multiplier = 1;
    std::uint32_t period = 100000;                      // microseconds
    int lastPlotted = -1;                               // the ring index at the last plot
    std::uint32_t nextSample = 0, lastSample = 0;
    std::int64_t lastStamp = 0;
    int ring = 0;                                       // the next slot to write
    std::int64_t hPosition = std::int64_t{PROF_RING} * 256;   // the newest sample at the right
    std::int64_t vPosition = 0;                         // the value at the bottom row
    std::array<std::vector<std::int32_t>, PROF_CHANNELS> values, times;
    std::array<std::vector<std::int64_t>, PROF_CHANNELS> plot;   // oldest first, 8 fraction bits
};

// A new chart of the settings on a window made for it (its rings and procedures set), and the
// chart of a window.
ProfileChart& PROF_NewChart(WindowRecord* window, ProfileChart&& settings);
ProfileChart* PROF_ChartOf(const WindowRecord* window);
// The window's check: a sample when its time has come.
int PROF_ChartCheck(WindowRecord* window);
void PROF_TakeSample(ProfileChart& chart);
void PROF_ComputePlot(ProfileChart& chart);
// The four-character labels of a value scale and a time scale exponent.
const char* PROF_ValueScaleLabel(int exponent);
const char* PROF_TimeScaleLabel(int exponent);
std::string PROF_StatusText(const ProfileChart& chart);
// The local menu's actions on the current window.
enum : int { PROF_MENU_SETUP, PROF_MENU_HOLD, PROF_MENU_TIME_IN, PROF_MENU_TIME_OUT, PROF_MENU_VALUE_IN,
             PROF_MENU_VALUE_OUT, PROF_MENU_AUTO };
int PROF_MenuAction(CommandValue action);

// The commands: Analyzer.PROfile, PERF.PROfile and Data.PROfile by their source, a counter
// copy's Count.PROfile and an instrument's chart of its analog inputs.
int PROF_Command(CommandValue source);
int PROF_CounterCommand(const ProfileCounter& counter);
int PROF_InputCommand(const ProfileInputs& inputs);
const CommandEntry* PROF_DataCommands();
void PROF_ResetForTests();
