// Fuzz smoke test of the script loader and runner: mutated scripts, run as DO runs them, never
// crash, read out of bounds or hang. A script may loop for ever by design; each run is broken off
// after a budget of clock reads, as a user's break would.
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/driver.h"
#include "fuzz_support.h"
#include "script_fixture.h"

namespace {

// Every read moves the clock on by a millisecond; past the budget the user breaks, and far past
// it the run is abandoned.
struct BudgetClock final : PlatformClock {
    struct Abandoned {};
    std::uint64_t reads = 0;
    std::uint64_t budget = 20000;
    std::uint32_t TickMs() override { return static_cast<std::uint32_t>(Advance()); }
    std::uint64_t Microseconds() override { return Advance() * 1000; }
    void SleepMs(std::uint32_t ms) override { reads += ms; }
    std::uint64_t Advance() {
        ++reads;
        if (reads > budget) HOST_SetBreakPending(true);
        if (reads > budget * 4) throw Abandoned{};
        return reads;
    }
};

// The FILE driver as the scripts see it: a file name outside the test's directory (or one that
// climbs out of it) is refused, so a mutated script can change no file but its own.
std::string& ConfinedRoot() {
    static std::string root;
    return root;
}

bool Inside(const std::uint8_t* text, std::size_t room) {
    const std::string path(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), room));
    if (path.find("..") != std::string::npos) return false;
    return path.empty() || path[0] != '/' || path.rfind(ConfinedRoot() + "/", 0) == 0;
}

void ConfinedDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord) {
    const std::size_t length = HOST_GetU16(request);
    const std::uint8_t* payload = request + 3;
    const std::size_t n = length > 1 ? length - 1 : 0;
    bool allowed = true;
    switch (length >= 1 ? request[2] : 0) {
        case FREQ_OPEN: case FREQ_PIPE_OPEN: allowed = n <= 2 || Inside(payload + 2, n - 2); break;
        case FREQ_DELETE: case FREQ_MAKE_DIR: case FREQ_REMOVE_DIR: case FREQ_CHANGE_DIR: allowed = Inside(payload, n); break;
        case FREQ_RENAME: {
            const std::size_t first = strnlen(reinterpret_cast<const char*>(payload), n);
            allowed = Inside(payload, n) && (first + 1 >= n || Inside(payload + first + 1, n - first - 1));
            break;
        }
        default: break;
    }
    if (allowed) return FILE_DriverEntry(request, reply, slotWord);
    HOST_PutU16(reply, 2);
    HOST_PutU16(reply + 2, FILE_ERR_ACCESS);
}

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ScriptFuzz : public ScriptTest {};

TEST_F(ScriptFuzz, MutatedScriptsNeverCrashOrHang) {
    const std::filesystem::path source(ZQ7_SOURCE_DIR);
    std::vector<std::string> seeds = {
        "&a=1.\nWHILE &a<4.\n(\n  &a=&a+1.\n  PRINT \"a=\" &a\n)\nENDDO &a\n",
        "ON ERROR GOTO failed\nGOSUB sub 1. 2.\nENDDO\nsub:\nENTRY &x &y\nRETURN &x+&y\nfailed:\nPRINT \"err\"\nENDDO\n",
        "LOCAL &m\n&m=\"text\"\nIF STRING.LEN(\"&m\")==4.\n  PRINT \"&m\"\nELSE\n(\n  GOTO end\n)\nend:\nENDDO\n",
        "RPT 3.\n  PRINT \"r\"\nON ALWAYS GOTO end\nSTOP\nend:\nON ALWAYS inherit\nENDDO\n",
        "OPEN #1 out.txt /Create\nWRITE #1 \"line\" 1.+2.\nCLOSE #1\nOPEN #2 out.txt /Read\nREAD #2 &l\nCLOSE #2\n",
        "(&\n  PRINT \"inline\"\n)\nJUMPTO tail\ntail:\nPMACRO.LIST\nENDDO\n",
    };
    // A script that writes outside the directory: the harness keeps it in.
    const std::string outside = "/tmp/zq7-fuzz-outside-" + std::to_string(getpid()) + ".txt";
    seeds.push_back("OPEN #1 " + outside + " /Create\nWRITE #1 \"x\"\nCLOSE #1\nCD /\nOPEN #2 out.txt /Create\n");
    for (const char* f : {"tests/e2e/script_jobs/loops.cmm", "tests/e2e/script_jobs/events.cmm",
                          "tests/e2e/script_jobs/child.cmm", "examples/job.cmm", "examples/start.cmm"}) {
        std::string text = ReadText(source / f);
        if (!text.empty()) seeds.push_back(text);
    }
    const std::vector<std::string> dictionary = {
        "\n", "(\n", ")\n", "&x", "&x=", "GOTO ", "GOSUB ", "RETURN", "ENDDO", "WHILE ", "IF ", "ELSE\n", "RPT ",
        "ON ERROR ", "ON ALWAYS ", "STOP", "ENTRY ", "LOCAL ", "GLOBAL ", "PRINT ", "DO ", "label:", ";", "//",
        "JUMPTO ", "\"", "'", std::string(1, '\0'), "%CONT ", "/Create", "#1 ",
    };

    // Files the scripts write stay in the test's directory.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ConfinedRoot() = dir.path();
    FILE_SetDriverOverride(ConfinedDriver);
    BudgetClock clock;
    PLAT_SetClock(&clock);
    const std::string script = dir / "fuzz.cmm";
    fuzz::Mutator mutator(0x5EED0002u, seeds, dictionary);
    int ran = fuzz::Run(mutator, seeds, {4000, std::chrono::seconds(8)}, [&](const std::string& text) {
        VLQ_Init();
        clock.reads = 0;
        HOST_SetBreakPending(false);
        Write("fuzz.cmm", text);
        try {
            CBF_ExecuteCommand(("DO " + script).c_str());
            Run(50);
        } catch (const ProcessExit&) {       // QUIT
        } catch (const BudgetClock::Abandoned&) {
        }
        HOST_SetBreakPending(false);
        VLQ_Init();
        CBF_EndCommand(0);
    });
    PLAT_SetClock(&this->clock);
    FILE_SetDriverOverride(FILE_DriverEntry);
    std::filesystem::current_path(before);
    EXPECT_GT(ran, 200);
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists("/out.txt"));
}

}  // namespace
