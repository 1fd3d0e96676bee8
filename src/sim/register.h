// The simulation layer's registration: its resets.
#pragma once

void SIM_Register();
