// Numbers too long for the words that hold them, typed into commands or written in files that the
// commands read, on the demo program: each command is refused with its message and the program
// goes on to the next one.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_DEMO_PROGRAM
TEST(OversizedNumbersE2e, CommandsRefuseThemAndTheProgramGoesOn) {
    const struct {
        const char* command;
        const char* message;
    } rows[] = {
        {"PRINT \\99999999999", "symbol path syntax error"},
        {"PRINT \\demo\\99999999999", "symbol path syntax error"},
        {"PRINT sum\\99999999999", "symbol path syntax error"},
        {"PRINT \\\\demo\\demo\\99999999999", "symbol path syntax error"},
        {"Var.PRINT \\66666666666688", "symbol path syntax error"},
        {"Data.List \\99999999999", "symbol path syntax error"},
        {"Break.Set \\99999999999", "symbol path syntax error"},
        // The largest line number is no error of the path: there is no code at it.
        {"PRINT \\2147483647", "no code at this source line"},
        {"PRINT sum\\2147483647", "no code at this source line"},
        {"LOADJAM tiny.jam 0x1000 /A PROGRAM", "Error on line 2: number too large."},
    };
    Dir dir;
    dir.CopyDemoStart();
    dir.Write("tiny.jam", "' x\nINTEGER a = 99999999999999999999;\n");
    std::string input;
    for (std::size_t k = 0; k < std::size(rows); ++k)
        input += "PRINT \"@" + std::to_string(k) + "\"\n" + rows[k].command + "\n";
    input += "PRINT \"@end\"\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"}, input, {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const std::size_t from = r.out.find("@" + std::to_string(k) + "\n");
        const std::size_t to = r.out.find(k + 1 < std::size(rows) ? "@" + std::to_string(k + 1) + "\n" : "@end");
        ASSERT_NE(from, std::string::npos) << rows[k].command << "\n" << r.out;
        ASSERT_NE(to, std::string::npos) << rows[k].command << "\n" << r.out;
        EXPECT_NE(r.out.substr(from, to - from).find(rows[k].message), std::string::npos)
            << rows[k].command << ":\n" << r.out.substr(from, to - from);
    }
}
#endif

}  // namespace
