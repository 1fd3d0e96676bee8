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
    // Taken after the set-up, since detection fills it in; for two modules of type 21 it is
    // 0x20000, and it serves below both as the modulus and as the upper bound.
    const std::uint32_t m = Bus().hwRecords;
    // status, mode, counter low word, high byte, then records.
    const std::vector<std::string> seeds = {std::string("\x10\x00\x11\x00\x00", 5) + std::string(64, '\x01'),
                                            std::string("\x00\x01\xFF\xFF\x81", 5) + std::string(32, '\xFF'),
                                            std::string("\x18\x02\x00\x00\x80", 5)};
    fuzz::Mutator mutator(47, seeds);
    const int ran = fuzz::Run(mutator, seeds, {2000, std::chrono::milliseconds(3000)}, [&](const std::string& in) {
        std::string bytes = in;
        // A mutated input may be shorter than the header, so zeros fill it up and b[0] to b[4] can
        // be read.
        bytes.resize(std::max<std::size_t>(bytes.size(), 5), '\0');
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
        ANA_Settings().fifoMode = static_cast<std::uint8_t>(b[1] % 3);
        // Both modules give the same reply, low byte first: the first seed's 0x11, 0x00 becomes
        // 0x0011.
        for (int slot : {0, 1}) Counter(slot, b[0], static_cast<std::uint16_t>(b[2] | b[3] << 8), b[4]);
        ANA_RecordingOff();
        // The records behind the write pointer the counter gives.
        std::uint32_t records = 0;
        // Called for the write pointer it leaves in Bus(); the count itself is not used.
        ANA_ReadTraceCounter(&records, 0);
        // The first 16 bytes go to the write pointer and each further block one record before it,
        // the same in both modules. Adding m first keeps the unsigned index from passing below
        // zero: pointer 0 with k = 1 gives m - 1. A rest under 16 bytes is dropped.
        for (std::size_t at = 5, k = 0; at + 16 <= bytes.size(); at += 16, ++k)
            for (int slot : {0, 1})
                LINK_TraceModelWriteRecord(slot, static_cast<std::uint32_t>((Bus().writePointer + m - k) % m), b + at);
        ASSERT_EQ(Live()->queryState(0), 1);
        ASSERT_LE(Bus().taken, m);
        ASSERT_LT(Bus().writePointer, m);
        const std::int32_t first = *Live()->firstRecord, last = *Live()->lastRecord;
        // Widened to 64 bits so that wild record numbers cannot overflow the subtraction; an empty
        // range, last = first - 1, counts as 0.
        ASSERT_LE(std::int64_t{last} - first + 1, std::int64_t{m});
        TraceRecord r;
        // Only the two ends are read, as reading up to m records for each input would take too
        // long. In a short range the loops overlap.
        for (std::int32_t n = first; n <= last && n < first + 200; ++n) Live()->readRecord(n, &r);
        for (std::int32_t n = std::max(first, last - 200); n <= last; ++n) Live()->readRecord(n, &r);
    });
    EXPECT_GT(ran, static_cast<int>(seeds.size()));
}

// The older module: any counter and any units, with and without the selective-trace index.
TEST_F(ModuleBusFuzz, OlderCountersUnitsAndSelectiveWalksStayInTheirBounds) {
    Start("18");
    // For this module the value counts 5-byte units: 0x10000 units are 0x4000 records of four.
    const std::uint32_t m = Bus().hwRecords;
    // status, selective flag, counter low word, then units.
    const std::vector<std::string> seeds = {std::string("\x10\x01\x10\x00", 4) + std::string(80, '\x09'),
                                            std::string("\x00\x01\xFF\x7F", 4) + std::string(40, '\xFF'),
                                            std::string("\x00\x00\x03\x40", 4)};
    fuzz::Mutator mutator(18, seeds);
    const int ran = fuzz::Run(mutator, seeds, {2000, std::chrono::milliseconds(3000)}, [&](const std::string& in) {
        std::string bytes = in;
        bytes.resize(std::max<std::size_t>(bytes.size(), 4), '\0');
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // Set directly, so no resource file has to be loaded to switch the selective walk.
        Bus().ploadSelective = b[1] & 1;
        Counter(0, b[0], static_cast<std::uint16_t>(b[2] | b[3] << 8), 0);
        ANA_RecordingOff();
        std::uint32_t units = 0;
        ANA_ReadTraceCounter(&units, 0);
        const std::uint32_t n = static_cast<std::uint32_t>((bytes.size() - 4) / TM_UNIT_BYTES);
        // Places the block so that its last unit lies at the write pointer: pointer 3 with 8 units
        // starts at m - 4.
        LINK_TraceModelWriteUnits(0, (Bus().writePointer + m + 1 - n) % m, b + 4, n);
        ASSERT_EQ(Live()->queryState(0), 1);
        ASSERT_LE(Bus().taken, m);
        const std::int32_t first = *Live()->firstRecord, last = *Live()->lastRecord;
        ASSERT_LE(std::int64_t{last} - first + 1, std::int64_t{m / TM_OLDER_UNITS});
        // The index holds record numbers while taken counts units, hence the division.
        for (std::uint32_t i : Bus().selectiveIndex) ASSERT_LT(i, Bus().taken / TM_OLDER_UNITS);
        TraceRecord r;
        for (std::int32_t k = first; k <= last && k < first + 100; ++k) Live()->readRecord(k, &r);
        for (std::int32_t k = std::max(first, last - 100); k <= last; ++k) Live()->readRecord(k, &r);
    });
    EXPECT_GT(ran, static_cast<int>(seeds.size()));
}

}  // namespace
