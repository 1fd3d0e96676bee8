// Records, buffer descriptors and linked lists (Data.TABle, Data.BDTAB, Data.CHAIN, Data.CHAINFIND)
// over the data of a program built by the cross compiler for a 16-bit and a 32-bit pointer class;
// Data.DRAW's parameter block.
#include <cstring>

#include "core/cmd.h"
#include "core/timing.h"
#include "data_fixture.h"
#include "data_prog.h"
#include "views/data/draw.h"
#include "views/data/table.h"
#include "views/data/values.h"
#include "win/form.h"
#include "win/winmgr.h"

namespace {

class RecordViews : public DataViews {
protected:
    // Opens a window of 30 lines and draws it.
    static const ScreenModelWindow* Show(const std::string& line) {
        WIN_ResetWindowRecords();
        GUI_ModelReset();
        WIN_NextWindowPos().height = 30;
        EXPECT_EQ(Run(line), "");
        Refresh();
        return Model();
    }
    // The text of the row below the first row holding `text`.
    static std::string Below(const ScreenModelWindow* m, const std::string& text) {
        const int row = FindRow(m, text);
        return row < 0 ? "<no " + text + ">" : Row(m, row + 1);
    }
};

TEST_F(RecordViews, TableShowsWholeRecordsAndItsHeaderScrolls) {
    const ScreenModelWindow* m = Show("Data.TABle 0x1000--0x103F 0x10");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->contentHeight, 8);   // four records of a header and a dump line
    EXPECT_GE(FindRow(m, "0x3 (3.)"), 0) << GUI_ModelText();
    EXPECT_LT(FindRow(m, "0x4 (4.)"), 0);
    EXPECT_NE(Below(m, "0x1 (1.)").find("D:001010"), std::string::npos) << GUI_ModelText();
    // Typing 3 into the index field scrolls to the fourth record.
    WIN_SetCurrentWindow(w);
    const FormField* index = &DATA_TableHeaderForm()[0];
    char typed[WIN_FORM_TEXT_MAX] = "3.";
    std::uint8_t state = 1;
    index->procedure(index, typed, &state);
    EXPECT_EQ(w->scrollLine, 6);
    EXPECT_EQ(Run("Data.TABle 0x1000--0x103F 0"), "##cbf_valtoosmall");
}

TEST_F(RecordViews, DescriptorsEndAtTheWrapBit) {
    // 8-byte descriptors: status, length, buffer; the third has the wrap bit.
    Write(0x3000, {0x80, 0, 0, 4, 0, 0, 0x40, 0});
    Write(0x3008, {0x80, 0, 0, 4, 0, 0, 0x40, 0x10});
    Write(0x3010, {0x20, 0, 0, 4, 0, 0, 0x40, 0x20});
    Write(0x3018, {0x80, 0, 0, 4, 0, 0, 0x40, 0x30});
    Write(0x4010, {0xAB});
    const ScreenModelWindow* m = Show("Data.BDTAB 0x3000 8 %HEX 0");
    EXPECT_GE(FindRow(m, "00003000"), 0) << GUI_ModelText();
    EXPECT_GE(FindRow(m, "00003010"), 0);
    EXPECT_LT(FindRow(m, "00003018"), 0);
    EXPECT_NE(Below(m, "00003008").find("D:004010"), std::string::npos);
    EXPECT_NE(Row(m, FindRow(m, "00003010")).find("2000"), std::string::npos);
    EXPECT_EQ(WIN_WindowAt(0)->contentHeight, 6);
}

