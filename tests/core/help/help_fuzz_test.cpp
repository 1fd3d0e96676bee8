// Fuzz smoke test of the online manual: the generator reading mutated message sources, and the
// reader opening mutated databases and looking keys, topics, keywords and word sets up in them.
// No input crashes, reads out of bounds or hangs; a broken database is reported, never trusted.
#include "core/files/packed_fixture.h"
#include "core/help/help.h"
#include "core/help/help_build.h"
#include "fuzz_support.h"

namespace {

class HelpFuzz : public FileLayerTest {
protected:
    void TearDown() override {
        // Comes before the base class cleans up, so that no manual opened from the test directory
        // is still in use by then.
        HELP_Reset();
        FileLayerTest::TearDown();
    }
    static std::string Source() { return ReadFile(std::string(ZQ7_SOURCE_DIR) + "/src/core/help/messages.txt"); }
};

TEST_F(HelpFuzz, MutatedSourcesBuildOrAreRefused) {
    const std::string source = Source();
    ASSERT_FALSE(source.empty());
    // Pieces of the real source, each a few dozen lines, as seeds.
    std::vector<std::string> seeds;
    // Pieces start 1500 bytes apart and hold up to 2000, so neighbours overlap. Each start is
    // moved back to the beginning of its line: with a line break at 1480, the piece for 1500
    // starts at 1481.
    for (std::size_t at = 0; at < source.size(); at += 1500) {
        std::size_t from = source.rfind('\n', at);
        seeds.push_back(source.substr(from == std::string::npos ? 0 : from + 1, 2000));
    }
    // Line marks, placeholders and escapes of the source language, which random byte changes alone
    // would seldom form.
    const std::vector<std::string> dictionary = {"\n##", "\n#", "\n_", "\n| ", "{2}", "{48:name}", "\\{", "\\\\",
                                                 "{", "}", "{999}", "\n;", "    "};
    fuzz::Mutator mutator(0x5EED0006u, seeds, dictionary);
    int ran = fuzz::Run(mutator, seeds, {3000, std::chrono::seconds(5)}, [&](const std::string& text) {
        std::vector<std::uint8_t> db;
        std::string error;
        // One of the two must be there: a database on success or a reason on refusal.
        if (HELP_BuildDatabase(text, &db, &error)) EXPECT_FALSE(db.empty());
        else EXPECT_FALSE(error.empty());
    });
    // Guards against a run that ends early and passes without having tried much.
    EXPECT_GT(ran, 300);
}

TEST_F(HelpFuzz, MutatedDatabasesNeverCrashTheReader) {
    std::vector<std::uint8_t> db;
    std::string error;
    ASSERT_TRUE(HELP_BuildDatabase(Source(), &db, &error)) << error;
    const std::string real(db.begin(), db.end());
    std::string small;
    {
        // In a database this small a random change is far more likely to hit the header or the
        // index than the text.
        std::vector<std::uint8_t> part;
        ASSERT_TRUE(HELP_BuildDatabase("_logo   logo\n#a_b   text {2}\n##c_d   more\n| second line\n", &part, &error));
        small.assign(part.begin(), part.end());
    }
    const std::vector<std::string> seeds = {real, small};
    // Keys from both seeds mixed with unknown, literal, empty and bare-mark ones.
    const char* const keys[] = {"_logo", "#cbf_linetoolong", "##PAR_226", "#vlq_errsyntax", "##c_d", "#a_b",
                                "_noinfo", "#nothere", "!!literal", "", "##"};
    const std::string path = dir / "man.zq7";
    fuzz::Mutator mutator(0x5EED0007u, seeds);
    int ran = fuzz::Run(mutator, seeds, {1500, std::chrono::seconds(8)}, [&](const std::string& file) {
        // The manual of the round before may still be open on the same path.
        HELP_Reset();
        WriteFile(path, file);
        HELP_SetInsertedString(HELP_PARAMETER_STRING, "12");
        // Refusing a broken file is a good outcome and ends the round.
        if (HELP_OpenManualFile(path.c_str()) != 1) return;
        for (const char* key : keys) {
            std::string text;
            HELP_LookupMessage(key, &text);
            HELP_SetCurrentKey(key);
            // The topic position is meaningful only after a key was found.
            if (HELP_LookupKey() == 1) {
                std::string owner;
                int offset = 0;
                HELP_KeyOfPosition(HELP_TopicPosition(), 2, &owner, &offset);
                HELP_SeekManualLines(3);
            }
        }
        HELP_FindKeyword("memory");
        // The list of word numbers ends with 0.
        const std::uint16_t words[] = {1, 2, 0};
        HELP_FindWordSet(words, 0, 2);
        HELP_StepBackOneLine();
    });
    EXPECT_GT(ran, 100);
}

}  // namespace
