// Whole programs on the built-in simulator, driven as the debugger drives a target: the image
// written through the access layer, PC set through the register block, started by the go engine
// and polled until it stops at SLEEP; the results must be those of the bare interpreter.
#include <string>
#include <vector>

#include "core/cmd.h"
#include "cpu/iss_runner.h"
#include "debug/debug_fixture.h"
#include "link/iss_backend.h"
#include "link/options.h"
#include "link/stepping_clock.h"

namespace {

class SimProgram : public DebugFixture {
protected:
    SteppingClock stepping;

    void SetUp() override {
        DebugFixture::SetUp();
        LINK_ResetLinkOptionsForTests();
        PLAT_SetClock(&stepping);
    }
    void TearDown() override {
        LINK_ResetLinkOptionsForTests();
        DebugFixture::TearDown();
    }
    std::string Sys(const char* rest) { return DebugCommand(std::string("SYS.") + rest); }
    static AddressValue D(std::uint32_t offset) { return AddressValue{offset, ACCESS_D}; }

    std::vector<std::uint32_t> Results() {
        std::uint8_t buffer[1024] = {};
        EXPECT_EQ(EMU_ReadMemoryBlock(D(issrun::kResults), sizeof buffer, 1, buffer), 1);
        std::vector<std::uint8_t> mem(issrun::kMemory, 0);
        std::copy(buffer, buffer + sizeof buffer, mem.begin() + issrun::kResults);
        return issrun::Results(mem);
    }
};

struct ClassRow {
    const char* cpu;
    const char* suffix;
    CpuClass cls;
};

TEST_F(SimProgram, ProgramsRunToSleepWithTheInterpretersResults) {
#ifndef ZQ7_H8PROG_DIR
    GTEST_SKIP() << "the H8 cross tools were not found";
#else
    const ClassRow rows[] = {{"H8300", "h8300", CpuClass::H8_300},
                             {"H83048", "h8300h", CpuClass::H8_300H},
                             {"H8S2377", "h8300s", CpuClass::H8S}};
    ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
    EMU_AttachHost(1);   // as the debugger device does when it starts
    for (const ClassRow& row : rows) {
        for (const char* prog : {"arith", "bits", "structs"}) {
            SCOPED_TRACE(std::string(row.cpu) + " " + prog);
            const std::string path = std::string(ZQ7_H8PROG_DIR) + "/" + prog + "-" + row.suffix + ".bin";
            std::vector<std::uint8_t> image, flat;
            ASSERT_TRUE(issrun::ReadImage(path, image)) << path;
            // The bare interpreter's answer.
            issrun::Load(row.cls, image, flat);
            ASSERT_TRUE(issrun::Run(200000000).stopped);
            const std::vector<std::uint32_t> want = issrun::Results(flat);
            ISS_BindFlat(nullptr, 0);
            ASSERT_FALSE(want.empty());

            ASSERT_EQ(Sys("Down"), "");
            ASSERT_EQ(Sys((std::string("CPU ") + row.cpu).c_str()), "");
            ASSERT_EQ(Sys("Up"), "");
            ASSERT_TRUE(LINK_SystemKind() & SK_SIMULATOR);
            ASSERT_EQ(EMU_State().systemState, 11);
            for (std::size_t at = 0; at < image.size(); at += 1024) {
                const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(1024, image.size() - at));
                ASSERT_NE(EMU_WriteMemory(D(issrun::kLoad + static_cast<std::uint32_t>(at)), n, 1, image.data() + at, 0, 0), nullptr);
            }
            LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, issrun::kLoad, 0);
            LINK_WriteRegister(0, REG_SP, 0xFFFFFFFFu, 0xFF00, 0);
            stepping.sleeps = 0;
            EMU_StartTarget(0);
            EXPECT_EQ(EMU_State().runState, 1);
            int polls = 0;
            while (EMU_WaitForStop(5) != 0) ASSERT_LT(++polls, 100000);
            // The program ran in the polls themselves: waiting for its stop took no sleep.
            EXPECT_EQ(stepping.sleeps, 0);
            EXPECT_EQ(ISS_RunFlag(), 0u);
            EXPECT_EQ(Results(), want);
        }
    }
#endif
}

}  // namespace
