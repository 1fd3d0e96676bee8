// The logic probe as a user meets it: the program's UART drives port pin 8, the probe (a modelled
// module of the simulated adapter) records it at 10 MHz, triggered by the first start bit; the
// recording is listed, searched, saved packed, loaded back, exported as a VHDL testbench that
// ghdl runs, and the settings are stored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/tool_output.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
constexpr bool kHaveProgram = true;
const std::string kProgram = std::string(ZQ7_E2E_PROGRAMS) + "/probe-h8300s.coff";
#else
constexpr bool kHaveProgram = false;
const std::string kProgram;
#endif

// The bit times of "h" (0x68) on the line in ns between its changes, from the end of its start bit
// and first three 0 bits (40 us, which the recording begins within): 1, 0, 1 1, 0.
const std::vector<long> kFirstFrame = {10000, 10000, 20000, 10000};

// The "wait for n ns" steps of the exported process that follow a change of X_8, in order.
std::vector<long> X8Steps(const std::string& vhdl) {
    std::vector<long> steps;
    std::istringstream in(vhdl);
    bool x8Changed = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("X_8 <=") != std::string::npos) x8Changed = true;
        long ns = 0;
        if (std::sscanf(line.c_str(), "\t\twait for %ld ns;", &ns) == 1) {
            if (x8Changed) steps.push_back(ns);
            else if (!steps.empty()) steps.back() += ns;
            x8Changed = false;
        }
    }
    return steps;
}

// The value changes of one signal in a VCD file: time in ns and the level.
std::vector<std::pair<long long, char>> VcdChanges(const std::string& vcd, const std::string& signal) {
    std::istringstream in(vcd);
    std::string id;
    long long scale = 1, now = 0;   // femtoseconds per tick, the current tick
    std::vector<std::pair<long long, char>> changes;
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string first;
        w >> first;
        if (first == "$var") {
            std::string kind, size, code, name;
            w >> kind >> size >> code >> name;
            if (name == signal) id = code;
        } else if (first == "$timescale") {
            std::string unit;
            w >> unit;
            if (unit == "$end" || unit.empty()) std::getline(in, unit);
            scale = unit.find("fs") != std::string::npos ? 1 : unit.find("ps") != std::string::npos ? 1000 : 1000000;
        } else if (!first.empty() && first[0] == '#') {
            now = std::stoll(first.substr(1));
        } else if (!id.empty() && first.size() >= 2 && first.substr(1) == id && first[0] != 'U') {
            changes.push_back({now * scale / 1000000, first[0]});
        }
    }
    return changes;
}

