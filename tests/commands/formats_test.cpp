// The print job's own formats on pages of window cells: ASCII, ASCIIE, WordStar and PostScript
// (rendered by ghostscript, its text read back by ps2ascii), and the prolog's printer list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/print/prt_format.h"
#include "commands_fixture.h"
#include "fuzz_support.h"
#include "support/tool_output.h"

namespace {

// Turns plain strings into pages of screen cells, runs them through a FormatJob that appends to a
// string, and compares the result: byte for byte for the text formats, by fragments for
// PostScript. Cells owns the cells and lends them to a FormatPage by pointer, so it must outlive
// the job that prints it. A job goes through Begin, Page for each page, then End. PostScript also
// needs InstallProlog before Begin. The last tests parse the prolog's printer list without a job.
constexpr std::uint8_t kUnderlined = 0x03;   // a selected row's attribute

// A page of rows given as texts; an upper-case letter in `attributes` marks an underlined cell.
struct Cells {
    int columns;
    std::vector<ScreenCell> cells;
    // A row shorter than `cols` is filled up with blanks and a longer one is cut. `underline` may
    // have fewer or shorter rows than the text: only a 'U' in it underlines, and a missing or
    // other character leaves the attribute 0.
    Cells(int cols, const std::vector<std::string>& rows, const std::vector<std::string>& underline = {})
        : columns(cols), cells(static_cast<std::size_t>(cols) * rows.size(), ' ') {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < cols; ++c) {
                const std::uint8_t ch = c < static_cast<int>(rows[r].size()) ? static_cast<std::uint8_t>(rows[r][static_cast<std::size_t>(c)]) : ' ';
                const bool u = r < underline.size() && c < static_cast<int>(underline[r].size()) && underline[r][static_cast<std::size_t>(c)] == 'U';
                // The attribute sits above the character byte, 0x0300 for an underlined cell. With
                // six columns, "   UU" marks cells 3 and 4 of its row.
                cells[r * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)] = WIN_MakeCell(ch, u ? kUnderlined << 8 : 0);
            }
    }
    FormatPage Page(bool packed = false, bool paging = false) const {
        FormatPage p;
        p.cells = cells.data();
        p.rowLength = columns;
        p.columns = columns;
        // Exact, because the constructor allocates whole rows; `columns` must not be zero.
        p.rows = static_cast<int>(cells.size()) / columns;
        p.packed = packed;
        p.paging = paging;
        return p;
    }
};

struct Formats : CommandsTest {
    std::string out;
    // The lambda captures nothing and gets the string through its context pointer. Returning 0
    // accepts the bytes; the refusing destination further down returns -1.
    FormatDestination Sink() {
        return {[](void* c, const std::uint8_t* d, std::size_t n) {
                    static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
                    return 0;
                },
                &out};
    }
    static PrinterEntry Entry(std::uint8_t mode, std::uint8_t flags = 0) {
        static const std::uint8_t kCells[12] = {};
        return PRT_MakeEntry(mode, flags, 80, 66, kCells, "T", "test");
    }
    std::string Print(std::uint8_t mode, const std::vector<FormatPage>& pages) {
        // A test may print several times, and each result must hold its own job's output only.
        out.clear();
        FormatJob job;
        EXPECT_TRUE(job.Begin(Entry(mode), Sink()));
        for (const FormatPage& p : pages) job.Page(p);
        EXPECT_TRUE(job.End());
        return out;
    }
    void InstallProlog() {
        WriteFile(Path(PRT_PROLOG_FILE), ReadFile(std::string(ZQ7_SOURCE_DIR) + "/src/commands/print/zq7pro.ps"));
    }
};

TEST_F(Formats, AsciiDropsEmptyLastRowsAndPadsPagedOutput) {
    const Cells c(10, {"first", "", "third  ", "", ""});
    // Packed output loses the blanks after "third" and the two empty rows at the end, but keeps
    // the empty row between texts.
    EXPECT_EQ(Print(PRT_FMT_ASCII, {c.Page(true)}), "first\n\nthird\n");
    // With paging the five rows come out as eight line ends: the dropped rows are given back and
    // three more follow.
    EXPECT_EQ(Print(PRT_FMT_ASCIIP, {c.Page(true, true)}), "first\n\nthird\n\n\n\n\n\n");
    // The literal is split because "\x7Fb" would be read as one hex escape. Both unprintable codes
    // come out as asterisks.
    const Cells odd(4, {"a\x01\x7F" "b"});
    EXPECT_EQ(Print(PRT_FMT_ASCII, {odd.Page(true)}), "a**b\n");
}

