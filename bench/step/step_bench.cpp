// Steps in a script on the built-in simulator with no window open, as a user's stepping script
// meets them: a WHILE loop of Step.Hll (source lines) or of assembler Steps over a program that
// loops forever, run by the real script runner. Items are steps, so items/s is steps per second;
// the case is skipped when fewer instructions than steps ran.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../screen/sim_session.h"
#include "core/error.h"
#include "link/iss_backend.h"
#include "script/vlq.h"

namespace {

constexpr int kSteps = 2000;

std::string Program(const char* cls) { return std::string(ZQ7_BINARY_DIR) + "/e2eprog/hotcold-" + cls + ".coff"; }

// The loop's lines, each ended by a NUL byte, as VLQ_RunText takes them.
std::string Script(const char* step) {
    const std::string lines[] = {"&i=0.", "WHILE &i<" + std::to_string(kSteps) + ".", "(", std::string("  ") + step,
                                 "  &i=&i+1.", ")"};
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\0';
    }
    return text;
}

bool RunScript(const std::string& script) {
    VLQ_RunText(script.data(), 10, static_cast<int>(script.size()));
    while (VLQ_ScriptRunning()) {
        try {
            VLQ_ExecuteStep();
        } catch (const CbfUnwind&) {
            return false;
        }
    }
    return CBF_LastRaisedKey() == nullptr;
}

// `mode` is the debug mode the steps start in: a Step.Hll leaves the mode at HLL for good, and a
// plain Step steps in the current mode, so each case sets its own.
void Steps(benchmark::State& state, const char* cpu, const char* cls, const char* mode, const char* step) {
    const std::string program = Program(cls);
    if (!std::filesystem::exists(program)) return state.SkipWithError(("no program " + program).c_str());
    if (!BENCH_StartSimulator(state) || !BENCH_Run("SYStem.Down") || !BENCH_Run(std::string("SYStem.CPU ") + cpu) ||
        !BENCH_Run("SYStem.Up") || !BENCH_Run("Data.LOAD.COFF " + program) || !BENCH_Run("Register.Set PC _main") ||
        !BENCH_Run(std::string("Mode.") + mode))
        return state.SkipWithError("the program did not load");
    VLQ_Init();
    const std::string script = Script(step);
    for (auto _ : state) {
        const std::uint64_t before = ISS_InstructionsRun();
        // Every step runs at least one instruction of the program.
        if (!RunScript(script) || ISS_InstructionsRun() - before < kSteps)
            return state.SkipWithError("the steps did not run");
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void StepHllInScript(benchmark::State& state) { Steps(state, "H8S2377", "h8300s", "Hll", "Step.Hll"); }
void StepAsmInScript(benchmark::State& state) { Steps(state, "H8S2377", "h8300s", "Asm", "Step"); }
void StepHllInScriptH8300(benchmark::State& state) { Steps(state, "H83048", "h8300h", "Hll", "Step.Hll"); }

}  // namespace

BENCHMARK(StepHllInScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(StepAsmInScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(StepHllInScriptH8300)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
