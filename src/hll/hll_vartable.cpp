// Var.TABle and Var.CHAIN: an array element by element, or a linked list followed through its
// link member, one row per element with its index in the window's fixed column; the further
// expressions mark the elements a pointer or an index designates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/timing.h"
#include "debug/address.h"
#include "debug/device.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_print.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"
#include "hll/hll_varwin.h"
#include "hll/hll_varwin_internal.h"
#include "hll/view_hooks.h"
#include "platform/clock.h"
#include "win/form.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr int kIndexEnd = 29;   // the index column ends here; the separator cell follows
constexpr std::uint32_t kBaseAttribute = 0x4000;
constexpr std::uint32_t kChainWalkMs = 50;     // Auto, a drawing
constexpr std::uint32_t kChainScanMs = 5000;   // Full and Partial
constexpr int kScanAuto = 0, kScanPartial = 1;   // and 2, Full
constexpr std::uint32_t kCompressMs = 50;
constexpr std::uint8_t kMarker1 = 4, kMarker2 = 5;
constexpr std::uint8_t kColumnSeparator = 29;
constexpr std::uint8_t kArtificial = 0x10;
constexpr const char* kIndexTitle = "index";


HllValue* Result() { return static_cast<HllValue*>(HLL_Current()->result); }

// Evaluates an entry and runs `use` on its value; false on an error.
template <class F>
bool WithValue(const VarEntry& e, F&& use) {
    HLL_CurrentFormat() = e.format;
    HLL_SetOwningFormat(const_cast<VarFormat*>(&e.format));
    return HLL_RunExpression(e.text.c_str(), e.text.size(), e.format.sw[VF_OPEN], [&] {
               HLL_ParseAndEvaluateLvalue();
               use(Result());
           }) == 1;
}

// A text right-aligned in the index column, then the column's separator.
void PrintIndexText(int line, const char* text) {
    WIN_SelectOutputArea(2);
    WIN_SetAttribute(kBaseAttribute);
    const int n = static_cast<int>(std::strlen(text));
    WIN_SetPosition(kIndexEnd - n > 0 ? kIndexEnd - n : 0, line);
    WIN_PutString(text);
    WIN_SetPosition(kIndexEnd, line);
    WIN_PutChar(kColumnSeparator);
}

// "0x" and the index in hex, " (" and the index in decimal ")", ending before the separator.
void PrintIndex(int line, std::int64_t index) {
    char hex[24], text[64];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(index));
    std::snprintf(text, sizeof text, "0x%s%s (%lld)", hex[0] > '9' ? "0" : "", hex, static_cast<long long>(index));
    PrintIndexText(line, text);
}

// The element's value at the row, from column 0 of the body (the markers of the tree before it).
void PrintElement(HllValue* element, int line) {
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kBaseAttribute);
    WIN_SetPosition(HLL_CurrentFormat().sw[VF_TREE] ? 2 : 0, line);
    HLL_SetColours(HLL_WindowColours());
    HLL_BeginValueLine();
    HLL_PrintFormattedValue(element);
}

// The parts of an element that a fixed table shows in columns: the members of a structure (the
// artificial ones only with HIdden), else the element itself under the entry's text.
std::vector<std::pair<std::string, HllValue*>> Columns(HllValue* element, const std::string& text) {
    std::vector<std::pair<std::string, HllValue*>> out;
    HllType* t = HLL_Resolve(element->type);
    if (t && (t->typeKind == HK_STRUCT || t->typeKind == HK_UNION)) {
        const auto* members = static_cast<const HllMember*>(t->kindData);
        const HllClassHeader* h = SYM_ClassHeader(t);
        for (int i = h ? h->baseCount : 0; i < static_cast<int>(t->count & 0xFFFF); ++i) {
            if ((members[i].attributes & kArtificial) && !HLL_CurrentFormat().sw[VF_HIDDEN]) continue;
            out.emplace_back(std::string(members[i].name ? members[i].name : "", members[i].nameLength),
                             HLL_MemberByIndex(element, i));
        }
    }
    if (out.empty()) out.emplace_back(text, element);
    return out;
}

