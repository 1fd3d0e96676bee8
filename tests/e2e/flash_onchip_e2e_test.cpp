// The on-chip flash of the H8S2377 on the built-in simulator, which models it behind its control
// registers: the built-in routine programs it in Program mode and in the AUTO update before a Go,
// the internal RAM that the routine borrows is as before, and the program then runs from flash.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "e2e_support.h"

using namespace e2e;

#ifdef ZQ7_FLASH_RUN
constexpr bool kHaveProgram = true;
#else
constexpr bool kHaveProgram = false;
#define ZQ7_FLASH_RUN ""
#endif

namespace {

class OnchipFlash : public ::testing::Test {
protected:
    Dir dir;
    void SetUp() override {
        if (!kHaveProgram) GTEST_SKIP() << "the H8 cross tools were not found";
        dir.CopyDemoStart();
        std::string config = Read(dir.path / "config.zq7");
        const std::string rxn = "RXN=SIM\n";
        config.replace(config.find(rxn), rxn.size(), "RXN=+SIM\nSIMFLASH=ONCHIP\n");
        dir.Write("config.zq7", config);
        std::filesystem::copy_file(ZQ7_FLASH_RUN, dir.path / "run.bnk");
        std::mt19937 g(5);
        std::string bytes(0x2000, '\0');
        for (char& c : bytes) c = static_cast<char>(g());
        dir.Write("two.bin", bytes);
    }
    // The internal RAM the routine uses is filled before and saved after the job.
    Result Job(const std::string& cpu, const std::string& job) {
        dir.Write("job.cmm", "SYStem.Down\nSYStem.CPU " + cpu + "\nSYStem.Up\nData.Set D:0xFFDC00--0xFFFADD %Byte 0x5A\n" +
                                 job + "Data.SAVE.Binary iram.res D:0xFFDC00--0xFFFADD\nPRINT \"all=done\"\nENDDO\n");
        return RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO job.cmm\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    }
    void ExpectRamKept() const { EXPECT_TRUE(Read(dir.path / "iram.res") == std::string(0x1EDE, '\x5A')); }
};

// A plain write leaves the flash as it is; Program mode calibrates at the command and programs
// every following write through the routine.
TEST_F(OnchipFlash, ProgramModeWritesThroughTheRoutine) {
    const Result r = Job("H8S2377", "Data.LOAD.Binary two.bin 0x0\nPRINT \"plain=\" Data.Byte(D:0x0)\n"
                                    "FLASH.Program ALL\nData.LOAD.Binary two.bin 0x0\nFLASH.Program OFF\n"
                                    "Data.SAVE.Binary two.res 0x0--0x1FFF\n");
    ASSERT_NE(r.out.find("all=done"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("plain=0FF"), std::string::npos) << r.out;
    EXPECT_TRUE(Read(dir.path / "two.res") == Read(dir.path / "two.bin"));
    ExpectRamKept();
}

// Two pending blocks: the update before the Go erases and programs each with the routine, the
// internal RAM is back after it, and the program runs from flash through both blocks.
TEST_F(OnchipFlash, AutoUpdateBeforeGoThenTheProgramRunsFromFlash) {
    const Result r = Job("H8S2377", "FLASH.AUTO ALL\nData.LOAD.Binary run.bnk 0x0\nRegister.Set PC 0x0\nGo\n"
                                    "WAIT !STATE.RUN() 2.s\nPRINT \"marks=\" Data.Long(D:0xFFB000) \" \" "
                                    "Data.Long(D:0xFFB004)\nFLASH.AUTO OFF\n");
    ASSERT_NE(r.out.find("all=done"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("marks=12345678 0CAFEF00D"), std::string::npos) << r.out;
    ExpectRamKept();
}

TEST_F(OnchipFlash, CpuWithoutOnchipFlash) {
    const Result r = Job("H8S2338", "FLASH.Create 0x0--0xFFFF FZTAT\nFLASH.Program ALL\n");
    EXPECT_NE(r.out.find("CPU has no on-chip flash"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("all=done"), std::string::npos) << r.out;
}

}  // namespace
