// The DWARF 2 reader over a program compiled by a cross compiler with DWARF 2 debug information,
// checked against the binutils' own decoding of the same file, and over hand-built sections.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_output.h"
#include "support/tool_rows.h"
#include "core/files/file.h"
#include "load/dwarf/dwarf2.h"
#include "load/elf_builder.h"
#include "load/load_fixture.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

class Dwarf : public LoadFixture {
protected:
    static std::string Fixture(const std::string& name) {
#ifdef ZQ7_ELFFIX_DIR
        return std::string(ZQ7_ELFFIX_DIR) + "/" + name;
#else
        (void)name;
        return "";
#endif
    }
    static SymbolProgram* Program() { return SYM_Program(SYM_ProgramCount() - 1); }
    // Loads the file and compares its line records with the rows readelf decodes.
    void ExpectDecodedLines(const std::string& f);
    // The program's items after the load, from the symbol database's indexes.
    static std::vector<SymbolItem*> Items(SymIndexKind kind) {
        std::vector<SymbolItem*> out;
        const SymIndex& ix = SYM_GetIndex(kind);
        for (std::uint32_t i = 0; i < ix.count; ++i) out.push_back(static_cast<SymbolItem*>(ix.items[i]));
        return out;
    }
    static std::vector<SymbolItem*> Locals() {
        std::vector<SymbolItem*> out;
        for (SymbolItem* l = SYM_FirstLocal(); l; l = l->next) out.push_back(l);
        return out;
    }
    static SymbolItem* Find(SymIndexKind list, const char* name, int kind = -1) {
        for (SymbolItem* s : Items(list))
            if (s->nameLength == std::strlen(name) && std::memcmp(s->name, name, s->nameLength) == 0 &&
                (kind < 0 || s->kind == kind))
                return s;
        return nullptr;
    }
};

#ifndef ZQ7_ELFFIX_DIR
#define NEED_FIXTURES() GTEST_SKIP() << "the ELF fixture tools are not installed"
#else
#define NEED_FIXTURES() (void)0
#endif

std::string Readelf() {
#ifdef ZQ7_READELF
    return ZQ7_READELF;
#else
    return "readelf";
#endif
}

std::string Name(const SymbolItem* s) { return std::string(s->name, s->nameLength); }

const HllType* Resolved(const HllType* t) {
    while (t && t->typeKind == 12 && t->kindData) t = static_cast<const HllType*>(t->kindData);
    return t;
}
std::string TypeName(const HllType* t) { return t ? std::string(t->name, t->nameLength) : "(none)"; }

TEST_F(Dwarf, FunctionsAndGlobalsAgreeWithTheSymbolTable) {
    NEED_FIXTURES();
    const std::string f = Fixture("prog.elf");
    ASSERT_EQ(Run("Data.LOAD " + f), "");
    EXPECT_EQ(WIN_MessageLineText(), "file '" + f + "' (ELF/DWRF2) loaded.");
    // Every function and object of readelf's symbol table, with the same range.
    std::istringstream symbols(TEST_ToolOutput(Readelf() + " -sW " + f));
    std::string line;
    int functions = 0, objects = 0;
    while (std::getline(symbols, line)) {
        const auto row = TEST_ParseElfSymbolRow(line);
        if (!row) continue;
        const bool func = row->type == "FUNC";
        if (!func && row->type != "OBJECT") continue;
        if (row->name == "calls.0") continue;  // the static local of helper(), checked below
        const char* name = row->name.c_str();
        SymbolItem* item = Find(SYM_IX_STATICS, name, func ? SYM_KIND_FUNCTION : SYM_KIND_VARIABLE);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->start, row->value) << name;
        EXPECT_EQ(item->end, row->value + row->size - 1) << name;
        EXPECT_EQ(item->itemClass & 0x0F, row->bind == "GLOBAL" ? 1 : 2) << name;
        ++(func ? functions : objects);
        if (func) {
            EXPECT_NE(SYM_FindFunction(row->value), nullptr) << name;
        }
    }
    EXPECT_EQ(functions, 5);
    EXPECT_EQ(objects, 8);
    // The merged linker labels are gone; the linker's own markers stay labels.
    for (SymbolItem* s : Items(SYM_IX_STATICS))
        if (s->kind == SYM_KIND_LABEL) {
            EXPECT_EQ(Name(s)[0], '_') << Name(s);
        }
    // One module per compilation unit, named without its extension, covering its functions.
    SymbolItem* prog = Find(SYM_IX_MODULES, "prog");
    SymbolItem* helper = Find(SYM_IX_MODULES, "helper");
    ASSERT_NE(prog, nullptr);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(prog->start, Find(SYM_IX_STATICS, "add")->start);
    EXPECT_EQ(prog->end, Find(SYM_IX_STATICS, "main")->end);
    EXPECT_EQ(helper->start, Find(SYM_IX_STATICS, "helper")->start);
}

