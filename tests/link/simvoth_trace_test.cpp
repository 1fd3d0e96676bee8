// The simulated VOTH emulator's analyzer: a program run after a go leaves its bus cycles in the
// trace memory as 32-byte records, which the count and the column-coded upload give back.
#include "link/simvoth_fixture.h"

#include <algorithm>

#include "cpu/iss.h"
#include "link/column_code.h"
#include "link/simvoth_trace.h"

namespace {

constexpr std::uint32_t kCode = 0x100;

class SimVothTrace : public SimVothFixture {
protected:
    // The configuration: recording on or off, the mode, AutoArm and SIZE; parameter 1 clears.
    void Configure(int recording, int mode, int autoArm, std::uint32_t size, int parameter = 0, int poststore = 0) {
        std::memset(m.bytes, 0, LINK_HEADER_SIZE);
        m.bytes[LM_COMMAND] = LINK_CMD_ANALYZER;
        m.bytes[ANACFG_PARAMETER] = static_cast<std::uint8_t>(parameter);
        m.bytes[ANACFG_RECORDING] = static_cast<std::uint8_t>(recording);
        m.bytes[ANACFG_MODE] = static_cast<std::uint8_t>(mode);
        m.bytes[ANACFG_AUTOARM] = static_cast<std::uint8_t>(autoArm);
        m.bytes[ANACFG_POSTSTORE] = static_cast<std::uint8_t>(poststore);
        LINK_Put32(&m, ANACFG_SIZE, size);
        ASSERT_EQ(LINK_SimVothAnswer(&m), 1);
    }
    void Run() {
        SetPc(kCode);
        Send(LINK_CMD_GO, 0, 0);
        for (int i = 0; i < 100 && (Send(LINK_CMD_STATUS, 0, 0), m.data()[0] & 1); ++i) {
        }
    }
    // The record count, its full flag.
    std::uint32_t Count(bool* full = nullptr) {
        Send(LINK_CMD_TRACE_COUNT, 0, 0);
        if (full) *full = m.data()[TRCOUNT_FULL] != 0;
        return LINK_Get32(&m, LM_DATA);
    }
    // The block of 128 records from index first, decoded column by column.
    std::vector<std::uint8_t> Block(std::uint32_t first, std::uint32_t size = LINK_TRACE_RECORD) {
        std::memset(m.bytes, 0, LINK_HEADER_SIZE);
        m.bytes[LM_COMMAND] = LINK_CMD_TRACE_UPLOAD;
        m.bytes[LM_SUBCODE] = LINK_UPLOAD_BLOCK;
        LINK_Put32(&m, UPLOAD_FIRST, first);
        LINK_Put32(&m, UPLOAD_COUNT, LINK_UPLOAD_RECORDS);
        EXPECT_EQ(LINK_SimVothAnswer(&m), 1);
        std::vector<std::uint8_t> out(LINK_UPLOAD_RECORDS * size);
        std::size_t at = 0, length = LINK_Get16(&m, LM_ANSWER);
        std::uint8_t last = 0;
        for (std::uint32_t c = 0; c < size; ++c) {
            const long used = LINK_UnpackColumn(m.data() + at, length - at, out.data() + c, LINK_UPLOAD_RECORDS,
                                                size, &last);
            EXPECT_GE(used, 0) << c;
            if (used < 0) break;
            at += static_cast<std::size_t>(used);
        }
        EXPECT_EQ(at, length);
        return out;
    }
    static std::uint32_t Address(const std::uint8_t* r) {
        return ((std::uint32_t{r[9]} << 16 | std::uint32_t{r[10]} << 8 | r[11]) & 0xFFFFFC) | (r[8] & 3u);
    }
};

// mov.b @0x2001,r0l; mov.w r0,@0x2010; sleep: the three fetch words of each instruction, the byte
// read on lane 1 and the word written on both lanes, with their bus status and cycle bits.
TEST_F(SimVothTrace, AGoRecordsTheProgramsBusCyclesAsRecords) {
    Send(LINK_CMD_WRITE, 0x2000, 2, 0, {0x12, 0x34});
    Send(LINK_CMD_WRITE, kCode, 10, 0, {0x6A, 0x08, 0x20, 0x01, 0x6B, 0x80, 0x20, 0x10, 0x01, 0x80});
    Send(LINK_CMD_ANALYZER, 0, 0, LINK_ANA_QUERY_DEPTH);
    EXPECT_EQ(LINK_Get32(&m, LM_DATA), 0x10000u);
    EXPECT_NE(m.bytes[LM_ANSWER], 0);
    Configure(0, 0, 1, 0xFFFF, 1);
    Run();
    const std::uint32_t n = Count();
    ASSERT_GE(n, 6u);
    const std::vector<std::uint8_t> b = Block(0);
    struct Expect {
        std::uint32_t address;
        std::uint8_t bus, cycle, strobes, lane0, lane1;
    };
    const Expect want[] = {
        {0x100, 0x60, 2, 0, 0x6A, 0x08}, {0x102, 0x60, 2, 0, 0x20, 0x01}, {0x2001, 0xE0, 0, 2, 0x34, 0x34},
        {0x104, 0x60, 2, 0, 0x6B, 0x80}, {0x106, 0x60, 2, 0, 0x20, 0x10}, {0x2010, 0xE1, 1, 0, 0x00, 0x34},
    };
    // The read and the write come where the interpreter makes them among the fetches.
    for (const Expect& e : want) {
        std::size_t at = 0;
        while (at < n && Address(&b[at * LINK_TRACE_RECORD]) != e.address) ++at;
        ASSERT_LT(at, n) << std::hex << e.address;
        const std::uint8_t* r = &b[at * LINK_TRACE_RECORD];
        EXPECT_EQ(r[TRREC_BUS_STATUS], e.bus) << std::hex << e.address;
        EXPECT_EQ(r[TRREC_CYCLE], e.cycle) << std::hex << e.address;
        EXPECT_EQ(r[TRREC_STROBES], e.strobes) << std::hex << e.address;
        EXPECT_EQ(r[1], e.lane0) << std::hex << e.address;
        if (e.strobes == 0) {
            EXPECT_EQ(r[0], e.lane1) << std::hex << e.address;
        }
        EXPECT_EQ(r[TRREC_STATUS], TRSTAT_BUS_CYCLE);
    }
    // Time stamps grow; records past the count come as zeros.
    std::uint64_t before = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint64_t t = 0;
        for (int k = 0; k < TRREC_TIME_BYTES; ++k) t |= std::uint64_t{b[i * LINK_TRACE_RECORD + TRREC_TIME + k]} << (8 * k);
        EXPECT_GE(t, before) << i;
        before = t;
    }
    for (std::uint32_t k = 0; k < LINK_TRACE_RECORD; ++k) EXPECT_EQ(b[n * LINK_TRACE_RECORD + k], 0) << k;
    // The stopped target records nothing more; a clear empties the memory.
    EXPECT_EQ(Count(), n);
    Configure(0, 0, 1, 0xFFFF, 1);
    EXPECT_EQ(Count(), 0u);
}

