// Auto-load ranges: commands that run the first time symbols are needed inside their range.
#pragma once
#include <cstdint>

#include "core/cmd.h"

extern CommandEntry SYM_AutoLoadTable[];
int SYM_AutoLoadGroup(CommandValue value);
void SYM_ResetAutoLoad();
// Runs the command of the range holding the address unless it ran; 1 when one ran.
int SYM_AutoLoadForAddress(std::uint32_t address);
bool SYM_AutoLoadEntriesExist();
// Re-arms the ranges whose start lies in no loaded program (after the sources are reloaded).
void SYM_RecheckAutoLoad();
