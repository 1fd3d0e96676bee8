#include "trace/cts/cts_nesting.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <unordered_map>

#include "hll/hll_entries.h"
#include "sym/sym.h"
#include "trace/cts/cts_calls.h"
#include "trace/cts/cts_internal.h"
#include "views/list.h"

namespace cts {

namespace {

constexpr int kMaxNames = 20;           // the identifiers of a source line looked at
constexpr std::size_t kMaxValueText = 255;
constexpr int kDefaultCacheLimit = 128;

struct Block {
    bool built = false;
    // The folds of its nodes while they are given back, when they all agree.
    std::uint16_t summary = FOLD_DEFAULT;
    std::vector<Node> nodes;
    std::uint64_t used = 0;   // the use stamp of the last query
};

struct Nesting {
    const TraceSource* source = nullptr;
    SourceStamp identity;
    std::uint32_t symbols = 0;   // the symbols' generation the nodes were built with
    std::int32_t start = 0;
    std::vector<Block> blocks;
    std::uint64_t stamp = 0;
    int limit = kDefaultCacheLimit;
    // The variables of the source line at an address, read from its source once.
    std::unordered_map<std::uint32_t, std::vector<std::string>> names;
};
Nesting g_nest;

// The statistics' marks on records of the processed trace: kept apart from the blocks, which
// give their nodes back and build them anew.
struct StatMarks {
    const TraceSource* source = nullptr;
    SourceStamp identity;
    std::map<std::int32_t, std::uint32_t> values;
};
StatMarks g_marks;

bool MarksOfTable() { return g_marks.source == g_nest.source && g_marks.identity == g_nest.identity; }

// The mark in a block's nodes: on the record's node, else on one of its own.
void ApplyMark(std::vector<Node>& nodes, std::uint16_t fold, std::int32_t record, std::uint32_t value) {
    auto it = std::lower_bound(nodes.begin(), nodes.end(), record, [](const Node& n, std::int32_t r) { return n.record < r; });
    if (it == nodes.end() || it->record != record) it = nodes.insert(it, Node{record, 0, 0, fold, {}, {}, {}, {}, 0});
    it->flags |= NODE_STAT_MARK;
    it->statValue = value;
}

// A line's or an entry's values still waiting for the instruction that completes them.
struct Pending {
    std::size_t node;
    std::vector<std::string> names;
    int depth;   // the call depth of its function within the block
};
struct Build {
    std::vector<Node>* nodes = nullptr;
    std::vector<Pending> lines;   // the innermost last
    std::ptrdiff_t entry = -1;    // an entry whose parameters the next line start prints
    int depth = 0;
};
Build g_build;

// "name=value", or null when the debugger cannot evaluate it there; a value the trace left open
// gives "name=?".
std::optional<std::string> ValueText(const std::string& name) {
    std::int32_t value = 0;
    ProbeReads(true);
    const int known = HLL_EvaluateConditionText(name.c_str(), &value);
    const bool open = ProbeMissed();
    ProbeReads(false);
    if (!known) return std::nullopt;
    std::string text = name + "=" + (open ? "?" : std::to_string(value));
    if (text.size() > kMaxValueText) text.resize(kMaxValueText);
    return text;
}

std::vector<std::string> Values(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(ValueText(n).value_or(n + "=?"));
    return out;
}

// The variables the source line at the address names, in the scope there.
std::vector<std::string> ReadLineNames(std::uint32_t address, const FunctionRecord* f) {
    std::vector<std::pair<int, std::string>> lines;
    std::uint32_t end = 0;
    std::vector<std::string> names;
    if (!f || !LIST_SourceLines(address, &lines, &end) || lines.empty()) return names;
    const std::string& text = lines.back().second;
    // The scope at the line's own address, where its block's locals live.
    SymbolItem at = *f;
    at.start = address;
    SymbolItem* const scope = &at;
    for (std::size_t i = 0; i < text.size() && static_cast<int>(names.size()) < kMaxNames;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalpha(c) && c != '_') {
            // Numbers with their suffixes are no names.
            while (++i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])) && std::isdigit(c)) {}
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
        const std::string name = text.substr(i, j - i);
        i = j;
        if (std::find(names.begin(), names.end(), name) == names.end() && SYM_ResolveVariableInScope(name.c_str(), &scope))
            names.push_back(name);
    }
    return names;
}

