// The "diag.per" language and the BUS register window, on the bus model behind the host callbacks.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../commands_fixture.h"
#include "../../fuzz_support.h"
#include "bus_model.h"
#include "win/win_support.h"
#include "commands/diag/busper.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/diag.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/msgline.h"
#include "win/menu.h"
#include "win/window.h"

namespace {

// Compiles a text under a recovery point: "" when it compiled, else the raised key.
std::string Compile(const std::string& text) {
    // The compile runs in a lambda without captures, which can still name a static local, so the
    // text travels through this one. It also keeps the c_str() pointer valid until the next call
    // replaces the text.
    static std::string source;
    source = text;
    // Without this, the key and line of a text compiled earlier could be taken for the outcome of
    // this one.
    EDIT_ClearCompileError();
    const int ok = CBF_RunOverText("", [](void*) { BUSWIN_Compile("diag.per", source.c_str()); }, nullptr);
    if (ok) return "";
    // A compile error's own key comes first, then the last raised key for a failure that recorded
    // no compile error. "?" keeps a failure without a key apart from "", which means success.
    const char* key = EDIT_LastCompileError().key ? EDIT_LastCompileError().key : CBF_LastRaisedKey();
    return key ? key : "?";
}

// Runs a single statement through the line check instead of the compiler, with the result
// convention of Compile: "" when accepted, else the raised key.
std::string Check(const std::string& line) {
    static std::string text;
    text = line;
    const int ok = CBF_RunOverText("", [](void*) { BUSWIN_CheckLine(text.c_str()); }, nullptr);
    if (ok) return "";
    const char* key = EDIT_LastCompileError().key ? EDIT_LastCompileError().key : CBF_LastRaisedKey();
    return key ? key : "?";
}

// The compiled definition and the diag hooks are process-wide, so they must not pass from one test
// to the next. The model goes in only after the base fixture is up, and it is taken out before the
// base is torn down.
struct BusPer : CommandsTest {
    BusModel model;
    void SetUp() override {
        CommandsTest::SetUp();
        model.Install();
        BUSWIN_ResetForTests();
    }
    void TearDown() override {
        BusModel::Uninstall();
        COM_ResetDiagForTests();
        BUSWIN_ResetForTests();
        CommandsTest::TearDown();
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a command opens it.
    void WriteFile(const std::string& text) { std::ofstream(Path("diag.per")) << text; }
    // Opens BUSPER on a file and draws it.
    WindowRecord* Open(const std::string& text, const std::string& arguments = "") {
        // The arguments are appended to the command name as they are, so a caller must begin them
        // with a blank. The checks are EXPECTs because a gtest ASSERT cannot be used in a function
        // that returns a value; callers assert the returned window themselves.
        WriteFile(text);
        EXPECT_EQ(Run("BUSPER" + arguments), 1) << RaisedKey();
        WindowRecord* w = WIN_CurrentWindow();
        EXPECT_TRUE(w && w->redraw);
        if (w && w->redraw) w->redraw(w);
        EXPECT_TRUE(BUSWIN_Current()) << (shown.empty() ? "" : shown.back()) << " at line " << EDIT_LastCompileError().line;
        return w;
    }
    // Puts the cursor on the register item whose text is `name` (the value item of a field, the
    // value of a register line when `value`), and selects it.
    static void Point(WindowRecord* w, const std::string& name, BusPerRole role) {
        // Every header item in main leads to a group by its index, and the group owns the
        // half-open range firstRegister to registerEnd in registers. Item positions there are
        // relative to the header, hence the two sums for the cursor.
        const auto def = BUSWIN_Current();
        ASSERT_TRUE(def);
        for (const BusPerItem& header : def->main) {
            if (header.role != BusPerRole::Header) continue;
            const BusPerGroup& grp = def->groups[static_cast<std::size_t>(header.index)];
            for (int i = grp.firstRegister; i < grp.registerEnd; ++i) {
                const BusPerItem& it = def->registers[static_cast<std::size_t>(i)];
                // A value item is not found by its own text but by the item just before it, which
                // carries the register's name. The test on i keeps the first item from looking in
                // front of the list.
                const bool named = it.text == name ||
                                   (role == BusPerRole::Value && i > 0 && def->registers[static_cast<std::size_t>(i - 1)].text == name);
                if (it.role != role || !named) continue;
                // With both scroll offsets at zero, content coordinates can serve directly as
                // cursor coordinates.
                w->scrollLine = w->scrollColumn = 0;
                w->cursorLine = static_cast<std::int16_t>(header.top + it.top);
                w->cursorColumn = static_cast<std::int16_t>(header.column + it.column);
                ASSERT_EQ(w->windowProc(w, 2), 1);
                return;
            }
        }
        FAIL() << "no item " << name;
    }
};

// The low byte of a cell is its character; the bits above it are dropped. In a blank row the
// search gives npos, npos + 1 wraps to 0, and the result is "".
std::string RowText(const WindowRecord* w, int row) {
    std::string s;
    for (int c = 0; c < w->bufferColumns; ++c) s += static_cast<char>(w->cells[row * w->bufferColumns + c] & 0xFF);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(BusPer, StatementsAreCheckedAgainstTheState) {
    struct Case {
        const char* text;
        const char* key;
        // Lines count from 0, and -1 stands for a text that compiles, where no line is compared.
        int line;
    } cases[] = {
        {"GROUP FD:0--0FFF\nLINE.BYTE 0 \"A\"\n", "", -1},
        {"GROUP FD:0--1000\n", "##cbf_valtoolarge", 0},
        {"GROUP FD:0--3\nLINE.BYTE 0 \"A\"\nBIT 3 \"X\" \"a,b\"\nBIT 7 \"Y\" \"a,b\"\n", "##per_overlap", 3},
        {"GROUP FD:0--3\nLINE.BYTE 0 \"A\"\nBIT 2--0 \"X\" \"a,b,c,d,e,f,g,h,i\"\n", "##per_toomany", 2},
        {"TREE.CLOSE \"t\"\nTREE.END\n", "#per_treenogrp", 1},
        {"TREE.OPEN \"t\"\nGROUP FD:0--3\n", "#per_treenest", 1},
        {"GROUP FD:0--3\nTEXTLINE \"t\"\nBIT 0 \"X\" \"a,b\"\n", "##per_noline", 2},
        {"GROUP 0--3\n", "##per_nobase", 0},
        {"GROUP FD:0--3\nLINE.BYTE 0 \"A\"\nGROUP FD:4--7\nLINE.BYTE 0 \"B\"\nCOPY\n", "##per_notempty", 4},
        {"GROUP FD:0--3\nLINE.BYTE 4 \"A\"\n", "##per_overflow", 1},
        {"LINE.BYTE 0 \"A\"\n", "##per_nogroup", 0},
        {"GROUP FD:0--3\nLINE.LONG 0 \"A\"\nBIT 0 \"X\" \"a,b\"\n", "##per_notbyte", 2},
        {"GROUP FD:0--3\nLINE.BYTE 0 \"TOOLONGNAME\"\n", "##cbf_valtoolarge", 1},
        {"GROUP FD:0--3\nLINE.BYTE 0 \"A\"\nBIT 0 \"X\" \"a,averyverylongchoice\"\n", "##per_toolong", 2},
        {"CONFIG 7.\n", "##cbf_valtoosmall", 0},
        {"WIDTH 41.\n", "##cbf_valtoolarge", 0},
        {"GROUP XX:0--3\n", "##wrong_cycle", 0},
        {"GROUP FD:0--3 \"c\" 5\n", "##cbf_nomorearg", 0},
        {"GROUP FD:0--3\nLINE.BYTE 0 \"A\" // a comment\n; a line of comment\n", "", -1},
    };
    // Several cases sit right at a limit. FD:0--0FFF passes with 4096 bytes and FD:0--1000 fails
    // with one more. BIT 2--0 has eight values, so a ninth choice is too many. Offset 4 is the
    // first one outside a group 0--3. Bit 7 after bit 3 counts as an overlap although they share
    // no bit, because fields are listed from high to low. An open tree is reported on the last
    // line of its text.
    for (const Case& c : cases) {
        EXPECT_EQ(Compile(c.text), c.key) << c.text;
        if (c.line >= 0) {
            EXPECT_EQ(EDIT_LastCompileError().line, c.line) << c.text;
        }
    }
    // The editor's check judges the form only: a BIT with no line is fine there.
    EXPECT_EQ(Check("BIT 3 \"X\" \"a,b\""), "");
    // The number of choices follows from the statement alone, so the line check can refuse it
    // without a group or a line before it.
    EXPECT_EQ(Check("BIT 2--0 \"X\" \"a,b,c,d,e,f,g,h,i\""), "##per_toomany");
}

// A text of comments is a valid definition with no groups, not an error. The later part relies on
// a compile putting its result in place only once the whole text has passed.
TEST_F(BusPer, GroupsChooseTheirAccessWidthAndAFailedCompileKeepsTheOld) {
    ASSERT_EQ(Compile("; only a comment\n\n// and another\n"), "");
    auto def = BUSWIN_Current();
    EXPECT_TRUE(def->groups.empty());
    EXPECT_EQ(def->width, 1);
    // The second and third cases differ only in the start address: under CONFIG 16. a group at
    // 0x100, a multiple of 4, gets width 4, while one at 0x101 falls back to single bytes.
    // GROUP.WORD names its width and needs no CONFIG.
    struct Case {
        const char* text;
        std::uint32_t width;
    } cases[] = {
        {"GROUP.AUTO FD:100--1FF\n", 1},
        {"CONFIG 16.\nGROUP.AUTO FD:100--1FF\n", 4},
        {"CONFIG 16.\nGROUP.AUTO FD:101--1FF\n", 1},
        {"GROUP.WORD FD:100--1FF\n", 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Compile(c.text), "") << c.text;
        ASSERT_EQ(BUSWIN_Current()->groups.size(), 1u);
        EXPECT_EQ(BUSWIN_Current()->groups[0].width, c.width) << c.text;
    }
    def = BUSWIN_Current();
    // GROUP is accepted here before BIT fails, so a half-built definition exists at that moment.
    // Comparing with the definition taken before shows that it did not replace the old one.
    EXPECT_EQ(Compile("GROUP FD:0--3\nBIT 0 \"X\" \"a,b\"\n"), "##per_noline");
    EXPECT_EQ(BUSWIN_Current(), def);
}

// The registers list also holds items of other roles, so the fields are picked out first. EN stays
// on the register's own line, while DIV moves one line down, which makes the group two lines high.
TEST_F(BusPer, BitFieldsBelowTheLineSpillOntoTheNext) {
    ASSERT_EQ(Compile("GROUP FD:0--3\nLINE.WORD 2 \"REG\"\nBIT 15. \"EN\" \"off,on\"\nBIT 3--0 \"DIV\" \"a,b,c\"\n"), "");
    const auto def = BUSWIN_Current();
    std::vector<const BusPerItem*> fields;
    for (const BusPerItem& it : def->registers)
        if (it.role == BusPerRole::BitField) fields.push_back(&it);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->top, 0);
    EXPECT_EQ(fields[1]->top, 1);
    // The item packs its place into one number, here 0x03800002, with the field's upper bit, 3,
    // from bit 24 upwards.
    EXPECT_EQ(fields[1]->parameter, 2u | 0u << 16 | 0x800000u | 3u << 24);
    EXPECT_EQ(def->groups[0].lines, 2);
}

// A command clears the field in the old value and ORs in the new one, masked. For bits 4 to 5 and
// value 2 that is 2 << 4 = 0x20 under mask 0x30, with 0xFFFFFFCF keeping the rest. The counting
// form adds to the whole register but masks the sum, so 0x0F wraps to 0 without a carry into bit
// 4. Big-endian order swaps which byte is shifted, and a byte register needs no %W.
TEST_F(BusPer, FieldCommandsReadTheWholeRegister) {
    // A word register: both bytes are read, so an edit keeps the upper byte.
    EXPECT_EQ(BUSWIN_FieldCommand(BUS_KIND_FD, 0x1234, 2, false, 0, 3, 1, true),
              "BUSSET FD:0x1234 %W ((BUS_FDREAD(0x1234)|(BUS_FDREAD(0x1235)<<8))&0xFFFFFFF0)|"
              "(((BUS_FDREAD(0x1234)|(BUS_FDREAD(0x1235)<<8))+0x1)&0x0F)");
    EXPECT_EQ(BUSWIN_FieldCommand(BUS_KIND_FD, 0x1234, 2, true, 4, 5, 2, false),
              "BUSSET FD:0x1234 %W %BE (((BUS_FDREAD(0x1234)<<8)|BUS_FDREAD(0x1235))&0xFFFFFFCF)|((0x20)&0x30)");
    EXPECT_EQ(BUSWIN_FieldCommand(BUS_KIND_FI, 0x10, 1, false, 7, 7, 1, false),
              "BUSSET FI:0x10 (BUS_FIREAD(0x10)&0xFFFFFF7F)|((0x80)&0x80)");
    // A lone letter digit gets a leading zero, as in the mask 0x0F above; 9 and longer numbers
    // stay as they are.
    EXPECT_EQ(BUSWIN_HexForm(9), "0x9");
    EXPECT_EQ(BUSWIN_HexForm(15), "0x0F");
    EXPECT_EQ(BUSWIN_HexForm(0x1234), "0x1234");
}

// BASE 1000 plus offsets 234--235 puts the word register at 0x1234 and 0x1235, the bytes the tests
// set in the model. TREE.CLOSE starts the node folded, so tests that need its registers name it in
// the BUSPER argument. DIV has an empty choice list: it shows a number and counts up when
// activated.
const char kTimer[] =
    "BASE FD:1000\n"
    "TREE.CLOSE \"Timer unit\"\n"
    "GROUP.BYTE 234--235 \"TIMER,the timer\"\n"
    "LINE.WORD 0 \"TCR,control\"\n"
    "BIT 15. \"EN\" \"off,on\"\n"
    "BIT 5--4 \"MODE\" \"a,b,c,d\"\n"
    "BIT 3--0 \"DIV\" \"\"\n"
    "TREE.END\n";

TEST_F(BusPer, TheWindowShowsRegistersAndEditsOnlyTheirField) {
    // Low byte first, these bytes make the word 0x8235. Bit 15 is set, so EN reads "on"; bits 5 to
    // 4 of 0x35 are 3, the choice "d"; bits 3 to 0 are 5.
    model.Fd(0x1234) = 0x35;
    model.Fd(0x1235) = 0x82;
    WindowRecord* w = Open(kTimer, " \"timer\"");
    ASSERT_TRUE(w);
    // Only the upper-cased name holds the text: that node opens and is the window's first line.
    EXPECT_EQ(w->scrollLine, 1);
    // The fixed row numbers below count from the top of the content, so the scroll position set by
    // the search has to go first.
    w->scrollLine = 0;
    w->redraw(w);
    const std::string reg = RowText(w, 4), fields = RowText(w, 5);
    EXPECT_NE(reg.find("TCR"), std::string::npos) << reg;
    EXPECT_NE(reg.find("8235"), std::string::npos) << reg;
    EXPECT_NE(reg.find("EN"), std::string::npos) << reg;
    EXPECT_NE(reg.find("on"), std::string::npos) << reg;
    EXPECT_NE(fields.find("d"), std::string::npos) << fields;   // MODE = 3
    EXPECT_NE(fields.find("5"), std::string::npos) << fields;   // DIV shown in hex

    // Activating DIV counts it up; the register's other bits survive.
    Point(w, "DIV", BusPerRole::BitField);
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_EQ(model.Fd(0x1234), 0x36);
    EXPECT_EQ(model.Fd(0x1235), 0x82);

    // The choice menu: one entry per choice, the current one checked; slot 2 sets 0x20 in 0x30.
    Point(w, "MODE", BusPerRole::BitField);
    w->windowProc(w, 1);
    ASSERT_TRUE(w->localMenu);
    EXPECT_STREQ(w->localMenu[2].help, "c");
    EXPECT_TRUE(w->localMenu[3].flags & WIN_MENU_ENTRY_CHECKED);
    EXPECT_FALSE(w->localMenu[2].flags & CMD_LOCKED);
    // The handler works on what the DIV edit left: 0x36 without the bits of 0x30 is 0x06, and OR
    // 0x20 gives 0x26.
    w->localMenu[2].handler(w->localMenu[2].value);
    EXPECT_EQ(model.Fd(0x1234), 0x26);
    EXPECT_EQ(model.Fd(0x1235), 0x82);

    // A register value composes its BUSSET on the command line.
    Point(w, "TCR", BusPerRole::Value);
    // Nothing is written to the bus here. The command line ends in a blank, ready for the value to
    // be typed.
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "BUSSET FD:000001234 %WORD ");
}

// The two bytes are swapped against the test before, so the word is again 0x8235. The low bits of
// DIV now lie in the second byte, and counting up must change 0x1235 and leave 0x1234 alone.
TEST_F(BusPer, ABigEndianGroupReadsAndWritesInItsOrder) {
    model.Fd(0x1234) = 0x82;
    model.Fd(0x1235) = 0x35;
    WindowRecord* w = Open(std::string("ENDIAN.BE\n") + kTimer, " \"Timer unit\"");
    ASSERT_TRUE(w);
    w->scrollLine = 0;
    w->redraw(w);
    EXPECT_NE(RowText(w, 4).find("8235"), std::string::npos) << RowText(w, 4);
    Point(w, "DIV", BusPerRole::BitField);
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_EQ(model.Fd(0x1234), 0x82);
    EXPECT_EQ(model.Fd(0x1235), 0x36);
    Point(w, "TCR", BusPerRole::Value);
    w->windowProc(w, 4);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "BUSSET FD:000001234 %WORD %BE ");
}

