// The script interpreter's windows: the script list (PLIST) and the macro window (PMACRO).
#pragma once
#include <string>
#include <vector>

struct WindowRecord;

// Rows of the script list: the text, where its comment starts (-1 none), and whether it is the
// breakpoint line or the next line to execute.
struct VlqListRow {
    std::string text;
    int commentStart = -1;
    bool breakpoint = false;
    bool next = false;
};
std::vector<VlqListRow> VLQ_ScriptListRows();

// The script list, scrolled to firstLine (1-based; 0: following the next line to execute).
WindowRecord* VLQ_OpenPlistWindow(int firstLine);
WindowRecord* VLQ_OpenMacroWindow();
