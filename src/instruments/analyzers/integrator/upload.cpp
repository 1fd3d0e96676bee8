/*
 * Loads a recording from the trace memory into host records on demand, then gives each one a time.
 * INTEG_AllocateStore and INTEG_BeginUpload prepare the shared IntegUpload. After that
 * INTEG_HostRecord fetches the block around an index the first time it is asked for and marks it
 * in the valid flags. INTEG_StampTimes walks from the newest record to the oldest through the same
 * function, carrying a time base from record to record. The transfer functions at the end bypass
 * this store: they address the trace memory directly and write only to the caller's buffer.
 */
#include "instruments/analyzers/integrator/upload.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "instruments/analyzers/integrator/device.h"
#include "instruments/analyzers/integrator/hardware.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/simmodules/integrator/integrator_code.h"
#include "link/simmodules/integrator/integrator_wire.h"
#include "platform/clock.h"
#include "win/msgline.h"

namespace {

constexpr std::uint8_t kValidData = 1, kValidStamps = 2;
// The time pass looks at the clock only once in this many records, so a slice can overrun its
// limit by the work of one such stretch.
constexpr std::int32_t kSliceRecords = 4096;
constexpr std::uint64_t kWindow = std::uint64_t{1} << INTEG_WINDOW_SHIFT;
// 0.4 as a 64-bit fraction: the high half of the product is 0.4 of the factor without its fraction.
constexpr std::uint64_t kTwoFifths = 0x6666666666666666ull;
constexpr int kRawCopy = 36;   // raw records: 36 bytes, then the word at 36

std::uint32_t Stamp(const std::uint8_t* r) {
    // The stamp is 24 bits, low byte first: bytes 01 02 03 give 0x030201.
    return r[IREC_STAMP] | r[IREC_STAMP + 1] << 8 | static_cast<std::uint32_t>(r[IREC_STAMP + 2]) << 16;
}

// The trace address of record index (0 the oldest).
std::uint32_t TraceAddress(std::int32_t index) {
    const IntegUpload& u = INTEG_Upload();
    if (u.stack) return static_cast<std::uint32_t>(index);
    // The write pointer is where the next record would go, so the oldest lies count records before
    // it. Adding the depth before subtracting keeps the unsigned sum from going below zero, as
    // count is at most depth. With depth 1000, write pointer 10 and count 100, index 0 is at
    // address 910 and index 90 at address 0.
    return static_cast<std::uint32_t>((std::uint64_t{u.writePointer} + u.depth + static_cast<std::uint64_t>(index) -
                                       static_cast<std::uint64_t>(u.count)) %
                                      u.depth);
}

// One read of a form: the reply's bytes, or null.
LinkMessage* Read(std::uint8_t form, std::uint32_t address, std::uint32_t count) {
    // The same message carries the request out and the reply back: LM_LENGTH holds the record
    // count when sent, and ReplyLength takes it afterwards as the number of bytes received.
    LinkMessage* m = INTEG_Message(INTEG_MSG_READ, form);
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_LENGTH, count);
    const int sent = form == INTEG_READ_RAW ? INTEG_RAW_READ_SENT : INTEG_READ_SENT;
    return INTEG_Send(m, sent) == INTEG_STATUS_OK ? m : nullptr;
}

std::size_t ReplyLength(const LinkMessage* m) {
    // Capped at the message's data area, so a larger length in the reply cannot lead the decoders
    // past its end.
    return std::min<std::size_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
}

// Raw records into host records (stride 40).
bool ReadRaw(std::uint32_t address, std::uint32_t count, std::uint8_t* out, std::size_t stride) {
    const LinkMessage* m = Read(INTEG_READ_RAW, address, count);
    // A short reply fails as a whole, before any record is copied.
    if (!m || ReplyLength(m) < std::size_t{count} * INTEG_HW_RECORD) return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* from = m->data() + std::size_t{k} * INTEG_HW_RECORD;
        std::memcpy(out + k * stride, from, kRawCopy);
        std::memcpy(out + k * stride + kRawCopy, from + kRawCopy, 2);
    }
    return true;
}

bool ReadStamps(std::uint32_t address, std::uint32_t count, std::uint8_t* out, std::size_t stride) {
    // The stride sets the spacing of the output: host records for the store, packed hardware
    // records for INTEG_ReadTraceRecords. A negative decoder result counts as a failed read.
    const LinkMessage* m = Read(INTEG_READ_STAMPS, address, count);
    return m && INTEG_DecodeStamps(m->data(), ReplyLength(m), out, stride, count) >= 0;
}