// Each way to edit is tried: activating a field, its choice menu and the register value. The
// command line is emptied first, so that text found at the end could only come from the last of
// them.
TEST_F(BusPer, AReadOnlyGroupIgnoresEdits) {
    model.Fd(0x1234) = 0x35;
    std::string text = kTimer;
    text.replace(text.find("GROUP.BYTE"), 10, "RGROUP.BYTE");
    CBF_SetCommandLine("", 0);
    WindowRecord* w = Open(text, " \"Timer unit\"");
    ASSERT_TRUE(w);
    Point(w, "DIV", BusPerRole::BitField);
    w->windowProc(w, 4);
    EXPECT_EQ(model.Fd(0x1234), 0x35);
    // The value alone would not reveal a write that stores the same byte again; the model's list
    // of writes does.
    EXPECT_TRUE(model.Writes().empty());
    Point(w, "MODE", BusPerRole::BitField);
    w->windowProc(w, 1);
    ASSERT_TRUE(w->localMenu);
    // The menu still opens for reading, with all four choices present but locked.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(w->localMenu[i].flags & CMD_LOCKED);
    Point(w, "TCR", BusPerRole::Value);
    w->windowProc(w, 4);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "");
}

TEST_F(BusPer, TreesFoldAndUnfoldBackToTheirLines) {
    const char text[] =
        "TREE.OPEN \"outer\"\n"
        "GROUP FD:0--1 \"A\"\nLINE.BYTE 0 \"a\"\n"
        "TREE.OPEN \"inner\"\n"
        "GROUP FD:2--3 \"B\"\nLINE.BYTE 0 \"b\"\nLINE.BYTE 1 \"c\"\n"
        "TREE.END\n"
        "TREE.END\n"
        "GROUP FD:4--5 \"C\"\nLINE.BYTE 0 \"d\"\n";
    WindowRecord* w = Open(text, " \"nothing like it\"");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->scrollLine, 0);
    const auto def = BUSWIN_Current();
    // Folding changes contentHeight, so the window is redrawn before the height is read and the
    // rows are collected. Comparing whole snapshots also covers the inner node, which has to come
    // back as it was.
    auto rows = [&] {
        w->redraw(w);
        std::vector<std::string> out;
        for (int r = 0; r < w->contentHeight; ++r) out.push_back(RowText(w, r));
        return out;
    };
    // This local hides the fixture's member of the same name, the one Open uses in its failure
    // message.
    const std::vector<std::string> shown = rows();
    const int lines = w->contentHeight;
    // The menu of the outer node.
    w->cursorLine = static_cast<std::int16_t>(def->main[0].top);
    w->cursorColumn = 1;
    ASSERT_EQ(w->windowProc(w, 2), 1);
    w->windowProc(w, 1);
    ASSERT_TRUE(w->localMenu);
    EXPECT_STREQ(w->localMenu[0].help, "Hide all");
    w->localMenu[0].handler(w->localMenu[0].value);
    EXPECT_LT(w->contentHeight, lines);
    w->redraw(w);
    EXPECT_EQ(RowText(w, def->main[0].top + 2).find("A"), std::string::npos);
    // Cleared so that the assertion after the next call can only pass with a newly built menu.
    w->localMenu = nullptr;
    w->windowProc(w, 1);
    ASSERT_TRUE(w->localMenu);
    w->localMenu[1].handler(w->localMenu[1].value);
    EXPECT_EQ(rows(), shown);
    // Activation closes the node, and opens it again.
    w->windowProc(w, 4);
    EXPECT_LT(w->contentHeight, lines);
    w->windowProc(w, 4);
    EXPECT_EQ(rows(), shown);
}

