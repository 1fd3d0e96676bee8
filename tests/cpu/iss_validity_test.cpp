// The interpreter executes exactly the encodings that the decoder accepts, class by class, over
// the decoder sweep's byte sequences. The few deliberate differences are listed below.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpucode.h"
#include "cpu/dis.h"
#include "cpu/iss.h"
#include "cpu/iss_fixture.h"
#include "dis_sweep_cases.h"
#include "hex_bytes.h"

namespace {

// Encodings the decoder shows but the interpreter refuses, or the reverse, on purpose.
bool DeliberateDifference(CpuClass cls, const DisSweepCase& c) {
    // movfpe / movtpe (6A 4x, 6A Cx): the E-clock transfers are shown but not simulated
    if (c[0] == 0x6A && (c[1] & 0x70) == 0x40) return true;
    // tas is shown as an H8S instruction; the interpreter runs it, like every other 01 prefix,
    // on the H8/300H too
    if (cls == CpuClass::H8_300H && c[0] == 0x01 && c[1] == 0xE0) return true;
    return false;
}

class IssValidity : public ::testing::TestWithParam<CpuClass> {};

TEST_P(IssValidity, InterpreterTakesWhatTheDecoderTakes) {
    const CpuClass cls = GetParam();
    IssMachine m(cls);
    int differences = 0;
    for (const DisSweepCase& c : DisSweepCases()) {
        CPU_Select(cls);
        DisDecodeState& st = DIS_State();
        st.code = c.data();
        DIS_DecodeH8();
        const bool decoded = !st.invalid;

        ISS_BindFlat(m.mem.data(), m.mem.size());
        std::memcpy(&m.mem[IssMachine::kCode], c.data(), c.size());
        for (int r = 0; r < 7; ++r) m.R(r) = 0x2000 + 0x100 * std::uint32_t(r);
        m.R(ISS_SP) = 0x8000;
        m.R(ISS_PC) = IssMachine::kCode;
        for (auto& k : m.ctx().known) k = 0xFFFFFFFF;
        const bool executed = m.Step() == 0;

        if (decoded == executed || DeliberateDifference(cls, c)) continue;
        if (++differences <= 20)
            ADD_FAILURE() << HexBytes(c.data(), c.size()) << (decoded ? "decodes as " + st.plain + " but is refused"
                                                  : "is executed but decodes as invalid");
    }
    EXPECT_EQ(differences, 0);
}

// The interpreter's length of an instruction is the fewest code bytes it runs from (its fetches
// never go past the bytes it is given); over the whole sweep it is the decoder's length.
TEST_P(IssValidity, InterpreterFetchesTheLengthTheDecoderGives) {
    const CpuClass cls = GetParam();
    IssMachine m(cls);
    int differences = 0, compared = 0;
    for (const DisSweepCase& c : DisSweepCases()) {
        CPU_Select(cls);
        DisDecodeState& st = DIS_State();
        st.code = c.data();
        DIS_DecodeH8();
        if (st.invalid || DeliberateDifference(cls, c)) continue;
        const std::uint32_t decoded = st.length;
        std::uint32_t fetched = 0;
        for (std::uint32_t size = 2; size <= 10 && !fetched; size += 2) {
            for (int r = 0; r < 7; ++r) m.R(r) = 0x2000 + 0x100 * std::uint32_t(r);
            m.R(ISS_SP) = 0x8000;
            for (auto& k : m.ctx().known) k = 0xFFFFFFFF;
            if (ISS_ExecuteFromBuffer(IssMachine::kCode, c.data(), size) != 1) fetched = size;
        }
        if (!fetched) continue;   // refused at every length: InterpreterTakesWhatTheDecoderTakes tells
        ++compared;
        if (fetched != decoded && ++differences <= 20)
            ADD_FAILURE() << HexBytes(c.data(), c.size()) << " (" << st.plain << "): the decoder's length " << decoded
                          << ", the interpreter's " << fetched;
    }
    EXPECT_GT(compared, 0x8000);
    EXPECT_EQ(differences, 0);
}

// The direct memory of the first 64 KB as the simulator gives it, read straight from the bytes;
// every write goes to the routine, which logs it and leaves the bytes alone, so that one case
// can run again from the same memory.
struct LoggedMemory {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x10000);
    IssPages pages{};
    LoggedMemory() {
        for (std::uint32_t b = 0; b < 0x10000 >> ISS_BLOCK_SHIFT; ++b) {
            pages.read[b] = pages.bytes[b] = bytes.data() + (b << ISS_BLOCK_SHIFT);
            pages.write_slow[b] = ~std::uint64_t{0};
        }
    }
};
std::vector<std::uint64_t> g_writes;
void ReadNothing(std::uint32_t, int, std::uint32_t* v, std::uint32_t, std::uint32_t* k) {
    *v = 0;
    *k = 0xFFFFFFFF;
}
void LogWrite(std::uint32_t a, int width, std::uint32_t v, std::uint32_t, std::uint32_t) {
    g_writes.push_back((std::uint64_t{a} << 32) ^ (std::uint64_t(width) << 28) ^ v);
}