// The function's outer locals: its parameters, or those named "return".
std::vector<std::string> Locals(const FunctionRecord* f, bool parameters) {
    std::vector<std::string> names;
    if (!f || !f->scope) return names;
    for (const SymbolItem* p = f->scope->next; p && p->kind != SYM_KIND_BLOCK; p = p->next) {
        const std::string name(p->name, p->nameLength);
        if (parameters ? (p->itemClass & SYM_CLASS_PARAMETER) == 0 : name != "return") {
            if (parameters) break;   // the parameters lead
            continue;
        }
        names.push_back(name);
    }
    return names;
}

const std::vector<std::string>& LineNames(std::uint32_t address, const FunctionRecord* f) {
    auto it = g_nest.names.find(address);
    if (it == g_nest.names.end()) it = g_nest.names.emplace(address, ReadLineNames(address, f)).first;
    return it->second;
}

void Complete(const Pending& p) {
    Node& n = (*g_build.nodes)[p.node];
    const std::vector<std::string> now = Values(p.names);
    for (std::size_t i = 0; i < now.size() && i < n.before.size(); ++i)
        if (now[i] != n.before[i]) n.after.push_back(now[i]);
}

// A line start or an exit at the depth given completes the pending line of that depth: the
// state there is the one after it. Deeper ones left open (a call that never returned) go.
void CompleteLineAt(int depth) {
    while (!g_build.lines.empty() && g_build.lines.back().depth > depth) g_build.lines.pop_back();
    if (g_build.lines.empty() || g_build.lines.back().depth != depth) return;
    Complete(g_build.lines.back());
    g_build.lines.pop_back();
}

// The replay's view of an instruction before it runs: the context holds the state there.
void Sink(std::int32_t record, std::uint32_t address, std::uint8_t call, bool line) {
    if (!line && !call) return;
    std::vector<Node>& nodes = *g_build.nodes;
    Node n{record, address, 0, FOLD_DEFAULT, {}, {}, {}, {}, 0};
    // Looked up where used: a node outlives the symbols it was built with.
    const FunctionRecord* function = SYM_FindFunction(address);
    if (line) n.flags |= NODE_LINE;
    if (call & ITEM_ENTRY) n.flags |= NODE_ENTRY;
    if (call & ITEM_EXIT) n.flags |= NODE_EXIT;
    if (call & ITEM_EXCEPTION) n.flags |= NODE_EXCEPTION;
    const int depth = g_build.depth + ((n.flags & NODE_ENTRY) ? 1 : 0);
    Activate();
    if (line) {
        CompleteLineAt(depth);
        // The parameters as passed: printed after the prologue, at the function's next line.
        if (g_build.entry >= 0) {
            Node& entry = nodes[static_cast<std::size_t>(g_build.entry)];
            entry.params = Values(Locals(SYM_FindFunction(entry.address), true));
            g_build.entry = -1;
        }
    }
    if (n.flags & NODE_EXIT) {
        CompleteLineAt(depth);
        for (const std::string& name : Locals(function, false))
            if (std::optional<std::string> v = ValueText(name)) n.returns.push_back(*v);
    }
    std::vector<std::string> names;
    if (line) {
        names = LineNames(address, function);
        n.before = Values(names);
    }
    const std::uint8_t flags = n.flags;
    nodes.push_back(std::move(n));
    if (line && !(flags & NODE_EXIT)) g_build.lines.push_back(Pending{nodes.size() - 1, std::move(names), depth});
    if ((flags & NODE_ENTRY) && !(flags & NODE_EXIT)) g_build.entry = static_cast<std::ptrdiff_t>(nodes.size() - 1);
    g_build.depth = (flags & NODE_EXIT) ? depth - 1 : depth;
    Deactivate(false);
}

// Goes back to the record shown before other work moved the context, or hides it again.
void ReturnTo(bool shown, std::int32_t record) {
    if (shown && record != TRACE_NOT_GIVEN) GotoRecordKind(RUN_GOTO, record, 0, true);
    else Deactivate(false);
}

