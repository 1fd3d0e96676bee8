// The demo on the built-in simulator, driven as a user types at the prompt: a counted breakpoint
// stops at its last hit, and a linked list whose start is a register follows the register.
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

// Data.CHAIN names its start by an expression: a register set by hand and one the program sets
// in a step both move the list to the new first node.
TEST(DemoRun, AChainFollowsTheRegisterItStartsAt) {
    const struct {
        const char* what;
        const char* lines;
        const char* first;   // the first node the chain shows at the end
        const char* gone;
    } cases[] = {
        {"a register set by hand",
         "Register.Set ER1 0x2000\nData.CHAIN Register(ER1) 0x0\nRegister.Set ER1 0x3000\n", "D:003000", "D:002000"},
        // The first instruction loads the stack top into ER7.
        {"a register the program sets",
         "Register.Set ER7 0x2000\nData.CHAIN Register(ER7) 0x0\nStep\n"
         "PRINT \"sp=0x\" FORMAT.HEX(8,Register(ER7))\n", nullptr, "D:002000"},
    };
    for (const auto& c : cases) {
        Dir dir;
        CopyDemoWithScreen(dir);
        const std::string memory = "Data.Set D:0x2000 %Long 0x2100\nData.Set D:0x2100 %Long 0\n"
                                   "Data.Set D:0x3000 %Long 0\n";
        Result r = RunDemo(dir, memory + c.lines);
        ASSERT_EQ(r.code, 0) << c.what << r.out << r.err;
        std::string first = c.first ? c.first : "";
        if (!c.first) {
            const std::size_t sp = r.out.find("sp=0x");
            ASSERT_NE(sp, std::string::npos) << r.out;
            first = "D:" + r.out.substr(sp + 7, 6);   // the window shows 24-bit addresses
        }
        const std::string screen = Read(dir.path / "screen.txt");
        const std::size_t chain = screen.find("Data.CHAIN");
        ASSERT_NE(chain, std::string::npos) << c.what << screen;
        const std::string window = screen.substr(chain, screen.find("\nwindow ", chain) - chain);
        EXPECT_NE(window.find(first), std::string::npos) << c.what << "\n" << window;
        EXPECT_EQ(window.find(c.gone), std::string::npos) << c.what << "\n" << window;
    }
}
