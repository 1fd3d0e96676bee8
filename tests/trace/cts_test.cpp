// The trace context on a small trace made by hand, where every cycle is known: a write cycle that
// contradicts the program is reported and wins, TAKEOVER writes back exactly what the program
// wrote, and the state line names the record shown.
#include <cstring>
#include <string>
#include <vector>

#include "trace_fixture.h"
#include "sym/sym.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/cts_hooks.h"
#include "debug/device.h"
#include "link/emu_state.h"
#include "link/stepping_clock.h"
#include "link/target.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/task_states.h"
#include "trace/cts/cts_calls.h"
#include "trace/cts/cts.h"
#include "trace/cts/cts_format.h"
#include "trace/cts/cts_internal.h"
#include "trace/cts/cts_nesting.h"
#include "views/disasm.h"
#include "views/list.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/area.h"
#include "win/guievent.h"

namespace {

// A trace of fetches and data cycles, numbered from 0.
struct HandTrace {
    std::vector<TraceRecord> records;
    std::int32_t first = 0, last = -1, ref = 0, current = 0, currentSet = 0;
    std::uint64_t zero = TRACE_NO_TIME, refTime = TRACE_NO_TIME, firstTime = TRACE_NO_TIME, lastTime = TRACE_NO_TIME;
    std::uint8_t* marks = nullptr;
    std::uint8_t marksFlag = 0;
    std::uint32_t users = 0, capacity = 0x10000, prep = 0, size = 0;
    bool unreadable = false;   // as while an analyzer records
    TraceSource source{};

    void Fetch(std::uint32_t address, std::uint16_t word) {
        TraceRecord r{};
        r.address = AddressValue{address, TRACE_ACCESS_P};
        r.cycleClass = TRACE_CYCLE_PROGRAM;
        r.width = 2;
        r.laneMask = 3;
        r.data[0] = static_cast<std::uint8_t>(word >> 8);
        r.data[1] = static_cast<std::uint8_t>(word);
        records.push_back(r);
    }
    void WriteByte(std::uint32_t address, std::uint8_t value) { Data(address, value, 1, true); }
    // A loop that counts the word at 0x2000 up, eight records a pass: mov.w @0x2000:16,r0;
    // inc.w #1,r0; mov.w r0,@0x2000:16; bra back. Pass k reads k.
    void CountingLoop(int passes) {
        records.clear();
        for (int k = 0; k < passes; ++k) {
            Fetch(0x100, 0x6B00);
            Fetch(0x102, 0x2000);
            Data(0x2000, static_cast<std::uint32_t>(k), 2, false);
            Fetch(0x104, 0x0B50);
            Fetch(0x106, 0x6B80);
            Fetch(0x108, 0x2000);
            Data(0x2000, static_cast<std::uint32_t>(k + 1), 2, true);
            Fetch(0x10A, 0x40F4);
        }
        last = static_cast<std::int32_t>(records.size()) - 1;
    }
    // A data cycle of 1, 2 or 4 bytes, the value big-endian in the lanes.
    void Data(std::uint32_t address, std::uint32_t value, int width, bool write) {
        TraceRecord r{};
        r.address = AddressValue{address, TRACE_ACCESS_D};
        r.cycleClass = TRACE_CYCLE_DATA | (write ? TRACE_CYCLE_WRITE : 0);
        r.width = static_cast<std::uint8_t>(width);
        r.laneMask = (1 << width) - 1;
        for (int i = 0; i < width; ++i) r.data[i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
        records.push_back(r);
    }
};
HandTrace* g_trace = nullptr;

void ReadHand(std::int32_t n, TraceRecord* out) {
    *out = n >= 0 && n < static_cast<std::int32_t>(g_trace->records.size()) ? g_trace->records[static_cast<std::size_t>(n)]
                                                                             : TraceRecord{};
}
int QueryHand(int) { return g_trace->unreadable ? -1 : 0; }

class CtsHand : public TraceViews {
protected:
    HandTrace trace;

