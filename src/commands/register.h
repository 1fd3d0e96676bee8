// The general commands and printing: the printer drivers, the shell and file commands, the packers.
#pragma once

struct CommandEntry;

void COMMANDS_Register();
// The layer's general commands, included into the general command table.
const CommandEntry* COM_CommandsTable();
