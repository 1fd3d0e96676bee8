// The differential load: packets of the encoder applied by a host model of the agent's command
// table give the new image; page signatures; the first DIFFLOAD load and the agent's error keys.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/module.h"
#include "load/load_fixture.h"
#include "link/stepping_clock.h"
#include "load/diff/diffload.h"
#include "load/load.h"
#include "sym/sym.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The agent's command table over a memory of the test: 0xCC segments, copies with the add
// registers, literals, fills, the end mark.
struct AgentModel {
    // Backs the addresses from base upward when target is null; at() then throws on an address
    // outside the image, so a stray command cannot go unnoticed.
    Bytes memory;
    std::uint32_t base;
    std::map<std::uint32_t, std::uint8_t>* target = nullptr;   // the scripted emulator's memory
    // With a target map, reading an address that was not written yet creates it as zero instead of
    // failing.
    std::uint8_t& At(std::uint32_t a) { return target ? (*target)[a] : memory.at(a - base); }

    void Apply(const Bytes& p) {
        // Addresses, direction and both add registers start afresh for each packet, so a packet
        // has to set its own with 0xCC, 0xCA and 0xCB before it depends on them.
        std::size_t i = 0;
        std::uint32_t dst = 0, src = 0;
        int dir = 1;
        std::uint8_t A = 0, B = 0;
        auto u32 = [&](std::size_t k) {
            return std::uint32_t{p[k]} | std::uint32_t{p[k + 1]} << 8 | std::uint32_t{p[k + 2]} << 16 |
                   std::uint32_t{p[k + 3]} << 24;
        };
        // Both pointers move the same way. Going down lets an overlapping copy to a higher address
        // read its source bytes before they are overwritten; the start addresses are then the
        // highest ones.
        auto step = [&](std::uint32_t& x) { x = dir > 0 ? x + 1 : x - 1; };
        auto copy = [&](std::uint32_t n) {
            for (std::uint32_t k = 0; k < n; ++k) {
                // Equal pointers mean the old byte is already in place, so a copy is then just a
                // skip over unchanged data.
                if (dst != src) At(dst) = At(src);
                step(dst), step(src);
            }
        };
        // Writing new data also moves src, which keeps the old and new images aligned for the copy
        // that follows.
        auto literal = [&](std::uint8_t v) {
            At(dst) = v;
            step(dst), step(src);
        };
        while (i < p.size()) {
            std::uint8_t c = p[i++];
            // 0xFF ends the packet only where a command is expected; the same value among a
            // command's operands is ordinary data.
            if (c == 0xFF) return;
            if (c < 0x80) {
                // The low six bits count the copied bytes, and bit 6 selects the register added to
                // the next old byte. For example, 0x45 copies 5 bytes and then writes the old byte
                // plus B, modulo 256.
                copy(c & 0x3F);
                literal(static_cast<std::uint8_t>(At(src) + ((c & 0x40) ? B : A)));
            } else if (c < 0xC0) {
                // The low four bits count the copy, and bits 4 and 5 hold the number of literals
                // less one: 0x95 copies 5 bytes and then takes 2 literals.
                copy(c & 0x0F);
                for (int k = 0; k < ((c >> 4) & 3) + 1; ++k) literal(p[i++]);
            } else if (c == 0xCC) {
                // Nine operand bytes: the direction flag, then the destination and the source,
                // each 32 bits with the low byte first.
                dir = p[i] ? -1 : 1;
                dst = u32(i + 1), src = u32(i + 5);
                i += 9;
            } else if (c == 0xC0) {
                std::uint32_t n = p[i++];
                for (std::uint32_t k = 0; k < n; ++k) literal(p[i++]);
            } else if (c == 0xC1) {
                std::uint32_t n = u32(i);
                i += 4;
                for (std::uint32_t k = 0; k < n; ++k) literal(p[i++]);
            } else if (c == 0xC2) {
                copy(p[i++]);
            } else if (c == 0xC3) {
                copy(p[i] | p[i + 1] << 8);
                i += 2;
            } else if (c == 0xC4) {
                copy(u32(i));
                i += 4;
            } else if (c == 0xC5 || c == 0xC6) {
                copy(p[i++]);
                literal(static_cast<std::uint8_t>(At(src) + (c == 0xC5 ? A : B)));
            } else if ((c & 0x0F) == 0x07) {
                copy(p[i++]);
                // The high digit C to F gives 1 to 4 literals, so 0xD7 with a count of 20 copies
                // 20 bytes and writes 2 new ones.
                for (int k = 0; k < (c >> 4) - 0xC + 1; ++k) literal(p[i++]);
            } else if ((c & 0x0F) == 0x08) {
                // The repeat count comes before the literals and does not include the last literal
                // itself: 0xD8, 5, 1, 2 writes 1 and then six times 2, n + k = 7 bytes in all.
                int n = (c >> 4) - 0xC + 1;
                std::uint32_t k = p[i++];
                std::uint8_t last = 0;
                for (int j = 0; j < n; ++j) literal(last = p[i++]);
                for (std::uint32_t j = 0; j < k; ++j) literal(last);
            } else if (c == 0xCA) {
                A = p[i++];
            } else if (c == 0xCB) {
                B = p[i++];
            } else {
                ADD_FAILURE() << "unknown command " << int(c);
                return;
            }
        }
    }
};

