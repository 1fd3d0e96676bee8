// The memory image of the trace context: a four-level table over the address whose tables and
// 64-byte pages carry the generation that made them, so that a write after a snapshot copies what
// it changes and the snapshot keeps its pages; the interpreter's routines over it, the fill of
// untouched bytes from the target, and the debugger's reads while the context is shown.
#include <cstring>
#include <new>

#include "debug/access.h"
#include "debug/mapper.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "trace/cts/cts_internal.h"
#include "win/msgline.h"

namespace cts {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint8_t kStatusOk = 1, kStatusNotAvailable = 37;
// The top eight address bits pick the root entry, each shift a six-bit index below it, and the low
// six bits the byte in the page. For 0x12345678 that is root 0x12, then entries 13, 5 and 25, and
// byte 56.
constexpr int kShifts[3] = {18, 12, 6};

std::int32_t g_generation = 0;
Context* g_bound = nullptr;
bool g_targetRead = false;   // a fill from the target is under way: its reads take the normal path
bool g_probing = false, g_missed = false;

Arena& CurrentArena(State& s) { return g_generation == kGenReplay ? s.scratch : s.persistent; }

template <class T>
T* Fresh(State& s) {
    T* t = static_cast<T*>(CurrentArena(s).Alloc(sizeof(T)));
    // Arena memory comes uninitialised, and a table's entries must start as null because the walks
    // take null for absent.
    std::memset(t, 0, sizeof(T));
    t->gen = g_generation;
    return t;
}

template <class T>
T* Owned(State& s, T* t) {
    if (t->gen == g_generation) return t;
    T* copy = static_cast<T*>(CurrentArena(s).Alloc(sizeof(T)));
    std::memcpy(copy, t, sizeof(T));
    copy->gen = g_generation;
    return copy;
}

// A fresh page's bytes in volatile regions are never tracked.
void MarkUntracked(Page* p, std::uint32_t base) {
    for (std::uint32_t i = 0; i < kPageBytes;) {
        std::uint32_t remaining = 0;
        const std::uint32_t flags = EMU_MapRegionLookup(base + i, TRACE_ACCESS_D, &remaining);
        // A remaining count of 0 is taken as the rest of the page, which also keeps the loop
        // advancing. At i = 48 with 256 bytes remaining, n is cut to 16.
        std::uint32_t n = remaining == 0 || remaining > kPageBytes - i ? kPageBytes - i : remaining;
        if (flags & MAPF_VOLATILE) std::memset(p->state + i, MS_UNTRACKED, n);
        i += n;
    }
}

// Reads from the target with the normal path even while the context is shown. On the simulator
// the interpreter is also the replay's: a message to the target puts the simulator's own memory
// routines in, which the replay must not go on with (it would write to the target).
bool ReadTarget(std::uint32_t address, std::uint8_t* out, std::uint32_t n) {
    const IssContext replay = ISS_Context();
    // ReadMemory returns null while this is set; otherwise the read would be answered from the
    // very context being filled.
    g_targetRead = true;
    const int status = EMU_ReadMemoryAnyWidth(AddressValue{address, TRACE_ACCESS_D}, out, n);
    g_targetRead = false;
    if (EngineBusy()) ISS_Context() = replay;
    return status == 1;
}

bool InConstRegion(std::uint32_t address) {
    std::uint32_t remaining = 0;
    return (EMU_MapRegionLookup(address, TRACE_ACCESS_D, &remaining) & MAPF_CONST) != 0;
}

// Settles all untouched bytes of the page in one go and leaves the others as they are. It writes
// to the page, so the caller must get it from GetPage with allocate set.
void FillPageFromTarget(Page* p, std::uint32_t address) {
    const std::uint32_t base = address & ~(kPageBytes - 1);
    bool any = false;
    for (std::uint8_t st : p->state) any |= st == MS_UNTOUCHED;
    if (!any) return;
    bool constAny = false;
    // Constancy is tested byte by byte because a region may begin or end inside the page. With
    // target memory allowed, the test is not needed.
    if (!TargetMemory() && ConstMemory())
        for (std::uint32_t i = 0; i < kPageBytes; ++i) constAny |= InConstRegion(base + i);
    std::uint8_t bytes[kPageBytes];
    bool read = false;
    if (TargetMemory() || constAny) {
        read = ReadTarget(base, bytes, kPageBytes);
        if (!read) ReportError(EMU_PendingErrorText(), base);
    }
    for (std::uint32_t i = 0; i < kPageBytes; ++i) {
        if (p->state[i] != MS_UNTOUCHED) continue;
        if (read && (TargetMemory() || InConstRegion(base + i))) {
            p->data[i] = bytes[i];
            p->state[i] = MS_READ;
        } else {
            // A byte that may not or could not be read becomes unknown instead of staying
            // untouched, so later reads do not go to the target for it again.
            p->state[i] = MS_UNKNOWN;
        }
    }
}

bool AddressKnown(std::uint32_t known) {
    const std::uint32_t mask = ISS_Context().address_mask;
    // Bits outside the mask do not count: with a mask of 0x00FFFFFF, known bits of 0x00FFFFFF pass
    // and 0x00FFFFFE fail.
    return (known & mask) == mask;
}

template <class F>
void WalkPages(Table* t, int level, std::uint32_t base, F&& f) {
    if (!t) return;
    for (std::uint32_t i = 0; i < 64; ++i) {
        if (!t->entry[i]) continue;
        const std::uint32_t a = base | (i << kShifts[level]);
        if (level == 2) f(static_cast<Page*>(t->entry[i]), a);
        else WalkPages(static_cast<Table*>(t->entry[i]), level + 1, a, f);
    }
}

template <class F>
void EachPage(Context& c, F&& f) {
    for (std::uint32_t r = 0; r < 256; ++r) WalkPages(c.root[r], 0, r << 24, f);
}

LinkMessage* Answer(AddressValue a, std::uint32_t length, int width, std::uint8_t status) {
    LinkMessage* m = LINK_GetStaticMessage();
    m->bytes[LM_COMMAND] = 0;
    m->bytes[LM_STATUS] = status;
    LINK_Put32(m, LM_ADDRESS, a.offset);
    LINK_Put32(m, LM_ACCESS, a.access);
    LINK_Put32(m, LM_LENGTH, length);
    LINK_Put32(m, LM_WIDTH, static_cast<std::uint32_t>(width));
    return m;
}

}  // namespace

