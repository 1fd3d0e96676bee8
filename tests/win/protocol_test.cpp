// The display-list protocol's reader against lists of known bytes: which opcodes continue, which
// end a list, which are not in the table, and how many operand bytes each form of each opcode
// owns. The bytes are written out here rather than taken from the header, so that a wrong
// constant there shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "win/display/protocol.h"

namespace {

// An opcode in neither set, such as 4 or 70, is expected to be Unknown, so the loop fixes the kind
// of all 256 byte values.
TEST(DisplayProtocol, OpcodeKinds) {
    const std::set<int> continuing = {5, 8, 17, 18, 19, 21, 31, 32, 33, 34, 37, 39,
                                      44, 45, 49, 50, 56, 60, 61, 62, 66, 67, 68};
    const std::set<int> ending = {0,  1,  2,  3,  13, 14, 20, 22, 30, 35, 36, 38, 40, 41, 42, 43,
                                  46, 47, 48, 51, 52, 53, 54, 55, 57, 58, 59, 63, 64, 65, 69, 255};
    for (int op = 0; op < 256; ++op) {
        const DlKind want = continuing.count(op) ? DlKind::Continues : ending.count(op) ? DlKind::Ends : DlKind::Unknown;
        EXPECT_EQ(DL_OpcodeKind(op), want) << op;
        if (want != DlKind::Unknown) continue;
        // Nothing tells the length of an opcode outside the table, whatever follows it.
        const std::uint8_t end[4] = {13, 13, 13, 13};
        // Four readable bytes follow, so a false result comes from the opcode and not from a list
        // that ran out.
        DlReader r(end, sizeof end);
        EXPECT_FALSE(DL_SkipOperands(r, op)) << op;
    }
    // The opcode is passed as an int, so the lookup must also answer for values just outside a
    // byte on both sides.
    EXPECT_EQ(DL_OpcodeKind(-1), DlKind::Unknown);
    EXPECT_EQ(DL_OpcodeKind(256), DlKind::Unknown);
}

// The largest size_t, which no operand count listed here can equal; the list's size takes its
// place before the comparison.
constexpr std::size_t kRest = std::numeric_limits<std::size_t>::max();

struct LengthCase {
    const char* what;
    std::vector<int> ops;   // the opcode and its operands
    std::size_t operands;   // bytes the operands own; kRest: the rest of the list
    // Display version handed to the reader. Cases that leave it out get 66; the child window
    // without the header-form byte sets 40, since the version decides whether that byte is
    // present.
    int version = 66;
};

// Lets the tables mix numbers and characters without casts. The cast keeps the low eight bits, so
// entries have to stay within 0 to 255.
std::vector<std::uint8_t> Bytes(const std::vector<int>& v) {
    std::vector<std::uint8_t> b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// The child-window description: slot 1, shown, icon text "i", creation flags 0x0008 (a header
// form), the rest of the fixed block, [header-form lines 2], title "T", 0 entries.
std::vector<int> Child(bool headerFormLines = true) {
    std::vector<int> v = {30, 1, 0, 255, 'i', 0, 0x08, 0};
    // Eighteen bytes follow the two flag bytes, each with a value equal to its offset in the fixed
    // block, so a field read at the wrong offset shows as a wrong number.
    for (int i = 2; i < 20; ++i) v.push_back(i);
    if (headerFormLines) v.push_back(2);
    // int{'T'} gives the braced list a single type, which the loop needs to deduce it.
    for (int x : {int{'T'}, 0, 0}) v.push_back(x);
    return v;
}

std::vector<int> Palette() {
    std::vector<int> v = {67, 1};
    v.resize(2 + 768, 7);
    return v;
}

TEST(DisplayProtocol, EachFormReadsToItsExactLength) {
    // Where a byte among the operands decides what follows, its values get separate cases. In
    // opcode 34 the bits 1 and 2 of the second operand each add one byte: 3 gives four operand
    // bytes, 1 or 2 gives three, and 0 gives two.
    const LengthCase cases[] = {
        {"init", {0}, 0},
        {"shut down", {1, 5}, 1},
        {"configuration line", {2, 'A', '=', 0}, 3},
        {"query", {3}, 0},
        {"paint with a position", {5, 'a', 2, 1, 2, 'b', 4}, 6},
        {"paint with a 16-bit attribute, a run and an escape", {5, 1, 247, 1, 2, 3, 3, 'x', 0, 2, 4}, 10},
        {"input mode", {8, 0x10}, 1},
        {"frame size alone in its list", {17, 80, 25}, 2},
        {"frame size with position and state", {17, 80, 25, 2, 1, 5, 0, 2}, 7},
        {"list length", {18, 0, 0, 9, 0}, 4},
        {"hint", {19, 255, 'h', 0}, 3},
        {"menu owns the rest", {20, 1, 2, 3}, kRest},
        {"status layout", {21, 255, 0, 255, 3, 4, 0}, 6},
        {"status part", {21, 0, 0, 'i', 0}, 4},
        {"file dialog", {22, 3, 'f', 0, 'a', 0, 0, 'c', 0}, 8},
        {"child window with header-form lines", Child(), 29},
        {"child window on a display without header forms", Child(false), 28, 40},
        {"window contents", {31, 1, 'a', 4}, 3},
        {"main softkeys", {32, 12, 'a', 0, 0x8C, 'b', 0, 0}, 7},
        {"no softkeys", {32, 0}, 1},
        {"scroll bar with values", {33, 1, 1, 10, 0, 2, 0, 3, 0}, 8},
        {"scroll bar with zoom and values", {33, 1, 0x22, 1, 10, 0, 2, 0, 3, 0}, 9},
        {"scroll bar off", {33, 1, 0x41}, 2},
        {"scroll bar disabled", {33, 1, 0x82}, 2},
        {"scroll bar with zoom, disabled", {33, 1, 0x21, 0x82}, 3},
        {"fixed parts, both", {34, 1, 3, 2, 1}, 4},
        {"fixed columns only", {34, 1, 1, 2}, 3},
        {"header lines only", {34, 1, 2, 1}, 3},
        {"no fixed parts", {34, 1, 0}, 2},
        {"close child", {35, 4}, 1},
        {"command line, all parts", {36, 7, 'p', 0, 't', 0, 5}, 6},
        {"command line, caret only", {36, 4, 9}, 2},
        {"message line", {37, 0, 'm', 4}, 3},
        {"handshake", {38}, 0},
        {"local menu", {39, 1, 2, 0, 0, 'a', 0, 0x82, 0, 0, 0, 0}, 11},
        {"empty local menu", {39, 1, 0}, 2},
        {"editor, one chunk", {40, 1, 3, 5, 0, 0, 0, 1, 0, 0, 0, 'a', 0}, 12},
        {"editor, further chunk", {40, 1, 0, 'x', 0}, 4},
        {"editor, position", {40, 1, 4, 2, 1, 7, 0}, 6},
        {"editor, mode", {40, 1, 9, 'm', 0}, 4},
        {"editor, replace line", {40, 1, 6, 'l', 0}, 4},
        {"editor, text request", {40, 1, 16}, 2},
        {"edit field shown", {41, 1, 1, 3, 4, 20, 0}, 6},
        {"edit field hidden", {41, 1, 0}, 2},
        {"focus", {42}, 0},
        {"query placements", {43}, 0},
        {"title state", {44, 1, 1}, 2},
        {"title state with a title", {44, 1, 0x81, 'T', 0}, 4},
        {"window softkeys", {45, 1, 12, 'a', 0, 0}, 5},
        {"clipboard copy", {46, 'c', 0}, 2},
        {"window resize", {47, 1, 3, 40, 12}, 4},
        {"window raise", {47, 1, 4}, 2},
        {"page list", {48, 2, 'a', 0, 1, 'b', 0, 0}, 7},
        {"form controls", {49, 1, 5, 1, 2, 3, 4, 'L', 0, 6, 1, 2, 3, 4, 0, 0}, 15},
        {"form controls, continued", {49, 1, 5, 1, 2, 3, 4, 'L', 0, 255}, 9},
        {"form update", {50, 1, 1, 0, 0, 1, 8, 1, 0, 0, 10, 20, 6, 2, 0, 0, '1', 0, 0}, 18},
        {"drag text", {51, 1, 'd', 0}, 3},
        {"toolbar owns the rest", {52, 1, 0, 0}, kRest},
        {"toolbar shown", {53, 1, 0}, 2},
        {"paste", {54, 1}, 1},
        {"help viewer", {55, 2, 1, 'h', 0, 'k', 0}, 6},
        {"caption", {56, 'c', 0}, 2},
        {"cursor", {57}, 0},
        {"owner window", {58, 4, 3, 2, 1}, 4},
        {"clipboard data", {59, 1, 'r', 0}, 3},
        {"flash", {60}, 0},
        {"progress percentage", {61, 40, 'l', 0}, 3},
        {"progress moving", {61, 254, 50, 30, 0}, 4},
        {"progress cleared", {61, 255, 0}, 2},
        {"column stops", {62, 1, 8, 254, 255}, 4},
        {"manual viewer", {63, 't', 0}, 2},
        {"tab size", {64, 4}, 1},
        {"accepted", {65, 0}, 1},
        {"file history", {66, 'a', 0, 'b', 0, 0}, 5},
        {"palette", Palette(), 769},
        {"tooltip", {68, 1, 1, 2, 3, 4, 5, 't', 0}, 8},
        {"tooltip removed", {68, 1, 0, 0, 0, 0, 0, 0}, 7},
        {"character set", {69, 1, 0}, 2},
        {"status text", {255, 'x', 0}, 2},
    };
    std::set<int> covered;
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.what);
        covered.insert(c.ops[0]);
        std::vector<std::uint8_t> list = Bytes(c.ops);
        // The end code gives a reader that goes too far something to swallow, so an overrun shows
        // in the position instead of stopping at the end of the data.
        list.push_back(13);
        DlReader r(list.data(), list.size(), c.version);
        ASSERT_TRUE(DL_SkipOperands(r, r.U8()));
        // The position counts from the start of the list, so the opcode adds one: opcode 60,
        // without operands, must stop at 1.
        EXPECT_EQ(r.at, c.operands == kRest ? list.size() : 1 + c.operands);
        // Cut short anywhere inside the operands, the list is malformed. (The frame size takes its
        // form from the list's length, and the rest of a list cannot be short.)
        if (c.operands == kRest || c.ops[0] == 17) continue;
        // The end code is dropped first, then one more byte per round until the opcode stands
        // alone. The configuration line, five bytes with its end code, is tried with 3, 2 and 1
        // bytes.
        for (std::size_t cut = 1; cut <= c.operands; ++cut) {
            DlReader t(list.data(), list.size() - 1 - cut, c.version);
            EXPECT_FALSE(DL_SkipOperands(t, t.U8())) << "cut by " << cut;
        }
    }
    covered.insert({13, 14});   // the end codes, behind every case
    for (int op = 0; op < 256; ++op) {
        // Holds in both directions: an opcode added to the table without a case above fails here,
        // and so does a case for an opcode the table lacks.
        EXPECT_EQ(covered.count(op) == 1, DL_OpcodeKind(op) != DlKind::Unknown) << op;
    }
}

