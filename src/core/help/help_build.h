// Building the online manual from the message source kept in the repository (messages.txt).
//
// Source lines:
//   ; comment                      ignored, as are empty lines
//   KEY text                       an entry: the key, blanks, its first (indexed) line
//   | text                         one more line of the entry above (help topics)
// In texts, "{n}" or "{n:placeholder}" inserts inserted string n (1-127, not 10 or 13) and "\{"
// and "\\" stand for '{' and '\'. Each entry is preceded in the database by a heading line (byte 9
// and the key), the line the help window shows before a topic.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HelpSourceEntry {
    std::string key;
    std::vector<std::string> lines;  // encoded: control bytes in place
    int sourceLine = 0;
};

// Parses the source; false with a message naming the line on the first fault (bad or duplicate
// key, two keys that the index cannot tell apart, bad insertion).
bool HELP_ParseSource(const std::string& source, std::vector<HelpSourceEntry>* entries,
                      std::string* error);
// Parses and lays the database out; false with the message on a fault.
bool HELP_BuildDatabase(const std::string& source, std::vector<std::uint8_t>* database,
                        std::string* error);