void* Arena::Alloc(std::size_t n) {
    // Sizes are rounded up to 16, so 40 takes 48 bytes. The rounded size must fit in one chunk, as
    // each chunk has the same fixed size.
    n = (n + 15) & ~std::size_t{15};
    if (chunks_.empty() || used_ + n > kChunk) {
        std::uint8_t* chunk = new (std::nothrow) std::uint8_t[kChunk];
        if (!chunk) WIN_RaiseMemoryOverflow();
        // Earlier chunks stay in place, so pointers already handed out hold until Release.
        chunks_.emplace_back(chunk);
        used_ = 0;
    }
    void* p = chunks_.back().get() + used_;
    used_ += n;
    return p;
}

void Arena::Release() {
    chunks_.clear();
    used_ = 0;
}

std::int32_t& Generation() { return g_generation; }
Context*& BoundContext() { return g_bound; }

// Without allocate this returns null at the first missing level, and a page found may be shared
// with a snapshot, so it is for reading only. With allocate every table on the path and the page
// itself are created or copied for the current generation, and the page may be written.
Page* GetPage(Context& c, std::uint32_t address, bool allocate) {
    State& s = Ensure();
    void** slot = reinterpret_cast<void**>(&c.root[address >> 24]);
    for (int level = 0; level < 3; ++level) {
        Table* t = static_cast<Table*>(*slot);
        if (!t) {
            if (!allocate) return nullptr;
            *slot = t = Fresh<Table>(s);
        } else if (allocate) {
            *slot = t = Owned(s, t);
        }
        // Taken after the table was replaced by its own copy; going top down keeps the next store
        // out of a shared table.
        slot = &t->entry[(address >> kShifts[level]) & 63];
    }
    Page* p = static_cast<Page*>(*slot);
    if (!p) {
        if (!allocate) return nullptr;
        *slot = p = Fresh<Page>(s);
        // Only a fresh page needs this; a copied one brings its states along.
        MarkUntracked(p, address & ~(kPageBytes - 1));
    } else if (allocate) {
        *slot = p = Owned(s, p);
    }
    return p;
}

