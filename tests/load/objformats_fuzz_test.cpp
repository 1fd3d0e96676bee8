// Bounded fuzz runs of the loaders of other compilers' formats: the IEEE-695 loader on the written
// demo modules and a hand-written module with every debug record kind, the UBROF loader on the
// written files of both record forms, the HP 64000 loader on a written absolute file and linker
// symbol file, the SYSROF loader on the written files of both address widths; mutated and loaded one after another. Any result is accepted; a
// crash, a read outside the file's buffers (the sanitizer build) or a hang is not.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "load/ieee695_builder.h"
#include "load/load_fixture.h"

namespace {

using namespace ieee;

// Reads a whole file in binary mode, so that its bytes reach the mutator unchanged. A file that
// cannot be opened gives an empty string, which the skip checks of the UBROF, HP and SYSROF tests
// rely on.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Types, a function with locals, lifetimes, lines in nested sources, a stack record, the
// miscellaneous records and C++ class records, behind a data part.
Bytes Seed() {
    // Each Block needs its End in nesting order: End(0x10A) closes the unnamed function at 0x104,
    // and End(0x11F) the enclosing _f at 0x100. Some types refer ahead on purpose: the structure
    // 300 has a member of type 301, and 302 names 303, so the loader has to resolve types it has
    // not read yet. Within the 4 byte structure, x lies at offset 0 and y at 2. The offset
    // 0xFFFFFFFE of the local a is -2 in 32 bits.
    const Bytes debug = Cat({
        Block(IEEE_BB_GLOBAL_TYPES, "g"), Type(256, "", 'X', Cat({Num(0), Num(IEEE_T_INT), Num(1), Num(IEEE_T_INT)})), End(),
        Block(IEEE_BB_UNIT_TYPES, "u.c"),
        Type(300, "p", 'S', Cat({Num(4), Name("x"), Num(IEEE_T_INT), Num(0), Name("y"), Num(301), Num(2)})),
        Type(301, "", 'N', Cat({Name("A"), Num(1), Name("B"), Num(0x84)})),
        Type(302, "", 'G', Cat({Num(2), Name("f"), Num(303), Num(3), Num(3)})),
        Type(303, "", 'g', Cat({{1, 3}})),
        Type(304, "t", 'T', Num(300)), Type(305, "", 'A', Cat({Num(300), Num(1), Num(3)})),
        Type(306, "", 'R', Cat({Num(0), Num(9), {1, 1}})),
        Type(307, "", 'x', Cat({Num(0), Num(0), Num(0), Num(IEEE_T_VOID), Num(0), Num(0), Name("C")})),
        Atn(40, "_g", 304, IEEE_ATN_GLOBAL, Asn(40, 0x400)),
        Block(IEEE_BB_FUNCTION, "_f", Cat({Num(6), Num(256), Num(0x100)})),
        Atn(41, "a", IEEE_T_INT, IEEE_ATN_AUTO, Num(0xFFFFFFFE)),
        Atn(42, "r", IEEE_T_INT, IEEE_ATN_REGISTER, Num(3)),
        {IEEE_AT, IEEE_VAR_N, 42, 0, IEEE_ATN_LIFETIME, 4},
        {IEEE_AT, IEEE_VAR_N, 3, 0, IEEE_ATN_LIFETIME, 8},
        Atn(43, "s", IEEE_T_INT, IEEE_ATN_STATIC, Cat({{IEEE_AS, IEEE_VAR_N, 43}, Num(0x410)})),
        {IEEE_AT, IEEE_VAR_N, 0, 0, IEEE_ATN_MISC_PROCEDURE, IEEE_MISC_STACK, IEEE_STACK_FORM, 1},
        Asn(0, 4), Asn(0, 8),
        Block(IEEE_BB_FUNCTION, "", Cat({Num(0), Num(0), Num(0x104)})), End(0x10A),
        End(0x11F),
        Block(IEEE_BB_SOURCE, "u.c"), Line(3, 2, 0x100), Line(4, 3, 0x104),
        Block(IEEE_BB_SOURCE, "h.h"), Line(1, 0, 0x108), End(), End(),
        {IEEE_AT, IEEE_VAR_N, 0, 0, IEEE_ATN_MISC_MODULE, IEEE_MISC_COMPILER, 3}, Asn(0, 1), Asn(0, 0), Asn(0, 0),
        Block(IEEE_BB_SECTION, "", Cat({{1}, Num(1), Num(0x100)})), End(0x20),
        // C++ class records: a class description of the structure p, references.
        ClassRecord('T', {Value('s'), Field("p"), Value('d'), Value(2), Field("x"), Field("x"), Value('b'), Value(0), Field("q"),
                          Value(0), Field("y"), Value('m'), Value(0), Field("__ct"), Field("__ct__1pFv"), Value(0)}),
        ClassRecord('R', {Value(0), Field("_g")}),
        End()});
    // The load address of section 1 is set to 0x100 before the first load record. Four literal
    // bytes follow, then one zero byte repeated 20 times, so the data fills 0x100 to 0x117.
    const Bytes data = Cat({{IEEE_SB, 1, IEEE_AS, IEEE_VAR_P, 1}, Num(0x100), {IEEE_LD, 4, 1, 2, 3, 4},
                            {IEEE_RE, 20, IEEE_LD, 1, 0}, {IEEE_AS, IEEE_VAR_G, IEEE_OPEN, 0x10, IEEE_CLOSE}});
    // Section number 1 ties the parts together: the data part and the section block of the debug
    // part use the same number. The size 0x40 leaves room for the 24 bytes loaded.
    const Bytes sections = Cat({{IEEE_ST, 1, IEEE_Letter('A'), IEEE_Letter('S'), IEEE_Letter('P')}, Name(".text"),
                                {IEEE_AS, IEEE_VAR_S, 1, 0x40}});
    const Bytes externals = Cat({{IEEE_NI, 40}, Name("_f"), {IEEE_AT, IEEE_VAR_I, 40, IEEE_ATI_CODE, 0, IEEE_AS, IEEE_VAR_I, 40}, Num(0x100)});
    return Module(debug, data, sections, externals);
}

// Adds nothing to LoadFixture; the class only gives these tests a suite name of their own.
class ObjFormatFuzz : public LoadFixture {};

// The hand-written seed is built in, so this test runs without any cross tools; the demo modules
// only widen the set of seeds.
TEST_F(ObjFormatFuzz, ModulesOfAnyContent) {
    const Bytes seed = Seed();
    // The hand-written module has to stay at index 0, because the check below writes and loads
    // seeds[0].
    std::vector<std::string> seeds{std::string(seed.begin(), seed.end())};
#if defined(ZQ7_IEEEFIX) && defined(ZQ7_COFFFIX_DIR)
    for (const char* f : {"demo-h8300.ieee", "demo-h8300s.ieee"}) seeds.push_back(ReadText(std::string(ZQ7_COFFFIX_DIR) + "/" + f));
#endif
    const std::string path = dir + "/f.ieee";
    std::ofstream(path, std::ios::binary) << seeds[0];
    // The unchanged module must load before it is mutated: if it were already rejected, its
    // mutations would say little about the code behind the first checks.
    ASSERT_EQ(Run("Data.LOAD.Ieee " + path), "") << "the seed itself loads " << LOAD_MessageArgument(1);
    const std::vector<std::string> dictionary = {"\xE2\xCE", "\xF1\xCE", "\xF8\x04", "\xF9", "\xF2", "\x84\xFF\xFF\xFF\xFF",
                                                 "\xDF\x82", "\xF7", "\xED\x7F", "\xE5"};
    fuzz::Mutator mutator(0x5EED0695u, seeds, dictionary);
    // The count of 2500 and the six seconds both bound the run, so a slow build, such as one with
    // the sanitizer, may end well short of the count.
    const int ran = fuzz::Run(mutator, seeds, {2500, std::chrono::seconds(6)}, [&](const std::string& input) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before Run opens it. Giving the stream a name would leave it open during the
        // loads.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
        Run("Data.LOAD.Ieee " + path);
        // The same bytes are loaded again with options, over whatever the first load left behind,
        // since nothing is reset between the two.
        Run("Data.LOAD.Ieee " + path + " /NoPuzzled /INCLUDE /PACK");
    });
    // Guards against a run that ends almost at once and passes without testing anything. The limit
    // is low because the time bound may stop the run early.
    EXPECT_GT(ran, 50);
}

