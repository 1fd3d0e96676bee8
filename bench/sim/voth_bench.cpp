// The compute-bound program on the simulated VOTH emulator: its messages go to the simulated
// controller, which hands them to the simulator, without flag memory and with MAP.Flag over all
// of the program's code and data (the first 64 KB), where every access records its read or
// write flag. Items per second are executed H8 instructions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "cpu/iss_runner.h"
#include "link/message.h"
#include "link/simvoth.h"
#include "link/target.h"

namespace {

const char* kSuffix[] = {"h8300", "h8300h", "h8300s"};
constexpr std::uint32_t kProgramSpace = 0xFFFF;   // the image, its data, results and stack

LinkMessage g_m;

void Send(int code, std::uint32_t address = 0, std::uint32_t length = 0, const std::uint8_t* data = nullptr,
          int sub = 0, std::uint32_t access = 0) {
    std::memset(g_m.bytes, 0, LINK_HEADER_SIZE);
    g_m.bytes[LM_COMMAND] = static_cast<std::uint8_t>(code);
    g_m.bytes[LM_SUBCODE] = static_cast<std::uint8_t>(sub);
    LINK_Put32(&g_m, LM_ADDRESS, address);
    LINK_Put32(&g_m, LM_ACCESS, access);
    LINK_Put32(&g_m, LM_LENGTH, length);
    g_m.bytes[LM_WIDTH] = 1;
    if (data) std::memcpy(g_m.data(), data, length);
    LINK_SimVothAnswer(&g_m);
}

void Voth(benchmark::State& state) {
    const auto cls = static_cast<CpuClass>(state.range(0));
    const bool flagged = state.range(1) != 0;
    APP_Wire();
    std::vector<std::uint8_t> image, mem;
    const std::string path = std::string(ZQ7_BINARY_DIR) + "/h8prog/bench-" + kSuffix[state.range(0)] + ".bin";
    if (!issrun::ReadImage(path, image)) return state.SkipWithError(("no image " + path).c_str());
    issrun::Load(cls, image, mem);
    const issrun::Outcome bare = issrun::Run(1000000000);
    ISS_BindFlat(nullptr, 0);
    if (!bare.stopped) return state.SkipWithError("the bare run did not reach SLEEP");
    LINK_ResetSimVothForTests();
    std::uint64_t steps = 0;
    for (auto _ : state) {
        CPU_Select(cls, true);
        Send(LINK_CMD_SET_MODE, 0, 0, nullptr, 9);
        // The flags of the last run go: every run records afresh.
        Send(LINK_CMD_PLAN, 0, 0, nullptr, 16, kProgramSpace);
        if (flagged) Send(LINK_CMD_PLAN, 0, 0, nullptr, 17, kProgramSpace);
        for (std::size_t at = 0; at < image.size(); at += 4096) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, image.size() - at));
            Send(LINK_CMD_WRITE, issrun::kLoad + static_cast<std::uint32_t>(at), n, image.data() + at);
        }
        std::uint8_t pc[4];
        LINK_PutBE32(pc, issrun::kLoad);
        Send(LINK_CMD_WRITE_REGISTER, 32, 4, pc);
        Send(LINK_CMD_GO);
        do Send(LINK_CMD_STATUS);
        while (g_m.data()[0] & 0x01);
        steps += bare.steps;
    }
    if (flagged && LINK_SimVothFlag(issrun::kLoad) != 1) state.SkipWithError("no read flag at the program's start");
    LINK_ResetSimVothForTests();
    state.SetItemsProcessed(static_cast<std::int64_t>(steps));
}

BENCHMARK(Voth)->ArgsProduct({{1, 2}, {0, 1}})->ArgNames({"class", "flags"})->Unit(benchmark::kMillisecond);

}  // namespace