bool ReadData(std::uint32_t address, std::uint32_t count, std::uint8_t* out, std::size_t stride) {
    const LinkMessage* m = Read(INTEG_READ_DATA, address, count);
    return m && INTEG_DecodeData(m->data(), ReplyLength(m), out, stride, count) >= 0;
}

// The records of [first, first + n) as one or two reads: the trace memory wraps in FIFO mode.
template <typename Reader>
bool ReadSpan(Reader reader, std::int32_t first, std::uint32_t n, std::uint8_t* out) {
    const IntegUpload& u = INTEG_Upload();
    const std::uint32_t address = TraceAddress(first);
    // The part up to the end of the memory is read first, the rest from address 0. With depth
    // 1000, address 910 and n 256, that is 90 records and then 166, the second part placed 90 host
    // records further on. In stack mode the address is the index itself, so the span ends within
    // the depth and one read is enough.
    const std::uint32_t before = std::min(n, u.depth - address);
    if (!reader(address, before, out, INTEG_HOST_RECORD)) return false;
    return before == n || reader(0, n - before, out + std::size_t{before} * INTEG_HOST_RECORD, INTEG_HOST_RECORD);
}

bool LoadStamps(std::int32_t index) {
    IntegUpload& u = INTEG_Upload();
    // Rounds down to the start of the stamp block, so one read serves all its data blocks. The
    // last stamp block may be short and is cut at count.
    const std::int32_t first = index / static_cast<std::int32_t>(INTEG_STAMP_BLOCK) * INTEG_STAMP_BLOCK;
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int32_t>(INTEG_STAMP_BLOCK, u.count - first));
    if (!ReadSpan(ReadStamps, first, n, u.records.data() + std::size_t(first) * INTEG_HOST_RECORD)) return false;
    // New stamps overwrite the flags the data ORed in: the data are read again.
    for (std::uint32_t b = 0; b < (n + INTEG_DATA_BLOCK - 1) / INTEG_DATA_BLOCK; ++b)
        u.valid[first / INTEG_DATA_BLOCK + b] = kValidStamps;
    return true;
}

// The data of a block (after its stamps, which the data's flag bits are ORed onto); in the
// compare mode the raw records too, each against its decoded form.
bool LoadData(std::int32_t block) {
    IntegUpload& u = INTEG_Upload();
    const std::int32_t first = block * static_cast<std::int32_t>(INTEG_DATA_BLOCK);
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int32_t>(INTEG_DATA_BLOCK, u.count - first));
    std::uint8_t* at = u.records.data() + std::size_t(first) * INTEG_HOST_RECORD;
    // Raw records bring their stamps with them, so this single read replaces both streams.
    if (u.diag == INTEG_DIAG_RAW) return ReadSpan(ReadRaw, first, n, at);
    if (!ReadSpan(ReadData, first, n, at)) return false;
    if (u.diag == INTEG_DIAG_COMPARE) {
        static std::vector<std::uint8_t> raw;
        raw.resize(std::size_t{n} * INTEG_HOST_RECORD);
        if (!ReadSpan(ReadRaw, first, n, raw.data())) return false;
        // The comparison stops at the first difference, and compareFailed keeps the message to one
        // per upload until INTEG_BeginUpload clears it. Only the hardware record's length is
        // compared, which leaves out the spare bytes at the end of a host record.
        for (std::uint32_t k = 0; k < n && !u.compareFailed; ++k)
            if (std::memcmp(raw.data() + std::size_t{k} * INTEG_HOST_RECORD, at + std::size_t{k} * INTEG_HOST_RECORD,
                            INTEG_HW_RECORD) != 0) {
                u.compareFailed = true;
                WIN_ShowMessage("!!decompression error");
            }
    }
    return true;
}

}  // namespace

IntegUpload& INTEG_Upload() {
    static IntegUpload upload;
    return upload;
}

void INTEG_AllocateStore(std::uint32_t depth) {
    IntegUpload& u = INTEG_Upload();
    // An unchanged depth keeps the buffers and their contents. A new depth reallocates them, after
    // which pointers obtained earlier from INTEG_HostRecord no longer hold.
    if (u.depth == depth) return;
    u.depth = depth;
    u.records.assign((std::size_t{depth} + INTEG_DATA_BLOCK - 1) * INTEG_HOST_RECORD, 0);
    // The extra entry covers a last block that is only partly filled.
    u.valid.assign(depth / INTEG_DATA_BLOCK + 1, 0);
    u.times.assign(depth, 0);
}

