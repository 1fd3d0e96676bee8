// The Analyzer on the built-in simulator: a C program run to a breakpoint is recorded, and the
// instructions reconstructed from its fetches must be the program's own control flow.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/nm_symbols.h"
#include "trace_fixture.h"
#include "debug/go.h"
#include "link/target.h"
#include "sim/trace_rings.h"
#include "../fuzz_support.h"
#include "trace/analyzer.h"
#include "trace/trace_file.h"
#include "trace/list.h"
#include "trace/packed_records.h"
#include "trace/search/search.h"
#include "trace/source.h"
#include "debug/address.h"
#include "views/disasm.h"
#include "views/list.h"
#include "win/form.h"
#include "win/wincmd_internal.h"

namespace {

#ifdef ZQ7_E2E_PROGRAMS
// The run-control program of a CPU class: its image, symbols and the cross disassembly.
std::string g_program;

std::uint32_t Symbol(const std::string& name) { return TEST_NmSymbol(g_program, name); }

// The disassembler's names of instructions that the cross tools name otherwise.
std::string CrossName(const std::string& m) {
    static const std::map<std::string, std::string> kAliases = {
        {"push.l", "mov.l"}, {"pop.l", "mov.l"}, {"push.w", "mov.w"}, {"pop.w", "mov.w"},
        {"push", "mov.w"},   {"pop", "mov.w"},    {"adds.l", "adds"}, {"subs.l", "subs"},
        {"adds.w", "adds"},  {"subs.w", "subs"}};
    const auto it = kAliases.find(m);
    return it == kAliases.end() ? m : it->second;
}

// The mnemonics of the cross disassembler by address.
std::map<std::uint32_t, std::string> Mnemonics() {
    std::map<std::uint32_t, std::string> out;
    std::ifstream in(g_program + ".lines");
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 4 || line[0] != ' ') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::size_t tab = line.find('\t', colon + 2);
        if (tab == std::string::npos) continue;
        std::istringstream mn(line.substr(tab + 1));
        std::string m;
        if (mn >> m) out[static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] = m;
    }
    return out;
}

// The addresses at which the cross disassembler with -l starts a source line, the first range of
// each line only (a loop's increment shows its line again there, which the list's source rows,
// like Data.List's, leave out).
std::vector<std::uint32_t> LineStarts() {
    std::vector<std::uint32_t> out;
    std::set<std::string> seen;
    std::ifstream in(g_program + ".lines");
    bool marker = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find(".c:") != std::string::npos && line[0] != ' ') {
            marker = seen.insert(line).second;
        } else if (marker && line.size() > 4 && line[0] == ' ' && line.find(':') != std::string::npos) {
            out.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(0, line.find(':')), nullptr, 16)));
            marker = false;
        }
    }
    return out;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(s.begin());
    return s;
}

// The text of the source line the cross tools' address-to-line converter names for an address.
std::string CrossSourceLine(std::uint32_t address) {
    char command[512];
    std::snprintf(command, sizeof command, "h8300-hms-addr2line -e '%s.coff' 0x%x", g_program.c_str(), address);
    FILE* p = popen(command, "r");
    if (!p) return "";
    char out[1024] = {};
    const bool read = std::fgets(out, sizeof out, p) != nullptr;
    pclose(p);
    std::string where = read ? Trimmed(std::string(out, std::strcspn(out, "\n"))) : "";
    const std::size_t colon = where.rfind(':');
    if (colon == std::string::npos) return "";
    std::string file = where.substr(0, colon);
    if (!file.empty() && file[0] != '/') file = ZQ7_SOURCE_DIR "/tests/e2e/programs/" + file;
    std::ifstream source(file);
    std::string line;
    for (int n = std::stoi(where.substr(colon + 1)); n > 0 && std::getline(source, line); --n) {}
    return line;
}

