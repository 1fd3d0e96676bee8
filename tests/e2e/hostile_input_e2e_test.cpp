// Files and target buffers that hold what their readers must refuse, met through the program on
// the simulator: each command answers with its message (or its result) at once and the program goes
// on to the next one. A reader that loops or stalls leaves the run hung past its limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;
    const char* commands;
    const char* answer;   // in what the commands printed
};

TEST(HostileInputE2e, EachCommandAnswersAtOnceAndTheProgramGoesOn) {
    const Case cases[] = {
        {"a dialog line that holds a label and blanks", {{"f.dlg", "A: \nB: BUTTON \"b\" \"PRINT 1\"\n"}},
         "DIALOG f.dlg", "unknown command"},
        {"a dialog position beyond the form's grid", {{"p.dlg", "POS 40000000\nB: BUTTON \"b\" \"PRINT 1\"\n"}},
         "DIALOG p.dlg", "value too large"},
        {"a dialog size beyond the form's grid", {{"s.dlg", "POS 1 1 0x3FFFFFFF\nB: BUTTON \"b\" \"PRINT 1\"\n"}},
         "DIALOG s.dlg", "value too large"},
        {"an FDX OutChannel whose data begins with a special marker and a wrap", {},
         "FDX.OutChannel D:0x4000++0xFF\nData.Set D:0x4010 0xFD 0xFF\nPRINT \"[\"+FDX.INSTRING(D:0x4000)+\"]\"",
         "FDX target buffer corrupted, channel disabled"},
        // The end just below the start wraps: the whole address space, drawn in passes.
        {"a Data.DRAW range whose end lies below its start", {}, "Data.DRAW 0x1100--0x10FF\nPRINT \"drawn\"", "drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dir dir;
        dir.Write("c.zq7", "OS=\nSYS=${ZQ7SYS}\nID=hostile\n\nSCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
        for (const auto& [name, text] : c.files) dir.Write(name, text);
        const std::string input =
            std::string("SYStem.CPU H8S2377\nSYStem.Up\n") + c.commands + "\nPRINT \"@next\"\nQUIT\n";
        // The hung limit: a few seconds of the program's own work, with room for a loaded machine.
        const Result r = RunZq7(dir, {"-c", "c.zq7"}, input, {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 20);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
        const std::size_t next = r.out.find("@next");
        ASSERT_NE(next, std::string::npos) << r.out;
        EXPECT_NE(r.out.substr(0, next).find(c.answer), std::string::npos) << r.out;
    }
}

}  // namespace

// A screen log is replayed to the display only: a record that asks the Host driver for a shell
// command (request 5) is refused before it is sent, and the command never runs.
TEST(HostileInputE2e, AScreenLogRecordThatIsNoDisplayListIsRefusedUnsent) {
    Dir dir;
    dir.Write("c.zq7", "OS=\nSYS=${ZQ7SYS}\nID=hostile\n\nSCREEN=\n\nRXN=SIM\n\n");
    const std::vector<std::string> env = {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)};
    // This display's own header, so that the replay reaches the records.
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "SLOG.OPEN own\nPRINT \"x\"\nSLOG.CLOSE\nQUIT\n", env, 20);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string own = Read(dir.path / "own.log");
    ASSERT_GT(own.size(), 16u);
    const std::filesystem::path made = dir.path / "made.txt";
    const std::string request = std::string("\0\5touch ", 8) + made.string() + '\0';
    std::string record(12, '\0');
    record += std::string("\1\0\0\0", 4);
    record += static_cast<char>(request.size() & 0xFF);
    record += static_cast<char>(request.size() >> 8);
    dir.Write("crafted.log", own.substr(0, 16) + record + request);
    r = RunZq7(dir, {"-c", "c.zq7"}, "SLOG.REVIEW crafted\nSLOG.REVIEW own\nPRINT \"@next\"\nQUIT\n", env, 20);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(made));
    const std::size_t next = r.out.find("@next");
    ASSERT_NE(next, std::string::npos) << r.out;
    // The crafted log is refused once; the program's own log replays without a message.
    const std::string before = r.out.substr(0, next);
    const std::size_t refused = before.find("not a screen log of this display");
    ASSERT_NE(refused, std::string::npos) << r.out;
    EXPECT_EQ(before.find("not a screen log of this display", refused + 1), std::string::npos) << r.out;
}
