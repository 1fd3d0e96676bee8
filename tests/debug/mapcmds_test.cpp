#include "runcontrol_fixture.h"

namespace {

class MapGroup : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        LINK_SelectBackEnd(SK_SIMULATOR);
        EMU_MapInit();
    }
    static std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> Regions() {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> out;
        for (const MapTableRegion& r : EMU_MapRegions()) out.emplace_back(r.start, r.end, r.flags);
        return out;
    }
};
using R = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

TEST_F(MapGroup, AttributesSplitAndMergeRegions) {
    EXPECT_EQ(Regions(), (std::vector<R>{{0, 0xFFFFFFFF, 0}}));
    EXPECT_EQ(Run("MAP.PROTECT 0x1000--0x1FFF"), "");
    EXPECT_EQ(Run("MAP.BUS8 0x1800--0x27FF"), "");
    EXPECT_EQ(Regions(), (std::vector<R>{{0, 0xFFF, 0},
                                         {0x1000, 0x17FF, MAPF_PROTECT},
                                         {0x1800, 0x1FFF, MAPF_PROTECT | 1},
                                         {0x2000, 0x27FF, 1},
                                         {0x2800, 0xFFFFFFFF, 0}}));
    EXPECT_EQ(Run("MAP.NOPROTECT 0x1000--0x1FFF"), "");
    // Cleared again, neighbours with equal attributes are one region.
    EXPECT_EQ(Regions(), (std::vector<R>{{0, 0x17FF, 0}, {0x1800, 0x27FF, 1}, {0x2800, 0xFFFFFFFF, 0}}));
    EXPECT_EQ(Run("MAP.CONST"), "");   // no range: the whole space
    for (const MapTableRegion& r : EMU_MapRegions()) EXPECT_TRUE(r.flags & MAPF_CONST);
    EXPECT_EQ(Run("MAP.NCONST"), "");
    EXPECT_EQ(Run("MAP.BUS16 0x1800--0x27FF"), "");
    EXPECT_EQ(Run("MAP.BUS8 0x1800--0x27FF"), "");
    EXPECT_EQ(Run("MAP.NOCONST"), "");
    EXPECT_EQ(EMU_MapFindRegion(0x2000)->flags, 1u);
    EXPECT_EQ(EMU_MapFindRegion(0x2000)->start, 0x1800u);
}

TEST_F(MapGroup, TheAccessLayerAndTheLinkReadTheMap) {
    ASSERT_EQ(Run("MAP.DENYACCESS 0x2000--0x20FF"), "");
    std::uint8_t out[4] = {1, 1, 1, 1};
    // Denied: the access layer answers "no memory" itself; elsewhere the target is asked (the
    // simulator is not there in this test).
    EXPECT_EQ(EMU_ReadMemoryBlock(AddressValue{0x2000, ACCESS_D}, 4, 1, out), 22);
    EXPECT_NE(EMU_ReadMemoryBlock(AddressValue{0x2100, ACCESS_D}, 4, 1, out), 22);
    std::uint32_t remaining = 0;
    EXPECT_EQ(LINK_DebuggerHooks().mapRegionLookup(0x20F0, ACCESS_D, &remaining), MAPF_DENY);
    EXPECT_EQ(remaining, 0x10u);
}

TEST_F(MapGroup, LockedEntriesOnTheSimulator) {
    EXPECT_EQ(Run("MAP.RAM 0x0--0xFFFF"), "##cbf_lockcomm");
    EXPECT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "##cbf_lockcomm");
    EXPECT_EQ(Run("MAP.Intern 0x0--0xFFFF"), "##cbf_lockcomm");
    EXPECT_EQ(Run("MAP.Wait 2 0x0--0xFF"), "");
    EXPECT_EQ(EMU_MapFindRegion(0x10)->waits, 2u);
    LINK_SelectBackEnd(SK_CONTROLLER);
    EXPECT_EQ(Run("MAP.PROTECT 0x0--0xFF"), "##cbf_lockcomm");
    EXPECT_EQ(Run("MAP.Wait 2 0x0--0xFF"), "##cbf_lockcomm");
}

