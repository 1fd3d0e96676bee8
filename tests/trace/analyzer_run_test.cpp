// The Analyzer on the built-in simulator: a C program run to a breakpoint is recorded, and the
// instructions reconstructed from its fetches must be the program's own control flow.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../views/list_fixture.h"
#include "debug/go.h"
#include "link/target.h"
#include "sim/trace_rings.h"
#include "trace/analyzer.h"
#include "trace/list.h"
#include "trace/source.h"

namespace {

#ifdef ZQ7_E2E_PROGRAMS
// The run-control program of a CPU class: its image, symbols and the cross disassembly.
std::string g_program;

std::uint32_t Symbol(const std::string& name) {
    std::ifstream in(g_program + ".nm");
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string address, kind, sym;
        if (f >> address >> kind >> sym && sym == name) return static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }
    return 0;
}

// The disassembler's names of instructions that the cross tools name otherwise.
std::string CrossName(const std::string& m) {
    static const std::map<std::string, std::string> kAliases = {
        {"push.l", "mov.l"}, {"pop.l", "mov.l"}, {"push.w", "mov.w"}, {"pop.w", "mov.w"},
        {"push", "mov.w"},   {"pop", "mov.w"},    {"adds.l", "adds"}, {"subs.l", "subs"},
        {"adds.w", "adds"},  {"subs.w", "subs"}};
    const auto it = kAliases.find(m);
    return it == kAliases.end() ? m : it->second;
}

// The mnemonics of the cross disassembler by address.
std::map<std::uint32_t, std::string> Mnemonics() {
    std::map<std::uint32_t, std::string> out;
    std::ifstream in(g_program + ".lines");
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 4 || line[0] != ' ') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::size_t tab = line.find('\t', colon + 2);
        if (tab == std::string::npos) continue;
        std::istringstream mn(line.substr(tab + 1));
        std::string m;
        if (mn >> m) out[static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] = m;
    }
    return out;
}

class AnalyzerRun : public SimViews {
protected:
    void SetUp() override {
        SimViews::SetUp();
        Load("h8300s", "H8S2377");
    }
    void Load(const std::string& cls, const std::string& cpu) {
        Cpu(cpu);
        g_program = std::string(ZQ7_E2E_PROGRAMS) + "/runctl-" + cls;
        ASSERT_EQ(Run("Trace.RESet"), "");
        ASSERT_EQ(Run("Data.LOAD.COFF " + g_program + ".coff /INT16"), "");
    }
    static std::uint32_t Pc() { return LINK_Registers(0).w[REG_PC]; }
    void GoAndWait() {
        ASSERT_EQ(Run("Register.Set PC _start"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
        ASSERT_EQ(EMU_State().runState, 0);
    }
    static std::int32_t First() { return *ANA_LiveSource()->firstRecord; }
    static std::int32_t Last() { return *ANA_LiveSource()->lastRecord; }
    static void TakeOver() { ANA_LiveSource()->queryState(0); }
};

struct CpuClass {
    const char* cls;
    const char* cpu;
};

TEST_F(AnalyzerRun, FetchedInstructionsFollowTheProgramsPathAndTheWriteIsRecorded) {
  for (const CpuClass& c : {CpuClass{"h8300", "H8300"}, CpuClass{"h8300h", "H83048"}, CpuClass{"h8300s", "H8S2377"}}) {
    SCOPED_TRACE(c.cls);
    Load(c.cls, c.cpu);
    ASSERT_EQ(Run("Break.Delete"), "");
    const std::uint32_t start = Symbol("_start"), stop = Symbol("_start_stop"), counter = Symbol("_counter");
    ASSERT_NE(stop, 0u);
    ASSERT_NE(counter, 0u);
    // The oracle: the PCs a step-by-step run goes through.
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    std::vector<std::uint32_t> stepped;
    while (Pc() != stop && stepped.size() < 5000) {
        stepped.push_back(Pc());
        ASSERT_EQ(Run("Step"), "");
    }
    ASSERT_EQ(Pc(), stop);
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);   // AutoArm: the go armed, the stop ended it
    TakeOver();
    ASSERT_LT(First(), 0);
    EXPECT_EQ(Last(), -1);
    const std::vector<std::string> lines = TRACE_ListLines({TI_ADDRESS, TI_CYCLE, TI_DATA, TI_MIX}, First(), Last());
    const std::map<std::uint32_t, std::string> mnemonics = Mnemonics();
    std::vector<std::uint32_t> traced;
    bool wroteCounter = false;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string number, address, cycle, data, mnemonic;
        in >> number >> address >> cycle >> data >> mnemonic;
        ASSERT_GT(address.size(), 2u) << line;
        const std::uint32_t a = static_cast<std::uint32_t>(std::stoul(address.substr(2), nullptr, 16));
        if (cycle == "fetch") {
            if (a == stop) break;   // the breakpoint's own fetch ends the path
            traced.push_back(a);
            ASSERT_TRUE(mnemonics.count(a)) << line;
            EXPECT_EQ(CrossName(mnemonic), mnemonics.at(a)) << line;
        }
        if (cycle == "wr-word" && a == counter && data == "0003") wroteCounter = true;
    }
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.front(), start);
    ASSERT_EQ(traced.size(), stepped.size());
    for (std::size_t i = 0; i < traced.size(); ++i) ASSERT_EQ(traced[i], stepped[i]) << "instruction " << i;
    EXPECT_TRUE(wroteCounter) << "no write of 3 to counter";
  }
}

