// Fuzz smoke test of the decoders that read outside data: the LZW expander, PackedFile unpacking
// and the gzip inflater, fed mutated forms of real streams (our own packer's output and the gzip
// program's). No input crashes, writes or reads out of bounds or hangs; a broken stream is a
// failure result.
#include <cstdio>
#include <random>

#include "core/files/file.h"
#include "core/files/gzip.h"
#include "core/files/packed.h"
#include "core/files/packed_fixture.h"
#include "fuzz_support.h"

namespace {

// Text of the kind the system packs: settings lines, numbers and some noise.
std::string Sample(std::size_t n, unsigned seed) {
    static const char* words[] = {" WINPOS ", "0x", "Data.dump ", "register ", "\n", "HISTORY.SET ", "step "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        unsigned r = rng();
        if (r % 13 == 0) s.push_back(static_cast<char>(rng()));
        else s += std::string(words[r % 7]) + std::to_string(r % 4096);
    }
    s.resize(n);
    return s;
}

std::string Packed(const std::string& data) {
    std::string out;
    if (data.empty()) return out;
    EXPECT_EQ(COM_LzwBegin(static_cast<std::uint8_t>(data[0])), 1);
    std::vector<std::uint8_t> piece(COM_LzwCompressBound(COM_LZW_PIECE));
    for (std::size_t at = 1; at < data.size(); at += COM_LZW_PIECE) {
        int n = static_cast<int>(std::min<std::size_t>(COM_LZW_PIECE, data.size() - at));
        int k = COM_LzwCompress(reinterpret_cast<const std::uint8_t*>(data.data()) + at, piece.data(), n);
        out.append(reinterpret_cast<char*>(piece.data()), static_cast<std::size_t>(k));
    }
    int k = COM_LzwEnd(piece.data());
    out.append(reinterpret_cast<char*>(piece.data()), static_cast<std::size_t>(k));
    return out;
}

// The gzip program's output for data.
std::string Gzipped(const TempDir& dir, const std::string& data, const char* level) {
    WriteFile(dir / "plain", data);
    std::string command = "gzip -c " + std::string(level) + " '" + (dir / "plain") + "'";
    std::FILE* p = popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) {
        EXPECT_EQ(pclose(p), 0);
    }
    return out;
}

class DecoderFuzz : public FileLayerTest {};

TEST_F(DecoderFuzz, MutatedLzwStreamsNeverOverrunTheirBuffers) {
    std::vector<std::string> seeds;
    for (unsigned i = 0; i < 6; ++i) seeds.push_back(Packed(Sample(200 + i * 900, i)));
    fuzz::Mutator mutator(0x5EED0003u, seeds);
    int ran = fuzz::Run(mutator, seeds, {20000, std::chrono::seconds(5)}, [&](const std::string& stream) {
        LzwExpander* s = COM_LzwCreateExpander();
        ASSERT_NE(s, nullptr);
        const int limit = 1000;
        // Exactly the room the interface asks for: a write beyond it is a fault the sanitizer sees.
        std::vector<std::uint8_t> out(limit + COM_LZW_MAX_STRING);
        const auto* in = reinterpret_cast<const std::uint8_t*>(stream.data());
        int n = static_cast<int>(stream.size());
        for (int guard = 0; guard < 10000; ++guard) {
            int r = COM_LzwExpand(s, in, n, out.data(), limit, static_cast<int>(out.size()));
            in = nullptr;
            n = 0;
            if (r < 0 || COM_LzwPendingInput(s) == 0) break;
            ASSERT_LE(r, static_cast<int>(out.size()));
        }
        COM_LzwFreeExpander(s);
    });
    EXPECT_GT(ran, 1000);
}

TEST_F(DecoderFuzz, MutatedPackedFilesFailCleanly) {
    std::vector<std::string> seeds;
    for (unsigned i = 0; i < 4; ++i) {
        std::string data = Sample(100 + i * 3000, 10 + i);
        std::string header(reinterpret_cast<const char*>(COM_PACKED_MAGIC), 4);
        for (int b = 0; b < 4; ++b) header.push_back(static_cast<char>(data.size() >> (8 * b)));
        seeds.push_back(header + Packed(data));
    }
    const std::string packed = dir / "in.pac", unpacked = dir / "out.txt";
    fuzz::Mutator mutator(0x5EED0004u, seeds);
    int ran = fuzz::Run(mutator, seeds, {1500, std::chrono::seconds(5)}, [&](const std::string& file) {
        WriteFile(packed, file);
        FileObject* in = FILE_Open(packed.c_str(), FILE_FLAG_READ);
        FileObject* out = FILE_Open(unpacked.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE);
        ASSERT_TRUE(in && out);
        COM_UnpackFile(in, out);
        FILE_Close(in);
        FILE_Close(out);
    });
    EXPECT_GT(ran, 100);
}

TEST_F(DecoderFuzz, MutatedGzipDataNeverOverrunsItsBuffer) {
    std::vector<std::string> seeds = {Gzipped(dir, "", "-6"), Gzipped(dir, Sample(50, 20), "-1"),
                                      Gzipped(dir, Sample(3000, 21), "-6"),
                                      Gzipped(dir, Sample(40000, 22), "-9")};
    seeds.push_back(seeds[1] + seeds[2]);   // two members
    fuzz::Mutator mutator(0x5EED0005u, seeds);
    int ran = fuzz::Run(mutator, seeds, {6000, std::chrono::seconds(6)}, [&](const std::string& data) {
        std::vector<std::uint8_t> out(48000);
        std::size_t n = COM_GunzipToMemory(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                                           out.data(), out.size());
        EXPECT_LE(n, out.size());
        std::size_t seen = 0;
        COM_GunzipToSink(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                         [](void* context, const std::uint8_t*, std::size_t k) {
                             *static_cast<std::size_t*>(context) += k;
                             return *static_cast<std::size_t*>(context) < (1u << 20) ? 1 : 0;
                         },
                         &seen);
    });
    EXPECT_GT(ran, 500);
}

}  // namespace
