#include "link/simmem.h"

namespace {

int NoRead(std::uint32_t, std::uint32_t, int, int, std::uint32_t* value) {
    *value = 0;
    return -1;
}
int NoWrite(std::uint32_t, std::uint32_t, int, int, std::uint32_t) { return -1; }
int NoBlockRead(std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t, int) { return 16; }
int NoBlockWrite(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t, int) { return 16; }
void NoReset(int) {}
void NoRebuild() {}
std::uint8_t** NoPages() { return nullptr; }

LinkSimulatorMemory g_simmem{NoRead, NoWrite, NoBlockRead, NoBlockWrite, NoReset, NoRebuild, NoPages};

}  // namespace

LinkSimulatorMemory& LINK_SimulatorMemory() { return g_simmem; }
