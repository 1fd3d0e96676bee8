// The IEEE-695 loader: the cross compiler's programs rewritten in the format load the memory and
// the symbols their COFF files load; hand-written modules show the encodings, the data records,
// the debug records and the types; malformed modules fail with their key.
// GCC 12 reports false bounds on the small byte vectors these tests build once its inliner has
// seen their constant sizes (in the Release and sanitizer builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "load/ieee695_builder.h"
#include "load/symbol_snapshot.h"
#include "load/load_fixture.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace snapshot;

// Tests the IEEE-695 loader by running Data.LOAD commands and reading back memory, registers,
// symbols and types. Programs of the cross compiler are loaded as COFF first and their snapshot is
// compared with that of the IEEE file. Hand-written modules are put together with the builders of
// namespace ieee, wrapped by Module, written to a file and loaded, mostly through LoadDebug. A
// load without /NoClear replaces the symbols before it, so snapshots are taken, and pointers
// looked up, between the loads. Run answers an empty string or the key of the error.
class Ieee : public LoadFixture {
protected:
    std::string Write(const Bytes& b, const char* name = "t.ieee") const {
        const std::string path = dir + "/" + name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned and put into a command. With the default name a test overwrites its
        // own earlier module.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    // Gives the first item of that name in the index, whatever its kind, or null. Where a function
    // and its label share a name in one index, the kind has to be checked too, as the search for
    // the label "_main" does.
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
        // The options are appended right after the path, so they have to begin with a blank, as in
        // " /CFRONT". Module gets no data bytes here and therefore writes address 0 for the data
        // part.
        return Run("Data.LOAD.Ieee " + Write(ieee::Module(records)) + options);
    }
    static bool HaveFixtures() {
#ifdef ZQ7_IEEEFIX
        // One file stands for the whole set; an empty read makes the callers skip their tests.
        return !ReadBytes(CrossFixture("demo-h8300h.ieee")).empty();
#else
        return false;
#endif
    }
};

TEST_F(Ieee, ProgramsOfEachClassLoadTheMemoryAndSymbolsOfTheirCoffFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        const std::string base = CrossFixture(std::string("demo-") + cls);
        // The compiler's int has 2 bytes on every class, as the format's built-in int.
        ASSERT_EQ(Run("Data.LOAD.COFF " + base + ".coff /INT16"), "") << cls;
        // The snapshot has to be taken before the IEEE load, which replaces these symbols.
        const Snapshot coff = Take();
        const Bytes image = ReadBytes(base + ".bin");
        ASSERT_FALSE(image.empty());
        // Both files load the same image at 0x100. Overwriting it first makes the memory check
        // depend on what the IEEE load writes.
        Fill(0x100, static_cast<std::uint32_t>(image.size()));
        // No format is named in this command, so the loader also has to recognise the file; the
        // message with "(IEEE)" confirms it.
        ASSERT_EQ(Run("Data.LOAD " + base + ".ieee"), "") << cls;
        EXPECT_EQ(WIN_MessageLineText(), "file '" + base + ".ieee' (IEEE) loaded.");
        EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image) << cls;
        const Snapshot ieee = Take();
        EXPECT_EQ(ieee.functions, coff.functions) << cls;
        EXPECT_EQ(ieee.statics, coff.statics) << cls;
        EXPECT_EQ(ieee.modules, coff.modules) << cls;
        EXPECT_EQ(ieee.lines, coff.lines) << cls;
        // The functions of the COFF file lead the loop, and at() throws if the IEEE load lacks one
        // of them. The rows are compared as vectors, so their order counts, after both sides went
        // through Normalised.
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
            // The name alone is not enough: the item must be a label, since the function of the
            // same name could be met first.
            if (Text(item) == "_main" && item->kind == SYM_KIND_LABEL) label = item;
        }
        ASSERT_NE(label, nullptr) << cls;
        EXPECT_EQ(Text(label->parent), "Global");
        EXPECT_EQ(label->start, Find(SYM_IX_FUNCTIONS, "_main")->start);
    }
}

// Tags, a forward reference, a typedef, a bit field, arrays, pointers, a static local and a
// nested block: the same variables with the same types.
TEST_F(Ieee, TypesOfTheCompilerAsTheCoffFileHasThem) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    // The option /INT16 gives the COFF side 2-byte ints, so that the types of both loads can
    // agree.
    ASSERT_EQ(Run("Data.LOAD.COFF " + CrossFixture("types-h8300h.o") + " /INT16"), "");
    const Snapshot coff = Take();
    ASSERT_EQ(Run("Data.LOAD.Ieee " + CrossFixture("types-h8300h.ieee")), "");
    const Snapshot ieee = Take();
    EXPECT_EQ(Normalised(ieee.statics), Normalised(coff.statics));
    EXPECT_EQ(ieee.functions, coff.functions);
    // Stops the test here when the function is absent, before at() below would throw.
    ASSERT_EQ(ieee.locals.count("_count"), 1u);
    std::vector<std::string> want, got;
    for (const std::string& r : coff.locals.at("_count")) want.push_back(Normalised(r));
    for (const std::string& r : ieee.locals.at("_count")) got.push_back(Normalised(r));
    EXPECT_EQ(got, want);
}

}  // namespace

