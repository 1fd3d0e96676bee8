// The probe found on the module bus, its PLD and RAM test, and the configuration record that the
// setup commands send, as the model receives it.
#include "probe_fixture.h"

#include <fstream>

#include "../win/win_support.h"
#include "core/general_version.h"
#include "link/message.h"
#include "trace/names.h"
#include "trace/state_window.h"
#include "support/tool_output.h"
#include "win/form.h"
#include "win/form_builder.h"
#include "win/window.h"

namespace {

class ProbeSetup : public ProbeFixture {};

TEST_F(ProbeSetup, TheProbeAnswersAtItsSlotAddressAndItsKindMakesTheHardwareLine) {
    struct Row {
        const char* modules;
        std::int32_t address;
        const char* hardware;
        bool socLines;   // the SOC lines have names
    };
    // The address tells where the "80" entry stands in the module list: one bit of 0xFFFF is
    // cleared, counted down from bit 15. First in the list gives 0x7FFF, second 0xBFFF, and third,
    // as in "34,12,80", 0xDFFF.
    for (const Row& r : {Row{"34,12,80:256K:LARGE:SOC", 0xDFFF, "Zembrix 256K LARGE SOC", true},
                         Row{"80:64K", 0x7FFF, "Zembrix 64K", false}, Row{"34,80:128K:LARGE", 0xBFFF, "Zembrix 128K LARGE", false}}) {
        SCOPED_TRACE(r.modules);
        Restart();
        Start(r.modules);
        EXPECT_EQ(ZB().id.address, r.address);
        EXPECT_EQ(ZB().id.state, ZB_DISABLED);
        EXPECT_EQ(Eval("ANALYZER()"), 1);
        // The version lines are emptied first because the comparison below takes the whole list,
        // so it must hold just what the hook adds. The hook returns 1 when it has written a line
        // and 0 when there is no probe.
        COM_ClearVersionLines();
        ASSERT_EQ(ZB_Descriptor()->eventHook(-3), 1);
        EXPECT_EQ(COM_VersionLines(), std::vector<std::string>{r.hardware});
        EXPECT_EQ(NAME_InstrumentsPresent().socLines, r.socLines);
    }
    // A SOC probe that goes away takes the names of its lines along.
    Restart();
    Start("34");
    EXPECT_FALSE(NAME_InstrumentsPresent().socLines);
}

TEST_F(ProbeSetup, WithoutAProbeNothingAnswersAndNoLineIsShown) {
    Start("34");
    EXPECT_EQ(ZB().id.state, ZB_NO_PROBE);
    EXPECT_EQ(Eval("ANALYZER()"), 0);
    EXPECT_EQ(Eval("A.RECORDS()"), 0);
    EXPECT_EQ(ZB_Descriptor()->eventHook(-3), 0);
    EXPECT_EQ(ZB_Descriptor()->banner, nullptr);
    // An empty code log means that the search for the probe sent the model no message: without an
    // 80 module on the bus, neither a PLD image nor a configuration record goes out.
    EXPECT_TRUE(LINK_ProbeModelLog().codes.empty());
}

TEST_F(ProbeSetup, ThePldGoesInChunksOf4096) {
    Start();
    struct Row {
        std::size_t size;
        // Each triple is the chunk's position code, its offset in the image and its length. In the
        // rows below 1 marks the first chunk, 2 one in the middle and 4 the last, while an image
        // that fits in one chunk carries just the 1.
        std::vector<std::array<std::uint32_t, 3>> chunks;
    };
    // The sizes sit on the chunk limit and around it: 4096 fills one chunk, 4097 leaves a second
    // one of a single byte, and 9000 splits into 4096 + 4096 + 808. An empty image sends no chunk
    // and still counts as a success.
    for (const Row& r : {Row{4096, {{1, 0, 4096}}}, Row{4097, {{1, 0, 4096}, {4, 4096, 1}}},
                         Row{9000, {{1, 0, 4096}, {2, 4096, 4096}, {4, 8192, 808}}}, Row{0, {}}}) {
        SCOPED_TRACE(r.size);
        // Start has already sent the built-in image, and each row sends another, so the log is
        // cleared to hold the chunks of this row alone.
        LINK_ResetProbeModel();
        std::vector<std::uint8_t> image(r.size);
        // As 7 is odd, the bytes run through all 256 values before they repeat, so a byte lost or
        // doubled inside a chunk shifts what follows and shows in the comparison. The order of
        // whole chunks is checked by the offsets in the chunk list.
        for (std::size_t i = 0; i < r.size; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
        EXPECT_EQ(ZB_SendPld(image.data(), image.size()), 1);
        EXPECT_EQ(LINK_ProbeModelLog().pldChunks, r.chunks);
        EXPECT_EQ(LINK_ProbeModelLog().pldImage, image);
    }
}

TEST_F(ProbeSetup, TheStartUpSendsTheBuiltInImageOfItsKindAndARefusedChunkLeavesNoProbe) {
    Start("80:256K");
    // The image is chosen by the kind of probe: the plain one gets 126002 bytes, a LARGE one
    // 246002. The sizes alone tell the two images apart here.
    EXPECT_EQ(LINK_ProbeModelLog().pldImage.size(), 126002u);
    Restart();
    Start("80:256K:LARGE");
    EXPECT_EQ(LINK_ProbeModelLog().pldImage.size(), 246002u);
    Restart();
    // Start is not used here, since it would send the image before the refusal could be set. The
    // adapter line puts the module on the bus, and ZB_Reset then finds it and loads the PLD with
    // refuseChunk already in place.
    ASSERT_EQ(LINK_SimAdapterConfigLine("SIMADAPTER=80:256K:LARGE"), 1);
    LINK_ProbeModel().refuseChunk = 3;
    ZB_Reset(1);
    EXPECT_EQ(Shown(), Text("!!ZMBX PLD load error"));
    EXPECT_EQ(ZB().id.state, ZB_NO_PROBE);
    // 246002 bytes would take 61 chunks, 60 full ones and one of 242 bytes. The log ends at four,
    // so the sending gives up at the refusal and does not go on with the rest of the image.
    EXPECT_EQ(LINK_ProbeModelLog().pldChunks.size(), 4u);
}

TEST_F(ProbeSetup, SelftestFindsAStuckRamBitAndTheProbeStaysUsable) {
    Start();
    EXPECT_EQ(Run("SELFTEST"), "");
    EXPECT_EQ(Shown(), "");
    // The first SELFTEST ran on intact RAM and showed nothing. With the stuck bit the command
    // still returns an empty result: the RAM error reaches the user as a shown message, not as a
    // command error, so both have to be checked.
    LINK_ProbeModel().stuckBit = 3;
    EXPECT_EQ(Run("SELFTEST"), "");
    EXPECT_EQ(Shown(), Text("!!Zembrix trace ram error"));
    EXPECT_EQ(ZB().id.state, ZB_DISABLED);
    // Arming after the failed test proves that it left the probe in a state from which normal
    // commands work; it is also a further command after the test before the flags are read below.
    EXPECT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(ZB().id.state, ZB_ARM);
    // The test leaves trace-RAM access mode.
    EXPECT_EQ(Config()[PCFG_FLAGS] & PCFG_FLAG_RAM_ACCESS, 0);
}

TEST_F(ProbeSetup, LoadPldSendsAnIntelHexImage) {
    Start();
    const std::string bin = dir + "pld.bin", hex = dir + "pld.hex";
    {
        // The block closes the stream at its end, so the whole file is written out before objcopy
        // reads it. 5000 bytes are more than one chunk of 4096, which makes the loaded image go
        // out in pieces.
        std::ofstream out(bin, std::ios::binary);
        for (int i = 0; i < 5000; ++i) out.put(static_cast<char>(i * 13));
    }
    const std::string tool = TEST_ToolOutput("command -v h8300-hms-objcopy");
    // GTEST_SKIP returns from the test, so without the tool the checks of the two hand-written
    // files further down do not run either.
    if (tool.empty()) GTEST_SKIP() << "h8300-hms-objcopy not found";
    TEST_ToolOutput("h8300-hms-objcopy -I binary -O ihex '" + bin + "' '" + hex + "'");
    // The log still holds the built-in image sent by Start; without the reset the loaded image
    // could not be compared on its own.
    LINK_ResetProbeModel();
    EXPECT_EQ(Run("Analyzer.LOADPLD " + hex), "");
    std::ifstream in(bin, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the compiler would
    // read the line as the declaration of a function named image.
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LINK_ProbeModelLog().pldImage, image);
    // A loaded PLD leaves the analyzer off, not disabled as after the start-up.
    EXPECT_EQ(ZB().id.state, ZB_OFF);
    // A record with a wrong byte sum is shown and used; a stray character ends the load.
    std::ofstream(dir + "sum.hex") << ":0400000001020304F1\n:00000001FF\n";
    LINK_ResetProbeModel();
    EXPECT_EQ(Run("Analyzer.LOADPLD " + dir + "sum.hex"), "");
    EXPECT_EQ(Shown(), "wrong checksum");
    EXPECT_EQ(LINK_ProbeModelLog().pldImage, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The bytes 04 00 00 00 01 02 03 04 add up to 0x0E, so the matching sum byte is 0x100 - 0x0E =
    // 0xF2. This record is therefore good and the '#' alone ends the load, while sum.hex carried
    // F1, one too low. The temporary stream closes at the end of the statement, before the command
    // opens the file.
    std::ofstream(dir + "bad.hex") << ":0400000001020304F2\n#\n";
    EXPECT_EQ(Run("Analyzer.LOADPLD " + dir + "bad.hex"), "!!illegal file");
}

TEST_F(ProbeSetup, TheConfigurationRecordCarriesTheSettings) {
    Start();
    EXPECT_EQ(Run("Analyzer.ASYNC.Time 0"), "");
    // A time of 0 is not sent as a count of zero: the record gets the count 0x7FFF and mode 3. The
    // mask keeps the low three bytes of the word, and the mode is checked through its own offset.
    EXPECT_EQ(Config32(PCFG_ASYNC_TIME) & 0xFFFFFF, 0x7FFFu);
    EXPECT_EQ(Config()[PCFG_ASYNC_TIME_MODE], 3);
    EXPECT_EQ(Run("Analyzer.Rate 30000000."), "");
    // The rate follows from the divider as 100 MHz / (divider + 1). For 30 MHz the divider 2 gives
    // 33333333, and for 80 MHz the divider 0 gives 100000000. The settings keep the rate the probe
    // really runs at, not the one typed.
    EXPECT_EQ(Config()[PCFG_DIVIDER], 2);
    EXPECT_EQ(ZB().s.rate, 33333333u);
    EXPECT_EQ(Run("Analyzer.Rate 80000000."), "");
    EXPECT_EQ(Config()[PCFG_DIVIDER], 0);
    EXPECT_EQ(ZB().s.rate, 100000000u);
    EXPECT_EQ(Run("Analyzer.Mode Stack"), "");
    EXPECT_EQ(Run("Analyzer.SIZE 1000."), "");
    EXPECT_EQ(Run("Analyzer.Arm"), "");
    // In Stack mode the start offset depends on the size: 262144 - 1000 - 1024 = 260120. Fifo mode
    // below starts at 0 although the size is still 1000. The offset is read after Arm, so each
    // change of mode is followed by an Arm before the check.
    EXPECT_EQ(LINK_ProbeModelLog().startOffset, 260120u);
    EXPECT_EQ(Config()[PCFG_MODES] & PCFG_MODE_STACK, PCFG_MODE_STACK);
    EXPECT_EQ(Run("Analyzer.Mode Fifo"), "");
    EXPECT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(LINK_ProbeModelLog().startOffset, 0u);
    EXPECT_EQ(Run("Analyzer.TOut A +"), "");
    EXPECT_EQ(Config()[PCFG_TOUT], 0x10);
    EXPECT_EQ(Run("POD.Level 0-15 1.1"), "");
    EXPECT_EQ(Config()[PCFG_POD], 1);
    // Without SOC lines the SELect list is 32-63 and every line is its own record bit.
    for (int k = 0; k < 32; ++k) EXPECT_EQ(ZB().s.select[static_cast<std::size_t>(k)], 32 + k);
    for (int line = 0; line < 64; ++line) EXPECT_EQ(ZB_MapBit(ZB().d.lineMap[static_cast<std::size_t>(line)]), line);
}

TEST_F(ProbeSetup, ATsyncPairWhoseLineIsNoLongerRecordedGoes) {
    Start();
    EXPECT_EQ(Run("Analyzer.TSYNC.SELect x.40 High x.3 Rising x.8 Low"), "");
    // Of the three pairs just x.3 waits for an edge, so bit 3 stands alone in the edge mask; High
    // and Low are levels and leave no bit there.
    EXPECT_EQ(Mask(PCFG_TSYNC_EDGE), 1ull << 3);
    EXPECT_EQ(Run("Analyzer.Mode 200MHZ"), "");
    // This is a reference, not a copy, so the checks after the second SELect see the new list
    // without fetching it again.
    const auto& t = ZB().s.tsync;
    // x.40 stood first and is gone in 200MHZ mode. The pairs behind it move up in their old order,
    // x.3 to entry 0 and x.8 to entry 1, each with its condition, and a line of -1 ends the list.
    EXPECT_EQ(t[0].line, 3);
    EXPECT_EQ(t[0].condition, AMOD_COND_RISING);
    EXPECT_EQ(t[1].line, 8);
    EXPECT_EQ(t[1].condition, AMOD_COND_LOW);
    EXPECT_EQ(t[2].line, -1);
    // A line named twice keeps the condition given last.
    EXPECT_EQ(Run("Analyzer.TSYNC.SELect x.5 High x.6 Low x.5 Falling"), "");
    // The later mention of x.5 also decides its place: the High entry is dropped and x.5 is added
    // again at the end, so x.6 comes first and x.5 Falling second.
    EXPECT_EQ(t[0].line, 6);
    EXPECT_EQ(t[1].line, 5);
    EXPECT_EQ(t[1].condition, AMOD_COND_FALLING);
}

TEST_F(ProbeSetup, TheClockLineStaysThroughLaterSetupUntilAnotherModuleTakesTheBus) {
    Start();
    ASSERT_EQ(Run("Analyzer.CSELect x.2"), "");
    ASSERT_EQ(Run("Analyzer.TSYNC.SIMPLE x.0 Rising"), "");
    ASSERT_EQ(Run("Analyzer.CSELect x.1"), "");
    EXPECT_EQ(ZB().s.clockLine, 1);
    // The claim by another owner is what ends the probe's hold on the bus, and the clock line goes
    // with it: -1 means that no line is chosen. The setup commands before it leave the line as
    // CSELect set it.
    HOST_ClaimModuleBus([](std::uint32_t) { return 1; }, 1, "  OTHER  ");
    EXPECT_EQ(ZB().s.clockLine, -1);
}

TEST_F(ProbeSetup, SetupArgumentsOutsideTheirRangesAreRefusedAndChangeNothing) {
    Start();
    struct Row {
        const char* line;
        const char* key;
    };
    // Each value lies just outside a limit or well past it: sizes run from 1 to 262143 here and
    // widths end at 64000. A delay over its limit is answered as a syntax error, not as a value
    // too large, so its key differs.
    for (const Row& r : {Row{"Analyzer.SIZE 0.", "##cbf_valtoosmall"}, Row{"Analyzer.SIZE 262144.", "##cbf_valtoolarge"},
                         Row{"Analyzer.TWidth 64001.", "##cbf_valtoolarge"}, Row{"Analyzer.Rate 0.", "##cbf_valtoosmall"},
                         Row{"Analyzer.Rate 200000000.", "##cbf_valtoolarge"},
                         Row{"Analyzer.TDelay 1001%", "##cbf_serror"}}) {
        SCOPED_TRACE(r.line);
        // The settings are copied by value before the command; a reference would follow a change
        // and compare the settings with themselves.
        const ZbSettings before = ZB().s;
        EXPECT_EQ(Run(r.line), r.key);
        EXPECT_EQ(ZB().s.rate, before.rate);
        EXPECT_EQ(ZB().s.size, before.size);
        EXPECT_EQ(ZB().s.width, before.width);
    }
    EXPECT_EQ(Run("Analyzer.TWidth 64000."), "");
    EXPECT_EQ(ZB().s.width, 64000u);
    EXPECT_EQ(Run("Analyzer.Mode 200MHZ"), "");
    // In 200MHZ mode the limit doubles to 2 * 262143 = 524286. A.SIZE() then returns half of the
    // typed size, 262143, and 524287 is the first value refused.
    EXPECT_EQ(Run("Analyzer.SIZE 524286."), "");
    EXPECT_EQ(Eval("A.SIZE()"), 262143);
    EXPECT_EQ(Run("Analyzer.SIZE 524287."), "##cbf_valtoolarge");
}

TEST_F(ProbeSetup, AFailedReplyIsShownAndTheCommandCompletes) {
    Start();
    // The statuses 100 and 101 have messages of their own, while 7 ends in the general error text.
    // In each case Run returns an empty result, because the failure is shown and does not abort
    // the command, and the count stays set though the probe reported a failure.
    for (const auto& [status, key] : {std::pair{100, "#zmbx_nosync"}, std::pair{101, "#zmbx_muxfail"}, std::pair{7, "#zmbx_faterr"}}) {
        LINK_ProbeModel().configureStatus = static_cast<std::uint8_t>(status);
        EXPECT_EQ(Run("Analyzer.TCount 5."), "");
        EXPECT_EQ(Shown(), Text(key));
        EXPECT_EQ(ZB().s.count, 5);
    }
}

TEST_F(ProbeSetup, WhileTheProbeTraceMethodHoldsTheProbeTheAnalyzerSeesNothing) {
    Start();
    // The claim word stands in for the other method holding the probe. Arm then gives no error but
    // moves the state to ZB_HELD, in which the functions below return 0.
    ZB_OtherClaim() = 1;
    EXPECT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(ZB().id.state, ZB_HELD);
    EXPECT_EQ(Eval("A.RECORDS()"), 0);
    EXPECT_EQ(Eval("A.STATE()"), 0);
    // Programming the probe hands the release routine over: it locks and unlocks Analyzer and PULSE.
    ZB_OtherClaim() = 0;
    // The test ends the held state by hand: the claim word alone is not enough for it, so the
    // state is put back to ZB_OFF before the next command programs the probe.
    ZB().id.state = ZB_OFF;
    EXPECT_EQ(Run("Analyzer.DISable"), "");
    // The own claim holds 1 as a plain mark, or a larger value that is the address of the release
    // routine. The next line calls that address, so the test must stop here if there is none.
    ASSERT_GT(ZB_OwnClaim(), 1u);
    // Called with 1 the routine locks both command groups, with 0 it unlocks them. After the
    // following Analyzer.OFF the claim is back at the plain 1.
    reinterpret_cast<void (*)(int)>(ZB_OwnClaim())(1);
    EXPECT_EQ(Run("Analyzer.OFF"), "##cbf_lockcomm");
    EXPECT_EQ(Run("PULSE.Width 1us"), "##cbf_lockcomm");
    reinterpret_cast<void (*)(int)>(ZB_OwnClaim())(0);
    EXPECT_EQ(Run("Analyzer.OFF"), "");
    EXPECT_EQ(ZB_OwnClaim(), 1u);
}

TEST_F(ProbeSetup, TheStateWindowShowsTheSettingsAndItsControlsRunTheirCommands) {
    StartRecording();
    Record(50);
    ASSERT_EQ(Run("Analyzer"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->title, "ZB::Analyzer");
    w->checkProc(w);
    // Finds a field by its exact command, trailing blank included, or, for a field without a
    // command, by its parameter and the presence of a procedure. The form ends at the entry whose
    // mask is 0. The default of -1 switches the search by parameter off.
    auto field = [w](const char* command, int parameter = -1) -> const FormField* {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->command ? std::string(f->command) == command : parameter >= 0 && f->parameter == parameter && f->procedure)
                return f;
        ADD_FAILURE() << command;
        return nullptr;
    };
    // A field's procedure writes its text into the buffer when called with state 0. A field that
    // was not found gives an empty text, so the comparison fails instead of following a null
    // pointer.
    auto text = [](const FormField* f) {
        char buffer[80] = {};
        std::uint8_t state = 0;
        if (f) f->procedure(f, buffer, &state);
        return std::string(buffer);
    };
    // 50 records in a size of 100 make 50.0%.
    EXPECT_EQ(text(field("", 0)), "50.  50.0%");
    EXPECT_EQ(text(field("A.SIZE ")), "100.");
    const FormField* off = field("A.OFF");
    const FormField* stack = field("A.M S");
    const FormField* autoArm = field("A.AA");
    ASSERT_TRUE(off && stack && autoArm);
    EXPECT_EQ(WIN_FieldChoiceState(off), 1);
    EXPECT_EQ(WIN_FieldChoiceState(stack), 0);
    // The window is made current before its fields are activated, as their commands run for the
    // current window.
    WIN_SetCurrentWindow(w);
    WIN_ActivateField(w, stack);
    WIN_ActivateField(w, autoArm);
    EXPECT_EQ(ZB().s.memoryMode, ZB_STACK);
    EXPECT_EQ(ZB().s.autoArm, 1);
    EXPECT_EQ(WIN_FieldChoiceState(stack), 1);
    WIN_ActivateField(w, field("A.A"));
    // The check procedure is called again after the click so that the window takes in the new
    // state before the fields are read.
    w->checkProc(w);
    EXPECT_EQ(ZB().id.state, ZB_ARM);
    EXPECT_EQ(WIN_FieldChoiceState(field("A.A")), 1);
    // The SyncClock pane: SCLK0's rising box is ticked once a click switched that edge on.
    const FormField* sclk0 = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask && !sclk0; ++f)
        if (f->kind == TRACE_FORM_FLAG && f->procedure && f->parameter == 0x10) sclk0 = f;
    ASSERT_NE(sclk0, nullptr);
    EXPECT_FALSE(WIN_FieldTicked(sclk0));
    WIN_ActivateField(w, sclk0);
    EXPECT_EQ(ZB().s.syncEdges[0], 1);
    EXPECT_TRUE(WIN_FieldTicked(sclk0));
}

TEST_F(ProbeSetup, TheStateWindowOfASocProbeShowsItsSelectedLines) {
    Start("80:256K:LARGE:SOC");
    ASSERT_EQ(Run("Analyzer.SELect s.8 s.40"), "");
    ASSERT_EQ(Run("Analyzer"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    std::string selected, mux;
    const FormField* clear = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        char buffer[120] = {};
        std::uint8_t state = 0;
        // The comma expression runs the procedure first and then yields the buffer, so the string
        // is taken after the text was written. "A.SEL " with its blank shows the list, and "A.SEL"
        // without it, two lines below, is the button that clears it.
        if (f->command && std::string(f->command) == "A.SEL ") selected = (f->procedure(f, buffer, &state), buffer);
        if (!f->command && f->procedure && f->line == 23) mux = (f->procedure(f, buffer, &state), buffer);
        if (f->command && std::string(f->command) == "A.SEL") clear = f;
    }
    EXPECT_EQ(selected, "s.8 s.40");
    const FormField* layout = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->command && std::string(f->command) == "A.M ") layout = f;
    ASSERT_NE(layout, nullptr);
    char text[16] = {};
    std::uint8_t state = 0;
    layout->procedure(layout, text, &state);
    EXPECT_STREQ(text, "2X32");
    EXPECT_EQ(mux, "mux: 2");
    // The arrows move the entry a list shows to the other list: the available list holds the SOC
    // lines of the layout's two slots that are not recorded.
    const FormField *available = nullptr, *shown = nullptr, *in = nullptr, *out = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (f->kind == FORM_PULL_DOWN && f->line == 22) (f->column == 1 ? available : shown) = f;
        if (f->text && std::string(static_cast<const char*>(f->text)) == "  ->  ") in = f;
        if (f->text && std::string(static_cast<const char*>(f->text)) == "  <-  ") out = f;
    }
    ASSERT_TRUE(available && shown && in && out);
    w->checkProc(w);
    const std::string choices = static_cast<const char*>(available->text);
    // The layout 2X32 covers 2 * 32 = 64 lines, s.0 to s.63, so s.64 must be missing. The commas
    // in the searches make them match whole entries: "s.8," cannot be found inside "s.80,".
    EXPECT_EQ(choices.substr(0, 16), "s.0,s.1,s.2,s.3,");
    EXPECT_EQ(choices.find("s.8,"), std::string::npos);
    EXPECT_NE(choices.find(",s.63,"), std::string::npos);
    EXPECT_EQ(choices.find("s.64,"), std::string::npos);
    // Plays the choice of an entry in a list: state 1 hands the name over, where state 0 would ask
    // for the text. The pick is just remembered by the field; the arrow clicked next does the
    // move.
    auto pick = [](const FormField* f, const char* name) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::snprintf(buffer, sizeof buffer, "%s", name);
        std::uint8_t state = 1;
        EXPECT_EQ(f->procedure(f, buffer, &state), 0);   // a pick runs nothing
    };
    WIN_SetCurrentWindow(w);
    pick(available, "s.5");
    WIN_ActivateField(w, in);
    // SOC lines are stored with 32 added: s.8 is 40, s.40 is 72, and the added s.5 is 37, placed
    // last. The entry -1 ends the list.
    EXPECT_EQ(std::vector<std::int32_t>(ZB().s.select.begin(), ZB().s.select.begin() + 4),
              (std::vector<std::int32_t>{40, 72, 37, -1}));
    w->checkProc(w);
    pick(shown, "s.40");
    WIN_ActivateField(w, out);
    // Taking out s.40, stored as 72, closes the gap, so 37 moves from entry 2 to entry 1 and the
    // end mark follows it.
    EXPECT_EQ(std::vector<std::int32_t>(ZB().s.select.begin(), ZB().s.select.begin() + 3),
              (std::vector<std::int32_t>{40, 37, -1}));
    ASSERT_NE(clear, nullptr);
    WIN_ActivateField(w, clear);
    EXPECT_EQ(ZB().s.select[0], -1);
}

