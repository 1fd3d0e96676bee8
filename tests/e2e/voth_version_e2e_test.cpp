// The hardware list of the simulated VOTH emulator as VERSION.HARDWARE shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "link/firmware_file.h"

using namespace e2e;

// VERSION.HARDWARE on the simulated VOTH emulator: every module its controller reported with its
// version answer, each under its own header.
TEST(VothVersion, TheHardwareListNamesEachModuleTheControllerReported) {
    Dir dir;
    std::filesystem::create_directory(dir.path / "sys");
    WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=\nSIMADAPTER=48\n\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "SYStem.CPU H8S2338\nSYStem.Up\nVERSION.HARDWARE\nSCREEN\nQUIT\n",
                      {"ZQ7SYS=" + (dir.path / "sys").string() + "/"}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    std::size_t at = screen.find("VOTH");
    ASSERT_NE(at, std::string::npos) << screen;
    // In this order, each on a line of its own: the list names the modules; their records are
    // the detailed form's.
    for (const char* line : {"  -------- CONTROLLER ---------------", "  -------- TRACE --------------------",
                             "  -------- H8S POD ------------------", "  -------- ADAPTER 01 ---------------"}) {
        const std::size_t next = screen.find(std::string("\n") + line + "\n", at);
        ASSERT_NE(next, std::string::npos) << "no \"" << line << "\" after the lines before it in\n" << screen;
        at = next + 1;
    }
}