// A fixed table's row: each column behind its separator cell at the column the first row of the
// drawing measured (as wide as its value or its title); the first row measures them anew.
void PrintFixedRow(VarWindow& v, HllValue* element, int line, bool measure, const std::string& text) {
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kBaseAttribute);
    HLL_SetColours(HLL_WindowColours());
    if (measure) {
        v.columnStart.clear();
        v.columnTitle.clear();
    }
    int next = 0;
    const auto columns = Columns(element, text);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int start = measure || k >= v.columnStart.size() ? next : v.columnStart[k];
        WIN_SetPosition(start, line);
        WIN_PutChar(kColumnSeparator);
        HLL_BeginValueLine();
        HLL_PrintFormattedValue(columns[k].second);
        const int end = WIN_Output().column;
        if (measure) {
            const int width = std::max(end - start - 1, static_cast<int>(columns[k].first.size()) + 1);
            v.columnStart.push_back(start);
            v.columnTitle.push_back(" " + columns[k].first);
            next = start + 1 + width + 1;
        } else {
            next = std::max(end, k + 1 < v.columnStart.size() ? v.columnStart[k + 1] : end);
        }
    }
    WIN_SetPosition(std::max(next, WIN_Output().column), line);
}

// The header line of a fixed table: "index" over the index column, then each column's title
// behind its separator cell.
void PrintFixedHeader(const WindowRecord* w, const VarWindow& v) {
    const int line = w->maxHeaderLines - 1;
    WIN_SelectOutputArea(0);
    WIN_SetAttribute(kBaseAttribute);
    WIN_SetPosition(kIndexEnd - static_cast<int>(std::strlen(kIndexTitle)), line);
    WIN_PutString(kIndexTitle);
    WIN_SetPosition(kIndexEnd, line);
    WIN_PutChar(kColumnSeparator);
    WIN_SelectOutputArea(1);
    WIN_SetAttribute(kBaseAttribute);
    WIN_ClearArea();
    for (std::size_t k = 0; k < v.columnStart.size(); ++k) {
        WIN_SetPosition(v.columnStart[k], line);
        WIN_PutChar(kColumnSeparator);
        WIN_PutString(v.columnTitle[k].c_str());
    }
}

// The element of a row, plain or in the fixed table's columns.
void PrintRow(VarWindow& v, const VarEntry& first, HllValue* element, int line, bool* measured) {
    HLL_CurrentFormat() = first.format;
    if (!v.fixed) {
        PrintElement(element, line);
        return;
    }
    PrintFixedRow(v, element, line, !*measured, first.text);
    *measured = true;
}

// The span of elements a row stands for: one, or a run of equal ones in a compressed table.
struct RowSpan {
    std::uint32_t address, end;   // the first element's address and the address behind the last
    std::int64_t first, last;     // their indexes
};

// The markers of the entries from `first` on whose pointer lies in the row's elements or whose
// integer is one of its indexes; in a compressed row with the value when it is not the first.
void PrintMarkers(const VarWindow& v, int first, const RowSpan& span) {
    for (int i = first; i < v.count; ++i) {
        const VarEntry& e = *v.slots[static_cast<std::size_t>(i)];
        bool hit = false, pointer = false;
        std::int64_t n = 0;
        const int column = WIN_Output().column, line = WIN_Output().line;
        WithValue(e, [&](HllValue* m) {
            HllType* t = HLL_Resolve(m->type);
            if (!t) return;
            n = HLL_ValueObjectToInt64(m);
            pointer = t->typeKind == HK_POINTER;
            const auto at = static_cast<std::uint32_t>(n);
            hit = pointer ? (span.last == span.first ? at == span.address : at >= span.address && at < span.end)
                          : t->size <= 4 && n >= span.first && n <= span.last;
        });
        WIN_SetPosition(column, line);
        if (!hit) continue;
        WIN_SetAttribute(kBaseAttribute);
        WIN_PutChar(' ');
        WIN_PutChar(kMarker1);
        WIN_PutChar(kMarker2);
        WIN_PutChar(' ');
        WIN_PutString(e.text.c_str());
        char value[32] = "";
        if (pointer && static_cast<std::uint32_t>(n) != span.address)
            std::snprintf(value, sizeof value, " = 0x%08X", static_cast<unsigned>(n));
        else if (!pointer && n != span.first)
            std::snprintf(value, sizeof value, " = %lld", static_cast<long long>(n));
        WIN_PutString(value);
    }
}

