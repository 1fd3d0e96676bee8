// Data.LOAD and Data.SAVE over the host-memory back end: the driver's phases and result lines,
// format detection, each plain format against files made by the cross tools, saves read back by
// them, and bad input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/module.h"
#include "core/timing.h"
#include "load/elf/elf.h"
#include "load/load_fixture.h"
#include "load/load.h"
#include "sym/sym.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Load : public LoadFixture {
protected:
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    void PutBytes(const std::string& name, const Bytes& b) const {
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                          static_cast<std::streamsize>(b.size()));
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Bytes Memory(std::uint32_t address, std::uint32_t n) {
        Bytes out(n);
        for (std::uint32_t done = 0; done < n;) {
            std::uint32_t k = n - done < 4096 ? n - done : 4096;
            LinkMessage* m = LINK_ReadHostMemory(address + done, 0, k, 1);
            std::memcpy(out.data() + done, m->data(), k);
            done += k;
        }
        return out;
    }
    void Poke(std::uint32_t address, const Bytes& b) {
        LINK_WriteHostMemory(address, 0, static_cast<std::uint32_t>(b.size()), 1, b.data());
    }
    static bool HaveObjcopy() { return std::system("h8300-hms-objcopy --version >/dev/null 2>&1") == 0; }
    int Objcopy(const std::string& args) {
        return std::system(("cd " + dir + " && h8300-hms-objcopy " + args + " 2>/dev/null").c_str());
    }
};

Bytes Pattern(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(g());
    return b;
}

TEST_F(Load, BinaryAtAnAddressWithTheResultLine) {
    PutBytes("t.bin", {1, 2, 3, 4, 5});
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("t.bin") + " 0x100"), "");
    EXPECT_EQ(Memory(0x100, 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(WIN_MessageLineText(), "file '" + Path("t.bin") + "' (Binary) loaded.");
    ASSERT_EQ(SYM_ProgramCount(), 1);
    EXPECT_STREQ(SYM_Program(0)->name, "t");
}

TEST_F(Load, DiagPrintsTheTimingLinesBeforeTheResult) {
    PutBytes("t.bin", {1});
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("t.bin") + " /DIAG"), "");
    // Newest first: the result line, "All", then the parts between the time stamps.
    EXPECT_EQ(AREA_LineText(0, 0).rfind("file '", 0), 0u) << AREA_LineText(0, 0);
    EXPECT_EQ(AREA_LineText(0, 1).rfind("All ", 0), 0u) << AREA_LineText(0, 1);
    EXPECT_EQ(AREA_LineText(0, 2).rfind("Part #", 0), 0u) << AREA_LineText(0, 2);
}

TEST_F(Load, BinarySkipAndRange) {
    PutBytes("t.bin", Pattern(100, 1));
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("t.bin") + " 0x200 /SKIP 16."), "");
    Bytes expect = Pattern(100, 1);
    EXPECT_EQ(Memory(0x200, 84), Bytes(expect.begin() + 16, expect.end()));
    // A range argument: bytes behind its end are dropped.
    Poke(0x1000, Bytes(16, 0xEE));
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("t.bin") + " 0x1000--0x1007"), "");
    Bytes m = Memory(0x1000, 16);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 8), Bytes(expect.begin(), expect.begin() + 8));
    EXPECT_EQ(m[8], 0xEE);
    // A range that ends below its start is refused at the argument, for a load and for a save.
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("t.bin") + " 0x1007--0x1000"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("Data.SAVE.Binary " + Path("s.bin") + " 0x1007--0x1000"), "##cbf_valtoosmall");
    EXPECT_EQ(Memory(0x1000, 16), m);
}

// A format keyword without a descriptor for that direction is unknown there, not locked; the known
// one of the same name loads or saves.
TEST_F(Load, FormatsWithoutADescriptorAreUnknownCommands) {
    Put("t.bin", "\x12\x34");
    for (const char* line : {"Data.SAVE.TekHex o.tek 0x0--0xF", "Data.SAVE.COFF o.cof 0x0--0xF",
                             "Data.LOAD.BounD t.bin", "Data.LOAD.JEDEC t.bin", "Data.SAVE.NOSUCH o 0x0--0xF"})
        EXPECT_EQ(Run(line), "##cbf_invcomm") << line;
    EXPECT_EQ(Run("Data.LOAD.TekHex " + Path("t.bin")), "#load_wrongchar");   // known: the file is refused
    EXPECT_EQ(Run("Data.SAVE.Binary " + Path("o.bin") + " 0x0--0xF"), "");
}

