// Host conventions and path names: expansion, parts, comparison and temporary names.
#include <climits>
#include <sys/stat.h>

#include "core/files/files_fixture.h"

namespace {

std::vector<std::uint8_t> QueryReply(int kind, char separator, int nameCase, int width = 80) {
    std::vector<std::uint8_t> q(81, 0);
    q[0] = 3;
    q[1] = 21;
    q[64] = static_cast<std::uint8_t>(kind);
    q[65] = static_cast<std::uint8_t>(separator);
    q[67] = static_cast<std::uint8_t>(width);
    q[69] = 80;
    q[70] = static_cast<std::uint8_t>(nameCase);
    return q;
}

void UseHost(int kind, char separator, int nameCase) {
    auto q = QueryReply(kind, separator, nameCase);
    FILE_SetConventionsFromQuery(q.data(), static_cast<int>(q.size()));
}

const char* g_scriptDir = "";
const char* ScriptDir() { return g_scriptDir; }

class PathNames : public ::testing::Test {
  protected:
    void SetUp() override {
        FILE_ResetConventions();
        FILE_SetDirectories("/work/prj", "/home/user", "/opt/zq7", "/tmp/zq7");
    }
    void TearDown() override { FILE_ResetConventions(); }

    // The expanded name, or "refused@N" with the index of the refused character.
    static std::string Expand(const std::string& name, const std::string& base) {
        char out[FILE_PATH_MAX];
        const char* refused = FILE_ExpandPath(out, name.c_str(), base.c_str());
        if (refused) return "refused@" + std::to_string(refused - name.c_str());
        return out;
    }
};

struct ExpandCase {
    const char* name;
    const char* base;
    std::string expected;
};

TEST_F(PathNames, ExpansionOnThisHost) {
    const std::string part128(128, 'p'), part129(129, 'p');
    // "/work/prj/" + 125 + "/" reaches 136 characters; the 120th b would be the 256th.
    const std::string longName = std::string(125, 'a') + "/" + std::string(120, 'b') + "/xyz";
    const ExpandCase cases[] = {
        {"x.c", "/work/prj", "/work/prj/x.c"},
        {"", "/work/prj", "/work/prj"},
        {"./x", "/work/prj", "/work/prj/x"},
        {"../x", "/work/prj", "/work/x"},
        {".../x", "/work/prj", "/x"},
        {"..../x", "/work/prj", "refused@0"},       // above the root
        {"./../x", "/work/prj", "/work/x"},         // further groups of dots
        {"a/../b", "/work/prj", "/work/prj/a/../b"},  // dots inside are copied
        {"/abs/y", "/work/prj", "/abs/y"},
        {"//net/y", "/work/prj", "//net/y"},
        {"a//b", "/work/prj", "refused@2"},          // an empty part
        {"dir/", "/work/prj", "/work/prj/dir/"},
        {"x", "/", "/x"},
        {"../x", "/", "refused@0"},
        {"~/f", "/work/prj", "/home/user/f"},
        {"~~/f", "/work/prj", "/opt/zq7/f"},
        {"~~~/f", "/work/prj", "/tmp/zq7/f"},
        {"~~~~/f", "/work/prj", "/work/prj/f"},      // no script running: current directory
        {"~~~~~/f", "/work/prj", "~~~~~/f"},         // not a prefix: no base at all
        {"~x", "/work/prj", "~x"},
        {"~~/../f", "/work/prj", "/opt/f"},
        {"~~/", "/work/prj", "/opt/zq7"},
        {"C:x", "/work/prj", "/work/prj/C:x"},      // no drives on this host
        {part128.c_str(), "/b", "/b/" + part128},
        {part129.c_str(), "/b", "refused@128"},
        {longName.c_str(), "/work/prj", "refused@245"},
    };
    for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.name, c.base), c.expected) << c.name;

    g_scriptDir = "/scripts/demo";
    FILE_SetScriptDirectoryProvider(ScriptDir);
    EXPECT_EQ(Expand("~~~~/run.cmm", "/work/prj"), "/scripts/demo/run.cmm");
    FILE_SetScriptDirectoryProvider(nullptr);
}

