// The trace counter of the module types and the recording control that follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/diag.h"
#include "link/emu_state.h"
#include "win/area.h"
#include "module_bus_fixture.h"

namespace {

using ModuleBusCounter = ModuleBusFixture;

struct CounterCase {
    const char* name;
    const char* modules;
    std::uint8_t mode;
    bool diag;
    std::uint32_t depthLimit;   // 0: the capacity's
    std::uint8_t status;
    std::uint16_t low;
    std::uint8_t high;
    std::uint32_t records, writePointer, statusOut;
    std::int32_t markA;   // from 7
};

TEST_F(ModuleBusCounter, ArithmeticPerType) {
    const CounterCase cases[] = {
        {"21 plain", "21", ANA_FIFO, false, 0, 0x10, 0x0011, 0, 16, 15, 0x10, 7},
        {"21 coded", "21", ANA_FIFO, false, 0, 0x10, 0x0013, 0, 14, 13, 0x10, 7},
        {"23 three high bits", "23", ANA_FIFO, false, 0, 0, 0x0001, 0x05, 0x50000, 0x4FFFF, 0, 7},
        {"22 two high bits", "22", ANA_FIFO, false, 0, 0, 0x0001, 0x05, 0x10000, 0xFFFF, 0, 7},
        {"21 overflow", "21", ANA_FIFO, false, 0, 0x10, 0x0101, 0x80, 0x1FFFF, 0xFF, 0x110, -1},
        {"20 overflow is the high byte", "20", ANA_FIFO, false, 0, 0, 0x0101, 0x01, 0xFFFF, 0xFF, 0x100, -1},
        {"19 two in the pipeline", "19", ANA_FIFO, false, 0, 0, 0x0104, 0, 0x102, 0x103, 0, 7},
        {"19 low bits set", "19", ANA_FIFO, false, 0, 0, 0x0105, 0, 0x103, 0x102, 0, 7},
        {"19 stack", "19", ANA_STACK, false, 0, 0, 0x0104, 0, 0x100, 0xFF, 0, 7},
        {"21 stack overflow below zero", "21", ANA_LEACH, false, 0, 0, 0x0000, 0x80, 0x1FFFF, 0x1FFFE, 0x100, 7},
        {"21 depth cut", "21", ANA_FIFO, false, 0x80, 0, 0x0101, 0, 0x80, 0xFF, 0, -1},
        {"23 pointer wraps", "23", ANA_FIFO, false, 0, 0, 0x0000, 0, 0, 0x7FFFE, 0, 7},
        {"19 diagnostics leave no correction", "19", ANA_FIFO, true, 0, 0, 0x0104, 0, 0x104, 0x103, 0, 7},
        // The older module counts records of four units; bit 14 is a full memory.
        {"18 four units a record", "18", ANA_FIFO, false, 0, 0x10, 0x0010, 0, 0x40, 0x3F, 0x10, 7},
        {"18 full fifo", "18", ANA_FIFO, false, 0, 0, 0x4003, 0, 0x10000, 0xB, 0x100, -1},
        {"18 full stack keeps the mark", "18", ANA_STACK, false, 0, 0, 0x7FFF, 0, 0x10000, 0xFFFB, 0x100, 7},
        {"18 empty pointer wraps", "18", ANA_FIFO, false, 0, 0, 0x0000, 0, 0, 0xFFFF, 0, 7},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.modules);
        ANA_Settings().fifoMode = c.mode;
        if (c.depthLimit) ANA_Settings().depthLimit = c.depthLimit;
        Bus().diagCounter = c.diag;
        Bus().markA = 7;
        Counter(0, c.status, c.low, c.high);
        std::uint32_t records = 99;
        const std::int64_t r = ANA_ReadTraceCounter(&records, 0);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(Bus().writePointer, c.writePointer);
        EXPECT_EQ(static_cast<std::uint32_t>(r), c.statusOut);
        EXPECT_EQ(static_cast<std::int32_t>(r >> 32), -1);
        EXPECT_EQ(Bus().markA, c.markA);
    }
}

TEST_F(ModuleBusCounter, TheCounterDiagnosticsPrintTheRawCounter) {
    Start("23");
    COM_CallDiagHooks(1, 0, 0, 0);
    const char* listed[] = {"0x1103 Analyzer selective trace diag ON", "0x1102 Analyzer timestamp raw ON",
                            "0x1101 Analyzer memory access ON", "0x1100 Analyzer counter diagnostics ON"};
    for (int line = 0; line < 4; ++line) EXPECT_EQ(AREA_LineText(0, line), listed[line]);
    COM_CallDiagHooks(0x1100, 0, 0, 0);
    EXPECT_TRUE(Bus().diagCounter);
    Counter(0, 0, 0x1234, 0x82);
    std::uint32_t records = 0;
    ANA_ReadTraceCounter(&records, 0);
    EXPECT_EQ(AREA_LineText(0, 0), "cnt 1: 00021234, ovf: 80");
    COM_CallDiagHooks(0, 0, 0, 0);
    EXPECT_FALSE(Bus().diagCounter);
    // The older module's counter and state.
    Start("18");
    COM_CallDiagHooks(0x1100, 0, 0, 0);
    Counter(0, 0x10, 0x4003, 0);
    ANA_ReadTraceCounter(&records, 0);
    EXPECT_EQ(AREA_LineText(0, 0), "cnt: 00004003, state: 10");
    EXPECT_EQ(records, 0x10000u);
}

