// The printer stream as a driver receives it through the router, and the "RAW" and "PS" drivers
// writing it to a real spool file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_spool.h"
#include "commands/print/prt_stream.h"
#include "commands_fixture.h"
#include "core/driver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kSlot = 11;

// What a recording driver received: each request's codes (behind its length word).
std::vector<Bytes> g_requests;
// What Recorder answers to each request. Left empty it yields a reply of length zero, which the
// stream takes as success.
Bytes g_reply;
void Recorder(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    // The length word counts the bytes behind itself, so exactly the codes are copied. A copy is
    // needed because the test looks at them after the call has returned.
    g_requests.emplace_back(request + 2, request + 2 + HOST_GetU16(request));
    HOST_PutU16(reply, static_cast<std::uint32_t>(g_reply.size()));
    for (std::size_t i = 0; i < g_reply.size(); ++i) reply[2 + i] = g_reply[i];
}

struct PrinterStreamTest : CommandsTest {
    void SetUp() override {
        CommandsTest::SetUp();
        HOST_AllocTransferBuffers();
        g_requests.clear();
        g_reply.clear();
        // Recorder takes the place of a printer driver, so these tests see the coded stream
        // itself. SpoolDrivers later puts real drivers into the same slot.
        HOST_SetSlot(kSlot, Recorder);
    }
    void TearDown() override {
        HOST_SetSlot(kSlot, nullptr);
        CommandsTest::TearDown();
    }
    static void Cells(PrinterStream& s, const Bytes& values) {
        for (std::uint8_t v : values) s.Cell(v);
    }
};

TEST_F(PrinterStreamTest, RunsAndEscapesAsTheDriverReadsThem) {
    struct Case {
        Bytes cells, coded;
    };
    // Three or more equal cells become 3, count, cell; two stay as they are, since the run would
    // be longer. Cells with small values such as 0, 2, 3 and 4 get a 0 in front, so the driver
    // does not read them as controls. Inside a run the cell needs no such escape: three 4s are
    // sent as 3, 3, 4.
    const Case cases[] = {
        {{'A', 'A'}, {'A', 'A'}},
        {{'B', 'B', 'B'}, {3, 3, 'B'}},
        {{'x', 'C', 'C', 'C', 'C', 'C', 'y'}, {'x', 3, 5, 'C', 'y'}},
        {{0, 4, 2}, {0, 0, 0, 4, 0, 2}},
        {{3, 3}, {0, 3, 0, 3}},
        {{4, 4, 4}, {3, 3, 4}},
    };
    for (const Case& c : cases) {
        g_requests.clear();
        PrinterStream s(kSlot);
        s.BeginPage();
        Cells(s, c.cells);
        s.EndPage();
        // A short page travels as one request, sent by EndPage.
        ASSERT_EQ(g_requests.size(), 1u);
        Bytes expected = {PRT_PAGE_START, PRT_TEXT};
        expected.insert(expected.end(), c.coded.begin(), c.coded.end());
        expected.insert(expected.end(), {PRT_SUB_END, PRT_PAGE_END, PRT_REQUEST_END});
        EXPECT_EQ(g_requests[0], expected);
    }
}

// The five equal cells around the attribute are not joined into one run: two go out plain, then
// the attribute, then a run of three. The "a" behind the line end starts afresh as well.
TEST_F(PrinterStreamTest, AttributeAndLineEndCloseARun) {
    PrinterStream s(kSlot);
    s.BeginPage();
    Cells(s, {'a', 'a'});
    s.Attribute(0x45);
    Cells(s, {'a', 'a', 'a'});
    s.LineEnd();
    Cells(s, {'a'});
    // The mark cannot stand inside text. The stream ends the text, sends the five values and opens
    // a new text, which stays empty here because the page ends next.
    s.CursorMark(2, 1, 3, 4, 9);
    s.EndPage();
    const Bytes expected = {PRT_PAGE_START, PRT_TEXT, 'a', 'a', PRT_SUB_ATTRIBUTE, 0x45, 3, 3, 'a', PRT_SUB_LINE_END,
                            'a', PRT_SUB_END, PRT_CURSOR, 2, 1, 3, 4, 9, PRT_TEXT,
                            PRT_SUB_END, PRT_PAGE_END, PRT_REQUEST_END};
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0], expected);
}

