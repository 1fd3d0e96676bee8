// The link as the program meets it: a module list the scan cannot trust ends the program with
// the scan's text and exit code 2; the Ethernet interface, a monitor and a driver library take
// the link; refusals and a silent interface end the program with their exit codes.
// GCC 12 reports false bounds on the small byte vectors these tests build once its inliner has
// seen their constant sizes (in the Release and sanitizer builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "e2e_support.h"
#include "link/firmware_file.h"
#include "link/adapter.h"
#include "link/farend/interface_farend.h"
#include "link/farend/monitor_farend.h"
#include "link/farend/simulated_adapter.h"
#include "link/transport/interface.h"
#include "link/message.h"
#include "link/scan.h"

using namespace e2e;

namespace {

// The demo run to its breakpoint at sum and one instruction on; the checks of what it prints.
const char kDemoScript[] = "SYStem.CPU H8S2338\nSYStem.Up\nData.LOAD demo.coff\nRegister.Set PC _start\n"
                           "Break.Set sum\nGo\nWAIT !STATE.RUN() 5.s\n"
                           "PRINT \"@sum \" ADDRESS.OFFSET(sum) \" @stop \" Register(PC)\n"
                           "Mode.Asm\nStep\nPRINT \"@step \" Register(PC)\nQUIT\n";

void ExpectStopAtSumAndStep(const Result& res) {
    ASSERT_EQ(res.code, 0) << res.out << res.err;
    auto word = [&](const std::string& key) -> unsigned long {
        const auto at = res.out.find("@" + key + " ");
        if (at == std::string::npos) return 0;
        return std::stoul(res.out.substr(at + key.size() + 2), nullptr, 16);
    };
    const unsigned long sum = word("sum");
    ASSERT_NE(sum, 0u) << res.out;
    EXPECT_EQ(word("stop"), sum) << res.out;
    // One instruction on: past sum's first one, still within the function.
    EXPECT_GT(word("step"), sum) << res.out;
    EXPECT_LT(word("step"), sum + 8) << res.out;
}

}  // namespace

TEST(LinkE2e, UntrustedModuleListsEndTheProgram) {
    struct Row {
        const char* adapter;
        const char* text;
    } rows[] = {
        {"SIMADAPTER=200", "Check port address for collisions.\nC8 FF "},
        {"SIMADAPTER=PARALLEL,34,1,8,12,16,17,18,19,20",
         "Check parallel port BIOS settings or try different mode.\n22 01 08 0C 10 11 12 13 14 FF "},
    };
    for (const Row& r : rows) {
        Dir dir;
        dir.Write("c.zq7", std::string("OS=\nID=scan\n\nRXN=\n") + r.adapter + "\n\n");
        dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
        Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
        EXPECT_EQ(res.code, 2) << r.adapter << res.out << res.err;
        const std::string all = res.out + res.err;
        EXPECT_NE(all.find("KORVEL device scan failed.\n"), std::string::npos) << all;
        EXPECT_NE(all.find(r.text), std::string::npos) << all;
        EXPECT_EQ(all.find("still here"), std::string::npos) << all;
    }
}

// A line no link driver knows ends the start-up with the line and the driver's text.
TEST(LinkE2e, AnUnknownLineOfALinkSectionEndsTheStartUp) {
    for (const char* section : {"RXN=", "RCL=NETASSIST"}) {
        Dir dir;
        dir.Write("c.zq7", std::string("OS=\nID=x\n\n") + section + "\nNOTHING=1\n\n");
        dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
        const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
        EXPECT_EQ(res.code, 2) << section << res.out << res.err;
        const std::string all = res.out + res.err;
        EXPECT_NE(all.find("NOTHING=1 (error:syntax error)"), std::string::npos) << section << all;
        EXPECT_EQ(all.find("still here"), std::string::npos) << section << all;
    }
}

TEST(LinkE2e, AcceptedModuleListsLeaveTheProgramRunning) {
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=scan\n\nRXN=\nSIMADAPTER=12,170\n\n");
    dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
    Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    EXPECT_EQ(res.code, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("still here"), std::string::npos) << res.out << res.err;
}

