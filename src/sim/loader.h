// The model loader: a host library opened by name, its entry called once.
#pragma once
#include "sim/dformat.h"
#include "sim/simul.h"

// The library handle, or null: a library that cannot be loaded or lacks "SIMUL_Interface" shows
// the system's error text as a fatal error; one whose entry answers other than 1 is released
// without a message.
void* LINK_LoadSimulatorDll(simulProcessor* processor, simulInitRecord* init, const char* file);
void LINK_FreeSimulatorDll(void* handle);

// A protocol decoder library: its entry "PROTO_Interface" runs with (context, mode) and leaves its
// answer in *result; the handle (kept loaded) only when it answered 1. Missing library or entry:
// the system's error text as a fatal error. An error the entry raises unloads the library.
void* LINK_LoadProtocolDll(const char* file, void* context, int mode, int* result);
void LINK_FreeProtocolDll(void* handle);

// What the debugger offers a formatter library.
struct DformatCallbacks {
    dformatWriteWord writeWord;
    dformatReadWord readWord;
    dformatWriteBlock writeBlock;
    dformatReadBlock readBlock;
    dformatPrint print;
    dformatProgress progress;
};
// Loads a formatter library, hands it the callbacks, runs its job with the argument text and
// unloads it: the job's result, or 0 (the system's error text shown) when the library or one of
// its required entries is missing.
int LINK_LoadDformatDll(const char* file, const char* arguments, const DformatCallbacks& callbacks);
