// The assembler-listing loader of sYmbol.LOAD.HPASM, HPASM2, IAR and GHILLS: the source lines of a
// listing become the text of one module's source and the listed addresses its line records.
#pragma once

#include "core/cmd.h"

// The command of each listing format (its value a SymListingFormat).
int LISTING_LoadCommand(CommandValue format);
// Gives the symbol database's sYmbol.LOAD group the loader.
void LISTING_Register();
