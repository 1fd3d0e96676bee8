#include "link/message.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/timing.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/target.h"
#include "link/adapter.h"
#include "link/boot.h"
#include "link/scan.h"
#include "win/msgline.h"

namespace {

struct LinkSlot {
    LinkSlot* next = nullptr;
    std::uint32_t bufferOffset = 0;
    LinkMessage message{};
};

struct LinkState {
    std::vector<std::unique_ptr<LinkSlot>> slots;   // ring slots 0-5 and the spare, or one slot
    std::unique_ptr<LinkMessage> staticMessage = std::make_unique<LinkMessage>();
    int ringIndex = 0;
    int asyncMode = 0;
    int debugMode = 0;
    int interfaceTransport = 0;
    int linkUsed = 0;
    int watchdog = 1;
    int reattach = 0;
    int reattaching = 0;
    int linkLock = 0;
    int diagnostics = 0;
    int attached = 0;
    int linkUp = 0;
    std::int32_t emulatorModule = -1;
    std::uint32_t errorAddress = 0;
    std::uint32_t errorAccess = 0;
    std::uint8_t errorDetail = 0;
    std::string errorText;
};
LinkState g_link;

void AllocSlots(int count) {
    g_link.slots.clear();
    for (int i = 0; i < count; ++i) {
        auto slot = std::make_unique<LinkSlot>();
        // Offsets of the ring slots in the controller's message memory.
        slot->bufferOffset = 16640u + 15520u * static_cast<std::uint32_t>(i) + (i >= 3 ? 18720u : 0u);
        g_link.slots.push_back(std::move(slot));
    }
    int ring = count >= LINK_RING_SLOTS ? LINK_RING_SLOTS : count;
    for (int i = 0; i < ring; ++i) g_link.slots[i]->next = g_link.slots[(i + 1) % ring].get();
}

void EnsureSlots() {
    if (g_link.slots.empty()) AllocSlots(1);
}

bool RingKind() { return (LINK_SystemKind() & SK_RING) != 0; }

LinkMessage* RingMessage(int index) {
    EnsureSlots();
    if (static_cast<int>(g_link.slots.size()) <= index) return &g_link.slots[0]->message;
    return &g_link.slots[static_cast<std::size_t>(index)]->message;
}

// Runs the completion of a ring message whose answer may still be out.
void CompleteSlot(LinkMessage* m) {
    std::uintptr_t user = m->userData;
    LinkCompletion proc = m->completion;
    m->completion = nullptr;
    if (m->bytes[LM_STATUS] == 0) LINK_WaitResult(m);
    m->completion = nullptr;
    // The answer is collected: the slot is free for the next taker, also one inside the procedure.
    m->bytes[LM_FLAGS] &= static_cast<std::uint8_t>(~LM_FLAG_ASYNC);
    proc(m, user);
}

void ClearHeaderFrom8(LinkMessage* m) { std::memset(m->bytes + 8, 0, 136); }

// The link's reaction to a failed status: shared by the transmit and the completion.
int HandleFailure(int status, LinkMessage* m) {
    if (RingKind()) {
        LINK_ReportStatus(status, m);
        if (status >= 128) {
            WIN_ShowMessageKey(EMU_PendingErrorKey());
            // A failure while re-attaching takes the system down: re-attaching again would
            // recurse for as long as the target stays in reset.
            if (g_link.reattach && (status == 128 || status == 161) && !g_link.reattaching) {
                struct Reattaching {
                    Reattaching() { ++g_link.reattaching; }
                    ~Reattaching() { --g_link.reattaching; }
                } reattaching;   // also when the attach raises
                LINK_SetSystemMode(1);
            } else {
                LINK_DebuggerHooks().forceSystemDown();
            }
            EMU_SetError(status);
        }
        return status;
    }
    if (status == 23 || status == 25 || status == 29 || status == 30 || status == 24) {
        // The target left the monitor.
        RegisterBlock& regs = LINK_Registers(0);
        if (status == 24) {
            LINK_DebuggerHooks().initRegisterBlock(regs);
            regs.w[REG_VALID] = 1;
            LINK_SetRegistersSynchronised(0);
        } else {
            regs.w[REG_VALID] = 0;
        }
        regs.w[REG_EXT1_VALID] = regs.w[REG_EXT2_VALID] = 0;
        LINK_ReportStatus(status, m);
        WIN_ShowMessageKey(EMU_PendingErrorKey());
        status = 6;
    }
    LINK_ReportStatus(status, m);
    if (status >= 128) {
        WIN_ShowMessageKey(EMU_PendingErrorKey());
        LINK_DebuggerHooks().forceSystemDown();
        EMU_SetError(status);
    }
    return status;
}

}  // namespace

