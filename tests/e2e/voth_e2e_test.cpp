// The debugger on the simulated VOTH emulator as a user meets it: the controller boots from a
// firmware file of the system folder, the pod's CPUs are offered, and a compiled program run in
// flag memory leaves the read and write flags of what its source reads and writes.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "e2e_support.h"
#include "link/firmware_file.h"

#ifdef ZQ7_E2E_PROGRAMS

using namespace e2e;

namespace {

class VothE2e : public ::testing::Test {
protected:
    const std::string base = std::string(ZQ7_E2E_PROGRAMS) + "/runctl-h8300h";
    std::map<std::string, std::uint32_t> symbols;
    Dir dir;
    std::string out;

    void SetUp() override {
        std::istringstream nm(Read(base + ".nm"));
        for (std::string a, kind, name; nm >> a >> kind >> name;) symbols[name] = std::stoul(a, nullptr, 16);
        ASSERT_TRUE(symbols.count("_last")) << base;
        std::filesystem::create_directory(dir.path / "sys");
        WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
        std::filesystem::copy_file(base + ".coff", dir.path / "runctl.coff");
        dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=\nSIMADAPTER=48\n\n");
    }
    void Run(const std::string& lines, int code = 0) {
        dir.Write("run.cmm", lines + "QUIT\n");
        Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string() + "/"});
        ASSERT_EQ(r.code, code) << r.out << r.err;
        out = r.out;
    }
    std::string Seen(const std::string& name) const {
        auto at = out.find("@" + name + " ");
        if (at == std::string::npos) return "(missing)";
        std::istringstream s(out.substr(at + name.size() + 2));
        std::string w;
        s >> w;
        return w;
    }
    std::string Hex(const char* name, int plus = 0) {
        std::ostringstream s;
        s << "0x" << std::hex << std::uppercase << symbols[name] + static_cast<std::uint32_t>(plus);
        return s.str();
    }
};

TEST_F(VothE2e, ARunLeavesTheFlagsOfWhatTheSourceReadsAndWrites) {
    const std::string counter = "D:" + Hex("_counter") + "--" + Hex("_counter", 1);
    const std::string last = "D:" + Hex("_last") + "--" + Hex("_last", 1);
    Run("PRINT \"@voth \" VOTH()\n"
        "SYStem.CPU H8S2338\nSYStem.Up\n"
        "PRINT \"@ram \" MAP.RAMSIZE()\n"
        "MAP.Flag " + Hex("_counter") + "--" + Hex("_last", 1) + "\n"
        "Data.LOAD runctl.coff\nRegister.Set PC _start\nRegister.Set SP _stack_top\n"
        "Go\nWAIT !STATE.RUN() 2.s\n"
        "PRINT \"@cw \" FLAG.WRITE(" + counter + ") \" @cr \" FLAG.READ(" + counter + ")\n"
        "PRINT \"@lw \" FLAG.WRITE(" + last + ") \" @lr \" FLAG.READ(" + last + ")\n"
        "STOre f.cmm FLAG\nFlag.Init\n"
        "PRINT \"@cleared \" FLAG.WRITE(" + counter + ")\n"
        "DO f.cmm\n"
        "PRINT \"@replayed \" FLAG.WRITE(" + last + ") FLAG.READ(" + last + ")\n");
    EXPECT_EQ(Seen("voth"), "TRUE") << out;
    EXPECT_EQ(Seen("ram"), "2097152") << out;
    // counter is written on every pass and never read; last is written and read back.
    EXPECT_EQ(Seen("cw"), "2") << out;
    EXPECT_EQ(Seen("cr"), "0") << out;
    EXPECT_EQ(Seen("lw"), "2") << out;
    EXPECT_EQ(Seen("lr"), "2") << out;
    EXPECT_EQ(Seen("cleared"), "0") << out;
    EXPECT_NE(Read(dir.path / "f.cmm").find("F.S P:" + Hex("_last") + "--" + Hex("_last", 1) + " /FLAG READ WRITE"),
              std::string::npos)
        << Read(dir.path / "f.cmm");
    EXPECT_EQ(Seen("replayed"), "22") << out;
}

