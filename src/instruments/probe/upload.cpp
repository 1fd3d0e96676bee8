// The recording in the probe's trace RAM: uploaded in blocks of 1,024 records (packed by lane
// columns when the link asks for it), time-stamped from the records' deltas, numbered around the
// trigger and handed to the displays through the live source, with the sub-samples rebuilt.
#include <algorithm>
#include <cstring>

#include "core/timing.h"
#include "instruments/analyzers/module.h"
#include "instruments/probe/probe.h"
#include "link/adapter.h"
#include "link/column_code.h"
#include "link/message.h"
#include "trace/display/disconfig.h"
#include "link/simmodules/probe/probe_wire.h"

namespace {

// A sliced pass may run about this long before it hands control back; the clock is read only every
// kSliceCheck records.
constexpr std::uint32_t kSliceMs = 100;
constexpr int kSliceCheck = 256;
constexpr int kUpperLanes = 4;          // lanes 4-7 of a stored record
// ZbMuxPause clears this for its lifetime, and ZB_GatherMuxWords then leaves the record as it was
// read.
bool g_gatherMux = true;

// One user's recording. The cache index runs backward in time, so a higher index is an older
// record, while the record numbers shown outside run forward; ReadRecord converts between the two.
struct Recording {
    std::vector<std::uint8_t> raw;          // depth x 12 bytes by cache index (0 the newest)
    std::vector<std::uint8_t> loaded;       // one flag per block of 1,024
    std::vector<std::uint64_t> times;
    std::int32_t count = 0;                 // hardware samples recorded
    // Bits 0-7 mark the lanes left out, bits 8-15 hold the bytes sent per record, and the bits
    // from 16 up the first lane sent.
    std::uint32_t laneWord = PROBE_LANES_ALL;
    std::uint64_t levels = 0;               // the lanes not sent
    // The time-stamp pass.
    std::uint64_t T = 0;
    // index is where the next slice resumes; trigger is a cache index and stays -1 until a record
    // without the after-trigger flag is met.
    std::int32_t index = 0, trigger = -1;
    bool passDone = true;
    // The live source's cells.
    std::int32_t first = 0, last = -1, ref = 0, requested = 0, request = 0;
    std::uint64_t firstTime = ZB_NO_TIME, lastTime = ZB_NO_TIME, refTime = ZB_NO_TIME, origin = ZB_NO_TIME;
};
Recording g_recs[ZB_USERS];
int g_packed = -1;   // -1 as the link asks, 0 plain, 1 packed
Recording& Rec() { return g_recs[ZB_User()]; }

bool Packed() { return g_packed < 0 ? LINK_AdapterIsDebugInterface() != 0 : g_packed != 0; }

// Activity in lane 1 alone gives skipped 0xFD, 4 + 1 bytes per record and first lane 1, so
// 0x105FD. The 4 stands for the delta bytes, which are sent with every record; with no active lane
// the first lane stays 8.
std::uint32_t LaneWord(std::uint64_t activity) {
    std::uint32_t skipped = 0, sent = 0, firstLane = 8;
    for (int lane = 0; lane < 8; ++lane) {
        if ((activity >> (8 * lane)) & 0xFF) {
            ++sent;
            if (firstLane == 8) firstLane = static_cast<std::uint32_t>(lane);
        } else {
            skipped |= 1u << lane;
        }
    }
    return skipped | (4 + sent) << 8 | firstLane << 16;
}

// Loads the whole block around a cache index. The laneWord and levels must already be those of
// this recording, because they decide how the stream is taken apart.
void LoadBlock(std::int32_t index) {
    Recording& r = Rec();
    const std::uint32_t depth = ZB().id.depth;
    const std::uint32_t base = static_cast<std::uint32_t>(index) & ~std::uint32_t{PROBE_BLOCK_RECORDS - 1};
    // Set before the transfer, so a block is requested once per recording whatever the status;
    // ZB_ResetProcessing clears the flags.
    r.loaded[base / PROBE_BLOCK_RECORDS] = 1;
    LinkMessage* m = ZB_Message(PROBE_MSG_READ_RAM, Packed() ? 1 : 0);
    // The newest record lies just below the write pointer and the block is read oldest first. With
    // depth 4096, pointer 100 and base 0 the start is (100 + 8192 - 1024) % 4096 = 3172, and the
    // 1,024 records end at 99 after the wrap. Adding twice the depth keeps the unsigned difference
    // from going below zero.
    const std::uint64_t address = (std::uint64_t{ZB().writePointer} + 2ull * depth - base - PROBE_BLOCK_RECORDS) % depth;
    LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(address));
    LINK_Put32(m, LM_ACCESS, r.laneWord);
    LINK_Put32(m, LM_LENGTH, PROBE_BLOCK_RECORDS);
    ZB_Send(m, 28);
    const std::size_t perRecord = (r.laneWord >> 8) & 0xFF;
    // Starts as zeros, so whatever a failed or short transfer does not deliver reads as 0.
    std::vector<std::uint8_t> stream(perRecord * PROBE_BLOCK_RECORDS, 0);
    if (LINK_Status(m) == PROBE_STATUS_OK) {
        const std::size_t length = std::min<std::size_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
        // Subcode 1 marks a packed answer, so the reply decides the decoding and not what was
        // asked for.
        if (m->bytes[LM_SUBCODE] == 1) {
            std::uint8_t last = 0;
            std::size_t at = 0;
            for (std::size_t column = 0; column < perRecord; ++column) {
                // Each column holds one byte position of all records and is spread with a stride
                // of perRecord, which gives the same layout as the plain copy. The variable last
                // is handed on from column to column, so they must be unpacked in order.
                const long used = LINK_UnpackColumn(m->data() + at, length - at, stream.data() + column,
                                                    PROBE_BLOCK_RECORDS, perRecord, &last);
                // at can't advance past a column that failed to unpack, so the columns behind it
                // stay zero.
                if (used < 0) break;
                at += static_cast<std::size_t>(used);
            }
        } else {
            std::memcpy(stream.data(), m->data(), std::min(length, stream.size()));
        }
    }
    const std::uint8_t skipped = static_cast<std::uint8_t>(r.laneWord);
    for (std::size_t k = 0; k < PROBE_BLOCK_RECORDS; ++k) {
        // The stream runs oldest first and the cache newest first: k = 0 lands on base + 1023.
        const std::size_t ci = base + PROBE_BLOCK_RECORDS - 1 - k;
        // When the depth is no multiple of 1,024, the last block reaches past the end of the
        // cache.
        if (ci >= depth) continue;
        std::uint8_t* out = r.raw.data() + ci * PROBE_RECORD_BYTES;
        const std::uint8_t* in = stream.data() + k * perRecord;
        // The input pointer moves only for lanes that were sent, so after the loop it stands on
        // the delta bytes.
        for (int lane = 0; lane < 8; ++lane)
            out[lane] = (skipped >> lane & 1) ? static_cast<std::uint8_t>(r.levels >> (8 * lane)) : *in++;
        std::memcpy(out + PROBE_DELTA, in, 4);
    }
}

