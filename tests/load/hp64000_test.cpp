// The HP 64000 loader: the demo of each CPU class written as the absolute file, its linker and
// assembler symbol files loads the memory, labels, modules, sections and lines of its COFF file;
// hand-written files show relocation, line names, the companion-file options and bad records.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "load/load_fixture.h"
#include "load/symbol_snapshot.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace snapshot;

class Hp : public LoadFixture {
protected:
    void Write(const std::string& name, const Bytes& b) const {
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    static bool HaveFixtures() {
#ifdef ZQ7_HPFIX
        return !ReadBytes(CrossFixture("hp-h8300h/demo.X")).empty();
#else
        return false;
#endif
    }
    static const SymbolItem* Label(const char* name) {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* item = static_cast<const SymbolItem*>(ix.items[i]);
            if (Text(item) == name) return item;
        }
        return nullptr;
    }
};

TEST_F(Hp, ProgramsOfEachClassLoadTheMemoryLabelsModulesAndLinesOfTheirCoffFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        SCOPED_TRACE(cls);
        const std::string coffFile = CrossFixture(std::string("demo-") + cls);
        // Its line records chain as the COFF loader's do without sorting.
        ASSERT_EQ(Run("Data.LOAD.COFF " + coffFile + ".coff /NoPuzzled"), "");
        const Snapshot coff = Take();
        std::map<std::string, std::uint32_t> globals;
        const SymIndex& sx = SYM_GetIndex(SYM_IX_STATICS);
        for (std::uint32_t i = 0; i < sx.count; ++i) {
            auto* item = static_cast<const SymbolItem*>(sx.items[i]);
            if (item->itemClass == 'A' && item->kind != SYM_KIND_BLOCK) globals[Text(item)] = item->start;
        }
        const Bytes image = ReadBytes(coffFile + ".bin");
        Fill(0x100, static_cast<std::uint32_t>(image.size()));
        const std::string file = CrossFixture(std::string("hp-") + cls + "/demo.X");
        ASSERT_EQ(Run("Data.LOAD.HP " + file), "");
        EXPECT_EQ(WIN_MessageLineText(), "file '" + file + "' (HP) loaded.");
        EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image);
        const Snapshot hp = Take();
        EXPECT_EQ(hp.modules, coff.modules);
        EXPECT_EQ(hp.lines, coff.lines);
        // Every public symbol of the COFF file is a global label; the static function a local one.
        for (const auto& [name, address] : globals) {
            const SymbolItem* label = Label(name.c_str());
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->start, address) << name;
            EXPECT_EQ(Text(label->parent), "Global") << name;
        }
        const SymbolItem* square = Label("_square");
        ASSERT_NE(square, nullptr);
        const std::string& range = coff.functions.at("_square");
        EXPECT_EQ(Hex(square->start), range.substr(0, range.find('-')));
        EXPECT_EQ(Text(square->parent), "demo");
        const SymIndex& sections = SYM_GetIndex(SYM_IX_SECTIONS);
        std::set<std::string> names;
        for (std::uint32_t i = 0; i < sections.count; ++i) names.insert(Text(static_cast<const SymbolItem*>(sections.items[i])));
        EXPECT_EQ(names, (std::set<std::string>{"demo_prog", "bss_data"}));
    }
}

}  // namespace
