// HLL expressions on real C programs: zq7 on the built-in simulator stops each CPU class's build of
// a program that stored its own results of C expressions; V.VALUE of each text must equal what the
// program computed. The demo program answers the V.* functions and the /VarCONDition breakpoints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

// The lines typed, or run as the start script (where WAIT waits for a stop).
Result RunOnSimulator(const std::string& input, bool asScript = false) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    if (!asScript) return RunZq7(dir, {"-c", "c.zq7"}, input);
    dir.Write("run.cmm", input);
    return RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "");
}

#ifdef ZQ7_DEMO_PROGRAM
// A run to a breakpoint while a window shows variables: the window meets the running target on
// its way, which is no error of the run; nothing is reported, and the run stops where it should.
TEST(HllE2e, ARunWithVariableWindowsOpenReportsNoError) {
    for (const char* window : {"Var.View total", "Var.Watch values", "Var.Frame /Locals /Caller"}) {
        Dir dir;
        dir.CopyDemoStart();
        Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"},
                          std::string(window) + "\nBreak.Set sum\nGo\nWAIT !STATE.RUN() 2.s\nPRINT \"pc=\" REGISTER(PC) \" sum=\" "
                          "ADDRESS.OFFSET(sum)\nQUIT\n",
                          {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
        EXPECT_EQ(r.code, 0) << window << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("timeout"), std::string::npos) << window << "\n" << r.out;
        const std::size_t pc = r.out.find("pc=");
        ASSERT_NE(pc, std::string::npos) << window << "\n" << r.out;
        std::istringstream line(r.out.substr(pc));
        std::string at, target;
        line >> at >> target;
        EXPECT_EQ(at.substr(3), target.substr(4)) << window << "\n" << r.out;
    }
}
#endif

#ifdef ZQ7_E2E_PROGRAMS
// The texts of results[0..14] in the program, in its order; `pointers` marks the ones that read
// pointer variables.
struct Text {
    const char* text;
};
const Text kTexts[] = {
    {"head->next->val"}, {"arr[idx]"},  {"*(p + 2)"}, {"q - p"},    {"(unsigned char)neg"},
    {"neg >> 2"},        {"big >> 3"},  {"idx > 1 ? arr[0] : arr[5]"}, {"sizeof n1"}, {"s.b"},
    {"s.c"},             {"col"},       {"(arr[5] << 2) - idx + arr[4]"}, {"ch"},
};
// The types whose sizes the program stored in sizes[0..4].
const char* const kSizes[] = {"int", "long", "int *", "void (*)(void)", "struct node"};

struct Class {
    const char* name;
    const char* cpu;
};

// Each build of the program: the loader takes the sizes of int and of pointers from the file (the
// CPU variant in its header, the layout of its symbols), so no load option is needed.
TEST(HllE2e, ValuesOfCExpressionsEqualWhatTheProgramStored) {
    for (const Class& c : {Class{"h8300", "H8300"}, Class{"h8300h", "H83048"}, Class{"h8300s", "H8S2377"},
                           Class{"h8300hn", "H83048"}, Class{"h8300sn", "H8S2377"}, Class{"h8300h32", "H83048"}}) {
        std::string input = "SYStem.CPU " + std::string(c.cpu) + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS +
                            "/hllexpr-" + c.name + ".coff\nRegister.Set PC _start\nBreak.Set done\nGo\n"
                            "WAIT !STATE.RUN() 2.s\n";
        int k = 0;
        for (const Text& t : kTexts) {
            input += "PRINT \"r" + std::to_string(k) + "=\" V.VALUE(" + t.text + ") \"/\" V.VALUE(results[" +
                     std::to_string(k) + "])\n";
            ++k;
        }
        k = 0;
        for (const char* type : kSizes) {
            input += "PRINT \"z" + std::to_string(k) + "=\" V.VALUE(sizeof(" + type + ")) \"/\" V.VALUE(sizes[" +
                     std::to_string(k) + "])\n";
            ++k;
        }
        input += "PRINT \"bits=\" V.BITSIZE(s.c) \" \" V.ISBIT(s.c) \" \" V.ISBIT(arr[1])\nQUIT\n";
        Result r = RunOnSimulator(input);
        EXPECT_EQ(r.code, 0) << r.err;
        int compared = 0;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);) {
            const std::size_t eq = line.find('='), slash = line.find('/');
            if ((line[0] != 'r' && line[0] != 'z') || eq == std::string::npos || slash == std::string::npos) continue;
            EXPECT_EQ(line.substr(eq + 1, slash - eq - 1), line.substr(slash + 1)) << c.name << " " << line;
            EXPECT_NE(line.substr(eq + 1, slash - eq - 1), "") << c.name << " " << line;
            ++compared;
        }
        EXPECT_EQ(compared, 19) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("bits=5 TRUE  FALSE"), std::string::npos) << c.name << "\n" << r.out;
    }
}

