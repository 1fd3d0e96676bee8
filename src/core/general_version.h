// The VERSION list: lines the devices add when asked for their versions (event -4 software, -3
// hardware); the VERSION windows of the general commands show them.
#pragma once
#include <string>
#include <vector>

// Appends a line; the new line count.
int COM_AddVersionLine(const char* text);
// The same, for the callers of the two other names.
void COM_AddVersionEntry(const char* text);
void COM_AddVersionText(const char* text);
// The line with three blanks before it.
void COM_AddIndentedVersionLine(const char* text);
// The file's full path: the name expanded in the system directory, else the two joined.
void COM_AddVersionFileLine(const char* name);
const std::vector<std::string>& COM_VersionLines();   // indented lines start with blanks
void COM_ClearVersionLines();

// The general device's version lines: the Host driver's texts, the program path with the Host
// banner, then "Operation System".
void GEN_AddVersionLines();
