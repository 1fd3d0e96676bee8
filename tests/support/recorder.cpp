// Wires the program for every test executable and installs the recorders.
#include "support/recorder.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "front/headless/register.h"
#include "core/driver.h"
#include "core/files/file_request.h"
#include "core/module.h"
#include "core/reset.h"
#include "core/services.h"

namespace {

// State shared by the recorder lambdas and the TEST_ functions. The lambdas capture nothing, so
// what they record and what they answer with has to be reachable from here. `display` holds the
// display services as they were before the recorders replaced them, and `debugger` stays null
// until the wiring has run.
struct Recorded {
    std::vector<std::string> calls;
    std::vector<LinkCall> link;
    std::vector<RemoteMessage> remote;
    int linkOptionsResult = 0;
    int eventResult = 0;
    HostDisplayServices display{};
    ModuleDescriptor* debugger = nullptr;
};
// Built on first use, so it can be called from any translation unit whatever the order of static
// initialisation.
Recorded& R() {
    static Recorded r;
    return r;
}

// A null text is stored as an empty string, because a std::string must not be constructed from a
// null pointer.
void Link(const char* what, int instance, int value, const char* text = "") {
    R().link.push_back(LinkCall{what, instance, value, text ? text : ""});
}
void EmptyReply(std::uint8_t* reply) { HOST_PutU16(reply, 0); }

// These recorders replace the link services and do not forward to the previous entries, so no link
// traffic leaves a test. Request and reply services log one request byte and answer with a zero
// 16-bit word.
void InstallLinkRecorders() {
    HostLinkServices& l = HOST_Link();
    // The value logged is byte 3 of the request, or -1 when there is no request; the driver
    // services below log byte 2 instead.
    l.assistSend = [](int i, const std::uint8_t* q) { Link("send", i, q ? q[3] : -1); };
    l.assistReceive = [](int i, std::uint8_t*, int wait) { Link("receive", i, wait); };
    l.assistSetModeNotify = [](int i) { Link("notify", i, 2); };
    l.assistSetModeDirect = [](int i) { Link("direct", i, 1); };
    l.assistSetModeMerge = [](int i) { Link("merge", i, 3); };
    l.assistSendNotify = [](int i) { Link("sendnotify", i, 0); };
    l.resolveNodeAddress = [](const char* name, std::uint8_t*) {
        Link("resolve", 0, 0, name);
        // The braces fix the lambda's return type as std::int32_t. Every name gets the same -1, so
        // a lookup does not depend on the network.
        return std::int32_t{-1};
    };
    l.comPortIo = [](std::uint8_t* q, std::uint8_t* r) {
        Link("comport", 0, q ? q[2] : -1);
        EmptyReply(r);
    };
    l.parseLinkOptions = [](const char* text) {
        // The value logged is also the value returned: 0 unless a test has set another with
        // TEST_SetLinkOptionsResult.
        Link("options", 0, R().linkOptionsResult, text);
        return R().linkOptionsResult;
    };
    l.openAdapter = [](std::uint8_t* q, std::uint8_t* r, std::uint32_t*) {
        Link("adapter", 0, q[2]);
        EmptyReply(r);
    };
    l.netDriver = [](std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) {
        // The word behind `w` is logged as the instance, read before the reply is written.
        Link("net", static_cast<int>(*w), q[2]);
        EmptyReply(r);
    };
    l.netAssistDriver = [](std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) {
        Link("netassist", static_cast<int>(*w), q[2]);
        EmptyReply(r);
    };
    l.netLinkDriver = [](std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) {
        Link("netlink", static_cast<int>(*w), q[2]);
        EmptyReply(r);
    };
    l.sendRemoteMessage = [](std::uint16_t code, const std::uint8_t* data, int length) {
        RemoteMessage m{code, {}, false};
        // The bytes are copied, so a test can examine them after the sender's buffer is gone. A
        // null pointer or a length of 0 or less leaves the data empty.
        if (data && length > 0) m.data.assign(data, data + length);
        R().remote.push_back(m);
        // The message is also noted among the calls, so its place relative to screen and device
        // steps can be checked.
        TEST_Note("remote-answer " + std::to_string(code));
    };
    l.interComSend = [](const std::uint8_t* packet, int length, const std::uint8_t* target) {
        // InterCom packets carry no code, so 0 is stored and the interCom flag tells them apart.
        // The target is copied as 8 bytes, or left empty when null.
        RemoteMessage m{0, {}, true};
        if (packet && length > 0) m.data.assign(packet, packet + length);
        if (target) m.target.assign(target, target + 8);
        R().remote.push_back(m);
        TEST_Note("intercom-send");
    };
}

// Runs once, from SetUp. The entries are saved before they are overwritten; a second run would
// save the recorders themselves, and each would then call itself without end.
void InstallDisplayRecorders() {
    R().display = HOST_Display();
    HostDisplayServices& d = HOST_Display();
    d.refreshWindows = [](int all) {
        TEST_Note(all ? "refresh-windows-all" : "refresh-windows");
        R().display.refreshWindows(all);
    };
    d.commitRefreshBits = [] {
        TEST_Note("refresh-bits");
        R().display.commitRefreshBits();
    };
    d.markRefreshAborted = [] {
        TEST_Note("refresh-aborted");
        R().display.markRefreshAborted();
    };
    d.trackMarking = [] {
        TEST_Note("track-marking");
        R().display.trackMarking();
    };
    d.updateScreen = [] {
        TEST_Note("screen-update");
        R().display.updateScreen();
    };
    d.setBusy = [] {
        TEST_Note("display-busy");
        R().display.setBusy();
    };
    d.beep = [] {
        TEST_Note("beep");
        R().display.beep();
    };
}

// The debugger device's hooks note their calls, then run the device's own hooks.
struct DeviceHooks {
    // A null entry means that the device had no hook of that kind; the recorder then only notes
    // the call.
    void (*afterCommand)(int) = nullptr;
    void (*cleanup)() = nullptr;
    void (*startupDone)() = nullptr;
    void (*exitHook)() = nullptr;
    int (*eventHook)(int) = nullptr;
};
DeviceHooks& Own() {
    static DeviceHooks h;
    return h;
}

// Can be repeated at every reset, because the device's own hooks were saved in Own() before the
// first installation and are not read again here.
void InstallDeviceRecorders() {
    ModuleDescriptor* emu = R().debugger;
    if (!emu) return;
    emu->afterCommand = [](int completed) {
        TEST_Note("emu after-command " + std::to_string(completed));
        if (Own().afterCommand) Own().afterCommand(completed);
    };
    emu->cleanup = [] {
        TEST_Note("emu cleanup");
        if (Own().cleanup) Own().cleanup();
    };
    emu->startupDone = [] {
        TEST_Note("emu startup-done");
        if (Own().startupDone) Own().startupDone();
    };
    emu->exitHook = [] {
        TEST_Note("emu exit");
        if (Own().exitHook) Own().exitHook();
    };
    emu->eventHook = [](int code) {
        TEST_Note("emu event " + std::to_string(code));
        // The device's own hook runs even when a test has set a result, so its side effects still
        // happen. A nonzero test result then wins: with 5 set and 3 from the hook the answer is 5,
        // with 0 set it is 3.
        int own = Own().eventHook ? Own().eventHook(code) : 0;
        return R().eventResult ? R().eventResult : own;
    };
}

// Wired when the tests start (not during static initialisation, when the modules' state records
// may not be constructed yet).
struct Wiring : ::testing::Environment {
    // The order matters: wiring comes before the device table is read, and the debugger's own
    // hooks are saved before TEST_ResetRecorders puts recorders in their place.
    void SetUp() override {
        APP_Wire();
        GUI_Register();
        R().debugger = HOST_DeviceTable()[1];
        if (ModuleDescriptor* emu = R().debugger)
            Own() = DeviceHooks{emu->afterCommand, emu->cleanup, emu->startupDone, emu->exitHook, emu->eventHook};
        InstallLinkRecorders();
        InstallDisplayRecorders();
        TEST_ResetRecorders();
    }
    // The test program ends as the program does: the file driver's exit removes the temporary
    // files still open (a source cache kept for the session), so that none is left behind.
    void TearDown() override {
        FILE_BeginRequest(FREQ_EXIT);
        FILE_SendRequest();
    }
};
// Registration happens during static initialisation, but googletest calls SetUp only when the
// tests run. It also takes ownership of the object, which must therefore not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_wiring = ::testing::AddGlobalTestEnvironment(new Wiring);

}  // namespace

