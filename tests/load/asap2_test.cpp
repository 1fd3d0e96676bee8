// The ASAP2 reader: the containers it keeps its tables in, the tokenizer and the parsers on small
// description files, and the add-info entries the conversion makes of them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "load/asap2/containers.h"
#include "load/load_fixture.h"
#include "sym/sym_addinfo.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

// ---- Containers -------------------------------------------------------------------------------

int Height(const AvlNode* n) {
    // An empty subtree counts 0, so a single node has height 1.
    if (!n) return 0;
    const int l = Height(n->left), r = Height(n->right);
    return 1 + (l > r ? l : r);
}

// Turns a small number into a pointer value. The containers only store and return it, so it must
// never be dereferenced.
void* Word(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

TEST(Asap2Containers, MapBalancesRefusesDuplicatesAndWalksInOrder) {
    AvlMap* map = AVL_Create(AVL_CompareBytes);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(AVL_Insert(map, "a", Word(1)), 1);
    EXPECT_EQ(AVL_Insert(map, "b", Word(2)), 1);
    EXPECT_EQ(AVL_Insert(map, "c", Word(3)), 1);
    // Keys inserted in rising order would form a chain of height 3 in an unbalanced tree; one
    // rotation brings b to the top and leaves 2.
    EXPECT_EQ(Height(map->root), 2);
    EXPECT_STREQ(map->root->key, "b");
    // A refused duplicate returns 0 and changes neither the stored value, still 2, nor the count.
    EXPECT_EQ(AVL_Insert(map, "b", Word(9)), 0);
    EXPECT_EQ(AVL_Find(map, "b"), Word(2));
    EXPECT_EQ(AVL_Find(map, "d"), nullptr);
    EXPECT_EQ(map->count, 3u);

    // A visit that stops at the second entry sees exactly two.
    std::vector<std::string> seen;
    // The callback goes on with 1 and stops with 0. It has no captures, so the vector reaches it
    // through the user pointer.
    AVL_Walk(map, [](const char* key, void*, void* user) {
        auto* v = static_cast<std::vector<std::string>*>(user);
        v->push_back(key);
        return v->size() < 2 ? 1 : 0;
    }, &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

    // Many keys in every order of insertion stay balanced, and the iterator gives them sorted.
    static const char* const kKeys[] = {"m", "d", "x", "a", "f", "p", "z", "e", "g", "n", "q", "b", "y", "h", "o"};
    for (const char* k : kKeys) AVL_Insert(map, k, const_cast<char*>(k));
    // a and b are in the map already, so 13 of the 15 keys are new and the map holds 16. Four
    // levels have room for only 15 nodes, and a balanced tree of six needs at least 20, which
    // leaves exactly 5.
    EXPECT_LE(Height(map->root), 5);
    AvlIterator* it = AVL_IterCreate(map);
    std::string order;
    while (AVL_IterNext(it)) {
        // The iterator keeps its way down the tree on a stack, with the current node on top.
        const AvlNode* n = static_cast<const AvlNode*>(STACK_Top(it->path));
        order += n->key;
    }
    EXPECT_EQ(order, "abcdefghmnopqxyz");
    EXPECT_EQ(AVL_IterNext(it), 1);  // a finished iterator starts again at the first entry
    EXPECT_EQ(AVL_IterValue(it), Word(1));
    // Freed before the map whose nodes its path points to.
    AVL_IterFree(it);

    // A clear hands every entry to the destroy callback with the words.
    static int dropped = 0;
    // Static so that the lambda can use it without a capture, and set back here because its first
    // value is given only once per process, which matters when the test is repeated.
    dropped = 0;
    AVL_SetDestroy(map, [](const char*, void*, std::uint16_t w1, std::uint16_t w2) { dropped += w1 + w2; }, 1, 2);
    AVL_Free(map);
    // Each of the 16 entries is dropped once, and each adds the two words, 1 + 2.
    EXPECT_EQ(dropped, 3 * 16);
}

TEST(Asap2Containers, IteratorOverEmptyAndSingleMaps) {
    AvlMap* map = AVL_Create(AVL_CompareBytes);
    AvlIterator* it = AVL_IterCreate(map);
    EXPECT_EQ(AVL_IterNext(it), 0);
    EXPECT_EQ(AVL_IterValue(it), nullptr);
    AVL_Insert(map, "only", Word(7));
    // The iterator had already reported the end of the empty map. Asked again it starts over, so
    // it finds the entry inserted since then.
    EXPECT_EQ(AVL_IterNext(it), 1);
    EXPECT_EQ(AVL_IterValue(it), Word(7));
    EXPECT_EQ(AVL_IterNext(it), 0);
    AVL_IterFree(it);
    AVL_Free(map);
}

TEST(Asap2Containers, VectorGrowsAndStackPeeks) {
    PtrVector* v = VEC_Create(10, 10);
    EXPECT_EQ(VEC_Set(v, 10, Word(5)), 1);
    // Index 10 needs 11 slots, and the step of 10 on top gives 21. The count becomes 11, as the
    // slots skipped on the way belong to the vector and read as null.
    EXPECT_EQ(v->capacity, 21u);
    EXPECT_EQ(v->count, 11u);
    EXPECT_EQ(VEC_Get(v, 3), nullptr);
    EXPECT_EQ(VEC_Get(v, 10), Word(5));
    // Index 11 lies within the capacity but beyond the count, so it reads as null too.
    EXPECT_EQ(VEC_Get(v, 11), nullptr);
    for (std::uintptr_t i = 0; i < 11; ++i) ASSERT_EQ(VEC_Push(v, Word(100 + i)), 1);
    EXPECT_EQ(v->count, 22u);
    // 11 + 11 pushes make 22 items. The last push finds all 21 slots in use and adds the step of
    // 10, which gives 31.
    EXPECT_EQ(v->capacity, 31u);
    EXPECT_EQ(VEC_Get(v, 21), Word(110));
    // Replacing a slot and clearing pass the values to the callback.
    static std::uintptr_t sum = 0;
    sum = 0;
    VEC_SetCallback(v, [](void* item, std::uint16_t) { sum += reinterpret_cast<std::uintptr_t>(item); }, 0);
    VEC_Set(v, 10, Word(6));
    EXPECT_EQ(sum, 5u);
    VEC_Clear(v);
    // The replacement passed on the old 5. Clearing adds the 6 now in slot 10 and the pushed
    // values 100 to 110, which sum to 210 * 11 / 2 = 1155, so the total is 1166. Empty slots would
    // add nothing. The capacity falls back to its first size.
    EXPECT_EQ(sum, 5u + 6 + (100 + 110) * 11 / 2);
    EXPECT_EQ(v->count, 0u);
    EXPECT_EQ(v->capacity, 10u);
    VEC_Free(v);

    PtrStack* s = STACK_Create();
    // Taking from an empty stack gives null and is no error. Peek counts down from the top, where
    // 0 is the newest item, and gives null below the bottom.
    EXPECT_EQ(STACK_Pop(s), nullptr);
    STACK_Push(s, Word(1));
    EXPECT_EQ(STACK_Peek(s, 0), Word(1));
    EXPECT_EQ(STACK_Peek(s, 1), nullptr);
    STACK_Push(s, Word(2));
    EXPECT_EQ(STACK_Peek(s, 1), Word(1));
    EXPECT_EQ(STACK_Top(s), Word(2));
    EXPECT_EQ(STACK_Pop(s), Word(2));
    STACK_Free(s);
}

// ---- Reader and conversion --------------------------------------------------------------------

class Asap2 : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        SYM_ResetAddInfo();
        // Load reads these 60 rows back, so the area must be large enough that none of a command's
        // messages scrolls out.
        AREA_Resize(0, 200, 60);
    }
    void TearDown() override {
        SYM_ResetAddInfo();
        LoadFixture::TearDown();
    }
    // Loads the text; the command's result ("" or the key raised) and the lines it printed.
    std::string Load(const std::string& text, std::vector<std::string>* lines = nullptr) {
        const std::string file = dir + "/t.a2l";
        // The temporary stream is closed at the end of the statement, before the command opens the
        // file.
        std::ofstream(file, std::ios::binary) << text;
        // Removes the output of an earlier load, so the rows read below belong to this command
        // alone.
        AREA_Clear(0);
        const std::string r = Run("sYmbol.AddInfo.LOADASAP2 " + file);
        if (lines) {
            lines->clear();
            // Row 0 is the newest line, so counting down from 59 returns the messages in the order
            // they were printed. Unused rows are empty and left out.
            for (int j = 59; j >= 0; --j)
                if (std::string l = AREA_LineText(0, j); !l.empty()) lines->push_back(l);
        }
        return r;
    }
    static std::string Module(const std::string& body) {
        return "ASAP2_VERSION 1 31\n/begin PROJECT demo \"the demo\"\n/begin MODULE main \"\"\n" + body +
               "/end MODULE\n/end PROJECT\n";
    }
    static std::string Method(const std::string& name, const std::string& coeffs, const std::string& format = "%8.3",
                              const std::string& unit = "") {
        // Takes three lines of the file. The six coefficients a to f describe raw = (a*x*x + b*x +
        // c) / (d*x*x + e*x + f), so 0 2 0 0 0 1 means raw = 2 * x, and the value is 0.5 times the
        // raw number.
        return "/begin COMPU_METHOD " + name + " \"\" RAT_FUNC \"" + format + "\" \"" + unit + "\"\n COEFFS " + coeffs +
               "\n/end COMPU_METHOD\n";
    }
    static std::string Measurement(const std::string& name, const std::string& type, const std::string& conv,
                                   const std::string& extra) {
        // Takes three lines too, even with an empty extra, which leaves a blank line in the
        // middle.
        return "/begin MEASUREMENT " + name + " \"long id\" " + type + " " + conv + " 1 0 -100 100\n" + extra +
               "\n/end MEASUREMENT\n";
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        return all;
    }
    static double Real(SoftFloat f) {
        // Zero-filled and one longer than the longest text, so the result is terminated before it
        // is converted. The way through text lets the tests compare with ordinary doubles.
        char text[FLOAT_FORMAT_MAX + 1] = {};
        FLOAT_FormatDefault(text, f);
        return std::stod(text);
    }
};

