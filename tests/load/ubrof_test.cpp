// The UBROF loader: the cross compiler's programs rewritten in the format (older record forms and
// the forms with location lists) load the memory and the symbols of their COFF files;
// hand-written record streams show code merging, scopes, segments, types and malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "load/load_fixture.h"
#include "load/symbol_snapshot.h"
#include "load/ubrof/ubrof_format.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace snapshot;

class Ubrof : public LoadFixture {
protected:
    std::string Write(const Bytes& b, const char* name = "t.dbg") const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    static bool HaveFixtures() {
#ifdef ZQ7_UBROFFIX
        return !ReadBytes(CrossFixture("demo-h8300h-v6.dbg")).empty();
#else
        return false;
#endif
    }
};

TEST_F(Ubrof, ProgramsOfEachClassLoadTheMemoryAndSymbolsOfTheirCoffFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        const std::string base = CrossFixture(std::string("demo-") + cls);
        ASSERT_EQ(Run("Data.LOAD.COFF " + base + ".coff /INT16"), "") << cls;
        const Snapshot coff = Unprefixed(Take());
        const Bytes image = ReadBytes(base + ".bin");
        for (const char* version : {"-v6", "-v7", "-v9"}) {
            SCOPED_TRACE(std::string(cls) + version);
            Fill(0x100, static_cast<std::uint32_t>(image.size()));
            const std::string file = base + version + ".dbg";
            ASSERT_EQ(Run("Data.LOAD " + file), "");
            EXPECT_EQ(WIN_MessageLineText(), "file '" + file + "' (UBROF) loaded.");
            EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image);
            const Snapshot ubrof = Take();
            EXPECT_EQ(ubrof.functions, coff.functions);
            EXPECT_EQ(Normalised(ubrof.statics), Normalised(coff.statics));
            EXPECT_EQ(ubrof.modules, coff.modules);
            EXPECT_EQ(ubrof.lines, coff.lines);
            for (const auto& [function, rows] : coff.locals) {
                std::vector<std::string> want, got;
                for (const std::string& r : rows) want.push_back(Normalised(r));
                for (const std::string& r : ubrof.locals.at(function)) got.push_back(Normalised(r));
                EXPECT_EQ(got, want) << function;
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(Ubrof, TypesOfTheCompilerAsTheCoffFileHasThem) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    ASSERT_EQ(Run("Data.LOAD.COFF " + CrossFixture("types-h8300h.o") + " /INT16"), "");
    const Snapshot coff = Unprefixed(Take());
    for (const char* file : {"types-h8300h-v6.dbg", "types-h8300h-v7.dbg", "types-h8300h-v9.dbg"}) {
        ASSERT_EQ(Run("Data.LOAD.Ubrof " + CrossFixture(file)), "") << file;
        const Snapshot ubrof = Take();
        EXPECT_EQ(Normalised(ubrof.statics), Normalised(coff.statics)) << file;
        EXPECT_EQ(ubrof.functions, coff.functions) << file;
        ASSERT_EQ(ubrof.locals.count("count"), 1u);
        std::vector<std::string> want, got;
        // A symbol by name index takes its in-block flag from a byte of that index: with small
        // indexes a static of a block is a module static only.
        const bool named = std::string(file).find("-v9") != std::string::npos;
        for (const std::string& r : coff.locals.at("count"))
            if (!(named && r.rfind("calls ", 0) == 0)) want.push_back(Normalised(r));
        for (const std::string& r : ubrof.locals.at("count")) got.push_back(Normalised(r));
        EXPECT_EQ(got, want) << file;
    }
}

}  // namespace

