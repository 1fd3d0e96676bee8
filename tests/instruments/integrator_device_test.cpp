// The bus integrator's hardware operations on its model: the presence test with the built-in
// PLD images, the trace-memory self test, a PLD image file, and the configuration record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/error.h"
#include "core/reset.h"
#include "instruments/analyzers/integrator/device.h"
#include "instruments/analyzers/integrator/hardware.h"
#include "instruments/analyzers/integrator/settings.h"
#include "instruments/analyzers/integrator/upload.h"
#include "link/adapter.h"
#include "link/simmodules/integrator/integrator_model.h"
#include "link/simmodules/integrator/integrator_wire.h"
#include "support/tool_output.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

// Gives each test a reset integrator, default settings, a simulated adapter with an integrator in
// its module list, and a directory of its own. The device address stays -1 until a test detects
// the integrator or assigns the address itself.
class IntegratorDevice : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        HOST_ResetAll();
        INTEG_ResetDeviceForTests();
        INTEG_ResetSettings();
        ASSERT_EQ(LINK_SimAdapterConfigLine("SIMADAPTER=82"), 1);
        WIN_ResetMessageLine();
        // mkdtemp writes the final name over the X's, so the template has to be a writable array.
        char templ[] = "/tmp/zq7-integ-XXXXXX";
        dir = std::string(mkdtemp(templ)) + "/";
    }
    void TearDown() override {
        // Some tests assign the address by hand; it is taken back here so that the next test does
        // not start with an integrator present.
        INTEG_Address() = -1;
        INTEG_ResetDeviceForTests();
        HOST_ResetAll();
        std::error_code ec;
        // The error_code overload does not throw, so a directory that cannot be removed does not
        // upset the teardown.
        std::filesystem::remove_all(dir, ec);
    }
};

// Detection identifies the module, sends the image of variant 1 and then that of variant 0, and
// attaches last.
TEST_F(IntegratorDevice, DetectLoadsBothImagesInChunks) {
    ASSERT_TRUE(INTEG_Detect());
    const auto& log = LINK_IntegratorModelLog();
    EXPECT_EQ(log.codes.front(), INTEG_MSG_IDENTIFY);
    EXPECT_EQ(log.codes.back(), INTEG_MSG_ATTACH);
    // 256 KB in 16 chunks makes 16,384 bytes a chunk and eight chunks an image: 0 to 7 belong to
    // the first, 8 to 15 to the second, whose offsets start again at 0.
    ASSERT_EQ(log.pldChunks.size(), 16u);   // two images of 128 KB
    EXPECT_EQ(log.pldChunks[0].variant, 1);
    EXPECT_EQ(log.pldChunks[0].subcode, INTEG_PLD_FIRST);
    EXPECT_EQ(log.pldChunks[1].subcode, INTEG_PLD_MIDDLE);
    EXPECT_EQ(log.pldChunks[1].offset, 16384u);
    EXPECT_EQ(log.pldChunks[7].subcode, INTEG_PLD_LAST);
    EXPECT_EQ(log.pldChunks[8].variant, 0);
    EXPECT_EQ(log.pldChunks[8].offset, 0u);
    // A refused chunk: no integrator.
    LINK_ResetIntegratorModel();
    LINK_IntegratorModel().refuseChunk = 3;
    EXPECT_FALSE(INTEG_Detect());
    // The address found by the successful detection above must not survive the failed one, since
    // other code takes -1 as "no integrator".
    EXPECT_EQ(INTEG_Address(), -1);
    EXPECT_EQ(WIN_MessageLineText(), "ULDA PLD load error");
    // No integrator on the module bus.
    ASSERT_EQ(LINK_SimAdapterConfigLine("SIMADAPTER=80"), 1);
    EXPECT_FALSE(INTEG_Detect());
}

