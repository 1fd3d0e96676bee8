// Terminals on the other system kinds, the far ends scripted: the emulator's channel on a
// controller, the settings the monitor and controller kinds offer, and a serial terminal whose
// far end is the host gate's reply record.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../win/win_support.h"
#include "core/driver.h"
#include "core/services.h"
#include "debug/debug_fixture.h"
#include "link/backend.h"
#include "link/drivers/comports.h"
#include "link/message.h"
#include "views/term/term.h"
#include "views/term/term_internal.h"

namespace {

class TermKinds : public DebugFixture {
protected:
    // What the emulator's channel holds for the target's output, and what it was sent.
    std::string farOutput, farInput;
    std::vector<int> gateModes;

    void SetUp() override {
        DebugFixture::SetUp();
        winsupport::FreshDisplay(true, 132, 40);
        TERM_ResetForTests();
        Up();
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] != LINK_CMD_CHANNEL) return;
            std::uint8_t* d = m->data();
            const int sub = m->bytes[LM_SUBCODE];
            if (sub != 0) {
                gateModes.push_back(sub);
                d[0] = 7;   // the channel's handle
                return;
            }
            const std::uint32_t sent = LINK_Get32(m, LM_ADDRESS);
            farInput.append(reinterpret_cast<const char*>(d), sent);
            const std::string out = farOutput;
            farOutput.clear();
            HOST_PutU32(d, 64);   // the far end can take 64 more bytes
            HOST_PutU32(d + 4, static_cast<std::uint32_t>(out.size()));
            std::memcpy(d + 8, out.data(), out.size());
        };
    }
    void TearDown() override {
        TERM_ResetForTests();
        winsupport::FreshDisplay();
        DebugFixture::TearDown();
    }
    static std::string Line(int line) {
        TERM_ServiceAll(0);
        TermChannel* t = TERM_At(0);
        if (!t) return "(none)";
        std::string s;
        for (int i = 0; i < t->columns; ++i) s += static_cast<char>(WIN_CellChar(TERM_Row(*t, line)[i]));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(TermKinds, ControllerTerminalsUseTheEmulatorChannel) {
    ASSERT_EQ(DebugCommand("TERM.view D:0x6000 D:0x6100"), "");
    ASSERT_EQ(gateModes, std::vector<int>{1});
    farOutput = "from the channel";
    EXPECT_EQ(Line(0), "from the channel");
    ASSERT_EQ(DebugCommand("TERM.Out D:0x6100 \"key\""), "");
    EXPECT_EQ(farInput, "key");
    WIN_DestroyWindow(TERM_At(0)->window);
    EXPECT_EQ(gateModes, (std::vector<int>{1, 2}));
}

TEST_F(TermKinds, RatesAndDefaultsOfTheKinds) {
    struct Rate {
        const char* command;
        int rate, buffer;
    };
    AttachController(SK_VOTH);
    for (const Rate& r : {Rate{"TERM.Rate 1", 0, 4096}, Rate{"TERM.Rate 8000.", 8000, 8000}, Rate{"TERM.Rate 1000.", 1000, 4096},
                          Rate{"TERM.Rate 100. 300.", 100, 300}}) {
        SCOPED_TRACE(r.command);
        ASSERT_EQ(DebugCommand(r.command), "");
        EXPECT_EQ(TERM_Settings().rate, r.rate);
        EXPECT_EQ(TERM_Settings().buffer, r.buffer);
    }
    EXPECT_EQ(DebugCommand("TERM.Rate 50001."), "##cbf_valtoolarge");
    AttachController(SK_MONITOR);
    ASSERT_EQ(DebugCommand("TERM.RESet"), "");
    EXPECT_EQ(TERM_Settings().protocol, TERM_SERIAL);
    EXPECT_EQ(DebugCommand("TERM.Protocol SIM"), "##cbf_invcomm");
    AttachController(SK_MODULE_EMU);
    ASSERT_EQ(DebugCommand("TERM.RESet"), "");
    EXPECT_EQ(TERM_Settings().protocol, TERM_ESI2);
    ASSERT_EQ(DebugCommand("TERM.Protocol ESI"), "");
    EXPECT_EQ(TERM_Settings().protocol, TERM_ESI2);
}

// On a monitor the terminal is read only while the target runs: a stopped target leaves printable
// keys to the command line, other keys are still the terminal's.
TEST_F(TermKinds, AStoppedMonitorLeavesPrintableKeysToTheCommandLine) {
    AttachController(SK_MONITOR);
    emu.msPerMessage = 1;
    ASSERT_EQ(DebugCommand("TERM.RESet"), "");
    ASSERT_EQ(DebugCommand("TERM.view"), "");
    WindowRecord* w = TERM_At(0)->window;
    ASSERT_EQ(EMU_State().runState, 0);
    EXPECT_EQ(w->rawInput(w, 'A'), 0);
    EXPECT_EQ(w->rawInput(w, 0x0D), 1);
    EMU_State().runState = 1;
    EXPECT_EQ(w->rawInput(w, 'A'), 1);
    EMU_State().runState = 0;
}

// The serial port lives behind the host gate; its far end answers the open with the port index
// and each transfer with the bytes received.
std::string g_gateOut;
std::vector<std::vector<std::uint8_t>> g_gateRequests;
// The request in the driver entry's form: its length word, the code 17, then the gate's fields.
void ComFarEnd(std::uint8_t* request, std::uint8_t* reply) {
    g_gateRequests.emplace_back(request + 3, request + 2 + HOST_GetU16(request));
    const std::uint8_t sub = request[3];
    reply[2] = 3;   // the port index
    reply[3] = 0;
    if (sub != 0) {
        HOST_PutU16(reply, 2);
        return;
    }
    HOST_PutU16(reply, static_cast<std::uint32_t>(4 + g_gateOut.size()));
    HOST_PutU16(reply + 4, 0x1000);
    std::memcpy(reply + 6, g_gateOut.data(), g_gateOut.size());
    g_gateOut.clear();
}

TEST_F(TermKinds, SerialTerminalsGoThroughTheHostGate) {
    // Without a far end the port does not open.
    ASSERT_EQ(DebugCommand("TERM.Protocol COM ttyS3 115200."), "");
    EXPECT_EQ(DebugCommand("TERM.view"), "!!terminal failed");
    auto saved = HOST_Link().comPortIo;
    HOST_Link().comPortIo = ComFarEnd;
    const DriverSlot host = HOST_Slot(HOST_SLOT_HOST);
    HOST_SetSlot(HOST_SLOT_HOST, HOST_HostDriver);
    g_gateRequests.clear();
    ASSERT_EQ(DebugCommand("TERM.view"), "");
    ASSERT_FALSE(g_gateRequests.empty());
    const std::vector<std::uint8_t>& open = g_gateRequests[0];
    EXPECT_EQ(open[0], 1);
    EXPECT_EQ(HOST_GetU32(open.data() + 2), 115200u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(open.data() + 10)), "ttyS3");
    g_gateOut = "serial";
    EXPECT_EQ(Line(0), "serial");
    ASSERT_EQ(DebugCommand("TERM.Out 0x41"), "");
    const std::vector<std::uint8_t>& last = g_gateRequests.back();
    EXPECT_EQ(last[1], 3);   // the handle the open gave
    EXPECT_EQ(HOST_GetU16(last.data() + 6), 1u);
    EXPECT_EQ(last[10], 0x41);
    WIN_DestroyWindow(TERM_At(0)->window);
    EXPECT_EQ(g_gateRequests.back()[0], 2);
    HOST_Link().comPortIo = saved;
    HOST_SetSlot(HOST_SLOT_HOST, host.entry, host.slotWord);
}

