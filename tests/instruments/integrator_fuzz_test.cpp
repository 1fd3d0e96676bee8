// Bounded fuzz smoke test of the integrator's stream decoders: mutated streams decode within
// their input and their records, or are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "link/simmodules/integrator/integrator_code.h"
#include "link/simmodules/integrator/integrator_wire.h"

namespace {

TEST(IntegratorFuzz, MutatedStreamsStayInsideTheirRecords) {
    constexpr std::size_t kCount = 64;
    std::vector<std::uint8_t> records(kCount * INTEG_HOST_RECORD);
    for (std::size_t k = 0; k < kCount; ++k) {
        std::uint8_t* r = records.data() + k * INTEG_HOST_RECORD;
        r[IREC_FLAGS] = static_cast<std::uint8_t>(k % 7 == 0 ? 0x42 : 1);
        r[IREC_STAMP] = static_cast<std::uint8_t>(k * 37);
        r[IREC_STAMP + 1] = static_cast<std::uint8_t>(k * k);
        r[IREC_STAMP + 2] = static_cast<std::uint8_t>(k / 9);
        r[IREC_STATUS + (k & 1)] = static_cast<std::uint8_t>(k);
        for (int b = 0; b < INTEG_DATA_BYTES; b += 1 + static_cast<int>(k % 5)) r[IREC_DATA + b] = static_cast<std::uint8_t>(k + b);
    }
    std::vector<std::uint8_t> stamps, data;
    INTEG_EncodeStamps(records.data(), INTEG_HOST_RECORD, kCount, &stamps);
    INTEG_EncodeData(records.data(), INTEG_HOST_RECORD, kCount, &data);
    const std::vector<std::string> seeds{std::string(stamps.begin(), stamps.end()), std::string(data.begin(), data.end())};
    fuzz::Mutator mutator(8221, seeds);
    const int ran = fuzz::Run(mutator, seeds, {3000, std::chrono::seconds(5)}, [](const std::string& input) {
        const std::vector<std::uint8_t> in(input.begin(), input.end());
        std::vector<std::uint8_t> out(kCount * INTEG_HOST_RECORD);
        for (auto decode : {INTEG_DecodeStamps, INTEG_DecodeData}) {
            const long used = decode(in.data(), in.size(), out.data(), INTEG_HOST_RECORD, kCount);
            ASSERT_LE(used, static_cast<long>(in.size()));
        }
    });
    EXPECT_GT(ran, 2);
    // The seeds themselves decode to the records.
    std::vector<std::uint8_t> back(kCount * INTEG_HOST_RECORD);
    ASSERT_EQ(INTEG_DecodeStamps(stamps.data(), stamps.size(), back.data(), INTEG_HOST_RECORD, kCount),
              static_cast<long>(stamps.size()));
    ASSERT_EQ(INTEG_DecodeData(data.data(), data.size(), back.data(), INTEG_HOST_RECORD, kCount),
              static_cast<long>(data.size()));
    EXPECT_EQ(back, records);
    // Cut short: refused.
    EXPECT_EQ(INTEG_DecodeData(data.data(), data.size() - 1, back.data(), INTEG_HOST_RECORD, kCount), -1);
}

}  // namespace