namespace {

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes U16(std::uint32_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
Bytes U32(std::uint32_t v) { return Cat({U16(v >> 16), U16(v)}); }
Bytes Name(const std::string& s) {
    Bytes b(s.size() + 1, static_cast<std::uint8_t>(s.size()));
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}
Bytes Version(std::uint8_t v) { return {0x4D, 0, 0, 0, UB_VERSION, v, 0, 0, 0}; }
Bytes Module(const std::string& name) { return Cat({{UB_MODULE, 0, 0, 0x10, 0, 0, 0, static_cast<std::uint8_t>(name.size())}, Bytes(name.begin(), name.end())}); }
Bytes Location(std::uint32_t address) { return Cat({{UB_LOCATION, UB_SEG_CODE}, U32(address)}); }
Bytes Code(std::uint32_t n, std::uint8_t fill) { return Cat({{UB_CODE, static_cast<std::uint8_t>(n)}, Bytes(n, fill)}); }
// A symbol: header (kind, segment, value), name, type index (and an empty location list).
Bytes Symbol(std::uint8_t kind, std::uint8_t segment, std::uint32_t value, const std::string& name, std::uint32_t type) {
    return Cat({{kind, 0, segment}, U32(value), {static_cast<std::uint8_t>(name.size())}, Bytes(name.begin(), name.end()), U16(type)});
}
Bytes Global(std::uint8_t kind, std::uint8_t segment, std::uint32_t value, const std::string& name, std::uint32_t type) {
    return Cat({{UB_GLOBAL}, Symbol(kind, segment, value, name, type), {0}});
}
Bytes Type(std::uint32_t index, std::uint8_t code, const Bytes& body) { return Cat({{UB_TYPES}, U16(index), {code}, body}); }
// A function f of type 100 (returning the type given, no parameters) at 0x100, its body at `body`.
Bytes Function(std::uint32_t result, std::uint32_t body, const Bytes& locals = {}, std::uint32_t localCount = 0) {
    return Cat({Type(100, UB_T_FUNCTION, Cat({U16(result), {0, 0}})), Global(UB_SYM_PUBLIC, UB_SEG_CODE, 0x100, "f", 100),
                Location(body), {UB_FUNCTION}, Name("f"), Bytes(8, 0), U16(localCount), locals, Code(0x20, 0x01),
                {UB_BLOCK_END}});
}
Bytes End() { return {UB_MODULE_END, 0, 0, UB_END}; }

const SymbolItem* FindIn(SymIndexKind kind, const char* name) {
    const SymIndex& ix = SYM_GetIndex(kind);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* item = static_cast<const SymbolItem*>(ix.items[i]);
        if (Text(item) == name) return item;
    }
    return nullptr;
}

TEST_F(Ubrof, CodeRecordsModulesAndMalformedStreams) {
    Fill(0x2000, 0x30);
    // Adjacent code records, a gap, and code again.
    const Bytes code = Cat({Version(6), Module("m"), Location(0x2000), Code(4, 0x11), Code(4, 0x22), Location(0x2010),
                            Code(2, 0x33), End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(code)), "");
    Bytes want(0x12, 0xEE);
    std::fill(want.begin(), want.begin() + 4, 0x11);
    std::fill(want.begin() + 4, want.begin() + 8, 0x22);
    want[0x10] = want[0x11] = 0x33;
    EXPECT_EQ(Memory(0x2000, 0x12), want);

    const struct {
        Bytes file;
        const char* key;
    } cases[] = {
        {{0x60, 0, 0, 0, UB_END}, "#load_wrongitem"},  // skipped before any skip table
        {Cat({{0x4D, 0, 0, 0, UB_VERSION, 10, 0, 0, 0}, End()}), "#load_wrongitem"},
        {Cat({Version(6), {UB_CODE, 0}, End()}), "#load_wrongitem"},
        {Cat({Version(6), Module("m"), {UB_BLOCK, 0, 0}, End()}), "#load_incons"},  // warned at the module end
        {Cat({Version(6), Module("m"), {UB_FUNCTION}, Name("g"), Bytes(10, 0), End()}), "#load_incons"},
        {Cat({Version(6), {UB_SELECT_SOURCE, 0, 5}, End()}), "#load_wrongitem"},
        {Cat({Version(6), Type(200, 0x77, {}), End()}), "#load_wrongitem"},
        {Cat({Version(6), Module("m"), Code(4, 0x11)}), "#FILE_ERREOF"},
    };
    int n = 0;
    for (const auto& c : cases) EXPECT_EQ(Run("Data.LOAD.Ubrof " + Write(c.file)), c.key) << n++;
}

TEST_F(Ubrof, SymbolsScopesAndTypes) {
    // A structure with a 3-bit field at bit position 2 of a 16-bit base at byte offset 4.
    const Bytes types = Cat({Type(101, UB_T_BITFIELD, Cat({{3, 2}, U16(UB_TI_SHORT)})),
                             Type(102, UB_T_STRUCT, Cat({Name("s"), U32(6), U16(1), U32(4), Name("f"), U16(101)})),
                             // A pointer to a type defined after its use.
                             Type(103, UB_T_POINTER, U16(104)), Type(104, UB_T_ARRAY, Cat({U16(UB_TI_CHAR), Bytes(4, 0), U16(5)}))});
    const Bytes file = Cat({Version(6), Module("m"), types,
                            Global(UB_SYM_PUBLIC, 2, 0x400, "v", 102), Global(UB_SYM_PUBLIC, 2, 0x410, "pa", 103),
                            Global(UB_SYM_STATIC, 2, 0x420, "?1", UB_TI_INT),
                            // The body starts 64 bytes behind the symbol: the symbol's address is its entry.
                            Function(UB_TI_INT, 0x140), Global(UB_SYM_PUBLIC, UB_SEG_CODE, 0x180, "?g", 100), End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file)), "");
    const auto* v = static_cast<const SymbolTyped*>(FindIn(SYM_IX_STATICS, "v"));
    ASSERT_TRUE(v && v->type && v->type->typeKind == 6);
    const auto* member = static_cast<const HllMember*>(v->type->kindData);
    EXPECT_EQ(member->bitOffset, 43u);
    EXPECT_EQ(member->bitSize, 3);
    const auto* pa = static_cast<const SymbolTyped*>(FindIn(SYM_IX_STATICS, "pa"));
    ASSERT_TRUE(pa && pa->type);
    const auto* array = static_cast<const HllType*>(pa->type->kindData);
    ASSERT_TRUE(array && array->typeKind == 4);
    EXPECT_EQ(array->size, 5u);
    EXPECT_EQ(static_cast<const HllArrayBounds*>(array->kindData)->upper, 4);
    EXPECT_EQ(FindIn(SYM_IX_STATICS, "?1"), nullptr);
    ASSERT_NE(FindIn(SYM_IX_STATICS, "?g"), nullptr);
    EXPECT_EQ(FindIn(SYM_IX_STATICS, "?g")->kind, SYM_KIND_LABEL);
    const auto* f = static_cast<const FunctionRecord*>(FindIn(SYM_IX_FUNCTIONS, "f"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->start, 0x140u);
    EXPECT_EQ(f->end, 0x15Fu);
    ASSERT_NE(FindIn(SYM_IX_STATICS, "f_entry"), nullptr);
    EXPECT_EQ(FindIn(SYM_IX_STATICS, "f_entry")->start, 0x100u);
    // An int result is returned in register code 9; after record 0xA5 in 0x0E.
    const SymbolItem* ret = f->scope->next;
    ASSERT_TRUE(ret && Text(ret) == "return");
    EXPECT_EQ(ret->start, 9u);
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(Cat({Version(6), {UB_ALT_RETURN, 0, 0, 0, 0, 0, 0}, Module("m"),
                                                  Function(UB_TI_INT, 0x100), End()}))), "");
    EXPECT_EQ(static_cast<const FunctionRecord*>(FindIn(SYM_IX_FUNCTIONS, "f"))->scope->next->start, 0x0Eu);
}

