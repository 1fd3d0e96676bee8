// Run control on real C programs: zq7 on the built-in simulator debugs the cross compiler's program
// of each CPU class. Every address the tests expect comes from the cross tools' symbol table and
// disassembly with lines; the values from what the program computes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

#ifdef ZQ7_E2E_PROGRAMS

using namespace e2e;

namespace {

struct Class {
    const char* name;  // the compiler's class, the program's suffix
    const char* cpu;
    std::uint32_t returnAddressSize;  // the bytes a call pushes
};

// One instruction of the disassembly: its address, its text and the source line it starts, if any.
struct Insn {
    std::uint32_t address;
    std::string text;
    int line;
};

struct Oracle {
    std::map<std::string, std::uint32_t> symbols;
    std::vector<Insn> code;

    Oracle(const std::string& base, const std::string& program) {
        std::istringstream nm(Read(base + ".nm"));
        for (std::string a, kind, name; nm >> a >> kind >> name;) symbols[name] = std::stoul(a, nullptr, 16);
        std::istringstream dis(Read(base + ".lines"));
        int pending = 0;
        for (std::string l; std::getline(dis, l);) {
            if (l.rfind(program + ".c:", 0) == 0) {
                pending = std::atoi(l.c_str() + program.size() + 3);
                continue;
            }
            const auto colon = l.find(":\t");
            if (l.size() < 2 || l[0] != ' ' || colon == std::string::npos) continue;
            const auto tab = l.find('\t', colon + 2);
            if (tab == std::string::npos) continue;  // the rest of a long instruction's bytes
            code.push_back({static_cast<std::uint32_t>(std::stoul(l.substr(0, colon), nullptr, 16)),
                            l.substr(tab + 1), pending});
            pending = 0;
        }
    }
    std::uint32_t Sym(const std::string& name) const {
        auto it = symbols.find("_" + name);
        return it == symbols.end() ? 0 : it->second;
    }
    // The first address of a source line (lines that occur once in the program).
    std::uint32_t Line(int line) const {
        for (const Insn& i : code)
            if (i.line == line) return i.address;
        return 0;
    }
    // The start of each address range of a source line, in address order.
    std::vector<std::uint32_t> Ranges(int line) const {
        std::vector<std::uint32_t> out;
        for (const Insn& i : code)
            if (i.line == line) out.push_back(i.address);
        return out;
    }
    // The instruction after the first one at or behind `from` whose text holds `what`.
    std::uint32_t After(std::uint32_t from, const std::string& what) const {
        for (std::size_t n = 0; n + 1 < code.size(); ++n)
            if (code[n].address >= from && code[n].text.find(what) != std::string::npos) return code[n + 1].address;
        return 0;
    }
    // The first instruction at or behind `from` whose text holds `what`.
    std::uint32_t At(std::uint32_t from, const std::string& what) const {
        for (const Insn& i : code)
            if (i.address >= from && i.text.find(what) != std::string::npos) return i.address;
        return 0;
    }
};

std::string Hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// A program of tests/e2e/programs debugged on the simulator.
class ProgramRun : public ::testing::TestWithParam<Class> {
protected:
    explicit ProgramRun(const std::string& program)
        : program(program), base(std::string(ZQ7_E2E_PROGRAMS) + "/" + program + "-" + GetParam().name), o(base, program) {}
    std::string program;
    std::string base;
    Oracle o;
    Dir dir;
    std::string out;
    // The lines typed (WAIT is a script command: typed, it passes at once) or run as the start
    // script, for stops that take more than the time between two typed lines.
    bool asScript = false;