// Functions called on the simulator from V.VALUE: each build's own calling convention (R0-R2 or
// ER0-ER2, a long in R0:R1 on the H8/300, the fourth argument on the stack; or every argument on
// the stack for builds without register arguments, loaded with STACKCALL), the registers as
// before afterwards.
TEST(HllE2e, TargetCallsPassTheArgumentsAsTheProgramExpects) {
    struct Build {
        const char* name;
        const char* cpu;
        const char* options;
    };
    // The normal-mode build runs on the CPU in normal mode, whose calls push 2-byte return addresses.
    for (const Build& b : {Build{"h8300", "H8300", ""}, Build{"h8300h", "H83048", ""}, Build{"h8300s", "H8S2377", ""},
                           Build{"h8300hn", "H83048\nSYStem.Option ADVANCED OFF", ""}, Build{"h8300h32", "H83048", ""},
                           Build{"h8300stk", "H8300", " /STACKCALL"}, Build{"h8300hstk", "H83048", " /STACKCALL"}}) {
        const std::string regs = "Register(PC) \" \" Register(SP) \" \" Register(R0) \" \" Register(R1) \" \" Register(R2)";
        const std::string input = "SYStem.CPU " + std::string(b.cpu) + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS +
                                  "/hllexpr-" + b.name + ".coff" + b.options +
                                  "\nRegister.Set PC _start\nBreak.Set done\nGo\nWAIT !STATE.RUN() 2.s\n"
                                  "PRINT \"before=\" " + regs + "\n"
                                  "PRINT \"calls=\" V.VALUE(add(2,3)) \" \" V.VALUE(digits3(1,2,3)) \" \" "
                                  "V.VALUE(widen(0x10000,5)) \" \" V.VALUE(four(1,2,3,4)) \" \" V.VALUE(add(idx,arr[5])*2)\n"
                                  "PRINT \"after=\" " + regs + "\nQUIT\n";
        Result r = RunOnSimulator(input, true);
        EXPECT_NE(r.out.find("calls=5 123 10005 4123 16"), std::string::npos) << b.name << "\n" << r.out;
        const std::size_t before = r.out.find("before="), after = r.out.find("after=");
        ASSERT_NE(before, std::string::npos) << b.name << "\n" << r.out;
        ASSERT_NE(after, std::string::npos) << b.name << "\n" << r.out;
        EXPECT_EQ(r.out.substr(before + 7, r.out.find('\n', before) - before - 7),
                  r.out.substr(after + 6, r.out.find('\n', after) - after - 6)) << b.name;
    }
}