void INTEG_BeginUpload(std::int32_t count, std::uint32_t writePointer, bool stack, std::uint64_t startTime) {
    IntegUpload& u = INTEG_Upload();
    // The count is limited by the depth, so INTEG_AllocateStore has to run first; with no store
    // the count becomes 0 and the modulo below is skipped.
    u.count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(u.depth));
    u.writePointer = u.depth ? writePointer % u.depth : 0;
    u.stack = stack;
    u.startTime = startTime;
    // The time pass starts at the newest record. An empty recording gives -1 here, which the pass
    // takes as already done.
    u.cursor = u.count - 1;
    u.timed = false;
    u.compareFailed = false;
    std::fill(u.valid.begin(), u.valid.end(), 0);
}

const std::uint8_t* INTEG_HostRecord(std::int32_t index) {
    IntegUpload& u = INTEG_Upload();
    if (index < 0 || index >= u.count) return nullptr;
    const std::int32_t block = index / static_cast<std::int32_t>(INTEG_DATA_BLOCK);
    // The reference stays good across the loads below, since they change flags but never resize
    // the vector.
    std::uint8_t& valid = u.valid[static_cast<std::size_t>(block)];
    if (u.diag == INTEG_DIAG_RAW) {
        if (!(valid & kValidData) && !LoadData(block)) return nullptr;
        valid = kValidData | kValidStamps;
    } else {
        // Stamps go first: loading them clears the data bit of every data block they cover, and
        // the next line then sees that bit cleared and reads the data on top.
        if (!(valid & kValidStamps) && !LoadStamps(index)) return nullptr;
        if (!(valid & kValidData) && !LoadData(block)) return nullptr;
        valid |= kValidData;
    }
    return u.records.data() + std::size_t(index) * INTEG_HOST_RECORD;
}

