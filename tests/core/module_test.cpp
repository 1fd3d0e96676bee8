/*
 * Checks how the host walks its device table: numbering devices that share a name, choosing a
 * default device, passing events to hooks, and handing over the module bus. Tests build
 * descriptors as locals, list their addresses behind the general device in a null-terminated table
 * and install it with HOST_SetDeviceTable. Stub hooks note their calls in globals, which the tests
 * then compare. Those globals outlive a test, so a counter has to be cleared before the calls it
 * measures.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/recorder.h"
#include "debug/device.h"
#include "link/message.h"
#include "core_fixture.h"

namespace {

int g_selected = 0;
// The command value carries the descriptor's address. The id is noted first, then the normal
// module command runs, so the device really becomes the selected one.
int SelectFromValue(CommandValue v) {
    auto* d = reinterpret_cast<ModuleDescriptor*>(v);
    g_selected = static_cast<int>(d->deviceWord1);
    return CBF_RunModuleCommand(d);
}

// The id goes into deviceWord1, where SelectFromValue reads it back. The descriptor is returned by
// value, so a table must hold the address of the caller's own variable.
ModuleDescriptor MakeDevice(const char* shortName, std::uint32_t id, bool select) {
    ModuleDescriptor d = MakeTestDevice(shortName, nullptr, select ? SelectFromValue : nullptr);
    d.deviceWord1 = id;
    return d;
}

int g_order[8];
int g_calls = 0;
// The hooks append their number at g_calls, so the array shows the call order. Hook1 returns 0 and
// declines; the other two return 1 and take the event.
int Hook1(int) { g_order[g_calls++] = 1; return 0; }
int Hook2(int) { g_order[g_calls++] = 2; return 1; }
int Hook3(int) { g_order[g_calls++] = 3; return 1; }

int g_released = 0;
// The 7 lets a test see that the owner's result is passed back to the caller.
int Release(std::uint32_t v) { g_released = static_cast<int>(v); return 7; }

}  // namespace

struct Modules : CoreTest {
    void TearDown() override {
        // Installed tables are locals of the test bodies and are gone by now, so the pointer is
        // dropped before the base class cleans up.
        HOST_SetDeviceTable(nullptr);
        CoreTest::TearDown();
    }
};

TEST_F(Modules, SecondDeviceOfTheSameNameIsNumbered) {
    ModuleDescriptor b1 = MakeDevice("B", 1, true), b2 = MakeDevice("B", 2, true);
    ModuleDescriptor none = MakeDevice("B", 3, false), b3 = MakeDevice("B", 4, true);
    ModuleDescriptor* table[] = {HOST_GeneralDevice(), &b1, &none, &b2, &b3, nullptr};
    HOST_SetDeviceTable(table);
    HOST_NumberDevices();
    EXPECT_STREQ(b1.prompt, "B::");
    EXPECT_STREQ(b2.prompt, "B2::");
    EXPECT_STREQ(b2.shortName, "B2");
    EXPECT_STREQ(b2.name, "B2");
    EXPECT_STREQ(b2.label, "    B2   ");
    EXPECT_STREQ(b3.prompt, "B3::");   // the digit counter is shared
    EXPECT_STREQ(none.shortName, "B");  // no select hook: no number, no record
    const CommandEntry* dev = HOST_DevicesTable();
    EXPECT_STREQ(dev[1].label, "   ::    ");
    EXPECT_STREQ(dev[2].keyword, "B");
    EXPECT_STREQ(dev[3].keyword, "B2");
    EXPECT_STREQ(dev[4].keyword, "B3");
    EXPECT_EQ(dev[5].flags, 0u);
    // The prefix record B2 selects the second device.
    EXPECT_EQ(CBF_ExecuteWithPrompt("B2::"), 1);
    EXPECT_EQ(g_selected, 2);
    EXPECT_EQ(HOST_CommandLineDevice(), &b2);
    EXPECT_STREQ(CBF_PromptBuffer(), "B2::");
}

TEST_F(Modules, DefaultDeviceChoice) {
    struct Case {
        std::vector<const char*> names;
        // The general device fills slot 0, so the first name has index 1. In the second row E at 3
        // wins over ESI, Z and the later B; S alone falls back to 0.
        int expected;   // index into the table, 0 = general
    } cases[] = {
        {{"B", "ESI", "S", "ZB"}, 1},
        {{"ESI", "Z", "E", "B"}, 3},
        {{"ESI", "Z", "B"}, 3},
        {{"ESI", "Z"}, 1},
        {{"S", "ZB"}, 2},
        {{"S"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<ModuleDescriptor> devs;
        for (std::size_t i = 0; i < c.names.size(); ++i) devs.push_back(MakeDevice(c.names[i], i, true));
        std::vector<ModuleDescriptor*> table{HOST_GeneralDevice()};
        // Addresses are taken only after devs is complete, because push_back may move the
        // elements.
        for (auto& d : devs) table.push_back(&d);
        table.push_back(nullptr);
        HOST_SetDeviceTable(table.data());
        EXPECT_EQ(HOST_DefaultDevice(), table[c.expected]) << c.names[0];
        HOST_SetDeviceTable(nullptr);
    }
    // With the built-in table it is the debugger.
    EXPECT_EQ(HOST_DefaultDevice(), TEST_DebuggerDevice());
}

TEST_F(Modules, OfferEventStopsAtTheFirstTaker) {
    ModuleDescriptor a = MakeDevice("A", 1, true), b = MakeDevice("C", 2, true), c = MakeDevice("D", 3, true);
    a.eventHook = Hook1;
    b.eventHook = Hook2;
    c.eventHook = Hook3;
    ModuleDescriptor* table[] = {HOST_GeneralDevice(), &a, &b, &c, nullptr};
    HOST_SetDeviceTable(table);
    g_calls = 0;
    // A declines, C takes the event, so D is not called and the count is 2.
    EXPECT_EQ(HOST_OfferEvent(5), 1);
    ASSERT_EQ(g_calls, 2);
    EXPECT_EQ(g_order[0], 1);
    EXPECT_EQ(g_order[1], 2);
    g_calls = 0;
    HOST_BroadcastEvent(5);
    // A broadcast ignores the return values and reaches all three hooks.
    EXPECT_EQ(g_calls, 3);
    b.eventHook = nullptr;
    c.eventHook = nullptr;
    g_calls = 0;
    EXPECT_EQ(HOST_OfferEvent(5), 0);
}

TEST_F(Modules, ModuleBusClaimReleasesThePreviousOwner) {
    EXPECT_STREQ(HOST_ModuleBusLabel(), " KORVEL  ");
    HOST_ClaimModuleBus(Release, 11, "  FIRST  ");
    EXPECT_STREQ(HOST_ModuleBusLabel(), "  FIRST  ");
    g_released = 0;
    HOST_ClaimModuleBus(Release, 22, " SECOND  ");
    // The second claim calls the first owner's release function with that owner's value, 11, not
    // the new 22.
    EXPECT_EQ(g_released, 11);
    EXPECT_EQ(HOST_ReleaseModuleBus(), 7);
    EXPECT_EQ(g_released, 22);
    EXPECT_STREQ(HOST_ModuleBusLabel(), " KORVEL  ");
    // With no owner left there is nothing to call, hence 0 instead of 7.
    EXPECT_EQ(HOST_ReleaseModuleBus(), 0);
}

TEST_F(Modules, BroadcastsWalkTheTableAndCountLevelsDown) {
    *HOST_CommandLevelCounter(0) = 2;
    HOST_BroadcastCommandDone(1);
    EXPECT_EQ(*HOST_CommandLevelCounter(0), 1);
    EXPECT_EQ(*HOST_CommandLevelCounter(1), 0);   // never below 0
    EXPECT_GE(TEST_Find("emu after-command 1"), 0);
    HOST_BroadcastStartupDone();
    EXPECT_GE(TEST_Find("emu startup-done"), 0);
    // The debugger's end-of-start-up hook made it the current device and attached the host link.
    EXPECT_EQ(HOST_CurrentDevice(), TEST_DebuggerDevice());
    EXPECT_EQ(LINK_Attached(), 1);
    const char* banners[8];
    ASSERT_EQ(HOST_CollectBanners(banners), 2);
    EXPECT_STREQ(banners[0], "Operation System");
}
