// Runs the built program as a process in a temporary directory and collects what it wrote.
#pragma once
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

struct Result {
    int code = -1;          // exit status; -1 killed or timed out
    std::string out;
    std::string err;
};

struct Dir {
    std::filesystem::path path;
    Dir() {
        char templ[] = "/tmp/zq7-e2e-XXXXXX";
        path = mkdtemp(templ);
    }
    ~Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
    // The demo's configuration and start script, as `make run` starts them.
    void CopyDemoStart() const {
        for (const char* f : {"config.zq7", "start.cmm"})
            std::filesystem::copy_file(std::filesystem::path(ZQ7_SOURCE_DIR) / "examples" / f, path / f);
    }
};

// The whole file (empty when it cannot be read).
inline std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The rows of the screen model's window whose head line ends in `title`, up to the next window,
// each without its trailing blanks, and without the blank rows at the end.
inline std::vector<std::string> WindowRows(const std::string& screen, const std::string& title) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("window ", 0) == 0) {
            if (inside) break;
            inside = line.size() >= title.size() && line.compare(line.size() - title.size(), title.size(), title) == 0;
            continue;
        }
        if (inside) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            rows.push_back(line);
        }
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}


// UDP ports for the programs of one test that no other test running at once was given: the
// system picks free ones (held open together, so they differ) and lets them go for the programs
// to bind. A port made of the process id could meet another test's formula.
inline std::vector<std::string> FreeUdpPorts(int count) {
    std::vector<int> held;
    std::vector<std::string> ports;
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        socklen_t size = sizeof a;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
            ports.push_back("0");
        } else {
            ports.push_back(std::to_string(ntohs(a.sin_port)));
        }
        if (fd >= 0) held.push_back(fd);
    }
    for (const int fd : held) close(fd);
    return ports;
}

// Environment for the child: the parent's without the program's own variables, plus `extra`.
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("ZQ7", 0) == 0) continue;
        env.push_back(s);
    }
    for (const auto& x : extra) env.push_back(x);
    // The batch runs use the headless front end even where a display is at hand.
    bool front = false;
    for (const auto& x : extra) front = front || x.rfind("ZQ7FRONT=", 0) == 0;
    if (!front) env.push_back("ZQ7FRONT=headless");
    return env;
}

inline void ExecProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& program = ZQ7_PROGRAM) {
    std::vector<char*> argv;
    std::string prog = program;
    argv.push_back(prog.data());
    std::vector<std::string> a = args, e = env;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    execve(prog.c_str(), argv.data(), envp.data());
    _exit(127);
}

inline int WaitChild(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        poll(nullptr, 0, 5);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs zq7 (or the copy of it at `program`) with args in dir, feeding `input` on standard input
// (then end of file). A run that has not ended by the time-out counts as hung; the default leaves
// room for a run of a few seconds on a loaded machine under the sanitizers, several times slower.
inline Result RunZq7(const Dir& dir, const std::vector<std::string>& args, const std::string& input,
                  const std::vector<std::string>& env = {}, int timeoutSeconds = 60,
                  const std::string& program = ZQ7_PROGRAM) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return {};
    std::vector<std::string> childEnv = ChildEnvironment(env);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        ExecProgram(args, childEnv, program);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    Result r;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) close(f.fd);
    }
    r.code = WaitChild(pid, deadline);
    return r;
}

// A running program that is typed to and read from while it runs; the derived sessions start it.
struct Session {
    pid_t pid = -1;
    int input = -1;    // its standard input
    int output = -1;   // its standard output and error
    std::string seen;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (input >= 0 && input != output) close(input);
        if (output >= 0) close(output);
    }
    void Type(const std::string& text) const {
        if (write(input, text.data(), text.size()) < 0) {
        }
    }
    // Reads until `text` appears after position `from` of everything seen; false on time-out.
    bool WaitFor(const std::string& text, std::size_t from = 0, int seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (seen.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{output, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[1024];
            ssize_t n = read(output, buf, sizeof buf);
            if (n <= 0) return false;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    int Wait(int seconds = 10) {
        int code = WaitChild(pid, std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
        pid = -1;
        return code;
    }
};

// A session on a terminal: standard input, output and error are one pseudo-terminal without echo.
struct TerminalSession : Session {
    TerminalSession(const Dir& dir, const std::vector<std::string>& args) {
        std::vector<std::string> childEnv = ChildEnvironment({});
        termios tio{};
        cfmakeraw(&tio);
        tio.c_oflag |= OPOST | ONLCR;
        pid = forkpty(&output, nullptr, &tio, nullptr);
        input = output;
        if (pid == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            ExecProgram(args, childEnv);
        }
    }
};

// A session whose standard input is a pipe held open (as a FIFO another program writes to):
// between the lines typed the program waits idle at its prompt. Output and error come in one pipe.
struct PipeSession : Session {
    PipeSession(const Dir& dir, const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return;
        std::vector<std::string> childEnv = ChildEnvironment({});
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            ExecProgram(args, childEnv);
        }
        close(in[0]);
        close(out[1]);
        signal(SIGPIPE, SIG_IGN);
        input = in[1];
        output = out[0];
    }
    // The end of the input: the program quits as at QUIT.
    void EndInput() {
        close(input);
        input = -1;
    }
};

}  // namespace e2e
