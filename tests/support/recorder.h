// What the tests watch of the calls the layers make to each other: the program's wiring is
// installed once for every test executable, and recorders wrap the entries of the core's service
// records and the debugger device's hooks, so tests see the order of the steps without any
// recording in the program itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Calls in the order they were made ("refresh-windows", "screen-update", "emu cleanup", ...).
void TEST_Note(const std::string& what);
const std::vector<std::string>& TEST_Calls();
// Index of the first call equal to what at or after from, or -1.
int TEST_Find(const std::string& what, int from = 0);
void TEST_ResetCalls();

// The link's services as the core used them.
struct LinkCall {
    std::string what;   // "send", "receive", "notify", "direct", "merge", "sendnotify", "options", ...
    int instance;
    int value;          // wait for receive, request code for send, ...
    std::string text;
};
const std::vector<LinkCall>& TEST_LinkCalls();
void TEST_SetLinkOptionsResult(int result);

// Answers sent to a remote-control client or InterCom peers.
struct RemoteMessage {
    std::uint16_t code;
    std::vector<std::uint8_t> data;
    bool interCom;
    std::vector<std::uint8_t> target = {};   // InterCom: address, sub-port, port
};
const std::vector<RemoteMessage>& TEST_RemoteMessages();

struct ModuleDescriptor;
// The debugger device of the program's device table.
ModuleDescriptor* TEST_DebuggerDevice();
// The value the debugger device's event hook returns (0: not taken).
void TEST_SetDebuggerEventResult(int result);

// Calls, link calls and remote messages forgotten; recorders installed again (a test that
// installed a device table of its own gets the debugger's hooks back).
void TEST_ResetRecorders();
