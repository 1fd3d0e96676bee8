// The sorts of the indexes: presorted-run detection and merging for nearly sorted input, a radix
// sort by address, and a three-way quicksort that keeps runs of equal keys together.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/timing.h"
#include "sym/sym_internal.h"

namespace {

inline std::uint32_t Start(const void* item) {
    std::uint32_t v;
    std::memcpy(&v, item, sizeof v);
    return v;
}

// Address order with the tie-break for equal starts.
struct AddressLess {
    SymTieBreak tie;
    int operator()(const void* a, const void* b) const {
        const std::uint32_t sa = Start(a), sb = Start(b);
        if (sa != sb) return sa < sb ? -1 : 1;
        return tie ? tie(a, b) : 0;
    }
};
struct GenericLess {
    SymCompare cmp;
    int operator()(const void* a, const void* b) const { return cmp(a, b); }
};

std::uint32_t g_pollCounter = 0;
void Poll() {
    if (++g_pollCounter % 100000 == 0) HOST_RefreshDisplay();
}

// Iterative three-way quicksort: equal elements gather at both ends and are swapped to the middle.
template <class Cmp>
void ThreeWaySort(void** a, std::uint32_t n, Cmp cmp) {
    struct Range {
        std::int64_t lo, hi;
    };
    std::vector<Range> stack;
    stack.push_back({0, static_cast<std::int64_t>(n) - 1});
    while (!stack.empty()) {
        Range r = stack.back();
        stack.pop_back();
        while (r.hi > r.lo) {
            const std::int64_t len = r.hi - r.lo + 1;
            if (len == 2) {
                if (cmp(a[r.lo], a[r.hi]) > 0) std::swap(a[r.lo], a[r.hi]);
                break;
            }
            if (len <= 16) {
                for (std::int64_t i = r.lo + 1; i <= r.hi; ++i) {
                    void* v = a[i];
                    std::int64_t j = i - 1;
                    while (j >= r.lo && cmp(a[j], v) > 0) {
                        a[j + 1] = a[j];
                        --j;
                    }
                    a[j + 1] = v;
                }
                break;
            }
            std::int64_t mid = r.lo + len / 2;
            if (len > 100) {
                // Median of the quarter, the middle and the last element.
                std::int64_t q = r.lo + len / 4, l = r.hi;
                if (cmp(a[q], a[mid]) > 0) std::swap(q, mid);
                if (cmp(a[mid], a[l]) > 0) {
                    mid = l;
                    if (cmp(a[q], a[mid]) > 0) mid = q;
                }
            }
            void* pivot = a[mid];
            std::swap(a[mid], a[r.lo]);
            // Three-way partition: below [lo, lt), equal [lt, gt], above (gt, hi].
            std::int64_t lt = r.lo, gt = r.hi, i = r.lo + 1;
            while (i <= gt) {
                Poll();
                const int c = cmp(a[i], pivot);
                if (c < 0) std::swap(a[lt++], a[i++]);
                else if (c > 0) std::swap(a[i], a[gt--]);
                else ++i;
            }
            const std::int64_t j = lt - 1;
            i = gt + 1;
            Range left{r.lo, j}, right{i, r.hi};
            if (left.hi - left.lo > right.hi - right.lo) {
                stack.push_back(left);
                r = right;
            } else {
                stack.push_back(right);
                r = left;
            }
        }
    }
}

// Address order in time linear in the count: a stable radix sort of the starts (a byte a pass, passes
// in which every start has the same byte skipped), then the tie-break within each group of equal
// starts.
void RadixSortByAddress(void** a, std::uint32_t n, SymTieBreak tie) {
    struct Keyed {
        std::uint32_t start;
        void* item;
    };
    std::vector<Keyed> from(n), to(n);
    for (std::uint32_t i = 0; i < n; ++i) from[i] = {Start(a[i]), a[i]};
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t at[256] = {};
        for (const Keyed& k : from) ++at[(k.start >> shift) & 0xFF];
        if (at[(from[0].start >> shift) & 0xFF] == n) continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& c : at) {
            const std::uint32_t count = c;
            c = sum;
            sum += count;
        }
        for (const Keyed& k : from) to[at[(k.start >> shift) & 0xFF]++] = k;
        from.swap(to);
        g_pollCounter += n;
        if (g_pollCounter >= 100000) {
            g_pollCounter = 0;
            HOST_RefreshDisplay();
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) a[i] = from[i].item;
    if (!tie) return;
    for (std::uint32_t i = 0; i < n;) {
        std::uint32_t j = i + 1;
        while (j < n && from[j].start == from[i].start) ++j;
        if (j - i > 1) ThreeWaySort(a + i, j - i, GenericLess{tie});
        i = j;
    }
}

}  // namespace

