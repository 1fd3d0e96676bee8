// The DWARF 1 reader over hand-built .debug and .line sections: compilation units, functions,
// variables with their locations, types and line tables.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "load/elf_builder.h"
#include "load/load_fixture.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using elftest::Bytes;

// One entry of .debug with its attributes and children; the sibling is written for every entry.
struct Entry {
    // The length, the tag and the sibling reference are not kept here: Emit works them out, so
    // `attributes` holds only what follows the sibling.
    std::uint32_t tag;
    Bytes attributes;
    std::vector<Entry> children;
};

// Appends big-endian attribute data to `b`; each call returns the object, so an entry reads as one
// chain. The bytes come out in call order, and a name must be followed at once by a value of the
// form it declares.
struct Attrs {
    Bytes b;
    Attrs& Name(std::uint32_t attribute, std::uint32_t form) {
        // Name and form share 16 bits, the form in the low four: attribute 0x03 with form 8 gives
        // 0x0038, bytes 00 38. The attribute therefore has to fit in 12 bits.
        const std::uint32_t w = attribute << 4 | form;
        b.push_back(static_cast<std::uint8_t>(w >> 8));
        b.push_back(static_cast<std::uint8_t>(w));
        return *this;
    }
    Attrs& U16(std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // U16 keeps only the low 16 bits of its argument, so the second call can take `v` unmasked.
    Attrs& U32(std::uint32_t v) { return U16(v >> 16).U16(v); }
    Attrs& Text(std::uint32_t attribute, const std::string& t) {
        Name(attribute, 8);
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
        return *this;
    }
    // Attributes 0x11 and 0x12 hold addresses and take the address form 1; the others passed here
    // take form 6, four-byte data. The value is four bytes either way.
    Attrs& Word(std::uint32_t attribute, std::uint32_t v) { return Name(attribute, attribute == 0x11 || attribute == 0x12 ? 1 : 6).U32(v); }
    Attrs& Fund(std::uint32_t code) { return Name(0x05, 5).U16(code); }
    // The reference counts from the start of .debug, not from the unit, so callers must know the
    // final position of the type's entry.
    Attrs& UserType(std::uint32_t offset) { return Name(0x07, 2).U32(offset); }
    // A location block of atoms {op, operand} (an operand of -1: none).
    Attrs& Location(std::initializer_list<std::pair<int, std::uint32_t>> atoms) {
        // The block is built apart from `b` because its two-byte length goes in front of it. {4,
        // 2}, {7, 0} becomes 04 00 00 00 02 07, length 6.
        Bytes block;
        for (auto [op, operand] : atoms) {
            block.push_back(static_cast<std::uint8_t>(op));
            // The operation alone decides whether an operand is written: 1 to 4 take four bytes,
            // and for 7 the second value of the pair is dropped.
            if (op <= 4) for (int i = 3; i >= 0; --i) block.push_back(static_cast<std::uint8_t>(operand >> (8 * i)));
        }
        Name(0x02, 3).U16(static_cast<std::uint32_t>(block.size()));
        b.insert(b.end(), block.begin(), block.end());
        return *this;
    }
};

// Bytes that Emit writes for the entry and all its descendants. Tests also use it to predict
// offsets for type references, so it must change together with Emit.
std::uint32_t Size(const Entry& e) {
    // Four bytes of length, two of tag and six of sibling attribute (two of name, four of
    // reference) make 12 bytes in front of the entry's own attributes.
    std::uint32_t n = 4 + 2 + 6 + static_cast<std::uint32_t>(e.attributes.size());
    for (const Entry& c : e.children) n += Size(c);
    return n;
}

// Appends the entry and then its children, depth first. `out` must be the .debug section from its
// first byte, since its size is taken as the entry's offset in the section.
void Emit(const Entry& e, Bytes& out) {
    const auto start = static_cast<std::uint32_t>(out.size());
    const std::uint32_t own = 4 + 2 + 6 + static_cast<std::uint32_t>(e.attributes.size());
    Attrs head;
    // The length covers this entry alone, while the sibling reference skips the children too. The
    // nesting shows only in that gap: a first child starts at start + own, before the sibling.
    head.U32(own).U16(e.tag).Name(0x01, 2).U32(start + Size(e));
    out.insert(out.end(), head.b.begin(), head.b.end());
    out.insert(out.end(), e.attributes.begin(), e.attributes.end());
    for (const Entry& c : e.children) Emit(c, out);
}

// A .line table: base address and entries {line, address delta}.
Bytes LineTable(std::uint32_t base, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> rows) {
    Attrs t;
    // The length counts itself and the base, then ten bytes a row: four of line, two of position
    // in the line, four of address delta. Two rows give 28.
    t.U32(8 + 10 * static_cast<std::uint32_t>(rows.size())).U32(base);
    for (auto [line, delta] : rows) t.U32(line).U16(0xFFFF).U32(delta);
    return t.b;
}

// Each test builds entries, loads them through the real load command and then looks at the global
// symbol tables. The lookups are static because they read those tables and no fixture state.
class Dwarf1 : public LoadFixture {
protected:
    // The units in .debug, the line tables in .line and further sections (.debug_srcinfo,
    // .debug_sfnames), loaded with the options given.
    std::string Load(const std::vector<Entry>& units, const Bytes& line = {},
                     const std::vector<elftest::Section>& more = {}, const std::string& options = "") {
        Bytes debug;
        for (const Entry& u : units) Emit(u, debug);
        elftest::Builder b;
        // The code section covers 0x100 to 0x2FF, so the units' range 0x100 to 0x1FF lies inside
        // it.
        b.Add(elftest::Section{".text", 1, 0x6, 0x100, 2, Bytes(0x200, 0)});
        b.Add(elftest::Section{".debug", 1, 0, 0, 1, debug});
        if (!line.empty()) b.Add(elftest::Section{".line", 1, 0, 0, 1, line});
        for (const elftest::Section& extra : more) b.Add(extra);
        const Bytes file = b.Build();
        const std::string path = dir + "/d1.elf";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load command opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        // The options are joined straight to the path and need their own leading space, as in "
        // /PACK". The tests expect an empty string for a load that succeeds and a message key for
        // one that is refused.
        return Run("Data.LOAD.Elf " + path + options);
    }
    // Returns the first item of that exact name in the index, or null. Tests assert on the result
    // before they read through it.
    static SymbolItem* Find(SymIndexKind kind, const char* name) {
        const SymIndex& ix = SYM_GetIndex(kind);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* s = static_cast<SymbolItem*>(ix.items[i]);
            // Names carry a length, so the lengths are compared first; memcmp then stays within
            // both strings, and "p" does not match "pa".
            if (s->nameLength == std::strlen(name) && std::memcmp(s->name, name, s->nameLength) == 0) return s;
        }
        return nullptr;
    }
    // Locals are searched through their linked list instead of an index. The search does not look
    // at the owning function, so names must be unique within a test.
    static SymbolItem* Local(const char* name) {
        for (SymbolItem* l = SYM_FirstLocal(); l; l = l->next)
            if (l->nameLength == std::strlen(name) && std::memcmp(l->name, name, l->nameLength) == 0) return l;
        return nullptr;
    }
    // The item must be a SymbolTyped, because the cast is unchecked. An item without a type gives
    // "(none)", so a comparison fails with a readable text instead of a crash.
    static std::string TypeName(const SymbolItem* s) {
        const HllType* t = static_cast<const SymbolTyped*>(s)->type;
        return t ? std::string(t->name, t->nameLength) : "(none)";
    }
};

