// Speed of the script interpreter: a loop of macro assignments with an IF, run by the real runner.
#include <benchmark/benchmark.h>

#include <string>

#include "app/app.h"
#include "front/headless/register.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "expr/expr.h"
#include "script/vlq.h"

namespace {

constexpr int kPasses = 10000;
// Lines executed: the assignment, then per pass the WHILE, "(", the increment, the IF and ")",
// one THEN line, the last (false) WHILE and the two lines that keep the result.
constexpr int kLines = 1 + 5 * kPasses + 1 + 1 + 2;

// The script's lines, each ended by a NUL byte, as VLQ_RunText takes them.
std::string Script() {
    const std::string lines[] = {"&i=0.", "WHILE &i<" + std::to_string(kPasses) + ".", "(", "  &i=&i+1.",
                                 "  IF &i==5000.", "    &h=1.", ")", "GLOBAL &last", "&last=&i"};
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\0';
    }
    return text;
}
const std::string kScript = Script();

void RunOnce() {
    VLQ_RunText(kScript.data(), 10, static_cast<int>(kScript.size()));
    while (VLQ_ScriptRunning()) {
        try {
            VLQ_ExecuteStep();
        } catch (const CbfUnwind&) {
            break;
        }
    }
}

void BM_MacroLoopWithIf(benchmark::State& state) {
    APP_Wire();
    GUI_Register();
    CBF_ResetInterpreter();
    CBF_ResetArgumentStacks();
    HOST_SetCurrentDevice(HOST_GeneralDevice());
    PAR_SetRadixMode(10);
    VLQ_Init();
    for (auto _ : state) {
        RunOnce();
        ScriptMacro* last = VLQ_FindMacro("&last");
        if (!last || last->value != std::to_string(kPasses) + ".") {
            state.SkipWithError("the loop did not count to its end");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MacroLoopWithIf)->Unit(benchmark::kMillisecond);

}  // namespace