// A loop that runs longer than the memory: Fifo keeps the newest records and reports it full,
// uploading the newest SIZE of them; Stack keeps the oldest, from the program's first fetch.
TEST_F(SimVothTrace, FifoKeepsTheNewestStackTheOldest) {
    LINK_SimVothTrace().depth = 256;
    // loop: inc.b r0l; bra loop  (twice round: the loop passes 0x102 then 0x100)
    Send(LINK_CMD_WRITE, kCode, 6, 0, {0x0A, 0x08, 0x40, 0xFC, 0x01, 0x80});
    // A breakpoint of the break memory has no place here: the loop runs until the break.
    Configure(0, 0, 1, 100, 1);
    Run();
    Send(LINK_CMD_BREAK, 0, 0);
    bool full = false;
    EXPECT_EQ(Count(&full), 256u);
    EXPECT_TRUE(full);
    const std::vector<std::uint8_t>& memory = LINK_SimVothTraceMemory();
    const std::vector<std::uint8_t> b = Block(0);
    // Index 0 is the oldest of the newest 100.
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(std::memcmp(&b[i * LINK_TRACE_RECORD], &memory[(156 + i) * LINK_TRACE_RECORD_MAX], LINK_TRACE_RECORD), 0) << i;
    EXPECT_EQ(b[100 * LINK_TRACE_RECORD + TRREC_STATUS], 0);

    Configure(0, 1, 1, 100, 1);
    Run();
    Send(LINK_CMD_BREAK, 0, 0);
    EXPECT_EQ(Count(), 256u);
    EXPECT_EQ(Address(Block(0).data()), kCode);
}