// A call that stops elsewhere (a breakpoint in a function it calls) leaves the target there, the
// registers of before the call in the spare set.
TEST(HllE2e, ACallStoppedElsewhereLeavesTheTargetThere) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("run.cmm", "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) +
                             "/hllexpr-h8300s.coff\nRegister.Set PC _start\nBreak.Set done\nGo\nWAIT !STATE.RUN() 2.s\n"
                             "PRINT \"done=\" Register(PC)==ADDRESS.OFFSET(done)\nBreak.Set digits3\n"
                             "PRINT V.VALUE(four(1,2,3,4))\n");
    // The script ends at the failing command; the lines typed then look at the target.
    Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"},
                      "PRINT \"in=\" Register(PC)==ADDRESS.OFFSET(digits3)\nRegister.SWAP\n"
                      "PRINT \"back=\" Register(PC)==ADDRESS.OFFSET(done)\nQUIT\n");
    EXPECT_NE(r.out.find("done=TRUE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the called function stopped elsewhere"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("in=TRUE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("back=TRUE"), std::string::npos) << r.out;
}

// A caller's local with the PC in the callee: loop's i through loop's frame while twice runs (in
// its body, where its own frame holds x).
TEST(HllE2e, ACallersLocalWithThePcInTheCallee) {
    for (const Class& c : {Class{"h8300", "H8300"}, Class{"h8300h", "H83048"}, Class{"h8300s", "H8S2377"}}) {
        std::string input = "SYStem.CPU " + std::string(c.cpu) + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS +
                            "/runctl-" + c.name + ".coff\nRegister.Set PC _start\nBreak.Set \\runctl\\9\n";
        for (int k = 0; k < 3; ++k) input += "Go\nWAIT !STATE.RUN() 2.s\n";
        input += "PRINT \"i=\" V.VALUE(loop\\i) \" x=\" V.VALUE(x) \" in=\" Y.FUNCTION(Register(PC))\nQUIT\n";
        Result r = RunOnSimulator(input, true);
        EXPECT_NE(r.out.find("i=2 x=2 in="), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("twice"), std::string::npos) << c.name << "\n" << r.out;
    }
}

// A register parameter of an optimised build reads from its register at each stop.
TEST(HllE2e, RegisterVariableOfAnOptimisedBuild) {
    for (const Class& c : {Class{"h8300", "H8300"}, Class{"h8300h", "H83048"}}) {
        std::string input = "SYStem.CPU " + std::string(c.cpu) + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS +
                            "/regvar-" + c.name + ".coff\nRegister.Set PC _start\nBreak.Set done\n";
        for (int k = 0; k < 3; ++k)
            input += "Go\nWAIT !STATE.RUN() 2.s\nPRINT \"v=\" FORMAT.Decimal(1,V.VALUE(v)) \" \" FORMAT.Decimal(1,Register(R0))\n";
        Result r = RunOnSimulator(input + "QUIT\n", true);
        EXPECT_NE(r.out.find("v=5 5\nv=11 11\nv=18 18\n"), std::string::npos) << c.name << "\n" << r.out;
    }
}

// The locals list names the register each register parameter lives in.
TEST(HllE2e, RegisterParametersListTheirRegisters) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            "SYStem.CPU H83048\nSYStem.Up\nData.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) +
                                "/regvar-h8300h.coff\nWinPOS 0. 0. 80. 20.\nsYmbol.List.Local\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::map<std::string, std::string> where;
    for (const std::string& row : WindowRows(Read(dir.path / "screen.txt"), "sYmbol.List.Local")) {
        const std::size_t dot = row.find('.');
        if (dot == std::string::npos) continue;
        const std::string path = row.substr(dot + 1, row.find(' ', dot) - dot - 1);
        const std::size_t first = row.find_first_not_of(' ');
        where[path.substr(path.rfind('\\') + 1)] = row.substr(first, row.find(' ', first) - first);
    }
    EXPECT_EQ(where["v"], "ER0");
    EXPECT_EQ(where["a"], "ER0");
    EXPECT_EQ(where["b"], "ER1");
}

// In a method, this is the object; the method called on the target gets the object as this.
TEST(HllE2e, ThisInAMethodAndTheMethodCalled) {
    const std::string base = std::string(ZQ7_E2E_PROGRAMS) + "/method-h8300h";
    // The first line of the method's body after its entry code: the second address of its line.
    std::ifstream lines(base + ".lines");
    std::string line, at;
    for (bool in = false; std::getline(lines, line);) {
        if (line.find("<__ZN7Derived5twiceEi>:") != std::string::npos) in = true;
        else if (in && line.find("mov.w\t@(0xfffa") != std::string::npos) {
            at = line.substr(line.find_first_not_of(' '), line.find(':') - line.find_first_not_of(' '));
            break;
        }
    }
    ASSERT_FALSE(at.empty());
    const std::string input = "SYStem.CPU H83048\nSYStem.Up\nData.LOAD.COFF " + base +
                              ".coff /GCC3\nRegister.Set PC _start\nBreak.Set P:0x" + at +
                              "\nGo\nWAIT !STATE.RUN() 2.s\n"
                              "PRINT \"in=\" V.VALUE(x) \" \" V.VALUE(this->d) \" \" V.VALUE((*this).m) \" \" V.VALUE(this == &obj)\n"
                              "Break.Delete\nBreak.Set done\nGo\nWAIT !STATE.RUN() 2.s\n"
                              "PRINT \"call=\" V.VALUE(_ZN7Derived5twiceEi(&obj, 6)) \" \" V.VALUE(obj.twice(6)) \" \" "
                              "V.VALUE((&obj)->twice(1)) \" \" V.VALUE(sizeof(obj.twice(1)))\nQUIT\n";
    Result r = RunOnSimulator(input, true);
    EXPECT_NE(r.out.find("in=5 3 4 1"), std::string::npos) << r.out;
    // 6 + 6 + 3 + 2 by its encoded name and as a method of the object, 1 + 1 + 3 + 2; an int.
    EXPECT_NE(r.out.find("call=11 11 7 2"), std::string::npos) << r.out;
}

// C++ calls on each CPU class's stabs build, stopped after the program stored its own results of
// the same texts: overloaded methods and functions chosen by their parameter lists, operator functions, pointers to
// member functions, members of a virtual base found through the object's table. A g++ virtual
// call is refused: its table holds plain function pointers, no adjustments.
TEST(HllE2e, CppCallsEqualWhatTheProgramStored) {
    const char* const texts[] = {"va.f(1)",   "va.f('a')", "va.g(1,'b')",  "va.g(1,2)",        "va+vb",   "va-1",   "-va",
                                 "va==5",     "(va.*pf)(3)", "((&va)->*pf)(4)", "mid->r", "leaf->r", "h(2)", "h('a')"};
    for (const Class& c : {Class{"h8300", "H8300"}, Class{"h8300h", "H83048"}, Class{"h8300s", "H8S2377"}}) {
        const std::string stack = std::string(c.name) == "h8300h" ? " /STACKCALL" : "";
        std::string input = "SYStem.CPU " + std::string(c.cpu) + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS +
                            "/classcall-" + c.name + ".coff /GCC3 /STABS" + stack +
                            "\nRegister.Set PC _start\nBreak.Set done\nGo\nWAIT !STATE.RUN() 2.s\n"
                            "PRINT \"pc=\" Register(PC) \" sp=\" Register(SP)\n";
        for (std::size_t i = 0; i < std::size(texts); ++i)
            input += "PRINT \"" + std::to_string(i) + ":\" V.VALUE(" + texts[i] + ") \"=\" V.VALUE(results[" + std::to_string(i) + "])\n";
        input += "PRINT \"pc=\" Register(PC) \" sp=\" Register(SP)\nPRINT V.VALUE(shape->area())\nQUIT\n";
        Result r = RunOnSimulator(input);
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            const std::string tag = std::to_string(i) + ":";
            const std::size_t at = r.out.find(tag);
            ASSERT_NE(at, std::string::npos) << c.name << " " << texts[i] << "\n" << r.out;
            const std::string line = r.out.substr(at + tag.size(), r.out.find('\n', at) - at - tag.size());
            const std::size_t eq = line.find('=');
            EXPECT_EQ(line.substr(0, eq), line.substr(eq + 1)) << c.name << " " << texts[i];
        }
        // The calls leave the registers as they were.
        const std::size_t first = r.out.find("pc="), last = r.out.rfind("pc=");
        EXPECT_EQ(r.out.substr(first, r.out.find('\n', first) - first), r.out.substr(last, r.out.find('\n', last) - last)) << r.out;
        EXPECT_NE(r.out.find("not a pointer to a member function"), std::string::npos) << c.name << "\n" << r.out;
    }
}

