/*
 * Holds a cache of raw trace records fetched from the controller and converts single records to
 * TraceRecord when they are read. ANA_SendConfig fixes the record layout, ANA_UploadQueryState
 * numbers the records of a finished recording and marks the blocks as not loaded, and
 * ANA_UploadReadRecord then fetches what it needs. Depth, layout, buffer and block flags sit
 * together in g_up, since the place of a record depends on all of them. The analyzer's status is
 * kept apart, in g_status, and is replaced only by an answered request.
 */
#include "trace/sources/upload.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/timing.h"
#include "link/analyzer_wire.h"
#include "link/backend.h"
#include "link/column_code.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "trace/analyzer.h"
#include "trace/list.h"
#include "trace/module_hooks.h"

namespace {

constexpr std::uint32_t kDefaultDepth = 0x10000;
constexpr std::uint32_t kBlocksPerLoad = 8;
constexpr std::uint32_t kShortLength = 16, kRequestLength = 28, kAnswer = LINK_DATA_SIZE;
// Record kinds and flags of the converted record; the status bits that change them.
constexpr std::uint8_t kBusKind = 1, kBusFlags = 0x6F, kOtherKind = 11, kOtherFlags = 0x6D;
// kStatusKindBits selects bits 2 to 4, which Convert moves up to bits 4 to 6, above the kind
// number in the low four bits.
constexpr std::uint8_t kStatusOther = 0x40, kStatusNoMarks = 0x02, kStatusKindBits = 0x1C, kClearedFlags = 0x44;

struct Upload {
    std::uint32_t depth = kDefaultDepth;
    // The layout the last configuration asked for: the record without the extra field while the
    // port analyzer records on its own, and the extension with POSTSTORE.
    std::uint32_t base = LINK_TRACE_RECORD;
    bool extended = false;
    std::vector<std::uint8_t> records;   // depth + 127 records of the widest layout
    std::vector<std::uint8_t> loaded;    // one flag per block
    // The distance between records in the cache, and also the number of byte columns in an
    // uploaded block.
    std::uint32_t Size() const { return base + (extended ? LINK_TRACE_EXTENSION : 0); }
};
Upload g_up;
AnalyzerStatus g_status;
// Needed beside g_status because a failed request leaves the old level there.
bool g_levelKnown = false;   // the last status request was answered

int Exchange(LinkMessage* m, std::uint32_t send, std::uint32_t answer) { return ANA_ExchangeMessage(m, send, answer); }

// Sized for the widest layout, so a change of layout needs no new buffer. The 127 spare records
// let a last block that starts just below the depth be decoded whole: a depth of 65,536 gives room
// for 65,663 records and 513 block flags.
void Allocate() {
    if (!g_up.records.empty()) return;
    g_up.records.assign(std::size_t{g_up.depth + LINK_UPLOAD_RECORDS - 1} * LINK_TRACE_RECORD_MAX, 0);
    g_up.loaded.assign(g_up.depth / LINK_UPLOAD_RECORDS + 1, 0);
}

// The length comes from the reply, so it is capped at the data area's size before a decoder reads
// by it.
std::size_t AnswerLength(const LinkMessage* m) { return std::min<std::size_t>(LINK_Get16(m, LM_ANSWER), LINK_DATA_SIZE); }

// Requests the 128-record blocks from record index next up to end, two requests in flight; each
// reply goes to the sink with the index its request began at, null when it failed.
template <class Sink>
void FetchBlocks(std::uint32_t next, std::uint32_t end, Sink&& sink) {
    struct Slot {
        LinkMessage* m = nullptr;
        std::uint32_t index = 0;
        int status = 0;
    } slots[2];
    // Puts the next block's request into the slot. At the end of the range the slot stays empty,
    // which is what ends the loop below.
    auto send = [&](Slot& slot) {
        slot.m = nullptr;
        if (next >= end) return;
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_TRACE_UPLOAD;
        m->bytes[LM_SUBCODE] = LINK_UPLOAD_BLOCK;
        LINK_Put32(m, UPLOAD_FIRST, next);
        LINK_Put32(m, UPLOAD_COUNT, LINK_UPLOAD_RECORDS);
        LINK_Put32(m, UPLOAD_COUNT + 4, 0);
        slot = Slot{m, next, LINK_TransmitAsync(m, LINK_Lengths(kRequestLength, kAnswer), kShortLength)};
        next += LINK_UPLOAD_RECORDS;
    };
    send(slots[0]);
    send(slots[1]);
    // The slots are served in turn and refilled at once, so replies reach the sink in rising index
    // order while the other request is still under way.
    while (slots[0].m || slots[1].m)
        for (Slot& slot : slots) {
            if (!slot.m) continue;
            // Only a request whose transmission returned 0 has a result to wait for; otherwise the
            // transmit status itself is the failure.
            const int status = slot.status == 0 ? LINK_WaitResult(slot.m) : slot.status;
            if (status != 1) EMU_SetError(status);
            // The sink runs before the message is given up, because it decodes straight from the
            // message's data.
            sink(slot.index, status == 1 ? slot.m : nullptr);
            if (slot.status == 0) LINK_Complete(slot.m);
            else slot.m->bytes[LM_COMMAND] = 0;
            send(slot);
        }
}

// The blocks of the load around block index i, each reply decoded into the cache where its
// request began; a failed one marks its block loaded all the same.
void LoadBlocks(std::uint32_t i, std::int32_t first, std::int32_t last) {
    const std::uint32_t span = kBlocksPerLoad * LINK_UPLOAD_RECORDS;
    // Rounds down to a load of 1,024 records: block 10 starts at record 1280, so the load starts
    // at 1024 and covers blocks 8 to 15.
    const std::uint32_t next = (i * LINK_UPLOAD_RECORDS) / span * span;
    const std::uint32_t records = static_cast<std::uint32_t>(std::min<std::int64_t>(
        std::int64_t{last} - first + 1, g_up.depth));
    // The end is cut to the records present. With 1,500 records the load from 1024 sends four
    // requests, the last one from 1408.
    FetchBlocks(next, std::min(next + span, records), [](std::uint32_t index, const LinkMessage* m) {
        if (m) ANA_DecodeBlock(m->data(), AnswerLength(m), g_up.records.data() + std::size_t{index} * g_up.Size(), g_up.Size());
        g_up.loaded[index / LINK_UPLOAD_RECORDS] = 1;
    });
    // Blocks past the records hold nothing to fetch.
    const std::uint32_t from = (i * LINK_UPLOAD_RECORDS) / span * kBlocksPerLoad;
    for (std::uint32_t b = from; b < from + kBlocksPerLoad && b < g_up.loaded.size(); ++b) g_up.loaded[b] = 1;
}

// The raw record as a decoded bus cycle.
void Convert(const std::uint8_t* p, TraceRecord* r) {
    // Fields not set below have to read as zero, since the caller's record may hold an earlier
    // one.
    std::memset(r, 0, sizeof *r);
    // Lanes 0 and 1 are raw bytes 1 and 0.
    r->data[0] = p[TRREC_DATA + 1];
    r->data[1] = p[TRREC_DATA];
    std::memcpy(r->data + 2, p + TRREC_DATA + 2, 6);
    // Copied after the swap, so rawData has the same lane order as data.
    std::memcpy(r->rawData, r->data, sizeof r->rawData);
    r->rawAddress = LINK_GetBE32(p + TRREC_ADDRESS);
    r->time = 0;
    // The time is little-endian, unlike the address above, which is big-endian.
    for (int k = 0; k < TRREC_TIME_BYTES; ++k) r->time |= std::uint64_t{p[TRREC_TIME + k]} << (8 * k);
    // The short layout has no extra field; these bytes would belong to the extension or the next
    // record.
    if (g_up.base == LINK_TRACE_RECORD) std::memcpy(r->aux, p + TRREC_EXTRA, 8);
    const std::uint8_t status = p[TRREC_STATUS];
    const bool other = (status & kStatusOther) != 0;
    // A status of 0x48 gives kind 11 and moves 0x08 up to 0x20, together 0x2B.
    r->status[0] = static_cast<std::uint8_t>((other ? kOtherKind : kBusKind) | ((status & kStatusKindBits) << 2));
    r->status[1] = other ? kOtherFlags : kBusFlags;
    // Clears bits 6 and 2: 0x6F becomes 0x2B and 0x6D becomes 0x29.
    if (status & kStatusNoMarks) r->status[1] &= static_cast<std::uint8_t>(~kClearedFlags);
    r->status[2] = p[TRREC_CYCLE];
    r->status[3] = p[TRREC_STROBES];
    r->status[4] = p[TRREC_KIND];
    r->status[6] = p[TRREC_FURTHER];
    r->status[7] = status;
    r->recordState[0] = static_cast<std::uint8_t>(p[TRREC_KIND] >> 6);   // the sub-kind
    // Stands for no program address unless the extension below supplies one.
    r->secondAddress = AddressValue{0, 0xFFFFFFFFu};
    // POSTSTORE's program address, when the record has one.
    if (const std::uint8_t* x = p + g_up.base; g_up.extended && x[TREXT_VALID])
        r->secondAddress = AddressValue{LINK_GetBE32(x + TREXT_PROGRAM), TRACE_ACCESS_P};
    // The address's low two bits ride in its top byte.
    const std::uint32_t a = (r->rawAddress & 0xFFFFFCu) | ((r->rawAddress >> 24) & 3u);
    TRACE_FillBusCycleFields(r, a, r->data[2], p[TRREC_STROBES]);
    // In clock or flow trace a record without the bus-cycle bit is none.
    if (ANA_Settings().traceKind != 0 && !(status & TRSTAT_BUS_CYCLE)) {
        // The bus-cycle fields just filled are overridden here, and the return skips the
        // breakpoint lookup.
        r->cycleClass = TRACE_CYCLE_NO_BUS | 0x8;
        r->laneMask = -1;
        r->width = 0;
        return;
    }
    r->status[TRACE_FLAG_BYTE] = ANA_BreakpointMarks(r->logicalAddress, r->width);
}

}  // namespace

