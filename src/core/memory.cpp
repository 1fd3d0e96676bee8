#include "core/services.h"
#include "core/memory.h"

#include <cstdlib>

#include "core/error.h"

namespace {

struct MemoryState {
    int tempCount = 0;
    void* temp[MEM_TEMP_BLOCKS] = {};
    int failAfter = -1;   // tests: successes left before the raw allocators fail
};
MemoryState g_mem;

void* Raw(std::size_t n) {
    if (g_mem.failAfter == 0) return nullptr;
    if (g_mem.failAfter > 0) --g_mem.failAfter;
    return std::malloc(n ? n : 1);
}

[[noreturn]] void FailTemp() {
    HOST_Display().showMessageText("FATAL ERROR: out of temporary memory");
    HOST_Display().areaPrint("FATAL ERROR: out of temporary memory");
    CBF_RaiseError(nullptr);
}

std::uint32_t Settings(std::uint32_t threshold, bool flag) {
    return (threshold & MEM_ARENA_THRESHOLD) | (flag ? MEM_ARENA_FLAGGED : 0);
}

// A chunk with a data area of `area` bytes; free = data + used, end = data + area.
ArenaChunk* NewChunk(std::size_t area, std::size_t used, std::uint32_t settings, std::uint32_t chunkSize) {
    void* block = (settings & MEM_ARENA_FLAGGED) ? MEM_AllocRaw2(sizeof(ArenaChunk) + area)
                                                 : MEM_AllocRaw(sizeof(ArenaChunk) + area);
    if (!block) return nullptr;
    auto* c = static_cast<ArenaChunk*>(block);
    c->free = c->data() + used;
    c->end = c->data() + area;
    c->settings = settings;
    c->chunkSize = chunkSize;
    c->older = nullptr;
    return c;
}

bool Contains(ArenaChunk* c, const void* mark) {
    auto* p = static_cast<const std::uint8_t*>(mark);
    return p >= c->data() && p <= c->end;
}

// Replaces the oldest chunk `oldest` (already unlinked from newer ones) by an empty standard chunk.
ArenaChunk* EmptyOldest(ArenaChunk* oldest, std::uint32_t chunkSize, std::uint32_t settings) {
    if (oldest->chunkSize == chunkSize && oldest->settings == settings) {
        oldest->free = oldest->data();
        return oldest;
    }
    MEM_Free(oldest);
    ArenaChunk* fresh = NewChunk(chunkSize, 0, settings, chunkSize);
    if (!fresh) MEM_FailOutOfMemory();
    return fresh;
}

}  // namespace

void* MEM_AllocRaw(std::size_t n) { return Raw(n); }
void* MEM_AllocRaw2(std::size_t n) { return Raw(n); }
void* MEM_AllocRaw3(std::size_t n) { return Raw(n); }
void MEM_Free(void* block) { std::free(block); }

void* MEM_Alloc(std::size_t n) {
    void* p = MEM_AllocRaw(n);
    if (!p) MEM_FailOutOfMemory();
    return p;
}

void* MEM_AllocChecked(std::size_t n) { return MEM_Alloc(n); }

void MEM_ShowOutOfMemory() {
    HOST_Display().showMessageText("FATAL ERROR: out of memory");
    HOST_Display().areaPrint("FATAL ERROR: out of memory");
}

void MEM_FailOutOfMemory() {
    MEM_ShowOutOfMemory();
    CBF_RaiseError(nullptr);
}

void* MEM_AllocTemp(std::size_t n) {
    if (g_mem.tempCount >= MEM_TEMP_BLOCKS) return nullptr;
    void* p = MEM_AllocRaw(n);
    if (p) g_mem.temp[g_mem.tempCount++] = p;
    return p;
}

void* MEM_AllocTempChecked(std::size_t n) {
    void* p = MEM_AllocTemp(n);
    if (!p) FailTemp();
    return p;
}

void MEM_FreeTemp() {
    for (int i = 0; i < g_mem.tempCount; ++i) {
        MEM_Free(g_mem.temp[i]);
        g_mem.temp[i] = nullptr;
    }
    g_mem.tempCount = 0;
}

void MEM_ResetTempCount() { g_mem.tempCount = 0; }
int MEM_TempCount() { return g_mem.tempCount; }

Arena MEM_CreateArena(std::uint32_t chunkSize, std::uint32_t threshold, bool flag) {
    return NewChunk(chunkSize, 0, Settings(threshold, flag), chunkSize);
}

Arena MEM_CreateArenaChecked(std::uint32_t chunkSize, std::uint32_t threshold, bool flag) {
    Arena a = MEM_CreateArena(chunkSize, threshold, flag);
    if (!a) MEM_FailOutOfMemory();
    return a;
}

void* MEM_ArenaAlloc(Arena* arena, std::size_t n) {
    ArenaChunk* c = *arena;
    if (static_cast<std::size_t>(c->end - c->free) >= n) {
        void* p = c->free;
        c->free += n;
        return p;
    }
    std::uint32_t threshold = c->settings & MEM_ARENA_THRESHOLD;
    if (threshold && static_cast<std::size_t>(c->end - c->free) >= threshold) {
        // A dedicated block behind the current chunk keeps its free space for small requests.
        ArenaChunk* d = NewChunk(n, n, c->settings & MEM_ARENA_FLAGGED, static_cast<std::uint32_t>(n));
        if (!d) return nullptr;
        d->settings = 0;
        d->older = c->older;
        c->older = d;
        return d->data();
    }
    ArenaChunk* fresh = n < c->chunkSize ? NewChunk(c->chunkSize, n, c->settings, c->chunkSize)
                                         : NewChunk(n, n, c->settings, c->chunkSize);
    if (!fresh) return nullptr;
    fresh->older = c;
    *arena = fresh;
    return fresh->data();
}

void MEM_ResetArena(Arena* arena) {
    ArenaChunk* c = *arena;
    std::uint32_t chunkSize = c->chunkSize, settings = c->settings;
    while (c->older) {
        ArenaChunk* older = c->older;
        MEM_Free(c);
        c = older;
    }
    *arena = EmptyOldest(c, chunkSize, settings);
}

void MEM_ReleaseArenaTo(Arena* arena, void* mark) {
    ArenaChunk* c = *arena;
    std::uint32_t chunkSize = c->chunkSize, settings = c->settings;
    while (!Contains(c, mark)) {
        if (!c->older) {
            *arena = EmptyOldest(c, chunkSize, settings);
            return;
        }
        ArenaChunk* older = c->older;
        MEM_Free(c);
        c = older;
    }
    c->free = static_cast<std::uint8_t*>(mark);
    *arena = c;
}

void MEM_DestroyArena(Arena* arena) {
    ArenaChunk* c = *arena;
    while (c) {
        ArenaChunk* older = c->older;
        MEM_Free(c);
        c = older;
    }
    *arena = nullptr;
}

void MEM_SetFailAfter(int okCount) { g_mem.failAfter = okCount; }