TEST_F(Load, DetectionTable) {
    struct Row {
        const char* text;
        const char* result;   // the result line's format, or the key raised
    } rows[] = {
        {"S00600004844521B\nS1051000AABB8F\n", "S1Record"},
        {"$$ header\nS30900001000AABBCCDDEC\n", "S3Record"},
        {"S00600004844521B\nS9030000FC\n", "Binary"},
        {"(bound", "#load_wrongform"},
        {":0210000012349A\n", "IntelHex"},
        {"%4A67541000AABBCCDD00000000000000000000000000000000000000000000000000000000\n", "TekHex"},
        {"\x02$A1000,\r\n12 34 \x03$S0046", "AsciiHex"},
        {"\x02$A1000,\r\n022 064 \x03$S0046", "AsciiOct"},
        {"\x02$A1000,\r\n0A2 064 \x03$S0046", "AsciiHex"},
        {"\x83\x01\x00\x00", "#load_wrongitem"},  // a COFF magic, with the header cut short
    };
    for (const Row& r : rows) {
        Put("t.x", r.text);
        std::string got = Run("Data.LOAD " + Path("t.x"));
        if (r.result[0] == '#') {
            EXPECT_EQ(got, r.result) << r.text;
        } else {
            EXPECT_EQ(got, "") << r.result;
            EXPECT_NE(WIN_MessageLineText().find(std::string("(") + r.result + ")"), std::string::npos)
                << r.text << " -> " << WIN_MessageLineText();
        }
    }
}

TEST_F(Load, AsciiHexExampleLoadsAndSavesByteExact) {
    Put("t.ahx", "\x02$A1000,\r\n12 34 \x03$S0046");
    EXPECT_EQ(Run("Data.LOAD.AsciiHex " + Path("t.ahx")), "");
    EXPECT_EQ(Memory(0x1000, 2), (Bytes{0x12, 0x34}));
    EXPECT_EQ(WIN_MessageLineText().find("with warnings"), std::string::npos);
    EXPECT_EQ(Run("Data.SAVE.AsciiHex " + Path("o.ahx") + " 0x1000--0x1001"), "");
    EXPECT_EQ(Get("o.ahx"), "\x02$A1000,\r\n12 34 \x03$S0046");
    // Lower-case digits end a number with the wrong terminator.
    Put("bad.ahx", "\x02$A1000,\r\n1a 34 \x03");
    EXPECT_EQ(Run("Data.LOAD.AsciiHex " + Path("bad.ahx")), "#load_wrongchar");
    EXPECT_STREQ(LOAD_MessageArgument(2), "61");
}

TEST_F(Load, SRecordsMergeWarnOnChecksumAndRejectLowerCase) {
    Put("t.s19",
        "S1131000000102030405060708090A0B0C0D0E0F64\n"
        "S1131010101112131415161718191A1B1C1D1E1F00\n"
        "S9030000FC\n");
    EXPECT_EQ(Run("Data.LOAD.S3record " + Path("t.s19")), "");
    Bytes m = Memory(0x1000, 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m[i], i);
    EXPECT_EQ(WIN_MessageLineText(), "file '" + Path("t.s19") + "' (S3Record) loaded with warnings.");
    // Bad input: each gives its key, and the record in error reaches no target memory.
    struct Bad {
        const char* command;
        std::string text;
        const char* key;
    } bad[] = {
        {"Data.LOAD.S1record", "S1052000ab00\n", "#load_wrongchar"},
        {"Data.LOAD.S1record", "S1132000000102030405", "#FILE_ERREOF"},
        {"Data.LOAD.S1record", "S4052000AB00\n", "#load_wrongchar"},
        {"Data.LOAD.S1record", "  " + std::string(5000, 'n') + " $2000 \n", "#load_wrongitem"},
        // A file that ends right after a line's first character ends in no line of the format.
        {"Data.LOAD.S1record", "S1042100AA30\n$", "#load_wrongchar"},
        {"Data.LOAD.S1record", "S1042100AA30\n>", "#load_wrongchar"},
        {"Data.LOAD.S1record", "S1042100AA30\n ", "#load_wrongchar"},
        {"Data.LOAD.S1record", "S1042100AA30\nS", "#load_wrongchar"},
        {"Data.LOAD.IntelHex", ":0420000001020304", "#FILE_ERREOF"},
        {"Data.LOAD.IntelHex", ":0420000001020304F2\n#", "#load_wrongchar"},
        {"Data.LOAD.TekHex", "%4A67542000AABB", "#FILE_ERREOF"},
        {"Data.LOAD.TekHex", "%4a6754", "#load_wrongchar"},
        {"Data.LOAD.AsciiHex", "\x02$A2000,\r\n1a 34 \x03", "#load_wrongchar"},
    };
    for (const Bad& b : bad) {
        Poke(0x2000, {0xEE});
        Put("bad.x", b.text);
        EXPECT_EQ(Run(std::string(b.command) + " " + Path("bad.x")), b.key) << b.text.substr(0, 40);
        EXPECT_EQ(Memory(0x2000, 1), Bytes{0xEE}) << b.text.substr(0, 40);
    }
    EXPECT_EQ(Run("Data.LOAD.S1record " + Path("lc.s19")), "#FILE_ERRNFD");
}

