// The port analyzer's data files: the probe's common format with the port's flags (100MHZ in the
// double-sampling byte, LATCH in the next), written from the live records and loaded into the
// module's file source; and its EXPORT, the bus analyzer's over the port's records.
#pragma once
#include <cstdint>

#include "core/cmd.h"

struct TraceRecord;

int PORT_SaveCommand(CommandValue);
int PORT_LoadCommand(CommandValue);
int PORT_ExportCommand(CommandValue);
void PORT_ReadFileRecord(std::int32_t n, TraceRecord* out);
int PORT_FileState(int);
void PORT_CloseFile();