int ANA_ExchangeMessage(LinkMessage* m, std::uint32_t send, std::uint32_t answer) {
    int status = LINK_Transmit(m, LINK_Lengths(send, answer), kShortLength);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) EMU_SetError(status);
    return status;
}

bool ANA_DecodeBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t stride) {
    // Decodes into a copy of the target, so that an error in a late column cannot leave half a
    // block behind.
    std::vector<std::uint8_t> block(std::size_t{LINK_UPLOAD_RECORDS} * stride);
    std::memcpy(block.data(), out, block.size());
    std::uint8_t last = 0;
    std::size_t at = 0;
    for (std::size_t column = 0; column < stride; ++column) {
        // Writes one byte of each record, stride bytes apart. Both the input position and the last
        // byte run on from column to column, so the columns must be decoded in order.
        const long used = LINK_UnpackColumn(in + at, length - at, block.data() + column, LINK_UPLOAD_RECORDS, stride, &last);
        if (used < 0) return false;
        at += static_cast<std::size_t>(used);
    }
    std::memcpy(out, block.data(), block.size());
    return true;
}

std::uint32_t ANA_QueryTraceDepth() {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_ANALYZER;
    m->bytes[LM_SUBCODE] = LINK_ANA_QUERY_DEPTH;
    const int length = ANA_FillConfigRecord(m);
    if (Exchange(m, static_cast<std::uint32_t>(length), kShortLength) != 1) {
        EMU_ShowError();
        return 0;
    }
    // An answer of zero leaves the present depth in force, and that is what gets returned.
    if (m->bytes[LM_ANSWER] != 0) ANA_SetUploadDepth(LINK_Get32(m, LM_DATA));
    return g_up.depth;
}

