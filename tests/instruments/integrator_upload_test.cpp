// The bus integrator's upload against its model: the stamp and data streams decode to the
// records the model holds, the time pass gives every record its time across stamp wraps, gaps
// and time records, and the decompression diagnostics, recording errors and module memory.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/reset.h"
#include "instruments/analyzers/integrator/hardware.h"
#include "instruments/analyzers/integrator/upload.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/integrator/integrator_model.h"
#include "link/simmodules/integrator/integrator_wire.h"
#include "win/msgline.h"

namespace {

constexpr std::uint64_t kWindowTime = 858993459;   // time units of one stamp window, rounded down
constexpr std::uint64_t kQuantum = 53;             // a stamp step (51.2) and the roundings

class IntegratorUpload : public ::testing::Test {
protected:
    void SetUp() override {
        HOST_ResetAll();
        ASSERT_EQ(LINK_SimAdapterConfigLine("SIMADAPTER=82"), 1);
        INTEG_Address() = LINK_AdapterModuleAddress(INTEG_MODULE_TYPE);
        ASSERT_NE(INTEG_Address(), -1);
        INTEG_AllocateStore(INTEG_DEPTH);
        WIN_ResetMessageLine();
    }
    void TearDown() override {
        INTEG_Upload().diag = INTEG_DIAG_OFF;
        INTEG_Address() = -1;
        HOST_ResetAll();
    }
    static void Program(std::uint8_t command, bool stack = false, std::uint32_t prefill = 0) {
        LinkMessage* m = INTEG_Message(INTEG_MSG_PROGRAM, command);
        m->data()[ICFG_MODES] = stack ? ICFG_MODE_STACK : 0;
        LINK_Put32(m, LM_ADDRESS, prefill);
        ASSERT_EQ(INTEG_Send(m, LINK_HEADER_SIZE + INTEG_CONFIG_BYTES), INTEG_STATUS_OK);
    }
    // A sample whose bytes follow from k: most stay, some change, as a bus does.
    static void Sample(std::uint64_t time, std::uint32_t k) {
        std::uint8_t data[32] = {};
        data[0] = static_cast<std::uint8_t>(k);
        data[9] = static_cast<std::uint8_t>(k / 3);
        data[31] = static_cast<std::uint8_t>(k >> 8);
        LINK_IntegratorModelSample(time, data, static_cast<std::uint16_t>(k * 7));
    }
    // Switches off and uploads: the records' count.
    static std::int32_t Upload() {
        Program(INTEG_PROG_OFF);
        IntegStateReply s;
        EXPECT_TRUE(INTEG_ReadState(&s));
        const std::int32_t fill = s.wrapped ? static_cast<std::int32_t>(INTEG_DEPTH) : static_cast<std::int32_t>(s.count);
        INTEG_BeginUpload(fill, s.count % INTEG_DEPTH, false, s.startTime);
        EXPECT_EQ(INTEG_StampTimes(0), 1);
        return fill;
    }
    // The model's record of index (0 the oldest) in a FIFO recording.
    static std::array<std::uint8_t, 38> ModelRecord(std::int32_t index, std::int32_t count) {
        const std::uint64_t written = LINK_IntegratorModelWritten();
        return LINK_IntegratorModelRecord(static_cast<std::uint32_t>((written - count + index) % INTEG_DEPTH));
    }
};

// Samples over several stamp windows: close together, one wrap apart, and a gap of several
// windows, which needs a time record.
TEST_F(IntegratorUpload, StreamsAndTimesMatchTheModel) {
    Program(INTEG_PROG_ARM);
    std::vector<std::uint64_t> times;
    std::uint64_t t = 1000;
    for (std::uint32_t k = 0; k < 3000; ++k) {
        t += k == 1000 ? kWindowTime / 2 + 7 : k == 2000 ? 5 * kWindowTime : 256 + (k % 5) * 51;
        times.push_back(t);
        Sample(t, k);
    }
    const std::int32_t count = Upload();
    ASSERT_GT(count, 3000);
    ASSERT_TRUE(INTEG_Upload().timed);
    std::size_t sample = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = INTEG_HostRecord(i);
        ASSERT_NE(r, nullptr);
        const auto want = ModelRecord(i, count);
        ASSERT_EQ(std::memcmp(r, want.data(), INTEG_HW_RECORD), 0) << "record " << i;
        if ((r[IREC_FLAGS] & IREC_KIND_MASK) != IREC_KIND_SAMPLE) continue;
        const std::uint64_t got = INTEG_Upload().times[static_cast<std::size_t>(i)];
        ASSERT_LE(got, times[sample]) << "sample " << sample;
        ASSERT_LT(times[sample] - got, kQuantum) << "sample " << sample;
        ++sample;
    }
    EXPECT_EQ(sample, times.size());
}