namespace {

using namespace ieee;

// Searches by address and kind instead of by name, because two of the encoded names are empty and
// one is replaced by the loader. An address shared by a label and a variable still gives the right
// item.
const SymbolItem* StaticAt(std::uint32_t address, std::uint8_t kind) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* item = static_cast<const SymbolItem*>(ix.items[i]);
        if (item->start == address && item->kind == kind) return item;
    }
    return nullptr;
}

// A public name: NI, its ATI with a basic type, its address.
Bytes Public(std::uint32_t index, const Bytes& name, std::uint8_t basic, std::uint32_t address) {
    // The three records, name, attributes and value, are tied together by the index, which
    // therefore has to be the same in each.
    return Cat({{IEEE_NI}, Num(index), name, {IEEE_AT, IEEE_VAR_I}, Num(index), {basic, 0}, {IEEE_AS, IEEE_VAR_I},
                Num(index), Num(address)});
}

TEST_F(Ieee, NameEncodings) {
    const std::string longName(5000, 'x');
    // The 16-bit length has its high byte first: 5000 is 0x1388, written as 13 88. The name is
    // well formed but longer than the loader takes, and the label is then called "too long" while
    // the load succeeds.
    Bytes longField{IEEE_NAME_LONG16, 5000 >> 8, 5000 & 0xFF};
    longField.insert(longField.end(), longName.begin(), longName.end());
    // Each field is paired with the name its label must get. The 16-bit length is given once with
    // and once without a pad byte in front, and both forms must read as "abc".
    const struct {
        Bytes field;
        const char* name;
    } cases[] = {
        {{IEEE_NAME_EMPTY}, ""},
        {{0}, ""},
        {{IEEE_NAME_LONG16, IEEE_NAME_LONG16_PAD, 0, 3, 'a', 'b', 'c'}, "abc"},
        {{IEEE_NAME_LONG16, 0, 3, 'a', 'b', 'c'}, "abc"},
        {{IEEE_NAME_LONG8, 2, 'd', 'e'}, "de"},
        {longField, "too long"},
    };
    Bytes externals;
    std::uint32_t address = 0x1000;
    // The index 40 is used again for each name, so the address tells the labels apart. It is
    // raised before use: the first name lies at 0x1010 and the sixth at 0x1060.
    for (const auto& c : cases) externals = Cat({externals, Public(40, c.field, IEEE_ATI_CODE, address += 0x10)});
    ASSERT_EQ(Run("Data.LOAD.Ieee " + Write(Module({}, {}, {}, externals))), "");
    // Starts again from the same value, so that the loop below walks through the same addresses in
    // the same order.
    address = 0x1000;
    for (const auto& c : cases) {
        const SymbolItem* label = StaticAt(address += 0x10, SYM_KIND_LABEL);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(Text(label), c.name);
    }
}

TEST_F(Ieee, DataRecordsFillsAndStartRegisters) {
    // Leaves 0xEE in the 64 bytes, which is how the byte after the last one loaded can be seen to
    // be untouched.
    Fill(0x2000, 64);
    // 16 and 6 bytes of 0xFF in two repeat records, then bytes of an LD record and a repeated pair.
    const Bytes data = Cat({{IEEE_SB, 1, IEEE_AS, IEEE_VAR_P, 1}, Num(0x2000),
                            {IEEE_RE, 16, IEEE_LD, 1, 0xFF, IEEE_RE, 6, IEEE_LD, 1, 0xFF},
                            {IEEE_LD, 3, 1, 2, 3}, {IEEE_RE, 2, IEEE_LD, 2, 0xAB, 0xCD},
                            {IEEE_AS, IEEE_VAR_G, IEEE_OPEN}, Num(0x2004), {IEEE_CLOSE}});
    // This public name is more than a label: its value ends up in the stack pointer checked below.
    const Bytes externals = Public(40, Name("????STACKTOP"), IEEE_ATI_WORD, 0xEFF0);
    ASSERT_EQ(Run("Data.LOAD.Ieee " + Write(Module({}, data, {}, externals))), "");
    // The repeats give 16 + 6 = 22 bytes of 0xFF, the plain load 3 bytes and the doubled pair 4,
    // so 29 bytes are written. The thirtieth must still hold the fill value, which shows that no
    // repeat runs one too far.
    const Bytes want = Cat({Bytes(22, 0xFF), {1, 2, 3, 0xAB, 0xCD, 0xAB, 0xCD, 0xEE}});
    EXPECT_EQ(Memory(0x2000, static_cast<std::uint32_t>(want.size())), want);
    // The registers are read back before they are compared, so the values checked are those the
    // load has set.
    LINK_ReadRegisters(0, LINK_Registers(0), 1);
    EXPECT_EQ(LINK_Registers(0).w[24], 0xEFF0u) << "the stack top";
    EXPECT_EQ(LINK_Registers(0).w[27], 0x2004u) << "the start address";
}

