// Task switches and services in recorded trace, over tables of records: from the cycle classes
// alone, from an ORTI file's OS variables and from the configuration's programs, with the marker
// lines the trace list shows for them.
#include <gtest/gtest.h>

#include "trace/analysis/task_states.h"

#include <cstring>

#include "osaware/extension.h"
#include "osaware/orti.h"
#include "osaware/switch.h"
#include "osaware_fixture.h"
#include "task_encoder.h"
#include "ext_encoder.h"
#include "trace/source.h"
#include "win/output.h"

namespace {

using taskenc::Program;

std::vector<TraceRecord> g_records;
void Reader(std::int32_t n, TraceRecord* out) {
    *out = n >= 0 && n < static_cast<std::int32_t>(g_records.size()) ? g_records[static_cast<std::size_t>(n)] : TraceRecord{};
}
TraceRecord Record(std::uint8_t cls, std::uint32_t address, std::vector<std::uint8_t> data, bool write = true) {
    TraceRecord r{};
    r.status[0] = cls;
    r.address = AddressValue{address, ACCESS_D};
    r.width = static_cast<std::uint8_t>(data.size());
    std::memcpy(r.data, data.data(), data.size());
    r.cycleClass = TRACE_CYCLE_DATA | (write ? TRACE_CYCLE_WRITE : 0);
    return r;
}

class Switches : public TaskFixture {
protected:
    std::uint8_t bytes[TASK_FRAME_SIZE] = {};
    TaskFrame frame{bytes, sizeof bytes};
    std::string Line(std::size_t display, std::int32_t record, std::uint32_t value) {
        char text[81] = {};
        std::memset(text, ' ', 80);
        const OutputDevice saved = WIN_Output();
        WIN_OutputToText(text, 80);
        EXPECT_EQ(TASK_FormatSwitchLine(display, record, Reader, frame, 1, value), 1);
        WIN_Output() = saved;
        std::string s(text, 80);
        return s.erase(s.find_last_not_of(' ') + 1);
    }
};

TEST_F(Switches, WithoutASourceTheCycleClassesTell) {
    g_records = {Record(0x70, 0x100, {0x20}), Record(0x40, 0x200, {1}), Record(0x10, 0x300, {2}), Record(0x60, 0x400, {3}),
                 Record(0x70, 0x500, {0x30})};
    std::uint32_t id = 0;
    std::size_t display = 1;
    EXPECT_TRUE(TASK_DetectSwitch(0, Reader, frame, &id, &display));
    EXPECT_EQ(id, 0x20u);
    EXPECT_EQ(display, 0u);
    EXPECT_TRUE(TASK_DetectSwitch(1, Reader, frame, &id, &display));
    EXPECT_EQ(id, TASK_Kernel());
    EXPECT_FALSE(TASK_DetectSwitch(2, Reader, frame, &id, &display));
    // The statistics: a kernel entry marks the frame; a task id inside it is remembered for the exit.
    EXPECT_EQ(TASK_CheckSwitchRecord(1, Reader, frame, &id), 1);
    EXPECT_EQ(id, TASK_Kernel());
    EXPECT_EQ(TASK_CheckSwitchRecord(4, Reader, frame, &id), 1);
    EXPECT_EQ(id, TASK_Other());
    EXPECT_EQ(TASK_CheckSwitchRecord(3, Reader, frame, &id), 1);
    EXPECT_EQ(id, 0x30u);
    EXPECT_EQ(TASK_CheckSwitchRecord(2, Reader, frame, &id), 0);
    std::uint32_t value = 0;
    int kind = 0;
    EXPECT_EQ(TASK_CheckServiceRecord(2, Reader, frame, &value, &kind), 1);
    EXPECT_EQ(value, 0x300u);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(TASK_CheckServiceRecord(0, Reader, frame, &value, &kind), 1);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(Line(0, 0, 0x20), "\x10--- TASK = 00000020 ---");
    EXPECT_FALSE(TASK_CheckOrtiSwitch(0, Reader, &value, &kind));
}

#ifdef ZQ7_OSA_KERNELS
TEST_F(Switches, AnOrtiFileGivesTheRunningTaskAndTheServices) {
    ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_OSA_KERNELS) + "/kernel-h8300s.coff"), "");
    const std::string orti = R"(IMPLEMENTATION s {
        OS {
            ENUM UINT16 [ "idle" = 0, "pump" = 0x1234 ] RUNNINGTASK;
            ENUM UINT8 [ "wait" = 0x20, "send" = 0x30 ] SERVICETRACE;
        };
    };
    OS os { RUNNINGTASK = "*(unsigned short *)0x2000"; SERVICETRACE = "*(unsigned char *)0x2004"; };)";
    std::string argument;
    ASSERT_EQ(ORTI_Parse(orti, &argument), "") << argument;
    // The running task's two bytes come in two records.
    g_records = {Record(0, 0x2000, {0x12}), Record(0, 0x2001, {0x34}), Record(0, 0x2004, {0x21}),
                 Record(0, 0x2004, {0x30}), Record(0, 0x2000, {0x12}, false)};
    std::uint32_t id = 0;
    std::size_t display = 0;
    ASSERT_TRUE(TASK_DetectSwitch(0, Reader, frame, &id, &display));
    EXPECT_EQ(id, 0x1234u);
    EXPECT_EQ(TASK_CheckSwitchRecord(0, Reader, frame, &id), 2);
    EXPECT_EQ(id, 0x1234u);
    EXPECT_FALSE(TASK_DetectSwitch(4, Reader, frame, &id, &display));   // a read is no switch
    EXPECT_EQ(Line(0, 0, 0x1234), "\x10--- TASK = pump ---");
    std::uint32_t value = 0;
    int kind = -1;
    ASSERT_TRUE(TASK_CheckOrtiSwitch(2, Reader, &value, &kind));
    EXPECT_EQ(value, 0x20u);
    EXPECT_EQ(kind, 16);
    ASSERT_TRUE(TASK_CheckOrtiSwitch(3, Reader, &value, &kind));
    EXPECT_EQ(kind, 32);
    EXPECT_EQ(Line(0, 2, 0x21), "\x10--- SERVICE = wait entry ---");
    EXPECT_EQ(Line(0, 3, 0x30), "\x10--- SERVICE = send exit ---");
    EXPECT_EQ(TASK_CheckServiceRecord(0, Reader, frame, &value, &kind), 2);
    EXPECT_EQ(kind, 1);
    ORTI_Free();
}
#endif

