// The simulation memory map: bus widths, protection, recorded cycles and access breakpoints.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/reset.h"
#include "cpu/iss.h"
#include "debug/breakpoints.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "link/simmem.h"
#include "osaware/simmodel/memmap.h"
#include "support/recorder.h"

namespace {

struct Cycle {
    std::uint32_t address, value, word;
};
std::vector<Cycle> g_cycles;
struct Match {
    std::uint32_t address, value;
    int size, read;
};
std::vector<Match> g_matches;
int g_hit = 0;
std::vector<SimBusAccess> g_calls;

class MemoryMap : public ::testing::Test {
protected:
    void SetUp() override {
        HOST_ResetAll();
        TEST_ResetRecorders();
        g_cycles.clear();
        g_matches.clear();
        g_calls.clear();
        g_hit = 0;
        SimMemoryHooks& h = SIM_MemoryHooks();
        h.recording = [] { return 1; };
        h.recordCycle = [](std::uint64_t, std::uint32_t a, std::uint32_t v, std::uint32_t w) {
            g_cycles.push_back({a, v, w});
        };
        h.matchAccessBreakpoint = [](std::uint32_t a, std::uint32_t v, int size, int read) {
            g_matches.push_back({a, v, size, read});
            return g_hit;
        };
    }
    static MemoryAttribute Region(std::uint32_t start, std::uint32_t end) {
        MemoryAttribute a;
        a.special = 1;
        a.readCycles = a.writeCycles = 3;
        a.start = start;
        a.end = end;
        return a;
    }
    static std::uint32_t Read(std::uint32_t address, int size, int kind = SIM_DATA_READ) {
        std::uint32_t v = 0;
        EXPECT_EQ(SIM_AccessRead(0, address, size, kind, &v), 1);
        return v;
    }
    static void AddBreakpoint(std::uint32_t start, std::uint32_t end, std::uint32_t types) {
        BreakpointRecord* r = EMU_AllocBreakpointSlot(EMU_MainBreakpointList());
        r->start = {start, 0x21000000u};
        r->end = {end, 0x21000000u};
        r->types = types;
        r->state = BPS_CREATED;
    }
};

TEST_F(MemoryMap, NarrowBusJoinsPartsMostSignificantFirst) {
    MemoryAttribute narrow = Region(0x1000, 0x1FFF);
    narrow.busWidth = 1;
    SIM_InstallAttributesForTests({MemoryAttribute{}, narrow});
    ASSERT_EQ(SIM_AccessWrite(0, 0x1000, 4, SIM_UNTIMED, 0x11223344), 1);
    EXPECT_EQ(Read(0x1000, 4), 0x11223344u);
    // One bus cycle per byte at rising addresses, each of width 1.
    ASSERT_EQ(g_cycles.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_cycles[i].address, 0x1000 + i);
        EXPECT_EQ(g_cycles[i].word, 1u | 1u << 8 | 4u << 16);
    }
    // A read callback sees four byte reads and supplies the parts.
    narrow.readCallback = [](SimBusAccess& a) {
        g_calls.push_back(a);
        a.data = 0xA0 + (a.address & 0xF);
        return 1;
    };
    SIM_InstallAttributesForTests({MemoryAttribute{}, narrow});
    EXPECT_EQ(Read(0x1004, 4), 0xA4A5A6A7u);
    ASSERT_EQ(g_calls.size(), 4u);
    for (const SimBusAccess& a : g_calls) EXPECT_EQ(a.widthBits, 8u);
}

TEST_F(MemoryMap, ProtectedMemoryKeepsCpuWritesOut) {
    MemoryAttribute rom = Region(0x0, 0xFFF);
    rom.writeProtected = 1;
    SIM_InstallAttributesForTests({MemoryAttribute{}, rom});
    ASSERT_EQ(SIM_AccessWrite(0, 0x10, 2, SIM_UNTIMED, 0x1234), 1);   // the debugger loads it
    EXPECT_TRUE(g_cycles.empty());
    ASSERT_EQ(SIM_AccessWrite(0, 0x10, 2, SIM_DATA_WRITE, 0xBEEF), 1);
    EXPECT_EQ(Read(0x10, 2, SIM_UNTIMED), 0x1234u);
    ASSERT_EQ(g_cycles.size(), 1u);
    EXPECT_EQ(g_cycles[0].address, 0x10u);
    EXPECT_EQ(g_cycles[0].value, 0xBEEFu);
    EXPECT_EQ(g_cycles[0].word, 2u | 5u << 16);
    // Outside the region the write goes through.
    ASSERT_EQ(SIM_AccessWrite(0, 0x1000, 2, SIM_DATA_WRITE, 0xBEEF), 1);
    EXPECT_EQ(Read(0x1000, 2, SIM_UNTIMED), 0xBEEFu);
}