// Loads on first access. The index must lie within the depth; the pointer holds until
// ZB_AllocateRecordCache resizes the cache.
const std::uint8_t* Raw(std::int32_t index) {
    if (!Rec().loaded[static_cast<std::size_t>(index) / PROBE_BLOCK_RECORDS]) LoadBlock(index);
    return Rec().raw.data() + static_cast<std::size_t>(index) * PROBE_RECORD_BYTES;
}

// Needs recordedShift and the final trigger index, so Finish sets both first. An empty recording
// becomes 0 to -1, the form the readers take as no records.
void Number() {
    Recording& r = Rec();
    const ZbProbe& p = ZB();
    const int s = p.recordedShift;
    const std::int32_t c = r.count;
    const AmodRange numbers = AMOD_RecordNumbers(c, r.trigger, s, p.s.memoryMode == ZB_STACK);
    r.first = numbers.first;
    r.last = numbers.last;
    if (c == 0) {
        r.first = 0;
        r.last = -1;
    }
}

// Counts back from the newest number: with last = 10 and shift 1, record 5 has index 5, so
// hardware record 2 and sub-sample 1, the earlier one. A number outside the recording leaves the
// output untouched.
void ReadRecord(std::int32_t n, ProbeRecord* out) {
    const Recording& r = Rec();
    const ZbProbe& p = ZB();
    const std::int64_t index = static_cast<std::int64_t>(r.last) - n;
    const int s = p.recordedShift;
    const std::int64_t rawIndex = index >> s;
    if (index < 0 || rawIndex >= r.count) return;
    const std::uint8_t* raw = Raw(static_cast<std::int32_t>(rawIndex));
    // The output holds more words than a raw record fills; clearing them keeps words of an earlier
    // read from showing through.
    std::memset(out->data, 0, sizeof out->data);
    std::memcpy(out->data, raw, PROBE_RECORD_BYTES);
    out->status = raw[PROBE_FLAGS];
    out->flags = p.recordedRateMode == ZB_RATE_MUX ? ZB_REC_SAMPLE | ZB_REC_EXTENDED : ZB_REC_SAMPLE;
    out->time = r.times[static_cast<std::size_t>(rawIndex)];
    out->activity = 0;
    ZB_TakeSubSample(out, s, static_cast<int>(index & ((1 << s) - 1)), p.id.soc, p.d.keepMask);
    if (p.recordedRateMode != ZB_RATE_MUX) return;
    ZB_GatherMuxWords(
        static_cast<std::int32_t>(rawIndex), r.count, [](std::int32_t i) { return Raw(i)[PROBE_FLAGS]; },
        [](std::int32_t i) {
            std::uint32_t w;
            std::memcpy(&w, Raw(i) + kUpperLanes, 4);
            return w;
        },
        out);
}

