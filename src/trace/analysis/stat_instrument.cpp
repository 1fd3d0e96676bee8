#include "trace/analysis/stat_instrument.h"

#include "trace/analyzer.h"

namespace {
const StatInstrument* g_instrument = nullptr;
}  // namespace

StatInstrumentScope::StatInstrumentScope(const StatInstrument* instrument) : before(g_instrument) {
    g_instrument = instrument;
}
StatInstrumentScope::~StatInstrumentScope() { g_instrument = before; }

const StatInstrument* TRACE_StatInstrument() { return g_instrument; }
bool TRACE_StatInstrumentPresent() { return g_instrument ? g_instrument->present() : ANA_Present(); }
std::string TRACE_StatWindowTitle(const char* title) {
    constexpr char kTrace[] = "Trace";
    const std::string t = title;
    if (!g_instrument || t.rfind(kTrace, 0) != 0) return t;
    return g_instrument->group + t.substr(sizeof kTrace - 1);
}

void TRACE_StopStatAutoTest() {
    if (g_instrument) g_instrument->stopAutoTest();
    else ANA_BreakAutoTest();
}
