// Fuzz smoke test of the ELF loader and its DWARF and stabs readers: mutated ELF files (the compiled
// fixtures, a relocatable object, a small DWARF 1 file and C++ classes in stabs) are loaded, plainly,
// relocated or with their types merged (PACK, FASTPACK), or refused with a load error; no input
// crashes, reads outside the file or hangs.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "load/elf_builder.h"
#include "load/load_fixture.h"

namespace {

class ElfFuzz : public LoadFixture {};

#ifdef ZQ7_ELFFIX_DIR
// A small file with DWARF 1: a compilation unit with a global variable, and its line table.
std::string Dwarf1Seed() {
    elftest::Bytes debug, line;
    auto u16 = [](elftest::Bytes& b, std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    };
    auto u32 = [&](elftest::Bytes& b, std::uint32_t v) {
        u16(b, v >> 16);
        u16(b, v);
    };
    elftest::Bytes unit, variable;
    u16(unit, 0x0011);
    u16(unit, 0x0012), u32(unit, 0);  // sibling: patched below
    u16(unit, 0x0038), unit.insert(unit.end(), {'m', '.', 'c', 0});
    u16(unit, 0x0111), u32(unit, 0x100);
    u16(unit, 0x0121), u32(unit, 0x200);
    u16(unit, 0x0106), u32(unit, 0);
    u16(variable, 0x0007);
    u16(variable, 0x0038), variable.insert(variable.end(), {'g', 0});
    u16(variable, 0x0055), u16(variable, 7);
    u16(variable, 0x0023), u16(variable, 5), variable.insert(variable.end(), {3, 0, 0, 0x30, 0});
    const auto unitLength = static_cast<std::uint32_t>(4 + unit.size());
    const auto total = static_cast<std::uint32_t>(unitLength + 4 + variable.size());
    elftest::Put32(unit, 4, total);
    u32(debug, unitLength);
    debug.insert(debug.end(), unit.begin(), unit.end());
    u32(debug, static_cast<std::uint32_t>(4 + variable.size()));
    debug.insert(debug.end(), variable.begin(), variable.end());
    u32(line, 28), u32(line, 0x100);
    u32(line, 3), u16(line, 0xFFFF), u32(line, 0);
    u32(line, 0), u16(line, 0xFFFF), u32(line, 0x10);
    elftest::Builder b;
    b.Add(elftest::Section{".text", 1, 0x6, 0x100, 2, elftest::Bytes(16, 0)});
    b.Add(elftest::Section{".debug", 1, 0, 0, 1, debug});
    b.Add(elftest::Section{".line", 1, 0, 0, 1, line});
    const elftest::Bytes file = b.Build();
    return std::string(file.begin(), file.end());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#endif

TEST_F(ElfFuzz, MutatedFilesNeverCrashOrHang) {
#ifndef ZQ7_ELFFIX_DIR
    GTEST_SKIP() << "the ELF fixture tools are not installed";
#else
    std::vector<std::string> seeds;
    for (const char* name : {"prog.elf", "prog-mips.o", "blob.elf"}) {
        std::string text = ReadFile(std::string(ZQ7_ELFFIX_DIR) + "/" + name);
        if (!text.empty()) seeds.push_back(text);
    }
    ASSERT_EQ(seeds.size(), 3u);
    seeds.push_back(Dwarf1Seed());
#ifdef ZQ7_STABSCPPFIX_DIR
    // C++ classes in stabs, which the PACK rounds merge.
    seeds.push_back(ReadFile(std::string(ZQ7_STABSCPPFIX_DIR) + "/classes.elf"));
    ASSERT_FALSE(seeds.back().empty());
#endif
    // The object's debug sections as plain program data, so that relocation mode reads them.
    std::string& object = seeds[1];
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(object[at])) << 24 |
               static_cast<std::uint8_t>(object[at + 1]) << 16 | static_cast<std::uint8_t>(object[at + 2]) << 8 |
               static_cast<std::uint8_t>(object[at + 3]);
    };
    const std::uint32_t shoff = u32(32);
    const std::uint32_t shnum = static_cast<std::uint8_t>(object[48]) << 8 | static_cast<std::uint8_t>(object[49]);
    for (std::uint32_t i = 0; i < shnum; ++i)
        if (u32(shoff + 40 * i + 4) == 0x7000001E) object.replace(shoff + 40 * i + 4, 4, std::string("\0\0\0\1", 4));
    const std::vector<std::string> dictionary = {std::string(4, '\0'), std::string(4, '\xff'), std::string("\0\0\0\1", 4),
                                                 std::string("\x7f" "ELF\1\2\1", 7), std::string("\0\2", 2),
                                                 std::string("\x91\x7c", 2), std::string("\x93\x02", 2)};
    const std::string path = dir + "/fuzz.elf";
    fuzz::Mutator mutator(0x5EED0E1Fu, seeds, dictionary);
    int round = 0;
    const int ran = fuzz::Run(mutator, seeds, {3000, std::chrono::seconds(8)}, [&](const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        static const char* const kOptions[] = {"", " /CPP /PACK", " /RELOC .text AT 0x4000 /RELOC .data AFTER .text", "",
                                               " /CPP /FASTPACK", " /RELOC .text AT 0x4000 /RELOC .data AFTER .text"};
        const char* options = kOptions[++round % 6];
        const std::string key = Run("Data.LOAD.Elf " + path + options);
        EXPECT_TRUE(key.empty() || key[0] == '#') << key;
        LOAD_ResetForTests();
        SYM_Reset();
    });
    EXPECT_GT(ran, 200);
#endif
}

}  // namespace
