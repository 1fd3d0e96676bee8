#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "debug_fixture.h"
#include "link/firmware_file.h"
#include "core/config.h"
#include <filesystem>
#include <unistd.h>
#include "link/services.h"
#include "link/simcontroller.h"
#include "link/simring.h"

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

// The type-37 controller is identified and asked for its analyzer head at the attach: with a
// head it stays the ring kind, without one it serves as a plain controller.
TEST_F(SystemGroup, TheTypeThirtySevenControllerKeepsItsKindOnlyWithAnAnalyzerHead) {
    char templ[] = "/tmp/zq7-fw-XXXXXX";
    const std::string dir = mkdtemp(templ);
    WriteFirmware(dir + "/fcch8sa.zq7", {}, {});
    HOST_SetSystemDir(dir.c_str());
    for (const bool head : {true, false}) {
        EMU_ResetDeviceForTests();
        LINK_ResetSimControllerForTests();
        LINK_SimRing().refuseCode = !head;
        LINK_SimAdapterSetModules({37});
        LINK_InitLinkState();
        EMU_AttachHost(0);
        EXPECT_EQ(LINK_SystemKind(), head ? 0x8020u : 0x20u);
        // The controller's own block identifies it at the first read.
        EXPECT_EQ(LINK_SimControllerIdentReads(), 1);
    }
    LINK_ResetSimControllerForTests();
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

namespace {

// The debug interface's image and the CPU choice around it.
class InterfaceImage : public DebugFixture {
protected:
    struct Write {
        std::int32_t module;
        std::uint32_t address, length;
    };
    static std::vector<Write>& Writes() {
        static std::vector<Write> writes;
        return writes;
    }
    void SetUp() override {
        DebugFixture::SetUp();
        Writes().clear();
    }
    void TearDown() override {
        LINK_SimAdapterSetFarEnd(nullptr, nullptr);
        DebugFixture::TearDown();
    }
    // A debug interface of the variant on the module bus; its module data writes are recorded.
    void Interface(int type, std::uint32_t kind = SK_INTERFACE) {
        LINK_SimAdapterSetModules({type});
        LINK_ScanModuleBus();
        LINK_InitLinkState();
        LINK_SelectBackEnd(kind);
        LINK_SimAdapterSetFarEnd(nullptr, [](LinkMessage* m, std::uint32_t, std::int32_t module) {
            if (m->bytes[LM_COMMAND] == 12)
                Writes().push_back({module, LINK_Get32(m, LM_ADDRESS), LINK_Get32(m, LM_LENGTH)});
            m->bytes[LM_STATUS] = 1;
        });
    }
};

TEST_F(InterfaceImage, DownloadedInPiecesOnceUntilTheSystemIsForcedDown) {
    Interface(33);
    static const std::vector<std::uint8_t> image(9000, 0x5A);
    EMU_DownloadInterfaceImage(image.data(), 9000);
    ASSERT_EQ(Writes().size(), 4u);
    const std::int32_t interface = LINK_ScanResult().debugInterface;
    const std::uint32_t expected[4][2] = {{0, 4096}, {4096, 4096}, {8192, 808}, {9000, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Writes()[i].module, interface);
        EXPECT_EQ(Writes()[i].address, expected[i][0]);
        EXPECT_EQ(Writes()[i].length, expected[i][1]);
    }
    EMU_DownloadInterfaceImage(image.data(), 9000);   // the image downloaded last
    EXPECT_EQ(Writes().size(), 4u);
    // The take-down itself stops at the placeholder of the pending image, after forgetting.
    EXPECT_EQ(Raised([] { EMU_ForceSystemDown(); }), "#emu_errcnf");
    EXPECT_EQ(EMU_LoadedInterfaceImage(), nullptr);
    EMU_DownloadInterfaceImage(image.data(), 9000);
    EXPECT_EQ(Writes().size(), 8u);
}

// The built-in image of the variant is made sure before the controller's memory is used: variants
// 0 and 1 have one (a placeholder here, so nothing is written), the passive variant 2 none.
TEST_F(InterfaceImage, ControllerMemoryMakesSureOfTheVariantsImage) {
    const struct {
        int type;
        bool image;
    } cases[] = {{32, true}, {33, true}, {37, false}};
    for (const auto& c : cases) {
        EMU_ForgetInterfaceImage();
        Interface(c.type);
        std::uint8_t b[4];
        LINK_ReadControllerMemory(0x100, b, 4);
        EXPECT_EQ(EMU_LoadedInterfaceImage() != nullptr, c.image) << c.type;
        EXPECT_TRUE(Writes().empty());
    }
    // A controller kind without an interface in front of it takes no image.
    EMU_ForgetInterfaceImage();
    Interface(33, SK_CONTROLLER);
    std::uint8_t b[4];
    LINK_ReadControllerMemory(0x100, b, 4);
    EXPECT_EQ(EMU_LoadedInterfaceImage(), nullptr);
}

// On the debug-interface kind the pending image is only a placeholder: a CPU change stops with
// the configuration error before the CPU changes.
TEST_F(InterfaceImage, CpuChoiceOnTheInterfaceKindNeedsARealImage) {
    Interface(33);
    const std::int8_t before = EMU_Settings().cpu;
    CBF_ResetErrorState();
    DebugCommand("SYS.CPU H8S2148");
    ASSERT_NE(CBF_ShownKey(), nullptr);
    EXPECT_STREQ(CBF_ShownKey(), "#emu_errcnf");
    EXPECT_EQ(EMU_Settings().cpu, before);
}

TEST_F(SystemGroup, CpuChoiceReinstallsTheBackEndAndNamesTheCpu) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(SK_SIMULATOR);
    EXPECT_EQ(Sys("CPU H8S2377"), "");
    EXPECT_EQ(LINK_SystemKind(), SK_SIMULATOR);
    char name[32], sub[32];
    EXPECT_EQ(EMU_CopyCpuName(name), 7);
    EXPECT_STREQ(name, "H8S2377");
    EMU_CopyCpuSubName(sub);
    EXPECT_STREQ(sub, "2377");
    // The simulator's break unit.
    EXPECT_EQ(EMU_CpuProperties().breakUnitCheck, 4);
    EXPECT_EQ(EMU_CpuProperties().breakCapabilities, 0x400000u);
}

// The settle waits of the hardware (after the interface clock, before a mode change) take no time
// on the simulator. Up twice: the second takes the system down first.
TEST_F(SystemGroup, SettleWaitsOnHardwareOnly) {
    AttachController();
    emu.msPerMessage = 0;
    std::uint64_t before = clock.us;
    EXPECT_EQ(Sys("Up"), "");
    EXPECT_EQ(Sys("Up"), "");
    EXPECT_GE(clock.us - before, 201000u);

    LINK_InitLinkState();
    LINK_SelectBackEnd(SK_SIMULATOR);
    EXPECT_EQ(Sys("CPU H8S2377"), "");
    before = clock.us;
    EXPECT_EQ(Sys("Up"), "");
    EXPECT_EQ(Sys("Up"), "");
    EXPECT_EQ(clock.us - before, 0u);
}

}  // namespace
