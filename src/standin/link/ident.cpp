/*
 * Replays queued blocks in order, one per read, and counts reads, failed ones included.
 */
#include "standin/link/ident.h"

#include <cstring>

#include "link/emu_state.h"

namespace {

struct IdentStandin {
    std::vector<std::vector<std::uint8_t>> blocks;
    std::size_t next = 0;
    int reads = 0;
};
IdentStandin g_id;

}  // namespace

int LINK_ReadIdentBlock(std::uint32_t, std::uint8_t* block) {
    ++g_id.reads;
    if (g_id.next >= g_id.blocks.size() || g_id.blocks[g_id.next].size() != 256) {
        // A block of the wrong size is used up by its failed read; past the end the position
        // stays.
        if (g_id.next < g_id.blocks.size()) ++g_id.next;
        return EMU_SetError(6);
    }
    std::memcpy(block, g_id.blocks[g_id.next++].data(), 256);
    return EMU_SetError(1);
}

void LINK_InstallHostCallbacks() {}

void LINK_StandinSetIdentBlocks(const std::vector<std::vector<std::uint8_t>>& blocks) {
    // Rewinds to the first block but leaves the read count running.
    g_id.blocks = blocks;
    g_id.next = 0;
}
int LINK_StandinIdentReads() { return g_id.reads; }
void LINK_StandinResetIdent() { g_id = IdentStandin{}; }
