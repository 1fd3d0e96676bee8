#include "debug/access.h"

#include "debug/cts_hooks.h"
#include "debug/data_hooks.h"
#include "debug/flagmem.h"
#include "debug/java_hooks.h"

#include <cstring>
#include <vector>

#include "debug/mapper.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "debug/mmu.h"
#include "debug/onchip.h"

namespace {

struct AccessState {
    int found = 0;
};
AccessState g_acc;

constexpr std::uint32_t kNoMemory = 0x40000000u;

bool HostOrUsr(std::uint32_t access) {
    std::uint32_t c = access & 0xBF9F0000u;
    return c == ACCESS_HOST || c == ACCESS_USR;
}

void Shorten(std::uint32_t& piece, std::uint32_t remaining) {
    if (remaining != 0 && remaining < piece) piece = remaining;
}

LinkMessage* FillAnswer(AddressValue a, std::uint32_t length, int width, int status, bool zeroData) {
    LinkMessage* m = LINK_GetStaticMessage();
    m->bytes[LM_COMMAND] = 0;
    m->bytes[LM_STATUS] = static_cast<std::uint8_t>(status);
    LINK_Put32(m, LM_ADDRESS, a.offset);
    LINK_Put32(m, LM_ACCESS, a.access);
    LINK_Put32(m, LM_LENGTH, length);
    LINK_Put32(m, LM_WIDTH, static_cast<std::uint32_t>(width));
    if (zeroData) std::memset(m->data(), 0, length > LINK_DATA_SIZE ? LINK_DATA_SIZE : length);
    return m;
}

// The emulation-memory module translation of SystemKind 0x1.
void TranslateForModules(AddressValue& a, std::uint32_t& piece, bool always) {
    if (!(LINK_SystemKind() & SK_MEMORY)) return;
    if (!always && EMU_State().systemState != 0) {
        a.access &= 0xFF0FFFFFu;
        return;
    }
    std::uint32_t remaining = 0;
    Shorten(piece, EMU_LogicalToPhysical(&a.offset, &a.access, &remaining));
    if (!(EMU_TranslateAddress(&a.offset, &a.access, &remaining) & 1)) a.access &= 0xFF0FFFFFu;
    Shorten(piece, remaining);
}

std::uint32_t ClampLength(std::uint32_t length) { return length > LINK_DATA_SIZE ? LINK_DATA_SIZE : length; }

}  // namespace

int EMU_AutoWidth(std::uint32_t offset, std::uint32_t length, int width) {
    if (width != 0) return width;
    if ((offset % 4) == 0 && (length % 4) == 0) return 4;
    if ((offset & 1) || (length & 1)) return 1;
    return 2;
}

LinkMessage* EMU_StartRawRead(AddressValue a, std::uint32_t length, int width, AddressValue logAddress, int async) {
    std::uint32_t c = a.access & 0xBFFF0000u;
    if (c == ACCESS_HOST) return LINK_ReadHostMemory(a.offset, a.access, length, static_cast<std::uint32_t>(width));
    EMU_DataHooks().logAccess(&logAddress, length, width, LOG_READ);
    return LINK_ReadMemoryMessage(a.offset, a.access, logAddress.offset, logAddress.access, length,
                                  static_cast<std::uint32_t>(width), async);
}

LinkMessage* EMU_StartRawWrite(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data,
                               AddressValue logAddress, int async) {
    std::uint32_t c = a.access & 0xBF9F0000u;
    if (c == ACCESS_HOST)
        return LINK_WriteHostMemory(a.offset, a.access, length, static_cast<std::uint32_t>(width), data);
    EmuDataHooks& hooks = EMU_DataHooks();
    hooks.logAccess(&logAddress, length, width, LOG_WRITE);
    hooks.logAccessData(data, length);
    hooks.timerTrackWrite(logAddress, length, data);
    return LINK_WriteMemoryMessage(a.offset, a.access, logAddress.offset, logAddress.access, length,
                                   static_cast<std::uint32_t>(width), data, async);
}

EmuFlashHooks& EMU_FlashHooks() {
    static EmuFlashHooks hooks;
    return hooks;
}