TEST_F(Dwarf, LocalsAndParametersWithTheirLocations) {
    NEED_FIXTURES();
    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("prog.elf")), "");
    std::map<std::string, std::vector<SymbolItem*>> byFunction;
    for (SymbolItem* l : Locals())
        if (l->kind == SYM_KIND_VARIABLE && l->parent && l->parent->parent)
            byFunction[Name(l->parent->parent)].push_back(l);
    // The fixture's frame: parameters at DW_OP_fbreg 0 and 4 (from the frame base), locals at
    // DW_OP_breg14 -4, -8 (readelf --debug-dump=info shows the same expressions).
    struct Case {
        const char* function;
        const char* name;
        std::uint8_t itemClass;
        std::uint32_t location;
        std::int32_t offset;
    } cases[] = {
        {"add", "a", 0x80 | 0x20 | 4, 32, 0},  {"add", "b", 0x80 | 0x20 | 4, 32, 4},
        {"add", "sum", 0x20 | 4, 14, -4},      {"scale", "result", 0x20 | 4, 14, -4},
        {"scale", "i", 0x20 | 4, 14, -8},      {"main", "total", 0x20 | 4, 14, -4},
        {"main", "k", 0x20 | 4, 14, -8},       {"helper", "n", 0x80 | 0x20 | 4, 32, 0},
    };
    for (const Case& c : cases) {
        SymbolItem* found = nullptr;
        for (SymbolItem* l : byFunction[c.function])
            if (Name(l) == c.name) found = l;
        ASSERT_NE(found, nullptr) << c.function << "." << c.name;
        EXPECT_EQ(found->itemClass, c.itemClass) << c.name;
        EXPECT_EQ(found->location, c.location) << c.name;
        EXPECT_EQ(static_cast<std::int32_t>(found->start), c.offset) << c.name;
        auto* v = static_cast<SymbolLocal*>(found);
        const SymbolItem* function = Find(SYM_IX_STATICS, c.function, SYM_KIND_FUNCTION);
        EXPECT_EQ(v->liveStart, function->start) << c.name;
        EXPECT_EQ(v->liveEnd, function->end) << c.name;
    }
    // The static local of helper(): a local with a memory location, also found among the statics.
    SymbolItem* calls = nullptr;
    for (SymbolItem* l : byFunction["helper"])
        if (Name(l) == "calls") calls = l;
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->itemClass, 0x40 | 4);
    EXPECT_NE(SYM_StaticAt(calls->start), nullptr);
    // A function returning int gets its "return" variable in the result register.
    SymbolItem* ret = nullptr;
    for (SymbolItem* l : byFunction["add"])
        if (Name(l) == "return") ret = l;
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->itemClass, 0x14);
}

