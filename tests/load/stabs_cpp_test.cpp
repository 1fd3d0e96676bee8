// A C++ program with stabs: its classes with their bases, members and methods, the functions
// of the methods with their this parameters, and a static member's object.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "load/load_fixture.h"
#include "load/stabs/stabs.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

// Names in the symbol tables are a pointer and a length, so the length decides where the text
// ends. A null text must come with length 0, as the length also applies to the literal used in its
// place.
std::string Name(const char* text, std::uint16_t length) { return std::string(text ? text : "", length); }

// Scans the index of statics from the start and returns the first item whose kind and full name
// both match, or null if there is none.
const SymbolItem* FindStatic(const std::string& name, int kind) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* s = static_cast<const SymbolItem*>(ix.items[i]);
        if (s->kind == kind && Name(s->name, s->nameLength) == name) return s;
    }
    return nullptr;
}

// A class and the nameless aliases of it (const, volatile) that take over its name share one
// member array.
bool SameClass(const HllType* a, const HllType* b) { return a && b && a->kindData == b->kindData; }

// Follows types of kind 12 through kindData to the type behind them. Ten steps are the limit, so a
// chain that leads back to itself still ends; a longer chain returns the type reached by then.
// Null is passed through.
const HllType* Resolved(const HllType* t) {
    for (int i = 0; t && t->typeKind == 12 && i < 10; ++i) t = static_cast<const HllType*>(t->kindData);
    return t;
}

// A class's methods by their mangled names.
struct Method {
    // The plain name, such as "area"; the mangled one is the key of the map.
    std::string name;
    int flags, vtableIndex;
    // Both point at the type records of the load and are not owned here.
    const HllType *result, *owner;
};
// The class must have a class header, as the result of SYM_ClassHeader is used unchecked; the
// tests assert bit 8 of typeFlags first. If two methods had the same mangled name, the later one
// would replace the earlier.
std::map<std::string, Method> Methods(const HllType* cls) {
    std::map<std::string, Method> out;
    const HllClassHeader* h = SYM_ClassHeader(cls);
    for (std::uint32_t i = 0; i < h->methodCount; ++i) {
        const HllMethod& m = h->methods[i];
        out[Name(m.linkageName, m.linkageLength)] = {Name(m.name, m.nameLength), m.flags, m.vtableIndex, m.type, m.owner};
    }
    return out;
}

class StabsCpp : public LoadFixture {
protected:
    std::map<std::string, std::uint32_t> symbols;  // nm: name -> address
    // Without the fixtures the map stays empty. The base class's SetUp runs first, as the load
    // tests depend on its state.
    void SetUp() override {
        LoadFixture::SetUp();
#ifdef ZQ7_STABSCPPFIX_DIR
        // Each line has an address in hex, a kind letter and a name: "00000100 T _f" stores 0x100
        // under "_f".
        std::ifstream nm(std::string(ZQ7_STABSCPPFIX_DIR) + "/classes.nm");
        std::string value, kind, name;
        while (nm >> value >> kind >> name) symbols[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
#endif
    }
};

TEST_F(StabsCpp, ClassesWithBasesMembersAndMethods) {
#ifndef ZQ7_STABSCPPFIX_DIR
    GTEST_SKIP() << "the C++ cross compiler is not installed";
#else
    const std::string f = std::string(ZQ7_STABSCPPFIX_DIR) + "/classes.elf";
    ASSERT_EQ(Run("Data.LOAD.Elf " + f + " /CPP"), "");
    EXPECT_EQ(WIN_MessageLineText(), "file '" + f + "' (ELF/STABS) loaded.");

    const HllType* shape = SYM_LookupTypeName("Shape");
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->typeKind, 6);
    ASSERT_TRUE(shape->typeFlags & 8) << "a class with methods has its header";
    // The last member, tag, starts at bit 64, which is byte 8, so two bytes remain for it and any
    // padding.
    EXPECT_EQ(shape->size, 10u);
    const HllClassHeader* sh = SYM_ClassHeader(shape);
    EXPECT_EQ(sh->baseCount, 0);
    EXPECT_TRUE(SameClass(sh->virtualTableHolder, shape));
    // vptr, the static count, protected width, private tag.
    ASSERT_EQ(shape->count, 4u);
    const auto* m = static_cast<const HllMember*>(shape->kindData);
    // The attributes expected are 0 for public, 1 for protected and 2 for private; 0x28 marks the
    // static member.
    struct Row {
        const char* name;
        std::uint32_t bitOffset;
        int attributes;
    } rows[] = {{"_vptr.Shape", 0, 0}, {"count", 0, 0x28}, {"width", 32, 1}, {"tag", 64, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Name(m[i].name, m[i].nameLength), rows[i].name);
        // A static member has no place inside the object, so the offset 0 in the row of count is
        // only a filler and is not compared.
        if (!(rows[i].attributes & 0x28)) {
            EXPECT_EQ(m[i].bitOffset, rows[i].bitOffset) << rows[i].name;
        }
        EXPECT_EQ(m[i].attributes, rows[i].attributes) << rows[i].name;
    }
    EXPECT_EQ(Resolved(m[2].type)->size, 4u);

