// Data files of the older emulator's layout 0 and the bus-cycle layout 1, with port bytes and the
// line map behind the header, and files saved from a flow view with their trailer: written here
// from the layouts' tables, loaded, read back and saved back unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../fuzz_support.h"
#include "file_fixture.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/reset.h"
#include "trace/trace_file.h"
#include "trace/source.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct Header {
    std::uint8_t flags = 0, time = 1, second = 0, port = 0, layout = 2;
    std::uint32_t size = 26, n = 0;
};

// Magic, header (records numbered 0..n-1) and, with port data, the line map.
Bytes Head(const Header& h) {
    Bytes out = ANA_FileMagic();
    const std::uint8_t b[8] = {h.flags, 0, h.time, h.second, 0, h.port, h.layout, 0};
    out.insert(out.end(), b, b + 8);
    Put32(out, h.size);
    Put32(out, h.n);
    Put32(out, h.n - 1);
    Put32(out, 0);
    if (h.port)
        for (int i = 0; i < ANA_LINE_MAP_SIZE; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
    return out;
}

// The trailer of a flow file: the flow data at the records, no index and no table, the magic.
void Trailer(Bytes& out) {
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    const Bytes magic = ANA_FileMagic();
    out.insert(out.end(), magic.begin(), magic.end());
}

class FileLayouts : public FileSourceTest {
protected:
    // Loads the bytes; the key it raised, "" when none.
    static std::string Load(const Bytes& bytes) {
        static Bytes s_bytes;
        s_bytes = bytes;
        const int ok = CBF_RunOverText("", [](void*) { ANA_LoadImage(s_bytes); }, nullptr);
        return ok ? "" : CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "?";
    }
};

// A layout-0 record: control, address high to low, lanes, status 2, 3, 4, 6, 7, 5, the extension
// high byte first, port bytes, a seven-byte time, the second address.
void OldRecord(Bytes& out, std::uint32_t address, std::uint8_t cycle, std::uint8_t d0, std::uint8_t d1, std::uint64_t time,
               bool port, bool stamps, bool second) {
    const std::uint8_t head[] = {0xC1, 0xC2, static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address), d0, d1, cycle, 0x33, 0x44, 0x66, 0x77, 0x55, 0xE1, 0xE0};
    out.insert(out.end(), head, head + sizeof head);
    if (port)
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(0x90 + i));
    if (stamps)
        for (int i = 0; i < 7; ++i) out.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
    if (second) {
        Put32(out, address + 0x1000);
        Put32(out, 0x21000000u);
    }
}

TEST_F(FileLayouts, TheOlderLayoutLoadsItsFieldsAndSavesBackUnchanged) {
    for (const bool port : {false, true})
        for (const bool stamps : {false, true}) {
            SCOPED_TRACE(std::to_string(port) + std::to_string(stamps));
            Header h;
            h.layout = 0, h.time = stamps, h.second = 1, h.port = port ? 2 : 0, h.n = 3;
            h.size = 15 + (port ? 8 : 0) + (stamps ? 7 : 0) + 8;
            Bytes file = Head(h);
            OldRecord(file, 0x012346, 0x60, 0x6D, 0xF6, 0x10000000123ull, port, stamps, true);   // a fetch
            OldRecord(file, 0xFFEE00, 0xE1, 0x12, 0x34, 0x10000000200ull, port, stamps, true);   // a CPU write
            OldRecord(file, 0x000100, 0x20, 0x00, 0x01, 0x10000000300ull, port, stamps, true);   // another master's read
            ASSERT_EQ(Load(file), "");
            const TraceRecord f = Read(0), w = Read(1), o = Read(2);
            EXPECT_EQ(f.address.offset, 0x012346u);
            EXPECT_EQ(f.address.access, TRACE_ACCESS_P);
            EXPECT_TRUE(TRACE_IsFetch(f));
            EXPECT_EQ(f.data[0], 0x6D);
            EXPECT_EQ(f.data[1], 0xF6);
            EXPECT_EQ(TRACE_DataValue(f), 0x6DF6u);
            EXPECT_EQ(w.cycleClass, TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE);
            EXPECT_EQ(w.address.access, TRACE_ACCESS_D);
            EXPECT_EQ(o.cycleClass, 0x100u);
            const std::uint8_t status[8] = {0xC1, 0xC2, 0x60, 0x33, 0x44, 0x55, 0x66, 0x77};
            EXPECT_EQ(std::memcmp(f.status, status, 8), 0);
            EXPECT_EQ(f.aux[1], 0xE1);
            EXPECT_EQ(f.aux[0], 0xE0);
            EXPECT_EQ(f.secondAddress.offset, 0x013346u);
            EXPECT_EQ(f.time, stamps ? 0x10000000123ull : TRACE_NO_TIME);
            EXPECT_EQ(f.raw[7], port ? 0x97 : 0);
            EXPECT_EQ(f.recordState[2], port ? 2 : 0);
            EXPECT_EQ(ANA_FileImage(ANA_FileSource(), 0, 2), file);
        }
}

