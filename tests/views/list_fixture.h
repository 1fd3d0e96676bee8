// The views tests on the built-in simulator: the debugger up on the SIM link with an H8S CPU, a
// GUI display for the windows, and readers of what a window shows (characters and attributes).
#pragma once
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../debug/runcontrol_fixture.h"
#include "../win/win_support.h"
#include "debug/access.h"
#include "debug/onchip.h"
#include "link/options.h"
#include "link/stepping_clock.h"
#include "win/refresh.h"
#include "win/window.h"

class SimViews : public RunControl {
protected:
    SteppingClock stepping;

    void SetUp() override {
        RunControl::SetUp();
        EMU_ResetOnchipForTests();   // the simulator's own on-chip unit
        winsupport::FreshDisplay(true, 160, 80);
        WIN_ResetNextWindowPos();
        LINK_ResetLinkOptionsForTests();
        PLAT_SetClock(&stepping);
        ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
        EMU_AttachHost(1);
        Cpu("H8S2377");
    }
    void TearDown() override {
        WIN_ResetWindowRecords();
        LINK_ResetLinkOptionsForTests();
        RunControl::TearDown();
    }
    void Cpu(const std::string& name) {
        ASSERT_EQ(Run("SYS.Down"), "");
        ASSERT_EQ(Run("SYS.CPU " + name), "");
        ASSERT_EQ(Run("SYS.Up"), "");
    }
    static void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        ASSERT_NE(EMU_WriteMemory(AddressValue{address, ACCESS_D}, static_cast<std::uint32_t>(bytes.size()), 1,
                                  bytes.data(), 0, 0),
                  nullptr);
    }
#ifdef ZQ7_LISTPROG
    // The program image at its link address, PC at its start, SP at its stack top.
    void LoadProgram() {
        std::ifstream in(std::string(ZQ7_LISTPROG) + ".bin", std::ios::binary);
        std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(image.empty());
        Write(0x100, image);
        ASSERT_EQ(Run("R.S PC 0x100"), "");
        ASSERT_EQ(Run("R.S SP 0xEFF0"), "");
    }
#endif
    // The newest window (the one a command just opened), drawn as the refresh would.
    static WindowRecord* Newest() { return WIN_WindowCount() ? WIN_WindowAt(0) : nullptr; }
    static void Draw(WindowRecord* w) {
        WindowRecord* saved = WIN_CurrentWindow();
        WIN_SetCurrentWindow(w);
        if (w->redraw) w->redraw(w);
        WIN_SetCurrentWindow(saved);
    }
    // Runs a command that opens a window of the size given, and draws it.
    WindowRecord* Open(const std::string& line, int height = 40) {
        WIN_NextWindowPos().height = height;
        WIN_NextWindowPos().width = 100;
        EXPECT_EQ(Run(line), "");
        WindowRecord* w = Newest();
        if (w) Draw(w);
        return w;
    }
    static ScreenCell Cell(const WindowRecord* w, int column, int line) {
        return w->bodyOrigin[line * w->bufferColumns + column];
    }
    // A body line as text (trailing blanks removed); the fixed part first when asked.
    static std::string Line(const WindowRecord* w, int line, bool withFixed = false) {
        std::string s;
        const int from = withFixed ? -w->maxFixedColumns : 0;
        const int width = w->bufferColumns - w->maxFixedColumns;
        for (int c = from; c < width; ++c) s += static_cast<char>(WIN_CellChar(Cell(w, c, line)));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static std::string HeaderLine(const WindowRecord* w, int line) {
        std::string s;
        for (int c = 0; c < w->bufferColumns; ++c) s += static_cast<char>(WIN_CellChar(w->cells[line * w->bufferColumns + c]));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static std::string Lines(const WindowRecord* w, int count, bool withFixed = false) {
        std::string s;
        for (int i = 0; i < count; ++i) s += Line(w, i, withFixed) + "\n";
        return s;
    }
    // The attribute word (bits 8 and up) of a cell.
    static std::uint32_t Attr(const WindowRecord* w, int column, int line) { return Cell(w, column, line) & 0xFFFFFF00u; }
};
