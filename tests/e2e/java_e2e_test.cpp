// Java VM awareness on the built-in simulator: zq7 debugs a small bytecode interpreter whose stop
// point is the function that runs one bytecode, with the VM instruction pointer in a static. The
// addresses come from the cross tools' symbol table; the values from what the interpreter did.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "e2e_support.h"

#ifdef ZQ7_BCVM

using namespace e2e;

namespace {

std::string Hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

class JavaVm : public ::testing::Test {
protected:
    std::map<std::string, std::uint32_t> sym;
    Dir dir;
    std::string out;

    void SetUp() override {
        std::istringstream nm(Read(std::string(ZQ7_BCVM) + ".nm"));
        for (std::string a, kind, name; nm >> a >> kind >> name;) sym[name] = std::stoul(a, nullptr, 16);
        ASSERT_TRUE(sym.count("_vm_step") && sym.count("_main") && sym.count("_bc_code") && sym.count("_vm_ip"));
    }
    std::uint32_t Code(std::uint32_t offset) { return sym["_bc_code"] + offset; }

    // Loads the interpreter with the PC at its start and runs the lines; every Go and Step line
    // waits for the stop, and each "?NAME" line prints the PC, the VM instruction pointer
    // variable, local 0 and the count of bytecodes run under that name.
    void Run(const std::string& lines) {
        std::filesystem::copy_file(std::string(ZQ7_BCVM) + ".coff", dir.path / "bcvm.coff");
        std::string script = "SYStem.CPU H83048\nSYStem.Up\nData.LOAD bcvm.coff\nRegister.Set PC _start\n";
        std::istringstream in(lines);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l[0] == '?')
                l = std::string("PRINT \"@") + l.substr(1) + " \" REGISTER(PC) \" \" Data.Long(D:" + Hex(sym["_vm_ip"]) +
                    ") \" \" Data.Long(D:" + Hex(sym["_vm_local"]) + ") \" \" Data.Word(D:" +
                    Hex(sym["_vm_count"]) + ")";
            else if (l.rfind("Go", 0) == 0 || l.rfind("Step", 0) == 0)
                l += "\nWAIT !STATE.RUN() 2.s";
            script += l + "\n";
        }
        dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nRXN=SIM\n\n");
        Result r = RunZq7(dir, {"-c", "c.zq7"}, script + "QUIT\n");
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        ASSERT_NE(r.out.find("(COFF) loaded."), std::string::npos) << r.out;
        out = r.out;
    }
    // PC, VM IP variable, local 0, bytecodes run (all ~0 when missing).
    std::vector<std::uint32_t> Seen(const std::string& name) const {
        auto at = out.find(std::string("@") + name + " ");
        std::vector<std::uint32_t> v(4, ~0u);
        if (at == std::string::npos) return v;
        std::istringstream s(out.substr(at + name.size() + 2));
        for (auto& x : v) {
            std::string w;
            s >> w;
            x = static_cast<std::uint32_t>(std::stoul(w, nullptr, 16));
        }
        return v;
    }
    std::string Awareness() {
        const std::string vm = Hex(sym["_vm_step"]) + "--" + Hex(sym["_main"] - 1);
        return std::string("Java.ON\nJava.MAP.VM ") + vm + "\nJava.MAP.VMStop " + Hex(sym["_vm_step"]) +
               "\nJava.MAP.IP STATIC " + Hex(sym["_vm_ip"]) + " " + vm + "\nJava.MAP.ByteCode " +
               Hex(Code(0)) + "--" + Hex(Code(0x11)) + "\n";
    }
};

TEST_F(JavaVm, GoJavaStopsAtBytecodesAndStepsRunOneEach) {
    Run(std::string("Go.Java\n") + Awareness() + "Go.Java\n?go\nStep\n?s1\nStep\n?s2\nStep.Over\n?over\nStep\n?s3\n" +
        "Register.Set PC _start\nGo.Java\nStep 3\n?into\n");
    // Refused while awareness is off: nothing ran.
    EXPECT_NE(out.find("command locked"), std::string::npos) << out;
    using V = std::vector<std::uint32_t>;
    const std::uint32_t stop = sym["_vm_step"];
    // The first VM stop: no bytecode run yet, the VM instruction pointer at the program's start.
    EXPECT_EQ(Seen("go"), (V{stop, Code(0), 0, 0})) << out;
    // Each step runs exactly one bytecode: iconst_2, then istore_0 (local 0 = 2).
    EXPECT_EQ(Seen("s1"), (V{stop, Code(1), 0, 1})) << out;
    EXPECT_EQ(Seen("s2"), (V{stop, Code(2), 2, 2})) << out;
    // Over jsr: the subroutine's seven bytecodes ran (local 0 + 10), the stop is behind the call.
    EXPECT_EQ(Seen("over"), (V{stop, Code(5), 12, 9})) << out;
    EXPECT_EQ(Seen("s3"), (V{stop, Code(8), 13, 10})) << out;
    // A step on the jsr enters the subroutine.
    EXPECT_EQ(Seen("into"), (V{stop, Code(9), 2, 3})) << out;
}

// The map window as the screen model holds it at the end: from its title to the next window.
std::string MapWindow(const std::string& screen) {
    const auto at = screen.find("Java.MAP.List");
    if (at == std::string::npos) return "(no window)";
    const auto next = screen.find("\nwindow ", at);
    return screen.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

TEST_F(JavaVm, LoadAttrMarksTheBytecodeSectionAndListShowsTheMap) {
    Run(Awareness() + "Java.MAP.List\n");
    // The interpreter's range with its descriptor, the stop point, and the bytecode.
    const std::string aware = MapWindow(Read(dir.path / "screen.txt"));
    EXPECT_NE(aware.find(std::string(" vm STATIC ") + Hex(sym["_vm_ip"])), std::string::npos) << aware;
    EXPECT_NE(aware.find("vmstop"), std::string::npos) << aware;
    EXPECT_EQ(out.find("vmstop"), std::string::npos) << "the list is a window, not area text";

    // After LOADATTR only the section of bytecode is marked: no VM columns.
    std::filesystem::remove(dir.path / "bcvm.coff");
    Run(Awareness() + "Java.RESet\nJava.MAP.LOADATTR\nJava.MAP.List\n");
    const std::string loaded = MapWindow(Read(dir.path / "screen.txt"));
    EXPECT_NE(loaded.find("address"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find(" vm "), std::string::npos) << loaded;
    EXPECT_NE(loaded.find(Hex(Code(0)).substr(2)), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("bytecode"), std::string::npos) << loaded;
}

}  // namespace

#endif