LinkMessage* EMU_ReadMemory(AddressValue address, std::uint32_t length, int width, int async) {
    length = ClampLength(length);
    width = EMU_AutoWidth(address.offset, length, width);
    // The USR: class is served by a routine in the target before any other route.
    if ((address.access & 0xBF9F0000u) == ACCESS_USR)
        if (LinkMessage* answer = EMU_DataHooks().usrRead(address, length, width)) return answer;
    if (EMU_FlashHooks().read)
        if (LinkMessage* answer = EMU_FlashHooks().read(address, length, width)) return answer;
    // The trace context answers from the memory it rebuilt.
    if (EMU_CtsActive())
        if (LinkMessage* answer = EMU_CtsHooks().readMemory(address, length, width)) return answer;
    // In VM mode the program runs from the host image: what it holds is read there.
    if (EMU_VmActive())
        if (LinkMessage* answer = EMU_JavaVmHooks().vmReadCached(address, length, width)) return answer;
    std::uint32_t piece = length;
    AddressValue a = address;
    if (EMU_MmuOn()) {
        std::uint32_t remaining = 0;
        Shorten(piece, EMU_LogicalToPhysical(&a.offset, &a.access, &remaining));
        if (a.access == 0) return FillAnswer(address, piece, width, 22, true);   // protected
    }
    AddressValue physical = a;
    if (!HostOrUsr(a.access)) {
        std::uint32_t remaining = 0;
        std::uint32_t flags = EMU_MapRegionLookup(a.offset, a.access, &remaining);
        if (flags & kNoMemory) {
            Shorten(piece, remaining);
            return FillAnswer(address, piece, width, 22, true);
        }
        Shorten(piece, remaining);
        TranslateForModules(a, piece, false);
        if (!((LINK_SystemKind() & SK_MEMORY) && (a.access & 0x200000u)))
            EMU_OnchipClassifyRange(&a.offset, &a.access, &piece);
        EMU_ClassifyAccessRange(&a, &piece);
    }
    return EMU_StartRawRead(a, piece, width, physical, async);
}

int EMU_ReadMemoryContinue(AddressValue address, std::uint32_t length, LinkMessage* m, std::uint8_t* destination) {
    length = ClampLength(length);
    for (;;) {
        int status = LINK_WaitResult(m);
        if (status != 1) {
            LINK_Complete(m);
            return status;
        }
        std::uint32_t piece = LINK_Get32(m, LM_LENGTH);
        int width = static_cast<int>(LINK_Get32(m, LM_WIDTH));
        if (piece > length) piece = length;
        std::memcpy(destination, m->data(), piece);
        EMU_DataHooks().logAccessData(destination, piece);
        LINK_Complete(m);
        if (piece >= length) return 1;
        address.offset += piece;
        destination += piece;
        length -= piece;
        m = EMU_ReadMemory(address, length, width, 0);
    }
}

int EMU_ReadMemoryBlock(AddressValue address, std::uint32_t length, int width, std::uint8_t* destination) {
    return EMU_ReadMemoryContinue(address, length, EMU_ReadMemory(address, length, width, 0), destination);
}

int EMU_ReadMemoryWithStatus(AddressValue address, std::uint32_t length, LinkMessage* started,
                             std::uint8_t* destination, std::uint8_t* statusArray) {
    int unit = static_cast<int>(LINK_Get32(started, LM_WIDTH));
    if (unit <= 0) unit = 1;
    int status = EMU_ReadMemoryContinue(address, length, started, destination);
    if (status == 1) {
        std::memset(statusArray, 1, length);
        return 1;
    }
    if (status != 16 && status != 17 && status != 22 && status != 37) return status;
    for (std::uint32_t done = 0; done < length; done += static_cast<std::uint32_t>(unit)) {
        std::uint32_t n = static_cast<std::uint32_t>(unit);
        if (n > length - done) n = length - done;
        AddressValue a{address.offset + done, address.access};
        int s = EMU_ReadMemoryBlock(a, n, unit, destination + done);
        if (s != 1 && s != 16 && s != 17 && s != 22 && s != 37) return s;
        if (s != 1) std::memset(destination + done, 0, n);
        std::memset(statusArray + done, s & 0xFF, n);
    }
    return 1;
}