// The table for the processed trace (the whole trace processed first): a new trace frees the
// old one's nodes.
bool EnsureTable() {
    const State* s = Current();
    if (!s || !Whole(*s) || s->snapshots.empty() || !s->snapshots.back()) {
        const bool shown = Shown();
        const std::int32_t record = s ? s->record : TRACE_NOT_GIVEN;
        GotoRecordKind(RUN_GOTO, kTraceEnd, 0, true);
        ReturnTo(shown, record);
        s = Current();
    }
    if (!s) return false;
    // The nodes' functions and values are those of the symbols they were built with: symbols
    // loaded anew build them anew.
    if (g_nest.source != s->source || !(g_nest.identity == s->identity) || g_nest.symbols != SYM_Generation() ||
        g_nest.blocks.empty()) {
        const int limit = g_nest.limit;
        g_nest = Nesting{};
        g_nest.limit = limit;
        g_nest.source = s->source;
        g_nest.identity = s->identity;
        g_nest.symbols = SYM_Generation();
        g_nest.start = s->start;
        g_nest.blocks.resize(static_cast<std::size_t>(ProcessedBlocks()));
    }
    return true;
}

int BlockOf(std::int32_t record) {
    const std::int64_t b = (static_cast<std::int64_t>(record) - g_nest.start) / kBlockRecords;
    return static_cast<int>(std::clamp<std::int64_t>(b, 0, static_cast<std::int64_t>(g_nest.blocks.size()) - 1));
}

// Gives back the arena of the least recently used block beyond the limit, never the one asked for.
void ReleaseBeyondLimit(int keep) {
    int built = 0;
    for (const Block& b : g_nest.blocks) built += b.built;
    while (built >= g_nest.limit) {
        Block* oldest = nullptr;
        for (std::size_t i = 0; i < g_nest.blocks.size(); ++i) {
            Block& b = g_nest.blocks[i];
            if (b.built && static_cast<int>(i) != keep && (!oldest || b.used < oldest->used)) oldest = &b;
        }
        if (!oldest) return;
        constexpr std::uint16_t kKept = FOLD_SHOWN | FOLD_LINES | FOLD_INSTRUCTIONS | FOLD_CYCLES;
        const auto differs = [&](const Node& n) { return (n.fold & kKept) != (oldest->nodes.front().fold & kKept); };
        if (!oldest->nodes.empty() && std::none_of(oldest->nodes.begin(), oldest->nodes.end(), differs))
            oldest->summary = oldest->nodes.front().fold & kKept;
        oldest->built = false;
        std::vector<Node>().swap(oldest->nodes);
        --built;
    }
}

Block* Use(int block) {
    if (!BuildBlock(block)) return nullptr;
    Block& b = g_nest.blocks[static_cast<std::size_t>(block)];
    b.used = ++g_nest.stamp;
    return &b;
}

}  // namespace

int& NestingCacheLimit() { return g_nest.limit; }

void FreeNesting() {
    const int limit = g_nest.limit;
    g_nest = Nesting{};
    g_nest.limit = limit;
    g_marks = StatMarks{};
}

bool BlockBuilt(int block) {
    return block >= 0 && block < static_cast<int>(g_nest.blocks.size()) && g_nest.blocks[static_cast<std::size_t>(block)].built;
}

bool BuildBlock(int block) {
    if (!EnsureTable() || block < 0 || block >= static_cast<int>(g_nest.blocks.size())) return false;
    Block& b = g_nest.blocks[static_cast<std::size_t>(block)];
    if (b.built) return true;
    ReleaseBeyondLimit(block);
    const bool shown = Shown();
    const std::int32_t record = Current()->record;
    Deactivate(false);
    std::vector<Node> nodes;
    g_build = Build{};
    g_build.nodes = &nodes;
    const bool done = ReplayBlock(block, Sink);
    g_build = Build{};
    if (done) {
        for (Node& n : nodes) n.fold = b.summary;
        if (MarksOfTable()) {
            const std::int32_t from = g_nest.start + block * kBlockRecords;
            const bool last = block + 1 == static_cast<int>(g_nest.blocks.size());
            for (auto it = g_marks.values.lower_bound(block == 0 ? INT32_MIN : from);
                 it != g_marks.values.end() && (last || it->first < from + kBlockRecords); ++it)
                ApplyMark(nodes, b.summary, it->first, it->second);
        }
        b.nodes = std::move(nodes);
        b.built = true;
        b.used = ++g_nest.stamp;
    }
    ReturnTo(shown, record);
    return done;
}

