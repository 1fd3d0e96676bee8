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
#include "debug/access.h"
#include "debug/go.h"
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
#ifdef ZQ7_OSA_KERNELS
    // A symbol of the H8S kernel (its table as the compiler wrote it, underscores included).
    static std::uint32_t KernelSymbol(const std::string& symbol) {
        std::ifstream nm(std::string(ZQ7_OSA_KERNELS) + "/kernel-h8300s.nm");
        for (std::string address, kind, name; nm >> address >> kind >> name;)
            if (name == symbol) return static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        return 0;
    }
    static std::uint32_t Long(std::uint32_t address) {
        std::uint8_t b[4] = {};
        EXPECT_EQ(EMU_ReadMemoryBlock(AddressValue{address, ACCESS_D}, 4, 1, b), 1);
        return static_cast<std::uint32_t>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    }
    // Loads the H8S kernel and runs it, stopping at yield, until it has switched tasks `count` times.
    void RunKernel(std::uint32_t count) {
        ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_OSA_KERNELS) + "/kernel-h8300s.coff"), "");
        ASSERT_EQ(Run("Register.Set PC _start"), "");
        ASSERT_EQ(Run("Break.Set yield"), "");
        const std::uint32_t switches = KernelSymbol("_switches");
        ASSERT_NE(switches, 0u);
        // At least one Go: the counter holds what memory held until the start-up code clears it.
        for (std::uint32_t goes = 0;; ++goes) {
            ASSERT_LT(goes, 40u);
            ASSERT_EQ(Run("Go"), "");
            for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
            if (Long(switches) >= count) break;
        }
        ASSERT_EQ(Run("Break.Delete"), "");
    }
#endif
    // The value a PRINT shows (the message line).
    std::string Print(const std::string& expression) {
        const std::string key = Run("PRINT " + expression);
        return key.empty() ? WIN_MessageLineText() : key;
    }
};
