#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "debug_fixture.h"
#include "link/firmware_file.h"
#include "core/config.h"
#include <filesystem>
#include <unistd.h>
#include "link/simcontroller.h"

namespace {

class SystemGroup : public DebugFixture {
protected:
    // Runs a SYStem command line ("SYStem." and the rest) through the group handler.
    std::string Sys(const char* rest) { return DebugCommand(std::string("SYS.") + rest); }
    // Mode messages (command 1 without the configuration record's sub-code 255).
    int ModeMessages() const {
        int n = 0;
        for (const auto& h : emu.headers) n += h[8] == 1 && h[9] != 255;
        return n;
    }
};

TEST_F(SystemGroup, JtagClockByDividerOrFrequency) {
    EXPECT_EQ(Sys("JtagClock 4."), "");
    EXPECT_EQ(EMU_Settings().clockSource, 3);
    EMU_Settings().clockSource = 0;
    EXPECT_EQ(Sys("JtagClock EXT/4"), "");
    EXPECT_EQ(EMU_Settings().clockSource, 3);
    EXPECT_EQ(Sys("JtagClock 3."), "##cbf_valtoosmall");
    EXPECT_EQ(Sys("JtagClock 30000000."), "##cbf_valtoolarge");
    EXPECT_EQ(Sys("JtagClock 5000000."), "");
    EXPECT_EQ(EMU_Settings().jtagClock, 5000000u);
    EXPECT_EQ(EMU_Settings().clockSource, 0);
    EXPECT_EQ(Sys("JtagClock 0."), "");
    EXPECT_EQ(EMU_Settings().jtagClock, 5000000u);
}

TEST_F(SystemGroup, SameCpuTwiceDoesNotTakeTheSystemDown) {
    AttachController();
    EXPECT_EQ(Sys("CPU H8S2148"), "");
    EXPECT_EQ(EMU_Settings().cpu, 18);
    EMU_State().systemState = 11;
    int before = ModeMessages();
    EXPECT_EQ(Sys("CPU H8S2148"), "");
    EXPECT_EQ(ModeMessages(), before);
    EXPECT_EQ(EMU_State().systemState, 11);
    // Another CPU does.
    EXPECT_EQ(Sys("CPU H8S2377"), "");
    EXPECT_GT(ModeMessages(), before);
    EXPECT_EQ(EMU_State().systemState, 0);
}

TEST_F(SystemGroup, H8300HasNoAdvancedModeAndTwoByteAddresses) {
    LINK_InitLinkState();
    EXPECT_EQ(Sys("CPU H8300"), "");
    EXPECT_EQ(EMU_Settings().advanced, 0);
    EXPECT_EQ(EMU_Settings().addressWidth, 2);
    EXPECT_EQ(EMU_CpuProperties().assemblerClass, 1);
    EXPECT_EQ(Sys("CPU H8S2345"), "");
    EXPECT_EQ(EMU_CpuProperties().assemblerClass, 15);
}

TEST_F(SystemGroup, CpuTableAndProperties) {
    int entries = 0;
    for (const CommandEntry* e = EMU_CpuTable() + 1; e->flags; ++e) ++entries;
    EXPECT_EQ(entries, 88);
    EXPECT_STREQ(EMU_CpuTable()[1].label, "  H8300  ");
    struct Row {
        int code;
        const char* description;
        std::uint32_t caps;
        int check;
    } rows[] = {{18, "  H8S2148 2148", 0x1, 1},   {92, "  H8S2377 2377", 0x400001, 3},
                {115, "  H83048F 3048", 0, 0},  {-103, "  H8S2611 2612", 0, 2},
                {63, "  H8S2653 2655", 0, 0}};
    for (const Row& r : rows) {
        EMU_Settings().cpu = static_cast<std::int8_t>(r.code);
        EXPECT_STREQ(EMU_SetupCpu(), r.description);
        EXPECT_EQ(EMU_CpuProperties().breakCapabilities, r.caps) << r.code;
        EXPECT_EQ(EMU_CpuProperties().breakUnitCheck, r.check) << r.code;
    }
    EXPECT_EQ(EMU_CpuProperties().breakOpcode[0], 0x57);
}

TEST_F(SystemGroup, ResetOnTheControllerKindOffersTheFlashDerivatives) {
    AttachController();
    EMU_SystemReset();
    EXPECT_EQ(EMU_Settings().cpu, 80);
    EXPECT_EQ(EMU_Settings().brkVector, 7u);
    EXPECT_NE(Sys("CPU H8S2148"), "");   // disabled on this kind
    EXPECT_EQ(Sys("CPU H8S2377"), "");
}

TEST_F(SystemGroup, ModeChangesAndTheConfigurationRecord) {
    AttachController();
    EXPECT_EQ(Sys("Up"), "");
    EXPECT_EQ(EMU_State().systemState, 11);
    // The configuration record went first (command 1, sub-code 255), then the mode.
    bool record = false;
    for (const auto& h : emu.headers) record = record || (h[8] == 1 && h[9] == 255 && h[10] == 255);
    EXPECT_TRUE(record);
    std::uint8_t r[52];
    EMU_FillModeRecord(r);
    EXPECT_EQ(r[0], static_cast<std::uint8_t>(EMU_Settings().cpu));
    EXPECT_EQ(r[8] | r[9] << 8 | r[10] << 16, 20000000 & 0xFFFFFF);
    EXPECT_EQ(r[40], 1);
    // Attach from Up does not take the system down first.
    int downs = 0;
    for (const auto& h : emu.headers) downs += h[8] == 1 && h[9] == 0;
    EXPECT_EQ(Sys("Mode Attach"), "##cbf_lockcomm");   // locked on this kind
    EXPECT_EQ(Sys("Down"), "");
    int after = 0;
    for (const auto& h : emu.headers) after += h[8] == 1 && h[9] == 0;
    EXPECT_GT(after, downs);
    EXPECT_EQ(EMU_State().systemState, 0);
}

TEST_F(SystemGroup, HostAttachChoosesTheKindFromTheScan) {
    struct Row {
        std::vector<int> modules;
        std::uint32_t kind;
    } rows[] = {{{}, 0x8}, {{32}, 0x100}, {{34}, 0x20}, {{48}, 0x40}, {{37}, 0x8020}};
    // The ring kinds boot the simulated controller from firmware files of the system directory.
    char templ[] = "/tmp/zq7-fw-XXXXXX";
    const std::string dir = mkdtemp(templ);
    for (const char* name : {"/fcch8sa.zq7", "/fcch8s.zq7"}) WriteFirmware(dir + name, {}, {});
    HOST_SetSystemDir(dir.c_str());
    for (const Row& r : rows) {
        EMU_ResetDeviceForTests();
        LINK_SimAdapterSetModules(r.modules);
        LINK_InitLinkState();
        EMU_AttachHost(0);
        EXPECT_EQ(LINK_SystemKind(), r.kind);
        EXPECT_EQ(LINK_Attached(), 1);
    }
    // Later attaches keep the kind unless forced.
    LINK_SimAdapterSetModules({});
    LINK_InitLinkState();
    EMU_AttachHost(0);
    EXPECT_EQ(LINK_SystemKind(), 0x8020u);
    EMU_AttachHost(1);
    EXPECT_EQ(LINK_SystemKind(), 0x8u);
    HOST_SetSystemDir("");
    std::filesystem::remove_all(dir);
}

TEST_F(SystemGroup, IdentificationIsRetriedOnABadSum) {
    std::vector<std::uint8_t> good(256, 0);
    for (int i = 0; i < 254; ++i) good[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    unsigned sum = 0;
    for (int i = 0; i < 254; ++i) sum += good[static_cast<std::size_t>(i)];
    good[254] = static_cast<std::uint8_t>(sum);
    good[255] = static_cast<std::uint8_t>(sum >> 8);
    std::vector<std::uint8_t> bad = good;
    bad[10] ^= 1;
    LINK_SimAdapterSetModules({37});
    LINK_InitLinkState();
    // (The controller's boot that follows the identification needs firmware files the test
    // does not provide.)
    LINK_SimController().identBlocks = {bad, bad, bad, bad};
    Raised([] { EMU_AttachHost(0); });
    EXPECT_EQ(LINK_SimControllerIdentReads(), 4);
    EXPECT_EQ(LINK_Attached(), 1);
    LINK_ResetSimControllerForTests();
    LINK_SimController().identBlocks = {good};
    Raised([] { EMU_AttachHost(1); });
    EXPECT_EQ(LINK_SimControllerIdentReads(), 1);
}

TEST_F(SystemGroup, SimulatorKindConfiguredByInterfaceType) {
    EMU_DebuggerDescriptor()->deviceWord2 = 4;
    LINK_InitLinkState();
    EMU_AttachHost(0);
    EXPECT_EQ(LINK_SystemKind(), 0x10u);
    EXPECT_EQ(LINK_SimControllerIdentReads(), 0);
}

}  // namespace

namespace {

class SystemSettingsCommands : public SystemGroup {};

TEST_F(SystemSettingsCommands, MultiCoreAndOptions) {
    LINK_InitLinkState();
    EXPECT_EQ(Sys("MultiCore IRPRE 5."), "");
    EXPECT_EQ(EMU_Settings().irPre, 5u);
    EXPECT_EQ(Sys("MultiCore TAPState 16."), "##cbf_valtoolarge");
    EXPECT_EQ(Sys("MultiCore TAPState 12."), "");
    EXPECT_EQ(EMU_Settings().tapState, 12u);
    EXPECT_EQ(Sys("MultiCore TriState ON"), "");
    EXPECT_EQ(EMU_Settings().triState, 1);
    EXPECT_EQ(Sys("Option BrkVector 4."), "##cbf_valtoolarge");
    EXPECT_EQ(Sys("Option IMASKASM ON"), "");
    EXPECT_EQ(EMU_Settings().imaskAsm, 1);
    EXPECT_EQ(Sys("CpuAccess Enable"), "");
    EXPECT_EQ(EMU_Settings().cpuAccessEnabled, 1);
    std::uint8_t r[43];
    EXPECT_EQ(EMU_FillModeRecordAlt(r), 43);
    EXPECT_EQ(r[0], 0x80);
    EXPECT_EQ(r[20], 5);
    EXPECT_EQ(r[36], 1);
    EXPECT_EQ(r[37], 12);
}

TEST_F(SystemSettingsCommands, LockOnTwiceSendsOneMessage) {
    AttachController();
    EXPECT_EQ(Sys("LOCK ON"), "");
    EXPECT_EQ(Sys("LOCK ON"), "");
    EXPECT_EQ(emu.Count(17), 1);
    EXPECT_EQ(Sys("LOCK OFF"), "");
    EXPECT_EQ(emu.Count(17), 2);
}

TEST_F(SystemSettingsCommands, PortTextAndLockedConfigCommands) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(SK_MONITOR);
    EMU_SystemReset();
    EXPECT_EQ(Sys("PORT COM1 baud=9600"), "");
    EXPECT_STREQ(EMU_Settings().portText, "COM1 baud=9600");
    EXPECT_NE(Sys("GDIconfig x"), "");   // only on the GDI link
}

}  // namespace
