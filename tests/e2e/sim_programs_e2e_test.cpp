// Whole programs on the built-in simulator through the command language: the C test programs of
// the interpreter, built for each H8 class, are loaded as S-records, started and stopped with Go,
// Step and Break, and their results read back; they must be what the same sources compute on the
// host.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/tool_rows.h"

#include "cpu/host_programs.h"

using namespace e2e;

#ifdef ZQ7_H8PROG_DIR
constexpr bool kHavePrograms = true;
#else
constexpr bool kHavePrograms = false;
#define ZQ7_H8PROG_DIR ""
#endif

namespace {

using hostprog::HostResults;
// The whole programs (the benchmark program is bench_sim's).
const hostprog::Program* const kPrograms = hostprog::kPrograms;
constexpr int kProgramCount = 3;

struct ClassInfo {
    const char* suffix;
    const char* cpu;
};
const ClassInfo kClasses[] = {{"h8300", "H8300"}, {"h8300h", "H83048"}, {"h8300s", "H8S2377"}};

// The results area as the program left it: the count, then the values.
std::vector<std::uint32_t> SavedResults(const std::filesystem::path& file) {
    const std::string b = Read(file);
    auto word = [&](std::size_t at) {
        return at + 4 > b.size() ? 0u
                                 : (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
                                       (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
    };
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0, n = word(0); i < n && i < 250; ++i) out.push_back(word(4 + 4 * i));
    return out;
}

std::string Image(const std::string& name, const ClassInfo& c, const char* ext) {
    return std::string(ZQ7_H8PROG_DIR) + "/" + name + "-" + c.suffix + ext;
}

// The program's global symbols (from the cross tools' symbol table).
std::map<std::string, std::uint32_t> Symbols(const std::string& path) {
    std::map<std::string, std::uint32_t> out;
    std::istringstream in(Read(path));
    std::string value, type, name;
    while (in >> value >> type >> name) out[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
    return out;
}

// The instruction addresses of the cross disassembler's listing, in order, and those that follow
// an instruction storing to `target`.
struct Listing {
    std::vector<std::uint32_t> addresses;
    std::set<std::uint32_t> afterStoreTo;
    std::uint32_t After(std::uint32_t at) const {
        for (std::size_t i = 0; i + 1 < addresses.size(); ++i)
            if (addresses[i] == at) return addresses[i + 1];
        return 0;
    }
};
Listing Disassembly(const std::string& path, const std::string& target) {
    Listing l;
    std::istringstream in(Read(path));
    std::string line;
    bool storing = false;
    while (std::getline(in, line)) {
        const auto row = TEST_ParseInsnRow(line);
        if (!row || row->text.empty()) continue;   // a continuation row
        if (storing) l.afterStoreTo.insert(row->address);
        l.addresses.push_back(row->address);
        storing = row->text.find("," + target) != std::string::npos;
    }
    return l;
}

// The lines "<tag> <number>" the job printed, by tag (hexadecimal numbers).
std::map<std::string, std::uint32_t> Marks(const std::string& out) {
    std::map<std::string, std::uint32_t> marks;
    auto in = [](char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; };
    for (std::size_t eq = out.find('='); eq != std::string::npos; eq = out.find('=', eq + 1)) {
        std::size_t tag = eq, end = eq + 1;
        while (tag > 0 && in(out[tag - 1], "abcdefghijklmnopqrstuvwxyz0123456789")) --tag;
        while (end < out.size() && in(out[end], "0123456789ABCDEF")) ++end;
        const bool wordEnd = end == out.size() || !(std::isalnum(static_cast<unsigned char>(out[end])) || out[end] == '_');
        if (tag < eq && end > eq + 1 && wordEnd)
            marks[out.substr(tag, eq - tag)] = static_cast<std::uint32_t>(std::stoul(out.substr(eq + 1, end - eq - 1), nullptr, 16));
    }
    return marks;
}

Result RunJob(const Dir& dir, const std::string& job) {
    dir.CopyDemoStart();
    dir.Write("job.cmm", job + "ENDDO\n");
    return RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO job.cmm\nQUIT\n",
                  {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
}

// A fresh simulated target (its memory all zeros) holding the program, PC on its start.
std::string Fresh(const ClassInfo& c, const std::string& name) {
    return "SYStem.Down\nSYStem.CPU " + std::string(c.cpu) + "\nSYStem.Up\nData.LOAD.S3record " +
           Image(name, c, ".s3") + "\nRegister.Set PC 0x100\n";
}
const char* const kWait = "WAIT !STATE.RUN() 20.s\n";

class SimPrograms : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!kHavePrograms) GTEST_SKIP() << "the H8 cross tools were not found";
        for (const char* ext : {".sym", ".dis"})
            if (!std::filesystem::exists(Image("arith", kClasses[GetParam()], ext)))
                GTEST_SKIP() << "no symbol table or listing of the test programs";
    }
};

// Each program run with Go until its SLEEP computes what the host computes.
TEST_P(SimPrograms, GoRunsEachProgramToItsEnd) {
    const ClassInfo& c = kClasses[GetParam()];
    Dir dir;
    std::string job;
    for (int i = 0; i < kProgramCount; ++i) {
        const hostprog::Program& p = kPrograms[i];
        job += Fresh(c, p.name) + "Go\n" + kWait + "PRINT \"" + p.name + "run=\" STATE.RUN() \" " + p.name +
               "pc=\" Register(PC)\nData.SAVE.Binary " + p.name + ".res 0xF000--0xF3FF\n";
    }
    const Result r = RunJob(dir, job);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (int i = 0; i < kProgramCount; ++i) {
        const hostprog::Program& p = kPrograms[i];
        const std::string tag = p.name;
        EXPECT_NE(r.out.find(tag + "run=FALSE"), std::string::npos) << r.out << r.err;
        const Listing l = Disassembly(Image(p.name, c, ".dis"), "@0xf000");
        // Stopped behind the SLEEP that follows the call of run().
        const std::uint32_t call = l.After(0x100);
        EXPECT_EQ(Marks(r.out)[tag + "pc"], l.After(l.After(call))) << r.out;
        EXPECT_EQ(SavedResults(dir.path / (tag + ".res")), HostResults(p)) << p.name;
    }
}

// Step, Step.Over, Break.Set at an address, a write breakpoint, Go to an address and Break.Delete
// on the arithmetic program: each stop is where the program is, and the program still ends with
// its own results.
TEST_P(SimPrograms, StepAndBreakpointsStopWhereTheyShould) {
    const ClassInfo& c = kClasses[GetParam()];
    const auto sym = Symbols(Image("arith", c, ".sym"));
    const Listing l = Disassembly(Image("arith", c, ".dis"), "@0xf000");
    ASSERT_TRUE(sym.count("_run")) << "no _run";
    ASSERT_FALSE(l.afterStoreTo.empty()) << "no store to the results area";
    const std::uint32_t call = l.After(0x100), sleep = l.After(call), run = sym.at("_run");
    auto hex = [](std::uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%X", v);
        return std::string(b);
    };
    Dir dir;
    const std::string job =
        // Over the call of run(): the whole program runs, and the step ends on the SLEEP.
        Fresh(c, "arith") + "Step\nPRINT \"first=\" Register(PC)\nStep.Over\n" + kWait +
        "PRINT \"over=\" Register(PC)\nData.SAVE.Binary over.res 0xF000--0xF3FF\n" +
        // A breakpoint at run(), then one instruction further.
        Fresh(c, "arith") + "Break.Set " + hex(run) + "\nGo\n" + kWait +
        "PRINT \"atrun=\" Register(PC)\nStep\nPRINT \"stepped=\" Register(PC)\nBreak.Delete\n" +
        // A write breakpoint on the results count: the stop follows the storing instruction.
        "Break.Set 0xF000 /Write\nGo\n" + kWait +
        "PRINT \"written=\" Register(PC)\nPRINT \"offset=\" ADDRESS.OFFSET(TRIGGER.OFFSET())\n"
        "Break.Delete /Write\n"
        // Go to an address: a temporary breakpoint that is gone after the stop.
        "Go " + hex(sleep) + "\n" + kWait + "PRINT \"till=\" Register(PC)\nSTOre b.cmm Break\nGo\n" + kWait +
        "PRINT \"end=\" Register(PC) \" endrun=\" STATE.RUN()\nData.SAVE.Binary end.res 0xF000--0xF3FF\n";
    const Result r = RunJob(dir, job);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    auto m = Marks(r.out);
    const std::vector<std::uint32_t> want = HostResults(kPrograms[0]);
    EXPECT_EQ(m["first"], call) << r.out;
    EXPECT_EQ(m["over"], sleep) << r.out;
    EXPECT_EQ(SavedResults(dir.path / "over.res"), want);
    EXPECT_EQ(m["atrun"], run) << r.out;
    EXPECT_EQ(m["stepped"], l.After(run)) << r.out;
    EXPECT_TRUE(l.afterStoreTo.count(m["written"])) << std::hex << m["written"] << "\n" << r.out;
    EXPECT_EQ(m["offset"], 0xF000u) << r.out;
    EXPECT_EQ(m["till"], sleep) << r.out;
    const std::string stored = Read(dir.path / "b.cmm");
    EXPECT_NE(stored.find("BREAK.RESET"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("B.S"), std::string::npos) << stored;
    EXPECT_EQ(m["end"], l.After(sleep)) << r.out;
    EXPECT_NE(r.out.find("endrun=FALSE"), std::string::npos) << r.out;
    EXPECT_EQ(SavedResults(dir.path / "end.res"), want);
}

// The debugger's memory map reaches the simulator: a protected results area keeps the program's
// writes out (and the debugger's own writes in), and an 8-bit bus over the whole program changes
// nothing the program computes.
TEST_P(SimPrograms, TheMemoryMapShapesTheProgramsAccesses) {
    const ClassInfo& c = kClasses[GetParam()];
    Dir dir;
    const std::string job = Fresh(c, "arith") + "MAP.PROTECT 0xF000--0xF3FF\nGo\n" + kWait +
                            "Data.SAVE.Binary protected.res 0xF000--0xF3FF\n"
                            "Data.LOAD.Binary one.bin 0xF000\nData.SAVE.Binary debugger.res 0xF000--0xF3FF\n" +
                            Fresh(c, "arith") + "MAP.RESet\nMAP.BUS8 0x0--0xFFFF\nGo\n" + kWait +
                            "Data.SAVE.Binary narrow.res 0xF000--0xF3FF\n";
    dir.Write("one.bin", std::string("\0\0\0\1\x12\x34\x56\x78", 8));
    const Result r = RunJob(dir, job);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(SavedResults(dir.path / "protected.res").empty()) << r.out;
    EXPECT_EQ(SavedResults(dir.path / "debugger.res"), std::vector<std::uint32_t>{0x12345678}) << r.out;
    EXPECT_EQ(SavedResults(dir.path / "narrow.res"), HostResults(kPrograms[0])) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Classes, SimPrograms, ::testing::Range(0, 3),
                         [](const auto& info) { return std::string(kClasses[info.param].suffix); });

}  // namespace
