// Code tagging: function entries (and returns) patched with jumps to trampolines that write one
// byte to the function's tag address, so the analyzer sees each entry and exit; the undo; and
// Data.ReRoute's scan for calls and branches to an address.
#pragma once
#include <cstdint>

#include "debug/address.h"

int DATA_TagCommand(std::intptr_t);
int DATA_TagFuncCommand(std::intptr_t);
int DATA_UntagFuncCommand(std::intptr_t);
int DATA_ReRouteCommand(std::intptr_t);

// Patches one function: 1 tagged, 0 not taggable, -1 emulator error, -2 patch area full.
int DATA_TagFunction(std::uint32_t codeStart, std::uint32_t codeEnd, std::uint32_t* patch, std::uint32_t patchEnd,
                     std::uint32_t entryTag, std::uint32_t exitTag, bool returns, int* locations);
void DATA_ResetTaggingForTests();
