// The DORORur through the program itself on the simulator: snoopdemo steps its variables through
// known values while the host samples them between the simulator's slices.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "link/firmware_file.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
// The commands run from a script, whose WAIT lets the program run while it is polled.
// On the simulator, or on the simulated VOTH emulator with its controller's firmware.
Result SnoopRun(const Dir& dir, const std::string& script, bool voth = false) {
    std::vector<std::string> env;
    if (voth) {
        std::filesystem::create_directory(dir.path / "sys");
        WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
        env.push_back("ZQ7SYS=" + (dir.path / "sys").string() + "/");
    }
    dir.Write("c.zq7", voth ? "SCREEN=\n\nKEY=\n\nRXN=\nSIMADAPTER=48\n\n" : "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("run.cmm", script + "ENDDO\n");
    return RunZq7(dir, {"-c", "c.zq7"},
                  std::string(voth ? "SYStem.CPU H8S2338\n" : "SYStem.CPU H8S2377\n") + "SYStem.Up\nData.LOAD.COFF " +
                      std::string(ZQ7_E2E_PROGRAMS) + "/snoopdemo-h8300s.coff /INT16\nRegister.Set PC _start\nDO run.cmm\nQUIT\n",
                  env, 60);
}
const std::string kGo = "Break.Set _start_stop\nGo\nWAIT !STATE.RUN() 20.s\n";

struct Sample {
    std::string name;
    unsigned value;
};
std::vector<Sample> Samples(const std::string& list) {
    std::vector<Sample> out;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string record, address, cycle, data, name;
        if (f >> record >> address >> cycle >> data >> name && (name == "counter" || name == "level"))
            out.push_back({name, static_cast<unsigned>(std::stoul(data, nullptr, 16))});
    }
    return out;
}

TEST(SnoopE2e, EachRoundSamplesWhatTheProgramWroteAndChangesOnce) {
    Dir dir;
    Result r = SnoopRun(dir, std::string("SNOOP.SELect _counter %Long _level %Word\nSNOOP.Rate 1000.\nSNOOP.SIZE 10000.\n"
                                         "SNOOP.Mode Changes ON\n") +
                                 kGo + "PRINT \"n=\" SNOOP.RECORDS() \" state=\" SNOOP.STATE()\nWinPOS 0. 0. 100. 60.\n"
                                       "PRinTer.FILE s.lst\nSNOOP.List\nWinPRT\nSNOOP.SAVE s.ad\nSNOOP.LOAD s.ad\n"
                                       "PRinTer.FILE f.lst\nWinPOS 0. 0. 100. 60.\nSNOOP.List /FILE\nWinPRT\nSTOre st.cmm SNOOP\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<Sample> s = Samples(Read(dir.path / "s.lst"));
    ASSERT_GE(s.size(), 10u) << r.out << Read(dir.path / "s.lst");
    // Counter rises through the program's values; a level sampled in the same round as the
    // counter before it is that counter's low two bits; with Changes no value repeats.
    unsigned previous = 0;
    bool first = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].name != "counter") continue;
        EXPECT_LT(s[i].value, 400u);
        if (!first) {
            EXPECT_GT(s[i].value, previous) << i;
        }
        previous = s[i].value;
        first = false;
        if (i + 1 < s.size() && s[i + 1].name == "level") {
            EXPECT_EQ(s[i + 1].value, s[i].value & 3) << i;
        }
    }
    // The saved file lists the same values, as written cycles.
    const std::vector<Sample> f = Samples(Read(dir.path / "f.lst"));
    ASSERT_EQ(f.size(), s.size());
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(f[i].value, s[i].value) << i;
    EXPECT_EQ(Read(dir.path / "s.ad").substr(0, 18), "quarnex snoop data");
    const std::string stored = Read(dir.path / "st.cmm");
    EXPECT_NE(stored.find("SNOOP.SELECT _counter %Long _level %Word\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("SNOOP.MODE.CHANGES ON\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("SNOOP.RATE 1000.\n"), std::string::npos) << stored;
}