TEST_F(Ubrof, LoadOffsetsAndLowSegments) {
    const Bytes file = Cat({Version(6), Module("m"),
                            Cat({{UB_SEGMENTS, 0, 0, 0, 0, 0, 1}, {UB_SEG_LOW, 0, 0, 0, 0, 3}, Bytes{'l', 'o', 'w'}, U16(1), U32(0x7F0), U32(8)}),
                            Function(UB_TI_VOID, 0x100), End()});
    const std::string path = Write(file);
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + path), "");
    const SymIndex& sections = SYM_GetIndex(SYM_IX_SECTIONS);
    ASSERT_EQ(sections.count, 1u);
    const std::uint32_t low = static_cast<const SymbolItem*>(sections.items[0])->start;
    EXPECT_TRUE(low == 0x7FFFFF0u || low == 0x7FFF0u) << std::hex << low;
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + path + " 0x1000"), "");
    EXPECT_EQ(FindIn(SYM_IX_FUNCTIONS, "f")->start, 0x1100u) << "an offset moves the P: symbols";
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + path + " 0x1000--0x1FFF"), "");
    EXPECT_EQ(FindIn(SYM_IX_FUNCTIONS, "f")->start, 0x100u) << "a range moves none";
}

TEST_F(Ubrof, RegisterLocationsAndFixedLifetimes) {
    // A register variable with three register locations: the item keeps the first from version 7,
    // each copy's range ends where the next one starts and the last stays open.
    Bytes entries = U16(3);
    for (std::uint32_t i = 0; i < 3; ++i) entries = Cat({entries, {0, 0}, U32(0x100 + 0x10 * i), {UB_LOC_REGISTER, 0, 0}, U32(0x31 + i)});
    const Bytes local = Cat({Symbol(UB_SYM_REGISTER, 0, 0x30, "r", UB_TI_INT), entries});
    const Bytes file = Cat({Version(7), Module("m"), Type(100, UB_T_FUNCTION, Cat({U16(UB_TI_VOID), {0, 0}})),
                            Global(UB_SYM_PUBLIC, UB_SEG_CODE, 0x100, "f", 100), Location(0x100),
                            {UB_FUNCTION_LOCATIONS}, Name("f"), Bytes(8, 0), U16(1), local, Code(0x40, 1), {UB_BLOCK_END}, End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file)), "");
    const auto* f = static_cast<const FunctionRecord*>(FindIn(SYM_IX_FUNCTIONS, "f"));
    ASSERT_NE(f, nullptr);
    std::vector<std::string> ranges;
    for (const SymbolItem* i = f->scope->next; i && i->kind == SYM_KIND_VARIABLE; i = i->next) {
        const auto* l = static_cast<const SymbolLocal*>(i);
        ranges.push_back(Text(l) + " " + std::to_string(l->start) + " " + Hex(l->liveStart) + "-" + Hex(l->liveEnd));
    }
    EXPECT_EQ(ranges, (std::vector<std::string>{"r 1 100-10F", "r 2 110-11F", "r 3 120-0"}));
}

}  // namespace

