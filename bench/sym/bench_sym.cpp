// The symbol database on a generated program of 200,000 symbols and 1,000,000 line records: the
// build (insert, sort, index), lookups by name, address-to-symbol and address-to-line, random and
// ascending, and the memory the records take with their index entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sym/sym.h"
#include "bench_program.h"

namespace {

constexpr int kModules = 20;
constexpr int kFunctions = 20000;   // 10 % of the symbols
constexpr int kVariables = 120000;  // 60 %
constexpr int kLabels = 60000;      // 30 %
constexpr int kLinesPerFunction = 50;
constexpr std::uint32_t kCode = 0x100000;
constexpr std::uint32_t kFunctionSize = 100;
constexpr std::uint32_t kData = 0x800000;
constexpr std::uint32_t kLabelArea = 0xC00000;

std::vector<std::string> g_names;

std::string Name(char kind, int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%06d_x", kind, i);
    return buf;
}

struct Parts {
    bool symbols = true;
    bool lines = true;
};

// The program as a loader delivers it: in file order, the line records nearly sorted.
void Build(Parts parts = {}) {
    SYM_Reset();
    SYM_NewProgram();
    SymbolProgram* p = SYM_CurrentProgram();
    std::strcpy(p->nameBuffer, "bench");
    p->nameLength = 5;
    p->start = kCode;
    p->end = kLabelArea + 8 * kLabels;
    const int perModule = kFunctions / kModules;
    for (int mi = 0; mi < kModules; ++mi) {
        SymbolModule mt{};
        mt.kind = SYM_KIND_MODULE;
        mt.itemClass = 0x41;
        mt.start = kCode + static_cast<std::uint32_t>(mi * perModule) * kFunctionSize;
        mt.end = mt.start + static_cast<std::uint32_t>(perModule) * kFunctionSize - 1;
        mt.location = SYM_PROGRAM_CLASS;
        mt.parent = p;
        const std::string mname = "module" + std::to_string(mi);
        SymbolModule* m = SYM_AddModule(&mt, mname.c_str(), static_cast<int>(mname.size()));
        SourceRecord st{};
        st.parent = m;
        st.state = -1;
        const std::string sname = mname + ".c";
        SourceRecord* src = SYM_AddSource(&st, sname.c_str(), static_cast<int>(sname.size()));
        m->source = src;
        for (int fi = mi * perModule; fi < (mi + 1) * perModule; ++fi) {
            const std::uint32_t start = kCode + static_cast<std::uint32_t>(fi) * kFunctionSize;
            if (parts.symbols) {
                SymbolFunctionStatic ft{};
                ft.kind = SYM_KIND_FUNCTION;
                ft.itemClass = 0x41;
                ft.start = start;
                ft.end = start + kFunctionSize - 1;
                ft.location = SYM_PROGRAM_CLASS;
                ft.parent = m;
                const std::string& n = g_names[static_cast<std::size_t>(fi)];
                SymbolItem* s = SYM_AddStatic(&ft, n.c_str(), static_cast<int>(n.size()));
                FunctionRecord fr{};
                static_cast<SymbolItem&>(fr) = *s;
                SYM_AddFunction(&fr);
            }
            if (parts.lines)
                for (int li = 0; li < kLinesPerFunction; ++li) {
                    // In every tenth function two records arrive swapped.
                    const bool swap = fi % 10 == 0;
                    const int k = swap && li == 10 ? 11 : (swap && li == 11 ? 10 : li);
                    const std::uint32_t a = start + static_cast<std::uint32_t>(k) * 2;
                    LineRecord lt{a, a - 1, fi * 60 + k, fi * 60 + k, -1, src->id};
                    SYM_AddLine(&lt);
                }
        }
    }
    if (parts.symbols) {
        SymbolModule* m0 = SYM_FindModuleByName("module0", 7);
        for (int vi = 0; vi < kVariables; ++vi) {
            SymbolTyped vt{};
            vt.kind = SYM_KIND_VARIABLE;
            vt.itemClass = 0x41;
            vt.start = kData + static_cast<std::uint32_t>(vi) * 4;
            vt.end = vt.start + 3;
            vt.location = SYM_DATA_CLASS;
            vt.parent = m0;
            const std::string& n = g_names[static_cast<std::size_t>(kFunctions + vi)];
            SYM_AddStatic(&vt, n.c_str(), static_cast<int>(n.size()));
        }
        for (int li = 0; li < kLabels; ++li) {
            SymbolItem lt{};
            lt.kind = SYM_KIND_LABEL;
            lt.itemClass = 0x41;
            lt.start = kLabelArea + static_cast<std::uint32_t>(li) * 8;
            lt.end = lt.start - 1;
            lt.location = SYM_DATA_CLASS;
            lt.parent = m0;
            const std::string& n = g_names[static_cast<std::size_t>(kFunctions + kVariables + li)];
            SYM_AddStatic(&lt, n.c_str(), static_cast<int>(n.size()));
        }
    }
    SYM_SortLines(0);
    SYM_FinishProgramArena();
    SYM_BuildProgramIndexes();
    SYM_SetCurrentProgram(nullptr);
}

void Names() {
    if (!g_names.empty()) return;
    for (int i = 0; i < kFunctions; ++i) g_names.push_back(Name('f', i));
    for (int i = 0; i < kVariables; ++i) g_names.push_back(Name('v', i));
    for (int i = 0; i < kLabels; ++i) g_names.push_back(Name('l', i));
}

bool g_built = false;
void Ready() {
    Names();
    if (g_built) return;
    Build();
    // The first line lookup of each source reads its lines once (default reader).
    for (int mi = 0; mi < kModules; ++mi)
        SYM_FindLine(kCode + static_cast<std::uint32_t>(mi * (kFunctions / kModules)) * kFunctionSize, nullptr, 0);
    g_built = true;
}

std::size_t ArenaBytes(const SymbolProgram* p) {
    std::size_t n = 0;
    for (ArenaChunk* c = p->arena; c; c = c->older) n += sizeof(ArenaChunk) + static_cast<std::size_t>(c->end - c->data());
    return n;
}

void BM_Build(benchmark::State& state) {
    Names();
    for (auto _ : state) Build();
    g_built = false;
    state.counters["symbols"] = kFunctions + kVariables + kLabels;
    state.counters["lines"] = kFunctions * kLinesPerFunction;
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Memory(benchmark::State& state) {
    Names();
    double perSymbol = 0, perLine = 0;
    for (auto _ : state) {
        Build(Parts{true, false});
        // Every array of the indexes as the database reports it.
        const std::size_t sym = ArenaBytes(SYM_Program(0)) + SYM_IndexBytes(SYM_IX_STATICS) +
                                SYM_IndexBytes(SYM_IX_FUNCTIONS) + SYM_IndexBytes(SYM_IX_NAMES);
        Build(Parts{false, true});
        const std::size_t lines = ArenaBytes(SYM_Program(0)) + SYM_IndexBytes(SYM_IX_LINES);
        perSymbol = static_cast<double>(sym) / (kFunctions + kVariables + kLabels);
        perLine = static_cast<double>(lines) / (kFunctions * kLinesPerFunction);
    }
    g_built = false;
    state.counters["bytes_per_symbol"] = perSymbol;
    state.counters["bytes_per_line"] = perLine;
}
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

template <class F>
void Lookups(benchmark::State& state, const std::vector<std::uint32_t>& queries, F f) {
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        found += f(queries[i]) != nullptr;
        if (++i == queries.size()) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

std::vector<std::uint32_t> RandomAddresses(std::uint32_t from, std::uint32_t to) {
    std::mt19937 rng(42);
    std::vector<std::uint32_t> q(1 << 20);
    for (std::uint32_t& a : q) a = from + rng() % (to - from);
    return q;
}

void BM_NameLookup(benchmark::State& state) {
    Ready();
    // The typed names in query order, one after the other: reading them is not what is measured.
    struct Typed {
        char text[16];
    };
    std::mt19937 rng(1);
    std::vector<Typed> q(1 << 20);
    for (Typed& t : q) {
        const std::string& n = g_names[rng() % g_names.size()];
        std::snprintf(t.text, sizeof t.text, "%s", n.c_str());
    }
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        found += SYM_FirstByName(q[i].text, 1) != nullptr;
        if (++i == q.size()) i = 0;
    }
    if (found != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a name was not found");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NameLookup);

// The same lookups over 256 names: their records stay in the cache, what remains is the work.
void BM_NameLookupHot(benchmark::State& state) {
    Ready();
    struct Typed {
        char text[16];
    };
    std::mt19937 rng(1);
    std::vector<Typed> q(256);
    for (Typed& t : q) {
        const std::string& n = g_names[rng() % g_names.size()];
        std::snprintf(t.text, sizeof t.text, "%s", n.c_str());
    }
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        found += SYM_FirstByName(q[i].text, 1) != nullptr;
        if (++i == q.size()) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NameLookupHot);

void BM_AddressToSymbol(benchmark::State& state) {
    Ready();
    Lookups(state, RandomAddresses(kCode, kLabelArea + 8 * kLabels), [](std::uint32_t a) { return SYM_FindSymbolBelow(a); });
}
BENCHMARK(BM_AddressToSymbol);

void BM_AddressToFunction(benchmark::State& state) {
    Ready();
    Lookups(state, RandomAddresses(kCode, kCode + kFunctions * kFunctionSize),
            [](std::uint32_t a) { return SYM_FindFunction(a); });
}
BENCHMARK(BM_AddressToFunction);

void BM_AddressToLine(benchmark::State& state) {
    Ready();
    Lookups(state, RandomAddresses(kCode, kCode + kFunctions * kFunctionSize),
            [](std::uint32_t a) { return SYM_FindLine(a, nullptr, 0); });
}
BENCHMARK(BM_AddressToLine);

std::vector<std::uint32_t> Ascending() {
    std::vector<std::uint32_t> q;
    for (std::uint32_t a = kCode; a < kCode + kFunctions * kFunctionSize; a += 1) q.push_back(a);
    return q;
}

void BM_AscendingAddressToLine(benchmark::State& state) {
    Ready();
    Lookups(state, Ascending(), [](std::uint32_t a) { return SYM_FindLine(a, nullptr, 0); });
}
BENCHMARK(BM_AscendingAddressToLine);

void BM_AscendingAddressToFunction(benchmark::State& state) {
    Ready();
    Lookups(state, Ascending(), [](std::uint32_t a) { return SYM_FindFunction(a); });
}
BENCHMARK(BM_AscendingAddressToFunction);

}  // namespace

void BENCH_SymbolProgramReady(bool rebuild) {
    if (rebuild) g_built = false;
    Ready();
}
