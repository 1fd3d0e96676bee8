// Memory operands, control flow, exception frames, the stop encodings and the calling interface.
#include <string>
#include <vector>

#include "cpu/iss_fixture.h"

namespace {

// Every access that went through the routines: kind ('R'/'W'), address, width, value.
struct Access {
    char kind;
    std::uint32_t address;
    int width;
    std::uint32_t value;
    // Compares all four members, which lets a whole log be checked against an expected vector,
    // order included.
    bool operator==(const Access&) const = default;
};
// Shared by the tests in this file, so UseLog has to empty it before a test counts entries.
std::vector<Access> g_log;
// Points into the machine last given to UseLog and is valid only as long as that machine lives.
std::vector<std::uint8_t>* g_mem = nullptr;

// Assembles the value high byte first, as the H8 stores it, and reports all bits as known. The
// address wraps at the memory size for the lookup, but the log keeps it as received: 0xFFFFF0
// reads byte 0xFFF0 of a 64 KB memory.
void LogRead(std::uint32_t a, int w, std::uint32_t* v, std::uint32_t, std::uint32_t* k) {
    std::uint32_t x = 0;
    for (int i = 0; i < w; ++i) x = (x << 8) | (*g_mem)[(a + i) % g_mem->size()];
    *v = x;
    *k = 0xFFFFFFFF;
    g_log.push_back({'R', a, w, x});
}
void LogWrite(std::uint32_t a, int w, std::uint32_t v, std::uint32_t, std::uint32_t) {
    // Runs from the last byte to the first, so the low byte of the value ends at the highest
    // address.
    for (int i = w - 1, x = int(v); i >= 0; --i, x >>= 8) {
        (*g_mem)[(a + i) % g_mem->size()] = std::uint8_t(x);
    }
    g_log.push_back({'W', a, w, v});
}

// Routes data accesses through the logging routines (fetches stay on the flat memory).
void UseLog(IssMachine& m) {
    g_log.clear();
    g_mem = &m.mem;
    ISS_Context().read = LogRead;
    ISS_Context().write = LogWrite;
}

TEST(IssMemory, PostIncrementLoad) {
    IssMachine m(CpuClass::H8S);
    m.PutW(0x1000, 0xBEEF);
    m.R(1) = 0x1000;
    ASSERT_EQ(m.Run({0x6D10}), 0);  // MOV.W @ER1+,R0
    EXPECT_EQ(m.R(0) & 0xFFFF, 0xBEEFu);
    // The register moves on by the operand size, two bytes for a word.
    EXPECT_EQ(m.R(1), 0x1002u);
    // Bit 15 of 0xBEEF is set, so N is the only one of the three flags left on.
    EXPECT_EQ(m.Ccr() & (ISS_N | ISS_Z | ISS_V), ISS_N);
}

TEST(IssMemory, LongPushIsTwoWordWritesHighFirst) {
    IssMachine m(CpuClass::H8S);
    UseLog(m);
    m.R(0) = 0x12345678;
    m.R(7) = 0x2000;
    ASSERT_EQ(m.Run({0x0100, 0x6DF0}), 0);  // MOV.L ER0,@-ER7
    EXPECT_EQ(m.R(7), 0x1FFCu);
    // ER7 drops by four at once to 0x1FFC; the high word goes there and the low word two bytes
    // above.
    const std::vector<Access> want = {{'W', 0x1FFC, 2, 0x1234}, {'W', 0x1FFE, 2, 0x5678}};
    EXPECT_EQ(g_log, want);
}

TEST(IssMemory, AbsoluteSixteenBitAddressesAreSignExtended) {
    IssMachine m(CpuClass::H8S);
    UseLog(m);
    ASSERT_EQ(m.Run({0x6A08, 0x1234}), 0);  // MOV.B @0x1234:16,R0L
    m.R(ISS_PC) = IssMachine::kCode;
    ASSERT_EQ(m.Run({0x6A08, 0x8000}), 0);  // MOV.B @0x8000:16,R0L
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].address, 0x1234u);
    // 0x8000 extends to 0xFFFF8000 and is then cut to the 24-bit address space, giving 0xFF8000;
    // 0x1234 has bit 15 clear and stays as it is.
    EXPECT_EQ(g_log[1].address, 0xFF8000u);
}

TEST(IssMemory, AddressingModesLoadAndStore) {
    IssMachine m(CpuClass::H8S);
    UseLog(m);
    m.R(1) = 0x3000;
    m.R(2) = 0xA5;
    // MOV.B R2L,@(0x10:32,ER1); MOV.W @(-2:16,ER1),R3; MOV.L ER2,@0x4000:32; MOV.B @0xF0:8,R4L
    m.Code({0x7810, 0x6AAA, 0x0000, 0x0010, 0x6F13, 0xFFFE, 0x0100, 0x6BA2, 0x0000, 0x4000, 0x2CF0});
    for (int i = 0; i < 4; ++i) ASSERT_EQ(m.Step(), 0) << i;
    // The addresses follow from ER1 = 0x3000: + 0x10 = 0x3010 and - 2 = 0x2FFE. The long store
    // splits into two words, and the 8-bit address 0xF0 lies in the top 256 bytes, at 0xFFFFF0.
    const std::vector<Access> want = {{'W', 0x3010, 1, 0xA5},
                                      {'R', 0x2FFE, 2, 0},
                                      {'W', 0x4000, 2, 0},
                                      {'W', 0x4002, 2, 0xA5},
                                      {'R', 0xFFFFF0, 1, 0}};
    EXPECT_EQ(g_log, want);
}

