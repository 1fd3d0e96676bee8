// The online manual: key packing, the database the generator builds, lookups, message rendering
// with the marker, opening (and unpacking) the manual, and the reverse lookup.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/config.h"
#include "core/error.h"
#include "core/files/packed_fixture.h"
#include "core/help/help.h"
#include "core/help/help_build.h"
#include "win/window_system.h"
#include "core/timing.h"
#include "expr/scan_tables.h"

namespace {

// Messages shown through the sink. Collect is a plain function without a fixture to refer to, so
// the list is global and SetUp clears it.
std::vector<std::string> g_shown;
void Collect(const char* text) { g_shown.push_back(text); }

// Seven keys of different kinds. A semicolon starts a comment, a leading bar continues the topic
// above, {n:name} marks an inserted string and \{ is a plain brace. The last key is longer than
// the index can hold.
const char* kSource = R"(; a small manual
#FILE_ERRNFD       file not found
##cbf_valtoolarge  value too large
#com_ins           cannot open {48:name} for {5:mode}\{x}
_noinfo            no information available
:help.a            help on the A command
_topic             first line
| second line
| third line
#ABCDEFGHIJKLMNOPQRS  seventeen and more
)";

// The manual is global state, so it is reset on both sides of a test. The helpers build a database
// from source text, open it as man.zq7 and look keys up in it.
class Help : public FileLayerTest {
  protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        HELP_Reset();
        g_shown.clear();
        // Set after the reset; the unpacking test keeps the same order when it resets in the
        // middle.
        WIN_SetMessageSink(Collect);
    }
    void TearDown() override {
        HELP_Reset();
        FileLayerTest::TearDown();
    }
    // Returns a string, which WriteFile takes directly and which tests can patch byte by byte.
    std::string Database(const std::string& source) {
        std::vector<std::uint8_t> db;
        std::string error;
        EXPECT_TRUE(HELP_BuildDatabase(source, &db, &error)) << error;
        return std::string(db.begin(), db.end());
    }
    void Open(const std::string& source = kSource) {
        WriteFile(dir / "man.zq7", Database(source));
        // A failed assertion returns from this helper only, and the calling test goes on.
        ASSERT_EQ(HELP_OpenManualFile((dir / "man.zq7").c_str()), 1);
    }
    // Besides returning the text, the lookup renders it into the message line, which some tests
    // read afterwards. The result is 1 for a text found, 0 for an unknown key and -1 without a
    // manual.
    std::string Message(const char* key, int* result = nullptr) {
        std::string text;
        int r = HELP_LookupMessage(key, &text);
        if (result) *result = r;
        return text;
    }
    // The lookup takes no argument and works on the current key, so that has to be set first. On
    // success HELP_TopicPosition gives the place of the text.
    int Lookup(const char* key) {
        HELP_SetCurrentKey(key);
        return HELP_LookupKey();
    }
};

TEST(HelpKey, KindsAndPacking) {
    // The kind comes from the leading mark. Names without one of the three marks are kind 0, and
    // "!!" introduces literal text that is never looked up.
    EXPECT_EQ(HELP_KeyKind("##x"), 2);
    EXPECT_EQ(HELP_KeyKind("#x"), 1);
    EXPECT_EQ(HELP_KeyKind("_x"), 3);
    EXPECT_EQ(HELP_KeyKind(":help.a"), 0);
    EXPECT_EQ(HELP_KeyKind("!!text"), -1);

    std::uint8_t a[HELP_PACKED_KEY], b[HELP_PACKED_KEY];
    ASSERT_TRUE(HELP_PackKey("#FILE_ERRNFD", a));
    ASSERT_TRUE(HELP_PackKey("#file_errnfd", b));
    // Letters are folded to upper case when packed, so both spellings give the same bytes.
    EXPECT_EQ(std::memcmp(a, b, HELP_PACKED_KEY), 0);
    // Kind 1 in the top two bits, then 'F' - 32 = 38 and 'I' - 32 = 41 in six bits each.
    EXPECT_EQ(a[0], 1 << 6 | 38);
    // The first character fills the rest of byte 0, so the second takes the top six bits of byte
    // 1. The shift drops two bits that belong to the third.
    EXPECT_EQ(a[1] >> 2, 41);
    // The original case is lost in packing, so the key comes back in capitals.
    EXPECT_EQ(HELP_UnpackKey(a), "#FILE_ERRNFD");
    ASSERT_TRUE(HELP_PackKey("##cbf_valtoolarge", a));
    EXPECT_EQ(HELP_UnpackKey(a), "##CBF_VALTOOLARGE");
    ASSERT_TRUE(HELP_PackKey(":help.a", a));
    EXPECT_EQ(HELP_UnpackKey(a), ":HELP.A");
    // Only 17 name characters count.
    ASSERT_TRUE(HELP_PackKey("#ABCDEFGHIJKLMNOPQ", a));
    ASSERT_TRUE(HELP_PackKey("#ABCDEFGHIJKLMNOPQRSTUVW", b));
    // Two bits of kind and 17 characters of six bits make 104 bits. That is the 13 bytes that
    // stand before the 3-byte position in a 16-byte index record.
    EXPECT_EQ(std::memcmp(a, b, HELP_PACKED_KEY), 0);

    // A character is stored as its code minus 32 in six bits, which covers 0x20 to 0x5F. The
    // backquote is 0x60 and would need 64, and a tab lies below the range. Lower-case letters fit
    // only because they are folded. The length limit counts the mark as well: 25 characters pass
    // and 26 do not, even though only 17 of the name are kept.
    const char* never[] = {"#ABCDEFGHIJKLMNOPQRSTUVWXY" /* 26 */, "#a b", "#a`", "#a{", "#a|",
                           "#a~", "#a\x7F", "#\xC4x", "#a\tb"};
    for (const char* key : never) EXPECT_FALSE(HELP_PackKey(key, a)) << key;
    EXPECT_TRUE(HELP_PackKey("#ABCDEFGHIJKLMNOPQRSTUVWX", a));  // 25 characters
}

