// The flash chips that report their state in a status register: plain word programming, the
// write buffer, the two page buffers and 256-byte pages, their erase, lock and reset operations.
// A chip that fails is put back into read mode before the failure is reported.
#include "load/flash/statusreg.h"

#include <algorithm>

#include "core/error.h"
#include "core/timing.h"
#include "load/flash/flash_bus.h"
#include "load/flash/flash_target.h"

namespace {

using namespace flashbus;

enum : std::uint8_t {
    kReadArray = 0xFF,
    kClearStatus = 0x50,
    kProgramSetup = 0x40,
    kEraseSetup = 0x20,
    kConfirm = 0xD0,
    kProgramSwapped = 0x04,
    kEraseSwapped = 0x02,
    kConfirmSwapped = 0x0D,
    kWriteToBuffer = 0xE8,
    kChipErase = 0x30,
    kReadExtStatus = 0x71,
    kSequentialLoad = 0xE0,
    kPageWrite = 0x0C,
    kPage256 = 0x41,
    kLockSetup = 0x60,
    kLock = 0x01,
    kReadIdent = 0x90,
};
enum : std::uint8_t {
    kReady = 0x80,
    kProgramErrors = 0x18,
    kWideProgramErrors = 0x38,
    kEraseErrors = 0x38,
    kBufferAvailable = 0x04,
    kQueueFull = 0x08,
    kPageErrors = 0x34,
    kPage256Errors = 0x30,
};
constexpr int kPolls = 1000;
constexpr std::uint32_t kEraseMs = 10000, kBufferedEraseMs = 5000, kBulkEraseMs = 240000, kLockMs = 5000,
                        kBufferMs = 1000;
constexpr std::uint32_t kPageBlock = 0x10000;

std::uint32_t Variant(std::uint32_t flags) { return flags & 0xFFF; }
std::uint32_t U(int w) { return static_cast<std::uint32_t>(w); }
AddressValue Plus(AddressValue a, std::uint32_t n) { return AddressValue{a.offset + n, a.access}; }

// A command or mask in the lanes of d-byte devices on a W-byte bus.
struct Lanes {
    int d, w;
    Bus operator()(std::uint8_t byte) const { return Take(Pattern(byte, d), w); }
    bool Ready(Bus r) const { return (r & (*this)(kReady)) == (*this)(kReady); }
    bool Any(Bus r, std::uint8_t mask) const { return (r & (*this)(mask)) != 0; }
};

// Reads at a until every lane is ready, within the time: 1 ready and clean, 0 an error bit, -1 the
// time ran out or the user broke off.
int PollFor(const Lanes& l, AddressValue a, std::uint32_t ms, std::uint8_t errors) {
    const std::uint32_t begin = HOST_GetTickCount();
    for (;;) {
        const Bus r = GetOrRaise(a, l.w);
        if (l.Ready(r)) return l.Any(r, errors) ? 0 : 1;
        if (HOST_GetTickCount() - begin >= ms || HOST_CheckBreak(0)) return -1;
    }
}

}  // namespace

void FLASH_IntelReset(FlashSector* s, int, std::uint32_t) {
    FLASH_SetMode(0);
    const int w = Width(s);
    PutOrRaise(ResetAddress(s), Take(Pattern(kReadArray, 1), w), w);
    PutOrRaise(ResetAddress(s), Take(Pattern(kReadArray, 1), w), w);
}

// ---- Plain rows ---------------------------------------------------------------------------------

static Lanes PlainLanes(std::uint32_t flags, int w) {
    const std::uint32_t v = Variant(flags);
    return Lanes{v == 1 ? 1 : v == 2 ? (w < 2 ? 1 : 2) : 4, w};
}
static bool StatusAtSector(std::uint32_t flags) { return Variant(flags) == 3 || Variant(flags) == 4; }

LinkMessage* FLASH_PlainProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                          int w, std::uint32_t flags) {
    const Lanes l = PlainLanes(flags, w);
    const bool swapped = Variant(flags) == 4;
    const std::uint8_t errors = Variant(flags) == 3 ? kWideProgramErrors : kProgramErrors;
    const AddressValue status = Plus(At(s, s->start.offset), FLASH_AddressOffset());
    if (LinkMessage* m = Put(status, l(kClearStatus), w)) return m;
    LinkMessage* failed = nullptr;
    for (std::uint32_t done = 0; done < length && !failed; done += U(w)) {
        const AddressValue a = Plus(address, done);
        LinkMessage* m = Put(StatusAtSector(flags) ? status : a, l(swapped ? kProgramSwapped : kProgramSetup), w);
        if (m || (m = Put(a, FromBytes(data + done, w), w))) return m;
        bool ready = false;
        Bus r = 0;
        for (int poll = 0; poll < kPolls && !ready; ++poll) {
            if ((m = Get(a, w, &r))) return m;
            ready = l.Ready(r);
        }
        if (!ready || l.Any(r, errors)) failed = FLASH_FailReply(a, 20);
        Progress(length - done - U(w));
    }
    if (LinkMessage* m = Put(status, l(kReadArray), w)) return m;
    return failed;
}

