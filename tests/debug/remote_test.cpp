#include <cstring>
#include <vector>

#include "core/services.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/mapper.h"
#include "debug/remote.h"
#include "link/backend.h"
#include "runcontrol_fixture.h"
#include "expr/genfunc.h"
#include "win/msgline.h"
#include "win/window_system.h"
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    std::uint16_t code;
    Bytes data;
};
std::vector<Sent> g_sent;
std::vector<int> g_notified;

class RemoteRequests : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        g_sent.clear();
        g_notified.clear();
        saved_ = HOST_Link().sendRemoteMessage;
        HOST_Link().sendRemoteMessage = [](std::uint16_t code, const std::uint8_t* data, int length) {
            g_sent.push_back({code, Bytes(data, data + length)});
        };
        EMU_SetRemoteNotifier([](int client) { g_notified.push_back(client); });
    }
    void TearDown() override {
        HOST_Link().sendRemoteMessage = saved_;
        EMU_SetRemoteNotifier(nullptr);
        RunControl::TearDown();
    }
    // One request: code, id, then 16-bit words and bytes.
    const Sent& Request(std::uint8_t code, std::uint8_t id, std::vector<std::uint16_t> words = {}, Bytes data = {}) {
        Bytes r{code, id};
        for (std::uint16_t w : words) {
            r.push_back(static_cast<std::uint8_t>(w));
            r.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        r.insert(r.end(), data.begin(), data.end());
        const std::size_t before = g_sent.size();
        EMU_DispatchRemoteRequest(r.data(), static_cast<int>(r.size()));
        EXPECT_EQ(g_sent.size(), before + 1) << "one reply for each request";
        return g_sent.back();
    }
    static std::uint32_t Le32(const Bytes& b, std::size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    }

private:
    void (*saved_)(std::uint16_t, const std::uint8_t*, int) = nullptr;
};

TEST_F(RemoteRequests, RegistersBySelectionMasks) {
    RegisterBlock& r = LINK_Registers(0);
    r.w[REG_ER0] = 0x11223344;
    r.w[REG_ER0 + 1] = 0x55667788;
    r.w[REG_CCR] = 0x84;
    r.w[REG_VALID] = 1;
    LINK_SetRegistersSynchronised(1);
    const Sent& s = Request(REMOTE_READ_REGS, 0x21, {0x0003, 0x0400, 0, 0});
    EXPECT_EQ(s.code, 0x2100);
    ASSERT_EQ(s.data.size(), 12u);
    EXPECT_EQ(Le32(s.data, 0), 0x11223344u);
    EXPECT_EQ(Le32(s.data, 4), 0x55667788u);
    EXPECT_EQ(Le32(s.data, 8), 0x84u);

    // A write request short of its values is refused.
    EXPECT_EQ(Request(REMOTE_WRITE_REGS, 3, {0x0001, 0, 0, 0}).code, 0x03FF);
}