int ANA_FillConfigRecord(LinkMessage* m) {
    const AnalyzerSettings& s = ANA_Settings();
    std::uint8_t* b = m->bytes;
    // The subcode decides the recording flag, so callers must set it before filling the record. A
    // depth query is sent as not recording, even while the Analyzer is armed.
    const bool query = b[LM_SUBCODE] == LINK_ANA_QUERY_DEPTH;
    b[ANACFG_RECORDING] = !query && (s.state == ANA_ARM || s.state == ANA_TRIGGER) ? 1 : 0;
    b[ANACFG_MODE] = s.fifoMode;
    b[ANACFG_SLAVE] = s.slave;
    b[ANACFG_CLOCK] = 0;
    b[ANACFG_NOT_BUS] = s.traceKind != 0 ? 1 : 0;
    b[ANACFG_POSTSTORE] = s.poststore;
    b[ANACFG_POSTTRACE] = s.posttrace;
    b[ANACFG_AUTOARM] = s.autoArm;
    b[ANACFG_AUTOARM + 1] = 0;
    LINK_Put32(m, ANACFG_SIZE, s.size);   // records per unit: 1
    // This system kind takes a shorter record that ends before the readout and option fields.
    if (LINK_SystemKind() & SK_VOTH) return ANACFG_VOTH_LENGTH;
    LINK_Put32(m, ANACFG_READOUT, 0);
    std::memset(b + ANACFG_OPTIONS, 0, 4);
    return ANACFG_LENGTH;
}

