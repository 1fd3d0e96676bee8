// Shared between the manual and the message-line halves of the help module.
#pragma once

// Shows a fatal text on the message line (kind 0, no marker) and remembers it.
void HELP_ShowFatal(const char* text);
void HELP_ClearRecursion();
// The column of the failing argument that the error raise recorded (0 or less: none).
int HELP_CurrentErrorColumn();
void HELP_ResetManual();
void HELP_ResetMessages();
void HELP_ResetExternalHelp();
