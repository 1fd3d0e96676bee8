// Start-up of the headless front end: command line, environment, configuration, drivers, main loop.
#pragma once

// Never returns normally except with the process exit code.
int GUI_ProcessStart(int argc, char** argv);
