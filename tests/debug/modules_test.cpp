// Emulation-memory modules: the modules found on the module bus and tested, the entries the map's
// emulation-ROM regions get, the words and line bytes the modules receive, and a memory message
// spread over interleaved modules.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "debug/map_windows.h"
#include "debug/mapper.h"
#include "link/adapter.h"
#include "link/modules.h"
#include "runcontrol_fixture.h"
#include "win/msgline.h"

namespace {

// Modules behind the module far end: per select address a kind byte, whether its halves repeat
// every 256 KB, and its memory; the word and control messages are recorded.
struct FakeModule {
    std::uint8_t kind = 0;
    bool small = false;
    bool broken = false;   // reads back zeros
    std::map<std::uint32_t, std::uint8_t> memory;
};
std::map<std::int32_t, FakeModule> g_modules;
struct Sent {
    std::int32_t module;
    std::uint8_t command, subCode, param1;
    std::uint32_t address, word, stride, first, length;
};
std::vector<Sent> g_sent;

void FarEnd(LinkMessage* m, std::uint32_t, std::int32_t address) {
    m->bytes[LM_STATUS] = 1;
    if (address < 0) return;   // the adapter's own module select
    const std::uint8_t command = m->bytes[LM_COMMAND];
    g_sent.push_back({address, command, m->bytes[LM_SUBCODE], m->bytes[LM_PARAM1], LINK_Get32(m, LM_ADDRESS),
                      LINK_Get32(m, LM_DATA), LINK_Get32(m, LM_PWORD1), LINK_Get32(m, LM_PWORD2),
                      LINK_Get32(m, LM_LENGTH)});
    auto it = g_modules.find(address);
    if (it == g_modules.end()) return;
    FakeModule& f = it->second;
    const std::uint32_t a = LINK_Get32(m, LM_ADDRESS) & (f.small ? 0xBFFFFu : 0xFFFFFFu);
    const std::uint32_t n = LINK_Get32(m, LM_LENGTH);
    if (command == MODMSG_IDENTIFY) m->data()[0] = f.kind;
    if (command == MODMSG_WRITE)
        for (std::uint32_t i = 0; i < n; ++i) f.memory[a + i] = m->data()[i];
    if (command == MODMSG_READ)
        for (std::uint32_t i = 0; i < n; ++i) m->data()[i] = f.broken ? 0 : f.memory[a + i];
}

class Modules : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        g_modules.clear();
        g_sent.clear();
        LINK_SimAdapterSetFarEnd(nullptr, FarEnd);
    }
    void TearDown() override {
        LINK_SimAdapterSetFarEnd(nullptr, nullptr);
        EMU_ResetModulesForTests();
        RunControl::TearDown();
    }
    static std::string Attributes(std::uint32_t at) {
        const MapTableRegion* r = EMU_MapFindRegion(at);
        return r ? EMU_MapAttributesText(*r) : "(none)";
    }
};

constexpr std::uint32_t kA = 0x7FFF, kB = 0xBFFF;   // the select addresses of slots 0 and 1

TEST_F(Modules, TheScanFindsTheModulesAndTheirHalves) {
    // Slot 0 a small module of kind 0xAA with 8- and 16-bit lanes on its L half, slot 1 a bare
    // module with 1 MB halves; the last slot is the adapter's own.
    g_modules[kA].kind = 0x20;
    g_modules[kA].small = true;
    g_modules[kB].kind = 0x00;
    LINK_SimAdapterSetModules({0xAA, 0xFE, 48});
    EMU_ScanModules();
    const std::vector<std::uint32_t> expected = {kA | MOD_KIND1 | MOD_LANE8 | MOD_LANE16, kA | MOD_KIND1,
                                                 kB | MOD_1MB | MOD_LANE8, kB | MOD_1MB | MOD_LANE8};
    EXPECT_EQ(EMU_Modules().entries, expected);
    EXPECT_EQ(WIN_MessageHelpKey(), "");
    int setups = 0;
    for (const Sent& s : g_sent) setups += s.command == MODMSG_KIND_SETUP && s.module == static_cast<std::int32_t>(kA);
    EXPECT_EQ(setups, 2);   // the 0xAA module's memory kind, once per half
    // A module whose memory does not hold the pattern fails the test, which keeps what it found.
    g_modules[kB].broken = true;
    EMU_ScanModules();
    EXPECT_EQ(WIN_MessageHelpKey(), "#esi_selffail");
    EXPECT_EQ(EMU_Modules().entries.size(), 4u);
}

