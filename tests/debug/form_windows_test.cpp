// The debugger's form windows: the SYStem form of each variant runs the SYStem command a field
// shows and follows the state, the CPU field offers the CPUs the table holds, the MultiCore window
// shows the chain settings, the eXception window drives the lines; SYStem.PLOAD and ALOAD read
// Intel-hex images.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "debug/exception.h"
#include "debug/system_windows.h"
#include "link/stepping_clock.h"
#include "voth_fixture.h"
#include "win/form.h"
#include "win/window.h"

namespace {

class SystemWindows : public RunControl {
protected:
    static WindowRecord* Newest() { return WIN_WindowCount() ? WIN_WindowAt(0) : nullptr; }
    static const FormField* Field(WindowRecord* w, const char* label, std::intptr_t kind = -1) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f && f->mask; ++f)
            if (f->kind != 4 && (kind < 0 || f->kind == kind) && f->text &&
                std::strcmp(static_cast<const char*>(f->text), label) == 0)
                return f;
        return nullptr;
    }
    // The text a field shows.
    static std::string Shown(const FormField* f) {
        char buffer[300] = {};
        std::uint8_t state = 0;
        f->procedure(f, buffer, &state);
        return buffer;
    }
    static void Press(WindowRecord* w, const char* label) {
        const FormField* f = Field(w, label);
        ASSERT_NE(f, nullptr) << label;
        WIN_SetCurrentWindow(w);
        WIN_ActivateField(w, f);
        if (w->checkProc) w->checkProc(w);
    }
    static const FormField* ByCommand(WindowRecord* w, const char* command) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f && f->mask; ++f)
            if (f->command && std::strcmp(f->command, command) == 0) return f;
        return nullptr;
    }
};

TEST_F(SystemWindows, TheSystemWindowRunsItsFieldsAndFollowsTheMode) {
    ASSERT_EQ(Run("SYStem"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->form, nullptr);
    EXPECT_EQ(w->title, "SYStem");
    const FormField* up = Field(w, "UP");
    const FormField* down = Field(w, "DOWN");
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(WIN_FieldChoiceState(up), 1);   // the fixture's system is up
    Press(w, "DOWN");
    EXPECT_EQ(EMU_State().systemState, 0);
    EXPECT_EQ(WIN_FieldChoiceState(down), 1);
    EXPECT_EQ(WIN_FieldChoiceState(up), 0);
    Press(w, "UP");
    EXPECT_EQ(EMU_State().systemState, 11);
    Press(w, "IMASKASM");
    EXPECT_EQ(EMU_Settings().imaskAsm, 1);
    Press(w, "IMASKASM");
    EXPECT_EQ(EMU_Settings().imaskAsm, 0);
    // The CPU field: the name and the enabled CPUs of the table.
    const FormField* cpu = ByCommand(w, "SYS.CPU ");
    ASSERT_NE(cpu, nullptr);
    char name[32];
    EMU_CopyCpuName(name);
    EXPECT_EQ(Shown(cpu), name);
    const std::string choices = static_cast<const char*>(cpu->text);
    EXPECT_EQ(choices, EMU_BuildCpuChoiceList(EMU_CpuTable() + 1));
    EXPECT_NE(choices.find(std::string(name) + ","), std::string::npos);
    EXPECT_GT(cpu->value, choices.size());   // the GUI list carries every entry
    // Its value fields are the user's to edit: none reports the plain state that greys a control.
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if ((f->kind != 16 && f->kind != 20) || !f->command) continue;
        char text[300] = {};
        std::uint8_t state = 0;
        f->procedure(f, text, &state);
        EXPECT_LT(state, 2) << f->command;
    }
    // The JTAG clock is a field of the debug-interface kinds only.
    const FormField* jtag = ByCommand(w, "SYS.JC ");
    ASSERT_NE(jtag, nullptr);
    EXPECT_FALSE(jtag->mask & WIN_FormMask(w)) << "hidden on the simulator";
}

