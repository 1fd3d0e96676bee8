// The COFF loader on the cross compiler's programs: memory, functions, parameters, modules, line
// records and types, the options that change them, and malformed files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "load/load_fixture.h"
#include "support/tool_rows.h"
#include "sym/sym.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Helpers for two sorts of tests: those on compiled fixtures, which ask HaveFixtures first and
// skip without them, and those that build a file in memory and pass it through Write. Find, Local
// and LocalNames read the symbol indexes as the last load left them, so pointers from them belong
// to that load and are fetched again after the next.
class Coff : public LoadFixture {
protected:
    static std::string Fixture(const std::string& name) {
#ifdef ZQ7_COFFFIX_DIR
        // Without the directory macro the bare name comes back; ReadFile then finds nothing under
        // it and HaveFixtures reports false.
        return std::string(ZQ7_COFFFIX_DIR) + "/" + name;
#else
        return name;
#endif
    }
    static Bytes ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Uses one fixed name, so each call overwrites the file of the call before. A file has to be
    // loaded before the next one is written.
    std::string Write(const Bytes& b) const {
        const std::string path = dir + "/t.coff";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    // Copies the bytes out of the link message, so the result can be compared after further link
    // traffic.
    Bytes Memory(std::uint32_t address, std::uint32_t n) {
        LinkMessage* m = LINK_ReadHostMemory(address, 0, n, 1);
        return Bytes(m->data(), m->data() + n);
    }
    // Sets a known pattern before a load. Bytes that match the image afterwards must come from
    // this load and cannot be left over from an earlier one.
    void Fill(std::uint32_t address, std::uint32_t n) {
        const Bytes b(n, 0xEE);
        LINK_WriteHostMemory(address, 0, n, 1, b.data());
    }
    // Compares length and bytes, so "_a" does not match "_add". Returns the first hit in index
    // order and null when there is none; several tests rely on the null to show that a symbol was
    // dropped.
    static const SymbolItem* Find(SymIndexKind kind, const char* name) {
        const SymIndex& ix = SYM_GetIndex(kind);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* item = static_cast<const SymbolItem*>(ix.items[i]);
            if (item->nameLength == std::strlen(name) && std::memcmp(item->name, name, item->nameLength) == 0)
                return item;
        }
        return nullptr;
    }
    static const SymbolLocal* Local(const SymbolItem* function, const char* name) {
        const auto* f = static_cast<const FunctionRecord*>(function);
        // The function's items are chained behind its outermost block. The walk stops at the next
        // block record, so only names of the outermost level are found, not those of nested
        // blocks. A function without a block has no locals.
        for (const SymbolItem* i = f->scope ? f->scope->next : nullptr; i && i->kind != SYM_KIND_BLOCK; i = i->next)
            if (i->nameLength == std::strlen(name) && std::memcmp(i->name, name, i->nameLength) == 0)
                return static_cast<const SymbolLocal*>(i);
        return nullptr;
    }
    // Walks the same stretch as Local but keeps the order of the chain, so a test can also check
    // where "return" stands among the parameters and variables.
    static std::vector<std::string> LocalNames(const SymbolItem* function) {
        std::vector<std::string> out;
        const auto* f = static_cast<const FunctionRecord*>(function);
        for (const SymbolItem* i = f->scope ? f->scope->next : nullptr; i && i->kind != SYM_KIND_BLOCK; i = i->next)
            out.emplace_back(i->name, i->nameLength);
        return out;
    }
    // The item must exist and be of a typed kind, since the cast is not checked.
    static const HllType* TypeOf(const SymbolItem* item) { return static_cast<const SymbolTyped*>(item)->type; }
    static std::string Name(const HllType* t) { return t && t->name ? std::string(t->name, t->nameLength) : ""; }
    bool HaveFixtures() const { return !ReadFile(Fixture("demo-h8300h.coff")).empty(); }
};

// The (address, line) pairs of `objdump -d -l`: a "file:line" marker names the line of the next
// instruction.
std::set<std::pair<std::uint32_t, int>> ObjdumpLines(const std::string& path) {
    std::ifstream in(path);
    std::set<std::pair<std::uint32_t, int>> out;
    std::string line;
    // -1 means that no marker is waiting for its instruction.
    int pending = -1;
    const std::string marker = "demo.c:";
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Searches from the right, so a directory in front of the file name does not matter:
        // "src/demo.c:12" gives "12".
        const std::size_t at = line.rfind(marker);
        const std::string number = at == std::string::npos ? "" : line.substr(at + marker.size());
        // Only a line that ends in digits and has no blank in it is a marker. Source text or an
        // instruction that happens to contain the file name is thereby not taken for one.
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
            line.find_first_of(" \t") == std::string::npos) {
            pending = std::stoi(number);
        } else if (auto insn = TEST_ParseInsnRow(line); pending >= 0 && insn) {
            // Clearing the number ties a marker to the first instruction behind it; the later
            // instructions of the same line give no pair. Of two markers in a row the second one
            // counts.
            out.insert({insn->address, pending});
            pending = -1;
        }
    }
    return out;
}

// Loads the demo program for three processor classes through plain Data.LOAD, so the recognition
// of the format is tested along with the contents.
TEST_F(Coff, ProgramsOfEachClassLoadMemoryFunctionsAndLines) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        const std::string base = Fixture(std::string("demo-") + cls);
        const Bytes image = ReadFile(base + ".bin");
        ASSERT_FALSE(image.empty()) << cls;
        // 0x100 is the address of the program image in the fixtures; the same address is used for
        // the comparison after the load.
        Fill(0x100, static_cast<std::uint32_t>(image.size()));
        ASSERT_EQ(Run("Data.LOAD " + base + ".coff"), "") << cls;
        EXPECT_NE(WIN_MessageLineText().find("(COFF) loaded."), std::string::npos) << WIN_MessageLineText();
        EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image) << cls;

        // The functions follow each other: each one ends where the next begins.
        const char* order[] = {"_square", "_add", "_fill", "_sum", "_main"};
        // Five names make four neighbouring pairs. The last function has no successor here, so its
        // end is not checked.
        for (int i = 0; i + 1 < 5; ++i) {
            const SymbolItem* f = Find(SYM_IX_FUNCTIONS, order[i]);
            const SymbolItem* g = Find(SYM_IX_FUNCTIONS, order[i + 1]);
            ASSERT_TRUE(f && g) << cls << order[i];
            // Ends are inclusive, so the next function starts at end + 1.
            EXPECT_EQ(f->end + 1, g->start) << cls << order[i];
            EXPECT_EQ(f->location, ACCESS_P);
        }
        const SymbolItem* values = Find(SYM_IX_STATICS, "_values");
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->kind, SYM_KIND_VARIABLE);
        // Kind 4 is an array; its bounds are looked at in the test of the types.
        EXPECT_EQ(TypeOf(values)->typeKind, 4);
        EXPECT_EQ(Find(SYM_IX_STATICS, ".L2"), nullptr) << "compiler labels are dropped";

        // One module per source: the start-up file's run of .file entries makes one.
        EXPECT_NE(Find(SYM_IX_MODULES, "demo"), nullptr);
        EXPECT_NE(Find(SYM_IX_MODULES, "start"), nullptr);
        EXPECT_EQ(Find(SYM_IX_MODULES, "<command line>"), nullptr);
        const auto* demo = static_cast<const SymbolModule*>(Find(SYM_IX_MODULES, "demo"));
        // The module takes its start from the first function of its source.
        EXPECT_EQ(demo->start, Find(SYM_IX_FUNCTIONS, "_square")->start);
        ASSERT_NE(demo->source, nullptr);
        EXPECT_EQ(std::string(demo->source->path), "demo.c");
        EXPECT_EQ(std::string(demo->source->name, demo->source->nameLength), "demo.c");

        std::set<std::pair<std::uint32_t, int>> lines;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* r = static_cast<const LineRecord*>(ix.items[i]);
            // By default a record stands for a single line, so first and last are equal.
            EXPECT_EQ(r->firstLine, r->lastLine);
            lines.insert({r->start, r->firstLine});
        }
        // Comparing whole sets finds a missing record as well as one too many.
        EXPECT_EQ(lines, ObjdumpLines(base + ".lines")) << cls;
    }
}

