// DIFFLOAD with the real agent on the built-in simulator: a first load writes the image the normal
// way, later loads of a changed image go through the agent (signatures, then command packets), and
// the target ends up holding the new image byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "e2e_support.h"

using namespace e2e;

#ifdef ZQ7_DIFF_AGENT
constexpr bool kHaveAgent = true;
#else
constexpr bool kHaveAgent = false;
#define ZQ7_DIFF_AGENT ""
#endif

namespace {

constexpr std::size_t kSize = 0x9000;   // two whole pages and part of a third

std::string RandomImage(unsigned seed) {
    std::mt19937 g(seed);
    std::string b(kSize, '\0');
    for (char& c : b) c = static_cast<char>(g());
    return b;
}

class DiffLoadAgent : public ::testing::Test {
protected:
    Dir dir;
    void SetUp() override {
        if (!kHaveAgent) GTEST_SKIP() << "the H8 cross tools were not found";
        dir.CopyDemoStart();
        std::filesystem::copy_file(ZQ7_DIFF_AGENT, dir.path / "agent.bnk");
    }
    Result Job(const std::string& job) {
        dir.Write("job.cmm", "SYStem.Down\nSYStem.CPU H8S2377\nSYStem.Up\n" + job + "ENDDO\n");
        return RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO job.cmm\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    }
    static std::string Load(const char* file) {
        return std::string("Data.LOAD.Binary ") + file + " 0x10000 /DIFFLOAD 0x200000--0x20FFFF agent.bnk\n";
    }
    std::string Saved(const char* file) const { return Read(dir.path / file); }
};

// Changed bytes in the first and the last page and two pages of the target overwritten by normal
// loads in between: the agent applies the delta, the signature check finds the overwritten pages,
// the mostly clear last page goes to the agent as new data and the random one is written the normal
// way; the registers of the program are back after the agent's calls.
TEST_F(DiffLoadAgent, ChangedImageGoesThroughTheAgent) {
    const std::string first = RandomImage(1);
    std::string second = first;
    second[0x10] = static_cast<char>(second[0x10] ^ 0x5A);
    for (std::size_t i = 0x8100; i < 0x8140; ++i) second[i] = static_cast<char>(i);   // a literal run
    std::string third = second;
    third[0x3FFF] = static_cast<char>(third[0x3FFF] + 1);
    dir.Write("first.bin", first);
    dir.Write("second.bin", second);
    dir.Write("third.bin", third);
    dir.Write("junk.bin", std::string(64, '\x77'));
    const std::string save = "0x10000--0x1BFFF\n";
    const Result r = Job(Load("first.bin") + "Data.SAVE.Binary first.res " + save +
                         "Register.Set PC 0x1234\nRegister.Set ER6 0x55AA\n" + Load("second.bin") +
                         "PRINT \"pc=\" Register(PC) \" er6=\" Register(ER6)\nData.SAVE.Binary second.res " + save +
                         "Data.LOAD.Binary junk.bin 0x15000\nData.LOAD.Binary junk.bin 0x1A000\n" + Load("third.bin") +
                         "Data.SAVE.Binary third.res " + save + "PRINT \"all=done\"\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("all=done"), std::string::npos) << r.out << r.err;
    const std::string tail(0xC000 - kSize, '\0');   // the rest of the last page stays clear
    EXPECT_TRUE(Saved("first.res") == first + tail);
    EXPECT_TRUE(Saved("second.res") == second + tail);
    EXPECT_TRUE(Saved("third.res") == third + tail);
    EXPECT_NE(r.out.find("pc=1234 er6=55AA"), std::string::npos) << r.out;
}

// Program writes into a protected area are not done, the debugger's own writes are: a change that
// only the agent could write fails the verification, so it did not go the normal way, whether it is
// a delta or a page overwritten on the target that goes as new data.
TEST_F(DiffLoadAgent, TheVerificationCatchesWhatTheAgentCouldNotWrite) {
    const std::string first = RandomImage(2);
    std::string changed = first;
    changed[0x4321] = static_cast<char>(changed[0x4321] ^ 0x01);
    dir.Write("first.bin", first);
    dir.Write("changed.bin", changed);
    dir.Write("junk.bin", std::string(64, '\x77'));
    struct Case {
        const char* what;
        std::string between, second;
    } cases[] = {{"delta", "", "changed.bin"}, {"new data", "Data.LOAD.Binary junk.bin 0x1A000\n", "first.bin"}};
    for (const Case& c : cases) {
        const Result r = Job(Load("first.bin") + c.between + "MAP.PROTECT 0x10000--0x1BFFF\n" +
                             Load(c.second.c_str()) + "PRINT \"after=second\"\n");
        EXPECT_EQ(r.out.find("after=second"), std::string::npos) << c.what << r.out;
        EXPECT_NE((r.out + r.err).find("differential load failed"), std::string::npos) << c.what << r.out << r.err;
    }
}

}  // namespace