class AnalyzerRun : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        Load("h8300s", "H8S2377");
    }
    void Load(const std::string& cls, const std::string& cpu) {
        Cpu(cpu);
        g_program = std::string(ZQ7_E2E_PROGRAMS) + "/runctl-" + cls;
        ASSERT_EQ(Run("Trace.RESet"), "");
        ASSERT_EQ(Run("Data.LOAD.COFF " + g_program + ".coff /INT16"), "");
        // The program names its source without a directory.
        ASSERT_EQ(Run("sYmbol.SourcePATH.SetDir " ZQ7_SOURCE_DIR "/tests/e2e/programs"), "");
    }
    static std::uint32_t Pc() { return LINK_Registers(0).w[REG_PC]; }
    void GoAndWait() {
        ASSERT_EQ(Run("Register.Set PC _start"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
        ASSERT_EQ(EMU_State().runState, 0);
    }
    static std::int32_t First() { return *ANA_LiveSource()->firstRecord; }
    static std::int32_t Last() { return *ANA_LiveSource()->lastRecord; }
    static void TakeOver() { ANA_LiveSource()->queryState(0); }
};

struct CpuClass {
    const char* cls;
    const char* cpu;
};

TEST_F(AnalyzerRun, FetchedInstructionsFollowTheProgramsPathAndTheWriteIsRecorded) {
  for (const CpuClass& c : {CpuClass{"h8300", "H8300"}, CpuClass{"h8300h", "H83048"}, CpuClass{"h8300s", "H8S2377"}}) {
    SCOPED_TRACE(c.cls);
    Load(c.cls, c.cpu);
    ASSERT_EQ(Run("Break.Delete"), "");
    const std::uint32_t start = Symbol("_start"), stop = Symbol("_start_stop"), counter = Symbol("_counter");
    ASSERT_NE(stop, 0u);
    ASSERT_NE(counter, 0u);
    // The oracle: the PCs a step-by-step run goes through.
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    std::vector<std::uint32_t> stepped;
    while (Pc() != stop && stepped.size() < 5000) {
        stepped.push_back(Pc());
        ASSERT_EQ(Run("Step"), "");
    }
    ASSERT_EQ(Pc(), stop);
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);   // AutoArm: the go armed, the stop ended it
    TakeOver();
    ASSERT_LT(First(), 0);
    EXPECT_EQ(Last(), -1);
    const std::vector<std::string> lines =
        TRACE_ListLines(TRACE_ItemsOf("Address CYcle Data List.Mix List.ADDRESS"), First(), Last());
    const std::map<std::uint32_t, std::string> mnemonics = Mnemonics();
    std::vector<std::uint32_t> traced;
    std::map<std::uint32_t, std::string> sourced;   // an instruction's address: its source line
    std::string pending;
    bool wroteCounter = false;
    std::int64_t fetched = -1;   // the first fetch since the last instruction line
    for (const std::string& line : lines) {
        ASSERT_GE(line.size(), 11u) << line;
        if (line.compare(11, 4, "  > ") == 0) {   // an instruction, behind its fetches
            std::istringstream in(line.substr(15));
            std::string address, mnemonic;
            in >> address >> mnemonic;
            const std::uint32_t a = static_cast<std::uint32_t>(std::stoul(address.substr(2), nullptr, 16));
            EXPECT_EQ(std::int64_t{a}, fetched) << line;
            fetched = -1;
            traced.push_back(a);
            if (!pending.empty()) sourced[a] = pending;
            pending.clear();
            ASSERT_TRUE(mnemonics.count(a)) << line;
            EXPECT_EQ(CrossName(mnemonic), mnemonics.at(a)) << line;
            continue;
        }
        if (line[0] == ' ') {   // a source line of the next instruction, its number in the record column
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[10]))) << line;
            pending = line.size() > 12 ? line.substr(12) : "";
            continue;
        }
        std::istringstream in(line);
        std::string number, address, cycle, data;
        in >> number >> address >> cycle >> data;
        ASSERT_GT(address.size(), 2u) << line;
        const std::uint32_t a = static_cast<std::uint32_t>(std::stoul(address.substr(2), nullptr, 16));
        if (cycle == "fetch") {
            if (a == stop) break;   // the breakpoint's own fetch ends the path
            if (fetched < 0) fetched = a;
        }
        if (cycle == "wr-word" && a == counter && data == "0003") wroteCounter = true;
    }
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.front(), start);
    ASSERT_EQ(traced.size(), stepped.size());
    for (std::size_t i = 0; i < traced.size(); ++i) ASSERT_EQ(traced[i], stepped[i]) << "instruction " << i;
    EXPECT_TRUE(wroteCounter) << "no write of 3 to counter";
    // Var names the global the write goes to; a stack access touches no variable.
    bool named = false;
    for (const std::string& line : TRACE_ListLines(TRACE_ItemsOf("Address CYcle Var"), First(), Last())) {
        std::istringstream in(line);
        std::string number, address, cycle, var;
        in >> number >> address >> cycle >> var;
        if (cycle != "wr-word") continue;
        const std::uint32_t a = static_cast<std::uint32_t>(std::stoul(address.substr(2), nullptr, 16));
        if (a == counter) {
            named = true;
            EXPECT_EQ(var, "_counter") << line;   // the name as the symbols give it
        } else if (a > counter + 0x100) {
            EXPECT_EQ(var, "") << line;
        }
    }
    EXPECT_TRUE(named);
    // Mix puts the source line in front of each instruction the cross disassembler starts a line
    // at, and it is the line the cross tools give for that address.
    for (std::uint32_t a : LineStarts()) {
        const bool ran = std::find(traced.begin(), traced.end(), a) != traced.end();
        EXPECT_TRUE(!ran || sourced.count(a)) << c.cls << " " << std::hex << a;
    }
    ASSERT_FALSE(sourced.empty());
    for (const auto& [a, text] : sourced) EXPECT_EQ(Trimmed(text), Trimmed(CrossSourceLine(a))) << std::hex << a;
  }
}

TEST_F(AnalyzerRun, InstructionLinesShowTheColumnsTheListModesChoose) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    const std::uint32_t main = Symbol("_main");
    // main's first instruction: its line follows its fetches, with its address, the code the
    // fetches carried, its label and the mnemonic the cross tools give.
    char address[16] = {};
    EMU_FormatAddressFixed(address, AddressValue{main, TRACE_ACCESS_P});
    const std::string prefix = std::string(11, ' ') + "  > " + std::string(address, 10) + " ";
    const DisSettings& s = DIS_Settings();
    std::string code, line;
    for (const std::string& l : TRACE_ListLines(TRACE_ItemsOf("Address CYcle Data List.Asm List.ADDRESS List.CODE List.Label"),
                                                First(), Last())) {
        if (l.compare(0, prefix.size(), prefix) == 0) {
            line = l;
            break;
        }
        if (l[0] == ' ') {
            code.clear();   // an instruction line: the next one's code begins
            continue;
        }
        std::istringstream in(l);
        std::string number, at, cycle, data;
        in >> number >> at >> cycle >> data;
        if (cycle == "fetch") code += data;
    }
    ASSERT_FALSE(line.empty());
    const std::string want = prefix + code + std::string(static_cast<std::size_t>(2 * s.codeBytes + 2) - code.size(), ' ') +
                             "_main" + std::string(static_cast<std::size_t>(s.labelWidth) - 5, ' ');
    ASSERT_EQ(line.substr(0, want.size()), want);
    std::istringstream rest(line.substr(want.size()));
    std::string mnemonic;
    rest >> mnemonic;
    EXPECT_EQ(CrossName(mnemonic), Mnemonics().at(main));
    // A click on a line selects its record; the open action on an instruction lists its code.
    WindowRecord* w = Open("Trace.List (-40.)--(-1.) Address List.Asm", 30);
    ASSERT_NE(w, nullptr);
    int row = 0;
    while (row < 28 && Line(w, row).compare(11, 4, "  > ") != 0) ++row;
    ASSERT_LT(row, 28);
    const std::int32_t owner = std::stoi(Line(w, row + 1).substr(0, 11));   // the record it stands in front of
    w->cursorLine = static_cast<std::int16_t>(row);
    ASSERT_EQ(w->windowProc(w, 2), 1);
    EXPECT_EQ(*ANA_LiveSource()->currentRecord, owner);
    w->cursorLine = static_cast<std::int16_t>(row + 1);
    ASSERT_EQ(w->windowProc(w, 2), 1);
    EXPECT_EQ(*ANA_LiveSource()->currentRecord, owner);
    EXPECT_EQ(w->windowProc(w, 4), 0);   // a record line has no code to list
    w->cursorLine = static_cast<std::int16_t>(row);
    const int windows = WIN_WindowCount();
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_EQ(WIN_WindowCount(), windows + 1);
    // Which lines each mode adds: instructions, source lines, or both.
    struct Case {
        const char* modes;
        bool instructions, sources;
    };
    const Case cases[] = {{"List.Asm", true, false}, {"List.Hll", false, true}, {"List.HllOnly", false, true},
                          {"List.Mix", true, true},   {"", false, false}};
    for (const Case& c : cases) {
        int instructions = 0, sources = 0;
        for (const std::string& l : TRACE_ListLines(TRACE_ItemsOf((std::string("Address ") + c.modes).c_str()), First(), Last())) {
            if (l.size() > 14 && l.compare(11, 4, "  > ") == 0) ++instructions;
            else if (l[0] == ' ') ++sources;
        }
        EXPECT_EQ(instructions > 0, c.instructions) << c.modes;
        EXPECT_EQ(sources > 0, c.sources) << c.modes;
    }
}

