// The Port group: on the simulator its port ring records the pins Port.SET drives, the emulator's
// set-up commands are locked and Init clears the ring; on an emulator (the scripted controller)
// the rate table, the 100MHZ SIZE, the STOre lines and a trigger the poll reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../win/win_support.h"
#include "timing_popup.h"
#include "debug/trace_hooks.h"
#include "instruments/analyzers/module.h"
#include "instruments/analyzers/port/group.h"
#include "instruments/analyzers/port/hardware.h"
#include "instruments/analyzers/port/settings.h"
#include "instruments/analyzers/port/simulator.h"
#include "instruments/probe/probe_file.h"
#include "expr/expr.h"
#include "sim/simtime.h"
#include "trace/analysis/statistic.h"
#include "trace/display/view.h"
#include "trace/search/search.h"
#include "trace/source.h"
#include "trace/timing/timing_window.h"
#include "views/list_fixture.h"
#include "win/form.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

AmodModule& M() { return PORT_Module(); }

class PortSimulator : public SimViews {
protected:
    std::string dir;   // a folder of the test's own, with a separator behind
    void SetUp() override {
        SimViews::SetUp();
        EMU_TraceHooks().reset();
        char templ[] = "/tmp/zq7-port-XXXXXX";
        dir = std::string(mkdtemp(templ)) + "/";
    }
    // Armed, p.3 and p.4 go high 1 us in, p.3 low again 4 us later, then off; `armed` checks the
    // state between.
    void Record(const std::function<void()>& armed = {}) {
        ASSERT_EQ(Run("Port.Arm"), "");
        if (armed) armed();
        const std::uint64_t t0 = SIM_Now();
        SIM_AdvanceTimeTo(t0 + 1000);
        ASSERT_EQ(Run("Port.SET p.3 High p.4 High"), "");
        SIM_AdvanceTimeTo(t0 + 5000);
        ASSERT_EQ(Run("Port.SET p.3 Low"), "");
        ASSERT_EQ(Run("Port.OFF"), "");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        SimViews::TearDown();
    }
};

TEST_F(PortSimulator, RecordsThePinsItDrives) {
    ASSERT_EQ(M().state, PORT_SLAVE);
    Record([] { ASSERT_EQ(M().state, PORT_ARMED); });
    ASSERT_EQ(M().live.queryState(0), 1);
    ASSERT_EQ(*M().live.lastRecord, -1);
    ASSERT_LE(*M().live.firstRecord, -3);
    TraceRecord newest, before;
    M().live.readRecord(-1, &newest);
    M().live.readRecord(-2, &before);
    EXPECT_EQ(newest.raw[0] & 0x18, 0x10);
    EXPECT_EQ(before.raw[0] & 0x18, 0x18);
    EXPECT_GT(newest.time, before.time);
    // The list shows the port's first lines by default: p.3 and p.4 high, then p.4 alone.
    WindowRecord* w = Open("Port.List");
    ASSERT_NE(w, nullptr);
    const std::string header = HeaderLine(w, 1);
    EXPECT_NE(header.find("p.0 p.1 p.2 p.3 p.4"), std::string::npos) << header;
    std::string newestRow, beforeRow;
    for (int row = 0; row < 40; ++row) {
        const std::string text = Line(w, row, true);
        if (text.rfind("-0000000001", 0) == 0) newestRow = text;
        if (text.rfind("-0000000002", 0) == 0) beforeRow = text;
    }
    const std::size_t p3 = header.find("p.3"), p4 = header.find("p.4");
    ASSERT_GT(newestRow.size(), p4) << newestRow;
    EXPECT_EQ(newestRow.substr(p3, 3), "   ") << newestRow;
    EXPECT_EQ(newestRow.substr(p4, 3), "p.4") << newestRow;
    EXPECT_EQ(beforeRow.substr(p3, 7), "p.3 p.4") << beforeRow;
    // Init clears the ring.
    ASSERT_EQ(Run("Port.Init"), "");
    EXPECT_EQ(PORT_SimCount(), 0u);
}

