// The performance analysis: its settings and their coupling on the simulator, the range table,
// the gates' arithmetic and the counter replies; and a measurement of a running program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/nm_symbols.h"
#include "debug/go.h"
#include "debug/task_hooks.h"
#include "trace/analysis/task_states.h"
#include "debug/runcond_hooks.h"
#include "link/emu_state.h"
#include "link/pcsnoop_coding.h"
#include "trace/perf/perf.h"
#include "../fuzz_support.h"
#include "core/error.h"
#include "trace_fixture.h"
#include "trace/state_window.h"
#include "core/help/help.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/window.h"

namespace {

class Perf : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("Trace.RESet"), "");
        ASSERT_EQ(Run("PERF.RESet"), "");
    }
    void TearDown() override {
        PERF_ResetForTests();
        TraceViews::TearDown();
    }
};

TEST_F(Perf, SettingsCoupleAndLockAsTheModeAndMethodRequire) {
    PerfSettings& p = PERF_Settings();
    EXPECT_EQ(p.method, PERF_STOPANDGO);   // the simulator's default
    EXPECT_EQ(p.gate, 1000u);
    // PCSNOOP is StopAndGo.
    ASSERT_EQ(Run("PERF.METHOD Analyzer"), "");
    ASSERT_EQ(Run("PERF.METHOD PCSNOOP"), "");
    EXPECT_EQ(p.method, PERF_STOPANDGO);
    // Range modes take no snooped program counter: Snoop becomes the Analyzer here.
    PERF_SetMode(PERF_FUNCTION, PERF_SNOOP);
    EXPECT_EQ(p.method, PERF_ANALYZER);
    // A value mode reads memory: BusSnoop becomes Snoop.
    PERF_SetMode(PERF_DISTRIBUTION, PERF_BUSSNOOP);
    EXPECT_EQ(p.method, PERF_SNOOP);
    ASSERT_EQ(Run("PERF.RESet"), "");
    struct Case {
        const char* command;
        const char* error;
    } cases[] = {
        {"PERF.Gate 1s", ""},           {"PERF.Gate 101s", "##cbf_valtoolarge"}, {"PERF.Gate -1s", "##cbf_valtoosmall"},
        {"PERF.METHOD BusSnoop", "##cbf_lockcomm"},  // no VOTH emulator
        {"PERF.METHOD H", "##cbf_lockcomm"}, {"PERF.Entry", "##cbf_lockcomm"},
        {"PERF.Mode LeVel", "##cbf_lockcomm"},  // the simulator's analyzer reports no level
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.command), c.error) << c.command;
    EXPECT_EQ(p.gate, 1000u);
    ASSERT_EQ(Run("PERF.Gate 500ms"), "");
    EXPECT_EQ(p.gate, 500u);
    // A snoop range of a readable size gives the size; three bytes keep it.
    ASSERT_EQ(Run("PERF.SnoopAddress D:0x2000--0x2001"), "");
    EXPECT_EQ(p.snoopAddress, 0x2000u);
    EXPECT_EQ(p.snoopSize, 2u);
    ASSERT_EQ(Run("PERF.SnoopAddress D:0x3000--0x3002"), "");
    EXPECT_EQ(p.snoopAddress, 0x3000u);
    EXPECT_EQ(p.snoopSize, 2u);
    // In a range mode only OFF and Ratio sort; Init brings a mode back after OFF.
    ASSERT_EQ(Run("PERF.Mode Function"), "");
    EXPECT_EQ(Run("PERF.Sort sYmbol"), "##cbf_lockcomm");
    EXPECT_EQ(Run("PERF.Sort Address"), "##cbf_lockcomm");
    ASSERT_EQ(Run("PERF.Sort Ratio"), "");
    ASSERT_EQ(Run("PERF.Mode OFF"), "");
    EXPECT_EQ(PERF_Table(), nullptr);
    ASSERT_EQ(Run("PERF.Init"), "");
    EXPECT_EQ(p.mode, PERF_FUNCTION);
    ASSERT_NE(PERF_Table(), nullptr);
    EXPECT_EQ(PERF_Table()->ranges[0].name, "(other)");
    // Mode alone measures the performance program: without one only "(other)".
    ASSERT_EQ(Run("PERF.Mode"), "");
    EXPECT_EQ(p.mode, PERF_PROGRAM);
    EXPECT_EQ(PERF_Table()->count, 1);
}

TEST_F(Perf, StoreWritesTheModeLastAndDoReplaysIt) {
    ASSERT_EQ(Run("PERF.METHOD Analyzer"), "");
    ASSERT_EQ(Run("PERF.Gate 2s"), "");
    ASSERT_EQ(Run("PERF.SnoopSize Long"), "");
    ASSERT_EQ(Run("PERF.Mode S1000"), "");
    const std::vector<std::string> lines = Stored("PERF");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.front(), "PERF.RESET");
    EXPECT_EQ(lines[1], "PERF.METHOD ANALYZER");
    EXPECT_EQ(lines.back(), "PERF.MODE S1000");
    ASSERT_EQ(Run("PERF.RESet"), "");
    EXPECT_EQ(PERF_Settings().mode, PERF_OFF);
    for (const std::string& l : lines) ASSERT_EQ(Run(l), "") << l;
    EXPECT_EQ(PERF_Settings().mode, PERF_S1000);
    EXPECT_EQ(PERF_Settings().method, PERF_ANALYZER);
    EXPECT_EQ(PERF_Settings().gate, 2000u);
    EXPECT_EQ(PERF_Settings().snoopSize, 4u);
    // A StopAndGo setting is written as PCSNOOP.
    ASSERT_EQ(Run("PERF.METHOD StopAndGo"), "");
    EXPECT_EQ(Stored("PERF")[1], "PERF.METHOD PCSNOOP");
}