// A debug interface alone is served by the host-side back end, which has no power probe for the
// status poll: the poll's failure clears the power mark instead of taking the system down and
// attaching again on every pass. (The build's firmware file holds no interface image, so the start
// itself still stops at the configuration error.)
TEST(LinkE2e, TheDebugInterfaceAloneDoesNotLoopOnLinkFailures) {
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=dbg\n\nKEY=\n\nRXN=\nSIMADAPTER=32\n\n");
    dir.Write("j.cmm", "QUIT\n");
    Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "QUIT\n", {}, 5);
    const std::string all = res.out + res.err;
    EXPECT_EQ(all.find("fatal error"), std::string::npos) << all;
    EXPECT_LT(std::count(all.begin(), all.end(), '\n'), 20) << all;
}

// After that failed start the take-down at the end stops at the same configuration error: QUIT
// typed, and the end of the input, still end the program.
TEST(LinkE2e, AStartThatFailedOnTheInterfaceImageStillQuits) {
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=dbg\n\nKEY=\n\nRXN=\nSIMADAPTER=32\n\n");
    for (const char* input : {"PRINT \"typed\"\nQUIT\n", ""}) {
        const Result res = RunZq7(dir, {"-c", "c.zq7"}, input, {}, 10);
        EXPECT_EQ(res.code, 0) << input << res.out << res.err;
        EXPECT_NE(res.out.find("emulator configuration error"), std::string::npos) << res.out;
    }
}

TEST(LinkE2e, TheEthernetInterfaceConnectsOrItsRefusalEndsTheProgram) {
    FarInterface far;
    far.firmwareRuns = true;
    LINK_SimAdapterSetModules({12, 170});
    far.onMessage = LINK_FarEndSimulatedAdapter;
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=net\n\nRXN=\nNET\nNODE=127.0.0.1\nPORT=" + std::to_string(far.Port()) + "\n\n");
    dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
    Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    EXPECT_EQ(res.code, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("still here"), std::string::npos) << res.out << res.err;

    far.connectType = 0x23;
    const std::uint8_t usb[4] = {1, 1, 1, 4};
    std::memcpy(far.refusal, usb, 4);
    res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    EXPECT_EQ(res.code, 2) << res.out << res.err;
    const std::string all = res.out + res.err;
    EXPECT_NE(all.find("FATAL ERROR from device-driver: QUARNEX already in use by USB Interface"), std::string::npos) << all;
    EXPECT_EQ(all.find("still here"), std::string::npos) << all;
}

TEST(LinkE2e, AnInterfaceThatFallsSilentAsksAndTheKeySectionAborts) {
    FarInterface far;
    far.silentAfterConnect = true;
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=net\n\nKEY=\nLINKERROR=ABORT\n\nRXN=\nNET\nNODE=127.0.0.1\nPORT=" +
                           std::to_string(far.Port()) + "\n\n");
    dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    EXPECT_EQ(res.code, 1) << res.out << res.err;
    const std::string all = res.out + res.err;
    EXPECT_NE(all.find("Communication with QUARNEX failed, trying..."), std::string::npos) << all;
    EXPECT_EQ(all.find("still here"), std::string::npos) << all;
}

#ifdef ZQ7_LINK_DLLS
TEST(LinkE2e, ADriverLibraryTakesTheLink) {
    Dir dir;
    dir.Write("c.zq7", std::string("OS=\nID=dll\n\nRXN=DLL ") + ZQ7_LINK_DLLS + "/libzq7link.so fast\n\n");
    dir.Write("j.cmm", "SYStem.Up\nData.Set 0x400 %Byte 0x5A\nPRINT \"byte \" Data.Byte(0x400)\nQUIT\n");
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    EXPECT_EQ(res.code, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("byte 5A"), std::string::npos) << res.out << res.err;
}

