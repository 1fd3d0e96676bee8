// The HLL expression engine on a small program of builder-made types in host memory: the code the
// grammar emits, the values of C expressions, writes, and the keys and columns of bad input.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debug/system.h"
#include "fuzz_support.h"
#include "hll/hll_format.h"
#include "hll/hll_class.h"
#include "hll/hll_code.h"
#include "hll/hll_entries.h"
#include "hll/hll_eval.h"
#include "hll/hll_frame.h"
#include "hll/hll_parse.h"
#include "hll/hll_value.h"
#include "sym/sym_fixture.h"

namespace {

std::vector<std::uint8_t> g_mem;
int g_reads = 0;
SymRegisterBlock g_regs;

int ReadHost(std::uint32_t a, std::uint32_t, std::uint8_t* b, int n) {
    ++g_reads;
    if (a >= g_mem.size() || static_cast<std::size_t>(n) > g_mem.size() - a) return 16;
    std::memcpy(b, g_mem.data() + a, static_cast<std::size_t>(n));
    return 1;
}
int WriteHost(std::uint32_t a, std::uint32_t, const std::uint8_t* b, int n) {
    if (a >= g_mem.size() || static_cast<std::size_t>(n) > g_mem.size() - a) return 16;
    std::memcpy(g_mem.data() + a, b, static_cast<std::size_t>(n));
    return 1;
}
SymRegisterBlock* Regs() { return &g_regs; }
int WriteReg(int index, std::uint32_t mask, std::uint32_t value) {
    g_regs.r[index] = (g_regs.r[index] & ~mask) | (value & mask);
    return 1;
}
[[noreturn]] void RaiseStatus(int) { CBF_RaiseError("#emu_errread"); }

void Put16(std::uint32_t at, std::uint32_t v) {
    g_mem[at] = static_cast<std::uint8_t>(v >> 8);
    g_mem[at + 1] = static_cast<std::uint8_t>(v);
}
std::uint32_t Get16(std::uint32_t at) { return (g_mem[at] << 8) | g_mem[at + 1]; }

// Types of an H8/300-like C program: 2-byte int and pointers, 4-byte long.
struct Types {
    HllType voidT{}, charT{}, shortT{}, intT{}, longT{}, llT{}, ucharT{}, ushortT{}, uintT{}, ulongT{}, ullT{}, floatT{},
        doubleT{}, pchar{}, arr8{}, grid{}, node{}, pnode{};
    HllArrayBounds arrBounds{}, gridBounds{};
    HllMember nodeMembers[3]{};
};

HllType Named(const char* name, std::uint8_t kind, std::uint32_t size, std::uint32_t count = 0) {
    HllType t{};
    t.name = name;
    t.nameLength = static_cast<std::uint16_t>(std::strlen(name));
    t.typeKind = kind;
    t.size = size;
    t.count = count;
    return t;
}

class HllExpr : public SymTest {
  public:
    void SetUp() override {
        SymTest::SetUp();
        HLL_ResetFrame();
        HLL_ResetValueState();
        HLL_InstallEngine();
        g_mem.assign(0x1000, 0);
        g_reads = 0;
        g_regs = SymRegisterBlock{};
        g_regs.valid = 1;
        SymTargetAccess& a = SYM_TargetAccess();
        a.readMemory = ReadHost;
        a.writeMemory = WriteHost;
        a.currentRegisters = Regs;
        a.writeRegister = WriteReg;
        a.raiseStatus = RaiseStatus;
        BuildProgram();
    }
    void TearDown() override {
        HLL_ResetFrame();
        HLL_ResetValueState();
        SymTest::TearDown();
    }