// A for loop's line has a second address range (its step and test): /MultiLine keeps it as a line
// of its own when the source's lines are read, without the option it goes into the line's first.
TEST_F(Coff, MultiLineKeepsTheFurtherRangesOfALine) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const char* cls : {"h8300", "h8300s"}) {
        const std::string base = Fixture(std::string("demo-") + cls);
        const std::set<std::pair<std::uint32_t, int>> tool = ObjdumpLines(base + ".lines");
        std::set<std::pair<std::uint32_t, int>> firstRanges;
        // The set is sorted by address, so the first row met for a line is its lowest address. Of
        // (0x120, 7) and (0x140, 7) only the first goes into firstRanges, which is what remains
        // without the option.
        std::set<int> seen;
        for (const auto& row : tool)
            if (seen.insert(row.second).second) firstRanges.insert(row);
        // If no line had two ranges, both passes below would expect the same set and the option
        // would go untested.
        ASSERT_LT(firstRanges.size(), tool.size()) << "the demo has lines with two ranges";
        for (const bool multi : {false, true}) {
            ASSERT_EQ(Run("Data.LOAD " + base + ".coff" + (multi ? " /MultiLine" : "")), "") << cls;
            // Each lookup reads the lines of the source once: the index then holds what is kept.
            for (const auto& row : tool) SYM_FindLine(row.first, nullptr, 0);
            std::set<std::pair<std::uint32_t, int>> kept;
            const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
            for (std::uint32_t i = 0; i < ix.count; ++i) {
                auto* r = static_cast<const LineRecord*>(ix.items[i]);
                // The tool's listing covers demo.c only, so records of the start-up source and
                // records without a source are left out of the comparison.
                if (SYM_LineSource(r) && std::string(SYM_LineSource(r)->path) == "demo.c") kept.insert({r->start, r->lastLine});
            }
            EXPECT_EQ(kept, multi ? tool : firstRanges) << cls << (multi ? " /MultiLine" : "");
        }
    }
}

// The locals of each function in `objdump --syms`: between its .bf and .ef, the auto, static,
// argument and register entries as (name without its '_', storage class, value).
using LocalRow = std::tuple<std::string, int, std::int32_t>;
// Builds the expected locals from the tool's text and not from the loader, so the two readings of
// the symbol table are independent.
std::map<std::string, std::set<LocalRow>> ObjdumpLocals(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::set<LocalRow>> out;
    // The groups are the storage class, the value in hex and the name. Lines of another form, such
    // as the auxiliary ones, do not match and are passed over.
    const std::regex row(R"(^\[ *\d+\]\(sec +-?\d+\)\(fl 0x[0-9a-f]+\)\(ty +[0-9a-f]+\)\(scl +(\d+)\) \(nx \d\) 0x([0-9a-f]+) (\S+)$)");
    // last is the latest external or static symbol, current the function whose body is being read.
    // An empty current means outside of any function.
    std::string last, current;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        const int scl = std::stoi(m[1]);
        const std::string name = m[3];
        // The .bf entry comes behind its function's symbol, so last holds the function's name at
        // this moment. A static local changes last later on, but current stays as it is until .ef.
        if (name == ".bf") current = last;
        else if (name == ".ef") current.clear();
        else if ((scl == 2 || scl == 3) && name[0] != '.') last = name;
        // The value is read unsigned and then turned into a signed 32-bit number, so fffffffe
        // becomes the frame offset -2. One leading underscore is removed from the name, as the
        // loader's locals are listed without it.
        if (!current.empty() && (scl == 1 || scl == 3 || scl == 4 || scl == 9 || scl == 17))
            out[current].insert({name.substr(name[0] == '_' ? 1 : 0), scl,
                                 static_cast<std::int32_t>(std::stoul(m[2], nullptr, 16))});
    }
    return out;
}

TEST_F(Coff, TheLocalsOfEveryFunctionAreTheSymbolTablesOwn) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    for (const std::string base : {"demo-h8300", "demo-h8300h", "demo-h8300s", "types-h8300h"}) {
        SCOPED_TRACE(base);
        // The "types" fixture is an unlinked object file and the others are linked programs, hence
        // the two endings.
        const bool object = base.rfind("types", 0) == 0;
        ASSERT_EQ(Run("Data.LOAD.COFF " + Fixture(base + (object ? ".o" : ".coff"))), "");
        const auto oracle = ObjdumpLocals(Fixture(base + ".syms"));
        ASSERT_FALSE(oracle.empty());
        for (const auto& [function, expected] : oracle) {
            const auto* f = static_cast<const FunctionRecord*>(Find(SYM_IX_FUNCTIONS, function.c_str()));
            ASSERT_NE(f, nullptr) << function;
            std::set<LocalRow> loaded;
            // Unlike Local, this walk goes on into nested blocks. It ends at a block that starts
            // outside the function's range, which belongs to another function.
            for (const SymbolItem* i = f->scope ? f->scope->next : nullptr;
                 i && !(i->kind == SYM_KIND_BLOCK && (i->start < f->start || i->start > f->end)); i = i->next) {
                const std::string name(i->name, i->nameLength);
                // "return" is an item the loader adds itself and has no entry in the symbol table.
                // Blocks and other items that are not variables are skipped too.
                if (i->kind != SYM_KIND_VARIABLE || name == "return") continue;
                // Translates the loaded class back into the COFF storage class: static 3,
                // automatic 1, argument 9, register 4, and 17 for what remains, a parameter in a
                // register. The static flag is tested first because it is one bit and the others
                // are whole values.
                const int scl = i->itemClass & SYM_CLASS_STATIC ? 3
                                : i->itemClass == 0x24 ? 1
                                : i->itemClass == 0xA4 ? 9
                                : i->itemClass == 0x14 ? 4
                                                       : 17;
                loaded.insert({name, scl, static_cast<std::int32_t>(i->start)});
            }
            // The sets hold name, class and value together, so a variable with the right name in
            // the wrong place fails as well.
            EXPECT_EQ(loaded, expected) << function;
        }
    }
}

