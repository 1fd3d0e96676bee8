// Bounded fuzz smoke tests of what the integrator reads from outside: its stream decoders (mutated
// streams decode within their input and their records, or are refused) and its data files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "instruments/analyzers/integrator/data_file.h"
#include "link/simmodules/integrator/integrator_code.h"
#include "link/simmodules/integrator/integrator_wire.h"

namespace {

// Encodes 64 made-up records into a stamp stream and a data stream, feeds mutations of both to
// both decoders, then checks that the untouched streams restore the records exactly.
TEST(IntegratorFuzz, MutatedStreamsStayInsideTheirRecords) {
    constexpr std::size_t kCount = 64;
    std::vector<std::uint8_t> records(kCount * INTEG_HOST_RECORD);
    for (std::size_t k = 0; k < kCount; ++k) {
        std::uint8_t* r = records.data() + k * INTEG_HOST_RECORD;
        // Every seventh record has other flags, and the stamp bytes below grow at different speeds
        // and wrap, so neighbouring records differ in varying ways.
        r[IREC_FLAGS] = static_cast<std::uint8_t>(k % 7 == 0 ? 0x42 : 1);
        r[IREC_STAMP] = static_cast<std::uint8_t>(k * 37);
        r[IREC_STAMP + 1] = static_cast<std::uint8_t>(k * k);
        r[IREC_STAMP + 2] = static_cast<std::uint8_t>(k / 9);
        r[IREC_STATUS + (k & 1)] = static_cast<std::uint8_t>(k);
        // The step runs from 1 to 5 with k, so some records are densely filled and others keep
        // zero bytes in between.
        for (int b = 0; b < INTEG_DATA_BYTES; b += 1 + static_cast<int>(k % 5)) r[IREC_DATA + b] = static_cast<std::uint8_t>(k + b);
    }
    std::vector<std::uint8_t> stamps, data;
    INTEG_EncodeStamps(records.data(), INTEG_HOST_RECORD, kCount, &stamps);
    INTEG_EncodeData(records.data(), INTEG_HOST_RECORD, kCount, &data);
    const std::vector<std::string> seeds{std::string(stamps.begin(), stamps.end()), std::string(data.begin(), data.end())};
    fuzz::Mutator mutator(8221, seeds);
    const int ran = fuzz::Run(mutator, seeds, {3000, std::chrono::seconds(5)}, [](const std::string& input) {
        const std::vector<std::uint8_t> in(input.begin(), input.end());
        // The output has room for exactly kCount records, so a decoder that writes past them
        // leaves the buffer.
        std::vector<std::uint8_t> out(kCount * INTEG_HOST_RECORD);
        for (auto decode : {INTEG_DecodeStamps, INTEG_DecodeData}) {
            const long used = decode(in.data(), in.size(), out.data(), INTEG_HOST_RECORD, kCount);
            // A refusal returns -1, which passes too because the comparison is signed; with an
            // unsigned size it would count as a huge value.
            ASSERT_LE(used, static_cast<long>(in.size()));
        }
    });
    EXPECT_GT(ran, 2);
    // The seeds themselves decode to the records.
    std::vector<std::uint8_t> back(kCount * INTEG_HOST_RECORD);
    // Each decoder fills only its own fields of the shared buffer, so the comparison holds only
    // after both have run.
    ASSERT_EQ(INTEG_DecodeStamps(stamps.data(), stamps.size(), back.data(), INTEG_HOST_RECORD, kCount),
              static_cast<long>(stamps.size()));
    ASSERT_EQ(INTEG_DecodeData(data.data(), data.size(), back.data(), INTEG_HOST_RECORD, kCount),
              static_cast<long>(data.size()));
    EXPECT_EQ(back, records);
    // Cut short: refused.
    EXPECT_EQ(INTEG_DecodeData(data.data(), data.size() - 1, back.data(), INTEG_HOST_RECORD, kCount), -1);
}

TEST(IntegratorFuzz, MutatedDataFilesAreReadWithinThemselves) {
    std::vector<std::uint8_t> seed(INTEG_FILE_HEAD + 6 * INTEG_FILE_RECORD);
    IntegFileHead h;
    h.count = 6;
    h.doubleFlag = 1;
    // Six records with two samples each are numbered 0 to 11.
    h.last = 11;
    INTEG_PutFileHead(h, seed.data());
    for (int k = 0; k < 6; ++k) {
        IntegSample s;
        s.time = 100u * static_cast<unsigned>(k);
        s.data[k] = 0x55;
        INTEG_PutFileRecord(s, seed.data() + INTEG_FILE_HEAD + k * INTEG_FILE_RECORD);
    }
    const std::vector<std::string> seeds{std::string(seed.begin(), seed.end())};
    fuzz::Mutator mutator(4431, seeds);
    const int ran = fuzz::Run(mutator, seeds, {2000, std::chrono::seconds(5)}, [](const std::string& input) {
        const std::vector<std::uint8_t> bytes(input.begin(), input.end());
        IntegFileHead head;
        // Refusing a damaged head is a valid outcome; only accepted heads have to keep their
        // promise below.
        if (!INTEG_ParseFileHead(bytes.data(), bytes.size(), &head)) return;
        IntegSample s;
        // The count is widened before the shift, so doubling a large mutated count cannot
        // overflow.
        const std::int64_t samples = std::int64_t{head.count} << head.doubleFlag;
        // Every sample the head announces must be readable; the limit of 64 keeps a large count
        // from using up the time.
        for (std::int64_t n = 0; n < samples && n < 64; ++n) ASSERT_TRUE(INTEG_FileSample(bytes, head, n, &s));
        // The first number past the end is tested whatever the count, even when the loop stopped
        // early.
        ASSERT_FALSE(INTEG_FileSample(bytes, head, samples, &s));
    });
    EXPECT_GT(ran, 2);
}

}  // namespace
