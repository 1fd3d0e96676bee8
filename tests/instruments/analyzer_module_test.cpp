// The analyzer modules' frame on a member whose hardware is a script of replies: the automatic
// arming around a run, the AutoTEST rule against the displays' reads, the state reports, the
// record numbering and the activity history.
#include <gtest/gtest.h>

#include <vector>

#include "core/error.h"
#include "core/reset.h"
#include "instruments/analyzers/module.h"
#include "platform/clock.h"
#include "trace/module_hooks.h"
#include "win/msgline.h"

namespace {

// A member numbered as the probe method is; the hardware records what it is told.
std::vector<int> g_told;
// The replies ReadState gives. They change only when a test sets them, whatever commands the
// module sends.
std::int8_t g_hardwareState = 1;
std::int32_t g_fill = 0;
// Notes the commands in the order they arrive, so a test can check the sequence and not just the
// resulting state.
void Tell(int command) { g_told.push_back(command); }
// The fill pointer is optional; a caller that wants only the state passes null.
std::int8_t ReadState(std::int32_t* fill) {
    if (fill) *fill = g_fill;
    return g_hardwareState;
}
bool g_tsync = false;
bool Tsync() { return g_tsync; }
void NoRead(std::int32_t, TraceRecord*) {}
int NoData(int) { return -1; }

AmodMember Probe() {
    AmodMember m{};
    m.name = "Probe";
    m.kind = TRACE_KIND_PROBE;
    // The position in the list is the meaning and the number is this member's own code for it:
    // here 1 is off, 2 armed, 3 triggered and 4 stopped.
    m.states = {0, 1, 2, 3, 4, AMOD_NO_STATE, 16, 48};
    // The states from which a run arms by itself, written as a complement: 0, 2 and 48 are left
    // out, so a triggered probe (3) is armed again.
    m.armWhen = ~(AMOD_StateBit(0) | AMOD_StateBit(2) | AMOD_StateBit(48));
    m.stopWhen = AMOD_StateBit(2);
    m.triggeredText = "!!timing analyzer triggerd";
    m.stoppedText = "!!timing analyzer stopped";
    m.offClearsAutoTest = true;
    m.testWaits = true;
    m.hardware = Tell;
    m.readState = ReadState;
    m.tsyncSelected = Tsync;
    return m;
}
// Starts from the probe and so shares its callbacks and texts. In its numbering 0 is off, 1 armed,
// 4 triggered and 2 stopped, which is why a state number means nothing without the member it
// belongs to.
AmodMember Integrator() {
    AmodMember m = Probe();
    m.states = {5, 0, 1, 4, 2, AMOD_NO_STATE, 6, AMOD_NO_STATE};
    // Off and stopped only: a triggered integrator (4) keeps its recording when the next run
    // starts.
    m.armWhen = AMOD_StateBit(0) | AMOD_StateBit(2);
    m.stopWhen = AMOD_StateBit(1) | AMOD_StateBit(4);
    m.forcesAutoInit = m.initOnAutoTest = m.quietOff = true;
    return m;
}

// Holds one module and both members it can be built on. m keeps the address of its member, so the
// members are fields that live as long as m does.
class AnalyzerModule : public ::testing::Test {
protected:
    ManualClock clock;
    AmodMember probe = Probe(), integrator = Integrator();
    AmodModule m;
    void SetUp() override {
        HOST_ResetAll();
        // Set after the global reset, and removed after it in TearDown as well, before the clock
        // field itself is destroyed.
        PLAT_SetClock(&clock);
        g_told.clear();
        g_hardwareState = 1;
        g_fill = 0;
        g_tsync = false;
        Use(probe, 1);
    }
    void TearDown() override {
        HOST_ResetAll();
        PLAT_SetClock(nullptr);
    }
    void Use(const AmodMember& member, std::int8_t state) {
        m = AmodModule{};
        AMOD_InitModule(m, &member, NoRead, NoData, NoRead, NoData);
        // Written after the init, so that the state the test asked for is the one that stays.
        m.state = state;
        // AMOD_StateCommand takes no module argument; it reaches m only through the group.
        AMOD_EnterGroup(m);
    }
};

TEST_F(AnalyzerModule, StateCommandsTellTheHardwareAndAbsentModulesDoNothing) {
    CBF_SetExecuteMode(1);
    AMOD_StateCommand(AMOD_CMD_ARM);
    EXPECT_EQ(m.state, 2);
    EXPECT_TRUE(m.toRead);
    // No records yet: the numbering ends at -1.
    EXPECT_EQ(m.liveCells.last, -1);
    AMOD_StateCommand(AMOD_CMD_BREAK);
    EXPECT_EQ(m.state, 4);
    // Arm switches a module that is not off off first.
    AMOD_StateCommand(AMOD_CMD_ARM);
    EXPECT_EQ(g_told, (std::vector<int>{AMOD_HW_ARM, AMOD_HW_BREAK, AMOD_HW_OFF, AMOD_HW_ARM}));
    // The module is armed at this point, so the idle check raises an error and the catcher returns
    // 0.
    EXPECT_EQ(CBF_RunCatching([&] { AMOD_CheckIdle(m); }), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "#ana_isarmed");

    for (std::int8_t absent : {16, 48}) {
        g_told.clear();
        m.state = absent;
        WIN_ResetMessageLine();
        for (int c : {AMOD_CMD_ARM, AMOD_CMD_OFF, AMOD_CMD_INIT, AMOD_CMD_TEST, AMOD_CMD_DISABLE}) AMOD_StateCommand(c);
        // Automatic arming is switched on as well, so that the run has a reason to arm and still
        // must leave an absent module alone.
        m.autoArm = 1;
        AMOD_AutoArmOnGo(m);
        EXPECT_EQ(m.state, absent);
        EXPECT_TRUE(g_told.empty());
        EXPECT_EQ(WIN_MessageLineText(), "");
    }
}

TEST_F(AnalyzerModule, AutoArmRearmsATriggeredProbeButNotATriggeredIntegrator) {
    m.autoArm = 1;
    m.state = 3;
    AMOD_AutoArmOnGo(m);
    EXPECT_EQ(m.state, 2);
    // The probe stops on a break only from the armed state, 2, and goes to off, 1.
    AMOD_AutoStopOnBreak(m);
    EXPECT_EQ(m.state, 1);

    Use(integrator, 4);
    m.autoArm = 1;
    AMOD_AutoArmOnGo(m);
    EXPECT_EQ(m.state, 4);
    m.state = 0;
    AMOD_AutoArmOnGo(m);
    EXPECT_EQ(m.state, 1);
    // The stop keeps AutoTEST.
    m.autoTest = 1;
    AMOD_AutoStopOnBreak(m);
    EXPECT_EQ(m.state, 0);
    EXPECT_EQ(m.autoTest, 1);
}

TEST_F(AnalyzerModule, AutoTestRearmsAtEachPollUntilADisplayReadsAndThenWaitsTwoQuietPolls) {
    CBF_SetExecuteMode(1);
    m.autoTest = 1;
    m.state = 3;
    AMOD_PollWhileRunning(m);
    EXPECT_EQ(m.state, 2);
    // A trigger, then a List window reads: the recording switches off and AutoTEST pauses.
    m.state = 3;
    // Sets autoTest to 3, which is 1 for "on" plus the two polls to wait. Each of the next two
    // polls takes one off: 3, 2, 1.
    AMOD_SuspendAutoTest(m);
    // Stands for the read of the List window. While the count is not 0 a poll does not arm, even
    // after the two waiting polls are over.
    ++TRACE_DisplayReads();
    EXPECT_EQ(m.state, 1);
    EXPECT_EQ(m.autoTest, 3);
    AMOD_PollWhileRunning(m);
    AMOD_PollWhileRunning(m);
    EXPECT_EQ(m.autoTest, 1);
    EXPECT_EQ(m.state, 1);
    // Not before a poll behind which no display has read.
    AMOD_PollWhileRunning(m);
    EXPECT_EQ(m.state, 1);
    TRACE_DisplayReads() = 0;   // the state poll
    AMOD_PollWhileRunning(m);
    EXPECT_EQ(m.state, 2);
    // The OFF command ends AutoTEST.
    AMOD_StateCommand(AMOD_CMD_OFF);
    EXPECT_EQ(m.autoTest, 0);
}

TEST_F(AnalyzerModule, TheIntegratorsAutoTestInitialisesFirst) {
    Use(integrator, 2);
    CBF_SetExecuteMode(1);
    m.autoInit = 1;
    m.autoTest = 1;
    AMOD_PollWhileRunning(m);
    // State 2 is the integrator's stopped state, so it is switched off first, and the old contents
    // are cleared before the new recording starts.
    EXPECT_EQ(g_told, (std::vector<int>{AMOD_HW_OFF, AMOD_HW_INIT, AMOD_HW_ARM}));
}

TEST_F(AnalyzerModule, AStateReportShowsTheTextUnlessAutoTestIsOn) {
    struct Case {
        bool integrator;
        std::int8_t from, to;
        std::uint8_t autoTest;
        const char* shown;
    } const cases[] = {
        {false, 2, 3, 0, "timing analyzer triggerd"},
        {false, 3, 4, 0, "timing analyzer stopped"},
        {false, 2, 3, 1, ""},
        {true, 1, 4, 0, "timing analyzer triggerd"},
        {true, 1, 0, 0, ""},   // the integrator says nothing when it went off
        {true, 4, 2, 0, "timing analyzer stopped"},
    };
    // The hardware is made to answer with the new state, and the report has to take it over and
    // set changed even where no text is shown. The leading "!!" of the member's texts is not part
    // of the message.
    for (const Case& c : cases) {
        Use(c.integrator ? integrator : probe, c.from);
        m.autoTest = c.autoTest;
        g_hardwareState = c.to;
        WIN_ResetMessageLine();
        AMOD_ReportStateChange(m);
        EXPECT_EQ(m.state, c.to);
        EXPECT_TRUE(m.changed);
        EXPECT_EQ(WIN_MessageLineText(), c.shown ? std::string(c.shown) : "") << int(c.from) << "->" << int(c.to);
    }
    // Off and stopped modules are not asked.
    Use(probe, 4);
    // The hardware would now answer 2, so a state that is still 4 proves that it was not asked.
    g_hardwareState = 2;
    AMOD_ReportStateChange(m);
    EXPECT_EQ(m.state, 4);
}

TEST_F(AnalyzerModule, RecordsAreNumberedFromTheTriggerOrByTheMemoryMode) {
    struct Case {
        int shift;
        std::uint8_t stack;
        // The last number is trigger << shift and the first is last - (count << shift) + 1. With
        // shift 1, count 100 and trigger 10 that is 20 and 20 - 200 + 1 = -179. Without a valid
        // trigger the range ends at -1 in FIFO mode and starts at 1 in Stack mode.
        std::int32_t count, trigger, first, last;
    } const cases[] = {
        {0, 0, 100, 10, -89, 10},
        {1, 0, 100, 10, -179, 20},
        {0, 0, 100, -1, -100, -1},   // FIFO without a trigger: the newest is -1
        {0, 0, 100, 0, -100, -1},    // the trigger must lie strictly inside
        {0, 0, 100, 100, -100, -1},
        {0, 1, 100, -1, 1, 100},     // Stack without a trigger: 1 .. count
        {2, 1, 100, -1, 1, 400},
    };
    for (const Case& c : cases) {
        m.shift = c.shift;
        m.stack = c.stack;
        AMOD_NumberRecords(m, c.count, c.trigger);
        EXPECT_EQ(m.liveCells.first, c.first);
        const AmodRange r = AMOD_RecordNumbers(c.count, c.trigger, c.shift, c.stack != 0);
        EXPECT_EQ(r.last, c.last);
        EXPECT_EQ(m.liveCells.last, c.last);
    }
    m.shift = 1;
    // m.stack is still set from the last case, yet the fill is numbered back from -1: 7 << 1 = 14
    // records, -14 to -1.
    AMOD_ShowFill(m, 7);
    EXPECT_EQ(m.liveCells.first, -14);
    EXPECT_EQ(m.liveCells.last, -1);
}

TEST_F(AnalyzerModule, TheHistoryMovesEveryHalfSecondAndMarksTsyncOnlyWithATsyncLine) {
    m.state = 2;
    // Bit 0 belongs to the TSYNC half, whose newest column is 9, and bit 1 to the half that ends
    // at column 19. No TSYNC line is selected yet, so only column 19 gets a mark.
    AMOD_NoteActivity(m, 0x03);
    clock.AdvanceMs(AMOD_HISTORY_MS);
    AMOD_PollWhileRunning(m);
    EXPECT_EQ(m.history[9], ' ');
    EXPECT_EQ(m.history[19], AMOD_HISTORY_MARK);
    EXPECT_EQ(m.activity, 0);
    // Too soon: unchanged.
    g_tsync = true;
    // Noted before the half second is over, so it has to be kept through the early poll and appear
    // with the next move.
    AMOD_NoteActivity(m, 0x01);
    AMOD_PollWhileRunning(m);
    EXPECT_EQ(m.history[18], ' ');
    clock.AdvanceMs(AMOD_HISTORY_MS);
    AMOD_PollWhileRunning(m);
    EXPECT_EQ(m.history[9], AMOD_HISTORY_MARK);
    // The earlier mark has moved one column to the left; bit 1 was not noted again, so column 19
    // is blank.
    EXPECT_EQ(m.history[18], AMOD_HISTORY_MARK);
    EXPECT_EQ(m.history[19], ' ');
    AMOD_ClearHistory(m);
    EXPECT_EQ(m.history, std::string(AMOD_HISTORY_COLUMNS, ' '));
}

TEST_F(AnalyzerModule, TheFillBar) {
    EXPECT_EQ(AMOD_FillBar(0, 1000), 0);
    // 200 steps in all. One record of 1000 would be 0.2 of a step but still shows as 1, and 999
    // give 199, so an empty bar means no records and a full one means full.
    EXPECT_EQ(AMOD_FillBar(1, 1000), 1);
    EXPECT_EQ(AMOD_FillBar(999, 1000), 199);
    EXPECT_EQ(AMOD_FillBar(1000, 1000), 200);
    EXPECT_EQ(AMOD_FillBar(500, 1000), 100);
}

TEST_F(AnalyzerModule, TestFillsToSizeThenSwitchesOff) {
    CBF_SetExecuteMode(1);
    m.size = 10;
    g_hardwareState = 2;
    // The script reports an armed module that is already filled to its size, so the command finds
    // its end condition met without the manual clock having to move.
    g_fill = 10;
    AMOD_StateCommand(AMOD_CMD_TEST);
    EXPECT_EQ(m.state, 1);
    EXPECT_EQ(g_told.back(), AMOD_HW_OFF);
}

}  // namespace