TEST_F(RecordViews, DrawHandsOverItsRangesFormatAndStyle) {
    ASSERT_EQ(Run("Data.DRAW %DECIMAL %WORD 0x1000--0x100F 0x2000--0x201F 2.5 /STEPS"), "");
    const DrawParameters& p = DATA_LastDrawParameters();
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.ranges[1].start.offset, 0x2000u);
    EXPECT_EQ(p.ranges[1].end, 0x201Fu);
    EXPECT_EQ(p.format, DATA_FMT_DECIMAL);
    EXPECT_EQ(p.elementSize, 2);
    EXPECT_EQ(p.style, DRAW_STEPS);
    EXPECT_TRUE(p.scaleGiven);
    EXPECT_FALSE(p.offsetGiven);
    EXPECT_EQ(p.offset.cls, FLOAT_CLASS_ZERO);
    ASSERT_EQ(Run("Data.DRAW 0x1000--0x100F"), "");
    EXPECT_FALSE(DATA_LastDrawParameters().scaleGiven);
    EXPECT_EQ(DATA_LastDrawParameters().scale.cls, FLOAT_CLASS_NAN);
    EXPECT_EQ(DATA_LastDrawParameters().style, DRAW_VECTOR);
    for (const char* hidden : {"%ASCII", "%BINARY", "%DUMP", "%SYMBOL", "%VAR"}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(Run(std::string("Data.DRAW ") + hidden + " 0x1000--0x100F"), "##cbf_invkeyw");
    }
}

#ifdef ZQ7_DATAPROG
struct Class {
    const char* cpu;
    const char* name;
    int pointer;
};

class ProgramRecords : public RecordViews, public ::testing::WithParamInterface<Class> {
protected:
    dataprog::Program program;
    void SetUp() override {
        RecordViews::SetUp();
        ASSERT_EQ(Run("SYStem.Down"), "");
        ASSERT_EQ(Run(std::string("SYStem.CPU ") + GetParam().cpu), "");
        ASSERT_EQ(Run("SYStem.Up"), "");
        program = dataprog::Load(GetParam().name);
        ASSERT_FALSE(program.image.empty());
        Write(0x100, program.image);
    }
    // A loaded program's symbols go with the test.
    void TearDown() override {
        SYM_Reset();
        RecordViews::TearDown();
    }
    std::string At(const char* symbol) { return "0x" + Hex(program.symbols.at(symbol)); }
    static std::string Compact(std::uint32_t address) {
        char text[40];
        EMU_FormatAddress(text, AddressValue{address, ACCESS_D});
        return text;
    }
    static std::string Hex(std::uint32_t v) {
        char t[16];
        std::snprintf(t, sizeof t, "%X", v);
        return t;
    }
};

TEST_P(ProgramRecords, ChainShowsTheNodesAndTheirValues) {
    const std::string valueOffset = std::to_string(GetParam().pointer) + ".";
    const ScreenModelWindow* m = Show("Data.CHAIN " + At("first") + " 0 %DECIMAL %WORD " + valueOffset);
    EXPECT_NE(Below(m, "0x0 (0.)").find("100."), std::string::npos) << GUI_ModelText();
    EXPECT_NE(Below(m, "0x1 (1.)").find("200."), std::string::npos);
    EXPECT_NE(Below(m, "0x2 (2.)").find("300."), std::string::npos);
    EXPECT_LT(FindRow(m, "0x3 (3.)"), 0);
    EXPECT_EQ(WIN_WindowAt(0)->contentHeight, 6);
    // A list that comes back to its start fills the window.
    m = Show("Data.CHAIN " + At("ring_a") + " 0 %DECIMAL %WORD " + valueOffset);
    EXPECT_EQ(WIN_WindowAt(0)->contentHeight, WIN_UNKNOWN_SIZE);
    EXPECT_GE(FindRow(m, "0xE (14.)"), 0) << GUI_ModelText();
    // The program's records as a table: the second field of each.
    m = Show("Data.TABle " + At("table") + "++0x1F 8 %DECIMAL %WORD 2");
    EXPECT_NE(Below(m, "0x2 (2.)").find("-3."), std::string::npos) << GUI_ModelText();
    EXPECT_NE(Below(m, "0x3 (3.)").find("-4."), std::string::npos);
}