// "0x" first ".." "0x" last, " (" first ".." last ")": the index column of a compressed row.
void PrintRange(int line, std::int64_t first, std::int64_t last) {
    char text[96];
    std::snprintf(text, sizeof text, "0x%llX..0x%llX (%lld..%lld)", static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(last), static_cast<long long>(first), static_cast<long long>(last));
    PrintIndexText(line, text);
}

// Goes on with the search for runs of equal elements for at most 50 ms; true when every element
// belongs to a run. A run starts again after each change of the target.
template <class ElementAt>
bool FindRuns(VarWindow& v, int count, int size, ElementAt&& elementAt) {
    if (v.runsChanges != EMU_TargetChangeCount()) {
        v.runs.clear();
        v.runsNext = 0;
        v.runOpen = false;
        v.runsChanges = EMU_TargetChangeCount();
    }
    const std::uint32_t started = PLAT_Clock().TickMs();
    std::vector<std::uint8_t> first;
    while (v.runsNext < count) {
        // A run the last drawing left open goes on from its first element's bytes.
        const int i = v.runOpen ? v.runs.back().first : v.runsNext;
        const std::uint8_t* bytes = size <= HLL_CACHE_SIZE ? HLL_ValueBytes(elementAt(i), 0, size) : nullptr;
        if (!v.runOpen) v.runs.emplace_back(i, i);
        v.runOpen = false;
        int j = v.runs.back().second + 1;
        if (bytes) {
            first.assign(bytes, bytes + size);
            for (; j < count; ++j) {
                if (PLAT_Clock().TickMs() - started > kCompressMs) {
                    v.runs.back().second = j - 1;
                    v.runsNext = j;
                    v.runOpen = true;
                    return false;
                }
                const std::uint8_t* next = HLL_ValueBytes(elementAt(j), 0, size);
                if (!next || std::memcmp(next, first.data(), static_cast<std::size_t>(size)) != 0) break;
            }
        }
        v.runs.back().second = j - 1;
        v.runsNext = j;
        if (v.runsNext < count && PLAT_Clock().TickMs() - started > kCompressMs) return false;
    }
    return true;
}

// A chain: the head element's type and address, and the link member's offset and size in it.
struct ChainShape {
    HllType* type = nullptr;
    std::uint32_t head = 0, accessClass = 0, offset = 0;
    int linkSize = 0;
};

// The chain of the first two entries; the text that stands in the body when they make none.
const char* ShapeOf(const VarWindow& v, ChainShape* s) {
    if (v.count < 2) return "?too few arguments?";
    std::uint32_t link = 0;
    const bool ok = WithValue(*v.slots[0], [&](HllValue* h) {
        s->type = h->type;
        s->head = h->address + static_cast<std::uint32_t>(h->offset);
        s->accessClass = h->accessClass;
    }) && WithValue(*v.slots[1], [&](HllValue* l) {
        link = l->address + static_cast<std::uint32_t>(l->offset);
        s->linkSize = l->size;
    });
    if (!ok || !s->type) {
        s->type = nullptr;
        return nullptr;
    }
    if (link < s->head || link >= s->head + HLL_Resolve(s->type)->size) return "?second not member of first?";
    if (s->linkSize > 4) return "?second not pointer?";
    s->offset = link - s->head;
    return nullptr;
}