    void BuildProgram() {
        Types& t = types_;
        t.voidT = Named("void", 13, 0);
        t.charT = Named("char", 2, 1);
        t.shortT = Named("short", 2, 2);
        t.intT = Named("int", 2, 2);
        t.longT = Named("long", 2, 4);
        t.llT = Named("long long", 2, 8);
        t.ucharT = Named("unsigned char", 3, 1);
        t.ushortT = Named("unsigned short", 3, 2);
        t.uintT = Named("unsigned int", 3, 2);
        t.ulongT = Named("unsigned long", 3, 4);
        t.ullT = Named("unsigned long long", 3, 8);
        t.floatT = Named("float", 8, 4, 1);
        t.doubleT = Named("double", 8, 8, 2);
        t.pchar = Named("char *", 1, 2);
        t.pchar.kindData = &t.charT;
        t.arrBounds = HllArrayBounds{0, 7, &t.intT, nullptr};
        t.arr8 = Named("int[8]", 4, 16, 1);
        t.arr8.kindData = &t.arrBounds;
        t.gridBounds = HllArrayBounds{0, 1, &t.arr8, nullptr};   // int[2][8]
        t.grid = Named("int[2][8]", 4, 32, 1);
        t.grid.kindData = &t.gridBounds;
        // struct node { int val; struct node *next; int f : 2; unsigned u : 3; }
        t.node = Named("struct node", 6, 6, 4);
        t.pnode = Named("struct node *", 1, 2);
        t.pnode.kindData = &t.node;
        t.nodeMembers[0] = HllMember{0, "val", 3, 0, 0, &t.intT};
        t.nodeMembers[1] = HllMember{16, "next", 4, 0, 0, &t.pnode};
        t.nodeMembers[2] = HllMember{32, "f", 1, 0, 2, &t.intT};
        members_[0] = t.nodeMembers[0];
        members_[1] = t.nodeMembers[1];
        members_[2] = t.nodeMembers[2];
        members_[3] = HllMember{34, "u", 1, 0, 3, &t.uintT};
        t.node.kindData = members_;
        t.node.count = 4;

        Program("t");
        SymbolModule* m = Module("t.c", 0x100, 0x1FF);
        Static("a", SYM_KIND_VARIABLE, 0x41, 0x100, 0x101, m, &t.intT);
        Static("b", SYM_KIND_VARIABLE, 0x41, 0x102, 0x103, m, &t.intT);
        Static("c", SYM_KIND_VARIABLE, 0x41, 0x104, 0x105, m, &t.intT);
        Static("uc", SYM_KIND_VARIABLE, 0x41, 0x106, 0x106, m, &t.ucharT);
        Static("arr", SYM_KIND_VARIABLE, 0x41, 0x110, 0x11F, m, &t.arr8);
        Static("grid", SYM_KIND_VARIABLE, 0x41, 0x160, 0x17F, m, &t.grid);
        Static("p", SYM_KIND_VARIABLE, 0x41, 0x120, 0x121, m, &t.pnode);
        Static("n1", SYM_KIND_VARIABLE, 0x41, 0x130, 0x135, m, &t.node);
        Static("ll", SYM_KIND_VARIABLE, 0x41, 0x150, 0x157, m, &t.llT);
        // Register variables of fn: a long long in ER2 and a word of fn's frame (the table's
        // pieces), a long in the pair R4, R5 (a packed word), both low part first.
        FunctionRecord* fn = Function("fn", 0x180, 0x1FF, m);
        SYM_GrowLocationTable(3);
        SymLocationPiece* table = SYM_LocationTable();
        table[0] = SymLocationPiece{16, SYM_REG_ER0 + 2, {}, 0, 0};
        table[1] = SymLocationPiece{32, SYM_REG_ER7, {}, 8, 0};
        table[2] = SymLocationPiece{255, 0, {}, 0, 0};
        Local("pieces", 0x14, 0x80000000u, 0x80000000u, fn->scope, 0x180, 0x1FF, &t.llT);
        Local("pair", 0x14, 0x20000000u | (SYM_REG_R0 + 4) | (SYM_REG_R0 + 5) << 8, 0, fn->scope, 0x180, 0x1FF, &t.longT);
        ProgramFormat fmt{};
        fmt.languageFlags = 1;
        std::strcpy(fmt.name, "TEST-C");
        SYM_SelectFormat(&fmt);
        HllType* slots[SYM_BUILTIN_TYPES] = {&t.voidT, &t.charT, &t.charT, &t.charT, &t.shortT, &t.intT,
                                             &t.longT, &t.llT, &t.ucharT, &t.ushortT, &t.uintT, &t.ulongT,
                                             &t.ullT, &t.floatT, &t.doubleT, &t.pchar, &t.pchar};
        for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) SYM_Format(SYM_CurrentFormatIndex())->builtin[i] = slots[i];
        Finish();
        Put16(0x100, 3);
        Put16(0x102, 4);
        Put16(0x104, 5);
        g_mem[0x106] = 200;
        for (int i = 0; i < 8; ++i) Put16(0x110 + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(10 * i));
        for (int i = 0; i < 16; ++i) Put16(0x160 + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(100 + i));
        Put16(0x120, 0x130);
        Put16(0x130, 11);
        Put16(0x132, 0x140);
        g_mem[0x134] = 0xC0 | 0x38;  // f = -1 (bits 11), u = 7
        Put16(0x140, 22);
        Put16(0x142, 0);
        g_mem[0x157] = 1;
        g_mem[0x153] = 2;  // ll = 0x0000000200000001
    }

    // Evaluates the text as a value: "" and the value, or the key it raised and its column.
    struct Outcome {
        std::string key;
        int column = -1;
        std::int64_t value = 0;
    };
    Outcome Evaluate(const std::string& text, int sideEffects = -1) {
        Outcome o;
        HllExpression x{};
        std::strcpy(x.text, text.c_str());
        HLL_SetCurrent(&x);
        HLL_SetSideEffectMode(sideEffects);
        EXPECT_EQ(HLL_InitScratch(), 1);
        const int ok = HLL_RunCatching([&] {
            HLL_ParseAndEvaluateValue();
            o.value = HLL_ValueObjectToInt64(static_cast<HllValue*>(x.result));
        });
        if (!ok) {
            o.key = HLL_ErrorState().key ? HLL_ErrorState().key : "(none)";
            o.column = HLL_ErrorState().column;
        }
        HLL_ResetScratch();
        HLL_SetCurrent(nullptr);
        return o;
    }
    // Parses the text from a buffer of its own size (where a read past its end is one past the
    // allocation): "" or the key it raised.
    std::string ParseExact(const std::string& text) {
        const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
        std::memcpy(exact.get(), text.c_str(), text.size() + 1);
        HllExpression x{};
        HLL_SetCurrent(&x);
        EXPECT_EQ(HLL_InitScratch(), 1);
        const int ok = HLL_RunCatching([&] { HLL_ParseExpression(exact.get()); });
        std::string key = ok ? "" : HLL_ErrorState().key ? HLL_ErrorState().key : "(none)";
        HLL_ResetScratch();
        HLL_SetCurrent(nullptr);
        return key;
    }
    Types types_;
    HllMember members_[4]{};
};

