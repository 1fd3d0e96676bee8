// The shipped examples run as the README says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e_support.h"
#include "support/tool_output.h"

using namespace e2e;

TEST(Examples, BatchJobWritesItsTableAndEnds) {
    Dir dir;
    for (const char* f : {"batch.zq7", "job.cmm"})
        std::filesystem::copy_file(std::filesystem::path(ZQ7_SOURCE_DIR) / "examples" / f, dir.path / f);
    Result r = RunZq7(dir, {"-c", "batch.zq7,job.cmm"}, "");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("squares.txt written"), std::string::npos) << r.out;
    std::ifstream in(dir.path / "squares.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              " 1  0x0001\n 2  0x0004\n 3  0x0009\n 4  0x0010\n"
              " 5  0x0019\n 6  0x0024\n 7  0x0031\n 8  0x0040\n");
}

// The demo configuration attaches the built-in simulator: the system comes up on it, and the
// SYStem lines that STOre writes bring it up again.
TEST(Examples, DemoRunsOnTheBuiltInSimulator) {
    Dir dir;
    dir.CopyDemoStart();
    Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"},
                      "SYStem.CPU H8S2377\nSYStem.Up\n"
                      "PRINT \"up=\" SYSTEM.UP() \" run=\" STATE.RUN() \" sim=\" SIMULATOR()\n"
                      "STOre s.cmm SYS\nSYStem.Down\nPRINT \"down=\" SYSTEM.UP()\n"
                      "DO s.cmm\nPRINT \"again=\" SYSTEM.UP() \" \" CPU()\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("up=TRUE  run=FALSE sim=TRUE"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("down=FALSE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("again=TRUE  H8S2377"), std::string::npos) << r.out;
    const std::string stored = Read(dir.path / "s.cmm");
    for (const char* line : {"SYSTEM.RESET", "SYSTEM.CPU H8S2377", "SYSTEM.MODE UP"})
        EXPECT_NE(stored.find(line), std::string::npos) << stored;
}

#ifdef ZQ7_DEMO_PROGRAM
// The start script loads the demo program from the system directory: the first prompt has a
// program, which runs to its end on the simulator (main returns the sum of the squares of 1..8).
TEST(Examples, DemoStartScriptLoadsTheDemoProgram) {
    Dir dir;
    dir.CopyDemoStart();
    Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"},
                      "Register.Set PC 0x100\nGo\nWAIT !STATE.RUN() 2.s\n"
                      "PRINT \"r0=\" REGISTER(R0)\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("demo.coff' (COFF) loaded."), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("r0=0CC"), std::string::npos) << r.out << r.err;
}

// The symbol functions from a start script of the user's own: the symbol layer registers after the
// debugger device is made, and its functions must still join the device's table.
TEST(Examples, SymbolFunctionsAnswerInAStartScript) {
    Dir dir;
    dir.CopyDemoStart();
    dir.Write("y.cmm", "B::\nSYStem.Up\nData.LOAD.COFF \"" + std::string(ZQ7_DEMO_PROGRAM) +
                           "\"\nPRINT \"sz=\" Y.SIZEOF(values)\nQUIT\n");
    Result r = RunZq7(dir, {"-c", "config.zq7,y.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("sz=10"), std::string::npos) << r.out << r.err;
}

// The symbol functions on the demo's COFF symbols, against the H8 binutils' view of the same file:
// the function's extent (its auxiliary total size) and the source line of an address inside it.
TEST(Examples, SymbolFunctionsOnTheDemoMatchBinutils) {
    const std::string demo = ZQ7_DEMO_PROGRAM;
    std::istringstream syms(TEST_ToolOutput("h8300-hms-objdump -t '" + demo + "'"));
    unsigned start = 0, size = 0;
    for (std::string line, aux; std::getline(syms, line);)
        if (line.size() > 5 && line.compare(line.size() - 5, 5, " _sum") == 0 && std::getline(syms, aux)) {
            start = static_cast<unsigned>(std::stoul(line.substr(line.rfind(" 0x") + 1, 10), nullptr, 16));
            size = static_cast<unsigned>(std::stoul(aux.substr(aux.find("ttlsiz ") + 7), nullptr, 16));
        }
    ASSERT_GT(size, 4u) << "no _sum in objdump -t";
    char at[16];
    std::snprintf(at, sizeof at, "0x%x", start + 4);
    const std::string where = TEST_ToolOutput("h8300-hms-addr2line -e '" + demo + "' " + at);
    const std::string line = where.substr(where.rfind(':') + 1, where.find_last_not_of("\n") - where.rfind(':'));
    ASSERT_FALSE(line.empty()) << where;

    Dir dir;
    dir.CopyDemoStart();
    Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"},
                      "PRINT \"sz=\" Y.SIZEOF(values) \" ex=\" Y.EXIST(nosuch) \" ty=\" Y.TYPE(nosuch)\n"
                      "PRINT \"fn=\" Y.FUNCTION(sum+4) \" ln=\" Y.SOURCELINE(sum+4) \" f=\" Y.SOURCEFILE(sum+4)\n"
                      "PRINT \"end=\" ADDRESS.OFFSET(Y.END(sum)) \" size=\" Y.SIZEOF(sum)\n"
                      "PRINT Y.RANGE(sum\\s)\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    // int values[8] of 2-byte ints (the H8 compilers' int); a name that does not exist is no error for Y.TYPE.
    EXPECT_NE(r.out.find("sz=10 ex=FALSE ty=0"), std::string::npos) << r.out << r.err;
    // The source record's path: the file name, or its path once a window has shown the source.
    const std::string fn = "fn=\\\\demo\\Global\\_sum ln=" + line + " f=";
    const std::size_t found = r.out.find(fn);
    ASSERT_NE(found, std::string::npos) << r.out << " addr2line: " << where;
    const std::string file = r.out.substr(found + fn.size(), r.out.find('\n', found) - found - fn.size());
    EXPECT_TRUE(file == "demo.c" || file.ends_with("/demo.c")) << file;
    char extent[64];
    std::snprintf(extent, sizeof extent, "end=%X size=%X", start + size - 1, size);
    EXPECT_NE(r.out.find(extent), std::string::npos) << r.out;
    // A local of sum while the program counter is not in sum.
    EXPECT_NE(r.out.find("variable not accessible here"), std::string::npos) << r.out;
}
#endif
