// The debugger's smaller units as a user meets them on the built-in simulator: the MMU table over a
// compiled program's data, the clock settings and the run-time counter. The program's addresses
// come from the cross tools' symbol table.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "e2e_support.h"

#ifdef ZQ7_E2E_PROGRAMS

using namespace e2e;

namespace {

std::string Hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

class DebugUnits : public ::testing::Test {
protected:
    const std::string base = std::string(ZQ7_E2E_PROGRAMS) + "/runctl-h8300h";
    std::map<std::string, std::uint32_t> symbols;
    Dir dir;
    std::string out;

    void SetUp() override {
        std::istringstream nm(Read(base + ".nm"));
        for (std::string a, kind, name; nm >> a >> kind >> name;) symbols[name] = std::stoul(a, nullptr, 16);
        ASSERT_TRUE(symbols.count("_last")) << base;
    }
    // Runs the lines after the program is loaded; a script that ends in an error exits with 3.
    void Run(const std::string& lines, int code = 0) {
        std::filesystem::copy_file(base + ".coff", dir.path / "runctl.coff",
                                   std::filesystem::copy_options::overwrite_existing);
        dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
        const std::string script = "SYStem.CPU H83048\nSYStem.Up\nData.LOAD runctl.coff\nRegister.Set PC _start\n" + lines;
        dir.Write("run.cmm", script + "QUIT\n");
        Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "");
        ASSERT_EQ(r.code, code) << r.out << r.err;
        out = r.out;
    }
    // The word printed behind "@name ".
    std::string Seen(const std::string& name) const {
        auto at = out.find("@" + name + " ");
        if (at == std::string::npos) return "(missing)";
        std::istringstream s(out.substr(at + name.size() + 2));
        std::string w;
        s >> w;
        return w;
    }
};

TEST_F(DebugUnits, LogicalAccessesReachThePhysicalBytes) {
    const std::string last = Hex(symbols["_last"]);
    Run("Go\nWAIT !STATE.RUN() 2.s\n"
        "MMU.Create D:0x10000--0x100FF D:" + last + "\nMMU.ON\n"
        "PRINT \"@logical \" Data.Word(D:0x10000)\n"
        "Data.Set D:0x10000 %Word 0x1234\n"
        "PRINT \"@physical \" ADDRESS.OFFSET(MMU.PHYSICAL(D:0x10000))\n"
        "MMU.OFF\n"
        "PRINT \"@written \" Data.Word(D:" + last + ")\n"
        "PRINT \"@fpu \" FPUCR(\"x\")\n"
        "PRINT MMU(\"x\")\n", 3);
    // main left 16 in last: read through the logical address, then written there and dumped at
    // the physical one with translation off.
    ASSERT_EQ(Seen("logical"), "10") << out;
    EXPECT_EQ(Seen("written"), "1234") << out;
    EXPECT_EQ(std::stoul(Seen("physical"), nullptr, 16), symbols["_last"]) << out;
    EXPECT_EQ(Seen("fpu"), "0") << out;
    EXPECT_NE(out.find("unknown register"), std::string::npos) << out;   // this CPU has no MMU registers
}

// The clock of the simulated core is the bus frequency times the ratio; the JTAG group has no
// pins to show on the simulator.
TEST_F(DebugUnits, VcoSetsTheSimulatorClocks) {
    Run("PRINT \"@default \" VCO()\nVCO.Ratio 4\nVCO.BusFrequency 5MHz\nPRINT \"@bus \" VCO()\n"
        "VCO.Ratio 0\n", 3);
    EXPECT_EQ(Seen("default"), "10000000") << out;
    EXPECT_EQ(Seen("bus"), "20000000") << out;
    EXPECT_NE(out.find("vco frequency: 20.0MHz"), std::string::npos) << out;
    EXPECT_NE(out.rfind("value too small"), std::string::npos) << out;
    Run("JTAG.List\n", 3);
    EXPECT_NE(out.find("command locked"), std::string::npos) << out;
}

// The run time grows while the target runs (a branch to itself in the program's data) and stays
// when it stopped.
TEST_F(DebugUnits, RunTimeGrowsWhileRunningAndStaysAfterTheStop) {
    const std::string loop = Hex(symbols["_last"]);
    Run("Data.Set D:" + loop + " 0x40 0xFE\nRegister.Set PC " + loop + "\nRunTime.Init\n"
        "PRINT \"@init \" RUNTIME.ACTUAL() \" \" RUNTIME.REFA() \" \" RUNTIME.REFB() \" \" RUNTIME.LAST()\n"
        "Go\nWAIT 0.2s\nPRINT \"@run1 \" RUNTIME.ACTUAL()\nWAIT 0.2s\nPRINT \"@run2 \" RUNTIME.ACTUAL()\n"
        "Break\nWAIT !STATE.RUN() 2.s\nPRINT \"@stop1 \" RUNTIME.ACTUAL()\nWAIT 0.2s\n"
        "PRINT \"@stop2 \" RUNTIME.ACTUAL()\nRunTime.Init\nPRINT \"@again \" RUNTIME.ACTUAL()\n");
    const auto seconds = [&](const std::string& name) { return std::stod(Seen(name)); };
    EXPECT_NE(out.find("@init 0.000000000s 0.000000000s 0.000000000s 0.000000000s"), std::string::npos) << out;
    // Simulated time: how far it gets in a wall-clock wait depends on the machine's load.
    EXPECT_GT(seconds("run1"), 0.0) << out;
    EXPECT_GT(seconds("run2"), seconds("run1")) << out;
    EXPECT_GE(seconds("stop1"), seconds("run2")) << out;
    EXPECT_EQ(Seen("stop2"), Seen("stop1")) << out;
    EXPECT_EQ(seconds("again"), 0.0) << out;
}

// The cross tools' image of the program placed at 0x200000: its extended address lies past the
// image a file of its size can hold.
TEST_F(DebugUnits, PloadRefusesAnImagePlacedPastItsSize) {
    std::filesystem::copy_file(std::string(ZQ7_E2E_PROGRAMS) + "/runctl-high.hex", dir.path / "high.hex",
                               std::filesystem::copy_options::overwrite_existing);
    Run("SYStem.PLOAD high.hex\n", 3);
    EXPECT_NE(out.find("illegal file"), std::string::npos) << out;
}

}  // namespace

#endif
