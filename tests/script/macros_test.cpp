// Macros: scopes down the frames, expansion rules and its limits, assignment, ENTRY, PMACRO.
#include <algorithm>
#include <cstring>
#include <string>

#include "script_fixture.h"
#include "win/area_support.h"

namespace {

using Macros = ScriptTest;

// Expands `text` in a buffer of the interpreter's size.
std::string Expand(const std::string& text, int* result = nullptr) {
    // VLQ_ExpandMacros works in place and is given no size, so the buffer must have the size the
    // interpreter assumes. A smaller one would be overrun by a long expansion.
    char buffer[VLQ_TEXT_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    int r = VLQ_ExpandMacros(buffer);
    if (result) *result = r;
    return r < 0 ? "<too long>" : buffer;
}

TEST_F(Macros, ExpansionRules) {
    VLQ_AssignMacro("&a", "5.");
    VLQ_AssignMacro("&s", "say \"hi\"");
    // The value is itself a reference. One pass therefore turns &ref into &a and stops, while a
    // line starting with "&&" goes on to 5.
    VLQ_AssignMacro("&ref", "&a");
    struct Case {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"&a=&a+1.", "&a=5.+1."},                  // the assigned name stays
        {"PRINT &a &unknown", "PRINT 5. &unknown"},  // an unknown reference stays as written
        {"PRINT \"&s\"", "PRINT \"say \"\"hi\"\"\""},  // doubled inside a string
        {"PRINT &s", "PRINT say \"hi\""},
        {"PRINT &(a)x &ax", "PRINT 5.x &ax"},      // &(name) ends the name
        {"&x=&ref", "&x=&a"},                      // one pass without a second '&'
        {"&&x=&ref", "&&x=5."},                    // repeated passes
        {"ENTRY &a", "ENTRY &a"},
        {"LOCAL &a", "LOCAL &a"},
        {"READ #1 &a", "READ #1 &a"},
        {"READ &a &a", "READ 5. &a"},              // READ: only one reference
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.line), c.expanded) << c.line;
    // Starts at 1 so that the 0 checked below must come from the call; a GLOBAL line is reported
    // as having nothing expanded.
    int r = 1;
    Expand("GLOBAL &a", &r);
    EXPECT_EQ(r, 0);
}

TEST_F(Macros, ExpansionNeverOverrunsItsBuffer) {
    VLQ_AssignMacro("&big", std::string(3000, 'x').c_str());
    int r = 0;
    // "PRINT " has 6 characters and the value 3,000, which makes 3,006.
    EXPECT_EQ(Expand("PRINT &big", &r).size(), 3006u);
    EXPECT_EQ(r, 1);
    // Two values need 6 + 3,000 + 1 + 3,000 = 6,007 characters. That is refused with -1; the
    // result is not cut short.
    EXPECT_EQ(Expand("PRINT &big &big", &r), "<too long>");
    EXPECT_EQ(r, -1);
    // Values are kept at 4,199 characters at most.
    VLQ_AssignMacro("&huge", std::string(5000, 'y').c_str());
    EXPECT_EQ(Macro("&huge").size(), 4199u);
    // A script line whose expansion does not fit is refused and the script stops.
    Do("long.cmm", "&v=\"" + std::string(2500, 'z') + "\"\nPRINT \"&v&v\"\nPRINT \"after\"\n");
    // Each value has 2,500 characters and fits, but two of them in one line do not. The error
    // appears when that line is run, after the assignment has succeeded.
    EXPECT_EQ(WIN_MessageHelpKey(), "#cbf_linetoolong");
    for (const std::string& line : Printed()) EXPECT_NE(line, "after");
}

// A value is kept as text in the notation of its result: decimal with a point, hex with its
// prefix, binary filled up to eight digits. A truth value becomes an expression, (0==0), that
// gives the same result when it is evaluated again.
TEST_F(Macros, AssignmentValueTexts) {
    struct Case {
        const char* line;
        const char* name;
        const char* text;
    } cases[] = {
        {"&i=1.+2.", "&i", "3."},        {"&h=0x1F", "&h", "0x1F"},
        {"&b=1.==1.", "&b", "(0==0)"},   {"&s=\"text\"", "&s", "text"},
        {"&y=0y101", "&y", "0y00000101"},
    };
    for (const Case& c : cases) {
        CBF_ExecuteCommand(c.line);
        EXPECT_EQ(Macro(c.name), c.text) << c.line;
    }
    CBF_ExecuteCommand("&1bad-name=1.");
    // The invalid name must not leave a macro behind.
    EXPECT_EQ(Macro("&1bad-name"), "<none>");
    // Clears the error of the line before, so the key below belongs to the assignment without a
    // name.
    CBF_ResetErrorState();
    CBF_ExecuteCommand("&=1.");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##vlq_invmacro");
}

