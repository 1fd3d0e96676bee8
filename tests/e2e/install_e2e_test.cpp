// Where the program finds its online manual when it is started by hand: the build tree, an
// installed prefix, a copy without manual, and a system directory named by the environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e_support.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Three commands that fail with different messages, typed in a folder that holds nothing but an
// empty configuration; the program's output (the message line) for them.
std::string FailingCommands(const std::string& program, const std::vector<std::string>& env = {}) {
    Dir work;
    work.Write("config.zq7", "");
    Result r = RunZq7(work, {}, "XYZ\nRADIX Q\nPRINT 1+\nQUIT\n", env, 20, program);
    EXPECT_EQ(r.code, 0) << program << ": " << r.out << r.err;
    return r.out;
}

// Lines of `text` that are exactly `line`.
int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(line + "\n", at)) != std::string::npos; at += line.size())
        if (at == 0 || text[at - 1] == '\n') ++n;
    return n;
}

}  // namespace

TEST(Install, TheBuildTreeProgramFindsTheManualBesideItself) {
    std::string out = FailingCommands(ZQ7_PROGRAM);
    for (const char* text : {"unknown command", "unknown keyword", "an operand was expected"})
        EXPECT_EQ(CountLines(out, text), 1) << text << " / " << out;
    EXPECT_FALSE(Has(out, "not in help database")) << out;
}

TEST(Install, TheInstalledProgramFindsTheManualInItsShareFolder) {
    Dir prefix;
    const std::string command = std::string("'") + ZQ7_CMAKE_COMMAND + "' --install '" + ZQ7_BINARY_DIR +
                                "' --prefix '" + prefix.path.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(fs::is_regular_file(prefix.path / "bin/zq7"));
    EXPECT_EQ(Read(prefix.path / "share/zq7/man.zq7"), Read(fs::path(ZQ7_BINARY_DIR) / "man.zq7"));

    std::string out = FailingCommands((prefix.path / "bin/zq7").string());
    EXPECT_EQ(CountLines(out, "unknown command"), 1) << out;
    EXPECT_FALSE(Has(out, "not in help database")) << out;
}

// Without a manual every message is the manual's state, whatever key it names; a system directory
// named by the environment is where the manual is looked for even when the program has one.
TEST(Install, WithoutAManualEveryMessageIsNotReady) {
    Dir alone, emptySystem;
    fs::create_directory(alone.path / "bin");
    fs::copy_file(ZQ7_PROGRAM, alone.path / "bin/zq7");
    struct Case {
        std::string program;
        std::vector<std::string> env;
    } cases[] = {
        {(alone.path / "bin/zq7").string(), {}},
        {ZQ7_PROGRAM, {"ZQ7SYS=" + emptySystem.path.string()}},
    };
    for (const auto& c : cases) {
        std::string out = FailingCommands(c.program, c.env);
        EXPECT_EQ(CountLines(out, "online manual not ready"), 3) << c.program << ": " << out;
        EXPECT_FALSE(Has(out, "cbf_invcomm")) << out;
    }
}

// The emulators on the simulated module-bus adapter boot their controller from the firmware file
// of the system directory: the build writes both files beside the program and installs them, so
// the build folder and the installed share folder each start the VOTH and the ring-kind emulator.
TEST(Install, TheControllerFirmwareFilesOfTheBuildBootBothEmulators) {
    Dir prefix;
    const std::string command = std::string("'") + ZQ7_CMAKE_COMMAND + "' --install '" + ZQ7_BINARY_DIR +
                                "' --prefix '" + prefix.path.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string manifest = Read(fs::path(ZQ7_BINARY_DIR) / "install_manifest.txt");
    for (const char* file : {"fcch8s.zq7", "fcch8sa.zq7"}) {
        EXPECT_TRUE(Has(manifest, std::string("/share/zq7/") + file + "\n")) << file << "\n" << manifest;
        EXPECT_EQ(Read(prefix.path / "share/zq7" / file), Read(fs::path(ZQ7_BINARY_DIR) / file)) << file;
    }
    for (const fs::path& system : {fs::path(ZQ7_BINARY_DIR), prefix.path / "share/zq7"}) {
        for (const char* kind : {"48", "37"}) {
            Dir work;
            work.Write("c.zq7", std::string("SCREEN=\n\nKEY=\n\nRXN=\nSIMADAPTER=") + kind + "\n\n");
            const Result r = RunZq7(work, {"-c", "c.zq7"}, "B::\nSYStem.Up\nPRINT \"@up \" SYSTEM.UP()\nQUIT\n",
                                    {"ZQ7SYS=" + system.string()}, 60);
            EXPECT_EQ(r.code, 0) << system << " " << kind << ": " << r.out << r.err;
            EXPECT_TRUE(Has(r.out, "@up TRUE")) << system << " " << kind << ": " << r.out << r.err;
            for (const char* failure : {"CRITICAL SYSTEM ERROR", "file not found", "no debug device"})
                EXPECT_FALSE(Has(r.out + r.err, failure)) << system << " " << kind << ": " << r.out << r.err;
        }
    }
}