TEST_F(ObjFormatFuzz, UbrofFilesOfAnyContent) {
    std::vector<std::string> seeds;
#if defined(ZQ7_UBROFFIX) && defined(ZQ7_COFFFIX_DIR)
    for (const char* f : {"demo-h8300-v6.dbg", "demo-h8300h-v7.dbg", "demo-h8300s-v9.dbg", "types-h8300h-v9.dbg"})
        seeds.push_back(ReadText(std::string(ZQ7_COFFFIX_DIR) + "/" + f));
#endif
    // There is no hand-written UBROF seed, so the test needs the fixtures. The second condition
    // covers a configured directory whose first file is missing or empty.
    if (seeds.empty() || seeds[0].empty()) GTEST_SKIP() << "no cross tools";
    const std::string path = dir + "/f.dbg";
    // Entries with zero bytes inside are built with an explicit length, as a string made from a
    // plain literal ends at its first zero: the six byte entry starting with 0xCD would shrink to
    // one byte.
    const std::vector<std::string> dictionary = {"\x49", "\xD0\xFF\xFF\xFF\xFF", std::string("\xCD\0\0\0\0\x02", 6),
                                                 std::string("\x48\x00\x01", 3), "\x50", "\x39\xFF", std::string("\x4A\x00\x64", 3),
                                                 std::string("\x3F\x00\x00", 3), "\xFF\xFF\xFF\xFF",
                                                 "\xD4", "\xD5", "\xD6", "\xF0\xFF\xFF\xFF\x07"};
    fuzz::Mutator mutator(0x5EEDB0F0u, seeds, dictionary);
    const int ran = fuzz::Run(mutator, seeds, {2500, std::chrono::seconds(6)}, [&](const std::string& input) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
        Run("Data.LOAD.Ubrof " + path);
        Run("Data.LOAD.Ubrof " + path + " /NOPUZZLED /FIXLIFETIME");
        // The third load of the same input, again without a reset in between, so each mutation
        // meets three sets of options.
        Run("Data.LOAD.Ubrof " + path + " /XSP");
    });
    EXPECT_GT(ran, 50);
}