TEST_F(MemoryMap, CallbackErrorsAreMarkedInTheRecordedKind) {
    MemoryAttribute dev = Region(0x2000, 0x2003);
    dev.readCallback = [](SimBusAccess& a) {
        a.data = 0x5A;
        return -1;
    };
    SIM_InstallAttributesForTests({MemoryAttribute{}, dev});
    std::uint32_t v = 0;
    EXPECT_EQ(SIM_AccessRead(0, 0x2000, 1, SIM_DATA_READ, &v), -1);
    EXPECT_EQ(v, 0x5Au);
    ASSERT_EQ(g_cycles.size(), 1u);
    EXPECT_EQ(g_cycles[0].word >> 16, 4u | SIM_CALLBACK_ERROR);
}

TEST_F(MemoryMap, AccessBreakpointsFlagTheirRangesAndStopTheProcessor) {
    AddBreakpoint(0x3000, 0x300F, BP_READ);
    AddBreakpoint(0x3008, 0x3017, BP_WRITE);
    AddBreakpoint(0x5000, 0x5000, BP_PROGRAM);
    SIM_RebuildAccessMap();
    const auto& t = SIM_Attributes();
    auto flagsAt = [&](std::uint32_t a) {
        for (std::size_t i = 1; i < t.size(); ++i)
            if (t[i].start <= a && a <= t[i].end) return std::make_pair(t[i].readFlags, t[i].writeFlags);
        return std::make_pair(0u, 0u);
    };
    EXPECT_EQ(flagsAt(0x3000), std::make_pair(SIM_ACCESS_BREAK, 0u));
    EXPECT_EQ(flagsAt(0x3007), std::make_pair(SIM_ACCESS_BREAK, 0u));
    EXPECT_EQ(flagsAt(0x3008), std::make_pair(SIM_ACCESS_BREAK, SIM_ACCESS_BREAK));   // both ranges
    EXPECT_EQ(flagsAt(0x300F), std::make_pair(SIM_ACCESS_BREAK, SIM_ACCESS_BREAK));
    EXPECT_EQ(flagsAt(0x3010), std::make_pair(0u, SIM_ACCESS_BREAK));
    EXPECT_EQ(flagsAt(0x3018), std::make_pair(0u, 0u));
    EXPECT_EQ(flagsAt(0x5000), std::make_pair(0u, 0u));

    // A debugger read asks nothing; a CPU read does, and a hit stops the processor.
    ISS_Context().run = 1;
    Read(0x3004, 2, SIM_UNTIMED);
    EXPECT_TRUE(g_matches.empty());
    Read(0x3004, 2);
    ASSERT_EQ(g_matches.size(), 1u);
    EXPECT_EQ(g_matches[0].read, 1);
    EXPECT_EQ(ISS_Context().run, 1u);
    g_hit = 1;
    ASSERT_EQ(SIM_AccessWrite(0, 0x3012, 1, SIM_DATA_WRITE, 0x42), 1);
    EXPECT_EQ(g_matches.back().read, 0);
    EXPECT_EQ(g_matches.back().value, 0x42u);
    EXPECT_EQ(ISS_Context().run, 0u);
    EXPECT_EQ(ISS_Context().keep_going, 0u);
    // Plain memory elsewhere asks nothing.
    const std::size_t asked = g_matches.size();
    Read(0x4000, 2);
    EXPECT_EQ(g_matches.size(), asked);
}

// A go of the simulator runs with the access map the debugger last had rebuilt for its
// breakpoints: a program's read of a flagged word asks the matcher, whose hit stops the processor.
TEST_F(MemoryMap, AGoTakesTheBreakpointsAsTheyStand) {
    LinkMessage m{};
    auto send = [&](int code, std::uint32_t address, std::vector<std::uint8_t> data) {
        std::memset(m.bytes, 0, LINK_HEADER_SIZE);
        m.bytes[LM_COMMAND] = static_cast<std::uint8_t>(code);
        LINK_Put32(&m, LM_ADDRESS, address);
        LINK_Put32(&m, LM_LENGTH, static_cast<std::uint32_t>(data.size()));
        m.bytes[LM_WIDTH] = 1;
        std::copy(data.begin(), data.end(), m.data());
        ISS_HandleMessage(&m, 0, -1);
    };
    send(1, 0, {});
    // MOV.W @0x3000:16,R0 ; NOP ; SLEEP
    send(11, 0x100, {0x6B, 0x00, 0x30, 0x00, 0x00, 0x00, 0x01, 0x80});
    send(11, 0x3000, {0x12, 0x34});
    send(31, 27 * 4, {0, 0, 1, 0});
    AddBreakpoint(0x3000, 0x3001, BP_READ);
    LINK_SimulatorMemory().rebuildAccessMap();
    g_hit = 1;
    send(44, 0, {});
    ASSERT_EQ(g_matches.size(), 1u);
    EXPECT_EQ(g_matches[0].address, 0x3000u);
    EXPECT_EQ(g_matches[0].value, 0x1234u);
    EXPECT_EQ(ISS_RunFlag(), 0u);
    EXPECT_EQ(ISS_Context().reg[ISS_PC], 0x104u);   // stopped after the access
}