// A unit "m.c" over 0x100..0x1FF with a function f at 0x100..0x13F, the language given.
Entry Unit(const std::string& name, std::uint32_t language, std::vector<Entry> children, std::uint32_t line = 0) {
    // The attribute size depends only on the length of the name: "/src/s.c" takes 11 bytes and the
    // four words 24, so with the 12-byte header the first child starts at offset 47.
    Attrs a;
    a.Text(0x03, name).Word(0x11, 0x100).Word(0x12, 0x200).Word(0x13, language).Word(0x10, line);
    return Entry{0x11, a.b, std::move(children)};
}

TEST_F(Dwarf1, UnitsFunctionsVariablesAndLocations) {
    Attrs local, pair, global, wide, odd;
    // The offset -4 travels as the unsigned word 0xFFFFFFFC and has to come back negative, hence
    // the signed cast in the check below.
    local.Text(0x03, "frame").Fund(7).Location({{2, 39}, {4, static_cast<std::uint32_t>(-4)}, {7, 0}});
    pair.Text(0x03, "pair").Fund(10).Location({{1, 1033}});
    global.Text(0x03, "g").Fund(0x8008).Location({{3, 0x3000}});
    // A fundamental type the reader does not know must not stop the load: the variable is still
    // created, with type "void".
    wide.Text(0x03, "odd").Fund(0x1234).Location({{3, 0x3010}});
    Attrs function;
    function.Text(0x03, "f").Word(0x11, 0x100).Word(0x12, 0x140).Fund(7);
    // The local (0x0C) and the parameter (0x05) are children of the function, while the variables
    // with tag 0x07 sit directly under the unit and are looked up among the statics.
    Entry f{0x06, function.b, {{0x0C, local.b, {}}, {0x05, pair.b, {}}}};
    const std::string result = Load({Unit("/src/m.c", 1, {f, {0x07, global.b, {}}, {0x07, wide.b, {}}})});
    ASSERT_EQ(result, "");
    EXPECT_NE(WIN_MessageLineText().find("(ELF/DWARF) loaded with warnings"), std::string::npos)
        << "the unknown fundamental type is a warning: " << WIN_MessageLineText();
    // The module is named after the source file without directory and extension: "/src/m.c"
    // becomes "m".
    SymbolItem* m = Find(SYM_IX_MODULES, "m");
    ASSERT_NE(m, nullptr);
    SymbolItem* fn = Find(SYM_IX_FUNCTIONS, "f");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->start, 0x100u);
    // The high address in .debug is the first one past the function, the symbol's end is its last
    // byte: 0x140 becomes 0x13F.
    EXPECT_EQ(fn->end, 0x13Fu);
    // BASEREG 39, CONST -4, ADD: frame-relative -4 from register index 7.
    SymbolItem* frame = Local("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->itemClass, 0x20 | 4);
    EXPECT_EQ(frame->location, 7u);
    EXPECT_EQ(static_cast<std::int32_t>(frame->start), -4);
    // REG 1033: register index 42; a parameter.
    SymbolItem* reg = Local("pair");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->itemClass, 0x84 | 0x10);
    EXPECT_EQ(reg->start, 42u);
    SymbolItem* g = Find(SYM_IX_STATICS, "g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->start, 0x3000u);
    EXPECT_EQ(TypeName(g), "long long");
    // The end follows from the type's size: eight bytes from 0x3000 reach 0x3007.
    EXPECT_EQ(g->end, 0x3007u);
    EXPECT_EQ(TypeName(Find(SYM_IX_STATICS, "odd")), "void");
}

