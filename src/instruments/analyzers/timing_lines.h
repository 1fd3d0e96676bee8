// What the analyzer-type instruments tell the Timing window about their lines: trigger-condition
// markers, whether a line is recorded or clocks the recording, and the commands of the line popup.
#pragma once

struct TimingLineHooks;

// The port analyzer's and the probe trace method's, by their sources' kind.
void AMOD_RegisterTimingLines();
// The probe device's own, for its Timing windows.
const TimingLineHooks* ZB_DeviceTimingLines();