// The fixed seed gives the same bytes in every run, so a failure can be repeated.
Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(g());
    return b;
}

std::size_t Total(const std::vector<Bytes>& packets) {
    std::size_t n = 0;
    for (const Bytes& p : packets) n += p.size();
    return n;
}

TEST(DiffEncoder, DeltaPacketsTurnTheOldImageIntoTheNew) {
    const std::uint32_t base = 0x200000;
    Bytes before = Random(0x8000, 1);
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> changes;
    } cases[] = {{"one byte", {{0x1234, 0x55}}},
                 {"scattered", {{0, 1}, {1, 2}, {0x4000, 3}, {0x7FFF, 4}, {0x100, 9}, {0x102, 9}}},
                 {"none", {}}};
    for (const Case& c : cases) {
        Bytes after = before;
        // The extra 0x80 keeps the XOR mask nonzero for the values listed, so each listed byte
        // really changes; a value of 0x80 would cancel it and change nothing.
        for (auto [at, v] : c.changes) after[at] = static_cast<std::uint8_t>(after[at] ^ v ^ 0x80);
        auto packets = DIFF_EncodeDelta(base, base, after.data(), before.data(), static_cast<std::uint32_t>(after.size()),
                                        61440 - 256 - 16, 100);
        // Even the case without changes must give a packet, because an empty result is how the
        // encoder reports failure.
        ASSERT_FALSE(packets.empty()) << c.what;
        AgentModel agent{before, base};
        for (const Bytes& p : packets) {
            EXPECT_EQ(p.back(), 0xFF);
            agent.Apply(p);
        }
        EXPECT_EQ(agent.memory, after) << c.what;
        // One changed byte in a 32768-byte image must cost under 40 bytes, which shows that
        // unchanged data is skipped and not sent.
        if (c.changes.size() == 1) {
            EXPECT_LT(Total(packets), 40u);
        }
    }
}

TEST(DiffEncoder, NewDataWithRunsAndSmallPackets) {
    Bytes data = Random(3000, 2);
    // A run of 800 bytes and one of only 3 exercise fills of very different lengths amid random
    // data that does not compress.
    std::fill(data.begin() + 100, data.begin() + 900, 0x00);
    std::fill(data.begin() + 1000, data.begin() + 1003, 0x11);
    auto packets = DIFF_EncodeNew(0x1000, data.data(), static_cast<std::uint32_t>(data.size()), 512, 100);
    ASSERT_GT(packets.size(), 1u);
    // The memory starts as 0xEE, so a byte that the packets leave out shows up as a difference
    // unless the data happens to hold 0xEE there.
    AgentModel agent{Bytes(data.size(), 0xEE), 0x1000};
    for (const Bytes& p : packets) {
        EXPECT_LE(p.size(), 512u);
        agent.Apply(p);
    }
    EXPECT_EQ(agent.memory, data);
    // Too few packets allowed: the encoding fails.
    EXPECT_TRUE(DIFF_EncodeNew(0x1000, data.data(), static_cast<std::uint32_t>(data.size()), 512, 1).empty());
}

