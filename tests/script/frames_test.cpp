// Loading and splitting scripts: line records, blocks and their limits, the frame stack, DO and
// RUN, ENDDO and END.
#include <filesystem>
#include <string>

#include "core/general.h"
#include "script_fixture.h"

namespace {

// The fixture's helper hands out a reference into the current frame's line table, so a caller must
// finish with it before VLQ_Reset drops that frame.
struct Frames : ScriptTest {
    // Loads a one-line script halted at its first line and returns that line.
    const ScriptLine& Split(const std::string& line) {
        Write("one.cmm", line + "\n");
        // The step request has to come before DO: it makes the script halt at its first line, so
        // the frame still exists when the line record is read. Without it the line under test
        // could run and end the script.
        VLQ_SetSingleStepRequest(1);
        EXPECT_EQ(CBF_ExecuteCommand(("DO " + (dir / "one.cmm")).c_str()), 1);
        EXPECT_TRUE(VLQ_ScriptLoaded());
        return VLQ_CurrentFrame()->lines->lines.at(0);
    }
};

// Offsets count from 0, and -1 means no comment. One leading blank at most is skipped, and none
// after a label. A semicolon belongs to a Var.set command only if that command starts right at
// commandOffset: " v.set x; y" has no comment, while "  v.set x; y" stops at the second blank
// (offset 1) and reports the semicolon at 9. Quoted semicolons are passed over, "B::" is no label,
// and a line without a command gives comment offset 0.
TEST_F(Frames, LineSplitterTable) {
    struct Case {
        const char* text;
        int kind;
        int commandOffset;
        int commentOffset;
        int amp;
    } cases[] = {
        {"loop:", VLQ_LINE_EMPTY, 5, 0, 0},
        {"B::Register.Set pc 0", VLQ_LINE_COMMAND, 0, -1, 0},
        {"x:=1", VLQ_LINE_COMMAND, 2, -1, 0},
        {"PRINT 1 ; comment", VLQ_LINE_COMMAND, 0, 8, 0},
        {"PRINT 1 // comment", VLQ_LINE_COMMAND, 0, 8, 0},
        {"Var.set a[1];", VLQ_LINE_COMMAND, 0, -1, 0},
        {" v.set x; y", VLQ_LINE_COMMAND, 1, -1, 0},
        {"  v.set x; y", VLQ_LINE_COMMAND, 1, 9, 0},
        {"lab: Var.set x; y", VLQ_LINE_COMMAND, 4, 14, 0},
        {"PRINT \"a;b\" ; c", VLQ_LINE_COMMAND, 0, 12, 0},
        {"PRINT ';' ; c", VLQ_LINE_COMMAND, 0, 10, 0},
        {"PRINT &a ; &b", VLQ_LINE_COMMAND, 0, 9, 1},
        {"; only a comment", VLQ_LINE_EMPTY, 1, 0, 0},
        {"   ", VLQ_LINE_EMPTY, 1, 0, 0},
        {"// slashes", VLQ_LINE_EMPTY, 1, 0, 0},
        {"\tPRINT 2", VLQ_LINE_COMMAND, 1, -1, 0},
    };
    for (const Case& c : cases) {
        const ScriptLine& ln = Split(c.text);
        EXPECT_EQ(ln.kind, c.kind) << c.text;
        EXPECT_EQ(ln.commandOffset, c.commandOffset) << c.text;
        EXPECT_EQ(ln.commentOffset, c.commentOffset) << c.text;
        EXPECT_EQ(ln.hasAmpersand, c.amp) << c.text;
        // Ends the halted script so the next row loads into a fresh frame; `ln` must not be used
        // after this.
        VLQ_Reset();
    }
}

// Both files give the same records: two commands, one empty line behind the last text, then an end
// record that lineCount leaves out. So lineCount is 3 while index 3 is still valid. The carriage
// return of the first file is not part of the text.
TEST_F(Frames, LastLineWithoutTerminatorAndEmptyFile) {
    Write("a.cmm", "PRINT 1\r\nPRINT 2\n");
    Write("b.cmm", "PRINT 1\nPRINT 2");
    for (const char* name : {"a.cmm", "b.cmm"}) {
        VLQ_SetSingleStepRequest(1);
        CBF_ExecuteCommand(("DO " + (dir / name)).c_str());
        ScriptFrame* f = VLQ_CurrentFrame();
        ASSERT_EQ(f->lineCount, 3) << name;
        EXPECT_STREQ(f->lines->lines[0].text, "PRINT 1");
        EXPECT_STREQ(f->lines->lines[1].text, "PRINT 2");
        EXPECT_EQ(f->lines->lines[2].kind, VLQ_LINE_EMPTY);
        EXPECT_EQ(f->lines->lines[3].kind, VLQ_LINE_END);
        VLQ_Reset();
    }
    Write("empty.cmm", "");
    CBF_ExecuteCommand(("DO " + (dir / "empty.cmm")).c_str());
    ASSERT_TRUE(VLQ_ScriptLoaded());
    // Even a file of no bytes has one empty line, so the frame has a current line to run and ends
    // normally.
    EXPECT_EQ(VLQ_CurrentFrame()->lineCount, 1);
    EXPECT_EQ(VLQ_CurrentFrame()->lines->lines[0].kind, VLQ_LINE_EMPTY);
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
}

TEST_F(Frames, BlockNestingLimitsAndSyntax) {
    auto load = [&](const std::string& text) {
        Write("n.cmm", text);
        // The message line and its parameter outlive a load. Clearing both keeps a check from
        // being met by what the previous script raised.
        WIN_ClearMessageLine();
        WIN_SetMessageParameter("");
        CBF_ExecuteCommand(("DO " + (dir / "n.cmm")).c_str());
    };
    std::string open48, close48;
    for (int i = 0; i < 48; ++i) open48 += "(\n", close48 += ")\n";
    load(open48 + close48);
    EXPECT_TRUE(VLQ_ScriptLoaded());
    // Index 47 is the 48th "(", and the depth of an opening line counts the block it opens itself.
    EXPECT_EQ(VLQ_CurrentFrame()->lines->lines[47].depth, 48);
    VLQ_Reset();

    load(open48 + "(\n" + close48 + ")\n");
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_EQ(WIN_MessageHelpKey(), "#vlq_nesting");
    EXPECT_EQ(WIN_MessageParameter(), "49");

    // A ")" with nothing open raises the same key as too deep a nesting; the parameter names its
    // line.
    load("PRINT 1\n)\n");
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_EQ(WIN_MessageHelpKey(), "#vlq_nesting");
    EXPECT_EQ(WIN_MessageParameter(), "2");

    load("PRINT 1\n(\n(\n)\n");   // the innermost open "(" is line 2
    EXPECT_EQ(WIN_MessageParameter(), "2");
    EXPECT_FALSE(VLQ_ScriptLoaded());

    // Text behind "(" on the same line is a syntax error. The next script shows what may stand
    // there: "&" and a comment, and a comment behind ")".
    load("( PRINT 1\n)\n");
    EXPECT_EQ(WIN_MessageHelpKey(), "#vlq_errsyntax");
    EXPECT_EQ(WIN_MessageParameter(), "1");
    load("(&  ; inline definition\n) // end\n");
    EXPECT_TRUE(VLQ_ScriptLoaded());
    EXPECT_EQ(VLQ_CurrentFrame()->lines->lines[0].kind, VLQ_LINE_BEGIN);
    // The loader links the opening line directly to the record of its ")", here the second line.
    EXPECT_EQ(VLQ_CurrentFrame()->lines->lines[0].blockEnd, &VLQ_CurrentFrame()->lines->lines[1]);
}

TEST_F(Frames, OverlongLineIsRefusedWithItsNumber) {
    Write("long.cmm", "PRINT 1\n" + std::string(4195, 'x') + "\n");
    CBF_ExecuteCommand(("DO " + (dir / "long.cmm")).c_str());
    EXPECT_TRUE(VLQ_ScriptLoaded());   // 4,196 bytes with its terminator are still a line
    VLQ_Reset();
    // One character more makes 4,197 bytes with the terminator, the first length refused. The line
    // before it is valid, so the parameter 2 proves that the number is that of the long line.
    Write("long.cmm", "PRINT 1\n" + std::string(4196, 'x') + "\n");
    CBF_ExecuteCommand(("DO " + (dir / "long.cmm")).c_str());
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_EQ(WIN_MessageHelpKey(), "#vlq_errsyntax");
    EXPECT_EQ(WIN_MessageParameter(), "2");
}

// A NUL byte is no line end: the text behind one inside a comment never runs as a command.
TEST_F(Frames, ALineHoldingANulIsRefusedWithItsNumber) {
    using namespace std::string_literals;
    // The s suffix matters: it builds the strings with their full length, where a plain literal
    // would be cut at the embedded NUL and the test would load a harmless first part.
    for (const std::string& text : {"PRINT 1\n; note\0PRINT 2\nPRINT 3\n"s, "PRINT 1\nPRINT \"a\0\"\n"s}) {
        Do("nul.cmm", text);
        EXPECT_FALSE(VLQ_ScriptLoaded());
        EXPECT_EQ(WIN_MessageHelpKey(), "#vlq_errsyntax");
        EXPECT_EQ(WIN_MessageParameter(), "2");
        // Neither the valid first line nor the text behind the NUL may print: the script is
        // refused as a whole before anything runs.
        for (const std::string& line : Printed()) EXPECT_TRUE(line != "1" && line != "2") << AREA_Text();
    }
}

TEST_F(Frames, MissingFileRaisesTheFileLayersKey) {
    CBF_ExecuteCommand(("DO " + (dir / "nothere")).c_str());
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_NE(WIN_MessageHelpKey().find("FILE_"), std::string::npos) << WIN_MessageHelpKey();
}

TEST_F(Frames, DoFindsAScriptThroughThePath) {
    std::filesystem::create_directories(dir / "lib");
    const std::string found = Write("lib/viapath_h19.cmm", "ENTRY &p\nPRINT \"found \" \"&p\"\nSTOP\n");
    // The script is in the second entry, and nothing here creates the first, so the search has to
    // go on past an entry that yields nothing.
    ASSERT_EQ(CBF_ExecuteCommand(("PATH " + (dir / "other") + " " + (dir / "lib")).c_str()), 1);
    ASSERT_EQ(CBF_ExecuteCommand("DO viapath_h19.cmm arg"), 1) << CBF_LastRaisedKey();
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"found arg"}));
    // The frame holds the name found, so the script's own directory is the PATH entry.
    EXPECT_EQ(std::string(VLQ_CurrentFileName()), found);
    EXPECT_EQ(std::string(VLQ_ScriptDirectory()), dir / "lib");
    VLQ_Reset();
    CBF_ExecuteCommand("DO nowhere_h19.cmm");
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_NE(WIN_MessageHelpKey().find("FILE_"), std::string::npos) << WIN_MessageHelpKey();
    // Removes the entries set above, so that they cannot affect a later DO.
    COM_ClearSearchPath();
}

