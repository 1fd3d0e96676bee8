#include "trace/cts/cts_format.h"

#include <algorithm>
#include <cstdio>

#include "core/timing.h"
#include "sym/sym.h"
#include "trace/cts/cts_internal.h"
#include "trace/cts/cts_nesting.h"
#include "trace/cts/cts_walk.h"
#include "views/list.h"

namespace cts {

namespace {

// The entries and exits of the processed trace, by record.
std::vector<BlockItem>::const_iterator ItemAt(std::int32_t record) {
    const std::vector<BlockItem>& items = ProcessedCalls();
    return std::lower_bound(items.begin(), items.end(), record,
                            [](const BlockItem& item, std::int32_t r) { return item.record < r; });
}
std::uint8_t CallBits(const BlockItem& item) { return item.kind & (ITEM_ENTRY | ITEM_EXIT); }

constexpr std::uint32_t kFlowCall = 0x40;     // the decoder's flow flag of a subroutine call
constexpr std::int32_t kCallSearch = 64;      // records searched back from an entry for its call

// The first fetch of the call instruction that entered the function at `entry`, searched from
// `from` on; none (kNoTimeTo) for an entry no call made.
std::int32_t CallRecord(const TraceSource* source, std::int32_t from, std::int32_t entry) {
    Walker walk(source);
    Instruction in{};
    std::int32_t call = kNoTimeTo;
    for (std::int32_t at = std::max(from, entry - kCallSearch); walk.Next(at, entry, &in) && in.record < entry; at = in.next) {
        call = (in.flow & kFlowCall) ? in.record : kNoTimeTo;
        if (in.next <= at) break;
    }
    return call;
}

// The entries of the calls open at the record (entered before it, not left before it), outermost first.
std::vector<std::int32_t> OpenCalls(std::int32_t record) {
    std::vector<std::int32_t> open;
    int closed = 0;
    const auto begin = ProcessedCalls().begin();
    for (auto it = ItemAt(record); it != begin;) {
        --it;
        const std::uint8_t bits = CallBits(*it);
        if (bits == ITEM_EXIT) ++closed;
        else if (bits == ITEM_ENTRY && closed > 0) --closed;
        else if (bits == ITEM_ENTRY) open.push_back(it->record);
    }
    std::reverse(open.begin(), open.end());
    return open;
}

// The record of the exit that leaves the call entered at the record, or none within the trace.
std::int32_t ExitOf(std::int32_t entry) {
    int depth = 0;
    const auto end = ProcessedCalls().end();
    for (auto it = ItemAt(entry + 1); it != end; ++it) {
        const std::uint8_t bits = CallBits(*it);
        if (bits == ITEM_ENTRY) ++depth;
        if (bits == ITEM_EXIT && depth-- == 0) return it->record;
    }
    return kTraceEnd;
}

// A statistics mark: the symbol at its value and the value.
std::string StatMarkText(std::uint32_t value) {
    constexpr char kMarkGlyph = '>';
    char symbol[300] = {};
    SYM_FormatAccessSymbol(symbol, value, 1, 0);
    char text[340];
    std::snprintf(text, sizeof text, "%c%s (%08X) ", kMarkGlyph, symbol, value);
    return text;
}

// A walk forward through the records, putting out the lines the folds show.
class LineWalker {
public:
    LineWalker(std::uint32_t deadline, std::vector<DisplayLine>& out) : deadline_(deadline), out_(out) {}
    bool Expired() {
        if (!expired_ && static_cast<std::int32_t>(HOST_GetTickCount() - deadline_) >= 0) expired_ = true;
        return expired_;
    }
    // The lines of the records from `from` up to (not including) `to`, at most `max` of them;
    // only the last `keep` are kept (0 all).
    void Run(std::int32_t from, std::int32_t to, std::size_t max, std::size_t keep = 0) {
        const State& s = *Current();
        source_ = s.source;
        keep_ = keep;
        for (std::int32_t e : OpenCalls(from)) {
            const Node* n = FindNode(e, FIND_AT);
            Open(e, n && (n->fold & FOLD_COLLAPSED), n && (n->flags & NODE_EXCEPTION));
        }
        if (const Node* n = FindNode(from, FIND_BEFORE)) owner_ = n->fold, ownerSet_ = true;
        std::int32_t r = from;
        bool atNode = false;   // r is the record of the node put out last
        while (r < to && out_.size() < max && !Expired()) {
            // A collapsed call shows nothing up to its exit: straight there.
            if (collapsed_ > 0) {
                const auto first = std::find_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.collapsed; });
                const std::int32_t exit = ExitOf(first->entry);
                if (exit == kTraceEnd || exit >= to) return;
                calls_.erase(first, calls_.end());
                collapsed_ = 0;
                if (const Node* x = FindNode(exit, FIND_AT)) owner_ = x->fold, ownerSet_ = true;
                r = exit;
                atNode = true;
                continue;
            }
            const Node* n = FindNode(atNode ? r + 1 : r, FIND_FROM);
            const std::int32_t next = n ? n->record : s.last + 1;
            const std::uint8_t flags = n ? n->flags : 0;
            const Node node = n ? *n : Node{};   // the queries below may release its block
            // A call shows its instruction where the calling function's lines show; its lines
            // are those of its record, in front of the entry.
            const std::int32_t call = (flags & NODE_ENTRY) && !(flags & NODE_EXCEPTION) && collapsed_ == 0 && CallerShowsLines()
                                          ? CallRecord(source_, r, next)
                                          : kNoTimeTo;
            if (call != kNoTimeTo && call < to) {
                if (!Records(r, call, max)) return;
                CallLines(call);
                if (!Records(call + 1, std::min(next, to), max)) return;
            } else if (!Records(r, std::min(next, to), max)) {
                return;
            }
            if (!n || next >= to) return;
            Put(node);
            r = next;
            atNode = true;
        }
    }

private:
    struct Call {
        std::int32_t entry;
        bool collapsed;
        bool exception;   // entered by an exception, not by a call
    };
    void Open(std::int32_t entry, bool collapsed, bool exception = false) {
        calls_.push_back({entry, collapsed, exception});
        collapsed_ += collapsed;
    }
    // Whether the function the walk is in shows its lines (outside every call: the node before).
    bool CallerShowsLines() {
        if (calls_.empty()) return ownerSet_ && (owner_ & FOLD_LINES);
        const Node* e = FindNode(calls_.back().entry, FIND_AT);
        return e && (e->fold & FOLD_LINES);
    }
    // The call instruction: its record line with the list's columns, then its disassembly.
    void CallLines(std::int32_t record) {
        TraceRecord rec;
        source_->readRecord(record, &rec);
        Node at{};
        at.record = record;
        at.address = static_cast<std::uint32_t>(rec.address.offset);
        Line(LINE_RECORD, at, Depth(), "");
        Line(LINE_INSTRUCTION, at, Depth(), "");
    }
    // A source line calls when the next node (a statistics mark passed over) is the entry of a
    // function it calls.
    bool Calls(const Node& line) {
        const Node* n = FindNode(line.record + 1, FIND_FROM);
        while (n && n->flags == NODE_STAT_MARK) n = FindNode(n->record + 1, FIND_FROM);
        return n && (n->flags & NODE_ENTRY) && !(n->flags & NODE_EXCEPTION);
    }
    void Close() {
        if (calls_.empty()) return;
        collapsed_ -= calls_.back().collapsed;
        calls_.pop_back();
    }
    int Depth() const { return static_cast<int>(calls_.size()); }