TEST_F(ModuleBusCounter, PollFollowsTheHardware) {
    const struct {
        const char* name;
        std::uint8_t mode;
        std::uint8_t status;
        std::uint16_t low;
        std::uint8_t high;
        std::uint8_t state;
    } cases[] = {
        {"fifo still recording", ANA_FIFO, TM_STATUS_RECORDING, 0x0011, 0, ANA_ARM},
        {"stack below SIZE", ANA_STACK, TM_STATUS_RECORDING, 0x0011, 0, ANA_ARM},
        {"stack at SIZE stops, not break", ANA_STACK, TM_STATUS_RECORDING, 0x0065, 0, ANA_OFF},
        {"fifo ended by itself", ANA_FIFO, 0, 0x0011, 0, ANA_BREAK},
        {"stack ended full", ANA_STACK, 0, 0x0011, 0x80, ANA_OFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start("21");
        ANA_Settings().fifoMode = c.mode;
        ANA_Settings().size = 100;
        ANA_Settings().slave = 0;
        ANA_Arm(0, 0);
        ASSERT_EQ(ANA_Settings().state, ANA_ARM);
        Counter(0, c.status, c.low, c.high);
        ANA_ModuleBusPoll();
        EXPECT_EQ(ANA_Settings().state, c.state);
    }
    // A counter read the link refuses tells nothing: the recording goes on.
    Start("21");
    ANA_Settings().slave = 0;
    ANA_Arm(0, 0);
    LINK_TraceModel(0).refuseCounter = true;
    std::uint32_t records = 99;
    EXPECT_NE(ANA_ReadTraceCounter(&records, 0) >> 32, -1);
    EXPECT_EQ(records, 0u);
    ANA_ModuleBusPoll();
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
}

TEST_F(ModuleBusCounter, ArmStartsAndStopEndsTheRecordingWithTriggerDelay) {
    Start("21,22");
    ANA_Settings().slave = 0;
    ANA_Arm(0, 0);
    for (int slot : {0, 1}) {
        const auto& regs = LINK_TraceModelLog(slot).registers;
        ASSERT_FALSE(regs.empty());
        EXPECT_EQ(regs.back()[0], TM_REG_RECORD);
        EXPECT_EQ(regs.back()[1], 1);
        // The delay carries the range bit of a memory above 65,536 records.
        EXPECT_EQ(LINK_TraceModelLog(slot).triggerDelay & TM_HIGH_RANGE, TM_HIGH_RANGE);
    }
    ANA_StopRecording(0);
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    EXPECT_EQ(LINK_TraceModelLog(1).registers.back()[1], 0);
    // In slave mode the go starts it.
    ANA_Settings().slave = 1;
    const std::size_t writes = LINK_TraceModelLog(0).registers.size();
    ANA_Arm(0, 0);
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
    bool started = false;
    for (std::size_t i = writes; i < LINK_TraceModelLog(0).registers.size(); ++i)
        started |= LINK_TraceModelLog(0).registers[i][0] == TM_REG_RECORD && LINK_TraceModelLog(0).registers[i][1] == 1;
    EXPECT_FALSE(started);
    ANA_ModuleBusPrepareForGo();
    EXPECT_EQ(LINK_TraceModelLog(0).registers.back()[0], TM_REG_RECORD);
    EXPECT_EQ(LINK_TraceModelLog(0).registers.back()[1], 1);
}

TEST_F(ModuleBusCounter, TheOlderModuleRecordsAtItsFastClockAndLoadsItsCounter) {
    Start("18");
    ANA_Settings().slave = 0;
    const TraceModuleLog& log = LINK_TraceModelLog(0);
    const std::size_t codes = log.codes.size();
    // An arm that continues the last recording.
    ANA_ModuleBusArm(0, false);
    EXPECT_EQ(log.clocks.back()[0], 20);   // 50 MHz
    EXPECT_EQ(log.registers.back()[0], TM_REG_RECORD);
    EXPECT_EQ(log.registers.back()[1], 1);
    const std::vector<int> sent(log.codes.begin() + static_cast<std::ptrdiff_t>(codes), log.codes.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), TM_MSG_LOAD_COUNTER_OLDER), sent.end());
    EXPECT_EQ(std::find(sent.begin(), sent.end(), TM_MSG_TRIGGER_DELAY), sent.end());
    // Programming while armed keeps the fast clock; stopping returns to the idle one.
    ANA_ModuleBusProgram();
    EXPECT_EQ(log.clocks.back()[0], 20);
    EXPECT_EQ(log.codes.back(), TM_MSG_COUNTER_START);
    ANA_StopRecording(0);
    EXPECT_EQ(log.clocks.back()[0], 4);   // 10 MHz
    EXPECT_EQ(log.registers.back()[1], 0);
}

TEST_F(ModuleBusCounter, RecordMarkAIsTheCycleCountAtTheFirstArm) {
    for (const char* modules : {"21", "18"}) {
        SCOPED_TRACE(modules);
        Start(modules);
        ANA_Settings().slave = 0;
        EXPECT_EQ(Bus().markA, -1);
        EMU_State().cycleCount = 1234;
        Bus().markB = 5;
        ANA_Arm(0, 0);
        EXPECT_EQ(Bus().markA, 1234);
        EXPECT_EQ(Bus().markB, -1);
        // Set already: a second arm keeps it.
        EMU_State().cycleCount = 99;
        ANA_Arm(0, 0);
        EXPECT_EQ(Bus().markA, 1234);
        ANA_RecordingOff();
        EXPECT_EQ(Bus().markA, -1);
        // Not while the target runs.
        EMU_State().runState = 1;
        ANA_Arm(0, 0);
        EXPECT_EQ(Bus().markA, -1);
        EMU_State().runState = 0;
        EMU_State().cycleCount = 0;
    }
}

}  // namespace
