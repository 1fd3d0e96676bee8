// The whole print job of WinPrint.TYPE: a 10,000-line file of 80 columns printed page by page to a
// PostScript file type and to ASCII. Counted in printed lines per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/filedriver.h"
#include "core/files/hostconv.h"
#include "core/module.h"
#include "core/reset.h"

namespace {

constexpr int kLines = 10000;

// Lives for the whole process: the constructor makes a folder of its own, fills it, wires the
// system and moves the process into it, so that the commands can name big.txt and out.lst without
// a path.
struct PrintSetup {
    std::string dir;
    PrintSetup() {
        char pattern[] = "/tmp/zq7-bench-print-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        dir = pattern;
        // This stream closes only when the constructor ends, so big.txt is sure to be complete
        // from then on; nothing in here may read it back.
        std::ofstream out(dir + "/big.txt", std::ios::binary);
        for (int i = 0; i < kLines; ++i) {
            std::string line = "line " + std::to_string(i) + " ";
            while (line.size() < 80) line += static_cast<char>('a' + (line.size() + static_cast<std::size_t>(i)) % 26);
            out << line << '\n';
        }
        std::ifstream prolog(std::string(ZQ7_SOURCE_DIR) + "/src/commands/print/zq7pro.ps", std::ios::binary);
        std::ofstream(dir + "/zq7pro.ps", std::ios::binary) << prolog.rdbuf();
        APP_Wire();
        HOST_ResetAll();
        HOST_AllocTransferBuffers();
        HOST_SetSlot(HOST_SLOT_FILE, FILE_DriverEntry);
        FILE_ResetConventions();
        FILE_SetDirectories(dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
        if (::chdir(dir.c_str()) != 0) std::abort();
        HOST_SetCurrentDevice(HOST_GeneralDevice());
        CBF_SelectModule();
    }
    ~PrintSetup() {
        const std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
    }
};

const PrintSetup& Setup() {
    // Built by the first call, ahead of the timed loop, and shared by both benchmarks; the folder
    // is removed at normal process exit.
    static PrintSetup setup;
    return setup;
}

void PrintWholeFile(benchmark::State& state, const char* fileType) {
    Setup();
    // Chosen outside the timing; if the first command fails, the second is not run.
    if (!CBF_ExecuteCommand((std::string("PRinTer.FileType ") + fileType).c_str()) ||
        !CBF_ExecuteCommand("PRinTer.FILE out.lst")) {
        state.SkipWithError("cannot select the file type");
        return;
    }
    for (auto _ : state) {
        if (!CBF_ExecuteCommand("WinPrint.TYPE big.txt")) {
            state.SkipWithError("the print failed");
            return;
        }
    }
    // Each iteration prints the whole file, so 3 iterations count as 30,000 lines.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLines);
}

void PostScript(benchmark::State& state) { PrintWholeFile(state, "PS"); }
void Ascii(benchmark::State& state) { PrintWholeFile(state, "ASCII"); }

}  // namespace

BENCHMARK(PostScript)->Unit(benchmark::kMillisecond);
BENCHMARK(Ascii)->Unit(benchmark::kMillisecond);
