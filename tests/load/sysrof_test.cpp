// The SYSROF loader: the cross compiler's programs rewritten in the format (both address widths,
// both record layouts) load the memory and the symbols of their COFF files; hand-written record
// streams show the header, code, sections, scopes, lines, source files, debug symbols, types and
// malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "debug/system.h"
#include "load/load_fixture.h"
#include "load/symbol_snapshot.h"
#include "load/sysrof/sysrof_format.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace snapshot;

// Some tests compare cross-built .abs files with their COFF counterparts; the others build a byte
// stream with the helper functions below, write it, load it by command and look in the symbol
// indexes. The CPU class lives in the emulator's settings, not in the fixture, so tests that
// select the narrow class switch back to the wide one.
class Sysrof : public LoadFixture {
protected:
    // Returns the path so that the call can stand inside the command text. The default name is
    // reused and overwritten; a test that wants two files side by side passes its own name. The
    // stream is closed at the end of its statement, before the loader opens the file.
    std::string Write(const Bytes& b, const char* name = "t.abs") const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    static bool HaveFixtures() {
#ifdef ZQ7_SYSROFFIX
        // One program stands for the whole set: if it reads as empty, the comparing tests skip
        // themselves.
        return !ReadBytes(CrossFixture("demo-h8300h.abs")).empty();
#else
        return false;
#endif
    }
    // The CPU class of the program: the H8/300 with 2-byte pointers, the others with 4-byte ones.
    static void SelectClass(bool wide) {
        EMU_Settings().extendedCpu = wide ? 1 : 0;
        EMU_Settings().addressWidth = wide ? 4 : 2;
    }
};

TEST_F(Sysrof, ProgramsOfEachClassLoadTheMemoryAndSymbolsOfTheirCoffFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        SCOPED_TRACE(cls);
        SelectClass(std::string(cls) != "h8300");
        const std::string base = CrossFixture(std::string("demo-") + cls);
        ASSERT_EQ(Run("Data.LOAD.COFF " + base + ".coff /INT16"), "");
        // The snapshot holds its own strings, so it stays valid when the next load replaces the
        // symbols it was taken from.
        const Snapshot coff = Take();
        const Bytes image = ReadBytes(base + ".bin");
        ASSERT_FALSE(image.empty());
        // The COFF load has just put the same image here. Overwriting it first makes the later
        // comparison show that the SYSROF load wrote the bytes itself.
        Fill(0x100, static_cast<std::uint32_t>(image.size()));
        const std::string file = base + ".abs";
        // No format is named here, so the load also has to detect it; the message then shows which
        // one was chosen.
        ASSERT_EQ(Run("Data.LOAD " + file), "") << LOAD_MessageArgument(1);
        EXPECT_EQ(WIN_MessageLineText(), "file '" + file + "' (SYSROF) loaded.");
        EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image);
        const Snapshot sysrof = Take();
        EXPECT_EQ(sysrof.functions, coff.functions);
        // Type rows go through Normalised on both sides, because the two loaders describe some
        // pointer targets differently. Functions, modules and lines hold no type rows and are
        // compared as they are.
        EXPECT_EQ(Normalised(sysrof.statics), Normalised(coff.statics));
        EXPECT_EQ(sysrof.modules, coff.modules);
        EXPECT_EQ(sysrof.lines, coff.lines);
        // Compared function by function so that a failure names the function. The rows keep the
        // order of the symbol chain, so a changed order of locals fails too.
        for (const auto& [function, rows] : coff.locals) {
            std::vector<std::string> want, got;
            for (const std::string& r : rows) want.push_back(Normalised(r));
            for (const std::string& r : sysrof.locals.at(function)) got.push_back(Normalised(r));
            EXPECT_EQ(got, want) << function;
        }
    }
    // Puts the wide class back for the tests that rely on it, since their streams use 4-byte
    // address fields.
    SelectClass(true);
}

TEST_F(Sysrof, TypesOfTheCompilerAsTheCoffFileHasThem) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    ASSERT_EQ(Run("Data.LOAD.COFF " + CrossFixture("types-h8300h.o") + " /INT16"), "");
    const Snapshot coff = Take();
    ASSERT_EQ(Run("Data.LOAD.SysRof " + CrossFixture("types-h8300h.abs")), "") << LOAD_MessageArgument(1);
    const Snapshot sysrof = Take();
    EXPECT_EQ(Normalised(sysrof.statics), Normalised(coff.statics));
    EXPECT_EQ(sysrof.functions, coff.functions);
    std::vector<std::string> want, got;
    // The locals of one function are compared in order, with return rows reduced to a common form
    // by Normalised. A missing function makes at() throw, which fails the test.
    for (const std::string& r : coff.locals.at("_count")) want.push_back(Normalised(r));
    for (const std::string& r : sysrof.locals.at("_count")) got.push_back(Normalised(r));
    EXPECT_EQ(got, want);
}

}  // namespace

