// Bounded fuzzing of what the trace modules answer: counter replies of every shape and raw
// records of any content keep the numbering within the memory and the reads within the cache.
#include <gtest/gtest.h>

#include <algorithm>

#include "../fuzz_support.h"
#include "module_bus_fixture.h"

namespace {

using ModuleBusFuzz = ModuleBusFixture;

TEST_F(ModuleBusFuzz, CounterRepliesAndRecordsStayInTheirBounds) {
    Start("21,21");
    const std::uint32_t m = Bus().hwRecords;
    // status, mode, counter low word, high byte, then records.
    const std::vector<std::string> seeds = {std::string("\x10\x00\x11\x00\x00", 5) + std::string(64, '\x01'),
                                            std::string("\x00\x01\xFF\xFF\x81", 5) + std::string(32, '\xFF'),
                                            std::string("\x18\x02\x00\x00\x80", 5)};
    fuzz::Mutator mutator(47, seeds);
    const int ran = fuzz::Run(mutator, seeds, {2000, std::chrono::milliseconds(3000)}, [&](const std::string& in) {
        std::string bytes = in;
        bytes.resize(std::max<std::size_t>(bytes.size(), 5), '\0');
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
        ANA_Settings().fifoMode = static_cast<std::uint8_t>(b[1] % 3);
        for (int slot : {0, 1}) Counter(slot, b[0], static_cast<std::uint16_t>(b[2] | b[3] << 8), b[4]);
        ANA_RecordingOff();
        // The records behind the write pointer the counter gives.
        std::uint32_t records = 0;
        ANA_ReadTraceCounter(&records, 0);
        for (std::size_t at = 5, k = 0; at + 16 <= bytes.size(); at += 16, ++k)
            for (int slot : {0, 1})
                LINK_TraceModelWriteRecord(slot, static_cast<std::uint32_t>((Bus().writePointer + m - k) % m), b + at);
        ASSERT_EQ(Live()->queryState(0), 1);
        ASSERT_LE(Bus().taken, m);
        ASSERT_LT(Bus().writePointer, m);
        const std::int32_t first = *Live()->firstRecord, last = *Live()->lastRecord;
        ASSERT_LE(std::int64_t{last} - first + 1, std::int64_t{m});
        TraceRecord r;
        for (std::int32_t n = first; n <= last && n < first + 200; ++n) Live()->readRecord(n, &r);
        for (std::int32_t n = std::max(first, last - 200); n <= last; ++n) Live()->readRecord(n, &r);
    });
    EXPECT_GT(ran, static_cast<int>(seeds.size()));
}

}  // namespace