TEST_F(PrinterStreamTest, APageOverOneRequestContinuesInTheNext) {
    PrinterStream s(kSlot);
    s.BeginPage();
    for (int line = 0; line < 400; ++line) {
        // Neighbouring cells differ and all are letters, so there are neither runs nor escapes.
        // The 32,000 cells therefore take one byte each, which is too much for a single request.
        for (int c = 0; c < 80; ++c) s.Cell(static_cast<std::uint8_t>('A' + (c + line) % 26));
        s.LineEnd();
    }
    s.EndPage();
    ASSERT_GE(g_requests.size(), 2u);
    for (std::size_t i = 0; i < g_requests.size(); ++i) {
        const Bytes& r = g_requests[i];
        EXPECT_LE(r.size(), PRT_TRANSFER_CAPACITY);
        // Only the first request carries the page start. Each later one reopens the text with the
        // code for continued text.
        EXPECT_EQ(r.front(), i == 0 ? PRT_PAGE_START : PRT_TEXT_MORE) << i;
        // A request that is continued closes its text and says that more follows, in two codes.
        // The last one closes text, page and request, in three.
        const Bytes tail(r.end() - (i + 1 < g_requests.size() ? 2 : 3), r.end());
        EXPECT_EQ(tail, i + 1 < g_requests.size() ? Bytes({PRT_SUB_END, PRT_REQUEST_MORE})
                                                  : Bytes({PRT_SUB_END, PRT_PAGE_END, PRT_REQUEST_END})) << i;
    }
}

TEST_F(PrinterStreamTest, AFailedOutputIsShownOnceAndKeptAsTheJobError) {
    PrinterStream s(kSlot);
    // A reply of two FF bytes is how a driver reports that its output failed.
    g_reply = {0xFF, 0xFF};
    s.SendCode(PRT_JOB_START);
    EXPECT_EQ(s.Error(), PRT_OUTPUT_FAILED);
    EXPECT_EQ(WIN_MessageHelpKey(), "#prt_error");
    const int messages = WIN_MessageCount();
    s.SendCode(PRT_JOB_END);
    // The second request fails too but adds no message, because the error is already kept.
    EXPECT_EQ(WIN_MessageCount(), messages);
}

// ---- Drivers on a spool file ---------------------------------------------------------------

struct SpoolDrivers : PrinterStreamTest {
    // Puts the driver into the slot and sends each line as a configuration request of its own. An
    // empty reply means the line was taken; a text in the reply is the refusal, collected when the
    // caller asks for it.
    void Configure(DriverEntry driver, const std::vector<std::string>& lines, std::vector<std::string>* refused = nullptr) {
        HOST_SetSlot(kSlot, driver);
        for (const std::string& line : lines) {
            Bytes request = {0, 0, kSlot, DRV_CONFIG};
            request.insert(request.end(), line.begin(), line.end());
            request.push_back(0);
            HOST_PutU16(request.data(), static_cast<std::uint32_t>(request.size() - 2));
            HOST_SendDriverRequest(request.data());
            const std::uint8_t* reply = HOST_GetReplyBuffer();
            // The text begins at offset 2, behind the reply's length word.
            if (refused && HOST_GetU16(reply)) refused->push_back(HOST_ReplyText(reply, 2));
        }
    }
    void TwoPages(PrinterStream& s, std::uint8_t mode = 1) {
        // The mode is chosen before the job starts, in the same order as in CharDrivers.
        s.SendCode(PRT_SELECT_MODE, mode);
        s.SendCode(PRT_JOB_START);
        for (const char* page : {"one", "two"}) {
            s.BeginPage();
            s.Attribute(0x00);
            for (const char* c = page; *c; ++c) s.Cell(static_cast<std::uint8_t>(*c));
            // Blanks without underline at the end of a row, which the driver is expected to drop.
            for (int i = 0; i < 6; ++i) s.Cell(' ');
            s.LineEnd();
            s.Attribute(0x03);   // a selected row: underlined
            for (const char* c = "u v"; *c; ++c) s.Cell(static_cast<std::uint8_t>(*c));
            // These trailing blanks are underlined and so visible. They must survive, which makes
            // the row "u_v___" in the output.
            for (int i = 0; i < 3; ++i) s.Cell(' ');
            s.LineEnd();
            s.EndPage();
        }
        s.SendCode(PRT_JOB_END);
    }
    void TearDown() override {
        // The spool state lives outside the fixture and is reset before the base class takes the
        // driver out of its slot.
        PRT_ResetSpool();
        PrinterStreamTest::TearDown();
    }
};

