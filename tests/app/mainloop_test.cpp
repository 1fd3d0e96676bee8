#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/services.h"
#include "win/remote_answer.h"
#include "core/config.h"
#include "core/driver.h"
#include "core/general.h"
#include "support/recorder.h"
#include "debug/device.h"
#include "core/timing.h"
#include "core/core_fixture.h"
#include "front/headless/gui.h"
#include "platform/clock.h"

namespace {

int g_tempAtDone = -1;
void NoteTempCount(int) { g_tempAtDone = MEM_TempCount(); }
void Cleanup() { TEST_Note("t cleanup"); }
void FailStartup() { CBF_RaiseError("##t_broken"); }

int RaisingRemoteHandler(const std::uint8_t*, int) { WIN_RaiseError("#t_remote"); }

std::string g_doText;
int Do(CommandValue) {
    if (CBF_ExecuteMode()) g_doText = CBF_Cursor();
    return 1;
}
const CommandEntry kDoTable[] = {
    {CMD_COMMAND, "DO", nullptr, "   DO    ", 0, Do, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

ModuleDescriptor g_dev = {
    0, 0, 0, 0, "T::", "T::", "t:", "T", "T", "    T    ",
    nullptr, nullptr, "_t", nullptr, NoteTempCount, Cleanup, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, 0, "",
};

// Posts a remote or InterCom event: bytes are the payload (value, tag, ...).
void PostRemote(int kind, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint16_t> words{static_cast<std::uint16_t>((kind << 8) | bytes.size())};
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0)));
    WIN_PostEvent(words.data(), static_cast<int>(words.size()));
}

struct MainLoop : CoreTest {
    ManualClock clock;
    int fds[2] = {-1, -1};
    void SetUp() override {
        CoreTest::SetUp();
        PLAT_SetClock(&clock);
        ASSERT_EQ(pipe(fds), 0);
        GUI_SetInputFd(fds[0]);
        HOST_ResetConfig();
        HOST_ResetDrivers();
        HOST_NumberDevices();   // as the process start does before the loop
    }
    void TearDown() override {
        GUI_SetInputFd(-1);
        if (fds[0] >= 0) close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
        PLAT_SetClock(nullptr);
        HOST_SetDeviceTable(nullptr);
        HOST_ResetConfig();
        CoreTest::TearDown();
    }
    void Input(const std::string& text) {
        ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void EndInput() {
        close(fds[1]);
        fds[1] = -1;
    }
    // Runs the whole loop until the program ends; returns the exit code.
    int RunToExit() {
        try {
            HOST_MainLoop();
        } catch (const ProcessExit& e) {
            return e.code;
        }
        return -1;
    }
};

}  // namespace

TEST_F(MainLoop, StartFailureStillServesInput) {
    ModuleDescriptor broken = g_dev;
    broken.startupDone = FailStartup;
    ModuleDescriptor* table[] = {HOST_GeneralDevice(), TEST_DebuggerDevice(), &broken, nullptr};
    HOST_SetDeviceTable(table);
    HOST_NumberDevices();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zq7_h1_startfail";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "zq7.cmm") << "B::\n";
    std::ofstream(dir / "zq7.men") << "\n";
    HOST_SetSystemDir(dir.string().c_str());
    std::vector<std::string> shown;
    static std::vector<std::string>* sink = &shown;
    // Messages shown from a key are recorded by their key (there is no manual), others by their text.
    WIN_SetMessageSink([](const char* t) {
        const std::string& key = WIN_MessageHelpKey();
        sink->push_back(key.empty() ? t : key);
    });
    // The command line starts on the default device (the debugger), so "::" is a real switch.
    Input("XYZ\n::\n");
    EndInput();
    EXPECT_EQ(RunToExit(), 0);
    // The start-up hook's error, then the critical text (the missing manual may be reported first).
    auto broken_at = std::find(shown.begin(), shown.end(), "##t_broken");
    ASSERT_NE(broken_at, shown.end());
    ASSERT_NE(broken_at + 1, shown.end());
    EXPECT_EQ(*(broken_at + 1), "CRITICAL SYSTEM ERROR (check AREA window)");
    EXPECT_TRUE(HOST_StartFailed());
    // The start script did not run, the typed lines did.
    std::vector<std::string> expected{"XYZ", "::", "QUIT"};
    std::vector<std::string> history;
    for (int i = 0; i < COM_HistoryCount(); ++i) history.push_back(COM_HistoryEntry(i));
    EXPECT_EQ(history, expected);
    // One unknown command: the typed XYZ (the start script was not run).
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "##cbf_invcomm"), 1);
    EXPECT_STREQ(CBF_PromptBuffer(), "::");   // the typed switch ran
    std::filesystem::remove_all(dir);
}

