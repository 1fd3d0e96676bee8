// The trigger language on the flow analyser: texts and the key each raises, at its column.
#include <gtest/gtest.h>

#include <tuple>

#include "core/error.h"
#include "debug/breakpoints.h"
#include "trigger_fixture.h"

namespace {

using FlowLanguage = TriggerTest;

TEST_F(FlowLanguage, EachFaultRaisesItsKeyAtItsColumn) {
    struct Case {
        const char* text;
        const char* key;
        int line, column;   // -1: not checked
    } cases[] = {
        {"Trigger.A IF FETCH&&READ\n", "", -1, -1},
        {"Sample\n; no line end", "##FANA_GetSymbol.4", 1, -1},
        {"Sample\nL1: Sample\nEVENT ev\n", "##FANA_Mod_TrProg.2", 2, 0},
        {"L1: Sample\nGOTO:\n", "##FANA_Mod_TrProg.3", 1, 0},
        {"Sample,\n", "##FANA_Mod_Comlst.3", 0, 7},
        {"Sample IF\n", "##FANA_Mod_Comlst.2", 0, 9},
        {"CONT\n", "##FANA_CmdCont.1", -1, -1},
        {"EVENT ev 0\nSample IF ev\n", "##FANA_IsDeclTyp.10", 0, 9},
        {"TIME x1\nTIME x2\nTIME x3\n", "#FANA_2P1.31", -1, -1},
        {"TIME x1 1.us--2.us\nTIME x2\n", "#FANA_2P1.31", -1, -1},
        {"Sample IF (FETCH\n", "##FANA_Mod_T3.4", 0, 16},
        {"Sample IF FETCH & READ\n", "##FANA_GetSymbol.7", 0, 16},
        {"Sample IF nothere\n", "##FANA_3P1.1", 0, 10},
        {"Break.FOO\n", "##FANA_CmdBreak.4", 0, 6},
        {"Break\n", "##FANA_CmdBreak.1", 0, 5},
        {"Count.E\n", "##FANA_CommandCnt.3", 0, 7},
        {"GOTO L9\n", "#FANA_2P1.1", -1, -1},
        {"Sample 1\n", "##FANA_GetSymbol.1", 0, 7},
        {"Sample\r\n", "##FANA_GetSymbol.3", 0, 6},
        {"L1:\nL1:\n", "##FANA_4P1.1", 1, 0},
        {"L1:\nL2:\nL3:\nL4:\nL5:\n", "##FANA_4P1.2", 4, 0},
    };
    FANA_State().generation = 3;
    for (const Case& c : cases) {
        int line = -9, column = -9;
        EXPECT_EQ(Flow(c.text, &line, &column), c.key) << c.text;
        if (c.line >= 0) {
            EXPECT_EQ(line, c.line) << c.text;
        }
        if (c.column >= 0) {
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
}

TEST_F(FlowLanguage, TheColonOperatorsNeedTheClassicRadix) {
    PAR_SetRadixMode(0);
    EXPECT_EQ(Flow("Sample IF FETCH:A:READ\nTrigger.A IF N:READ\n"), "");
    PAR_SetRadixMode(16);
    EXPECT_EQ(Flow("Sample IF FETCH:A:READ\n"), "##FANA_GetSymbol.9");
    EXPECT_EQ(Flow("Sample IF FETCH&&READ\n"), "");
    // A label NX is a label; N: is the operator.
    EXPECT_EQ(Flow("NX: Sample\n"), "");
}

TEST_F(FlowLanguage, DataNeedsTheComparatorsOfALaterGeneration) {
    FANA_State().generation = 3;
    EXPECT_EQ(Flow("DATA.B d 0x12\nSample IF d\n"), "##FANA_Mod_Decls.1");
    FANA_State().generation = 4;
    int column = 0;
    EXPECT_EQ(Flow("DATA.B dv 0y1x1x1x1x\nSample IF dv\n", nullptr, &column), "##FANA_IsDeclType.3");
    EXPECT_EQ(column, 10);
    EXPECT_EQ(Flow("DATA.B dv 0x100\nSample IF dv\n"), "##FANA_IsDeclType.2");
    EXPECT_EQ(Flow("DATA.W0 dv 0x1234\nSample IF dv\n"), "");
    // Comparator 0: width class 2, lanes 0 and 1 compared with the value's bytes.
    EXPECT_EQ(FANA_State().control[18], 2);
    EXPECT_EQ(FANA_State().control[19], 0x10 | 0x20 | 0x04 | 0x08);
    EXPECT_EQ(FANA_State().control[20], 0x34);
    EXPECT_EQ(FANA_State().control[21], 0x12);
}

TEST_F(FlowLanguage, TheNameTableHolds127Names) {
    std::string text;
    for (int i = 1; i <= 127; ++i) text += "DATA.B d" + std::to_string(i) + " 1\n";
    EXPECT_EQ(Flow(text), "");
    EXPECT_TRUE(HasWarning("#FANA_2P1.2"));
    EXPECT_EQ(Flow(text + "DATA.B d128 1\n"), "##FANA_NameNr.2");
}

TEST_F(FlowLanguage, ALongerNameThanTheBufferIsRefused) {
    int line = 0, column = 0;
    EXPECT_EQ(Flow("EVENT " + std::string(327, 'E') + "\n"), "");
    EXPECT_EQ(Flow("EVENT " + std::string(328, 'E') + "\n", &line, &column), "##FANA_GetSymbol.3");
    EXPECT_EQ(column, 6);
}

TEST_F(FlowLanguage, WarningsAreShownOnlyToTheEditor) {
    const char* text = "EVENT ev\n";
    CBF_ResetErrorState();
    ASSERT_EQ(CBF_RunCatching([&] { FANA_CompileText(text, false); }), 1);
    EXPECT_STREQ(CBF_ShownKey(), "#FANA_2P1.6");
    WIN_ResetMessageLine();
    CBF_ClearShownMessage();
    ASSERT_EQ(CBF_RunCatching([&] { FANA_CompileText(text, true); }), 1);
    EXPECT_EQ(CBF_ShownKey(), nullptr);
}

// Breakpoints of a type over the program space.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Marks(std::uint32_t type) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted)
        if (r->types & type) out.push_back({r->start.offset, r->range ? r->end.offset : r->start.offset});
    return out;
}

TEST_F(FlowLanguage, AddressDeclarationsPlaceTheirMarks) {
    using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    ASSERT_EQ(Flow("ADDR AB 0x1000--0x10FF\nTrigger.A IF AB\n"), "");
    EXPECT_EQ(Marks(0x20), (Ranges{{0x1000, 0x10FF}}));
    // Twice: a warning, and both declarations place their marks.
    ASSERT_EQ(Flow("ADDR AB 0x2000\nADDR ALPHABREAK 0x3000\nTrigger.A IF AB\n"), "");
    EXPECT_TRUE(HasWarning("##FANA_9P1.4"));
    EXPECT_EQ(Marks(0x20), (Ranges{{0x2000, 0x2000}, {0x3000, 0x3000}}));
    // The quiet recompilation leaves the breakpoints as they are.
    ASSERT_EQ(Run("Break.Delete /ALL"), "");
    EXPECT_EQ(ANA_RecompileTriggerProgram(), 0);
    EXPECT_TRUE(Marks(0x20).empty());
}

TEST_F(FlowLanguage, AddressDeclarationsCarryBreakpointOptionsToEachOfTheirMarks) {
    // Each declaration's options go with its own values, also when a later one takes them over.
    ASSERT_EQ(Flow("ADDR AB 0x2000 0x2100 /EXclude /COUNT 3 ; c\nADDR AB 0x3000\nTrigger.A IF AB\n"), "");
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::int32_t>> marks;
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted)
        if (r->types & 0x20) {
            const BreakCount* count = EMU_BreakCountEntry(r->count);
            marks.push_back({r->start.offset, r->options & BPO_EXCLUDE, count ? static_cast<std::int32_t>(count->value) : 0});
        }
    EXPECT_EQ(marks, (decltype(marks){{0x2000, BPO_EXCLUDE, 3}, {0x2100, BPO_EXCLUDE, 3}, {0x3000, 0, 0}}));
    // Options that do not suit a mark are refused by the breakpoints' option reader, at the option.
    int line = 0, column = 0;
    EXPECT_NE(Flow("ADDR AB 0x2000 /Spot\nTrigger.A IF AB\n", &line, &column), "");
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 15);
    EXPECT_NE(Flow("ADDR AB 0x2000 /EXclude junk\nTrigger.A IF AB\n"), "");
}

