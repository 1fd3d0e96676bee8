// The Integrator group on the modelled integrator of an emulator system: the reset's defaults
// and presence test, the set-up commands and their STOre lines, a recording uploaded into the
// live source, and module memory through the controller-memory path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../win/win_support.h"
#include "debug/runcontrol_fixture.h"
#include "debug/trace_hooks.h"
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "instruments/analyzers/integrator/data_file.h"
#include "instruments/analyzers/integrator/group.h"
#include "instruments/analyzers/integrator/settings.h"
#include "instruments/analyzers/integrator/upload.h"
#include "instruments/analyzers/module.h"
#include "link/hostcalls.h"
#include "link/services.h"
#include "link/simmodules/integrator/integrator_model.h"
#include "link/simmodules/integrator/integrator_wire.h"
#include "script/vlq.h"
#include "trace/analysis/stat_context.h"
#include "trace/analysis/statistic.h"
#include "trace/display/disconfig.h"
#include "trace/display/view.h"
#include "trace/sources/logger.h"
#include "trace/coverage/coverage.h"
#include "trace/coverage/coverage_map.h"
#include "trace/search/search.h"
#include "trace/timing/timing_window.h"
#include "trace/trace_group.h"
#include "win/msgline.h"
#include "trace/source.h"
#include "trace/state_window.h"
#include "win/form.h"
#include "win/window.h"

namespace {

class IntegratorGroup : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        LINK_SimAdapterSetModules({34, INTEG_MODULE_TYPE});
        LINK_ResetIntegratorModel();
        EMU_TraceHooks().reset();   // the debugger's reset sequence
    }
    static AmodModule& M() { return INTEG_Module(); }
    static void Sample(std::uint64_t time, std::uint8_t value) {
        std::uint8_t data[32] = {};
        data[0] = value;
        LINK_IntegratorModelSample(time, data, value);
    }
};

TEST_F(IntegratorGroup, ResetFindsTheIntegratorWithItsDefaults) {
    EXPECT_EQ(M().state, INTEG_OFF);
    EXPECT_EQ(M().autoArm, 1);
    EXPECT_EQ(M().autoInit, 1);
    EXPECT_EQ(M().autoTest, 0);
    EXPECT_EQ(M().size, static_cast<std::int32_t>(INTEG_DEPTH));
    EXPECT_EQ(LINK_IntegratorModelLog().pldChunks.size(), 16u);
    EXPECT_EQ(LINK_IntegratorModelLog().codes.back(), INTEG_MSG_PROGRAM);   // switched off
    EXPECT_EQ(INTEG_Settings().sampling, INTEG_250MHZ);
    EXPECT_EQ(INTEG_Settings().rateKind, INTEG_RATE_TRANSIENT);
    // Without an integrator every command returns at once.
    LINK_SimAdapterSetModules({34});
    INTEG_Reset(0);
    EXPECT_EQ(M().state, INTEG_ABSENT);
    const std::size_t sent = LINK_IntegratorModelLog().codes.size();
    EXPECT_EQ(Run("Integrator.Arm"), "");
    EXPECT_EQ(M().state, INTEG_ABSENT);
    EXPECT_EQ(LINK_IntegratorModelLog().codes.size(), sent);
}

// Trace.RESet resets the Analyzer, then the Logger, DORORur, Onchip trace and the integrator.
TEST_F(IntegratorGroup, TraceResetResetsTheIntegratorAndTheLogger) {
    ASSERT_EQ(Run("Integrator.Mode 500MHZ"), "");
    ASSERT_EQ(Run("Integrator.SIZE 1000."), "");
    LOGGER_Settings().autoInit = 1;
    ASSERT_EQ(Run("Trace.RESet"), "");
    EXPECT_EQ(INTEG_Settings().sampling, INTEG_250MHZ);
    EXPECT_EQ(M().size, static_cast<std::int32_t>(INTEG_DEPTH));
    EXPECT_EQ(M().state, INTEG_OFF);
    EXPECT_EQ(LOGGER_Settings().autoInit, 0);
}

TEST_F(IntegratorGroup, ModeAndSizeAreStored) {
    ASSERT_EQ(Run("Integrator.Mode 500MHZ"), "");
    ASSERT_EQ(Run("Integrator.SIZE 1000."), "");
    EXPECT_EQ(M().size, 500);
    EXPECT_EQ(LINK_IntegratorModelLog().config[ICFG_DOUBLE], 1);
    const std::vector<std::string> lines = Stored("INTEGRATOR");
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("I.RESET"));
    EXPECT_TRUE(has("I.MODE 500MHZ"));
    EXPECT_TRUE(has("I.MODE FIFO"));
    EXPECT_TRUE(has("I.SIZE 1000."));
    EXPECT_TRUE(has("I.AUTOARM ON"));
    EXPECT_TRUE(has("I.AUTOINIT ON"));
    EXPECT_TRUE(has("I.TSELECT TSYNC ON"));
    EXPECT_TRUE(has("I.TDELAY DEFAULT"));
    EXPECT_TRUE(has("I.TSYNC.SELECT"));
    // The stored lines replay.
    ASSERT_EQ(Run("Integrator.Mode 250MHZ"), "");
    for (const std::string& l : lines) EXPECT_EQ(Run(l), "") << l;
    EXPECT_EQ(INTEG_Settings().sampling, INTEG_500MHZ);
    EXPECT_EQ(M().size, 500);
    // Bad arguments change nothing.
    EXPECT_EQ(Run("Integrator.SIZE 0."), "##cbf_valtoosmall");
    EXPECT_EQ(Run("Integrator.SIZE 1048577."), "##cbf_valtoolarge");
    EXPECT_EQ(M().size, 500);
    EXPECT_EQ(Run("Integrator.Rate 0."), "##cbf_valtoosmall");
    ASSERT_EQ(Run("Integrator.Rate 30000000."), "");
    EXPECT_EQ(INTEG_Settings().rateKind, INTEG_RATE_FIX);
    EXPECT_EQ(INTEG_Settings().rate, 31250000u);
}

