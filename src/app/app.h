// The composition root: wires the layers together at start.
#pragma once

struct CommandEntry;

// Registers every layer (its services, resets, devices, STOre items) and installs the general
// command table. Called once, before the front end starts the process; tests call it too.
void APP_Wire();
const CommandEntry* APP_GeneralCommandTable();