// A FIFO recording longer than the trace memory keeps the newest records, read across the
// memory's end.
TEST_F(IntegratorUpload, WrappedFifoReadsTheNewestRecords) {
    Program(INTEG_PROG_ARM);
    const std::uint32_t n = INTEG_DEPTH + 1000;
    for (std::uint32_t k = 0; k < n; ++k) Sample(100 + std::uint64_t{k} * 256, k);
    const std::int32_t count = Upload();
    ASSERT_EQ(count, static_cast<std::int32_t>(INTEG_DEPTH));
    for (std::int32_t i : {0, 1, 999, 1000, count - 3, count - 2}) {
        const std::uint8_t* r = INTEG_HostRecord(i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::memcmp(r, ModelRecord(i, count).data(), INTEG_HW_RECORD), 0) << "record " << i;
    }
    // The newest sample: the one before the closing time record.
    const std::uint64_t last = 100 + std::uint64_t{n - 1} * 256;
    EXPECT_LT(last - INTEG_Upload().times[static_cast<std::size_t>(count - 2)], kQuantum);
}

// A time record whose absolute value lies in the other half of the window beside its stamp's:
// the base moves a window before the time is formed (the value taken later than the stamp, and
// the value's resolution reaching back over the window's start).
TEST_F(IntegratorUpload, TimeRecordTakesTheWindowOfItsStamp) {
    struct Case {
        std::uint64_t time, skew;
    };
    for (const Case c : {Case{858993450, 1000}, Case{858993511, 0}}) {
        SCOPED_TRACE(c.time);
        LINK_ResetIntegratorModel();
        LINK_IntegratorModel().absoluteSkew = c.skew;
        Program(INTEG_PROG_ARM);
        Sample(c.time - 512, 1);
        Sample(c.time, 2);
        const std::int32_t count = Upload();
        ASSERT_GE(count, 3);
        for (std::int32_t i = count - 2; i < count; ++i) {
            const std::uint64_t got = INTEG_Upload().times[static_cast<std::size_t>(i)];
            EXPECT_LE(got, c.time);
            EXPECT_LT(c.time - got, kQuantum);
        }
    }
}

TEST_F(IntegratorUpload, StackRecordingStopsAtItsSize) {
    Program(INTEG_PROG_ARM, true, 261120 - 100);
    for (std::uint32_t k = 0; k < 500; ++k) Sample(100 + std::uint64_t{k} * 256, k);
    IntegStateReply s;
    ASSERT_TRUE(INTEG_ReadState(&s));
    EXPECT_EQ(s.state, INTEG_HW_STOPPED);
    EXPECT_EQ(s.count, 100u);
    INTEG_BeginUpload(static_cast<std::int32_t>(s.count), s.count, true, s.startTime);
    ASSERT_EQ(INTEG_StampTimes(0), 1);
    ASSERT_TRUE(INTEG_Upload().timed);
    EXPECT_EQ(INTEG_HostRecord(0)[IREC_DATA], 0);
    EXPECT_EQ(INTEG_HostRecord(98)[IREC_DATA], 98);
    EXPECT_LT(100 + 98 * 256 - INTEG_Upload().times[98], kQuantum);
}

// The diagnostics: comparing finds a stream that differs from the raw records; raw reads alone
// take the raw records.
TEST_F(IntegratorUpload, DecompressionDiagnostics) {
    struct Case {
        int diag;
        std::int64_t fault;
        bool reported;
        std::uint8_t byte0;   // data byte 0 of record 5
    };
    for (const Case c : {Case{INTEG_DIAG_COMPARE, 5, true, 7}, Case{INTEG_DIAG_COMPARE, -1, false, 6},
                         Case{INTEG_DIAG_RAW, 5, false, 6}, Case{INTEG_DIAG_OFF, 5, false, 7}}) {
        SCOPED_TRACE(c.diag);
        LINK_ResetIntegratorModel();
        WIN_ResetMessageLine();
        LINK_IntegratorModel().streamFault = c.fault;
        INTEG_Upload().diag = c.diag;
        Program(INTEG_PROG_ARM);
        for (std::uint32_t k = 0; k < 300; ++k) Sample(100 + std::uint64_t{k} * 256, k + 1);
        Upload();
        EXPECT_EQ(WIN_MessageLineText() == "decompression error", c.reported) << WIN_MessageLineText();
        // Record 5 holds 6; the faulty stream says 7.
        EXPECT_EQ(INTEG_HostRecord(5)[IREC_DATA], c.byte0);
    }
}

TEST_F(IntegratorUpload, RecordingErrorLeavesNoTimes) {
    LINK_IntegratorModel().errorFlags = 0x04;
    Program(INTEG_PROG_ARM);
    for (std::uint32_t k = 0; k < 10; ++k) Sample(100 + std::uint64_t{k} * 256, k);
    Upload();
    EXPECT_FALSE(INTEG_Upload().timed);
    EXPECT_EQ(INTEG_Upload().cursor, -1);
}

TEST_F(IntegratorUpload, ModuleMemoryReadsBackAndFillsOnFailure) {
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    INTEG_WriteModuleMemory(0x100, data, 5);
    std::uint8_t back[5] = {};
    INTEG_ReadModuleMemory(0x100, back, 5);
    EXPECT_EQ(std::memcmp(back, data, 5), 0);
    LINK_IntegratorModel().failMemoryRead = true;
    INTEG_ReadModuleMemory(0x100, back, 5);
    for (std::uint8_t b : back) EXPECT_EQ(b, 0xDE);
}

}  // namespace