TEST_F(Load, SRecordSymbolLinesAndModules) {
    Put("t.s", "$$ first\n$$ mod1\n  main $1000 init $1010 \nS1051000AABB8F\n");
    EXPECT_EQ(Run("Data.LOAD.S1record " + Path("t.s")), "");
    const SymIndex& modules = SYM_GetIndex(SYM_IX_MODULES);
    const SymbolItem* m = nullptr;
    bool first = false;
    for (std::uint32_t i = 0; i < modules.count; ++i) {
        auto* item = static_cast<const SymbolItem*>(modules.items[i]);
        if (item->nameLength == 4 && std::memcmp(item->name, "mod1", 4) == 0) m = item;
        if (item->nameLength == 5 && std::memcmp(item->name, "first", 5) == 0) first = true;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->start, 0x1000u);
    EXPECT_EQ(m->end, 0x1010u);
    EXPECT_FALSE(first);
    Put("bad.s", "$$ first\n  main 1000 \n");
    EXPECT_NE(Run("Data.LOAD.S1record " + Path("bad.s")), "");
}

TEST_F(Load, IntelHexSaveRecordsAndTypeFour) {
    Bytes image = Pattern(0x21, 7);
    Poke(0x1FFF0, image);
    EXPECT_EQ(Run("Data.SAVE.IntelHex " + Path("o.hex") + " 0x1FFF0--0x20010 /TYPE4"), "");
    std::string text = Get("o.hex");
    EXPECT_EQ(text.rfind(":00000001FF\r\n\x1A"), text.size() - 14);
    EXPECT_EQ(text.substr(0, 17), ":020000040001F9\r\n");
    EXPECT_NE(text.find(":020000040002F8\r\n"), std::string::npos);
    EXPECT_EQ(Run("Data.SAVE.IntelHex " + Path("p.hex") + " 0x1FFF0--0x20010"), "");
    EXPECT_EQ(Get("p.hex").substr(0, 17), ":020000021FFFDE\r\n");
    // Loaded back, both give the image again.
    Poke(0x1FFF0, Bytes(0x21, 0));
    EXPECT_EQ(Run("Data.LOAD " + Path("o.hex")), "");
    EXPECT_EQ(Memory(0x1FFF0, 0x21), image);
}

TEST_F(Load, FormatsMadeByObjcopyLoadAsTheBinary) {
    if (!HaveObjcopy()) GTEST_SKIP() << "no h8300-hms-objcopy";
    // Large enough that records straddle the blocks in which the loaders read the file.
    Bytes image = Pattern(20000, 3);
    PutBytes("p.bin", image);
    struct Row {
        const char* format;
        const char* command;
    } rows[] = {{"srec", "Data.LOAD.S1record"}, {"srec", "Data.LOAD"}, {"ihex", "Data.LOAD"},
                {"ihex", "Data.LOAD.IntelHex"}, {"tekhex", "Data.LOAD.TekHex"}, {"tekhex", "Data.LOAD"}};
    for (const Row& r : rows) {
        ASSERT_EQ(Objcopy(std::string("-I binary -O ") + r.format + " --change-addresses 0x4000 p.bin p." + r.format), 0);
        Poke(0x4000, Bytes(image.size(), 0));
        EXPECT_EQ(Run(std::string(r.command) + " " + Path(std::string("p.") + r.format)), "") << r.format;
        EXPECT_EQ(Memory(0x4000, static_cast<std::uint32_t>(image.size())), image) << r.format << " " << r.command;
    }
}

