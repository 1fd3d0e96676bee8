// Simulated time, clocks and timers; the port pins; the trace rings.
#include <gtest/gtest.h>

#include <vector>

#include "core/reset.h"
#include "sim/memmap.h"
#include "sim/ports.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"
#include "support/recorder.h"
#include "win/msgline.h"

namespace {

struct Expiry {
    int timer;
    std::uint64_t time;
};
std::vector<Expiry> g_expiries;

int Expired(simulProcessor*, void* record, simulPtr privateWord) {
    g_expiries.push_back({static_cast<int>(reinterpret_cast<std::intptr_t>(privateWord)),
                          static_cast<simulCallbackHead*>(record)->time});
    return 0;
}

class SimTime : public ::testing::Test {
protected:
    void SetUp() override {
        HOST_ResetAll();
        TEST_ResetRecorders();
        g_expiries.clear();
        WIN_ClearMessageLine();
    }
    static SimTimer* Timer(int n) { return SIM_NewTimer(nullptr, Expired, reinterpret_cast<simulPtr>(std::intptr_t{n})); }
    static std::vector<std::uint64_t> Times() {
        std::vector<std::uint64_t> out;
        for (const Expiry& e : g_expiries) out.push_back(e.time);
        return out;
    }
};

constexpr std::uint64_t kUs = 1000000;   // picoseconds

TEST_F(SimTime, TimerEdgeCases) {
    // A relative time of 0 is in the past: reported, not queued.
    SimTimer* a = Timer(1);
    SIM_StartTimer(a, SIMUL_TIME_RELATIVE, 0);
    EXPECT_NE(WIN_MessageLineText().find("trying to set timed event to past"), std::string::npos);
    EXPECT_EQ(SIM_NextEventTime(), SIM_NO_EVENT);
    // Timers due at the same time expire in start order; one exactly at the time reached stays.
    SimTimer* b = Timer(2);
    SIM_StartTimer(b, 0, 1000);
    SIM_StartTimer(a, 0, 1000);
    SIM_AdvanceTimeTo(1000);
    EXPECT_TRUE(g_expiries.empty());
    EXPECT_EQ(SIM_Now(), 1000u);
    SIM_AdvanceTimeTo(1001);
    ASSERT_EQ(g_expiries.size(), 2u);
    EXPECT_EQ(g_expiries[0].timer, 2);
    EXPECT_EQ(g_expiries[1].timer, 1);
    EXPECT_EQ(g_expiries[1].time, 1000u);
    // A periodic timer re-arms from its own expiry time.
    g_expiries.clear();
    SIM_StartTimer(a, SIMUL_TIME_PERIODIC, 10000);
    SIM_AdvanceTimeTo(1001 + 35000);
    EXPECT_EQ(Times(), (std::vector<std::uint64_t>{11001, 21001, 31001}));
    SIM_StopTimer(a);
    EXPECT_EQ(SIM_NextEventTime(), SIM_NO_EVENT);
    SIM_StopTimer(nullptr);
    EXPECT_NE(WIN_MessageLineText().find("SIMUL_StopTimer called with zero timer id"), std::string::npos);
}

TEST_F(SimTime, ATimerInCyclesKeepsItsCountWhenItsClockChanges) {
    ASSERT_EQ(SIM_SetClock(2, 1000000), 1);
    SimTimer* t = Timer(1);
    SIM_StartTimer(t, SIMUL_TIME_RELATIVE | SIMUL_TIME_CYCLES | 2, 1000);
    SIM_AdvanceTimeTo(400 * kUs);
    ASSERT_EQ(SIM_SetClock(2, 2000000), 1);
    SIM_AdvanceTimeTo(2000 * kUs);
    EXPECT_EQ(Times(), (std::vector<std::uint64_t>{700 * kUs}));
    // 400 cycles at 1 MHz, then 3,200 at 2 MHz.
    EXPECT_EQ(SIM_GetClockCycles(2), 3600u);
}

TEST_F(SimTime, ClocksAndTheRatio) {
    EXPECT_EQ(SIM_GetClockFrequency(0), SIM_DEFAULT_HZ);
    EXPECT_EQ(SIM_GetClockPeriod(5), 100000u);
    // Clock 0 with ratio 2 in the argument: clock 1 runs at half.
    ASSERT_EQ(SIM_SetClock(0x200, 20000000), 1);
    EXPECT_EQ(SIM_GetClockFrequency(1), 10000000u);
    EXPECT_EQ(SIM_ClockRatio(), 2u);
    // Setting clock 1 sets clock 0 through the ratio.
    ASSERT_EQ(SIM_SetClockByPeriod(1, 200000), 1);
    EXPECT_EQ(SIM_GetClockFrequency(0), 10000000u);
    // Zero is refused and changes nothing.
    EXPECT_EQ(SIM_SetClock(3, 0), -1);
    EXPECT_EQ(SIM_SetClockByPeriod(3, 0), -1);
    EXPECT_EQ(SIM_GetClockFrequency(3), SIM_DEFAULT_HZ);
    // Cycles of clock 0 follow the time of timed accesses.
    std::uint32_t v = 0;
    for (int i = 0; i < 10; ++i) SIM_AccessRead(0, 0x100, 2, SIM_DATA_READ, &v);
    EXPECT_EQ(SIM_Now(), 10 * SIM_GetClockPeriod(0));
    EXPECT_EQ(SIM_GetClockCycles(0), 10u);
}

TEST_F(SimTime, PortPins) {
    std::uint64_t v = 7;
    EXPECT_EQ(SIM_GetPort(100, 8, &v, 32), 1);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(SIM_SetPort(-1, 1, 1, 32), 1);
    EXPECT_EQ(SIM_SpecialPins(), 1u);
    EXPECT_EQ(SIM_SetPort(0, 40, 0, 32), -1);
    EXPECT_EQ(SIM_SetPort(0, 40, 0xAB00000001ull, 64), 1);
    EXPECT_EQ(SIM_GetPort(32, 8, &v, 32), 1);
    EXPECT_EQ(v, 0xABu);
    EXPECT_EQ(SIM_SetPort(-9, 1, 1, 32), -1);
    EXPECT_EQ(SIM_SetPort(0, 0, 1, 32), 1);
    // The analyzer's bits: consecutive ones in one write, the others alone.
    const int bits[] = {40, 41, 42, 50};
    const std::uint8_t values[] = {1, 0, 1, 1};
    SIM_SetPortBits(bits, values, 4);
    EXPECT_EQ(SIM_GetPort(40, 11, &v, 32), 1);
    EXPECT_EQ(v, 0x405u);
}

// Rings of the given depths, recording from now on.
void Rings(std::uint32_t bus, std::uint32_t port, int stop, int slave) {
    SIM_SetTraceDepths(bus, port);
    SIM_ResizeTraceRing();
    SIM_TraceRingSetup(slave, 0, 0);
    SIM_TraceRingSelect(1, stop);
}

TEST_F(SimTime, BusRingEdgeCases) {
    std::uint32_t v = 0, n = 0;
    Rings(4, 0, 1, 0);
    for (std::uint32_t i = 0; i < 5; ++i) SIM_AccessRead(0, 0x100 + 2 * i, 2, SIM_DATA_READ, &v);
    EXPECT_EQ(SIM_TraceRingRange(&n), 0);   // full: recording stopped
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(SIM_BusCycleAt(0)->address, 0x106u);
    // A ring that wraps: age 0 the newest, capacity - 1 the oldest.
    SIM_TraceRingClear();
    Rings(4, 0, 0, 0);
    for (std::uint32_t i = 0; i < 6; ++i) SIM_AccessRead(0, 0x200 + 2 * i, 2, SIM_DATA_READ, &v);
    EXPECT_EQ(SIM_TraceRingRange(&n), 1);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(SIM_BusCycleAt(0)->address, 0x20Au);
    EXPECT_EQ(SIM_BusCycleAt(3)->address, 0x204u);
    SimTraceRecord r;
    EXPECT_EQ(SIM_TraceReadRecord(3, &r), SIM_DATA_READ);
    EXPECT_EQ(r.timeStamp, SIM_TimeStamp(SIM_BusCycleAt(3)->time));
    EXPECT_EQ(SIM_TraceReadRecord(4, &r), -1);
    EXPECT_EQ(r.valid, 0u);
}

TEST_F(SimTime, LanesAndMasksPerSizeAndBusWidth) {
    struct Row {
        std::uint32_t size, width, address, value;
        std::uint8_t lanes[5];
        std::uint32_t mask;
    } const rows[] = {
        {1, 0, 0x101, 0xAB, {0xAB, 0xAB, 0xAB, 0xAB, 0}, ~0x2u},   // native: the decoder's 2 bytes
        {1, 1, 0x103, 0xAB, {0xAB, 0xAB, 0xAB, 0xAB, 0}, 0xFEu},
        {1, 4, 0x103, 0xAB, {0xAB, 0xAB, 0xAB, 0xAB, 0}, ~0x8u},
        {1, 8, 0x105, 0xAB, {0xAB, 0xAB, 0xAB, 0xAB, 0}, ~0x20u},
        {2, 0, 0x100, 0x1234, {0x12, 0x34, 0x12, 0x34, 0}, 0xFCu},
        {2, 4, 0x102, 0x1234, {0x12, 0x34, 0x12, 0x34, 0}, ~0xCu},
        {2, 8, 0x101, 0x1234, {0, 0x12, 0x34, 0x12, 0x34}, ~0x6u},
        {3, 4, 0x101, 0x123456, {0, 0x12, 0x34, 0x56, 0}, ~0xEu},
        {3, 8, 0x105, 0x123456, {0, 0x12, 0x34, 0x56, 0}, ~0xE0u},
        {4, 2, 0x100, 0x12345678, {0x12, 0x34, 0x56, 0x78, 0}, 0xF0u},
    };
    Rings(16, 0, 0, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "size " << row.size << " width " << row.width << " at " << row.address);
        SIM_RecordBusCycle(0, row.address, row.value, row.size | row.width << 8 | SIM_DATA_WRITE << 16);
        SimTraceRecord r;
        ASSERT_EQ(SIM_TraceReadRecord(0, &r), SIM_DATA_WRITE);
        // Size 3 puts its bytes from lane (a & 3).
        EXPECT_EQ(std::vector<std::uint8_t>(r.data, r.data + 5), std::vector<std::uint8_t>(row.lanes, row.lanes + 5));
        EXPECT_EQ(r.laneMask, row.mask);
    }
}

