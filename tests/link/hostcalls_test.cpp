// The host callback table as the link fills it: the slots reach the controller and the modules on
// the module bus with the messages the table names.
#include <vector>

#include "core/hostcalls.h"
#include "core/timing.h"
#include "link/hostcalls.h"
#include "link/link_fixture.h"
#include "link/services.h"

namespace {

// What reached the far ends of the simulated adapter.
struct Sent {
    bool controller;           // the controller's far end (else a module's)
    std::int32_t module;       // the module-bus address of a module message
    int command;
    std::uint32_t address, access, length, sendLength;
    std::vector<std::uint8_t> data;
};
std::vector<Sent> g_sent;
std::uint8_t g_answerStatus = 1;

void Record(bool controller, LinkMessage* m, std::uint32_t lengths, std::int32_t module) {
    if (m->bytes[LM_FLAGS] & LM_FLAG_POLL) return;   // the poll of an answer already given
    if (!controller && module == -1) return;         // the adapter's select of the next module
    const std::uint32_t length = LINK_Get32(m, LM_LENGTH);
    const std::uint32_t sendLength = lengths & 0xFFFF;
    Sent s{controller, module, m->bytes[LM_COMMAND], LINK_Get32(m, LM_ADDRESS), LINK_Get32(m, LM_ACCESS),
           length, sendLength, {}};
    if (sendLength > LINK_HEADER_SIZE) s.data.assign(m->data(), m->data() + (sendLength - LINK_HEADER_SIZE));
    g_sent.push_back(s);
    // Reads answer the bytes address + i.
    for (std::uint32_t i = 0; i < length && i < 256; ++i) m->data()[i] = static_cast<std::uint8_t>(s.address + i);
    m->bytes[LM_STATUS] = g_answerStatus;
}

class HostCallbacks : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        HOST_ResetHostCallbacks();
        LINK_ResetUnitHooks();
        LINK_ResetHostCallbacksForTests();
        g_sent.clear();
        g_answerStatus = 1;
    }
    void TearDown() override {
        LINK_SimAdapterSetFarEnd(nullptr, nullptr);
        HOST_ResetHostCallbacks();
        LinkFixture::TearDown();
    }
    // An emulator controller (type 37) on the module bus with a type-1 module and a type-0x12
    // module before it; both far ends record.
    void Controller(std::vector<int> modules = {1, 18, 37}) {
        LINK_SimAdapterSetModules(modules);
        LINK_ScanModuleBus();
        LINK_InitLinkState();
        LINK_SelectBackEnd(SK_CONTROLLER);
        LINK_SimAdapterSetFarEnd([](LinkMessage* m, std::uint32_t l, std::int32_t a) { Record(true, m, l, a); },
                                 [](LinkMessage* m, std::uint32_t l, std::int32_t a) { Record(false, m, l, a); });
        LINK_InstallHostCallbacks();
    }
    int Call(int slot, std::uint32_t address, std::uint32_t word, std::uint8_t* buffer, std::uint32_t length,
             std::uint32_t last = 0) {
        return HOST_CallHostCallback(slot, address, word, buffer, length, last);
    }
};

TEST_F(HostCallbacks, TheLinkFillsItsSlotsAndLeavesTheOthersEmpty) {
    std::uint8_t b[4] = {};
    EXPECT_EQ(HOST_CallHostCallback(HCB_MODULE_READ, 0, 0, b, 4, 0), -1);   // nothing installed yet
    LINK_InstallHostCallbacks();
    for (int slot = 0; slot < HOST_CALLBACK_SLOTS; ++slot) {
        const bool filled = slot != 2 && slot != 7 && slot != 11;
        EXPECT_EQ(HOST_GetHostCallback(slot) != nullptr, filled) << "slot " << slot;
    }
    EXPECT_EQ(HOST_CallHostCallback(7, 0, 0, b, 4, 0), -1);
    EXPECT_EQ(HOST_CallHostCallback(16, 0, 0, b, 4, 0), -1);
    EXPECT_EQ(HOST_GetHostCallback(-1), nullptr);
}