// The long move with a 32-bit displacement marks a store in the register byte after 78 too.
TEST(IssMemory, LongMoveWith32BitDisplacement) {
    IssMachine m(CpuClass::H8S);
    UseLog(m);
    m.R(1) = 0x3000;
    m.R(2) = 0x12345678;
    // MOV.L ER2,@(0x10:32,ER1); MOV.L @(0x10:32,ER1),ER3
    m.Code({0x0100, 0x7890, 0x6BA2, 0x0000, 0x0010, 0x0100, 0x7810, 0x6B23, 0x0000, 0x0010});
    ASSERT_EQ(m.Step(), 0);
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(3), 0x12345678u);
    // The load repeats the two word accesses of the store in the same order, high word first.
    const std::vector<Access> want = {{'W', 0x3010, 2, 0x1234}, {'W', 0x3012, 2, 0x5678},
                                      {'R', 0x3010, 2, 0x1234}, {'R', 0x3012, 2, 0x5678}};
    EXPECT_EQ(g_log, want);
    // a store without the mark, a load with it, and the mark on a word move are no instructions
    for (std::uint16_t w : {0x7810, 0x7890}) {
        m.R(ISS_PC) = IssMachine::kCode;
        // Pairs 0x7810 with the store word and 0x7890 with the load word, the two combinations in
        // which the mark and the direction disagree.
        m.Code({0x0100, w, std::uint16_t(w == 0x7810 ? 0x6BA2 : 0x6B23), 0x0000, 0x0010});
        EXPECT_EQ(m.Step(), 1) << w;
    }
    m.R(ISS_PC) = IssMachine::kCode;
    // Without the 0x0100 prefix this would be a word store, for which the marked register byte is
    // not accepted.
    m.Code({0x7890, 0x6BA2, 0x0000, 0x0010});
    EXPECT_EQ(m.Step(), 1);
}

TEST(IssMemory, NormalModeMasksAddressesTo64K) {
    IssMachine m(CpuClass::H8_300);
    UseLog(m);
    m.R(1) = 0xFFFF;
    ASSERT_EQ(m.Run({0x6F10, 0x0002}), 0);  // MOV.W @(2,R1),R0
    ASSERT_EQ(g_log.size(), 1u);
    // 0xFFFF + 2 = 0x10001, of which 16 bits remain. The fixture leaves its advanced argument at
    // true, so the class alone brings the narrow mask.
    EXPECT_EQ(g_log[0].address, 0x0001u);
    m.R(ISS_PC) = IssMachine::kCode;
    // Pushing from 0 takes SP to 0xFFFE; a 32-bit subtraction would leave 0xFFFFFFFE and fail the
    // check.
    m.R(7) = 0x0000;
    ASSERT_EQ(m.Run({0x6DF0}), 0);  // MOV.W R0,@-R7 wraps within the 16-bit register
    EXPECT_EQ(m.R(7), 0xFFFEu);
}

TEST(IssTrace, UnknownRegisterTakesTheTraceAddress) {
    IssMachine m(CpuClass::H8S);
    std::vector<std::string> errors;
    // The callback is a plain function pointer and cannot capture, so it reaches the local list
    // through this static pointer, which is valid during this test only.
    static std::vector<std::string>* sink;
    sink = &errors;
    ISS_Context().trace_error = [](const char* t, std::uint32_t) { sink->push_back(t); };
    ISS_Context().expected_store = 0x2000;
    m.K(6) = 0;
    ASSERT_EQ(m.Run({0x6FE0, 0x0004}), 0);  // MOV.W R0,@(4,ER6)
    // With ER6 unknown, the register is worked back from the traced address: 0x2000 - 4 = 0x1FFC.
    // It then counts as fully known, and no disagreement is reported.
    EXPECT_EQ(m.R(6), 0x1FFCu);
    EXPECT_EQ(m.K(6), 0xFFFFFFFFu);
    EXPECT_TRUE(errors.empty());
}

