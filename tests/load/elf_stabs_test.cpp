// An ELF program with stabs debug information through the command language: the functions,
// variables and lines are the ones the binutils show for its .stab section.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "support/tool_output.h"
#include "load/load_fixture.h"
#include "support/tool_rows.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

const SymbolItem* Find(SymIndexKind list, const std::string& name, int kind) {
    const SymIndex& ix = SYM_GetIndex(list);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* s = static_cast<const SymbolItem*>(ix.items[i]);
        if (s->kind == kind && s->nameLength == name.size() && std::memcmp(s->name, name.data(), s->nameLength) == 0)
            return s;
    }
    return nullptr;
}

// objdump's rows: each FUN opens a function at its value, the SLINE values count from it;
// STSYM and LCSYM carry the addresses of statics. Text and data addresses move by the offsets
// given; the starts of an object's functions come from its symbol table (a FUN relocated against
// the function's own symbol holds 0).
struct Listing {
    std::map<std::string, std::uint32_t> functions, statics;
    std::map<std::uint32_t, int> lines;
};
Listing List(const std::string& file, std::uint32_t text, std::uint32_t data, bool symbolStarts = false) {
    std::map<std::string, std::uint32_t> starts;
    std::istringstream nm(TEST_ToolOutput("nm " + file));
    for (std::string l; std::getline(nm, l);) {
        std::istringstream fields(l);
        std::string value, kind, name;
        if (fields >> value >> kind >> name && (kind == "T" || kind == "t"))
            starts[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16)) + text;
    }
    Listing out;
    std::istringstream listing(TEST_ToolOutput("objdump -G " + file));
    std::string line;
    std::uint32_t function = 0;
    while (std::getline(listing, line)) {
        const auto row = TEST_ParseStabRow(line);
        if (!row) continue;
        const std::string name = row->Head();
        if (row->type == "FUN" && !name.empty())
            out.functions[name] = function = symbolStarts ? starts.at(name) : row->value + text;
        if (row->type == "STSYM" || row->type == "LCSYM") out.statics[name] = row->value + data;
        if (row->type == "SLINE") out.lines[function + row->value] = row->desc;
    }
    return out;
}

std::map<std::uint32_t, int> LoadedLines() {
    std::map<std::uint32_t, int> got;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* r = static_cast<const LineRecord*>(ix.items[i]);
        got[r->start] = r->firstLine;
    }
    return got;
}

using ElfStabs = LoadFixture;

TEST_F(ElfStabs, FunctionsVariablesAndLinesOfTheStabSection) {
#ifndef ZQ7_ELFFIX_DIR
    GTEST_SKIP() << "the ELF fixture tools are not installed";
#else
    const std::string f = std::string(ZQ7_ELFFIX_DIR) + "/prog-stabs.elf";
    ASSERT_EQ(Run("Data.LOAD.Elf " + f), "");
    EXPECT_EQ(WIN_MessageLineText(), "file '" + f + "' (ELF/STABS) loaded.");

    const Listing listed = List(f, 0, 0);
    const auto& functions = listed.functions;
    const auto& statics = listed.statics;
    const auto& expect = listed.lines;
    std::string line;
    ASSERT_EQ(functions.size(), 5u);
    ASSERT_EQ(statics.size(), 2u);
    for (const auto& [name, start] : functions) {
        const SymbolItem* item = Find(SYM_IX_STATICS, name, SYM_KIND_FUNCTION);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->start, start) << name;
        const SymbolItem* at = SYM_FindFunction(start);
        ASSERT_NE(at, nullptr) << name;
        EXPECT_EQ(std::string(at->name, at->nameLength), name);
        EXPECT_EQ(at->start, start) << name;
    }
    // Each function ends where the next one begins.
    std::map<std::uint32_t, std::string> byStart;
    for (const auto& [name, start] : functions) byStart[start] = name;
    for (auto it = byStart.begin(); std::next(it) != byStart.end(); ++it)
        EXPECT_EQ(SYM_FindFunction(it->first)->end + 1, std::next(it)->first) << it->second;
    for (const auto& [name, address] : statics) {
        const SymbolItem* item = Find(SYM_IX_STATICS, name, SYM_KIND_VARIABLE);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->start, address) << name;
    }
    // A global's stab has no address: it is bound to the symbol table's entry of its name.
    const SymbolItem* table = Find(SYM_IX_STATICS, "table", SYM_KIND_VARIABLE);
    ASSERT_NE(table, nullptr);
    unsigned address = 0;
    std::istringstream symbols(TEST_ToolOutput("readelf -sW " + f));
    while (std::getline(symbols, line))
        if (line.find(" OBJECT ") != std::string::npos && line.find(" table") != std::string::npos)
            std::sscanf(line.c_str(), " %*u: %x", &address);
    EXPECT_NE(address, 0u);
    EXPECT_EQ(table->start, address);
    EXPECT_EQ(static_cast<const SymbolTyped*>(table)->type->size, 24u) << "int [2][3]";

    ASSERT_GT(expect.size(), 20u);
    EXPECT_EQ(LoadedLines(), expect);