TEST_F(Frames, FrameStackHoldsFortyNineFramesAboveTheBottom) {
    // Each line opens one more block through GOSUB: subroutines and blocks count alike.
    Do("deep.cmm", "&n=0.\nsub:\n&n=&n+1.\n(\nGOSUB sub\n)\n");
    EXPECT_EQ(WIN_MessageHelpKey(), "#vlq_stackov");
    EXPECT_FALSE(VLQ_ScriptRunning());
    // The overflow halts the script without unwinding it: the frame with the highest index stays
    // current.
    EXPECT_EQ(VLQ_FrameIndex(VLQ_CurrentFrame()), VLQ_FRAMES - 1);
}

// ENTRY splits "one two" into &a and &b. ENDDO then expands "&b-&a" to the text two-one without
// calculating, and that becomes the parameter text which the caller's next ENTRY takes.
TEST_F(Frames, DoPassesParametersAndEnddoReturnsText) {
    Write("inner.cmm", "ENTRY &a &b\nENDDO &b-&a\n");
    Do("outer.cmm", "DO " + (dir / "inner.cmm") + " one two\nENTRY &r\nPRINT \"got \" \"&r\"\n");
    // Has to be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(Printed().empty());
    EXPECT_EQ(Printed().back(), "got two-one");
    EXPECT_FALSE(VLQ_ScriptLoaded());
}