    void SetUp() override {
        TraceViews::SetUp();
        g_trace = &trace;
        // mov.b #0x12,r0l; mov.b r0l,@0x2000:16 with a write cycle of 0x34; two nops.
        trace.Fetch(0x100, 0xF812);
        trace.Fetch(0x102, 0x6A88);
        trace.Fetch(0x104, 0x2000);
        trace.WriteByte(0x2000, 0x34);
        trace.Fetch(0x106, 0x0000);
        trace.Fetch(0x108, 0x0000);
        trace.last = static_cast<std::int32_t>(trace.records.size()) - 1;
        TraceSource& s = trace.source;
        s = TraceSource{1, TRACE_KIND_ANALYZER, 0, &trace.first, &trace.last, &trace.ref, ReadHand, QueryHand,
                        &trace.current, &trace.currentSet, nullptr, &trace.zero, &trace.refTime, &trace.firstTime,
                        &trace.lastTime, &trace.marks, &trace.marksFlag, &trace.users, &trace.capacity, &trace.prep,
                        &trace.size};
        TRACE_CurrentSource() = &s;
        CTS_Reset();
    }
    void TearDown() override {
        CTS_Reset();
        TRACE_CurrentSource() = nullptr;
        g_trace = nullptr;
        TraceViews::TearDown();
    }
    static std::string StateLine() {
        char text[256] = {};
        std::uint8_t highlights[256] = {};
        const int n = EMU_FormatStateLine(EMU_STATE_LINE, text, highlights);
        return std::string(text, static_cast<std::size_t>(n));
    }
};

TEST_F(CtsHand, AContradictingWriteCycleIsReportedAndTheTraceWins) {
    cts::Opt().diag = 1;
    cts::GotoRecordKind(cts::RUN_GOTO, cts::kTraceEnd, 0);
    ASSERT_TRUE(EMU_CtsActive());
    EXPECT_EQ(cts::ErrorCount(), 1u);
    EXPECT_EQ(AREA_LineText(0, 0), "at 1: bus write byte not as expected 0x00000034 (expected:0x00000012)");
    std::uint8_t byte = 0;
    ASSERT_EQ(EMU_ReadByte(AddressValue{0x2000, ACCESS_D}, &byte), 1);
    EXPECT_EQ(byte, 0x34);
    // The state line names the record shown: the last nop's.
    EXPECT_EQ(StateLine().find("CTS (5.)        "), 0u) << StateLine();
}

TEST_F(CtsHand, TakeoverWritesTheWrittenBytesAndTheRegisters) {
    Write(0x2000, {0x55, 0x77});
    cts::GotoRecordKind(cts::RUN_GOTO, cts::kTraceEnd, 0);
    ASSERT_EQ(Run("Trace.CTS.TAKEOVER"), "");
    EXPECT_FALSE(EMU_CtsActive());
    std::uint8_t bytes[2] = {};
    ASSERT_EQ(EMU_ReadMemoryBlock(AddressValue{0x2000, ACCESS_D}, 2, 1, bytes), 1);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x77);   // never written by the trace: left alone
    RegisterBlock& b = LINK_Registers(0);
    ASSERT_EQ(LINK_ReadRegisters(0, b, 1), 1);
    EXPECT_EQ(b.w[REG_PC], 0x108u);
    EXPECT_EQ(b.w[REG_ER0] & 0xFF, 0x12u);
}

TEST_F(CtsHand, OffRestoresTheTargetsRegistersAndStepsWalkTheInstructions) {
    RegisterBlock& b = LINK_Registers(0);
    ASSERT_EQ(LINK_ReadRegisters(0, b, 1), 1);
    const std::uint32_t pc = b.w[REG_PC];
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x100u);
    ASSERT_EQ(Run("Step"), "");
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x102u);
    ASSERT_EQ(Run("Step"), "");
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x106u);
    ASSERT_EQ(Run("Step.Back"), "");
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x102u);
    // SKIP alone one record on: from the store's first fetch to its second, which starts no
    // instruction, so the next one is shown; GOTO alone the last.
    ASSERT_EQ(Run("Trace.CTS.SKIP"), "");
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x106u);
    ASSERT_EQ(Run("Trace.CTS.GOTO"), "");
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x108u);
    // A step at the last record stays there; a jump forgets the steps the list marked.
    ASSERT_EQ(Run("Step"), "");
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x108u);
    EXPECT_EQ(cts::Current()->record, trace.last);
    auto marked = [] {
        int n = 0;
        for (int i = 0; i < 5; ++i) n += DIS_StepTrace()[i].mode != 0;
        return n;
    };
    DIS_RecordStepTrace(0x106, ACCESS_P, 1);
    ASSERT_GT(marked(), 0);
    ASSERT_EQ(Run("Trace.CTS.SKIP -1."), "");
    EXPECT_EQ(marked(), 0);
    // /FILE takes the trace loaded from a file (none here) in place of the one processed.
    EXPECT_EQ(Run("Trace.CTS.GOTO 2. /FILE"), "#ana_notload");
    EXPECT_EQ(cts::Current(), nullptr);
    TRACE_CurrentSource() = &trace.source;
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    // Memory the context does not know and the target may not supply.
    ASSERT_EQ(Run("Trace.CTS.UseMemory OFF"), "");
    ASSERT_EQ(Run("Trace.CTS.UseRegister ON"), "");
    EXPECT_EQ(cts::Opt().useMemory, 0);
    ASSERT_EQ(Run("Trace.CTS.UseMemory ON"), "");
    ASSERT_EQ(Run("Trace.CTS.UseRegister OFF"), "");
    EXPECT_EQ(cts::Opt().useMemory, 0);
    EXPECT_EQ(cts::Opt().useRegister, 0);
    ASSERT_EQ(Run("Trace.CTS.OFF"), "");
    EXPECT_FALSE(EMU_CtsActive());
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], pc);
}