#ifdef ZQ7_DEMO_PROGRAM
// A library whose target is the H8 simulator: the demo loads, stops at sum and steps through it.
TEST(LinkE2e, TheDemoIsDebuggedThroughADriverLibrary) {
    Dir dir;
    std::filesystem::copy_file(ZQ7_DEMO_PROGRAM, dir.path / "demo.coff");
    dir.Write("c.zq7", std::string("OS=\nID=dll\n\nKEY=\n\nRXN=DLL ") + ZQ7_LINK_DLLS + "/libzq7link_iss.so fast\n\n");
    dir.Write("j.cmm", kDemoScript);
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    ExpectStopAtSumAndStep(res);
}
#endif
#endif

TEST(LinkE2e, AMonitorOverUdpTakesTheLink) {
    FarMonitor far("127.0.0.2", 0);
    ASSERT_TRUE(far.Ok());
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=mon\n\nRXN=NET 127.0.0.2:" + std::to_string(far.Port()) + "\n\n");
    dir.Write("j.cmm", "SYStem.Up\nData.Set 0x400 %Byte 0x5A\nPRINT \"byte \" Data.Byte(0x401)\nQUIT\n");
    far.memory[0x401] = 0xA5;
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    EXPECT_EQ(res.code, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("byte 0A5"), std::string::npos) << res.out << res.err;
    EXPECT_EQ(far.memory[0x400], 0x5A);
}

#ifdef ZQ7_DEMO_PROGRAM
// A monitor on UDP whose target is the H8 simulator: the demo loads, the run to sum is announced
// by the monitor and found by the status poll, and a step goes on from there.
TEST(LinkE2e, TheDemoIsDebuggedThroughAMonitor) {
    SimMonitorTarget target;
    FarMonitor far("127.0.0.2", 0);
    ASSERT_TRUE(far.Ok());
    far.target = &target;
    target.Attach();
    Dir dir;
    std::filesystem::copy_file(ZQ7_DEMO_PROGRAM, dir.path / "demo.coff");
    dir.Write("c.zq7", "OS=\nID=mon\n\nKEY=\n\nRXN=NET 127.0.0.2:" + std::to_string(far.Port()) + "\n\n");
    dir.Write("j.cmm", kDemoScript);
    ExpectStopAtSumAndStep(RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {}, 60));
    // The run went as the monitor's go request (with the registers), and only its stop ended it.
    bool went = false;
    for (const auto& r : far.Requests()) went = went || (r.size() > 9 && r[0] == 5);
    EXPECT_TRUE(went);
}
#endif

TEST(LinkE2e, AMonitorOnASerialLine) {
    int master = -1, slave = -1;
    char name[64];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    {
        FarMonitor far(master);
        far.memory[0x10] = 0x3C;
        Dir dir;
        dir.Write("c.zq7", std::string("OS=\nID=ser\n\nRXN=") + name + " baud=115200\n\n");
        dir.Write("j.cmm", "SYStem.Up\nPRINT \"byte \" Data.Byte(0x10)\nQUIT\n");
        const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
        EXPECT_EQ(res.code, 0) << res.out << res.err;
        EXPECT_NE(res.out.find("byte 3C"), std::string::npos) << res.out << res.err;
    }
    close(slave);
    close(master);
}

// The VOTH emulator's controller behind the Ethernet interface (the far end in this process passes
// every message to its simulated adapter, which holds no target memory): the system comes up and
// PERFTEST measures the link, its asynchronous writes collected as they complete.
TEST(LinkE2e, TheSystemComesUpOverTheEthernetInterfaceAndPerftestMeasuresIt) {
    FarInterface far;
    far.firmwareRuns = true;
    LINK_SimAdapterSetModules({48});
    far.onMessage = LINK_FarEndSimulatedAdapter;
    Dir dir;
    std::filesystem::create_directory(dir.path / "sys");
    WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
    std::filesystem::copy_file(std::string(ZQ7_BINARY_DIR) + "/man.zq7", dir.path / "sys" / "man.zq7");
    // The simulated controller reads its firmware where the program does.
    HOST_SetSystemDir((dir.path / "sys").string().c_str());
    dir.Write("c.zq7", "OS=\nID=net\n\nRXN=\nNET\nNODE=127.0.0.1\nPORT=" + std::to_string(far.Port()) + "\n\n");
    dir.Write("j.cmm",
              "SYStem.Up\nPRINT \"@up \" SYSTEM.UP()\nPERFTEST\nQUIT\n");
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string() + "/"}, 60);
    HOST_SetSystemDir("");
    ASSERT_EQ(res.code, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("@up TRUE"), std::string::npos) << res.out;
    unsigned long long packets = 0, up = 0, down = 0;
    const auto line = res.out.find("packets/sec");
    ASSERT_NE(line, std::string::npos) << res.out;
    const std::string perf = res.out.substr(res.out.rfind('\n', line) + 1);
    ASSERT_EQ(std::sscanf(perf.c_str(), "%llu packets/sec, %llu bytes/sec upload, %llu bytes/sec download.", &packets, &up, &down), 3) << perf;
    EXPECT_GT(packets, 0u);
    EXPECT_GT(up, 0u);
    EXPECT_GT(down, 0u);
}

