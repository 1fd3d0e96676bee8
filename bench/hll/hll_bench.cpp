// Speed of the HLL engine on p->next->val + a[i]: evaluated from its cached code, and parsed and
// evaluated each time. The program is built through the symbol builder with a 2-byte int and its
// data lies in a host memory behind the symbol database's target access, so the figures are the
// engine's own (no link round trips).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"

namespace {

// Target addresses index this memory directly: the variable p at 0x100 is g_mem[0x100] and the
// byte after it.
std::vector<std::uint8_t> g_mem(0x1000);
SymRegisterBlock g_regs;

int Read(std::uint32_t a, std::uint32_t, std::uint8_t* b, int n) {
    if (a + static_cast<std::uint32_t>(n) > g_mem.size()) return 16;
    std::memcpy(b, g_mem.data() + a, static_cast<std::size_t>(n));
    return 1;
}
SymRegisterBlock* Regs() { return &g_regs; }

HllType Named(const char* name, std::uint8_t kind, std::uint32_t size) {
    HllType t{};
    t.name = name;
    t.nameLength = static_cast<std::uint16_t>(std::strlen(name));
    t.typeKind = kind;
    t.size = size;
    return t;
}

// The types point at one another and the symbol items point at them, all by address, so a Program
// must stay where it was built and outlive every evaluation. Run keeps it in a static for that
// reason.
struct Program {
    HllType voidT = Named("void", 13, 0), charT = Named("char", 2, 1), intT = Named("int", 2, 2),
            longT = Named("long", 2, 4), uintT = Named("unsigned int", 3, 2), ulongT = Named("unsigned long", 3, 4),
            ucharT = Named("unsigned char", 3, 1), doubleT = Named("double", 8, 8), pchar = Named("char *", 1, 2),
            node = Named("struct node", 6, 4), pnode = Named("struct node *", 1, 2), arr = Named("int[8]", 4, 16);
    // Member positions are in bits: next at 16 is byte 2 of the struct, so for a node at 0x130 it
    // lies at 0x132. Pointers are 2 bytes, which makes the struct 4 bytes long.
    HllMember members[2] = {{0, "val", 3, 0, 0, &intT}, {16, "next", 4, 0, 0, &pnode}};
    // Both bounds are inclusive: 0 to 7 is eight 2-byte ints, the 16 bytes given as the size of
    // arr.
    HllArrayBounds bounds{0, 7, &intT, nullptr};

    Program() {
        // Closes the cycle node -> members -> pnode -> node, which the initializers above leave
        // open because Named sets no kindData.
        node.kindData = members;
        node.count = 2;
        pnode.kindData = &node;
        pchar.kindData = &charT;
        arr.kindData = &bounds;
        arr.count = 1;
        SYM_Init();
        SymTargetAccess& a = SYM_TargetAccess();
        a.readMemory = Read;
        a.currentRegisters = Regs;
        g_regs.valid = 1;
        SYM_NewProgram();
        std::strcpy(SYM_CurrentProgram()->nameBuffer, "bench");
        SymbolModule m{};
        m.start = 0x100;
        m.end = 0x1FF;
        // The module is added before the variables because each of them takes it as its parent.
        SymbolModule* module = SYM_AddModule(&m, "bench.c", 7);
        Static("p", 0x100, &pnode, module);
        Static("i", 0x102, &intT, module);
        Static("a", 0x110, &arr, module);
        ProgramFormat fmt{};
        fmt.languageFlags = 1;
        std::strcpy(fmt.name, "BENCH-C");
        SYM_SelectFormat(&fmt);
        // One entry for each built-in slot, in slot order. Several slots share a type, for
        // instance both double slots; int is the 2-byte intT, in keeping with the 2-byte words
        // that put writes.
        HllType* slots[SYM_BUILTIN_TYPES] = {&voidT, &charT, &charT, &charT, &intT,   &intT,    &longT,  &longT, &ucharT,
                                             &uintT, &uintT, &ulongT, &ulongT, &doubleT, &doubleT, &pchar, &pchar};
        for (int k = 0; k < SYM_BUILTIN_TYPES; ++k) SYM_Format(SYM_CurrentFormatIndex())->builtin[k] = slots[k];
        SYM_SortLines(0);
        SYM_FinishProgramArena();
        // The indexes are built after the last variable has been added, so that p, i and a are in
        // them.
        SYM_BuildProgramIndexes();
        SYM_SetCurrentProgram(nullptr);
        HLL_InstallEngine();
        // Stores a 16-bit word with the high byte first: put(0x140, 22) writes 00 at 0x140 and
        // 0x16 at 0x141.
        auto put = [](std::uint32_t at, std::uint32_t v) {
            g_mem[at] = static_cast<std::uint8_t>(v >> 8);
            g_mem[at + 1] = static_cast<std::uint8_t>(v);
        };
        put(0x100, 0x130);  // p -> n1, n1.next -> n2 (val 22)
        put(0x132, 0x140);
        put(0x140, 22);
        put(0x102, 3);
        put(0x116, 30);  // a[3]
    }
    static void Static(const char* name, std::uint32_t at, HllType* type, SymbolItem* parent) {
        SymbolTyped t{};
        t.start = at;
        // The end address is inclusive: p covers 0x100 to 0x101 and a covers 0x110 to 0x11F.
        t.end = at + type->size - 1;
        t.location = SYM_DATA_CLASS;
        t.kind = SYM_KIND_VARIABLE;
        t.itemClass = 0x41;
        t.parent = parent;
        t.type = type;
        SYM_AddStatic(&t, name, static_cast<int>(std::strlen(name)));
    }
};

constexpr const char* kText = "p->next->val + a[i]";

void Run(benchmark::State& state, bool cached) {
    // Built on the first call and shared by both benchmarks, since it fills the global symbol
    // database and g_mem.
    static Program program;
    auto x = std::make_unique<HllExpression>();
    std::strcpy(x->text, kText);
    HLL_SetCurrent(x.get());
    HLL_InitScratch();
    std::int64_t v = 0;
    for (auto _ : state) {
        HLL_RunCatching([&] {
            if (cached) HLL_EvaluateCachedExpression();
            else HLL_ParseAndEvaluateValue();
            // The conversion to a 64-bit integer is timed in both variants, so they differ only in
            // how the value is obtained.
            v = HLL_ValueObjectToInt64(static_cast<HllValue*>(x->result));
        });
        benchmark::DoNotOptimize(v);
    }
    // p holds 0x130, its next at 0x132 holds 0x140, and val there is 22. With i = 3, a[i] lies at
    // 0x110 + 3*2 = 0x116 and holds 30, so the sum is 52. If no evaluation succeeds, v is still 0
    // and the check fails.
    if (v != 52) state.SkipWithError("wrong result");
    HLL_ResetScratch();
    // The engine was given a raw pointer to x, so it is cleared before x is destroyed on return.
    HLL_SetCurrent(nullptr);
    state.SetItemsProcessed(state.iterations());
}

void BM_Cached(benchmark::State& state) { Run(state, true); }
void BM_ParsedEachTime(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_Cached);
BENCHMARK(BM_ParsedEachTime);

}  // namespace
