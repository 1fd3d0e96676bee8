// The hardware-information lines of the version list: the records of the information memory of
// the controller and its modules (processor, memory sizes and speeds, revisions, serial numbers,
// operating time), each module under a header of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Whose labels the module-specific records (kinds 128 and up) take.
enum InfoBankKind { INFO_CONTROLLER, INFO_TRACE, INFO_MEMORY, INFO_TYPE7, INFO_H8S_POD, INFO_POD_ADAPTER, INFO_GENERIC };
// The lines "  label: text" of a 256-byte bank.
std::vector<std::string> EMU_InfoBankLines(const std::uint8_t* bank, InfoBankKind kind);
// The CONTROLLER bank (1) and, when asked, the TRACE bank (2) into the version list; with details
// their records, and always the closing line.
void EMU_AddControllerInfoLines(bool details, bool trace);
// Every module of the controller's module list (banks numbered from 1 in list order, a pod taking
// a second bank for its adapter) under a header of its own; with details their records and the
// closing line. False when the controller reported no modules.
bool EMU_AddModuleInfoLines(bool details);
