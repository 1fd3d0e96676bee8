// The simulator on its real path beside the bare interpreter: a compute-bound program (sieve and
// CRC-32) written into the simulated memory, started with a go message and run by status polls
// in slices over the simulation memory services, for each class. Items per second are executed
// H8 instructions (the count of the bare run of the same program).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "cpu/iss_runner.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "link/target.h"

namespace {

const char* kSuffix[] = {"h8300", "h8300h", "h8300s"};

bool Image(benchmark::State& state, int cls, std::vector<std::uint8_t>& image) {
    const std::string path = std::string(ZQ7_BINARY_DIR) + "/h8prog/bench-" + kSuffix[cls] + ".bin";
    if (issrun::ReadImage(path, image)) return true;
    state.SkipWithError(("no image " + path).c_str());
    return false;
}

std::uint64_t BareSteps(CpuClass cls, const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> mem;
    issrun::Load(cls, image, mem);
    const issrun::Outcome o = issrun::Run(1000000000);
    ISS_BindFlat(nullptr, 0);
    return o.stopped ? o.steps : 0;
}

void Bare(benchmark::State& state) {
    const auto cls = static_cast<CpuClass>(state.range(0));
    std::vector<std::uint8_t> image, mem;
    if (!Image(state, static_cast<int>(state.range(0)), image)) return;
    std::uint64_t steps = 0;
    for (auto _ : state) {
        issrun::Load(cls, image, mem);
        const issrun::Outcome o = issrun::Run(1000000000);
        if (!o.stopped) return state.SkipWithError("the program did not reach SLEEP");
        steps += o.steps;
        benchmark::DoNotOptimize(mem.data());
    }
    ISS_BindFlat(nullptr, 0);
    state.SetItemsProcessed(static_cast<std::int64_t>(steps));
}

LinkMessage g_m;

int Send(int code, std::uint32_t address = 0, std::uint32_t length = 0, const std::uint8_t* data = nullptr) {
    std::memset(g_m.bytes, 0, LINK_HEADER_SIZE);
    g_m.bytes[LM_COMMAND] = static_cast<std::uint8_t>(code);
    LINK_Put32(&g_m, LM_ADDRESS, address);
    LINK_Put32(&g_m, LM_LENGTH, length);
    g_m.bytes[LM_WIDTH] = 1;
    if (data) std::memcpy(g_m.data(), data, length);
    return ISS_HandleMessage(&g_m, 0, -1);
}

void Simulated(benchmark::State& state) {
    APP_Wire();
    const auto cls = static_cast<CpuClass>(state.range(0));
    std::vector<std::uint8_t> image;
    if (!Image(state, static_cast<int>(state.range(0)), image)) return;
    const std::uint64_t perRun = BareSteps(cls, image);
    if (perRun == 0) return state.SkipWithError("the bare run did not reach SLEEP");
    std::uint64_t steps = 0;
    for (auto _ : state) {
        CPU_Select(cls, true);
        Send(1);
        for (std::size_t at = 0; at < image.size(); at += 4096) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, image.size() - at));
            Send(11, issrun::kLoad + static_cast<std::uint32_t>(at), n, image.data() + at);
        }
        std::uint8_t pc[4];
        LINK_PutBE32(pc, issrun::kLoad);
        Send(31, REG_XPC * 4, 4, pc);
        Send(44);
        do Send(2);
        while (g_m.data()[0] != 0);
        steps += perRun;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(steps));
}

BENCHMARK(Bare)->Arg(0)->Arg(1)->Arg(2)->ArgName("class")->Unit(benchmark::kMillisecond);
BENCHMARK(Simulated)->Arg(0)->Arg(1)->Arg(2)->ArgName("class")->Unit(benchmark::kMillisecond);

}  // namespace
