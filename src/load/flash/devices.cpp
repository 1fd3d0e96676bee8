// The flash device table and the host-side algorithms of the classic parallel flash chips: the
// quick-pulse devices, the JEDEC devices with embedded algorithms, the page-write devices and the
// trivial rows. Every command, data and status access is a direct access of the bus width that
// bypasses the FLASH hooks.
#include <cstring>

#include "core/error.h"
#include "core/timing.h"
#include "debug/access.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "load/flash/flash.h"
#include "load/flash/cmf.h"
#include "load/flash/flash_bus.h"
#include "load/flash/fztat.h"
#include "load/flash/statusreg.h"
#include "load/flash/flash_target.h"

namespace {

using namespace flashbus;

// ---- Quick-pulse devices -------------------------------------------------------------------------

void QuickPulseReset(FlashSector* s, int, std::uint32_t) {
    const int w = Width(s);
    AddressValue a = ResetAddress(s);
    PutOrRaise(a, Take(Pattern(0xFF, 1), w), w);
    PutOrRaise(a, Take(Pattern(0xFF, 1), w), w);
    PutOrRaise(a, 0, w);
}

LinkMessage* QuickPulseProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                               int w, std::uint32_t) {
    const int lanes = w > 4 ? 4 : w;
    for (std::uint32_t done = 0; done < length; done += static_cast<std::uint32_t>(w)) {
        AddressValue a{address.offset + done, address.access};
        Bus c1 = Take(Pattern(0x40, 1), w), c2 = Take(Pattern(0xC0, 1), w), v = FromBytes(data + done, w);
        const Bus want = v;
        bool ok = false;
        for (int attempt = 0; attempt < 25 && !ok; ++attempt) {
            Bus r = 0;
            if (LinkMessage* m = Put(a, c1, w)) return m;
            if (LinkMessage* m = Put(a, v, w)) return m;
            HOST_BusyDelay(10);
            if (LinkMessage* m = Put(a, c2, w)) return m;
            HOST_BusyDelay(6);
            if (LinkMessage* m = Get(a, w, &r)) return m;
            ok = true;
            for (int lane = 0; lane < lanes; ++lane) {
                const int shift = 8 * (w - 1 - lane);
                const Bus mask = Bus{0xFF} << shift;
                if ((r & mask) == (want & mask)) c1 |= mask, c2 |= mask, v |= mask;
                else ok = false;
            }
        }
        if (!ok) {
            Put(address, 0, w);
            return FLASH_FailReply(a, 20);
        }
        Progress(length - done - static_cast<std::uint32_t>(w));
    }
    Put(address, 0, w);
    (void)s;
    return nullptr;
}

void QuickPulseErase(FlashSector* s, AddressValue start, std::uint32_t length, int w, std::uint32_t flags) {
    if (start.offset != s->start.offset || length != s->size) CBF_RaiseError("#flash_errnosec");
    static std::uint8_t chunk[4096];
    for (std::uint32_t done = 0; done < length; done += 4096) {
        std::uint32_t n = length - done < 4096 ? length - done : 4096;
        if (EMU_ReadMemoryRaw(At(s, start.offset + done), n, w, chunk)) CBF_RaiseError("#emu_errflera");
        bool zero = true;
        for (std::uint32_t i = 0; i < n; ++i) zero &= chunk[i] == 0;
        if (!zero) {
            static const std::uint8_t zeros[4096] = {};
            for (std::uint32_t at = 0; at < length; at += 4096) {
                std::uint32_t k = length - at < 4096 ? length - at : 4096;
                if (LinkMessage* m = QuickPulseProgram(s, At(s, start.offset + at), zeros, k, w, flags))
                    EMU_CompleteOrRaise(m);
            }
            break;
        }
    }
    const int lanes = w > 4 ? 4 : w;
    Bus c1 = Take(Pattern(0x20, 1), w), c2 = Take(Pattern(0xA0, 1), w);
    int pulses = 1000;
    std::uint32_t a = start.offset;
    bool ok = false;
    for (;;) {
        PutOrRaise(At(s, a), c1, w);
        PutOrRaise(At(s, a), c1, w);
        HOST_Sleep(10);
        bool failed = false;
        for (a = start.offset; a < start.offset + length; a += static_cast<std::uint32_t>(w)) {
            PutOrRaise(At(s, a), c2, w);
            HOST_BusyDelay(6);
            Bus r = GetOrRaise(At(s, a), w);
            bool all = true;
            for (int lane = 0; lane < lanes; ++lane) {
                const Bus mask = Bus{0xFF} << (8 * (w - 1 - lane));
                if ((r & mask) == mask) c1 |= mask, c2 |= mask;
                else all = false;
            }
            if (!all) {
                failed = true;
                break;
            }
        }
        if (!failed) {
            ok = true;
            break;
        }
        if (--pulses <= 0) break;
    }
    QuickPulseReset(s, -1, flags);
    if (!ok) CBF_RaiseError("#emu_errflera");
}