    // Brings the simulator up with the program loaded (under its own name, its program name in
    // symbol paths, with the load options given) and the PC at its start, runs the lines and
    // keeps what zq7 wrote. Every Go and Step line waits for the stop; each "?NAME" line prints
    // the PC, R0-R2, SP and the run state under that name.
    void Run(const std::string& lines, const std::string& loadOptions = "") {
        std::filesystem::copy_file(base + ".coff", dir.path / (program + ".coff"));
        std::string script = std::string("SYStem.CPU ") + GetParam().cpu + "\nSYStem.Up\nData.LOAD " + program +
                             ".coff" + loadOptions + "\nRegister.Set PC _start\n";
        std::istringstream in(lines);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l[0] == '?')
                l = "PRINT \"@" + l.substr(1) +
                    " \" REGISTER(PC) \" \" REGISTER(R0) \" \" REGISTER(R1) \" \" REGISTER(R2) \" \" REGISTER(SP) "
                    "\" \" STATE.RUN()";
            else if (l.rfind("Go", 0) == 0 || l.rfind("Step", 0) == 0)
                l += "\nWAIT !STATE.RUN() 2.s";
            script += l + "\n";
        }
        // The display's model goes to screen.txt when the program ends: its first line is the
        // state line as the last command left it.
        dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
        Result r = asScript ? (dir.Write("run.cmm", script + "QUIT\n"), RunZq7(dir, {"-c", "c.zq7,run.cmm"}, ""))
                            : RunZq7(dir, {"-c", "c.zq7"}, script + "QUIT\n");
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        ASSERT_NE(r.out.find("(COFF) loaded."), std::string::npos) << r.out;
        out = r.out;
    }
    // The values printed under the name: PC, R0, R1, R2, SP (all ~0 when missing), and run state.
    std::vector<std::uint32_t> Seen(const std::string& name, bool* running = nullptr) const {
        auto at = out.find("@" + name + " ");
        if (at == std::string::npos) return {~0u, ~0u, ~0u, ~0u, ~0u};
        std::istringstream s(out.substr(at + name.size() + 2));
        std::vector<std::uint32_t> v;
        for (int i = 0; i < 5; ++i) {
            std::string w;
            s >> w;
            v.push_back(static_cast<std::uint32_t>(std::stoul(w, nullptr, 16)));
        }
        std::string run;
        s >> run;
        if (running) *running = run == "TRUE";
        return v;
    }
    std::string StateLine() const {
        std::istringstream in(Read(dir.path / "screen.txt"));
        std::string first;
        std::getline(in, first);
        return first;
    }
    std::uint32_t Pc(const std::string& name) const { return Seen(name)[0]; }
    std::uint32_t Reg(const std::string& name, int n) const { return Seen(name)[1 + n]; }
    std::uint32_t Sp(const std::string& name) const { return Seen(name)[4]; }
    std::string Context() const { return out; }
};

class RunControl : public ProgramRun {
protected:
    RunControl() : ProgramRun("runctl") {}
};

// The PC after the program's end: main returned into the start-up code, which sleeps.
TEST_P(RunControl, BreakpointsAtAFunctionAndALineStopOnThem) {
    Run("Break.Set odd\nGo\n?f1\nGo\n?f2\n"
        "Break.Delete\nBreak.Set \\runctl\\25\nGo\n?l1\n"
        "PRINT \"@frame \" ADDRESS.OFFSET(s) \" \" ADDRESS.OFFSET(i) \" \" REGISTER(R6) \" 0 0 x\"\nGo\n?l2\n"
        "Break.Set \\\\runctl\\runctl\\28\nBreak.Delete \\runctl\\25\nGo\n?l3\n"
        "Break.Delete\nGo\n?end\n");
    // odd is called with i = 0, 1, ...: the first stop has 0 in R0, the second 1.
    EXPECT_EQ(Pc("f1"), o.Sym("odd")) << Context();
    EXPECT_EQ(Reg("f1", 0), 0u);
    EXPECT_EQ(Pc("f2"), o.Sym("odd"));
    EXPECT_EQ(Reg("f2", 0), 1u);
    // The line of "counter = i" after each pass's call: s is kept on the frame, i in R2.
    EXPECT_EQ(Pc("l1"), o.Line(25)) << Context();
    EXPECT_EQ(Pc("l2"), o.Line(25));
    // The loop's locals live in its frame: s and i below the frame pointer, as the code has them.
    const std::vector<std::uint32_t> frame = Seen("frame");
    EXPECT_EQ(frame[0], frame[2] - 4) << Context();
    EXPECT_EQ(frame[1], frame[2] - 6);
    // Its breakpoint deleted, the next stop is behind the loop, with the program's whole path.
    EXPECT_EQ(Pc("l3"), o.Line(28)) << Context();
    // Without breakpoints the program ends: main returns 16 into the start-up code's sleep.
    EXPECT_EQ(Pc("end"), o.After(o.Sym("start"), "sleep")) << Context();
    EXPECT_EQ(Reg("end", 0), 16u);
}