TEST_F(Dwarf1, StructureNamesInCAndCpp) {
    for (std::uint32_t language : {1u, 4u}) {
        Attrs member, structure, variable;
        // A member's location is a sum applied to the structure's address: constant 2, then add,
        // puts it two bytes in, which is the bit offset 16 checked below.
        member.Text(0x03, "x").Fund(7).Location({{4, 2}, {7, 0}});
        structure.Text(0x03, "point").Word(0x0B, 4);
        // The structure is the unit's first child: behind the unit entry's header and attributes.
        const Entry unit = Unit("/src/s.c", language, {});
        // Size of the childless unit is the offset of its first child, and this works only because
        // the unit is the first in .debug.
        const std::uint32_t structOffset = Size(unit);
        variable.Text(0x03, "p").UserType(structOffset).Location({{3, 0x3000}});
        const std::string r = Load({Unit("/src/s.c", language, {{0x13, structure.b, {{0x0D, member.b, {}}}},
                                                                 {0x07, variable.b, {}}})});
        ASSERT_EQ(r, "") << language;
        SymbolItem* p = Find(SYM_IX_STATICS, "p");
        ASSERT_NE(p, nullptr);
        // In C the tag belongs to the type name, in C++ the bare name is the type.
        EXPECT_EQ(TypeName(p), language == 1 ? "struct point" : "point");
        const HllType* t = static_cast<SymbolTyped*>(p)->type;
        ASSERT_EQ(t->count, 1u);
        EXPECT_EQ(static_cast<const HllMember*>(t->kindData)[0].bitOffset, 16u);
    }
}

TEST_F(Dwarf1, SameUnitTwiceMakesOneModuleAndLineZeroClosesARecord) {
    const Bytes lines = LineTable(0x100, {{3, 0}, {4, 0x10}, {0, 0x18}, {7, 0x20}});
    ASSERT_EQ(Load({Unit("/src/m.c", 1, {}, 0), Unit("/src/m.c", 1, {})}, lines), "");
    int named = 0;
    const SymIndex& modules = SYM_GetIndex(SYM_IX_MODULES);
    for (std::uint32_t i = 0; i < modules.count; ++i) {
        auto* m = static_cast<SymbolItem*>(modules.items[i]);
        if (m->nameLength == 1 && m->name[0] == 'm') ++named;
    }
    EXPECT_EQ(named, 1);
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    // Both units refer to the table at offset 0, yet its rows must be entered only once; a second
    // pass would give more than three records.
    ASSERT_EQ(ix.count, 3u);
    auto* second = static_cast<const LineRecord*>(ix.items[1]);
    EXPECT_EQ(second->start, 0x110u);
    EXPECT_EQ(second->firstLine, 4);
    EXPECT_EQ(second->end, 0x117u) << "the line 0 entry at 0x118 ends it";
}