TEST_F(SimVothTrace, ArmedRecordsOnlyAtGoAndOffStops) {
    Send(LINK_CMD_WRITE, kCode, 2, 0, {0x01, 0x80});
    Configure(0, 0, 0, 0xFFFF, 1);
    Run();
    EXPECT_EQ(Count(), 0u);   // neither armed nor AutoArm
    Configure(1, 0, 0, 0xFFFF);
    EXPECT_EQ(Count(), 0u);
    Run();
    const std::uint32_t once = Count();
    EXPECT_GT(once, 0u);
    Run();   // still armed: the second run adds to the first
    EXPECT_EQ(Count(), 2 * once);
    Configure(0, 0, 0, 0xFFFF);
    Run();
    EXPECT_EQ(Count(), 2 * once);
    EXPECT_EQ(LINK_SimVothTraceLog().configs.size(), 3u);
}

// Flag memory takes the accesses through the controller's own routines: they are recorded all
// the same.
TEST_F(SimVothTrace, AccessesInFlagMemoryAreRecordedToo) {
    std::memset(m.bytes, 0, LINK_HEADER_SIZE);
    m.bytes[LM_COMMAND] = LINK_CMD_PLAN;
    m.bytes[LM_SUBCODE] = 17;
    LINK_Put32(&m, LM_ADDRESS, 0);
    LINK_Put32(&m, LM_ACCESS, 0x2FFF);
    ASSERT_EQ(LINK_SimVothAnswer(&m), 1);
    Send(LINK_CMD_WRITE, kCode, 10, 0, {0x6A, 0x08, 0x20, 0x01, 0x6B, 0x80, 0x20, 0x10, 0x01, 0x80});
    Configure(0, 0, 1, 0xFFFF, 1);
    for (int pass = 0; pass < 2; ++pass) {   // the second pass runs over flags already set
        Run();
        const std::uint32_t n = Count();
        const std::vector<std::uint8_t> b = Block(0);
        std::vector<std::uint32_t> seen;
        for (std::uint32_t i = 0; i < n; ++i) seen.push_back(Address(&b[i * LINK_TRACE_RECORD]));
        for (std::uint32_t a : {0x100u, 0x102u, 0x2001u, 0x104u, 0x106u, 0x2010u, 0x108u})
            EXPECT_NE(std::find(seen.begin(), seen.end(), a), seen.end()) << pass << " " << std::hex << a;
        EXPECT_EQ(LINK_SimVothFlag(0x2001), 1);   // the flag memory did record the read
    }
}

// The record without its extra field while the port analyzer records on its own; POSTSTORE's
// extension after the record: a data access's program address, the fetch before it.
TEST_F(SimVothTrace, TheLayoutsLeaveOutTheExtraFieldAndAppendTheExtension) {
    Send(LINK_CMD_WRITE, kCode, 10, 0, {0x6A, 0x08, 0x20, 0x01, 0x6B, 0x80, 0x20, 0x10, 0x01, 0x80});
    const std::vector<std::uint8_t>& memory = LINK_SimVothTraceMemory();
    const struct {
        bool portAlone;
        int poststore;
        std::uint32_t size;
    } layouts[] = {{false, 1, 40}, {true, 0, 24}, {true, 1, 32}};
    for (const auto& l : layouts) {
        LINK_SimVothTrace().portAlone = l.portAlone;
        Configure(0, 0, 1, 0xFFFF, 1, l.poststore);
        Run();
        const std::uint32_t n = Count();
        ASSERT_GE(n, 6u);
        const std::vector<std::uint8_t> b = Block(0, l.size);
        const std::uint32_t base = l.poststore ? l.size - 8 : l.size;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* r = &b[i * l.size];
            ASSERT_EQ(std::memcmp(r, &memory[i * LINK_TRACE_RECORD_MAX], base), 0) << l.size << " " << i;
            if (!l.poststore) continue;
            const std::uint32_t program = LINK_GetBE32(r + base);
            const bool valid = r[base + 4] != 0;
            const std::uint32_t a = Address(r);
            const bool fetch = (r[TRREC_CYCLE] & TRCYC_FETCH) != 0;
            EXPECT_EQ(valid, !fetch) << l.size << " " << i;
            if (a == 0x2001 || a == 0x2010) {
                EXPECT_EQ(program, a == 0x2001 ? kCode + 2 : kCode + 6) << l.size;
            }
        }
    }
}

}  // namespace
