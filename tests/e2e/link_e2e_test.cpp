// The module-bus scan as the program meets it: a module list the scan cannot trust ends the
// program with the scan's text and exit code 2.
#include <gtest/gtest.h>

#include "e2e_support.h"

using namespace e2e;

TEST(LinkE2e, UntrustedModuleListsEndTheProgram) {
    struct Row {
        const char* adapter;
        const char* text;
    } rows[] = {
        {"SIMADAPTER=200", "Check port address for collisions.\nC8 FF "},
        {"SIMADAPTER=PARALLEL,34,1,8,12,16,17,18,19,20",
         "Check parallel port BIOS settings or try different mode.\n22 01 08 0C 10 11 12 13 14 FF "},
    };
    for (const Row& r : rows) {
        Dir dir;
        dir.Write("c.zq7", std::string("OS=\nID=scan\n\nRXN=\n") + r.adapter + "\n\n");
        dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
        Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
        EXPECT_EQ(res.code, 2) << r.adapter << res.out << res.err;
        const std::string all = res.out + res.err;
        EXPECT_NE(all.find("KORVEL device scan failed.\n"), std::string::npos) << all;
        EXPECT_NE(all.find(r.text), std::string::npos) << all;
        EXPECT_EQ(all.find("still here"), std::string::npos) << all;
    }
}

TEST(LinkE2e, AcceptedModuleListsLeaveTheProgramRunning) {
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=scan\n\nRXN=\nSIMADAPTER=12,170\n\n");
    dir.Write("j.cmm", "PRINT \"still here\"\nQUIT\n");
    Result res = RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "");
    EXPECT_EQ(res.code, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("still here"), std::string::npos) << res.out << res.err;
}
