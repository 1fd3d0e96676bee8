// The EPROM simulator device: its state line, SYStem modes and standby, the power supervision,
// the banner, and the eXception group's polarities in the control bytes.
#include "core/module.h"
#include "esi_fixture.h"
#include "link/modules.h"

namespace {

class EsiDeviceTest : public EsiFixture {
protected:
    // One module with a ROM region, so that the bank words configure it.
    void StartWithRom() {
        Start("254");
        ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
    }
    static int Polls() {
        int n = 0;
        for (const EsiModelMessage& m : LINK_EsiModelLog()) n += m.command == MODMSG_IDENTIFY;
        return n;
    }
    // Time and commands until the next power check, which starts the count again.
    void PollPower() {
        clock.AdvanceMs(600);
        const int before = Polls();
        for (int i = 0; i < 12 && Polls() == before; ++i) Run("SYStem");
        ASSERT_GT(Polls(), before);
    }
    // The control bytes the last lines message sent, module by module.
    static std::vector<std::uint8_t> Controls() {
        std::vector<std::uint8_t> bytes;
        for (const EsiModelMessage& m : LINK_EsiModelLog())
            if (m.command == MODMSG_WORD && m.subcode == MODMSG_CONTROL_SUBCODE) bytes.push_back(m.param1);
        return bytes;
    }
};

TEST_F(EsiDeviceTest, StateLineTexts) {
    Start("254");
    EXPECT_STREQ(ESI_StateLineText(), "not configured       ");
    ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("SYStem.Up"), "");
    EXPECT_STREQ(ESI_StateLineText(), "running              ");
    ASSERT_EQ(Run("SYStem.Mode StandBy"), "");
    EXPECT_TRUE(ESI_Running());
    ESI_SelectModule(0);   // as a power fail switches it down
    EXPECT_STREQ(ESI_StateLineText(), "system standby       ");
    ASSERT_EQ(Run("SYStem.Up"), "");
    EXPECT_EQ(ESI().standby, 0);
    ASSERT_EQ(Run("SYStem.RESet"), "");
    EXPECT_STREQ(ESI_StateLineText(), "system down          ");
    for (const char* text : {"not configured       ", "POWER DOWN           ", "system down          "})
        EXPECT_EQ(std::string(text).size(), 21u);
}

TEST_F(EsiDeviceTest, StandbyWithoutPowerComesUpWhenThePowerReturns) {
    StartWithRom();
    EsiModelSlot& slot = LINK_EsiModelSlot(0);
    slot.power = slot.run = 0;
    ASSERT_EQ(Run("SYStem.Mode StandBy"), "");
    PollPower();
    EXPECT_STREQ(ESI_StateLineText(), "POWER DOWN           ");
    EXPECT_FALSE(ESI_Running());
    slot.power = slot.run = 1;
    Run("SYStem");
    EXPECT_TRUE(ESI_Running());   // the after-command hook brought it up
    PollPower();
    EXPECT_STREQ(ESI_StateLineText(), "running              ");
}

TEST_F(EsiDeviceTest, PowerChecksAfterMoreThanTenCommandsAtMostEvery500ms) {
    StartWithRom();
    ASSERT_EQ(Run("SYStem.Up"), "");
    PollPower();   // the count starts again after a check
    clock.AdvanceMs(600);
    LINK_EsiModelClearLog();
    for (int i = 0; i < 10; ++i) Run("SYStem");
    EXPECT_EQ(Polls(), 0);
    Run("SYStem");
    EXPECT_EQ(Polls(), 1);
    for (int i = 0; i < 11; ++i) Run("SYStem");
    EXPECT_EQ(Polls(), 1);   // within 500 ms of the last
    clock.AdvanceMs(501);
    Run("SYStem");
    EXPECT_EQ(Polls(), 2);
}

TEST_F(EsiDeviceTest, ARunBitLostWhileRunningIsAPowerFail) {
    StartWithRom();
    ASSERT_EQ(Run("SYStem.Up"), "");
    PollPower();
    LINK_EsiModelSlot(0).run = 0;
    clock.AdvanceMs(600);
    for (int i = 0; i < 10; ++i) Run("SYStem");
    WIN_ResetMessageLine();
    ESI_AfterCommand(1);
    EXPECT_EQ(Shown(), WIN_MessageKeyText("#emu_errpwrf"));
    EXPECT_FALSE(ESI_Running());
}

TEST_F(EsiDeviceTest, BannerOnlyWithModules) {
    Start("37");
    EXPECT_EQ(ESI_Descriptor()->banner, nullptr);
    EXPECT_STREQ(ESI_StateLineText(), "not configured       ");
    HOST_ResetAll();
    Start("254");
    ASSERT_NE(ESI_Descriptor()->banner, nullptr);
    EXPECT_STREQ(ESI_Descriptor()->banner, "Jul 11 2003   Eprom Simulator");
}

TEST_F(EsiDeviceTest, ExceptionPolaritiesInTheControlBytes) {
    StartWithRom();
    // Down with both lines "-": the reset line asserted (0x10 clear), then NMI as its polarity.
    ASSERT_EQ(Run("X.RESPOL"), "");
    EXPECT_EQ(Controls(), (std::vector<std::uint8_t>{0xE8, 0xE0}));
    EXPECT_EQ(ESI().modules.resetPol, 1);
    LINK_EsiModelClearLog();
    ASSERT_EQ(Run("X.NMIPOL +"), "");
    EXPECT_TRUE(Controls().empty());   // down: only the flag
    ASSERT_EQ(Run("SYStem.Up"), "");
    // Up: reset asserted, then both released under RESET "-" and NMI "+".
    EXPECT_EQ(Controls(), (std::vector<std::uint8_t>{0x40, 0x50}));
    LINK_EsiModelClearLog();
    ASSERT_EQ(Run("X.NMIPOL -"), "");
    EXPECT_EQ(Controls(), (std::vector<std::uint8_t>{0x58}));   // running: sent at once
    ASSERT_EQ(Run("X.RESet"), "");
    EXPECT_FALSE(ESI_Running());
    EXPECT_EQ(Run("X.NMIBREAK ON"), "##cbf_lockcomm");
}

}  // namespace