TEST_P(RunControl, AssemblerStepsIntoAndOverACall) {
    const std::uint32_t call = o.At(o.Sym("main"), "jsr");
    Run("Break.Set main\nGo\nMode.Asm\nStep\n?s1\nGo " + Hex(call) + "\n?c\nStep\n?into\n" +
        "Register.Set PC _start\nBreak.Delete\nGo " + Hex(call) + "\n?c2\nStep.Over\n?over\n" +
        "Step 0\n?none\n");
    EXPECT_NE(out.find("debugmode : ASM"), std::string::npos) << out;
    // The first instruction of main is stepped; the next one is the second of its code.
    EXPECT_EQ(Pc("s1"), o.After(o.Sym("main"), "")) << Context();
    EXPECT_EQ(Pc("c"), call);
    EXPECT_EQ(Pc("into"), o.Sym("loop"));
    // Over the call: the whole loop ran and returned its 16.
    EXPECT_EQ(Pc("c2"), call);
    EXPECT_EQ(Pc("over"), o.After(call, "jsr")) << Context();
    EXPECT_EQ(Reg("over", 0), 16u);
    EXPECT_EQ(Pc("none"), Pc("over"));
}

TEST_P(RunControl, LineStepsFollowTheSourceLines) {
    Run("Break.Set \\runctl\\33\nGo\n?l33\nMode.Hll\nStep.Over\n?over\nBreak.Delete\n"
        "Register.Set PC _start\nBreak.Set \\runctl\\33\nGo\nStep.Hll\n?into\n"
        "Break.Delete\nBreak.Set \\runctl\\34\nGo\nStep.Hll\n?l35\n");
    EXPECT_EQ(Pc("l33"), o.Line(33)) << Context();
    // Step.Over in HLL mode runs the call of line 33 and stops at the start of line 34.
    EXPECT_EQ(Pc("over"), o.Line(34)) << Context();
    EXPECT_EQ(Reg("over", 0), 16u);
    // A line step enters the call: the first line of loop.
    EXPECT_EQ(Pc("into"), o.Line(19)) << Context();
    EXPECT_EQ(Pc("l35"), o.Line(35)) << Context();
    EXPECT_NE(out.find("debugmode : HLL"), std::string::npos);
}

TEST_P(RunControl, GoReturnStopsAtTheExitAndGoUpInTheCaller) {
    Run("Break.Set odd\nGo\nGo.Return\n?ret\nMode.Asm\nStep\n?back\n"
        "Break.Delete\nBreak.Set twice\nGo\n?twice\nGo.Up\n?up\n");
    // Go.Return stops on odd's return instruction, before it runs; a step then returns into loop.
    const std::uint32_t ret = o.At(o.Sym("odd"), "rts");
    EXPECT_EQ(Pc("ret"), ret) << Context();
    EXPECT_EQ(Reg("ret", 0), 1u);   // odd(0)
    const std::uint32_t callOdd = o.At(o.Sym("loop"), "jsr");
    EXPECT_EQ(Pc("back"), o.After(callOdd, "jsr"));
    EXPECT_EQ(Pc("twice"), o.Sym("twice"));
    const std::uint32_t callTwice = o.At(o.Sym("odd"), "jsr");
    EXPECT_EQ(Pc("up"), o.After(callTwice, "jsr")) << Context();
}