TEST_F(MainLoop, StartPartRunsItsStepsAndTheStartScript) {
    // A device "E" is the default device; its DO records what the start script command was.
    ModuleDescriptor e = g_dev;
    std::snprintf(e.prompt, sizeof e.prompt, "E::");
    std::snprintf(e.shortName, sizeof e.shortName, "E");
    std::snprintf(e.name, sizeof e.name, "E");
    e.selectHook = HOST_SelectByPrefixValue;
    e.commandTable = kDoTable;
    e.startupDone = [] { TEST_Note("e startup-done"); };
    ModuleDescriptor* table[] = {HOST_GeneralDevice(), TEST_DebuggerDevice(), &e, nullptr};
    HOST_SetDeviceTable(table);
    HOST_NumberDevices();
    HOST_SetCommandLine("cfg.zq7,job.cmm", nullptr, 0);
    // A system directory without a menu file: no start menu makes the general device current.
    const std::filesystem::path sys = std::filesystem::temp_directory_path() / "zq7_h1_nomenu";
    std::filesystem::create_directories(sys);
    HOST_SetSystemDir(sys.string().c_str());
    g_doText.clear();
    HOST_MainLoopStart();
    EXPECT_FALSE(HOST_StartFailed());
    int startup = TEST_Find("e startup-done");
    EXPECT_LT(TEST_Find("display-busy"), startup);
    EXPECT_EQ(HOST_CurrentDevice(), &e);   // the default device
    EXPECT_EQ(g_doText, "");
    EXPECT_EQ(HOST_MainLoopSteps(0), 1);
    EXPECT_EQ(g_doText, "job.cmm");
    // It runs once only.
    g_doText.clear();
    HOST_MainLoopSteps(0);
    EXPECT_EQ(g_doText, "");
    std::filesystem::remove_all(sys);
}

TEST_F(MainLoop, StartMenuLoadsOnceFromTheSystemDirectory) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zq7_h1_menu";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "zq7.men") << "\n";
    HOST_SetSystemDir(dir.string().c_str());
    HOST_MainLoopStart();
    HOST_MainLoopSteps(0);
    EXPECT_EQ(HOST_CurrentDevice(), HOST_GeneralDevice());
    TEST_ResetCalls();
    HOST_MainLoopSteps(0);
    std::filesystem::remove_all(dir);
}

TEST_F(MainLoop, StartScriptChoice) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zq7_h1_script";
    std::filesystem::path sys = dir / "sys";
    std::filesystem::create_directories(sys);
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    HOST_SetSystemDir(sys.string().c_str());

    EXPECT_EQ(HOST_StartScriptCommand(0), "");          // none anywhere: nothing runs
    std::ofstream(sys / "zq7.cmm") << "\n";
    EXPECT_EQ(HOST_StartScriptCommand(0), "do " + (sys / "zq7.cmm").string());
    std::ofstream(dir / "zq7.cmm") << "\n";
    EXPECT_EQ(HOST_StartScriptCommand(0), "do zq7.cmm");  // the current directory first
    HOST_SetCommandLine("cfg.zq7,my job.cmm", nullptr, 0);
    EXPECT_EQ(HOST_StartScriptCommand(0), "do \"my job.cmm\"");

    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

TEST_F(MainLoop, FinishCommandOrder) {
    ModuleDescriptor* table[] = {HOST_GeneralDevice(), &g_dev, nullptr};
    HOST_SetDeviceTable(table);
    MEM_AllocTemp(10);
    MEM_AllocTemp(10);
    g_tempAtDone = -1;
    HOST_FinishCommand(1);
    std::vector<std::string> expected{"t cleanup", "refresh-windows-all", "track-marking", "screen-update",
                                      "refresh-bits"};
    EXPECT_EQ(TEST_Calls(), expected);
    EXPECT_EQ(g_tempAtDone, 0);   // freed before the command level ends

    TEST_ResetCalls();
    MEM_AllocTemp(10);
    g_tempAtDone = -1;
    HOST_AbortCommandCleanup();
    expected = {"refresh-aborted", "t cleanup"};
    EXPECT_EQ(TEST_Calls(), expected);
    EXPECT_EQ(g_tempAtDone, 0);
}