TEST_F(Switches, TheConfigurationsProgramsReadTheRecords) {
    // Slot 0: its per-record part takes the record's data as the id and names a display program.
    Program detect;
    detect.Return();
    detect.Raw({CMD_TRACE, 1, 0, 0, 3, 0, 0, 0}).Save(0, 4).LoadI(1).Save(0, 0).Return();
    detect.PrintText("switch to ").Load(0, 4).Print(0, 2).Return();
    // Slot 1: switch parameters {4, 0x3000, 0x3100, 0}; its per-record part gathers 32 bits.
    Program params;
    params.LoadI(4).Save(0, 0).LoadI(0x3000).Save(0, 4).LoadI(0x3100).Save(0, 8).LoadI(0).Save(0, 12).Return();
    params.Raw({CMD_TRACE, 1, 0, 0, 4, 0, 0, 0}).Save(0, 0).Return();
    taskenc::File f;
    f.Slot(TASK_REC_SLOT0, detect).Slot(TASK_REC_SLOT0 + 1, params);
    ASSERT_EQ(Load(f.Bytes()), "");
    TASK_StatisticInit(frame);
    TASK_LoadSwitchInfo(frame);
    EXPECT_EQ(TASK_Config().switches.switchAddress[0], 0x3100u);
    EXPECT_TRUE(TASK_IsConfigured());
    EXPECT_TRUE(TRACE_TaskAwarenessConfigured());   // the trace's statistics see it too
    g_records = {Record(0, 0x3100, {0x12, 0x34}), Record(0, 0x3102, {0x56, 0x78}), Record(0, 0x3002, {0}),
                 Record(0, 0x5000, {0x42})};
    std::uint32_t id = 0;
    EXPECT_EQ(TASK_CheckSwitchRecord(0, Reader, frame, &id), 2);
    EXPECT_EQ(id, 0x12345678u);
    EXPECT_EQ(TASK_CheckSwitchRecord(2, Reader, frame, &id), 1);
    EXPECT_EQ(id, TASK_Other());
    EXPECT_EQ(TASK_CheckSwitchRecord(3, Reader, frame, &id), 0);
    std::size_t display = 0;
    ASSERT_TRUE(TASK_DetectSwitch(3, Reader, frame, &id, &display));
    EXPECT_EQ(id, 0x42u);
    ASSERT_NE(display, 0u);
    EXPECT_EQ(Line(display, 3, 0x42), "\x10switch to 42");
}

