// The performance ranges: the table that grows by doubling, the ranges of each mode, the measured
// part of a range, the lookup index sorted by measured start and its search by halving, the
// display order.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "hll/hll_print.h"
#include "hll/hll_value.h"
#include "sym/sym.h"
#include "trace/analysis/task_states.h"
#include "trace/perf/perf.h"
#include "trace/trigger_ram.h"

namespace {

// Turns the symbols, address segments, tasks, levels or values of the current mode into a table of
// ranges and finds the range an address belongs to. PERF_BuildRanges picks a loader, the loader
// passes each entry to PERF_AddRange, and ProgramRange there works out the part that is measured.
// The order array and the lookup array hold indexes into the ranges, so sorting either one moves
// no range and no sample count. PERF_BuildLookup has to run after each change of the ranges,
// because PERF_FindRange searches what it sorted. Tree, level and value ranges are brought up to
// date by their own functions, which end in the same lookup step.
constexpr std::size_t kNameLimit = 255;
// The code alignment and prefetch distance of the H8 for PreFetch.
constexpr std::uint32_t kAlignment = 2, kPrefetch = 2;

void ProgramRange(PerfRange& r) {
    const PerfSettings& p = PERF_Settings();
    // This pair, PERF_NOT_MEASURED as start and 0 as end, marks a range without a measured part.
    // PERF_BuildLookup tests for exactly these two values, so every early return has to leave them
    // in place.
    r.measuredStart = PERF_NOT_MEASURED;
    r.measuredEnd = 0;
    if (!r.measured) return;
    // The end is inclusive: end equal to start is a range of one address, end = start - 1 is an
    // empty one.
    if (r.end + 1 <= r.start) {
        r.measured = false;
        return;
    }
    if (p.prefetch && p.method == PERF_BUSSNOOP) {
        // The start is rounded up to the alignment and then moved on by the prefetch distance, so
        // that fetches made ahead by the code before it are not counted here. 0x1000 becomes
        // 0x1002 and 0x1001 becomes 0x1004.
        const std::uint32_t start = (r.start + kAlignment - 1) / kAlignment * kAlignment + kPrefetch;
        // The end is brought down to the last byte of a whole unit: 0x100F stays, 0x100E becomes
        // 0x100D.
        const std::uint32_t end = (r.end - kAlignment + 1) / kAlignment * kAlignment + kAlignment - 1;
        // A short range can lose everything: 0x1000 to 0x1001 would start at 0x1002, behind its
        // end. The other two tests catch sums that wrapped around at either end of the address
        // space.
        if (start > end || start < r.start || end > r.end) {
            r.measured = false;
            return;
        }
        r.measuredStart = start, r.measuredEnd = end;
        return;
    }
    r.measuredStart = r.start, r.measuredEnd = r.end;
}

using Source = PerfSource;

// The source list of the list modes; the segment modes compute their entries.
std::vector<Source> g_sources;

// The cast is unchecked: the caller has to name the record type that belongs to the index kind.
template <class Item>
const Item* IndexItem(SymIndexKind kind, std::uint32_t i) {
    return static_cast<const Item*>(SYM_GetIndex(kind).items[i]);
}

void AddModules(std::vector<Source>& out, bool functionsInstead) {
    const PerfSettings& p = PERF_Settings();
    const SymIndex& index = SYM_GetIndex(SYM_IX_MODULES);
    for (std::uint32_t i = 0; i < index.count && index.items; ++i) {
        const SymbolItem* m = IndexItem<SymbolItem>(SYM_IX_MODULES, i);
        // In FuncMod a module inside the window is shown by its functions, which come after.
        const bool inWindow = m->start <= p.windowEnd && m->end >= p.windowStart;
        // Named as a path of the one program, which the performance program reads back.
        const std::string name = "\\" + std::string(m->name, m->nameLength);
        out.push_back({m->start, m->end, name, name, m->start <= m->end && !(functionsInstead && inWindow)});
    }
}

void AddFunctions(std::vector<Source>& out) {
    const SymIndex& index = SYM_GetIndex(SYM_IX_FUNCTIONS);
    for (std::uint32_t i = 0; i < index.count && index.items; ++i) {
        const FunctionRecord* f = IndexItem<FunctionRecord>(SYM_IX_FUNCTIONS, i);
        // Shown as the other displays show a function; the path keeps the name the program reads.
        const std::string path(f->name, f->nameLength);
        char shown[300] = {};
        SYM_DisplayName(shown, path.c_str());
        out.push_back({f->start, f->end, shown, path, true});
    }
}

// A line is named by its module (or file) and number; one without code of its own is not measured.
void AddLines(std::vector<Source>& out) {
    // Runs before the index is fetched, so that the loop sees the generated lines.
    SYM_GenerateLines();
    const SymIndex& index = SYM_GetIndex(SYM_IX_LINES);
    for (std::uint32_t i = 0; i < index.count && index.items; ++i) {
        const LineRecord* l = IndexItem<LineRecord>(SYM_IX_LINES, i);
        std::string owner;
        if (const SymbolModule* m = SYM_FindModuleAt(l->start)) {
            owner.assign(m->name, m->nameLength);
        } else if (const SourceRecord* src = SYM_LineSource(l)) {
            owner = src->path;
            // Without a slash find_last_of gives npos, and npos + 1 is 0, which keeps the whole
            // name; "src/main.c" becomes "main.c".
            owner = owner.substr(owner.find_last_of("/\\") + 1);
        }
        std::string name = "\\" + owner + "\\" + std::to_string(l->firstLine);
        const bool sharesStart = i + 1 < index.count && IndexItem<LineRecord>(SYM_IX_LINES, i + 1)->start == l->start;
        const bool measured = l->end + 1 > l->start && !sharesStart;
        if (!measured) name = "(" + name + ")";
        out.push_back({l->start, l->end, name, name, measured});
    }
}

// Label names repeat (a section's in every module), so a label's range is read back by its
// addresses.
std::string RangeText(std::uint32_t start, std::uint32_t end) {
    char text[40];
    std::snprintf(text, sizeof text, "P:0x%X--0x%X", start, end);
    return text;
}

// The code from one label to the next; the last label keeps its own end.
void AddLabels(std::vector<Source>& out) {
    const SymIndex& index = SYM_GetIndex(SYM_IX_STATICS);
    std::vector<const SymbolItem*> labels;
    for (std::uint32_t i = 0; i < index.count && index.items; ++i) {
        const SymbolItem* s = IndexItem<SymbolItem>(SYM_IX_STATICS, i);
        if (s->kind == SYM_KIND_LABEL) labels.push_back(s);
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const SymbolItem* l = labels[i];
        const std::string name(l->name, l->nameLength);
        if (i + 1 == labels.size()) {
            out.push_back({l->start, l->end, name, RangeText(l->start, l->end), l->end + 1 > l->start});
            continue;
        }
        const SymbolItem* next = labels[i + 1];
        const std::uint32_t end = next->start - 1;
        out.push_back({l->start, end, name + "--" + std::string(next->name, next->nameLength), RangeText(l->start, end),
                       end + 1 > l->start});
    }
}

// The entries inside the address window; with a sort key only those that can be measured.
void Load(PerfTable& t, const std::vector<Source>& sources) {
    const PerfSettings& p = PERF_Settings();
    for (const Source& e : sources) {
        if (p.sort != PERF_SORT_OFF && (!e.measured || e.end + 1 <= e.start)) continue;
        // When the table cannot grow, loading stops and the entries left over are dropped; what is
        // already loaded stays usable.
        if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) break;
        PERF_AddRange(t, t.count++, e.start, e.end, e.name, e.path, e.measured);
    }
}

