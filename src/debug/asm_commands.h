// The assembler commands of the debugger's Data group (Data.Assemble, Data.PROGRAM, Data.ReProgram).
#pragma once

#include "core/cmd.h"
#include "debug/address.h"

const CommandEntry* EMU_DataGroupTable();
int EMU_DataGroup(CommandValue subTable);
// The address behind the code written last: where Data.Assemble without an address goes on.
AddressValue EMU_AssemblerNextAddress();
void EMU_ResetAssemblerCommands();
// Where the labels of a compiled source go: the symbol database's user symbols (installed by the
// composition root; without it the labels stay the assembler's own).
struct AsmLabelSink {
    void (*add)(std::uint32_t address, std::uint32_t accessClass, const char* name) = nullptr;
    void (*finish)() = nullptr;
};
void EMU_SetAssemblerLabelSink(const AsmLabelSink& sink);
