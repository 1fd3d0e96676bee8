// The process: the layers wired, then the front end registered and started.
#include "app/app.h"
#include "front/headless/register.h"
#include "front/headless/startup.h"

int APP_Main(int argc, char** argv) {
    APP_Wire();
    GUI_Register();
    return GUI_ProcessStart(argc, argv);
}
