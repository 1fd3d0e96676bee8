// The Port group: on the simulator its port ring records the pins Port.SET drives, the emulator's
// set-up commands are locked and Init clears the ring; on an emulator (the scripted controller)
// the rate table, the 100MHZ SIZE, the STOre lines and a trigger the poll reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "debug/trace_hooks.h"
#include "instruments/analyzers/module.h"
#include "instruments/analyzers/port/group.h"
#include "instruments/analyzers/port/hardware.h"
#include "instruments/analyzers/port/settings.h"
#include "instruments/analyzers/port/simulator.h"
#include "expr/expr.h"
#include "sim/simtime.h"
#include "trace/source.h"
#include "views/list_fixture.h"

namespace {

AmodModule& M() { return PORT_Module(); }

class PortSimulator : public SimViews {
protected:
    void SetUp() override {
        SimViews::SetUp();
        EMU_TraceHooks().reset();
    }
};

TEST_F(PortSimulator, RecordsThePinsItDrives) {
    ASSERT_EQ(M().state, PORT_SLAVE);
    ASSERT_EQ(Run("Port.Arm"), "");
    ASSERT_EQ(M().state, PORT_ARMED);
    const std::uint64_t t0 = SIM_Now();
    SIM_AdvanceTimeTo(t0 + 1000);
    ASSERT_EQ(Run("Port.SET p.3 High p.4 High"), "");
    SIM_AdvanceTimeTo(t0 + 5000);
    ASSERT_EQ(Run("Port.SET p.3 Low"), "");
    ASSERT_EQ(Run("Port.OFF"), "");
    ASSERT_EQ(M().live.queryState(0), 1);
    ASSERT_EQ(*M().live.lastRecord, -1);
    ASSERT_LE(*M().live.firstRecord, -3);
    TraceRecord newest, before;
    M().live.readRecord(-1, &newest);
    M().live.readRecord(-2, &before);
    EXPECT_EQ(newest.raw[0] & 0x18, 0x10);
    EXPECT_EQ(before.raw[0] & 0x18, 0x18);
    EXPECT_GT(newest.time, before.time);
    EXPECT_EQ(Run("Port.List"), "");
    // Init clears the ring.
    ASSERT_EQ(Run("Port.Init"), "");
    EXPECT_EQ(PORT_SimCount(), 0u);
}

// An expression's value as a running command sees it.
std::int64_t Eval(const std::string& expression) {
    HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
    PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(EMU_DebuggerDescriptor()->functionTable));
    const int mode = CBF_ExecuteMode();
    CBF_SetExecuteMode(1);
    PAR_Interpret(expression.c_str(), 0);
    CBF_SetExecuteMode(mode);
    return PAR_Result().value.i;
}

TEST_F(PortSimulator, GetReadsTheCurrentInputs) {
    ASSERT_EQ(Run("Port.SET p.5 High p.6 Low"), "");
    EXPECT_EQ(Eval("P.GET(\"p.5\")"), 1);
    EXPECT_EQ(Eval("P.GET(\"p.6\")"), 0);
    EXPECT_EQ(Eval("P.STATE()"), PORT_SLAVE);
    EXPECT_EQ(Run("PRINT P.GET(\"nosuch\")"), "##ANA_NOSCHAN");
}

TEST_F(PortSimulator, EmulatorSetupIsLockedAndNamesAreChecked) {
    for (const char* line : {"Port.Rate 2500000.", "Port.Mode 100MHZ ON", "Port.Enable Running", "Port.TRIGGER"})
        EXPECT_EQ(Run(line), "##cbf_lockcomm") << line;
    EXPECT_EQ(Run("Port.SET nosuch High"), "##ANA_NOSCHAN");
    const std::vector<std::string> lines = Stored("PORT");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PORT.RESET"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "PORT.RATE TRANSIENT"), lines.end());   // not on the simulator
}

class PortEmulator : public RunControl {
protected:
    std::uint8_t hardwareState = 1;
    void SetUp() override {
        RunControl::SetUp();
        AttachController();
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] == PORT_MSG_STATE) {
                m->bytes[149] = hardwareState;
                LINK_Put32(m, 188, 65536);
            }
        };
        EMU_TraceHooks().reset();
    }
};

TEST_F(PortEmulator, RateSizeAndTrigger) {
    ASSERT_EQ(M().state, PORT_SLAVE);
    EXPECT_EQ(M().size, 65535);
    EXPECT_EQ(Run("Port.Rate 3000000."), "##cbf_serror");
    EXPECT_EQ(PORT_Settings().rate, 50000000u);
    ASSERT_EQ(Run("Port.Rate 2500000."), "");
    EXPECT_EQ(PORT_Settings().rate, 2500000u);
    EXPECT_EQ(PORT_Settings().rateKind, PORT_RATE_FIX);
    ASSERT_EQ(Run("Port.Mode 100MHZ ON"), "");
    ASSERT_EQ(Run("Port.SIZE 1000."), "");
    EXPECT_EQ(M().size, 1000);
    EXPECT_EQ(Run("Port.SIZE 1."), "##cbf_valtoosmall");
    const std::vector<std::string> lines = Stored("PORT");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PORT.SIZE 1000."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PORT.MODE.100MHZ ON"), lines.end());
    // The stored lines replay.
    for (const std::string& l : lines) EXPECT_EQ(Run(l), "") << l;
    EXPECT_EQ(M().size, 1000);
    EXPECT_EQ(PORT_Settings().mhz100, 1);
    // The trigger goes to the hardware; the state follows the poll.
    ASSERT_EQ(Run("Port.Arm"), "");
    EXPECT_EQ(M().state, PORT_ARMED);
    hardwareState = 2;
    ASSERT_EQ(Run("Port.TRIGGER"), "");
    EXPECT_EQ(M().state, PORT_ARMED);
    EXPECT_EQ(emu.headers.back()[16], PORT_CMD_TRIGGER);
    hardwareState = 3;
    EMU_TraceHooks().statePolled();
    EXPECT_EQ(M().state, PORT_TRIGGERED);
    EXPECT_EQ(WIN_MessageLineText(), "port analyzer triggerd");
}

}  // namespace