TEST_P(RunControl, WriteBreakpointStopsBehindTheWritingInstruction) {
    Run("Break.Set counter /Write\nGo\n?w0\nGo\n?w1\nSTOre b1.cmm Break\n"
        "Break.Delete /Write\nSTOre b2.cmm Break\nGo\n?end\n");
    // The loop writes counter = i from R2 with an absolute move: the stop is on the next instruction.
    const std::uint32_t successor = o.After(o.Line(25), "mov.w\tr2,@0x" + [&] {
        std::ostringstream s;
        s << std::hex << o.Sym("counter");
        return s.str();
    }());
    ASSERT_NE(successor, 0u);
    EXPECT_EQ(Pc("w0"), successor) << Context();
    EXPECT_EQ(Reg("w0", 2), 0u);
    EXPECT_EQ(Pc("w1"), successor);
    EXPECT_EQ(Reg("w1", 2), 1u);
    EXPECT_NE(Read(dir.path / "b1.cmm").find("/W"), std::string::npos) << Read(dir.path / "b1.cmm");
    // Deleting the write breakpoints leaves none: the program runs to its end.
    EXPECT_EQ(Read(dir.path / "b2.cmm").find("B.S"), std::string::npos) << Read(dir.path / "b2.cmm");
    EXPECT_EQ(Pc("end"), o.After(o.Sym("start"), "sleep")) << Context();
    EXPECT_EQ(Reg("end", 0), 16u);
}

TEST_P(RunControl, ReadBreakpointStopsBehindTheReadingInstruction) {
    Run("Break.Set last /Read\nGo\n?r\nGo\n?end\n");
    // main reads last back for its result: the stop follows that move, with the value in R2.
    const std::uint32_t read = o.At(o.Line(35), "mov.w");
    EXPECT_EQ(Pc("r"), o.After(read, "mov.w")) << Context();
    EXPECT_EQ(Reg("r", 2), 16u);
    // The write of last before it did not stop; nothing reads it afterwards.
    EXPECT_EQ(Pc("end"), o.After(o.Sym("start"), "sleep")) << Context();
}

// Breakpoints stored as a script come back with DO: the same stops in the same order.
TEST_P(RunControl, StoredBreakpointsReplay) {
    Run("Break.Set \\\\runctl\\runctl\\25\nBreak.Set counter /Write\nBreak.Set odd /DISable\n"
        "STOre b.cmm Break\nBreak.Delete\nSTOre none.cmm Break\nDO b.cmm\nSTOre again.cmm Break\n"
        "Go\n?line\nGo\n?write\n");
    const std::string stored = Read(dir.path / "b.cmm");
    EXPECT_EQ(Read(dir.path / "again.cmm").substr(Read(dir.path / "again.cmm").find('\n')),
              stored.substr(stored.find('\n')));
    EXPECT_NE(stored.find("/DISABLE"), std::string::npos) << stored;
    EXPECT_EQ(Read(dir.path / "none.cmm").find("B.S"), std::string::npos);
    // The disabled breakpoint at odd does not stop; the line of the first pass and then its write do.
    EXPECT_EQ(Pc("line"), o.Line(25)) << Context() << stored;
    EXPECT_EQ(Pc("write"), o.After(o.Line(25), "@0x")) << Context();
}

TEST_P(RunControl, GoToAnAddressLeavesNoBreakpointBehind) {
    const std::uint32_t behind = o.Line(28);
    Run("Go " + Hex(behind) + "\n?go\nStep\n?s\nRegister.Set PC _start\nGo\n?end\n");
    EXPECT_EQ(Pc("go"), behind) << Context();
    EXPECT_EQ(Reg("s", 2), 16u);   // s, loaded for the return
    // The temporary breakpoint went with the stop: a plain Go from the start runs to the end.
    EXPECT_EQ(Pc("end"), o.After(o.Sym("start"), "sleep")) << Context();
}