TEST(HelpBuild, RefusesWhatTheIndexCannotHold) {
    const std::pair<const char*, const char*> cases[] = {
        {"#a one\n#A two\n", "line 2"},
        {"#ABCDEFGHIJKLMNOPQx one\n#abcdefghijklmnopqY two\n", "line 2"},
        {"; c\n#bad key text\n#ok fine\n#a{b\n", "line 4"},
        {"#x {0}\n", "line 1"},
        {"#x {10}\n", "line 1"},
        {"#x {128}\n", "line 1"},
        {"| orphan\n", "line 1"},
        {"# text\n", "line 1"},
        {"#ABCDEFGHIJKLMNOPQRSTUVWXYZ toolong\n", "line 1"},
    };
    for (const auto& [source, where] : cases) {
        std::vector<std::uint8_t> db;
        std::string error;
        EXPECT_FALSE(HELP_BuildDatabase(source, &db, &error)) << source;
        // The message has to point at the faulty line, not merely refuse the source.
        EXPECT_NE(error.find(where), std::string::npos) << source << ": " << error;
    }
}

// Topic files: keys the index cannot tell apart, links to no topic, text without a topic.
TEST(HelpBuild, RefusesFaultyTopics) {
    // A valid start page put in front of most cases, so that each is refused for its own fault
    // alone. The last case leaves it out, because its absence is the fault.
    const std::string generic = "= G\n@ _generic Start\nThe start page.\n";
    const std::pair<std::string, const char*> cases[] = {
        {generic + "@ :a.b A.B\nOne.\n@ :A.B Again\nTwo.\n", "t.txt: line 6: the key ':A.B' is held twice"},
        {generic + "@ :a.b,#msg A.B\nOne.\n", "the key '#msg' is held twice"},   // a message's key
        {generic + "@ :a.b A.B\nOne.\nsee: :nothing\n", "the link ':nothing' names no topic"},
        {generic + "@ :a.b A.B\n", "has no text"},
        {"text\n", "the group title"},
        {"= G\n@ :a.b A.B\nOne.\n", "'_generic'"},
    };
    for (const auto& [topics, why] : cases) {
        std::vector<std::uint8_t> db;
        std::string error;
        EXPECT_FALSE(HELP_BuildManual("#msg a message\n", {{"t.txt", topics}}, &db, &error)) << topics;
        EXPECT_NE(error.find(why), std::string::npos) << topics << ": " << error;
    }
}

TEST_F(Help, LayoutAndLookup) {
    std::string db = Database(kSource);
    // Reads a 24-bit number stored with its least significant byte first.
    auto at24 = [&](std::size_t p) {
        return static_cast<std::uint8_t>(db[p]) | static_cast<std::uint8_t>(db[p + 1]) << 8 |
               static_cast<std::uint8_t>(db[p + 2]) << 16;
    };
    // Index records in ascending order of topic position, ended by a zero record.
    std::uint32_t last = 0;
    std::size_t records = 0;
    // The index begins at byte 64, behind a header of four 16-byte records. A key record is 13
    // bytes of packed key followed by the 3-byte topic position.
    for (std::size_t r = 64; db[r] != 0; r += 16, ++records) {
        EXPECT_GT(static_cast<std::uint32_t>(at24(r + 13)), last);
        last = at24(r + 13);
    }
    // One record for each key in kSource; continuation lines get none.
    EXPECT_EQ(records, 7u);
    // Seven records and the closing zero record take 8 * 16 = 128 bytes, so the topics start at 64
    // + 128 = 192.
    EXPECT_EQ(static_cast<std::uint32_t>(at24(13)), 64 + 8 * 16u);
    EXPECT_EQ(static_cast<std::uint32_t>(at24(16 + 13)), at24(32 + 13));

    Open();
    // A database made from messages alone counts as the short manual.
    EXPECT_TRUE(HELP_IsShortManual());
    const std::pair<const char*, int> cases[] = {
        {"#FILE_ERRNFD", 1}, {"#file_errnfd", 1}, {"#File_ErrNfd", 1}, {"##FILE_ERRNFD", 0},
        {"FILE_ERRNFD", 0}, {":HELP.A", 1}, {"_topic", 1}, {"#missing", 0},
        {"#ABCDEFGHIJKLMNOPQ", 1},           // the first 17 characters of a longer entry
        {"#ABCDEFGHIJKLMNOPQZZZZZZZ", 1},    // 25 characters: still found
        {"#ABCDEFGHIJKLMNOPQZZZZZZZZ", 0},   // 26 characters: never found
        {"#FILE ERRNFD", 0}, {"", 0},
    };
    for (const auto& [key, found] : cases) EXPECT_EQ(Lookup(key), found) << key;
    ASSERT_EQ(Lookup("_topic"), 1);
    // The position is a byte offset into the database and points at the first line of text, behind
    // the heading.
    EXPECT_EQ(db.substr(HELP_TopicPosition(), 11), "first line\n");
}

TEST_F(Help, MessageTexts) {
    Open();
    int r = 0;
    EXPECT_EQ(Message("#FILE_ERRNFD", &r), "file not found");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(HELP_CurrentKey(), std::string("#FILE_ERRNFD"));
    // Inserted strings replace their placeholders; 48 reads the file error's name.
    HELP_SetInsertedString(5, "reading");
    FILE_SetError(FILE_ERR_NOT_FOUND, 0, "/tmp/gone.cmm");
    // No string 48 is set yet, so the name comes from the file error just recorded. The escaped
    // brace in the source comes out as a plain "{x}".
    EXPECT_EQ(Message("#com_ins"), "cannot open /tmp/gone.cmm for reading{x}");
    // A cell holds its attribute in the high byte. "cannot open " is 12 characters long, so column
    // 12 is the first cell of the inserted name.
    EXPECT_EQ(HELP_MessageLineCell(12) >> 8, HELP_ATTR_INSERTED);
    EXPECT_EQ(HELP_MessageLineCell(0) >> 8, HELP_ATTR_TEXT);
    // A string set explicitly takes precedence over the name of the file error.
    HELP_SetInsertedString(48, "named.txt");
    EXPECT_EQ(Message("#com_ins"), "cannot open named.txt for reading{x}");

    // Literal text counts as found, and the current key becomes _noinfo, because no topic belongs
    // to it.
    EXPECT_EQ(Message("!!literal text", &r), "literal text");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(HELP_CurrentKey(), std::string("_noinfo"));
    EXPECT_EQ(Message("", &r), "no information available");
    EXPECT_EQ(HELP_CurrentKey(), std::string("_noinfo"));
    // An unknown key is shown with a remark in place of a text. The result is 0, and the line is
    // also kept as the last fatal text.
    EXPECT_EQ(Message("#nothere", &r), "#nothere (not in help database)");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(HELP_LastFatalText(), "#nothere (not in help database)");
}

