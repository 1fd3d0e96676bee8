// The flag-memory read of the break-memory emulator, and the run of a target routine.
#include <algorithm>
#include <cstring>

#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/target.h"

namespace {

struct FlagWindow {
    std::uint32_t start = 0xFFFFFFFFu;
    std::uint32_t end = 0;
};
FlagWindow g_flags;

void Widen(std::uint32_t start, std::uint32_t length) {
    if (length == 0) return;
    g_flags.start = std::min(g_flags.start, start);
    g_flags.end = std::max(g_flags.end, start + length - 1);
}

}  // namespace

int LINK_UnpackFlagAnswer(const std::uint8_t* in, int inLength, std::uint8_t* out, int outLength) {
    int i = 0, n = 0;
    while (i < inLength && n < outLength) {
        std::uint8_t c = in[i++];
        if (c & 0x80) {
            if (i >= inLength) break;
            std::uint8_t fill = in[i++];
            for (int k = 0; k < (c & 0x7F) && n < outLength; ++k) out[n++] = fill;
        } else {
            for (int k = 0; k < c && i < inLength && n < outLength; ++k) out[n++] = in[i++];
        }
    }
    return n;
}

int LINK_ReadFlagMemory(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t access, std::uint32_t length) {
    if (!(LINK_SystemKind() & SK_VOTH)) {
        std::memset(buffer, 0xFF, length);
        return EMU_SetError(EMU_ERR_NOTIMP);
    }
    Widen(offset, length);
    while (length > 0) {
        std::uint32_t remaining = 0;
        std::uint32_t flags = LINK_DebuggerHooks().mapRegionLookup(offset, access, &remaining);
        std::uint32_t piece = remaining && remaining < length ? remaining : length;
        if (piece > LINK_DATA_SIZE) piece = LINK_DATA_SIZE;
        if (flags & 0x6000) {
            LinkMessage* m = LINK_GetMessage();
            m->bytes[LM_COMMAND] = LINK_CMD_FLAG_READ;
            LINK_Put32(m, LM_ADDRESS, offset);
            LINK_Put32(m, LM_ACCESS, access);
            LINK_Put32(m, LM_LENGTH, piece);
            int status = LINK_Transmit(m, LINK_Lengths(28, LINK_HEADER_SIZE + piece), 28);
            if (status == 0) status = LINK_WaitResult(m);
            if (status != 1) return status;
            LINK_UnpackFlagAnswer(m->data(), LINK_DATA_SIZE, buffer, static_cast<int>(piece));
        } else {
            std::memset(buffer, 0xFF, piece);
        }
        buffer += piece;
        offset += piece;
        length -= piece;
    }
    return 1;
}

int LINK_RunTargetCall(std::uint32_t flags, std::uint32_t address, std::uint32_t timeoutMs, int timeoutError) {
    LINK_Registers(-2) = LINK_Registers(0);
    int status = LINK_WriteRegisterRaw(0, REG_XPC, 0xFFFFFFFFu, address);
    if (status != 1) return status;
    LinkDebuggerHooks& h = LINK_DebuggerHooks();
    h.startTarget(flags);
    if (EMU_State().runState == 0 && EMU_PendingError() > 1) return EMU_PendingError();
    if (h.waitForStop(timeoutMs)) {
        EMU_SetError(timeoutError);
        EMU_RaiseError();
        return timeoutError;
    }
    LINK_ReadRegisters(0, LINK_Registers(0), 1);
    LINK_DebuggerHooks().swapRegisterSets();
    return 1;
}

void LINK_FlagWindow(std::uint32_t* start, std::uint32_t* end) {
    *start = g_flags.start;
    *end = g_flags.end;
}