// With a data part the memory is written before any debug information is read: a broken debug
// record fails the load and leaves the bytes written; the second pass stops at the data part.
TEST_F(Ieee, DataPartFirstAndTheSecondPassEndsAtTheDataPart) {
    Fill(0x3000, 4);
    const Bytes data = Cat({{IEEE_SB, 1, IEEE_AS, IEEE_VAR_P, 1}, Num(0x3000), {IEEE_LD, 2, 0x12, 0x34}});
    const Bytes good = Cat({Block(IEEE_BB_MODULE, "m.c"), End()});
    ASSERT_EQ(Run("Data.LOAD.Ieee " + Write(Module(good, data))), "");
    EXPECT_EQ(Memory(0x3000, 2), (Bytes{0x12, 0x34}));
    // The module is named after its source without the extension: "m.c" gives "m".
    EXPECT_NE(Find(SYM_IX_MODULES, "m"), nullptr);

    // Wipes the bytes of the first load; otherwise they would satisfy the last check even if the
    // failing load wrote none.
    Fill(0x3000, 4);
    // The module block opens properly and is followed by a byte that begins no record accepted
    // there, so the failure comes in the debug part, after the data.
    const Bytes bad = Cat({Block(IEEE_BB_MODULE, "m.c"), {0xE3}});
    EXPECT_EQ(Run("Data.LOAD.Ieee " + Write(Module(bad, data))), "#load_wrongitem");
    EXPECT_EQ(Memory(0x3000, 2), (Bytes{0x12, 0x34})) << "code already written stays";
}

// Loads modules that break one rule each and expects the error key given beside them. The first
// two hold the same load record of 128 bytes, once in the debug part and once in the data part,
// and both must refuse it. Later cases break the nesting of blocks, a type record or the end of
// the file.
TEST_F(Ieee, MalformedModulesFailWithTheirKey) {
    const Bytes module = Cat({Block(IEEE_BB_MODULE, "m.c"), End()});
    const struct {
        Bytes file;
        const char* key;
    } cases[] = {
        {Module(Cat({{IEEE_SB, 1, IEEE_AS, IEEE_VAR_P, 1, 0}, {IEEE_LD, 128}, Bytes(128, 0)}), Bytes{}), "#load_wrongitem"},
        {Module({}, Cat({{IEEE_SB, 1, IEEE_AS, IEEE_VAR_P, 1, 0, IEEE_LD, 128}, Bytes(128, 0)})), "#load_wrongitem"},
        {Module(Cat({module, {0xF3}})), "#load_wrongitem"},
        {Module(Cat({Block(0, "x")})), "#load_wrongitem"},
        {Module(Cat({Block(IEEE_BB_SOURCE, "x.c")})), "#load_wrongitem"},  // no module
        {Module(Cat({Block(IEEE_BB_MODULE, "m.c"), {IEEE_AT, IEEE_VAR_N, 40, 0, 99}})), "#load_wrongitem"},
        {Module(Cat({{IEEE_TY, 0x81, 0xFF, 0x00, 0, 'S'}})), "#load_wrongitem"},  // no 0xCE
        {Module(Cat({{IEEE_TY, 0x81, 0xFF, IEEE_TY_FORM, 0, '~'}})), "#load_wrongitem"},
        {Module(Cat({{IEEE_TY}, Num(600000), {IEEE_TY_FORM, 0, 'V'}})), "#load_typeov"},
        {[&] {
             // The last three bytes are the module end, the block end and the "c" of "m.c".
             // Without them the file stops inside the name, so the loader reports the end of the
             // file and not a wrong record.
             Bytes b = Module(module);
             b.resize(b.size() - 3);
             return b;
         }(), "#FILE_ERREOF"},
        {Bytes{0xE1, 0, 0}, "#load_wrongitem"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Starts every case from the same state: this load has no /NoClear and so leaves the COFF
        // program alone in the table, whatever the case before did.
        ASSERT_EQ(Run("Data.LOAD.COFF " + CrossFixture("demo-h8300h.coff")), "");
        const int programs = SYM_ProgramCount();
        // The option /NoClear keeps the COFF program. A failed load has to take away its own
        // program, so the count must come back to the value from before.
        EXPECT_EQ(Run("Data.LOAD.Ieee " + Write(c.file) + " /NoClear"), c.key) << n;
        EXPECT_EQ(SYM_ProgramCount(), programs) << n << ": the program loaded before stays, the broken one goes";
        ++n;
    }
}

TEST_F(Ieee, DetectedByItsFirstByte) {
    // The extension .abs does not name the format, so the content has to decide.
    ASSERT_EQ(Run("Data.LOAD " + Write(Module(Cat({Block(IEEE_BB_MODULE, "m.c"), End()})), "t.abs")), "");
    EXPECT_NE(WIN_MessageLineText().find("(IEEE) loaded."), std::string::npos) << WIN_MessageLineText();
    // The format name may be shortened to its first letter.
    ASSERT_EQ(Run("Data.LOAD.I " + Write(Module(Cat({Block(IEEE_BB_MODULE, "m.c"), End()})))), "");
}

}  // namespace