#if defined(ZQ7_OSA_EXTENSIONS) && defined(ZQ7_OSA_KERNELS)
// The extension's routines on the kernel: writes of current_tcb switch tasks in the list (with the
// extension's own line) and in the statistics; writes of a block's state word give its state.
TEST_F(Switches, TheExtensionsRoutinesAnalyseTheRecords) {
    RunKernel(2);
    EXT_ResetForTests();
    const extenc::Built built = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/analyzer");
    ASSERT_EQ(Run("EXTension.CONFIG " + WriteFile("analyzer.zq7", built.AsFile("init").Bytes())), "");
    EXPECT_TRUE(TASK_IsConfigured());
    const std::uint32_t magic = KernelSymbol("_current_tcb"), tcb1 = KernelSymbol("_tcb1"), tcb2 = KernelSymbol("_tcb2");
    const auto bytes = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                         static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    };
    // A 32-bit write in two halves, a read of the word, a write into its second half, a state
    // word, a byte into the state's low half, and a record elsewhere.
    const std::vector<std::uint8_t> b = bytes(tcb2);
    g_records = {Record(0, magic, {b[0], b[1]}), Record(0, magic + 2, {b[2], b[3]}), Record(0, magic, {0, 0}, false),
                 Record(0, magic + 2, {0, 1}), Record(0, tcb1 + 20, {0, 1}), Record(0, tcb2 + 21, {0}),
                 Record(0, 0x5000, {0x42})};

    TASK_StatisticInit(frame);
    std::uint32_t id = 0;
    std::size_t display = 1;
    EXPECT_TRUE(TASK_DetectSwitch(0, Reader, frame, &id, &display));
    EXPECT_EQ(id, tcb2);
    EXPECT_EQ(display, 0u);
    EXPECT_FALSE(TASK_DetectSwitch(2, Reader, frame, &id, &display));   // a read
    char line[16];
    std::snprintf(line, sizeof line, "%08X", tcb2);
    EXPECT_EQ(Line(0, 0, tcb2), std::string("\x10=== 1 switch to ") + line);

    TASK_LoadSwitchInfo(frame);
    EXPECT_EQ(TASK_Config().switches.magicSize, 4u);
    EXPECT_EQ(TASK_Config().switches.switchAddress[0], magic);
    EXPECT_EQ(TASK_CheckSwitchRecord(0, Reader, frame, &id), 2);   // both halves
    EXPECT_EQ(id, tcb2);
    EXPECT_EQ(TASK_CheckSwitchRecord(3, Reader, frame, &id), 1);   // inside the word, not its start
    EXPECT_EQ(id, TASK_Other());
    EXPECT_EQ(TASK_CheckSwitchRecord(6, Reader, frame, &id), 0);

    TASK_RunStatisticStep(frame);
    std::uint32_t value = 0;
    int kind = 0;
    EXPECT_EQ(TASK_CheckServiceRecord(4, Reader, frame, &value, &kind), 1);
    EXPECT_EQ(value, tcb1);
    EXPECT_EQ(kind, 1);   // running
    // A byte into the low half of tcb2's state: its shadow keeps the high byte it had (0xFF).
    EXPECT_EQ(TASK_CheckServiceRecord(5, Reader, frame, &value, &kind), 1);
    EXPECT_EQ(value, tcb2);
    EXPECT_EQ(kind, 2);   // 0xFF00 is not running
    EXPECT_EQ(TASK_CheckServiceRecord(6, Reader, frame, &value, &kind), 0);
    EXT_ResetForTests();
}
#endif

}  // namespace
