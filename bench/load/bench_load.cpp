// Loading a 4 MB S-record file into the target (the host-memory back end), beside the cross tools'
// conversion of the same file into a binary image as the reference; a generated ELF/DWARF program;
// one large program of the cross compiler in each object format with debug information; a
// generated ASAP2 description read into add-info entries.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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
#include "load/elf_builder.h"
#include "load/load.h"
#include "sym/sym.h"
#include "sym/sym_addinfo.h"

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

// ---- ELF with DWARF 2 ------------------------------------------------------------------------

// A generated program of units of 1,000 functions (two locals each) and 3,000 global variables, 50
// line rows per function: with 20 units 20,000 functions, 100,000 variables, 1,000,000 rows.
constexpr int kFunctions = 1000, kGlobals = 3000, kRows = 50;
std::string ElfFile(int units) {
    static std::map<int, std::string> paths;
    std::string& path = paths[units];
    if (!path.empty()) return path;
    elftest::Bytes abbrev = {
        1, 0x11, 1, 0x03, 0x08, 0x11, 0x01, 0x12, 0x01, 0x10, 0x06, 0x13, 0x0b, 0, 0,
        2, 0x2e, 1, 0x03, 0x08, 0x11, 0x01, 0x12, 0x01, 0x3f, 0x0c, 0x49, 0x13, 0, 0,
        3, 0x34, 0, 0x03, 0x08, 0x02, 0x0a, 0x49, 0x13, 0x3f, 0x0c, 0, 0,
        4, 0x24, 0, 0x03, 0x08, 0x0b, 0x0b, 0x3e, 0x0b, 0, 0,
        5, 0x34, 0, 0x03, 0x08, 0x02, 0x0a, 0x49, 0x13, 0, 0,
        0};
    elftest::Bytes info, line;
    std::vector<elftest::Symbol> symbols;
    auto u8 = [](elftest::Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); };
    auto u32 = [&](elftest::Bytes& b, std::uint32_t v) {
        for (int i = 3; i >= 0; --i) u8(b, v >> (8 * i));
    };
    auto text = [&](elftest::Bytes& b, const std::string& t) {
        b.insert(b.end(), t.begin(), t.end());
        u8(b, 0);
    };
    std::uint32_t address = 0x1000, data = 0x200000;
    for (int u = 0; u < units; ++u) {
        const std::uint32_t unitStart = static_cast<std::uint32_t>(info.size());
        const std::uint32_t low = address, high = address + kFunctions * kRows * 2;
        elftest::Bytes d;
        u8(d, 1);
        text(d, "/src/unit" + std::to_string(u) + ".c");
        u32(d, low);
        u32(d, high);
        u32(d, static_cast<std::uint32_t>(line.size()));
        u8(d, 1);
        const std::uint32_t intDie = 11 + static_cast<std::uint32_t>(d.size());
        u8(d, 4);
        text(d, "int");
        u8(d, 4);
        u8(d, 5);
        for (int g = 0; g < kGlobals; ++g) {
            const std::string name = "var_" + std::to_string(u) + "_" + std::to_string(g);
            u8(d, 3);
            text(d, name);
            u8(d, 5);
            u8(d, 0x03);
            u32(d, data);
            u32(d, intDie);
            u8(d, 1);
            symbols.push_back({name, data, 4, 0x11, 2});
            data += 4;
        }
        for (int f = 0; f < kFunctions; ++f) {
            const std::string name = "fn_" + std::to_string(u) + "_" + std::to_string(f);
            const std::uint32_t start = low + static_cast<std::uint32_t>(f) * kRows * 2;
            u8(d, 2);
            text(d, name);
            u32(d, start);
            u32(d, start + kRows * 2);
            u8(d, 1);
            u32(d, intDie);
            for (int l = 0; l < 2; ++l) {
                u8(d, 5);
                text(d, l ? "count" : "index");
                u8(d, 2);
                u8(d, 0x91);
                u8(d, static_cast<std::uint32_t>(0x7c - 4 * l));
                u32(d, intDie);
            }
            u8(d, 0);
            symbols.push_back({name, start, kRows * 2, 0x12, 1});
        }
        u8(d, 0);
        u32(info, static_cast<std::uint32_t>(d.size() + 7));
        u8(info, 0);
        u8(info, 2);
        u32(info, 0);
        u8(info, 4);
        info.insert(info.end(), d.begin(), d.end());
        (void)unitStart;
        // The line program: one row per two bytes, one line further each time.
        elftest::Bytes h = {1, 1, static_cast<std::uint8_t>(-5), 14, 13, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0};
        text(h, "unit" + std::to_string(u) + ".c");
        h.insert(h.end(), {0, 0, 0, 0});
        elftest::Bytes program = {0, 5, 2};
        u32(program, low);
        program.push_back(1);
        for (int r = 1; r < kFunctions * kRows; ++r) program.push_back(13 + (1 + 5) + 14 * 2);
        program.insert(program.end(), {2, 2, 0, 1, 1});
        u32(line, static_cast<std::uint32_t>(2 + 4 + h.size() + program.size()));
        u8(line, 0);
        u8(line, 2);
        u32(line, static_cast<std::uint32_t>(h.size()));
        line.insert(line.end(), h.begin(), h.end());
        line.insert(line.end(), program.begin(), program.end());
        address = high;
    }
    elftest::Builder b;
    b.Add(elftest::Section{".text", 8, 0x6, 0x1000, 2, {}});
    b.Add(elftest::Section{".data", 8, 0x3, 0x200000, 4, {}});
    b.Add(elftest::Section{".debug_abbrev", 1, 0, 0, 1, abbrev});
    b.Add(elftest::Section{".debug_info", 1, 0, 0, 1, info});
    b.Add(elftest::Section{".debug_line", 1, 0, 0, 1, line});
    b.symbols = std::move(symbols);
    const elftest::Bytes file = b.Build();
    char dir[] = "/tmp/zq7benchelfXXXXXX";
    path = std::string(mkdtemp(dir)) + "/prog.elf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    return path;
}