TEST(IssTrace, KnownRegisterDisagreeingWithTheTraceIsReported) {
    IssMachine m(CpuClass::H8S);
    static std::vector<std::pair<std::string, std::uint32_t>> errors;
    // The list is static so that the callback can reach it; clearing it drops entries from an
    // earlier run in the same process.
    errors.clear();
    ISS_Context().trace_error = [](const char* t, std::uint32_t a) { errors.push_back({t, a}); };
    ISS_Context().expected_load = 0x2004;
    // The known register gives 0x1000 + 4 = 0x1004, while the trace expects 0x2004. The trace
    // wins: ER6 becomes 0x2000, and that corrected value is also the one reported.
    m.R(6) = 0x1000;
    ASSERT_EQ(m.Run({0x6F60, 0x0004}), 0);  // MOV.W @(4,ER6),R0
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "unexpected load address");
    EXPECT_EQ(errors[0].second, 0x2000u);
    EXPECT_EQ(m.R(6), 0x2000u);
    EXPECT_EQ(ISS_Context().correction, 0x1000u);
    // A matching register is left alone.
    errors.clear();
    // The instruction is still in memory, so moving PC back is enough. Now 0x2000 + 4 equals the
    // traced address and nothing is corrected.
    m.R(ISS_PC) = IssMachine::kCode;
    ASSERT_EQ(m.Step(), 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(m.R(6), 0x2000u);
}

TEST(IssTrace, StackInstructionsTakeSpFromTheTrace) {
    IssMachine m(CpuClass::H8S);
    // RTS with SP unknown: SP is the expected load address, the return address is read there.
    m.PutW(0x6000, 0x0000);
    m.PutW(0x6002, 0x0444);
    m.K(7) = 0;
    ISS_Context().expected_load = 0x6000;
    ASSERT_EQ(m.Run({0x5470}), 0);
    EXPECT_EQ(m.R(ISS_PC), 0x444u);
    // SP was taken as 0x6000 and the return address occupies four bytes in advanced mode.
    EXPECT_EQ(m.R(7), 0x6004u);
    // STM: the first push goes to the expected store address.
    ISS_Context().expected_load = 0;
    ISS_Context().expected_store = 0x5000;
    m.K(7) = 0;
    m.R(0) = 0xAAAA5555;
    m.R(ISS_PC) = IssMachine::kCode;
    ASSERT_EQ(m.Run({0x0110, 0x6DF0}), 0);  // STM.L ER0-ER1,@-SP
    // ER0 goes to 0x5000 and ER1 to 0x4FFC, where SP ends. SP therefore has to start four above
    // the traced address, at 0x5004.
    EXPECT_EQ(m.R(7), 0x4FFCu);
    EXPECT_EQ(m.W(0x5000), 0xAAAAu);
}

// A step moves one byte and leaves PC on the instruction, so the copy can be interrupted between
// bytes. Three bytes take three such steps, and a fourth finds the count at zero and moves PC past
// the two words.
TEST(IssEepmov, ByteCountOfThreeRunsFourTimes) {
    IssMachine m(CpuClass::H8_300);
    const char src[] = "abc";
    for (int i = 0; i < 3; ++i) m.mem[0x2000 + i] = std::uint8_t(src[i]);
    m.R(4) = 3;  // R4L
    m.R(5) = 0x2000;
    m.R(6) = 0x3000;
    m.Code({0x7B5C, 0x598F});
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(m.Step(), 0);
        // PC must stay put even after the last byte has been moved and the count is zero.
        EXPECT_EQ(m.R(ISS_PC), IssMachine::kCode) << i;
    }
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), IssMachine::kCode + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.mem[0x3000]), 3), "abc");
    EXPECT_EQ(m.R(5), 0x2003u);
    EXPECT_EQ(m.R(6), 0x3003u);
    EXPECT_EQ(m.R(4) & 0xFF, 0u);
}

TEST(IssEepmov, WordFormMovesWordsCountedInR4) {
    IssMachine m(CpuClass::H8_300H);
    m.PutW(0x2000, 0x1122);
    m.PutW(0x2002, 0x3344);
    m.R(4) = 0xAB0002;  // R4 = 2, E4 untouched
    m.R(5) = 0x2000;
    m.R(6) = 0x3000;
    m.Code({0x7BD4, 0x598F});
    // Two steps for the two words and a third that finds the count at zero.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), IssMachine::kCode + 4);
    EXPECT_EQ(m.W(0x3000), 0x1122u);
    EXPECT_EQ(m.W(0x3002), 0x3344u);
    EXPECT_EQ(m.R(4), 0xAB0000u);
    // The pointer advances by two per word: 0x3000 + 2 * 2.
    EXPECT_EQ(m.R(6), 0x3004u);
    // This machine takes over the shared context, so m must not be used after this line. The
    // H8/300 refuses the word form.
    IssMachine plain(CpuClass::H8_300);
    EXPECT_EQ(plain.Run({0x7BD4, 0x598F}), 1);
}