// The trigger set-up reaches the configuration record and comes back from STOre, its lines by
// their names (a sample bit without one by its number), through DO; SIMPLE resets the delays.
// Every TSelect switch is stored, the OFF ones too: the reset turns TSYNC on.
TEST_F(IntegratorGroup, TriggerSetupIsSentAndStored) {
    ASSERT_EQ(Run("Integrator.TSYNC.SELect i.3 Rising i.260 Low i.100 High"), "");
    ASSERT_EQ(Run("Integrator.TSelect BusA ON"), "");
    ASSERT_EQ(Run("Integrator.TSelect TSYNC OFF"), "");
    ASSERT_EQ(Run("Integrator.TPreDelay 300%"), "");
    ASSERT_EQ(Run("Integrator.TCount 7."), "");
    ASSERT_EQ(Run("Integrator.CSELect i.CLKB"), "");
    const std::vector<std::uint8_t>& c = LINK_IntegratorModelLog().config;
    EXPECT_EQ(c[ICFG_TSYNC_DONTCARE + 2], 0xF7);
    EXPECT_EQ(c[ICFG_TSYNC_DONTCARE + 0], 0xEF);
    EXPECT_EQ(c[ICFG_SOURCES] & 0x10, 0);
    EXPECT_EQ(c[ICFG_TCOUNT], 7);
    const std::vector<std::string> lines = Stored("INTEGRATOR");
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("I.TSYNC.SELECT i.A3 RISING i.CLKE LOW i.100 HIGH"));
    EXPECT_TRUE(has("I.CSELECT i.CLKB"));
    EXPECT_TRUE(has("I.TPREDELAY 300%"));
    EXPECT_TRUE(has("I.TSELECT BUSA ON"));
    EXPECT_TRUE(has("I.TSELECT TSYNC OFF"));
    EXPECT_EQ(Run("Integrator.TSYNC.SELect x.3 Low"), "##cbf_serror");
    EXPECT_EQ(Run("Integrator.TPreDelay 2000%"), "##cbf_serror");
    char templ[] = "/tmp/zq7-integ-XXXXXX";
    const std::string dir = std::string(mkdtemp(templ)) + "/";
    ASSERT_EQ(Run("STOre " + dir + "i.cmm INTEGRATOR"), "");
    ASSERT_EQ(Run("Integrator.CSELect BUSA"), "");
    EXPECT_EQ(c[ICFG_SHARES] & 0x08, 0x08);
    ASSERT_EQ(Run("Integrator.TSYNC.SIMPLE i.5 High"), "");
    EXPECT_EQ(INTEG_Settings().preDelay.share, AMOD_DELAY_DEFAULT);
    EXPECT_EQ(INTEG_Settings().sources[INTEG_SRC_BUSA], 0);
    ASSERT_EQ(Run("DO " + dir + "i.cmm"), "");
    for (int i = 0; i < 400 && VLQ_ScriptRunning(); ++i) VLQ_ExecuteStep();
    const std::vector<AmodTsyncLine>& tsync = INTEG_Settings().tsync;
    ASSERT_EQ(tsync.size(), 3u);
    EXPECT_EQ(tsync[0].line, 3);
    EXPECT_EQ(tsync[1].line, 260);
    EXPECT_EQ(tsync[2].line, 100);
    EXPECT_EQ(INTEG_Settings().clockLine, 257);   // CLKB: the status word's bit 1
    EXPECT_EQ(INTEG_Settings().preDelay.share, 300);
    EXPECT_EQ(INTEG_Settings().sources[INTEG_SRC_BUSA], 1);
    // The file's I.RESET and the SIMPLE before it turned TSYNC on: its OFF line takes it back.
    EXPECT_EQ(INTEG_Settings().sources[INTEG_SRC_TSYNC], 0);
    std::filesystem::remove_all(dir);
}

TEST_F(IntegratorGroup, RecordingUploadsIntoTheLiveSource) {
    ASSERT_EQ(Run("Integrator.Arm"), "");
    EXPECT_EQ(M().state, INTEG_ARMED);
    for (int k = 0; k < 40; ++k) Sample(1000 + 2560 * static_cast<std::uint64_t>(k), static_cast<std::uint8_t>(k));
    ASSERT_EQ(Run("Integrator.OFF"), "");
    ASSERT_EQ(M().live.queryState(0), 1);
    // 40 samples and the closing time record, the newest numbered -1.
    EXPECT_EQ(*M().live.lastRecord, -1);
    EXPECT_EQ(*M().live.firstRecord, -41);
    TraceRecord r;
    M().live.readRecord(-2, &r);
    EXPECT_EQ(r.raw[0], 39);
    EXPECT_EQ(r.status[1], 111);
    EXPECT_EQ(r.recordState[2], INTEG_ORIGIN_LIVE);
    EXPECT_LT(1000 + 2560 * 39 - r.time, 53u);
    EXPECT_EQ(M().live.queryState(0), 0);   // nothing new
}

