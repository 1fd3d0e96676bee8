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

// Drives the HP 64000 loader through Data.LOAD.HP commands and compares the memory and symbols
// that result. One test loads a program as COFF first, keeps a snapshot and expects the HP load to
// give the same modules and lines. The others put absolute, linker and assembler files together
// from small byte builders, write them into the fixture's directory and then load them. Run
// answers an empty string for success and the error key otherwise. Successive loads share one
// symbol index, so what a later comparison needs is copied out first.
class Hp : public LoadFixture {
protected:
    void Write(const std::string& name, const Bytes& b) const {
        // The stream is a temporary that closes at the end of the statement, so the bytes are
        // written out before a later Run opens the file. A file of the same name is replaced.
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    static bool HaveFixtures() {
#ifdef ZQ7_HPFIX
        // One file of one CPU class stands for the whole set; an empty read makes the caller skip
        // its test.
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
        // Names and addresses are copied because the HP load below replaces the symbols in the
        // index.
        std::map<std::string, std::uint32_t> globals;
        const SymIndex& sx = SYM_GetIndex(SYM_IX_STATICS);
        for (std::uint32_t i = 0; i < sx.count; ++i) {
            auto* item = static_cast<const SymbolItem*>(sx.items[i]);
            if (item->itemClass == 'A' && item->kind != SYM_KIND_BLOCK) globals[Text(item)] = item->start;
        }
        const Bytes image = ReadBytes(coffFile + ".bin");
        // The COFF load has put the same bytes at 0x100. Without overwriting them the memory check
        // would pass even if the HP load wrote nothing.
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
        // The snapshot holds a function as a range in hexadecimal; the text before the dash is its
        // start.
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

namespace {

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The low 16-bit word comes first, each word with its high byte first: 0x12345678 becomes 56 78 12
// 34.
Bytes Address(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16)};
}
// The count in front is the size of the entries plus 3, high byte first. The 9 bytes of the symbol
// "glob" give 00 0C, then 00, the type, the entries and two zero bytes.
Bytes Record(std::uint8_t type, const Bytes& entries) {
    const std::size_t n = entries.size() + 3;
    return Cat({{static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0, type}, entries, {0, 0}});
}
// The first byte packs the name's length less one above the segment number, so "glob" in segment 1
// starts with 0x31. Names of 1 to 16 characters fit the four bits.
Bytes Symbol(const std::string& name, std::uint8_t segment, std::uint32_t address) {
    return Cat({{static_cast<std::uint8_t>((name.size() - 1) << 4 | segment)}, Bytes(name.begin(), name.end()), Address(address)});
}
const Bytes kHeader(18, 0);
// A linker file with 4-byte addresses, one module "m" (source "m.s", program base 0x100, data
// base 0x2000) and, when asked, its program section 0x100..0x1FF.
Bytes Linker(bool section) {
    Bytes header(50, 0);
    // The address size is counted in 16-bit words: 2 gives the 4 bytes that Address writes.
    header[47] = 2;
    const Bytes module = Cat({{0, 'm', 1}, {'m', '.', 's'}, Address(0x100), Address(0x2000), Address(0)});
    const Bytes sections = Cat({Address(0x100), Address(0x1FF), {0, 1, 0, 0, 0}, {'m'}});
    return Cat({kHeader, {0, 53, 0, 1}, header, Record(2, Symbol("glob", 1, 0x120)), Record(3, module),
                section ? Record(4, sections) : Bytes{}});
}

TEST_F(Hp, AssemblerSymbolsLinesAndCompanionFiles) {
    Write("t.X", Cat({kHeader, {0, 1, 0, 0}, {0, 9, 0, 4}, Address(0x3000), {1, 2, 3, 4}}));
    Write("t.L", Linker(true));
    // Segment 1 is relocated by the program base and segment 2 by the data base: offset 0x10
    // becomes 0x110 or 0x2010. A name of "#", blanks and digits is a line number.
    Write("m.A", Cat({kHeader, Record(6, Cat({Symbol("d", 2, 0x10), Symbol("#  42", 1, 0x10), Symbol("#4a", 1, 0x14),
                                                 Symbol("#  43", 1, 0x10), Symbol("#  40", 1, 0x18), Symbol("#  44", 1, 0x20)}))}));
    Fill(0x3000, 4);
    ASSERT_EQ(Run("Data.LOAD.HP " + dir + "/t.X"), "");
    EXPECT_EQ(Memory(0x3000, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Label("d")->start, 0x2010u) << "a data symbol is relocated by its module's data base";
    ASSERT_NE(Label("#4a"), nullptr) << "not a line number";
    EXPECT_EQ(Label("#4a")->start, 0x114u);
    EXPECT_EQ(Label("glob")->start, 0x120u);
    // 42 and 43 at one address make one record; 40 goes back and is dropped.
    EXPECT_EQ(Take().lines, (std::set<std::string>{"110 1-43 m.s", "120 44-44 m.s"}));
    EXPECT_EQ(Take().modules, (std::map<std::string, std::string>{{"m", "100-1FF"}}));

    ASSERT_EQ(Run("Data.LOAD.HP " + dir + "/t.L /NOX"), "");
    EXPECT_NE(Label("glob"), nullptr) << "the named file is the linker file";
    // The symbols of the load before are gone as well, so a null here shows that the linker file
    // was not read.
    ASSERT_EQ(Run("Data.LOAD.HP " + dir + "/t.X /NOL"), "");
    EXPECT_EQ(Label("glob"), nullptr) << "only the code";

    // Without its program section the module has no range; without its ".A" file it has no lines.
    Write("t.L", Linker(false));
    std::filesystem::remove(dir + "/m.A");
    ASSERT_EQ(Run("Data.LOAD.HP " + dir + "/t.X"), "");
    // The start lies above the end, which is how a module shows that no section has given it a
    // range.
    EXPECT_EQ(Take().modules, (std::map<std::string, std::string>{{"m", "FFFFFFFF-0"}}));
    EXPECT_EQ(WIN_MessageLineText().find("with warnings"), std::string::npos);
    ASSERT_EQ(Run("Data.LOAD.HP " + dir + "/t.X /WARN"), "");
    EXPECT_NE(WIN_MessageLineText().find("with warnings"), std::string::npos) << WIN_MessageLineText();
}

TEST_F(Hp, MalformedRecordsFailWithWrongChar) {
    // Of the bytes 0, 5, 1, 2 the third has to be 0; the 1 makes the load fail.
    Write("t.L", Cat({kHeader, {0, 5, 1, 2}, {0, 0, 0, 0}}));
    EXPECT_EQ(Run("Data.LOAD.HP " + dir + "/t.L /NOX"), "#load_wrongchar") << "header byte 2 not 0";
    Write("t.L", Cat({kHeader, Record(9, {})}));
    EXPECT_EQ(Run("Data.LOAD.HP " + dir + "/t.L /NOX"), "#load_wrongchar");
    Bytes header(50, 0);
    // Three words make 6 bytes per address, which the loader refuses.
    header[47] = 3;
    Write("t.L", Cat({kHeader, {0, 53, 0, 1}, header}));
    EXPECT_EQ(Run("Data.LOAD.HP " + dir + "/t.L /NOX"), "#load_wrongchar") << "an address size of 6";
    // The byte count 0x2000 is 8,192, over the limit, so the load fails on the count and not on
    // the few bytes that follow it.
    Write("t.X", Cat({kHeader, {0, 1, 0, 0}, {0x20, 0, 0x20, 0}, Bytes(8, 0)}));
    EXPECT_EQ(Run("Data.LOAD.HP " + dir + "/t.X"), "#load_wrongchar") << "a record above 4,098 bytes";
}

}  // namespace
