// The stimuli generator as a modelled module of the simulated adapter (type codes 16, 17 and 28):
// it keeps the port masks, the output data and the counter line the configuration gives, reads a
// port back as its output data where the port drives and as the input a test sets elsewhere,
// answers the analog inputs a test sets and keeps the analog outputs, and records the LEDs, the
// pulse messages and the PLD chunks it receives.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "link/simmodules/pattern_player.h"

struct StimuliModel {
    // Configuration and poll.
    std::uint8_t in = 0, outEnable = 0, fall = 0, counted = 0, wait = 0;
    std::uint8_t counterLine = 255, edge = 0;
    std::array<std::uint8_t, 8> output{}, input{};   // input: what a test drives on the ports
    std::uint8_t conflict = 0, level = 0, status = 0;
    std::array<std::uint8_t, 8> analogIn{};          // raw readings a test sets
    std::array<std::uint8_t, 8> analogMode{};        // the mode of each channel's last reading
    std::array<std::uint8_t, 4> analogOut{};
    std::array<std::uint8_t, 2> leds{255, 255};      // line-select, port-select
    int refuseChunk = -1;                            // the PLD chunk (from 0) answered with a failure
    // What arrived, for the tests.
    std::vector<std::array<std::uint8_t, 2>> codes;  // command and sub-code of every message
    std::vector<std::array<std::uint32_t, 3>> pldChunks;   // sub-code, offset, length
    std::vector<std::uint8_t> pldImage;
    std::vector<std::array<std::uint8_t, 2>> ledLog;
    std::vector<std::array<std::uint8_t, 16>> pulses;     // message 8's bytes 16-31
    int singlePulses = 0;
    PatternPlayer pattern;
    int starts = 0;
};

StimuliModel& LINK_StimuliModel();
// A test drives a port's inputs: a port waiting for its input event stops waiting when they change.
void LINK_StimuliModelDrive(int port, std::uint8_t value);
void LINK_RegisterStimuliModel();
void LINK_ResetStimuliModel();
