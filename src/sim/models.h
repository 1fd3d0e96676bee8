// The loaded simulation models and what they registered: the model list in load order, the
// callback registrations per kind in registration order, the models' memory blocks and files, the
// model error report and the callback budget that bounds a model calling itself back.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "sim/simul.h"

struct FileObject;

struct SimModel {
    void* library = nullptr;
    std::string file;             // as typed
    char name[256] = {};          // filled by the model while it initialises
};

// One registered callback; its address is the handle the model holds.
struct SimRegistration {
    SimModel* model = nullptr;
    int kind = 0;                 // SIMUL_KIND_*
    simulCallback callback = nullptr;
    simulPtr privateWord = nullptr;
    int wide = 0;                 // the 64-bit record
    int channel = 0;              // terminal callbacks
};

const std::list<std::unique_ptr<SimModel>>& SIM_Models();
// The model inside SIMUL_Interface, null outside it.
SimModel* SIM_InitialisingModel();

// Shows the text as a literal message and stops the simulation (break callbacks).
void SIM_ReportModelError(const char* text);
// Counts one callback against the budget: false (and the report) when it is used up.
bool SIM_TakeCallback();

// Registrations of the simple kinds (reset, exit, command, go, break, terminal).
SimRegistration* SIM_Register(int kind, const char* service, simulCallback callback, simulPtr privateWord,
                              int wide, int channel);
// Calls every registration of the kind with a plain head record at the current time.
void SIM_CallAll(int kind);
// A typed character for a terminal channel: the first terminal callback of the channel.
int SIM_TerminalWrite(int channel, int character);
// SIM.<word>: the first command callback that answers ends the dispatch; 1 when one answered.
int SIM_DispatchCommand(simulInitRecord& record);

void* SIM_ModelAlloc(int size);
void SIM_ModelFree(void* block);
void* SIM_ModelOpenFile(const char* name, int flags);
void SIM_ModelCloseFile(void* file);
FileObject* SIM_ModelFile(void* handle);   // null for a handle the model does not hold

// Loads a model; false when the library, its entry or its answer refused it.
bool SIM_LoadModel(const char* file, simulInitRecord& record);
// Unloads the models with that file name (all for null); the count unloaded.
int SIM_UnloadModels(const char* file);

void SIM_ResetModelsForTests();