// Closes a completed pass. The order matters: the trigger is settled before Number uses it, and
// the numbers before the time marks read records through them.
void Finish() {
    ZbProbe& p = ZB();
    Recording& r = Rec();
    // The pass found the newest record without the flag. The search goes on to older records as
    // long as they lie within 10 ticks of the record just after it, and the oldest of these
    // becomes the trigger. With back-to-back records one tick apart that is trigger + 9; if the
    // recording ends first, its oldest record is taken.
    if (r.trigger > 0) {
        const std::uint64_t limit = r.times[static_cast<std::size_t>(r.trigger - 1)] - 10 * p.d.tick;
        std::int32_t j = r.trigger;
        while (j < r.count && r.times[static_cast<std::size_t>(j)] >= limit) ++j;
        r.trigger = j < r.count ? j - 1 : r.count - 1;
    }
    p.processing = false;
    // The numbers count this recording's samples per record.
    p.recordedMap = p.d.lineMap;
    // Reading uses these copies, so a later change of clock or rate mode does not reinterpret the
    // data already recorded.
    p.recordedShift = p.d.shift;
    p.recordedRateMode = static_cast<std::uint8_t>(p.s.rateMode);
    Number();
    ++p.generation;
    TRACE_ClearDecodeCache();   // its samples are gone with the old data
    ZB_RefreshLiveTimeMarks();
}

// Returns -1 while there is nothing to read, 1 once when a recording has become ready, and 0 when
// nothing has changed.
int SourceState(int sliced) {
    ZbProbe& p = ZB();
    Recording& r = Rec();
    const std::int8_t state = p.id.state;
    if (state == ZB_DISABLED || state == ZB_NO_PROBE || state == ZB_HELD) {
        r.first = 0;
        r.last = -1;
        p.processing = false;
        return -1;
    }
    if (state == ZB_ARM || state == ZB_TRIGGER) {
        std::int32_t count = 0;
        ZB_PollStatus(&count);
        // Provisional numbers while recording: 500 records at shift 1 show as -1000 to -1.
        r.first = -(count << p.d.shift);
        r.last = -1;
        return -1;
    }
    if (p.newRecording) {
        p.newRecording = false;
        ZB_PollStatus(&r.count);
        // Forgets the loaded blocks before the new lane word is set, so every block is fetched
        // again in the new format.
        ZB_ResetProcessing();
        p.processing = true;
        // The lanes of lines that never changed are not sent but filled with their levels; every
        // sub-sample of a record has its own lanes. In Mux rate the upper lanes take another
        // slot's lines in every record of a run.
        r.levels = ZB_ToLanes(p.levels);
        constexpr std::uint64_t kSlotLanes = 0xFFFFFFFF00000000ull;
        const std::uint64_t active = ZB_ToLanes(p.activity);
        // Must be complete before the pass below, whose first Raw call already loads a block with
        // it.
        r.laneWord = LaneWord(p.s.rateMode == ZB_RATE_MUX ? active | kSlotLanes : active);
        r.first = -(r.count << p.d.shift);
        r.last = -1;
        if (!ZB_ProcessRecords(sliced != 0)) return -1;
        Finish();
        return 1;
    }
    // A sliced pass that ran out of time is continued here on the next call, from the saved index.
    if (!r.passDone) {
        if (!ZB_ProcessRecords(sliced != 0)) return -1;
        Finish();
        return 1;
    }
    return 0;
}