namespace {

Bytes NameText(const std::string& text) { return Cat({{UB_NAME, 0, 0, 0, 0, UB_NAME_TEXT}, U32(static_cast<std::uint32_t>(text.size())), Bytes(text.begin(), text.end()), U32(0)}); }
// Record 0xCE: kind, segment, value, name index, type index, an empty location list.
Bytes Named(std::uint8_t kind, std::uint8_t segment, std::uint32_t value, std::uint32_t name, std::uint32_t type) {
    return Cat({{UB_NAMED_SYMBOL, 0, 0, 0, 0, kind, 0, segment}, U32(value), U32(name), U16(type), U16(0), {0}});
}

// The newer forms: symbols named through the name table (one through an alias), a function and a
// nested block opened by index, a register variable whose location is a register pair of the map.
TEST_F(Ubrof, NameTableScopesByIndexAndTheRegisterMap) {
    const Bytes file = Cat({Version(9), Module("m"), Type(100, UB_T_FUNCTION, Cat({U16(UB_TI_VOID), {0, 0}})),
                            NameText("f"), NameText("r"), Cat({{UB_NAME, 0, 0, 0, 0, UB_NAME_ALIAS}, U32(1), U16(0)}),
                            Named(UB_SYM_PUBLIC, UB_SEG_CODE, 0x100, 0, 100),
                            {UB_REGISTERS, 3, 0x06, 4, 5},  // two registers, 4 and 5
                            Location(0x100), Cat({{UB_SCOPE_START}, U32(0)}), Named(UB_SYM_REGISTER, 0, 0, 2, UB_TI_INT),
                            Code(4, 1), Cat({{UB_SCOPE_START}, U32(UB_NESTED_BLOCK)}), Code(4, 2), {UB_BLOCK_END},
                            Code(4, 3), {UB_BLOCK_END}, End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file)), "");
    const auto* f = static_cast<const FunctionRecord*>(FindIn(SYM_IX_FUNCTIONS, "f"));
    ASSERT_TRUE(f && f->scope);
    EXPECT_EQ(f->start, 0x100u);
    EXPECT_EQ(f->end, 0x10Bu);
    const SymbolItem* r = f->scope->next;
    ASSERT_TRUE(r && Text(r) == "r");
    EXPECT_EQ(r->start, 0x20000405u);
    const SymbolItem* nested = r->next;
    ASSERT_TRUE(nested && nested->kind == SYM_KIND_BLOCK);
    EXPECT_EQ(nested->start, 0x104u);
    EXPECT_EQ(nested->end, 0x107u);

