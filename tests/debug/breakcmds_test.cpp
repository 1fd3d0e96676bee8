/*
 * Runs Break, Go, Step, Mode and STOre command lines and compares the raised key, the breakpoint
 * records and the printed text with what each line should cause. Run returns an empty string for
 * success, and Breakpoints gives the records that exist afterwards. Caps holds the capability bits
 * that decide whether an option is accepted or locked, so tests set it before the lines that
 * depend on it, and again after a command that restores the CPU's own value. The store tests close
 * the circle: written lines are executed after a reset and must produce the same state.
 */
#include "debug/view_hooks.h"
#include "runcontrol_fixture.h"
#include "script/vlq.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(RunControl, OptionWordsOfBreakSet) {
    struct Case {
        const char* line;
        std::uint32_t caps;
        const char* raised;
        std::uint32_t types;
    } cases[] = {
        {"B.S 0x1000 /RW", 0, "", BP_READ | BP_WRITE},
        {"B.S 0x1000 /Read", 0, "", BP_READ},
        {"B.S 0x1000", 0, "", BP_PROGRAM},
        {"B.S 0x1000 /RW R0", 0, "##cbf_nomorearg", 0},       // no register breakpoints on this CPU
        {"B.S 0x1000 /RW R0", 0x2000, "", 0x800},
        {"B.S 0x1000 /RegisterRead ER9", 0x2000, "##EMU_WRONGREG", 0},
        {"B.S 0x1000 /Spot /COND 1==1", 0, "##cbf_lockcomm", 0},
        {"B.S 0x1000 /Alpha /Program", 0, "##cbf_lockcomm", 0},
        {"B.S 0x1000 /Alpha /Program", 0x200000, "", 0x20},
        {"B.S 0x1000 /Read /Program", 0, "##cbf_lockcomm", 0},
        {"B.S 0x1000 /MemoryRead 0x20", 0, "##cbf_lockcomm", 0},
        {"B.S 0x1000 /VarRead x", 0x1000, "#hll_nolang", 0},  // no program loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts with no breakpoints, so an accepted line must leave exactly one record
        // and a refused line none, not even a partly filled one.
        EMU_ResetBreakpointsForTests();
        Caps() = c.caps;
        EXPECT_EQ(Run(c.line), c.raised);
        auto bps = Breakpoints();
        if (c.raised[0]) {
            EXPECT_TRUE(bps.empty());
            continue;
        }
        ASSERT_EQ(bps.size(), 1u);
        EXPECT_EQ(bps[0]->types, c.types);
        // For a register breakpoint the access range holds a register number in place of a memory
        // address: /RW R0 gives type 0x800 and REG_R0 as the start.
        if (c.types == 0x800) {
            EXPECT_EQ(bps[0]->accessStart.offset, static_cast<std::uint32_t>(REG_R0));
        }
    }
}

TEST_F(RunControl, DeleteEnableAndDisableByType) {
    for (const char* line : {"B.S 0x1000", "B.S 0x2000 /Read", "B.S 0x3000 /Write"}) ASSERT_EQ(Run(line), "");
    EXPECT_EQ(Run("B.DIS"), "");
    for (const BreakpointRecord* r : Breakpoints()) EXPECT_TRUE(r->options & BPO_DISABLED);
    EXPECT_EQ(Run("B.EN /Write"), "");
    // Compares in both directions: the Write record must be enabled and the other two must still
    // be disabled.
    for (const BreakpointRecord* r : Breakpoints()) EXPECT_EQ((r->options & BPO_DISABLED) == 0, r->types == BP_WRITE);
    EXPECT_EQ(Run("B.D /Read"), "");
    auto bps = Breakpoints();
    ASSERT_EQ(bps.size(), 2u);
    for (const BreakpointRecord* r : bps) EXPECT_NE(r->types, BP_READ);
    // Without a type or address the command takes all that is left, here the Program and the Write
    // record.
    EXPECT_EQ(Run("B.D"), "");
    EXPECT_TRUE(Breakpoints().empty());
}

