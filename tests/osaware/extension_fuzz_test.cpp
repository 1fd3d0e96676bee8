// The extension loader on mutated extension files, and the interpreter on mutated code: each file
// loads or is refused, and every run ends (by its return, an error or the deadline) without
// touching memory outside its image.
#include <gtest/gtest.h>

#include "../fuzz_support.h"
#include "core/error.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware_fixture.h"
#include "ext_encoder.h"

#ifdef ZQ7_OSA_EXTENSIONS

namespace {

// Both tests push mutated inputs from a fixed seed through fuzz::Run, under a clock that advances
// only when it is read. The first goes through the EXTension.CONFIG command and then queries
// whatever loaded; the second bypasses the loader and calls routines directly in a hand-built
// image. The fixture resets the extension state around each test.
std::uint64_t g_ticks = 0;
// Every read adds 500 ticks, so a mutant that loops reaches its deadline after a number of clock
// reads, not after real waiting.
std::uint64_t FastClock() { return g_ticks += 500; }

class ExtensionFuzz : public TaskFixture {
protected:
    void SetUp() override {
        TaskFixture::SetUp();
        EXT_ResetForTests();
        PPCSIM_SetClock(FastClock);
    }
    void TearDown() override {
        EXT_ResetForTests();
        TaskFixture::TearDown();
    }
};

std::string Text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST_F(ExtensionFuzz, MutatedFilesLoadOrAreRefused) {
    const std::string dir = ZQ7_OSA_EXTENSIONS;
    const std::vector<std::string> seeds = {Text(extenc::Load(dir + "/modules").AsFile("init").Bytes()),
                                            Text(extenc::Load(dir + "/corpus-O2").AsFile().Bytes())};
    // The explicit length 4 keeps the zero byte, at which a plain literal would end.
    const std::vector<std::string> dictionary = {"TL", "tl", "DL", "dl", "EP", "ep", "hs", "TEXT", "DATA", "ZQ7E",
                                                 "003", std::string("\x4e\x80\x00\x20", 4), std::string(4, '\xff')};
    // Parameter 2 below is this address; the modules extension's list changes with the word here.
    Write(0x1000, {0, 0, 0, 2});
    fuzz::Mutator mutator(0x0E47F11Eu, seeds, dictionary);
    const int ran = fuzz::Run(mutator, seeds, {1500, std::chrono::seconds(6)}, [&](const std::string& input) {
        const std::string key = Run("EXTension.CONFIG " + WriteFile("f.zq7", std::vector<std::uint8_t>(input.begin(), input.end())) +
                                    " 3 1 0x1000");
        EXPECT_TRUE(key.empty() || key[0] == '#') << key;
        // An empty key does not prove a load: a failing initialisation only writes to the message
        // line and leaves nothing loaded.
        if (!EXT_Loaded()) return;
        CBF_RunCatching([] {
            EXT_GetTaskList();
            EXT_TaskNameOf(0x10);
            EXT_GetSpaceIdRange();
            EXT_GetTranslationList();
            for (const ExtModuleId& m : EXT_GetModuleIds(0)) EXT_GetModule(m.id);
            EXT_RefreshModules();
        });
    });
    EXPECT_GT(ran, 0);
}

TEST_F(ExtensionFuzz, MutatedCodeRunsToAnEnd) {
    const extenc::Built corpus = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/corpus-O2");
    const std::vector<std::string> seeds = {Text(corpus.text)};
    const std::vector<std::string> dictionary = {std::string("\x4e\x80\x00\x20", 4), std::string("\x7f\xe0\x00\x08", 4),
                                                 std::string("\x48\x00\x00\x01", 4), std::string("\x7c\x08\x02\xa6", 4),
                                                 std::string("\xbc\x61\xff\xf0", 4), std::string("\x7c\xa0\x04\xaa", 4)};
    std::vector<std::uint8_t> data(0x2000);
    fuzz::Mutator mutator(0xC0DEF00Du, seeds, dictionary);
    const int ran = fuzz::Run(mutator, seeds, {1500, std::chrono::seconds(6)}, [&](const std::string& input) {
        std::vector<std::uint8_t> text(input.begin(), input.end());
        if (text.empty()) return;
        // Runs write into this buffer, so it is cleared to keep one input's leftovers out of the
        // next.
        std::fill(data.begin(), data.end(), 0);
        PpcRegisterRecord record;
        // 0xF000 to 0x11000 spans exactly the 0x2000 bytes of data: 0x1000 below the stack top at
        // 0x10000, 0x1000 above.
        PPCSIM_InitRecord(&record, PpcImage{0, static_cast<std::uint32_t>(text.size()), 0xF000, 0x11000, 0x10000,
                                            text.data(), data.data()});
        // Offsets come from the unmutated corpus, so a routine at 0x80 is skipped when the mutant
        // is only 0x40 bytes long.
        for (const auto& [name, at] : corpus.symbols)
            if (at < text.size()) PPCSIM_Call(&record, at, "ii", 0x10000u, 64u);
    });
    // Fails if no input ran, which would otherwise pass unnoticed.
    EXPECT_GT(ran, 0);
}

}  // namespace

#endif
