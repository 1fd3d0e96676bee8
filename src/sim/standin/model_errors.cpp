#include "sim/standin/model_errors.h"

void SIM_ReportModelError(const char*) {}
