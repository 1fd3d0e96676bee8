// The configuration loader and the machine on mutated configuration files: each loads or is
// refused with a message key, and the programs of those that load run to an end (their names,
// their task list, their stacks and their commands) without leaving the image or the frame.
#include <gtest/gtest.h>

#include "../fuzz_support.h"
#include "core/error.h"
#include "kernel_config.h"
#include "osaware/stack.h"
#include "osaware_fixture.h"
#include "win/refresh.h"

namespace {

class TaskConfigFuzz : public TaskFixture {};

TEST_F(TaskConfigFuzz, MutatedConfigurationsLoadOrAreRefused) {
    auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    taskenc::File small;
    small.Slot(TASK_REC_NAME0, taskenc::Program().Load(0, 0).Alu(1, 0, 3).Save(0, 0).Return());
    small.Function("TASK.X", TASK_RESULT_STRING, TASK_RESULT_STRING, 1, taskenc::Program().PrintText("x").Return());
    const std::vector<std::string> seeds = {text(kernelcfg::File()), text(small.Bytes())};
    const std::vector<std::string> dictionary = {std::string(1, '\0'), std::string(4, '\xff'), std::string("\x10\x01", 2),
                                                 std::string("\x11\x00\xfa\xff", 4), std::string("\x3f", 1),
                                                 std::string("\x42", 1), std::string("\x48\x00\x00\x00", 4),
                                                 std::string("\x45\x00x\x00", 4)};   // an error the program raises
    // Memory for the kernel's programs to read: a list of blocks that points back at itself.
    Write(0x1000, std::vector<std::uint8_t>(64, 0x10));
    fuzz::Mutator mutator(0x5EED0B5Cu, seeds, dictionary);
    const int ran = fuzz::Run(mutator, seeds, {2000, std::chrono::seconds(6)}, [&](const std::string& input) {
        const std::string path = WriteFile("f.zq7", std::vector<std::uint8_t>(input.begin(), input.end()));
        const std::string key = Run("TASK.CONFIG " + path + " 0x1000");
        EXPECT_TRUE(key.empty() || key[0] == '#') << key;
        if (!key.empty()) return;
        CBF_RunCatching([] {
            for (std::uint32_t id : {0x0u, 0x10u, 0x1000u}) TASK_TaskName(id);
            TASK_TaskList();
            AddressValue at{};
            TASK_GetMagic(&at);
        });
        for (const CommandEntry& c : TASK_Config().commands) {
            if (!c.keyword || !*c.keyword) continue;
            bool plain = true;
            for (const char* p = c.keyword; *p; ++p) plain = plain && std::isalnum(static_cast<unsigned char>(*p));
            if (plain) Run(std::string("TASK.") + c.keyword);
        }
        Run("TASK.STacK");
        for (int k = WIN_WindowCount(); k > 0; --k) Draw(WIN_WindowAt(k - 1));
        CBF_RunCatching([] { WIN_RefreshWindows(1); });   // as the main loop refreshes them
        WIN_ResetWindowRecords();
    });
    EXPECT_GT(ran, 200);
}

}  // namespace