// A write breakpoint goes into the break memory: the program stops at its first write of counter,
// before it writes last; without it the program runs to its end.
// The counter's default input on the emulator is the CPU clock: GO measures the clock the
// emulator runs at, after the VCO changed it too, within the gate's resolution.
TEST_F(VothE2e, TheCounterMeasuresTheEmulatorsCpuClock) {
    Run("SYStem.CPU H8S2338\nSYStem.Up\n"
        "Count.Select\nCount.Mode Frequency\nCount.Gate 10.ms\nCount.GO\nPRINT \"@cpu \" COUNT.VALUE()\n"
        "VCO.Frequency 12.MHz\nCount.GO\nPRINT \"@vco \" COUNT.VALUE()\n"
        "Count.Select Trigger\nCount.GO\nPRINT \"@trigger \" COUNT.VALUE()\n");
    struct Case {
        const char* name;
        double hz;
    } const cases[] = {{"cpu", 20e6}, {"vco", 12e6}, {"trigger", 0}};
    for (const Case& c : cases) {
        // One count of the 10 ms gate is 16 (the prescaler) / 5 ms: 3,200 Hz.
        EXPECT_NEAR(std::stod(Seen(c.name)), c.hz, 3200) << c.name << out;
    }
}

TEST_F(VothE2e, AWriteBreakpointStopsTheProgramAtTheAccess) {
    const std::string counter = "D:" + Hex("_counter") + "--" + Hex("_counter", 1);
    const std::string start = "SYStem.CPU H8S2338\nSYStem.Up\nData.LOAD runctl.coff\nRegister.Set PC _start\n"
                              "Register.Set SP _stack_top\nData.Set " + counter + " %Word 0x55\n";
    const std::string report = "WAIT !STATE.RUN() 2.s\nPRINT \"@counter \" Data.Word(D:" + Hex("_counter") +
                               ") \" @last \" Data.Word(D:" + Hex("_last") + ")\n";
    Run(start + "Break.Set " + counter + " /Write\nGo\n" + report);
    EXPECT_EQ(Seen("counter"), "0") << out;
    EXPECT_EQ(Seen("last"), "0") << out;
    Run(start + "Go\n" + report);
    EXPECT_EQ(Seen("counter"), "3") << out;
    EXPECT_EQ(Seen("last"), "10") << out;   // 16, printed in hexadecimal
}

// BusSnoop on the VOTH emulator: the emulator counts every executed instruction into the
// function it lies in, so hot() has exactly its share of hot's and cold's instructions, 7 to 3.
TEST_F(VothE2e, BusSnoopCountsEachInstructionIntoItsFunction) {
    std::filesystem::copy_file(std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s.coff", dir.path / "hotcold.coff");
    Run("SYStem.CPU H8S2338\nSYStem.Up\nData.LOAD.COFF hotcold.coff /INT16\nRegister.Set PC _start\n"
        "PERF.METHOD BusSnoop\nPERF.Mode Function\nPERF.Gate 0.5s\nPERF.List\nGo\nWAIT 3.s\nBreak\n"
        "PRinTer.FileType ASCIIE\nWinPOS 0. 0. 100. 12.\nPRinTer.FILE perf.lst\nPERF.List\nWinPRT\n"
        "STOre p.cmm PERF\n");
    const std::string printed = Read(dir.path / "perf.lst");
    double hot = -1, cold = -1;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, ratio;
        // A row's measured range stands left of its name.
        if (!(words >> name) || (name.find("--") != std::string::npos && !(words >> name)) || !(words >> ratio)) continue;
        if (name == "hot") hot = std::stod(ratio);
        if (name == "cold") cold = std::stod(ratio);
    }
    ASSERT_GT(hot + cold, 90) << printed << out;
    EXPECT_NEAR(100 * hot / (hot + cold), 70, 1) << printed;
    EXPECT_NE(Read(dir.path / "p.cmm").find("PERF.METHOD BUSSNOOP"), std::string::npos);
}

}  // namespace

#endif