// Looks at one function in detail: where its two parameters lie, how long they are valid and what
// the added "return" item looks like.
TEST_F(Coff, Int16ParametersReturnValueAndValidity) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    const std::string file = Fixture("demo-h8300h.coff");
    ASSERT_EQ(Run("Data.LOAD.COFF " + file + " /INT16"), "");
    const SymbolItem* add = Find(SYM_IX_FUNCTIONS, "_add");
    ASSERT_NE(add, nullptr);
    // "return" follows the parameters in the chain.
    EXPECT_EQ(LocalNames(add), (std::vector<std::string>{"a", "b", "return"}));
    const SymbolLocal* a = Local(add, "a");
    const SymbolLocal* b = Local(add, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->itemClass, 0xA4);
    // The offsets are kept in an unsigned field and have to be read as signed: 0xFFFFFFFE is -2.
    // The second 2-byte parameter lies below the first, at -4.
    EXPECT_EQ(static_cast<std::int32_t>(a->start), -2);
    EXPECT_EQ(static_cast<std::int32_t>(b->start), -4);
    EXPECT_EQ(a->end - a->start, 1u) << "a 2-byte int";
    // For an item on the frame, location holds the number of the frame register from the settings.
    EXPECT_EQ(static_cast<int>(a->location), SYM_Settings().frameRegister);
    const auto* scope = static_cast<const FunctionRecord*>(add)->scope;
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(a->liveStart, scope->start);
    // liveEnd of a parameter is the first address behind the block, not its last byte.
    EXPECT_EQ(a->liveEnd, scope->end + 1);
    const SymbolLocal* ret = Local(add, "return");
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->itemClass, 0x14);
    EXPECT_EQ(ret->start, 0u);
    // The value exists only after the body has run, so "return" becomes valid where the parameters
    // stop being valid and lasts to the function's end.
    EXPECT_EQ(ret->liveStart, scope->end + 1);
    EXPECT_EQ(ret->liveEnd, add->end);
    // fill returns nothing: no "return".
    EXPECT_EQ(LocalNames(Find(SYM_IX_FUNCTIONS, "_fill")), (std::vector<std::string>{"n", "i"}));

    ASSERT_EQ(Run("Data.LOAD.COFF " + file), "");
    EXPECT_EQ(Local(Find(SYM_IX_FUNCTIONS, "_add"), "a")->end - Local(Find(SYM_IX_FUNCTIONS, "_add"), "a")->start, 1u)
        << "without INT16 the int the file's own symbols show";
}

// The validity of parameters (marker 0) and of "return" (marker 1) under ICC and MCS2.
TEST_F(Coff, ValidityRangesOfTheCompilerOptions) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    const std::string file = Fixture("demo-h8300h.coff");
    // A marker for the table and not an offset; it is recognised below before the number is added
    // to an address.
    constexpr int kFunctionEnd = 99;
    // Each row gives the offsets from the outermost block for one option. Under /ICC, for example,
    // a parameter is valid from start + 2 to end - 1, and "return" from end to end + 1.
    struct Row {
        const char* option;
        int aStart, aEnd;           // from the outermost block's start and end
        bool retFromBlockEnd;       // "return" starts at the block's end (else its start)
        int retStart, retEnd;       // the offsets; kFunctionEnd: the function's end
        std::uint32_t retLocation;  // "return"'s register, moved by 4 per parameter under MCS2
    } rows[] = {
        {"", 0, 1, true, 1, kFunctionEnd, 0},
        {" /ICC", 2, -1, true, 0, 1, 0},
        {" /MCS2", 0, 1, false, 0, 1, 8},
    };
    for (const Row& r : rows) {
        // Each option is tested with a load of its own; the block, the parameter and "return" are
        // then looked up afresh.
        ASSERT_EQ(Run("Data.LOAD.COFF " + file + " /INT16" + r.option), "") << r.option;
        const SymbolItem* add = Find(SYM_IX_FUNCTIONS, "_add");
        ASSERT_NE(add, nullptr);
        const SymbolItem* block = static_cast<const FunctionRecord*>(add)->scope;
        const SymbolLocal* a = Local(add, "a");
        const SymbolLocal* ret = Local(add, "return");
        ASSERT_TRUE(block && a && ret) << r.option;
        EXPECT_EQ(a->liveStart, block->start + r.aStart) << r.option;
        EXPECT_EQ(a->liveEnd, block->end + r.aEnd) << r.option;
        // Under /MCS2 "return" counts from the block's start, in the other rows from its end. The
        // plain load gives end + 1, the address at which the parameters cease to be valid.
        EXPECT_EQ(ret->liveStart, (r.retFromBlockEnd ? block->end : block->start) + r.retStart) << r.option;
        EXPECT_EQ(ret->liveEnd, r.retEnd == kFunctionEnd ? add->end : block->end + r.retEnd) << r.option;
        // The function has two parameters, so under /MCS2 the register moves by 2 * 4 = 8.
        EXPECT_EQ(ret->start, r.retLocation) << r.option;
    }
}