TEST_F(ProbeSetup, XTrackFindsNoInterComName) {
    Start();
    EXPECT_EQ(Run("Analyzer.XTrack other"), "#win_icnnf");
    EXPECT_EQ(Run("Analyzer.XTrack"), "");
}

// The device's trigger view shows its delays; its ASYNC view moves a bit with its own command.
TEST_F(ProbeSetup, TheDevicesTriggerAndAsyncViews) {
    winsupport::FreshDisplay(true, 160, 60);
    Start();
    ASSERT_EQ(Run("Analyzer.TPreDelay 30%"), "");
    ASSERT_EQ(Run("Analyzer.TView"), "");
    WindowRecord* w = WIN_WindowAt(0);
    w->checkProc(w);
    std::vector<std::string> texts;
    // The texts are gathered in the order of the form, after the check procedure has run, so index
    // 0 is the pre-delay. The size is asserted before the entries are used by index.
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->procedure == WIN_FieldStringText) texts.push_back(static_cast<const char*>(f->variable));
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "30%");
    EXPECT_EQ(texts[2], "DEFAULT");
    // The open window is dropped first, so that the next command's window is again the one at
    // index 0.
    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("Analyzer.ASYNC"), "");
    w = WIN_WindowAt(0);
    const FormField* bit5 = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->procedure && f->parameter == (0x200 | 5)) bit5 = f;   // bit 5's choice of 1
    ASSERT_NE(bit5, nullptr);
    WIN_ActivateField(w, bit5);   // masked after a reset: X -> 1
    // Bit 5 is 0x20. Choosing 1 sets it in the value and clears it in the mask, where a set bit
    // means X: 0xFF - 0x20 = 0xDF.
    EXPECT_EQ(ZB().s.asyncData.value, 0x20u);
    EXPECT_EQ(ZB().s.asyncData.mask, 0xDFu);
    WIN_ResetWindowRecords();
}

