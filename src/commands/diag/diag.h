// The DIAG command set: the hidden service commands that the general table includes inline.
#pragma once

struct CommandEntry;

const CommandEntry* DIAG_CommandTable();
void DIAG_ResetCommands();
const CommandEntry* DIAG_InspectionWindowTable();   // COLOR, CHSET   // no list, the service access closed