// Each variable of the fixture stands for one type construct. The checks follow kindData, whose
// meaning depends on typeKind: bounds for an array, the target for a pointer, a member or constant
// list for the rest.
TEST_F(Coff, TypesTagsAndScopesOfAnObjectFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    ASSERT_EQ(Run("Data.LOAD.COFF " + Fixture("types-h8300h.o") + " /INT16"), "");
    const HllType* grid = TypeOf(Find(SYM_IX_STATICS, "_grid"));
    ASSERT_EQ(grid->typeKind, 4);
    // 2 rows of 3 elements of 2 bytes each: 2 * 3 * 2 = 12. The size of an int comes from /INT16
    // above.
    EXPECT_EQ(grid->size, 12u);
    const auto* outer = static_cast<const HllArrayBounds*>(grid->kindData);
    // Bounds hold the highest index and not the number of elements, so 1 means two rows, and the 2
    // further down means three columns of 2 bytes, 6 in all.
    EXPECT_EQ(outer->upper, 1);
    EXPECT_EQ(outer->element->typeKind, 4);
    EXPECT_EQ(outer->element->size, 6u);
    EXPECT_EQ(static_cast<const HllArrayBounds*>(outer->element->kindData)->upper, 2);

    EXPECT_EQ(Name(TypeOf(Find(SYM_IX_STATICS, "_ip"))), "int *") << "the prepared pointer type";
    const HllType* ipp = TypeOf(Find(SYM_IX_STATICS, "_ipp"));
    EXPECT_EQ(ipp->typeKind, 1);
    // A pointer to a pointer is built as two pointer types, one the target of the other.
    EXPECT_EQ(static_cast<const HllType*>(ipp->kindData)->typeKind, 1);

    const HllType* node = TypeOf(Find(SYM_IX_STATICS, "_things"));
    ASSERT_EQ(node->typeKind, 6);
    ASSERT_EQ(node->count, 2u);
    const auto* listMembers = static_cast<const HllMember*>(node->kindData);
    EXPECT_EQ(std::string(listMembers[1].name, listMembers[1].nameLength), "count");
    // The first member is a 4-byte pointer, so the second one starts at bit 32.
    EXPECT_EQ(listMembers[1].bitOffset, 32u);

    const HllType* colour = TypeOf(Find(SYM_IX_STATICS, "_paint"));
    ASSERT_EQ(colour->typeKind, 9);
    ASSERT_EQ(colour->count, 3u);
    const auto* e = static_cast<const HllEnumConstant*>(colour->kindData);
    EXPECT_EQ(std::string(e[1].name, e[1].nameLength), "GREEN");
    // GREEN has the value 5, and the constant after it carries on with 6.
    EXPECT_EQ(e[1].value, 5);
    EXPECT_EQ(e[2].value, 6);

    const HllType* flags = TypeOf(Find(SYM_IX_STATICS, "_state"));
    ASSERT_EQ(flags->count, 3u);
    const auto* f = static_cast<const HllMember*>(flags->kindData);
    // Bit fields keep their exact place: one bit at 0, then three bits from bit 1. The third
    // member starts a new 16-bit unit at bit 16.
    EXPECT_EQ(f[1].bitOffset, 1u);
    EXPECT_EQ(f[1].bitSize, 3);
    EXPECT_EQ(f[2].bitOffset, 16u);

    const HllType* word = TypeOf(Find(SYM_IX_STATICS, "_w"));
    // Kind 7 is a union; its size is that of its largest member and not the sum.
    EXPECT_EQ(word->typeKind, 7);
    EXPECT_EQ(word->size, 4u);

    // The struct node members point at the struct itself.
    const SymbolItem* count = Find(SYM_IX_FUNCTIONS, "_count");
    ASSERT_NE(count, nullptr);
    const SymbolLocal* p = Local(count, "p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->itemClass, 0x24);
    const HllType* nodeType = static_cast<const HllType*>(TypeOf(p)->kindData);
    ASSERT_EQ(nodeType->typeKind, 6);
    const auto* next = static_cast<const HllMember*>(nodeType->kindData);
    // Compares addresses: the pointer inside the node must lead back to the same type object. A
    // struct that refers to itself has to be entered before its members are read for that to work.
    EXPECT_EQ(static_cast<const HllType*>(next[0].type->kindData), nodeType);

    // The static local is a static and a local of the function.
    const SymbolItem* calls = Find(SYM_IX_STATICS, "calls");
    ASSERT_NE(calls, nullptr);
    // The same variable is reachable in two ways, through the index of statics and through the
    // function's chain of items.
    EXPECT_EQ(calls->itemClass, 'D');
    EXPECT_NE(Local(count, "calls"), nullptr);
    // The order is parameters, "return", then the function's own variables, with the static one
    // among them.
    EXPECT_EQ(LocalNames(count), (std::vector<std::string>{"l", "limit", "return", "calls", "n", "p", "doubled"}));
    EXPECT_NE(SYM_LookupTypeName("list_t"), nullptr);
}

// Three loads that build on each other: the first writes no memory, so the second can show that it
// writes the image even without symbols, and the third gives the line count for the comparison.
TEST_F(Coff, NoCodeNoSymbolAndNoPuzzled) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    const std::string base = Fixture("demo-h8300h");
    const Bytes image = ReadFile(base + ".bin");
    Fill(0x100, static_cast<std::uint32_t>(image.size()));
    ASSERT_EQ(Run("Data.LOAD " + base + ".coff /NoCODE"), "");
    // Still the fill pattern: with /NoCODE the sections are not written, but their symbols are
    // there.
    EXPECT_EQ(Memory(0x100, 4), Bytes(4, 0xEE));
    EXPECT_NE(Find(SYM_IX_FUNCTIONS, "_main"), nullptr);
    const SymIndex& ranges = SYM_GetIndex(SYM_IX_RANGES);
    ASSERT_GE(ranges.count, 1u);
    // The range of the program is recorded even though nothing was written.
    EXPECT_EQ(static_cast<const LoadedRange*>(ranges.items[0])->start, 0x100u);

    // Memory still holds the fill pattern from the load before, so finding the image now proves
    // that this load wrote it.
    ASSERT_EQ(Run("Data.LOAD " + base + ".coff /NoSYMbol"), "");
    EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image);

    ASSERT_EQ(Run("Data.LOAD " + base + ".coff"), "");
    const std::uint32_t puzzled = SYM_GetIndex(SYM_IX_LINES).count;
    ASSERT_EQ(Run("Data.LOAD.COFF " + base + ".coff /NoPuzzled"), "");
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    // Fewer records, because /NoPuzzled joins lines into rising ranges; firstLine may then lie
    // below lastLine but not above it.
    EXPECT_LT(ix.count, puzzled) << "a line that goes back is dropped";
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* r = static_cast<const LineRecord*>(ix.items[i]);
        EXPECT_LE(r->firstLine, r->lastLine);
    }
}

