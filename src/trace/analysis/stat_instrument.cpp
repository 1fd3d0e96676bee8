/*
 * Keeps one process-wide pointer to the instrument in scope; a scope sets it and puts the earlier
 * one back, so scopes nest, and without one the queries fall back to the simulator's Analyzer.
 */
#include "trace/analysis/stat_instrument.h"
#include "trace/source.h"


#include <algorithm>
#include <memory>

namespace {
const StatInstrument* g_instrument = nullptr;
}  // namespace

StatInstrumentScope::StatInstrumentScope(const StatInstrument* instrument) : before(g_instrument) {
    g_instrument = instrument;
}
StatInstrumentScope::~StatInstrumentScope() { g_instrument = before; }

const StatInstrument* TRACE_StatInstrument() { return g_instrument; }

void TRACE_AppendStatItems(const std::vector<TraceItem>& items, std::vector<SearchTerm>* terms, std::vector<std::uint8_t>* widths) {
    for (const TraceItem& item : items) {
        if ((item.flags & TI_TIME) || !item.value) continue;
        terms->push_back(SearchTerm{SI_ITEM, 0, 0, std::make_shared<const std::vector<TraceItem>>(1, item)});
        // A line's width is 0 whatever its size; others are held to 0 to 4, so an 8-byte item gets
        // 4.
        widths->push_back(static_cast<std::uint8_t>((item.flags & TI_SINGLE_LINE) ? 0 : std::clamp(item.bytes, 0, 4)));
    }
}
bool TRACE_StatInstrumentPresent() { return g_instrument ? g_instrument->present() : TRACE_SourcePresent(TRACE_CurrentSource()); }
std::string TRACE_StatWindowTitle(const char* title) {
    constexpr char kTrace[] = "Trace";
    const std::string t = title;
    if (!g_instrument || t.rfind(kTrace, 0) != 0) return t;
    // sizeof counts the terminator, so 5 characters go: group X gives X.STATistic.DistriB.
    return g_instrument->group + t.substr(sizeof kTrace - 1);
}

void TRACE_StopStatAutoTest() {
    if (g_instrument) g_instrument->stopAutoTest();
    else TRACE_AnalyzerQueries().breakAutoTest();
}