// View and STATistic of the group show the port's own records: the levels of record -1 and the
// distribution of p.3 and p.4 over the recording.
TEST_F(PortSimulator, ViewAndStatisticReadThePortsRecords) {
    Record();
    ASSERT_EQ(Run("Port.View -1. p.3 p.4"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TRACE_ViewRecord(w), -1);
    std::vector<std::string> lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    const std::size_t p3 = lines[0].find("p.3"), p4 = lines[0].find("p.4");
    ASSERT_NE(p4, std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("-000001", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(p3, 3), "   ") << lines[1];
    EXPECT_EQ(lines[1].substr(p4, 3), "p.4") << lines[1];
    TRACE_ViewStep(w, -1);
    lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(p3, 7), "p.3 p.4") << lines[1];
    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("Port.STATistic.DistriB p.3 p.4"), "");
    ASSERT_NE(TRACE_LastStatView(), nullptr);
    EXPECT_EQ(TRACE_LastStatView()->ctx.source, &M().live);
    std::string all;
    for (const std::string& l : TRACE_StatViewLines(*TRACE_LastStatView())) all += l + "\n";
    EXPECT_NE(all.find("p.3=0x1 p.4=0x1"), std::string::npos) << all;
    EXPECT_NE(all.find("p.3=0x0 p.4=0x1"), std::string::npos) << all;
    WIN_ResetWindowRecords();
}

// An expression's value as a running command sees it.
std::int64_t Eval(const std::string& expression) {
    HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
    PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(EMU_DebuggerDescriptor()->functionTable));
    const int mode = CBF_ExecuteMode();
    CBF_SetExecuteMode(1);
    PAR_Interpret(expression.c_str(), 0);
    CBF_SetExecuteMode(mode);
    return PAR_Result().value.i;
}

TEST_F(PortSimulator, GetReadsTheCurrentInputs) {
    ASSERT_EQ(Run("Port.SET p.5 High p.6 Low"), "");
    EXPECT_EQ(Eval("P.GET(\"p.5\")"), 1);
    EXPECT_EQ(Eval("P.GET(\"p.6\")"), 0);
    EXPECT_EQ(Eval("P.STATE()"), PORT_SLAVE);
    EXPECT_EQ(Run("PRINT P.GET(\"nosuch\")"), "##ANA_NOSCHAN");
    // The Get window shows the same levels as HIGH and LOW, read anew at each redraw.
    WindowRecord* w = Open("Port.Get");
    ASSERT_NE(w, nullptr);
    std::vector<std::string> lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    const std::size_t p5 = lines[0].find(" p.5 ") + 1, p6 = lines[0].find(" p.6 ") + 1;
    EXPECT_EQ(lines[1].rfind("direct ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(p5, 4), "HIGH") << lines[1];
    EXPECT_EQ(lines[1].substr(p6, 4), "LOW ") << lines[1];
    EXPECT_GT(p6, p5);
    ASSERT_EQ(Run("Port.SET p.5 Low p.6 High"), "");
    lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(p5, 4), "LOW ") << lines[1];
    EXPECT_EQ(lines[1].substr(p6, 4), "HIGH") << lines[1];
    WIN_ResetWindowRecords();
    // The Analyzer has no live inputs of its own: its Get window stays grey beside the port's.
    w = Open("Analyzer.Get");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(TRACE_ViewLines(w).empty());
    WIN_ResetWindowRecords();
}

TEST_F(PortSimulator, EmulatorSetupIsLockedAndNamesAreChecked) {
    for (const char* line : {"Port.Rate 2500000.", "Port.Mode 100MHZ ON", "Port.Enable Running", "Port.TRIGGER",
                             "Port.SELect p.40", "Port.TSYNC.SELect p.1 High", "Port.TDelay 10%", "Port.ASYNC.Mode SYNC"})
        EXPECT_EQ(Run(line), "##cbf_lockcomm") << line;
    EXPECT_EQ(Run("Port.SET nosuch High"), "##ANA_NOSCHAN");
    const std::vector<std::string> lines = Stored("PORT");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PORT.RESET"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "PORT.RATE TRANSIENT"), lines.end());   // not on the simulator
}

class PortEmulator : public RunControl {
protected:
    std::uint8_t hardwareState = 1;
    std::vector<std::uint8_t> configure;   // the last configure record sent
    void SetUp() override {
        RunControl::SetUp();
        AttachController();
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] == PORT_MSG_STATE) {
                m->bytes[149] = hardwareState;
                LINK_Put32(m, 168, 500);
                LINK_Put32(m, 188, 65536);
            }
            if (m->bytes[LM_COMMAND] == PORT_MSG_COMMAND && m->bytes[16] == PORT_CMD_CONFIGURE)
                configure.assign(m->bytes, m->bytes + 216);
        };
        EMU_TraceHooks().reset();
    }
};

