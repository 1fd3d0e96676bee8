// The ELF loader over hand-built files and over files of the cross tools: headers, program
// headers and allocated sections, the .symtab rules, section placement with relocated debug
// sections, and damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "load/elf_builder.h"
#include "load/load_fixture.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using elftest::Builder;
using elftest::Bytes;
using elftest::Section;
using elftest::Segment;
using elftest::Symbol;

class Elf : public LoadFixture {
protected:
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Write(const std::string& name, const Bytes& b) const {
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                          static_cast<std::streamsize>(b.size()));
        return Path(name);
    }
    Bytes Memory(std::uint32_t address, std::uint32_t n) {
        Bytes out(n);
        LinkMessage* m = LINK_ReadHostMemory(address, 0, n, 1);
        std::memcpy(out.data(), m->data(), n);
        return out;
    }
    void Clear(std::uint32_t address, std::uint32_t n) {
        Bytes zero(n, 0);
        LINK_WriteHostMemory(address, 0, n, 1, zero.data());
    }
    static SymbolItem* Static(const char* name) {
        SymbolProgram* p = SYM_CurrentProgram() ? SYM_CurrentProgram() : SYM_Program(SYM_ProgramCount() - 1);
        for (auto* s = static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head); s; s = s->next)
            if (s->nameLength == std::strlen(name) && std::memcmp(s->name, name, s->nameLength) == 0) return s;
        return nullptr;
    }
    static SymbolProgram* Program() { return SYM_Program(SYM_ProgramCount() - 1); }
    static const SectionRecord* SectionNamed(const char* name) {
        for (auto* s = static_cast<SymbolItem*>(Program()->lists[SYM_LIST_SECTIONS].head); s; s = s->next)
            if (s->nameLength == std::strlen(name) && std::memcmp(s->name, name, s->nameLength) == 0)
                return static_cast<const SectionRecord*>(s);
        return nullptr;
    }
    std::string Result() const { return WIN_MessageLineText(); }
};

Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return b;
}

// A file with one code section loaded by one program header, and a few symbols.
Builder SmallProgram() {
    Builder b;
    b.entry = 0x1000;
    Section text{".text", 1, 0x6, 0x1000, 2, Pattern(32, 1)};
    const int t = b.Add(text);
    b.Add(Section{".data", 1, 0x3, 0x2000, 2, Pattern(16, 2)});
    b.segments.push_back(Segment{1, 0x1000, 0x1000, t, 0});
    b.symbols = {{"main", 0x1000, 32, 0x12, 1}, {"buffer", 0x2000, 16, 0x11, 2}, {"local", 0x1010, 0, 0x00, 1},
                 {"zero", 0, 0, 0x10, 1}, {"file.c", 0, 0, 0x04, 0xFFF1}, {"sect", 0x1000, 0, 0x03, 1}};
    return b;
}

TEST_F(Elf, ProgramHeadersSymbolsAndSections) {
    const std::string f = Write("p.elf", SmallProgram().Build());
    ASSERT_EQ(Run("Data.LOAD.Elf " + f), "");
    EXPECT_EQ(Result(), "file '" + f + "' (ELF) loaded.");
    EXPECT_EQ(Memory(0x1000, 32), Pattern(32, 1));
    EXPECT_EQ(Memory(0x2000, 16), Bytes(16, 0)) << "the data section has no program header";
    SymbolItem* main = Static("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->start, 0x1000u);
    EXPECT_EQ(main->end, 0x101Fu);
    EXPECT_EQ(main->itemClass, 'A');
    SymbolItem* local = Static("local");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->itemClass, 'B');
    EXPECT_EQ(Static("zero"), nullptr) << "value 0 needs ANYSYM";
    EXPECT_EQ(Static("file.c"), nullptr);
    EXPECT_EQ(Static("sect"), nullptr);
    const SectionRecord* text = SectionNamed(".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->start, 0x1000u);
    EXPECT_EQ(text->end, 0x101Fu);
    EXPECT_EQ(Program()->start, 0x1000u);
}

TEST_F(Elf, HeaderChecks) {
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } cases[] = {{"little-endian data", 5, 1}, {"64-bit class", 4, 2}, {"version byte", 6, 2}, {"no L", 2, 'X'}};
    for (const Case& c : cases) {
        Bytes b = SmallProgram().Build();
        b[c.at] = c.value;
        // A little-endian file's e_version, read big-endian, is not 1.
        if (c.at == 5) elftest::Put32(b, 20, 0x01000000);
        EXPECT_EQ(Run("Data.LOAD.Elf " + Write("h.elf", b)), "#load_wrongitem") << c.what;
    }
    // A data byte that is neither 1 nor 2 is taken (the debug sections are then little-endian).
    Bytes b = SmallProgram().Build();
    b[5] = 0;
    EXPECT_EQ(Run("Data.LOAD.Elf " + Write("h.elf", b)), "");
}

