// SYnch with scripted peers on 127.0.0.1: the InterCom services are a loopback that hands the
// packets to the peers and delivers their answers while a wait polls.
#include <cstdio>
#include <deque>
#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "core/cmdend.h"
#include "core/services.h"
#include "core/timing.h"
#include "debug/go.h"
#include "debug/remote_service.h"
#include "debug/synch.h"
#include "debug/device.h"
#include "link/drivers/netassist.h"
#include "link/farend/loopback_socket.h"
#include "link/message.h"
#include "win/form.h"
#include "win/window.h"
#include "runcontrol_fixture.h"

namespace {

struct ScriptedPeer {
    std::uint16_t port;
    bool answers = true;
};

struct Loopback {
    std::vector<ScriptedPeer> peers;
    std::vector<std::string> log;   // "port:MG" sent to a peer, "port:AG" delivered from one
    std::deque<std::pair<SynchAddress, std::vector<std::uint8_t>>> inbox;
};
Loopback g_loop;

std::string Text(const std::uint8_t* p) { return std::string{static_cast<char>(p[2]), static_cast<char>(p[3])}; }

int Resolve(const char* name, SynchAddress* a) {
    unsigned port = 0, sub = 0;
    if (std::sscanf(name, "127.0.0.1:%u.%u", &port, &sub) < 1) return 0;
    a->ip = 0x7F000001;
    a->port = static_cast<std::uint16_t>(port);
    a->subPort = static_cast<std::uint16_t>(sub);
    return 1;
}
// A peer answers a notice with 'A' and the letter; the release 'X' with eight bytes.
void Send(const SynchAddress& to, const std::uint8_t* p, int length) {
    g_loop.log.push_back(std::to_string(to.port) + ":" + Text(p));
    if (p[2] != 'M') return;
    for (const ScriptedPeer& peer : g_loop.peers) {
        if (peer.port != to.port || !peer.answers || p[3] == 'A') continue;
        std::vector<std::uint8_t> answer = {0x10, 2, 'A', p[3]};
        if (p[3] == 'X') answer.resize(8, 0);
        SynchAddress from = to;
        g_loop.inbox.emplace_back(from, answer);
    }
    (void)length;
}
void Poll() {
    while (!g_loop.inbox.empty()) {
        auto [from, packet] = g_loop.inbox.front();
        g_loop.inbox.pop_front();
        g_loop.log.push_back(std::to_string(from.port) + ":" + Text(packet.data()));
        EMU_SynchReceive(packet.data(), static_cast<int>(packet.size()), from);
    }
}

class Synch : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        EMU_ResetSynchForTests();
        g_loop = Loopback{};
        SynchInterCom& ic = EMU_SynchInterCom();
        ic.resolve = Resolve;
        ic.send = Send;
        ic.poll = Poll;
        Up();
    }
    void TearDown() override {
        EMU_ResetSynchInterCom();
        EMU_ResetSynchForTests();
        RunControl::TearDown();
    }
    static SynchAddress From(std::uint16_t port) {
        SynchAddress a;
        a.ip = 0x7F000001;
        a.port = port;
        return a;
    }
    static void Deliver(const std::vector<std::uint8_t>& packet, std::uint16_t port) {
        EMU_SynchReceive(packet.data(), static_cast<int>(packet.size()), From(port));
    }
};

TEST_F(Synch, NothingGoesOutWhileOffOrUnconnected) {
    ASSERT_EQ(DebugCommand("SYnch.MasterGo ON"), "");
    EXPECT_EQ(EMU_SynchNotify('G'), 0);   // not connected
    ASSERT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:2001"), "");
    ASSERT_EQ(DebugCommand("SYnch.OFF"), "");
    EXPECT_EQ(EMU_SynchNotify('G'), 0);
    EXPECT_TRUE(g_loop.log.empty());
}

TEST_F(Synch, AMastersGoRunsTheExchangeInOrder) {
    g_loop.peers = {{2001}, {2002}};
    ASSERT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:2001 127.0.0.1:2002"), "");
    ASSERT_EQ(DebugCommand("SYnch.MasterGo ON"), "");
    EMU_StartTarget(0);
    const std::vector<std::string> expected = {"2001:MG", "2002:MG", "2001:AG", "2002:AG", "2001:MX", "2002:MX",
                                               "2001:AX", "2002:AX", "2001:MA", "2002:MA"};
    EXPECT_EQ(g_loop.log, expected);
    EXPECT_EQ(EMU_State().runState, 1);
    EXPECT_EQ(emu.Count(44), 1);
}

