// Entry-code analysis of compiled and assembled H8 code, and unwinding over target memory kept in a
// host buffer behind the access layer.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sym_fixture.h"
#include "debug/system.h"

namespace {

// Stands in for the target with a byte buffer and a register block, which SetUp hooks into the
// access layer through ReadHost and Regs. A test places code or stack words in the buffer,
// describes functions to the symbol database, calls Finish so that they can be looked up, and sets
// PC and SP with At. The analysis and the unwinder then read the buffer as they would read target
// memory. Both globals are shared by the tests and set afresh in SetUp.
std::vector<std::uint8_t> g_mem;
SymRegisterBlock g_regs;

// Returns 1 for a read that fits and 16 for one that runs past the buffer, which the tests use as
// a failing target. The sum is taken in 64 bits so that an address near the top of the 32-bit
// range can't wrap round to a small one. With 0x10000 bytes, 4 bytes at 0xFFFE end at 0x10002 and
// fail.
int ReadHost(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, int length) {
    if (static_cast<std::uint64_t>(address) + static_cast<std::uint32_t>(length) > g_mem.size()) return 16;
    std::memcpy(buffer, g_mem.data() + address, static_cast<std::size_t>(length));
    return 1;
}
SymRegisterBlock* Regs() { return &g_regs; }

std::vector<std::uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(ZQ7_SYMFIX_DIR) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the low n bytes of value with the highest first, the byte order of the H8: Put(0x7F10,
// 0x2010, 4) stores 00 00 20 10. The range is not checked, so at + n must stay within g_mem.
void Put(std::uint32_t at, std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i) g_mem[at + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (n - 1 - i)));
}

class Frames : public SymTest {
  public:
    void SetUp() override {
        SymTest::SetUp();
        // The size makes 0xFFFF the last readable address, and the zeros matter too: a stack word
        // that no test has written reads as return address 0.
        g_mem.assign(0x10000, 0);
        g_regs = SymRegisterBlock{};
        g_regs.valid = 1;
        SymTargetAccess& a = SYM_TargetAccess();
        a.readMemory = ReadHost;
        a.readMemoryHidingBreaks = ReadHost;
        a.currentRegisters = Regs;
    }
    static void Place(std::uint32_t at, const std::vector<std::uint8_t>& code) {
        std::copy(code.begin(), code.end(), g_mem.begin() + at);
    }
    // The views are derived from the full registers, so they are computed after PC and ER7 are
    // stored. Without that step SP and the 16-bit names would still show the values from before.
    static void At(std::uint32_t pc, std::uint32_t sp) {
        g_regs.r[SYM_REG_PC] = pc;
        g_regs.r[SYM_REG_ER7] = sp;
        SYM_DeriveRegisterViews(&g_regs);
    }
    // Adds a function with a frame description that the analysis fills in later. The database
    // keeps the pointer itself, so the object has to outlive the lookups; infos owns it until
    // TearDown. An end address is the last byte of the function, not the one after it.
    FunctionFrameInfo* Described(const char* name, std::uint32_t start, std::uint32_t end, std::uint32_t flags,
                                 SymbolModule* m, std::uint32_t useMask = 0xFFFF) {
        auto* info = new FunctionFrameInfo{nullptr, 0, useMask, flags, 0};
        infos.push_back(info);
        Function(name, start, end, m, 0x41, info);
        return info;
    }
    // The descriptions go last because the function records point at them. The CPU setting returns
    // to its default, since one test here switches it to the H8/300.
    void TearDown() override {
        SymTest::TearDown();
        EMU_Settings().extendedCpu = SystemSettings{}.extendedCpu;
        for (FunctionFrameInfo* i : infos) delete i;
    }
    std::vector<FunctionFrameInfo*> infos;
};

