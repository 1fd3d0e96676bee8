// The clock window (CLOCK) and the zero window (ZERO without a time) of the general device.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "core/general.h"

struct WindowRecord;

// Seconds carry into minutes, hours and the day; the day count grows without month or year carry.
void COM_AdvanceClock(DateTimeRecord& time, std::uint32_t seconds);
// The window's update procedure: advances the shown time by the whole seconds elapsed, at most
// once a second. 1 when it changed.
int COM_ClockUpdate(WindowRecord* window);
const DateTimeRecord* COM_ClockTime(const WindowRecord* window);
int COM_ClockCommand(CommandValue);
// ZERO: without a time the ZERO window, with one the zero point moves by it.
int COM_ZeroCommand(CommandValue);

// The counters' time base: the tick at which they started (set), or none.
void COM_SetCounterTimeBase(bool set, std::uint32_t tick);
// Every 100 ms: 1 when the window is due for a redraw.
int COM_ZeroUpdate(WindowRecord* window);
WindowRecord* COM_OpenZeroWindow();
