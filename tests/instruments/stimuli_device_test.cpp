// The stimuli generator found on the module bus, its messages as the model receives them, the
// PLD transfer, the LEDs, the conflict beep and the periodic detection.
#include "stimuli_fixture.h"

#include <vector>

#include "expr/genfunc_neighbours.h"
#include "instruments/pattern/generator.h"
#include "link/message.h"

namespace {

class StimuliDevice : public StimuliFixture {};

TEST_F(StimuliDevice, TheSlotGivesTheSelectWordAndTheKindEveryMessagesSubcode) {
    struct Row {
        const char* modules;
        int slot;
        std::uint8_t subcode;
    };
    for (const Row& r : {Row{"34,12,17", 2, 0}, Row{"16", 0, STIM_SUB_KIND16}, Row{"34,28", 1, STIM_SUB_KIND28}}) {
        SCOPED_TRACE(r.modules);
        Restart();
        Start(r.modules);
        ASSERT_TRUE(STG_Attached());
        // Of bits 0..15 only bit 15 - slot is clear, every higher bit is set.
        EXPECT_EQ(STG().address, ~(0x8000u >> r.slot));
        EXPECT_EQ(Run("Set A 0x12"), "");
        EXPECT_EQ(Run("Get A"), "");
        ASSERT_FALSE(Model().codes.empty());
        for (const auto& [code, sub] : Model().codes) {
            // The PLD chunks carry their position, the pattern generator's control its action.
            if (code == STIM_MSG_PLD || code == PAT_MSG_CONTROL) continue;
            EXPECT_EQ(sub, r.subcode) << int{code};
        }
        EXPECT_EQ(Model().output[0], 0x12);
    }
}

TEST_F(StimuliDevice, WithoutAGeneratorNothingIsSentAndTheBannerGoes) {
    Start("34");
    EXPECT_FALSE(STG_Attached());
    EXPECT_EQ(STG_Descriptor()->banner, nullptr);
    EXPECT_EQ(Run("Set A 0x55"), "");
    EXPECT_EQ(STG().state.output[0], 0x55);
    EXPECT_TRUE(Model().codes.empty());
    char line[80];
    STG_FormatStateLine(line, sizeof line);
    EXPECT_EQ(std::string(line), std::string(72, ' '));
}

TEST_F(StimuliDevice, ThePldGoesInChunksOf4096) {
    Start("17");
    struct Row {
        std::size_t size;
        std::vector<std::array<std::uint32_t, 3>> chunks;
    };
    for (const Row& r : {Row{4096, {{1, 0, 4096}}}, Row{4097, {{1, 0, 4096}, {4, 4096, 1}}},
                         Row{9000, {{1, 0, 4096}, {2, 4096, 4096}, {4, 8192, 808}}}, Row{0, {}}}) {
        SCOPED_TRACE(r.size);
        LINK_ResetStimuliModel();
        std::vector<std::uint8_t> image(r.size);
        for (std::size_t i = 0; i < r.size; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
        EXPECT_EQ(STG_SendPldImage(image.data(), image.size()), 1);
        EXPECT_EQ(Model().pldChunks, r.chunks);
        EXPECT_EQ(Model().pldImage, image);
    }
}

TEST_F(StimuliDevice, ATypeTwentyEightAttachSendsTheBuiltInImageThenStartsAndARefusalStopsIt) {
    Start("28");
    EXPECT_EQ(Model().pldImage, std::vector<std::uint8_t>(59215, 0));
    ASSERT_FALSE(Model().codes.empty());
    EXPECT_EQ(Model().starts, 1);
    // The start follows the last chunk.
    std::size_t lastChunk = 0, start = 0;
    for (std::size_t i = 0; i < Model().codes.size(); ++i) {
        if (Model().codes[i][0] == STIM_MSG_PLD) lastChunk = i;
        if (Model().codes[i][0] == STIM_MSG_START) start = i;
    }
    EXPECT_EQ(start, lastChunk + 1);
    EXPECT_EQ(Eval("VERSION.BUILD()").value.i, 1084);

    Restart();
    Plug("28");
    Model().refuseChunk = 2;
    STG_Init();
    EXPECT_EQ(Shown(), Text("!!STG PLD load error"));
    EXPECT_EQ(Model().pldChunks.size(), 3u);
    EXPECT_EQ(Model().starts, 0);
}

TEST_F(StimuliDevice, ANamedLineLightsItsLedsUntilTheNextCommandEnds) {
    Start("16");
    Model().ledLog.clear();
    EXPECT_EQ(Run("Set B3 1"), "");
    ASSERT_FALSE(Model().ledLog.empty());
    EXPECT_EQ(Model().ledLog.front(), (std::array<std::uint8_t, 2>{0xF7, 0xFD}));
    EXPECT_EQ(Model().leds, (std::array<std::uint8_t, 2>{0xF7, 0xFD}));   // the configuration carries them too
    EXPECT_EQ(Run("CON OFF"), "");
    EXPECT_EQ(Model().leds, (std::array<std::uint8_t, 2>{255, 255}));
    EXPECT_EQ(Run("Set A 0"), "");
    EXPECT_EQ(Model().leds, (std::array<std::uint8_t, 2>{0x00, 0xFE}));
    // Only a type-16 module has LEDs.
    Restart();
    Start("17");
    EXPECT_EQ(Run("Set B3 1"), "");
    for (const auto& [code, sub] : Model().codes) EXPECT_NE(code, STIM_MSG_LEDS);
}

TEST_F(StimuliDevice, AConflictBeepsOnceWhileTheSwitchIsOn) {
    Start("17");
    Model().conflict = 1;
    // Each line starts with a fresh beep count.
    EXPECT_EQ(Run("Get A"), "");
    EXPECT_EQ(WIN_BeepCount(), 0);   // CON is OFF after the reset
    EXPECT_EQ(STG().state.conflict, 1);
    Model().conflict = 0;
    EXPECT_EQ(Run("CON ON"), "");
    EXPECT_EQ(Run("Get A"), "");
    Model().conflict = 1;
    EXPECT_EQ(Run("Get A"), "");
    EXPECT_EQ(WIN_BeepCount(), 1);
    EXPECT_EQ(Run("Get A"), "");
    EXPECT_EQ(WIN_BeepCount(), 0);
    EXPECT_EQ(Eval("CON()").value.i, 1);
}

TEST_F(StimuliDevice, AttachAndDetachAreSeenAfterTenCommandsAtMostOnceASecond) {
    Start("34");
    ASSERT_FALSE(STG_Attached());
    EXPECT_EQ(PAR_Neighbours().stimuliPresent, 0u);
    Plug("34,17");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Run("CON"), "");
    EXPECT_FALSE(STG_Attached());
    EXPECT_EQ(Run("CON"), "");
    EXPECT_TRUE(STG_Attached());
    EXPECT_EQ(Shown(), "STIMULI GENERATOR attached");
    EXPECT_EQ(PAR_Neighbours().stimuliPresent, 1u);   // the general function STG()
    // The attach sent the configuration at once.
    EXPECT_EQ(Model().codes.back()[0], STIM_MSG_CONFIG);
    Plug("34");
    for (int i = 0; i < 30; ++i) Run("CON");
    EXPECT_TRUE(STG_Attached());   // not within the second
    clock.AdvanceMs(1001);
    for (int i = 0; i < 11 && STG_Attached(); ++i) Run("CON");
    EXPECT_FALSE(STG_Attached());
    EXPECT_EQ(Shown(), "STIMULI GENERATOR detached");
}

TEST_F(StimuliDevice, TheStateLineShowsThePortsTheConflictAndTheLevel) {
    Start("17");
    ASSERT_EQ(Run("Mode A In"), "");
    ASSERT_EQ(Run("Mode B InRise"), "");
    LINK_StimuliModelDrive(0, 0xA5);
    Model().conflict = 1;
    Model().level = STG_LEVEL_LOW;
    STG_Descriptor()->cleanup();
    char line[80];
    STG_FormatStateLine(line, sizeof line);
    const std::string s = line;
    ASSERT_EQ(s.size(), 72u);
    EXPECT_EQ(s.substr(0, 8), "7.5..2.0");
    EXPECT_EQ(s.substr(8, 8), "--wait--");
    EXPECT_EQ(s.substr(64), "CON LOW ");
    Model().level = 9;
    STG_Descriptor()->cleanup();
    STG_FormatStateLine(line, sizeof line);
    EXPECT_EQ(std::string(line).substr(64), "CON ????");
}

}  // namespace