#ifdef ZQ7_DEMO_PROGRAM
// The demo debugged over the Ethernet interface, the VOTH emulator's controller and its CPU behind
// the far end: it loads, runs to the breakpoint at sum and steps on from there.
TEST(LinkE2e, TheDemoStopsAtSumAndStepsOverTheEthernetInterface) {
    FarInterface far;
    far.firmwareRuns = true;
    LINK_SimAdapterSetModules({48});
    // The far end's controller passes the emulator's messages to the VOTH model once it knows it.
    LINK_ScanModuleBus();
    far.onMessage = LINK_FarEndSimulatedAdapter;
    Dir dir;
    std::filesystem::create_directory(dir.path / "sys");
    WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
    std::filesystem::copy_file(std::string(ZQ7_BINARY_DIR) + "/man.zq7", dir.path / "sys" / "man.zq7");
    HOST_SetSystemDir((dir.path / "sys").string().c_str());
    std::filesystem::copy_file(ZQ7_DEMO_PROGRAM, dir.path / "demo.coff");
    dir.Write("c.zq7", "OS=\nID=net\n\nKEY=\n\nRXN=\nNET\nNODE=127.0.0.1\nPORT=" + std::to_string(far.Port()) + "\n\n");
    dir.Write("j.cmm", kDemoScript);
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string() + "/"}, 60);
    HOST_SetSystemDir("");
    LINK_ResetScanForTests();
    ExpectStopAtSumAndStep(res);
}
#endif

// IFTEST with one of its options runs that measurement alone and prints its rate over the time
// that measurement took.
TEST(LinkE2e, IftestWithOneOptionPrintsThatRateAlone) {
    struct Row {
        const char* option;
        const char* shown;
        const char* absent;
    } rows[] = {{"/Download", "download: ", "upload: "}, {"/Upload", "upload: ", "download: "}};
    for (const Row& r : rows) {
        Dir dir;
        dir.Write("c.zq7", "OS=\nID=ift\n\nRXN=SIM\n\n");
        dir.Write("j.cmm", std::string("B::\nIFTEST ") + r.option + "\nQUIT\n");
        const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {}, 30);
        ASSERT_EQ(res.code, 0) << res.out << res.err;
        const auto at = res.out.find(r.shown);
        ASSERT_NE(at, std::string::npos) << r.option << res.out;
        EXPECT_GT(std::stoul(res.out.substr(at + std::strlen(r.shown))), 0u) << res.out;
        EXPECT_EQ(res.out.find(r.absent), std::string::npos) << r.option << res.out;
        EXPECT_EQ(res.out.find("latency: "), std::string::npos) << r.option << res.out;
    }
}

// SYStem.Option DIAG prints the log of a failed monitor exchange: a read from a monitor that never
// answers leaves its receive time-outs and the end of the retries on the message line.
TEST(LinkE2e, TheDiagOptionPrintsTheLogOfAFailedMonitorExchange) {
    for (const bool diag : {false, true}) {
        FarMonitor far("127.0.0.2", 0);
        ASSERT_TRUE(far.Ok());
        far.silent = true;
        Dir dir;
        dir.Write("c.zq7", "OS=\nID=mon\n\nRXN=NET 127.0.0.2:" + std::to_string(far.Port()) + "\n\n");
        dir.Write("j.cmm", std::string("SYStem.Option DIAG ") + (diag ? "ON" : "OFF") + "\nSYStem.Up\nPRINT Data.Byte(0x10)\nQUIT\n");
        const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {}, 60);
        const std::string all = res.out + res.err;
        EXPECT_EQ(all.find("receive timeout") != std::string::npos, diag) << all;
        EXPECT_EQ(all.find("retries failed") != std::string::npos, diag) << all;
    }
}