TEST_F(PathNames, ExpansionAgreesWithRealpath) {
    TempDir dir;
    std::string base = dir / "a/b";
    ASSERT_EQ(std::system(("mkdir -p '" + base + "/c'").c_str()), 0);
    WriteFile(dir / "a/x", "");
    WriteFile(dir / "x", "");
    WriteFile(base + "/c/y", "");
    // Each name and what the kernel's own notation says for it.
    const std::pair<const char*, const char*> names[] = {
        {"../x", "../x"}, {".../x", "../../x"}, {"./c/y", "c/y"}, {"c/y", "c/y"},
        {"./../b/c/y", "../b/c/y"}, {"~~~/x", "../../x"}};
    FILE_SetDirectories(base.c_str(), "", "", dir.path().c_str());
    for (const auto& [name, native] : names) {
        char resolved[PATH_MAX];
        ASSERT_NE(::realpath((base + "/" + native).c_str(), resolved), nullptr) << name;
        EXPECT_EQ(Expand(name, base), resolved) << name;
    }
}

TEST_F(PathNames, ExpansionOnADriveLetterHost) {
    UseHost(1, '\\', 2);
    const ExpandCase cases[] = {
        {"..\\x", "C:\\work\\prj", "C:\\work\\x"},
        {".\\x", "C:\\work\\prj", "C:\\work\\prj\\x"},
        {"a/b", "C:\\work\\prj", "C:\\work\\prj\\a\\b"},
        {"C:x", "C:\\work\\prj", "refused@2"},         // drive-relative
        {"ab:x", "C:\\work\\prj", "refused@2"},
        {"D:\\y\\z", "C:\\work\\prj", "D:\\y\\z"},
        {"\\x", "C:\\work\\prj", "C:\\x"},             // takes the drive of the base
        {"\\\\srv\\x", "C:\\work\\prj", "\\\\srv\\x"},
        {"..\\..\\x", "C:\\work\\prj", "C:\\x"},
        {"...\\..\\x", "C:\\work\\prj", "refused@4"},
        {"x\\\\y", "C:\\work\\prj", "refused@2"},
        {"~~\\f", "C:\\work\\prj", "/opt/zq7\\f"},
    };
    for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.name, c.base), c.expected) << c.name;

    UseHost(1, '\\', 1);
    EXPECT_EQ(Expand("sub\\File.c", "C:\\work"), "C:\\work\\SUB\\FILE.C");
}

TEST_F(PathNames, ExpansionWithBracketedDirectories) {
    UseHost(5, 0, 1);
    const ExpandCase cases[] = {
        {"file.c", "DKA0:[USER.PRJ]", "DKA0:[USER.PRJ]FILE.C"},
        {"[.sub]x", "DKA0:[USER.PRJ]", "DKA0:[USER.PRJ.SUB]X"},
        {"[-]x", "DKA0:[USER.PRJ]", "DKA0:[USER]X"},
        {"[-.other]x", "DKA0:[USER.PRJ]", "DKA0:[USER.OTHER]X"},
        {"[--]x", "DKA0:[USER.PRJ]", "DKA0:[000000]X"},
        {"[---]x", "DKA0:[USER.PRJ]", "refused@1"},
        {"[top]x", "DKA0:[USER.PRJ]", "DKA0:[TOP]X"},
        {"dkb1:[a]b", "DKA0:[USER.PRJ]", "DKB1:[A]B"},
    };
    for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.name, c.base), c.expected) << c.name;
    EXPECT_STREQ(FILE_GetNamePart("DKA0:[USER]FILE.C"), "FILE.C");
}

