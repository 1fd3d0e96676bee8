// The probe device's tests: the program's registrations back at their start, a simulated adapter
// whose module list holds the modelled probe, and a runner for "ZB::" command lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "core/reset.h"
#include "core/store.h"
#include "expr/expr.h"
#include "instruments/probe/probe.h"
#include "link/adapter.h"
#include "link/simmodules/probe/probe_model.h"
#include "link/simmodules/probe/probe_wire.h"
#include "platform/clock.h"
#include "win/msgline.h"

class ProbeFixture : public ::testing::Test {
protected:
    ManualClock clock;
    std::string dir;   // a folder of the test's own, with a separator behind

    void SetUp() override {
        Restart();
        PLAT_SetClock(&clock);
        char templ[] = "/tmp/zq7-probe-XXXXXX";
        dir = std::string(mkdtemp(templ)) + "/";
    }
    // Every registration at its start, the devices numbered as the program's start numbers them.
    static void Restart() {
        HOST_ResetAll();
        HOST_NumberDevices();
    }
    void TearDown() override {
        HOST_ResetAll();
        PLAT_SetClock(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The adapter's module list as the configuration line gives it, and the device's start-up.
    void Start(const std::string& modules = "80:256K:LARGE", int mode = 1) {
        ASSERT_EQ(LINK_SimAdapterConfigLine(("SIMADAPTER=" + modules).c_str()), 1);
        ZB_Reset(mode);
    }
    // Runs a line in "ZB::" (with its after-command hooks) or in another device: "" or the raised key.
    static std::string Run(const std::string& text) { return RunIn(ZB_Descriptor(), text); }
    static std::string RunIn(ModuleDescriptor* device, const std::string& text) {
        HOST_SetCurrentDevice(device);
        HOST_SetCommandLineDevice(device);
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(device->functionTable));
        CBF_SelectModule();
        CBF_ResetErrorState();
        WIN_ResetMessageLine();
        const int ok = CBF_ExecuteWithPrompt(text.c_str());
        if (device == ZB_Descriptor()) {
            device->afterCommand(1);
            device->cleanup();
        }
        if (ok) return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }
    // The text the last line left on the message line, and the text of a message key.
    static std::string Shown() { return WIN_MessageLineText(); }
    static std::string Text(const char* key) { return WIN_MessageKeyText(key); }
    // The value of an expression of the device's functions, as a running command sees it.
    static std::int64_t Eval(const std::string& expression) { return EvalIn(ZB_Descriptor(), expression); }
    static std::int64_t EvalIn(ModuleDescriptor* device, const std::string& expression) {
        HOST_SetCurrentDevice(device);
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(device->functionTable));
        const int mode = CBF_ExecuteMode();
        CBF_SetExecuteMode(1);
        PAR_Interpret(expression.c_str(), 0);
        CBF_SetExecuteMode(mode);
        return PAR_Result().value.i;
    }
    static const std::vector<std::uint8_t>& Config() { return LINK_ProbeModelLog().config; }
    static std::uint64_t Mask(int at) { return PROBE_Get64(Config().data() + at); }
    static std::uint32_t Config32(int at) {
        const std::uint8_t* p = Config().data() + at;
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    // Records samples 0..n-1 at 10 MHz (the lines' levels from the steps) with the group's Arm and
    // OFF, run by the runner given.
    static constexpr std::uint64_t kPeriod = 1280;
    static void RecordWith(std::string (*run)(const std::string&), const std::string& group, int n,
                           const std::vector<std::pair<int, std::uint64_t>>& levels) {
        const std::uint64_t t0 = LINK_ProbeModelTime() + kPeriod;
        LINK_ProbeModelLines(t0, levels.empty() ? 0 : levels.front().second);
        ASSERT_EQ(run(group + ".Arm"), "");
        for (const auto& [sample, v] : levels) LINK_ProbeModelLines(t0 + static_cast<std::uint64_t>(sample) * kPeriod, v);
        LINK_ProbeModelLines(t0 + static_cast<std::uint64_t>(n - 1) * kPeriod + 1, levels.empty() ? 0 : levels.back().second);
        ASSERT_EQ(run(group + ".OFF"), "");
    }
    // Drives the model's lines: each step a time (units) and the lines' levels from then on.
    static void Drive(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& steps) {
        for (const auto& [t, v] : steps) LINK_ProbeModelLines(t, v);
    }
    // The lines ClipSTOre writes for the items, without the header and the ENDDO line.
    static std::vector<std::string> Stored(const std::string& items) { return StoredIn(ZB_Descriptor(), "ZB::", items); }
    static std::vector<std::string> StoredIn(ModuleDescriptor* device, const std::string& header, const std::string& items) {
        EXPECT_EQ(RunIn(device, "CSTO " + items), "");
        std::vector<std::string> lines;
        const std::string text = COM_StoreClipboardText();
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t nl = text.find('\n', at);
            if (nl == std::string::npos) nl = text.size();
            std::string line = text.substr(at, nl - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            at = nl + 1;
            if (line.rfind(" ", 0) != 0 || line.size() < 2) continue;
            line = line.substr(1);
            if (line != header && line != "ENDDO") lines.push_back(line);
        }
        return lines;
    }
};