int ANA_SendConfig(int parameter) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_ANALYZER;
    m->bytes[LM_SUBCODE] = LINK_ANA_SET_CONFIG;
    m->bytes[ANACFG_PARAMETER] = static_cast<std::uint8_t>(parameter);
    // The layout is settled along with the configuration, because later uploads are decoded and
    // converted by it.
    g_up.base = TRACE_ModuleHooks().port.recordingAlone() ? LINK_TRACE_RECORD_SHORT : LINK_TRACE_RECORD;
    g_up.extended = ANA_Settings().poststore != 0;
    const int length = ANA_FillConfigRecord(m);
    const int status = Exchange(m, static_cast<std::uint32_t>(length), kShortLength);
    if (status != 1) EMU_ShowError();
    return status;
}

int ANA_ReadRecordCount(std::uint32_t* count) {
    *count = 0;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_TRACE_COUNT;
    if (Exchange(m, kShortLength, kShortLength) != 1) {
        EMU_ShowError();
        return 0;
    }
    *count = m->data()[TRCOUNT_FULL] ? g_up.depth : LINK_Get32(m, LM_DATA);
    return m->data()[TRCOUNT_STATE];
}

const AnalyzerStatus& ANA_Status() { return g_status; }

int ANA_ReadAnalyzerStatus(std::uint32_t* out) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_ANALYZER_STATUS;
    const int status = Exchange(m, kShortLength, kShortLength);
    // Set before the failure return, so a failed request also makes the level unknown.
    g_levelKnown = status == 1;
    if (status != 1) {
        EMU_ShowError();
        return status;
    }
    const std::uint8_t* d = m->data();
    auto u64 = [&](int at) { return std::uint64_t{LINK_Get32(m, LM_DATA + at)} | std::uint64_t{LINK_Get32(m, LM_DATA + at + 4)} << 32; };
    g_status.level = d[ANASTAT_LEVEL];
    g_status.state = d[ANASTAT_STATE];
    g_status.counters[0] = u64(ANASTAT_COUNTER0);
    g_status.counters[1] = u64(ANASTAT_COUNTER1);
    // The icd analyser counts in 64 bits throughout.
    const bool icd = (LINK_SystemKind() & SK_CONTROLLER37) != 0;
    g_status.counters[2] = icd ? u64(ANASTAT_COUNTER2) : LINK_Get32(m, LM_DATA + ANASTAT_COUNTER2);
    g_status.counters[3] = icd ? u64(ANASTAT_ICD_COUNTER3) : LINK_Get32(m, LM_DATA + ANASTAT_COUNTER3);
    g_status.records = LINK_Get32(m, LM_DATA + (icd ? ANASTAT_ICD_RECORDS : ANASTAT_RECORDS));
    if (out) *out = g_status.records;
    return status;
}

