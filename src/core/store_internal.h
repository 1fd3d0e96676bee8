// Shared by the STOre files only.
#pragma once
#include <string>

#include "core/cmd.h"

// Appends a line to the settings text being collected (nothing when none is).
void STO_AppendRawLine(const std::string& line);
// Creates the per-user temporary directory the default AutoSTOre name lies in, when it is that
// one; raises "#FILE_ERRACCESS" when the directory exists but is not a private one of this user.
void STO_PrepareAutoStoreDirectory(const std::string& name);

