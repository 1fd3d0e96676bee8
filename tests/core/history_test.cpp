// Command history ring and recall, the file history, the recall lists and the HISTory commands.
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/cmd.h"
#include "core/history.h"
#include "expr/expr.h"
#include "win/output.h"
#include "win/window.h"
#include "log_fixture.h"

namespace {

using History = FileCoreTest;

std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (int i = 0; i < COM_HistoryCount(); ++i) out.push_back(COM_HistoryEntry(i));
    return out;
}

TEST_F(History, TheSameCommandTwiceIsKeptOnce) {
    COM_AddCommandHistory("RUN");
    COM_AddCommandHistory("RUN");
    COM_AddCommandHistory("STEP");
    COM_AddCommandHistory("RUN");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"RUN", "STEP", "RUN"}));
}

TEST_F(History, RecallFindsOnlyEntriesContainingTheText) {
    for (const char* c : {"Data.dump 0", "list", "DUMP 100", "go"}) COM_AddCommandHistory(c);
    CBF_SetCommandLine("  dump", 6);   // leading blanks do not count
    EXPECT_STREQ(COM_HistoryPrevious(), "DUMP 100");
    EXPECT_STREQ(COM_HistoryPrevious(), "Data.dump 0");
    EXPECT_STREQ(COM_HistoryPrevious(), "Data.dump 0");   // no older match: stays
    EXPECT_STREQ(COM_HistoryNext(), "DUMP 100");
    EXPECT_STREQ(COM_HistoryNext(), "");                 // beyond the newest: recall ends
    CBF_SetCommandLine("", 0);
    EXPECT_STREQ(COM_HistoryPrevious(), "go");
    COM_ResetHistoryCursor();
    EXPECT_STREQ(COM_HistoryPrevious(), "go");
    EXPECT_STREQ(COM_HistoryNext(), "");
}

TEST_F(History, TheRingDropsTheOldestWhenFull) {
    COM_SetHistorySize(1);   // 4,302 bytes
    std::vector<std::string> added;
    for (int i = 0; i < 40; ++i) {
        std::string c = "CMD" + std::to_string(i) + " " + std::string(static_cast<std::size_t>(100 + 37 * (i % 7)), 'x');
        COM_AddCommandHistory(c.c_str());
        added.push_back(c);
    }
    std::vector<std::string> kept = Entries();
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), added.size());
    // What is left is the newest commands, in order, and they fit the block.
    std::vector<std::string> tail(added.end() - static_cast<long>(kept.size()), added.end());
    EXPECT_EQ(kept, tail);
    std::size_t bytes = 0;
    for (const auto& k : kept) bytes += (12 + k.size() + 4) & ~std::size_t{3};
    EXPECT_LE(bytes, 4302u);
    // A line of the longest length still fits a ring of one.
    std::string longest(4199, 'L');
    COM_AddCommandHistory(longest.c_str());
    EXPECT_EQ(Entries().back(), longest);
}