namespace {

// ---- A writer of hand-made record streams (4-byte address fields, the 0x32 layouts) ---------------

Bytes Cat(std::initializer_list<Bytes> parts) {
    // Parts are joined in the order given. An empty part adds nothing, which lets the builders
    // below take optional pieces that default to {}.
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The high byte comes first, so 0x1234 becomes 12 34. Bits above the low 16 are cut off by the
// casts; U32 relies on that for its lower half.
Bytes U16(std::uint32_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
Bytes U32(std::uint32_t v) { return Cat({U16(v >> 16), U16(v)}); }
// The vector is first filled with the length and the text is then copied over everything but the
// first byte, so "P" becomes 01 50. The length must fit one byte, so a name can have at most 255
// characters.
Bytes Name(const std::string& s) {
    Bytes b(s.size() + 1, static_cast<std::uint8_t>(s.size()));
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}
Bytes Rec(std::uint8_t type, const Bytes& data, bool last = true) {
    // The length byte counts the whole record: type, length, data and the closing zero. An empty
    // record therefore has length 3, and data can be at most 252 bytes before the length wraps.
    // Passing last as false leaves SR_LAST off, which marks a record that the next one continues.
    return Cat({{static_cast<std::uint8_t>(type | (last ? SR_LAST : 0)), static_cast<std::uint8_t>(data.size() + 3)}, data, {0}});
}
// The fields that matter are set in 24 zero bytes: the unit count at 13 and 14, high byte first,
// the CPU code at 17 and the address width in bits at 21. The empty record of type 0 in front
// gives the file the first byte 0x80 by which the format is detected.
Bytes Header(std::uint32_t units = 1, std::uint8_t cpu = SR_CPU_LONG, std::uint8_t width = 32) {
    Bytes h(24, 0);
    h[13] = static_cast<std::uint8_t>(units >> 8);
    h[14] = static_cast<std::uint8_t>(units);
    h[17] = cpu;
    h[21] = width;
    return Cat({Rec(0, {}), Rec(SR_HEADER, h)});
}
// The section count given here is an announcement: the Section records that follow must not exceed
// it, or the load fails. The same holds for the number of units given to Header.
Bytes Unit(const std::string& name = "m", std::uint32_t sections = 1) { return Rec(SR_UNIT, Cat({{0}, U16(sections), Bytes(4, 0), Name(name)})); }
Bytes Section(std::uint32_t start, std::uint32_t size, std::uint8_t attribute = 0x81, const std::string& name = "P") {
    return Rec(SR_SECTION, Cat({{0}, U32(start), U32(size), U32(0), {0, attribute, 0}, Name(name)}));
}
// A program: header, one unit with one section at 0 of 64 KB, and the records given.
Bytes Program(const Bytes& records) { return Cat({Header(), Unit(), Section(0, 0x10000), records, Rec(SR_END, {})}); }
// The debug part of unit 0: select (frame mode 0), unit range 0x100..0x1FF, the records given.
Bytes Debug(const Bytes& records, std::uint8_t mode = 0) {
    // The frame mode sits from bit 3 upwards in the select byte, so mode 1 is written as 8. The
    // unit scope opened here is closed after the given records, so a scope opened among them has
    // to be closed among them as well.
    return Program(Cat({Rec(SR_UNIT_SELECT, Cat({{static_cast<std::uint8_t>(mode << 3)}, U16(0)})),
                        Rec(SR_SCOPE, Cat({{SR_SCOPE_UNIT, 0}, U16(0), U32(0x100), U32(0x100), {0, 0}})), records,
                        Rec(SR_SCOPE, {SR_SCOPE_END_UNIT})}));
}
// Opens a scope with its start and size; Scope below writes the closing record, which is the kind
// alone. Pairs have to nest, since closing a block with none open is malformed.
Bytes Range(std::uint8_t kind, std::uint32_t start, std::uint32_t size) {
    return Rec(SR_SCOPE, Cat({{kind, 0}, U16(0), U32(start), U32(size), {0, 0}}));
}
Bytes Scope(std::uint8_t kind) { return Rec(SR_SCOPE, {kind}); }
// A debug symbol record: sub-kind, type index, name, descriptor (behind the 0x32 layout's pad).
Bytes Sym(std::uint8_t sub, const std::string& name, const Bytes& d, std::uint32_t type = 0) {
    // The sub-kind is stored one bit up. Tags pass the index by which Ref can name them later;
    // variables leave it 0 and are followed by a type description, or by none to test the
    // defaults.
    return Rec(SR_DEBUG_SYMBOL, Cat({{static_cast<std::uint8_t>(sub << 1)}, U16(type), Name(name), {0, 0}, d}));
}
// The offset is signed but passed as its 32-bit pattern: 0xFFFFFFFC stands for -4.
Bytes Stack(std::uint32_t size, std::uint32_t offset) { return Cat({{SR_LOC_STACK}, U32(size), U32(offset)}); }
// The kind tells a global from a local static; both have the same layout, with the address behind
// a 16-bit field that is left 0.
Bytes Static(std::uint8_t kind, std::uint32_t size, std::uint32_t address) { return Cat({{kind}, U32(size), U16(0), U32(address)}); }
Bytes Register(std::uint32_t size, const std::string& text) { return Cat({{SR_LOC_REGISTER}, U32(size), Name(text)}); }
// Type descriptions: open, a base, derivations, close.
Bytes Base(std::uint8_t kind, std::uint32_t size, std::uint8_t flags = 0) { return Rec(SR_BASE, Cat({{kind}, U32(size), {flags}})); }
// Takes the place of a base and names a type by the index its tag record carries. The tag may come
// later in the stream.
Bytes Ref(std::uint32_t index) { return Rec(SR_BASE, Cat({{SR_B_INDEX}, U32(0), {0}, U16(index)})); }
Bytes Open(std::uint8_t type) { return Rec(type, {0}); }
Bytes Close(std::uint8_t type) { return Rec(type, {SR_CLOSE}); }
// The derivations are applied to the base as they are read: an integer followed by an opened
// pointer is a pointer to an integer. Without derivations the base itself is the type.
Bytes Type(const Bytes& base, const Bytes& derivations = {}) { return Cat({Open(SR_TYPE), base, derivations, Close(SR_TYPE)}); }
Bytes Long() { return Type(Base(SR_B_INTEGER, 4)); }
// The byte offset and the bit offset are separate fields which the loader adds up: offset 2 with
// bit offset 5 gives bit 21. The bit-field flag is set only for a nonzero width. The member's type
// follows as its own description; leaving it out makes the stream malformed.
Bytes Member(const std::string& name, std::uint32_t offset, const Bytes& type, std::uint8_t bits = 0, std::uint32_t bitOffset = 0) {
    return Cat({Rec(SR_DEBUG_SYMBOL, Cat({{0}, U16(0), Name(name), {0, 0}, {static_cast<std::uint8_t>(bits ? SR_MEMBER_BITS : 0)},
                                          U32(bits), U32(offset), U32(bitOffset)})),
                type});
}
Bytes Enumerator(const std::string& name, std::uint16_t value, const Bytes& type = {}) {
    // The 2 in front of the value is its size in bytes. A type behind an enumerator is optional,
    // unlike that of a structure member.
    return Cat({Rec(SR_DEBUG_SYMBOL, Cat({{SR_ENUMERATOR}, U16(0), Name(name), {2}, U16(value)})), type});
}
// A function f at 0x100 (32 bytes) of the type given, with its first block and the records inside.
Bytes Function(const Bytes& type, const Bytes& inside = {}, std::uint32_t size = 0x20) {
    // The order matters: the symbol record makes f the current function, and a function range
    // without one is malformed. The inner records stand in the first block, so variables there
    // become locals of f. The block has the same range as the function.
    return Cat({Sym(SR_SYM_FUNCTION, "f", Cat({Static(SR_LOC_STATIC, size, 0x100), {2}})), type, Range(SR_SCOPE_FUNCTION, 0x100, size),
                Range(SR_SCOPE_BLOCK, 0x100, size), inside, Scope(SR_SCOPE_END_BLOCK), Scope(SR_SCOPE_END_FUNCTION)});
}
Bytes Returning(const Bytes& base, const Bytes& parameters = {}) {
    // A function type is written as a derivation of the type it returns, with the parameter
    // symbols and their types between the opening and closing record.
    return Type(base, Cat({Open(SR_FUNCTION), parameters, Close(SR_FUNCTION)}));
}

const SymbolItem* Find(SymIndexKind kind, const char* name) {
    const SymIndex& ix = SYM_GetIndex(kind);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* item = static_cast<const SymbolItem*>(ix.items[i]);
        if (Text(item) == name) return item;
    }
    return nullptr;
}
const SymbolLocal* Local(const char* name) {
    // Walks the one chain that holds the locals of all scopes and gives the first match. A name
    // used twice, such as t in the nested block of one test, needs its own walk to see both.
    for (const SymbolItem* i = SYM_FirstLocal(); i; i = i->next)
        if (Text(i) == name) return static_cast<const SymbolLocal*>(i);
    return nullptr;
}
const HllType* TypeOf(const char* name) {
    const auto* v = static_cast<const SymbolTyped*>(Find(SYM_IX_STATICS, name));
    // Null means that the symbol is missing or that it has no type; tests that need to tell these
    // apart look the symbol up as well.
    return v ? v->type : nullptr;
}
// A load that ends with warnings still returns an empty key, so the message line has to be
// examined. It describes the latest load and must be read before another one.
bool Warned() { return WIN_MessageLineText().find("with warnings") != std::string::npos; }

TEST_F(Sysrof, CodeRecordsFillRepeatAndContinue) {
    // The filler byte is 0xEE, so the bytes a load leaves alone can be told from those it writes.
    Fill(0x1000, 0x20);
    const Bytes file = Program(Cat({
        Rec(SR_CODE, Cat({{SR_CODE_ADDRESS | SR_CODE_REPEAT}, U32(0x1000), U32(5), {1, 0xFF}})),  // fill 0x1000..0x1004
        Rec(SR_CODE, Cat({{SR_CODE_REPEAT}, U32(3), {2, 0x12, 0x34}})),                       // six bytes from 0x1005
        Rec(SR_CODE, {0, 1, 0x56}),                                                        // and on at 0x100B
        Rec(SR_CODE, {0, 0}),                                                              // nothing
    }));
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(file)), "");
    // Five repeated bytes, three times two bytes and one single byte make 12; the thirteenth is
    // still filler and shows that the empty record wrote nothing. Records without an address go on
    // where the one before stopped, counting the repeats.
    const Bytes want = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x56, 0xEE};
    EXPECT_EQ(Memory(0x1000, 13), want);
    // A load address contributes its class only: the code stays where the file puts it.
    Fill(0x1000, 0x20);
    // 0x3000 is where the code would land if 0x2000 were added to its address 0x1000.
    Fill(0x3000, 0x20);
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(file) + " 0x2000"), "");
    EXPECT_EQ(Memory(0x1000, 13), want);
    EXPECT_EQ(Memory(0x3000, 1), Bytes{0xEE});
}

