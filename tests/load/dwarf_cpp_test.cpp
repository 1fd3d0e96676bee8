// C++ in the DWARF 2 reader: classes with their members, bases, static members and methods from a
// program compiled by the m68k cross C++ compiler, checked against readelf's DIEs, c++filt's names
// and the decoded line table; and the class-layout and name steps of the debug pass on small
// hand-made records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fstream>

#include "hll/hll_demangle.h"
#include "load/elf_builder.h"
#include "load/dwarf/dwarf2.h"
#include "load/load_fixture.h"
#include "support/tool_output.h"
#include "support/tool_rows.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

std::string Text(const char* s, int n) { return s ? std::string(s, static_cast<std::size_t>(n)) : ""; }
std::string Name(const SymbolItem* s) { return Text(s->name, s->nameLength); }
std::string Name(const HllType* t) { return t ? Text(t->name, t->nameLength) : "(none)"; }
std::string Name(const HllMember& m) { return Text(m.name, m.nameLength); }

// One DIE of readelf's listing: its depth, tag and attribute texts.
struct Die {
    int depth;
    std::string tag;
    std::map<std::string, std::string> at;
};

std::vector<Die> ReadDies(const std::string& listing) {
    std::vector<Die> dies;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        int depth;
        unsigned offset, code;
        char tag[64];
        if (std::sscanf(line.c_str(), " <%d><%x>: Abbrev Number: %u (%63[^)])", &depth, &offset, &code, tag) == 4) {
            dies.push_back({depth, tag, {}});
            continue;
        }
        const std::size_t a = line.find("DW_AT_");
        if (a == std::string::npos || dies.empty()) continue;
        const std::size_t colon = line.find(':', a);
        std::string name = line.substr(a, line.find_first_of(" :", a) - a);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        // The indirect strings: the text behind the second colon.
        if (value.find("(indirect string") != std::string::npos) value = value.substr(value.find("): ") + 3);
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t");
        dies.back().at[name] = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    }
    return dies;
}

class DwarfCpp : public LoadFixture {
protected:
    static std::string Fixture() {
#ifdef ZQ7_CPPFIX_DIR
        return std::string(ZQ7_CPPFIX_DIR) + "/shapes.elf";
#else
        return "";
#endif
    }
    static std::string Readelf() {
#ifdef ZQ7_CPP_READELF
        return ZQ7_CPP_READELF;
#else
        return "readelf";
#endif
    }
    void Load() {
        // GCC3: the names are mangled in the current (Itanium) form.
        ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture() + " /GCC3"), "");
        ASSERT_EQ(WIN_MessageLineText(), "file '" + Fixture() + "' (ELF/DWRF2) loaded.");
    }
    static HllType* Class(const char* name) {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_TYPES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* t = static_cast<HllType*>(ix.items[i]);
            if (t->typeKind == 6 && Name(t) == name) return t;
        }
        return nullptr;
    }
    static SymbolItem* Static(const std::string& name, int kind) {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* s = static_cast<SymbolItem*>(ix.items[i]);
            if (s->kind == kind && Name(s) == name) return s;
        }
        return nullptr;
    }
    static const HllMember* Member(const HllType* t, const std::string& name) {
        auto* m = static_cast<const HllMember*>(t->kindData);
        for (std::uint32_t i = 0; i < t->count; ++i)
            if (Name(m[i]) == name) return &m[i];
        return nullptr;
    }
};

#ifndef ZQ7_CPPFIX_DIR
#define NEED_FIXTURES() GTEST_SKIP() << "the C++ cross compiler is not installed"
#else
#define NEED_FIXTURES() (void)0
#endif

