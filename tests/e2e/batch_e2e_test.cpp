// Batch runs as a caller sees them: long command lines, a script event that fires while idle, and
// the exit code that tells a failed job from a good one.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "PRINT 0.+1.+2.+..." of at least `length` characters and the sum it prints.
std::string LongSum(std::size_t length, long* sum) {
    std::string line = "PRINT 0.";
    *sum = 0;
    for (long n = 1; line.size() < length; ++n) {
        line += "+" + std::to_string(n) + ".";
        *sum += n;
    }
    return line;
}

}  // namespace

TEST(BatchE2e, ALineTooLongIsRefusedWholeAndAShorterOneRunsWhole) {
    Dir dir;
    dir.Write("c.zq7", "");
    long longSum = 0, fitSum = 0;
    std::string tooLong = LongSum(4208, &longSum);
    std::string fits = LongSum(4150, &fitSum);   // the prompt in front keeps it below the limit
    ASSERT_LT(fits.size(), 4190u);
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "RADIX D\n" + tooLong + "\n" + fits + "\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "cbf_linetoolong") || Has(r.out, "command line too long")) << r.out.substr(0, 2000);
    EXPECT_TRUE(Has(r.out, "\n" + std::to_string(fitSum) + "\n")) << r.out.substr(0, 2000);
    // Nothing of the refused line ran: no partial sum was printed.
    std::size_t numbers = 0;
    for (std::size_t at = r.out.find('\n'); at != std::string::npos; at = r.out.find('\n', at + 1))
        if (at + 1 < r.out.size() && std::isdigit(static_cast<unsigned char>(r.out[at + 1]))) ++numbers;
    EXPECT_EQ(numbers, 1u) << r.out.substr(0, 2000);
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