TEST_F(RunControl, DirectBreakWithAnAddressIsTemporaryAndDoesNotStart) {
    EXPECT_EQ(Run("B 0x1200"), "");
    auto bps = Breakpoints();
    ASSERT_EQ(bps.size(), 1u);
    EXPECT_TRUE(bps[0]->options & BPO_TEMPORARY);
    EXPECT_EQ(EMU_State().runState, 0);
    // Break.Set without an address opens the dialog and sets nothing.
    const EmuViewHooks saved = EMU_ViewHooks();
    // The hooks are global, so the copy taken above is put back at the end of the test; the
    // replacement checks what the dialog would be opened with.
    EMU_ViewHooks().openBreakDialog = [](const char* text, AddressValue, std::uint32_t types, std::uint32_t) {
        EXPECT_STREQ(text, "");
        EXPECT_EQ(types, BP_PROGRAM);
    };
    EXPECT_EQ(Run("B.S"), "");
    // The one record is still the temporary breakpoint from the first command.
    EXPECT_EQ(Breakpoints().size(), 1u);
    EMU_ViewHooks() = saved;
}

TEST_F(RunControl, DataListHoldsTenValues) {
    EXPECT_EQ(Run("B.S 0x100 /Read /DATA 1"), "##cbf_lockcomm");   // no DATA on this CPU
    Caps() = 0x400000;
    // Eleven values are accepted but only ten are kept, as the count shows; with a twelfth, as in
    // the last line of this test, the command is refused.
    EXPECT_EQ(Run("B.S 0x100 /Read /DATA.Byte 1 2 3 4 5 6 7 8 9 10 11"), "");
    auto bps = Breakpoints();
    ASSERT_EQ(bps.size(), 1u);
    const BreakData* d = EMU_BreakDataEntry(bps[0]->data);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, 10u);
    EXPECT_EQ(d->width, 1u);
    // The tenth value is written as 10 and stored as 0x10, that is 16, because digits without a
    // prefix are hexadecimal.
    EXPECT_EQ(d->entries[9][1], 0x10u);   // hexadecimal by default
    EXPECT_EQ(Run("B.S 0x200 /Read /DATA 1 2 3 4 5 6 7 8 9 10 11 12"), "##cbf_nomorearg");
}

// COUNT needs its number: without one the command ends and nothing is added; a given count is kept.
TEST_F(RunControl, CountWithoutANumberAddsNothing) {
    // The second line has a word behind /COUNT, but it is the next option and not a number. Go is
    // included because it must not leave its temporary breakpoint behind when its options fail.
    for (const char* line : {"B.S 0x100 /COUNT", "B.S 0x100 /COUNT /Onchip", "Go 0x100 /COUNT"}) {
        EXPECT_EQ(Run(line), "##cbf_morearg") << line;
        EXPECT_TRUE(Breakpoints().empty()) << line;
    }
    ASSERT_EQ(Run("B.S 0x100 /COUNT 0x12 /Onchip"), "");
    auto bps = Breakpoints();
    ASSERT_EQ(bps.size(), 1u);
    const BreakCount* c = EMU_BreakCountEntry(bps[0]->count);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value, 0x12u);
}

TEST_F(RunControl, StoreWritesOptionsAndDoReplaysThem) {
    // The /DATA option of the second breakpoint is locked without this bit.
    Caps() = 0x400000;
    ASSERT_EQ(Run("B.S 0x1000 /Onchip /COUNT 3."), "");
    ASSERT_EQ(Run("B.S 0x2000--0x2003 /Write /DISABLE /DATA.Word 0x12 0x30--0x40"), "");
    ASSERT_EQ(Run("B.S 0x3000 /COND R(PC)==0x3000 /CMD \"PRINT \"\"hit\"\"\" /CMD \"Go\" /RESUME"), "");
    ASSERT_EQ(Run("B.SEL R HARD"), "");
    Caps() = 0x400000;   // the selection applied the CPU's own capabilities again
    Lines first = Stored("B");
    Lines expected = {
        "BREAK.RESET",
        "BREAK.SELECT READ HARD",
        "B.S   P:0x1000 /P /ONCHIP /COUNT 3.",
        "B.S   D:0x2000--0x2003 /W /DISABLE /DATA.WORD 0x12 0x30--0x40",
        "B.S   P:0x3000 /P /COND R(PC)==0x3000 /CMD \"PRINT \"\"hit\"\"\" /CMD \"Go\" /RESUME",
    };
    // The stored text is normalised, not a copy of the input: options come in their short or
    // upper-case form, the count keeps its decimal point so that it is not read back as
    // hexadecimal, and quotes inside a command are doubled. BREAK.RESET comes first, so a replay
    // does not add to old breakpoints.
    EXPECT_EQ(first, expected);
    ASSERT_EQ(Run("B.RES"), "");
    EXPECT_TRUE(Breakpoints().empty());
    for (const std::string& line : first) {
        ASSERT_EQ(Run(line), "") << line;
        // One of the replayed lines is BREAK.SELECT, which puts the CPU's capabilities back;
        // without setting the bit again the later /DATA.WORD line would be locked.
        Caps() = 0x400000;
    }
    EXPECT_EQ(Stored("B"), first);
    // Doubled quotes are single again in the record, and the two /CMD options have become one text
    // with a line break between them.
    EXPECT_STREQ(EMU_BreakCommandText(Breakpoints()[2]->command), "PRINT \"hit\"\nGo");
}