// Each control of the device's trigger and ASYNC views runs the command it stands for: a value
// typed into a field, a box, a choice, the TSYNC pane's buttons; the field then shows the setting,
// and the settings script has it.
TEST_F(ProbeSetup, TheTriggerAndAsyncViewsControlsRunTheirCommands) {
    winsupport::FreshDisplay(true, 160, 60);
    Start();
    WindowRecord* w = nullptr;
    // Opens a view as the sole window, so that it is found at index 0, and leaves it in w, which
    // the helpers below read through their reference.
    auto open = [&w](const char* command) {
        WIN_ResetWindowRecords();
        ASSERT_EQ(Run(command), "");
        w = WIN_WindowAt(0);
        ASSERT_NE(w, nullptr);
        w->checkProc(w);
    };
    // A field by its command, or by its label where it runs a text it makes.
    auto find = [&w](const char* command, const char* label) -> const FormField* {
        const std::string wanted = command ? command : label;
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
            // A field of kind 4 is passed over in the search by label, so its text pointer is not
            // read as a string. A null result means that no field matched, and the callers check
            // for it.
            const char* own = command ? f->command : f->kind != 4 ? static_cast<const char*>(f->text) : nullptr;
            if (own && wanted == own) return f;
        }
        return nullptr;
    };
    auto shown = [](const FormField* f) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        f->procedure(f, buffer, &state);
        return std::string(buffer);
    };
    // Compares whole lines of the STOre output, so the blanks in the expected lines count, such as
    // the padding in "A.TWIDTH    2.000us" or the blank after a polarity.
    auto stored = [](const std::string& line) {
        const std::vector<std::string> lines = Stored("Analyzer");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    struct Case {
        const char* command;   // the field's, or null: the one labelled
        const char* label;
        const char* typed;     // typed into the field, or picked in a list field; null: a click
        const char* line;      // the STOre line it leaves
        const char* shows;     // what the field shows after it; null: not a text
    };
    // The rows run in order on one open window, and each builds on the settings left before it. In
    // the TSYNC rows x.8 is added Low, turned to Falling by a click without a pick, joined by x.9,
    // which the arrow removes again, then by x.10, and at last the list is emptied.
    const Case kTrigger[] = {
        {"A.TPD ", nullptr, "30%", "A.TPREDELAY 30%", "30%"},
        {"A.TW ", nullptr, "2.us", "A.TWIDTH    2.000us", "2.000us"},
        {"A.TC ", nullptr, "5.", "A.TCOUNT 5.", "5."},
        {"A.TD ", nullptr, "10%", "A.TDELAY 10%", "10%"},
        {"A.TS ASYNC", nullptr, nullptr, "A.TSELECT ASYNC ON", nullptr},
        {"A.TS TSYNC", nullptr, nullptr, "A.TSELECT TSYNC OFF", nullptr},
        {"A.TO BA", nullptr, nullptr, "A.TOUT BUSA ON", nullptr},
        // The TSYNC pane: a line picked gets the condition clicked, then the entry shown does;
        // "   <-   " takes the shown entry out, "<- all" every one.
        {nullptr, "   Low   ", nullptr, "A.TSYNC.SELECT", nullptr},   // nothing picked: nothing runs
        {nullptr, "   Low   ", "x.8", "A.TSYNC.SELECT x.8 LOW", nullptr},
        {nullptr, " Falling ", nullptr, "A.TSYNC.SELECT x.8 FALLING", nullptr},
        {nullptr, " Rising  ", "x.9", "A.TSYNC.SELECT x.8 FALLING x.9 RISING", nullptr},
        {nullptr, "   <-   ", nullptr, "A.TSYNC.SELECT x.8 FALLING", nullptr},   // x.9, the line added last
        {nullptr, "  High   ", "x.10", "A.TSYNC.SELECT x.8 FALLING x.10 HIGH", nullptr},
        {"A.TSYNC.SEL", nullptr, nullptr, "A.TSYNC.SELECT", nullptr},
    };
    // The values come back in the form the device writes, not as typed: 0x81 is shown in binary as
    // 0y10000001, and the x of a masked bit turns into a capital.
    const Case kAsync[] = {
        {"A.ASYNC.T ", nullptr, "1.us", "A.ASYNC.TIME    1.000us", "1.000us"},
        {"A.ASYNC.M SYNC", nullptr, nullptr, "A.ASYNC.MODE SYNC", nullptr},
        {"A.ASYNC.D ", nullptr, "0y1x0x0011", "A.ASYNC.DATA 0y1X0X0011", "0y1X0X0011"},
        {"A.ASYNC.DPOL -", nullptr, nullptr, "A.ASYNC.DATAPOL - ", nullptr},
        {"A.ASYNC.C ", nullptr, "0x81", "A.ASYNC.CLOCK 0y10000001", "0y10000001"},
        {"A.ASYNC.CPOL +", nullptr, nullptr, "A.ASYNC.CLOCKPOL + ", nullptr},
    };
    const std::pair<const char*, std::vector<Case>> kViews[] = {{"Analyzer.TView", {std::begin(kTrigger), std::end(kTrigger)}},
                                                                {"Analyzer.ASYNC", {std::begin(kAsync), std::end(kAsync)}}};
    for (const auto& [view, cases] : kViews) {
        open(view);
        for (const Case& c : cases) {
            const std::string what = c.command ? c.command : c.label;
            const FormField* f = find(c.command, c.label);
            ASSERT_NE(f, nullptr) << what;
            WIN_SetCurrentWindow(w);
            // There are three ways to work a field: a line picked in the TSYNC list before its
            // button is clicked, a value typed on the command line, and a plain click. The first
            // two must be done before the field is activated, which uses what they left.
            if (c.typed && !c.command) {
                // The TSYNC pane's line to add: the list field left of the arrow.
                const FormField* pick = nullptr;
                for (const FormField* g = static_cast<const FormField*>(w->form); g->mask && !pick; ++g)
                    if (g->kind == TRACE_FORM_EDIT_CHOICES && g->column < 10) pick = g;
                ASSERT_NE(pick, nullptr);
                char buffer[WIN_FORM_TEXT_MAX + 1] = {};
                std::snprintf(buffer, sizeof buffer, "%s", c.typed);
                std::uint8_t state = 1;
                EXPECT_EQ(pick->procedure(pick, buffer, &state), 0) << what;   // a pick runs nothing
            } else if (c.typed) {
                // The field's command ends in a blank and takes the typed text as its argument:
                // "A.TPD " with "30%" leaves the stored line "A.TPREDELAY 30%".
                CBF_SetCommandLine(c.typed, static_cast<int>(std::strlen(c.typed)));
            }
            WIN_ActivateField(w, f);
            // The check procedure runs before the field is read, so the text shown is that of the
            // new setting.
            w->checkProc(w);
            EXPECT_TRUE(stored(c.line)) << what << " " << (c.typed ? c.typed : "") << ": no " << c.line;
            if (c.shows) {
                EXPECT_EQ(shown(f), c.shows) << what;
            }
        }
    }
    // The trigger view's state and used panes, as the state window's.
    open("Analyzer.TView");
    WIN_SetCurrentWindow(w);
    WIN_ActivateField(w, find("A.A", nullptr));
    w->checkProc(w);
    EXPECT_EQ(ZB().id.state, ZB_ARM);
    EXPECT_EQ(WIN_FieldChoiceState(find("A.A", nullptr)), 1);
    EXPECT_EQ(WIN_FieldChoiceState(find("A.OFF", nullptr)), 0);
    ASSERT_EQ(Run("Analyzer.OFF"), "");
    ASSERT_EQ(Run("Analyzer.Rate 10000000."), "");
    ASSERT_EQ(Run("Analyzer.SIZE 100."), "");
    Record(50);
    w->checkProc(w);
    // The used pane has neither a command nor a label to search by, so it is found by its kind and
    // its column in the right part of the form.
    const FormField* used = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->kind == TRACE_FORM_PLAIN && f->procedure && f->column >= 62) used = f;
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(shown(used), "50.  50.0%");
    // The state window opens the views and shows the live levels.
    open("Analyzer");
    for (const char* command : {"A.G", "A.TV"}) EXPECT_NE(find(command, nullptr), nullptr) << command;
    WIN_ResetWindowRecords();
}

}  // namespace