TEST_F(PortEmulator, GetShowsTheLanesOfTheStateReplyOrNothingWhenItFails) {
    emu.onMessage = [inner = emu.onMessage](LinkMessage* m) {
        inner(m);
        if (m->bytes[LM_COMMAND] == PORT_MSG_STATE) LINK_Put32(m, 152, 0x00001010);   // p.4 and p.12 high
    };
    ASSERT_EQ(Run("Port.Get"), "");
    WindowRecord* w = WIN_WindowAt(0);
    const std::vector<std::string> lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    // Only the two lines of the reply's lanes are high, each HIGH under its label.
    for (const char* line : {" p.4 ", " p.12 "}) {
        const std::size_t at = lines[0].find(line) + 1;
        EXPECT_EQ(lines[1].substr(at, 4), "HIGH") << line << "\n" << lines[1];
    }
    std::size_t shown = 0;
    for (std::size_t at = lines[1].find("HIGH"); at != std::string::npos; at = lines[1].find("HIGH", at + 1)) ++shown;
    EXPECT_EQ(shown, 2u) << lines[1];
    emu.statusFor[PORT_MSG_STATE] = 2;
    EXPECT_TRUE(TRACE_ViewLines(w).empty());
    WIN_ResetWindowRecords();
}

TEST_F(PortEmulator, RateSizeAndTrigger) {
    ASSERT_EQ(M().state, PORT_SLAVE);
    EXPECT_EQ(M().size, 65535);
    EXPECT_EQ(Run("Port.Rate 3000000."), "##cbf_serror");
    EXPECT_EQ(PORT_Settings().rate, 50000000u);
    ASSERT_EQ(Run("Port.Rate 2500000."), "");
    EXPECT_EQ(PORT_Settings().rate, 2500000u);
    EXPECT_EQ(PORT_Settings().rateKind, PORT_RATE_FIX);
    ASSERT_EQ(Run("Port.Mode 100MHZ ON"), "");
    ASSERT_EQ(Run("Port.SIZE 1000."), "");
    EXPECT_EQ(M().size, 1000);
    EXPECT_EQ(Run("Port.SIZE 1."), "##cbf_valtoosmall");
    const std::vector<std::string> lines = Stored("PORT");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PORT.SIZE 1000."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PORT.MODE.100MHZ ON"), lines.end());
    // The stored lines replay.
    for (const std::string& l : lines) EXPECT_EQ(Run(l), "") << l;
    EXPECT_EQ(M().size, 1000);
    EXPECT_EQ(PORT_Settings().mhz100, 1);
    // The trigger goes to the hardware; the state follows the poll.
    ASSERT_EQ(Run("Port.Arm"), "");
    EXPECT_EQ(M().state, PORT_ARMED);
    hardwareState = 2;
    ASSERT_EQ(Run("Port.TRIGGER"), "");
    EXPECT_EQ(M().state, PORT_ARMED);
    EXPECT_EQ(emu.headers.back()[16], PORT_CMD_TRIGGER);
    hardwareState = 3;
    EMU_TraceHooks().statePolled();
    EXPECT_EQ(M().state, PORT_TRIGGERED);
    EXPECT_EQ(WIN_MessageLineText(), "port analyzer triggerd");
}