    const HllType* square = SYM_LookupTypeName("Square");
    ASSERT_NE(square, nullptr);
    ASSERT_TRUE(square->typeFlags & 8);
    EXPECT_EQ(square->size, 14u);
    EXPECT_EQ(SYM_ClassHeader(square)->baseCount, 1);
    // The base class takes a place in the member array, so one base and one own member make two.
    ASSERT_EQ(square->count, 2u);
    const auto* q = static_cast<const HllMember*>(square->kindData);
    EXPECT_TRUE(SameClass(q[0].type, shape)) << "the base class comes first";
    EXPECT_EQ(Name(q[0].name, q[0].nameLength), "Shape");
    EXPECT_EQ(q[0].bitOffset, 0u);
    EXPECT_EQ(Name(q[1].name, q[1].nameLength), "height");
    // Bit 80 is byte 10, right behind the 10 bytes of Shape; four more bytes for height give the
    // size 14 checked above.
    EXPECT_EQ(q[1].bitOffset, 80u);

    // Methods: visibility, virtual with its table index, and after the load their class and
    // return type in place of the method type.
    const auto shapeMethods = Methods(shape);
    // The presence of a key is asserted first because at() throws on a missing one, which would
    // end the test with an exception instead of a clear failure.
    ASSERT_TRUE(shapeMethods.count("_ZNK5Shape4areaEv"));
    ASSERT_TRUE(shapeMethods.count("_ZNK5Shape8getWidthEv"));
    ASSERT_TRUE(shapeMethods.count("_ZN5ShapeC2Ei"));
    const Method& area = shapeMethods.at("_ZNK5Shape4areaEv");
    EXPECT_EQ(area.name, "area");
    EXPECT_EQ(area.flags, 4) << "public virtual";
    EXPECT_EQ(area.vtableIndex, 0);
    EXPECT_TRUE(SameClass(area.owner, shape));
    ASSERT_NE(area.result, nullptr);
    EXPECT_EQ(Resolved(area.result)->typeKind, 2);
    EXPECT_EQ(Resolved(area.result)->size, 4u);
    const Method& width = shapeMethods.at("_ZNK5Shape8getWidthEv");
    EXPECT_EQ(width.flags, 0);
    EXPECT_TRUE(SameClass(width.owner, shape));
    // The trailing space belongs to the name the reader gives this constructor, so the comparison
    // needs it.
    EXPECT_EQ(shapeMethods.at("_ZN5ShapeC2Ei").name, "__ct_base ");
    ASSERT_TRUE(shapeMethods.count("_ZNK5ShapeltERKS_")) << "operator< opens no template";
    EXPECT_EQ(shapeMethods.at("_ZNK5ShapeltERKS_").name, "operator<");
    const HllType* boolean = Resolved(shapeMethods.at("_ZNK5ShapeltERKS_").result);
    ASSERT_NE(boolean, nullptr);
    EXPECT_EQ(boolean->typeKind, 19) << "bool: a size attribute and the built-in number -16";
    EXPECT_EQ(boolean->size, 1u);
    // The same trap with two angle brackets: the name must come through whole and not be cut at
    // the first.
    ASSERT_TRUE(shapeMethods.count("_ZN5ShapelsEi"));
    EXPECT_EQ(shapeMethods.at("_ZN5ShapelsEi").name, "operator<<");
    const auto squareMethods = Methods(square);
    ASSERT_TRUE(squareMethods.count("_ZNK6Square4areaEv"));
    EXPECT_TRUE(SameClass(squareMethods.at("_ZNK6Square4areaEv").owner, square));
    EXPECT_EQ(squareMethods.at("_ZNK6Square4areaEv").flags, 4);
#endif
}

