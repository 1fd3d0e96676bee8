// Task awareness through the program itself, headless on the simulator, on the test kernel: the
// configuration's window follows the control blocks from go to go, breakpoints bound to a task
// stop only in it, a breakpoint on the switch stops when the task comes in, and the trace's
// task-state statistic follows the running-task word.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/e2e_support.h"
#include "ext_encoder.h"
#include "kernel_config.h"

namespace {

#ifdef ZQ7_OSA_KERNELS
using namespace e2e;

std::string Kernel(const std::string& variant) { return std::string(ZQ7_OSA_KERNELS) + "/kernel-" + variant; }

std::uint32_t Symbol(const std::string& variant, const std::string& name) {
    std::ifstream in(Kernel(variant) + ".nm");
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string address, kind, sym;
        if (f >> address >> kind >> sym && sym == "_" + name) return static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }
    return 0;
}

// The values PRINT wrote behind "key=", in order.
std::vector<std::string> Values(const std::string& out, const std::string& key) {
    std::vector<std::string> found;
    for (std::size_t at = out.find(key + "="); at != std::string::npos; at = out.find(key + "=", at + 1)) {
        const std::size_t end = out.find_first_of(" \n", at);
        found.push_back(out.substr(at + key.size() + 1, end - at - key.size() - 1));
    }
    return found;
}

std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

class KernelE2e : public ::testing::TestWithParam<const char*> {
protected:
    Dir dir;
    std::string variant = GetParam();
    std::string Start() const {
        const std::string cpu = variant == "h8300h" ? "H83048" : "H8S2377";
        return "SYStem.CPU " + cpu + "\nSYStem.Up\nData.LOAD.COFF " + Kernel(variant) +
               ".coff\nRegister.Set PC _start\nBreak.Set yield\nGo\nWAIT !STATE.RUN() 2.s\nBreak.Delete\n"
               "TASK.CONFIG kernel.zq7 current_tcb\n";
    }
    Result Session(const std::string& commands) {
        const std::vector<std::uint8_t> config = kernelcfg::File();
        dir.Write("kernel.zq7", std::string(config.begin(), config.end()));
        dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
        // As a script, so that the stops a task-bound breakpoint lets go restart while it waits.
        dir.Write("run.cmm", Start() + commands + "QUIT\n");
        return RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {}, 60);
    }
};

TEST_P(KernelE2e, TheTasksWindowFollowsTheControlBlocks) {
    std::string commands = "PRinTer.FileType ASCIIE\nPRinTer.FILE w01.lst\nTASK.TASKS\n";
    for (int go = 0; go < 3; ++go) {
        commands += "Break.Set yield\nGo\nWAIT !STATE.RUN() 2.s\nBreak.Delete\nWinPRT\n";
        for (int t = 0; t < 4; ++t) {
            const std::string tcb = "tcb" + std::to_string(t);
            commands += "PRINT \"sp" + std::to_string(t) + "=\" D.L(D:" + tcb + "+8) \" st" + std::to_string(t) +
                        "=\" D.W(D:" + tcb + "+0x14)\n";
        }
    }
    const Result r = Session(commands);
    ASSERT_EQ(r.code, 0) << r.err;
    for (int go = 0; go < 3; ++go) {
        char name[16];
        std::snprintf(name, sizeof name, "w%02d.lst", go + 1);
        const std::string listing = Read(dir.path / name);
        ASSERT_FALSE(listing.empty()) << name << r.out;
        for (int t = 0; t < 4; ++t) {
            const std::string id = Hex(Symbol(variant, "tcb" + std::to_string(t)));
            const std::size_t line = listing.find(id + " t" + std::to_string(t));
            ASSERT_NE(line, std::string::npos) << listing;
            const std::string row = listing.substr(line, listing.find('\n', line) - line);
            const std::string sp = Values(r.out, "sp" + std::to_string(t)).at(static_cast<std::size_t>(go));
            EXPECT_NE(row.find(Hex(static_cast<std::uint32_t>(std::stoul(sp, nullptr, 16)))), std::string::npos) << row << " " << sp;
            const std::string state = Values(r.out, "st" + std::to_string(t)).at(static_cast<std::size_t>(go));
            EXPECT_NE(row.find(" " + std::to_string(std::stoul(state, nullptr, 16)) + "."), std::string::npos) << row << " " << state;
        }
    }
}