// The same file in little-endian byte order: every multi-byte field the loader reads swapped.
Bytes LittleEndian(Bytes b) {
    auto u16 = [&](std::size_t at) { std::swap(b[at], b[at + 1]); };
    auto u32 = [&](std::size_t at) {
        std::swap(b[at], b[at + 3]);
        std::swap(b[at + 1], b[at + 2]);
    };
    // These read in the original high-byte-first order, so a value has to be fetched before its
    // own bytes are swapped.
    auto get16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]); };
    auto get32 = [&](std::size_t at) { return get16(at) << 16 | get16(at + 2); };
    auto name = [&](std::size_t at) {
        // A first byte of zero marks a long name, whose string offset is in bytes 4 to 7. A short
        // name is eight characters in place and must not be turned round.
        if (b[at] == 0) u32(at + 4);
    };
    // The counts and offsets that steer the loops are read here once; the file header itself is
    // swapped at the end.
    const std::uint32_t sections = get16(2), symbols = get32(8), count = get32(12), optional = get16(16);
    for (std::size_t i = 0; i < sections; ++i) {
        const std::size_t h = 20 + optional + 40 * i;
        // Both values are read before the loop further down reverses the same header fields.
        const std::uint32_t lines = get32(h + 28), lineCount = get16(h + 34);
        for (std::size_t l = 0; l < lineCount; ++l) {
            // A line entry has 8 bytes: a 4-byte address or symbol index and two 2-byte fields.
            u32(lines + 8 * l);
            u16(lines + 8 * l + 4);
            u16(lines + 8 * l + 6);
        }
        name(h);
        // Six 4-byte fields from offset 8 to 31: the two addresses, the size and the three file
        // offsets. The two counts behind them have 2 bytes each, and the flags again 4.
        for (std::size_t f = 8; f < 32; f += 4) u32(h + f);
        u16(h + 32);
        u16(h + 34);
        u32(h + 36);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t e = symbols + 18u * i;
        // Taken before the type field is swapped below, since the layout of the auxiliary entry
        // depends on it.
        const bool function = ((get16(e + 14) >> 4) & 3) == 2;
        const std::uint8_t storage = b[e + 16], aux = b[e + 17];
        name(e);
        u32(e + 8);
        u16(e + 12);
        u16(e + 14);
        if (!aux) continue;
        const std::size_t a = e + 18;
        // The auxiliary entry counts as a symbol table entry of its own; without this step the
        // loop would take it for a symbol. One such entry per symbol is assumed.
        ++i;
        // A .file entry keeps the file name in its auxiliary entry. Like other names it is either
        // characters in place or, after a zero byte, an offset.
        if (storage == 103) {
            if (b[a] == 0) u32(a + 4);
            continue;
        }
        u32(a);
        // A function has one 4-byte size in these bytes, other symbols have two 2-byte fields,
        // line and size. Swapping them the wrong way would exchange the halves.
        if (function) {
            u32(a + 4);
        } else {
            u16(a + 4);
            u16(a + 6);
        }
        // Five 2-byte fields from offset 8 to 17, among them the array dimensions.
        for (std::size_t f = 8; f < 18; f += 2) u16(a + f);
    }
    std::swap(b[0], b[1]);
    u16(2);
    for (std::size_t f = 4; f < 16; f += 4) u32(f);
    u16(16);
    u16(18);
    return b;
}

// Loads each program in both byte orders and compares everything visible: names, addresses and
// lines, and for the first program memory as well.
TEST_F(Coff, BigAndLittleEndianFilesLoadAlike) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    const std::string base = Fixture("demo-h8300s");
    const Bytes image = ReadFile(base + ".bin");
    // Turns the indexes into text rows in index order, so that two loads can be compared after the
    // first one's records have been replaced. Order counts, not only content.
    auto snapshot = [&] {
        std::vector<std::string> rows;
        for (SymIndexKind k : {SYM_IX_FUNCTIONS, SYM_IX_STATICS, SYM_IX_MODULES, SYM_IX_LINES}) {
            const SymIndex& ix = SYM_GetIndex(k);
            for (std::uint32_t i = 0; i < ix.count; ++i) {
                std::ostringstream row;
                if (k == SYM_IX_LINES) {
                    auto* r = static_cast<const LineRecord*>(ix.items[i]);
                    row << "line " << r->start << " " << r->firstLine;
                } else {
                    auto* item = static_cast<const SymbolItem*>(ix.items[i]);
                    row << std::string(item->name, item->nameLength) << " " << item->start << " " << item->end;
                }
                rows.push_back(row.str());
            }
        }
        return rows;
    };
    ASSERT_EQ(Run("Data.LOAD.COFF " + base + ".coff /INT16"), "");
    const auto big = snapshot();
    Fill(0x100, static_cast<std::uint32_t>(image.size()));
    // Uses the same options as the load before, so a difference can come only from the byte order.
    ASSERT_EQ(Run("Data.LOAD.COFF " + Write(LittleEndian(ReadFile(base + ".coff"))) + " /INT16"), "");
    EXPECT_EQ(snapshot(), big);
    EXPECT_EQ(Memory(0x100, static_cast<std::uint32_t>(image.size())), image);
    // Two empty snapshots would also be equal; this shows that there was something to compare.
    EXPECT_GT(big.size(), 20u);

    // Automatic detection knows a little-endian COFF file by its first byte 0x01: the H8/300H
    // magic 0x8301 written low byte first.
    const std::string h = Fixture("demo-h8300h");
    ASSERT_EQ(Run("Data.LOAD.COFF " + h + ".coff /INT16"), "");
    const auto bigH = snapshot();
    const Bytes swapped = LittleEndian(ReadFile(h + ".coff"));
    ASSERT_EQ(swapped[0], 0x01);
    const std::string little = Write(swapped);
    // The plain command has to find the format by itself. Its symbols are not compared, as it runs
    // without /INT16; the next load with that option serves for this.
    ASSERT_EQ(Run("Data.LOAD " + little), "");
    EXPECT_EQ(WIN_MessageLineText(), "file '" + little + "' (COFF) loaded.");
    ASSERT_EQ(Run("Data.LOAD.COFF " + little + " /INT16"), "");
    EXPECT_EQ(snapshot(), bigH);
}