TEST(IssControl, ConditionsOfTheBranches) {
    // condition nibble -> flags that make it taken / not taken
    struct Case {
        unsigned cond;
        // CCR values that make the condition hold and fail. 0xFFFF stands for a missing case and
        // cannot be mistaken for a CCR value, which has eight bits.
        std::uint32_t taken_ccr, not_taken_ccr;
    };
    // Signed conditions depend on N and V together: 0xC is taken with both set and not taken with
    // N alone. 0xE and 0xF have two rows, as either Z or a difference between N and V decides
    // them. Condition 1 is tested after the loop because it has no taken case.
    const Case cases[] = {
        {0x0, 0x00, 0xFFFF}, {0x2, 0x00, ISS_Z}, {0x3, ISS_C, 0x00}, {0x4, 0x00, ISS_C},
        {0x5, ISS_C, 0x00},  {0x6, 0x00, ISS_Z}, {0x7, ISS_Z, 0x00}, {0x8, 0x00, ISS_V},
        {0x9, ISS_V, 0x00},  {0xA, 0x00, ISS_N}, {0xB, ISS_N, 0x00}, {0xC, ISS_N | ISS_V, ISS_N},
        {0xD, ISS_V, 0x00},  {0xE, 0x00, ISS_Z}, {0xE, ISS_N | ISS_V, ISS_N}, {0xF, ISS_Z, 0x00},
        {0xF, ISS_N, ISS_N | ISS_V},
    };
    for (const Case& tc : cases) {
        for (int size = 0; size < 2; ++size) {
            for (int taken = 0; taken < 2; ++taken) {
                const std::uint32_t ccr = taken ? tc.taken_ccr : tc.not_taken_ccr;
                if (ccr == 0xFFFF) continue;  // BRA has no not-taken case
                IssMachine m(CpuClass::H8S);
                m.R(ISS_CCR) = ccr;
                if (size == 0) {
                    // The low byte 0xF0 is a displacement of -16; the long form below carries the
                    // same distance as 0xFFF0.
                    m.Code({std::uint16_t(0x40F0 | (tc.cond << 8))});  // Bcc .-16
                } else {
                    m.Code({std::uint16_t(0x5800 | (tc.cond << 4)), 0xFFF0});
                }
                ASSERT_EQ(m.Step(), 0);
                // Displacements count from the following instruction, so the taken targets differ
                // by form: 0x102 - 16 = 0xF2 and 0x104 - 16 = 0xF4.
                const std::uint32_t next = IssMachine::kCode + (size ? 4 : 2);
                EXPECT_EQ(m.R(ISS_PC), taken ? next - 16 : next)
                    << "cond " << tc.cond << " size " << size << " ccr " << ccr;
            }
        }
    }
    // BRN never branches.
    IssMachine m(CpuClass::H8S);
    ASSERT_EQ(m.Run({0x41F0}), 0);
    EXPECT_EQ(m.R(ISS_PC), IssMachine::kCode + 2);
}

TEST(IssControl, CallAndReturnAdvancedMode) {
    IssMachine m(CpuClass::H8_300H);
    m.R(7) = 0x8000;
    // In advanced mode the vector at 0x10 is a long, 0x00000400, stored here as two words.
    m.PutW(0x10, 0x0000);
    m.PutW(0x12, 0x0400);
    m.Code({0x5F10});  // JSR @@0x10
    m.Code({0x5470}, 0x400);
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), 0x400u);
    // The return address takes four bytes: 0x8000 - 4. Its high word lies at the lower address.
    EXPECT_EQ(m.R(7), 0x7FFCu);
    EXPECT_EQ(m.W(0x7FFC), 0x0000u);
    EXPECT_EQ(m.W(0x7FFE), 0x0102u);
    ASSERT_EQ(m.Step(), 0);  // RTS
    EXPECT_EQ(m.R(ISS_PC), 0x102u);
    EXPECT_EQ(m.R(7), 0x8000u);
}

// Nests a BSR inside a JSR. Return addresses are single words here, so SP falls by two per call,
// and the two returns must unwind in reverse order: first to 0x302, then to 0x102.
TEST(IssControl, CallAndReturnNormalMode) {
    IssMachine m(CpuClass::H8_300);
    m.R(7) = 0x8000;
    m.R(2) = 0x0300;
    m.Code({0x5D20});                // JSR @R2
    m.Code({0x550A}, 0x300);         // BSR .+12
    m.Code({0x5470}, 0x30C);         // RTS
    m.Code({0x5470}, 0x302);         // RTS
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(7), 0x7FFEu);
    EXPECT_EQ(m.W(0x7FFE), 0x0102u);
    ASSERT_EQ(m.Step(), 0);
    // The displacement 0x0A counts from the word after the BSR: 0x302 + 0x0A = 0x30C.
    EXPECT_EQ(m.R(ISS_PC), 0x30Cu);
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), 0x302u);
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), 0x102u);
    EXPECT_EQ(m.R(7), 0x8000u);
}