TEST_P(KernelE2e, ABreakpointBoundToATaskStopsOnlyInIt) {
    const Result r = Session(
        "Break.Set yield /TASK tcb3\n"
        "Go\nWAIT !STATE.RUN() 2.s\nPRINT \"cur=\" D.L(D:current_tcb) \" n=\" D.L(D:switches) \" now=\" TASK.CURRENT()\n"
        "Go\nWAIT !STATE.RUN() 2.s\nPRINT \"cur=\" D.L(D:current_tcb) \" n=\" D.L(D:switches) \" now=\" TASK.CURRENT()\n"
        "TASK.TASKCNT\nSTOre s.cmm\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::uint32_t tcb3 = Symbol(variant, "tcb3");
    const std::vector<std::string> cur = Values(r.out, "cur"), n = Values(r.out, "n"), now = Values(r.out, "now");
    ASSERT_EQ(cur.size(), 2u) << r.out;
    for (const std::string& c : cur) EXPECT_EQ(std::stoul(c, nullptr, 16), tcb3) << r.out;
    for (const std::string& c : now) EXPECT_EQ(std::stoul(c, nullptr, 16), tcb3) << r.out;
    // One round of the four tasks between the two stops.
    EXPECT_EQ(std::stoul(n.at(1), nullptr, 16) - std::stoul(n.at(0), nullptr, 16), 4u) << r.out;
    EXPECT_NE(r.out.find("tasks: 4."), std::string::npos) << r.out;
    EXPECT_NE(Read(dir.path / "s.cmm").find("TASK.RESET"), std::string::npos);
}

#ifdef ZQ7_OSA_EXTENSIONS
// With the kernel's extension, Register.TASK shows the registers yield saved on a switched-out
// task's stack, the register window shows them too, and the running task's are the CPU's.
TEST_P(KernelE2e, RegisterTaskShowsASwitchedOutTasksSavedRegisters) {
    const std::vector<std::uint8_t> ext =
        extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/kernelext").AsFile("init").Bytes();
    dir.Write("kernelext.zq7", std::string(ext.begin(), ext.end()));
    const Result r = Session(
        "TASK.CONFIG kernelext.zq7\n"
        "PRINT \"cur=\" D.L(D:current_tcb) \" real=\" R(PC) \" tsp=\" D.L(D:tcb2+8)\n"
        "PRINT \"savedpc=\" D.L(D:(D.L(D:tcb2+8)+0x1C)) \" savedr3=\" D.L(D:(D.L(D:tcb2+8)+0xC))\n"
        "Register.TASK \"t2\"\n"
        "PRINT \"taskpc=\" R(PC) \" taskr3=\" R(ER3) \" taskr7=\" R(ER7)\n"
        "PRinTer.FileType ASCIIE\nPRinTer.FILE r01.lst\nRegister\nWinPRT\n"
        "Register.TASK D.L(D:current_tcb)\n"
        "PRINT \"back=\" R(PC)\n");
    ASSERT_EQ(r.code, 0) << r.err;
    auto value = [&](const std::string& key) {
        const std::vector<std::string> v = Values(r.out, key);
        EXPECT_EQ(v.size(), 1u) << key << r.out;
        return v.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(v[0], nullptr, 16));
    };
    ASSERT_NE(value("cur"), Symbol(variant, "tcb2")) << r.out;   // t2 is switched out
    const std::uint32_t sp = value("tsp");
    EXPECT_EQ(value("taskpc"), value("savedpc"));
    EXPECT_EQ(value("taskr3"), value("savedr3"));
    EXPECT_EQ(value("taskr7"), sp + 32);
    EXPECT_NE(value("taskpc"), value("real"));
    EXPECT_EQ(value("back"), value("real"));
    const std::string listing = Read(dir.path / "r01.lst");
    EXPECT_NE(listing.find(Hex(value("savedpc")).substr(2)), std::string::npos) << listing;
}
#endif