TEST_F(Asap2, ConvertsObjectsIntoScaledRanges) {
    const std::string text = Module(
        Method("half", "0 2 0 0 0 1", "%8.3", "V") + Method("plain", "0 1 0 0 0 1") + Method("volts", "0 1 0 0 0 1", "%8.3", "V") +
        "/begin COMPU_METHOD tabbed \"\" TAB_INTP \"%6.2\" \"degC\" COMPU_TAB_REF ramp /end COMPU_METHOD\n"
        "/begin COMPU_TAB ramp \"\" TAB_INTP 2 0 10 100 110 /end COMPU_TAB\n"
        "/begin RECORD_LAYOUT map_layout NO_AXIS_PTS_X 1 UBYTE FNC_VALUES 2 SWORD COLUMN_DIR DIRECT /end RECORD_LAYOUT\n"
        "/begin RECORD_LAYOUT fnc_only FNC_VALUES 1 UWORD COLUMN_DIR DIRECT /end RECORD_LAYOUT\n" +
        Measurement("speed", "UWORD", "half", "ARRAY_SIZE 4 ECU_ADDRESS 0x1000") +
        Measurement("identity", "UWORD", "plain", "ECU_ADDRESS 0x1100") +
        Measurement("level", "UWORD", "volts", "ECU_ADDRESS 0x1200") +
        Measurement("temp", "UBYTE", "tabbed", "ECU_ADDRESS 0x1300 READ_ONLY") +
        "/begin CHARACTERISTIC curve \"\" CURVE 0x2000 map_layout 0 half -10 10\n"
        " /begin AXIS_DESCR STD_AXIS none half 8 0 100 /end AXIS_DESCR\n/end CHARACTERISTIC\n"
        "/begin AXIS_PTS axis \"\" 0x3000 none fnc_only 0 half 4 0 10 /end AXIS_PTS\n");
    std::vector<std::string> lines;
    ASSERT_EQ(Load(text, &lines), "") << Joined(lines);
    // The count includes the rejected axis: four measurements, the curve and the axis make 6.
    EXPECT_EQ(lines, (std::vector<std::string>{"Identifier axis not accepted because to complex record layout.",
                                               "ASAP2 file with 6 identifiers loaded with warnings."}));
    // The address looked up may lie anywhere in the range, while start and end are the limits the
    // entry must have, with end as the last byte that belongs to it.
    struct Case {
        std::uint32_t at, start, end;
        double factor, offset;
        const char* format;
    };
    // Four words from 0x1000 end at 0x1000 + 4 * 2 - 1 = 0x1007. The curve's values start behind
    // the one count byte at 0x2000, and 8 words from 0x2001 end at 0x2010. The table pairs 0 to 10
    // and 100 to 110 give factor (110 - 10) / (100 - 0) = 1 and offset 10.
    const Case cases[] = {
        {0x1004, 0x1000, 0x1007, 0.5, 0, "%8.3 V"},   // array of four words, f / b
        {0x1200, 0x1200, 0x1201, 1, 0, "%8.3 V"},     // the identity, but with a unit
        {0x1300, 0x1300, 0x1300, 1, 10, "%6.2 degC"}, // the table's two pairs
        {0x2001, 0x2001, 0x2010, 0.5, 0, "%8.3 V"},   // FNC_VALUES behind a byte, 8 axis points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const AddInfoEntry* e = SYM_FindAddInfoAt(c.at);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(SYM_AddInfoRuleOf(*e), SYM_AI_SCALED);
        EXPECT_EQ(e->start, c.start);
        EXPECT_EQ(e->end, c.end);
        EXPECT_EQ(e->accessClass, 0x3F100000u);
        EXPECT_DOUBLE_EQ(Real(e->factor), c.factor);
        EXPECT_DOUBLE_EQ(Real(e->offset), c.offset);
        EXPECT_EQ(e->text1, c.format);
    }
    EXPECT_EQ(SYM_FindAddInfoAt(0x1100), nullptr);  // the identity with a plain format adds nothing
    // This is the count byte in front of the curve's values, which the range must leave out; the
    // address after it is the rejected axis.
    EXPECT_EQ(SYM_FindAddInfoAt(0x2000), nullptr);
    EXPECT_EQ(SYM_FindAddInfoAt(0x3000), nullptr);
}

