// The recorder's log expanded into bus cycles: what a decoded instruction fetched comes from its
// entry, every other access from its item, and each access's time from its place among the
// direct accesses since the log began, one step apart within each span of time the owner granted.
#include <algorithm>
#include <vector>

#include "cpu/iss_internal.h"

namespace iss {

namespace {

// A span of the log's time: the direct accesses after start (counted from the log's beginning)
// end at time + (j - start) * step, up to the next span's start.
struct Span {
    std::uint64_t start, time, step;
};
// While the log holds items: the spans before the recorder's own time and step, and where that
// one starts. Spans beyond the last few are not kept: the log is expanded instead.
std::vector<Span> g_spans;
std::uint64_t g_spanStart = 0;
constexpr std::size_t kSpans = 1024;
// Tables of decoded instructions that were forgotten while the log still named their entries.
std::vector<Decoded*> g_retired;

// The direct accesses of the recorder's own span: an access the routines served never counts down.
std::uint64_t Pending(const IssContext& c, const IssRecorder& r) {
    return r.consumed + (c.direct_left < r.grant_left ? r.grant_left - c.direct_left : 0);
}
bool LogEmpty(const IssRecorder& r) { return r.log_next == r.log && !r.log_lapped; }

const Decoded* EntryOf(std::uint64_t item) {
    return reinterpret_cast<const Decoded*>(static_cast<std::uintptr_t>(item & ~kLoggedNotRun));
}
bool IsEntry(std::uint64_t item) { return (item & (kLoggedAccess | kLoggedNotRun)) == 0; }

// Appends a cycle; false once a ring that stops when full has stopped (the rest is not kept).
bool Put(IssRecorder& r, const IssBusCycle& cycle) {
    *r.next = cycle;
    if (++r.next != r.end) return true;
    r.wrap();
    return Ctx().recorder == &r;
}

// Passes over n cycles that later ones overwrite anyway, as their writes would have.
void Skip(IssRecorder& r, std::uint64_t n) {
    while (n) {
        const std::uint64_t passed = std::min(n, static_cast<std::uint64_t>(r.end - r.next));
        r.next += passed;
        n -= passed;
        if (r.next == r.end) r.wrap();
    }
}

// The log's items oldest first. After a lap the oldest ones that belong to an instruction whose
// entry was overwritten are passed over: their accesses count as lost.
class Items {
public:
    explicit Items(const IssRecorder& r) : r_(r) {
        // The newer lap may have gone past where the older one ended: nothing of it is left then.
        if (r.log_lapped && r.log_next < r.log_fill) {
            p_ = r.log_next, end_ = r.log_fill;
            while (p_ != end_ && !IsEntry(*p_)) ++p_;
            Settle();
        } else {
            p_ = r.log, end_ = r.log_next, second_ = true;
        }
    }
    bool Done() const { return p_ == end_; }
    std::uint64_t Peek() const { return *p_; }
    std::uint64_t Take() {
        const std::uint64_t item = *p_++;
        Settle();
        return item;
    }

private:
    // From the end of the older lap on to the newer one.
    void Settle() {
        if (p_ == end_ && !second_) p_ = r_.log, end_ = r_.log_next, second_ = true;
    }
    const IssRecorder& r_;
    const std::uint64_t* p_;
    const std::uint64_t* end_;
    bool second_ = false;
};

// The log's cycles in order as address, value and word, while visit answers true: an entry's
// fetches and those of the instructions that ran straight on behind it, up to the first one not
// on registers alone or a mark that the chain stopped there.
template <typename Visit>
void EachCycle(const IssContext& c, const IssRecorder& r, Visit visit) {
    const std::uint32_t mask = c.address_mask;
    auto fetches = [&](const Decoded* e) {
        for (unsigned k = 0; k < e->count; ++k)
            if (!visit((e->pc + 2 * k) & mask, e->words[k], r.fetch | 2)) return false;
        return true;
    };
    const auto notRun = [](const Decoded* e) { return reinterpret_cast<std::uintptr_t>(e) | kLoggedNotRun; };
    Items items(r);
    while (!items.Done()) {
        const std::uint64_t item = items.Take();
        if (item & kLoggedAccess) {
            const auto low = static_cast<std::uint32_t>(item);
            if (!visit(low >> 8, static_cast<std::uint32_t>(item >> 32), ((low & 0xF0) << 12) | ((low >> 1) & 7)))
                return;
            continue;
        }
        if (item & kLoggedNotRun) continue;   // a mark no instruction before it reached
        const Decoded* e = EntryOf(item);
        if (!items.Done() && items.Peek() == notRun(e)) {
            items.Take();
            continue;
        }
        if (!fetches(e)) return;
        while (e->count && RegistersOnly(e->words[0] >> 8)) {
            const Decoded* n = e->after;
            if (!items.Done() && items.Peek() == notRun(n)) {
                items.Take();
                break;
            }
            if (!n->count || !fetches(n)) return;
            e = n;
        }
    }
}

void Expand(IssContext& c, IssRecorder& r, std::uint64_t accesses) {
    std::uint64_t logged = 0;
    EachCycle(c, r, [&](std::uint32_t, std::uint32_t, std::uint32_t) { return ++logged, true; });
    // Accesses whose items a lap overwrote come first; of the rest, a ring that keeps its newest
    // cycles takes only as many as it holds.
    accesses = std::max(accesses, logged);
    std::uint64_t index = accesses - logged;   // the access before the log's first
    std::uint64_t keepFrom = 0;                // accesses up to this one are not written
    if (!r.keep_oldest) {
        const auto ring = static_cast<std::uint64_t>(r.end - r.begin);
        keepFrom = accesses > ring ? accesses - ring : 0;
    }
    Skip(r, std::max(index, keepFrom));
    std::vector<Span> spans = g_spans;
    spans.push_back({g_spanStart, r.time, r.step});
    std::size_t span = 0;
    EachCycle(c, r, [&](std::uint32_t address, std::uint32_t value, std::uint32_t word) {
        if (++index <= keepFrom) return true;
        while (span + 1 < spans.size() && spans[span + 1].start < index) ++span;
        const Span& t = spans[span];
        return Put(r, IssBusCycle{t.time + (index - t.start) * t.step, address, value, word, -1});
    });
}

// The log emptied; the recorder's time goes on behind its last access.
void Drop(IssContext& c, IssRecorder& r) {
    r.time += Pending(c, r) * r.step;
    r.consumed = 0;
    r.grant_left = c.direct_left;
    r.log_next = r.log;
    r.log_lapped = false;
    g_spans.clear();
    g_spanStart = 0;
    for (Decoded* table : g_retired) delete[] table;
    g_retired.clear();
}

}  // namespace

void MakeLogRoom(IssRecorder& r) {
    if (r.keep_oldest) {
        ISS_FlushRecords();
        return;
    }
    r.log_fill = r.log_next;
    r.log_next = r.log;
    r.log_lapped = true;
}

}  // namespace iss

