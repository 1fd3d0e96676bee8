// The probe trace method on the modelled probe: the debugger's group Probe and Trace method
// Probe, with settings and recordings of their own beside the device "ZB::", the sharing of the
// probe with the device, the STOre lines and the files through the method's trace sources.
#include "probe_fixture.h"
#include "timing_popup.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../win/win_support.h"
#include "core/files/packed.h"
#include "core/numformat.h"
#include "core/timing.h"
#include "debug/device.h"
#include "debug/trace_hooks.h"
#include "instruments/analyzers/probe_method.h"
#include "instruments/probe/probe_file.h"
#include "support/tool_output.h"
#include "trace/analyzer.h"
#include "trace/display/disconfig.h"
#include "trace/search/search.h"
#include "trace/methods/pod.h"
#include "trace/source.h"
#include "trace/state_window.h"
#include "trace/trace_group.h"
#include "win/form.h"
#include "win/window.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProbeMethod : public ProbeFixture {
protected:
    void SetUp() override {
        ProbeFixture::SetUp();
        Start();
        PROBE_Reset(1);
    }
    static std::string RunB(const std::string& text) { return RunIn(EMU_DebuggerDescriptor(), text); }
    static std::int64_t EvalB(const std::string& expression) { return EvalIn(EMU_DebuggerDescriptor(), expression); }
    // The method's settings.
    static ZbSettings Settings() {
        ZbUserScope user(ZB_USER_METHOD);
        return ZB().s;
    }
    static std::int8_t State() { return PROBE_Module().state; }
    static void Record(int n, const std::vector<std::pair<int, std::uint64_t>>& levels = {}) {
        RecordWith(RunB, "Probe", n, levels);
    }
    static std::pair<std::int32_t, std::int32_t> Range(TraceSource* s) {
        s->queryState(0);
        return {*s->firstRecord, *s->lastRecord};
    }
    static std::uint32_t Lanes(TraceSource* s, std::int32_t n) {
        TraceRecord r{};
        s->readRecord(n, &r);
        return r.data[0] | r.data[1] << 8 | r.data[2] << 16 | static_cast<std::uint32_t>(r.data[3]) << 24;
    }
    static std::vector<std::string> StoredB() { return StoredIn(EMU_DebuggerDescriptor(), "B::", "PROBE"); }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    void SetUpRecording() {
        ASSERT_EQ(RunB("Probe.Rate 10000000."), "");
        ASSERT_EQ(RunB("Probe.SIZE 100."), "");
        ASSERT_EQ(RunB("Probe.TDelay 1ms"), "");
    }
    // The first body row of a list window as it draws it, its fixed columns included.
    static std::string FirstRow(WindowRecord* w) {
        WindowRecord* saved = WIN_CurrentWindow();
        WIN_SetCurrentWindow(w);
        w->redraw(w);
        WIN_SetCurrentWindow(saved);
        std::string s;
        for (int c = -w->maxFixedColumns; c < w->bufferColumns - w->maxFixedColumns; ++c)
            s += static_cast<char>(WIN_CellChar(w->bodyOrigin[c]));
        return s;
    }
    // A recording of 100 samples through the trace method: the lines low, then 0x5A from sample 50.
    void RecordThroughTheMethod() {
        ASSERT_EQ(RunB("Trace.METHOD Probe"), "");
        ASSERT_EQ(RunB("Trace.Init"), "");
        const std::uint64_t t0 = LINK_ProbeModelTime() + kPeriod;
        LINK_ProbeModelLines(t0, 0);
        ASSERT_EQ(RunB("Trace.Arm"), "");
        LINK_ProbeModelLines(t0 + 50 * kPeriod, 0x5A);
        LINK_ProbeModelLines(t0 + 99 * kPeriod + 1, 0x5A);
        ASSERT_EQ(RunB("Trace.OFF"), "");
    }
};

TEST_F(ProbeMethod, WithoutAProbeArmDoesNothingAndTheMethodStaysLocked) {
    Start("34");
    PROBE_Reset(1);
    EXPECT_EQ(State(), ZB_NO_PROBE);
    const std::size_t sent = LINK_ProbeModelLog().codes.size();
    EXPECT_EQ(RunB("Probe.Arm"), "");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(State(), ZB_NO_PROBE);
    EXPECT_EQ(LINK_ProbeModelLog().codes.size(), sent);
    EXPECT_EQ(EvalB("PROBE()"), 0);
    EXPECT_EQ(RunB("Trace.METHOD Probe"), "##cbf_lockcomm");
    EXPECT_FALSE(POD_Units().probe);   // the POD window shows no probe pods
    Start();
    PROBE_Reset(1);
    EXPECT_TRUE(POD_Units().probe);
}

TEST_F(ProbeMethod, TheMethodHasItsOwnSettingsAndRefusesARateOfZero) {
    EXPECT_EQ(State(), ZB_DISABLED);
    EXPECT_EQ(EvalB("PROBE()"), 1);
    ASSERT_EQ(RunB("Probe.Rate 20ns"), "");   // 256 time units
    EXPECT_EQ(Settings().rateMode, ZB_RATE_FIX);
    EXPECT_EQ(Settings().rate, 50000000u);
    EXPECT_EQ(ZB().s.rateMode, ZB_RATE_TRANSIENT);   // the device's are untouched
    EXPECT_EQ(RunB("Probe.Rate 0."), "##cbf_valtoosmall");
    EXPECT_EQ(RunB("Probe.Rate 0ns"), "##cbf_serror");
    EXPECT_EQ(Settings().rate, 50000000u);
    // A Fix rate above 50 MHz takes the mode back to 100MHZ.
    ASSERT_EQ(RunB("Probe.Rate 100000000."), "");
    ASSERT_EQ(RunB("Probe.Mode 200MHZ"), "");
    EXPECT_EQ(Settings().clockMode, ZB_CLOCK_100);
}