// MAP.ROMSIZE() counts each module once, by its L half's size bits.
TEST_F(Modules, RomSizeSumsEachModuleBySize) {
    constexpr std::uint64_t K = 1024;
    const struct {
        std::vector<std::uint32_t> entries;
        std::uint64_t bytes;
    } cases[] = {
        {{}, 0},
        {{kA, kA}, 256 * K},
        {{kA | MOD_1MB, kA | MOD_1MB}, 1024 * K},
        {{kA | MOD_KIND1 | MOD_KIND2, kA | MOD_KIND1}, 2048 * K},
        {{kA | MOD_8MB | MOD_KIND4 | MOD_KIND2, kA, kB | MOD_1MB, kB | MOD_8MB}, 9216 * K},
    };
    for (const auto& c : cases) {
        EMU_Modules().entries = c.entries;
        EXPECT_EQ(EMU_MapRomSize(), c.bytes) << c.entries.size() << " entries";
    }
    EMU_Modules().entries = {kA | MOD_1MB, kA | MOD_1MB, kB, kB};
    EXPECT_EQ(Run("PRINT MAP.ROMSIZE()"), "");
}

TEST_F(Modules, RegionsGetTheEntriesTheirSizeAndWidthNeed) {
    const std::uint32_t wide = MOD_1MB | MOD_LANE8 | MOD_LANE16, narrow = MOD_1MB | MOD_LANE8;
    struct Case {
        std::vector<std::uint32_t> entries;
        std::vector<std::string> lines;
        std::uint32_t at;
        const char* text;
        std::uint32_t firstImage;
    } cases[] = {
        // BUS16 WORD: one module with type bit 3 over its 16-bit L half.
        {{kA | wide, kA | narrow},
         {"MAP.ROM 0x0--0x1FFFF", "MAP.BUS16 0x0--0x1FFFF", "MAP.WORD 0x0--0x1FFFF"}, 0x100,
         "word, 1*64K*16, E1L: E1H: ", 0xcc},
        // The same in byte mode: both 8-bit halves.
        {{kA | narrow, kA | narrow}, {"MAP.ROM 0x0--0x1FFFF", "MAP.BUS16 0x0--0x1FFFF"}, 0x100,
         "byte, 2*64K*8, E1L: E1H: ", 0xc4},
        // 2 KB or less per module: none.
        {{kA | narrow, kA | narrow}, {"MAP.ROM 0x0--0x7FF", "MAP.BUS8 0x0--0x7FF"}, 0x100, "byte, ERROR", 0},
        // Banks 0 and 5 share one module with three bank bits; bank 5 again takes the next one.
        {{kA | MOD_LANE8, kA | MOD_LANE8, kB | MOD_LANE8, kB | MOD_LANE8},
         {"MAP.ROM 0x0--0x3FFF", "MAP.ROM 0x4000--0x7FFF", "MAP.ROM 0x8000--0xBFFF", "MAP.BUS8 0x0--0xBFFF",
          "MAP.PAGE 0 0x0--0x3FFF", "MAP.PAGE 5 0x4000--0x7FFF", "MAP.PAGE 5 0x8000--0xBFFF"},
         0x4000, "byte, bank 05, 256K*8, E1L: ", 0x35},
    };
    for (const Case& c : cases) {
        EMU_Modules().entries = c.entries;
        ASSERT_EQ(Run("MAP.RESet"), "");
        for (const std::string& line : c.lines) ASSERT_EQ(Run(line), "") << line;
        EXPECT_EQ(Attributes(c.at), c.text) << c.lines.back();
        EXPECT_EQ(EMU_Modules().image[0], c.firstImage) << c.lines.back();
    }
    EXPECT_EQ(Attributes(0x0), "byte, bank 00, 256K*8, E1L: ");
    EXPECT_EQ(Attributes(0x8000), "byte, bank 05, 256K*8, E2L: ");
    EXPECT_EQ(EMU_Modules().image[2], 0x35u);
}