TEST_F(IntegratorGroup, ModuleMemoryThroughTheControllerPath) {
    const std::uint8_t data[3] = {7, 8, 9};
    LINK_WriteControllerMemory(0x1000040, data, 3);
    std::uint8_t back[3] = {};
    LINK_ReadControllerMemory(0x1000040, back, 3);
    EXPECT_EQ(back[2], 9);
    LINK_IntegratorModel().failMemoryRead = true;
    LINK_ReadControllerMemory(0x1000040, back, 3);
    EXPECT_EQ(back[0], 0xDE);
}

TEST_F(IntegratorGroup, DoubleSamplingFileShowsTwiceItsRecords) {
    IntegFileHead h;
    h.doubleFlag = 1;
    h.count = 3;
    h.last = 10;
    std::vector<std::uint8_t> bytes(INTEG_FILE_HEAD + 3 * INTEG_FILE_RECORD);
    INTEG_PutFileHead(h, bytes.data());
    for (int k = 0; k < 3; ++k) {
        IntegSample s;
        s.time = 1000 * static_cast<std::uint64_t>(k + 1);
        s.data[0] = static_cast<std::uint8_t>(k);
        s.data[4] = static_cast<std::uint8_t>(0x40 + k);
        INTEG_PutFileRecord(s, bytes.data() + INTEG_FILE_HEAD + k * INTEG_FILE_RECORD);
    }
    char templ[] = "/tmp/zq7-integ-file-XXXXXX";
    const int fd = mkstemp(templ);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(templ, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(Run(std::string("Integrator.LOAD ") + templ), "");
    EXPECT_EQ(*M().file.firstRecord, 5);
    EXPECT_EQ(*M().file.lastRecord, 10);
    TraceRecord earlier, later;
    M().file.readRecord(7, &earlier);   // index 2: the earlier sample of the second record
    M().file.readRecord(8, &later);
    EXPECT_EQ(earlier.raw[0], 0x41);
    EXPECT_EQ(earlier.time, 2000u - 64);
    EXPECT_EQ(later.raw[0], 1);
    EXPECT_EQ(later.recordState[2], INTEG_ORIGIN_FILE);
    // Another file's bytes: refused, the loaded file stays.
    bytes[0] = 'X';
    std::ofstream(templ, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(Run(std::string("Integrator.LOAD ") + templ), "#ana_invmagic");
    EXPECT_EQ(*M().file.lastRecord, 10);
    std::remove(templ);
}

// SAVE writes the recording as a file that LOAD reads back, plain and packed; not while armed.
TEST_F(IntegratorGroup, SaveWritesWhatLoadReads) {
    char templ[] = "/tmp/zq7-integ-save-XXXXXX";
    const std::string dir = std::string(mkdtemp(templ)) + "/";
    ASSERT_EQ(Run("Integrator.Arm"), "");
    EXPECT_EQ(Run("Integrator.SAVE " + dir + "armed.ad"), "#ana_isarmed");
    for (int k = 0; k < 30; ++k) Sample(5000 + 2560 * static_cast<std::uint64_t>(k), static_cast<std::uint8_t>(k + 1));
    ASSERT_EQ(Run("Integrator.OFF"), "");
    for (const char* option : {"", " /PACK"}) {
        SCOPED_TRACE(option);
        const std::string file = dir + "i" + (option[0] ? "p" : "") + ".ad";
        ASSERT_EQ(Run("Integrator.SAVE " + file + option), "");
        ASSERT_EQ(Run("Integrator.LOAD " + file), "");
        EXPECT_EQ(*M().file.firstRecord, *M().live.firstRecord);
        EXPECT_EQ(*M().file.lastRecord, *M().live.lastRecord);
        TraceRecord saved, loaded;
        M().live.readRecord(-5, &saved);
        M().file.readRecord(-5, &loaded);
        EXPECT_EQ(loaded.raw[0], saved.raw[0]);
        EXPECT_EQ(loaded.raw[0], 27);
        EXPECT_EQ(loaded.time, saved.time);
    }
    std::filesystem::remove_all(dir);
}

// EXPORT writes the integrator's lines as a testbench: the lines given, else the first eight.
TEST_F(IntegratorGroup, ExportWritesTheLinesAsATestbench) {
    char templ[] = "/tmp/zq7-integ-export-XXXXXX";
    const std::string dir = std::string(mkdtemp(templ)) + "/";
    ASSERT_EQ(Run("Integrator.Arm"), "");
    for (int k = 0; k < 4; ++k) Sample(5000 + 2560 * static_cast<std::uint64_t>(k), static_cast<std::uint8_t>(k & 1 ? 0x81 : 0));
    EXPECT_EQ(Run("Integrator.EXPORT " + dir + "armed.vhd"), "#ana_isarmed");
    ASSERT_EQ(Run("Integrator.OFF"), "");
    auto text = [&](const std::string& name) {
        std::ifstream in(dir + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(Run("Integrator.EXPORT " + dir + "two.vhd i.0 i.7"), "");
    const std::string two = text("two.vhd");
    EXPECT_NE(two.find("I_0 : out std_logic;"), std::string::npos) << two;
    EXPECT_NE(two.find("I_7 : out std_logic"), std::string::npos);
    EXPECT_EQ(two.find("I_1 "), std::string::npos);
    EXPECT_NE(two.find("I_7 <= '1'"), std::string::npos);
    ASSERT_EQ(Run("Integrator.EXPORT " + dir + "all.vhd"), "");
    EXPECT_NE(text("all.vhd").find("I_6 : out std_logic;"), std::string::npos);
    EXPECT_EQ(Run("Integrator.EXPORT " + dir + "x.vhd i.300"), "##cbf_valtoolarge");
    std::filesystem::remove_all(dir);
}

// SyncClock is kept for the state window, whose indicators run it; TView shows the delays.
TEST_F(IntegratorGroup, SyncClockAndTheWindows) {
    winsupport::FreshDisplay(true, 160, 60);
    ASSERT_EQ(Run("Integrator.SyncClock SCLK2 Falling"), "");
    ASSERT_EQ(Run("Integrator.SyncClock WORD 0y1X01"), "");
    EXPECT_EQ(INTEG_Settings().syncEdges[2], 2);
    EXPECT_EQ(INTEG_Settings().syncWord, 0x9);
    EXPECT_EQ(INTEG_Settings().syncWordMask, 0x4);
    EXPECT_EQ(INTEG_Settings().syncEdges[4], 0);   // the WORD's edge left out: None
    ASSERT_EQ(Run("Integrator.STATE"), "");
    WindowRecord* w = WIN_WindowAt(0);
    auto indicator = [&](std::int32_t parameter) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->kind == TRACE_FORM_FLAG && f->procedure && f->parameter == parameter) return f;
        return static_cast<const FormField*>(nullptr);
    };
    auto choice = [&](std::int32_t parameter) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->kind == TRACE_FORM_CHOICE && f->procedure && f->parameter == parameter) return f;
        return static_cast<const FormField*>(nullptr);
    };
    // Each clock has a rising (0x10) and a falling (0x20) box; each WORD bit a choice of 0 and one
    // of 1 (0x200), neither chosen while it is masked.
    const FormField *rising2 = indicator(0x10 | 2), *falling2 = indicator(0x20 | 2), *bit2 = choice(2);
    ASSERT_TRUE(rising2 && falling2 && bit2 && choice(0x200 | 2));
    EXPECT_FALSE(WIN_FieldTicked(rising2));
    EXPECT_TRUE(WIN_FieldTicked(falling2));
    EXPECT_EQ(WIN_FieldChoiceState(bit2) + WIN_FieldChoiceState(choice(0x200 | 2)), 0);
    EXPECT_EQ(WIN_FieldChoiceState(choice(0x200 | 3)), 1);
    WIN_ActivateField(w, rising2);   // Falling -> Both
    EXPECT_EQ(INTEG_Settings().syncEdges[2], 3);
    WIN_ActivateField(w, indicator(0x20 | 4));   // the WORD syncs on falling edges, its value kept
    EXPECT_EQ(INTEG_Settings().syncEdges[4], 2);
    EXPECT_EQ(INTEG_Settings().syncWordMask, 0x4);
    WIN_ActivateField(w, bit2);   // the WORD's masked bit 2 chooses 0, its edge kept
    EXPECT_EQ(INTEG_Settings().syncWordMask, 0);
    EXPECT_EQ(INTEG_Settings().syncWord, 0x9);
    EXPECT_EQ(INTEG_Settings().syncEdges[4], 2);
    // The WORD's value field shows it as a bit mask; a typed value keeps the WORD's edge.
    const FormField* word = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->kind == TRACE_FORM_EDIT && f->command && std::string(f->command) == "I.SyncClock WORD ") word = f;
    ASSERT_NE(word, nullptr);
    char text[WIN_FORM_TEXT_MAX + 1] = {};
    std::uint8_t state = 0;
    word->procedure(word, text, &state);
    EXPECT_STREQ(text, "0y1001");
    std::snprintf(text, sizeof text, "0y0011");
    state = 1;
    ASSERT_EQ(word->procedure(word, text, &state), 1);
    EXPECT_STREQ(text, "0y0011 FALLING");
    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("Integrator.TPreDelay 25%"), "");
    ASSERT_EQ(Run("Integrator.TView"), "");
    w = WIN_WindowAt(0);
    w->checkProc(w);
    std::vector<std::string> texts;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->procedure == WIN_FieldStringText) texts.push_back(static_cast<const char*>(f->variable));
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "25%");
    EXPECT_EQ(texts[2], "DEFAULT");
    WIN_ResetWindowRecords();
}