TEST_F(CtsHand, TheListFollowsTheContextsPcWithItsOwnButtons) {
    WIN_NextWindowPos().height = 10;
    ASSERT_EQ(Run("Data.List"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    auto button = [w](int i) { return std::string(w->buttonMenu[i].help) + " " + reinterpret_cast<const char*>(w->buttonMenu[i].value); };
    auto shown = [w] {
        w->checkProc(w);
        w->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
        return LIST_Rows(w).empty() ? 0xFFFFFFFFu : LIST_Rows(w)[0].address;
    };
    EXPECT_EQ(button(5), "[:go]Go G");
    ASSERT_EQ(Run("Register.Set PC 0x4000"), "");
    const std::uint32_t real = shown();
    ASSERT_GT(real, 0x200u);
    // The list moves to the context's PC: its first rows lie a margin above it.
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    const std::uint32_t first = shown();
    EXPECT_LE(first, 0x100u);
    EXPECT_GE(first, 0xF0u);
    EXPECT_EQ(button(5), "[:stepbackc]Back S.B");
    EXPECT_EQ(button(6), "[:brkc]Off B");
    ASSERT_EQ(Run("Trace.CTS.OFF"), "");
    EXPECT_EQ(shown(), real);
    EXPECT_EQ(button(5), "[:go]Go G");
}

TEST_F(CtsHand, TheRegisterWindowMarksWhatTheTraceLeftOpen) {
    // Without the target's registers only what the program set is known: after the move of an
    // immediate, R0L.
    cts::Opt().useRegister = cts::Opt().useMemory = 0;
    cts::GotoRecordKind(cts::RUN_GOTO, 1, 0);
    ASSERT_EQ(LINK_Registers(0).w[REG_PC], 0x102u);
    ASSERT_EQ(Run("Register"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    Draw(w);
    EXPECT_NE(Line(w, 0).find("ER0 ??????12"), std::string::npos) << Line(w, 0);
    EXPECT_NE(Line(w, 1).find("ER1 ????????"), std::string::npos) << Line(w, 1);
    EXPECT_NE(Line(w, 8).find("PC  00000102"), std::string::npos) << Line(w, 8);
    // The move set N, Z and V from its known result; C stays open.
    EXPECT_EQ(Line(w, 0).substr(0, 5), "Cy  ?") << Line(w, 0);
    EXPECT_EQ(Line(w, 2).substr(0, 5), "Zr  _") << Line(w, 2);
    // The target's own registers are all known again.
    ASSERT_EQ(Run("Trace.CTS.OFF"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 1).find('?'), std::string::npos) << Line(w, 1);
}

TEST_F(CtsHand, ModeMemoryTakesTheBusCyclesWithoutReexecuting) {
    cts::Opt().mode = cts::MODE_MEMORY;
    cts::Opt().useRegister = cts::Opt().useMemory = 0;
    cts::GotoRecordKind(cts::RUN_GOTO, cts::kTraceEnd, 0);
    ASSERT_TRUE(EMU_CtsActive());
    // The write cycle's byte, and no program write to contradict it; R0L was never set.
    std::uint8_t byte = 0;
    ASSERT_EQ(EMU_ReadByte(AddressValue{0x2000, ACCESS_D}, &byte), 1);
    EXPECT_EQ(byte, 0x34);
    EXPECT_EQ(cts::ErrorCount(), 0u);
    EXPECT_EQ(EMU_CtsHooks().knownBits(REG_ER0) & 0xFF, 0u);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x108u);
    // Go to an address over the cycles alone stops at the instruction that accesses it.
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    const AddressValue data{0x2000, ACCESS_D};
    EMU_CtsHooks().goUntil(&data, 1);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x102u);
    // Another mode starts afresh.
    ASSERT_EQ(Run("Trace.CTS.Mode Full"), "");
    EXPECT_FALSE(EMU_CtsActive());
    EXPECT_EQ(cts::Current(), nullptr);
}

TEST_F(CtsHand, AnExceptionTakenBetweenInstructionsPushesItsFrame) {
    ASSERT_EQ(Run("R.S SP 0xEFF0"), "");
    RegisterBlock& b = LINK_Registers(0);
    ASSERT_EQ(LINK_ReadRegisters(0, b, 1), 1);
    const std::uint32_t sp = b.w[REG_SP];
    // mov.b #0x12,r0l; an exception: its frame (PC and CCR in a long, EXR in a word) and its
    // vector; the handler's rte; back at the next instruction.
    trace.records.clear();
    trace.Fetch(0x100, 0xF812);
    trace.Data(sp - 4, 0x80000102, 4, true);
    trace.Data(sp - 6, 0x0707, 2, true);
    trace.Data(0x1C, 0x200, 4, false);
    trace.Fetch(0x200, 0x5670);
    trace.Fetch(0x102, 0x0000);
    trace.Fetch(0x104, 0x0000);
    trace.last = static_cast<std::int32_t>(trace.records.size()) - 1;
    // The trace leaves SP as it found it: the frame pushed is the one the rte takes off.
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    EXPECT_EQ(LINK_Registers(0).w[REG_SP], sp);
    cts::GotoRecordKind(cts::RUN_GOTO, 4, 0);
    ASSERT_EQ(LINK_Registers(0).w[REG_PC], 0x200u);
    EXPECT_EQ(LINK_Registers(0).w[REG_SP], sp - 6);
    std::uint8_t pushed[4] = {};
    ASSERT_EQ(EMU_ReadMemoryBlock(AddressValue{sp - 4, ACCESS_D}, 4, 1, pushed), 1);
    EXPECT_EQ(pushed[3], 0x02);
    EXPECT_EQ(pushed[2], 0x01);
    // The rte takes the frame off again.
    cts::GotoRecordKind(cts::RUN_GOTO, 5, 0);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x102u);
    EXPECT_EQ(LINK_Registers(0).w[REG_SP], sp);
}

// The state at the start of pass k of the counting loop: R0 holds k, as does the word.
void ExpectPass(int k) {
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x100u);
    EXPECT_EQ(LINK_Registers(0).w[REG_ER0] & 0xFFFF, static_cast<std::uint32_t>(k));
    std::uint8_t word[2] = {};
    ASSERT_EQ(EMU_ReadMemoryBlock(AddressValue{0x2000, ACCESS_D}, 2, 1, word), 1);
    EXPECT_EQ(word[0] << 8 | word[1], k);
}

TEST_F(CtsHand, ALongTraceIsProcessedAroundTheRecordFirstAndGrownWhileIdle) {
    trace.CountingLoop(20000);   // 160,000 records, 39 blocks
    cts::GotoRecordKind(cts::RUN_GOTO, 80000, 0);
    ExpectPass(10000);
    // Only a window around the record: the target's registers, which are the trace's end, are
    // not used, so R0's upper half, which the program never set, is open.
    const cts::State* s = cts::Current();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->busy);
    EXPECT_GT(s->start, 0);
    EXPECT_LT(s->end, trace.last);
    EXPECT_EQ(EMU_CtsHooks().knownBits(REG_ER0), 0x0000FFFFu);
    EXPECT_NE(StateLine().find("CTS (80000.) busy        "), std::string::npos) << StateLine();
    // The idle poll processes the whole trace in slices: the snapshots of one slice stay for the
    // next, and the record shown stays while it works.
    ASSERT_GE(HOST_FindPollCallback(cts::BackgroundPoll), 0);
    // Nothing is done while the trace cannot be read.
    trace.unreadable = true;
    for (int i = 0; i < 3; ++i) HOST_CallPollCallbacks(1);
    EXPECT_EQ(cts::BackgroundSlot(), nullptr);
    EXPECT_TRUE(cts::Current()->busy);
    trace.unreadable = false;
    std::vector<const cts::Snapshot*> seen;
    int slices = 0;
    for (; cts::Current()->busy && slices < 1000; ++slices) {
        HOST_CallPollCallbacks(1);
        const cts::State* bg = cts::BackgroundSlot().get();
        if (!bg) continue;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i]) {
                EXPECT_EQ(bg->snapshots[i].get(), seen[i]) << "slice " << slices << " block " << i;
            }
        }
        seen.clear();
        for (const auto& snap : bg->snapshots) seen.push_back(snap.get());
        EXPECT_NE(StateLine().find(" busy"), std::string::npos);
    }
    EXPECT_GT(slices, 2);
    ASSERT_FALSE(cts::Current()->busy);
    EXPECT_EQ(cts::Current()->start, 0);
    EXPECT_EQ(cts::Current()->end, trace.last);
    EXPECT_LT(HOST_FindPollCallback(cts::BackgroundPoll), 0);
    EXPECT_EQ(StateLine().find("CTS (80000.)        "), 0u) << StateLine();
    ExpectPass(10000);
    // Over the whole trace R0's upper half kept the target's value to the end.
    EXPECT_EQ(EMU_CtsHooks().knownBits(REG_ER0), 0xFFFFFFFFu);
    // Another trace starts afresh, around the record again.
    trace.CountingLoop(19999);
    cts::GotoRecordKind(cts::RUN_GOTO, 8000, 0);
    ExpectPass(1000);
    EXPECT_TRUE(cts::Current()->busy);
}