// DIAG follows each instruction with the disassembler's analysis: the accesses it makes, the
// address an absolute operand names, the flow word and a call's target.
TEST_F(AnalyzerRun, DiagShowsTheAccessesAndTheFlowOfEachInstruction) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    char store[40], load[40], call[40];
    std::snprintf(store, sizeof store, " --> WR-02 (%08X)", Symbol("_counter"));   // the loop's store into the counter
    std::snprintf(load, sizeof load, " --> RD-02 (%08X)", Symbol("_last"));
    std::snprintf(call, sizeof call, ", %08X", Symbol("_loop"));
    bool stored = false, loaded = false, called = false, plain = false;
    for (const std::string& l : TRACE_ListLines(TRACE_ItemsOf("Address List.Asm List.DIAG"), First(), Last())) {
        if (l.compare(11, 4, "  > ") != 0) continue;
        const std::size_t at = l.find(" -->");   // the line ends there when nothing follows
        ASSERT_NE(at, std::string::npos) << l;
        const std::string analysis = l.substr(at);
        // Absolute operands name their addresses; the others only their accesses.
        stored = stored || (l.find("mov.w") != std::string::npos && analysis == store);
        loaded = loaded || (l.find("mov.w") != std::string::npos && analysis == load);
        if (l.find("mov.w") != std::string::npos && l.find(",er6)") != std::string::npos) {
            EXPECT_TRUE(analysis == " --> WR-02" || analysis == " --> RD-02") << l;
        }
        // A call in advanced mode pushes its return address: four bytes written, then the flow.
        if (l.find("jsr") != std::string::npos && analysis.find(call) != std::string::npos) {
            EXPECT_EQ(analysis.rfind(" --> WR-04 | ", 0), 0u) << l;
            called = true;
        }
        plain = plain || (l.find("mov.l") != std::string::npos && l.find(",er6") != std::string::npos && analysis == " -->");
    }
    EXPECT_TRUE(stored);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(called);
    EXPECT_TRUE(plain) << "a register move shows no access";
    // Without DIAG the instructions end at their operands.
    for (const std::string& l : TRACE_ListLines(TRACE_ItemsOf("Address List.Asm"), First(), Last()))
        ASSERT_EQ(l.find("-->"), std::string::npos) << l;
}

TEST_F(AnalyzerRun, TheListWindowShowsTheRecordsAndNothingWhileArmed) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    WindowRecord* w = Open("Trace.List -200. Address CYcle Data List.Mix /Track", 20);
    ASSERT_NE(w, nullptr);
    // A start record alone: the whole trace, with that record's line in the middle.
    int row = -1, recordRow = -1;
    for (int i = 0; i < 19; ++i) {
        if (Line(w, i).rfind("-0000000200", 0) == 0) row = i;
        if (recordRow < 0 && !Line(w, i).empty() && Line(w, i)[0] != ' ') recordRow = i;
    }
    EXPECT_GE(row, 5);
    EXPECT_LE(row, 9);
    ASSERT_GE(recordRow, 0);
    // The lines as the list gives them, the top one perhaps among the lines behind a record.
    const int top = std::stoi(Line(w, recordRow).substr(0, 11));
    EXPECT_LT(top, -200);
    const std::vector<std::string> want = TRACE_ListLines(TRACE_ItemsOf("Address CYcle Data List.Mix"), top - 1, -1);
    const auto own = std::find(want.begin(), want.end(), Line(w, recordRow));
    ASSERT_NE(own, want.end());
    ASSERT_GE(own - want.begin(), recordRow);
    const auto from = own - recordRow;
    ASSERT_GE(want.end() - from, 19);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(Line(w, i), from[i]) << i;
    // The header: the labels over their columns, the status at the right.
    const std::string header = HeaderLine(w, 1);
    EXPECT_EQ(header.substr(0, 37), "            address      cycle    d.w") << header;
    EXPECT_EQ(header.substr(header.size() - 11), "     record");
    EXPECT_EQ(Line(w, recordRow)[header.find("address") + 1], ':');   // over the column: "P:" or "D:"
    // Armed: the list has nothing to read.
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 0), "");
    EXPECT_EQ(HeaderLine(w, 1).substr(HeaderLine(w, 1).size() - 11), "     record");
}

// Scrolling walks the list's display lines: one at a time through records that carry
// instruction and source lines, a page, the thumb and both ends, never beyond the lines that mark
// the start and the end.
TEST_F(AnalyzerRun, TheListScrollsByDisplayLinesAndStopsAtItsEnds) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    WindowRecord* w = Open("Trace.List Address CYcle List.Mix", 12);
    ASSERT_NE(w, nullptr);
    const int rows = w->geometry.height - w->geometry.headerLines - 1;   // the last line is the status line's
    // The whole list as it reads, between the lines that mark its start and end.
    std::vector<std::string> whole = {"-**********"};
    const std::vector<std::string> listed = TRACE_ListLines(TRACE_ItemsOf("Address CYcle List.Mix"), First(), Last());
    whole.insert(whole.end(), listed.begin(), listed.end());
    whole.push_back("+**********");
    ASSERT_GT(whole.size(), 200u);
    auto shown = [&] {
        Draw(w);
        std::vector<std::string> v;
        for (int i = 0; i < rows; ++i) v.push_back(Line(w, i));
        return v;
    };
    auto from = [&](std::size_t top) {
        return std::vector<std::string>(whole.begin() + static_cast<std::ptrdiff_t>(top), whole.begin() + static_cast<std::ptrdiff_t>(top) + rows);
    };
    EXPECT_EQ(shown(), from(0));
    ScrollBy(w, -1);
    EXPECT_EQ(shown(), from(0)) << "up from the start";
    // Line by line: the lines behind records come one at a time too.
    constexpr std::size_t kWalked = 60;
    std::size_t behind = 0;
    for (std::size_t top = 1; top <= kWalked; ++top) {
        ScrollBy(w, 1);
        ASSERT_EQ(shown(), from(top)) << top;
        behind += whole[top][0] == ' ';
    }
    EXPECT_GT(behind, 10u);
    ScrollBy(w, -1);
    EXPECT_EQ(shown(), from(kWalked - 1));
    // A click on a line of the scrolled list selects the record of that line.
    int clicked = 0;
    while (clicked < rows && whole[kWalked - 1 + static_cast<std::size_t>(clicked)][0] == ' ') ++clicked;
    ASSERT_LT(clicked, rows);
    w->cursorLine = static_cast<std::int16_t>(clicked);
    ASSERT_EQ(w->windowProc(w, 2), 1);
    EXPECT_EQ(TRACE_PrintRecordNumber(*ANA_LiveSource()->currentRecord, 11), Line(w, clicked).substr(0, 11));
    ScrollBy(w, rows - 2);
    EXPECT_EQ(shown(), from(kWalked - 1 + static_cast<std::size_t>(rows) - 2));
    // The end: the end line on the window's last line, and no further.
    ScrollBy(w, WIN_SCROLL_END);
    EXPECT_EQ(shown(), from(whole.size() - static_cast<std::size_t>(rows)));
    ScrollBy(w, 3);
    EXPECT_EQ(shown(), from(whole.size() - static_cast<std::size_t>(rows))) << "down from the end";
    ScrollBy(w, -WIN_SCROLL_END);
    EXPECT_EQ(shown(), from(0));
    // The thumb counts the anchors from the start line: that record on the top line.
    ASSERT_EQ(WIN_ScrollShift(w, 1), 0);
    w->thumbPosition[1] = 100;
    ScrollBy(w, 1);
    w->thumbPosition[1] = -1;
    EXPECT_EQ(shown()[0].substr(0, 11), TRACE_PrintRecordNumber(First() + 99, 11));
}