// While no text is stored the empty program is recompiled, and it stays the built-in one: a
// failed program afterwards leaves nothing to recompile but the empty program again.
TEST_F(FlowLanguage, TheRecompilationWithoutAStoredTextRecompilesTheEmptyProgram) {
    ANA_CompileTriggerProgram();
    // The reset wrote every block; a recompilation writes the one the empty program computes.
    const std::vector<std::uint32_t> before(FANA_State().ram.begin(), FANA_State().ram.begin() + FANA_BLOCK_WORDS);
    EXPECT_EQ(ANA_RecompileTriggerProgram(), 0);
    EXPECT_EQ(FANA_State().ram, before);
    EXPECT_FALSE(FANA_State().hasStoredText);
    EXPECT_NE(Flow("GOTO nowhere\n"), "");
    EXPECT_EQ(ANA_RecompileTriggerProgram(), 0);
    EXPECT_FALSE(FANA_State().hasStoredText);
    EXPECT_EQ(FANA_State().ram, before);
}

}  // namespace

namespace {

std::string Dsel() {
    std::string out;
    CBF_RunOverText("A.DSEL()", [](void* p) {
        PAR_Evaluate(PAR_BIT_STRING, 0);
        *static_cast<std::string*>(p) = PAR_Result().value.s;
    }, &out);
    return out;
}

TEST_F(FlowLanguage, TheDataWidthsFollowTheGeneration) {
    FANA_State().generation = 3;
    EXPECT_EQ(Dsel(), " ");
    FANA_State().generation = 4;
    EXPECT_EQ(Dsel(), "B,B0,B1,W0");
}

}  // namespace

namespace {

TEST_F(FlowLanguage, ALabelOnlyContinueReachesIsNoUnreachedLevel) {
    ASSERT_EQ(Flow("L1: Sample\nCONT\nL2: Sample\nL3: Sample\n"), "");
    bool l3 = false;
    for (const auto& w : FANA_Warnings()) {
        EXPECT_NE(w.parameter, "L2");
        l3 = l3 || (w.key == "#FANA_2P1.24" && w.parameter == "L3");
    }
    EXPECT_TRUE(l3);
    // A CONTinue before the first label is refused.
    EXPECT_EQ(Flow("CONT\nL1: Sample\n"), "##FANA_CmdCont.1");
}

}  // namespace
