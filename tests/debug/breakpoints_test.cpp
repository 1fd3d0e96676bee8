/*
 * Checks the breakpoint list from its records up to the decision whether a stop stands. Adding,
 * deleting or enabling a breakpoint changes the main list and plans it at once: a negative
 * bpValidity means the plan failed, and the message line holds the key. A go writes the software
 * breakpoints into the scripted emulator's memory, and the stop handling takes them out again. The
 * tests play the target by setting its registers and its running flag and then polling, and they
 * count the emulator's messages by command number. List, hooks, settings and on-chip routine are
 * shared state, so tests put back or reset what they replace.
 */
#include <algorithm>
#include <map>

#include "debug/data_hooks.h"

#include "debug/breakopts.h"
#include "debug_fixture.h"

namespace {

class Breakpoints : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        LINK_InitLinkState();
        EMU_State().systemState = 11;   // the local back end holds the program
    }
    // Reads the list through its sorted pointers, so results come in list order and not in the
    // order of the slots. The end of a range is inclusive.
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> Ranges() {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) out.push_back({r->start.offset, r->end.offset});
        return out;
    }
};

// Deleting 0x1004--0x1007 from 0x1000--0x100F has to shorten the record to end at 0x1003 and
// create a second one from 0x1008 to the old end, with the same type.
TEST_F(Breakpoints, DeletingTheMiddleOfARangeLeavesTwoRecords) {
    AddressValue end = P(0x100F);
    EMU_AddBreakpoint(P(0x1000), &end, BP_READ, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    AddressValue delEnd = P(0x1007);
    EMU_DeleteBreakpoint(P(0x1004), &delEnd, BP_READ);
    using R = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(Ranges(), (std::vector<R>{{0x1000, 0x1003}, {0x1008, 0x100F}}));
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) EXPECT_EQ(r->types, BP_READ);
}

TEST_F(Breakpoints, ListGrowsFrom16To48AndKeepsTheRecords) {
    // A null end pointer means a single address. Sixteen records fill the first capacity exactly;
    // the next one makes the list grow.
    for (std::uint32_t i = 0; i < 16; ++i) EMU_AddBreakpointSimple(P(0x2000 + 2 * i), nullptr, BP_PROGRAM);
    EXPECT_EQ(EMU_MainBreakpointList().capacity, 16u);
    EMU_AddBreakpointSimple(P(0x3000), nullptr, BP_PROGRAM);
    EXPECT_EQ(EMU_MainBreakpointList().capacity, 48u);
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 17u);
    // Read through the sorted pointers after the growth, which shows that they still lead to the
    // right record.
    EXPECT_EQ(EMU_MainBreakpointList().sorted.front()->start.offset, 0x2000u);
}

TEST_F(Breakpoints, AFreedSlotIsReused) {
    EMU_AddBreakpointSimple(P(0x10), nullptr, BP_PROGRAM);
    EMU_AddBreakpointSimple(P(0x20), nullptr, BP_PROGRAM);
    EMU_AddBreakpointSimple(P(0x30), nullptr, BP_PROGRAM);
    EMU_DeleteBreakpoint(P(0x20), nullptr, BP_PROGRAM);
    // State 0 marks a free slot. The record count therefore stays 3 when the next breakpoint takes
    // over slot 1.
    EXPECT_EQ(EMU_MainBreakpointList().records[1].state, 0);
    EMU_AddBreakpointSimple(P(0x40), nullptr, BP_PROGRAM);
    EXPECT_EQ(EMU_MainBreakpointList().records.size(), 3u);
    EXPECT_EQ(EMU_MainBreakpointList().records[1].start.offset, 0x40u);
}

TEST_F(Breakpoints, EventQualifiersMoveToTheOptions) {
    EMU_AddBreakpointSimple(P(0x50), nullptr, 0x20 | BP_WRITE);
    const BreakpointRecord* r = EMU_MainBreakpointList().sorted.at(0);
    // The write bit, 0x10, leaves the types once an event type is present and appears with the
    // same value in the options.
    EXPECT_EQ(r->types, 0x20u);
    EXPECT_EQ(r->options & 0x10, 0x10u);
}

