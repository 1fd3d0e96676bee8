// The debugger's copy of the adapter counter on the scripted emulator: its default input, the
// VOTH input selection with its module-bus claim and counter-select messages, the owner's prescale
// in the factor, COUNT.VALUE(), the profile chart, STOre COUNT and the locks on the simulator.
#include <string>
#include <vector>

#include "core/store.h"
#include "debug/debug_fixture.h"
#include "instruments/counter/counter.h"
#include "trace/profile/profile.h"
#include "win/window.h"
#include "link/simmodules/counter/counter_model.h"
#include "link/stepping_clock.h"

namespace {

// Runs the Count commands through the emulator's command line and judges them by what the emulator
// was sent, by the state of the counter's copy behind C(), and by the module bus label and value.
// Tests attach a controller kind first, because the default input and the locks follow from it,
// and only then issue commands. Counter, counter model and module bus are shared by the whole
// program, so both ends of a test reset them.
class DebuggerCounter : public DebugFixture {
protected:
    SteppingClock stepping;
    void SetUp() override {
        DebugFixture::SetUp();
        DebugCommand("");   // the devices numbered before the bus gets an owner
        CNT_ResetForTests();
        LINK_ResetCounterModel();
        PLAT_SetClock(&stepping);
    }
    void TearDown() override {
        // Losing the bus can make the counter send a deselect message, so the release comes while
        // the fixture's emulator is still up.
        HOST_ReleaseModuleBus();
        CNT_ResetForTests();
        DebugFixture::TearDown();
    }
    // The scripted emulator of a kind, and the counter's reset as the attach runs it.
    void Attach(std::uint32_t kind) {
        AttachController(kind);
        // Runs after the controller is attached, since the check picks the default input by
        // controller kind.
        EMU_CounterCheckAdapter();
    }
    static CounterInstance& C() { return CNT_DebuggerCounter(); }
    // The counter-select messages the emulator was sent: sub-code (input) and prescale.
    std::vector<std::pair<int, int>> Selects() const {
        std::vector<std::pair<int, int>> out;
        // The command and header logs run in parallel, one entry per message, so an index is good
        // for both only as long as they are cleared together.
        for (std::size_t i = 0; i < emu.commands.size(); ++i)
            if (emu.commands[i] == LINK_CMD_COUNTER_SELECT)
                out.emplace_back(emu.headers[i][LM_SUBCODE], emu.headers[i][LM_PARAM1]);
        return out;
    }
    static std::int64_t Eval(const char* expression) {
        // COUNT.VALUE() and COUNT.LEVEL() are looked up in the table set here, so it must be in
        // place before the expression is interpreted.
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(EMU_DebuggerDescriptor()->functionTable));
        CBF_SetExecuteMode(1);
        PAR_Interpret(expression, 0);
        CBF_SetExecuteMode(0);
        return PAR_Result().value.i;
    }
    static std::string Stored() {
        EXPECT_EQ(DebugCommand("CSTO COUNT"), "");
        return COM_StoreClipboardText();
    }
};

TEST_F(DebuggerCounter, DefaultInputIsTheCpuClockOnVothAndKorvelElsewhere) {
    Attach(SK_VOTH);
    EXPECT_EQ(C().input, 1);
    EXPECT_STREQ(HOST_ModuleBusLabel(), "CpuClock ");
    EXPECT_EQ(HOST_ModuleBusValue(), 16u);
    // Sub-code 1 is the input number seen in C().input, and 16 is the prescale that the bus also
    // carries as its value.
    EXPECT_EQ(Selects(), (std::vector<std::pair<int, int>>{{1, 16}}));

    HOST_ReleaseModuleBus();
    CNT_ResetForTests();
    // Both logs are emptied so that Selects() reports the second attach alone; otherwise the {1,
    // 16} of the first would still be in it.
    emu.commands.clear();
    emu.headers.clear();
    Attach(SK_CONTROLLER);
    EXPECT_EQ(C().input, 0);
    EXPECT_STREQ(HOST_ModuleBusLabel(), " KORVEL  ");
    EXPECT_TRUE(Selects().empty());
}

TEST_F(DebuggerCounter, SelectOnVothClaimsTheBusAndItsReleaseDeselects) {
    Attach(SK_VOTH);
    ASSERT_EQ(DebugCommand("Count.Select EA"), "");
    EXPECT_EQ(WIN_MessageLineText(), "select: EA");
    EXPECT_STREQ(HOST_ModuleBusLabel(), "  ExtA   ");
    EXPECT_EQ(HOST_ModuleBusValue(), 1u);
    // Selecting the current input again sends nothing.
    ASSERT_EQ(DebugCommand("Count.Select EXTA"), "");
    // {1, 16} comes from the attach, {0, 1} from giving up the clock input, and {5, 1} from
    // claiming ExtA. EXTA names the same input as EA, so the second command adds no pair.
    EXPECT_EQ(Selects(), (std::vector<std::pair<int, int>>{{1, 16}, {0, 1}, {5, 1}}));
    // Another owner of the module bus takes the input away.
    HOST_ClaimModuleBus([](std::uint32_t) { return 1; }, 1, "  OTHER  ");
    EXPECT_EQ(C().input, 0);
    EXPECT_EQ(Selects().back(), (std::pair<int, int>{0, 1}));
}