TEST(DiffEncoder, PageSignature) {
    Bytes page(0x4000, 0);
    std::uint8_t sig[16];
    DIFF_PageSignature(page.data(), sig);
    EXPECT_EQ(Bytes(sig, sig + 16), Bytes(16, 0));
    // The two values lie in neighbouring 32-bit words, so the hash has to rotate between them and
    // the result depends on their order.
    page[3] = 1;
    page[7] = 2;
    DIFF_PageSignature(page.data(), sig);
    // sum 3, xor 3, hash (1 rotated) ^ 2 = 0, c = 1 + 2 = 3
    EXPECT_EQ(Bytes(sig, sig + 16), (Bytes{0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 3}));
}

class DiffLoad : public LoadFixture {};

// The agent run by the scripted emulator: a start of the target executes the request in the
// buffer (signatures or a command packet) on the emulator's memory, and the target stops again.
struct AgentOnTarget {
    ScriptedEmulator& emu;
    std::uint32_t buffer;
    int packets = 0, signatureRequests = 0;
    std::vector<std::uint32_t> writes;   // addresses of memory writes
    void Attach() {
        // The callback keeps a pointer to this object, which therefore has to stay where it is
        // while the emulator can still send messages.
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] == 11) writes.push_back(LINK_Get32(m, LM_ADDRESS));
            if (m->bytes[LM_COMMAND] != 44) return;
            std::map<std::uint32_t, std::uint8_t>& mem = emu.memory;
            if (mem[buffer] == 0xCE) {
                ++signatureRequests;
                // Count and start address are taken out before any signature is stored, since the
                // answers are written from the start of the same buffer and overwrite the request.
                std::uint32_t n = mem[buffer + 1] | mem[buffer + 2] << 8;
                std::uint32_t at = 0;
                for (int i = 0; i < 4; ++i) at |= std::uint32_t{mem[buffer + 5 + i]} << (8 * i);
                Bytes page(0x4000);
                for (std::uint32_t k = 0; k < n; ++k) {
                    for (std::uint32_t i = 0; i < 0x4000; ++i) page[i] = mem[at + k * 0x4000 + i];
                    std::uint8_t sig[16];
                    DIFF_PageSignature(page.data(), sig);
                    for (int i = 0; i < 16; ++i) mem[buffer + 16 * k + static_cast<std::uint32_t>(i)] = sig[i];
                }
            } else {
                ++packets;
                Bytes packet;   // the model stops at the packet's end mark
                // The packet is copied out first, so that applying it cannot alter the commands
                // still to be read.
                for (std::uint32_t i = 0; i < 0xE000; ++i) packet.push_back(mem[buffer + i]);
                AgentModel model{{}, 0, &mem};
                model.Apply(packet);
            }
            // Set once the work is done, so the host finds the results in memory when it sees the
            // target stopped.
            emu.stopAfterPolls = 0;
        };
    }
};

TEST_F(DiffLoad, FirstLoadWritesEverythingAndASecondNeedsTheAgent) {
    Bytes image = Random(0x5000, 4);
    std::ofstream(dir + "/p.bin", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 0x5000);
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /DIFFLOAD"), "");
    Bytes got(0x5000);
    for (std::uint32_t i = 0; i < 0x5000; i += 0x1000)
        std::memcpy(got.data() + i, LINK_ReadHostMemory(0x1000 + i, 0, 0x1000, 1)->data(), 0x1000);
    EXPECT_EQ(got, image);
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /DIFFLOAD"), "#emu_nodiffagent");
    // An agent that does not fit into its area.
    std::ofstream(dir + "/big.bnk", std::ios::binary) << std::string(5000, '\x01');
    // The 5000 bytes exceed the 4096 between the area's start at 0x200000 and the buffer at
    // 0x201000 that the delta test uses; the 64-byte agents of the other tests fit.
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /DIFFLOAD 0x200000--0x20FFFF " + dir + "/big.bnk"),
              "#emu_tldiffagent");
}

