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

}  // namespace

void* LINK_LoadSimulatorDll(simulProcessor* processor, simulInitRecord* init, const char* file) {
    // A bare name is a file of the current directory, not one of the library search path.
    const std::string path = std::strchr(file, '/') ? std::string(file) : "./" + std::string(file);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ShowSystemError();
        return nullptr;
    }
    dlerror();
    void* entry = dlsym(handle, kEntry);
    if (!entry) {
        ShowSystemError();
        dlclose(handle);
        return nullptr;
    }
    simulInterfaceFn fn;
    static_assert(sizeof fn == sizeof entry);
    std::memcpy(&fn, &entry, sizeof fn);
    if (fn(processor, init) != 1) {
        dlclose(handle);
        return nullptr;
    }
    return handle;
}

void LINK_FreeSimulatorDll(void* handle) {
    if (handle) dlclose(handle);
}