TEST_F(Asap2, RejectsObjectsOneByOneAndPassesOverVerbalTables) {
    const std::string text = Module(
        "/begin COMPU_METHOD words \"\" TAB_VERB \"%4\" \"\" COMPU_TAB_REF names /end COMPU_METHOD\n" +
        Method("half", "0 2 0 0 0 1") + Method("square", "1 0 0 0 0 1") +
        Measurement("state", "UBYTE", "words", "ECU_ADDRESS 0x100") +
        Measurement("nowhere", "UBYTE", "half", "") +
        Measurement("unnamed", "UBYTE", "missing", "ECU_ADDRESS 0x200") +
        Measurement("curved", "UBYTE", "square", "ECU_ADDRESS 0x300") +
        "/begin CHARACTERISTIC nolayout \"\" VALUE 0x400 absent 0 half 0 1 /end CHARACTERISTIC\n");
    std::vector<std::string> lines;
    ASSERT_EQ(Load(text, &lines), "") << Joined(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "warning in line 10:COMPU_METHOD square: no linear relation.",
                         "Identifier curved not accepted because no linear relation.",
                         "Identifier nolayout not accepted because invalid record layout.",
                         "Identifier nowhere not accepted because invalid ECU address.",
                         "Identifier unnamed not accepted because no linear relation.",
                         "ASAP2 file with 5 identifiers loaded with warnings."}));
}