TEST_F(AnalyzerRun, TheHeaderCellsOfColumnsLenAppliesToCanBeResized) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    WindowRecord* w = Open("Trace.List (-3.)--(-1.) Address sYmbol CYcle", 10);
    ASSERT_NE(w, nullptr);
    // The record number and Address and CYcle are fixed; the symbol column is not.
    const std::int32_t fixed = static_cast<std::int32_t>(0x80000000u);
    EXPECT_EQ(w->columnLayout, (std::vector<std::int32_t>{12 | fixed, 13 | fixed, 29, 9 | fixed, -1}));
    const std::string before = Line(w, 0);
    EXPECT_EQ(before, TRACE_ListLines(TRACE_ItemsOf("Address sYmbol CYcle"), -3, -1)[0]);
    // A narrower symbol cell: the column is one narrower than the cell, as LEN would make it.
    w->columnLayout[2] = 11;
    Draw(w);
    EXPECT_EQ(Line(w, 0), TRACE_ListLines(TRACE_ItemsOf("Address %LEN 10. sYmbol CYcle"), -3, -1)[0]);
    EXPECT_NE(Line(w, 0), before);
    EXPECT_EQ(HeaderLine(w, 1).substr(0, 41), "            address      symbol     cycle") << HeaderLine(w, 1);
    // Time columns alone stand at the right edge of the window, the record number at the left.
    w = Open("Trace.List (-3.)--(-1.) ti.Back ti.Fore", 10);
    ASSERT_NE(w, nullptr);
    const std::string timed = Line(w, 1);
    const std::size_t columns = 2 * (1 + 10);
    EXPECT_EQ(timed.find_first_not_of(' ', 11), static_cast<std::size_t>(w->geometry.width - w->geometry.fixedColumns) - columns + 1)
        << timed;
    EXPECT_EQ(timed.substr(0, 12), "-0000000002 ");
    EXPECT_EQ(TRACE_ListLines(TRACE_ItemsOf("ti.Back ti.Fore"), -2, -2)[0].find_first_not_of(' ', 11), 12u);   // no window: no edge
}

TEST_F(AnalyzerRun, MarkTermsMarkTheRecordsOfEitherGroupAndTrackFollowsTheCurrentRecord) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    const std::uint32_t counter = Symbol("_counter");
    char mark[160];
    // The counter may be a long: its two words.
    std::snprintf(mark, sizeof mark, "Trace.List (-40.)--(-1.) Address CYcle /Mark CYcle wr-word Data 3 OR Address 0x%X--0x%X CYcle rd-word",
                  counter, counter + 3);
    WindowRecord* w = Open(mark, 40);
    ASSERT_NE(w, nullptr);
    int marked = 0, plain = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string line = Line(w, i);
        if (line.empty() || line[0] == ' ' || line[1] == '*') continue;
        std::istringstream in(line);
        std::string number, address, cycle;
        in >> number >> address >> cycle;
        TraceRecord r;
        ANA_LiveSource()->readRecord(std::stoi(number), &r);
        const bool want = (cycle == "wr-word" && TRACE_DataValue(r) == 3) ||
                          (cycle == "rd-word" && r.address.offset >= counter && r.address.offset <= counter + 3);
        EXPECT_EQ(Attr(w, 0, i) == (LIST_MarkedAttribute() & 0xFFFFFF00u), want) << line;
        (want ? marked : plain)++;
    }
    EXPECT_GT(marked, 0);
    EXPECT_GT(plain, 0);
    EXPECT_EQ(Run("Trace.List /Mark"), "##cbf_invcomm");
    EXPECT_EQ(Run("Trace.List /Mark Purple"), "##cbf_invcomm");
    // Track: the current record comes to the top, and stays until it changes.
    w = Open("Trace.List Address /Track", 10);
    ASSERT_NE(w, nullptr);
    TRACE_SetCurrentRecord(ANA_LiveSource(), First() + 5);
    Draw(w);
    EXPECT_EQ(std::stoi(Line(w, 0).substr(0, 11)), First() + 5);
    Draw(w);
    EXPECT_EQ(std::stoi(Line(w, 0).substr(0, 11)), First() + 5);
    // Scrolled by hand the list shows the records from there on, every line of the window filled.
    ScrollBy(w, 2);
    Draw(w);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::stoi(Line(w, i).substr(0, 11)), First() + 7 + i) << i;
    TRACE_SetCurrentRecord(ANA_LiveSource(), First() + 30);
    Draw(w);
    EXPECT_EQ(std::stoi(Line(w, 0).substr(0, 11)), First() + 30);
    // The status line at the bottom tells where the current record stands.
    WIN_RedrawWindowNow(w);
    const int last = w->geometry.height - w->geometry.headerLines - 1;
    EXPECT_EQ(Line(w, last).substr(0, 16), "C-T: " + TRACE_PrintRecordNumber(First() + 30, 11)) << Line(w, last);
}