TEST_F(DebuggerCounter, OwnersPrescaleDividesThePeriodFactor) {
    Attach(SK_VOTH);   // CpuClock: prescale 16
    ASSERT_EQ(DebugCommand("Count.Mode Period"), "");
    bool inexact = false;
    // A period tick counts 100 ns, and 100 / 16 is 6.25: the factor is cut to 6 and flagged as
    // inexact.
    EXPECT_EQ(CNT_Factor(C(), &inexact), 6);
    EXPECT_TRUE(inexact);
    // Frequency and events are multiplied by it.
    ASSERT_EQ(DebugCommand("Count.Mode EventHigh"), "");
    // An event counts as 1, so the factor is just the prescale, 1 * 16, with no remainder.
    EXPECT_EQ(CNT_Factor(C(), &inexact), 16);
    EXPECT_FALSE(inexact);
}

TEST_F(DebuggerCounter, CountValueAndProfileReadTheDebuggersCopy) {
    Attach(SK_VOTH);
    ASSERT_EQ(DebugCommand("Count.Mode EventHigh"), "");
    LINK_CounterModelAddEvents(5);
    ASSERT_EQ(DebugCommand("Count.GO"), "");
    // Five events at the input, each standing for 16 because the clock input's prescale is still
    // in force.
    EXPECT_EQ(Eval("COUNT.VALUE()"), 5 * 16);
    LINK_CounterModelInput().level = 1;
    // The level was changed after the first GO, so another one is needed to fetch it.
    ASSERT_EQ(DebugCommand("Count.GO"), "");
    EXPECT_EQ(Eval("COUNT.LEVEL()"), 1);
    EXPECT_EQ(EMU_CounterIsActive(), 1);
    ASSERT_EQ(DebugCommand("Count.PROfile 1s"), "");
    const ProfileChart* chart = PROF_ChartOf(WIN_WindowAt(0));
    ASSERT_NE(chart, nullptr);
    // Comparing the address shows that the chart is tied to this copy and not to the one of
    // another device.
    EXPECT_EQ(chart->counter.counter, &C());
}

TEST_F(DebuggerCounter, StoreWritesOnlyWhileTheCounterIsThere) {
    Attach(SK_VOTH);
    ASSERT_EQ(DebugCommand("Count.AutoInit ON"), "");
    const std::string text = Stored();
    EXPECT_NE(text.find("COUNT.AUTOINIT ON"), std::string::npos) << text;
    EXPECT_NE(text.find("COUNT.MODE Frequency"), std::string::npos) << text;

    // The settings are still in the state, but with the simulator as back end the counter is out
    // of reach and STOre leaves out its lines.
    LINK_SelectBackEnd(SK_SIMULATOR);
    EXPECT_EQ(Stored().find("COUNT."), std::string::npos);
}

TEST_F(DebuggerCounter, OnTheSimulatorOnlySelectIsOpen) {
    // Attach() does not fit here: the back end has to change between attaching the controller and
    // checking the adapter.
    AttachController(SK_SIMULATOR);
    LINK_SelectBackEnd(SK_SIMULATOR);
    EMU_CounterCheckAdapter();
    EXPECT_EQ(DebugCommand("Count.Select"), "");
    for (const char* locked : {"Count.Mode F", "Count.Gate 1.s", "Count.GO", "Count.PROfile", "Count.RESet", "Count"})
        EXPECT_EQ(DebugCommand(locked), "##cbf_lockcomm") << locked;
}

TEST_F(DebuggerCounter, TriggerBusCounterSwitchesTheBnc) {
    Attach(SK_VOTH);
    ASSERT_EQ(DebugCommand("TrBus.COUNTER ON"), "");
    EXPECT_EQ(WIN_MessageLineText(), "BNC is COUNTER");
    EXPECT_EQ(CNT_BncSwitch(), 1);
}

TEST_F(DebuggerCounter, SystemUpMarksTheStartOnce) {
    Attach(SK_VOTH);
    EMU_CounterStartOnUp();
    EMU_CounterStartOnUp();
    int marks = 0;
    for (int c : LINK_CounterModelLog().codes) marks += c == ADAPTER_CMD_COUNTER_STARTUP;
    EXPECT_EQ(marks, 1);
}

TEST_F(DebuggerCounter, EndOfRunRestartsAnActiveCounterWithAutoInit) {
    Attach(SK_VOTH);
    ASSERT_EQ(DebugCommand("Count.Mode EventHigh"), "");
    // Taken after Count.Mode, which makes the counter active, so that only starts caused by the
    // end of a run are counted from here on.
    const std::size_t starts = LINK_CounterModelLog().startModes.size();
    EMU_CounterUpdateIfActive();
    EXPECT_EQ(LINK_CounterModelLog().startModes.size(), starts);
    ASSERT_EQ(DebugCommand("Count.AutoInit ON"), "");
    EMU_CounterUpdateIfActive();
    EXPECT_EQ(LINK_CounterModelLog().startModes.size(), starts + 1);
}

}  // namespace