TEST_F(Perf, RangesAreFoundByHalvingAndPrefetchNarrowsThem) {
    PERF_SetMode(PERF_S10, PERF_STOPANDGO);
    PerfTable& t = *PERF_Table();
    PERF_ClearRanges(t);
    const std::uint32_t ranges[][2] = {{0x100, 0x10F}, {0x200, 0x2FF}, {0x120, 0x12F}};
    for (const auto& r : ranges) {
        ASSERT_TRUE(t.count < t.capacity || PERF_GrowTable(t, t.count));
        PERF_AddRange(t, t.count++, r[0], r[1], "r", "");
    }
    PERF_AddRange(t, t.count++, 0x400, 0x3FF, "empty", "");
    PERF_BuildLookup(t);
    struct Case {
        std::uint32_t address;
        int range;
    } cases[] = {{0x100, 1}, {0x10F, 1}, {0x110, -1}, {0x120, 3}, {0x2FF, 2}, {0x300, -1}, {0xFF, -1}, {0x400, -1}};
    for (const Case& c : cases) EXPECT_EQ(PERF_FindRange(t, c.address), c.range) << std::hex << c.address;
    EXPECT_EQ(t.lookupCount, 4);   // (other) and the three measured ranges
    // PreFetch with BusSnoop: the range's first instruction and the prefetch distance are skipped.
    PERF_Settings().method = PERF_BUSSNOOP;
    PERF_Settings().prefetch = true;
    PERF_AddRange(t, 1, 0x1000, 0x1007, "f", "");
    EXPECT_EQ(t.ranges[1].measuredStart, 0x1002u);
    EXPECT_EQ(t.ranges[1].measuredEnd, 0x1007u);
    PERF_AddRange(t, 1, 0x1000, 0x1001, "two bytes", "");
    EXPECT_FALSE(t.ranges[1].measured);
    EXPECT_EQ(t.ranges[1].measuredStart, PERF_NOT_MEASURED);
}

TEST_F(Perf, TheTableGrowsByDoublingUpTo16384Ranges) {
    // S10 over a small window: one range a segment behind "(other)".
    ASSERT_EQ(Run("PERF.Address 0x1000--0x10FF"), "");
    ASSERT_EQ(Run("PERF.Mode S10"), "");
    EXPECT_EQ(PERF_Table()->count, 1 + 16);
    EXPECT_EQ(PERF_FindRange(*PERF_Table(), 0x1015), 2);
    PerfTable& t = *PERF_Table();
    EXPECT_TRUE(PERF_GrowTable(t, 64));
    EXPECT_EQ(t.capacity, 128);
    EXPECT_TRUE(PERF_GrowTable(t, 16383));
    EXPECT_EQ(t.capacity, 16384);
    EXPECT_FALSE(PERF_GrowTable(t, 16384));
    EXPECT_EQ(t.capacity, 16384);
    // Over the whole address space the segments fill the table as far as it grows.
    ASSERT_EQ(Run("PERF.Address 0x0--0xFFFFFFFF"), "");
    EXPECT_EQ(PERF_Table()->count, 16384);
}

TEST_F(Perf, ListColumnsFromTheirKeywordsAndSets) {
    ASSERT_EQ(Run("PERF.Mode S1000"), "");
    struct Case {
        const char* args;
        std::vector<int> codes;
    } cases[] = {
        {"", {1, 6, 8}},
        {" DEFault", {1, 6, 8}},
        {" DYNamic", {1, 7, 10}},
        {" ALL", {1, 2, 3, 6, 7, 15, 14}},   // Hits last: this system keeps no breakpoints per range
        {" Name BAR LINear DBAR DBAR LIN Hits", {1, 9, 10, 11, 14}},
        {" BAR LOG Ratio /Track", {8, 6}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("PERF.List") + c.args), "") << c.args;
        EXPECT_EQ(PERF_ListColumns(), c.codes) << c.args;
    }
    // Locked columns change nothing; a list past 120 columns keeps the first 120.
    for (const char* locked : {"PERF.List Name AVeRage", "PERF.List Passes", "PERF.List Break"}) {
        EXPECT_EQ(Run(locked), "##cbf_lockcomm") << locked;
        EXPECT_EQ(PERF_ListColumns(), (std::vector<int>{8, 6})) << locked;
    }
    std::string many = "PERF.List";
    for (int i = 0; i < 130; ++i) many += " Ratio";
    ASSERT_EQ(Run(many), "");
    EXPECT_EQ(PERF_ListColumns(), std::vector<int>(120, 6));
    // The header and a row: each column in its width, the ratio with three decimals, the bar
    // of a whole share filling its 50 cells.
    ASSERT_EQ(Run("PERF.List Name Ratio BAR LINear"), "");
    PerfTable& t = *PERF_Table();
    t.ranges[1].state = 0;
    t.ranges[1].ratio = 100000;
    t.ranges[2].state = 0;
    t.ranges[2].ratio = 12345;
    const std::vector<std::string> lines = PERF_ListLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string("name") + std::string(37, ' ') + "ratio    linear scale");
    EXPECT_EQ(lines[2].substr(41), "100.000% " + std::string(50, '#'));
    EXPECT_EQ(lines[3].substr(41), " 12.345% " + std::string(6, '#'));
}