// The bus analyzer's transfer of trace memory reaches the integrator's: raw and compressed reads
// give the hardware's records at any byte offset; a write first switches the self-test mode on.
TEST_F(IntegratorGroup, TraceMemoryTransferOfTheBusAnalyzer) {
    auto transfer = LINK_UnitHooks().anaTransferTraceMemory;
    ASSERT_EQ(Run("Integrator.Arm"), "");
    for (int k = 0; k < 20; ++k) Sample(1000 + 2560 * static_cast<std::uint64_t>(k), static_cast<std::uint8_t>(k + 1));
    ASSERT_EQ(Run("Integrator.OFF"), "");
    constexpr std::uint32_t kRecord = 38, kCompressed = 0x80000000u;
    std::vector<std::uint8_t> want;
    for (std::uint32_t r = 3; r < 6; ++r) {
        const auto rec = LINK_IntegratorModelRecord(r);
        want.insert(want.end(), rec.begin(), rec.end());
    }
    for (std::uint32_t form : {0u, kCompressed}) {
        std::vector<std::uint8_t> got(3 * kRecord - 5);
        ASSERT_EQ(transfer(0, form | (3 * kRecord + 5), static_cast<std::uint32_t>(got.size()), got.data()), 1);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin() + 5)) << form;
    }
    std::uint8_t past[4];
    EXPECT_EQ(transfer(0, INTEG_DEPTH * kRecord, 4, past), 0);
    std::uint8_t bytes[3] = {0xA5, 0x5A, 0xFF};
    const std::size_t sent = LINK_IntegratorModelLog().codes.size();
    ASSERT_EQ(transfer(1, 10 * kRecord, 3, bytes), 1);
    ASSERT_EQ(transfer(1, 20 * kRecord, 3, bytes), 1);
    const std::vector<int>& codes = LINK_IntegratorModelLog().codes;
    EXPECT_EQ(std::vector<int>(codes.begin() + static_cast<std::ptrdiff_t>(sent), codes.end()),
              (std::vector<int>{INTEG_MSG_CONFIGURE, INTEG_MSG_WRITE, INTEG_MSG_WRITE}));
    // Without an integrator the analyzer gets nothing.
    LINK_SimAdapterSetModules({34});
    INTEG_Reset(0);
    EXPECT_EQ(LINK_UnitHooks().anaTransferTraceMemory(0, 0, 4, past), 0);
}