TEST_F(ProbeMethod, SizeCountsSamplesAndStoreWritesTheMethodsLines) {
    ASSERT_EQ(RunB("Probe.Mode 200MHZ"), "");
    ASSERT_EQ(RunB("Probe.SIZE 1000."), "");
    EXPECT_EQ(Settings().size, 500);
    EXPECT_EQ(RunB("Probe.SIZE 0."), "##cbf_valtoosmall");
    EXPECT_EQ(RunB("Probe.SIZE 524287."), "##cbf_valtoolarge");
    EXPECT_EQ(Settings().size, 500);
    ASSERT_EQ(RunB("Probe.TPreDelay 30%"), "");
    ASSERT_EQ(RunB("Probe.AutoArm ON"), "");
    const auto lines = StoredB();
    EXPECT_TRUE(Has(lines, "P.RESET"));
    EXPECT_TRUE(Has(lines, "P.SIZE 1000."));
    EXPECT_TRUE(Has(lines, "P.MODE 200MHZ"));
    EXPECT_TRUE(Has(lines, "P.AUTOARM ON"));
    EXPECT_TRUE(Has(lines, "P.TPREDELAY 30%"));
    EXPECT_TRUE(Has(lines, "P.TDELAY DEFAULT"));
}

TEST_F(ProbeMethod, TsyncSimpleResetsTheDelaysAndSelectKeepsThem) {
    for (const auto& [command, kept] : {std::pair{"Probe.TSYNC.SELect x.0 High", true},
                                        std::pair{"Probe.TSYNC.SIMPLE x.0 High", false}}) {
        ASSERT_EQ(RunB("Probe.TPreDelay 30%"), "");
        ASSERT_EQ(RunB("Probe.TDelay 1ms"), "");
        ASSERT_EQ(RunB(command), "");
        EXPECT_EQ(Settings().preDelay.share == 30, kept) << command;
        EXPECT_EQ(Settings().delay.share == AMOD_DELAY_TIME, kept) << command;
        EXPECT_EQ(Settings().tsync[0].line, 0);
    }
}

TEST_F(ProbeMethod, WhileTheDeviceHoldsTheProbeTheMethodSees48AndIsLocked) {
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(State(), ZB_HELD);
    EXPECT_EQ(EvalB("PROBE()"), 0);
    EXPECT_EQ(RunB("Probe.Arm"), "##cbf_lockcomm");
    EXPECT_EQ(RunB("POD.RESet"), "##cbf_lockcomm");
    EXPECT_EQ(RunB("STOre " + dir + "s.cmm PROBE"), "##cbf_lockcomm");
    // A reset of the method changes nothing while the device holds the probe.
    PROBE_Reset(1);
    EXPECT_EQ(State(), ZB_HELD);
    // The device lets go: the method's commands are free again, the method disabled.
    ASSERT_EQ(Run("Analyzer.DISable"), "");
    EXPECT_EQ(State(), ZB_DISABLED);
    EXPECT_EQ(RunB("Probe.Arm"), "");
    EXPECT_EQ(State(), ZB_ARM);
    // Now the method holds it: the device's analyzer is the locked one.
    EXPECT_EQ(Run("Analyzer.Arm"), "##cbf_lockcomm");
}

TEST_F(ProbeMethod, AutoArmRearmsATriggeredProbeAtTheNextStart) {
    ASSERT_EQ(RunB("Probe.AutoArm ON"), "");
    ASSERT_EQ(RunB("Probe.TRIGGER"), "");
    EMU_TraceHooks().programStarts();
    EXPECT_EQ(State(), ZB_ARM);
    EMU_TraceHooks().targetStopped();
    EXPECT_EQ(State(), ZB_OFF);
    // The device's own AutoArm is another switch.
    EXPECT_EQ(ZB().s.autoArm, 0);
}

TEST_F(ProbeMethod, TheStatePollReportsTheTriggerAndAutoTestRearms) {
    ASSERT_EQ(RunB("Probe.TSYNC.SIMPLE x.0 Rising"), "");
    SetUpRecording();
    LINK_ProbeModelLines(LINK_ProbeModelTime() + kPeriod, 0);
    ASSERT_EQ(RunB("Probe.Arm"), "");
    LINK_ProbeModelLines(LINK_ProbeModelTime() + 10 * kPeriod, 1);
    LINK_ProbeModelLines(LINK_ProbeModelTime() + 20 * kPeriod, 1);
    EMU_TraceHooks().statePolled();
    EXPECT_EQ(State(), ZB_TRIGGER);
    EXPECT_EQ(Shown(), "timing analyzer triggerd");
    // With AutoTEST the poll while running arms again, quietly.
    ASSERT_EQ(RunB("Probe.AutoTEST ON"), "");
    EMU_TraceHooks().pollWhileRunning();
    EXPECT_EQ(State(), ZB_ARM);
    // A trace display about to read switches the recording off; the polls wait for a quiet one.
    ANA_BreakAutoTest();
    EXPECT_EQ(State(), ZB_OFF);
    EXPECT_EQ(PROBE_Module().autoTest, 3);
    for (int poll = 0; poll < 3; ++poll) EMU_TraceHooks().pollWhileRunning();
    EXPECT_EQ(State(), ZB_OFF);
    EMU_TraceHooks().statePolled();
    EMU_TraceHooks().pollWhileRunning();
    EXPECT_EQ(State(), ZB_ARM);
}

