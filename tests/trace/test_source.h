// An in-memory trace source whose records the test builds: program fetches with their marks and
// time stamps, and data accesses, numbered from 1.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "trace/analysis/stat_context.h"
#include "trace/source.h"

// Turns a vector of records into a TraceSource that trace code can read without hardware. The
// source holds pointers to the object's own members, so the object must stay in place while it is
// in use. Read gets no instance argument and finds its records through Current(), so the object
// constructed last answers reads made through any source.
struct TestRecord {
    std::uint32_t address;
    std::uint64_t time;
    std::uint8_t marks = 0;
    bool fetch = true;
    std::uint32_t data = 0;
    bool write = false;
    std::uint32_t cycles = 0;   // further cycle flags
};

class TestSource {
public:
    static TestSource*& Current() {
        static TestSource* s = nullptr;
        return s;
    }
    explicit TestSource(std::vector<TestRecord> records) : records_(std::move(records)) {
        Current() = this;
        last_ = static_cast<std::int32_t>(records_.size());
        source_ = TraceSource{1, TRACE_KIND_ANALYZER, 0, &first_, &last_, &ref_, Read, Query, &current_,
                              &currentSet_, nullptr, &zero_, &refTime_, &firstTime_, &lastTime_, &marks_,
                              &marksFlag_, &users_, &capacity_, &prep_, &size_};
    }
    ~TestSource() {
        TRACE_ReleaseRecordBitmap(&source_);
        // A newer object may have taken over Current(), and its registration must survive this
        // destructor.
        if (Current() == this) Current() = nullptr;
    }
    TraceSource* source() { return &source_; }
    // A source whose records carry no time stamps.
    void WithoutTimeStamps() { source_.viewFlags |= 1; }
    std::vector<TestRecord>& records() { return records_; }
    // Call after adding or removing entries through records(): Read checks numbers against last_,
    // not the vector's size.
    void Resize() { last_ = static_cast<std::int32_t>(records_.size()); }
    bool withoutBitmap = false;

private:
    static void Read(std::int32_t n, TraceRecord* out) {
        std::memset(out, 0, sizeof *out);
        out->time = TRACE_NO_TIME;
        out->laneMask = -1;
        const TestSource* s = Current();
        // Numbers outside 1..last_ yield a zeroed record with TRACE_NO_TIME and a laneMask of -1.
        if (n < 1 || n > s->last_) return;
        const TestRecord& r = s->records_[static_cast<std::size_t>(n - 1)];
        out->time = r.time;
        out->width = 2;
        out->cycleClass = (r.fetch ? TRACE_CYCLE_PROGRAM : (TRACE_CYCLE_DATA | (r.write ? TRACE_CYCLE_WRITE : 0))) | r.cycles;
        out->address = out->logicalAddress = AddressValue{r.address, r.fetch ? TRACE_ACCESS_P : TRACE_ACCESS_D};
        out->status[TRACE_FLAG_BYTE] = r.marks;
        out->laneMask = 3;
        // High byte first: data 0x1234 gives 0x12, then 0x34. Bits above the low 16 are dropped,
        // matching the width of 2.
        out->data[0] = static_cast<std::uint8_t>(r.data >> 8);
        out->data[1] = static_cast<std::uint8_t>(r.data);
    }
    static int Query(int) { return 0; }

    std::vector<TestRecord> records_;
    std::int32_t first_ = 1, last_ = 0, ref_ = 0, current_ = 0, currentSet_ = 0;
    std::uint64_t zero_ = TRACE_NO_TIME, refTime_ = TRACE_NO_TIME, firstTime_ = TRACE_NO_TIME, lastTime_ = TRACE_NO_TIME;
    std::uint8_t* marks_ = nullptr;
    std::uint8_t marksFlag_ = 0;
    std::uint32_t users_ = 0, capacity_ = 0x1000, prep_ = 0, size_ = 0;
    TraceSource source_{};
};
