// The whole zq7 process on the built-in simulator, started and waited for: start-up and exit alone,
// and with the simulator brought up for a CPU. Real time, as a user waits for it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace {

const std::string kDir = ZQ7_SOURCE_DIR "/bench/startup/";

// One run of the program with the configuration and start script; false when it failed.
bool RunOnce(const std::string& config) {
    const std::string program = ZQ7_BINARY_DIR "/zq7";
    std::string arg = kDir + "sim.zq7," + kDir + config;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-c"), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Process(benchmark::State& state, const char* script) {
    setenv("ZQ7FRONT", "headless", 1);   // as a batch run, also under a display
    for (auto _ : state) {
        if (!RunOnce(script)) {
            state.SkipWithError("zq7 did not run to its end");
            return;
        }
    }
}

void StartAndQuit(benchmark::State& state) { Process(state, "quit.cmm"); }
void SystemUp(benchmark::State& state) { Process(state, "up.cmm"); }

}  // namespace

BENCHMARK(StartAndQuit)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(SystemUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly();
