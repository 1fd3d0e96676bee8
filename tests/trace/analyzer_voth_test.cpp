// The Analyzer on the simulated VOTH emulator, seen from the controller: which configuration
// records arm, stop and clear send, and that a go with AutoArm leaves the start to the go.
#include <gtest/gtest.h>

#include <map>

#include "../debug/voth_fixture.h"
#include "debug/target_groups.h"
#include "debug/trace_hooks.h"
#include "link/simvoth.h"
#include "link/target.h"
#include "link/simvoth_trace.h"
#include "trace/analyzer.h"
#include "trace/analyzer_inputs.h"
#include "trace/module_hooks.h"
#include "trace/sources/upload.h"
#include "trace/state_window.h"
#include "trace/trigger_ram.h"
#include "trace_fixture.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

class AnalyzerOnVoth : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        VOTH_AttachSimulated();
        EMU_TraceHooks().reset();
    }
    void TearDown() override {
        LINK_ResetSimVothForTests();
        ANA_ResetForTests();   // the controller's depth is no capacity of the simulator's
        TraceViews::TearDown();
    }
    static const std::vector<std::uint8_t>& Last() { return LINK_SimVothTraceLog().configs.back(); }
    // A byte of the last configuration record, by its offset in the message.
    static int At(int offset) { return Last()[static_cast<std::size_t>(offset - LM_COMMAND)]; }
    static std::size_t Sent() { return LINK_SimVothTraceLog().configs.size(); }
};

TEST_F(AnalyzerOnVoth, ArmStopAndClearSendTheirConfigurations) {
    ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
    ASSERT_EQ(Run("Analyzer.SIZE 1000."), "");
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(At(ANACFG_RECORDING), 1);
    EXPECT_EQ(At(ANACFG_PARAMETER), 0);
    EXPECT_EQ(At(ANACFG_MODE), ANA_STACK);
    EXPECT_EQ(At(ANACFG_AUTOARM), 1);
    EXPECT_EQ(At(ANACFG_SIZE) | At(ANACFG_SIZE + 1) << 8, 1000);
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
    ASSERT_EQ(Run("Analyzer.OFF"), "");
    EXPECT_EQ(At(ANACFG_RECORDING), 0);
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    // Init stops, then clears the counters.
    const std::size_t before = Sent();
    ASSERT_EQ(Run("Analyzer.Init"), "");
    ASSERT_GT(Sent(), before);
    EXPECT_EQ(At(ANACFG_PARAMETER), 1);
    EXPECT_EQ(At(ANACFG_RECORDING), 0);
    // The size stays within the controller's depth.
    EXPECT_EQ(Run("Analyzer.SIZE 0x10001"), "##cbf_valtoolarge");
}

TEST_F(AnalyzerOnVoth, AGoWithAutoArmSendsNoConfigurationAndTheBreakNone) {
    // sleep at 0x1000
    Write(0x1000, {0x01, 0x80});
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    const std::size_t before = Sent();
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    EXPECT_EQ(Sent(), before);
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    // The data is taken over at the next look: the go recorded the sleep's fetch.
    EXPECT_GT(ANA_LiveSource()->queryState(0), 0);
    EXPECT_LT(*ANA_LiveSource()->firstRecord, 0);
}

// A record count the controller refuses numbers no records, and the link error is shown.
TEST_F(AnalyzerOnVoth, ARefusedCountNumbersNoRecords) {
    Write(0x1000, {0x01, 0x80});
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    LINK_SimVothTrace().refuseCount = true;
    WIN_ResetMessageLine();
    EXPECT_EQ(ANA_LiveSource()->queryState(0), 1);
    EXPECT_EQ(*ANA_LiveSource()->firstRecord, 0);
    EXPECT_EQ(*ANA_LiveSource()->lastRecord, -1);
    EXPECT_NE(WIN_MessageLineText(), "");
}

