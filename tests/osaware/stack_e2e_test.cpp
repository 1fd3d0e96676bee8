// The task stack window through the program itself, headless on the simulator: a configuration
// whose naming program raises while the window draws shows the error once, and the program answers
// the next commands.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"
#include "task_encoder.h"

namespace {

#ifdef ZQ7_PROGRAM
using namespace e2e;
using taskenc::Program;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TaskStackE2e, AWindowWhoseNamingRaisesShowsTheErrorOnceAndTheProgramGoesOn) {
    // One task, 0x10, with the stack 0x4000--0x4100; naming any task raises.
    Program stack;
    stack.Load(0, 0);
    const std::size_t known = stack.Here();
    stack.Branch(CMD_BNE, 0, 0);
    stack.LoadI(0x10).Save(0, 16).Return();
    stack.Patch(known, stack.Here());
    stack.LoadI(0x40F0).Save(0, 4).LoadI(0x4100).Save(0, 8).LoadI(0x4000).Save(0, 12).LoadI(0).Save(0, 16).Return();
    Program naming;
    naming.PrintText("half").Error("no names here");
    taskenc::File f;
    f.Slot(TASK_REC_STACK, stack).Slot(TASK_REC_NAME1, naming);
    const std::vector<std::uint8_t> bytes = f.Bytes();
    Dir dir;
    dir.Write("c.zq7", "OS=\nSYS=${ZQ7SYS}\nID=stack\n\nSCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("st.zq7", std::string(bytes.begin(), bytes.end()));
    const std::string input = "SYStem.CPU H8S2377\nSYStem.Up\nTASK.CONFIG st.zq7 0x1000\nTASK.STacK\n"
                              "PRINT \"@next\"\nPRINT \"@again\"\nQUIT\n";
    // The hung limit: the window that redrew its error for ever never let the next line run.
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input, {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 20);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("@again"), std::string::npos) << r.out;
    EXPECT_EQ(Count(r.out, "no names here"), 1u) << r.out;
    const std::vector<std::string> rows = WindowRows(Read(dir.path / "screen.txt"), "TASK.STacK");
    ASSERT_FALSE(rows.empty()) << Read(dir.path / "screen.txt");
    bool shown = false;
    for (const std::string& row : rows) shown = shown || row.find("no names here") != std::string::npos;
    EXPECT_TRUE(shown) << Read(dir.path / "screen.txt");
}
#endif

}  // namespace