TEST_F(Dwarf, TypesOfTheGlobals) {
    NEED_FIXTURES();
    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("prog.elf")), "");
    auto typeOf = [](const char* name) {
        SymbolItem* s = Find(SYM_IX_STATICS, name, SYM_KIND_VARIABLE);
        return s ? static_cast<SymbolTyped*>(s)->type : nullptr;
    };
    // int table[2][3]: an array over 0..1 of an unnamed array over 0..2 of int.
    const HllType* table = typeOf("table");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->typeKind, 4);
    auto* outer = static_cast<const HllArrayBounds*>(table->kindData);
    EXPECT_EQ(outer->lower, 0);
    EXPECT_EQ(outer->upper, 1);
    ASSERT_EQ(outer->element->typeKind, 4);
    auto* inner = static_cast<const HllArrayBounds*>(outer->element->kindData);
    EXPECT_EQ(inner->upper, 2);
    EXPECT_EQ(TypeName(inner->element), "int");
    EXPECT_EQ(inner->element->typeKind, 2);
    EXPECT_EQ(table->size, 24u);
    // struct point: C names carry their tag.
    const HllType* origin = typeOf("origin");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->typeKind, 6);
    EXPECT_EQ(TypeName(origin), "struct point");
    ASSERT_EQ(origin->count, 3u);
    auto* members = static_cast<const HllMember*>(origin->kindData);
    EXPECT_EQ(std::string(members[1].name, members[1].nameLength), "y");
    EXPECT_EQ(members[1].bitOffset, 32u);
    EXPECT_EQ(members[2].bitOffset, 64u);
    const HllType* shared = typeOf("shared");
    EXPECT_EQ(shared->typeKind, 7);
    EXPECT_EQ(TypeName(shared), "union number");
    // enum colour { RED, GREEN = 5, BLUE }.
    const HllType* paint = typeOf("paint");
    EXPECT_EQ(paint->typeKind, 9);
    EXPECT_EQ(TypeName(paint), "enum colour");
    ASSERT_EQ(paint->count & 0xFFFF, 3u);
    auto* values = static_cast<const HllEnumConstant*>(paint->kindData);
    EXPECT_EQ(values[1].value, 5);
    EXPECT_EQ(values[2].value, 6);
    EXPECT_EQ(std::string(values[2].name, values[2].nameLength), "BLUE");
    // typedef unsigned short word.
    // After the load the typedef stands resolved: the unsigned short's kind and size under its own
    // name.
    const HllType* counter = typeOf("counter");
    EXPECT_EQ(TypeName(counter), "word");
    EXPECT_EQ(counter->typeKind, 3);
    EXPECT_EQ(counter->size, 2u);
    // char *message; typedef int (*binary)(int, int).
    const HllType* message = typeOf("message");
    EXPECT_EQ(message->typeKind, 1);
    EXPECT_EQ(TypeName(static_cast<const HllType*>(message->kindData)), "char");
    const HllType* operation = Resolved(typeOf("operation"));
    ASSERT_EQ(operation->typeKind, 1);
    const HllType* function = static_cast<const HllType*>(operation->kindData);
    EXPECT_EQ(function->typeKind, 11);
    EXPECT_EQ(TypeName(static_cast<const HllType*>(function->kindData)), "int");
}

// Both line tables of the program: the compiler's own (version 2) and the assembler's (version 3,
// the default of a DWARF 2 build; its header has the version 2 layout).
TEST_F(Dwarf, LineTableEqualsTheDecodedLines) {
    NEED_FIXTURES();
    for (const char* name : {"prog.elf", "prog-gas.elf"}) {
        SCOPED_TRACE(name);
        ExpectDecodedLines(Fixture(name));
    }
}

void Dwarf::ExpectDecodedLines(const std::string& f) {
    ASSERT_EQ(Run("Data.LOAD.Elf " + f), "") << WIN_MessageLineText();
    // readelf's decoded rows, mapped as the loader maps them: no end-of-sequence rows, only rows
    // with is_stmt, in address order, and a row equal to the one before it at the same address
    // folded into it.
    std::istringstream decoded(TEST_ToolOutput(Readelf() + " --debug-dump=decodedline " + f));
    struct Row {
        std::uint32_t address;
        int line;
        std::string file;
    };
    std::vector<Row> expected;
    std::string line;
    while (std::getline(decoded, line)) {
        char file[256];
        int number;
        unsigned address;
        if (std::sscanf(line.c_str(), "%255s %d %x", file, &number, &address) != 3 || std::strchr(file, ':')) continue;
        if (line.substr(line.find_last_not_of(" \t")) != "x") continue;
        expected.push_back({address, number, file});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Row& a, const Row& b) { return a.address < b.address; });
    std::vector<Row> folded;
    for (const Row& r : expected)
        if (folded.empty() || folded.back().address != r.address || folded.back().line != r.line) folded.push_back(r);
    ASSERT_GT(folded.size(), 20u);
    const SymIndex& lines = SYM_GetIndex(SYM_IX_LINES);
    ASSERT_EQ(lines.count, folded.size());
    for (std::uint32_t i = 0; i < lines.count; ++i) {
        auto* l = static_cast<const LineRecord*>(lines.items[i]);
        EXPECT_EQ(l->start, folded[i].address) << i;
        EXPECT_EQ(l->firstLine, folded[i].line) << std::hex << folded[i].address;
        const SourceRecord* source = SYM_LineSource(l);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(std::string(source->name, source->nameLength), folded[i].file) << std::hex << folded[i].address;
    }
}

