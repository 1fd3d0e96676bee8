// The file viewers on real files: TYPE's lines, DUMP's bytes and layout, PATCH and FIND.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "expr/genfunc_neighbours.h"
#include "platform/clock.h"
#include "win/display/protocol.h"
#include "win/display/startup.h"
#include "win/display/update.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/refresh.h"
#include "viewer_support.h"
#include "win/viewers.h"
#include "win/viewers_internal.h"

namespace {

class Viewers : public FileWindowTest {};

TEST_F(Viewers, TypeShowsTheLinesTheFileLayerReads) {
    WriteFile(Path("mixed.txt"), "one\r\ntwo\n\tthree\nlast without end");
    ASSERT_EQ(Run("TYPE " + Path("mixed.txt")), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    Draw(w);
    EXPECT_EQ(BodyLine(w, 0), "one");
    EXPECT_EQ(BodyLine(w, 1), "two");
    EXPECT_EQ(BodyLine(w, 2), "        three");   // tabs expanded
    EXPECT_EQ(BodyLine(w, 3), "last without end");
    EXPECT_EQ(BodyLine(w, 4), "");
    EXPECT_EQ(w->contentHeight, 4);

    // A first line: the window starts there.
    ASSERT_EQ(Run("TYPE " + Path("mixed.txt") + " 3."), "");
    WindowRecord* second = WIN_CurrentWindow();
    Draw(second);
    EXPECT_EQ(second->scrollLine, 2);

    EXPECT_EQ(Run("TYPE " + Path("mixed.txt") + " 0."), "##cbf_valtoosmall");
    EXPECT_EQ(Run("TYPE " + Path("mixed.txt") + " 1000001."), "##cbf_valtoolarge");
    EXPECT_NE(Run("TYPE " + Path("missing.txt")), "");
}

TEST_F(Viewers, TypeShowsAChangedFile) {
    WriteFile(Path("t.txt"), "before\n");
    ASSERT_EQ(Run("TYPE " + Path("t.txt")), "");
    WindowRecord* w = WIN_CurrentWindow();
    Draw(w);
    EXPECT_EQ(BodyLine(w, 0), "before");
    WriteFile(Path("t.txt"), "after, and longer\nsecond\n");
    Draw(w);
    EXPECT_EQ(BodyLine(w, 0), "after, and longer");
    EXPECT_EQ(w->contentHeight, 2);
}

TEST_F(Viewers, TypeShowsTheRightLinesScrollingDownUpAndAfterAChange) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
    WriteFile(Path("n.txt"), text);
    ASSERT_EQ(Run("TYPE " + Path("n.txt")), "");
    WindowRecord* w = WIN_CurrentWindow();
    for (int top : {120, 250, 40, 121, 0, 299}) {
        w->scrollLine = top;
        Draw(w);
        EXPECT_EQ(BodyLine(w, 0), "line " + std::to_string(top)) << top;
    }
    // A changed file: its lines from the start again, not from the old position.
    WriteFile(Path("n.txt"), "x\n" + text);
    w->scrollLine = 299;
    Draw(w);
    EXPECT_EQ(BodyLine(w, 0), "line 298");
}

// The viewers print in normal text whatever attribute the printer before them left (the message
// line's, a code list's PC row): every cell of their bodies and fixed parts.
TEST_F(Viewers, TypeAndDumpPrintInNormalTextAfterAnyOtherPrinter) {
    WriteFile(Path("a.txt"), "first\nsecond\n");
    for (const char* command : {"TYPE ", "DUMP "}) {
        ASSERT_EQ(Run(command + Path("a.txt")), "") << command;
        WindowRecord* w = WIN_CurrentWindow();
        WIN_SetAttribute(0x8000);
        Draw(w);
        int other = 0;
        for (int l = 0; l < 2; ++l)
            for (int c = -w->maxFixedColumns; c < 20; ++c) other += ((w->bodyOrigin[l * w->bufferColumns + c] >> 8) & 0xFF) != 0;
        EXPECT_EQ(other, 0) << command << "cells in another attribute";
    }
}

// The bytes of the hex column, line after line, as one hexadecimal text.
std::string DumpedHex(const WindowRecord* w, int lines, int bytesPerLine) {
    std::string hex;
    for (int l = 0; l < lines; ++l) {
        const std::string text = FileWindowTest::BodyLine(w, l);
        for (int i = 0; i < bytesPerLine && 3 * i + 2 < static_cast<int>(text.size()); ++i) {
            const std::string pair = text.substr(static_cast<std::size_t>(3 * i + 1), 2);
            if (pair == "  ") return hex;
            hex += pair;
        }
    }
    return hex;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(Viewers, DumpShowsTheBytesOfTheFile) {
    std::string data;
    for (int i = 0; i < 200; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
    WriteFile(Path("f.bin"), data);
    ASSERT_EQ(Run("DUMP " + Path("f.bin")), "");
    WindowRecord* w = WIN_CurrentWindow();
    Draw(w);
    const int bpl = DUMP_BytesPerLine(-1, true, true, w->geometry.width - w->geometry.fixedColumns);
    const int lines = w->geometry.height - w->geometry.headerLines;
    const int shown = std::min(200, bpl * lines);
    std::string xxd = TEST_ToolOutput("xxd -p -l " + std::to_string(shown) + " " + Path("f.bin"));
    xxd.erase(std::remove(xxd.begin(), xxd.end(), '\n'), xxd.end());
    EXPECT_EQ(Lower(DumpedHex(w, lines, bpl)), xxd);
    // The fixed part: the offset in decimal and in hexadecimal.
    char fixed[32];
    std::snprintf(fixed, sizeof fixed, "%10d./%08X ", bpl, bpl);
    EXPECT_EQ(FixedLine(w, 1), fixed);

    // From an offset: the first line is the offset rounded down to a line.
    ASSERT_EQ(Run("DUMP " + Path("f.bin") + " 0x40"), "");
    WindowRecord* at = WIN_CurrentWindow();
    Draw(at);
    std::string part = TEST_ToolOutput("xxd -p -s " + std::to_string(0x40 / bpl * bpl) + " -l " + std::to_string(bpl) + " " + Path("f.bin"));
    part.erase(std::remove(part.begin(), part.end(), '\n'), part.end());
    EXPECT_EQ(Lower(DumpedHex(at, 1, bpl)), part);
}

TEST_F(Viewers, DumpLayoutFitsTheBody) {
    // 33 columns do not fit a body of 31: 4 bytes per line (17 columns).
    EXPECT_EQ(DUMP_BytesPerLine(-1, true, true, 31), 4);
    EXPECT_EQ(DUMP_LineWidth(4, true, true), 17);
    EXPECT_EQ(DUMP_BytesPerLine(-1, true, true, 33), 8);
    EXPECT_EQ(DUMP_BytesPerLine(-1, true, false, 48), 16);
    EXPECT_EQ(DUMP_BytesPerLine(200, true, true, 80), 16);    // above 128: automatic
    EXPECT_EQ(DUMP_BytesPerLine(-1, true, true, 3), 2);       // at least two
    EXPECT_EQ(DUMP_BytesPerLine(100, false, true, 20), 100);  // a requested count that fits 254 columns
}

TEST_F(Viewers, DumpWithoutAFileShowsTheLastLoadError) {
    std::string data(2000, 'x');
    WriteFile(Path("load.bin"), data);
    WIN_SetLoadErrorContext(Path("load.bin").c_str(), 1000);
    ASSERT_EQ(Run("DUMP"), "");
    WindowRecord* w = WIN_CurrentWindow();
    const int bpl = DUMP_BytesPerLine(-1, true, true, w->geometry.width - w->geometry.fixedColumns);
    EXPECT_EQ(w->scrollLine, 872 / bpl);
}

TEST_F(Viewers, PatchWritesBytesAndRefusesOffsetsBehindTheEnd) {
    WriteFile(Path("p.bin"), std::string(32, '\0'));
    ASSERT_EQ(Run("PATCH " + Path("p.bin") + " 0x10 0x41 0x42"), "");
    std::string after = ReadFile(Path("p.bin"));
    ASSERT_EQ(after.size(), 32u);
    EXPECT_EQ(after.substr(0x10, 2), "AB");
    EXPECT_EQ(after[0x0F], '\0');
    const std::string before = ReadFile(Path("p.bin"));
    const std::string shown = Run("PATCH " + Path("p.bin") + " 0x30 0x41");
    EXPECT_NE(shown, "");
    EXPECT_EQ(shown, FILE_LastErrorKey());
    EXPECT_EQ(ReadFile(Path("p.bin")), before);
    EXPECT_NE(Run("PATCH " + Path("nothere.bin") + " 0 1"), "");
}

TEST_F(Viewers, FindReportsOffsetLineAndColumn) {
    WriteFile(Path("s.txt"), "first line\n\tsecond abc\r\nthird abc\n");
    ASSERT_EQ(Run("FIND " + Path("s.txt") + " , \"abc\""), "");
    const std::string grep = TEST_ToolOutput("grep -boa abc " + Path("s.txt") + " | head -1");
    const std::string offset = grep.substr(0, grep.find(':'));
    EXPECT_EQ(WIN_MessageLineText(), "found at " + offset + ". line 2. column 16.");
    EXPECT_EQ(PAR_Neighbours().found, 1);
    EXPECT_EQ(WIN_PublishedPosition().offset, std::stoll(offset));
    // Without a pattern the search continues behind the published offset.
    ASSERT_EQ(Run("FIND ,"), "");
    EXPECT_EQ(WIN_MessageLineText().rfind("found at ", 0), 0u);
    EXPECT_NE(WIN_MessageLineText().find("line 3. column 7."), std::string::npos) << WIN_MessageLineText();
    ASSERT_EQ(Run("FIND ,"), "");
    EXPECT_EQ(WIN_MessageLineText(), "not found.");
    EXPECT_EQ(PAR_Neighbours().found, 0);
    // Letters in either case, backwards, and inside a range.
    ASSERT_EQ(Run("FIND " + Path("s.txt") + " , \"ABC\" /NoCase /Back"), "");
    EXPECT_NE(WIN_MessageLineText().find("line 3."), std::string::npos);
    ASSERT_EQ(Run("FIND " + Path("s.txt") + " , \"ABC\""), "");
    EXPECT_EQ(WIN_MessageLineText(), "not found.");
    ASSERT_EQ(Run("FIND " + Path("s.txt") + " 0--10. , \"abc\""), "");
    EXPECT_EQ(WIN_MessageLineText(), "not found.");
    // A backward search from offset 0 finds nothing.
    ASSERT_EQ(Run("FIND " + Path("s.txt") + " 0 , \"first\" /Back"), "");
    EXPECT_EQ(WIN_MessageLineText(), "not found.");
    // Patterns of more than 63 bytes.
    EXPECT_EQ(Run("FIND " + Path("s.txt") + " , \"" + std::string(64, 'a') + "\""), "##cbf_serror");
}

// FIND's column counts tabs with the tab width the text viewers draw with.
TEST_F(Viewers, FindCountsColumnsWithTheViewersTabWidth) {
    WriteFile(Path("tab.txt"), "ab\tc\n\tx\n");
    struct Case {
        int width;
        const char* c;
        const char* x;
    } cases[] = {{8, "found at 3. line 1. column 9.", "found at 6. line 2. column 9."},
                 {4, "found at 3. line 1. column 5.", "found at 6. line 2. column 5."},
                 {3, "found at 3. line 1. column 4.", "found at 6. line 2. column 4."}};
    for (const Case& k : cases) {
        WIN_SetTabWidth(k.width);
        ASSERT_EQ(Run("FIND " + Path("tab.txt") + " , \"c\""), "");
        EXPECT_EQ(WIN_MessageLineText(), k.c) << k.width;
        ASSERT_EQ(Run("FIND " + Path("tab.txt") + " , \"x\""), "");
        EXPECT_EQ(WIN_MessageLineText(), k.x) << k.width;
    }
    WIN_SetTabWidth(8);
}

// A long search shows "Searching..." with the fraction done through the background poll, which
// refreshes the display every 200 ms, not with every block it reads.
TEST_F(Viewers, ALongFindShowsItsProgressAtThePollsPace) {
    struct Clock final : PlatformClock {
        std::uint64_t us = 0;
        std::uint32_t TickMs() override { return static_cast<std::uint32_t>((us += 1000) / 1000); }   // 1 ms a read
        std::uint64_t Microseconds() override { return us; }
        void SleepMs(std::uint32_t ms) override { us += std::uint64_t{ms} * 1000; }
    } clock;
    WriteFile(Path("big.bin"), std::string(4 << 20, '\0'));   // 1,024 blocks of 4 KB
    WIN_Screen().version = 66;
    PLAT_SetClock(&clock);
    const std::uint32_t start = clock.TickMs();
    winsupport::Sent().clear();
    const std::string shown = Run("FIND " + Path("big.bin") + " , \"zz\"");
    const std::uint32_t took = clock.TickMs() - start;
    PLAT_SetClock(nullptr);
    ASSERT_EQ(shown, "");
    EXPECT_EQ(WIN_MessageLineText(), "not found.");
    int progress = 0, lastFraction = -1;
    bool rising = true;
    const std::string searching = "Searching...";
    for (const winsupport::Bytes& l : winsupport::Sent()) {
        if (l.size() < 6 || l[4] != DL_PROGRESS) continue;
        ++progress;
        EXPECT_EQ(std::string(l.begin() + 6, l.begin() + 6 + static_cast<long>(searching.size())), searching);
        rising = rising && l[5] >= lastFraction;
        lastFraction = l[5];
    }
    ASSERT_GT(took, 1000u);   // the search took several polls' time
    EXPECT_GE(progress, 2);
    EXPECT_TRUE(rising);
    EXPECT_GT(lastFraction, 0);
    // About one list per 200 ms of the search, not one per block.
    EXPECT_LE(winsupport::Sent().size(), took / 200 + 3) << took;
}

// Clicking a viewer in GUI mode makes its information printer the status bar's information line;
// deselecting the windows gives the line back to the device.
TEST_F(Viewers, AClickedViewerPrintsTheStatusBarsInformationLine) {
    WriteFile(Path("t.txt"), "L1\nL2\nL3\n");
    ASSERT_EQ(Run("TYPE " + Path("t.txt")), "");
    WindowRecord* type = WIN_CurrentWindow();
    ASSERT_EQ(Run("DUMP " + Path("t.txt")), "");
    WindowRecord* dump = WIN_CurrentWindow();
    auto statusBar = [] {
        winsupport::Sent().clear();
        WIN_RefreshWindows(1);
        WIN_UpdateGuiScreen();
        for (const winsupport::Bytes& l : winsupport::Sent())
            for (std::size_t i = 2; i + 3 < l.size(); ++i)
                if (l[i] == 21 && l[i + 1] == 0) return std::string(reinterpret_cast<const char*>(l.data() + i + 3));
        return std::string("(not sent)");
    };
    Draw(type);
    type->cursorLine = 1;
    type->cursorColumn = 1;
    ASSERT_EQ(type->windowProc(type, 2), 1);
    const std::string typeLine = statusBar();
    EXPECT_EQ(typeLine.rfind("file: " + Path("t.txt"), 0), 0u) << typeLine;
    EXPECT_NE(typeLine.find("line:2. col:2."), std::string::npos) << typeLine;
    Draw(dump);
    dump->cursorColumn = 4;   // the second byte
    dump->cursorLine = 0;
    ASSERT_EQ(dump->windowProc(dump, 2), 1);
    EXPECT_EQ(statusBar(), "1./0x1  file: " + Path("t.txt"));
    WIN_DeselectAllWindows();
    const std::string device = statusBar();
    EXPECT_NE(device, "(not sent)");
    EXPECT_EQ(device.find("file:"), std::string::npos) << device;
    // A destroyed window is no longer asked.
    ASSERT_EQ(dump->windowProc(dump, 2), 1);
    EXPECT_EQ(statusBar(), "1./0x1  file: " + Path("t.txt"));
    WIN_DestroyWindow(dump);
    EXPECT_EQ(statusBar(), device);
}

TEST_F(Viewers, AClickedDumpByteMovesTrackingViewers) {
    std::string data(4000, '.');
    WriteFile(Path("t.bin"), data);
    ASSERT_EQ(Run("DUMP " + Path("t.bin") + " /Track"), "");
    WindowRecord* follower = WIN_CurrentWindow();
    ASSERT_EQ(Run("DUMP " + Path("t.bin")), "");
    WindowRecord* clicked = WIN_CurrentWindow();
    Draw(clicked);
    clicked->cursorColumn = 4;   // the second byte of the first line
    clicked->cursorLine = 3;
    ASSERT_EQ(clicked->windowProc(clicked, 2), 1);
    ASSERT_EQ(clicked->windowProc(clicked, 100), 1);
    const Viewer* v = WIN_ViewerOf(clicked);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(WIN_PublishedPosition().offset, 3 * v->bytesPerLine + 1);
    WIN_SetCurrentWindow(follower);
    follower->checkProc(follower);
    EXPECT_EQ(WIN_ViewerOf(follower)->marked, 3 * v->bytesPerLine + 1);
}

}  // namespace

namespace {

TEST_F(Viewers, TheTextViewersDumpEntryShowsTheClickedOffset) {
    WriteFile(Path("m.txt"), "line one\n\tline two\n");
    ASSERT_EQ(Run("TYPE " + Path("m.txt")), "");
    WindowRecord* w = WIN_CurrentWindow();
    Draw(w);
    w->cursorLine = 1;
    w->cursorColumn = 9;   // behind the tab, on "i"
    ASSERT_EQ(w->windowProc(w, 2), 1);
    ASSERT_EQ(w->windowProc(w, 100), 1);
    EXPECT_EQ(WIN_ViewerOf(w)->marked, 9 + 2);
    EXPECT_EQ(WIN_PublishedPosition().line, 1);
    EXPECT_EQ(w->localMenu, nullptr);   // no bar: the menu comes with the pop-up
    EXPECT_EQ(w->windowProc(w, 1), 0);
    ASSERT_NE(w->localMenu, nullptr);
    WIN_SetCurrentWindow(w);
    w->localMenu[0].handler(w->localMenu[0].value);
    WindowRecord* dump = WIN_CurrentWindow();
    ASSERT_NE(dump, w);
    ASSERT_NE(WIN_ViewerOf(dump), nullptr);
    EXPECT_TRUE(WIN_ViewerOf(dump)->dump);
    EXPECT_EQ(WIN_ViewerOf(dump)->marked, 11);
}

}  // namespace
