// Memory read and write messages: whether an access may happen while the target runs, the
// stop-access-restart sequence where the hardware needs it, and the emulation-memory module path.
#include <cstring>
#include <memory>

#include "core/timing.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/target.h"
#include "link/modules.h"

namespace {

constexpr std::uint32_t kBackground = 0x80000000u;
constexpr std::uint32_t kStopForAccess = 0x20000000u;

void MarkAccessBreak(int value) {
    EmulatorState& st = EMU_State();
    st.accessBreakMark = value;
    st.accessBreakDeadline = HOST_GetTickCount() + 1000;
    st.accessBreakPending = 1;
}

// A region that the emulator serves in the background for the whole length.
bool BackgroundRegion(std::uint32_t offset, std::uint32_t access, std::uint32_t length, bool write) {
    std::uint32_t remaining = 0;
    std::uint32_t flags = LINK_DebuggerHooks().mapRegionLookup(offset, access, &remaining);
    std::uint32_t denied = LINK_DebuggerHooks().deniedWhileRunning();
    std::uint32_t mask = write ? (denied == 2 ? 0x80000u : 0x80400u) : (denied == 2 ? 0x6000000u : 0x6000200u);
    return (flags & mask) != 0 && remaining >= length;
}

void FillHeader(LinkMessage* m, int command, std::uint32_t offset, std::uint32_t access, std::uint32_t length,
                std::uint32_t width) {
    m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
    m->bytes[LM_SUBCODE] = 0;
    LINK_Put32(m, LM_ADDRESS, offset);
    LINK_Put32(m, LM_ACCESS, access);
    LINK_Put32(m, LM_LENGTH, length);
    LINK_Put32(m, LM_WIDTH, width);
    LINK_Put32(m, LM_PWORD1, 0);
}

// Decides the ring kinds' access word; false when the access may not reach the target (status 22).
bool RingAccess(std::uint32_t& offset, std::uint32_t& access, std::uint32_t offset2, std::uint32_t access2,
                std::uint32_t length, bool write) {
    LinkDebuggerHooks& h = LINK_DebuggerHooks();
    if (!(access & kBackground) || h.runtimeAccess()) return true;
    std::uint32_t denied = h.deniedWhileRunning();
    if (h.cpuAccess() == 1 && EMU_State().runState != 0) {
        if (denied == 1 || denied == 3 || !BackgroundRegion(offset2, access2, length, write)) {
            access |= kStopForAccess;
            offset = offset2;
            MarkAccessBreak(2);
        }
        return true;
    }
    if (BackgroundRegion(offset2, access2, length, write)) return true;
    if (!h.autoAccess() && h.cpuAccess() == 0) return false;
    offset = offset2;
    access &= ~kBackground;
    return true;
}

// The other kinds: 0 go on, 6 refused; stopped is set when the target was stopped for the access.
int StopForAccess(LinkMessage* m, std::uint32_t& access, bool& stopped) {
    LinkDebuggerHooks& h = LINK_DebuggerHooks();
    bool background = (access & kBackground) != 0;
    if (background && LINK_IsSimulatorKind() && h.deniedWhileRunning() == 0) return 0;
    access &= ~kBackground;
    if (EMU_State().runState == 0) return 0;
    if (h.cpuAccess() != 1 || !background) return 6;
    std::uint8_t saved[40];
    std::memcpy(saved, m->bytes + 8, sizeof saved);
    h.breakCore(-1);
    if (h.waitForStop(100)) {
        EMU_SetError(EMU_ERR_TIME);
        EMU_ShowError();
        return 6;
    }
    std::memcpy(m->bytes + 8, saved, sizeof saved);
    stopped = true;
    return 0;
}

void RestartAfterAccess(LinkMessage* m, bool keepData) {
    LINK_WaitResult(m);
    std::uint8_t header[28];
    std::memcpy(header, m->bytes + 8, sizeof header);
    std::uint32_t length = keepData ? LINK_Get32(m, LM_LENGTH) : 0;
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[length + 1]);
    std::memcpy(data.get(), m->data(), length);
    MarkAccessBreak(2);
    LINK_DebuggerHooks().go(12);
    std::memcpy(m->bytes + 8, header, sizeof header);
    std::memcpy(m->data(), data.get(), length);
}

void Refuse(LinkMessage* m, int status) { m->bytes[LM_STATUS] = static_cast<std::uint8_t>(status); }

// Whether the access may reach the target now, with the header filled either way (a refused
// message answers like a sent one). False: refused, the status is set.
bool Decide(LinkMessage* m, int command, std::uint32_t offset, std::uint32_t& access, std::uint32_t offset2,
            std::uint32_t access2, std::uint32_t length, std::uint32_t width, const std::uint8_t* data,
            bool& stopped) {
    int refused = 0;
    if (LINK_IsRingKind()) {
        access &= ~kStopForAccess;
        if (!RingAccess(offset, access, offset2, access2, length, command == 11)) refused = 22;
    } else {
        refused = StopForAccess(m, access, stopped);
    }
    FillHeader(m, command, offset, access, length, width);
    if (data) std::memcpy(m->data(), data, length);
    if (refused) Refuse(m, refused);
    return refused == 0;
}

}  // namespace