TEST_F(Asap2, ReaderCases) {
    const std::string half = Method("half", "0 2 0 0 0 1", "%8.3", "V");
    const std::string speed = Measurement("speed", "UWORD", "half", "ECU_ADDRESS 0x1000");
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;  // a syntax error shows once and ends the command without the count
        std::uint32_t entryAt;  // an address that must have an entry, 0 for none
    };
    const Case cases[] = {
        {"no version", "/begin PROJECT p /begin MODULE m\n" + half + speed + "/end MODULE /end PROJECT\n",
         {"ASAP2 file with 1 identifiers loaded."}, 0x1000},
        {"no project", "ASAP2_VERSION 1 31\n/begin MODULE m\n" + half + speed + "/end MODULE\n",
         {"ASAP2 file with 0 identifiers loaded."}, 0},
        {"module closed as project",
         "ASAP2_VERSION 1 31\n/begin PROJECT p\n/begin MODULE m\n" + half + speed + "/end PROJECT\n" + speed,
         {"syntax error in line 10:tag hierarchy error."}, 0x1000},
        {"quoted identifier and escaped quote",
         Module(half + "/begin MEASUREMENT speed \"a long \\\"quoted\\\" id\" UWORD half 1 0 0 1 ECU_ADDRESS 0x1000\n/end MEASUREMENT\n"),
         {"ASAP2 file with 1 identifiers loaded."}, 0x1000},
        {"comments separate tokens, in strings too",
         Module(half + "/begin MEASUREMENT speed \"x /* \" dropped */ id\"/*c*/UWORD/**/half 1 0 0 1\nECU_ADDRESS/*\n*/0x1000\n/end MEASUREMENT\n"),
         {"ASAP2 file with 1 identifiers loaded."}, 0x1000},
        {"UINT is no data type", Module(half + Measurement("speed", "UINT", "half", "ECU_ADDRESS 0x1000")),
         {"warning in line 7:unknown data type.", "warning in line 7:syntax error.",
          "ASAP2 file with 0 identifiers loaded with warnings."}, 0},
        {"duplicate keeps the first", Module(half + speed + Measurement("speed", "UWORD", "half", "ECU_ADDRESS 0x5000")),
         {"ASAP2 file with 1 identifiers loaded."}, 0x1000},
        {"complex layout",
         Module(half + "/begin RECORD_LAYOUT both FNC_VALUES 1 UWORD COLUMN_DIR DIRECT AXIS_PTS_X 2 UBYTE INCR DIRECT\n/end RECORD_LAYOUT\n"
                       "/begin CHARACTERISTIC c \"\" VALUE 0x2000 both 0 half 0 1 /end CHARACTERISTIC\n"),
         {"warning in line 8:komplex record structure not supportet 'both'.",
              "Identifier c not accepted because invalid record layout.",
              "ASAP2 file with 1 identifiers loaded with warnings."}, 0},
        {"layout positions and address kinds",
         Module("/begin RECORD_LAYOUT twice FNC_VALUES 1 UWORD COLUMN_DIR DIRECT RESERVED 1 UBYTE /end RECORD_LAYOUT\n"
                "/begin RECORD_LAYOUT indirect FNC_VALUES 1 UWORD COLUMN_DIR PBYTE /end RECORD_LAYOUT\n"
                "/begin RECORD_LAYOUT odd SRC_ADDR 1 FNC_VALUES 1 INT COLUMN_DIR DIRECT /end RECORD_LAYOUT\n"),
         {"warning in line 4:item position already exists.", "warning in line 5:unknown adress type PBYTE.",
              "warning in line 6:unknown identifier 'SRC_ADDR'.", "warning in line 6:unknown identifier '1'.",
              "warning in line 6:unknown data type INT.", "ASAP2 file with 0 identifiers loaded with warnings."}, 0},
        {"unknown options and blocks",
         Module(half + "/begin MEASUREMENT speed \"\" UWORD half 1 0 0 1 ECU_ADDRESS 0x1000 BIT_MASK 0xFF\n"
                       "/begin ANNOTATION /end ANNOTATION /begin IF_DATA x /begin inner /end inner /end IF_DATA\n/end MEASUREMENT\n"),
         {"warning in line 7:unknown identifier BIT_MASK.", "warning in line 7:unknown identifier 0xFF.",
              "warning in line 8:unknown tag IF_DATA.", "ASAP2 file with 1 identifiers loaded with warnings."}, 0x1000},
        {"bad array size", Module(half + Measurement("speed", "UWORD", "half", "ARRAY_SIZE x ECU_ADDRESS 0x1000")),
         {"warning in line 8:syntax error in number.", "warning in line 8:syntax error.",
          "ASAP2 file with 0 identifiers loaded with warnings."}, 0},
        {"tag without a name", Module(half + speed) + "/begin",
         {"syntax error in line 12:tag identifier name expected."}, 0x1000},
        {"line too long", Module(half + speed) + std::string(50000, 'x') + "\n",
         {"syntax error in line 12:buffer overflow."}, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share their addresses, so an entry left by the case before would satisfy or
        // spoil the check of this one.
        SYM_ResetAddInfo();
        std::vector<std::string> lines;
        Load(c.text, &lines);
        EXPECT_EQ(lines, c.lines) << Joined(lines);
        // Cases that expect no entry are checked at 0x1000, the address that speed uses.
        if (c.entryAt) EXPECT_NE(SYM_FindAddInfoAt(c.entryAt), nullptr);
        else EXPECT_EQ(SYM_FindAddInfoAt(0x1000), nullptr);
    }
}