TEST_F(PathNames, QueryReplySelectsTheLineEndConvention) {
    struct Case {
        int kind;
        std::string written;
        bool endsAtCR;
        char drive;
    };
    const Case cases[] = {{1, "\r\n", false, ':'}, {2, "\r", true, 0}, {3, "\r\n", true, ':'},
                          {4, "\n", false, 0},     {9, "\n", false, 0}};
    for (const Case& c : cases) {
        UseHost(c.kind, '/', 0);
        const HostConventions& h = FILE_Conventions();
        EXPECT_EQ(std::string(h.lineEnd, h.lineEndLength), c.written) << c.kind;
        EXPECT_EQ(h.endsAtCR, c.endsAtCR) << c.kind;
        EXPECT_EQ(h.driveSeparator, c.drive) << c.kind;
    }
    auto narrow = QueryReply(9, '/', 0, 12);
    FILE_SetConventionsFromQuery(narrow.data(), 81);
    EXPECT_EQ(FILE_Conventions().columnWidth, 28);
}

TEST_F(PathNames, NamePartsExtensionsAndSplitting) {
    EXPECT_STREQ(FILE_GetNamePart("/a/b/c.elf"), "c.elf");
    EXPECT_STREQ(FILE_GetNamePart("plain"), "plain");
    EXPECT_STREQ(FILE_FindExtension("/a.d/file.tar.gz"), ".gz");
    EXPECT_EQ(FILE_FindExtension("/a.d/file"), nullptr);
    EXPECT_EQ(FILE_FindExtension("/home/.profile"), nullptr);

    struct Split {
        const char* path;
        const char* dir;
        const char* name;
    };
    char dir[FILE_PATH_MAX], name[FILE_PATH_MAX];
    for (const Split& s : {Split{"/a/b/c.x", "/a/b", "c.x"}, Split{"/c.x", "/", "c.x"},
                           Split{"c.x", "", "c.x"}, Split{"/a/", "/a", ""}}) {
        FILE_SplitPath(s.path, dir, name);
        EXPECT_STREQ(dir, s.dir) << s.path;
        EXPECT_STREQ(name, s.name) << s.path;
    }
    UseHost(1, '\\', 2);
    FILE_SplitPath("C:\\x.c", dir, name);
    EXPECT_STREQ(dir, "C:\\");
    FILE_SplitPath("C:\\w\\x.c", dir, name);
    EXPECT_STREQ(dir, "C:\\w");
    EXPECT_STREQ(FILE_GetNamePart("C:x.c"), "x.c");
}

TEST_F(PathNames, ComparisonFollowsTheNameCaseMode) {
    EXPECT_EQ(FILE_CompareNames("Main.c", "Main.c"), 0);
    EXPECT_EQ(FILE_CompareNames("Main.c", "main.c"), 'M' - 'm');  // this host: exact
    EXPECT_LT(FILE_CompareNames("ab", "abc"), 0);
    UseHost(1, '\\', 2);
    EXPECT_EQ(FILE_CompareNames("Main.C", "mAIN.c"), 0);
    EXPECT_EQ(FILE_CompareNames("Mb", "ma"), 'b' - 'a');  // as written, not upper-cased
}

TEST_F(PathNames, TemporaryNamesCountFromOne) {
    char a[FILE_PATH_MAX], b[FILE_PATH_MAX];
    FILE_MakeTempName(a);
    FILE_MakeTempName(b);
    EXPECT_STREQ(a, "zq700001");
    EXPECT_STREQ(b, "zq700002");
}

