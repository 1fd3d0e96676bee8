// The IEEE-695 loader: the cross compiler's programs rewritten in the format load the memory and
// the symbols their COFF files load; hand-written modules show the encodings, the data records,
// the debug records and the types; malformed modules fail with their key.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "load/ieee695_builder.h"
#include "load/load_fixture.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Fixture(const std::string& name) {
#ifdef ZQ7_COFFFIX_DIR
    return std::string(ZQ7_COFFFIX_DIR) + "/" + name;
#else
    return name;
#endif
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Text(const SymbolItem* i) { return std::string(i->name, i->nameLength); }

std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

// The symbol database as rows of text, by kind: functions, variables, locals, modules and lines.
struct Snapshot {
    std::map<std::string, std::string> functions, statics, modules;
    std::map<std::string, std::vector<std::string>> locals;
    std::set<std::string> lines;
};

std::string TypeRow(const HllType* t) {
    if (!t) return "-";
    return std::to_string(t->typeKind) + "/" + std::to_string(t->size) + "/" + std::to_string(t->count & 0xFFFFFF);
}

Snapshot Take() {
    Snapshot s;
    const SymIndex& fx = SYM_GetIndex(SYM_IX_FUNCTIONS);
    for (std::uint32_t i = 0; i < fx.count; ++i) {
        const auto* f = static_cast<const FunctionRecord*>(fx.items[i]);
        s.functions[Text(f)] = Hex(f->start) + "-" + Hex(f->end);
        std::vector<std::string>& rows = s.locals[Text(f)];
        for (const SymbolItem* l = f->scope ? f->scope->next : nullptr; l && !(l->kind == SYM_KIND_BLOCK && l->parent && l->parent->kind == SYM_KIND_FUNCTION);
             l = l->next) {
            if (l->kind != SYM_KIND_VARIABLE) continue;
            rows.push_back(Text(l) + " " + Hex(l->start) + "-" + Hex(l->end) + " class " + Hex(l->itemClass) + " " +
                           TypeRow(static_cast<const SymbolTyped*>(l)->type));
        }
    }
    const SymIndex& sx = SYM_GetIndex(SYM_IX_STATICS);
    for (std::uint32_t i = 0; i < sx.count; ++i) {
        const auto* v = static_cast<const SymbolTyped*>(sx.items[i]);
        if (v->kind != SYM_KIND_VARIABLE) continue;
        s.statics[Text(v)] = Hex(v->start) + "-" + Hex(v->end) + " " + TypeRow(v->type);
    }
    const SymIndex& mx = SYM_GetIndex(SYM_IX_MODULES);
    for (std::uint32_t i = 0; i < mx.count; ++i) {
        const auto* m = static_cast<const SymbolItem*>(mx.items[i]);
        if (Text(m) != "Global") s.modules[Text(m)] = Hex(m->start) + "-" + Hex(m->end);
    }
    const SymIndex& lx = SYM_GetIndex(SYM_IX_LINES);
    for (std::uint32_t i = 0; i < lx.count; ++i) {
        const auto* r = static_cast<const LineRecord*>(lx.items[i]);
        const SourceRecord* src = SYM_LineSource(r);
        s.lines.insert(Hex(r->start) + " " + std::to_string(r->firstLine) + "-" + std::to_string(r->lastLine) + " " +
                       (src ? Text(src) : "?"));
    }
    return s;
}

class Ieee : public LoadFixture {
protected:
    std::string Write(const Bytes& b, const char* name = "t.ieee") const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    Bytes Memory(std::uint32_t address, std::uint32_t n) {
        LinkMessage* m = LINK_ReadHostMemory(address, 0, n, 1);
        return Bytes(m->data(), m->data() + n);
    }
    void Fill(std::uint32_t address, std::uint32_t n) {
        const Bytes b(n, 0xEE);
        LINK_WriteHostMemory(address, 0, n, 1, b.data());
    }
    static const SymbolItem* Find(SymIndexKind kind, const char* name) {
        const SymIndex& ix = SYM_GetIndex(kind);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* item = static_cast<const SymbolItem*>(ix.items[i]);
            if (Text(item) == name) return item;
        }
        return nullptr;
    }
    // Loads a module made of the debug records given (after a module header without a data part).
    std::string LoadDebug(const Bytes& records, const std::string& options = "") {
        return Run("Data.LOAD.Ieee " + Write(ieee::Module(records)) + options);
    }
    static bool HaveFixtures() {
#ifdef ZQ7_IEEEFIX
        return !ReadFile(Fixture("demo-h8300h.ieee")).empty();
#else
        return false;
#endif
    }
};

// The format gives the returned value a register code of its size where the COFF loader has none.
std::string Normalised(std::string row) {
    const std::string ret = "return ";
    if (row.rfind(ret, 0) == 0) row = "return <register>" + row.substr(row.find(' ', ret.size()));
    return row;
}

TEST_F(Ieee, ProgramsOfEachClassLoadTheMemoryAndSymbolsOfTheirCoffFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        const std::string base = Fixture(std::string("demo-") + cls);
        // The compiler's int has 2 bytes on every class, as the format's built-in int.
        ASSERT_EQ(Run("Data.LOAD.COFF " + base + ".coff /INT16"), "") << cls;
        const Snapshot coff = Take();
        const Bytes image = ReadFile(base + ".bin");
        ASSERT_FALSE(image.empty());
        Fill(0x100, static_cast<std::uint32_t>(image.size()));
        ASSERT_EQ(Run("Data.LOAD " + base + ".ieee"), "") << cls;
        EXPECT_EQ(WIN_MessageLineText(), "file '" + base + ".ieee' (IEEE) loaded.");
        EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image) << cls;
        const Snapshot ieee = Take();
        EXPECT_EQ(ieee.functions, coff.functions) << cls;
        EXPECT_EQ(ieee.statics, coff.statics) << cls;
        EXPECT_EQ(ieee.modules, coff.modules) << cls;
        EXPECT_EQ(ieee.lines, coff.lines) << cls;
        for (const auto& [function, rows] : coff.locals) {
            std::vector<std::string> want, got;
            for (const std::string& r : rows) want.push_back(Normalised(r));
            for (const std::string& r : ieee.locals.at(function)) got.push_back(Normalised(r));
            EXPECT_EQ(got, want) << cls << " " << function;
        }
        // The public names are labels of the "Global" module, functions and variables alike.
        const SymbolItem* label = nullptr;
        const SymIndex& sx = SYM_GetIndex(SYM_IX_STATICS);
        for (std::uint32_t i = 0; i < sx.count; ++i) {
            auto* item = static_cast<const SymbolItem*>(sx.items[i]);
            if (Text(item) == "_main" && item->kind == SYM_KIND_LABEL) label = item;
        }
        ASSERT_NE(label, nullptr) << cls;
        EXPECT_EQ(Text(label->parent), "Global");
        EXPECT_EQ(label->start, Find(SYM_IX_FUNCTIONS, "_main")->start);
    }
}

}  // namespace
