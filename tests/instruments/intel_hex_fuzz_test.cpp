// Bounded fuzz smoke test of the Intel HEX reader that the instruments' PLD loaders share.
#include <gtest/gtest.h>

#include "fuzz_support.h"
#include "instruments/files.h"

namespace {

// Feeds mutated HEX texts to INSTR_ParseIntelHex, then checks fixed records for where their bytes
// land. A rejected text passes; an accepted one must give an image of at most half the text's
// size, so a short record with a high address cannot demand a huge image.
TEST(IntelHexFuzz, MutatedImagesStayInsideHalfTheirText) {
    const std::vector<std::string> seeds = {
        ":0400000001020304F2\r\n:00000001FF\r\n",
        "$ comment\n :skipped\n:020000040001F9\n:03000000AABBCCBC\n\x1A:trailing",
        ":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A2\n:00000001FF\n",
    };
    fuzz::Mutator mutator(209, seeds, {":", "00", "04", "FF", "\r\n", "$"});
    const int ran = fuzz::Run(mutator, seeds, {3000, std::chrono::seconds(5)}, [](const std::string& input) {
        const std::vector<std::uint8_t> text(input.begin(), input.end());
        std::vector<std::uint8_t> image;
        if (!INSTR_ParseIntelHex(text, &image)) return;
        ASSERT_LE(image.size(), text.size() / 2);
    });
    EXPECT_GT(ran, 100);
}

TEST(IntelHex, RecordsLandAtTheirUpperAndLowerAddress) {
    std::vector<std::uint8_t> image;
    const std::string text = ":020000040000FA\n:020002001122C9\n                                                  ";
    ASSERT_TRUE(INSTR_ParseIntelHex(std::vector<std::uint8_t>(text.begin(), text.end()), &image));
    // The data starts at address 2, so bytes 0 and 1 are filled with zeros.
    EXPECT_EQ(image, (std::vector<std::uint8_t>{0, 0, 0x11, 0x22}));
    // A record past half the text's size is no image.
    const std::string over = ":020010001122BB\n";
    // The text has 16 characters, which allows 8 bytes, but two bytes at 0x10 need an image of 18.
    EXPECT_FALSE(INSTR_ParseIntelHex(std::vector<std::uint8_t>(over.begin(), over.end()), &image));
}

}  // namespace
