#include "link/transport/named_lock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

std::string LINK_NamedLockPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

int LINK_TakeNamedLock(const std::string& name, int waitMs) {
    const int fd = open(LINK_NamedLockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return NAMED_LOCK_ERROR;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            close(fd);
            return NAMED_LOCK_ERROR;
        }
        if (std::chrono::steady_clock::now() >= end) {
            close(fd);
            return NAMED_LOCK_BUSY;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return fd;
}

void LINK_ReleaseNamedLock(int& lock) {
    if (lock >= 0) close(lock);
    lock = -1;
}