TEST_F(ProbeMethod, TraceMethodProbeRecordsThroughTheMethodsSource) {
    SetUpRecording();
    ASSERT_EQ(RunB("Trace.METHOD Probe"), "");
    EXPECT_EQ(TRACE_Method(), TRACE_METHOD_PROBE);
    ASSERT_EQ(RunB("Trace.Init"), "");
    const std::uint64_t t0 = LINK_ProbeModelTime() + kPeriod;
    LINK_ProbeModelLines(t0, 0);
    ASSERT_EQ(RunB("Trace.Arm"), "");
    EXPECT_EQ(State(), ZB_ARM);
    LINK_ProbeModelLines(t0 + 50 * kPeriod, 0x5A);
    LINK_ProbeModelLines(t0 + 99 * kPeriod + 1, 0x5A);
    ASSERT_EQ(RunB("Trace.OFF"), "");
    TraceSource* live = TRACE_CurrentSource();
    EXPECT_EQ(live, &PROBE_Module().live);
    EXPECT_EQ(live->kind, TRACE_KIND_PROBE);
    EXPECT_EQ(Range(live), std::make_pair(-100, -1));
    EXPECT_EQ(Lanes(live, -1), 0x5Au);
    EXPECT_EQ(Lanes(live, -100), 0u);
    TraceRecord r{}, earlier{};
    live->readRecord(-1, &r);
    live->readRecord(-2, &earlier);
    EXPECT_EQ(r.time - earlier.time, kPeriod);
    EXPECT_EQ(r.status[1], ZB_REC_SAMPLE);
    EXPECT_EQ(EvalB("T.METHOD.PROBE()"), 1);
}

// Trace.List on method Probe lists the probe's lines by their names: a line's column shows its
// name while the line is high.
TEST_F(ProbeMethod, TraceListOnMethodProbeShowsTheProbesLines) {
    winsupport::FreshDisplay(true, 160, 60);
    SetUpRecording();
    RecordThroughTheMethod();
    if (HasFatalFailure()) return;
    WIN_NextWindowPos().height = 10;
    ASSERT_EQ(RunB("Trace.List x.1 x.2 -2.--1."), "");
    ASSERT_EQ(RunB("Probe.List x.3 -100.--99."), "");
    const std::string probeList = FirstRow(WIN_WindowAt(0)), traceList = FirstRow(WIN_WindowAt(1));
    EXPECT_NE(traceList.find("x.1"), std::string::npos) << traceList;   // high at -2
    EXPECT_EQ(traceList.find("x.2"), std::string::npos) << traceList;   // low
    EXPECT_EQ(probeList.find("x.3"), std::string::npos) << probeList;   // low before the change
    EXPECT_EQ(RunB("Trace.List p.3"), "##cbf_lockcomm");                // no port lines in these records
    WIN_ResetWindowRecords();
}

TEST_F(ProbeMethod, TimingShowsTheProbesLinesWithTheMethodsTriggerConditions) {
    winsupport::FreshDisplay(true, 160, 40);
    SetUpRecording();
    Record(100, {{0, 0x0}, {50, 0x5A}});
    ASSERT_EQ(RunB("Probe.TSYNC.SELect x.3 Low"), "");
    ASSERT_EQ(RunB("Probe.Timing x.1 x.3"), "");
    WindowRecord* w = WIN_WindowAt(0);
    EXPECT_EQ(NameRow(w, 0).substr(0, 2), "  ");
    EXPECT_EQ(NameRow(w, 1).substr(0, 2), "00");
    // The method's popup has neither Select nor Count; High sets the method's trigger.
    EXPECT_EQ(LinePopup(w, 0), (std::vector<std::string>{"[:namenew]Change Name", "[:remove]Remove Channel",
                                                          "[:STATICLOW]Low", "[:STATICHIGH]High", "[:FALLINGEDGE]Falling",
                                                          "[:RISINGEDGE]Rising", "No Trigger+"}));
    ASSERT_EQ(RunEntry(w, "[:STATICHIGH]High"), 1);
    EXPECT_EQ(Settings().tsync[0].line, 1);
    EXPECT_EQ(Settings().tsync[0].condition, AMOD_COND_HIGH);
    EXPECT_EQ(Settings().tsync[1].line, -1);
    EXPECT_EQ(ZB().s.tsync[0].line, -1);   // the device's settings stay
    // The window's menu bar runs the method's own commands.
    ASSERT_NE(w->buttonMenu, nullptr);
    for (const CommandEntry* e = w->buttonMenu; e->flags; ++e)
        if (std::string(e->help) == "[:on]Arm") {
            WIN_SetCurrentWindow(w);
            e->handler(e->value);
        }
    EXPECT_EQ(State(), ZB_ARM);
    WIN_ResetWindowRecords();
}

TEST_F(ProbeMethod, AFileOfA200MhzRecordingHoldsOneRecordPerTwoSamples) {
    ASSERT_EQ(RunB("Probe.SIZE 200."), "");
    ASSERT_EQ(RunB("Probe.Mode 200MHZ"), "");
    Record(100, {{0, 1}, {50, 3}});
    TraceSource* live = &PROBE_Module().live;
    const auto range = Range(live);
    const std::int32_t samples = range.second - range.first + 1;
    ASSERT_GT(samples, 0);
    ASSERT_EQ(samples % 2, 0);
    const std::string file = dir + "p.ad";
    ASSERT_EQ(RunB("Probe.SAVE " + file), "");
    EXPECT_EQ(ReadFile(file).size(), ZB_FILE_RECORDS + ZB_FILE_RECORD_BYTES * static_cast<std::size_t>(samples / 2));
    ASSERT_EQ(RunB("Probe.LOAD " + file), "");
    TraceSource* loaded = &PROBE_Module().file;
    EXPECT_EQ(loaded->queryState(0), 1);
    EXPECT_EQ(Range(loaded), range);
    for (std::int32_t n : {range.first, range.first + 1, range.second - 1, range.second}) {
        TraceRecord a{}, b{};
        live->readRecord(n, &a);
        loaded->readRecord(n, &b);
        EXPECT_EQ(Lanes(loaded, n), Lanes(live, n)) << n;
        EXPECT_EQ(a.time, b.time) << n;
    }
    TraceRecord r{};
    loaded->readRecord(range.second, &r);
    EXPECT_EQ(r.status[1], 134);
    // The device's file source has no file.
    EXPECT_EQ(ZB_FileSource()->state(0), -1);
}