void FLASH_PlainErase(FlashSector* s, AddressValue start, std::uint32_t, int w, std::uint32_t flags) {
    const Lanes l = PlainLanes(flags, w);
    const bool swapped = Variant(flags) == 4;
    const AddressValue e = Plus(start, FLASH_AddressOffset());
    const AddressValue setupAt = StatusAtSector(flags) ? Plus(At(s, s->start.offset), FLASH_AddressOffset()) : e;
    PutOrRaise(setupAt, l(swapped ? kEraseSwapped : kEraseSetup), w);
    PutOrRaise(e, l(swapped ? kConfirmSwapped : kConfirm), w);
    if (!StatusAtSector(flags)) PutOrRaise(e, l(kConfirm), w);
    const int ok = PollFor(l, e, kEraseMs, kEraseErrors);
    FLASH_IntelReset(s, -1, flags);
    if (ok != 1) CBF_RaiseError("#emu_errflera");
}

LinkMessage* FLASH_PlainLock(FlashSector* s, AddressValue address, int w, std::uint32_t flags, int lock) {
    const std::uint32_t v = Variant(flags);
    int ok = 1;
    if (v == 1 || v == 2) {
        const Lanes l = PlainLanes(flags, w);
        const AddressValue at = Plus(address, FLASH_AddressOffset());
        PutOrRaise(at, l(kClearStatus), w);
        PutOrRaise(at, l(kLockSetup), w);
        PutOrRaise(at, l(lock ? kLock : kConfirm), w);
        ok = PollFor(l, at, kLockMs, kEraseErrors);
    }
    FLASH_IntelReset(s, -1, flags);
    if (ok != 1) CBF_RaiseError("#emu_errflera");
    return nullptr;
}

// ---- Buffered rows --------------------------------------------------------------------------------

static Lanes BufferedLanes(std::uint32_t flags, int w) { return Lanes{static_cast<int>(flags & 7), w}; }

void FLASH_BufferedReset(FlashSector* s, int, std::uint32_t flags) {
    FLASH_SetMode(0);
    const int w = Width(s);
    const int lanes = (flags & 0xF) == 4 ? 4 : (flags & 0xF) == 2 ? 2 : 1;
    PutOrRaise(ResetAddress(s), Take(Pattern(kReadArray, lanes), w), w);
    PutOrRaise(ResetAddress(s), Take(Pattern(kReadArray, lanes), w), w);
}

// Writes the write-to-buffer command at b until the chip offers its buffer: 1, or 0 / -1 as PollFor.
static int OpenBuffer(const Lanes& l, AddressValue b) {
    const std::uint32_t begin = HOST_GetTickCount();
    for (;;) {
        PutOrRaise(b, l(kWriteToBuffer), l.w);
        const Bus r = GetOrRaise(b, l.w);
        if (l.Ready(r)) return l.Any(r, kEraseErrors) ? 0 : 1;
        if (HOST_GetTickCount() - begin >= kBufferMs) return -1;
    }
}

LinkMessage* FLASH_BufferedProgram(FlashSector*, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                             int w, std::uint32_t flags) {
    const Lanes l = BufferedLanes(flags, w);
    const std::uint32_t bufferBytes = (flags & 0xF0) * U(w) / U(l.d);
    AddressValue a = address, b = address;
    auto fail = [&]() {
        Put(b, l(kReadArray), w);
        Put(b, l(kReadArray), w);
        return FLASH_FailReply(a, 20);
    };
    if (a.offset % U(w) || length % U(w)) return fail();
    if (LinkMessage* m = Put(a, l(kClearStatus), w)) return m;
    const std::uint8_t* p = data;
    for (std::uint32_t remaining = length; remaining;) {
        b = a;
        if (OpenBuffer(l, b) != 1) return fail();
        const std::uint32_t n = std::min(remaining, bufferBytes - a.offset % bufferBytes);
        if (LinkMessage* m = Put(b, l(static_cast<std::uint8_t>(n / U(w) - 1)), w)) return m;
        for (std::uint32_t i = 0; i < n; i += U(w), a.offset += U(w), p += w)
            if (LinkMessage* m = Put(a, FromBytes(p, w), w)) return m;
        if (LinkMessage* m = Put(b, l(kConfirm), w)) return m;
        HOST_RefreshDisplay();
        remaining -= n;
        if (PollFor(l, b, kBufferMs, kEraseErrors) != 1) return fail();
    }
    if (LinkMessage* m = Put(b, l(kReadArray), w)) return m;
    if (LinkMessage* m = Put(b, l(kReadArray), w)) return m;
    return nullptr;
}

