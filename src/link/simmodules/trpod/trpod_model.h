// The trigger pod of the simulated adapter (`SIMADAPTER=70`, its input byte in hex after a colon,
// e.g. `70:5A`): it keeps the configuration it is sent and answers the status with its inputs and
// whether, switched on in the DATA mode, its data pattern matches them.
#pragma once
#include <cstdint>

struct TrPodModel {
    std::uint8_t payload[9] = {};   // the last configuration's payload
    int configurations = 0;
    std::uint8_t inputs = 0;
};

TrPodModel& LINK_TrPodModel();
void LINK_RegisterTrPodModel();
void LINK_ResetTrPodModel();