// LOCAL in the subroutine creates a second &x in the subroutine's own frame, and the assignment
// goes to the nearest one. RETURN removes that frame, so the caller sees its own value unchanged.
TEST_F(Macros, LocalHidesTheOuterMacroUntilReturn) {
    Do("l.cmm",
       "LOCAL &x\n"
       "&x=\"outer\"\n"
       "GOSUB sub\n"
       "PRINT \"&x\"\n"
       "ENDDO\n"
       "sub:\n"
       "LOCAL &x\n"
       "&x=\"inner\"\n"
       "PRINT \"&x\"\n"
       "RETURN\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(Macros, GlobalCreatesInTheBottomFrameOnce) {
    Do("g.cmm", "GLOBAL &g\n&g=\"kept\"\nGLOBAL &g\n");
    EXPECT_FALSE(VLQ_ScriptLoaded());
    // The second GLOBAL finds the macro and leaves its value alone. The macro is in frame 0, so it
    // can be read after the script has ended.
    EXPECT_EQ(Macro("&g"), "kept");
    EXPECT_EQ(VLQ_Frame(0)->macros.size(), 1u);
}

TEST_F(Macros, EntryDistributesTheParameterText) {
    // ENTRY does not use up the parameter text: the second one, with %LINE, still gets all of it.
    // Quotes hold a value together and remain part of it. The globals carry the results past the
    // end of the script.
    Do("e.cmm", "ENTRY &a &b\nENTRY %LINE &all\nGLOBAL &ga &gb &gall\n&ga=\"&a\"\n&gb=\"&b\"\n&gall=\"&all\"\n",
       "x \"a quoted text\" tail");
    EXPECT_EQ(Macro("&ga"), "x");
    EXPECT_EQ(Macro("&gb"), "\"a quoted text\"");
    EXPECT_EQ(Macro("&gall"), "x \"a quoted text\" tail");
}

TEST_F(Macros, TargetListErrors) {
    VLQ_RunText("\0", 2, 1);
    // Halted, so that the commands below act as typed ones while a script is loaded.
    VLQ_Halt();
    CBF_ExecuteCommand("ENTRY a");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##vlq_notmacro");
    CBF_ExecuteCommand("LOCAL &bad-name");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##vlq_invmacro");
    CBF_ExecuteCommand("GLOBAL &");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##vlq_invmacro");
}

TEST_F(Macros, LockHidesTheFrameAndBelow) {
    CBF_ExecuteCommand("&m=1.");
    ASSERT_EQ(Macro("&m"), "1.");
    CBF_ExecuteCommand("PMACRO.LOCK");
    EXPECT_EQ(Macro("&m"), "<none>");
    CBF_ExecuteCommand("LOCAL &m");   // the locked frame shows nothing: a second &m
    // Both macros are named &m. The lock kept LOCAL from finding the old one, so it added another
    // instead of reusing it.
    EXPECT_EQ(VLQ_Frame(0)->macros.size(), 2u);
    CBF_ExecuteCommand("PMACRO.UNLOCK");
    EXPECT_EQ(Macro("&m"), "");   // the newer, empty one
    CBF_ExecuteCommand("PMACRO.RESET");
    EXPECT_EQ(Macro("&m"), "<none>");
}

TEST_F(Macros, PmacroListsFramesMacrosEventsAndFiles) {
    Write("p.cmm", "LOCAL &v\n&v=\"7\"\nON ERROR GOTO h\nOPEN #3 " + (dir / "o.txt") + " /Create\nSTOP\nh:\n");
    CBF_ExecuteCommand(("DO " + (dir / "p.cmm")).c_str());
    Run();
    CBF_ExecuteCommand("PMACRO");
    std::string text = VLQ_MacroListing();
    EXPECT_NE(text.find(" do " + (dir / "p.cmm")), std::string::npos) << text;
    EXPECT_NE(text.find(" &v=7"), std::string::npos) << text;
    EXPECT_NE(text.find(" ON ERROR GOTO " + (dir / "p.cmm") + " 6."), std::string::npos) << text;
    EXPECT_NE(text.find("FILE #3 " + (dir / "o.txt")), std::string::npos) << text;
    // The window shows the same lines.
    ASSERT_NE(WIN_CurrentWindow(), nullptr);
    // Compares the window's rows with the text form, so the two outputs cannot drift apart
    // unnoticed for this macro.
    std::vector<std::string> rows = areasupport::BodyRows(WIN_CurrentWindow());
    EXPECT_NE(std::find(rows.begin(), rows.end(), " &v=7"), rows.end());
}

}  // namespace
