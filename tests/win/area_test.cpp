// Message areas: the ring, the cells written, the AREA commands and the log files.
#include <string>
#include <vector>

#include "core/error.h"
#include "core/log_fixture.h"
#include "win/area.h"

namespace {

// The tests drive areas two ways: AREA commands go through the command interpreter, which gives 1
// for success and 0 for an error, and direct AREA_ calls write and read the cells. After a command
// that returned 0, Key() tells which error was raised.
struct Area : FileCoreTest {
    int Run(const std::string& line) { return CBF_ExecuteCommand(line.c_str()); }
    // A null key becomes "", because building a std::string from a null pointer is undefined.
    std::string Key() { return CBF_LastRaisedKey() ? CBF_LastRaisedKey() : ""; }
    // A 10x3 area named "R".
    int SmallArea() {
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value. A failed create therefore still reaches the lookup below.
        EXPECT_EQ(Run("AREA.Create R 10. 3."), 1) << Key();
        return AREA_FindName("R");
    }
};

TEST_F(Area, AreaZeroHasTheScreenSizeAndCollectsPrintedLines) {
    EXPECT_EQ(AREA_Count(), 1);
    const AreaRecord& a = AREA_Get(0);
    EXPECT_EQ(a.columns, WIN_Screen().columns - 2);
    EXPECT_EQ(a.lines, WIN_Screen().lines - 3);
    // The automatic name is four characters padded with five blanks to nine.
    EXPECT_STREQ(a.name, "A000     ");
    AREA_Print("first");
    AREA_Print("second");
    EXPECT_EQ(AREA_LineText(0, 0), "second");
    EXPECT_EQ(AREA_LineText(0, 1), "first");
    EXPECT_EQ(AREA_Text(), "first\nsecond\n");
    EXPECT_EQ(AREA_Get(0).changed, 1);
}

TEST_F(Area, RingOverwritesTheOldestAndCutsOrPadsLines) {
    int r = SmallArea();
    ASSERT_GT(r, 0);
    // Four lines go into three slots: "one", "two" and "three" fill slots 0 to 2, and the fourth
    // lands in slot 0 again. The next write position is then 4 mod 3 = 1.
    for (const char* t : {"one", "two", "three", "four-is-longer-than-ten"}) AREA_PrintText(r, t);
    EXPECT_EQ(AREA_LineText(r, 0), "four-is-lo");  // cut at the width
    EXPECT_EQ(AREA_LineText(r, 1), "three");
    EXPECT_EQ(AREA_LineText(r, 2), "two");
    EXPECT_EQ(AREA_LineText(r, 3), "four-is-lo");  // "one" was overwritten; the ring wraps
    EXPECT_EQ(AREA_Get(r).ringPosition, 1);
    // Printed cells carry tag 4 and attribute 0x90; the padding is plain blanks.
    const ScreenCell* line = AREA_LineFromNewest(r, 1);
    EXPECT_EQ(line[0], (4u << 24) | (0x90u << 8) | 't');
    // "three" fills cells 0 to 4, so cell 5 is the first padding cell; it has neither tag nor
    // attribute.
    EXPECT_EQ(line[5], 32u);
}

TEST_F(Area, PutCellsClearsBit8AndAddsOnceToTheWholeCell) {
    int r = SmallArea();
    // 'x' comes in with bit 8 set, which is cleared before 0x02001000 is added, giving 0x02001078.
    // 'y' has bit 8 clear, and its sum passes 32 bits: 0xFF00F079 + 0x02001000 wraps to
    // 0x01010079.
    const ScreenCell cells[2] = {0x0100u | 'x', 0xFF00F000u | 'y'};
    AREA_PutCells(r, cells, 2);
    const ScreenCell* line = AREA_LineFromNewest(r, 0);
    EXPECT_EQ(line[0], 0x02001000u | 'x');
    EXPECT_EQ(line[1], 0xFF00F000u + 0x02001000u + 'y');  // the carry runs into the tag byte
}

TEST_F(Area, CreateSelectClearAndNames) {
    // Without a name the area is named after its index, here 1, and becomes the selected one.
    EXPECT_EQ(Run("AREA.Create"), 1) << Key();
    EXPECT_EQ(AREA_Selected(), 1);
    EXPECT_STREQ(AREA_Get(1).name, "A001     ");
    EXPECT_EQ(Run("AREA.Create R 10. 3."), 1) << Key();
    EXPECT_EQ(AREA_Selected(), 2);
    AREA_PrintText(2, "kept");
    // An existing name without sizes only selects it; with a size it is made anew.
    EXPECT_EQ(Run("AREA.S"), 1);
    EXPECT_EQ(AREA_Selected(), 0);
    EXPECT_EQ(Run("AREA.Create R"), 1);
    EXPECT_EQ(AREA_Selected(), 2);
    EXPECT_EQ(AREA_LineText(2, 0), "kept");
    // One size is enough to make the area anew. It keeps index 2, but the line "kept" is lost.
    EXPECT_EQ(Run("AREA.Create R 12."), 1);
    EXPECT_EQ(AREA_Get(2).columns, 12);
    EXPECT_EQ(AREA_LineText(2, 0), "");
    EXPECT_EQ(Run("AREA.Select A000"), 1);  // automatic names are padded with blanks
    EXPECT_EQ(AREA_Selected(), 0);
    EXPECT_EQ(Run("AREA A001"), 1);
    EXPECT_EQ(Run("AREA nosuch"), 0);
    EXPECT_EQ(Key(), "##com_invarea");
    EXPECT_EQ(Run("AREA.Select r"), 0);  // names compare exactly
    EXPECT_EQ(Key(), "##com_invarea");

    AREA_PrintText(2, "gone");
    EXPECT_EQ(Run("AREA.CLEAR"), 1);  // no name: nothing happens
    EXPECT_EQ(AREA_LineText(2, 0), "gone");
    EXPECT_EQ(Run("AREA.CLEAR R"), 1);
    const AreaRecord& a = AREA_Get(2);
    EXPECT_EQ(AREA_LineText(2, 0), "");
    EXPECT_EQ(a.ringPosition, 0);
    // The input line is the slot just before the write position; from position 0 that goes round
    // the ring to the last slot.
    EXPECT_EQ(a.inputLine, a.lines - 1);
}

TEST_F(Area, SizeLimitsAndTheSixthArea) {
    struct Case { const char* line; const char* key; };
    // Each case is one step outside the limits: columns run from 10 to 4096 and lines from 2 to
    // 32767.
    for (const Case& c : {Case{"AREA.Create X 9.", "##cbf_valtoosmall"},
                          Case{"AREA.Create X 4097.", "##cbf_valtoolarge"},
                          Case{"AREA.Create X 10. 1.", "##cbf_valtoosmall"},
                          Case{"AREA.Create X 10. 32768.", "##cbf_valtoolarge"}}) {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(Key(), c.key) << c.line;
    }
    // The refused creates left nothing behind; only area 0 exists.
    EXPECT_EQ(AREA_Count(), 1);
    // The greatest width with the smallest height is still accepted. Together with area 0 and the
    // three unnamed areas that follow, it makes five, the most there can be.
    EXPECT_EQ(Run("AREA.Create X 4096. 2."), 1) << Key();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Run("AREA.C"), 1) << Key();
    EXPECT_EQ(AREA_Count(), 5);
    EXPECT_EQ(Run("AREA.C"), 0);
    EXPECT_EQ(Key(), "#win_tmareas");
    EXPECT_EQ(Run("AREA.RES"), 1);
    EXPECT_EQ(AREA_Count(), 1);
    EXPECT_EQ(AREA_Selected(), 0);
}

