// Source files: stored path forms, the search paths over a real directory tree, the source text
// cache and the source line reader.
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file.h"
#include "core/files/filedriver.h"
#include "core/files/hostconv.h"
#include "sym_fixture.h"
#include "win/output.h"

namespace {

class Sources : public SymTest {
  public:
    void SetUp() override {
        SymTest::SetUp();
        char pattern[] = "/tmp/zq7-sym-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        FILE_SvcReset();
        FILE_ResetConventions();
        FILE_ResetLayer();
        FILE_SetDirectories(dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
    }
    void TearDown() override {
        SymTest::TearDown();
        FILE_ResetLayer();
        FILE_ResetConventions();
        FILE_SvcReset();
        if (std::system(("rm -rf '" + dir + "'").c_str()) != 0) ADD_FAILURE() << dir;
        SYM_PathOptions() = SymPathOptions{};
    }
    void Write(const std::string& rel, const std::string& text) {
        std::string path = dir + "/" + rel;
        for (std::size_t at = path.find('/', dir.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
            ::mkdir(path.substr(0, at).c_str(), 0755);
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Numbered(int lines) {
        std::string t;
        for (int i = 1; i <= lines; ++i) t += "line " + std::to_string(i) + "\n";
        return t;
    }
    // One program whose module m has source `name` with a record at 0x1000 covering first..last.
    SourceRecord* Load(const char* name, int first, int last, const char* path) {
        Program("p");
        SymbolModule* m = Module("m", 0x1000, 0x1FFF);
        SourceRecord* s = Source(name, m, path);
        Line(0x0F00, 0x0FFF, first - 1, first - 1, s);
        Line(0x1000, 0x10FF, last, last, s);
        Line(0x1100, 0x11FF, last + 1, last + 1, s);
        Finish();
        return s;
    }
    static std::string ReadLine(int* next) {
        char text[512];
        std::memset(text, 0, sizeof text);
        WIN_OutputToText(text, 400);
        *next = SYM_SourceReadLine(0, nullptr);
        const int n = WIN_Output().column;
        WIN_ResetOutputDevice();
        return std::string(text, static_cast<std::size_t>(n));
    }
    std::string dir;
};

TEST_F(Sources, StoredPathForms) {
    char out[256];
    EXPECT_EQ(SYM_NormalizeSourcePath(out, "C:\\\\src\\main.c"), nullptr);
    EXPECT_STREQ(out, "C:\\src\\main.c");
    SYM_PathOptions().stripPartCount = 2;
    SYM_NormalizeSourcePath(out, "/a/b/c/d.c");
    EXPECT_STREQ(out, "b/c/d.c");
    SYM_NormalizeSourcePath(out, "x/y.c");  // fewer separators: kept whole
    EXPECT_STREQ(out, "x/y.c");
    SYM_PathOptions() = SymPathOptions{};
    SYM_PathOptions().lowerPath = true;
    SYM_NormalizeSourcePath(out, "SRC\\Main.C");
    EXPECT_STREQ(out, "src/main.c");
    SYM_PathOptions() = SymPathOptions{};
    SYM_PathOptions().stripPath = true;
    SYM_NormalizeSourcePath(out, "/deep/dir/file.c");
    EXPECT_STREQ(out, "file.c");
    SYM_FileNamePart(out, "DISK:[DIR.SUB]NAME.C;3");
    EXPECT_STREQ(out, "NAME.C");
}

TEST_F(Sources, SearchPathTableKeepsLoadPathsBeforeUserEntries) {
    EXPECT_EQ(SYM_SetSourcePath((dir + "/u1").c_str(), 0x03), 0);
    EXPECT_EQ(SYM_AddSourcePath((dir + "/l1").c_str()), 0);  // before the user entries
    EXPECT_EQ(SYM_AddSourcePath((dir + "/l1").c_str()), 0);  // the same entry again
    EXPECT_EQ(SYM_SetSourcePath((dir + "/u2").c_str(), 0x05), 2);
    EXPECT_EQ(SYM_SourcePathCount(), 3);
    EXPECT_EQ(SYM_UserSourcePathCount(), 2);
    EXPECT_EQ(SYM_AddSourcePath(""), -1);
    SYM_ResetLoadPaths();
    EXPECT_EQ(SYM_SourcePathCount(), 2);
    EXPECT_EQ(std::string(SYM_SourcePathEntry(0)->directory), dir + "/u1");
}

TEST_F(Sources, FilesAreFoundByNamePartAndByRelativePath) {
    Write("flat/main.c", "flat\n");
    Write("base/src/util.c", "based\n");
    SYM_SetSourcePath((dir + "/flat").c_str(), 0x01);  // SetDir: the name part
    SYM_SetSourcePath((dir + "/base").c_str(), 0x02);  // SetBaseDir: the path below the directory
    Program("p");
    SymbolModule* m = Module("m", 0, 0xFF);
    SourceRecord* a = Source("main.c", m, "/elsewhere/main.c");
    SourceRecord* b = Source("util.c", m, "src/util.c");
    SourceRecord* c = Source("none.c", m, "src/none.c");
    FileObject* fa = SYM_OpenSourceFile(a);
    ASSERT_NE(fa, nullptr);
    FILE_Close(fa);
    EXPECT_EQ(std::string(a->path), dir + "/flat/main.c");
    FileObject* fb = SYM_OpenSourceFile(b);
    ASSERT_NE(fb, nullptr);
    FILE_Close(fb);
    EXPECT_EQ(std::string(b->path), dir + "/base/src/util.c");
    EXPECT_EQ(SYM_OpenSourceFile(c), nullptr);
    EXPECT_TRUE(SYM_SourcePathEntry(0)->state & 0x10);
    EXPECT_TRUE(SYM_SourcePathEntry(1)->state & 0x10);
    SYM_DropLoadingProgram();
}

TEST_F(Sources, DynamicEntryMovesToTheFrontOfTheUserEntries) {
    Write("dyn/x.c", "x\n");
    SYM_AddSourcePath((dir + "/load").c_str());
    SYM_SetSourcePath((dir + "/first").c_str(), 0x01);
    SYM_SetSourcePath((dir + "/dyn").c_str(), 0x05);
    Program("p");
    SourceRecord* s = Source("x.c", Module("m", 0, 0xFF), "/nowhere/x.c");
    FileObject* f = SYM_OpenSourceFile(s);
    ASSERT_NE(f, nullptr);
    FILE_Close(f);
    EXPECT_EQ(std::string(SYM_SourcePathEntry(0)->directory), dir + "/load");  // load paths keep their places
    EXPECT_EQ(std::string(SYM_SourcePathEntry(1)->directory), dir + "/dyn");
    EXPECT_EQ(std::string(SYM_SourcePathEntry(2)->directory), dir + "/first");
    SYM_DropLoadingProgram();
}

TEST_F(Sources, CutLineShowsDotsForTheLinesLeftOut) {
    Write("src/big.c", Numbered(30));
    SYM_SetSourcePath((dir + "/src").c_str(), 0x01);
    Load("big.c", 10, 20, "big.c");
    SYM_SetCutLine(3);
    LineRecord* r = nullptr;
    EXPECT_EQ(SYM_SourceSeekLine(0x1000, nullptr, &r, 0, 0), 18);
    ASSERT_NE(r, nullptr);
    int next = 0;
    EXPECT_EQ(ReadLine(&next), "...");
    EXPECT_EQ(SYM_SourceCodeFlag(), 2);
    EXPECT_EQ(next, 19);
    EXPECT_EQ(ReadLine(&next), "line 19");
    EXPECT_EQ(next, 20);
    EXPECT_EQ(ReadLine(&next), "line 20");
    EXPECT_EQ(next, 0);
    // Without the limit every line of the record shows.
    SYM_SetCutLine(0);
    EXPECT_EQ(SYM_SourceSeekLine(0x1000, nullptr, &r, 0, 0), 10);
    int count = 0;
    SYM_FindLine(0x1000, &count, 0);
    EXPECT_EQ(count, 11);
    char buf[100];
    EXPECT_EQ(SYM_SourceReadLineAt(0, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "line 10");
    EXPECT_EQ(SYM_SourceReadLineAt(15, buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "line 15");
}

TEST_F(Sources, TwoRecordsAtOneAddressStartAtTheLast) {
    Write("two.c", Numbered(10));
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    SourceRecord* s = Source("two.c", m, "two.c");
    Line(0x1000, 0x10FF, 3, 3, s);
    Line(0x1000, 0x10FF, 6, 6, s);
    Line(0x1100, 0x11FF, 8, 8, s);
    std::strcpy(SYM_CurrentProgram()->loadDirectory, dir.c_str());
    Finish();
    LineRecord* r = nullptr;
    EXPECT_EQ(SYM_SourceSeekLine(0x1000, nullptr, &r, 0, 0), 4);  // the record covering 4..6
    char buf[100];
    EXPECT_EQ(SYM_SourceReadLineAt(0, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "line 4");
}

TEST_F(Sources, LongLinesAndTabs) {
    Write("long.c", std::string(5000, 'x') + "\n\tafter\n");
    SourceRecord* s = Load("long.c", 2, 2, "");
    std::strcpy(s->path, (dir + "/long.c").c_str());
    EXPECT_EQ(SYM_LoadSourceText(s), 1);
    EXPECT_EQ(s->lineCount, 2);  // the long line counts once
    LineRecord* r = nullptr;
    ASSERT_EQ(SYM_SourceSeekLine(0x1000, nullptr, &r, 0, 0), 2);
    int next = 0;
    EXPECT_EQ(ReadLine(&next), "        after");
}

TEST_F(Sources, AMissingFilePrintsEmptyLines) {
    Load("gone.c", 3, 4, "gone.c");
    LineRecord* r = nullptr;
    EXPECT_EQ(SYM_SourceSeekLine(0x1000, nullptr, &r, 0, 0), 3);
    EXPECT_EQ(SYM_LineSource(r)->state, -2);
    int next = 0;
    EXPECT_EQ(ReadLine(&next), "");
    EXPECT_EQ(next, 4);
}

TEST_F(Sources, ColourMarksFollowTheLanguage) {
    char out[256];
    SYM_SetSourceStyle(1);  // C
    SYM_ColorizeSourceLine(out, "x = \"s\\\"\"; /* open");
    EXPECT_STREQ(out, "x = \x05\"s\\\"\"\x06; \x07/* open");
    SYM_ColorizeSourceLine(out, "still */ y; // rest");
    EXPECT_STREQ(out, "\x07still */\x08 y; \x07// rest");
    SYM_ColorizeSourceLine(out, "c = 'a';");
    EXPECT_STREQ(out, "c = 'a';");
    SYM_SetSourceStyle(8);  // Pascal-like
    SYM_ColorizeSourceLine(out, "a := 1; { note } (* x *)");
    EXPECT_STREQ(out, "a := 1; \x07{ note }\x08 \x07(* x *)\x08");
    SYM_SetSourceStyle(0x20);
    SYM_ColorizeSourceLine(out, "x := 1; -- done");
    EXPECT_STREQ(out, "x := 1; \x07-- done");
    SYM_SetSourceStyle(0);
    SYM_ColorizeSourceLine(out, "/* plain */");
    EXPECT_STREQ(out, "/* plain */");
}

TEST_F(Sources, KeywordsBracketsAndCommentsTakeTheirAttributes) {
    Write("k.c", "while (x) /* c */\n");
    Program("p");
    ProgramFormat fmt{};
    fmt.languageFlags = 1;
    std::strcpy(fmt.name, "ELF-C");
    SYM_SelectFormat(&fmt);
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    SourceRecord* s = Source("k.c", m, "k.c");
    Line(0x1000, 0x10FF, 1, 1, s);
    std::strcpy(SYM_CurrentProgram()->loadDirectory, dir.c_str());
    Finish();
    LineRecord* r = nullptr;
    ASSERT_EQ(SYM_SourceSeekLine(0x1000, nullptr, &r, 0, 0), 1);
    ScreenCell cells[64] = {};
    WIN_OutputToCells(cells, 64);
    SYM_SourceReadLine(0, nullptr);
    WIN_ResetOutputDevice();
    std::string text;
    for (int i = 0; i < 17; ++i) text += static_cast<char>(WIN_CellChar(cells[i]));
    EXPECT_EQ(text, "while (x) /* c */");
    EXPECT_EQ(WIN_CellAttribute(cells[0]), 0x01);   // keyword class 1
    EXPECT_EQ(WIN_CellAttribute(cells[6]), 0x04);   // bracket
    EXPECT_EQ(WIN_CellAttribute(cells[7]), 0x00);   // plain name
    EXPECT_EQ(WIN_CellAttribute(cells[11]), 0x05);  // comment
    EXPECT_EQ(SYM_SourceCodeFlag(), 1);
}

TEST_F(Sources, SearchFindsLinesOfTheNextSource) {
    Write("find.c", "int Alpha;\nint beta;\nint alphabet;\nint alpha;\n");
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    SourceRecord* s = Source("find.c", m, "find.c");
    Line(0x1000, 0x10FF, 2, 2, s);
    Line(0x1100, 0x11FF, 4, 4, s);
    std::strcpy(SYM_CurrentProgram()->loadDirectory, dir.c_str());
    Finish();
    SYM_FindLine(0x1000, nullptr, 0);  // the source's lines: 1..2 and 3..4
    SymSourceHit hits[16];
    int used = 0, count = 0;
    EXPECT_EQ(SYM_SearchSourceText(0, "", "alpha", 0, hits, &used, 16, &count), 2);
    EXPECT_EQ(count, 3);  // Alpha, alphabet and alpha
    ASSERT_EQ(used, 4);
    EXPECT_EQ(hits[0].line, -1);
    EXPECT_EQ(hits[1].line, 0);
    EXPECT_EQ(hits[2].record->firstLine, 3);
    used = count = 0;
    SYM_SearchSourceText(0, "", "alpha", 0x03, hits, &used, 16, &count);  // exact case, whole words
    EXPECT_EQ(count, 1);
    EXPECT_EQ(hits[1].line, 1);
    used = count = 0;
    EXPECT_EQ(SYM_SearchSourceText(0, "other*", "alpha", 0, hits, &used, 16, &count), -1);
    EXPECT_EQ(count, 0);
}

TEST_F(Sources, SearchFromAPositionWrapsAround) {
    Write("w.c", "one x\ntwo\nthree x\nfour\n");
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    SourceRecord* s = Source("w.c", m, "w.c");
    Line(0x1000, 0x10FF, 2, 2, s);
    Line(0x1100, 0x11FF, 4, 4, s);
    std::strcpy(SYM_CurrentProgram()->loadDirectory, dir.c_str());
    Finish();
    EXPECT_EQ(SYM_LocateNextModuleSource(0, "*.c"), 2);
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(SYM_LocateNextModuleSource(2, ""), -1);
    ASSERT_EQ(s->lineArrayCount, 2u);  // lines 1..2 and 3..4
    int column = 0, offset = 0;
    LineRecord** hit = SYM_SearchSourceFromPosition(s->lines, "x", &column, &offset);
    ASSERT_EQ(hit, s->lines);  // "one x", after column 0
    EXPECT_EQ(column, 4);
    hit = SYM_SearchSourceFromPosition(hit, "x", &column, &offset);
    ASSERT_EQ(hit, s->lines + 1);  // "three x"
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(column, 6);
    hit = SYM_SearchSourceFromPosition(hit, "x", &column, &offset);  // wraps around to line 1
    ASSERT_EQ(hit, s->lines);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(SYM_SearchSourceFromPosition(s->lines, "absent", &column, &offset), nullptr);
}

TEST_F(Sources, LoaderNamesComeFromTheFile) {
    Write("obj.bin", std::string("abcdefgh") + std::string(20000, 'x') + "tail");
    FileObject* f = FILE_Open((dir + "/obj.bin").c_str(), FILE_FLAG_READ);
    ASSERT_NE(f, nullptr);
    Program("p");
    EXPECT_STREQ(SYM_ReadName(f, 3, 0), "abc");
    EXPECT_STREQ(SYM_ReadName(f, 5, 0), "defgh");
    char* big = SYM_ReadName(f, 20000, 0);  // across the file's buffer
    EXPECT_EQ(std::string(big), std::string(20000, 'x'));
    EXPECT_STREQ(SYM_ReadName(f, 4, 0), "tail");
    EXPECT_EQ(Raised([&] { SYM_ReadName(f, 4, 0); }), "#FILE_ERREOF");
    FILE_Close(f);
    SYM_DropLoadingProgram();
}

TEST_F(Sources, ModulesWithTheSamePathShareOneSource) {
    Program("p");
    SymbolModule* a = Module("a", 0x1000, 0x1FFF);
    SymbolModule* b = Module("b", 0x2000, 0x2FFF);
    SourceRecord* sa = Source("x.h", a, "/inc/x.h");
    SourceRecord* sb = Source("x.h", b, "/inc/x.h");
    SourceRecord* none1 = Source("gen1", a, "");
    Source("gen2", b, "");
    a->source = sa;
    b->source = sb;
    Line(0x1000, 0x10FF, 1, 1, sa);
    Line(0x2000, 0x20FF, 5, 5, sb);
    Line(0x2100, 0x21FF, 1, 1, none1);
    Finish();
    SYM_ShareSources();
    EXPECT_EQ(SYM_GetIndex(SYM_IX_SOURCES).count, 3u);  // sources without a file stay apart
    EXPECT_EQ(b->source, sa);
    EXPECT_EQ(SYM_LineSource(SYM_FindLine(0x2010, nullptr, 0)), sa);
    EXPECT_EQ(SYM_LineSource(SYM_FindLine(0x2110, nullptr, 0)), none1);
}

TEST_F(Sources, StatementColumnsDimTheRestOfTheLine) {
    Write("cols.c", "a = b; c = d;\n\tx = 1;\nend\n");
    SYM_Settings().colorCode = false;
    Program("p");
    SYM_RaiseLineMode(1);
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    SourceRecord* s = Source("cols.c", m, "cols.c");
    std::strcpy(SYM_CurrentProgram()->loadDirectory, dir.c_str());
    for (int line = 1; line <= 3; ++line) {
        LineRecordLong r{};
        r.start = 0x1000 + 0x100 * static_cast<std::uint32_t>(line - 1);
        r.end = r.start + 0xFF;
        r.firstLine = r.lastLine = line;
        r.textOffset = -1;
        r.sourceId = s->id;
        r.firstColumn = r.lastColumn = -1;
        SYM_AddLine(&r);
    }
    Finish();
    // The attribute byte of each character of the line at the address, with the record's columns.
    auto attributes = [&](std::uint32_t address, int first, int last) {
        LineRecord* rec = nullptr;
        SYM_SourceSeekLine(address, nullptr, &rec, 0, 0);  // reads the lines (their columns reset)
        EXPECT_NE(rec, nullptr);
        if (!rec) return std::string();
        static_cast<LineRecordLong*>(rec)->firstColumn = static_cast<std::int16_t>(first);
        static_cast<LineRecordLong*>(rec)->lastColumn = static_cast<std::int16_t>(last);
        SYM_SourceSeekLine(address, nullptr, &rec, 0, 0);
        ScreenCell cells[64] = {};
        WIN_OutputToCells(cells, 64);
        SYM_SourceReadLine(0, nullptr);
        const int n = WIN_Output().column;
        WIN_ResetOutputDevice();
        std::string out;
        for (int i = 0; i < n; ++i) out += ((cells[i] >> 8) & 0xFF) == 0x06 ? 'd' : '.';
        return out;
    };
    EXPECT_EQ(attributes(0x1000, 8, 13), "ddddddd......");   // "a = b; " dimmed, "c = d;" not
    EXPECT_EQ(attributes(0x1000, -1, 5), ".....dddddddd");   // from the line's start to column 5
    EXPECT_EQ(attributes(0x1000, -1, -1), ".............");  // no columns: nothing dimmed
    // A tab is one column unless load option 0x04 makes it the blanks it expands to.
    EXPECT_EQ(attributes(0x1100, 2, 3), "dddddddd..dddd");
    SYM_AddLoadOption(0x04);
    EXPECT_EQ(attributes(0x1100, 9, 10), "dddddddd..dddd");
}

}  // namespace