TEST_F(Sysrof, HeaderUnitsSectionsAndExternalSymbols) {
    // Two sections: attribute bytes 0x81 and 0x0C; external symbols relative, absolute and of
    // a value size the loader cannot read, in two records of one sequence.
    const Bytes file = Cat({Header(), Unit("m", 2), Section(0x400, 0x100, 0x81, "P"), Section(0x800, 0x10, 0x0C, "C"),
                            Rec(SR_EXTERNALS, Cat({U16(1), {0x00}, U32(4), Name("_rel"), U16(0), {SR_EXT_ABSOLUTE, 2}, U16(0x1234), Name("_abs")}),
                                false),
                            Rec(SR_EXTERNALS, Cat({U16(0), {SR_EXT_ABSOLUTE, 3, 1, 2, 3}, Name("_odd")})), Rec(SR_END, {})});
    // The first external record is written without SR_LAST, so its two symbols and the one in the
    // next record form a single sequence.
    ASSERT_EQ(Run("Data.LOAD " + Write(file)), "") << "detected by its first byte 0x80";
    EXPECT_EQ(WIN_MessageLineText(), "file '" + dir + "/t.abs' (SYSROF) loaded.");
    const SymIndex& sx = SYM_GetIndex(SYM_IX_SECTIONS);
    ASSERT_EQ(sx.count, 2u);
    std::map<std::string, std::uint32_t> attributes;
    for (std::uint32_t i = 0; i < sx.count; ++i) {
        const auto* sec = static_cast<const SectionRecord*>(sx.items[i]);
        // The loader keeps its own attribute bits above the low byte of this word, not the file's
        // byte: 0x81 arrives as 0x21 and 0x0C as 0x04.
        attributes[Text(sec)] = sec->words[3] >> 8;
    }
    EXPECT_EQ(attributes["P"], 0x21u);
    EXPECT_EQ(attributes["C"], 0x04u);
    ASSERT_TRUE(Find(SYM_IX_STATICS, "_rel") && Find(SYM_IX_STATICS, "_abs") && Find(SYM_IX_STATICS, "_odd"));
    // Section indexes count from 0, so index 1 is the section at 0x800 and offset 4 gives 0x804.
    // The absolute symbol takes its value unchanged. The one with a 3-byte value stays in the
    // table with all bits set, and the load still ends without a warning.
    EXPECT_EQ(Find(SYM_IX_STATICS, "_rel")->start, 0x804u);
    EXPECT_EQ(Find(SYM_IX_STATICS, "_abs")->start, 0x1234u);
    EXPECT_EQ(Find(SYM_IX_STATICS, "_odd")->start, 0xFFFFFFFFu);
    EXPECT_EQ(Find(SYM_IX_STATICS, "_rel")->kind, SYM_KIND_LABEL);
}

