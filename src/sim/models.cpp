#include "sim/models.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/files/file.h"
#include "sim/hooks.h"
#include "sim/loader.h"
#include "sim/memmap.h"
#include "sim/ports.h"
#include "sim/services.h"
#include "sim/simtime.h"

namespace {

constexpr std::size_t kMessageMax = 4096;

struct Allocation {
    SimModel* model;
    std::unique_ptr<std::uint8_t[]> bytes;
};

struct ModelFile {
    SimModel* model;
    FileObject* file;
};

struct ModelState {
    std::list<std::unique_ptr<SimModel>> models;
    SimModel* initialising = nullptr;
    std::list<SimRegistration> registrations;   // every simple kind, in registration order
    std::list<Allocation> allocations;
    std::list<ModelFile> files;
};
ModelState g_models;


void ForgetModel(SimModel* model) {
    g_models.registrations.remove_if([model](const SimRegistration& r) { return r.model == model; });
    SIM_RemoveTimersOf(model);
    SIM_BusRegistrations().remove_if([model](const SimBusRegistration& r) { return r.model == model; });
    SIM_RemovePortChangesOf(model);
    g_models.allocations.remove_if([model](const Allocation& a) { return a.model == model; });
    for (auto it = g_models.files.begin(); it != g_models.files.end();) {
        if (it->model != model) {
            ++it;
            continue;
        }
        FILE_Close(it->file);
        it = g_models.files.erase(it);
    }
}

void CallKindOf(int kind, const SimModel* only) {
    // A copy: a callback may unload, register or stop.
    std::vector<SimRegistration> calls;
    for (const SimRegistration& r : g_models.registrations)
        if (r.kind == kind && (!only || r.model == only)) calls.push_back(r);
    for (const SimRegistration& r : calls) {
        simulCallbackHead head{static_cast<simulWord>(kind), 0, SIM_Now()};
        r.callback(SIM_Processor(), &head, r.privateWord);
    }
}

}  // namespace

const std::list<std::unique_ptr<SimModel>>& SIM_Models() { return g_models.models; }
SimModel* SIM_InitialisingModel() { return g_models.initialising; }

void SIM_ReportModelError(const char* text) {
    std::string key = "!!";
    key.append(text, std::min(std::strlen(text), kMessageMax - 3));
    SIM_Hooks().showMessage(key.c_str());
    SIM_StopSimulation();
}

bool SIM_TakeCallback() {
    if (--SIM_CallbackBudget() >= 0) return true;
    SIM_CallbackBudget() = 0;
    SIM_ReportModelError("too many callbacks, possible callback recursion");
    return false;
}

SimRegistration* SIM_Register(int kind, const char* service, simulCallback callback, simulPtr privateWord,
                              int wide, int channel) {
    SimModel* model = g_models.initialising;
    if (!model) {
        SIM_ReportModelError((std::string(service) + " called from outside SIMUL_Init").c_str());
        return nullptr;
    }
    try {
        g_models.registrations.push_back(SimRegistration{model, kind, callback, privateWord, wide, channel});
    } catch (const std::bad_alloc&) {
        SIM_ReportModelError((std::string(service) + " out of memory").c_str());
        return nullptr;
    }
    return &g_models.registrations.back();
}

void SIM_CallAll(int kind) { CallKindOf(kind, nullptr); }

int SIM_TerminalWrite(int channel, int character) {
    for (const SimRegistration& r : g_models.registrations) {
        if (r.kind != SIMUL_KIND_TERMINAL || r.channel != channel) continue;
        if (!SIM_TakeCallback()) return -1;
        simulTerminalRecord rec{{SIMUL_KIND_TERMINAL, 0, SIM_Now()}, static_cast<simulWord>(character)};
        return r.callback(SIM_Processor(), &rec, r.privateWord);
    }
    return -1;
}

int SIM_DispatchCommand(simulInitRecord& record) {
    std::vector<SimRegistration> calls;
    for (const SimRegistration& r : g_models.registrations)
        if (r.kind == SIMUL_KIND_COMMAND) calls.push_back(r);
    for (const SimRegistration& r : calls) {
        record.head = simulCallbackHead{SIMUL_KIND_COMMAND, 0, SIM_Now()};
        record.modelName = r.model->name;
        if (r.wide) {
            record.argpChosen.w64 = record.argpValue64;
            record.argpChosen2.w64 = record.argpAddress64;
        } else {
            record.argpChosen.w32 = record.argpValue2;
            record.argpChosen2.w32 = record.argpAddress;
        }
        if (r.callback(SIM_Processor(), &record, r.privateWord) != 0) return 1;
    }
    return 0;
}