Node* FindNode(std::int32_t record, FindMode mode) {
    if (!EnsureTable() || g_nest.blocks.empty()) return nullptr;
    const int count = static_cast<int>(g_nest.blocks.size());
    auto at = [](Block* b, std::int32_t r) {
        return std::lower_bound(b->nodes.begin(), b->nodes.end(), r, [](const Node& n, std::int32_t x) { return n.record < x; });
    };
    switch (mode) {
    case FIND_AT: {
        Block* b = Use(BlockOf(record));
        if (!b) return nullptr;
        const auto it = at(b, record);
        return it != b->nodes.end() && it->record == record ? &*it : nullptr;
    }
    case FIND_BEFORE:
        for (int i = BlockOf(record); i >= 0; --i) {
            Block* b = Use(i);
            if (!b) return nullptr;
            const auto it = at(b, record);
            if (it != b->nodes.begin()) return &*(it - 1);
        }
        return nullptr;
    case FIND_FROM:
        for (int i = BlockOf(record); i < count; ++i) {
            Block* b = Use(i);
            if (!b) return nullptr;
            const auto it = at(b, record);
            if (it != b->nodes.end()) return &*it;
        }
        return nullptr;
    case FIND_FIRST:
        for (Block& b : g_nest.blocks)
            if (b.built) return b.nodes.empty() ? nullptr : &b.nodes.front();
        return nullptr;
    }
    return nullptr;
}

std::int32_t FindNestingBoundary(std::int32_t record, bool forward) {
    const Node* n = FindNode(record, FIND_AT);
    const State* s = Current();
    if (!s) return record;
    const std::int32_t none = forward ? s->last : s->first;
    const std::uint8_t from = forward ? NODE_ENTRY : NODE_EXIT, to = forward ? NODE_EXIT : NODE_ENTRY;
    if (!n || !(n->flags & from)) return none;
    if (n->flags & to) return record;   // a function of one instruction
    int depth = 0;
    for (std::int32_t r = record;;) {
        n = forward ? FindNode(r + 1, FIND_FROM) : FindNode(r, FIND_BEFORE);
        if (!n) return none;
        r = n->record;
        if (n->flags & from) ++depth;
        if (n->flags & to) {
            if (depth == 0) return r;
            --depth;
        }
    }
}

std::vector<Node> AllNodes() {
    std::vector<Node> all;
    if (!EnsureTable()) return all;
    for (int i = 0; i < static_cast<int>(g_nest.blocks.size()); ++i)
        if (const Block* b = Use(i)) all.insert(all.end(), b->nodes.begin(), b->nodes.end());
    return all;
}