TEST_F(Sysrof, MalformedStreamsFailWithTheirKey) {
    // Each stream is meant to break one rule and is otherwise well formed, so that the key comes
    // from that rule. Most fail on a record's content. The one cut short announces a 10-byte
    // record but has 3 bytes of it, and reports the end of the file instead.
    const struct {
        Bytes file;
        const char* key;
    } cases[] = {
        {Cat({Header(1, 0x33), Rec(SR_END, {})}), "#load_wrongitem"},                         // CPU code
        {Cat({Rec(SR_UNIT, Cat({{0}, U16(0), Bytes(4, 0), Name("m")})), Rec(SR_END, {})}), "#load_wrongitem"},  // no header
        {Cat({Header(1), Unit("a"), Unit("b"), Rec(SR_END, {})}), "#load_wrongitem"},        // more units than announced
        {Cat({Header(1), Unit("a", 1), Section(0, 1), Section(1, 1), Rec(SR_END, {})}), "#load_wrongitem"},
        {Program(Rec(SR_EXTERNALS, Cat({U16(1), {0}, U32(0), Name("x")}))), "#load_wrongitem"},  // section index
        {Program(Rec(SR_UNIT_SELECT, Cat({{0}, U16(1)}))), "#load_wrongitem"},                  // unit index
        {Debug(Rec(SR_SCOPE, {0x85})), "#load_wrongitem"},                                      // scope kind
        {Debug(Range(SR_SCOPE_FUNCTION, 0x100, 4)), "#load_wrongitem"},                        // no current function
        {Debug(Scope(SR_SCOPE_END_BLOCK)), "#load_wrongitem"},                                  // below the unit
        {Program(Rec(SR_TYPE, {SR_CLOSE})), "#load_wrongitem"},                                 // 54 at the top
        {Program(Base(SR_B_INTEGER, 2)), "#load_wrongitem"},                                    // 68 at the top
        {Program(Rec(99, {})), "#load_wrongitem"},
        {Program(Rec(SR_SOURCE_FILES, Cat({U16(SR_MARKER), U16(0), U16(0)}))), "#load_wrongitem"},  // no files
        {Program(Cat({Rec(SR_SOURCE_FILES, Cat({U16(SR_MARKER), U16(1)}), false), Rec(SR_SOURCE_FILES, U16(SR_MARKER))})),
         "#load_wrongitem"},
        {Debug(Cat({Sym(SR_SYM_VARIABLE, "v", Stack(2, 0)), Open(SR_TYPE), Base(0x77, 2), Close(SR_TYPE)})), "#load_wrongitem"},
        {Debug(Cat({Sym(SR_SYM_VARIABLE, "v", Stack(2, 0)), Open(SR_TYPE), Long(), Close(SR_TYPE)})), "#load_wrongitem"},
        {Debug(Cat({Sym(SR_SYM_LABEL, "l", {SR_LOC_STACK}), Long()})), "#load_wrongitem"},      // label kind 6
        {Debug(Cat({Sym(SR_SYM_FUNCTION, "g", Static(1, 4, 0x100)), Long()})), "#load_wrongitem"},
        {Debug(Cat({Sym(SR_SYM_TAG, "s", {}, 1), Type(Base(SR_B_STRUCT, 2), Cat({Open(SR_MEMBERS), Member("a", 0, {}), Close(SR_MEMBERS)}))})),
         "#load_wrongitem"},  // a member without its type
        {Debug(Cat({Sym(SR_SYM_TAG, "s", {}, 1), Type(Base(SR_B_STRUCT, 2), Cat({Open(SR_ENUMERATORS), Close(SR_ENUMERATORS)}))})),
         "#load_wrongitem"},  // enumerators of a structure
        {Debug(Cat({Sym(SR_SYM_VARIABLE, "a", Stack(2, 0)),
                    Type(Base(SR_B_INTEGER, 2), Rec(SR_ARRAY, Cat({U32(2), {1}, {0x40, 0}, U32(3), {0}, U32(0)})))})),
         "#load_wrongitem"},  // a dimension flag the loader cannot read
        {Cat({Header(), Unit(), {SR_CODE | SR_LAST, 10, SR_CODE_ADDRESS}}), "#FILE_ERREOF"},
        // A fill past the 16 MB address space is no write of its count.
        {Program(Rec(SR_CODE, Cat({{SR_CODE_ADDRESS | SR_CODE_REPEAT}, U32(0x10), U32(0x1000000), {1, 0}}))), "#load_wrongitem"},
    };
    // The index in the failure text counts the cases from 0. The failing rows are checked with
    // EXPECT, so one wrong key does not hide the rows after it.
    for (std::size_t n = 0; n < std::size(cases); ++n) EXPECT_EQ(Run("Data.LOAD.SysRof " + Write(cases[n].file)), cases[n].key) << n;
    // A loaded program stays when a later load fails.
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(Program({}), "good.abs")), "");
    // The failing file has a header but no unit, so a module m found afterwards can only come from
    // good.abs.
    EXPECT_EQ(Run("Data.LOAD.SysRof " + Write(Cat({Header(1, 0x33), Rec(SR_END, {})})) + " /NoClear"), "#load_wrongitem");
    EXPECT_NE(Find(SYM_IX_MODULES, "m"), nullptr);
}