TEST_F(Help, WithoutManualEveryMessageIsNotReady) {
    HELP_OpenOnlineManual();  // neither man.zq7 nor simman.zq7 exists
    EXPECT_FALSE(HELP_ManualIsOpen());
    for (const char* key : {"#FILE_ERRNFD", "##cbf_valtoolarge", "_noinfo", ""}) {
        // Starts at 0, a value that must not survive, so the -1 is known to come from the lookup.
        int r = 0;
        EXPECT_EQ(Message(key, &r), "online manual not ready") << key;
        EXPECT_EQ(r, -1);
    }
    EXPECT_EQ(HELP_SeekManual(64), -1);
    EXPECT_EQ(HELP_ErrorText(), std::string("online manual not ready"));
    // Literal text needs no database and works without a manual.
    EXPECT_EQ(Message("!!still shown"), "still shown");
}

// Without a system directory the manual is the program's: beside the program, else in the
// installed layout's share folder; a system directory, once set, is where it is looked for.
TEST_F(Help, WithoutASystemDirectoryTheProgramsDataFolderHoldsTheManual) {
    const std::string own = dir / "prefix/bin", share = dir / "prefix/share/zq7";
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(share);
    // This copy exists from the start but must not be found until its folder is set as the system
    // directory.
    WriteFile(dir / "man.zq7", Database("#where  system directory\n"));
    WriteFile(share + "/man.zq7", Database("#where  share folder\n"));
    HOST_ResetConfig();
    // Both places are derived from the program's path: its own folder, and ../share/zq7 seen from
    // there.
    HELP_SetProgramPath((own + "/zq7").c_str());
    HELP_OpenOnlineManual();
    EXPECT_EQ(Message("#where"), "share folder");

    // The folder decides before the name does: the short manual beside the program wins over the
    // full one in the share folder.
    WriteFile(own + "/simman.zq7", Database("#where  beside the program\n"));
    HELP_OpenOnlineManual();
    EXPECT_EQ(Message("#where"), "beside the program");

    HOST_SetSystemDir(dir.path().c_str());
    HELP_OpenOnlineManual();
    EXPECT_EQ(Message("#where"), "system directory");
    // The system directory is forgotten again, so its man.zq7, which still exists, may not be used
    // in the last part.
    HOST_ResetConfig();

    std::filesystem::remove_all(dir / "prefix");
    HELP_OpenOnlineManual();
    EXPECT_FALSE(HELP_ManualIsOpen());
    EXPECT_EQ(Message("#where"), "online manual not ready");
}

TEST_F(Help, OpensTheShortManualWhenTheFullOneIsMissing) {
    WriteFile(dir / "simman.zq7", Database(kSource));
    HELP_OpenOnlineManual();
    ASSERT_TRUE(HELP_ManualIsOpen());
    EXPECT_EQ(Message("#FILE_ERRNFD"), "file not found");
    // Falling back to the short manual is silent.
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(Help, UnpacksAGzippedManualInPlace) {
    WriteFile(dir / "plain", Database(kSource));
    // Single quotes around the paths keep the shell from splitting them at blanks.
    ASSERT_EQ(std::system(("gzip -c '" + (dir / "plain") + "' > '" + (dir / "man.zq7") + "'").c_str()), 0);
    // Kept because opening replaces the file, while the second half of the test needs the packed
    // bytes again.
    std::string packed = ReadFile(dir / "man.zq7");
    HELP_OpenOnlineManual();
    EXPECT_EQ(g_shown, (std::vector<std::string>{"Unpacking online manual, please be patient ...",
                                                 "Unpacking done."}));
    ASSERT_TRUE(HELP_ManualIsOpen());
    EXPECT_EQ(Message("##cbf_valtoolarge"), "value too large");
    // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
    EXPECT_TRUE(ReadFile(dir / "man.zq7") == ReadFile(dir / "plain"));

    // A truncated one stays as it is and leaves the system without manual.
    HELP_Reset();
    WIN_SetMessageSink(Collect);
    g_shown.clear();
    // Half of the stream still starts like a gzip file, so unpacking begins and fails on the way.
    WriteFile(dir / "man.zq7", packed.substr(0, packed.size() / 2));
    HELP_OpenOnlineManual();
    EXPECT_EQ(g_shown, (std::vector<std::string>{"Unpacking online manual, please be patient ...",
                                                 "WARNING: unpacking online manual failed, use UNZIP command"}));
    EXPECT_FALSE(HELP_ManualIsOpen());
    EXPECT_EQ(Message("#FILE_ERRNFD"), "online manual not ready");
    // The failed attempt must not have replaced or shortened the file.
    EXPECT_EQ(ReadFile(dir / "man.zq7").size(), packed.size() / 2);
}

// The message line: text from column c + 2 with the marker at c when it fits, otherwise moved or
// split around the marker.
TEST_F(Help, MarkerUnderTheFailingArgument) {
    struct Case {
        int width, length, column, kind;
        int marker;          // -1: none in the line
        int textStart;       // column of the first text cell
        int split;           // cells before the marker when split, else 0
    };
    // The places are tried in order. With 20 cells at column 10 the text starts at 12 and ends at
    // 32. At column 70 it would end at 92, beyond 80, so it starts at 70 - 2 - 20 = 48. With 70
    // cells at column 20 neither side has room: 19 cells stand before the marker, one blank
    // follows, and the other 51 start at column 22. For the marker at 90 the text starts at 80 - 2
    // - 10 = 68.
    const Case cases[] = {
        {80, 20, 10, 2, 10, 12, 0},   // fits behind the marker
        {80, 20, 70, 2, 70, 48, 0},   // ends two columns before the marker
        {80, 10, 90, 2, -1, 68, 0},   // marker outside the line: text ends before the edge
        {80, 70, 20, 2, 20, 0, 19},   // split around the marker
        {80, 20, 10, 1, -1, 0, 0},    // a plain message ignores the column
        {80, 20, 0, 2, -1, 0, 0},     // no column
        {80, 78, 79, 2, -1, 0, 0},    // nowhere to put it: text from column 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " cells at column " << c.column);
        HELP_SetMessageLineWidth(c.width);
        std::string text;
        // The running alphabet makes a shift by a cell visible, which equal characters would hide.
        for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char>('A' + i % 26));
        HELP_ShowMessageLine(reinterpret_cast<const std::uint8_t*>(text.data()), c.length, c.kind, c.column);
        EXPECT_EQ(HELP_MessageLineLength(), c.length);
        std::string line = HELP_MessageLineText();
        // The line is padded to its full width, which the indexing below relies on.
        ASSERT_EQ(line.size(), static_cast<std::size_t>(c.width));
        int markers = static_cast<int>(std::count(line.begin(), line.end(), '\x1E'));
        EXPECT_EQ(markers, c.marker >= 0 ? 1 : 0);
        if (c.marker >= 0) {
            EXPECT_EQ(line[c.marker], '\x1E');
        }
        if (c.split) {
            EXPECT_EQ(line.substr(0, c.split), text.substr(0, c.split));
            EXPECT_EQ(line[c.split], ' ');
            // The rest continues two columns behind the marker. Both sides are cut at the line's
            // edge, so a longer rest would be compared as far as it is shown.
            EXPECT_EQ(line.substr(c.marker + 2, c.length - c.split).substr(0, c.width - c.marker - 2),
                      text.substr(c.split).substr(0, c.width - c.marker - 2));
        } else {
            EXPECT_EQ(line.substr(c.textStart, c.length), text);
            // Nothing but blanks and the marker may stand before the text.
            EXPECT_EQ(line.find_first_not_of(" \x1E"), static_cast<std::size_t>(c.textStart));
        }
    }
    // Bytes 1 and 3 are skipped, 0 ends the text, 12 n inserts string n up to the next 3.
    HELP_SetInsertedString(7, "XY");
    // The bytes 'p' and 'h' are the placeholder's name, which the inserted string replaces, and
    // 'e' lies behind the end. What remains is "abcXYd", six cells.
    const std::uint8_t raw[] = {'a', 1, 'b', 3, 'c', 12, 7, 'p', 'h', 3, 'd', 0, 'e'};
    HELP_ShowMessageLine(raw, sizeof raw, 1, 0);
    EXPECT_EQ(HELP_MessageLineText().substr(0, 7), "abcXYd ");
    EXPECT_EQ(HELP_MessageLineLength(), 6);
    // Never more than width - 1 cells.
    HELP_SetMessageLineWidth(10);
    HELP_ShowMessageLine(reinterpret_cast<const std::uint8_t*>("0123456789ABC"), 13, 0, 0);
    EXPECT_EQ(HELP_MessageLineLength(), 9);
    EXPECT_EQ(HELP_MessageLineText(), "012345678 ");
}

