/*
 * Checks how GUI_ParseCommandLine splits a start line into a configuration name and positional
 * words, and how GUI_JoinArguments builds such a line from argv. Parse bundles the parser's two
 * output parameters into one value. The last test sends a joined line back through Parse to show
 * what quoting preserves.
 */
#include <gtest/gtest.h>

#include "front/headless/gui.h"

namespace {

struct Parsed {
    std::string name;
    std::vector<std::string> args;
};

Parsed Parse(const char* line) {
    Parsed p;
    GUI_ParseCommandLine(line, p.name, p.args);
    return p;
}

}  // namespace

TEST(CommandLine, OptionAndPositionalWords) {
    Parsed p = Parse("-c demo.zq7 one two");
    EXPECT_EQ(p.name, "demo.zq7");
    EXPECT_EQ(p.args, (std::vector<std::string>{"", "one", "two"}));   // count 3, entry 0 empty

    p = Parse("  -C \"my config.zq7\" word");
    EXPECT_EQ(p.name, "my config.zq7");
    EXPECT_EQ(p.args, (std::vector<std::string>{"", "word"}));

    p = Parse("-c \"unclosed name");
    EXPECT_EQ(p.name, "unclosed name");

    p = Parse("alpha beta");
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.args, (std::vector<std::string>{"", "alpha", "beta"}));

    p = Parse("-cfile.zq7,start.cmm");   // no blank needed behind the option
    EXPECT_EQ(p.name, "file.zq7,start.cmm");
}

TEST(CommandLine, WordLimits) {
    std::string line = "-c x.zq7";
    // Six words more than the parser keeps, so w20 to w25 must be missing from the result.
    for (int i = 1; i <= 25; ++i) line += " w" + std::to_string(i);
    Parsed p = Parse(line.c_str());
    ASSERT_EQ(p.args.size(), 20u);   // 19 words and the empty entry 0
    EXPECT_EQ(p.args[19], "w19");

    // The part behind the option is taken up to 255 characters.
    std::string longLine = "-c x " + std::string(300, 'a');
    p = Parse(longLine.c_str());
    ASSERT_EQ(p.args.size(), 2u);
    EXPECT_EQ(p.args[1].size(), 254u);   // the copy starts with the blank behind the name
}

TEST(CommandLine, JoinQuotesOnlyTheConfigurationName) {
    // Writable arrays, because argv holds char* and a string literal does not convert to that.
    char prog[] = "zq7", c[] = "-c", name[] = "my config.zq7", w[] = "a b";
    char* argv[] = {prog, c, name, w, nullptr};
    std::string line = GUI_JoinArguments(4, argv);
    // The last entry gets no quotes, so one argv entry comes back from Parse as two words.
    EXPECT_EQ(line, "-c \"my config.zq7\" a b");
    Parsed p = Parse(line.c_str());
    EXPECT_EQ(p.name, "my config.zq7");
    EXPECT_EQ(p.args, (std::vector<std::string>{"", "a", "b"}));
}
