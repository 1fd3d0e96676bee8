// Process entry: wires the layers and hands the command line to the front end's start-up.
#include "app/app.h"
#include "front/headless/startup.h"

int main(int argc, char** argv) {
    APP_Wire();
    return GUI_ProcessStart(argc, argv);
}
