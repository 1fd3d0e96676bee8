// PRINT, WRITE, OPEN, CLOSE, READ, WAIT, INKEY, ENTER, TITLE and SCREEN.
#include <string>

#include "core/cmdend.h"
#include "core/services.h"
#include "script/vlq_io.h"
#include "script_fixture.h"
#include "win/area.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/msgline.h"

namespace {

using Io = ScriptTest;

TEST_F(Io, PrintFormatsEachType) {
    // The first line shows the forms: 12. prints without its point, 0x1F without its prefix, and
    // truth values as words. %ATTR 3. takes the number as its argument, so no 3 appears in the
    // second line. A bare PRINT still gives an empty line.
    Do("p.cmm",
       "PRINT \"s\" 12. 0x1F 1.==1. 1.==2.\n"
       "PRINT %CONT \"a\" %ATTR 3. \"b\" 'c'\n"
       "PRINT\n");
    ASSERT_EQ(Printed().size(), 3u);
    EXPECT_EQ(Printed()[0], "s121FTRUE FALSE");
    // Printed() lists this %CONT output as an entry of its own, whereas in a selected area the
    // same option extends the newest line (see PrintGoesToTheSelectedArea).
    EXPECT_EQ(Printed()[1], "abc");
    EXPECT_EQ(Printed()[2], "");
}

TEST_F(Io, PrintWithErrorShowsTheErrorFormOnceInAreaZero) {
    Do("e.cmm", "PRINT %ERROR \"bad \" 7.\n");
    EXPECT_TRUE(WIN_MessageLineFlags() & WIN_ML_ERROR);
    EXPECT_EQ(WIN_MessageLineText(), "bad 7");
    EXPECT_EQ(AREA_LineText(0, 0), "bad 7");
    EXPECT_NE(AREA_LineText(0, 1), "bad 7");
}

TEST_F(Io, WriteOpenCloseAndTheBytesWritten) {
    std::string out = dir / "out.txt";
    Do("w.cmm",
       "OPEN #1 " + out + " /Create\n"
       "WRITE #1 \"line \" 1.\n"
       "WRITE #1 %CONT \"no end\"\n"
       "WRITE #1 \"|\"\n"
       "CLOSE #1\n");
    // In WRITE, %CONT leaves out the line end of its own output, so the "|" written next joins "no
    // end". In PRINT it joins its output to the line before.
    EXPECT_EQ(ReadFile(out), "line 1\nno end|\n");
    // /Write appends, /Create starts empty.
    Do("a.cmm", "OPEN #2 " + out + " /Write\nWRITE #2 \"more\"\nCLOSE #2\n");
    EXPECT_EQ(ReadFile(out), "line 1\nno end|\nmore\n");
    // The number may be written in different bases: #0x3, #3. and #3 all mean the same file.
    Do("c.cmm", "OPEN #0x3 " + out + " /Create\nWRITE #3. \"fresh\"\nCLOSE #3\n");
    EXPECT_EQ(ReadFile(out), "fresh\n");
}

// A number that cannot be used (#20) or is no number (#x) is a syntax error, while a usable number
// fails by its state: not open for WRITE and CLOSE, already open for a second OPEN.
TEST_F(Io, FileNumberErrors) {
    std::string out = dir / "e.txt";
    struct Case {
        std::string script;
        const char* key;
    } cases[] = {
        {"WRITE #20 \"x\"\n", "##cbf_serror"},
        {"WRITE #x \"x\"\n", "##cbf_serror"},
        {"WRITE #4 \"x\"\n", "#vlq_filenopen"},
        {"CLOSE #4\n", "#vlq_filenopen"},
        {"OPEN #5 " + out + " /Create\nOPEN #5 " + out + " /Create\n", "#vlq_fileopen"},
        {"OPEN #6 " + (dir / "missing.txt") + " /Read\n", "#FILE_ERRNFD"},
    };
    for (const Case& c : cases) {
        // The window and error state are reset before each row, so the key compared is the one
        // this row raised.
        WIN_ResetWindowSystem();
        CBF_ResetErrorState();
        Do("f.cmm", c.script);
        EXPECT_EQ(WIN_MessageHelpKey(), c.key) << c.script << WIN_MessageLineText();
        // Drops what the row left loaded; #5 was opened by a row that has no CLOSE.
        VLQ_Reset();
    }
}

TEST_F(Io, AScriptThatEndsClosesItsFiles) {
    std::string out = dir / "left.txt";
    Do("open.cmm", "OPEN #7 " + out + " /Create\nWRITE #7 \"kept\"\n");
    // The script has no CLOSE, so both the free number and the text found on disk come from the
    // end of the script.
    EXPECT_FALSE(VLQ_FileNumberOpen(7));
    EXPECT_EQ(ReadFile(out), "kept\n");
}

TEST_F(Io, ReadGivesLinesToTheTargetsAndTheParameterText) {
    std::string in = Write("in.txt", "first word\n\"two words\" x\n");
    // READ deals out one word per target. &c gets the quoted text with its quotes and the rest of
    // that line, x, is dropped. ENTRY %LINE then takes the parameter text left by the last READ.
    // The values are copied to globals because the script's own macros go with its frame.
    Do("r.cmm",
       "OPEN #1 " + in + " /Read\n"
       "READ #1 &a &b\n"
       "READ #1 &c\n"
       "READ #1 &d\n"
       "ENTRY %LINE &last\n"
       "GLOBAL &ga &gb &gc &gd\n"
       "&ga=\"&a\"\n&gb=\"&b\"\n&gc=\"&c\"\n&gd=\"&d&last\"\n");
    EXPECT_EQ(Macro("&ga"), "first");
    EXPECT_EQ(Macro("&gb"), "word");
    EXPECT_EQ(Macro("&gc"), "\"two words\"");
    EXPECT_EQ(Macro("&gd"), "");   // end of file: an empty line
}

TEST_F(Io, WaitEndsOnItsTimeOrEarlierOnItsCondition) {
    Write("w.cmm", "WAIT 5.s\nPRINT \"done\"\n");
    CBF_ExecuteCommand(("DO " + (dir / "w.cmm")).c_str());
    std::uint32_t start = clock.TickMs();
    int rounds = 0;
    // Steps the runner by hand to count the rounds. The upper bound turns a wait that never ends
    // into a failed check instead of a hanging test.
    while (VLQ_ScriptLoaded() && rounds < 100000) {
        try {
            VLQ_ExecuteStep();
        } catch (const CbfUnwind&) {
        }
        ++rounds;
    }
    EXPECT_EQ(Printed(), (std::vector<std::string>{"done"}));
    EXPECT_GE(clock.TickMs() - start, 5000u);
    EXPECT_GT(rounds, 100);   // the runner got control back for each check

    // With a condition that is true the wait ends at once.
    WIN_ResetWindowSystem();
    start = clock.TickMs();
    // The macro holds the condition as the text (0==0), which WAIT evaluates again after
    // expansion. The time of 5 s is then only the upper limit, so passing in under 100 ms shows
    // that the condition ended the wait.
    Do("c.cmm", "&go=1.==1.\nWAIT &go 5.s\nPRINT \"early\"\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"early"}));
    EXPECT_LT(clock.TickMs() - start, 100u);

    // The wait time is checked.
    CBF_ResetErrorState();
    Do("bad.cmm", "WAIT 0.s\n");
    EXPECT_EQ(WIN_MessageHelpKey(), "##cbf_valtoosmall");
}

// While a target simulated in this process runs, a waiting script does not sleep between its
// checks: the state polls in between are what moves the target on to its stop.
TEST_F(Io, WaitOnATargetRunningHereDoesNotSleep) {
    // The hook sits in shared link state, so it is saved here and put back at the end. The checks
    // between are EXPECTs, which carry on after a failure and so reach the restore.
    const auto saved = HOST_Link().targetRunsHere;
    HOST_Link().targetRunsHere = [] { return true; };
    Write("w.cmm", "WAIT 5.s\n");
    CBF_ExecuteCommand(("DO " + (dir / "w.cmm")).c_str());
    const std::uint32_t start = clock.TickMs();
    Run(50);
    EXPECT_TRUE(VLQ_ScriptRunning());
    // The script is still in its WAIT, yet the clock has not moved: none of the steps slept.
    EXPECT_EQ(clock.TickMs(), start);
    HOST_Link().targetRunsHere = saved;
}

TEST_F(Io, InkeyAtTheCommandLineEmptiesItsTargets) {
    CBF_ExecuteCommand("&k=\"old\"");
    CBF_ExecuteCommand("INKEY &k");
    // With no script running there is nothing to wait in, so INKEY returns at once and clears the
    // target instead of leaving "old".
    EXPECT_EQ(Macro("&k"), "");
}

TEST_F(Io, InkeyInAScriptWaitsForTheKey) {
    Write("k.cmm", "INKEY &k\nGLOBAL &g\n&g=\"&k\"\n");
    CBF_ExecuteCommand(("DO " + (dir / "k.cmm")).c_str());
    // A limited run, because the script cannot finish until a key arrives.
    Run(50);
    EXPECT_TRUE(VLQ_ScriptRunning());   // still waiting
    VLQ_SetInkeyKey(0x41);
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
    // The key code reaches the macro as four hex digits, so 0x41 becomes 0041.
    EXPECT_EQ(Macro("&g"), "0041");
}

TEST_F(Io, EnterHasNoInputAreaButTakesAnAnswer) {
    Do("e.cmm", "ENTER &a\nGLOBAL &g\n&g=\"&a\"\n");
    // No area window was opened for input, so ENTER raises an error and the script stays loaded
    // for the second attempt.
    EXPECT_EQ(WIN_MessageHelpKey(), "#vlq_noinparea");
    VLQ_SetEnterAnswer("typed text");
    CBF_ExecuteCommand("CONT");
    CBF_ExecuteCommand("JUMPTO 1.");
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_EQ(Macro("&g"), "typed");
}

// Runs a script that first creates the area OUT of 20 columns and `lines` lines and selects it;
// returns the area's index.
int InArea(ScriptTest& t, int lines, const std::string& body) {
    // The body is appended as it is, so it must consist of whole lines, each with its own line
    // end.
    t.Do("area.cmm", "AREA.Create OUT 20. " + std::to_string(lines) + ".\nAREA.Select OUT\n" + body);
    return AREA_FindName("OUT");
}

TEST_F(Io, PrintGoesToTheSelectedArea) {
    const int out = InArea(*this, 5,
                           "PRINT \"hello\"\n"
                           "PRINT %CONT \" world\"\n"
                           "PRINT \"second\"\n"
                           "AREA.Select\n"
                           "PRINT \"back\"\n");
    // Area 0 is the one used when none is selected, so an index of 0 or less would make the checks
    // below look at the wrong area.
    ASSERT_GT(out, 0);
    EXPECT_EQ(AREA_LineText(out, 1), "hello world");
    EXPECT_EQ(AREA_LineText(out, 0), "second");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"back"}));   // area 0 saw only its own line
}

