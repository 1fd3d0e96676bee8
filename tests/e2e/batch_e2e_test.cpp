// Batch runs as a caller sees them: long command lines, a script event that fires while idle, and
// the exit code that tells a failed job from a good one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A number on a line of its own, as the program prints it.
std::string NumberLine(long n) {
    std::string line = "\n";
    line += std::to_string(n);
    line += '\n';
    return line;
}

// "PRINT 1.+1.+...+1." of exactly `length` characters (blanks behind PRINT pad it) and its sum.
std::string LongSum(std::size_t length, long* sum) {
    std::string terms = "1.";
    *sum = 1;
    while (6 + terms.size() + 3 <= length) {
        terms += "+1.";
        ++*sum;
    }
    std::string line = "PRINT";
    line.append(length - 5 - terms.size(), ' ');
    line += terms;
    return line;
}

}  // namespace

// The command line starts on the debugger device, behind "B::": with it, 4,199 characters run
// whole and longer lines run nothing at all.
TEST(BatchE2e, ALineTooLongIsRefusedWholeAndAShorterOneRunsWhole) {
    Dir dir;
    dir.Write("c.zq7", "");
    struct Case {
        std::size_t length;
        bool runs;
    } cases[] = {{4100, true}, {4196, true}, {4197, false}, {4208, false}, {5000, false}};
    std::string input = "RADIX D\n";
    std::vector<long> sums;
    for (const Case& c : cases) {
        long sum = 0;
        std::string line = LongSum(c.length, &sum);
        EXPECT_EQ(line.size(), c.length);
        input += line + "\nPRINT \"after " + std::to_string(c.length) + "\"\n";
        sums.push_back(sum);
    }
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input + "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string after = "after " + std::to_string(cases[i].length);
        const std::size_t end = r.out.find(after);
        ASSERT_NE(end, std::string::npos) << after;
        const std::size_t start = i == 0 ? 0 : r.out.find("after " + std::to_string(cases[i - 1].length));
        const std::string shown = r.out.substr(start, end - start);
        const bool refused = Has(shown, "cbf_linetoolong") || Has(shown, "command line too long");
        EXPECT_EQ(refused, !cases[i].runs) << cases[i].length << ": " << shown.substr(0, 400);
        // A refused line prints nothing of itself, not even a part of its sum.
        EXPECT_EQ(Has(shown, NumberLine(sums[i])), cases[i].runs) << cases[i].length;
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) > 0,
                  cases[i].runs || i > 0)
            << cases[i].length;
    }
}

TEST(BatchE2e, InputIsReadWhileAnAlwaysEventIsRegistered) {
    Dir dir;
    dir.Write("c.zq7", "");
    dir.Write("always.cmm",
              "ON ALWAYS GOSUB tick\nSTOP\ntick:\nRETURN\n");
    Result r = RunZq7(dir, {"-c", "c.zq7,always.cmm"}, "PRINT \"typed\"\nQUIT\n", {}, 10);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "typed")) << r.out;
}

// The end of the input after a failed job ends with code 3; QUIT keeps its own code (0).
TEST(BatchE2e, ExitCodesOfBatchJobs) {
    struct Case {
        const char* name;
        const char* script;   // null: the start script named does not exist
        const char* input;
        int code;
    } cases[] = {
        {"good job ended by its input", "PRINT 1\n", "", 0},
        {"good job ended by QUIT", "PRINT 1\nQUIT\n", "", 0},
        {"missing start script", nullptr, "", 3},
        {"script stopped on an error", "PRINT 1\nGOTO nowhere\nQUIT\n", "", 3},
        {"error handled by ON ERROR", "ON ERROR GOTO done\nGOTO nowhere\ndone:\nENDDO\n", "", 0},
        {"QUIT typed after the failure", "GOTO nowhere\n", "QUIT\n", 0},
        {"QUIT with a return code after the failure", "GOTO nowhere\n", "QUIT 5.\n", 0},
    };
    for (const Case& c : cases) {
        Dir dir;
        dir.Write("c.zq7", "");
        if (c.script) dir.Write("job.cmm", c.script);
        Result r = RunZq7(dir, {"-c", "c.zq7,job.cmm"}, c.input);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out << r.err;
    }
}