TEST_F(Frames, DoTypedWhileHaltedRestartsTheSameScript) {
    std::string path = Write("x.cmm", "PRINT \"first\"\nSTOP\nPRINT \"second\"\n");
    CBF_ExecuteCommand(("DO " + path).c_str());
    // Runs as far as STOP, which halts the script but keeps its frame, the state in which DO is
    // typed next.
    Run();
    ASSERT_TRUE(VLQ_ScriptLoaded());
    EXPECT_FALSE(VLQ_ScriptRunning());
    CBF_ExecuteCommand(("DO " + path).c_str());
    EXPECT_EQ(VLQ_FrameIndex(VLQ_CurrentFrame()), 1);   // restarted, not nested
    // The restart is at the first line, not behind the STOP where the script was halted.
    EXPECT_EQ(VLQ_CurrentFrame()->current, VLQ_CurrentFrame()->lines->lines.data());
    // RUN ends everything first; END ends every script.
    CBF_ExecuteCommand(("RUN " + path).c_str());
    EXPECT_EQ(VLQ_FrameIndex(VLQ_CurrentFrame()), 1);
    CBF_ExecuteCommand("END");
    EXPECT_FALSE(VLQ_ScriptLoaded());
}

TEST_F(Frames, ScriptDirectoryFollowsTheCurrentFrame) {
    std::string path = Write("d.cmm", "STOP\n");
    CBF_ExecuteCommand(("DO " + path).c_str());
    EXPECT_EQ(std::string(VLQ_ScriptDirectory()), dir.path());
    EXPECT_EQ(std::string(FILE_TildeDirectory(4)), dir.path());
    VLQ_Reset();
    // With no script loaded the directory is the empty string, not the one last used.
    EXPECT_EQ(std::string(VLQ_ScriptDirectory()), "");
}