TEST_F(ObjFormatFuzz, HpFilesOfAnyContent) {
    std::vector<std::string> seeds;
#if defined(ZQ7_HPFIX) && defined(ZQ7_COFFFIX_DIR)
    for (const char* f : {"hp-h8300/demo.X", "hp-h8300s/demo.L", "hp-h8300h/demo.A"})
        seeds.push_back(ReadText(std::string(ZQ7_COFFFIX_DIR) + "/" + f));
#endif
    if (seeds.empty() || seeds[0].empty()) GTEST_SKIP() << "no cross tools";
    const std::string path = dir + "/f.X";
    // The first entry begins with a zero byte; without the length 4 it would be an empty string.
    fuzz::Mutator mutator(0x5EED6400u, seeds, {std::string("\0\x05\0\x02", 4), "#  7"});
    const int ran = fuzz::Run(mutator, seeds, {2500, std::chrono::seconds(6)}, [&](const std::string& input) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
        // The input goes out under both names, so a seed of either kind, absolute or symbol file,
        // is tried as both. Both files are rewritten before the first load, so neither keeps bytes
        // of an earlier input.
        std::ofstream(dir + "/f.L", std::ios::binary | std::ios::trunc) << input;
        Run("Data.LOAD.HP " + path);
        // Names the .L file directly, where the load before named the .X file.
        Run("Data.LOAD.HP " + dir + "/f.L /NOX /PACK");
    });
    EXPECT_GT(ran, 50);
}

TEST_F(ObjFormatFuzz, SysrofFilesOfAnyContent) {
    std::vector<std::string> seeds;
#if defined(ZQ7_SYSROFFIX) && defined(ZQ7_COFFFIX_DIR)
    for (const char* f : {"demo-h8300.abs", "demo-h8300h.abs", "types-h8300h.abs"})
        seeds.push_back(ReadText(std::string(ZQ7_COFFFIX_DIR) + "/" + f));
#endif
    if (seeds.empty() || seeds[0].empty()) GTEST_SKIP() << "no cross tools";
    const std::string path = dir + "/f.abs";
    // Record headers of the debug part and fills of the code records.
    const std::vector<std::string> dictionary = {"\xB6\x04\x80", "\x36\x04\x00", "\xC4\x08\x0A", std::string("\xCC\x04\x00", 3),
                                                 "\xB4", "\xB2\x05\x84", "\x9C\x0B\xC0", "\xFF\xFF\xFF\xFF",
                                                 std::string("\x10\x01", 2)};
    fuzz::Mutator mutator(0x5EED5A0Fu, seeds, dictionary);
    // Same scheme as the runs above: write the input, load it plainly, then load it with options,
    // and ignore what Run returns.
    const int ran = fuzz::Run(mutator, seeds, {2500, std::chrono::seconds(6)}, [&](const std::string& input) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
        Run("Data.LOAD.SysRof " + path);
        Run("Data.LOAD.SysRof " + path + " /CFRONT /SHORTINT");
    });
    EXPECT_GT(ran, 50);
}

}  // namespace