// In the masks the low byte stands for ER0 to ER7 and the high byte for R0 to R7. Pushing R6 sets
// 0x4000 and takes that bit out of the use mask, 0xFFFF to 0xBFFF; pushing ER6 sets 0x40 and takes
// out both 0x40 and 0x4000, which gives 0xBFBF. The low half of sizes is what the entry code
// pushed, and the high half adds the return address: 2 + 2 = 4, or 4 + 4 = 8 with FRAME_FAR.
TEST_F(Frames, CompilerProloguesSaveTheFramePointerAndStopAtTheRegisterCopy) {
    struct Case {
        const char* file;
        std::uint32_t flags;
        std::uint32_t push;
        std::uint32_t use;
        std::uint32_t frame;
        std::uint32_t total;
    } cases[] = {
        {"prologue-h8300.bin", 0, 0x4000, 0xBFFF, 2, 4},            // push.w r6 / mov.w r7,r6
        {"prologue-h8300h.bin", FRAME_FAR, 0x40, 0xBFBF, 4, 8},     // push.l er6 / mov.l er7,er6
        {"prologue-h8300s.bin", FRAME_FAR, 0x40, 0xBFBF, 4, 8},
    };
    for (const Case& c : cases) {
        // The cases all use address 0x1000, so the function of the case before has to go first, or
        // the lookup below could find it.
        SYM_Reset();
        const std::vector<std::uint8_t> code = Fixture(c.file);
        ASSERT_GE(code.size(), 8u) << c.file;
        Place(0x1000, code);
        Program("p");
        SymbolModule* m = Module("m", 0x1000, 0x1FFF);
        FunctionFrameInfo* info = Described("work", 0x1000, 0x1000 + static_cast<std::uint32_t>(code.size()) - 1, c.flags, m);
        Finish();
        FunctionFrameInfo* got = SYM_GetFrameInfo(SYM_FindFunction(0x1000));
        ASSERT_EQ(got, info) << c.file;
        EXPECT_EQ(got->pushMask, c.push) << c.file;
        EXPECT_EQ(got->useMask, c.use) << c.file;
        EXPECT_EQ(got->sizes & 0xFFFF, c.frame) << c.file;
        EXPECT_EQ(got->sizes >> 16, c.total) << c.file;
        EXPECT_EQ(got->flags & (FRAME_ANALYSED | FRAME_SIZES_VALID), FRAME_ANALYSED | FRAME_SIZES_VALID);
    }
}

TEST_F(Frames, StackAdjustingInstructionsFromTheAssembler) {
    const std::vector<std::uint8_t> rows = Fixture("frame_rows.bin");
    ASSERT_GE(rows.size(), 11u * 64u);
    Place(0x1000, rows);
    // What each row takes from the stack, in bytes. Adding 0xfffe to a 16-bit R7 is subtracting 2,
    // while subtracting 0xfffe takes 65534; the three subs take 4 + 2 + 1 = 7. In the last row the
    // analysis ends at the copy to ER6, so only the 4 bytes of the push count and not the 8 after
    // it.
    struct Row {
        const char* what;
        std::uint32_t push;
        std::uint32_t used;
    } table[] = {
        {"mov.w r4,@-sp", 0x1000, 2}, {"mov.l er4,@-sp", 0x10, 4}, {"stm.l er4-er5", 0x30, 8},
        {"stm.l er4-er6", 0x70, 12},  {"stm.l er0-er3", 0x0F, 16}, {"sub.w #0xfffe,r7", 0, 65534},
        {"add.w #0xfffe,r7", 0, 2},   {"sub.l #0x120,er7", 0, 0x120}, {"add.l #-8,er7", 0, 8},
        {"subs #4, #2, #1", 0, 7},    {"push er6, mov er7,er6, sub.l #8", 0x40, 4},
    };
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    std::vector<FunctionFrameInfo*> described;
    for (std::uint32_t k = 0; k < sizeof table / sizeof *table; ++k) {
        const std::string name = "row" + std::to_string(k);
        // The fixture holds one case in each 64 bytes, so row 2 is the function 0x1080 to 0x10BF.
        described.push_back(Described(name.c_str(), 0x1000 + 64 * k, 0x1000 + 64 * k + 63, FRAME_FAR, m));
    }
    Finish();
    for (std::uint32_t k = 0; k < sizeof table / sizeof *table; ++k) {
        FunctionFrameInfo* d = SYM_GetFrameInfo(SYM_FindFunction(0x1000 + 64 * k));
        ASSERT_EQ(d, described[k]);
        EXPECT_EQ(d->pushMask, table[k].push) << table[k].what;
        EXPECT_EQ(d->sizes & 0xFFFF, table[k].used & 0xFFFF) << table[k].what;
    }
}