TEST_F(Frames, RunTextAndEditText) {
    const char text[] = "&v=\"menu\"\0ENDDO\0";
    // The lines are separated by NUL bytes, so the length must be passed. Subtracting 1 leaves out
    // the terminator that the language adds to the literal; the one written behind ENDDO stays.
    VLQ_RunText(text, 3, sizeof text - 1);
    // Text run from memory has no file, so a placeholder stands for the name and the directory is
    // empty.
    EXPECT_EQ(VLQ_CurrentFrame()->fileName, "()");
    EXPECT_TRUE(VLQ_CurrentFrame()->directory.empty());
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
    std::string edit = "PRINT \"ed\"\nPRINT \"it\"";
    // The test never writes e.cmm: the lines come from the buffer, and the path only gives the
    // frame its directory.
    VLQ_RunEditText(edit.data(), static_cast<int>(edit.size()), (dir / "e.cmm").c_str());
    EXPECT_EQ(VLQ_CurrentFrame()->directory, dir.path());
    Run();
    // Guards the index size() - 2 below, which would wrap round with fewer than two lines.
    ASSERT_GE(Printed().size(), 2u);
    EXPECT_EQ(Printed()[Printed().size() - 2], "ed");
    EXPECT_EQ(Printed().back(), "it");
}

}  // namespace