// The POD window shows the integrator's pods with the live levels of their lines.
TEST_F(IntegratorGroup, DisConfigDecodesTheRecordedSamplesIntoBusCycles) {
    // The lines are the integrator's own; plain numbered lines are not offered here.
    EXPECT_EQ(Run("Integrator.DisConfig.CYcle rd Read Strobe p.7 High"), "##sym_notfnd");
    EXPECT_EQ(Run("Integrator.DisConfig.CYcle rd Read Strobe i.999 High"), "##cbf_valtoolarge");
    EXPECT_TRUE(TRACE_DisConfigDefinitions().empty());
    // A read strobed by line 7 high, its address on lines 0-3.
    ASSERT_EQ(Run("Integrator.DisConfig.CYcle rd Read Strobe i.7 High Address i.0 i.1 i.2 i.3"), "");
    ASSERT_EQ(TRACE_DisConfigDefinitions().size(), 1u);
    ASSERT_EQ(Run("Integrator.Arm"), "");
    const std::uint8_t samples[] = {0x85, 0x03, 0x8A};
    for (int k = 0; k < 3; ++k) Sample(1000 + 2560 * static_cast<std::uint64_t>(k), samples[k]);
    ASSERT_EQ(Run("Integrator.OFF"), "");
    ASSERT_EQ(M().live.queryState(0), 1);
    const struct {
        std::int32_t record;
        const char* cycle;
        std::uint32_t address;
    } cases[] = {{-4, "rd     ", 5}, {-3, "       ", 0}, {-2, "rd     ", 10}};
    for (const auto& c : cases) {
        TraceRecord r;
        M().live.readRecord(c.record, &r);
        EXPECT_EQ(TRACE_ProtocolCycleText(r), c.cycle) << c.record;
        if (c.address) {
            EXPECT_EQ(r.address.offset, c.address) << c.record;
        }
    }
    // The short form and the deletion by name alone.
    ASSERT_EQ(Run("I.DC.CYcle rd"), "");
    EXPECT_TRUE(TRACE_DisConfigDefinitions().empty());
    EXPECT_EQ(Run("I.DC.CYcle nametoolongforit Read"), "##cbf_serror");
    TRACE_ResetDisConfig();
}