TEST_F(HllExpr, PostfixCodeBecomesPrefixWithWholeNodes) {
    HllExpression x{};
    HLL_SetCurrent(&x);
    ASSERT_EQ(HLL_InitScratch(), 1);
    HllCode* code = nullptr;
    ASSERT_EQ(HLL_RunCatching([&] { code = HLL_ParseExpression("a + b * c"); }), 1);
    // 1, a, 3, b, c: each variable a three-cell node.
    ASSERT_EQ(code->count, 11);
    const std::uint32_t ops[] = {HOP_ADD, HOP_SYMBOL, 0, HOP_SYMBOL, HOP_MUL, HOP_SYMBOL, 0, HOP_SYMBOL, HOP_SYMBOL, 0, HOP_SYMBOL};
    for (int i = 0; i < 11; ++i)
        if (ops[i]) {
            EXPECT_EQ(code->cells[i].w[0], ops[i]) << i;
        }
    EXPECT_STREQ(static_cast<const SymbolItem*>(code->cells[2].p)->name, "a");
    EXPECT_STREQ(static_cast<const SymbolItem*>(code->cells[6].p)->name, "b");
    EXPECT_EQ(HLL_PrefixNodeLength(code, 0), 11);
    // A 15-character literal takes one text cell, one of 16 characters two.
    ASSERT_EQ(HLL_RunCatching([&] { code = HLL_ParseExpression("\"123456789012345\""); }), 1);
    EXPECT_EQ(code->count, 4);
    ASSERT_EQ(HLL_RunCatching([&] { code = HLL_ParseExpression("\"1234567890123456\""); }), 1);
    EXPECT_EQ(code->count, 5);
    // More than 32 cells grow the code block.
    ASSERT_EQ(HLL_RunCatching([&] { code = HLL_ParseExpression("a+b+c+a+b+c+a+b+c+a"); }), 1);
    EXPECT_EQ(code->count, 39);
    EXPECT_EQ(code->cells[0].w[0], HOP_ADD);
    HLL_ResetScratch();
    HLL_SetCurrent(nullptr);
}

TEST_F(HllExpr, CExpressionsOnTargetData) {
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"a + b * c", 23},
        {"arr[a]", 30},
        {"arr[a]*2+1", 61},
        {"p->next->val", 22},
        {"p->val + arr[2]", 31},
        {"n1.next->val", 22},
        {"(*p).val", 11},
        {"&arr[3] - &arr[1]", 2},
        {"*(arr + 4)", 40},
        {"(char)300", 44},
        {"(unsigned char)-1", 255},
        {"-1 >> 1", -1},
        {"0xFFFFFFFFu >> 1", 0x7FFFFFFF},
        {"1 << 4 | 3", 19},
        {"7 / 2 + 7 % 3", 4},
        {"32767 + 1", 32768},  // int + int is long
        {"a > 2 ? 10 : 20", 10},
        {"a > 2 && b < 4", 0},
        {"!a", 0},
        {"~0", -1},
        {"sizeof(int)", 2},
        {"sizeof(long)", 4},
        {"sizeof arr", 16},
        {"sizeof n1", 6},
        {"sizeof *a", 1},
        {"sizeof(int *[3])", 6},
        {"sizeof(int (*)[3])", 2},
        {"sizeof p->next", 2},
        {"0y1010.0101", 0xA5},
        {"0u + 0L + 010u", 8},
        {"4294967296", 4294967296LL},
        {"40000", 40000},
        {"'A' + '\\101'", 130},
        {"ll", 0x200000001LL},
        {"ll + 1", 0x200000002LL},
        {"p->f", -1},
        {"p->u", 7},
        {"uc", 200},
        {"-uc", 56},  // negation keeps the unsigned char type
        {"0 && arr[30000]", 0},
        {"1 || arr[30000]", 1},
        {"1 ? 5 : arr[30000]", 5},
        {"a, b", 4},
        {"(a)", 3},
        {"1.5 * 3", 4},
        {"(int)2.75", 2},
        {"1e300 > 9.99e299 && 1e300 < 1.001e300", 1},  // a double's exponents, beyond the debugger's 40
        {"1e-300 > 0 && 1e-300 < 1e-299", 1},
        {"1e5000 > 1e300", 1},
        {"p == 0x130", 1},
    };
    for (const auto& c : cases) {
        const Outcome o = Evaluate(c.text);
        EXPECT_EQ(o.key, "") << c.text << " column " << o.column;
        EXPECT_EQ(o.value, c.value) << c.text;
    }
}