TEST_F(ProbeMethod, PackedFilesExpandToTheirHeadsLengthAndAWrongLengthLoadsNothing) {
    SetUpRecording();
    Record(100, {{0, 0}, {40, 1}});
    const std::string packed = dir + "p.ad";
    ASSERT_EQ(RunB("Probe.SAVE " + packed + " /PACK"), "");
    std::vector<std::uint8_t> p = ReadFile(packed);
    ASSERT_GE(p.size(), COM_PACKED_HEADER);
    EXPECT_EQ(std::memcmp(p.data(), COM_PACKED_MAGIC, 4), 0);
    std::uint32_t size = 0;
    std::memcpy(&size, p.data() + 4, 4);
    EXPECT_EQ(size, 80u + 2112 + 17 * 100);
    LzwExpander* x = COM_LzwCreateExpander();
    std::vector<std::uint8_t> plain(size + COM_LZW_MAX_STRING);
    EXPECT_EQ(COM_LzwExpand(x, p.data() + COM_PACKED_HEADER, static_cast<int>(p.size() - COM_PACKED_HEADER), plain.data(),
                            static_cast<int>(size), static_cast<int>(plain.size())),
              static_cast<int>(size));
    COM_LzwFreeExpander(x);
    const std::uint32_t wrong = size + 17;
    std::memcpy(p.data() + 4, &wrong, 4);
    std::ofstream(dir + "bad.ad", std::ios::binary).write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
    ASSERT_EQ(RunB("Probe.LOAD " + packed), "");
    EXPECT_EQ(RunB("Probe.LOAD " + dir + "bad.ad"), "#com_unpackf");
    EXPECT_EQ(PROBE_Module().file.queryState(0), -1);
}

TEST_F(ProbeMethod, SaveAndExportRefuseAnArmedProbeAndLeaveNoFile) {
    SetUpRecording();
    ASSERT_EQ(RunB("Probe.Arm"), "");
    const std::string file = dir + "armed.ad";
    EXPECT_EQ(RunB("Probe.SAVE " + file), "#ana_isarmed");
    EXPECT_EQ(RunB("Probe.EXPORT " + file), "#ana_isarmed");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ProbeMethod, TheExportWritesEveryItemFirstThenOnlyChangesBehindOneWaitAndGhdlRunsIt) {
    SetUpRecording();
    Record(10, {{0, 1}, {5, 3}});
    ASSERT_EQ(RunB("Probe.EXPORT " + dir + "tb.vhd x.0 x.1 (-10.)--(-1.)"), "");
    const std::vector<std::uint8_t> b = ReadFile(dir + "tb.vhd");
    const std::string text(b.begin(), b.end());
    EXPECT_NE(text.find("\tbegin\n\t\tX_0 <= '1';\n\t\tX_1 <= '0';\n\t\twait for 500 ns;\n\n\t\tX_1 <= '1';\n\tend process;"),
              std::string::npos)
        << text;
    if (TEST_ToolOutput("command -v ghdl").empty()) GTEST_SKIP() << "ghdl not found";
    std::ofstream(dir + "wrap.vhd") << "library ieee;\nuse ieee.std_logic_1164.all;\nentity wrap is\nend wrap;\n"
                                       "architecture a of wrap is\n\tsignal x0, x1 : std_logic;\nbegin\n"
                                       "\tdut : entity work.testbench port map (X_0 => x0, X_1 => x1);\nend a;\n";
    const std::string run = TEST_ToolOutput("cd '" + dir + "' && ghdl -a tb.vhd wrap.vhd 2>&1 && ghdl -e wrap 2>&1 && "
                                            "ghdl -r wrap --stop-time=2us 2>&1; echo rc=$?");
    EXPECT_NE(run.find("rc=0"), std::string::npos) << run;
}


TEST_F(ProbeMethod, TheLiveInputsAreTheLanesLevelsNowWithoutTime) {
    LINK_ProbeModelLines(LINK_ProbeModelTime() + kPeriod, 0x0102);
    TraceRecord r{};
    ASSERT_EQ(PROBE_ReadLiveInputs(&r), 1);
    EXPECT_EQ(r.data[0], 0x02);
    EXPECT_EQ(r.data[1], 0x01);
    EXPECT_EQ(r.time, TRACE_NO_TIME);
    EXPECT_EQ(r.status[1], PROBE_LIVE_INPUTS_ORIGIN);
    ASSERT_EQ(RunB("Probe.Rate Mux"), "");
    EXPECT_EQ(PROBE_ReadLiveInputs(&r), 0);
}


const FormField* Labelled(WindowRecord* w, const char* label) {
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->text && f->kind != TRACE_FORM_GROUP && std::strcmp(static_cast<const char*>(f->text), label) == 0) return f;
    return nullptr;
}
// The decimal texts the form's plain and edit fields show, in order.
std::vector<std::string> Numbers(WindowRecord* w) {
    std::vector<std::string> out;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        if (f->procedure == WIN_FieldDecimalText && f->procedure(f, buffer, &state) > 0) out.push_back(buffer);
    }
    return out;
}

