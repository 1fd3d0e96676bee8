// The PROtocol commands through the program: a loaded waveform file goes through the built-in
// JTAG decoder and the example decoder library.
#include <gtest/gtest.h>

#include <string>

#include "../trace/proto_encoders.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

const char kConfig[] = "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n";

TEST(ProtocolE2e, ALoadedFileThroughTheBuiltInAndTheLibraryDecoders) {
    proto::Wave w(0);
    proto::Jtag port{w, 0, proto::kUnitsPerSecond / 2000000};
    w.Mark();
    port.Reset();
    port.Scan(true, {1, 0, 1, 1, 0});
    port.Clock(0, 0);
    Dir dir;
    w.WriteDataFile((dir.path / "jtag.ad").string());
    dir.Write("c.zq7", kConfig);
    const std::string input =
        "SYStem.CPU H8S2377\nSYStem.Up\nAnalyzer.LOAD jtag.ad\n"
        "Analyzer.PROtocol.EXPORT JTAG P.0 P.1 P.2 P.3 scans.txt /FILE\n"
        "Analyzer.PROtocol.STATistic JTAG P.0 P.1 P.2 P.3 /FILE\n"
        "PRinTer.FileType ASCIIE\nPRinTer.FILE edges.lst\nWinPOS 0. 0. 156. 90.\n"
        "Analyzer.PROtocol.List " + std::string(ZQ7_BINARY_DIR) + "/protocol/edges.so P.0 /FILE\nWinPRT\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Read(dir.path / "scans.txt"), "\t { 1, 5, { 0x0d, 0x00 }, {0x00, 0x00 } },\n") << r.out;
    const std::string edges = Read(dir.path / "edges.lst");
    EXPECT_NE(edges.find("rise after 0"), std::string::npos) << edges << r.out;
    EXPECT_NE(edges.find("fall after 6400"), std::string::npos) << edges;
}

}  // namespace