TEST_F(Help, ErrorKeyTakesTheRecordedColumn) {
    Open();
    HELP_SetMessageLineWidth(80);
    CBF_SetErrorColumn(10);
    Message("##cbf_valtoolarge");
    // A key with two marks is an error about an argument, so the marker goes to the recorded
    // column 10 and the text to 12. The single-mark message after it ignores the column and starts
    // at 0.
    std::string line = HELP_MessageLineText();
    EXPECT_EQ(line[10], '\x1E');
    EXPECT_EQ(line.substr(12, 15), "value too large");
    Message("#FILE_ERRNFD");
    EXPECT_EQ(HELP_MessageLineText().substr(0, 14), "file not found");
    // The column is global and would otherwise carry over into other tests.
    CBF_ResetErrorState();
}

TEST_F(Help, KeyOfPositionAndStepBack) {
    Open();
    ASSERT_EQ(Lookup("_topic"), 1);
    const std::uint32_t topic = HELP_TopicPosition();
    // One line back from the first line of text is the topic's heading.
    HELP_StepBackOneLine();
    const std::uint32_t heading = HELP_TopicPosition();
    EXPECT_LT(heading, topic);
    std::string key;
    int offset = 0;
    // From the heading line: the heading itself, then the topic's lines.
    const std::pair<int, int> lines[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}};
    for (auto [n, expected] : lines) {
        ASSERT_EQ(HELP_KeyOfPosition(heading, n, &key, &offset), 1);
        EXPECT_EQ(key, "_TOPIC") << n;
        EXPECT_EQ(offset, expected) << n;
    }
    // Searching backwards again starts from the first record.
    ASSERT_EQ(HELP_KeyOfPosition(HELP_HeaderPosition(0), 1, &key, &offset), 1);
    EXPECT_EQ(key, "#FILE_ERRNFD");
    EXPECT_EQ(offset, 0);
    // The base is never stepped past.
    HELP_SetTopicPosition(HELP_HeaderPosition(0));
    // At the first heading there is no line to go back to, so the position must stay.
    HELP_StepBackOneLine();
    EXPECT_EQ(HELP_TopicPosition(), HELP_HeaderPosition(0));
}

TEST_F(Help, FindsTheExternalHelpFileOfTheShortManual) {
    ::unsetenv("HHPATH");
    ::unsetenv("HHHOME");
    // The database is a short manual in spite of its file name. The help file therefore has to be
    // simman.hlp, and man.hlp, created below, must not be chosen.
    WriteFile(dir / "man.zq7", Database(kSource));
    HELP_SetDisplayOptions(1, 0);
    HELP_OpenOnlineManual();
    EXPECT_STREQ(HELP_ExternalHelpPath(), "");  // simman.hlp is missing
    WriteFile(dir / "simman.hlp", "help");
    WriteFile(dir / "man.hlp", "help");
    HELP_OpenOnlineManual();
    EXPECT_EQ(HELP_ExternalHelpPath(), dir / "simman.hlp");
    // Finding the help file and using it are separate: the path depends on the first option, and
    // the second turns it on. With the first at 0 there is no path, whatever the second says.
    EXPECT_FALSE(HELP_ExternalHelpOn());
    HELP_SetDisplayOptions(1, 2);
    HELP_OpenOnlineManual();
    EXPECT_TRUE(HELP_ExternalHelpOn());
    // The manual is opened again after each change, because opening is what looks for the help
    // file.
    HELP_SetDisplayOptions(0, 2);
    HELP_OpenOnlineManual();
    EXPECT_STREQ(HELP_ExternalHelpPath(), "");
    EXPECT_FALSE(HELP_ExternalHelpOn());
}