TEST_F(AnalyzerRun, TimesToTheMarksOfAMarkerBreakpoint) {
    ASSERT_EQ(Run("Break.Set _main /Alpha"), "");
    ASSERT_EQ(Run("Break.Set _loop /Alpha"), "");
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    // Each column as "MARKAB MARKAF Back Fore", blank-padded to ten: the neighbours of a mark
    // measure to it as ti.Back and ti.Fore do.
    const std::vector<std::string> lines = TRACE_ListLines(TRACE_ItemsOf("ti.MARKAB ti.MARKAF ti.Back ti.Fore"), First(), Last());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Last() - First() + 1));
    auto column = [&](std::size_t i, int c) {
        std::string l = lines[i] + std::string(60, ' ');
        return Trimmed(l.substr(12 + 11 * static_cast<std::size_t>(c), 10));
    };
    std::vector<std::size_t> marked;
    for (std::int32_t n = First(); n <= Last(); ++n) {
        TraceRecord r;
        ANA_LiveSource()->readRecord(n, &r);
        if (r.status[TRACE_FLAG_BYTE] & TRACE_MARK_A) marked.push_back(static_cast<std::size_t>(n - First()));
    }
    ASSERT_EQ(marked.size(), 2u);
    for (std::size_t i = 0; i <= marked.front(); ++i) EXPECT_EQ(column(i, 0), "") << i;   // no mark before
    for (std::size_t i = marked.back(); i < lines.size(); ++i) EXPECT_EQ(column(i, 1), "") << i;   // none after
    for (std::size_t m : marked) {
        EXPECT_EQ(column(m + 1, 0), column(m + 1, 2)) << m;
        if (m > 0) {
            EXPECT_EQ(column(m - 1, 1), column(m - 1, 3)) << m;
        }
        EXPECT_NE(column(m + 1, 0), "");
    }
    // The window indexes the marks before it draws, and shows the same.
    WindowRecord* w = Open("Trace.List Address ti.MARKAB ti.MARKAF", 12);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HeaderLine(w, 1).find("PROCESSING"), std::string::npos);
    const std::vector<std::string> listed = TRACE_ListLines(TRACE_ItemsOf("Address ti.MARKAB ti.MARKAF"), First(), First() + 10);
    // The trace from its start: the line above the first record marks it.
    EXPECT_EQ(Line(w, 0), "-**********");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Line(w, i + 1), listed[static_cast<std::size_t>(i)]) << i;
    EXPECT_NE(listed[1].find("us"), std::string::npos);
}

TEST_F(AnalyzerRun, AnItemWithOffLeavesTheColumnsChosenBefore) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    WindowRecord* w = Open("Trace.List (-3.)--(-1.) DEFault Address.OFF", 10);
    ASSERT_NE(w, nullptr);
    const std::vector<std::string> all = TRACE_ListLines(TRACE_DefaultItems(), -3, -1);
    std::vector<TraceItem> items = TRACE_DefaultItems();
    items.erase(items.begin());   // the address column
    const std::vector<std::string> want = TRACE_ListLines(items, -3, -1);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(Line(w, 0), want[0]);
    EXPECT_NE(Line(w, 0), all[0]);
    // A format applies to the items behind it; a lone % goes back to their own.
    w = Open("Trace.List (-3.)--(-1.) %Decimal %Signed Data %TimeFixed TI.B % Data", 10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0), TRACE_ListLines(TRACE_ItemsOf("%D %S Data %TF ti.Back % Data"), -3, -1)[0]);
    EXPECT_EQ(Run("Trace.List %Purple Data"), "##cbf_serror");
    // .OFF of an item not chosen changes nothing.
    w = Open("Trace.List (-3.)--(-1.) Data.OFF Address", 10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0), TRACE_ListLines(TRACE_ItemsOf("Address"), -3, -1)[0]);
}

TEST_F(AnalyzerRun, ANegativeRecordRangeIsOneRange) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    ASSERT_LT(First(), -40);
    struct Case {
        const char* range;
        int top, bottom;   // the records the list shows first and last
    };
    const Case cases[] = {
        {"-30.--1.", -30, -1},       // the leading sign is both bounds'
        {"-30.--20.", -30, -20},     // and the window stops at the range's end
        {"(-30.)--(-1.)", -30, -1},
        {"(-30.)--(-20.)", -30, -20},
    };
    for (const Case& c : cases) {
        WindowRecord* w = Open(std::string("Trace.List ") + c.range + " Address", 40);
        ASSERT_NE(w, nullptr) << c.range;
        const int rows = c.bottom - c.top + 1;
        EXPECT_EQ(std::stoi(Line(w, 0).substr(0, 11)), c.top) << c.range;
        EXPECT_EQ(std::stoi(Line(w, rows - 1).substr(0, 11)), c.bottom) << c.range;
        // The source's last record is followed by the line that marks its end.
        EXPECT_EQ(Line(w, rows), c.bottom == -1 ? "+**********" : "") << c.range;
    }
}

// The program's functions from the cross tools' symbol table (name, address), by address.
std::map<std::uint32_t, std::string> Functions() {
    std::map<std::uint32_t, std::string> out;
    for (const NmSymbol& s : TEST_NmSymbols(g_program))
        if ((s.kind == 'T' || s.kind == 't') && s.name.size() > 1 && s.name[0] == '_') out[s.address] = s.name;
    return out;
}

TEST_F(AnalyzerRun, TheSymbolColumnIsTheFunctionAndTheOffsetTheCrossToolsGive) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    const std::map<std::uint32_t, std::string> functions = Functions();
    const std::uint32_t first = Symbol("_twice"), end = Symbol("_main") + 0x30;
    int checked = 0;
    for (const std::string& line : TRACE_ListLines(TRACE_ItemsOf("Address sYmbol"), First(), Last())) {
        std::istringstream in(line);
        std::string number, address, symbol;
        in >> number >> address >> symbol;
        const std::uint32_t a = static_cast<std::uint32_t>(std::stoul(address.substr(2), nullptr, 16));
        if (address[0] != 'P' || a < first || a >= end) continue;
        const auto f = std::prev(functions.upper_bound(a));
        // The symbol database names the C functions without the compiler's underscore; an offset
        // starting with a letter digit gets a 0 in front.
        char offset[16];
        std::snprintf(offset, sizeof offset, "%X", a - f->first);
        const std::string digits = std::isalpha(static_cast<unsigned char>(offset[0])) ? std::string("0") + offset : offset;
        EXPECT_EQ(symbol, f->second.substr(1) + (a == f->first ? "" : "+0x" + digits)) << line;
        ++checked;
    }
    EXPECT_GT(checked, 50);
    // sYmbolN: the same with the program and module path in front.
    const std::vector<std::string> full = TRACE_ListLines(TRACE_ItemsOf("sYmbolN"), -1, -1);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_NE(full[0].find("\\\\runctl-h8300s\\"), std::string::npos) << full[0];
    EXPECT_NE(full[0].find("start_stop"), std::string::npos) << full[0];
}

