// The memory views' tests: the debugger on the built-in simulator (SYStem.CPU H8S2377, SYStem.Up),
// a GUI display whose lists go into the headless screen model, and a runner for command lines.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../win/win_support.h"
#include "core/reset.h"
#include "expr/genfunc.h"
#include "debug/debug_fixture.h"
#include "front/headless/screen_model.h"
#include "link/options.h"
#include "link/stepping_clock.h"
#include "win/msgline.h"
#include "win/refresh.h"

class DataViews : public DebugFixture {
protected:
    SteppingClock stepping;

    void SetUp() override {
        DebugFixture::SetUp();
        LINK_ResetLinkOptionsForTests();
        PLAT_SetClock(&stepping);
        winsupport::FreshDisplay(true, 132, 60);
        GUI_ModelReset();
        ResetViews();
        PAR_InstallGeneralFunctions();
        ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
        EMU_AttachHost(1);
        ASSERT_EQ(Run("SYStem.CPU H8S2377"), "");
        ASSERT_EQ(Run("SYStem.Up"), "");
    }
    void TearDown() override {
        winsupport::FreshDisplay();
        LINK_ResetLinkOptionsForTests();
        DebugFixture::TearDown();
    }
    static void ResetViews();

    // A debugger command line: "" or the raised key.
    static std::string Run(const std::string& text) {
        WIN_ResetMessageLine();
        return DebugCommand(text);
    }
    static std::string Message() { return WIN_MessageLineText(); }

    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(EMU_WriteMemoryBlock(AddressValue{address, ACCESS_D}, static_cast<std::uint32_t>(bytes.size()), 1,
                                       bytes.data(), 0),
                  1);
    }
    std::vector<std::uint8_t> Read(std::uint32_t address, std::uint32_t n) {
        std::vector<std::uint8_t> out(n);
        EXPECT_EQ(EMU_ReadMemoryBlock(AddressValue{address, ACCESS_D}, n, 1, out.data()), 1);
        return out;
    }

    // Every window redrawn and sent; the screen model takes the lists.
    static void Refresh() {
        for (int i = 0; i < WIN_WindowCount(); ++i) WIN_WindowAt(i)->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
        WIN_UpdateGuiScreen();
        // Commands send updates of their own: everything since the last refresh is applied.
        for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
        winsupport::Sent().clear();
    }
    static const ScreenModelWindow* Model(int index = 0) {
        WindowRecord* w = WIN_WindowAt(index);
        return w ? GUI_ModelWindow(w->slotId) : nullptr;
    }
    // The characters of a model row.
    static std::string Row(const ScreenModelWindow* m, int line) {
        std::string s;
        if (!m || line >= static_cast<int>(m->rows.size())) return s;
        for (std::uint32_t c : m->rows[static_cast<std::size_t>(line)]) s += static_cast<char>(c & 0xFF);
        return s;
    }
    // The first model row that holds the text, -1 when none.
    static int FindRow(const ScreenModelWindow* m, const std::string& text) {
        for (int l = 0; m && l < static_cast<int>(m->rows.size()); ++l)
            if (Row(m, l).find(text) != std::string::npos) return l;
        return -1;
    }
    static int Attribute(const ScreenModelWindow* m, int column, int line) {
        return static_cast<int>((m->Cell(column, line) >> 8) & 0xFF);
    }
};