TEST_F(AnalyzerRun, TheListWindowShowsTheRecordsAndNothingWhileArmed) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    WindowRecord* w = Open("Trace.List -200. Address CYcle Data List.Mix /Track", 20);
    ASSERT_NE(w, nullptr);
    const std::vector<std::string> want = TRACE_ListLines({TI_ADDRESS, TI_CYCLE, TI_DATA, TI_MIX}, -200, -1);
    ASSERT_GE(want.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Line(w, i), want[static_cast<std::size_t>(i)]) << i;
    // From record -200 on; Mix leaves out the further fetches of an instruction.
    const int top = std::stoi(Line(w, 0).substr(0, 9));
    EXPECT_GE(top, -200);
    EXPECT_LE(top, -196);
    // Armed: the list has nothing to read.
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 0), "     record");
    EXPECT_EQ(Line(w, 1), "");
}

TEST_F(AnalyzerRun, RecordingCycleModesAndSize) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    // DISable: a go records nothing and the state stays.
    ASSERT_EQ(Run("Analyzer.DISable"), "");
    GoAndWait();
    EXPECT_EQ(ANA_Settings().state, ANA_DISABLE);
    std::uint32_t count = 99;
    SIM_TraceRingRange(&count);
    EXPECT_EQ(count, 0u);
    // Armed without a go: nothing can be read, neither by the list nor by the functions.
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
    EXPECT_EQ(ANA_LiveSource()->queryState(0), -1);
    // Stack: numbered 1..N, oldest first, and stopping at SIZE.
    ASSERT_EQ(Run("Analyzer.OFF"), "");
    ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
    ASSERT_EQ(Run("Analyzer.SIZE 40."), "");
    GoAndWait();
    EXPECT_EQ(ANA_Settings().state, ANA_BREAK);   // the recording filled up before the stop
    TakeOver();
    EXPECT_EQ(First(), 1);
    EXPECT_EQ(Last(), 40);
    TraceRecord r;
    ANA_LiveSource()->readRecord(1, &r);
    EXPECT_EQ(r.address.offset, Symbol("_start"));
    ANA_LiveSource()->readRecord(41, &r);   // outside the data: a zeroed record
    EXPECT_EQ(r.address.offset, 0u);
    EXPECT_LT(r.laneMask, 0);
    EXPECT_FALSE(TRACE_HasTime(r.time));
    // Fifo: -N..-1, the newest last: the stop's own fetch.
    ASSERT_EQ(Run("Analyzer.Mode Fifo"), "");
    GoAndWait();
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    TakeOver();
    EXPECT_EQ(First(), -40);
    EXPECT_EQ(Last(), -1);
    ANA_LiveSource()->readRecord(-1, &r);
    EXPECT_EQ(r.address.offset, Symbol("_start_stop"));
    // Time stamps grow with the record number; the zero mark of -N..-1 is the last record's.
    TraceRecord older;
    ANA_LiveSource()->readRecord(-40, &older);
    EXPECT_LT(older.time, r.time);
    TRACE_UpdateTimeMarks(ANA_LiveSource());
    EXPECT_EQ(*ANA_LiveSource()->zeroTime, r.time);
}
#endif

}  // namespace