TEST_F(MapGroup, StoreLinesRebuildTheMap) {
    EXPECT_EQ(Stored("MAP"), (std::vector<std::string>{"MAP.RESET"}));
    ASSERT_EQ(Run("MAP.PROTECT 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.BUS16 0x8000--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.CONST C:0x8000--0x8FFF"), "");
    std::vector<std::string> lines = Stored("MAP");
    EXPECT_EQ(lines.front(), "MAP.RESET");
    EXPECT_EQ(lines[1], "MAP.PROTECT  C:0x0--0x7FFF");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "MAP.CONST C:0x8000--0x8FFF"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "MAP.BUS16 C:0x8000--0x8FFF"), lines.end());
    auto before = Regions();
    for (const std::string& l : lines) ASSERT_EQ(Run(l), "") << l;
    EXPECT_EQ(Regions(), before);
}

TEST_F(RunControl, StoreOrderOfTheDebugger) {
    Stored("");
    // The Analyzer's, the line names', the performance analysis', the DORORur's and the pods' lines
    // are the trace layer's; the probe trace method's, the port analyzer's, the integrator's and the
    // pulse generators' the instruments'.
    std::vector<std::string> expected = {};
    EXPECT_EQ(EMU_AbsentStoreCalls(), expected);
    EMU_ResetAbsentStoreCalls();
    LINK_Registers(0).w[1] = 5;
    ASSERT_EQ(Run("B.S 0x1000"), "");
    std::vector<std::string> lines = Stored("ALL");
    auto at = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; }) -
               lines.begin();
    };
    EXPECT_EQ(at("NAME.RESET"), 0);
    EXPECT_LT(at("PERF.RESET"), at("REGISTER.SET"));
    EXPECT_LT(at("MAP.RESET"), at("REGISTER.SET"));
    EXPECT_LT(at("REGISTER.SET"), at("BREAK.RESET"));
    EXPECT_LT(at("BREAK.RESET"), at("B.S"));
    // The source search path comes from the symbol database, after the breakpoints.
    EXPECT_LT(at("B.S"), at("SYMBOL.SPATH.RESET"));
    EXPECT_LT(at("SYMBOL.SPATH.RESET"), static_cast<std::ptrdiff_t>(lines.size()));
    EXPECT_EQ(EMU_AbsentStoreCalls(), expected);
    EMU_ResetAbsentStoreCalls();
    EXPECT_EQ(Stored("B").front(), "BREAK.RESET");
    EXPECT_TRUE(EMU_AbsentStoreCalls().empty());
    EXPECT_EQ(Run("CSTO Port"), "##cbf_lockcomm");
}

TEST_F(RunControl, SetupSwitchesAndLimits) {
    EXPECT_EQ(Run("SETUP.StepBreak ON"), "");
    EXPECT_EQ(EMU_SetupStepBreak(), 1);
    EXPECT_EQ(Run("SETUP.TIMEOUT 0"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("SETUP.TIMEOUT 16."), "##cbf_valtoolarge");
    EXPECT_EQ(Run("SETUP.TIMEOUT 5"), "");
    EXPECT_EQ(Run("SETUP.TIMEOUT"), "");
    EXPECT_EQ(EMU_Setup().timeoutFactor, 5);
    EXPECT_EQ(Run("SETUP.PreFetch 4"), "");
    EXPECT_EQ(EMU_Setup().prefetch, 4);
    EXPECT_EQ(EMU_Setup().alignment, 2);
    EXPECT_EQ(Run("SETUP.PreFetch 4 0"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("SETUP.DIS 17."), "##cbf_valtoolarge");
    EXPECT_EQ(Run("SETUP.IMASKASM ON"), "");
    EXPECT_EQ(EMU_Settings().imaskAsm, 1);
    EXPECT_EQ(Run("SETUP.LISTCLICK \"0123456789012345678901234567890\""), "##cbf_serror");
}

}  // namespace

namespace {

// The VOTH emulator's hardware mapper takes every map change; it may ask for a wider range or
// refuse the change.
class HardwareMapper : public RunControl {
protected:
    struct Request {
        std::uint32_t sub, start, end;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    // What the hardware answers for a request (start, end, class 0: refused).
    std::function<void(const Request&, std::uint32_t*, std::uint32_t*, std::uint32_t*)> answer;

    void SetUp() override {
        RunControl::SetUp();
        AttachController(SK_VOTH);
        emu.msPerMessage = 1;
        LINK_SetSystemMode(11);
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] != 21) return;
            const Request r{static_cast<std::uint32_t>(m->bytes[LM_SUBCODE] | m->bytes[LM_PARAM1] << 8),
                            LINK_Get32(m, LM_ADDRESS), LINK_Get32(m, LM_ACCESS)};
            requests.push_back(r);
            std::uint32_t s = r.start, e = r.end, c = LINK_Get32(m, LM_LENGTH);
            if (answer) answer(r, &s, &e, &c);
            LINK_Put32(m, LM_DATA, s);
            LINK_Put32(m, LM_DATA + 4, e);
            LINK_Put32(m, LM_DATA + 8, c);
        };
        EMU_MapInit();
        requests.clear();
    }
    void TearDown() override {
        emu.onMessage = nullptr;
        RunControl::TearDown();
    }
    static bool Ram(std::uint32_t at) { return (EMU_MapFindRegion(at)->flags & MAPF_RAM) != 0; }
};

