// The Analyzer on trace modules of the module bus: the simulator runs the target, the simulated
// adapter holds the modelled trace modules, and the Analyzer finds them as an attach does.
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "debug/target_groups.h"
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
    // mov.w #0x1234,r0; mov.w r0,@0x3000; mov.b @0x3001,r1l; eight nops; sleep
    void RunProgram() {
        std::vector<std::uint8_t> code = {0x79, 0x00, 0x12, 0x34, 0x6B, 0xA0, 0x00, 0x00, 0x30,
                                          0x00, 0x6A, 0x29, 0x00, 0x00, 0x30, 0x01};
        code.insert(code.end(), 16, 0x00);
        code.insert(code.end(), {0x01, 0x80});
        Write(0x1000, code);
        ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    }
    // What a bus cycle shows of the live records, oldest first (and the records themselves).
    struct Cycle {
        std::uint32_t address, cycleClass;
        std::uint8_t data[4];
        std::int32_t laneMask;
        std::uint8_t width;
        bool operator==(const Cycle& o) const {
            return address == o.address && cycleClass == o.cycleClass && laneMask == o.laneMask && width == o.width &&
                   std::equal(data, data + 4, o.data);
        }
    };
    static std::vector<Cycle> Listed(std::vector<TraceRecord>* records = nullptr) {
        std::vector<Cycle> out;
        for (std::int32_t n = *Live()->firstRecord; n <= *Live()->lastRecord; ++n) {
            TraceRecord r;
            Live()->readRecord(n, &r);
            Cycle c{r.address.offset, r.cycleClass, {}, r.laneMask, r.width};
            std::copy(r.data, r.data + 4, c.data);
            out.push_back(c);
            if (records) records->push_back(r);
        }
        return out;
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
