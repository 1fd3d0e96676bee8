// Stand-in for the emulation-memory modules: there are none.
#pragma once
#include <cstdint>

struct LinkMessage;

int EMU_SelectMapperModule(int linkMode);
std::uint32_t EMU_TranslateAddress(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* remaining);
void EMU_SendMemoryToModules(LinkMessage* message);
int EMU_MemoryModulesConfigured();
int EMU_DetectEmulationMemory();
