// Reading a 64 MB text file by lines: the file layer (through the driver table and the Linux
// FILE service) against std::getline on an ifstream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/filedriver.h"
#include "core/files/hostconv.h"

namespace {

// 67,108,864 bytes, as a lower bound: whole lines are written until it is reached, so the file can
// run over by up to 127 bytes. Throughput is therefore counted from TextFile::size.
constexpr std::size_t kFileSize = 64u << 20;

// The text file, made once in a private temporary directory and removed at exit.
struct TextFile {
    std::string dir;
    std::string path;
    std::size_t size = 0;
    std::size_t lines = 0;

    TextFile() {
        char pattern[] = "/tmp/zq7-bench-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        dir = pattern;
        path = dir + "/lines.txt";
        // A local stream, so it is flushed and closed when the constructor returns, before either
        // benchmark opens the file.
        std::ofstream out(path, std::ios::binary);
        std::string line;
        unsigned seed = 12345;
        while (size < kFileSize) {
            // A linear congruential step that wraps at 32 bits. The fixed seed gives the same line
            // lengths on every run, and the length is taken from bit 16 up because the low bits of
            // such a generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            std::size_t length = 8 + (seed >> 16) % 120;  // 8 to 127 characters
            line.assign(length, 'a' + static_cast<char>(lines % 26));
            line += '\n';
            out << line;
            // The newline is included, and the stream is binary, so size equals the bytes on disk.
            size += line.size();
            ++lines;
        }
    }
    ~TextFile() {
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }
};

const TextFile& File() {
    // Built on the first call and shared by both benchmarks. Each calls File() ahead of its loop,
    // so making the file is not timed.
    static TextFile file;
    return file;
}

void FileLayerLines(benchmark::State& state) {
    const TextFile& text = File();
    HOST_SetSlot(HOST_SLOT_FILE, FILE_DriverEntry);
    FILE_ResetConventions();
    // The file is opened below by its bare name, so the directories are pointed at the temporary
    // one.
    FILE_SetDirectories(text.dir.c_str(), text.dir.c_str(), text.dir.c_str(), text.dir.c_str());
    // The longest line is 127 characters and a newline, well within the buffer. A line split over
    // two reads would be counted twice and fail the check against text.lines.
    char buffer[1024];
    for (auto _ : state) {
        // Opening and closing are inside the timed loop, as they are for the ifstream below, so
        // the two figures cover the same work.
        FileObject* f = FILE_Open("lines.txt", FILE_FLAG_TEXT);
        if (!f) {
            state.SkipWithError("cannot open the text file");
            return;
        }
        std::size_t lines = 0;
        while (FILE_ReadText(f, buffer, sizeof buffer) > 0) ++lines;
        FILE_Close(f);
        if (lines != text.lines) state.SkipWithError("wrong line count");
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size));
}

void IfstreamGetline(benchmark::State& state) {
    const TextFile& text = File();
    // Kept outside the loop so that its capacity is reused and getline seldom has to allocate.
    std::string line;
    for (auto _ : state) {
        std::ifstream in(text.path, std::ios::binary);
        std::size_t lines = 0;
        while (std::getline(in, line)) ++lines;
        if (lines != text.lines) state.SkipWithError("wrong line count");
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size));
}

}  // namespace

BENCHMARK(FileLayerLines)->Unit(benchmark::kMillisecond);
BENCHMARK(IfstreamGetline)->Unit(benchmark::kMillisecond);
