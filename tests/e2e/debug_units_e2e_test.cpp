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
        std::filesystem::copy_file(base + ".coff", dir.path / "runctl.coff");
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

}  // namespace

#endif