// The lines by their pods' names: a write strobed by the rising clock of pod J (the status word's
// bit 8), its address on i.B0-i.B3 (data bits 16-19) and its data on the whole pod C (bits 32-47).
TEST_F(IntegratorGroup, DisConfigAndTheTriggerTakeThePodsLineNames) {
    ASSERT_EQ(Run("Integrator.DisConfig.CYcle wr Write Strobe i.CLKJ Rising Address i.B0 i.B1 i.B2 i.b3 Data i.C"), "");
    ASSERT_EQ(TRACE_DisConfigDefinitions().size(), 1u);
    const DcDefinition& d = TRACE_DisConfigDefinitions()[0];
    EXPECT_EQ(d.strobe.lines, std::vector<int>{264});
    EXPECT_EQ(d.address.lines, (std::vector<int>{16, 17, 18, 19}));
    ASSERT_EQ(d.data.lines.size(), 16u);
    EXPECT_EQ(d.data.lines.front(), 32);
    EXPECT_EQ(d.data.lines.back(), 47);
    // A name NAME gave a line stands for it.
    ASSERT_EQ(Run("NAME.Set i.B2 adr2"), "");
    ASSERT_EQ(Run("Integrator.DisConfig.CYcle other Read Strobe i.ADR2 High"), "");
    EXPECT_EQ(TRACE_DisConfigDefinitions().back().strobe.lines, std::vector<int>{18});
    ASSERT_EQ(Run("Integrator.DisConfig.CYcle other"), "");
    EXPECT_EQ(Run("Integrator.DisConfig.CYcle wr Write Strobe i.CLKZ High"), "##cbf_serror");
    EXPECT_EQ(Run("Integrator.DisConfig.CYcle wr Write Strobe i.G0 High"), "##cbf_serror");   // no pod G
    ASSERT_EQ(TRACE_DisConfigDefinitions().size(), 1u);
    ASSERT_EQ(Run("Integrator.Arm"), "");
    const struct {
        std::uint16_t status;
        std::uint8_t address, dataHigh, dataLow;
    } samples[] = {{0, 0, 0, 0}, {0x100, 5, 0x12, 0x34}, {0x100, 6, 0, 0}, {0x001, 7, 0, 0}, {0x100, 9, 0xAB, 0xCD}};
    for (std::size_t k = 0; k < std::size(samples); ++k) {
        std::uint8_t data[32] = {};
        data[2] = samples[k].address;
        data[4] = samples[k].dataLow;
        data[5] = samples[k].dataHigh;
        LINK_IntegratorModelSample(1000 + 2560 * k, data, samples[k].status);
    }
    ASSERT_EQ(Run("Integrator.OFF"), "");
    ASSERT_EQ(M().live.queryState(0), 1);
    const struct {
        std::int32_t record;
        bool cycle;
        std::uint32_t address, data;
    } cases[] = {{-6, false, 0, 0}, {-5, true, 5, 0x1234}, {-4, false, 0, 0}, {-3, false, 0, 0}, {-2, true, 9, 0xABCD}};
    for (const auto& c : cases) {
        TraceRecord r;
        M().live.readRecord(c.record, &r);
        EXPECT_EQ(TRACE_ProtocolCycleText(r), c.cycle ? "wr     " : "       ") << c.record;
        if (!c.cycle) continue;
        EXPECT_EQ(r.address.offset, c.address) << c.record;
        EXPECT_EQ(r.data[0] << 8 | r.data[1], static_cast<int>(c.data)) << c.record;
    }
    TRACE_ResetDisConfig();
    // The trigger's lines take the names too, one line each.
    ASSERT_EQ(Run("Integrator.TSYNC.SELect i.CLKA High i.O15 Low"), "");
    ASSERT_EQ(INTEG_Settings().tsync.size(), 2u);
    EXPECT_EQ(INTEG_Settings().tsync[0].line, 256);
    EXPECT_EQ(INTEG_Settings().tsync[1].line, 223);
    EXPECT_EQ(Run("Integrator.TSYNC.SELect i.A High"), "##cbf_serror");
    EXPECT_EQ(INTEG_Settings().tsync.size(), 2u);
}

// View and STATistic of the group show the integrator's records: the lines of one record, and
// the classes of a line and of the bus cycles its definitions decode.
TEST_F(IntegratorGroup, ViewAndStatisticReadTheIntegratorsRecords) {
    ASSERT_EQ(Run("Integrator.DisConfig.CYcle rd Read Strobe i.A7 High Address i.A0 i.A1"), "");
    ASSERT_EQ(Run("Integrator.Arm"), "");
    const std::uint8_t samples[] = {0x81, 0x00, 0x82, 0x83, 0x01};
    for (int k = 0; k < 5; ++k) Sample(1000 + 2560 * static_cast<std::uint64_t>(k), samples[k]);
    ASSERT_EQ(Run("Integrator.OFF"), "");
    ASSERT_EQ(Run("Integrator.View -6. i.A0 i.A1 i.A7"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    const std::size_t a1 = lines[0].find("i.A1");
    ASSERT_NE(a1, std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("-000006", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(a1 - 5, 14), "i.A0      i.A7") << lines[1];
    TRACE_ViewStep(w, 2);   // 0x82
    lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(a1 - 5, 14), "     i.A1 i.A7") << lines[1];
    WIN_ResetWindowRecords();
    const auto classes = [this](const std::string& command) {
        EXPECT_EQ(Run(command), "") << command;
        std::map<std::string, std::uint64_t> counts;
        if (!TRACE_LastStatView()) return counts;
        TRACE_StatViewLines(*TRACE_LastStatView());
        for (const StatEntry& e : TRACE_LastStatView()->ctx.entries)
            if (e.count) counts[e.name] = e.count;
        return counts;
    };
    // The line's classes over every record (the closing time record's line low too); the
    // addresses' over the three cycles.
    EXPECT_EQ(classes("Integrator.STATistic.DistriB i.A0"), (std::map<std::string, std::uint64_t>{{"i.a0=0x0", 3}, {"i.a0=0x1", 3}}));
    EXPECT_EQ(TRACE_LastStatView()->ctx.source, &M().live);
    const auto cycles = classes("Integrator.STATistic.DistriB Address");
    std::uint64_t total = 0;
    for (const auto& [name, count] : cycles) total += count;
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(cycles.size(), 3u);
    WIN_ResetWindowRecords();
    TRACE_ResetDisConfig();
}

TEST_F(IntegratorGroup, GetShowsTheLiveInputsOrNothingWithoutTheIntegrator) {
    Sample(1000, 0x81);
    ASSERT_EQ(Run("Integrator.Get i.A0 i.A1 i.A7"), "");
    WindowRecord* w = WIN_WindowAt(0);
    const std::vector<std::string> lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "direct  i.A0 i.A1 i.A7");
    EXPECT_EQ(lines[1], "direct  i.A0      i.A7");   // 0x81: lines 0 and 7 high
    LINK_SimAdapterSetModules({34});
    INTEG_Reset(0);
    EXPECT_TRUE(TRACE_ViewLines(w).empty());
    WIN_ResetWindowRecords();
}

TEST_F(IntegratorGroup, PodWindowShowsTheLiveInputs) {
    winsupport::FreshDisplay(true, 160, 60);
    Sample(1000, 0x81);   // data byte 0 and the status word
    ASSERT_EQ(Run("POD"), "");
    WindowRecord* w = WIN_WindowAt(0);
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    w->redraw(w);
    WIN_SetCurrentWindow(saved);
    std::vector<std::string> lines;
    for (int line = 0; line < w->bufferLines; ++line) {
        std::string text;
        for (int c = 0; c < w->bufferColumns; ++c) text += static_cast<char>(WIN_CellChar(w->bodyOrigin[line * w->bufferColumns + c]));
        lines.push_back(text);
    }
    const auto pod = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("A  ", 0) == 0; });
    ASSERT_NE(pod, lines.end());
    EXPECT_NE(pod->find("00000000 10000001"), std::string::npos) << *pod;
    WIN_ResetWindowRecords();
}