// ---- Taking messages -------------------------------------------------------------------------

LinkMessage* LINK_AcquireMessageSlot() {
    EnsureSlots();
    LinkMessage* m = RingMessage(g_link.ringIndex);
    while (m->completion && (m->bytes[LM_FLAGS] & LM_FLAG_ASYNC)) {
        CompleteSlot(m);
        m = RingMessage(g_link.ringIndex);
    }
    if (m->bytes[LM_COMMAND] != 0 && (m->bytes[LM_FLAGS] & LM_FLAG_ASYNC)) {
        // An asynchronous answer that nobody collected still holds the slot.
        LINK_SaveCoredump(1);
        WIN_RaiseError("#suco_overflow");
    }
    m->bytes[LM_FLAGS] = static_cast<std::uint8_t>(g_link.ringIndex & LM_FLAG_SLOTMASK);
    m->bytes[LM_PARLEN] = 0;
    if (g_link.debugMode) m->bytes[LM_FLAGS] |= LM_FLAG_DEBUG;
    m->completion = nullptr;
    m->userData = 0;
    std::memset(m->bytes + LM_STATUS, 0, 4);
    if (g_link.interfaceTransport) ClearHeaderFrom8(m);
    return m;
}

LinkMessage* LINK_GetMessage() {
    EnsureSlots();
    std::uint32_t kind = LINK_SystemKind();
    if (kind & SK_RING) return LINK_AcquireMessageSlot();
    LinkMessage* m;
    if (kind & 0x80000) {
        m = RingMessage(LINK_RING_SLOTS);
        m->bytes[LM_PARLEN] = LINK_ChannelByte();
        ClearHeaderFrom8(m);
    } else {
        m = &g_link.slots[0]->message;
        m->bytes[LM_PARLEN] = LINK_ChannelByte();
        if (g_link.interfaceTransport) ClearHeaderFrom8(m);
    }
    m->completion = nullptr;
    return m;
}

LinkMessage* LINK_GetModuleMessage() { return LINK_GetMessage(); }
LinkMessage* LINK_GetStimuliMessage() { return LINK_GetMessage(); }
LinkMessage* LINK_GetTraceMessage() { return LINK_GetMessage(); }
LinkMessage* LINK_GetProbeMessage() { return LINK_GetMessage(); }
LinkMessage* LINK_GetIntegratorMessage() { return LINK_GetMessage(); }

LinkMessage* LINK_GetStaticMessage() {
    g_link.staticMessage->completion = nullptr;
    return g_link.staticMessage.get();
}
int LINK_IsStaticMessage(const LinkMessage* m) { return m == g_link.staticMessage.get() ? 1 : 0; }

// ---- Transmitting ------------------------------------------------------------------------------

int LINK_Transmit(LinkMessage* m, std::uint32_t lengths, int parameterLength) {
    g_link.linkUsed = 1;
    m->bytes[LM_STATUS] = 0;
    if (RingKind()) m->bytes[LM_PARLEN] = static_cast<std::uint8_t>(parameterLength);
    if (g_link.linkLock && (LINK_SystemKind() & SK_INTERFACE))
        m->bytes[LM_STATUS] = EMU_ERR_LOCK;
    else
        LINK_InstalledBackEnd()(m, lengths, g_link.emulatorModule);
    int status = m->bytes[LM_STATUS];
    if (status == 0) return 0;
    if (status != 1) status = HandleFailure(status, m);
    if (g_link.diagnostics && (LINK_SystemKind() & (SK_MODULE_EMU | SK_MONITOR)) && (status == 6 || status == 26)) {
        int count = static_cast<std::int16_t>(LINK_Get16(m, 160));
        LINK_PrintLinkLog(m->bytes + 162, count);
    }
    return status;
}

int LINK_TransmitAsync(LinkMessage* m, std::uint32_t lengths, int parameterLength) {
    m->bytes[LM_FLAGS] |= LM_FLAG_ASYNC;
    return LINK_Transmit(m, lengths, parameterLength);
}

int LINK_TransmitDirect(LinkMessage* m, std::uint32_t lengths, int parameterLength) {
    m->bytes[LM_STATUS] = 0;
    m->bytes[LM_PARLEN] = static_cast<std::uint8_t>(parameterLength);
    LINK_ControllerBackEnd(m, lengths, g_link.emulatorModule);
    return m->bytes[LM_STATUS];
}