// The header form of a chain: the last element walked to and the count made final, the search
// for the list from the element on top, Partial from the element on top; Auto walks a slice a
// drawing and the later drawings go on where the last one stopped.
TEST_P(ProgramRecords, ChainHeaderWalksScansAndSearches) {
    const std::string valueOffset = std::to_string(GetParam().pointer) + ".";
    Show("Data.CHAIN " + At("first") + " 0 %DECIMAL %WORD " + valueOffset);
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w->form, nullptr);
    auto field = [&](const char* text, const char* typed = nullptr) {
        WIN_SetCurrentWindow(w);
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
            const bool named = f->text && std::strcmp(static_cast<const char*>(f->text), text) == 0;
            if (!named && !(text[0] == 0 && f == static_cast<const FormField*>(w->form))) continue;
            char buffer[WIN_FORM_TEXT_MAX] = {};
            std::uint8_t state = typed ? 1 : 0;
            if (typed) std::snprintf(buffer, sizeof buffer, "%s", typed);
            f->procedure(f, buffer, &state);
            return std::string(buffer);
        }
        ADD_FAILURE() << "no field " << text;
        return std::string();
    };
    const FormField* form = static_cast<const FormField*>(w->form);
    auto last = [&] {
        const FormField* f = form;
        while (f[1].mask) ++f;
        char buffer[WIN_FORM_TEXT_MAX] = {};
        std::uint8_t state = 0;
        WIN_SetCurrentWindow(w);
        f->procedure(f, buffer, &state);
        return std::string(buffer);
    };
    EXPECT_EQ(last(), "3.") << "the walk reached the end";
    EXPECT_EQ(field(""), "0.");
    field("[:FULLDOWN3D]", "");
    EXPECT_EQ(w->scrollLine, 4) << "the third element on top";
    Refresh();
    EXPECT_EQ(field(""), "2.");
    field("[:FIND]Find...", "");
    EXPECT_EQ(std::string(CBF_CommandLineText()), "D.CHAINFIND " + Compact(program.symbols.at("n2")) + " 0x0 ");
    field("[:FULLUP3D]", "");
    EXPECT_EQ(w->scrollLine, 0);
    field("", "1.");
    EXPECT_EQ(w->scrollLine, 2);

    // The ring with a millisecond a look at the clock: the first drawing stops before row 200.
    stepping.stepUs = 1000;
    Show("Data.CHAIN " + At("ring_a") + " 0 %DECIMAL %WORD " + valueOffset);
    w = WIN_WindowAt(0);
    form = static_cast<const FormField*>(w->form);
    w->scrollLine = 400;
    Refresh();
    EXPECT_LT(FindRow(Model(), "0xC8 (200.)"), 0) << GUI_ModelText();
    for (int pass = 0; pass < 20 && FindRow(Model(), "0xC8 (200.)") < 0; ++pass) Refresh();
    const int row = FindRow(Model(), "0xC8 (200.)");
    ASSERT_GE(row, 0) << "later drawings go on";
    EXPECT_NE(Row(Model(), row + 1).find("1."), std::string::npos) << "ring_a again";
    // Full reaches far rows in one drawing; Partial starts at the element on top.
    w->scrollLine = 0;
    Refresh();
    field("Full,Partial,Auto", "Full");
    w->scrollLine = 1000;
    Refresh();
    EXPECT_GE(FindRow(Model(), "0x1F4 (500.)"), 0) << GUI_ModelText();
    field("Full,Partial,Auto", "Partial");
    w->scrollLine = 998;
    Refresh();
    EXPECT_LT(FindRow(Model(), "0x1F3 (499.)"), 0) << "Partial starts at element 500";
    EXPECT_GE(FindRow(Model(), "0x1F4 (500.)"), 0);
    stepping.stepUs = 0;
}