TEST_F(Dwarf, GreenHillsConventions) {
    NEED_FIXTURES();
    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("prog.elf") + " /GHILLS"), "");
    // A line record at each function's start for its declaration: add() is declared on line 17.
    SymbolItem* add = Find(SYM_IX_STATICS, "add", SYM_KIND_FUNCTION);
    ASSERT_NE(add, nullptr);
    bool declaration = false;
    const SymIndex& lines = SYM_GetIndex(SYM_IX_LINES);
    for (std::uint32_t i = 0; i < lines.count; ++i) {
        auto* l = static_cast<const LineRecord*>(lines.items[i]);
        declaration |= l->start == add->start && l->firstLine == 17;
    }
    EXPECT_TRUE(declaration);
    // Names lose the linker's underscore; frame slots count from the frame register setting.
    EXPECT_NE(Find(SYM_IX_STATICS, "start", SYM_KIND_FUNCTION), nullptr);
    for (SymbolItem* l : Locals())
        if (l->kind == SYM_KIND_VARIABLE && (l->itemClass & 0x20)) {
            EXPECT_EQ(l->location, 32u) << Name(l);
        }
}

// The entry point of object loaders that know the DWARF sections by file position: the sections
// of the compiled program, read out of the open load file.
TEST_F(Dwarf, SectionsByFilePosition) {
    NEED_FIXTURES();
    const std::string f = Fixture("prog.elf");
    std::ifstream in(f, std::ios::binary);
    const elftest::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::uint32_t shoff = elftest::Get32(file, 32);
    const std::uint32_t shnum = static_cast<std::uint32_t>(file[48] << 8 | file[49]);
    const std::uint32_t names = elftest::Get32(file, shoff + 40 * (static_cast<std::uint32_t>(file[50] << 8 | file[51])) + 16);
    Dw2FileSections sections;
    for (std::uint32_t i = 1; i < shnum; ++i) {
        const std::uint32_t h = shoff + 40 * i;
        const std::string name(reinterpret_cast<const char*>(file.data()) + names + elftest::Get32(file, h));
        const Dw2FileSection s{elftest::Get32(file, h + 16), elftest::Get32(file, h + 20), elftest::Get32(file, h + 12)};
        if (name == ".debug_info") sections.info = s;
        if (name == ".debug_abbrev") sections.abbrev = s;
        if (name == ".debug_line") sections.line = s;
        if (name == ".debug_loc") sections.loc = s;
        if (name == ".debug_str") sections.str = s;
    }
    ASSERT_NE(sections.info.size, 0u);
    SYM_NewProgram();
    LoadContext& c = LOAD_Context();
    c.file = FILE_Open(f.c_str(), FILE_FLAG_READ);
    ASSERT_NE(c.file, nullptr);
    c.stepBudget = 1000;
    DW2_OpenFileSections(sections, true, SYM_AddGlobalModule());
    while (DW2_ReadInfoStep()) {
    }
    DW2_StartLines();
    while (DW2_ReadLineStep()) {
    }
    DW2_Finish();
    DW2_Cleanup();
    FILE_Close(c.file);
    c.file = nullptr;
    SymbolProgram* p = SYM_CurrentProgram();
    int functions = 0;
    for (auto* s = static_cast<SymbolItem*>(p->lists[SYM_LIST_FUNCTIONS].head); s; s = s->next) ++functions;
    EXPECT_EQ(functions, 5);
    EXPECT_GT(p->lists[SYM_LIST_LINES].count, 20u);
    SYM_DropLoadingProgram();
}

// ---- Hand-built sections ------------------------------------------------------------------------

using elftest::Bytes;

using elftest::Out;

