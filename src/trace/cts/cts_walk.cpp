/*
 * Cuts a stretch of bus records into instructions, one per call: it looks for a fetch, gathers the
 * words that follow it, has them decoded through the decoder's shared state and collects the data
 * cycles up to the next fetch. The caller goes on from the next record it gets back. Records are
 * read through a small cache in the walker.
 */
#include "trace/cts/cts_walk.h"

#include <cstring>

#include "cpu/dis.h"

namespace cts {

namespace {
// The flows that leave an instruction elsewhere than at the next one: direct, conditional and
// indirect transfers, returns and calls.
constexpr std::uint32_t kTransfers = 0x5F;
}  // namespace

// The reference holds until a record in the same slot is read: records 3 and 19 share slot 3.
const TraceRecord& Walker::At(std::int32_t n) {
    const int slot = static_cast<int>(static_cast<std::uint32_t>(n) % kCache);
    if (!valid_[slot] || cached_[slot] != n) {
        source_->readRecord(n, &cache_[slot]);
        cached_[slot] = n;
        valid_[slot] = true;
    }
    return cache_[slot];
}

bool Walker::Next(std::int32_t position, std::int32_t end, Instruction* out) {
    std::int32_t n = position;
    while (n < end && !TRACE_IsFetch(At(n))) ++n;
    if (n >= end) return false;
    out->record = n;
    out->address = At(n).address.offset;
    std::memset(out->code, 0, sizeof out->code);
    // The words fetched in a row from the instruction's address on.
    std::uint32_t fetched = 0;
    for (std::int32_t m = n; m < end && fetched < kMaxCode; ++m) {
        const TraceRecord& r = At(m);
        if (!TRACE_IsFetch(r) || r.address.offset != out->address + fetched) break;
        const std::uint32_t word = TRACE_DataValue(r);
        out->code[fetched] = static_cast<std::uint8_t>(word >> 8);
        out->code[fetched + 1] = static_cast<std::uint8_t>(word);
        fetched += 2;
    }
    DisDecodeState& d = DIS_State();
    d.code = out->code;
    DIS_DecodeH8();
    // Fetches that break off early cut the instruction: 4 bytes decoded with 2 fetched give 2.
    out->length = d.length < fetched ? d.length : fetched;
    out->flow = d.flow | (d.invalid ? DIS_FLOW_INVALID : 0);
    out->target = (out->flow & (DIS_FLOW_BRA | DIS_FLOW_BCC)) ? d.target : 0;
    if (out->target == 0 && (out->flow & (DIS_FLOW_BRA | DIS_FLOW_BCC))) {
        for (int i = 0; i < 3 && out->target == 0; ++i) out->target = DIS_OperandTarget(i, out->address);
    }
    out->cycleCount = 0;
    // Only the instruction's own words are skipped; a word fetched ahead ends the scan at once.
    std::int32_t m = n + static_cast<std::int32_t>(out->length / 2);
    for (; m < end; ++m) {
        const TraceRecord& r = At(m);
        if (TRACE_IsFetch(r)) break;
        // Goes on instead of stopping, so that next still lands on the following fetch; cycles
        // past the 32nd are dropped.
        if (out->cycleCount == kMaxCycles) continue;
        Cycle& c = out->cycles[out->cycleCount++];
        c.address = r.address.offset;
        c.width = r.width ? r.width : 1;
        c.write = (r.cycleClass & TRACE_CYCLE_WRITE) != 0;
        c.known = r.laneMask >= 0;
        c.value = TRACE_DataValue(r);
    }
    out->next = m;
    out->exceptionAfter = m < end && !(out->flow & kTransfers) && At(m).address.offset != out->address + out->length;
    return true;
}

}  // namespace cts
