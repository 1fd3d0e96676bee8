// The set-up windows the analyzer-type modules share: the trigger view (the delays as set with
// their progress, TCount, TWidth, and the activity history of each trigger source) and the ASYNC
// view (per DATA and CLOCK bit of the ASYNC condition a choice of 0 and one of 1, neither while
// the bit is masked; a click chooses one, or masks the bit again, through the member's own ASYNC
// command).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "instruments/analyzers/module.h"
#include "instruments/analyzers/setup.h"
#include "win/form.h"

struct AmodTriggerView {
    static constexpr int kText = 32;
    explicit AmodTriggerView(std::vector<const char*> rows) : sources(std::move(rows)) {}
    std::vector<const char*> sources;   // the history rows, in the history's group order
    char preDelay[kText] = {}, preDelayDone[kText] = {}, delay[kText] = {}, delayDone[kText] = {};
    std::int32_t count = 0;
    std::int64_t width = 0;
    std::vector<std::string> history;
    std::vector<FormField> form;
};
// What a refresh shows: the settings and the progress texts the member made.
struct AmodTriggerState {
    AmodDelay preDelay, delay;
    std::string preDelayDone, delayDone;
    std::int32_t count = 0;
    std::uint64_t width = 0;
};
// The window's fields over the view's texts (made once).
const FormField* AMOD_TriggerViewForm(AmodTriggerView& view);
// The texts of a refresh, with the activity history (AMOD_HISTORY_GROUP columns a source).
void AMOD_RefreshTriggerView(AmodTriggerView& view, const std::string& history, const AmodTriggerState& s);

struct AmodAsyncView {
    int bits;                                // shown bits of each row
    const char* dataCommand;                 // the commands a click runs with the changed bit mask
    const char* clockCommand;
    AmodValueMask (*setting)(bool clock);    // the condition now
    std::vector<FormField> form;
};
// The window's fields (made once); they read the condition at each update.
const FormField* AMOD_AsyncViewForm(AmodAsyncView& view);

// The SyncClock pane: a rising and a falling box per sync clock and for the WORD, per WORD bit a
// choice of 0 and one of 1 as in the ASYNC view, and the WORD's value; a box runs the member's
// SyncClock command with that edge switched, a choice or a typed value with the WORD's edge kept.
struct AmodSyncClockState {
    std::array<std::uint8_t, 5> edges{};
    std::uint8_t word = 0, mask = 0;
};
struct AmodSyncView {
    const char* command;                 // "I.SyncClock"
    const char* wordCommand;             // "I.SyncClock WORD "
    AmodSyncClockState (*state)();
};
// The pane's fields from the column and line given, five lines high.
void AMOD_AddSyncClockFields(std::vector<FormField>* fields, const AmodSyncView& view, int column, int line);
