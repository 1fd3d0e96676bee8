// Type de-duplication of the debug readers (PACK, FASTPACK) over a program of two units that
// include one header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "load/load_fixture.h"
#include "sym/sym.h"

namespace {

class Pack : public LoadFixture {
protected:
    static std::string Fixture(const std::string& name) {
#ifdef ZQ7_PACKFIX_DIR
        return std::string(ZQ7_PACKFIX_DIR) + "/" + name;
#else
        (void)name;
        return "";
#endif
    }
    static SymbolProgram* Program() { return SYM_Program(SYM_ProgramCount() - 1); }
    static std::uint32_t TypeCount() { return Program()->lists[SYM_LIST_TYPES].count; }
    static std::vector<const HllType*> AllTypes() {
        std::vector<const HllType*> out;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_TYPES);
        for (std::uint32_t i = 0; i < ix.count; ++i) out.push_back(static_cast<const HllType*>(ix.items[i]));
        return out;
    }
    // The program's types of that name and kind.
    static std::vector<const HllType*> Types(const char* name, int kind) {
        std::vector<const HllType*> out;
        for (const HllType* t : AllTypes())
            if (t->typeKind == kind && t->nameLength == std::strlen(name) && std::memcmp(t->name, name, t->nameLength) == 0)
                out.push_back(t);
        return out;
    }
    static const HllType* TypeOf(const char* variable) {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* s = static_cast<SymbolItem*>(ix.items[i]);
            if (s->kind == SYM_KIND_VARIABLE && s->nameLength == std::strlen(variable) &&
                std::memcmp(s->name, variable, s->nameLength) == 0)
                return static_cast<SymbolTyped*>(s)->type;
        }
        return nullptr;
    }
    static std::string Name(const HllType* t) { return t ? std::string(t->name, t->nameLength) : "(none)"; }
};

#ifndef ZQ7_PACKFIX_DIR
#define NEED_FIXTURES() GTEST_SKIP() << "the ELF fixture tools are not installed"
#else
#define NEED_FIXTURES() (void)0
#endif

// Without merging every unit brings its own records of the header's types; PACK keeps one and
// points the variables of both units at it.
TEST_F(Pack, SharedHeaderTypesAreStoredOnce) {
    NEED_FIXTURES();
    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("pack.elf")), "");
    const std::uint32_t plain = TypeCount();
    EXPECT_EQ(Types("struct record", 6).size(), 2u);
    EXPECT_EQ(Types("enum mode", 9).size(), 2u);
    EXPECT_NE(TypeOf("first_record"), TypeOf("second_record"));

    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("pack.elf") + " /PACK"), "");
    const std::uint32_t packed = TypeCount();
    ASSERT_EQ(Types("struct record", 6).size(), 1u);
    EXPECT_EQ(Types("enum mode", 9).size(), 1u);
    EXPECT_EQ(Types("word", 3).size(), 1u);
    const HllType* record = Types("struct record", 6)[0];
    EXPECT_EQ(TypeOf("first_record"), record);
    EXPECT_EQ(TypeOf("second_record"), record);
    EXPECT_EQ(Name(TypeOf("state_a")), "enum mode");
    EXPECT_EQ(TypeOf("state_a"), TypeOf("state_b"));
    EXPECT_EQ(TypeOf("count_a"), TypeOf("count_b"));
    // The merged record is complete and permanent: its members, and the self-reference of next.
    ASSERT_EQ(record->count, 4u);
    auto* members = static_cast<const HllMember*>(record->kindData);
    EXPECT_EQ(std::string(members[3].name, members[3].nameLength), "next");
    EXPECT_EQ(members[1].bitOffset, 32u);
    ASSERT_EQ(members[3].type->typeKind, 1);
    EXPECT_EQ(members[3].type->kindData, record);
    EXPECT_EQ(Name(members[0].type), "int");
    for (const HllType* t : AllTypes()) EXPECT_EQ(t->typeFlags & 0x03, 0) << Name(t);
    // The two different struct config stay apart under PACK.
    EXPECT_EQ(Types("struct config", 6).size(), 2u);
    EXPECT_NE(TypeOf("config_a"), TypeOf("config_b"));
    // Memory figure: the types of the program with and without merging.
    RecordProperty("types_plain", static_cast<int>(plain));
    RecordProperty("types_packed", static_cast<int>(packed));
    EXPECT_LT(packed, plain);
    std::printf("pack.elf types: %u without PACK, %u with it\n", plain, packed);
}