// The link of the element at the address, read as a pointer to the element's type whatever its
// declared type (inside an HLL run).
std::uint32_t LinkOf(const ChainShape& s, std::uint32_t address) {
    HllValue* l = HLL_NewMemoryValue(HLL_Resolve(s.type), address, s.accessClass);
    l->offset = static_cast<std::int32_t>(s.offset);
    l->size = s.linkSize;
    l->type = HLL_NewPointerTypeSized(HLL_Resolve(s.type), s.linkSize);
    return static_cast<std::uint32_t>(HLL_ValueObjectToInt64(l));
}

void BodyText(const char* text) {
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kBaseAttribute);
    WIN_SetPosition(0, 0);
    WIN_PutString(text);
}

}  // namespace

int HLL_DrawTableWindow(WindowRecord* w, VarWindow& v) {
    if (v.count < 1) return 1;
    const VarEntry& array = *v.slots[0];
    int rows = 0, result = 1;
    WithValue(array, [&](HllValue* a) {
        HllType* t = HLL_Resolve(a->type);
        if (!t || (t->typeKind != HK_ARRAY && t->typeKind != HK_EXTRACT)) return;
        const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
        int lower = b->lower, upper = b->upper, offset = 0;
        HllType* element = HLL_Resolve(b->element);
        if (!element) return;
        if (t->typeKind == HK_EXTRACT) {
            const auto* x = static_cast<const HllExtractBounds*>(t->kindData);
            offset = (x->first - x->lower) * static_cast<int>(element->size);
            lower = x->first;
            upper = x->last;
        }
        const int count = upper - lower + 1;
        v.tableLower = lower;
        v.tableCount = count;
        v.rangeStart = AddressValue{a->address + static_cast<std::uint32_t>(a->offset + offset), a->accessClass};
        v.rangeBytes = static_cast<std::uint32_t>(count) * element->size;
        auto elementAt = [&](int k) {
            HllValue* e = HLL_CopyValue(a);
            e->type = element;
            e->size = static_cast<std::int32_t>(element->size);
            e->offset = a->offset + offset + k * e->size;
            e->stale = 1;
            return e;
        };
        WIN_SelectOutputArea(3);
        const int top = WIN_Output().clipTop, bottom = WIN_Output().clipBottom;
        bool measured = false;
        if (!v.compress) {
            rows = count;
            for (int r = top; r <= bottom && r < rows; ++r) {
                HllValue* e = elementAt(r);
                PrintIndex(r, lower + r);
                PrintRow(v, array, e, r, &measured);
                const std::uint32_t at = a->address + static_cast<std::uint32_t>(e->offset);
                PrintMarkers(v, 1, RowSpan{at, at + element->size, lower + r, lower + r});
            }
            return;
        }
        const bool complete = FindRuns(v, count, static_cast<int>(element->size), elementAt);
        rows = static_cast<int>(v.runs.size()) + (complete ? 0 : 1);
        for (int r = top; r <= bottom && r < rows; ++r) {
            if (r == static_cast<int>(v.runs.size())) {
                // Not searched yet: the search goes on at the next drawing.
                PrintIndex(r, lower + v.runsNext);
                WIN_SelectOutputArea(3);
                WIN_SetPosition(0, r);
                WIN_PutString("...");
                result = 3;
                break;
            }
            const auto [first, last] = v.runs[static_cast<std::size_t>(r)];
            HllValue* e = elementAt(first);
            if (first == last) PrintIndex(r, lower + first);
            else PrintRange(r, lower + first, lower + last);
            PrintRow(v, array, e, r, &measured);
            const std::uint32_t at = a->address + static_cast<std::uint32_t>(e->offset);
            PrintMarkers(v, 1, RowSpan{at, at + element->size * static_cast<std::uint32_t>(last - first + 1), lower + first, lower + last});
        }
    });
    if (v.fixed) PrintFixedHeader(w, v);
    w->contentHeight = rows;
    return result;
}

