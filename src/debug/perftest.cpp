#include "debug/perftest.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/args.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "link/message.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kPeriodMs = 1000;
constexpr std::uint32_t kBlock = 4096;

std::uint32_t Since(std::uint32_t start) { return HOST_GetTickCount() - start; }

// Bytes per second of count blocks in the elapsed time, in 64-bit arithmetic.
std::uint64_t Rate(std::uint64_t count, std::uint32_t elapsedMs) {
    return elapsedMs ? count * kBlock * 1000 / elapsedMs : 0;
}

}  // namespace

int EMU_PerfTestCommand(CommandValue) {
    AddressValue a{0, ACCESS_D};
    if (EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_EMPTY) == PAR_BIT_ADDRESS) {
        const ExprValue& r = PAR_Result();
        a = {static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
    }
    CBF_EndOfArguments();
    EMU_ApplyDataClass(&a);
    // Failed reads and writes count as answers: the link reports its own errors.
    std::uint64_t packets = 0, reads = 0, writes = 0;
    std::uint8_t byte = 0;
    std::uint32_t start = HOST_GetTickCount();
    while (Since(start) < kPeriodMs) {
        EMU_ReadByte(a, &byte);
        ++packets;
    }
    std::vector<std::uint8_t> block(kBlock);
    start = HOST_GetTickCount();
    std::uint32_t elapsed;
    while ((elapsed = Since(start)) < kPeriodMs) {
        EMU_ReadBlockWrapper(a, block.data(), kBlock, 4);
        ++reads;
    }
    const std::uint64_t upload = Rate(reads, elapsed);
    // The test writes go out asynchronously as the link allows; their completions run after.
    start = HOST_GetTickCount();
    while (Since(start) < kPeriodMs) {
        // Each write's answer is collected when it completes, or its ring slot stays taken.
        LINK_SetCompletion(EMU_WriteMemory(a, kBlock, 4, block.data(), 0, LINK_AsyncMode()), [](LinkMessage*, std::uintptr_t) {}, 0);
        ++writes;
    }
    LINK_DrainCompletions();
    const std::uint64_t download = Rate(writes, Since(start));
    char line[160];
    std::snprintf(line, sizeof line, "%llu packets/sec, %llu bytes/sec upload, %llu bytes/sec download.",
                  static_cast<unsigned long long>(packets), static_cast<unsigned long long>(upload),
                  static_cast<unsigned long long>(download));
    WIN_PrintInfo(line);
    return 1;
}