// The state window reads the status at every update: the trigger level by its name, else its
// number, and the named counters with their values (the event counters travel as 32 bits); the
// trigger program's file shows with them.
TEST_F(AnalyzerOnVoth, TheStateWindowShowsTheLevelAndCountersTheStatusReads) {
    AnaProgramInfoReaders& readers = ANA_ProgramInfoReaders();
    const AnaProgramInfoReaders saved = readers;
    AnaTriggerHooks& trigger = ANA_TriggerHooks();
    const AnaTriggerHooks savedTrigger = trigger;
    trigger.fileName = [] { return "prog.ts"; };
    readers.levelName = [](int level) -> const char* { return level == 1 ? "SECOND" : ""; };
    readers.counterName = [](int index) -> const char* { return index == 0 ? "tm" : index == 3 ? "ev" : ""; };
    SimVothTraceSettings& unit = LINK_SimVothTrace();
    unit.level = 1;
    unit.counters[0] = 0x123456789Au;
    unit.counters[3] = 0x100000009u;
    ASSERT_EQ(Run("Analyzer"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WIN_FormMask(w), 0x0F);
    std::string shown = FormText(w);
    EXPECT_NE(shown.find("\nSECOND\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("tm           " + std::to_string(0x123456789Au) + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ev           9\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("analyzer program file\nprog.ts\nedit\nbrowse...\n"), std::string::npos) << shown;
    unit.level = 5;
    unit.counters[3] = 12;
    w->checkProc(w);
    shown = FormText(w);
    EXPECT_NE(shown.find("\n(5)\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ev           12\n"), std::string::npos) << shown;
    readers = saved;
    trigger = savedTrigger;
}

// While the recording goes on the state window shows the records so far, in the second style,
// and its gauge fills; once the data is taken over the count shows plain.
TEST_F(AnalyzerOnVoth, TheStateWindowCountsTheRecordsWhileArmed) {
    Write(0x1000, {0x40, 0xFE});   // bra .
    ASSERT_EQ(Run("Analyzer.AutoArm OFF"), "");
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    ASSERT_EQ(Run("Go"), "");
    std::uint32_t count = 0;
    for (int polls = 0; count < 10; ++polls) {
        ASSERT_LT(polls, 100000);
        EMU_WaitForStop(1);
        ANA_ReadRecordCount(&count);
    }
    ASSERT_EQ(ANA_Settings().state, ANA_ARM);
    ASSERT_EQ(Run("Analyzer"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    w->checkProc(w);
    ANA_ReadRecordCount(&count);
    const std::string shown = std::to_string(count) + ".";
    EXPECT_EQ(StyleOf(w, shown), 2) << FormText(w);
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->kind == TRACE_FORM_GAUGE) {
            char gauge[WIN_FORM_TEXT_MAX + 1] = {};
            std::uint8_t state = 0;
            ASSERT_EQ(f->procedure(f, gauge, &state), 2);
            EXPECT_GE(gauge[1], 1);
        }
    ASSERT_EQ(Run("Break"), "");
    LINK_PollEmulatorState(0);   // the recording ended with the target
    ASSERT_EQ(ANA_Settings().state, ANA_BREAK);
    w->checkProc(w);
    TraceSource* live = ANA_LiveSource();
    const std::string taken = std::to_string(*live->lastRecord - *live->firstRecord + 1) + ".";
    EXPECT_EQ(StyleOf(w, taken), 3) << FormText(w);
    EXPECT_NE(taken, "0.");
}

// The trigger delay shows in records and as the nearest percentage of SIZE; an edit field runs
// the text typed, not the value it showed.
TEST_F(AnalyzerOnVoth, TheStateWindowShowsTheTriggerDelay) {
    ASSERT_EQ(Run("Analyzer.SIZE 1000."), "");
    ASSERT_EQ(Run("Analyzer"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* delay;
        const char* percent;
    } cases[] = {{"0.", "0%"}, {"334.", "33%"}, {"335.", "34%"}, {"1000.", "100%"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Run(std::string("Analyzer.TDelay ") + c.delay), "") << c.delay;
        w->checkProc(w);
        const std::string shown = FormText(w);
        EXPECT_NE(shown.find(std::string("TDelay\n") + c.delay + "\n" + c.percent + "\n"), std::string::npos)
            << shown;
    }
    for (const char* command : {"A.TD ", "A.SIZE "}) {
        const FormField* f = FieldRunning(w, command);
        ASSERT_NE(f, nullptr) << command;
        char typed[WIN_FORM_TEXT_MAX + 1] = "500.";
        std::uint8_t state = 1;
        EXPECT_NE(f->procedure(f, typed, &state), 0) << command;
        EXPECT_STREQ(typed, "500.") << command;
    }
}

// The delay counts within SIZE (a percentage of it, or records up to it), and a new delay ends
// the recording so that the next start programs it; a refused one changes nothing.
TEST_F(AnalyzerOnVoth, TheTriggerDelayCountsWithinSizeAndEndsTheRecording) {
    ASSERT_EQ(Run("Analyzer.SIZE 1000."), "");
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    ASSERT_EQ(ANA_Settings().state, ANA_ARM);
    ASSERT_EQ(Run("Analyzer.TDelay 50.%"), "");
    EXPECT_EQ(EMU_TriggerDelay(), 500u);
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    EXPECT_EQ(At(ANACFG_PARAMETER), 1);   // the counters cleared
    EXPECT_EQ(Run("Analyzer.TDelay 1001."), "##cbf_valtoolarge");
    EXPECT_EQ(Run("Analyzer.TDelay 101.%"), "##cbf_valtoolarge");
    EXPECT_EQ(EMU_TriggerDelay(), 500u);
}

// THreshold follows VCC or CLOCK or takes a voltage, shown with two decimals (empty while unset);
// TERMination is a check box; a second RESet keeps both.
TEST_F(AnalyzerOnVoth, TheStateWindowSetsTheInputThresholdAndTermination) {
    ASSERT_EQ(Run("Analyzer"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    const FormField* voltage = FieldRunning(w, "A.TH ");
    const FormField* vcc = FieldRunning(w, "A.TH VCC");
    const FormField* clock = FieldRunning(w, "A.TH CLOCK");
    ASSERT_TRUE(voltage && vcc && clock);
    auto shownVoltage = [&] {
        char text[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        voltage->procedure(voltage, text, &state);
        return std::string(text);
    };
    // What scripts read: A.THRESHOLD() with two decimals.
    auto function = [] {
        std::string text;
        CBF_ResetErrorState();
        const bool ran = CBF_RunOverText("A.THRESHOLD()", [](void* p) {
            PAR_Evaluate(PAR_BIT_FLOAT, 0);
            char out[FLOAT_FORMAT_MAX + 1] = {};
            FLOAT_Format(out, PAR_Result().value.f, FLOAT_DIGITS_TEXT, 2);
            *static_cast<std::string*>(p) = out;
        }, &text);
        return ran ? text.substr(text.find_first_not_of(' ')) : std::string("(raised)");
    };
    EXPECT_EQ(WIN_FieldChoiceState(vcc), 1);
    EXPECT_EQ(shownVoltage(), "");
    const struct {
        const char* command;
        std::uint8_t mode;
        const char* voltage;
    } cases[] = {
        {"Analyzer.THreshold 1.4", ANA_THRESHOLD_FIXED, "1.40"},
        {"Analyzer.THreshold 5", ANA_THRESHOLD_FIXED, "1.40"},   // an integer is no voltage
        {"Analyzer.THreshold CLOCK", ANA_THRESHOLD_CLOCK, ""},
        {"Analyzer.THreshold 2.5", ANA_THRESHOLD_FIXED, "2.50"},
        {"Analyzer.THreshold", ANA_THRESHOLD_VCC, ""},
        {"Analyzer.THreshold VCC", ANA_THRESHOLD_VCC, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.command), "") << c.command;
        EXPECT_EQ(ANA_Inputs().thresholdMode, c.mode) << c.command;
        EXPECT_EQ(shownVoltage(), c.voltage) << c.command;
        EXPECT_EQ(function(), *c.voltage ? c.voltage : "0.00") << c.command;
        EXPECT_EQ(WIN_FieldChoiceState(vcc), c.mode == ANA_THRESHOLD_VCC) << c.command;
        EXPECT_EQ(WIN_FieldChoiceState(clock), c.mode == ANA_THRESHOLD_CLOCK) << c.command;
    }
    EXPECT_NE(Run("Analyzer.THreshold 1.2 3.4"), "");
    EXPECT_EQ(ANA_Inputs().thresholdMode, ANA_THRESHOLD_VCC);

    const FormField* termination = FieldRunning(w, "A.TERM");
    ASSERT_NE(termination, nullptr);
    EXPECT_TRUE(WIN_FieldTicked(termination));
    WIN_ActivateField(w, termination);
    EXPECT_EQ(ANA_Inputs().termination, 0);
    EXPECT_FALSE(WIN_FieldTicked(termination));
    ASSERT_EQ(Run("Analyzer.TERMination ON"), "");
    EXPECT_EQ(ANA_Inputs().termination, 1);
    ASSERT_EQ(Run("Analyzer.TERMination OFF"), "");
    ASSERT_EQ(Run("Analyzer.THreshold 1.4"), "");
    ASSERT_EQ(Run("Analyzer.RESet"), "");
    EXPECT_EQ(ANA_Inputs().termination, 0);
    EXPECT_EQ(shownVoltage(), "1.40");
}

// The status's record count is what the count request reads.
TEST_F(AnalyzerOnVoth, TheStatusCarriesTheRecordCount) {
    Write(0x1000, {0x01, 0x80});
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    std::uint32_t records = 0, counted = 0;
    ASSERT_EQ(ANA_ReadAnalyzerStatus(&records), 1);
    ANA_ReadRecordCount(&counted);
    EXPECT_GT(records, 0u);
    EXPECT_EQ(records, counted);
    EXPECT_EQ(ANA_Status().records, counted);
}

// The marker breakpoints mark the records whose bytes they cover: a word fetch takes the mark of
// its odd byte too.
TEST_F(AnalyzerOnVoth, MarkerBreakpointsMarkTheRecordsTheyCover) {
    // nop; nop; nop; sleep at 0x1000
    Write(0x1000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x80});
    ASSERT_EQ(Run("Break.Set 0x1002 /Alpha"), "");
    ASSERT_EQ(Run("Break.Set 0x1005 /Beta"), "");
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    TraceSource* live = ANA_LiveSource();
    ASSERT_EQ(live->queryState(0), 1);
    std::map<std::uint32_t, std::uint8_t> marks;   // by fetched address
    for (std::int32_t n = *live->firstRecord; n <= *live->lastRecord; ++n) {
        TraceRecord r;
        live->readRecord(n, &r);
        if (r.cycleClass & TRACE_CYCLE_PROGRAM) marks[r.address.offset] |= r.status[TRACE_FLAG_BYTE];
    }
    ASSERT_TRUE(marks.count(0x1000) && marks.count(0x1002) && marks.count(0x1004)) << marks.size();
    EXPECT_EQ(marks[0x1000], 0);
    EXPECT_EQ(marks[0x1002], TRACE_MARK_A);
    EXPECT_EQ(marks[0x1004], TRACE_MARK_B);
}

bool g_portAlone = false;

// Every layout the controller sends its records in decodes to the same bus cycles: without the
// extra field while the port analyzer records on its own, with POSTSTORE's extension, which gives
// a data access the program address of the fetch before it.
TEST_F(AnalyzerOnVoth, EveryRecordLayoutDecodesToTheSameCycles) {
    // mov.b @0x2001,r0l; mov.w r0,@0x2010; sleep
    Write(0x2000, {0x12, 0x34});
    Write(0x1000, {0x6A, 0x08, 0x20, 0x01, 0x6B, 0x80, 0x20, 0x10, 0x01, 0x80});
    TraceModuleEntry& port = TRACE_ModuleHooks().port;
    const TraceModuleEntry saved = port;
    port.recordingAlone = [] { return g_portAlone ? 1 : 0; };
    const struct {
        bool portAlone, poststore;
    } layouts[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    std::vector<std::string> reference;
    for (const auto& l : layouts) {
        SCOPED_TRACE(std::to_string(l.portAlone) + std::to_string(l.poststore));
        g_portAlone = LINK_SimVothTrace().portAlone = l.portAlone;
        ASSERT_EQ(Run(l.poststore ? "Analyzer.Mode.POSTSTORE ON" : "Analyzer.Mode.POSTSTORE OFF"), "");
        ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
        TraceSource* live = ANA_LiveSource();
        ASSERT_EQ(live->queryState(0), 1);
        std::vector<std::string> cycles;
        std::map<std::uint32_t, AddressValue> second;
        for (std::int32_t n = *live->firstRecord; n <= *live->lastRecord; ++n) {
            TraceRecord r;
            live->readRecord(n, &r);
            char line[80];
            std::snprintf(line, sizeof line, "%06x %x %d %02x%02x", r.address.offset, r.cycleClass, r.width, r.data[0], r.data[1]);
            cycles.push_back(line);
            second[r.address.offset] = r.secondAddress;
        }
        ASSERT_GE(cycles.size(), 6u);
        if (reference.empty()) reference = cycles;
        EXPECT_EQ(cycles, reference);
        const std::uint32_t none = 0xFFFFFFFFu;
        EXPECT_EQ(second[0x2001].access, l.poststore ? TRACE_ACCESS_P : none);
        EXPECT_EQ(second[0x2001].offset, l.poststore ? 0x1002u : 0u);
        EXPECT_EQ(second[0x2010].offset, l.poststore ? 0x1006u : 0u);
        EXPECT_EQ(second[0x1002].access, none);   // a fetch has none
    }
    port = saved;
}

// UPLOADTEST fetches 0x100000 records block by block and tells the time and the rate.
TEST_F(AnalyzerOnVoth, UploadTestTellsTheRateOfAMillionRecords) {
    const int before = LINK_SimVothTraceLog().uploads;
    WIN_ResetMessageLine();
    ASSERT_EQ(Run("Analyzer.UPLOADTEST"), "");
    EXPECT_EQ(LINK_SimVothTraceLog().uploads - before, 0x100000 / 128);
    const std::string shown = WIN_MessageLineText();
    unsigned ms = 0;
    unsigned long long rate = 0;
    ASSERT_EQ(std::sscanf(shown.c_str(), "%u msec, %llu records/sec", &ms, &rate), 2) << shown;
    EXPECT_EQ(rate, 0x3E800000ull / (ms ? ms : 1)) << shown;
    EXPECT_EQ(Run("Analyzer.UPLOADTEST 1"), "##cbf_nomorearg");
}

// The analyzer state the status poll reports is followed while armed or triggered: a changed one
// stops (0), triggers (3) or ends the recording as break (others); an equal one changes nothing.
TEST_F(AnalyzerOnVoth, TheStatePolledIsFollowedWhileRecording) {
    const struct {
        std::uint8_t from;
        int word;
        std::uint8_t to;
        bool stops;   // a configuration stopping the recording goes out
    } cases[] = {
        {ANA_ARM, 1, ANA_ARM, false},        {ANA_ARM, 3, ANA_TRIGGER, false}, {ANA_ARM, 2, ANA_BREAK, true},
        {ANA_ARM, 0x12, ANA_BREAK, true},    {ANA_TRIGGER, 3, ANA_TRIGGER, false}, {ANA_TRIGGER, 0, ANA_OFF, true},
        {ANA_ARM, -1, ANA_ARM, false},       {ANA_OFF, 2, ANA_OFF, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.from == ANA_OFF ? "Analyzer.OFF" : "Analyzer.Arm"), "");
        ANA_Settings().state = c.from;
        const std::size_t before = Sent();
        ANA_FollowPolledState(c.word);
        EXPECT_EQ(ANA_Settings().state, c.to) << int{c.from} << " " << c.word;
        EXPECT_EQ(Sent() > before, c.stops) << int{c.from} << " " << c.word;
        if (c.stops) {
            EXPECT_EQ(At(ANACFG_RECORDING), 0);
        }
    }
}

// Through the controller, armed without AutoArm: the trigger program's trigger shows as trigger
// and the break ends the recording as break; a Stack recording that reaches SIZE while the
// program runs ends as break with SIZE records.
TEST_F(AnalyzerOnVoth, TheControllersStateEndsTheRecording) {
    Write(0x1000, {0x40, 0xFE});   // bra .
    ASSERT_EQ(Run("Analyzer.AutoArm OFF"), "");
    auto go = [&] {
        ASSERT_EQ(Run("Analyzer.Arm"), "");
        ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; ANA_Settings().state == ANA_ARM; ++polls) {
            ASSERT_LT(polls, 100000);
            EMU_WaitForStop(1);
        }
    };
    TraceSource* live = ANA_LiveSource();
    LINK_SimVothTrace().triggered = true;
    go();
    EXPECT_EQ(ANA_Settings().state, ANA_TRIGGER);
    ASSERT_EQ(Run("Break"), "");
    LINK_PollEmulatorState(0);   // the next poll tells the controller's trace ended with the target
    EXPECT_EQ(ANA_Settings().state, ANA_BREAK);
    ASSERT_EQ(live->queryState(0), 1);
    EXPECT_EQ(*live->lastRecord, -1);
    EXPECT_LT(*live->firstRecord, -1);

    LINK_SimVothTrace().triggered = false;
    ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
    ASSERT_EQ(Run("Analyzer.SIZE 100."), "");
    go();
    EXPECT_EQ(ANA_Settings().state, ANA_BREAK);
    EXPECT_EQ(EMU_State().runState, 1);   // the program runs on
    ASSERT_EQ(Run("Break"), "");
    ASSERT_EQ(live->queryState(0), 1);
    EXPECT_EQ(*live->firstRecord, 1);
    EXPECT_EQ(*live->lastRecord, 100);
}

// The emulator's status poll carries no program counter: the stopped target's is sampled, while
// the program runs none is found and A.PC() gives -1 after its tries. Its port lines are the port
// analyzer's, when the attach found it.
TEST_F(AnalyzerOnVoth, PcIsSampledOnlyStoppedAndThePortLinesAreThePortAnalyzers) {
    auto print = [&](const char* expression) {
        EXPECT_EQ(Run(std::string("PRINT ") + expression), "") << expression;
        std::string text = WIN_MessageLineText();
        return text.erase(text.find_last_not_of(' ') + 1);
    };
    Write(0x1000, {0x40, 0xFE});   // bra .
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    EXPECT_EQ(print("A.PC()"), "4096");
    ASSERT_EQ(Run("Go"), "");
    EMU_WaitForStop(1);
    ASSERT_NE(EMU_State().runState, 0);
    EXPECT_EQ(print("A.PC()"), "-1");
    ASSERT_EQ(Run("Analyzer.PC"), "");
    EXPECT_EQ(AREA_LineText(0, 0), "analyzer PC is off");   // and nothing more
    ASSERT_EQ(Run("Break"), "");

    EXPECT_EQ(print("PORTANALYZER()"), "FALSE");
    NameInstruments lines = NAME_InstrumentsPresent();
    lines.portLines = true;
    NAME_SetInstruments(lines);
    EXPECT_EQ(print("PORTANALYZER()"), "TRUE");
    lines.portLines = false;
    NAME_SetInstruments(lines);
}

}  // namespace