TEST_F(Formats, AsciiEnhancedUnderlinesBlankRunsInsideALineOnly) {
    // Columns 2-4 are underlined blanks between words and become underscores; columns 7-9 are
    // underlined too, but end the line and are dropped. The second row holds line-drawing codes,
    // printed as '-', '|' and '+'.
    const Cells c(10, {"ab   cd   ", "\x05\x0A\x03"}, {"  UUU  UUU", ""});
    EXPECT_EQ(Print(PRT_FMT_ASCIIE, {c.Page()}), "ab___cd\n-|+\n");
}

TEST_F(Formats, WordStarFramesEachPageAndSwitchesItsControls) {
    const Cells c(6, {"ab cd"}, {"   UU"});
    // 0x13 goes out before and after the underlined run, so it must be paired within the line. The
    // explicit lengths 4 and 5 count the frame's control bytes.
    const std::string page = std::string("\x06<\r\n", 4) + "ab \x13" "cd\x13\r\n" + std::string("\x06>\r\n\x1A", 5);
    EXPECT_EQ(Print(PRT_FMT_WSX, {c.Page(), c.Page()}), page + page);
    EXPECT_EQ(Print(PRT_FMT_WS, {c.Page()}), "ab \x13" "cd\x13\r\n");
}

TEST_F(Formats, PostScriptPagesRenderAndGiveBackTheirText) {
    InstallProlog();
    const Cells one(40, {"Hello (world) a\\b", "", "    indented   text", "        far"}, {"", "", "    UUUUUUUU"});
    const Cells two(40, {"second page"});
    const std::string ps = Print(PRT_FMT_POSTSCRIPT | 1, {one.Page(), two.Page()});
    EXPECT_NE(ps.find("%%Page: 1 1\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Page: 2 2\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Pages: 2\n%%EOF\n"), std::string::npos);
    // Parentheses delimit a PostScript string and a backslash escapes in it, so all three need a
    // backslash before them.
    EXPECT_NE(ps.find("(Hello \\(world\\) a\\\\b) s\n"), std::string::npos);
    // The underline covers columns 4-11, just "indented", so the row is cut into three strings
    // with u1 and u0 around the middle one. Its four leading blanks are still sent as text.
    EXPECT_NE(ps.find("crlf\n(    ) s\nu1\n(indented) s\nu0\n(   text) s\ncrlf\n"), std::string::npos);
    EXPECT_NE(ps.find("crlf\n8 sc\n(far) s\ncrlf\n"), std::string::npos);   // more than four blanks: a move
    WriteFile(Path("out.ps"), ps);
    // Standard error is joined to the output, so an empty result means that the interpreter
    // reported nothing.
    const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + Path("out.ps") + "' 2>&1";
    EXPECT_EQ(TEST_ToolOutput(gs), "");
    const std::string text = TEST_ToolOutput("ps2ascii '" + Path("out.ps") + "'");
    EXPECT_NE(text.find("Hello (world) a\\b"), std::string::npos) << text;
    EXPECT_NE(text.find("indented   text"), std::string::npos) << text;
    EXPECT_NE(text.find("second page"), std::string::npos) << text;
}

TEST_F(Formats, AMissingPrologFailsThePostScriptHead) {
    FormatJob job;
    // InstallProlog is left out on purpose: Begin itself must fail, before any page is given.
    EXPECT_FALSE(job.Begin(Entry(PRT_FMT_POSTSCRIPT | 1), Sink()));
    EXPECT_EQ(std::string(FILE_LastErrorKey()), "#FILE_ERRNFD");
}

TEST_F(Formats, ADestinationThatRefusesStopsTheJobsOutput) {
    int calls = 0;
    FormatDestination refusing{[](void* c, const std::uint8_t*, std::size_t) { ++*static_cast<int*>(c); return -1; }, &calls};
    FormatJob job;
    ASSERT_TRUE(job.Begin(Entry(PRT_FMT_ASCII), refusing));
    // Each page is 300 rows of 79 letters, about 24,000 characters with line ends. After the first
    // refusal neither the second page nor End may call the destination again, yet End has to
    // report the failure.
    const Cells c(80, std::vector<std::string>(300, std::string(79, 'x')));
    job.Page(c.Page());
    job.Page(c.Page());
    EXPECT_FALSE(job.End());
    EXPECT_EQ(calls, 1);
}