    void Line(std::uint16_t kind, const Node& n, int depth, std::string text, std::string marks = "    ", int number = 0) {
        out_.push_back({kind, n.record, n.address, depth, number, std::move(marks), std::move(text), kNoTimeTo});
        if (keep_ && out_.size() > 2 * keep_) out_.erase(out_.begin(), out_.end() - static_cast<std::ptrdiff_t>(keep_));
    }
    void Values(const Node& n, const std::vector<std::string>& values, const char* prefix = "") {
        for (const std::string& v : values) Line(LINE_VALUE, n, Depth() + 1, prefix + v);
    }

    // The records of the node put out last that its folds show: the instructions, or all cycles;
    // before the first node every record. False when the deadline passed.
    bool Records(std::int32_t from, std::int32_t to, std::size_t max) {
        if (collapsed_ > 0 || (ownerSet_ && !(owner_ & (FOLD_INSTRUCTIONS | FOLD_CYCLES)))) return true;
        for (std::int32_t q = from; q < to && out_.size() < max; ++q) {
            if ((q - from) % 256 == 255 && Expired()) return false;
            TraceRecord rec;
            source_->readRecord(q, &rec);
            if (ownerSet_ && !(owner_ & FOLD_CYCLES) && !TRACE_IsFetch(rec)) continue;
            Node plain{};
            plain.record = q;
            plain.address = static_cast<std::uint32_t>(rec.address.offset);
            Line(LINE_RECORD, plain, Depth(), "");
        }
        return true;
    }