#ifdef ZQ7_E2E_GDB
// What the host's debugger prints for the expression on the file ("$1 = 3" gives "3").
std::string GdbValue(const std::string& file, const std::string& text) {
    const std::string command = std::string("'") + ZQ7_E2E_GDB + "' -batch -nx -ex 'set language c++' -ex 'print " + text + "' '" + file + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    const std::size_t eq = out.find(" = ");
    return eq == std::string::npos ? "?" + out : out.substr(eq + 3, out.find('\n', eq) - eq - 3);
}

// C texts on the m68k compiler's static data equal the host debugger's values: integers exactly
// (its leading number), reals to the precision it prints.
TEST(HllE2e, StaticCDataEqualsTheHostDebugger) {
    const std::string file = std::string(ZQ7_E2E_PROGRAMS) + "/statics.elf";
    const char* const integers[] = {"pts[1].y", "pts[0].flags", "pts[0].sign", "pts[2].x - pts[1].x", "*(pa + 1)",
                                    "pa - arr", "arr[4] >> 2", "(unsigned char)pts[1].x", "sizeof(pts)", "(int)col",
                                    "name[1]"};
    const char* const reals[] = {"f", "d", "f * 2", "d / 3"};
    std::string input = "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.Elf " + file + "\n";
    for (const char* t : integers) input += std::string("PRINT \"") + t + "=\" FORMAT.Decimal(1,V.VALUE(" + t + "))\n";
    for (const char* t : reals) input += std::string("PRINT \"") + t + "=\" V.FVALUE(" + t + ")\n";
    input += "PRINT \"ld=\" V.FVALUE(ld) \" ix=\" D.F(IX, D:ADDRESS.OFFSET(V.ADDRESS(ld)))\nQUIT\n";
    Result r = RunOnSimulator(input);
    auto ours = [&](const std::string& t) {
        const std::size_t at = r.out.find(t + "=");
        return at == std::string::npos ? std::string("?") : r.out.substr(at + t.size() + 1, r.out.find('\n', at) - at - t.size() - 1);
    };
    for (const char* t : integers) {
        const std::string g = GdbValue(file, t);
        EXPECT_EQ(ours(t), g.substr(0, g.find(' '))) << t << "\n" << r.out;
    }
    for (const char* t : reals) {
        const double g = std::strtod(GdbValue(file, t).c_str(), nullptr), o = std::strtod(ours(t).c_str(), nullptr);
        EXPECT_NEAR(o, g, std::abs(g) * 1e-15) << t << " " << ours(t) << "\n" << r.out;
        EXPECT_NE(g, 0.0) << t;
    }
    // The host debugger misreads the 12-byte extended format; the source's value stands for it.
    EXPECT_NE(r.out.find("ld=2.5 ix=2.5\n"), std::string::npos) << r.out;  // D.F reads the 12-byte layout too
}