void MemoryRead(std::uint32_t address, int width, std::uint32_t* value, std::uint32_t addressKnown,
                std::uint32_t* valueKnown) {
    *value = 0;
    *valueKnown = 0;
    if (!AddressKnown(addressKnown) || !g_bound) return;
    std::uint32_t v = 0;
    bool known = true;
    for (int i = 0; i < width; ++i) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(i);
        // Looked up without allocate first, so that reading a byte already settled copies no page.
        Page* p = GetPage(*g_bound, a, false);
        const std::uint32_t at = a & (kPageBytes - 1);
        if (!p || p->state[at] == MS_UNTOUCHED) {
            p = GetPage(*g_bound, a, true);
            FillPageFromTarget(p, a);
        }
        // Bytes are joined most significant first: 0x12 then 0x34 gives 0x1234. State bit 0x80
        // means the value is known, and one byte without it makes the whole result unknown.
        v = (v << 8) | p->data[at];
        known &= (p->state[at] & 0x80) != 0;
    }
    *value = v;
    *valueKnown = known ? 0xFFFFFFFFu : 0;
}

void MemoryWrite(std::uint32_t address, int width, std::uint32_t value, std::uint32_t addressKnown,
                 std::uint32_t valueKnown) {
    if (!AddressKnown(addressKnown) || !g_bound) return;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for width 4. For width 2
    // the mask is 0xFFFF, so unknown upper bits do not matter.
    const std::uint32_t mask = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    const bool known = (valueKnown & mask) == mask;
    for (int i = 0; i < width; ++i) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(i);
        Page* p = GetPage(*g_bound, a, true);
        const std::uint32_t at = a & (kPageBytes - 1);
        if (p->state[at] == MS_UNTRACKED) continue;
        p->data[at] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
        p->state[at] = known ? MS_WRITTEN : MS_UNKNOWN;
    }
}

// Returns true only when a known image byte differs from the cycle's. A context must be bound, and
// ImageByte has to be called before this, since the old byte is replaced here.
bool ApplyCycleByte(std::uint32_t address, bool write, std::uint8_t value, bool known) {
    Page* p = GetPage(*g_bound, address, true);
    const std::uint32_t at = address & (kPageBytes - 1);
    std::uint8_t& st = p->state[at];
    if (st == MS_UNTRACKED) return false;
    if (!known) {
        st = MS_UNKNOWN;
        return false;
    }
    const bool mismatch = (st & 0x80) && p->data[at] != value;
    p->data[at] = value;
    // A read leaves a known state alone, so a written byte stays marked for WriteBackMemory.
    if (write) st = MS_WRITTEN;
    else if (!(st & 0x80)) st = MS_READ;
    return mismatch;
}

// The byte a cycle is about to replace, for the mismatch report.
std::uint8_t ImageByte(std::uint32_t address) {
    Page* p = g_bound ? GetPage(*g_bound, address, false) : nullptr;
    return p ? p->data[address & (kPageBytes - 1)] : 0;
}

