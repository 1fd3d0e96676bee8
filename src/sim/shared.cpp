/*
 * Lets several simulator instances share a memory block and keeps their accesses in order of
 * simulated time. SIM_CreateSharedResource joins the block and yields this instance's index, which
 * the other calls need. Reads and writes pass through Enter, which waits for running participants
 * that are behind, and Leave. The start, poll and stop steps publish the time and pass go and
 * break requests through per-participant slots, changed under the shared lock.
 */
#include "sim/shared.h"

#include <cstring>

#include "core/timing.h"
#include "sim/hooks.h"
#include "sim/models.h"
#include "sim/simtime.h"

namespace {

// Fixes the layout below: 256 times of 8 bytes from 16 end at 2064, and each 4-byte table then
// takes 1,024 bytes, the last ending at 7184. Instances sharing a block must agree on it.
constexpr int kParticipants = 256;
// The header: total size, participant count, broadcast stop time, then per participant.
constexpr std::uint32_t kTotal = 0;
constexpr std::uint32_t kCount = 4;
constexpr std::uint32_t kStopTime = 8;
constexpr std::uint32_t kTimes = 16;
constexpr std::uint32_t kInside = 2064;
constexpr std::uint32_t kSignalMe = 3088;
constexpr std::uint32_t kStartRequest = 4112;
constexpr std::uint32_t kStopRequest = 5136;
constexpr std::uint32_t kRunning = 6160;

struct SharedState {
    std::uint8_t* block = nullptr;
    int me = -1;
    // Set when another participant asked for a start; SIM_TakePendingStart hands it out once.
    bool pendingStart = false;
    // Limits the waiting message to one per start.
    bool shownWaiting = false;
    SimTimer* synchTimer = nullptr;
};
SharedState g_shared;

// Takes no lock itself; slots that others change must be accessed with it held.
std::uint32_t Get(std::uint32_t at) {
    std::uint32_t v;
    std::memcpy(&v, g_shared.block + at, sizeof v);
    return v;
}
void Put(std::uint32_t at, std::uint32_t v) { std::memcpy(g_shared.block + at, &v, sizeof v); }
std::uint64_t Get64(std::uint32_t at) {
    std::uint64_t v;
    std::memcpy(&v, g_shared.block + at, sizeof v);
    return v;
}
void Put64(std::uint32_t at, std::uint64_t v) { std::memcpy(g_shared.block + at, &v, sizeof v); }

// Participant 3 has its inside flag at 2064 + 12 = 2076 and its time at 16 + 24 = 40.
std::uint32_t Slot(std::uint32_t base, int i) { return base + 4 * static_cast<std::uint32_t>(i); }
std::uint32_t TimeSlot(int i) { return kTimes + 8 * static_cast<std::uint32_t>(i); }
int Participants() {
    const std::uint32_t n = Get(kCount);
    // Keeps loops within the slots whatever count the block holds.
    return n > kParticipants ? kParticipants : static_cast<int>(n);
}

// Needs the lock. A waiter sets the flag in the slot of the participant it waits for, which then
// pulses its own event.
void PublishAndSignal() {
    Put64(TimeSlot(g_shared.me), SIM_Now());
    if (Get(Slot(kSignalMe, g_shared.me))) {
        Put(Slot(kSignalMe, g_shared.me), 0);
        LINK_PulseSimEvent(g_shared.me);
    }
}

// Returns holding the lock when no running participant is behind this one in simulated time.
bool Enter() {
    const int me = g_shared.me;
    for (;;) {
        if (LINK_LockSimSharedMemory() != 1) {
            SIM_StopSimulation();
            return false;
        }
        Put64(TimeSlot(me), SIM_Now());
        Put(Slot(kInside, me), 1);
        // A stopped simulation does not wait its turn; it just holds the lock.
        if (!SIM_Running()) return true;
        if (Get(Slot(kSignalMe, me))) {
            Put(Slot(kSignalMe, me), 0);
            LINK_PulseSimEvent(me);
        }
        const std::uint64_t mine = SIM_Now();
        int smallest = -1, waitFor = -1;
        // A running participant outside and behind must be waited for at once. Among those inside,
        // the earliest goes first and a tie goes to the lower index: at time 500, participant 1
        // waits for 0 if 0 is outside at 400 or inside at 500, but not if it is outside at 600.
        for (int i = 0; i < Participants(); ++i) {
            if (!Get(Slot(kRunning, i))) continue;
            const std::uint64_t t = Get64(TimeSlot(i));
            if (Get(Slot(kInside, i))) {
                if (smallest < 0 || t < Get64(TimeSlot(smallest))) smallest = i;
            } else if (t < mine) {
                waitFor = i;
                break;
            }
        }
        if (waitFor < 0) {
            if (smallest < 0 || smallest == me) return true;
            waitFor = smallest;
        }
        Put(Slot(kSignalMe, waitFor), 1);
        // The lock must be free during the wait, or the awaited participant could not publish its
        // progress. After waking, everything is compared afresh.
        LINK_UnlockSimSharedMemory();
        if (!g_shared.shownWaiting) {
            HOST_ShowBusyMessage(0, "Waiting for shared resource...");
            g_shared.shownWaiting = true;
        }
        LINK_WaitSimEvent(waitFor);
        if (HOST_CheckBreakSilent(0)) {
            if (LINK_LockSimSharedMemory() == 1) {
                // Withdraws the claim, so the others do not wait for an access that was given up.
                Put(Slot(kInside, me), 0);
                LINK_UnlockSimSharedMemory();
            }
            SIM_StopSimulation();
            return false;
        }
    }
}

// Must follow each successful Enter, which returns with the lock held.
void Leave() {
    Put(Slot(kInside, g_shared.me), 0);
    LINK_UnlockSimSharedMemory();
}

bool InRange(int offset, int length) {
    if (!g_shared.block || offset < 0 || length < 0) return false;
    const std::uint64_t room = Get(kTotal) - SIM_SHARED_HEADER;
    // Adds in 64 bits, so a large offset plus length cannot wrap. With 100 bytes of room, offset
    // 96 takes length 4 but not 5.
    return static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(length) <= room;
}

}  // namespace