// kernel.orti: the task window decodes each task's state by its enumeration and shows its saved
// stack pointer as the control blocks hold them, from go to go; the OS window names the running
// task; the stacks are the blocks' own; after TASK.RESet the window is left empty with its mark.
TEST_P(KernelE2e, TheOrtiWindowsFollowTheKernel) {
    const std::string orti = std::string(ZQ7_SOURCE_DIR) + "/tests/osaware/kernel/kernel.orti";
    std::string commands = "TASK.ORTI " + orti + "\nPRINT \"size=\" TASK.CONFIG(magicsize)\n"
                           "PRinTer.FileType ASCIIE\nPRinTer.FILE o01.lst\nTASK.DSTACK\nWinPRT\n";
    for (int go = 0; go < 3; ++go) {
        commands += "Break.Set yield\nGo\nWAIT !STATE.RUN() 2.s\nBreak.Delete\nTASK.DOS\nWinPRT\nTASK.DTASK\nWinPRT\n"
                    "PRINT \"cur=\" D.L(D:current_tcb)\n";
        for (int t = 0; t < 4; ++t) {
            const std::string tcb = "tcb" + std::to_string(t);
            commands += "PRINT \"sp" + std::to_string(t) + "=\" D.L(D:" + tcb + "+8) \" st" + std::to_string(t) +
                        "=\" D.W(D:" + tcb + "+0x14) \" low" + std::to_string(t) + "=\" D.L(D:" + tcb + "+0xC)\n";
        }
    }
    commands += "TASK.RESet\nWinPRT\n";
    const Result r = Session(commands);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Values(r.out, "size").at(0), "4") << r.out;
    auto row = [](const std::string& listing, const std::string& name) {
        const std::size_t at = listing.find("\n" + name + " ");
        return at == std::string::npos ? std::string() : listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
    };
    const std::string stacks = Read(dir.path / "o01.lst");
    for (int t = 0; t < 4; ++t) {
        const std::string line = row("\n" + stacks, "stack" + std::to_string(t));
        const std::uint32_t low = static_cast<std::uint32_t>(std::stoul(Values(r.out, "low" + std::to_string(t)).at(0), nullptr, 16));
        EXPECT_NE(line.find("0x" + Hex(low) + "|0x00000100|0xAA"), std::string::npos) << stacks;
    }
    for (int go = 0; go < 3; ++go) {
        char name[16];
        std::snprintf(name, sizeof name, "o%02d.lst", 2 + 2 * go);
        const std::string os = Read(dir.path / name);
        std::snprintf(name, sizeof name, "o%02d.lst", 3 + 2 * go);
        const std::string tasks = "\n" + Read(dir.path / name);
        const std::uint32_t cur = static_cast<std::uint32_t>(std::stoul(Values(r.out, "cur").at(static_cast<std::size_t>(go)), nullptr, 16));
        for (int t = 0; t < 4; ++t) {
            const std::string n = std::to_string(t);
            const std::string line = row(tasks, "t" + n);
            ASSERT_FALSE(line.empty()) << tasks;
            const unsigned long state = std::stoul(Values(r.out, "st" + n).at(static_cast<std::size_t>(go)), nullptr, 16);
            EXPECT_NE(line.find(state == 1 ? "|RUNNING|" : "|READY  |"), std::string::npos) << line;
            const std::uint32_t sp = static_cast<std::uint32_t>(std::stoul(Values(r.out, "sp" + n).at(static_cast<std::size_t>(go)), nullptr, 16));
            EXPECT_NE(line.find("|0x" + Hex(sp) + "|"), std::string::npos) << line;
            if (Symbol(variant, "tcb" + n) == cur) {
                EXPECT_NE(row("\n" + os, "kernel").find("|t" + n + " "), std::string::npos) << os;
            }
        }
        // A free block (VALID 0) shows nothing after VALID.
        EXPECT_NE(row(tasks, "spare").find("|0x00 |          |"), std::string::npos) << tasks;
    }
    EXPECT_NE(Read(dir.path / "o08.lst").find("ORTI file changed"), std::string::npos);
}