// A Go with a count or a condition keeps its temporary breakpoint over the hits it passes on: odd
// is called with i = 0, 1, ..., so the third call stops with 2 in R0, the condition's with 1.
TEST_P(RunControl, GoWithACountOrAConditionStopsAtTheHitItAsksFor) {
    Run("Go odd /COUNT 3.\n?count\nRegister.Set PC _start\nGo odd /CONDition Register(R0)==1\n?cond\n"
        "Register.Set PC _start\nGo\n?end\n");
    EXPECT_EQ(Pc("count"), o.Sym("odd")) << Context();
    EXPECT_EQ(Reg("count", 0), 2u) << Context();
    EXPECT_EQ(Pc("cond"), o.Sym("odd")) << Context();
    EXPECT_EQ(Reg("cond", 0), 1u) << Context();
    // The breakpoint went with the stop that stood.
    EXPECT_EQ(Pc("end"), o.After(o.Sym("start"), "sleep")) << Context();
}

// The state line tells a breakpoint's stop from an access's.
TEST_P(RunControl, StateLineOfTheStop) {
    Run("Break.Set loop\nGo\nSCREEN\n");
    EXPECT_NE(StateLine().find("stopped at breakpoint"), std::string::npos) << StateLine();
    Dir other;
    std::swap(dir.path, other.path);
    Run("Break.Set counter /Write\nGo\nSCREEN\n");
    EXPECT_NE(StateLine().find("stopped by r/w break"), std::string::npos) << StateLine();
}

#ifdef ZQ7_LISTPROG
// A write breakpoint set while the program runs its endless loop stops it at the next write: the
// planning hands the simulator the new access ranges at once, not only at the next go.
TEST(RunningTarget, AWriteBreakpointSetWhileRunningHitsAtTheNextWrite) {
    const std::string base = ZQ7_LISTPROG;
    std::istringstream nm(Read(base + ".nm"));
    std::string counter;
    for (std::string a, kind, name; nm >> a >> kind >> name;)
        if (name == "_counter") counter = a.substr(a.find_first_not_of('0'));
    ASSERT_FALSE(counter.empty());
    // The instructions behind the loop's two writes of counter.
    std::vector<std::uint32_t> behind;
    std::istringstream dis(Read(base + ".dis"));
    bool write = false;
    for (std::string l; std::getline(dis, l);) {
        const auto colon = l.find(":\t");
        if (l.size() < 2 || l[0] != ' ' || colon == std::string::npos || l.find('\t', colon + 2) == std::string::npos) continue;
        if (write) behind.push_back(static_cast<std::uint32_t>(std::stoul(l.substr(0, colon), nullptr, 16)));
        write = l.find("mov.w\tr2,@0x" + counter) != std::string::npos;
    }
    ASSERT_EQ(behind.size(), 2u);
    Dir dir;
    std::filesystem::copy_file(base + ".coff", dir.path / "list_prog.coff");
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("run.cmm",
              "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD list_prog.coff\nRegister.Set PC _run\nRegister.Set SP 0xEFF0\n"
              "Go\nPRINT \"@running \" STATE.RUN()\nBreak.Set _counter /Write\nWAIT !STATE.RUN() 2.s\n"
              "PRINT \"@stop \" STATE.RUN() \" \" REGISTER(PC)\nQUIT\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("@running TRUE"), std::string::npos) << r.out;
    const auto at = r.out.find("@stop ");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::istringstream stop(r.out.substr(at + 6));
    std::string running, pc;
    stop >> running >> pc;
    EXPECT_EQ(running, "FALSE") << r.out;
    const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(pc, nullptr, 16));
    EXPECT_TRUE(value == behind[0] || value == behind[1]) << r.out;
}
#endif

