// The simulation memory map: bus widths, protection, recorded cycles and access breakpoints.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/reset.h"
#include "cpu/iss.h"
#include "debug/breakpoints.h"
#include "debug/onchip.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "sim/access_break.h"
#include "sim/memmap.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"
#include "support/recorder.h"

namespace {

std::vector<SimBusAccess> g_calls;

// Bus cycles go to a ring of the trace while on.
void Record(bool on) {
    SIM_SetTraceDepths(on ? 1024 : 0, 0);
    SIM_ResizeTraceRing();
    SIM_TraceRingSelect(on ? 1 : 0, 0);
}

// The recorded cycles, oldest first.
std::vector<ModelBusCycle> Cycles() {
    std::uint32_t n = 0;
    SIM_TraceRingRange(&n);
    std::vector<ModelBusCycle> out;
    for (std::uint32_t age = n; age-- > 0;) out.push_back(*SIM_BusCycleAt(age));
    return out;
}

class MemoryMap : public ::testing::Test {
protected:
    void SetUp() override {
        HOST_ResetAll();
        TEST_ResetRecorders();
        g_calls.clear();
        Record(true);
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
    ASSERT_EQ(Cycles().size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Cycles()[i].address, 0x1000 + i);
        EXPECT_EQ(Cycles()[i].word, 1u | 1u << 8 | 4u << 16);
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
    EXPECT_TRUE(Cycles().empty());
    ASSERT_EQ(SIM_AccessWrite(0, 0x10, 2, SIM_DATA_WRITE, 0xBEEF), 1);
    EXPECT_EQ(Read(0x10, 2, SIM_UNTIMED), 0x1234u);
    ASSERT_EQ(Cycles().size(), 1u);
    EXPECT_EQ(Cycles()[0].address, 0x10u);
    EXPECT_EQ(Cycles()[0].value, 0xBEEFu);
    EXPECT_EQ(Cycles()[0].word, 2u | 5u << 16);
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
    ASSERT_EQ(Cycles().size(), 1u);
    EXPECT_EQ(Cycles()[0].word >> 16, 4u | SIM_CALLBACK_ERROR);
}

TEST_F(MemoryMap, AccessBreakpointsFlagTheirRangesAndStopTheProcessor) {
    SimAccessBreak read{0x3000, 0x300F, SIM_BREAK_READ, true, {{1, 0x40, 0x4F}}};
    SimAccessBreak write{0x3008, 0x3017, SIM_BREAK_WRITE, false, {}};
    SIM_SetAccessBreakRanges({read, write}, {{0x3010, 0x3017, SIM_BREAK_WRITE, 2}});
    SIM_RebuildAccessMap();
    const auto& t = SIM_Attributes();
    auto flagsAt = [&](std::uint32_t a) {
        for (std::size_t i = 1; i < t.size(); ++i)
            if (t[i].start <= a && a <= t[i].end) return std::make_pair(t[i].readFlags, t[i].writeFlags);
        return std::make_pair(0u, 0u);
    };
    EXPECT_EQ(flagsAt(0x2FFC), std::make_pair(0u, 0u));
    EXPECT_EQ(flagsAt(0x2FFD), std::make_pair(SIM_ACCESS_BREAK, 0u));   // a long read from here reaches in
    EXPECT_EQ(flagsAt(0x3000), std::make_pair(SIM_ACCESS_BREAK, 0u));
    EXPECT_EQ(flagsAt(0x3004), std::make_pair(SIM_ACCESS_BREAK, 0u));
    EXPECT_EQ(flagsAt(0x3005), std::make_pair(SIM_ACCESS_BREAK, SIM_ACCESS_BREAK));   // both ranges
    EXPECT_EQ(flagsAt(0x300F), std::make_pair(SIM_ACCESS_BREAK, SIM_ACCESS_BREAK));
    EXPECT_EQ(flagsAt(0x3010), std::make_pair(0u, SIM_ACCESS_BREAK));
    EXPECT_EQ(flagsAt(0x3018), std::make_pair(0u, 0u));

    ISS_Context().run = 1;
    ISS_Context().keep_going = 1;
    ASSERT_EQ(SIM_AccessWrite(0, 0x3004, 1, SIM_UNTIMED, 0x45), 1);   // the debugger's write asks nothing
    EXPECT_EQ(Read(0x3004, 1, SIM_UNTIMED), 0x45u);                   // a debugger read is not matched
    EXPECT_EQ(ISS_Context().run, 1u);
    EXPECT_EQ(Read(0x3003, 1), 0u);                                   // a value that fails the test
    ASSERT_EQ(SIM_AccessWrite(0, 0x3004, 1, SIM_DATA_WRITE, 0x45), 1);   // a write to a read range
    EXPECT_EQ(ISS_Context().run, 1u);
    EXPECT_EQ(Read(0x3004, 1), 0x45u);   // a value in the test's range: a hit stops the processor
    EXPECT_EQ(ISS_Context().run, 0u);
    EXPECT_EQ(ISS_Context().keep_going, 0u);
    EXPECT_EQ(SIM_LastAccessBreakHit().address, 0x3004u);
    EXPECT_EQ(SIM_LastAccessBreakHit().unit, 0u);
    // A word write whose second byte lies in the range hits at that byte, one in front of it not.
    ISS_Context().run = 1;
    ASSERT_EQ(SIM_AccessWrite(0, 0x3005, 2, SIM_DATA_WRITE, 0x4242), 1);
    EXPECT_EQ(ISS_Context().run, 1u);
    ASSERT_EQ(SIM_AccessWrite(0, 0x3007, 2, SIM_DATA_WRITE, 0x4242), 1);
    EXPECT_EQ(ISS_Context().run, 0u);
    EXPECT_EQ(SIM_LastAccessBreakHit().address, 0x3008u);
    // A write hit names the unit that covers it.
    ISS_Context().run = 1;
    ASSERT_EQ(SIM_AccessWrite(0, 0x3012, 1, SIM_DATA_WRITE, 0x42), 1);
    EXPECT_EQ(SIM_LastAccessBreakHit().unit, 2u);
    EXPECT_EQ(ISS_Context().run, 0u);
}

// A go of the simulator runs with the ranges the debugger last pushed: a program's read of a
// flagged word hits, which stops the processor after the access.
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
    AddBreakpoint(0x3002, 0x3003, BP_READ);
    EMU_MainBreakpointList().records.back().options |= BPO_DISABLED;   // a disabled one is left out
    EMU_PushAccessBreakRanges();
    ASSERT_EQ(SIM_AccessBreakRanges().size(), 1u);
    SIM_RebuildAccessMap();
    send(44, 0, {});
    EXPECT_EQ(ISS_RunFlag(), 0u);
    EXPECT_EQ(SIM_LastAccessBreakHit().address, 0x3000u);
    EXPECT_EQ(ISS_Context().reg[ISS_PC], 0x104u);   // stopped after the access
}

TEST_F(MemoryMap, PlainPagesForTheDirectPathOnly) {
    Record(false);
    SIM_SetAccessBreakRanges({{0x13010, 0x13011, SIM_BREAK_READ, false, {}},
                              {0x15FFF, 0x15FFF, SIM_BREAK_WRITE, false, {}}}, {});
    SIM_RebuildAccessMap();
    ASSERT_EQ(SIM_AccessWrite(0, 0x100, 1, SIM_UNTIMED, 1), 1);
    ASSERT_EQ(SIM_AccessWrite(0, 0x13100, 1, SIM_UNTIMED, 1), 1);
    const IssPages* pages = SIM_PlainPages();
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(pages->read[0], nullptr);
    EXPECT_EQ(pages->read[0][0x100], 1);
    EXPECT_EQ(pages->write[0], pages->read[0]);
    EXPECT_EQ(pages->read[0x30], nullptr);   // no contents yet
    // A read breakpoint takes its block off the direct path of fetches and reads, a write
    // breakpoint off that of writes; the other blocks of the page stay direct. Inside the block
    // only the granules of the flagged bytes (the range and the three bytes in front) take the
    // routines.
    EXPECT_EQ(pages->read[0x13], nullptr);
    EXPECT_EQ(pages->read_slow[0x13], 0x1u);
    EXPECT_NE(pages->write[0x13], nullptr);
    EXPECT_EQ(pages->write_slow[0x13], 0u);
    EXPECT_EQ(pages->bytes[0x13], pages->write[0x13]);
    EXPECT_NE(pages->read[0x15], nullptr);
    EXPECT_EQ(pages->write[0x15], nullptr);
    EXPECT_EQ(pages->write_slow[0x15], std::uint64_t{1} << 63);
    ASSERT_NE(pages->read[0x12], nullptr);
    ASSERT_NE(pages->read[0x14], nullptr);
    EXPECT_EQ(pages->read[0x14] - pages->read[0x12], 0x2000);
    EXPECT_EQ(pages->write[0x14], pages->read[0x14]);
    // Recording bus cycles needs every access.
    Record(true);
    EXPECT_EQ(SIM_PlainPages(), nullptr);
    // The attach step frees the memory (the rebuilt map keeps only the breakpoints' indices).
    Record(false);
    SIM_OnSimulatorReset(1);
    EXPECT_EQ(SIM_PlainPages()->read[0], nullptr);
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