void* SIM_ModelAlloc(int size) {
    SimModel* model = g_models.initialising;
    if (!model) {
        SIM_ReportModelError("SIMUL_Alloc called from outside SIMUL_Init");
        return nullptr;
    }
    const std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 0;
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[n ? n : 1]());
    if (!bytes) {
        SIM_ReportModelError("SIMUL_Alloc out of memory");
        return nullptr;
    }
    void* p = bytes.get();
    g_models.allocations.push_back(Allocation{model, std::move(bytes)});
    return p;
}

void SIM_ModelFree(void* block) {
    g_models.allocations.remove_if([block](const Allocation& a) { return a.bytes.get() == block; });
}

void* SIM_ModelOpenFile(const char* name, int flags) {
    SimModel* model = g_models.initialising;
    if (!model) {
        SIM_ReportModelError("SIMUL_OpenFile called from outside SIMUL_Init");
        return nullptr;
    }
    std::uint32_t open = FILE_FLAG_RESERVED30;
    if (flags & SIMUL_FILE_READ) open = FILE_FLAG_RESERVED30 | FILE_FLAG_READ;
    if (flags & SIMUL_FILE_READWRITE) open = FILE_FLAG_RESERVED30 | FILE_FLAG_READ | FILE_FLAG_WRITE;
    if (flags & SIMUL_FILE_TEXT) open += FILE_FLAG_RESERVED30;
    if ((flags & SIMUL_FILE_CREATE) && !(flags & SIMUL_FILE_APPEND))
        open += FILE_FLAG_OPEN_ALWAYS | FILE_FLAG_CREATE | FILE_FLAG_WRITE | FILE_FLAG_READ;
    FileObject* f = FILE_Open(name, open);
    if (!f) return nullptr;
    if (flags & SIMUL_FILE_APPEND) FILE_Seek(f, FILE_GetSize(f));
    try {
        g_models.files.push_back(ModelFile{model, f});
    } catch (const std::bad_alloc&) {
        FILE_Close(f);
        SIM_ReportModelError("SIMUL_OpenFile out of memory");
        return nullptr;
    }
    return f;
}

FileObject* SIM_ModelFile(void* handle) {
    for (const ModelFile& f : g_models.files)
        if (f.file == handle) return f.file;
    return nullptr;
}

void SIM_ModelCloseFile(void* handle) {
    for (auto it = g_models.files.begin(); it != g_models.files.end(); ++it) {
        if (it->file != handle) continue;
        FILE_Close(it->file);
        g_models.files.erase(it);
        return;
    }
}

bool SIM_LoadModel(const char* file, simulInitRecord& record) {
    auto model = std::make_unique<SimModel>();
    model->file = file;
    record.modelName = model->name;
    g_models.initialising = model.get();
    void* library = LINK_LoadSimulatorDll(SIM_Processor(), &record, file);
    g_models.initialising = nullptr;
    if (!library) {
        // What a refused model registered would point into the released library.
        ForgetModel(model.get());
        SIM_RebuildAccessMap();
        return false;
    }
    model->library = library;
    g_models.models.push_back(std::move(model));
    SIM_RebuildAccessMap();
    return true;
}

int SIM_UnloadModels(const char* file) {
    int n = 0;
    for (auto it = g_models.models.begin(); it != g_models.models.end();) {
        SimModel* m = it->get();
        if (file && m->file != file) {
            ++it;
            continue;
        }
        CallKindOf(SIMUL_KIND_EXIT, m);
        ForgetModel(m);
        LINK_FreeSimulatorDll(m->library);
        it = g_models.models.erase(it);
        ++n;
    }
    if (n) SIM_RebuildAccessMap();
    return n;
}

void SIM_ResetModelsForTests() {
    for (const auto& m : g_models.models) ForgetModel(m.get());
    for (const auto& m : g_models.models) LINK_FreeSimulatorDll(m->library);
    g_models = ModelState{};
}
