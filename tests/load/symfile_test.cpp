// Symbol text files: symbol lines, address-name lines, the BEGIN section, module ranges, line
// files and the relocation by the load address.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/module.h"
#include "load/load_fixture.h"
#include "load/load.h"
#include "sym/sym.h"

namespace {

// Each test writes its text to p.sym in the fixture's directory, loads it by command, and looks
// the results up in the symbol indexes. Load reuses the one file name, so a second call in a test
// replaces the first text.
class SymFile : public LoadFixture {
protected:
    // The options follow the path directly, so they must begin with a space, as " /NOLOC" does.
    // The stream is a temporary, closed at the end of its statement, so the text is on disk before
    // the command reads it.
    std::string Load(const std::string& text, const std::string& options = "") {
        std::ofstream(dir + "/p.sym", std::ios::binary) << text;
        return Run("Data.LOAD.sYm " + dir + "/p.sym" + options);
    }
    // Names are compared by their stored length first, so "main" does not match a longer name that
    // begins with it. Gives the first match, or null.
    static const SymbolItem* Find(SymIndexKind kind, const char* name) {
        const SymIndex& ix = SYM_GetIndex(kind);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* item = static_cast<const SymbolItem*>(ix.items[i]);
            if (item->nameLength == std::strlen(name) && std::memcmp(item->name, name, item->nameLength) == 0)
                return item;
        }
        return nullptr;
    }
};

TEST_F(SymFile, EmptyFileGivesTheBuiltInTypesAndTheGlobalModule) {
    EXPECT_EQ(Load(""), "");
    EXPECT_NE(Find(SYM_IX_MODULES, "Global"), nullptr);
    ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
    ASSERT_NE(f, nullptr);
    // The language's character slot holds C's char, a character.
    const HllType* ch = f->builtin[2];
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(std::string(ch->name, ch->nameLength), "char");
    EXPECT_EQ(ch->typeKind, 18);
}

TEST_F(SymFile, SymbolLinesAndTheirValues) {
    struct Row {
        const char* text;
        const char* key;
    } rows[] = {
        {"  main $1234\r\n", ""}, {" main 1234\r\n", ""}, {"  main 1234H\r\n", ""},
        {"  main 1234h\r\n", "#load_wrongchar"}, {"   main 1234\r\n", "#load_wrongchar"},
    };
    // Plain, $-prefixed and H-suffixed values are read as hexadecimal, behind one or two spaces. A
    // small h or a third space fails.
    for (const Row& r : rows) {
        EXPECT_EQ(Load(r.text), r.key) << r.text;
        if (!*r.key) {
            const SymbolItem* s = Find(SYM_IX_STATICS, "main");
            ASSERT_NE(s, nullptr) << r.text;
            EXPECT_EQ(s->start, 0x1234u);
        }
    }
}

TEST_F(SymFile, AddressNameLinesClassesAndBegin) {
    // Before BEGIN the address stands first, and one line may hold several pairs; after it the
    // name stands first.
    EXPECT_EQ(Load("D:2000 buffer X:3000 code\r\n100 plain\r\nBEGIN\r\nlate 4000\r\n"), "");
    const SymbolItem* buffer = Find(SYM_IX_STATICS, "buffer");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->location, ACCESS_D);
    EXPECT_EQ(buffer->start, 0x2000u);
    ASSERT_NE(Find(SYM_IX_STATICS, "code"), nullptr);
    // The prefix X: ends up as program access.
    EXPECT_EQ(Find(SYM_IX_STATICS, "code")->location, ACCESS_P);
    ASSERT_NE(Find(SYM_IX_STATICS, "late"), nullptr);
    EXPECT_EQ(Find(SYM_IX_STATICS, "late")->start, 0x4000u);
    EXPECT_EQ(Load("BEGINX\r\n x\r\n"), "#load_wrongchar");
}

TEST_F(SymFile, RangeMarkersLineFilesAndRelocation) {
    // Two source texts precede the entry for 0x104, hence its line range 2 to 3.
    std::ofstream(dir + "/mod.loc", std::ios::binary) << ":c:x:y\n;int main()\n100 1\n;{\n;  return 0;\n104 2\n10A helper\n";
    std::string text = "100 [" + dir + "/mod.c\r\n200 ]" + dir + "/mod.c\r\n";
    EXPECT_EQ(Load(text, " 0x1000"), "");
    const SymbolItem* m = Find(SYM_IX_MODULES, "mod");
    ASSERT_NE(m, nullptr);
    // The load address is added to both markers. The closing one is exclusive: 0x1000 + 0x200 - 1
    // = 0x11FF.
    EXPECT_EQ(m->start, 0x1100u);
    EXPECT_EQ(m->end, 0x11FFu);
    const SymIndex& lines = SYM_GetIndex(SYM_IX_LINES);
    ASSERT_EQ(lines.count, 2u);
    auto* first = static_cast<const LineRecord*>(lines.items[0]);
    auto* second = static_cast<const LineRecord*>(lines.items[1]);
    EXPECT_EQ(first->start, 0x1100u);
    EXPECT_EQ(second->start, 0x1104u);
    EXPECT_EQ(second->firstLine, 2);
    EXPECT_EQ(second->lastLine, 3);
    ASSERT_NE(Find(SYM_IX_STATICS, "helper"), nullptr);
    // NOLOC: the ranges are set, no line file is read.
    EXPECT_EQ(Load(text, " /NOLOC"), "");
    EXPECT_EQ(SYM_GetIndex(SYM_IX_LINES).count, 0u);
    // Here the module is found by its full path, not as "mod".
    ASSERT_NE(Find(SYM_IX_MODULES, (dir + "/mod.c").c_str()), nullptr);
}

}  // namespace