TEST_F(SpoolDrivers, RawPrintsPagesWithFormFeedsAndDropsPlainTrailingBlanks) {
    Configure(PRT_RawDriver, {"DEV=" + Path("out.txt")});
    PrinterStream s(kSlot);
    TwoPages(s);
    EXPECT_EQ(s.Error(), 0);
    // Both pages end with a form feed. The six plain blanks behind "one" and "two" are gone, and
    // each blank of the selected row is printed as an underscore.
    EXPECT_EQ(ReadFile(Path("out.txt")), "\rone\r\nu_v___\r\n\x0C\rtwo\r\nu_v___\r\n\x0C\r\r");
}

TEST_F(SpoolDrivers, LineEndsAreConfigurableAndBadLinesRefused) {
    std::vector<std::string> refused;
    // The third line is refused for the blank at its end and the fourth for its unknown name.
    // Neither disturbs the "EOL=LF" accepted before them.
    Configure(PRT_RawDriver, {"DEV=" + Path("lf.txt"), "EOL=LF", "EOL=CRLF ", "COLOR=1"}, &refused);
    EXPECT_EQ(refused, (std::vector<std::string>{"syntax error", "syntax error"}));
    PrinterStream s(kSlot);
    TwoPages(s);
    EXPECT_EQ(ReadFile(Path("lf.txt")), "\rone\nu_v___\n\x0C\rtwo\nu_v___\n\x0C\r\r");
}

TEST_F(SpoolDrivers, TheSpoolCommandRunsOncePerJobAfterTheFileIsClosed) {
    const std::string script = Path("spool.sh");
    // The script copies the output first and writes "job" last, so once that word is in jobs.txt
    // the copy is complete.
    WriteFile(script, "#!/bin/sh\ncat '" + Path("out.txt") + "' >> '" + Path("spooled.txt") + "'\necho job >> '" +
                          Path("jobs.txt") + "'\n");
    // The script is started as a program, so it needs execute permission.
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    Configure(PRT_RawDriver, {"DEV=" + Path("out.txt"), "SPOOL=" + script});
    // Each round waits for its own "job" line of 4 bytes, about two seconds at most. Without that
    // wait the second job could rewrite out.txt while the first run still reads it.
    for (int job = 0; job < 2; ++job) {
        PrinterStream s(kSlot);
        TwoPages(s);
        // The spooler runs beside us: wait a bounded time for each job's run.
        for (int i = 0; i < 200 && ReadFile(Path("jobs.txt")).size() < 4u * (job + 1); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ReadFile(Path("jobs.txt")), "job\njob\n");
    // Each run saw the whole job's file: it was closed before.
    const std::string job = ReadFile(Path("out.txt"));
    // Both jobs print the same pages, so two complete copies equal the last file twice over.
    EXPECT_EQ(ReadFile(Path("spooled.txt")), job + job);
}

TEST_F(SpoolDrivers, AnUnconfiguredDriverOffersNothingAndFailsToOpen) {
    HOST_SetSlot(kSlot, PRT_RawDriver);
    // The length 3 counts the slot, the query code and the end code behind the length word.
    const Bytes query = {3, 0, kSlot, DRV_QUERY, PRT_REQUEST_END};
    HOST_SendDriverRequest(query.data());
    // Without a "DEV=" line the driver answers with an empty reply, so no entry of it can be
    // offered.
    EXPECT_EQ(HOST_GetU16(HOST_GetReplyBuffer()), 0);
    PrinterStream s(kSlot);
    s.SendCode(PRT_JOB_START);
    EXPECT_EQ(s.Error(), PRT_OUTPUT_FAILED);
}

TEST_F(SpoolDrivers, QueryAnswersTheHeaderAndTheEntries) {
    Configure(PRT_RawDriver, {"DEV=x"});
    const Bytes query = {3, 0, kSlot, DRV_QUERY, PRT_REQUEST_END};
    HOST_SendDriverRequest(query.data());
    const std::uint8_t* reply = HOST_GetReplyBuffer();
    // 64 bytes of header, two entries of 64 and a closing zero make 193.
    ASSERT_EQ(HOST_GetU16(reply), 193);
    EXPECT_EQ(reply[2], '0');
    EXPECT_EQ(HOST_ReplyText(reply, 3), "RAW PRINTER");
    PrinterEntry ibm;
    // Skips the length word, the header and the first entry to reach the second one.
    std::copy(reply + 2 + 128, reply + 2 + 192, ibm.bytes);
    EXPECT_EQ(ibm.Name(), "IBM");
    EXPECT_EQ(ibm.Description(), "IBM LINEPRINTER");
    EXPECT_EQ(ibm.bytes[PRT_E_COLUMNS], 80);
    EXPECT_EQ(ibm.bytes[PRT_E_LINES], 66);
    EXPECT_EQ(ibm.bytes[PRT_E_DRIVER], 3);
    EXPECT_EQ(reply[2 + 192], 0);
    Configure(PRT_PsDriver, {"DEV=y"});
    HOST_SendDriverRequest(query.data());
    // The same layout with no entry at all: the header and the closing zero.
    EXPECT_EQ(HOST_GetU16(HOST_GetReplyBuffer()), 65);
}

TEST_F(SpoolDrivers, PsPassesRawOutputThroughUnchanged) {
    Configure(PRT_PsDriver, {"DEV=" + Path("out.ps")});
    PrinterStream s(kSlot);
    s.SendCode(PRT_JOB_START);
    const std::string text = "%!PS\n(a) s\n";
    // This request is built by hand, because the stream would code the text as cells.
    Bytes request = {0, 0, kSlot, PRT_RAW_OUTPUT};
    request.insert(request.end(), text.begin(), text.end());
    HOST_PutU16(request.data(), static_cast<std::uint32_t>(request.size() - 2));
    HOST_SendDriverRequest(request.data());
    EXPECT_EQ(HOST_GetU16(HOST_GetReplyBuffer()), 0);
    s.SendCode(PRT_JOB_END);
    // The driver adds nothing of its own at the job's start or end, and the line ends stay bare
    // line feeds.
    EXPECT_EQ(ReadFile(Path("out.ps")), text);
}

}  // namespace