struct Outcome {
    int result;
    std::uint32_t reg[ISS_REGS];
    std::uint32_t run;
    std::uint32_t direct_left;
    std::vector<std::uint64_t> writes;
    bool operator==(const Outcome& o) const {
        return result == o.result && run == o.run && direct_left == o.direct_left && writes == o.writes &&
               std::memcmp(reg, o.reg, sizeof reg) == 0;
    }
};

// One instruction at kCode over the logged memory, run from the start registers by the full
// interpreter or, with the known words unused, as a decoded entry.
struct OneInstruction {
    LoggedMemory m;
    std::uint32_t start[ISS_REGS] = {};
    explicit OneInstruction(CpuClass cls) {
        CPU_Select(cls);
        ISS_Reset();
        IssContext& c = ISS_Context();
        c.pages = &m.pages;
        c.read = ReadNothing;
        c.write = LogWrite;
        for (int r = 0; r < 7; ++r) start[r] = 0x2000 + 0x100 * std::uint32_t(r);
        start[ISS_SP] = 0x8000;
        start[ISS_PC] = IssMachine::kCode;
    }
    ~OneInstruction() {
        ISS_Reset();
        CPU_Select(CpuClass::H8S, true);
    }
    void Code(const std::uint8_t* code, std::size_t size) {
        std::memcpy(&m.bytes[IssMachine::kCode], code, size);
        ISS_CodeWritten(IssMachine::kCode, static_cast<std::uint32_t>(size));
    }
    Outcome Run(bool known_unused, std::uint32_t budget) {
        IssContext& c = ISS_Context();
        std::memcpy(c.reg, start, sizeof start);
        c.run = 1;
        c.known_unused = known_unused;
        c.direct_left = budget;
        g_writes.clear();
        Outcome o{};
        o.result = ISS_ExecuteRound(1, nullptr);
        std::memcpy(o.reg, c.reg, sizeof o.reg);
        o.run = c.run;
        o.direct_left = c.direct_left;
        o.writes = g_writes;
        return o;
    }
    // The full run against the decoded one (the run between decodes it).
    bool Same(std::uint32_t budget) {
        const Outcome full = Run(false, budget);
        Run(true, 1000);
        return Run(true, budget) == full;
    }
};