// Input piped in much faster than it runs: every line runs, in order, and the end of the input
// still ends the program.
TEST(BatchE2e, ALongPipedInputRunsEveryLine) {
    Dir dir;
    dir.Write("c.zq7", "");
    std::string input = "RADIX D\n";
    for (int i = 1; i <= 3000; ++i) input += "PRINT " + std::to_string(i) + ".\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(Has(r.out, "queueover")) << r.out.substr(0, 400);
    std::size_t at = 0;
    for (int i = 1; i <= 3000; ++i) {
        at = r.out.find(NumberLine(i), at);
        ASSERT_NE(at, std::string::npos) << "line " << i << " did not run in order";
    }
}

// A batch log holds every error a command raised, also one that repeats, whether other output
// came between or not.
TEST(BatchE2e, EveryErrorReachesTheLog) {
    Dir dir;
    dir.Write("c.zq7", "");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "PRINT Register(FOO)\nPRINT 7\nPRINT Register(FOO)\nPRINT Register(FOO)\n"
                      "PRINT Register(BAR)\nPRINT \"end\"\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    std::size_t count = 0;
    for (std::size_t at = r.out.find("unknown register"); at != std::string::npos;
         at = r.out.find("unknown register", at + 1))
        ++count;
    EXPECT_EQ(count, 4u) << r.out;
    const std::size_t seven = r.out.find("\n7\n");
    ASSERT_NE(seven, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unknown register", seven), std::string::npos) << r.out;
}

// Whatever writes into an area reaches the log: the loader's timing lines of /DIAG, a script's
// output into an area of its own, and the register log.
TEST(BatchE2e, EveryAreaOutputReachesTheLog) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nRXN=SIM\n\n");
    dir.Write("t.bin", std::string("\x01\x02\x03\x04", 4));
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "SYStem.Up\nData.LOAD.Binary t.bin 0x100 /DIAG\n"
                      "AREA.Create LOGA\nAREA.Select LOGA\nPRINT \"in loga\"\nAREA.Select A000\n"
                      "Register.Set ER1 0x12345678\nRegister.LOG DEFAULT\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::size_t part = r.out.find("Part #1 ");
    const std::size_t all = r.out.find("\nAll ");
    const std::size_t loaded = r.out.find("loaded");
    ASSERT_NE(part, std::string::npos) << r.out;
    ASSERT_NE(all, std::string::npos) << r.out;
    ASSERT_NE(loaded, std::string::npos) << r.out;
    EXPECT_LT(part, all);
    EXPECT_LT(all, loaded);   // the timing lines come before the result line
    EXPECT_TRUE(Has(r.out, "\nin loga\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "ER1=12345678 ")) << r.out;
}

// A start script asks through message boxes that the configuration answers: it goes on with each
// answer to its end, before the end of the input ends the program.
TEST(BatchE2e, AJobGoesOnWithTheAnswersOfItsMessageBoxes) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nANSWERS=no,ok,yes\n\n");
    dir.Write("job.cmm",
              "DIALOG.YESNO \"first?\"\nENTRY &a\nDIALOG.OK \"note\"\nDIALOG.YESNO \"second?\"\nENTRY &b\n"
              "PRINT \"answers &a &b\"\n");
    Result r = RunZq7(dir, {"-c", "c.zq7,job.cmm"}, "");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "answers 1==0 1==1")) << r.out;
}

// SETUP.QUITDO names a script that QUIT runs once before the program ends; the debugger's SETUP
// group offers the general SETUP commands too, so it is found behind either prompt.
TEST(BatchE2e, TheQuitScriptRunsAtQuit) {
    for (const char* prompt : {"::", "B::"}) {
        Dir dir;
        dir.Write("c.zq7", "");
        dir.Write("bye.cmm", "PRINT \"bye from the quit script\"\nQUIT\n");
        Result r = RunZq7(dir, {"-c", "c.zq7"},
                          std::string(prompt) + "\nSETUP.QUITDO bye.cmm\nPRINT \"set\"\nQUIT\n");
        EXPECT_EQ(r.code, 0) << prompt << r.out << r.err;
        EXPECT_TRUE(Has(r.out, "set\n")) << prompt << r.out;
        EXPECT_TRUE(Has(r.out, "bye from the quit script")) << prompt << r.out;
    }
}
