// The EPROM simulator's load path: a 1 MB S-record file loaded into a ROM region of the simulator
// device interleaved over four lanes of two modelled modules, beside the same file loaded with
// B::Data.LOAD into the H8 simulator as the reference. Bytes per second are the file's bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../screen/sim_session.h"
#include "app/app.h"
#include "core/reset.h"
#include "instruments/esi/esi.h"
#include "link/adapter.h"

namespace {

constexpr std::size_t kFileBytes = 1u << 20;
constexpr int kRecordBytes = 32;

// S3 records of 32 random bytes from address 0, up to 1 MB of text, and the image they hold.
struct SrecFile {
    std::string path;
    std::vector<std::uint8_t> image;
};
// Made on the first call and then reused, so both benchmarks load the same file. An empty path
// marks it as not yet made.
const SrecFile& File() {
    static SrecFile f;
    if (!f.path.empty()) return f;
    char dir[] = "/tmp/zq7benchesiXXXXXX";
    f.path = std::string(mkdtemp(dir)) + "/rom.s3";
    std::ofstream out(f.path, std::ios::binary);
    // The fixed seed gives the same image on every run.
    std::mt19937 g(1);
    std::size_t written = 0;
    // The parts are "S3", the count, the address, the data, the checksum and CR LF: 2 + 2 + 8 + 64
    // + 2 + 2 = 80 characters.
    const std::size_t line = 2 + 2 + 8 + 2 * kRecordBytes + 2 + 2;
    // The 16 bytes kept back are the length of the closing S7 record with its CR LF. 13,107
    // records of 80 bytes plus those 16 make exactly 1,048,576 bytes, which hold an image of
    // 419,424 bytes.
    for (std::uint32_t address = 0; written + line + 16 <= kFileBytes; address += kRecordBytes, written += line) {
        char text[100];
        int n = std::snprintf(text, sizeof text, "S3%02X%08X", kRecordBytes + 5, address);
        // The count covers 4 address bytes, 32 data bytes and the checksum: 37, or 0x25. The
        // checksum is the low byte of the complemented sum of count, address and data bytes. In
        // the closing record only the count 05 is nonzero, which gives FA.
        unsigned sum = kRecordBytes + 5 + (address & 0xFF) + (address >> 8 & 0xFF) + (address >> 16 & 0xFF) + (address >> 24);
        for (int i = 0; i < kRecordBytes; ++i) {
            const auto b = static_cast<std::uint8_t>(g());
            f.image.push_back(b);
            sum += b;
            n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%02X", b);
        }
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%02X\r\n", ~sum & 0xFF);
        out << text;
    }
    out << "S70500000000FA\r\n";
    return f;
}

// Selects the simulator device and its module before each command and clears the error state, so
// an earlier failure does not carry over into this one.
bool RunInEsi(const std::string& line) {
    HOST_SetCurrentDevice(ESI_Descriptor());
    CBF_SelectModule();
    CBF_ResetErrorState();
    return CBF_ExecuteCommand(line.c_str()) != 0;
}

void BM_EsiLoadSRecordFourLanes(benchmark::State& state) {
    const SrecFile& f = File();
    APP_Wire();
    HOST_ResetAll();
    HOST_NumberDevices();
    if (!LINK_SimAdapterConfigLine("SIMADAPTER=254:512K,254:512K")) return state.SkipWithError("no adapter");
    ESI_Descriptor()->startupDone();
    // The region has to exist before its bus width can be set. The 2 MB range leaves ample room
    // for the image, which ends below 0x66660, and the check on moduleCount makes sure that the
    // load really is spread over four lanes.
    if (!RunInEsi("MAP.ROM 0x0--0x1FFFFF") || !RunInEsi("MAP.BUS32 0x0--0x1FFFFF") ||
        ESI_MapRegions().front().moduleCount != 4)
        return state.SkipWithError("no ROM region over four lanes");
    for (auto _ : state)
        if (!RunInEsi("Data.LOAD.S3 " + f.path)) state.SkipWithError("the load failed");
    // Counts the characters of the file, not the bytes stored: 1 MB of text carries about 0.4 MB
    // of data.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
    std::vector<std::uint8_t> back(f.image.size());
    // Reads the image back from address 0 after the timed loop, so a fast load that stored wrong
    // bytes is not reported as a result.
    if (ESI_ReadMemory({0, ESI_PLAIN_CLASS}, back.data(), static_cast<std::uint32_t>(back.size())) != 1 || back != f.image)
        state.SkipWithError("the simulator's memory differs");
}
// Rates are taken from wall-clock time, so time spent waiting or in other threads counts too.
BENCHMARK(BM_EsiLoadSRecordFourLanes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DebuggerLoadSRecordIntoTheSimulator(benchmark::State& state) {
    const SrecFile& f = File();
    APP_Wire();
    HOST_ResetAll();
    if (!BENCH_StartSimulator(state)) return;
    for (auto _ : state)
        if (!BENCH_Run("Data.LOAD.S3 " + f.path)) state.SkipWithError("the load failed");
    // The same byte count as in the benchmark above, so the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_DebuggerLoadSRecordIntoTheSimulator)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
