// HLL expressions on real C programs: zq7 on the built-in simulator stops each CPU class's build of
// a program that stored its own results of C expressions; V.VALUE of each text must equal what the
// program computed. The demo program answers the V.* functions and the /VarCONDition breakpoints.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

Result RunOnSimulator(const std::string& input) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    return RunZq7(dir, {"-c", "c.zq7"}, input);
}

#ifdef ZQ7_E2E_PROGRAMS
// The texts of results[0..14] in the program, in its order; `pointers` marks the ones that read
// pointer variables.
struct Text {
    const char* text;
    bool pointers;
};
const Text kTexts[] = {
    {"head->next->val", true}, {"arr[idx]", false},      {"*(p + 2)", true},   {"q - p", true},
    {"(unsigned char)neg", false}, {"neg >> 2", false},  {"big >> 3", false},  {"idx > 1 ? arr[0] : arr[5]", false},
    {"sizeof n1", false},      {"s.b", false},           {"s.c", false},       {"col", false},
    {"(arr[5] << 2) - idx + arr[4]", false},             {"ch", false},
};

struct Class {
    const char* name;
    const char* cpu;
};

TEST(HllE2e, ValuesOfCExpressionsEqualWhatTheProgramStored) {
    for (const Class& c : {Class{"h8300", "H8300"}, Class{"h8300h", "H83048"}, Class{"h8300s", "H8S2377"}}) {
        // The COFF loader gives pointers 4 bytes; on the H8/300 they have 2, so the pointer texts
        // are left to the 32-bit classes there.
        const bool pointers = std::string(c.name) != "h8300";
        std::string input = "SYStem.CPU " + std::string(c.cpu) + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS +
                            "/hllexpr-" + c.name + ".coff /INT16\nRegister.Set PC _start\nBreak.Set done\nGo\n"
                            "WAIT !STATE.RUN() 2.s\n";
        int k = 0;
        for (const Text& t : kTexts) {
            if (!t.pointers || pointers)
                input += "PRINT \"r" + std::to_string(k) + "=\" V.VALUE(" + t.text + ") \"/\" V.VALUE(results[" +
                         std::to_string(k) + "])\n";
            ++k;
        }
        input += "PRINT \"bits=\" V.BITSIZE(s.c) \" \" V.ISBIT(s.c) \" \" V.ISBIT(arr[1]) \" \" V.SIZEOF(arr)\nQUIT\n";
        Result r = RunOnSimulator(input);
        EXPECT_EQ(r.code, 0) << r.err;
        int compared = 0;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);) {
            const std::size_t at = line.find("r"), eq = line.find('='), slash = line.find('/');
            if (at != 0 || eq == std::string::npos || slash == std::string::npos) continue;
            EXPECT_EQ(line.substr(eq + 1, slash - eq - 1), line.substr(slash + 1)) << c.name << " " << line;
            EXPECT_NE(line.substr(eq + 1, slash - eq - 1), "") << c.name << " " << line;
            ++compared;
        }
        EXPECT_EQ(compared, pointers ? 14 : 11) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("bits=5 TRUE  FALSE 0C"), std::string::npos) << c.name << "\n" << r.out;
    }
}
#endif

#ifdef ZQ7_DEMO_PROGRAM
std::string DemoRun(const std::string& commands) {
    const std::string input = std::string("SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF ") + ZQ7_DEMO_PROGRAM +
                              " /INT16\nRegister.Set PC _start\n" + commands + "QUIT\n";
    Result r = RunOnSimulator(input);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

TEST(HllE2e, DemoVariablesThroughTheVFunctions) {
    const std::string out = DemoRun(
        "Break.Set sum\nGo\nWAIT !STATE.RUN() 2.s\n"
        "PRINT \"v=\" V.VALUE(values[1]*2+1) \" a=\" ADDRESS.OFFSET(V.ADDRESS(values[3])) \" s=\" V.SIZEOF(values)\n"
        "PRINT \"t=\" V.VALUE(total=0x1234) \" m=\" Data.Word(D:ADDRESS.OFFSET(V.ADDRESS(total)))\n"
        "PRINT \"i=\" V.VALUE(values[1]++) \" n=\" V.VALUE(values[1])\n"
        "PRINT V.VALUE(values[1] +)\n"
        "PRINT V.VALUE(values[1] + nosuch)\n");
    // values[1] is square(2) = 4; values lies at 0x270 (the demo's data after its code).
    EXPECT_NE(out.find("v=9 a=276 s=10"), std::string::npos) << out;
    EXPECT_NE(out.find("t=1234 m=1234"), std::string::npos) << out;
    EXPECT_NE(out.find("i=4 n=5"), std::string::npos) << out;
    EXPECT_NE(out.find("HLL expression syntax error"), std::string::npos) << out;
    EXPECT_NE(out.find("symbol not found"), std::string::npos) << out;
}

TEST(HllE2e, VarConditionDecidesWhetherTheStopStands) {
    // True at the first pass: the stop stands there.
    std::string out = DemoRun("Break.Set \\demo\\41 /VarCONDition i==0\nGo\nWAIT !STATE.RUN() 2.s\n"
                              "PRINT \"run=\" STATE.RUN() \" i=\" V.VALUE(i)\n");
    EXPECT_NE(out.find("run=FALSE i=0"), std::string::npos) << out;
    // False there: the target goes on at once.
    out = DemoRun("Break.Set \\demo\\41 /VarCONDition i==5\nGo\nPRINT \"run=\" STATE.RUN()\n");
    EXPECT_NE(out.find("run=TRUE"), std::string::npos) << out;
    // A condition that cannot be evaluated lets the stop stand.
    out = DemoRun("Break.Set \\demo\\41 /VarCONDition nosuch==5\nGo\nWAIT !STATE.RUN() 2.s\n"
                  "PRINT \"run=\" STATE.RUN() \" i=\" V.VALUE(i)\n");
    EXPECT_NE(out.find("run=FALSE i=0"), std::string::npos) << out;
}
#endif

}  // namespace