TEST_F(FileLayouts, TheBusLayoutTakesLanesFromTheStrobesAndTheCycleFromTheBusStatus) {
    struct Case {
        std::uint8_t strobes, busStatus;
        std::int32_t lanes;
        std::uint8_t width;
        std::uint32_t cycle;
    };
    const Case cases[] = {
        {0x0, 0x60, 3, 2, TRACE_CYCLE_PROGRAM},                     // no strobe: both lanes
        {0x3, 0xE0, 3, 2, TRACE_CYCLE_DATA},
        {0xB, 0xE1, 2, 1, TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE},    // both, bit 3: lane 1
        {0x7, 0xE0, 1, 1, TRACE_CYCLE_DATA},                        // both, bit 2: lane 0
        {0x2, 0x41, 2, 1, 0x140},                                   // another master's write
        {0x1, 0x00, 1, 1, 0x100},
    };
    Header h;
    h.layout = 1, h.second = 0, h.port = 3, h.size = 34, h.n = static_cast<std::uint32_t>(std::size(cases));
    Bytes file = Head(h);
    std::uint32_t at = 0;
    for (const Case& c : cases) {
        Put32(file, 0x02000100u + 4 * at);   // bits 0-1 from the top byte
        const std::uint8_t data[8] = {0xAB, 0xCD, c.busStatus, 0, 0, 0, 0, 0};
        file.insert(file.end(), data, data + 8);
        Put32(file, 100 * at);
        Put32(file, 0);
        const std::uint8_t status[6] = {0, 0, 0, 0, 0, c.strobes};   // the order 0, 1, 5, 2, 4, 3
        file.insert(file.end(), status, status + 6);
        for (int i = 0; i < 8; ++i) file.push_back(static_cast<std::uint8_t>(at));
        ++at;
    }
    ASSERT_EQ(Load(file), "");
    for (std::uint32_t k = 0; k < at; ++k) {
        const TraceRecord r = Read(static_cast<std::int32_t>(k));
        const Case& c = cases[k];
        EXPECT_EQ(r.laneMask, c.lanes) << k;
        EXPECT_EQ(r.width, c.width) << k;
        EXPECT_EQ(r.cycleClass, c.cycle) << k;
        EXPECT_EQ(r.address.offset, 0x102u + 4 * k) << k;
        EXPECT_EQ(r.recordState[2], 18) << k;   // the port analyzer's mode 3
        EXPECT_EQ(r.raw[0], k) << k;
    }
    EXPECT_EQ(ANA_FileImage(ANA_FileSource(), 0, static_cast<std::int32_t>(at) - 1), file);
}

TEST_F(FileLayouts, AFlowFileNeedsItsTrailerAndSavesWithIt) {
    Header h;
    h.flags = 1, h.n = 2;
    Bytes file = Head(h);
    for (std::uint32_t k = 0; k < 2; ++k) {
        Put32(file, 0x100 + 2 * k);
        for (int i = 0; i < 8; ++i) file.push_back(0);
        Put32(file, 64 * k);
        Put32(file, 0);
        const std::uint8_t status[6] = {0, 0, 0, 3, 3, 2};   // a word fetch
        file.insert(file.end(), status, status + 6);
    }
    EXPECT_EQ(Load(file), "#ana_invmagic");   // no trailer
    Bytes withTrailer = file;
    Trailer(withTrailer);
    ASSERT_EQ(Load(withTrailer), "");
    EXPECT_EQ(ANA_FileSource()->viewFlags, TRACE_VIEW_FLOW_FILE);
    EXPECT_EQ(Read(1).time, 64u);
    EXPECT_EQ(Read(1).address.offset, 0x102u);
    EXPECT_FALSE(TRACE_HasTime(Read(2).time));   // the trailer is no record
    // What it saves is the same file, with its trailer, so that it loads again.
    EXPECT_EQ(ANA_FileImage(ANA_FileSource(), 0, 1), withTrailer);
    // A trailer whose tables reach in front of the data is refused.
    Bytes bad = withTrailer;
    bad[bad.size() - 48 + 4] = 0xFF;
    EXPECT_EQ(Load(bad), "#ana_invmagic");
}

TEST_F(FileLayouts, LoadingMutatedOlderAndFlowFilesNeverReadsOutsideThem) {
    Header h;
    h.flags = 1, h.layout = 0, h.port = 2, h.second = 1, h.n = 4, h.size = 15 + 8 + 7 + 8;
    Bytes seed = Head(h);
    for (int k = 0; k < 4; ++k) OldRecord(seed, 0x100u * static_cast<std::uint32_t>(k), 0xE0, 1, 2, 10u * static_cast<std::uint32_t>(k), true, true, true);
    Trailer(seed);
    ASSERT_EQ(Load(seed), "");
    fuzz::Mutator mutator(12108, {std::string(seed.begin(), seed.end())});
    const int ran = fuzz::Run(mutator, {std::string(seed.begin(), seed.end())}, {300, std::chrono::seconds(5)},
                              [](const std::string& input) {
        if (!Load(Bytes(input.begin(), input.end())).empty()) return;
        const std::int64_t first = *ANA_FileSource()->firstRecord;
        for (std::int64_t n : {first - 1, first, first + 3, first + 4}) Read(static_cast<std::int32_t>(n));
    });
    EXPECT_GT(ran, 1);
}

}  // namespace