// A window's body drawn, line by line.
std::string Drawn(WindowRecord* w, int count) {
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    w->redraw(w);
    WIN_SetCurrentWindow(saved);
    std::string text;
    for (int line = 0; line < count && line < w->bufferLines; ++line) {
        for (int c = 0; c < w->bufferColumns; ++c) text += static_cast<char>(WIN_CellChar(w->bodyOrigin[line * w->bufferColumns + c]));
        text += "\n";
    }
    return text;
}

class IntegratorDisplays : public IntegratorGroup {
protected:
    // i.A0 to i.A3 over five samples (a JTAG clock on i.A0, TMS on i.A1), and the closing
    // time record: records -6 to -1.
    void Record() {
        ASSERT_EQ(Run("Integrator.Arm"), "");
        const std::uint8_t samples[] = {0x02, 0x03, 0x02, 0x03, 0x06};
        for (int k = 0; k < 5; ++k) Sample(1000 + 2560 * static_cast<std::uint64_t>(k), samples[k]);
        ASSERT_EQ(Run("Integrator.OFF"), "");
        ASSERT_EQ(M().live.queryState(0), 1);
    }
};

// The shared display commands run on the integrator's own records: Find and FindAll find the
// clock's high levels, GOTO and REF set its record numbers, Timing and Chart draw its lines, the
// protocol decoder follows the TAP, COVerage takes the fetches its bus definitions decode,
// ComPare holds the live data against a saved file.
TEST_F(IntegratorDisplays, CommandsReadTheIntegratorsRecords) {
    winsupport::FreshDisplay(true, 160, 60);
    Record();
    TraceSource& live = M().live;
    ASSERT_EQ(*live.firstRecord, -6);
    ASSERT_EQ(Run("Integrator.Find i.A0 1"), "");
    EXPECT_EQ(*live.currentRecord, -5);
    ASSERT_EQ(Run("Integrator.GOTO -3."), "");
    EXPECT_EQ(*live.currentRecord, -3);
    ASSERT_EQ(Run("Integrator.REF -2."), "");
    EXPECT_EQ(*live.refRecord, -2);
    ASSERT_EQ(Run("Integrator.FindAll i.A0 1"), "");
    Drawn(WIN_WindowAt(0), 1);
    EXPECT_EQ(*TRACE_LastFindAll(), (std::vector<std::int32_t>{-5, -3}));
    ASSERT_EQ(Run("Integrator.PROtocol.List JTAG i.A0 i.A1 i.A2 i.A3"), "");
    const std::string states = Drawn(WIN_WindowAt(0), 2);
    EXPECT_NE(states.find("-5   TMS=1 TDI=0 TDO=0      Select-DR-Scan"), std::string::npos) << states;
    EXPECT_NE(states.find("-3   TMS=1 TDI=0 TDO=0      Select-IR-Scan"), std::string::npos) << states;
    EXPECT_EQ(Run("Integrator.PROtocol.List JTAG i.A0 i.A1 i.A2 x.3"), "##cbf_lockcomm");   // a probe line
    for (const char* command : {"Integrator.Timing i.A0 i.A1", "Integrator.Chart.DistriB i.A0"}) {
        ASSERT_EQ(Run(command), "") << command;
        const TimingView* v = TRACE_TimingViewOf(WIN_WindowAt(0));
        ASSERT_NE(v, nullptr) << command;
        EXPECT_EQ(v->source, &live) << command;
    }
    // Fetches where i.A1 is high, at the address of i.A2 and i.A3: 0 and 2.
    ASSERT_EQ(Run("Integrator.DisConfig.CYcle f Fetch Strobe i.A1 High Address i.A2 i.A3"), "");
    ASSERT_EQ(Run("Integrator.COVerage.RESet"), "");
    ASSERT_EQ(Run("Integrator.COVerage.ADD"), "");
    EXPECT_NE(TRACE_CoverageMap()->Read(0), 0);
    EXPECT_NE(TRACE_CoverageMap()->Read(2), 0);
    EXPECT_EQ(TRACE_CoverageMap()->Read(4), 0);
    TRACE_ResetDisConfig();
    char templ[] = "/tmp/zq7-integ-XXXXXX";
    const std::string dir = std::string(mkdtemp(templ)) + "/";
    ASSERT_EQ(Run("Integrator.SAVE " + dir + "i.ad"), "");
    ASSERT_EQ(Run("Integrator.LOAD " + dir + "i.ad"), "");
    ASSERT_EQ(Run("Integrator.ComPare i.A0 i.A1 /FILE"), "");
    EXPECT_EQ(WIN_MessageLineText().rfind("no difference", 0), 0u) << WIN_MessageLineText();
    ASSERT_EQ(Run("Integrator.ComPare (-5.)--(-1.) -4. i.A0 /FILE"), "");
    EXPECT_NE(WIN_MessageLineText().find("difference  i.a0  found"), std::string::npos) << WIN_MessageLineText();
    EXPECT_NE(WIN_MessageLineText().find(" at -5./-4."), std::string::npos) << WIN_MessageLineText();
    std::filesystem::remove_all(dir);
    WIN_ResetWindowRecords();
    TRACE_ResetCoverage();
}