// Takes the function addresses from the nm listing rather than from the loader, so the symbols
// found are checked against a second source.
TEST_F(StabsCpp, MethodFunctionsTheirThisAndTheStaticMember) {
#ifndef ZQ7_STABSCPPFIX_DIR
    GTEST_SKIP() << "the C++ cross compiler is not installed";
#else
    const std::string f = std::string(ZQ7_STABSCPPFIX_DIR) + "/classes.elf";
    ASSERT_EQ(Run("Data.LOAD.Elf " + f + " /CPP"), "");
    const HllType* shape = SYM_LookupTypeName("Shape");
    const HllType* square = SYM_LookupTypeName("Square");
    ASSERT_TRUE(shape && square);
    struct Case {
        const char* function;
        const HllType* self;
    } cases[] = {{"_ZNK5Shape4areaEv", shape}, {"_ZNK5Shape8getWidthEv", shape}, {"_ZNK6Square4areaEv", square},
                 {"_ZN6SquareC2Eii", square}};
    for (const Case& c : cases) {
        ASSERT_TRUE(symbols.count(c.function)) << c.function;
        // Looked up by address, then compared by name, which shows that the record at this address
        // is the method's own and carries the mangled name.
        const FunctionRecord* fn = SYM_FindFunction(symbols.at(c.function));
        ASSERT_NE(fn, nullptr) << c.function;
        EXPECT_EQ(Name(fn->name, fn->nameLength), c.function);
        // The first parameter behind the outermost block: this, a pointer to the (const) class.
        const SymbolItem* p = fn->scope ? fn->scope->next : nullptr;
        ASSERT_NE(p, nullptr) << c.function;
        EXPECT_EQ(Name(p->name, p->nameLength), "this") << c.function;
        EXPECT_TRUE(p->itemClass & SYM_CLASS_PARAMETER) << c.function;
        // The parameter's type may be wrapped in kind 12 records, so it is resolved before it is
        // checked to be a pointer, kind 1.
        const HllType* t = Resolved(static_cast<const SymbolTyped*>(p)->type);
        ASSERT_NE(t, nullptr) << c.function;
        EXPECT_EQ(t->typeKind, 1) << c.function;
        // In a const method, this points at a const alias of the class, a different record with
        // the same member array. Comparing the type pointers themselves would be too strict.
        EXPECT_TRUE(SameClass(static_cast<const HllType*>(t->kindData), c.self)) << c.function;
    }
    // The static member's object: its stab has no address, the symbol table gives it.
    const SymbolItem* count = FindStatic("_ZN5Shape5countE", SYM_KIND_VARIABLE);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->start, symbols.at("_ZN5Shape5countE"));
    // The end address is inclusive: a four byte object at 0x400 ends at 0x403.
    EXPECT_EQ(count->end, count->start + 3);
#endif
}

// PACK and FASTPACK: the classes that two units declare alike become one type each, and the
// methods are completed on the records the classes were merged into (the temporary records are
// emptied after each unit, and freed after the last).
TEST_F(StabsCpp, PackMergesClassesAndCompletesTheirMethods) {
#ifndef ZQ7_STABSCPPFIX_DIR
    GTEST_SKIP() << "the C++ cross compiler is not installed";
#else
    // The classes of a name, told apart by their member arrays (which their aliases share).
    auto classes = [](const char* name) {
        // A set of member arrays counts a class once, however many aliases it has. Two unmerged
        // copies have an array each and count as two.
        std::set<const void*> members;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_TYPES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* t = static_cast<const HllType*>(ix.items[i]);
            if (t->typeKind == 6 && Name(t->name, t->nameLength) == name) members.insert(t->kindData);
        }
        return members.size();
    };
    const std::string two = std::string(ZQ7_STABSCPPFIX_DIR) + "/classes2.elf";
    // Loading without merging first proves that there are duplicates; otherwise the counts of one
    // below would hold even if PACK did nothing.
    ASSERT_EQ(Run("Data.LOAD.Elf " + two + " /CPP"), "");
    EXPECT_EQ(classes("Shape"), 2u) << "each unit declares the class";
    for (const char* file : {"/classes.elf", "/classes2.elf"}) {
        for (const char* pack : {" /PACK", " /FASTPACK"}) {
            const std::string f = std::string(ZQ7_STABSCPPFIX_DIR) + file;
            ASSERT_EQ(Run("Data.LOAD.Elf " + f + " /CPP" + pack), "") << file << pack;
            EXPECT_EQ(classes("Shape"), 1u) << file << pack;
            EXPECT_EQ(classes("Square"), 1u) << file << pack;
            // The types are looked up again after each load, since pointers from the load before
            // must not be carried over.
            const HllType* shape = SYM_LookupTypeName("Shape");
            const HllType* square = SYM_LookupTypeName("Square");
            // Bit 8 of typeFlags is asserted for both classes before Methods reads their headers.
            ASSERT_TRUE(shape && square && (shape->typeFlags & 8) && (square->typeFlags & 8)) << file << pack;
            const auto shapeMethods = Methods(shape);
            const auto squareMethods = Methods(square);
            ASSERT_TRUE(shapeMethods.count("_ZNK5Shape4areaEv") && squareMethods.count("_ZNK6Square4areaEv"));
            // The map is not changed after this point, so the addresses of its entries stay valid
            // through the loop.
            for (const Method* m : {&shapeMethods.at("_ZNK5Shape4areaEv"), &shapeMethods.at("_ZNK5Shape8getWidthEv")}) {
                // The owner has to be the class record that survived the merge; an owner left on a
                // unit's temporary record would have another member array or none.
                EXPECT_TRUE(SameClass(m->owner, shape)) << m->name << file << pack;
                ASSERT_NE(m->result, nullptr) << m->name << file << pack;
                EXPECT_EQ(Resolved(m->result)->typeKind, 2) << m->name << file << pack;
            }
            EXPECT_TRUE(SameClass(squareMethods.at("_ZNK6Square4areaEv").owner, square)) << file << pack;
            // The bool result of operator< must still be kind 19, so merging has not exchanged the
            // return type for another.
            EXPECT_EQ(Resolved(shapeMethods.at("_ZNK5ShapeltERKS_").result)->typeKind, 19) << file << pack;
        }
    }
#endif
}

}  // namespace
