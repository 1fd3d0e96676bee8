// The SYStem group of the VOTH emulator on the simulated controller: the CPUs a pod offers, the
// operating modes, the internal-memory layouts, the mode road and the STOre lines.
#include <string>
#include <vector>

#include "core/general_version.h"
#include "debug/device.h"
#include "debug/voth.h"
#include "link/boot.h"
#include "link/stepping_clock.h"
#include "voth_fixture.h"

namespace {

class VothSystem : public RunControl {
protected:
    SteppingClock stepping;   // a running target runs in slices of the injected time
    void Attach(int podType) {
        EMU_ResetVothForTests();
        VOTH_AttachSimulated();
        LINK_SetVothCpuTypeForTests(podType);
        ASSERT_EQ(Run("SYStem.RESet"), "");
    }
    void SetUp() override {
        RunControl::SetUp();
        PLAT_SetClock(&stepping);
        Attach(0xFA);
    }
    std::string Cpu() {
        char name[32];
        EMU_CopyCpuName(name);
        return name;
    }
};

TEST_F(VothSystem, ThePodTypeChoosesTheCpusAndTheDefaults) {
    EXPECT_EQ(Cpu(), "H8S2338");
    EXPECT_EQ(Run("SYStem.CPU H8S2142"), "##cbf_lockcomm") << "a CPU of another pod";
    Attach(0xFE);
    EXPECT_EQ(Cpu(), "H8S2142");
    EXPECT_EQ(EMU_Voth().operatingMode, 0);   // EXP64K8
    EXPECT_EQ(Run("SYStem.CPU H8S2148"), "");
    EXPECT_EQ(Cpu(), "H8S2148");
    // A pod outside the known types offers the operating modes only; H8S2236 no pod at all.
    Attach(0x12);
    EXPECT_EQ(Cpu(), "H8S2240");
    EXPECT_NE(Run("SYStem.CPU H8S2338"), "");
    EXPECT_EQ(Run("SYStem.CPU EXP16M16"), "");
    EXPECT_EQ(EMU_Voth().operatingMode, 2);
    for (int pod = 0xF6; pod <= 0xFF; ++pod) {
        Attach(pod);
        EXPECT_NE(Run("SYStem.CPU H8S2236"), "") << std::hex << pod;
    }
}

TEST_F(VothSystem, LayoutsGiveTheRegionBounds) {
    struct Row {
        int pod;
        const char* setup;
        VothRegionBounds bounds;
        int width;
        int mode;   // set directly where the pod hides the mode (-1: as the commands left it)
    } rows[] = {
        // H8S2338 with EAE: the ROM limit stops at 64 KB.
        {0xFA, "SYStem.CPU ROM16M8\nSYStem.Option EAE ON", {0x10000, 0xFFDC00, 0xFFFBFF, 0xFFFFFFFFu, 0}, 4, -1},
        // H8S2120: 32 KB ROM, RAM 0x780 below 0xFFF000, I/O at 0xFFFF00; modes 0 and 1 expanded
        // (in 64 KB and in 16 MB), mode 3 with the ROM in 64 KB.
        {0xFD, "SYStem.CPU H8S2120", {0, 0xE880, 0xEFFF, 0xFF00, 0xFF7F}, 2, 0},
        {0xFD, "SYStem.CPU H8S2120", {0, 0xFFE880, 0xFFEFFF, 0xFFFF00, 0xFFFF7F}, 4, 1},
        {0xFD, "SYStem.CPU H8S2120", {0x8000, 0xE880, 0xEFFF, 0xFF00, 0xFF7F}, 2, 3},
        // H8/3067 with the new map; RAME off empties both regions.
        {0xF7, "SYStem.CPU H8/3067\nSYStem.CPU ROM16M8\nSYStem.Option NEWMAP ON",
         {0x20000, 0xFFEF20, 0xFFFF1F, 0x1000000, 0xFFFFFF}, 4, -1},
        {0xF7, "SYStem.CPU H8/3067\nSYStem.CPU ROM16M8\nSYStem.Option RAME OFF",
         {0x20000, 0xFFFE80, 0xFFFE7F, 0xFFFFE0, 0xFFFFDF}, 4, -1},
    };
    for (const Row& r : rows) {
        Attach(r.pod);
        std::string setup = r.setup;
        for (std::size_t at = 0; at < setup.size();) {
            const std::size_t end = std::min(setup.find('\n', at), setup.size());
            ASSERT_EQ(Run(setup.substr(at, end - at)), "") << setup.substr(at, end - at);
            at = end + 1;
        }
        if (r.mode >= 0) {
            EMU_Voth().operatingMode = static_cast<std::uint8_t>(r.mode);
            EMU_ApplySystemSettings();
        }
        const VothRegionBounds& b = EMU_VothRegionBounds();
        EXPECT_EQ(b.internalLimit, r.bounds.internalLimit) << r.setup;
        EXPECT_EQ(b.region1Start, r.bounds.region1Start) << r.setup;
        EXPECT_EQ(b.region1End, r.bounds.region1End) << r.setup;
        EXPECT_EQ(b.region2Start, r.bounds.region2Start) << r.setup;
        EXPECT_EQ(b.region2End, r.bounds.region2End) << r.setup;
        EXPECT_EQ(EMU_Settings().addressWidth, r.width) << r.setup;
        // The map marks the internal areas.
        std::uint32_t remaining = 0;
        if (b.internalLimit) {
            EXPECT_TRUE(EMU_MapRegionLookup(b.internalLimit - 1, 0, &remaining) & MAPF_INTERNAL) << r.setup;
        }
        EXPECT_FALSE(EMU_MapRegionLookup(b.region1Start - 1, 0, &remaining) & MAPF_INTERNAL) << r.setup;
    }
    // The configuration record went to the emulator.
    ASSERT_EQ(LINK_SimVothLog().config.size(), 59u);
    EXPECT_EQ(LINK_SimVothLog().config[0], 207);
}

TEST_F(VothSystem, ModesAndTheUpModeRoad) {
    EXPECT_EQ(Run("SYStem.Mode Go"), "");
    EXPECT_EQ(EMU_State().systemState, 9);
    EXPECT_EQ(LINK_SimVothLog().mode, 2);
    EXPECT_EQ(Run("SYStem.Down"), "");
    EXPECT_EQ(EMU_State().systemState, 0);
    EXPECT_EQ(Run("SYStem.Up"), "");   // the last mode chosen
    EXPECT_EQ(LINK_SimVothLog().mode, 2);
    EXPECT_EQ(Run("SYStem.Mode AloneInt"), "");
    EXPECT_EQ(EMU_State().systemState, 6);
    EXPECT_EQ(Run("SYStem.CPU H8S2339"), "##cbf_lockcomm") << "no CPU change while up";
    EXPECT_EQ(Run("SYStem.Mode RESet"), "");
    EXPECT_EQ(EMU_State().systemState, 0);
    EXPECT_EQ(Run("SYStem.Up"), "");
    EXPECT_EQ(EMU_State().systemState, 6);
}

TEST_F(VothSystem, StoreWritesTheModeOfTheCpusClass) {
    Attach(0xF7);
    ASSERT_EQ(Run("SYStem.CPU H8/3067"), "");
    ASSERT_EQ(Run("SYStem.CPU EXP1M16"), "");
    std::vector<std::string> lines = Stored("SYStem");
    const std::vector<std::string> h300 = {"SYSTEM.RESET", "SYSTEM.CPU H8/3067", "SYSTEM.CPU EXP1M16",
                                           "SYSTEM.MEMACCESS REQUEST", "SYSTEM.CPUACCESS DENIED",
                                           "SYSTEM.OPTION V33 ON", "SYSTEM.OPTION RAME ON", "SYSTEM.MODE RESET"};
    EXPECT_EQ(lines, h300);
    Attach(0xFA);
    ASSERT_EQ(Run("SYStem.CPU EXP16M8"), "");
    lines = Stored("SYStem");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "SYSTEM.CPU EXP16M8");
    EXPECT_EQ(lines[5], "SYSTEM.OPTION EAE ON");   // 0xFA: no V33 line, an EAE line
}

}  // namespace

