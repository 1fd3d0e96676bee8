// The EPROM simulator's Data group: the cross tools' S-record file of an H8 program loaded into a
// ROM region over two interleaved lanes, Set, COPY, SAVE, unmapped memory and a running simulator.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "esi_fixture.h"
#include "win/winmgr.h"

namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lowest address of the data records of an S-record file.
std::uint32_t LowestAddress(const std::string& path) {
    std::ifstream in(path);
    std::uint32_t lowest = 0xFFFFFFFFu;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 4 || line[0] != 'S' || line[1] < '1' || line[1] > '3') continue;
        const int digits = 2 * (line[1] - '0' + 1);
        lowest = std::min(lowest, static_cast<std::uint32_t>(std::stoul(line.substr(4, digits), nullptr, 16)));
    }
    return lowest;
}

class EsiDataTest : public EsiFixture {
protected:
    std::string dir;
    void SetUp() override {
        EsiFixture::SetUp();
        char templ[] = "/tmp/zq7-esi-XXXXXX";
        dir = std::string(mkdtemp(templ)) + "/";
        Start("254");
        ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
        ASSERT_EQ(Run("MAP.BUS16 0x0--0xFFFF"), "");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        EsiFixture::TearDown();
    }
    static std::vector<std::uint8_t> Memory(std::uint32_t at, std::uint32_t n, std::uint32_t access = ESI_PLAIN_CLASS) {
        std::vector<std::uint8_t> bytes(n);
        EXPECT_EQ(ESI_ReadMemory({at, access}, bytes.data(), n), 1);
        return bytes;
    }
};

#ifdef ZQ7_ESIFIX_DIR
TEST_F(EsiDataTest, AnH8ProgramsSRecordsLandOverTwoInterleavedLanes) {
    const std::string srec = std::string(ZQ7_ESIFIX_DIR) + "/arith.srec";
    const std::vector<std::uint8_t> image = FileBytes(std::string(ZQ7_ESIFIX_DIR) + "/arith.bin");
    ASSERT_GT(image.size(), 64u);
    ASSERT_EQ(Run("Data.LOAD.S1 " + srec), "");   // whatever the record kind, the S-record reader
    const std::uint32_t at = LowestAddress(srec);
    EXPECT_EQ(Memory(at, static_cast<std::uint32_t>(image.size())), image);
    // Every other byte on each lane: the even addresses on the L lane.
    EXPECT_EQ(Memory(at / 2, 1, ESI_LANE_CLASS + 1 + (at & 1))[0], image[0]);
    EXPECT_EQ(Memory(at / 2, 1, ESI_LANE_CLASS + 2 - (at & 1))[0], image[1]);
}

TEST_F(EsiDataTest, IntelHexLandsAtTheAddressArgumentInTheSimulator) {
    const std::vector<std::uint8_t> image = FileBytes(std::string(ZQ7_ESIFIX_DIR) + "/arith.bin");
    const std::uint32_t at = LowestAddress(std::string(ZQ7_ESIFIX_DIR) + "/arith.srec");
    ASSERT_EQ(Run("Data.LOAD.IntelHex " + std::string(ZQ7_ESIFIX_DIR) + "/arith.ihex E1H:0"), "");
    EXPECT_EQ(Memory(at, static_cast<std::uint32_t>(image.size()), ESI_LANE_CLASS + 2), image);
}
#endif

TEST_F(EsiDataTest, SetCopyAndSave) {
    ASSERT_EQ(Run("Data.Set 0x100--0x104 0x12 0x34"), "");
    EXPECT_EQ(Memory(0x100, 5), (std::vector<std::uint8_t>{0x12, 0x34, 0x12, 0x34, 0x12}));
    ASSERT_EQ(Run("Data.Set 0x200 1 2 3"), "");
    EXPECT_EQ(Memory(0x200, 3), (std::vector<std::uint8_t>{1, 2, 3}));
    // An overlapping copy upwards keeps the source as it was.
    ASSERT_EQ(Run("Data.Set 0x1000--0x1FFF 1 2 3 4 5 6 7"), "");
    const std::vector<std::uint8_t> source = Memory(0x1000, 0x1000);
    ASSERT_EQ(Run("Data.COPY 0x1000--0x1FFF 0x1800"), "");
    EXPECT_EQ(Memory(0x1800, 0x1000), source);
    ASSERT_EQ(Run("Data.SAVE.S1 " + dir + "rom.s1 0x100--0x104"), "");
    std::ifstream in(dir + "rom.s1");
    std::string first, last;
    std::getline(in, first);
    for (std::string line; std::getline(in, line);) last = line;
    EXPECT_EQ(first, "S1080100123412341258");
    EXPECT_EQ(last, "S9030000FC");
}

TEST_F(EsiDataTest, UnmappedMemoryAndARunningSimulator) {
    EXPECT_EQ(Memory(0x20000, 4), (std::vector<std::uint8_t>{0xDE, 0xAD, 0xDE, 0xAD}));
    ASSERT_EQ(Run("Data.Set 0x20000 0x55"), "");   // taken without effect
    ASSERT_EQ(Run("SYStem.Up"), "");
    EXPECT_EQ(Run("Data.Set 0x100 0x55"), "#emu_errfatal");
    EXPECT_EQ(WIN_MessageParameter(), "06");
    {
        std::ofstream out(dir + "a.bin", std::ios::binary);
        out << "abcd";
    }
    // Every block fails: the load ends with the state's message instead of its result line.
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "a.bin 0x100"), "#emu_errfatal");
    ASSERT_EQ(Run("SYStem.Down"), "");
    ASSERT_EQ(Run("Data.LOAD.Binary " + dir + "a.bin 0x100"), "");
    EXPECT_EQ(Memory(0x100, 4), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
}

TEST_F(EsiDataTest, TheMemoryWindowsLayoutAndEdit) {
    // 80 columns with byte units and characters: 16 units (64 characters in 67); 32 would need 128.
    EXPECT_EQ(ESI_DumpUnitsPerLine(80, -1, 1, 1, true), 16);
    EXPECT_EQ(ESI_DumpUnitsPerLine(80, 4, 1, 1, true), 4);     // WIDTH alone lays out once
    EXPECT_EQ(ESI_DumpUnitsPerLine(80, 200, 1, 1, true), 16);  // beyond 128 bytes: automatic
    EXPECT_EQ(ESI_DumpUnitsPerLine(80, -1, 2, 2, false), 8);   // WORD without characters: 8 x 5
    EXPECT_EQ(ESI_DumpUnitsPerLine(14, -1, 1, 1, true), 1);
    ASSERT_EQ(Run("Data.dump E1L:0x1234 /WORD"), "");
    ASSERT_EQ(Run("Data.dump 0x1230 /LONG /NOASCII /WIDTH 4"), "");
    EXPECT_EQ(Run("Data.dump 0x0 /DWORD"), "##cbf_invcomm");
    // An edit of a word unit of the window just opened.
    ESI_DumpEditText({0x1234, ESI_LANE_CLASS + 1}, 5);
    EXPECT_STREQ(CBF_CommandLineText(), "E1L:00001234 %WORD %LE ");
    EXPECT_EQ(WIN_CommandEditPrompt(), "D.S ");
    WIN_LeaveWindowMode();
}

}  // namespace
