// The generator's commands and functions against the model: ports, modes, names, the analog
// channels, PLDLOAD and the stored settings.
#include "stimuli_fixture.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "core/softfloat.h"
#include "script/vlq.h"
#include "support/tool_output.h"
#include "trace/profile/profile.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

class StimuliCommands : public StimuliFixture {
protected:
    // The file's lines between the device prompt and ENDDO, without their indentation and the
    // empty lines.
    std::vector<std::string> StoredLines(const std::string& name) {
        std::ifstream in(dir + name);
        std::vector<std::string> lines;
        bool body = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line == " S::") {
                body = true;
                continue;
            }
            if (line == " ENDDO") break;
            if (body && line.size() > 1) lines.push_back(line.substr(1));
        }
        return lines;
    }
};

TEST_F(StimuliCommands, SetTakesTheLinesWidthAndStoresThePortsInTheirShortestForm) {
    Start("17");
    EXPECT_EQ(Run("Set A -1"), "");
    EXPECT_EQ(STG().state.output[0], 0xFF);
    EXPECT_EQ(Run("Set AB 0x1234"), "");
    EXPECT_EQ(Model().output[0], 0x34);
    EXPECT_EQ(Model().output[1], 0x12);
    EXPECT_EQ(Run("Set ABCDEFGH 0x8877665544332211"), "");
    EXPECT_EQ(Model().output, (std::array<std::uint8_t, 8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(Run("Set A 0"), "");
    EXPECT_EQ(Run("Set C 0xFF"), "");
    EXPECT_EQ(Run("Set B0 ON"), "");
    EXPECT_EQ(Run("Set B1 OFF"), "");
    EXPECT_EQ(Run("Set B2 5"), "");
    EXPECT_EQ(Model().output[1], 0x25);
    EXPECT_EQ(Run("STOre " + dir + "set.cmm SET"), "");
    const std::vector<std::string> lines = StoredLines("set.cmm");
    ASSERT_GE(lines.size(), 17u);
    EXPECT_EQ(lines[0], "SET A  0");
    EXPECT_EQ(lines[1], "SET B0 -1");
    EXPECT_EQ(lines[2], "SET B1 0");
    EXPECT_EQ(lines[3], "SET B2 -1");
    EXPECT_EQ(lines[9], "SET C  -1");
}

TEST_F(StimuliCommands, ModeSetsThePortMasksAndTheEdgeByTheModuleKind) {
    struct Row {
        const char* modules;
        std::uint8_t fall, counted;
    };
    for (const Row& r : {Row{"17", 0xFF, 0x00}, Row{"28", 0x0F, 0x0C}}) {
        SCOPED_TRACE(r.modules);
        Restart();
        Start(r.modules);
        EXPECT_EQ(Run("Mode ABCD InCFall"), "");
        EXPECT_EQ(Run("Mode AB InFall"), "");
        const StgState& s = STG().state;
        EXPECT_EQ(s.in & 3, 3);
        EXPECT_EQ(s.outEnable, 0x0F);
        EXPECT_EQ(s.fall, r.fall);
        EXPECT_EQ(s.counted, r.counted);
        EXPECT_EQ(s.edge, 1);
        EXPECT_EQ(s.wait & 3, 3);
        EXPECT_EQ(Model().fall, s.fall);
        EXPECT_EQ(Model().wait, s.wait);
        EXPECT_EQ(STG_ModeCode(0), STG_MODE_INFALL);
    }
    EXPECT_EQ(Run("Mode C Out"), "");
    EXPECT_EQ(STG_ModeCode(2), STG_MODE_OUT);
    EXPECT_EQ(Run("Mode D OutEnable"), "");
    EXPECT_EQ(STG_ModeCode(3), STG_MODE_OUTENABLE);
    // A single line has no mode; a mode word that is none changes nothing.
    const StgState before = STG().state;
    EXPECT_EQ(Run("Mode A0 In"), "##stg_notbits");
    EXPECT_EQ(Run("Mode A Sideways"), "##cbf_invkeyw");
    EXPECT_EQ(STG().state.in, before.in);
    EXPECT_EQ(STG().state.outEnable, before.outEnable);
}

TEST_F(StimuliCommands, PodAndGetReadTheInputsBackAndTriggerTheWaitBits) {
    Start("17");
    EXPECT_EQ(Run("Mode A OUT"), "");
    EXPECT_EQ(Run("Set A 0x55"), "");
    LINK_StimuliModelDrive(1, 0x9A);
    LINK_StimuliModelDrive(2, 0x01);
    EXPECT_EQ(Eval("POD(\"A\")").value.i, 0x55);
    EXPECT_EQ(Eval("POD(\"b\")").value.i, 0x9A);
    EXPECT_EQ(Eval("POD(\"B3\")").value.i, 1);
    EXPECT_EQ(Eval("POD(\"AB\")").value.i, 0x9A55);
    EXPECT_EQ(Eval("POD(\"ABCD\")").value.i, 0x00019A55);
    EXPECT_EQ(Eval("POD(\"I0\")").value.i, 0);
    EXPECT_EQ(Run("Get B"), "");
    EXPECT_EQ(Shown(), "POD B = 0x9a");
    EXPECT_EQ(Run("Mode CD InRise"), "");
    LINK_StimuliModelDrive(2, 0x02);   // port C's input event
    EXPECT_EQ(Eval("TRIGGER(\"CD\")").value.i, 2);
    EXPECT_EQ(Eval("TRIGGER(\"ABCDEFGH\")").value.i, 0x08);
    EXPECT_EQ(Eval("TRIGGER(\"D0\")").value.i, 1);
    std::string raised;
    Eval("POD(\"X9\")", &raised);
    EXPECT_EQ(raised, "##STG_NOSPOD");
    Model().level = STG_LEVEL_HIZ;
    Run("Get A");
    EXPECT_EQ(Eval("LEVEL()").value.i, 3);
    Plug("34");
    Restart();
    Start("34");
    Eval("POD(\"A\")", &raised);
    EXPECT_EQ(raised, "##STG_NOSPOD");
}

TEST_F(StimuliCommands, NamesAreFoundBesideTheDefaultNamesAndCentredInTheirLabels) {
    Start("17");
    EXPECT_EQ(Run("NAME.Set A0 clockline"), "");
    EXPECT_STREQ(STG_Lines()[0].label, "CLOCKLINE");
    // The forms' line choices follow the names.
    const std::string labels = STG_LabelList();
    EXPECT_EQ(labels.substr(0, 20), "CLOCKLINE,   A1    ,");
    EXPECT_EQ(labels.size(), 91u * 10 + 9);
    EXPECT_EQ(STG_FindLine("A0"), 0);
    EXPECT_EQ(STG_FindLine("ClockLine"), 0);
    EXPECT_EQ(Run("Set CLOCKLINE 1"), "");
    EXPECT_EQ(Model().output[0], 0x01);
    EXPECT_EQ(Run("NAME.Set B CLK"), "");
    EXPECT_STREQ(STG_Lines()[STG_FIRST_PORT + 1].label, "   CLK   ");
    EXPECT_EQ(Eval("POD(\"clk\")").value.i, Eval("POD(\"B\")").value.i);
    EXPECT_EQ(Run("Get CLK"), "");
    EXPECT_EQ(Shown().rfind("POD CLK = 0x", 0), 0u);
    EXPECT_EQ(Run("NAME.RESet A0"), "");
    EXPECT_EQ(STG_FindLine("CLOCKLINE"), -1);
    EXPECT_STREQ(STG_Lines()[0].label, "   A0    ");
    EXPECT_EQ(Run("NAME.RESet"), "");
    EXPECT_EQ(STG_FindLine("CLK"), -1);
}

TEST_F(StimuliCommands, AnalogInputsReadInTheirModeAndOutputsConvertVolts) {
    Start("17");
    Model().analogIn[0] = 255;
    EXPECT_EQ(Run("IN.Mode I0 DIFF"), "");
    EXPECT_EQ(Model().analogMode[0], 2);
    EXPECT_EQ(STG().state.analogModes[0], 2);
    const ExprValue v = Eval("IN(\"I0\")");
    EXPECT_EQ(FLOAT_ToInt(FLOAT_Multiply(v.value.f, FLOAT_FromInt(1000))), 4961);
    EXPECT_EQ(Run("IN.Mode I1 Sideways"), "##cbf_serror");
    EXPECT_EQ(Run("IN.RESet"), "");
    EXPECT_EQ(STG().state.analogModes[0], 1);
    std::string raised;
    Eval("IN(\"A\")", &raised);
    EXPECT_EQ(raised, "##STG_NOSPOD");

    struct Row {
        const char* volts;
        const char* raised;
        std::uint8_t value;
    };
    for (const Row& r : {Row{"4.96", "", 255}, Row{"2.5", "", 129}, Row{"0", "", 0}, Row{"5", "##cbf_valtoolarge", 0},
                         Row{"-1", "##cbf_valtoolarge", 0}}) {
        SCOPED_TRACE(r.volts);
        Model().analogOut[0] = 0;
        EXPECT_EQ(Run(std::string("OUT.Set O0 ") + r.volts), r.raised);
        EXPECT_EQ(Model().analogOut[0], r.value);
    }
    EXPECT_EQ(Run("OUT.Set O3 1.0"), "");
    EXPECT_EQ(Run("OUT.RESet"), "");
    EXPECT_EQ(Model().analogOut, (std::array<std::uint8_t, 4>{}));
    // A type-16 module has no analog channels.
    Restart();
    Start("16");
    EXPECT_EQ(Run("OUT.Set O0 2.5"), "");
    for (const auto& [code, sub] : Model().codes) EXPECT_NE(code, STIM_MSG_ANALOG_OUT);
}

TEST_F(StimuliCommands, TheInputChartSamplesTheNamedInputsInMillivoltsInTheirModes) {
    Start("17");
    EXPECT_EQ(Run("IN.PROfile"), "##cbf_morearg");
    EXPECT_EQ(Run("IN.PROfile 1s"), "##cbf_morearg");
    EXPECT_NE(Run("IN.PROfile A0"), "");   // a port line is no analog input
    EXPECT_EQ(Run("IN.PROfile I0 2s"), "##cbf_invval");
    EXPECT_EQ(PROF_ChartOf(WIN_WindowAt(0)), nullptr);

    ASSERT_EQ(Run("IN.Mode I0 DIFF"), "");
    WIN_NextWindowPos().width = 74;
    WIN_NextWindowPos().height = 14;
    ASSERT_EQ(Run("IN.PROfile I0 I3 10s 8"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ProfileChart* chart = PROF_ChartOf(w);
    ASSERT_NE(chart, nullptr);
    ProfileChart& p = *chart;
    EXPECT_EQ(p.source, PROF_INPUT);
    EXPECT_EQ(p.channels, 2);
    EXPECT_NE(w->creationFlags & WIN_CF_GRAPHIC60, 0u);   // two curves: a plane each
    EXPECT_EQ(p.period, 1000000u);
    EXPECT_EQ(p.valueExponent, 3);
    EXPECT_EQ(p.autoscale, PROF_AUTO_OFF);
    EXPECT_EQ(w->buttonMenu, nullptr);
    EXPECT_EQ(w->helpKey, "stg:in.pro");

    // Each sample reads every input in its own mode; a level is (v x 10,000 + 257) / 514 mV.
    Model().analogIn[0] = 255;
    Model().analogIn[3] = 128;
    clock.us += 1;
    PROF_ChartCheck(w);
    ASSERT_EQ(p.ring, 1);
    EXPECT_EQ(Model().analogMode[0], 2);
    Model().analogIn[0] = 0;
    clock.us += 500000;
    PROF_ChartCheck(w);
    EXPECT_EQ(p.ring, 1);   // a second apart
    clock.us += 500001;
    PROF_ChartCheck(w);
    ASSERT_EQ(p.ring, 2);
    PROF_ComputePlot(p);
    EXPECT_EQ(p.plot[0][PROF_RING - 2], 4961 * 256);
    EXPECT_EQ(p.plot[0][PROF_RING - 1], 0);   // a level that falls is a value, not a gap
    EXPECT_EQ(p.plot[1][PROF_RING - 1], 2490 * 256);
    EXPECT_EQ(p.plot[1][PROF_RING - 3], PROF_NO_VALUE);   // never sampled
    w->changeFlags |= WIN_CH_REDRAW;
    WIN_RefreshAllWindows();
    bool unit = false;
    for (int line = 0; line < w->bufferLines && !unit; ++line) {
        std::string row;
        for (int c = 0; c < w->bufferColumns; ++c)
            row += static_cast<char>(w->cells[static_cast<std::size_t>(line * w->bufferColumns + c)] & 0xFF);
        unit = row.find("        mV") != std::string::npos;
    }
    EXPECT_TRUE(unit);
}

TEST_F(StimuliCommands, PldLoadSendsAnIntelHexImageAndABadFileNothing) {
    Start("28");
    const std::string bin = dir + "pld.bin", hex = dir + "pld.hex";
    {
        std::ofstream out(bin, std::ios::binary);
        for (int i = 0; i < 5000; ++i) out.put(static_cast<char>(i * 13));
    }
    const std::string tool = TEST_ToolOutput("command -v h8300-hms-objcopy");
    if (tool.empty()) GTEST_SKIP() << "h8300-hms-objcopy not found";
    TEST_ToolOutput("h8300-hms-objcopy -I binary -O ihex '" + bin + "' '" + hex + "'");
    LINK_ResetStimuliModel();
    EXPECT_EQ(Run("PLDLOAD " + hex), "");
    std::ifstream in(bin, std::ios::binary);
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Model().pldImage, image);
    EXPECT_EQ(STG().useBuiltinPld, 0u);
    // A reset starts the module without the built-in image now.
    LINK_ResetStimuliModel();
    EXPECT_EQ(Run("RESet"), "");
    EXPECT_TRUE(Model().pldImage.empty());
    EXPECT_EQ(Model().starts, 1);

    std::ofstream(dir + "sum.hex") << ":0400000001020304F1\n:00000001FF\n";
    LINK_ResetStimuliModel();
    EXPECT_EQ(Run("PLDLOAD " + dir + "sum.hex"), "");
    EXPECT_EQ(Shown(), Text("!!wrong checksum"));
    EXPECT_EQ(Model().pldImage, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    for (const char* bad : {":0400000001020304F2\n#\n", ":0400000001020304f2\n"}) {
        SCOPED_TRACE(bad);
        std::ofstream(dir + "bad.hex") << bad;
        LINK_ResetStimuliModel();
        EXPECT_EQ(Run("PLDLOAD " + dir + "bad.hex"), "!!illegal file");
        EXPECT_TRUE(Model().pldChunks.empty());
    }
}

TEST_F(StimuliCommands, StoredSettingsRunBackIntoTheSameModuleState) {
    Start("17");
    for (const char* line : {"Mode A OUT", "Mode B OutEnable", "Mode CD InCRise", "Mode E In", "Set A 0x5A", "Set B -1",
                             "Set GH 0x1200", "NAME.Set A0 CLK", "NAME.Set EF DATAWORD"})
        ASSERT_EQ(Run(line), "") << line;
    const StimuliModel sent = Model();
    EXPECT_EQ(Run("STOre " + dir + "stg.cmm ALL"), "");
    const std::vector<std::string> lines = StoredLines("stg.cmm");
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "NAME.RESET");
    EXPECT_EQ(lines[1], "NAME.SET A0 CLK");
    EXPECT_EQ(lines[2], "NAME.SET EF DATAWORD");
    // The counter's settings come between the names and the modes.
    EXPECT_EQ(lines[3], "COUNT.AUTOINIT OFF");
    EXPECT_EQ(lines[6], "COUNT.MODE Frequency");
    EXPECT_EQ(lines[7], "MODE A OUT");
    EXPECT_EQ(Run("RESet"), "");
    EXPECT_NE(Model().output, sent.output);
    EXPECT_EQ(Run("DO " + dir + "stg.cmm"), "");
    // The script runs from the command loop; each of its lines is a command line.
    for (int i = 0; i < 400 && VLQ_ScriptRunning(); ++i) VLQ_ExecuteStep();
    EXPECT_EQ(Model().in, sent.in);
    EXPECT_EQ(Model().outEnable, sent.outEnable);
    EXPECT_EQ(Model().edge, sent.edge);
    // A module that keeps one edge for all ports sets the edge masks of every port; they count only
    // for the ports whose mode has an edge, and there they are the same.
    const std::uint8_t edged = sent.in & sent.outEnable;
    EXPECT_EQ(Model().fall & edged, sent.fall & edged);
    EXPECT_EQ(Model().counted & edged, sent.counted & edged);
    EXPECT_EQ(Model().output, sent.output);
    EXPECT_EQ(STG_FindLine("DATAWORD"), STG_FIRST_WORD + 2);
}

}  // namespace

namespace {

// The counter group as the counter unit gives it, reduced to its input select.
int SelectOnly(CommandValue) {
    static CommandEntry table[] = {
        {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
        {CMD_SUBCOMMAND, "SEL", "SELECT", " SELect  ", 0,
         [](CommandValue) {
             STG_ReadCounterLine();
             return 1;
         },
         nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return CBF_DispatchGroup(CBF_TableValue(table));
}

TEST_F(StimuliCommands, TheCounterLineClaimsTheModuleBusUntilItsOwnerGivesItBack) {
    const StgUnits saved = STG_Units();
    STG_Units().countGroup = SelectOnly;
    STG_Units().storeCount = [](CommandValue) {
        STG_StoreCounterLine();
        return 1;
    };
    Start("17");
    EXPECT_EQ(Run("Count.SELect A3"), "");
    EXPECT_EQ(Model().counterLine, 3);
    EXPECT_STREQ(HOST_ModuleBusLabel(), "   A3    ");
    EXPECT_EQ(STG_CounterLineLabel(), "   A3    ");
    EXPECT_EQ(Run("Count.SELect H7"), "");
    EXPECT_EQ(Model().counterLine, 63);
    EXPECT_EQ(Run("STOre " + dir + "count.cmm COUNT"), "");
    EXPECT_EQ(StoredLines("count.cmm"), std::vector<std::string>{"COUNT.SELECT H7"});
    // Another owner takes the bus.
    HOST_ReleaseModuleBus();
    EXPECT_EQ(Model().counterLine, STG_NO_LINE);
    EXPECT_EQ(STG_CounterLineLabel(), "");
    EXPECT_EQ(Run("Count.SELect A"), "##cbf_serror");
    EXPECT_EQ(Run("Count.SELect B0"), "");
    EXPECT_EQ(Run("Count.SELect"), "");
    EXPECT_EQ(Model().counterLine, STG_NO_LINE);
    EXPECT_STREQ(HOST_ModuleBusLabel(), " KORVEL  ");
    Restart();
    Start("16");
    EXPECT_EQ(Run("Count.SELect B0"), "##cbf_serror");
    EXPECT_EQ(Run("Count.SELect A7"), "");
    EXPECT_EQ(Model().counterLine, 7);

    Restart();
    Start("17");
    Model().analogIn[1] = 255;
    EXPECT_EQ(STG_AnalogMillivolts(STG_Lines()[STG_FIRST_INPUT + 1].code), 4961);
    STG_Units() = saved;
    STG_LockUnits();
}

}  // namespace