// The trigger and line set-up reaches the configure record by sample bit: direct lines their own,
// multiplexed lines 32 + their slot; the STOre lines bring the same settings back after a reset.
TEST_F(PortEmulator, SetupReachesTheConfigureRecordAndStoresBack) {
    const std::vector<std::string> setup = {
        "Port.SELect p.40 p.3 p.41 p.40",   // direct lines and repeats dropped
        "Port.TSYNC.SELect p.2 Rising p.41 Falling p.50 High",
        "Port.CSELect p.60",                // takes the next free slot
        "Port.TSelect BusB ON",
        "Port.TOut Trigger ON",
        "Port.TPreDelay 30%",
        "Port.TDelay 2.us",
        "Port.TWidth 100.ns",
        "Port.TCount 5.",
        "Port.ASYNC.Mode SYNC",
        "Port.ASYNC.Data 0y1X0X0000",
        "Port.ASYNC.DataPOL -",
        "Port.ASYNC.Time 1.us",
    };
    for (const std::string& line : setup) ASSERT_EQ(Run(line), "") << line;
    const PortSettings s = PORT_Settings();
    EXPECT_EQ(s.select, (std::vector<std::int32_t>{40, 41, 50, 60}));
    ASSERT_EQ(configure.size(), 216u);
    auto word64 = [&](int at) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | configure[static_cast<std::size_t>(at + i)];
        return v;
    };
    const std::uint64_t used = (1ull << 2) | (1ull << 33) | (1ull << 34);
    EXPECT_EQ(~word64(48), used);                                     // don't-care
    EXPECT_EQ(word64(56), (1ull << 2) | (1ull << 34));                // High or Rising
    EXPECT_EQ(word64(92), (1ull << 2) | (1ull << 33));                // an edge
    EXPECT_EQ(static_cast<std::int8_t>(configure[30]), 35);           // the clock line's slot 3
    EXPECT_EQ(configure[65], 1);                                      // TSelect BusB
    EXPECT_EQ(configure[110], 1);                                     // TOut Trigger
    EXPECT_EQ(configure[70], 3);                                      // a share in thousandths
    EXPECT_EQ(configure[36], 2);                                      // ASYNC SYNC
    EXPECT_EQ(configure[32], 0x50);                                   // ASYNC.Data mask
    EXPECT_EQ(configure[33], 0x80);
    EXPECT_EQ(configure[38], 1);                                      // DataPOL -
    EXPECT_EQ(configure[144], 8);                                     // slot 0: line 40
    EXPECT_EQ(configure[150], 28);                                    // slot 3: line 60
    const std::vector<std::string> lines = Stored("PORT");
    for (const char* expected : {"PORT.SELECT p.40 p.41 p.50 p.60", "PORT.CSELECT p.60", "PORT.TSELECT BUSB ON",
                                 "PORT.TPREDELAY 30%", "PORT.TCOUNT 5.", "PORT.TSYNC.SELECT p.2 RISING p.41 FALLING p.50 HIGH",
                                 "PORT.TOUT TRIGGER ON", "PORT.ASYNC.MODE SYNC", "PORT.ASYNC.DATA 0y1X0X0000",
                                 "PORT.ASYNC.DATAPOL - "})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    ASSERT_EQ(Run("Port.RESet"), "");
    EXPECT_TRUE(PORT_Settings().select.empty());
    for (const std::string& l : lines) EXPECT_EQ(Run(l), "") << l;
    const PortSettings& again = PORT_Settings();
    EXPECT_EQ(again.select, s.select);
    EXPECT_EQ(again.clockLine, s.clockLine);
    EXPECT_EQ(again.tselect, s.tselect);
    EXPECT_EQ(again.tout, s.tout);
    EXPECT_EQ(again.delay.time, s.delay.time);
    EXPECT_EQ(again.preDelay.share, 30);
    EXPECT_EQ(again.width, 1280u);
    EXPECT_EQ(again.tsync.size(), 3u);
    EXPECT_EQ(again.asyncData, s.asyncData);
    EXPECT_EQ(again.asyncDataMask, s.asyncDataMask);
    EXPECT_EQ(again.asyncTime, s.asyncTime);
    // SIMPLE keeps only TSYNC as the source and the delays at their defaults.
    ASSERT_EQ(Run("Port.TSYNC.SIMPLE p.2 Low"), "");
    EXPECT_EQ(PORT_Settings().preDelay.share, AMOD_DELAY_DEFAULT);
    EXPECT_EQ(PORT_Settings().tselect[PORT_TS_BUSB], 0);
    // A SELect that drops a TSYNC line's slot drops the line from TSYNC, and the clock line.
    ASSERT_EQ(Run("Port.TSYNC.SELect p.41 Rising p.2 High"), "");
    ASSERT_EQ(Run("Port.SELect p.40"), "");
    ASSERT_EQ(PORT_Settings().tsync.size(), 1u);
    EXPECT_EQ(PORT_Settings().tsync[0].line, 2);
    EXPECT_EQ(PORT_Settings().clockLine, -1);
}

