// The trigger pod: a module with 8 data and 8 clock inputs that triggers on patterns, pulse
// lengths or glitches. The TrPod group keeps its settings on the host and sends the whole
// configuration after every change; its STOre lines.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "link/simmodules/trpod/trpod_wire.h"

enum : std::uint8_t {
    TRPOD_DATA = 0, TRPOD_CLOCK = 1, TRPOD_SYNC = 2, TRPOD_LONGER = 3, TRPOD_SHORTER = 4, TRPOD_GLITCH_PLUS = 5,
    TRPOD_GLITCH_MINUS = 6, TRPOD_GLITCH = 7,
};

struct TrPodSettings {
    std::uint8_t mode = TRPOD_DATA;
    std::uint8_t data = 0, dataMask = 0xFF, clock = 0, clockMask = 0xFF;
    std::uint8_t dataPolarity = 0, clockPolarity = 1;   // 0 "+", 1 "-"
    std::int64_t time = 0;                               // time units, rounded to the range's step when sent
    bool on = false;
};


// The pod's link: whether one answers on the module bus, and the senders of its two messages
// (none by default; the trace layer's registration fills it with the adapter's trigger pod).
struct TrPodLink {
    bool (*present)();
    void (*configure)(const std::uint8_t* message, int length);
    // The live input byte and the trigger-seen flag; false when the pod does not answer.
    bool (*status)(std::uint8_t* inputs, std::uint8_t* triggered);
};
TrPodLink& TRPOD_Link();

TrPodSettings& TRPOD_Settings();
// The configuration message of the settings (Time rounded to its step in place): 25 bytes, the
// payload at 16..24.
void TRPOD_BuildMessage(TrPodSettings& s, std::uint8_t* message);
void TRPOD_Reset();
int TRPOD_Group(CommandValue);
int TRPOD_StoreSettings(CommandValue);
void TRPOD_ResetForTests();
