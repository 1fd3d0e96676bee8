// The gzip wrappers against the real gzip and zcat programs.
#include <random>
#include <string>

#include "core/files/packed_fixture.h"
#include "core/files/gzip.h"
#include "win/window_system.h"
#include "core/timing.h"

namespace {

// Text with numbers and a share of noise, so that the compressed data is neither trivial nor
// incompressible.
std::string SampleData(std::size_t n, unsigned seed) {
    static const char* words[] = {"memory", "break", "0x", "register", "trace", "step ", "\n"};
    // The standard fixes the output of mt19937, so a given seed and size yield the same random
    // sequence on each run.
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 32);
    while (s.size() < n) {
        unsigned r = rng();
        // About one draw in 17 adds 8 arbitrary bytes; the others add a word and a number up to
        // 99999.
        if (r % 17 == 0) {
            for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(rng()));
        } else {
            s += words[r % 7];
            s += std::to_string(r % 100000);
        }
    }
    // The last piece can overshoot n, so the text is cut to the exact size. The overshoot stays
    // below the 32 spare bytes reserved. With n of 0 the loop does not run.
    s.resize(n);
    return s;
}

// ASSERT_EQ returns only from this function, so after a failed command the test is marked as
// failed but continues.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Input is packed by the real gzip and then decoded by the wrappers; the expected result is either
// zcat's output or the content the test started from.
class Gunzip : public FileLayerTest {
  protected:
    // Writes content and its gzip form (name.gz, made by the real gzip).
    std::string Gzipped(const std::string& name, const std::string& content, const char* level = "-6") {
        WriteFile(dir / name, content);
        // With -c gzip leaves the source file alone, so the plain file and its .gz form lie side
        // by side. Since gzip reads a named file, the header carries that name.
        Shell("gzip -c " + std::string(level) + " '" + (dir / name) + "' > '" + (dir / name) + ".gz'");
        return dir / (name + ".gz");
    }
    // Both files are closed before the result is returned, so a test can read the output at once.
    // The result is 0 on success and -1 on failure.
    int GunzipHost(const std::string& from, const std::string& to) {
        FileObject* in = FILE_Open(from.c_str(), FILE_FLAG_READ);
        FileObject* out = FILE_Open(to.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE);
        EXPECT_TRUE(in && out);
        int r = COM_GunzipFile(in, out);
        FILE_Close(in);
        FILE_Close(out);
        return r;
    }
};

TEST_F(Gunzip, FileOutputEqualsZcat) {
    // The sizes surround 32768, the deflate window, and go just past 65536 and 16 MB, where a
    // decoder working in blocks is most likely to miscount.
    const std::size_t sizes[] = {0, 1, 32767, 32768, 32769, 65537, (16u << 20) + 5};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string gz = Gzipped("data", SampleData(size, static_cast<unsigned>(size)),
                                 size > (1u << 20) ? "-1" : "-6");
        Shell("zcat '" + gz + "' > '" + (dir / "zcat.out") + "'");
        ASSERT_EQ(GunzipHost(gz, dir / "ours.out"), 0);
        std::string ours = ReadFile(dir / "ours.out");
        EXPECT_EQ(ours.size(), size);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of data.
        EXPECT_TRUE(ours == ReadFile(dir / "zcat.out"));
    }
}

TEST_F(Gunzip, MembersOneAfterAnotherAndStdinHeadersEqualZcat) {
    std::string a = Gzipped("a", SampleData(40000, 1));
    std::string b = Gzipped("b", SampleData(5000, 2));
    // From standard input: no file name in the header.
    Shell("printf 'third' | gzip -c > '" + (dir / "c.gz") + "'");
    // Joined gzip files form one valid stream, so decoding must go on after the first trailer:
    // 40000 + 5000 + 5 bytes give the 45005 checked below.
    Shell("cat '" + a + "' '" + b + "' '" + (dir / "c.gz") + "' > '" + (dir / "all.gz") + "'");
    Shell("zcat '" + (dir / "all.gz") + "' > '" + (dir / "zcat.out") + "'");
    ASSERT_EQ(GunzipHost(dir / "all.gz", dir / "ours.out"), 0);
    EXPECT_TRUE(ReadFile(dir / "ours.out") == ReadFile(dir / "zcat.out"));
    EXPECT_EQ(ReadFile(dir / "ours.out").size(), 45005u);
}