TEST_F(DwarfCpp, ClassMembersSitWhereReadelfPutsThem) {
    NEED_FIXTURES();
    const std::string listing = TEST_ToolOutput(Readelf() + " --debug-dump=info " + Fixture());
    ASSERT_NE(listing.find("Version:       2"), std::string::npos);
    ASSERT_EQ(listing.find("Version:       3"), std::string::npos);
    Load();
    const std::vector<Die> dies = ReadDies(listing);
    int classes = 0, checked = 0;
    for (std::size_t i = 0; i < dies.size(); ++i) {
        if (dies[i].tag != "DW_TAG_class_type") continue;
        const HllType* t = Class(dies[i].at.at("DW_AT_name").c_str());
        ASSERT_NE(t, nullptr) << dies[i].at.at("DW_AT_name");
        EXPECT_EQ(t->size, std::stoul(dies[i].at.at("DW_AT_byte_size")));
        ++classes;
        std::size_t base = 0;
        for (std::size_t k = i + 1; k < dies.size() && dies[k].depth > dies[i].depth; ++k) {
            if (dies[k].depth != dies[i].depth + 1) continue;
            const auto& at = dies[k].at;
            auto where = at.find("DW_AT_data_member_location");
            const std::size_t plus = where == at.end() ? std::string::npos : where->second.find("DW_OP_plus_uconst: ");
            if (dies[k].tag == "DW_TAG_member" && plus != std::string::npos) {
                const HllMember* m = Member(t, at.at("DW_AT_name"));
                ASSERT_NE(m, nullptr) << at.at("DW_AT_name");
                EXPECT_EQ(m->bitOffset, 8 * std::stoul(where->second.substr(plus + 19))) << at.at("DW_AT_name");
                EXPECT_EQ(m->attributes & 0x08, 0) << at.at("DW_AT_name");
                ++checked;
            } else if (dies[k].tag == "DW_TAG_inheritance") {
                // The bases come first, in their order; a non-virtual one keeps its offset.
                auto* m = static_cast<const HllMember*>(t->kindData) + base++;
                EXPECT_EQ(m->nameLength, 0);
                if (plus != std::string::npos) {
                    EXPECT_EQ(m->bitOffset, 8 * std::stoul(where->second.substr(plus + 19)));
                    EXPECT_EQ(m->attributes & 0x04, 0);
                } else {
                    EXPECT_EQ(m->attributes & 0x04, 0x04) << "a virtual base";
                }
            }
        }
    }
    EXPECT_EQ(classes, 3);
    EXPECT_EQ(checked, 6);  // _vptr.Shape, width, kind, serial, height, tag
    // Accessibility: protected and private members, a public base.
    const HllType* shape = Class("Shape");
    EXPECT_EQ(Member(shape, "width")->attributes & 0x03, 0x01);
    EXPECT_EQ(Member(Class("Square"), "height")->attributes & 0x03, 0x02);
    EXPECT_EQ(Member(shape, "_vptr.Shape")->attributes & 0x10, 0x10);
    // The enumeration inside the class, with the class's typedef Box resolving to the class.
    const HllType* kind = Member(shape, "kind")->type;
    ASSERT_EQ(kind->typeKind, 9);
    EXPECT_EQ(Name(kind), "Kind");
    auto* c = static_cast<const HllEnumConstant*>(kind->kindData);
    ASSERT_EQ(kind->count & 0xFFFF, 3u);
    EXPECT_EQ(Text(c[1].name, c[1].nameLength), "SQUARE");
    EXPECT_EQ(c[1].value, 4);
    EXPECT_EQ(c[2].value, 5);
    const auto* box = static_cast<SymbolTyped*>(Static("box", SYM_KIND_VARIABLE));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->type->kindData, Class("Square")->kindData);
    EXPECT_EQ(box->end - box->start + 1, 20u);
}

// A method's definition refers to its declaration in the class and gives no result type of its
// own: the function takes the declared one (defined in the class or out of it, and void stays void).
TEST_F(DwarfCpp, MethodDefinitionsReturnTheDeclaredType) {
    NEED_FIXTURES();
    Load();
    const struct {
        const char* linkage;
        const char* result;
    } methods[] = {{"_ZNK5Shape4areaEv", "int"}, {"_ZNK6Square4areaEv", "int"}, {"_ZNK5Shape8getWidthEv", "int"},
                   {"_ZN6Square4growEi", "void"}};
    for (const auto& m : methods) {
        const auto* f = static_cast<SymbolTyped*>(Static(m.linkage, SYM_KIND_FUNCTION));
        ASSERT_NE(f, nullptr) << m.linkage;
        ASSERT_EQ(f->type->typeKind, 11) << m.linkage;
        const auto* result = static_cast<const HllType*>(f->type->kindData);
        EXPECT_EQ(result ? Name(result) : "(none)", m.result) << m.linkage;
    }
}