// Abbreviations: 1 compile unit (name, low_pc, high_pc, stmt_list, language), 2 variable (name,
// location, type, external), 3 base type (name, byte_size, encoding).
Bytes Abbreviations(bool terminated = true, bool macros = false) {
    Out o;
    o.U8(1).U8(0x11).U8(1).U8(0x03).U8(0x08).U8(0x11).U8(0x01).U8(0x12).U8(0x01).U8(0x10).U8(0x06).U8(0x13).U8(0x0b);
    if (macros) o.U8(0x43).U8(0x06);  // DW_AT_macro_info
    o.U8(0).U8(0);
    o.U8(2).U8(0x34).U8(0).U8(0x03).U8(0x08).U8(0x02).U8(0x0a).U8(0x49).U8(0x13).U8(0x3f).U8(0x0c).U8(0).U8(0);
    o.U8(3).U8(0x24).U8(0).U8(0x03).U8(0x08).U8(0x0b).U8(0x0b).U8(0x3e).U8(0x0b).U8(0).U8(0);
    if (terminated) o.U8(0);
    return o.b;
}
// The same codes with the variable's attributes in another order (type, external, location, name).
Bytes OtherAbbreviations() {
    Out o;
    o.U8(1).U8(0x11).U8(1).U8(0x03).U8(0x08).U8(0x11).U8(0x01).U8(0x12).U8(0x01).U8(0x10).U8(0x06).U8(0x13).U8(0x0b).U8(0).U8(0);
    o.U8(2).U8(0x34).U8(0).U8(0x49).U8(0x13).U8(0x3f).U8(0x0c).U8(0x02).U8(0x0a).U8(0x03).U8(0x08).U8(0).U8(0);
    o.U8(3).U8(0x24).U8(0).U8(0x03).U8(0x08).U8(0x0b).U8(0x0b).U8(0x3e).U8(0x0b).U8(0).U8(0);
    o.U8(0);
    return o.b;
}

// One unit: a compile unit over [low, high) with a 2-byte int and a global variable at `address`.
Bytes Unit(const std::string& source, std::uint32_t low, std::uint32_t abbrevOffset, const std::string& variable,
           std::uint32_t address, bool otherOrder = false, std::uint32_t lineOffset = 0, bool macros = false) {
    Out die;
    die.U8(1).Text(source).U32(low).U32(low + 0x100).U32(lineOffset).U8(1);
    if (macros) die.U32(0);
    const auto intOffset = static_cast<std::uint32_t>(11 + die.b.size());
    die.U8(3).Text("int").U8(2).U8(5);
    Out location;
    location.U8(0x03).U32(address);
    if (!otherOrder) {
        die.U8(2).Text(variable).U8(5).Raw(location.b).U32(intOffset).U8(1);
    } else {
        die.U8(2).U32(intOffset).U8(1).U8(5).Raw(location.b).Text(variable);
    }
    die.U8(0);
    Out unit;
    unit.U32(static_cast<std::uint32_t>(die.b.size() + 7)).U16(2).U32(abbrevOffset).U8(4).Raw(die.b);
    return unit.b;
}

// A line program for file "a.c": version and opcode_base as given; opcode 10 has one operand.
Bytes LineProgram(std::uint32_t version, std::uint32_t opcodeBase, const Bytes& program) {
    Out header;
    header.U8(1).U8(1).U8(static_cast<std::uint8_t>(-5)).U8(14).U8(opcodeBase);
    const std::uint8_t lengths[] = {0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0};
    for (std::uint32_t i = 1; i < std::max<std::uint32_t>(opcodeBase, 10); ++i) header.U8(i < 13 ? lengths[i] : 0);
    header.U8(0);                                // no include directories
    header.Text("a.c").U8(0).U8(0).U8(0).U8(0);  // one file, then the end of the table
    Out out;
    const auto total = static_cast<std::uint32_t>(2 + 4 + header.b.size() + program.size());
    out.U32(total).U16(version).U32(static_cast<std::uint32_t>(header.b.size())).Raw(header.b).Raw(program);
    return out.b;
}