TEST_F(PortEmulator, SetupErrorsChangeNothing) {
    struct Case {
        const char* line;
        const char* key;
    };
    const Case cases[] = {
        {"Port.TWidth 64001.", "##cbf_valtoolarge"},
        {"Port.TWidth -1.", "##cbf_valtoosmall"},
        {"Port.TPreDelay 1001%", "##cbf_serror"},
        {"Port.TCount -3.", "##cbf_valtoosmall"},
        {"Port.TSYNC.SELect nosuch High", "##ANA_NOSCHAN"},
        {"Port.TSelect BusE ON", "##cbf_invkeyw"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.key) << c.line;
    EXPECT_EQ(PORT_Settings().width, 0u);
    EXPECT_TRUE(PORT_Settings().tsync.empty());
    // 32 multiplexer slots, then no more.
    std::string all = "Port.SELect";
    for (int l = 32; l < 64; ++l) all += " p." + std::to_string(l);
    ASSERT_EQ(Run(all), "");
    EXPECT_EQ(Run("Port.SELect" + all.substr(11) + " p.64"), "##cbf_valtoolarge");
    EXPECT_EQ(Run("Port.CSELect p.70"), "#port_nofreemux");
    EXPECT_EQ(PORT_Settings().clockLine, -1);
}

TEST_F(PortEmulator, ViewsShowTheSettingsAndRunThePortsCommands) {
    winsupport::FreshDisplay(true, 160, 60);
    ASSERT_EQ(Run("Port.TPreDelay 50%"), "");
    ASSERT_EQ(Run("Port.TView"), "");
    ASSERT_GT(WIN_WindowCount(), 0);
    WindowRecord* w = WIN_WindowAt(0);
    w->checkProc(w);
    std::vector<std::string> texts;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->procedure == WIN_FieldStringText) texts.push_back(static_cast<const char*>(f->variable));
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "50%");
    EXPECT_EQ(texts[1], std::to_string((65535 / 2 + 500 * 1000) / 65535) + "%");   // 500 records done
    EXPECT_EQ(texts[2], "DEFAULT");
    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("Port.ASYNC"), "");
    w = WIN_WindowAt(0);
    // DATA bit 0's choices of 0 and of 1 (parameter 0x200).
    const FormField *zero = nullptr, *one = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (f->procedure && f->parameter == 0) zero = f;
        if (f->procedure && f->parameter == 0x200) one = f;
    }
    ASSERT_TRUE(zero && one);
    WIN_ActivateField(w, zero);   // X -> 0
    EXPECT_EQ(PORT_Settings().asyncDataMask, 0xFE);
    EXPECT_EQ(WIN_FieldChoiceState(zero), 1);
    WIN_ActivateField(w, one);   // 0 -> 1
    EXPECT_EQ(PORT_Settings().asyncData, 1);
    EXPECT_EQ(WIN_FieldChoiceState(zero), 0);
    WIN_ResetWindowRecords();
}