// The cast matters, as isalnum is undefined for the negative values a plain char can have.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Parse-error codes are raised as numbers, and often computed: a choice between literals, an
// entry of a table of codes, a variable or the result of a helper, or a parameter that callers
// pass. CodesOf follows an expression through these forms (within a few steps) and collects the
// three-digit literals it can take.
struct CodeScanner {
    const std::string& code;                 // the file of the raise
    // Held by reference, like code, so the list has to outlive the scanner.
    const std::vector<std::string>& all;     // every source, for helpers defined elsewhere
    // Names already followed, together with depth and scope length. This keeps one name from being
    // expanded again and again for many raises.
    std::set<std::string> seen;

    static bool Word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // The text of a parenthesised argument list's argument `index`, from the '(' at open.
    static std::string Argument(const std::string& text, std::size_t open, int index) {
        // A comma separates arguments only at depth 1. For "(a, f(b, c), d)" argument 1 is " f(b,
        // c)", with its leading blank. A missing argument or an unclosed list gives an empty
        // string.
        int depth = 0, arg = 0;
        std::size_t from = open + 1;
        for (std::size_t i = open; i < text.size(); ++i) {
            char c = text[i];
            if (c == '(' || c == '[' || c == '{') ++depth;
            if (c == ')' || c == ']' || c == '}') {
                if (--depth == 0) return arg == index ? text.substr(from, i - from) : std::string();
            }
            if (c == ',' && depth == 1) {
                if (arg == index) return text.substr(from, i - from);
                ++arg;
                from = i + 1;
            }
        }
        return std::string();
    }
    // The braced block that starts at the first '{' at or behind pos.
    static std::string Block(const std::string& text, std::size_t pos) {
        std::size_t open = text.find('{', pos);
        if (open == std::string::npos) return std::string();
        // Both braces are part of the result. Without an opening brace, or when the block is never
        // closed, the result is empty.
        int depth = 0;
        for (std::size_t i = open; i < text.size(); ++i) {
            if (text[i] == '{') ++depth;
            if (text[i] == '}' && --depth == 0) return text.substr(open, i - open + 1);
        }
        return std::string();
    }
    // Positions where the word `name` stands alone.
    static std::vector<std::size_t> Occurrences(const std::string& text, const std::string& name) {
        std::vector<std::size_t> at;
        for (std::size_t p = text.find(name); p != std::string::npos; p = text.find(name, p + 1)) {
            std::size_t e = p + name.size();
            // Both neighbours are checked, so a search for PAR_Error passes over PAR_ErrorText.
            if ((p > 0 && Word(text[p - 1])) || (e < text.size() && Word(text[e]))) continue;
            at.push_back(p);
        }
        return at;
    }
    static std::size_t SkipBlanks(const std::string& text, std::size_t p) {
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        return p;
    }