TEST_F(CtsHand, ShortTracesAndINCrementalOffAreProcessedWhole) {
    struct Case {
        int passes;
        std::uint8_t incremental;
        std::int32_t goal;
    } const cases[] = {{2048, 1, 8000}, {20000, 0, 80000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        trace.CountingLoop(c.passes);
        cts::Opt().incremental = c.incremental;
        cts::GotoRecordKind(cts::RUN_GOTO, c.goal, 0);
        ExpectPass(c.goal / 8);
        EXPECT_FALSE(cts::Current()->busy);
        EXPECT_EQ(cts::Current()->end, trace.last);
        EXPECT_EQ(StateLine().find(" busy"), std::string::npos) << StateLine();
    }
}

TEST_F(CtsHand, ResetsAndModeChangesHideTheContextAndTheSimulatorKeepsItsOwnState) {
    // The simulator's own program: two nops at 0x4000, ER1 set.
    Write(0x4000, {0x00, 0x00, 0x00, 0x00});
    ASSERT_EQ(Run("R.S PC 0x4000"), "");
    ASSERT_EQ(Run("R.S ER1 0x1234"), "");
    cts::GotoRecordKind(cts::RUN_GOTO, cts::kTraceEnd, 0);
    ASSERT_TRUE(EMU_CtsActive());
    ASSERT_EQ(Run("Trace.CTS.OFF"), "");
    // The replay borrowed the simulator's processor: a step runs the target's program as before.
    ASSERT_EQ(Run("Step"), "");
    RegisterBlock& b = LINK_Registers(0);
    ASSERT_EQ(LINK_ReadRegisters(0, b, 1), 1);
    EXPECT_EQ(b.w[REG_PC], 0x4002u);
    EXPECT_EQ(b.w[REG_ER0 + 1], 0x1234u);
    // A change of the system mode and Trace.RESet hide the context; the reset also forgets it
    // and the options.
    for (const char* command : {"SYStem.Up", "Trace.RESet"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(Run("Trace.CTS.UseConst OFF"), "");
        cts::GotoRecordKind(cts::RUN_GOTO, cts::kTraceEnd, 0);
        ASSERT_TRUE(EMU_CtsActive());
        ASSERT_EQ(Run(command), "");
        EXPECT_FALSE(EMU_CtsActive());
    }
    EXPECT_EQ(cts::Current(), nullptr);
    EXPECT_EQ(cts::Opt().useConst, 1);
}

TEST_F(CtsHand, TheCallListScrolls) {
    // main at 0x100 calls work at 0x200 on every pass: bsr, the return address pushed, rts.
    SYM_AddUserFunction(0x100, 0x105, "main");
    SYM_AddUserFunction(0x200, 0x201, "work");
    SYM_FinishUserSymbols();
    trace.records.clear();
    for (int pass = 0; pass < 30; ++pass) {
        trace.Fetch(0x100, 0x55FE);
        trace.Data(0xEFEC, 0x102, 4, true);
        trace.Fetch(0x200, 0x5470);
        trace.Data(0xEFEC, 0x102, 4, false);
        trace.Fetch(0x102, 0x40FC);
    }
    trace.last = static_cast<std::int32_t>(trace.records.size()) - 1;
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    WindowRecord* w = Open("Trace.CTS.List", 10);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(Line(w, 0).find("main entry"), std::string::npos) << Line(w, 0);
    // Line 1 + 2k is the entry of pass k at its record 5k + 2, whose rts is its exit too.
    w->scrollLine = 41;
    Draw(w);
    EXPECT_EQ(Line(w, 0), "       102  -|     work entry") << Lines(w, 3);
    EXPECT_EQ(Line(w, 1), "       102         work exit") << Lines(w, 3);
    // Listed with the context hidden, it stays hidden.
    ASSERT_EQ(Run("Trace.CTS.OFF"), "");
    ASSERT_NE(Open("Trace.CTS.List", 10), nullptr);
    EXPECT_FALSE(EMU_CtsActive());
}

// main at 0x100 calls work at 0x200 (a nop and an rts) on every pass, seven records a pass:
// the entry of work at 7k + 3, its exit at 7k + 4. The last pass, when cut, ends inside work.
void CallingLoop(HandTrace& trace, int passes, bool cut) {
    SYM_AddUserFunction(0x100, 0x107, "main");
    SYM_AddUserFunction(0x200, 0x203, "work");
    SYM_FinishUserSymbols();
    trace.records.clear();
    for (int pass = 0; pass < passes; ++pass) {
        trace.Fetch(0x100, 0x5C00);
        trace.Fetch(0x102, 0x00FC);
        trace.Data(0xEFEC, 0x104, 4, true);
        trace.Fetch(0x200, 0x0000);
        if (cut && pass == passes - 1) break;
        trace.Fetch(0x202, 0x5470);
        trace.Data(0xEFEC, 0x104, 4, false);
        trace.Fetch(0x104, 0x40FA);
    }
    trace.last = static_cast<std::int32_t>(trace.records.size()) - 1;
}

TEST_F(CtsHand, CallBoundariesPairEntriesWithExits) {
    CallingLoop(trace, 10, true);
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    const cts::Node* entry = cts::FindNode(7 * 4 + 3, cts::FIND_AT);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, cts::NODE_ENTRY);
    EXPECT_EQ(cts::FindNode(7 * 4 + 5, cts::FIND_AT), nullptr);   // a data cycle: no node
    EXPECT_EQ(cts::FindNode(7 * 4 + 5, cts::FIND_FROM)->record, 7 * 5 + 3);
    EXPECT_EQ(cts::FindNode(7 * 4 + 3, cts::FIND_BEFORE)->record, 7 * 3 + 4);
    EXPECT_EQ(cts::FindNode(7 * 4 + 3, cts::FIND_FIRST)->record, 0);   // main's entry
    struct Case {
        std::int32_t record;
        bool forward;
        std::int32_t boundary;
    } const cases[] = {
        {7 * 4 + 3, true, 7 * 4 + 4},   // work's entry: its exit
        {7 * 4 + 4, false, 7 * 4 + 3},  // and back
        {7 * 9 + 3, true, trace.last},  // the last call never returns within the trace
        {0, true, trace.last},          // nor does main, around every call of work
        {7 * 4 + 5, true, trace.last},  // no entry there
    };
    for (const Case& c : cases)
        EXPECT_EQ(cts::FindNestingBoundary(c.record, c.forward), c.boundary) << c.record << (c.forward ? " forward" : " back");
    // The context still shows its record.
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x100u);
    EXPECT_TRUE(EMU_CtsActive());
}

