// The target's control lines RESET, STBY, NMI and BRQ (the eXception group): on the VOTH emulator
// the emulator drives them by the Activate and Enable choices and pulses one of them, singly or
// periodically; on the module-bus and serial-monitor kinds only their polarities and the serial
// lines that carry them are set.
#pragma once
#include <cstdint>

struct FormBuilder;

struct ExceptionLines {
    std::uint8_t on = 1;
    std::uint8_t pulseLine = 0;                // 0 none, 1 RESET, 2 STBY, 3 NMI
    std::int64_t width = 12800, period = 0;    // run-time units
    std::uint8_t periodic = 0;
    std::uint8_t activate[3] = {};             // RESET, STBY, NMI
    std::uint8_t enable[4] = {1, 1, 1, 1};     // RESET, STBY, NMI, BRQ
    std::uint8_t nmiPolarity = 1;              // 1 "-"
    std::uint8_t activateSummary = 0, enableSummary = 1;   // 0 none, 1 all, 2 some
    std::uint8_t linesChanged = 0;
};
ExceptionLines& EMU_ExceptionLines();

// The words of the PULSE and PULSE2 generators in the line message (the instruments layer's
// generators keep them); the emulator writes back the width and period it takes.
struct EmuPulseWords {
    std::int64_t width = 12800, period = 0;
    std::uint8_t periodic = 0, polarity = 0;
};
enum : int { EMU_PULSE = 0, EMU_PULSE2 = 1 };
EmuPulseWords& EMU_PulseWords(int generator);

// After every change: the summaries, the changed word, and the lines to the emulator.
void EMU_UpdateExceptionLines();
// One pulse on the pulse line; a value (>= 0) goes in the address word.
void EMU_SendSinglePulse(std::int64_t value);
int EMU_ExceptionGroup(std::intptr_t value);
// A polarity argument, "+" (0) or "-" (1) into the byte; nothing leaves it. Then the end of the
// arguments. The EPROM simulator's eXception group reads its polarities the same way.
void EMU_ReadPolarity(std::uint8_t* at);
void EMU_ExceptionReset();
int EMU_ExceptionStore(std::intptr_t value);
// The RESPOL and NMIPOL frames of a module-bus eXception form over the switches given: the
// polarities of the reset and NMI lines, the break on NMI, and the host serial lines that carry
// them; `pictured`: the polarities shown as pulse pictures.
struct ExceptionFormSwitches {
    std::uint8_t* resetPol;
    std::uint8_t* nmiPol;
    std::uint8_t* nmiBreak;
    std::uint8_t* resDtr;
    std::uint8_t* resRts;
    std::uint8_t* nmiDtr;
    std::uint8_t* nmiRts;
};
void EMU_ExceptionLineFields(FormBuilder& f, const ExceptionFormSwitches& s, bool pictured);
// The serial monitor's reset and NMI lines as the interface option block carries them:
// polarity x 128 + DTR x 2 + RTS.
std::uint8_t EMU_MonitorResetLine();
std::uint8_t EMU_MonitorNmiLine();
void EMU_ResetExceptionForTests();