TEST_F(MainLoop, QueueOverflowAndUnhandledKeys) {
    WIN_SetCurrentEvent(0x2000);
    EXPECT_THROW(HOST_DispatchEvent(), CbfUnwind);
    EXPECT_EQ(WIN_MessageHelpKey(), "#win_queueover");

    WIN_SetCurrentEvent(0x0041);
    EXPECT_THROW(HOST_DispatchEvent(), CbfUnwind);
    EXPECT_EQ(WIN_MessageHelpKey(), "#win_illegalchar");
    EXPECT_EQ(WIN_MessageParameter(), "0041");

    // With an ON KEY action nothing is shown.
    WIN_ClearMessageLine();
    LoadEventHandler("KEY 0x42");
    WIN_ClearMessageLine();
    WIN_SetCurrentEvent(0x0042);
    EXPECT_EQ(HOST_DispatchEvent(), 1);
    EXPECT_EQ(WIN_MessageLineText(), "");
    EXPECT_EQ(VLQ_CurrentFrame()->kind, VLQ_FRAME_SUB);   // its handler was called
}

TEST_F(MainLoop, ErrorsOutsideCommandsLandAtTheLoopsRecoveryPoint) {
    // The queue overflows while idle: the loop recovers and goes on.
    std::vector<std::uint16_t> many(WIN_QUEUE_WORDS + 1, 0x0020);
    WIN_PostEvent(many.data(), static_cast<int>(many.size()));
    EXPECT_EQ(HOST_MainLoopSteps(1), 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#win_queueover");
    WIN_PostCommandLine("B::");
    EXPECT_EQ(HOST_MainLoopSteps(1), 1);
    EXPECT_STREQ(CBF_PromptBuffer(), "B::");
}

TEST_F(MainLoop, RemoteRequestsAreAnswered) {
    PostRemote(0x70, {0, 0x12});
    PostRemote(0x73, {0, 0x13});
    PostRemote(0x72, {3, 0x14});
    PostRemote(0x72, {2, 0x15, 'B', ':', ':', 0});
    PostRemote(0x71, {5, 0x16});
    PostRemote(0x74, {0, 0x17});
    while (!WIN_QueueEmpty()) HOST_MainLoopSteps(1);
    const auto& sent = TEST_RemoteMessages();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].code, 0x1200);
    EXPECT_EQ(sent[1].code, 0x1300);
    EXPECT_EQ(sent[2].code, 0x1400);
    ASSERT_EQ(sent[2].data.size(), 1u);
    EXPECT_EQ(sent[2].data[0], 0);      // no script running
    EXPECT_EQ(sent[3].code, 0x1500);    // the text ran as a command
    EXPECT_EQ(HOST_CommandLineDevice(), TEST_DebuggerDevice());
    EXPECT_EQ(sent[4].code, 0x1602);    // no device took event 5
    EXPECT_EQ(sent[5].code, 0x1703);    // no remote request handler
    EXPECT_EQ(WIN_MessageLineText(), "remote PING received");
    EXPECT_EQ(HOST_RemoteRequestTag(), -1);
}

TEST_F(MainLoop, RemoteRequestThatUnwindsIsAnsweredWithFF) {
    HOST_SetRemoteRequestHandler(RaisingRemoteHandler);
    PostRemote(0x74, {0, 0x21});
    EXPECT_EQ(HOST_MainLoopSteps(1), 0);
    const auto& sent = TEST_RemoteMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x21FF);
    EXPECT_EQ(HOST_RemoteRequestTag(), -1);
}

TEST_F(MainLoop, InterComRequests) {
    // The addressing header leads (0x7E: the sender's address, the addressed sub-port and the
    // sender's instance, its port; 0x7F: address and port), then the InterCom kind and the text.
    PostRemote(0x7E, {127, 0, 0, 1, 0, 3, 0x39, 0x30, 0});
    PostRemote(0x7F, {127, 0, 0, 1, 0x39, 0x30, 2, 'B', ':', ':', 0});
    PostRemote(0x7E, {127, 0, 0, 1, 0, 2, 0x39, 0x30, 4, '1', '+', '1', 0});
    while (!WIN_QueueEmpty()) HOST_MainLoopSteps(1);
    const auto& sent = TEST_RemoteMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].interCom);
    // The PING is answered by its own kind, the evaluation by its value, both to the sender's
    // address, port and instance.
    EXPECT_EQ(sent[0].data, std::vector<std::uint8_t>{1});
    EXPECT_EQ(sent[0].target, (std::vector<std::uint8_t>{127, 0, 0, 1, 3, 0, 0x39, 0x30}));
    EXPECT_EQ(sent[1].data, (std::vector<std::uint8_t>{5, 0, 2, 0, 0, 0}));
    EXPECT_EQ(HOST_CommandLineDevice(), TEST_DebuggerDevice());
    // No remote client's tag is taken over by an InterCom request.
    EXPECT_EQ(HOST_RemoteRequestTag(), -1);
}