TEST_F(Area, LogHoldsTheLinesWithoutTrailingBlanks) {
    int r = SmallArea();
    const std::string path = dir / "r.txt";
    EXPECT_EQ(Run("AREA.OPEN R " + path), 1) << Key();
    AREA_PrintText(r, "ab  ");
    AREA_PrintText(r, "longer-than-ten");
    EXPECT_EQ(Run("AREA.CLOSE R"), 1);
    // The log gets the line as the ring holds it, cut to 10 columns, and then without its trailing
    // blanks. The file is read only after AREA.CLOSE, when its contents are complete.
    EXPECT_EQ(SplitLines(ReadWhole(path)), (std::vector<std::string>{"ab", "longer-tha"}));
    AREA_PrintText(r, "not logged");
    EXPECT_EQ(Run("AREA.OPEN R " + path + " /Append"), 1) << Key();
    AREA_Print("to area 0 only");
    AREA_PrintText(r, "more");
    // The area's log is still open here. Opening the same path again replaces it and empties the
    // file, so "ab", "longer-tha" and "more" are gone and only "fresh" is found at the end.
    EXPECT_EQ(Run("AREA.OPEN R " + path), 1) << Key();  // /Create truncates
    AREA_PrintText(r, "fresh");
    // Without a name every log closes.
    EXPECT_EQ(Run("AREA.OPEN A000 " + (dir / "zero.txt")), 1) << Key();
    AREA_Print("zero");
    EXPECT_EQ(Run("AREA.CLOSE"), 1);
    // A null logFile is the sign that an area has no log.
    EXPECT_EQ(AREA_Get(r).logFile, nullptr);
    EXPECT_EQ(AREA_Get(0).logFile, nullptr);
    EXPECT_EQ(SplitLines(ReadWhole(path)), (std::vector<std::string>{"fresh"}));
    EXPECT_EQ(SplitLines(ReadWhole(dir / "zero.txt")), (std::vector<std::string>{"zero"}));
}

TEST_F(Area, AppendKeepsTheOldLines) {
    int r = SmallArea();
    const std::string path = dir / "a.txt";
    ASSERT_EQ(Run("AREA.OPEN R " + path), 1) << Key();
    AREA_PrintText(r, "old");
    ASSERT_EQ(Run("AREA.CLOSE R"), 1);
    // The log is closed before it is opened again, so "old" is in the file when appending starts.
    // /A is accepted as a short form of /Append.
    ASSERT_EQ(Run("AREA.OPEN R " + path + " /A"), 1) << Key();
    AREA_PrintText(r, "new");
    ASSERT_EQ(Run("AREA.CLOSE R"), 1);
    EXPECT_EQ(SplitLines(ReadWhole(path)), (std::vector<std::string>{"old", "new"}));
}

TEST_F(Area, OpenErrors) {
    SmallArea();
    EXPECT_EQ(Run("AREA.OPEN"), 0);
    EXPECT_EQ(Key(), "##cbf_serror");
    // The path could be opened, so the unknown area name is the only reason for this error.
    EXPECT_EQ(Run("AREA.OPEN Q " + (dir / "q.txt")), 0);
    EXPECT_EQ(Key(), "##com_invarea");
    EXPECT_EQ(Run("AREA.OPEN R " + (dir / "no/such/dir/x.txt")), 0);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the key open.
    EXPECT_EQ(Key().rfind("#FILE_", 0), 0u) << Key();
    // After a failed open the area has no log, as if the command had not been given.
    EXPECT_EQ(AREA_Get(AREA_FindName("R")).logFile, nullptr);
}

}  // namespace