// The first source entry at or above an address.
std::int64_t FirstAtOrAbove(std::uint32_t address) {
    const std::int64_t n = PERF_SourceCount();
    const std::int64_t size = PERF_Settings().segmentSize;
    // Rounds up to the next segment start: with segments of 16, address 33 gives (33 + 15) / 16 =
    // 3, the segment at 48. The sum is made in 64 bits, so it does not wrap near the top of the
    // address space.
    if (size > 1) return std::min<std::int64_t>(n, (address + size - 1) / size);
    std::int64_t k = 0;
    while (k < n && g_sources[static_cast<std::size_t>(k)].start < address) ++k;
    return k;
}

// The entries of the address window from its first on, as many as the table holds; the window
// remembers where it starts, how long it is and where loading stopped.
void LoadWindow(PerfTable& t) {
    const PerfSettings& p = PERF_Settings();
    const std::int64_t n = PERF_SourceCount();
    // Segments round down, so the one holding the window's start is included; with a list, an
    // entry that begins before the window is left out.
    const std::int64_t first = p.segmentSize > 1 ? std::min<std::int64_t>(n, p.windowStart / p.segmentSize) : FirstAtOrAbove(p.windowStart);
    // One past the last entry. With segments of 16 and a window of 0x25 to 0x41, first is 2 and
    // last is 5, so segments 2, 3 and 4 are loaded. In a list an entry starting exactly at the
    // window's end is out, unless the end is 0xFFFFFFFF, which means no limit.
    const std::int64_t last = p.windowEnd == 0xFFFFFFFFu ? n
                              : p.segmentSize > 1     ? std::min<std::int64_t>(n, std::int64_t{p.windowEnd} / p.segmentSize + 1)
                                                      : FirstAtOrAbove(p.windowEnd);
    t.windowed = true;
    t.windowFirst = t.windowTop = first;
    // Counts source entries, including those a sort key skips below, so it can be larger than the
    // number of ranges loaded.
    t.windowCount = std::max<std::int64_t>(0, last - first);
    std::int64_t k = first;
    for (; k < last; ++k) {
        const Source e = PERF_SourceAt(k);
        if (p.sort != PERF_SORT_OFF && (!e.measured || e.end + 1 <= e.start)) continue;
        if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) break;
        PERF_AddRange(t, t.count++, e.start, e.end, e.name, e.path, e.measured);
    }
    // After a break this is the entry that found no room, and loading can go on from it; otherwise
    // it is one past the window.
    t.nextSource = k;
}