// Module reads and writes go to the module address of the address: the upper 16 bits above
// 0xFFFFFF, the type-1 module below 0x10000, else the module of the type in bits 16-23.
TEST_F(HostCallbacks, ModuleReadAndWriteReachTheModuleOfTheAddress) {
    Controller();
    const struct {
        std::uint32_t address;
        std::int32_t module;
    } cases[] = {
        {0x00001234, static_cast<std::int32_t>(0xFFFF7FFF)},   // the type-1 module, position 0
        {0x00120040, static_cast<std::int32_t>(0xFFFFBFFF)},   // type 0x12, position 1
        {0xDFFF0010, static_cast<std::int32_t>(0xFFFFDFFF)},   // carried in the address
        {0x00130000, 0xFFFF},                                  // no module of type 0x13
    };
    for (const auto& c : cases) {
        g_sent.clear();
        std::uint8_t in[4] = {};
        EXPECT_EQ(Call(HCB_MODULE_READ, c.address, 5, in, 4), 1);
        std::uint8_t out[3] = {7, 8, 9};
        EXPECT_EQ(Call(HCB_MODULE_WRITE, c.address, 6, out, 3), 1);
        ASSERT_EQ(g_sent.size(), 2u) << std::hex << c.address;
        EXPECT_FALSE(g_sent[0].controller);
        EXPECT_EQ(g_sent[0].module, c.module) << std::hex << c.address;
        EXPECT_EQ(g_sent[0].command, 13);
        EXPECT_EQ(g_sent[0].access, 5u);
        EXPECT_EQ(g_sent[0].length, 4u);
        EXPECT_EQ(g_sent[0].sendLength, 32u);
        EXPECT_EQ(in[0], static_cast<std::uint8_t>(c.address));
        EXPECT_EQ(in[3], static_cast<std::uint8_t>(c.address + 3));
        EXPECT_EQ(g_sent[1].module, c.module);
        EXPECT_EQ(g_sent[1].command, 14);
        EXPECT_EQ(g_sent[1].access, 6u);
        EXPECT_EQ(g_sent[1].sendLength, 144u + 3);
        EXPECT_EQ(g_sent[1].data, (std::vector<std::uint8_t>{7, 8, 9}));
    }
}

TEST_F(HostCallbacks, ControllerMemoryUsesCommands56And57) {
    Controller();
    std::uint8_t in[6] = {};
    EXPECT_EQ(Call(HCB_CONTROLLER_READ, 0x2000, 0, in, 6), 1);
    std::uint8_t out[2] = {0xAA, 0x55};
    EXPECT_EQ(Call(HCB_CONTROLLER_WRITE, 0x2100, 0, out, 2), 1);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_TRUE(g_sent[0].controller);
    EXPECT_EQ(g_sent[0].command, 56);
    EXPECT_EQ(g_sent[0].address, 0x2000u);
    EXPECT_EQ(g_sent[0].access, 0u);
    EXPECT_EQ(g_sent[0].length, 6u);
    EXPECT_EQ(in[5], 0x05);
    EXPECT_TRUE(g_sent[1].controller);
    EXPECT_EQ(g_sent[1].command, 57);
    EXPECT_EQ(g_sent[1].address, 0x2100u);
    EXPECT_EQ(g_sent[1].data, (std::vector<std::uint8_t>{0xAA, 0x55}));

    // A failed read gives 0xDE bytes; the integrator's addresses send nothing without it.
    g_sent.clear();
    g_answerStatus = 6;
    Call(HCB_CONTROLLER_READ, 0x2000, 0, in, 6);
    for (std::uint8_t b : in) EXPECT_EQ(b, 0xDE);
    g_answerStatus = 1;
    std::fill(in, in + 6, 0);
    Call(HCB_CONTROLLER_READ, 0x1000000, 0, in, 6);
    Call(HCB_CONTROLLER_WRITE, 0x1000000, 0, out, 2);
    EXPECT_EQ(g_sent.size(), 1u);   // only the failed read
    for (std::uint8_t b : in) EXPECT_EQ(b, 0xDE);
}

TEST_F(HostCallbacks, BootSpaceReadAndWriteCarryTheSpaceInTheAccessWord) {
    Controller();
    std::uint8_t in[4] = {};
    EXPECT_EQ(Call(HCB_BOOT_READ, 0x4000, 2, in, 4), 1);
    std::uint8_t out[2] = {1, 2};
    EXPECT_EQ(Call(HCB_BOOT_WRITE, 0x4010, 3, out, 2), 1);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_TRUE(g_sent[0].controller);
    EXPECT_EQ(g_sent[0].command, 210);
    EXPECT_EQ(g_sent[0].access, 2u + 48);
    EXPECT_EQ(g_sent[0].sendLength, 32u);
    EXPECT_EQ(in[1], 0x01);
    EXPECT_EQ(g_sent[1].command, 211);
    EXPECT_EQ(g_sent[1].access, 3u + 32);
    EXPECT_EQ(g_sent[1].data, (std::vector<std::uint8_t>{1, 2}));
    // The adapter request's status is the result.
    g_answerStatus = 9;
    EXPECT_EQ(Call(HCB_BOOT_READ, 0x4000, 2, in, 4), 9);
}

// A read whose message failed hands back the no-answer bytes, not what the message held: the bus
// commands would otherwise show the bytes of an earlier access as the bus's data.
TEST_F(HostCallbacks, AFailedBusReadGivesTheNoAnswerBytes) {
    Controller();
    const struct {
        int slot;
        std::uint32_t address, word;
    } cases[] = {
        {HCB_MODULE_READ_WIDTH, 0x1000, 0},   // controller space FD:
        {HCB_BOOT_READ, 0x4000, 1},           // boot space FI:
        {HCB_MODULE_READ, 0x00120040, 0},     // module space PB:
    };
    for (const auto& c : cases) {
        g_answerStatus = 1;
        std::uint8_t in[4] = {};
        EXPECT_EQ(Call(c.slot, c.address, c.word, in, 4, 1), 1) << c.slot;
        EXPECT_EQ(in[3], static_cast<std::uint8_t>(c.address + 3)) << c.slot;
        g_answerStatus = 6;
        EXPECT_NE(Call(c.slot, c.address, c.word, in, 4, 1), 1) << c.slot;
        for (std::uint8_t b : in) EXPECT_EQ(b, LINK_NO_ANSWER_BYTE) << c.slot;
    }
}

