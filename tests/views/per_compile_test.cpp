// The peripheral description compiler through the shared compile entry: its errors with their
// line and column, the records it builds, and a fuzz smoke run.
#include <cstring>
#include <string>

#include "../fuzz_support.h"
#include "core/cmd.h"
#include "data_fixture.h"
#include "debug/address.h"
#include "views/per/per.h"
#include "win/compile_entry.h"

namespace {

// Compiles description texts through the shared compile entry and looks at the outcome: the raised
// key with its position, or the records of the installed description. Compile installs a text that
// went through, after which PER_Current leads to the line records, and from a group's record to
// its items and its PerGroup. A failed text leaves the former description installed, which several
// checks build on. SetUp and TearDown reset the compiler's state, so no description passes from
// one test to the next.
class PerCompile : public DataViews {
protected:
    void SetUp() override {
        DataViews::SetUp();
        PER_ResetForTests();
    }
    void TearDown() override {
        PER_ResetForTests();
        // The munging test switches the target to little-endian; later tests expect big-endian
        // again.
        EMU_SetLittleEndian(0);
        DataViews::TearDown();
    }

    // Compiles the text as a description file would be; installs it when the compile completed.
    // Returns the raised key ("" when none).
    static std::string Compile(const std::string& text) {
        // The lambdas below capture nothing, so the text and the result reach them through static
        // variables. Both are assigned in statements of their own, because a static's initialiser
        // would run on the first call only.
        static std::string source;
        source = text;
        static int result;
        result = 0;
        CBF_RunOverText(
            "",
            [](void*) {
                result = EDIT_CompileSource(0, "x.per", nullptr, PER_Compile, [](char*) { return source; }, 0, nullptr);
            },
            nullptr);
        // Result 4 stands for a compile that raised an error. Installing is skipped then, so
        // PER_Current still gives the description of the last good compile.
        if (result != 4) PER_Install();
        const char* key = EDIT_LastCompileError().key;
        // The key is used only together with result 4, so a key left from an earlier error cannot
        // make a good compile look failed. A failure without a key would come back as "" too.
        return result == 4 && key ? key : "";
    }

