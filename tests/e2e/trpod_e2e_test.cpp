// The trigger pod as a user meets it: on an adapter with the modelled pod (type 70, its inputs
// given in the configuration) the TrPod window shows the live inputs, takes its settings and
// stores them so that a reset pod comes back; without a pod the group offers nothing.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

Result Session(const Dir& dir, const std::string& adapter, const std::string& commands) {
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=+SIM\n" + adapter + "\n");
    dir.Write("run.cmm", "B::\n" + commands + "QUIT\n");
    return RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
}

TEST(TrPodE2e, ThePodShowsItsInputsAndItsSettingsComeBackFromStore) {
    Dir dir;
    const Result r = Session(dir, "SIMADAPTER=70:5A\n",
                             "TrPod\nTrPod.Mode CLOCK\nTrPod.Data 0y0101xx10\nTrPod.Time 150us\nTrPod.ON\n"
                             "STOre tp.cmm TrPod\nTrPod.RESet\nSTOre reset.cmm TrPod\nDO tp.cmm\nSTOre again.cmm TrPod\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The window of TrPod alone shows the inputs.
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find("01011010"), std::string::npos) << screen;
    EXPECT_NE(r.out.find("mode: CLOCK"), std::string::npos) << r.out;
    const std::string stored = Read(dir.path / "tp.cmm");
    for (const char* line : {" TRPOD.MODE CLOCK\n", " TRPOD.DATA 0y0101xx10\n", " TRPOD.TIME 150.000us\n", " TRPOD.ON\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
    EXPECT_NE(Read(dir.path / "reset.cmm").find(" TRPOD.MODE DATA\n"), std::string::npos);
    const std::string again = Read(dir.path / "again.cmm");
    EXPECT_EQ(again.substr(again.find('\n')), stored.substr(stored.find('\n')));
}

TEST(TrPodE2e, WithoutAPodTheGroupsCommandsAreLocked) {
    Dir dir;
    const Result r = Session(dir, "SIMADAPTER=80\n", "STOre tp.cmm TrPod\nTrPod\n");
    // The locked view ends the script with its error.
    EXPECT_NE(r.out.find("command locked"), std::string::npos) << r.out;
    EXPECT_EQ(Read(dir.path / "tp.cmm").find("TRPOD"), std::string::npos);
}

}  // namespace