namespace {

constexpr std::uint16_t kCallBits = FOLD_EXPANDED | FOLD_COLLAPSED, kNestedBits = FOLD_NESTED_LINES | FOLD_NESTED_HIDDEN;

void Set(std::uint16_t& fold, std::uint16_t on, std::uint16_t off = 0) {
    fold = static_cast<std::uint16_t>((fold & ~off) | on);
}
void Expand(Node& n) { Set(n.fold, FOLD_EXPANDED, FOLD_COLLAPSED); }
void Collapse(Node& n) { Set(n.fold, FOLD_COLLAPSED, FOLD_EXPANDED); }

// The nodes from the one after the record on, with their depth below the record's level (1 the
// level just inside a call at the record), up to the exit that ends that level (depth 0, which f
// also sees) or the trace's end; f answers false to stop.
template <class F>
void Walk(std::int32_t record, F&& f) {
    int depth = 1;
    for (Node* n; (n = FindNode(record + 1, FIND_FROM));) {
        record = n->record;
        const bool entry = n->flags & NODE_ENTRY, exit = n->flags & NODE_EXIT;
        if (exit && !entry && --depth == 0) {
            f(*n, 0);
            return;
        }
        if (!f(*n, depth)) return;
        if (entry && !exit) ++depth;
    }
}

// The nodes of the call entered at the record: the entry (depth 0), those within and its exit.
template <class F>
bool Call(std::int32_t record, F&& f) {
    Node* n = FindNode(record, FIND_AT);
    if (!n || !(n->flags & NODE_ENTRY)) return false;
    f(*n, 0);
    if (!(n->flags & NODE_EXIT)) Walk(record, [&](Node& m, int depth) { return f(m, depth), true; });
    return true;
}

// The entry of the call around the record, TRACE_NOT_GIVEN at the top level.
std::int32_t Enclosing(std::int32_t record) {
    int depth = 0;
    for (Node* n; (n = FindNode(record, FIND_BEFORE));) {
        record = n->record;
        const bool entry = n->flags & NODE_ENTRY, exit = n->flags & NODE_EXIT;
        if (exit && !entry) ++depth;
        if (entry && !exit && depth-- == 0) return record;
    }
    return TRACE_NOT_GIVEN;
}

void CallFolds(std::int32_t record, int operation, Node& entry) {
    const bool linesShown = entry.fold & FOLD_LINES;
    switch (operation) {
    case CALL_TOGGLE:
        if (!linesShown) return CallFolds(record, CALL_LINES, entry);
        Call(record, [](Node& n, int) { Set(n.fold, 0, FOLD_LINES | FOLD_INSTRUCTIONS | FOLD_CYCLES); });
        return;
    case CALL_NESTED_LINES:
        Call(record, [](Node& n, int) {
            Set(n.fold, FOLD_SHOWN | FOLD_LINES | FOLD_NESTED_LINES, FOLD_NESTED_HIDDEN);
            if (n.flags & NODE_ENTRY) Expand(n);
        });
        return;
    case CALL_HIDE_PARENT_LINES:
    case CALL_SHOW_PARENT_LINES: {
        // The lines of the enclosing level, around the call.
        const std::int32_t parent = Enclosing(record);
        const std::uint16_t on = operation == CALL_SHOW_PARENT_LINES ? FOLD_LINES : 0;
        const std::uint16_t off = operation == CALL_SHOW_PARENT_LINES ? 0 : FOLD_LINES;
        auto lines = [&](Node& n, int depth) {
            if (depth == 1 && (n.flags & NODE_LINE)) Set(n.fold, on, off);
            return true;
        };
        if (parent == TRACE_NOT_GIVEN) {
            if (Node* first = FindNode(Current() ? Current()->first : 0, FIND_FROM)) {
                lines(*first, 1);
                Walk(first->record, lines);
            }
        } else {
            Walk(parent, lines);
        }
        return;
    }
    case CALL_LINES:
        Call(record, [](Node& n, int depth) {
            if (depth == 0 || (depth == 1 && (n.flags & (NODE_LINE | NODE_EXIT)))) Set(n.fold, FOLD_LINES);
        });
        return;
    case CALL_FUNCTIONS:
        Call(record, [](Node& n, int depth) {
            if (depth == 0) Expand(n);
            if (depth == 1 && (n.flags & NODE_ENTRY)) Set(n.fold, FOLD_SHOWN);
        });
        return;
    case CALL_NESTED_FUNCTIONS:
        Call(record, [](Node& n, int) {
            if (n.flags & NODE_ENTRY) {
                Set(n.fold, FOLD_SHOWN | FOLD_NESTED_LINES, FOLD_NESTED_HIDDEN);
                Expand(n);
            }
        });
        return;
    case CALL_HIDE_ALL:
        Call(record, [](Node& n, int depth) {
            if (n.flags & NODE_ENTRY) Collapse(n);
            if (n.fold & kNestedBits) Set(n.fold, FOLD_NESTED_HIDDEN, FOLD_NESTED_LINES);
            Set(n.fold, 0, (depth == 0 ? 0 : FOLD_SHOWN) | FOLD_LINES | FOLD_INSTRUCTIONS | FOLD_CYCLES);
        });
        return;
    default: return;
    }
}

// The nodes after a line up to the next line start of its level.
template <class F>
void LineSpan(std::int32_t record, F&& f) {
    Walk(record, [&](Node& n, int depth) {
        if (depth == 1 && (n.flags & NODE_LINE)) return false;
        if (depth > 0) f(n, depth);
        return depth > 0;
    });
}

void LineFolds(std::int32_t record, int operation, Node& line) {
    const std::uint16_t cycles = operation == LINE_ALL_CYCLES ? FOLD_CYCLES : 0;
    switch (operation) {
    case LINE_TOGGLE: return LineFolds(record, line.fold & FOLD_INSTRUCTIONS ? LINE_HIDE_INSTRUCTIONS : LINE_INSTRUCTIONS, line);
    case LINE_INSTRUCTIONS:
    case LINE_ALL_CYCLES:
        Set(line.fold, FOLD_INSTRUCTIONS | cycles);
        LineSpan(record, [&](Node& n, int) { Set(n.fold, FOLD_INSTRUCTIONS | cycles); });
        return;
    case LINE_HIDE_INSTRUCTIONS:
        Set(line.fold, 0, FOLD_INSTRUCTIONS | FOLD_CYCLES);
        LineSpan(record, [](Node& n, int) { Set(n.fold, 0, FOLD_INSTRUCTIONS | FOLD_CYCLES); });
        return;
    default: {
        // The calls that follow the line get the call's fold.
        static constexpr int kAsCall[] = {0, 0, CALL_FUNCTIONS, CALL_NESTED_FUNCTIONS, CALL_LINES, CALL_NESTED_LINES,
                                          CALL_HIDE_ALL, 0, 0};
        std::vector<std::int32_t> calls;
        LineSpan(record, [&](Node& n, int depth) {
            if (depth == 1 && (n.flags & NODE_ENTRY)) calls.push_back(n.record);
        });
        for (std::int32_t c : calls)
            if (Node* n = FindNode(c, FIND_AT)) CallFolds(c, kAsCall[operation], *n);
        return;
    }
    }
}

}  // namespace

