// Data.AllocList over the heap that the test program builds when it runs on the simulator: three
// blocks of two allocating functions, the third's tail guard overrun.
#include <algorithm>
#include <cstring>

#include "data_fixture.h"
#include "link/emu_state.h"
#include "data_prog.h"
#include "debug/go.h"
#include "views/data/heaplist.h"
#include "win/form.h"
#include "win/winmgr.h"

#ifdef ZQ7_DATAPROG
namespace {

class HeapList : public DataViews {
protected:
    dataprog::Program program;
    void SetUp() override {
        DataViews::SetUp();
        DATA_ResetHeapListsForTests();
        program = dataprog::Load("h8300s");
        ASSERT_FALSE(program.image.empty());
        Write(0x100, program.image);
        ASSERT_EQ(Run("Register.Set PC 0x100"), "");
        ASSERT_EQ(Run("Register.Set SP 0xEFF0"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int i = 0; i < 1000 && EMU_WaitForStop(10) != 0; ++i) {
        }
        ASSERT_EQ(EMU_State().runState, 0);
    }
    // The program's symbols go with the test that entered them.
    void TearDown() override {
        SYM_Reset();
        DataViews::TearDown();
    }
    WindowRecord* Show(const std::string& line) {
        WIN_ResetWindowRecords();
        GUI_ModelReset();
        WIN_NextWindowPos().height = 20;
        EXPECT_EQ(Run(line), "");
        Refresh();
        return WIN_WindowAt(0);
    }
    std::string Caller(const char* function) {
        char text[16];
        std::snprintf(text, sizeof text, "P:%06X", program.symbols.at(function) + 2);
        return text;
    }
};

TEST_F(HeapList, ListsTheBlocksAndTheirGuardErrors) {
    dataprog::AddSymbols(program, "data_prog");
    WindowRecord* w = Show("Data.AllocList");
    ASSERT_NE(w, nullptr);
    const ScreenModelWindow* m = Model();
    // The column header: the fixed part's, then the scrolling part's beside it.
    const int header = FindRow(m, "   address   to");
    ASSERT_GE(header, 0) << GUI_ModelText();
    EXPECT_NE(Row(m, header).find("size"), std::string::npos) << Row(m, header);
    EXPECT_NE(Row(m, header).find("caller"), std::string::npos) << Row(m, header);
    EXPECT_EQ(DATA_HeapStatusText(w), "ALLOC ERRORS") << GUI_ModelText();
    EXPECT_EQ(w->contentHeight, 3);
    const int bad = FindRow(m, "ERROR TAIL ");
    ASSERT_GE(bad, 0) << GUI_ModelText();
    EXPECT_NE(Row(m, bad).find(Caller("small_block")), std::string::npos) << Row(m, bad);
    EXPECT_EQ(FindRow(m, "ERROR HEAD "), -1);
    EXPECT_GE(FindRow(m, Caller("large_block")), 0);
    ASSERT_NE(EMU_ParseValueString("D.AL.ERRORS()", PAR_BITS_INTCLASS) & PAR_BITS_INTCLASS, 0u);
    EXPECT_EQ(PAR_Result().value.u, 1u);
    // Without guards nothing is checked.
    w = Show("Data.AllocList /GUARD 0.");
    EXPECT_EQ(FindRow(Model(), "ERROR"), -1) << GUI_ModelText();
    EXPECT_EQ(DATA_HeapErrorCount(), 0u);
    EXPECT_EQ(DATA_HeapStatusText(w).rfind("total: ", 0), 0u) << DATA_HeapStatusText(w);
    // One line per caller: the two blocks of small_block with their smallest and largest size.
    w = Show("Data.AllocList /SUMCALLER");
    EXPECT_EQ(w->contentHeight, 2);
    const int joined = FindRow(Model(), Caller("large_block"));
    ASSERT_GE(joined, 0) << GUI_ModelText();
    EXPECT_NE(Row(Model(), joined).find("        20."), std::string::npos);
    EXPECT_EQ(Run("Data.AllocList /GUARD 2049."), "##cbf_valtoolarge");
}

TEST_F(HeapList, SummaryAndMissingHead) {
    dataprog::AddSymbols(program, "data_prog");
    Show("Data.AllocList /SUMCALLER /GUARD 0.");
    const int row = FindRow(Model(), Caller("small_block"));
    ASSERT_GE(row, 0) << GUI_ModelText();
    std::string text = Row(Model(), row);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c <= ' '; }), text.end());
    EXPECT_NE(text.find("16.8.8.2."), std::string::npos) << Row(Model(), row);   // total, min, max, blocks
    // Without the head's symbol the scan fails with the emulator's text.
    SYM_Reset();
    WindowRecord* w = Show("Data.AllocList");
    EXPECT_GE(FindRow(Model(), EMU_ErrorInfo(44).text), 0) << GUI_ModelText();
    (void)w;
}