// The view shows the range holding its address, or tracking the row pressed in the list; a range
// without a whole gate shows nothing.
TEST_F(Perf, ViewShowsItsAddressesRangeOrFollowsTheList) {
    ASSERT_EQ(Run("PERF.Mode S1000"), "");
    PerfTable& t = *PERF_Table();
    for (int i : {1, 2}) t.ranges[static_cast<std::size_t>(i)].state = 0;
    t.ranges[1].ratio = 25000;
    t.ranges[2].ratio = 50000;
    auto value = [](const std::vector<std::string>& lines, const char* label) -> std::string {
        for (const std::string& l : lines)
            if (l.compare(0, 11, label) == 0 && l.size() > 11 && l[11] == 0x10) return l.substr(12);
        return "(none)";
    };
    ASSERT_EQ(Run("PERF.View 0x1234"), "");
    // In the window the labels stand left, the values right, under "values " on the second
    // header line.
    WindowRecord* view = Newest();
    Draw(view);
    EXPECT_EQ(HeaderLine(view, 0), "");
    EXPECT_EQ(HeaderLine(view, 1), std::string(12, ' ') + "values");
    EXPECT_EQ(Line(view, 0, true), std::string(" symbolname\x10") + "0x1000--0x1FFF");
    EXPECT_EQ(Line(view, 3), " 50.000%");
    EXPECT_EQ(Line(view, 10, true), "breakpoints\x10");
    std::vector<std::string> lines = PERF_ViewLines(0x1234, false);
    EXPECT_EQ(lines[0], "values ");
    EXPECT_EQ(value(lines, " symbolname"), "0x1000--0x1FFF");
    EXPECT_EQ(value(lines, "      ratio"), " 50.000%");
    EXPECT_EQ(value(lines, "    address"), "0x00001000--0x00001FFF");
    // Still in its first gate: nothing.
    EXPECT_EQ(value(PERF_ViewLines(0x2000, false), " symbolname"), "");
    ASSERT_EQ(Run("PERF.List"), "");
    WindowRecord* list = WIN_CurrentWindow();
    ASSERT_TRUE(list && list->windowProc);
    ASSERT_EQ(Run("PERF.View /Track"), "");
    for (int row : {1, 2}) {
        list->cursorLine = static_cast<std::int16_t>(row);
        ASSERT_EQ(list->windowProc(list, WIN_MSG_PRESS), 1);
        EXPECT_EQ(PERF_SelectedRange(), row);
        EXPECT_EQ(value(PERF_ViewLines(0, true), " symbolname"), t.ranges[static_cast<std::size_t>(row)].name);
    }
    // Row 0 is "(other)": nothing while it has no whole gate.
    list->cursorLine = 0;
    list->windowProc(list, WIN_MSG_PRESS);
    EXPECT_EQ(PERF_SelectedRange(), 0);
    EXPECT_EQ(value(PERF_ViewLines(0, true), " symbolname"), "");
}

// PERF alone: the setup window shows the settings, and its fields run the PERF commands.
TEST_F(Perf, SetupWindowShowsTheSettingsAndItsFieldsRunTheCommands) {
    ASSERT_EQ(Run("PERF"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_TRUE(w && w->form);
    EXPECT_EQ(w->title, "PERF");
    auto field = [&](const char* label) -> const FormField* {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->text && f->kind != TRACE_FORM_GROUP && std::strcmp(static_cast<const char*>(f->text), label) == 0) return f;
        return nullptr;
    };
    for (const char* label : {"OFF", "Function", "S1000", "StopAndGo", "Ratio", "PreFetch", "[:pperf]List", "browse"})
        ASSERT_TRUE(field(label)) << label;
    EXPECT_EQ(WIN_FieldChoiceState(field("OFF")), 1);
    EXPECT_EQ(WIN_FieldChoiceState(field("StopAndGo")), 1);
    EXPECT_TRUE(WIN_FieldTicked(field("PreFetch")));
    WIN_ActivateField(w, field("S1000"));
    EXPECT_EQ(PERF_Settings().mode, PERF_S1000);
    WIN_ActivateField(w, field("Ratio"));
    EXPECT_EQ(PERF_Settings().sort, PERF_SORT_RATIO);
    WIN_ActivateField(w, field("SCAN"));
    EXPECT_TRUE(PERF_Settings().scan);
    // PreFetch is locked but for BusSnoop: its box changes nothing.
    WIN_ActivateField(w, field("PreFetch"));
    EXPECT_TRUE(PERF_Settings().prefetch);
    // The next update shows what the commands set.
    w->checkProc(w);
    EXPECT_EQ(WIN_FieldChoiceState(field("S1000")), 1);
    EXPECT_EQ(WIN_FieldChoiceState(field("OFF")), 0);
    EXPECT_TRUE(WIN_FieldTicked(field("SCAN")));
    // The address window applies to the ranges, the snoop location to the values: the other is grey.
    auto edit = [&](const char* command) -> const FormField* {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->command && std::strcmp(f->command, command) == 0) return f;
        return nullptr;
    };
    auto state = [](const FormField* f) {
        std::uint8_t s = 0;
        return f->procedure(f, nullptr, &s);
    };
    auto text = [](const FormField* f) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t s = 0;
        f->procedure(f, buffer, &s);
        return std::string(buffer);
    };
    const FormField* window = edit("PERF.A ");
    const FormField* snoop = edit("PERF.SA ");
    ASSERT_TRUE(window && snoop && edit("PERF.RP ") && edit("PERF.SS "));
    EXPECT_EQ(text(window), "0x0--0xFFFFFFFF");
    EXPECT_EQ(state(window), 0);
    EXPECT_EQ(state(snoop), 2);
    WIN_ActivateField(w, field("DistriBution"));
    ASSERT_EQ(Run("PERF.SnoopSize Word"), "");
    w->checkProc(w);
    EXPECT_EQ(state(window), 2);
    EXPECT_EQ(state(snoop), 0);
    EXPECT_EQ(text(edit("PERF.SS ")), "Word");
}

