// Bus definitions over raw samples that a small writer lays out as the line bitmap: which
// samples a definition takes as bus cycles and the address and data it reads from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/error.h"
#include "debug/address.h"
#include "trace/display/disconfig.h"

namespace {

// Samples of the test: the levels of the lines and a time each.
struct Sample {
    std::vector<int> high;   // the lines at level 1
    std::uint64_t time;
};
std::vector<Sample> g_samples;
int g_reads = 0;   // the samples the decoder read

bool ReadSample(std::int32_t i, DcSample* out) {
    ++g_reads;
    if (i < 0 || i >= static_cast<std::int32_t>(g_samples.size())) return false;
    *out = DcSample{};
    for (int line : g_samples[static_cast<std::size_t>(i)].high)
        out->bytes[line / 8] = static_cast<std::uint8_t>(out->bytes[line / 8] | (1u << (line % 8)));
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
        EXPECT_EQ(r.work[DC_CYCLE_BYTE], cycle ? 1 : 0) << n;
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
    unknown.work[DC_CYCLE_BYTE] = 2;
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
    EXPECT_EQ(Decode(1).work[DC_CYCLE_BYTE], 0);
}

// Shifts that a user gives beyond the record move the value out of it and write nothing outside.
TEST_F(DisConfig, ShiftsBeyondTheRecordPutNothingOutsideIt) {
    g_samples = {{{}, 0}, {{10, 0, 1, 16, 17}, 10}};
    const struct {
        int addressShift, dataByte;
        std::uint32_t address;
        std::int32_t laneMask;
        std::uint8_t data0;
    } cases[] = {{40, 0, 0, 1, 0x03}, {-3, -1, 0, 0, 0}, {1, 8, 6, 0, 0}, {4, 7, 0x30, 0x80, 0}};
    for (const auto& c : cases) {
        DcDefinition d = ReadCycle();
        d.addressShift = c.addressShift;
        d.dataByte = c.dataByte;
        TRACE_StoreDisConfig(d);
        const TraceRecord r = Decode(1);
        EXPECT_EQ(r.work[DC_CYCLE_BYTE], 1) << c.addressShift;
        EXPECT_EQ(r.address.offset, c.address) << c.addressShift;
        EXPECT_EQ(r.laneMask, c.laneMask) << c.addressShift;
        EXPECT_EQ(r.data[0], c.data0) << c.addressShift;
        EXPECT_EQ(r.data[7], c.dataByte == 7 ? 0x03 : 0) << c.addressShift;
    }
}

// Two definitions that take their data at the same selector share one entry of the selector
// table, whose sample serves both and every later decode of the record until new samples come.
TEST_F(DisConfig, EqualSelectorsShareOneCachedSample) {
    // Strobes on line 10 (read) or 12 (write); the data at the next sample with line 11 high.
    g_samples = {{{}, 0}, {{10}, 10}, {{}, 20}, {{12}, 30}, {{16}, 40}, {{11, 17}, 50}, {{11, 18}, 60}};
    DcDefinition read = ReadCycle(), write = ReadCycle();
    read.address = write.address = DcLineList{};
    read.dataSample.step = write.dataSample.step = 1;
    read.dataSample.pattern = write.dataSample.pattern = Lines({11}, DC_HIGH);
    write.name = "wr";
    write.kind = DC_WRITE;
    write.strobe = Lines({12}, DC_HIGH);
    TRACE_StoreDisConfig(read);
    TRACE_StoreDisConfig(write);
    const auto& defs = TRACE_DisConfigDefinitions();
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_GE(defs[0].selectorIndex[3], 0);
    EXPECT_EQ(defs[0].selectorIndex[3], defs[1].selectorIndex[3]);
    EXPECT_EQ(defs[0].selectorIndex[1], -1);   // the address would be read at the strobe itself
    // Cached and uncached decodes agree; the cached ones read fewer samples.
    std::vector<TraceRecord> fresh;
    int uncached = 0, cached = 0;
    for (std::int32_t n = 0; n < 7; ++n) {
        TRACE_ClearDecodeCache();
        g_reads = 0;
        fresh.push_back(Decode(n));
        uncached += g_reads;
        g_reads = 0;
        const TraceRecord again = Decode(n);
        cached += g_reads;
        EXPECT_EQ(again.work[DC_CYCLE_BYTE], fresh.back().work[DC_CYCLE_BYTE]) << n;
        EXPECT_EQ(again.data[0], fresh.back().data[0]) << n;
    }
    EXPECT_LT(cached, uncached);
    EXPECT_EQ(fresh[1].work[DC_CYCLE_BYTE], 1);
    EXPECT_EQ(fresh[1].data[0], 0x02);
    EXPECT_EQ(fresh[3].work[DC_CYCLE_BYTE], 2);
    EXPECT_EQ(fresh[3].data[0], 0x02);
    // New samples: the cache keeps the old ones until it is emptied.
    Decode(3);
    g_samples[5] = {{11, 19}, 50};
    EXPECT_EQ(Decode(3).data[0], 0x02);
    TRACE_ClearDecodeCache();
    EXPECT_EQ(Decode(3).data[0], 0x08);
    // Another reader of the same record numbers finds its own samples.
    const DcSampleReader shifted = [](std::int32_t i, DcSample* out) { return ReadSample(i + 1, out); };
    TraceRecord other{};
    TRACE_DecodeDisConfig(&other, 2, shifted);
    EXPECT_EQ(other.work[DC_CYCLE_BYTE], 2);
    EXPECT_EQ(other.data[0], 0x08);
    EXPECT_EQ(Decode(2).work[DC_CYCLE_BYTE], 0);
}

// The group's commands typed as the user types them; the error key, empty when it ran.
std::string Command(const std::string& text) {
    static const CommandEntry kRoot[] = {
        {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
        {CMD_GROUP, "DC", "DISCONFIG", "DisConfig", 0, TRACE_DisConfigGroup, "zb:a.dc"},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    if (CBF_RunOverText(text.c_str(), [](void*) { CBF_DispatchCommand(kRoot); }, nullptr)) return "";
    return CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "?";
}

// A byte-wide read strobed by a line of its own: address on lines 0-3, data on lines 16-23.
std::string ByteRead(const std::string& name, int strobe) {
    std::string data;
    for (int line = 16; line < 24; ++line) data += " p." + std::to_string(line);
    return "DisConfig.CYcle " + name + " Read Strobe p." + std::to_string(strobe) + " Rising Address p.0 p.1 p.2 p.3 Data" + data;
}

// A sample of a byte cycle: its strobe line high, the address and the data on their lines.
Sample ByteCycle(int strobe, std::uint32_t address, std::uint32_t data, std::uint64_t time) {
    Sample s{{strobe}, time};
    for (int bit = 0; bit < 4; ++bit)
        if (address & (1u << bit)) s.high.push_back(bit);
    for (int bit = 0; bit < 8; ++bit)
        if (data & (1u << bit)) s.high.push_back(16 + bit);
    return s;
}

class DisConfigMerge : public DisConfig {
protected:
    void SetUp() override {
        DisConfig::SetUp();
        littleEndian = EMU_IsLittleEndian();
        for (int k = 0; k < 4; ++k) ASSERT_EQ(Command(ByteRead("b" + std::to_string(k), 10 + k)), "");
        ASSERT_EQ(Command("DisConfig.CYcle word MERGE b0 0 b1 1 b2 2 b3 3"), "");
    }
    void TearDown() override {
        EMU_SetLittleEndian(littleEndian);
        DisConfig::TearDown();
    }
    // The four byte cycles of base 4 at samples 1, 3, 5 and 7, idle samples between them.
    static void FourCycles(std::uint32_t secondAddress = 5) {
        g_samples.clear();
        const std::uint32_t addresses[] = {4, secondAddress, 6, 7}, data[] = {0x11, 0x22, 0x33, 0x44};
        for (int k = 0; k < 4; ++k) {
            g_samples.push_back({{}, 20u * static_cast<unsigned>(k)});
            g_samples.push_back(ByteCycle(10 + k, addresses[k], data[k], 20u * static_cast<unsigned>(k) + 10));
        }
    }
    int littleEndian = 0;
};

TEST_F(DisConfigMerge, FourByteReadsBecomeOneCycleOfFourBytesAtTheFirst) {
    const struct {
        int littleEndian;
        std::uint8_t bytes[4];
    } orders[] = {{0, {0x11, 0x22, 0x33, 0x44}}, {1, {0x44, 0x33, 0x22, 0x11}}};
    FourCycles();
    for (const auto& order : orders) {
        EMU_SetLittleEndian(order.littleEndian);
        ASSERT_EQ(Command("DisConfig.CYcle word MERGE b0 0 b1 1 b2 2 b3 3"), "");   // the shifts follow the byte order
        ASSERT_EQ(TRACE_DisConfigDefinitions().size(), 5u);
        EXPECT_EQ(TRACE_DisConfigDefinitions()[4].mergeMask, 3u);
        const TraceRecord first = Decode(1);
        EXPECT_EQ(TRACE_ProtocolCycleText(first), "word   ");
        EXPECT_EQ(first.address.offset, 4u);
        EXPECT_EQ(first.width, 4);
        EXPECT_EQ(first.laneMask, 15);
        EXPECT_EQ(first.cycleClass & 0x09, 0x01u);   // still a read cycle
        for (int i = 0; i < 4; ++i) EXPECT_EQ(first.data[i], order.bytes[i]) << order.littleEndian << " " << i;
        for (std::int32_t n : {3, 5, 7}) {
            const TraceRecord other = Decode(n);
            EXPECT_EQ(other.work[DC_CYCLE_BYTE], 0) << n;
            EXPECT_EQ(other.cycleClass, 0x40008u) << n;
        }
    }
}

TEST_F(DisConfigMerge, AnIncompleteOrMisplacedRunStaysTheMembersOwnCycles) {
    struct Case {
        const char* what;
        std::uint32_t secondAddress;
        std::size_t samples;
    };
    for (const Case& c : {Case{"second at another position", 9, 8}, Case{"the last cycle missing", 5, 7}}) {
        FourCycles(c.secondAddress);
        g_samples.resize(c.samples);
        const TraceRecord first = Decode(1);
        EXPECT_EQ(TRACE_ProtocolCycleText(first), "b0     ") << c.what;
        EXPECT_EQ(first.width, 1) << c.what;
        EXPECT_EQ(first.data[0], 0x11) << c.what;
        EXPECT_EQ(TRACE_ProtocolCycleText(Decode(5)), "b2     ") << c.what;
    }
    // A member deleted: the merge no longer completes, and the others keep their numbers.
    FourCycles();
    ASSERT_EQ(Command("DisConfig.CYcle b1"), "");
    EXPECT_EQ(TRACE_DisConfigDefinitions()[3].members[1].index, -1);
    EXPECT_EQ(TRACE_ProtocolCycleText(Decode(1)), "b0     ");
    EXPECT_EQ(TRACE_ProtocolCycleText(Decode(5)), "b2     ");
}

TEST_F(DisConfigMerge, ABadCycleCommandRaisesItsErrorAndStoresNothing) {
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"DisConfig.CYcle toolongname Read Strobe p.1 High", "##cbf_serror"},
        {"DisConfig.CYcle abc,toolongtail Read Strobe p.1 High", "##cbf_serror"},
        {"DisConfig.CYcle b0 Read Strobe p.600 High", "##cbf_serror"},
        {"DisConfig.CYcle b0 Read Strobe p.99999999999 High", "##cbf_serror"},
        {"DisConfig.CYcle w2 MERGE", "##cbf_serror"},
        {"DisConfig.CYcle w2 MERGE b0 0 b1 1 b2 2 b3 3 b0 4 b1 5 b2 6 b3 7 b0 8", "##cbf_tmitems"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Command(c.text), c.key) << c.text;
        ASSERT_EQ(TRACE_DisConfigDefinitions().size(), 5u) << c.text;
        EXPECT_EQ(TRACE_DisConfigDefinitions()[0].strobe.lines, std::vector<int>{10}) << c.text;
    }
    // A name with a comma: the head padded to seven characters, then the tail.
    ASSERT_EQ(Command("DisConfig.CYcle rd,x Read Strobe p.1 High"), "");
    EXPECT_EQ(TRACE_DisConfigDefinitions().back().name, "rd     x");
    ASSERT_EQ(Command("DisConfig.RESet"), "");
    EXPECT_TRUE(TRACE_DisConfigDefinitions().empty());
}

}  // namespace
