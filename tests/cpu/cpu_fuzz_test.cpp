// Bounded fuzz smoke tests of the decoder and the assembler: inputs mutated from real encodings
// and real source lines with a fixed seed. Each input must give a result (an instruction or the
// invalid result; code or an assembler error) without a crash, a read outside its buffer (the
// sanitizer build checks that) or a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "asm_corpus.h"
#include "core/error.h"
#include "cpu/asm.h"
#include "cpu/cpucode.h"
#include "cpu/dis.h"
#include "dis_sweep_cases.h"
#include "hex_bytes.h"

namespace {

constexpr CpuClass kClasses[3] = {CpuClass::H8_300, CpuClass::H8_300H, CpuClass::H8S};

// Fails the test when one input takes longer than a hang would need to show.
class HangGuard {
public:
    void Start() { start_ = std::chrono::steady_clock::now(); }
    void Check(const std::string& what) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start_)
                            .count();
        ASSERT_LT(ms, 2000) << "input looks like a hang: " << what;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

class CpuFuzz : public ::testing::Test {
protected:
    void TearDown() override {
        CPU_Select(CpuClass::H8S);
        ASS_ResetContext();
        DIS_ResetState();
    }
};

// Decoder: sweep encodings with random bytes mutated in, decoded and printed in every class and
// pointer width from a buffer of exactly 12 bytes.
TEST_F(CpuFuzz, DecoderTakesAnyBytes) {
    std::mt19937 rng(0x5EED0001);
    const auto seeds = DisSweepCases();
    HangGuard guard;
    for (int n = 0; n < 150000; ++n) {
        DisSweepCase c = seeds[rng() % seeds.size()];
        const int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f) {
            const unsigned at = rng() % 12;
            c[at] = rng() % 3 ? std::uint8_t(rng()) : std::uint8_t(c[at] ^ (1u << (rng() % 8)));
        }
        std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[12]);
        std::memcpy(buf.get(), c.data(), 12);
        CPU_Select(kClasses[n % 3], (n / 3) % 2 == 0);
        guard.Start();
        DisDecodeState& st = DIS_State();
        st.code = buf.get();
        DIS_DecodeH8();
        const bool invalid = st.invalid;
        const std::uint32_t length = st.length;
        const std::string line = DIS_LineH8(buf.get(), rng());
        guard.Check(HexBytes(c.data(), 12));
        SCOPED_TRACE(HexBytes(c.data(), 12));
        ASSERT_TRUE(length >= 2 && length <= 10 && length % 2 == 0) << length;
        if (invalid) {
            ASSERT_EQ(length, 2u);
        }
        ASSERT_FALSE(line.empty());
    }
}

// Assembler: corpus lines with characters replaced, inserted, deleted or repeated, and pieces of
// other lines spliced in, one line at a time and as source texts with labels. Every line that
// gives code gives the code of one instruction the decoder takes, in the class it was made for.
TEST_F(CpuFuzz, AssemblerTakesAnyText) {
    std::mt19937 rng(0x5EED0002);
    const auto corpus = AsmCorpus();
    static const char alphabet[] = "0123456789abcdefxXyY.:;,@#*+-()' \t\nerlhsp_ER";
    auto mutate = [&](std::string s) {
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (rng() % 6) {
            case 0: if (at < s.size()) s[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
            case 1: s.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
            case 2: if (at < s.size()) s.erase(at, 1 + rng() % 3); break;
            case 3: s.insert(at, std::string(1 + rng() % 40, s.empty() ? '9' : s[rng() % s.size()])); break;
            case 4: {
                const std::string& o = corpus[rng() % corpus.size()].ours;
                const std::size_t from = rng() % o.size();
                s.insert(at, o.substr(from, rng() % (o.size() - from + 1)));
                break;
            }
            default: if (at < s.size()) s[at] = char(rng() % 128); break;
            }
        }
        return s;
    };
    HangGuard guard;
    std::uint8_t bytes[12];
    for (int n = 0; n < 60000; ++n) {
        const AsmCorpusLine& seed = corpus[rng() % corpus.size()];
        const CpuClass cls = seed.cls == '0' ? CpuClass::H8_300 : seed.cls == 'H' ? CpuClass::H8_300H
                                                                                   : CpuClass::H8S;
        CPU_Select(cls);
        ASS_ResetForCpu();
        const std::string line = mutate(seed.ours);
        const std::uint32_t address = rng() & 0xFFFFFE;
        std::vector<std::uint8_t> code;
        guard.Start();
        const bool ok = CBF_RunCatching([&] { code = ASS_AssembleLine(line, address); }) != 0;
        guard.Check(line);
        SCOPED_TRACE(std::string(1, seed.cls) + " '" + line + "'");
        if (!ok) {
            ASSERT_NE(CBF_LastRaisedKey(), nullptr);
            continue;
        }
        ASSERT_LE(code.size(), 10u);
        if (code.empty() || (code.size() == 3 && code[0] == 0xCD && code[1] == 0xED)) continue;
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, code.data(), code.size());
        DisDecodeState& st = DIS_State();
        st.code = bytes;
        DIS_DecodeH8();
        ASSERT_FALSE(st.invalid) << HexBytes(code.data(), code.size());
        ASSERT_EQ(st.length, code.size()) << HexBytes(code.data(), code.size());
    }
    for (int n = 0; n < 3000; ++n) {
        CPU_Select(kClasses[n % 3]);
        ASS_ResetForCpu();
        std::string text;
        const int lines = 1 + int(rng() % 8);
        for (int i = 0; i < lines; ++i) {
            const std::string l = corpus[rng() % corpus.size()].ours;
            text += (rng() % 3 ? "" : "l" + std::to_string(rng() % 4) + ": ") +
                    (rng() % 2 ? mutate(l) : l) + (rng() % 4 ? "\n" : " ; x\n");
            if (rng() % 5 == 0) text += " bra l" + std::to_string(rng() % 4) + "\n";
            if (rng() % 9 == 0) text += " org 0x" + std::to_string(rng() % 0x10000) + "\n";
        }
        guard.Start();
        CBF_RunCatching([&] { ASS_AssembleSource(text, rng() & 0xFFFFFE); });
        guard.Check(text);
        ASSERT_LE(ASS_Context().code.size(), ASM_CODE_MAX + 10);
    }
}

}  // namespace
