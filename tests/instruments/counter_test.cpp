// The adapter counter's module on the probe's copy, against the simulated adapter's counter model:
// gate words and factors, the measurement of the model's input, the display's exponent, the event
// hold, the settings, the locks and the adapter check.
#include <string>

#include "core/driver.h"
#include "front/headless/gui.h"
#include "instruments/counter/counter.h"
#include "instruments/probe_fixture.h"
#include "link/message.h"
#include "link/simmodules/counter/counter_model.h"
#include "link/stepping_clock.h"
#include "trace/profile/profile.h"
#include "win/window.h"
#include "win/form.h"

namespace {

// Drives the Count commands on the probe's copy and compares three views of the result: the state
// behind S(), the text shown to the user, and the log of codes and start parameters kept by the
// adapter model. The stepping clock is installed before Start(), so the start-up already runs on
// it. Start() itself sends codes to the adapter, and the log keeps them, so tests look at its last
// entry or compare with a size taken earlier.
class Counter : public ProbeFixture {
protected:
    SteppingClock stepping;
    void SetUp() override {
        ProbeFixture::SetUp();
        stepping.stepUs = 1000;
        PLAT_SetClock(&stepping);
        Start();
    }
    static CounterInstance& C() { return CNT_ProbeCounter(); }
    static CounterState& S() { return C().s; }
    static const CounterModelLog& Log() { return LINK_CounterModelLog(); }
    // Counts a code over the whole log, including what Start() sent in SetUp.
    static int Sent(int code) {
        int n = 0;
        for (int c : Log().codes) n += c == code;
        return n;
    }
};

// Half the gate is counted, in ticks of 100 ns split into count and prescaler: 0.1 s gives 50 ms,
// or 500,000 ticks, as 25000 * 20. The factor turns edges into hertz: 1 / 0.05 s is 20. For 0.3 s
// it is 1 / 0.15 s, 6.67, cut to 6 and marked inexact. Long gates keep the factor in thousandths:
// 1.5 s gives 1 / 0.75 s, stored as 1333.
TEST_F(Counter, GateGivesCountPrescalerAndFactor) {
    struct Case {
        const char* gate;
        std::uint16_t count, prescaler;
        std::int32_t factor;
        bool inexact, longGate;
        std::uint8_t gateClass;
    } const cases[] = {
        {"0.1s", 25000, 20, 20, false, false, CNT_GATE_100MS},
        {"0.3s", 7500, 200, 6, true, false, CNT_GATE_OTHER},
        {"1.5s", 37500, 200, 1333, true, true, CNT_GATE_OTHER},
        {"1.0s", 25000, 200, 2000, false, true, CNT_GATE_1S},
        // An endless gate measures frequency over 10 ms.
        {"0.", 25000, 2, 200, false, false, CNT_GATE_10MS},
    };
    // The gates are set one after the other on the same state, so each must replace what the
    // previous one left; the endless gate, for one, has to clear the long-gate mark of the 1 s
    // row.
    for (const Case& k : cases) {
        ASSERT_EQ(Run(std::string("Count.Gate ") + k.gate), "") << k.gate;
        EXPECT_EQ(S().gateCount, k.count) << k.gate;
        EXPECT_EQ(S().prescaler, k.prescaler) << k.gate;
        EXPECT_EQ(S().factor, k.factor) << k.gate;
        EXPECT_EQ(S().inexact != 0, k.inexact) << k.gate;
        EXPECT_EQ(S().longGate == 0xFFFF, k.longGate) << k.gate;
        EXPECT_EQ(S().gateClass, k.gateClass) << k.gate;
    }
    ASSERT_EQ(Run("Count.Gate 0.3s"), "");
    // No measurement has run, so the result is marked as new by hand to have the line drawn with
    // its factor.
    S().result = CNT_NEW;
    // The question mark tells the user that the factor was cut, here from 6.67 to 6.
    EXPECT_NE(CNT_DisplayLine(C()).find("(*6?)"), std::string::npos) << CNT_DisplayLine(C());
    ASSERT_EQ(Run("Count.Gate 1.5s"), "");
    // The unit stays Hz although the factor of a long gate is in thousandths.
    EXPECT_STREQ(CNT_Unit(S()), "Hz    ");
}

TEST_F(Counter, GoMeasuresTheModelsInput) {
    LINK_CounterModelInput().frequencyMilliHz = 12340000;   // 617 edges in the 50 ms the 0.1 s gate counts
    ASSERT_EQ(Run("Count.Gate 0.1s"), "");
    ASSERT_EQ(Run("Count.GO"), "");
    // 617 edges times the factor 20 are 12,340 Hz.
    EXPECT_EQ(Shown(), "          12340.");
    EXPECT_EQ(Log().startModes.back(), CNT_FREQUENCY);
    EXPECT_EQ(Log().gateCounts.back(), 25000);
    EXPECT_EQ(Log().prescalers.back(), 20);
    // A period of 1 ms is 10,000 ticks, shown in ns.
    LINK_CounterModelInput().frequencyMilliHz = 1000000;
    ASSERT_EQ(Run("Count.Mode Period"), "");
    ASSERT_EQ(Run("Count.GO"), "");
    // 10,000 ticks times the factor 100 give 1,000,000 ns.
    EXPECT_EQ(Shown(), "        1000000.");
    // Without edges the period measurement times out with no value.
    LINK_CounterModelInput().frequencyMilliHz = 0;
    LINK_CounterModelInput().level = 1;
    // A measurement that times out writes nothing, so without this the previous value would still
    // be on the message line.
    WIN_ResetMessageLine();
    ASSERT_EQ(Run("Count.GO"), "");
    EXPECT_EQ(Shown(), "");
    // The missing value does not hide the level, which is taken over all the same.
    EXPECT_EQ(S().result, CNT_NONE);
    EXPECT_EQ(S().level, 1);
}

TEST_F(Counter, WindowLineShowsValueOrLevel) {
    LINK_CounterModelInput().frequencyMilliHz = 1000000;
    ASSERT_EQ(Run("Count.Mode Period"), "");
    CNT_DisplayLine(C());   // takes the owner's label
    ASSERT_EQ(Run("Count.GO"), "");
    // Marks the value as not yet drawn; drawing the line then moves the state on to CNT_DRAWN.
    S().result = CNT_NEW;
    // The same 1,000,000 ns as on the message line, but here scaled by an exponent of 6 and shown
    // in ms.
    EXPECT_EQ(CNT_DisplayLine(C()), "O         1.000000 ms     KORVEL   (*100)");
    EXPECT_EQ(S().result, CNT_DRAWN);
    // No edge in time: no value, the level instead.
    LINK_CounterModelInput().frequencyMilliHz = 0;
    ASSERT_EQ(Run("Count.GO"), "");
    // The first digit in the line is the one of the factor (*100), which proves that no digits of
    // a value stand before it.
    EXPECT_EQ(CNT_DisplayLine(C()).find_first_of("0123456789"), CNT_DisplayLine(C()).find("100"));
    EXPECT_NE(CNT_DisplayLine(C()).find("LOW"), std::string::npos);
}

// A choice has three states: 1 is marked, 0 is free, and 2 is greyed because the mode does not use
// a gate.
TEST_F(Counter, GateChoicesAreGreyedForEventCounts) {
    ASSERT_EQ(Run("Count.Gate 1.s"), "");
    ASSERT_EQ(Run("Count"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->form, nullptr);
    const FormField* oneSecond = nullptr;
    const FormField* tenth = nullptr;
    // The field table ends with an entry whose mask is zero. Labels are compared with their
    // padding blanks, so a change of the form's layout text must be repeated here.
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (std::string(WIN_FieldLabel(f)) == "   1 s   ") oneSecond = f;
        if (std::string(WIN_FieldLabel(f)) == "  0.1 s  ") tenth = f;
    }
    ASSERT_NE(oneSecond, nullptr);
    ASSERT_NE(tenth, nullptr);
    EXPECT_EQ(WIN_FieldChoiceState(oneSecond), 1);
    EXPECT_EQ(WIN_FieldChoiceState(tenth), 0);
    // A click has the same effect as the Count.Gate command: the gate class moves to 100 ms.
    ASSERT_EQ(WIN_ActivateField(w, tenth), 1);
    EXPECT_EQ(S().gateClass, CNT_GATE_100MS);
    // Counting events: no choice is marked, and a click sets no gate.
    ASSERT_EQ(Run("Count.Mode EventHigh"), "");
    EXPECT_EQ(WIN_FieldChoiceState(tenth), 2);
    EXPECT_EQ(WIN_FieldChoiceState(oneSecond), 2);
    // The click goes to the other choice, so a gate set by mistake would show as CNT_GATE_1S in
    // the next check.
    WIN_ActivateField(w, oneSecond);
    EXPECT_EQ(S().gateClass, CNT_GATE_100MS);
}

TEST_F(Counter, PeriodWithAnEndlessGateMeasuresContinuously) {
    ASSERT_EQ(Run("Count.Mode Period"), "");
    // Taken after the mode change, so that a start made by the gate command alone would be
    // noticed.
    const std::size_t starts = Log().startModes.size();
    ASSERT_EQ(Run("Count.Gate 0."), "");
    EXPECT_EQ(CNT_IsContinuous(C()), 1);
    // In period mode the endless gate stays endless, whereas in frequency mode the same argument
    // falls back to the 10 ms class.
    EXPECT_EQ(S().gateClass, CNT_GATE_ENDLESS);
    EXPECT_EQ(Log().startModes.size(), starts);
}

// The factor 100 makes nanoseconds of the counts: 12345 becomes 1,234,500 and is shown with
// exponent 6 as 1.234500, while 12 becomes 1,200 and drops to exponent 3. The rows build on each
// other, since the exponent is kept in the state: the second row finds the 6 left by the first and
// keeps it.
TEST_F(Counter, ExponentFollowsTheDigits) {
    S().mode = CNT_PERIOD;
    S().factor = 100;
    S().exponent = 0;
    struct Step {
        std::uint64_t count;
        int exponent;
        const char* shown;
    } const steps[] = {
        {12345, 6, "        1.234500"},        // seven digits: one before the point
        {12345678, 6, "     1234.567800"},     // four before the point keep it
        {12, 3, "           1.200"},
        {0, 0, "              0."},
    };
    for (const Step& k : steps) {
        S().count = k.count;
        S().result = CNT_NEW;
        // Sixteen characters, right-aligned, and the terminating zero.
        char out[17];
        CNT_FormatValue(C(), out);
        EXPECT_EQ(S().exponent, k.exponent) << k.count;
        EXPECT_STREQ(out, k.shown) << k.count;
    }
}

TEST_F(Counter, EventHoldKeepsTheCountWithoutANewStart) {
    ASSERT_EQ(Run("Count.Mode EventHigh"), "");
    EXPECT_EQ(Log().codes.back(), ADAPTER_CMD_COUNTER_RUN);
    LINK_CounterModelAddEvents(5);
    ASSERT_EQ(Run("Count.Mode EventHOld"), "");
    EXPECT_EQ(Log().codes.back(), ADAPTER_CMD_COUNTER_HOLD);
    LINK_CounterModelAddEvents(3);   // not counted while held
    ASSERT_EQ(Run("Count.Mode EventHigh"), "");
    EXPECT_EQ(Log().codes.back(), ADAPTER_CMD_COUNTER_RUN);
    LINK_CounterModelAddEvents(2);
    ASSERT_EQ(Run("Count.GO"), "");
    // 5 events before the hold and 2 after it; the 3 in between are lost.
    EXPECT_EQ(Shown(), "              7.");
    // Only the first EventHigh started the counter. Leaving the hold sends the run code, and GO
    // reads the running count, so neither clears what was counted.
    EXPECT_EQ(Log().startModes.size(), 1u);
    EXPECT_STREQ(CNT_Unit(S()), "evt _-");
}

TEST_F(Counter, GateWithoutATimeChangesNothing) {
    ASSERT_EQ(Run("Count.Gate 0.3s"), "");
    // Remembers the log's length to show that a gate command without an argument sends nothing to
    // the adapter.
    const std::size_t sent = Log().codes.size();
    const std::int64_t gate = S().gate;
    EXPECT_EQ(Run("Count.Gate"), "");
    EXPECT_EQ(S().gate, gate);
    EXPECT_EQ(Log().codes.size(), sent);
    // A negative time is refused before it reaches the state, so the gate set earlier survives.
    EXPECT_EQ(Run("Count.Gate -1.s"), "##cbf_valtoosmall");
    EXPECT_EQ(S().gate, gate);
}

TEST_F(Counter, ModeAutoInitAndOutShowBeforeAndAfter) {
    ASSERT_EQ(Run("Count.Mode PulsHigh"), "");
    EXPECT_EQ(Shown(), "mode: PulsHigh ");
    ASSERT_EQ(Run("Count.AutoInit ON"), "");
    EXPECT_EQ(Shown(), "autoinit is ON");
    ASSERT_EQ(Run("Count.OUT ON"), "");
    EXPECT_EQ(Shown(), "BNC is COUNTER");
    // OUT configures again: the next start carries the switch.
    ASSERT_EQ(Run("Count.Mode EventLow"), "");
    // The switch travels with a start, so the log shows it only after the mode command has started
    // the counter again.
    EXPECT_EQ(Log().bnc, 1);
    // The gate line shows the default of 100 ms, as no gate was set in this test. The comparison
    // also fixes the order of the lines.
    EXPECT_EQ(Stored("COUNT"),
              (std::vector<std::string>{"COUNT.AUTOINIT ON", "COUNT.OUT ON", "COUNT.GATE  100.000ms", "COUNT.MODE EventLow"}));
}

TEST_F(Counter, UnreachableCounterIsLocked) {
    LINK_ResetAdapterForTests();
    // Resetting again with the adapter gone lets the counter find out that it cannot be reached;
    // STOre then writes no settings either.
    CNT_Reset(C());
    EXPECT_EQ(Run("Count.Select"), "##cbf_lockcomm");
    EXPECT_EQ(Run("Count.GO"), "##cbf_lockcomm");
    EXPECT_TRUE(Stored("COUNT").empty());
}

TEST_F(Counter, StartUpMarkOnce) {
    // This one mark was sent by Start() in SetUp; a further reset of the probe must not add
    // another.
    EXPECT_EQ(Sent(ADAPTER_CMD_COUNTER_STARTUP), 1);
    ZB_Reset(0);
    EXPECT_EQ(Sent(ADAPTER_CMD_COUNTER_STARTUP), 1);
    // The adapter is checked once.
    EXPECT_EQ(Sent(ADAPTER_CMD_COUNTER_CHECK), 1);
}

// The newest chart.
ProfileChart* Chart() { return PROF_ChartOf(WIN_WindowAt(0)); }

TEST_F(Counter, ProfileArguments) {
    // The range is checked against fixed choices, and 2s is not among them.
    EXPECT_EQ(Run("Count.PROfile 2s"), "##cbf_invval");
    // The scale becomes a power of two: 65536 is 2^16 and gives exponent 16, 1 gives 0, and 3 has
    // no such exponent.
    EXPECT_EQ(Run("Count.PROfile 1s 3"), "##cbf_serror");
    // A refused command must not leave an empty chart window behind.
    EXPECT_EQ(Chart(), nullptr);
    // The time is the range the chart shows, 1,024 samples: 1s samples every 100 ms.
    struct Case {
        const char* args;
        std::uint32_t period;
        int exponent, autoscale;
    } const cases[] = {
        {"", 100000, 0, PROF_AUTO_ON},
        {"1s 65536.", 100000, 16, PROF_AUTO_OFF},
        {"10s", 1000000, 0, PROF_AUTO_ON},
        {"100s 1", 10000000, 0, PROF_AUTO_OFF},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(Run(std::string("Count.PROfile ") + k.args), "") << k.args;
        // Fetched anew in each round, because every command opens another chart.
        const ProfileChart* p = Chart();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->source, PROF_COUNTER);
        EXPECT_EQ(p->counter.counter, &C());
        EXPECT_EQ(p->period, k.period) << k.args;
        // Naming a scale also switches autoscaling off; without one the exponent starts at 0 and
        // autoscaling is on.
        EXPECT_EQ(p->valueExponent, k.exponent) << k.args;
        EXPECT_EQ(p->autoscale, k.autoscale) << k.args;
    }
}

