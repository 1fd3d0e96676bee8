#include "link/drivers/iftest.h"

#include <cstdio>
#include <string>

#include "core/args.h"
#include "core/timing.h"
#include "link/adapter.h"
#include "link/drivers/ifconfig.h"
#include "link/message.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/udp.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kTestMs = 1000;
constexpr std::int32_t kInterface = 0x7FFFFFFF;   // the adapter itself: all ones but bit 31
constexpr int kEchoBytes = 20, kDownloadAnswer = 32;
enum : int { TEST_DOWNLOAD = 1, TEST_UPLOAD = 2, TEST_LATENCY = 4, TEST_WARP = 8, TEST_ALL = 15 };

int g_tests = TEST_ALL;
int g_warpBlocks = 0;   // the trace upload's stream blocks per transfer; 0: no warp step

int Option(CommandValue v) {
    g_tests = static_cast<int>(v);
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "D", "DOWNLOAD", "Download ", TEST_DOWNLOAD, Option, nullptr},
    {K, "U", "UPLOAD", " Upload  ", TEST_UPLOAD, Option, nullptr},
    {K, "W", "WARP", "  Warp   ", TEST_WARP, Option, nullptr},
    {K, "L", "LATENCY", " Latency ", TEST_LATENCY, Option, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void Pattern(LinkMessage* m, int from, int count) {
    for (int i = 0; i < count; ++i) m->bytes[from + i] = static_cast<std::uint8_t>(i);
}

void Echo(int n) {
    LinkMessage* m = LINK_GetStaticMessage();
    Pattern(m, 0, n);
    m->bytes[LM_COMMAND] = IFTEST_ECHO;
    LINK_Put16(m, LM_ADDRESS, static_cast<std::uint16_t>(n));
    LINK_Put16(m, LM_ADDRESS + 2, 0);
    LINK_SendAdapterMessageTo(m, LINK_Lengths(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n)), kInterface);
}

void Download(int n) {
    LinkMessage* m = LINK_GetStaticMessage();
    Pattern(m, LINK_HEADER_SIZE, n);
    m->bytes[LM_COMMAND] = IFTEST_DOWNLOAD;
    const int sent = n ? LINK_HEADER_SIZE + n : 16;
    LINK_SendAdapterMessageTo(m, LINK_Lengths(static_cast<std::uint32_t>(sent), kDownloadAnswer), kInterface);
}

// The warp transfer: the interface answers the message, then streams the blocks it was asked
// for; the receiver counts them down and goes after the last. False when one did not arrive.
int g_warpLeft = 0;
bool g_warpFailed = false;
void CountWarpBlock(const std::uint8_t* block, int) {
    if (!block) g_warpFailed = true;
    else if (--g_warpLeft <= 0) LINK_UdpSetStreamReceiver(nullptr);
}

bool Warp(int blocks) {
    LinkMessage* m = LINK_GetStaticMessage();
    m->bytes[LM_COMMAND] = IFTEST_WARP;
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(blocks);
    LINK_SendAdapterMessageTo(m, LINK_Lengths(16, 16), kInterface);
    if (LINK_Status(m) != 1) return false;
    g_warpLeft = blocks;
    g_warpFailed = false;
    LINK_UdpSetStreamReceiver(CountWarpBlock);
    while (g_warpLeft > 0 && !g_warpFailed)
        if (LINK_UdpReceiveStream() < 0) return false;
    return !g_warpFailed;
}

void Upload() {
    LinkMessage* m = LINK_GetStaticMessage();
    m->bytes[LM_COMMAND] = IFTEST_UPLOAD;
    LINK_SendAdapterMessageTo(m, LINK_Lengths(16, IFTEST_BLOCK), kInterface);
}

// Repeats the step for the test time: how often it ran and in how many milliseconds.
template <class F>
std::uint32_t Repeat(F&& step, std::uint32_t* elapsed) {
    std::uint32_t count = 0;
    const std::uint32_t start = HOST_GetTickCount();
    do {
        step();
        ++count;
        *elapsed = HOST_GetTickCount() - start;
    } while (*elapsed < kTestMs);
    return count;
}

std::uint32_t KBytesPerSecond(std::uint32_t count, std::uint32_t elapsed) {
    return elapsed ? static_cast<std::uint32_t>(std::uint64_t{count} * IFTEST_BLOCK / 1024 * 1000 / elapsed) : 0;
}

}  // namespace

int LINK_IfTestCommand(CommandValue) {
    g_tests = TEST_ALL;
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    HOST_ShowBusy();
    for (int n = 40; n <= 65; ++n) Echo(n);
    for (int n = 480; n <= 520; ++n) Echo(n);
    std::uint32_t latency = 0, download = 0, upload = 0, elapsed = 0;
    if (g_tests & TEST_LATENCY) {
        const std::uint32_t count = Repeat([] { Echo(kEchoBytes); }, &elapsed);
        latency = static_cast<std::uint32_t>(std::uint64_t{elapsed} * 1000 / count);
    }
    // The count first: the rate divides by the time that this run took.
    if (g_tests & TEST_DOWNLOAD) {
        const std::uint32_t count = Repeat([] { Download(IFTEST_BLOCK); }, &elapsed);
        download = KBytesPerSecond(count, elapsed);
    }
    if (g_tests & TEST_UPLOAD) {
        const std::uint32_t count = Repeat(Upload, &elapsed);
        upload = KBytesPerSecond(count, elapsed);
    }
    // The warp transfer runs in the blocks the trace upload streams, over Ethernet only.
    std::uint32_t warp = 0;
    bool warpFailed = false;
    const int blocks = g_warpBlocks;
    if ((g_tests & TEST_WARP) && blocks > 0 && LINK_UdpConnected() && !LINK_AdapterConfiguration().noWarp) {
        std::uint32_t count = 0;
        const std::uint32_t start = HOST_GetTickCount();
        do {
            warpFailed = !Warp(blocks);
            ++count;
            elapsed = HOST_GetTickCount() - start;
        } while (!warpFailed && elapsed < kTestMs);
        if (!warpFailed && elapsed)
            warp = static_cast<std::uint32_t>(std::uint64_t{count} * static_cast<std::uint32_t>(blocks) * IFTEST_WARP_BLOCK / 1024 * 1000 / elapsed);
    }
    std::string line;
    char part[64];
    if (download) line += (std::snprintf(part, sizeof part, "download: %uKByte/sec, ", download), part);
    if (upload) line += (std::snprintf(part, sizeof part, "upload: %uKByte/sec, ", upload), part);
    if (warpFailed) line += (std::snprintf(part, sizeof part, "warp %d: ERRORS ", blocks), part);
    else if (warp) line += (std::snprintf(part, sizeof part, "warp %d: %uKByte/sec, ", blocks, warp), part);
    if (latency) line += (std::snprintf(part, sizeof part, "latency: %uusec", latency), part);
    WIN_PrintInfo(line.c_str());
    return 1;
}

void LINK_SetWarpBlockCount(int blocks) { g_warpBlocks = blocks; }

const CommandEntry* LINK_GeneralCommandTable() {
    static const CommandEntry table[] = {
        {CMD_COMMAND, "IFTEST", nullptr, " IFTEST  ", 0, LINK_IfTestCommand, ":iftest"},
        {CMD_GROUP, "IFCONFIG", nullptr, "IFCONFIG ", CBF_TableValue(LINK_IfconfigGroup()), CBF_DispatchGroup, ":ifconfig"},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return table;
}
