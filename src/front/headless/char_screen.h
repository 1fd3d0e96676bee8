// The headless front end's character-mode display option: it answers the capability query as a
// character screen (no GUI, an absolute pointer), decodes the character-screen lists into a screen
// model with attributes, and takes mouse events from a test or a script into the window system's
// input queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The capability answer of a character screen of that size (369 bytes).
void GUI_CharScreenCapabilities(std::uint8_t* answer, int columns, int lines);
// The SCREEN driver of the option: the capability query, and lists into the model.
void GUI_CharScreenDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);

struct CharScreenModel {
    int columns = 0, lines = 0;
    std::vector<std::uint32_t> cells;   // attribute << 8 | character, line by line
    int lists = 0;
    bool failed = false;                // a list the model could not read
    std::vector<std::vector<std::uint8_t>> recent;   // the last lists as received (at most 16)
    std::uint32_t Cell(int column, int line) const;
};
void GUI_CharModelReset(int columns, int lines);
const CharScreenModel& GUI_CharModel();
// One line of characters (trailing blanks removed); with attributes, each cell as "aa:c".
std::string GUI_CharModelLine(int line);
std::string GUI_CharModelText();

// Mouse events: the pointer moves to the cell's centre, then the button code (0: none) follows.
void GUI_CharMouse(int column, int line, std::uint16_t button);
void GUI_CharKey(std::uint16_t code);
// A script line: "move C L", "press C L", "release C L", "click C L", "key HHHH".
bool GUI_CharInputLine(const std::string& line);