TEST_F(Io, TheAreaLogHoldsWhatContinueAddedToALine) {
    const std::string log = dir / "out.log";
    Do("l.cmm",
       "AREA.Create OUT 20. 5.\n"
       "AREA.OPEN OUT " + log + "\n"
       "AREA.Select OUT\n"
       "PRINT \"first\"\n"
       "PRINT %CONT \" more\"\n"
       "PRINT \"second\"\n"
       "AREA.CLOSE OUT\n");
    // A later %CONT may still extend a printed line, so the log must not hold "first" with a line
    // end already behind it. The last line is complete once the area's log is closed.
    EXPECT_EQ(ReadFile(log), "first more\nsecond\n");
}

TEST_F(Io, AreaOutputKeepsTheAttributesOfItsValues) {
    Do("t.cmm",
       "AREA.Create OUT 20. 5.\n"
       "AREA.Select OUT\n"
       "PRINT \"p\" %ATTR 0x20 \"a\" \"b\" %ERROR \"c\" \"d\"\n");
    // Each character has one cell, so the five one-letter values are cells 0 to 4. The letters a,
    // b and d show 0x20 + 0x10 = 0x30; d proves that the attribute set by %ATTR comes back after
    // the %ERROR value.
    const ScreenCell* line = AREA_LineFromNewest(AREA_FindName("OUT"), 0);
    // Each stored cell has 0x10 added to its attribute; %ATTR stays, %ERROR is for its value only.
    const int expected[] = {0x90, 0x30, 0x30, 0x88, 0x30};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(WIN_CellAttribute(line[i]), expected[i]) << i;
        EXPECT_EQ(WIN_CellTag(line[i]), 4) << i;
    }
    EXPECT_EQ(AREA_LineText(AREA_FindName("OUT"), 0), "pabcd");
}