TEST_F(HardwareMapper, ChangedRegionsAreSentAsRuns) {
    EXPECT_EQ(Run("MAP.RAM 0x1000--0x1FFF"), "");
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], (Request{1, 0x1000, 0x1FFF}));   // RAM
    EXPECT_EQ(requests.back(), (Request{3, 0x1000, 0x1FFF}));   // its attributes
    requests.clear();
    EXPECT_EQ(Run("MAP.PROTECT 0x1000--0x1FFF"), "");
    EXPECT_EQ(requests, (std::vector<Request>{{0x4003, 0x1000, 0x1FFF}}));
    EXPECT_TRUE(Ram(0x1000));
}

TEST_F(HardwareMapper, AWiderRangeIsMappedAgainAndARefusalUndone) {
    answer = [](const Request& r, std::uint32_t* s, std::uint32_t* e, std::uint32_t*) {
        if (r.sub == 1) *s = r.start & ~0x3FFFu, *e = r.end | 0x3FFF;   // 16 KB granules
    };
    EXPECT_EQ(Run("MAP.RAM 0x5000--0x5FFF"), "");
    EXPECT_TRUE(Ram(0x4000));
    EXPECT_TRUE(Ram(0x7FFF));
    EXPECT_FALSE(Ram(0x8000));
    answer = [](const Request&, std::uint32_t*, std::uint32_t*, std::uint32_t* c) { *c = 0; };
    requests.clear();
    EXPECT_EQ(Run("MAP.RAM 0x9000--0x9FFF"), "");
    EXPECT_FALSE(Ram(0x9000));   // refused: the table is back, and nothing more was sent
    EXPECT_TRUE(Ram(0x4000));
    EXPECT_EQ(requests.front(), (Request{1, 0x9000, 0x9FFF}));
    EXPECT_EQ(EMU_PendingError(), 1);
}

// Flagged on-chip regions are left out of the flag runs; the first of them (in address order) is
// announced once with start -1 and end 0, and a failure of that request undoes the change.
TEST_F(HardwareMapper, TheFirstFlaggedOnchipRegionIsAnnouncedAlone) {
    EMU_MapSetOnchipRange(0xE00000, 0xE0FFFF, 1);
    EMU_MapSetOnchipRange(0xFF0000, 0xFFFFFF, 1);
    ASSERT_TRUE(EMU_MapFindRegion(0xE00000)->flags & MAPF_ONCHIP);
    requests.clear();
    EXPECT_EQ(Run("MAP.WRITEFLAG 0xFF0000--0xFF0FFF"), "");
    EXPECT_EQ(requests, (std::vector<Request>{{18, 0xFFFFFFFFu, 0}}));
    requests.clear();
    EXPECT_EQ(Run("MAP.READFLAG 0xE00000--0xE00FFF"), "");
    EXPECT_EQ(Run("MAP.WRITEFLAG 0x1000--0x1FFF"), "");
    // The plain run first, then the lowest flagged on-chip region's kind.
    EXPECT_EQ(requests, (std::vector<Request>{{17, 0xFFFFFFFFu, 0}, {18, 0x1000, 0x1FFF}, {17, 0xFFFFFFFFu, 0}}));
    EXPECT_TRUE(EMU_MapFindRegion(0x1000)->flags & MAPF_WRITEFLAG);

    // The hardware fails the announcement: the change is undone and its status returned.
    EXPECT_EQ(Run("MAP.NOFLAG 0xE00000--0xE0FFFF"), "");
    requests.clear();
    emu.statusFor[21] = 5;
    // The restored table still announces the region at 0xFF0000, which fails again: an error.
    EXPECT_EQ(EMU_MapApply(0, 0xE08000, 0xE08FFF, MAPF_READFLAG | MAPF_WRITEFLAG, MAPF_WRITEFLAG), 5);
    emu.statusFor.erase(21);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), (Request{18, 0xFFFFFFFFu, 0}));
    EXPECT_FALSE(EMU_MapFindRegion(0xE08000)->flags & MAPF_WRITEFLAG);
}

}  // namespace