// On a monitor every view of ER7 reaches the target when it is set (the go carries ER0-ER6
// only): the monitor's stack pointer holds the whole new ER7.
TEST(LinkE2e, EveryViewOfEr7ReachesTheMonitorWhenSet) {
    struct Row {
        const char* set;
        std::uint32_t er7;
    } rows[] = {
        {"Register.Set ER7 0x3000", 0x3000},
        {"Register.Set SP 0x12345678\nRegister.Set R7 0x1111", 0x12341111},
        {"Register.Set SP 0x12345678\nRegister.Set E7 0x2222", 0x22225678},
    };
    for (const Row& r : rows) {
        FarMonitor far("127.0.0.2", 0);
        ASSERT_TRUE(far.Ok());
        Dir dir;
        dir.Write("c.zq7", "OS=\nID=mon\n\nRXN=NET 127.0.0.2:" + std::to_string(far.Port()) + "\n\n");
        dir.Write("j.cmm", std::string("SYStem.Up\n") + r.set + "\nQUIT\n");
        const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
        ASSERT_EQ(res.code, 0) << res.out << res.err;
        EXPECT_EQ(LINK_GetBE32(far.registers.data()), r.er7) << r.set;
    }
}

// The ring-kind emulator (type 37) on the simulated adapter comes up from the build's firmware
// file without an error: its identification answers at the first read, and its status has the
// target powered.
TEST(LinkE2e, TheRingKindEmulatorComesUpWithoutAnError) {
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=ring\n\nKEY=\n\nRXN=\nSIMADAPTER=37\n\n");
    dir.Write("j.cmm", "B::\nSYStem.Up\nPRINT \"@up \" SYSTEM.UP() \" @power \" STATE.POWER()\nQUIT\n");
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {std::string("ZQ7SYS=") + ZQ7_BINARY_DIR}, 30);
    ASSERT_EQ(res.code, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("@up TRUE  @power TRUE"), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find("emulator timeout"), std::string::npos) << res.out;
}

// IFCONFIG's address rows show their whole labels: the two host rows can be told apart.
TEST(LinkE2e, IfconfigShowsTheAddressRowsWholeLabels) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("j.cmm", "IFCONFIG\nSCREEN\nQUIT\n");
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {}, 30);
    ASSERT_EQ(res.code, 0) << res.out << res.err;
    const std::string screen = Read(dir.path / "screen.txt");
    const std::vector<std::string> rows = WindowRows(screen, "IFCONFIG");
    ASSERT_GE(rows.size(), 4u) << screen;
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
              (std::vector<std::string>{"form: ip address <>", "form: phy address <>", "form: host ip address <>",
                                        "form: host phy address <>"}))
        << screen;
}

// On the ring-kind emulator a register write reaches the target, the first after the attach (which
// writes the whole set before it) as well as the later ones, and a byte register changes its byte.
TEST(LinkE2e, RegisterWritesReachTheRingKindEmulator) {
    struct Row {
        const char* sets;
        const char* shown;
    } rows[] = {
        {"Register.Set ER3 0x11223344\nRegister.Set ER0 0x55667788\n", "@er0 55667788 @er3 11223344\n"},
        {"Register.Set ER0 0x11223344\nRegister.Set R0H 0x55\n", "@er0 11225544 @er3 0\n"},
    };
    for (const Row& r : rows) {
        Dir dir;
        dir.Write("c.zq7", "OS=\nID=ring\n\nKEY=\n\nRXN=\nSIMADAPTER=37\n\n");
        dir.Write("j.cmm", std::string("B::\nSYStem.CPU H8S2377\nSYStem.Up\n") + r.sets +
                               "PRINT \"@er0 \" Register(ER0) \" @er3 \" Register(ER3)\nQUIT\n");
        const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {std::string("ZQ7SYS=") + ZQ7_BINARY_DIR}, 30);
        ASSERT_EQ(res.code, 0) << res.out << res.err;
        EXPECT_NE(res.out.find(r.shown), std::string::npos) << r.sets << res.out;
    }
}

