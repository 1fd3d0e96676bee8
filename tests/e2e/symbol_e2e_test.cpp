// The sYmbol group as a user types it: the settings with their status lines, SETUP.sYmbol's
// bounds, the language chosen for a program of C and C++ units, and the source search path with
// what STOre writes of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

class SymbolCommands : public ::testing::Test {
protected:
    Dir dir;
    std::string out;

    // Types the lines (after the program named is loaded, when one is).
    void Type(const std::string& lines, const std::string& program = "") {
        dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
        std::string input = "SYStem.CPU H8S2377\nSYStem.Up\n";
        if (!program.empty()) input += "Data.LOAD.Elf " + program + " /NoCODE /GCC3\n";
        Result r = RunZq7(dir, {"-c", "c.zq7"}, input + lines + "QUIT\n");
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        out = r.out;
    }
    bool Shows(const std::string& text, std::size_t from = 0) const { return out.find(text, from) != std::string::npos; }
    // The position of the text after `from` (npos when absent).
    std::size_t At(const std::string& text, std::size_t from = 0) const { return out.find(text, from); }
};

TEST_F(SymbolCommands, SettingsShowTheirStateBeforeAndAfterTheChange) {
    Type("sYmbol.CASE OFF\nPRINT \"@1\"\nsYmbol.MATCH Choose\nPRINT \"@2\"\nsYmbol.STRIP\nPRINT \"@3\"\n"
         "sYmbol.STRIP 8\nsYmbol.DEMangle\nsYmbol.ASMFRAME OFF\nsYmbol.ColorCode OFF\nPRINT \"@4\"\n");
    const std::size_t one = At("@1"), two = At("@2"), three = At("@3"), four = At("@4");
    ASSERT_NE(four, std::string::npos) << out;
    // Before the change the old state, after it the new one.
    const std::size_t before = At("case sensitivity: ON");
    EXPECT_LT(before, At("case sensitivity: OFF", before)) << out;
    EXPECT_LT(At("case sensitivity: OFF"), one) << out;
    EXPECT_LT(At("match mode: best", one), At("match mode: choose", one)) << out;
    EXPECT_LT(At("match mode: choose", one), two) << out;
    EXPECT_LT(At("full length", two), three) << out;
    EXPECT_TRUE(Shows("strip to 8 characters", three)) << out;
    // Without words the demangler's status is all it does.
    EXPECT_TRUE(Shows("C++ demangler: OFF", three)) << out;
    EXPECT_FALSE(Shows("C++ demangler: ON", three)) << out;
    EXPECT_TRUE(Shows("backtrace only HLL frames", three)) << out;
    EXPECT_TRUE(Shows("source color coding: OFF", three)) << out;
}

TEST_F(SymbolCommands, PostfixAfterPrefixLeavesOnlyThePostfix) {
    Type("sYmbol.PREFIX _\nsYmbol.POSTFIX _\nsYmbol.PREFIX\nPRINT \"@end\"\n");
    EXPECT_TRUE(Shows("prefix: _")) << out;
    const std::size_t post = At("postfix: _");
    ASSERT_NE(post, std::string::npos) << out;
    // The prefix command without a character shows the prefix cleared by the postfix.
    const std::size_t after = At("prefix: ", post + 1);
    ASSERT_NE(after, std::string::npos) << out;
    EXPECT_NE(out.substr(after, 10), "prefix: _") << out;
}

