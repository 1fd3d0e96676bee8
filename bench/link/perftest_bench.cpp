// PERFTEST and IFTEST /Latency through the whole program over UDP to the Ethernet interface's far
// end on loopback (the VOTH controller behind it is this process's simulated adapter), with the
// default packet length of 1,024 bytes and with 8,192 (PACKLEN=, the far end's longest): small
// exchanges per second, block reads and asynchronous block writes in bytes per second, and the
// echo latency, as the program prints them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/config.h"
#include "link/farend/interface_farend.h"
#include "link/farend/simulated_adapter.h"
#include "link/firmware_file.h"

#define ZQ7_PROGRAM ZQ7_BINARY_DIR "/zq7"
#include "e2e/e2e_support.h"

namespace {

void PerftestOverUdp(benchmark::State& state) {
    const int packetLength = static_cast<int>(state.range(0));
    unsigned long long packets = 0, upload = 0, download = 0;
    unsigned latency = 0;
    for (auto _ : state) {
        FarInterface far;
        far.firmwareRuns = true;
        far.packetLength = packetLength;
        LINK_SimAdapterSetModules({48});
        far.onMessage = LINK_FarEndSimulatedAdapter;
        e2e::Dir dir;
        std::filesystem::create_directory(dir.path / "sys");
        WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
        HOST_SetSystemDir((dir.path / "sys").string().c_str());
        dir.Write("c.zq7", "OS=\nID=net\n\nRXN=\nNET\nNODE=127.0.0.1\nPACKLEN=" + std::to_string(packetLength) +
                               "\nPORT=" + std::to_string(far.Port()) + "\n\n");
        dir.Write("j.cmm", "SYStem.Up\nPERFTEST\nIFTEST /Latency\nQUIT\n");
        const e2e::Result r = e2e::RunZq7(dir, {"-c", "c.zq7,j.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string() + "/"}, 60);
        HOST_SetSystemDir("");
        const auto perf = r.out.find("packets/sec");
        const auto lat = r.out.find("latency: ");
        if (r.code != 0 || perf == std::string::npos || lat == std::string::npos) {
            state.SkipWithError(("the program printed no figures: " + r.out + r.err).c_str());
            return;
        }
        std::sscanf(r.out.c_str() + r.out.rfind('\n', perf) + 1, "%llu packets/sec, %llu bytes/sec upload, %llu bytes/sec download.",
                    &packets, &upload, &download);
        std::sscanf(r.out.c_str() + lat, "latency: %uusec", &latency);
    }
    state.counters["packets_per_second"] = static_cast<double>(packets);
    state.counters["upload_bytes_per_second"] = static_cast<double>(upload);
    state.counters["download_bytes_per_second"] = static_cast<double>(download);
    state.counters["latency_us"] = latency;
}
BENCHMARK(PerftestOverUdp)->Arg(1024)->Arg(8192)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