TEST_F(CtsHand, SymbolsLoadedAnewBuildTheNodesAnew) {
    CallingLoop(trace, 10, false);
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    const cts::Node* entry = cts::FindNode(7 * 4 + 3, cts::FIND_AT);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, cts::NODE_ENTRY);
    // work is gone from the symbols now: its first instruction enters no function.
    SYM_Reset();
    SYM_AddUserFunction(0x100, 0x107, "main");
    SYM_FinishUserSymbols();
    entry = cts::FindNode(7 * 4 + 3, cts::FIND_AT);
    EXPECT_TRUE(!entry || !(entry->flags & cts::NODE_ENTRY));
}

TEST_F(CtsHand, StatisticsOverTheContextProcessTheTraceInSlices) {
    CallingLoop(trace, 2000, false);   // four blocks, 2,000 calls of work
    cts::GotoRecordKind(cts::RUN_GOTO, 100, 0);
    const std::uint32_t pc = LINK_Registers(0).w[REG_PC];
    const std::int32_t shown = cts::Current()->record;
    // Each look at the clock takes 40 ms: a slice of 100 ms processes about a block.
    SteppingClock clock;
    clock.stepUs = 40000;
    PLAT_SetClock(&clock);
    struct Restore {
        ~Restore() { PLAT_SetClock(nullptr); }
    } restore;
    StatContext c;
    TRACE_InitStatContext(c, &trace.source, STAT_FUNC, false);
    c.cts = true;
    int slices = 1;
    for (; !TRACE_AnalyseStep(c); ++slices) {
        ASSERT_LT(slices, 50);
        // The first slice has not reached the trace's last block.
        if (slices == 1) {
            EXPECT_FALSE(cts::Current()->snapshots.back());
        }
        // Between the slices the context shows its record as before.
        ASSERT_TRUE(EMU_CtsActive());
        EXPECT_EQ(cts::Current()->record, shown);
        EXPECT_EQ(LINK_Registers(0).w[REG_PC], pc);
    }
    EXPECT_GT(slices, 2);
    EXPECT_FALSE(c.interrupted);
    const auto work = std::find_if(c.entries.begin(), c.entries.end(), [](const StatEntry& e) { return e.address == 0x200; });
    ASSERT_NE(work, c.entries.end());
    EXPECT_EQ(work->count, 2000u);
    EXPECT_EQ(cts::Current()->record, shown);
    // While the target runs the context cannot take its registers: nothing is counted.
    EMU_State().runState = 1;
    StatContext running;
    TRACE_InitStatContext(running, &trace.source, STAT_FUNC, false);
    running.cts = true;
    trace.Fetch(0x100, 0x5C00);   // a new trace
    ++trace.last;
    TRACE_AnalyseFully(running);
    EMU_State().runState = 0;
    EXPECT_TRUE(running.interrupted);
}

// A record of a window around it lies beyond what the first slices of the whole trace reach: the
// context hides meanwhile and shows the record again at the end, unless the user hid it.
TEST_F(CtsHand, AContextHiddenBetweenSlicesShowsItsRecordAgainUnlessTheUserHidIt) {
    CallingLoop(trace, 5000, false);   // nine blocks: processed at first around the record
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off);
        CTS_Reset();
        cts::GotoRecordKind(cts::RUN_GOTO, 30000, 0);
        ASSERT_TRUE(cts::Current()->busy);
        const std::int32_t shown = cts::Current()->record;
        SteppingClock clock;
        clock.stepUs = 40000;
        PLAT_SetClock(&clock);
        struct Restore {
            ~Restore() { PLAT_SetClock(nullptr); }
        } restore;
        StatContext c;
        TRACE_InitStatContext(c, &trace.source, STAT_FUNC, false);
        c.cts = true;
        ASSERT_EQ(TRACE_AnalyseStep(c), 0);
        EXPECT_FALSE(EMU_CtsActive());
        if (off) {
            ASSERT_EQ(Run("Trace.CTS.OFF"), "");
        }
        for (int slices = 0; !TRACE_AnalyseStep(c); ++slices) ASSERT_LT(slices, 1000);
        EXPECT_EQ(EMU_CtsActive() != 0, !off);
        if (!off) {
            EXPECT_EQ(cts::Current()->record, shown);
        }
    }
}