TEST(IssControl, TrapaAndRteWithExrFrame) {
    IssMachine m(CpuClass::H8S);
    // The frame layout checked below holds an extra word for EXR, so the test makes sense only
    // with this setting on.
    ASSERT_TRUE(ISS_Context().exr_frame);
    m.R(7) = 0x8000;
    m.R(ISS_CCR) = 0x85;
    m.R(ISS_EXR) = 0x03;
    // The TRAPA vectors start at number 8; number 10 at four bytes each gives 0x28.
    m.PutW(0x28, 0x0000);  // vector of TRAPA #2
    m.PutW(0x2A, 0x0500);
    m.Code({0x5720});
    // The handler clears CCR and EXR first, so the values seen after RTE can only have come from
    // the stack.
    m.Code({0x0700, 0x0141, 0x0700, 0x5670}, 0x500);  // LDC #0,CCR; LDC #0,EXR; RTE
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), 0x500u);
    EXPECT_EQ(m.Ccr(), 0x85u);  // TRAPA leaves CCR alone
    // Two bytes for the EXR word and four for CCR and PC together.
    EXPECT_EQ(m.R(7), 0x8000u - 6);
    EXPECT_EQ(m.W(0x7FFA), 0x0303u);  // EXR in both bytes
    EXPECT_EQ(m.W(0x7FFC), 0x8500u);  // CCR << 24 | PC
    EXPECT_EQ(m.W(0x7FFE), 0x0102u);
    // Two steps for the register loads and a third for RTE.
    ASSERT_EQ(m.Step(), 0);
    ASSERT_EQ(m.Step(), 0);
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), 0x102u);
    EXPECT_EQ(m.Ccr(), 0x85u);
    EXPECT_EQ(m.R(ISS_EXR), 0x03u);
    EXPECT_EQ(m.R(7), 0x8000u);
}

// In normal mode the vectors are words, so number 9 lies at 0x12. The frame is four bytes without
// an EXR word: CCR in both bytes of one word, then the 16-bit PC.
TEST(IssControl, TrapaNormalModeFrame) {
    IssMachine m(CpuClass::H8_300H, false);
    m.R(7) = 0x8000;
    m.R(ISS_CCR) = 0x41;
    m.PutW(0x12, 0x0600);  // vector of TRAPA #1
    m.Code({0x5710});
    m.Code({0x5670}, 0x600);
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), 0x600u);
    EXPECT_EQ(m.R(7), 0x7FFCu);
    EXPECT_EQ(m.W(0x7FFC), 0x4141u);
    EXPECT_EQ(m.W(0x7FFE), 0x0102u);
    // Wipes CCR so that the final check proves RTE restored it.
    m.R(ISS_CCR) = 0;
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), 0x102u);
    EXPECT_EQ(m.Ccr(), 0x41u);
}

TEST(IssControl, StopEncodingsClearTheRunFlag) {
    for (std::uint16_t w : {0x0180, 0x56F0, 0x5770}) {
        IssMachine m(CpuClass::H8_300);
        // Sets the flag first, because the test is about the step clearing it. Stopping is still a
        // successful step, with status 0 and PC moved on.
        ISS_Context().run = 1;
        ASSERT_EQ(m.Run({w}), 0);
        EXPECT_EQ(ISS_Context().run, 0u);
        EXPECT_EQ(m.R(ISS_PC), IssMachine::kCode + 2);
    }
}

// A register list runs within ER0-ER7; a list that would wrap past ER7 or below ER0 is refused.
TEST(IssBlock, RegisterListsDoNotWrap) {
    for (std::uint16_t w2 : {0x6DF7, 0x6D70}) {  // STM.L from ER7, LDM.L down from ER0 (pairs)
        IssMachine m(CpuClass::H8S);
        m.R(7) = 0x8000;
        EXPECT_EQ(m.Run({0x0110, w2}), 1) << w2;
        // A refused list must not have pushed or popped anything.
        EXPECT_EQ(m.R(7), 0x8000u);
    }
    IssMachine m(CpuClass::H8S);
    m.R(7) = 0x8000;
    // The list would need ER5 to ER8, one register more than there is.
    EXPECT_EQ(m.Run({0x0130, 0x6DF5}), 1);  // four registers from ER5
}

TEST(IssBlock, StmAndLdmKeepTheRegisterOrder) {
    IssMachine m(CpuClass::H8S);
    m.R(7) = 0x8000;
    m.R(4) = 0x44444444;
    m.R(5) = 0x55555555;
    m.R(6) = 0x66666666;
    m.Code({0x0120, 0x6DF4, 0x0120, 0x6D76});  // STM.L ER4-ER6,@-SP; LDM.L @SP+,ER4-ER6
    ASSERT_EQ(m.Step(), 0);
    // Three registers of four bytes each.
    EXPECT_EQ(m.R(7), 0x8000u - 12);
    EXPECT_EQ(m.W(0x7FF4), 0x6666u);  // the last register ends lowest
    EXPECT_EQ(m.W(0x7FF8), 0x5555u);
    EXPECT_EQ(m.W(0x7FFC), 0x4444u);
    // Zeroes the registers so that the values found after LDM must have been loaded from the
    // stack.
    m.R(4) = m.R(5) = m.R(6) = 0;
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(4), 0x44444444u);
    EXPECT_EQ(m.R(5), 0x55555555u);
    EXPECT_EQ(m.R(6), 0x66666666u);
    EXPECT_EQ(m.R(7), 0x8000u);
}

