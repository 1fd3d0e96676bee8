// The USR: access class: every access of it is served by a routine in the target that
// Data.USRACCESS names, through a request block in a communication buffer.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct LinkMessage;

int DATA_UsrAccessCommand(std::intptr_t);
// An answer-shaped message, or null when the routine does not serve USR: (not configured).
LinkMessage* DATA_UsrAccessRead(AddressValue address, std::uint32_t length, int width);
LinkMessage* DATA_UsrAccessWrite(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data);
// A system mode change: a configured routine is disabled until the command is given again.
void DATA_UsrAccessSystemUp();
// The routine runs of the last accesses (tests).
int DATA_UsrAccessRuns();
void DATA_ResetUsrAccessForTests();