// The header form: the sort choice re-sorts the complete scan, the status field shows its end,
// and with Track the block holding the tracked data address becomes the cursor line.
TEST_F(HeapList, TheHeaderFormSortsTracksAndShowsTheStatus) {
    dataprog::AddSymbols(program, "data_prog");
    WindowRecord* w = Show("Data.AllocList /GUARD 0.");
    ASSERT_NE(w->form, nullptr);
    auto field = [&](const char* text) -> const FormField* {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->text && std::strcmp(static_cast<const char*>(f->text), text) == 0) return f;
        return nullptr;
    };
    auto activate = [&](const FormField* f, const char* typed) {
        ASSERT_NE(f, nullptr);
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::snprintf(buffer, sizeof buffer, "%s", typed);
        std::uint8_t state = 1;
        WIN_SetCurrentWindow(w);
        f->procedure(f, buffer, &state);
        Refresh();
    };
    const FormField* status = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->kind == 5) status = f;
    ASSERT_NE(status, nullptr);
    char shown[WIN_FORM_TEXT_MAX + 1] = {};
    std::uint8_t state = 0;
    WIN_SetCurrentWindow(w);
    status->procedure(status, shown, &state);
    EXPECT_EQ(std::string(shown), DATA_HeapStatusText(w));
    EXPECT_EQ(std::string(shown).rfind("total: ", 0), 0u) << shown;
    // Size: the largest block first.
    activate(field("TIme,Address,Caller,Size,SumCaller,SumSize"), "Size");
    EXPECT_NE(Row(Model(), w->geometry.headerLines).find("        20."), std::string::npos) << GUI_ModelText();
    activate(field("TIme,Address,Caller,Size,SumCaller,SumSize"), "SumCaller");
    EXPECT_EQ(w->contentHeight, 2);
    // Track: the block around the tracked address becomes the cursor line.
    activate(field("TIme,Address,Caller,Size,SumCaller,SumSize"), "Address");
    activate(field("Track"), "");
    const std::uint32_t heap = program.symbols.at("heap");
    std::uint8_t node[16];
    ASSERT_EQ(EMU_ReadMemoryAnyWidth(AddressValue{heap, ACCESS_D}, node, 16), 1);
    const std::uint32_t second = (node[4] << 24) | (node[5] << 16) | (node[6] << 8) | node[7];
    EMU_SetTrackDataAddress(AddressValue{second + 16 + 3, ACCESS_D});
    w->checkProc(w);
    Refresh();
    EXPECT_EQ(w->cursorLine, 1) << "the second block";
}

TEST_F(HeapList, ALoopOfLinksEndsTheScan) {
    // The third block's node links back to the first.
    const std::uint32_t first = program.symbols.at("heap");
    std::uint8_t head[16];
    ASSERT_EQ(EMU_ReadMemoryAnyWidth(AddressValue{first, ACCESS_D}, head, 16), 1);
    const std::uint32_t second = (head[4] << 24) | (head[5] << 16) | (head[6] << 8) | head[7];
    Write(second + 4, {static_cast<std::uint8_t>(first >> 24), static_cast<std::uint8_t>(first >> 16),
                       static_cast<std::uint8_t>(first >> 8), static_cast<std::uint8_t>(first)});
    char line[64];
    std::snprintf(line, sizeof line, "Data.AllocList 0x%X /GUARD 0.", program.symbols.at("ZQ7_FirstNode"));
    WindowRecord* w = Show(line);
    EXPECT_EQ(w->contentHeight, 2);
    EXPECT_EQ(DATA_HeapStatusText(w), "ALLOC ERRORS");
}

}  // namespace
#endif