TEST_F(Counter, ProfileMenuZoomsAndHolds) {
    ASSERT_EQ(Run("Count.PROfile 1s"), "");
    WindowRecord* w = WIN_WindowAt(0);
    // The button handlers receive only their entry's value and no window, so the chart has to be
    // the current window before they are called.
    ASSERT_EQ(WIN_CurrentWindow(), w);
    ProfileChart& p = *Chart();
    EXPECT_EQ(w->kindNumber, 66);
    // Finds a button by its exact label and calls its handler directly. The menu ends with an
    // entry whose flags are zero, and a label that is not there counts as a failure.
    auto run = [w](const char* label) {
        for (const CommandEntry* e = w->buttonMenu; e->flags; ++e)
            if (std::string(e->label) == label) return e->handler(e->value);
        ADD_FAILURE() << label;
        return 0;
    };
    EXPECT_EQ(std::string(w->buttonMenu[0].label), "[:compound]Setup...");
    run("[:zoomoutx]Out");
    EXPECT_EQ(p.valueExponent, 1);
    EXPECT_EQ(p.autoscale, PROF_AUTO_OFF);
    // Far more presses than needed: from 1 the exponent reaches its lower limit of -6 after seven,
    // and the others must not push it further.
    for (int i = 0; i < 30; ++i) run("[:zoominx]In");
    EXPECT_EQ(p.valueExponent, -6);
    run("[:zoomfullx]Auto");
    EXPECT_EQ(p.autoscale, PROF_AUTO_ON);
    run("[:off]Hold");
    // Counting events makes the chart able to take samples, so it is the hold alone that keeps the
    // ring still.
    ASSERT_EQ(Run("Count.Mode EventHigh"), "");
    const int before = p.ring;
    // One second is ten sample periods of this chart, so samples would be due if it were not held.
    stepping.us += 1000000;
    PROF_ChartCheck(w);
    EXPECT_EQ(p.ring, before);
}