TEST_F(RemoteRequests, MemoryReadsWritesAndTheAsynchronousWrite) {
    const Sent& w = Request(REMOTE_WRITE, 1, {0x1000, 0, 2, 4}, {0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(w.code, 0x0100);
    const Sent& r = Request(REMOTE_READ, 2, {0x1000, 0, 2, 4});
    EXPECT_EQ(r.code, 0x0200);
    EXPECT_EQ(r.data, (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));

    // Lengths past the reply's room or the request's end are refused without reading.
    EXPECT_EQ(Request(REMOTE_READ, 4, {0x1000, 0, 2, 5000}).code, 0x04FF);
    EXPECT_TRUE(g_sent.back().data.empty());
    EXPECT_EQ(Request(REMOTE_WRITE, 5, {0x1000, 0, 2, 100}, {1, 2}).code, 0x05FF);
    EXPECT_EQ(Request(REMOTE_WRITE, 9, {0x1000, 0, 2, 100}).code, 0x09FF);   // no data at all

    EXPECT_EQ(Request(REMOTE_WRITE_ASYNC, 6, {0x2000, 0, 2, 2}, {0x12, 0x34}).code, 0x0600);
    EXPECT_EQ(Request(REMOTE_WRITE_ASYNC, 7, {0x2000, 0, 2, 0}).code, 0x0700);   // completes it
    EXPECT_EQ(Request(REMOTE_READ, 8, {0x2000, 0, 2, 2}).data, (Bytes{0x12, 0x34}));
}

TEST_F(RemoteRequests, BreakpointsStateAndNotifications) {
    EXPECT_EQ(Request(REMOTE_BP_SET, 1, {0x0400, 0, 0x0101, 0}).code, 0x0100);
    const BreakpointRecord* b = EMU_FindBreakpoint({0x400, ACCESS_P});
    ASSERT_NE(b, nullptr);
    const Sent& types = Request(REMOTE_BP_TYPES, 2, {0x03FF, 0, 0x0101, 3});
    EXPECT_EQ(types.data, (Bytes{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Request(REMOTE_BP_DELETE, 3, {0x0400, 0, 0x0101, 0}).code, 0x0300);
    EXPECT_EQ(EMU_FindBreakpoint({0x400, ACCESS_P}), nullptr);

    EMU_State().runState = 0;
    EXPECT_EQ(Request(REMOTE_STATE, 4).data, Bytes{2});

    // Notifications only while the client asked for them.
    EMU_SendRemoteEvents();
    EXPECT_TRUE(g_notified.empty());
    Request(REMOTE_EVENTS, 5, {1});
    EMU_SendRemoteEvents();
    EXPECT_EQ(g_notified, std::vector<int>{0});
    // The same stop broadcast again is not told twice; the next run's stop is.
    EMU_SendRemoteEvents();
    EXPECT_EQ(g_notified.size(), 1u);
    EMU_MarkTargetChanged();
    EMU_SendRemoteEvents();
    EXPECT_EQ(g_notified.size(), 2u);
    Request(REMOTE_EVENTS, 6, {0});
    EMU_MarkTargetChanged();
    EMU_SendRemoteEvents();
    EXPECT_EQ(g_notified.size(), 2u);
}

TEST_F(RemoteRequests, ModesTraceAndUnknownCodes) {
    Request(REMOTE_MODE, 1, {1});
    EXPECT_EQ(EMU_State().debugMode, 2);   // HLL
    Request(REMOTE_MODE, 2, {2});
    EXPECT_EQ(EMU_State().debugMode, 1);   // MIX
    Request(REMOTE_MODE, 3, {0});
    EXPECT_EQ(EMU_State().debugMode, 0);

    const Sent& state = Request(REMOTE_TRACE_STATE, 4);
    ASSERT_EQ(state.data.size(), 16u);
    EXPECT_EQ(state.data[0], 255);
    const Sent& record = Request(REMOTE_TRACE_RECORD, 5, {7, 0, 0});
    ASSERT_EQ(record.data.size(), 128u);
    EXPECT_EQ(record.data[0], 255);
    EXPECT_EQ(Request(0x7A, 6).code, 0x0600);
    EXPECT_TRUE(g_sent.back().data.empty());
}

TEST_F(RemoteRequests, EvalMessageLineSymbolsLinesAndChannels) {
    PAR_SetEvalValue(0x12345678, PAR_BIT_HEX);
    EXPECT_EQ(Request(REMOTE_EVAL, 1).data, (Bytes{0x78, 0x56, 0x34, 0x12}));
    WIN_ShowMessageText("hello");
    const Sent& line = Request(REMOTE_MESSAGE, 2);
    ASSERT_EQ(line.data.size(), 4u + 6u);
    EXPECT_EQ(Le32(line.data, 0), WIN_StateWord());
    EXPECT_EQ(std::string(line.data.begin() + 4, line.data.end()), std::string("hello", 6));
    EXPECT_EQ(Request(REMOTE_CODE63, 3).data, Bytes(5, 0));

    // Lines and symbols come from the layers above; without them nothing is found.
    const EmuRemoteHooks saved = EMU_RemoteHooks();
    EMU_RemoteHooks() = EmuRemoteHooks{};
    EXPECT_EQ(Request(REMOTE_LINE_AT, 4, {0x100, 0}).data, (Bytes{0, 0, 0, 0, 0}));
    EXPECT_EQ(Request(REMOTE_ADDRESS, 5, {}, {'s', 'u', 'm', 0}).data, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Request(REMOTE_CHANNEL_PUT, 6, {1, 0}, {1, 2}).code, 0x0606);   // refused
    static std::uint32_t asked;
    EMU_RemoteHooks().lineAt = [](std::uint32_t address, std::uint32_t* l, std::string* file) {
        asked = address;
        *l = 42;
        *file = "demo.c";
        return true;
    };
    EMU_RemoteHooks().resolve = [](const char* name, std::uint32_t* start, std::uint32_t* size, std::uint32_t* word) {
        if (std::string(name) != "sum") return false;
        *start = 0x1000, *size = 0x20, *word = 7;
        return true;
    };
    static Bytes put;
    EMU_RemoteHooks().channelWrite = [](std::uint32_t channel, const std::uint8_t* data, int length, int noWait) {
        put.assign(data, data + length);
        put.push_back(static_cast<std::uint8_t>(channel));
        put.push_back(static_cast<std::uint8_t>(noWait));
        return length;
    };
    EMU_RemoteHooks().channelRead = [](std::uint32_t, std::uint8_t* out, int, int) {
        out[0] = 9;
        return 1;
    };
    const Sent& at = Request(REMOTE_LINE_AT, 7, {0x1234, 0x1});
    EXPECT_EQ(asked, 0x11234u);
    EXPECT_EQ(at.data, (Bytes{42, 0, 0, 0, 'd', 'e', 'm', 'o', '.', 'c', 0}));
    LINK_Registers(0).w[REG_XPC] = 0x2222;
    Request(REMOTE_LINE_PC, 8);
    EXPECT_EQ(asked, 0x2222u);
    EXPECT_EQ(Request(REMOTE_SYMBOL, 9, {}, {'s', 'u', 'm', 0}).data,
              (Bytes{0, 0x10, 0, 0, 0x20, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(Request(REMOTE_SYMBOL, 10, {}, {'x', 0}).data, Bytes(12, 0xFF));
    EXPECT_EQ(Request(REMOTE_CHANNEL_FLUSH, 11, {3, 0}, {5, 6, 7}).code, 0x0B00);
    EXPECT_EQ(put, (Bytes{5, 6, 7, 3, 0}));   // 0xA5 may wait for room
    const Sent& got = Request(REMOTE_CHANNEL_READ, 12, {3, 0});
    EXPECT_EQ(got.code, 0x0C00);
    EXPECT_EQ(got.data, Bytes{9});
    EMU_RemoteHooks() = saved;
    // The next run of pool regions.
    EMU_MapApply(0, 0x1000, 0x1FFF, MAPF_POOL, MAPF_POOL);
    EMU_MapApply(0, 0x2000, 0x27FF, MAPF_POOL | MAPF_RAM, MAPF_POOL | MAPF_RAM);
    const Sent& pool = Request(REMOTE_MAPPED, 14, {0x0800, 0});
    ASSERT_EQ(pool.data.size(), 12u);
    EXPECT_EQ(Le32(pool.data, 0), 0x1000u);
    EXPECT_EQ(Le32(pool.data, 8), 0x27FFu);
    EXPECT_EQ(Le32(Request(REMOTE_MAPPED, 15, {0x3000, 0}).data, 8), 0u);
    // The system comes up and the registers take their reset values.
    LINK_Registers(0).w[REG_XPC] = 0x2222;
    EXPECT_EQ(Request(REMOTE_UP, 13).code, 0x0D00);
    EXPECT_GE(EMU_State().systemState, 5u);
    EXPECT_NE(LINK_Registers(0).w[REG_XPC], 0x2222u);
}

}  // namespace

#include "fuzz_support.h"

namespace {

TEST_F(RemoteRequests, FuzzedRequestsAreAnsweredOrRefused) {
    const std::vector<std::string> seeds = {
        std::string("\x20\x01\x03\x00\x00\x04\x00\x00\x00\x00", 10),
        std::string("\x30\x02\x00\x10\x00\x00\x02\x00\x04\x00", 10),
        std::string("\x31\x03\x00\x10\x00\x00\x02\x00\x02\x00\x01\x02", 12),
        std::string("\x41\x04\x00\x04\x00\x00\x01\x01\x00\x00", 10),
        std::string("\x81\x05\x07\x00\x00\x00\x10\x00", 8),
        std::string("\x90\x06\x01\x02\x03\x04", 6),
    };
    fuzz::Mutator mutator(110, seeds);
    fuzz::Run(mutator, seeds, {2000, std::chrono::seconds(5)}, [&](const std::string& input) {
        const std::size_t before = g_sent.size();
        CBF_ResetErrorState();
        const bool done = CBF_RunCatching([&] {
            EMU_DispatchRemoteRequest(reinterpret_cast<const std::uint8_t*>(input.data()), static_cast<int>(input.size()));
        });
        // A request either raised (the event server answers it) or got exactly one reply no
        // longer than the reply's room.
        if (done && input.size() >= 2) {
            ASSERT_EQ(g_sent.size(), before + 1);
            EXPECT_LE(g_sent.back().data.size(), static_cast<std::size_t>(LINK_DATA_SIZE));
        }
        g_sent.clear();
    });
}

}  // namespace
