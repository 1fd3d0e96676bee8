// Programs started without a shell, and manual topics handed to the desktop's viewer: a
// recording xdg-open first on the PATH shows what the viewer gets.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/config.h"
#include "posted_events.h"
#include "front/qt/desktop.h"
#include "gui_fixture.h"
#include "win/display/startup.h"

using qttest::QtFront;
namespace fs = std::filesystem;

namespace {

// A folder with a fake xdg-open that appends each argument, one per line, then "--", to a log.
struct FakeViewer {
    fs::path dir, log;
    std::string savedPath;
    explicit FakeViewer(bool install) {
        dir = fs::temp_directory_path() / ("qt25_viewer_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        log = dir / "argv.log";
        if (install) {
            const fs::path script = dir / "xdg-open";
            std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >>'" << log.string()
                                  << "'; done\necho -- >>'" << log.string() << "'\n";
            chmod(script.c_str(), 0755);
        }
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // Without the fake, the PATH holds only a folder with no viewer at all.
        setenv("PATH", install ? (dir.string() + ":" + savedPath).c_str() : dir.c_str(), 1);
    }
    ~FakeViewer() {
        setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(dir);
    }
    // The log once `calls` starts have finished writing it (the viewer is not waited for).
    std::string Wait(int calls) const {
        for (int i = 0; i < 200; ++i) {
            const std::string s = qttest::Read(log.string());
            int n = 0;
            for (std::size_t at = s.find("--\n"); at != std::string::npos; at = s.find("--\n", at + 1)) ++n;
            if (n >= calls) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return qttest::Read(log.string());
    }
};

std::vector<std::uint8_t> Pdf(const std::string& text) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_PDF_HELP});
    qt25::Add(ops, text);
    return ops;
}

}  // namespace

TEST(QtShell, CommandLinesSplitIntoWords) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"sh -c 'exit 3'", {"sh", "-c", "exit 3"}},
        {"  prog   a\tb ", {"prog", "a", "b"}},
        {"\"C:/My Tools/x\" \"a \\\" b\"", {"C:/My Tools/x", "a \" b"}},
        {"echo ''", {"echo", ""}},
        {"a'b c'd", {"ab cd"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(qtfe::GUI_SplitCommandLine(c.line), c.words) << c.line;
}

TEST(QtShell, HiddenProgramsGiveTheirExitCode) {
    EXPECT_EQ(qtfe::GUI_RunProgram("sh -c 'exit 3'", true), 3);
    EXPECT_EQ(qtfe::GUI_RunProgram("sh -c 'sleep 1; exit 3'", false), 0);   // not waited for
    EXPECT_EQ(qtfe::GUI_RunProgram("/nonexistent/program arg", true), -1);
    EXPECT_EQ(qtfe::GUI_RunProgram("", true), -1);
    // No shell reads the line: its characters reach the program as they are.
    EXPECT_EQ(qtfe::GUI_RunProgram("test 'a;b' = 'a;b'", true), 0);
    EXPECT_EQ(qtfe::GUI_WinExec("true"), 33);
    EXPECT_EQ(qtfe::GUI_WinExec("/nonexistent/program"), 2);
}

TEST(QtShell, ViewerCommandTextsParse) {
    std::string name;
    std::vector<std::string> args;
    ASSERT_TRUE(qtfe::GUI_ParseDdeCommand("[DocOpen(\"/m/a b.pdf\")]", name, args));
    EXPECT_EQ(name, "DocOpen");
    EXPECT_EQ(args, std::vector<std::string>{"/m/a b.pdf"});
    ASSERT_TRUE(qtfe::GUI_ParseDdeCommand("[DocGoToNameDest(\"/m/x,y.pdf\",\"intro\")]", name, args));
    EXPECT_EQ(name, "DocGoToNameDest");
    EXPECT_EQ(args, (std::vector<std::string>{"/m/x,y.pdf", "intro"}));
    EXPECT_FALSE(qtfe::GUI_ParseDdeCommand("DocOpen(\"x\")", name, args));
    EXPECT_FALSE(qtfe::GUI_ParseDdeCommand("[]", name, args));
}

TEST_F(QtFront, WithoutAViewerTheUserIsTold) {
    Frame();
    FakeViewer none(false);
    Run(Pdf("[DocOpen(\"/m/manual.pdf\")]"));
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"No PDF Viewer installed"});
}

// A configuration error names the file that was read, not the start script given after its comma.
TEST_F(QtFront, AConfigurationErrorNamesTheConfigurationFile) {
    HOST_SetCommandLine("/cfg dir/c.zq7,start.cmm", nullptr, 1);
    qtfe::GUI_ConfigErrorBox("PALETTE 48 = 1 2 3 (error:syntax error)");
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"PALETTE 48 = 1 2 3 (error:syntax error)\nCONFIG: /cfg dir/c.zq7"});
    HOST_ResetConfig();
}

TEST_F(QtGui, HelpPdfReachesTheViewerOnceAsOneArgument) {
    FakeViewer viewer(true);
    const std::string name = "my manual; $(touch pwned) & `id` 'q'.pdf";
    Write(name, "%PDF-1.4\n");
    WIN_Screen().guiMode = 2;   // the display that takes manual topics
    ASSERT_TRUE(Cmd("HELP.PDF \"" + Path(name) + ",12\""));
    std::string log = viewer.Wait(1);
    EXPECT_EQ(log, Path(name) + "\n--\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    // A second topic of the same manual starts the viewer again, once.
    ASSERT_TRUE(Cmd("HELP.PDF \"" + Path(name) + ",intro\""));
    log = viewer.Wait(2);
    EXPECT_EQ(log, Path(name) + "\n--\n" + Path(name) + "\n--\n");
}