void LoadList(PerfTable& t) {
    g_sources.clear();
    switch (PERF_Settings().mode) {
        case PERF_MODULE: AddModules(g_sources, false); break;
        case PERF_FUNCMOD: {
            // The modules first, all of them, then the functions of the window.
            std::vector<Source> modules, functions;
            AddModules(modules, true);
            // Loaded without regard to the window: the modules outside it are the ones measured as
            // a whole.
            Load(t, modules);
            AddFunctions(functions);
            const PerfSettings& p = PERF_Settings();
            functions.erase(std::remove_if(functions.begin(), functions.end(),
                                           [&](const Source& e) {
                                               // As in LoadWindow, the end is exclusive here except
                                               // for 0xFFFFFFFF, which sets no upper limit.
                                               return e.start < p.windowStart || (e.start >= p.windowEnd && p.windowEnd != 0xFFFFFFFFu);
                                           }),
                            functions.end());
            Load(t, functions);
            // Returns before LoadWindow, so the table keeps the cleared window fields
            // PERF_BuildRanges gave it.
            return;
        }
        case PERF_LINE: AddLines(g_sources); break;
        case PERF_LABEL: AddLabels(g_sources); break;
        default: AddFunctions(g_sources); break;
    }
    LoadWindow(t);
}

// The tasks task awareness knows, each the range of its id, named by the task.
void LoadTasks(PerfTable& t) {
    const TraceTaskHooks& h = TRACE_TaskHooks();
    std::uint32_t ids[TS_MAX_TASKS];
    // Without a hook for the ids there are no tasks and the table gets no entries from here.
    const int n = h.taskIds ? h.taskIds(ids, static_cast<int>(TS_MAX_TASKS)) : 0;
    for (int k = 0; k < n; ++k) {
        if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) break;
        PERF_AddRange(t, t.count++, ids[k], ids[k], TRACE_TaskName(ids[k]), "");
    }
}

// The analyzer's named levels, lowest first: a range each, from the level to itself.
std::vector<std::pair<std::uint32_t, std::string>> NamedLevels() {
    std::vector<std::pair<std::uint32_t, std::string>> levels;
    // Walking the slots upwards gives the rising order; slots with a null or empty name are passed
    // over, so a position in the result is not the level number.
    for (int k = 0; k < PERF_LEVEL_SLOTS; ++k)
        if (const char* name = ANA_ProgramInfoReaders().levelName(k); name && *name) levels.emplace_back(k, name);
    return levels;
}