namespace {

using namespace ieee;

// Wraps the records in a block for one source and closes it, so the body has to be balanced: a
// block opened in it needs its own End.
Bytes Unit(const Bytes& body, const std::string& path = "t.c") { return Cat({Block(IEEE_BB_UNIT_TYPES, path), body, End()}); }
// A global variable of a type.
Bytes Global(std::uint32_t index, const std::string& name, std::uint32_t type, std::uint32_t address) {
    // The address follows in a record of its own, which must carry the same index as the name and
    // the attributes.
    return Atn(index, name, type, IEEE_ATN_GLOBAL, Asn(index, address));
}
// Accepts variables only, because the type field is read from the item and an item of another kind
// may have the same name. The result is null when there is no such variable.
const HllType* TypeOfStatic(const char* name) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* item = static_cast<const SymbolTyped*>(ix.items[i]);
        if (Text(item) == name && item->kind == SYM_KIND_VARIABLE) return item->type;
    }
    return nullptr;
}
// The name has a length of its own and is not taken as zero-terminated. A null type or a type
// without a name gives an empty string, so a comparison fails instead of crashing.
std::string TypeName(const HllType* t) { return t && t->name ? std::string(t->name, t->nameLength) : ""; }

// A function f at 0x100..0x11F returning nothing, with the locals given.
Bytes Function(const Bytes& locals) {
    // Type 256 has to come before the block that refers to it. The End value is the last address
    // of the function, 0x11F, and not the one after it.
    return Cat({Type(256, "", 'X', Cat({Num(0), Num(IEEE_T_VOID), Num(0)})),
                Block(IEEE_BB_FUNCTION, "_f", Cat({Num(0), Num(256), Num(0x100)})), locals, End(0x11F)});
}

TEST_F(Ieee, RegisterVariablesAndLifetimes) {
    // The number at the end of the first three records is the register as the format counts it;
    // the loader must translate it into its own code.
    const Bytes locals = Cat({Atn(40, "r3", IEEE_T_INT, IEEE_ATN_REGISTER, Num(3)),
                              Atn(41, "r18", IEEE_T_INT, IEEE_ATN_REGISTER, Num(18)),
                              Atn(42, "r30", IEEE_T_INT, IEEE_ATN_REGISTER, Num(30)),
                              // A lifetime in register 40: out of the table, warned and skipped.
                              {IEEE_AT, IEEE_VAR_N, 40, 0, IEEE_ATN_LIFETIME, 4, 40}});
    ASSERT_EQ(LoadDebug(Unit(Function(locals))), "");
    EXPECT_NE(WIN_MessageLineText().find(" with warnings"), std::string::npos) << WIN_MessageLineText();
    const auto* f = static_cast<const FunctionRecord*>(Find(SYM_IX_FUNCTIONS, "_f"));
    ASSERT_NE(f, nullptr);
    std::map<std::string, std::uint32_t> codes;
    // The locals follow the function's scope item in the chain up to the next block. For a
    // register variable the start field holds the register code instead of an address.
    for (const SymbolItem* l = f->scope->next; l && l->kind != SYM_KIND_BLOCK; l = l->next) codes[Text(l)] = l->start;
    // The codes do not follow the numbers in step, 3 giving 43 and 18 giving 10, and register 30
    // gives 0.
    EXPECT_EQ(codes, (std::map<std::string, std::uint32_t>{{"r3", 43}, {"r18", 10}, {"r30", 0}}));
}

TEST_F(Ieee, LineRecordsChainedInAddressOrderAndNestedSources) {
    // Builds one function with four line records, 10, 12, 12 and 11, in rising address order. The
    // nested blocks are put in before the source block closes, so the loader meets them inside
    // "t.c".
    const auto lines = [](const Bytes& nested) {
        return Unit(Cat({Function({}), Block(IEEE_BB_SOURCE, "t.c"), Line(10, 9, 0x100), Line(12, 11, 0x104),
                         Line(12, 11, 0x108), Line(11, 10, 0x10C), nested, End()}));
    };
    ASSERT_EQ(LoadDebug(lines({}), " /NoPuzzled"), "");
    EXPECT_EQ(Take().lines, (std::set<std::string>{"100 1-10 t.c", "104 11-12 t.c"}));
    ASSERT_EQ(LoadDebug(lines({})), "");
    // By default each record keeps its own line and address, so the repeated 12 and the step back
    // to 11 both stay.
    EXPECT_EQ(Take().lines, (std::set<std::string>{"100 10-10 t.c", "104 12-12 t.c", "108 12-12 t.c", "10C 11-11 t.c"}));

    // Both nested blocks lie behind the four outer lines, at 0x110 and 0x114. One names another
    // file and the other the same file, as the options treat the two differently.
    const Bytes other = Cat({Block(IEEE_BB_SOURCE, "inc.h"), Line(3, 2, 0x110), End()});
    const Bytes same = Cat({Block(IEEE_BB_SOURCE, "t.c"), Line(20, 19, 0x114), End()});
    ASSERT_EQ(LoadDebug(lines(Cat({other, same}))), "");
    EXPECT_EQ(Take().lines.size(), 5u) << "the other file's lines are dropped without /INCLUDE";
    ASSERT_EQ(LoadDebug(lines(Cat({other, same})), " /INCLUDE"), "");
    EXPECT_EQ(Take().lines.count("110 3-3 inc.h"), 1u);
    ASSERT_EQ(LoadDebug(lines(Cat({other, same})), " /NOINLINE"), "");
    EXPECT_EQ(Take().lines.size(), 4u) << "the nested block of the same file is dropped too";
}

