// The coverage map: marking instructions and branch directions, the ratings and run list, and
// the coverage file, which a load must take whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fuzz_support.h"
#include "trace/coverage/coverage.h"
#include "trace/coverage/coverage_map.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kBranch = 0x02;   // the disassembler's conditional branch

// A little reader of the file's table, independent of the writer.
struct FileRecord {
    std::uint32_t address;
    Bytes flags;
};
std::vector<FileRecord> ReadFileTable(const Bytes& b, std::uint32_t* space) {
    auto le = [&](std::size_t at) { return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24; };
    *space = le(32);
    std::vector<FileRecord> out;
    for (std::size_t at = 48; at + 260 <= b.size(); at += 260) out.push_back({le(at), Bytes(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 260))});
    return out;
}

TEST(CoverageMap, BranchDirectionsAndRangesRateAsTheyWereSeen) {
    CoverageMap m;
    CoverageMarker mark(m);
    // A loop: 0x100 (2 bytes), a branch at 0x102 taken back to 0x100 once, then falling through.
    mark.Mark(0x100, 2, 0, 2);
    mark.Mark(0x102, 2, kBranch, 0);
    mark.Mark(0x100, 2, 0, 1);
    EXPECT_EQ(COV_Rating(m, 0x102, 2), "     taken");
    EXPECT_EQ(COV_Rating(m, 0x100, 4), "     taken");
    mark.Mark(0x102, 2, kBranch, 0);
    mark.Mark(0x104, 4, 0, 0);
    bool ok = false;
    EXPECT_EQ(COV_Rating(m, 0x100, 8, &ok), "        ok");
    EXPECT_TRUE(ok);
    EXPECT_EQ(m.Read(0x100), COV_EXECUTED | COV_START);
    EXPECT_EQ(m.Read(0x105), COV_EXECUTED);
    EXPECT_EQ(COV_Rating(m, 0x104, 8, &ok), "   partial");
    EXPECT_FALSE(ok);
    EXPECT_EQ(COV_Rating(m, 0x9000, 4), "     never");
    // A branch that only ever falls through, and one whose file bytes carry the foreign mark.
    mark.Mark(0x200, 2, kBranch, 1);
    mark.Mark(0x202, 2, 0, 0);
    EXPECT_EQ(COV_Rating(m, 0x200, 2), " not taken");
    *m.Write(0x200) |= COV_FOREIGN;
    EXPECT_EQ(COV_Rating(m, 0x200, 2), "  not exec");
    // Instructions the disassembler leaves unmarked stay unmarked.
    mark.Mark(0x300, 2, 0x80, 0);
    EXPECT_EQ(m.Read(0x300), 0);
}

TEST(CoverageMap, TheSinkHearsOfCodeCoveredFirstAndOfBranchesCompleted) {
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> s_new;
    s_new.clear();
    CoverageMap m;
    CoverageMarker mark(m, [](std::uint32_t start, std::uint32_t end) { s_new.push_back({start, end}); });
    // The loop again: 0x100 once new, the branch at 0x102 new when both ways were taken, 0x104
    // new; nothing again on a second pass.
    for (int pass = 0; pass < 2; ++pass) {
        mark.Mark(0x100, 2, 0, 2);
        mark.Mark(0x102, 2, kBranch, 0);
        mark.Mark(0x100, 2, 0, 1);
        mark.Mark(0x102, 2, kBranch, 0);
        mark.Mark(0x104, 4, 0, 0);
        mark.Mark(0x300, 2, 0x80, 0);   // unmarked: never new
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{0x100, 0x101}, {0x102, 0x103}, {0x104, 0x107}};
    EXPECT_EQ(s_new, expected);
    // A branch seen one way only is not complete.
    s_new.clear();
    mark.Mark(0x200, 2, kBranch, 2);
    mark.Mark(0x202, 2, 0, 0);
    EXPECT_EQ(s_new, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x202, 0x203}}));
}

TEST(CoverageMap, RunsCoverTheWholeSpaceOnlyWhenPagesExist) {
    CoverageMap m;
    EXPECT_TRUE(COV_Runs(m).empty());
    CoverageMarker mark(m);
    mark.Mark(0x1000, 2, kBranch, 2);
    mark.Mark(0x1010, 2, 0, 1);   // taken
    const std::vector<CoverageRun> runs = COV_Runs(m);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].start, 0u);
    EXPECT_EQ(runs[0].length, 0x1000u);
    EXPECT_EQ(runs[1].start, 0x1000u);
    EXPECT_EQ(runs[1].length, 2u);   // the branch's second byte stays in its run
    EXPECT_EQ(runs[1].key, COV_EXECUTED | COV_FALL_OPEN);
    EXPECT_EQ(runs[2].start, 0x1002u);
    EXPECT_EQ(runs[2].key, 0);
    EXPECT_EQ(runs[3].start, 0x1010u);
    EXPECT_EQ(runs[3].key, COV_EXECUTED);
    EXPECT_EQ(runs[4].start, 0x1012u);
    EXPECT_EQ(runs[4].length, 0x100000000ull - 0x1012u);
    std::uint64_t total = 0;
    for (const CoverageRun& r : runs) total += r.length;
    EXPECT_EQ(total, 0x100000000ull);
    const CoverageCounts c = COV_Count(m, 0x1000, 0x10FF);
    EXPECT_EQ(c.branches, 1u);
    EXPECT_EQ(c.branches - c.takenOpen, 1u);   // taken seen
    EXPECT_EQ(c.branches - c.fallOpen, 0u);    // falling through never seen
}

