// sYmbol.AddInfo.LOADASAP2: the calibration objects of an ASAP2 description file become add-info
// entries (address range, linear conversion, display format) of the symbol database.
#pragma once
#include "core/cmd.h"

int ASAP_LoadCommand(CommandValue value);
// Gives the symbol layer the command.
void ASAP_Register();