TEST_F(Frames, UnwindingThroughTheFramePointer) {
    Place(0x1000, Fixture("prologue-h8300h.bin"));
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x2FFF);
    // The use mask 0x0F names ER0 to ER3 and leaves out ER4, which the check of register 48 below
    // expects to be still known.
    Described("work", 0x1000, 0x103F, FRAME_FAR | FRAME_R6, m, 0x0F);
    Described("main", 0x2000, 0x20FF, FRAME_FAR, m, 0x0F);
    Finish();
    // Inside work: ER6 points at the saved frame pointer, the return address lies above it.
    g_regs.r[SYM_REG_ER6] = 0x7F0C;
    Put(0x7F0C, 0x7FF0, 4);
    Put(0x7F10, 0x2010, 4);
    // 0x1008 is past the push and the register copy, so the frame is built. SP is deliberately
    // elsewhere: the results can only come from ER6 = 0x7F0C, with the saved ER6 there, the return
    // address 4 above it, and the caller's stack from 0x7F0C + 8 = 0x7F14.
    At(0x1008, 0x7F00);
    SymRegisterBlock b = g_regs;
    ASSERT_EQ(SYM_UnwindStep(SYM_FindFrameFunction(0x1008), &b), 1);
    EXPECT_EQ(b.r[SYM_REG_PC], 0x2010u);
    EXPECT_EQ(b.r[SYM_REG_PP], 0x2010u);
    EXPECT_EQ(b.r[SYM_REG_ER6], 0x7FF0u);
    // The caller's stack pointer lies right behind the return address the frame pointer located.
    EXPECT_EQ(b.r[SYM_REG_ER7], 0x7F14u);
    EXPECT_EQ(b.r[SYM_REG_SP], 0x7F14u);
    EXPECT_FALSE(b.validMask & 0x40);      // ER6 was saved by the entry code
    EXPECT_FALSE(SYM_RegisterValidInFrame(&b, 14));  // R6 with it
    EXPECT_TRUE(SYM_RegisterValidInFrame(&b, 48));   // R4L: ER4 is still known
    // At the first byte the frame is not built: the return address is at SP, ER6 is not read.
    Put(0x7E00, 0x2020, 4);
    At(0x1000, 0x7E00);
    b = g_regs;
    // A marker value: it has to come out unchanged, because nothing has been pushed yet at the
    // function's first byte.
    b.r[SYM_REG_ER6] = 0x1234;
    ASSERT_EQ(SYM_UnwindStep(SYM_FindFrameFunction(0x1000), &b), 1);
    EXPECT_EQ(b.r[SYM_REG_PC], 0x2020u);
    EXPECT_EQ(b.r[SYM_REG_ER6], 0x1234u);
    EXPECT_EQ(b.r[SYM_REG_ER7], 0x7E04u);
    // A failed read ends the step with its status.
    At(0x1008, 0xFFFE);
    // Either pointer now leads to a 4-byte read that ends past the buffer, so ReadHost answers 16
    // and the step passes that on.
    g_regs.r[SYM_REG_ER6] = 0xFFFE;
    b = g_regs;
    EXPECT_EQ(SYM_UnwindStep(SYM_FindFrameFunction(0x1008), &b), 16);
}

TEST_F(Frames, ZeroReturnAddressEndsTheChain) {
    EMU_Settings().extendedCpu = 0;   // the H8/300: 16-bit return addresses
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    Described("f", 0x1000, 0x10FF, 0, m);
    Finish();
    At(0x1010, 0x7000);  // a 16-bit return address of 0 at SP
    SymRegisterBlock b = g_regs;
    // Set to something other than 0 so that the check below shows the step clearing it.
    b.r[SYM_REG_BNK] = 1;
    ASSERT_EQ(SYM_UnwindStep(SYM_FindFrameFunction(0x1010), &b), 1);
    EXPECT_EQ(b.r[SYM_REG_PC], 0u);
    EXPECT_EQ(b.r[SYM_REG_BNK], 0u);
    SymUnwindResult out{};
    EXPECT_EQ(Raised([&] { SYM_UnwindFrames(1, 0, &out); }), "#emu_noframe");
}

