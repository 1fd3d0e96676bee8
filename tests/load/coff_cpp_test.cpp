// A C++ object file of the H8 compiler with COFF debug information: its methods as functions
// with their sizes and this parameters, its classes as structures, and under CFRONT the class
// header in front of their members.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "load/load_fixture.h"
#include "load/stabs/stabs.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

// Copies exactly length bytes, because a record's name comes with its own length and is not relied
// on to end in a zero byte. A null text stands for the empty name and needs length 0.
std::string Name(const char* text, std::uint16_t length) { return std::string(text ? text : "", length); }

// The functions of objdump's symbol table (storage class 2 or 3, derived type function): name,
// start and the size of the auxiliary entry.
std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> ListedFunctions(const std::string& listing) {
    // Keyed by name, so a second function of the same name would replace the first; the caller's
    // check on the number of entries depends on that.
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> out;
    std::ifstream in(listing);
    std::string line, aux;
    while (std::getline(in, line)) {
        unsigned type = 0, storage = 0, value = 0, size = 0;
        char name[256] = {};
        // The fields marked with a star are skipped and do not count, so a full match returns 4.
        // The literal "(nx 1)" admits only symbols with one auxiliary entry, the line that holds
        // the size.
        if (std::sscanf(line.c_str(), "[%*d](sec %*d)(fl %*x)(ty %x)(scl %u) (nx 1) %x %255s", &type, &storage, &value,
                        name) != 4)
            continue;
        // The derived type sits in bits 4 and 5: type 0x24 gives 0x24 >> 4 = 2, a function, while
        // a plain 0x4 gives 0 and is passed over.
        if ((storage != 2 && storage != 3) || ((type >> 4) & 3) != 2) continue;
        // Takes the following line from the same stream, so the auxiliary line is used up here and
        // the loop goes on with the next symbol. A function whose line does not match gets no
        // entry.
        if (std::getline(in, aux) && std::sscanf(aux.c_str(), "AUX tagndx %*u ttlsiz %x", &size) == 1)
            out[name] = {value, size};
    }
    return out;
}

// Returns the first structure (kind 6) with this tag name, or null, by a linear walk over the type
// index. The result is looked up again after each load, since the load builds the types.
const HllType* Tag(const char* name) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_TYPES);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* t = static_cast<const HllType*>(ix.items[i]);
        if (t->typeKind == 6 && Name(t->name, t->nameLength) == name) return t;
    }
    return nullptr;
}

using CoffCpp = LoadFixture;

TEST_F(CoffCpp, MethodsAndClassesWithAndWithoutCfront) {
#ifndef ZQ7_COFFCPPFIX_DIR
    GTEST_SKIP() << "the H8 C++ compiler is not installed";
#else
    const std::string f = std::string(ZQ7_COFFCPPFIX_DIR) + "/classes.o";
    const auto functions = ListedFunctions(std::string(ZQ7_COFFCPPFIX_DIR) + "/classes.t");
    // Guards the loop over the functions below: a listing that was missing or not understood would
    // leave the map empty and that loop would check nothing.
    ASSERT_EQ(functions.size(), 6u);
    for (const char* option : {" /GNUCPP", " /CFRONT"}) {
        const bool cfront = std::strstr(option, "CFRONT");
        ASSERT_EQ(Run("Data.LOAD.COFF " + f + option), "") << option;
        EXPECT_EQ(WIN_MessageLineText(), "file '" + f + "' (COFF) loaded.") << option;

        const HllType* shape = Tag("_Shape");
        const HllType* square = Tag("_Square");
        ASSERT_TRUE(shape && square) << option;
        // 8 bytes are the 4-byte table pointer, width at bit 32 (byte 4) and tag at bit 48 (byte
        // 6). The derived class puts height behind that base at bit 64 (byte 8) and ends at 12.
        EXPECT_EQ(shape->size, 8u);
        EXPECT_EQ(square->size, 12u);
        struct Row {
            const HllType* type;
            const char* member;
            std::uint32_t bitOffset;
        } rows[] = {{shape, "__vptr$Shape", 0}, {shape, "width", 32}, {shape, "tag", 48},
                    {square, "Shape", 0},       {square, "height", 64}};
        // Counts the rows seen so far for each type, which gives the member's position. The rows
        // of one type must therefore stand in member order: "height" is the second row of square
        // and is compared with member 1.
        std::map<const HllType*, int> index;
        for (const Row& r : rows) {
            const int i = index[r.type]++;
            ASSERT_LT(static_cast<std::uint32_t>(i), r.type->count) << r.member;
            const HllMember& m = static_cast<const HllMember*>(r.type->kindData)[i];
            EXPECT_EQ(Name(m.name, m.nameLength), r.member) << option;
            EXPECT_EQ(m.bitOffset, r.bitOffset) << r.member << option;
        }
        EXPECT_EQ(static_cast<const HllMember*>(square->kindData)[0].type, shape) << "the base is a member";
        for (const HllType* t : {shape, square}) {
            // The three bits of 0x38 go together: all set with the class header, none set without
            // it. The header is read only after this, in the pass where it exists.
            EXPECT_EQ(t->typeFlags & 0x38, cfront ? 0x38 : 0) << option;
            if (!cfront) continue;
            const HllClassHeader* h = SYM_ClassHeader(t);
            EXPECT_EQ(h->kind, 8);
            EXPECT_EQ(h->virtualTableMember, -1);
            EXPECT_EQ(h->countWord, 0u) << "no member named P...";
        }

        for (const auto& [name, range] : functions) {
            // Looked up by start address, not by name, so the name comparison below is a check of
            // its own. The record's end is inclusive: start 0x100 and size 0x20 would end at
            // 0x11F.
            const FunctionRecord* fn = SYM_FindFunction(range.first);
            ASSERT_NE(fn, nullptr) << name;
            EXPECT_EQ(Name(fn->name, fn->nameLength), name) << option;
            EXPECT_EQ(fn->start, range.first) << name;
            EXPECT_EQ(fn->end, range.first + range.second - 1) << name;
            // The one function that belongs to no class, so it has no this parameter to look for.
            if (name == "__Z3usei") continue;
            // A method's first parameter: this, a pointer to its class.
            const SymbolItem* p = fn->scope ? fn->scope->next : nullptr;
            ASSERT_NE(p, nullptr) << name;
            EXPECT_EQ(Name(p->name, p->nameLength), "this") << name;
            const HllType* t = static_cast<const SymbolTyped*>(p)->type;
            ASSERT_NE(t, nullptr) << name;
            EXPECT_EQ(t->typeKind, 1) << name;
            // For a pointer (kind 1) kindData is the target type. It is compared by address, so
            // this must lead to the very structure found by tag and not to an equal copy.
            const HllType* self = static_cast<const HllType*>(t->kindData);
            EXPECT_TRUE(self == shape || self == square) << name;
        }
    }
#endif
}

}  // namespace