TEST(PerfSampling, IntervalsJitterAndCounterReplies) {
    struct Interval {
        int samples;
        std::int64_t cost;
        std::int32_t interval;
    } intervals[] = {{2, 30, 30}, {1, 5, 40000}, {0, 0, 40000}, {2, 8, 10}, {4, 1000, 500}};
    for (const Interval& c : intervals) EXPECT_EQ(PERF_NextInterval(c.samples, c.cost), c.interval) << c.samples << " " << c.cost;
    for (std::int64_t r : {std::int64_t{0}, std::int64_t{9999}, std::int64_t{-9999}, std::int64_t{123456789}, std::int64_t{-123456789}}) {
        const std::int64_t next = PERF_Jittered(40000, r);
        EXPECT_GE(next, 30001) << r;
        EXPECT_LE(next, 49999) << r;
    }
    // Bit 31, one literal more and one repeat more: 5, 6 and 6 twice again.
    const std::uint32_t reply[] = {0x80010001u, 5, 6};
    std::uint32_t out[8] = {};
    EXPECT_EQ(PERF_DecodeCounterBlock(reply, 3, out, 8), 16);
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + 4), (std::vector<std::uint32_t>{5, 6, 6, 6}));
    // A plain block of literals; a reply longer than the block's count adds no counters.
    const std::uint32_t plain[] = {2, 7, 8, 9, 0, 10};
    std::uint32_t two[2] = {};
    EXPECT_EQ(PERF_DecodeCounterBlock(plain, 6, two, 2), 8);
    EXPECT_EQ(two[1], 8u);
    // What the emulator codes comes back as it was: runs, literals and stretches past one field.
    const std::vector<std::vector<std::uint32_t>> blocks = {
        {}, {7}, {3, 3}, {1, 2, 3}, {0, 0, 0, 5, 5, 1, 9, 9, 9, 9},
        std::vector<std::uint32_t>(70000, 4), [] {
            std::vector<std::uint32_t> v(70000);
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint32_t>(i % 3);
            return v;
        }()};
    for (const std::vector<std::uint32_t>& b : blocks) {
        const std::vector<std::uint32_t> coded = LINK_PackSnoopCounters(b.data(), static_cast<std::uint32_t>(b.size()));
        std::vector<std::uint32_t> back(b.size() + 1, 0xDEAD);
        EXPECT_EQ(PERF_DecodeCounterBlock(coded.data(), static_cast<int>(coded.size()), back.data(), static_cast<int>(b.size())),
                  static_cast<int>(4 * b.size())) << b.size();
        EXPECT_EQ(back.back(), 0xDEADu);
        back.pop_back();
        EXPECT_EQ(back, b);
    }
}

TEST_F(Perf, GatesDropTheFirstCountsAndGiveRatiosOfTheWatchTime) {
    PERF_SetMode(PERF_S10, PERF_STOPANDGO);
    PerfTable& t = *PERF_Table();
    PERF_ClearRanges(t);
    PERF_AddRange(t, t.count++, 0x100, 0x1FF, "a", "");
    PERF_AddRange(t, t.count++, 0x200, 0x2FF, "b", "");
    PERF_BuildLookup(t);
    auto gate = [&](int a, int b) {
        t.samples[1] = a;
        t.samples[2] = b;
        PERF_SettleGate(t, 1000000);
        PERF_Accumulate(t);
        PERF_ComputeRatios(t);
    };
    gate(5, 5);   // the first gate of new ranges is dropped
    EXPECT_EQ(t.ranges[1].passes, 0);
    EXPECT_EQ(t.ranges[1].state, 0);
    gate(30, 10);
    gate(40, 0);
    EXPECT_EQ(t.ranges[1].passes, 70);
    EXPECT_EQ(t.ranges[2].passes, 10);
    EXPECT_NEAR(t.ranges[1].ratio, 87500, 10);
    EXPECT_NEAR(t.ranges[2].ratio, 12500, 10);
    EXPECT_EQ(t.ranges[1].gateRatio, 100000);
    // The values of a measured range; none for "(other)".
    const std::uint32_t in[] = {0x150}, other[] = {0x50};
    std::int64_t values[1] = {}, watch = 0;
    t.nextUpdate = 0xFFFFFFFFu;
    EXPECT_EQ(PERF_ReadRangeValues(in, 1, values, &watch), 1);
    EXPECT_GT(values[0], 0);
    EXPECT_GT(watch, 0);
    EXPECT_EQ(PERF_ReadRangeValues(other, 1, values, &watch), -1);
}

#ifdef ZQ7_E2E_PROGRAMS
std::uint32_t Symbol(const std::string& program, const std::string& name) { return TEST_NmSymbol(program, name); }