TEST_F(Breakpoints, MarksOfDisabledAndOverlappingBreakpoints) {
    EMU_AddBreakpointSimple(P(0x60), nullptr, BP_PROGRAM);
    EMU_EnableBreakpoints(P(0x60), nullptr, BP_PROGRAM, 1);
    std::uint32_t types[3];
    // The array receives one word per address from 0x5F on, so the breakpoint at 0x60 is index 1
    // and both neighbours must stay 0.
    EMU_CollectBreakpointMarks(types, nullptr, P(0x5F), 3, 2);
    EXPECT_EQ(types[0], 0u);
    EXPECT_EQ(types[1], 0x220000u);
    EXPECT_EQ(types[2], 0u);
    AddressValue e1 = AddressValue{0x7001, ACCESS_D}, e2 = AddressValue{0x7003, ACCESS_D};
    EMU_AddBreakpoint(AddressValue{0x7000, ACCESS_D}, &e1, BP_READ, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EMU_AddBreakpoint(AddressValue{0x7002, ACCESS_D}, &e2, BP_WRITE, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    // Four bytes from 0x7000 touch both ranges and give read 0x08 and write 0x10 together, 0x18;
    // the single byte at 0x7002 lies only in the write range.
    EXPECT_EQ(EMU_BreakpointTypesAt(AddressValue{0x7000, ACCESS_D}, 4), 0x18u);
    EXPECT_EQ(EMU_BreakpointTypesAt(AddressValue{0x7002, ACCESS_D}, 1), 0x10u);
}

TEST_F(Breakpoints, SoftwareBreakpointIsTestedAndPlannedSoftware) {
    Up();
    EMU_AddBreakpointSimple(P(0x400), nullptr, BP_PROGRAM);
    EXPECT_GE(EMU_State().bpValidity, 0);
    const BreakpointRecord* r = EMU_MainBreakpointList().sorted.at(0);
    EXPECT_EQ(r->state & BPS_SOFT, BPS_SOFT);
    EXPECT_EQ(emu.Count(64), 1);   // the batched test
    // A go writes the opcode in one batch, logged as such, the stop restores the program's own bytes.
    emu.memory[0x400] = 0x79;
    emu.memory[0x401] = 0x00;
    // Static because the hook is a plain function pointer: its lambda cannot capture a local
    // variable.
    static std::vector<std::pair<int, std::uint32_t>> logged;
    logged.clear();
    const EmuDataHooks saved = EMU_DataHooks();
    EMU_DataHooks().logAccess = [](const AddressValue* a, std::uint32_t, int, int kind) {
        logged.emplace_back(kind, a ? a->offset : 0xFFFFFFFFu);
    };
    EMU_StartTarget(0);
    EMU_DataHooks() = saved;
    EXPECT_NE(std::find(logged.begin(), logged.end(), std::make_pair(int{LOG_SOFTBP}, 0x400u)), logged.end());
    // The first byte of the program's instruction, 0x79, is now replaced by the breakpoint opcode.
    EXPECT_EQ(emu.memory[0x400], 0x57);
    // Reading it while written shows the program as it is.
    EMU_State().runState = 0;
    std::uint8_t seen[2];
    EXPECT_EQ(EMU_ReadMemoryHidingBreaks(P(0x400), seen, 2), 1);
    EXPECT_EQ(seen[0], 0x79);
    EMU_AfterStop(1);
    EXPECT_EQ(emu.memory[0x400], 0x79);
    EXPECT_EQ(EMU_MainBreakpointList().sorted.at(0)->state & BPS_WRITTEN, 0);
}

TEST_F(Breakpoints, TwoSoftwareBreakpointsAtOneAddressMakeOneEntry) {
    Up();
    EMU_AddBreakpointSimple(P(0x500), nullptr, BP_PROGRAM);
    EMU_AddBreakpoint(P(0x500), nullptr, BP_PROGRAM, BPO_CMD, nullptr, "PRINT 1", nullptr, nullptr, 0, 0);
    // Adding the breakpoints has already sent messages of its own; after clearing them, only the
    // one from the write is left to count.
    emu.headers.clear();
    EXPECT_EQ(EMU_WriteSoftBreakpoints(), 1);
    ASSERT_EQ(emu.headers.size(), 1u);
    EXPECT_EQ(emu.headers[0][10], 1);   // entry count
    // Both records carry the written mark although they share one entry in the message.
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) EXPECT_TRUE(r->state & BPS_WRITTEN);
}

TEST_F(Breakpoints, PlannerFailureKeys) {
    struct Row {
        const char* name;
        // A plain function pointer, which is why the lambdas in the rows capture nothing and build
        // their own addresses.
        void (*add)();
        const char* key;
    } rows[] = {
        {"software range",
         [] {
             AddressValue end{0x110, ACCESS_P};
             EMU_AddBreakpoint(AddressValue{0x100, ACCESS_P}, &end, BP_PROGRAM, BPO_SOFT, nullptr, nullptr, nullptr,
                               nullptr, 0, 0);
         },
         "#emu_norsoft"},
        {"software with actions",
         [] {
             EMU_AddBreakpoint(AddressValue{0x100, ACCESS_P}, nullptr, BP_PROGRAM, 0x4000000, nullptr, nullptr,
                               nullptr, nullptr, 0, 0);
         },
         "#emu_nocsoft"},
        {"on-chip without a unit",
         [] {
             EMU_AddBreakpoint(AddressValue{0x100, ACCESS_P}, nullptr, BP_PROGRAM, BPO_ONCHIP, nullptr, nullptr,
                               nullptr, nullptr, 0, 0);
         },
         "#emu_noonchip"},
        {"hardware without a unit",
         [] {
             EMU_AddBreakpoint(AddressValue{0x100, ACCESS_D}, nullptr, BP_READ, BPO_HARD, nullptr, nullptr, nullptr,
                               nullptr, 0, 0);
         },
         "#emu_nohard"},
        {"eleven EXCLUDE groups",
         [] {
             // The loop index goes into the option bits 0x3C000000, from 0 up to 10, which is
             // 0x28000000, so all eleven records differ in their group. The types and the 0x2
             // option vary as well.
             for (std::uint32_t i = 0; i < 11; ++i)
                 EMU_AddBreakpoint(AddressValue{0x100 + i, ACCESS_D}, nullptr, i < 5 ? BP_READ : BP_WRITE,
                                   BPO_ONCHIP | BPO_EXCLUDE | (i << 26 & 0x3C000000u) | (i & 1 ? 0x2 : 0), nullptr,
                                   nullptr, nullptr, nullptr, 0, 0);
         },
         "#emu_toomonchip"},
        {"DATA values that no unit compares",
         [] {
             // The add call has no parameter for data values; they are handed over beforehand with
             // EMU_SetBreakExtras and belong to the add that follows.
             BreakData data{};
             data.count = 1;
             data.width = 1;
             data.entries[0][1] = 0x12;
             EMU_SetBreakExtras(&data, 0, 0);
             EMU_AddBreakpoint(AddressValue{0x100, ACCESS_D}, nullptr, BP_READ, BPO_ONCHIP | BPO_DATA, nullptr, nullptr,
                               nullptr, nullptr, 0, 0);
         },
         "#emu_noshard"},
    };
    // This routine accepts whatever it is asked, so the failures in the rows come from the
    // planner's own checks and not from the on-chip unit.
    EMU_SetOnchipRoutineForTests([](BreakpointRecord**, int, int*) { return 1; });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EMU_ResetBreakpointsForTests();
        // Only this row needs the routine to be absent; it is installed again at the end of each
        // pass for the rows after it.
        if (std::string(r.key) == "#emu_noonchip") EMU_SetOnchipRoutineForTests(nullptr);
        WIN_ResetMessageLine();
        r.add();
        EXPECT_LT(EMU_State().bpValidity, 0);
        EXPECT_EQ(WIN_MessageHelpKey(), r.key);
        EMU_SetOnchipRoutineForTests([](BreakpointRecord**, int, int*) { return 1; });
    }
    // Non-stop mode refuses breakpoints that would stop the target.
    EMU_ResetBreakpointsForTests();
    // With access mode 2 the target may not be stopped, and an ordinary program breakpoint already
    // fails when it is planned.
    EMU_Settings().cpuAccess = 2;
    EMU_AddBreakpointSimple(P(0x200), nullptr, BP_PROGRAM);
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_nonstop");
    EXPECT_LT(EMU_State().bpValidity, 0);
}

