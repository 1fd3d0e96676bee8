// The debugger's SYStem group and register commands as a user meets them on the built-in simulator.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

Result RunDemo(const std::string& input) {
    Dir dir;
    dir.CopyDemoStart();
    return RunZq7(dir, {"-c", "config.zq7,start.cmm"}, input + "QUIT\n", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
}

}  // namespace

// SYStem.LOCK sends the link lock; the simulator acknowledges it, so the system stays up.
TEST(SystemGroup, LockOnTheSimulatorKeepsTheSystemUp) {
    Result r = RunDemo("SYStem.LOCK ON\nPRINT \"locked=\" SYSTEM.UP()\n"
                       "SYStem.LOCK OFF\nPRINT \"unlocked=\" SYSTEM.UP()\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("locked=TRUE "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unlocked=TRUE "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("fatal"), std::string::npos) << r.out;
}
