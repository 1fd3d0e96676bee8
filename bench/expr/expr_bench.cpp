// Speed of the expression parser: whole evaluations of typical arguments, and the scanner alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "core/error.h"
#include "expr/access_h8.h"
#include "expr/expr.h"
#include "expr/par_host.h"
#include "expr/par_internal.h"

namespace {

// Matches the callback form of the function table: args[0] points at the argument's storage and
// result at the place for the answer. Both are copied as 8 bytes with memcpy, so neither pointer
// has to be aligned for a 64-bit integer.
void Add1(void* result, void* const* args) {
    std::int64_t v;
    std::memcpy(&v, args[0], sizeof v);
    ++v;
    std::memcpy(result, &v, sizeof v);
}

// ADD1 gives kMix a call to resolve, with one integer argument. The _ACCESS row carries the H8
// access descriptor and has no callback.
const FunctionEntry kFunctions[] = {
    {0, "ADD1", Add1, nullptr, PAR_INTEGER, 1, 0, {PAR_INTEGER}},
    {0, "_ACCESS", nullptr, &PAR_H8_Descriptor, 0, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

// The resets come before the table and the radix are set, so each benchmark starts from the same
// parser state whichever ran before it.
void Setup() {
    PAR_Reset();
    PAR_HostReset();
    PAR_SetDeviceFunctionTable(kFunctions);
    PAR_SetRadixMode(16);
}

void BM_InterpretSimple(benchmark::State& state) {
    Setup();
    const char* text = "0x1000+(4*2)";
    for (auto _ : state) {
        PAR_Interpret(text, 0);
        benchmark::DoNotOptimize(PAR_Result().value.u);
    }
    // 0x1000 + 4*2 = 0x1008. Checked once, on the last evaluation, so the check stays out of the
    // timing.
    if (PAR_Result().value.u != 0x1008) state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpretSimple);

// Both passes, as a command argument is read.
void BM_EvaluateSimple(benchmark::State& state) {
    Setup();
    const char* text = "0x1000+(4*2)";
    for (auto _ : state) {
        // PAR_Evaluate gets no text of its own and reads from this cursor, so the cursor goes back
        // to the start on every pass.
        PAR_HostSetCursor(text);
        benchmark::DoNotOptimize(PAR_Evaluate(PAR_BIT_HEX | PAR_BIT_INTEGER, 0));
    }
    if (PAR_Result().value.u != 0x1008) state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateSimple);

const char* const kMix[] = {
    "0x1000+(4*2)", "1234.", "P:0x1000", "D:0x100--0x1FF", "ADD1(0x41)", "1.5*2.0", "0x10++0xF",
};

void BM_InterpretMix(benchmark::State& state) {
    Setup();
    std::size_t n = sizeof kMix / sizeof kMix[0];
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            PAR_Interpret(kMix[i], 0);
            benchmark::DoNotOptimize(PAR_Result().type);
        }
    }
    // One pass evaluates all seven texts, so an item is one expression, not one pass over the
    // table.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_InterpretMix);

void BM_ScanThroughput(benchmark::State& state) {
    Setup();
    std::string text;
    // Whole phrases are appended until the text reaches 4000 characters, so the last one is never
    // cut inside a token.
    while (text.size() < 4000)
        text += "0x1000+(4*2) P:0x100--0x1FF 1.5ms 'a' \"text\" name 100. 0y1010 1.25e3 ";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // The parser walks a raw pointer into text, which must therefore not change while the loop
        // runs.
        g_par.input_start = g_par.pos = text.c_str();
        PAR_Init();
        do {
            PAR_Scan();
            if (g_par.stack_count) g_par.stack_count = 0;  // only the scan is measured
        } while (g_par.token != 1);
        bytes += static_cast<std::int64_t>(text.size());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ScanThroughput);

}  // namespace
