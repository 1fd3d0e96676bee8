// FLASH.TARGET with the example flash routine on the built-in simulator, which has a simulated
// status-register chip on its bus: erase, program and a load of a real program's binary leave it
// in the chip, the RAM of the routine's areas and the registers are as before each pass, and the
// protocol's failures reach the user.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "e2e_support.h"

using namespace e2e;

#if defined(ZQ7_FLASH_ALG) && defined(ZQ7_H8PROG_DIR)
constexpr bool kHaveRoutine = true;
#else
constexpr bool kHaveRoutine = false;
#define ZQ7_FLASH_ALG ""
#define ZQ7_H8PROG_DIR ""
#endif

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string b(n, '\0');
    for (char& c : b) c = static_cast<char>(g());
    return b;
}

class FlashTarget : public ::testing::Test {
protected:
    Dir dir;
    void SetUp() override {
        if (!kHaveRoutine) GTEST_SKIP() << "the H8 cross tools were not found";
        dir.CopyDemoStart();
        std::string config = Read(dir.path / "config.zq7");
        // The simulator behind the adapter, which takes the chip's line.
        const std::string rxn = "RXN=SIM\n";
        config.replace(config.find(rxn), rxn.size(), "RXN=+SIM\nSIMFLASH=I28F200S3 0x400000 WORD\n");
        dir.Write("config.zq7", config);
        std::filesystem::copy_file(ZQ7_FLASH_ALG, dir.path / "flashalg.bnk");
        dir.Write("ram.bin", RandomBytes(0x2000, 9));
    }
    Result Job(const std::string& job) {
        dir.Write("job.cmm", "SYStem.Down\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.Binary ram.bin 0x200000\n"
                             "FLASH.Create 0x400000--0x43FFFF 0x10000 TARGET WORD\n" +
                                 job + "PRINT \"all=done\"\nENDDO\n");
        return RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO job.cmm\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 120);
    }
};

// The whole user's path: the bulk erase the routine declines goes sector by sector, Program mode
// programs a loaded binary through the routine, and the lock keeps a later write out.
TEST_F(FlashTarget, EraseProgramLoadAndLockThroughTheRoutine) {
    std::filesystem::copy_file(std::string(ZQ7_H8PROG_DIR) + "/arith-h8300s.bin", dir.path / "app.bin");
    std::string app = Read(dir.path / "app.bin");
    if (app.size() % 2) app += '\xFF';   // the chip's erased byte behind an odd image
    const std::string last = std::to_string(0x400000 + app.size() - 1);
    const Result r = Job("Data.LOAD.Binary ram.bin 0x400000\n"   // plain writes to the chip do nothing
                         "Register.Set PC 0x1234\nRegister.Set ER3 0x13572468\n"
                         "FLASH.TARGET 0x200000--0x201FFF flashalg.bnk\n"
                         "FLASH.Erase ALL\nFLASH.Program ALL\nData.LOAD.Binary app.bin 0x400000\nFLASH.Program OFF\n"
                         "Data.SAVE.Binary flash.res 0x400000--" + last + ".\n"
                         "Data.SAVE.Binary ram.res 0x200000--0x201FFF\n"
                         "PRINT \"pc=\" Register(PC) \" er3=\" Register(ER3)\n"
                         "FLASH.LOCK 0x400000--0x40FFFF\nFLASH.Program ALL\nPRINT \"locked=\" Data.Word(D:0x400000)\n"
                         "Data.Set 0x400000 %Word 0x0\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The write into the locked block fails and ends the script.
    ASSERT_NE(r.out.find("locked="), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("all=done"), std::string::npos) << r.out;
    EXPECT_TRUE(Read(dir.path / "flash.res") == app);
    EXPECT_TRUE(Read(dir.path / "ram.res") == Read(dir.path / "ram.bin"));
    EXPECT_NE(r.out.find("pc=1234 er3=13572468"), std::string::npos) << r.out;
    char first[16];
    std::snprintf(first, sizeof first, "locked=%02X%02X", static_cast<unsigned char>(app[0]),
                  static_cast<unsigned char>(app[1]));
    EXPECT_NE(r.out.find(first), std::string::npos) << r.out;
    EXPECT_NE((r.out + r.err).find("emulator flash program error"), std::string::npos) << r.out << r.err;
}

// The argument checks and the routine's own failures.
TEST_F(FlashTarget, ErrorsOfTheSettingsAndOfTheRoutine) {
    dir.Write("rts.bnk", std::string("\x54\x70", 2));   // returns at once: the result word stays
    struct Row {
        const char* job;
        const char* text;
    } rows[] = {
        {"FLASH.Erase ALL\n", "flash routine not set up"},
        {"FLASH.TARGET 0x200000 0x201000 15.\n", "value too small"},
        {"FLASH.TARGET 0x200000 0x201000 0x100001\n", "value too large"},
        {"FLASH.TARGET 0x200000--0x201FFF missing.bnk\n", "file not found"},
        {"FLASH.TARGET 0x200000--0x201FFF rts.bnk\nFLASH.Erase 0x400000--0x40FFFF\n",
         "flash routine stopped without a result"},
    };
    for (const Row& row : rows) {
        const Result r = Job(row.job);
        EXPECT_NE((r.out + r.err).find(row.text), std::string::npos) << row.job << r.out << r.err;
        EXPECT_EQ(r.out.find("all=done"), std::string::npos) << row.job << r.out;
    }
}

}  // namespace
