// The stimuli generator's tests: the program's registrations back at their start, a simulated
// adapter whose module list holds the modelled generator, and a runner for "STG::" command lines.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "core/reset.h"
#include "core/services.h"
#include "expr/expr.h"
#include "instruments/stimuli/stimuli.h"
#include "link/adapter.h"
#include "link/simmodules/stimuli/stimuli_model.h"
#include "link/simmodules/stimuli/stimuli_wire.h"
#include "platform/clock.h"
#include "win/msgline.h"

class StimuliFixture : public ::testing::Test {
protected:
    ManualClock clock;
    std::string dir;   // a folder of the test's own, with a separator behind

    void SetUp() override {
        Restart();
        PLAT_SetClock(&clock);
        clock.AdvanceMs(5000);   // a tick count of 0 would mean "no report pending"
        char templ[] = "/tmp/zq7-stg-XXXXXX";
        dir = std::string(mkdtemp(templ)) + "/";
    }
    void TearDown() override {
        HOST_ResetAll();
        PLAT_SetClock(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Every registration at its start, the devices numbered as the program's start numbers them.
    static void Restart() {
        HOST_ResetAll();
        HOST_NumberDevices();
    }
    // The adapter's module list as the configuration line gives it, and the device's start-up.
    static void Start(const std::string& modules = "17") {
        ASSERT_EQ(LINK_SimAdapterConfigLine(("SIMADAPTER=" + modules).c_str()), 1);
        STG_Init();
    }
    static void Plug(const std::string& modules) {
        ASSERT_EQ(LINK_SimAdapterConfigLine(("SIMADAPTER=" + modules).c_str()), 1);
    }
    // Runs a line in "STG::" with the after-command and clean-up hooks: "" or the raised key.
    static std::string Run(const std::string& text) {
        ModuleDescriptor* stg = STG_Descriptor();
        HOST_SetCurrentDevice(stg);
        HOST_SetCommandLineDevice(stg);
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(stg->functionTable));
        CBF_SelectModule();
        CBF_ResetErrorState();
        WIN_ResetMessageLine();
        const int ok = CBF_ExecuteWithPrompt(text.c_str());
        stg->afterCommand(1);
        stg->cleanup();
        if (ok) return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }
    static std::string Shown() { return WIN_MessageLineText(); }
    static std::string Text(const char* key) { return WIN_MessageKeyText(key); }
    // An expression of the device's functions as a running command sees it: the result, or the
    // key it raised in `raised`.
    static ExprValue Eval(const std::string& expression, std::string* raised = nullptr) {
        ModuleDescriptor* stg = STG_Descriptor();
        HOST_SetCurrentDevice(stg);
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(stg->functionTable));
        CBF_ResetErrorState();
        const int mode = CBF_ExecuteMode();
        CBF_SetExecuteMode(1);
        struct Arg {
            std::string text;
        } arg{expression};
        const int ok = CBF_RunOverText("", [](void* a) { PAR_Interpret(static_cast<Arg*>(a)->text.c_str(), 0); }, &arg);
        CBF_SetExecuteMode(mode);
        if (raised) *raised = ok ? "" : (CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "(quiet)");
        return PAR_Result();
    }
    static StimuliModel& Model() { return LINK_StimuliModel(); }
};