// The source points into the recording, so the elements of g_recs must stay where they are. The
// two callbacks work on the current user's recording, not on r.
ProbeSource LiveOf(Recording& r) {
    return ProbeSource{1, 0, &r.requested, &r.request, &r.first, &r.last, &r.ref, &r.firstTime, &r.lastTime,
                       &r.refTime, &r.origin, ReadRecord, SourceState, {0, 0, 0}, nullptr};
}
ProbeSource g_lives[ZB_USERS] = {LiveOf(g_recs[0]), LiveOf(g_recs[1])};
ProbeSource* g_currents[ZB_USERS] = {&g_lives[0], &g_lives[1]};
ProbeSource* g_groups[ZB_USERS] = {&g_lives[0], &g_lives[1]};

}  // namespace

// Turns a hardware record into one of its 2 or 4 samples; sub 0 is the latest and needs no move,
// only its sub-sample flag cleared.
void ZB_TakeSubSample(ProbeRecord* out, int shift, int sub, bool soc, std::uint64_t keep) {
    if (shift == 0) return;
    if (sub == 0) {
        out->status &= static_cast<std::uint8_t>(~PROBE_FLAG_SUBSAMPLE);
        return;
    }
    // A later sub-sample sits in the upper lanes: moved down over the bits the keep mask does not hold.
    std::uint64_t v = std::uint64_t{out->data[0]} | std::uint64_t{out->data[1]} << 32;
    // Lines per sample: a record's direct lines divided by the samples it holds. Without SOC at
    // shift 2, sub 2 moves bits 32-47 down to 0-15.
    const int group = shift == 1 ? (soc ? 16 : 32) : (soc ? 8 : 16);
    const std::uint64_t low = (std::uint64_t{1} << group) - 1;
    const std::uint64_t moved = (v >> (group * sub)) & low & ~keep;
    v = (v & ~(low & ~keep)) | moved;
    out->data[0] = static_cast<std::uint32_t>(v);
    out->data[1] = static_cast<std::uint32_t>(v >> 32);
    // A recording that began at time 0 has no time before it for its first record's earlier samples.
    const std::uint64_t back = static_cast<std::uint64_t>(shift == 1 ? 64 : 32 * sub);
    // The samples split a tick of 128 units: 64 back at 200 MHz, and 32, 64 or 96 back at 400 MHz.
    out->time = out->time > back ? out->time - back : 0;
}

void ZB_GatherMuxWords(std::int32_t b, std::int32_t count, const std::function<std::uint8_t(std::int32_t)>& flags,
                       const std::function<std::uint32_t(std::int32_t)>& word, ProbeRecord* out) {
    // A record's place in its run is its slot number; the trigger's mark is no part of it. The
    // probe's record holds the words of all 32 slots behind its direct lines.
    constexpr std::uint8_t kSlotBits = 0x1F;
    // Only the words from 1 up are filled, so word 0 with the direct lines keeps this record's own
    // values.
    if (g_gatherMux)
        AMOD_GatherMuxWords(b, count, [&](std::int32_t i) { return static_cast<std::uint8_t>(flags(i) & kSlotBits); }, word,
                            out->data + 1, ZB_RECORD_WORDS - 1);
}

// The former value is saved, so pauses can be nested.
ZbMuxPause::ZbMuxPause() : saved_(g_gatherMux) { g_gatherMux = false; }
ZbMuxPause::~ZbMuxPause() { g_gatherMux = saved_; }

ProbeSource* ZB_LiveSource() { return &g_lives[ZB_User()]; }
// Returned by reference, so callers can also switch the source by assigning to it.
ProbeSource*& ZB_CurrentSource() { return g_currents[ZB_User()]; }
ProbeSource*& ZB_GroupSource() { return g_groups[ZB_User()]; }
void ZB_SetPackedUploads(int mode) { g_packed = mode; }