TEST_F(Dwarf1, MalformedEntriesAreRefused) {
    Attrs beyond, badForm;
    beyond.Text(0x03, "r").Fund(7).Location({{1, 2000}});  // no register of the model
    // DWARF 1 defines the forms 1 to 8. The size of a value of form 9 is unknown, so a reader
    // cannot step over it to the next attribute.
    badForm.Text(0x03, "b").Name(0x40, 9).U32(0);
    Attrs function;
    function.Text(0x03, "f").Word(0x11, 0x100).Word(0x12, 0x140);
    EXPECT_EQ(Load({Unit("/src/m.c", 1, {{0x06, function.b, {{0x0C, beyond.b, {}}}}})}), "#load_wrongitem");
    EXPECT_EQ(Load({Unit("/src/m.c", 1, {{0x07, badForm.b, {}}})}), "#load_wrongitem");
    Attrs member;
    member.Text(0x03, "x").Fund(7);
    EXPECT_EQ(Load({Unit("/src/m.c", 1, {{0x0D, member.b, {}}})}), "#load_wrongitem") << "a member outside a structure";
}

// .debug_srcinfo splits a unit's line table by source file; the names are in .debug_sfnames.
// Rows {line, address}: m.c 3, 4 | inc.h 0, 10, 11 | m.c 5, 0.
struct SrcInfoFixture {
    Bytes line = LineTable(0x100, {{3, 0}, {4, 0x10}, {0, 0x14}, {10, 0x20}, {11, 0x28}, {5, 0x30}, {0, 0x38}});
    // "m.c" starts at offset 0 and "inc.h" at offset 4, the two name offsets used in the entry.
    Bytes names{'m', '.', 'c', 0, 'i', 'n', 'c', '.', 'h', 0};
    // Entry: line-table base, sfnames base, three words, then {table offset, name offset} to -1.
    Bytes Entry(std::uint32_t nameOffset = 4) const {
        Attrs e;
        e.U32(0).U32(0).U32(0).U32(0).U32(0);
        e.U32(8).U32(0).U32(28).U32(nameOffset).U32(58).U32(0).U32(0xFFFFFFFFu);
        return e.b;
    }
};

Entry SrcInfoUnit(std::uint32_t attribute, std::uint32_t entryAddress) {
    Attrs a;
    // The name is relative here and 0x1B gives the directory, so the expected path "/src/m.c" has
    // to be joined from the two.
    a.Text(0x03, "m.c").Text(0x1B, "/src").Word(0x11, 0x100).Word(0x12, 0x200).Word(0x13, 1).Word(0x10, 0);
    a.Name(attribute, 6).U32(entryAddress);
    return Entry{0x11, a.b, {}};
}

TEST_F(Dwarf1, SourceInformationNamesTheFilesOfTheLines) {
    const SrcInfoFixture f;
    const std::vector<elftest::Section> sections = {{".debug_srcinfo", 1, 0, 0, 1, f.Entry()},
                                                    {".debug_sfnames", 1, 0, 0, 1, f.names}};
    // Reads the line index afresh on each call, so the same lambda serves after every load.
    auto lines = [] {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, int, std::string>> out;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* r = static_cast<const LineRecord*>(ix.items[i]);
            const SourceRecord* s = SYM_LineSource(r);
            out.emplace_back(r->start, r->end, r->firstLine, s ? s->path : "(none)");
        }
        return out;
    };
    using Row = std::tuple<std::uint32_t, std::uint32_t, int, std::string>;
    // Either attribute number may carry the offset into .debug_srcinfo, and both must give the
    // same records.
    for (std::uint32_t attribute : {0x801u, 0x810u}) {
        ASSERT_EQ(Load({SrcInfoUnit(attribute, 0)}, f.line, sections, " /INCLUDE"), "") << attribute;
        // Each part forgets the record before it; every line 0 row ends the record in front of it.
        const std::vector<Row> expected = {{0x100, 0x10F, 3, "/src/m.c"},    {0x110, 0x11F, 4, "/src/m.c"},
                                           {0x120, 0x127, 10, "/src/inc.h"}, {0x128, 0x12F, 11, "/src/inc.h"},
                                           {0x130, 0x137, 5, "/src/m.c"}};
        EXPECT_EQ(lines(), expected) << attribute;
        SymbolItem* m = Find(SYM_IX_MODULES, "m");
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(static_cast<SymbolModule*>(m)->source->path, "/src/m.c") << "m.c is the module's own source";
    }
    // Without INCLUDE the whole table belongs to the unit's file, and only a line 0 at a non-zero
    // address ends a record.
    ASSERT_EQ(Load({SrcInfoUnit(0x801, 0)}, f.line, sections), "");
    const std::vector<Row> plain = {{0x100, 0x10F, 3, "/src/m.c"},  {0x110, 0x113, 4, "/src/m.c"},
                                    {0x120, 0x127, 10, "/src/m.c"}, {0x128, 0x12F, 11, "/src/m.c"},
                                    {0x130, 0x137, 5, "/src/m.c"}};
    EXPECT_EQ(lines(), plain);
}