TEST_F(MemoryMap, PlainPagesForTheDirectPathOnly) {
    SIM_MemoryHooks().recording = [] { return 0; };
    AddBreakpoint(0x13000, 0x13001, BP_READ);
    SIM_RebuildAccessMap();
    ASSERT_EQ(SIM_AccessWrite(0, 0x100, 1, SIM_UNTIMED, 1), 1);
    ASSERT_EQ(SIM_AccessWrite(0, 0x13100, 1, SIM_UNTIMED, 1), 1);
    std::uint8_t** pages = SIM_PlainPages();
    ASSERT_NE(pages, nullptr);
    EXPECT_NE(pages[0], nullptr);
    EXPECT_EQ(pages[0][0x100], 1);
    EXPECT_EQ(pages[0x30], nullptr);   // no contents yet
    EXPECT_EQ(pages[0x13], nullptr);   // a breakpoint lies there ...
    ASSERT_NE(pages[0x12], nullptr);   // ... but the other blocks of its page are plain
    ASSERT_NE(pages[0x14], nullptr);
    EXPECT_EQ(pages[0x14] - pages[0x12], 0x2000);
    // Recording bus cycles needs every access.
    SIM_MemoryHooks().recording = [] { return 1; };
    EXPECT_EQ(SIM_PlainPages(), nullptr);
    // The attach step frees the memory (the rebuilt map keeps only the breakpoint's indices).
    SIM_MemoryHooks().recording = [] { return 0; };
    SIM_OnSimulatorReset(1);
    EXPECT_EQ(SIM_PlainPages()[0], nullptr);
    EXPECT_EQ(Read(0x100, 1, SIM_UNTIMED), 0u);
    EXPECT_EQ(Read(0x13100, 1, SIM_UNTIMED), 0u);
    SIM_FreePageMaps();
    EXPECT_EQ(SIM_PageMapCount(), 0);
}

TEST_F(MemoryMap, BlockAccessesFailWithStatusSixteen) {
    MemoryAttribute dev = Region(0x2000, 0x2003);
    dev.readCallback = [](SimBusAccess&) { return -1; };
    SIM_InstallAttributesForTests({MemoryAttribute{}, dev});
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(SIM_IssRead(buffer, 0, 0x1FFC, 8, 4), 16);
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(SIM_IssWrite(data, 0, 0x1000, 4, 2), 1);
    EXPECT_EQ(SIM_IssRead(buffer, 0, 0x1000, 4, 1), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4), std::vector<std::uint8_t>(data, data + 4));
}

// A block access copies plain memory at once but still hands every unit of a special record to
// the access path, on both sides of a page boundary.
TEST_F(MemoryMap, BlockAccessesServeSpecialUnitsAmongPlainBytes) {
    MemoryAttribute dev = Region(0x1FFFE, 0x20001);
    dev.writeCallback = [](SimBusAccess& a) {
        g_calls.push_back(a);
        return 1;   // served: nothing reaches the memory
    };
    SIM_InstallAttributesForTests({MemoryAttribute{}, dev});
    std::vector<std::uint8_t> data(0x200);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_EQ(SIM_IssWrite(data.data(), 0, 0x1FF00, 0x200, 2), 1);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].address, 0x1FFFEu);
    EXPECT_EQ(g_calls[0].data, std::uint64_t{data[0xFE]} << 8 | data[0xFF]);
    EXPECT_EQ(g_calls[1].address, 0x20000u);
    EXPECT_EQ(g_calls[1].widthBits, 16u);
    std::vector<std::uint8_t> back(0x204, 0xEE);
    ASSERT_EQ(SIM_IssRead(back.data(), 0, 0x1FF00, 0x204, 1), 1);
    for (std::size_t i = 0xFE; i < 0x102; ++i) data[i] = 0;
    data.resize(0x204, 0);   // beyond the written bytes the memory reads as zeros
    EXPECT_EQ(back, data);
}

}  // namespace