    const struct {
        Bytes file;
        const char* what;
    } bad[] = {
        {Cat({Version(9), Named(UB_SYM_PUBLIC, UB_SEG_CODE, 0x100, 5, 0), End()}), "a name index outside the table"},
        {Cat({Version(9), Module("m"), Cat({{UB_SCOPE_START}, U32(UB_NESTED_BLOCK)}), End()}), "a nested block outside a function"},
        {Cat({Version(9), {UB_REGISTERS, 2, 0x18, 1}, End()}), "six registers"},
        {Cat({Version(9), {UB_NAME, 0, 0, 0, 0, 7}, End()}), "an entry kind 7"},
    };
    for (const auto& c : bad) EXPECT_EQ(Run("Data.LOAD.Ubrof " + Write(c.file)), "#load_wrongitem") << c.what;
}

}  // namespace

namespace {

// Types named through the name table: a structure and an enumeration whose tag, members and
// enumerators are name indexes, a typedef that takes over its target at the end of the load, and
// a tag typedef of the older forms that names its structure in place.
TEST_F(Ubrof, TypesNamedByNameIndex) {
    const Bytes members = Cat({U32(0), U32(1), U16(UB_TI_INT), U32(0), U32(2), U32(2), U16(UB_TI_LONG), U32(0)});
    const Bytes file = Cat({
        Version(9), Module("m"), NameText("pt"), NameText("x"), NameText("y"), NameText("colour"), NameText("RED"),
        NameText("list_t"), Cat({{UB_NAME, 0, 0, 0, 0, UB_NAME_EMPTY}, Bytes(8, 0)}),
        Type(101, UB_T_NAMED_STRUCT, Cat({U32(0), {0, 0, 0, 0}, U32(6), U32(2), members})),
        Type(102, UB_T_NAMED_ENUM, Cat({U16(UB_TI_UCHAR), U32(3), U32(1), U32(4), U32(7)})),
        Type(103, UB_T_NAMED, Cat({U16(101), U32(5)})),
        Type(104, UB_T_NAMED_STRUCT, Cat({U32(6), {0, 0, 0, UB_NAMED_UNION}, U32(4), U32(0)})),
        Named(UB_SYM_PUBLIC, 2, 0x400, 1, 103), Named(UB_SYM_PUBLIC, 2, 0x410, 2, 102), Named(UB_SYM_PUBLIC, 2, 0x420, 3, 104),
        End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file)), "");
    const auto* x = static_cast<const SymbolTyped*>(FindIn(SYM_IX_STATICS, "x"));
    ASSERT_TRUE(x && x->type);
    EXPECT_EQ(std::string(x->type->name, x->type->nameLength), "list_t");
    EXPECT_EQ(TypeRow(x->type), "6/6/2 {x@0:0 2/2/0} {y@16:0 2/4/0}");
    const auto* y = static_cast<const SymbolTyped*>(FindIn(SYM_IX_STATICS, "y"));
    ASSERT_TRUE(y && y->type);
    EXPECT_EQ(std::string(y->type->name, y->type->nameLength), "enum colour");
    EXPECT_EQ(TypeRow(y->type), "9/1/1 RED=7");
    EXPECT_TRUE(y->type->count & 0x2000000u) << "an unsigned base";
    const auto* u = static_cast<const SymbolTyped*>(FindIn(SYM_IX_STATICS, "colour"));
    ASSERT_TRUE(u && u->type);
    EXPECT_EQ(std::string(u->type->name, u->type->nameLength), "union");
    EXPECT_EQ(u->type->typeKind, 7);

