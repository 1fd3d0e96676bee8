// Bus definitions over raw samples that a small writer lays out as the line bitmap: which
// samples a definition takes as bus cycles and the address and data it reads from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "trace/display/disconfig.h"

namespace {

// Samples of the test: the levels of lines 0-511 and a time each.
struct Sample {
    std::vector<int> high;   // the lines at level 1
    std::uint64_t time;
};
std::vector<Sample> g_samples;

bool ReadSample(std::int32_t i, TraceRecord* out) {
    if (i < 0 || i >= static_cast<std::int32_t>(g_samples.size())) return false;
    std::memset(out, 0, sizeof *out);
    for (int line : g_samples[static_cast<std::size_t>(i)].high) {
        std::uint8_t* bytes = line < 256 ? out->raw : out->aux;
        bytes[(line % 256) / 8] = static_cast<std::uint8_t>(bytes[(line % 256) / 8] | (1u << (line % 8)));
    }
    out->time = g_samples[static_cast<std::size_t>(i)].time;
    return true;
}

DcLineList Lines(std::vector<int> lines, std::int32_t condition = DC_NONE) {
    DcLineList l;
    l.lines = std::move(lines);
    l.conditions.assign(l.lines.size(), condition);
    l.edges = condition == DC_FALLING || condition == DC_RISING;
    return l;
}

class DisConfig : public ::testing::Test {
protected:
    void SetUp() override { TRACE_ResetDisConfig(); }
    void TearDown() override { TRACE_ResetDisConfig(); }
    static TraceRecord Decode(std::int32_t n) {
        TraceRecord r{};
        TRACE_DecodeDisConfig(&r, n, ReadSample);
        return r;
    }
};

// A read cycle at each rising edge of line 10: address on lines 0-3, data on lines 16-23.
DcDefinition ReadCycle() {
    DcDefinition d;
    d.name = "rd";
    d.kind = DC_READ;
    d.strobe = Lines({10}, DC_RISING);
    d.address = Lines({0, 1, 2, 3});
    d.data = Lines({16, 17, 18, 19, 20, 21, 22, 23});
    return d;
}

TEST_F(DisConfig, ARisingStrobeMarksTheCyclesAndTheirAddressAndData) {
    g_samples = {{{}, 0}, {{10, 0, 2, 16, 23}, 10}, {{10, 1}, 20}, {{}, 30}, {{10, 3, 17}, 40}};
    TRACE_StoreDisConfig(ReadCycle());
    const std::vector<std::int32_t> cycles = {1, 4};
    for (std::int32_t n = 0; n < 5; ++n) {
        const TraceRecord r = Decode(n);
        const bool cycle = std::find(cycles.begin(), cycles.end(), n) != cycles.end();
        EXPECT_EQ(r.work[0], cycle ? 1 : 0) << n;
        EXPECT_EQ((r.cycleClass & 0x08) == 0, cycle) << n;
        EXPECT_EQ(TRACE_ProtocolCycleText(r), cycle ? "rd     " : "       ") << n;
    }
    const TraceRecord first = Decode(1);
    EXPECT_EQ(first.address.offset, 0x5u);
    EXPECT_EQ(first.address.access, 0x21000000u);
    EXPECT_EQ(first.cycleClass & 0x40000, 0u);
    EXPECT_EQ(first.cycleClass & 0x01, 0x01u);
    EXPECT_EQ(first.width, 1);
    EXPECT_EQ(first.laneMask, 1);
    EXPECT_EQ(first.data[0], 0x81);
    EXPECT_EQ(Decode(4).address.offset, 0x8u);
    EXPECT_EQ(Decode(4).data[0], 0x02);
}

TEST_F(DisConfig, ADefinitionOfTheSameNameReplacesAndOneWithoutKindDeletes) {
    g_samples = {{{}, 0}, {{10}, 10}};
    TRACE_StoreDisConfig(ReadCycle());
    DcDefinition write = ReadCycle();
    write.kind = DC_WRITE;
    TRACE_StoreDisConfig(write);
    ASSERT_EQ(TRACE_DisConfigDefinitions().size(), 1u);
    EXPECT_EQ(Decode(1).cycleClass & 0x41, 0x41u);
    TraceRecord unknown{};
    unknown.work[0] = 2;
    EXPECT_EQ(TRACE_ProtocolCycleText(unknown), "undef  ");
    DcDefinition gone;
    gone.name = "rd";
    TRACE_StoreDisConfig(gone);
    EXPECT_TRUE(TRACE_DisConfigDefinitions().empty());
    EXPECT_EQ(Decode(1).cycleClass, 0x40008u);
}

TEST_F(DisConfig, SelectorsReadTheDataFromAnotherSample) {
    // The strobe at sample 1; data valid at the next sample with line 11 high (3), or one later (2).
    g_samples = {{{}, 0}, {{10}, 10}, {{10, 16}, 20}, {{10, 11, 17}, 30}};
    DcDefinition d = ReadCycle();
    d.address = DcLineList{};
    d.dataSample.step = 1;
    d.dataSample.pattern = Lines({11}, DC_HIGH);
    TRACE_StoreDisConfig(d);
    EXPECT_EQ(Decode(1).data[0], 0x02);
    d.dataSample = DcSelector{};
    d.dataSample.offset = 1;
    TRACE_StoreDisConfig(d);
    EXPECT_EQ(Decode(1).data[0], 0x01);
    d.dataSample = DcSelector{};
    d.dataSample.byTime = true;
    d.dataSample.time = 25;   // the last sample not later than 10 + 25
    TRACE_StoreDisConfig(d);
    EXPECT_EQ(Decode(1).data[0], 0x02);
    // A selection that finds nothing fails the definition.
    d.dataSample = DcSelector{};
    d.dataSample.step = 1;
    d.dataSample.pattern = Lines({12}, DC_HIGH);
    TRACE_StoreDisConfig(d);
    EXPECT_EQ(Decode(1).work[0], 0);
}

}  // namespace
