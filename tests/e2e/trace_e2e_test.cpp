// The Analyzer through the program itself on the simulator: a go to a breakpoint records the run,
// the record functions read it, and a saved file loads back with the same records.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
std::uint32_t Symbol(const std::string& nm, const std::string& name) {
    std::ifstream in(nm);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string address, kind, sym;
        if (f >> address >> kind >> sym && sym == name) return static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }
    return 0;
}

// The value PRINT wrote behind "key=" (empty when none).
std::string Value(const std::string& out, const std::string& key) {
    const std::size_t at = out.find(key + "=");
    if (at == std::string::npos) return "";
    const std::size_t end = out.find_first_of(" \n", at);
    return out.substr(at + key.size() + 1, end - at - key.size() - 1);
}

const std::string kRunctl = std::string(ZQ7_E2E_PROGRAMS) + "/runctl-h8300s";

// The runctl program loaded into the simulator and run to its end; `setup` comes before the Go.
std::string RunToTheEnd(const std::string& setup = "") {
    return "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kRunctl +
           ".coff /INT16\nRegister.Set PC _start\nBreak.Set _start_stop\n" + setup + "Go\nWAIT !STATE.RUN() 2.s\n";
}

TEST(TraceE2e, AGoRecordsTheRunAndASavedFileLoadsBack) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string input =
        RunToTheEnd() +
        "PRINT \"state=\" A.STATE() \" n=\" A.RECORDS() \" last=\" A.RECORD.OFFSET(-1.)\n"
        "PRINT \"first=\" A.RECORD.OFFSET(-A.RECORDS())\n"
        "Analyzer.SAVE run.ad /ZIP\nAnalyzer.LOAD run.ad\nAnalyzer.SAVE again.ad /FILE\n"
        "Analyzer.Arm\nPRINT \"armed=\" A.STATE() \" n=\" A.RECORDS()\nAnalyzer.SAVE x.ad\nQUIT\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Value(r.out, "state"), "0") << r.out;
    EXPECT_GT(std::stoi("0" + Value(r.out, "n")), 100) << r.out;
    char stop[16], start[16];
    std::snprintf(stop, sizeof stop, "%X", Symbol(kRunctl + ".nm", "_start_stop"));
    std::snprintf(start, sizeof start, "%X", Symbol(kRunctl + ".nm", "_start"));
    EXPECT_NE(Value(r.out, "last").find(stop), std::string::npos) << r.out;
    EXPECT_NE(Value(r.out, "first").find(start), std::string::npos) << r.out;
    EXPECT_EQ(Value(r.out, "armed"), "1") << r.out;
    EXPECT_NE(r.out.find("armed"), std::string::npos);
    // The zipped file unpacks to the bytes the file source saves again.
    ASSERT_EQ(std::system(("zcat " + (dir.path / "run.ad").string() + " > " + (dir.path / "plain").string()).c_str()), 0);
    EXPECT_EQ(Read(dir.path / "plain"), Read(dir.path / "again.ad"));
    EXPECT_GT(Read(dir.path / "again.ad").size(), 56u);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "x.ad"));   // armed: nothing saved
}

// The lines of a STOre file that set the names and the Analyzer.
std::string NameAndAnalyzerLines(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find("NAME.") != std::string::npos || line.find("ANALYZER.") != std::string::npos) out += line + "\n";
    return out;
}

