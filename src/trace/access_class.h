// The Analyzer's access class: the class by which addresses taken from the trace (the address
// pop-up's commands) reach memory, so that they can be read while the target runs.
#pragma once
#include <cstdint>
#include <string>

#include "core/cmd.h"
#include "debug/address.h"

// Analyzer.ACCESS [<class>]: none clears the class.
int ANA_AccessCommand(CommandValue);
// Gives the address the class the setting asks for; leaves it without an Analyzer, when it
// already names run-time or host access, and while the target is stopped unless a class is set.
void ANA_ApplyAccessClass(AddressValue* address);
// The class as the state window shows it: "", "VM:" or the class prefix.
std::string ANA_AccessClassText();