bool NestingQuery(std::int32_t record, int menu, int operation) {
    Node* n = FindNode(record, FIND_AT);
    if (!n || !(n->flags & (menu == 0 ? NODE_ENTRY : NODE_LINE))) return false;
    if (menu == 0) CallFolds(record, operation, *n);
    else LineFolds(record, operation, *n);
    return true;
}

int NestingEnds(int mode) {
    auto any = [](std::uint16_t bit) {
        for (const Block& b : g_nest.blocks)
            for (const Node& n : b.nodes)
                if (n.fold & bit) return true;
        return false;
    };
    // One step on every built node: true when it changed one.
    auto step = [](auto&& f) {
        bool changed = false;
        for (Block& b : g_nest.blocks)
            for (Node& n : b.nodes) {
                const std::uint16_t before = n.fold;
                f(n);
                changed |= n.fold != before;
            }
        return changed;
    };
    if (mode == 2) return any(FOLD_INSTRUCTIONS) ? 1 : 0;
    if (mode == 0) {
        if (step([](Node& n) {
                if (!(n.flags & NODE_ENTRY)) return;
                Set(n.fold, FOLD_SHOWN);
                if (n.fold & kCallBits) Expand(n);
                if (n.fold & FOLD_NESTED_HIDDEN) Set(n.fold, FOLD_NESTED_LINES, FOLD_NESTED_HIDDEN);
            }))
            return 0;
        if (step([](Node& n) { Set(n.fold, FOLD_LINES); })) return 0;
        step([](Node& n) { Set(n.fold, FOLD_INSTRUCTIONS); });
        return 1;
    }
    if (step([](Node& n) { Set(n.fold, 0, FOLD_INSTRUCTIONS | FOLD_CYCLES); })) return 0;
    if (step([](Node& n) { Set(n.fold, 0, FOLD_LINES); })) return 0;
    step([](Node& n) {
        if (!(n.flags & NODE_ENTRY)) return;
        Collapse(n);
        if (n.fold & FOLD_NESTED_LINES) Set(n.fold, FOLD_NESTED_HIDDEN, FOLD_NESTED_LINES);
    });
    return 0;
}

std::string ListMarks(const Node& n, bool line) {
    auto pair = [](bool open, bool folded) { return open ? std::string("-|") : folded ? std::string("+'") : std::string("  "); };
    if ((n.flags & NODE_ENTRY) && !line)
        return pair(n.fold & FOLD_LINES, !(n.fold & FOLD_LINES)) + pair(n.fold & FOLD_EXPANDED, n.fold & FOLD_COLLAPSED);
    if (n.flags & NODE_LINE)
        return std::string((n.fold & 0xFF) < FOLD_INSTRUCTIONS ? "()" : "[]") +
               pair(n.fold & FOLD_NESTED_LINES, n.fold & FOLD_NESTED_HIDDEN);
    return "    ";
}

}  // namespace cts

void CTS_GetNestingNode(std::int32_t record, std::uint32_t value) {
    if (!cts::EnsureTable()) return;
    if (!cts::MarksOfTable()) cts::g_marks = cts::StatMarks{cts::g_nest.source, cts::g_nest.identity, {}};
    cts::g_marks.values[record] = value;
    const int block = cts::BlockOf(record);
    if (cts::BlockBuilt(block)) {
        cts::Block& b = cts::g_nest.blocks[static_cast<std::size_t>(block)];
        cts::ApplyMark(b.nodes, b.summary, record, value);
    }
}