// A real index or address that no 64-bit integer holds is an error of the expression; a count
// added to or taken from a pointer wraps in the pointer's width, however large it is.
TEST_F(HllExpr, IndexesAndAddressesBeyondTheIntegers) {
    const struct {
        const char* text;
        const char* key;
        std::int64_t value;
    } cases[] = {
        {"arr[1e30]", "#hll_nonumber", 0},
        {"arr[-1e30]", "#hll_nonumber", 0},
        {"arr[1e5000]", "#hll_nonumber", 0},      // infinite as a double
        {"arr[9.3e18]", "#hll_nonumber", 0},      // just beyond 2^63
        {"*1e39", "#hll_nonumber", 0},
        {"arr[2.5]", "", 20},
        {"(unsigned)&arr[-3.3333e15]", "", 0xF110},  // inside the integers: an address that wraps
        // 11111111111111111111 nodes of 6 bytes from p = 0x130, in the pointer's 16 bits.
        {"p - 11111111111111111111", "", 0x5686},
        {"p + 11111111111111111111", "", 0xABDA},
        {"11111111111111111111 + p", "", 0xABDA},
        {"p - 0x8000000000000000", "", 0x130},
        {"arr[0x8000000000000000]", "", 0},       // 2^63 two-byte elements: back at arr[0]
        {"&arr[-0x7FFFFFFFFFFFFFFF-1] == &arr[0]", "", 1},
    };
    for (const auto& c : cases) {
        const Outcome o = Evaluate(c.text);
        EXPECT_EQ(o.key, c.key) << c.text;
        if (!*c.key) {
            EXPECT_EQ(o.value, c.value) << c.text;
        }
    }
}

