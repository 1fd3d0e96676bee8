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
void TRACE_StopStatAutoTest() {
    if (g_instrument) g_instrument->stopAutoTest();
    else ANA_BreakAutoTest();
}