// A real serial line: the host's serial-port service behind the gate, a pty pair as the port and
// its far end.
TEST_F(TermKinds, ASerialTerminalTalksOverAPty) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);   // the terminal opens the port by its name
    auto saved = HOST_Link().comPortIo;
    HOST_Link().comPortIo = LINK_ComPortIo;
    const DriverSlot host = HOST_Slot(HOST_SLOT_HOST);
    HOST_SetSlot(HOST_SLOT_HOST, HOST_HostDriver);
    ASSERT_EQ(DebugCommand(std::string("TERM.Protocol COM ") + name + " 9600."), "");
    ASSERT_EQ(DebugCommand("TERM.view"), "");
    const char hello[] = "from the line";
    ASSERT_EQ(::write(master, hello, sizeof hello - 1), static_cast<ssize_t>(sizeof hello - 1));
    std::string shown;
    for (int i = 0; i < 50 && shown != hello; ++i) shown = Line(0);
    EXPECT_EQ(shown, hello);
    ASSERT_EQ(DebugCommand("TERM.Out 0x41 0x42"), "");
    char typed[8] = {};
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_EQ(::read(master, typed, sizeof typed), 2);
    EXPECT_EQ(std::string(typed), "AB");
    WIN_DestroyWindow(TERM_At(0)->window);
    ::close(master);
    HOST_Link().comPortIo = saved;
    HOST_SetSlot(HOST_SLOT_HOST, host.entry, host.slotWord);
}

}  // namespace
