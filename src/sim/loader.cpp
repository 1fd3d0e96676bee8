/*
 * Opens libraries with dlopen, looks their entries up by name and calls them. The simulator and
 * protocol loaders hand the handle to the caller, who releases it with the matching free function;
 * the formatter loader opens, runs and unloads within one call. Failures are reported from
 * dlerror, whose text a later dl call may replace, so each error path shows it before dlclose.
 */
#include "sim/loader.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "core/services.h"

namespace {

constexpr const char* kEntry = "SIMUL_Interface";

void ShowSystemError() {
    const char* e = dlerror();
    std::string text = e ? e : "";
    while (!text.empty() && static_cast<unsigned char>(text.back()) < ' ') text.pop_back();
    HOST_Display().showFatalError(text.c_str());
}

// A bare name is a file of the current directory, not one of the library search path.
void* Open(const char* file) {
    const std::string path = std::strchr(file, '/') ? std::string(file) : "./" + std::string(file);
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The entry as a function pointer of its type; null when the library lacks it.
template <class Fn>
Fn Entry(void* handle, const char* name) {
    // Clears any older error, so that a text found after a failed lookup belongs to this lookup.
    dlerror();
    void* entry = dlsym(handle, name);
    Fn fn = nullptr;
    static_assert(sizeof fn == sizeof entry);
    // Copies the bits because a plain cast from an object pointer to a function pointer is only
    // conditionally supported in C++.
    if (entry) std::memcpy(&fn, &entry, sizeof fn);
    return fn;
}

}  // namespace

void* LINK_LoadSimulatorDll(simulProcessor* processor, simulInitRecord* init, const char* file) {
    void* handle = Open(file);
    if (!handle) {
        ShowSystemError();
        return nullptr;
    }
    const auto fn = Entry<simulInterfaceFn>(handle, kEntry);
    if (!fn) {
        ShowSystemError();
        dlclose(handle);
        return nullptr;
    }
    if (fn(processor, init) != 1) {
        dlclose(handle);
        return nullptr;
    }
    return handle;
}

void LINK_FreeSimulatorDll(void* handle) {
    if (handle) dlclose(handle);
}

void* LINK_LoadProtocolDll(const char* file, void* context, int mode, int* result) {
    using ProtocolEntry = int (*)(void*, int);
    void* handle = Open(file);
    const auto fn = handle ? Entry<ProtocolEntry>(handle, "PROTO_Interface") : nullptr;
    if (!fn) {
        ShowSystemError();
        if (handle) dlclose(handle);
        return nullptr;
    }
    // Unloads on every way out, an exception from the entry included, until the handle is cleared
    // below for an answer of 1.
    struct Unload {
        void* handle;
        ~Unload() {
            if (handle) dlclose(handle);
        }
    } unload{handle};
    *result = fn(context, mode);
    if (*result != 1) return nullptr;
    unload.handle = nullptr;
    return handle;
}

void LINK_FreeProtocolDll(void* handle) {
    if (handle) dlclose(handle);
}

int LINK_LoadDformatDll(const char* file, const char* arguments, const DformatCallbacks& callbacks) {
    void* handle = Open(file);
    if (!handle) {
        ShowSystemError();
        return 0;
    }
    struct Unload {
        void* handle;
        ~Unload() { dlclose(handle); }
    } unload{handle};
    // Each lookup runs only if the one before succeeded, so the error shown names the first
    // missing entry.
    const auto init = Entry<dformatInitApi>(handle, DFORMAT_INIT_API);
    const auto print = init ? Entry<dformatSetPrint>(handle, DFORMAT_SET_PRINT) : nullptr;
    const auto progress = print ? Entry<dformatSetProgress>(handle, DFORMAT_SET_PROGRESS) : nullptr;
    const auto entry = progress ? Entry<dformatJob>(handle, DFORMAT_ENTRY) : nullptr;
    if (!entry) {
        ShowSystemError();
        return 0;
    }
    init(callbacks.writeWord, callbacks.readWord);
    print(callbacks.print);
    progress(callbacks.progress);
    // The block callbacks are optional: without this entry the job still runs.
    if (const auto blocks = Entry<dformatInitBlockApi>(handle, DFORMAT_INIT_BLOCK_API))
        blocks(callbacks.writeBlock, callbacks.readBlock);
    const auto msys = Entry<dformatJob>(handle, DFORMAT_MSYS_ENTRY);
    // The job's result is computed before the guard unloads the library.
    return (msys ? msys : entry)(arguments);
}
