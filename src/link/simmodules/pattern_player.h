// The pattern generator of the modelled modules (the logic probe and the stimuli generator): it
// takes the control, load and poll messages 60-62 and plays one loaded step per step action.
#pragma once
#include <cstdint>
#include <vector>

struct LinkMessage;

struct PatternPlayerStep {
    std::uint8_t flags = 0;
    std::uint64_t word = 0;   // the value, or the counter of a delay step
};

struct PatternPlayer {
    std::vector<PatternPlayerStep> steps;
    std::uint64_t standby = 0, output = 0;
    std::uint8_t trigger = 0, clock = 0;        // the bytes of the last control message
    bool armed = false, triggered = false, stopped = false, waiting = false;
    std::size_t position = 0;
    // What the model was sent and did, for the tests.
    std::vector<std::uint8_t> actions;          // every control message's action
    std::vector<std::uint32_t> loadBytes;       // the bytes sent of each load message
    std::vector<std::uint64_t> played;          // the output after each played step
};

// Answers the message when it is one of the three (true), else leaves it (false).
bool PATPLAY_Answer(PatternPlayer& player, LinkMessage* message, std::uint32_t lengths);
