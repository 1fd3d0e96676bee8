// Simulation models through the program: the example timer and two crossed UARTs loaded with
// SIM.LOAD, a program built by the cross compiler polling the timer and sending "hello" from one
// UART to the other over port pins.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e_support.h"

using namespace e2e;

#ifdef ZQ7_E2E_PROGRAMS
constexpr bool kHavePrograms = true;
#else
constexpr bool kHavePrograms = false;
#define ZQ7_E2E_PROGRAMS ""
#endif

namespace {

constexpr std::uint64_t kPeriodPs = 1000 * 100000;   // 1,000 cycles of the 10 MHz clock 0

struct ClassRow {
    const char* suffix;
    const char* cpu;
};

TEST(ModelsE2e, TimerAndCrossedUartsCarryTheProgramsData) {
    if (!kHavePrograms) GTEST_SKIP() << "the H8 cross tools were not found";
    const std::string models = std::string(ZQ7_BINARY_DIR) + "/simmodels/";
    for (const ClassRow& c : {ClassRow{"h8300h", "H83048"}, ClassRow{"h8300s", "H8S2377"}}) {
        SCOPED_TRACE(c.cpu);
        Dir dir;
        dir.CopyDemoStart();
        dir.Write("job.cmm", "SYStem.Down\nSYStem.CPU " + std::string(c.cpu) + "\nSYStem.Up\n"
                             "Data.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/models-" + c.suffix + ".coff\n"
                             "Register.Set PC 0x100\n"
                             "SIM.LOAD " + models + "timer.so 0x400000 1000.\n"
                             "SIM.LOAD " + models + "uart.so 0x400100 8 9 10us \"a.log\"\n"
                             "SIM.LOAD " + models + "uart.so 0x400200 9 8 10us \"b.log\"\n"
                             "AREA.Create MODELS\nSIM.AREA MODELS\nSIM.AREA\n"
                             "Go\nWAIT !STATE.RUN() 20.s\n"
                             "SIM.TIMER\n"
                             "PRINT \"count=\" Data.Long(D:0xF000) \" run=\" STATE.RUN()\n"
                             "PRINT \"rt=\" RUNTIME.ACTUAL()\n"
                             "Data.SAVE.Binary res.bin 0xF000--0xF00F\n"
                             "SIM.UNLOAD other.so\n"
                             "SIM.UNLOAD " + models + "uart.so\nSIM.RESet\nENDDO\n");
        const Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO job.cmm\nQUIT\n",
                                {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // The program saw the count reach 10 and stopped polling there. (The parts of a PRINT
        // come out as lines of their own.)
        std::string flat = r.out;
        std::erase(flat, '\n');
        EXPECT_NE(flat.find("count=0A run=FALSE"), std::string::npos) << r.out;
        // The timer kept on while the UARTs worked; every expiry at a whole period from its start.
        unsigned count = 0;
        unsigned long long started = 0, last = 0;
        const std::size_t at = r.out.find("timer at 0x400000:");
        ASSERT_NE(at, std::string::npos) << r.out;
        ASSERT_EQ(std::sscanf(r.out.c_str() + at, "timer at 0x400000: count %u, started %llu, last %llu", &count,
                              &started, &last),
                  3);
        EXPECT_GT(count, 10u);
        EXPECT_EQ(last - started, count * kPeriodPs);
        // The run time is the simulated time: the program ended after the last expiry.
        const std::size_t rt = r.out.find("rt=");
        ASSERT_NE(rt, std::string::npos);
        const double seconds = std::stod(r.out.substr(rt + 3));
        EXPECT_GE(seconds * 1e12, static_cast<double>(last));
        EXPECT_LT(seconds * 1e12, static_cast<double>(last + kPeriodPs));
        // "hello" went over the pins into the other UART's data register and its log.
        EXPECT_EQ(Read(dir.path / "res.bin").substr(4, 6), std::string("hello\0", 6));
        EXPECT_EQ(Read(dir.path / "b.log"), "hello");
        EXPECT_EQ(Read(dir.path / "a.log"), "");
    }
}

// An open model list follows the models: a model unloaded leaves it.
TEST(ModelsE2e, AnOpenModelListLosesTheModelsUnloaded) {
    // The list's file column is narrower than a build folder's path: the model is loaded from a copy
    // in the test's own short folder so that its name shows whole.
    Dir dir;
    const std::string timer = (dir.path / "timer.so").string();
    std::filesystem::copy_file(std::string(ZQ7_BINARY_DIR) + "/simmodels/timer.so", timer);
    dir.Write("c.zq7", "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string input = "SYStem.CPU H8S2377\nSYStem.Up\nSIM.LOAD " + timer + " 0x400000 1000.\n"
                              "PRinTer.FileType ASCIIE\nWinPOS 0. 0. 100. 20.\nSIM.List\nPRinTer.FILE loaded.lst\nWinPRT\n"
                              "SIM.UNLOAD " + timer + "\nPRinTer.FILE unloaded.lst\nWinPRT\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string loaded = Read(dir.path / "loaded.lst"), unloaded = Read(dir.path / "unloaded.lst");
    EXPECT_NE(loaded.find("timer.so"), std::string::npos) << loaded << r.out;
    EXPECT_NE(unloaded.find("file"), std::string::npos) << unloaded << r.out;   // the same window, headed
    EXPECT_EQ(unloaded.find("timer"), std::string::npos) << unloaded;
}

}  // namespace
