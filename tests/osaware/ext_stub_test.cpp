// The extension debug stub through the debugger's InterCom routing: an outside debugger on this
// host attaches, steps a routine, reads and writes its registers and memory and resumes it; the
// replies go back to the sender, and senders off this host (or a second one) get none.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "app/mainloop.h"
#include "core/services.h"
#include "debug/remote_service.h"
#include "ext_encoder.h"
#include "osaware/ppcsim/ppcsim.h"
#include "osaware_fixture.h"
#include "win/msgline.h"

#ifdef ZQ7_OSA_EXTENSIONS

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    Bytes packet;
    Bytes target;
};
std::vector<Sent> g_sent;
void Record(const std::uint8_t* packet, int length, const std::uint8_t* target) {
    g_sent.push_back({Bytes(packet, packet + length), Bytes(target, target + 8)});
}

const Bytes kDebugger = {127, 0, 0, 1, 0, 0, 0x30, 0x39};
const Bytes kOther = {127, 0, 0, 1, 0, 0, 0x30, 0x3A};
const Bytes kRemote = {10, 0, 0, 7, 0, 0, 0x30, 0x39};

Bytes Request(std::uint8_t command, int size = 176) {
    Bytes b(static_cast<std::size_t>(size), 0);
    b[0] = 0x10;
    b[1] = 3;
    b[8] = command;
    return b;
}
Bytes ReadMemory(std::uint32_t address, std::uint16_t count) {
    Bytes b = Request(10, 32);
    for (int k = 0; k < 4; ++k) b[16 + k] = static_cast<std::uint8_t>(address >> (8 * k));
    b[24] = static_cast<std::uint8_t>(count);
    b[25] = static_cast<std::uint8_t>(count >> 8);
    return b;
}
Bytes WriteRegister(int number, std::uint32_t value) {
    Bytes b = Request(31);
    b[16] = static_cast<std::uint8_t>(number * 4);
    b[24] = 1;
    for (int k = 0; k < 4; ++k) b[144 + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
    return b;
}
std::uint32_t Be(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

void Serve(const Bytes& request, const Bytes& sender) {
    HOST_ServeInterComRequest(request.data(), static_cast<int>(request.size()), sender.data(), 0);
}

// What the outside debugger does at each stop, one batch of requests per stop.
std::deque<std::vector<Bytes>> g_stops;
void Pump(volatile std::uint32_t* waiting, int) {
    if (g_stops.empty()) {
        ADD_FAILURE() << "a stop nobody resumes";
        PPCSIM_StubReset();
        return;
    }
    for (const Bytes& r : g_stops.front()) Serve(r, kDebugger);
    g_stops.pop_front();
    (void)waiting;
}

class DebugStub : public TaskFixture {
protected:
    HostLinkServices saved = HOST_Link();
    void SetUp() override {
        TaskFixture::SetUp();
        PPCSIM_ResetForTests();
        HOST_Link().interComSend = Record;
        HOST_SetRemoteHandler(EMU_RemoteServiceHandler);
        PPCSIM_SetStubPump(Pump);
        g_sent.clear();
        g_stops.clear();
    }
    void TearDown() override {
        PPCSIM_SetStubPump(nullptr);
        PPCSIM_ResetForTests();
        HOST_Link() = saved;
        TaskFixture::TearDown();
    }
};

TEST_F(DebugStub, AttachStepInspectAndResume) {
    const extenc::Built edges = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/edges");
    std::vector<std::uint8_t> text = edges.text, data(0x2000);
    PpcRegisterRecord record;
    PPCSIM_InitRecord(&record, PpcImage{0, static_cast<std::uint32_t>(text.size()), 0xF000, 0x11000, 0x10000,
                                        text.data(), data.data()});
    const std::uint32_t entry = edges.At("rotate_wrap");

    Bytes attach = Request(1, 16);
    attach[9] = 2;   // stepping: stop before every instruction
    Serve(attach, kDebugger);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].packet, (Bytes{16, 4, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(g_sent[0].target, kDebugger);
    EXPECT_EQ(WIN_MessageLineText(), "Hyperprocessor Debugger Attached.");

    // First stop, at the entry: the state, the registers, the instruction word; r4 changed;
    // then one step.
    g_stops.push_back({Request(2, 18), Request(30), ReadMemory(entry, 4), WriteRegister(4, 0xF0F0F0F0), Request(41, 16)});
    // Second stop, at the return: a read outside the image, an unknown command, then resume.
    g_stops.push_back({Request(30), ReadMemory(0x20000, 4), Request(99, 16), Request(44, 16)});
    g_sent.clear();
    const std::uint32_t r3 = PPCSIM_Call(&record, entry, "ii", 0u, 0x12345678u);
    EXPECT_TRUE(g_stops.empty());
    EXPECT_EQ(record.runResult, 0);
    EXPECT_EQ(r3, 0xF0000000u);   // the mask over the written r4

    ASSERT_EQ(g_sent.size(), 9u);
    for (const Sent& s : g_sent) {
        EXPECT_EQ(s.packet[0], 16);
        EXPECT_EQ(s.packet[1], 4);
        EXPECT_EQ(s.target, kDebugger);
    }
    EXPECT_EQ(g_sent[0].packet.size(), 18u);
    EXPECT_EQ(g_sent[0].packet[16], 0);   // waiting
    const Bytes& regs = g_sent[1].packet;
    ASSERT_EQ(regs.size(), 176u);
    EXPECT_EQ(Be(regs, 148), entry);                 // PC
    EXPECT_EQ(Be(regs, 16 + 4 * 4), 0x12345678u);    // r4
    EXPECT_EQ(Be(regs, 16 + 4 * 1), 0x10000u - 8);   // r1
    EXPECT_EQ(Be(regs, 160), 0u);                    // LR
    ASSERT_EQ(g_sent[2].packet.size(), 20u);
    EXPECT_EQ(Be(g_sent[2].packet, 16), Be(text, entry));
    EXPECT_EQ(g_sent[3].packet.size(), 16u);
    EXPECT_EQ(g_sent[4].packet.size(), 16u);
    EXPECT_EQ(Be(g_sent[5].packet, 148), entry + 4);   // stepped once
    EXPECT_EQ(Be(g_sent[5].packet, 16 + 4 * 3), 0xF0000000u);
    EXPECT_EQ(g_sent[6].packet[12], 16);    // address error
    EXPECT_EQ(g_sent[7].packet[12], 255);   // unknown command
    EXPECT_EQ(g_sent[8].packet[12], 1);
}

TEST_F(DebugStub, OnlyTheAttachedDebuggerOnThisHostIsAnswered) {
    Bytes attach = Request(1, 16);
    attach[9] = 4;
    Serve(attach, kRemote);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(PPCSIM_StubState(), PPC_STUB_DETACHED);
    Serve(attach, kDebugger);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(PPCSIM_StubState(), PPC_STUB_ATTACHED);
    Serve(Request(45, 16), kOther);   // a second debugger may not take over
    EXPECT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(PPCSIM_StubState(), PPC_STUB_ATTACHED);
    Serve(Request(2, 18), kDebugger);
    EXPECT_EQ(g_sent.size(), 2u);
    // Requests of class 0x10 with other sub-codes are not the stub's.
    Bytes other = Request(2, 18);
    other[1] = 1;
    Serve(other, kDebugger);
    EXPECT_EQ(g_sent.size(), 2u);
}

}  // namespace

#endif