int SYM_FindSortedRuns(void** array, std::uint32_t count, SymRun* runs, int maxRuns, SymTieBreak tie) {
    if (count == 0) return 0;
    int n = 0;
    std::uint32_t first = 0;
    for (std::uint32_t i = 1; i <= count; ++i) {
        bool continues = false;
        if (i < count) {
            const std::uint32_t p = Start(array[i - 1]), c = Start(array[i]);
            continues = (p < c && static_cast<std::uint64_t>(c) <= static_cast<std::uint64_t>(p) + 100) ||
                        (p == c && (!tie || tie(array[i - 1], array[i]) <= 0));
        }
        if (!continues) {
            if (first == 0 && i == count) return 0;
            if (n >= maxRuns) return -1;
            runs[n++] = SymRun{first, i - first};
            first = i;
        }
    }
    return n;
}

int SYM_MergeSortedRuns(void** array, std::uint32_t count, SymRun* runs, int nRuns, SymTieBreak tie) {
    std::sort(runs, runs + nRuns, [&](const SymRun& x, const SymRun& y) {
        const std::uint32_t a = Start(array[x.first]), b = Start(array[y.first]);
        if (a != b) return a < b;
        return x.first < y.first;
    });
    for (int k = 1; k < nRuns; ++k) {
        void* prevLast = array[runs[k - 1].first + runs[k - 1].count - 1];
        void* first = array[runs[k].first];
        const std::uint32_t pl = Start(prevLast), f = Start(first);
        if (f < pl) return -1;
        if (f == pl && tie && tie(prevLast, first) > 0) return -1;
    }
    void** tmp = static_cast<void**>(std::malloc(sizeof(void*) * (count ? count : 1)));
    if (!tmp) return -1;
    std::uint32_t at = 0;
    for (int k = 0; k < nRuns; ++k) {
        std::memcpy(tmp + at, array + runs[k].first, sizeof(void*) * runs[k].count);
        at += runs[k].count;
    }
    std::memcpy(array, tmp, sizeof(void*) * count);
    std::free(tmp);
    return 0;
}

void SYM_SortArrayByAddress(void** array, std::uint32_t count, SymTieBreak tie) {
    if (count > 1) RadixSortByAddress(array, count, tie);
}

int SYM_IsUnsortedByAddress(void** array, std::uint32_t count, SymTieBreak tie) {
    AddressLess cmp{tie};
    for (std::uint32_t i = 1; i < count; ++i)
        if (cmp(array[i - 1], array[i]) > 0) return 1;
    return 0;
}

void SYM_QuickSort(void** array, std::uint32_t count, SymCompare compare) {
    if (count > 1) ThreeWaySort(array, count, GenericLess{compare});
}

int SYM_IsUnsorted(void** array, std::uint32_t count, SymCompare compare) {
    for (std::uint32_t i = 1; i < count; ++i)
        if (compare(array[i - 1], array[i]) > 0) return 1;
    return 0;
}

void SYM_SortAddressArray(void** array, std::uint32_t count, SymTieBreak tie, int maxRunsCap) {
    if (count < 2) return;
    int maxRuns = static_cast<int>(count / 50);
    if (maxRuns > maxRunsCap) maxRuns = maxRunsCap;
    std::vector<SymRun> runs(static_cast<std::size_t>(maxRuns > 0 ? maxRuns : 1));
    const int n = SYM_FindSortedRuns(array, count, runs.data(), maxRuns, tie);
    if (n == 0) return;
    if (n > 0 && SYM_MergeSortedRuns(array, count, runs.data(), n, tie) == 0) return;
    SYM_SortArrayByAddress(array, count, tie);
}

void SYM_SortByAddress(std::uint32_t count, SymbolItem** head, SymbolItem** tail, SymTieBreak tie) {
    std::vector<void*> a;
    a.reserve(count);
    for (SymbolItem* it = *head; it && a.size() < count; it = it->next) a.push_back(it);
    const auto n = static_cast<std::uint32_t>(a.size());
    if (n == 0) {
        if (tail) *tail = nullptr;
        return;
    }
    // Sortedness is checked from both ends before the sort.
    bool sorted = true;
    for (std::uint32_t i = 1, j = n - 1; sorted && i <= j; ++i, --j) {
        AddressLess less{tie};
        sorted = less(a[i - 1], a[i]) <= 0 && less(a[j - 1], a[j]) <= 0;
        if (j == 0) break;
    }
    if (!sorted) SYM_SortArrayByAddress(a.data(), n, tie);
    for (std::uint32_t i = 0; i < n; ++i)
        static_cast<SymbolItem*>(a[i])->next = i + 1 < n ? static_cast<SymbolItem*>(a[i + 1]) : nullptr;
    *head = static_cast<SymbolItem*>(a[0]);
    if (tail) *tail = static_cast<SymbolItem*>(a[n - 1]);
}