TEST_F(Breakpoints, FailedTestWriteIsAVerifyErrorAndGoRefuses) {
    Up();
    emu.onMessage = [](LinkMessage* m) {
        if (m->bytes[LM_COMMAND] == 64 && m->bytes[LM_SUBCODE] == 1) {
            m->data()[1] = 0;   // not written: ROM
        }
    };
    emu.statusFor.clear();
    // The emulator answers entry results before the hook runs: make it report the failure after.
    static ScriptedEmulator* e;
    e = &emu;
    emu.onMessage = nullptr;
    LINK_SimAdapterSetFarEnd(
        [](LinkMessage* m, std::uint32_t l, std::int32_t a) {
            ScriptedEmulator::FarEnd(m, l, a);
            if (m->bytes[LM_COMMAND] == 64 && m->bytes[LM_SUBCODE] == 1) m->data()[1] = 0;
        },
        nullptr);
    (void)e;
    // Adding the breakpoint triggers the test write at once, so the failure and its address are
    // known before any go.
    EMU_AddBreakpointSimple(P(0x1234), nullptr, BP_PROGRAM);
    EXPECT_LT(EMU_State().bpValidity, 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_errverify");
    EXPECT_EQ(WIN_MessageParameter(), "  P:001234");
    // The invalid plan stays in force, and the go raises a key in place of starting the target.
    EXPECT_EQ(Raised([] { EMU_StartTarget(0); }), "#emu_bpinvalid");
}

// A change that cannot be carried out on the running target must not leave the list different from
// what the target holds. Both the added 0x600 and the deletion of 0x610 are therefore taken back,
// and 0x610 remains as the only record with a valid plan.
TEST_F(Breakpoints, ChangeWhileRunningWithCpuAccessDeniedIsATimeoutAndUndone) {
    Up();
    EMU_AddBreakpointSimple(P(0x610), nullptr, BP_PROGRAM);
    EMU_StartTarget(0);
    EMU_AddBreakpointSimple(P(0x600), nullptr, BP_PROGRAM);
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_errtime");
    // The previous breakpoints are back, and they plan.
    ASSERT_EQ(EMU_MainBreakpointList().sorted.size(), 1u);
    EXPECT_EQ(EMU_MainBreakpointList().sorted[0]->start.offset, 0x610u);
    EXPECT_GE(EMU_State().bpValidity, 0);
    // Deleting one while running is undone as well.
    EMU_DeleteBreakpoint(P(0x610), nullptr, BP_PROGRAM);
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 1u);
}