TEST_F(Sysrof, LinesBeforeAnySourceTableOfTheLoadAreDropped) {
    // One source, whose record carries the number 7; that number is expected later as the source's
    // location. The directory part of src/u.c is dropped from the name.
    const Bytes sources = Rec(SR_SOURCE_FILES, Cat({U16(SR_MARKER), U16(1), {0x80}, Name("src/u.c"), U16(7), U16(0)}));
    const auto lines = [](std::uint32_t file, std::uint32_t count = 2) {
        return Rec(SR_LINES, Cat({U16(count), U16(file), U16(10), U16(0), U32(0x100), U32(0), U16(0), U16(file), U16(11), U16(0),
                                  U32(0x104), U32(0), U16(0)}));
    };
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(Debug(Cat({sources, lines(0)})))), "");
    const SymIndex& lx = SYM_GetIndex(SYM_IX_LINES);
    ASSERT_EQ(lx.count, 2u);
    const auto* first = static_cast<const LineRecord*>(lx.items[0]);
    EXPECT_EQ(first->firstLine, 10);
    EXPECT_EQ(Text(SYM_LineSource(first)), "u.c");
    EXPECT_EQ(SYM_LineSource(first)->location, 7u);
    EXPECT_FALSE(Warned());
    // A file index beyond the table takes its first source, with a warning; counts 0 and 0x1001 are
    // read over, as is a source-files record without the marker.
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(Debug(Cat({sources, lines(5), lines(0, 0), lines(0, SR_MARKER),
                                                          Rec(SR_SOURCE_FILES, Cat({U16(0), U16(0)}))})))), "");
    EXPECT_TRUE(Warned());
    // Of the three line records just the one with file index 5 counts, hence two lines and not
    // six.
    EXPECT_EQ(SYM_GetIndex(SYM_IX_LINES).count, 2u);
    // Lines of a load before its source-files record never take the sources of the load before.
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(Debug(lines(0)))), "");
    EXPECT_TRUE(Warned());
    EXPECT_EQ(SYM_GetIndex(SYM_IX_LINES).count, 0u);
}

TEST_F(Sysrof, VariablesByLocationAndTheirTypes) {
    // The variables in front of Function belong to the unit, those inside it to its first block or
    // to the nested block at 0x108. Each is followed by its type unless the missing type is the
    // point of the case.
    const Bytes file = Debug(Cat({
        Sym(SR_SYM_VARIABLE, "_g", Static(SR_LOC_STATIC, 4, 0x400)), Long(),
        Sym(SR_SYM_VARIABLE, "_m", Static(SR_LOC_LOCAL_STATIC, 2, 0x404)),  // untyped: its size's default
        Function(Returning(Base(SR_B_VOID, 0)),
                 Cat({Sym(SR_SYM_VARIABLE, "s", Stack(2, 0xFFFFFFFC)), Type(Base(SR_B_CHAR, 1, SR_B_UNSIGNED)),
                      Sym(SR_SYM_VARIABLE, "r", Register(2, "R4")), Long(),
                      Sym(SR_SYM_VARIABLE, "c", Static(SR_LOC_LOCAL_STATIC, 2, 0x410)), Type(Base(SR_B_INTEGER, 2)),
                      Sym(SR_SYM_VARIABLE, "gone", Cat({{SR_LOC_NONE}, U32(2)})), Long(),
                      Range(SR_SCOPE_BLOCK, 0x108, 8),
                      Sym(SR_SYM_VARIABLE, "t", Stack(1, 0xFFFFFFFA)), Type(Base(SR_B_CHAR, 1, SR_B_UNSIGNED)),
                      Sym(SR_SYM_VARIABLE, "t", Stack(2, 0xFFFFFFF8)),  // untyped: the block's earlier t
                      Sym(SR_SYM_VARIABLE, "u", Stack(4, 0xFFFFFFF4)),  // untyped and alone: unsigned int
                      Scope(SR_SCOPE_END_BLOCK)})),
    }));
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(file)), "");
    ASSERT_NE(TypeOf("_g"), nullptr);
    EXPECT_EQ(TypeRow(TypeOf("_g")), "2/4/0");
    // The item class depends on location and scope: 0x41 for a global, 0x42 for a local static at
    // unit level, 0x44 for one inside a block.
    EXPECT_EQ(Find(SYM_IX_STATICS, "_g")->itemClass, 0x41);
    EXPECT_EQ(Find(SYM_IX_STATICS, "_m")->itemClass, 0x42);
    // Without a description the type comes from the size alone: 2 bytes give the unsigned kind 3.
    EXPECT_EQ(TypeRow(TypeOf("_m")), "3/2/0");
    EXPECT_EQ(Find(SYM_IX_STATICS, "c")->itemClass, 0x44);
    const SymbolLocal* r = Local("r");
    ASSERT_NE(r, nullptr);
    // For a register variable, start holds the register code and not an address; R4 is 12.
    EXPECT_EQ(r->start, 12u);
    EXPECT_EQ(r->itemClass, 0x14);
    ASSERT_NE(Local("c"), nullptr) << "a static of a block is also a local of it";
    EXPECT_EQ(Local("gone"), nullptr) << "a variable without a usable location is removed";
    // The first block's locals are valid over the block and one byte more.
    const SymbolLocal* s = Local("s");
    ASSERT_NE(s, nullptr);
    // For a stack variable, start is the frame offset, here -4 as an unsigned pattern.
    EXPECT_EQ(s->start, 0xFFFFFFFCu);
    EXPECT_EQ(s->liveStart, 0x100u);
    // The block covers 0x100 to 0x11F; the live range ends at 0x120.
    EXPECT_EQ(s->liveEnd, 0x120u);
    std::vector<std::string> inner;
    // The two variables named t can only be told apart by walking the chain; the live start 0x108
    // picks out the nested block.
    for (const SymbolItem* i = SYM_FirstLocal(); i; i = i->next)
        if (i->kind == SYM_KIND_VARIABLE && static_cast<const SymbolLocal*>(i)->liveStart == 0x108)
            inner.push_back(Text(i) + " " + TypeRow(static_cast<const SymbolTyped*>(i)->type));
    // The second t has 2 bytes by its location but takes over the 1-byte type of the t before it.
    // For u there is no earlier namesake, so its 4 bytes decide.
    EXPECT_EQ(inner, (std::vector<std::string>{"t 3/1/0", "t 3/1/0", "u 3/4/0"}));
}

