// The differential-load agent itself in the interpreter, called as DIFFLOAD calls it (ER0 the
// buffer, the return address on the stack pointing at a break instruction): page signatures equal
// the host's, and every command of the packet language does what the command table says.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cpu/iss_runner.h"
#include "load/diff/diffload.h"

#ifdef ZQ7_DIFF_AGENT
constexpr bool kHaveAgent = true;
#else
constexpr bool kHaveAgent = false;
#define ZQ7_DIFF_AGENT ""
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kAgent = 0x30000, kBuffer = 0x31000, kEnd = 0x40000;
constexpr std::uint32_t kSource = 0x1000, kDestination = 0x2000;

class DiffAgent : public ::testing::TestWithParam<CpuClass> {
protected:
    Bytes agent, mem;
    void SetUp() override {
        if (!kHaveAgent) GTEST_SKIP() << "the H8 cross tools were not found";
        ASSERT_TRUE(issrun::ReadImage(ZQ7_DIFF_AGENT, agent));
        CPU_Select(GetParam(), true);
        mem.assign(kEnd, 0);
        for (std::uint32_t i = 0; i < 0x800; ++i) mem[kSource + i] = static_cast<std::uint8_t>(0x10 + i);
        std::fill(mem.begin() + kDestination, mem.begin() + kDestination + 0x800, 0xEE);
    }
    void TearDown() override {
        ISS_BindFlat(nullptr, 0);
        CPU_Select(CpuClass::H8S, true);
    }
    // One call of the agent with the request at the buffer start; it must come back to the trap.
    void Call(const Bytes& request) {
        std::copy(request.begin(), request.end(), mem.begin() + kBuffer);
        std::copy(agent.begin(), agent.end(), mem.begin() + kAgent);
        const std::uint32_t trap = kAgent + 0x1000 - 16, sp = kEnd - 4;
        for (std::uint32_t i = 0; i < 4; ++i) {
            mem[trap + i] = i % 2 ? 0x70 : 0x57;
            mem[sp + i] = static_cast<std::uint8_t>(trap >> (24 - 8 * i));
        }
        ISS_Reset();
        ISS_BindFlat(mem.data(), mem.size());
        IssContext& c = ISS_Context();
        for (auto& k : c.known) k = 0xFFFFFFFF;
        c.reg[0] = kBuffer;
        c.reg[ISS_SP] = sp;
        c.reg[ISS_PC] = kAgent;
        c.run = 1;
        const issrun::Outcome o = issrun::Run(50000000);
        ASSERT_TRUE(o.stopped) << "invalid " << o.invalid << " at PC 0x" << std::hex << c.reg[ISS_PC];
        EXPECT_EQ(c.reg[ISS_PC] & 0xFFFFFF, trap + 2);
        EXPECT_EQ(c.reg[ISS_SP], kEnd);
        EXPECT_EQ(c.flat_faults, 0u);
    }
    Bytes At(std::uint32_t address, std::size_t n) const { return Bytes(mem.begin() + address, mem.begin() + address + n); }
};

