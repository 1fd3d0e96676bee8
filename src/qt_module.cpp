// The entry of the Qt front end as a loadable module (zq7qt.so): the program looks this symbol up
// only when the GUI is chosen, so that a headless run never maps the Qt libraries.
#include "front/qt/qt_front.h"

extern "C" __attribute__((visibility("default"))) int ZQ7_QtFrontMain(int argc, char** argv);

extern "C" int ZQ7_QtFrontMain(int argc, char** argv) {
    qtfe::GUI_Register();
    return qtfe::GUI_ProcessStart(argc, argv);
}