// A controller behind a debug interface answers its memory reads from the identification block
// the link keeps (address bits 0-7 index it).
TEST_F(HostCallbacks, ControllerBehindAnInterfaceAnswersFromTheIdentBlock) {
    Controller({32, 34});
    std::uint8_t block[256];
    EXPECT_EQ(LINK_ReadIdentBlock(0, block), 1);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].command, 56);
    EXPECT_EQ(g_sent[0].length, 256u);
    g_sent.clear();
    std::uint8_t in[4] = {};
    Call(HCB_CONTROLLER_READ, 0x1FE, 0, in, 4);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(in[0], 0xFE);   // the answer held address + i
    EXPECT_EQ(in[1], 0xFF);
    EXPECT_EQ(in[2], 0x00);   // wraps within the block
}

TEST_F(HostCallbacks, JtagExchangeToTheControllerCopiesTheAnswerBack) {
    Controller();
    std::uint8_t data[4] = {9, 9, 9, 9};
    EXPECT_EQ(Call(HCB_JTAG_EXCHANGE, 0x3000, 1, data, 4, 1), 1);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].command, 213);
    EXPECT_EQ(g_sent[0].data, (std::vector<std::uint8_t>{9, 9, 9, 9}));
    EXPECT_EQ(data[0], 0x00);   // the answer: address + i
    EXPECT_EQ(data[1], 0x01);
    // Without an answer wanted: command 212, the caller's data stay.
    std::uint8_t keep[2] = {5, 6};
    Call(HCB_JTAG_EXCHANGE, 0x3000, 1, keep, 2, 0);
    EXPECT_EQ(g_sent.back().command, 212);
    EXPECT_EQ(keep[0], 5);
    // The analyzer head without a trace module or a 0x8000 kind: sent nowhere.
    g_sent.clear();
    EXPECT_EQ(Call(HCB_JTAG_EXCHANGE, 0xFFFFFFFFu, 1, keep, 2, 1), 1);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(HostCallbacks, HeadHoldResetsTheControllerAndSuspendsStatusPolls) {
    Controller();
    std::uint8_t none[1] = {};
    EXPECT_EQ(Call(HCB_HEAD_HOLD, 1, 0, none, 0), 1);
    EXPECT_EQ(LINK_HeadHoldMark(), 1);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].command, 211);
    EXPECT_EQ(g_sent[0].access, 196u);
    EXPECT_EQ(g_sent[0].length, 0u);
    g_sent.clear();
    LINK_PollEmulatorState(0);
    EXPECT_TRUE(g_sent.empty());
    // Stage -1 is the analyzer's reprogramming: no controller message; with a trace module the
    // analyzer starts it, and ends it with the trace set-up.
    static int started = 0, configured = 0;
    LINK_UnitHooks().traceModuleAddress = [] { return std::int32_t{0x7FFF}; };
    LINK_UnitHooks().anaStartHeadReprogram = [] { ++started; };
    LINK_UnitHooks().anaConfigureTrace = [] { ++configured; };
    EXPECT_EQ(Call(HCB_HEAD_HOLD, 1, 0xFFFFFFFFu, none, 0), 1);
    EXPECT_STREQ(HOST_BusyText(), "Reprogramming analyzer head...");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Call(HCB_HEAD_HOLD, 0, 0xFFFFFFFFu, none, 0), 1);
    EXPECT_EQ(configured, 1);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(HostCallbacks, TraceMemoryAndIntegratorGoThroughTheUnitHooks) {
    Controller();
    static int direction = -1;
    static std::uint32_t seen = 0;
    LINK_UnitHooks().anaTransferTraceMemory = [](int d, std::uint32_t address, std::uint32_t, std::uint8_t*) {
        direction = d;
        seen = address;
        return 1;
    };
    LINK_UnitHooks().integReadModuleMemory = [](std::uint32_t address, std::uint8_t* out, std::uint32_t) {
        out[0] = static_cast<std::uint8_t>(address >> 24);
    };
    std::uint8_t b[5] = {};
    EXPECT_EQ(Call(HCB_TRACE_WRITE, 0x500, 77, b, 5), 1);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(seen, 0x500u);
    EXPECT_EQ(Call(HCB_TRACE_READ, 0x600, 0, b, 5), 1);
    EXPECT_EQ(direction, 0);
    Call(HCB_CONTROLLER_READ, 0x3000000, 0, b, 1);
    EXPECT_EQ(b[0], 3);
    EXPECT_TRUE(g_sent.empty());
    // Without an analyzer a transfer does nothing.
    LINK_ResetUnitHooks();
    EXPECT_EQ(Call(HCB_TRACE_READ, 0x600, 0, b, 5), 0);
}

}  // namespace