TEST_F(SimTime, PortRingSnapshotsAndLinks) {
    ASSERT_EQ(SIM_SetPort(0, 8, 0x11, 32), 1);
    Rings(8, 8, 0, 1);
    // Starting port recording writes the state of that moment.
    std::uint32_t n = 0;
    std::uint8_t p0[32], p1[32], special = 0;
    EXPECT_EQ(SIM_PortRingLatest(&n, p0, p1, &special), 1);
    EXPECT_EQ(n, 1u);
    SimPortRecord pr;
    ASSERT_EQ(SIM_PortRingReadRecord(0, &pr), 1);
    EXPECT_EQ(pr.ports[0][0], 0x11);
    // Two changes at one time leave one record with the later state.
    SIM_AdvanceTimeTo(5000);
    SIM_SetPort(0, 8, 0x22, 32);
    SIM_SetPort(0, 8, 0x5A, 32);
    SIM_PortRingLatest(&n, p0, p1, &special);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(p0[0], 0x5A);
    // A bus cycle at the same time links to that port record.
    SIM_RecordBusCycle(4000, 0x100, 1, 1 | SIM_DATA_READ << 16);
    SIM_RecordBusCycle(5000, 0x100, 1, 1 | SIM_DATA_READ << 16);
    SIM_TraceRingBuildIndex(0, 1);
    SimTraceRecord r;
    SIM_TraceReadRecord(0, &r);
    EXPECT_EQ(r.ports[0][0], 0x5A);
    SIM_TraceReadRecord(1, &r);
    EXPECT_EQ(r.ports[0][0], 0x11);
}

}  // namespace
