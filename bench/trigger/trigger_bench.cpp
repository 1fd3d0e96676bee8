// The trigger compilers on generated 1,000-line programs: the flow analyser (8 levels, conditions of
// 2 to 4 terms, generation 6) to its image and control block, and the icd and timing analysers
// (4 levels). The flow analyser is recompiled after every breakpoint change on VOTH systems.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "app/app.h"
#include "core/error.h"
#include "trigger/flow.h"
#include "trigger/icd.h"
#include "trigger/timing.h"

namespace {

// Lines of instructions with conditions of 2 to 4 terms over the names given, spread over the
// levels; each level jumps to the next.
std::string Program(int lines, int levels, const std::vector<std::string>& terms, const std::vector<std::string>& acts,
                    const std::string& head) {
    std::mt19937 rng(42);
    std::string text = head;
    const int perLevel = lines / levels;
    static const char* const kOps[] = {"&&", "||", "^^"};
    for (int l = 0; l < levels; ++l) {
        text += "LV" + std::to_string(l) + ":\n";
        for (int i = 0; i < perLevel; ++i) {
            const int n = 2 + static_cast<int>(rng() % 3);
            std::string cond;
            for (int t = 0; t < n; ++t) {
                if (t) cond += kOps[rng() % 3];
                if (rng() % 4 == 0) cond += "!";
                cond += terms[rng() % terms.size()];
            }
            const std::string act = i + 1 == perLevel ? "GOTO LV" + std::to_string((l + 1) % levels)
                                                     : acts[rng() % acts.size()];
            text += " " + act + " IF " + cond + "\n";
        }
    }
    return text;
}

void Flow(benchmark::State& state) {
    APP_Wire();
    FANA_State().generation = 6;
    const std::string text =
        Program(1000, 8, {"FETCH", "READ", "WRITE", "BTA", "EXTA", "ev", "tm", "_TRIGGER", "TVALID"},
                {"Sample", "Trigger.A", "Mark.A", "Bus.B", "Out.A", "Count.E ev"}, "EVENT ev 10.\nTIME tm 1.us\n");
    for (auto _ : state) {
        FANA_State().writtenBlocks = 0;
        if (!CBF_RunCatching([&] { FANA_CompileText(text.c_str(), true); })) state.SkipWithError(CBF_LastRaisedKey());
    }
}
BENCHMARK(Flow)->Unit(benchmark::kMillisecond);

void Icd(benchmark::State& state) {
    APP_Wire();
    const std::string text = Program(1000, 4, {"ev", "tm", "fl", "__SEL0", "BUSA"},
                                     {"Sample", "Trigger.A", "Mark.B", "Out.C", "Flag.T fl", "Count.R ev"},
                                     "EVENT ev 10.\nTIME tm 1.us\nFLAGS fl\n");
    for (auto _ : state)
        if (!CBF_RunCatching([&] { ANAICD_CompileText(text.c_str(), true); })) state.SkipWithError("icd compile failed");
}
BENCHMARK(Icd)->Unit(benchmark::kMillisecond);

void Timing(benchmark::State& state) {
    APP_Wire();
    const std::string text = Program(1000, 4, {"ev", "tm", "fl", "__DSEL1", "SYNC"},
                                     {"Sample", "Trigger.A", "OUT.B", "Flag.T fl", "Count.R ev"},
                                     "EVENT ev 10.\nTIME tm 1.us\nFLAGS fl\n");
    for (auto _ : state)
        if (!CBF_RunCatching([&] { ZBTA_CompileText(text.c_str(), true); })) state.SkipWithError("timing compile failed");
}
BENCHMARK(Timing)->Unit(benchmark::kMillisecond);

}  // namespace