TEST_F(Asap2, MissingFileShowsTheFileLayersMessage) {
    // A missing file doesn't make the command itself fail: its result is empty, and the error is
    // seen only in the help key of the message line.
    EXPECT_EQ(Run("sYmbol.AddInfo.LOADASAP2 " + dir + "/absent.a2l"), "");
    EXPECT_EQ(WIN_MessageHelpKey(), "#FILE_ERRNFD");
}

TEST_F(Asap2, FuzzedDescriptionsNeverBreakTheReader) {
    const std::string half = Method("half", "0 2 0 0 0 1", "%8.3", "V");
    // Two well-formed files to start from, which together reach the measurement, layout, table,
    // method, characteristic and axis parsers.
    const std::vector<std::string> seeds = {
        Module(half + Measurement("speed", "UWORD", "half", "ARRAY_SIZE 4 ECU_ADDRESS 0x1000")),
        Module("/begin RECORD_LAYOUT l NO_AXIS_PTS_X 1 UBYTE FNC_VALUES 2 SWORD COLUMN_DIR DIRECT /end RECORD_LAYOUT\n"
               "/begin COMPU_TAB t \"\" TAB_INTP 2 0 10 100 110 /end COMPU_TAB\n"
               "/begin COMPU_METHOD m \"\" TAB_INTP \"%6.2\" \"\" COMPU_TAB_REF t /end COMPU_METHOD\n"
               "/begin CHARACTERISTIC c \"x\" CURVE 0x2000 l 0 m 0 1 /begin AXIS_DESCR STD_AXIS n m 8 0 1 "
               "FIX_AXIS_PAR_DIST 0 1 8 /end AXIS_DESCR /end CHARACTERISTIC\n"
               "/begin AXIS_PTS a \"\" 0x3000 n l 0 m 4 0 1 /end AXIS_PTS\n"),
    };
    // The extra tokens let the mutator insert whole keywords, quotes and comment marks, which
    // single changed bytes would seldom produce.
    fuzz::Mutator mutator(45, seeds, {"/begin ", "/end ", "\"", "\\", "/*", "*/", " MODULE ", " PROJECT ", " MEASUREMENT ",
                                      " CHARACTERISTIC ", " AXIS_DESCR ", " RECORD_LAYOUT ", " COMPU_TAB ", " 0x", "\n"});
    const int ran = fuzz::Run(mutator, seeds, {300, std::chrono::seconds(5)}, [&](const std::string& input) {
        // Starts each input with an empty table, so entries don't pile up over the run.
        SYM_ResetAddInfo();
        const std::string r = Load(input);
        // Only these two results are accepted; another key raised by the command fails the test
        // and is printed.
        EXPECT_TRUE(r.empty() || r == "(quiet)") << r;
    });
    // The time limit may end the run early, but at least as many inputs as there are seeds must
    // have been tried.
    EXPECT_GE(ran, static_cast<int>(seeds.size()));
}

}  // namespace