// C++ objects of the m68k compiler's DWARF in simulator memory: members through the bases, a
// shadowing member, base qualifiers, static members, members of a private base, pointers to data
// members, the most derived object, a class of a namespace (declared apart from its definition);
// each value as the host's debugger prints it (decimal), the bases of a private base not searched.
TEST(HllE2e, ClassMembersEqualTheHostDebugger) {
    const std::string file = std::string(ZQ7_E2E_PROGRAMS) + "/classes.elf";
    const char* const texts[] = {"obj.d", "obj.m", "obj.Base::m", "obj.b", "pobj->b", "pobj->Base::m", "obj.count",
                                 "obj.o", "sizeof(obj)", "sizeof(Base)", "Derived::count", "Derived::count * 2", "obj.*pm",
                                 "pobj->*pm + 1", "obj.*&Derived::d", "pobj->*&Derived::m", "*&Derived::count",
                                 "rect.h", "rect.deep", "sizeof(rect)"};
    std::string input = "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.Elf " + file + " /GCC3\n";
    for (const char* t : texts) input += std::string("PRINT \"") + t + "=\" FORMAT.Decimal(1,V.VALUE(" + t + "))\n";
    // *[p]: the object as what it is, by its virtual-table pointer (a Square starting 8 bytes
    // before its Shape part), against the host debugger's cast.
    const struct {
        const char* ours;
        const char* gdb;
    } dynamic[] = {
        {"V.VALUE((*[shape]).side)", "((Square *)shape)->side"},
        {"V.VALUE((*[shape]).tag)", "((Square *)shape)->tag"},
        {"ADDRESS.OFFSET(V.ADDRESS(*[shape]))", "(long)&square"},
        {"V.VALUE(shape->width)", "shape->width"},
        // Through a class whose table pointer is its primary base's.
        {"V.VALUE((*[sq]).depth)", "((Cube *)sq)->depth"},
        {"ADDRESS.OFFSET(V.ADDRESS(*[sq]))", "(long)&cube"},
    };
    for (const auto& d : dynamic) input += std::string("PRINT \"") + d.gdb + "=\" FORMAT.Decimal(1," + d.ours + ")\n";
    // A member of the private base Other as a pointer to a member of Derived: Other's offset added.
    input += "PRINT \"pm=\" FORMAT.Decimal(1,V.VALUE(pm = &Other::o)) \" \" FORMAT.Decimal(1,V.VALUE(obj.*pm)) \" \" "
             "FORMAT.Decimal(1,V.VALUE(pobj->*pm))\n";
    input += "PRINT V.VALUE(obj.deep)\nPRINT V.VALUE(shape->area())\nQUIT\n";
    Result r = RunOnSimulator(input);
    for (const char* t : texts)
        EXPECT_NE(r.out.find(std::string(t) + "=" + GdbValue(file, t) + "\n"), std::string::npos) << t << "\n" << r.out;
    for (const auto& d : dynamic)
        EXPECT_NE(r.out.find(std::string(d.gdb) + "=" + GdbValue(file, d.gdb) + "\n"), std::string::npos) << d.ours << "\n" << r.out;
    EXPECT_EQ(GdbValue(file, "obj.deep"), "8");
    EXPECT_NE(r.out.find("no such member of the class or its bases"), std::string::npos) << r.out;
    const std::string o = GdbValue(file, "obj.o");
    EXPECT_NE(r.out.find("pm=" + GdbValue(file, "(long)&obj.o - (long)&obj") + " " + o + " " + o + "\n"), std::string::npos) << r.out;
    // A virtual method is called through the table, which g++ fills with plain function pointers.
    EXPECT_NE(r.out.find("not a pointer to a member function"), std::string::npos) << r.out;
}