TEST_F(Sysrof, RegisterTextsGiveTheirCodes) {
    const struct {
        const char* text;
        std::uint32_t code;
    } cases[] = {{"R4", 12}, {"E2", 18}, {"ER5", 5}, {"R3H", 0x2F}, {"R3L", 0x2E}, {"SP", 0}};
    Bytes locals;
    // The name is v plus the register text, so every case gets its own local in one load.
    for (const auto& c : cases) locals = Cat({locals, Sym(SR_SYM_VARIABLE, std::string("v") + c.text, Register(2, c.text)), Long()});
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(Debug(Function(Returning(Base(SR_B_VOID, 0)), locals)))), "");
    for (const auto& c : cases) {
        const SymbolLocal* l = Local((std::string("v") + c.text).c_str());
        ASSERT_NE(l, nullptr) << c.text;
        // The codes follow the register's width: ER registers are their number, R adds 8 and E
        // adds 16, so E2 is 18. Byte registers start at 0x28 with two for each number, low half
        // first: R3L is 0x28 + 6 = 0x2E and R3H is 0x2F. SP gives 0.
        EXPECT_EQ(l->start, c.code) << c.text;
    }
}

TEST_F(Sysrof, TypeDescriptions) {
    const Bytes file = Debug(Cat({
        // [3][4] of a 2-byte element.
        Sym(SR_SYM_VARIABLE, "_a", Static(SR_LOC_STATIC, 24, 0x400)),
        Type(Base(SR_B_INTEGER, 2), Rec(SR_ARRAY, Cat({U32(2), {2}, {0, 0}, U32(3), {0}, U32(0), {0, 0}, U32(4), {0}, U32(0)}))),
        // A pointer to a structure described later: the placeholder is filled in place.
        Sym(SR_SYM_VARIABLE, "_p", Static(SR_LOC_STATIC, 4, 0x420)), Type(Ref(7), Open(SR_POINTER)),
        Sym(SR_SYM_TAG, "pt", {}, 7),
        Type(Base(SR_B_STRUCT, 4), Cat({Open(SR_MEMBERS), Member("x", 0, Type(Base(SR_B_INTEGER, 2))),
                                        Member("f", 2, Type(Base(SR_B_INTEGER, 2, SR_B_UNSIGNED)), 3, 5), Close(SR_MEMBERS)})),
        // Two members at offset 0: a union; unnamed.
        Sym(SR_SYM_TAG, "", {}, 8),
        Type(Base(SR_B_STRUCT, 4), Cat({Open(SR_MEMBERS), Member("l", 0, Long()), Member("s", 0, Type(Base(SR_B_INTEGER, 2))),
                                        Close(SR_MEMBERS)})),
        Sym(SR_SYM_TAG, "u", {}, 9),
        Type(Base(SR_B_STRUCT, 4), Cat({Open(SR_MEMBERS), Member("l", 0, Long()), Member("s", 0, Long()), Close(SR_MEMBERS)})),
        Sym(SR_SYM_TAG, "one", {}, 10), Type(Base(SR_B_STRUCT, 4), Cat({Open(SR_MEMBERS), Member("l", 0, Long()), Close(SR_MEMBERS)})),
        // An enumeration whose last enumerator is an unsigned char.
        Sym(SR_SYM_TAG, "e", {}, 11),
        Type(Base(SR_B_ENUM, 2), Cat({Open(SR_ENUMERATORS), Enumerator("A", 1), Enumerator("B", 7, Type(Base(SR_B_CHAR, 1, SR_B_UNSIGNED))),
                                      Close(SR_ENUMERATORS)})),
        Sym(SR_SYM_VARIABLE, "_e", Static(SR_LOC_STATIC, 1, 0x430)), Type(Ref(11)),
        Sym(SR_SYM_VARIABLE, "_v", Static(SR_LOC_STATIC, 4, 0x440)), Type(Ref(8)),
        Sym(SR_SYM_VARIABLE, "_one", Static(SR_LOC_STATIC, 4, 0x444)), Type(Ref(10)),
        Sym(SR_SYM_VARIABLE, "_d", Static(SR_LOC_STATIC, 8, 0x448)), Type(Base(SR_B_REAL, 8, SR_B_DOUBLE)),
        // A typedef of char: a named copy, the built-in keeps its name.
        Sym(SR_SYM_TYPEDEF, "byte", {}), Type(Base(SR_B_CHAR, 1)),
        Sym(SR_SYM_VARIABLE, "_c", Static(SR_LOC_STATIC, 1, 0x450)), Type(Base(SR_B_CHAR, 1)),
        // Type indexes of 1,000 and beyond grow the table.
        Sym(SR_SYM_TAG, "big", {}, 1000), Type(Base(SR_B_STRUCT, 2), Cat({Open(SR_MEMBERS), Member("b", 0, Type(Base(SR_B_INTEGER, 2))), Close(SR_MEMBERS)})),
        Sym(SR_SYM_VARIABLE, "_big", Static(SR_LOC_STATIC, 2, 0x460)), Type(Ref(1000)),
    }));
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(file)), "");
    // The dimensions are listed outermost first, and the sizes are worked out from the inside: 4
    // elements of 2 bytes make 8, and 3 such rows make 24.
    EXPECT_EQ(TypeRow(TypeOf("_a")), "4/24/1 [0..2] of 4/8/1 [0..3] of 2/2/0");
    // Member f lies at byte 2 and bit 5, so its bit offset is 2 * 8 + 5 = 21, with a width of 3. A
    // plain member has bit size 0.
    EXPECT_EQ(TypeRow(TypeOf("_p"), 3), "1/4/0 to 6/4/2 {x@0:0 2/2/0} {f@21:3 3/2/0}");
    EXPECT_EQ(std::string(static_cast<const HllType*>(TypeOf("_p")->kindData)->name), "struct pt");
    // The file describes a structure; the kind becomes 7 because a second member also starts at
    // offset 0. A single member at offset 0, as in the type of _one, leaves it a structure.
    EXPECT_EQ(TypeRow(TypeOf("_v")), "7/4/2 {l@0:0 2/4/0} {s@0:0 2/2/0}");
    EXPECT_EQ(std::string(TypeOf("_v")->name), "union");
    EXPECT_EQ(TypeRow(TypeOf("_one")), "6/4/1 {l@0:0 2/4/0}");
    ASSERT_NE(TypeOf("_e"), nullptr);
    // The tag says 2 bytes, but the type behind the last enumerator makes it 1.
    EXPECT_EQ(TypeRow(TypeOf("_e")), "9/1/2 A=1 B=7");
    // The flag shares the count field with the number of constants, which is why TypeRow masks the
    // count to its low 24 bits.
    EXPECT_TRUE(TypeOf("_e")->count & 0x2000000u);
    EXPECT_EQ(std::string(TypeOf("_e")->name), "enum e");
    EXPECT_EQ(TypeRow(TypeOf("_d")), "8/8/2");
    EXPECT_EQ(std::string(TypeOf("_c")->name), "char");
    EXPECT_EQ(TypeRow(TypeOf("_big")), "6/2/1 {b@0:0 2/2/0}");
    // The typedef has to be an object of its own with the character kind and flag 4. Were the
    // shared built-in renamed instead, the type of _c would be called "byte" too.
    bool copied = false;
    const SymIndex& tx = SYM_GetIndex(SYM_IX_TYPES);
    for (std::uint32_t i = 0; i < tx.count; ++i)
        if (const auto* t = static_cast<const HllType*>(tx.items[i]); std::string(t->name, t->nameLength) == "byte")
            copied = t != TypeOf("_c") && t->typeKind == 18 && (t->typeFlags & 4);
    EXPECT_TRUE(copied);
    // In C++ mode a tag is named by its name alone; the union keeps its keyword.
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(file) + " /CFRONT"), "");
    EXPECT_EQ(std::string(static_cast<const HllType*>(TypeOf("_p")->kindData)->name), "pt");
    EXPECT_EQ(std::string(TypeOf("_v")->name), "union");
    // In this mode a structure also gets a class header, even one that has nothing but data
    // members.
    EXPECT_NE(SYM_ClassHeader(static_cast<const HllType*>(TypeOf("_p")->kindData)), nullptr);
}