TEST_F(Dwarf1, SourceInformationOutsideItsSectionsIsRefused) {
    const SrcInfoFixture f;
    const std::vector<elftest::Section> badName = {{".debug_srcinfo", 1, 0, 0, 1, f.Entry(400)},
                                                   {".debug_sfnames", 1, 0, 0, 1, f.names}};
    EXPECT_EQ(Load({SrcInfoUnit(0x801, 0)}, f.line, badName, " /INCLUDE"), "#load_wrongitem") << "a name past .debug_sfnames";
    const std::vector<elftest::Section> sections = {{".debug_srcinfo", 1, 0, 0, 1, f.Entry()},
                                                    {".debug_sfnames", 1, 0, 0, 1, f.names}};
    // The fixture's section is 48 bytes long, five words of header and seven of list, so offset
    // 0x400 lies far outside.
    EXPECT_EQ(Load({SrcInfoUnit(0x801, 0x400)}, f.line, sections, " /INCLUDE"), "#load_wrongitem")
        << "an entry past .debug_srcinfo";
    const Bytes entry = f.Entry();
    // Without the last word the section stops right after a complete pair, so a reader looking for
    // the next pair meets the end of the section.
    const Bytes open(entry.begin(), entry.end() - 4);  // the list's end marker is missing
    const std::vector<elftest::Section> unended = {{".debug_srcinfo", 1, 0, 0, 1, open},
                                                   {".debug_sfnames", 1, 0, 0, 1, f.names}};
    EXPECT_EQ(Load({SrcInfoUnit(0x801, 0)}, f.line, unended, " /INCLUDE"), "#load_wrongitem");
}

// PACK: the structure each unit describes again is stored once, and both variables have it.
TEST_F(Dwarf1, PackStoresTheStructureOfBothUnitsOnce) {
    // `base` is the offset in .debug at which the unit will stand. It corrects the type reference
    // and also keeps the two variables at different addresses.
    auto unit = [](const std::string& name, const std::string& variable, std::uint32_t base) {
        Attrs member, structure, v;
        member.Text(0x03, "x").Fund(7).Location({{4, 2}, {7, 0}});
        structure.Text(0x03, "point").Word(0x0B, 4);
        v.Text(0x03, variable).UserType(base + Size(Unit(name, 1, {}))).Location({{3, 0x3000 + base}});
        return Unit(name, 1, {{0x13, structure.b, {{0x0D, member.b, {}}}}, {0x07, v.b, {}}});
    };
    const Entry a = unit("/src/a.c", "pa", 0);
    // Unit a takes 135 bytes, so pb refers to the type at 135 + 47 = 182 and lies at 0x3087. The
    // units must be loaded in the order a, b for these offsets to hold.
    const Entry b = unit("/src/b.c", "pb", Size(a));
    auto points = [] {
        int n = 0;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_TYPES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* t = static_cast<const HllType*>(ix.items[i]);
            n += t->typeKind == 6 && std::string(t->name, t->nameLength) == "struct point";
        }
        return n;
    };
    auto typeOf = [](const char* name) {
        SymbolItem* s = Find(SYM_IX_STATICS, name);
        return s ? static_cast<SymbolTyped*>(s)->type : nullptr;
    };
    ASSERT_EQ(Load({a, b}), "");
    // The load without PACK is the control: it shows that the structure really arrives twice.
    EXPECT_EQ(points(), 2);
    ASSERT_EQ(Load({a, b}, {}, {}, " /PACK"), "");
    EXPECT_EQ(points(), 1);
    ASSERT_NE(typeOf("pa"), nullptr);
    // Comparing the pointers proves one shared type; two equal copies would fail here.
    EXPECT_EQ(typeOf("pa"), typeOf("pb"));
    EXPECT_EQ(TypeName(Find(SYM_IX_STATICS, "pb")), "struct point");
    EXPECT_EQ(static_cast<const HllMember*>(typeOf("pb")->kindData)[0].bitOffset, 16u);
}

}  // namespace