TEST(DisplayProtocol, FieldsOfTheConditionalLayouts) {
    const std::vector<std::uint8_t> child = Bytes(Child());
    // The Read functions start at the operands, so the opcode is stepped over by hand.
    DlReader r(child.data() + 1, child.size() - 1);
    DlChildWindow c;
    DL_ReadChildWindow(r, c);
    EXPECT_EQ(c.iconText, "i");
    EXPECT_EQ(c.Field16(DL_CHILD_FLAGS), 0x08);
    EXPECT_EQ(c.Field(DL_CHILD_OPTION1), 2);
    // Sixteen-bit fields have the low byte first: offsets 12 and 13 hold 12 and 13, which makes 12
    // + 13 * 256 = 3340.
    EXPECT_EQ(c.Field16(DL_CHILD_X), 12 | 13 << 8);
    EXPECT_EQ(c.Field(DL_CHILD_HEADER), 19);
    EXPECT_EQ(c.headerFormLines, 2);
    EXPECT_EQ(c.title, "T");

    // 0x21 carries the zoom, here 1, and announces that the code follows in a byte of its own,
    // 0x82. A disabled bar has no values, so the three bytes are complete.
    const std::vector<std::uint8_t> bar = {1, 0x21, 0x82};
    DlReader b(bar.data(), bar.size());
    DlScrollBar s;
    DL_ReadScrollBar(b, s);
    EXPECT_EQ(s.zoom, 1);
    EXPECT_EQ(s.code, DL_SCROLL_DISABLED | DL_SCROLL_VERTICAL);
    EXPECT_FALSE(s.HasValues());

    // The first item is 1, 0, 0, 3 and ends with its state; the second is 8, 1, 0, 0, 10, 20 and
    // ends with its two bar bytes. The list closes with 255 where a finished one has 0, and that
    // sets the continued flag.
    const std::vector<std::uint8_t> updates = {1, 0, 0, 3, 8, 1, 0, 0, 10, 20, 255};
    DlReader u(updates.data(), updates.size());
    std::vector<DlStateItem> items;
    bool continued = false;
    DL_ReadStateItems(u, items, &continued);
    EXPECT_TRUE(continued);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].state, 3);
    EXPECT_EQ(items[1].index, 1);
    EXPECT_EQ(items[1].bar[1], 20);

    const std::vector<std::uint8_t> editor = {1, 7, 0};
    DlReader e(editor.data(), editor.size());
    DlEditor ed;
    DL_ReadEditor(e, ed);
    EXPECT_TRUE(e.bad);   // a sub-code outside the table has no known length
}

}  // namespace