// Reals of the program in the target's float formats: a view, a table of them, and the command
// that sets one.
TEST_P(ProgramRecords, FloatFormatsShowTheProgramsReals) {
    const ScreenModelWindow* m = Show("Data.View %Float.IEEE " + At("ratios") + "++7");
    EXPECT_GE(FindRow(m, "1.5"), 0) << GUI_ModelText();
    EXPECT_GE(FindRow(m, "-0.25"), 0) << GUI_ModelText();
    m = Show("Data.TABle " + At("ratios") + "++7 4 %F.I 0");
    EXPECT_NE(Below(m, "0x1 (1.)").find("-0.25"), std::string::npos) << GUI_ModelText();
    // Activating an element puts Data.Set with its float format into the command line.
    m = Show("Data.Print %F.I " + At("ratios"));
    WindowRecord* w = WIN_WindowAt(0);
    w->cursorLine = 0;
    WIN_SetCurrentWindow(w);
    w->windowProc(w, 4);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "D.S " + Compact(program.symbols.at("ratios")) + " %F.I ");
    EXPECT_EQ(Run("Data.View %Float.NOSUCH " + At("ratios")), "##cbf_invkeyw");
}

// VAR names the element at each address from the program's debug information, with its value at
// the element's first byte and the markers of its other bytes.
TEST_P(ProgramRecords, VarFormatNamesTheElementsAtTheirAddresses) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_DATAPROG + "-" + GetParam().name + ".coff"), "");
    const ScreenModelWindow* m = Show("Data.View %VAR " + At("table") + "++0xF");
    auto rowOf = [&](std::uint32_t offset) {
        char address[16];
        std::snprintf(address, sizeof address, "D:%06X", program.symbols.at("table") + offset);
        const int row = FindRow(m, address);
        return row < 0 ? std::string("<no row>") : Row(m, row);
    };
    EXPECT_NE(rowOf(0).find("table[0].id = 0"), std::string::npos) << GUI_ModelText();
    EXPECT_NE(rowOf(1).find(" \x0C"), std::string::npos) << rowOf(1);
    EXPECT_NE(rowOf(2).find("table[0].value = -1"), std::string::npos) << rowOf(2);
    EXPECT_NE(rowOf(4).find("table[0].total = 10"), std::string::npos) << rowOf(4);
    EXPECT_NE(rowOf(5).find(" \x0A"), std::string::npos) << rowOf(5);
    EXPECT_NE(rowOf(0xA).find("table[1].value = -2"), std::string::npos) << rowOf(0xA);
}

TEST_P(ProgramRecords, ChainFindReportsHowFarItGot) {
    const std::uint32_t second = program.symbols.at("n1");
    ASSERT_EQ(Run("Data.CHAINFIND " + At("first") + " 0 /ADDRESS 0x" + Hex(second) + "--0x" + Hex(second + 3)), "");
    EXPECT_NE(Message().find("address found at "), std::string::npos) << Message();
    EXPECT_NE(Message().find("element 0x1 (1.)"), std::string::npos) << Message();
    AddressValue t{};
    ASSERT_TRUE(EMU_TrackDataAddress(&t));
    EXPECT_EQ(t.offset, second);
    ASSERT_EQ(Run("Data.CHAINFIND " + At("first") + " 0 /ADDRESS 0xE000--0xE0FF"), "");
    EXPECT_EQ(Message(), "not found, number of elements: 0x3 (3.)");
    HOST_SetBreakPending(true);
    ASSERT_EQ(Run("Data.CHAINFIND " + At("ring_a") + " 0 /ADDRESS 0xE000--0xE0FF"), "");
    HOST_SetBreakPending(false);
    EXPECT_EQ(Message().rfind("stopped at ", 0), 0u) << Message();
}

INSTANTIATE_TEST_SUITE_P(Classes, ProgramRecords,
                         ::testing::Values(Class{"H8300", "h8300", 2}, Class{"H83048", "h8300h", 4},
                                           Class{"H8S2377", "h8300s", 4}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