// A new compile replaces the shared definition, but the open window takes it over in its
// checkProc. That call must therefore come before the redraw, or the rows could still show the
// timer.
TEST_F(BusPer, TheEditorOpensTheFileAndOpenWindowsTakeOverANewCompile) {
    model.Fd(0x1234) = 0x35;
    WindowRecord* w = Open(kTimer, " \"Timer unit\"");
    ASSERT_TRUE(w);
    ASSERT_EQ(Compile("GROUP FD:0--1 \"OTHER\"\nLINE.BYTE 0 \"NEW\"\n"), "");
    ASSERT_TRUE(w->checkProc);
    w->checkProc(w);
    w->scrollLine = 0;
    w->redraw(w);
    EXPECT_NE(RowText(w, 1).find("OTHER"), std::string::npos) << RowText(w, 1);
    EXPECT_NE(RowText(w, 2).find("NEW"), std::string::npos) << RowText(w, 2);
    ASSERT_EQ(Run("BUSPERP"), 1) << RaisedKey();
    WindowRecord* editor = WIN_CurrentWindow();
    ASSERT_TRUE(editor && editor != w);
    EXPECT_TRUE(editor->creationFlags & WIN_CF_EDITOR);
}

TEST_F(BusPer, TheEditorChecksTheLineBeingTypedAndTheLineEnterEnds) {
    winsupport::FreshDisplay(false);   // character mode: the keys reach the editor
    // The file starts empty, so the buffer text at the end can be compared as a whole.
    WriteFile("");
    ASSERT_EQ(Run("BUSPERP"), 1) << RaisedKey();
    WindowRecord* editor = WIN_CurrentWindow();
    ASSERT_TRUE(editor && editor->rawInput);
    EditBuffer* buffer = EDIT_WindowBuffer(editor);
    ASSERT_TRUE(buffer);
    const auto type = [editor](const std::string& keys) {
        for (const char c : keys) editor->rawInput(editor, static_cast<std::uint8_t>(c));
    };
    // The message is looked up by its key, which keeps the test independent of the wording.
    const std::string tooMany = WIN_MessageKeyText("##per_toomany");
    const auto showsTooMany = [&] { return WIN_MessageLineText().find(tooMany) != std::string::npos; };
    // Nine choices for three bits: the error is up as soon as the line holds them.
    type("BIT 2--0 \"X\" \"a,b,c,d,e,f,g,h,i\"");
    EXPECT_TRUE(showsTooMany()) << WIN_MessageLineText();
    // Eight fit: the line checks clean and its error goes.
    for (int i = 0; i < 3; ++i) editor->rawInput(editor, 0x2100);
    type("\"");
    EXPECT_EQ(WIN_MessageLineText(), "");
    // Enter checks the line it ends, and the line stays in the text.
    editor->rawInput(editor, 0x2100);
    type(",i\"");
    EXPECT_TRUE(showsTooMany());
    // The same error is already showing from the typing, so it is cleared to prove that Enter
    // raises it again.
    WIN_ClearMessageLine();
    editor->rawInput(editor, 0x2200);
    EXPECT_TRUE(showsTooMany()) << WIN_MessageLineText();
    EXPECT_EQ(buffer->text, "BIT 2--0 \"X\" \"a,b,c,d,e,f,g,h,i\"\n\n");
}