    // In a group header the help pointer leads to the PerGroup, while in a field item it is the
    // help text. Call this for PER_KIND_GROUP records only.
    static const PerGroup* GroupOf(const PerItem& header) { return static_cast<const PerGroup*>(header.help); }
    // The line records of a kind, in order.
    static std::vector<const PerItem*> Records(std::uint16_t kind) {
        std::vector<const PerItem*> out;
        // A record of kind 0 ends the array. The kind is in the low byte and flags such as
        // PER_HIDDEN_TREE lie above it, so comparing the whole value would miss the groups in a
        // closed tree.
        for (const PerItem* r = PER_Current()->lines; r->kind; ++r)
            if ((r->kind & 0xFF) == kind) out.push_back(r);
        return out;
    }
    // The field items of a group header, up to the end of its run.
    static std::vector<const PerItem*> Items(const PerItem& header) {
        std::vector<const PerItem*> out;
        // A group header's text points to its first item; an item of kind 0 ends the run.
        for (const PerItem* i = static_cast<const PerItem*>(header.text); i->kind; ++i) out.push_back(i);
        return out;
    }
};

// A small description that is known to compile: the error test puts it back after good cases, and
// the fuzz run starts from it among others.
constexpr const char* kSci =
    "GROUP D:0xFFFF78++0x7 \"SCI0\"\n"
    "LINE 0 \"SMR\"\n";

TEST_F(PerCompile, ErrorsCarryTheirLineAndColumnAndKeepTheInstalledDescription) {
    ASSERT_EQ(Compile(kSci), "");
    const PerDescription* installed = PER_Current();
    ASSERT_NE(installed, nullptr);
    struct Case {
        const char* text;
        const char* key;   // nullptr: compiles
        int line, column;
    };
    const Case cases[] = {
        {"", nullptr, 0, 0},
        {"GROUP D:0x100--0x10FF\n", nullptr, 0, 0},
        {"GROUP D:0x100--0x1100\n", "##cbf_valtoolarge", 0, 6},
        {"GROUP D:0x100 0\n", "##cbf_valtoosmall", 0, 14},
        {"GROUP D:0x100 4097\n", "##cbf_valtoolarge", 0, 14},
        {"GROUP 0x100--0x1FF\n", "##per_nobase", 0, 6},
        {"GROUP D:0--3\nLINE 0 \"R\"\nBIT 0 \"ABCDEFGH\" \"a\"\n", "##cbf_valtoolarge", 2, 6},
        {"GROUP D:0--3\nLINE 0 \"R\"\nBIT 0 \"ABCDEFG\" \"a\"\n", nullptr, 0, 0},
        {"GROUP D:0--3\nLINE 0 \"R\"\nBIT 4--5 \"A\" \"a\"\nBIT 3 \"B\" \"b\"\n", nullptr, 0, 0},
        {"GROUP D:0--3\nLINE 0 \"R\"\nBIT 4--5 \"A\" \"a\"\nBIT 4 \"B\" \"b\"\n", "##per_overlap", 3, 4},
        {"GROUP D:0--3\nLINE 0 \"R\"\nBIT 0--1 \"M\" \"a\",\"b\",\"c\",\"d\",\"e\"\n", "##per_toomany", 2, 29},
        {"GROUP D:0--3\nLINE 0 \"R\"\nBIT 0 \"M\" \"a much too long text\"\n", "##per_toolong", 2, 10},
        {"GROUP D:0--3\nLINE.LONG 0 \"R\"\nBIT 0 \"M\" \"a\"\n", "##per_notbyte", 2, 4},
        {"GROUP D:0--3\nLINE 4 \"R\"\n", "##per_overflow", 1, 5},
        {"GROUP D:0--3\nLINE 0 \"TOOLONG\"\n", "##cbf_valtoolarge", 1, 7},
        {"LINE 0 \"R\"\n", "##per_nogroup", 0, 5},
        {"HEXFLD 0 \"R\"\n", "##per_nogroup", 0, 7},
        {"BITFLD 0 0 \"R\" \"a\"\n", "##per_noline", 0, 7},
        {"GROUP D:0--3\nTEXTLINE \"x\"\nASCII\n", "##per_noline", 2, 5},
        {"GROUP D:0--3\nTEXTLINE \"x\"\nIN\n", "##per_noline", 2, 2},
        {"GROUP D:0--3\nHEXFLD 0 \"R\" x\n", "##cbf_nomorearg", 1, 13},
        {"GROUP D:0--3\nSETCLRFLD 0 0--1 1 0 2 0--1 \"R\"\n", "##cbf_serror", 1, 19},
        {"IF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\n", "#per_treenest", 10, 4},
        {"IF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\nIF 1\n", nullptr, 0, 0},
        {"ENDIF\n", "#per_treenest", 0, 5},
        {"TREE.OPEN \"t\"\nTREE.END\n", "#per_treenogrp", 1, 8},
        {"TREE.OPEN \"t\"\nGROUP D:0--3\n", "#per_treenest", 1, 0},
        {"TREE.END\n", "#per_treenest", 0, 8},
        {"GROUP D:0--3 \"c\" extra\n", "##cbf_nomorearg", 0, 17},
        {"GROUP D:0--3\nLINE 0 \"R\" more\n", "##cbf_nomorearg", 1, 11},
        {"ENDIAN.LE x\n", "##cbf_nomorearg", 0, 10},
        {"CONFIG 16. 20.\n", "##cbf_valtoolarge", 0, 11},
        {"CONFIG 7\n", "##cbf_valtoosmall", 0, 7},
        {"WIDTH 41\n", "##cbf_valtoolarge", 0, 6},
        {"GROUP D:0--3\nOUT D:0x10 %B 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n", "##cbf_valtoolarge", 1, 11},
        {"GROUP D:0--3\nOUT D:0x10 1\nSAVEOUT D:0x10 1\n", "##per_alrused", 2, 8},
        {"GROUP D:0--3\nSET D:0x10 1\n", "##per_notinseq", 1, 4},
        {"GROUP D:0--3\nWRITEBACK\n", "##per_notinseq", 1, 9},
        {"GROUP D:0--3\nLINE 0 \"R\"\nCOPY\n", "##per_notempty", 2, 4},
        {"GROUP D:0--3\nCOPY 101\n", "##cbf_valtoolarge", 1, 5},
        {"FOO 1\n", "##cbf_invcomm", 0, 0},
        {"GROUP.HUGE D:0--3\n", "##cbf_invkeyw", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string key = Compile(c.text);
        if (!c.key) {
            EXPECT_EQ(key, "");
            if (key.empty()) {
                EXPECT_NE(PER_Current(), nullptr);
                // Goes back to the known description, so the error cases that follow are compared
                // with that one and not with the text just tried.
                ASSERT_EQ(Compile(kSci), "");
            }
            // Each install may give another pointer, so the one to compare with is fetched again.
            installed = PER_Current();
            continue;
        }
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(EDIT_LastCompileError().line, c.line);
        EXPECT_EQ(EDIT_LastCompileError().column, c.column);
        // Compares pointers: the failed compile must leave the very same description in place, not
        // an equal new one.
        EXPECT_EQ(PER_Current(), installed);
    }
    // An empty file gives no lines.
    ASSERT_EQ(Compile(""), "");
    // The first record is already the end mark, so walking the lines of an empty description is
    // allowed and finds nothing.
    EXPECT_EQ(PER_Current()->lines[0].kind, 0);
    EXPECT_EQ(PER_Current()->visibleLines, 0u);
}

TEST_F(PerCompile, GroupsAndRegisterLinesTakeTheirAddressesSizesAndLines) {
    ASSERT_EQ(Compile("BASE D:0xFFFF00\n"
                      "GROUP 0x78--0x7F \"SCI0\"\n"
                      "LINE 0 \"SMR,mode register\"\n"
                      "BIT 7 \"CA\" \"async\",\"sync\"\n"
                      "BIT 4--5 \"PE\" \"none\",\"odd\",\"even\"\n"
                      "LINE.WORD 2 \"BRR\"\n"
                      "GROUP.WORD D:0x2000 4\n"
                      "HEXFLD.WORD 0 \"PORT \"\n"),
              "");
    const PerDescription* d = PER_Current();
    ASSERT_EQ(d->expressionCount, 1u);
    EXPECT_EQ(d->expressions[0].value, 0xFFFF00u);
    const std::vector<const PerItem*> groups = Records(PER_KIND_GROUP);
    ASSERT_EQ(groups.size(), 2u);
    const PerGroup* sci = GroupOf(*groups[0]);
    // The address stays relative to BASE: 0x78 and not 0xFFFF78. The base value is kept in the
    // expression table, and access holds its index there.
    EXPECT_EQ(sci->address, 0x78u);
    EXPECT_EQ(sci->access, 0u);   // the BASE entry's index
    // Both ends of 0x78--0x7F count.
    EXPECT_EQ(sci->length, 8u);
    EXPECT_EQ(sci->port, 0u);
    EXPECT_STREQ(sci->caption, "SCI0");
    // The caption: one blank line, then the caption line; the registers below.
    const std::vector<const PerItem*> texts = Records(PER_KIND_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->top, 1);
    EXPECT_EQ(groups[0]->top, 2);
    // Two LINE commands, two screen lines: 2 and 3.
    EXPECT_EQ(groups[0]->bottom, 3);
    const std::vector<const PerItem*> items = Items(*groups[0]);
    // Each LINE gives a name item and a value item, then its bit fields follow. The indexes used
    // below depend on this order.
    ASSERT_EQ(items.size(), 6u);   // SMR name, value, two bits, BRR name, value
    EXPECT_STREQ(static_cast<const char*>(items[0]->text), "SMR");
    EXPECT_STREQ(static_cast<const char*>(items[0]->help), "mode register");
    EXPECT_EQ(items[1]->left, 7);
    // In a value item text2 is the size, 0 for a byte here and 1 for the word of BRR below.
    EXPECT_EQ(items[1]->text2, 0u);
    // BIT 7 at the bit area (name width 6 + 5), one bit column; BIT 4--5 two columns from bit 5.
    EXPECT_EQ(items[2]->left, 11);
    EXPECT_EQ(items[2]->right, 19);
    // Bits run from 7 at the left to 0, with nine columns each. Bit 5 therefore starts at 11 + 18
    // = 29, and bit 4 ends at 11 + 36 - 1 = 46.
    EXPECT_EQ(items[3]->left, 11 + 2 * 9);
    EXPECT_EQ(items[3]->right, 11 + 4 * 9 - 1);
    const auto* pe = static_cast<const PerFieldDesc*>(items[3]->text);
    EXPECT_EQ(pe->lowBit, 4);
    EXPECT_EQ(pe->highBit, 5);
    // The mask is meant for the value after it was shifted down; in place it would be 0x30.
    EXPECT_EQ(pe->mask, 3);
    // 18 columns less 4 for the name leave 14: the slot keeps "none" and the rest is a pad.
    EXPECT_EQ(pe->slotWidth, 4);
    EXPECT_EQ(pe->pad, 10);
    // The texts stand in slots of four characters without separators, so the text of value v
    // starts at 4 * v. Value 3 has no text and gets a blank slot.
    EXPECT_EQ(std::string(pe->texts, 16), "noneodd even    ");
    EXPECT_EQ(items[3]->parameter, 0u | (0x84u << 16) | (5u << 24));
    // In a bit field item text2 holds a pointer to a format text, not a size as in the value
    // items.
    EXPECT_STREQ(reinterpret_cast<const char*>(items[3]->text2), "d.b");
    EXPECT_EQ(items[4]->top, 1);
    EXPECT_EQ(items[5]->text2, 1u);
    const PerGroup* port = GroupOf(*groups[1]);
    EXPECT_EQ(port->port, 1u);
    EXPECT_EQ(port->width, 2u);
    EXPECT_EQ(port->length, 4u);
    EXPECT_EQ(port->access, ACCESS_D);
    // A group without caption and without line of its own: the header continues below.
    EXPECT_EQ(groups[1]->top, 4);
    EXPECT_EQ(d->visibleLines, 5u);
}

TEST_F(PerCompile, AutoWidthConfigAndMunging) {
    struct Case {
        const char* text;
        std::uint32_t width;
    };
    // Without a size of its own a group gets the widest access that both its start and its length
    // allow within the configured bus. With 16 bits, eight bytes from 0 give 4, six bytes give 2,
    // and a start at 1 gives 1. An explicit size such as TBYTE is taken as written.
    const Case cases[] = {
        {"GROUP D:0--7\n", 1},
        {"CONFIG 16.\nGROUP D:0--7\n", 4},
        {"CONFIG 16.\nGROUP D:0--5\n", 2},
        {"CONFIG 16.\nGROUP D:1--4\n", 1},
        {"CONFIG 8 4\nGROUP D:0--7\n", 1},
        {"GROUP.TBYTE D:0--7\n", 3},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Compile(c.text), "") << c.text;
        EXPECT_EQ(GroupOf(*Records(PER_KIND_GROUP)[0])->width, c.width) << c.text;
    }
    // CONFIG 16 4: bit rows of four bits, so bit 3 of a word starts the fourth row.
    ASSERT_EQ(Compile("CONFIG 16. 4\nGROUP D:0--3\nLINE.WORD 0 \"R\"\nBIT 3 \"A\" \"a\"\n"), "");
    // Items 0 and 1 are the name and the value, so the bit field is item 2.
    const std::vector<const PerItem*> bits = Items(*Records(PER_KIND_GROUP)[0]);
    // Rows hold bits 15--12, 11--8, 7--4 and 3--0. Bit 3 is the leftmost of row 3, hence the first
    // bit column at 11.
    EXPECT_EQ(bits[2]->top, 3);
    EXPECT_EQ(bits[2]->left, 11);
    // Munging on a little-endian target: byte offsets XOR 3, word offsets XOR 2, HIDE as written.
    EMU_SetLittleEndian(1);
    ASSERT_EQ(Compile("MUNGING.LE\nGROUP D:0--7\nLINE.BYTE 0 \"B\"\nLINE.WORD 0 \"W\"\nHIDE.BYTE 0 \"H\"\n"), "");
    const std::vector<const PerItem*> m = Items(*Records(PER_KIND_GROUP)[0]);
    // Items alternate between name and value, so the three values are at 1, 3 and 5.
    EXPECT_EQ(m[1]->parameter, 3u);
    EXPECT_EQ(m[3]->parameter, 2u);
    EXPECT_EQ(m[5]->parameter, 0u);
    EXPECT_EQ(m[5]->text2, PER_SIZE_HIDE);
    // MUNGING.BE on the same target leaves the offsets.
    ASSERT_EQ(Compile("MUNGING.BE\nGROUP D:0--7\nLINE.BYTE 0 \"B\"\n"), "");
    EXPECT_EQ(Items(*Records(PER_KIND_GROUP)[0])[1]->parameter, 0u);
}

TEST_F(PerCompile, TreesConditionsCopyAndSequences) {
    // The text puts one of everything in a row: a closed tree, a condition with branches of one
    // and three lines, a COPY behind it and a sequence group. The checks rely on the order of the
    // groups, so a group added in between shifts the indexes.
    ASSERT_EQ(Compile("TREE.CLOSE \"closed\"\n"
                      "GROUP D:0--3\nLINE 0 \"A\"\nLINE 1 \"B\"\n"
                      "TREE.END\n"
                      "HELP.WINHELP \"topic\"\n"
                      "TREE.OPEN \"open\"\n"
                      "IF D.B(D:0)==1\n"
                      "GROUP D:0x10--0x13\nLINE 0 \"C\"\n"
                      "ELSE\n"
                      "GROUP D:0x20--0x23\nLINE 0 \"D\"\nLINE 1 \"E\"\nLINE 2 \"F\"\n"
                      "ENDIF\n"
                      "GROUP D:0x30--0x33\nCOPY\n"
                      "TREE.END\n"
                      "SGROUP \"seq\"\nSET D:0x40 0x1\nGETX D:0x41 %B 4 2\nWRITEBACK\nSETX D:0x42 0x0\n"),
              "");
    const PerDescription* d = PER_Current();
    const std::vector<const PerItem*> trees = Records(PER_KIND_TREE);
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(trees[0]->text2, 1u);
    EXPECT_EQ(trees[0]->parameter, 1u);
    // The HELP line stands behind TREE.END and still belongs to the tree that was just closed.
    EXPECT_STREQ(trees[0]->extra, "topic");
    const std::vector<const PerItem*> groups = Records(PER_KIND_GROUP);
    // The closed tree's group, the IF branch, the ELSE branch, the COPY group and the sequence
    // group.
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_TRUE(groups[0]->kind & PER_HIDDEN_TREE);
    // The closed tree's two lines are hidden: the open tree's node follows right below its node.
    EXPECT_EQ(trees[1]->top, trees[0]->top + 2);
    EXPECT_EQ(d->totalLines, d->visibleLines + 2);
    // Both branches start at the IF's line; ENDIF gives both the longest branch's end.
    EXPECT_EQ(groups[1]->top, groups[2]->top);
    EXPECT_EQ(groups[1]->bottom, groups[2]->bottom);
    // The ELSE branch has three lines. The IF branch has one, yet gets the same bottom, so
    // whatever follows ENDIF stays in place whichever branch is drawn.
    EXPECT_EQ(groups[2]->bottom, groups[2]->top + 2);
    ASSERT_EQ(d->expressionCount, 2u);
    EXPECT_STREQ(d->expressions[0].text, "D.B(D:0)==1");
    EXPECT_EQ(d->expressions[1].kind, 2u);
    // A condition is an index into the expression table: 0 is the IF's text, 1 the entry of the
    // ELSE. Groups outside of any condition have -1.
    EXPECT_EQ(GroupOf(*groups[1])->condition, 0);
    EXPECT_EQ(GroupOf(*groups[2])->condition, 1);
    EXPECT_EQ(GroupOf(*groups[3])->condition, -1);
    // COPY shares the previous group's items and takes its height.
    EXPECT_EQ(groups[3]->text, groups[2]->text);
    EXPECT_EQ(groups[3]->bottom - groups[3]->top, 2);
    const PerGroup* seq = GroupOf(*groups[4]);
    // WRITEBACK divides the steps: SET and GETX before it form the read sequence, linked in their
    // written order, and SETX behind it starts a list of its own.
    ASSERT_NE(seq->readSequence, nullptr);
    EXPECT_EQ(seq->readSequence->kind, 1u);
    ASSERT_NE(seq->readSequence->next, nullptr);
    EXPECT_EQ(seq->readSequence->next->kind, 2u);
    // The last number of GETX D:0x41 %B 4 2.
    EXPECT_EQ(seq->readSequence->next->length, 2u);
    ASSERT_NE(seq->writeBack, nullptr);
    EXPECT_EQ(seq->writeBack->kind, 3u);
    EXPECT_EQ(seq->readOnly, 0u);   // the write-back step made it writable
    EXPECT_EQ(seq->length, 256u);
}

TEST_F(PerCompile, SingleLineChecksJudgeOnlyTheLine) {
    struct Case {
        const char* line;
        const char* key;
    };
    // A typed line is judged without the lines around it, so commands that need a group pass here.
    // The whole compile above rejects a LINE without a group with per_nogroup.
    const Case cases[] = {
        {"BIT 3 \"A\" \"a\"", nullptr},
        {"LINE 100 \"R\"", nullptr},      // no group length to overflow
        {"SET D:0 1", nullptr},
        {"", nullptr},
        {"BIT 3 \"TOOLONGN\" \"a\"", "##cbf_valtoolarge"},
        {"LINE 0 \"R\" x", "##cbf_nomorearg"},
    };
    for (const Case& c : cases) {
        // A line that passes sets no key, so without clearing, the key of the case before would
        // still be there. EXPECT_STREQ takes two null pointers as equal, which covers the good
        // lines.
        EDIT_ClearCompileError();
        // The run function passes its argument as a void pointer, hence the cast; the lambda turns
        // it back into a const text before use.
        CBF_RunOverText(c.line, [](void* p) { PER_CheckTypedLine(static_cast<const char*>(p)); }, const_cast<char*>(c.line));
        EXPECT_STREQ(EDIT_LastCompileError().key, c.key) << c.line;
    }
}

TEST_F(PerCompile, FuzzedDescriptionsCompileOrRaiseAndPassTwoStaysInsidePassOne) {
    const std::vector<std::string> seeds = {
        kSci,
        "BASE D:0x100\nGROUP 0--7 \"G\"\nLINE.WORD 0 \"R\"\nBIT 8.--15. \"H\" \"a\",\"b\"\nBIT 0 \"L\" \"x\"\n",
        "TREE \"t\"\nGROUP D:0 4\nOUT D:0x10 0x1\nBITFLD 0 0--1 \"A \" \"a\",\"b\"\nEVENTFLD.WORD 0 3 \"E \" \"e\"\nTREE.END\n",
        "CONFIG 24. 8\nWIDTH 8 12.\nGROUP D:0--0xF\nLINE.TBYTE 0 \"T\"\nBIT 16.--23. \"X\" \"q\"\nHEXMASK.LONG.WORD 4 0--7 2 1 \"M \"\n",
        "SGROUP \"s\"\nSET D:0 1\nGETX D:0 2\nCONSTX D:3 1 2\nWRITEBACK\nSETX D:1 0\nIF 1\nGROUP D:0--1\nTEXTLINE \"t\"\nTEXTFLD \"f,help\"\nBUTTON \"b\" \"PRINT 1\"\nELSE\nENDIF\n",
    };
    const std::vector<std::string> dictionary = {"GROUP D:0--3\n", "LINE ", "BIT ", "TREE.OPEN \"x\"\n", "TREE.END\n", "IF 1\n",
                                                 "ENDIF\n", "COPY\n", "\"a\",\"b\"", "--", "++", "HEXFLD 0 \"h\"\n", "SETCLRFLD 0 0 1 0 2 0 \"s\" \"a\"\n",
                                                 "MUNGING.LE\n", "ENDIAN.BE\n", "ASCII\n", "IN\n"};
    // Seeds that did not compile would send most mutants into early errors, and the comparison of
    // the two passes would hardly run.
    for (const std::string& s : seeds) ASSERT_EQ(Compile(s), "") << s;
    fuzz::Mutator mutator(0x9E2C0DE5u, seeds, dictionary);
    int compiled = 0;
    const int ran = fuzz::Run(mutator, seeds, {2000, std::chrono::seconds(6)}, [&](const std::string& text) {
        // Cuts a mutant at its first zero byte, so the text printed on a failure is the one that
        // was compiled.
        const std::string clean(text.c_str());   // the compile entry hands over a zero-terminated text
        const std::string key = Compile(clean);
        // Keys start with one or two "#"; any other text would not be a proper message key.
        EXPECT_TRUE(key.empty() || key[0] == '#') << fuzz::Escaped(clean);
        // A rejected text may have stopped before pass 2, so its counts say nothing.
        if (!key.empty()) return;
        ++compiled;
        const PerCompileCounts& c = PER_LastCompileCounts();
        // Pass 1 counts what pass 2 will need. A used number above the counted one would mean that
        // pass 2 went past what had been planned for it.
        for (int i = 0; i < 4; ++i) EXPECT_LE(c.used[i], c.counted[i]) << i << " " << fuzz::Escaped(clean);
    });
    // Far below the limit of 2000, since the time limit may end the run earlier on a slow machine.
    EXPECT_GT(ran, 100);
    EXPECT_GT(compiled, 20);   // pass 2 ran often enough to be checked
}

}  // namespace