LinkMessage* EMU_WriteMemory(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data,
                             int checkMode, int async) {
    width = EMU_AutoWidth(address.offset, length, width);
    if ((address.access & 0xBF9F0000u) == ACCESS_USR)
        if (LinkMessage* answer = EMU_DataHooks().usrWrite(address, length, width, data)) return answer;
    if (EMU_FlashHooks().write && checkMode != 2)
        if (LinkMessage* answer = EMU_FlashHooks().write(address, length, width, data)) return answer;
    std::vector<std::uint8_t> readBack;
    for (;;) {
        std::uint32_t piece = ClampLength(length);
        AddressValue a = address;
        if (EMU_MmuOn()) {
            std::uint32_t remaining = 0;
            Shorten(piece, EMU_LogicalToPhysical(&a.offset, &a.access, &remaining));
            if (a.access == 0) return FillAnswer(address, piece, width, 22, false);   // protected
        }
        if (EMU_CtsActive()) return FillAnswer(address, piece, width, 38, false);
        AddressValue physical = a;
        AddressValue verify = a;
        if (!HostOrUsr(a.access)) {
            std::uint32_t remaining = 0;
            std::uint32_t flags = EMU_MapRegionLookup(a.offset, a.access, &remaining);
            if (flags & kNoMemory) return FillAnswer(address, length, width, 22, false);
            Shorten(piece, remaining);
            if (LINK_SystemKind() & SK_MEMORY) {
                TranslateForModules(a, piece, true);
                verify = a;
                if (EMU_State().systemState != 0) {
                    verify = physical;
                    verify.access &= 0xFF0FFFFFu;
                }
            }
        }
        if (!HostOrUsr(a.access) && !((LINK_SystemKind() & SK_MEMORY) && (a.access & 0x200000u)))
            EMU_OnchipClassifyRange(&a.offset, &a.access, &piece);
        if (!HostOrUsr(a.access)) EMU_ClassifyAccessRange(&a, &piece);
        LinkMessage* m = nullptr;
        if (checkMode == 0 || checkMode == 1) {
            m = EMU_StartRawWrite(a, piece, width, data, physical, checkMode == 0 ? async : 0);
            if (checkMode == 1) {
                if (LINK_WaitResult(m) != 1) return m;
                LINK_Complete(m);
            }
        }
        if (checkMode != 0) {
            m = EMU_StartRawRead(verify, piece, width, physical, 0);
            if (LINK_WaitResult(m) != 1) return m;
            const std::uint8_t* got = m->data();
            for (std::uint32_t i = 0; i < piece; ++i) {
                if (got[i] == data[i]) continue;
                std::uint32_t at = physical.offset + i;
                if (checkMode == 3) {
                    if (!g_acc.found) {
                        g_acc.found = 1;
                        AddressValue found{at, physical.access};
                        EMU_SetTrackProgramAddress(found);
                        EMU_SetTrackDataAddress(found);
                    }
                    continue;
                }
                m->bytes[LM_STATUS] = EMU_ERR_VERIFY;
                LINK_Put32(m, LM_ADDRESS, at);
                LINK_Put32(m, LM_WIDTH, 0);
                return m;
            }
        }
        if (piece >= length) return m;
        if (LINK_WaitResult(m) != 1) return m;
        LINK_Complete(m);
        address.offset += piece;
        data += piece;
        length -= piece;
    }
}

LinkMessage* EMU_ReadMemoryRaw(AddressValue address, std::uint32_t length, int width, std::uint8_t* destination) {
    LinkMessage* m = EMU_StartRawRead(address, ClampLength(length), width, address, 0);
    if (LINK_WaitResult(m) != 1) return m;
    std::memcpy(destination, m->data(), ClampLength(length));
    EMU_DataHooks().logAccessData(destination, ClampLength(length));
    LINK_Complete(m);
    return nullptr;
}

LinkMessage* EMU_WriteMemoryRaw(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data) {
    LinkMessage* m = EMU_StartRawWrite(address, ClampLength(length), width, data, address, 0);
    if (LINK_WaitResult(m) != 1) return m;
    LINK_Complete(m);
    return nullptr;
}

// ---- Convenience family -----------------------------------------------------------------------

int EMU_ReadMemoryAnyWidth(AddressValue a, std::uint8_t* d, std::uint32_t length) {
    return EMU_ReadMemoryBlock(a, length, 0, d);
}
int EMU_ReadBlockWrapper(AddressValue a, std::uint8_t* d, std::uint32_t length, int width) {
    return EMU_ReadMemoryBlock(a, length, width, d);
}

int EMU_ReadMemoryAligned(AddressValue a, std::uint8_t* destination, std::uint32_t length) {
    // Read into a buffer of our own so that the caller's buffer need hold only its own bytes.
    std::uint32_t s = a.offset & 3;
    std::uint32_t total = (length + s + 3) & ~3u;
    std::uint8_t local[64];
    std::vector<std::uint8_t> heap;
    std::uint8_t* buffer = local;
    if (total > sizeof local) {
        heap.resize(total);
        buffer = heap.data();
    }
    int status = EMU_ReadMemoryBlock(AddressValue{a.offset - s, a.access}, total, 4, buffer);
    if (status == 1) std::memcpy(destination, buffer + s, length);
    return status;
}

int EMU_ReadByte(AddressValue a, std::uint8_t* out) { return EMU_ReadMemoryBlock(a, 1, 1, out); }