Bytes LineOpcodes(bool withOpcode10) {
    Out p;
    p.U8(0).U8(5).U8(2).U32(0x100);  // DW_LNE_set_address 0x100
    p.U8(1);                         // DW_LNS_copy: line 1 at 0x100
    if (withOpcode10) p.U8(10).U8(5);
    p.U8(3).U8(2);                   // DW_LNS_advance_line 2
    p.U8(2).U8(4);                   // DW_LNS_advance_pc 4
    p.U8(1);                         // line 3 at 0x104
    p.U8(2).U8(0x1C);                // to 0x120
    p.U8(0).U8(1).U8(1);             // DW_LNE_end_sequence
    return p.b;
}

class DwarfBuilt : public Dwarf {
protected:
    std::string Load(const Bytes& info, const Bytes& abbrev, const Bytes& line = {}, const Bytes& macros = {},
                     const std::string& options = "") {
        elftest::Builder b;
        b.Add(elftest::Section{".text", 1, 0x6, 0x100, 2, Bytes(0x200, 0)});
        b.Add(elftest::Section{".debug_abbrev", 1, 0, 0, 1, abbrev});
        b.Add(elftest::Section{".debug_info", 1, 0, 0, 1, info});
        if (!line.empty()) b.Add(elftest::Section{".debug_line", 1, 0, 0, 1, line});
        if (!macros.empty()) b.Add(elftest::Section{".debug_macinfo", 1, 0, 0, 1, macros});
        const Bytes file = b.Build();
        const std::string path = dir + "/d.elf";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        return Run("Data.LOAD.Elf " + path + options);
    }
    static std::vector<std::pair<std::uint32_t, int>> Lines() {
        std::vector<std::pair<std::uint32_t, int>> out;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* l = static_cast<const LineRecord*>(ix.items[i]);
            out.emplace_back(l->start, l->firstLine);
        }
        return out;
    }
};

TEST_F(DwarfBuilt, ZeroBytesBetweenUnitsAreSkipped) {
    Bytes info = Unit("a.c", 0x100, 0, "first", 0x3000);
    info.insert(info.end(), {0, 0});
    const Bytes second = Unit("b.c", 0x200, 0, "second", 0x3010);
    info.insert(info.end(), second.begin(), second.end());
    ASSERT_EQ(Load(info, Abbreviations()), "");
    ASSERT_NE(Find(SYM_IX_STATICS, "first", SYM_KIND_VARIABLE), nullptr);
    SymbolItem* v = Find(SYM_IX_STATICS, "second", SYM_KIND_VARIABLE);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->start, 0x3010u);
    EXPECT_EQ(v->end, 0x3011u) << "a 2-byte int";
    EXPECT_NE(Find(SYM_IX_MODULES, "b"), nullptr);
}

TEST_F(DwarfBuilt, AbbreviationOffsetZeroUsesTheTableThatFollows) {
    // The first table lacks its terminating 0 and runs into a second one that starts at code 1
    // again; the second unit says offset 0 but means that second table.
    Bytes abbrev = Abbreviations(false);
    const Bytes other = OtherAbbreviations();
    abbrev.insert(abbrev.end(), other.begin(), other.end());
    Bytes info = Unit("a.c", 0x100, 0, "first", 0x3000);
    const Bytes second = Unit("b.c", 0x200, 0, "second", 0x3010, true);
    info.insert(info.end(), second.begin(), second.end());
    ASSERT_EQ(Load(info, abbrev), "");
    EXPECT_EQ(WIN_MessageLineText().find("with warnings"), std::string::npos) << "a repeated code 1 is no warning";
    SymbolItem* v = Find(SYM_IX_STATICS, "second", SYM_KIND_VARIABLE);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->start, 0x3010u);
}

TEST_F(DwarfBuilt, MalformedUnitsAreRefused) {
    struct Case {
        const char* what;
        Bytes info;
    } cases[] = {
        {"undefined abbreviation code", [] {
             Bytes u = Unit("a.c", 0x100, 0, "v", 0x3000);
             u[u.size() - 1] = 9;  // the unit's last DIE code
             u.push_back(0);
             u[3] += 1;
             return u;
         }()},
        {"abbreviation offset beyond the section", Unit("a.c", 0x100, 0x4000, "v", 0x3000)},
        {"unit version 3", [] {
             Bytes u = Unit("a.c", 0x100, 0, "v", 0x3000);
             u[5] = 3;
             return u;
         }()},
        {"unit longer than the section", [] {
             Bytes u = Unit("a.c", 0x100, 0, "v", 0x3000);
             u.resize(u.size() - 6);
             return u;
         }()},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.info, Abbreviations()), "#load_wrongitem") << c.what;
}

