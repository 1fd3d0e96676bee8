// Process entry: hands the command line to the front end's start-up.
#include "front/headless/startup.h"

int main(int argc, char** argv) { return GUI_ProcessStart(argc, argv); }
