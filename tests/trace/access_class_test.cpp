// The Analyzer's access class on the simulator: Analyzer.ACCESS sets the class by which the
// address pop-up's commands reach memory, stopped and while the program runs.
#include <gtest/gtest.h>

#include <string>

#include "debug/popup.h"
#include "debug/system.h"
#include "link/backend.h"
#include "trace/analyzer.h"
#include "trace_fixture.h"
#include "win/form.h"
#include "win/window.h"

namespace {

class AccessClass : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("Analyzer.RESet"), "");
    }
    void TearDown() override {
        LINK_FreeHostMemory();
        EMU_Settings().runtimeAccess[0] = 0;
        TraceViews::TearDown();
    }
    // The address the pop-up's Data.dump of the selected address names.
    std::string Dumped(AddressValue selected) {
        EMU_SelectPopupAddress(selected);
        EMU_OpenAddressPopup();
        EXPECT_TRUE(EMU_PopupAddressCommand("Data.dump ", " /DIALOG"));
        const WindowRecord* w = Newest();
        if (!w) return "(no window)";
        const std::string& t = w->title;
        const auto at = t.find("Data.dump ");
        return at == std::string::npos ? t : t.substr(at + 10, t.find(' ', at + 10) - at - 10);
    }
};

TEST_F(AccessClass, TheSettingGivesThePopupsAddressesItsClass) {
    struct Case {
        const char* setting;
        std::uint8_t mode;
        AddressValue selected;
        const char* dumped;
    };
    const Case stopped[] = {
        {"", ANA_ACCESS_NONE, {0x180, ACCESS_D}, "D:0x180"},     // stopped, nothing to add
        {"E:", ANA_ACCESS_RUNTIME, {0x180, ACCESS_D}, "ED:0x180"},
        {"VM:", ANA_ACCESS_HOST, {0x180, ACCESS_D}, "VM:0x180"},
        {"D:", ANA_ACCESS_PLAIN, {0x180, ACCESS_D}, "ED:0x180"},
        {"P:", ANA_ACCESS_PLAIN, {0x180, ACCESS_P}, "EP:0x180"},
        // An address that names run-time or host access keeps it.
        {"VM:", ANA_ACCESS_HOST, {0x180, 0xA1000000u}, "ED:0x180"},
        {"E:", ANA_ACCESS_RUNTIME, {0x180, ACCESS_HOST}, "VM:0x180"},
    };
    for (const Case& c : stopped) {
        ASSERT_EQ(Run(std::string("Analyzer.ACCESS ") + c.setting), "") << c.setting;
        EXPECT_EQ(ANA_Settings().accessMode, c.mode) << c.setting;
        EXPECT_EQ(Dumped(c.selected), c.dumped) << c.setting;
    }
    // With run-time access of its own the debugger reads a stopped target as the address says.
    EMU_Settings().runtimeAccess[0] = 1;
    EXPECT_EQ(Dumped({0x180, ACCESS_D}), "D:0x180");
}

TEST_F(AccessClass, WhileTheProgramRunsAnAddressReachesTheHostImageOrTheRunningTarget) {
    Write(0x100, {0x40, 0xFE});   // bra .
    ASSERT_EQ(Run("Register.Set PC 0x100"), "");
    ASSERT_EQ(Run("Go"), "");
    ASSERT_EQ(EMU_State().runState, 1);
    EXPECT_EQ(Dumped({0x180, ACCESS_D}), "ED:0x180");
    // The host image holds the page of 0x180, not that of 0x20000.
    const std::uint8_t bytes[2] = {1, 2};
    ASSERT_NE(LINK_WriteHostMemory(0x180, ACCESS_D, 2, 1, bytes), nullptr);
    EXPECT_EQ(Dumped({0x180, ACCESS_D}), "VM:0x180");
    EXPECT_EQ(Dumped({0x20000, ACCESS_D}), "ED:0x20000");
    // A class set wins over the image.
    ASSERT_EQ(Run("Analyzer.ACCESS E:"), "");
    EXPECT_EQ(Dumped({0x180, ACCESS_D}), "ED:0x180");
    ASSERT_EQ(Run("Break"), "");
}

TEST_F(AccessClass, OnlyAClassIsTakenAndTheStateWindowShowsIt) {
    ASSERT_EQ(Run("Analyzer.ACCESS VM:"), "");
    for (const char* bad : {"Analyzer.ACCESS 0x100", "Analyzer.ACCESS D:0x100"}) {
        EXPECT_NE(Run(bad), "") << bad;
        EXPECT_EQ(ANA_Settings().accessClass, ACCESS_HOST) << bad;
    }
    ASSERT_EQ(Run("Analyzer"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    const FormField* field = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->command && std::string(f->command) == "A.ACCESS ") field = f;
    ASSERT_NE(field, nullptr);
    auto shown = [&] {
        char text[WIN_FORM_TEXT_MAX] = {};
        std::uint8_t state = 0;
        field->procedure(field, text, &state);
        return std::string(text);
    };
    EXPECT_EQ(shown(), "VM:");
    ASSERT_EQ(Run("A.ACCESS E:"), "");
    EXPECT_EQ(ANA_Settings().accessClass, 0xA1000000u);
    EXPECT_EQ(shown(), "ED:");
    ASSERT_EQ(Run("Analyzer.ACCESS"), "");
    EXPECT_EQ(ANA_Settings().accessMode, ANA_ACCESS_NONE);
    EXPECT_EQ(ANA_Settings().accessClass, 0u);
    // A reset clears it.
    ASSERT_EQ(Run("Analyzer.ACCESS E:"), "");
    ASSERT_EQ(Run("Analyzer.RESet"), "");
    EXPECT_EQ(ANA_Settings().accessClass, 0u);
}

}  // namespace
