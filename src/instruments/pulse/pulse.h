// The pulse generators: one module with an instance per instrument that has a pulse output (the
// stimuli generator's PULSE, the probe's copy in "ZB::" and the debugger's PULSEP, and the VOTH
// emulator's PULSE and PULSE2). Each keeps a width, a period with its on flag and a polarity; the
// kind of the instance gives its ranges, its hardware message and its single pulses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

inline constexpr std::int64_t PULSE_UNITS_PER_US = 12800, PULSE_UNITS_PER_MS = 12800000;
enum : std::uint8_t { PULSE_PLUS = 0, PULSE_MINUS = 1, PULSE_SYM = 2 };

struct PulseState {
    std::int64_t width = PULSE_UNITS_PER_US, period = 0;
    std::uint8_t periodOn = 0, polarity = PULSE_MINUS, busA = 0;
    std::int32_t line = -1;   // the stimuli generator's selected output line
};

// The commands an instance has beyond Single, Pulse, Width and RESet.
enum : std::uint32_t { PULSE_HAS_PERIOD = 1, PULSE_HAS_SYM = 2, PULSE_HAS_BUSA = 4, PULSE_HAS_SELECT = 8,
                       PULSE_HAS_PULS = 16 };

struct PulseInstance;
struct PulseKind {
    const char* group;           // the STOre prefix: "PULSE", "PULSEP", "PULSE2"
    const char* help;            // the help prefix of the sub-commands: "zb:puls.", "emu:pulse."
    std::uint32_t has;
    PulseState reset;
    // The width and period rules: the stored value, or a raise.
    std::int64_t (*width)(std::int64_t width);
    std::int64_t (*period)(std::int64_t period, std::int64_t width);
    // After a change: the hardware message (and what it brings back into the state).
    void (*changed)(PulseInstance& p);
    // One pulse; false when none can go (no hardware, period running).
    bool (*single)(PulseInstance& p);
    // The STOre lines are written (the hardware is there).
    bool (*stored)();
    // Reads a selected line (SELect); may be null.
    void (*select)(PulseInstance& p);
};

struct PulseInstance {
    const PulseKind* kind;
    PulseState s;
    std::vector<CommandEntry> table;   // built from the kind on first use
    std::vector<std::string> helps;
};

// The group handler of an instance: shows the state around the sub-command.
int PULSE_Group(PulseInstance& p);
// The instance's sub-command table (built on first use).
CommandEntry* PULSE_Table(PulseInstance& p);
void PULSE_Reset(PulseInstance& p);
int PULSE_Store(PulseInstance& p);
// "width:1.000us period:... pol: -"
std::string PULSE_StateText(const PulseInstance& p);
// The wait between single pulses: (width in ms) + 1 ms since `start`, polling for a break; false
// when the user broke in (the message is shown).
bool PULSE_WaitAfter(const PulseInstance& p, std::uint32_t start);
// The common width rule of the instances that take any width.
std::int64_t PULSE_AnyTime(std::int64_t t);
std::int64_t PULSE_AnyPeriod(std::int64_t t, std::int64_t width);
