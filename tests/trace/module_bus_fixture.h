// The Analyzer on trace modules of the module bus: the simulator runs the target, the simulated
// adapter holds the modelled trace modules, and the Analyzer finds them as an attach does.
#pragma once
#include <functional>
#include <string>

#include "link/adapter.h"
#include "link/simmodules/tracemodule/tracemodule_model.h"
#include "link/trace_module_wire.h"
#include "trace/analyzer.h"
#include "trace/sources/module_bus.h"
#include "trace_fixture.h"
#include "win/msgline.h"

class ModuleBusFixture : public TraceViews {
protected:
    void TearDown() override {
        ANA_ResetForTests();
        LINK_ResetTraceModel();
        TraceViews::TearDown();
    }
    // The module list, the models' settings before the set-up, then detection and set-up.
    void Start(const std::string& modules, const std::function<void()>& before = {}) {
        LINK_ResetTraceModel();
        ASSERT_EQ(LINK_SimAdapterConfigLine(("SIMADAPTER=" + modules).c_str()), 1);
        ANA_ResetForTests();
        if (before) before();
        WIN_ResetMessageLine();
        ANA_DetectModuleBusTrace();
        ANA_ResetAnalyzer();
    }
    static ModuleBusTrace& Bus() { return ANA_ModuleBus(); }
    static TraceSource* Live() { return ANA_LiveSource(); }
    static std::string Shown() { return WIN_MessageLineText(); }
    static std::string Text(const char* key) { return WIN_MessageKeyText(key); }
    // A counter reply of the slot's module in place of its own.
    static void Counter(int slot, std::uint8_t status, std::uint16_t low, std::uint8_t high) {
        TraceModuleSettings& s = LINK_TraceModel(slot);
        s.counterOverride = true;
        s.counterStatus = status;
        s.counterLow = low;
        s.counterHigh = high;
    }
};