// A COFF file made here: sections with their data and line tables, symbols and strings.
struct CoffFile {
    struct Section {
        std::string name;
        std::uint32_t physical, virt, flags;
        Bytes data;
        // Used only when data is empty, as for .bss. Otherwise File writes the number of data
        // bytes.
        std::uint32_t size = 0;  // without data: a size of its own
        std::vector<std::pair<std::uint32_t, std::uint16_t>> lines = {};
        bool lineCountUnknown = false;  // 0xFFFF: the count follows from the symbol table's offset
    };
    std::vector<Section> sections;
    // Finished 18-byte entries in file order. Symbol adds to them, and symbolCount counts
    // auxiliary entries too.
    Bytes symbols;
    std::uint32_t symbolCount = 0;
    // The string table without its length word. Both Symbol and File add long names to it, which
    // is why its size is written last.
    std::string strings;
    static void Put16(Bytes& b, std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    static void Put32(Bytes& b, std::uint32_t v) {
        Put16(b, v >> 16);
        Put16(b, v & 0xFFFF);
    }
    void Name(Bytes& b, const std::string& name) {
        // A name of exactly 8 characters fills the field and has no terminating zero; shorter ones
        // are padded with zeros.
        if (name.size() <= 8) {
            std::string n = name;
            n.resize(8, '\0');
            b.insert(b.end(), n.begin(), n.end());
            return;
        }
        Put32(b, 0);
        // Offsets count from the length word, hence the 4. Of two long names in a row,
        // ".debug_info" gets 4 and ".debug_abbrev" gets 4 + 12 = 16.
        Put32(b, static_cast<std::uint32_t>(4 + strings.size()));
        strings += name;
        strings.push_back('\0');
    }
    // Lays the file out as header, section headers, the data of the sections, their line tables,
    // symbols and strings. The offsets are worked out first in that same order. Call it after the
    // last Symbol.
    Bytes File() {
        const std::uint32_t headers = 20 + 40 * static_cast<std::uint32_t>(sections.size());
        std::uint32_t at = headers;
        std::vector<std::uint32_t> dataAt, linesAt;
        for (const Section& sec : sections) {
            // 0 stands for a section without data in the file, so the loader has nothing to write
            // for it.
            dataAt.push_back(sec.data.empty() ? 0 : at);
            at += static_cast<std::uint32_t>(sec.data.size());
        }
        for (const Section& sec : sections) {
            linesAt.push_back(sec.lines.empty() ? 0 : at);
            at += 8 * static_cast<std::uint32_t>(sec.lines.size());
        }
        // Built apart from the output, with the offsets from above. Long section names enter the
        // string table at this point, after those of the symbols.
        Bytes sectionHeaders;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const Section& sec = sections[i];
            Name(sectionHeaders, sec.name);
            Put32(sectionHeaders, sec.physical);
            Put32(sectionHeaders, sec.virt);
            Put32(sectionHeaders, sec.data.empty() ? sec.size : static_cast<std::uint32_t>(sec.data.size()));
            Put32(sectionHeaders, dataAt[i]);
            Put32(sectionHeaders, 0);
            Put32(sectionHeaders, linesAt[i]);
            Put16(sectionHeaders, 0);
            // 0xFFFF takes the place of the true number while linesAt still gives the start. The
            // line tables end where the symbols begin, so the number can be worked out from the
            // two offsets.
            Put16(sectionHeaders, sec.lineCountUnknown ? 0xFFFF : static_cast<std::uint32_t>(sec.lines.size()));
            Put32(sectionHeaders, sec.flags);
        }
        Bytes b;
        Put16(b, 0x8300);
        Put16(b, static_cast<std::uint32_t>(sections.size()));
        Put32(b, 0);
        // After both loops at is the end of the line tables, which is the offset of the symbols.
        Put32(b, at);
        Put32(b, symbolCount);
        Put16(b, 0);
        Put16(b, 0);
        b.insert(b.end(), sectionHeaders.begin(), sectionHeaders.end());
        for (const Section& sec : sections) b.insert(b.end(), sec.data.begin(), sec.data.end());
        for (const Section& sec : sections)
            for (const auto& [address, line] : sec.lines) {
                Put32(b, address);
                Put16(b, 0);
                Put16(b, line);
            }
        b.insert(b.end(), symbols.begin(), symbols.end());
        // The length includes the 4 bytes of the length word itself, so a table without strings
        // has length 4.
        Put32(b, static_cast<std::uint32_t>(4 + strings.size()));
        b.insert(b.end(), strings.begin(), strings.end());
        return b;
    }
    // One symbol entry with an optional auxiliary entry.
    std::uint32_t Symbol(const std::string& name, std::uint32_t value, std::int16_t section, std::uint16_t type,
                         std::uint8_t storage, const Bytes& aux = {}) {
        // The index returned is the one tags and line entries refer to. After a .file symbol with
        // its auxiliary entry (0 and 1), the next symbol has index 2.
        const std::uint32_t index = symbolCount;
        Name(symbols, name);
        Put32(symbols, value);
        // Special sections are negative: -2 is written as 0xFFFE.
        Put16(symbols, static_cast<std::uint16_t>(section));
        Put16(symbols, type);
        symbols.push_back(storage);
        symbols.push_back(aux.empty() ? 0 : 1);
        ++symbolCount;
        if (!aux.empty()) {
            Bytes a = aux;
            // Brings the auxiliary entry to the fixed 18 bytes, so callers give only the fields
            // they need.
            a.resize(18, 0);
            symbols.insert(symbols.end(), a.begin(), a.end());
            ++symbolCount;
        }
        return index;
    }
};

// Fields of an auxiliary entry from the start: tag index, line, size, then array dimensions.
// Symbol fills up the rest with zeros.
Bytes Aux(std::uint32_t tag, std::uint16_t line, std::uint16_t size, std::vector<std::uint16_t> dims = {}) {
    Bytes a;
    CoffFile::Put32(a, tag);
    CoffFile::Put16(a, line);
    CoffFile::Put16(a, size);
    for (std::uint16_t d : dims) CoffFile::Put16(a, d);
    return a;
}