TEST_F(Sysrof, ReturnVariablesByTheReturnedType) {
    const struct {
        Bytes base;
        const char* row;  // class, start, end, location
    } cases[] = {
        {Base(SR_B_INTEGER, 4), "14 0 0 0"},
        {Base(SR_B_CHAR, 1), "14 28 28 0"},
        {Base(SR_B_INTEGER, 2), "14 8 8 0"},
        {Base(SR_B_VOID, 0), "none"},
    };
    for (const auto& c : cases) {
        // The parameter p is there so that the place of the return variable in the chain can be
        // checked.
        ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(Debug(Function(Returning(c.base, Cat({Sym(SR_SYM_PARAMETER, "p", Stack(2, 4)), Long()})))))), "");
        const SymbolLocal* r = Local("return");
        char row[64] = "none";
        // The fields are printed in hexadecimal, so 28 is code 0x28. The register follows the size
        // of the result: 4 bytes use ER0 (0), 2 bytes R0 (8) and 1 byte R0L (0x28). A void
        // function has no return variable, and the row stays "none".
        if (r) std::snprintf(row, sizeof row, "%X %X %X %X", r->itemClass, r->start, r->end, r->location);
        EXPECT_STREQ(row, c.row);
        if (!r) continue;
        EXPECT_EQ(Local("p")->next, r) << "behind the parameters";
        EXPECT_EQ(Local("p")->itemClass, 0xA4);
        // The return variable is valid over the last two bytes of the function: 0x100 + 0x20 - 2 =
        // 0x11E up to 0x11F.
        EXPECT_EQ(r->liveStart, 0x11Eu);
        EXPECT_EQ(r->liveEnd, 0x11Fu);
    }
    // A 6-byte structure with 2-byte pointers: returned through memory by a reference.
    SelectClass(false);
    const Bytes file = Debug(Cat({Sym(SR_SYM_TAG, "s", {}, 3),
                                  Type(Base(SR_B_STRUCT, 6), Cat({Open(SR_MEMBERS), Member("a", 0, Long()), Close(SR_MEMBERS)})),
                                  Function(Returning(Ref(3)))}));
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(file)), "");
    // The wide class is restored as soon as the load is done, ahead of the checks on the return
    // variable that can end the test early.
    SelectClass(true);
    const SymbolLocal* r = Local("return");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->itemClass, 0x24);
    EXPECT_EQ(r->start, 2u);
    // Start and end enclose the 6 bytes of the structure: 2 + 6 - 1 = 7.
    EXPECT_EQ(r->end, 7u);
    EXPECT_EQ(r->location, 15u);
    ASSERT_NE(r->type, nullptr);
    // The variable's type is a reference, 2 bytes wide as the narrow class has its pointers; the
    // structure is its target.
    EXPECT_EQ(TypeRow(r->type), "20/2/0");
    EXPECT_EQ(TypeRow(static_cast<const HllType*>(r->type->kindData), 0), "6/6/1");
}