TEST_F(AnalyzerRun, ANamedWordIsAListColumn) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    ASSERT_EQ(Run("NAME.Word w.LOW P.0 P.1 P.2 P.3"), "");
    EXPECT_EQ(Run("Trace.List Address w.NONE"), "##cbf_serror");
    WindowRecord* w = Open("Trace.List (-5.)--(-1.) Address w.low", 10);
    ASSERT_NE(w, nullptr);
    // The word's four port lines as two digits, in a column as wide as its name; the simulator
    // records no port state here, so every line reads 0.
    const std::string line = Line(w, 0);
    ASSERT_GE(line.size(), 12u + 12u + 3u) << line;
    EXPECT_EQ(line.substr(12 + 12 + 1), "00") << line;
}

TEST_F(AnalyzerRun, TheStateWindowsShowTheRecordingAndRunTheirCommands) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    GoAndWait();
    TakeOver();
    const int records = Last() - First() + 1;
    ASSERT_EQ(Run("Analyzer"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Analyzer");
    // The simulator reports no trigger unit's status.
    EXPECT_EQ(WIN_FormMask(w), 0x03);
    const std::string shown = FormText(w);
    for (const char* text : {"state", "DISable", "commands", "AutoArm", "used", "SIZE", "Mode", "Stack"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
    EXPECT_NE(shown.find(std::to_string(records) + "."), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::to_string(ANA_Settings().size) + "."), std::string::npos) << shown;
    EXPECT_EQ(WIN_FieldChoiceState(FieldLabelled(w, "OFF")), 1);
    EXPECT_EQ(WIN_FieldChoiceState(FieldLabelled(w, "Arm")), 0);
    // Its fields run the Analyzer's commands; break and trigger are only shown.
    WIN_ActivateField(w, FieldLabelled(w, "break"));
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    WIN_ActivateField(w, FieldLabelled(w, "Stack"));
    EXPECT_EQ(ANA_Settings().fifoMode, ANA_STACK);
    WIN_ActivateField(w, FieldLabelled(w, "AutoArm"));
    EXPECT_EQ(ANA_Settings().autoArm, 0);
    WIN_ActivateField(w, FieldLabelled(w, "SLAVE"));
    EXPECT_EQ(ANA_Settings().slave, 0);
    EXPECT_FALSE(WIN_FieldTicked(FieldLabelled(w, "SLAVE")));
    ASSERT_EQ(Run("Analyzer.Mode.SLAVE ON"), "");
    WIN_ActivateField(w, FieldLabelled(w, "Arm"));
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
    // Armed anew: the ring starts empty, no records so far.
    w->checkProc(w);
    EXPECT_EQ(FormText(w).find("\n" + std::to_string(records) + ".\n"), std::string::npos);
    EXPECT_NE(FormText(w).find("\n0.\n"), std::string::npos);
    // Without AutoArm the break leaves the recording on: the window counts the records so far,
    // in the second style, until they are taken over.
    GoAndWait();
    ASSERT_EQ(ANA_Settings().state, ANA_ARM);
    w->checkProc(w);
    EXPECT_EQ(StyleOf(w, std::to_string(records) + "."), 2) << FormText(w);
    // Trace alone: the method choice above the Analyzer's form.
    ASSERT_EQ(Run("Trace"), "");
    WindowRecord* t = Newest();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->title, "Trace");
    const std::string trace = FormText(t);
    EXPECT_EQ(trace.rfind("METHOD\n", 0), 0u) << trace;
    EXPECT_EQ(WIN_FieldChoiceState(FieldLabelled(t, "Analyzer")), 1);
    EXPECT_NE(trace.find("DISable"), std::string::npos);
}

TEST_F(AnalyzerRun, RecordingCycleModesAndSize) {
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    // DISable: a go records nothing and the state stays.
    ASSERT_EQ(Run("Analyzer.DISable"), "");
    GoAndWait();
    EXPECT_EQ(ANA_Settings().state, ANA_DISABLE);
    std::uint32_t count = 99;
    SIM_TraceRingRange(&count);
    EXPECT_EQ(count, 0u);
    // Armed without a go: nothing can be read, neither by the list nor by the functions.
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
    EXPECT_EQ(ANA_LiveSource()->queryState(0), -1);
    // Stack: numbered 1..N, oldest first, and stopping at SIZE.
    ASSERT_EQ(Run("Analyzer.OFF"), "");
    ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
    ASSERT_EQ(Run("Analyzer.SIZE 40."), "");
    GoAndWait();
    EXPECT_EQ(ANA_Settings().state, ANA_BREAK);   // the recording filled up before the stop
    TakeOver();
    EXPECT_EQ(First(), 1);
    EXPECT_EQ(Last(), 40);
    TraceRecord r;
    ANA_LiveSource()->readRecord(1, &r);
    EXPECT_EQ(r.address.offset, Symbol("_start"));
    ANA_LiveSource()->readRecord(41, &r);   // outside the data: a zeroed record
    EXPECT_EQ(r.address.offset, 0u);
    EXPECT_LT(r.laneMask, 0);
    EXPECT_FALSE(TRACE_HasTime(r.time));
    // Fifo: -N..-1, the newest last: the stop's own fetch.
    ASSERT_EQ(Run("Analyzer.Mode Fifo"), "");
    GoAndWait();
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    TakeOver();
    EXPECT_EQ(First(), -40);
    EXPECT_EQ(Last(), -1);
    ANA_LiveSource()->readRecord(-1, &r);
    EXPECT_EQ(r.address.offset, Symbol("_start_stop"));
    // Time stamps grow with the record number; the zero mark of -N..-1 is the last record's.
    TraceRecord older;
    ANA_LiveSource()->readRecord(-40, &older);
    EXPECT_LT(older.time, r.time);
    TRACE_UpdateTimeMarks(ANA_LiveSource());
    EXPECT_EQ(*ANA_LiveSource()->zeroTime, r.time);
}
using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

class AnalyzerFile : public AnalyzerRun {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zq7-trace-" + std::to_string(getpid()));
    void SetUp() override {
        AnalyzerRun::SetUp();
        std::filesystem::create_directories(dir);
        ASSERT_EQ(Run("Break.Set _start_stop"), "");
        GoAndWait();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        AnalyzerRun::TearDown();
    }
    std::string P(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(AnalyzerFile, SaveLoadAndSaveAgainGiveTheSameBytesAndTheSameRecords) {
    ASSERT_EQ(Run("Analyzer.SAVE " + P("run.ad")), "");
    const Bytes plain = ReadAll(P("run.ad"));
    TakeOver();
    const std::int32_t n = Last() - First() + 1;
    // The header as the layout gives it.
    ASSERT_GE(plain.size(), 56u);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 21), "quarnex analyzer data");
    EXPECT_EQ(plain[30], 0x1A);
    EXPECT_EQ(plain[32 + 2], 1);                                 // time stamps
    EXPECT_EQ(plain[32 + 6], ANA_SIM_LAYOUT);
    EXPECT_EQ(Le32(plain, 40) & 0xFF, static_cast<std::uint32_t>(ANA_SIM_RECORD_SIZE));
    EXPECT_EQ(Le32(plain, 44), static_cast<std::uint32_t>(n));
    EXPECT_EQ(static_cast<std::int32_t>(Le32(plain, 48)), -1);
    EXPECT_EQ(plain.size(), 56u + static_cast<std::size_t>(n) * ANA_SIM_RECORD_SIZE);
    EXPECT_EQ(Le32(plain, 56), Symbol("_start"));               // the oldest record's address
    // ZIP: gzip of the same bytes.
    ASSERT_EQ(Run("Analyzer.SAVE " + P("run.gz.ad") + " /ZIP"), "");
    ASSERT_EQ(std::system(("zcat " + P("run.gz.ad") + " > " + P("unzipped")).c_str()), 0);
    EXPECT_EQ(ReadAll(P("unzipped")), plain);
    // PACK: the program's packed form of the same bytes.
    ASSERT_EQ(Run("Analyzer.SAVE " + P("run.pk.ad") + " /PACK"), "");
    EXPECT_NE(ReadAll(P("run.pk.ad")), plain);
    // LOAD, then the file source lists as the live one and saves back unchanged.
    for (const char* file : {"run.ad", "run.gz.ad", "run.pk.ad"}) {
        ASSERT_EQ(Run(std::string("Analyzer.LOAD ") + P(file)), "") << file;
        TraceSource* f = ANA_FileSource();
        EXPECT_EQ(*f->firstRecord, First());
        EXPECT_EQ(*f->lastRecord, Last());
        TRACE_CurrentSource() = f;
        const std::vector<std::string> fromFile = TRACE_ListLines(TRACE_ItemsOf("Address CYcle Data List.Mix"), First(), Last());
        TRACE_CurrentSource() = ANA_LiveSource();
        EXPECT_EQ(fromFile, TRACE_ListLines(TRACE_ItemsOf("Address CYcle Data List.Mix"), First(), Last())) << file;
        ASSERT_EQ(Run("Analyzer.SAVE " + P("again.ad") + " /FILE"), "");
        EXPECT_EQ(ReadAll(P("again.ad")), plain) << file;
    }
    // A range wholly outside the data writes no records.
    ASSERT_EQ(Run("Analyzer.SAVE " + P("empty.ad") + " 5.--9."), "");
    const Bytes empty = ReadAll(P("empty.ad"));
    ASSERT_EQ(empty.size(), 56u);
    EXPECT_EQ(Le32(empty, 44), 0u);
}

std::uint64_t Le64(const Bytes& b, std::size_t at) { return Le32(b, at) | static_cast<std::uint64_t>(Le32(b, at + 4)) << 32; }

TEST_F(AnalyzerFile, TheExportHoldsTheDecodedRecordsWithNanosecondTimes) {
    TakeOver();
    ASSERT_EQ(Run("Trace.EXPORT " + P("run.ax") + " (-30.)--(-1.)"), "");
    ASSERT_EQ(Run("Analyzer.EXPORT " + P("all.ax") + " (-30.)--(-1.) /ALL"), "");
    const Bytes plain = ReadAll(P("run.ax")), all = ReadAll(P("all.ax"));
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(ANA_EXPORT_HEAD_SIZE + 30 * ANA_EXPORT_RECORD_SIZE));
    ASSERT_EQ(all.size(), static_cast<std::size_t>(ANA_EXPORT_HEAD_SIZE + 30 * ANA_EXPORT_ALL_SIZE));
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 28), "quarnex analyzer export data");
    EXPECT_EQ(plain[29], ' ');
    EXPECT_EQ(plain[30], 0x1A);
    EXPECT_EQ(Le32(plain, 44), 30u);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(plain, 48)), -1);
    EXPECT_EQ(Le64(plain, 56), 0u);   // the zero bytes behind the header
    TRACE_UpdateTimeMarks(ANA_LiveSource());
    const std::uint64_t zero = *ANA_LiveSource()->zeroTime;
    for (int i = 0; i < 30; ++i) {
        TraceRecord r;
        ANA_LiveSource()->readRecord(-30 + i, &r);
        const std::size_t at = static_cast<std::size_t>(ANA_EXPORT_HEAD_SIZE + i * ANA_EXPORT_RECORD_SIZE);
        EXPECT_EQ(Le32(plain, at), r.cycleClass) << i;
        EXPECT_EQ(plain[at + 4], static_cast<std::uint8_t>(r.laneMask)) << i;
        EXPECT_EQ(Le32(plain, at + 8), r.address.offset) << i;
        EXPECT_EQ(Le32(plain, at + 12), r.address.offset) << i;
        EXPECT_TRUE(std::equal(r.data, r.data + 8, plain.begin() + static_cast<std::ptrdiff_t>(at + 16))) << i;
        // Time units of 1/12.8 ns, counted back from the zero mark (the newest record).
        const auto ns = static_cast<std::int64_t>(Le64(plain, at + 24));
        EXPECT_EQ(ns, (static_cast<std::int64_t>(r.time) - static_cast<std::int64_t>(zero)) / 64 * 5 -
                          ((static_cast<std::int64_t>(r.time) - static_cast<std::int64_t>(zero)) % 64 ? 5 : 0))
            << i;
        EXPECT_LE(ns, 0) << i;
        if (i == 29) {
            EXPECT_EQ(ns, 0u);
        }
        const std::size_t wide = static_cast<std::size_t>(ANA_EXPORT_HEAD_SIZE + i * ANA_EXPORT_ALL_SIZE);
        EXPECT_TRUE(std::equal(plain.begin() + static_cast<std::ptrdiff_t>(at),
                               plain.begin() + static_cast<std::ptrdiff_t>(at + ANA_EXPORT_RECORD_SIZE),
                               all.begin() + static_cast<std::ptrdiff_t>(wide)))
            << i;
        EXPECT_EQ(all[wide + 32], r.status[0]) << i;
        EXPECT_EQ(all[wide + 34], r.status[5]) << i;
        EXPECT_EQ(all[wide + 35], r.status[2]) << i;
        EXPECT_EQ(Le32(all, wide + 58), 0xFFFFFFFFu) << i;   // no second address
    }
    // The times grow in record order.
    EXPECT_LT(static_cast<std::int64_t>(Le64(plain, ANA_EXPORT_HEAD_SIZE + 24)),
              static_cast<std::int64_t>(Le64(plain, ANA_EXPORT_HEAD_SIZE + ANA_EXPORT_RECORD_SIZE + 24)));
    // An empty range writes the header alone; items make the testbench.
    ASSERT_EQ(Run("Analyzer.EXPORT " + P("empty.ax") + " 5.--9."), "");
    EXPECT_EQ(ReadAll(P("empty.ax")).size(), static_cast<std::size_t>(ANA_EXPORT_HEAD_SIZE));
    ASSERT_EQ(Run("Analyzer.EXPORT " + P("items.vhd") + " (-30.)--(-1.) Address"), "");
    const Bytes vhdl = ReadAll(P("items.vhd"));
    const std::string text(vhdl.begin(), vhdl.end());
    EXPECT_NE(text.find("\t\tADDRESS : out std_logic_vector(31 downto 0)\n\t    );"), std::string::npos) << text;
    EXPECT_NE(text.find("wait for "), std::string::npos) << text;
}

