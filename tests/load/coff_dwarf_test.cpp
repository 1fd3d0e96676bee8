// A COFF program that carries DWARF 2 sections: the sections download as in any COFF load, the
// functions, variables and lines come from the DWARF units and line programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_output.h"
#include "support/tool_rows.h"
#include "load/load_fixture.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Fixture(const std::string& name) {
#ifdef ZQ7_COFFDWARF_DIR
    return std::string(ZQ7_COFFDWARF_DIR) + "/" + name;
#else
    (void)name;
    return "";
#endif
}

class CoffDwarf : public LoadFixture {
protected:
    static const SymbolItem* Find(SymIndexKind list, const char* name, int kind = -1) {
        const SymIndex& ix = SYM_GetIndex(list);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* s = static_cast<const SymbolItem*>(ix.items[i]);
            if (s->nameLength == std::strlen(name) && std::memcmp(s->name, name, s->nameLength) == 0 &&
                (kind < 0 || s->kind == kind))
                return s;
        }
        return nullptr;
    }
};

TEST_F(CoffDwarf, SectionsDownloadAndTheDebugInformationComesFromTheDwarfUnits) {
#ifndef ZQ7_COFFDWARF_DIR
    GTEST_SKIP() << "no cross tools";
#endif
    const std::string coff = Fixture("demo-dwarf.coff"), elf = Fixture("demo-dwarf.elf");
    std::ifstream in(Fixture("demo-h8300h.bin"), std::ios::binary);
    const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());
    const Bytes fill(image.size(), 0xEE);
    LINK_WriteHostMemory(0x100, 0, static_cast<std::uint32_t>(image.size()), 1, fill.data());

    ASSERT_EQ(Run("Data.LOAD.COFF " + coff), "");
    EXPECT_EQ(WIN_MessageLineText(), "file '" + coff + "' (COFF/DWRF) loaded.");
    LinkMessage* m = LINK_ReadHostMemory(0x100, 0, static_cast<std::uint32_t>(image.size()), 1);
    EXPECT_EQ(Bytes(m->data(), m->data() + image.size()), image);
    EXPECT_EQ(Find(SYM_IX_SECTIONS, ".debug_info"), nullptr) << "debug sections are not loaded";

    // The DWARF functions and variables, with the ranges of the ELF build's symbol table.
    std::istringstream symbols(TEST_ToolOutput("readelf -sW " + elf));
    std::string line;
    int functions = 0, objects = 0;
    while (std::getline(symbols, line)) {
        const auto row = TEST_ParseElfSymbolRow(line);
        if (!row) continue;
        const bool func = row->type == "FUNC";
        if (!func && row->type != "OBJECT") continue;
        const char* name = row->name.c_str();
        const SymbolItem* item = Find(SYM_IX_STATICS, name, func ? SYM_KIND_FUNCTION : SYM_KIND_VARIABLE);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->start, row->value) << name;
        EXPECT_EQ(item->end, row->value + row->size - 1) << name;
        ++(func ? functions : objects);
    }
    EXPECT_EQ(functions, 5);
    EXPECT_EQ(objects, 2);
    EXPECT_NE(Find(SYM_IX_MODULES, "demo", SYM_KIND_MODULE), nullptr);

    // Every line record is a DWARF row (the COFF line numbers are not read): readelf's decoded
    // rows with is_stmt, in address order, a row equal to the one before it at its address folded.
    std::istringstream decoded(TEST_ToolOutput("readelf --debug-dump=decodedline " + elf));
    std::vector<std::pair<std::uint32_t, int>> rows;
    while (std::getline(decoded, line)) {
        char file[256];
        int number;
        unsigned address;
        if (std::sscanf(line.c_str(), "%255s %d %x", file, &number, &address) != 3 || std::strchr(file, ':')) continue;
        if (line.substr(line.find_last_not_of(" \t")) != "x") continue;
        rows.push_back({address, number});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    ASSERT_GT(rows.size(), 20u);
    const SymIndex& lines = SYM_GetIndex(SYM_IX_LINES);
    ASSERT_EQ(lines.count, rows.size());
    for (std::uint32_t i = 0; i < lines.count; ++i) {
        auto* l = static_cast<const LineRecord*>(lines.items[i]);
        EXPECT_EQ(l->start, rows[i].first) << i;
        EXPECT_EQ(l->firstLine, rows[i].second) << std::hex << rows[i].first;
    }

    // Without symbols only the sections are downloaded: the DWARF units are not read either.
    SYM_Reset();
    LINK_WriteHostMemory(0x100, 0, static_cast<std::uint32_t>(image.size()), 1, fill.data());
    ASSERT_EQ(Run("Data.LOAD.COFF " + coff + " /NOSYMBOL"), "") << WIN_MessageLineText();
    m = LINK_ReadHostMemory(0x100, 0, static_cast<std::uint32_t>(image.size()), 1);
    EXPECT_EQ(Bytes(m->data(), m->data() + image.size()), image);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_LINES).count, 0u);
    EXPECT_EQ(Find(SYM_IX_STATICS, "main", SYM_KIND_FUNCTION), nullptr);
}

}  // namespace
