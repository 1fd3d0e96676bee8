// The model loader: a host library opened by name, its entry called once.
#pragma once
#include "sim/simul.h"

// The library handle, or null: a library that cannot be loaded or lacks "SIMUL_Interface" shows
// the system's error text as a fatal error; one whose entry answers other than 1 is released
// without a message.
void* LINK_LoadSimulatorDll(simulProcessor* processor, simulInitRecord* init, const char* file);
void LINK_FreeSimulatorDll(void* handle);