// A script that prompts in its own area and reads the answer there.
constexpr const char* kAsk =
    "AREA.Create IO 30. 5.\n"
    "AREA.Select IO\n"
    "AREA IO\n"
    "PRINT \"name? \"\n"
    "ENTER &a &b\n"
    "GLOBAL &g &h\n"
    "&g=\"&a\"\n"
    "&h=\"&b\"\n";

TEST_F(Io, EnterWaitsForTheTypedLineAndContinues) {
    Do("e.cmm", kAsk);
    ASSERT_TRUE(VLQ_ScriptLoaded());
    EXPECT_FALSE(VLQ_ScriptRunning());   // halted on the ENTER line
    WindowRecord* w = AREA_InputWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(AREA_WindowArea(w), AREA_FindName("IO"));
    // Running on does not get past ENTER while no line has been typed.
    Run();
    EXPECT_TRUE(VLQ_ScriptLoaded());     // still waiting: nothing was typed
    // The GUI's edit field sends the line as a typed-line event for the window.
    const std::uint16_t event[] = {0x620E, static_cast<std::uint16_t>(w->slotId), 7, 'B' | ('o' << 8),
                                   'b' | (' ' << 8), 'a' | ('n' << 8), 'n'};
    // The event is seven words long. The 7 within it is the length of "Bob ann", whose characters
    // follow two to a word with the first in the low byte, so the last word holds a single n.
    ASSERT_TRUE(WIN_PostEvent(event, 7));
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    EXPECT_TRUE(VLQ_ScriptRunning());
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_EQ(Macro("&g"), "Bob");
    EXPECT_EQ(Macro("&h"), "ann");
    // The typed line is echoed behind the prompt, on the same area line.
    EXPECT_EQ(AREA_LineText(AREA_FindName("IO"), 0), "name? Bob ann");
}