// The master's stop after a go reaches the peers once the after-command poll finishes it; the
// stop after a step does not.
TEST_F(Synch, AStopAfterAGoSendsTheBreakNoticeAndAStepDoesNot) {
    g_loop.peers = {{2001}};
    ASSERT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:2001"), "");
    ASSERT_EQ(DebugCommand("SYnch.MasterGo ON"), "");
    ASSERT_EQ(DebugCommand("SYnch.MasterBrk ON"), "");
    LINK_SetAttached(1);
    EMU_StartTarget(0);
    g_loop.log.clear();
    emu.stopAfterPolls = 0;
    clock.AdvanceMs(200);
    EMU_CleanupPoll();
    EXPECT_TRUE(g_loop.log.empty());   // the stop is seen, but not finished yet
    EMU_PollWhileRunning(1);
    EXPECT_EQ(g_loop.log, (std::vector<std::string>{"2001:MB"}));
    g_loop.log.clear();
    ASSERT_EQ(DebugCommand("Step"), "");
    EMU_PollWhileRunning(1);
    for (const std::string& sent : g_loop.log) EXPECT_NE(sent, "2001:MB");
}

// The SYnch window: its fields run the SYnch commands and the Connect field lists the peers.
TEST_F(Synch, TheWindowRunsItsFieldsAndListsThePeers) {
    ASSERT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:2001 127.0.0.1:2002"), "");
    ASSERT_EQ(DebugCommand("SYnch"), "");
    WindowRecord* w = WIN_WindowCount() ? WIN_WindowAt(0) : nullptr;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "SYnch");
    auto field = [&](const char* command) -> const FormField* {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->command && std::strcmp(f->command, command) == 0) return f;
        return nullptr;
    };
    const FormField* connect = field("SY.C ");
    ASSERT_NE(connect, nullptr);
    char text[300] = {};
    std::uint8_t state = 0;
    connect->procedure(connect, text, &state);
    EXPECT_STREQ(text, "127.0.0.1:2001 127.0.0.1:2002 ");
    WIN_SetCurrentWindow(w);
    WIN_ActivateField(w, field("SY.MG"));
    EXPECT_EQ(EMU_Synch().masterGo, 1);
    WIN_ActivateField(w, field("SY.OFF"));
    EXPECT_EQ(EMU_Synch().synchOn, 0);
    EXPECT_EQ(WIN_FieldChoiceState(field("SY.OFF")), 1);
}

TEST_F(Synch, ASilentPeerEndsTheGoWithTheSynchTimeout) {
    g_loop.peers = {{2001}, {2002, false}};
    ASSERT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:2001 127.0.0.1:2002"), "");
    ASSERT_EQ(DebugCommand("SYnch.MasterGo ON"), "");
    const std::uint32_t start = HOST_GetTickCount();
    EXPECT_EQ(Raised([] { EMU_StartTarget(0); }), "#emu_errsyncto");
    EXPECT_GE(HOST_GetTickCount() - start, 2000u);
    EXPECT_EQ(emu.Count(44), 0);
}

TEST_F(Synch, ASlaveObeysOnlyItsPeersAndAnswersWithoutStartingWhenRunning) {
    ASSERT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:2001"), "");
    ASSERT_EQ(DebugCommand("SYnch.SlaveGo ON"), "");
    // A master that is not in the peer list is not obeyed, nor answered.
    Deliver({0x10, 2, 'M', 'G'}, 3000);
    EXPECT_TRUE(g_loop.log.empty());
    EXPECT_EQ(EMU_State().runState, 0);
    // Running, a slave answers the notice without starting again.
    EMU_State().runState = 1;
    Deliver({0x10, 2, 'M', 'G'}, 2001);
    EXPECT_EQ(g_loop.log, (std::vector<std::string>{"2001:AG"}));
    EXPECT_EQ(emu.Count(44), 0);
    // The release always gets its eight-byte answer.
    EMU_State().runState = 0;
    Deliver({0x10, 2, 'M', 'X'}, 2001);
    EXPECT_EQ(g_loop.log.back(), "2001:AX");
}

TEST_F(Synch, AFailedConnectLeavesNoPeersToWaitFor) {
    ASSERT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:2001"), "");
    EXPECT_EQ(EMU_Synch().synchConnected, 1);
    EXPECT_EQ(DebugCommand("SYnch.Connect nohost"), "#win_icnnf");
    EXPECT_EQ(EMU_Synch().synchConnected, 0);
    ASSERT_EQ(DebugCommand("SYnch.MasterGo ON"), "");
    EXPECT_EQ(EMU_SynchNotify('G'), 0);
}