// The Host requests the answers to remote clients become, as the slot-0 driver receives them.
std::vector<std::vector<std::uint8_t>> g_hostRequests;

TEST_F(MainLoop, AClientMarkNumbersTheAnswersForThatClient) {
    HOST_SetSlot(HOST_SLOT_HOST, [](std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
        g_hostRequests.emplace_back(request + 2, request + 2 + HOST_GetU16(request));
        HOST_PutU16(reply, 0);
    });
    g_hostRequests.clear();
    const std::uint8_t data[2] = {0xAB, 0xCD};
    WIN_SendRemoteMessage(0x0700, data, 2);
    // Client 3's mark, then its request: the answer is numbered for it.
    PostRemote(0x77, {3});
    WIN_GetInputEvent();
    HOST_DispatchEvent();
    EXPECT_EQ(HOST_RemoteClient(), 3);
    WIN_SendRemoteMessage(0x0800, data, 2);
    ASSERT_EQ(g_hostRequests.size(), 2u);
    EXPECT_EQ(g_hostRequests[0], (std::vector<std::uint8_t>{34, 0x00, 0x07, 0xAB, 0xCD}));
    EXPECT_EQ(g_hostRequests[1], (std::vector<std::uint8_t>{37, 3, 0x00, 0x08, 0xAB, 0xCD}));
}

TEST_F(MainLoop, RemoteEventsMoveAheadOfKeysWhileWaiting) {
    WIN_PostKey(0x0041);
    PostRemote(0x70, {0, 0x41});
    std::uint32_t flag = 1;
    HOST_SetIdleDeadline(HOST_GetTickCount() + 500);
    HOST_WaitForClear(&flag, 30, 0);
    ASSERT_EQ(TEST_RemoteMessages().size(), 1u);   // served although behind the key
    EXPECT_EQ(WIN_QueueLength(), 1);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
}

TEST_F(MainLoop, AWaitPollsTheDisplaySoThatRequestsOfOtherInstancesArrive) {
    // Other instances' datagrams come in the reply of the display poll: the poll here brings one
    // remote request, which the wait serves.
    HostDisplayServices saved = HOST_Display();
    static int polls;
    polls = 0;
    HOST_Display().displayPoll = [] {
        if (polls++ == 0) PostRemote(0x70, {0, 0x42});
    };
    std::uint32_t flag = 1;
    HOST_WaitForClear(&flag, 30, 0);
    HOST_Display() = saved;
    EXPECT_GT(polls, 0);
    ASSERT_EQ(TEST_RemoteMessages().size(), 1u);
    EXPECT_EQ(TEST_RemoteMessages()[0].code, 0x4200);
}

TEST_F(MainLoop, AlwaysAndTimeEvents) {
    LoadEventHandler("TIME");
    HOST_SetOnTimeDeadline(HOST_GetTickCount() + 5);
    HOST_MainLoopSteps(1);
    EXPECT_NE(VLQ_FindOnEvent("TIME"), nullptr);      // not due yet
    EXPECT_FALSE(VLQ_ScriptRunning());
    clock.AdvanceMs(10);
    HOST_MainLoopSteps(1);
    EXPECT_EQ(VLQ_FindOnEvent("TIME"), nullptr);      // ran once, then removed
    EXPECT_EQ(VLQ_CurrentFrame()->kind, VLQ_FRAME_SUB);
    clock.AdvanceMs(10);
    HOST_MainLoopSteps(1);                            // the handler runs and ends the script
    EXPECT_FALSE(VLQ_ScriptLoaded());
}

TEST_F(MainLoop, HeaderLine) {
    HOST_SetInstanceId("ID7");
    std::string line = HOST_HeaderLineText();
    EXPECT_EQ(line.rfind("// ID7 ", 0), 0u);
    HOST_WriteHeaderLine(nullptr);
    EXPECT_EQ(HOST_StandinClipboard(), line + "\r\n");
}

namespace {
int OwesAnAnswer(const std::uint8_t*, int, const std::uint8_t*) {
    HOST_SetInterComAnswerPending(true);
    return 0;
}
}  // namespace

TEST_F(MainLoop, UnansweredInterComRequestTimesOutWithoutUnwinding) {
    HOST_SetRemoteHandler(OwesAnAnswer);
    PostRemote(0x7F, {127, 0, 0, 1, 0x39, 0x30, 9});
    std::uint32_t before = HOST_GetTickCount();
    EXPECT_EQ(HOST_MainLoopSteps(1), 1);
    EXPECT_GE(HOST_GetTickCount() - before, 2000u);
    EXPECT_EQ(WIN_MessageHelpKey(), "#win_ictimeout");
}
