#include "debug/softstep.h"

#include <functional>
#include <map>

#include "cpu/cpucode.h"
#include "debug_fixture.h"

namespace {

std::map<std::uint32_t, std::uint32_t> g_memory;   // big-endian values by address and width
int ReadFake(std::uint32_t address, int width, std::uint32_t* value) {
    auto it = g_memory.find(address * 8 + static_cast<std::uint32_t>(width));
    if (it == g_memory.end()) return 0;
    *value = it->second;
    return 1;
}

// Encodings as the H8 cross assembler writes them.
TEST(SoftwareStepNext, OneTableOfFlowInstructions) {
    CPU_Select(CpuClass::H8S, true);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        std::uint32_t ccr;
        int width;
        std::int64_t next;
    } cases[] = {
        {"beq taken", {0x47, 0x10}, 0x04, 4, 0x1012},
        {"beq not taken", {0x47, 0x10}, 0x00, 4, 0x1002},
        {"brn", {0x41, 0x10}, 0x00, 4, 0x1002},
        {"bgt N==V Z clear", {0x4E, 0x10}, 0x0A, 4, 0x1012},
        {"bgt Z set", {0x4E, 0x10}, 0x04, 4, 0x1002},
        {"bne:16 taken", {0x58, 0x60, 0x01, 0x00}, 0x00, 4, 0x1104},
        {"bsr", {0x55, 0xFE}, 0x00, 4, 0x1000},
        {"bsr:16", {0x5C, 0x00, 0x00, 0x20}, 0x00, 4, 0x1024},
        {"jmp @aa:24", {0x5A, 0x00, 0x20, 0x00}, 0x00, 4, 0x2000},
        {"jsr @aa:24", {0x5E, 0x01, 0x23, 0x44}, 0x00, 4, 0x12344},
        {"jmp @er2", {0x59, 0x20}, 0x00, 4, 0x123456},
        {"jsr @er2 normal", {0x5D, 0x20}, 0x00, 2, 0x3456},
        {"jmp @@0x90 advanced", {0x5B, 0x90}, 0x00, 4, 0x4000},
        {"jmp @@0x90 normal", {0x5B, 0x90}, 0x00, 2, 0x0400},
        {"rts advanced", {0x54, 0x70}, 0x00, 4, 0x5000},
        {"rts normal", {0x54, 0x70}, 0x00, 2, 0x0500},
        {"rte", {0x56, 0x70}, 0x00, 4, 0x5000},
        {"trapa #2", {0x57, 0x20}, 0x00, 4, 0x7000},
        {"nop", {0x00, 0x00}, 0x00, 4, 0x1002},
        {"mov.l #imm,er7", {0x7A, 0x07, 0x00, 0xFF, 0xEF, 0x00}, 0x00, 4, 0x1006},
        {"sleep", {0x01, 0x80}, 0x00, 4, 0x1002},
    };
    RegisterBlock regs{};
    regs.w[2] = 0x123456;
    regs.w[7] = 0xFFF0;
    g_memory = {{0x90 * 8 + 4, 0x00004000}, {0x90 * 8 + 2, 0x0400},   {0xFFF0 * 8 + 4, 0x00005000},
                {0xFFF0 * 8 + 2, 0x0500},   {(10 * 4) * 8 + 4, 0x7000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t code[12] = {};
        std::copy(c.code.begin(), c.code.end(), code);
        regs.w[REG_CCR] = c.ccr;
        EXPECT_EQ(EMU_NextInstructionAddress(code, 0x1000, regs, c.width, ReadFake), c.next);
    }
    std::uint8_t undefined[12] = {0x57, 0x70};   // brk: a flow the step cannot follow
    EXPECT_EQ(EMU_NextInstructionAddress(undefined, 0x1000, regs, 4, ReadFake), -1);
}

}  // namespace

namespace {

class SoftStep : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        LINK_InitLinkState();
        EMU_State().systemState = 11;
    }
    std::uint16_t WordAt(std::uint32_t a) {
        std::uint16_t w = 0;
        EMU_ReadWord(AddressValue{a, ACCESS_P}, &w);
        return w;
    }
};

// The step writes its break instruction behind the instruction and always takes it out again;
// a stop that comes after a timed-out step removes it and puts the PC back on it.
TEST_F(SoftStep, TheProgramsCodeIsNeverLeftChanged) {
    const std::uint8_t code[] = {0x00, 0x00, 0x0B, 0x51};   // nop; inc.b r1l
    ASSERT_EQ(EMU_WriteMemoryBlock(AddressValue{0x100, ACCESS_P}, 4, 1, code, 0), 1);
    LINK_Registers(0).w[REG_PC] = 0x100;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    LINK_Registers(0).w[REG_VALID] = 1;
    std::string raised = Raised([] { EMU_SoftwareStep(3); });
    SCOPED_TRACE(raised);
    EXPECT_EQ(raised, "");
    EXPECT_EQ(WordAt(0x102), 0x0B51);
    EXPECT_EQ(EMU_PendingStepBreak(), 0u);
}