TEST_F(Synch, ResetKeepsTheStepSwitchesAndStoreWritesTheBareConnect) {
    ASSERT_EQ(DebugCommand("SYnch.MasterStep ON"), "");
    ASSERT_EQ(DebugCommand("SYnch.MasterGo ON"), "");
    ASSERT_EQ(DebugCommand("SYnch.RESet"), "");
    EXPECT_EQ(EMU_Synch().masterStep, 1);
    EXPECT_EQ(EMU_Synch().masterGo, 0);
    const std::vector<std::string> expected = {"SYNCH.MASTERGO OFF", "SYNCH.MASTERBRK OFF", "SYNCH.MASTERSTEP ON",
                                               "SYNCH.SLAVEGO OFF",  "SYNCH.SLAVEBRK OFF",  "SYNCH.SLAVESTEP OFF",
                                               "SYNCH.CONNECT",      "SYNCH.OFF"};
    EXPECT_EQ(Stored("SYnch"), expected);
}


// The link's own InterCom: the notices leave through the InterCom socket to the peer named on
// 127.0.0.1, and the peer's answers come back through the debugger's share of the requests that
// the main loop serves.
class SynchOverInterCom : public RunControl {
protected:
    static inline LoopbackSocket* peer = nullptr;
    static inline std::vector<std::string> seen;
    HostLoopServices savedLoop{};
    HostLinkServices savedLink{};
    void SetUp() override {
        RunControl::SetUp();
        EMU_ResetSynchForTests();
        EMU_ResetSynchInterCom();
        LINK_ResetAssistForTests();
        std::uint8_t request[64] = {}, reply[64] = {};
        std::uint32_t word = ASSIST_IC;
        for (const auto& [code, text] : {std::pair<std::uint8_t, std::string>{DRV_CONFIG, "PORT=0"}, {DRV_INIT, ""}}) {
            HOST_PutU16(request, static_cast<std::uint32_t>(text.size() + 2));
            request[2] = code;
            std::memcpy(request + 3, text.c_str(), text.size() + 1);
            LINK_AssistDriver(request, reply, &word);
        }
        ASSERT_NE(LINK_AssistPort(ASSIST_IC), 0);
        savedLoop = HOST_Loop();
        savedLink = HOST_Link();
        HOST_Loop().serveInterComAhead = ServeAsThePeer;
        HOST_Link().interComSend = LINK_InterComSend;   // as the link installs it
        seen.clear();
        Up();
    }
    void TearDown() override {
        HOST_Loop() = savedLoop;
        HOST_Link() = savedLink;
        LINK_ResetAssistForTests();
        EMU_ResetSynchForTests();
        RunControl::TearDown();
    }
    // What the main loop would serve: the peer's datagram read, its answer handed over as an
    // InterCom request from the peer's address.
    static int ServeAsThePeer() {
        const std::vector<std::uint8_t> d = peer->Take();
        if (d.size() < 8 || d[0] != INTERCOM_DATAGRAM) return 0;
        const std::vector<std::uint8_t> packet(d.begin() + 4, d.end());
        seen.push_back(std::string(packet.begin() + 2, packet.begin() + 4));
        if (packet[2] != 'M' || packet[3] == 'A') return 0;
        std::vector<std::uint8_t> answer = {0x10, 2, 'A', packet[3]};
        if (packet[3] == 'X') answer.resize(8, 0);
        std::uint8_t sender[8] = {127, 0, 0, 1};
        HOST_PutU16(sender + 4, 0x0100);   // the peer's instance 1, no sub-port
        HOST_PutU16(sender + 6, peer->port);
        EMU_RemoteServiceHandler(answer.data(), static_cast<int>(answer.size()), sender);
        return 1;
    }
};

TEST_F(SynchOverInterCom, AGoReachesThePeerAndItsAnswersRelease) {
    LoopbackSocket socket;
    peer = &socket;
    EXPECT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:x"), "#win_icnnf");
    EXPECT_EQ(EMU_Synch().synchConnected, 0);
    ASSERT_EQ(DebugCommand("SYnch.Connect 127.0.0.1:" + std::to_string(socket.port)), "");
    ASSERT_EQ(DebugCommand("SYnch.MasterGo ON"), "");
    EMU_StartTarget(0);
    ServeAsThePeer();   // the closing notice goes out after the last wait
    EXPECT_EQ(seen, (std::vector<std::string>{"MG", "MX", "MA"}));
    EXPECT_EQ(EMU_State().runState, 1);
    peer = nullptr;
}

}  // namespace
