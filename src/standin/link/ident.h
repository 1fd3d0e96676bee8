// Stand-in for the controller and module services: the identification block read and the host
// callbacks. Without a controller there is no block to read.
#pragma once
#include <cstdint>
#include <vector>

// 1 when the 256-byte block was read, else the failed status (the pending error is set).
int LINK_ReadIdentBlock(std::uint32_t address, std::uint8_t* block);
void LINK_InstallHostCallbacks();

// Tests: the blocks the next reads answer (one per read; empty: status 6).
void LINK_StandinSetIdentBlocks(const std::vector<std::vector<std::uint8_t>>& blocks);
int LINK_StandinIdentReads();
void LINK_StandinResetIdent();
