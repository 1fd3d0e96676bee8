/*
 * Checks VM mode, in which Step and Go execute code from an image in host memory instead of on the
 * simulator. The tests share one path: set registers, enter with VM.ON, write the code into host
 * memory, run it, then compare the register block. One test covers small programs and missing
 * pages, another checks that SYS.Down leaves the mode, and the last uses a simulator run of the
 * same program as the reference.
 */
#include "views/vm.h"

#include <cstring>

#include "debug/device.h"
#include "link/backend.h"
#include "list_fixture.h"
#include "win/msgline.h"

namespace {

class VmMode : public SimViews {
protected:
    // A failed ASSERT can leave a test before its VM.OFF, so VM state and host pages are dropped
    // here, ahead of the base fixture's own teardown.
    void TearDown() override {
        VM_ResetForTests();
        LINK_FreeHostMemory();
        SimViews::TearDown();
    }
    // Index 0 to 7 are the general registers, 8 is the PC and 9 the low byte of CCR; the
    // comparison test relies on index 8.
    static std::vector<std::uint32_t> Registers() {
        const RegisterBlock& r = LINK_Registers(0);
        std::vector<std::uint32_t> v(r.w, r.w + 8);
        v.push_back(r.w[REG_PC]);
        v.push_back(r.w[REG_CCR] & 0xFF);
        return v;
    }
    // A failed write ends only this helper, not the calling test, though the test is still marked
    // as failed.
    static void HostWrite(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        ASSERT_NE(EMU_WriteMemory(AddressValue{address, ACCESS_HOST}, static_cast<std::uint32_t>(bytes.size()), 1,
                                  bytes.data(), 0, 0),
                  nullptr);
    }
    // Text beyond the first 21 characters is cut off, so it cannot affect the comparisons.
    static std::string StateLine() {
        char text[256] = {};
        std::uint8_t highlights[64] = {};
        EMU_FormatStateLine(EMU_STATE_LINE, text, highlights);
        return std::string(text).substr(0, 21);
    }
};

// mov.l #0x1234,er1 ; inc.l #1,er1 ; nop
const std::vector<std::uint8_t> kSmall = {0x7A, 0x01, 0x00, 0x00, 0x12, 0x34, 0x0B, 0x71, 0x00, 0x00};

TEST_F(VmMode, EdgeCases) {
    struct Case {
        const char* what;
        void (*act)(VmMode&);
        std::uint32_t er1, pc;   // the registers afterwards
        const char* message;     // the message line's help key ("" none)
    };
    // The six-byte mov.l at 0x1000 leaves PC at 0x1006 and ER1 at 0x1234; the two-byte inc.l then
    // gives 0x1008 and 0x1235.
    const Case cases[] = {
        {"a step executes one instruction from the host image",
         [](VmMode&) { ASSERT_EQ(DebugCommand("Step"), ""); }, 0x1234, 0x1006, ""},
        {"VM.ON twice keeps the image",
         [](VmMode&) {
             ASSERT_EQ(DebugCommand("VM.ON"), "");
             ASSERT_EQ(DebugCommand("Step 2"), "");
         },
         0x1235, 0x1008, ""},
        {"33 breakpoints: VM_GoUntil returns at once",
         [](VmMode&) {
             AddressValue breaks[33] = {};
             VM_GoUntil(breaks, 33);
         },
         0, 0x1000, ""},
        {"no page at PC: a step executes nothing",
         [](VmMode&) {
             // Only the code at 0x1000 was written, so 0x20000 has no page: the step returns 0, PC
             // stays put and no message appears, whereas Go reports one.
             ASSERT_EQ(DebugCommand("R.S PC 0x20000"), "");
             ASSERT_EQ(VM_Step(), 0);
         },
         0, 0x20000, ""},
        {"no page at PC: a go stops with the failed host read",
         [](VmMode&) {
             ASSERT_EQ(DebugCommand("R.S PC 0x20000"), "");
             ASSERT_EQ(DebugCommand("Go"), "");
             EXPECT_FALSE(VM_Running());
         },
         0, 0x20000, "#emu_errnotval"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run("R.S ER1 0"), "");
        ASSERT_EQ(Run("R.S PC 0x1000"), "");
        ASSERT_EQ(Run("VM.ON"), "");
        EXPECT_EQ(StateLine(), "VM                   ");
        HostWrite(0x1000, kSmall);
        // Clears what the set-up commands may have left, so the key checked below comes from the
        // case itself.
        WIN_ResetMessageLine();
        c.act(*this);
        EXPECT_EQ(LINK_Registers(0).w[1], c.er1);
        EXPECT_EQ(LINK_Registers(0).w[REG_PC], c.pc);
        EXPECT_EQ(WIN_MessageHelpKey(), c.message);
        // The next case sets its registers before VM.ON, so the mode must be off again by then.
        ASSERT_EQ(Run("VM.OFF"), "");
        EXPECT_NE(StateLine(), "VM                   ");
    }
}

TEST_F(VmMode, ASystemModeChangeEndsVmMode) {
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    ASSERT_EQ(Run("VM.ON"), "");
    HostWrite(0x1000, kSmall);
    ASSERT_EQ(Run("Step"), "");
    ASSERT_EQ(LINK_Registers(0).w[1], 0x1234u);
    ASSERT_EQ(Run("SYS.Down"), "");
    EXPECT_EQ(EMU_VmActive(), 0);
    EXPECT_FALSE(VM_Running());
}

#ifdef ZQ7_LISTPROG
TEST_F(VmMode, VmAndSimulatorReachTheSameRegisters) {
    LoadProgram();
    std::vector<std::uint8_t> image;
    {
        std::ifstream in(std::string(ZQ7_LISTPROG) + ".bin", std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A copy, not a reference: both runs, on either side, restart from these values after the live
    // block has changed.
    RegisterBlock start = LINK_Registers(0);
    struct Run_ {
        const char* command;
        bool waits;
    } runs[] = {{"Step 200.", false}, {"Go 0x150", true}};
    for (const Run_& r : runs) {
        SCOPED_TRACE(r.command);
        ASSERT_EQ(LINK_WriteRegisterSet(0, start.w), 1);
        LINK_ReadRegisters(0, LINK_Registers(0), 1);
        ASSERT_EQ(Run(r.command), "");
        // Bounds the wait, so a Go that never stops fails the test instead of hanging it.
        int polls = 0;
        while (r.waits && EMU_WaitAndAfterStop(5) != 0) ASSERT_LT(++polls, 100000);
        LINK_ReadRegisters(0, LINK_Registers(0), 1);
        std::vector<std::uint32_t> simulator = Registers();
        // Until the debugger sets the PC back onto the software break the simulator executed,
        // its stop lies one break opcode behind the address.
        if (r.waits && simulator[8] == 0x152) simulator[8] = 0x150;

        ASSERT_EQ(LINK_WriteRegisterSet(0, start.w), 1);
        LINK_ReadRegisters(0, LINK_Registers(0), 1);
        ASSERT_EQ(Run("VM.ON"), "");
        HostWrite(0x100, image);
        // the stack page lies in the same image page as the code
        ASSERT_TRUE(LINK_IsHostMemoryPresent(0xEFF0 - 4));
        ASSERT_EQ(Run(r.command), "");
        EXPECT_EQ(Registers(), simulator);
        // Equal registers alone would not show where the code ran; the PC's host access class
        // does.
        EXPECT_EQ(LINK_Registers(0).w[REG_PCLASS], ACCESS_HOST);
        ASSERT_EQ(Run("VM.OFF"), "");
        LINK_ReadRegisters(0, LINK_Registers(0), 1);
        EXPECT_EQ(Registers(), simulator);   // written back to the target
        // Only Go has a known end address; the 200 steps are checked just against the simulator.
        if (r.waits) {
            EXPECT_EQ(Registers()[8], 0x150u);
        }
    }
    EXPECT_GT(Registers()[8], 0x100u);
}
#endif

}  // namespace
