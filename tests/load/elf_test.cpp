// The ELF loader over hand-built files and over files of the cross tools: headers, program
// headers and allocated sections, the .symtab rules, section placement with relocated debug
// sections, and damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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
    // An item of the loaded program by name, from the symbol database's index.
    static SymbolItem* Indexed(SymIndexKind kind, const char* name) {
        const SymIndex& ix = SYM_GetIndex(kind);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* s = static_cast<SymbolItem*>(ix.items[i]);
            if (s->nameLength == std::strlen(name) && std::memcmp(s->name, name, s->nameLength) == 0) return s;
        }
        return nullptr;
    }
    static SymbolItem* Static(const char* name) { return Indexed(SYM_IX_STATICS, name); }
    static SymbolProgram* Program() { return SYM_Program(SYM_ProgramCount() - 1); }
    static const SectionRecord* SectionNamed(const char* name) {
        return static_cast<const SectionRecord*>(Indexed(SYM_IX_SECTIONS, name));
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

// A relocatable file: .text and .data at link-time address 0, and a debug section with a REL
// section for it.
Builder Relocatable(const Bytes& rel) {
    Builder b;
    b.Add(Section{".text", 1, 0x6, 0, 2, Pattern(32, 3)});
    b.Add(Section{".data", 1, 0x3, 0, 2, Pattern(16, 4)});
    // One empty DWARF 2 unit, then padding.
    Bytes info = {0, 0, 0, 7, 0, 2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0};
    b.Add(Section{".debug_abbrev", 1, 0, 0, 1, Bytes(1, 0)});
    b.Add(Section{".debug_info", 1, 0, 0, 1, info});
    b.Add(Section{".rel.debug_info", 9, 0, 0, 4, rel});
    b.symbols = {{"start", 0x10, 0, 0x12, 1}};
    return b;
}

TEST_F(Elf, RelocPlacesSectionsAtAndAfter) {
    struct Case {
        const char* options;
        std::uint32_t text, data;
    } cases[] = {
        {" /RELOC .text AT 0x1000 /RELOC .data AFTER .text", 0x1000, 0x1020},
        // .text is placed in the second iteration, behind .data.
        {" /RELOC .text AFTER .data /RELOC .data AT 0x8000", 0x8010, 0x8000},
        // An AFTER naming no section leaves the section where it was; only the first entry counts.
        {" /RELOC .text AFTER .nothing /RELOC .data AT 0x500 /RELOC .data AT 0x900", 0, 0x500},
    };
    for (const Case& c : cases) {
        Builder b = Relocatable({});
        b.sections.resize(2);  // no debug sections
        ASSERT_EQ(Run("Data.LOAD.Elf " + Write("r.elf", b.Build()) + c.options), "") << c.options;
        ASSERT_NE(SectionNamed(".text"), nullptr);
        EXPECT_EQ(SectionNamed(".text")->start, c.text) << c.options;
        EXPECT_EQ(SectionNamed(".text")->end, c.text + 0x1F) << c.options;
        EXPECT_EQ(SectionNamed(".data")->start, c.data) << c.options;
        EXPECT_EQ(Static("start")->start, 0x10u) << "symbols keep their link-time values";
    }
}

// A program linked high and moved low: the distance and the symbol values wrap in the 32 bits of
// the addresses. The relocated abbreviation offset comes out 0 only when the symbol's offset
// (0x80000010 + 0x80004000) is computed modulo 2^32.
TEST_F(Elf, RelocationOffsetsWrapInTheAddressWidth) {
    Bytes rel(8);
    elftest::Put32(rel, 0, 6);      // the unit's abbreviation offset
    elftest::Put32(rel, 4, 0x102);  // symbol 1, a 32-bit field
    Builder b = Relocatable(rel);
    b.sections[0].addr = 0x80000000u;
    b.sections[1].addr = 0x80000020u;
    elftest::Put32(b.sections[3].data, 6, 0xFFFFBFF0u);
    b.symbols = {{"start", 0x80000010u, 0, 0x12, 1}};
    ASSERT_EQ(Run("Data.LOAD.Elf " + Write("high.elf", b.Build()) + " /RELOC .text AT 0x4000"), "")
        << WIN_MessageLineText();
    ASSERT_NE(SectionNamed(".text"), nullptr);
    EXPECT_EQ(SectionNamed(".text")->start, 0x4000u);
    EXPECT_EQ(SectionNamed(".text")->end, 0x401Fu);
}

TEST_F(Elf, BadRelocationEntriesAreRefused) {
    auto entry = [](std::uint32_t offset, std::uint32_t info) {
        Bytes e(8);
        elftest::Put32(e, 0, offset);
        elftest::Put32(e, 4, info);
        return e;
    };
    struct Case {
        const char* what;
        Bytes rel;
    } cases[] = {
        {"offset beyond the section", entry(16, 0x102)},
        {"field running past the section's end", entry(14, 0x102)},
        {"symbol that does not exist", entry(0, 0x5002)},
        {"unsupported type", entry(0, 0x107)},
        {"size not a multiple of 8", Bytes(12, 0)},
    };
    for (const Case& c : cases) {
        const std::string f = Write("b.elf", Relocatable(c.rel).Build());
        EXPECT_EQ(Run("Data.LOAD.Elf " + f + " /RELOC .text AT 0x1000"), "#load_wrongitem") << c.what;
    }
    // A sound entry (symbol 0 moves nothing) loads.
    EXPECT_EQ(Run("Data.LOAD.Elf " + Write("b.elf", Relocatable(entry(12, 0x002)).Build()) + " /RELOC .text AT 0x1000"),
              "");
    // Without RELOC entries the relocation sections are not looked at.
    EXPECT_EQ(Run("Data.LOAD.Elf " + Write("b.elf", Relocatable(entry(16, 0x102)).Build())), "");
}

#ifdef ZQ7_ELFFIX_DIR
Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(ZQ7_ELFFIX_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Elf, BlobSectionsAndSymbolRules) {
    const std::string f = std::string(ZQ7_ELFFIX_DIR) + "/blob.elf";
    const Bytes blob = ReadFixture("blob.bin");
    ASSERT_EQ(blob.size(), 64u);
    Clear(0, 64);
    ASSERT_EQ(Run("Data.LOAD.Elf " + f), "");
    EXPECT_EQ(Memory(0, 64), Bytes(64, 0)) << "no program headers: nothing is written";
    EXPECT_EQ(Static("_binary_blob_bin_start"), nullptr) << "value 0 needs ANYSYM";
    EXPECT_NE(Static("_binary_blob_bin_end"), nullptr);
    ASSERT_EQ(Run("Data.LOAD.Elf " + f + " /CODESEC /ANYSYM"), "");
    EXPECT_EQ(Memory(0, 64), blob);
    EXPECT_NE(Static("_binary_blob_bin_start"), nullptr);
}

TEST_F(Elf, CompiledProgramBySectionsAndByProgramHeaders) {
    const std::string f = std::string(ZQ7_ELFFIX_DIR) + "/prog.elf";
    const Bytes file = ReadFixture("prog.elf");
    const std::uint32_t shoff = elftest::Get32(file, 32);
    const std::uint32_t shnum = static_cast<std::uint32_t>(file[48] << 8 | file[49]);
    struct Part {
        std::uint32_t address;
        Bytes bytes;
    };
    std::vector<Part> parts;  // the allocated sections with contents
    for (std::uint32_t i = 1; i < shnum; ++i) {
        const std::uint32_t h = shoff + 40 * i;
        const std::uint32_t type = elftest::Get32(file, h + 4), flags = elftest::Get32(file, h + 8);
        const std::uint32_t offset = elftest::Get32(file, h + 16), size = elftest::Get32(file, h + 20);
        if ((flags & 2) && type == 1 && size)
            parts.push_back({elftest::Get32(file, h + 12), Bytes(file.begin() + offset, file.begin() + offset + size)});
    }
    ASSERT_GE(parts.size(), 2u);
    for (const char* command : {"Data.LOAD.Elf ", "Data.LOAD "}) {
        for (const Part& p : parts) Clear(p.address, static_cast<std::uint32_t>(p.bytes.size()));
        const std::string options = std::string(command) == "Data.LOAD.Elf " ? " /CODESEC" : "";
        ASSERT_EQ(Run(command + f + options), "") << command;
        EXPECT_EQ(Result(), "file '" + f + "' (ELF/DWRF2) loaded.");
        for (const Part& p : parts)
            EXPECT_EQ(Memory(p.address, static_cast<std::uint32_t>(p.bytes.size())), p.bytes)
                << command << std::hex << p.address;
    }
}

TEST_F(Elf, StabsAreHandedToTheStabsReader) {
    const std::string f = std::string(ZQ7_ELFFIX_DIR) + "/prog-stabs.elf";
    ASSERT_EQ(Run("Data.LOAD.Elf " + f), "");
    EXPECT_EQ(Result(), "file '" + f + "' (ELF/STABS) loaded.");
    EXPECT_NE(Static("main"), nullptr) << "the symbol table is read first";
    ASSERT_EQ(Run("Data.LOAD.Elf " + f + " /DWARF"), "");
    EXPECT_EQ(Result(), "file '" + f + "' (ELF) loaded.") << "DWARF only: the stabs are ignored";
}

TEST_F(Elf, RelaRelocationsAreRefusedInRelocationMode) {
    const std::string f = std::string(ZQ7_ELFFIX_DIR) + "/prog-m68k.o";
    EXPECT_EQ(Run("Data.LOAD.Elf " + f + " /RELOC .text AT 0x4000"), "#load_wrongitem");
}

TEST_F(Elf, RelocatedDebugSectionsOfAnObject) {
    // The MIPS object's debug sections have the processor's own section type; as plain program
    // data they are what the loader reads.
    Bytes o = ReadFixture("prog-mips.o");
    ASSERT_GT(o.size(), 52u);
    const std::uint32_t shoff = elftest::Get32(o, 32);
    const std::uint32_t shnum = static_cast<std::uint32_t>(o[48] << 8 | o[49]);
    for (std::uint32_t i = 0; i < shnum; ++i)
        if (elftest::Get32(o, shoff + 40 * i + 4) == 0x7000001E) elftest::Put32(o, shoff + 40 * i + 4, 1);
    const std::string f = Write("prog.o", o);
    ASSERT_EQ(Run("Data.LOAD.Elf " + f + " /RELOC .text AT 0x4000 /RELOC .data AT 0x6000 /RELOC .bss AFTER .data"), "")
        << WIN_MessageLineText();
    EXPECT_NE(WIN_MessageLineText().find("(ELF/DWRF2)"), std::string::npos);
    SymbolProgram* p = Program();
    const SymIndex& statics = SYM_GetIndex(SYM_IX_STATICS);
    auto find = [&](const char* name, int kind) -> SymbolItem* {
        for (std::uint32_t i = 0; i < statics.count; ++i) {
            auto* s = static_cast<SymbolItem*>(statics.items[i]);
            if (s->kind == kind && s->nameLength == std::strlen(name) && std::memcmp(s->name, name, s->nameLength) == 0)
                return s;
        }
        return nullptr;
    };
    (void)p;
    SymbolItem* add = find("add", SYM_KIND_FUNCTION);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->start, 0x4000u) << "add is the first function of .text";
    SymbolItem* table = find("table", SYM_KIND_VARIABLE);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->start & 0xFFFFF000u, 0x6000u) << std::hex << table->start;
    const SymIndex& lines = SYM_GetIndex(SYM_IX_LINES);
    ASSERT_GT(lines.count, 10u);
    EXPECT_EQ(static_cast<LineRecord*>(lines.items[0])->start, 0x4000u);
}
#endif

}  // namespace