int LINK_TransmitToEmulatorModule(LinkMessage* m, std::uint32_t lengths) {
    if (g_link.emulatorModule == -1) {
        m->bytes[LM_STATUS] = EMU_ERR_NOACC;
        LINK_ReportStatus(28, m);
        return 28;
    }
    int status = LINK_SendModuleMessage(m, lengths, g_link.emulatorModule);
    if (status >= 128) {
        LINK_ReportStatus(status, m);
        WIN_ShowMessageKey(EMU_PendingErrorKey());
        LINK_DebuggerHooks().forceSystemDown();
    }
    return status;
}

// ---- Waiting -------------------------------------------------------------------------------

int LINK_PollPending(LinkMessage* m) {
    if (m->bytes[LM_STATUS] != 0) return m->bytes[LM_STATUS];
    if (!(LINK_SystemKind() & SK_CONTROLLER_KINDS)) {
        m->bytes[LM_STATUS] = 255;
        return 255;
    }
    m->bytes[LM_FLAGS] |= LM_FLAG_POLL;
    LINK_SendControllerMessage(m, LINK_Lengths(32, 0));
    return m->bytes[LM_STATUS];
}

int LINK_WaitResult(LinkMessage* m) {
    int status = LINK_PollPending(m);
    if (status != 0) return status;
    std::uint32_t start = HOST_GetTickCount();
    for (;;) {
        status = LINK_PollPending(m);
        if (status != 0) return status;
        std::uint32_t elapsed = HOST_GetTickCount() - start;
        if (elapsed > 40000 && g_link.watchdog) {
            LINK_SaveCoredump(3);
            WIN_RaiseError("#suco_timeout");
        }
        if (elapsed > 1000) HOST_Sleep(100);
        HOST_YieldTime();
        HOST_RefreshDisplay();
    }
}

int LINK_Complete(LinkMessage* m) {
    int status = LINK_WaitResult(m);
    m->bytes[LM_COMMAND] = 0;
    m->bytes[LM_STATUS] = 0;
    if (status != 1) status = HandleFailure(status, m);
    return status;
}

void LINK_SetCompletion(LinkMessage* m, LinkCompletion procedure, std::uintptr_t userData) {
    if (g_link.asyncMode && !LINK_IsStaticMessage(m)) {
        m->completion = procedure;
        m->userData = userData;
        if (m->bytes[LM_STATUS] != 0) m->bytes[LM_FLAGS] |= LM_FLAG_ASYNC;
        return;
    }
    LINK_WaitResult(m);
    procedure(m, userData);
}

int LINK_IsMessagePending() {
    if (g_link.slots.empty()) return 0;
    LinkMessage* m = RingMessage(g_link.ringIndex);
    if (!(m->bytes[LM_FLAGS] & LM_FLAG_ASYNC) || m->bytes[LM_COMMAND] == 0) return 0;
    return LINK_PollPending(m) == 0 ? 1 : 0;
}

int LINK_RunOneCompletion() {
    if (!g_link.asyncMode || g_link.slots.size() < LINK_RING_SLOTS) return 0;
    for (int i = 0; i < LINK_RING_SLOTS; ++i) {
        LinkMessage* m = RingMessage((g_link.ringIndex + i) % LINK_RING_SLOTS);
        if (m->completion && (m->bytes[LM_FLAGS] & LM_FLAG_ASYNC)) {
            CompleteSlot(m);
            return 1;
        }
    }
    return 0;
}

void LINK_DrainCompletions() {
    for (int i = 0; i < 10 && LINK_RunOneCompletion(); ++i) {
    }
}

// ---- Errors and the link log ------------------------------------------------------------------

void LINK_ReportStatus(int status, const LinkMessage* m) {
    g_link.errorDetail = m ? m->bytes[LM_DETAIL] : 0;
    if (m) {
        g_link.errorAddress = LINK_Get32(m, LM_ADDRESS);
        g_link.errorAccess = LINK_Get32(m, LM_ACCESS);
        if (status == EMU_ERR_EMULATOR_TEXT || status == EMU_ERR_EMULATOR_TEXT2 || status == EMU_ERR_EMULATOR_TEXT3) {
            const char* text = reinterpret_cast<const char*>(m->data());
            g_link.errorText = "!!" + std::string(text, strnlen(text, 97));
        }
    }
    if (status > 1) EMU_SetError(status);
}