std::uint64_t INTEG_StampTime(std::uint64_t base, std::uint32_t q) {
    // The product needs up to 128 bits; its upper 64 are the whole part of the result. A combined
    // value of 12, for example, gives 4.8 and so returns 4.
    const unsigned __int128 product =
        static_cast<unsigned __int128>(base | std::uint64_t{q} << INTEG_STAMP_SHIFT) * kTwoFifths;
    return static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t INTEG_AbsoluteBase(const std::uint8_t* r) {
    std::uint64_t value = 0;
    // Six bytes, low byte first, are put together from the top down: 10 02 00 00 00 00 gives
    // 0x210.
    for (int i = 5; i >= 0; --i) value = value << 8 | r[IREC_DATA + i];
    const std::uint64_t t = value * INTEG_ABSOLUTE_UNIT;
    // Clearing the bits below the window leaves a multiple of kWindow, the form in which
    // INTEG_StampTime merges a stamp into the base.
    std::uint64_t base = t & ~(kWindow - 1);
    const bool stampHigh = (Stamp(r) >> 23 & 1) != 0, timeHigh = (t >> INTEG_STAMP_SHIFT >> 23 & 1) != 0;
    // The absolute time was taken a moment away from the stamp, across the middle of a window's
    // neighbour: the stamp's window is the one beside.
    if (stampHigh != timeHigh) base = stampHigh ? base - kWindow : base + kWindow;
    return base;
}

int INTEG_StampTimes(std::uint32_t sliceMs) {
    IntegUpload& u = INTEG_Upload();
    if (u.cursor < 0) return 1;
    const std::uint32_t started = PLAT_Clock().TickMs();
    // Only the first call finds the cursor on the newest record, because a slice never ends there.
    // Later calls therefore keep the base saved in the upload.
    if (u.cursor == u.count - 1) {
        const std::uint8_t* newest = INTEG_HostRecord(u.cursor);
        // Without a readable, error-free newest record there is no starting base, so the pass ends
        // with timed still false.
        if (!newest || (newest[IREC_FLAGS] & IREC_ERROR_MASK)) {
            if (newest) EMU_ShowError();
            u.cursor = -1;
            return 1;
        }
        u.base = INTEG_AbsoluteBase(newest);
    }
    for (std::int32_t i = static_cast<std::int32_t>(u.cursor); i >= 0; --i) {
        // Record i is not stamped yet when the slice ends, so the cursor points at it for the next
        // call. Starting from 10000, the first check is at 8191, with 8192 to 10000 done.
        // Excluding the cursor itself makes each call advance even when its time is already up.
        // The unsigned tick difference stays right when the counter wraps.
        if (sliceMs && i % kSliceRecords == kSliceRecords - 1 && i != u.cursor &&
            PLAT_Clock().TickMs() - started >= sliceMs) {
            u.cursor = i;
            return -1;
        }
        const std::uint8_t* r = INTEG_HostRecord(i);
        if (!r) break;
        // An absolute record sets the base anew before its own time is computed.
        if ((r[IREC_FLAGS] & IREC_KIND_MASK) == IREC_KIND_ABSOLUTE) u.base = INTEG_AbsoluteBase(r);
        u.times[static_cast<std::size_t>(i)] = INTEG_StampTime(u.base, Stamp(r));
        // The base is lowered after this record's time is stored: the record belongs to the later
        // window, and the older ones that follow in this loop to the one before.
        if (r[IREC_FLAGS] & IREC_WRAPPED) u.base -= kWindow;
    }
    u.cursor = -1;
    u.timed = true;
    return 1;
}

// Addresses run straight up from first with no wrap at the end of the memory, so the caller must
// keep the range within the depth. On failure, blocks already read stay in out.
bool INTEG_ReadTraceRecords(std::uint32_t first, std::uint32_t count, bool compressed, std::uint8_t* out) {
    if (!compressed) {
        for (std::uint32_t done = 0; done < count; done += INTEG_DATA_BLOCK) {
            const std::uint32_t n = std::min(count - done, INTEG_DATA_BLOCK);
            const LinkMessage* m = Read(INTEG_READ_RAW, first + done, n);
            if (!m || ReplyLength(m) < std::size_t{n} * INTEG_HW_RECORD) return false;
            std::memcpy(out + std::size_t{done} * INTEG_HW_RECORD, m->data(), std::size_t{n} * INTEG_HW_RECORD);
        }
        return true;
    }
    for (std::uint32_t done = 0; done < count; done += INTEG_DATA_BLOCK) {
        const std::uint32_t n = std::min(count - done, INTEG_DATA_BLOCK);
        std::uint8_t* at = out + std::size_t{done} * INTEG_HW_RECORD;
        // The same order as in the store: the data decoder adds its flag bits to records that
        // already hold their stamps.
        if (!ReadStamps(first + done, n, at, INTEG_HW_RECORD) || !ReadData(first + done, n, at, INTEG_HW_RECORD))
            return false;
    }
    return true;
}

namespace {
bool g_writing = false;   // the transfer's writes switched the self-test mode on
}  // namespace

int INTEG_TransferTraceMemory(int direction, std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
    constexpr std::uint32_t kCompressed = 0x80000000u;
    if (INTEG_Address() == -1 || length == 0) return 0;
    const std::uint32_t at = address & ~kCompressed;
    const std::uint32_t first = at / INTEG_HW_RECORD, skip = at % INTEG_HW_RECORD;
    if (direction == 0) {
        // Whole records are read and the wanted bytes cut out. Byte address 70 with length 10
        // gives first 1 and skip 32, so count is (32 + 10 + 37) / 38 = 2 records, copied from byte
        // 32 on.
        const std::uint32_t count = (skip + length + INTEG_HW_RECORD - 1) / INTEG_HW_RECORD;
        // Written as a subtraction after the test of first, so first + count cannot overflow.
        if (first >= INTEG_DEPTH || count > INTEG_DEPTH - first) return 0;
        std::vector<std::uint8_t> records(std::size_t{count} * INTEG_HW_RECORD);
        if (!INTEG_ReadTraceRecords(first, count, (address & kCompressed) != 0, records.data())) return 0;
        std::memcpy(buffer, records.data() + skip, length);
        return 1;
    }
    if (!g_writing) {
        IntegRecordState& r = INTEG_Device().record;
        r.selfTest = true;
        if (!INTEG_SendConfig()) return 0;
        // Set only once the configuration was accepted, so a failed attempt is repeated by the
        // next write.
        g_writing = true;
    }
    for (std::uint32_t done = 0; done < length; done += INTEG_DATA_BLOCK) {
        const std::uint32_t n = std::min(length - done, INTEG_DATA_BLOCK);
        LinkMessage* m = INTEG_Message(INTEG_MSG_WRITE, 0);
        // The address advances in records while the buffer advances in bytes, at the same rate.
        LINK_Put32(m, LM_ADDRESS, first + done);
        LINK_Put32(m, LM_LENGTH, n);
        std::memcpy(m->data(), buffer + done, n);
        if (INTEG_Send(m, LINK_HEADER_SIZE + static_cast<int>(n)) != INTEG_STATUS_OK) return 0;
    }
    return 1;
}

// Only the flag is cleared and selfTest stays as it is; the next write sets it and sends the
// configuration again.
void INTEG_EndTraceWrites() { g_writing = false; }