    const Bytes tagged = Cat({Version(6), Module("m"), Type(101, UB_T_STRUCT, Cat({Name("s"), U32(2), U16(1), U32(0), Name("a"), U16(UB_TI_INT)})),
                              Global(UB_SYM_TYPENAME, 0, 0, "struct s", 101), Global(UB_SYM_PUBLIC, 2, 0x400, "v", 101), End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(tagged)), "");
    const auto* v = static_cast<const SymbolTyped*>(FindIn(SYM_IX_STATICS, "v"));
    ASSERT_TRUE(v && v->type);
    EXPECT_EQ(std::string(v->type->name, v->type->nameLength), "struct s");
    EXPECT_EQ(TypeRow(v->type), "6/2/1 {a@0:0 2/2/0}") << "the structure keeps its members";
    EXPECT_EQ(Run("Data.LOAD.Ubrof " + Write(Cat({Version(9), Module("m"), Type(101, UB_T_NAMED, Cat({U16(1), U32(9)})), End()}))),
              "#load_wrongitem") << "a name index outside the table";
}

}  // namespace

namespace {

// A file table of "f.c" (3 lines) and "h.h" (3 lines) with the map program given.
Bytes LineMap(const Bytes& program) {
    // No directories; two files {unused, name, directory 0, six unused bytes, line count}.
    Bytes body = {0, 2, 0, 3, 'f', '.', 'c', 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 'h', '.', 'h', 0, 0, 0, 0, 0, 0, 0, 3};
    body.insert(body.end(), program.begin(), program.end());
    Bytes record = {UB_LINE_MAP, static_cast<std::uint8_t>(body.size())};
    record.insert(record.end(), body.begin(), body.end());
    return record;
}
// The line-program header (unit 0, step 2, B1 -3 R1 10, B2 0 R2 1, B3 0 R3 1, opcode base 14) and
// a program of the operations given.
Bytes LinePrograms(const Bytes& ops) {
    const Bytes header = {1, 0, 1, 2, 0x7D, 10, 0, 1, 0, 1, 14};
    const Bytes program = Cat({{2, 0}, Bytes(8, 0), ops});
    return Cat({{UB_LINE_PROGRAM, static_cast<std::uint8_t>(header.size())}, header,
                {UB_LINE_PROGRAM, static_cast<std::uint8_t>(program.size())}, program});
}

TEST_F(Ubrof, LineProgramsIncludeMapsAndFramePrograms) {
    // Global line 1 is line 1 of f.c; a special operation 0x20 0x05 keeps the line and moves 922.
    Bytes file = Cat({Version(9), Module("m"), Location(0x100), LineMap({3, 1, 0, 1}),
                      LinePrograms({3, 5, 1, 0x20, 0x05}), End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file)), "");
    std::set<std::string> starts;
    for (const std::string& l : Take().lines) starts.insert(l.substr(0, l.find('-')));
    EXPECT_EQ(starts, (std::set<std::string>{"100 5", "49A 5"}));