int HLL_DrawChainWindow(WindowRecord* w, VarWindow& v) {
    v.shownRows.clear();
    ChainShape shape;
    if (const char* error = ShapeOf(v, &shape)) {
        BodyText(error);
        return 1;
    }
    if (!shape.type) return 1;
    v.rangeStart = AddressValue{shape.head, shape.accessClass};
    v.linkOffset = shape.offset;
    if (v.resumeChanges != EMU_TargetChangeCount()) {
        v.resumeIndex = 0;
        v.resumeChanges = EMU_TargetChangeCount();
    }
    WIN_SelectOutputArea(3);
    const int top = WIN_Output().clipTop, bottom = WIN_Output().clipBottom;
    // Auto walks a slice a drawing and goes on from where an earlier one stopped, when that lies
    // above the window; Full walks from the head and Partial from its own start, for longer.
    int row = 0;
    std::uint32_t address = shape.head;
    if (v.scanMode == kScanPartial) {
        row = v.partialIndex;
        address = v.partialAddress;
    } else if (v.scanMode == kScanAuto && v.resumeIndex > 0 && v.resumeIndex <= top) {
        row = v.resumeIndex;
        address = v.resumeAddress;
    }
    const std::uint32_t limit = v.scanMode == kScanAuto ? kChainWalkMs : kChainScanMs;
    const std::uint32_t started = PLAT_Clock().TickMs();
    const VarEntry& first = *v.slots[0];
    bool measured = false, interrupted = false;
    v.shownTop = top;
    while (address && row <= bottom) {
        if (PLAT_Clock().TickMs() - started > limit) {
            interrupted = true;
            break;
        }
        std::uint32_t next = 0;
        const bool read = WithValue(first, [&](HllValue*) {
            if (row >= top) {
                PrintIndex(row, row);
                PrintRow(v, first, HLL_NewMemoryValue(shape.type, address, shape.accessClass), row, &measured);
            }
            next = LinkOf(shape, address);
        });
        if (!read) break;
        if (row >= top) {
            PrintMarkers(v, 2, RowSpan{address, address + 1, row, row});
            v.shownRows.push_back(address);
        }
        address = next;
        ++row;
    }
    if (interrupted) {
        // Cut inside the window, the next drawing starts again at its first row: going on behind
        // it would leave the window's top to a walk from the head.
        const bool inside = row > top && !v.shownRows.empty();
        v.resumeIndex = inside ? top : row;
        v.resumeAddress = inside ? v.shownRows.front() : address;
        // Rows not reached yet stand as their index and "...", until a later pass gets there.
        for (int r = std::max(row, top); r <= bottom; ++r) {
            PrintIndex(r, r);
            WIN_SelectOutputArea(3);
            WIN_SetPosition(0, r);
            WIN_PutString("...");
        }
        if (v.fixed) PrintFixedHeader(w, v);
        w->contentHeight = bottom + 2;
        return 3;
    }
    if (v.fixed) PrintFixedHeader(w, v);
    w->contentHeight = row + (address ? 1 : 0);
    return 1;
}

std::string HLL_ChainElementText(const VarWindow& v, int row) {
    const int k = row - v.shownTop;
    if (v.count < 1 || k < 0 || k >= static_cast<int>(v.shownRows.size())) return {};
    std::string type;
    WithValue(*v.slots[0], [&](HllValue* h) {
        if (const HllType* t = HLL_Resolve(h->type); t && t->name) type.assign(t->name, t->nameLength);
    });
    if (type.empty()) return {};
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(v.shownRows[static_cast<std::size_t>(k)]));
    if (HLL_PascalLike()) return "(^" + type + "(" + (hex[0] > '9' ? "0" : "") + hex + "H)^)";
    return "(*(" + type + "*)0x" + hex + ")";
}