TEST(TraceE2e, NamesTheExportAndTheStoredSettingsReplay) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string input =
        RunToTheEnd() +
        "PRINT \"n=\" A.RECORDS()\n"
        "Analyzer.EXPORT run.ax\n"
        "NAME.Set P.3 clk-\nNAME.Word w.LOW P.0 P.1 P.2 P.3\nAnalyzer.Mode Stack\nAnalyzer.SIZE 5000.\n"
        "STOre s.cmm ANALYZER NAME\n"
        "NAME.RESet\nAnalyzer.RESet\nDO s.cmm\nSTOre t.cmm ANALYZER NAME\nQUIT\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    const int n = std::stoi("0" + Value(r.out, "n"));
    ASSERT_GT(n, 100) << r.out;
    // The export: its 64-byte head, then 32 bytes per record.
    const std::string ax = Read(dir.path / "run.ax");
    EXPECT_EQ(ax.substr(0, 28), "quarnex analyzer export data");
    EXPECT_EQ(ax.size(), 64u + 32u * static_cast<std::size_t>(n));
    const std::string stored = NameAndAnalyzerLines(Read(dir.path / "s.cmm"));
    EXPECT_NE(stored.find("NAME.RESET\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("NAME.SET P.3 p.CLK -\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("NAME.WORD w.LOW p.0 p.1 p.2 p.CLK\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ANALYZER.MODE STACK"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ANALYZER.SIZE 5000."), std::string::npos) << stored;
    // Replayed by DO after the resets, the settings store the same lines again.
    EXPECT_EQ(NameAndAnalyzerLines(Read(dir.path / "t.cmm")), stored);
}
// Without the trigger unit the commands that need it are locked, each typed as a user would.
TEST(TraceE2e, WithoutTheTriggerUnitItsCommandsAreLocked) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const char* const commands[] = {"Analyzer.ReProgram x", "Analyzer.Program", "Analyzer.LeVel foo",
                                    "Analyzer.PROfile", "A.RP x", "A.LV"};
    std::string input = "SYStem.CPU H8S2377\nSYStem.Up\nPRINT \"stu=\" A.CONFIG.STU()\n";
    for (const char* c : commands) input += std::string("PRINT \"@") + c + "\"\n" + c + "\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input + "QUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Value(r.out, "stu"), "FALSE") << r.out;
    for (const char* c : commands) {
        const std::size_t at = r.out.find(std::string("@") + c + "\n");
        ASSERT_NE(at, std::string::npos) << c << r.out;
        const std::size_t end = r.out.find('\n', at + std::strlen(c) + 2);
        EXPECT_EQ(r.out.substr(at + std::strlen(c) + 2, end - at - std::strlen(c) - 2), "command locked") << c << r.out;
    }
}

// The Analyzer's small settings and the tracked record: each command's first line of output ("":
// none before the next marker).
TEST(TraceE2e, TheSampleClockCrossTrackingAndTheTrackedRecord) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const struct {
        const char* command;
        const char* first;
    } kRows[] = {
        {"Analyzer.FREQUENCY 10MHZ", ""},
        {"Analyzer.FREQUENCY", ""},
        {"Analyzer.FREQUENCY 10.s", "argument of the wrong type"},
        {"Analyzer.XTrack", ""},
        {"Analyzer.XTrack nosuch", "InterCom name not found"},
        {"Trace.GOTO -20.", ""},
        {"PRINT TRACK.RECORD()", "0FFFFFFFFFFFFFFEC"},
    };
    std::string input = RunToTheEnd();
    for (const auto& row : kRows) input += std::string("PRINT \"@\"\n") + row.command + "\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input + "PRINT \"@\"\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::size_t at = r.out.find("@\n");
    for (const auto& row : kRows) {
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::size_t next = r.out.find("@\n", at + 2);
        ASSERT_NE(next, std::string::npos) << r.out;
        const std::string shown = r.out.substr(at + 2, next - at - 2);
        EXPECT_EQ(shown.substr(0, shown.find('\n')), row.first) << row.command << "\n" << r.out;
        at = next;
    }
}