void LoadLevels(PerfTable& t) {
    for (const auto& [level, name] : NamedLevels()) {
        // Stops at the present capacity and does not grow the table, unlike the other loaders.
        if (t.count >= t.capacity) break;
        PERF_AddRange(t, t.count++, level, level, name, "");
    }
}

// A value as the variable's type shows it, from its bytes most significant first (8 bytes: the
// 32-bit value twice); "0x" and hexadecimal digits without a type.
std::string ValueName(std::uint32_t value) {
    const PerfSettings& p = PERF_Settings();
    std::string text;
    if (p.valueType) {
        // Sizes other than 2, 4 and 8 are treated as a single byte.
        const int size = p.valueSize == 2 || p.valueSize == 4 || p.valueSize == 8 ? static_cast<int>(p.valueSize) : 1;
        std::uint8_t bytes[8];
        // For size 2 the value 0x1234 gives 0x12, 0x34. The remainder by 4 keeps the shift at 24
        // or less, since shifting a 32-bit value by 32 or more is undefined; for size 8 it makes
        // bytes 4 to 7 repeat bytes 0 to 3.
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * ((size - 1 - i) % 4)));
        if (HLL_FormatVariableValue(&text, p.valueType, bytes, size) != HLL_TEXT_NONE) return text;
    }
    char name[16];
    std::snprintf(name, sizeof name, "0x%X", value);
    return name;
}

}  // namespace

// Makes room for index n. The first allocation takes n itself as its size; later ones double until
// n fits, so 100 entries with n = 100 become 200. If the arrays are already large enough, just the
// capacity is raised to their size.
bool PERF_GrowTable(PerfTable& t, int n) {
    const int allocated = static_cast<int>(t.ranges.size());
    int size = allocated ? allocated : n;
    if (allocated)
        while (size <= n) size *= 2;
    if (size <= allocated) {
        t.capacity = size;
        return true;
    }
    // A doubled size above the limit is refused, not cut down to it, and the table is left as it
    // was.
    if (size > PERF_MAX_RANGES) return false;
    // Resizing can move the ranges, so a PerfRange reference taken before this call must not be
    // used after it.
    t.ranges.resize(static_cast<std::size_t>(size));
    // These arrays run parallel to the ranges or hold indexes into them, and have to keep the same
    // length.
    for (std::vector<std::int32_t>* a : {&t.samples, &t.order, &t.lookup}) a->resize(static_cast<std::size_t>(size));
    t.capacity = size;
    return true;
}

// Empties the entries but keeps the memory and the capacity for the next build.
void PERF_ClearRanges(PerfTable& t) {
    t.count = t.lookupCount = 0;
    for (int i = 0; i < t.capacity; ++i) t.ranges[static_cast<std::size_t>(i)] = PerfRange{};
    const PerfSettings& p = PERF_Settings();
    // The mode test relies on the order of the enumeration: whatever lies between the two
    // constants also gets the "(other)" entry. It takes slot 0, the slot PERF_FindRange leaves out
    // of its search, and real ranges then begin at 1.
    if (p.kind == 1 || (p.mode >= PERF_DISTRIBUTION && p.mode <= PERF_VARSTATE)) {
        PerfRange& other = t.ranges[0];
        other.name = "(other)";
        other.measured = false;
        t.count = 1;
    }
}

// Overwrites slot i, which has to be below the capacity. Count, order and lookup are left to the
// caller.
void PERF_AddRange(PerfTable& t, int i, std::uint32_t start, std::uint32_t end, const std::string& name,
                   const std::string& path, bool measured) {
    PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
    r = PerfRange{};
    r.name = name.substr(0, kNameLimit);
    r.path = path.substr(0, kNameLimit);
    r.start = start, r.end = end, r.measured = measured;
    // Comes last because it reads start, end and measured, and may clear measured again.
    ProgramRange(r);
}

std::int64_t PERF_SourceCount() {
    const std::uint32_t size = PERF_Settings().segmentSize;
    // The segments span the whole 32-bit space: a size of 0x100 gives 0xFFFFFF + 1 = 0x1000000
    // entries, far too many to store, which is why they are computed on demand.
    return size > 1 ? std::int64_t{0xFFFFFFFFu / size} + 1 : static_cast<std::int64_t>(g_sources.size());
}

