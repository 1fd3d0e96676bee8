// The composition root: wires the layers together at start.
#pragma once

struct CommandEntry;

// Registers every layer (its services, resets, devices, STOre items) and installs the general
// command table. Called once, before the front end starts the process; tests call it too.
void APP_Wire();
// The process: wires the layers, registers the front end and hands it the command line.
int APP_Main(int argc, char** argv);
const CommandEntry* APP_GeneralCommandTable();
