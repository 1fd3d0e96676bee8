// Loading a 4 MB S-record file into the target (the host-memory back end), beside the cross tools'
// conversion of the same file into a binary image as the reference.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "core/reset.h"
#include "debug/device.h"
#include "link/emu_state.h"
#include "link/backend.h"
#include "link/message.h"
#include "link/target.h"
#include "load/load.h"
#include "sym/sym.h"

namespace {

const std::string& SrecFile() {
    static std::string path;
    if (!path.empty()) return path;
    char dir[] = "/tmp/zq7benchloadXXXXXX";
    std::string d = mkdtemp(dir);
    std::vector<unsigned char> image(4u << 20);
    std::mt19937 g(1);
    for (auto& b : image) b = static_cast<unsigned char>(g());
    std::ofstream(d + "/image.bin", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                            static_cast<std::streamsize>(image.size()));
    // A 4 MB S-record file: records of 32 data bytes cover an image of about 1.9 MB.
    std::string cmd = "cd " + d + " && h8300-hms-objcopy -I binary -O srec --srec-forceS3 image.bin full.srec && " +
                      "head -c 4194280 full.srec | head -n -1 > t.srec && printf 'S70500000000FA\\r\\n' >> t.srec";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot make the S-record file\n");
    path = d + "/t.srec";
    return path;
}

void Prepare() {
    static bool wired = false;
    if (!wired) {
        APP_Wire();
        wired = true;
    }
    HOST_ResetAll();
    CBF_ResetInterpreter();
    CBF_ResetArgumentStacks();
    HOST_ResetModules();
    HOST_NumberDevices();
    LINK_InitLinkState();
    EMU_State().systemState = 11;
    LINK_Registers(0).w[REG_PCLASS] = 0x11000000u;
    LINK_Registers(0).w[REG_DCLASS] = 0x21000000u;
    HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
    CBF_SelectModule();
}

void BM_LoadSRecord(benchmark::State& state) {
    const std::string file = SrecFile();
    Prepare();
    for (auto _ : state) {
        if (!CBF_ExecuteCommand(("Data.LOAD " + file).c_str())) state.SkipWithError(CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "load failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (4 << 20));
    // The target holds the image the file describes.
    std::ifstream in(file.substr(0, file.size() - 6) + "image.bin", std::ios::binary);
    std::vector<char> image(65536);
    in.read(image.data(), static_cast<std::streamsize>(image.size()));
    for (std::uint32_t i = 0; i < image.size(); i += 4096) {
        LinkMessage* m = LINK_ReadHostMemory(i, 0, 4096, 1);
        if (std::memcmp(m->data(), image.data() + i, 4096) != 0) state.SkipWithError("target memory differs");
    }
}
BENCHMARK(BM_LoadSRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ObjcopySRecordToBinary(benchmark::State& state) {
    const std::string file = SrecFile();
    const std::string cmd = "h8300-hms-objcopy -I srec -O binary " + file + " " + file + ".bin";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("objcopy failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (4 << 20));
}
BENCHMARK(BM_ObjcopySRecordToBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