// With XTrack on, ZERO sends the new zero time to the instance named: the track packet, code 'Z',
// the time from the start of the recording; without a name tracking ends and ZERO sends nothing.
TEST(TraceE2e, CrossTrackingSendsTheZeroTimeToTheNamedInstance) {
    const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(peer, reinterpret_cast<sockaddr*>(&a), &size), 0);
    const std::string port = std::to_string(ntohs(a.sin_port));
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\nIC=NETASSIST\nPORT=" + FreeUdpPorts(1)[0] + "\n\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            "SYStem.CPU H8S2377\nSYStem.Up\nAnalyzer.XTrack localhost:" + port +
                                "\nZERO 1.5s\nAnalyzer.XTrack\nZERO 1.5s\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> packets;
    for (char buf[2048]; poll(std::vector<pollfd>{{peer, POLLIN, 0}}.data(), 1, 0) > 0;) {
        const ssize_t n = recv(peer, buf, sizeof buf, 0);
        if (n <= 0) break;
        packets.emplace_back(buf, static_cast<std::size_t>(n));
    }
    close(peer);
    ASSERT_EQ(packets.size(), 1u) << r.out;
    // ZERO 1.5s moves the zero point by 1.5 x 12,800,000,000 units; nothing was recorded yet.
    const std::string track("\x10\x01ZT\x00\xC0\x68\x78\x04\x00\x00\x00", 12);
    EXPECT_NE(packets[0].find(track), std::string::npos);
}

// A file of another debugger mode (its header's byte 1) loads after the message.
TEST(TraceE2e, AFileOfAnotherModeLoadsAfterTheMessage) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string up = "SYStem.CPU H8S2377\nSYStem.Up\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, RunToTheEnd() + "Analyzer.SAVE run.ad\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string file = Read(dir.path / "run.ad");
    ASSERT_GT(file.size(), 56u);
    constexpr std::size_t kModeByte = 32 + 1;   // behind the magic
    EXPECT_EQ(file[kModeByte], 0);
    file[kModeByte] = 5;
    std::ofstream(dir.path / "mode.ad", std::ios::binary) << file;
    r = RunZq7(dir, {"-c", "c.zq7"}, up + "PRINT \"@load\"\nAnalyzer.LOAD mode.ad\nPRINT \"@loaded\"\n"
                                        "Analyzer.SAVE again.ad /FILE\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("@load\nno analyzer data file\n@loaded\n"), std::string::npos) << r.out;
    // Loaded all the same: its records save back as they were.
    file[kModeByte] = 0;
    EXPECT_EQ(Read(dir.path / "again.ad"), file);
}
// The Trace group's SAVE and LOAD are the current method's: here the Analyzer's file.
TEST(TraceE2e, TraceSaveAndLoadAreTheAnalyzersFile) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      RunToTheEnd() + "Trace.SAVE t.ad\nAnalyzer.SAVE a.ad\nTrace.LOAD a.ad\nAnalyzer.SAVE back.ad /FILE\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << r.out;
    const std::string saved = Read(dir.path / "a.ad");
    EXPECT_GT(saved.size(), 56u);
    // Compared as a whole; the bytes themselves would only flood a failure's message.
    EXPECT_TRUE(Read(dir.path / "t.ad") == saved) << Read(dir.path / "t.ad").size() << " bytes";
    EXPECT_TRUE(Read(dir.path / "back.ad") == saved) << Read(dir.path / "back.ad").size() << " bytes";
}

// Init clears the recording and switches it off, also after a Stack recording that filled up
// and stopped by itself.
TEST(TraceE2e, InitSwitchesAFullStackRecordingOff) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      RunToTheEnd("Analyzer.SIZE 100.\nAnalyzer.Mode Stack\n") + "PRINT \"full=\" A.STATE() \" n=\" A.RECORDS()\n"
                      "Analyzer.Init\nPRINT \"init=\" A.STATE() \" m=\" A.RECORDS()\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Value(r.out, "full"), "2") << r.out;
    EXPECT_EQ(Value(r.out, "n"), "100") << r.out;
    EXPECT_EQ(Value(r.out, "init"), "0") << r.out;
    EXPECT_EQ(Value(r.out, "m"), "0") << r.out;
}
#endif

}  // namespace
