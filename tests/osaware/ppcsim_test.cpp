// The PowerPC interpreter on code built by the PowerPC compiler: the corpus agrees with the same
// routines compiled for the host, and the edges of the instruction set and of the memory image
// behave as the extensions rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "osaware/ppcsim/ppcsim.h"
#include "osaware_fixture.h"
#include "ext/corpus.h"
#include "ext_encoder.h"
#include "win/msgline.h"

#ifdef ZQ7_OSA_EXTENSIONS

namespace {

// A fixture's image as the loader lays it out for version 2: data region [0xF000, 0x11000).
struct Image {
    extenc::Built built;
    std::vector<std::uint8_t> text, data;
    PpcImage image;
    explicit Image(const std::string& name) : built(extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/" + name)) {
        text = built.text;
        data.assign(0x2000, 0);
        if (!built.data.empty()) std::memcpy(data.data() + 0x1000, built.data.data(), built.data.size());
        image = PpcImage{0, static_cast<std::uint32_t>(text.size()), 0xF000, 0x11000, 0x10000, text.data(), data.data()};
    }
};

std::uint64_t g_ticks = 0;
std::uint64_t FastClock() { return g_ticks += 1000; }

class PpcSim : public TaskFixture {
protected:
    PpcRegisterRecord record;
    void SetUp() override {
        TaskFixture::SetUp();
        PPCSIM_ResetForTests();
    }
    void TearDown() override {
        PPCSIM_ResetForTests();
        TaskFixture::TearDown();
    }
    void Begin(const Image& im) { PPCSIM_InitRecord(&record, im.image); }
};

TEST_F(PpcSim, CorpusAgreesWithTheHostAtBothOptimisations) {
    const char* const texts[] = {"", "a", "123456789", "The quick brown fox jumps over the lazy dog"};
    const std::uint32_t pairs[][2] = {{0, 1}, {7, 3}, {0xFFFFFFFF, 2}, {0x80000000, 0xFFFFFFFF}, {12345678, 4321},
                                      {0xDEADBEEF, 0x1F}, {5, 0}, {0x7FFFFFFF, 0x80000001}};
    for (const char* variant : {"corpus-O0", "corpus-O2"}) {
        SCOPED_TRACE(variant);
        Image im(variant);
        Begin(im);
        const auto call2 = [&](const char* name, std::uint32_t a, std::uint32_t b) {
            const std::uint32_t r3 = PPCSIM_Call(&record, im.built.At(name), "ii", a, b);
            EXPECT_EQ(record.runResult, 0) << name;
            return r3;
        };
        for (const char* t : texts) {
            const auto n = static_cast<std::uint32_t>(std::strlen(t));
            EXPECT_EQ(PPCSIM_Call(&record, im.built.At("corpus_crc32"), "si", t, n),
                      corpus_crc32(reinterpret_cast<const unsigned char*>(t), n)) << t;
            EXPECT_EQ(PPCSIM_Call(&record, im.built.At("corpus_hash"), "s", t), corpus_hash(t)) << t;
        }
        EXPECT_EQ(PPCSIM_Call(&record, im.built.At("corpus_crc32"), "si", "123456789", 9u), 0xCBF43926u);
        for (const auto& p : pairs) {
            EXPECT_EQ(call2("corpus_arith", p[0], p[1]), corpus_arith(p[0], p[1])) << p[0] << "," << p[1];
            EXPECT_EQ(call2("corpus_wide", p[0], p[1]), corpus_wide(p[0], p[1])) << p[0] << "," << p[1];
            EXPECT_EQ(call2("corpus_bytes", p[0], 0), corpus_bytes(p[0]));
            EXPECT_EQ(call2("corpus_switch", p[0], 0), corpus_switch(p[0]));
            EXPECT_EQ(call2("corpus_bits", p[0], 0), corpus_bits(p[0]));
        }
        EXPECT_EQ(call2("corpus_fib", 20, 0), 6765u);
    }
}

TEST_F(PpcSim, InstructionEdges) {
    Image im("edges");
    Begin(im);
    const auto at = [&](const char* name) { return im.built.At(name); };
    // A return through LR 0 ends the outermost routine with its value.
    EXPECT_EQ(PPCSIM_Call(&record, at("bclr_zero"), nullptr), 42u);
    EXPECT_EQ(record.runResult, 0);
    // Only XER, LR and CTR are special registers here: the time base is refused with the word.
    PPCSIM_Call(&record, at("read_timebase"), nullptr);
    EXPECT_EQ(record.runResult, 1);
    EXPECT_EQ(WIN_MessageLineText(), "PPCSIM: register invalid in cmd: 7C6C42A6");
    // The text is readable but never written: the load succeeded, the store ends the run.
    PPCSIM_Call(&record, at("store_text"), nullptr);
    EXPECT_EQ(record.runResult, 1);
    EXPECT_EQ(record.r[3], 0x12345678u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "PPCSIM: data address exceeded: %08X", at("store_text") + 8);
    EXPECT_EQ(WIN_MessageLineText(), expected);
    // The overflow form adds, says it keeps no overflow, and goes on.
    EXPECT_EQ(PPCSIM_Call(&record, at("add_overflow"), "ii", 40u, 2u), 42u);
    EXPECT_EQ(record.runResult, 0);
    EXPECT_EQ(WIN_MessageLineText(), "PPCSIM: cmd not implemented: 7C632614");
    // A zero divisor leaves the destination as it was.
    EXPECT_EQ(PPCSIM_Call(&record, at("divide_unsigned"), "iii", 77u, 10u, 0u), 77u);
    EXPECT_EQ(PPCSIM_Call(&record, at("divide_unsigned"), "iii", 77u, 10u, 3u), 3u);
    // A mask that wraps keeps bits 0 to 3 and 28 to 31.
    EXPECT_EQ(PPCSIM_Call(&record, at("rotate_wrap"), "ii", 0u, 0x12345678u), 0x10000008u);
    // A reservation always holds: the store happens and CR0 says EQ.
    EXPECT_EQ(PPCSIM_Call(&record, at("reserve_pair"), "ii", 0x10000u, 0xCAFEF00Du) >> 28, 2u);
    EXPECT_EQ(PPCSIM_ReadWord(&record, 0x10000), 0xCAFEF00Du);
    // Running past the text's end.
    PPCSIM_Call(&record, at("fall_off"), nullptr);
    EXPECT_EQ(record.runResult, 1);
    std::snprintf(expected, sizeof expected, "PPCSIM: code address exceeded: %08X", static_cast<unsigned>(im.text.size()));
    EXPECT_EQ(WIN_MessageLineText(), expected);
}

TEST_F(PpcSim, AnEndlessLoopEndsAtTheDeadline) {
    Image im("edges");
    Begin(im);
    PPCSIM_SetClock(FastClock);
    PPCSIM_Call(&record, im.built.At("endless"), nullptr);
    EXPECT_EQ(record.runResult, 1);
    char expected[64];
    std::snprintf(expected, sizeof expected, "PPCSIM: timeout: %08X", im.built.At("endless"));
    EXPECT_EQ(WIN_MessageLineText(), expected);
}

// Words the assembler never makes from the extension sources: the refused encodings.
TEST_F(PpcSim, RefusedEncodings) {
    struct Case {
        std::uint32_t word;
        const char* message;
    };
    const Case cases[] = {
        {0x00000000, "PPCSIM: unknown cmd: 00000000"},   // the debugger's stop word, no debugger attached
        {0x44000002, "PPCSIM: unknown cmd: 44000002"},   // sc
        {0x2C230000, "PPCSIM: unknown cmd: 2C230000"},   // cmpi with L = 1
        {0xC0030000, "PPCSIM: unknown cmd: C0030000"},   // lfs: no floating point
        {0x7C6325D6, "PPCSIM: unknown cmd: 7C6325D6"},   // mullwo: not among the overflow forms kept
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> text = {static_cast<std::uint8_t>(c.word >> 24), static_cast<std::uint8_t>(c.word >> 16),
                                          static_cast<std::uint8_t>(c.word >> 8), static_cast<std::uint8_t>(c.word),
                                          0x4E, 0x80, 0x00, 0x20};
        std::vector<std::uint8_t> data(0x2000);
        PPCSIM_InitRecord(&record, PpcImage{0, 8, 0xF000, 0x11000, 0x10000, text.data(), data.data()});
        WIN_ClearMessageLine();
        PPCSIM_Call(&record, 0, nullptr);
        EXPECT_EQ(record.runResult, 1) << std::hex << c.word;
        EXPECT_EQ(WIN_MessageLineText(), c.message);
    }
}

TEST_F(PpcSim, ArgumentsAndHostPointersStayInsideTheirRegion) {
    std::vector<std::uint8_t> text = {0x4E, 0x80, 0x00, 0x20};   // blr
    std::vector<std::uint8_t> data(0x2000);
    PPCSIM_InitRecord(&record, PpcImage{0, 4, 0xF000, 0x11000, 0x10000, text.data(), data.data()});
    // Two values pushed little-endian below the stack top, the first at the higher address; a
    // string below them at an unaligned address, the stack pointer rounded down.
    PPCSIM_Call(&record, 0, "t2s", 0x11223344u, 0x55667788u, "abc");
    EXPECT_EQ(record.r[3], 0xFFF8u);
    EXPECT_EQ(data[0xFFFC - 0xF000], 0x44);
    EXPECT_EQ(data[0xFFF8 - 0xF000], 0x88);
    EXPECT_EQ(record.r[4], 0xFFF4u);
    EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 0xFFF4 - 0xF000), "abc");
    EXPECT_EQ(record.r[1], 0xFFF4u - 8);
    // A span must lie whole in one region: one byte past the data's end is refused.
    EXPECT_NE(PPCSIM_HostPointer(&record, 0x10FF0, 16), nullptr);
    EXPECT_EQ(PPCSIM_HostPointer(&record, 0x10FF0, 17), nullptr);
    EXPECT_EQ(PPCSIM_HostPointer(&record, 0, 5), nullptr);
    EXPECT_EQ(PPCSIM_HostPointer(&record, 0x20000), nullptr);
    EXPECT_EQ(WIN_MessageLineText().rfind("PPCSIM: data address exceeded: ", 0), 0u);
    data[0x10FFF - 0xF000] = 'x';
    EXPECT_EQ(PPCSIM_HostString(&record, 0x10FFF), nullptr);   // no terminator inside the region
    data[0x10FFF - 0xF000] = 0;
    EXPECT_STREQ(PPCSIM_HostString(&record, 0x10FFF), "");
}

}  // namespace

#endif
