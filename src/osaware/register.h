// The OS-awareness and simulation-model layer's registration.
#pragma once

void SIMMODEL_Register();