    // Entering h.h at line 5 of f.c makes global line 6 its first line; after its three lines
    // global line 9 is line 6 of f.c again.
    file = Cat({Version(9), Module("m"), Location(0x100), LineMap({1, 5, 1, 2}),
                LinePrograms({3, 6, 1, 2, 2, 3, 3, 1}), End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file)), "");
    starts.clear();
    for (const std::string& l : Take().lines) starts.insert(l.substr(0, l.find('-')) + l.substr(l.rfind(' ')));
    EXPECT_EQ(starts, (std::set<std::string>{"100 1 h.h", "104 6 f.c"}));

    // A frame program with code factor 2 and data factor -4: 0x0E 4, 0x42, 0x0E 8.
    const Bytes frame = {2, 0, 1, 0, 2, 0x7C, 0, 0, 0, 0, 0x0E, 4, 0x42, 0x0E, 8};
    file = Cat({Version(9), Module("m"), Location(0x200), {UB_FRAMES, static_cast<std::uint8_t>(frame.size())}, frame, End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file)), "");
    const SymIndex& stacks = SYM_GetIndex(SYM_IX_STACKS);
    std::vector<std::string> records;
    for (std::uint32_t i = 0; i < stacks.count; ++i) {
        const auto* r = static_cast<const StackRecord*>(stacks.items[i]);
        records.push_back(Hex(r->address) + " " + std::to_string(static_cast<std::int32_t>(r->value)));
    }
    EXPECT_EQ(records, (std::vector<std::string>{"200 -16", "204 -32"}));
}

}  // namespace

namespace {

// The stack analysis on a prologue that pushes two 32-bit registers and calls the frame helper
// with n = 3: frame size 8 + 6, the stack variable moves down by 14; the stack records follow SP.
TEST_F(Ubrof, ExtendedStackAnalysesThePrologues) {
    const Bytes prologue = {0x01, 0x00, 0x6D, 0xF4, 0x01, 0x00, 0x6D, 0xF5, 0xFD, 3, 0x1B, 0x86, 0x69, 0x64, 0x6D, 0xF4, 0x8D, 0xFF, 0x46, 0xF6};
    const Bytes line = {UB_LINE, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    const Bytes line2 = {UB_LINE, 0, 2, 0, 2, 0, 0, 0, 0, 0};
    const Bytes file = Cat({Version(6), Module("m"), Type(100, UB_T_FUNCTION, Cat({U16(UB_TI_VOID), {0, 0}})),
                            Global(UB_SYM_PUBLIC, UB_SEG_CODE, 0x100, "f", 100), Location(0x100),
                            {UB_FUNCTION}, Name("f"), Bytes(8, 0), U16(1), Symbol(UB_SYM_STACK, 0, 0xFFFFFFFE, "v", UB_TI_INT),
                            line, {UB_CODE, static_cast<std::uint8_t>(prologue.size())}, prologue, line2,
                            Code(4, 0x00), {UB_CODE, 2, 0x54, 0x70}, {UB_BLOCK_END}, End()});
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file) + " /XSP"), "");
    const auto* f = static_cast<const FunctionRecord*>(FindIn(SYM_IX_FUNCTIONS, "f"));
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->scope, nullptr);
    ASSERT_NE(f->scope->next, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(f->scope->next->start), -2 - 14);
    const SymIndex& stacks = SYM_GetIndex(SYM_IX_STACKS);
    std::vector<std::string> records;
    for (std::uint32_t i = 0; i < stacks.count; ++i) {
        const auto* r = static_cast<const StackRecord*>(stacks.items[i]);
        records.push_back(Hex(r->address) + " " + std::to_string(static_cast<std::int32_t>(r->value)));
    }
    EXPECT_EQ(records, (std::vector<std::string>{"100 0", "104 4", "108 8", "114 14"}));
}

}  // namespace

namespace {

// A function whose range holds code the file did not load is left without analysis, with the
// loader's warning: one from 0 to the top address ends the load at once.
TEST_F(Ubrof, ExtendedStackSkipsAFunctionBeyondTheLoadedCode) {
    const Bytes file = Cat({Version(6), Module("m"), Type(100, UB_T_FUNCTION, Cat({U16(UB_TI_VOID), {0, 0}})),
                            Global(UB_SYM_PUBLIC, UB_SEG_CODE, 0, "f", 100), Location(0x100), Code(0x10, 0x01),
                            Location(0), {UB_FUNCTION}, Name("f"), Bytes(8, 0), U16(0), {UB_BLOCK_END}, End()});
    const std::string path = Write(file);
    ASSERT_EQ(Run("Data.LOAD.Ubrof " + path + " /XSP"), "");
    EXPECT_EQ(WIN_MessageLineText(), "file '" + path + "' (UBROF) loaded with warnings.");
    const auto* f = static_cast<const FunctionRecord*>(FindIn(SYM_IX_FUNCTIONS, "f"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->end, 0xFFFFFFFFu);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_STACKS).count, 1u);   // only {start, 0}
}