namespace {

// The table and chain headers: an index to go to, the first and the last element, the search,
// Compress (tables) or the scan mode (chains), and where an interrupted drawing goes on.
enum Role : std::int32_t { kIndex = 1, kFirst, kLast, kFind, kCompress, kScanLabel, kScan, kResume };
constexpr const char* kScanNames[] = {"Auto", "Partial", "Full"};
constexpr int kLastElement = 0x7FFFFFFF;

// The row of an element's index in a table: its place (in a compressed one the run holding it);
// the last row for kLastElement.
int TableRowOf(const VarWindow& v, std::int64_t index) {
    if (index == kLastElement) return std::max(0, (v.compress ? static_cast<int>(v.runs.size()) : v.tableCount) - 1);
    const std::int64_t k = index - v.tableLower;
    if (!v.compress) return static_cast<int>(std::max<std::int64_t>(k, 0));
    for (std::size_t r = 0; r < v.runs.size(); ++r)
        if (k <= v.runs[r].second) return static_cast<int>(r);
    return static_cast<int>(v.runs.size());
}

// A chain is walked from its head to the element (the last one for kLastElement); the user can
// break the walk. The element reached is where the next drawing goes on.
int ChainSeek(VarWindow& v, std::int64_t index) {
    v.resumeIndex = 0;
    ChainShape shape;
    if (ShapeOf(v, &shape) || !shape.type) return 0;
    int row = 0;
    std::uint32_t address = shape.head;
    WithValue(*v.slots[0], [&](HllValue*) {
        while (address && row < index) {
            if (HOST_CheckBreak(0)) {
                HOST_ReportInterrupted();
                break;
            }
            const std::uint32_t next = LinkOf(shape, address);
            if (!next) break;
            address = next;
            ++row;
        }
    });
    v.resumeIndex = row;
    v.resumeAddress = address;
    v.resumeChanges = EMU_TargetChangeCount();
    return row;
}

void Seek(WindowRecord* w, VarWindow& v, std::int64_t index) {
    w->scrollLine = v.kind == HLL_VARWIN_CHAIN ? ChainSeek(v, index) : TableRowOf(v, index);
    w->changeFlags |= WIN_CH_REDRAW;
}

// Find: the memory find dialog over the table's array; for a chain the search command for the
// list from its head, to complete in the command line.
void Find(const VarWindow& v) {
    if (v.kind == HLL_VARWIN_TABLE) {
        if (!v.rangeBytes) return;
        const AddressValue end{v.rangeStart.offset + v.rangeBytes - 1, v.rangeStart.access};
        HLL_ViewHooks().openFindDialog(&v.rangeStart, &end);
        return;
    }
    char head[64] = {}, text[128];
    EMU_FormatAddress(head, v.rangeStart);
    std::snprintf(text, sizeof text, "D.CHAINFIND %s 0x%X ", head, static_cast<unsigned>(v.linkOffset));
    WIN_PromptCommandText("", text, -1);
}

// The scan mode chosen: Partial starts at the element on top of the window, shown by the title's
// brackets; Auto starts again from the head.
void ChooseScan(WindowRecord* w, VarWindow& v, int mode) {
    v.scanMode = mode;
    if (mode == kScanPartial) {
        v.partialIndex = v.shownTop;
        v.partialAddress = v.shownRows.empty() ? v.rangeStart.offset : v.shownRows.front();
        if (v.shownRows.empty()) v.partialIndex = 0;
        WIN_SetTitleBrackets();
    } else {
        WIN_ClearTitleBrackets();
    }
    if (mode == kScanAuto) v.resumeIndex = 0;
    w->changeFlags |= WIN_CH_REDRAW;
}

// Where an interrupted drawing goes on (a table's compression, a chain's walk); empty while none.
std::int64_t ResumeIndex(const VarWindow& v) {
    if (v.kind == HLL_VARWIN_CHAIN) return v.resumeIndex;
    return v.compress && v.runsNext < v.tableCount ? v.tableLower + v.runsNext : 0;
}

int HeaderField(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    VarWindow* vp = HLL_VarWindowOf(w);
    if (!vp) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    VarWindow& v = *vp;
    if (!buffer) return f->parameter == kCompress ? (v.compress ? 1 : 0) : 0;
    if (*state != 1) {
        *state = f->parameter == kIndex ? 0 : 3;   // the index field takes input, the rest only shows
        if (f->parameter == kIndex) {
            // The index of the top row.
            const std::int64_t top = v.kind == HLL_VARWIN_TABLE && v.compress && w->scrollLine < static_cast<int>(v.runs.size())
                                         ? v.tableLower + v.runs[static_cast<std::size_t>(w->scrollLine)].first
                                         : (v.kind == HLL_VARWIN_TABLE ? v.tableLower : 0) + w->scrollLine;
            if (v.hexIndex) return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "0x%llX", static_cast<unsigned long long>(top));
            return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%lld", static_cast<long long>(top));
        }
        if (f->parameter == kResume) {
            const std::int64_t at = ResumeIndex(v);
            return at ? std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%lld", static_cast<long long>(at)) : (buffer[0] = 0);
        }
        const char* text = f->parameter == kScan ? kScanNames[v.scanMode] : static_cast<const char*>(f->text);
        return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text);
    }
    switch (f->parameter) {
        case kIndex: {
            char* end = nullptr;
            const bool hex = buffer[0] == '0' && (buffer[1] == 'x' || buffer[1] == 'X');
            const long long n = std::strtoll(buffer, &end, hex ? 16 : 10);
            if (end == buffer || *end) break;   // not a number: the field shows the top index again
            v.hexIndex = hex;
            Seek(w, v, n);
            break;
        }
        case kFirst: Seek(w, v, v.kind == HLL_VARWIN_TABLE ? v.tableLower : 0); break;
        case kLast: Seek(w, v, kLastElement); break;
        case kFind: Find(v); break;
        case kCompress:
            v.compress = !v.compress;
            v.runs.clear();
            v.runsNext = 0;
            v.runOpen = false;
            w->scrollLine = 0;
            w->changeFlags |= WIN_CH_REDRAW;
            break;
        case kScan:
            for (int i = 0; i < 3; ++i)
                if (std::strcmp(buffer, kScanNames[i]) == 0) ChooseScan(w, v, i);
            break;
        default: break;
    }
    return 0;
}

