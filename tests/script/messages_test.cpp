// Errors as the user reads them, with the real online manual: script syntax and nesting errors
// name their line, parse errors that carry a parameter show it, and computed codes have texts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/help/help.h"
#include "core/help/help_build.h"
#include "script_fixture.h"
#include "win/msgline.h"

namespace {

struct Messages : ScriptTest {
    void SetUp() override {
        ScriptTest::SetUp();
        std::ifstream in(std::string(ZQ7_SOURCE_DIR) + "/src/core/help/messages.txt");
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::uint8_t> db;
        std::string error;
        ASSERT_TRUE(HELP_BuildDatabase(source, &db, &error)) << error;
        Write("man.zq7", std::string(db.begin(), db.end()));
        HELP_Reset();
        ASSERT_EQ(HELP_OpenManualFile((dir / "man.zq7").c_str()), 1);
    }
    void TearDown() override {
        HELP_Reset();
        ScriptTest::TearDown();
    }
    // The message line after running one command line.
    std::string Shown(const std::string& command) {
        CBF_ExecuteCommand(command.c_str());
        Run();
        return WIN_MessageLineText();
    }
    // Runs the script as a file; the message line after it.
    std::string ShownByScript(const std::string& script) {
        Write("bad.cmm", script);
        return Shown("DO " + (dir / "bad.cmm"));
    }
};

struct Case {
    const char* text;    // a script, or a command line
    const char* shown;   // a part of the message line it leaves
};

TEST_F(Messages, ScriptErrorsNameTheirLineAndShowTheirOwnTexts) {
    const Case cases[] = {
        {"PRINT 1\n( PRINT 2\n)\n", "syntax error in script line 2"},
        {"PRINT 1\n\nPRINT 2 ; x\n) junk\n", "line 4"},
        {"PRINT 1\n)\n", "script line 2"},
        {"(\n(\n)\n", "script line 1"},
        {"(\nx:\nPRINT 1\n)\nGOTO x\n", "jump target"},
    };
    for (const Case& c : cases) {
        std::string shown = ShownByScript(c.text);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.text << " -> " << shown;
        EXPECT_EQ(shown.find("not in help database"), std::string::npos) << shown;
    }
}

// Codes computed from the operand types, and the parameter some codes carry.
TEST_F(Messages, ParseErrorsShowTheirTexts) {
    const Case cases[] = {
        {"PRINT 1+\"a\"", "+ or - with a number"},
        {"PRINT (1==1)||2", "|| with a boolean"},
        {"PRINT \"a\"&1", "& with a left operand"},
        {"PRINT 1|\"a\"", "| with a right operand"},
        {"PRINT STRING.LEN(1)", "STRING expected"},
        {"PRINT 5/0", "division by zero"},
        {"PRINT 5%0", "division by zero"},
        {"PRINT STRING.CUT(\"a\")", "too few arguments"},
        {"PRINT STRING.CUT(\"a\",1,2)", "too many arguments"},
        {"PRINT STRING.CUT()", "has no arguments"},
        {"PRINT RANDOM(1)", "function without arguments"},
        {"PRINT \"abc\"+0", "+ of a text"},
        {"PRINT (1--2)&&(5--9)", "range is empty"},
        {"PRINT 0x3X<0x45", "only be compared with == or !="},
        {"PRINT (1==1)==(1==1)", "boolean or empty value cannot be compared"},
        {"PRINT 0x1FFFFFFFFFFFFFFFF", "too many digits"},
        {"PRINT 1<<3000000000.0", "float above the signed 32-bit range"},
        {"PRINT (1+2))", "closing parenthesis without"},
    };
    for (const Case& c : cases) {
        std::string shown = Shown(c.text);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.text << " -> " << shown;
    }
}

}  // namespace