TEST_F(History, RecallListsCutTrailingBlanksAndMoveDuplicatesUp) {
    EXPECT_EQ(COM_AddRecallEntry(COM_RECALL_HLL, std::string(257, 'a').c_str(), -1), 32);
    char text[257];
    EXPECT_NE(COM_GetHllRecall(0, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(COM_AddRecallEntry(COM_RECALL_HLL, std::string(256, 'a').c_str(), -1), 0);
    COM_GetHllRecall(0, text);
    EXPECT_EQ(std::string(text), std::string(256, 'a'));
    COM_AddHllRecall("x \t ");
    COM_AddHllRecall("y");
    COM_AddHllRecall("x");   // the earlier "x" moves to the newest place
    char list[COM_RECALL_ENTRIES * 257];
    COM_ListHllRecall(list);
    EXPECT_EQ(std::string(list), "x\x01y\x01" + std::string(256, 'a'));
    EXPECT_EQ(COM_AddRecallEntry(COM_RECALL_RANGE, "0x10--0x20 trailing", 10), 0);
    COM_GetRangeRecall(0, text);
    EXPECT_STREQ(text, "0x10--0x20");
    // Ten entries: the eleventh pushes the oldest out, and n wraps.
    for (int i = 0; i < 11; ++i) {
        const std::string n = std::to_string(i);
        COM_AddAddressRecall(("a" + n).c_str());
    }
    COM_GetAddressRecall(0, text);
    EXPECT_STREQ(text, "a10");
    COM_GetAddressRecall(9, text);
    EXPECT_STREQ(text, "a1");
    COM_GetAddressRecall(10, text);
    EXPECT_STREQ(text, "a10");
}

TEST_F(History, FileHistoryKeepsOneEntryPerCommand) {
    COM_AddFileHistory(":velquist", "DO a.cmm", dir.path().c_str());
    COM_AddFileHistory(":type", "TYPE b.txt", "/elsewhere");
    COM_AddFileHistory(":velquist", "DO a.cmm", dir.path().c_str());
    ASSERT_NE(COM_FileHistoryEntry(0), nullptr);
    EXPECT_STREQ(COM_FileHistoryEntry(0)->command, "DO a.cmm");
    EXPECT_STREQ(COM_FileHistoryEntry(1)->command, "TYPE b.txt");
    EXPECT_EQ(COM_FileHistoryEntry(2), nullptr);
    char menu[600];
    int n = COM_FileHistoryText(menu, sizeof menu);
    std::string first(menu), second(menu + first.size() + 1);
    EXPECT_EQ(first, "[:velquist]DO a.cmm");
    EXPECT_EQ(second, "[:type]TYPE b.txt (/elsewhere)");
    EXPECT_EQ(n, static_cast<int>(first.size() + second.size() + 3));
    // Five entries at most; a command over 256 characters is not kept.
    for (int i = 0; i < 5; ++i) COM_AddFileHistory(":type", ("TYPE f" + std::to_string(i)).c_str(), "/d");
    EXPECT_STREQ(COM_FileHistoryEntry(4)->command, "TYPE f0");
    COM_AddFileHistory(":type", ("TYPE " + std::string(252, 'z')).c_str(), "/d");
    EXPECT_STREQ(COM_FileHistoryEntry(0)->command, "TYPE f4");
}

// The line that is running sets the label, as a file command does.
void LabelWhileRunning(const char* line) {
    CBF_RunOverText(line, [](void*) { COM_SetFileLabel(":velquist"); }, nullptr);
}

TEST_F(History, ACompletedTypedFileCommandEntersTheFileHistory) {
    LabelWhileRunning("::DO x.cmm");
    COM_RecordFileOfCommand("::DO x.cmm");
    ASSERT_NE(COM_FileHistoryEntry(0), nullptr);
    EXPECT_STREQ(COM_FileHistoryEntry(0)->label, ":velquist");
    EXPECT_EQ(std::string(COM_FileHistoryEntry(0)->directory), dir.path());
    // Without a label nothing is added.
    COM_RecordFileOfCommand("::RADIX");
    EXPECT_EQ(COM_FileHistoryEntry(1), nullptr);
    // A label that another command (a script's) left is not taken by the next typed one, nor later.
    LabelWhileRunning("::DO y.cmm");
    COM_RecordFileOfCommand("::RADIX");
    COM_RecordFileOfCommand("::DO y.cmm");
    EXPECT_EQ(COM_FileHistoryEntry(1), nullptr);
}

TEST_F(History, RunningAFileHistoryEntryGoesToItsDirectoryFirst) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::mkdir((dir / "w").c_str(), 0700), 0);
    COM_AddFileHistory(":radix", "RADIX D", (dir / "w").c_str());
    COM_RunFileHistoryEntry(1);   // empty: nothing
    EXPECT_EQ(PAR_RadixMode(), 16);
    COM_RunFileHistoryEntry(0);
    EXPECT_EQ(std::string(FILE_CurrentDirectory()), dir / "w");
    EXPECT_EQ(PAR_RadixMode(), 10);
    EXPECT_EQ(Entries(), std::vector<std::string>{"RADIX D"});   // run as if typed
    PAR_SetRadixMode(16);
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(History, WindowListsNewestFirstAndHighlightsTheSearchText) {
    WIN_ResetWindowRecords();
    for (const char* c : {"list", "Data.DUMP 0", "go"}) COM_AddCommandHistory(c);
    CBF_SetCommandLine("dump", 4);
    ASSERT_STREQ(COM_HistoryPrevious(), "Data.DUMP 0");
    ASSERT_EQ(CBF_ExecuteCommand("HIST"), 1) << CBF_LastRaisedKey();
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->contentHeight, 100);
    DrawnWindow drawn(w, 4);
    EXPECT_EQ(drawn.Line(0), "go");
    EXPECT_EQ(drawn.Line(1), "Data.DUMP 0");
    EXPECT_EQ(drawn.Line(2), "list");
    EXPECT_EQ(WIN_CellAttribute16(drawn.At(1, 4)), 0u);      // "Data." plain
    EXPECT_NE(WIN_CellAttribute16(drawn.At(1, 5)), 0u);      // "DUMP" highlighted
    EXPECT_EQ(WIN_CellAttribute16(drawn.At(1, 9)), 0u);
    // Selecting a line puts its command into the command line.
    CBF_SetCommandLine("", 0);
    w->cursorLine = 2;
    EXPECT_EQ(w->windowProc(w, 102), 1);
    EXPECT_STREQ(CBF_CommandLineText(), "list");
    WIN_ResetWindowRecords();
}