TEST_F(PortEmulator, TimingLinesShowTheTriggerAndThePopupRunsThePortsCommands) {
    winsupport::FreshDisplay(true, 160, 40);
    ASSERT_EQ(Run("Port.TSYNC.SELect p.3 High"), "");
    ASSERT_EQ(Run("Port.Timing p.3 p.4 p.40"), "");
    WindowRecord* w = WIN_WindowAt(0);
    const TimingView& v = *TRACE_TimingViewOf(w);
    EXPECT_EQ(TRACE_TimingMarkerText(v, v.lines[0]), "11");
    EXPECT_EQ(TRACE_TimingMarkerText(v, v.lines[1]), "  ");
    // p.40 is a multiplexed line without a slot: Select gives it one.
    EXPECT_EQ(LinePopup(w, 2)[2], "Select");
    ASSERT_EQ(RunEntry(w, "Select"), 1);
    EXPECT_EQ(PORT_Settings().select, std::vector<std::int32_t>{40});
    EXPECT_EQ(LinePopup(w, 2)[2], "Select+");
    EXPECT_EQ(LinePopup(w, 0)[2], "Select-");
    LinePopup(w, 1);
    ASSERT_EQ(RunEntry(w, "[:compound]Count"), 1);
    EXPECT_EQ(PORT_Settings().clockLine, 4);
    EXPECT_EQ(LinePopup(w, 1)[3], "[:compound]Count+");
    ASSERT_EQ(RunEntry(w, "[:FALLINGEDGE]Falling"), 1);
    ASSERT_EQ(PORT_Settings().tsync.size(), 1u);
    EXPECT_EQ(PORT_Settings().tsync[0].line, 4);
    EXPECT_EQ(PORT_Settings().tsync[0].condition, AMOD_COND_FALLING);
    // The record popup runs the port's own group, not the probe's "P.".
    TRACE_TimingViewOf(w)->scale = TS_RECORDS;
    TRACE_TimingViewOf(w)->cursorRecord = -2;
    EXPECT_EQ(TRACE_TimingRefCommand(w, false), "PORT.REF -2.");
    WIN_ResetWindowRecords();
}

// SAVE writes the recording in the common data file format, plain or packed; LOAD brings it back
// as the file source, record for record; EXPORT writes the port lines as a testbench.
TEST_F(PortSimulator, DataFilesRoundTripAndExport) {
    ASSERT_EQ(Run("Port.Arm"), "");
    const std::uint64_t t0 = SIM_Now();
    for (int k = 1; k <= 5; ++k) {
        SIM_AdvanceTimeTo(t0 + 1000 * static_cast<std::uint64_t>(k));
        ASSERT_EQ(Run(std::string("Port.SET p.3 ") + (k % 2 ? "High" : "Low") + " p.9 High"), "");
    }
    EXPECT_EQ(Run("Port.SAVE " + dir + "p.ad"), "#ana_isarmed");
    ASSERT_EQ(Run("Port.OFF"), "");
    ASSERT_EQ(Run("Port.SAVE " + dir + "p.ad"), "");
    ASSERT_EQ(Run("Port.SAVE " + dir + "pp.ad /PACK"), "");
    TraceSource& live = M().live;
    live.queryState(0);
    const std::int32_t first = *live.firstRecord, last = *live.lastRecord;
    ASSERT_LT(first, last);
    for (const char* name : {"p.ad", "pp.ad"}) {
        ASSERT_EQ(Run(std::string("Port.LOAD ") + dir + name), "") << name;
        TraceSource& file = M().file;
        ASSERT_EQ(file.queryState(0), 1);
        ASSERT_EQ(*file.firstRecord, first);
        ASSERT_EQ(*file.lastRecord, last);
        for (std::int32_t n = first; n <= last; ++n) {
            TraceRecord a, b;
            live.readRecord(n, &a);
            file.readRecord(n, &b);
            EXPECT_EQ(std::vector<std::uint8_t>(a.raw, a.raw + 8), std::vector<std::uint8_t>(b.raw, b.raw + 8)) << n;
            EXPECT_EQ(a.time, b.time) << n;
            EXPECT_EQ(b.recordState[2], 129);
        }
    }
    // A file that is none: nothing loaded, the message of the format.
    std::ofstream(dir + "bad.ad") << "not a port analyzer file";
    EXPECT_EQ(Run("Port.LOAD " + dir + "bad.ad"), "#ana_invmagic");
    EXPECT_EQ(M().file.queryState(0), -1);
    ASSERT_EQ(Run("Port.EXPORT " + dir + "p.vhd p.3 p.9"), "");
    std::ifstream in(dir + "p.vhd");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("P_3 : out std_logic;"), std::string::npos) << text;
    EXPECT_NE(text.find("P_9 : out std_logic"), std::string::npos);
}