// A stand-in FILE driver answering the start-up queries like another host would.
std::vector<std::string> g_answers;  // indexed by the request order below
void StandInDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    std::uint8_t code = request[2];
    auto text = [&](const std::string& t, std::uint32_t status = 0) {
        HOST_PutU16(reply, static_cast<std::uint32_t>(2 + t.size() + 1));
        HOST_PutU16(reply + 2, status);
        std::memcpy(reply + 4, t.c_str(), t.size() + 1);
    };
    switch (code) {
        case FREQ_QUERY: {
            auto q = QueryReply(1, '\\', 2);
            HOST_PutU16(reply, 81);
            std::memcpy(reply + 2, q.data(), 81);
            break;
        }
        case FREQ_CURRENT_DIR: text("C:\\work\\"); break;
        case FREQ_HOME_DIR: text("", 8); break;
        case FREQ_SYSTEM_DIR: text("C:\\"); break;
        case FREQ_TEMP_DIR: text(""); break;
        case FREQ_CONFIG_NAME: text("cfg.zq7,start.cmm"); break;
        case FREQ_IDENTIFIER: text(""); break;
        default: HOST_PutU16(reply, 2); HOST_PutU16(reply + 2, 0xFFFF); break;
    }
}

// The platform's temporary directory variable for the lifetime of the object (null: unset).
struct TmpDirVariable {
    std::string old;
    bool had;
    explicit TmpDirVariable(const char* value) {
        const char* o = std::getenv("TMPDIR");
        had = o != nullptr;
        if (o) old = o;
        if (value) setenv("TMPDIR", value, 1);
        else unsetenv("TMPDIR");
    }
    ~TmpDirVariable() {
        if (had) setenv("TMPDIR", old.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};

TEST_F(PathNames, StartUpQueriesFillTheDirectories) {
    TmpDirVariable platform("/var/scratch/");
    FILE_SetDriverOverride(StandInDriver);
    EXPECT_EQ(FILE_QueryConventions(), 1);
    FILE_SetDriverOverride(nullptr);
    EXPECT_EQ(FILE_Conventions().kind, 1);
    EXPECT_STREQ(FILE_CurrentDirectory(), "C:\\work");  // trailing separator dropped
    EXPECT_STREQ(FILE_HomeDirectory(), "C:\\work");     // no home: the current directory
    EXPECT_STREQ(FILE_SystemDirectory(), "C:\\");       // a root keeps it
    EXPECT_STREQ(FILE_TempDirectory(), "/var/scratch");  // none configured: the platform's
    EXPECT_STREQ(FILE_ConfigFileName(), "C:\\work\\cfg.zq7");
    EXPECT_STREQ(FILE_StartScriptName(), "start.cmm");
    EXPECT_STREQ(FILE_InstanceId(), "zq7");
}

// Without TMPDIR the C library's temporary directory takes its place; temporary files never land
// in the current directory.
TEST_F(PathNames, WithoutAnyTemporaryVariableTheLibraryDirectoryHoldsTemporaryFiles) {
    TmpDirVariable platform(nullptr);
    FILE_SetDriverOverride(StandInDriver);
    FILE_QueryConventions();
    FILE_SetDriverOverride(nullptr);
    EXPECT_STREQ(FILE_TempDirectory(), std::string(P_tmpdir).c_str());
    EXPECT_STRNE(FILE_TempDirectory(), FILE_CurrentDirectory());
}

TEST_F(PathNames, StartUpQueriesAgainstTheLinuxService) {
    TempDir dir;
    InDirectory here(dir.path());
    FILE_SvcReset();
    FILE_SvcSetConfigured(FREQ_TEMP_DIR, (dir.path() + "/").c_str());
    FILE_SvcSetConfigured(FREQ_IDENTIFIER, "T1");
    EXPECT_EQ(FILE_QueryConventions(), 1);
    EXPECT_EQ(FILE_Conventions().kind, 4);
    EXPECT_EQ(FILE_CurrentDirectory(), dir.path());
    EXPECT_EQ(FILE_TempDirectory(), dir.path());
    EXPECT_STREQ(FILE_SystemDirectory(), FILE_CurrentDirectory());
    char name[FILE_PATH_MAX];
    FILE_MakeTempName(name);
    EXPECT_STREQ(name, "T100001");
    FILE_SvcReset();
}

}  // namespace