// ---- JEDEC devices -------------------------------------------------------------------------------

struct Jedec {
    AddressValue a1, a2;
    int d;
    Jedec(const FlashSector* s, int w, std::uint32_t flags) {
        const std::uint32_t base = FLASH_GetUnitStart(s);
        const std::uint32_t uw = static_cast<std::uint32_t>(w);
        a1 = At(s, base + ((flags & 0x08) ? 0xAAAAu : 0x5555u) * uw);
        a2 = At(s, base + ((flags & 0x08) ? 0x5554u : 0x2AAAu) * uw);
        d = static_cast<int>(flags & 7);
    }
    Bus C(std::uint8_t command, int w) const { return Take(Pattern(command, d), w); }
};

void JedecReset(FlashSector* s, int, std::uint32_t) {
    const int w = Width(s);
    AddressValue a = ResetAddress(s);
    PutOrRaise(a, Take(Pattern(0xF0, 1), w), w);
    PutOrRaise(a, Take(Pattern(0xF0, 1), w), w);
}

LinkMessage* JedecProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length, int w,
                          std::uint32_t flags) {
    Jedec j(s, w, flags);
    const bool bypass = flags & 0x20, unlock = flags & 0x10;
    const Bus m7 = j.C(0x80, w), m5 = j.C(0x20, w);
    auto finish = [&](LinkMessage* failed) {
        if (bypass) {
            Put(j.a1, j.C(0x90, w), w);
            Put(j.a1, 0, w);
        }
        Put(address, 0, w);
        return failed;
    };
    if (bypass) {
        if (LinkMessage* m = Put(j.a1, j.C(0xAA, w), w)) return m;
        if (LinkMessage* m = Put(j.a2, j.C(0x55, w), w)) return m;
        if (LinkMessage* m = Put(j.a1, j.C(0x20, w), w)) return m;
    }
    for (std::uint32_t done = 0; done < length; done += static_cast<std::uint32_t>(w)) {
        AddressValue a{address.offset + done, address.access};
        const Bus v = FromBytes(data + done, w);
        LinkMessage* m = nullptr;
        if (bypass) {
            m = Put(j.a1, j.C(0xA0, w), w);
        } else if (unlock) {
            if (!(m = Put(j.a1, j.C(0xAA, w), w)) && !(m = Put(j.a2, j.C(0x55, w), w))) m = Put(j.a1, j.C(0xA0, w), w);
        } else {
            m = Put(a, Take(Pattern(0x10, 1), w), w);
        }
        if (m || (m = Put(a, v, w))) return m;
        bool done1 = false;
        for (int poll = 0; poll < 1000 && !done1; ++poll) {
            Bus r = 0, ignored = 0;
            if (flags & 0x40) {
                if ((m = Get(a, w, &ignored)) || (m = Get(AddressValue{a.offset ^ 8, a.access}, w, &ignored))) return m;
            }
            if ((m = Get(a, w, &r))) return m;
            const Bus t = r ^ (v & m7);
            if ((t & m7) == 0) {
                done1 = true;
            } else if (((t >> 2) & t & m5) != 0) {
                if ((m = Get(a, w, &r))) return m;
                if (((r ^ v) & m7) == 0) done1 = true;
                else break;
            }
        }
        if (!done1) return finish(FLASH_FailReply(a, 20));
        Progress(length - done - static_cast<std::uint32_t>(w));
    }
    return finish(nullptr);
}

