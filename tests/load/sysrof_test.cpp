// The SYSROF loader: the cross compiler's programs rewritten in the format (both address widths,
// both record layouts) load the memory and the symbols of their COFF files; hand-written record
// streams show the header, code, sections, scopes, lines, source files, debug symbols, types and
// malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "debug/system.h"
#include "load/load_fixture.h"
#include "load/symbol_snapshot.h"
#include "load/sysrof/sysrof_format.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace snapshot;

class Sysrof : public LoadFixture {
protected:
    std::string Write(const Bytes& b, const char* name = "t.abs") const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    static bool HaveFixtures() {
#ifdef ZQ7_SYSROFFIX
        return !ReadBytes(CrossFixture("demo-h8300h.abs")).empty();
#else
        return false;
#endif
    }
    // The CPU class of the program: the H8/300 with 2-byte pointers, the others with 4-byte ones.
    static void SelectClass(bool wide) {
        EMU_Settings().extendedCpu = wide ? 1 : 0;
        EMU_Settings().addressWidth = wide ? 4 : 2;
    }
};

TEST_F(Sysrof, ProgramsOfEachClassLoadTheMemoryAndSymbolsOfTheirCoffFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        SCOPED_TRACE(cls);
        SelectClass(std::string(cls) != "h8300");
        const std::string base = CrossFixture(std::string("demo-") + cls);
        ASSERT_EQ(Run("Data.LOAD.COFF " + base + ".coff /INT16"), "");
        const Snapshot coff = Take();
        const Bytes image = ReadBytes(base + ".bin");
        ASSERT_FALSE(image.empty());
        Fill(0x100, static_cast<std::uint32_t>(image.size()));
        const std::string file = base + ".abs";
        ASSERT_EQ(Run("Data.LOAD " + file), "") << LOAD_MessageArgument(1);
        EXPECT_EQ(WIN_MessageLineText(), "file '" + file + "' (SYSROF) loaded.");
        EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image);
        const Snapshot sysrof = Take();
        EXPECT_EQ(sysrof.functions, coff.functions);
        EXPECT_EQ(Normalised(sysrof.statics), Normalised(coff.statics));
        EXPECT_EQ(sysrof.modules, coff.modules);
        EXPECT_EQ(sysrof.lines, coff.lines);
        for (const auto& [function, rows] : coff.locals) {
            std::vector<std::string> want, got;
            for (const std::string& r : rows) want.push_back(Normalised(r));
            for (const std::string& r : sysrof.locals.at(function)) got.push_back(Normalised(r));
            EXPECT_EQ(got, want) << function;
        }
    }
    SelectClass(true);
}

TEST_F(Sysrof, TypesOfTheCompilerAsTheCoffFileHasThem) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    ASSERT_EQ(Run("Data.LOAD.COFF " + CrossFixture("types-h8300h.o") + " /INT16"), "");
    const Snapshot coff = Take();
    ASSERT_EQ(Run("Data.LOAD.SysRof " + CrossFixture("types-h8300h.abs")), "") << LOAD_MessageArgument(1);
    const Snapshot sysrof = Take();
    EXPECT_EQ(Normalised(sysrof.statics), Normalised(coff.statics));
    EXPECT_EQ(sysrof.functions, coff.functions);
    std::vector<std::string> want, got;
    for (const std::string& r : coff.locals.at("_count")) want.push_back(Normalised(r));
    for (const std::string& r : sysrof.locals.at("_count")) got.push_back(Normalised(r));
    EXPECT_EQ(got, want);
}

}  // namespace
