#include "debug/trbus.h"

#include "runcontrol_fixture.h"
#include "debug/exception.h"
#include "debug/trace_hooks.h"
#include "link/adapter.h"
#include "link/backend.h"

namespace {

std::vector<std::pair<int, int>> g_sent;   // command, sub-code

class TrBus : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        EMU_ResetTrBusForTests();
        g_sent.clear();
        LINK_SimAdapterSetModules({60});   // a second-generation adapter
        ScriptedEmulator::Current() = &emu;
        LINK_SimAdapterSetFarEnd(&ScriptedEmulator::FarEnd, [](LinkMessage* m, std::uint32_t, std::int32_t) {
            g_sent.push_back({m->bytes[LM_COMMAND], m->bytes[LM_SUBCODE]});
            m->bytes[LM_STATUS] = 1;
        });
        Identify();
    }
    // The adapter tells its generation when it is identified (at attach).
    static void Identify() {
        std::uint8_t record[17];
        LINK_IdentifyAdapter(record);
        g_sent.clear();
    }
    // Header bytes 28 and 29 (Out.Break, Set.Break) of each interface option message the
    // controller was sent.
    std::vector<std::pair<int, int>> OptionBlocks() const {
        std::vector<std::pair<int, int>> out;
        for (std::size_t i = 0; i < emu.commands.size(); ++i)
            if (emu.commands[i] == LINK_CMD_INTERFACE_OPTIONS)
                out.emplace_back(emu.headers[i][LM_WIDTH], emu.headers[i][LM_WIDTH + 1]);
        return out;
    }
    void TearDown() override {
        LINK_ResetAdapterForTests();
        RunControl::TearDown();
    }
};

TEST_F(TrBus, ConfigurationBytesAndManualTrigger) {
    EXPECT_EQ(Run("TB.M FALLING"), "");
    EXPECT_EQ(Run("TB.OFF"), "");
    EXPECT_EQ(Run("TB.C IN"), "");
    EXPECT_EQ(EMU_TrBusConfigByte(0), 0x3C);
    EXPECT_EQ(Run("TB.POL +"), "");
    EXPECT_EQ(EMU_TrBus().mode, 3);   // rising
    EXPECT_EQ(Run("TB.M HIGH"), "");
    EXPECT_EQ(Run("TB.A"), "");
    EXPECT_EQ(Run("TB.C OUT"), "");
    EXPECT_EQ(EMU_TrBusConfigByte(0), 0);
    EXPECT_EQ(Run("TB.POL -"), "");
    EXPECT_EQ(EMU_TrBus().mode, 0);
    g_sent.clear();
    EXPECT_EQ(Run("TB.T"), "");
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0], std::make_pair(17, 0x6));
    EXPECT_EQ(g_sent[1], std::make_pair(17, 0x4));
}

TEST_F(TrBus, LockedWithoutTheBusLinesAndTheOptionBlock) {
    LINK_SimAdapterSetModules({34});   // a first-generation adapter
    Identify();
    EXPECT_EQ(Run("TB"), "");
    EXPECT_EQ(Run("TB.T"), "##cbf_lockcomm");
    EXPECT_EQ(EMU_TrBus().mask & 0x8, 0);
    LinkMessage* m = LINK_GetMessage();
    EMU_TrBus().outBreak = 1;
    EMU_State().systemState = 11;
    EXPECT_EQ(EMU_BuildInterfaceOptions(m), 40);
    EXPECT_EQ(m->bytes[LM_WIDTH], 1);
    EXPECT_EQ(m->bytes[LM_WIDTH + 1], 0);
    EXPECT_EQ(m->bytes[LM_WIDTH + 3], 1);
    // The first poll never reports a trigger.
    EMU_PollTrBus();
    EXPECT_EQ(EMU_TrBus().seen, 0);
}

// The controller learns each change of the break switches, and the reset's, from the option block.
TEST_F(TrBus, BreakSwitchesAndTheResetSendTheInterfaceOptions) {
    const std::uint32_t kind = LINK_SystemKind();
    LINK_SelectBackEnd(SK_CONTROLLER);
    emu.commands.clear();
    emu.headers.clear();
    EXPECT_EQ(Run("TB.S.B ON"), "");
    EXPECT_EQ(Run("TB.O.B ON"), "");
    EXPECT_EQ(Run("TB.S.BUSA OFF"), "");
    EXPECT_EQ(OptionBlocks(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {1, 0}}));
    EXPECT_EQ(Run("TB.O.B OFF"), "");
    EXPECT_EQ(Run("TB.S.B ON"), "");
    emu.commands.clear();
    emu.headers.clear();
    g_sent.clear();
    EXPECT_EQ(Run("TB.RES"), "");
    EXPECT_EQ(OptionBlocks(), (std::vector<std::pair<int, int>>{{1, 0}}));
    ASSERT_EQ(g_sent.size(), 1u);   // and the adapter its configuration byte
    EXPECT_EQ(g_sent[0].first, 17);
    LINK_SelectBackEnd(kind);
}

// The serial monitor has no counter claim nor state flag in the block: its reset and NMI lines.
TEST_F(TrBus, OnTheMonitorTheOptionBlockCarriesTheResetAndNmiLines) {
    const std::uint32_t kind = LINK_SystemKind();
    LINK_SelectBackEnd(SK_MONITOR);
    EMU_ExceptionReset();
    EXPECT_EQ(Run("X.RESPOL +"), "");
    EXPECT_EQ(Run("X.RESDTR ON"), "");
    EXPECT_EQ(Run("X.NMIRTS ON"), "");
    LinkMessage* m = LINK_GetMessage();
    EXPECT_EQ(EMU_BuildInterfaceOptions(m), 40);
    EXPECT_EQ(m->bytes[LM_WIDTH + 2], 2);         // "+", DTR
    EXPECT_EQ(m->bytes[LM_WIDTH + 3], 128 + 1);   // "-" (the reset's), RTS
    LINK_SelectBackEnd(kind);
    EMU_ExceptionReset();
}

// The analyzer's switches open where trace hardware was found, except on the VOTH emulator;
// Set.ABreak stays locked everywhere.
TEST_F(TrBus, TheAnalyzerSwitchesNeedTraceHardware) {
    const char* analyzerSwitches[] = {"TB.S.AT ON", "TB.O.AB ON", "TB.O.AT ON"};
    for (const char* c : analyzerSwitches) EXPECT_EQ(Run(c), "##cbf_lockcomm") << c;
    struct Restore {
        bool (*found)() = EMU_TraceHooks().traceHardwareFound;
        std::uint32_t kind = LINK_SystemKind();
        ~Restore() {
            EMU_TraceHooks().traceHardwareFound = found;
            LINK_SelectBackEnd(kind);
        }
    } restore;
    EMU_TraceHooks().traceHardwareFound = [] { return true; };
    for (const char* c : analyzerSwitches) EXPECT_EQ(Run(c), "") << c;
    EXPECT_EQ(EMU_TrBus().setATrigger, 1);
    EXPECT_EQ(EMU_TrBus().outABreak, 1);
    EXPECT_EQ(EMU_TrBus().outATrigger, 1);
    EXPECT_EQ(Run("TB.S.AB ON"), "##cbf_lockcomm");
    LINK_SelectBackEnd(SK_VOTH);
    EXPECT_EQ(Run("TB.S.AT OFF"), "##cbf_lockcomm");
}

}  // namespace
