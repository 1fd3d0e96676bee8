// The Host driver's pipe: a command's output captured in a file that only this user can reach.
//
// The file lives in a directory made by mkdtemp (mode 0700) and is created with O_EXCL and mode
// 0600, so no other user can plant or read it, whatever the temporary directory is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/services.h"
#include "core/config.h"
#include "core/hostdriver.h"

namespace {

struct PipeState {
    std::string dir;     // private directory, made on first use
    int fd = -1;         // open pipe file
};
PipeState g_pipe;

bool EnsureDirectory() {
    if (!g_pipe.dir.empty()) return true;
    std::string base = HOST_TempDir();
    if (base.empty()) {
        const char* t = std::getenv("TMPDIR");
        base = t && *t ? t : "/tmp";
        if (base.back() != '/') base += '/';
    }
    std::string templ = base + "zq7-" + std::to_string(static_cast<long>(getuid())) + "-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return false;
    g_pipe.dir = buf.data();
    return true;
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) words.push_back(cur);
    return words;
}

}  // namespace

std::string HOST_PipeFileName() {
    if (!EnsureDirectory()) return "";
    return g_pipe.dir + "/" + HOST_InstanceId() + "90000";
}

bool HOST_PipeOpen() { return g_pipe.fd >= 0; }

void HOST_ClosePipe() {
    if (g_pipe.fd < 0) return;
    close(g_pipe.fd);
    g_pipe.fd = -1;
    std::string name = HOST_PipeFileName();
    if (!name.empty()) unlink(name.c_str());
}

void HOST_PipeReset() {
    HOST_ClosePipe();
    if (!g_pipe.dir.empty()) {
        std::string name = g_pipe.dir + "/" + HOST_InstanceId() + "90000";
        unlink(name.c_str());
        rmdir(g_pipe.dir.c_str());
    }
    g_pipe = PipeState{};
}

int HOST_RunIntoPipe(const char* text) {
    HOST_ClosePipe();
    int out;
    if (HOST_NoPipe()) {
        out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    } else {
        std::string name = HOST_PipeFileName();
        if (name.empty()) return -1;
        unlink(name.c_str());   // a left-over of our own, inside our private directory
        out = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (out < 0) return -1;

    std::vector<std::string> shell = SplitWords(HOST_ShellCommand());
    if (shell.empty()) shell.push_back("/bin/sh");
    shell.push_back("-c");
    shell.push_back(text);
    int result = HOST_Front().spawn(shell, out, true);
    if (HOST_NoPipe()) {
        close(out);
    } else {
        lseek(out, 0, SEEK_SET);
        g_pipe.fd = out;
    }
    return result;
}

int HOST_ReadPipe(std::uint8_t* out, int n) {
    if (g_pipe.fd < 0) return 0;
    ssize_t got;
    do {
        got = read(g_pipe.fd, out, static_cast<std::size_t>(n));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    if (got == 0) HOST_ClosePipe();
    return static_cast<int>(got);
}