TEST_F(DwarfCpp, ClassHeadersCarryBasesMethodsAndTheVirtualBaseLayout) {
    NEED_FIXTURES();
    Load();
    const HllType* square = Class("Square");
    const HllClassHeader* h = SYM_ClassHeader(square);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(square->typeFlags & 0x18, 0x18);
    EXPECT_EQ(h->baseCount, 2);
    EXPECT_EQ(h->virtualTableMember, -1);
    // The artificial destructor and the three constructors, area and grow.
    ASSERT_EQ(h->methodCount, 6);
    std::map<std::string, const HllMethod*> methods;
    for (int i = 0; i < h->methodCount; ++i) methods[Text(h->methods[i].name, h->methods[i].nameLength)] = &h->methods[i];
    ASSERT_TRUE(methods.count("area") && methods.count("grow") && methods.count("~Square"));
    EXPECT_EQ(Text(methods["area"]->linkageName, methods["area"]->linkageLength), "_ZNK6Square4areaEv");
    EXPECT_EQ(methods["area"]->kind, 2);
    ASSERT_EQ(methods["area"]->type->typeKind, 11);
    EXPECT_EQ(Name(static_cast<const HllType*>(methods["area"]->type->kindData)), "int");
    EXPECT_EQ(Text(methods["grow"]->linkageName, methods["grow"]->linkageLength), "_ZN6Square4growEi");
    // The virtual base Counted lies where the object's table says: the base entry names the member
    // holding the table pointer (the primary base Shape's, copied hidden behind the members) and
    // the index of the base-offset entry, 12 bytes before where the pointer points.
    auto* m = static_cast<const HllMember*>(square->kindData);
    ASSERT_EQ(square->count, 5u);
    EXPECT_EQ(h->spareCount, 0);
    const HllClassHeader* sh = SYM_ClassHeader(m[0].type);
    ASSERT_NE(sh, nullptr);
    ASSERT_GE(sh->virtualTableMember, 0);
    const HllMember& vptr = static_cast<const HllMember*>(m[0].type->kindData)[sh->virtualTableMember];
    EXPECT_EQ(m[4].type, vptr.type);
    EXPECT_EQ(m[4].bitOffset, 0u);
    EXPECT_EQ(m[4].attributes & 0x10, 0x10);
    EXPECT_EQ(m[1].attributes & 0x44, 0x44);
    EXPECT_EQ(m[1].bitOffset, 0xFFFF0000u | 4) << "the base names the table-pointer entry";
    EXPECT_EQ(m[1].bitSize, -3);
    EXPECT_EQ(m[0].bitOffset, 0u) << "the ordinary base stays where it is";
    // A class with methods but no bases has a header without spare entries; one with neither none.
    const HllClassHeader* shape = SYM_ClassHeader(Class("Shape"));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->baseCount, 0);
    EXPECT_EQ(shape->methodCount, 6);  // ~Shape, three constructors, area, getWidth
    EXPECT_EQ(SYM_ClassHeader(Class("Counted")), nullptr);
}