TEST_F(Frames, MoreThanTwoHundredLevelsAreNoFrame) {
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x5FFF);
    Function("loop", 0x3000, 0x30FF, m);  // no description: the default one (4-byte return at SP)
    Function("target", 0x5000, 0x50FF, m);
    Finish();
    // Each of the 300 words returns into loop itself, so a step changes nothing but SP, which
    // rises by 4. The chain is longer than the 200 levels the unwinder follows.
    for (std::uint32_t sp = 0x6000; sp < 0x6000 + 4 * 300; sp += 4) Put(sp, 0x3010, 4);
    At(0x3010, 0x6000);
    SymUnwindResult out{};
    // The start address of a function can be given in place of a level. 0x5000 is a known function
    // that the chain never reaches, so the level limit ends the search; 0x9000 lies in no function
    // at all, which is a different error.
    EXPECT_EQ(Raised([&] { SYM_UnwindFrames(0, 0x5000, &out); }), "#emu_noframe");
    EXPECT_EQ(Raised([&] { SYM_UnwindFrames(0, 0x9000, &out); }), "#emu_nofunc");
    EXPECT_EQ(Raised([&] { SYM_UnwindFrames(5, 0, &out); }), "");
    EXPECT_EQ(out.pc, 0x3010u);
    EXPECT_EQ(g_regs.r[SYM_REG_ER7], 0x6000u);  // unwinding works on a copy
    // Unlike SYM_UnwindFrames this moves the current registers themselves: two levels of 4 bytes
    // take ER7 from 0x6000 to 0x6008.
    SYM_RegisterViewUp(2);
    EXPECT_EQ(g_regs.r[SYM_REG_ER7], 0x6008u);
    g_regs.valid = 0;
    EXPECT_EQ(Raised([&] { SYM_UnwindFrames(1, 0, &out); }), "#emu_noframe");  // the absent target's error
}

TEST_F(Frames, VariablesOfAnOuterFrame) {
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x2FFF);
    FunctionRecord* f = Function("f", 0x1000, 0x10FF, m);
    Function("g", 0x2000, 0x20FF, m);  // called by f; default frame: 4-byte return address at SP
    // The offsets are negative and passed as their unsigned 32-bit form; the last argument, 7,
    // makes ER7 the base register.
    SymbolLocal* onStack = Local("v", 0x24, static_cast<std::uint32_t>(-8), static_cast<std::uint32_t>(-5), f->scope,
                                 0x1000, 0x10FF, nullptr, 7);
    SymbolLocal* inReg = Local("w", 0x14, 3, 3, f->scope, 0x1000, 0x10FF);
    SymbolLocal* dead = Local("d", 0x14, 4, 4, f->scope, 0x1080, 0x10FF);
    Finish();
    // g returns to 0x1010 in f. There v and w are alive, but d only begins at 0x1080. After the
    // 4-byte return address is popped, f's ER7 is 0x6004, which puts v at 0x5FFC.
    Put(0x6000, 0x1010, 4);
    At(0x2010, 0x6000);
    std::uint32_t address = 0;
    int reg = -1;
    EXPECT_EQ(SYM_FindFrameRegisters(onStack, &g_regs, &address, &reg), 1);
    EXPECT_EQ(address, 0x6004u - 8);  // ER7 of f's frame plus the offset
    EXPECT_EQ(SYM_FindFrameRegisters(inReg, &g_regs, &address, &reg), 1);
    EXPECT_EQ(reg, 3);
    EXPECT_EQ(SYM_FindFrameRegisters(dead, &g_regs, &address, &reg), 0);  // not alive where f called g
    // The result tells three cases apart: 1 for found, 0 for a variable not alive at that point,
    // and -1 when the frame itself can't be reached.
    At(0x2010, 0xFFFE);  // the return address can't be read
    EXPECT_EQ(SYM_FindFrameRegisters(onStack, &g_regs, &address, &reg), -1);
}