TEST_F(Ieee, CfrontNamesTheModuleAfterItsSource) {
    // The module block and the source inside it have different names, so the result shows which of
    // the two the loader used.
    const Bytes unit = Cat({Block(IEEE_BB_MODULE, "x.c"), Block(IEEE_BB_SOURCE, "src/deep/file.cc"), Line(1, 0, 0x100), End(), End()});
    ASSERT_EQ(LoadDebug(unit), "");
    EXPECT_NE(Find(SYM_IX_MODULES, "x"), nullptr);
    ASSERT_EQ(LoadDebug(unit, " /CFRONT"), "");
    // The directories and the extension are taken off: "src/deep/file.cc" gives "file".
    EXPECT_NE(Find(SYM_IX_MODULES, "file"), nullptr);
}

TEST_F(Ieee, TypeRecords) {
    // A structure record has its size, then name, type and offset for each member. The array
    // record has the element type and the highest index, so 9 means ten elements. The variables
    // after the types show the result of each record, since TypeOfStatic reaches a type through
    // its variable. The types 33, 34 and 99 are used without a record of their own.
    const Bytes body = Cat({
        Type(300, "", 'S', Cat({Num(4), Name("x"), Num(IEEE_T_INT), Num(0), Name("y"), Num(IEEE_T_INT), Num(2)})),
        Type(301, "point", 'S', Cat({Num(2), Name("x"), Num(IEEE_T_INT), Num(0)})),
        Type(302, "", 'E', Cat({{2}, Name("A"), Name("B"), Name("C")})),
        Type(303, "", 'Z', Cat({Num(IEEE_T_UCHAR), Num(9)})),
        // A typedef of a type defined after it.
        Type(304, "later_t", 'T', Num(305)),
        Type(305, "later", 'S', Cat({Num(6), Name("a"), Num(IEEE_T_LONG), Num(0), Name("b"), Num(IEEE_T_SHORT), Num(4)})),
        Global(40, "_anon", 300, 0x200), Global(41, "_point", 301, 0x210), Global(42, "_e", 302, 0x220),
        Global(43, "_bytes", 303, 0x230), Global(44, "_later", 304, 0x240), Global(45, "_pc", 34, 0x250),
        Type(306, "", 'S', Cat({Num(2), Name("o"), Num(99), Num(0)})),
        Global(46, "_pv", 33, 0x260), Global(47, "_odd", 306, 0x270),
    });
    ASSERT_EQ(LoadDebug(Unit(body)), "");
    EXPECT_EQ(TypeName(TypeOfStatic("_anon")), "struct");
    EXPECT_EQ(TypeName(TypeOfStatic("_point")), "struct point");
    const HllType* e = TypeOfStatic("_e");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->typeKind, 9);
    // The low part counts the three constants, and the bit above them is a flag kept in the same
    // field.
    EXPECT_EQ(e->count, 3u | 0x2000000u);
    EXPECT_EQ(e->size, 2u);
    const auto* constants = static_cast<const HllEnumConstant*>(e->kindData);
    // The record gives names without values, so the constants are numbered from 0 and "C" gets 2.
    EXPECT_EQ(constants[2].value, 2);
    EXPECT_EQ(std::string(constants[2].name, constants[2].nameLength), "C");
    // Ten elements of one byte: the highest index 9 plus one.
    EXPECT_EQ(TypeOfStatic("_bytes")->size, 10u);
    EXPECT_EQ(TypeOfStatic("_bytes")->typeKind, 4);
    const HllType* later = TypeOfStatic("_later");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->typeKind, 6) << "the typedef was completed with the structure";
    // The size and the two members below belong to type 305, which the loader had not yet read
    // when it met the typedef.
    EXPECT_EQ(later->size, 6u);
    EXPECT_EQ(later->count, 2u);
    const HllType* pc = TypeOfStatic("_pc");
    ASSERT_TRUE(pc && TypeOfStatic("_pv"));
    EXPECT_EQ(pc->typeKind, 1);
    // The index 34 has no record, yet it gives a 4-byte pointer to char, and 33 gives one to void.
    EXPECT_EQ(pc->size, 4u);
    EXPECT_EQ(TypeName(static_cast<const HllType*>(pc->kindData)), "char");
    EXPECT_EQ(TypeName(static_cast<const HllType*>(TypeOfStatic("_pv")->kindData)), "void");
    // An index without a built-in type: a plain type named by its digits.
    ASSERT_NE(TypeOfStatic("_odd"), nullptr);
    // Type 99 is reached as the first member of the structure, as no variable has it directly.
    const HllType* odd = static_cast<const HllMember*>(TypeOfStatic("_odd")->kindData)[0].type;
    EXPECT_EQ(odd->typeKind, 0);
    // The digits are filled up to three, so 99 becomes "099".
    EXPECT_EQ(TypeName(odd), "099");

    ASSERT_EQ(LoadDebug(Unit(body), " /NOCLR /CFRONT"), "");
    // The same three constants took 2 bytes in the load without these options.
    EXPECT_EQ(TypeOfStatic("_e")->size, 1u);
    EXPECT_EQ(TypeName(TypeOfStatic("_point")), "point") << "C++ names its classes without the keyword";
    EXPECT_EQ(TypeName(TypeOfStatic("_anon")), "struct");
}

}  // namespace