// A step that times out leaves its break instruction tracked; the stop that comes later takes it
// out and puts the PC back on it.
TEST_F(SoftStep, ATimedOutStepIsCleanedUpByTheNextStop) {
    AttachController(SK_CONTROLLER37);
    emu.msPerMessage = 1;
    LINK_SetSystemMode(11);
    emu.memory[0x100] = 0x00, emu.memory[0x101] = 0x00, emu.memory[0x102] = 0x0B, emu.memory[0x103] = 0x51;
    emu.regs[8] = 0x100;
    emu.onMessage = [this](LinkMessage* m) {
        if (m->bytes[LM_COMMAND] == 41) emu.running = true;   // the target does not stop
    };
    LINK_Registers(0).w[REG_PC] = 0x100;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    LINK_Registers(0).w[REG_VALID] = 1;
    EXPECT_EQ(Raised([] { EMU_SoftwareStep(3); }), "#emu_errrun");
    EXPECT_EQ(EMU_PendingStepBreak(), 0x102u);
    EXPECT_EQ(emu.memory[0x102], 0x57);   // the break instruction is still there ...
    emu.onMessage = nullptr;
    emu.running = false;
    EMU_State().runState = 0;
    LINK_Registers(0).w[REG_PC] = 0x104;   // ... and the target stopped behind it
    LINK_DeriveRegisterViews(LINK_Registers(0));
    EMU_ClassifyStop(0);
    EXPECT_EQ(EMU_PendingStepBreak(), 0u);
    EXPECT_EQ(emu.memory[0x102], 0x0B);
    EXPECT_EQ(emu.memory[0x103], 0x51);
    EXPECT_EQ(LINK_Registers(0).w[REG_XPC], 0x102u);
}

}  // namespace

namespace {

// A step with the interrupts masked (SETUP.IMASKASM) gives the program its own masks back, also
// where the stepped instruction stored the masked ones.
class MaskedStep : public SoftStep {
protected:
    void SetUp() override {
        SoftStep::SetUp();
        AttachController(SK_CONTROLLER37);
        emu.msPerMessage = 1;
        LINK_SetSystemMode(11);
        EMU_Settings().imaskAsm = 1;
        EMU_Settings().addressWidth = 4;
    }
    void TearDown() override {
        EMU_Settings().imaskAsm = 0;
        SoftStep::TearDown();
    }
    // The program at 0x100 with CCR 0x04 and EXR 0x02 before the step; `execute` plays the
    // instruction on the emulator's registers and memory, which run into the break behind it.
    void Step(std::vector<std::uint8_t> code, std::function<void()> execute) {
        for (std::size_t i = 0; i < code.size(); ++i) emu.memory[0x100 + i] = code[i];
        RegisterBlock& r = LINK_Registers(0);
        r.w[REG_PC] = 0x100;
        r.w[REG_CCR] = 0x04;
        r.w[REG_EXR] = 0x02;
        r.w[7] = 0xFF00;
        LINK_DeriveRegisterViews(r);
        LINK_SetRegistersSynchronised(0);
        r.w[REG_VALID] = 1;
        emu.onMessage = [this, execute](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] != 44) return;
            EXPECT_EQ(emu.regs[9] & 0xC0, 0xC0u);   // the step runs masked
            EXPECT_EQ(emu.regs[10] & 7, 7u);
            execute();
            emu.stopAfterPolls = 0;
        };
        std::string raised = Raised([] { EMU_SoftwareStep(3); });
        emu.onMessage = nullptr;
        EXPECT_EQ(raised, "");
    }
};

TEST_F(MaskedStep, StoredCcrInARegisterIsTheProgramsOwn) {
    Step({0x02, 0x08}, [this] {   // stc.b ccr,r0l
        emu.regs[0] = (emu.regs[0] & ~0xFFu) | emu.regs[9];
        emu.regs[8] = 0x104;
    });
    const RegisterBlock& r = LINK_Registers(0);
    EXPECT_EQ(r.w[0] & 0xFF, 0x04u);
    EXPECT_EQ(r.w[REG_CCR], 0x04u);
    EXPECT_EQ(r.w[REG_EXR] & 7, 2u);
    EXPECT_EQ(r.w[REG_XPC], 0x102u);
}

TEST_F(MaskedStep, ATrapStacksTheProgramsMasks) {
    emu.memory[0x28] = 0, emu.memory[0x29] = 0, emu.memory[0x2A] = 0x20, emu.memory[0x2B] = 0x00;
    Step({0x57, 0x20}, [this] {   // trapa #2: EXR, then CCR and the return address on the stack
        emu.regs[7] = 0xFF00 - 6;
        const std::uint8_t frame[6] = {static_cast<std::uint8_t>(emu.regs[10]), 0,
                                       static_cast<std::uint8_t>(emu.regs[9]), 0x00, 0x01, 0x02};
        for (int i = 0; i < 6; ++i) emu.memory[0xFF00 - 6 + i] = frame[i];
        emu.regs[8] = 0x2002;
    });
    EXPECT_EQ(emu.memory[0xFF00 - 6], 0x02);
    EXPECT_EQ(emu.memory[0xFF00 - 5], 0x02);
    EXPECT_EQ(emu.memory[0xFF00 - 4], 0x04);   // the handler returns with the program's CCR
    EXPECT_EQ(LINK_Registers(0).w[REG_XPC], 0x2000u);
}