namespace {

struct CharDrivers : SpoolDrivers {
    // Prints one line, "abcdef", with "cde" underlined, and a cursor mark behind two blanks. The
    // file is read only after the job's end, when the output is complete.
    std::string Job(DriverEntry driver, std::uint8_t mode, const std::vector<std::string>& config) {
        std::vector<std::string> lines = {"DEV=" + Path("out.prn")};
        lines.insert(lines.end(), config.begin(), config.end());
        Configure(driver, lines);
        PrinterStream s(kSlot);
        s.SendCode(PRT_SELECT_MODE, mode);
        s.SendCode(PRT_JOB_START);
        s.BeginPage();
        s.Attribute(0);
        for (char c : std::string("ab")) s.Cell(static_cast<std::uint8_t>(c));
        s.Attribute(0x03);   // underlined
        for (char c : std::string("cd")) s.Cell(static_cast<std::uint8_t>(c));
        // The attribute changes from 3 to 5, but the underline stays on. The expected outputs
        // therefore switch it on once before "c" and off once before "f".
        s.Attribute(0x05);   // underlined too: nothing to send
        s.Cell('e');
        s.Attribute(0);
        s.Cell('f');
        s.LineEnd();
        s.CursorMark(2, 1, 0, 0, 1);
        s.EndPage();
        s.SendCode(PRT_JOB_END);
        EXPECT_EQ(s.Error(), 0);
        return ReadFile(Path("out.prn"));
    }
};

TEST_F(CharDrivers, LaserJetStartsEndsAndUnderlinesWithItsSequences) {
    const std::string esc = "\x1B";
    const std::string start = esc + "E" + esc + "&l0O" + esc + "&l6C" + esc + "(s16H\r" + esc + "&a0R" + esc + "&a0C";
    EXPECT_EQ(Job(PRT_LjDriver, 2, {}), start + esc + "&k07H" + "ab" + esc + "&dD" + "cde" + esc + "&d@" + "f\r\n" +
                                             "\r  \xFC" + "\x0C\r" + esc + "E");
    // Drops what the first job left in the driver, so the second one starts from its own
    // configuration only.
    PRT_ResetCharDrivers();
    const std::string ibm = Job(PRT_LjDriver, 2, {"IBM"});
    // The 11 extra characters are the symbol set selection (5) and the sequence after it (6). The
    // selection comes directly behind the common start.
    EXPECT_EQ(ibm.substr(0, start.size() + 11), start + esc + "(10U" + esc + "&k07H");
    // With the "IBM" setting the cursor block is a different character, FE instead of FC.
    EXPECT_NE(ibm.find("\r  \xFE"), std::string::npos);
}

TEST_F(CharDrivers, LaserJetDrawsGraphicCodesAsDotGlyphs) {
    const std::string esc = "\x1B";
    Configure(PRT_LjDriver, {"DEV=" + Path("box.prn")});
    PrinterStream s(kSlot);
    s.SendCode(PRT_SELECT_MODE, 1);
    s.SendCode(PRT_JOB_START);
    s.BeginPage();
    s.Attribute(0x03);   // underlined: reset for the glyph
    s.Cell('a');
    s.Cell(5);           // a horizontal line through the cell's middle
    s.LineEnd();
    s.Cell(10);          // a vertical one, on the second line, in the second column
    s.Cell(10);
    s.LineEnd();
    s.EndPage();
    s.SendCode(PRT_JOB_END);
    ASSERT_EQ(s.Error(), 0);
    const std::string out = ReadFile(Path("box.prn"));
    std::string horizontal = esc + "*t100R" + esc + "&a0V" + esc + "*r1A";
    // The glyph has 17 rows of 16 dots. Row 8, with eight rows above and eight below it, is the
    // one filled, which gives the line through the middle.
    for (int row = 0; row < 17; ++row) horizontal += esc + "*b2W" + (row == 8 ? std::string("\xFF\xFF") : std::string(2, '\0'));
    // After the glyph the position returns to the cell itself, row 0 and column 1, and a blank
    // steps over it so that the text goes on behind it.
    horizontal += esc + "*rB" + esc + "&a0R" + esc + "&a1C ";
    // The underline is switched off before the glyph and is not switched on again for the rest of
    // the line.
    EXPECT_NE(out.find(esc + "&dDa" + esc + "&d@" + horizontal + "\r\n"), std::string::npos);
    // The second line lies 120 units below the first. The dot pattern begins with a zero byte, so
    // its length is given explicitly.
    const std::string vertical = esc + "&a120V" + esc + "*r1A" + esc + "*b2W" + std::string("\x00\xC0", 2);
    EXPECT_NE(out.find(vertical), std::string::npos);
    EXPECT_NE(out.find(esc + "*rB" + esc + "&a1R" + esc + "&a1C "), std::string::npos);
    // With the printer's own box characters (the IBM symbol set) the code is printed.
    PRT_ResetCharDrivers();
    Configure(PRT_LjDriver, {"DEV=" + Path("ibm.prn"), "IBM"});
    PrinterStream t(kSlot);
    // No mode is selected for this job. The check is only about how the graphic code is printed.
    t.SendCode(PRT_JOB_START);
    t.BeginPage();
    t.Cell(5);
    t.LineEnd();
    t.EndPage();
    t.SendCode(PRT_JOB_END);
    const std::string ibm = ReadFile(Path("ibm.prn"));
    // No dot graphics may be started at all. Code 5 comes out as the single character C4.
    EXPECT_EQ(ibm.find(esc + "*r1A"), std::string::npos);
    EXPECT_NE(ibm.find("\xC4\r\n"), std::string::npos);
}

TEST_F(CharDrivers, NecStartsAndEndsWithItsSequences) {
    const std::string esc = "\x1B";
    const std::string out = Job(PRT_NecDriver, 3, {});
    // The start sequence ends with a zero byte, which a plain literal would lose, so it is added
    // as a string of one character.
    EXPECT_EQ(out.substr(0, 9), std::string("\r") + esc + "@" + esc + "!\x04" + esc + "x" + std::string(1, '\0'));
    EXPECT_NE(out.find("ab" + esc + "-1cde" + esc + "-0f\r\n"), std::string::npos);
    // The printer's reset is sent again at the end, followed by a carriage return.
    EXPECT_EQ(out.substr(out.size() - 3), esc + "@\r");
}

}  // namespace