TEST_F(Perf, FunctionModeOnTheRunningProgramGivesHotItsShare) {
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    ASSERT_NE(Symbol(program, "_hot"), 0u);
    ASSERT_EQ(Run("Analyzer.Mode Fifo"), "");   // the trace records as long as the program runs
    for (const char* method : {"Analyzer", "StopAndGo"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(Run(std::string("PERF.METHOD ") + method), "");
        ASSERT_EQ(Run("PERF.Mode Function"), "");
        ASSERT_EQ(Run("PERF.Gate 100ms"), "");
        EXPECT_EQ(PERF_Settings().traceInUse, std::string(method) == "Analyzer");
        const PerfTable& t = *PERF_Table();
        int hot = -1, cold = -1;
        for (int i = 0; i < t.count; ++i) {
            if (t.ranges[static_cast<std::size_t>(i)].name == "hot") hot = i;
            if (t.ranges[static_cast<std::size_t>(i)].name == "cold") cold = i;
        }
        ASSERT_GE(hot, 1);
        ASSERT_GE(cold, 1);
        ASSERT_EQ(Run("Register.Set PC _start"), "");
        ASSERT_EQ(Run("Go"), "");
        // The samples' stops are no break of the user's: a run condition stays in force.
        static int cancels;
        cancels = 0;
        const EmuRunConditionHooks saved = EMU_RunConditionHooks();
        EMU_RunConditionHooks().cancel = [] { return ++cancels; };
        for (int i = 0; i < 400; ++i) PERF_Update();
        EMU_RunConditionHooks() = saved;
        EXPECT_EQ(cancels, 0);
        ASSERT_EQ(EMU_State().runState, 1);
        ASSERT_EQ(Run("Break"), "");
        // The samples' own stops and restarts leave nothing behind: once the stop is handled, as
        // the main loop does, the next Go runs on.
        EMU_WaitAndAfterStop(0);
        ASSERT_EQ(Run("Go"), "");
        for (int i = 0; i < 20; ++i) EMU_WaitForStop(0);
        EXPECT_EQ(EMU_State().runState, 1);
        ASSERT_EQ(Run("Break"), "");
        const std::int64_t hits = t.ranges[static_cast<std::size_t>(hot)].passes + t.ranges[static_cast<std::size_t>(cold)].passes;
        ASSERT_GT(hits, 50);
        const double share = 100.0 * static_cast<double>(t.ranges[static_cast<std::size_t>(hot)].passes) / static_cast<double>(hits);
        EXPECT_NEAR(share, 70, 5);
        const std::vector<std::string> lines = PERF_ListLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0].substr(0, 5), "name ");
        // StopAndGo's gates are the target's run time; the setup window shows the share of it
        // that the ranges covered and how long the target ran of the time measured.
        std::vector<std::string> status;
        for (const FormField* f = PERF_SetupForm(); f->mask; ++f) {
            char text[WIN_FORM_TEXT_MAX + 1] = {};
            std::uint8_t state = 0;
            if (f->kind == TRACE_FORM_PLAIN && f->procedure && f->procedure(f, text, &state) > 0) status.push_back(text);
        }
        const bool stopAndGo = std::string(method) == "StopAndGo";
        EXPECT_EQ(PERF_RunTotals().run > 0, stopAndGo);
        EXPECT_EQ(PERF_RunTotals().host > 0, stopAndGo);
        const bool covered = std::any_of(status.begin(), status.end(), [](const std::string& t) { return t.rfind("cov.time ", 0) == 0; });
        const bool ran = std::any_of(status.begin(), status.end(), [](const std::string& t) { return t.rfind("run.time ", 0) == 0; });
        const bool fails = std::any_of(status.begin(), status.end(), [](const std::string& t) { return t.rfind("snoop.fails ", 0) == 0; });
        EXPECT_EQ(covered, stopAndGo);
        EXPECT_EQ(ran, stopAndGo);
        EXPECT_EQ(fails, !stopAndGo);
        // The list's status row tells the same at its fixed columns.
        const std::string row = PERF_ListStatusText();
        EXPECT_EQ(row.find("coverage: "), stopAndGo ? 22u : std::string::npos) << row;
        EXPECT_EQ(row.find("runtime: "), stopAndGo ? 42u : std::string::npos) << row;
    }
}