PerfSource PERF_SourceAt(std::int64_t k) {
    const std::uint64_t size = PERF_Settings().segmentSize;
    // An index outside the list gives an empty entry instead of failing.
    if (size <= 1) return k >= 0 && k < static_cast<std::int64_t>(g_sources.size()) ? g_sources[static_cast<std::size_t>(k)] : PerfSource{};
    // A segment is named by its addresses.
    const std::uint64_t start = static_cast<std::uint64_t>(k) * size;
    char text[40];
    std::snprintf(text, sizeof text, "0x%llX--0x%llX", static_cast<unsigned long long>(start), static_cast<unsigned long long>(start + size - 1));
    return PerfSource{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(start + size - 1), text, text, true};
}

// Appends behind what the table already holds, so an old set has to be removed with
// PERF_ClearRanges first. Modes without a loader keep the present entries and just get a new order
// and lookup.
void PERF_BuildRanges() {
    PerfTable* t = PERF_Table();
    if (!t) return;
    // Reset for every mode; LoadWindow alone sets it again, so values of an earlier mode cannot
    // linger.
    t->windowed = false;
    t->windowFirst = t->windowTop = t->windowCount = t->nextSource = 0;
    switch (PERF_Settings().mode) {
        case PERF_MODULE:
        case PERF_FUNCTION:
        case PERF_FUNCMOD:
        case PERF_LINE:
        case PERF_LABEL: LoadList(*t); break;
        case PERF_S10:
        case PERF_S100:
        case PERF_S1000:
            g_sources.clear();
            LoadWindow(*t);
            break;
        case PERF_TASK: LoadTasks(*t); break;
        case PERF_LEVEL: LoadLevels(*t); break;
        default: break;
    }
    for (int i = 0; i < t->count; ++i) t->order[static_cast<std::size_t>(i)] = i;
    PERF_BuildLookup(*t);
}

void PERF_BuildLookup(PerfTable& t) {
    for (int i = 0; i < t.count; ++i) t.lookup[static_cast<std::size_t>(i)] = i;
    int n = t.count;
    if (n > 1) {
        // Sorting starts at the second place, so place 0 keeps range 0, which the search skips.
        std::sort(t.lookup.begin() + 1, t.lookup.begin() + t.count, [&](std::int32_t a, std::int32_t b) {
            return t.ranges[static_cast<std::size_t>(a)].measuredStart < t.ranges[static_cast<std::size_t>(b)].measuredStart;
        });
        while (n > 1) {
            const PerfRange& r = t.ranges[static_cast<std::size_t>(t.lookup[static_cast<std::size_t>(n - 1)])];
            // Both values are compared, so a real range that happens to start at PERF_NOT_MEASURED
            // is kept. The trimming works from the back and relies on unmeasured ranges sorting
            // last.
            if (r.measuredStart != PERF_NOT_MEASURED || r.measuredEnd != 0) break;
            --n;
        }
    }
    t.lookupCount = n;
    // Done after lookupCount is set, so the counters are given a finished lookup.
    if (PERF_CountsOnEmulator()) PERF_DownloadSnoopCounters(t);
}

// Returns the range index or -1. With starts 0x100, 0x200, 0x300 and 0x400 and address 0x250,
// 0x300 is too high and halves the span to two, then 0x200 fits and is left as the candidate.
int PERF_FindRange(const PerfTable& t, std::uint32_t address) {
    int n = t.lookupCount - 1;
    if (n <= 0) return -1;
    const std::int32_t* base = t.lookup.data() + 1;
    while (n > 1) {
        const int half = n / 2;
        if (t.ranges[static_cast<std::size_t>(base[half])].measuredStart > address) {
            n = half;
        } else {
            base += half;
            n -= half;
        }
    }
    const PerfRange& r = t.ranges[static_cast<std::size_t>(base[0])];
    // The search ends on one candidate even if the address lies below all starts or in a gap, so
    // both its ends are checked here.
    return r.measuredStart <= address && address <= r.measuredEnd ? base[0] : -1;
}

