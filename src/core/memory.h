// Heap blocks, per-command temporary blocks and chained arenas.
#pragma once
#include <cstddef>
#include <cstdint>

void* MEM_AllocRaw(std::size_t n);
void* MEM_AllocRaw2(std::size_t n);   // serves flagged arenas
void* MEM_AllocRaw3(std::size_t n);
void MEM_Free(void* block);
// Heap block; on failure "FATAL ERROR: out of memory" and a silent unwind.
void* MEM_Alloc(std::size_t n);
void* MEM_AllocChecked(std::size_t n);
[[noreturn]] void MEM_FailOutOfMemory();
void MEM_ShowOutOfMemory();

inline constexpr int MEM_TEMP_BLOCKS = 500;
// Block freed after the current command; null when 500 are live or the heap fails.
void* MEM_AllocTemp(std::size_t n);
// As MEM_AllocTemp; null shows "FATAL ERROR: out of temporary memory" and unwinds silently.
void* MEM_AllocTempChecked(std::size_t n);
void MEM_FreeTemp();
void MEM_ResetTempCount();
int MEM_TempCount();

// Arena chunk: header followed by the data area.
struct ArenaChunk {
    std::uint8_t* free;
    std::uint8_t* end;
    std::uint32_t settings;   // bits 0-23 threshold, bit 31 flagged arena
    std::uint32_t chunkSize;
    ArenaChunk* older;
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};
using Arena = ArenaChunk*;   // the caller keeps the newest chunk

inline constexpr std::uint32_t MEM_ARENA_FLAGGED = 0x80000000u;
inline constexpr std::uint32_t MEM_ARENA_THRESHOLD = 0x00FFFFFFu;

Arena MEM_CreateArena(std::uint32_t chunkSize, std::uint32_t threshold, bool flag);
Arena MEM_CreateArenaChecked(std::uint32_t chunkSize, std::uint32_t threshold, bool flag);
void* MEM_ArenaAlloc(Arena* arena, std::size_t n);
void MEM_ResetArena(Arena* arena);
void MEM_ReleaseArenaTo(Arena* arena, void* mark);
// Frees every chunk (the owner is done with the arena).
void MEM_DestroyArena(Arena* arena);

// Tests: make the raw allocators fail after `okCount` more successes (-1: never fail).
void MEM_SetFailAfter(int okCount);