TEST_F(DwarfBuilt, ModuleEntryWithSpecificationMarksTheUnit) {
    // Abbreviation 5: DW_TAG_module with DW_AT_specification; its unit's module name starts with X.
    Bytes abbrev = Abbreviations(false);
    abbrev.insert(abbrev.end(), {5, 0x1e, 0, 0x47, 0x13, 0, 0, 0});
    Bytes unit = Unit("a.c", 0x100, 0, "v", 0x3000);
    unit.insert(unit.end() - 1, {5, 0, 0, 0, 11});
    unit[3] += 5;
    ASSERT_EQ(Load(unit, abbrev), "");
    EXPECT_NE(Find(SYM_IX_MODULES, "X"), nullptr);
    EXPECT_EQ(Find(SYM_IX_MODULES, "a"), nullptr);
}

TEST_F(DwarfBuilt, DeeplyNestedTypesAreRefused) {
    // Abbreviation 4: a structure with children and no attributes, nested far deeper than any
    // program nests its types.
    Bytes abbrev = Abbreviations(false);
    abbrev.insert(abbrev.end(), {4, 0x13, 1, 0, 0, 0});
    for (int depth : {100, 5000}) {
        Out die;
        die.U8(1).Text("a.c").U32(0x100).U32(0x200).U32(0).U8(1);
        for (int i = 0; i < depth; ++i) die.U8(4);
        for (int i = 0; i <= depth; ++i) die.U8(0);
        Out unit;
        unit.U32(static_cast<std::uint32_t>(die.b.size() + 7)).U16(2).U32(0).U8(4).Raw(die.b);
        EXPECT_EQ(Load(unit.b, abbrev), depth == 100 ? "" : "#load_wrongitem") << depth;
    }
}

TEST_F(DwarfBuilt, LineProgramVersions) {
    const Bytes info = Unit("a.c", 0x100, 0, "v", 0x3000);
    // Version 3 has the header of version 2; version 4 adds a field to it.
    for (std::uint32_t version : {1u, 2u, 3u}) {
        ASSERT_EQ(Load(info, Abbreviations(), LineProgram(version, 10, LineOpcodes(false))), "") << version;
        EXPECT_EQ(Lines(), (std::vector<std::pair<std::uint32_t, int>>{{0x100, 1}, {0x104, 3}})) << version;
    }
    EXPECT_EQ(Load(info, Abbreviations(), LineProgram(4, 10, LineOpcodes(false))), "#load_wrongitem");
}

TEST_F(DwarfBuilt, SecondFormMakesARowAfterEveryOpcode) {
    // With BUGFIX2 every opcode makes a row (the end of the sequence ends the program here).
    const Bytes info = Unit("a.c", 0x100, 0, "v", 0x3000);
    ASSERT_EQ(Load(info, Abbreviations(), LineProgram(2, 10, LineOpcodes(false)), {}, " /BUGFIX2"), "");
    EXPECT_EQ(Lines(), (std::vector<std::pair<std::uint32_t, int>>{{0x100, 1}, {0x100, 3}, {0x104, 3}, {0x120, 3}}));
}

TEST_F(DwarfBuilt, UnknownStandardOpcodesSkipTheirOperands) {
    // With opcode_base 13, opcode 10 is a standard opcode with one operand (by the header's
    // lengths): it is skipped with its operand and makes no row.
    const Bytes info = Unit("a.c", 0x100, 0, "v", 0x3000);
    ASSERT_EQ(Load(info, Abbreviations(), LineProgram(2, 13, LineOpcodes(true))), "");
    EXPECT_EQ(Lines(), (std::vector<std::pair<std::uint32_t, int>>{{0x100, 1}, {0x104, 3}}));
}

