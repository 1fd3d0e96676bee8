// Loading as whole processes: the program started on the simulator, loading a file and quitting,
// beside the same program that only starts and quits (its start-up, taken off) and beside the cross
// tools reading the same file. Each repetition runs the commands in turn, so that the ratios hold
// when the machine's speed drifts; the medians of the repetitions are the figures.
//
// Times are processor time (user and system) of the process, which the start-up's waits and a busy
// machine disturb far less than wall time.
//
//   net      the load's time less the start-up's
//   ratio    the reference tool's time over the net time (S-records: objcopy converting the
//            file to a binary image; ELF: the debugger reading every symbol table at once, or
//            readelf dumping the DWARF where that debugger is not installed)
//   bytes_per_byte, bytes_per_function   the load's peak memory less the start-up's (0 without
//            /usr/bin/time)
//   growth   the net time of 20,000 functions over that of 5,000
//   kb_per_s, host_kb_per_s   flash programming of 1 MB into the simulated status-register chip:
//            through the example FLASH.TARGET routine on the simulator, and by the host's own
//            algorithm for the chip
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double time = 0;   // processor seconds
    double peak = 0;   // bytes
    bool ok = false;
};

constexpr const char* kTimeTool = "/usr/bin/time";

// Runs args in dir with standard input, output and error on /dev/null. The peak memory comes from
// the time tool, which starts the command itself: a process started by this one (large after the
// in-process cases) inherits its peak as the start of its own.
Run RunProcess(const std::string& dir, const std::vector<std::string>& args) {
    static const bool timeTool = access(kTimeTool, X_OK) == 0;
    const std::string peakFile = dir + "/peak.txt";
    std::vector<std::string> all;
    if (timeTool) all = {kTimeTool, "-f", "%M", "-o", peakFile};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    Run r;
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    r.time = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (timeTool) {
        std::ifstream peak(peakFile);
        double kib = 0;
        r.ok = r.ok && (peak >> kib);
        r.peak = kib * 1024.0;
    }
    return r;
}

