// Fuzz smoke test of the demanglers and the mangler: names mutated from the ones c++filt reads, in
// each style, are demangled or answered "not mangled" with a text that fits the result area; no
// input crashes, overruns the stack or hangs.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "hll/hll_demangle.h"
#include "sym/sym.h"

namespace {

TEST(DemangleFuzz, MutatedNamesNeverCrashOrHang) {
    std::vector<std::string> seeds;
    for (const std::string& path : {std::string(ZQ7_HLLSRC_DIR) + "/names_gnu.txt", std::string(ZQ7_HLLSRC_DIR) + "/names_arm.txt",
                                   std::string(ZQ7_HLLFIX_DIR) + "/names_v3.txt"}) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) seeds.push_back(line);
    }
    ASSERT_GT(seeds.size(), 40u);
    // The inputs the fuzzer found: nesting past the stack, repeats and texts past the result area,
    // numbers past an int.
    for (const std::string& found : {"f__F" + std::string(20000, 'F') + "v", std::string("f__FiN99999999_0"),
                                     std::string("f__FiN99999999999_0"), std::string("f__FA99999999999_i"),
                                     "f__F" + std::string(1100, 'i')})
        seeds.push_back(found);
    // The codes of the forms: qualifiers, repeats and back references, templates, special names.
    const std::vector<std::string> dictionary = {"__", "F", "Q2", "Q_12_", "t3Vec1Zi", "N9", "N99999999_0", "T0", "T12_",
                                                 "PF", "M3Foo", "O3Foo_", "A4_", "_$_", "op$", "type$", "__pt__",
                                                 "__tm__", "_ZN", "E", "S_", "99999999999", std::string(64, 'F')};
    const std::uint32_t styles[] = {HLL_DM_GNU, HLL_DM_GNU | HLL_DM_GNU_NODOLLAR, HLL_DM_GNU | HLL_DM_GNU_DOT, HLL_DM_ARM,
                                    HLL_DM_ARM | HLL_DM_TM, HLL_DM_ARM | HLL_DM_ARM_TEMPLATES, HLL_DM_ITANIUM};
    fuzz::Mutator mutator(0xDE3A17u, seeds, dictionary);
    int round = 0;
    const int ran = fuzz::Run(mutator, seeds, {20000, std::chrono::seconds(6)}, [&](const std::string& name) {
        const std::string text = name.c_str();  // the name as the symbol database holds it: up to a zero
        const std::uint32_t style = styles[++round % (sizeof styles / sizeof *styles)];
        for (int mode : {-1, 0}) {
            const char* d = HLL_DemangleInStyle(text.c_str(), mode, style);
            if (d) {
                EXPECT_LT(std::strlen(d), 4096u) << fuzz::Escaped(text);
            }
        }
        SYM_Settings().demangleStyle = style;
        if (const char* d = HLL_DemangleForDisplay(text.c_str(), 0)) {
            EXPECT_LT(std::strlen(d), 4096u) << fuzz::Escaped(text);
        }
        const int n = HLL_DemangleForLoader(text.c_str());
        EXPECT_TRUE(n >= 0 && n < 4096) << fuzz::Escaped(text);
        HllManglePattern patterns[HLL_MAX_PATTERNS];
        HLL_MangleName(text.substr(0, 200).c_str(), patterns);
    });
    SYM_Settings() = SymSettings{};
    EXPECT_GT(ran, 2000);
}

}  // namespace