namespace iss {

void SettleRecords(IssRecorder* r) {
    if (!r) return;
    r->consumed = Pending(Ctx(), *r);
    r->grant_left = 0;
}

void ForgetTable(const IssRecorder* r, Decoded* table) {
    if (r && !LogEmpty(*r)) g_retired.push_back(table);
    else delete[] table;
}

}  // namespace iss

void ISS_FlushRecords() {
    IssContext& c = iss::Ctx();
    IssRecorder* r = c.recorder;
    if (!r) return;
    if (!iss::LogEmpty(*r)) iss::Expand(c, *r, iss::g_spanStart + iss::Pending(c, *r));
    iss::Drop(c, *r);
}

void ISS_DropRecords() {
    IssContext& c = iss::Ctx();
    if (IssRecorder* r = c.recorder) iss::Drop(c, *r);
}

std::uint64_t ISS_RecordsPending() {
    const IssContext& c = iss::Ctx();
    return c.recorder ? iss::g_spanStart + iss::Pending(c, *c.recorder) : 0;
}

void ISS_RecorderGrant(std::uint64_t time, std::uint64_t step, std::uint32_t left) {
    IssContext& c = iss::Ctx();
    IssRecorder* r = c.recorder;
    if (!r) return;
    const std::uint64_t accesses = iss::Pending(c, *r);
    if (time == r->time + accesses * r->step && step == r->step) {
        r->consumed = accesses;   // the time goes on in the same span
    } else {
        if (iss::LogEmpty(*r) || iss::g_spans.size() >= iss::kSpans) {
            ISS_FlushRecords();
        } else {
            iss::g_spans.push_back({iss::g_spanStart, r->time, r->step});
            iss::g_spanStart += accesses;
        }
        r->time = time;
        r->step = step;
        r->consumed = 0;
    }
    r->grant_left = left;
}
