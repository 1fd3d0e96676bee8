// Var.TABle and Var.CHAIN: an array element by element, or a linked list followed through its
// link member, one row per element with its index in the window's fixed column; the further
// expressions mark the elements a pointer or an index designates.
#include <cstdio>
#include <cstring>

#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_print.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"
#include "hll/hll_varwin_internal.h"
#include "platform/clock.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kIndexEnd = 29;   // the index column ends here; the separator cell follows
constexpr std::uint32_t kBaseAttribute = 0x4000;
constexpr std::uint32_t kChainWalkMs = 50;
constexpr std::uint8_t kMarker1 = 4, kMarker2 = 5;
constexpr std::uint8_t kColumnSeparator = 29;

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

// "0x" and the index in hex, " (" and the index in decimal ")", ending before the separator.
void PrintIndex(int line, std::int64_t index) {
    char hex[24], text[64];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(index));
    std::snprintf(text, sizeof text, "0x%s%s (%lld)", hex[0] > '9' ? "0" : "", hex, static_cast<long long>(index));
    WIN_SelectOutputArea(2);
    WIN_SetAttribute(kBaseAttribute);
    const int n = static_cast<int>(std::strlen(text));
    WIN_SetPosition(kIndexEnd - n > 0 ? kIndexEnd - n : 0, line);
    WIN_PutString(text);
    WIN_SetPosition(kIndexEnd, line);
    WIN_PutChar(kColumnSeparator);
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

// The markers of the entries from `first` on whose pointer is the element's address or whose
// integer is its index.
void PrintMarkers(const VarWindow& v, int first, std::uint32_t address, std::int64_t index) {
    for (int i = first; i < v.count; ++i) {
        const VarEntry& e = *v.slots[static_cast<std::size_t>(i)];
        bool hit = false;
        const int column = WIN_Output().column, line = WIN_Output().line;
        WithValue(e, [&](HllValue* m) {
            HllType* t = HLL_Resolve(m->type);
            if (!t) return;
            const std::int64_t n = HLL_ValueObjectToInt64(m);
            hit = t->typeKind == HK_POINTER ? static_cast<std::uint32_t>(n) == address : t->size <= 4 && n == index;
        });
        WIN_SetPosition(column, line);
        if (!hit) continue;
        WIN_SetAttribute(kBaseAttribute);
        WIN_PutChar(' ');
        WIN_PutChar(kMarker1);
        WIN_PutChar(kMarker2);
        WIN_PutChar(' ');
        WIN_PutString(e.text.c_str());
    }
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
    int rows = 0;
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
        rows = upper - lower + 1;
        WIN_SelectOutputArea(3);
        const int top = WIN_Output().clipTop, bottom = WIN_Output().clipBottom;
        for (int r = top; r <= bottom && r < rows; ++r) {
            HllValue* e = HLL_CopyValue(a);
            e->type = element;
            e->size = static_cast<std::int32_t>(element->size);
            e->offset = a->offset + offset + r * e->size;
            e->stale = 1;
            PrintIndex(r, lower + r);
            HLL_CurrentFormat() = array.format;
            PrintElement(e, r);
            PrintMarkers(v, 1, a->address + static_cast<std::uint32_t>(e->offset), lower + r);
        }
    });
    w->contentHeight = rows;
    return 1;
}

int HLL_DrawChainWindow(WindowRecord* w, VarWindow& v) {
    if (v.count < 2) {
        BodyText("?too few arguments?");
        return 1;
    }
    HllType* type = nullptr;
    std::uint32_t head = 0, accessClass = 0, link = 0;
    int linkSize = 0;
    const bool ok = WithValue(*v.slots[0], [&](HllValue* h) {
        type = h->type;
        head = h->address + static_cast<std::uint32_t>(h->offset);
        accessClass = h->accessClass;
    }) && WithValue(*v.slots[1], [&](HllValue* l) {
        link = l->address + static_cast<std::uint32_t>(l->offset);
        linkSize = l->size;
    });
    if (!ok || !type) return 1;
    if (link < head || link >= head + HLL_Resolve(type)->size) {
        BodyText("?second not member of first?");
        return 1;
    }
    if (linkSize > 4) {
        BodyText("?second not pointer?");
        return 1;
    }
    WIN_SelectOutputArea(3);
    const int top = WIN_Output().clipTop, bottom = WIN_Output().clipBottom;
    const std::uint32_t started = PLAT_Clock().TickMs();
    int row = 0;
    std::uint32_t address = head;
    const std::uint32_t offset = link - head;
    const VarEntry& first = *v.slots[0];
    while (address && row <= bottom && PLAT_Clock().TickMs() - started <= kChainWalkMs) {
        std::uint32_t next = 0;
        const bool read = WithValue(first, [&](HllValue*) {
            HllValue* element = HLL_NewMemoryValue(type, address, accessClass);
            if (row >= top) {
                PrintIndex(row, row);
                HLL_CurrentFormat() = first.format;
                PrintElement(element, row);
            }
            HllValue* l = HLL_NewMemoryValue(HLL_Resolve(type), address, accessClass);
            l->offset = static_cast<std::int32_t>(offset);
            l->size = linkSize;
            l->type = HLL_NewPointerTypeSized(HLL_Resolve(type), linkSize);
            next = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(l));
        });
        if (!read) break;
        if (row >= top) PrintMarkers(v, 2, address, row);
        address = next;
        ++row;
    }
    w->contentHeight = row + (address ? 1 : 0);
    return 1;
}
