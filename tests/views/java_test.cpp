#include "views/java.h"

#include "../debug/runcontrol_fixture.h"
#include "views/disasm.h"

namespace {

TEST_F(RunControl, JavaMapRowsAndBytecodeAddresses) {
    EXPECT_EQ(Run("Java.MAP.ByteCode 0x1000--0x1FFF"), "");
    ASSERT_EQ(JAVA_Map().size(), 3u);
    EXPECT_EQ(JAVA_Map()[1].start, 0x1000u);
    EXPECT_EQ(JAVA_Map()[1].flags, JAVA_BYTECODE);
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x1800, ACCESS_P}), 0);   // awareness off
    EXPECT_EQ(Run("Go.Java"), "##cbf_lockcomm");
    EXPECT_EQ(Run("Java.ON"), "");
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x1800, ACCESS_P}), 1);
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x2000, ACCESS_P}), 0);
    // The disassembly service decodes bytecode there.
    std::uint8_t code[32] = {0x10, 0x05};
    EXPECT_EQ(DIS_Disassemble(AddressValue{0x1800, ACCESS_P}, code, 1, 0).length, 2u);
    EXPECT_EQ(Run("Java.MAP.NoByteCode 0x1000--0x1FFF"), "");
    EXPECT_EQ(JAVA_Map().size(), 1u);
    EXPECT_EQ(Run("Java.MAP.VMStop 0x3000"), "");
    EXPECT_EQ(JAVA_MapLookup(AddressValue{0x3000, ACCESS_P}, nullptr), JAVA_VM | JAVA_VMSTOP);
    EXPECT_EQ(Run("Java.RESet"), "");
    EXPECT_EQ(JAVA_Map().size(), 1u);
    EXPECT_EQ(Run("Java.OFF"), "");
}

TEST_F(RunControl, SetupDisLimitsAndKeywords) {
    EXPECT_EQ(Run("SETUP.DIS 17."), "##cbf_valtoolarge");
    EXPECT_EQ(Run("SETUP.DIS 4 0x10"), "");
    EXPECT_EQ(DIS_Settings().codeBytes, 4);
    EXPECT_EQ(DIS_Settings().labelWidth, 0x10);
    EXPECT_EQ(Run("SETUP.DIS , , 4"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("SETUP.DIS , , , , , , Unsigned Decimal sYmbol"), "");
    EXPECT_EQ(DIS_Settings().isSigned, 0);
    EXPECT_EQ(DIS_Settings().hexPrimary, 0);
    EXPECT_EQ(DIS_Settings().absolute, 0);
    EXPECT_EQ(Run("SETUP.StepTrace ON"), "");
    EXPECT_TRUE(DIS_StepTraceOn());
    DIS_ResetForTests();
}

}  // namespace