namespace {

// ---- C++ class records ------------------------------------------------------------------------------

const SymbolItem* Static(const char* name) {
    // Takes items of every kind, unlike TypeOfStatic, so a caller that reads the type must know
    // that the name belongs to a variable. The result is null when the name is not there.
    const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
    for (std::uint32_t i = 0; i < ix.count; ++i)
        if (Text(static_cast<const SymbolItem*>(ix.items[i])) == name) return static_cast<const SymbolItem*>(ix.items[i]);
    return nullptr;
}

TEST_F(Ieee, ClassRecordsRewriteStructuresReferencesAndMemberFunctions) {
    // These are the plain types before the class records change them. Square holds its base as an
    // ordinary member "__b_Shape" at offset 0, type 302 is a member function of "Shape", and 303
    // is a pointer that later becomes a reference.
    const Bytes types = Cat({
        Type(300, "Shape", 'S', Cat({Num(4), Name("x"), Num(IEEE_T_INT), Num(0), Name("y"), Num(IEEE_T_INT), Num(2)})),
        Type(301, "Square", 'S', Cat({Num(6), Name("__b_Shape"), Num(300), Num(0), Name("side"), Num(IEEE_T_INT), Num(4)})),
        Type(302, "", 'x', Cat({Num(0), Num(0), Num(0), Num(IEEE_T_VOID), Num(0), Num(0), Name("Shape")})),
        Type(303, "", 'P', Num(300)), Type(304, "", 'X', Cat({Num(0), Num(IEEE_T_VOID), Num(0)})),
    });
    // The class records name structures, members and variables instead of giving indexes, so they
    // work on what was loaded before them and stand last in the debug part.
    const Bytes classes = Cat({
        ClassRecord('T', {Value('s'), Field("Shape"), Value('d'), Value(0), Field("x"), Field("x"), Value('d'), Value(2), Field("y"),
                          Field("y"), Value('m'), Value(0), Field("__ct"), Field("__ct__5ShapeFv"), Value(0), Value('m'), Value(0),
                          Field("__dt"), Field("__dt__5ShapeFv"), Value(1), Value('v'), Value(0), Field("area"),
                          Field("area__5ShapeFv"), Value(1), Value(0)}),
        ClassRecord('T', {Value('s'), Field("Square"), Value('b'), Value(0), Field("Shape"), Value(0), Field("__b_Shape"), Value('d'),
                          Value(0), Field("side"), Field("side"), Value('d'), Value(0), Field("gone"), Field("gone")}),
        // A class whose structure is missing is read over.
        ClassRecord('T', {Value('s'), Field("Circle"), Value('d'), Value(0), Field("r"), Field("r")}),
        ClassRecord('R', {Value(0), Field("_shape")}),
    });
    // The function "Shape" has the name of the class on purpose of the lookup: the name alone does
    // not say which of the two items is meant when "_area" is bound to its class.
    const Bytes debug = Cat({Block(IEEE_BB_MODULE, "shapes.cc"), types, Global(40, "_shape", 303, 0x400),
                             Block(IEEE_BB_FUNCTION, "Shape", Cat({Num(0), Num(304), Num(0x200)})), End(0x20F),
                             Block(IEEE_BB_FUNCTION, "_area", Cat({Num(0), Num(302), Num(0x100)})),
                             Atn(41, "p", 303, IEEE_ATN_AUTO, Num(4)),
                             // Reference parameters: one entry of kind 4 (no value from this compiler), parameter 1.
                             ClassRecord('B', {Field("_area"), Value(1), Value(4), Value(1)}, IEEE_ATN_MISC_PROCEDURE), End(0x11F),
                             classes, End()});
    ASSERT_EQ(LoadDebug(debug), "") << LOAD_MessageArgument(1);
    EXPECT_NE(WIN_MessageLineText().find("with warnings"), std::string::npos) << "the member gone is not in Square";
    const auto* shape = static_cast<const SymbolTyped*>(Static("_shape"));
    ASSERT_TRUE(shape && shape->type);
    // The variable was declared with the pointer type 303; the record 'R' turned it into kind 20
    // while its target stayed the same structure.
    EXPECT_EQ(shape->type->typeKind, 20) << "a reference to Shape";
    const auto* cls = static_cast<const HllType*>(shape->type->kindData);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(std::string(cls->name, cls->nameLength), "Shape");
    const HllClassHeader* h = SYM_ClassHeader(cls);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->baseCount, 0);
    ASSERT_EQ(h->methodCount, 3);
    std::vector<std::string> methods;
    for (int i = 0; i < h->methodCount; ++i)
        methods.push_back(std::string(h->methods[i].name, h->methods[i].nameLength) + "/" + std::to_string(h->methods[i].flags) + "/" +
                          std::to_string(h->methods[i].vtableIndex));
    // Each row is name, flags and virtual table index. The names "__ct" and "__dt" become "Shape"
    // and "~Shape", and "area" alone has the virtual flag 4 and an index of 1.
    EXPECT_EQ(methods, (std::vector<std::string>{"Shape/0/0", "~Shape/2/0", "area/4/1"}));
    ASSERT_EQ(cls->count, 2u);
    const auto* m = static_cast<const HllMember*>(cls->kindData);
    EXPECT_EQ(std::string(m[1].name, m[1].nameLength), "y");
    EXPECT_EQ(m[1].attributes, 0x01) << "protected";
    // Offsets in the record are bytes and in the member bits: 2 * 8 = 16.
    EXPECT_EQ(m[1].bitOffset, 16u);

