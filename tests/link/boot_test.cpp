// The controller boot on the simulated controller, the firmware file and the coredump.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/config.h"
#include "core/timing.h"
#include "link/firmware_file.h"
#include "link/link_fixture.h"
#include "link/simcontroller.h"
#include "link/stepping_clock.h"

namespace {

// Busy texts in the order they were shown, with direct repeats dropped. It sits at file scope
// because the displayPoll hook captures nothing.
std::vector<std::string> g_texts;

// Gives each test its own temporary directory, used both as system directory and as current
// directory, with a sound two-stage firmware file in it and kind 0x8020 selected on an adapter
// with one type-37 module.
class Boot : public LinkFixture {
protected:
    std::filesystem::path dir, home;

    void SetUp() override {
        LinkFixture::SetUp();
        LINK_ResetBootForTests();
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // string literal.
        char templ[] = "/tmp/zq7-boot-XXXXXX";
        dir = mkdtemp(templ);
        home = std::filesystem::current_path();
        std::filesystem::current_path(dir);   // the coredump goes to the current directory
        HOST_SetSystemDir(dir.c_str());
        g_texts.clear();
        TimingDisplayHooks hooks;
        hooks.displayPoll = [] {
            const std::string t = HOST_BusyText();
            if (g_texts.empty() || g_texts.back() != t) g_texts.push_back(t);
        };
        HOST_SetTimingHooks(hooks);
        // The first list is the first stage with two records, the second list the second stage
        // with three. The block counts checked in the tests are those of the second stage.
        WriteFirmware((dir / "fcch8sa.zq7").string(), {{0x1000, Bytes(300, 1)}, {0x2000, Bytes(40, 9)}},
                      {{0x400000, Bytes(4096, 3)}, {0x401000, Bytes(100, 5)}, {0x402000, Bytes(7, 7)}});
        LINK_SimAdapterSetModules({37});
        LINK_InitLinkState();
        LINK_SelectBackEnd(0x8020);
    }
    void TearDown() override {
        HOST_ResetTiming();
        HOST_SetSystemDir("");
        // Leaves the temporary directory before deleting it, so that the process doesn't end up in
        // a directory that no longer exists.
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
        LinkFixture::TearDown();
    }
    // A pattern that depends on position and seed: Bytes(40, 9) starts 9, 22, 35. As 13 is odd, a
    // value first repeats after 256 bytes.
    static std::vector<std::uint8_t> Bytes(std::size_t n, int seed) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed));
        return v;
    }
    static std::uint32_t SumOf(const std::vector<std::uint8_t>& v) {
        std::uint32_t s = 0;
        for (std::uint8_t b : v) s += b;
        return s;
    }
    // Compares whole texts, not parts, so the wording must match exactly.
    bool Shown(const char* text) const {
        return std::find(g_texts.begin(), g_texts.end(), text) != g_texts.end();
    }
};

TEST_F(Boot, LoadsBothStagesAndRunsTheSelfTest) {
    EXPECT_EQ(Raised([] { LINK_BootController(0, 0); }), "");
    // The built-in program and the first stage reached the boot memory, the second stage went
    // through the link record by record.
    EXPECT_NE(LINK_SimControllerSum(0xFFFE5000, 4084), 0u);
    EXPECT_EQ(LINK_SimControllerSum(0x1000, 300), SumOf(Bytes(300, 1)));
    EXPECT_EQ(LINK_SimControllerSum(0x2000, 40), SumOf(Bytes(40, 9)));
    EXPECT_EQ(LINK_SimControllerBlocks(), 3);
    EXPECT_EQ(LINK_SimControllerSum(0x4040, 2), 0u);
    EXPECT_TRUE(Shown("Booting...")) << g_texts.size();
    EXPECT_TRUE(Shown("Selftest..."));
    EXPECT_TRUE(Shown("memory test"));   // the controller's own progress text
    EXPECT_EQ(g_texts.back(), "Done.");
    EXPECT_STREQ(LINK_FirmwareName(), "fcch8sa.zq7");
    EXPECT_EQ(LINK_CoredumpTaken(), 0);
}

