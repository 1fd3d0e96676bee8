// sYmbol.AddInfo.LOADASAP2 as a user types it on the simulator: the demo's description (written
// from the demo program's symbol table) becomes scaled address rules in sYmbol.AddInfo.List.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

#if defined(ZQ7_DEMO_A2L) && defined(ZQ7_DEMO_NM)
std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

TEST(Asap2Load, DemoDescriptionBecomesScaledRanges) {
    std::map<std::string, std::uint32_t> sym;
    std::istringstream nm(Read(ZQ7_DEMO_NM));
    for (std::string a, kind, name; nm >> a >> kind >> name;) sym[name] = static_cast<std::uint32_t>(std::stoul(a, nullptr, 16));
    ASSERT_TRUE(sym.count("_values") && sym.count("_total"));

    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nRXN=SIM\n\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            std::string("SYStem.CPU H8S2377\nSYStem.Up\nB::\nsYmbol.AddInfo.LOADASAP2 ") + ZQ7_DEMO_A2L +
                                "\nWinPOS 0. 0. 100. 8.\nsYmbol.AddInfo.List\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The object without a conversion is reported; the verbal one passes silently.
    EXPECT_NE(r.out.find("Identifier lost not accepted because no linear relation."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Identifier mode"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ASAP2 file with 4 identifiers loaded with warnings."), std::string::npos) << r.out;

    const std::string screen = Read(dir.path / "screen.txt");
    const auto at = screen.find("sYmbol.AddInfo.List");
    ASSERT_NE(at, std::string::npos) << screen;
    const std::string list = screen.substr(at, screen.find("\nwindow ", at) - at);
    // Eight 16-bit values at half a millivolt each; the sum through its table, offset -40.
    const auto row = [&](std::uint32_t start) {
        const auto p = list.find(Hex(start) + "--");
        return p == std::string::npos ? std::string() : list.substr(p, list.find('\n', p) - p);
    };
    const std::string values = row(sym["_values"]);
    EXPECT_NE(values.find(Hex(sym["_values"] + 15)), std::string::npos) << list;
    EXPECT_NE(values.find("Scaled *0.5 \"%8.3 mV\""), std::string::npos) << list;
    const std::string total = row(sym["_total"]);
    EXPECT_NE(total.find(Hex(sym["_total"] + 1)), std::string::npos) << list;
    EXPECT_NE(total.find("Scaled -40.0 \"%6.1 degC\""), std::string::npos) << list;
}
#endif

}  // namespace
