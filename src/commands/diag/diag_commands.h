// The DIAG command set: the hidden service commands that the general table includes inline.
#pragma once

struct CommandEntry;

const CommandEntry* DIAG_CommandTable();
void DIAG_ResetCommands();
const CommandEntry* DIAG_InspectionWindowTable();   // COLOR, CHSET
const CommandEntry* DIAG_JamCommandTable();          // LOADJAM, LOADJBC
void DIAG_ResetJam();                                // the ports and options as at start   // no list, the service access closed
