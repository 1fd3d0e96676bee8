// The HELP commands and the help window over the online manual, and the context help that GUI
// help requests reach (a help window titled "Context Help", or the external viewer's macros).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

struct WindowRecord;

// Opens a help window at the topic found last (HELP_TopicPosition), stepped back one line.
// Mode 0 topic, 1 following the context, 2 the result of HELP.About.
WindowRecord* HELP_OpenWindow(int mode, const char* title);
// The lines of the topic a help window shows (up to the end of the topic).
std::vector<std::string> HELP_WindowTopicLines(WindowRecord* window);
// The key shown for a GUI help request: looked up; found, the context help window opens (or, with
// external help, the viewer jumps). False when the key is not in the manual.
bool HELP_ShowCurrentKey(const char* key);
// The external viewer's context string of a key ('#', '-', '/', ':' become '.', brackets 'A'/'E').
std::string HELP_ContextString(const std::string& key);
// The help keys HELP.REFERENCE writes for a command table (depth first, "Error" for a group
// without sub-table).
void HELP_CollectHelpKeys(const CommandEntry* table, std::vector<std::string>* keys);
// The lines of the HELP.TREE window for a command table.
std::vector<std::string> HELP_TreeLines(const CommandEntry* table);
int HELP_RegisterCommandTable(const CommandEntry* table);

const CommandEntry* HELP_GroupTable();
int HELP_Group(CommandValue value);
void HELP_ResetWindows();