TEST_F(Breakpoints, TemporaryBreakpointsGoAfterTheStop) {
    Up();
    EMU_AddTemporaryBreakpoint(BP_PROGRAM, 0, P(0x700));
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 1u);
    // The stop handling alone removes the temporary record; no go is needed before it.
    EMU_AfterStop(1);
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 0u);
}

}  // namespace

namespace {

class StopDecision : public DebugFixture {};

// With a limit of 3 the first two stops are answered by a new go inside the poll. Counted in
// messages: a start and a restart for stop 1, the same for stop 2, and one start for stop 3, five
// in all.
TEST_F(StopDecision, CountedBreakpointRestartsUntilItsLimit) {
    Up();
    EMU_AddBreakpoint(P(0x800), nullptr, BP_PROGRAM, BPO_COUNT, nullptr, nullptr, nullptr, nullptr, 0, 3);
    int gos = 0;
    for (int stop = 1; stop <= 3; ++stop) {
        EMU_StartTarget(0);
        ++gos;
        emu.regs[8] = 0x800;   // the target stops at the breakpoint
        emu.running = false;
        LINK_PollEmulatorState(0);
        // Restarted twice: the target runs again; the third stop stands.
        if (stop < 3) {
            EXPECT_EQ(EMU_State().runState, 1) << stop;
            ++gos;
            // The restarted target is stopped by hand here, so that the next pass can begin with a
            // go of its own.
            emu.running = false;
            EMU_State().runState = 0;
        }
    }
    EXPECT_EQ(EMU_State().runState, 0);
    EXPECT_EQ(EMU_HitBreakpoint()->start.offset, 0x800u);
    EXPECT_EQ(EMU_State().hitKind, 1);
    EXPECT_EQ(emu.Count(44), gos);
}

TEST_F(StopDecision, ConditionThatIsFalseDoesNotStop) {
    Up();
    EMU_AddBreakpoint(P(0x900), nullptr, BP_PROGRAM, BPO_COND, "0", nullptr, nullptr, nullptr, 0, 0);
    EMU_StartTarget(0);
    emu.regs[8] = 0x900;
    emu.running = false;
    // The poll returns 0 because the target is running again; the second go message is the
    // restart.
    EXPECT_EQ(LINK_PollEmulatorState(0), 0);   // restarted
    EXPECT_EQ(EMU_State().runState, 1);
    EXPECT_EQ(emu.Count(44), 2);
}

TEST_F(StopDecision, GoTillRemovesItsTemporaryBreakpoint) {
    Up();
    EMU_GoTillAddress(0xA00, ACCESS_P);
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 1u);
    emu.regs[8] = 0xA00;
    emu.running = false;
    // Here the stop stands, so the poll returns 1 and both the record and its opcode in memory are
    // gone.
    EXPECT_EQ(LINK_PollEmulatorState(0), 1);
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 0u);
    EXPECT_EQ(emu.memory[0xA00], 0);   // the program's own bytes are back
}

}  // namespace

