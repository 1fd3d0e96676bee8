// The simulated VOTH controller: the simulator behind it records flags per byte where the mapper
// marked flag memory, its counter follows the instructions at its clock, and its exception lines
// pulse the CPU.
#include "link/simvoth_fixture.h"

#include <vector>

#include "cpu/iss.h"
#include "link/pcsnoop_coding.h"
#include "link/snoop_upload.h"
#include "link/target.h"
#include "trace/perf/perf.h"

namespace {

constexpr std::uint32_t kCode = 0x100;
constexpr std::uint32_t kData = 0x2000;

class SimVoth : public SimVothFixture {
protected:
    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        Send(LINK_CMD_WRITE, address, static_cast<std::uint32_t>(bytes.size()), 0, bytes);
    }
    // Go, then polls until the program sleeps; the polls' running bits.
    void RunToSleep() {
        Send(LINK_CMD_GO, 0, 0);
        for (int i = 0; i < 100; ++i) {
            Send(LINK_CMD_STATUS, 0, 0);
            EXPECT_TRUE(m.data()[0] & 0x02);   // powered
            if (!(m.data()[0] & 0x01)) return;
        }
        FAIL() << "still running";
    }
    std::vector<std::uint8_t> Flags(std::uint32_t address, std::uint32_t length) {
        Send(LINK_CMD_FLAG_READ, address, length);
        std::vector<std::uint8_t> out(length);
        LINK_UnpackFlagAnswer(m.data(), LINK_DATA_SIZE, out.data(), static_cast<int>(length));
        return out;
    }
    // A program that reads the byte at 0x2000 and writes the word at 0x2010, then sleeps.
    void ReaderWriter() {
        Write(kCode, {0x6A, 0x08, 0x20, 0x00, 0x6B, 0x80, 0x20, 0x10, 0x01, 0x80});
        SetPc(kCode);
    }
};

