// Stand-in for the extension loader until it is built: nothing loads; each load request is
// recorded (file name and arguments) so that the routing of extension files shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Loads an extension file with the configuration's arguments (20): true when it loaded.
bool EXT_Load(const char* name, const std::uint32_t* args);
// Unloads the extension; the reserved task ids become 0 and 1.
void EXT_Reset();

struct ExtLoadRequest {
    std::string name;
    std::vector<std::uint32_t> args;
};
const std::vector<ExtLoadRequest>& EXT_StandinLoadRequests();
void EXT_StandinResetRequests();