    const SymIndex& tx = SYM_GetIndex(SYM_IX_TYPES);
    const HllType* square = nullptr;
    // Class names are compared without "struct", since the class record has taken the keyword
    // away.
    for (std::uint32_t i = 0; i < tx.count; ++i)
        if (const auto* t = static_cast<const HllType*>(tx.items[i]); std::string(t->name, t->nameLength) == "Square") square = t;
    ASSERT_NE(square, nullptr);
    const HllClassHeader* sh = SYM_ClassHeader(square);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->baseCount, 1);
    const auto* sm = static_cast<const HllMember*>(square->kindData);
    ASSERT_GE(square->count, 2u);
    // The member "__b_Shape" now has the name of the base. The row of its type shows kind 6, a
    // size of 4 bytes and 2 members, which is Shape as declared.
    EXPECT_EQ(std::string(sm[0].name, sm[0].nameLength) + " " + TypeRow(sm[0].type, 0), "Shape 6/4/2");
    EXPECT_EQ(std::string(sm[1].name, sm[1].nameLength) + " @" + std::to_string(sm[1].bitOffset), "side @32");

    // The function of the member function type is bound to its class's item.
    const SymbolItem* area = Static("_area");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->itemClass, 68);
    ASSERT_NE(area->parent, nullptr);
    EXPECT_EQ(Text(area->parent), "Shape");
    // The reference parameter.
    const SymbolItem* p = nullptr;
    // The locals form one linked chain, so it is followed to its end to find "p".
    for (const SymbolItem* i = SYM_FirstLocal(); i; i = i->next)
        if (Text(i) == "p") p = i;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<const SymbolTyped*>(p)->type->typeKind, 20);

    // A field that is neither a value nor a name is malformed.
    EXPECT_EQ(LoadDebug(Cat({types, Cat({{IEEE_AT, IEEE_VAR_N, 0, 0, IEEE_ATN_MISC_MODULE}, Num(IEEE_MISC_CLASS), Num(5), Num(0), Value('T'),
                                        Value('s'), {IEEE_NN}})})),
              "#load_wrongitem");
}