TEST_F(MaskedStep, OrcWorksOnTheProgramsCcr) {
    Step({0x04, 0x01}, [this] {   // orc #1,ccr
        emu.regs[9] |= 1;
        emu.regs[8] = 0x104;
    });
    EXPECT_EQ(LINK_Registers(0).w[REG_CCR], 0x05u);
    EXPECT_EQ(LINK_Registers(0).w[REG_EXR] & 7, 2u);
}

TEST_F(MaskedStep, CcrStoredInMemoryIsTheProgramsOwn) {
    Step({0x01, 0x40, 0x6B, 0x80, 0x30, 0x00}, [this] {   // stc.w ccr,@0x3000:16
        emu.memory[0x3000] = static_cast<std::uint8_t>(emu.regs[9]);
        emu.memory[0x3001] = static_cast<std::uint8_t>(emu.regs[9]);
        emu.regs[8] = 0x108;
    });
    EXPECT_EQ(emu.memory[0x3000], 0x04);
    EXPECT_EQ(emu.memory[0x3001], 0x04);
    EXPECT_EQ(LINK_Registers(0).w[REG_CCR], 0x04u);
}

}  // namespace

namespace {

class StopClassification : public SoftStep {};

// The masks a go set for the run are the program's again after the stop.
TEST_F(StopClassification, TheRestoreWordGivesBackTheMasks) {
    struct Case {
        std::uint32_t word, ccr, exr, wantCcr, wantExr;
    } cases[] = {
        {0x00020080, 0xC4, 0x07, 0x84, 0x02},
        {0x000700C0, 0xC4, 0x07, 0xC4, 0x07},   // nothing to restore
        {0x00020080, 0x44, 0x03, 0x44, 0x03},   // the program changed the masks itself
    };
    for (const Case& c : cases) {
        RegisterBlock& r = LINK_Registers(0);
        r.w[REG_CCR] = c.ccr;
        r.w[REG_EXR] = c.exr;
        EMU_SetInterruptRestoreWord(c.word);
        EMU_ClassifyStop(0);
        EXPECT_EQ(r.w[REG_CCR], c.wantCcr) << std::hex << c.word;
        EXPECT_EQ(r.w[REG_EXR], c.wantExr) << std::hex << c.word;
    }
}

// The simulator names the unit whose access matched; unit 0 looks by address.
TEST_F(StopClassification, ByUnitNumberOrAddressRange) {
    BreakpointList& list = EMU_OnchipPlanList();
    EMU_AppendBreakpointSlot(list);
    EMU_AppendBreakpointSlot(list);
    BreakpointRecord* a = &list.records[0];
    BreakpointRecord* b = &list.records[1];
    a->start = a->end = AddressValue{0x2000, ACCESS_D};
    a->types = BP_READ;
    a->savedCode[0] = 1;
    b->start = AddressValue{0x3000, ACCESS_D};
    b->end = AddressValue{0x30FF, ACCESS_D};
    b->types = BP_WRITE;
    b->savedCode[0] = 2;
    a->state = b->state = BPS_CREATED;
    EMU_SortBreakpointList(list, [](const BreakpointRecord* x, const BreakpointRecord* y) {
        return x->start.offset < y->start.offset;
    });
    EXPECT_EQ(LINK_ClassifyStopByRange(2, 0), 1);
    EXPECT_EQ(EMU_HitBreakpoint(), b);
    EXPECT_EQ(EMU_State().hitKind, 3);
    EXPECT_EQ(LINK_ClassifyStopByRange(0, 0x2000), 1);
    EXPECT_EQ(EMU_HitBreakpoint(), a);
    EXPECT_EQ(LINK_ClassifyStopByRange(3, 0), 0);
    EXPECT_EQ(LINK_ClassifyStopByRange(0, 0x4000), 0);
    EMU_FreeBreakpointList(list);
}

// An attach puts the registers at the CPU's reset values, interrupts masked.
TEST_F(StopClassification, AttachStartsFromTheResetValues) {
    EMU_SetInterruptRestoreWord(0x00020080);
    AttachController(SK_CONTROLLER37);
    LINK_SetSystemMode(11);
    const RegisterBlock& r = LINK_Registers(0);
    EXPECT_EQ(r.w[REG_CCR], 0xC0u);
    EXPECT_EQ(r.w[REG_EXR], 0x7Fu);
    EXPECT_EQ(r.w[REG_PCLASS], ACCESS_P);
    EXPECT_EQ(EMU_InterruptRestoreWord(), 0x700C0u);
}

}  // namespace