LinkMessage* LINK_ReadMemoryMessage(std::uint32_t offset, std::uint32_t access, std::uint32_t offset2,
                                    std::uint32_t access2, std::uint32_t length, std::uint32_t width,
                                    int async) {
    LinkMessage* m = LINK_GetMessage();
    bool stopped = false;
    if (!Decide(m, LINK_CMD_READ, offset, access, offset2, access2, length, width, nullptr, stopped)) return m;
    if (!LINK_IsRingKind()) {
        if ((LINK_SystemKind() & SK_MEMORY) && (access & 0x200000)) {
            if (EMU_State().systemState != 0) {
                LINK_Put32(m, LM_ACCESS, access | 0x100000);
                LINK_SelectModuleWindow(m);
            }
            EMU_SendMemoryToModules(m);
            return m;
        }
        if (EMU_State().systemState == 0 && !(access & kBackground)) {
            Refuse(m, 4);
            return m;
        }
    }
    if (async && LINK_AsyncMode()) m->bytes[LM_FLAGS] |= LM_FLAG_ASYNC;
    LINK_Transmit(m, LINK_Lengths(36, LINK_HEADER_SIZE + length), 36);
    if (stopped) RestartAfterAccess(m, true);
    return m;
}

LinkMessage* LINK_WriteMemoryMessage(std::uint32_t offset, std::uint32_t access, std::uint32_t offset2,
                                     std::uint32_t access2, std::uint32_t length, std::uint32_t width,
                                     const std::uint8_t* data, int async) {
    LinkMessage* m = LINK_GetMessage();
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    bool stopped = false;
    if (!Decide(m, LINK_CMD_WRITE, offset, access, offset2, access2, length, width, data, stopped)) return m;
    std::uint32_t kind = LINK_SystemKind();
    if ((kind & SK_MEMORY) && (access & 0x200000)) {
        if (EMU_State().systemState != 0) {
            LINK_Put32(m, LM_ACCESS, access | 0x100000);
            LINK_SelectModuleWindow(m);
        }
        EMU_SendMemoryToModules(m);
        return m;
    }
    if (LINK_IsRingKind() || EMU_State().systemState != 0 || (access & kBackground)) {
        if (async && LINK_AsyncMode()) m->bytes[LM_FLAGS] |= LM_FLAG_ASYNC;
        LINK_Transmit(m, LINK_Lengths(LINK_HEADER_SIZE + length, 36), 36);
        if (stopped) RestartAfterAccess(m, false);
        return m;
    }
    Refuse(m, ((kind & SK_MEMORY) && EMU_MemoryModulesConfigured()) ? 1 : 4);
    return m;
}

int LINK_IsShadowedAddress(std::uint32_t offset, std::uint32_t access, std::uint32_t length) {
    std::uint32_t remaining = 0;
    std::uint32_t flags = LINK_DebuggerHooks().mapRegionLookup(offset, access, &remaining);
    return (flags & 0x6000200u) && remaining >= length ? 1 : 0;
}

void LINK_AccessHookEmpty() {}

int LINK_ReadMemoryDirect(std::uint32_t offset, std::uint32_t access, std::uint32_t length, std::uint32_t width,
                          std::uint8_t* destination) {
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    LinkMessage* m = (access & 0xBFFF0000u) == 0xE0000u
                         ? LINK_ReadHostMemory(offset, access, length, width)
                         : LINK_ReadMemoryMessage(offset, access, offset, access, length, width, 0);
    int status = LINK_WaitResult(m);
    if (status == 1) std::memcpy(destination, m->data(), length);
    int completed = LINK_Complete(m);
    return status == 1 ? completed : status;
}

int LINK_WriteMemoryDirect(std::uint32_t offset, std::uint32_t access, std::uint32_t length, std::uint32_t width,
                           const std::uint8_t* data) {
    LinkMessage* m = (access & 0xBF9F0000u) == 0xE0000u
                         ? LINK_WriteHostMemory(offset, access, length, width, data)
                         : LINK_WriteMemoryMessage(offset, access, offset, access, length, width, data, 0);
    int status = LINK_WaitResult(m);
    int completed = LINK_Complete(m);
    return status == 1 ? completed : status;
}

int LINK_SelectModuleWindow(LinkMessage* m) {
    if (!(LINK_SystemKind() & SK_MODULE_EMU)) return 1;
    std::uint8_t saved[24];
    std::memcpy(saved, m->bytes + 8, sizeof saved);
    m->bytes[LM_COMMAND] = LINK_CMD_WINDOW_READ;
    m->bytes[LM_SUBCODE] = 0;
    int status = LINK_TransmitToEmulatorModule(m, LINK_Lengths(24, 0));
    std::memcpy(m->bytes + 8, saved, sizeof saved);
    return status;
}
