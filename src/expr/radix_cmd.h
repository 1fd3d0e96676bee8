// RADIX: shows and sets the radix mode of number input (a general command).
#pragma once
#include "core/cmd.h"

int PAR_RadixCommand(CommandValue);
