// The windows of the SYStem group: the SYStem window of either variant and the MultiCore window,
// forms whose fields run the SYStem commands they show.
#pragma once
#include <string>

struct CommandEntry;
struct WindowRecord;

// The CPU choice list of a CPU table from its first CPU record: every CPU not disabled, by its
// long name (else its keyword), comma-separated.
std::string EMU_BuildCpuChoiceList(const CommandEntry* firstCpu);
WindowRecord* EMU_SystemWindow();
WindowRecord* EMU_VothSystemWindow();
WindowRecord* EMU_MultiCoreWindow();
