// Print jobs through the PRinTer commands and the window commands: page settings, files and their
// numbers, the open file, printer drivers by name, whole windows page by page, the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_job.h"
#include "commands/print/prt_spool.h"
#include "commands_fixture.h"
#include "core/driver.h"
#include "core/store_backup.h"
#include "core/cmd.h"
#include "win/display/startup.h"
#include "win/form.h"
#include "win/window.h"
#include "win/window_system.h"

namespace {

// The search moves on by one character after each hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct PrintJobs : CommandsTest {
    void SetUp() override {
        CommandsTest::SetUp();
        // The requests of RawPrinter go through the transfer buffers, so these are allocated
        // before a test can configure a driver.
        HOST_AllocTransferBuffers();
        std::string text;
        for (int i = 1; i <= 12; ++i) text += "source line " + std::to_string(i) + "\n";
        WriteFile(Path("demo.c"), text);
    }
    void TearDown() override {
        for (int slot : {11, 12}) HOST_SetSlot(slot, nullptr);
        // Undoes COM_SetBackupFiles, which would otherwise stay on for the tests that follow.
        COM_ResetBackup();
        CommandsTest::TearDown();
    }
    // A printer driver (RAW unless given) in the slot, writing to the file, as the start-up query
    // leaves it.
    void RawPrinter(int slot, const std::string& device, DriverEntry driver = PRT_RawDriver) {
        // The driver must be in the slot before its configuration is sent, because the request is
        // routed by slot number.
        HOST_SetSlot(slot, driver);
        const std::string line = "DEV=" + device;
        std::vector<std::uint8_t> request = {0, 0, static_cast<std::uint8_t>(slot), DRV_CONFIG};
        request.insert(request.end(), line.begin(), line.end());
        request.push_back(0);
        // The length word does not count its own two bytes. "DEV=x" makes a request of 10 bytes
        // with length 8: slot, code, five characters and the closing zero.
        HOST_PutU16(request.data(), static_cast<std::uint32_t>(request.size() - 2));
        HOST_SendDriverRequest(request.data());
        HOST_Slot(slot).cls = PRT_PRINTER_CLASS;
        // Runs last, when the slot has its driver, its device and its class, so that the printer
        // lists and the destination take the new driver in.
        PRT_InitPrinterSettings();
    }
    // TYPE opens the window that WinPRT then prints as the current one. A failed ASSERT here
    // leaves only this helper, and the calling test goes on.
    void TypeAndPrint() {
        ASSERT_EQ(Run("TYPE demo.c"), 1) << RaisedKey();
        ASSERT_EQ(Run("WinPRT"), 1) << RaisedKey();
    }
};

