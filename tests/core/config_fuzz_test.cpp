// Fuzz smoke test of the configuration reader: mutated configuration files (sections, driver
// lines, substitutions and includes) are read, or end the start as a fatal configuration error;
// no input crashes, reads out of bounds or hangs.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver_test_support.h"
#include "fuzz_support.h"

using namespace drvtest;

namespace {

TEST_F(DriverLayer, ConfigFuzzMutatedFilesNeverCrashOrHang) {
    TempDir tmp;
    std::vector<std::string> seeds = {
        "; demo\n\nSOUND=\nONE\n; comment inside\nTWO=2\n   ; ends it\nPRINTER=PS\n\nPRINTER=LJ\n\n",
        "OS=\nSYS=${ZQ7_FUZZ_DIR}\nID=fuzz\nTMP=/tmp\n\nSCREEN=\nTEXT=screen.txt\n\nKEY=\nLINKERROR=CONTINUE\n",
        "RCL=\n\nRCL=NETASSIST\n\nASSIST=NETASSIST\n\nIC=NETASSIST\n\nREMOTE=NETASSIST\n\nSOUND=OFF\n",
        "$INCLUDE part.zq7\nP=${1},${2},${0}.\nH=${HOME}/w\nO=${open\n",
        "SCREEN=\nTRACE\n\nMOUSE=\nTRACE\n\nKEY=\nTRACE\n\nSOUND=\nFAILINIT=no sound card\n",
    };
    for (const char* f : {"examples/config.zq7", "examples/batch.zq7"}) {
        std::ifstream in(std::filesystem::path(ZQ7_SOURCE_DIR) / f);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty()) seeds.push_back(text);
    }
    tmp.Write("part.zq7", "PRINTER=PS\nPAPER=A4\n\n$INCLUDE part.zq7\n");
    EnvVar dirVar("ZQ7_FUZZ_DIR", tmp.path.c_str());
    const std::vector<std::string> dictionary = {"\n", "\n\n", "=", "${", "}", "${1}", "${ZQ7_FUZZ_DIR}", "$INCLUDE ",
                                                 "part.zq7", "SCREEN=", "PRINTER=", "OS=", "LINK=", "SYS=", "ID=",
                                                 ";", "\r\n", std::string(300, 'x')};
    const std::string path = tmp.path / "config.zq7";
    const char* args[] = {"", "first", "second"};
    fuzz::Mutator mutator(0x5EED0008u, seeds, dictionary);
    int ran = fuzz::Run(mutator, seeds, {4000, std::chrono::seconds(5)}, [&](const std::string& text) {
        ResetAll();
        HOST_SetCommandLine("", args, 3);
        std::ofstream(path, std::ios::binary) << text;
        std::FILE* f = std::fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);   // also: every file the reader opened was closed again
        int code = ExitCodeOf([&] { HOST_ReadConfigFile(f); });
        EXPECT_TRUE(code == -1 || code == 2) << code;
    });
    ResetAll();
    EXPECT_GT(ran, 500);
}

}  // namespace