TEST_F(AnalyzerFile, ARealTracePacksSmallerAndUnpacksUnchanged) {
    TakeOver();
    std::vector<PackedRecord> all;
    for (std::int32_t n = First(); n <= Last(); ++n) {
        TraceRecord r;
        ANA_LiveSource()->readRecord(n, &r);
        std::uint32_t data = 0, status = 0;
        std::memcpy(&data, r.rawData, 4);
        std::memcpy(&status, r.status, 4);
        all.push_back({static_cast<std::uint32_t>(r.time), static_cast<std::uint32_t>(r.time >> 32), r.rawAddress,
                       data, status});
    }
    ASSERT_GT(all.size(), 100u);
    std::size_t packed = 0;
    for (std::size_t at = 0; at < all.size(); at += TRACE_PACK_BLOCK) {
        const std::vector<PackedRecord> block(all.begin() + static_cast<std::ptrdiff_t>(at),
                                              all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + TRACE_PACK_BLOCK)));
        const std::vector<std::uint8_t> coded = TRACE_PackBlock(block);
        packed += coded.size();
        ASSERT_EQ(TRACE_UnpackBlock(coded.data(), coded.size(), TRACE_PACK_BLOCK), block) << "block at " << at;
    }
    EXPECT_LT(packed, all.size() * 20 / 2);
}