TEST_F(PrintJobs, SizeKeepsWhatIsNotGivenAndRefusesOutOfRange) {
    // Zero is a value of its own for both settings, packed columns and no paging, although a width
    // of 9 is refused as too small further down.
    ASSERT_EQ(CBF_ExecuteWithPrompt("PRinTer.SIZE 0. 0."), 1) << RaisedKey();
    EXPECT_EQ(WIN_MessageLineText(), "columns: packed, lines: no paging");
    // The empty first argument leaves the columns alone. In the next command the missing second
    // one leaves the lines at 30.
    ASSERT_EQ(CBF_ExecuteWithPrompt("PRinTer.SIZE ,30."), 1) << RaisedKey();
    EXPECT_EQ(WIN_MessageLineText(), "columns: packed, lines: 30");
    ASSERT_EQ(CBF_ExecuteWithPrompt("PRinTer.SIZE 132."), 1) << RaisedKey();
    EXPECT_EQ(WIN_MessageLineText(), "columns: 132, lines: 30");
    EXPECT_EQ(Run("PRinTer.SIZE 9."), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_valtoosmall");
    EXPECT_EQ(Run("PRinTer.SIZE 251."), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_valtoolarge");
    EXPECT_EQ(Run("PRinTer.FileType NOSUCH"), 0);
    EXPECT_EQ(RaisedKey(), "##prt_notexist");
}

TEST_F(PrintJobs, EachPrintToANumberedFileGoesToTheNextNumber) {
    ASSERT_EQ(Run("PRinTer.FileType ASCIIE"), 1) << RaisedKey();
    ASSERT_EQ(Run("PRinTer.FILE list09.lst"), 1) << RaisedKey();
    TypeAndPrint();
    // The window has not changed between the two prints, so list10.lst must hold the same bytes as
    // list09.lst.
    ASSERT_EQ(Run("WinPRT"), 1) << RaisedKey();
    EXPECT_NE(ReadFile(Path("list09.lst")).find("source line 12"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("list10.lst")), ReadFile(Path("list09.lst")));
    // The number keeps its width: a single 9 wraps to 0, while 199 carries to 200.
    EXPECT_EQ(PRT_AdvanceFileNumber("t/out9.lst"), "t/out0.lst");
    // Digits in the directory part do not count, so a name without any comes back unchanged.
    EXPECT_EQ(PRT_AdvanceFileNumber("a1/out.lst"), "a1/out.lst");
    // The last group of digits is the one advanced, even in the extension. The 199 before it
    // stays.
    EXPECT_EQ(PRT_AdvanceFileNumber("r199x.2"), "r199x.3");
    EXPECT_EQ(PRT_AdvanceFileNumber("a199.lst"), "a200.lst");
}

TEST_F(PrintJobs, AFileWithoutNumberIsReusedAndBackedUp) {
    COM_SetBackupFiles(true);
    ASSERT_EQ(Run("PRinTer.FileType ASCII"), 1) << RaisedKey();
    ASSERT_EQ(Run("PRinTer.FILE out.lst"), 1) << RaisedKey();
    TypeAndPrint();
    // Taken before the second print, which moves this content to out.bak and writes out.lst anew.
    const std::string first = ReadFile(Path("out.lst"));
    WriteFile(Path("demo.c"), "changed\n");
    ASSERT_EQ(Run("TYPE demo.c"), 1);
    ASSERT_EQ(Run("WinPRT"), 1);
    EXPECT_EQ(ReadFile(Path("out.bak")), first);
    EXPECT_NE(ReadFile(Path("out.lst")).find("changed\n"), std::string::npos);
    // Nothing of the first print may remain, which shows that the file was replaced and not
    // appended to.
    EXPECT_EQ(ReadFile(Path("out.lst")).find("source"), std::string::npos);
}

TEST_F(PrintJobs, AnOpenFileHoldsOneHeadAndOneTrailerOverSeveralPrints) {
    // The PostScript output needs its prologue file. The copy is put into the test's directory
    // before the settings are initialised again.
    WriteFile(Path("zq7pro.ps"), ReadFile(std::string(ZQ7_SOURCE_DIR) + "/src/commands/print/zq7pro.ps"));
    PRT_InitPrinterSettings();
    ASSERT_EQ(Run("PRinTer.FileType PS"), 1) << RaisedKey();
    ASSERT_EQ(Run("PRinTer.OPEN all.ps"), 1) << RaisedKey();
    TypeAndPrint();
    ASSERT_EQ(Run("WinPRT"), 1);
    ASSERT_EQ(Run("PRinTer.CLOSE"), 1) << RaisedKey();
    const std::string ps = ReadFile(Path("all.ps"));
    EXPECT_EQ(Count(ps, "%!PS-Adobe"), 1);
    EXPECT_EQ(Count(ps, "%%Trailer"), 1);
    // Each print fills one page. The count covers both because the file stays open from
    // PRinTer.OPEN to PRinTer.CLOSE.
    EXPECT_NE(ps.find("%%Pages: 2\n"), std::string::npos);
    EXPECT_EQ(Count(ps, "(source line 12) s"), 2);
    // Closing the open file does not move the destination away from file output.
    EXPECT_EQ(PRT_Destination(), PRT_TO_FILE);
}

TEST_F(PrintJobs, APrinterDriverPrintsTheWindowAndASecondDriversNameGetsItsNumber) {
    RawPrinter(11, Path("first.txt"));
    RawPrinter(12, Path("second.txt"));
    // Each RAW driver brings two entries, so the second driver's begin at index 2. Its first name
    // is already taken and gets "-2".
    ASSERT_EQ(PRT_List(PRT_KIND_PRINTER).size(), 4u);
    EXPECT_EQ(PRT_List(PRT_KIND_PRINTER)[2].unique, "RAW-2");
    // No command has chosen a destination yet. Setting up a printer driver was enough to select
    // the printer.
    EXPECT_EQ(PRT_Destination(), PRT_TO_PRINTER);
    ASSERT_EQ(Run("PRinTer RAW-2"), 1) << RaisedKey();
    TypeAndPrint();
    // Configuring a device does not create its file. Only a print sent to that driver does.
    EXPECT_FALSE(Exists(Path("first.txt")));
    const std::string out = ReadFile(Path("second.txt"));
    EXPECT_NE(out.find("source line 1\r\nsource line 2\r\n"), std::string::npos) << out;
    // The job ends with the last page's form feed and two carriage returns.
    EXPECT_EQ(out.substr(out.size() - 3), "\x0C\r\r");
    ASSERT_EQ(Run("PRinTer RAW"), 1);
    ASSERT_EQ(Run("WinPRT"), 1);
    EXPECT_TRUE(Exists(Path("first.txt")));
}

// The print of the current window and the hard copy mark the cursor: on the cursor's row "LJ" and
// "NEC" return to the line's start and print their block character at the cursor's column. A
// window printed page by page carries no mark.
TEST_F(PrintJobs, PrintsOfWhatIsShownMarkTheCursorAtItsColumn) {
    struct Case {
        DriverEntry driver;
        const char* entry;
        std::string lead, block;
    };
    const Case cases[] = {
        {PRT_LjDriver, "LJP", "\r", "\xFC"},
        {PRT_NecDriver, "P5D", "\r\n\x1Bj\x1E", "\xFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string device = Path(std::string(c.entry) + ".prn");
        RawPrinter(11, device, c.driver);
        ASSERT_EQ(Run(std::string("PRinTer ") + c.entry), 1) << RaisedKey();
        ASSERT_EQ(Run("TYPE demo.c"), 1) << RaisedKey();
        WindowRecord* w = WIN_CurrentWindow();
        ASSERT_NE(w, nullptr);
        w->cursorColumn = 5;
        w->cursorLine = 1;
        ASSERT_EQ(Run("WinPRT"), 1) << RaisedKey();
        std::string out = ReadFile(device);
        const std::string mark = c.lead + std::string(static_cast<std::size_t>(5 + w->maxFixedColumns), ' ') + c.block;
        const std::size_t at = out.find(mark);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(at, out.rfind(mark)) << "one mark";
        EXPECT_GT(at, out.find("source line 2"));
        EXPECT_LT(at, out.find("source line 3"));

        // The hard copy takes the screen's cursor and not the window's, so its mark stands behind
        // exactly 7 blanks.
        WIN_Screen().cursorColumn = 7;
        WIN_Screen().cursorLine = 2;
        PRT_StartHardCopy();
        out = ReadFile(device);
        EXPECT_EQ(Count(out, c.lead + std::string(7, ' ') + c.block), 1) << out;

        ASSERT_EQ(Run("WinPrint.TYPE demo.c"), 1) << RaisedKey();
        out = ReadFile(device);
        EXPECT_NE(out.find("source line 2"), std::string::npos);
        // The device file holds just the latest job. The marks of the two earlier prints would
        // show up here otherwise.
        EXPECT_EQ(out.find(c.block), std::string::npos) << out;
        // The windows are cleared so that the second driver starts from the same state as the
        // first.
        WIN_ResetWindowSystem();
    }
}

TEST_F(PrintJobs, AFailingDriverShowsTheErrorAtOnceAndAtTheEnd) {
    RawPrinter(11, Path("nodir/out.txt"));   // the device cannot be opened
    ASSERT_EQ(Run("TYPE demo.c"), 1);
    const int before = WIN_MessageCount();
    // The command itself succeeds. The failure is seen in the job error and in at least two
    // messages, counted from just before the print.
    ASSERT_EQ(Run("WinPRT"), 1);
    EXPECT_EQ(PRT_JobError(), PRT_OUTPUT_FAILED);
    EXPECT_EQ(WIN_MessageHelpKey(), "#prt_error");
    EXPECT_GE(WIN_MessageCount() - before, 2);
}

TEST_F(PrintJobs, WinPrintOfALongFilePrintsEveryLineInOrder) {
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + (i == 150 ? std::string(120, 'w') + "END" : "") + "\n";
    WriteFile(Path("long.txt"), text);
    ASSERT_EQ(Run("PRinTer.FileType ASCII"), 1);
    ASSERT_EQ(Run("PRinTer.FILE long.lst"), 1);
    ASSERT_EQ(Run("WinPrint.TYPE long.txt"), 1) << RaisedKey();
    const std::vector<std::string> printed = SplitLines(ReadFile(Path("long.lst")));
    std::vector<std::string> numbered;
    for (const std::string& l : printed)
        if (l.rfind("line ", 0) == 0) numbered.push_back(l.substr(0, l.find_first_not_of("line 0123456789")));
    // Stops the test before the loop below could index past the end.
    ASSERT_GE(numbered.size(), 200u);
    for (int i = 1; i <= 200; ++i) EXPECT_EQ(numbered[static_cast<std::size_t>(i - 1)], "line " + std::to_string(i));
    // The wide line's far end comes in a strip of its own.
    EXPECT_NE(ReadFile(Path("long.lst")).find("wEND"), std::string::npos);
    // The window that WinPrint opened for the job is gone afterwards, or the current one has no
    // name.
    EXPECT_EQ(WIN_CurrentWindow() ? WIN_CurrentWindow()->name : "", "");
}

// A window a little wider than the page scrolls right by less than a strip: the second strip
// holds only the columns the first did not.
TEST_F(PrintJobs, AStripAfterAShortScrollPrintsOnlyTheColumnsNotPrinted) {
    std::string text;
    // Each row is 84 columns wide: 5 for "row 1", 74 dots and 5 for "TAIL1".
    for (int i = 1; i <= 3; ++i) text += "row " + std::to_string(i) + std::string(74, '.') + "TAIL" + std::to_string(i) + "\n";
    WriteFile(Path("wide.txt"), text);
    ASSERT_EQ(Run("PRinTer.FileType ASCII"), 1);
    ASSERT_EQ(Run("PRinTer.FILE wide.lst"), 1);
    ASSERT_EQ(Run("WinPrint.TYPE wide.txt"), 1) << RaisedKey();
    const std::string out = ReadFile(Path("wide.lst"));
    for (int i = 1; i <= 3; ++i) {
        const std::string row = "row " + std::to_string(i), tail = "TAIL" + std::to_string(i);
        EXPECT_EQ(out.find(row), out.rfind(row)) << out;   // once
        // The border between two strips may fall inside "TAIL1", so only its last two characters,
        // "L1", are looked for.
        EXPECT_NE(out.find(tail.substr(tail.size() - 2)), std::string::npos) << out;
    }
    // All three rows contain this text in the source. A second strip that repeated columns of the
    // first would show it once per row, so more than one hit means an overlap.
    EXPECT_EQ(out.find(".........TA"), out.rfind(".........TA")) << out;
}

TEST_F(PrintJobs, CopyToTheClipboardRestoresTheDestination) {
    ASSERT_EQ(Run("PRinTer.FILE out.lst"), 1);
    ASSERT_EQ(Run("TYPE demo.c"), 1);
    PRT_CopyWindowToClipboard();
    EXPECT_EQ(PRT_Destination(), PRT_TO_FILE);
    // The copy ran as a print of its own, yet nothing went to the file that was the destination
    // before and is again afterwards.
    EXPECT_FALSE(Exists(Path("out.lst")));
}

// The settings form offers each kind's list, marks the destination, and a chosen entry selects it
// by its name (the text up to the first blank), also the second driver's numbered one.
TEST_F(PrintJobs, TheSettingsFormSelectsFromItsListsAndMarksTheDestination) {
    RawPrinter(11, Path("first.txt"));
    RawPrinter(12, Path("second.txt"));
    ASSERT_EQ(Run("PRinTer"), 1) << RaisedKey();
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->form, nullptr);
    EXPECT_EQ(w->title, "PRinTer");
    // The form is an array that ends at the field whose mask is zero. Fields without a command are
    // passed over, and an unknown command gives nullptr.
    auto byCommand = [w](const char* command) -> const FormField* {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->command && std::string(f->command) == command) return f;
        return nullptr;
    };
    const FormField* printers = byCommand("PRT. ");
    const FormField* types = byCommand("PRT.FT ");
    ASSERT_NE(printers, nullptr);
    ASSERT_NE(types, nullptr);
    ASSERT_NE(byCommand("PRT.CT "), nullptr);
    ASSERT_NE(byCommand("PRT.FILE *"), nullptr);   // browse
    const std::string list = static_cast<const char*>(printers->text);
    EXPECT_NE(list.find("RAW  ("), std::string::npos) << list;
    EXPECT_NE(list.find(",RAW-2  ("), std::string::npos) << list;
    // rfind with position 0 can match only at the very start, so this checks the beginning of the
    // list, where entries are separated by commas.
    EXPECT_EQ(std::string(static_cast<const char*>(types->text)).rfind("ASCIIE  (ASCII ENHANCED),ASCII  (ASCII),", 0), 0u);
    auto marked = [w](const char* label) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->kind == 13 && std::string(WIN_FieldLabel(f)) == label) return WIN_FieldChoiceState(f);
        // A label that is not found gives -1, which matches neither state, so a renamed field
        // cannot pass as unmarked.
        return -1;
    };
    EXPECT_EQ(marked("Printer"), 1);
    EXPECT_EQ(marked("File"), 0);
    // Choosing entries in the GUI: the control's text arrives on the command line.
    WIN_SetGuiMode(true);
    // The order matters: the text has to be on the command line and the window current before the
    // field is activated. The window's own check procedure then runs, as the last step of the
    // choice.
    auto choose = [w](const FormField* f, const char* text) {
        CBF_SetCommandLine(text, static_cast<int>(std::strlen(text)));
        WIN_SetCurrentWindow(w);
        WIN_ActivateField(w, f);
        w->checkProc(w);
    };
    choose(printers, "RAW-2  (RAW LINEPRINTER)");
    EXPECT_EQ(PRT_Selection(PRT_KIND_PRINTER)->unique, "RAW-2");
    choose(types, "WSX  (WORDSTAR SPECIAL)");
    // GUI mode is global and is switched off again before the results are checked.
    WIN_SetGuiMode(false);
    EXPECT_EQ(PRT_Selection(PRT_KIND_FILE)->entry.Name(), "WSX");
    // Choosing a file type also moves the destination from the printer to the file, and both marks
    // follow.
    EXPECT_EQ(PRT_Destination(), PRT_TO_FILE);
    EXPECT_EQ(marked("File"), 1);
    EXPECT_EQ(marked("Printer"), 0);
    // FileType without a name shows the same form.
    ASSERT_EQ(Run("PRinTer.FileType"), 1) << RaisedKey();
    EXPECT_EQ(WIN_WindowAt(0)->title, "PRinTer");
}

}  // namespace