int SIM_CreateSharedResource(int size) {
    if (!SIM_InitialisingModel()) {
        SIM_ReportModelError("SIMUL_CreateSharedResource called from outside SIMUL_Init");
        return -1;
    }
    const std::uint32_t wanted = static_cast<std::uint32_t>(size < 0 ? 0 : size) + SIM_SHARED_HEADER;
    // Later calls reuse the joined block and just check its size.
    if (!g_shared.block) {
        void* m = LINK_OpenSimSharedMemory(wanted);
        if (!m) {
            SIM_ReportModelError("could not create shared memory");
            return -1;
        }
        g_shared.block = static_cast<std::uint8_t*>(m);
        if (LINK_LockSimSharedMemory() != 1) {
            g_shared.block = nullptr;
            SIM_ReportModelError("could access shared memory");
            return -1;
        }
        // The count before joining becomes this instance's index, so the first gets 0; the lock
        // keeps two from taking the same one.
        const std::uint32_t n = Get(kCount);
        if (n < kParticipants) Put(kCount, n + 1);
        LINK_UnlockSimSharedMemory();
        // A further instance would write past the participants' slots: it stays out.
        if (n >= kParticipants) {
            g_shared.block = nullptr;
            LINK_CloseSimSharedMemory();
            SIM_ReportModelError("could not create shared memory");
            return -1;
        }
        g_shared.me = static_cast<int>(n);
        if (!g_shared.synchTimer) {
            // Belongs to no model and stops the simulation when it expires; the poll steps arm it.
            g_shared.synchTimer = SIM_NewTimer(nullptr, nullptr, nullptr);
            g_shared.synchTimer->internal = SIM_StopSimulation;
        }
    }
    if (Get(kTotal) < wanted) {
        SIM_ReportModelError("trying to enlarge shared memory");
        return -1;
    }
    return g_shared.me;
}