    void Numbers(const std::string& text, std::set<int>& out) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Digits inside a name or behind a decimal point do not start a number, so neither
            // "x226" nor "1.226" counts.
            if (!std::isdigit(static_cast<unsigned char>(text[i])) || (i > 0 && (Word(text[i - 1]) || text[i - 1] == '.')))
                continue;
            std::size_t e = i;
            while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
            // Exactly three digits that end there: "226" is taken, "1226" and "226u" are not.
            if (e - i == 3 && (e >= text.size() || (!Word(text[e]) && text[e] != '.')))
                out.insert(std::stoi(text.substr(i, 3)));
            i = e;
        }
    }

    // Codes that expr can take: its literals, and what its names stand for. Variables and
    // parameters are looked up in scope (the function around it, up to the expression), tables in
    // scope and in the file, helpers in every source.
    // The values a conditional expression can take: its branches, not its conditions.
    static std::vector<std::string> Branches(const std::string& expr) {
        // Finds the outermost question mark and its colon, then splits both branches again. For "a
        // ? b ? 101 : 102 : 103" the second question mark raises pending, so the first colon is
        // passed over and the second one splits. The result is 101, 102 and 103, with surrounding
        // blanks.
        int depth = 0;
        std::size_t question = std::string::npos, colon = std::string::npos;
        for (std::size_t i = 0, pending = 0; i < expr.size(); ++i) {
            char c = expr[i];
            if (c == '(' || c == '[' || c == '{') ++depth;
            if (c == ')' || c == ']' || c == '}') --depth;
            if (depth != 0) continue;
            // The colons of a scope operator do not belong to a conditional.
            if (c == ':' && ((i + 1 < expr.size() && expr[i + 1] == ':') || (i > 0 && expr[i - 1] == ':'))) continue;
            if (c == '?') {
                if (question == std::string::npos) question = i;
                else ++pending;
            } else if (c == ':' && question != std::string::npos) {
                if (pending == 0) {
                    colon = i;
                    break;
                }
                --pending;
            }
        }
        // Without a complete conditional outside brackets the expression is its own single branch,
        // which also ends the recursion.
        if (colon == std::string::npos) return {expr};
        std::vector<std::string> out = Branches(expr.substr(question + 1, colon - question - 1));
        for (const std::string& b : Branches(expr.substr(colon + 1))) out.push_back(b);
        return out;
    }

    void CodesOf(const std::string& text, const std::string& file, const std::string& scope, int depth,
                 std::set<int>& out) {
        std::vector<std::string> branches = Branches(text);
        if (branches.size() > 1) {
            // Splitting does not count as a step, so the depth stays the same.
            for (const std::string& b : branches) CodesOf(b, file, scope, depth, out);
            return;
        }
        const std::string& expr = text;
        // A code offset from another: name + n.
        std::size_t plus = expr.find('+');
        // Handled for a single plus sign with a name before it and digits after it. With base set
        // to 200, "base + 20" gives 220. Handling it first keeps 200 itself from being taken as a
        // code.
        if (plus != std::string::npos && expr.find('+', plus + 1) == std::string::npos) {
            std::string name = expr.substr(0, plus), offset = expr.substr(plus + 1);
            auto trim = [](std::string& t) {
                // A blank string works too: the first erase empties it, and in the second npos + 1
                // wraps round to 0.
                t.erase(0, t.find_first_not_of(" \t\n"));
                t.erase(t.find_last_not_of(" \t\n") + 1);
            };
            trim(name);
            trim(offset);
            if (!name.empty() && !offset.empty() && std::all_of(name.begin(), name.end(), Word) &&
                std::all_of(offset.begin(), offset.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
                // The name's codes are collected separately, since the offset has to be added
                // before they reach out.
                std::set<int> base;
                Follow(name, file, scope, depth, base);
                for (int b : base) out.insert(b + std::stoi(offset));
                return;
            }
        }
        Numbers(expr, out);
        // Literals were collected before this test, so the deepest level still contributes its
        // numbers and only stops following names. The limit also ends recursion through helpers
        // that call each other.
        if (depth >= 4) return;
        for (std::size_t i = 0; i < expr.size();) {
            if (!(std::isalpha(static_cast<unsigned char>(expr[i])) || expr[i] == '_') || (i > 0 && Word(expr[i - 1]))) {
                ++i;
                continue;
            }
            std::size_t e = i;
            while (e < expr.size() && Word(expr[e])) ++e;
            std::string name = expr.substr(i, e - i);
            // Names next to a member or scope operator belong to an object, class or namespace and
            // are not looked up as variables.
            bool member = (i > 0 && (expr[i - 1] == '.' || expr[i - 1] == '>' || expr[i - 1] == ':')) ||
                          (e < expr.size() && (expr[e] == '.' || expr[e] == ':'));
            i = e;
            if (member || !seen.insert(name + "@" + std::to_string(depth) + "@" + std::to_string(scope.size())).second)
                continue;
            Follow(name, file, scope, depth, out);
        }
    }

    void Follow(const std::string& name, const std::string& file, const std::string& scope, int depth,
                std::set<int>& out) {
        // A table of codes may be local or stand at the top of the file, so both texts are
        // searched for the name with an index and an initialiser.
        for (const std::string* text : {&scope, &file}) {
            for (std::size_t p : Occurrences(*text, name)) {
                std::size_t q = SkipBlanks(*text, p + name.size());
                if (q >= text->size() || (*text)[q] != '[') continue;
                std::size_t close = text->find(']', q);
                // Goes on over further dimensions, as in name[2][3]. At the end of the text the
                // index equals the length, where a const string yields a null character, so the
                // loop stops.
                while (close != std::string::npos && (*text)[SkipBlanks(*text, close + 1)] == '[')
                    close = text->find(']', close + 1);
                if (close == std::string::npos) continue;
                std::size_t eq = SkipBlanks(*text, close + 1);
                if (eq < text->size() && (*text)[eq] == '=') Numbers(Block(*text, eq), out);   // a table
            }
        }
        for (std::size_t p : Occurrences(scope, name)) {
            std::size_t q = SkipBlanks(scope, p + name.size());
            if (q >= scope.size()) continue;
            // The second test keeps a comparison with == from being taken for an assignment. The
            // assigned expression runs to the next semicolon, or to the end of the scope if there
            // is none.
            if (scope[q] == '=' && q + 1 < scope.size() && scope[q + 1] != '=') {   // assigned
                std::size_t end = scope.find_first_of(";", q);
                CodesOf(scope.substr(q + 1, end - q - 1), file, scope, depth + 1, out);
            } else if (scope[q] == '(') {   // a helper: what it returns
                for (const std::string& src : all) {
                    for (std::size_t d : Occurrences(src, name)) {
                        std::size_t open = src.find('(', d);
                        std::size_t close = open;
                        // Finds the parenthesis that closes the list, with nested ones counted.
                        for (int level = 0; close < src.size(); ++close) {
                            if (src[close] == '(') ++level;
                            if (src[close] == ')' && --level == 0) break;
                        }
                        std::size_t brace = SkipBlanks(src, close + 1);
                        // A brace right behind the list marks a definition. Calls and declarations
                        // are followed by something else and are passed over.
                        if (brace >= src.size() || src[brace] != '{') continue;
                        std::string body = Block(src, brace);
                        // The helper's scope is its parameter list and its body together, so a
                        // return of a parameter can be traced on to the callers.
                        std::string helper = src.substr(d, brace - d) + body;
                        // Each return statement is followed, from behind the six letters of the
                        // word to its semicolon.
                        for (std::size_t r = body.find("return"); r != std::string::npos; r = body.find("return", r + 1))
                            CodesOf(body.substr(r + 6, body.find(';', r) - r - 6), src, helper, depth + 1, out);
                    }
                }
            } else if (scope[q] == ')' || scope[q] == ',') {   // a parameter: what the callers pass
                // The nearest parenthesis before the name is taken as the start of the parameter
                // list, and the word before it as the function's name.
                std::size_t open = scope.rfind('(', p);
                if (open == std::string::npos) continue;
                std::size_t fn = open;
                // For "auto fail = [&](int code)" the parenthesis follows a bracket, so the name
                // is looked for before the equals sign instead.
                if (fn > 0 && scope[fn - 1] == ']') {   // a lambda: its variable's name
                    std::size_t eq = scope.rfind('=', fn);
                    if (eq == std::string::npos) continue;
                    fn = eq;
                }
                while (fn > 0 && !Word(scope[fn - 1])) --fn;
                std::size_t fs = fn;
                while (fs > 0 && Word(scope[fs - 1])) --fs;
                std::string function = scope.substr(fs, fn - fs);
                int index = 0, level = 0;
                // Counts the commas between the parenthesis and the name: in "fail(int line, int
                // code)" code has index 1.
                for (std::size_t k = open; k < p; ++k) {
                    if (scope[k] == '(') ++level;
                    if (scope[k] == ')') --level;
                    if (scope[k] == ',' && level == 1) ++index;
                }
                if (function.empty()) continue;
                // Callers are looked for in the same file. Each argument is judged in the scope of
                // its own call, because the names in it belong to that function.
                for (std::size_t c : Occurrences(file, function)) {
                    std::size_t call = SkipBlanks(file, c + function.size());
                    if (call < file.size() && file[call] == '(')
                        CodesOf(Argument(file, call, index), file, ScopeAt(file, c), depth + 1, out);
                }
            }
        }
    }

    // The function around position p, up to p: from the end of the block before it.
    static std::string ScopeAt(const std::string& text, std::size_t p) {
        // A closing brace in the first column ends the block before, so the scope starts behind it
        // or, without one, at the start of the text. It stops at p, which leaves out assignments
        // that come later.
        std::size_t start = text.rfind("\n}", p);
        start = start == std::string::npos ? 0 : start + 2;
        return text.substr(start, p - start);
    }
};

