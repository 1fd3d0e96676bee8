// Stand-in for the model service's error report: with no models loaded there is no one to tell.
#pragma once

void SIM_ReportModelError(const char* text);