namespace {

// The information memory of the VOTH controller as the version list shows it.
TEST_F(VothSystem, HardwareInformationLines) {
    std::vector<std::uint8_t> bank(256, 0);
    const std::uint8_t records[] = {1, 3, 'A', '1', '0',           // Revision
                                    7, 4, 0x00, 0x01, 0x5F, 0xCD,  // 90,061 s
                                    134, 1, 42,                    // Boot Counter
                                    128, 4, 'H', '8', 'S', 0};     // Processor
    std::copy(std::begin(records), std::end(records), bank.begin());
    LINK_SimVoth().infoBanks = {{}, bank};
    COM_ClearVersionLines();
    EMU_ModuleInfo(-2);
    const std::vector<std::string> expected = {"VOTH",
                                               "  -------- CONTROLLER ---------------",
                                               "  Revision          : A10",
                                               "  Operating Time    : 1 days, 1:01:01",
                                               "  Boot Counter      : 42",
                                               "  Processor         : H8S",
                                               "  -----------------------------------"};
    EXPECT_EQ(COM_VersionLines(), expected);
    // A bank that starts with kind 0 has no records; without details only the header.
    bank[0] = 0;
    LINK_SimVoth().infoBanks = {{}, bank};
    COM_ClearVersionLines();
    EMU_ModuleInfo(-2);
    EXPECT_EQ(COM_VersionLines().size(), 3u);
    COM_ClearVersionLines();
    EMU_ModuleInfo(-3);
    EXPECT_EQ(COM_VersionLines().size(), 3u);
    COM_ClearVersionLines();
}

// With the module list of the controller's version answer every module has a header and, in the
// detailed form, its bank's records under the labels of its kind: banks from 1 in list order, a
// pod's adapter in the bank after the pod's, a code without a name in hexadecimal.
TEST_F(VothSystem, EachReportedModuleListsItsBank) {
    auto bank = [](std::initializer_list<std::pair<std::uint8_t, std::string>> records) {
        std::vector<std::uint8_t> b;
        for (const auto& [kind, value] : records) {
            b.push_back(kind);
            b.push_back(static_cast<std::uint8_t>(value.size()));
            b.insert(b.end(), value.begin(), value.end());
        }
        b.resize(256, 0);
        return b;
    };
    LINK_SetControllerModuleListForTests({1, 2, 5, 7, 19, 3, 0x55});
    LINK_SimVoth().infoBanks = {{},
                                bank({{3, "C-1"}, {4, "2003"}, {6, "note"}, {9, "other"}, {129, "33 MHz"}, {134, "\x07"}}),
                                bank({{130, "64K"}, {131, "beyond the trace labels"}}),
                                bank({{128, "1 MB"}, {131, "4 MB"}}),
                                bank({{128, "256K"}}),
                                bank({{139, "70 ns"}}),
                                bank({{129, "0312"}}),
                                bank({{1, "B"}, {128, "no labels"}})};
    COM_ClearVersionLines();
    EMU_ModuleInfo(-2);
    const std::vector<std::string> expected = {"VOTH",
                                               "  -------- CONTROLLER ---------------",
                                               "  SerialNo          : C-1",
                                               "  Date              : 2003",
                                               "  Comment           : note",
                                               "  Comment           : other",
                                               "  Processor Speed   : 33 MHz",
                                               "  Boot Counter      : 7",
                                               "  -------- TRACE --------------------",
                                               "  Trigger RAM       : 64K",
                                               "  Comment           : beyond the trace labels",
                                               "  -------- MEMORY -------------------",
                                               "  Size              : 1 MB",
                                               "  Memory Size       : 4 MB",
                                               "  -------- EXTENSION ----------------",
                                               "  Size              : 256K",
                                               "  -------- H8S POD ------------------",
                                               "  Break RAM Speed   : 70 ns",
                                               "  -------- ADAPTER 03 ---------------",
                                               "  Bondout Date Code : 0312",
                                               "  -------- 55 -----------------------",
                                               "  Revision          : B",
                                               "  Comment           : no labels",
                                               "  -----------------------------------"};
    EXPECT_EQ(COM_VersionLines(), expected);
    // Without details only the headers.
    COM_ClearVersionLines();
    EMU_ModuleInfo(-3);
    EXPECT_EQ(COM_VersionLines().size(), 8u);
    LINK_SetControllerModuleListForTests({});
    COM_ClearVersionLines();
}

}  // namespace