TEST(ProbeE2e, TheUartsBitsAreRecordedListedSavedAndExported) {
    if (!kHaveProgram) GTEST_SKIP() << "the H8 cross tools were not found";
    const std::string models = std::string(ZQ7_BINARY_DIR) + "/simmodels/";
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=+SIM\nSIMADAPTER=80\n\n");
    dir.Write("run.cmm",
              "SYStem.CPU H8S2377\nSYStem.Up\n"
              "Data.LOAD.COFF " + kProgram + "\nRegister.Set PC 0x100\n"
              "SIM.LOAD " + models + "timer.so 0x400000 1000.\n"
              "SIM.LOAD " + models + "uart.so 0x400100 8 9 10us\n"
              "ZB::\n"
              "Analyzer.Rate 10000000.\nAnalyzer.SIZE 10000.\nAnalyzer.TSYNC.SIMPLE x.8 Falling\n"
              "Analyzer.TDelay 1ms\nAnalyzer.AutoArm ON\n"
              "PRINT \"@before \" A.STATE()\n"
              "B::Go\nB::\nWAIT !STATE.RUN() 20.s\nZB::\n"
              "PRINT \"@after \" A.STATE() \" \" A.RECORDS()\n"
              "PRinTer.FileType ASCIIE\n"
              "WinPOS 0. 0. 156. 90.\nPRinTer.FILE list.lst\nAnalyzer.List x.8 ti.Back\nWinPRT\n"
              "Analyzer.Find x.8 HIGH\nPRINT \"@find \" TRACK.RECORD()\n"
              "Analyzer.SAVE run.ad /PACK\nAnalyzer.LOAD run.ad\n"
              "WinPOS 0. 0. 156. 90.\nPRinTer.FILE file.lst\nAnalyzer.List x.8 /FILE\nWinPRT\n"
              "Analyzer.EXPORT tb.vhd x.8 x.9\n"
              "PULSE.Pulse 1us 10us +\nPOD.Level 0-15 1.1\n"
              "STOre zb.cmm\nSELFTEST\nPRINT \"@done \" ANALYZER()\nQUIT\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string flat = r.out;
    std::erase(flat, '\n');
    EXPECT_NE(flat.find("@before 1"), std::string::npos) << r.out;
    // The delay ran out while the program ran: stopped, 10,000 samples of 100 ns.
    EXPECT_NE(flat.find("@after 1 10000"), std::string::npos) << r.out;
    // The delay of 1 ms took the whole recording: it begins 39.9 us before pin 8's first rise.
    EXPECT_NE(flat.find("@find -9601"), std::string::npos) << r.out;
    EXPECT_NE(flat.find("@done TRUE"), std::string::npos) << r.out;
    const std::string list = Read(dir.path / "list.lst");
    // A line column shows the line's name while it is high.
    EXPECT_NE(list.find("   record x.8    ti.back\n-00010000\n-00009999        0.100us\n"), std::string::npos) << list;
    const std::string file = Read(dir.path / "file.lst");
    EXPECT_NE(file.find("   record x.8\n-00010000\n-00009999\n"), std::string::npos) << file;
    // The exported levels change at the times the UART drove them: 10 us a bit.
    const std::string vhdl = Read(dir.path / "tb.vhd");
    const std::vector<long> steps = X8Steps(vhdl);
    ASSERT_GE(steps.size(), kFirstFrame.size() + 1) << vhdl;
    EXPECT_EQ(steps[0], 39900) << vhdl;
    EXPECT_EQ(std::vector<long>(steps.begin() + 1, steps.begin() + 1 + static_cast<long>(kFirstFrame.size())), kFirstFrame)
        << vhdl;
    const std::string stored = Read(dir.path / "zb.cmm");
    EXPECT_NE(stored.find(" A.TSYNC.SELECT x.8 FALLING\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find(" POD.LEVEL 0-15 1.016\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find(" PULSE.PULSE 1.000us 10.000us +\n"), std::string::npos) << stored;

    // ghdl analyses the testbench and runs it under a wrapper past the last record; its VCD holds
    // the recorded levels at the recorded times.
    if (TEST_ToolOutput("command -v ghdl").empty()) GTEST_SKIP() << "ghdl not found";
    dir.Write("wrap.vhd",
              "library ieee;\nuse ieee.std_logic_1164.all;\nentity wrap is\nend wrap;\n"
              "architecture a of wrap is\n\tsignal x8, x9 : std_logic;\nbegin\n"
              "\tdut : entity work.testbench port map (X_8 => x8, X_9 => x9);\nend a;\n");
    const std::string cd = "cd '" + dir.path.string() + "' && ";
    const std::string analysed = TEST_ToolOutput(cd + "ghdl -a tb.vhd wrap.vhd 2>&1 && ghdl -e wrap 2>&1 && "
                                                 "ghdl -r wrap --stop-time=1500us --vcd=out.vcd 2>&1; echo rc=$?");
    ASSERT_NE(analysed.find("rc=0"), std::string::npos) << analysed;
    const auto changes = VcdChanges(Read(dir.path / "out.vcd"), "x8");
    ASSERT_GE(changes.size(), kFirstFrame.size() + 2);
    // The first value, then the first rise after the first wait, then the frame's steps.
    EXPECT_EQ(changes[0], std::make_pair(0ll, '0'));
    EXPECT_EQ(changes[1], std::make_pair(static_cast<long long>(steps[0]), '1'));
    for (std::size_t i = 0; i < kFirstFrame.size(); ++i)
        EXPECT_EQ(changes[i + 2].first - changes[i + 1].first, kFirstFrame[i]) << i;
}

// The rows of a printed list: the record number, whether the item in the header's column shows,
// and the time to the row before in ns (-1 where none is printed).
struct ListRow {
    long number;
    bool high;
    long back;
};
std::vector<ListRow> ListRows(const std::string& list, const std::string& item) {
    std::istringstream in(list);
    std::vector<ListRow> rows;
    std::size_t column = std::string::npos;
    for (std::string line; std::getline(in, line);) {
        if (column == std::string::npos) {
            const std::size_t at = line.find(" " + item + " ");
            if (at != std::string::npos) column = at + 1;
            continue;
        }
        if (line.size() < 11 || line[0] != '-' || line[1] == '*') continue;
        ListRow r{std::stol(line.substr(1, 10)) * -1, line.size() > column && line.compare(column, item.size(), item) == 0, -1};
        const std::size_t us = line.find("us");
        if (us != std::string::npos) {
            const std::size_t from = line.find_last_of(" <", us) + 1;   // "<0.100us": 0
            r.back = line[from - 1] == '<' ? 0 : std::lround(std::stod(line.substr(from, us - from)) * 1000);
        }
        rows.push_back(r);
    }
    return rows;
}

// The times in ns at which the item changes level, from the first row listed.
std::vector<long> Changes(const std::vector<ListRow>& rows) {
    std::vector<long> at;
    long now = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        now += std::max(rows[i].back, 0L);
        if (rows[i].high != rows[i - 1].high) at.push_back(now);
    }
    return at;
}

// After the UART's first rise (its start-up) the changes within a frame lie whole bit times
// (10 us) apart, give or take a microsecond; between frames the line idles as long as the program
// takes to send the next byte.
void ExpectBitTimes(const std::vector<long>& edges, const std::string& list) {
    ASSERT_GE(edges.size(), 5u) << list;
    constexpr long kFrame = 10 * 10000;
    for (std::size_t i = 2; i < edges.size(); ++i) {
        const long gap = edges[i] - edges[i - 1], bits = std::lround(static_cast<double>(gap) / 10000.0);
        if (gap > kFrame) continue;
        EXPECT_GE(bits, 1) << gap << "\n" << list;
        EXPECT_LE(std::labs(gap - bits * 10000), 1000) << gap << "\n" << list;
    }
}

// The analyzer-type instruments of the debugger: the probe trace method records the UART's pin at
// 200 MHz, two samples a record; its recording is listed, saved packed, loaded back and exported,
// its settings stored; then the port analyzer records the same pin from the port ring.
TEST(ProbeE2e, TheProbeMethodAndThePortAnalyzerRecordTheUartsPin) {
    if (!kHaveProgram) GTEST_SKIP() << "the H8 cross tools were not found";
    const std::string models = std::string(ZQ7_BINARY_DIR) + "/simmodels/";
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=+SIM\nSIMADAPTER=80\n\n");
    const std::string start = "Register.Set PC 0x100\nGo\nWAIT !STATE.RUN() 20.s\n";
    dir.Write("run.cmm",
              "SYStem.CPU H8S2377\nSYStem.Up\n"
              "Data.LOAD.COFF " + kProgram + "\n"
              "SIM.LOAD " + models + "timer.so 0x400000 1000.\n"
              "SIM.LOAD " + models + "uart.so 0x400100 8 9 10us\n"
              "B::Probe.Mode 200MHZ\nProbe.SIZE 1000.\nProbe.AutoArm ON\nTrace.METHOD Probe\n" + start +
              "PRinTer.FileType ASCIIE\n"
              "WinPOS 0. 0. 156. 90.\nPRinTer.FILE live.lst\nTrace.List x.8 ti.Back\nWinPRT\n"
              "Probe.SAVE p.ad /PACK\nProbe.LOAD p.ad\n"
              "WinPOS 0. 0. 156. 90.\nPRinTer.FILE file.lst\nTrace.List x.8 ti.Back /FILE\nWinPRT\n"
              "Probe.EXPORT p.vhd\nSTOre s.cmm PROBE\n"
              "Port.Arm\n" + start +
              "WinPOS 0. 0. 156. 90.\nPRinTer.FILE port.lst\nPort.List p.8 ti.Back\nWinPRT\nQUIT\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;

    // Each record's two samples lie 5 ns apart, and the pin changes only at the UART's bit times.
    const std::string live = Read(dir.path / "live.lst");
    const std::vector<ListRow> rows = ListRows(live, "x.8");
    ASSERT_GE(rows.size(), 12u) << live;
    // (The first record was taken at time 0, before which there is no time.)
    for (std::size_t i = 2; i < rows.size(); ++i) {
        if (rows[i].number & 1) {
            EXPECT_EQ(rows[i].back, 5) << rows[i].number << "\n" << live;
        }
    }
    ExpectBitTimes(Changes(rows), live);
    // The packed file loads back as the recording was.
    const std::string file = Read(dir.path / "file.lst");
    EXPECT_EQ(file.substr(file.find('\n', 1)), live.substr(live.find('\n', 1)));
    EXPECT_EQ(Read(dir.path / "p.ad").substr(0, 3), "ZQ7");
    const std::string vhdl = Read(dir.path / "p.vhd");
    EXPECT_NE(vhdl.find("entity testbench is"), std::string::npos) << vhdl;
    EXPECT_NE(vhdl.find("\t\tX_8 <= '1';\n"), std::string::npos) << vhdl;   // the default lines hold the UART's
    const std::string stored = Read(dir.path / "s.cmm");
    for (const char* line : {" P.MODE 200MHZ\n", " P.SIZE 1000.\n", " P.AUTOARM ON\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << stored;

    // The port ring holds the pin's changes at the same bit times.
    const std::string port = Read(dir.path / "port.lst");
    ExpectBitTimes(Changes(ListRows(port, "p.8")), port);
    if (TEST_ToolOutput("command -v ghdl").empty()) GTEST_SKIP() << "ghdl not found";
    const std::string analysed = TEST_ToolOutput("cd '" + dir.path.string() + "' && ghdl -a p.vhd 2>&1; echo rc=$?");
    EXPECT_NE(analysed.find("rc=0"), std::string::npos) << analysed;
}

// A session typed at the probe's device on an adapter with a large probe with SOC lines; the
// files it writes stay in dir.
Result ProbeSession(const Dir& dir, const std::string& commands) {
    dir.Write("c.zq7", "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=+SIM\nSIMADAPTER=80:256K:LARGE:SOC\n\n");
    return RunZq7(dir, {"-c", "c.zq7"}, "SYStem.CPU H8S2377\nSYStem.Up\nZB::\n" + commands + "QUIT\n",
                  {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
}

// The hidden timing settings show their value as three digits, and nothing behind them.
TEST(ProbeE2e, TheTimingSettingsShowThreeDigits) {
    Dir dir;
    const Result r = ProbeSession(dir, "Analyzer.SET_ZBTA_DT_CR\nAnalyzer.SET_ZBTA_DT_F\nAnalyzer.SET_ZBTA_DT_LV\n"
                                       "Analyzer.SET_ZBTA_DT_MUXLV 16.\nAnalyzer.SET_ZBTA_DT_MUXLV\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const char* line : {"current value set_zbta_dt_cr    : 002\n", "current value set_zbta_dt_f     : 002\n",
                             "current value set_zbta_dt_lv    : 001\n", "current value set_zbta_dt_muxlv : 010\n",
                             "current value set_zbta_dt_muxlv : 016\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

// The device's functions answer for the probe, also after the debugger's assembler evaluated an
// operand with the debugger's functions.
TEST(ProbeE2e, TheFunctionsAnswerForTheProbeAfterTheAssembler) {
    Dir dir;
    const std::string functions = "A.SIZE() \" \" A.STATE() \" \" A.RECORDS()\n";
    const Result r = ProbeSession(dir, "PRINT \"@before \" " + functions + "B::\nData.Assemble 0x1000 bra 0x1000\nZB::\n"
                                       "PRINT \"@after \" " + functions + "Analyzer.Arm\nPRINT \"@armed \" " + functions);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The probe's SIZE (256K samples less one) and state, not the debugger's analyzer's.
    EXPECT_NE(r.out.find("@before 262143 0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("@after 262143 0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("@armed 262143 2 "), std::string::npos) << r.out;
}

// Rate takes a frequency literal or a time (the sampling period) as it takes the rate in Hz:
// each sets what the rate as a number sets (the divider then fixes it).
TEST(ProbeE2e, RateTakesFrequenciesAndTimes) {
    struct Case {
        const char* argument;
        const char* hz;
    } const cases[] = {{"10.MHZ", "10000000."}, {"4.9152MHZ", "4915200."}, {"250.KHZ", "250000."},
                       {"2.us", "500000."}, {"20.ns", "50000000."}};
    Dir dir;
    std::string commands;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        commands += std::string("Analyzer.Rate ") + cases[i].argument + "\nSTOre a" + std::to_string(i) + ".cmm Analyzer\n" +
                    "Analyzer.Rate " + cases[i].hz + "\nSTOre n" + std::to_string(i) + ".cmm Analyzer\n";
    const Result r = ProbeSession(dir, commands);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const auto rateLine = [&](const std::string& file) {
        const std::string stored = Read(dir.path / file);
        const std::size_t at = stored.find(" A.RATE ");
        return at == std::string::npos ? std::string("(none)") : stored.substr(at, stored.find('\n', at) - at);
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rateLine("a" + std::to_string(i) + ".cmm"), rateLine("n" + std::to_string(i) + ".cmm")) << cases[i].argument << r.out;
    EXPECT_EQ(rateLine("a0.cmm"), " A.RATE 10000000.");
    EXPECT_EQ(r.out.find("time unit letter"), std::string::npos) << r.out;
}

// A recording of the first 100 samples (Stack: records 1 to 100) at 10 MHz of port pin 3, which
// the timer model toggles every 10 cycles (1 us) once the program has started it; then the
// commands; the screen model and the output.
std::string ListedScreen(const Dir& dir, const std::string& commands) {
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=+SIM\nSIMADAPTER=80:256K:LARGE:SOC\n\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            "SYStem.CPU H8S2377\nSYStem.Up\nData.Assemble 0x1000 mov.l #0x400004,er1\n"
                            "Data.Assemble , mov.l #1,er0\nData.Assemble , mov.l er0,@er1\nData.Assemble , bra $\n"
                            "Register.Set PC 0x1000\nSIM.LOAD " + std::string(ZQ7_BINARY_DIR) + "/simmodels/timer.so 0x400000 10. 3\n"
                            "ZB::\nAnalyzer.Rate 10000000.\nAnalyzer.SIZE 100.\nAnalyzer.Mode Stack\nAnalyzer.Arm\nB::Go\nZB::\n"
                            "WAIT A.RECORDS()>=100. 20.s\n"
                            "B::Break\nZB::\nAnalyzer.Break\n" + commands + "QUIT\n",
                            {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return Read(dir.path / "screen.txt") + r.out;
}

// The lines of a list below the recording's last record say that they lie past its end.
TEST(ProbeE2e, TheListMarksTheLinesPastTheRecording) {
    Dir dir;
    const std::string screen = ListedScreen(dir, "WinPOS 0. 0. 40. 16.\nAnalyzer.List x.5 91.--100.\n");
    EXPECT_NE(screen.find("\n+00000099\n+00000100\n+********\n+********\n"), std::string::npos) << screen;
}

// Get shows the probe's live levels; the PROtocol group and Chart.Protocol decode its recording.
TEST(ProbeE2e, GetAndTheProtocolCommandsReachTheProbe) {
    Dir dir;
    const std::string edges = std::string(ZQ7_BINARY_DIR) + "/protocol/edges.so x.3 ";
    const std::string screen = ListedScreen(dir, "Analyzer.Get x.5 x.3\nAnalyzer.PROtocol.List " + edges +
                                                     "\nAnalyzer.PROtocol.Find " + edges + "0. RISE\n"
                                                     "Analyzer.PROtocol.EXPORT " + edges + "0. e.txt\n"
                                                     "Analyzer.Chart.Protocol " + edges + "\n");
    EXPECT_EQ(screen.find("unknown command"), std::string::npos) << screen;
    EXPECT_NE(screen.find(": Trace.Get\ndirect   x.5 x.3\ndirect"), std::string::npos) << screen;
    EXPECT_NE(screen.find("        20 rise after 0\n        30 fall after 12800\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("found in (1.)--(100.) at 20."), std::string::npos) << screen;
    EXPECT_NE(screen.find("protocol"), std::string::npos) << screen;
    EXPECT_NE(Read(dir.path / "e.txt").find(",1\n"), std::string::npos) << screen;
}

// The port analyzer's STATE opens its state window, with the common commands and no AutoInit
// (which the port analyzer lacks); the probe's statistics take LISTCONFIG.
TEST(ProbeE2e, ThePortStateWindowAndTheStatisticListConfigAreThere) {
    Dir dir;
    const std::string screen = ListedScreen(dir, "Analyzer.STATistic.DistriB x.3\nAnalyzer.STATistic.LISTCONFIG count ratio\n"
                                                 "B::Port.STATE\n");
    EXPECT_EQ(screen.find("unknown command"), std::string::npos) << screen;
    const std::size_t at = screen.find(": Port\nform: ( ) OFF [RESet]");
    ASSERT_NE(at, std::string::npos) << screen;
    const std::string form = screen.substr(at, screen.find("\nwindow", at) - at);
    EXPECT_NE(form.find("[ ] AutoTEST"), std::string::npos) << form;
    EXPECT_EQ(form.find("AutoInit"), std::string::npos) << form;
}

// The pattern generator's compiled steps are listed with its own lines, their values the steps'
// bits, and FindAll finds steps by a line's level.
TEST(ProbeE2e, ThePatternGeneratorsStepsAreListedWithItsLines) {
    Dir dir;
    dir.Write("p.pat", "Set 0 1\nSet 1 1\nSet 0 0\nSTOP\n");
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=+SIM\nSIMADAPTER=80:256K:LARGE:SOC\n\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            "ZB::\nPattern.ReProgram p.pat\nWinPOS 0. 0. 60. 8.\nPattern.List p.0 p.1\n"
                            "WinPOS 0. 0. 60. 8.\nPattern.FindAll p.1 1\nQUIT\n",
                            {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find(": ZB::Pattern.List\n   record p.0 p.1\nT00000000 p.0\n+00000001 p.0 p.1\n+00000002     p.1\n"),
              std::string::npos) << screen << r.out;
    EXPECT_NE(screen.find("found: 3.\n+00000001 p.0 p.1 "), std::string::npos) << screen;
}

// The pattern generator's steps have the probe's timing display, in its long and short form.
TEST(ProbeE2e, ThePatternGeneratorHasTheTimingDisplay) {
    Dir dir;
    const Result r = ProbeSession(dir, "PRinTer.FileType ASCIIE\nPRinTer.FILE t.lst\nPattern.Timing\nWinPRT\n"
                                       "PRinTer.FILE t2.lst\nPattern.T\nWinPRT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const char* file : {"t.lst", "t2.lst"}) EXPECT_FALSE(Read(dir.path / file).empty()) << file << r.out;
    EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << r.out;
}

}  // namespace