#endif
}

// An object placed by RELOC: its .stab entries go through their REL relocations (the FUN of a
// global names its own symbol, a static function and the statics their section's symbol).
TEST_F(ElfStabs, RelocatedObjectStabsGoThroughTheirRelocationSection) {
#ifndef ZQ7_ELFFIX_DIR
    GTEST_SKIP() << "the ELF fixture tools are not installed";
#else
    const std::string f = std::string(ZQ7_ELFFIX_DIR) + "/prog-mips-stabs.o";
    ASSERT_EQ(Run("Data.LOAD.Elf " + f + " /RELOC .text AT 0x4000 /RELOC .data AT 0x6000 /RELOC .bss AFTER .data"), "")
        << WIN_MessageLineText();
    EXPECT_EQ(WIN_MessageLineText(), "file '" + f + "' (ELF/STABS) loaded.");
    const Listing listed = List(f, 0x4000, 0x6000, true);
    ASSERT_EQ(listed.functions.size(), 3u);
    EXPECT_EQ(listed.functions.at("add"), 0x4000u);
    for (const auto& [name, start] : listed.functions) {
        const SymbolItem* at = SYM_FindFunction(start);
        ASSERT_NE(at, nullptr) << name;
        EXPECT_EQ(std::string(at->name, at->nameLength), name);
        EXPECT_EQ(at->start, start) << name;
    }
    const SymbolItem* hidden = Find(SYM_IX_STATICS, "hidden", SYM_KIND_VARIABLE);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->start, listed.statics.at("hidden"));
    ASSERT_GT(listed.lines.size(), 15u);
    EXPECT_EQ(LoadedLines(), listed.lines);

    // A string offset past the string table ends the load while the copy stands in for the load
    // file; the clean-up puts the load file back and the next load runs as before.
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned stab = 0;
    std::istringstream sections(TEST_ToolOutput("readelf -SW " + f));
    for (std::string line; std::getline(sections, line);)
        if (line.find(" .stab ") != std::string::npos)
            std::sscanf(line.substr(line.find(".stab ") + 6).c_str(), "%*s %*x %x", &stab);
    ASSERT_NE(stab, 0u);
    for (int i = 0; i < 4; ++i) bytes[stab + 12 * 5 + i] = '\x7f';
    const std::string bad = dir + "/bad.o";
    std::ofstream(bad, std::ios::binary) << bytes;
    EXPECT_EQ(Run("Data.LOAD.Elf " + bad + " /RELOC .text AT 0x4000 /RELOC .data AT 0x6000"), "#load_wrongitem");
    ASSERT_EQ(Run("Data.LOAD.Elf " + f + " /RELOC .text AT 0x4000 /RELOC .data AT 0x6000"), "");
    EXPECT_EQ(LoadedLines(), listed.lines);
#endif
}

}  // namespace
