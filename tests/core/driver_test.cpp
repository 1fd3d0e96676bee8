#include "core/driver_names.h"
#include "core/error.h"
#include "driver_test_support.h"

using namespace drvtest;

namespace {

void InstallRecorders(int from, int to) {
    for (int s = from; s <= to; ++s) HOST_SetSlot(s, Recorder);
}

}  // namespace

TEST_F(DriverLayer, EmptySlotStopsStartQueryAndShutdown) {
    InstallRecorders(0, 9);
    HOST_SetSlot(3, nullptr);
    HOST_SetSlot(10, Recorder);   // behind the gap: never reached
    HOST_StartDrivers();
    EXPECT_EQ(HOST_StartedCount(), 3);
    EXPECT_EQ(Trace(), "0:0 1:0 2:0 0:3 1:3 2:3");
    Log().clear();
    HOST_ShutdownDrivers(7);
    EXPECT_EQ(Trace(), "2:1 1:1 0:1");
    EXPECT_EQ(Log()[0].payload, std::string(1, '\x07'));
    EXPECT_EQ(HOST_StartedCount(), 0);
}

TEST_F(DriverLayer, QueryRecordsClassesAndPollList) {
    InstallRecorders(0, 4);
    HOST_SetSlot(5, nullptr);
    Scripts()[0].reply = "\x01";
    Scripts()[1].reply = "!";
    Scripts()[3].reply = "1xyz";
    HOST_StartDrivers();
    EXPECT_EQ(std::string(HOST_ClassString()), "\x01!\xFF" "1\xFF");
    EXPECT_EQ(HOST_Slot(2).cls, 0xFF);
    ASSERT_EQ(HOST_PollListCount(), 2);
    EXPECT_EQ(HOST_PollListSlot(0), 1);
    EXPECT_EQ(HOST_PollListSlot(1), 3);
}

TEST_F(DriverLayer, InitFailureShutsStartedDriversDownFromTheTop) {
    InstallRecorders(0, 6);
    Scripts()[3].initError = "adapter missing";
    EXPECT_EQ(ExitCodeOf([] { HOST_StartDrivers(); }), 2);
    EXPECT_EQ(Trace(), "0:0 1:0 2:0 3:0 2:1 1:1 0:1");
    EXPECT_TRUE(BoxShown("FATAL ERROR from device-driver: adapter missing"));
    EXPECT_EQ(HOST_StartedCount(), 0);
}

TEST_F(DriverLayer, RouterHandsTheEntryItsFormAndCounts) {
    HOST_SetSlot(12, Recorder);
    Scripts()[12].reply = "abc";
    std::uint32_t before = HOST_RequestCount();
    HOST_SetLinkErrorFlag(true);
    EXPECT_EQ(Send(12, 44, "xyz"), 3);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].code, 44);
    EXPECT_EQ(Log()[0].length, 4);   // code byte and three payload bytes
    EXPECT_EQ(Log()[0].payload, "xyz");
    EXPECT_EQ(HOST_CurrentSlot(), 12);
    EXPECT_EQ(HOST_RequestCount(), before + 1);
    EXPECT_FALSE(HOST_LinkErrorFlag());
    EXPECT_TRUE(TEST_LinkCalls().empty());   // no REMOTE, ASSIST or InterCom: no link traffic
}

TEST_F(DriverLayer, RouterPumpsConfiguredLinkInstances) {
    HOST_SetSlot(12, Recorder);
    HOST_SetLinkInstances(2, true, true);
    Send(12, 44);
    std::string seen;
    for (const auto& c : TEST_LinkCalls()) seen += c.what + std::to_string(c.instance) + " ";
    EXPECT_EQ(seen, "send0 send1 send9 send10 receive0 receive1 receive9 receive10 ");
    EXPECT_EQ(TEST_LinkCalls()[0].value, 44);
}

TEST_F(DriverLayer, RequestsThatDoNotFitAreNotRouted) {
    HOST_SetSlot(12, Recorder);
    std::vector<std::uint8_t> req(HOST_TRANSFER_AREA + 4, 0);
    HOST_PutU16(req.data(), 0xFFF0);
    req[2] = 12;
    EXPECT_EQ(HOST_SendDriverRequest(req.data()), 0);
    std::uint8_t tiny[4] = {1, 0, 12, 0};
    EXPECT_EQ(HOST_SendDriverRequest(tiny), 0);
    // Slot numbers beyond the table reach no driver and change no slot.
    HOST_SetSlot(16, Recorder);
    EXPECT_EQ(HOST_Slot(0).entry, &HOST_HostDriver);
    EXPECT_EQ(Send(16, DRV_QUERY), 0);
    EXPECT_EQ(Send(255, DRV_QUERY), 0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(DriverLayer, ReadDriverReplyCapacityRule) {
    HOST_SetSlot(12, Recorder);
    Scripts()[12].reply = "0123456789";
    Send(12, 40);
    std::uint8_t buf[16];
    std::memset(buf, '#', sizeof buf);
    HOST_PutU16(buf, 10);
    EXPECT_EQ(HOST_ReadDriverReply(buf), 10);
    EXPECT_EQ(HOST_GetU16(buf), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 2), 10), "0123456789");

    std::memset(buf, '#', sizeof buf);
    HOST_PutU16(buf, 9);
    EXPECT_EQ(HOST_ReadDriverReply(buf), -1);
    EXPECT_EQ(HOST_GetU16(buf), 0xFFFF);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 2), 10), "012345678#");
}