// String literals that look like message keys ("#word", "##word"; not the prefixes ending in '_'
// that code completes with a number) and the parse-error codes given to PAR_Error, PAR_ErrorText
// and PAR_Warning, computed ones included.
std::vector<std::string> KeysRaisedIn(const std::string& code, const std::vector<std::string>& all) {
    std::vector<std::string> keys;
    for (std::size_t at = code.find("\"#"); at != std::string::npos; at = code.find("\"#", at + 1)) {
        std::size_t p = at + 2;
        // A second mark is optional, and a letter must follow, so "#" and "#1" are no keys.
        if (p < code.size() && code[p] == '#') ++p;
        std::size_t nameStart = p;
        if (p >= code.size() || !std::isalpha(static_cast<unsigned char>(code[p]))) continue;
        while (p < code.size() && IsWordChar(code[p])) ++p;
        // The literal has to end right behind the word: "#com_tmspath" is taken, while a text that
        // goes on after the word is not, nor is the prefix "##PAR_".
        if (p < code.size() && code[p] == '"' && code[p - 1] != '_' && p > nameStart)
            keys.push_back(code.substr(at + 1, p - at - 1));
    }
    // Keys built by a macro that puts its routine name behind a fixed mark and prefix
    // ("#define ZK(r) \"##ZBTA_\" r", then ZK("2P1.13")).
    for (std::size_t at = code.find("#define "); at != std::string::npos; at = code.find("#define ", at + 1)) {
        // The 8 is the length of "#define ". The search is not bound to one line, so the next test
        // drops a match that lies behind a line break.
        const std::size_t name = at + 8, open = code.find("(r) \"#", name);
        if (open == std::string::npos || code.find('\n', name) < open) continue;
        // Five characters lead up to the first mark: "(r)", a blank and the quote. The prefix
        // therefore keeps its marks.
        const std::size_t prefixStart = open + 5, prefixEnd = code.find('"', prefixStart);
        if (prefixEnd == std::string::npos || code.compare(prefixEnd, 3, "\" r") != 0) continue;
        // With the example above, use is ZK(" and the prefix ##ZBTA_, so ZK("2P1.13") gives the
        // key ##ZBTA_2P1.13.
        const std::string use = code.substr(name, open - name) + "(\"", prefix = code.substr(prefixStart, prefixEnd - prefixStart);
        for (std::size_t u = code.find(use); u != std::string::npos; u = code.find(use, u + 1)) {
            const std::size_t from = u + use.size(), to = code.find('"', from);
            if (to != std::string::npos && to > from) keys.push_back(prefix + code.substr(from, to - from));
        }
    }
    // A key without a mark given to the raising and showing calls is looked up all the same.
    for (const char* call : {"CBF_RaiseError(\"", "WIN_RaiseError(\"", "WIN_ShowMessageKey(\""}) {
        for (std::size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
            const std::size_t open = at + std::strlen(call);
            const std::size_t close = code.find('"', open);
            // Keys with a mark were collected by the first loop, and a leading exclamation mark
            // means literal text, so both are left out here.
            if (close == std::string::npos || close == open || code[open] == '#' || code[open] == '!') continue;
            keys.push_back(code.substr(open, close - open));
        }
    }
    // A set, so a code raised in many places of a file gives one key.
    std::set<int> codes;
    CodeScanner scanner{code, all, {}};
    for (const char* call : {"PAR_Error", "PAR_ErrorText", "PAR_Warning"}) {
        for (std::size_t at : CodeScanner::Occurrences(code, call)) {
            std::size_t open = CodeScanner::SkipBlanks(code, at + std::strlen(call));
            // The name without a parenthesis, for instance in a comment, is no call.
            if (open >= code.size() || code[open] != '(') continue;
            std::string first = CodeScanner::Argument(code, open, 0);
            if (first.find("std::uint32_t code") != std::string::npos) continue;   // its own definition
            // The code is the first argument. Its scope reaches back from the call to the start of
            // the function around it.
            scanner.CodesOf(first, code, CodeScanner::ScopeAt(code, at), 0, codes);
        }
    }
    // A three-digit literal can still be below 100 when it starts with 0, and such numbers are not
    // turned into keys. Code 226 becomes "##PAR_226".
    for (int c : codes)
        if (c >= 100) keys.push_back("##PAR_" + std::to_string(c));
    return keys;
}

