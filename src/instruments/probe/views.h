// The probe's trigger view and ASYNC view, one of each for each user of the probe (the device
// "ZB::" and the trace method Probe), each over that user's settings and running that user's
// commands: the trigger view's sources, delays, outputs, program file and TSYNC lines, the ASYNC
// view's time, mode, patterns and polarities.
#pragma once
#include <cstdint>
#include <string>

struct ZbViewUser {
    int user;                       // ZB_USER_DEVICE or ZB_USER_METHOD
    const char* prefix;             // of the commands the controls run ("A.")
    int asyncBits;                  // the lines of each ASYNC pattern the view shows
    const char* triggerTitle;
    const char* asyncTitle;
    std::uint32_t triggerId, asyncId;
    const std::string& (*history)();   // the activity history, advanced
    std::int8_t (*state)();            // the user's recording state
};
// The view commands (no arguments) of a user.
int ZB_OpenTriggerView(const ZbViewUser& u);
int ZB_OpenAsyncView(const ZbViewUser& u);
