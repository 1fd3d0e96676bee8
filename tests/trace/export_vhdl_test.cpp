// Analyzer.EXPORT with items: the VHDL testbench of a loaded file's port lines and words.
#include <gtest/gtest.h>

#include "proto_fixture.h"

using namespace proto;

namespace {

TEST_F(ProtoTest, VhdlTestbenchOfLinesAndWords) {
    Wave w(0);
    w.Mark();                 // record 1: everything 0
    w.Advance(12800);
    w.Put(3, 1);              // record 2, 1000 ns later: p.3 rises
    w.Advance(1280);
    w.Put(20, 1);             // record 3: a word bit
    w.Advance(1280);
    w.Mark();                 // record 4: nothing changes
    w.Advance(2560);
    w.Put(3, 0);              // record 5: 200 ns after record 4, 300 after record 3
    w.WriteDataFile(Path("w.ad"));
    ASSERT_EQ(Run("Analyzer.LOAD " + Path("w.ad")), "");
    std::string word = "NAME.Word w.BUS";
    for (int l = 23; l >= 12; --l) word += " P." + std::to_string(l);
    ASSERT_EQ(Run(word), "");
    const std::string out = Path("tb.vhd");
    ASSERT_EQ(Run("Analyzer.EXPORT " + out + " w.BUS P.3 /FILE"), "");
    EXPECT_EQ(ReadText(out),
              "library ieee, std;\nuse std.textio.all;\nuse ieee.std_logic_1164.all;\n\nentity testbench is\n\tport(\n"
              "\t\tW_BUS : out std_logic_vector(15 downto 0);\n\t\tP_3 : out std_logic\n\t    );\nend testbench;\n\n"
              "architecture test of testbench is\nbegin\n\n\tprocess\n\tbegin\n"
              "\t\tW_BUS <= \"0000000000000000\";\n\t\tP_3 <= '0';\n"
              "\t\twait for 1000 ns;\n\n\t\tP_3 <= '1';\n"
              "\t\twait for 100 ns;\n\n\t\tW_BUS <= \"0000000100000000\";\n"
              "\t\twait for 300 ns;\n\n\t\tP_3 <= '0';\n"
              "\tend process;\n\nend test;\n");
    // The last port loses its semicolon; a data bit is one line.
    ASSERT_EQ(Run("Analyzer.EXPORT " + out + " P.3 Data.0 /FILE"), "");
    EXPECT_NE(ReadText(out).find("\t\tP_3 : out std_logic;\n\t\tDATA_0 : out std_logic\n\t    );"), std::string::npos);
    // A word that names no item ends the command; the file stays.
    EXPECT_EQ(Run("Analyzer.EXPORT " + out + " P.3 Nothing /FILE"), "##cbf_serror");
    EXPECT_NE(ReadText(out).find("DATA_0"), std::string::npos);
}

}  // namespace