// A virtual base of the m68k compiler's DWARF: reached through the base-offset entry of the
// object's table, the distance the host debugger reads from that table; an assignment writes there.
TEST(HllE2e, VirtualBaseThroughTheObjectsTable) {
    const std::string file = std::string(ZQ7_E2E_PROGRAMS) + "/classes.elf";
    const std::string leaf = GdbValue(file, "(long)&leaf"), table = GdbValue(file, "(long)&_ZTV4Leaf + 12");
    const std::string offset = GdbValue(file, "((long*)&_ZTV4Leaf)[0]");
    const std::string input = "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.Elf " + file + " /GCC3\nData.Set D:" + leaf + ". %Long " +
                              table + ".\nPRINT \"off=\" FORMAT.Decimal(1,ADDRESS.OFFSET(V.ADDRESS(leaf.r))-" + leaf +
                              ".)\nPRINT \"w=\" FORMAT.Decimal(1,V.VALUE(leaf.r=77)) \" \" FORMAT.Decimal(1,Data.Long(D:" + leaf + ".+" +
                              offset + ".)) \" \" FORMAT.Decimal(1,V.VALUE(mid->r))\nQUIT\n";
    Result r = RunOnSimulator(input);
    EXPECT_NE(r.out.find("off=" + offset + "\n"), std::string::npos) << input << r.out;
    EXPECT_NE(r.out.find("w=77 77 77\n"), std::string::npos) << r.out;
}
#endif
#endif