TEST_F(SymbolCommands, BadValuesChangeNothing) {
    Type("SETUP.sYmbol 4\nPRINT \"@a\"\nSETUP.sYmbol 40 4\nPRINT \"@b\"\nSETUP.sYmbol 30 20\nPRINT \"@c\"\n"
         "sYmbol.CUTLINE 101\nPRINT \"@d\"\nsYmbol.LANGUAGE COBOL\nPRINT \"@e\"\nsYmbol.CASE MAYBE\nPRINT \"@f\"\n");
    const std::size_t a = At("@a"), b = At("@b"), c = At("@c"), d = At("@d"), e = At("@e"), f = At("@f");
    ASSERT_NE(f, std::string::npos) << out;
    EXPECT_LT(At("value too small"), a) << out;
    EXPECT_NE(At("value too small", a), std::string::npos) << out;
    EXPECT_LT(At("value too small", a), b) << out;
    EXPECT_EQ(out.substr(b, c - b).find("value too"), std::string::npos) << out;
    EXPECT_LT(At("value too large", c), d) << out;
    EXPECT_LT(At("no such language", d), e) << out;
    EXPECT_NE(out.substr(e, f - e).find("ON or OFF"), std::string::npos) << out;
}

#ifdef ZQ7_SYMPROG_DIR
TEST_F(SymbolCommands, AProgramOfCAndCppUnitsSelectsCpp) {
    Type("sYmbol.LANGUAGE\nPRINT \"@x\"\nsYmbol.LANGUAGE elf-c\nsYmbol.Delete\nsYmbol.LANGUAGE\n",
         std::string(ZQ7_SYMPROG_DIR) + "/langmix.elf");
    const std::size_t x = At("@x");
    ASSERT_NE(x, std::string::npos) << out;
    EXPECT_LT(At("selected language: ELF-C++"), x) << out;
    // A name of the loaded records, in any case; deleted, the database has only the unknown one.
    EXPECT_TRUE(Shows("selected language: ELF-C\n", x) || Shows("selected language: ELF-C\r", x)) << out;
    EXPECT_TRUE(Shows("selected language: UNKNOWN", x)) << out;
}
#endif

TEST_F(SymbolCommands, SourcePathKeepsTheUserEntriesThatStoreWritesAndDoReplays) {
    for (const char* d : {"a", "b", "c", "big"}) std::filesystem::create_directory(dir.path / d);
    for (int i = 0; i < 10; ++i) dir.Write("big/f" + std::to_string(i) + ".c", "int x;\n");
    Type("sYmbol.SourcePATH.Set a b - b + c\nsYmbol.SourcePATH.SetCachedDir big\nsYmbol.SourcePATH.SetDir a\n"
         "sYmbol.SourcePATH.UP big\n"
         "PRINT \"@user \" Y.SOURCEPATH(\"" + (dir.path / "a").string() + "\") Y.SOURCEPATH(\"" +
         (dir.path / "b").string() + "\")\nSTOre p.cmm SPATH\nsYmbol.SourcePATH.RESet\n"
         "PRINT \"@reset \" Y.SOURCEPATH(\"" + (dir.path / "c").string() + "\")\nDO p.cmm\n"
         "PRINT \"@replayed \" Y.SOURCEPATH(\"" + (dir.path / "c").string() + "\")\n");
    EXPECT_TRUE(Shows("@user TRUE FALSE")) << out;
    const std::string stored = Read(dir.path / "p.cmm");
    const std::string a = (dir.path / "a").string(), c = (dir.path / "c").string(), big = (dir.path / "big").string();
    const std::size_t reset = stored.find("SYMBOL.SPATH.RESET");
    const std::size_t first = stored.find("SYMBOL.SPATH.SETCACHEDDIR \"" + big + "\"");
    const std::size_t second = stored.find("SYMBOL.SPATH.SETDIR \"" + a + "\"");
    const std::size_t third = stored.find("SYMBOL.SPATH.SET \"" + c + "\"");
    ASSERT_NE(reset, std::string::npos) << stored;
    EXPECT_LT(reset, first) << stored;
    EXPECT_LT(first, second) << stored;
    EXPECT_LT(second, third) << stored;
    EXPECT_EQ(stored.find("/b\""), std::string::npos) << stored;
    EXPECT_TRUE(Shows("@reset FALSE")) << out;
    EXPECT_TRUE(Shows("@replayed TRUE")) << out;
}