// Checks which address places a section and which sections are recorded. Physical and virtual
// addresses differ on purpose, so memory shows which one was used.
TEST_F(Coff, SectionsBssLongNamesAndVirtualAddresses) {
    CoffFile f;
    f.sections.push_back({".text", 0x200, 0, 0x20, Bytes{1, 2, 3, 4}});
    f.sections.push_back({".data", 0x300, 0x900, 0x40, Bytes{5, 6}});
    // No data but a size of 16: the section gets a record from 0x400 to 0x40F, and memory there
    // keeps the fill pattern.
    f.sections.push_back({".bss", 0x400, 0, 0x80, {}, 16});
    // A unit with nothing in it: the DWARF reader runs over it and adds no symbols.
    f.sections.push_back({".debug_info", 0, 0, 0xC003, Bytes{0, 0, 0, 8, 0, 2, 0, 0, 0, 0, 4, 0}});
    f.sections.push_back({".debug_abbrev", 0, 0, 0xC003, Bytes{0}});
    f.sections.push_back({".comment", 0, 0, 0, Bytes{'x'}});
    const std::string path = Write(f.File());
    Fill(0x200, 4);
    Fill(0x300, 2);
    Fill(0x400, 16);
    ASSERT_EQ(Run("Data.LOAD.COFF " + path), "");
    EXPECT_NE(WIN_MessageLineText().find("(COFF/DWRF) loaded."), std::string::npos) << WIN_MessageLineText();
    EXPECT_EQ(Memory(0x200, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Memory(0x300, 2), (Bytes{5, 6}));
    EXPECT_EQ(Memory(0x400, 16), Bytes(16, 0xEE)) << "bss writes nothing";
    // The ends are inclusive: 4 bytes at 0x200 end at 0x203. The attributes are compared as whole
    // values, one for each kind of section.
    struct Row {
        const char* name;
        std::uint32_t start, end, attributes;
    } rows[] = {{".text", 0x200, 0x203, 0x24}, {".data", 0x300, 0x301, 0x23}, {".bss", 0x400, 0x40F, 0x03}};
    for (const Row& r : rows) {
        const auto* sec = static_cast<const SectionRecord*>(Find(SYM_IX_SECTIONS, r.name));
        ASSERT_NE(sec, nullptr) << r.name;
        EXPECT_EQ(sec->start, r.start) << r.name;
        EXPECT_EQ(sec->end, r.end) << r.name;
        EXPECT_EQ(sec->words[3], r.attributes) << r.name;
    }
    EXPECT_EQ(Find(SYM_IX_SECTIONS, ".debug_info"), nullptr);
    EXPECT_EQ(Find(SYM_IX_SECTIONS, ".comment"), nullptr);

    // With LOGLOAD the virtual address places a section, also a virtual address of 0.
    Fill(0x900, 2);
    // .text has the virtual address 0, so under /LOGLOAD it goes to the start of memory. A loader
    // that took 0 for "no address" would leave the pattern here.
    Fill(0, 4);
    ASSERT_EQ(Run("Data.LOAD.COFF " + path + " /LOGLOAD"), "");
    EXPECT_EQ(Memory(0x900, 2), (Bytes{5, 6}));
    EXPECT_EQ(Memory(0, 4), (Bytes{1, 2, 3, 4}));
}

// A function with line base 10 whose entries carry 1, 3, 2 (with a line count left to the
// symbol table's offset): one record per entry, or rising ranges that drop the line going back.
TEST_F(Coff, LineEntriesPuzzledAndNot) {
    CoffFile f;
    f.sections.push_back({".text", 0x100, 0, 0x20, Bytes(0x20, 0)});
    f.Symbol(".file", 0, -2, 0, 103, Bytes{'m', '.', 'c'});
    // The index, 2 here, is needed for the first line entry, which names the function instead of
    // an address.
    const std::uint32_t fn = f.Symbol("_f", 0x100, 1, 0x24, 2, Aux(0, 0, 0));
    f.Symbol(".bf", 0x100, 1, 0, 101, Aux(0, 10, 0));
    f.Symbol(".ef", 0x120, 1, 0, 101, Aux(0, 3, 0));
    f.sections[0].lines = {{fn, 0}, {0x104, 3}, {0x108, 2}};
    // The loader has to find the three entries from the 24 bytes between the line table and the
    // symbols.
    f.sections[0].lineCountUnknown = true;
    const std::string path = Write(f.File());
    auto lines = [] {
        std::vector<std::vector<std::uint32_t>> out;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* r = static_cast<const LineRecord*>(ix.items[i]);
            out.push_back({r->start, static_cast<std::uint32_t>(r->firstLine), static_cast<std::uint32_t>(r->lastLine)});
        }
        return out;
    };
    ASSERT_EQ(Run("Data.LOAD.COFF " + path), "");
    EXPECT_EQ(lines(), (std::vector<std::vector<std::uint32_t>>{{0x100, 10, 10}, {0x104, 12, 12}, {0x108, 11, 11}}));
    ASSERT_EQ(Run("Data.LOAD.COFF " + path + " /NoPuzzled"), "");
    EXPECT_EQ(lines(), (std::vector<std::vector<std::uint32_t>>{{0x100, 1, 10}, {0x104, 11, 12}}));
    const SymbolItem* func = Find(SYM_IX_FUNCTIONS, "_f");
    ASSERT_NE(func, nullptr);
    // The function's size field is 0, so its end comes from .ef at 0x120: the block ends at 0x11F,
    // and 4 more give 0x123.
    EXPECT_EQ(func->end, 0x11Fu + 4) << "no size: the block's end + 4";
}

// Green Hills function sizes: a function that ends close to its successor is stretched to it,
// one further away grows by 10 bytes, the last one keeps its size.
TEST_F(Coff, GreenHillsFunctionEnds) {
    CoffFile f;
    f.sections.push_back({".text", 0x100, 0, 0x20, Bytes(0x120, 0)});
    f.Symbol(".file", 0, -2, 0, 103, Bytes{'m', '.', 'c'});
    // _a ends at 0x10F, 0x10 bytes short of _b, and is stretched to 0x11F. _b ends at 0x12F, far
    // from _c at 0x200, and becomes 0x12F + 10 = 0x139. _c has no successor and stays at 0x20F.
    struct Fn {
        const char* name;
        std::uint32_t start, size, plain, ghills;
    } fns[] = {{"_a", 0x100, 0x10, 0x10F, 0x11F}, {"_b", 0x120, 0x10, 0x12F, 0x139}, {"_c", 0x200, 0x10, 0x20F, 0x20F}};
    for (const Fn& fn : fns) {
        f.Symbol(fn.name, fn.start, 1, 0x24, 2, Aux(0, 0, static_cast<std::uint16_t>(fn.size)));
        f.Symbol(".bf", fn.start, 1, 0, 101, Aux(0, 1, 0));
        f.Symbol(".ef", fn.start + fn.size, 1, 0, 101, Aux(0, 2, 0));
    }
    const std::string path = Write(f.File());
    for (const char* option : {"", " /GHILLS"}) {
        ASSERT_EQ(Run("Data.LOAD.COFF " + path + option), "") << option;
        for (const Fn& fn : fns) {
            const std::uint32_t end = *option ? fn.ghills : fn.plain;
            const SymbolItem* record = Find(SYM_IX_FUNCTIONS, fn.name);
            ASSERT_NE(record, nullptr) << fn.name;
            EXPECT_EQ(record->end, end) << fn.name << option;
            const SymbolItem* symbol = Find(SYM_IX_STATICS, fn.name);
            ASSERT_NE(symbol, nullptr) << fn.name;
            // The index of functions and the index of statics hold the function separately, so
            // both have to show the changed end.
            EXPECT_EQ(symbol->end, end) << "the symbol of a function with a block follows" << option;
        }
    }
}

// Tags referenced before they are defined, and tag indexes out of range.
TEST_F(Coff, ForwardTagsAndBadTagIndexes) {
    CoffFile f;
    f.sections.push_back({".data", 0x100, 0, 0x40, Bytes(8, 0)});
    // With its auxiliary entry this takes indexes 0 and 1, _p takes 2 and 3, and _q 4 and 5. That
    // puts _s at 6, the tag _p names; an entry added before _s would shift it.
    f.Symbol(".file", 0, -2, 0, 103, Bytes{'m', '.', 'c'});
    // "p" points at struct s (index 6) before the tag is defined; "q" names index 999.
    f.Symbol("_p", 0x100, 1, 0x18, 2, Aux(6, 0, 4));
    // The table has 11 entries, so 999 is outside. The symbol is left out with a warning, and the
    // load as a whole still succeeds.
    f.Symbol("_q", 0x104, 1, 0x08, 2, Aux(999, 0, 4));
    f.Symbol("_s", 0, -2, 0x08, 10, Aux(0, 0, 4));
    f.Symbol("_a", 0, -1, 4, 8);
    // Ends the member list of the struct and names its tag, index 6, and its size of 4 bytes.
    f.Symbol(".eos", 4, -1, 0, 102, Aux(6, 0, 4));
    ASSERT_EQ(Run("Data.LOAD.COFF " + Write(f.File())), "");
    EXPECT_NE(WIN_MessageLineText().find("with warnings"), std::string::npos) << "the index out of range";
    const SymbolItem* p = Find(SYM_IX_STATICS, "_p");
    ASSERT_NE(p, nullptr);
    // _p was read while the struct was still unknown. Its target has to show the later definition,
    // with one member and 4 bytes, without the pointer being built again.
    const HllType* target = static_cast<const HllType*>(TypeOf(p)->kindData);
    EXPECT_EQ(target->typeKind, 6) << "the placeholder became the struct";
    EXPECT_EQ(target->count, 1u);
    EXPECT_EQ(target->size, 4u);
    EXPECT_EQ(Find(SYM_IX_STATICS, "_q"), nullptr) << "skipped";
}