int SIM_ReadSharedData(int offset, int length, void* destination) {
    // The range is tested first, so a refused call neither waits nor takes the lock.
    if (!InRange(offset, length) || !Enter()) return -1;
    std::memcpy(destination, g_shared.block + SIM_SHARED_DATA + offset, static_cast<std::size_t>(length));
    Leave();
    return length;
}

int SIM_WriteSharedData(int offset, int length, const void* source) {
    if (!InRange(offset, length) || !Enter()) return -1;
    std::memcpy(g_shared.block + SIM_SHARED_DATA + offset, source, static_cast<std::size_t>(length));
    Leave();
    return length;
}

void SIM_SharedStartSteps() {
    g_shared.shownWaiting = false;
    if (!g_shared.block || LINK_LockSimSharedMemory() != 1) return;
    const int me = g_shared.me;
    // Drops a request left from before, which would otherwise end this run at its first poll.
    Put(Slot(kStopRequest, me), 0);
    Put(Slot(kRunning, me), 1);
    Put64(TimeSlot(me), SIM_Now());
    // A start still marked as pending came from another participant and is not sent round again.
    if ((SIM_Hooks().synchOptions() & SIM_SYNCH_MASTER_GO) && !g_shared.pendingStart)
        for (int i = 0; i < Participants(); ++i)
            if (i != me) Put(Slot(kStartRequest, i), 1);
    LINK_UnlockSimSharedMemory();
    g_shared.pendingStart = false;
}

void SIM_SharedPollSteps() {
    if (!g_shared.block || LINK_LockSimSharedMemory() != 1) return;
    const int me = g_shared.me;
    PublishAndSignal();
    bool stopNow = false;
    if (Get(Slot(kStopRequest, me))) {
        // The request is consumed even when the options ignore it.
        Put(Slot(kStopRequest, me), 0);
        if (SIM_Hooks().synchOptions() & SIM_SYNCH_SLAVE_BRK) {
            const std::uint64_t at = Get64(kStopTime);
            // With a stop time of 1000, an instance at 800 runs on until the timer stops it, while
            // one at 1200 stops at once.
            if (SIM_Now() < at) SIM_StartTimer(g_shared.synchTimer, 0, at);
            else stopNow = true;
        }
    }
    LINK_UnlockSimSharedMemory();
    // Called after the unlock, so the stop does not run with the shared lock held.
    if (stopNow) SIM_StopSimulation();
}

void SIM_SharedStopSteps() {
    if (!g_shared.block) return;
    // Keeps a stop armed in this run from firing in the next.
    SIM_StopTimer(g_shared.synchTimer);
    if (LINK_LockSimSharedMemory() != 1) return;
    const int me = g_shared.me;
    const std::uint32_t options = SIM_Hooks().synchOptions();
    if (SIM_Started() && (options & SIM_SYNCH_MASTER_BRK)) {
        // The time is stored along with the requests under one lock, so a poll that sees its
        // request also sees the matching time.
        Put64(kStopTime, SIM_Now());
        for (int i = 0; i < Participants(); ++i) Put(Slot(kStopRequest, i), 1);
    }
    Put64(TimeSlot(me), SIM_Now());
    Put(Slot(kRunning, me), 0);
    if ((options & SIM_SYNCH_SLAVE_GO) && !g_shared.pendingStart && Get(Slot(kStartRequest, me)))
        g_shared.pendingStart = true;
    // Cleared whether or not it was honoured, so an old request cannot start a later run.
    Put(Slot(kStartRequest, me), 0);
    LINK_UnlockSimSharedMemory();
}

bool SIM_TakePendingStart() {
    const bool pending = g_shared.pendingStart;
    g_shared.pendingStart = false;
    return pending;
}

void SIM_ResetSharedForTests() {
    if (g_shared.block) LINK_CloseSimSharedMemory();
    // Back to index -1 with no block, so the next create call joins anew.
    g_shared = SharedState{};
}
