// Process services of the headless front end: exits, boxes, the wait over standard input, programs.
#include "front/headless/gui.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "core/cmd.h"
#include "core/timing.h"
#include "core/driver.h"
#include "win/window_system.h"
#include "core/cmdend.h"
#include "front/headless/answers.h"
#include "script/vlq.h"
#include "win/input_queue.h"
#include "platform/clock.h"

extern char** environ;

namespace {

struct FrontState {
    std::vector<std::string> boxes;
    std::string configLine;
    int inputFd = -1;
    bool endSeen = false;           // the input has ended; lines read may still wait
    bool inputEnded = false;        // and everything, the QUIT of its end included, is posted
    bool promptShown = false;
    std::string partial;
    std::deque<std::string> lines;  // complete lines read, not yet posted
    std::vector<pid_t> children;   // programs started without waiting, reaped later
};
FrontState g_front;

void ReapChildren() {
    for (std::size_t i = 0; i < g_front.children.size();) {
        int status;
        if (waitpid(g_front.children[i], &status, WNOHANG) != 0) {
            g_front.children.erase(g_front.children.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

// The prompt is shown once the lines already read have run, so it is the prompt they leave behind.
void ShowPrompt() {
    if (g_front.promptShown || g_front.inputFd < 0 || !isatty(g_front.inputFd)) return;
    if (!WIN_QueueEmpty() || !g_front.lines.empty()) return;
    std::fputs(CBF_PromptBuffer(), stdout);
    std::fflush(stdout);
    g_front.promptShown = true;
}

// Reads what is available on the input into complete lines (and notes its end).
void ReadInput() {
    char buf[4096];
    ssize_t got;
    do {
        got = read(g_front.inputFd, buf, sizeof buf);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return;
    if (got == 0) {
        if (!g_front.partial.empty()) g_front.lines.push_back(g_front.partial);
        g_front.partial.clear();
        g_front.endSeen = true;
        return;
    }
    for (ssize_t i = 0; i < got; ++i) {
        if (buf[i] == '\n') {
            g_front.lines.push_back(g_front.partial);
            g_front.partial.clear();
        } else {
            g_front.partial += buf[i];
        }
    }
}

// The queue takes the command-line event of the line (its record and the queue's own words).
bool QueueHasRoomFor(const std::string& line) {
    const int n = static_cast<int>(std::min<std::size_t>(line.size(), WIN_COMMAND_LINE_CHARS));
    return WIN_QueueLength() + 4 + (n + 1) / 2 + 4 < WIN_QUEUE_WORDS;
}

// Hands the lines read over as the queue has room for them: input piped in faster than the
// program runs it waits here instead of overflowing the queue. The end of the input, once every
// line is posted, ends the program as QUIT does, but only where the program waits for input
// (`idle`), not in a poll while it works: a start script that waits for a message box's answer
// still gets it. True when something was posted.
bool PostWaitingLines(bool idle) {
    bool posted = false;
    while (!g_front.lines.empty()) {
        std::string& line = g_front.lines.front();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!QueueHasRoomFor(line)) return posted;
        GUI_PostCommandLine(1, line.c_str());
        g_front.lines.pop_front();
        g_front.promptShown = false;
        posted = true;
    }
    if (idle && g_front.endSeen && !g_front.inputEnded && !GUI_ReplyEventsPending() && QueueHasRoomFor("QUIT")) {
        g_front.inputEnded = true;
        GUI_PostCommandLine(1, "QUIT");
        posted = true;
    }
    return posted;
}

}  // namespace

void GUI_ExitProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    throw ProcessExit{code};
}

namespace {

// What is available, while the queue takes it (`all`: also while read lines wait); the rest is
// read when there is room.
void ReadAvailable(bool all) {
    for (int i = 0; i < 64 && (all || g_front.lines.empty()); ++i) {
        pollfd p{g_front.inputFd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
        ReadInput();
        if (g_front.endSeen) break;
    }
}

// A command line still waits in the queue (the QUIT posted at the end of the input, for one).
bool CommandLineQueued() {
    for (int i = 0; i < WIN_QueueLength(); i += HOST_EventLength(i))
        if (WIN_PeekQueue(i) == WIN_EV_COMMAND_LINE) return true;
    return false;
}

}  // namespace

// The end of the input quits as QUIT does, but a caller of a batch job must be able to tell a
// failed job from a good one: that quit ends with GUI_EXIT_JOB_FAILED when the start script was
// missing or would not start, or a script stopped on an error that nothing handled. A QUIT of the
// input itself (the end-of-input QUIT is then still queued behind it) keeps its own code.
int GUI_EndOfInputExitCode(int code) {
    if (code != 0 || !g_front.inputEnded || CommandLineQueued()) return code;
    return HOST_StartScriptFailed() || VLQ_StoppedOnError() ? GUI_EXIT_JOB_FAILED : 0;
}

// Input still pending at the quit would only be thrown away: it is not read.
void GUI_Quit(int code) {
    code = GUI_EndOfInputExitCode(code);
    HOST_ShutdownDrivers(0);
    GUI_ExitProcess(code);
}

void GUI_WarningBox(const char* text) {
    g_front.boxes.emplace_back(text);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

void GUI_ConfigErrorBox(const char* text) {
    std::string shown = text;
    if (!g_front.configLine.empty() && shown.find(g_front.configLine) == std::string::npos) {
        shown += "\n" + g_front.configLine;
    }
    GUI_WarningBox(shown.c_str());
}

void GUI_SetConfigLine(const char* line) { g_front.configLine = line ? line : ""; }
const std::vector<std::string>& GUI_ShownBoxes() { return g_front.boxes; }
void GUI_ClearShownBoxes() { g_front.boxes.clear(); }

void GUI_PostCommandLine(int kind, const char* text) { WIN_PostCommandLine(text, kind); }

int GUI_WaitMessageTimed(int, std::uint32_t ms) {
    ReapChildren();
    if (PostWaitingLines(true)) return 1;
    const bool input = g_front.inputFd >= 0 && !g_front.endSeen;
    const std::vector<int>& sockets = HOST_WatchedSockets();
    if (!input && sockets.empty()) {
        // Nothing to wait for but time (and the queue to make room).
        if (ms) PLAT_Clock().SleepMs(ms);
        return 0;
    }
    // The input and the watched sockets; a datagram ends the wait as input does, and with
    // sockets watched the wait ends at least every few seconds.
    std::vector<pollfd> fds;
    if (input) {
        ShowPrompt();
        fds.push_back({g_front.inputFd, POLLIN, 0});
    }
    for (int fd : sockets) fds.push_back({fd, POLLIN, 0});
    std::uint32_t limit = ms;
    if (!sockets.empty()) limit = std::min(limit, HOST_SOCKET_WAKE_MS);
    const int timeout = limit > 0x7FFFFFFFu ? -1 : static_cast<int>(limit);
    const int r = poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
    bool datagram = false;
    for (std::size_t i = input ? 1 : 0; r > 0 && i < fds.size(); ++i) datagram |= (fds[i].revents & POLLIN) != 0;
    if (input && r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        ReadInput();
        // Up to the end of the input when it is there: the wait is where that end quits.
        if (!g_front.endSeen) ReadAvailable(true);
    }
    return PostWaitingLines(true) || datagram ? 1 : 0;
}

int GUI_WaitMessageTimer(std::uint32_t ms) { return GUI_WaitMessageTimed(-1, ms); }

void GUI_DrainMessages(int) {
    PostWaitingLines(false);
    if (g_front.inputFd < 0 || g_front.endSeen) return;
    ShowPrompt();
    ReadAvailable(false);
    PostWaitingLines(false);
}

void GUI_KillWaitTimers() {}
void GUI_RunPendingModal() {}

void GUI_SetInputFd(int fd) {
    g_front.inputFd = fd;
    g_front.endSeen = false;
    g_front.inputEnded = false;
    g_front.promptShown = false;
    g_front.partial.clear();
    g_front.lines.clear();
}

int GUI_Spawn(const std::vector<std::string>& args, int stdoutFd, bool wait) {
    ReapChildren();
    if (args.empty()) return -1;
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd == -2) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    if (!wait) {
        g_front.children.push_back(pid);
        return 0;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int GUI_RunProgram(const char* command, bool hiddenWait) {
    std::vector<std::string> words = {"/bin/sh"};
    if (command && *command) {
        words.push_back("-c");
        words.push_back(command);
    }
    return GUI_Spawn(words, hiddenWait ? -2 : -1, hiddenWait);
}

int GUI_GetModulePath(char* buffer) {
    ssize_t n = readlink("/proc/self/exe", buffer, 256);
    if (n < 0) n = 0;
    buffer[n] = 0;
    return static_cast<int>(n);
}

void GUI_Sleep(std::uint32_t ms) { PLAT_Clock().SleepMs(ms); }
std::uint64_t GUI_MicrosecondClock() { return PLAT_Clock().Microseconds(); }

void GUI_ResetFrontEnd() {
    g_front.boxes.clear();
    g_front.configLine.clear();
    GUI_SetInputFd(-1);
    GUI_ResetDrivers();
}
