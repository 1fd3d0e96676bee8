// The display order of a statistic: the sort mode, the pattern list that moves matching lines to
// the front (or, behind a leading "* ", to the end), and the depth-first order of the call tree.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "sym/sym_pattern.h"
#include "trace/analysis/nesting.h"

namespace {

StatSettings g_settings;

// The visible name: leading blanks skipped.
std::string Visible(const StatEntry& e) {
    const std::size_t at = e.name.find_first_not_of(' ');
    return at == std::string::npos ? "" : e.name.substr(at);
}

// Orders two indexes into c.entries. Ratio and count sort downwards and each breaks the other's
// ties; addresses sort upwards, then by class; mode 0 keeps the order in which the entries are
// stored.
bool Less(const StatContext& c, int a, int b, std::uint8_t mode) {
    const StatEntry& x = c.entries[static_cast<std::size_t>(a)];
    const StatEntry& y = c.entries[static_cast<std::size_t>(b)];
    switch (mode) {
        case 1: return x.address != y.address ? x.address < y.address : x.cls < y.cls;
        case 2: {
            std::string p = Visible(x), q = Visible(y);
            for (char& ch : p) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (char& ch : q) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return p < q;
        }
        case 3: return x.ratio != y.ratio ? x.ratio > y.ratio : x.count > y.count;
        case 4: return x.count != y.count ? x.count > y.count : x.ratio > y.ratio;
        default: return a < b;
    }
}

void ApplyPatterns(const StatContext& c, std::vector<int>& order, const std::string& list) {
    std::istringstream in(list);
    std::vector<std::string> patterns;
    for (std::string p; in >> p;) patterns.push_back(p);
    if (patterns.empty()) return;
    // Only an asterisk followed by a blank reverses the placing, and it is then dropped as a word;
    // a lone * or a word such as *isr stays an ordinary pattern.
    const bool matchesLast = list.size() >= 2 && list[0] == '*' && list[1] == ' ';
    if (matchesLast) patterns.erase(patterns.begin());
    std::vector<int> placed, rest = order;
    // Each pattern takes its matches from what the earlier ones left, in sorted order, so no entry
    // is placed twice. For a1 b1 c1 a2 the list b* a* gives b1 a1 a2 c1, and with the leading
    // asterisk c1 b1 a1 a2.
    for (const std::string& p : patterns) {
        std::vector<int> keep;
        for (int i : rest) {
            if (SYM_MatchWildcard(p.c_str(), Visible(c.entries[static_cast<std::size_t>(i)]).c_str()) == 0) placed.push_back(i);
            else keep.push_back(i);
        }
        rest = std::move(keep);
    }
    order = matchesLast ? rest : placed;
    order.insert(order.end(), matchesLast ? placed.begin() : rest.begin(), matchesLast ? placed.end() : rest.end());
}

// Walks the tree depth first in the order of sorted. What lies under a collapsed entry goes to
// hidden instead of being dropped, because the caller takes an entry found in neither list for one
// that lost its parent.
void AddSubtree(StatContext& c, const std::vector<int>& sorted, int parent, std::vector<int>& out, std::vector<int>& hidden, bool visible) {
    bool any = false;
    for (int i : sorted) {
        if (c.entries[static_cast<std::size_t>(i)].treeParent != parent) continue;
        any = true;
        (visible ? out : hidden).push_back(i);
        StatEntry& e = c.entries[static_cast<std::size_t>(i)];
        AddSubtree(c, sorted, i, out, hidden, visible && e.treeState != STAT_COLLAPSED);
    }
    // Only children still in sorted count, so an entry whose children were all merged away becomes
    // a leaf too.
    if (!any && parent >= 0) c.entries[static_cast<std::size_t>(parent)].treeState = STAT_LEAF;
}

}  // namespace

StatSettings& TRACE_StatSettings() { return g_settings; }

void TRACE_SortStatEntries(StatContext& c) {
    std::vector<int> order;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const StatEntry& e = c.entries[i];
        if (e.mergedInto >= 0 || (c.linkage && e.count == 0)) continue;
        order.push_back(static_cast<int>(i));
    }
    const StatSettings& settings = c.sort ? *c.sort : g_settings;
    const std::uint8_t mode = settings.sortMode;
    // The patterns come after the sort, since they keep the order they find within each group.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return Less(c, a, b, mode); });
    ApplyPatterns(c, order, settings.pattern);
    if (c.kind == STAT_TREE) {
        std::vector<int> visible, hidden;
        AddSubtree(c, order, -1, visible, hidden, true);
        // Entries whose parent went (merged away) are roots of their own.
        for (int i : order)
            if (std::find(visible.begin(), visible.end(), i) == visible.end() &&
                std::find(hidden.begin(), hidden.end(), i) == hidden.end())
                visible.push_back(i);
        order = visible;
        for (std::size_t k = 0; k < order.size(); ++k) {
            StatEntry& e = c.entries[static_cast<std::size_t>(order[k])];
            // Siblings are linked in display order, so this is done last; -1 marks the last
            // visible one of its parent and task.
            e.nextSibling = -1;
            for (std::size_t j = k + 1; j < order.size(); ++j)
                if (c.entries[static_cast<std::size_t>(order[j])].treeParent == e.treeParent &&
                    c.entries[static_cast<std::size_t>(order[j])].task == e.task) {
                    e.nextSibling = order[j];
                    break;
                }
        }
    }
    c.order = std::move(order);
}
