// The assembler commands of the debugger's Data group (Data.Assemble, Data.PROGRAM, Data.ReProgram).
#pragma once

#include "core/cmd.h"
#include "debug/address.h"

const CommandEntry* EMU_DataGroupTable();
int EMU_DataGroup(CommandValue subTable);
// The address behind the code written last: where Data.Assemble without an address goes on.
AddressValue EMU_AssemblerNextAddress();
void EMU_ResetAssemblerCommands();
