// The command log (LOG): every completed command line into a text file, behind its prompt.
#pragma once
#include "core/cmd.h"

// Writes "//" when the command asked for a comment, a blank, the line and the line end; only
// while a log is open and not suspended. The comment flag is cleared afterwards.
void COM_LogCommand(const char* line);
// The current command is logged as a "//" comment (LOG.ON, HISTory.Set, AutoSTOre).
void COM_LogAsComment();
// A new line starts: the comment flag of the previous one does not carry over.
void COM_ResetLogComment();
void COM_CloseLog();
bool COM_LogIsOpen();
int COM_LogSuspension();
const char* COM_LogFileName();
// "log to NAME[ OFF...]" or "log closed." into buffer (at least 300 bytes).
void COM_LogStatusText(char* buffer);

// The LOG group: its sub-command table and the group handler that shows the status around it.
const CommandEntry* COM_LogGroupTable();
int COM_LogGroup(CommandValue subTable);

// Tests: log closed, flags cleared.
void COM_ResetLog();