TEST_F(DwarfCpp, StaticMembersAndMethodsAsTheDatabaseShowsThem) {
    NEED_FIXTURES();
    Load();
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> symbols;  // name -> value, size
    std::istringstream table(TEST_ToolOutput(Readelf() + " -sW " + Fixture()));
    std::string line;
    while (std::getline(table, line))
        if (const auto row = TEST_ParseElfSymbolRow(line)) symbols[row->name] = {row->value, row->size};
    // Static data members: variables under their linkage names, held by their class's member.
    struct StaticCase {
        const char* className;
        const char* member;
        const char* linkage;
        const char* demangled;
    } statics[] = {
        {"Shape", "count", "_ZN5Shape5countE", "Shape::count"},
        {"Counted", "made", "_ZN7Counted4madeE", "Counted::made"},
    };
    for (const StaticCase& c : statics) {
        SymbolItem* v = Static(c.linkage, SYM_KIND_VARIABLE);
        ASSERT_NE(v, nullptr) << c.linkage;
        EXPECT_EQ(v->start, symbols[c.linkage].first) << c.linkage;
        EXPECT_EQ(v->end - v->start + 1, symbols[c.linkage].second) << c.linkage;
        EXPECT_EQ(v->itemClass, 0x41) << c.linkage;
        EXPECT_STREQ(HLL_Demangle(Name(v).c_str(), 0), c.demangled);
        const HllMember* m = Member(Class(c.className), c.member);
        ASSERT_NE(m, nullptr) << c.member;
        EXPECT_EQ(m->attributes & 0x08, 0x08);
        EXPECT_EQ(m->staticItem, v);
        EXPECT_EQ(static_cast<SymbolTyped*>(v)->type, m->type);
    }
    // A static constant without storage has nothing to show.
    EXPECT_EQ(Member(Class("Counted"), "limit"), nullptr);
    // The methods defined in the program: functions with their ranges and the names c++filt gives.
    const char* functions[] = {"_ZNK5Shape4areaEv", "_ZNK6Square4areaEv", "_ZN6Square4growEi", "_ZNK5Shape8getWidthEv"};
    std::istringstream decoded(TEST_ToolOutput(Readelf() + " --debug-dump=decodedline " + Fixture()));
    std::map<std::uint32_t, int> rows;  // address -> line of its first row
    while (std::getline(decoded, line)) {
        char file[256];
        int number;
        unsigned address;
        if (std::sscanf(line.c_str(), "%255s %d %x", file, &number, &address) == 3 && !std::strchr(file, ':'))
            rows.emplace(address, number);
    }
    for (const char* linkage : functions) {
        const auto [value, size] = symbols[linkage];
        FunctionRecord* f = SYM_FindFunction(value);
        ASSERT_NE(f, nullptr) << linkage;
        EXPECT_EQ(Name(f), linkage);
        EXPECT_EQ(f->start, value) << linkage;
        EXPECT_EQ(f->end, value + size - 1) << linkage;
        const std::string filtered = TEST_ToolOutput(std::string("c++filt ") + linkage);
        EXPECT_EQ(std::string(HLL_Demangle(linkage, 0)) + "\n", filtered);
        // Its lines: the record at its start and the one at its end carry the lines of readelf's
        // first and last rows inside it (a record's range of source lines ends at its own line).
        int count = 0;
        LineRecord* first = SYM_FindLine(value, &count, 1);
        ASSERT_NE(first, nullptr) << linkage;
        EXPECT_EQ(first->start, value) << linkage;
        EXPECT_EQ(first->lastLine, rows[value]) << linkage;
        LineRecord* last = SYM_FindLine(f->end, &count, 1);
        ASSERT_NE(last, nullptr) << linkage;
        EXPECT_GE(last->start, value) << linkage;
        EXPECT_EQ(last->lastLine, std::prev(rows.upper_bound(f->end))->second) << linkage;
    }
    // A method's object parameter is a parameter of its body.
    FunctionRecord* grow = SYM_FindFunction(symbols["_ZN6Square4growEi"].first);
    int parameters = 0;
    for (SymbolItem* l = SYM_FirstLocal(); l; l = l->next)
        if (l->parent == grow->scope && (l->itemClass & 0x80) && (Name(l) == "this" || Name(l) == "by")) ++parameters;
    EXPECT_EQ(parameters, 2);
}

// ---- Hand-built C++ units --------------------------------------------------------------------------

using elftest::Bytes;
using elftest::Out;