// A Mux-rate file: each record shows the multiplexer words of its run, from the run's start.
TEST_F(PortSimulator, MuxRateFileRecordsGatherTheirRun) {
    ZbFileHeader h{};
    h.rateMode = 2;
    h.count = 4;
    h.last = -1;
    std::array<std::int32_t, ZB_LINES> map{};
    std::vector<std::uint8_t> bytes(ZB_FILE_RECORDS);
    ZB_PutFileHeader(h, map, bytes.data());
    const std::uint8_t flags[] = {0, 1, 2, 0};   // oldest first: a run of three, then one of one
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::uint8_t rec[ZB_FILE_RECORD_BYTES] = {};
        const std::uint64_t time = 500 + k;
        std::memcpy(rec, &time, 8);
        const std::uint32_t word = 0x10 * (k + 1);
        std::memcpy(rec + 12, &word, 4);
        rec[16] = flags[k];
        bytes.insert(bytes.end(), rec, rec + sizeof rec);
    }
    std::ofstream(dir + "mux.ad", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(Run("Port.LOAD " + dir + "mux.ad"), "");
    auto words = [&](std::int32_t n) {
        TraceRecord r{};
        M().file.readRecord(n, &r);
        std::vector<std::uint32_t> w(3);
        std::memcpy(w.data(), r.raw + 4, 12);
        return w;
    };
    EXPECT_EQ(words(-3), (std::vector<std::uint32_t>{0x10, 0x20, 0x30}));
    EXPECT_EQ(words(-2), (std::vector<std::uint32_t>{0x10, 0x20, 0x30}));
    EXPECT_EQ(words(-1), (std::vector<std::uint32_t>{0x40, 0, 0}));
    TraceRecord r{};
    M().file.readRecord(-1, &r);
    EXPECT_EQ(r.recordState[2], 129 + 0x20);
}

}  // namespace

class PortDisplays : public PortSimulator {
protected:
    // A TAP reset on the port: p.4 (TMS) high, then six clocks on p.3 (TCK), each high for 500 units.
    void RecordTapReset() {
    ASSERT_EQ(Run("Port.Arm"), "");
    std::uint64_t t = SIM_Now() + 1000;
    SIM_AdvanceTimeTo(t);
    ASSERT_EQ(Run("Port.SET p.4 High"), "");
    for (int clock = 0; clock < 6; ++clock) {
        SIM_AdvanceTimeTo(t += 1000);
        ASSERT_EQ(Run("Port.SET p.3 High"), "");
        SIM_AdvanceTimeTo(t += 500);
        ASSERT_EQ(Run("Port.SET p.3 Low"), "");
    }
    ASSERT_EQ(Run("Port.OFF"), "");
    }
};