// An agent that never returns: after 20 s of (injected) time the load ends with "emulator
// running", and the target keeps the old program.
TEST_F(DiffLoad, AnAgentThatDoesNotReturnEndsTheLoad) {
    Up();
    Bytes image = Random(0x5000, 6);
    auto save = [&](const Bytes& b) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next load reads it.
        std::ofstream(dir + "/p.bin", std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                              static_cast<std::streamsize>(b.size()));
    };
    // The content is arbitrary, as the scripted emulator does not execute it. No AgentOnTarget is
    // attached here, so nothing answers when the agent is started.
    std::ofstream(dir + "/agent.bnk", std::ios::binary) << std::string(64, '\x01');
    const std::string line = "Data.LOAD.Binary " + dir + "/p.bin 0x1000 /DIFFLOAD 0x200000--0x20FFFF " + dir + "/agent.bnk";
    save(image);
    ASSERT_EQ(Run(line), "");
    SteppingClock clock;
    // Steps of 0.1 s let the 20 s limit pass in about 200 steps without a real wait.
    clock.stepUs = 100000;
    // Installed after the first load so that only the second one is timed. Until it is taken out
    // again use only EXPECT checks: a failing ASSERT would return and leave a pointer to the dead
    // local clock.
    PLAT_SetClock(&clock);
    Bytes changed = image;
    changed[0x2345] ^= 0x5A;
    save(changed);
    // Emulator errors are window raises: shown, and the running script gets its chance.
    EXPECT_EQ(Run(line), "");
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_errrun");
    PLAT_SetClock(nullptr);
    EXPECT_GE(clock.us, 20000000u) << "the agent had its 20 s";
    EXPECT_LT(clock.us, 30000000u);
    EXPECT_EQ(emu.memory[0x1000 + 0x2345], image[0x2345]);
}

TEST_F(DiffLoad, SecondLoadSendsASmallDeltaThatTheAgentApplies) {
    Up();
    // The buffer address lies 0x1000 above the start of the agent's area given in the load command
    // below.
    AgentOnTarget agent{emu, 0x201000, 0, 0, {}};
    agent.Attach();
    Bytes image = Random(0x5000, 5);
    auto save = [&](const Bytes& b) {
        std::ofstream(dir + "/p.bin", std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                              static_cast<std::streamsize>(b.size()));
    };
    std::ofstream(dir + "/agent.bnk", std::ios::binary) << std::string(64, '\x01');
    const std::string line = "Data.LOAD.Binary " + dir + "/p.bin 0x1000 /DIFFLOAD 0x200000--0x20FFFF " + dir + "/agent.bnk";
    save(image);
    ASSERT_EQ(Run(line), "");
    EXPECT_EQ(emu.memory[0x1000 + 0x2345], image[0x2345]);
    // The first load has no earlier image to compare with, so it writes the program directly and
    // sends no packet.
    EXPECT_EQ(agent.packets, 0);
    image[0x2345] ^= 0x5A;
    save(image);
    // Forgets the first load's writes, which did cover the program's range, so that the check at
    // the end sees the second load alone.
    agent.writes.clear();
    ASSERT_EQ(Run(line), "");
    for (std::uint32_t i = 0; i < image.size(); ++i) ASSERT_EQ(emu.memory[0x1000 + i], image[i]) << i;
    EXPECT_EQ(agent.packets, 1);
    EXPECT_GE(agent.signatureRequests, 2);   // the check before and the verification after
    // Nothing of the program went the normal way.
    for (std::uint32_t a : agent.writes) EXPECT_FALSE(a >= 0x1000 && a < 0x6000) << std::hex << a;
}

}  // namespace
