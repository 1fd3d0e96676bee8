// The demo on the built-in simulator, driven as a user types at the prompt: a counted breakpoint
// stops at its last hit.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

// The typed lines, then a screen update (it draws every window) and QUIT.
Result RunDemo(const Dir& dir, const std::string& typed) {
    return RunZq7(dir, {"-c", "screen.zq7,start.cmm"}, typed + "SCREEN\nQUIT\n", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
}

// The demo's configuration with a display whose model text goes to screen.txt at the end.
void CopyDemoWithScreen(const Dir& dir) {
    dir.CopyDemoStart();
    std::string config = Read(dir.path / "config.zq7");
    const std::string screen = "SCREEN=\n";
    config.replace(config.find(screen), screen.size(), "SCREEN=\nTEXT=screen.txt\n");
    dir.Write("screen.zq7", config);
}

}  // namespace

// add() is called once for each of the eight values (1, 4, 9, ...): the third call has b = 9.
TEST(DemoRun, ACountedBreakpointTypedAtThePromptStopsAtItsLastHit) {
    Dir dir;
    CopyDemoWithScreen(dir);
    Result r = RunDemo(dir,
                       "Break.Set add /COUNT 3\nGo\nWAIT !STATE.RUN() 3.s\n"
                       "PRINT \"run=\" STATE.RUN() \" b=\" Register(R1) \" at add=\" Register(PC)==ADDRESS.OFFSET(add)\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("run=FALSE b=9 at add=TRUE"), std::string::npos) << r.out << r.err;
}
