// Named shared memory, lock and events over POSIX objects.
#include "sim/shared.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kMemory = "/quarnex-sim-shared-memory";
constexpr const char* kMutex = "/quarnex-sim-shared-mutex";
constexpr const char* kEvent = "/quarnex-sim-shared-event-%d";
// Held shared by every living process; an exclusive hold proves there is none. The gate orders
// two processes that open at once.
constexpr const char* kLive = "/quarnex-sim-shared-live";
constexpr const char* kGate = "/quarnex-sim-shared-gate";
// Instances run from 0 to 255; the pulse and the wait turn down other numbers.
constexpr int kEvents = 256;
constexpr int kLockMs = 10000;
constexpr int kWaitMs = 1000;
constexpr mode_t kOwnerOnly = 0600;

// The handles of this process. The default values mark what is not held, which lets the close undo
// an open that stopped halfway.
struct SharedOs {
    void* memory = nullptr;
    std::size_t size = 0;
    int liveFd = -1;
    sem_t* mutex = SEM_FAILED;
    sem_t* events[kEvents] = {};
};
SharedOs g_os;

void EventName(char* name, std::size_t n, int i) { std::snprintf(name, n, kEvent, i); }

// The deadline is absolute, so a wait broken by a signal and resumed does not start its time
// afresh. A timeout returns false.
bool WaitFor(sem_t* s, int ms) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // sem_timedwait refuses a nanosecond part of 1,000,000,000 or more: 900,000,000 plus 250 ms
    // becomes one more second and 150,000,000.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    int r;
    while ((r = sem_timedwait(s, &until)) != 0 && errno == EINTR) {
    }
    return r == 0;
}

// Removes the objects a process that is gone may have left.
void RemoveStale() {
    shm_unlink(kMemory);
    sem_unlink(kMutex);
    char name[64];
    for (int i = 0; i < kEvents; ++i) {
        EventName(name, sizeof name, i);
        sem_unlink(name);
    }
}

// A fresh object gets the requested size; a joining process maps the size it finds, whatever it
// asked for. On failure the handles made so far stay in g_os for the caller to close.
bool OpenObjects(std::uint32_t size, bool fresh) {
    const int fd = shm_open(kMemory, O_RDWR | O_CREAT, kOwnerOnly);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || (fresh && ftruncate(fd, size) != 0)) {
        close(fd);
        return false;
    }
    const std::size_t mapped = fresh ? size : static_cast<std::size_t>(st.st_size);
    void* m = mapped ? mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    if (m == MAP_FAILED) return false;
    g_os.memory = m;
    g_os.size = mapped;
    if (fresh) {
        std::memset(m, 0, mapped);
        std::memcpy(m, &size, sizeof size);
    }
    // Count 1 makes a free lock, while the events start at 0, unsignalled. A semaphore that exists
    // already keeps its count.
    g_os.mutex = sem_open(kMutex, O_CREAT, kOwnerOnly, 1);
    if (g_os.mutex == SEM_FAILED) return false;
    char name[64];
    for (int i = 0; i < kEvents; ++i) {
        EventName(name, sizeof name, i);
        g_os.events[i] = sem_open(name, O_CREAT, kOwnerOnly, 0);
        if (g_os.events[i] == SEM_FAILED) return false;
    }
    return true;
}

}  // namespace

void* LINK_OpenSimSharedMemory(std::uint32_t size) {
    if (g_os.memory) return g_os.memory;
    const int gate = shm_open(kGate, O_RDWR | O_CREAT, kOwnerOnly);
    if (gate < 0) return nullptr;
    // Held until the objects are open, so that a second process cannot remove or join them while
    // the first is still making them.
    flock(gate, LOCK_EX);
    g_os.liveFd = shm_open(kLive, O_RDWR | O_CREAT, kOwnerOnly);
    bool ok = g_os.liveFd >= 0;
    if (ok) {
        const bool alone = flock(g_os.liveFd, LOCK_EX | LOCK_NB) == 0;
        if (alone) RemoveStale();
        // Turning the exclusive hold into a shared one is not atomic; the gate keeps other openers
        // out meanwhile.
        ok = flock(g_os.liveFd, LOCK_SH) == 0 && OpenObjects(size, alone);
    }
    flock(gate, LOCK_UN);
    close(gate);
    if (!ok) {
        LINK_CloseSimSharedMemory();
        return nullptr;
    }
    return g_os.memory;
}

// Unlinks nothing: the objects stay for the other processes, or until a process that finds itself
// alone removes them at its open.
void LINK_CloseSimSharedMemory() {
    for (sem_t*& e : g_os.events) {
        if (e && e != SEM_FAILED) sem_close(e);
        e = nullptr;
    }
    if (g_os.mutex != SEM_FAILED) sem_close(g_os.mutex);
    if (g_os.memory) munmap(g_os.memory, g_os.size);
    if (g_os.liveFd >= 0) close(g_os.liveFd);
    g_os = SharedOs{};
}

int LINK_LockSimSharedMemory() { return g_os.mutex != SEM_FAILED && WaitFor(g_os.mutex, kLockMs) ? 1 : -1; }
// Only for a caller whose lock returned 1: an extra post would raise the count to 2 and let two
// processes in.
void LINK_UnlockSimSharedMemory() {
    if (g_os.mutex != SEM_FAILED) sem_post(g_os.mutex);
}

// Auto-reset: a pulse nobody waits for leaves the event signalled once, not more.
void LINK_PulseSimEvent(int instance) {
    if (instance < 0 || instance >= kEvents || !g_os.events[instance]) return;
    int value = 0;
    sem_getvalue(g_os.events[instance], &value);
    if (value == 0) sem_post(g_os.events[instance]);
}

// A successful wait uses up the signal. An instance out of range or not open returns 0 at once.
int LINK_WaitSimEvent(int instance) {
    if (instance < 0 || instance >= kEvents || !g_os.events[instance]) return 0;
    return WaitFor(g_os.events[instance], kWaitMs) ? 1 : 0;
}