void PERF_UpdateLevels(PerfTable& t) {
    const auto levels = NamedLevels();
    // An unchanged set of levels returns early, because a rebuild also resets the measurement.
    // Number, order and names all have to match.
    bool same = static_cast<int>(levels.size()) == t.count;
    for (std::size_t k = 0; same && k < levels.size(); ++k) {
        const PerfRange& r = t.ranges[k];
        same = r.start == levels[k].first && r.name == levels[k].second;
    }
    if (same) return;
    PERF_ClearRanges(t);
    LoadLevels(t);
    for (int i = 0; i < t.count; ++i) t.order[static_cast<std::size_t>(i)] = i;
    PERF_ResetMeasurement();
    PERF_BuildLookup(t);
}

int PERF_LevelRange(const PerfTable& t, int level) {
    for (int i = 0; i < t.count; ++i)
        if (t.ranges[static_cast<std::size_t>(i)].start == static_cast<std::uint32_t>(level)) return i;
    return -1;
}

// Does not check whether the value already has a range, so a caller has to search first or gets a
// duplicate. Returns the new index, or -1 with the table unchanged in its entries when it cannot
// grow.
int PERF_AddValueRange(PerfTable& t, std::uint32_t value) {
    if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) return -1;
    const int i = t.count;
    PERF_AddRange(t, i, value, value, ValueName(value), "");
    t.order[static_cast<std::size_t>(i)] = i;
    ++t.count;
    // Sorted anew for each value, so that the next search already finds it.
    PERF_BuildLookup(t);
    return i;
}

void PERF_UpdateTree(PerfTable& t) {
    const PerfSettings& p = PERF_Settings();
    // If the build returns false and ranges were made before, they are kept together with their
    // samples.
    if (!SYM_TreeBuild(&t.tree, p.windowStart, p.windowEnd) && t.treeBuilt) return;
    PERF_ClearRanges(t);
    // Starts at 0, which stands for no range; entries not reached after a break keep it.
    t.treeRange.assign(t.tree.entries.size(), 0);
    for (std::size_t k = 0; k < t.tree.entries.size(); ++k) {
        if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) break;
        std::uint32_t start = 0, end = 0, access = 0;
        SYM_TreeEntryRange(&t.tree, static_cast<int>(k), &start, &end, &access);
        char name[4096] = {};
        SYM_FormatAddressSymbol(name, start);
        // A module holds the functions listed under it: it is no range of its own.
        PERF_AddRange(t, t.count, start, end, name, "", t.tree.entries[k].level != 1);
        // The map holds bytes, so indexes above 255 do not fit. Such ranges are still in the
        // table, but their tree entries lead to no range.
        if (t.count <= 0xFF) t.treeRange[k] = static_cast<std::uint8_t>(t.count);
        ++t.count;
    }
    t.treeBuilt = true;
    PERF_ResetMeasurement();
    PERF_BuildLookup(t);
}

int PERF_TreeRange(const PerfTable& t, int entry) {
    if (entry < 0 || entry >= static_cast<int>(t.treeRange.size())) return -1;
    const int r = t.treeRange[static_cast<std::size_t>(entry)];
    return r ? r : -1;
}

// Rearranges t.order alone; range indexes held by the lookup and the samples stay valid. Without a
// sort key the order is left as it stands.
void PERF_SortRanges(PerfTable& t) {
    const int sort = PERF_Settings().sort;
    if (sort == PERF_SORT_OFF) return;
    // Starting from table order each time makes the result independent of the previous sort, and
    // the stable sort then keeps equal keys in table order, so tied rows do not jump between
    // updates.
    std::iota(t.order.begin(), t.order.begin() + t.count, 0);
    auto at = [&](std::int32_t i) -> const PerfRange& { return t.ranges[static_cast<std::size_t>(i)]; };
    std::stable_sort(t.order.begin(), t.order.begin() + t.count, [&](std::int32_t a, std::int32_t b) {
        switch (sort) {
            case PERF_SORT_SYMBOL: return at(a).name < at(b).name;
            case PERF_SORT_ADDRESS: return at(a).start < at(b).start;
            // The ratio sorts downwards, largest share first, while name and address sort upwards.
            default: return at(a).ratio > at(b).ratio;
        }
    });
}
