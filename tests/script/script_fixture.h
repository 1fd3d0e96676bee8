// The core with a working file layer in a private directory, a manual clock, and helpers that load
// scripts and run them the way the main loop does.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "core/files/files_fixture.h"
#include "core/files/file.h"
#include "core/files/file_request.h"
#include "core/files/filedriver.h"
#include "core/files/hostconv.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "platform/clock.h"
#include "script/vlq.h"
#include "win/area_support.h"
#include "win/window.h"

struct ScriptTest : ::testing::Test {
    TempDir dir;
    ManualClock clock;

    void SetUp() override {
        ResetCore();
        PLAT_SetClock(&clock);
        FILE_SvcReset();
        FILE_ResetConventions();
        FILE_ResetLayer();
        FILE_SetDriverOverride(FILE_DriverEntry);
        FILE_SetDirectories(dir.path().c_str(), dir.path().c_str(), dir.path().c_str(), dir.path().c_str());
        PAR_SetRadixMode(10);
        VLQ_Init();
        WIN_ResetWindowRecords();
    }
    void TearDown() override {
        VLQ_Init();
        ResetCore();
        WIN_ResetWindowRecords();
        FILE_ResetLayer();
        FILE_SetDriverOverride(nullptr);
        FILE_ResetConventions();
        FILE_SvcReset();
        PAR_SetRadixMode(0);
        PLAT_SetClock(nullptr);
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }

    // Runs the loaded script as the main loop does, until it halts or ends (bounded rounds).
    void Run(int rounds = 10000) {
        for (int i = 0; i < rounds && VLQ_ScriptRunning(); ++i) {
            try {
                VLQ_ExecuteStep();
            } catch (const CbfUnwind&) {
                CBF_EndCommand(0);
            }
        }
    }

    // Writes `text` as name, runs "DO name" from the command line and the script after it.
    void Do(const std::string& name, const std::string& text, const std::string& args = "") {
        Write(name, text);
        std::string command = "DO " + (dir / name) + (args.empty() ? "" : " " + args);
        CBF_ExecuteCommand(command.c_str());
        Run();
    }

    std::string Macro(const char* name) {
        ScriptMacro* m = VLQ_FindMacro(name);
        return m ? m->value : std::string("<none>");
    }

    // Lines printed into message area 0 since the start of the test.
    std::vector<std::string> Printed() {
        std::vector<std::string> lines;
        std::istringstream in(AREA_Text());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};