// The task-state statistic over a recorded run, with kernel.orti (every write of the running-task
// word is a task coming in) or with the analysing extension (every write of a block's state word
// tells its state): each task runs and is ready in turn.
TEST_P(KernelE2e, TheTaskStateStatisticFollowsTheTasks) {
    std::string source = "TASK.ORTI " + std::string(ZQ7_SOURCE_DIR) + "/tests/osaware/kernel/kernel.orti";
#ifdef ZQ7_OSA_EXTENSIONS
    if (variant == "h8300h") {
        const std::vector<std::uint8_t> ext = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/analyzer").AsFile("init").Bytes();
        dir.Write("analyzer.zq7", std::string(ext.begin(), ext.end()));
        source = "TASK.RESet\nEXTension.CONFIG analyzer.zq7";
    }
#endif
    const Result r = Session(source + "\nGo\nWAIT 0.2s\nBreak\nWAIT !STATE.RUN() 2.s\n"
                             "PRinTer.FileType ASCIIE\nPRinTer.FILE s01.lst\nWinPOS 0. 0. 150. 40.\n"
                             "Trace.STATistic.TASKState\nWinPRT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string listing = Read(dir.path / "s01.lst");
    // A printed time in nanoseconds.
    const auto ns = [](const std::string& t) {
        const std::size_t unit = t.find_first_not_of("0123456789.");
        const std::string u = unit == std::string::npos ? "" : t.substr(unit);
        return std::stod(t.substr(0, unit)) * (u == "s" ? 1e9 : u == "ms" ? 1e6 : u == "us" ? 1e3 : 1);
    };
    const std::size_t at = listing.find("total:");
    ASSERT_NE(at, std::string::npos) << listing;
    std::string totalText;
    std::istringstream(listing.substr(at + 6)) >> totalText;
    const double total = ns(totalText);
    double previousRun = 0;
    for (int t = 0; t < 4; ++t) {
        // The extension names no task: its id in 8 hexadecimal digits.
        const std::string task = source.rfind("TASK.ORTI", 0) == 0 ? "t" + std::to_string(t) : Hex(Symbol(variant, "tcb" + std::to_string(t)));
        const std::size_t line = listing.find(" " + task + " ");
        ASSERT_NE(line, std::string::npos) << listing;
        std::istringstream words(listing.substr(line, listing.find('\n', line) - line));
        std::string name, und, run, rdy;
        words >> name >> und >> run >> rdy;
        // Undefined until it first runs, then running or ready: the whole recording.
        EXPECT_NEAR(ns(und) + ns(run) + ns(rdy), total, total / 100) << listing;
        // A deeper recursion runs longer between its switches.
        EXPECT_GT(ns(run), previousRun) << listing;
        previousRun = ns(run);
    }
}

// With kernel.orti every write of the running-task word brings a task in: the RUN entries of all
// tasks together are as many as the trace holds such writes.
TEST_P(KernelE2e, EachSwitchOfTheScheduleIsOneRunEntry) {
    const Result r = Session("TASK.ORTI " + std::string(ZQ7_SOURCE_DIR) + "/tests/osaware/kernel/kernel.orti\n"
                             "Go\nWAIT 0.05s\nBreak\nWAIT !STATE.RUN() 2.s\nPRinTer.FileType ASCIIE\nWinPOS 0. 0. 150. 40.\n"
                             "PRinTer.FILE runs.lst\nTrace.STATistic.TASKState Count.RUN\nWinPRT\n"
                             "PRinTer.FILE writes.lst\nTrace.FindAll Address current_tcb CYcle Write\nWinPRT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string runs = Read(dir.path / "runs.lst"), writes = Read(dir.path / "writes.lst");
    int entries = 0;
    for (int t = 0; t < 4; ++t) {
        const std::size_t line = runs.find(" t" + std::to_string(t) + " ");
        ASSERT_NE(line, std::string::npos) << runs;
        std::istringstream words(runs.substr(line, runs.find('\n', line) - line));
        std::string name;
        int count = 0;
        words >> name >> count;
        EXPECT_GT(count, 0) << runs;
        entries += count;
    }
    ASSERT_EQ(writes.rfind("found: ", 0), 0u) << writes;
    EXPECT_EQ(entries, std::stoi(writes.substr(7))) << runs << writes.substr(0, 400);
}

// The time per task over a recorded run with kernel.orti: every write of the running-task word
// switches, the tasks' times fill the recording, and over the trace context the CPU-state list
// marks the switches.
TEST_P(KernelE2e, TheTaskStatisticTimesEachTaskFromSwitchToSwitch) {
    const Result r = Session("TASK.ORTI " + std::string(ZQ7_SOURCE_DIR) + "/tests/osaware/kernel/kernel.orti\n"
                             "Go\nWAIT 0.05s\nBreak\nWAIT !STATE.RUN() 2.s\nPRinTer.FileType ASCIIE\nWinPOS 0. 0. 150. 40.\n"
                             "PRinTer.FILE task.lst\nTrace.STATistic.TASK TIme Count Ratio\nWinPRT\n"
                             "PRinTer.FILE func.lst\nTrace.STATistic.TASKFunc\nWinPRT\n"
                             "PRinTer.FILE cts.lst\nTrace.STATistic.TASK /CTS\nWinPRT\n"
                             "PRinTer.FILE list.lst\nWinPrint.Trace.ListCts -400.--1.\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string tasks = Read(dir.path / "task.lst"), funcs = Read(dir.path / "func.lst");
    EXPECT_NE(tasks.find("tasks: 5."), std::string::npos) << tasks;   // the four and the time before the first
    const auto ns = [](const std::string& t) {
        const std::size_t unit = t.find_first_not_of("0123456789.");
        const std::string u = unit == std::string::npos ? "" : t.substr(unit);
        return std::stod(t.substr(0, unit)) * (u == "s" ? 1e9 : u == "ms" ? 1e6 : u == "us" ? 1e3 : 1);
    };
    const std::size_t at = tasks.find("total:");
    ASSERT_NE(at, std::string::npos) << tasks;
    std::string totalText;
    std::istringstream(tasks.substr(at + 6)) >> totalText;
    const auto words = [](const std::string& listing, const std::string& name) {
        const std::size_t line = listing.find(" " + name + " ");
        return line == std::string::npos ? std::string() : listing.substr(line, listing.find('\n', line) - line);
    };
    std::string name, time, count;
    std::istringstream(words(tasks, "(root)")) >> name >> time;
    double sum = ns(time), previous = 0;
    for (int t = 0; t < 4; ++t) {
        const std::string task = "t" + std::to_string(t);
        std::istringstream line(words(tasks, task));
        ASSERT_TRUE(line >> name >> time >> count) << tasks;
        EXPECT_GT(std::stoi(count), 0) << tasks;
        // A deeper recursion runs longer between its switches.
        EXPECT_GT(ns(time), previous) << tasks;
        previous = ns(time);
        sum += ns(time);
        // Per task the functions stand below the task's root, which ran as long.
        std::string rootName, rootTime;
        std::istringstream(words(funcs, "(root)@" + task)) >> rootName >> rootTime;
        EXPECT_EQ(rootTime, time) << funcs;
    }
    EXPECT_NEAR(sum, ns(totalText), ns(totalText) / 100) << tasks;
    // Over the trace context the switches are marked in the CPU-state list by the task's block.
    const std::string list = Read(dir.path / "list.lst");
    const std::size_t mark = list.find(">tcb");
    ASSERT_NE(mark, std::string::npos) << list;
    const std::string tcb = list.substr(mark + 1, 4);
    EXPECT_EQ(list.substr(mark + 5, 11), " (" + Hex(Symbol(variant, tcb)) + ")") << list;
}

INSTANTIATE_TEST_SUITE_P(Cpus, KernelE2e, ::testing::Values("h8300s", "h8300h"));
#endif

}  // namespace