TEST(SnoopE2e, TheTriggerValueStopsTheProgramAndTheStoredSettingsReplay) {
    Dir dir;
    Result r = SnoopRun(dir,
                        std::string("SNOOP.SELect _counter %Long\nSNOOP.Rate 1000.\nSNOOP.SIZE 1000.\n"
                                    "SNOOP.TValue 0y0000000001xxxxxx\nSNOOP.TOut Program\n") +
                            kGo + "PRINT \"c=\" V.VALUE(counter)\nSTOre a.cmm SNOOP\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("snoop triggered"), std::string::npos) << r.out;
    // The program stopped at the first sample in 64..127, before its end.
    const std::size_t at = r.out.find("\nc=");
    ASSERT_NE(at, std::string::npos) << r.out;
    const int c = static_cast<int>(std::stoul(r.out.substr(at + 3), nullptr, 16));
    EXPECT_GE(c, 64) << r.out;
    EXPECT_LT(c, 128) << r.out;
    // Another session replays the stored lines and stores the same ones again.
    Result replay = RunZq7(dir, {"-c", "c.zq7"},
                           "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) +
                               "/snoopdemo-h8300s.coff /INT16\nSNOOP.RESet\nDO a.cmm\nSTOre b.cmm SNOOP\nQUIT\n");
    ASSERT_EQ(replay.code, 0) << replay.err;
    const std::string a = Read(dir.path / "a.cmm"), b = Read(dir.path / "b.cmm");
    ASSERT_NE(a.find("SNOOP.RESET"), std::string::npos) << a;
    ASSERT_NE(b.find("SNOOP.RESET"), std::string::npos) << b;
    EXPECT_EQ(a.substr(a.find("SNOOP.RESET")), b.substr(b.find("SNOOP.RESET")));
    EXPECT_NE(a.find("SNOOP.TVALUE 0y0000000001xxxxxx\n"), std::string::npos) << a;
}

// PULSE and BUSA act outside the program: it runs on to its end after the trigger. The host
// samples only where the emulator has no pulse generator, so PULSE sends it nothing.
TEST(SnoopE2e, PulseAndBusaTriggerWithoutStoppingTheProgram) {
    for (const char* tout : {"PULSE", "BUSA"}) {
        SCOPED_TRACE(tout);
        Dir dir;
        Result r = SnoopRun(dir, std::string("SNOOP.SELect _counter %Long\nSNOOP.Rate 1000.\nSNOOP.SIZE 1000.\n"
                                             "SNOOP.TValue 0y0000000001xxxxxx\nSNOOP.TOut ") +
                                     tout + "\n" + kGo + "PRINT \"c=\" V.VALUE(counter) \" state=\" SNOOP.STATE()\n");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("snoop triggered"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("fatal"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("emulator reset"), std::string::npos) << r.out;
        // The program's last value, and the sampler stopped after its delay.
        EXPECT_NE(r.out.find("\nc=18F state=3"), std::string::npos) << r.out;
    }
}

TEST(SnoopE2e, AStackOfTenStopsAfterTenSamplesWithoutAMessage) {
    Dir dir;
    Result r = SnoopRun(dir, std::string("SNOOP.SELect _counter %Long _level %Word _counter %Long\nSNOOP.Rate 1000.\n"
                                         "SNOOP.SIZE 10.\nSNOOP.Mode Stack\n") +
                                 kGo + "PRINT \"n=\" SNOOP.RECORDS() \" state=\" SNOOP.STATE()\n"
                                       "SNOOP.TDelay 5x%\nSNOOP.Rate 0.\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("n=10 state=0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("snoop triggered"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("snoop stopped"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("syntax error"), std::string::npos) << r.out;
}
std::uint32_t Le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The second run also shows the trace context refusing a running target.
TEST(SnoopE2e, AHalfSizeDelayRecordsHalfTheBufferAfterTheTriggerAndTheChannelNothing) {
    Dir dir;
    // The sampling rounds come with the polls of a run that is shorter the faster the simulator is:
    // a small buffer keeps the delay within the rounds of the slowest machine's run.
    Result r = SnoopRun(dir, std::string("SNOOP.SELect _counter %Long\nSNOOP.Rate 1000.\nSNOOP.SIZE 20.\n"
                                         "SNOOP.TValue 0y00000000001xxxxx\nSNOOP.TDelay 50%\n") +
                                 kGo + "SNOOP.SAVE d.ad\nSNOOP.Mode DCC\nRegister.Set PC _start\n" + kGo.substr(kGo.find("Go")) +
                                 "PRINT \"dcc=\" SNOOP.RECORDS()\nRegister.Set PC _start\nGo\nTrace.CTS.GOTO -10.\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("snoop triggered"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("snoop stopped"), std::string::npos) << r.out;
    // The last record is the 10th after the trigger, which is record 0.
    const std::string f = Read(dir.path / "d.ad");
    ASSERT_GE(f.size(), 64u) << r.out;
    EXPECT_EQ(Le32(f, 48), 10u);
    EXPECT_NE(r.out.find("dcc=0"), std::string::npos) << r.out;
    // The trace context refuses to run on the target's state while the target runs.
    EXPECT_NE(r.out.find("emulator running"), std::string::npos) << r.out;
}
// The program stops itself at its end; a program breakpoint needs more set-up on the emulator.
const std::string kRunToEnd = "Go\nWAIT !STATE.RUN() 20.s\n";

// On the VOTH emulator the controller samples by itself, in simulated time, and the host uploads
// its samples afterwards.
TEST(SnoopE2e, TheEmulatorsOwnSamplingListsWhatTheProgramWrote) {
    Dir dir;
    Result r = SnoopRun(dir,
                        std::string("SNOOP.SELect _counter %Long _level %Word\nSNOOP.Rate 1000.\nSNOOP.SIZE 10000.\n"
                                    "SNOOP.Mode Changes ON\n") +
                            kRunToEnd + "PRINT \"n=\" SNOOP.RECORDS()\nWinPOS 0. 0. 100. 60.\nPRinTer.FILE s.lst\nSNOOP.List\nWinPRT\n"
                                  "SNOOP.RESet\nSNOOP.SELect _counter %Long\nSNOOP.SIZE 10.\nSNOOP.Mode Stack\n"
                                  "Register.Set PC _start\n" + kRunToEnd + "PRINT \"k=\" SNOOP.RECORDS() \" state=\" SNOOP.STATE()\n"
                                  "PRinTer.FILE k.lst\nSNOOP.List\nWinPRT\n"
                                  "SNOOP.RESet\nSNOOP.SELect _counter %Long\nSNOOP.Rate 1000.\nSNOOP.SIZE 1000.\n"
                                  "SNOOP.TValue 0y0000000001xxxxxx\nSNOOP.TOut Program\nRegister.Set PC _start\n" + kRunToEnd +
                                  "PRINT \"c=\" V.VALUE(counter)\n",
                        true);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<Sample> s = Samples(Read(dir.path / "s.lst"));
    // Sampled in simulated time, a round a millisecond, every value the program held: 400
    // counters and 400 levels, each once (Changes).
    EXPECT_NE(r.out.find("n=800"), std::string::npos) << r.out;
    ASSERT_GE(s.size(), 20u) << r.out << Read(dir.path / "s.lst");
    // The program's values, rising; a level sampled in the round of
    // the counter before it is that counter's low two bits.
    unsigned previous = 0;
    bool first = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].name != "counter") continue;
        EXPECT_LT(s[i].value, 400u);
        if (!first) {
            EXPECT_GT(s[i].value, previous) << i;
        }
        previous = s[i].value;
        first = false;
        if (i + 1 < s.size() && s[i + 1].name == "level") {
            EXPECT_EQ(s[i + 1].value, s[i].value & 3) << i;
        }
    }
    // Stack with room for 10: the first ten values, and the sampler off.
    EXPECT_NE(r.out.find("k=10 state=0"), std::string::npos) << r.out;
    const std::vector<Sample> k = Samples(Read(dir.path / "k.lst"));
    ASSERT_EQ(k.size(), 10u) << Read(dir.path / "k.lst");
    for (std::size_t i = 1; i < k.size(); ++i) EXPECT_GE(k[i].value, k[i - 1].value) << i;
    EXPECT_EQ(r.out.find("snoop stopped"), std::string::npos) << r.out;
    // The controller stops the program at its first sample in 64..127: the value it sampled.
    EXPECT_NE(r.out.find("snoop triggered"), std::string::npos) << r.out;
    const std::size_t at = r.out.find("\nc=");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(std::stoul(r.out.substr(at + 3), nullptr, 16), 64u) << r.out;
}

#endif

}  // namespace