// The program of this build, or another one named by ZQ7_BENCH_PROGRAM (a baseline to compare).
std::string Zq7() {
    const char* other = std::getenv("ZQ7_BENCH_PROGRAM");
    return other && *other ? other : std::string(ZQ7_BINARY_DIR) + "/zq7";
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A folder with the simulator's configuration and a start script per load.
const std::string& Folder() {
    static std::string dir;
    if (!dir.empty()) return dir;
    char name[] = "/tmp/zq7benchprocXXXXXX";
    dir = mkdtemp(name);
    WriteFile(dir + "/sim.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    return dir;
}

// A start script that brings up the simulator, runs the command and quits. A command that fails
// stops the script before its QUIT, and the program then ends with exit code 3.
std::string Script(const std::string& name, const std::string& command) {
    WriteFile(Folder() + "/" + name + ".cmm", "B::\nSYStem.CPU H8S2377\nSYStem.Up\n" + command + "\nQUIT\n");
    return name + ".cmm";
}

Run Zq7Run(const std::string& script) { return RunProcess(Folder(), {Zq7(), "-c", "sim.zq7," + script}); }

void Median(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// ---- S-records -------------------------------------------------------------------------------

constexpr std::uint32_t kSrecBytes = 8u << 20;   // 8 MB of the H8S's 16 MB space

void BM_ProcessLoadSRecord(benchmark::State& state) {
    const std::string& dir = Folder();
    static bool made = false;
    if (!made) {
        std::vector<char> image(kSrecBytes);
        std::mt19937 g(7);
        for (char& b : image) b = static_cast<char>(g());
        std::ofstream(dir + "/image.bin", std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
        made = std::system(("cd " + dir + " && h8300-hms-objcopy -I binary -O srec --srec-forceS3 image.bin image.srec").c_str()) == 0;
        if (!made) return state.SkipWithError("cannot make the S-record file");
    }
    const std::string up = Script("up", ""), script = Script("srec", "Data.LOAD.S3record image.srec");
    for (auto _ : state) {
        const Run start = Zq7Run(up);
        const Run load = Zq7Run(script);
        const Run objcopy = RunProcess(dir, {"h8300-hms-objcopy", "-I", "srec", "-O", "binary", "image.srec", "copy.bin"});
        if (!start.ok || !load.ok || !objcopy.ok) return state.SkipWithError("a process failed");
        const double net = load.time - start.time;
        state.SetIterationTime(net);
        state.counters["ratio"] = objcopy.time / net;
        state.counters["bytes_per_byte"] = (load.peak - start.peak) / kSrecBytes;
    }
}
BENCHMARK(BM_ProcessLoadSRecord)->Apply(Median);

// ---- ELF with DWARF 2 ------------------------------------------------------------------------

// A generated C program of units of 500 functions (two locals each) and 100 globals, compiled by
// the m68k cross compiler with DWARF 2 and linked.
std::string GccElf(int functions) {
    const std::string name = "f" + std::to_string(functions);
    const std::string dir = Folder() + "/" + name;
    if (access((dir + ".elf").c_str(), F_OK) == 0) return name + ".elf";
    std::system(("mkdir -p " + dir).c_str());
    for (int u = 0; u < functions / 500; ++u) {
        std::string c;
        const std::string p = std::to_string(u) + "_";
        for (int g = 0; g < 100; ++g) c += "int var_" + p + std::to_string(g) + " = " + std::to_string(g) + ";\n";
        for (int i = 0; i < 500; ++i)
            c += "int fn_" + p + std::to_string(i) + "(int a) { int index = a + " + std::to_string(i) +
                 "; int count = index * 2; return count + var_" + p + std::to_string(i % 100) + "; }\n";
        WriteFile(dir + "/u" + std::to_string(u) + ".c", c);
    }
    WriteFile(dir + "/main.c", "int main(void) { return 0; }\n");
    const std::string cmd = "cd " + dir +
                            " && for f in *.c; do m68k-linux-gnu-gcc -gdwarf-2 -gstrict-dwarf -gno-as-loc-support -O0 "
                            "-c $f & done; wait; m68k-linux-gnu-gcc -nostdlib -static -Wl,-Ttext=0x1000 -Wl,-e,main "
                            "-Wl,--build-id=none -o ../" + name + ".elf *.o";
    return std::system(cmd.c_str()) == 0 ? name + ".elf" : "";
}

// The reference reader: the debugger reading every symbol table at once (its start-up without a
// file taken off), else readelf.
struct Reference {
    std::vector<std::string> start, read;
};
Reference ReferenceReader(const std::string& elf) {
    static const bool debugger = std::system("gdb --version > /dev/null 2>&1") == 0;
    if (debugger) return {{"gdb", "-nx", "-batch"}, {"gdb", "-nx", "-batch", "-readnow", elf}};
    return {{"readelf", "--version"}, {"readelf", "--debug-dump=info,line", elf}};
}

void BM_ProcessLoadElfDwarf2(benchmark::State& state) {
    const std::string& dir = Folder();
    const std::string small = GccElf(5000), large = GccElf(20000);
    if (small.empty() || large.empty()) return state.SkipWithError("cannot build the ELF programs");
    const std::string up = Script("up", ""), smallScript = Script("small", "Data.LOAD.Elf " + small + " /NoCODE"),
                      largeScript = Script("large", "Data.LOAD.Elf " + large + " /NoCODE");
    const Reference refSmall = ReferenceReader(small), refLarge = ReferenceReader(large);
    for (auto _ : state) {
        const Run start = Zq7Run(up), a = Zq7Run(smallScript), b = Zq7Run(largeScript);
        const Run refStart = RunProcess(dir, refSmall.start), refA = RunProcess(dir, refSmall.read),
                  refB = RunProcess(dir, refLarge.read);
        if (!start.ok || !a.ok || !b.ok || !refStart.ok || !refA.ok || !refB.ok)
            return state.SkipWithError("a process failed");
        const double netA = a.time - start.time, netB = b.time - start.time;
        state.SetIterationTime(netB);
        state.counters["growth"] = netB / netA;
        state.counters["ratio_5000"] = (refA.time - refStart.time) / netA;
        state.counters["ratio_20000"] = (refB.time - refStart.time) / netB;
        state.counters["bytes_per_function"] = (b.peak - start.peak) / 20000;
    }
}
BENCHMARK(BM_ProcessLoadElfDwarf2)->Apply(Median);

// ---- Flash programming -----------------------------------------------------------------------

constexpr std::uint32_t kFlashBytes = 1u << 20;

void BM_ProcessFlashProgram(benchmark::State& state) {
    const std::string& dir = Folder();
    const std::string routine = std::string(ZQ7_BINARY_DIR) + "/flashalg.bnk";
    if (access(routine.c_str(), R_OK) != 0) return state.SkipWithError("no flashalg.bnk in the build folder");
    static bool made = false;
    if (!made) {
        std::vector<char> image(kFlashBytes);
        std::mt19937 g(11);
        for (char& b : image) b = static_cast<char>(g());
        std::ofstream(dir + "/flash.bin", std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
        WriteFile(dir + "/flash.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\nSIMFLASH=I28F200S3 0x400000 WORD 0x100000\n\n");
        made = true;
    }
    // Only the chip's sectors: the CPU's own flash blocks stay out of the selection.
    auto program = [&](const std::string& name, const std::string& setup) {
        return Script(name, setup + "FLASH.Program 0x400000--0x4FFFFF\nData.LOAD.Binary flash.bin 0x400000\n"
                                    "FLASH.Program\n");
    };
    const std::string up = Script("flashup", ""),
                      target = program("flashtarget", "FLASH.Create 0x400000--0x4FFFFF 0x10000 TARGET WORD\n"
                                                      "FLASH.TARGET 0x200000--0x205FFF " + routine + "\n"),
                      host = program("flashhost", "FLASH.Create 0x400000--0x4FFFFF 0x10000 I28F200S3 WORD\n");
    auto run = [&](const std::string& script) { return RunProcess(dir, {Zq7(), "-c", "flash.zq7," + script}); };
    for (auto _ : state) {
        const Run start = run(up), a = run(target), b = run(host);
        if (!start.ok || !a.ok || !b.ok) return state.SkipWithError("a process failed");
        const double netTarget = a.time - start.time, netHost = b.time - start.time;
        state.SetIterationTime(netTarget);
        state.counters["kb_per_s"] = kFlashBytes / 1024.0 / netTarget;
        state.counters["host_kb_per_s"] = kFlashBytes / 1024.0 / netHost;
    }
}
BENCHMARK(BM_ProcessFlashProgram)->Apply(Median);

}  // namespace