void FLASH_BufferedErase(FlashSector* s, AddressValue start, std::uint32_t, int w, std::uint32_t flags) {
    const Lanes l = BufferedLanes(flags, w);
    const bool bulk = flags & 0x40000;
    const AddressValue e = Plus(start, FLASH_AddressOffset());
    PutOrRaise(e, l(kClearStatus), w);
    int ok = OpenBuffer(l, e);
    if (ok == 1) {
        // An aborted buffer fill, as the chips want before a block erase.
        const std::uint32_t count = (flags & 0xF0) / U(l.d) - 1;
        PutOrRaise(e, l(static_cast<std::uint8_t>(count)), w);
        for (std::uint32_t i = 0; i <= count; ++i) PutOrRaise(Plus(e, i * U(w)), Take(~Bus{0}, w), w);
        PutOrRaise(e, l(kReadArray), w);
        PutOrRaise(e, l(kClearStatus), w);
        PutOrRaise(e, l(bulk ? kChipErase : kEraseSetup), w);
        PutOrRaise(e, l(kConfirm), w);
        ok = PollFor(l, e, bulk ? kBulkEraseMs : kBufferedEraseMs, kEraseErrors);
    }
    FLASH_IntelReset(s, -1, flags);
    if (ok != 1) CBF_RaiseError("#emu_errflera");
}

LinkMessage* FLASH_BufferedLock(FlashSector* s, AddressValue address, int w, std::uint32_t flags, int lock) {
    const Lanes l = BufferedLanes(flags, w);
    const AddressValue at = Plus(address, FLASH_AddressOffset());
    const AddressValue state = Plus(address, U(w) * ((flags & 0x08) ? 4 : 2));
    PutOrRaise(at, l(kReadIdent), w);
    const bool locked = GetOrRaise(state, w) != 0;
    int ok = 1;
    if (locked != (lock != 0)) {
        PutOrRaise(at, l(kClearStatus), w);
        PutOrRaise(at, l(kLockSetup), w);
        PutOrRaise(at, l(lock ? kLock : kConfirm), w);
        ok = PollFor(l, at, kLockMs, kEraseErrors);
    }
    FLASH_IntelReset(s, -1, flags);
    if (ok != 1) CBF_RaiseError("#emu_errflera");
    return nullptr;
}

// ---- Page-buffer rows -----------------------------------------------------------------------------

static Lanes PageLanes(std::uint32_t flags, int w) { return Lanes{Variant(flags) == 2 && w >= 2 ? 2 : 1, w}; }

// Reads until the lanes of the mask are all set (want) or all clear: false after the last poll.
static bool PollBits(const Lanes& l, AddressValue a, std::uint8_t mask, bool want, LinkMessage** failed) {
    for (int poll = 0; poll < kPolls; ++poll) {
        Bus r = 0;
        if ((*failed = Get(a, l.w, &r))) return false;
        const Bus m = l(mask);
        if (want ? (r & m) == m : (r & m) == 0) return true;
    }
    return false;
}