TEST_F(Ieee, VirtualBasesAndPointersToMembers) {
    const Bytes types = Cat({
        Type(310, "Base", 'S', Cat({Num(2), Name("a"), Num(IEEE_T_INT), Num(0)})),
        Type(312, "", 'P', Num(310)),
        // Derived reaches its virtual base through PBase and holds its object as OBase.
        Type(311, "Derived", 'S', Cat({Num(8), Name("PBase"), Num(312), Num(0), Name("d"), Num(IEEE_T_INT), Num(2), Name("OBase"),
                                       Num(310), Num(4)})),
        Type(313, "", 'P', Num(IEEE_T_INT)),
    });
    // The value 2 after 'b' makes Base a virtual base. In the 'z' records the last value selects
    // the kind: 0 a pointer to a data member, 10 one to a member function.
    const Bytes classes = Cat({
        ClassRecord('T', {Value('s'), Field("Derived"), Value('b'), Value(2), Field("Base"), Value(0), Field("PBase"), Value('d'),
                          Value(0), Field("d"), Field("d")}),
        ClassRecord('z', {Field("_pm"), Field("pm"), Field("Base"), Value(0)}),
        ClassRecord('z', {Field("_pf"), Field("pf"), Field("Base"), Value(10)}),
        ClassRecord('z', {Field("_px"), Field("px"), Field("Base"), Value(5)}),  // no kind of pointer to member
        ClassRecord('z', {Field("__pm"), Field("pm"), Field("Base"), Value(0)}),  // the compiler's own
    });
    const Bytes debug = Cat({Block(IEEE_BB_MODULE, "vb.cc"), types, Global(40, "_pm", 313, 0x400), Global(41, "_pf", 313, 0x404),
                             Global(42, "_px", 313, 0x408), Global(43, "__pm", 313, 0x40C), classes, End()});
    ASSERT_EQ(LoadDebug(debug), "") << LOAD_MessageArgument(1);

    const SymIndex& tx = SYM_GetIndex(SYM_IX_TYPES);
    const HllType* derived = nullptr;
    const HllType* base = nullptr;
    for (std::uint32_t i = 0; i < tx.count; ++i) {
        const auto* t = static_cast<const HllType*>(tx.items[i]);
        // The two classes are told apart by the keyword: Derived has a class record and loses it,
        // Base keeps it.
        if (TypeName(t) == "Derived") derived = t;
        if (TypeName(t) == "struct Base") base = t;  // no class record names it
    }
    ASSERT_TRUE(derived && base);
    const auto* m = static_cast<const HllMember*>(derived->kindData);
    std::vector<std::string> rows;
    for (std::uint32_t i = 0; i < derived->count; ++i)
        rows.push_back(std::string(m[i].name, m[i].nameLength) + "/" + std::to_string(m[i].attributes));
    // The base first, the data member, then what the base is reached through, as generated entries.
    EXPECT_EQ(rows, (std::vector<std::string>{"Base/4", "d/0", "PBase/16", "OBase/16"}));
    EXPECT_EQ(m[0].type, base) << "the pointer's target";
    // Two indexes share the field: 2 is "PBase" in the rows above and 3, shifted by 16 bits, is
    // "OBase". A change in the order of the members changes this value too.
    EXPECT_EQ(m[0].bitOffset, 2u | 3u << 16) << "the pointer member's index, the object entry's above";

    const HllType* pm = TypeOfStatic("_pm");
    const HllType* pf = TypeOfStatic("_pf");
    ASSERT_TRUE(pm && pf);
    EXPECT_EQ(pm->typeKind, 25);
    // The class is compared by pointer, so it must be the loaded type itself and not a copy with
    // the same name.
    EXPECT_EQ(pm->memberClass, base);
    ASSERT_NE(pm->kindData, nullptr);
    EXPECT_EQ(static_cast<const HllType*>(pm->kindData)->typeKind, 2) << "still pointing at int";
    EXPECT_EQ(pf->typeKind, 26);
    EXPECT_EQ(pf->memberClass, base);
    // Both stay plain pointers of kind 1: the value 5 selects no kind, and the record of "__pm" is
    // passed over although its value 0 is a valid one.
    EXPECT_EQ(TypeOfStatic("_px")->typeKind, 1);
    EXPECT_EQ(TypeOfStatic("__pm")->typeKind, 1);
}


// The cross compiler's classes (an object file) with the class records the writer makes of them.
TEST_F(Ieee, ClassesOfTheCrossCompiler) {
#ifndef ZQ7_COFFCPPFIX_DIR
    GTEST_SKIP() << "the H8 C++ compiler is not installed";
#else
    const std::string f = std::string(ZQ7_COFFCPPFIX_DIR) + "/classes.ieee";
    ASSERT_EQ(Run("Data.LOAD.Ieee " + f), "") << LOAD_MessageArgument(1);
    const SymIndex& tx = SYM_GetIndex(SYM_IX_TYPES);
    auto find = [&](const char* name) -> const HllType* {
        for (std::uint32_t i = 0; i < tx.count; ++i)
            if (const auto* t = static_cast<const HllType*>(tx.items[i]); TypeName(t) == name && t->typeKind == 6) return t;
        return nullptr;
    };
    const HllType* shape = find("Shape");
    const HllType* square = find("Square");
    ASSERT_TRUE(shape && square) << "the classes lose their keyword";
    auto members = [](const HllType* t) {
        std::vector<std::string> rows;
        const auto* m = static_cast<const HllMember*>(t->kindData);
        for (std::uint32_t i = 0; i < t->count; ++i) rows.push_back(std::string(m[i].name, m[i].nameLength) + "/" + std::to_string(m[i].attributes));
        return rows;
    };
    auto methods = [](const HllType* t) {
        std::vector<std::string> rows;
        const HllClassHeader* h = SYM_ClassHeader(t);
        // A type without a class header gives no rows, so the comparison fails without following a
        // null pointer.
        for (int i = 0; h && i < h->methodCount; ++i)
            rows.push_back(std::string(h->methods[i].name, h->methods[i].nameLength) + "/" + std::to_string(h->methods[i].flags & 0x04));
        // Sorted so that the check does not depend on the order in which the compiler lists the
        // methods.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    EXPECT_EQ(members(shape), (std::vector<std::string>{"__vptr/16", "width/0", "tag/0", "count/40"}));
    EXPECT_EQ(methods(shape), (std::vector<std::string>{"Shape/0", "area/4", "getWidth/0"})) << "the constructor takes the class's name";
    ASSERT_NE(SYM_ClassHeader(shape), nullptr);
    // An index into the members: entry 0 is "__vptr" in the list above.
    EXPECT_EQ(SYM_ClassHeader(shape)->virtualTableMember, 0);
    EXPECT_EQ(SYM_ClassHeader(square)->baseCount, 1);
    // The member the base is found through stays behind, as a generated entry.
    EXPECT_EQ(members(square), (std::vector<std::string>{"Shape/0", "height/0", "Shape/16"}));
    EXPECT_EQ(static_cast<const HllMember*>(square->kindData)[0].type, shape) << "the base's type";
    EXPECT_EQ(methods(square), (std::vector<std::string>{"Square/0", "area/4"}));
#endif
}

}  // namespace