// Line numbers that leave the 32 bits in the include map or the line program are wrong items.
TEST_F(Ubrof, LineSumsBeyondTheIntegersAreWrongItems) {
    const Bytes big = {0xF0, 0xFF, 0xFF, 0xFF, 0x07};    // vnum 0x7FFFFFF0
    const Bytes top = {0xFF, 0xFF, 0xFF, 0xFF, 0x07};    // vnum 0x7FFFFFFF
    const Bytes half = {0x80, 0x80, 0x80, 0x80, 0x04};   // snum 2^30
    const Bytes cases[] = {
        // Two global lines of 0x7FFFFFF0 each.
        LineMap(Cat({{3}, big, {0, 0, 3}, big, {0, 0}})),
        // Line 0x7FFFFFFF of f.c at global line 1: global line 5 is beyond it.
        Cat({LineMap(Cat({{3, 1, 0}, top})), LinePrograms({3, 5, 1})}),
        // Three steps of 2^30.
        Cat({LineMap({3, 1, 0, 1}), LinePrograms(Cat({{3}, half, {3}, half, {3}, half, {1}}))}),
    };
    for (const Bytes& lines : cases) {
        const Bytes file = Cat({Version(9), Module("m"), Location(0x100), lines, End()});
        EXPECT_EQ(Run("Data.LOAD.Ubrof " + Write(file) + " /PUZZLED"), "#load_wrongitem");
    }
}

// Register variables of one block in register code 5 from 0x100, 0x120 and 0x130: with
// FIXLIFETIME each ends where the next starts and the last at the latest end of the block's ones.
TEST_F(Ubrof, FixLifetimeEndsEachRegisterAtItsSuccessor) {
    const auto located = [](const std::string& name, std::uint32_t from, std::uint32_t to) {
        Bytes list = Cat({U16(2), {0, 0}, U32(from), {UB_LOC_REGISTER, 0, 0}, U32(0x35), {0, 0}, U32(to), {7, 0, 0}, U32(0)});
        return Cat({Symbol(UB_SYM_REGISTER, 0, 0x35, name, UB_TI_INT), list});
    };
    const Bytes file = Cat({Version(7), Module("m"), Type(100, UB_T_FUNCTION, Cat({U16(UB_TI_VOID), {0, 0}})),
                            Global(UB_SYM_PUBLIC, UB_SEG_CODE, 0x100, "f", 100), Location(0x100),
                            {UB_FUNCTION_LOCATIONS}, Name("f"), Bytes(8, 0), U16(3),
                            located("a", 0x100, 0x140), located("b", 0x120, 0x170), located("c", 0x130, 0x138),
                            Code(0x80, 1), {UB_BLOCK_END}, End()});
    for (const bool fix : {false, true}) {
        ASSERT_EQ(Run("Data.LOAD.Ubrof " + Write(file) + (fix ? " /FIXLIFETIME" : "")), "");
        const auto* f = static_cast<const FunctionRecord*>(FindIn(SYM_IX_FUNCTIONS, "f"));
        ASSERT_TRUE(f && f->scope);
        std::map<std::string, std::string> ranges;
        for (const SymbolItem* i = f->scope->next; i && i->kind == SYM_KIND_VARIABLE; i = i->next) {
            const auto* l = static_cast<const SymbolLocal*>(i);
            ranges[Text(l)] = std::to_string(l->start) + " " + Hex(l->liveStart) + "-" + Hex(l->liveEnd);
        }
        if (fix) EXPECT_EQ(ranges, (std::map<std::string, std::string>{{"a", "5 100-11F"}, {"b", "5 120-12F"}, {"c", "5 130-16F"}}));
        else EXPECT_EQ(ranges, (std::map<std::string, std::string>{{"a", "5 100-13F"}, {"b", "5 120-16F"}, {"c", "5 130-137"}}));
    }
}

}  // namespace