TEST(IssBlock, TasSetsBitSevenAfterTesting) {
    IssMachine m(CpuClass::H8S);
    m.R(3) = 0x2000;
    ASSERT_EQ(m.Run({0x01E0, 0x7B3C}), 0);
    EXPECT_EQ(m.mem[0x2000], 0x80);
    // The flags describe the byte as it was read, 0, so Z is set; taken from the written 0x80 they
    // would show N instead.
    EXPECT_EQ(m.Ccr() & (ISS_N | ISS_Z | ISS_V), ISS_Z);
}

TEST(IssMac, AccumulatesSignedProducts) {
    IssMachine m(CpuClass::H8S);
    m.PutW(0x2000, 0xFFFE);  // -2
    m.PutW(0x2002, 0x0003);
    m.PutW(0x3000, 0x0005);
    m.R(1) = 0x2000;
    m.R(2) = 0x3000;
    m.Code({0x01A0, 0x0160, 0x6D12, 0x0160, 0x6D11});  // CLRMAC; MAC @ER1+,@ER2+; MAC @ER1+,@ER1+
    ASSERT_EQ(m.Step(), 0);
    ASSERT_EQ(m.Step(), 0);
    // -2 * 5 = -10, which is 0xFFFFFFF6 in the low word.
    EXPECT_EQ(m.R(ISS_MACL), 0xFFFFFFF6u);  // -10
    EXPECT_EQ(m.R(ISS_MACH), 0xFFFFFFFFu);  // sign-extended top bits
    EXPECT_EQ(m.Ccr() & ISS_N, ISS_N);
    EXPECT_EQ(m.R(1), 0x2002u);
    EXPECT_EQ(m.R(2), 0x3002u);
    // Second operand of the next MAC: ER1 stands at 0x2002, supplies the 3 there and has advanced
    // to 0x2004 by the second read.
    m.PutW(0x2004, 0x0004);
    ASSERT_EQ(m.Step(), 0);  // the same register twice: 3 * 4, register advanced by 4
    // -10 + 12 = 2. The accumulator crosses from negative to positive, so the high word returns to
    // 0 and no overflow may be recorded.
    EXPECT_EQ(m.R(ISS_MACL), 2u);
    EXPECT_EQ(m.R(ISS_MACH), 0u);
    EXPECT_EQ(m.R(1), 0x2006u);
    EXPECT_EQ(m.R(ISS_MACOVF) & 2, 0u);
}

TEST(IssMac, OverflowIsSticky) {
    IssMachine m(CpuClass::H8S);
    m.R(ISS_MACH) = 0x1FF;  // largest positive accumulator
    m.R(ISS_MACL) = 0xFFFFFFFF;
    m.PutW(0x2000, 0x0001);
    m.PutW(0x2002, 0x0001);
    m.R(1) = 0x2000;
    m.Code({0x0160, 0x6D11, 0x01A0});
    ASSERT_EQ(m.Step(), 0);
    // Adding 1 * 1 passes the largest positive value. Bit 1 of ISS_MACOVF records this, V shows it
    // in CCR, and the bit is gone only after CLRMAC.
    EXPECT_EQ(m.R(ISS_MACOVF) & 2, 2u);
    EXPECT_EQ(m.Ccr() & ISS_V, ISS_V);
    ASSERT_EQ(m.Step(), 0);  // CLRMAC clears it
    EXPECT_EQ(m.R(ISS_MACOVF) & 2, 0u);
}

TEST(IssControlRegs, LdcStcWordMemoryForms) {
    IssMachine m(CpuClass::H8S);
    m.R(7) = 0x8000;
    m.R(ISS_CCR) = 0x8A;
    m.R(1) = 0x2000;
    m.PutW(0x2000, 0x4300);
    m.Code({0x0140, 0x6DF0, 0x0140, 0x6910, 0x0141, 0x6F10, 0x0000});
    ASSERT_EQ(m.Step(), 0);  // STC.W CCR,@-ER7
    EXPECT_EQ(m.R(7), 0x7FFEu);
    // CCR lands in the first byte of the word that was pushed.
    EXPECT_EQ(m.mem[0x7FFE], 0x8A);
    ASSERT_EQ(m.Step(), 0);  // LDC.W @ER1,CCR
    // The load takes the high byte of 0x4300, the counterpart of where STC puts it.
    EXPECT_EQ(m.Ccr(), 0x43u);
    ASSERT_EQ(m.Step(), 0);  // LDC.W @(0,ER1),EXR
    EXPECT_EQ(m.R(ISS_EXR), 0x43u);
}