TEST_F(ProbeMethod, TheStateWindowShowsTheRecordingAndRunsTheGroupsCommands) {
    winsupport::FreshDisplay(true, 160, 60);
    SetUpRecording();
    Record(60);
    ASSERT_EQ(RunB("Probe.STATE"), "");
    ASSERT_GT(WIN_WindowCount(), 0);
    WindowRecord* w = WIN_WindowAt(0);
    EXPECT_EQ(w->title, "Probe");
    // Used records, SIZE, the rate.
    const std::vector<std::string> numbers = Numbers(w);
    EXPECT_EQ(numbers, (std::vector<std::string>{"60.", "100.", "10000000.", "0."}));
    EXPECT_EQ(WIN_FieldChoiceState(Labelled(w, "OFF")), 1);
    EXPECT_EQ(WIN_FieldChoiceState(Labelled(w, "100MHZ")), 1);
    WIN_ActivateField(w, Labelled(w, "break"));
    EXPECT_EQ(State(), ZB_OFF);
    WIN_ActivateField(w, Labelled(w, "AutoArm"));
    EXPECT_EQ(PROBE_Module().autoArm, 1);
    WIN_ActivateField(w, Labelled(w, "Stack"));
    EXPECT_EQ(Settings().memoryMode, ZB_STACK);
    WIN_ActivateField(w, Labelled(w, "Arm"));
    EXPECT_EQ(State(), ZB_ARM);
    w->checkProc(w);
    EXPECT_EQ(WIN_FieldChoiceState(Labelled(w, "Arm")), 1);
    WIN_ResetWindowRecords();
}


// On a SOC probe the SELect fields take the shown entry out of the list or put the candidate in
// behind it; a list of names with commas is the list.
TEST_F(ProbeMethod, TheStateWindowsSelectFieldsEditTheSelectList) {
    winsupport::FreshDisplay(true, 160, 60);
    Start("80:256K:LARGE:SOC");
    PROBE_Reset(1);
    ASSERT_EQ(RunB("Probe.SELect s.8 s.40"), "");
    ASSERT_EQ(RunB("Probe.STATE"), "");
    WindowRecord* w = WIN_WindowAt(0);
    const FormField *list = nullptr, *add = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (f->kind == TRACE_FORM_EDIT && f->command && !f->command[0]) list = f;
        if (f->kind == TRACE_FORM_EDIT_CHOICES && f->command && !f->command[0]) add = f;
    }
    ASSERT_TRUE(list && add);
    auto shown = [&](const FormField* f) {
        w->checkProc(w);
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        f->procedure(f, buffer, &state);
        return std::string(buffer);
    };
    // Enters a text: the command it runs, or "" when it runs none.
    auto enter = [&](const FormField* f, const char* text) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::snprintf(buffer, sizeof buffer, "%s", text);
        std::uint8_t state = 1;
        if (!f->procedure(f, buffer, &state)) return std::string();
        EXPECT_EQ(RunB(buffer), "") << buffer;
        return std::string(buffer);
    };
    EXPECT_EQ(shown(list), "s.8");
    EXPECT_EQ(shown(add), "s.0");
    EXPECT_EQ(std::string(static_cast<const char*>(add->text)).substr(0, 13), ",s.0 .,s.1 .,");
    EXPECT_NE(std::string(static_cast<const char*>(add->text)).find(",s.33 :,"), std::string::npos);
    EXPECT_EQ(enter(add, ","), "P.SEL s.8 s.0 s.40");
    EXPECT_EQ(shown(list), "s.0");
    EXPECT_EQ(shown(add), "s.1");
    EXPECT_EQ(enter(list, ","), "P.SEL s.8 s.40");
    EXPECT_EQ(shown(list), "s.40");
    EXPECT_EQ(enter(list, "s.8"), "");   // only shown
    EXPECT_EQ(shown(list), "s.8");
    EXPECT_EQ(enter(list, "s.3 x, s.5,"), "P.SEL s.3 s.5");
    EXPECT_EQ(Settings().select[0], 35);
    EXPECT_EQ(Settings().select[1], 37);
    WIN_ResetWindowRecords();
}

// A break while saving leaves the file that was there, and no part of the new one.
TEST_F(ProbeMethod, ABreakWhileSavingKeepsTheFileThatWasThere) {
    SetUpRecording();
    Record(20);
    const std::string file = dir + "keep.ad";
    ASSERT_EQ(RunB("Probe.SAVE " + file), "");
    const std::vector<std::uint8_t> good = ReadFile(file);
    Record(50);
    HOST_SetBreakPending(true);
    EXPECT_EQ(RunB("Probe.SAVE " + file + " /PACK"), "!!interrupted");
    HOST_SetBreakPending(false);
    EXPECT_EQ(ReadFile(file), good);
    for (const auto& e : std::filesystem::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "keep.ad");
}

// The debugger's POD group keeps the method's thresholds; the configuration carries the low ones.
TEST_F(ProbeMethod, ThePodGroupsLowThresholdsReachTheConfiguration) {
    ASSERT_EQ(RunB("POD.LEVEL 16-31 1.0"), "");
    ASSERT_EQ(RunB("Probe.TCount 1."), "");
    EXPECT_EQ(Config()[PCFG_POD], 0x02);
}

// The string texts of a form's fields, in order.
std::vector<std::string> Texts(WindowRecord* w) {
    std::vector<std::string> out;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->procedure == WIN_FieldStringText) out.push_back(static_cast<const char*>(f->variable));
    return out;
}

TEST_F(ProbeMethod, TheTriggerViewShowsTheDelaysAndEachSourcesActivity) {
    winsupport::FreshDisplay(true, 160, 60);
    SetUpRecording();
    ASSERT_EQ(RunB("Probe.TPreDelay 30%"), "");
    ASSERT_EQ(RunB("Probe.TView"), "");
    ASSERT_GT(WIN_WindowCount(), 0);
    WindowRecord* w = WIN_WindowAt(0);
    char oneMs[32];
    const std::string time(oneMs, static_cast<std::size_t>(WIN_FormatTimeTrimmed(oneMs, static_cast<std::int64_t>(TRACE_UNITS_PER_SECOND / 1000))));
    std::vector<std::string> texts = Texts(w);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "30%");
    EXPECT_EQ(texts[2], time);
    // ASYNC was active: its row marks it at the next half second.
    AMOD_NoteActivity(PROBE_Module(), 0x02);
    clock.AdvanceMs(AMOD_HISTORY_MS);
    w->checkProc(w);
    texts = Texts(w);
    EXPECT_EQ(texts[5], std::string(AMOD_HISTORY_GROUP - 1, ' ') + AMOD_HISTORY_MARK);
    EXPECT_EQ(texts[4], std::string(AMOD_HISTORY_GROUP, ' '));
    WIN_ResetWindowRecords();
}