TEST_F(DriverLayer, SendWithCallbacks) {
    HOST_SetSlot(12, Recorder);
    Scripts()[12].reply = "\x05";
    std::uint8_t req[4] = {2, 0, 12, 41};
    EXPECT_EQ(HOST_SendDriverRequestCb(req, [](std::uint8_t* reply) -> int { return reply[2] * 10; }), 50);
    std::uint8_t* buf = HOST_GetRequestBuffer();
    HOST_PutU16(buf, 2);
    buf[2] = 12;
    buf[3] = 42;
    EXPECT_EQ(HOST_SendBufferedRequest([](std::uint8_t* reply) -> int { return HOST_GetU16(reply); }), 1);
    EXPECT_EQ(Trace(), "12:41 12:42");
}

TEST_F(DriverLayer, SelectDriverByClass) {
    HOST_SelectDriver("PS", 10);
    EXPECT_EQ(HOST_Slot(10).entry, HOST_FindNamedDriver("PS", 8));
    HOST_SelectDriver("NET", 2);
    EXPECT_EQ(HOST_Slot(2).entry, HOST_FindNamedDriver("NET", 2));
    HOST_SelectDriver("NETASSIST", 13);   // slots above 8 use class 8
    EXPECT_EQ(HOST_Slot(13).entry, HOST_FindNamedDriver("NETASSIST", 8));

    InstallRecorders(0, 1);
    HOST_SetSlot(2, nullptr);
    HOST_StartDrivers();
    Log().clear();
    EXPECT_EQ(ExitCodeOf([] { HOST_SelectDriver("NET", 10); }), 2);   // NET is class 2 only
    EXPECT_TRUE(BoxShown("FATAL ERROR selecting device-driver NET"));
    EXPECT_EQ(Trace(), "1:1 0:1");
}

TEST_F(DriverLayer, FatalMessageGoesToTheScreenOnceFiveDriversRun) {
    HOST_ShowFatalMessage("early");
    EXPECT_TRUE(BoxShown("early"));
    for (int s = 0; s <= 5; ++s) HOST_SetSlot(s, HOST_NullDriver);
    HOST_SetSlot(4, Recorder);   // the only recorder: what it sees went to the SCREEN slot
    HOST_SetSlot(6, nullptr);
    HOST_StartDrivers();
    Log().clear();
    GUI_ClearShownBoxes();
    HOST_ShowFatalMessage("late");
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].code, 255);
    EXPECT_EQ(Log()[0].length, 100);
    EXPECT_EQ(std::string(Log()[0].payload.c_str()), "late");
    EXPECT_TRUE(GUI_ShownBoxes().empty());
}

TEST_F(DriverLayer, LinkErrorGoOnAndAbort) {
    HOST_ReportLinkError("timeout");
    EXPECT_TRUE(HOST_LinkErrorFlag());
    EXPECT_TRUE(BoxShown("LINK ERROR: timeout"));

    InstallRecorders(0, 3);
    HOST_SetSlot(4, nullptr);
    HOST_StartDrivers();
    // The key driver of the front end aborts when its section says so.
    std::uint32_t word = 0;
    std::uint8_t req[32] = {};
    std::uint8_t reply[64] = {};
    const char line[] = "LINKERROR=ABORT";
    HOST_PutU16(req, sizeof line + 1);
    req[2] = DRV_CONFIG;
    std::memcpy(req + 3, line, sizeof line);
    GUI_KeyDriver(req, reply, &word);
    ASSERT_EQ(HOST_GetU16(reply), 0);
    Log().clear();
    EXPECT_EQ(ExitCodeOf([] { HOST_ReportLinkError("timeout"); }), 1);
    EXPECT_TRUE(BoxShown("terminated by user"));
    EXPECT_EQ(Trace(), "3:1 2:1 1:1 0:1");
    EXPECT_EQ(Log()[0].payload, std::string(1, '\x01'));
}

TEST_F(DriverLayer, FatalExitShutsDownAndEndsWithTwo) {
    InstallRecorders(0, 1);
    HOST_SetSlot(2, nullptr);
    HOST_StartDrivers();
    Log().clear();
    EXPECT_EQ(ExitCodeOf([] { HOST_FatalExit("broken"); }), 2);
    EXPECT_EQ(Trace(), "1:1 0:1");
    EXPECT_TRUE(BoxShown("broken"));
}

TEST_F(DriverLayer, ExitProgramShutsDownWithZero) {
    InstallRecorders(0, 2);
    HOST_SetSlot(3, nullptr);
    HOST_StartDrivers();
    Log().clear();
    EXPECT_EQ(ExitCodeOf([] { HOST_ExitProgram(); }), 0);
    EXPECT_EQ(Trace(), "2:1 1:1 0:1");
    EXPECT_EQ(Log()[0].payload, std::string(1, '\0'));
}

TEST_F(DriverLayer, ProcessExitIsNotARecoverableUnwind) {
    bool escaped = false;
    try {
        CBF_RunCatching([] { GUI_ExitProcess(3); });
    } catch (const ProcessExit& e) {
        escaped = e.code == 3;
    }
    EXPECT_TRUE(escaped);
}

TEST(DriverConfigNumber, Forms) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0x1F", 0x1F}, {"0XfF", 0xFF}, {"0x", 0}, {"0x1G", 0}, {"123", 123},
        {"12ab", 12},   {"", 0},         {"0xFFFFFFFF", -1},     {"007", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(HOST_ParseConfigNumber(c.text), c.value) << c.text;
}

TEST_F(DriverLayer, NullAndQueryOnlyDrivers) {
    HOST_SetSlot(12, HOST_NullDriver);
    EXPECT_EQ(Send(12, DRV_QUERY), 0);
    HOST_SetSlot(12, HOST_QueryOnlyDriver);
    EXPECT_EQ(Send(12, DRV_INIT), 0);
    EXPECT_EQ(Send(12, DRV_QUERY), 1);
}