#ifdef ZQ7_LOADFIX_DIR
// A program of each CPU class, converted by the cross tools: every plain format loads to the
// program's binary image (which starts at the program's lowest address, 0x100).
TEST_F(Load, ProgramsOfEachClassInEveryFormat) {
    for (const char* cls : {"h8300", "h8300h", "h8300s"}) {
        const std::string base = std::string(ZQ7_LOADFIX_DIR) + "/arith-" + cls;
        std::ifstream in(base + ".bin", std::ios::binary);
        std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(image.empty()) << cls;
        const Bytes expect(image.begin(), image.end());
        const std::uint32_t n = static_cast<std::uint32_t>(expect.size());
        struct Row {
            const char* suffix;
            const char* command;
            const char* format;
        } rows[] = {{".srec", "Data.LOAD", "S1Record"},         {".srec", "Data.LOAD.S1record", "S1Record"},
                    {".ihex", "Data.LOAD", "IntelHex"},         {".tekhex", "Data.LOAD", "TekHex"},
                    {".sym.srec", "Data.LOAD.S2record", "S2Record"}, {".bin", "Data.LOAD.Binary", "Binary"}};
        for (const Row& r : rows) {
            Poke(0x100, Bytes(n, 0xEE));
            std::string line = std::string(r.command) + " " + base + r.suffix + (r.suffix == std::string(".bin") ? " 0x100" : "");
            EXPECT_EQ(Run(line), "") << cls << r.suffix;
            EXPECT_EQ(Memory(0x100, n), expect) << cls << r.suffix;
            EXPECT_NE(WIN_MessageLineText().find(std::string("(") + r.format + ") loaded."), std::string::npos)
                << cls << r.suffix << ": " << WIN_MessageLineText();
            if (r.suffix == std::string(".sym.srec")) {
                const SymIndex& statics = SYM_GetIndex(SYM_IX_STATICS);
                bool found = false;
                for (std::uint32_t i = 0; i < statics.count; ++i) {
                    auto* item = static_cast<const SymbolItem*>(statics.items[i]);
                    found |= item->nameLength == 4 && std::memcmp(item->name, "_mix", 4) == 0 && item->start >= 0x100;
                }
                EXPECT_TRUE(found) << cls;
            }
        }
        // The object file itself is a COFF file, detected and loaded as one.
        Poke(0x100, Bytes(n, 0xEE));
        EXPECT_EQ(Run("Data.LOAD " + base + ".coff"), "") << cls;
        EXPECT_EQ(Memory(0x100, n), expect) << cls;
    }
}
#endif

TEST_F(Load, SavesReadBackByObjcopy) {
    if (!HaveObjcopy()) GTEST_SKIP() << "no h8300-hms-objcopy";
    Bytes image = Pattern(40, 5);
    Poke(0x1234, image);
    EXPECT_EQ(Run("Data.SAVE.S1record " + Path("o.s19") + " 0x1234--0x125B"), "");
    std::string text = Get("o.s19");
    EXPECT_EQ(text.substr(0, 8), "S1231234");
    EXPECT_NE(text.find("\nS10B1254"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 11), "S9030000FC\n");
    ASSERT_EQ(Objcopy("-I srec -O binary o.s19 o.bin"), 0);
    std::string back = Get("o.bin");
    EXPECT_EQ(Bytes(back.begin(), back.end()), image);
    EXPECT_EQ(Run("Data.SAVE.IntelHex " + Path("o.hex") + " 0x1234--0x125B"), "");
    ASSERT_EQ(Objcopy("-I ihex -O binary o.hex o2.bin"), 0);
    back = Get("o2.bin");
    EXPECT_EQ(Bytes(back.begin(), back.end()), image);
    EXPECT_EQ(Run("Data.SAVE.Binary " + Path("o3.bin") + " 0x1234--0x125B"), "");
    back = Get("o3.bin");
    EXPECT_EQ(Bytes(back.begin(), back.end()), image);
}