namespace {

bool ByStart(const BreakpointRecord* a, const BreakpointRecord* b) { return a->start.offset < b->start.offset; }

BreakpointRecord Range(std::uint32_t from, std::uint32_t to, std::uint32_t types) {
    BreakpointRecord r{};
    r.start = AddressValue{from, ACCESS_D};
    r.end = AddressValue{to, ACCESS_D};
    r.types = types;
    // These fields are indexes into separate tables, and -1 means no entry. The zeros from the
    // initialisation would not say that.
    r.data = r.condition = r.command = r.count = -1;
    // The state has to be nonzero, since 0 marks a free slot.
    r.state = BPS_ONCHIP;
    return r;
}

TEST(BreakpointMerge, OverlapsBecomeNonOverlappingPieces) {
    BreakpointList l;
    *EMU_AppendBreakpointSlot(l) = Range(0x100, 0x10F, BP_READ);
    *EMU_AppendBreakpointSlot(l) = Range(0x108, 0x117, BP_WRITE);
    // The result 1 says that something was merged. The two ranges share 0x108--0x10F, so that part
    // becomes a piece with both types, and what is left on either side keeps its single type.
    EXPECT_EQ(EMU_MergeBreakpointList(l, 0x18, 0, ByStart), 1);
    ASSERT_EQ(l.sorted.size(), 3u);
    struct Want {
        std::uint32_t from, to, types;
    } want[] = {{0x100, 0x107, BP_READ}, {0x108, 0x10F, BP_READ | BP_WRITE}, {0x110, 0x117, BP_WRITE}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(l.sorted[i]->start.offset, want[i].from) << i;
        EXPECT_EQ(l.sorted[i]->end.offset, want[i].to) << i;
        EXPECT_EQ(l.sorted[i]->types, want[i].types) << i;
    }
    // Nothing left to merge.
    EXPECT_EQ(EMU_MergeBreakpointList(l, 0x18, 0, ByStart), 0);
    // In forced mode a different task is a conflict.
    BreakpointList c;
    *EMU_AppendBreakpointSlot(c) = Range(0x200, 0x20F, BP_READ);
    BreakpointRecord other = Range(0x204, 0x204, BP_READ);
    // The address lies inside the first range and the type is the same; only the task differs, so
    // the conflict can come from nothing else.
    other.task = 7;
    *EMU_AppendBreakpointSlot(c) = other;
    EXPECT_EQ(EMU_MergeBreakpointList(c, 0x18, 1, ByStart), -1);
}

}  // namespace