Bytes Header(int direction, std::uint32_t destination, std::uint32_t source) {
    Bytes h{0xCC, static_cast<std::uint8_t>(direction)};
    for (std::uint32_t v : {destination, source})
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return h;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Source(std::uint32_t from, std::uint32_t n) {
    Bytes b;
    for (std::uint32_t i = from; i < from + n; ++i) b.push_back(static_cast<std::uint8_t>(0x10 + i));
    return b;
}

TEST_P(DiffAgent, SignaturesAreTheHostsForEveryPageOfTheRequest) {
    std::mt19937 g(7);
    for (std::uint32_t i = 0x4000; i < 0x10000; ++i) mem[i] = static_cast<std::uint8_t>(g());
    mem[0xC000] = 0x80;   // the top bit of a first word turns c at once
    // n = 3 (least significant first), page size 0x4000, the first page's address 0x4000.
    Call({0xCE, 3, 0, 0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0, 0, 0});
    for (std::uint32_t k = 0; k < 3; ++k) {
        std::uint8_t want[16];
        DIFF_PageSignature(mem.data() + 0x4000 + 0x4000 * k, want);
        EXPECT_EQ(At(kBuffer + 16 * k, 16), Bytes(want, want + 16)) << "page " << k;
    }
}

// Each row: commands after a forward header (destination 0x2000, source 0x1000, whose bytes are
// 0x10, 0x11, ...), and what the destination holds afterwards; the byte behind stays.
TEST_P(DiffAgent, EveryCommandOfThePacketLanguage) {
    struct Row {
        const char* what;
        Bytes commands, want;
    } rows[] = {
        {"copy, then source + A", {0xCA, 5, 0x02}, {0x10, 0x11, 0x17}},
        {"copy, then source + B", {0xCB, 3, 0x41}, {0x10, 0x14}},
        {"short copy and literals", {0x92, 0xAA, 0xBB, 0xC2, 2}, {0x10, 0x11, 0xAA, 0xBB, 0x14, 0x15}},
        {"literal block", {0xC0, 3, 0xA1, 0xA2, 0xA3}, {0xA1, 0xA2, 0xA3}},
        {"long literal block", {0xC1, 2, 0, 0, 0, 0xB1, 0xB2}, {0xB1, 0xB2}},
        {"16-bit copy", {0xC3, 0x02, 0x01}, Source(0, 0x102)},
        {"32-bit copy", {0xC4, 0x01, 0x03, 0, 0}, Source(0, 0x301)},
        {"1-byte copy, then + A / + B", {0xCA, 1, 0xCB, 2, 0xC5, 1, 0xC6, 0}, {0x10, 0x12, 0x14}},
        {"copy, then 2 and 4 literals", {0xD7, 1, 0xC1, 0xC2, 0xF7, 0, 0xD1, 0xD2, 0xD3, 0xD4},
         {0x10, 0xC1, 0xC2, 0xD1, 0xD2, 0xD3, 0xD4}},
        {"literals, then copies of the last", {0xE8, 2, 0x51, 0x52, 0x53, 0xC8, 0, 0x61},
         {0x51, 0x52, 0x53, 0x53, 0x53, 0x61}},
        {"a second segment", Cat({0x80, 0x71}, Cat(Header(0, kDestination + 4, kSource + 8), {0x01})),
         {0x71, 0xEE, 0xEE, 0xEE, 0x18, 0x19}},
        {"nothing after the end mark", {0x80, 0x11, 0xFF, 0x80, 0x22}, {0x11}},
    };
    for (const Row& r : rows) {
        SetUp();
        Call(Cat(Cat(Header(0, kDestination, kSource), r.commands), {0xFF}));
        Bytes want = r.want;
        want.push_back(0xEE);
        EXPECT_EQ(At(kDestination, want.size()), want) << r.what;
    }
}

TEST_P(DiffAgent, BackwardSegmentsAndCopiesInPlace) {
    // Downwards from 0x2003 / 0x1003: two copies, then a literal below them.
    Call(Cat(Header(1, kDestination + 3, kSource + 3), {0xC2, 2, 0x80, 0xAA, 0xFF}));
    EXPECT_EQ(At(kDestination, 5), (Bytes{0xEE, 0xAA, 0x12, 0x13, 0xEE}));
    // Destination equal to the source: a copy only moves on (a literal lands behind it), and
    // an added byte reads the byte it replaces.
    SetUp();
    Call(Cat(Header(0, kSource, kSource), {0xC2, 4, 0x80, 0x99, 0xCA, 0x10, 0x00, 0xFF}));
    EXPECT_EQ(At(kSource, 7), (Bytes{0x10, 0x11, 0x12, 0x13, 0x99, 0x25, 0x16}));
}

// What the host's encoders send turns the old bytes into the new ones.
TEST_P(DiffAgent, TheEncodersPacketsApplied) {
    std::mt19937 g(3);
    Bytes now(0x3000);
    for (auto& b : now) b = static_cast<std::uint8_t>(g());
    std::fill(now.begin() + 0x100, now.begin() + 0x900, 0x00);   // runs longer than one fill
    std::fill(now.begin() + 0x1000, now.begin() + 0x1003, 0x11);
    auto packets = DIFF_EncodeNew(0x8000, now.data(), static_cast<std::uint32_t>(now.size()), 0x400, 64);
    ASSERT_GT(packets.size(), 1u);
    for (const Bytes& p : packets) Call(p);
    EXPECT_TRUE(At(0x8000, now.size()) == now);

    Bytes before = At(0x8000, now.size()), after = before;
    after[5] ^= 0x40;
    for (std::size_t i = 0x2000; i < 0x2010; ++i) after[i] = static_cast<std::uint8_t>(i);
    packets = DIFF_EncodeDelta(0x8000, 0x8000, after.data(), before.data(), static_cast<std::uint32_t>(after.size()),
                               0x400, 64);
    ASSERT_FALSE(packets.empty());
    for (const Bytes& p : packets) Call(p);
    EXPECT_TRUE(At(0x8000, after.size()) == after);
}

INSTANTIATE_TEST_SUITE_P(Classes, DiffAgent, ::testing::Values(CpuClass::H8_300H, CpuClass::H8S),
                         [](const auto& info) { return std::string(info.param == CpuClass::H8S ? "H8S" : "H8_300H"); });

}  // namespace
