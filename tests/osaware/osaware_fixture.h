// The task-awareness tests: the debugger on the built-in simulator with windows, and files written
// into a directory of their own.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../views/list_fixture.h"
#include "core/reset.h"
#include "osaware/config.h"
#include "osaware/stack.h"
#include "osaware/task.h"

class TaskFixture : public SimViews {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        SimViews::SetUp();
        dir = std::filesystem::temp_directory_path() / ("zq7-task-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ASSERT_EQ(Run("TASK.RESet"), "");
        TASK_SetReservedIds(0, 0);   // as at start, before any extension or ORTI file
        TASK_ResetStacks();          // the one-byte pattern 0x00, no stack window
    }
    void TearDown() override {
        Run("TASK.RESet");
        std::filesystem::remove_all(dir);
        SimViews::TearDown();
    }
    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    // Loads a configuration file of these bytes: "" or the raised key.
    std::string Load(const std::vector<std::uint8_t>& bytes, const std::string& args = "") {
        return Run("TASK.CONFIG " + WriteFile("t.zq7", bytes) + (args.empty() ? "" : " " + args));
    }
    // The value a PRINT shows (the message line).
    std::string Print(const std::string& expression) {
        const std::string key = Run("PRINT " + expression);
        return key.empty() ? WIN_MessageLineText() : key;
    }
};