TEST_F(DwarfBuilt, MacrosWithTheMacroOption) {
    const Bytes info = Unit("a.c", 0x100, 0, "v", 0x3000, false, 0, true);
    Out m;
    m.U8(3).U8(0).U8(1);            // start of file 1
    m.U8(1).U8(1).Text("PI 3.14");  // a define with a value
    m.U8(1).U8(2).Text("NDEBUG");   // a define without one: no macro
    m.U8(2).U8(3).Text("PI");       // an undefine adds nothing
    m.U8(4).U8(0);
    const Bytes line = LineProgram(2, 10, LineOpcodes(false));
    ASSERT_EQ(Load(info, Abbreviations(true, true), line, m.b, " /MACRO"), "");
    MacroRecord* pi = SYM_FindMacro("PI", 2);
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(std::string(pi->value, pi->valueLength), "3.14");
    EXPECT_EQ(SYM_FindMacro("NDEBUG", 6), nullptr);
    ASSERT_EQ(Load(info, Abbreviations(true, true), line, m.b), "");
    EXPECT_EQ(SYM_FindMacro("PI", 2), nullptr) << "macros are read only with MACRO";
    m.b[0] = 7;  // an unknown entry type
    EXPECT_EQ(Load(info, Abbreviations(true, true), line, m.b, " /MACRO"), "#load_wrongitem");
}

TEST(DwarfLocation, ExpressionsOfTheH8Compilers) {
    struct Case {
        const char* what;
        Bytes expression;
        bool ghills;
        std::uint8_t kind;
        std::uint32_t value;
        std::uint32_t base;
        bool deref;
    } cases[] = {
        {"member offset", {0x23, 0x08}, false, 0x40, 8, 0, false},
        {"frame slot", {0x91, 0x7c}, false, 0x20, static_cast<std::uint32_t>(-4), 6, false},
        {"frame slot, Green Hills", {0x91, 0x7c}, true, 0x20, static_cast<std::uint32_t>(-4), 32, false},
        {"two register pieces", {0x50, 0x93, 0x02, 0x51, 0x93, 0x02}, false, 0x10, 0x20000000u + 42 * 256, 0, false},
        {"two consecutive frame slots", {0x91, 0x00, 0x93, 0x02, 0x91, 0x02, 0x93, 0x02}, false, 0x20, 0, 6, false},
        {"address then deref", {0x03, 0x00, 0x00, 0x10, 0x00, 0x06}, false, 0x40, 0x1000, 0, true},
    };
    for (const Case& c : cases) {
        DW2_Options().ghills = c.ghills;
        Dw2Location l;
        const std::uint8_t* end = c.expression.data() + c.expression.size();
        const std::uint8_t* stop = DW2_DecodeLocation(c.expression.data(), end, true, 6, &l);
        EXPECT_EQ(stop, end) << c.what;
        EXPECT_EQ(l.kind, c.kind) << c.what;
        EXPECT_EQ(l.value, c.value) << c.what;
        if (c.kind == 0x20) {
            EXPECT_EQ(l.baseRegister, c.base) << c.what;
        }
        EXPECT_EQ(l.deref, c.deref) << c.what;
    }
    DW2_Options().ghills = false;
    Dw2Location l;
    // Register, frame slot and register: pieces of the location table, later registers mapped.
    const Bytes mixed = {0x50, 0x93, 0x02, 0x91, 0x04, 0x93, 0x02, 0x51, 0x93, 0x02};
    ASSERT_EQ(DW2_DecodeLocation(mixed.data(), mixed.data() + mixed.size(), true, 6, &l), mixed.data() + mixed.size());
    ASSERT_EQ(l.kind, 0x10);
    SymLocationPiece pieces[8];
    ASSERT_EQ(SYM_DecodeRegisterLocation(l.value, pieces, 8), 3);
    EXPECT_EQ(pieces[0].size, 16);
    EXPECT_EQ(pieces[0].reg, 0);
    EXPECT_EQ(pieces[1].size, 32);
    EXPECT_EQ(pieces[1].reg, 6);
    EXPECT_EQ(pieces[1].registerSet, 4u);
    EXPECT_EQ(pieces[2].size, 16);
    EXPECT_EQ(pieces[2].reg, 42);
    const Bytes unsupported = {0x94, 0x04};
    EXPECT_EQ(DW2_DecodeLocation(unsupported.data(), unsupported.data() + 2, true, 6, &l), nullptr);
    EXPECT_EQ(DW2_MapRegister(1), 42);
    EXPECT_EQ(DW2_MapRegister(500), -1) << "no register of the model";
}

}  // namespace