TEST_F(Boot, ControllerErrorsAndBadFiles) {
    LINK_SimController().selfTestResult = 7;
    EXPECT_EQ(Raised([] { LINK_BootController(0, 0); }), "#emu_errsuco");
    EXPECT_EQ(LINK_InstalledBackEnd(), LINK_LocalBackEnd);

    // A failed boot falls back to the local back end, as just checked, so the controller has to be
    // selected again before the next attempt. The same holds after the corrupted file.
    LINK_SelectBackEnd(0x8020);
    // 4097 bytes is one more than the largest record in the file from SetUp, and the boot refuses
    // the file for it.
    WriteFirmware((dir / "fcch8sa.zq7").string(), {{0x1000, Bytes(4097, 1)}}, {});
    EXPECT_EQ(Raised([] { LINK_BootController(0, 0); }), "!!fcc file corrupted");

    LINK_SelectBackEnd(0x8020);
    std::filesystem::remove(dir / "fcch8sa.zq7");
    EXPECT_NE(Raised([] { LINK_BootController(0, 0); }), "");
    EXPECT_EQ(LINK_InstalledBackEnd(), LINK_LocalBackEnd);
}

TEST_F(Boot, AnEmptyFirstStageGoesStraightToTheLoader) {
    WriteFirmware((dir / "fcch8sa.zq7").string(), {}, {{0x400000, Bytes(16, 2)}});
    EXPECT_EQ(Raised([] { LINK_BootController(0, 0); }), "");
    EXPECT_EQ(LINK_SimControllerBlocks(), 1);
}

// A debug interface that boots the controller itself: it is asked for the identification and
// loads the first stage; only the second stage goes through the link.
TEST_F(Boot, TheInterfaceBootsTheControllerItself) {
    static std::vector<int> commands;
    commands.clear();
    // Sits between adapter and controller: it notes the command byte, then lets the simulated
    // controller answer as usual, so the boot itself runs unchanged.
    LINK_SimAdapterSetFarEnd([](LinkMessage* m, std::uint32_t lengths, std::int32_t) {
        commands.push_back(m->bytes[LM_COMMAND]);
        LINK_SimControllerAnswer(m, lengths);
    }, nullptr);
    LINK_SetInterfaceBoot(1);
    EXPECT_EQ(LINK_IdentifyController(0), 0x00018037u);
    EXPECT_EQ(commands, std::vector<int>{214});
    // Drops the identification's 214, so that the searches below see just the boot's own commands.
    commands.clear();
    EXPECT_EQ(Raised([] { LINK_BootController(0, 0); }), "");
    EXPECT_EQ(LINK_SimControllerSum(0x1000, 300), 0u);   // no first stage from the host
    EXPECT_EQ(LINK_SimControllerBlocks(), 3);
    EXPECT_NE(std::find(commands.begin(), commands.end(), 218), commands.end());
    EXPECT_EQ(std::find(commands.begin(), commands.end(), 211), commands.end());   // no boot memory writes
    // The boot switch and the far end are global, so both go back to their defaults for the tests
    // that follow.
    LINK_SetInterfaceBoot(0);
    LINK_SimAdapterSetFarEnd(nullptr, nullptr);
}

// With bytes 05 13 22, byte 1 has its top bit clear and becomes the low byte, and byte 0 is left
// out: 0x00220013. With 0x93 as byte 1, byte 0 is the low byte and byte 1 moves to bits 15-8:
// 0x00229305. Byte 2 sits in bits 23-16 both times.
TEST_F(Boot, IdentificationWordTakesByteOneWhenItsTopBitIsClear) {
    LINK_SimController().ident[0] = 0x05;
    LINK_SimController().ident[1] = 0x13;
    LINK_SimController().ident[2] = 0x22;
    EXPECT_EQ(LINK_IdentifyController(0), 0x00220013u);
    LINK_SimController().ident[1] = 0x93;
    EXPECT_EQ(LINK_IdentifyController(0), 0x00229305u);
}

