// The general commands and printing: the printer drivers, the shell and file commands, the packers.
#pragma once

void COMMANDS_Register();