TEST_F(CtsHand, ViewsOfAnotherTraceWaitWhileTheContextIsShownOnThisOne) {
    CallingLoop(trace, 10, false);
    cts::GotoRecordKind(cts::RUN_GOTO, 20, 0);
    TraceSource other = trace.source;   // the same records as another source
    EXPECT_EQ(CTS_ProcessTrace(&other), -1);
    EXPECT_EQ(cts::Current()->source, &trace.source);
    EXPECT_TRUE(EMU_CtsActive());
    // Hidden, the context goes over to the trace the views ask for.
    ASSERT_EQ(Run("Trace.CTS.OFF"), "");
    EXPECT_EQ(CTS_ProcessTrace(&other), 1);
    EXPECT_EQ(cts::Current()->source, &other);
    EXPECT_FALSE(EMU_CtsActive());
}

TEST_F(CtsHand, BlocksAreBuiltWhenAskedAndTheLeastRecentlyUsedGiveTheirNodesBack) {
    CallingLoop(trace, 2000, false);   // 14,000 records: four blocks
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    struct Limit {
        int saved = cts::NestingCacheLimit();
        ~Limit() { cts::NestingCacheLimit() = saved; }
    } limit;
    cts::NestingCacheLimit() = 2;
    auto first = [](int block) { return cts::FindNode(block * cts::kBlockRecords, cts::FIND_FROM); };
    ASSERT_NE(first(0), nullptr);
    const cts::Node* node = first(1);
    ASSERT_NE(node, nullptr);
    const std::int32_t record = node->record;
    EXPECT_EQ(record % 7, 3);   // work's entry
    ASSERT_NE(first(0), nullptr);
    EXPECT_FALSE(cts::BlockBuilt(3));
    ASSERT_NE(first(3), nullptr);
    // Block 1 was used longest ago: it gave its nodes back, block 0 kept them.
    EXPECT_TRUE(cts::BlockBuilt(0));
    EXPECT_FALSE(cts::BlockBuilt(1));
    EXPECT_TRUE(cts::BlockBuilt(3));
    // Asked again, it is built again with the same nodes.
    const cts::Node* again = first(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->record, record);
    EXPECT_TRUE(cts::BlockBuilt(1));
}

