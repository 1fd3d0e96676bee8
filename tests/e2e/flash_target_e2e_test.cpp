// FLASH.TARGET with the example flash routine on the built-in simulator, which has a simulated
// status-register chip on its bus: erase, program and a load of a real program's binary leave it
// in the chip, the RAM of the routine's areas and the registers are as before each pass, and the
// protocol's failures reach the user.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

#if defined(ZQ7_FLASH_ALG) && defined(ZQ7_FLASH_LOG) && defined(ZQ7_H8PROG_DIR)
constexpr bool kHaveRoutine = true;
#else
constexpr bool kHaveRoutine = false;
#define ZQ7_FLASH_ALG ""
#define ZQ7_FLASH_LOG ""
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
        std::filesystem::copy_file(ZQ7_FLASH_LOG, dir.path / "flashlog.bnk");
        dir.Write("ram.bin", RandomBytes(0x2000, 9));
    }
    Result Job(const std::string& job) {
        // A CPU without on-chip flash: ALL then means the chip's sectors only.
        dir.Write("job.cmm", "SYStem.Down\nSYStem.CPU H8S2338\nSYStem.Up\nData.LOAD.Binary ram.bin 0x200000\n"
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

// One call as the recording routine saw it: the parameter block's words, ER0 and ER7.
struct Call {
    std::uint32_t word[8], er0, sp;
};
constexpr std::size_t kRecord = 40;
const char* const kSaveLog = "Data.SAVE.Binary log.res 0x300000--0x3003FF\n";

std::uint32_t Be32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}
std::vector<Call> Calls(const std::string& log) {
    std::vector<Call> calls;
    if (log.size() < 4) return calls;
    for (std::uint32_t i = 0; i < Be32(log, 0) && 4 + (i + 1) * kRecord <= log.size(); ++i) {
        Call c{};
        for (int k = 0; k < 10; ++k) {
            const std::uint32_t v = Be32(log, 4 + i * kRecord + 4 * static_cast<std::size_t>(k));
            if (k < 8) c.word[k] = v;
            else (k == 8 ? c.er0 : c.sp) = v;
        }
        calls.push_back(c);
    }
    return calls;
}
std::vector<std::uint32_t> Words(const Call& c) { return std::vector<std::uint32_t>(c.word, c.word + 8); }

// A code range with a file: the code takes the image rounded to 8 bytes plus the 16-byte trap, the
// rest of the range is the data area. A bulk erase that the routine declines goes sector by
// sector; every block carries unit start, bus width, width, parameter, address, length, extra and
// command; the stack lies behind block, buffer and 252 bytes.
TEST_F(FlashTarget, EachCallsParameterBlock) {
    const Result r = Job("FLASH.TARGET 0x200000--0x201FFF flashlog.bnk\nFLASH.Erase ALL\nFLASH.Program ALL\n"
                         "Data.Set 0x400010 %Long 0x11223344\nFLASH.Program OFF\nFLASH.LOCK 0x410000--0x41FFFF\n" +
                         std::string(kSaveLog) + "Data.SAVE.Binary ram.res 0x200000--0x201FFF\n");
    ASSERT_NE(r.out.find("all=done"), std::string::npos) << r.out << r.err;
    const std::vector<Call> calls = Calls(Read(dir.path / "log.res"));
    ASSERT_EQ(calls.size(), 7u) << r.out;
    using W = std::vector<std::uint32_t>;
    EXPECT_EQ(Words(calls[0]), (W{0x400000, 2, 2, 0, 0x400000, 0x40000, 0, 5}));
    for (std::uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(Words(calls[1 + k]), (W{0x400000, 2, 2, 0, 0x400000 + k * 0x10000, 0x10000, 0, 2})) << k;
    EXPECT_EQ(Words(calls[5]), (W{0x400000, 2, 2, 0, 0x400010, 4, 0, 1}));
    EXPECT_EQ(Words(calls[6]), (W{0x400000, 2, 2, 0, 0x410000, 0, 0, 8}));
    const std::uint32_t code = (92 + 7) / 8 * 8 + 16, data = 0x200000 + code, buffer = 0x2000 - code - 288;
    for (const Call& c : calls) {
        EXPECT_EQ(c.er0, data);
        EXPECT_EQ(c.sp, data + buffer + 256 - 4);
    }
    EXPECT_TRUE(Read(dir.path / "ram.res") == Read(dir.path / "ram.bin"));
}

// Without a buffer size the buffer is 4 KB for the stack and the saved area; a given size bounds
// every program call. Addresses only: the routine is the user's, nothing is saved or loaded and
// only the program counter is set, so the block stays in the data area.
TEST_F(FlashTarget, BufferSizesAndTheAddressForm) {
    const std::string set32 = "FLASH.Program ALL\nData.Set 0x400000--0x40001F %Long 0x1\nFLASH.Program OFF\n";
    Result r = Job("FLASH.TARGET 0x200000 0x202000 flashlog.bnk\n" + set32 +
                   "FLASH.TARGET 0x200000 0x202000 0x10 flashlog.bnk\n" + set32 + kSaveLog +
                   "Data.SAVE.Binary ram.res 0x200000--0x201FFF\n");
    ASSERT_NE(r.out.find("all=done"), std::string::npos) << r.out << r.err;
    std::vector<Call> calls = Calls(Read(dir.path / "log.res"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].word[5], 32u);
    EXPECT_EQ(calls[0].sp, 0x202000u + 4096 + 252);
    EXPECT_EQ(calls[1].word[5], 16u);
    EXPECT_EQ(calls[2].word[4], 0x400010u);
    EXPECT_EQ(calls[2].sp, 0x202000u + 16 + 252);
    EXPECT_TRUE(Read(dir.path / "ram.res") == Read(dir.path / "ram.bin"));

    r = Job("Data.LOAD.Binary flashlog.bnk 0x200000\nData.Set 0x201FF0 %Word 0x5770\n"
            "Data.Set 0x201F00 %Long 0x201FF0\nRegister.Set ER7 0x201F00\nRegister.Set ER0 0x201000\n"
            "FLASH.TARGET 0x200000 0x201000\n" + set32 + kSaveLog +
            "PRINT \"addr=\" Data.Long(D:0x201010) \" res=\" Data.Long(D:0x20101C) \" sp=\" Register(ER7)\n");
    ASSERT_NE(r.out.find("all=done"), std::string::npos) << r.out << r.err;
    calls = Calls(Read(dir.path / "log.res"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sp, 0x201F00u);
    EXPECT_NE(r.out.find("addr=400000 res=0 sp=201F00"), std::string::npos) << r.out;
}

// A step of an instruction that AUTO mode holds for flash: it runs from a slot of the routine's
// code area, the PC goes on behind the original, the flash stays pending and the slot's RAM is back.
TEST_F(FlashTarget, StepOutOfPendingFlashRunsFromTheScratchArea) {
    const Result r = Job("FLASH.TARGET 0x200000--0x201FFF flashalg.bnk\nFLASH.AUTO ALL\n"
                         "Data.Set 0x400000 %Long 0x79031234\nRegister.Set PC 0x400000\nRegister.Set ER3 0\nStep\n"
                         "PRINT \"pc=\" Register(PC) \" er3=\" Register(ER3) \" chip=\" Data.Long(D:0x400000)\n"
                         "FLASH.List\nData.SAVE.Binary ram.res 0x200000--0x201FFF\n");
    ASSERT_NE(r.out.find("all=done"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("pc=400004 er3=1234 chip=79031234"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pending"), std::string::npos) << r.out;
    EXPECT_TRUE(Read(dir.path / "ram.res") == Read(dir.path / "ram.bin"));
}

// A call runs on the host's interpreter instead: it pushes its return address and the PC goes
// to its target, while the flash stays pending.
TEST_F(FlashTarget, StepOfACallInPendingFlashRunsOnTheHost) {
    const Result r = Job("FLASH.TARGET 0x200000--0x201FFF flashalg.bnk\nFLASH.AUTO ALL\n"
                         "Data.Set 0x400000 %Long 0x5E401000\nRegister.Set PC 0x400000\nRegister.Set SP 0x210000\n"
                         "Step\nPRINT \"pc=\" Register(PC) \" sp=\" Register(SP) \" ret=\" Data.Long(D:0x20FFFC)\n"
                         "FLASH.List\nData.SAVE.Binary ram.res 0x200000--0x201FFF\n");
    ASSERT_NE(r.out.find("all=done"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("pc=401000 sp=20FFFC ret=400004"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pending"), std::string::npos) << r.out;
    EXPECT_TRUE(Read(dir.path / "ram.res") == Read(dir.path / "ram.bin"));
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
        // The chip refuses to erase a locked block, and the routine reports it.
        {"FLASH.TARGET 0x200000--0x201FFF flashalg.bnk\nFLASH.LOCK 0x410000--0x41FFFF\nFLASH.Erase 0x410000--0x41FFFF\n",
         "emulator flash erase error"},
    };
    for (const Row& row : rows) {
        const Result r = Job(row.job);
        EXPECT_NE((r.out + r.err).find(row.text), std::string::npos) << row.job << r.out << r.err;
        EXPECT_EQ(r.out.find("all=done"), std::string::npos) << row.job << r.out;
    }
}

// On a CPU with on-chip flash, the built-in routine of its blocks and the user's routine of the
// chip serve one pass side by side, and the user's setting stays for the passes after it.
TEST_F(FlashTarget, OnchipBlocksAndTheChipInOnePass) {
    std::string config = Read(dir.path / "config.zq7");
    const std::string chip = "SIMFLASH=I28F200S3";
    config.replace(config.find(chip), chip.size(), "SIMFLASH=ONCHIP\n" + chip);
    dir.Write("config.zq7", config);
    dir.Write("job.cmm",
              "SYStem.Down\nSYStem.CPU H8S2377\nSYStem.Up\nFLASH.Create 0x400000--0x43FFFF 0x10000 TARGET WORD\n"
              "FLASH.TARGET 0x200000--0x201FFF flashalg.bnk\nFLASH.Erase ALL\nFLASH.Program ALL\n"
              "Data.Set 0x100 %Long 0x11223344\nData.Set 0x400100 %Long 0x55667788\nFLASH.Program OFF\n"
              "FLASH.Program 0x400000--0x40FFFF\nData.Set 0x400200 %Long 0x99AABBCC\nFLASH.Program OFF\n"
              "PRINT \"flash=\" Data.Long(D:0x100) \" \" Data.Long(D:0x400100) \" \" Data.Long(D:0x400200)\nENDDO\n");
    const Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO job.cmm\nQUIT\n",
                            {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 120);
    EXPECT_NE(r.out.find("flash=11223344 55667788 99AABBCC"), std::string::npos) << r.out << r.err;
}

}  // namespace