    void Put(const Node& n) {
        const bool entry = n.flags & NODE_ENTRY, exit = n.flags & NODE_EXIT;
        const std::string name = FunctionName(n.address);
        if (collapsed_ == 0) {
            if (n.flags & NODE_EXCEPTION) Line(LINE_EXCEPTION, n, Depth(), "interrupt");
            if (n.flags & NODE_STAT_MARK) {
                Node at = n;
                at.address = n.statValue;
                Line(LINE_STAT_MARK, at, Depth(), StatMarkText(n.statValue));
            }
        }
        // A mark alone leaves the folds of the records around it to the node before.
        if (n.flags == NODE_STAT_MARK) return;
        if (collapsed_ == 0) {
            if (entry) {
                Line(LINE_ENTRY, n, Depth(), name, ListMarks(n));
                Values(n, n.params);
            }
        }
        if (entry && !exit) Open(n.record, n.fold & FOLD_COLLAPSED, n.flags & NODE_EXCEPTION);
        if ((n.flags & NODE_LINE) && !exit && collapsed_ == 0 && (n.fold & FOLD_LINES)) {
            Values(n, n.before);
            int number = 0;
            const std::string text = SourceText(n.address, &number);
            Line(LINE_SOURCE, n, Depth(), text, ListMarks(n, true), number);
            Values(n, n.after, "-> ");
            if (!Calls(n)) Line(LINE_LINE_END, n, Depth(), "", ListMarks(n, true));
        }
        if (exit) {
            const bool shown = collapsed_ == 0;
            const bool called = !calls_.empty() && !calls_.back().exception;
            if (!entry) Close();
            if (shown && collapsed_ == 0) {
                Line(LINE_EXIT, n, Depth(), name + " exit" + (n.returns.empty() ? "" : " = " + Joined(n.returns)));
                if (called && !entry && CallerShowsLines()) Line(LINE_RETURN, n, Depth(), "");
            }
        }
        owner_ = n.fold;
        ownerSet_ = true;
    }

    std::uint32_t deadline_;
    bool expired_ = false;
    std::vector<DisplayLine>& out_;
    std::size_t keep_ = 0;
    const TraceSource* source_ = nullptr;
    std::vector<Call> calls_;
    int collapsed_ = 0;
    std::uint16_t owner_ = 0;   // the folds of the node whose records follow
    bool ownerSet_ = false;
};