// Hand-made headers: every malformed field is refused without reading outside the file.
TEST_F(Coff, MalformedHeadersAreRefused) {
    // Builds the 20-byte file header from raw values, as CoffFile writes only sizes and offsets
    // that agree with each other. The time stamp and the flags stay 0.
    auto header = [](std::uint16_t magic, std::uint16_t sections, std::uint32_t symbols, std::uint32_t count,
                     std::uint16_t optional) {
        Bytes b = {static_cast<std::uint8_t>(magic >> 8), static_cast<std::uint8_t>(magic),
                   static_cast<std::uint8_t>(sections >> 8), static_cast<std::uint8_t>(sections), 0, 0, 0, 0};
        for (std::uint32_t w : {symbols, count}) {
            for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(w >> s));
        }
        b.push_back(static_cast<std::uint8_t>(optional >> 8));
        b.push_back(static_cast<std::uint8_t>(optional));
        b.push_back(0);
        b.push_back(0);
        return b;
    };
    // A 40-byte section header with only name, size at 16, data offset at 20 and the text flag
    // set. Both addresses stay 0, so the data goes to address 0.
    auto section = [](const char* name, std::uint32_t size, std::uint32_t data) {
        Bytes b(40, 0);
        std::memcpy(b.data(), name, std::strlen(name));
        for (int i = 0; i < 4; ++i) {
            b[16 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
            b[20 + i] = static_cast<std::uint8_t>(data >> (24 - 8 * i));
        }
        b[39] = 0x20;
        return b;
    };
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // One header of 20 bytes and one section header of 40 put the data at offset 60. The bad rows
    // below change one thing in this file, so the error can be put down to that field.
    Bytes good = join(header(0x8300, 1, 0, 0, 0), section(".text", 4, 60));
    good = join(good, Bytes{1, 2, 3, 4});
    // An empty key means that the file loads; the others are the error the command returns.
    struct Row {
        const char* what;
        Bytes file;
        const char* key;
    } rows[] = {
        {"a good file", good, ""},
        {"little-endian magic", join(join(Bytes{0x00, 0x83, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                          [] { Bytes s(40, 0); std::memcpy(s.data(), ".text", 5); s[16] = 4; s[20] = 60; s[36] = 0x20; return s; }()),
                                     Bytes{1, 2, 3, 4}), ""},
        {"wrong magic", join(header(0x8303, 1, 0, 0, 0), section(".text", 4, 60)), "#load_wrongitem"},
        {"section table past the end", header(0x8300, 3, 0, 0, 0), "#load_wrongitem"},
        {"optional header above 4096", join(header(0x8300, 1, 0, 0, 5000), section(".text", 4, 60)), "#load_wrongitem"},
        {"section data past the end", join(header(0x8300, 1, 0, 0, 0), section(".text", 400, 60)), "#load_wrongitem"},
        {"symbol table past the end", join(header(0x8301, 1, 60, 5, 0), section(".text", 0, 0)), "#load_wrongitem"},
        {"symbol count too high", join(header(0x8301, 1, 60, 0x1000001, 0), section(".text", 0, 0)), "#load_typeov"},
        {"name offset beyond the string table",
         join(header(0x8300, 1, 0, 0, 0), [] { Bytes s(40, 0); s[7] = 200; s[39] = 0x20; return s; }()), "#load_wrongitem"},
    };
    for (const Row& r : rows) {
        // Renews the pattern before each row, so that the four bytes found after a good file come
        // from that file.
        Fill(0x0, 4);
        EXPECT_EQ(Run("Data.LOAD.COFF " + Write(r.file)), r.key) << r.what;
        if (!*r.key) {
            EXPECT_EQ(Memory(0, 4), (Bytes{1, 2, 3, 4})) << r.what;
        }
    }
}

}  // namespace

namespace {

// sYmbol.ForEach /Members, /Pointers and /Arrays run the template for each sub-object of a match
// (on its quoted name) instead of the match itself: the members of a structure or union, a
// pointer's target, an array's elements.
TEST_F(Coff, ForEachDescendsIntoTheSubObjectsOfEachMatch) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross tools";
    ASSERT_EQ(Run("Data.LOAD.COFF " + Fixture("types-h8300h.o")), "");
    // Gives area 0 room for the printed lines that are read back below.
    AREA_Resize(0, 80, 40);
    const auto printed = [](int n) {
        std::vector<std::string> out;
        for (int j = n - 1; j >= 0; --j) out.push_back(AREA_LineText(0, j));
        return out;
    };
    // The patterns are written without the leading underscore of the symbols they match. The last
    // case combines two options on a structure without arrays, which gives its members only.
    struct Case {
        const char* options;
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"/Members", "things", {"\\Global\\_things.first", "\\Global\\_things.count"}},
        {"/Members", "w", {"\\Global\\_w.l", "\\Global\\_w.c"}},
        {"/Pointers", "ip*", {"*\\Global\\_ip", "*\\Global\\_ipp"}},
        {"/Arrays", "grid", {"\\Global\\_grid[0]", "\\Global\\_grid[1]"}},
        {"/Members /Arrays", "state", {"\\Global\\_state.ready", "\\Global\\_state.mode", "\\Global\\_state.level"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The doubled quotes inside the quoted template make it PRINT "*", with the star replaced
        // by the name of each sub-object.
        ASSERT_EQ(Run(std::string("sYmbol.ForEach \"PRINT \"\"*\"\"\" ") + c.pattern + " " + c.options), "");
        EXPECT_EQ(printed(static_cast<int>(c.expected.size())), c.expected);
    }
    // A function has no sub-objects: nothing runs for it.
    ASSERT_EQ(Run("PRINT \"mark\""), "");
    ASSERT_EQ(Run("sYmbol.ForEach \"PRINT \"\"*\"\"\" count /Members"), "");
    // The line printed before the command is still the newest, which shows that the template did
    // not run.
    EXPECT_EQ(printed(1), std::vector<std::string>{"mark"});
}

}  // namespace
