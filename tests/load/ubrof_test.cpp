// The UBROF loader: the cross compiler's programs rewritten in the format (older record forms and
// the forms with location lists) load the memory and the symbols of their COFF files;
// hand-written record streams show code merging, scopes, segments, types and malformed files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "load/load_fixture.h"
#include "load/symbol_snapshot.h"
#include "load/ubrof/ubrof_format.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace snapshot;

class Ubrof : public LoadFixture {
protected:
    std::string Write(const Bytes& b, const char* name = "t.dbg") const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    static bool HaveFixtures() {
#ifdef ZQ7_UBROFFIX
        return !ReadBytes(CrossFixture("demo-h8300h-v6.dbg")).empty();
#else
        return false;
#endif
    }
};

TEST_F(Ubrof, ProgramsOfEachClassLoadTheMemoryAndSymbolsOfTheirCoffFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        const std::string base = CrossFixture(std::string("demo-") + cls);
        ASSERT_EQ(Run("Data.LOAD.COFF " + base + ".coff /INT16"), "") << cls;
        const Snapshot coff = Take();
        const Bytes image = ReadBytes(base + ".bin");
        for (const char* version : {"-v6", "-v9"}) {
            SCOPED_TRACE(std::string(cls) + version);
            Fill(0x100, static_cast<std::uint32_t>(image.size()));
            const std::string file = base + version + ".dbg";
            ASSERT_EQ(Run("Data.LOAD " + file), "");
            EXPECT_EQ(WIN_MessageLineText(), "file '" + file + "' (UBROF) loaded.");
            EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image);
            const Snapshot ubrof = Take();
            EXPECT_EQ(ubrof.functions, coff.functions);
            EXPECT_EQ(Normalised(ubrof.statics), Normalised(coff.statics));
            EXPECT_EQ(ubrof.modules, coff.modules);
            EXPECT_EQ(ubrof.lines, coff.lines);
            for (const auto& [function, rows] : coff.locals) {
                std::vector<std::string> want, got;
                for (const std::string& r : rows) want.push_back(Normalised(r));
                for (const std::string& r : ubrof.locals.at(function)) got.push_back(Normalised(r));
                EXPECT_EQ(got, want) << function;
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(Ubrof, TypesOfTheCompilerAsTheCoffFileHasThem) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    ASSERT_EQ(Run("Data.LOAD.COFF " + CrossFixture("types-h8300h.o") + " /INT16"), "");
    const Snapshot coff = Take();
    for (const char* file : {"types-h8300h-v6.dbg", "types-h8300h-v9.dbg"}) {
        ASSERT_EQ(Run("Data.LOAD.Ubrof " + CrossFixture(file)), "") << file;
        const Snapshot ubrof = Take();
        EXPECT_EQ(Normalised(ubrof.statics), Normalised(coff.statics)) << file;
        EXPECT_EQ(ubrof.functions, coff.functions) << file;
        ASSERT_EQ(ubrof.locals.count("_count"), 1u);
        std::vector<std::string> want, got;
        for (const std::string& r : coff.locals.at("_count")) want.push_back(Normalised(r));
        for (const std::string& r : ubrof.locals.at("_count")) got.push_back(Normalised(r));
        EXPECT_EQ(got, want) << file;
    }
}

}  // namespace
