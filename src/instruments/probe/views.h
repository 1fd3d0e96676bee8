// The probe's trigger view and ASYNC view, one of each for each user of the probe (the device
// "ZB::" and the trace method Probe), each over that user's settings and running that user's
// ASYNC commands.
#pragma once
#include <cstdint>
#include <string>

struct ZbViewUser {
    int user;                       // ZB_USER_DEVICE or ZB_USER_METHOD
    const char* asyncData;          // the commands a click of the ASYNC view runs
    const char* asyncClock;
    const char* triggerTitle;
    const char* asyncTitle;
    std::uint32_t triggerId, asyncId;
    const std::string& (*history)();   // the activity history, advanced
};
// The view commands (no arguments) of a user.
int ZB_OpenTriggerView(const ZbViewUser& u);
int ZB_OpenAsyncView(const ZbViewUser& u);