void LINK_PrintLinkLog(const std::uint8_t* entries, int byteCount) {
    if (byteCount < 0 || byteCount > 4096) {
        WIN_PrintInfo("too long diagmessage");
        return;
    }
    static const char* const kTexts[] = {
        nullptr, "no 0x3f ", "no 0x20 ", "wrong id ", "special id ", "wrong len ", "wrong checksum ",
        "unexpected receive ", "receive timeout ", "transmit timeout ", "retries failed ",
    };
    int n = byteCount / 2;
    char line[128];
    for (int i = 0; i < n;) {
        int code = entries[2 * i], value = entries[2 * i + 1];
        if (code == 0) {
            std::string text = "dump: ";
            for (int k = 0; k < 16 && i < n && entries[2 * i] == 0; ++k, ++i) {
                std::snprintf(line, sizeof line, "%02X ", entries[2 * i + 1]);
                text += line;
            }
            WIN_PrintInfo(text.c_str());
            continue;
        }
        if (code <= 6)
            std::snprintf(line, sizeof line, "%s%02X", kTexts[code], value);
        else if (code <= 10)
            std::snprintf(line, sizeof line, "%s", kTexts[code]);
        else
            std::snprintf(line, sizeof line, "undefined message %02X %02X", code, value);
        WIN_PrintInfo(line);
        ++i;
    }
}

// ---- Link state ------------------------------------------------------------------------------

void LINK_IdleHook(int) {}

void LINK_AllocMessageSlots() {
    EMU_State() = EmulatorState{};
    const LinkScanResult& scan = LINK_ScanModuleBus();
    AllocSlots(scan.controller != -1 ? LINK_RING_SLOTS + 1 : 1);
    g_link.ringIndex = 0;
}

void LINK_InitLinkState() {
    EMU_SetError(0);
    g_link.errorText.clear();
    RegisterBlock& regs = LINK_Registers(0);
    regs.w[REG_VALID] = regs.w[REG_EXT1_VALID] = regs.w[REG_EXT2_VALID] = 0;
    LINK_AllocMessageSlots();
}

int LINK_RingIndex() { return g_link.ringIndex; }
void LINK_AdvanceRing() { g_link.ringIndex = (g_link.ringIndex + 1) % LINK_RING_SLOTS; }
void LINK_ResetRing() { g_link.ringIndex = 0; }
void LINK_SetAsyncMode(int on) { g_link.asyncMode = on; }
int LINK_AsyncMode() { return g_link.asyncMode; }
void LINK_SetDebugMode(int on) { g_link.debugMode = on; }
void LINK_SetInterfaceTransport(int on) { g_link.interfaceTransport = on; }
int LINK_InterfaceTransport() { return g_link.interfaceTransport; }
void LINK_SetWatchdog(int on) { g_link.watchdog = on; }
int LINK_Watchdog() { return g_link.watchdog; }
void LINK_SetReattach(int on) { g_link.reattach = on; }
int LINK_Reattach() { return g_link.reattach; }
void LINK_SetLinkLock(int on) { g_link.linkLock = on; }
int LINK_LinkLock() { return g_link.linkLock; }
void LINK_SetLinkDiagnostics(int on) { g_link.diagnostics = on; }
int LINK_LinkUsed() { return g_link.linkUsed; }
void LINK_ClearLinkUsed() { g_link.linkUsed = 0; }
void LINK_SetAttached(int on) { g_link.attached = on; }
int LINK_Attached() { return g_link.attached; }
void LINK_SetLinkUp(int on) { g_link.linkUp = on; }
int LINK_SlotCount() { return static_cast<int>(g_link.slots.size()); }
LinkMessage* LINK_SlotMessage(int index) { return RingMessage(index); }
std::uint32_t LINK_SlotBufferOffset(int index) {
    EnsureSlots();
    return g_link.slots[static_cast<std::size_t>(index)]->bufferOffset;
}
std::int32_t LINK_EmulatorModuleAddress() { return g_link.emulatorModule; }
void LINK_SetEmulatorModuleAddress(std::int32_t address) { g_link.emulatorModule = address; }
std::uint32_t LINK_ErrorAddress() { return g_link.errorAddress; }
std::uint32_t LINK_ErrorAccess() { return g_link.errorAccess; }
std::uint8_t LINK_ErrorDetail() { return g_link.errorDetail; }
const char* LINK_ErrorText() { return g_link.errorText.c_str(); }
void LINK_SetErrorContext(std::uint32_t address, std::uint32_t access) {
    g_link.errorAddress = address;
    g_link.errorAccess = access;
}

void LINK_ResetForTests() {
    g_link = LinkState{};
    LINK_ResetBackEndForTests();
}
