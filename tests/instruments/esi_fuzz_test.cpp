// Bounded fuzz smoke test of the record readers in the EPROM simulator's context: mutated
// S-record and TekHex files loaded into a ROM region over two lanes, which must end in a loaded
// file or a message, and leave the modules answering.
#include <filesystem>
#include <fstream>

#include "esi_fixture.h"
#include "fuzz_support.h"

namespace {

using EsiFuzzTest = EsiFixture;

TEST_F(EsiFuzzTest, MutatedRecordFilesLoadOrFail) {
    Start("254");
    ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.BUS16 0x0--0xFFFF"), "");
    const std::vector<std::string> seeds = {
        "S00600004844521B\nS1130100000102030405060708090A0B0C0D0E0F64\n$$ module\n  sym $0100\nS9030000FC\n",
        "S2080012340102030491\nS60F53594D312020202000010000000063\nS804000000FB\n",
        "%1D6C2400001001020304050607080910111213\n%1A3C5sect2810000410000\n%0781010\n",
    };
    char dir[] = "/tmp/zq7-esifuzz-XXXXXX";
    const std::string file = std::string(mkdtemp(dir)) + "/f.rec";
    fuzz::Mutator mutator(5411, seeds, {"S1", "S2", "S3", "S9", "%", "$$", ">"});
    const int ran = fuzz::Run(mutator, seeds, {300, std::chrono::seconds(5)}, [&](const std::string& input) {
        std::ofstream(file, std::ios::binary) << input;
        const bool tek = !input.empty() && input[0] == '%';
        Run((tek ? "Data.LOAD.TekHex " : "Data.LOAD.S1 ") + file);
    });
    EXPECT_GE(ran, static_cast<int>(seeds.size()));
    ASSERT_EQ(Run("Data.Set 0x100 0x5A"), "");
    std::uint8_t back = 0;
    EXPECT_EQ(ESI_ReadMemory({0x100, ESI_PLAIN_CLASS}, &back, 1), 1);
    EXPECT_EQ(back, 0x5A);
    std::filesystem::remove_all(file.substr(0, file.size() - 6));
}

}  // namespace