// The record numbers stand on the first line of each record only; a line end or a return line
// between them counts as a line of its own. Then the lines with times get the record theirs
// run to.
void NumberOnce(std::vector<DisplayLine>& lines) {
    std::int32_t numbered = TRACE_NOT_GIVEN;
    for (DisplayLine& l : lines) {
        if (l.kind == LINE_LINE_END || l.kind == LINE_RETURN) numbered = TRACE_NOT_GIVEN;
        if (!(l.kind & LINE_NUMBERED)) continue;
        if (l.record != numbered) {
            numbered = l.record;
            continue;
        }
        l.kind = l.kind == LINE_RECORD ? std::uint16_t{LINE_REPEATED} : static_cast<std::uint16_t>(l.kind & ~LINE_NUMBERED);
    }
    std::int32_t next = kNoTimeTo;
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
        if (IsEntry(l->kind)) l->timeTo = l->record;
        if (!TimedToNext(l->kind)) continue;
        l->timeTo = next;
        next = l->record;
    }
}

}  // namespace

// Lines built beyond those asked for, for the times of the last ones.
constexpr std::size_t kTimeLookahead = 64;

DisplayLines FormatNestingLines(std::int32_t record, int before, int after, std::int32_t through, std::uint32_t deadlineMs) {
    DisplayLines d;
    const State* s = Current();
    if (!s || s->end < s->start) return d;
    record = std::clamp(record, s->first, s->last);
    const std::uint32_t deadline = HOST_GetTickCount() + deadlineMs;
    // In front: from a start further back each round, until enough lines stand before the
    // record. A start within a collapsed call goes back to its entry, which alone shows.
    std::vector<DisplayLine> front;
    bool expired = false;
    if (before > 0) {
        std::int32_t from = record;
        constexpr int kMaxStep = 1 << 20;
        for (int step = before;; step = std::min(2 * step, kMaxStep)) {
            for (int i = 0; i < step && from > s->first; ++i) {
                // Without a node before it every record is a line of its own.
                const Node* n = FindNode(from, FIND_BEFORE);
                if (!n) {
                    from = static_cast<std::int32_t>(std::max<std::int64_t>(s->first, std::int64_t{from} - step));
                    break;
                }
                from = n->record;
            }
            for (std::int32_t e : OpenCalls(from)) {
                const Node* n = FindNode(e, FIND_AT);
                if (n && (n->fold & FOLD_COLLAPSED)) {
                    from = e;
                    break;
                }
            }
            front.clear();
            LineWalker w(deadline, front);
            w.Run(from, record, static_cast<std::size_t>(-1), static_cast<std::size_t>(before));
            expired = w.Expired();
            if (static_cast<int>(front.size()) >= before || from <= s->first || expired) break;
        }
        if (static_cast<int>(front.size()) > before) front.erase(front.begin(), front.end() - before);
    }
    d.lines = std::move(front);
    d.anchor = d.lines.size();
    const std::size_t wanted = d.anchor + static_cast<std::size_t>(std::max(0, after));
    if (!expired) {
        LineWalker w(deadline, d.lines);
        w.Run(record, std::min(through, s->last) + 1, wanted + kTimeLookahead);
        expired = w.Expired();
    }
    d.incomplete = expired;
    NumberOnce(d.lines);
    if (d.lines.size() > wanted) d.lines.resize(wanted);
    return d;
}

std::string FunctionName(std::uint32_t address) {
    const FunctionRecord* f = SYM_FindFunction(address);
    if (!f || !f->name) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", address);
        return text;
    }
    return std::string(f->name, f->nameLength);
}

std::string Joined(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& v : values) text += (text.empty() ? "" : ", ") + v;
    return text;
}

std::string SourceText(std::uint32_t address, int* number) {
    std::vector<std::pair<int, std::string>> lines;
    std::uint32_t end = 0;
    if (!LIST_SourceLines(address, &lines, &end) || lines.empty()) return "";
    if (number) *number = lines.back().first;
    const std::string& t = lines.back().second;
    const std::size_t from = t.find_first_not_of(" \t"), to = t.find_last_not_of(" \t\r");
    return from == std::string::npos ? "" : t.substr(from, to - from + 1);
}

}  // namespace cts
