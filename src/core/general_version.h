// The VERSION list: lines the devices add when asked for their versions (event -4). The list and
// its two adders are the least the general device needs until the general commands' VERSION
// window exists; that window reads the lines from here.
#pragma once
#include <string>
#include <vector>

void COM_AddVersionEntry(const char* text);
void COM_AddIndentedVersionLine(const char* text);
const std::vector<std::string>& COM_VersionLines();   // indented lines start with blanks
void COM_ClearVersionLines();

// The general device's version lines: the Host driver's texts, the program path with the Host
// banner, then "Operation System".
void GEN_AddVersionLines();
