// Wildcard patterns, pattern paths, the pattern search and the symbol group of the debugger's
// expression functions on a small program.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/module.h"
#include "debug/device.h"
#include "expr/expr.h"
#include "sym/sym_pattern.h"
#include "sym_fixture.h"

namespace {

TEST(SymWildcard, MatchesIgnoringCaseWithBacktrackingAndQuotes) {
    const struct {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"m*n", "main", true},      {"m*n", "MAIN", true},      {"m*n", "mainx", false},
        {"a*b", "aXbYb", true},     {"a*b", "aXbY", false},     {"*", "", true},
        {"a*", "a", true},          {"?ain", "main", true},     {"?ain", "ain", false},
        {"m?in*", "main_loop", true}, {"a\"*\"b", "a*b", true}, {"a\"*\"b", "aXb", false},
        {"*\"*\"", "x*", true},     {"*\"*\"", "xy", false},    {"`a?`", "a?", true},
        {"`a?`", "ab", false},      {"\"ab", "ab", false},      {"main", "mai", false},
        {"*_?", "a_b", true},       {"**x", "abx", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SYM_MatchWildcard(c.pattern, c.text) == 0, c.match) << c.pattern << " on " << c.text;
    // A mismatch gives the difference of the folding ranks, text minus pattern.
    const std::uint8_t* rank = SYM_FoldRanks();
    const auto rankOf = [rank](char c) { return rank[static_cast<unsigned char>(c)]; };
    EXPECT_EQ(SYM_MatchWildcard("mbin", "main"), rankOf('a') - rankOf('b'));
}

class SymPatterns : public SymTest {
  protected:
    void SetUp() override {
        SymTest::SetUp();
        Program("demo");
        SymbolModule* m = Module("main", 0x100, 0x1FF);
        FunctionRecord* f = Function("main", 0x100, 0x13F, m);
        Function("helper", 0x140, 0x17F, m);
        Static("counter", SYM_KIND_VARIABLE, 0x41, 0xFF00, 0xFF01, m);
        Label("loop", 0x120, m);
        Local("r", SYM_CLASS_REGISTER, 3, 3, f->scope, 0x100, 0x13F);
        Local("frame", SYM_CLASS_FRAME, 4, 7, f->scope, 0x100, 0x13F, nullptr, 6);
        SymbolModule* u = Module("util", 0x200, 0x2FF);
        Function("mean", 0x200, 0x23F, u);
        SYM_AddImport("printf", 6);
        SYM_AddImport("malloc", 6);
        SourceRecord* src = Source("main.c", m, "/src/main.c");
        Line(0x100, 0x10F, 10, 10, src);
        Line(0x110, 0x13F, 11, 12, src);
        SectionRecord text{};
        text.start = 0x100, text.end = 0x2FF, text.location = SYM_PROGRAM_CLASS;
        SYM_AddSection(&text, ".text", 5);
        SectionRecord data = text;
        data.start = 0xFF00, data.end = 0xFF7F, data.location = SYM_DATA_CLASS;
        data.secondStart = 0x8000, data.secondEnd = 0x807F, data.secondClass = SYM_PROGRAM_CLASS;
        SYM_AddSection(&data, ".data", 5);
        Finish();
    }
    static std::vector<std::string> Find(const char* path, std::uint32_t flags = 0) {
        SymPatternPath levels;
        EXPECT_GE(SYM_SplitPatternPath(path, &levels), 0) << path;
        SymbolItem* found[32];
        const int n = SYM_FindByPattern(levels, found, "", flags, 32);
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) names.emplace_back(found[i]->name, found[i]->nameLength);
        return names;
    }
    // Evaluates text with the debugger's functions: the key raised, else the value as text.
    static std::string Eval(const char* text) {
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(EMU_DebuggerDescriptor()->functionTable));
        CBF_SetExecuteMode(1);
        CBF_SetStringExecution(0);
        std::strcpy(CBF_ExecutionBuffer(), text);
        CBF_SetCursor(CBF_ExecutionBuffer());
        std::uint32_t type = 0;
        const std::string key = Raised([&] { type = PAR_Evaluate(0xFFFF, PAR_SW_NOSYNTAX); });
        if (!key.empty()) return key;
        const ExprValue& r = PAR_Result();
        char out[64];
        if (type == PAR_BIT_STRING) return r.value.s;
        if (type == PAR_BIT_BOOLEAN) return r.value.u ? "TRUE" : "FALSE";
        if (type == PAR_BIT_ADDRRANGE)
            std::snprintf(out, sizeof out, "%X--%X", static_cast<unsigned>(r.value.adrr.elemente[0].address),
                          static_cast<unsigned>(r.value.adrr.elemente[1].address));
        else if (type == PAR_BIT_ADDRESS)
            std::snprintf(out, sizeof out, "@%X", static_cast<unsigned>(r.value.adr.address));
        else
            std::snprintf(out, sizeof out, "%llu", static_cast<unsigned long long>(r.value.u));
        return out;
    }
};

