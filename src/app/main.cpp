// The process: the layers wired, then a front end registered and started: the Qt front end when a
// display is at hand (DISPLAY or WAYLAND_DISPLAY), the headless one otherwise; ZQ7FRONT=headless
// or ZQ7FRONT=qt decides instead.
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "front/headless/register.h"
#include "front/headless/startup.h"
#ifdef ZQ7_HAVE_QT
#include "front/qt/qt_front.h"
#endif

namespace {

#ifdef ZQ7_HAVE_QT
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
#endif

bool UseQtFront() {
#ifdef ZQ7_HAVE_QT
    const char* choice = std::getenv("ZQ7FRONT");
    if (choice && std::strcmp(choice, "qt") == 0) return true;
    if (choice && std::strcmp(choice, "headless") == 0) return false;
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

}  // namespace

int APP_Main(int argc, char** argv) {
    APP_Wire();
#ifdef ZQ7_HAVE_QT
    if (UseQtFront()) {
        qtfe::GUI_Register();
        return qtfe::GUI_ProcessStart(argc, argv);
    }
#endif
    GUI_Register();
    return GUI_ProcessStart(argc, argv);
}