TEST_F(RunControl, ModeCyclesAndStepZeroDoesNothing) {
    EMU_State().debugMode = 0;
    AREA_ResetForTests();
    EXPECT_EQ(Run("Mode"), "");
    EXPECT_EQ(Run("Mode"), "");
    EXPECT_EQ(Run("Mode"), "");
    // Each Mode prints the old and the new mode. From ASM it goes to MIX, then to HLL, and from
    // there back to MIX and not to ASM, so mode 1 is left after three commands.
    EXPECT_EQ(AREA_Text(),
              "debugmode : ASM\ndebugmode : MIX\ndebugmode : MIX\ndebugmode : HLL\ndebugmode : HLL\ndebugmode : MIX\n");
    EXPECT_EQ(EMU_State().debugMode, 1);
    AREA_ResetForTests();
    EXPECT_EQ(Run("Mode.Hll"), "");
    EXPECT_EQ(AREA_Text(), "debugmode : MIX\ndebugmode : HLL\n");
    AREA_ResetForTests();
    EXPECT_EQ(Run("Step.Asm 0"), "");
    EXPECT_EQ(EMU_State().debugMode, 0);
    EXPECT_EQ(AREA_Text(), "debugmode : ASM\n");
    EXPECT_EQ(Run("Step 0"), "");
    // Step 0 prints nothing more; the one line is still from Step.Asm 0.
    EXPECT_EQ(AREA_Text(), "debugmode : ASM\n");
    // Go.Asm with an address sets the mode silently.
    EMU_State().debugMode = 2;
    EMU_State().systemState = 0;
    Run("Go.Asm 0x400");
    EXPECT_EQ(EMU_State().debugMode, 0);
    // The text is not reset before Go.Asm, so it must still begin with the line from Step.Asm and
    // hold no second one; searching from position 1 skips the first match.
    EXPECT_EQ(AREA_Text().rfind("debugmode : ASM\n", 0), 0u);
    EXPECT_EQ(AREA_Text().find("debugmode", 1), std::string::npos);
}

TEST_F(RunControl, GoJavaIsLockedAndMonitorNeedsVoth) {
    EXPECT_EQ(Run("Go.Java"), "##cbf_lockcomm");
    EXPECT_EQ(Run("Go.MONitor"), "##cbf_lockcomm");
    EXPECT_EQ(Run("Break.MONitor"), "##cbf_lockcomm");
}

}  // namespace

namespace {

TEST_F(RunControl, StoreFileAndDoRestoreBreakpointsAndRegisters) {
    std::string file = ::testing::TempDir() + "run19_b.cmm";
    ASSERT_EQ(Run("B.S 0x1000 /COUNT 2. /CMD \"PRINT \"\"x\"\"\""), "");
    ASSERT_EQ(Run("B.S 0x2000 /Write"), "");
    LINK_Registers(0).w[3] = 0x333;
    LINK_Registers(0).w[REG_PC] = 0x1000;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    LINK_Registers(0).w[REG_VALID] = 1;
    ASSERT_EQ(Run("STOre " + file + " Break RegSet"), "");
    Lines before = Stored("B");
    ASSERT_EQ(Run("B.RES"), "");
    // The register words are wiped so that the values checked at the end can only come from the
    // stored script.
    std::memset(LINK_Registers(0).w, 0, 32 * sizeof(std::uint32_t));
    LINK_Registers(0).w[REG_VALID] = 1;
    ASSERT_EQ(Run("DO " + file), "");
    // The script runs from the command loop; each of its lines is a command line.
    for (int i = 0; i < 200 && VLQ_ScriptRunning(); ++i) VLQ_ExecuteStep();
    // The loop above gives up after 200 steps, so a script that does not end shows up as a failed
    // comparison and not as a hanging test.
    EXPECT_EQ(Stored("B"), before);
    EXPECT_EQ(LINK_Registers(0).w[3], 0x333u);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x1000u);
}

}  // namespace
