// The EPROM simulator device's tests: the program's registrations back at their start, a
// simulated adapter whose module list holds modelled simulator modules, and a runner for
// "ESI::" command lines.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "core/reset.h"
#include "expr/expr.h"
#include "instruments/esi/esi.h"
#include "link/adapter.h"
#include "link/simmodules/esi/esi_model.h"
#include "platform/clock.h"
#include "win/msgline.h"

class EsiFixture : public ::testing::Test {
protected:
    ManualClock clock;

    void SetUp() override {
        HOST_ResetAll();
        HOST_NumberDevices();
        PLAT_SetClock(&clock);
    }
    void TearDown() override {
        HOST_ResetAll();
        PLAT_SetClock(nullptr);
    }
    // The adapter's module list as the configuration line gives it; `prepare` sets the modelled
    // slots before the device's start finds and tests them.
    template <typename Prepare>
    void Start(const std::string& modules, Prepare prepare) {
        ASSERT_EQ(LINK_SimAdapterConfigLine(("SIMADAPTER=" + modules).c_str()), 1);
        prepare();
        ESI_Descriptor()->startupDone();
        LINK_EsiModelClearLog();
    }
    void Start(const std::string& modules) {
        Start(modules, [] {});
    }
    // Runs a line in "ESI::": "" or the raised key.
    static std::string Run(const std::string& text) {
        ModuleDescriptor* esi = ESI_Descriptor();
        HOST_SetCurrentDevice(esi);
        HOST_SetCommandLineDevice(esi);
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(esi->functionTable));
        CBF_SelectModule();
        CBF_ResetErrorState();
        WIN_ResetMessageLine();
        const int ok = CBF_ExecuteWithPrompt(text.c_str());
        esi->afterCommand(1);
        if (ok) return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }
    static std::string Shown() { return WIN_MessageLineText(); }
    static const MapTableRegion& Region(std::size_t i) { return ESI_MapRegions().at(i); }
};
