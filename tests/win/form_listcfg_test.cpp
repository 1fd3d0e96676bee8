// Column lists of the list windows and the standard field procedures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "win/form.h"

namespace {

// Each entry is cut down to its first word, so 8, 20 and left disappear, and the commas become
// single blanks. No blank follows the last word, unlike the lists that removing and inserting
// build.
TEST(FormColumnList, ToWordsKeepsTheKeywords) {
    char out[128];
    WIN_ListConfigToWords(out, "ADDRESS 8,DATA,SYMBOL 20 left");
    EXPECT_STREQ(out, "ADDRESS DATA SYMBOL");
    WIN_ListConfigToWords(out, "");
    EXPECT_STREQ(out, "");
}

// The name buffer works both ways: it brings in the entry to take out and returns the one that
// follows it. Of the numbers behind an entry the first survives, so A 1 2 comes back as A 1.
TEST(FormColumnList, RemoveTakesOutTheEntryAndNamesTheNextOne) {
    struct Case {
        const char* list;
        const char* name;
        const char* replacement;
        const char* buffer;
        const char* removed;
        const char* nextName;
    } cases[] = {
        {"A 1 2,B 3,C", "B", nullptr, "A 1 C ", "B", "C"},
        {"A 1 2,B 3,C", "C", nullptr, "A 1 B ", "C", "A"},       // the last one: the first follows
        {"A,B", "X", nullptr, "A B ", "X", ""},                    // not in the list
        {"A,B,C", "A", "B", "B C ", "B", ""},                       // the next name equals removed
    };
    for (const Case& c : cases) {
        char buffer[128], removed[32], name[32];
        // A fresh copy for each case, because the call overwrites name with the next entry.
        std::strcpy(name, c.name);
        EXPECT_EQ(WIN_ListConfigRemove(buffer, nullptr, c.list, removed, name, c.replacement), 1);
        EXPECT_STREQ(buffer, c.buffer) << c.list << " - " << c.name;
        EXPECT_STREQ(removed, c.removed);
        EXPECT_STREQ(name, c.nextName);
    }
    // An empty name returns 0, whereas a name that is missing from the list still returns 1.
    char buffer[16], removed[16], name[16] = "";
    EXPECT_EQ(WIN_ListConfigRemove(buffer, nullptr, "A", removed, name, nullptr), 0);
}

// The first list gives the overall order, the second the entries in use. B goes in behind A; then
// target moves on to B and current to C, the entry after B in the overall order.
TEST(FormColumnList, InsertPlacesTheMovingEntryBehindTheTarget) {
    char buffer[128], current[32] = "B", target[32] = "A";
    EXPECT_EQ(WIN_ListConfigInsert(buffer, "A,B,C,D", "A 1 2,C x", current, target, "B.: "), 1);
    EXPECT_STREQ(buffer, "A 1 B C ");
    EXPECT_STREQ(target, "B");
    EXPECT_STREQ(current, "C");

    char current2[32] = "D", target2[32] = "none";
    EXPECT_EQ(WIN_ListConfigInsert(buffer, "A,B,C,D", "A,C", current2, target2, "X"), 1);
    EXPECT_STREQ(buffer, "A C X ");          // no target: appended
    EXPECT_STREQ(current2, "A");             // after the last comes the first

    char empty[8] = "", target3[8] = "A";
    EXPECT_EQ(WIN_ListConfigInsert(buffer, "A", "A", empty, target3, nullptr), 0);
}

TEST(FormFieldProcedures, ShowTheVariable) {
    std::int32_t number = -12345;
    std::uint32_t hex = 0x1F;
    char text[] = "hello";
    std::int32_t entry = 1;
    FormField f{1, -1, -1, 0, 0, 10, nullptr, 0, 0, nullptr, nullptr, &number, nullptr};
    char buffer[64] = {};
    std::uint8_t state = 0;
    // The procedures return a character count and the test puts the terminator there, which also
    // cuts off what a longer earlier text left in the buffer.
    buffer[WIN_FieldDecimalText(&f, buffer, &state)] = 0;
    EXPECT_STREQ(buffer, "-12345.");
    f.variable = &hex;
    buffer[WIN_FieldHexText(&f, buffer, &state)] = 0;
    EXPECT_STREQ(buffer, "0x1F");
    f.variable = text;
    buffer[WIN_FieldStringText(&f, buffer, &state)] = 0;
    EXPECT_STREQ(buffer, "hello");
    f.variable = &entry;
    f.text = "zero,,two";
    buffer[WIN_FieldListEntryText(&f, buffer, &state)] = 0;
    EXPECT_STREQ(buffer, "");                // an empty entry
    entry = 2;
    buffer[WIN_FieldListEntryText(&f, buffer, &state)] = 0;
    EXPECT_STREQ(buffer, "two");
    entry = 7;
    buffer[WIN_FieldListEntryText(&f, buffer, &state)] = 0;
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WIN_FieldDecimalText(&f, nullptr, &state), 0);
}

}  // namespace
