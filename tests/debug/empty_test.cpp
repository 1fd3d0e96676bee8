// The commands without effect, the locked ones, and the Count group's counter clock.
#include <string>
#include <vector>

#include "core/cmd.h"
#include "debug/counter_hooks.h"
#include "debug/empty.h"
#include "debug_fixture.h"

namespace {

int g_counterRuns = 0;

class EmptyCommands : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        EMU_ResetEmptyForTests();
        g_counterRuns = 0;
        saved = EMU_CounterHooks();
    }
    void TearDown() override {
        EMU_ResetEmptyForTests();
        EMU_CounterHooks() = saved;
        DebugFixture::TearDown();
    }
    static std::string Run(const char* text) { return DebugCommand(text); }
    EmuCounterHooks saved{};
};

TEST_F(EmptyCommands, AcceptedOrLocked) {
    EXPECT_EQ(Run("EEPROMICE"), "");
    EXPECT_EQ(Run("EEPROMHA"), "");
    for (const char* locked : {"REF", "REFRESH", "SP", "SPOT", "SHADOW"}) EXPECT_EQ(Run(locked), "##cbf_lockcomm") << locked;
}

TEST_F(EmptyCommands, CountClaimsTheCounterClockOnce) {
    EMU_CounterHooks().dispatchGroup = [] {
        ++g_counterRuns;
        return 1;
    };
    LINK_SelectBackEnd(SK_SIMULATOR);
    EXPECT_EQ(Run("Count"), "");
    EXPECT_EQ(g_counterRuns, 1);
    EXPECT_EQ(EMU_CounterClockHeld(), 1);
    EXPECT_STREQ(HOST_ModuleBusLabel(), "  CLOCK  ");
    EXPECT_EQ(Run("C"), "");
    EXPECT_EQ(g_counterRuns, 2);
    // Another owner of the module bus takes the clock away.
    HOST_ClaimModuleBus([](std::uint32_t) { return 1; }, 1, "  OTHER  ");
    EXPECT_EQ(EMU_CounterClockHeld(), 0);
    // The VOTH emulator has no clock to claim.
    LINK_SelectBackEnd(SK_VOTH);
    EXPECT_EQ(Run("Count"), "");
    EXPECT_EQ(EMU_CounterClockHeld(), 0);
}

// The controller learns the claim and its loss from byte 30 of the option block.
TEST_F(EmptyCommands, TheOptionBlockCarriesTheCounterClockClaim) {
    EMU_CounterHooks().dispatchGroup = [] { return 1; };
    AttachController(SK_CONTROLLER);
    emu.commands.clear();
    emu.headers.clear();
    EXPECT_EQ(Run("Count"), "");
    HOST_ClaimModuleBus([](std::uint32_t) { return 1; }, 1, "  OTHER  ");
    std::vector<int> claims;
    for (std::size_t i = 0; i < emu.commands.size(); ++i)
        if (emu.commands[i] == LINK_CMD_INTERFACE_OPTIONS) claims.push_back(emu.headers[i][LM_WIDTH + 2]);
    EXPECT_EQ(claims, (std::vector<int>{1, 0}));
}

// A TASK table as the OS awareness builds it: the "selective" include and one word of its own.
int g_ownRuns = 0;
CommandEntry g_taskTable[] = {
    {}, {CMD_COMMAND, "OWN", nullptr, "   OWN   ", 0, [](CommandValue) { return ++g_ownRuns; }, nullptr}, {}};

std::string RunTask(const char* text) {
    int ok = CBF_RunOverText(text, [](void*) { CBF_ReadKeywordAndRun(g_taskTable); }, nullptr);
    const char* key = CBF_LastRaisedKey();
    return ok ? "" : key ? key : "(quiet)";
}

TEST_F(EmptyCommands, TaskSelectionWordsAreNeverAccepted) {
    g_taskTable[0] = EMU_TaskSelectiveInclude();
    EXPECT_STREQ(g_taskTable[0].label, "selective");
    for (const char* word : {"SEL", "SELECT", "L", "LIST", "ND", "NODEBUG", "D", "DEBUG", "NB", "NOBREAK", "B",
                             "BREAK", "NS", "NOSTOP", "S", "STOP", "ON", "OFF"})
        EXPECT_EQ(RunTask(word), "##cbf_invcomm") << word;
    EXPECT_EQ(RunTask("OWN"), "");
    EXPECT_EQ(g_ownRuns, 1);
    // Behind the disabled bit the words are there and do nothing.
    g_taskTable[0].flags &= ~CMD_DISABLED;
    for (const char* word : {"SEL", "LIST", "OFF"}) EXPECT_EQ(RunTask(word), "") << word;
    EXPECT_EQ(g_ownRuns, 1);
}

}  // namespace