// TREE: a row per entry of the function tree, the modules unmeasured; opening a module lists its
// functions, each measured as its own range; an entry past the 255th shows no range at all.
TEST_F(Perf, TreeModeListsTheFunctionTreeAndOpensItsEntries) {
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    ASSERT_EQ(Run("PERF.Mode TREE"), "");
    EXPECT_EQ(Run("PERF.Sort Ratio"), "##cbf_lockcomm");
    ASSERT_EQ(Run("PERF.Sort OFF"), "");
    ASSERT_EQ(Run("PERF.List"), "");
    WindowRecord* list = WIN_CurrentWindow();
    ASSERT_TRUE(list && list->windowProc);
    auto row = [](const std::string& text) {
        const std::vector<std::string> lines = PERF_ListLines();
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    // The functions of this program's objects stand under its global module.
    const int module = row("+ Global");
    ASSERT_GE(module, 1);
    EXPECT_EQ(row("_hot"), -1);
    PerfTable& t = *PERF_Table();
    EXPECT_FALSE(t.ranges[static_cast<std::size_t>(PERF_TreeRange(t, module - 1))].measured);
    // A press on the marker opens the module (lines count the header, rows do not).
    list->cursorLine = static_cast<std::int16_t>(module - 1);
    list->cursorColumn = 0;
    ASSERT_EQ(list->windowProc(list, WIN_MSG_PRESS), 1);
    const int hot = row("_hot");
    ASSERT_GT(hot, module);
    EXPECT_NE(PERF_ListLines()[static_cast<std::size_t>(module)].find("- Global"), std::string::npos);
    const int range = PERF_TreeRange(t, hot - 1);
    ASSERT_GT(range, 0);
    EXPECT_EQ(PERF_FindRange(t, Symbol(program, "_hot")), range);
    list->cursorLine = static_cast<std::int16_t>(hot - 1);
    list->cursorColumn = 10;
    list->windowProc(list, WIN_MSG_PRESS);
    EXPECT_EQ(PERF_SelectedRange(), range);
    EXPECT_NE(PERF_ListFooterText().find("10E  "), std::string::npos) << PERF_ListFooterText();
    EXPECT_NE(PERF_ListFooterText().find("hot"), std::string::npos) << PERF_ListFooterText();
    // A tree of 300 entries: the 255th maps to its range, those after it to none.
    const SymbolItem* hotItem = SYM_TreeItem(&t.tree, hot - 1);
    ASSERT_NE(hotItem, nullptr);
    t.tree.entries.assign(300, SymTreeEntry{hotItem, 2, 0});
    t.treeBuilt = false;
    PERF_UpdateTree(t);
    EXPECT_EQ(t.count, 301);
    EXPECT_EQ(PERF_TreeRange(t, 254), 255);
    for (int entry : {255, 299}) EXPECT_EQ(PERF_TreeRange(t, entry), -1) << entry;
    const std::vector<std::string> lines = PERF_ListLines();
    ASSERT_EQ(lines.size(), 301u);
    EXPECT_EQ(lines[300].find('#'), std::string::npos);
    // A press after the symbols were loaded again acts on the new tree, not on the old entries.
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    list->cursorLine = static_cast<std::int16_t>(module - 1);
    list->cursorColumn = 10;
    list->windowProc(list, WIN_MSG_PRESS);
    EXPECT_EQ(t.tree.entries.size(), 3u);
    EXPECT_EQ(row("+ Global"), module);
}

TEST_F(Perf, DistributionCountsTheValuesOfAVariable) {
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    char sink[32];
    std::snprintf(sink, sizeof sink, "D:0x%X--0x%X", Symbol(program, "_sink"), Symbol(program, "_sink") + 1);
    ASSERT_EQ(Run(std::string("PERF.SnoopAddress ") + sink), "");
    ASSERT_EQ(Run("PERF.Mode DistriBution"), "");
    EXPECT_EQ(PERF_Settings().method, PERF_STOPANDGO);
    ASSERT_EQ(Run("PERF.Gate 100ms"), "");
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int i = 0; i < 100; ++i) PERF_Update();
    ASSERT_EQ(Run("Break"), "");
    const PerfTable& t = *PERF_Table();
    // "(other)" and one range for each value the stopped target showed, named in hexadecimal.
    ASSERT_GT(t.count, 3);
    EXPECT_EQ(t.ranges[0].name, "(other)");
    EXPECT_EQ(t.ranges[1].name.substr(0, 2), "0x");
    for (int i = 2; i < t.count; ++i) EXPECT_NE(t.ranges[static_cast<std::size_t>(i)].name, t.ranges[1].name) << i;
    // A value stands left of its row as 8 hexadecimal digits, "(other)" with nothing.
    const std::string left = PERF_ListAddressText(1);
    ASSERT_EQ(left.size(), 8u) << left;
    EXPECT_EQ(std::stoul(left, nullptr, 16), t.ranges[1].start);
    EXPECT_EQ(PERF_ListAddressText(0), "");
}
// VarState: the values of the variable at the snoop address, each named as its type shows it.
TEST_F(Perf, VarStateNamesTheValuesByTheVariablesType) {
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    ASSERT_EQ(Run("PERF.SnoopAddress _sink"), "");
    ASSERT_EQ(Run("PERF.Mode VarState"), "");
    ASSERT_EQ(Run("PERF.Gate 100ms"), "");
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int i = 0; i < 60; ++i) PERF_Update();
    ASSERT_EQ(Run("Break"), "");
    // The int's size, its values in signed decimal.
    EXPECT_EQ(PERF_Settings().valueSize, 2u);
    const PerfTable& t = *PERF_Table();
    ASSERT_GT(t.count, 3);
    for (int i = 1; i < t.count; ++i) {
        const PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.name, std::to_string(static_cast<std::int16_t>(r.start))) << i;
    }
}