TEST(CpuChoiceList, EnabledCpusByTheirNames) {
    const CommandEntry table[] = {
        {CMD_SUBCOMMAND, "A1", nullptr, "", 0, nullptr, nullptr},
        {CMD_SUBCOMMAND | CMD_DISABLED, "B2", nullptr, "", 0, nullptr, nullptr},
        {CMD_SUBCOMMAND, "C3", "  LONGC3 x", "", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    EXPECT_EQ(EMU_BuildCpuChoiceList(table), "A1,LONGC3");
    EXPECT_EQ(EMU_BuildCpuChoiceList(table + 3), "");
}

TEST_F(SystemWindows, TheMultiCoreWindowShowsTheChainSettings) {
    ASSERT_EQ(Run("SYStem.MultiCore"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    const FormField* tap = ByCommand(w, "SYS.MC TAPS ");
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(Shown(tap), "Select-DR-Scan");
    ASSERT_EQ(Run("SYStem.MultiCore TAPState 12."), "");
    EXPECT_EQ(Shown(tap), "Run-Test/Idle");
    EXPECT_EQ(ByCommand(w, "SYS.MC IRPRE "), nullptr) << "no chain numbers on the simulator";
    Press(w, "TriState");
    EXPECT_EQ(EMU_Settings().triState, 1);
    LINK_SelectBackEnd(SK_CONTROLLER);
    ASSERT_EQ(Run("SYStem.MultiCore IRPRE 5."), "");
    ASSERT_EQ(Run("SYStem.MultiCore VIEW"), "");
    const FormField* irPre = ByCommand(Newest(), "SYS.MC IRPRE ");
    ASSERT_NE(irPre, nullptr);
    EXPECT_EQ(Shown(irPre), "5.");
}

class VothSystemWindow : public SystemWindows {
protected:
    SteppingClock stepping;
    void SetUp() override {
        SystemWindows::SetUp();
        PLAT_SetClock(&stepping);
        VOTH_AttachSimulated();
    }
};

TEST_F(VothSystemWindow, ModesCpusAndOptionsOfThePod) {
    ASSERT_EQ(Run("SYStem.view"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    const FormField* cpu = ByCommand(w, "SYS.CPU ");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(Shown(cpu), "H8S2338");
    // The 0xFA pod's sixteen CPUs, and none of another pod.
    const std::string choices = static_cast<const char*>(cpu->text);
    EXPECT_EQ(std::count(choices.begin(), choices.end(), ','), 15) << choices;
    EXPECT_NE(choices.find("H8S2338"), std::string::npos);
    EXPECT_EQ(choices.find("H8S2142"), std::string::npos);
    // The H8S window: its operating modes, not the H8/300H ones.
    const FormField* single = ByCommand(w, "SYS.CPU SINGLE16M");
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->mask & WIN_FormMask(w));
    const FormField* h300 = ByCommand(w, "SYS.CPU EXP1M16");
    ASSERT_NE(h300, nullptr);
    EXPECT_FALSE(h300->mask & WIN_FormMask(w));
    Press(w, "EE");
    EXPECT_EQ(EMU_State().systemState, 9);
    EXPECT_EQ(WIN_FieldChoiceState(Field(w, "   Up    ")), 1);
    Press(w, "  Down   ");
    EXPECT_EQ(EMU_State().systemState, 0);
    EXPECT_EQ(WIN_FieldChoiceState(Field(w, "RES")), 1);
    Press(w, "SINGLE16M");
    EXPECT_EQ(EMU_Voth().operatingMode, 6);
    EXPECT_EQ(WIN_FieldChoiceState(single), 1);
    Press(w, "RAME");
    EXPECT_EQ(EMU_Voth().optRame, 0);
}

TEST_F(VothSystemWindow, TheExceptionWindowDrivesTheLines) {
    ASSERT_EQ(Run("eXception.RESet"), "");
    ASSERT_EQ(Run("eXception"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "eXception");
    const ExceptionLines& v = EMU_ExceptionLines();
    // Enable OFF, then RESET on: some lines enabled.
    Press(w, "   OFF   ");   // the first OFF: exception off
    EXPECT_EQ(v.on, 0);
    Press(w, "   ON    ");
    EXPECT_EQ(v.on, 1);
    const FormField* enableOff = ByCommand(w, "X.E.OFF");
    ASSERT_NE(enableOff, nullptr);
    WIN_ActivateField(w, enableOff);
    EXPECT_EQ(v.enableSummary, 0);
    WIN_ActivateField(w, ByCommand(w, "X.E.RESET"));
    EXPECT_EQ(v.enable[0], 1);
    EXPECT_EQ(v.enableSummary, 2);
    WIN_ActivateField(w, ByCommand(w, "X.A.NMI"));
    EXPECT_EQ(v.activate[2], 1);
    EXPECT_EQ(WIN_FieldChoiceState(ByCommand(w, "X.A.OFF")), 0);
    WIN_ActivateField(w, ByCommand(w, "X.P.NMI"));
    EXPECT_EQ(v.pulseLine, 3);
    EXPECT_EQ(Shown(ByCommand(w, "X.W ")), "1.000us");
    WIN_ActivateField(w, ByCommand(w, "X.NMIPOL +"));
    EXPECT_EQ(v.nmiPolarity, 0);
}

class ImageLoad : public RunControl {
protected:
    std::string file = ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".hex";
    void TearDown() override {
        std::remove(file.c_str());
        RunControl::TearDown();
    }
    void Hex(const std::string& text) { std::ofstream(file) << text; }
};

TEST_F(ImageLoad, PloadDownloadsTheImageAloadKeepsIt) {
    // Four bytes at 0x10 and two at 0x20, padded so that the image (half the file) holds them.
    Hex(":0400100001020304E2\n:02002000AABB79\n:00000001FF\n" + std::string(40, ' ') + "\n");
    ASSERT_EQ(Run("SYStem.PLOAD " + file), "");
    const std::uint8_t* loaded = EMU_LoadedInterfaceImage();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded[0x10], 1);
    EXPECT_EQ(loaded[0x13], 4);
    EXPECT_EQ(loaded[0x21], 0xBB);
    ASSERT_EQ(Run("SYStem.ALOAD " + file), "");
    ASSERT_EQ(EMU_TraceModuleImage().size(), 0x22u);
    EXPECT_EQ(EMU_TraceModuleImage()[0x20], 0xAA);
    // A base past the image fails at its first data record; lower-case digits are no hex.
    Hex(":020000040020DA\n:0400100001020304E2\n");
    EXPECT_EQ(Run("SYStem.PLOAD " + file), "!!illegal file");
    Hex(":0400100001020304e2\n" + std::string(40, ' ') + "\n");
    EXPECT_EQ(Run("SYStem.PLOAD " + file), "!!illegal file");
}

}  // namespace