TEST_F(Boot, SilentControllerTimesOutAndASelfTestTimeOutLeavesACoredump) {
    // This clock is a local, so the fixture's clock must be installed again before the test
    // returns; otherwise the platform would keep a pointer to a dead object.
    SteppingClock stepping;
    PLAT_SetClock(&stepping);
    LINK_SimController().answers = 0;
    EXPECT_EQ(Raised([] { LINK_IdentifyController(0); }), "#suco_timeout1");
    EXPECT_EQ(LINK_InstalledBackEnd(), LINK_LocalBackEnd);

    LINK_SelectBackEnd(0x8020);
    LINK_SimController().answers = 1;
    LINK_SimController().selfTestPolls = 1 << 30;   // the self test never ends
    EXPECT_EQ(LINK_AdapterKeyword("SUPPORT=dumps@example.org"), 1);
    EXPECT_EQ(Raised([] { LINK_BootController(0, 0); }), "#suco_timeout");
    EXPECT_EQ(LINK_CoredumpReason(), CORE_SELFTEST_TIMEOUT);
    // The coredump window names the configured support address.
    EXPECT_NE(std::find(g_texts.begin(), g_texts.end(),
                        "Critical Error, Saving Coredump\nPlease send the zipped file corefcc.zq7 to "
                        "dumps@example.org."),
              g_texts.end());
    std::ifstream in(dir / "corefcc.zq7", std::ios::binary);
    const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The firmware did not offer itself: header, boot space and the six slots.
    ASSERT_EQ(dump.size(), 256u + 131072u + 99408u);
    // The length 13 is given explicitly so that the zero byte after the name takes part in the
    // comparison.
    EXPECT_EQ(dump.substr(0, 13), std::string("fcc coredump\0", 13));
    EXPECT_EQ(dump[15], 4);
    EXPECT_EQ(dump.substr(64, 11), "fcch8sa.zq7");
    EXPECT_EQ(dump.substr(80, 23), "Jul 11 2003   Debugger ");
    EXPECT_EQ(dump[116], 1);   // the type-37 controller is not behind a debug interface
    // The boot space holds what was loaded.
    std::uint32_t sum = 0;
    // The boot space starts at 256, right after the header, so address 0x1000 lies at 256 +
    // 0x1000. The cast keeps bytes of 128 and above from being added as negative numbers where
    // char is signed.
    for (int i = 0; i < 300; ++i) sum += static_cast<std::uint8_t>(dump[256 + 0x1000 + static_cast<std::size_t>(i)]);
    EXPECT_EQ(sum, SumOf(Bytes(300, 1)));
    EXPECT_EQ(LINK_InstalledBackEnd(), LINK_LocalBackEnd);
    // Only one coredump per run.
    std::filesystem::remove(dir / "corefcc.zq7");
    // A second request with another reason writes no file, and the first reason stays on record.
    LINK_SaveCoredump(CORE_ANSWER_TIMEOUT);
    EXPECT_FALSE(std::filesystem::exists(dir / "corefcc.zq7"));
    EXPECT_EQ(LINK_CoredumpReason(), CORE_SELFTEST_TIMEOUT);
    PLAT_SetClock(&clock);
}

// The year has two digits and the century is chosen from them: 95 becomes 1995, but 03 and 89
// become 2003 and 2089, so the change lies between 89 and 95. The separator may be a space or a
// dash, and a day such as 02 loses its leading zero.
TEST_F(Boot, VersionLineDates) {
    struct Row {
        const char* record;
        const char* text;
    } rows[] = {{"03 07 11", "Jul 11 2003"}, {"95 01 02", "Jan 2 1995"}, {"89-12-31", "Dec 31 2089"}};
    for (const Row& r : rows) {
        char text[32];
        LINK_FormatControllerDate(text, reinterpret_cast<const std::uint8_t*>(r.record));
        EXPECT_STREQ(text, r.text);
    }
}

}  // namespace