// With /MultiLine the step and test of the for line (its second range) are a line of their own: a
// line step at the end of the loop's body stops there instead of running the next pass's body.
TEST_P(RunControl, MultiLineStepsThroughTheForLinesSecondRange) {
    const std::vector<std::uint32_t> forLine = o.Ranges(23);
    ASSERT_EQ(forLine.size(), 2u);
    Run("Break.Set \\runctl\\25\nGo\nBreak.Delete\nMode.Hll\nStep.Hll\n?step\nStep.Hll\n?body\n", " /MultiLine");
    EXPECT_EQ(Pc("step"), forLine[1]) << Context();
    EXPECT_EQ(Pc("body"), o.Line(24)) << Context();
}

const auto kClasses = ::testing::Values(Class{"h8300", "H8300", 2}, Class{"h8300h", "H83048", 4},
                                        Class{"h8300s", "H8S2377", 4});
std::string ClassName(const ::testing::TestParamInfo<Class>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Classes, RunControl, kClasses, ClassName);

// fib calls itself twice: every one of its return points and lines is reached by deeper
// activations before the frame an operation leaves gets there. Each operation stops in its own
// frame, told by the stack pointer and by the value fib returned.
class Recursion : public ProgramRun {
protected:
    Recursion() : ProgramRun("recurse") { asScript = true; }
};

TEST_P(Recursion, StepOverGoReturnAndGoUpStopInTheFrameTheyLeave) {
    const std::uint32_t fib = o.Sym("fib");
    const std::uint32_t call = o.At(fib, "jsr");   // fib(n - 1)
    const std::uint32_t back = o.After(fib, "jsr");
    const std::uint32_t rts = o.At(fib, "rts");
    ASSERT_TRUE(fib && call && rts);
    Run("Mode.Asm\nBreak.Set " + Hex(call) + "\nGo\n?call7\nBreak.Delete\nStep.Over\n?over\n"
        "Register.Set PC _start\nBreak.Set fib\nGo\nGo\n?entry6\nBreak.Delete\nGo.Return\n?return6\n"
        "Register.Set PC _start\nBreak.Set fib\nGo\nGo\nGo\n?entry5\nBreak.Delete\nGo.Up 2\n?up2\n"
        "Register.Set PC _start\nBreak.Set \\recurse\\10\nGo\n?line7\nBreak.Delete\nMode.Hll\nStep.Over\n?line11\n");
    // Step.Over fib(6) from fib(7): back behind the call with fib(6) = 8, the stack as it was.
    EXPECT_EQ(Pc("call7"), call) << Context();
    EXPECT_EQ(Pc("over"), back) << Context();
    EXPECT_EQ(Reg("over", 0), 8u);
    EXPECT_EQ(Sp("over"), Sp("call7"));
    // Go.Return from fib(6)'s entry: its own return, with its result and its entry's stack.
    EXPECT_EQ(Pc("return6"), rts) << Context();
    EXPECT_EQ(Reg("return6", 0), 8u);
    EXPECT_EQ(Sp("return6"), Sp("entry6"));
    // Go.Up 2 from fib(5)'s entry: through fib(6) into fib(7), behind its first call, fib(6) = 8
    // returned and popped.
    EXPECT_EQ(Pc("up2"), back) << Context();
    EXPECT_EQ(Reg("up2", 0), 8u);
    EXPECT_EQ(Sp("up2"), Sp("entry6") + GetParam().returnAddressSize);
    // Step.Over the line of the two calls in fib(7): the next line in fib(7).
    EXPECT_EQ(Pc("line11"), o.Line(11)) << Context();
    EXPECT_EQ(Sp("line11"), Sp("line7"));
}

INSTANTIATE_TEST_SUITE_P(Classes, Recursion, kClasses, ClassName);

}  // namespace

#endif