TEST_F(Gunzip, RefusesDamagedInputEverywhere) {
    std::string content = SampleData(70000, 4);
    std::string good = ReadFile(Gzipped("data", content));
    std::string crc = good;
    // The trailer is the last 8 bytes: the CRC-32 at size - 8, then the uncompressed length at
    // size - 4. Flipping one bit in either leaves the compressed data itself intact.
    crc[crc.size() - 8] ^= 0x01;  // the trailer's CRC-32
    std::string length = good;
    length[length.size() - 4] ^= 0x01;  // the trailer's size
    std::string body = good;
    body[good.size() / 2] ^= 0x40;
    const std::pair<const char*, std::string> cases[] = {
        {"flipped CRC", crc},
        {"wrong length", length},
        {"damaged body", body},
        {"cut short", good.substr(0, good.size() - 3)},
        {"not gzip", content.substr(0, 500)},
        {"empty", ""},
        {"wrong method", good.substr(0, 2) + '\x07' + good.substr(3)},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        WriteFile(dir / "bad.gz", data);
        EXPECT_EQ(GunzipHost(dir / "bad.gz", dir / "out"), -1);
        std::vector<std::uint8_t> in = Bytes(data);
        // The buffer has room for the whole content, so a result of 0 comes from the damage and
        // not from lack of space.
        std::vector<std::uint8_t> out(content.size());
        EXPECT_EQ(COM_GunzipToMemory(in.data(), in.size(), out.data(), out.size()), 0u);
        // This sink accepts each piece, so the 0 expected from COM_GunzipToSink cannot come from
        // an early stop.
        auto any = [](void*, const std::uint8_t*, std::size_t) { return 1; };
        EXPECT_EQ(COM_GunzipToSink(in.data(), in.size(), any, nullptr), 0);
    }
}

TEST_F(Gunzip, MemoryOutputNeverPassesItsCapacity) {
    std::string content = SampleData(100000, 5);
    std::vector<std::uint8_t> in = Bytes(ReadFile(Gzipped("data", content)));
    // Exactly sized buffers on the heap: a write past the end trips the sanitizer.
    std::vector<std::uint8_t> exact(content.size());
    ASSERT_EQ(COM_GunzipToMemory(in.data(), in.size(), exact.data(), exact.size()), content.size());
    EXPECT_TRUE(std::string(exact.begin(), exact.end()) == content);
    std::vector<std::uint8_t> small(content.size() - 1);
    // One byte too few gives 0, not the number of bytes that did fit.
    EXPECT_EQ(COM_GunzipToMemory(in.data(), in.size(), small.data(), small.size()), 0u);
}

TEST_F(Gunzip, SinkGetsEveryPieceAndMayStop) {
    std::string content = SampleData(200000, 6);
    std::vector<std::uint8_t> in = Bytes(ReadFile(Gzipped("data", content)));
    struct Collect {
        std::string text;
        int calls = 0;
        int stopAt = -1;
    };
    auto sink = [](void* ctx, const std::uint8_t* data, std::size_t n) {
        auto* c = static_cast<Collect*>(ctx);
        // The refused call is counted too. With stopAt of 1, call 0 is stored and call 1 is
        // refused, which leaves calls at 2; the default of -1 matches no call.
        if (c->calls++ == c->stopAt) return 0;
        c->text.append(reinterpret_cast<const char*>(data), n);
        return 1;
    };
    Collect all;
    EXPECT_EQ(COM_GunzipToSink(in.data(), in.size(), sink, &all), 1);
    EXPECT_TRUE(all.text == content);
    // The data must arrive in several pieces, or stopping at the second call below would test
    // nothing.
    EXPECT_GT(all.calls, 1);
    Collect stopped;
    stopped.stopAt = 1;
    EXPECT_EQ(COM_GunzipToSink(in.data(), in.size(), sink, &stopped), 0);
    EXPECT_EQ(stopped.calls, 2);
}

TEST_F(Gunzip, UserBreakStopsFileDecoding) {
    std::string gz = Gzipped("data", SampleData(300000, 7));
    // The archive is valid, so the -1 can only come from the break that is already pending when
    // decoding starts.
    HOST_SetBreakPending(true);
    EXPECT_EQ(GunzipHost(gz, dir / "out"), -1);
    EXPECT_EQ(WIN_MessageLineText(), "interrupted");
}

TEST_F(Gunzip, InPlaceReplacesOnlyAfterSuccess) {
    std::string content = SampleData(50000, 8);
    std::string gz = Gzipped("manual", content);
    // The packed bytes are saved first because the in-place call overwrites them; the file keeps
    // its .gz name but then holds plain content.
    std::string packed = ReadFile(gz);
    ASSERT_EQ(COM_GunzipInPlace(gz.c_str()), 0);
    EXPECT_TRUE(ReadFile(gz) == content);
    // A damaged file stays as it was, and no temporary is left behind.
    std::string damaged = packed.substr(0, packed.size() - 10);
    WriteFile(gz, damaged);
    EXPECT_EQ(COM_GunzipInPlace(gz.c_str()), -1);
    EXPECT_TRUE(ReadFile(gz) == damaged);
    EXPECT_FALSE(Exists(gz + ".unz"));
    EXPECT_FALSE(Exists(gz + ".gz~"));
}

}  // namespace
