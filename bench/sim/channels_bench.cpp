// Terminal and FDX channels on the simulator, through the commands and the window updates a user
// gets: the channel test program streams 4,096-byte messages into a 16 KB OutChannel redirected
// to a file (bytes per second of wall time; "updates" counts the window updates, each of which
// takes one message to the file), and writes VT100 screens of text and cursor sequences through a
// BUFFERE terminal into an 80x24 window (characters per second).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../screen/sim_session.h"
#include "core/timing.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "views/fdx/fdx.h"
#include "views/term/term.h"

namespace {

const std::string kProgram = std::string(ZQ7_BINARY_DIR) + "/e2eprog/channels-h8300s.coff";
constexpr int kMessages = 256, kMessageBytes = 4096;
constexpr int kScreens = 200;
// The characters of one screen of the program's terminal load.
constexpr int kScreenChars = 66 + 64 + 57 + 59;

bool Load(benchmark::State& state) {
    if (!std::filesystem::exists(kProgram)) {
        state.SkipWithError(("no program " + kProgram).c_str());
        return false;
    }
    // The system's defaults for the simulator, which lets memory be accessed while it runs.
    return BENCH_StartSimulator(state, 160, 60) && BENCH_Run("SYStem.Down") && BENCH_Run("SYStem.RESet") &&
           BENCH_Run("SYStem.CPU H8S2377") && BENCH_Run("SYStem.Up") && BENCH_Run("Data.LOAD.COFF " + kProgram);
}

constexpr std::uint32_t kRunLimit = 60000;

// Starts the program in a mode and serves it until it stopped; the window updates, -1 when it did
// not stop in time.
int RunProgram(int mode, int count) {
    BENCH_Run("Register.Set PC 0x100");
    BENCH_Run("Data.Set D:0xE000 %Byte " + std::to_string(mode));
    BENCH_Run("Data.Set D:0xE004 %Word 0x4000");
    BENCH_Run("Data.Set D:0xE006 %Word " + std::to_string(count) + ".");
    BENCH_Run("Go");
    int updates = 0;
    const std::uint32_t start = HOST_GetTickCount();
    for (int quiet = 0; quiet < 3;) {
        if (HOST_GetTickCount() - start > kRunLimit) return -1;
        HOST_CallPollCallbacks(1);
        LINK_PollEmulatorState(0);
        BENCH_Refresh();
        ++updates;
        if (EMU_State().runState == 0) ++quiet;
    }
    return updates;
}

void FdxToFile(benchmark::State& state) {
    if (!Load(state)) return;
    const std::string file = (std::filesystem::temp_directory_path() / "zq7_bench_fdx.bin").string();
    double bytes = 0, updates = 0;
    for (auto _ : state) {
        FDX_ResetForTests();
        BENCH_Run("Data.Set D:0x8000++0x400F %Byte 0");
        BENCH_Run("FDX.OutChannel D:0x8000++0x400F");
        BENCH_Run("FDX.FILE D:0x8000 " + file);
        const int n = RunProgram(4, kMessages);
        if (n < 0) return state.SkipWithError("the program did not end");
        updates += n;
        // The rest of the queue goes to the file at one message per update.
        for (int i = 0; i < kMessages; ++i) BENCH_Refresh();
        BENCH_Run("FDX.CLOSE");
        const auto size = std::filesystem::file_size(file);
        if (size != static_cast<std::uintmax_t>(kMessages) * kMessageBytes)
            return state.SkipWithError(("the file holds " + std::to_string(size) + " bytes").c_str());
        bytes += static_cast<double>(size);
    }
    FDX_ResetForTests();
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["updates"] = benchmark::Counter(updates, benchmark::Counter::kIsRate);
}

void TermVt100(benchmark::State& state) {
    if (!Load(state)) return;
    double chars = 0;
    for (auto _ : state) {
        TERM_ResetForTests();
        BENCH_Run("Data.Set D:0xA600++0x1FF %Byte 0");
        BENCH_Run("TERM.Mode VT100");
        BENCH_Run("TERM.Protocol BUFFERE");
        BENCH_Run("TERM.SIZE 80. 24.");
        BENCH_Run("TERM.view D:0xA600 D:0xA800");
        if (RunProgram(5, kScreens) < 0) return state.SkipWithError("the program did not end");
        chars += static_cast<double>(kScreens) * kScreenChars;
    }
    TERM_ResetForTests();
    state.counters["chars"] = benchmark::Counter(chars, benchmark::Counter::kIsRate);
}

BENCHMARK(FdxToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TermVt100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