// A value split over registers and frame memory: each piece a register wide, the first the low
// part; an assignment writes each piece back; a piece that cannot be read shortens the value.
TEST_F(HllExpr, RegisterPiecesReadAndWritten) {
    g_regs.r[SYM_REG_PC] = g_regs.r[SYM_REG_PP] = 0x190;
    g_regs.r[SYM_REG_ER0 + 2] = 0x11223344;
    g_regs.r[SYM_REG_ER7] = 0x300;
    for (int i = 0; i < 4; ++i) g_mem[0x308 + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(0x55 + 0x11 * i);
    g_regs.r[SYM_REG_R0 + 4] = 0xBEEF;
    g_regs.r[SYM_REG_R0 + 5] = 0x1234;
    const std::uint8_t cpu = EMU_Settings().extendedCpu;
    EMU_Settings().extendedCpu = 1;
    EXPECT_EQ(Evaluate("pieces").value, 0x5566778811223344);
    EXPECT_EQ(Evaluate("pieces = 0x0102030405060708").value, 0x0102030405060708);
    EXPECT_EQ(g_regs.r[SYM_REG_ER0 + 2], 0x05060708u);
    EXPECT_EQ(std::vector<std::uint8_t>(g_mem.begin() + 0x308, g_mem.begin() + 0x30C), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The frame word out of memory: only the register piece is known, the high part not.
    g_regs.r[SYM_REG_ER7] = 0xFFFF00;
    HllExpression x{};
    std::strcpy(x.text, "pieces");
    HLL_SetCurrent(&x);
    ASSERT_EQ(HLL_InitScratch(), 1);
    EXPECT_TRUE(HLL_RunCatching([&] {
        HLL_ParseAndEvaluateValue();
        auto* v = static_cast<HllValue*>(x.result);
        HLL_ReadValue(v, 0);
        EXPECT_EQ(v->cacheLength, 4);
        EXPECT_EQ(v->readStatus, 46);
        EXPECT_EQ(std::vector<std::uint8_t>(v->cache, v->cache + 4), (std::vector<std::uint8_t>{5, 6, 7, 8}));
    }));
    HLL_ResetScratch();
    HLL_SetCurrent(nullptr);
    EMU_Settings().extendedCpu = 0;
    EXPECT_EQ(Evaluate("pair").value, 0x1234BEEF);
    EXPECT_EQ(Evaluate("pair = 0x7FFF0001").value, 0x7FFF0001);
    EXPECT_EQ(g_regs.r[SYM_REG_R0 + 4], 0x0001u);
    EXPECT_EQ(g_regs.r[SYM_REG_R0 + 5], 0x7FFFu);
    EMU_Settings().extendedCpu = cpu;
}

// Pascal's DIV and unary plus in the postfix code their grammar emits: DIV the integer quotient,
// truncated as the C division, refused for reals; a unary plus the operand's value.
TEST_F(HllExpr, PascalDivAndUnaryPlus) {
    auto run = [&](const std::vector<std::uint32_t>& postfix, std::int64_t* value) {
        HllExpression x{};
        HLL_SetCurrent(&x);
        EXPECT_EQ(HLL_InitScratch(), 1);
        const int ok = HLL_RunCatching([&] {
            HLL_BeginCode();
            for (std::size_t i = 0; i < postfix.size(); ++i) {
                const std::uint32_t w = postfix[i];
                if (w == HOP_INT) {
                    HLL_EmitWord(HOP_INT);
                    HLL_EmitPointer(&types_.intT);
                    HLL_EmitWord(postfix[++i]);
                    HLL_EmitWord(HOP_INT);
                } else if (w == HOP_CAST) {
                    HLL_EmitWord(HOP_CAST);
                    HLL_EmitPointer(&types_.doubleT);
                    HLL_EmitWord(HOP_CAST);
                } else {
                    HLL_EmitWord(w);
                }
            }
            *value = HLL_ValueObjectToInt64(HLL_EvalCodeToValue(HLL_ReorderCode(HLL_CurrentCode())));
        });
        const std::string key = ok ? "" : HLL_ErrorState().key;
        HLL_ResetScratch();
        HLL_SetCurrent(nullptr);
        return key;
    };
    const std::uint32_t minus17 = static_cast<std::uint32_t>(-17);
    std::int64_t v = 0;
    EXPECT_EQ(run({HOP_INT, 17, HOP_INT, 5, HOP_DIVKW}, &v), "");
    EXPECT_EQ(v, 3);
    EXPECT_EQ(run({HOP_INT, minus17, HOP_INT, 5, HOP_DIVKW}, &v), "");
    EXPECT_EQ(v, -3);
    EXPECT_EQ(run({HOP_INT, 7, HOP_UPLUS, HOP_INT, 2, HOP_MUL}, &v), "");
    EXPECT_EQ(v, 14);
    EXPECT_EQ(run({HOP_INT, 17, HOP_CAST, HOP_INT, 5, HOP_DIVKW}, &v), "#hll_invop");
    EXPECT_EQ(run({HOP_INT, 17, HOP_INT, 0, HOP_DIVKW}, &v), "#sym_divzero");
}

// Class members of the test's own: a header with the method table in front of the members.
alignas(16) std::uint8_t g_classArea[512];
void* ClassAlloc(std::size_t n) {
    static std::size_t used = 0;
    used = (used + 15) & ~std::size_t{15};
    if (used + n > sizeof g_classArea) used = 0;
    void* p = g_classArea + used;
    used += n;
    return p;
}

// A virtual method through a table of {adjustment, index, function} records: the entry's function
// with this moved by its adjustment; pointers to member functions by their stored forms.
TEST_F(HllExpr, VirtualMethodsAndMethodPointersByTheirTables) {
    HllType fn = Named("int ()", 11, 0);
    fn.kindData = &types_.intT;
    HllType pfn = Named("int (*)()", 1, 2);
    pfn.kindData = &fn;
    HllType entry = Named("struct entry", 6, 6, 3);
    HllMember entryMembers[3] = {{0, "delta", 5, 0, 0, &types_.shortT}, {16, "index", 5, 0, 0, &types_.shortT},
                                 {32, "pfn", 3, 0, 0, &pfn}};
    entry.kindData = entryMembers;
    HllType table = Named("struct entry *", 1, 2);
    table.kindData = &entry;
    HllMethod methods[1] = {{"area", "area", 4, 4, 2, 0x04, 1, &fn, nullptr}};
    HllClassHeader header{};
    header.methodCount = 1;
    header.virtualTableMember = 0;
    header.methods = methods;
    HllMember* members = SYM_AllocClassMembers(2, header, ClassAlloc);
    members[0] = HllMember{0, "vptr", 4, 0x10, 0, &table};
    members[1] = HllMember{16, "w", 1, 0, 0, &types_.intT};
    HllType cls = Named("struct V", 6, 4, 2);
    cls.typeFlags = 0x08;
    cls.kindData = members;
    Put16(0x200, 0x280);  // the object's table
    Put16(0x286, 2);      // entry 1: adjustment 2, index 1, function 0x1234
    Put16(0x288, 1);
    Put16(0x28A, 0x1234);
    // {function, adjustment} and the 8-byte {delta, index, function} forms of member-function pointers.
    HllType twoWords = Named("", HK_METHODPTR, 4);
    twoWords.typeFlags = 16;
    twoWords.kindData = &fn;
    twoWords.memberClass = &cls;
    Put16(0x300, 0x4321);
    Put16(0x302, 6);
    HllType eight = twoWords;
    eight.typeFlags = 0;
    eight.size = 8;
    Put16(0x310, 0);
    Put16(0x312, 0);  // no virtual index: the function's address
    Put16(0x314, 0x5678);
    HllExpression x{};
    HLL_SetCurrent(&x);
    ASSERT_EQ(HLL_InitScratch(), 1);
    EXPECT_TRUE(HLL_RunCatching([&] {
        HllValue* object = HLL_NewMemoryValue(&cls, 0x200, 0);
        HllValue* self = nullptr;
        HllValue* f = HLL_FindMethod(object, "area", nullptr, 0, &self);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(HLL_ValueObjectToInt64(f) & 0xFFFF, 0x1234);
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(HLL_ValueObjectToInt64(self) & 0xFFFF, 0x202);
        HllValue* p = HLL_AddressOf(object);
        f = HLL_ResolveMethodPointer(HLL_NewMemoryValue(&twoWords, 0x300, 0), p, &self, false);
        EXPECT_EQ(HLL_ValueObjectToInt64(f) & 0xFFFF, 0x4321);
        EXPECT_EQ(HLL_ValueObjectToInt64(self) & 0xFFFF, 0x200) << "the stored adjustment leaves this";
        f = HLL_ResolveMethodPointer(HLL_NewMemoryValue(&eight, 0x310, 0), p, &self, false);
        EXPECT_EQ(HLL_ValueObjectToInt64(f) & 0xFFFF, 0x5678);
    }));
    // A table of plain function pointers carries no adjustment: refused.
    members[0].type = HLL_NewPointerType(&pfn);
    EXPECT_FALSE(HLL_RunCatching([&] {
        HllValue* self = nullptr;
        HLL_FindMethod(HLL_NewMemoryValue(&cls, 0x200, 0), "area", nullptr, 0, &self);
    }));
    EXPECT_STREQ(HLL_ErrorState().key, "#hll_notptm");
    HLL_ResetScratch();
    HLL_SetCurrent(nullptr);
}

TEST_F(HllExpr, ShortCircuitAndSkippedBranchesReadNothing) {
    g_reads = 0;
    EXPECT_EQ(Evaluate("0 && arr[1]").value, 0);
    EXPECT_EQ(g_reads, 0);
    EXPECT_EQ(Evaluate("0 ? arr[1] : 7").value, 7);
    EXPECT_EQ(g_reads, 0);
    EXPECT_EQ(Evaluate("sizeof arr[a]").value, 2);
    EXPECT_EQ(g_reads, 0);
}

// Displays (a level 0-5) and the selected-expression display (-3) call nothing, before anything is
// saved or read; a callee that is no function, pointer or integer is refused.
TEST_F(HllExpr, CallsOnlyWhereSideEffectsAreAllowed) {
    for (int mode : {0, 5, -3}) {
        g_reads = 0;
        const Outcome o = Evaluate("a(1, 2)", mode);
        EXPECT_EQ(o.key, "#hll_fcnoni") << mode;
        EXPECT_EQ(g_reads, 0) << mode;
    }
    EXPECT_EQ(Evaluate("n1(1)").key, "#hll_noftype");
}

TEST_F(HllExpr, WritesReachTheTargetOnlyInSideEffectMode) {
    EXPECT_EQ(Evaluate("a = 9").value, 9);
    EXPECT_EQ(Get16(0x100), 9u);
    EXPECT_EQ(Evaluate("b++").value, 4);  // the old value
    EXPECT_EQ(Get16(0x102), 5u);          // the program sees the new one
    EXPECT_EQ(Evaluate("--c").value, 4);
    EXPECT_EQ(Get16(0x104), 4u);
    EXPECT_EQ(Evaluate("arr[1] += 5").value, 15);
    EXPECT_EQ(Get16(0x112), 15u);
    EXPECT_EQ(Evaluate("p->next->val = -2").value, -2);
    EXPECT_EQ(Get16(0x140), 0xFFFEu);
    // 5 into a 2-bit signed field reads 1; the program sees the low two bits, the other field stays.
    EXPECT_EQ(Evaluate("p->f = 5").value, 1);
    EXPECT_EQ(g_mem[0x134] & 0xC0, 0x40);
    EXPECT_EQ((g_mem[0x134] >> 3) & 7, 7);
    EXPECT_EQ(Evaluate("p->u").value, 7);
    // A display evaluation computes the assignment but writes nothing.
    EXPECT_EQ(Evaluate("a = 1", 0).value, 1);
    EXPECT_EQ(Get16(0x100), 9u);
}

TEST_F(HllExpr, BadInputGivesItsKeyAndColumn) {
    const struct {
        const char* text;
        const char* key;
        int column;
    } cases[] = {
        {"a)", "#hll_eolexp", 1},
        {"0x", "##hll_invdigit", 0},
        {"a + 0y", "##hll_invdigit", 4},
        {"08", "##hll_invdigit", 0},
        {"10UL", "##hll_invdigit", 0},
        {"a ? b, c : d", "##hll_syntax", 6},
        {"a +", "##hll_syntax", 3},
        {"(a", "##hll_syntax", 2},
        {"a # b", "##hll_invchar", 2},
        {"'ab'", "##hll_invccons", 0},
        {"b + \"abc", "##hll_invccons", 4},
        {"", "#hll_noexpr", 0},
        {"7 / 0", "#sym_divzero", -1},
        {"7 % 0", "#sym_divzero", -1},
        {"1.5 % 2", "#hll_invop", -1},
        {"p->nofield", "#hll_nofield", -1},
        {"a.x", "#hll_smnotstr", -1},
        {"(struct nosuch *)a", "#hll_nostype", -1},
        {"n1 + 1", "#hll_nonumber", -1},
        {"p - 1.5", "#hll_incoptr", -1},
    };
    for (const auto& c : cases) {
        const Outcome o = Evaluate(c.text);
        EXPECT_EQ(o.key, c.key) << c.text;
        if (c.column >= 0) {
            EXPECT_EQ(o.column, c.column) << c.text;
        }
    }
    // An unknown name gives the resolver's key at the name.
    const Outcome o = Evaluate("a + nosuch");
    EXPECT_NE(o.key, "");
    EXPECT_EQ(o.column, 4) << o.key;
}

TEST_F(HllExpr, CommandTextsEndAtBlanksButNotInsideAssignments) {
    const struct {
        const char* text;
        int length;
    } cases[] = {{"a b", 1}, {"x = 5 next", 5}, {"x := 5", 6}, {"f(a, b) c", 7}, {"\"a b\" c", 5}, {"x :", 1}, {"a;b", 1}};
    for (const auto& c : cases) EXPECT_EQ(HLL_ExpressionLength(c.text, false), c.length) << c.text;
    EXPECT_EQ(HLL_ExpressionLength("a + b", true), 5);
}

TEST_F(HllExpr, ConditionTextsAnswerZeroWhenTheyCannotBeEvaluated) {
    std::int32_t v = -1;
    EXPECT_EQ(HLL_EvaluateConditionText("a == 3", &v), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(HLL_EvaluateConditionText("a == 4", &v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(HLL_EvaluateConditionText("nosuch == 4", &v), 0);
    EXPECT_EQ(HLL_EvaluateConditionText(std::string(5000, 'a').c_str(), &v), 0);
}

// The Pascal/Modula-2 and PL/M notations, chosen by the program's language flags.
class HllPascal : public HllExpr {
  public:
    void Flags(std::uint32_t flags) { SYM_Format(SYM_CurrentFormatIndex())->languageFlags = flags; }
    // The type of the first integer constant the text's code holds.
    const HllType* ConstantType(const std::string& text) {
        HllExpression x{};
        HLL_SetCurrent(&x);
        EXPECT_EQ(HLL_InitScratch(), 1);
        const HllType* type = nullptr;
        HllCode* code = nullptr;
        EXPECT_EQ(HLL_RunCatching([&] { code = HLL_ParseExpression(text.c_str()); }), 1) << text;
        for (int i = 0; code && i < code->count && !type; ++i)
            if (code->cells[i].w[0] == HOP_INT) type = static_cast<const HllType*>(code->cells[i + 1].p);
        HLL_ResetScratch();
        HLL_SetCurrent(nullptr);
        return type;
    }
};

constexpr std::uint32_t kPascal = 0x08, kPlm = 0x10;

TEST_F(HllPascal, ConstantsOperatorsAndErrors) {
    struct Case {
        std::uint32_t flags;
        const char* text;
        std::int64_t value;
        const char* key;   // "" : evaluates to the value
    };
    const Case cases[] = {
        {kPascal, "-5", -5, ""},
        {kPascal, "'A'", 65, ""},
        {kPascal, "\"A\"", 65, ""},
        {kPascal, "101C", 65, ""},
        {kPascal, "17B", 15, ""},
        {kPascal, "0FFH", 255, ""},
        {kPascal, "0x1F", 31, ""},
        {kPascal, "1.0E2", 100, ""},
        {kPascal, "1E2", 0, "##hll_invdigit"},
        {kPascal, "19B", 0, "##hll_invdigit"},
        {kPascal, "a + b * c", 23, ""},
        {kPascal, "1 = b AND c", 1, ""},     // the logical operators bind tighter: 1 = (b AND c)
        {kPascal, "a <> 3 OR b # 4", 1, ""},   // (a <> (3 OR b)) # 4
        {kPascal, "NOT (a < b)", 0, ""},
        {kPascal, "arr[3]", 30, ""},
        {kPascal, "3 IN [1, 3..5, 9]", 1, ""},  // a set of elements and ranges
        {kPascal, "2 IN [1, 3..5, 9]", 0, ""},
        {kPascal, "a + 6 IN [1, 3..5, 9]", 1, ""},
        {kPascal, "300 IN [1, 3..5, 9]", 0, ""},   // beyond what a set holds
        {kPascal, "a IN b", 0, "#hll_notset"},
        {kPascal, "[1, 2]", 0, "#hll_notset"},      // no set type to build
        {kPascal, "grid[1, 2]", 110, ""},       // each subscript indexes what the one before selected
        {kPascal, "grid[1][2] + grid[0, 7]", 217, ""},
        {kPascal, "p^.val", 11, ""},
        {kPascal, "p^.next^.val", 22, ""},
        {kPascal, "n1.val + SIZE(int)", 13, ""},
        {kPascal, "ABS(a)", 0, "##hll_syntax"},
        {kPascal, "a := b := c", 0, "##hll_syntax"},
        {kPascal, "a == b", 0, "##hll_syntax"},
        {kPascal, "a ; b", 0, "##hll_invchar"},
        {kPascal, "'ab", 0, "##hll_invccons"},
        {kPlm, "1010B", 10, ""},
        {kPlm, "17Q", 15, ""},
        {kPlm, "17O", 15, ""},
        {kPlm, "99D", 99, ""},
        {kPlm, ".a", 0x100, ""},
        {kPlm, "@b", 0x102, ""},
        {kPlm, "a PLUS b MINUS 1", 6, ""},
        {kPlm, "a XOR b", 0, ""},
        {kPlm, "a MOD 2", 1, ""},
        {kPlm, "arr(3)", 30, ""},               // an array is indexed by parentheses too
        {kPlm, "grid(1, 2) + arr(1)", 120, ""},
    };
    for (const Case& c : cases) {
        Flags(c.flags);
        const Outcome o = Evaluate(c.text);
        EXPECT_EQ(o.key, c.key) << c.text;
        if (!*c.key) {
            EXPECT_EQ(o.value, c.value) << c.text;
        }
    }
}

// In PL/M a name that is no array is called by its parentheses: without side effects allowed the
// call is refused.
TEST_F(HllPascal, PlmParenthesesCallWhatIsNoArray) {
    Flags(kPlm);
    EXPECT_EQ(Evaluate("a(1)", VAR_OPEN_SELECTION).key, "#hll_fcnoni");
    EXPECT_EQ(Evaluate("arr(2)", VAR_OPEN_SELECTION).value, 20);
}

// Integer constants are unsigned, and int where they are the operand of a unary minus.
TEST_F(HllPascal, TheSignOfAConstantFollowsAUnaryMinus) {
    Flags(kPascal);
    EXPECT_EQ(ConstantType("5"), &types_.uintT);
    EXPECT_EQ(ConstantType("-5"), &types_.intT);
    EXPECT_EQ(ConstantType("-(a + 5)"), &types_.intT);
    EXPECT_EQ(ConstantType("-a + 5"), &types_.uintT);
    Flags(kPlm);
    EXPECT_EQ(ConstantType("-7"), &types_.intT);
}

// A quoted constant that the end of the text cuts short inside an escape is refused there, in both
// notations; the escape reader leaves the cursor on the text's terminating zero.
TEST_F(HllPascal, AnEscapeAtTheEndOfTheTextStopsThere) {
    for (const char* text : {"\\^", "\\", "\\^\\", "\\101", "\\n", "x"}) {
        const char* p = text;
        HLL_ReadEscape(&p);
        EXPECT_EQ(p, text + std::strlen(text)) << text;
    }
    for (const std::uint32_t flags : {1u, kPascal}) {
        Flags(flags);
        for (const char* text : {"'\\^", "\"\\^", "'\\", "'\\^\\", "a + '\\^"})
            EXPECT_EQ(ParseExact(text), "##hll_invccons") << flags << " " << text;
    }
}

// One character between either quotes is a character; two, or none, a string.
TEST_F(HllPascal, QuotesGiveACharacterOrAString) {
    Flags(kPascal);
    EXPECT_EQ(ConstantType("'A'"), &types_.charT);
    EXPECT_EQ(ConstantType("\"A\""), &types_.charT);
    for (const char* text : {"'AB'", "\"AB\"", "''"}) EXPECT_EQ(ConstantType(text), nullptr) << text;
    Flags(kPlm);
    EXPECT_EQ(ConstantType("'z'"), &types_.charT);
}

// Mutated Pascal and PL/M texts end in a value or a key, never a crash.
TEST_F(HllPascal, MutatedTextsGiveAValueOrAKey) {
    const std::vector<std::string> seeds = {"p^.next^.val", "arr[a, b]", "INC(a, 2)", "17B + 0FFH", "[1, 3..5, 9]",
                                            "a := b AND NOT c", "SIZE(int)", ".a + @b", "1010B XOR 17Q"};
    const std::vector<std::string> dictionary = {"^", ":=", "..", "DIV", "MOD", "AND", "OR", "XOR", "NOT", "IN",
                                                 "'", "\"", "(", ")", "[", "]", "1.5E3", "0x", "H", "B", "@", "."};
    fuzz::Mutator mutator(0x5A5CA1u, seeds, dictionary);
    int round = 0;
    const int ran = fuzz::Run(mutator, seeds, {2000, std::chrono::seconds(4)}, [&](const std::string& raw) {
        Flags(++round % 2 ? kPascal : kPlm);
        ParseExact(raw.substr(0, 2000));
        const Outcome o = Evaluate(raw.substr(0, 2000), 0);
        if (!o.key.empty()) {
            EXPECT_TRUE(o.key[0] == '#' || o.key[0] == '!') << fuzz::Escaped(raw) << " " << o.key;
        }
    });
    EXPECT_GT(ran, 200);
}

// INC and DEC with a step assign through the compound assignment.
TEST_F(HllPascal, IncAndDecAssign) {
    Flags(kPascal);
    EXPECT_EQ(Evaluate("INC(a, 2)").key, "");
    EXPECT_EQ(Get16(0x100), 5u);
    EXPECT_EQ(Evaluate("DEC(a, 4)").key, "");
    EXPECT_EQ(Get16(0x100), 1u);
    EXPECT_EQ(Evaluate("b := 9").key, "");
    EXPECT_EQ(Get16(0x102), 9u);
}

TEST_F(HllExpr, MutatedTextsGiveAValueOrAKey) {
    const std::vector<std::string> seeds = {"a + b * c",      "arr[a]*2+1",        "p->next->val",     "(char)-1 >> 3",
                                            "sizeof(int (*)[3])", "a ? b : c = 4",  "0y1010.0101 + 08", "'\\101' == \"A\"",
                                            "arr[1..3]",       "&arr[2] - &arr[0]", "ll << 63 >> 2",    "p->f = 5, b++"};
    const std::vector<std::string> dictionary = {"->", "::", "sizeof", "(int)", "[", "]", "..", "++", "--", "&&", "||",
                                                 "<<=", "?", ":", "0x", "1e9", "\"", "'", "struct node", "*", "&"};
    fuzz::Mutator mutator(0x11EE33u, seeds, dictionary);
    const int ran = fuzz::Run(mutator, seeds, {4000, std::chrono::seconds(6)}, [&](const std::string& raw) {
        const std::string text = raw.substr(0, 4000).c_str();
        ParseExact(text);
        const Outcome o = Evaluate(text, 0);
        if (!o.key.empty()) {
            EXPECT_TRUE(o.key[0] == '#' || o.key[0] == '!') << fuzz::Escaped(text) << " " << o.key;
        }
    });
    EXPECT_GT(ran, 500);
}

}  // namespace
