#include "link/standin/mapper.h"

#include "link/emu_state.h"
#include "link/message.h"

int EMU_SelectMapperModule(int) { return 0; }
std::uint32_t EMU_TranslateAddress(std::uint32_t*, std::uint32_t*, std::uint32_t* remaining) {
    *remaining = 0;
    return 0;
}
void EMU_SendMemoryToModules(LinkMessage* m) { m->bytes[LM_STATUS] = EMU_ERR_NOMEM; }
int EMU_MemoryModulesConfigured() { return 0; }
int EMU_DetectEmulationMemory() { return 0; }