class CoverageFile : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zq7cov" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string P(const char* name) const { return (dir / name).string(); }
    static Bytes ReadAll(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
};

TEST_F(CoverageFile, SaveAndLoadKeepEveryPageTheZeroOnesIncluded) {
    CoverageMap m;
    CoverageMarker(m).Mark(0x2FE, 4, kBranch, 2);   // across a page border
    m.Write(0x8000);                                  // a page of zero bytes
    COV_SaveFile(P("a.acd"), m);
    const Bytes saved = ReadAll(P("a.acd"));
    ASSERT_EQ(saved.size(), 48u + 3 * 260u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 21), "quarnex coverage data");
    EXPECT_EQ(saved[30], 0x1A);
    EXPECT_EQ(saved[31], 0);
    std::uint32_t space = 0;
    const std::vector<FileRecord> table = ReadFileTable(saved, &space);
    EXPECT_EQ(space, COV_PROGRAM_CLASS);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].address, 0x200u);
    EXPECT_EQ(table[0].flags[0xFE], COV_EXECUTED | COV_START | COV_BRANCH | COV_FALL_OPEN | COV_TAKEN_OPEN);
    EXPECT_EQ(table[1].address, 0x300u);
    EXPECT_EQ(table[1].flags[0x01], COV_EXECUTED);
    EXPECT_EQ(table[2].address, 0x8000u);
    EXPECT_EQ(table[2].flags, Bytes(256, 0));
    CoverageMap back;
    COV_LoadFile(P("a.acd"), &back);
    COV_SaveFile(P("b.acd"), back);
    EXPECT_EQ(ReadAll(P("b.acd")), saved);
}

TEST_F(CoverageFile, AFailedLoadOrSaveLeavesTheMapAndTheOldFile) {
    CoverageMap m;
    CoverageMarker(m).Mark(0x100, 2, 0, 2);
    COV_SaveFile(P("good.acd"), m);
    const Bytes good = ReadAll(P("good.acd"));
    WriteAll(P("other.acd"), Bytes{'n', 'o', 't', ' ', 'c', 'o', 'v', 'e', 'r', 'a', 'g', 'e'});
    Bytes cut = good;
    cut.pop_back();
    WriteAll(P("cut.acd"), cut);
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {{"other.acd", "#ana_invmagic"}, {"cut.acd", "#FILE_ERREOF"}, {"missing.acd", "#FILE_ERRNFD"}};
    for (const Case& k : cases) {
        CoverageMap kept = m;
        try {
            COV_LoadFile(P(k.file), &kept);
            ADD_FAILURE() << k.file;
        } catch (...) {
        }
        EXPECT_EQ(kept.pages, m.pages) << k.file;
    }
    // A save that cannot be written leaves the old file as it was.
    CoverageMap other;
    other.Write(0x5000);
    WriteAll(P("blocked.acd"), good);
    std::filesystem::create_directories(dir / "blocked.acd.tmp");
    EXPECT_ANY_THROW(COV_SaveFile(P("blocked.acd"), other));
    EXPECT_EQ(ReadAll(P("blocked.acd")), good);
}

TEST(CoverageFileFuzz, MutatedFilesParseWholeOrNotAtAll) {
    CoverageMap m;
    CoverageMarker(m).Mark(0x1FE, 4, kBranch, 2);
    const Bytes seed = COV_FileImage(m);
    fuzz::Mutator mutator(40123, {std::string(seed.begin(), seed.end())});
    const int ran = fuzz::Run(mutator, {std::string(seed.begin(), seed.end())}, {2000, std::chrono::seconds(5)},
                              [](const std::string& input) {
        CoverageMap out;
        out.Write(0x42);
        const Bytes b(input.begin(), input.end());
        const CoverageParse r = COV_ParseImage(b, &out);
        if (r != COV_PARSED) {
            ASSERT_EQ(out.pages.size(), 1u);
            return;
        }
        ASSERT_EQ((b.size() - 48) % 260, 0u);
        COV_Runs(out);
    });
    EXPECT_GT(ran, 1);
}

}  // namespace