TEST_F(SymPatterns, PathsSplitIntoLevels) {
    SymPatternPath p;
    EXPECT_EQ(SYM_SplitPatternPath("\\\\demo\\ma*\\*", &p), 3);
    EXPECT_EQ(p.level[0], "demo");
    EXPECT_EQ(p.level[1], "ma*");
    EXPECT_TRUE(p.wild[1]);
    EXPECT_FALSE(p.wild[0]);
    EXPECT_EQ(SYM_SplitPatternPath("\\\\demo", &p), 1);
    EXPECT_EQ(SYM_SplitPatternPath("\\util\\m*", &p), 3);
    EXPECT_EQ(p.level[0], "");
    EXPECT_EQ(p.level[1], "util");
    EXPECT_EQ(SYM_SplitPatternPath("m*n", &p), 3);
    EXPECT_EQ(p.level[2], "m*n");
    EXPECT_EQ(SYM_SplitPatternPath("\"a\\b\"", &p), 3);  // a quoted backslash is no separator
    const struct {
        const char* path;
        const char* key;
        int column;
    } errors[] = {
        {"\\\\demo\\\\x", "##sym_syntax", 7},
        {"main\\", "##sym_syntax", 5},
        {"12", "##sym_isline", 0},
        {"\\main\\7", "##sym_isline", 6},
        {"a\\b\\c\\d\\e\\f\\g\\h\\i", "##sym_syntax", 16},
    };
    for (const auto& e : errors) {
        EXPECT_EQ(SYM_SplitPatternPath(e.path, &p), -1) << e.path;
        EXPECT_STREQ(SYM_PendingErrorKey(), e.key) << e.path;
        EXPECT_EQ(SYM_PendingErrorColumn(), e.column) << e.path;
    }
}

TEST_F(SymPatterns, SearchFollowsTheLevelsAndKinds) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Find("m*n"), (V{"main", "mean"}));  // the functions, not the module
    EXPECT_EQ(Find("\\\\demo\\main\\*"), (V{"counter", "helper", "main"}));
    EXPECT_EQ(Find("\\\\demo\\main\\*", SYM_PATTERN_LABELS), (V{"counter", "helper", "loop", "main"}));
    EXPECT_EQ(Find("\\\\demo\\main\\*", SYM_PATTERN_NO_VARIABLES), (V{"helper", "main"}));
    EXPECT_EQ(Find("\\\\d*\\u*\\*"), (V{"mean"}));
    EXPECT_EQ(Find("\\\\nosuch\\main\\*"), V{});
    EXPECT_EQ(Find("\\\\demo"), (V{"demo"}));
    EXPECT_EQ(Find("\\m*"), (V{"main"}));  // level 1 alone: the module
    EXPECT_EQ(Find("\\main\\main\\fr*"), (V{"frame"}));  // a local through its function, blocks skipped
}

