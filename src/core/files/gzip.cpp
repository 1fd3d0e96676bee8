// The gzip wrappers: one inflate loop that draws its input through a refill and hands its output
// through a flush; the refill and flush differ by source (file, memory) and target (file, memory,
// procedure).
#include "core/files/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/packed.h"
#include "core/timing.h"

namespace {

constexpr int kOutputPiece = 32768;

struct GunzipRun {
    // Input.
    FileObject* file = nullptr;
    std::uint64_t fileSize = 0;
    std::uint64_t bytesRead = 0;
    const std::uint8_t* memory = nullptr;
    std::size_t memoryLength = 0;
    bool memoryGiven = false;
    std::vector<std::uint8_t> input;
    // Output.
    FileObject* outFile = nullptr;
    std::uint8_t* outMemory = nullptr;
    std::size_t outCapacity = 0;
    GunzipSink sink = nullptr;
    void* context = nullptr;
    std::uint64_t total = 0;
    bool stop = false;    // the input is ended
    bool failed = false;  // by a user break, a failed read or a refused output
};

// Next input: the bytes now available at *data, 0 when the input has ended.
std::size_t COM_GunzipRefill(GunzipRun& run, const std::uint8_t** data) {
    if (run.stop) return 0;
    if (!run.file) {
        if (run.memoryGiven) return 0;
        run.memoryGiven = true;
        *data = run.memory;
        return run.memoryLength;
    }
    HOST_ShowBusyMessage(COM_ProgressOf(run.bytesRead, run.fileSize), "Unzipping...");
    if (HOST_CheckBreak(0)) {
        HOST_ReportInterrupted();
        run.stop = run.failed = true;
        return 0;
    }
    if (run.input.empty()) run.input.resize(COM_GUNZIP_INPUT_BUFFER);
    int n = FILE_Read(run.file, run.input.data(), COM_GUNZIP_READ);
    if (n <= 0) {
        run.stop = true;
        run.failed = n < 0;
        return 0;
    }
    run.bytesRead += static_cast<std::uint64_t>(n);
    *data = run.input.data();
    return static_cast<std::size_t>(n);
}

// Hands decoded bytes on; false (and the stop flag) when the target refused them.
bool COM_GunzipFlush(GunzipRun& run, const std::uint8_t* data, std::size_t n) {
    if (n == 0) return true;
    bool ok = true;
    if (run.outFile) {
        ok = FILE_Write(run.outFile, data, static_cast<int>(n)) == static_cast<int>(n);
    } else if (run.outMemory) {
        ok = run.total + n <= run.outCapacity;
        if (ok) std::memcpy(run.outMemory + run.total, data, n);
    } else if (run.sink) {
        ok = run.sink(run.context, data, n) != 0;
    }
    if (!ok) {
        run.stop = run.failed = true;
        return false;
    }
    run.total += n;
    return true;
}

// True when every member decoded and checked.
bool Inflate(GunzipRun& run) {
    z_stream z {};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end {&z};
    std::vector<std::uint8_t> out(kOutputPiece);
    bool inMember = true;  // a member has begun (or must begin: empty input is a failure)
    for (;;) {
        if (z.avail_in == 0) {
            const std::uint8_t* data = nullptr;
            std::size_t n = COM_GunzipRefill(run, &data);
            // The input ended: a success only between members.
            if (n == 0) return !inMember && !run.failed;
            // zlib counts in 32 bits; memory input larger than that is handed over in parts.
            z.next_in = const_cast<Bytef*>(data);
            z.avail_in = static_cast<uInt>(std::min<std::size_t>(n, 0x40000000u));
            if (!run.file && n > z.avail_in) {
                run.memory = data + z.avail_in;
                run.memoryLength = n - z.avail_in;
                run.memoryGiven = false;
            }
        }
        if (!inMember) {
            // Another member follows only when it starts with the magic; anything else is
            // trailing data and ends the decoding.
            if (z.next_in[0] != 0x1F) return true;
            if (inflateReset(&z) != Z_OK) return false;
            inMember = true;
        }
        z.next_out = out.data();
        z.avail_out = kOutputPiece;
        int r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return false;
        if (!COM_GunzipFlush(run, out.data(), kOutputPiece - z.avail_out)) return false;
        if (r == Z_STREAM_END) inMember = false;
        if (r == Z_BUF_ERROR && z.avail_in != 0) return false;
    }
}

}  // namespace

int COM_GunzipFile(FileObject* gzip, FileObject* output) {
    GunzipRun run;
    run.file = gzip;
    run.fileSize = FILE_GetSize(gzip);
    run.outFile = output;
    return Inflate(run) ? 0 : -1;
}

std::size_t COM_GunzipToMemory(const std::uint8_t* data, std::size_t length, std::uint8_t* output,
                               std::size_t capacity) {
    GunzipRun run;
    run.memory = data;
    run.memoryLength = length;
    run.outMemory = output;
    run.outCapacity = capacity;
    if (!output) return 0;
    return Inflate(run) ? static_cast<std::size_t>(run.total) : 0;
}

int COM_GunzipToSink(const std::uint8_t* data, std::size_t length, GunzipSink sink, void* context) {
    GunzipRun run;
    run.memory = data;
    run.memoryLength = length;
    run.sink = sink;
    run.context = context;
    if (!sink) return 0;
    return Inflate(run) ? 1 : 0;
}

bool COM_IsGzipFile(FileObject* file) {
    std::int32_t at = FILE_Tell(file);
    FILE_Seek(file, 0);
    std::uint8_t magic[2] = {};
    int n = FILE_Read(file, magic, 2);
    FILE_Seek(file, at < 0 ? 0 : at);
    return n == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
}

int COM_GunzipInPlace(const char* path) {
    const std::string original(path);
    const std::string unpacked = original + ".unz";
    const std::string kept = original + ".gz~";
    FileObject* in = FILE_Open(path, FILE_FLAG_READ);
    if (!in) return -1;
    FILE_Delete(unpacked.c_str(), 0);
    FileObject* out = FILE_Open(unpacked.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    if (!out) {
        FILE_Close(in);
        return -1;
    }
    int r = COM_GunzipFile(in, out);
    FILE_Close(in);
    if (FILE_Close(out) < 0) r = -1;
    if (r < 0) {
        FILE_Delete(unpacked.c_str(), 0);
        return -1;
    }
    // Swap the files so that a failure at any step leaves the packed original in its place.
    FILE_Delete(kept.c_str(), 0);
    if (FILE_Rename(original.c_str(), kept.c_str(), 0) < 0) {
        FILE_Delete(unpacked.c_str(), 0);
        return -1;
    }
    if (FILE_Rename(unpacked.c_str(), original.c_str(), 0) < 0) {
        FILE_Rename(kept.c_str(), original.c_str(), 0);
        FILE_Delete(unpacked.c_str(), 0);
        return -1;
    }
    FILE_Delete(kept.c_str(), 0);
    return 0;
}