TEST(IssBitMemory, RegisterIndirectAbsoluteAndShortForms) {
    // The memory spans the full 24-bit space, since the 8-bit absolute address 0xF0 stands for
    // 0xFFFFF0.
    IssMachine m(CpuClass::H8S, true, 0x1000000);
    m.R(2) = 0x2000;
    m.mem[0xFFFFF0] = 0x02;
    // BSET #1,@ER2; BTST #1,@0xF0:8; BSET #3,@0x1234:16; BLD #3,@0x1234:32 via 6A30
    m.Code({0x7D20, 0x7010, 0x7EF0, 0x7310, 0x6A18, 0x1234, 0x7030, 0x6A30, 0x0000, 0x1234,
            0x7730});
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.mem[0x2000], 0x02);
    ASSERT_EQ(m.Step(), 0);
    // Bit 1 of the 0x02 stored there is set, and BTST sets Z only for a clear bit.
    EXPECT_EQ(m.Ccr() & ISS_Z, 0u);
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.mem[0x1234], 0x08);
    ASSERT_EQ(m.Step(), 0);
    // BLD reads back the bit that BSET wrote at 0x1234, this time through the 32-bit address form.
    EXPECT_EQ(m.Ccr() & ISS_C, ISS_C);
    // A write form after the read-only prefix is invalid.
    m.Code({0x7C20, 0x7010}, m.R(ISS_PC));
    EXPECT_EQ(m.Step(), 1);
}

TEST(IssBuffer, ExecutesFromCodeBytesWithinTheirLength) {
    IssMachine m(CpuClass::H8S);
    const std::uint8_t mov[] = {0x79, 0x00, 0x12, 0x34};  // MOV.W #0x1234,R0
    EXPECT_EQ(ISS_ExecuteFromBuffer(0x4000, mov, sizeof mov), 0);
    EXPECT_EQ(m.R(0) & 0xFFFF, 0x1234u);
    // PC follows the address passed in, 0x4000 plus four bytes, not the fixture's code address.
    EXPECT_EQ(m.R(ISS_PC), 0x4004u);
    // The same instruction cut short reads nothing past the bytes given.
    m.R(0) = 0;
    // With a length of 2 the immediate is out of reach, so the instruction is refused and R0 keeps
    // its 0.
    EXPECT_EQ(ISS_ExecuteFromBuffer(0x4000, mov, 2), 1);
    EXPECT_EQ(m.R(0), 0u);
    // With the trace-register mode on and SP known the result is -1.
    ISS_Context().trace_regs = true;
    EXPECT_EQ(ISS_ExecuteFromBuffer(0x4000, mov, sizeof mov), -1);
    // Marks SP as unknown, after which the same call runs normally although the mode is still on.
    m.K(7) = 0;
    EXPECT_EQ(ISS_ExecuteFromBuffer(0x4000, mov, sizeof mov), 0);
}

TEST(IssBuffer, TheBufferIsNotUsedAfterTheCall) {
    IssMachine m(CpuClass::H8S);
    // Remembered to show that the call puts the bound memory's fetch routine back.
    const IssFetchFn flat = ISS_Context().fetch;
    std::vector<std::uint8_t> code = {0x0B, 0x50};  // INC.W #1,R0
    EXPECT_EQ(ISS_ExecuteFromBuffer(0x4000, code.data(), code.size()), 0);
    code.clear();
    EXPECT_EQ(ISS_Context().fetch, flat);
    EXPECT_EQ(ISS_Context().code, nullptr);
    // PC stands behind the buffer's instruction at 0x4002 and has to return to the code in memory.
    m.R(ISS_PC) = IssMachine::kCode;
    EXPECT_EQ(m.Run({0x0B50}), 0);  // runs from the bound memory again
    // One increment came from the buffer and one from memory.
    EXPECT_EQ(m.R(0), 2u);
}

TEST(IssBuffer, NoCodeEntersAnException) {
    IssMachine m(CpuClass::H8_300H);
    m.R(7) = 0x8000;
    m.R(ISS_PC) = 0x123456;
    m.R(ISS_CCR) = 0x80;
    // A null pointer with length 0 stacks CCR and PC. The frame holds PC from the register, not
    // the address argument 0, as one long: 0x80 on top of 0x123456.
    EXPECT_EQ(ISS_ExecuteFromBuffer(0, nullptr, 0), 0);
    EXPECT_EQ(m.R(7), 0x7FFCu);
    EXPECT_EQ(m.W(0x7FFC), 0x8012u);
    EXPECT_EQ(m.W(0x7FFE), 0x3456u);
}

TEST(IssBounds, FetchesAndAccessesStayInsideTheBoundMemory) {
    IssMachine m(CpuClass::H8S, true, 0x200);
    m.R(ISS_PC) = 0x1FF;  // one byte left: no whole word
    EXPECT_EQ(m.Step(), 1);
    m.Code({0x7900}, 0x1FE);  // MOV.W #imm,R0 whose immediate lies past the end
    // 0x1FE is the last whole word, so the opcode can be fetched and only the immediate fails.
    m.R(ISS_PC) = 0x1FE;
    EXPECT_EQ(m.Step(), 1);
    m.R(ISS_PC) = IssMachine::kCode;
    m.R(1) = 0x1FF;
    m.R(0) = 0xFFFF;
    ASSERT_EQ(m.Run({0x6910}), 0);  // MOV.W @ER1,R0 straddles the end
    // The straddling read yields 0 instead of the one byte that exists; R0 was preset to 0xFFFF to
    // make that visible.
    EXPECT_EQ(m.R(0) & 0xFFFF, 0u);
    m.R(ISS_PC) = IssMachine::kCode;
    m.R(1) = 0x123456;
    ASSERT_EQ(m.Run({0x6990}), 0);  // MOV.W R0,@ER1 far outside
    // Counts the read and the write outside memory. The two failed fetches do not add to it; they
    // show up as status 1.
    EXPECT_EQ(ISS_Context().flat_faults, 2u);
}