// Opening the Ethernet interface checks the adapter (its code comes as the answer's length) and
// its version: a check code that is not fine, or another version, ends the program with its text.
TEST(LinkE2e, TheEthernetInterfaceIsCheckedAndItsVersionComparedAtTheOpen) {
    struct Row {
        std::size_t checkAnswer;   // bytes answered to the check: its code
        std::uint16_t version;
        int code;
        const char* shown;
    } rows[] = {
        {0, 0x0115, 0, "still here"},
        {2, 0x0115, 2, "Cannot access SOLTIX Adapter."},
        {11, 0x0115, 2, "Unknown return code (11) from hardware driver"},
        {0, 0x0114, 2, "Version of fcc.zq7 file does not match program version."},
    };
    for (const Row& r : rows) {
        FarInterface far;
        far.firmwareRuns = true;
        LINK_SimAdapterSetModules({12, 170});
        far.onMessage = [&r](std::uint16_t address, std::uint8_t code, const std::vector<std::uint8_t>& payload) {
            std::vector<std::uint8_t> answer = LINK_FarEndSimulatedAdapter(address, code, payload);
            if (payload[LM_COMMAND] == ADAPTER_CMD_CHECK) answer.assign(r.checkAnswer, 0);
            if (payload[LM_COMMAND] == ADAPTER_CMD_VERSION) {
                answer[LM_DATA] = static_cast<std::uint8_t>(r.version);
                answer[LM_DATA + 1] = static_cast<std::uint8_t>(r.version >> 8);
            }
            return answer;
        };
        Dir dir;
        dir.Write("c.zq7", "OS=\nID=net\n\nRXN=\nNET\nNODE=127.0.0.1\nPORT=" + std::to_string(far.Port()) + "\n\n");
        dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
        const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
        const std::string all = res.out + res.err;
        EXPECT_EQ(res.code, r.code) << r.shown << all;
        EXPECT_NE(all.find(r.shown), std::string::npos) << all;
        int checks = 0, versions = 0;
        for (const auto& q : far.Requests()) {
            if (q.kind != IF_KIND_MESSAGE || q.code != ADAPTER_REQ_ADAPTER || q.payload.size() <= LM_COMMAND) continue;
            checks += q.payload[LM_COMMAND] == ADAPTER_CMD_CHECK;
            versions += q.payload[LM_COMMAND] == ADAPTER_CMD_VERSION;
        }
        EXPECT_EQ(checks, 1) << r.shown;
        EXPECT_EQ(versions, r.checkAnswer == 0 ? 1 : 0) << r.shown;
    }
}

// COMPRESS after NET switches the coding on: the Ethernet interface's adapter messages go as coded
// words, each send logged in diag.zq7, and the program works through them as without.
TEST(LinkE2e, CompressAfterNetCodesTheEthernetInterfacesMessages) {
    FarInterface far;
    far.firmwareRuns = true;
    LINK_SimAdapterSetModules({12, 170});
    far.onMessage = LINK_FarEndSimulatedAdapter;
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=net\n\nRXN=\nNET\nCOMPRESS\nDIAG\nNODE=127.0.0.1\nPORT=" + std::to_string(far.Port()) + "\n\n");
    dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
    const Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    ASSERT_EQ(res.code, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("still here"), std::string::npos) << res.out << res.err;
    int coded = 0, plain = 0;
    for (const auto& q : far.Requests()) {
        if (q.kind == IF_KIND_COMMAND || q.code == IF_REQ_VERSION_TEXT) continue;
        (q.kind == IF_KIND_COMPRESSED ? coded : plain) += 1;
    }
    EXPECT_GE(coded, 3);   // the check, the version and the identification at least
    EXPECT_EQ(plain, 0);
    EXPECT_NE(Read(dir.path / "diag.zq7").find("send:: cmd: 00, len: 16("), std::string::npos);
}