TEST_F(Sysrof, UnitSelectFrameModesAndFunctionFrames) {
    // Frame mode 0 with 4-byte pointers: ER6; mode 1: the extended stack pointer; mode 2 keeps it.
    const auto frame = [](std::uint8_t mode) { return Debug(Sym(SR_SYM_NONE, "x", {}), mode); };
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(frame(0))), "");
    EXPECT_EQ(SYM_Settings().frameRegister, 6);
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(frame(1))), "");
    EXPECT_EQ(SYM_Settings().frameRegister, 32);
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(frame(2))), "");
    EXPECT_EQ(SYM_Settings().frameRegister, 32) << "the header's frame register stays";
    // A function range with frame sizes and the 0x40 flag.
    const Bytes f = Debug(Cat({Sym(SR_SYM_FUNCTION, "_f", Cat({Static(SR_LOC_LOCAL_STATIC, 0x10, 0x100), {4}})), Returning(Base(SR_B_VOID, 0)),
                               Rec(SR_SCOPE, Cat({{SR_SCOPE_FUNCTION, 0}, U16(0), U32(0x100), U32(0x10), {0, SR_FRAME_SIZES | SR_FRAME_FLAG}, U32(0x60006)})),
                               Scope(SR_SCOPE_END_FUNCTION)}));
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(f)), "");
    const auto* fn = static_cast<const FunctionRecord*>(Find(SYM_IX_FUNCTIONS, "_f"));
    ASSERT_TRUE(fn && fn->frame);
    EXPECT_EQ(fn->frame->sizes, 0x60006u);
    EXPECT_EQ(fn->frame->flags, 0x14123u | 0x2000u);
    EXPECT_EQ(Find(SYM_IX_STATICS, "_f")->itemClass, 0x42);
    // An unknown sub-kind warns and its type is read over.
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(Debug(Cat({Sym(5, "odd", {}), Long()})))), "");
    EXPECT_TRUE(Warned());
}

}  // namespace

namespace {

TEST_F(Sysrof, DeeplyNestedDescriptionsAreMalformed) {
    Bytes pointers;
    // Each opened pointer wraps the type once more, so 300 records ask for 300 levels. The load
    // must refuse this with a key; together with the two-level case below, the limit is known to
    // lie between 2 and 300.
    for (int i = 0; i < 300; ++i) pointers = Cat({pointers, Open(SR_POINTER)});
    const Bytes file = Debug(Cat({Sym(SR_SYM_VARIABLE, "_p", Static(SR_LOC_STATIC, 4, 0x400)), Type(Base(SR_B_INTEGER, 2), pointers)}));
    EXPECT_EQ(Run("Data.LOAD.SysRof " + Write(file)), "#load_wrongitem");
    // Within the limit the same description loads.
    const Bytes two = Debug(Cat({Sym(SR_SYM_VARIABLE, "_p", Static(SR_LOC_STATIC, 4, 0x400)), Type(Base(SR_B_INTEGER, 2), Cat({Open(SR_POINTER), Open(SR_POINTER)}))}));
    ASSERT_EQ(Run("Data.LOAD.SysRof " + Write(two)), "");
    // Two pointers use up the default depth of TypeRow, so the integer at the end is shown without
    // going further.
    EXPECT_EQ(TypeRow(TypeOf("_p")), "1/4/0 to 1/4/0 to 2/2/0");
}

}  // namespace

namespace {

// The C++ compiler's classes in C++ mode: a class is named by its name alone and carries the class
// header in front of its members.
TEST_F(Sysrof, ClassesOfTheCppCompilerInCppMode) {
#ifdef ZQ7_COFFCPPFIX_DIR
    const std::string file = std::string(ZQ7_COFFCPPFIX_DIR) + "/classes.abs";
    if (ReadBytes(file).empty()) GTEST_SKIP() << "no cross tools";
    ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_COFFCPPFIX_DIR) + "/classes.o /INT16"), "");
    std::map<std::string, std::string> coff;
    // Collects the two classes from whichever program is loaded at the time of the call. The index
    // is fetched anew on each call because the symbols change between the two loads.
    const auto classes = [](std::map<std::string, std::string>* rows) {
        const SymIndex& tx = SYM_GetIndex(SYM_IX_TYPES);
        for (std::uint32_t i = 0; i < tx.count; ++i) {
            const auto* t = static_cast<const HllType*>(tx.items[i]);
            std::string name(t->name, t->nameLength);
            // The COFF load runs without /CFRONT and may put the keyword in front; taking off its
            // 7 characters gives both maps the same keys.
            if (name.rfind("struct ", 0) == 0) name = name.substr(7);
            // Depth 1 lists the members with kind, size and count of their types but does not
            // follow pointers further.
            if ((name == "Shape" || name == "Square") && t->typeKind == 6) (*rows)[name] = TypeRow(t, 1);
        }
    };
    classes(&coff);
    ASSERT_EQ(Run("Data.LOAD.SysRof " + file + " /CFRONT"), "") << LOAD_MessageArgument(1);
    std::map<std::string, std::string> sysrof;
    classes(&sysrof);
    // Two empty maps would be equal as well; the search for Shape that follows rules that out for
    // the SYSROF load.
    EXPECT_EQ(sysrof, coff);
    const SymIndex& tx = SYM_GetIndex(SYM_IX_TYPES);
    const HllType* shape = nullptr;
    for (std::uint32_t i = 0; i < tx.count; ++i)
        if (const auto* t = static_cast<const HllType*>(tx.items[i]); std::string(t->name, t->nameLength) == "Shape") shape = t;
    ASSERT_NE(shape, nullptr) << "named without the keyword";
    const HllClassHeader* h = SYM_ClassHeader(shape);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, 4);
    EXPECT_EQ(h->virtualTableMember, -1);
    // All three bits of the mask have to be set, not just one of them.
    EXPECT_EQ(shape->typeFlags & 0x38, 0x38);
#else
    GTEST_SKIP() << "no cross tools";
#endif
}

}  // namespace