TEST_F(Frames, FrameBaseFromStackRecords) {
    SYM_Settings().xStack = true;
    Program("p");
    // A plain value is an offset from the stack pointer: at 0x1010 the first record applies and
    // gives 0x7000 + 0x10. The second names a base register in its upper bits.
    for (StackRecord r : {StackRecord{0x1000, 0x10, nullptr, 0}, StackRecord{0x1100, 0xE0000008u, nullptr, 0}}) SYM_AddStackRecord(&r);
    Finish();
    g_regs.r[SYM_REG_ER6] = 0x5000;
    At(0x1010, 0x7000);
    EXPECT_EQ(SYM_ComputeFrameBase(&g_regs), 0x10);
    EXPECT_EQ(g_regs.r[SYM_REG_XSP], 0x7010u);
    At(0x1110, 0x7000);
    SYM_ComputeFrameBase(&g_regs);
    EXPECT_EQ(g_regs.r[SYM_REG_XSP], 0x5008u);  // ER6 (bits 28-30 = 6) plus the low bits
    SYM_Settings().xStack = false;
    EXPECT_EQ(SYM_ComputeFrameBase(&g_regs), -1);
}

// While a read log is open, the reads through the access are noted and a write marks it; a second
// log is refused, and the close leaves the access as it was.
TEST_F(Frames, TheReadLogNotesWhatGoesThroughTheAccess) {
    SymTargetAccess& a = SYM_TargetAccess();
    const auto absentWrite = a.writeMemory;
    // Replaced before the log opens, so that the log passes writes on to this function. It only
    // reports success and stores nothing.
    a.writeMemory = [](std::uint32_t, std::uint32_t, const std::uint8_t*, int) { return 1; };
    Put(0x100, 0x1234, 2);
    SymReadLog log, second;
    ASSERT_TRUE(SYM_OpenReadLog(&log));
    EXPECT_FALSE(SYM_OpenReadLog(&second));
    std::uint8_t b[4] = {};
    EXPECT_EQ(a.readMemory(0x100, 3, b, 2), 1);
    EXPECT_EQ(b[0], 0x12);   // the read itself goes on to the access below
    // A read that fails is noted as well, which is why two entries are expected although this one
    // returns 16.
    EXPECT_EQ(a.readMemoryHidingBreaks(0xFFFF, 4, b, 4), 16);
    EXPECT_FALSE(log.wrote);
    EXPECT_EQ(a.writeMemory(0x200, 3, b, 1), 1);
    SYM_CloseReadLog();
    // Made after the close, so it must not appear: the count below stays at 2.
    EXPECT_EQ(a.readMemory(0x104, 3, b, 1), 1);
    EXPECT_EQ(a.readMemory, ReadHost);
    ASSERT_EQ(log.reads.size(), 2u);
    EXPECT_EQ(log.reads[0].address, 0x100u);
    EXPECT_EQ(log.reads[0].accessClass, 3u);
    EXPECT_EQ(log.reads[0].length, 2);
    EXPECT_FALSE(log.reads[0].hidingBreaks);
    EXPECT_EQ(log.reads[1].address, 0xFFFFu);
    EXPECT_TRUE(log.reads[1].hidingBreaks);
    EXPECT_TRUE(log.wrote);
    EXPECT_TRUE(second.reads.empty());
    // The access layer is shared beyond this test, so the earlier write function is put back.
    a.writeMemory = absentWrite;
}

// Numbers below 0x100 name one location each, with "?" for one that has no name and "none" for -1.
// In 0x305 the low byte 5 is ER5 and the 3 above it becomes the suffix .2, so that part is one
// higher than the number shown.
TEST_F(Frames, RegisterLocationNames) {
    struct Case {
        std::int64_t reg;
        const char* name;
    } cases[] = {{0, "ER0"}, {15, "R7"}, {16, "E0"}, {24, "SP"}, {27, "PP"}, {32, "XSP"}, {35, "RES"},
                 {40, "R0L"}, {41, "R0H"}, {48, "R4L"}, {56, "R0:R1"}, {63, "X8"}, {100, "?"}, {-1, "none"},
                 {0x305, "ER5.2"}};
    char text[64];
    for (const Case& c : cases) {
        SYM_RegisterLocationName(text, c.reg);
        EXPECT_STREQ(text, c.name) << c.reg;
    }
}

}  // namespace