TEST_F(Modules, SelectingProgramsTheWordsAndReleasesReset) {
    EMU_Modules().entries = {kA | MOD_1MB | MOD_LANE8 | MOD_LANE16, kA | MOD_1MB | MOD_LANE8};
    ASSERT_EQ(Run("MAP.RESet"), "");
    ASSERT_EQ(Run("MAP.ROM 0x0--0x1FFFF"), "");
    ASSERT_EQ(Run("MAP.BUS16 0x0--0x1FFFF"), "");
    ASSERT_EQ(Run("MAP.WORD 0x0--0x1FFFF"), "");
    g_sent.clear();
    EXPECT_EQ(EMU_MemoryModulesConfigured(), 0);
    EMU_SelectMapperModule(3);
    EXPECT_EQ(EMU_MemoryModulesConfigured(), 1);
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[0].subCode, 3);
    EXPECT_EQ(g_sent[0].word, 0xccu);
    // Running with active-low lines: RESET asserted, then released; the 16-bit half's run bit.
    EXPECT_EQ(g_sent[1].subCode, MODMSG_CONTROL_SUBCODE);
    EXPECT_EQ(g_sent[1].param1, 0x28);
    EXPECT_EQ(g_sent[2].param1, 0x38);
    EMU_SelectMapperModule(0);
    EXPECT_EQ(g_sent.back().subCode, 0);   // the words go out unselected
    // NMIBREAK: a break pulses NMI (active low) through the modules.
    EXPECT_EQ(EMU_PulseNmiBreak(), 0);
    EMU_Modules().nmiBreak = 1;
    g_sent.clear();
    EXPECT_EQ(EMU_PulseNmiBreak(), 1);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].param1, 0x30);
    EXPECT_EQ(g_sent[1].param1, 0x38);
}

TEST_F(Modules, ReversedLanesOverFourInterleavedModules) {
    EMU_Modules().entries = {kA | MOD_1MB | MOD_LANE8, kA | MOD_1MB | MOD_LANE8, kB | MOD_1MB | MOD_LANE8,
                             kB | MOD_1MB | MOD_LANE8};
    EMU_Modules().laneReversed = 1;
    LinkMessage* m = LINK_GetModuleMessage();
    m->bytes[LM_COMMAND] = MODMSG_WRITE;
    LINK_Put32(m, LM_ADDRESS, 1);
    LINK_Put32(m, LM_ACCESS, MOD_CLASS + 1 + (4u << 16));
    LINK_Put32(m, LM_LENGTH, 8);
    EMU_SendMemoryToModules(m);
    ASSERT_EQ(g_sent.size(), 4u);
    // The message's first byte goes to the third module (lane 1), its fourth byte to the fourth
    // module one row further.
    EXPECT_EQ(g_sent[2].module, static_cast<std::int32_t>(kB));
    EXPECT_EQ(g_sent[2].first, 0u);
    EXPECT_EQ(g_sent[2].address, 0u);
    EXPECT_EQ(g_sent[2].stride, 4u);
    EXPECT_EQ(g_sent[3].first, 3u);
    EXPECT_EQ(g_sent[3].address, 0x80001u);
    EXPECT_EQ(g_sent[3].length, 5u);
    EXPECT_EQ(g_sent[0].first, 2u);   // lane 3
    // Afterwards the message holds the row, its length and stride 1 again.
    EXPECT_EQ(LINK_Get32(m, LM_ADDRESS), 0u);
    EXPECT_EQ(LINK_Get32(m, LM_LENGTH), 8u);
    EXPECT_EQ(LINK_Get32(m, LM_PWORD1), 1u);
}