// The method's trigger view runs the method's commands: a typed TWidth, and a line picked in the
// TSYNC pane with the condition clicked; its state window opens it.
TEST_F(ProbeMethod, TheTriggerViewsControlsRunTheMethodsCommands) {
    winsupport::FreshDisplay(true, 160, 60);
    ASSERT_EQ(RunB("Probe.TView"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    w->checkProc(w);
    const FormField *width = nullptr, *pick = nullptr, *rising = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (f->command && std::string(f->command) == "P.TW ") width = f;
        if (f->kind == TRACE_FORM_EDIT_CHOICES && f->column < 10) pick = f;
        if (f->kind == TRACE_FORM_BUTTON && f->text && std::string(static_cast<const char*>(f->text)) == " Rising  ") rising = f;
    }
    ASSERT_TRUE(width && pick && rising);
    WIN_SetCurrentWindow(w);
    CBF_SetCommandLine("1.us", 4);
    WIN_ActivateField(w, width);
    EXPECT_EQ(Settings().width, 12800u);
    char name[WIN_FORM_TEXT_MAX + 1] = "x.3";
    std::uint8_t state = 1;
    pick->procedure(pick, name, &state);
    WIN_ActivateField(w, rising);
    EXPECT_TRUE(Has(StoredB(), "P.TSYNC.SELECT x.3 RISING"));
    // The state window opens the trigger view.
    WIN_ResetWindowRecords();
    ASSERT_EQ(RunB("Probe.STATE"), "");
    w = WIN_WindowAt(0);
    const FormField *get = nullptr, *view = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (f->command && std::string(f->command) == "P.G") get = f;
        if (f->command && std::string(f->command) == "P.TV") view = f;
    }
    ASSERT_TRUE(get && view);
    WIN_SetCurrentWindow(w);
    WIN_ActivateField(w, view);
    EXPECT_EQ(WIN_CurrentWindow()->title, "Probe TView");
    WIN_ResetWindowRecords();
}

TEST_F(ProbeMethod, ResetTakesTheDefaultsBackAndInitialises) {
    ASSERT_EQ(RunB("Probe.Rate 10000000."), "");
    ASSERT_EQ(RunB("Probe.SIZE 100."), "");
    ASSERT_EQ(RunB("Probe.AutoArm ON"), "");
    ASSERT_EQ(RunB("Probe.Arm"), "");
    ASSERT_EQ(RunB("Probe.RESet"), "");
    EXPECT_EQ(Settings().rateMode, ZB_RATE_TRANSIENT);
    EXPECT_EQ(Settings().size, 262143);
    EXPECT_EQ(PROBE_Module().autoArm, 0);
    EXPECT_EQ(State(), ZB_OFF);
    EXPECT_EQ(LINK_ProbeModelLog().codes.back(), PROBE_MSG_PROGRAM);
}

// A Mux-rate file: each record of a run shows the multiplexer words of the run from its start,
// up to the next run's; saving writes each record's own lanes.
TEST_F(ProbeMethod, MuxRateRecordsGatherTheWordsOfTheirRun) {
    ZbFileHeader h{};
    h.rateMode = ZB_RATE_MUX;
    h.count = 5;
    h.last = -1;
    std::array<std::int32_t, ZB_LINES> map{};
    map.fill(-1);
    std::vector<std::uint8_t> bytes(ZB_FILE_RECORDS);
    ZB_PutFileHeader(h, map, bytes.data());
    // Oldest first: a run cut by the recording's start, then a run of three, then one of one.
    const std::uint8_t flags[] = {1, 0, 1, 2, 0};
    for (std::uint32_t k = 0; k < 5; ++k) {
        std::uint8_t rec[ZB_FILE_RECORD_BYTES] = {};
        const std::uint64_t time = 1000 + k;
        std::memcpy(rec, &time, 8);
        rec[8] = static_cast<std::uint8_t>(k);
        const std::uint32_t word = 0x100 * (k + 1);
        std::memcpy(rec + 12, &word, 4);
        rec[16] = flags[k];
        bytes.insert(bytes.end(), rec, rec + sizeof rec);
    }
    std::ofstream(dir + "mux.ad", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(RunB("Probe.LOAD " + dir + "mux.ad"), "");
    TraceSource* file = &PROBE_Module().file;
    ASSERT_EQ(Range(file), std::make_pair(-5, -1));
    auto words = [&](std::int32_t n) {
        TraceRecord r{};
        file->readRecord(n, &r);
        std::vector<std::uint32_t> w(4);
        std::memcpy(w.data(), r.raw + 4, 16);
        return w;
    };
    EXPECT_EQ(words(-3), (std::vector<std::uint32_t>{0x200, 0x300, 0x400, 0}));   // the run's start
    EXPECT_EQ(words(-2), (std::vector<std::uint32_t>{0x200, 0x300, 0x400, 0}));
    EXPECT_EQ(words(-1), (std::vector<std::uint32_t>{0x500, 0, 0, 0}));
    EXPECT_EQ(words(-5), (std::vector<std::uint32_t>{0x200, 0x300, 0x400, 0}));   // cut: the next run's
    TraceRecord r{};
    file->readRecord(-1, &r);
    EXPECT_EQ(r.status[1], 166);
    EXPECT_EQ(r.data[0], 4);
    // Written again, each record keeps its own lanes 4-7.
    ZbUserScope user(ZB_USER_METHOD);
    const std::vector<std::uint8_t> again = ZB_BuildFile(ZB_FileSource(), -5, -1);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(std::equal(again.begin() + ZB_FILE_RECORDS, again.end(), bytes.begin() + ZB_FILE_RECORDS));
}

TEST_F(ProbeMethod, TheAsyncViewShowsTheConditionsBitsAndAClickMovesOne) {
    winsupport::FreshDisplay(true, 160, 60);
    ASSERT_EQ(RunB("Probe.ASYNC"), "");
    ASSERT_GT(WIN_WindowCount(), 0);
    WindowRecord* w = WIN_WindowAt(0);
    // Each bit has a choice of 0 and one of 1 (parameter 0x200); neither is chosen while it is masked.
    auto choice = [&](bool clock, int n, int value) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->procedure && f->parameter == (n | (clock ? 0x100 : 0) | (value ? 0x200 : 0))) return f;
        return static_cast<const FormField*>(nullptr);
    };
    auto shown = [&](bool clock, int n) {
        w->checkProc(w);
        return WIN_FieldChoiceState(choice(clock, n, 1)) ? "1" : WIN_FieldChoiceState(choice(clock, n, 0)) ? "0" : "X";
    };
    ASSERT_NE(choice(false, 0, 0), nullptr);
    EXPECT_STREQ(shown(false, 0), "X");   // the low byte is masked after a reset
    EXPECT_STREQ(shown(false, 8), "0");
    WIN_ActivateField(w, choice(false, 0, 0));
    EXPECT_EQ(Settings().asyncData.mask, 0xFEu);
    EXPECT_EQ(Settings().asyncData.value, 0u);
    WIN_ActivateField(w, choice(false, 0, 1));
    EXPECT_EQ(Settings().asyncData.value, 1u);
    WIN_ActivateField(w, choice(false, 0, 1));   // the chosen one again: masked
    EXPECT_EQ(Settings().asyncData.mask, 0xFFu);
    WIN_ActivateField(w, choice(true, 9, 1));
    EXPECT_EQ(Settings().asyncClock.value, 0x200u);
    EXPECT_STREQ(shown(true, 9), "1");
    EXPECT_EQ(RunB("Probe.ASYNC.VIEW"), "");
    WIN_ResetWindowRecords();
}

