// Bounded fuzz runs of the COFF loader and the stabs reader (through the DBX descriptor): real
// files with bytes overwritten, words set to extremes, and cuts, loaded one after another. Any
// result is accepted; a crash, a read outside the file's buffers (the sanitizer build) or a hang
// is not.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "load/dbx/dbx.h"
#include "load/load_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened yields an empty vector and no error; the tests use that to find out
// whether the fixtures are there.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the high byte first, so 0x100 becomes 00 00 01 00.
void Put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// A small a.out with stabs of every kind the reader builds from.
Bytes StabsSeed() {
    // The table starts with a zero byte so that offset 0 is the empty string, which records
    // without text refer to.
    std::string strings(1, '\0');
    Bytes stabs;
    // Appends one 12-byte record: string offset, type, a zero byte, desc and value. The offset is
    // taken before the text is added, so "/src/" gets 1 and "m.c" gets 1 + 5 + 1 = 7.
    auto add = [&](std::uint8_t type, std::uint16_t desc, std::uint32_t value, const std::string& text) {
        std::uint32_t at = 0;
        if (!text.empty()) {
            at = static_cast<std::uint32_t>(strings.size());
            strings += text;
            strings.push_back('\0');
        }
        Put32(stabs, at);
        stabs.push_back(type);
        stabs.push_back(0);
        stabs.push_back(static_cast<std::uint8_t>(desc >> 8));
        stabs.push_back(static_cast<std::uint8_t>(desc));
        Put32(stabs, value);
    };
    add(0x64, 0, 0x100, "/src/");
    add(0x64, 0, 0x100, "m.c");
    add(0x80, 0, 0, "int:t(0,1)=r(0,1);-32768;32767;");
    add(0x80, 0, 0, "p:T(0,2)=s4x:(0,1),0,16;y:(0,3)=*(0,2),16,16;;");
    add(0x80, 0, 0, "e:T(0,4)=eA:0,B:1,;");
    add(0x82, 0, 1234, "h.h");
    add(0x80, 0, 0, "a:t(1,1)=ar(0,1);0;3;(0,1)");
    add(0xA2, 0, 0, "");
    // Refers to a struct q that no record here defines, so the reader also meets a reference that
    // stays open.
    add(0x20, 0, 0, "g:G(0,5)=xsq:");
    add(0x24, 0, 0x100, "f:F(0,1)");
    add(0xA0, 0, 4, "v:p(0,1)");
    add(0x40, 0, 2, "v:r(0,1)");
    add(0x80, 0, 0xFFFE, "l:(0,1)");
    add(0x44, 10, 0x100, "");
    add(0xC0, 0, 0x4, "");
    add(0x44, 11, 0x108, "");
    add(0xE0, 0, 0x10, "");
    add(0x24, 0, 0x20, "");
    add(0x84, 0, 0, "h.h");
    add(0x26, 0, 0x200, "s:S(0,2)");
    add(0x64, 0, 0x140, "");
    Bytes b;
    // Eight header words. The fifth is the size of the stabs in bytes, 21 records of 12 = 252, and
    // has to be taken after the last add.
    for (std::uint32_t w : {0407u, 16u, 4u, 0u, static_cast<std::uint32_t>(stabs.size()), 0x100u, 0u, 0u}) Put32(b, w);
    // 20 bytes fill the 16 of text and the 4 of data named in the header; with another length the
    // stabs would not begin where those sizes put them.
    b.insert(b.end(), 20, 0x01);
    b.insert(b.end(), stabs.begin(), stabs.end());
    b.insert(b.end(), strings.begin(), strings.end());
    return b;
}

// Its Run hides the fixture's function of the same name, so the code here has to write
// LoadFixture::Run to execute a single command.
class LoaderFuzz : public LoadFixture {
protected:
    // Runs mutated copies of the seeds through the command for a bounded count and time.
    void Run(const std::vector<Bytes>& seeds, const std::string& command, std::uint32_t seed) {
        // A fixed seed gives the same sequence of mutations on each run; only how far the sequence
        // gets depends on the machine's speed. The list of seeds must not be empty, as its size is
        // used as a divisor.
        std::mt19937 rng(seed);
        fuzz::Watchdog watchdog(std::chrono::seconds(10));
        const std::string path = dir + "/f.bin";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        int ran = 0;
        // Ends at 2500 files or after 6 seconds, whichever comes first. The clock is read between
        // loads, so a load that hangs is left to the watchdog.
        for (; ran < 2500 && std::chrono::steady_clock::now() < end; ++ran) {
            Bytes b = seeds[rng() % seeds.size()];
            const int edits = 1 + static_cast<int>(rng() % 4);
            // An earlier edit may have cut the file to nothing (resize to 0); without the test for
            // empty the next position would be taken modulo 0.
            for (int e = 0; e < edits && !b.empty(); ++e) {
                const std::size_t at = rng() % b.size();
                switch (rng() % 5) {
                    case 0: b[at] = static_cast<std::uint8_t>(rng()); break;
                    case 1: b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
                    case 2:
                        // Chooses 00 or FF for each of up to four bytes on its own, so besides
                        // 00000000 and FFFFFFFF mixed words such as FF0000FF come up. The run
                        // stops at the end of the file.
                        for (std::size_t k = at; k < at + 4 && k < b.size(); ++k) b[k] = rng() % 2 ? 0xFF : 0x00;
                        break;
                    case 3: b.resize(at); break;
                    default: b[at] = static_cast<std::uint8_t>(b[at] + 1); break;
                }
            }
            // The stream is a temporary that is destroyed at the end of this statement, so the
            // file is flushed and closed before the load opens it.
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
            watchdog.Start(std::to_string(ran));
            // The returned key is dropped on purpose, as an error is as good a result as a load.
            LoadFixture::Run(command + " " + path);
            watchdog.Done();
        }
        // A floor on the number of files tried: if the loads became so slow that the time ran out
        // early, the test would otherwise pass without having tested much.
        EXPECT_GT(ran, 50);
    }
};

TEST_F(LoaderFuzz, CoffFilesOfAnyContent) {
    std::vector<Bytes> seeds;
#ifdef ZQ7_COFFFIX_DIR
    for (const char* f : {"demo-h8300.coff", "demo-h8300h.coff", "types-h8300s.o"})
        seeds.push_back(ReadFile(std::string(ZQ7_COFFFIX_DIR) + "/" + f));
#endif
    if (seeds.empty() || seeds[0].empty()) GTEST_SKIP() << "no cross tools";
    Run(seeds, "Data.LOAD.COFF", 0x5EED00C0u);
    Run(seeds, "Data.LOAD.COFF /NoPuzzled /INT16", 0x5EED00C1u);
}

TEST_F(LoaderFuzz, StabsTablesOfAnyContent) {
    // Puts the DBX descriptor into slot 26 for this test; the last line of the test takes it out
    // again.
    LOAD_SetObjectDescriptor(26, &DBX_Descriptor);
    const Bytes seed = StabsSeed();
    std::ofstream(dir + "/seed.out", std::ios::binary).write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    // Mutations are only useful on a seed that loads, because copies of a refused one would mostly
    // end at the same early check.
    ASSERT_EQ(LoadFixture::Run("Data.LOAD.DBX " + dir + "/seed.out"), "") << "the seed itself loads";
    Run({seed}, "Data.LOAD.DBX", 0x5EED05AB);
    LOAD_SetObjectDescriptor(26, nullptr);
}

}  // namespace
