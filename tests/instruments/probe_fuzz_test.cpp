// Bounded fuzz smoke tests of what the probe device and the probe trace method read from outside:
// analyzer data files (plain and packed) and the packed uploads' column code.
#include "probe_fixture.h"

#include <fstream>
#include <iterator>

#include "fuzz_support.h"
#include "instruments/analyzers/probe_method.h"
#include "instruments/probe/probe_file.h"
#include "link/column_code.h"

namespace {

// Both file tests start from the same two recordings, so their mutations begin at files the loader
// accepts and get past its first checks. Seeds uses ASSERT macros, which only leave Seeds itself;
// callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
class ProbeFuzz : public ProbeFixture {
protected:
    // A double-rate recording saved plain and packed.
    void Seeds(std::vector<std::string>* seeds) {
        Start();
        ASSERT_EQ(Run("Analyzer.SIZE 40."), "");
        ASSERT_EQ(Run("Analyzer.Mode 200MHZ"), "");
        ASSERT_EQ(Run("Analyzer.Arm"), "");
        // The levels count 0 to 39, one step each 1280 time units, so neighbouring steps differ
        // and the records are not all alike.
        for (int k = 0; k < 40; ++k) LINK_ProbeModelLines(static_cast<std::uint64_t>(k) * 1280, static_cast<std::uint64_t>(k));
        ASSERT_EQ(Run("Analyzer.OFF"), "");
        ASSERT_EQ(Run("Analyzer.SAVE " + dir + "fz.ad"), "");
        ASSERT_EQ(Run("Analyzer.SAVE " + dir + "fzp.ad /PACK"), "");
        for (const char* name : {"fz.ad", "fzp.ad"}) {
            std::ifstream in(dir + name, std::ios::binary);
            seeds->emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_GT(seeds->back().size(), 8u);
        }
    }
};

TEST_F(ProbeFuzz, MutatedDataFilesAreReadWithinThemselves) {
    std::vector<std::string> seeds;
    ASSERT_NO_FATAL_FAILURE(Seeds(&seeds));
    fuzz::Mutator mutator(5310, seeds);
    const int ran = fuzz::Run(mutator, seeds, {300, std::chrono::seconds(5)}, [](const std::string& input) {
        try {
            ZB_CloseFile();
            ZB_LoadFileBytes(std::vector<std::uint8_t>(input.begin(), input.end()));
        } catch (...) {
            // A load that throws is an accepted outcome for a mutated file; only files that load
            // go on to the reads below.
            return;
        }
        ProbeSource* f = ZB_FileSource();
        ProbeRecord r{};
        const std::int64_t first = *f->first, last = *f->last;
        // A mutated header may claim a huge range, so at most 200 records are read. The 64-bit
        // counter keeps first + 200 and the last ++n from overflowing near the 32-bit limits.
        for (std::int64_t n = first; n <= last && n < first + 200; ++n) {
            f->read(static_cast<std::int32_t>(n), &r);
            ZB_LineValue(r, static_cast<int>(n & 1023));
        }
    });
    EXPECT_GT(ran, 2);
}

// The probe trace method reads the same files through its trace source, sub-samples and bus
// decoding included.
TEST_F(ProbeFuzz, MutatedDataFilesLoadedByTheTraceMethodAreReadWithinThemselves) {
    std::vector<std::string> seeds;
    ASSERT_NO_FATAL_FAILURE(Seeds(&seeds));
    PROBE_Reset(0);
    TraceSource* file = &PROBE_Module().file;
    fuzz::Mutator mutator(5311, seeds);
    const int ran = fuzz::Run(mutator, seeds, {300, std::chrono::seconds(5)}, [&](const std::string& input) {
        {
            // The block ends the method's user scope before any record is read, so the reads below
            // run outside it.
            ZbUserScope user(ZB_USER_METHOD);
            try {
                ZB_CloseFile();
                ZB_LoadFileBytes(std::vector<std::uint8_t>(input.begin(), input.end()));
            } catch (...) {
                return;
            }
        }
        if (file->queryState(0) != 1) return;
        TraceRecord r{};
        const std::int64_t first = *file->firstRecord, last = *file->lastRecord;
        for (std::int64_t n = first; n <= last && n < first + 200; ++n) file->readRecord(static_cast<std::int32_t>(n), &r);
    });
    EXPECT_GT(ran, 2);
}

TEST_F(ProbeFuzz, MutatedColumnCodeStaysInsideItsColumns) {
    std::vector<std::uint8_t> plain(5 * 300);
    // Column 0 holds row / 8, rising from 0 to 37 in runs of eight; the other four columns are
    // constant 7.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i % 5 == 0 ? i / 40 : 7);
    std::vector<std::uint8_t> packed;
    std::uint8_t last = 0;
    // The last byte carries over from column to column, so unpacking must take the columns in the
    // same order, also starting from 0.
    for (int c = 0; c < 5; ++c) LINK_PackColumn(plain.data() + c, 300, 5, &last, &packed);
    const std::string seed(packed.begin(), packed.end());
    fuzz::Mutator mutator(77, {seed});
    const int ran = fuzz::Run(mutator, {seed}, {2000, std::chrono::seconds(5)}, [](const std::string& input) {
        std::vector<std::uint8_t> out(5 * 300);
        std::uint8_t prev = 0;
        std::size_t at = 0;
        const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
        for (int c = 0; c < 5; ++c) {
            const long used = LINK_UnpackColumn(in + at, input.size() - at, out.data() + c, 300, 5, &prev);
            // After a refused column the start of the next one is unknown, so the rest is not
            // tried.
            if (used < 0) break;
            at += static_cast<std::size_t>(used);
        }
    });
    EXPECT_GT(ran, 2);
}

}  // namespace