// TASK: a range per task that task awareness knows, sampled at its current-task word.
TEST_F(Perf, TaskModeCountsTheCurrentTaskWord) {
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    TraceTaskHooks& trace = TRACE_TaskHooks();
    EmuTaskHooks& emu = EMU_TaskHooks();
    const TraceTaskHooks savedTrace = trace;
    const EmuTaskHooks savedEmu = emu;
    trace.taskIds = [](std::uint32_t* ids, int max) {
        const std::uint32_t known[] = {3, 7};
        const int n = std::min(max, 2);
        std::copy(known, known + n, ids);
        return n;
    };
    trace.taskName = [](std::uint32_t task, char* buffer, int size) { std::snprintf(buffer, static_cast<std::size_t>(size), "%s", task == 7 ? "work" : "idle"); };
    emu.getMagic = [](AddressValue* a) {
        *a = AddressValue{0x1000, ACCESS_D};
        return 1;
    };
    ASSERT_EQ(Run("Data.Set D:0x1000 %Byte 7"), "");
    ASSERT_EQ(Run("PERF.SnoopAddress _sink"), "");
    ASSERT_EQ(Run("PERF.Mode TASK"), "");
    ASSERT_EQ(Run("PERF.Gate 100ms"), "");
    const PerfTable& t = *PERF_Table();
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(t.ranges[1].name, "idle");
    EXPECT_EQ(t.ranges[2].name, "work");
    EXPECT_EQ(PERF_Settings().valueAddress, 0x1000u);
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int i = 0; i < 60; ++i) PERF_Update();
    ASSERT_EQ(Run("Break"), "");
    trace = savedTrace;
    emu = savedEmu;
    // Every sample read the task word, not the snoop address; no value got a range of its own.
    EXPECT_EQ(t.count, 3);
    EXPECT_GT(t.ranges[2].passes, 10);
    EXPECT_EQ(t.ranges[2].ratio, 100000);
    EXPECT_EQ(t.ranges[1].passes + t.ranges[0].passes, 0);
}
#endif

}  // namespace

namespace {

TEST_F(Perf, ProgramLinesCompileIntoRangesAndToProgramGivesThemBack) {
    const std::string file = "/tmp/zq7-perf-" + std::to_string(::getpid()) + ".txt";
    auto compile = [&](const std::string& text) {
        std::ofstream(file) << text;
        const std::string error = Run("PERF.ReProgram " + file);
        std::remove(file.c_str());
        return error;
    };
    auto names = [&]() {
        std::vector<std::string> out;
        const PerfTable& t = *PERF_Table();
        for (int i = 1; i < t.count; ++i) out.push_back(t.ranges[static_cast<std::size_t>(i)].name);
        return out;
    };
    ASSERT_EQ(compile("; a comment\n\n  0x1000--0x10FF // the first\nP:0x2000--0x2003\n"), "");
    EXPECT_EQ(PERF_Settings().mode, PERF_PROGRAM);
    EXPECT_EQ(names(), (std::vector<std::string>{"0x1000--0x10FF", "P:0x2000--0x2003"}));
    EXPECT_EQ(PERF_FindRange(*PERF_Table(), 0x2002), 2);
    EXPECT_EQ(PERF_ProgramFile(), file);
    // Another method rebuilds the ranges from the stored program.
    ASSERT_EQ(Run("PERF.METHOD Analyzer"), "");
    EXPECT_EQ(names().size(), 2u);
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"0x1000--0x10FF\n0x10F0--0x1100\n", "##PERF_OVL_AR"},
        {"0x1000\n", "##PERF_ADR_FAT"},
        {[] {
             std::string s;
             for (int i = 0; i < 1025; ++i) s += "; line\n";   // comments count as lines
             return s;
         }(),
         "##PERF_OVFL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run("PERF.RESet"), "");
        ASSERT_EQ(Run("PERF.Mode S1000"), "");
        const int before = PERF_Table()->count;
        EXPECT_EQ(compile(c.text), c.error);
        // Pass-1 errors leave the table as it was.
        EXPECT_EQ(PERF_Settings().mode, PERF_S1000);
        EXPECT_EQ(PERF_Table()->count, before);
    }
    // An overlap names the line and the number of the line it overlaps.
    EXPECT_EQ(compile("; first\n0x1000--0x10FF\n\n0x10F0--0x1100 // again\n"), "##PERF_OVL_AR");
    EXPECT_EQ(EDIT_LastCompileError().line, 3);
    EXPECT_STREQ(HELP_InsertedString(HELP_PARAMETER_STRING), "0x10F0--0x1100");
    EXPECT_STREQ(HELP_InsertedString(HELP_PARAMETER_STRING + 1), "  2");
}

// A mutated program either compiles into ranges that never overlap, or fails in pass 1 and leaves
// the ranges measured before as they were.
TEST_F(Perf, MutatedProgramsCompileWholeOrChangeNothing) {
    const std::string seed = "; ranges\n0x1000--0x10FF\n  P:0x2000--0x2003 // two\n\n0x3000++0xF ; more\n";
    ASSERT_EQ(Run("PERF.Address 0x0--0x3FFF"), "");
    fuzz::Mutator mutator(4601, {seed}, {"--", "++", "//", ";", "P:", "D:", "0x", "\n", "1000"});
    const int ran = fuzz::Run(mutator, {seed}, {2000, std::chrono::seconds(4)}, [](const std::string& input) {
        PERF_SetMode(PERF_S1000, PERF_STOPANDGO);
        const int before = PERF_Table()->count;
        struct Job {
            const std::string* text;
        } job{&input};
        const int ok = CBF_RunCatching([](void* p) { PERF_CompileProgram(*static_cast<Job*>(p)->text, "fuzz"); }, &job);
        const PerfTable& t = *PERF_Table();
        if (!ok) {
            ASSERT_EQ(PERF_Settings().mode, PERF_S1000) << fuzz::Escaped(input);
            ASSERT_EQ(t.count, before) << fuzz::Escaped(input);
            return;
        }
        ASSERT_EQ(PERF_Settings().mode, PERF_PROGRAM) << fuzz::Escaped(input);
        for (int i = 1; i < t.count; ++i)
            for (int k = 1; k < i; ++k) {
                const PerfRange &a = t.ranges[static_cast<std::size_t>(i)], &b = t.ranges[static_cast<std::size_t>(k)];
                ASSERT_TRUE(a.start > b.end || b.start > a.end) << fuzz::Escaped(input);
            }
    });
    EXPECT_GT(ran, 1);
}