// The group's shared display commands run on the method's records (0x5A from -50 on): Find and
// FindAll find x.1 high, GOTO and REF set the record numbers, the protocol decoder takes the
// probe's lines, ComPare holds a saved file against the recording; the windows are the group's.
TEST_F(ProbeMethod, DisplayCommandsReadTheMethodsRecords) {
    SetUpRecording();
    RecordThroughTheMethod();
    TraceSource* live = &PROBE_Module().live;
    ASSERT_EQ(Range(live), (std::pair<std::int32_t, std::int32_t>{-100, -1}));
    ASSERT_EQ(RunB("Probe.Find x.1 1"), "");
    EXPECT_EQ(*live->currentRecord, -50);
    ASSERT_EQ(RunB("Probe.GOTO -3."), "");
    EXPECT_EQ(*live->currentRecord, -3);
    ASSERT_EQ(RunB("Probe.REF -4."), "");
    EXPECT_EQ(*live->refRecord, -4);
    ASSERT_EQ(RunB("Probe.FindAll x.1 1"), "");
    WindowRecord* w = WIN_WindowAt(0);
    EXPECT_EQ(w->title, "Probe.FindAll");
    WIN_SetCurrentWindow(w);
    w->redraw(w);
    ASSERT_NE(TRACE_LastFindAll(), nullptr);
    ASSERT_EQ(TRACE_LastFindAll()->size(), 50u);
    EXPECT_EQ(TRACE_LastFindAll()->front(), -50);
    ASSERT_EQ(RunB("Probe.PROtocol.List JTAG x.1 x.3 x.4 x.6"), "");
    w = WIN_WindowAt(0);
    EXPECT_EQ(w->title, "Probe.PROtocol.List");
    WIN_SetCurrentWindow(w);
    w->redraw(w);
    std::string first;
    for (int c = 0; c < w->bufferColumns; ++c) first += static_cast<char>(WIN_CellChar(w->bodyOrigin[c]));
    EXPECT_NE(first.find("-50   TMS=1 TDI=1 TDO=1      Select-DR-Scan"), std::string::npos) << first;
    ASSERT_EQ(RunB("Probe.List"), "");
    EXPECT_EQ(WIN_WindowAt(0)->title, "Probe.List");
    ASSERT_EQ(RunB("Probe.SAVE " + dir + "p.ad"), "");
    ASSERT_EQ(RunB("Probe.LOAD " + dir + "p.ad"), "");
    ASSERT_EQ(RunB("Probe.ComPare x.1 x.3 /FILE"), "");
    EXPECT_EQ(Shown().rfind("no difference", 0), 0u) << Shown();
    WIN_ResetWindowRecords();
}

}  // namespace

// The method's bus definitions name the probe's own lines: a cycle strobed by x.1 high with its
// address on x.3, x.4 and x.6 decodes the recorded levels.
TEST_F(ProbeMethod, DisConfigReadsTheProbesLinesByTheirNames) {
    SetUpRecording();
    EXPECT_EQ(RunB("Probe.DisConfig.CYcle wr Write Strobe x.1 High Address i.0"), "##cbf_nomorearg");
    EXPECT_EQ(RunB("Probe.DisConfig.CYcle wr Write Strobe x.1 High Address p.0"), "##cbf_nomorearg");
    EXPECT_TRUE(TRACE_DisConfigDefinitions().empty());
    ASSERT_EQ(RunB("Probe.DisConfig.CYcle wr Write Strobe x.1 High Address x.3 x.4 x.6"), "");
    ASSERT_EQ(TRACE_DisConfigDefinitions().size(), 1u);
    EXPECT_EQ(TRACE_DisConfigDefinitions()[0].address.lines, (std::vector<int>{3, 4, 6}));
    RecordThroughTheMethod();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Range(&PROBE_Module().live), std::make_pair(-100, -1));
    TraceRecord high{}, low{};
    PROBE_Module().live.readRecord(-1, &high);
    PROBE_Module().live.readRecord(-100, &low);
    EXPECT_EQ(TRACE_ProtocolCycleText(high), "wr     ");
    EXPECT_EQ(high.address.offset, 7u);
    EXPECT_EQ(TRACE_ProtocolCycleText(low), "       ");
    TRACE_ResetDisConfig();
}