namespace {

class OnchipPlanning : public DebugFixture {};

TEST_F(OnchipPlanning, RoutineResultsAndRetries) {
    LINK_InitLinkState();
    EMU_State().systemState = 11;
    // Static so that the captureless lambdas can count in it.
    static int calls;
    calls = 0;
    EMU_SetOnchipRoutineForTests([](BreakpointRecord**, int mode, int*) {
        ++calls;
        // Mode 0 is the check and comes before programming; its -5 is turned into the key for a
        // type the unit does not support.
        return mode == 0 ? -5 : 1;
    });
    EMU_AddBreakpoint(P(0x100), nullptr, BP_PROGRAM, BPO_ONCHIP, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_notyponchip");
    EXPECT_LT(EMU_State().bpValidity, 0);
    // "Try again" ten times is a failure too.
    calls = 0;
    EMU_SetOnchipRoutineForTests([](BreakpointRecord**, int, int*) {
        ++calls;
        return 2;
    });
    EMU_ReplanBreakpoints();
    // The result 2 asks for another call. The planner stops after ten, so a routine that never
    // settles cannot hold it forever.
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_nosonchip");
    // Checked, then programmed with 2 (stopped target).
    static int programmedWith;
    programmedWith = -1;
    EMU_SetOnchipRoutineForTests([](BreakpointRecord**, int mode, int* inOut) {
        // Only the programming call, mode 1, is recorded; the starting value -1 would show that it
        // was never made.
        if (mode == 1) programmedWith = *inOut;
        return 1;
    });
    EMU_ReplanBreakpoints();
    EXPECT_GE(EMU_State().bpValidity, 0);
    EXPECT_EQ(programmedWith, 2);
}

// Break.SELect forces the implementation of a type unless the breakpoint's own option chooses.
TEST_F(OnchipPlanning, SelectedImplementationsPerType) {
    LINK_InitLinkState();
    EMU_State().systemState = 11;
    EMU_SetOnchipRoutineForTests([](BreakpointRecord**, int, int*) { return 1; });
    // A reference to the global selection, so the assignments take effect at once. It is cleared
    // here and again at the end to keep it out of other tests.
    BreakSelectMasks& m = EMU_BreakSelectMasks();
    m = BreakSelectMasks{};
    m.onchip = BP_PROGRAM;
    m.soft = BP_READ;
    EMU_AddBreakpoint(P(0x100), nullptr, BP_PROGRAM, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EMU_AddBreakpoint(P(0x200), nullptr, BP_PROGRAM, BPO_SOFT, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EMU_AddBreakpoint(AddressValue{0x300, ACCESS_D}, nullptr, BP_READ, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EMU_AddBreakpoint(AddressValue{0x400, ACCESS_D}, nullptr, BP_WRITE, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    std::map<std::uint32_t, int> kinds;
    // The low four bits of the state hold the chosen implementation; the mask removes the other
    // flags before the comparison.
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) kinds[r->start.offset] = r->state & 0x0F;
    EXPECT_EQ(kinds[0x100], BPS_ONCHIP);
    EXPECT_EQ(kinds[0x200], BPS_SOFT);      // its own option first
    EXPECT_EQ(kinds[0x300], BPS_CHECKED);   // software, checked
    EXPECT_EQ(kinds[0x400], BPS_ONCHIP);    // chosen as without a selection
    m = BreakSelectMasks{};
}

TEST_F(OnchipPlanning, ChangeWhileRunningStopsTheTargetWhenAllowed) {
    Up();
    EMU_SetOnchipRoutineForTests([](BreakpointRecord**, int, int*) { return 1; });
    // Access mode 1 permits a short stop of the running target for the change.
    EMU_Settings().cpuAccess = 1;
    EMU_StartTarget(0);
    // The baseline is taken after the first go, so exactly one more go message must follow the
    // single stop message.
    int gos = emu.Count(44);
    EMU_AddBreakpoint(P(0x100), nullptr, BP_PROGRAM, BPO_ONCHIP, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_GE(EMU_State().bpValidity, 0);
    EXPECT_EQ(emu.Count(45), 1);          // stopped for the change
    EXPECT_EQ(emu.Count(44), gos + 1);    // and started again
    EXPECT_EQ(EMU_State().runState, 1);
}

}  // namespace