// A symbol text file's module with its line file: the listing shows the text of the line file at
// the addresses of its lines.
TEST(SymbolFileE2e, TheLineFileTextIsTheModulesSource) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("p.sym", "1000 [src/mod.c\n1040 ]src/mod.c\n");
    // Text lines begin behind ';' and a blank, and behind ';' alone after a line of ';' alone.
    dir.Write("mod.loc", ":c:x:y\n; int main(void)\n; {\n1000 1\n;   return 0;\n1004 3\n;\n;}\n1008 4\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.sYm p.sym /PATH .\nWinPOS 0. 0. 80. 30.\n"
                            "Data.List 0x1000\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::vector<std::string> text;
    for (const std::string& row : WindowRows(Read(dir.path / "screen.txt"), "Data.List 0x1000")) {
        const std::size_t bar = row.find('|');
        if (bar != std::string::npos && row.find_first_not_of(' ') == row.find_first_of("0123456789"))
            text.push_back(row.substr(bar + 1));
    }
    EXPECT_EQ(text, (std::vector<std::string>{"int main(void)", "{", "  return 0;", "}"}));
}

// An AutoLoad command that a lookup runs in the middle of an expression leaves that expression to
// be finished: the command's own expressions do not take over the parser.
TEST_F(SymbolCommands, AnAutoLoadCommandRunInsideAnExpressionLetsItFinish) {
    Type("sYmbol.AutoLoad.Create P:0x9000--0x9FFF \"PRINT \"\"@loaded \"\" 1+2\"\n"
         "PRINT \"@line \" Y.SOURCELINE(P:0x9010)+5 \" end\"\n");
    const std::size_t loaded = At("@loaded 3");
    ASSERT_NE(loaded, std::string::npos) << out;
    EXPECT_NE(At("@line 5 end", loaded), std::string::npos) << out;
}

#ifdef ZQ7_DEMO_PROGRAM
// Each symbol window shows its column titles on the line under its title, above the first row.
TEST(SymbolWindows, ShowTheirColumnTitlesAboveTheRows) {
    Dir dir;
    dir.Write("s.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    std::string typed = std::string("SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF ") + ZQ7_DEMO_PROGRAM + "\n" +
                        "sYmbol.SourcePATH.Set " + dir.path.string() + "\nsYmbol.AddInfo.Var total ZSTRING\n" +
                        "sYmbol.AutoLoad.Create P:0x8000--0x8FFF \"PRINT 1\"\n";
    struct Window {
        const char* command;
        const char* title;
        const char* header;
    };
    const Window windows[] = {
        {"sYmbol.List.Module", "sYmbol.List.Module", "   address   to   .path\\module"},
        {"sYmbol.List.Function", "sYmbol.List.Function", "   address   to   .path\\symbol"},
        {"sYmbol.SourcePATH.List", "Source Path", "dir  base cach rec  dyn  hit  directory"},
        {"sYmbol.AddInfo.List", "sYmbol.AddInfo.List", "name/address              member"},
        {"sYmbol.AutoLoad.List", "sYmbol.AutoLoad.List", "         address        state cmd"},
        {"sYmbol.RELOCate.List", "sYmbol.RELOCate.List", "   magic   prog     data  active name"},
        {"sYmbol.Browse.Function s*", "sYmbol.Browse", "                          path symbol"},
    };
    for (const Window& w : windows) typed += std::string("WinPOS 0. 0. 78. 4.\n") + w.command + "\n";
    Result r = RunZq7(dir, {"-c", "s.zq7"}, typed + "QUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    for (const Window& w : windows) {
        std::vector<std::string> rows = WindowRows(screen, w.title);
        // The browser's form comes first.
        if (!rows.empty() && rows.front().rfind("form: ", 0) == 0) rows.erase(rows.begin());
        ASSERT_GE(rows.size(), 2u) << w.command << "\n" << screen;
        EXPECT_EQ(rows[0].substr(0, std::string(w.header).size()), w.header) << w.command << "\n" << screen;
    }
}
#endif

}  // namespace