// HELP.About's tables: keywords (exact or with a trailing '*') and the word sets naming topics.
TEST_F(Help, KeywordsAndWordSets) {
    std::string db = Database(kSource);
    // Overwrites a 24-bit number in place, least significant byte first.
    auto put24 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 3; ++i) db[at + i] = static_cast<char>(v >> (8 * i));
    };
    // Pads the head with zeros so that a record is always 16 bytes with the number at its end. A
    // keyword record ends in a 2-byte number: "GO" is two letters, twelve zeros, then 9 and 0. A
    // word set ends in a 3-byte topic position.
    auto record = [](const std::string& head, std::uint32_t tail24, int tailBytes) {
        std::string r = head;
        r.resize(16 - tailBytes, '\0');
        for (int i = 0; i < tailBytes; ++i) r.push_back(static_cast<char>(tail24 >> (8 * i)));
        return r;
    };
    auto words = [](std::initializer_list<int> numbers) {
        std::string r;
        // Two bytes for each number, the low one first.
        for (int n : numbers) {
            r.push_back(static_cast<char>(n));
            r.push_back(static_cast<char>(n >> 8));
        }
        return r;
    };
    // Opened once unchanged to learn where two topics lie. The tables are added behind the texts,
    // so these positions remain valid in the patched database.
    Open();
    ASSERT_EQ(Lookup("_topic"), 1);
    const std::uint32_t topic = HELP_TopicPosition();
    ASSERT_EQ(Lookup("#FILE_ERRNFD"), 1);
    const std::uint32_t nfd = HELP_TopicPosition();
    HELP_Reset();

    // The size before appending is the offset at which the table will start.
    const std::uint32_t keywords = static_cast<std::uint32_t>(db.size());
    // The empty record ends the table, and the word sets have one as well.
    db += record("BREAK", 5, 2) + record("REG*", 7, 2) + record("GO", 9, 2) + record("", 0, 2);
    const std::uint32_t sets = static_cast<std::uint32_t>(db.size());
    db += record(words({5, 7}), topic, 3) + record(words({5}), nfd, 3) + record(words({9}), nfd, 3) +
          record("", 0, 3);
    // The third header record takes the keyword table and the fourth the word sets, each in the
    // three bytes from offset 13.
    put24(32 + 13, keywords);
    put24(48 + 13, sets);
    WriteFile(dir / "about.zq7", db);
    ASSERT_EQ(HELP_OpenManualFile((dir / "about.zq7").c_str()), 1);

    // The word is compared up to its first character that is no letter, so "Break.Set" and "go2"
    // match BREAK and GO while "breaks" does not. With the star, whatever starts with REG matches,
    // but "re" is too short.
    const std::pair<const char*, int> cases[] = {
        {"break", 5}, {"Break.Set", 5}, {"breaks", -1}, {"register", 7}, {"REG", 7},
        {"re", -1},   {"go2", 9},       {"xyz", -1},    {"", -1},
    };
    for (const auto& [word, number] : cases) EXPECT_EQ(HELP_FindKeyword(word), number) << word;

    const std::uint16_t breakReg[] = {5, 7, 0};
    // The result is the position behind the matching record, here one record past the start. It
    // can be passed back in to continue the search, and 0 then means that nothing further matched.
    EXPECT_EQ(HELP_FindWordSet(breakReg, 0, 2), static_cast<std::int32_t>(sets + 16));
    EXPECT_EQ(HELP_TopicPosition(), topic);
    EXPECT_EQ(HELP_FindWordSet(breakReg, sets + 16, 2), 0);
    // With one number, a record that starts with the list's first number does not count.
    const std::uint16_t breakGo[] = {5, 9, 0};
    // The first two records start with 5, the list's first number, and are passed over. The third
    // holds 9, so the result lies behind it at 3 * 16 = 48.
    EXPECT_EQ(HELP_FindWordSet(breakGo, 0, 1), static_cast<std::int32_t>(sets + 48));
    EXPECT_EQ(HELP_TopicPosition(), nfd);
    // A record counts the list's numbers it holds, whatever else it holds.
    const std::uint16_t reg[] = {7, 0};
    EXPECT_EQ(HELP_FindWordSet(reg, 0, 1), static_cast<std::int32_t>(sets + 16));
    EXPECT_EQ(HELP_TopicPosition(), topic);
    HELP_CloseManual();
    EXPECT_EQ(HELP_FindKeyword("break"), -1);
    // Without a manual the answer is -1, which differs from the 0 for no match.
    EXPECT_EQ(HELP_FindWordSet(breakReg, 0, 2), -1);
}

// Every message key the code raises has a text in the repository's message source.
class HelpDatabase : public FileLayerTest {};

TEST_F(HelpDatabase, HoldsEveryKeyTheCodeRaises) {
    std::string source = ReadFile(std::string(ZQ7_SOURCE_DIR) + "/src/core/help/messages.txt");
    ASSERT_FALSE(source.empty());
    std::vector<std::uint8_t> db;
    std::string error;
    ASSERT_TRUE(HELP_BuildDatabase(source, &db, &error)) << error;
    WriteFile(dir / "man.zq7", std::string(db.begin(), db.end()));
    HELP_Reset();
    // The real message source is built and opened as a manual, so the keys go through the same
    // index as at run time. A key that cannot be packed is therefore reported as missing too.
    ASSERT_EQ(HELP_OpenManualFile((dir / "man.zq7").c_str()), 1);

    std::set<std::string> missing;
    // Counts the keys found in the sources. An empty list of missing keys proves nothing if the
    // scan itself found none.
    std::size_t scanned = 0;
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> sources;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(ZQ7_SOURCE_DIR) + "/src")) {
        const std::string path = entry.path().string();
        // The manual's own sources are left out of the scan.
        if (!entry.is_regular_file() || path.find("/core/help/") != std::string::npos) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".cc") continue;
        paths.push_back(entry.path());
        // All sources are read before any is scanned, because a helper that returns a code may be
        // defined in another file. The two lists are filled together and share their index.
        sources.push_back(ReadFile(path));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& entry = paths[i];
        std::vector<std::string> keys = KeysRaisedIn(sources[i], sources);
        for (const std::string& key : keys) {
            ++scanned;
            HELP_SetCurrentKey(key.c_str());
            // The file name is added to show where a key is raised. The set drops repeats within a
            // file.
            if (HELP_LookupKey() != 1) missing.insert(key + "  (" + entry.filename().string() + ")");
        }
    }
    // The scanner raises the actions 100 to 499 of its transition table as codes.
    for (const auto& row : g_scan_tables.cell) {
        for (const ScanCell& cell : row) {
            // Other actions of the table are not error codes and have no text.
            if (cell.action < 100 || cell.action >= 500) continue;
            std::string key = "##PAR_" + std::to_string(cell.action);
            HELP_SetCurrentKey(key.c_str());
            if (HELP_LookupKey() != 1) missing.insert(key + "  (scanner table)");
        }
    }
    EXPECT_GT(scanned, 50u);
    std::string list;
    for (const std::string& m : missing) list += "\n  " + m;
    // All missing keys are listed in one message, so they can be added in one go.
    EXPECT_TRUE(missing.empty()) << "keys without a text in src/core/help/messages.txt:" << list;
    HELP_Reset();
}

}  // namespace
