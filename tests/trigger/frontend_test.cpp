// The bus analyzer's trigger-program front end on the VOTH emulator: Program and ReProgram, the
// editor's compile, the recording around a compile, the dumps and the STOre line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "trace/analyzer.h"
#include "trace/item_ops.h"
#include "voth_trigger_fixture.h"
#include "win/edit_buffer.h"
#include "win/editor.h"

namespace {

// Program, ReProgram and LeVel need the trigger unit: the emulator's analyzer.
class FrontEnd : public TriggerOnVoth {
protected:
    void SetUp() override {
        TriggerOnVoth::SetUp();
        empty = FANA_State().ram.at(0);   // the reset compiled the empty program: one word throughout
    }
    bool AllDefault() const {
        const std::vector<std::uint32_t>& ram = FANA_State().ram;
        return std::all_of(ram.begin(), ram.end(), [&](std::uint32_t w) { return w == empty; });
    }
    std::uint32_t empty = 0;
};
using Names = TriggerTest;

TEST_F(FrontEnd, ReProgramCompilesAFileAndWithoutANameLoadsTheEmptyProgram) {
    InTempDir tmp;
    std::ofstream("prog.ts") << "Sample\n";
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    EXPECT_NE(ANA_TriggerFileName().find("prog.ts"), std::string::npos);
    EXPECT_FALSE(AllDefault());
    ASSERT_EQ(Run("Analyzer.ReProgram"), "");
    EXPECT_EQ(ANA_TriggerFileName(), "");
    EXPECT_TRUE(AllDefault());
    // A file that cannot be read fails before the compiler is touched.
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    const std::vector<std::uint32_t> before = FANA_State().ram;
    EXPECT_NE(Run("Analyzer.ReProgram missing.ts"), "");
    EXPECT_EQ(FANA_State().ram, before);
    EXPECT_NE(ANA_TriggerFileName().find("prog.ts"), std::string::npos);
}

TEST_F(FrontEnd, AnEditorCompileWithAnErrorLeavesTheEmptyProgram) {
    InTempDir tmp;
    std::ofstream("bad.ts") << "Sample\nSample IF nothere\n";
    ASSERT_EQ(Run("Analyzer.Program bad.ts"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(EDIT_WindowBuffer(w), nullptr);
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(EDIT_CompileBuffer(), 0);
    EXPECT_STREQ(EDIT_LastCompileError().key, "##FANA_3P1.1");
    EXPECT_EQ(EDIT_LastCompileError().line, 1);
    EXPECT_EQ(EDIT_LastCompileError().column, 10);
    EXPECT_EQ(w->cursorLine, 1);
    EXPECT_TRUE(AllDefault());
    EXPECT_EQ(ANA_TriggerFileName(), "");
    // The next Program offers the default name, not the failed file.
    ASSERT_EQ(Run("Analyzer.Program"), "");
    ASSERT_NE(EDIT_WindowBuffer(Newest()), nullptr);
    EXPECT_NE(EDIT_WindowBuffer(Newest())->name.find("zq7.ts"), std::string::npos);
}

TEST_F(FrontEnd, AnArmedRecordingIsArmedAgainAfterACompile) {
    InTempDir tmp;
    std::ofstream("prog.ts") << "Sample\n";
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    ASSERT_EQ(ANA_Settings().state, ANA_ARM);
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
    ASSERT_EQ(Run("Analyzer.OFF"), "");
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
}

TEST_F(FrontEnd, TheDumpOptionWritesTheControlBlockAndTheImage) {
    InTempDir tmp;
    std::ofstream("prog.ts") << "Sample\n";
    PAR_SetDiagOption(TRIG_DIAG_FLOW_DUMP);
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    EXPECT_EQ(tmp.Size("TM"), 56u);
    EXPECT_EQ(tmp.Size("TM2"), FANA_State().ram.size() * 4);
    PAR_SetDiagOption(0);
    std::filesystem::remove(tmp.dir + "/TM");
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    EXPECT_FALSE(std::filesystem::exists(tmp.dir + "/TM"));
}

TEST_F(FrontEnd, StoreRecompilesTheProgramFromItsFile) {
    InTempDir tmp;
    std::ofstream("prog.ts") << "Sample\n";
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    const std::vector<std::string> lines = Stored("ANALYZER");
    bool found = false;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find("IF A.CONFIG.STU()") != std::string::npos &&
            lines[i + 1].find(" ANALYZER.REPROGRAM ") != std::string::npos &&
            lines[i + 1].find("prog.ts") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(FrontEnd, LeVelTakesTheProgramsLevelNames) {
    ASSERT_EQ(Flow("EVENT ev 5.\nFirst: Sample IF ev\nSecond: Sample\n"), "");
    EXPECT_EQ(Run("Analyzer.LeVel second"), "");
    EXPECT_EQ(Run("Analyzer.LeVel FIRST"), "");
    EXPECT_EQ(Run("Analyzer.LeVel third"), "##ana_lvlnfd");
    EXPECT_EQ(Run("Analyzer.LeVel"), "");
    // The empty program names nothing.
    ANA_CompileTriggerProgram();
    EXPECT_EQ(Run("Analyzer.LeVel first"), "##ana_lvlnfd");
}

TEST_F(Names, TheAnalyzerReadsLevelsAndCountersByTheirNames) {
    ASSERT_EQ(Flow("EVENT ev 5.\nTIME tm 2.us\nFirst: Sample IF ev\nSecond: Sample IF tm\n"), "");
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"A.COUNTER.EVENT(ev)", "5"},
        {"A.COUNTER.EVENT(EV)", "5"},
        // Counters 0 and 1 count time, so an event counter is no time counter and the reverse.
        {"A.COUNTER.TIME(ev)", "##ANA_CTRNFD"},
        {"A.COUNTER.EVENT(tm)", "##ANA_CTRNFD"},
        {"A.COUNTER.TIME(tm)", "25600"},   // 2.us in the expressions' time units
        {"A.COUNTER.EXTERN(ev)", "##ANA_CTRNFD"},
        {"A.COUNTER.EVENT(nothere)", "##ANA_CTRNFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Evaluate(c.expression), c.result) << c.expression;
    // A name of 40 characters or more is never a counter's.
    for (const std::size_t length : {39u, 40u}) {
        const std::string name(length, 'E');
        ASSERT_EQ(Flow("EVENT " + name + " 7.\nSample IF " + name + "\n"), "");
        EXPECT_EQ(Evaluate("A.COUNTER.EVENT(" + name + ")"), length < 40 ? "7" : "##ANA_CTRNFD");
    }
    // The trace list's level column: the level in bits 7-5 of status byte 6, by its name.
    ASSERT_EQ(Flow("First: Sample\nSecond: Sample\n"), "");
    const TraceItem& column = TRACE_ItemRoot()[TIR_LEVEL];
    TraceRecord r{};
    r.status[6] = 1 << 5;
    const ItemRow row{nullptr, 0, &r, nullptr, nullptr};
    EXPECT_EQ(column.print(column, row), "SECOND");
    // The empty program names nothing.
    ANA_CompileTriggerProgram();
    EXPECT_EQ(column.print(column, row), "(1)");
}

}  // namespace
