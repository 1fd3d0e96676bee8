// The Ethernet debug interface's transport on loopback against the far-end model: small
// exchanges (packets per second), 4 KB answers (upload) and 4 KB requests (download), with the
// default packet length of 1,024 bytes and with 8,192 (PACKLEN=, the far end's longest).
// GCC 12 reports false bounds on the small byte vectors these tests build once its inliner has
// seen their constant sizes (in the Release and sanitizer builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "link/farend/interface_farend.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/udp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kBlock = 4096, kSmall = 16;

std::unique_ptr<FarInterface> Connect(int packetLength) {
    LINK_ResetUdpForTests();
    auto far = std::make_unique<FarInterface>();
    far->firmwareRuns = true;
    far->packetLength = packetLength;
    // The answer is as long as the request's first word asks.
    far->onMessage = [](std::uint16_t, std::uint8_t, const Bytes& p) {
        return Bytes(p.size() >= 2 ? static_cast<std::size_t>(p[0] | p[1] << 8) : 0, 0x5A);
    };
    AdapterConfig& c = LINK_AdapterConfigurationForTests();
    c.ethernet = c.debugInterface = true;
    c.node = "127.0.0.1";
    c.netPort = far->Port();
    c.packetLength = packetLength;
    if (LINK_UdpConnect(0, -1).result != 0) return nullptr;
    return far;
}

void Exchange(benchmark::State& state, int sent, int answered) {
    auto far = Connect(static_cast<int>(state.range(0)));
    if (!far) {
        state.SkipWithError("no connect");
        return;
    }
    Bytes buffer(UDP_MAX_PAYLOAD);
    for (auto _ : state) {
        buffer[0] = static_cast<std::uint8_t>(answered);
        buffer[1] = static_cast<std::uint8_t>(answered >> 8);
        if (LINK_UdpExchange(0, 0x7FFF, 18, buffer.data(), sent) != answered) {
            state.SkipWithError("a short answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::max(sent, answered));
    LINK_UdpDisconnect();
}

void BM_UdpPackets(benchmark::State& state) { Exchange(state, kSmall, kSmall); }
void BM_UdpUpload(benchmark::State& state) { Exchange(state, kSmall, kBlock); }
void BM_UdpDownload(benchmark::State& state) { Exchange(state, kBlock, kSmall); }

BENCHMARK(BM_UdpPackets)->Arg(1024)->Arg(8192)->UseRealTime();
BENCHMARK(BM_UdpUpload)->Arg(1024)->Arg(8192)->UseRealTime();
BENCHMARK(BM_UdpDownload)->Arg(1024)->Arg(8192)->UseRealTime();

}  // namespace