TEST_F(History, SizeCommand) {
    COM_AddCommandHistory("A");
    COM_AddHllRecall("h");
    COM_AddFileHistory("l", "c", "d");
    EXPECT_EQ(CBF_ExecuteCommand("HIST.SIZE"), 1);
    EXPECT_EQ(COM_HistorySize(), 10);
    EXPECT_EQ(COM_HistoryCount(), 0);
    char text[257];
    EXPECT_NE(COM_GetHllRecall(0, text), 0);
    EXPECT_EQ(COM_FileHistoryEntry(0), nullptr);
    EXPECT_EQ(CBF_ExecuteCommand("HISTORY.SIZE 200."), 1);
    EXPECT_EQ(COM_HistorySize(), 200);
    EXPECT_EQ(CBF_ExecuteCommand("HIST.SIZE 0"), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_valtoosmall");
    EXPECT_EQ(CBF_ExecuteCommand("HIST.SIZE 100001."), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_valtoolarge");
    EXPECT_EQ(COM_HistorySize(), 200);
}

TEST_F(History, SetAndSaveCommands) {
    OpenLog();
    EXPECT_EQ(CBF_ExecuteCommand("HIST.SET CMD \"Data.dump 0\""), 1) << CBF_LastRaisedKey();
    EXPECT_EQ(CBF_ExecuteCommand("HIST.SET HLL \"count\""), 1);
    EXPECT_EQ(CBF_ExecuteCommand("HIST.SET FILE \":velquist\" \"DO x\" \"/w\""), 1);
    EXPECT_EQ(CBF_ExecuteCommand("HIST.SET BOGUS \"x\""), 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Data.dump 0"});
    char text[257];
    COM_GetHllRecall(0, text);
    EXPECT_STREQ(text, "count");
    ASSERT_NE(COM_FileHistoryEntry(0), nullptr);
    EXPECT_STREQ(COM_FileHistoryEntry(0)->directory, "/w");
    std::vector<std::string> logged = LoggedLines();
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged[2], "// ::HIST.SET CMD \"Data.dump 0\"");
    COM_AddCommandHistory("go");
    EXPECT_EQ(CBF_ExecuteCommand(("HIST.SAVE " + (dir / "h")).c_str()), 1);
    std::vector<std::string> saved = SplitLines(ReadWhole(dir / "h.log"));
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0].rfind("// zq7 ", 0), 0u);
    EXPECT_EQ(saved[1], "");
    EXPECT_EQ(saved[2], " Data.dump 0");
    EXPECT_EQ(saved[3], " go");
}

}  // namespace
