// The host adapter's counter as the simulated adapter models it: it answers the counter's own
// adapter messages (read, start, check, run, hold, system-up mark) and counts an input that a
// test sets: a signal of a frequency and a high share, or events a test adds. The counter counts
// down from a 48-bit start value, its gate runs on a 10 MHz tick (gate count x prescaler ticks),
// and period and pulse readings are in ticks of that clock.
#pragma once
#include <cstdint>
#include <vector>

struct LinkMessage;

struct CounterModelInput {
    std::uint64_t frequencyMilliHz = 0;   // 0: no edges, period and pulse readings never come
    int highPermille = 500;               // the share of a period the input is high
    std::uint8_t level = 0;               // the static level, reported with each reading
};

struct CounterModelLog {
    std::vector<int> codes;               // every counter message's command
    std::vector<std::uint8_t> startModes;
    std::vector<std::uint16_t> gateCounts, prescalers;
    std::uint8_t bnc = 0;
};

CounterModelInput& LINK_CounterModelInput();
// Adds events to the count of an event mode (held events are not counted).
void LINK_CounterModelAddEvents(std::uint64_t events);
// The status the check answers (1 present; 0 and 2 the adapter failures).
void LINK_CounterModelSetCheckStatus(std::uint8_t status);
const CounterModelLog& LINK_CounterModelLog();
// Answers a counter message to the adapter; 0 when the command is not the counter's.
int LINK_CounterModelAnswer(LinkMessage* message);
void LINK_ResetCounterModel();
