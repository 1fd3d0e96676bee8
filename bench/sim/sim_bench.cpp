// The simulator on its real path beside the bare interpreter: a compute-bound program (sieve and
// CRC-32) written into the simulated memory, started with a go message and run by status polls
// in slices over the simulation memory services, for each class. Items per second are executed
// H8 instructions (the count of the bare run of the same program). The breakpoint case runs the
// same program with ten software breakpoints outside its loop and a write breakpoint on an address
// it never touches: on the page it works in but not in a 4 KB block it uses (page 0), on a page
// it does not use (page 1), or just in front of its code, in the block its loop runs in and keeps
// its data in (page 2). The model case runs it with the example timer model ticking every 1,000
// cycles (every access then takes the full path, so that simulated time counts it). The traced
// case records every bus cycle into a Fifo trace ring of 1,000,000 records, as the Analyzer's
// arming does; its records per second count the cycles recorded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/onchip.h"
#include "cpu/iss_runner.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "link/target.h"
#include "sim/models.h"
#include "sim/trace_rings.h"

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

// One run of the image on the real path; `extra` runs after the image is in memory.
template <typename Extra>
void RunOnSimulator(benchmark::State& state, CpuClass cls, const std::vector<std::uint8_t>& image,
                    std::uint64_t perRun, Extra extra) {
    std::uint64_t steps = 0;
    for (auto _ : state) {
        CPU_Select(cls, true);
        Send(1);
        for (std::size_t at = 0; at < image.size(); at += 4096) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, image.size() - at));
            Send(11, issrun::kLoad + static_cast<std::uint32_t>(at), n, image.data() + at);
        }
        extra();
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

// The program wired and measured bare once (0 instructions: skipped with the reason).
std::uint64_t Prepare(benchmark::State& state, CpuClass cls, std::vector<std::uint8_t>& image) {
    APP_Wire();
    if (!Image(state, static_cast<int>(state.range(0)), image)) return 0;
    const std::uint64_t perRun = BareSteps(cls, image);
    if (perRun == 0) state.SkipWithError("the bare run did not reach SLEEP");
    return perRun;
}

void Simulated(benchmark::State& state) {
    const auto cls = static_cast<CpuClass>(state.range(0));
    std::vector<std::uint8_t> image;
    const std::uint64_t perRun = Prepare(state, cls, image);
    if (perRun == 0) return;
    RunOnSimulator(state, cls, image, perRun, [] {});
}

void SimulatedBreakpoints(benchmark::State& state) {
    const auto cls = static_cast<CpuClass>(state.range(0));
    std::vector<std::uint8_t> image;
    const std::uint64_t perRun = Prepare(state, cls, image);
    if (perRun == 0) return;
    // The data breakpoint is pushed down once, as a planning would: every attach builds the
    // access map from it.
    EMU_ResetBreakpointsForTests();
    const auto end = static_cast<std::uint32_t>(issrun::kLoad + image.size() + 1) & ~1u;
    const std::uint32_t watched = state.range(1) == 2 ? issrun::kLoad - 2 : state.range(1) ? 0x1FF00 : 0xFF00;
    BreakpointRecord* r = EMU_AllocBreakpointSlot(EMU_MainBreakpointList());
    r->start = r->end = {watched, ACCESS_D};
    r->types = BP_WRITE;
    r->state = BPS_CREATED;
    EMU_PushAccessBreakRanges();
    RunOnSimulator(state, cls, image, perRun, [&] {
        // The break instructions of the software breakpoints, behind the program's code.
        std::uint8_t code[20];
        for (int i = 0; i < 10; ++i) code[2 * i] = 0x57, code[2 * i + 1] = 0x70;
        Send(11, end, sizeof code, code);
    });
    EMU_ResetBreakpointsForTests();
    EMU_PushAccessBreakRanges();
}

void SimulatedModel(benchmark::State& state) {
    const auto cls = static_cast<CpuClass>(state.range(0));
    std::vector<std::uint8_t> image;
    const std::uint64_t perRun = Prepare(state, cls, image);
    if (perRun == 0) return;
    const std::string file = std::string(ZQ7_BINARY_DIR) + "/simmodels/timer.so";
    // SIM.LOAD timer.so 0x400000 1000.
    const char* argv[] = {file.c_str(), "0x400000", "1000."};
    simulWord value[] = {0, 0x400000, 1000}, integer[] = {0, 0x400000, 1000}, zero[3] = {};
    simulWord64 value64[] = {0, 0x400000, 1000}, time[] = {0, 0x400000, 1000};
    simulInitRecord init{};
    init.one = 1;
    init.argumentLine = file.c_str();
    init.argc = 3;
    init.argv = argv;
    init.argpValue = init.argpValue2 = init.argpAddress = value;
    init.argpValue64 = init.argpAddress64 = value64;
    init.argpInteger = integer;
    init.argpZero = zero;
    init.argpTime = time;
    if (!SIM_LoadModel(file.c_str(), init)) return state.SkipWithError(("no model " + file).c_str());
    RunOnSimulator(state, cls, image, perRun, [] {
        const std::uint8_t start[4] = {0, 0, 0, 1};
        Send(11, 0x400004, 4, start);
    });
    SIM_UnloadModels(nullptr);
}

void SimulatedTraced(benchmark::State& state) {
    const auto cls = static_cast<CpuClass>(state.range(0));
    std::vector<std::uint8_t> image;
    const std::uint64_t perRun = Prepare(state, cls, image);
    if (perRun == 0) return;
    constexpr std::uint32_t kSize = 1000000;
    SIM_SetTraceDepths(kSize, 0);
    SIM_ResizeTraceRing();
    double records = 0;
    RunOnSimulator(state, cls, image, perRun, [&] {
        records += static_cast<double>(SIM_TraceRingRecorded());   // the run before this one
        SIM_TraceRingClear();
        SIM_TraceRingSelect(1, 0);
    });
    records += static_cast<double>(SIM_TraceRingRecorded());
    SIM_TraceRingSelect(0, 0);
    state.counters["records"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
}

BENCHMARK(Bare)->Arg(0)->Arg(1)->Arg(2)->ArgName("class")->Unit(benchmark::kMillisecond);
BENCHMARK(Simulated)->Arg(0)->Arg(1)->Arg(2)->ArgName("class")->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatedTraced)->Arg(0)->Arg(1)->Arg(2)->ArgName("class")->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatedModel)->Arg(0)->Arg(1)->Arg(2)->ArgName("class")->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatedBreakpoints)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"class", "page"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