void TEST_Note(const std::string& what) { R().calls.push_back(what); }
// Refers to the live list: later notes appear in it and a reset empties it, so a test that needs a
// snapshot has to copy it.
const std::vector<std::string>& TEST_Calls() { return R().calls; }
// Matches the whole text, and a negative `from` counts as 0. To prove an order, search on from the
// previous hit: with "beep", "screen-update", "beep" recorded, a search for "beep" from 1 gives 2.
int TEST_Find(const std::string& what, int from) {
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(R().calls.size()); ++i)
        if (R().calls[static_cast<std::size_t>(i)] == what) return i;
    return -1;
}
// Link calls, remote messages and the results set by a test are left as they are.
void TEST_ResetCalls() { R().calls.clear(); }
const std::vector<LinkCall>& TEST_LinkCalls() { return R().link; }
void TEST_SetLinkOptionsResult(int result) { R().linkOptionsResult = result; }
const std::vector<RemoteMessage>& TEST_RemoteMessages() { return R().remote; }
void TEST_SetDebuggerEventResult(int result) { R().eventResult = result; }
ModuleDescriptor* TEST_DebuggerDevice() { return R().debugger; }

// Also sets both scripted results back to 0. The saved display services and the debugger device
// are kept, and only the device hooks are installed again.
void TEST_ResetRecorders() {
    R().calls.clear();
    R().link.clear();
    R().remote.clear();
    R().linkOptionsResult = 0;
    R().eventResult = 0;
    InstallDeviceRecorders();
}