TEST_F(Load, FailedLoadKeepsEarlierProgramsAndDropsTheNewOne) {
    PutBytes("a.bin", {1, 2});
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("a.bin") + " 0x100"), "");
    ASSERT_EQ(SYM_ProgramCount(), 1);
    // A checksum warning, then a bad character in the third record.
    Put("b.s19", "S1051000AABB00\nS1051002CCDD8B\nS105100xEEFF00\n");
    EXPECT_EQ(Run("Data.LOAD.S1record " + Path("b.s19") + " /NOCLEAR"), "#load_wrongchar");
    EXPECT_EQ(SYM_ProgramCount(), 1);
    EXPECT_STREQ(SYM_Program(0)->name, "a");
    EXPECT_EQ(LOAD_Context().file, nullptr);
}

// A descriptor whose third step fails: the framework's phases around it.
int g_steps = 0, g_cleanups = 0;
int CountingStep() {
    if (++g_steps == 3) LOAD_ErrWrongItem();
    return 1;
}
int CountingCleanup() { return ++g_cleanups; }
int NoOptions() { return 0; }
const LoaderDescriptor kThirdStepFails = {
    LOAD_DefaultCleanup, NoOptions, LOAD_DefaultPreCheck, CountingStep, CountingCleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_NotImplementedSlot, "ELF/DWARF"};

TEST_F(Load, ThirdStepFailureKeepsEarlierProgramsAndCleansUpOnce) {
    PutBytes("a.bin", {1, 2});
    ASSERT_EQ(Run("Data.LOAD.Binary " + Path("a.bin") + " 0x100"), "");
    LOAD_SetObjectDescriptor(LF_ELF, &kThirdStepFails);
    PutBytes("b.elf", {0x7F, 'E', 'L', 'F'});
    g_steps = g_cleanups = 0;
    EXPECT_EQ(Run("Data.LOAD.Elf " + Path("b.elf") + " /NOCLEAR"), "#load_wrongitem");
    LOAD_SetObjectDescriptor(LF_ELF, nullptr);
    EXPECT_EQ(g_steps, 3);
    EXPECT_EQ(g_cleanups, 1);
    ASSERT_EQ(SYM_ProgramCount(), 1);
    EXPECT_STREQ(SYM_Program(0)->name, "a");
    EXPECT_EQ(LOAD_Context().file, nullptr);
    // Without the descriptor the keyword is hidden, and detection refuses the format.
    EXPECT_NE(Run("Data.LOAD.Elf " + Path("b.elf")), "");
    EXPECT_EQ(Run("Data.LOAD " + Path("b.elf")), "#load_wrongform");
    LOAD_SetObjectDescriptor(LF_ELF, &ELF_Descriptor);  // later tests load ELF files
}

TEST_F(Load, BreakGivesInterruptedAndNoResultLine) {
    PutBytes("big.bin", Pattern(20000, 9));
    HOST_SetBreakPending(true);
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("big.bin") + " 0x100"), "");
    HOST_SetBreakPending(false);
    EXPECT_EQ(WIN_MessageLineText().find("loaded"), std::string::npos);
    EXPECT_EQ(SYM_ProgramCount(), 0);
    EXPECT_EQ(LOAD_Context().file, nullptr);
}

TEST_F(Load, SaveAutoNeedsAFormatAndTekHexCannotBeSaved) {
    EXPECT_EQ(Run("Data.SAVE " + Path("o.x") + " 0x0--0xF"), "#load_noform");
    EXPECT_NE(Run("Data.SAVE.TekHex " + Path("o.x") + " 0x0--0xF"), "");
    PutBytes("a.bin", {1});
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("a.bin")), "");
    EXPECT_EQ(Run("Data.SAVE " + Path("o.bin") + " 0x0--0xF"), "");
    EXPECT_EQ(Get("o.bin").size(), 16u);
}

TEST_F(Load, WidthSwapAndSplit) {
    PutBytes("t.bin", {0x12, 0x34});
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("t.bin") + " 0x300 /SWAP"), "");
    EXPECT_EQ(Memory(0x300, 2), (Bytes{0x34, 0x12}));
    PutBytes("o.bin", {0x77});
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("o.bin") + " 0x100 /BSPLIT 2 1"), "");
    EXPECT_EQ(Memory(0x201, 1), Bytes{0x77});
    Bytes odd = Pattern(41, 11);
    PutBytes("w.bin", odd);
    EXPECT_EQ(Run("Data.LOAD.Binary " + Path("w.bin") + " 0x501 /WORD"), "");
    EXPECT_EQ(Memory(0x501, 41), odd);
}

}  // namespace