LinkMessage* FLASH_PageBufferProgram(FlashSector* s, AddressValue address, const std::uint8_t* data,
                               std::uint32_t length, int w, std::uint32_t flags) {
    const Lanes l = PageLanes(flags, w);
    const bool v2 = Variant(flags) == 2;
    if (U(w) != s->busWidth) {
        Put(address, l(kReadArray), w);
        return FLASH_FailReply(address, 20);
    }
    if (LinkMessage* m = Put(address, l(kClearStatus), w)) return m;
    const std::uint32_t page = 128 * U(w);
    bool pending = false, pageError = false, timedOut = false;
    AddressValue pendingGlobal{}, pendingBlock{};
    LinkMessage* failed = nullptr;
    // Waits for the pending page and reads its block status.
    auto settle = [&]() {
        if (!pending) return true;
        pending = false;
        if (!PollBits(l, pendingGlobal, kReady, true, &failed)) return timedOut = !failed, false;
        Bus r = 0;
        if ((failed = Get(pendingBlock, w, &r))) return false;
        if (l.Any(r, kPageErrors)) return pageError = true, false;
        return true;
    };
    AddressValue a = address;
    for (std::uint32_t remaining = length; remaining && !failed && !timedOut && !pageError;) {
        std::uint32_t n = std::min({remaining, page, kPageBlock - a.offset % kPageBlock});
        if (n > 3 && n % 4) n &= ~3u;
        const std::uint32_t k = a.offset & ~(kPageBlock - 1);
        const AddressValue g{k + (v2 ? 2 : 4) * U(w), a.access}, h{k + (v2 ? 1 : 2) * U(w), a.access};
        const Bus count = l(static_cast<std::uint8_t>(n / U(w) - 1));
        if ((failed = Put(g, l(kReadExtStatus), w))) break;
        if (!PollBits(l, g, kBufferAvailable, true, &failed)) {
            timedOut = !failed;
            break;
        }
        if ((failed = Put(g, l(kSequentialLoad), w)) || (failed = Put(a, count, w)) || (failed = Put(a, 0, w)) ||
            (failed = EMU_WriteMemoryRaw(a, n, w, data + (a.offset - address.offset))))
            break;
        if ((failed = Put(g, l(kReadExtStatus), w))) break;
        if (!PollBits(l, h, kQueueFull, false, &failed)) {
            timedOut = !failed;
            break;
        }
        if (!settle()) break;
        if ((failed = Put(a, l(kPageWrite), w)) || (failed = Put(a, count, w)) || (failed = Put(a, 0, w))) break;
        pending = true;
        pendingGlobal = g;
        pendingBlock = h;
        a.offset += n;
        remaining -= n;
        HOST_RefreshDisplay();
    }
    if (failed) return failed;
    settle();
    if (failed) return failed;
    if (LinkMessage* m = Put(address, l(kReadArray), w)) return m;
    if (timedOut) {
        Put(address, l(kReadArray), w);
        return FLASH_FailReply(address, 20);
    }
    if (pageError) return FLASH_FailReply(address, 20);
    return nullptr;
}

void FLASH_PageBufferErase(FlashSector* s, AddressValue start, std::uint32_t, int w, std::uint32_t flags) {
    // These chips erase block by block only: a bulk request leaves the note on which the sector
    // logic erases each block of the unit.
    if (flags & 0x40000) {
        FLASH_BulkNote() = true;
        return;
    }
    const Lanes l = PageLanes(flags, w);
    const AddressValue e = Plus(start, FLASH_AddressOffset());
    PutOrRaise(start, l(kEraseSetup), w);
    PutOrRaise(e, l(kConfirm), w);
    PutOrRaise(e, l(kConfirm), w);
    const int ok = PollFor(l, e, kEraseMs, kEraseErrors);
    FLASH_IntelReset(s, -1, flags);
    if (ok != 1) CBF_RaiseError("#emu_errflera");
}

// ---- 256-byte pages -------------------------------------------------------------------------------

LinkMessage* FLASH_Page256Program(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                            int w, std::uint32_t flags) {
    constexpr std::uint32_t kPage = 256;
    const Lanes l = PageLanes(flags, w);
    if (U(w) != s->busWidth) {
        Put(address, l(kReadArray), w);
        return FLASH_FailReply(address, 20);
    }
    AddressValue a = address;
    if (LinkMessage* m = Put(a, l(kClearStatus), w)) return m;
    bool ok = true;
    for (std::uint32_t remaining = length; remaining && ok; remaining -= kPage, a.offset += kPage) {
        if (a.offset % kPage || remaining < kPage) {
            ok = false;
            break;
        }
        if (LinkMessage* m = Put(a, l(kPage256), w)) return m;
        if (LinkMessage* m = EMU_WriteMemoryRaw(a, kPage, 4, data + (a.offset - address.offset))) return m;
        ok = false;
        for (int poll = 0; poll < kPolls; ++poll) {
            Bus r = 0;
            if (LinkMessage* m = Get(a, w, &r)) return m;
            if (l.Any(r, kPage256Errors)) break;
            if (l.Ready(r)) {
                ok = true;
                break;
            }
        }
    }
    if (LinkMessage* m = Put(address, l(kReadArray), w)) return m;
    if (!ok) {
        Put(address, l(kReadArray), w);
        return FLASH_FailReply(address, 20);
    }
    return nullptr;
}