// The locals and parameters of both units keep their types through the merge.
TEST_F(Pack, LocalsPointAtTheMergedTypes) {
    NEED_FIXTURES();
    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("pack.elf") + " /PACK"), "");
    const HllType* record = Types("struct record", 6).at(0);
    int seen = 0;
    for (SymbolItem* l = SYM_FirstLocal(); l; l = l->next) {
        if (l->kind != SYM_KIND_VARIABLE) continue;
        const std::string name(l->name, l->nameLength);
        const HllType* t = static_cast<SymbolTyped*>(l)->type;
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->typeFlags & 0x01, 0) << name;
        if (name == "local") {
            EXPECT_EQ(t, record);
            ++seen;
        }
        if (name == "r" || name == "p") {
            ASSERT_EQ(t->typeKind, 1) << name;
            EXPECT_EQ(t->kindData, record) << name;
            ++seen;
        }
    }
    EXPECT_EQ(seen, 4);  // local, the two r and p
}

// FASTPACK compares structures by member count, first and last member: the two struct config
// become one; the unnamed struct behind typedef pair takes the typedef's name.
TEST_F(Pack, FastPackComparesShortKeys) {
    NEED_FIXTURES();
    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("pack.elf") + " /PACK"), "");
    EXPECT_EQ(Name(TypeOf("corner")), "pair");
    EXPECT_TRUE(Types("pair", 6).size() == 1u);
    const std::uint32_t packed = TypeCount();
    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("pack.elf") + " /FASTPACK"), "");
    EXPECT_EQ(Types("struct config", 6).size(), 1u);
    EXPECT_EQ(TypeOf("config_a"), TypeOf("config_b"));
    EXPECT_EQ(Types("struct record", 6).size(), 1u);
    EXPECT_EQ(TypeOf("corner"), TypeOf("origin_b"));
    EXPECT_EQ(Name(TypeOf("corner")), "pair");
    EXPECT_LT(TypeCount(), packed);
}

// The stabs reader merges at each module's end, COFF at each .file entry (and points its symbol
// index table at the survivors): the header's structure of both modules becomes one.
TEST_F(Pack, StabsAndCoffModulesShareTheirTypes) {
    struct Case {
        const char* command;
        const char* file;
        const char* prefix;  // COFF names keep the compiler's underscore
        const char* tag;
        bool present;
    };
#ifdef ZQ7_PACKFIX_COFF
    const bool coff = true;
#else
    const bool coff = false;
#endif
#ifdef ZQ7_PACKFIX_DIR
    const bool elf = std::ifstream(Fixture("pack-stabs.elf")).good();
#else
    const bool elf = false;
#endif
    const Case cases[] = {{"Data.LOAD.Elf ", "pack-stabs.elf", "", "struct record", elf},
                          {"Data.LOAD.COFF ", "pack.coff", "_", "_record", coff},
                          {"Data.LOAD.Ieee ", "pack.ieee", "_", "struct record", coff && std::ifstream(Fixture("pack.ieee")).good()}};
    for (const Case& c : cases) {
        if (!c.present) continue;
        SCOPED_TRACE(c.file);
        auto typeOf = [&](const char* name) { return TypeOf((std::string(c.prefix) + name).c_str()); };
        ASSERT_EQ(Run(c.command + Fixture(c.file)), "");
        const std::uint32_t plain = TypeCount();
        EXPECT_EQ(Name(typeOf("first_record")), c.tag);
        EXPECT_EQ(Types(c.tag, 6).size(), 2u);
        ASSERT_EQ(Run(c.command + Fixture(c.file) + " /PACK"), "");
        ASSERT_EQ(Types(c.tag, 6).size(), 1u);
        const HllType* record = Types(c.tag, 6)[0];
        EXPECT_EQ(typeOf("first_record"), record);
        EXPECT_EQ(typeOf("second_record"), record);
        EXPECT_EQ(typeOf("state_a"), typeOf("state_b"));
        EXPECT_NE(typeOf("config_a"), typeOf("config_b"));
        ASSERT_EQ(record->count, 4u);
        auto* members = static_cast<const HllMember*>(record->kindData);
        ASSERT_EQ(members[3].type->typeKind, 1);
        EXPECT_EQ(members[3].type->kindData, record);
        for (const HllType* t : AllTypes()) EXPECT_EQ(t->typeFlags & 0x03, 0) << Name(t);
        std::printf("%s types: %u without PACK, %u with it\n", c.file, plain, TypeCount());
        EXPECT_LT(TypeCount(), plain);
    }
}

// GLOBTYPES keeps entry keys across units and switches merging off.
TEST_F(Pack, GlobalTypesSwitchMergingOff) {
    NEED_FIXTURES();
    ASSERT_EQ(Run("Data.LOAD.Elf " + Fixture("pack.elf") + " /PACK /GLOBTYPES"), "");
    EXPECT_EQ(Types("struct record", 6).size(), 2u);
    EXPECT_NE(TypeOf("first_record"), nullptr);
}

}  // namespace
