// Named pipes of the Linux FILE service (requests 80-83), built on FIFOs.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/filedriver.h"
#include "core/files/filedriver_internal.h"

namespace {

struct PipeEntry {
    bool inUse = false;
    int fd = -1;
    std::string createdPath;  // removed again when the pipe that created it is closed
};

constexpr int kWriteTimeoutMs = 10000;

PipeEntry g_pipes[FILE_SVC_PIPES];

PipeEntry* FindPipe(std::uint32_t handle) {
    if (handle == 0 || handle > FILE_SVC_PIPES) return nullptr;
    PipeEntry& p = g_pipes[handle - 1];
    return p.inUse ? &p : nullptr;
}

// Writes to a pipe whose reader has gone must fail with EPIPE, not end the process.
ssize_t WriteNoSignal(int fd, const void* data, std::size_t n) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t r = ::write(fd, data, n);
    int saved = errno;
    if (r < 0 && saved == EPIPE) {
        timespec zero {};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return r;
}

}  // namespace

void SvcPipeOpen(SvcCall& call) {
    std::uint32_t flags = call.U16();
    const char* name = call.Name(255);
    if (!call.ok || !name || !*name) return call.Status(FILE_ERR_SYNTAX);
    int slot = -1;
    for (int i = 0; i < FILE_SVC_PIPES && slot < 0; ++i)
        if (!g_pipes[i].inUse) slot = i;
    if (slot < 0) return call.Status(FILE_ERR_TOO_MANY);
    int access = SvcAccessMode(flags);
    if (access < 0) return call.Status(FILE_ERR_MODE);
    PipeEntry entry;
    if (flags & 0x0400) {
        bool made = ::mkfifo(name, 0600) == 0;
        if (!made && errno != EEXIST) return call.Status(FILE_SvcMapError(errno));
        if (made) entry.createdPath = name;
        // The creating side holds both ends, so neither its open nor its reads wait for a peer.
        access = O_RDWR;
    }
    struct stat st {};
    if (::stat(name, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        if (!entry.createdPath.empty()) ::unlink(name);
        return call.Status(FILE_ERR_NOT_FOUND);
    }
    entry.fd = ::open(name, access | O_NONBLOCK | O_CLOEXEC);
    if (entry.fd < 0) {
        std::uint32_t status = FILE_SvcMapError(errno);
        if (!entry.createdPath.empty()) ::unlink(name);
        return call.Status(status);
    }
    entry.inUse = true;
    g_pipes[slot] = entry;
    call.Status(0);
    call.PutU32(static_cast<std::uint32_t>(slot + 1));
}

void SvcPipeClose(SvcCall& call) {
    call.U16();
    PipeEntry* p = FindPipe(call.U32());
    if (!call.ok || !p) return call.Status(FILE_ERR_PHYSICAL);
    ::close(p->fd);
    if (!p->createdPath.empty()) ::unlink(p->createdPath.c_str());
    *p = PipeEntry{};
    call.Status(0);
}

void SvcPipeRead(SvcCall& call) {
    PipeEntry* p = FindPipe(call.U32());
    call.U32();
    std::uint32_t count = call.U16();
    if (!call.ok || !p) return call.Status(FILE_ERR_PHYSICAL);
    if (count > FILE_BLOCK_SIZE) count = FILE_BLOCK_SIZE;
    call.Status(0);
    ssize_t n;
    do {
        n = ::read(p->fd, call.reply + 4, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN) return;  // nothing in the pipe: an empty answer at once
        return call.Status(FILE_SvcMapError(errno));
    }
    HOST_PutU16(call.reply, static_cast<std::uint32_t>(2 + n));
}

void SvcPipeWrite(SvcCall& call) {
    PipeEntry* p = FindPipe(call.U32());
    call.U32();
    std::uint32_t count = call.U16();
    if (!call.ok || !p) return call.Status(FILE_ERR_PHYSICAL);
    if (call.at + count > call.length) return call.Status(FILE_ERR_SYNTAX);
    const std::uint8_t* data = call.payload + call.at;
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = WriteNoSignal(p->fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd {p->fd, POLLOUT, 0};
            if (::poll(&pfd, 1, kWriteTimeoutMs) > 0) continue;
            return call.Status(FILE_ERR_EOF);  // the reader never made room: a short write
        }
        return call.Status(FILE_SvcMapError(errno));
    }
    call.Status(0);
}

void SvcResetPipes() {
    for (PipeEntry& p : g_pipes) {
        if (p.inUse) {
            ::close(p.fd);
            if (!p.createdPath.empty()) ::unlink(p.createdPath.c_str());
        }
        p = PipeEntry{};
    }
}