TEST_F(SymPatterns, SymbolFunctions) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Y.SIZEOF(counter)", "2"},
        {"Y.SIZEOF(loop)", "1"},
        {"Y.SIZEOF(main)", "64"},
        {"Y.RANGE(helper)", "140--17F"},
        {"Y.PRANGE(helper)", "142--17F"},  // alignment 2, prefetch 2
        {"Y.END(loop)", "@120"},
        {"Y.EXIST(counter)", "TRUE"},
        {"Y.EXIST(nosuch)", "FALSE"},
        {"Y.TYPE(nosuch)", "0"},
        {"Y.TYPE(loop)", "1"},
        {"Y.TYPE(main)", "2"},
        {"Y.TYPE(counter)", "3"},
        {"Y.TYPE(\\util)", "4"},
        {"Y.RANGE(nosuch)", "##sym_notfnd"},
        {"Y.RANGE(\\\\demo\\main\\main\\r)", "##sym_nolvalue"},
        {"Y.RANGE(\\\\demo\\main\\main\\frame)", "##sym_noaccess"},  // no registers, PC outside main
        {"Y.FUNCTION(helper+4)", "\\\\demo\\main\\helper"},
        {"Y.FUNCTION(0x1F0)", ""},
        {"Y.NAME(0x125)", "\\\\demo\\main\\loop"},
        {"Y.SOURCEFILE(0x112)", "/src/main.c"},
        {"Y.SOURCELINE(0x112)", "12"},
        {"Y.SOURCELINE(0x1F0)", "0"},
        {"Y.SECRANGE(.data)", "FF00--FF7F"},
        {"Y.SECPRANGE(.data)", "8000--807F"},  // the second range the loader gave
        {"Y.SECPRANGE(.text)", "100--2FF"},    // none: the range itself
        {"Y.SECPRANGE(.nosuch)", "##sym_notfnd"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

// Y.SEARCHFILE finds a file through the program's load directory.
TEST_F(SymPatterns, SearchFileGivesTheFullPath) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zq7-search-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "found.c") << "int x;\n"; }
    SymbolProgram* program = SYM_FindProgramByName("demo");
    ASSERT_NE(program, nullptr);
    SYM_SetCurrentProgram(program);
    std::snprintf(program->loadDirectory, sizeof program->loadDirectory, "%s", dir.c_str());
    EXPECT_EQ(Eval("Y.SEARCHFILE(found.c)"), (dir / "found.c").string());
    EXPECT_EQ(Eval("Y.SEARCHFILE(missing.c)"), "");
    SYM_SetCurrentProgram(nullptr);
    std::filesystem::remove_all(dir);
}

// An ambiguous name under MATCH Choose goes to the symbol browser: taken, the address is empty;
// without a browser the name stays ambiguous.
TEST_F(SymPatterns, AmbiguousNamesOfferTheBrowser) {
    Program("other");
    SymbolModule* m = Module("extra", 0x400, 0x4FF);
    Static("dup", SYM_KIND_VARIABLE, 0x41, 0xFE00, 0xFE01, m);
    Static("dup", SYM_KIND_VARIABLE, 0x41, 0xFE10, 0xFE11, m);
    Finish();
    SYM_Settings().match = 2;
    EXPECT_EQ(Eval("\\extra\\dup"), "##sym_notidy");
    static std::string offered;
    static int answer;
    SYM_Hooks().browseWildcard = [](const char* name) {
        offered = name;
        return answer;
    };
    answer = SYM_BROWSE_TAKEN;
    EXPECT_EQ(Eval("\\extra\\dup"), "@0");
    EXPECT_EQ(offered, "\\extra\\dup");
    SYM_ResetHooks();
}

TEST_F(SymPatterns, ImportsComeOnceEachThenEmpty) {
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i) got.push_back(Eval("Y.IMPORT()"));
    EXPECT_EQ(got, (std::vector<std::string>{"printf", "malloc", ""}));
}

}  // namespace