void ZB_AllocateRecordCache() {
    const std::size_t depth = ZB().id.depth;
    // With an unchanged depth the cache and its load flags are kept. Otherwise the flags are
    // rounded up to whole blocks, so a depth of 1500 gets two.
    if (Rec().raw.size() == depth * PROBE_RECORD_BYTES) return;
    Rec().raw.assign(depth * PROBE_RECORD_BYTES, 0);
    Rec().times.assign(depth, 0);
    Rec().loaded.assign((depth + PROBE_BLOCK_RECORDS - 1) / PROBE_BLOCK_RECORDS, 0);
}

// Time is known only at the stop, so the pass starts there at the newest record and works
// backward.
void ZB_ResetProcessing() {
    Recording& r = Rec();
    r.T = ZB().stopTime;
    r.index = 0;
    r.trigger = -1;
    r.passDone = false;
    std::fill(r.loaded.begin(), r.loaded.end(), 0);
}

// Returns 1 when all records are stamped and 0 when the slice is used up; r.T and r.index carry
// the state to the next call.
int ZB_ProcessRecords(bool sliced) {
    Recording& r = Rec();
    const std::uint64_t tick = ZB().d.tick;
    const std::uint32_t started = HOST_GetTickCount();
    // The times vector bounds the pass: a count above the cache depth would index past it.
    r.count = std::min<std::int32_t>(r.count, static_cast<std::int32_t>(r.times.size()));
    for (std::int32_t i = r.index; i < r.count; ++i) {
        // The test on r.index guarantees at least 256 records of progress per call. The unsigned
        // difference also stays right when the tick count wraps.
        if (sliced && i > r.index && (i - r.index) % kSliceCheck == 0 && HOST_GetTickCount() - started >= kSliceMs) {
            r.index = i;
            return 0;
        }
        const std::uint8_t* raw = Raw(i);
        r.times[static_cast<std::size_t>(i)] = r.T;
        if (r.trigger < 0 && !(raw[PROBE_FLAGS] & PROBE_FLAG_AFTER_TRIGGER)) r.trigger = i;
        // A 24-bit count, low byte first: bytes 1, 2, 3 give 0x030201.
        const std::uint64_t delta = raw[PROBE_DELTA] | raw[PROBE_DELTA + 1] << 8 | std::uint32_t{raw[PROBE_DELTA + 2]} << 16;
        // Subtracted after the stamp, since the delta leads to the next older record; even a delta
        // of 0 is one tick.
        r.T -= delta * PROBE_DELTA_UNIT + tick;
    }
    r.index = r.count;
    r.passDone = true;
    return 1;
}

void ZB_RefreshLiveTimeMarks() {
    Recording& r = Rec();
    // Cleared first, so a reference outside the recording leaves no stale time.
    r.refTime = ZB_NO_TIME;
    if (r.last < r.first) return;
    ProbeRecord rec{};
    ReadRecord(r.first, &rec);
    r.firstTime = rec.time;
    ReadRecord(r.last, &rec);
    r.lastTime = rec.time;
    if (r.ref >= r.first && r.ref <= r.last) {
        ReadRecord(r.ref, &rec);
        r.refTime = rec.time;
    }
    // The origin is record 0 when the range contains it; otherwise the first record in stack mode
    // and the last one in the other.
    const std::int32_t originRecord = (r.first <= 0 && r.last >= 0) ? 0 : ZB().s.memoryMode == ZB_STACK ? r.first : r.last;
    ReadRecord(originRecord, &rec);
    r.origin = rec.time;
}

// Entry 0xD0120 means mask 0x20 in byte 1, so bit 13 of data word 0. The result is -1 for a line
// that is not recorded or lies outside the record.
int ZB_LineValue(const ProbeRecord& r, int line) {
    if (line < 0 || line >= ZB_LINES) return -1;
    const std::int32_t entry = ZB_SourceMap(ZB_CurrentSource())[static_cast<std::size_t>(line)];
    if (entry < 0) return -1;
    const int byte = (entry >> 8) & 0xFF;
    if (byte >= ZB_RECORD_WORDS * 4) return -1;
    const std::uint8_t b = static_cast<std::uint8_t>(r.data[byte / 4] >> (8 * (byte % 4)));
    return (b & (entry & 0xFF)) ? 1 : 0;
}

void ZB_ResetUploadForTests() {
    for (int u = 0; u < ZB_USERS; ++u) {
        // Assigned in place, so the pointers held by g_lives stay valid.
        g_recs[u] = Recording{};
        g_currents[u] = g_groups[u] = &g_lives[u];
    }
    g_packed = -1;
}
