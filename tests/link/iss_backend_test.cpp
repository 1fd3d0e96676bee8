// The simulator back end answering the debugger's messages.
#include <gtest/gtest.h>

#include <vector>

#include "core/reset.h"
#include "cpu/cpucode.h"
#include "cpu/iss.h"
#include "link/backend.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "link/stepping_clock.h"
#include "link/target.h"
#include "support/recorder.h"

namespace {

constexpr std::uint32_t kCode = 0x100;

class IssBackEnd : public ::testing::Test {
protected:
    SteppingClock clock;
    LinkMessage m{};

    void SetUp() override {
        HOST_ResetAll();
        TEST_ResetRecorders();
        PLAT_SetClock(&clock);
        CPU_Select(CpuClass::H8S, true);
        ASSERT_EQ(Send(1, 0, 0, 0), 16);
    }
    void TearDown() override { PLAT_SetClock(nullptr); }

    int Send(int code, std::uint32_t address, std::uint32_t length, int width,
             const std::vector<std::uint8_t>& data = {}) {
        std::memset(m.bytes, 0, LINK_HEADER_SIZE);
        m.bytes[LM_COMMAND] = static_cast<std::uint8_t>(code);
        LINK_Put32(&m, LM_ADDRESS, address);
        LINK_Put32(&m, LM_LENGTH, length);
        m.bytes[LM_WIDTH] = static_cast<std::uint8_t>(width);
        std::copy(data.begin(), data.end(), m.data());
        return ISS_HandleMessage(&m, 0, -1);
    }
    void Code(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(Send(11, kCode, static_cast<std::uint32_t>(bytes.size()), 1, bytes), 16);
        ASSERT_EQ(m.bytes[LM_STATUS], 1);
        WriteRegister(27, kCode);
    }
    void WriteRegister(std::uint32_t index, std::uint32_t value, std::uint32_t length = 4) {
        std::vector<std::uint8_t> d(4);
        LINK_PutBE32(d.data(), value);
        ASSERT_EQ(Send(31, index * 4, length, 0, d), 16);
    }
    static std::uint32_t Reg(int word) { return ISS_Context().reg[word]; }
    // Go, then polls until the program stops.
    void RunToStop() {
        Send(44, 0, 0, 0);
        for (int polls = 0; ISS_RunFlag() != 0; ++polls) {
            ASSERT_LT(polls, 100);
            Send(2, 0, 0, 0);
        }
    }
};

TEST_F(IssBackEnd, EveryCodeAnswersItsStatusAndLength) {
    struct Row {
        int code;
        std::uint32_t length;
        int status;
        int answer;
    } rows[] = {
        {1, 0, 1, 16},    {2, 0, 1, 148},   {8, 0, 1, 16},     {10, 20, 1, 164}, {11, 4, 1, 16},
        {12, 0, 1, 128},  {19, 0, 1, 128},  {29, 0, 1, 16},    {30, 0, 1, 196},  {31, 0, 1, 16},
        {32, 0, 16, 280}, {33, 0, 16, 16},  {39, 0, 1, 16},    {41, 0, 1, 128},  {44, 0, 1, 128},
        {45, 0, 1, 128},  {3, 0, LINK_STATUS_UNSUPPORTED, 16},  {81, 0, LINK_STATUS_UNSUPPORTED, 16},
        {200, 0, LINK_STATUS_UNSUPPORTED, 16},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Send(r.code, 0x2000, r.length, 1), r.answer) << r.code;
        EXPECT_EQ(m.bytes[LM_STATUS], r.status) << r.code;
    }
    // Code 32 leaves the data alone.
    m.data()[0] = 0xA5;
    m.bytes[LM_COMMAND] = 32;
    ISS_HandleMessage(&m, 0, -1);
    EXPECT_EQ(m.data()[0], 0xA5);
}

TEST_F(IssBackEnd, GoRunsOneInstructionAndPollsTheRest) {
    Code({0x00, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00});   // NOP, NOP, SLEEP
    // Stopped: a poll executes nothing.
    EXPECT_EQ(Send(2, 0, 0, 0), 148);
    EXPECT_EQ(m.data()[0], 0);
    EXPECT_EQ(Reg(ISS_PC), kCode);
    Send(44, 0, 0, 0);
    EXPECT_EQ(Reg(ISS_PC), kCode + 2);
    EXPECT_EQ(ISS_RunFlag(), 1u);
    // The slice runs into SLEEP: this poll still answers running, the next one stopped.
    m.data()[3] = 0x77;
    Send(2, 0, 0, 0);
    EXPECT_EQ(m.data()[0], 1);
    EXPECT_EQ(m.data()[1], 0);
    EXPECT_EQ(m.data()[2], 0);
    EXPECT_EQ(m.data()[3], 0x77);
    EXPECT_EQ(Reg(ISS_PC), kCode + 6);   // after the SLEEP
    Send(2, 0, 0, 0);
    EXPECT_EQ(m.data()[0], 0);
    EXPECT_EQ(Reg(ISS_PC), kCode + 6);
}