TEST_F(Elf, LoadAddressOfProgramHeaders) {
    struct Case {
        std::uint32_t vaddr, paddr;
        const char* options;
        std::uint32_t expected;
    } cases[] = {{0x3000, 0x4000, "", 0x4000},
                 {0x3000, 0, "", 0x3000},
                 {0x3000, 0x4000, " /LOGLOAD", 0x3000}};
    for (const Case& c : cases) {
        Clear(0x3000, 16);
        Clear(0x4000, 16);
        Builder b;
        const int s = b.Add(Section{".text", 1, 0x6, 0x3000, 2, Pattern(16, 5)});
        b.segments.push_back(Segment{1, c.vaddr, c.paddr, s, 0});
        b.segments.push_back(Segment{1, 0x5000, 0x5000, s, 0});
        b.segments.back().filesz = 0;
        b.segments.push_back(Segment{4, 0x6000, 0x6000, s, 0});  // not loadable
        ASSERT_EQ(Run("Data.LOAD.Elf " + Write("a.elf", b.Build()) + c.options), "") << c.options;
        EXPECT_EQ(Memory(c.expected, 16), Pattern(16, 5)) << std::hex << c.vaddr << " " << c.paddr << c.options;
        EXPECT_EQ(Memory(c.expected == 0x3000 ? 0x4000 : 0x3000, 16), Bytes(16, 0));
        EXPECT_EQ(Memory(0x6000, 16), Bytes(16, 0));
    }
}

TEST_F(Elf, TruncatedSegmentWarnsAndTheLoadGoesOn) {
    Builder b = SmallProgram();
    b.segments[0].filesz = 0x10000;  // far beyond the end of the file
    const std::string f = Write("t.elf", b.Build());
    ASSERT_EQ(Run("Data.LOAD.Elf " + f), "");
    EXPECT_NE(Result().find("loaded with warnings"), std::string::npos) << Result();
    EXPECT_EQ(Memory(0x1000, 32), Pattern(32, 1));
    EXPECT_NE(Static("main"), nullptr) << "the symbols are still read";
}

TEST_F(Elf, DamagedTablesAreRefused) {
    std::uint32_t shoff = 0;
    const Bytes good = SmallProgram().Build(&shoff);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int width;
    } cases[] = {
        {"section name beyond the name table", shoff + 40 + 0, 0x7FFFFFF0, 4},
        {"section header entry size above the entry buffer", 46, 2000, 2},
        {"program header entry size above the entry buffer", 42, 1025, 2},
        {"section-name table not a string table", 50, 1, 2},
        {"section-name table index beyond the table", 50, 200, 2},
        {"program headers beyond the end", 28, 0x00FFFFF0, 4},
        {"section headers beyond the end", 32, 0x00FFFFF0, 4},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        if (c.width == 4) elftest::Put32(b, c.at, c.value);
        else elftest::Put16(b, c.at, c.value);
        EXPECT_EQ(Run("Data.LOAD.Elf " + Write("d.elf", b)), "#load_wrongitem") << c.what;
    }
    // A symbol name beyond the end of .strtab: the first symbol entry's st_name.
    Builder s = SmallProgram();
    Bytes b = s.Build(&shoff);
    const std::uint32_t symtabHeader = shoff + 40 * 3;  // .text, .data, then .symtab
    const std::uint32_t symtab = elftest::Get32(b, symtabHeader + 16);
    elftest::Put32(b, symtab + 16, 0x10000);
    EXPECT_EQ(Run("Data.LOAD.Elf " + Write("s.elf", b)), "#load_wrongitem");
}

TEST_F(Elf, GreenHillsNamesAndLongNames) {
    Builder b = SmallProgram();
    b.symbols = {{"main.c.", 0x1000, 0, 0x10, 1}, {"_.hidden", 0x1004, 0, 0x10, 1},
                 {std::string(5000, 'x'), 0x1008, 0, 0x10, 1}};
    ASSERT_EQ(Run("Data.LOAD.Elf " + Write("g.elf", b.Build()) + " /GHILLS"), "");
    EXPECT_NE(Static("main"), nullptr);
    EXPECT_EQ(Static("_.hidden"), nullptr) << "dotted names need ANYSYM";
    EXPECT_NE(Static("@1"), nullptr) << "a name of 4,096 characters or more gets a generated one";
}

}  // namespace
