#include "front/headless/startup.h"

int GUI_ProcessStart(int, char**) { return 0; }
