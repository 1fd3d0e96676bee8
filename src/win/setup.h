// SETUP: user-interface settings that are not part of the configuration file (update rate, backup
// files, tab size, sound ...) and the colour palette, which is also written back into the
// configuration file's "SCREEN=" section and passed to the SCREEN driver.
#pragma once

#include <cstdint>
#include <string>

#include "core/cmd.h"

inline constexpr int SETUP_COLOURS = 48;

struct SetupColour {
    bool isDefault = true;
    unsigned red = 0, green = 0, blue = 0;
};
const SetupColour& SETUP_Colour(int index);
// The palette lines of a configuration text's "SCREEN=" section (all entries default first).
void SETUP_ReadPalette(const std::string& configText);
// The configuration text with its palette lines rewritten from the palette.
std::string SETUP_WritePalette(const std::string& configText);
// The configuration file SETUP.COLOR rewrites (the -c name without its ",script" part by default).
void SETUP_SetConfigFile(const char* path);
const std::string& SETUP_ConfigFile();

// The GUI's answer to the colour window's colour request: the usage index byte, then red, green and
// blue as 32-bit numbers; an index beyond the palette is ignored.
void SETUP_ApplyColourAnswer(const std::uint8_t* answer);

const CommandEntry* SETUP_GroupTable();
int SETUP_Group(CommandValue value);
void SETUP_Reset();
