/*
 * Drives the debugger device through its entry points and checks what it shows: the fixed-width
 * state line, the PC line beneath it, the functions of its expression table, its descriptor, its
 * version lines and a few commands. The tests write straight into the global emulator state,
 * settings and register block, or run a command through DebugCommand, and compare the text that
 * comes back. PcLine also replaces the sampler, symbol, task and trace lookups with hooks fed from
 * static variables. As this state is global, it is set up before a test and the hooks are given
 * back afterwards.
 */
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/cmd.h"
#include "core/general_version.h"
#include "core/module.h"
#include "debug/cts_hooks.h"
#include "debug/line_hooks.h"
#include "debug/regcmds.h"
#include "debug/task_hooks.h"
#include "debug/trace_hooks.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "debug_fixture.h"
#include "core/hostcalls.h"
#include "link/adapter.h"
#include "link/hostcalls.h"
#include "expr/expr.h"
#include "script/vlq.h"
#include "win/output.h"

namespace {

class Device : public DebugFixture {
protected:
    // The string is built from the returned count, so no terminating null is relied on. A count
    // other than 43 is reported but does not end the test, and Field would then cut at the wrong
    // columns.
    std::string StateLine() {
        char text[64];
        std::uint8_t hl[8];
        int n = EMU_FormatStateLine(EMU_STATE_LINE, text, hl);
        EXPECT_EQ(n, 43);
        return std::string(text, static_cast<std::size_t>(n));
    }
    // Cuts one column out of a freshly formatted line, from its start to the start of the next.
    // Index 5 gives columns 37 to 40, four characters such as "FAST"; the closing 43 only ends
    // field 6, so index must stay within 0 to 6.
    std::string Field(int index) {
        static const int kStart[] = {0, 21, 22, 27, 34, 37, 41, 43};
        std::string line = StateLine();
        return line.substr(kStart[index], kStart[index + 1] - kStart[index]);
    }
    // Evaluates a function of the debugger's table.
    std::string Eval(const char* text, std::int64_t* number = nullptr) {
        std::uint32_t type = 0;
        EXPECT_EQ(Over(text, [&] { type = PAR_Evaluate(0xFFFF, PAR_SW_NOSYNTAX); }), "") << text;
        const ExprValue& r = PAR_Result();
        // Read without looking at the type, so number means something only for an expression that
        // yields an integer; the returned string serves the text ones.
        if (number) *number = r.value.i;
        return type == PAR_BIT_STRING ? std::string(r.value.s) : "";
    }
};

// The changes build on each other, so the order shows which condition wins: "LOCKED" is expected
// while halted and haltTimeout are still set. Moving a line alters what the later expectations
// rest on.
TEST_F(Device, StateLineFieldsAndTexts) {
    EXPECT_EQ(Field(0), "selftest             ");
    LINK_SetAttached(1);
    EXPECT_EQ(Field(0), "system down          ");
    EXPECT_EQ(Field(6), "R ");
    EmulatorState& st = EMU_State();
    st.systemState = 11;
    st.debugMode = 1;
    // Pins the whole layout at once: "stopped" takes 7 columns, 30 blanks reach column 37, then
    // field 5 holds "MIX " and field 6 "UP".
    EXPECT_EQ(StateLine(), "stopped" + std::string(30, ' ') + "MIX UP");
    st.runState = 1;
    st.stateText = "sleep";
    EXPECT_EQ(Field(0), "running (sleep)      ");
    st.runState = 0;
    st.power = 0;
    EXPECT_EQ(Field(0), "POWER DOWN           ");
    st.power = 1;
    st.resetActive = 1;
    EXPECT_EQ(Field(2), "reset");
    st.resetActive = 0;
    st.flagD = 1;
    EXPECT_EQ(Field(2), " D   ");
    st.halted = 1;
    st.haltTimeout = 1;
    EXPECT_EQ(Field(3), "HALT/TO");
    EMU_Settings().lock = 1;
    EXPECT_EQ(Field(3), "LOCKED ");
    st.debugMode = 4;
    EXPECT_EQ(Field(5), "FAST");
    st.systemState = 12;
    EXPECT_EQ(Field(6), "US");
    st.hitKind = 3;
    EXPECT_EQ(Field(0), "stopped by r/w break ");
}

// The stop arrives in two steps: the first poll clears runState while the line still reads
// "going", and EMU_PollWhileRunning then brings the cause and leaves stepState at 0. A runState of
// 0 alone therefore does not mean that the cause is known.
TEST_F(Device, StoppedAtBreakpointOnlyAfterTheNextPoll) {
    Up();
    LINK_SetAttached(1);
    EMU_SetStopKindForTests(1);
    EMU_StartTarget(0);
    EXPECT_EQ(Field(0), "running              ");
    emu.stopAfterPolls = 0;
    clock.AdvanceMs(200);
    EMU_CleanupPoll();   // the throttled poll sees the stop
    EXPECT_EQ(EMU_State().runState, 0);
    EXPECT_EQ(Field(0), "going                ");
    EMU_PollWhileRunning(1);
    EXPECT_EQ(Field(0), "stopped at breakpoint");
    EXPECT_EQ(EMU_State().stepState, 0);
}

// EMU_StopEventName compares the registered events with XPC: one that carries exactly this address
// wins, otherwise the bare PBREAK is used. With XPC at 0x1002 the event for 0x1000 is passed over
// although it is still registered.
TEST_F(Device, StopEventAtTheAddressBeatsThePlainOne) {
    LINK_Registers(0).w[REG_XPC] = 0x1000;
    ScriptFrame* frame = VLQ_CurrentFrame();
    ASSERT_NE(frame, nullptr);
    VLQ_AddEvent(frame, "PBREAK");
    EXPECT_EQ(EMU_StopEventName(), "PBREAK");
    VLQ_AddEvent(frame, "PBREAKAT 0x1000");
    EXPECT_EQ(EMU_StopEventName(), "PBREAKAT 0x1000");
    LINK_Registers(0).w[REG_XPC] = 0x1002;
    EXPECT_EQ(EMU_StopEventName(), "PBREAK");
    VLQ_RemoveOnEvent("PBREAKAT 0x1000");
    // The address in upper-case hex without leading zeros, from one digit to eight.
    for (const auto& [pc, name] : {std::pair<std::uint32_t, const char*>{0x0, "PBREAKAT 0x0"},
                                   {0xA, "PBREAKAT 0xA"},
                                   {0x10F0, "PBREAKAT 0x10F0"},
                                   {0xFFFFFFFFu, "PBREAKAT 0xFFFFFFFF"}}) {
        // The name is added and removed within one pass, so the fallback check at the end shows
        // that the match came from this event and that nothing is left for the next address.
        LINK_Registers(0).w[REG_XPC] = pc;
        VLQ_AddEvent(frame, name);
        EXPECT_EQ(EMU_StopEventName(), name);
        VLQ_RemoveOnEvent(name);
        EXPECT_EQ(EMU_StopEventName(), "PBREAK");
    }
    VLQ_RemoveOnEvent("PBREAK");
}

// The CPU functions are read after EMU_SetupCpu has taken in the changed setting. Index 0 gives
// H8300 for both CPU and CPUFAMILY while ICEFAMILY says H8S, so the two family functions are not
// interchangeable.
TEST_F(Device, Functions) {
    std::int64_t n = 0;
    Eval("VERSION.BUILD()", &n);
    EXPECT_EQ(n, 1084);
    EXPECT_EQ(Eval("CPU()"), "H83001");
    EXPECT_EQ(Eval("CPUFAMILY()"), "H8300H");
    EMU_Settings().cpu = 0;
    EMU_SetupCpu();
    EXPECT_EQ(Eval("CPU()"), "H8300");
    EXPECT_EQ(Eval("CPUFAMILY()"), "H8300");
    EXPECT_EQ(Eval("ICEFAMILY()"), "H8S");
    EMU_Settings().cpu = 92;
    EMU_SetupCpu();
    EXPECT_EQ(Eval("CPU()"), "H8S2377");
    EXPECT_EQ(Eval("CPUDERIVATE()"), "2377");
    LINK_SelectBackEnd(SK_SIMULATOR);
    Eval("SIMULATOR()", &n);
    EXPECT_EQ(n, 1);
    Eval("ADDRESS.OFFSET(P:0x1234)", &n);
    EXPECT_EQ(n, 0x1234);
}

// The line under the state line, with the analyzer's sampler and the symbol lookup stood in for
// by the two hook entries it reads.
class PcLine : public Device {
protected:
    // Static, because the hook lambdas capture nothing and so can reach neither the test object
    // nor a local variable. The values outlive a test, which is why SetUp assigns them again.
    static inline std::uint32_t sampled = 0;
    static inline int samplerAnswer = 1, lookups = 0;
    static inline std::uint32_t after = 0;   // the output attribute mode 0 left
    void SetUp() override {
        Device::SetUp();
        sampled = 0x1002, samplerAnswer = 1, lookups = 0;
        EMU_TraceHooks().samplePc = [](AddressValue* pc) {
            *pc = AddressValue{sampled, ACCESS_P};
            return samplerAnswer;
        };
        EMU_LineHooks().functionAt = [](AddressValue a, char* text, int size) {
            ++lookups;
            // Names the function relative to 0x1000, so expected texts can be worked out by hand:
            // 0x1002 gives "spin+0x2". The call count lets a test tell a rebuilt line from a kept
            // one.
            return std::snprintf(text, static_cast<std::size_t>(size), "spin+0x%x", a.offset - 0x1000);
        };
        LINK_SetAttached(1);
        EMU_State().systemState = 11;
        EMU_State().runState = 1;
    }
    // The hook tables are global and would otherwise carry this test's lambdas into the next one.
    void TearDown() override {
        EMU_SetCtsActive(0);
        EMU_ResetTraceHooks();
        EMU_ResetLineHooks();
        EMU_ResetCtsHooks();
        EMU_ResetTaskHooks();
        EMU_ResetRegisterCommandsForTests();
        Device::TearDown();
    }
    // A target stopped at the PC with its registers read.
    static void Stop(std::uint32_t pc) {
        EMU_State().runState = 0;
        // The trailing point marks the number as decimal, to match std::to_string: 0x1004 is sent
        // as "4100.". A failed assertion leaves only this helper, so the calling test carries on.
        ASSERT_EQ(DebugCommand("Register.Set PC " + std::to_string(pc) + "."), "");
        Reread();
    }
    // The registers read again, as after every command.
    static void Reread() {
        EMU_ReadRegistersNow();
        ASSERT_EQ(LINK_Registers(0).w[REG_VALID], 1u);
    }
    // What mode 0 prints, as cells.
    static std::vector<ScreenCell> Printed() {
        std::vector<ScreenCell> cells(80, 0);
        // The output is global, so it is saved here and restored below; otherwise later printing
        // would still go into the cells of a vector that the caller soon destroys. The attribute
        // has to be read before the restore.
        const OutputDevice saved = WIN_Output();
        WIN_OutputToCells(cells.data(), 80);
        EXPECT_EQ(EMU_FormatStateLine(EMU_PC_LINE, nullptr, nullptr), 0);
        after = WIN_Output().attribute;
        WIN_Output() = saved;
        while (!cells.empty() && cells.back() == 0) cells.pop_back();
        return cells;
    }
    static std::string Text(const std::vector<ScreenCell>& cells) {
        std::string text;
        for (ScreenCell c : cells) text += static_cast<char>(c & 0xFF);
        return text;
    }
    static std::string Hooked() {
        char text[600] = {};
        EMU_DebuggerDescriptor()->formatStateLine(text, sizeof text);
        return text;
    }
};

TEST_F(PcLine, TheRunningTargetsSampledPcFollowsTheStateLine) {
    struct Case {
        const char* what;
        int runState, systemState, answer;
        const char* line;
    };
    const Case cases[] = {
        {"running, sampled", 1, 11, 1, "  P:001002  spin+0x2"},
        {"stopped", 0, 11, 1, ""},
        {"running with the system down", 1, 4, 1, ""},
        {"running, the analyzer samples none", 1, 11, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EMU_State().runState = c.runState;
        EMU_State().systemState = c.systemState;
        samplerAnswer = c.answer;
        EXPECT_EQ(Text(Printed()), c.line);
        const std::string state = StateLine();
        // An empty PC line adds no separator. Otherwise two blanks come before the line's own two,
        // so four stand between the 43 columns and "P:001002".
        EXPECT_EQ(Hooked(), *c.line ? state + "  " + c.line : state);
    }
}

TEST_F(PcLine, PrintedHighlightedAndLookedUpOnlyForANewAddress) {
    const std::vector<ScreenCell> cells = Printed();
    ASSERT_FALSE(cells.empty());
    // The cells carry 0x200D000, which is the output's own 0xD000 plus the bit 0x2000000; that
    // extra bit must be gone from the attribute afterwards.
    for (ScreenCell c : cells) EXPECT_EQ(c & 0xFFFFFF00u, 0x200D000u);
    EXPECT_EQ(after, 0xD000u);   // the output's attribute is given back
    Printed();
    EXPECT_EQ(lookups, 1);
    sampled = 0x1000;
    EXPECT_EQ(Text(Printed()), "  P:001000  spin+0x0");
    EXPECT_EQ(lookups, 2);
}

// A stopped target shows its register PC; the views put the registers of somewhere else in their
// place and say which.
TEST_F(PcLine, TheStoppedTargetsPcAndTheViewItBelongsTo) {
    static std::int32_t record = -1;
    EMU_CtsHooks().shownRecord = [] { return record; };
    struct Case {
        const char* what;
        bool valid;
        int vm, cts;
        std::int32_t record;
        const char* line;
    };
    const Case cases[] = {
        {"registers read", true, 0, 0, -1, "  P:001004  spin+0x4"},
        {"registers not read", false, 0, 0, -1, ""},
        {"VM view", true, 1, 0, -1, "  P:001004  spin+0x4 (VM)"},
        {"trace context at a record", true, 0, 1, 7, ""},
        {"trace context at no record", true, 0, 1, -1, "  P:001004  spin+0x4 (CTS)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stop(0x1004);
        // Set after Stop, which reads the registers again and insists on REG_VALID being 1; done
        // earlier, the row with unread registers would be undone.
        LINK_Registers(0).w[REG_VALID] = c.valid ? 1 : 0;
        EMU_State().vmOn = c.vm;
        EMU_SetCtsActive(c.cts);
        record = c.record;
        EXPECT_EQ(Text(Printed()), c.line);
    }
}

// Frames up and a moved PC show the frame's PC in the frame class with the level or "skipped";
// another task's registers name the task. The suffixes keep the line's highlight.
TEST_F(PcLine, FrameAndTaskViewsOfTheRegisters) {
    // Level n returns to 0x1000 + 0x20 * n, so the printed address tells which depth was asked
    // for. The second Register.Up must ask for two levels to give 0x1040; asking for one level
    // again would give 0x1020.
    EMU_LineHooks().unwindRegisters = [](int levels, std::uint32_t* er6, std::uint32_t* er7, AddressValue* ret) {
        *er6 = 0x7E00u;
        *er7 = 0x7F00u + 8u * static_cast<std::uint32_t>(levels);
        *ret = AddressValue{0x1000u + 0x20u * static_cast<std::uint32_t>(levels), ACCESS_P};
        return 1;
    };
    Stop(0x1004);
    EXPECT_EQ(DebugCommand("Register.Up"), "");
    Reread();
    EXPECT_EQ(Text(Printed()), "  C:001020  spin+0x20 (1)");
    EXPECT_EQ(DebugCommand("Register.Up"), "");
    Reread();
    const std::vector<ScreenCell> cells = Printed();
    EXPECT_EQ(Text(cells), "  C:001040  spin+0x40 (2)");
    for (ScreenCell c : cells) EXPECT_EQ(c & 0xFFFFFF00u, 0x200D000u);
    EXPECT_EQ(DebugCommand("Register.GOTO 0x1010"), "");
    Reread();
    EXPECT_EQ(Text(Printed()), "  C:001010  spin+0x10 (skipped)");
    EXPECT_EQ(DebugCommand("Register.GOTO"), "");   // back to the real registers
    Reread();
    EXPECT_EQ(Text(Printed()), "  P:001004  spin+0x4");

    // The entry with a null name ends the list. The array is static because the hook hands out a
    // pointer to it without capturing anything.
    static const TaskRegister kContext[] = {{"PC", 0, 0x1008}, {nullptr, 0, 0}};
    EMU_TaskHooks().readTaskContext = [](std::uint32_t) { return kContext; };
    EMU_TaskHooks().taskName = [](std::uint32_t task, char* text, int size) {
        std::snprintf(text, static_cast<std::size_t>(size), "task%u", task);
    };
    EXPECT_EQ(DebugCommand("Register.TASK 5"), "");
    Reread();
    EXPECT_EQ(Text(Printed()), "  P:001008  spin+0x8 (task=task5)");
}

// Under task awareness the current task follows the function; a change of task alone rebuilds
// the text.
TEST_F(PcLine, TheCurrentTaskUnderTaskAwareness) {
    static std::uint32_t current = 3;
    EMU_TaskHooks().getMagic = [](AddressValue* a) {
        *a = AddressValue{0xFF00, ACCESS_D};
        return 4;
    };
    EMU_TaskHooks().currentTask = [] { return current; };
    EMU_TaskHooks().taskName = [](std::uint32_t task, char* text, int size) {
        std::snprintf(text, static_cast<std::size_t>(size), "%s", task == 3 ? "idle" : "main");
    };
    Stop(0x1004);
    EXPECT_EQ(Text(Printed()), "  P:001004  spin+0x4@idle");
    current = 4;
    EXPECT_EQ(Text(Printed()), "  P:001004  spin+0x4@main");
    EXPECT_EQ(lookups, 2);
}

// In HLL mode a PC past the start of its source line reads "stopped (inside line)" in the state
// line the front ends draw; at the start of a line, or in other modes, plain "stopped".
TEST_F(PcLine, InsideALineInHllMode) {
    // Makes source lines of 16 bytes: 0x1004 falls in 0x1000 to 0x100F and lies inside, while
    // 0x1010 is the start of its own line.
    EMU_LineHooks().findLine = [](AddressValue a, AddressValue* start, AddressValue* end) {
        *start = AddressValue{a.offset & ~0xFu, a.access};
        *end = AddressValue{a.offset | 0xFu, a.access};
        return 1;
    };
    const struct {
        int mode;
        std::uint32_t pc;
        const char* state;
    } cases[] = {
        {2, 0x1004, "stopped (inside line)"},
        {2, 0x1010, "stopped"},
        {1, 0x1004, "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pc);
        Stop(c.pc);
        EMU_State().debugMode = c.mode;
        const std::string line = Hooked();
        // Pads the expected text with blanks and cuts it to the 21 columns of field 0, which
        // "stopped (inside line)" fills exactly.
        EXPECT_EQ(line.substr(0, 21), (c.state + std::string(21, ' ')).substr(0, 21));
    }
}

TEST_F(Device, DescriptorAndVersionLines) {
    ModuleDescriptor* d = EMU_DebuggerDescriptor();
    EXPECT_STREQ(d->prompt, "B::");
    EXPECT_STREQ(d->helpPrefix, "emu:");
    EXPECT_STREQ(d->stateLineWindow, "_emu_stateline");
    EXPECT_STREQ(d->label, "    B    ");
    EXPECT_EQ(EMU_ModuleInfo(2), 0);
    EXPECT_EQ(EMU_ModuleInfo(0), 1);
}

}  // namespace

namespace {

TEST_F(Device, HostLinkAndBannerLines) {
    COM_ClearVersionLines();
    LINK_SelectBackEnd(SK_SIMULATOR);
    EXPECT_EQ(EMU_ModuleInfo(-3), 1);
    EXPECT_EQ(EMU_ModuleInfo(-4), 1);
    std::vector<std::string> lines = COM_VersionLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Simulator");
    EXPECT_EQ(lines[1].substr(lines[1].find_first_not_of(' ')), "Jul 11 2003   Debugger ");   // indented
    COM_ClearVersionLines();
}

// Selecting the debugger device ("B::") fills the link's slots of the host callback table.
TEST_F(Device, SelectingTheDeviceInstallsTheHostCallbacks) {
    HOST_ResetHostCallbacks();
    EXPECT_EQ(DebugCommand("B::"), "");
    EXPECT_NE(HOST_GetHostCallback(HCB_CONTROLLER_READ), nullptr);
    EXPECT_NE(HOST_GetHostCallback(HCB_BOOT_WRITE), nullptr);
    EXPECT_EQ(HOST_GetHostCallback(2), nullptr);
}

// The module-use mask is listed only for a configured adapter that does not take every module.
TEST_F(Device, UseMaskLineOfTheAdapter) {
    // The first digit of USE= is bit 0: 1011 gives 1 + 4 + 8 = 13, hence 000d and not 000b.
    const struct {
        bool adapter;
        const char* use;   // the USE= line of the RXN= section, or none
        const char* first;
    } cases[] = {
        {true, "USE=1011", "   USEMASK: 000d (hex)"},
        {true, nullptr, "Simulator"},        // mask -1
        {false, "USE=1011", "Simulator"},    // no module-bus adapter
    };
    for (const auto& c : cases) {
        // Clears what the previous row configured, so that the second row really runs without a
        // USE= line.
        LINK_ResetAdapterForTests();
        if (c.adapter) LINK_SimAdapterSetModules({34});
        if (c.use) {
            ASSERT_EQ(LINK_AdapterKeyword(c.use), 1);
        }
        LINK_SelectBackEnd(SK_SIMULATOR);
        COM_ClearVersionLines();
        EMU_ModuleInfo(-3);
        ASSERT_FALSE(COM_VersionLines().empty());
        EXPECT_EQ(COM_VersionLines()[0], c.first) << (c.use ? c.use : "-") << " " << c.adapter;
    }
    LINK_ResetAdapterForTests();
    COM_ClearVersionLines();
}

}  // namespace

namespace {

class HiddenCommands : public DebugFixture {};

// NTIMESCC: the answer watchdog is off, so a slow answer no longer ends in a coredump.
TEST_F(HiddenCommands, NtimesccSwitchesTheWatchdogOff) {
    ASSERT_EQ(LINK_Watchdog(), 1);
    EXPECT_EQ(DebugCommand("NTIMESCC"), "");
    EXPECT_EQ(LINK_Watchdog(), 0);
    // The command takes no argument, so the "1" raises the key for a surplus one.
    EXPECT_EQ(DebugCommand("NTIMESCC 1"), "##cbf_nomorearg");
}

}  // namespace