TEST(IssRound, StopsAtSleepOrAnInvalidInstruction) {
    IssMachine m(CpuClass::H8_300);
    ISS_Context().run = 1;
    m.Code({0x0A08, 0x0A08, 0x0180, 0x0A08});  // INC.B R0L twice, SLEEP, INC.B
    std::uint32_t n = 0;
    EXPECT_EQ(ISS_ExecuteRound(100, &n), 0);
    // SLEEP itself is counted along with the two increments, and the INC.B behind it is not
    // reached.
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(m.R(0), 2u);
    EXPECT_EQ(ISS_Context().run, 0u);
    // SLEEP cleared the flag, so it is set again before the next round.
    ISS_Context().run = 1;
    m.R(ISS_PC) = IssMachine::kCode;
    EXPECT_EQ(ISS_ExecuteRound(1, &n), 0);  // the limit
    EXPECT_EQ(n, 1u);
    m.Code({0x0A08, 0x7910, 0x0001});  // INC.B, then ADD.W #imm which the H8/300 lacks
    m.R(ISS_PC) = IssMachine::kCode;
    EXPECT_EQ(ISS_ExecuteRound(100, &n), 1);
    // The refused instruction is included in the count, and status 1 tells this end from the limit
    // or a stop.
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(ISS_Context().run, 1u);
}

TEST(IssRound, NoRoutinesInstalledIsInvalidNotACrash) {
    // Does without IssMachine on purpose, as its constructor would bind a memory and with it the
    // routines.
    CPU_Select(CpuClass::H8S, true);
    ISS_Reset();
    EXPECT_EQ(ISS_Execute(), 1);
    const std::uint8_t load[] = {0x68, 0x18};  // MOV.B @ER1,R0L with no read routine
    // Marks ER0 as known first, so the check below shows that a load without a read routine makes
    // the target byte unknown while still returning 0.
    ISS_Context().known[0] = 0xFFFFFFFF;
    EXPECT_EQ(ISS_ExecuteFromBuffer(0x100, load, sizeof load), 0);
    EXPECT_EQ(ISS_Context().known[0] & 0xFF, 0u);
}

TEST(IssContextCalls, BindSaveAndLoad) {
    IssMachine m(CpuClass::H8_300);
    std::uint32_t regs[ISS_REGS] = {}, known[ISS_REGS] = {};
    regs[0] = 0x1111;
    regs[ISS_PC] = 0x200;
    known[0] = 0xFFFF;
    std::uint32_t* r = ISS_Bind(regs, known, LogRead, LogWrite);
    // The caller's values are copied into the context, and the returned pointer is the context's
    // own register array, so later changes go through r and not regs.
    EXPECT_EQ(r, ISS_Context().reg);
    EXPECT_EQ(ISS_Context().read, &LogRead);
    EXPECT_EQ(r[0], 0x1111u);
    EXPECT_EQ(ISS_Context().known[1], 0u);
    r[3] = 0x3333;
    std::uint32_t out[ISS_REGS], kout[ISS_REGS];
    ISS_SaveContext(out, kout);
    EXPECT_EQ(out[3], 0x3333u);
    EXPECT_EQ(kout[0], 0xFFFFu);
    // Selected before the load because the checks expect the address and width masks to follow the
    // class in force at that time.
    CPU_Select(CpuClass::H8S, true);
    ISS_Context().trace_regs = true;
    ISS_LoadContext(out, kout, -1);
    EXPECT_EQ(ISS_Context().address_mask, 0xFFFFFFu);
    EXPECT_EQ(ISS_Context().width_mask, 0xFFFFFFFFu);
    EXPECT_TRUE(ISS_Context().exr_frame);
    // The load also switches off the mode that was set just before it.
    EXPECT_FALSE(ISS_Context().trace_regs);
    CPU_Select(CpuClass::H8_300, false);
    ISS_LoadContext(out, kout, -1);
    // The same saved registers now meet the H8/300 in normal mode: both masks shrink to 16 bits
    // and the EXR word leaves the exception frame.
    EXPECT_EQ(ISS_Context().address_mask, 0xFFFFu);
    EXPECT_EQ(ISS_Context().width_mask, 0xFFFFu);
    EXPECT_FALSE(ISS_Context().exr_frame);
}

}  // namespace