TEST(PrologPrinters, EntryLinesBecomePostScriptPrinters) {
    const std::string prolog = "%!PS\n% ZQ7-PRINTERS\n% 3 132 66 L WIDE wide landscape\r\n% 1 80 66 P PROP proportional\n%%EndComments\n";
    std::vector<PrinterEntry> list;
    ASSERT_TRUE(PRT_ParsePrologPrinters(reinterpret_cast<const std::uint8_t*>(prolog.data()), prolog.size(), &list));
    ASSERT_EQ(list.size(), 2u);
    // The entry's number 3 is stored with the high bit set, which gives 0x83.
    EXPECT_EQ(list[0].bytes[PRT_E_MODE], 0x83);
    EXPECT_EQ(list[0].bytes[PRT_E_FLAGS], 0);
    EXPECT_EQ(list[0].bytes[PRT_E_COLUMNS], 132);
    EXPECT_EQ(list[0].bytes[PRT_E_LINES], 66);
    EXPECT_EQ(list[0].Name(), "WIDE");
    // The first entry ends in "\r\n"; the carriage return must not stay in the description.
    EXPECT_EQ(list[0].Description(), "wide landscape");
    EXPECT_EQ(list[0].bytes[PRT_E_DRIVER], 0xFF);
    EXPECT_EQ(list[1].bytes[PRT_E_FLAGS], PRT_FLAG_PROPORTIONAL);
    // In turn: a name of seven letters where six is the limit, a description of 32 characters, and
    // an entry with no list marker before it.
    for (const std::string& bad : std::vector<std::string>{"% ZQ7-PRINTERS\n% 1 80 66 F SEVENXX too long\n",
                                  "% ZQ7-PRINTERS\n% 1 80 66 F OK " + std::string(32, 'd') + "\n",
                                  "%!PS\n% 1 80 66 F OK no list marker\n"}) {
        // Entries of the good prolog are still in the list; once cleared, it also shows that a
        // refused prolog leaves no entries behind.
        list.clear();
        EXPECT_FALSE(PRT_ParsePrologPrinters(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size(), &list)) << bad;
        EXPECT_TRUE(list.empty());
    }
}

TEST(PrologPrinters, TheShippedPrologListsItsPrinters) {
    const std::string prolog = ReadFile(std::string(ZQ7_SOURCE_DIR) + "/src/commands/print/zq7pro.ps");
    std::vector<PrinterEntry> list;
    ASSERT_TRUE(PRT_ParsePrologPrinters(reinterpret_cast<const std::uint8_t*>(prolog.data()), prolog.size(), &list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].Name(), "PSWIDE");
}

TEST(PrologPrintersFuzz, MutatedPrologsNeverReadPastTheirText) {
    const std::vector<std::string> seeds = {
        ReadFile(std::string(ZQ7_SOURCE_DIR) + "/src/commands/print/zq7pro.ps"),
        "% ZQ7-PRINTERS\n% 3 132 66 L WIDE wide\n% 1 80 66 P P x\n",
    };
    fuzz::Mutator mutator(0x5EED0049u, seeds, {"% ", "ZQ7-PRINTERS", " P ", "\r\n", "255 "});
    const int ran = fuzz::Run(mutator, seeds, {20000, std::chrono::seconds(5)}, [](const std::string& text) {
        // A copy of exactly the text's size: a read past it is what the sanitizer build catches.
        std::vector<std::uint8_t> exact(text.begin(), text.end());
        std::vector<PrinterEntry> list;
        // A refusal is a valid outcome for mutated text; only accepted lists are checked, for a
        // mode of at least 0x81 and a name within six characters.
        if (PRT_ParsePrologPrinters(exact.data(), exact.size(), &list))
            for (const PrinterEntry& e : list) {
                ASSERT_GE(e.bytes[PRT_E_MODE], 0x81);
                ASSERT_LE(e.Name().size(), 6u);
            }
    });
    EXPECT_GT(ran, 0);
}

}  // namespace