TEST_F(IssBackEnd, StepAndStopClearTheRunFlag) {
    Code({0x00, 0x00, 0x00, 0x00, 0x40, 0xFE});
    Send(44, 0, 0, 0);
    Send(45, 0, 0, 0);
    EXPECT_EQ(ISS_RunFlag(), 0u);
    Send(41, 0, 0, 0);
    EXPECT_EQ(Reg(ISS_PC), kCode + 4);
    EXPECT_EQ(ISS_RunFlag(), 0u);
}

TEST_F(IssBackEnd, AnInvalidInstructionStopsWithPcBackOnIt) {
    Code({0x00, 0x00, 0x01, 0x81});   // NOP, then a word no class decodes
    Send(44, 0, 0, 0);
    Send(2, 0, 0, 0);
    EXPECT_EQ(ISS_RunFlag(), 0u);
    EXPECT_EQ(Reg(ISS_PC), kCode + 2);
}

TEST_F(IssBackEnd, RegisterWritesReachTheWordsTheirIndexesName) {
    struct Row {
        std::uint32_t index;
        std::uint32_t value;
        int word;
        std::uint32_t expect;   // the word afterwards (it held 0x11223344 before)
    } rows[] = {
        {3, 0xCAFEF00D, 3, 0xCAFEF00D},
        {8, 0xAAAA5555, 0, 0x11225555},    // R0: the low half only
        {16, 0xAAAA5555, 0, 0xAAAA3344},   // E0: the high half
        {12, 0x99998888, 4, 0x11228888},   // R4
        {23, 0x99998888, 7, 0x99993344},   // E7
        {24, 0x00FFFE00, 7, 0x00FFFE00},   // SP is ER7
        {25, 0x00001234, ISS_PC, 0x00001234},
        {27, 0x00004568, ISS_PC, 0x00004568},
        {26, 0x00000085, ISS_CCR, 0x00000085},
        {29, 0x00000007, ISS_EXR, 0x00000007},
        {30, 0x00000155, ISS_MACH, 0x00000155},
        {31, 0x87654321, ISS_MACL, 0x87654321},
        {40, 0xFFFFFF66, 0, 0x11223366},   // R0L
        {41, 0xFFFF77FF, 0, 0x11227744},   // R0H
        {55, 0xFFFF99FF, 7, 0x11229944},   // R7H
    };
    for (const Row& r : rows) {
        ISS_Context().reg[r.word] = 0x11223344;
        WriteRegister(r.index, r.value);
        EXPECT_EQ(Reg(r.word), r.expect) << "index " << r.index;
    }
    // Length 0 changes nothing, and neither do the indexes that name no register.
    ISS_Context().reg[ISS_PC] = 0x100;
    WriteRegister(27, 0x2000, 0);
    EXPECT_EQ(Reg(ISS_PC), 0x100u);
    std::uint32_t before[ISS_REGS];
    std::memcpy(before, ISS_Context().reg, sizeof before);
    for (std::uint32_t index : {28u, 32u, 36u, 39u, 56u, 200u}) WriteRegister(index, 0xDEADBEEF);
    EXPECT_EQ(std::memcmp(before, ISS_Context().reg, sizeof before), 0);
}

TEST_F(IssBackEnd, RegisterReadIsTheLongForm) {
    for (int i = 0; i < 8; ++i) ISS_Context().reg[i] = 0x01010101u * static_cast<std::uint32_t>(i + 1);
    ISS_Context().reg[ISS_PC] = 0x123456;
    ISS_Context().reg[ISS_CCR] = 0x80;
    ISS_Context().reg[ISS_EXR] = 0x07;
    ISS_Context().reg[ISS_MACH] = 0x2AA;
    ISS_Context().reg[ISS_MACL] = 0x12345678;
    ASSERT_EQ(Send(30, 0, 12, 0), 196);
    RegisterBlock b{};
    LINK_ParseRegisterReply(b, m.data(), 1);
    EXPECT_EQ(b.w[5], 0x06060606u);
    EXPECT_EQ(b.w[REG_PC], 0x123456u);
    EXPECT_EQ(b.w[REG_CCR], 0x80u);
    EXPECT_EQ(b.w[REG_EXR], 0x07u);
    EXPECT_EQ(b.w[REG_MACH], 0x2AAu);
    EXPECT_EQ(b.w[REG_MACL], 0x12345678u);
}

TEST_F(IssBackEnd, AttachClearsTheProcessorAndTheMemory) {
    Code({0x00, 0x00});
    ISS_Context().reg[3] = 5;
    Send(44, 0, 0, 0);
    Send(1, 0, 0, 0);
    EXPECT_EQ(Reg(3), 0u);
    EXPECT_EQ(Reg(ISS_PC), 0u);
    EXPECT_EQ(ISS_RunFlag(), 0u);
    ASSERT_EQ(Send(10, kCode, 2, 1), 146);
    EXPECT_EQ(m.data()[0], 0);
}

