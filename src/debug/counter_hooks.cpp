#include "debug/counter_hooks.h"

#include "core/args.h"
#include "core/cmd.h"
#include "debug/store_absent.h"

namespace {

const CommandEntry kNothing[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The table has no keyword row, so no sub-command can match.
int NoCounterModule() { return CBF_ReadKeywordAndRun(kNothing); }
void Nothing() {}
int NoCounterOut() { return CBF_EndOfArguments(); }
int StoreNoCounter(std::intptr_t) { return EMU_AbsentStoreGroup("COUNT"); }

EmuCounterHooks Absent() {
    return EmuCounterHooks{
        .dispatchGroup = NoCounterModule,
        .checkAdapter = Nothing,
        .startOnUp = Nothing,
        .updateIfActive = Nothing,
        .store = StoreNoCounter,
        .out = NoCounterOut,
    };
}
EmuCounterHooks g_counter = Absent();

}  // namespace

EmuCounterHooks& EMU_CounterHooks() { return g_counter; }