// 1 compile unit (name, low, high, language), 2 class with children (name, size), 3 member with an
// offset, 4 member without one, 5 member with a constant value, 6 base type, 7 variable with a
// linkage name, 8 inheritance (type, location, virtuality), 9 class without children.
Bytes CppAbbreviations() {
    return {1, 0x11, 1, 0x03, 0x08, 0x11, 0x01, 0x12, 0x01, 0x13, 0x0b, 0, 0,
            2, 0x02, 1, 0x03, 0x08, 0x0b, 0x0b, 0, 0,
            3, 0x0d, 0, 0x03, 0x08, 0x49, 0x13, 0x38, 0x0a, 0, 0,
            4, 0x0d, 0, 0x03, 0x08, 0x49, 0x13, 0, 0,
            5, 0x0d, 0, 0x03, 0x08, 0x49, 0x13, 0x1c, 0x0b, 0, 0,
            6, 0x24, 0, 0x03, 0x08, 0x0b, 0x0b, 0x3e, 0x0b, 0, 0,
            7, 0x34, 0, 0x03, 0x08, 0x87, 0x40, 0x08, 0x49, 0x13, 0, 0,
            8, 0x1c, 0, 0x49, 0x13, 0x38, 0x0a, 0x4c, 0x0b, 0, 0,
            9, 0x02, 0, 0x03, 0x08, 0x0b, 0x0b, 0, 0,
            0};
}

struct ClassUnit {
    bool staticAsVariable = false;    // the static member as a variable DIE with its linkage name
    Bytes baseLocation = {0x23, 0};   // the base's DW_AT_data_member_location
    bool virtualBase = false;
};

// A C++ unit with class S : V { int a; static int count; static const int k = 9; }.
Bytes CppUnit(const ClassUnit& u) {
    Out die;
    auto here = [&] { return static_cast<std::uint32_t>(11 + die.b.size()); };
    die.U8(1).Text("s.cc").U32(0x100).U32(0x200).U8(4);
    const std::uint32_t intType = here();
    die.U8(6).Text("int").U8(4).U8(5);
    const std::uint32_t base = here();
    die.U8(9).Text("V").U8(4);
    die.U8(2).Text("S").U8(8);
    die.U8(8).U32(base).U8(static_cast<std::uint32_t>(u.baseLocation.size())).Raw(u.baseLocation).U8(u.virtualBase ? 1 : 0);
    die.U8(3).Text("a").U32(intType).U8(2).U8(0x23).U8(4);
    if (u.staticAsVariable) die.U8(7).Text("count").Text("_1S$count").U32(intType);
    else die.U8(4).Text("count").U32(intType);
    die.U8(5).Text("k").U32(intType).U8(9);
    die.U8(0);  // the class's children
    die.U8(0);  // the unit's
    Out unit;
    unit.U32(static_cast<std::uint32_t>(die.b.size() + 7)).U16(2).U32(0).U8(4).Raw(die.b);
    return unit.b;
}

class DwarfCppBuilt : public DwarfCpp {
protected:
    std::string Load(const Bytes& info, const std::vector<elftest::Symbol>& symbols) {
        elftest::Builder b;
        b.Add(elftest::Section{".text", 1, 0x6, 0x100, 2, Bytes(0x200, 0)});
        b.Add(elftest::Section{".debug_abbrev", 1, 0, 0, 1, CppAbbreviations()});
        b.Add(elftest::Section{".debug_info", 1, 0, 0, 1, info});
        b.symbols = symbols;
        const Bytes file = b.Build();
        const std::string path = dir + "/c.elf";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        return Run("Data.LOAD.Elf " + path);
    }
    static bool Warned() { return WIN_MessageLineText().find("with warnings") != std::string::npos; }
};