// PERF.Program edits the program: the editor's Compile measures its ranges, an error marks its
// line and changes nothing; opened again it shows the program measured, which ReProgram
// compiles as edited.
TEST_F(Perf, TheProgramEditorCompilesItsTextAndMarksTheLineOfAnError) {
    const std::string file = "/tmp/zq7-perf-edit-" + std::to_string(::getpid()) + ".ps";
    std::ofstream(file) << "0x1000--0x10FF\n";
    ASSERT_EQ(Run("PERF.Program " + file), "");
    WindowRecord* w = WIN_CurrentWindow();
    EditBuffer* b = EDIT_WindowBuffer(w);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(EDIT_CompileBuffer(), 1);
    EXPECT_EQ(PERF_Settings().mode, PERF_PROGRAM);
    EXPECT_EQ(PERF_ProgramFile(), file);
    EXPECT_EQ(PERF_Table()->count, 2);
    EDIT_SetBufferText(b, "0x1000--0x10FF\n0x2000--0x20FF\n0x3000\n");
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(EDIT_CompileBuffer(), 0);
    EXPECT_STREQ(EDIT_LastCompileError().key, "##PERF_ADR_FAT");
    EXPECT_EQ(w->cursorLine, 2);
    EXPECT_EQ(PERF_Table()->count, 2);
    EXPECT_EQ(PERF_ProgramFile(), "");
    // The buffer's text, not the file's, is what ReProgram compiles.
    EDIT_SetBufferText(b, "0x1000--0x10FF\n0x2000--0x20FF\n");
    ASSERT_EQ(Run("PERF.ReProgram " + file), "");
    EXPECT_EQ(PERF_Table()->count, 3);
    EXPECT_EQ(PERF_ProgramFile(), file);
    ASSERT_EQ(Run("PERF.Program"), "");
    EXPECT_EQ(EDIT_WindowBuffer(WIN_CurrentWindow()), b);
    EXPECT_EQ(PERF_ProgramEditor()->fileKind, 0x70Bu);
    std::remove(file.c_str());
}

#ifdef ZQ7_E2E_PROGRAMS
// Each mode of the symbol database's lists: its ranges, written out by ToProgram and compiled
// again, are the measured ranges the mode had.
TEST_F(Perf, ToProgramWritesTheRangesOfEachListModeAndTheirCompileGivesThemBack) {
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    struct Case {
        const char* mode;
        const char* name;   // a range the mode measures, named as the other displays name it
        const char* text;   // and what ToProgram writes for it
    } cases[] = {
        {"Function", "hot", "_hot\n"},
        {"Module", "\\hotcold", "\\hotcold\n"},
        {"FuncMod", "hot", "_hot\n"},
        {"LINE", "\\hotcold\\8", "\\hotcold\\8\n"},
        {"LABEL", "_start--_start_stop", "P:0x100--0x109\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(Run(std::string("PERF.Mode ") + c.mode), "");
        std::vector<std::pair<std::uint32_t, std::uint32_t>> measured;
        const PerfTable* t = PERF_Table();
        bool named = false;
        for (int i = 1; i < t->count; ++i) {
            const PerfRange& r = t->ranges[static_cast<std::size_t>(i)];
            if (r.measured) measured.emplace_back(r.start, r.end);
            // A line without code of its own is listed in parentheses, unmeasured.
            if (r.name[0] == '(') {
                EXPECT_FALSE(r.measured) << r.name;
            }
            named = named || (r.name == c.name && r.measured);
        }
        EXPECT_TRUE(named) << PERF_RangesAsProgram();
        ASSERT_GE(measured.size(), 1u);
        EXPECT_NE(PERF_RangesAsProgram().find(c.text), std::string::npos) << PERF_RangesAsProgram();
        const std::string written = PERF_RangesAsProgram();
        ASSERT_EQ(Run("PERF.ToProgram"), "") << written;
        EXPECT_EQ(PERF_Settings().mode, PERF_PROGRAM);
        // The program compiled is the internal buffer the editor opens on.
        EXPECT_EQ(PERF_ProgramFile(), "(perf).ps");
        ASSERT_NE(EDIT_FindBuffer("(perf).ps"), nullptr);
        EXPECT_EQ(EDIT_FindBuffer("(perf).ps")->text, written);
        t = PERF_Table();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> compiled;
        for (int i = 1; i < t->count; ++i) compiled.emplace_back(t->ranges[static_cast<std::size_t>(i)].start, t->ranges[static_cast<std::size_t>(i)].end);
        EXPECT_EQ(compiled, measured);
        // ToProgram needs ranges of the symbols or segments.
        EXPECT_EQ(Run("PERF.ToProgram"), "##cbf_lockcomm");
    }
    // A function followed by a comment is named by the function alone.
    const std::string file = "/tmp/zq7-perf-named-" + std::to_string(::getpid()) + ".ps";
    std::ofstream(file) << "_hot ; the hot one\n";
    ASSERT_EQ(Run("PERF.ReProgram " + file), "");
    std::remove(file.c_str());
    ASSERT_EQ(PERF_Table()->count, 2);
    EXPECT_EQ(PERF_Table()->ranges[1].name, "_hot");
    EXPECT_EQ(PERF_FindRange(*PERF_Table(), Symbol(program, "_hot")), 1);
}
#endif

}  // namespace
