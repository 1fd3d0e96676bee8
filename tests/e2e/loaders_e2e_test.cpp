// The demo program of each CPU class written in another compiler's object format: zq7 on the
// built-in simulator loads it with its result line, and a breakpoint on sum, Go and line steps stop
// where they stop on the program's COFF file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

#ifdef ZQ7_E2E_LOADERFIX

using namespace e2e;

namespace {

struct Class {
    const char* name;
    const char* cpu;
};

// The PCs printed after each stop, in order, and zq7's output.
std::vector<std::string> Stops(const std::string& load, const char* cpu, const char* start, std::string* output,
                               const char* breakAt = "sum") {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string wait = "WAIT !STATE.RUN() 2.s\nPRINT \"@\" REGISTER(PC)\n";
    std::string script = std::string("SYStem.CPU ") + cpu + "\nSYStem.Up\n" + load +
                         "\nRegister.Set PC " + start + "\nBreak.Set " + breakAt + "\nGo\n" + wait + "Mode.Hll\n";
    for (int i = 0; i < 4; ++i) script += "Step.Hll\n" + wait;
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, script + "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    *output = r.out;
    std::vector<std::string> pcs;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        if (auto at = l.find('@'); at != std::string::npos) pcs.push_back(l.substr(at + 1));
    return pcs;
}

TEST(LoadersE2e, DemoStopsWhereItStopsFromItsCoffFile) {
    for (const Class& c : {Class{"h8300", "H8300"}, Class{"h8300h", "H83048"}, Class{"h8300s", "H8S2377"}}) {
        const std::string base = std::string(ZQ7_E2E_LOADERFIX) + "/demo-" + c.name;
        std::string coffOut, out;
        const std::vector<std::string> coff = Stops("Data.LOAD.COFF " + base + ".coff /INT16", c.cpu, "_start", &coffOut);
        ASSERT_EQ(coff.size(), 5u) << coffOut;
        const struct {
            const char* file;
            const char* result;
            const char* start;  // the format's compiler names symbols with or without the prefix
        } formats[] = {{".ieee", "(IEEE) loaded.", "_start"},
                       {"-v6.dbg", "(UBROF) loaded.", "start"},
                       {"-v7.dbg", "(UBROF) loaded.", "start"},
                       {"-v9.dbg", "(UBROF) loaded.", "start"},
                       {".abs", "(SYSROF) loaded.", "_start"}};
        // The HP 64000 files need their format keyword; their labels keep the compiler's names.
        EXPECT_EQ(Stops("Data.LOAD.HP " + std::string(ZQ7_E2E_LOADERFIX) + "/hp-" + c.name + "/demo.X", c.cpu, "_start", &out,
                        "_sum"),
                  coff)
            << c.name << " HP\n" << out;
        EXPECT_NE(out.find("(HP) loaded."), std::string::npos) << out;
        for (const auto& f : formats) {
            EXPECT_EQ(Stops("Data.LOAD " + base + f.file, c.cpu, f.start, &out), coff) << c.name << f.file << "\n" << out;
            EXPECT_NE(out.find(f.result), std::string::npos) << out;
        }
    }
}

}  // namespace

#endif