TEST_F(Io, EnterTakesTheKeysOfTheInputLine) {
    Do("k.cmm", kAsk);
    WindowRecord* w = AREA_InputWindow();
    ASSERT_NE(w, nullptr);
    // Keys can be sent before the script runs again. The backspace removes y, so the line is "xz"
    // when Enter completes it, and with one word the second target stays empty.
    for (int key : {0x78, 0x79, 0x2100, 0x7A, 0x2200}) AREA_InputKey(w, static_cast<std::uint16_t>(key));   // x y BS z Enter
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_EQ(Macro("&g"), "xz");
    EXPECT_EQ(Macro("&h"), "");
}

TEST_F(Io, ABreakCancelsThePendingInput) {
    Do("b.cmm", kAsk);
    ASSERT_NE(AREA_InputWindow(), nullptr);
    VLQ_Break();
    // A break must also give up the window waiting for input, not just stop the script.
    EXPECT_EQ(AREA_InputWindow(), nullptr);
}

TEST_F(Io, ScreenModes) {
    EXPECT_EQ(VLQ_ScreenMode(), 1);
    CBF_ExecuteCommand("SCREEN.OFF");
    EXPECT_EQ(VLQ_ScreenMode(), 0);
    CBF_ExecuteCommand("SCREEN.ALways");
    EXPECT_EQ(VLQ_ScreenMode(), 2);
    // Clears the recorded calls, so the refresh found below can only come from the plain SCREEN
    // command.
    TEST_ResetCalls();
    CBF_ExecuteCommand("SCREEN");
    EXPECT_GE(TEST_Find("refresh-windows-all"), 0);
    CBF_ExecuteCommand("SCREEN.ON");
    EXPECT_EQ(VLQ_ScreenMode(), 1);
}

TEST_F(Io, AreaTextStartsLinesAtLineEndsAndDropsOtherControlCharacters) {
    const int out = InArea(*this, 5, "PRINT \"x\"\n");
    ASSERT_GT(out, 0);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // e and f are such digits. The 0x20 shifted by 8 is the attribute checked below.
    VLQ_AreaPrintText("ab\ncd\x01" "ef\x7f", (2u << 24) | (0x20u << 8));
    // The text starts on the line that PRINT left, so "ab" joins the x. Only the line feed begins
    // a new line; 0x01 and 0x7F vanish without leaving a gap.
    EXPECT_EQ(AREA_LineText(out, 1), "xab");
    EXPECT_EQ(AREA_LineText(out, 0).substr(0, 4), "cdef");
    EXPECT_EQ(WIN_CellAttribute(AREA_LineFromNewest(out, 0)[0]), 0x30);   // stored with 0x10 added
}

TEST_F(Io, HomeOnALaterValueMovesToTheAreasFirstLine) {
    const int out = InArea(*this, 3, "PRINT \"one\"\nPRINT \"two\" %HOME \"Z\"\n");
    ASSERT_GT(out, 0);
    EXPECT_EQ(AREA_LineText(out, 0), "two");
    // Lines count from the newest, so index 2 is the top line of a three-line area. %HOME moves
    // only the values behind it: "two" stays on the newest line.
    EXPECT_EQ(AREA_LineText(out, 2).substr(0, 1), "Z");
}

TEST_F(Io, WriteTheFileNumberForms) {
    const std::string out = dir / "n.txt";
    Do("n.cmm",
       "OPEN #0x5 " + out + " /Create\n"
       "WRITE #5. \"a\"\n"
       "WRITE #05 %CONT \"b\"\n"
       "CLOSE #5\n");
    // The decimal point, the hex prefix and a leading zero all lead to number 5. The missing last
    // line end is the effect of %CONT.
    EXPECT_EQ(ReadFile(out), "a\nb");
}

}  // namespace