void JedecErase(FlashSector* s, AddressValue start, std::uint32_t length, int w, std::uint32_t flags) {
    (void)length;
    Jedec j(s, w, flags);
    const Bus m7 = j.C(0x80, w), m5 = j.C(0x20, w);
    AddressValue at{start.offset + FLASH_AddressOffset(), start.access};
    if (flags & 0x10) {
        PutOrRaise(j.a1, j.C(0xAA, w), w);
        PutOrRaise(j.a2, j.C(0x55, w), w);
        PutOrRaise(j.a1, j.C(0x80, w), w);
        PutOrRaise(j.a1, j.C(0xAA, w), w);
        PutOrRaise(j.a2, j.C(0x55, w), w);
        if (flags & 0x40000) PutOrRaise(j.a1, j.C(0x10, w), w);
        else PutOrRaise(at, j.C(0x30, w), w);
    } else {
        PutOrRaise(at, j.C(0x30, w), w);
        PutOrRaise(at, j.C(0x30, w), w);
    }
    const std::uint32_t begin = HOST_GetTickCount();
    bool ok = false;
    while (HOST_GetTickCount() - begin < 240000) {
        Bus r = GetOrRaise(at, w);
        Bus t = r ^ m7;
        if ((t & m7) == 0) {
            ok = true;
            break;
        }
        if (((t >> 2) & t & m5) != 0) {
            r = GetOrRaise(at, w);
            ok = ((r ^ m7) & m7) == 0;
            break;
        }
        if (HOST_CheckBreak(0)) break;
    }
    JedecReset(s, -1, flags);
    if (!ok) CBF_RaiseError("#emu_errflera");
}

// ---- Page-write devices ---------------------------------------------------------------------------

LinkMessage* PageProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length, int w,
                         std::uint32_t flags) {
    if (static_cast<std::uint32_t>(w) != s->busWidth) return FLASH_FailReply(address, 20);
    const std::uint32_t page = (flags & 0xFFF) * static_cast<std::uint32_t>(w);
    for (std::uint32_t done = 0; done < length;) {
        std::uint32_t a = address.offset + done;
        std::uint32_t n = length - done;
        if (n > page) n = page;
        std::uint32_t toPage = page - (a % page);
        if (n > toPage) n = toPage;
        if (LinkMessage* m = EMU_WriteMemoryRaw(AddressValue{a, address.access}, n, w, data + done)) return m;
        const std::uint32_t mark = HOST_GetTickCount() + 2;
        while (static_cast<std::int32_t>(HOST_GetTickCount() - mark) < 0) HOST_Sleep(0);
        AddressValue last{a + n - static_cast<std::uint32_t>(w), address.access};
        const std::uint8_t* want = data + done + n - static_cast<std::uint32_t>(w);
        bool ok = false;
        for (int reads = 0; reads < 1000 && HOST_GetTickCount() - mark <= 100; ++reads) {
            std::uint8_t r[8];
            if (LinkMessage* m = EMU_ReadMemoryRaw(last, static_cast<std::uint32_t>(w), w, r)) return m;
            ok = true;
            for (int i = 0; i < w; ++i) ok &= ((r[i] ^ want[i]) & 0x80) == 0;
            if (ok) break;
        }
        if (!ok) return FLASH_FailReply(last, 20);
        done += n;
        HOST_RefreshDisplay();
    }
    return nullptr;
}

void NotImplementedErase(FlashSector*, AddressValue, std::uint32_t, int, std::uint32_t) {
    CBF_RaiseError("#emu_errnotimp");
}

// ---- Trivial rows -------------------------------------------------------------------------------