int EMU_ReadWord(AddressValue a, std::uint16_t* out) {
    std::uint8_t b[2];
    int status = EMU_ReadMemoryBlock(a, 2, 2, b);
    if (status == 1)
        *out = EMU_IsLittleEndian() ? static_cast<std::uint16_t>(b[0] | b[1] << 8)
                                    : static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    return status;
}

int EMU_ReadTriple(AddressValue a, std::uint32_t* out) {
    std::uint8_t b[3];
    int status = EMU_ReadMemoryBlock(a, 3, 3, b);
    if (status == 1)
        *out = EMU_IsLittleEndian() ? (b[0] | b[1] << 8 | std::uint32_t{b[2]} << 16)
                                    : (std::uint32_t{b[0]} << 16 | b[1] << 8 | b[2]);
    return status;
}

int EMU_ReadLong(AddressValue a, std::uint32_t* out) {
    std::uint8_t b[4];
    int status = EMU_ReadMemoryBlock(a, 4, 4, b);
    if (status == 1)
        *out = EMU_IsLittleEndian() ? (b[0] | b[1] << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24)
                                    : LINK_GetBE32(b);
    return status;
}

int EMU_ReadQuad(AddressValue a, std::uint64_t* out) {
    std::uint8_t b[8];
    int status = EMU_ReadMemoryBlock(a, 8, 8, b);
    if (status == 1) *out = std::uint64_t{LINK_GetBE32(b)} << 32 | LINK_GetBE32(b + 4);
    return status;
}

int EMU_ReadValueHostOrder(AddressValue a, std::uint8_t* destination, int n) {
    if (n > 200) n = 200;
    std::uint8_t b[200];
    int status = EMU_ReadMemoryBlock(a, static_cast<std::uint32_t>(n), 0, b);
    if (status != 1) return status;
    for (int i = 0; i < n; ++i) destination[i] = EMU_IsLittleEndian() ? b[i] : b[n - 1 - i];
    return 1;
}

int EMU_WriteMemoryBlock(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data, int mode) {
    LinkMessage* m = EMU_WriteMemory(a, length, width, data, mode, 0);
    return m ? LINK_Complete(m) : 1;
}

int EMU_WriteByte(AddressValue a, const std::uint8_t* value) { return EMU_WriteMemoryBlock(a, 1, 1, value, 0); }

int EMU_WriteWordBigEndian(AddressValue a, const std::uint16_t* value) {
    std::uint8_t b[2] = {static_cast<std::uint8_t>(*value >> 8), static_cast<std::uint8_t>(*value)};
    return EMU_WriteMemoryBlock(a, 2, 2, b, 0);
}

int EMU_WriteLong(AddressValue a, const std::uint32_t* value) {
    std::uint8_t b[4];
    LINK_PutBE32(b, *value);
    return EMU_WriteMemoryBlock(a, 4, 4, b, 0);
}

int EMU_WriteQuad(AddressValue a, const std::uint64_t* value) {
    std::uint8_t b[8];
    LINK_PutBE32(b, static_cast<std::uint32_t>(*value >> 32));
    LINK_PutBE32(b + 4, static_cast<std::uint32_t>(*value));
    return EMU_WriteMemoryBlock(a, 8, 8, b, 0);
}

void EMU_WriteMemoryChecked(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data, int mode) {
    EMU_CompleteOrRaise(EMU_WriteMemory(a, length, width, data, mode, 0));
}

LinkMessage* EMU_FillMemory(AddressValue start, std::uint32_t end, int patternLength, int width,
                            const std::uint8_t* pattern, int mode, int async) {
    std::uint32_t count = end - start.offset + 1;
    if (count > 4096) count = 4096;
    std::uint8_t buffer[4096];
    for (std::uint32_t i = 0; i < count; ++i)
        buffer[i] = pattern[patternLength > 0 ? i % static_cast<std::uint32_t>(patternLength) : 0];
    if (width == 0 || (start.offset % static_cast<std::uint32_t>(width)) != 0 ||
        (count % static_cast<std::uint32_t>(width)) != 0)
        width = 0;
    return EMU_WriteMemory(start, count, width, buffer, mode, async);
}

void EMU_FillMemoryChecked(AddressValue start, std::uint32_t end, int patternLength, int width,
                           const std::uint8_t* pattern, int mode) {
    EMU_CompleteOrRaise(EMU_FillMemory(start, end, patternLength, width, pattern, mode, 0));
}

int EMU_FindFoundFlag() { return g_acc.found; }
void EMU_SetFindFoundFlag(int on) { g_acc.found = on; }