TEST_F(CtsHand, TheWindowShowsTheStateTheOptionsAndTheGrowingWindow) {
    trace.CountingLoop(20000);   // 156k records
    cts::GotoRecordKind(cts::RUN_GOTO, 80000, 0);
    ASSERT_EQ(Run("Trace.CTS"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "CTS");
    for (const char* text : {"state", "commands", "TAKEOVER", "options", "INCremental", "progress", "warnings", "Mode"})
        EXPECT_NE(FormText(w).find(text), std::string::npos) << text;
    EXPECT_EQ(WIN_FieldChoiceState(FieldLabelled(w, "ON")), 1);
    EXPECT_EQ(WIN_FieldChoiceState(FieldLabelled(w, "Full")), 1);
    // While the window grows: the part processed of the whole, 24k of 156k.
    EXPECT_EQ(FormText(w).find("k/"), std::string::npos);
    HOST_CallPollCallbacks(1);
    ASSERT_NE(cts::BackgroundSlot(), nullptr);
    w->checkProc(w);
    EXPECT_NE(FormText(w).find("\n24k/156k\n"), std::string::npos) << FormText(w);
    // Its fields run the commands.
    WIN_ActivateField(w, FieldLabelled(w, "UseSIM"));
    EXPECT_EQ(cts::Opt().useSim, 0);
    WIN_ActivateField(w, FieldLabelled(w, "OFF"));
    EXPECT_FALSE(EMU_CtsActive());
    w->checkProc(w);
    EXPECT_EQ(WIN_FieldChoiceState(FieldLabelled(w, "OFF")), 1);
    WIN_ActivateField(w, FieldLabelled(w, "Memory"));
    EXPECT_EQ(cts::Opt().mode, cts::MODE_MEMORY);
}

// The local menu entry of the label, run on the line at the cursor.
void RunMenuEntry(WindowRecord* w, int line, const char* label) {
    w->cursorLine = static_cast<std::int16_t>(line);
    w->cursorColumn = 0;
    ASSERT_EQ(w->windowProc(w, WIN_MSG_CONTEXT), 0);
    ASSERT_NE(w->localMenu, nullptr);
    for (const CommandEntry* e = w->localMenu; e->flags; ++e)
        if (std::string(e->help) == label) {
            e->handler(e->value);
            return;
        }
    FAIL() << "no entry " << label;
}

TEST_F(CtsHand, TheCallListFoldsCallsByItsMenusMarksAndButtons) {
    CallingLoop(trace, 10, false);
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    WindowRecord* w = Open("Trace.CTS.List", 40);
    ASSERT_NE(w, nullptr);
    auto shown = [&] {
        Draw(w);
        int n = 0;
        while (!Line(w, n).empty()) ++n;
        return n;
    };
    ASSERT_EQ(shown(), 21) << Lines(w, 3);   // main's entry, work's entry and exit ten times
    // Hide all on main: its entry alone, folded.
    RunMenuEntry(w, 0, "Hide all");
    ASSERT_EQ(shown(), 1) << Lines(w, 3);
    EXPECT_EQ(Line(w, 0), "         0  +'+' main entry");
    // Show functions opens it one level: the calls in it, still folded; Show nested functions
    // every level.
    RunMenuEntry(w, 0, "Show functions");
    EXPECT_EQ(shown(), 11) << Lines(w, 3);
    EXPECT_EQ(Line(w, 1), "         3  +'+'   work entry");
    RunMenuEntry(w, 0, "Show nested functions");
    EXPECT_EQ(shown(), 21) << Lines(w, 3);
    EXPECT_EQ(Line(w, 0).substr(12, 4), "+'-|");
    // A press on the marks shows the call's lines again; Less takes back the lines, then folds
    // every call; More opens them.
    w->cursorLine = 0;
    w->cursorColumn = 12;
    EXPECT_EQ(w->windowProc(w, WIN_MSG_PRESS), 1);
    Draw(w);
    EXPECT_EQ(Line(w, 0).substr(12, 4), "-|-|");
    for (const char* button : {"[:zoomoutx]Less", "[:zoomoutx]Less"})
        for (const CommandEntry* e = w->buttonMenu; e->flags; ++e)
            if (std::string(e->help) == button) e->handler(e->value);
    EXPECT_EQ(shown(), 1) << Lines(w, 3);
    w->buttonMenu[0].handler(w->buttonMenu[0].value);
    EXPECT_EQ(shown(), 21) << Lines(w, 3);
}

// A display line as "kind record depth": entry, exit, record (numbered), repeated (a record's
// further line), call (a call's instruction), return (the caller going on).
std::vector<std::string> Shown(const cts::DisplayLines& d) {
    std::vector<std::string> out;
    for (const cts::DisplayLine& l : d.lines) {
        const char* kind = l.kind == cts::LINE_ENTRY ? "entry" : l.kind == cts::LINE_EXIT ? "exit"
                           : l.kind == cts::LINE_RECORD ? "record" : l.kind == cts::LINE_REPEATED ? "repeated"
                           : l.kind == cts::LINE_INSTRUCTION ? "call" : l.kind == cts::LINE_RETURN ? "return" : "other";
        out.push_back(std::string(kind) + " " + std::to_string(l.record) + " " + std::to_string(l.depth));
    }
    return out;
}
using Lines_ = std::vector<std::string>;

TEST_F(CtsHand, TheNestedDisplayShowsTheCallsAsTheirFoldsSay) {
    CallingLoop(trace, 10, false);
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    ASSERT_EQ(CTS_ProcessTrace(&trace.source), 1);
    // main's entry, then every call of work one level in: the call instruction (at main's
    // entry here), the entry, the exit and main going on behind it.
    cts::DisplayLines d = cts::FormatNestingLines(0, 0, 6);
    EXPECT_EQ(Shown(d), (Lines_{"entry 0 0", "repeated 0 1", "call 0 1", "entry 3 1", "exit 4 1", "return 4 1"}));
    EXPECT_EQ(d.lines[3].marks, "-|  ");
    EXPECT_EQ(d.lines[3].text, "work");
    EXPECT_FALSE(d.incomplete);
    // The times: an entry's from its own record, an exit's to the return line, that one's to
    // the next exit, also beyond the lines asked for; none for the last one of the trace, nor
    // for lines without a time.
    EXPECT_EQ(d.lines[0].timeTo, 0);
    EXPECT_EQ(d.lines[4].timeTo, 4);
    EXPECT_EQ(d.lines[5].timeTo, 11);
    EXPECT_EQ(d.lines[2].timeTo, cts::kNoTimeTo);
    const cts::DisplayLines end = cts::FormatNestingLines(7 * 9 + 4, 0, 2);
    EXPECT_EQ(Shown(end), (Lines_{"exit 67 1", "return 67 1"}));
    EXPECT_EQ(end.lines[0].timeTo, 67);
    EXPECT_EQ(end.lines[1].timeTo, cts::kNoTimeTo);
    // Lines in front of a record: those of the call before it, and the call instruction of the
    // record's own entry, which stands at the record of the instruction.
    d = cts::FormatNestingLines(7 * 5 + 3, 4, 1);
    EXPECT_EQ(d.anchor, 4u);
    EXPECT_EQ(Shown(d), (Lines_{"exit 32 1", "return 32 1", "record 35 1", "call 35 1", "entry 38 1"}));
    // A collapsed call shows its entry alone, also to a walk that starts inside it.
    ASSERT_TRUE(cts::NestingQuery(17, 0, cts::CALL_HIDE_ALL));
    EXPECT_EQ(Shown(cts::FormatNestingLines(10, 0, 6)),
              (Lines_{"entry 10 1", "exit 11 1", "return 11 1", "record 14 1", "call 14 1", "entry 17 1"}));
    d = cts::FormatNestingLines(18, 1, 3);
    EXPECT_EQ(Shown(d), (Lines_{"entry 17 1", "record 21 1", "call 21 1", "entry 24 1"}));
    EXPECT_EQ(d.lines[0].marks, "+'+'");
    // With main's lines hidden its calls show neither instruction nor return.
    ASSERT_TRUE(cts::NestingQuery(0, 0, cts::CALL_TOGGLE));
    EXPECT_EQ(Shown(cts::FormatNestingLines(0, 0, 3)), (Lines_{"entry 0 0", "entry 3 1", "exit 4 1"}));
    ASSERT_TRUE(cts::NestingQuery(0, 0, cts::CALL_LINES));
    // With the instructions shown the fetches follow their node inside its call; the record of
    // a line above keeps its number there alone; data cycles stay out.
    for (int step = 0; step < 3; ++step) cts::NestingEnds(0);
    EXPECT_EQ(Shown(cts::FormatNestingLines(0, 0, 8)),
              (Lines_{"entry 0 0", "repeated 0 1", "call 0 1", "record 1 1", "entry 3 1", "repeated 3 2", "exit 4 1", "return 4 1"}));
    // A walk past its deadline stops and says so.
    d = cts::FormatNestingLines(0, 0, 50, cts::kTraceEnd, 0);
    EXPECT_TRUE(d.incomplete);
    EXPECT_LT(d.lines.size(), 50u);
}

// A statistic per task over the context: each switch it meets marks its record, and the nested
// display shows the task's symbol there, also after the block gave its nodes back and was built
// anew.
int SwitchEveryPass(TraceSource*, std::int32_t n, const TraceRecord&, std::uint32_t* task) {
    // The data write of each pass's call: passes alternate between the two tasks.
    if (n % 7 != 2) return 0;
    *task = (n / 7) % 2 ? 0xE100 : 0xE000;
    return 1;
}

TEST_F(CtsHand, TaskSwitchesOfAStatisticOverTheContextAreMarkedInTheNestedDisplay) {
    SYM_AddUserLabel(0xE000, SYM_DATA_CLASS, "tcbA");
    SYM_AddUserLabel(0xE100, SYM_DATA_CLASS, "tcbB");
    CallingLoop(trace, 2000, false);   // four blocks
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    struct Restore {
        TraceTaskHooks saved = TRACE_TaskHooks();
        ~Restore() { TRACE_TaskHooks() = saved; }
    } restore;
    TRACE_TaskHooks().switchTest = SwitchEveryPass;
    TRACE_TaskHooks().prepareSwitches = nullptr;
    StatContext c;
    TRACE_InitStatContext(c, &trace.source, STAT_FUNC, false);
    c.cts = true;
    c.taskMode = 1;
    TRACE_AnalyseFully(c);
    ASSERT_EQ(c.status, STAT_OK);
    // Each task's calls of work, every other pass.
    for (const char* name : {"work@0000E000", "work@0000E100"}) {
        const auto e = std::find_if(c.entries.begin(), c.entries.end(), [&](const StatEntry& x) { return x.name == name; });
        ASSERT_NE(e, c.entries.end()) << name;
        EXPECT_EQ(e->count, 1000u) << name;
    }
    const auto marks = [](const cts::DisplayLines& d) {
        std::vector<std::string> out;
        for (const cts::DisplayLine& l : d.lines)
            if (l.kind == cts::LINE_STAT_MARK) out.push_back(std::to_string(l.record) + " " + l.text);
        return out;
    };
    // The switch lies between the call instruction's record line and the entry.
    const cts::DisplayLines d = cts::FormatNestingLines(7 * 3, 0, 6);
    EXPECT_EQ(marks(d), (Lines_{"23 >tcbB (0000E100) ", "30 >tcbA (0000E000) "}));
    const cts::Node* node = cts::FindNode(7 * 3 + 2, cts::FIND_AT);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->flags, cts::NODE_STAT_MARK);
    // The block gives its nodes back for another and is built again with the mark.
    cts::NestingCacheLimit() = 1;
    ASSERT_NE(cts::FindNode(cts::kBlockRecords * 3, cts::FIND_FROM), nullptr);
    EXPECT_FALSE(cts::BlockBuilt(0));
    EXPECT_EQ(marks(cts::FormatNestingLines(7 * 4, 0, 3)), (Lines_{"30 >tcbA (0000E000) "}));
    cts::NestingCacheLimit() = 128;
}