TEST_F(AnalyzerFile, BadFilesAndUnreadableSources) {
    ASSERT_EQ(Run("Analyzer.SAVE " + P("run.ad")), "");
    TakeOver();
    const std::int32_t first = First(), last = Last();
    // Another file: refused, the live trace untouched.
    std::ofstream(P("other.ad")) << "not a trace file at all, but long enough to hold a header........";
    EXPECT_EQ(Run("Analyzer.LOAD " + P("other.ad")), "#ana_invmagic");
    EXPECT_EQ(First(), first);
    EXPECT_EQ(Last(), last);
    // A header that promises more records than the file holds: the missing ones read zeroed.
    Bytes cut = ReadAll(P("run.ad"));
    cut.resize(56 + 3 * ANA_SIM_RECORD_SIZE);
    std::ofstream(P("cut.ad"), std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    ASSERT_EQ(Run("Analyzer.LOAD " + P("cut.ad")), "");
    TraceRecord r;
    ANA_FileSource()->readRecord(*ANA_FileSource()->firstRecord + 2, &r);
    EXPECT_EQ(r.address.offset, Symbol("_start") + 4);   // the third fetch is there
    ANA_FileSource()->readRecord(*ANA_FileSource()->firstRecord + 3, &r);
    EXPECT_EQ(r.address.offset, 0u);
    EXPECT_LT(r.laneMask, 0);
    EXPECT_FALSE(TRACE_HasTime(r.time));
    // LOAD without a name forgets the file; the FILE source then has nothing.
    ASSERT_EQ(Run("Analyzer.LOAD"), "");
    EXPECT_EQ(Run("Analyzer.SAVE " + P("x.ad") + " /FILE"), "#ana_notload");
    EXPECT_EQ(Run("Trace.List /FILE"), "#ana_notload");
    // Armed: nothing to save, and a failed save leaves the file it would have replaced.
    const Bytes before = ReadAll(P("run.ad"));
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(Run("Analyzer.SAVE " + P("run.ad")), "#ana_isarmed");
    EXPECT_EQ(ReadAll(P("run.ad")), before);
}

TEST_F(AnalyzerFile, LoadingMutatedFilesNeverReadsOutsideThem) {
    ASSERT_EQ(Run("Analyzer.SAVE " + P("run.ad") + " -60."), "");
    const Bytes seed = ReadAll(P("run.ad"));
    fuzz::Mutator mutator(39, {std::string(seed.begin(), seed.end())});
    const int ran = fuzz::Run(mutator, {std::string(seed.begin(), seed.end())}, {400, std::chrono::seconds(5)},
                              [](const std::string& input) {
        try {
            ANA_LoadImage(Bytes(input.begin(), input.end()));
        } catch (...) {
            return;
        }
        TraceSource* f = ANA_FileSource();
        TraceRecord r;
        const std::int64_t first = *f->firstRecord, last = *f->lastRecord;
        for (std::int64_t n = first; n <= last && n < first + 100; ++n) f->readRecord(static_cast<std::int32_t>(n), &r);
        f->readRecord(static_cast<std::int32_t>(last + 1), &r);
    });
    EXPECT_GT(ran, 1);
}
#endif

}  // namespace