// The shared display commands run on the port's own records: Find and FindAll find the clock's
// high levels, GOTO and REF set its record numbers, the protocol decoder follows the TAP reset,
// ComPare holds the live data against a saved file; the port has no bus cycles, so neither
// COVerage nor DisConfig.
TEST_F(PortDisplays, CommandsReadThePortsRecords) {
    RecordTapReset();
    ASSERT_EQ(M().live.queryState(0), 1);
    ASSERT_EQ(*M().live.firstRecord, -14);   // the levels at the start, then a record per change
    TraceSource& live = M().live;
    ASSERT_EQ(Run("Port.Find p.3 1"), "");
    EXPECT_EQ(*live.currentRecord, -12);   // the first clock, after TMS rose at -13
    ASSERT_EQ(Run("Port.GOTO -3."), "");
    EXPECT_EQ(*live.currentRecord, -3);
    ASSERT_EQ(Run("Port.REF -4."), "");
    EXPECT_EQ(*live.refRecord, -4);
    ASSERT_EQ(Run("Port.FindAll p.3 1"), "");
    Draw(WIN_WindowAt(0));
    EXPECT_EQ(*TRACE_LastFindAll(), (std::vector<std::int32_t>{-12, -10, -8, -6, -4, -2}));
    WindowRecord* w = Open("Port.PROtocol.List JTAG p.3 p.4 p.5 p.6");
    ASSERT_NE(w, nullptr);
    const std::string states = Lines(w, 6);
    EXPECT_NE(states.find("-12   TMS=1 TDI=0 TDO=0      Select-DR-Scan"), std::string::npos) << states;
    EXPECT_NE(states.find("-2   TMS=1 TDI=0 TDO=0      Test-Logic-Reset"), std::string::npos) << states;
    w = Open("Port.Timing p.3 p.4");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TRACE_TimingViewOf(w)->source, &live);
    w = Open("Port.Chart.DistriB p.3 p.4");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TRACE_TimingViewOf(w)->source, &live);
    ASSERT_EQ(Run("Port.SAVE " + dir + "p.ad"), "");
    ASSERT_EQ(Run("Port.LOAD " + dir + "p.ad"), "");
    ASSERT_EQ(Run("Port.ComPare p.3 p.4 /FILE"), "");
    EXPECT_EQ(WIN_MessageLineText().rfind("no difference", 0), 0u) << WIN_MessageLineText();
    // The file one record on: the clock differs at once.
    ASSERT_EQ(Run("Port.ComPare (-13.)--(-1.) -12. p.3 /FILE"), "");
    EXPECT_NE(WIN_MessageLineText().find("difference  p.3  found"), std::string::npos) << WIN_MessageLineText();
    EXPECT_EQ(Run("Port.COVerage.List"), "##cbf_invcomm");
    EXPECT_EQ(Run("Port.DisConfig.RESet"), "##cbf_invcomm");
    WIN_ResetWindowRecords();
}

// A window opened from the group carries its name; from the Trace group the trace's.
TEST_F(PortDisplays, WindowsCarryTheGroupsName) {
    RecordTapReset();
    const std::pair<const char*, const char*> cases[] = {
        {"Port.List", "Port.List"},
        {"Port.Timing p.3", "Port.Timing"},
        {"Port.Chart.DistriB p.3", "Port.Chart"},
        {"Port.View -2. p.3", "Port.View"},
        {"Port.Get p.3", "Port.Get"},
        {"Port.STATistic.DistriB p.3", "Port.STATistic.DistriB"},
        {"Port.FindAll p.3 1", "Port.FindAll"},
        {"Port.PROtocol.List JTAG p.3 p.4 p.5 p.6", "Port.PROtocol.List"},
        {"Trace.List", "Trace.List"},
    };
    for (const auto& [command, title] : cases) {
        WindowRecord* w = Open(command);
        ASSERT_NE(w, nullptr) << command;
        EXPECT_EQ(w->title, title) << command;
    }
    WIN_ResetWindowRecords();
}
