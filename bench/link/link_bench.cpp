// Memory reads through the whole access layer on two paths: the host-memory class, which the
// layer serves from the image itself, and an ordinary class, which becomes a read message to the
// local back end. Single 4-byte reads (items per second) and 4 KB block reads (bytes per second).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "debug/access.h"
#include "debug/device.h"
#include "debug/register.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/target.h"

namespace {

void Prepare() {
    LINK_ResetForTests();
    LINK_ResetTargetForTests();
    EMU_ResetStateForTests();
    EMU_InstallLinkHooks();
    LINK_InitLinkState();
    EMU_State().systemState = 11;   // up: the local back end serves the ordinary classes
    std::vector<std::uint8_t> bytes(0x20000, 0x5A);
    LINK_WriteHostMemory(0x10000, 0, static_cast<std::uint32_t>(bytes.size()), 1, bytes.data());
}

void SingleReads(benchmark::State& state, std::uint32_t access) {
    Prepare();
    std::uint8_t out[4];
    std::uint32_t offset = 0x10000;
    for (auto _ : state) {
        int status = EMU_ReadMemoryBlock(AddressValue{offset, access}, 4, 4, out);
        if (status != 1) {
            state.SkipWithError(("a read failed: " + std::to_string(status)).c_str());
            return;
        }
        benchmark::DoNotOptimize(out);
        offset = 0x10000 + ((offset + 4) & 0xFFFC);
    }
    state.SetItemsProcessed(state.iterations());
}

void BlockReads(benchmark::State& state, std::uint32_t access) {
    Prepare();
    std::vector<std::uint8_t> out(4096);
    std::uint32_t offset = 0x10000;
    for (auto _ : state) {
        int status = EMU_ReadMemoryBlock(AddressValue{offset, access}, 4096, 0, out.data());
        if (status != 1) {
            state.SkipWithError("a block read failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
        offset = 0x10000 + ((offset + 4096) & 0xFFFF);
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}

void BM_SingleReadHostMemory(benchmark::State& s) { SingleReads(s, ACCESS_HOST); }
void BM_SingleReadLocalMessages(benchmark::State& s) { SingleReads(s, ACCESS_D); }
void BM_BlockReadHostMemory(benchmark::State& s) { BlockReads(s, ACCESS_HOST); }
void BM_BlockReadLocalMessages(benchmark::State& s) { BlockReads(s, ACCESS_D); }

BENCHMARK(BM_SingleReadHostMemory);
BENCHMARK(BM_SingleReadLocalMessages);
BENCHMARK(BM_BlockReadHostMemory);
BENCHMARK(BM_BlockReadLocalMessages);

}  // namespace