// Bus definitions over the samples give the list its Address and CYcle columns: a read strobed by
// line 0 high (the samples 03 at -5 and -3) at the address of lines 1 and 2, named by its
// definition; a sample that is no cycle shows neither.
TEST_F(IntegratorDisplays, TheListShowsTheDecodedCycles) {
    winsupport::FreshDisplay(true, 160, 60);
    ASSERT_EQ(Run("Integrator.DisConfig.CYcle rd Read Strobe i.0 High Address i.1 i.2"), "");
    Record();
    for (const int record : {-5, -4, -3}) {
        ASSERT_EQ(Run("Integrator.List " + std::to_string(record) + ".--1. Address CYcle"), "") << record;
        WindowRecord* w = WIN_WindowAt(0);
        WIN_SetCurrentWindow(w);
        w->redraw(w);
        std::string row;
        for (int c = -w->maxFixedColumns; c < w->bufferColumns - w->maxFixedColumns; ++c) row += static_cast<char>(WIN_CellChar(w->bodyOrigin[c]));
        const bool cycle = record != -4;
        EXPECT_EQ(row.find("D:00000001") != std::string::npos, cycle) << row;
        EXPECT_EQ(row.find(" rd ") != std::string::npos, cycle) << row;
    }
    WIN_ResetWindowRecords();
    TRACE_ResetDisConfig();
}

// A window opened from the group carries its name; the same display run through the Trace
// group, with the integrator its method, the trace's.
TEST_F(IntegratorDisplays, WindowsCarryTheGroupsName) {
    winsupport::FreshDisplay(true, 160, 60);
    Record();
    const std::pair<const char*, const char*> cases[] = {
        {"Integrator.List", "Integrator.List"},
        {"Integrator.Timing i.A0", "Integrator.Timing"},
        {"Integrator.View -2. i.A0", "Integrator.View"},
        {"Integrator.STATistic.DistriB i.A0", "Integrator.STATistic.DistriB"},
        {"Integrator.PROtocol.List JTAG i.A0 i.A1 i.A2 i.A3", "Integrator.PROtocol.List"},
        {"Trace.List", "Trace.List"},
    };
    ASSERT_EQ(Run("Trace.METHOD Integrator"), "");
    for (const auto& [command, title] : cases) {
        ASSERT_EQ(Run(command), "") << command;
        EXPECT_EQ(WIN_WindowAt(0)->title, title) << command;
    }
    // The Trace group reaches the integrator's displays: GOTO moves its records.
    ASSERT_EQ(Run("Trace.GOTO -4."), "");
    EXPECT_EQ(*M().live.currentRecord, -4);
    WIN_ResetWindowRecords();
    TRACE_SelectDefaultMethod();
}

}  // namespace
// The debugger's reset and Trace.RESet choose the richest module method there: the Integrator
// over the Probe over the Logger; a method whose module is missing stays refused.
TEST_F(IntegratorGroup, TheResetChoosesTheRichestModuleMethod) {
    constexpr int kProbe = 80;
    const struct {
        std::vector<int> modules;
        std::uint8_t method;
    } cases[] = {
        {{34, INTEG_MODULE_TYPE, kProbe}, TRACE_METHOD_INTEGRATOR},
        {{34, kProbe}, TRACE_METHOD_PROBE},
        {{34}, TRACE_METHOD_LOGGER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modules.size());
        LINK_SimAdapterSetModules(c.modules);
        EMU_TraceHooks().reset();
        EXPECT_EQ(TRACE_Method(), c.method);
        ASSERT_EQ(Run("Trace.METHOD Logger"), "");
        ASSERT_EQ(Run("Trace.RESet"), "");
        EXPECT_EQ(TRACE_Method(), c.method);
        EXPECT_EQ(Run("Trace.METHOD Integrator"), c.method == TRACE_METHOD_INTEGRATOR ? "" : "##cbf_lockcomm");
        EXPECT_EQ(Run("Trace.METHOD Probe"), c.method == TRACE_METHOD_LOGGER ? "##cbf_lockcomm" : "");
    }
}