// Once decoded, an instruction runs as the full interpreter runs it: same registers, flags,
// run flag, writes and direct accesses counted, class by class, over the sweep; also when the
// direct-access budget runs out inside it. It starts from each flag set and from each clear, so
// that an instruction that reads a flag or leaves one alone sees both values.
TEST_P(IssValidity, DecodedInstructionsRunAsTheFullPath) {
    OneInstruction one(GetParam());
    int differences = 0;
    for (const DisSweepCase& k : DisSweepCases()) {
        one.Code(k.data(), k.size());
        for (std::uint32_t ccr : {0x0Bu, 0xF4u}) {
            one.start[ISS_CCR] = ccr;
            for (std::uint32_t budget : {1000u, 2u}) {
                if (one.Same(budget)) continue;
                if (++differences <= 20)
                    ADD_FAILURE() << HexBytes(k.data(), k.size()) << "runs differently once decoded, CCR "
                                  << ccr << ", budget " << budget;
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// The arithmetic of each size sets the same flags once decoded over the operands where carries,
// half carries and overflows begin: ER0 op ER1 (or its byte and word parts), carry in clear and set.
TEST_P(IssValidity, DecodedArithmeticFlagsOverOperandEdges) {
    OneInstruction one(GetParam());
    const std::vector<std::vector<std::uint8_t>> codes = {
        {0x08, 0x98}, {0x09, 0x10}, {0x0A, 0x90},   // ADD.B R1L,R0L  ADD.W R1,R0  ADD.L ER1,ER0
        {0x18, 0x98}, {0x19, 0x10}, {0x1A, 0x90},   // SUB
        {0x1C, 0x98}, {0x1D, 0x10}, {0x1F, 0x90},   // CMP
        {0x0E, 0x98}, {0x1E, 0x98},                 // ADDX, SUBX
        {0x88, 0x0F}, {0xA8, 0x80},                 // ADD.B #0x0F,R0L  CMP.B #0x80,R0L
        {0x79, 0x10, 0x7F, 0xF0},                   // ADD.W #0x7FF0,R0
        {0x7A, 0x30, 0x80, 0x00, 0x00, 0x00},       // SUB.L #0x80000000,ER0
        {0x0A, 0x08}, {0x1A, 0x08}, {0x0B, 0x50}, {0x1B, 0xD0}, {0x0B, 0x70},   // INC, DEC
        {0x17, 0x88}, {0x17, 0x90}, {0x17, 0xB0},   // NEG.B R0L, NEG.W R0, NEG.L ER0
    };
    const std::uint32_t edges[] = {0,          1,          0x0F,       0x10,       0x7F,       0x80,
                                   0xFF,       0x0FFF,     0x7FFF,     0x8000,     0xFFFF,     0x0FFFFFFF,
                                   0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678};
    int differences = 0;
    for (const auto& code : codes) {
        one.Code(code.data(), code.size());
        for (const std::uint32_t a : edges)
            for (const std::uint32_t b : edges)
                for (const std::uint32_t ccr : {0x00u, 0xFFu}) {
                    one.start[0] = a;
                    one.start[1] = b;
                    one.start[ISS_CCR] = ccr;
                    if (one.Same(1000)) continue;
                    if (++differences <= 20)
                        ADD_FAILURE() << HexBytes(code.data(), code.size()) << "sets other flags once decoded: "
                                      << std::hex << a << ", " << b << ", CCR " << ccr;
                }
    }
    EXPECT_EQ(differences, 0);
}

int g_fetches = 0;
const std::uint8_t* g_code = nullptr;
std::int32_t CountedFetch() {
    IssContext& c = ISS_Context();
    const std::uint32_t pc = c.reg[ISS_PC] & 0xFFFF;
    c.reg[ISS_PC] += 2;
    ++g_fetches;
    return (g_code[pc] << 8) | g_code[pc + 1];
}

// A granule of decoded code that leaves the direct path in the same page table (as a far end
// that records fetches makes it) is fetched through the routine again.
TEST(IssDecoded, CodeOffTheDirectPathIsFetchedThroughTheRoutineAgain) {
    CPU_Select(CpuClass::H8S);
    ISS_Reset();
    LoggedMemory m;
    g_code = m.bytes.data();
    IssContext& c = ISS_Context();
    c.pages = &m.pages;
    c.read = ReadNothing;
    c.write = LogWrite;
    c.fetch = CountedFetch;
    c.known_unused = true;
    g_fetches = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2) {
            m.pages.read[0] = nullptr;
            m.pages.read_slow[0] = std::uint64_t{1} << (IssMachine::kCode >> ISS_GRANULE_SHIFT);
        }
        c.reg[ISS_PC] = IssMachine::kCode;   // a NOP
        c.run = 1;
        ASSERT_EQ(ISS_ExecuteRound(1, nullptr), 0);
        EXPECT_EQ(c.reg[ISS_PC], IssMachine::kCode + 2);
        EXPECT_EQ(g_fetches, pass == 2 ? 1 : 0) << pass;
    }
    ISS_Reset();
    CPU_Select(CpuClass::H8S, true);
}

std::uint32_t g_seen_ccr = 0;
void WriteSeeingCcr(std::uint32_t, int, std::uint32_t, std::uint32_t, std::uint32_t) {
    IssContext& c = ISS_Context();
    g_seen_ccr = c.reg[ISS_CCR];
    c.reg[ISS_CCR] |= ISS_I;   // as a routine that takes an interrupt does
}

// A routine called from inside a decoded instruction sees the flags the instructions before it
// left, and what it changes in CCR stays.
TEST(IssDecoded, ARoutineSeesAndChangesTheWholeCcr) {
    CPU_Select(CpuClass::H8S);
    ISS_Reset();
    LoggedMemory m;
    const std::uint8_t code[] = {0x18, 0x88,    // SUB.B R0L,R0L: Z
                                 0x68, 0x98,    // MOV.B R0L,@ER1: the routine, then N Z V again
                                 0x01, 0x80};   // SLEEP
    std::memcpy(&m.bytes[IssMachine::kCode], code, sizeof code);
    IssContext& c = ISS_Context();
    c.pages = &m.pages;
    c.read = ReadNothing;
    c.write = WriteSeeingCcr;
    c.known_unused = true;
    for (int pass = 0; pass < 2; ++pass) {   // the second runs the decoded entries
        c.reg[ISS_PC] = IssMachine::kCode;
        c.reg[ISS_CCR] = ISS_N | ISS_C | ISS_H;
        c.reg[1] = 0x3000;
        c.run = 1;
        g_seen_ccr = 0;
        ASSERT_EQ(ISS_ExecuteRound(10, nullptr), 0);
        EXPECT_EQ(g_seen_ccr, std::uint32_t{ISS_Z}) << pass;
        EXPECT_EQ(c.reg[ISS_CCR], std::uint32_t{ISS_I | ISS_Z}) << pass;
    }
    ISS_Reset();
    CPU_Select(CpuClass::H8S, true);
}

// A routine that stops the run or ends the slice ends a round of decoded instructions behind the
// instruction that called it; so does a stop encoding among them.
TEST(IssDecoded, AStopEndsTheRoundBehindItsInstruction) {
    CPU_Select(CpuClass::H8S);
    ISS_Reset();
    LoggedMemory m;
    const std::uint8_t code[] = {0x0B, 0x50,    // INC.W #1,R0
                                 0x68, 0x98,    // MOV.B R0L,@ER1: the routine
                                 0x0B, 0x50,    // INC.W #1,R0
                                 0x01, 0x80,    // SLEEP
                                 0x0B, 0x50};   // INC.W #1,R0
    std::memcpy(&m.bytes[IssMachine::kCode], code, sizeof code);
    IssContext& c = ISS_Context();
    c.pages = &m.pages;
    c.read = ReadNothing;
    c.known_unused = true;
    struct Case {
        IssWriteFn write;
        std::uint32_t run, done, r0;
    };
    const Case cases[] = {
        {[](std::uint32_t, int, std::uint32_t, std::uint32_t, std::uint32_t) { ISS_StopSimulation(); }, 0, 2, 1},
        {[](std::uint32_t, int, std::uint32_t, std::uint32_t, std::uint32_t) { ISS_EndSlice(); }, 1, 2, 1},
        {LogWrite, 0, 4, 2},   // to the SLEEP
    };
    // The first run of the last case decodes every instruction up to the SLEEP; the others run
    // the decoded entries.
    for (const Case* k : {&cases[2], &cases[0], &cases[1], &cases[2]}) {
        c.write = k->write;
        c.reg[ISS_PC] = IssMachine::kCode;
        c.reg[0] = 0;
        c.reg[1] = 0x3000;
        c.run = c.keep_going = 1;
        std::uint32_t done = 0;
        ASSERT_EQ(ISS_ExecuteRound(10, &done), 0);
        EXPECT_EQ(done, k->done) << k - cases;
        EXPECT_EQ(c.run, k->run) << k - cases;
        EXPECT_EQ(c.reg[0], k->r0) << k - cases;
        EXPECT_EQ(c.reg[ISS_PC], IssMachine::kCode + 2 * k->done) << k - cases;
    }
    c.keep_going = 1;
    ISS_Reset();
    CPU_Select(CpuClass::H8S, true);
}

// Instructions on registers alone leave PC's word behind while a chain runs them; wherever the
// chain ends after one (the round's count, an entry that was dropped), PC stands behind it.
TEST(IssDecoded, PcStandsBehindTheLastInstructionWhereverAChainEnds) {
    OneInstruction one(CpuClass::H8S);
    std::uint8_t code[18];
    for (int i = 0; i < 8; ++i) code[2 * i] = 0x0B, code[2 * i + 1] = 0x50;   // INC.W #1,R0
    code[16] = 0x01, code[17] = 0x80;                                          // SLEEP
    one.Code(code, sizeof code);
    IssContext& c = ISS_Context();
    auto round = [&](std::uint32_t max, std::uint32_t from, std::uint32_t r0) {
        c.known_unused = true;
        c.run = 1;
        c.reg[ISS_PC] = from;
        c.reg[0] = r0;
        std::uint32_t done = 0;
        EXPECT_EQ(ISS_ExecuteRound(max, &done), 0);
        return done;
    };
    EXPECT_EQ(round(20, IssMachine::kCode, 0), 9u);   // decodes them
    EXPECT_EQ(round(2, IssMachine::kCode, 0), 2u);
    EXPECT_EQ(c.reg[ISS_PC], IssMachine::kCode + 4);
    // A write to the last INC drops the entries that may reach it: all but the first two.
    ISS_CodeWritten(IssMachine::kCode + 14, 2);
    EXPECT_EQ(round(20, IssMachine::kCode, 0), 9u);
    EXPECT_EQ(c.reg[0], 8u);
    EXPECT_EQ(c.reg[ISS_PC], IssMachine::kCode + 18);
    EXPECT_EQ(c.run, 0u);
}

INSTANTIATE_TEST_SUITE_P(Classes, IssValidity,
                         ::testing::Values(CpuClass::H8_300, CpuClass::H8_300H, CpuClass::H8S),
                         [](const auto& info) {
                             return std::string(info.param == CpuClass::H8_300    ? "H8_300"
                                                : info.param == CpuClass::H8_300H ? "H8_300H"
                                                                                  : "H8S");
                         });

}  // namespace