TEST_F(Counter, ProfileSamplesAtItsPeriod) {
    ASSERT_EQ(Run("Count.Mode EventHigh"), "");
    for (const char* range : {"1s", "10s"}) {
        ASSERT_EQ(Run(std::string("Count.PROfile ") + range), "");
        WindowRecord* w = WIN_WindowAt(0);
        ProfileChart& p = *Chart();
        const std::uint64_t opened = p.nextSample;
        int samples = 0;
        // Ten seconds from the opening in steps of a tenth.
        for (int step = 0; step <= 100; ++step) {
            // Set from the opening time rather than added up, so clock movement during a check
            // does not shift the later steps.
            stepping.us = opened + static_cast<std::uint64_t>(step) * 100000;
            const int before = p.ring;
            PROF_ChartCheck(w);
            // The ring position moves when a sample is taken, so a change means one sample and a
            // check that came too early adds nothing.
            samples += p.ring != before;
        }
        EXPECT_EQ(samples, std::string(range) == "1s" ? 100 : 10) << range;
    }
}

TEST_F(Counter, ProfileChartsTheEventRateWithGaps) {
    stepping.us = 1000000;
    ASSERT_EQ(Run("Count.PROfile 10s"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ProfileChart& p = *Chart();
    // A frequency counter measures in gates: the chart stays empty.
    stepping.us += 1000000;
    PROF_ChartCheck(w);
    // The redraw returns -1 as long as there is nothing to plot and 1 once there is.
    EXPECT_EQ(w->redraw(w), -1);
    EXPECT_EQ(p.times[0][0], 0);
    ASSERT_EQ(Run("Count.Mode EventHigh"), "");
    // The range of 10s samples once a second. A rate is the difference between two samples, so
    // three samples are needed for the two rates checked below.
    for (int second = 0; second < 3; ++second) {
        stepping.us += 1000000;
        LINK_CounterModelAddEvents(100);
        PROF_ChartCheck(w);
    }
    // The count starts again from zero: it went back.
    ASSERT_EQ(Run("Count.Init"), "");
    // The next sample finds 10 where the last one found 300. A negative rate would be meaningless,
    // so the chart gets a gap.
    stepping.us += 1000000;
    LINK_CounterModelAddEvents(10);
    PROF_ChartCheck(w);
    EXPECT_EQ(w->redraw(w), 1);
    // The newest value stands at the end of the plot, and values carry a scale of 256: 100 events
    // a second are stored as 25,600.
    const std::vector<std::int64_t>& plot = p.plot[0];
    EXPECT_EQ(plot[PROF_RING - 1], PROF_NO_VALUE);   // the count went back
    EXPECT_EQ(plot[PROF_RING - 2], 100 * 256);       // 100 events a second
    EXPECT_EQ(plot[PROF_RING - 3], 100 * 256);
}

// The program ends with exit code 2 after the adapter's message; each failure has its text.
TEST_F(Counter, FailingFirstCheckEndsTheProgram) {
    struct Case {
        std::uint8_t status;
        int parallelPort;
        const char* text;
    } const cases[] = {
        {0, 0, "Cannot access VIMRA Adapter.\nCheck address configuration."},
        {2, 1, "Cannot access SOLTIX Adapter.\nCheck parallel port BIOS settings."},
        {0, 1, "Cannot access SOLTIX Adapter reliable.\nCheck parallel port BIOS settings or try different one."},
    };
    for (const Case& k : cases) {
        // The adapter is checked only once per program, so the shared state must be forgotten for
        // CNT_Reset to run the check again.
        CNT_ResetShared();
        GUI_ClearShownBoxes();
        // The connection chooses between the two groups of texts, and on the parallel port the
        // status decides further: 2 means no access, 0 an unreliable one.
        LINK_SimAdapterSetKind(0, k.parallelPort);
        LINK_CounterModelSetCheckStatus(k.status);
        // Stays at -1 if the program did not end, which then fails the comparison with 2.
        int code = -1;
        // In the tests the end of the program arrives as an exception, so the loop can go on with
        // the next case.
        try {
            CNT_Reset(C());
        } catch (const ProcessExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 2) << k.text;
        // Stops here if no box was shown, since back() on an empty list is undefined.
        ASSERT_FALSE(GUI_ShownBoxes().empty());
        EXPECT_EQ(GUI_ShownBoxes().back(), k.text);
    }
}

}  // namespace