// The cycles the bus definitions decode are the list's Address, DATA and CYcle columns where the
// strobe holds (0x5A from -50 on: address lines x.3, x.4, x.6 all high, data 5A) and blank where
// it does not; Find searches their address, data and kind.
TEST_F(ProbeMethod, TheListShowsAndFindSearchesTheDecodedCycles) {
    winsupport::FreshDisplay(true, 160, 60);
    SetUpRecording();
    ASSERT_EQ(RunB("Probe.DisConfig.CYcle wr Write Strobe x.1 High Address x.3 x.4 x.6 Data x.0 x.1 x.2 x.3 x.4 x.5 x.6 x.7"), "");
    RecordThroughTheMethod();
    if (HasFatalFailure()) return;
    WIN_NextWindowPos().height = 10;
    ASSERT_EQ(RunB("Probe.List Address DATA CYcle -2.--1."), "");
    ASSERT_EQ(RunB("Probe.List Address DATA CYcle -100.--99."), "");
    const std::string cycle = FirstRow(WIN_WindowAt(1)), none = FirstRow(WIN_WindowAt(0));
    for (const char* column : {"D:00000007", " 5A ", " wr "}) {
        EXPECT_NE(cycle.find(column), std::string::npos) << column << "|" << cycle;
        EXPECT_EQ(none.find(column), std::string::npos) << column << "|" << none;
    }
    TraceSource* live = &PROBE_Module().live;
    for (const char* find : {"Probe.Find Address 7", "Probe.Find DATA 0x5A", "Probe.Find CYcle Write"}) {
        ASSERT_EQ(RunB("Probe.GOTO -100."), "");
        ASSERT_EQ(RunB(find), "") << find;
        EXPECT_EQ(*live->currentRecord, -50) << find;
    }
    TRACE_ResetDisConfig();
    WIN_ResetWindowRecords();
}

// In Mux rate a probe with SOC lines records every line of its slots: a bus definition strobed by
// a line of the sixteenth slot, numbered past the 512 lines of the other sources, decodes there.
TEST_F(ProbeMethod, DisConfigTakesSocLinesNumberedPast511) {
    Start("80:256K:LARGE:SOC");
    PROBE_Reset(1);
    ASSERT_EQ(RunB("Probe.SIZE 100."), "");
    ASSERT_EQ(RunB("Probe.Rate Mux"), "");
    ASSERT_EQ(RunB("Probe.Mode 32X32"), "");
    ASSERT_EQ(RunB("Probe.DisConfig.CYcle rd Read Strobe s.500 High Address s.501 s.502 s.0"), "");
    ASSERT_EQ(TRACE_DisConfigDefinitions().size(), 1u);
    EXPECT_EQ(TRACE_DisConfigDefinitions()[0].strobe.lines, std::vector<int>{532});
    EXPECT_EQ(TRACE_DisConfigDefinitions()[0].address.lines, (std::vector<int>{533, 534, 32}));
    constexpr std::uint64_t kMuxPeriod = 128;
    const std::uint64_t t0 = LINK_ProbeModelTime() + kMuxPeriod;
    LINK_ProbeModelLines(t0, 0);
    ASSERT_EQ(RunB("Probe.Arm"), "");
    LINK_ProbeModelSocLines(t0 + 50 * kMuxPeriod, 15, 1u << 20 | 1u << 22);   // s.500 and s.502 high
    LINK_ProbeModelLines(t0 + 99 * kMuxPeriod + 1, 0);
    ASSERT_EQ(RunB("Probe.OFF"), "");
    TraceSource* live = &PROBE_Module().live;
    const auto [first, last] = Range(live);
    ASSERT_LE(first, -90);
    // Every record whose run shows the line high is a cycle at address 2, every other none.
    ZbUserScope user(ZB_USER_METHOD);
    int cycles = 0;
    for (std::int32_t n = first; n <= last; ++n) {
        ProbeRecord r{};
        ZB_LiveSource()->read(n, &r);
        TraceRecord t{};
        live->readRecord(n, &t);
        const bool high = ZB_LineValue(r, 532) == 1;
        cycles += high;
        EXPECT_EQ(TRACE_ProtocolCycleText(t), high ? "rd     " : "       ") << n;
        if (high) {
            EXPECT_EQ(t.address.offset, 2u) << n;
        }
    }
    EXPECT_GT(cycles, 20);
    EXPECT_LT(cycles, last - first - 20);
    TRACE_ResetDisConfig();
}

// Outside Mux rate a SOC line is recorded at its place in the SELect list: the definitions find
// it there, not at its number.
TEST_F(ProbeMethod, DisConfigFindsASelectedSocLineAtItsRecordedPlace) {
    Start("80:256K:LARGE:SOC");
    PROBE_Reset(1);
    SetUpRecording();
    ASSERT_EQ(RunB("Probe.SELect s.100 s.7"), "");
    ASSERT_EQ(RunB("Probe.DisConfig.CYcle rd Read Strobe s.7 High"), "");
    Record(100, {{0, 0}, {50, 1ull << 33}});   // the second place: lane 4, bit 1
    TraceSource* live = &PROBE_Module().live;
    const auto [first, last] = Range(live);
    ASSERT_EQ(std::make_pair(first, last), std::make_pair(-100, -1));
    TraceRecord newest{}, oldest{};
    live->readRecord(last, &newest);
    live->readRecord(first, &oldest);
    EXPECT_EQ(TRACE_ProtocolCycleText(newest), "rd     ");
    EXPECT_EQ(TRACE_ProtocolCycleText(oldest), "       ");
    TRACE_ResetDisConfig();
}