void ForgetWrittenBytes(Context& c) {
    EachPage(c, [](Page* p, std::uint32_t) {
        for (std::uint8_t& st : p->state)
            if (st == MS_WRITTEN || st == MS_UNKNOWN) st = MS_UNKNOWN;
    });
}

void ClearMemory(State& s) {
    s.persistent.Release();
    // The roots would otherwise point into the chunks just freed.
    std::memset(s.context.root, 0, sizeof s.context.root);
}

// Null means the context does not answer this read; a message with the not available status means
// that it does but lacks the bytes.
LinkMessage* ReadMemory(AddressValue address, std::uint32_t length, int width) {
    if (g_targetRead || !Current() || !Shown()) return nullptr;
    if (length > static_cast<std::uint32_t>(LINK_DATA_SIZE)) length = LINK_DATA_SIZE;
    Context& c = Current()->context;
    std::uint8_t out[LINK_DATA_SIZE] = {};
    // What the context cannot supply: not available, or while probing a piece of zeros noted.
    auto missing = [&](std::uint32_t at, std::uint32_t n) {
        if (!g_probing) return false;
        g_missed = true;
        std::memset(out + at, 0, n);
        return true;
    };
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t a = address.offset + done;
        std::uint32_t remaining = 0;
        const std::uint32_t flags = EMU_MapRegionLookup(a, address.access, &remaining);
        // A piece ends at the page, the region or the request, whichever comes first. From offset
        // 0x1038, 20 bytes within one region are read as 8 and then 12.
        std::uint32_t n = kPageBytes - (a & (kPageBytes - 1));
        if (remaining != 0 && remaining < n) n = remaining;
        if (n > length - done) n = length - done;
        const bool mayRead = TargetMemory() || (ConstMemory() && (flags & MAPF_CONST));
        Page* p = GetPage(c, a, false);
        const std::uint32_t at = a & (kPageBytes - 1);
        bool needTarget = !p, unknown = (flags & MAPF_VOLATILE) != 0;
        for (std::uint32_t i = 0; p && i < n; ++i) {
            const std::uint8_t st = p->state[at + i];
            unknown |= st == MS_UNKNOWN || st == MS_UNTRACKED;
            needTarget |= st == MS_UNTOUCHED;
        }
        // One unknown byte makes the whole piece missing, and this is tested first, so no target
        // read is spent on it.
        if (unknown || (needTarget && (!mayRead || !ReadTarget(a, out + done, n)))) {
            if (!missing(done, n)) return Answer(address, length, width, kStatusNotAvailable);
            done += n;
            continue;
        }
        // Known image bytes go over what the target supplied, so the trace's values win. The
        // fetched bytes are not kept in the context.
        for (std::uint32_t i = 0; p && i < n; ++i)
            if (p->state[at + i] & 0x80) out[done + i] = p->data[at + i];
        done += n;
    }
    LinkMessage* m = Answer(address, length, width, kStatusOk);
    std::memcpy(m->data(), out, length);
    return m;
}

void ProbeReads(bool on) {
    g_probing = on;
    // Cleared on switching off as well, so ProbeMissed must be asked before that.
    g_missed = false;
}
bool ProbeMissed() { return g_missed; }

bool WriteBackMemory() {
    State* s = Current();
    if (!s) return true;
    bool ok = true;
    EachPage(s->context, [&](Page* p, std::uint32_t base) {
        // Each run of written bytes goes out as one block, ending at the page's end at the latest.
        // After a failed write, ok keeps the remaining pages from being written.
        for (std::uint32_t i = 0; i < kPageBytes && ok;) {
            if (p->state[i] != MS_WRITTEN) {
                ++i;
                continue;
            }
            std::uint32_t j = i;
            while (j < kPageBytes && p->state[j] == MS_WRITTEN) ++j;
            ok = EMU_WriteMemoryBlock(AddressValue{base + i, TRACE_ACCESS_D}, j - i, 1, p->data + i, 0) == 1;
            i = j;
        }
    });
    return ok;
}

}  // namespace cts