#ifdef ZQ7_DEMO_PROGRAM
std::string DemoRun(const std::string& commands, bool asScript = false) {
    const std::string input = std::string("SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF ") + ZQ7_DEMO_PROGRAM +
                              "\nRegister.Set PC _start\n" + commands + "QUIT\n";
    Result r = RunOnSimulator(input, asScript);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

TEST(HllE2e, DemoVariablesThroughTheVFunctions) {
    const std::string out = DemoRun(
        "Break.Set sum\nGo\nWAIT !STATE.RUN() 2.s\n"
        "PRINT \"v=\" V.VALUE(values[1]*2+1) \" a=\" ADDRESS.OFFSET(V.ADDRESS(values[3])) \" s=\" V.SIZEOF(values)\n"
        "PRINT \"t=\" V.VALUE(total=0x1234) \" m=\" Data.Word(D:ADDRESS.OFFSET(V.ADDRESS(total)))\n"
        "PRINT \"i=\" V.VALUE(values[1]++) \" n=\" V.VALUE(values[1])\n"
        "PRINT V.VALUE(values[1] +)\n"
        "PRINT V.VALUE(values[1] + nosuch)\n"
        "PRINT \"at=\" V.ADDRESS(values[3]) \" in=\" V.RANGE(values) \" n=\" 1--5\n");
    // values[1] is square(2) = 4; values lies at 0x270 (the demo's data after its code).
    EXPECT_NE(out.find("v=9 a=276 s=10"), std::string::npos) << out;
    EXPECT_NE(out.find("t=1234 m=1234"), std::string::npos) << out;
    EXPECT_NE(out.find("i=4 n=5"), std::string::npos) << out;
    EXPECT_NE(out.find("HLL expression syntax error"), std::string::npos) << out;
    EXPECT_NE(out.find("symbol not found"), std::string::npos) << out;
    // Addresses and ranges print as the debugger shows them.
    EXPECT_NE(out.find("at=D:0x276 in=D:0x270--0x27F n=0x1--0x5"), std::string::npos) << out;
}

// Comparisons promote as C does before they choose signed or unsigned: an unsigned char is an
// int, while the demo's unsigned int (the width of its int) and an unsigned long keep the
// comparison unsigned.
TEST(HllE2e, ComparisonsPromoteNarrowUnsignedOperands) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"(signed char)-5<(unsigned char)200", "1"}, {"(unsigned char)200>(signed char)-5", "1"},
        {"(short)-1<(unsigned short)1", "0"},        {"(long)-1<(unsigned char)1", "1"},
        {"-1<(unsigned)0", "0"},                     {"-1<(unsigned long)0", "0"},
        {"(unsigned char)255<(unsigned char)1", "0"}, {"(long long)-1<(unsigned)1", "1"},
    };
    std::string commands;
    for (const auto& c : cases) commands += std::string("PRINT \"") + c.text + "=\" FORMAT.Decimal(1,V.VALUE(" + c.text + "))\n";
    const std::string out = DemoRun(commands);
    for (const auto& c : cases) EXPECT_NE(out.find(std::string(c.text) + "=" + c.value + "\n"), std::string::npos) << c.text << "\n" << out;
}

TEST(HllE2e, VarConditionDecidesWhetherTheStopStands) {
    // True at the first pass: the stop stands there.
    std::string out = DemoRun("Break.Set \\demo\\41 /VarCONDition i==0\nGo\nWAIT !STATE.RUN() 2.s\n"
                              "PRINT \"run=\" STATE.RUN() \" i=\" V.VALUE(i)\n");
    EXPECT_NE(out.find("run=FALSE i=0"), std::string::npos) << out;
    // False at the first passes: the target goes on at once and stops at the pass where it holds;
    // so does a counted breakpoint at its fifth pass.
    out = DemoRun("Break.Set \\demo\\41 /VarCONDition i==5\nGo\nPRINT \"run=\" STATE.RUN()\n");
    EXPECT_NE(out.find("run=TRUE"), std::string::npos) << out;
    for (const char* option : {"/VarCONDition i==5", "/COUNT 6"}) {
        out = DemoRun(std::string("Break.Set \\demo\\41 ") + option + "\nGo\nWAIT !STATE.RUN() 5.s\n"
                      "PRINT \"run=\" STATE.RUN() \" i=\" V.VALUE(i)\n", true);
        EXPECT_NE(out.find("run=FALSE i=5"), std::string::npos) << option << "\n" << out;
    }
    // A condition that cannot be evaluated lets the stop stand.
    out = DemoRun("Break.Set \\demo\\41 /VarCONDition nosuch==5\nGo\nWAIT !STATE.RUN() 2.s\n"
                  "PRINT \"run=\" STATE.RUN() \" i=\" V.VALUE(i)\n");
    EXPECT_NE(out.find("run=FALSE i=0"), std::string::npos) << out;
}
#endif

}  // namespace