TEST_F(CtsHand, WithoutFunctionsTheNestedDisplayListsEveryRecord) {
    SYM_Reset();
    trace.CountingLoop(2000);   // four blocks, no symbols
    cts::GotoRecordKind(cts::RUN_GOTO, 0, 0);
    ASSERT_EQ(CTS_ProcessTrace(&trace.source), 1);
    const cts::DisplayLines d = cts::FormatNestingLines(10000, 2, 2);
    EXPECT_FALSE(d.incomplete);
    EXPECT_EQ(Shown(d), (Lines_{"record 9998 0", "record 9999 0", "record 10000 0", "record 10001 0"}));
}

TEST_F(CtsHand, AWindowElsewhereDropsTheBackgroundStateThatDoesNotHoldIt) {
    trace.CountingLoop(55000);   // 107 blocks: the first growth still ends at the window's end
    cts::GotoRecordKind(cts::RUN_GOTO, 400000, 0);
    HOST_CallPollCallbacks(1);
    ASSERT_NE(cts::BackgroundSlot(), nullptr);
    EXPECT_LT(cts::BackgroundSlot()->end, trace.last);
    cts::GotoRecordKind(cts::RUN_GOTO, 400100, 0);   // the same window: the growth goes on
    EXPECT_NE(cts::BackgroundSlot(), nullptr);
    cts::GotoRecordKind(cts::RUN_GOTO, 8000, 0);
    ExpectPass(1000);
    EXPECT_EQ(cts::BackgroundSlot(), nullptr);
}

TEST_F(CtsHand, BytesFilledFromTheTargetLeaveTheReplayOnTheImage) {
    Write(0x3000, {0xAA});
    Write(0x2000, {0x55});
    // mov.b @0x3000:16,r0l and mov.b r0l,@0x2000:16 without their data cycles: the load fills
    // its page from the target, the store goes to the image only.
    trace.records.clear();
    trace.Fetch(0x100, 0x6A08);
    trace.Fetch(0x102, 0x3000);
    trace.Fetch(0x104, 0x6A88);
    trace.Fetch(0x106, 0x2000);
    trace.Fetch(0x108, 0x0000);
    trace.last = static_cast<std::int32_t>(trace.records.size()) - 1;
    cts::GotoRecordKind(cts::RUN_GOTO, cts::kTraceEnd, 0);
    EXPECT_EQ(LINK_Registers(0).w[REG_ER0] & 0xFF, 0xAAu);
    std::uint8_t byte = 0;
    ASSERT_EQ(EMU_ReadByte(AddressValue{0x2000, ACCESS_D}, &byte), 1);
    EXPECT_EQ(byte, 0xAA);
    ASSERT_EQ(Run("Trace.CTS.OFF"), "");
    ASSERT_EQ(EMU_ReadByte(AddressValue{0x2000, ACCESS_D}, &byte), 1);
    EXPECT_EQ(byte, 0x55);
}

}  // namespace