// An emulation-ROM address becomes its module's address in the module's class, in pieces that stay
// inside one 64 KB window; addresses already in a module half end at the half's size.
TEST_F(Modules, RomAddressesTranslateIntoTheirModules) {
    EMU_Modules().entries = {kA | MOD_1MB | MOD_LANE8, kA | MOD_1MB | MOD_LANE8};
    ASSERT_EQ(Run("MAP.RESet"), "");
    for (const char* line : {"MAP.ROM 0x0--0x1FFFF", "MAP.BUS8 0x0--0x1FFFF"}) ASSERT_EQ(Run(line), "") << line;
    struct Case {
        std::uint32_t offset, access;
        std::uint32_t result, outOffset, outAccess, remaining;
    } cases[] = {
        {0x100, ACCESS_P, 1, 0x100, MOD_CLASS + 1, 0xFF00},
        {0xFFF0, ACCESS_D, 1, 0xFFF0, MOD_CLASS + 1, 0x10},       // the window ends 16 bytes further
        {0x1FFFF, ACCESS_P, 1, 0x1FFFF, MOD_CLASS + 1, 1},
        {0x7FFF0, MOD_CLASS + 2, 0, 0x7FFF0, MOD_CLASS + 2, 0x10},  // a half of 512 KB
        {0x80000, MOD_CLASS + 2, 0, 0x80000, 0, 0x40000000},        // beyond it: no access
        {0x10, MOD_CLASS + 3, 0, 0x10, 0, 0x40000000},              // no such entry
    };
    for (const Case& c : cases) {
        std::uint32_t offset = c.offset, access = c.access, remaining = 0;
        EXPECT_EQ(EMU_TranslateAddress(&offset, &access, &remaining), c.result) << std::hex << c.offset;
        EXPECT_EQ(offset, c.outOffset) << std::hex << c.offset;
        EXPECT_EQ(access, c.outAccess) << std::hex << c.offset;
        EXPECT_EQ(remaining, c.remaining) << std::hex << c.offset;
    }
    // Outside the ROM the address stays and the piece runs to its region's end.
    std::uint32_t offset = 0x30000, access = ACCESS_P, remaining = 0;
    EXPECT_EQ(EMU_TranslateAddress(&offset, &access, &remaining), 0u);
    EXPECT_EQ(access, ACCESS_P);
    EXPECT_EQ(remaining, std::min(EMU_MapFindRegion(0x30000)->end - 0x30000 + 1, 0x40000000u));
    // Both halves of a module on a 16-bit bus: the class carries their count.
    ASSERT_EQ(Run("MAP.BUS16 0x0--0x1FFFF"), "");
    offset = 0x20, access = ACCESS_P;
    EXPECT_EQ(EMU_TranslateAddress(&offset, &access, &remaining), 1u);
    EXPECT_EQ(access, MOD_CLASS + 1 + (2u << 16));
}

// The attach finds the modules: memory written to the emulation ROM while the system is down
// lands in the module.
TEST_F(Modules, TheAttachScansAndRomWritesReachTheModule) {
    g_modules[kA].kind = 0x00;
    LINK_SimAdapterSetModules({0xFE, 48});
    EXPECT_EQ(EMU_DetectEmulationMemory(), 1);
    ASSERT_EQ(EMU_Modules().entries.size(), 2u);
    ASSERT_EQ(Run("MAP.RESet"), "");
    ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
    LINK_SelectBackEnd(SK_MEMORY | SK_MODULE_EMU);
    EMU_State().systemState = 0;
    const std::uint8_t bytes[] = {0x12, 0x34};
    ASSERT_NE(EMU_WriteMemory(AddressValue{0x200, ACCESS_P}, 2, 1, bytes, 0, 0), nullptr);
    EXPECT_EQ(g_modules[kA].memory[0x200], 0x12);
    EXPECT_EQ(g_modules[kA].memory[0x201], 0x34);
    LINK_SimAdapterSetModules({});
    EXPECT_EQ(EMU_DetectEmulationMemory(), 0);
}

}  // namespace