// An index out of range returns 0 and leaves out untouched. With SK_CONTROLLER37 every counter
// counts events; otherwise index 1 gives time and index 3 gives events.
int ANA_ReadCounter(int index, std::uint64_t* out) {
    if (index < 0 || index >= ANA_STATUS_COUNTERS) return 0;
    *out = g_status.counters[index];
    constexpr int kEvents = 1, kTime = 2;
    if (LINK_SystemKind() & SK_CONTROLLER37) return kEvents;
    return index < 2 ? kTime : kEvents;
}

int ANA_GetLastRecordCount() { return g_levelKnown ? g_status.level : -1; }

std::uint32_t ANA_UploadTest() {
    const std::uint32_t start = HOST_GetTickCount();
    // One scratch block takes all the replies in turn, so the test leaves the cached records and
    // their flags alone.
    std::vector<std::uint8_t> scratch(std::size_t{LINK_UPLOAD_RECORDS} * LINK_TRACE_RECORD_MAX);
    FetchBlocks(0, ANA_UPLOAD_TEST_RECORDS, [&scratch](std::uint32_t, const LinkMessage* m) {
        if (m) ANA_DecodeBlock(m->data(), AnswerLength(m), scratch.data(), g_up.Size());
    });
    return HOST_GetTickCount() - start;
}

void ANA_UploadReadRecord(TraceSource* live, std::int32_t n, TraceRecord* out) {
    // Turns the record number into a cache index: with the first record at -500, record -1 is
    // index 499.
    const std::int64_t index = std::int64_t{n} - *live->firstRecord;
    // Nothing is written to out for a record outside the cache, so the caller's contents stay.
    if (g_up.records.empty() || index < 0 || index >= g_up.depth) return;
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    if (!g_up.loaded[i / LINK_UPLOAD_RECORDS]) LoadBlocks(i / LINK_UPLOAD_RECORDS, *live->firstRecord, *live->lastRecord);
    Convert(g_up.records.data() + std::size_t{i} * g_up.Size(), out);
}

int ANA_UploadQueryState(TraceSource* live, bool newData) {
    const AnalyzerSettings& s = ANA_Settings();
    std::uint32_t count = 0;
    // While recording, only the record range is updated; the cache stays as it is and -1 tells the
    // caller that the recording is still going on.
    if (s.state == ANA_ARM || s.state == ANA_TRIGGER) {
        ANA_ReadRecordCount(&count);
        *live->firstRecord = -static_cast<std::int32_t>(std::min(count, s.size));
        *live->lastRecord = -1;
        return -1;
    }
    if (!newData) return 0;
    // A failed count request numbers no records.
    ANA_ReadRecordCount(&count);
    // Must come before the fill, since the flag array is empty until the first allocation.
    // Clearing the flags is what makes later reads fetch the new recording.
    Allocate();
    std::fill(g_up.loaded.begin(), g_up.loaded.end(), 0);
    // With a count of 500, a SIZE of 300 and a larger depth, n is 300: numbered -300 to -1 in Fifo
    // mode, else 1 to 300. No records give an empty range, with the last below the first.
    const std::int32_t n = static_cast<std::int32_t>(std::min({count, s.size, g_up.depth}));
    if (s.fifoMode == ANA_FIFO) {
        *live->firstRecord = n ? -n : 0;
        *live->lastRecord = -1;
    } else {
        *live->firstRecord = 1;
        *live->lastRecord = n;
    }
    ANA_InvalidateTraceData();
    return 1;
}

void ANA_SetUploadDepth(std::uint32_t depth) {
    // The same depth with a buffer in place keeps the loaded blocks; otherwise all of them are
    // dropped.
    if (depth == g_up.depth && !g_up.records.empty()) return;
    g_up.depth = depth;
    g_up.records.clear();
    g_up.loaded.clear();
    Allocate();
}

void ANA_ResetUploadForTests() {
    // This also releases the buffer, so reads return nothing until a new state query or depth
    // allocates it again.
    g_up = Upload{};
    g_status = AnalyzerStatus{};
    g_levelKnown = false;
}