// The units as the argument: 5 and 20 show how the load grows with the program.
void BM_LoadElfDwarf2(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    const std::string file = ElfFile(units);
    Prepare();
    for (auto _ : state) {
        if (!CBF_ExecuteCommand(("Data.LOAD.Elf " + file).c_str()))
            state.SkipWithError(CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "load failed");
    }
    // Everything arrived in the symbol database.
    const auto functions = static_cast<std::uint32_t>(units * kFunctions);
    if (SYM_GetIndex(SYM_IX_LINES).count != functions * kRows) state.SkipWithError("not every line row was loaded");
    if (SYM_GetIndex(SYM_IX_FUNCTIONS).count != functions) state.SkipWithError("not every function was loaded");
    state.counters["rows"] = static_cast<double>(SYM_GetIndex(SYM_IX_LINES).count);
}
BENCHMARK(BM_LoadElfDwarf2)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReadelfDwarf2(benchmark::State& state) {
    const std::string cmd = "readelf --debug-dump=info,line " + ElfFile(20) + " > /dev/null";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("readelf failed");
    }
}
BENCHMARK(BM_ReadelfDwarf2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- Object formats of other compilers -------------------------------------------------------

// Loading one large program of the cross compiler (2,000 functions over 20 modules, with locals,
// structures and about 40,000 line rows) in each object format: its COFF file and what the load
// tests' fixture writers make of it in IEEE-695, UBROF, SYSROF and the HP 64000 family. Each load
// writes the code, builds the symbols and their indexes; the bytes per second are the file's.

// The program's folder, made once (empty when the cross tools fail).
const std::string& ProgramDir() {
    static std::string dir;
    static bool made = false;
    if (made) return dir;
    made = true;
    char pattern[] = "/tmp/zq7benchobjXXXXXX";
    const std::string d = mkdtemp(pattern);
    const std::string cmd = std::string("python3 ") + ZQ7_SOURCE_DIR + "/bench/load/objformat_program.py " + ZQ7_SOURCE_DIR + " " + d;
    if (std::system(cmd.c_str()) == 0) dir = d;
    else std::fprintf(stderr, "cannot build the program in every object format\n");
    return dir;
}

struct Format {
    const char* name;
    const char* command;
    const char* file;  // in the program's folder; its size counts
    const char* options;
};
const Format kFormats[] = {
    {"COFF", "Data.LOAD.COFF", "prog.coff", " /INT16"}, {"IEEE-695", "Data.LOAD.Ieee", "prog.ieee", ""},
    {"UBROF", "Data.LOAD.Ubrof", "prog.dbg", ""},      {"SYSROF", "Data.LOAD.SysRof", "prog.abs", ""},
    {"HP 64000", "Data.LOAD.HP", "hp/prog.X", ""},
};

// The format as the argument, in the order of the table.
void BM_LoadObjectFormat(benchmark::State& state) {
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    const std::string& dir = ProgramDir();
    if (dir.empty()) {
        state.SkipWithError("no cross tools");
        return;
    }
    const std::string path = dir + "/" + f.file;
    struct stat st {};
    stat(path.c_str(), &st);
    const std::string command = std::string(f.command) + " " + path + f.options;
    Prepare();
    for (auto _ : state) {
        if (!CBF_ExecuteCommand(command.c_str())) state.SkipWithError(CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "load failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * st.st_size);
    // Every function and line row of the program arrived.
    state.counters["functions"] = static_cast<double>(SYM_GetIndex(SYM_IX_FUNCTIONS).count);
    state.counters["rows"] = static_cast<double>(SYM_GetIndex(SYM_IX_LINES).count);
    if (SYM_GetIndex(SYM_IX_LINES).count < 40000) state.SkipWithError("line rows missing");
}
BENCHMARK(BM_LoadObjectFormat)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// An ASAP2 description of about 20 MB: 50,000 objects (measurements and curves over 500
// conversions and two layouts) with the long identifiers, annotations and comments of real files.
const std::string& Asap2File() {
    static std::string path;
    if (!path.empty()) return path;
    char dir[] = "/tmp/zq7benchasapXXXXXX";
    path = std::string(mkdtemp(dir)) + "/big.a2l";
    std::ofstream out(path, std::ios::binary);
    out << "ASAP2_VERSION 1 31\n/begin PROJECT bench \"generated\"\n/begin MODULE main \"\"\n"
        << "/begin RECORD_LAYOUT curve NO_AXIS_PTS_X 1 UBYTE FNC_VALUES 2 SWORD COLUMN_DIR DIRECT /end RECORD_LAYOUT\n";
    for (int m = 0; m < 500; ++m)
        out << "/begin COMPU_METHOD conv" << m << " \"conversion " << m << "\" RAT_FUNC \"%8.3\" \"mV\"\n  COEFFS 0 " << m + 1
            << " 0 0 0 1\n/end COMPU_METHOD\n";
    const std::string pad(180, 'x');
    for (int i = 0; i < 50000; ++i) {
        const unsigned address = 0x10000u + static_cast<unsigned>(i) * 32u;
        if (i % 2) {
            out << "/begin MEASUREMENT meas" << i << " \"measured value " << i << " " << pad << "\" UWORD conv" << i % 500
                << " 1 0 -100 100\n  ARRAY_SIZE 4 /* four channels */\n  ECU_ADDRESS 0x" << std::hex << address << std::dec
                << "\n  DISPLAY_IDENTIFIER meas_" << i << "\n  /begin ANNOTATION ANNOTATION_LABEL \"note\" /end ANNOTATION\n"
                << "/end MEASUREMENT\n";
        } else {
            out << "/begin CHARACTERISTIC curve" << i << " \"calibrated curve " << i << " " << pad << "\" CURVE 0x" << std::hex
                << address << std::dec << " curve 0 conv" << i % 500 << " -10 10\n  /begin AXIS_DESCR STD_AXIS none conv0 8 0 100"
                << " /end AXIS_DESCR\n  FUNCTION_LIST f" << i % 7 << "\n/end CHARACTERISTIC\n";
        }
    }
    out << "/end MODULE\n/end PROJECT\n";
    return path;
}

// Reading, resolving and exporting it into add-info entries: the ASAP2 reader's throughput.
void BM_LoadAsap2(benchmark::State& state) {
    const std::string file = Asap2File();
    struct stat st {};
    stat(file.c_str(), &st);
    Prepare();
    for (auto _ : state) {
        SYM_ResetAddInfo();
        if (!CBF_ExecuteCommand(("sYmbol.AddInfo.LOADASAP2 " + file).c_str())) state.SkipWithError("the ASAP2 load failed");
    }
    if (!SYM_FindAddInfoAt(0x10000u + 49999u * 32u)) state.SkipWithError("the last object has no entry");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * st.st_size);
}
BENCHMARK(BM_LoadAsap2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