constexpr FormField Item(int column, int right, std::intptr_t kind, Role role, std::uint32_t value, const char* text) {
    return WIN_HeaderField(column, right, kind, HeaderField, role, value, text);
}
constexpr std::uint32_t kIndexCapacity = 32;
constexpr std::uint32_t kResumeCapacity = 16;
const FormField kTableHeader[] = {
    Item(0, 15, 16, kIndex, kIndexCapacity, ""),
    Item(17, -1, 14, kFirst, 0, "[:FULLUP3D]"),
    Item(21, -1, 14, kLast, 0, "[:FULLDOWN3D]"),
    Item(25, -1, 14, kFind, 0, "[:FIND]Find..."),
    Item(35, -1, 12, kCompress, 0, "Compress"),
    Item(46, 57, 5, kResume, kResumeCapacity, ""),
    FormField{},
};
const FormField kChainHeader[] = {
    Item(0, 15, 16, kIndex, kIndexCapacity, ""),
    Item(17, -1, 14, kFirst, 0, "[:FULLUP3D]"),
    Item(21, -1, 14, kLast, 0, "[:FULLDOWN3D]"),
    Item(25, -1, 14, kFind, 0, "[:FIND]Find..."),
    Item(35, -1, 0, kScanLabel, 0, "Scan:"),
    Item(41, 49, 20, kScan, 0, "Full,Partial,Auto"),
    Item(51, 62, 5, kResume, kResumeCapacity, ""),
    FormField{},
};

}  // namespace

const FormField* HLL_TableHeaderForm() { return kTableHeader; }
const FormField* HLL_ChainHeaderForm() { return kChainHeader; }