// Software breakpoints in batches: a test leaves the code as it was, a set writes the break code
// and answers the code it replaced, a restore writes that back; each entry answers 1 when done.
TEST_F(SimVoth, SoftwareBreakpointBatchesWriteAndRestoreTheCode) {
    Write(kCode, {0x0B, 0x00});
    const auto batch = [&](int sub, const std::vector<std::uint8_t>& saved) {
        std::vector<std::uint8_t> e(28, 0);
        e[0] = 2;
        for (int i = 0; i < 4; ++i) e[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(kCode >> (8 * i));
        e[20] = 0x57;
        e[21] = 0x30;
        std::copy(saved.begin(), saved.end(), e.begin() + 24);
        std::memset(m.bytes, 0, LINK_HEADER_SIZE + 64);
        m.bytes[LM_COMMAND] = LINK_CMD_SOFT_BREAK;
        m.bytes[LM_SUBCODE] = static_cast<std::uint8_t>(sub);
        m.bytes[LM_PARAM1] = 1;
        std::copy(e.begin(), e.end(), m.data());
        EXPECT_EQ(LINK_SimVothAnswer(&m), 1);
        EXPECT_EQ(m.data()[1], 1) << sub;
        return std::vector<std::uint8_t>(m.data() + 24, m.data() + 26);
    };
    const auto code = [&] {
        Send(LINK_CMD_READ, kCode, 2);
        return std::vector<std::uint8_t>(m.data(), m.data() + 2);
    };
    batch(1, {});
    EXPECT_EQ(code(), (std::vector<std::uint8_t>{0x0B, 0x00}));
    const std::vector<std::uint8_t> saved = batch(2, {});
    EXPECT_EQ(saved, (std::vector<std::uint8_t>{0x0B, 0x00}));
    EXPECT_EQ(code(), (std::vector<std::uint8_t>{0x57, 0x30}));
    batch(3, saved);
    EXPECT_EQ(code(), (std::vector<std::uint8_t>{0x0B, 0x00}));
}

TEST_F(SimVoth, AccessesSetFlagsOnlyInFlagMemory) {
    Send(LINK_CMD_PLAN, kData, 0, 17, {}, kData + 0xFFF);
    ReaderWriter();
    RunToSleep();
    const std::vector<std::uint8_t> f = Flags(kData - 2, 0x14);
    EXPECT_EQ(f[0], 0xFF);                           // below the flag memory
    EXPECT_EQ(f[2], 1);                              // read
    EXPECT_EQ(f[3], 0);
    EXPECT_EQ(f[0x12], 2);                           // the word written
    EXPECT_EQ(f[0x13], 2);
    EXPECT_EQ(LINK_SimVothFlag(kCode), 0xFF);        // code outside: nothing recorded
    // Cleared, the same bytes are recorded again: the settled granules left the direct path.
    Send(LINK_CMD_FLAG_WRITE, kData, 0x1000, 0, {0, 0xFF});
    EXPECT_EQ(LINK_SimVothFlag(kData), 0);
    SetPc(kCode);
    RunToSleep();
    EXPECT_EQ(LINK_SimVothFlag(kData), 1);
    EXPECT_EQ(LINK_SimVothFlag(kData + 0x10), 2);
    // A flag write under a mask keeps the other flag.
    Send(LINK_CMD_FLAG_WRITE, kData, 0x20, 0, {3, 2});
    EXPECT_EQ(LINK_SimVothFlag(kData), 3);
    EXPECT_EQ(LINK_SimVothFlag(kData + 1), 2);
    // Taken out of the flag memory, the range forgets its flags.
    Send(LINK_CMD_PLAN, kData, 0, 16, {}, kData + 0xFFF);
    EXPECT_EQ(LINK_SimVothFlag(kData), 0xFF);
}

TEST_F(SimVoth, CodeInFlagMemoryIsRead) {
    Send(LINK_CMD_PLAN, 0, 0, 17, {}, 0xFFFF);
    ReaderWriter();
    RunToSleep();
    for (std::uint32_t a = kCode; a < kCode + 10; ++a) EXPECT_EQ(LINK_SimVothFlag(a) & 1, 1) << a;
    EXPECT_EQ(LINK_SimVothFlag(kCode + 10), 0);
    // Cleared, the code is recorded again: no window over flagged bytes outlives the clearing.
    Send(LINK_CMD_FLAG_WRITE, kCode, 10, 0, {0, 0xFF});
    SetPc(kCode);
    RunToSleep();
    for (std::uint32_t a = kCode; a < kCode + 10; ++a) EXPECT_EQ(LINK_SimVothFlag(a) & 1, 1) << a;
}

TEST_F(SimVoth, CounterFollowsTheInstructionsAtTheClock) {
    std::vector<std::uint8_t> f(4);
    std::uint32_t tenMhz = 10000000;
    std::memcpy(f.data(), &tenMhz, 4);
    Send(LINK_CMD_VCO, 0, 0, 0, f);
    EXPECT_EQ(LINK_Get32(&m, LM_DATA), tenMhz);
    Send(LINK_CMD_COUNTER, 0, 0);
    std::int64_t before, start, now;
    std::memcpy(&before, m.data(), 8);
    ReaderWriter();
    RunToSleep();
    Send(LINK_CMD_COUNTER, 0, 0);
    std::memcpy(&now, m.data(), 8);
    std::memcpy(&start, m.data() + 8, 8);
    EXPECT_EQ(start, before);
    EXPECT_EQ(now - start, 3 * 1280);   // three instructions of 100 ns
}

// The PC-snoop counters: every executed instruction counts into the downloaded range holding its
// address (position 0 when none), and a read gives the counters coded and clears them.
TEST_F(SimVoth, PcSnoopCountsEachInstructionIntoItsRange) {
    auto pc = [&](std::uint8_t sub, std::uint8_t flag, std::uint32_t first, std::uint32_t count,
                  const std::vector<std::uint32_t>& pairs = {}) {
        std::vector<std::uint8_t> d(4 * pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            for (int b = 0; b < 4; ++b) d[4 * i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(pairs[i] >> (8 * b));
        std::memset(m.bytes, 0, LINK_HEADER_SIZE);
        m.bytes[LM_COMMAND] = LINK_CMD_PC_SNOOP;
        m.bytes[LM_SUBCODE] = sub;
        m.bytes[PCSNOOP_FLAG] = flag;
        LINK_Put32(&m, PCSNOOP_FIRST, first);
        LINK_Put32(&m, PCSNOOP_COUNT, count);
        std::copy(d.begin(), d.end(), m.data());
        EXPECT_EQ(LINK_SimVothAnswer(&m), 1);
        return m.bytes[LM_STATUS];
    };
    auto read = [&](std::uint32_t first, std::uint32_t count) {
        EXPECT_EQ(pc(PCSNOOP_READ, 1, first, count), 1);
        const int words = LINK_Get16(&m, PCSNOOP_REPLY_LENGTH) / 4;
        std::vector<std::uint32_t> coded(static_cast<std::size_t>(words)), out(count);
        for (int i = 0; i < words; ++i) coded[static_cast<std::size_t>(i)] = LINK_Get32(&m, LM_DATA + 4 * i);
        EXPECT_EQ(PERF_DecodeCounterBlock(coded.data(), words, out.data(), static_cast<int>(count)), static_cast<int>(4 * count));
        return out;
    };
    // Position 0 holds nothing; 1 the second instruction, 2 the first, 3 no code; two blocks.
    ASSERT_EQ(pc(PCSNOOP_SWITCH, 1, 0, 0), 1);
    ASSERT_EQ(pc(PCSNOOP_RANGES, 0, 0, 2, {0xFFFFFFFFu, 0, kCode + 4, kCode + 7}), 1);
    ASSERT_EQ(pc(PCSNOOP_RANGES, 1, 2, 2, {kCode, kCode + 3, 0x200, 0x2FF}), 1);
    ASSERT_EQ(pc(PCSNOOP_START, 0, 0, 0), 1);
    ReaderWriter();
    RunToSleep();
    EXPECT_EQ(read(0, 4), (std::vector<std::uint32_t>{1, 1, 1, 0}));   // the SLEEP counts to position 0
    EXPECT_EQ(read(0, 4), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    SetPc(kCode);
    RunToSleep();
    EXPECT_EQ(read(2, 2), (std::vector<std::uint32_t>{1, 0}));
    // A block over its limit is refused; switched off, nothing is counted.
    EXPECT_NE(pc(PCSNOOP_RANGES, 1, 0, PCSNOOP_RANGE_BLOCK + 1), 1);
    ASSERT_EQ(pc(PCSNOOP_SWITCH, 0, 0, 0), 1);
    SetPc(kCode);
    RunToSleep();
    EXPECT_EQ(read(0, 4), (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

TEST_F(SimVoth, NmiPulseTakesTheVectorAndWidthsAreTheGenerators) {
    Write(7 * 4, {0x00, 0x00, 0x04, 0x00});   // the NMI vector
    SetPc(kCode);
    std::vector<std::uint8_t> lines(28, 0);
    const std::int64_t width = 1000;           // below the generator's microsecond
    std::memcpy(lines.data(), &width, 8);
    lines[16] = 3;                             // NMI
    lines[25] = 1;                             // NMI enabled
    Send(LINK_CMD_EXCEPTION_LINES, 0, 0, 0, lines);
    std::int64_t taken;
    std::memcpy(&taken, m.data(), 8);
    EXPECT_EQ(taken, 12800);
    Send(LINK_CMD_EXCEPTION_LINES, 0, 0, 1);
    EXPECT_EQ(ISS_Context().reg[ISS_PC], 0x400u);
    EXPECT_TRUE(ISS_Context().reg[ISS_CCR] & 0x80);
    // Disabled, the pulse changes nothing.
    lines[25] = 0;
    Send(LINK_CMD_EXCEPTION_LINES, 0, 0, 0, lines);
    SetPc(kCode);
    Send(LINK_CMD_EXCEPTION_LINES, 0, 0, 1);
    EXPECT_EQ(ISS_Context().reg[ISS_PC], kCode);
    EXPECT_EQ(LINK_SimVothLog().pulses.size(), 2u);
}

// The DORORur's sampler on the controller acts at its trigger by itself: TOut PULSE pulses the
// pulse generator, BUSA drives the trigger bus.
TEST_F(SimVoth, TheSamplersTriggerPulsesOrDrivesTheTriggerBus) {
    // inc.b r0l; mov.b r0l,@0x2000:16; bra back.
    Write(kCode, {0x0A, 0x08, 0x6A, 0x88, 0x20, 0x00, 0x40, 0xF8});
    SetPc(kCode);
    Send(LINK_CMD_GO, 0, 0);
    struct Case {
        std::uint8_t tout;
        std::size_t pulses;
        int busTriggers;
    } const cases[] = {{2, 1, 0}, {3, 1, 1}, {0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.tout});
        // One byte object at 0x2000, every value a trigger (all bits don't care), 1,000 rounds a
        // second, room for 100 samples, 10 after the trigger.
        std::vector<std::uint8_t> d(LINK_SNOOP_HEADER + LINK_SNOOP_ENTRY, 0);
        d[0] = 1;
        d[1] = c.tout;
        d[4] = 10;
        d[8] = 100;
        const std::uint32_t rate = 1000, address = kData;
        std::memcpy(d.data() + 12, &rate, 4);
        std::uint8_t* e = d.data() + LINK_SNOOP_HEADER;
        e[0] = 1;
        e[1] = 1;
        std::memcpy(e + 4, &address, 4);
        std::memset(e + 28, 0xFF, 8);
        Send(LINK_CMD_SNOOP_PROGRAM, 0, static_cast<std::uint32_t>(d.size()), LINK_SNOOP_CONFIGURE, d);
        Send(LINK_CMD_SNOOP_PROGRAM, 0, 0, LINK_SNOOP_INIT);
        Send(LINK_CMD_SNOOP_PROGRAM, 0, 0, LINK_SNOOP_ARM);
        int state = 0;
        for (int poll = 0; poll < 200 && state != 3; ++poll) {
            Send(LINK_CMD_STATUS, 0, 0);
            Send(LINK_CMD_SNOOP_STATUS, 0, 0);
            state = m.data()[LINK_SNOOP_STATE];
        }
        EXPECT_EQ(state, 3);   // triggered, and the delay after it done
        EXPECT_EQ(LINK_SimVothLog().pulses.size(), c.pulses);
        EXPECT_EQ(LINK_SimVothLog().busTriggers, c.busTriggers);
    }
}

}  // namespace
