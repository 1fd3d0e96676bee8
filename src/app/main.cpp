// The process: the layers wired, then a front end registered and started: the Qt front end when a
// display is at hand (DISPLAY or WAYLAND_DISPLAY), the headless one otherwise; ZQ7FRONT=headless
// or ZQ7FRONT=qt decides instead. The Qt front end is a module loaded only then, so that a batch
// run starts without the Qt libraries.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/app.h"
#include "front/headless/register.h"
#include "front/headless/startup.h"

namespace {

#ifdef ZQ7_HAVE_QT
constexpr const char* kQtModule = "zq7qt.so";   // beside the program, or in PREFIX/lib/zq7
constexpr const char* kQtEntry = "ZQ7_QtFrontMain";
using QtFrontMain = int (*)(int, char**);

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool UseQtFront() {
    const char* choice = std::getenv("ZQ7FRONT");
    if (choice && std::strcmp(choice, "qt") == 0) return true;
    if (choice && std::strcmp(choice, "headless") == 0) return false;
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// The module's entry; null (with the loader's reason on stderr) when it cannot be loaded.
QtFrontMain LoadQtFront() {
    std::error_code error;
    const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (const std::filesystem::path& file : {own / kQtModule, own.parent_path() / "lib" / "zq7" / kQtModule}) {
        if (!std::filesystem::exists(file, error)) continue;
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!module) {
            std::fprintf(stderr, "zq7: the Qt front end did not load: %s\n", dlerror());
            return nullptr;
        }
        return reinterpret_cast<QtFrontMain>(dlsym(module, kQtEntry));
    }
    std::fprintf(stderr, "zq7: the Qt front end %s is not installed\n", kQtModule);
    return nullptr;
}
#endif

}  // namespace

int APP_Main(int argc, char** argv) {
    APP_Wire();
#ifdef ZQ7_HAVE_QT
    if (UseQtFront()) {
        if (QtFrontMain qtMain = LoadQtFront()) return qtMain(argc, argv);
    }
#endif
    GUI_Register();
    return GUI_ProcessStart(argc, argv);
}