// The bytes 0x34 and 0x12 form the word 0x1234, low byte first. HEXMASK takes bits 4 to 7 of 0x34,
// which are 3, then multiplies by 2 and adds 1 to show 07. The doubled quotes in the BUTTON line
// stand for single ones inside its command, so it runs PRINT "@pressed".
TEST_F(BusPer, InlineFieldsScaleMasksAndButtonsRunTheirCommand) {
    model.Fd(0x10) = 0x34;
    model.Fd(0x11) = 0x12;
    WindowRecord* w = Open("GROUP FD:10--11 \"G\"\nHEXFLD.WORD 0 \" H=\"\nHEXMASK.BYTE 0 4--7 2 1 \" M=\"\n"
                           "LINE.BYTE 1 \"R\"\nBUTTON \"go\" \"PRINT \"\"@pressed\"\"\"\n");
    ASSERT_TRUE(w);
    // The inline fields stand on the caption's line: the word, and 1 + 3 x 2 of the mask.
    const std::string caption = RowText(w, 1);
    EXPECT_NE(caption.find("G H=1234 M=07"), std::string::npos) << caption;
    Point(w, "go", BusPerRole::Button);
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_TRUE(ShownContains("@pressed"));
}

// Uses no fixture, as texts are only compiled and no window or bus access is involved; the
// definition is therefore reset by hand at the end.
TEST(BusPerFuzz, ArbitraryTextsNeitherCrashNorHang) {
    const std::vector<std::string> seeds = {
        kTimer,
        "CONFIG 16. 8.\nWIDTH 8. 10.\nGROUP.AUTO FD:0--0F \"g,c\"\nHEXFLD.WORD 0 \"h\"\nHEXMASK.BYTE 1 0--3 2 1 \"m\"\n"
        "BITFLD.BYTE 2 1--0 \"f\" \"a,b\"\nLINE.BYTE 3 \"r\"\nIN\nBUTTON \"go\" \"PRINT 1\"\nTEXTFLD \"t\"\n"
        "GROUP FD:10--1F\nCOPY 1\nHIDE.LONG -1 \"x\"\n",
    };
    fuzz::Mutator mutator(11, seeds, {"GROUP", "LINE.WORD", "BIT", "TREE.OPEN", "TREE.END", "COPY", "--", "\"", "FD:"});
    const int ran = fuzz::Run(mutator, seeds, {1500, std::chrono::seconds(5)}, [](const std::string& text) {
        // The result is ignored on purpose, since most mutated texts may well be refused. What
        // counts is that the call returns.
        Compile(text);
        // There is no definition until some text has compiled, and after a refused text this is
        // still the one from an earlier round. Its width must be at least 1 either way.
        if (const auto def = BUSWIN_Current()) {
            EXPECT_GE(def->width, 1);
        }
    });
    // Guards against a run that passes because it tried nothing.
    EXPECT_GT(ran, 0);
    BUSWIN_ResetForTests();
}

}  // namespace
