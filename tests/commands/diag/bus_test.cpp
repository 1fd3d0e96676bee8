// The bus access layer, the BUS commands and their recorded lists, and BUSTEST, on a model of the
// emulator's buses behind the host callback slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../commands_fixture.h"
#include "bus_model.h"
#include "core/cmdline.h"
#include "core/diag.h"
#include "expr/genfunc.h"
#include "win/window.h"

namespace {

// Runs command lines through the command layer and compares the bus accesses that come out with
// expected records. Each test's fixture first sets up the general command state, then puts a
// BusModel behind the host callback slots; the hooks move bytes to and from the model's memories
// and append to its access list. Tests seed or read those memories directly, and clear the list
// before a step whose accesses they count, since it otherwise grows through the whole test.
// TearDown must remove the hooks while the fixture still lives, because they reach the model
// through a static pointer. It also clears the pending break, which a model's read countdown may
// have raised and which would otherwise reach the next test.
struct Bus : CommandsTest {
    BusModel model;
    void SetUp() override {
        CommandsTest::SetUp();
        model.Install();
    }
    void TearDown() override {
        BusModel::Uninstall();
        COM_ResetDiagForTests();
        HOST_SetBreakPending(false);
        CommandsTest::TearDown();
    }
    // EXPECT is used because gtest's ASSERT macros work only in functions returning void. When the
    // Eval fails, the failure is recorded and the caller still gets whatever the evaluator last
    // held.
    std::int64_t Value(const std::string& expression) {
        EXPECT_EQ(Run("Eval " + expression), 1) << RaisedKey();
        return PAR_GetEvalValue();
    }
    static BusAccess FdWrite(std::uint32_t address, std::uint32_t length, std::uint32_t width) {
        return {BUS_CONTROLLER_SPACE_WRITE, 0, address, length, width};
    }
};

TEST_F(Bus, FillsGoOutInPiecesOfThePatternsWidthWhenAligned) {
    // Ends are inclusive and hexadecimal, and a piece holds at most 4096 bytes. FD:101--1FF is 255
    // bytes from an odd start, so it goes out at width 1, yet is still cut at whole patterns: 252
    // bytes, then 3 at 0x101 + 252 = 0x1FD. FD:0--9 starts aligned, so 8 bytes go out at width 4
    // and only the remaining 2 at width 1. Without data nothing is written.
    struct Case {
        const char* line;
        std::vector<BusAccess> writes;
    } cases[] = {
        {"BUSSET FD:100--1FF %LONG 0x11223344", {FdWrite(0x100, 256, 4)}},
        {"BUSSET FD:101--1FF %LONG 0x11223344", {FdWrite(0x101, 252, 1), FdWrite(0x1FD, 3, 1)}},
        {"BUSSET FD:0--1FFF 0x5A", {FdWrite(0, 4096, 1), FdWrite(0x1000, 4096, 1)}},
        {"BUSSET FD:0--9 %LONG 0x11223344", {FdWrite(0, 8, 4), FdWrite(8, 2, 1)}},
        {"BUSSET FD:10", {}},
    };
    for (const Case& c : cases) {
        model.accesses.clear();
        ASSERT_EQ(Run(c.line), 1) << c.line << " " << RaisedKey();
        EXPECT_EQ(model.Writes(), c.writes) << c.line;
    }
    // The tail of a fill takes the pattern's first bytes, in memory order.
    EXPECT_EQ(model.Fd(8), 0x44);
    // The pattern 0x11223344 lies in memory as 44 33 22 11, so the two tail bytes at 8 and 9 are
    // 44 and 33.
    EXPECT_EQ(model.Fd(9), 0x33);
    // An end below the start writes nothing.
    model.accesses.clear();
    BusAddress start{0x10, BUS_KIND_FD};
    const std::uint8_t pattern = 0x5A;
    // With an inclusive end, 0x10 to 0x10 would be one byte; 0x0F is the nearest empty range, and
    // it counts as success.
    EXPECT_TRUE(DIAG_FillBus(&start, BusAddress{0x0F, BUS_KIND_FD}, 1, 1, &pattern));
    EXPECT_TRUE(model.accesses.empty());
}

TEST_F(Bus, EachKindReachesItsHookWithItsSubCode) {
    // The second field of the expected record is the sub-code: FI and PA share 1 but differ in
    // slot, while fc, FB and ZB share 3. The lower-case fc shows that the prefix's case does not
    // matter.
    struct Case {
        const char* line;
        BusAccess write;
    } cases[] = {
        {"BUSSET FI:100 0x12", {BUS_BOOT_SPACE_WRITE, 1, 0x100, 1, 1}},
        {"BUSSET fc:100 0x12", {BUS_BOOT_SPACE_WRITE, 3, 0x100, 1, 1}},
        {"BUSSET FB:4 %WORD 0x1234", {BUS_CONTROLLER_SPACE_WRITE, 3, 4, 2, 2}},
        {"BUSSET PA:8 0x1", {BUS_MODULE_SPACE_WRITE, 1, 8, 1, 1}},
        {"BUSSET ZB:8 0x1", {BUS_MODULE_SPACE_WRITE, 3, 8, 1, 1}},
        {"BUSSET TR:8 0x1", {BUS_TRACE_MEMORY_WRITE, 0, 8, 1, 1}},
    };
    for (const Case& c : cases) {
        model.accesses.clear();
        ASSERT_EQ(Run(c.line), 1) << c.line << " " << RaisedKey();
        EXPECT_EQ(model.Writes(), std::vector<BusAccess>{c.write}) << c.line;
    }
    // No prefix: accepted, no access.
    model.accesses.clear();
    ASSERT_EQ(Run("BUSSET 100 0x12"), 1);
    EXPECT_TRUE(model.accesses.empty());
    for (const char* bad : {"BUSSET XX:100 1", "BUSSET FDFDF:100 1"}) {
        EXPECT_EQ(Run(bad), 0) << bad;
        EXPECT_EQ(RaisedKey(), "##wrong_cycle") << bad;
    }
}

TEST_F(Bus, ReadFunctionsAccessOnlyWhenTheLineRuns) {
    model.At(BUS_CONTROLLER_MEMORY_READ, 0, 0x10) = 0x5A;
    model.Fd(0x20) = 0x01;
    model.Fd(0x23) = 0x80;
    const std::string typed = "Eval BUS_EEREAD(0x10)";
    // The line is only set and parsed here, not executed, so a read at this point would mean that
    // merely typing the function touches the bus.
    CBF_SetCommandLine(typed.c_str(), static_cast<int>(typed.size()));
    CBF_ParseCommandLine();
    EXPECT_TRUE(model.accesses.empty());
    EXPECT_EQ(Value("BUS_EEREAD(0x10)"), 0x5A);
    // The bytes 01 00 00 80 are taken lowest first, and the result stays positive: sign extension
    // would give -2147483647 instead of 2147483649.
    EXPECT_EQ(Value("BUS_FDDWORD(0x20)"), 0x80000001);
    // One access of four bytes at width 4, not four single reads.
    EXPECT_EQ(model.Reads().back(), (BusAccess{BUS_CONTROLLER_SPACE_READ, 0, 0x20, 4, 4}));
}

TEST_F(Bus, ControllerMemoryTakesWritesOnlyWithTheServiceAccess) {
    ASSERT_EQ(Run("BUSSET EE:10 0x12"), 1);
    EXPECT_TRUE(model.Writes().empty());
    // No configured combination: no DIAG values open it.
    ASSERT_EQ(Run("DIAG 0x5A 1 2 3"), 1) << RaisedKey();
    ASSERT_EQ(Run("BUSSET EE:10 0x12"), 1);
    EXPECT_TRUE(model.Writes().empty());
    const std::uint32_t service[4] = {0x5A, 1, 2, 3};
    COM_SetDiagServiceCombination(service);
    // The same DIAG line that had no effect above now opens the access, since its four values
    // match the combination just set.
    ASSERT_EQ(Run("DIAG 0x5A 1 2 3"), 1) << RaisedKey();
    ASSERT_EQ(Run("BUSSET EE:10 0x12"), 1);
    EXPECT_EQ(model.Writes(), (std::vector<BusAccess>{{BUS_CONTROLLER_MEMORY_WRITE, 0, 0x10, 1, 1}}));
    ASSERT_EQ(Run("DIAG 0x5A"), 1);   // the first value with others closes it
    model.accesses.clear();
    ASSERT_EQ(Run("BUSSET EE:10 0x12"), 1);
    EXPECT_TRUE(model.Writes().empty());
}

TEST_F(Bus, ARecordedListRunsOnlyWhenRepeated) {
    ASSERT_EQ(Run("BUSBEGIN"), 1);
    ASSERT_EQ(Run("BUSSET FI:100 0x12"), 1) << RaisedKey();
    EXPECT_TRUE(model.accesses.empty());
    EXPECT_EQ(Value("BUS_DATA(0,0)"), 0x12);
    // Seeding the byte before BUSREPEAT is early enough, as the recorded BUSGET reads only when
    // the list runs.
    model.At(BUS_CONTROLLER_MEMORY_READ, 0, 0x10) = 0x5A;
    ASSERT_EQ(Run("BUSGET EE:10"), 1) << RaisedKey();
    ASSERT_EQ(Run("BUSSET FD:0--0F 0xAA"), 1) << RaisedKey();
    ASSERT_EQ(Run("BUSREPEAT 3"), 1) << RaisedKey();
    EXPECT_EQ(model.Reads(), std::vector<BusAccess>(3, {BUS_CONTROLLER_MEMORY_READ, 0, 0x10, 1, 1}));
    // Each of the three passes makes two writes, the BUSSET byte and the fill; index 1 is
    // therefore the fill of the first pass.
    EXPECT_EQ(model.Writes().size(), 6u);
    EXPECT_EQ(model.Writes()[1], FdWrite(0, 16, 1));
    EXPECT_NE(AREA_Text().find("SET: 12 \nGET: 5A \nFILL:AA \n"), std::string::npos) << AREA_Text();
    EXPECT_EQ(Value("BUS_DATA(1,0)"), 0x5A);
    // BUS_DATA takes the entry, then the byte within it. Entry 1 holds one byte, so byte 1 gives
    // -1, as does entry 5 of a list of three.
    EXPECT_EQ(Value("BUS_DATA(1,1)"), -1);
    EXPECT_EQ(Value("BUS_DATA(5,0)"), -1);
    ASSERT_EQ(Run("BUSREPEAT 0"), 1);
    EXPECT_EQ(model.Reads().size(), 3u);
    ASSERT_EQ(Run("BUSEND"), 1);
    EXPECT_EQ(Value("BUS_DATA(0,0)"), -1);
    EXPECT_EQ(Run("BUSREPEAT"), 0);
    EXPECT_EQ(RaisedKey(), "#bus_notdef");
}

TEST_F(Bus, TheOpenLimitsRefuseAndChangeNothing) {
    // 0x00 to 0x100 is 257 bytes, refused outside a recording too, and before the first access.
    EXPECT_EQ(Run("BUSGET FD:0--100"), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_valtoolarge");
    EXPECT_TRUE(model.accesses.empty());
    ASSERT_EQ(Run("BUSBEGIN"), 1);
    EXPECT_EQ(Run("BUSGET FD:0--28"), 0);   // 41 bytes in one entry
    EXPECT_EQ(RaisedKey(), "##cbf_valtoolarge");
    for (int i = 0; i < 99; ++i) ASSERT_EQ(Run("BUSSET FD:" + std::to_string(i) + " 1"), 1) << i;
    EXPECT_EQ(Run("BUSSET FD:0 2"), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_valtoolarge");
    // Entry 0 still holds 1, so neither the refused 41-byte read took a place nor the refused
    // hundredth entry overwrote one. The last of the 99 entries is 0x62 (98).
    EXPECT_EQ(Value("BUS_DATA(0,0)"), 1);
    EXPECT_EQ(Value("BUS_DATA(0x62,0)"), 1);
    EXPECT_EQ(Value("BUS_DATA(0x63,0)"), -1);
}

TEST_F(Bus, BusSaveWritesTheRangeAndReplacesAFileOnlyWhenComplete) {
    for (std::uint32_t i = 0; i < 0x1000; ++i) model.Fd(i) = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(Run("BUSSAVE one.bin FD:5--5"), 1) << RaisedKey();
    EXPECT_EQ(ReadFile(Path("one.bin")), std::string(1, static_cast<char>(35)));
    ASSERT_EQ(Run("BUSSAVE fd.bin FD:0--0FFF"), 1) << RaisedKey();
    std::string expected;
    for (std::uint32_t i = 0; i < 0x1000; ++i) expected += static_cast<char>(i * 7);
    EXPECT_EQ(ReadFile(Path("fd.bin")), expected);
    // At 0 the model raises the break during the very first read, then disarms itself by dropping
    // to -1. The file from the previous save must survive the interrupted one.
    model.breakAfterReads = 0;
    Run("BUSSAVE fd.bin FD:0--1FFF");
    EXPECT_EQ(WIN_MessageLineText(), "interrupted");
    EXPECT_EQ(ReadFile(Path("fd.bin")), expected);
    model.accesses.clear();
    EXPECT_EQ(Run("BUSSAVE nodir/x.bin FD:0--0F"), 0);
    EXPECT_TRUE(model.accesses.empty());   // the open failed before anything was read
}

// ---- The BUS window ----------------------------------------------------------------------------

// The text of a window row as drawn, trailing blanks dropped.
std::string RowText(const WindowRecord* w, int row) {
    std::string s;
    // Cells lie row after row, and the low byte of each is its character.
    for (int c = 0; c < w->bufferColumns; ++c) s += static_cast<char>(w->cells[row * w->bufferColumns + c] & 0xFF);
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(Bus, TheWindowShowsUnitsInTheChosenOrderAndComposesTheirBusSet) {
    // Each byte equals the low byte of its address minus 0x1200, so the digits drawn tell which
    // addresses a unit took. Bytes 0x30 to 0x37 also read as the characters 0 to 7 in the text
    // column.
    for (std::uint32_t i = 0; i < 0x40; ++i) model.At(BUS_MODULE_SPACE_READ, 0, 0x1200 + i) = static_cast<std::uint8_t>(i);
    ASSERT_EQ(Run("BUS PB:1234 /Long /BE"), 1) << RaisedKey();
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_TRUE(w && w->redraw);
    w->redraw(w);
    // Two longs a line at this width: the top is aligned down to a line of 8 bytes.
    const std::string first = RowText(w, w->maxHeaderLines);
    EXPECT_EQ(first.substr(11, 13), "PB:000001230\x10") << first;
    EXPECT_EQ(first.substr(24), " 30313233 34353637 01234567") << first;
    EXPECT_EQ(RowText(w, w->maxHeaderLines + 1).substr(11, 12), "PB:000001238");
    EXPECT_EQ(model.Reads().front().width, 4u);
    // The cursor on the second long's last byte.
    w->cursorLine = w->maxHeaderLines;
    // Data starts at column 24; the first long takes a blank and 8 digits (9), then come a blank
    // (1) and seven digits to pass, giving column 41. The composed command names the long's start,
    // 0x1234, not the byte under the cursor.
    w->cursorColumn = static_cast<std::int16_t>(24 + 9 + 1 + 7);
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "BUSSET PB:000001234 %BE %LONG ");
    // Little-endian words show the highest-addressed byte first.
    ASSERT_EQ(Run("BUS PB:1200 /Word"), 1) << RaisedKey();
    // The window is looked up again, as w still points to the one that was current before this BUS
    // command.
    w = WIN_CurrentWindow();
    w->redraw(w);
    EXPECT_EQ(RowText(w, w->maxHeaderLines).substr(24, 10), " 0100 0302");
    w->cursorLine = w->maxHeaderLines;
    w->cursorColumn = 24 + 1;
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "BUSSET PB:000001200 %WORD ");
}

// ---- BUSTEST -----------------------------------------------------------------------------------

TEST_F(Bus, TheCountingPatternShiftsByOneEachCycle) {
    ASSERT_EQ(Run("BUSTEST FD:0--0F"), 1) << RaisedKey();
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(model.Fd(i), i);
    EXPECT_EQ(WIN_MessageLineText(), "test passed.");
    ASSERT_EQ(Run("BUSTEST FD:0--0F /Repeat 2"), 1);
    // Every command starts counting at 0 again; the second cycle starts at 1 and overwrites the
    // first, leaving i + 1.
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(model.Fd(i), i + 1);
    ASSERT_EQ(Run("BUSTEST FD:0--1387"), 1);   // 5,000 bytes
    // The count wraps at 253 and runs on across the 4096-byte pieces: 4096 - 16 * 253 = 48. A
    // count restarted with each piece would leave 0 here.
    EXPECT_EQ(model.Fd(4096), 48);
    EXPECT_EQ(model.Fd(4999), 4999 % 253);
    model.accesses.clear();
    ASSERT_EQ(Run("BUSTEST FD:0--0F /Repeat 0"), 1);
    EXPECT_TRUE(model.accesses.empty());
    EXPECT_EQ(WIN_MessageLineText(), "test passed.");
    // 2 to 0x11 is 16 bytes, a whole number of longs, so it is the start that is refused; 0 to
    // 0x12 starts aligned but is 19 bytes long.
    EXPECT_EQ(Run("BUSTEST FD:2--11 /Long"), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_serror");
    EXPECT_EQ(Run("BUSTEST FD:0--12 /Long"), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_serror");
    model.accesses.clear();
    ASSERT_EQ(Run("BUSTEST FD:0--0FF /Long"), 1);
    EXPECT_EQ(model.accesses.front(), FdWrite(0, 256, 4));
}

TEST_F(Bus, RandomDataRepeatsOnlyWithTheFixedSeed) {
    ASSERT_EQ(Run("BUSTEST FD:0--1FFF /PRANDOM /WriteOnly"), 1) << RaisedKey();
    EXPECT_TRUE(model.Reads().empty());
    ASSERT_EQ(Run("BUSTEST FD:0--1FFF /PRANDOM /ReadOnly"), 1) << RaisedKey();
    EXPECT_EQ(WIN_MessageLineText(), "test passed.");
    // The list was not cleared between the runs, so these two are the 4096-byte pieces of the
    // write-only run.
    EXPECT_EQ(model.Writes().size(), 2u);   // the read-only run wrote nothing
    ASSERT_EQ(Run("Eval FOUND()"), 1);
    EXPECT_EQ(PAR_GetEvalValue(), 0);
    // Memory still holds the fixed-seed data, so a read-only compare against differently seeded
    // data has to fail.
    ASSERT_EQ(Run("BUSTEST FD:0--1FFF /RANDOM /ReadOnly"), 1);
    EXPECT_EQ(WIN_MessageLineText().rfind("fail ", 0), 0u) << WIN_MessageLineText();
}

TEST_F(Bus, AStuckByteFailsAtItsAddress) {
    model.stuck = true;
    model.stuckSlot = BUS_CONTROLLER_SPACE_READ;
    model.stuckAddress = 0x1005;
    model.stuckValue = 0xFF;
    // A failed test is still a completed command, so Run gives 1; the failure shows in the message
    // and in FOUND(). The count starts at the range's start, so offset 5 expects 05 and the model
    // returns FF.
    ASSERT_EQ(Run("BUSTEST FD:1000--1FFF"), 1) << RaisedKey();
    EXPECT_EQ(WIN_MessageLineText(), "fail 05/FF at FD:000001005");
    EXPECT_NE(AREA_Text().find("fail 05/FF at FD:000001005"), std::string::npos);
    EXPECT_EQ(Value("FOUND()"), 1);
    // Ignored with /NoBreak, which then runs until a break.
    model.breakAfterReads = 5;
    Run("BUSTEST FD:1000--1FFF /NoBreak");
    EXPECT_EQ(WIN_MessageLineText(), "interrupted");
    // One read comes from the run before. With the countdown at 5, five reads pass and the sixth
    // raises the break, each cycle reading the 4096 bytes in one piece.
    EXPECT_EQ(model.Reads().size(), 1u + 6u);
}

}  // namespace