TEST_F(IssBackEnd, MemoryInEightByteUnitsAndMostSignificantFirst) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(Send(11, 0x4000, 10, 8, bytes), 16);
    ASSERT_EQ(Send(10, 0x4000, 10, 8), 154);
    EXPECT_EQ(m.bytes[LM_STATUS], 1);
    EXPECT_EQ(std::vector<std::uint8_t>(m.data(), m.data() + 10), bytes);
    ASSERT_EQ(Send(10, 0x4001, 4, 2), 148);
    EXPECT_EQ(std::vector<std::uint8_t>(m.data(), m.data() + 4), (std::vector<std::uint8_t>{2, 3, 4, 5}));
}

TEST_F(IssBackEnd, RoutinesAreInstalledAgainOnEveryMessage) {
    Code({0x00, 0x00, 0x01, 0x80});
    std::vector<std::uint8_t> other(0x10000, 0x40);   // someone else's memory, all branches
    ISS_BindFlat(other.data(), other.size());
    Send(44, 0, 0, 0);
    Send(2, 0, 0, 0);
    EXPECT_EQ(Reg(ISS_PC), kCode + 4);   // the simulated memory's SLEEP ran
    EXPECT_EQ(ISS_RunFlag(), 0u);
}

// A counting loop: INC.L #1,ER0 and BRA back to it.
TEST_F(IssBackEnd, ARunningPollLastsOneSlice) {
    for (std::uint32_t slice : {0u, 50u}) {
        Send(1, 0, 0, 0);
        Code({0x0B, 0x70, 0x40, 0xFC});
        ISS_SetRunSliceMs(slice);
        Send(44, 0, 0, 0);
        const std::uint64_t start = clock.us;
        Send(2, 0, 0, 0);
        const double ms = static_cast<double>(clock.us - start) / 1000.0;
        const double want = slice ? slice : 10;
        EXPECT_GE(ms, want) << slice;
        EXPECT_LE(ms, want + 2) << slice;
        // One round of 1,000 instructions per millisecond of this clock, two per count.
        EXPECT_NEAR(static_cast<double>(Reg(0)), want * 500, 1000) << slice;
        EXPECT_EQ(m.data()[0], 1);
    }
}

// A loop of two passes stores a word into its own code after the first: the second pass must
// run the new bytes, both when the word is a whole instruction and when it is the immediate
// word of one that starts before it.
TEST_F(IssBackEnd, CodeThatRewritesItselfRunsTheNewBytes) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> site;
        std::uint32_t offset;   // where in the site the word goes
        std::uint16_t word;
    } rows[] = {
        {"NOP becomes INC.W #1,R0", {0x00, 0x00}, 0, 0x0B50},
        {"MOV.W #0,R4 becomes MOV.W #1,R4 before ADD.W R4,R0", {0x79, 0x04, 0x00, 0x00, 0x09, 0x40}, 2, 0x0001},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::uint32_t site = kCode + 18;
        std::vector<std::uint8_t> code{
            0x79, 0x00, 0x00, 0x00,                                        // MOV.W #0,R0
            0x79, 0x03, 0x00, 0x02,                                        // MOV.W #2,R3
            0x79, 0x02, std::uint8_t(r.word >> 8), std::uint8_t(r.word),   // MOV.W #word,R2
            0x7A, 0x01, 0x00, 0x00, 0x01, std::uint8_t(site + r.offset),   // MOV.L #site+offset,ER1
        };
        code.insert(code.end(), r.site.begin(), r.site.end());
        const auto back = static_cast<std::uint8_t>(0 - (r.site.size() + 6));
        for (std::uint8_t b : {0x69, 0x92, 0x1B, 0x53, 0x46}) code.push_back(b);   // MOV.W R2,@ER1; DEC.W #1,R3; BNE
        code.push_back(back);
        code.push_back(0x01);   // SLEEP
        code.push_back(0x80);
        Send(1, 0, 0, 0);
        Code(code);
        RunToStop();
        EXPECT_EQ(Reg(3) & 0xFFFF, 0u);
        EXPECT_EQ(Reg(0) & 0xFFFF, 1u);
        EXPECT_EQ(Reg(ISS_PC), kCode + code.size());
    }
}

// The debugger writes over code the simulator has run (as a load or a breakpoint does): the next
// run executes what it wrote, on every class.
TEST_F(IssBackEnd, ADebuggerWriteOverRunCodeIsExecuted) {
    for (CpuClass cls : {CpuClass::H8_300, CpuClass::H8_300H, CpuClass::H8S}) {
        SCOPED_TRACE(static_cast<int>(cls));
        CPU_Select(cls, cls != CpuClass::H8_300);
        Send(1, 0, 0, 0);
        // Go steps the first instruction itself; the polls run the rest.
        Code({0x00, 0x00, 0x88, 0x01, 0x01, 0x80});   // NOP; ADD.B #1,R0L; SLEEP
        RunToStop();
        EXPECT_EQ(Reg(0) & 0xFF, 1u);
        Code({0x00, 0x00, 0x88, 0x05});               // now ADD.B #5,R0L
        RunToStop();
        EXPECT_EQ(Reg(0) & 0xFF, 6u);
        EXPECT_EQ(Reg(ISS_PC), kCode + 6);
    }
    CPU_Select(CpuClass::H8S, true);
}

}  // namespace