TEST_F(DwarfCppBuilt, StaticMembersFoundByTheirLabels) {
    // The label forms of the older compilers: member__<n>class for a member DIE, a '_' and a digit
    // for a variable DIE's linkage name; the labels lose their leading '_'.
    struct Case {
        bool asVariable;
        const char* label;
        const char* item;
    } cases[] = {
        {false, "_count__1S", "count__1S"},
        {false, "_ZN1S5countE", "_ZN1S5countE"},
        {true, "_1S$count", "_1S$count"},
    };
    for (const Case& c : cases) {
        ClassUnit u;
        u.staticAsVariable = c.asVariable;
        ASSERT_EQ(Load(CppUnit(u), {{c.label, 0x3000, 4, 0x11, 1}, {"_other__1S", 0x3008, 4, 0x11, 1}}), "") << c.label;
        EXPECT_FALSE(Warned());
        const HllType* s = Class("S");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->count, 3u) << "the base, a and count; the constant k has no storage";
        const HllMember* count = Member(s, "count");
        ASSERT_NE(count, nullptr) << c.label;
        EXPECT_EQ(count->attributes & 0x08, 0x08);
        ASSERT_NE(count->staticItem, nullptr);
        EXPECT_EQ(Name(count->staticItem), c.item);
        EXPECT_EQ(count->staticItem->start, 0x3000u);
        EXPECT_EQ(count->staticItem->kind, SYM_KIND_VARIABLE);
        EXPECT_EQ(Member(s, "a")->bitOffset, 32u);
        EXPECT_EQ(Member(s, "k"), nullptr);
    }
    // Without its label a static member is dropped.
    ASSERT_EQ(Load(CppUnit({}), {{"_other__1S", 0x3008, 4, 0x11, 1}}), "");
    EXPECT_EQ(Member(Class("S"), "count"), nullptr);
}

TEST_F(DwarfCppBuilt, BaseLocations) {
    // A virtual base's offset is an expression the reader does not evaluate: no warning, the
    // layout step places it. The same expression for an ordinary base is a fault of the file.
    ClassUnit u;
    u.baseLocation = {0x12, 0x06, 0x22};
    u.virtualBase = true;
    ASSERT_EQ(Load(CppUnit(u), {}), "");
    EXPECT_FALSE(Warned());
    const HllType* s = Class("S");
    ASSERT_NE(SYM_ClassHeader(s), nullptr);
    EXPECT_EQ(s->count, 2u + 2) << "the base, a and the two entries of the virtual base";
    EXPECT_EQ(Name(static_cast<const HllMember*>(s->kindData)[2]), "__O_V");
    u.virtualBase = false;
    ASSERT_EQ(Load(CppUnit(u), {}), "");
    EXPECT_TRUE(Warned());
    EXPECT_EQ(Class("S")->count, 2u);
}

// ---- The debug pass's C++ steps on hand-made records ---------------------------------------------

class CppPass : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        SYM_NewProgram();
    }
    static HllType* Type(std::uint8_t kind, const char* name, std::uint32_t size) {
        HllType t{};
        t.typeKind = kind;
        t.size = size;
        t.typeFlags = 0x04;
        return SYM_AddNamedType(&t, name, static_cast<int>(std::strlen(name)));
    }
    static HllMember Field(const char* name, HllType* type, std::uint32_t bitOffset, std::uint8_t attributes = 0) {
        HllMember m{};
        m.name = name;
        m.nameLength = static_cast<std::uint16_t>(std::strlen(name));
        m.type = type;
        m.bitOffset = bitOffset;
        m.attributes = attributes;
        return m;
    }
    // A class with one virtual base V, members behind it and two spare entries.
    static HllType* ClassWithVirtualBase(const std::vector<HllMember>& members, HllType* base) {
        HllClassHeader h{};
        h.baseCount = 1;
        h.virtualTableMember = -1;
        h.spareCount = 2;
        HllMember* m = SYM_AllocClassMembers(static_cast<std::uint32_t>(members.size()) + 1 + 2, h);
        m[0] = Field("", base, 0, 0x04);
        for (std::size_t i = 0; i < members.size(); ++i) m[i + 1] = members[i];
        HllType t{};
        t.typeKind = 6;
        t.typeFlags = 0x08 | 0x04;
        t.kindData = m;
        t.count = static_cast<std::uint32_t>(members.size()) + 1;
        t.size = 16;
        return SYM_AddNamedType(&t, "D", 1);
    }
};

