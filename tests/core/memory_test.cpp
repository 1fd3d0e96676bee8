#include <gtest/gtest.h>

#include "core/memory.h"
#include "core_fixture.h"

using Memory = CoreTest;

TEST_F(Memory, FiveHundredTemporaryBlocksThenRefused) {
    for (int i = 0; i < MEM_TEMP_BLOCKS; ++i) ASSERT_NE(MEM_AllocTemp(16), nullptr);
    EXPECT_EQ(MEM_AllocTemp(16), nullptr);
    int r = CBF_RunCatching([] { MEM_AllocTempChecked(16); });
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(CBF_Failed());   // a fatal text, not a message key
    EXPECT_EQ(WIN_MessageLineText(), "FATAL ERROR: out of temporary memory");
    EXPECT_NE(AREA_Text().find("FATAL ERROR: out of temporary memory"), std::string::npos);
    // The per-command clean-up frees them all.
    HOST_FinishCommand(0);
    EXPECT_EQ(MEM_TempCount(), 0);
    EXPECT_NE(MEM_AllocTemp(16), nullptr);
}

TEST_F(Memory, HeapFailureIsFatalForTheCommandOnly) {
    MEM_SetFailAfter(0);
    EXPECT_EQ(CBF_RunCatching([] { MEM_Alloc(8); }), 0);
    EXPECT_EQ(WIN_MessageLineText(), "FATAL ERROR: out of memory");
    EXPECT_EQ(MEM_AllocTemp(8), nullptr);
    EXPECT_EQ(MEM_TempCount(), 0);
    MEM_SetFailAfter(-1);
}

struct ArenaTest : CoreTest {
    Arena a = nullptr;
    void TearDown() override {
        if (a) MEM_DestroyArena(&a);
        CoreTest::TearDown();
    }
    static int Chunks(Arena a) {
        int n = 0;
        for (ArenaChunk* c = a; c; c = c->older) ++n;
        return n;
    }
};

TEST_F(ArenaTest, ExactFitStaysInTheChunk) {
    a = MEM_CreateArena(100, 0, false);
    ArenaChunk* first = a;
    auto* p = static_cast<std::uint8_t*>(MEM_ArenaAlloc(&a, 60));
    auto* q = static_cast<std::uint8_t*>(MEM_ArenaAlloc(&a, 40));
    EXPECT_EQ(a, first);
    EXPECT_EQ(q, p + 60);
    EXPECT_EQ(a->free, a->end);
    // One more byte needs a new standard chunk that becomes current.
    MEM_ArenaAlloc(&a, 1);
    EXPECT_NE(a, first);
    EXPECT_EQ(a->older, first);
    EXPECT_EQ(a->end - a->data(), 100);
    EXPECT_EQ(a->free - a->data(), 1);
}

TEST_F(ArenaTest, LargeRequests) {
    // Below the threshold of free bytes: a chunk of exactly the request's size becomes current.
    a = MEM_CreateArena(100, 50, false);
    MEM_ArenaAlloc(&a, 80);
    ArenaChunk* first = a;
    void* big = MEM_ArenaAlloc(&a, 300);
    EXPECT_NE(a, first);
    EXPECT_EQ(big, a->data());
    EXPECT_EQ(a->end - a->data(), 300);
    EXPECT_EQ(a->free, a->end);
    EXPECT_EQ(a->chunkSize, 100u);
    MEM_DestroyArena(&a);

    // With at least threshold bytes free: a dedicated block behind the current chunk.
    a = MEM_CreateArena(100, 50, false);
    first = a;
    void* dedicated = MEM_ArenaAlloc(&a, 300);
    EXPECT_EQ(a, first);
    ASSERT_NE(a->older, nullptr);
    EXPECT_EQ(dedicated, a->older->data());
    EXPECT_EQ(a->older->chunkSize, 300u);
    EXPECT_EQ(a->older->settings, 0u);
    void* small = MEM_ArenaAlloc(&a, 10);
    EXPECT_EQ(small, a->data());   // the chunk kept its free space
}

TEST_F(ArenaTest, ReleaseToAMarkInAnOlderChunk) {
    a = MEM_CreateArena(100, 50, false);
    MEM_ArenaAlloc(&a, 20);
    void* mark = a->free;
    ArenaChunk* first = a;
    MEM_ArenaAlloc(&a, 60);
    MEM_ArenaAlloc(&a, 300);   // only 20 free, below the threshold: a chunk of its own, current
    MEM_ArenaAlloc(&a, 90);
    EXPECT_GE(Chunks(a), 3);
    MEM_ReleaseArenaTo(&a, mark);
    EXPECT_EQ(a, first);
    EXPECT_EQ(Chunks(a), 1);
    EXPECT_EQ(a->free, mark);
}

TEST_F(ArenaTest, ResetKeepsOneChunkOrMakesAFreshOne) {
    a = MEM_CreateArena(100, 0, true);
    MEM_ArenaAlloc(&a, 70);
    MEM_ArenaAlloc(&a, 70);
    MEM_ResetArena(&a);
    EXPECT_EQ(Chunks(a), 1);
    EXPECT_EQ(a->free, a->data());
    EXPECT_EQ(a->settings, MEM_ARENA_FLAGGED);
    MEM_DestroyArena(&a);

    // The oldest chunk is a dedicated block: reset replaces it by a fresh standard chunk.
    a = MEM_CreateArena(100, 50, false);
    MEM_ArenaAlloc(&a, 300);   // dedicated, linked behind the first chunk as the oldest
    MEM_ArenaAlloc(&a, 90);    // still fits the first chunk
    MEM_ArenaAlloc(&a, 90);    // a new standard chunk
    MEM_ResetArena(&a);
    EXPECT_EQ(Chunks(a), 1);
    EXPECT_EQ(a->chunkSize, 100u);
    EXPECT_EQ(a->end - a->data(), 100);
    EXPECT_EQ(a->settings, 50u);
    EXPECT_EQ(a->free, a->data());
}