int g_eepromWidth = 0;
LinkMessage* EepromProgram(FlashSector*, AddressValue address, const std::uint8_t* data, std::uint32_t length, int,
                           std::uint32_t) {
    return EMU_WriteMemoryRaw(address, length, g_eepromWidth, data);
}
LinkMessage* Succeed(FlashSector*, AddressValue, const std::uint8_t*, std::uint32_t, int, std::uint32_t) {
    return nullptr;
}
void Nothing(FlashSector*, AddressValue, std::uint32_t, int, std::uint32_t) {}
void NothingBeginEnd(FlashSector*, int, std::uint32_t) {}

// The C3F row, whose routine runs on another CPU family, has no operations yet: the sector logic
// skips a missing operation. The forwarding rows hand their programming to the target routine.
const FlashDeviceType kRows[FLASH_DEVICE_ROWS] = {
    {"TARGET    ", "TARGET", FLASH_TargetErase, FLASH_TargetProgramOp, FLASH_TargetBegin, FLASH_TargetEnd, FLASH_TargetLock, 0x40000},
    {"IMBFLASH  ", nullptr, Nothing, FLASH_TargetProgramOp, NothingBeginEnd, NothingBeginEnd, nullptr, 0x80000},
    {"AM28F256  ", "AM28F256", QuickPulseErase, QuickPulseProgram, QuickPulseReset, QuickPulseReset, nullptr, 0x40000},
    {"AM28F256A ", "AM28F256A", JedecErase, JedecProgram, QuickPulseReset, QuickPulseReset, nullptr, 0x40001},
    {"AM29F010  ", "AM29F010", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x40011},
    {"AM29F100  ", "AM29F100", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x40012},
    {"AM29F100B ", "AM29F100B", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x40019},
    {"I28F512   ", "I28F512", QuickPulseErase, QuickPulseProgram, QuickPulseReset, QuickPulseReset, nullptr, 0x40000},
    {"I28F001B  ", "I28F001B", FLASH_PlainErase, FLASH_PlainProgram, FLASH_IntelReset, FLASH_IntelReset, FLASH_PlainLock, 0x1},
    {"I28F200B  ", "I28F200B", FLASH_PlainErase, FLASH_PlainProgram, FLASH_IntelReset, FLASH_IntelReset, FLASH_PlainLock, 0x2},
    {"I28F016   ", "I28F016", FLASH_PageBufferErase, FLASH_PageBufferProgram, FLASH_IntelReset, FLASH_IntelReset, nullptr, 0x40002},
    {"AT29C256  ", "AT29C256", NotImplementedErase, PageProgram, nullptr, nullptr, nullptr, 0x80040},
    {"AT29C512  ", "AT29C512", NotImplementedErase, PageProgram, nullptr, nullptr, nullptr, 0x80080},
    {"M28F256   ", "M28F256", QuickPulseErase, QuickPulseProgram, QuickPulseReset, QuickPulseReset, nullptr, 0x40000},
    {"M28F210   ", "M28F210", FLASH_PlainErase, FLASH_PlainProgram, FLASH_IntelReset, FLASH_IntelReset, nullptr, 0x2},
    {"M29F040   ", "M29F040", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x40011},
    {"T28F033   ", "T28F033", FLASH_PlainErase, FLASH_PlainProgram, FLASH_IntelReset, FLASH_IntelReset, nullptr, 0x3},
    {"T28F033O  ", "T28F033O", FLASH_PlainErase, FLASH_PlainProgram, FLASH_IntelReset, FLASH_IntelReset, nullptr, 0x4},
    {"M29F800A  ", "M29F800A", FLASH_PlainErase, FLASH_Page256Program, FLASH_IntelReset, FLASH_IntelReset, nullptr, 0x2},
    {"CMFFLASH  ", "CMFFLASH", FLASH_CmfErase, FLASH_CmfProgram, FLASH_CmfBegin, FLASH_CmfEnd, nullptr, 0x80000},
    {"EEPROM    ", "EEPROM", Nothing, EepromProgram, NothingBeginEnd, NothingBeginEnd, nullptr, 0x80000},
    {"NOP       ", "NOP", Nothing, Succeed, NothingBeginEnd, NothingBeginEnd, nullptr, 0x80000},
    {"I28F016B  ", "I28F016B", FLASH_PageBufferErase, FLASH_PageBufferProgram, FLASH_IntelReset, FLASH_IntelReset, nullptr, 0x40001},
    {"AT29C020  ", "AT29C020", NotImplementedErase, PageProgram, nullptr, nullptr, nullptr, 0x80100},
    {"CMFI      ", "CMFI", Nothing, Succeed, NothingBeginEnd, NothingBeginEnd, nullptr, 0x80000},
    {"HC12G     ", nullptr, Nothing, FLASH_TargetProgramOp, NothingBeginEnd, NothingBeginEnd, nullptr, 0x80000},
    {"HC12DT    ", nullptr, Nothing, FLASH_TargetProgramOp, NothingBeginEnd, NothingBeginEnd, nullptr, 0x80000},
    {"AM29LV010 ", "AM29LV010", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x40031},
    {"AM29LV100 ", "AM29LV100", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x40032},
    {"AM29LV100B ", "AM29LV100B", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x40039},
    {"I28F001S3 ", "I28F001S3", FLASH_BufferedErase, FLASH_BufferedProgram, FLASH_BufferedReset, FLASH_BufferedReset, FLASH_BufferedLock, 0x40029},
    {"I28F200S3 ", "I28F200S3", FLASH_BufferedErase, FLASH_BufferedProgram, FLASH_BufferedReset, FLASH_BufferedReset, FLASH_BufferedLock, 0x40022},
    {"C3FFLASH  ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x80000},
    {"MCS12DP   ", nullptr, Nothing, FLASH_TargetProgramOp, NothingBeginEnd, NothingBeginEnd, nullptr, 0x310000},
    {"HC12D60A  ", nullptr, Nothing, FLASH_TargetProgramOp, NothingBeginEnd, NothingBeginEnd, nullptr, 0x80000},
    {"AM29BDD   ", "AM29BDD", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x40074},
    {"AM29BDDW  ", "AM29BDDW", JedecErase, JedecProgram, JedecReset, JedecReset, nullptr, 0x4007A},
    {"M58L064B  ", "M58L064B", FLASH_BufferedErase, FLASH_BufferedProgram, FLASH_BufferedReset, FLASH_BufferedReset, FLASH_BufferedLock, 0x24},
    {"C9FLASH   ", nullptr, Nothing, FLASH_TargetProgramOp, NothingBeginEnd, NothingBeginEnd, nullptr, 0x50000},
    {"FZTAT     ", "FZTAT", FLASH_FztatErase, FLASH_FztatProgram, FLASH_FztatBegin, FLASH_FztatEnd, nullptr, 0x80000},
    {"PCD8071X  ", nullptr, Nothing, FLASH_TargetProgramOp, NothingBeginEnd, NothingBeginEnd, nullptr, 0x10000},
    {"I28F001J3 ", "I28F001J3", FLASH_BufferedErase, FLASH_BufferedProgram, FLASH_BufferedReset, FLASH_BufferedReset, FLASH_BufferedLock, 0x29},
    {"I28F200J3 ", "I28F200J3", FLASH_BufferedErase, FLASH_BufferedProgram, FLASH_BufferedReset, FLASH_BufferedReset, FLASH_BufferedLock, 0x22},
    {"ARGUS     ", nullptr, Nothing, FLASH_TargetProgramOp, NothingBeginEnd, NothingBeginEnd, nullptr, 0x0},
    {"I28F200K3 ", "I28F200K3", FLASH_BufferedErase, FLASH_BufferedProgram, FLASH_BufferedReset, FLASH_BufferedReset, FLASH_BufferedLock, 0x42},
};

}  // namespace

const FlashDeviceType& FLASH_Device(int row) { return kRows[row >= 0 && row < FLASH_DEVICE_ROWS ? row : 0]; }
int FLASH_DeviceCount() { return FLASH_DEVICE_ROWS; }
void FLASH_SetEepromWidth(int width) { g_eepromWidth = width; }