TEST_F(CppPass, GnuLayoutUsesTheCompilersVirtualBasePointer) {
    HllType* i = Type(2, "int", 4);
    HllType* v = Type(6, "V", 6);
    HllType* d = ClassWithVirtualBase({Field("_vb$V", i, 0), Field("x", i, 32), Field("s", i, 0, 0x08)}, v);
    DBG_ResolveClassLayouts(true, false, true);
    auto* m = static_cast<HllMember*>(d->kindData);
    ASSERT_EQ(d->count, 5u) << "one entry: the base object; the pointer is the compiler's member";
    EXPECT_EQ(Name(m[4]), "__O_V");
    EXPECT_EQ(m[4].bitOffset, 64u) << "behind x, the last member that is not static";
    EXPECT_EQ(m[1].attributes & 0x10, 0x10);
    EXPECT_EQ(m[0].bitOffset, 4u * 65536 + 1);
    EXPECT_EQ(SYM_ClassHeader(d)->spareCount, 0);
}

TEST_F(CppPass, LayoutWaitsForCppAndStaysOffUnderCfront) {
    HllType* i = Type(2, "int", 4);
    HllType* v = Type(6, "V", 4);
    HllType* d = ClassWithVirtualBase({Field("x", i, 0)}, v);
    DBG_ResolveClassLayouts(false, false, false);
    EXPECT_EQ(d->count, 2u);
    DBG_ResolveClassLayouts(true, true, false);
    EXPECT_EQ(d->count, 2u);
    EXPECT_EQ(SYM_ClassHeader(d)->spareCount, 2);
    DBG_ResolveClassLayouts(true, false, false);
    auto* m = static_cast<HllMember*>(d->kindData);
    ASSERT_EQ(d->count, 4u);
    EXPECT_EQ(Name(m[2]), "__O_V");
    EXPECT_EQ(m[2].bitOffset, 0u) << "without GNU at the base member's own offset";
    EXPECT_EQ(Name(m[3]), "__P_V");
    EXPECT_EQ(m[3].bitOffset, 32u);
    EXPECT_EQ(m[0].bitOffset, 2u * 65536 + 3);
}

TEST_F(CppPass, AliasRecordsNameAndTypeTheirFunctionsAndVariables) {
    HllType* i = Type(2, "int", 4);
    auto make = [](std::uint8_t kind, void* data, const char* name) {
        HllType t{};
        t.typeKind = kind;
        t.kindData = data;
        return name ? SYM_AddNamedType(&t, name, static_cast<int>(std::strlen(name))) : SYM_AddType(&t);
    };
    // A concrete function: its type returns the alias record of its abstract declaration.
    HllType* declared = make(11, i, nullptr);
    HllType* alias = make(28, declared, "_ZN1S1fEv");
    SymbolFunctionStatic f{};
    f.kind = SYM_KIND_FUNCTION;
    f.type = make(11, alias, nullptr);
    SymbolItem* function = SYM_AddStatic(&f, "?", 1);
    SymbolLocal l{};
    l.kind = SYM_KIND_VARIABLE;
    l.type = make(28, i, "count");
    SymbolItem* parameter = SYM_AddLocal(&l, "", 0);
    DBG_ResolveAliasRecords();
    EXPECT_EQ(Name(function), "_ZN1S1fEv");
    EXPECT_EQ(static_cast<SymbolTyped*>(function)->type, declared);
    EXPECT_EQ(Name(parameter), "count");
    EXPECT_EQ(static_cast<SymbolTyped*>(parameter)->type, i);
}

TEST_F(CppPass, CppLocalPrefixes) {
    struct Case {
        const char* name;
        const char* stripped;
    } cases[] = {
        {"_1x", "x"},           {"__2y", "y"},        {"_12_3_z", "z"},   {"__2_3__w", "w"},
        {"__2_3___v", "_v"},    {"_1_a", "_a"},       {"__in_chrg", "__in_chrg"},
        {"_x", "_x"},           {"plain", "plain"},   {"_", "_"},
    };
    std::vector<SymbolItem*> locals;
    for (const Case& c : cases) {
        SymbolLocal l{};
        l.kind = SYM_KIND_VARIABLE;
        locals.push_back(SYM_AddLocal(&l, c.name, static_cast<int>(std::strlen(c.name))));
    }
    DBG_StripCppLocalPrefixes();
    for (std::size_t k = 0; k < locals.size(); ++k) EXPECT_EQ(Name(locals[k]), cases[k].stripped) << cases[k].name;
}

}  // namespace
