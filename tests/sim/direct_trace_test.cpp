// Traced runs keep the interpreter's direct path: the bus cycles it records itself must be the
// ones the full access path records, cycle for cycle, in every ring mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../cpu/iss_runner.h"
#include "core/reset.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "link/target.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"
#include "support/recorder.h"

namespace {

#ifdef ZQ7_H8PROG_DIR
LinkMessage g_m;

void Send(int code, std::uint32_t address = 0, std::uint32_t length = 0, const std::uint8_t* data = nullptr) {
    std::memset(g_m.bytes, 0, LINK_HEADER_SIZE);
    g_m.bytes[LM_COMMAND] = static_cast<std::uint8_t>(code);
    LINK_Put32(&g_m, LM_ADDRESS, address);
    LINK_Put32(&g_m, LM_LENGTH, length);
    g_m.bytes[LM_WIDTH] = 1;
    if (data) std::memcpy(g_m.data(), data, length);
    ISS_HandleMessage(&g_m, 0, -1);
}

// Every access takes the memory map's path.
void NoDirectMemory(IssContext& c) { c.pages = nullptr; }

struct TracedRun {
    std::vector<ModelBusCycle> cycles;   // oldest first
    std::uint64_t recorded = 0;
    std::uint64_t endTime = 0;
};

// The image run to SLEEP on the simulator, its bus cycles recorded into a ring of depth records.
TracedRun Traced(CpuClass cls, const std::vector<std::uint8_t>& image, std::uint32_t depth, bool stopWhenFull,
           bool direct) {
    HOST_ResetAll();
    TEST_ResetRecorders();
    ISS_SetRoutineOverlay(direct ? nullptr : NoDirectMemory);
    CPU_Select(cls, true);
    Send(1);
    for (std::size_t at = 0; at < image.size(); at += 4096) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, image.size() - at));
        Send(11, issrun::kLoad + static_cast<std::uint32_t>(at), n, image.data() + at);
    }
    SIM_SetTraceDepths(depth, 0);
    SIM_ResizeTraceRing();
    SIM_TraceRingClear();
    SIM_TraceRingSelect(1, stopWhenFull ? 1 : 0);
    std::uint8_t pc[4];
    LINK_PutBE32(pc, issrun::kLoad);
    Send(31, REG_XPC * 4, 4, pc);
    Send(44);
    for (int polls = 0; polls < 100000; ++polls) {
        Send(2);
        if (g_m.data()[0] == 0) break;
    }
    ISS_SetRoutineOverlay(nullptr);
    TracedRun r;
    std::uint32_t n = 0;
    SIM_TraceRingRange(&n);
    for (std::uint32_t age = n; age-- > 0;) r.cycles.push_back(*SIM_BusCycleAt(age));
    r.recorded = SIM_TraceRingRecorded();
    r.endTime = SIM_Now();
    SIM_TraceRingSelect(0, 0);
    return r;
}

void ExpectSameCycles(const TracedRun& want, const TracedRun& got) {
    EXPECT_EQ(got.recorded, want.recorded);
    EXPECT_EQ(got.endTime, want.endTime);
    ASSERT_EQ(got.cycles.size(), want.cycles.size());
    for (std::size_t i = 0; i < want.cycles.size(); ++i) {
        const ModelBusCycle &a = want.cycles[i], &b = got.cycles[i];
        ASSERT_TRUE(a.time == b.time && a.address == b.address && a.value == b.value && a.word == b.word &&
                    a.portEvent == b.portEvent)
            << "cycle " << i << ": full path " << a.time << " " << std::hex << a.address << " " << a.value << " "
            << a.word << ", direct path " << std::dec << b.time << " " << std::hex << b.address << " " << b.value
            << " " << b.word;
    }
}

struct Mode {
    const char* name;
    std::uint32_t depth;
    bool stopWhenFull;
};

TEST(DirectTrace, TheDirectPathRecordsTheCyclesOfTheFullPath) {
    const struct {
        const char* suffix;
        CpuClass cls;
    } classes[] = {{"h8300", CpuClass::H8_300}, {"h8300h", CpuClass::H8_300H}, {"h8300s", CpuClass::H8S}};
    // A ring holding the whole run, ones that wrap many times (the smallest far more often than
    // a round of instructions), and ones that stop when full (one of them inside the fetches of a
    // longer instruction).
    const Mode modes[] = {{"fifo", 300000, false}, {"wrapping", 1000, false}, {"tiny", 3, false}, {"stack", 5000, true},
                          {"stack+1", 5001, true}, {"stack+2", 5002, true}, {"stack+3", 5003, true}};
    for (const auto& c : classes) {
        for (const char* prog : {"bench", "arith", "bits", "structs"}) {
            std::vector<std::uint8_t> image;
            const std::string path = std::string(ZQ7_H8PROG_DIR) + "/" + prog + "-" + c.suffix + ".bin";
            ASSERT_TRUE(issrun::ReadImage(path, image)) << path;
            for (const Mode& m : modes) {
                SCOPED_TRACE(std::string(prog) + "-" + c.suffix + " " + m.name);
                const TracedRun full = Traced(c.cls, image, m.depth, m.stopWhenFull, false);
                ASSERT_FALSE(full.cycles.empty());
                if (m.stopWhenFull) {
                    EXPECT_EQ(full.recorded, m.depth);
                } else {
                    EXPECT_GT(full.recorded, 1000u);
                }
                ExpectSameCycles(full, Traced(c.cls, image, m.depth, m.stopWhenFull, true));
            }
        }
    }
}
#endif

}  // namespace