TEST_F(IntegratorDevice, SelfTestPassesAndLeavesTestMode) {
    ASSERT_TRUE(INTEG_Detect());
    for (int level : {0, 1}) {
        EXPECT_TRUE(INTEG_SelfTest(level)) << level;
        // The log holds the configuration last sent. If the self-test bit stayed set there, the
        // integrator would go on in test mode after the test.
        EXPECT_EQ(LINK_IntegratorModelLog().config[ICFG_MODES] & ICFG_MODE_SELFTEST, 0);
        EXPECT_EQ(LINK_IntegratorModelLog().config[ICFG_DOUBLE], 0);
    }
    // An empty line here shows that the message expected below comes from the stuck bit alone.
    EXPECT_EQ(WIN_MessageLineText(), "");
    LINK_IntegratorModel().stuckBit = 3;
    EXPECT_FALSE(INTEG_SelfTest(0));
    EXPECT_EQ(WIN_MessageLineText(), "Calvenor trace ram error");
    // Test mode has to be left on the failing path as well.
    EXPECT_EQ(LINK_IntegratorModelLog().config[ICFG_MODES] & ICFG_MODE_SELFTEST, 0);
}

TEST_F(IntegratorDevice, PldFileWithAWrongChecksumLineLoads) {
    const std::string bin = dir + "pld.bin", hex = dir + "pld.hex";
    {
        std::ofstream out(bin, std::ios::binary);
        // 20,000 bytes are more than one chunk of 16,384, so the load has to split the file.
        for (int i = 0; i < 20000; ++i) out.put(static_cast<char>(i * 7));
    }
    if (TEST_ToolOutput("command -v h8300-hms-objcopy").empty()) GTEST_SKIP() << "h8300-hms-objcopy not found";
    TEST_ToolOutput("h8300-hms-objcopy -I binary -O ihex '" + bin + "' '" + hex + "'");
    std::string text;
    {
        std::ifstream in(hex);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The checksum of the third line one off.
    std::size_t line = 0;
    for (int k = 0; k < 3; ++k) line = text.find('\n', line) + 1;
    const std::size_t end = text.find('\n', line);
    // The last checksum digit stands one character before the newline, or two when the line ends
    // in CR LF.
    char& last = text[end - (text[end - 1] == '\r' ? 2 : 1)];
    // '0' becomes '1' and any other digit becomes '0', so the digit always changes and stays valid
    // hex.
    last = last == '0' ? '1' : '0';
    std::ofstream(hex, std::ios::trunc) << text;
    INTEG_Address() = LINK_AdapterModuleAddress(INTEG_MODULE_TYPE);
    EXPECT_TRUE(INTEG_LoadPldFile(hex.c_str(), 1));
    // A wrong checksum is only reported; the load goes on and returns true.
    EXPECT_EQ(WIN_MessageLineText(), "wrong checksum");
    const auto& chunks = LINK_IntegratorModelLog().pldChunks;
    ASSERT_EQ(chunks.size(), 2u);
    // The second chunk carries the remaining 3,616 bytes: 16,384 + 3,616 = 20,000.
    EXPECT_EQ(chunks[1].offset + chunks[1].length, 20000u);
    EXPECT_EQ(chunks[1].variant, 1);
    EXPECT_FALSE(INTEG_Device().builtInPld);
    // The first record is valid (its bytes add up to 0x0E, and 0x100 - 0x0E = 0xF2), so it is the
    // "#" line that raises the error.
    std::ofstream(dir + "bad.hex") << ":0400000001020304F2\n#\n";
    EXPECT_FALSE(CBF_RunCatching([&] { INTEG_LoadPldFile((dir + "bad.hex").c_str(), 0); }));
}

TEST_F(IntegratorDevice, ConfigurationRecordAndDerivedValues) {
    IntegSettings s;
    s.tsync = {{3, AMOD_COND_RISING}, {260, AMOD_COND_FALLING}, {200, AMOD_COND_HIGH}};
    s.sources = {1, 0, 1};
    std::uint8_t out[INTEG_CONFIG_BYTES];
    INTEG_BuildConfig(s, IntegRecordState{1000, true, false, false}, out);
    EXPECT_EQ(out[ICFG_MODES], ICFG_MODE_ALWAYS | ICFG_MODE_STACK);
    EXPECT_EQ(out[ICFG_CONSTANT], 17);
    EXPECT_EQ(out[ICFG_TSYNC_USE], 0x07);   // two edges, both halves
    EXPECT_EQ(out[ICFG_TRIGGER_ON], 1);
    EXPECT_EQ(out[ICFG_SOURCES], 0xFF & ~0x02 & ~0x08);
    EXPECT_EQ(out[ICFG_CHANNELS], 0xFF);
    // A used line has its don't-care bit cleared: bit 4 clear gives 0xEF, bit 3 clear gives 0xF7.
    EXPECT_EQ(out[ICFG_TSYNC_DONTCARE + 0], 0xEF);       // status line 4 (line 260)
    EXPECT_EQ(out[ICFG_TSYNC_DONTCARE + 2], 0xF7);       // data line 3
    EXPECT_EQ(out[ICFG_TSYNC_LEVEL + 2 + 25], 0x01);     // data line 200, High
    EXPECT_EQ(out[ICFG_TSYNC_EDGE + 0], 0x10);
    // 1000 / 20 = 50, stored low byte first.
    EXPECT_EQ(out[ICFG_TDELAY] | out[ICFG_TDELAY + 1] << 8, 50);   // DEFAULT: SIZE / 20 tens
    // Double sampling: the first status byte and the first 16 data bytes twice.
    INTEG_BuildConfig(s, IntegRecordState{1000, false, false, true}, out);
    EXPECT_EQ(out[ICFG_DOUBLE], 1);
    EXPECT_EQ(out[ICFG_TSYNC_DONTCARE + 1], 0xEF);
    EXPECT_EQ(out[ICFG_TSYNC_DONTCARE + 2 + 16], 0xF7);
    EXPECT_EQ(out[ICFG_TSYNC_LEVEL + 2 + 25], 0);
    // Fix rate: the divider's rate; the pre-fill of Stack mode.
    s.rateKind = INTEG_RATE_FIX;
    s.rate = 30000000;
    INTEG_ApplyFixRate(&s);
    // The requested 30 MHz is replaced by a rate the divider can make, 31.25 MHz or 32 ns, and the
    // period is set along with it.
    EXPECT_EQ(s.rate, 31250000u);
    EXPECT_EQ(s.period, 409u);
    EXPECT_EQ(INTEG_StackPrefill(INTEG_DEPTH, 1000, true), 260120u);
    // More records than the memory holds leave nothing to fill in advance; the result is 0, not a
    // wrapped unsigned difference.
    EXPECT_EQ(INTEG_StackPrefill(INTEG_DEPTH, 400000, true), 0u);
    EXPECT_EQ(INTEG_StackPrefill(INTEG_DEPTH, 1000, false), 0u);
    EXPECT_EQ(INTEG_PodCode(1.4), 56);
    // 1.4 gives 56, or 40 per unit. On that scale 5.1 would be 204, which still fits a byte, so
    // its 0 comes from a range limit.
    EXPECT_EQ(INTEG_PodCode(0.0), 0);
    EXPECT_EQ(INTEG_PodCode(5.1), 0);
}

// Added at every reset, the hook is there once: a bare DIAG lists its two codes once.
TEST_F(IntegratorDevice, DiagHookSwitchesTheDecompressionDiagnostics) {
    COM_ResetDiagForTests();
    AREA_ResetForTests();
    INTEG_AddDiagHook();
    INTEG_AddDiagHook();
    COM_CallDiagHooks(1, 0, 0, 0);
    EXPECT_EQ(AREA_LineText(0, 0), "");   // no integrator: nothing listed
    INTEG_Address() = LINK_AdapterModuleAddress(INTEG_MODULE_TYPE);
    COM_CallDiagHooks(1, 0, 0, 0);
    EXPECT_EQ(AREA_LineText(0, 1), "0x1120 Integrator decompression diagnostics ON");   // line 0 the newest
    EXPECT_EQ(AREA_LineText(0, 0), "0x1121 Integrator decompression OFF");
    // A hook registered twice would have filled this line.
    EXPECT_EQ(AREA_LineText(0, 2), "");
    // The order matters: 0x1234 is an unknown code and must leave the mode as 0x1121 set it just
    // before, while 0 switches the diagnostics off.
    for (const auto& [value, mode] : {std::pair{0x1120u, INTEG_DIAG_COMPARE}, std::pair{0x1121u, INTEG_DIAG_RAW},
                                      std::pair{0x1234u, INTEG_DIAG_RAW}, std::pair{0u, INTEG_DIAG_OFF}}) {
        COM_CallDiagHooks(value, 0, 0, 0);
        EXPECT_EQ(INTEG_Upload().diag, mode) << value;
    }
    COM_ResetDiagForTests();
}

}  // namespace
